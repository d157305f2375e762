// The pieces of the rule tuner: the --cost grammar, the order of costs, the neighbours and jumps
// of the search (never a value outside 0..4), the printed table and the parallel evaluation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "analise/ajuste.h"
#include "sfuzzy/sfuzzy.h"

namespace {

TABELA Padrao() {
    TABELA t;
    const int16_t v[25] = {0, 2, 2, 2, 3, 3, 3, 2, 2, 3, 0, 1, 2,
                           3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4};
    for (int k = 0; k < 25; ++k) t.vti[k / 5][k % 5] = v[k];
    return t;
}

TABELA Cheia(int16_t v) {
    TABELA t;
    for (auto& l : t.vti) {
        for (auto& c : l) c = v;
    }
    return t;
}

int Diferencas(const TABELA& a, const TABELA& b) {
    int n = 0;
    for (int k = 0; k < 25; ++k) n += a.vti[k / 5][k % 5] != b.vti[k / 5][k % 5];
    return n;
}

bool DentroDaFaixa(const TABELA& t) {
    for (const auto& l : t.vti) {
        for (int16_t c : l) {
            if (c < 0 || c > 4) return false;
        }
    }
    return true;
}

TEST(Custo, GrammarAcceptsAndRefuses) {
    struct CASO {
        const char* pvtcTexto;
        bool bAceito;
        double vtdEsperado[kAJU_Termos];
    };
    const CASO vtCasos[] = {
        {"accel=1", true, {1, 0, 0, 0, 0, 0, 0}},
        {"accel=1,travel=0.5,effort=0.001,stops=1000", true, {1, 0, 0, 0.5, 0.001, 1000, 0}},
        {"effort=2", true, {0, 0, 0, 0, 2, 0, 0}},
        {"hits=3,peak=.5,row=7", true, {0, 0.5, 7, 0, 0, 0, 3}},
        {"accel=0,travel=1", true, {0, 0, 0, 1, 0, 0, 0}},
        {"", false, {}},
        {"accel", false, {}},
        {"accel=", false, {}},
        {"accel=-1", false, {}},
        {"accel=+1", false, {}},
        {"accel=1e3", false, {}},
        {"accel=nan", false, {}},
        {"accel=1,", false, {}},
        {",accel=1", false, {}},
        {"accel=1,accel=2", false, {}},  // a name twice
        {"accel=0", false, {}},          // nothing weighed
        {"Accel=1", false, {}},
        {"speed=1", false, {}},
        {"accel = 1", false, {}},
        {"accel=1.2.3", false, {}},
    };
    for (const CASO& c : vtCasos) {
        PESOS t;
        t.vtd[kAJU_Batidas] = 42;  // a refused text leaves the weights alone
        EXPECT_EQ(AJU_LeCusto(c.pvtcTexto, t), c.bAceito) << c.pvtcTexto;
        for (int k = 0; k < kAJU_Termos; ++k) {
            const double dEsperado =
                c.bAceito ? c.vtdEsperado[k] : (k == kAJU_Batidas ? 42 : PESOS{}.vtd[k]);
            EXPECT_EQ(t.vtd[k], dEsperado) << c.pvtcTexto << " term " << pvtcAJU_Termos[k];
        }
    }
}

FIGURAS Fig(double dAcel, int32_t lBatente, double dCurso = 10) {
    FIGURAS f;
    f.dRmsAcelCarga = dAcel;
    f.lQuadrosBatente = lBatente;
    f.dRmsCurso = dCurso;
    f.dRmsEsforco = std::numeric_limits<double>::quiet_NaN();  // as if never computed
    return f;
}

TEST(Custo, MeanOfTheWeightedFiguresOverTheGrounds) {
    const FIGURAS vt[2] = {Fig(10, 3, 4), Fig(30, 5, 8)};
    PESOS p;
    CUSTO c = AJU_Custo(vt, 2, p, 100);
    EXPECT_DOUBLE_EQ(c.dValor, 20);
    EXPECT_EQ(c.lBatente, 8);
    EXPECT_EQ(c.lExcesso, 0);
    ASSERT_TRUE(AJU_LeCusto("accel=1,travel=0.5,stops=2", p));
    c = AJU_Custo(vt, 2, p, 100);
    EXPECT_DOUBLE_EQ(c.dValor, 20 + 0.5 * 6 + 2 * 4);
    // An undefined figure that is weighed makes the table lose to every defined one.
    ASSERT_TRUE(AJU_LeCusto("effort=1", p));
    c = AJU_Custo(vt, 2, p, 100);
    EXPECT_TRUE(std::isinf(c.dValor));
}

// The stop frames above the start's decide before any weighted figure: a far smoother table
// that hits the stops once more than the start never wins.
TEST(Custo, MoreStopFramesThanTheStartNeverWins) {
    PESOS p;
    const FIGURAS vtInicio[2] = {Fig(100, 5), Fig(100, 5)};
    const FIGURAS vtSuave[2] = {Fig(1, 6), Fig(1, 5)};
    const FIGURAS vtIgual[2] = {Fig(99, 4), Fig(99, 6)};
    const CUSTO cInicio = AJU_Custo(vtInicio, 2, p, 10);
    const CUSTO cSuave = AJU_Custo(vtSuave, 2, p, 10);
    const CUSTO cIgual = AJU_Custo(vtIgual, 2, p, 10);
    EXPECT_EQ(cSuave.lExcesso, 1);
    EXPECT_EQ(cIgual.lExcesso, 0);
    EXPECT_TRUE(AJU_Menor(cInicio, cSuave));
    EXPECT_TRUE(AJU_Menor(cIgual, cInicio));
    EXPECT_FALSE(AJU_Menor(cInicio, cInicio));
    // Fewer excess frames is better among tables that all exceed.
    const FIGURAS vtPior[2] = {Fig(0.5, 9), Fig(0.5, 9)};
    EXPECT_TRUE(AJU_Menor(cSuave, AJU_Custo(vtPior, 2, p, 10)));
}

TEST(Vizinhos, OneCellOneSetAwayNeverOutside0To4) {
    TABELA vtMisto = Padrao();
    vtMisto.vti[4][4] = 0;
    vtMisto.vti[0][0] = 4;
    struct CASO {
        TABELA t;
        int iEsperados;
    };
    // Interior values have two neighbours each; 0 and 4 have one.
    const CASO vtCasos[] = {
        {Cheia(0), 25}, {Cheia(4), 25}, {Cheia(2), 50}, {Padrao(), 46}, {vtMisto, 46}};
    for (const CASO& c : vtCasos) {
        TABELA vt[50];
        const int n = AJU_Vizinhos(c.t, vt);
        ASSERT_EQ(n, c.iEsperados);
        std::set<std::string> vtVistos;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(DentroDaFaixa(vt[i]));
            EXPECT_EQ(Diferencas(vt[i], c.t), 1);
            int iSoma = 0;
            for (int k = 0; k < 25; ++k) {
                iSoma += std::abs(vt[i].vti[k / 5][k % 5] - c.t.vti[k / 5][k % 5]);
            }
            EXPECT_EQ(iSoma, 1);
            vtVistos.insert(
                std::string(reinterpret_cast<const char*>(vt[i].vti), sizeof vt[i].vti));
        }
        EXPECT_EQ(vtVistos.size(), static_cast<size_t>(n));
    }
}

TEST(Perturba, ChangesExactlyTheCellsAskedWithin0To4AndDependsOnTheUnitOnly) {
    const TABELA vtBases[] = {Cheia(0), Cheia(4), Padrao()};
    for (const TABELA& tBase : vtBases) {
        for (uint64_t u = 0; u < 300; ++u) {
            const int iMudancas = 1 + static_cast<int>(u % 25);
            const TABELA t = AJU_Perturba(tBase, 7, u, iMudancas);
            ASSERT_TRUE(DentroDaFaixa(t));
            EXPECT_EQ(Diferencas(t, tBase), iMudancas);
            const TABELA tDeNovo = AJU_Perturba(tBase, 7, u, iMudancas);
            EXPECT_EQ(std::memcmp(t.vti, tDeNovo.vti, sizeof t.vti), 0);
        }
    }
    // Another seed or another unit gives another jump (over many, nearly always).
    int iIguais = 0;
    for (uint64_t u = 0; u < 200; ++u) {
        const TABELA a = AJU_Perturba(Padrao(), 1, u, 3);
        const TABELA b = AJU_Perturba(Padrao(), 2, u, 3);
        const TABELA c = AJU_Perturba(Padrao(), 1, u + 1000, 3);
        iIguais += std::memcmp(a.vti, b.vti, sizeof a.vti) == 0;
        iIguais += std::memcmp(a.vti, c.vti, sizeof a.vti) == 0;
    }
    EXPECT_LT(iIguais, 5);
    // A start entry outside 0..4 that a jump touches comes out inside.
    TABELA tFora = Cheia(9);
    EXPECT_TRUE(DentroDaFaixa(AJU_Perturba(tFora, 3, 0, 25)));
}

std::string Mostrada(const TABELA& t, const TABELA* pRef) {
    char* pvtc = nullptr;
    size_t iTam = 0;
    FILE* pArq = open_memstream(&pvtc, &iTam);
    AJU_MostraTabela(pArq, t, pRef);
    std::fclose(pArq);
    std::string s(pvtc, iTam);
    std::free(pvtc);
    return s;
}

TEST(MostraTabela, LayoutOfTheRuleDisplayWithChangedCellsMarked) {
    EXPECT_EQ(Mostrada(Padrao(), nullptr),
              "Regras:\n"
              "   \\ NG | NP | Z  | PP | PG  pos\n"
              " NG| MME| I  | I  | I  | MA \n"
              " NP| MA | MA | I  | I  | MA \n"
              "  Z| MME| ME | I  | MA | MMA\n"
              " PP| ME | I  | I  | ME | ME \n"
              " PG| ME | I  | I  | I  | MMA\n");
    TABELA t = Padrao();
    t.vti[0][0] = 1;
    t.vti[2][4] = 3;
    t.vti[4][2] = 4;
    const TABELA tRef = Padrao();
    EXPECT_EQ(Mostrada(t, &tRef),
              "Regras:\n"
              "   \\ NG | NP | Z  | PP | PG  pos\n"
              " NG|*ME | I  | I  | I  | MA \n"
              " NP| MA | MA | I  | I  | MA \n"
              "  Z| MME| ME | I  | MA |*MA \n"
              " PP| ME | I  | I  | ME | ME \n"
              " PG| ME | I  |*MMA| I  | MMA\n");
    // The same table against itself marks nothing.
    EXPECT_EQ(Mostrada(t, &t).find('*'), std::string::npos);
}

RODAS Rodas() {
    static IMAGEMGRF* p0 = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu0.bmp");
    static IMAGEMGRF* p1 = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu1.bmp");
    return RODAS{p0, p1};
}

void Acumula(void* pCtx, const AMOSTRA& a) {
    FIG_Acumula(*static_cast<ACUMFIGURAS*>(pCtx), a);
}

// Unit c * grounds + g is table c on ground g, exactly as one run of the engine gives it, and
// the same whatever the number of threads.
TEST(Avalia, EveryUnitIsItsOwnRunWhateverTheThreads) {
    const RODAS tRodas = Rodas();
    ASSERT_TRUE(tRodas.pImagem0 && tRodas.pImagem1);
    CHAOS tChaos;
    tChaos.tBase.iChaoMinComp = 40;
    tChaos.tBase.iChaoVertVar = 14;
    tChaos.uPrimeira = 20;
    tChaos.iChaos = 3;
    tChaos.lQuadros = 700;
    tChaos.tRodas = tRodas;
    TABELA vt[4] = {Padrao(), Cheia(2), Cheia(4), AJU_Perturba(Padrao(), 5, 5, 6)};
    std::vector<FIGURAS> vtUm(12), vtOito(12);
    ASSERT_EQ(AJU_Avalia(tChaos, vt, 4, vtUm.data(), 1, nullptr), 0);
    ASSERT_EQ(AJU_Avalia(tChaos, vt, 4, vtOito.data(), 8, nullptr), 0);
    for (int c = 0; c < 4; ++c) {
        for (int g = 0; g < 3; ++g) {
            CONFIGMOTOR tConfig = tChaos.tBase;
            tConfig.uSemente = 20 + static_cast<uint32_t>(g);
            ACUMFIGURAS tAcum;
            ASSERT_EQ(MOT_Simula(tConfig, vt[c].vti, tRodas, 700, nullptr, {Acumula, &tAcum}), 0);
            const FIGURAS f = FIG_Resultado(tAcum, kFIG_Fuzzy);
            for (const FIGURAS* p : {&vtUm[c * 3 + g], &vtOito[c * 3 + g]}) {
                EXPECT_EQ(p->lQuadros, 700);
                EXPECT_EQ(p->dRmsAcelCarga, f.dRmsAcelCarga) << c << "," << g;
                EXPECT_EQ(p->dRmsCurso, f.dRmsCurso);
                EXPECT_EQ(p->lQuadrosBatente, f.lQuadrosBatente);
                EXPECT_EQ(p->dRmsEsforco, f.dRmsEsforco);
            }
        }
    }
    // Different tables ride differently on the same ground.
    EXPECT_NE(vtUm[0].dRmsAcelCarga, vtUm[3].dRmsAcelCarga);
    // A stop request before the start leaves the work undone and says so.
    const std::atomic<bool> bParar{true};
    EXPECT_EQ(AJU_Avalia(tChaos, vt, 4, vtOito.data(), 4, &bParar), 1);
}

}  // namespace
