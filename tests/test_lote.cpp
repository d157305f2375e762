// Batch frames (MOT_Simula, the frames of --batch, compare and tune) against the independent
// rendering of the same frame in bench/quadro_exato.h: every field of every frame, bit for bit,
// over seeds, both models, flat and irregular ground, the extreme speeds and ground settings,
// and a rule table other than the default.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/quadro_exato.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/motor.h"

namespace {

struct CASO {
    uint32_t uSemente;
    int16_t iDivVel;
    int16_t iMinComp;
    int16_t iVertVar;
    bool bPlano;
    bool bConvencional;
    bool bOutraTabela;
    bool bRodaMove;  // whether the wheel's row ever changes in the run
};

// Every rule of the default table moved to the next output set on odd positions: a table
// whose forces reach every set from other rows than the default's.
void Tabela(bool bOutra, int16_t vti[5][5]) {
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            vti[i][j] = vtiRegras[i][j];
            if (bOutra && (i + j) % 2 == 1) vti[i][j] = static_cast<int16_t>((vti[i][j] + 1) % 5);
        }
    }
}

void Guarda(void* pCtx, const AMOSTRA& a) {
    static_cast<std::vector<AMOSTRA>*>(pCtx)->push_back(a);
}

template <typename T>
bool MesmosBits(const T& x, const T& y) {
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The first field that differs, by name, or empty.
std::string Diferenca(const AMOSTRA& p, const AMOSTRA& m) {
#define SUSP_CAMPO(c) \
    if (!MesmosBits(p.c, m.c)) return #c " " + std::to_string(p.c) + " / " + std::to_string(m.c)
    SUSP_CAMPO(lQuadro);
    SUSP_CAMPO(lTime);
    SUSP_CAMPO(iMillitm);
    SUSP_CAMPO(iDifInst);
    SUSP_CAMPO(iInstante);
    SUSP_CAMPO(iPosY);
    SUSP_CAMPO(iPosYCarga);
    SUSP_CAMPO(iPosPneu);
    SUSP_CAMPO(iVel);
    SUSP_CAMPO(fAcel);
    SUSP_CAMPO(fAcelFinal);
    SUSP_CAMPO(fVelCarga);
    SUSP_CAMPO(iForcaSusp);
    SUSP_CAMPO(fAmpAmort);
    SUSP_CAMPO(fAAnterior);
    SUSP_CAMPO(fPhiAmort);
    SUSP_CAMPO(lTZeroAmort);
    SUSP_CAMPO(iTipoSusp);
    SUSP_CAMPO(iDivVel);
    SUSP_CAMPO(iIrregular);
    SUSP_CAMPO(ixInicioChao);
    SUSP_CAMPO(ixInicioOscil);
    SUSP_CAMPO(iCor);
#undef SUSP_CAMPO
    return "";
}

class Lote : public ::testing::TestWithParam<CASO> {
  protected:
    void SetUp() override {
        p0_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu0.bmp");
        p1_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu1.bmp");
        ASSERT_TRUE(p0_ && p1_);
        ASSERT_EQ(p0_->iDimX, p1_->iDimX);
        ASSERT_EQ(p0_->iDimY, p1_->iDimY);
    }
    void TearDown() override {
        GRF_LiberaBMP(p0_);
        GRF_LiberaBMP(p1_);
    }
    IMAGEMGRF* p0_ = nullptr;
    IMAGEMGRF* p1_ = nullptr;
};

constexpr int32_t kQuadros = 30000;

TEST_P(Lote, EveryFrameMatchesTheIndependentModel) {
    const CASO& c = GetParam();
    CONFIGMOTOR tConfig;
    tConfig.uSemente = c.uSemente;
    tConfig.iDivVel = c.iDivVel;
    tConfig.iChaoMinComp = c.iMinComp;
    tConfig.iChaoVertVar = c.iVertVar;
    tConfig.bPlano = c.bPlano;
    tConfig.bConvencional = c.bConvencional;
    int16_t vtiTabela[5][5];
    Tabela(c.bOutraTabela, vtiTabela);

    std::vector<AMOSTRA> vtPrograma;
    vtPrograma.reserve(kQuadros);
    FILE* pTraco = std::tmpfile();
    ASSERT_NE(pTraco, nullptr);
    ASSERT_EQ(MOT_Simula(tConfig, vtiTabela, RODAS{p0_, p1_}, kQuadros, pTraco,
                         OBSERVADOR{Guarda, &vtPrograma}),
              0);
    ASSERT_EQ(vtPrograma.size(), static_cast<size_t>(kQuadros));

    exato::Simulacao tModelo(tConfig, vtiTabela, p0_->iDimX, p0_->iDimY);
    FILE* pTracoModelo = std::tmpfile();
    ASSERT_NE(pTracoModelo, nullptr);
    TracoCabecalho(pTracoModelo);
    int iBatentes = 0, iDegraus = 0;
    AMOSTRA m;
    for (int32_t i = 0; i < kQuadros; ++i) {
        tModelo.Quadro(m);
        TracoLinha(pTracoModelo, m);
        const std::string s = Diferenca(vtPrograma[i], m);
        ASSERT_EQ(s, "") << "frame " << i + 1;
        iBatentes += m.iCor == 1;
        if (i > 0) iDegraus += m.iPosY != vtPrograma[i - 1].iPosY;
    }
    // The run exercised what it claims to: the wheel moves unless the ground stands still
    // (frames shorter than the speed divisor) or never steps (steps that always leave the band).
    EXPECT_EQ(iDegraus > 0, c.bRodaMove);
    RecordProperty("stops", iBatentes);

    // The trace text: the bytes of the same rows.
    std::string sP, sM;
    for (FILE* f : {pTraco, pTracoModelo}) {
        std::string& s = f == pTraco ? sP : sM;
        std::rewind(f);
        char vtc[1 << 16];
        size_t n;
        while ((n = std::fread(vtc, 1, sizeof vtc, f)) > 0) s.append(vtc, n);
        std::fclose(f);
    }
    EXPECT_GT(sP.size(), static_cast<size_t>(kQuadros) * 20);
    EXPECT_TRUE(sP == sM);
}

// Seeds, speeds from the fastest (1) to the slowest (500), both models, flat ground, steps at
// every element and steps that always leave the band, another table.
INSTANTIATE_TEST_SUITE_P(
    Casos, Lote,
    ::testing::Values(
        CASO{1, 10, 60, 10, false, false, false, true},
        CASO{1, 10, 60, 10, false, true, false, true},
        CASO{7, 1, 60, 10, false, false, false, true}, CASO{7, 1, 60, 10, false, true, false, true},
        CASO{12345, 500, 60, 10, false, false, false, false},
        CASO{12345, 500, 60, 10, false, true, false, false},
        CASO{3, 3, 60, 10, true, false, false, true}, CASO{3, 3, 60, 10, true, true, false, true},
        CASO{99, 1, 1, 30, false, false, false, true}, CASO{99, 1, 1, 30, false, true, false, true},
        CASO{4000000000u, 2, 1, 101, false, false, false, false},
        CASO{5, 1, 5, 60, false, false, true, true},
        // A negative step (possible from a rules file) drives the ground out of
        // every screen row until its heights wrap around 16 bits.
        CASO{8, 1, 1, -90, false, false, false, true}, CASO{8, 1, 1, -90, false, true, false, true},
        CASO{6, 7, 20, 25, false, false, true, true}));

}  // namespace
