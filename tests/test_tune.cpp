// `susp tune` as a user runs it: the same file whatever --jobs, a budget that is a count, a best
// table that is the cheapest the search met and never worse than the start, held-out grounds the
// search never reads, the written file as "l" loads it, Ctrl+C, and the refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "analise/ajuste.h"
#include "cenario.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

using cenario::Diretorio;
using cenario::Divide;
using cenario::EscreveArquivo;
using cenario::LeArquivo;
namespace fs = std::filesystem;

const char kPadrao[] = "0222333223012341221112224";

struct TUNE {
    int iStatus = -1;
    std::string sSaida, sErro;
};

std::string Cita(const std::string& s) {
    return "'" + s + "'";
}

TUNE Tune(const Diretorio& d, const std::vector<std::string>& vtArgs) {
    std::string sCmd = "cd " + Cita(d.Caminho().string()) + " && '" SUSP_BINARIO "' tune";
    for (const auto& a : vtArgs) sCmd += " " + Cita(a);
    sCmd += " >saida.txt 2>erro.txt </dev/null";
    const int iSis = std::system(sCmd.c_str());
    TUNE r;
    r.iStatus = WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1;
    r.sSaida = LeArquivo(d.Caminho() / "saida.txt");
    r.sErro = LeArquivo(d.Caminho() / "erro.txt");
    return r;
}

// A small search: three short grounds, a budget that makes a few steps.
std::vector<std::string> Pequena(const std::vector<std::string>& vtMais = {}) {
    std::vector<std::string> v = {"--frames",  "300",           "--seeds",  "1-3",
                                  "--holdout", "10-11",         "--budget", "120",
                                  "--out",     "melhor.regras", "--log",    "log.csv"};
    v.insert(v.end(), vtMais.begin(), vtMais.end());
    return v;
}

struct LINHA {
    long lAvaliacao;
    std::string sTabela;
    long lExcesso, lBatente;
    double dCusto;
};

std::vector<LINHA> LeLog(const fs::path& p) {
    std::vector<LINHA> v;
    const auto vtLinhas = Divide(LeArquivo(p), '\n');
    EXPECT_FALSE(vtLinhas.empty());
    if (vtLinhas.empty()) return v;
    EXPECT_EQ(vtLinhas[0], "avaliacao,tabela,excesso,batente,custo");
    for (size_t i = 1; i < vtLinhas.size(); ++i) {
        const auto c = Divide(vtLinhas[i], ',');
        EXPECT_EQ(c.size(), 5u) << vtLinhas[i];
        if (c.size() != 5) continue;
        v.push_back({std::stol(c[0]), c[1], std::stol(c[2]), std::stol(c[3]), std::stod(c[4])});
    }
    return v;
}

// The table of a rules file, as the key "l" loads it, as 25 digits.
std::string Carrega(const fs::path& p, int16_t* pE = nullptr, int16_t* pV = nullptr) {
    if (LeRegras(p.c_str()) != 1) return "<nao carregou>";
    std::string s;
    for (int k = 0; k < 25; ++k) s += std::to_string(vtiRegras[k / 5][k % 5]);
    if (pE) *pE = iChaoMinComp;
    if (pV) *pV = iChaoVertVar;
    return s;
}

TABELA DeDigitos(const std::string& s) {
    TABELA t;
    for (int k = 0; k < 25; ++k) t.vti[k / 5][k % 5] = static_cast<int16_t>(s[k] - '0');
    return t;
}

// The lowest (excess, cost) in the log, the first one among equals.
const LINHA& MaisBarata(const std::vector<LINHA>& v) {
    size_t ix = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i].lExcesso < v[ix].lExcesso ||
            (v[i].lExcesso == v[ix].lExcesso && v[i].dCusto < v[ix].dCusto)) {
            ix = i;
        }
    }
    return v[ix];
}

TEST(Tune, SameFileAndReportWhateverJobs) {
    std::string sArquivo, sSaida, sLog;
    for (const char* pvtcJobs : {"1", "4", "8"}) {
        Diretorio d;
        d.ComSprites();
        const TUNE r = Tune(d, Pequena({"--jobs", pvtcJobs}));
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        const std::string sA = LeArquivo(d.Caminho() / "melhor.regras");
        const std::string sL = LeArquivo(d.Caminho() / "log.csv");
        if (sArquivo.empty()) {
            sArquivo = sA;
            sSaida = r.sSaida;
            sLog = sL;
            continue;
        }
        EXPECT_EQ(sA, sArquivo) << "--jobs " << pvtcJobs;
        EXPECT_EQ(r.sSaida, sSaida) << "--jobs " << pvtcJobs;
        EXPECT_EQ(sL, sLog) << "--jobs " << pvtcJobs;
    }
    EXPECT_FALSE(sArquivo.empty());
}

// The budget counts table evaluations: the log holds exactly that many, every table in it with
// entries 0..4 only, the first the start table; a smaller budget is the same search cut short.
TEST(Tune, BudgetIsACountAndEveryEvaluatedTableIsWithin0To4) {
    Diretorio d;
    d.ComSprites();
    const TUNE r = Tune(d, Pequena({"--restarts", "1"}));
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    const std::vector<LINHA> v = LeLog(d.Caminho() / "log.csv");
    ASSERT_EQ(v.size(), 120u);
    EXPECT_EQ(v[0].sTabela, kPadrao);
    EXPECT_EQ(v[0].lExcesso, 0);
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].lAvaliacao, static_cast<long>(i) + 1);
        ASSERT_EQ(v[i].sTabela.size(), 25u);
        for (char c : v[i].sTabela) EXPECT_TRUE(c >= '0' && c <= '4') << v[i].sTabela;
    }
    EXPECT_NE(r.sSaida.find("orcamento esgotado apos 120 avaliacoes"), std::string::npos)
        << r.sSaida;

    Diretorio d2;
    d2.ComSprites();
    std::vector<std::string> vtArgs = Pequena({"--restarts", "1"});
    for (size_t i = 0; i + 1 < vtArgs.size(); ++i) {
        if (vtArgs[i] == "--budget") vtArgs[i + 1] = "45";
    }
    ASSERT_EQ(Tune(d2, vtArgs).iStatus, 0);
    const std::vector<LINHA> vCurta = LeLog(d2.Caminho() / "log.csv");
    ASSERT_EQ(vCurta.size(), 45u);
    for (size_t i = 0; i < vCurta.size(); ++i) {
        EXPECT_EQ(vCurta[i].sTabela, v[i].sTabela) << i;
        EXPECT_EQ(vCurta[i].dCusto, v[i].dCusto) << i;
    }
}

// The written file is the cheapest table the search evaluated, no worse than the start, loads
// as "l" loads a file, carries the run's ground parameters and is the table printed as best.
TEST(Tune, WrittenTableIsTheCheapestMetLoadsAndIsThePrintedOne) {
    struct CASO {
        const char* pvtcInicio;  // nullptr: the default table
        std::string sInicio;
    };
    const CASO vtCasos[] = {{nullptr, kPadrao},
                            {"2 2 2 2 2\n2 2 2 2 2\n2 2 2 2 2\n"
                             "2 2 2 2 2\n2 2 2 2 2\n33 7\n",
                             std::string(25, '2')}};
    for (const CASO& c : vtCasos) {
        Diretorio d;
        d.ComSprites();
        std::vector<std::string> vtMais = {"--ground", "45,12"};
        if (c.pvtcInicio) {
            EscreveArquivo(d.Caminho() / "inicio.regras", c.pvtcInicio);
            vtMais = {"--rules", "inicio.regras"};  // its own ground parameters: 33,7
        }
        const TUNE r = Tune(d, Pequena(vtMais));
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        const std::vector<LINHA> v = LeLog(d.Caminho() / "log.csv");
        ASSERT_FALSE(v.empty());
        EXPECT_EQ(v[0].sTabela, c.sInicio);
        const LINHA& tMelhor = MaisBarata(v);
        EXPECT_EQ(tMelhor.lExcesso, 0);
        EXPECT_LE(tMelhor.dCusto, v[0].dCusto);
        EXPECT_LT(tMelhor.dCusto, v[0].dCusto) << "120 evaluations found nothing better";

        int16_t iE = 0, iV = 0;
        EXPECT_EQ(Carrega(d.Caminho() / "melhor.regras", &iE, &iV), tMelhor.sTabela);
        EXPECT_EQ(iE, c.pvtcInicio ? 33 : 45);
        EXPECT_EQ(iV, c.pvtcInicio ? 7 : 12);
        // Six lines exactly as the save key writes them.
        std::string sEsperado;
        for (int k = 0; k < 25; ++k) {
            sEsperado += tMelhor.sTabela[k];
            sEsperado += k % 5 == 4 ? "\n" : " ";
        }
        sEsperado += c.pvtcInicio ? "33 7\n" : "45 12\n";
        EXPECT_EQ(LeArquivo(d.Caminho() / "melhor.regras"), sEsperado);

        // The printed best table, cells changed from the start marked.
        char* pvtc = nullptr;
        size_t iTam = 0;
        FILE* pArq = open_memstream(&pvtc, &iTam);
        const TABELA tInicio = DeDigitos(c.sInicio);
        AJU_MostraTabela(pArq, DeDigitos(tMelhor.sTabela), &tInicio);
        std::fclose(pArq);
        const std::string sTabela(pvtc, iTam);
        std::free(pvtc);
        const size_t ix = r.sSaida.find("\nMelhor tabela");
        ASSERT_NE(ix, std::string::npos) << r.sSaida;
        const size_t ixTabela = r.sSaida.find('\n', ix + 1) + 1;
        EXPECT_EQ(r.sSaida.substr(ixTabela, sTabela.size()), sTabela);
        EXPECT_NE(sTabela.find('*'), std::string::npos);
    }
}

// Nothing of the held-out grounds reaches the search: other held-out seeds, the same search and
// the same file; only the report's held-out block differs.
TEST(Tune, HeldOutGroundsDoNotChangeTheSearch) {
    std::string vtsArq[2], vtsLog[2], vtsSaida[2];
    const char* vtpvtcReserva[2] = {"10-11", "500-520"};
    for (int k = 0; k < 2; ++k) {
        Diretorio d;
        d.ComSprites();
        std::vector<std::string> vtArgs = Pequena();
        for (size_t i = 0; i + 1 < vtArgs.size(); ++i) {
            if (vtArgs[i] == "--holdout") vtArgs[i + 1] = vtpvtcReserva[k];
        }
        const TUNE r = Tune(d, vtArgs);
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        vtsArq[k] = LeArquivo(d.Caminho() / "melhor.regras");
        vtsLog[k] = LeArquivo(d.Caminho() / "log.csv");
        vtsSaida[k] = r.sSaida;
    }
    EXPECT_EQ(vtsArq[0], vtsArq[1]);
    EXPECT_EQ(vtsLog[0], vtsLog[1]);
    const size_t ix0 = vtsSaida[0].find("Chaos reservados");
    ASSERT_NE(ix0, std::string::npos);
    // Up to the held-out block the report is the same but for the line naming those seeds.
    auto SemReserva = [](const std::string& s) {
        std::string sSaida;
        for (const auto& l : Divide(s.substr(0, s.find("Chaos reservados")), '\n')) {
            if (l.find("reservados:") == std::string::npos) sSaida += l + "\n";
        }
        return sSaida;
    };
    EXPECT_EQ(SemReserva(vtsSaida[0]), SemReserva(vtsSaida[1]));
    EXPECT_NE(vtsSaida[1].find("Chaos reservados (500 a 520):"), std::string::npos);
}

// --random-seed steers the jumps at local optima only: the descent before the first one is the
// same for every seed, and what follows differs.
TEST(Tune, RandomSeedSteersOnlyTheJumps) {
    std::vector<LINHA> vt[2];
    for (int k = 0; k < 2; ++k) {
        Diretorio d;
        d.ComSprites();
        const TUNE r = Tune(d, {"--frames", "100", "--seeds", "1-2", "--holdout", "10-10",
                                "--budget", "400", "--random-seed", k == 0 ? "1" : "2",
                                "--restarts", "1", "--out", "melhor.regras", "--log", "log.csv"});
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        EXPECT_EQ(r.sSaida.find(" 0 reinicios"), std::string::npos) << r.sSaida;
        vt[k] = LeLog(d.Caminho() / "log.csv");
    }
    ASSERT_EQ(vt[0].size(), vt[1].size());
    size_t ix = 0;
    while (ix < vt[0].size() && vt[0][ix].sTabela == vt[1][ix].sTabela) ++ix;
    EXPECT_GT(ix, 40u);  // at least the whole first neighbourhood
    EXPECT_LT(ix, vt[0].size());
}

// --restarts K: K searches one after the other in the log, each with its share of the budget
// (floor((k+1) B / K) - floor(k B / K)), each opening with the start table, the first going on
// from it exactly as a lone search with that budget, every other from its own four-rule jump of
// it; the file holds the cheapest table of all of them.
TEST(Tune, RestartsAreIndependentSearchesWithTheirShares) {
    Diretorio d;
    d.ComSprites();
    const TUNE r = Tune(d, Pequena({"--restarts", "3", "--budget", "121"}));
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    const std::vector<LINHA> v = LeLog(d.Caminho() / "log.csv");
    ASSERT_EQ(v.size(), 121u);
    const size_t vtInicio[] = {0, 40, 80};  // shares 40, 40, 41
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(v[vtInicio[k]].sTabela, kPadrao) << "busca " << k + 1;
    }
    for (size_t k : {size_t{1}, size_t{2}}) {
        const std::string& sSalto = v[vtInicio[k] + 1].sTabela;
        int iMudadas = 0;
        for (size_t c = 0; c < 25; ++c) iMudadas += sSalto[c] != kPadrao[c];
        EXPECT_EQ(iMudadas, 4) << sSalto;
    }
    EXPECT_NE(v[41].sTabela, v[81].sTabela);  // jumps of their own
    EXPECT_EQ(Carrega(d.Caminho() / "melhor.regras"), MaisBarata(v).sTabela);
    EXPECT_NE(r.sSaida.find("121 avaliacoes em 3 buscas independentes"), std::string::npos)
        << r.sSaida;

    Diretorio d1;
    d1.ComSprites();
    ASSERT_EQ(Tune(d1, Pequena({"--restarts", "1", "--budget", "40"})).iStatus, 0);
    const std::vector<LINHA> vSo = LeLog(d1.Caminho() / "log.csv");
    ASSERT_EQ(vSo.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(vSo[i].sTabela, v[i].sTabela) << i;
        EXPECT_EQ(vSo[i].dCusto, v[i].dCusto) << i;
    }
}

TEST(Tune, RefusesBadCommandLinesBeforeAnyWork) {
    Diretorio d;
    d.ComSprites();
    EscreveArquivo(d.Caminho() / "sete.regras",
                   "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 7\n"
                   "1 2 2 1 1\n1 2 2 2 4\n60 10\n");
    fs::create_directory(d.Caminho() / "pasta");
    const std::vector<std::vector<std::string>> vtCasos = {
        {"--out", "x.regras", "--seeds", "5-3"},                      // empty range
        {"--out", "x.regras", "--seeds", "1-8", "--holdout", "8-9"},  // overlap
        {"--out", "x.regras", "--seeds", "3-4", "--holdout", "1-3"},
        {"--out", "x.regras", "--seeds", "a-b"},
        {"--out", "x.regras", "--seeds", "-1-3"},
        {"--out", "x.regras", "--seeds", "0-1000000"},  // more than 1000000 grounds
        {"--out", "x.regras", "--holdout"},
        {"--out", "x.regras", "--frames", "0"},
        {"--out", "x.regras", "--frames", "+50"},
        {"--out", "x.regras", "--budget", "0"},
        {"--out", "x.regras", "--budget", "5", "--time", "3"},
        {"--out", "x.regras", "--time", "0"},
        {"--out", "x.regras", "--time", "-1"},
        {"--out", "x.regras", "--jobs", "-1"},
        {"--out", "x.regras", "--random-seed", "18446744073709551616"},
        {"--out", "x.regras", "--cost", "speed=1"},
        {"--out", "x.regras", "--cost", "accel=-1"},
        {"--out", "x.regras", "--cost", "accel=0"},
        {"--out", "x.regras", "--seed", "3"},
        {"--out", "x.regras", "--conventional"},
        {"--out", "x.regras", "--speed", "0"},
        {"--out", "x.regras", "--ground", "5"},
        {"--out", "x.regras", "--bogus"},
        {"--seeds", "1-2"},  // no --out
        {"--out", "nao/existe/x.regras"},
        {"--out", "pasta"},
        {"--out", "x.regras", "--rules", "falta.regras"},
        {"--out", "x.regras", "--rules", "sete.regras"},  // 7 is no output set
        {"--out", "x.regras", "--log", "nao/existe/log.csv"},
        {"--out", "x.regras", "--restarts", "0"},
        {"--out", "x.regras", "--restarts", "10001"},
        {"--out", "x.regras", "--shard", "1/3"},    // no --part
        {"--out", "x.regras", "--part", "p.part"},  // no --shard
        {"--shard", "0/3", "--part", "p.part"},
        {"--shard", "4/3", "--part", "p.part"},
        {"--shard", "1/", "--part", "p.part"},
        {"--shard", "1/3", "--part", "p.part", "--time", "5"},
        {"--shard", "1/3", "--part", "nao/existe/p.part"},
    };
    for (const auto& vtArgs : vtCasos) {
        std::string sCaso;
        for (const auto& a : vtArgs) sCaso += a + " ";
        const TUNE r = Tune(d, vtArgs);
        EXPECT_EQ(r.iStatus, 2) << sCaso << r.sErro;
        EXPECT_EQ(r.sErro.rfind("susp: ", 0), 0u) << sCaso << r.sErro;
        EXPECT_EQ(r.sSaida, "") << sCaso;
        EXPECT_FALSE(fs::exists(d.Caminho() / "x.regras")) << sCaso;
        EXPECT_FALSE(fs::exists(d.Caminho() / "p.part")) << sCaso;
    }
    // A directory that takes no new files, for a user who cannot write there.
    if (geteuid() != 0) {
        fs::permissions(d.Caminho() / "pasta", fs::perms::owner_read | fs::perms::owner_exec);
        const TUNE r = Tune(d, {"--out", "pasta/x.regras"});
        EXPECT_EQ(r.iStatus, 2);
        EXPECT_NE(r.sErro.find("pasta/x.regras"), std::string::npos) << r.sErro;
        fs::permissions(d.Caminho() / "pasta", fs::perms::owner_all);
    }
    const TUNE r = Tune(d, {"--help"});
    EXPECT_EQ(r.iStatus, 0);
    EXPECT_NE(r.sSaida.find("batente"), std::string::npos);
    EXPECT_NE(r.sSaida.find("accel"), std::string::npos);
}

// The log of a running search: the file beside log.csv that becomes it at the end (empty
// while there is none).
std::string LogEmCurso(const fs::path& d) {
    for (const auto& e : fs::directory_iterator(d)) {
        if (e.path().filename().string().rfind(".susp-", 0) == 0) return LeArquivo(e.path());
    }
    return {};
}

// Starts a long search in d and returns its pid once its log holds more than 60 lines, or -1.
pid_t BuscaLonga(const Diretorio& d) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (chdir(d.Caminho().c_str()) != 0) _exit(99);
        const int fdSaida = open("saida.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErro = open("erro.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fdSaida, 1);
        dup2(fdErro, 2);
        execl(SUSP_BINARIO, SUSP_BINARIO, "tune", "--frames", "500", "--seeds", "1-4", "--holdout",
              "10-11", "--budget", "1000000", "--out", "melhor.regras", "--log", "log.csv",
              static_cast<char*>(nullptr));
        _exit(98);
    }
    // Until the search has evaluated a few tables (the guard only stops a hung test).
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(120)) {
        if (Divide(LogEmCurso(d.Caminho()), '\n').size() > 60) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pid;
}

// SIGINT or SIGTERM during a long search: the best table so far is written, the whole log is
// put in place, the report says so, and the status is 128 + the signal.
TEST(Tune, ASignalWritesTheBestSoFar) {
    for (const auto& [iSinal, iStatus] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(iSinal);
        Diretorio d;
        d.ComSprites();
        const pid_t pid = BuscaLonga(d);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, iSinal), 0);
        int iSis = 0;
        ASSERT_EQ(waitpid(pid, &iSis, 0), pid);
        ASSERT_TRUE(WIFEXITED(iSis));
        EXPECT_EQ(WEXITSTATUS(iSis), iStatus);
        const std::string sSaida = LeArquivo(d.Caminho() / "saida.txt");
        const std::string sErro = LeArquivo(d.Caminho() / "erro.txt");
        EXPECT_NE(sSaida.find("fim: interrompida (Ctrl+C)"), std::string::npos) << sSaida;
        EXPECT_NE(sErro.find("interrompido"), std::string::npos) << sErro;
        const std::vector<LINHA> v = LeLog(d.Caminho() / "log.csv");
        ASSERT_GT(v.size(), 60u);
        ASSERT_LT(v.size(), 1000000u);
        EXPECT_EQ(Carrega(d.Caminho() / "melhor.regras"), MaisBarata(v).sTabela);
        EXPECT_NE(sSaida.find("Chaos reservados"), std::string::npos);
        EXPECT_EQ(LogEmCurso(d.Caminho()), "");  // no file left beside it
    }
}

// Killed outright, a search leaves the files it had not put in place as they were; its log so
// far is the file beside log.csv, in whole lines.
TEST(Tune, AKilledSearchLeavesTheOldFilesAndWholeLines) {
    Diretorio d;
    d.ComSprites();
    cenario::EscreveArquivo(d.Caminho() / "log.csv", "o log de antes\n");
    const pid_t pid = BuscaLonga(d);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int iSis = 0;
    ASSERT_EQ(waitpid(pid, &iSis, 0), pid);
    EXPECT_EQ(LeArquivo(d.Caminho() / "log.csv"), "o log de antes\n");
    EXPECT_FALSE(fs::exists(d.Caminho() / "melhor.regras"));
    const std::string sLog = LogEmCurso(d.Caminho());
    ASSERT_FALSE(sLog.empty());
    EXPECT_EQ(sLog.back(), '\n');
    const auto vtLinhas = Divide(sLog, '\n');
    for (size_t i = 1; i < vtLinhas.size(); ++i) {
        EXPECT_EQ(Divide(vtLinhas[i], ',').size(), 5u) << vtLinhas[i];
    }
}

// --time stops by the clock and says that the result then depends on the machine.
TEST(Tune, TimeLimitSaysSo) {
    Diretorio d;
    d.ComSprites();
    const TUNE r = Tune(d, {"--frames", "300", "--seeds", "1-2", "--holdout", "5-5", "--time",
                            "0.5", "--out", "melhor.regras"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_NE(r.sErro.find("tempo esgotado"), std::string::npos) << r.sErro;
    EXPECT_NE(r.sSaida.find("fim: tempo esgotado"), std::string::npos) << r.sSaida;
    EXPECT_NE(Carrega(d.Caminho() / "melhor.regras"), "<nao carregou>");
}

}  // namespace
