// Output files: the platform's writer on each kind of path, and the program's outputs on a full
// disk, after a refused command line, under signals and under a thread limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "cenario.h"
#include "graph/platform/plataforma.h"

namespace {

using cenario::Diretorio;
using cenario::Divide;
using cenario::EscreveArquivo;
using cenario::LeArquivo;
namespace fs = std::filesystem;

// The temporary files a writer left in the folder (named as no output is).
std::vector<std::string> Temporarios(const fs::path& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d)) {
        const std::string s = e.path().filename().string();
        if (s.rfind(".susp-", 0) == 0) v.push_back(s);
    }
    return v;
}

std::string Sh(const std::string& s) {
    return "'" + s + "'";
}

// Runs a shell command; its exit status (128 + the signal that ended the shell's child shows as
// the shell reports it).
int Roda(const std::string& sCmd) {
    const int iSis = std::system(sCmd.c_str());
    return WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1;
}

// ---- The writer itself ----

TEST(Saida, EachKindOfPathIsWrittenAsItShouldBe) {
    Diretorio d;
    const fs::path p = d.Caminho();
    const mode_t uMascara = umask(022);

    // A new file: the mode of any new file.
    ASSERT_EQ(PLT_GravaArquivo((p / "novo").c_str(), "abc", 3), 0);
    EXPECT_EQ(LeArquivo(p / "novo"), "abc");
    EXPECT_EQ(fs::status(p / "novo").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // An existing file keeps its mode.
    EscreveArquivo(p / "velho", "antes, mais longo");
    chmod((p / "velho").c_str(), 0640);
    ASSERT_EQ(PLT_GravaArquivo((p / "velho").c_str(), "depois", 6), 0);
    EXPECT_EQ(LeArquivo(p / "velho"), "depois");
    struct stat t;
    ASSERT_EQ(stat((p / "velho").c_str(), &t), 0);
    EXPECT_EQ(t.st_mode & 07777, 0640u);

    // A link stays a link, its target written; a dangling one creates what it names.
    EscreveArquivo(p / "alvo", "antes");
    fs::create_symlink("alvo", p / "elo");
    ASSERT_EQ(PLT_GravaArquivo((p / "elo").c_str(), "pelo elo", 8), 0);
    EXPECT_TRUE(fs::is_symlink(p / "elo"));
    EXPECT_EQ(LeArquivo(p / "alvo"), "pelo elo");
    fs::create_symlink("sub/../ainda_nao", p / "solto");
    fs::create_directory(p / "sub");
    ASSERT_EQ(PLT_GravaArquivo((p / "solto").c_str(), "x", 1), 0);
    EXPECT_TRUE(fs::is_symlink(p / "solto"));
    EXPECT_EQ(LeArquivo(p / "ainda_nao"), "x");

    // A FIFO is written into and stays a FIFO.
    ASSERT_EQ(mkfifo((p / "cano").c_str(), 0600), 0);
    const int fdLe = open((p / "cano").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fdLe, 0);
    ASSERT_EQ(PLT_GravaArquivo((p / "cano").c_str(), "pelo cano", 9), 0);
    char vtc[32] = {};
    EXPECT_EQ(read(fdLe, vtc, sizeof vtc), 9);
    EXPECT_STREQ(vtc, "pelo cano");
    close(fdLe);
    EXPECT_TRUE(fs::is_fifo(p / "cano"));

    // A directory, a file that may not be written (as a user) and a missing folder are refused,
    // and the directory and folder stay as they were.
    EXPECT_EQ(PLT_GravaArquivo(p.c_str(), "x", 1), 1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(PLT_GravaArquivo((p / "nao" / "existe").c_str(), "x", 1), 1);
    EXPECT_EQ(errno, ENOENT);
    if (geteuid() != 0) {
        EscreveArquivo(p / "so_leitura", "guardado");
        chmod((p / "so_leitura").c_str(), 0444);
        EXPECT_EQ(PLT_GravaArquivo((p / "so_leitura").c_str(), "x", 1), 1);
        EXPECT_EQ(LeArquivo(p / "so_leitura"), "guardado");
    }
    EXPECT_TRUE(Temporarios(p).empty());
    umask(uMascara);
}

// The names of an open descriptor write through it: a file open for appending (as `>> FILE`
// opens it) gets the bytes after its own, and stays the same file.
TEST(Saida, NamesOfAnOpenDescriptorWriteThroughIt) {
    Diretorio d;
    const fs::path p = d.Caminho() / "anexo";
    for (const std::string sNome : {"/dev/fd/", "/proc/self/fd/", "/dev/stdout"}) {
        SCOPED_TRACE(sNome);
        EscreveArquivo(p, "antes\n");
        struct stat tAntes;
        ASSERT_EQ(stat(p.c_str(), &tAntes), 0);
        const int fd = open(p.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        std::string sCaminho = sNome + std::to_string(fd);
        int fdSalvo = -1;
        if (sNome == "/dev/stdout") {
            std::fflush(stdout);
            fdSalvo = dup(1);
            dup2(fd, 1);
            sCaminho = sNome;
        }
        const int r = PLT_GravaArquivo(sCaminho.c_str(), "depois\n", 7);
        if (fdSalvo >= 0) {
            dup2(fdSalvo, 1);
            close(fdSalvo);
        }
        close(fd);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(LeArquivo(p), "antes\ndepois\n");
        struct stat tDepois;
        ASSERT_EQ(stat(p.c_str(), &tDepois), 0);
        EXPECT_EQ(tDepois.st_ino, tAntes.st_ino);
    }
    // A name of a descriptor that is not open is refused.
    EXPECT_EQ(PLT_GravaArquivo("/dev/fd/987", "x", 1), 1);
}

// The streaming form: nothing reaches the target before the end; given up, the target keeps
// what it held and nothing is left beside it.
TEST(Saida, AnOutputGivenUpLeavesTheTargetAsItWas) {
    Diretorio d;
    const fs::path p = d.Caminho() / "saida.csv";
    EscreveArquivo(p, "o de antes\n");
    for (const bool bConfirma : {false, true}) {
        PLT_SAIDA* s = PLT_AbreSaida(p.c_str());
        ASSERT_NE(s, nullptr);
        std::fputs("linha 1\n", PLT_FluxoSaida(s));
        std::fflush(PLT_FluxoSaida(s));
        EXPECT_EQ(LeArquivo(p), "o de antes\n");
        EXPECT_EQ(Temporarios(d.Caminho()).size(), 1u);
        if (bConfirma) {
            EXPECT_EQ(PLT_ConfirmaSaida(s), 0);
            EXPECT_EQ(LeArquivo(p), "linha 1\n");
        } else {
            PLT_AbandonaSaida(s);
            EXPECT_EQ(LeArquivo(p), "o de antes\n");
        }
        EXPECT_TRUE(Temporarios(d.Caminho()).empty());
    }
}

// A device is written, never replaced: /dev/full gives its error, and stays a device.
TEST(Saida, ADeviceIsWrittenNotReplaced) {
    EXPECT_EQ(PLT_GravaArquivo("/dev/full", "x", 1), 1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(PLT_GravaArquivo("/dev/null", "x", 1), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A writable file in a folder that takes no new file is rewritten in place. Root may create
// files in any folder, so the case exists only for a user.
TEST(Saida, AWritableFileInAReadOnlyFolderIsRewrittenInPlace) {
    Diretorio d;
    const fs::path p = d.Caminho() / "regras.txt";
    EscreveArquivo(p, "um texto bem mais longo que o novo\n");
    // As root every folder takes new files: the write is made by a child as user nobody, who
    // owns the file but may not add to the folder.
    const bool bRoot = geteuid() == 0;
    if (bRoot) {
        ASSERT_EQ(chown(d.Caminho().c_str(), 65534, 65534), 0);
        ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
    }
    chmod(d.Caminho().c_str(), 0555);
    int r = -1;
    if (!bRoot) {
        r = PLT_GravaArquivo(p.c_str(), "novo\n", 5);
    } else {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            _exit(PLT_GravaArquivo(p.c_str(), "novo\n", 5));
        }
        int iSit = 0;
        ASSERT_EQ(waitpid(pid, &iSit, 0), pid);
        ASSERT_TRUE(WIFEXITED(iSit));
        r = WEXITSTATUS(iSit);
    }
    chmod(d.Caminho().c_str(), 0755);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(LeArquivo(p), "novo\n");
    EXPECT_TRUE(Temporarios(d.Caminho()).empty());
}

// ---- A full disk ----

// Runs sCmd (a shell command) with a full 64 KB file system at $CHEIO, in a mount namespace of
// its own: the status, or -2 when such a namespace cannot be made here.
int RodaComDiscoCheio(const fs::path& pCheio, const std::string& sAntes, const std::string& sCmd) {
    const std::string s =
        "unshare -m --propagation private sh -c " +
        Sh("mount -t tmpfs -o size=64k tmpfs " + Sh(pCheio.string()) +
           " || exit 200; CHEIO=" + Sh(pCheio.string()) + "; " + sAntes +
           "; dd if=/dev/zero of=\"$CHEIO/enche\" bs=4k 2>/dev/null; " + sCmd +
           "; r=$?; rm -f \"$CHEIO/enche\"; ls -a \"$CHEIO\" > \"$CHEIO/../lista\"; for f in "
           "\"$CHEIO\"/*; do cp \"$f\" \"$CHEIO/../copia.$(basename \"$f\")\"; done; exit $r");
    const int r = Roda(s);
    return r == 200 ? -2 : r;
}

TEST(Saida, OnAFullDiskEveryOutputFailsAndTheOldFileStays) {
    if (geteuid() != 0) GTEST_SKIP() << "a small file system needs root (mount in a namespace)";
    struct CASO {
        const char* pvtcNome;
        std::string sArgs;  // the output is $CHEIO/velho
    };
    const std::vector<CASO> vtCasos = {
        {"trace", "--batch --frames 3000 --trace \"$CHEIO/velho\""},
        {"report", "--batch --frames 100 --report \"$CHEIO/velho\""},
        {"screenshot", "--headless --keys teclas.txt --frames 5 --screenshot \"$CHEIO/velho\""},
        {"text", "--headless --keys teclas.txt --frames 5 --text \"$CHEIO/velho\""},
        {"record", "--headless --keys teclas.txt --frames 50 --record \"$CHEIO/velho\""},
        {"compare --csv", "compare default conventional --frames 100 --csv \"$CHEIO/velho\""},
        {"compare --json", "compare default conventional --frames 100 --json \"$CHEIO/velho\""},
        {"tune --log",
         "tune --frames 100 --seeds 1-1 --holdout 2-2 --budget 60 --out m.regras "
         "--log \"$CHEIO/velho\""},
    };
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Diretorio d;
        d.ComSprites();
        EscreveArquivo(d.Caminho() / "teclas.txt", "0 p\n");
        fs::create_directory(d.Caminho() / "cheio");
        const int r =
            RodaComDiscoCheio(d.Caminho() / "cheio", "echo o arquivo de antes > \"$CHEIO/velho\"",
                              "cd " + Sh(d.Caminho().string()) + " && " + Sh(SUSP_BINARIO) + " " +
                                  c.sArgs + " >saida.txt 2>erro.txt </dev/null");
        if (r == -2) GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(r, 1);
        const std::string sErro = LeArquivo(d.Caminho() / "erro.txt");
        EXPECT_NE(
            sErro.find((d.Caminho() / "cheio" / "velho").string() + ": No space left on device"),
            std::string::npos)
            << sErro;
        EXPECT_EQ(LeArquivo(d.Caminho() / "copia.velho"), "o arquivo de antes\n");
        EXPECT_EQ(LeArquivo(d.Caminho() / "lista").find(".susp-"), std::string::npos)
            << LeArquivo(d.Caminho() / "lista");
    }
}

// A device that fails is reported and left a device, whatever the output.
TEST(Saida, AFailingDeviceIsReportedAndStaysADevice) {
    for (const std::string sArgs :
         {"--batch --frames 10 --report /dev/full", "--batch --frames 10 --trace /dev/full",
          "compare default --frames 10 --csv /dev/full",
          "compare default --frames 10 --json /dev/full"}) {
        SCOPED_TRACE(sArgs);
        Diretorio d;
        d.ComSprites();
        const int r = Roda("cd " + Sh(d.Caminho().string()) + " && " + Sh(SUSP_BINARIO) + " " +
                           sArgs + " >saida.txt 2>erro.txt </dev/null");
        EXPECT_EQ(r, 1);
        EXPECT_NE(LeArquivo(d.Caminho() / "erro.txt").find("/dev/full: No space left on device"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// ---- A refused command line ----

TEST(Saida, ARefusedCommandLineTouchesNoOutput) {
    struct CASO {
        const char* pvtcNome;
        std::string sArgs;
    };
    const std::vector<CASO> vtCasos = {
        {"bad rules", "--headless --keys teclas.txt --rules ruim.regras"},
        {"missing script", "--headless --keys nao_existe.txt"},
        {"malformed script", "--headless --keys ruim.txt"},
        {"bad rules, batch", "--batch --frames 10 --rules ruim.regras"},
    };
    const std::vector<std::string> vtSaidas = {"--trace", "--report", "--screenshot", "--text",
                                               "--record"};
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        for (const bool bExistem : {true, false}) {
            Diretorio d;
            d.ComSprites();
            const fs::path p = d.Caminho();
            EscreveArquivo(p / "teclas.txt", "0 p\n");
            EscreveArquivo(p / "ruim.txt", "0 p\nnao e uma linha\n");
            EscreveArquivo(p / "ruim.regras", "1 2 3\n");
            std::string sArgs = c.sArgs;
            for (const std::string& s : vtSaidas) {
                if (c.sArgs.rfind("--batch", 0) == 0 && s != "--trace" && s != "--report") {
                    continue;
                }
                if (bExistem) EscreveArquivo(p / ("antes" + s), "guardado\n");
                sArgs += " " + s + " antes" + s;
            }
            const int r = Roda("cd " + Sh(p.string()) + " && " + Sh(SUSP_BINARIO) + " " + sArgs +
                               " >saida.txt 2>erro.txt </dev/null");
            EXPECT_EQ(r, 2) << LeArquivo(p / "erro.txt");
            for (const std::string& s : vtSaidas) {
                if (bExistem && fs::exists(p / ("antes" + s))) {
                    EXPECT_EQ(LeArquivo(p / ("antes" + s)), "guardado\n") << s;
                }
                if (!bExistem) {
                    EXPECT_FALSE(fs::exists(p / ("antes" + s))) << s;
                }
            }
            EXPECT_TRUE(Temporarios(p).empty());
        }
    }
}

// Outputs checked before the work and written after it (compare's tables, the report): a FIFO
// is looked at, not opened, by the check, so its reader gets the whole table and not an early end
// (which left the program waiting for a reader that was gone).
TEST(Saida, AFifoCheckedBeforeTheWorkGetsTheWholeOutput) {
    struct CASO {
        const char* pvtcNome;
        std::string sArgs;
    };
    const std::vector<CASO> vtCasos = {
        {"compare --csv", "compare --seeds 1-2 --frames 200 default conventional --csv "},
        {"compare --json", "compare --seeds 1-2 --frames 200 default conventional --json "},
        {"report", "--batch --frames 200 --report "},
    };
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Diretorio d;
        d.ComSprites();
        const fs::path p = d.Caminho();
        ASSERT_EQ(mkfifo((p / "cano").c_str(), 0600), 0);
        const std::string sCd = "cd " + Sh(p.string()) + " && ";
        ASSERT_EQ(Roda(sCd + Sh(SUSP_BINARIO) + " " + c.sArgs + "arquivo >/dev/null 2>&1"), 0);
        const int r =
            Roda(sCd + "{ timeout 60 cat cano > lido & } && timeout 60 " + Sh(SUSP_BINARIO) + " " +
                 c.sArgs + "cano >/dev/null 2>erro.txt; s=$?; wait; exit $s");
        EXPECT_EQ(r, 0) << LeArquivo(p / "erro.txt");
        EXPECT_FALSE(LeArquivo(p / "arquivo").empty());
        EXPECT_EQ(LeArquivo(p / "lido"), LeArquivo(p / "arquivo"));
        EXPECT_TRUE(fs::is_fifo(p / "cano"));
    }
}

// ---- Signals ----

// A run whose trace goes into a FIFO that this test reads: started, and its first rows read (so
// the run is past its start), then left to the caller.
struct CORRIDA {
    pid_t pid = -1;
    int fdTraco = -1;
    std::string sInicio;  // what was read of the trace
};

CORRIDA Comeca(const Diretorio& d, const std::vector<std::string>& vtArgs) {
    CORRIDA c;
    const fs::path p = d.Caminho();
    if (mkfifo((p / "traco.fifo").c_str(), 0600) != 0) return c;
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(p.c_str()) != 0) _exit(99);
        const int fdErro = open("erro.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdSaida = open("saida.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fdSaida, 1);
        dup2(fdErro, 2);
        std::vector<char*> vtArgv{const_cast<char*>(SUSP_BINARIO)};
        for (const auto& a : vtArgs) vtArgv.push_back(const_cast<char*>(a.c_str()));
        vtArgv.push_back(const_cast<char*>("--trace"));
        vtArgv.push_back(const_cast<char*>("traco.fifo"));
        vtArgv.push_back(nullptr);
        execv(SUSP_BINARIO, vtArgv.data());
        _exit(98);
    }
    // Open once the run opens its end (after its inputs are read); the first rows, and the run
    // is under way.
    c.fdTraco = open((p / "traco.fifo").c_str(), O_RDONLY);
    char vtc[4096];
    while (std::count(c.sInicio.begin(), c.sInicio.end(), '\n') < 3) {
        const ssize_t n = read(c.fdTraco, vtc, sizeof vtc);
        if (n <= 0) break;
        c.sInicio.append(vtc, static_cast<size_t>(n));
    }
    return c;
}

// The rest of the trace, up to its end.
std::string LeAteOFim(int fd) {
    std::string s;
    char vtc[65536];
    for (ssize_t n; (n = read(fd, vtc, sizeof vtc)) > 0;) s.append(vtc, static_cast<size_t>(n));
    close(fd);
    return s;
}

int Espera(pid_t pid) {
    int iSis = 0;
    if (waitpid(pid, &iSis, 0) != pid) return -1;
    return WIFEXITED(iSis) ? WEXITSTATUS(iSis) : 1000 + WTERMSIG(iSis);
}

TEST(Saida, ASignalEndsARunAsQWouldWithEveryOutputWhole) {
    for (const auto& [iSinal, iStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        for (const bool bLote : {false, true}) {
            SCOPED_TRACE(std::to_string(iSinal) + (bLote ? " batch" : " headless"));
            Diretorio d;
            d.ComSprites();
            // Running until a far tick: the run does not end by itself.
            EscreveArquivo(d.Caminho() / "teclas.txt", "0 p\n2000000000 p\n");
            std::vector<std::string> vtArgs = {"--frames", "100000000", "--report", "r.json"};
            if (!bLote) {
                vtArgs.insert(vtArgs.end(), {"--headless", "--keys", "teclas.txt", "--screenshot",
                                             "t.png", "--text", "t.txt", "--record", "g.gif"});
            } else {
                vtArgs.push_back("--batch");
            }
            const CORRIDA c = Comeca(d, vtArgs);
            ASSERT_GT(c.pid, 0);
            ASSERT_EQ(kill(c.pid, iSinal), 0);
            const std::string sTraco = c.sInicio + LeAteOFim(c.fdTraco);
            EXPECT_EQ(Espera(c.pid), iStatus) << LeArquivo(d.Caminho() / "erro.txt");
            // The trace ends with a whole row; the report is whole JSON of as many frames.
            ASSERT_FALSE(sTraco.empty());
            EXPECT_EQ(sTraco.back(), '\n');
            const auto vtLinhas = Divide(sTraco, '\n');
            const auto vtUltima = Divide(vtLinhas.back(), ',');
            EXPECT_EQ(vtUltima.size(), Divide(vtLinhas.front(), ',').size());
            const std::string sRel = LeArquivo(d.Caminho() / "r.json");
            ASSERT_FALSE(sRel.empty());
            EXPECT_EQ(sRel[sRel.find_last_not_of("\n")], '}');
            EXPECT_NE(sRel.find("\"frames\": " + vtUltima.front()), std::string::npos) << sRel;
            if (!bLote) {
                EXPECT_EQ(cenario::LePng(d.Caminho() / "t.png").size(), 640u * 480 * 3);
                EXPECT_EQ(Divide(LeArquivo(d.Caminho() / "t.txt"), '\n').size(), 30u);
                const std::string sGif = LeArquivo(d.Caminho() / "g.gif");
                ASSERT_FALSE(sGif.empty());
                EXPECT_EQ(sGif.back(), ';');  // the trailer
            }
            EXPECT_TRUE(Temporarios(d.Caminho()).empty());
        }
    }
}

// Whether signal iSinal is marked for process pid in one of the masks of its status (SigPnd,
// ShdPnd: waiting to be delivered; SigCgt: caught by a handler).
bool NaMascara(pid_t pid, int iSinal, std::initializer_list<const char*> vtMascaras) {
    for (const std::string& sLinha :
         Divide(LeArquivo("/proc/" + std::to_string(pid) + "/status"), '\n')) {
        for (const char* pvtcMascara : vtMascaras) {
            if (sLinha.rfind(pvtcMascara, 0) == 0 &&
                std::stoull(sLinha.substr(7), nullptr, 16) >> (iSinal - 1) & 1) {
                return true;
            }
        }
    }
    return false;
}
bool Pendente(pid_t pid, int iSinal) {
    return NaMascara(pid, iSinal, {"SigPnd:", "ShdPnd:"});
}

// A second signal ends at once: the outputs not yet in place are removed, the files there
// before keep what they held. The trace's reader stops reading, so the run, blocked on the
// trace, cannot end by itself between the two signals.
TEST(Saida, ASecondSignalEndsAtOnceAndLeavesNoCutFile) {
    for (const auto& [iSinal, iStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(iSinal);
        Diretorio d;
        d.ComSprites();
        EscreveArquivo(d.Caminho() / "teclas.txt", "0 p\n2000000000 p\n");
        for (const char* n : {"r.json", "t.png", "t.txt", "g.gif"}) {
            EscreveArquivo(d.Caminho() / n, "o de antes\n");
        }
        const CORRIDA c = Comeca(
            d, {"--frames", "100000000", "--report", "r.json", "--headless", "--keys", "teclas.txt",
                "--screenshot", "t.png", "--text", "t.txt", "--record", "g.gif"});
        ASSERT_GT(c.pid, 0);
        ASSERT_EQ(kill(c.pid, iSinal), 0);
        while (Pendente(c.pid, iSinal)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(kill(c.pid, iSinal), 0);
        EXPECT_EQ(Espera(c.pid), iStatus);
        close(c.fdTraco);
        for (const char* n : {"r.json", "t.png", "t.txt", "g.gif"}) {
            EXPECT_EQ(LeArquivo(d.Caminho() / n), "o de antes\n") << n;
        }
        EXPECT_TRUE(Temporarios(d.Caminho()).empty());
    }
}

// Work with no frame boundary (compare, plot, export, eval, a share of compare) ends at once,
// and a share of tune at its next unit without writing its part: the status of the signal, the
// outputs not written, the files there before as they were.
TEST(Saida, ASignalEndsASubcommandWithItsStatusAndNoCutFile) {
    const std::vector<std::vector<const char*>> vtComandos = {
        {"compare", "default", "conventional", "--frames", "2000000000", "--jobs", "1", "--csv",
         "t.csv"},
        {"compare", "default", "conventional", "--frames", "2000000000", "--seeds", "1-2", "--jobs",
         "1", "--shard", "1/2", "--part", "t.csv"},
        {"tune", "--frames", "20000", "--seeds", "1-8", "--holdout", "9-9", "--budget", "1000000",
         "--restarts", "2", "--jobs", "1", "--shard", "2/2", "--part", "t.csv"},
        {"eval", "--frames", "2000000000", "--jobs", "1"},
    };
    for (const std::vector<const char*>& vtArgs : vtComandos) {
        for (const auto& [iSinal, iStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
            SCOPED_TRACE(std::string(vtArgs[0]) + " " + vtArgs.back() + " " +
                         std::to_string(iSinal));
            Diretorio d;
            d.ComSprites();
            EscreveArquivo(d.Caminho() / "t.csv", "o de antes\n");
            EscreveArquivo(d.Caminho() / "tabelas.txt", "1234012340123401234012340\n");
            std::vector<char*> vtArgv = {const_cast<char*>(SUSP_BINARIO)};
            for (const char* a : vtArgs) vtArgv.push_back(const_cast<char*>(a));
            vtArgv.push_back(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (chdir(d.Caminho().c_str()) != 0) _exit(99);
                const int fd = open("/dev/null", O_WRONLY);
                const int fdEntrada = open("tabelas.txt", O_RDONLY);
                dup2(fdEntrada, 0);
                dup2(fd, 1);
                dup2(fd, 2);
                execv(SUSP_BINARIO, vtArgv.data());
                _exit(98);
            }
            // Under way once it catches the signal (its outputs are written at the end).
            while (!NaMascara(pid, iSinal, {"SigCgt:"})) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(kill(pid, iSinal), 0);
            EXPECT_EQ(Espera(pid), iStatus);
            EXPECT_EQ(LeArquivo(d.Caminho() / "t.csv"), "o de antes\n");
            EXPECT_TRUE(Temporarios(d.Caminho()).empty());
        }
    }
}

// ---- A thread limit ----

// compare, tune, their shares and eval under a limit of one process per user go on with the
// calling thread: the same bytes as without the limit. Root is not held by the limit: as root
// the commands run as the user nobody.
TEST(Saida, UnderAThreadLimitTheWorkGoesOnWithTheThreadsItHas) {
    if (Roda("command -v prlimit >/dev/null") != 0) GTEST_SKIP() << "no prlimit here";
    std::string sComo;
    if (geteuid() == 0) {
        if (Roda("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv here";
        sComo = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    // The command, and the file that holds what it made (its standard output or its part).
    struct CASO {
        const char* pvtcArgs;
        const char* pvtcResultado;
    };
    for (const CASO& c : {
             CASO{"compare default conventional --frames 200 --seeds 1-3 --jobs 4", "saida.txt"},
             CASO{"tune --frames 100 --seeds 1-2 --holdout 3-3 --budget 20 --jobs 4 --out "
                  "/dev/null",
                  "saida.txt"},
             CASO{"compare default conventional --frames 200 --seeds 1-3 --jobs 4 --shard 2/2 "
                  "--part p.part",
                  "p.part"},
             CASO{"tune --frames 100 --seeds 1-2 --holdout 3-3 --budget 20 --restarts 2 --jobs 4 "
                  "--shard 1/2 --part p.part",
                  "p.part"},
             CASO{"eval --frames 200 --seeds 1-3 --jobs 4 <tabelas.txt", "saida.txt"},
             CASO{"eval --frames 200 --seeds 1-3 --jobs 1 <tabelas.txt", "saida.txt"},
         }) {
        SCOPED_TRACE(c.pvtcArgs);
        std::string vtsSaida[2];
        for (int iLimite = 0; iLimite < 2; ++iLimite) {
            Diretorio d;
            d.ComSprites();
            chmod(d.Caminho().c_str(), 0777);
            EscreveArquivo(d.Caminho() / "tabelas.txt",
                           "1234012340123401234012340\nnao e tabela\n4444444444444444444444444\n");
            // A sanitizer's leak check at the exit needs a thread of its own, which the limit
            // refuses: it is left out there.
            const std::string sAntes =
                iLimite ? "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " + sComo +
                              "prlimit --nproc=1 "
                        : "";
            const int r =
                Roda("cd " + Sh(d.Caminho().string()) + " && " + sAntes + Sh(SUSP_BINARIO) +
                     " </dev/null " + c.pvtcArgs + " >saida.txt 2>erro.txt");
            EXPECT_EQ(r, 0) << LeArquivo(d.Caminho() / "erro.txt");
            vtsSaida[iLimite] = LeArquivo(d.Caminho() / c.pvtcResultado);
        }
        EXPECT_FALSE(vtsSaida[1].empty());
        EXPECT_EQ(vtsSaida[1], vtsSaida[0]);
    }
}

// ---- The rules file's save ----

// `S` to /dev/stdout under `>> FILE` appends the rules to FILE, which stays the same file.
TEST(Saida, SavingTheRulesToStandardOutputAppendsToItsFile) {
    Diretorio d;
    d.ComSprites();
    const fs::path p = d.Caminho();
    EscreveArquivo(p / "teclas.txt", "0 S/dev/stdout\\r\n");
    EscreveArquivo(p / "anexo.txt", "antes\n");
    const int r = Roda("cd " + Sh(p.string()) + " && " + Sh(SUSP_BINARIO) +
                       " --headless --keys teclas.txt --text t.txt >>anexo.txt 2>erro.txt "
                       "</dev/null");
    EXPECT_EQ(r, 0) << LeArquivo(p / "erro.txt");
    const std::string s = LeArquivo(p / "anexo.txt");
    EXPECT_EQ(s.rfind("antes\n", 0), 0u) << s;
    EXPECT_GT(Divide(s, '\n').size(), 6u) << s;
}

// Each command's output file on a path that is not a regular file: a link is followed and its
// target written (the link stays), a FIFO gets the bytes (and stays a FIFO), a name of an open
// descriptor (a link to /dev/fd/3, opened for appending by the shell) gets them after its own.
// Every time the bytes are those the command writes into a new regular file.
TEST(Saida, EveryCommandWritesThroughLinksFifosAndDescriptors) {
    struct CASO {
        const char* pvtcNome;
        const char* pvtcExt;
        std::string sArgs;                 // {P}: the output's path
        const char* pvtcTeclas = nullptr;  // the demo's script, {P} in it
    };
    const std::vector<CASO> vtCasos = {
        {"export --out", ".fll", "export --format fll --out {P}"},
        {"import --out", ".txt", "import modelo.fll --out {P}"},
        {"plot --out", ".png", "plot sets --out {P}"},
        {"compare --plot", ".png", "compare --seeds 1-1 --frames 200 default --plot {P}"},
        {"compare --csv", ".csv", "compare --seeds 1-2 --frames 200 default --csv {P}"},
        {"the key S", ".txt", "--headless --keys teclas.txt", "0 S{P}\\r\n"},
    };
    auto Troca = [](std::string s, const std::string& sCaminho) {
        const size_t ix = s.find("{P}");
        return ix == std::string::npos ? s : s.replace(ix, 3, sCaminho);
    };
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Diretorio d;
        d.ComSprites();
        const fs::path p = d.Caminho();
        const std::string sExt = c.pvtcExt;
        const std::string sCd = "cd " + Sh(p.string()) + " && ";
        ASSERT_EQ(Roda(sCd + Sh(SUSP_BINARIO) + " export --format fll --out modelo.fll"), 0);
        // The command line with its output at sCaminho and the shell's redirections sRedir.
        auto Comando = [&](const std::string& sCaminho, const std::string& sRedir) {
            if (c.pvtcTeclas) EscreveArquivo(p / "teclas.txt", Troca(c.pvtcTeclas, sCaminho));
            return "timeout 60 " + Sh(SUSP_BINARIO) + " " + Troca(c.sArgs, sCaminho) + " " +
                   sRedir + " </dev/null";
        };
        ASSERT_EQ(Roda(sCd + Comando("ref" + sExt, ">/dev/null 2>erro.txt")), 0)
            << LeArquivo(p / "erro.txt");
        const std::string sRef = LeArquivo(p / ("ref" + sExt));
        ASSERT_FALSE(sRef.empty());

        EscreveArquivo(p / ("alvo" + sExt), "antes\n");
        fs::create_symlink("alvo" + sExt, p / ("elo" + sExt));
        EXPECT_EQ(Roda(sCd + Comando("elo" + sExt, ">/dev/null 2>erro.txt")), 0)
            << LeArquivo(p / "erro.txt");
        EXPECT_TRUE(fs::is_symlink(p / ("elo" + sExt)));
        EXPECT_EQ(LeArquivo(p / ("alvo" + sExt)), sRef) << "through the link";

        ASSERT_EQ(mkfifo((p / ("cano" + sExt)).c_str(), 0600), 0);
        EXPECT_EQ(Roda(sCd + "{ timeout 60 cat cano" + sExt + " > lido & } && " +
                       Comando("cano" + sExt, ">/dev/null 2>erro.txt") + "; s=$?; wait; exit $s"),
                  0)
            << LeArquivo(p / "erro.txt");
        EXPECT_TRUE(fs::is_fifo(p / ("cano" + sExt)));
        EXPECT_EQ(LeArquivo(p / "lido"), sRef) << "through the FIFO";

        EscreveArquivo(p / "anexo", "antes\n");
        fs::create_symlink("/dev/fd/3", p / ("fd" + sExt));
        EXPECT_EQ(Roda(sCd + Comando("fd" + sExt, ">/dev/null 2>erro.txt 3>>anexo")), 0)
            << LeArquivo(p / "erro.txt");
        EXPECT_TRUE(fs::is_symlink(p / ("fd" + sExt)));
        EXPECT_TRUE(fs::is_regular_file(p / "anexo"));
        EXPECT_EQ(LeArquivo(p / "anexo"), "antes\n" + sRef) << "through the descriptor";
        EXPECT_TRUE(Temporarios(p).empty());
    }
}
}  // namespace
