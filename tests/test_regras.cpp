// The rules file, rule editing and the printed table: files written here byte by byte into a
// scratch directory, saves that must fail without touching the file they would replace.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sfuzzy/sfuzzy.h"
#include "susp/constantes.h"
#include "susp/susp.h"

namespace {

namespace fs = std::filesystem;

using TABELA = std::array<int16_t, 25>;

constexpr TABELA kPadrao = {0, 2, 2, 2, 3, 3, 3, 2, 2, 3, 0, 1, 2,
                            3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4};

// The five table lines of the default table, then the whole default file.
const std::string kLinhasPadrao = "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n";
const std::string kArquivoPadrao = kLinhasPadrao + "60 10\n";

// Values nothing in these files holds, so that an entry left alone is visible.
constexpr int16_t kIntocado = 9;
constexpr int16_t kMinIntocado = 77;
constexpr int16_t kVarIntocado = 88;

void PoeTabela(const TABELA& t) {
    for (int i = 0; i < 25; ++i) vtiRegras[i / 5][i % 5] = t[i];
}
TABELA Tabela() {
    TABELA t;
    for (int i = 0; i < 25; ++i) t[i] = vtiRegras[i / 5][i % 5];
    return t;
}

std::string Le(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
void Escreve(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}
std::set<std::string> Nomes(const fs::path& d) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(d)) s.insert(e.path().filename().string());
    return s;
}

class Regras : public ::testing::Test {
  protected:
    void SetUp() override {
        PoeTabela(kPadrao);
        iChaoMinComp = 60;
        iChaoVertVar = 10;
        std::string s = (fs::temp_directory_path() / "regras-teste-XXXXXX").string();
        ASSERT_NE(mkdtemp(s.data()), nullptr);
        dir_ = s;
        // Reachable by the unprivileged child of the permission tests.
        fs::permissions(dir_, fs::perms(0755));
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms(0755), ec);
        }
        fs::remove_all(dir_, ec);
        PoeTabela(kPadrao);
        iChaoMinComp = 60;
        iChaoVertVar = 10;
    }
    fs::path dir_;
};

// ---- Loading ----

struct CasoLeitura {
    const char* pvtcNome;
    std::string sConteudo;
    int iResultado;
    std::vector<int16_t> vtiLidos;  // the leading table entries the file sets, in order
    int16_t iMinComp;
    int16_t iVertVar;
};

std::string Troca(std::string s, const std::string& de, const std::string& para) {
    for (size_t ix = 0; (ix = s.find(de, ix)) != std::string::npos; ix += para.size()) {
        s.replace(ix, de.size(), para);
    }
    return s;
}

std::vector<int16_t> Padrao(size_t n) {
    return {kPadrao.begin(), kPadrao.begin() + n};
}

TEST_F(Regras, LoadTableOfFiles) {
    const std::string kUmaLinha = Troca(kArquivoPadrao, "\n", " ");
    const CasoLeitura vtCasos[] = {
        {"default file", kArquivoPadrao, 1, Padrao(25), 60, 10},
        {"CR LF line ends", Troca(kArquivoPadrao, "\n", "\r\n"), 1, Padrao(25), 60, 10},
        {"27 integers on one line, no line end", kUmaLinha.substr(0, kUmaLinha.size() - 1), 1,
         Padrao(25), 60, 10},
        {"blank lines and tabs", "\n\n\t" + Troca(kArquivoPadrao, " ", "\t \t"), 1, Padrao(25), 60,
         10},
        {"text after the sixth line is ignored", kArquivoPadrao + "1 1 1 e mais\n", 1, Padrao(25),
         60, 10},
        {"empty file", "", 0, {}, kMinIntocado, kVarIntocado},
        {"only separators", " \r\n\t\n ", 0, {}, kMinIntocado, kVarIntocado},
        // A load is all or nothing: every failure leaves the table and the ground parameters
        // as they were.
        {"three integers", "4 3 1", 0, {}, kMinIntocado, kVarIntocado},
        {"three integers and a line end", "4 3 1\n", 0, {}, kMinIntocado, kVarIntocado},
        {"24 values",
         kLinhasPadrao.substr(0, kLinhasPadrao.size() - 2),
         0,
         {},
         kMinIntocado,
         kVarIntocado},
        {"25 values, no sixth line", kLinhasPadrao, 0, {}, kMinIntocado, kVarIntocado},
        {"25 values and blanks", kLinhasPadrao + " \r\n\t", 0, {}, kMinIntocado, kVarIntocado},
        {"only one ground parameter", kLinhasPadrao + "45\n", 1, Padrao(25), 45, kVarIntocado},
        // A non-number before the 25th table value is a failure too.
        {"letters first", "abc\n0 2 2\n", 0, {}, kMinIntocado, kVarIntocado},
        {"a word midway", "4 3 x 1 1", 0, {}, kMinIntocado, kVarIntocado},
        {"digits glued to letters", "4 3x 1 1", 0, {}, kMinIntocado, kVarIntocado},
        {"a lone minus", "4 - 3 1", 0, {}, kMinIntocado, kVarIntocado},
        {"a sign before a letter", "4 +x 3", 0, {}, kMinIntocado, kVarIntocado},
        {"a lone minus at the end", "4 3 -", 0, {}, kMinIntocado, kVarIntocado},
        {"a word in place of the 25th value",
         Troca(kArquivoPadrao, "2 2 2 4", "2 2 2 x"),
         0,
         {},
         kMinIntocado,
         kVarIntocado},
        {"a byte 0 in the table",
         std::string("4 3\0 1", 5) + kArquivoPadrao,
         0,
         {},
         kMinIntocado,
         kVarIntocado},
        {"values outside 0..4 and signs",
         "7 -1 +3 12 0\n" + kLinhasPadrao.substr(10) + "60 10\n",
         1,
         {7, -1, 3, 12, 0, 3, 3, 2, 2, 3, 0, 1, 2, 3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4},
         60,
         10},
        // 65539 = 2^16 + 3; -65537 = -(2^16 + 1); 10^23 + 3 = 2^23 * 5^23 + 3.
        {"beyond 16 bits: the low 16 bits",
         "65539 -65537 32768 -32769 100000000000000000000003\n" + kLinhasPadrao.substr(10) +
             "60 10\n",
         1,
         {3, -1, -32768, 32767, 3, 3, 3, 2, 2, 3, 0, 1, 2, 3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4},
         60,
         10},
        {"ground parameters below 2 become 1", kLinhasPadrao + "0 -5\n", 1, Padrao(25), 1, 1},
        // 65536 -> 0 -> 1; 65538 -> 2.
        {"ground parameters: low 16 bits, then the rule", kLinhasPadrao + "65536 65538\n", 1,
         Padrao(25), 1, 2},
        // 70000 - 65536 = 4464; -65526 + 65536 = 10; 32768 reads as -32768 -> 1.
        {"ground parameters wrapping into range", kLinhasPadrao + "70000 -65526\n", 1, Padrao(25),
         4464, 10},
        {"ground parameter wrapping negative", kLinhasPadrao + "32768 1\n", 1, Padrao(25), 1, 1},
        {"first ground parameter not a number", kLinhasPadrao + "x 30\n", 1, Padrao(25),
         kMinIntocado, kVarIntocado},
        {"second ground parameter not a number", kLinhasPadrao + "30 x\n", 1, Padrao(25), 30,
         kVarIntocado},
        {"a word glued to the 25th value", Troca(kArquivoPadrao, "2 2 2 4\n", "2 2 2 4x"), 1,
         Padrao(25), kMinIntocado, kVarIntocado},
        {"a word glued to the 27th value", kLinhasPadrao + "30 40x 1 2\n", 1, Padrao(25), 30, 40},
        {"a lone sign as a ground parameter", kLinhasPadrao + "-\n", 1, Padrao(25), kMinIntocado,
         kVarIntocado},
    };
    for (const CasoLeitura& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        const fs::path p = dir_ / "regras.txt";
        Escreve(p, c.sConteudo);
        TABELA tInicial;
        tInicial.fill(kIntocado);
        PoeTabela(tInicial);
        iChaoMinComp = kMinIntocado;
        iChaoVertVar = kVarIntocado;
        TABELA tEsperada = tInicial;
        std::copy(c.vtiLidos.begin(), c.vtiLidos.end(), tEsperada.begin());

        errno = 0;
        EXPECT_EQ(LeRegras(p.c_str()), c.iResultado);
        // The end of the file is no system error: the caller's message must not show one.
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(Tabela(), tEsperada);
        EXPECT_EQ(iChaoMinComp, c.iMinComp);
        EXPECT_EQ(iChaoVertVar, c.iVertVar);
    }
}

TEST_F(Regras, LoadOfUnopenableNameChangesNothing) {
    PoeTabela({});
    errno = 0;
    EXPECT_EQ(LeRegras((dir_ / "nao-existe.txt").c_str()), 0);
    EXPECT_EQ(errno, ENOENT);
    // A directory opens but cannot be read.
    errno = 0;
    EXPECT_EQ(LeRegras(dir_.c_str()), 0);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(Tabela(), TABELA{});
    EXPECT_EQ(iChaoMinComp, 60);
    EXPECT_EQ(iChaoVertVar, 10);
}

TEST_F(Regras, LoadOfLargeFileReadsOnlyTheStart) {
    // Far more than any read buffer: whatever follows the two parameters is ignored.
    const fs::path p = dir_ / "grande.txt";
    Escreve(p, Troca(kLinhasPadrao, "0", "4") + "33 44\n" + std::string(300000, 'x'));
    PoeTabela({});
    EXPECT_EQ(LeRegras(p.c_str()), 1);
    TABELA t = kPadrao;
    for (auto& v : t) v = v == 0 ? 4 : v;
    EXPECT_EQ(Tabela(), t);
    EXPECT_EQ(iChaoMinComp, 33);
    EXPECT_EQ(iChaoVertVar, 44);
}

TEST_F(Regras, LoadReadsNothingPastTheSecondGroundParameter) {
    // A pipe that delivers a whole rules file and then stays open: a reader that wanted the
    // end of the file would wait for ever.
    int vtFd[2];
    ASSERT_EQ(pipe(vtFd), 0);
    const std::string kTexto = Troca(kArquivoPadrao, "60 10", "33 44");
    ASSERT_EQ(write(vtFd[1], kTexto.data(), kTexto.size()), ssize_t(kTexto.size()));
    PoeTabela({});
    EXPECT_EQ(LeRegras(("/dev/fd/" + std::to_string(vtFd[0])).c_str()), 1);
    close(vtFd[1]);
    close(vtFd[0]);
    EXPECT_EQ(Tabela(), kPadrao);
    EXPECT_EQ(iChaoMinComp, 33);
    EXPECT_EQ(iChaoVertVar, 44);
}

TEST_F(Regras, LoadOfEndlessOrHugeFilesReturnsAtOnce) {
    // Devices that never end, and a 100 MB file of zero bytes (sparse: nothing is written):
    // the first byte is no number, so the load fails with no system error and changes nothing.
    const fs::path pEsparso = dir_ / "esparso.txt";
    Escreve(pEsparso, "");
    fs::resize_file(pEsparso, 100u << 20);
    // The same 100 MB after a good file: it loads, reading nothing of the rest.
    const fs::path pGrande = dir_ / "grande.txt";
    Escreve(pGrande, kArquivoPadrao);
    fs::resize_file(pGrande, 100u << 20);
    const struct {
        std::string vtcNome;
        int iResultado;
    } vtCasos[] = {{"/dev/zero", 0}, {pEsparso.string(), 0}, {pGrande.string(), 1}};
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.vtcNome);
        TABELA tInicial;
        tInicial.fill(kIntocado);
        PoeTabela(tInicial);
        errno = 0;
        EXPECT_EQ(LeRegras(c.vtcNome.c_str()), c.iResultado);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(Tabela(), c.iResultado ? kPadrao : tInicial);
    }
    // Random bytes: whatever they hold, the load returns, and a failure changes nothing.
    for (int iVez = 0; iVez < 20; ++iVez) {
        TABELA tInicial;
        tInicial.fill(kIntocado);
        PoeTabela(tInicial);
        if (LeRegras("/dev/urandom") == 0) {
            EXPECT_EQ(Tabela(), tInicial);
        }
    }
}

TEST_F(Regras, TheReasonOfAFailureWithoutASystemErrorIsTheFormat) {
    EXPECT_STREQ(TextoErroRegras(0), "formato invalido");
    EXPECT_STREQ(TextoErroRegras(ENOENT), std::strerror(ENOENT));
    EXPECT_STREQ(TextoErroRegras(EISDIR), std::strerror(EISDIR));
}

// ---- Saving ----

TEST_F(Regras, SaveDefaultWritesTheSixLinesAndLoadsBack) {
    const fs::path p = dir_ / "regras.txt";
    const mode_t iMascara = umask(027);
    const int16_t iResultado = SalvaRegras(p.c_str());
    umask(iMascara);
    ASSERT_EQ(iResultado, 1);
    EXPECT_EQ(Le(p), kArquivoPadrao);
    // The default file the core publishes (the page's store starts with it) is this one.
    EXPECT_EQ(std::string(ktSUSP_ArquivoPadrao.data()), kArquivoPadrao);
    // As a newly created text file: 0666 under the mask.
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0640));
    EXPECT_EQ(Nomes(dir_), std::set<std::string>{"regras.txt"});

    PoeTabela({});
    iChaoMinComp = 3;
    iChaoVertVar = 4;
    EXPECT_EQ(LeRegras(p.c_str()), 1);
    EXPECT_EQ(Tabela(), kPadrao);
    EXPECT_EQ(iChaoMinComp, 60);
    EXPECT_EQ(iChaoVertVar, 10);
}

TEST_F(Regras, SaveWritesWhatTheTableHoldsAndReplacesKeepingMode) {
    const fs::path p = dir_ / "regras.txt";
    Escreve(p, "conteudo antigo, mais longo que o novo arquivo de regras ......................\n");
    fs::permissions(p, fs::perms(0604));
    TABELA t{};
    t[0] = -32768;
    t[1] = 7;
    t[24] = -1;
    PoeTabela(t);
    iChaoMinComp = 1;
    iChaoVertVar = 32767;
    ASSERT_EQ(SalvaRegras(p.c_str()), 1);
    EXPECT_EQ(Le(p), "-32768 7 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 -1\n1 32767\n");
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0604));
    EXPECT_EQ(Nomes(dir_), std::set<std::string>{"regras.txt"});

    PoeTabela(kPadrao);
    EXPECT_EQ(LeRegras(p.c_str()), 1);
    EXPECT_EQ(Tabela(), t);
}

TEST_F(Regras, SaveThroughALinkKeepsTheLink) {
    const fs::path pReal = dir_ / "real.txt";
    const fs::path pLink = dir_ / "ligacao.txt";
    Escreve(pReal, "antigo\n");
    fs::create_symlink("real.txt", pLink);
    ASSERT_EQ(SalvaRegras(pLink.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(pLink));
    EXPECT_EQ(Le(pReal), kArquivoPadrao);
    EXPECT_EQ(Nomes(dir_), (std::set<std::string>{"real.txt", "ligacao.txt"}));
}

TEST_F(Regras, SaveIntoMissingDirectoryFails) {
    errno = 0;
    EXPECT_EQ(SalvaRegras((dir_ / "falta" / "regras.txt").c_str()), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(Nomes(dir_).empty());
}

// What a save run in a child process returned. The child may give up root first, since a
// read-only directory or file stops nobody with root's rights.
struct SAIDAFILHO {
    int16_t iResultado = -1;
    int iErro = -1;
};

SAIDAFILHO SalvaNoFilho(const fs::path& p, bool bSemPrivilegio, rlim_t iLimiteArquivo = 0) {
    int vtFd[2];
    if (pipe(vtFd) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(vtFd[0]);
        if (bSemPrivilegio && geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        }
        if (iLimiteArquivo) {
            signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
            const rlimit r{iLimiteArquivo, iLimiteArquivo};
            if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
        }
        errno = 0;
        SAIDAFILHO s;
        s.iResultado = SalvaRegras(p.c_str());
        s.iErro = errno;
        const bool bOk = write(vtFd[1], &s, sizeof s) == sizeof s;
        _exit(bOk ? 0 : 4);
    }
    close(vtFd[1]);
    SAIDAFILHO s;
    const bool bLido = read(vtFd[0], &s, sizeof s) == sizeof s;
    close(vtFd[0]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (!bLido || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0) return {};
    return s;
}

TEST_F(Regras, SaveIntoReadOnlyDirectoryRewritesAWritableFileInPlace) {
    // No file can be made beside it, but the file itself may be written: it is rewritten,
    // a longer old content cut to the new length, with nothing left beside it.
    const fs::path d = dir_ / "somente-leitura";
    fs::create_directory(d);
    const fs::path p = d / "regras.txt";
    Escreve(p, std::string(200, '1') + "\n");
    fs::permissions(p, fs::perms(0666));
    fs::permissions(d, fs::perms(0555));
    const SAIDAFILHO s = SalvaNoFilho(p, true);
    EXPECT_EQ(s.iResultado, 1);
    EXPECT_EQ(Le(p), kArquivoPadrao);
    EXPECT_EQ(fs::status(p).permissions(), fs::perms(0666));
    EXPECT_EQ(Nomes(d), std::set<std::string>{"regras.txt"});
}

TEST_F(Regras, SaveIntoReadOnlyDirectoryFailsForANewOrReadOnlyFile) {
    const fs::path d = dir_ / "somente-leitura";
    fs::create_directory(d);
    const fs::path pSoLeitura = d / "regras.txt";
    const std::string kAntigo = "1 1 1 1 1\n";
    Escreve(pSoLeitura, kAntigo);
    fs::permissions(pSoLeitura, fs::perms(0444));
    fs::permissions(d, fs::perms(0555));
    for (const fs::path& p : {pSoLeitura, d / "novo.txt"}) {
        SCOPED_TRACE(p);
        const SAIDAFILHO s = SalvaNoFilho(p, true);
        EXPECT_EQ(s.iResultado, 0);
        EXPECT_EQ(s.iErro, EACCES);
    }
    EXPECT_EQ(Le(pSoLeitura), kAntigo);
    EXPECT_EQ(Nomes(d), std::set<std::string>{"regras.txt"});
}

TEST_F(Regras, FailedRewriteInPlaceKeepsTheOldBytesPastTheFailure) {
    // A 16-byte size limit stops the rewrite in place part way: the file is never emptied, the
    // bytes past the limit are the old ones, and the error is the write's.
    const fs::path d = dir_ / "somente-leitura";
    fs::create_directory(d);
    const fs::path p = d / "regras.txt";
    const std::string kAntigo(100, '7');
    Escreve(p, kAntigo);
    fs::permissions(p, fs::perms(0666));
    fs::permissions(d, fs::perms(0555));
    const SAIDAFILHO s = SalvaNoFilho(p, true, 16);
    EXPECT_EQ(s.iResultado, 0);
    EXPECT_EQ(s.iErro, EFBIG);
    const std::string vtcAgora = Le(p);
    ASSERT_EQ(vtcAgora.size(), kAntigo.size());
    EXPECT_EQ(vtcAgora.substr(0, 16), kArquivoPadrao.substr(0, 16));
    EXPECT_EQ(vtcAgora.substr(16), kAntigo.substr(16));
}

TEST_F(Regras, SaveOverReadOnlyFileFailsEvenInWritableDirectory) {
    const fs::path d = dir_ / "aberto";
    fs::create_directory(d);
    fs::permissions(d, fs::perms(0777));
    const fs::path p = d / "regras.txt";
    const std::string kAntigo = "2 2\n";
    Escreve(p, kAntigo);
    fs::permissions(p, fs::perms(0444));
    const SAIDAFILHO s = SalvaNoFilho(p, true);
    EXPECT_EQ(s.iResultado, 0);
    EXPECT_EQ(s.iErro, EACCES);
    EXPECT_EQ(Le(p), kAntigo);
    EXPECT_EQ(Nomes(d), std::set<std::string>{"regras.txt"});
}

TEST_F(Regras, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path p = dir_ / "regras.txt";
    const std::string kAntigo = "3 3 3\n";
    Escreve(p, kAntigo);
    // The default file is 66 bytes; a 16-byte file size limit stops it part way.
    const SAIDAFILHO s = SalvaNoFilho(p, false, 16);
    EXPECT_EQ(s.iResultado, 0);
    EXPECT_EQ(s.iErro, EFBIG);
    EXPECT_EQ(Le(p), kAntigo);
    EXPECT_EQ(Nomes(dir_), std::set<std::string>{"regras.txt"});
}

TEST_F(Regras, SaveToDeviceWritesThroughIt) {
    struct stat t;
    if (stat("/dev/full", &t) != 0 || !S_ISCHR(t.st_mode)) GTEST_SKIP() << "no /dev/full";
    errno = 0;
    EXPECT_EQ(SalvaRegras("/dev/full"), 0);
    EXPECT_EQ(errno, ENOSPC);
    // Written through, never replaced by a regular file.
    ASSERT_EQ(stat("/dev/full", &t), 0);
    EXPECT_TRUE(S_ISCHR(t.st_mode));
    EXPECT_EQ(SalvaRegras("/dev/null"), 1);
    ASSERT_EQ(stat("/dev/null", &t), 0);
    EXPECT_TRUE(S_ISCHR(t.st_mode));
}

// ---- Editing ----

struct CasoMuda {
    const char* pvtcComando;
    int iResultado;
    const char* pvtcTextoDepois;
    int ixAcel = 0, ixPos = 0, iValor = 0;  // the entry written when the result is 1
};

TEST_F(Regras, MudaRegraTableOfCommands) {
    const CasoMuda vtCasos[] = {
        {"Z,PP,MMA", 1, "Z,PP", 2, 3, 4},
        {"z,pp,mma", 1, "z,pp", 2, 3, 4},
        {"Z,Pp,MmA", 1, "Z,Pp", 2, 3, 4},
        {"ng,pg,i", 1, "ng,pg", 0, 4, 2},
        {"PG,NG,MME", 1, "PG,NG", 4, 0, 0},
        {"Np,Z,Me", 1, "Np,Z", 1, 2, 1},
        {"Z,PP", 0, "Z,PP"},
        {"Z", 0, "Z"},
        {"", 0, ""},
        {"Z,PP,", 0, "Z,PP"},
        {"Z, PP,MA", 0, "Z, PP"},
        {"Z,PP,MA ", 0, "Z,PP"},
        {" Z,PP,MA", 0, " Z,PP"},
        {"Z,PP,MA\n", 0, "Z,PP"},
        {"X,PP,MA", 0, "X,PP"},
        {"ZZ,PP,MA", 0, "ZZ,PP"},
        {"Z,PPX,MA", 0, "Z,PPX"},
        {",PP,MA", 0, ",PP"},
        {"Z,,MA", 0, "Z,"},
        {"Z,PP,M", 0, "Z,PP"},
        {"Z,PP,MAA", 0, "Z,PP"},
        {"Z,PP,MA,1", 0, "Z,PP"},
        {"Z,PP,,MA", 0, "Z,PP"},
    };
    for (const CasoMuda& c : vtCasos) {
        SCOPED_TRACE(c.pvtcComando);
        PoeTabela(kPadrao);
        std::vector<char> vtcBuf(c.pvtcComando, c.pvtcComando + std::strlen(c.pvtcComando) + 1);
        EXPECT_EQ(MudaRegra(vtcBuf.data()), c.iResultado);
        EXPECT_STREQ(vtcBuf.data(), c.pvtcTextoDepois);
        TABELA t = kPadrao;
        if (c.iResultado == 1) t[c.ixAcel * 5 + c.ixPos] = static_cast<int16_t>(c.iValor);
        EXPECT_EQ(Tabela(), t);
    }
}

TEST_F(Regras, MudaRegraRefusesValueLongerThanItsWorkingText) {
    // 99 characters still fit the working text with its terminator; 100 and more do not.
    for (size_t iTam : {99u, 100u, 101u, 150u, 5000u}) {
        SCOPED_TRACE(iTam);
        for (const std::string& sValor :
             {std::string(iTam, 'M'), "MMA" + std::string(iTam - 3, ' ')}) {
            std::string s = "Z,PP," + sValor;
            std::vector<char> vtcBuf(s.begin(), s.end());
            vtcBuf.push_back('\0');
            EXPECT_EQ(MudaRegra(vtcBuf.data()), 0);
            EXPECT_STREQ(vtcBuf.data(), "Z,PP");
            EXPECT_EQ(Tabela(), kPadrao);
        }
    }
}

// ---- Display ----

std::string Mostrado() {
    testing::internal::CaptureStdout();
    MostraRegras();
    return testing::internal::GetCapturedStdout();
}

TEST_F(Regras, MostraRegrasDefaultTable) {
    EXPECT_EQ(Mostrado(),
              "Regras:\n"
              "   \\ NG | NP | Z  | PP | PG  pos\n"
              " NG| MME| I  | I  | I  | MA \n"
              " NP| MA | MA | I  | I  | MA \n"
              "  Z| MME| ME | I  | MA | MMA\n"
              " PP| ME | I  | I  | ME | ME \n"
              " PG| ME | I  | I  | I  | MMA\n");
}

TEST_F(Regras, MostraRegrasPrintsEntriesWithoutNameAsNumbers) {
    vtiRegras[0][1] = 7;
    vtiRegras[4][4] = -1;
    vtiRegras[2][0] = 5;
    vtiRegras[3][2] = 100;
    vtiRegras[1][0] = -32768;  // too wide for the field: the row grows, nothing is cut
    EXPECT_EQ(Mostrado(),
              "Regras:\n"
              "   \\ NG | NP | Z  | PP | PG  pos\n"
              " NG| MME| 7  | I  | I  | MA \n"
              " NP| -32768| MA | I  | I  | MA \n"
              "  Z| 5  | ME | I  | MA | MMA\n"
              " PP| ME | I  | 100| ME | ME \n"
              " PG| ME | I  | I  | I  | -1 \n");
}

}  // namespace
