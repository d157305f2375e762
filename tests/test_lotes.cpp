// Batch work in parts as a library: the share of a range, the part text read back bit for bit,
// the checks that parts belong together, a comparison merged from its shares equal to the one
// run whole, and the evaluator's reading of a table line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/avalia.h"
#include "analise/compara_partes.h"
#include "analise/lotes.h"
#include "analise/saida.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"

namespace {

// The text LOT_EscreveParte writes.
std::string Texto(const LOT_PARTE& p) {
    // open_memstream settles the pointer and the length when the stream is flushed or closed, so
    // the string is built after fclose. The buffer then belongs to the caller and is released with
    // free once copied.
    char* pvtc = nullptr;
    size_t n = 0;
    FILE* pArq = open_memstream(&pvtc, &n);
    EXPECT_EQ(LOT_EscreveParte(pArq, p), 0);
    std::fclose(pArq);
    std::string s(pvtc, n);
    std::free(pvtc);
    return s;
}

// Shares cover the range in order, each unit once, and follow floor((I-1) S / N) .. floor(I S / N).
TEST(Lotes, SharesCoverTheRangeOnceInOrder) {
    // The totals include 0 and several smaller than the larger share counts, so empty shares are
    // part of the check; 5 units in 2000 shares leave 1995 of them empty.
    for (int64_t lTotal : {0, 1, 2, 5, 10, 11, 64, 1000, 999983}) {
        for (int iN : {1, 2, 3, 7, 13, 64, 2000}) {
            // lProxima carries the end of one share to the start of the next. Starting it at 0 and
            // comparing it with lTotal after the loop proves that the half-open shares [lIni,
            // lFim) have no gap and no overlap.
            int64_t lProxima = 0, lMin = INT64_MAX, lMax = 0;
            for (int iI = 1; iI <= iN; ++iI) {
                // Both outputs start at -1, a value no share can have, so a call that left one
                // unset would fail the comparisons below.
                int64_t lIni = -1, lFim = -1;
                LOT_Faixa(lTotal, iI, iN, lIni, lFim);
                ASSERT_EQ(lIni, lProxima) << lTotal << " " << iI << "/" << iN;
                ASSERT_LE(lIni, lFim);
                lMin = std::min(lMin, lFim - lIni);
                lMax = std::max(lMax, lFim - lIni);
                lProxima = lFim;
            }
            EXPECT_EQ(lProxima, lTotal);
            EXPECT_LE(lMax - lMin, 1) << lTotal << "/" << iN;  // as even as can be
        }
    }
    // Worked by hand from the rule: 10 seeds in 3 shares are 0-2, 3-5, 6-9; 5 in 7 leave
    // shares 1, 3 and 5 empty.
    const struct {
        // lFim is exclusive: seeds 0-2 are written 0, 3. Share 3 of 7 over 5 units runs from
        // floor(10/7) = 1 to floor(15/7) = 2 and holds unit 1, while share 1 runs from 0 to
        // floor(5/7) = 0 and is empty.
        int64_t lTotal;
        int iI, iN;
        int64_t lIni, lFim;
    } vt[] = {{10, 1, 3, 0, 3}, {10, 2, 3, 3, 6}, {10, 3, 3, 6, 10}, {5, 1, 7, 0, 0},
              {5, 2, 7, 0, 1},  {5, 3, 7, 1, 2},  {5, 7, 7, 4, 5}};
    for (const auto& c : vt) {
        int64_t lIni = -1, lFim = -1;
        LOT_Faixa(c.lTotal, c.iI, c.iN, lIni, lFim);
        EXPECT_EQ(lIni, c.lIni);
        EXPECT_EQ(lFim, c.lFim);
    }
}

// The budget shares of K searches add up to the budget and differ by at most one.
TEST(Lotes, BudgetSharesAddUp) {
    // INT64_MAX is there because multiplying it by a search number does not fit in 64 bits, so the
    // share has to be worked out another way. Budgets 1 and 7 with 10000 searches give most
    // searches a share of 0.
    for (int64_t lB : {int64_t{1}, int64_t{7}, int64_t{20000}, int64_t{INT64_MAX}}) {
        for (int K : {1, 3, 8, 10000}) {
            // Summed in 128 bits, so that wrong shares near INT64_MAX show up as a wrong total
            // instead of overflowing the sum.
            __int128 lSoma = 0;
            int64_t lMin = INT64_MAX, lMax = 0;
            for (int k = 0; k < K; ++k) {
                const int64_t l = AJU_Parcela(lB, k, K);
                lSoma += l;
                lMin = std::min(lMin, l);
                lMax = std::max(lMax, l);
            }
            EXPECT_TRUE(lSoma == lB) << lB << "/" << K;
            EXPECT_LE(lMax - lMin, 1);
        }
    }
}

// Every figure comes back with the same bits, the undefined ones undefined.
TEST(Lotes, FiguresReadBackBitForBit) {
    // The values are picked to break a careless text form: 1/3 has no finite decimal, the
    // nextafter value is one bit away from 76.74, and there are a NaN, an infinity, a negative
    // zero, the smallest subnormal and the largest finite double.
    FIGURAS f;
    f.lQuadros = 2147483647;
    f.lQuadrosBatente = 0;
    f.lBatidas = -3;
    f.dSegundos = 1.0 / 3;
    f.dRmsAcelCarga = std::nextafter(76.74, 100.0);
    f.dPicoAcelCarga = std::numeric_limits<double>::quiet_NaN();
    f.dRmsAcelRoda = std::numeric_limits<double>::denorm_min();
    f.dPicoAcelRoda = -0.0;
    f.dRmsLinhaCarga = std::numeric_limits<double>::max();
    f.dTransmissibilidade = std::numeric_limits<double>::infinity();
    f.dRmsCurso = 1e-300;
    f.dCursoMin = -13.4;
    f.dCursoMax = 38;
    f.dRmsEsforco = 2394.123456789012;
    FIGURAS g;
    ASSERT_TRUE(LOT_LeFiguras(LOT_TextoFiguras(f).c_str(), g));
    EXPECT_EQ(g.lQuadros, f.lQuadros);
    EXPECT_EQ(g.lQuadrosBatente, f.lQuadrosBatente);
    EXPECT_EQ(g.lBatidas, f.lBatidas);
    // Walks the eleven double fields through pointers to members. The bits are compared because ==
    // would take -0.0 for 0.0. A NaN has many bit patterns and is unequal to itself, so for it
    // being NaN on both sides is enough.
    for (double FIGURAS::*m :
         {&FIGURAS::dSegundos, &FIGURAS::dRmsAcelCarga, &FIGURAS::dPicoAcelCarga,
          &FIGURAS::dRmsAcelRoda, &FIGURAS::dPicoAcelRoda, &FIGURAS::dRmsLinhaCarga,
          &FIGURAS::dTransmissibilidade, &FIGURAS::dRmsCurso, &FIGURAS::dCursoMin,
          &FIGURAS::dCursoMax, &FIGURAS::dRmsEsforco}) {
        if (std::isnan(f.*m)) {
            EXPECT_TRUE(std::isnan(g.*m));
        } else {
            EXPECT_EQ(std::memcmp(&(g.*m), &(f.*m), sizeof(double)), 0) << f.*m << " " << g.*m;
        }
    }
    // A full text is 3 integers and 11 doubles. The first three strings stop short of that; the
    // last has all 14 numbers and then one word too many, so trailing text must be refused too.
    for (const char* pvtc : {"", "1 2", "1 2 3 0x1p+0", "1 2 3 1 2 3 4 5 6 7 8 9 10 11 extra"}) {
        EXPECT_FALSE(LOT_LeFiguras(pvtc, g)) << pvtc;
    }
}

// The command holds quotes and a real line break, which must not split its line in the part text,
// while the option line holds a backslash and an n as two characters. Units 1 to 2 are share 2 of
// 3 over the 4 seeds: floor(4/3) = 1 and floor(8/3) = 2. The version and the options' sum are left
// for the tests that need them.
LOT_PARTE Exemplo() {
    LOT_PARTE p;
    p.sTipo = "compare";
    p.sComando = "susp compare --seeds 1-4 \"um\nnome\" default";
    p.iI = 2;
    p.iN = 3;
    p.lIni = 1;
    p.lFim = 2;
    p.vtDef = {"quadros 100", "config fuzzy 0 um\\nnome"};
    p.vtDados = {"fig 0 1 1 2 3", "roda 2 5 6"};
    return p;
}

// A part read back is the part written; a part altered, cut or of something else is refused
// with the reason.
TEST(Lotes, PartTextReadsBackAndRefusesWhatIsNotWhole) {
    const LOT_PARTE p = Exemplo();
    const std::string s = Texto(p);
    LOT_PARTE q;
    std::string sErro;
    ASSERT_TRUE(LOT_LeParte(s, q, sErro)) << sErro;
    EXPECT_EQ(q.sTipo, p.sTipo);
    // Compared with LOT_Versao() and not with p, whose version Exemplo leaves unset: the version
    // in the text comes from the writer.
    EXPECT_EQ(q.sVersao, LOT_Versao());
    EXPECT_EQ(q.sComando, p.sComando);
    EXPECT_EQ(q.iI, p.iI);
    EXPECT_EQ(q.iN, p.iN);
    EXPECT_EQ(q.lIni, p.lIni);
    EXPECT_EQ(q.lFim, p.lFim);
    EXPECT_EQ(q.vtDef, p.vtDef);
    EXPECT_EQ(q.vtDados, p.vtDados);

    // Changes the first occurrence of a in a fresh copy of the text, leaving s whole for the other
    // cases. A pattern that is not found fails the test here, since the case would otherwise run
    // on an unaltered part.
    auto Troca = [&](const std::string& a, const std::string& b) {
        std::string t = s;
        const size_t ix = t.find(a);
        EXPECT_NE(ix, std::string::npos) << a;
        return ix == std::string::npos ? t : t.replace(ix, a.size(), b);
    };
    // Dropping 3 characters cuts inside the last line. Cutting at "roda" ends exactly after a line
    // break, so each remaining line is whole and the loss shows only in what the part should still
    // contain. The changed option and the changed record are told apart by separate sums, one over
    // the options and one over the records.
    const struct {
        const char* pvtcCaso;
        std::string sTexto;
        const char* pvtcMotivo;
    } vt[] = {
        {"vazia", "", "nao e uma parte"},
        {"outro arquivo", "0 1 2 3 4\n", "nao e uma parte"},
        {"cortada no meio de uma linha", s.substr(0, s.size() - 3), "cortada"},
        {"cortada numa linha inteira", s.substr(0, s.find("roda")), "incompleta"},
        {"opcoes mudadas", Troca("quadros 100", "quadros 101"), "soma das opcoes"},
        {"registro mudado", Troca("fig 0 1 1 2 3", "fig 0 1 1 2 4"), "soma dos registros"},
        {"registro a menos", Troca("fig 0 1 1 2 3\n", ""), "soma dos registros"},
        {"cabecalho ilegivel", Troca("fatia 2 3", "fatia dois"), "ilegivel"},
    };
    for (const auto& c : vt) {
        LOT_PARTE r;
        std::string sMotivo;
        EXPECT_FALSE(LOT_LeParte(c.sTexto, r, sMotivo)) << c.pvtcCaso;
        EXPECT_NE(sMotivo.find(c.pvtcMotivo), std::string::npos) << c.pvtcCaso << ": " << sMotivo;
    }
}

// Parts belong together only when they are of one task and version and hold every unit once.
TEST(Lotes, PartsBelongTogetherOnlyWhenWhole) {
    // Builds a part as if it had been read back: it fills in the origin, the version and the sum
    // of the options, which Exemplo does not set. The summed text must be the lines of vtDef, each
    // ended by a line break, or the part would not match its own options.
    auto Parte = [](const char* pvtcNome, int iI, int iN) {
        LOT_PARTE p = Exemplo();
        p.sOrigem = pvtcNome;
        p.iI = iI;
        p.iN = iN;
        LOT_Faixa(10, iI, iN, p.lIni, p.lFim);
        p.uSoma = LOT_Soma("quadros 100\nconfig fuzzy 0 um\\nnome\n");
        p.sVersao = LOT_Versao();
        return p;
    };
    // The option and its sum change together, so this is a sound part of a different task and not
    // a damaged one.
    LOT_PARTE tOutra = Parte("outra", 2, 3);
    tOutra.vtDef[0] = "quadros 200";
    tOutra.uSoma = LOT_Soma("quadros 200\nconfig fuzzy 0 um\\nnome\n");
    LOT_PARTE tVelha = Parte("velha", 2, 3);
    tVelha.sVersao = "susp 0.9";
    LOT_PARTE tTune = Parte("tune", 2, 3);
    tTune.sTipo = "tune";
    const auto fnNome = [](int64_t l) { return "a unidade " + std::to_string(l); };
    // Over 10 units the thirds are 0-2, 3-5 and 6-9, so losing the middle one first misses unit 3
    // and losing the last misses unit 6. Half 1/2 is 0-4, and quarters 3/4 and 4/4 are 5-6 and
    // 7-9, which complete it although N differs. In the overlapping case units 3 and 4 are in both
    // 1/2 and 2/3.
    const struct {
        const char* pvtcCaso;
        std::vector<LOT_PARTE> vt;
        const char* pvtcMotivo;  // nullptr: accepted
    } vtCasos[] = {
        {"inteiras", {Parte("a", 1, 3), Parte("b", 2, 3), Parte("c", 3, 3)}, nullptr},
        {"em qualquer ordem", {Parte("c", 3, 3), Parte("a", 1, 3), Parte("b", 2, 3)}, nullptr},
        {"uma so", {Parte("a", 1, 1)}, nullptr},
        {"N diferentes que se completam",
         {Parte("a", 1, 2), Parte("b", 3, 4), Parte("c", 4, 4)},
         nullptr},
        {"falta a do meio", {Parte("a", 1, 3), Parte("c", 3, 3)}, "falta a unidade 3"},
        {"falta a ultima", {Parte("a", 1, 3), Parte("b", 2, 3)}, "falta a unidade 6"},
        {"repetida",
         {Parte("a", 1, 3), Parte("b", 2, 3), Parte("b2", 2, 3), Parte("c", 3, 3)},
         "mesma parte"},
        {"sobrepostas", {Parte("a", 1, 2), Parte("b", 2, 3), Parte("c", 2, 2)}, "tem ambas"},
        {"de outra tarefa", {Parte("a", 1, 3), tOutra, Parte("c", 3, 3)}, "outra tarefa"},
        {"de outra versao", {Parte("a", 1, 3), tVelha, Parte("c", 3, 3)}, "outra versao"},
        {"de outro comando", {Parte("a", 1, 3), tTune, Parte("c", 3, 3)}, "susp tune"},
        {"nenhuma", {}, "nenhuma"},
    };
    for (const auto& c : vtCasos) {
        std::string sErro;
        const bool bOk = LOT_ConfereJuntas(c.vt, 10, fnNome, sErro);
        EXPECT_EQ(bOk, c.pvtcMotivo == nullptr) << c.pvtcCaso << ": " << sErro;
        if (c.pvtcMotivo) {
            EXPECT_NE(sErro.find(c.pvtcMotivo), std::string::npos) << c.pvtcCaso << ": " << sErro;
        }
    }
}

// Holds the two wheel images and one comparison request that the test copies and narrows to
// shares. The request uses settings that must survive the trip through text, among them a
// configuration name with a comma and quotes.
class Partes : public ::testing::Test {
  protected:
    void SetUp() override {
        p0_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu0.bmp");
        p1_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu1.bmp");
        ASSERT_TRUE(p0_ && p1_);
        CMP_CONFIG c;
        c.sNome = "default";
        std::memcpy(c.vtiTabela, vtiRegras, sizeof c.vtiTabela);
        p_.vtConfigs.push_back(c);
        // The same c is altered and pushed again, so changes pile up: the conventional entry still
        // carries the 4 that the second one put at [2][2].
        c.sNome = "uma, \"outra\"";
        c.vtiTabela[2][2] = 4;
        p_.vtConfigs.push_back(c);
        c.sNome = "conventional";
        c.bConvencional = true;
        p_.vtConfigs.push_back(c);
        // Seeds 7 to 11 inclusive are 5 units, the total given to LOT_Faixa in the test. Change
        // one and the other must follow.
        p_.uSementeIni = 7;
        p_.uSementeFim = 11;
        p_.lQuadros = 900;
        p_.tBase.iChaoMinComp = 40;
        p_.tBase.bPlano = true;
    }
    void TearDown() override {
        GRF_LiberaBMP(p0_);
        GRF_LiberaBMP(p1_);
    }
    IMAGEMGRF* p0_ = nullptr;
    IMAGEMGRF* p1_ = nullptr;
    CMP_PEDIDO p_;
};

bool MesmosBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Shares run apart, written as text and read back, merge into the result of the whole run:
// every seed's figures, means, spreads, marks and rows, bit for bit.
TEST_F(Partes, MergedSharesEqualTheWholeRun) {
    const RODAS tRodas{p0_, p1_};
    // The reference is one run over all seeds with the series recorded; each merge below is held
    // against it.
    CMP_PEDIDO tTodo = p_;
    tTodo.bSeries = true;
    CMP_RESULTADO rTodo;
    ASSERT_EQ(CMP_Executa(tTodo, tRodas, rTodo), 0);
    for (int iN : {1, 2, 3, 7}) {
        std::vector<LOT_PARTE> vt;
        for (int iI = iN; iI >= 1; --iI) {  // in any order
            CMP_PEDIDO t = p_;
            t.iJobs = iI;  // whatever the threads
            LOT_FATIA f;
            f.iI = iI;
            f.iN = iN;
            // With 5 units in 7 shares, shares 1 and 4 are empty (share 4 runs from floor(15/7) =
            // 2 to floor(20/7) = 2), so empty parts are run, written and merged as well.
            LOT_Faixa(5, iI, iN, t.lPosIni, t.lPosFim);
            // Just the share that holds position 0 records the series. The second condition passes
            // over an empty share at the start: for N = 7 share 1 is [0, 0), and share 2, [0, 1),
            // is the one that records.
            t.bSeries = t.lPosIni == 0 && t.lPosFim > 0;
            CMP_RESULTADO r;
            ASSERT_EQ(CMP_Executa(t, tRodas, r), 0);
            LOT_PARTE p;
            std::string sErro;
            ASSERT_TRUE(LOT_LeParte(Texto(CMP_Parte(t, r, f, "susp compare")), p, sErro)) << sErro;
            p.sOrigem = "parte " + std::to_string(iI);
            vt.push_back(p);
        }
        // The merged request starts from its defaults and is filled from the parts alone, so the
        // checks on frames and ground show that the settings travelled in the text.
        CMP_PEDIDO tJunto;
        CMP_RESULTADO rJunto;
        std::string sErro;
        ASSERT_TRUE(CMP_Junta(vt, tJunto, rJunto, sErro)) << sErro;
        EXPECT_EQ(tJunto.lQuadros, p_.lQuadros);
        EXPECT_EQ(tJunto.tBase.iChaoMinComp, 40);
        EXPECT_TRUE(tJunto.tBase.bPlano);
        EXPECT_EQ(rJunto.vtSementes, rTodo.vtSementes);
        EXPECT_EQ(rJunto.vtiSerieRoda, rTodo.vtiSerieRoda);
        ASSERT_EQ(rJunto.vtLinhas.size(), rTodo.vtLinhas.size());
        for (size_t c = 0; c < rTodo.vtLinhas.size(); ++c) {
            const CMP_LINHA& a = rTodo.vtLinhas[c];
            const CMP_LINHA& b = rJunto.vtLinhas[c];
            EXPECT_EQ(b.sNome, a.sNome);
            EXPECT_EQ(b.iModelo, a.iModelo);
            EXPECT_EQ(b.vtbMelhor, a.vtbMelhor);
            EXPECT_EQ(b.vtiSerieCarga, a.vtiSerieCarga);
            for (size_t k = 0; k < a.vtdMedia.size(); ++k) {
                // Where the whole run's figure is NaN the bits are not required to match.
                EXPECT_TRUE(MesmosBits(a.vtdMedia[k], b.vtdMedia[k]) || std::isnan(a.vtdMedia[k]))
                    << iN << " " << c << " " << k;
                EXPECT_TRUE(MesmosBits(a.vtdDesvio[k], b.vtdDesvio[k]) ||
                            std::isnan(a.vtdDesvio[k]));
            }
        }
    }
}

// The evaluator's line: 25 digits or six lines with ';'; anything else refused with a reason.
TEST(Lotes, EvalLineReadsATableOrSaysWhyNot) {
    TABELA tPadrao;
    std::memcpy(tPadrao.vti, vtiRegras, sizeof tPadrao.vti);
    // sDigitos is the table as 25 digits in a row. sSeis is its five rows, each of 10 characters
    // such as "0 2 2 2 3;", without the sixth line; that is why substr(10) below removes exactly
    // the first row.
    const std::string sDigitos = AJU_Digitos(tPadrao);
    std::string sSeis;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j)
            sSeis += std::to_string(tPadrao.vti[i][j]) + (j < 4 ? " " : ";");
    }
    // The row with 24 digits and a 5 has the right length but ends in a value above 4. The two
    // rows that start with "0 1 2 3" replace the first rule line, one with a letter and one with a
    // 9.
    const struct {
        std::string sLinha;
        bool bBoa;
        const char* pvtcMotivo;
    } vt[] = {
        {sDigitos, true, ""},
        {"\t " + sDigitos + " ", true, ""},
        {sSeis + "60 10", true, ""},
        {sSeis + "-5 99999;", true, ""},  // the ground values are not used
        {"", false, "vazia"},
        {sDigitos.substr(1), false, "25 algarismos"},
        {sDigitos + "0", false, "25 algarismos"},
        {sDigitos.substr(0, 24) + "5", false, "25 algarismos"},
        {sSeis, false, "linha 6"},  // five lines and an empty sixth
        {sSeis + "60 10;1 2 3 4 5", false, "seis linhas"},
        {"0 1 2 3 x;" + sSeis.substr(10) + "60 10", false, "linha 1"},
        {"0 1 2 3 9;" + sSeis.substr(10) + "60 10", false, "fora de 0 a 4"},
        {sSeis + "60", false, "linha 6"},
        {sSeis + "60 10 7", false, "sobra"},
    };
    for (const auto& c : vt) {
        TABELA t{};
        std::string sErro;
        EXPECT_EQ(AVA_LeTabela(c.sLinha, t, sErro), c.bBoa) << c.sLinha << ": " << sErro;
        if (c.bBoa) {
            EXPECT_EQ(std::memcmp(t.vti, tPadrao.vti, sizeof t.vti), 0) << c.sLinha;
        } else {
            EXPECT_NE(sErro.find(c.pvtcMotivo), std::string::npos) << c.sLinha << ": " << sErro;
        }
    }
}

// An output is whole or as it was: a failed write leaves the old file and nothing beside it; a
// good one replaces it; a link is written through, a device straight.
TEST(Lotes, OutputIsWholeOrAsItWas) {
    namespace fs = std::filesystem;
    // The process number in the name keeps test processes running at the same time out of each
    // other's folder, which matters because the entries are counted.
    const fs::path d = fs::temp_directory_path() / ("lotes_saida_" + std::to_string(getpid()));
    fs::create_directories(d);
    auto Le = [](const fs::path& p) {
        std::ifstream f(p);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    // The callbacks report success with 0. Falha writes half a text before it fails with errno
    // set, so a target opened directly would already have lost its old content.
    auto Escreve = [](FILE* pArq, const void* pCtx) {
        fputs(static_cast<const char*>(pCtx), pArq);
        return 0;
    };
    auto Falha = [](FILE* pArq, const void*) {
        fputs("metade", pArq);
        errno = ENOSPC;
        return 1;
    };
    const fs::path pArq = d / "saida.csv";
    { std::ofstream(pArq) << "antes\n"; }
    EXPECT_EQ(SAI_Grava(pArq.c_str(), Falha, nullptr), 1);
    EXPECT_EQ(Le(pArq), "antes\n");
    // One entry in the folder means that no temporary file was left beside the output; the same
    // count is taken after the good write.
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator{}), 1);
    EXPECT_EQ(SAI_Grava(pArq.c_str(), Escreve, "depois\n"), 0);
    EXPECT_EQ(Le(pArq), "depois\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator{}), 1);
    // A new file that fails is not there at all.
    EXPECT_EQ(SAI_Grava((d / "nova.csv").c_str(), Falha, nullptr), 1);
    EXPECT_FALSE(fs::exists(d / "nova.csv"));
    // Through a link: the link stays, its target gets the text.
    fs::create_symlink(pArq, d / "elo.csv");
    EXPECT_EQ(SAI_Grava((d / "elo.csv").c_str(), Escreve, "pelo elo\n"), 0);
    EXPECT_TRUE(fs::is_symlink(d / "elo.csv"));
    EXPECT_EQ(Le(pArq), "pelo elo\n");
    // A device is written straight and stays what it is.
    EXPECT_EQ(SAI_Grava("/dev/null", Escreve, "nada\n"), 0);
    // Putting a finished file in its place would turn the device into a regular file.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    fs::remove_all(d);
}

}  // namespace
