// The frame steps on a hand-filled state record: the contact, the ground advance, both models,
// the travel stops, the clock step, the sprite streams and the pause wait. Each expected value
// follows from the rules of the step, worked by hand in the comment of its row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/susp.h"
#include "susp/terreno_teste.h"

namespace {

// A sprite record with its pixel bytes right after it, as the loader lays it out.
struct SPRITE {
    std::vector<uint8_t> vtuBloco;
    IMAGEMGRF* p() { return reinterpret_cast<IMAGEMGRF*>(vtuBloco.data()); }
};

SPRITE FazSprite(int iDimX, int iDimY, const std::vector<uint8_t>& vtuPixels = {}) {
    const size_t iTam = static_cast<size_t>(iDimX) * iDimY;
    SPRITE s;
    s.vtuBloco.assign(sizeof(IMAGEMGRF) + iTam, 0);
    IMAGEMGRF* p = s.p();
    p->iDimX = static_cast<int16_t>(iDimX);
    p->iDimY = static_cast<int16_t>(iDimY);
    p->lTamPixels = static_cast<uint32_t>(iTam);
    p->vtPixels = s.vtuBloco.data() + sizeof(IMAGEMGRF);
    for (size_t i = 0; i < vtuPixels.size() && i < iTam; ++i) p->vtPixels[i] = vtuPixels[i];
    return s;
}

// Graphics on the headless backend: the screen in memory. 0 when on.
int initgraph_headless() {
    PLT_UsaHeadless();
    int iDriver = 0, iModo = 0;
    initgraph(&iDriver, &iModo, "");
    return iDriver < 0 ? 1 : 0;
}

// The conventional model's constants as the run's set-up gives them.
void ConstantesAmortecimento(ESTADOANIMA& e) {
    e.fConstAmort =
        static_cast<float>(static_cast<double>(static_cast<float>(std::sqrt(0.5))) * 200);
    const double dRazao = e.fConstAmort / 400.0;
    e.fOmegaAmort = static_cast<float>(std::sqrt(0.5 - static_cast<float>(dRazao * dRazao)));
}

// Rings of the standard width on flat ground at row iChao, chart head 0.
class Passos : public ::testing::Test {
  protected:
    void SetUp() override {
        TerrenoReinicia();
        ASSERT_EQ(IniciaChao(), 0);
        for (int i = 0; i < 640; ++i) pvtiChao[i] = 250;
        std::memcpy(vtiGuarda, vtiRegras, sizeof vtiGuarda);
        e = ESTADOANIMA{};
        e.iMaxX = 639;
        e.iMaxY = 479;
        e.iDivVel = 10;
        e.iIrregular = 1;
    }
    void TearDown() override {
        std::memcpy(vtiRegras, vtiGuarda, sizeof vtiGuarda);
        TerrenoReinicia();
    }
    // Every rule names output set k: any firing gives exactly that set's force.
    static void TabelaUniforme(int16_t k) {
        for (auto& l : vtiRegras)
            for (int16_t& v : l) v = k;
    }
    ESTADOANIMA e;
    int16_t vtiGuarda[5][5];
};

// ---- Contact ----

struct CASOCONTATO {
    const char* pvtcNome;
    int iLargura0, iLargura, iAltura;  // first sprite's width (radius), drawn sprite's size
    int iColunaAlta, iChaoAlto;        // one column whose ground is higher (-1: none)
    int iEsperado;
};

class Contato : public Passos, public ::testing::WithParamInterface<CASOCONTATO> {};

TEST_P(Contato, WheelRestsOnTheGround) {
    const CASOCONTATO& c = GetParam();
    SPRITE s0 = FazSprite(c.iLargura0, c.iAltura), s = FazSprite(c.iLargura, c.iAltura);
    e.pImagem0 = s0.p();
    e.pImagem = s.p();
    const int iRaio = c.iLargura0 / 2;
    e.dQuadDimX = static_cast<double>(iRaio) * iRaio;
    ixInicioChao = 17;  // any head: column x shows element (head + x) mod 640
    if (c.iColunaAlta >= 0)
        pvtiChao[(17 + c.iColunaAlta) % 640] = static_cast<int16_t>(c.iChaoAlto);
    ContatoRoda(e);
    EXPECT_EQ(e.iPosY, c.iEsperado) << c.pvtcNome;
    // The drawn pass finds the same row.
    e.iPosY = 0;
    ASSERT_EQ(initgraph_headless(), 0);
    PassaColunas(e);
    EXPECT_EQ(e.iPosY, c.iEsperado) << c.pvtcNome << " (drawn pass)";
    closegraph();
    // Both leave the ring index one past the last column's element: here the head itself.
    EXPECT_EQ(e.ix, 17);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Contato,
    ::testing::Values(
        // Flat ground at 250 under a 40 x 40 wheel: the centre column binds with iCatY = 20,
        // so iPosY = 250 - 20 - 20 = 210.
        CASOCONTATO{"flat", 40, 40, 40, -1, 0, 210},
        // One pixel wide: only column 300 counts, iPosY = g - h / 2 = 250 - 20.
        CASOCONTATO{"one pixel wide", 1, 1, 40, -1, 0, 230},
        // A higher ground at column 300 (row 200): 200 - 20 = 180 beats the centre's 210.
        CASOCONTATO{"column 300 binds", 40, 40, 40, 300, 200, 180},
        // At column 339 (d = 20 - 39 = -19): root of 400 - 361 = sqrt 39 = 6 (truncated), so
        // 230 - 20 - 6 = 204 beats 210.
        CASOCONTATO{"edge column, root truncated", 40, 40, 40, 339, 230, 204},
        // Column 340 is past the sprite (300..339): it never counts.
        CASOCONTATO{"column past the wheel", 40, 40, 40, 340, 100, 210},
        // A wider second wheel (44) on the radius of the first (20): at column 301, d = 21 and
        // 400 - 441 < 0, taken as a root of 0, so 200 - 20 - 0 = 180.
        CASOCONTATO{"wider second wheel, negative root", 40, 44, 40, 301, 200, 180},
        // The same column on the first wheel's own width: d = 19, root of 39 = 6: 174.
        CASOCONTATO{"same column, own width", 40, 40, 40, 301, 200, 174}),
    [](const ::testing::TestParamInfo<CASOCONTATO>& i) { return std::to_string(i.index); });

// ---- Ground advance ----

TEST_F(Passos, GroundAdvanceScrollsWholeColumnsAndDropsTheRemainder) {
    struct {
        int iDifInst, iDivVel, iHead, iHeadEsperado;
    } kCasos[] = {
        {55, 10, 0, 5},      // 55 / 10 = 5, the 5 ms left are dropped
        {9, 10, 3, 3},       // shorter than iDivVel: nothing moves
        {640, 1, 100, 100},  // exactly the ring: the head stays where it was
        {645, 1, 630, 635},  // 5 past the ring: the excess only, no wrap beyond
        {999, 2, 639, 498},  // 499 columns from the last slot: (639 + 499) mod 640
    };
    for (const auto& c : kCasos) {
        SetUp();
        ixInicioChao = static_cast<int16_t>(c.iHead);
        e.iDifInst = static_cast<int16_t>(c.iDifInst);
        e.iDivVel = static_cast<int16_t>(c.iDivVel);
        e.iIrregular = 0;
        // The newest element (just before the head) is 222: flat ground repeats it.
        pvtiChao[(c.iHead + 639) % 640] = 222;
        e.ix = c.iHead == 0 ? 640 : static_cast<int16_t>(c.iHead);  // as the pass leaves it
        AvancaChao(e);
        EXPECT_EQ(ixInicioChao, c.iHeadEsperado) << c.iDifInst << "/" << c.iDivVel;
        const int q = (c.iDifInst / c.iDivVel) % 640;
        for (int k = 0; k < q; ++k) {
            EXPECT_EQ(pvtiChao[(c.iHead + k) % 640], 222) << "new element " << k;
        }
        if (q < 639) {
            EXPECT_EQ(pvtiChao[(c.iHead + q) % 640], 250) << "first old element";
        }
    }
}

// ---- Clock step ----

TEST_F(Passos, ClockStepMeasuresWithinTheSecond) {
    // The batch clock reads tick n as h = n * 6553600 / 1193182 hundredths.
    struct {
        int64_t lTique;
        int16_t sMili, iInstante;
        int16_t iDifEsperado, iInstEsperado;
    } kCasos[] = {
        {1, 0, 10, 50, 11},      // tick 1 = 5 hundredths: 50 ms after 0
        {18, 900, 3199, 80, 0},  // tick 18 = 98 hundredths: 980 - 900; 3199 wraps to 0
    };
    for (const auto& c : kCasos) {
        e.bRelogioProprio = true;
        e.lTiqueProprio = c.lTique;
        e.sMiliAnterior = c.sMili;
        e.iInstante = c.iInstante;
        e.lTZeroAmort = 7;
        PassoRelogio(e);
        EXPECT_EQ(e.iDifInst, c.iDifEsperado);
        EXPECT_EQ(e.iInstante, c.iInstEsperado);
        EXPECT_EQ(e.fDt, static_cast<float>(c.iDifEsperado / 1000.0));
        EXPECT_EQ(e.lTZeroAmort, 7) << "set only while it is 0";
    }
    // Across a second: tick 19 = 104 hundredths, millitm 40, after 980: 40 + 1000 - 980 = 60.
    e.lTiqueProprio = 19;
    e.sMiliAnterior = 980;
    e.lTZeroAmort = 0;
    PassoRelogio(e);
    EXPECT_EQ(e.iDifInst, 60);
    EXPECT_EQ(e.lTZeroAmort, 1000000001) << "the first reading's whole second";
    // The same millisecond value again: the step reads on until it changes (tick 0 reads 0).
    e.lTiqueProprio = 0;
    e.sMiliAnterior = 0;
    PassoRelogio(e);
    EXPECT_EQ(e.lTiqueProprio, 2) << "tick 0 read 0 ms again, tick 1 ended the step";
    EXPECT_EQ(e.iDifInst, 50);
}

// ---- Fuzzy model ----

struct CASOFUZZY {
    const char* pvtcNome;
    int iDifInst;
    int16_t iPosY, iPosYAnterior, iVel, iPosYCAnterior;
    float fVelCarga;
    int16_t iTabela;  // the output set of every rule
    float fAcelEsperada;
    int16_t iVelEsperada, iCargaEsperada;
    float fVelCargaEsperada;
};

class Fuzzy : public Passos, public ::testing::WithParamInterface<CASOFUZZY> {};

TEST_P(Fuzzy, ModelMovesTheLoad) {
    const CASOFUZZY& c = GetParam();
    TabelaUniforme(c.iTabela);
    e.iDifInst = static_cast<int16_t>(c.iDifInst);
    e.fDt = static_cast<float>(c.iDifInst / 1000.0);
    e.iPosY = c.iPosY;
    e.iPosYAnterior = c.iPosYAnterior;
    e.iVel = c.iVel;
    e.iPosYCarga = e.iPosYCAnterior = c.iPosYCAnterior;
    e.fVelCarga = c.fVelCarga;
    e.fAcelFinal = 0;
    SuspensaoFuzzy(e);
    EXPECT_EQ(e.fAcel, c.fAcelEsperada) << c.pvtcNome;
    EXPECT_EQ(e.iVel, c.iVelEsperada) << c.pvtcNome;
    EXPECT_EQ(e.iPosYCarga, c.iCargaEsperada) << c.pvtcNome;
    EXPECT_EQ(e.fVelCarga, c.fVelCargaEsperada) << c.pvtcNome;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Fuzzy,
    ::testing::Values(
        // 20 ms, the wheel 3 rows lower, iVel 0: D = 0.01 (frames up to 100 ms), fAcel = 600;
        // fDt is just below 0.02, so 600 * fDt is just under 12: iVel 11. The load sits at
        // its rest distance (position 0, degree 1 in Z) and 600 is in the PG shoulder, so the
        // one firing rule gives exactly 2000: the load stays.
        CASOFUZZY{"short frame", 20, 211, 208, 0, 153, 0.0f, 2, 600.0f, 11, 153, 0.0f},
        // 200 ms: D = fDt * fDt (about 0.04); a 5-row drop gives fAcel 250 and iVel 50.
        CASOFUZZY{"long frame", 200, 213, 208, 0, 155, 0.0f, 2, 250.0f, 50, 155, 0.0f},
        // Force 2000 (every rule I, at position 0 and acceleration 0): the load coasts; from
        // 100 px/s a 50 ms frame moves it 5 rows (150 -> 155) and leaves 100 * 0.9 = 90.
        CASOFUZZY{"coasting", 50, 208, 208, 0, 150, 100.0f, 2, 0.0f, 0, 155, 90.0f},
        // Force 3000 (every rule MA): fAcelFinal 5; from rest 150.00625 truncates to 150 and
        // the velocity is 5 * 0.05 * 0.9 = 0.225 in single precision.
        CASOFUZZY{"force 3000", 50, 208, 208, 0, 150, 0.0f, 3, 0.0f, 0, 150,
                  static_cast<float>(static_cast<float>(0.0 + 5.0 * static_cast<float>(0.05)) *
                                     9.0 / 10.0)},
        // Moving up: from row 150 at -6 px/s in 50 ms, 149.7 truncates toward zero to 149.
        CASOFUZZY{"upward, truncation", 50, 208, 208, 0, 150, -6.0f, 2, 0.0f, 0, 149,
                  static_cast<float>(-6.0 * 9.0 / 10.0)}),
    [](const ::testing::TestParamInfo<CASOFUZZY>& i) { return std::to_string(i.index); });

TEST_F(Passos, FirstPlacementAndWheelVelocityReset) {
    e.iPosY = 230;
    e.iPosYAnterior = 200;  // the start value, before the wheel has ever been placed
    e.iPosYCAnterior = 0;
    e.iVel = 40;
    PosicionaCarga(e);
    EXPECT_EQ(e.iPosYCarga, 230 - 58);
    EXPECT_EQ(e.iPosYCAnterior, 230 - 58);
    EXPECT_EQ(e.iPosYAnterior, 230) << "the first frame counts the wheel as not having moved";
    EXPECT_EQ(e.iVel, 0);
    // Placed already: a wheel that moved keeps its velocity estimate.
    e.iPosY = 231;
    e.iVel = 40;
    PosicionaCarga(e);
    EXPECT_EQ(e.iPosYCarga, 172);
    EXPECT_EQ(e.iVel, 40);
}

// ---- Conventional model ----

TEST_F(Passos, ConventionalBumpRestartsTheOscillation) {
    ConstantesAmortecimento(e);
    // The wheel rises 5 rows at millisecond 300 with a zero amplitude.
    e.tHora.time = 5000;
    e.tHora.millitm = 300;
    e.lTZeroAmort = 4990;
    e.iPosYAnterior = 210;
    e.iPosY = 205;
    e.iPosYCAnterior = 150;
    SuspensaoConvencional(e);
    EXPECT_EQ(e.iPosPneu, -5);
    EXPECT_FLOAT_EQ(e.fAmpAmort, 5.0f);
    EXPECT_EQ(e.lTZeroAmort, 5000);
    EXPECT_FLOAT_EQ(e.fPhiAmort, -1.884f);
    // 5 * e^(-0.3 * 0.353553) = 4.4968: the load moves 4 rows down.
    EXPECT_NEAR(e.fAcelFinal, 4.4968, 1e-4);
    EXPECT_EQ(e.iPosYCarga, 154);

    // 10 ms later, no bump: about 4.4776 (phase (310 * 3.14 / 500 - 1.884) * omega).
    e.fAAnterior = e.fAmpAmort;
    e.tHora.millitm = 310;
    e.iPosYAnterior = e.iPosY;
    e.iPosYCAnterior = 154;
    SuspensaoConvencional(e);
    EXPECT_NEAR(e.fAcelFinal, 4.4776, 1e-3);
    EXPECT_EQ(e.iPosYCarga, 158);

    // At millisecond 0 of the next second the phase is about -1.154: the cosine stays
    // positive, but the phase angle jumped back with the millisecond field.
    e.tHora.time = 5001;
    e.tHora.millitm = 0;
    SuspensaoConvencional(e);
    const double dFase = (0 * 3.14 / 500.0 + e.fPhiAmort) * e.fOmegaAmort;
    EXPECT_NEAR(dFase, -1.154, 1e-3);
}

TEST_F(Passos, ConventionalDropAndTruncation) {
    ConstantesAmortecimento(e);
    e.tHora.time = 7000;
    e.tHora.millitm = 500;
    e.lTZeroAmort = 7000;  // same second: nothing decays in the amplitude step
    e.fAmpAmort = e.fAAnterior = 6;
    e.fPhiAmort = -3.14f;
    e.iPosYAnterior = 200;
    e.iPosY = 204;  // a 4-row drop lowers the amplitude to 2: no restart
    e.iPosYCAnterior = 150;
    SuspensaoConvencional(e);
    EXPECT_FLOAT_EQ(e.fAmpAmort, 2.0f);
    EXPECT_FLOAT_EQ(e.fPhiAmort, -3.14f);
    EXPECT_EQ(e.lTZeroAmort, 7000);
    // Displacement 2 * e^(-0.5 * 0.353553) * cos((3.14 - 3.14) * omega) = 1.676: 151.
    EXPECT_NEAR(e.fAcelFinal, 1.676, 1e-3);
    EXPECT_EQ(e.iPosYCarga, 151);

    // A negative displacement moves up a row even when smaller than one: -0.3 -> 149.
    e.fAmpAmort = e.fAAnterior = -0.3f / std::exp(-0.5 * e.fConstAmort / 400.0);
    e.iPosY = e.iPosYAnterior;
    SuspensaoConvencional(e);
    EXPECT_NEAR(e.fAcelFinal, -0.3, 1e-6);
    EXPECT_EQ(e.iPosYCarga, 149);
}

// ---- Travel limits ----

TEST_F(Passos, TravelLimits) {
    struct {
        const char* pvtcNome;
        int16_t iPosY, iCarga;
        int16_t iCargaEsperada, iCorEsperada;
        bool bReinicia;
    } kCasos[] = {
        {"exactly 20 above", 220, 200, 200, 4, false},
        {"exactly 96 above", 220, 124, 124, 4, false},
        {"19 above: compression stop", 220, 201, 200, 1, true},
        {"97 above: extension stop", 220, 123, 124, 1, true},
        // The wheel rose 10 rows to 205 while the load stayed 25 above the old row (195):
        // now 10 above, put back to exactly 20 above the new row.
        {"wheel rises under the load", 205, 195, 185, 1, true},
    };
    for (const auto& c : kCasos) {
        SetUp();
        e.tHora.time = 123;
        e.tHora.millitm = 250;
        e.iPosY = c.iPosY;
        e.iPosYCarga = c.iCarga;
        e.iVel = -17;
        e.fAcel = 345.5f;
        e.fVelCarga = 1.5f;
        e.fAcelFinal = 2.5f;
        e.fAmpAmort = 3;
        e.fPhiAmort = 0.25f;
        e.lTZeroAmort = 99;
        LimitaCurso(e);
        EXPECT_EQ(e.iPosYCarga, c.iCargaEsperada) << c.pvtcNome;
        EXPECT_EQ(pvtiOscil[1][0], c.iCorEsperada) << c.pvtcNome;
        EXPECT_EQ(pvtiOscil[0][0], c.iCargaEsperada) << c.pvtcNome;
        EXPECT_EQ(ixInicioOscil, 1);
        if (c.bReinicia) {
            EXPECT_EQ(e.fVelCarga, -17.0f) << c.pvtcNome;
            EXPECT_EQ(e.fAcelFinal, 345.5f) << c.pvtcNome;
            EXPECT_EQ(e.fAmpAmort, 38.0f) << c.pvtcNome;
            EXPECT_EQ(e.fPhiAmort, static_cast<float>(-(250 / 500.0 * 3.14))) << c.pvtcNome;
            EXPECT_EQ(e.lTZeroAmort, 123) << c.pvtcNome;
        } else {
            EXPECT_EQ(e.fVelCarga, 1.5f) << c.pvtcNome;
            EXPECT_EQ(e.fAcelFinal, 2.5f) << c.pvtcNome;
            EXPECT_EQ(e.fAmpAmort, 3.0f) << c.pvtcNome;
            EXPECT_EQ(e.lTZeroAmort, 99) << c.pvtcNome;
        }
        EXPECT_EQ(e.fAAnterior, e.fAmpAmort) << "the amplitude as the frame ends";
    }
    // The 300th sample goes into slot 299 and the head comes back to 0.
    SetUp();
    ixInicioOscil = 299;
    e.iPosY = 220;
    e.iPosYCarga = 170;
    LimitaCurso(e);
    EXPECT_EQ(pvtiOscil[0][299], 170);
    EXPECT_EQ(ixInicioOscil, 0);
}

// ---- Sprites ----

TEST_F(Passos, SpriteStreamsShearRowsOfOtherWidths) {
    // Nibble n of each stream has colour n mod 16 (high nibble first).
    std::vector<uint8_t> vtu(64);
    for (size_t i = 0; i < vtu.size(); ++i) {
        vtu[i] = static_cast<uint8_t>(((2 * i) % 16) << 4 | ((2 * i + 1) % 16));
    }
    SPRITE tRoda = FazSprite(5, 3, vtu), tCarga = FazSprite(3, 2, vtu);
    e.pImagem0 = e.pImagem1 = e.pImagem = tRoda.p();
    e.pImgOrigem = tCarga.p();
    e.iInstante = 2;
    e.iPosY = e.iPosYAnterior = 300;
    e.iPosYCarga = e.iPosYCAnterior = 100;
    ASSERT_EQ(initgraph_headless(), 0);
    DesenhaSprites(e);
    const uint8_t* pTela = PLT_Tela();
    auto Px = [&](int x, int y) { return pTela[y * 640 + x]; };
    // The wheel stream moves W + 2 = 7 nibbles a row: row r starts at nibble 7r, so a width of
    // 5 comes out sheared. Its 15 bytes of room hold nibbles 0..29; row 2 reads 14..18.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Px(300 + c, 300 + r), (7 * r + c) % 16) << r << "," << c;
    }
    // The load stream completes its half-used byte at the end of a row: a row of 3 nibbles
    // takes 2 bytes, so row r starts at nibble 4r.
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Px(300 + c, 100 + r), (4 * r + c) % 16) << r << "," << c;
    }
    // Neither moved: no erase bar touched the white around them (the screen starts at 0 here).
    EXPECT_EQ(Px(300, 299), 0);
    EXPECT_EQ(Px(305, 300), 0);
    closegraph();
}

TEST_F(Passos, SpriteStreamStopsAtItsRoom) {
    // A wheel 1 pixel wide advances 3 nibbles a row: row 1 starts in byte 1, past the room of a
    // 1 x 2 sprite (2 bytes) only from row 2 on. Bytes past the room read as colour 0.
    SPRITE tRoda = FazSprite(1, 3, {0xAB, 0xCD, 0xEF}), tCarga = FazSprite(1, 1, {0x90});
    e.pImagem0 = e.pImagem1 = e.pImagem = tRoda.p();
    e.pImgOrigem = tCarga.p();
    tRoda.p()->lTamPixels = 2;
    e.iPosY = e.iPosYAnterior = 300;
    e.iPosYCarga = e.iPosYCAnterior = 100;
    ASSERT_EQ(initgraph_headless(), 0);
    DesenhaSprites(e);
    const uint8_t* pTela = PLT_Tela();
    EXPECT_EQ(pTela[300 * 640 + 300], 0xA);  // nibble 0
    EXPECT_EQ(pTela[301 * 640 + 300], 0xD);  // nibble 3: byte 1, low
    EXPECT_EQ(pTela[302 * 640 + 300], 0);    // nibble 6: byte 3, past the room of 2
    EXPECT_EQ(pTela[100 * 640 + 300], 9);
    closegraph();
}

// ---- Pause wait ----

TEST_F(Passos, PauseWaitRebasesTheMillisecondReference) {
    const std::string vtcArq = ::testing::TempDir() + "passos_pausa.txt";
    FILE* p = std::fopen(vtcArq.c_str(), "w");
    ASSERT_NE(p, nullptr);
    std::fputs("7 p\n", p);
    std::fclose(p);
    PLT_UsaHeadless();
    ASSERT_EQ(PLT_CarregaRoteiro(vtcArq.c_str()), 0);
    ASSERT_EQ(initgraph_headless(), 0);
    e.iPausa = 1;
    e.sMiliAnterior = 999;
    EXPECT_TRUE(PassoComandos(e));
    EXPECT_EQ(e.iPausa, 0);
    // The wait read the clock until the key was due at tick 7: 7 * 6553600 / 1193182 = 38
    // hundredths, so the next frame measures from 380 ms.
    EXPECT_EQ(e.sMiliAnterior, 380);
    EXPECT_EQ(e.tHora.millitm, 380);
    closegraph();
    std::remove(vtcArq.c_str());
}

}  // namespace
