// The terrain generator: the random draws, the ground and chart rings after IniciaChao on the
// 640-pixel screen, and the level changes of ElemChao. Each test starts from the state of
// program start.
#include <gtest/gtest.h>

#include <cstdint>

#include "susp/susp.h"
#include "susp/terreno_teste.h"

namespace {

// The generator's first draws, worked from state = state * 22695477 + 1 (mod 2^32), bits 16..30,
// starting at 1; k = 3 * d / 32768 for each: 0 down, 1 level, 2 up.
constexpr int kSorteios[] = {346,  130,   10982, 1090, 11656, 7117, 17595,
                             6415, 22948, 31126, 9004, 14558, 3571, 22879};

class Terreno : public ::testing::Test {
  protected:
    void SetUp() override { TerrenoReinicia(); }
    void TearDown() override { TerrenoReinicia(); }
};

// ElemChao on a small ring of the test's own, with the generator fresh.
class Elementos : public ::testing::Test {
  protected:
    void SetUp() override {
        TerrenoReinicia();
        pvtiChao = vtiAnel_;
    }
    void TearDown() override {
        pvtiChao = nullptr;  // not ours to release
        TerrenoReinicia();
    }
    // One element from iAnterior, as the scroll asks for it.
    int16_t Elem(int16_t iAnterior) {
        vtiAnel_[1] = -1;
        ElemChao(1, iAnterior);
        return vtiAnel_[1];
    }
    int16_t vtiAnel_[4] = {};
};

TEST_F(Terreno, FirstDrawsOfTheGenerator) {
    for (int d : kSorteios) EXPECT_EQ(TerrenoSorteio(), d);
}

TEST_F(Terreno, DrawsFollowTheCongruentialRuleOverALongRun) {
    for (int i = 0; i < 14; ++i) TerrenoSorteio();
    uint64_t uEstado = 1;
    for (int i = 0; i < 14; ++i) uEstado = (uEstado * 22695477u + 1u) % (uint64_t{1} << 32);
    for (int i = 0; i < 100000; ++i) {
        uEstado = (uEstado * 22695477u + 1u) % (uint64_t{1} << 32);
        const int d = TerrenoSorteio();
        ASSERT_EQ(d, static_cast<int>((uEstado >> 16) % 32768)) << "draw " << i + 15;
    }
}

TEST_F(Terreno, IniciaChaoProfileOnA640PixelScreen) {
    ixInicioChao = 17;
    ixInicioOscil = 23;
    ASSERT_EQ(IniciaChao(), 0);
    ASSERT_NE(pvtiChao, nullptr);
    // Chances at 60, 120, ..., 600 with the first ten draws: down, down, level, down, level,
    // down, level, down (each down from 300 stepped back), then up at 540 and up at 600.
    for (int ix = 0; ix < 640; ++ix) {
        const int iEsperado = ix < 540 ? 300 : ix < 600 ? 290 : 280;
        ASSERT_EQ(pvtiChao[ix], iEsperado) << "element " << ix;
    }
    EXPECT_EQ(ixInicioChao, 0);
    EXPECT_EQ(ixInicioOscil, 0);
    // Exactly ten draws were taken.
    EXPECT_EQ(TerrenoSorteio(), kSorteios[10]);
}

TEST_F(Terreno, ChartRingsStartAsARedCopyOfTheGround) {
    ASSERT_EQ(IniciaChao(), 0);
    EXPECT_EQ(pvtiOscil[0][0], 242);
    for (int ix = 1; ix < 300; ++ix) ASSERT_EQ(pvtiOscil[0][ix], 300 - 128) << "entry " << ix;
    for (int ix = 0; ix < 300; ++ix) ASSERT_EQ(pvtiOscil[1][ix], 4) << "entry " << ix;
}

TEST_F(Terreno, FirstChanceOfTheRunIsTheTwentyFirstElement) {
    // 639 elements made by the fill leave iMarca at 39: the run's 21st element is a chance.
    ASSERT_EQ(IniciaChao(), 0);
    for (int i = 1; i <= 20; ++i) {
        pvtiChao[5] = 0;
        ElemChao(5, 250);
        ASSERT_EQ(pvtiChao[5], 250) << "element " << i;
    }
    ElemChao(5, 250);
    EXPECT_EQ(pvtiChao[5], 260);  // draw 11 (9004): a step down the screen
    EXPECT_EQ(TerrenoSorteio(), kSorteios[11]);
}

TEST_F(Elementos, ChanceEveryMinCompElements) {
    for (int iChance = 0; iChance < 3; ++iChance) {
        for (int i = 1; i < 60; ++i) ASSERT_EQ(Elem(250), 250) << "chance " << iChance << " " << i;
        // Draws 1, 2, 3: down, down, level.
        EXPECT_EQ(Elem(250), iChance < 2 ? 260 : 250);
    }
    EXPECT_EQ(TerrenoSorteio(), kSorteios[3]);
}

TEST_F(Elementos, EveryElementAChanceWithMinCompOne) {
    iChaoMinComp = 1;
    struct {
        int16_t iAnterior, iEsperado;
    } const vtCasos[] = {
        {300, 300},  // down: 310 stepped back to 300
        {295, 295},  // down: 305 stepped back, to the preceding height, not to 300
        {250, 250},  // level
        {290, 300},  // down to the band's edge itself
        {200, 200},  // level
        {200, 210},  // down
        {300, 300},  // level
        {250, 260},  // down
        {200, 200},  // up: 190 stepped back to 200
        {210, 200},  // up to the band's edge itself
        {205, 215},  // down
        {230, 230},  // level
        {296, 296},  // down: 306 stepped back
        {204, 204},  // up: 194 stepped back
    };
    int i = 0;
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(++i);
        EXPECT_EQ(Elem(c.iAnterior), c.iEsperado);
    }
}

TEST_F(Elementos, StepOf101NeverChangesAHeightInTheBand) {
    iChaoMinComp = 1;
    iChaoVertVar = 101;
    const int16_t vtiAlturas[] = {200, 250, 300, 201, 299, 200, 300, 250, 222, 300, 200, 277};
    for (int16_t h : vtiAlturas) {
        SCOPED_TRACE(h);
        EXPECT_EQ(Elem(h), h);
    }
}

TEST_F(Elementos, LoweringMinCompBelowMarcaMakesTheNextElementAChance) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Elem(250), 250);
    iChaoMinComp = 3;
    EXPECT_EQ(Elem(250), 260);  // iMarca 6 >= 3: draw 1, down
    EXPECT_EQ(Elem(260), 260);
    EXPECT_EQ(Elem(260), 260);
    EXPECT_EQ(Elem(260), 270);  // three later: draw 2, down
}

TEST_F(Elementos, ElementOutsideTheBandIsCopiedUnchecked) {
    // Between chances the preceding height is copied as it is, never corrected.
    EXPECT_EQ(Elem(450), 450);
    EXPECT_EQ(Elem(-7), -7);
}

}  // namespace
