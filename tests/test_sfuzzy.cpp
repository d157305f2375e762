// SFUZZY: the ten membership functions, the inference and the defuzzification. Expected degrees
// are the set lines worked by hand (6/14 is the float nearest 6.0 / 14.0, the division the line
// itself does), so they are compared bit for bit, sign of zero included.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sfuzzy/sfuzzy.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMais0 = 0.0f;
constexpr float kMenos0 = -0.0f;

// The float a line gives for n / d.
float Q(double n, double d) {
    return static_cast<float>(n / d);
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

std::string Mostra(float f) {
    char s[64];
    std::snprintf(s, sizeof s, "%.9g (bits %08x)", f, Bits(f));
    return s;
}

#define EXPECT_MESMO(obtido, esperado) \
    EXPECT_EQ(Bits(obtido), Bits(esperado)) << Mostra(obtido) << " vs " << Mostra(esperado)

// Every test that touches the rule table or the output degrees gets them back afterwards.
class SFuzzy : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memcpy(vtiSalvas_, vtiRegras, sizeof vtiRegras);
        std::memcpy(vtfForcasSalvas_, vtfForcas, sizeof vtfForcas);
    }
    void TearDown() override {
        std::memcpy(vtiRegras, vtiSalvas_, sizeof vtiRegras);
        std::memcpy(vtfForcas, vtfForcasSalvas_, sizeof vtfForcas);
    }

  private:
    int16_t vtiSalvas_[5][5];
    float vtfForcasSalvas_[5];
};

// ---------------------------------------------------------------------------------------------
// Membership functions

struct CasoAcel {
    const char* pcNome;
    float (*pfFunc)(float);
    float fAcel;
    float fEsperado;
};

TEST(SFuzzyPertinencia, AccelerationSets) {
    const CasoAcel vt[] = {
        // NG: 1 below -28, falls to a -0.0 at -14 (negated difference), +0 beyond.
        {"NG", SF_AcelNG, -kInf, 1.0f},
        {"NG", SF_AcelNG, -1000.0f, 1.0f},
        {"NG", SF_AcelNG, -28.0f, 1.0f},
        {"NG", SF_AcelNG, -20.0f, Q(6, 14)},
        {"NG", SF_AcelNG, -14.5f, Q(0.5, 14)},
        {"NG", SF_AcelNG, -14.0f, kMenos0},
        {"NG", SF_AcelNG, -13.5f, kMais0},
        {"NG", SF_AcelNG, 0.0f, kMais0},
        {"NG", SF_AcelNG, 1000.0f, kMais0},
        {"NG", SF_AcelNG, kInf, kMais0},
        // NP: rises from +0 at -28 to 1 at -11, falls to -0.0 at 6.
        {"NP", SF_AcelNP, -kInf, kMais0},
        {"NP", SF_AcelNP, -1000.0f, kMais0},
        {"NP", SF_AcelNP, -28.5f, kMais0},
        {"NP", SF_AcelNP, -28.0f, kMais0},
        {"NP", SF_AcelNP, -20.0f, Q(8, 17)},
        {"NP", SF_AcelNP, -11.0f, 1.0f},
        {"NP", SF_AcelNP, -10.5f, Q(16.5, 17)},
        {"NP", SF_AcelNP, 0.0f, Q(6, 17)},
        {"NP", SF_AcelNP, 6.0f, kMenos0},
        {"NP", SF_AcelNP, 6.5f, kMais0},
        {"NP", SF_AcelNP, 1000.0f, kMais0},
        {"NP", SF_AcelNP, kInf, kMais0},
        // Z: +0 at -14, 1 at 0, -0.0 at 14.
        {"Z", SF_AcelZ, -1000.0f, kMais0},
        {"Z", SF_AcelZ, -14.5f, kMais0},
        {"Z", SF_AcelZ, -14.0f, kMais0},
        {"Z", SF_AcelZ, -7.0f, Q(7, 14)},
        {"Z", SF_AcelZ, -0.0f, 1.0f},
        {"Z", SF_AcelZ, 0.0f, 1.0f},
        {"Z", SF_AcelZ, 7.0f, Q(7, 14)},
        {"Z", SF_AcelZ, 14.0f, kMenos0},
        {"Z", SF_AcelZ, 14.5f, kMais0},
        {"Z", SF_AcelZ, kInf, kMais0},
        // PP: mirror of NP: +0 at -6, 1 at 11, -0.0 at 28.
        {"PP", SF_AcelPP, -kInf, kMais0},
        {"PP", SF_AcelPP, -7.0f, kMais0},
        {"PP", SF_AcelPP, -6.0f, kMais0},
        {"PP", SF_AcelPP, 0.0f, Q(6, 17)},
        {"PP", SF_AcelPP, 11.0f, 1.0f},
        {"PP", SF_AcelPP, 20.0f, Q(8, 17)},
        {"PP", SF_AcelPP, 28.0f, kMenos0},
        {"PP", SF_AcelPP, 28.5f, kMais0},
        {"PP", SF_AcelPP, 1000.0f, kMais0},
        // PG: mirror of NG, but its line rises: +0 at 14, 1 from 28 on.
        {"PG", SF_AcelPG, -kInf, kMais0},
        {"PG", SF_AcelPG, -1000.0f, kMais0},
        {"PG", SF_AcelPG, 13.5f, kMais0},
        {"PG", SF_AcelPG, 14.0f, kMais0},
        {"PG", SF_AcelPG, 20.0f, Q(6, 14)},
        {"PG", SF_AcelPG, 28.0f, 1.0f},
        {"PG", SF_AcelPG, 28.5f, 1.0f},
        {"PG", SF_AcelPG, 1000.0f, 1.0f},
        {"PG", SF_AcelPG, kInf, 1.0f},
    };
    for (const CasoAcel& c : vt) {
        SCOPED_TRACE(std::string(c.pcNome) + "(" + Mostra(c.fAcel) + ")");
        EXPECT_MESMO(c.pfFunc(c.fAcel), c.fEsperado);
    }
}

struct CasoPos {
    const char* pcNome;
    float (*pfFunc)(int16_t);
    int16_t iPos;
    float fEsperado;
};

TEST(SFuzzyPertinencia, PositionSets) {
    const CasoPos vt[] = {
        // NG: 1 up to -38, falls over 29 pixels to the -0.0 of its line at -9; -8 is the constant.
        {"NG", SF_PosPneuNG, INT16_MIN, 1.0f},
        {"NG", SF_PosPneuNG, -1000, 1.0f},
        {"NG", SF_PosPneuNG, -39, 1.0f},
        {"NG", SF_PosPneuNG, -38, 1.0f},
        {"NG", SF_PosPneuNG, -20, Q(11, 29)},
        {"NG", SF_PosPneuNG, -10, Q(1, 29)},
        {"NG", SF_PosPneuNG, -9, kMenos0},
        {"NG", SF_PosPneuNG, -8, kMais0},
        {"NG", SF_PosPneuNG, 0, kMais0},
        {"NG", SF_PosPneuNG, 1000, kMais0},
        // NP: feet -38 (+0) and 0 (-0.0), peak -19.
        {"NP", SF_PosPneuNP, -1000, kMais0},
        {"NP", SF_PosPneuNP, -39, kMais0},
        {"NP", SF_PosPneuNP, -38, kMais0},
        {"NP", SF_PosPneuNP, -20, Q(18, 19)},
        {"NP", SF_PosPneuNP, -19, 1.0f},
        {"NP", SF_PosPneuNP, -10, Q(10, 19)},
        {"NP", SF_PosPneuNP, 0, kMenos0},
        {"NP", SF_PosPneuNP, 1, kMais0},
        {"NP", SF_PosPneuNP, 1000, kMais0},
        // Z: feet -19 (+0) and 19 (-0.0), peak 0.
        {"Z", SF_PosPneuZ, -1000, kMais0},
        {"Z", SF_PosPneuZ, -20, kMais0},
        {"Z", SF_PosPneuZ, -19, kMais0},
        {"Z", SF_PosPneuZ, -10, Q(9, 19)},
        {"Z", SF_PosPneuZ, 0, 1.0f},
        {"Z", SF_PosPneuZ, 10, Q(9, 19)},
        {"Z", SF_PosPneuZ, 19, kMenos0},
        {"Z", SF_PosPneuZ, 20, kMais0},
        {"Z", SF_PosPneuZ, 1000, kMais0},
        // PP: feet 0 (+0) and 38 (-0.0), peak 19.
        {"PP", SF_PosPneuPP, -1000, kMais0},
        {"PP", SF_PosPneuPP, -1, kMais0},
        {"PP", SF_PosPneuPP, 0, kMais0},
        {"PP", SF_PosPneuPP, 10, Q(10, 19)},
        {"PP", SF_PosPneuPP, 19, 1.0f},
        {"PP", SF_PosPneuPP, 20, Q(18, 19)},
        {"PP", SF_PosPneuPP, 38, kMenos0},
        {"PP", SF_PosPneuPP, 39, kMais0},
        {"PP", SF_PosPneuPP, 1000, kMais0},
        // PG: +0 up to 9 (8 from the constant, 9 from the line), 1 from 38 on.
        {"PG", SF_PosPneuPG, -1000, kMais0},
        {"PG", SF_PosPneuPG, 8, kMais0},
        {"PG", SF_PosPneuPG, 9, kMais0},
        {"PG", SF_PosPneuPG, 10, Q(1, 29)},
        {"PG", SF_PosPneuPG, 20, Q(11, 29)},
        {"PG", SF_PosPneuPG, 38, 1.0f},
        {"PG", SF_PosPneuPG, 39, 1.0f},
        {"PG", SF_PosPneuPG, 1000, 1.0f},
        {"PG", SF_PosPneuPG, INT16_MAX, 1.0f},
    };
    for (const CasoPos& c : vt) {
        SCOPED_TRACE(std::string(c.pcNome) + "(" + std::to_string(c.iPos) + ")");
        EXPECT_MESMO(c.pfFunc(c.iPos), c.fEsperado);
    }
}

// Every input has at least one set above 0; the inference relies on it.
TEST(SFuzzyPertinencia, EveryInputBelongsToSomeSet) {
    float (*const vtpA[5])(float) = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    float (*const vtpP[5])(int16_t) = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP,
                                       SF_PosPneuPG};
    for (int i = -1200; i <= 1200; ++i) {
        const float fAcel = i / 20.0f;
        float fMax = 0.0f;
        for (auto* pf : vtpA) fMax = std::max(fMax, pf(fAcel));
        EXPECT_GT(fMax, 0.0f) << "fAcel " << fAcel;
    }
    for (int p = -100; p <= 100; ++p) {
        float fMax = 0.0f;
        for (auto* pf : vtpP) fMax = std::max(fMax, pf(static_cast<int16_t>(p)));
        EXPECT_GT(fMax, 0.0f) << "iPos " << p;
    }
}

// ---------------------------------------------------------------------------------------------
// Inference

struct Exemplo {
    float fAcel;
    int16_t iPos;
    float vtfForcas[5];
    int16_t iForca;
};

// The worked examples of the default table. Degrees are the set lines at these inputs; every
// zero is +0 except MA at (14, 19), where the last MA rule (Z x PP) has strength -0.0 and the
// maximum takes the new value on equality.
TEST_F(SFuzzy, WorkedExamples) {
    const Exemplo vt[] = {
        {0.0f, 0, {kMais0, kMais0, 1.0f, kMais0, kMais0}, 2000},
        {0.0f, 10, {kMais0, Q(6, 17), Q(9, 19), Q(10, 19), Q(1, 29)}, 2373},
        {20.0f, -20, {kMais0, Q(11, 29), Q(8, 17), kMais0, kMais0}, 1553},
        {14.0f, 19, {kMais0, Q(14, 17), kMais0, kMenos0, kMais0}, 999},
        {-50.0f, -50, {1.0f, kMais0, kMais0, kMais0, kMais0}, -4000},
        {-30.0f, 40, {kMais0, kMais0, kMais0, 1.0f, kMais0}, 3000},
        {50.0f, 50, {kMais0, kMais0, kMais0, kMais0, 1.0f}, 12000},
    };
    for (const Exemplo& e : vt) {
        SCOPED_TRACE("SF_Proc(" + Mostra(e.fAcel) + ", " + std::to_string(e.iPos) + ")");
        EXPECT_EQ(SF_Proc(e.fAcel, e.iPos), e.iForca);
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(pvtcForcas[k]);
            EXPECT_MESMO(vtfForcas[k], e.vtfForcas[k]);
        }
    }
}

void ExpectPerts(const float (&vtfEsperado)[5][5]) {
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(std::string(pvtcConj[i]) + " x " + pvtcConj[j]);
            EXPECT_MESMO(vtfPerts[i][j], vtfEsperado[i][j]);
        }
    }
}

// At position 0 the NP degree is -0.0 and the minimum keeps the position degree on equality, so
// the whole NP column is -0.0, whatever the acceleration degree.
TEST_F(SFuzzy, StrengthsAtOrigin) {
    SF_Proc(0.0f, 0);
    const float P = Q(6, 17);
    const float vt[5][5] = {
        {kMais0, kMenos0, kMais0, kMais0, kMais0},  // NG (degree +0)
        {kMais0, kMenos0, P, kMais0, kMais0},       // NP (6/17)
        {kMais0, kMenos0, 1.0f, kMais0, kMais0},    // Z (1)
        {kMais0, kMenos0, P, kMais0, kMais0},       // PP (6/17)
        {kMais0, kMenos0, kMais0, kMais0, kMais0},  // PG (+0)
    };
    ExpectPerts(vt);
}

TEST_F(SFuzzy, StrengthsAtPosition10) {
    SF_Proc(0.0f, 10);
    const float P = Q(6, 17), Z9 = Q(9, 19), PP10 = Q(10, 19), PG1 = Q(1, 29);
    const float vt[5][5] = {
        {kMais0, kMais0, kMais0, kMais0, kMais0}, {kMais0, kMais0, P, P, PG1},
        {kMais0, kMais0, Z9, PP10, PG1},          {kMais0, kMais0, P, P, PG1},
        {kMais0, kMais0, kMais0, kMais0, kMais0},
    };
    ExpectPerts(vt);
}

// An invalid entry prints one line per inference, still stores its strength, and empties the
// rest of its row: [Z][Z] (9/19 otherwise) fires nothing, which moves the force from 1725.
TEST_F(SFuzzy, ConceptErrorEmptiesRestOfRow) {
    ASSERT_EQ(SF_Proc(0.0f, -10), 1725);
    vtiRegras[2][1] = 7;
    for (int iVez = 0; iVez < 2; ++iVez) {
        testing::internal::CaptureStderr();
        const int16_t iForca = SF_Proc(0.0f, -10);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Erro de conceito linha 413 arquivo SFUZZY.\n");
        EXPECT_EQ(iForca, 2143);
        EXPECT_MESMO(vtfPerts[2][0], Q(1, 29));
        EXPECT_MESMO(vtfPerts[2][1], Q(10, 19));  // stored although its rule is invalid
        EXPECT_MESMO(vtfPerts[2][2], kMais0);
        EXPECT_MESMO(vtfPerts[2][3], kMais0);
        EXPECT_MESMO(vtfPerts[2][4], kMais0);
        EXPECT_MESMO(vtfPerts[1][2], Q(6, 17));  // other rows untouched
        // ME lost Z x NP (10/19); PP x NG (1/29) is now its largest.
        EXPECT_MESMO(vtfForcas[1], Q(1, 29));
        EXPECT_MESMO(vtfForcas[2], Q(6, 17));
    }
}

// One line per invalid entry met, in a row already emptied too; negative values and values just
// past 4 count alike.
TEST_F(SFuzzy, ConceptErrorLinePerInvalidEntry) {
    vtiRegras[0][1] = -1;
    vtiRegras[0][3] = 5;
    vtiRegras[4][4] = 32767;
    testing::internal::CaptureStderr();
    SF_Proc(3.0f, 5);
    const std::string s = testing::internal::GetCapturedStderr();
    const std::string sLinha = "Erro de conceito linha 413 arquivo SFUZZY.\n";
    EXPECT_EQ(s, sLinha + sLinha + sLinha);
}

// With every rule invalid nothing fires: the total degree is 0 and the neutral force comes back
// instead of a division by zero. No output degree is written.
TEST_F(SFuzzy, AllRulesInvalidGivesNeutralForce) {
    SF_Proc(0.0f, 10);
    float vtfAntes[5];
    std::memcpy(vtfAntes, vtfForcas, sizeof vtfAntes);
    for (auto& vtiLinha : vtiRegras) {
        for (int16_t& k : vtiLinha) k = 9;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(SF_Proc(0.0f, 0), 2000);
    const std::string s = testing::internal::GetCapturedStderr();
    size_t nLinhas = 0;
    for (char c : s) nLinhas += c == '\n';
    EXPECT_EQ(nLinhas, 25u);
    EXPECT_EQ(std::memcmp(vtfAntes, vtfForcas, sizeof vtfAntes), 0);
}

// A set that no rule names keeps its old output degree, and the force is computed with 0 for it
// (using the frozen 1/29 would give 3300).
TEST_F(SFuzzy, UnnamedSetKeepsItsDegree) {
    SF_Proc(0.0f, 10);
    EXPECT_MESMO(vtfForcas[4], Q(1, 29));
    vtiRegras[2][4] = 3;  // the two MMA rules now name MA
    vtiRegras[4][4] = 3;
    EXPECT_EQ(SF_Proc(50.0f, 50), 3000);
    EXPECT_MESMO(vtfForcas[4], Q(1, 29));
    EXPECT_MESMO(vtfForcas[3], 1.0f);
    EXPECT_EQ(SF_Proc(0.0f, 0), 2000);
    EXPECT_MESMO(vtfForcas[4], Q(1, 29));
}

// ---------------------------------------------------------------------------------------------
// Defuzzification

struct CasoForca {
    float vtf[5];
    int16_t iForca;
};

TEST(SFuzzyForca, WeightedMeanWithTruncatedNumerator) {
    const CasoForca vt[] = {
        // N = 823.53 is cut to 823 before the division: 823 / 0.8235 = 999.36, not 1000.
        {{0, Q(14, 17), 0, 0, 0}, 999},
        // One set alone gives its force.
        {{1, 0, 0, 0, 0}, -4000},
        {{0, 0, 0.5f, 0, 0}, 2000},
        {{0, 0, 0, 0, 1}, 12000},
        // N = -1200.00005 + 600.00002 = -600.00002 -> -600 (toward zero, not -601); then
        // -600 / 0.90000004 = -666.67 -> -666 (toward zero again).
        {{0.3f, 0.6f, 0, 0, 0}, -666},
        // Every zero, of either sign: no degree at all, the neutral force.
        {{0, 0, 0, 0, 0}, 2000},
        {{kMenos0, kMenos0, kMenos0, kMenos0, kMenos0}, 2000},
        {{kMais0, kMenos0, kMais0, kMenos0, kMais0}, 2000},
    };
    for (const CasoForca& c : vt) {
        EXPECT_EQ(SF_Forca(c.vtf[0], c.vtf[1], c.vtf[2], c.vtf[3], c.vtf[4]), c.iForca)
            << c.vtf[0] << " " << c.vtf[1] << " " << c.vtf[2] << " " << c.vtf[3] << " " << c.vtf[4];
    }
}

// ---------------------------------------------------------------------------------------------
// SF_Proc against the rule-by-rule reading, bit for bit

struct Resultado {
    float vtfPerts[5][5];
    float vtfForcas[5];
    int16_t iForca;
};

// The inference exactly as the rules read, every degree from its function.
Resultado Leitura(float fAcel, int16_t iPosY, const float (&vtfForcasAntes)[5]) {
    float (*const vtpA[5])(float) = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    float (*const vtpP[5])(int16_t) = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP,
                                       SF_PosPneuPG};
    Resultado r;
    std::memcpy(r.vtfForcas, vtfForcasAntes, sizeof r.vtfForcas);
    float vtfAc[5] = {0, 0, 0, 0, 0};
    for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
        float fPertA = vtpA[ixAcel](fAcel);
        for (int ixPos = 0; ixPos < 5; ++ixPos) {
            const float fPertP = vtpP[ixPos](iPosY);
            const float fP = fPertA >= fPertP ? fPertP : fPertA;
            r.vtfPerts[ixAcel][ixPos] = fP;
            const int k = vtiRegras[ixAcel][ixPos];
            if (k >= 0 && k <= 4) {
                if (vtfAc[k] <= fP) vtfAc[k] = fP;
                r.vtfForcas[k] = vtfAc[k];
            } else {
                fPertA = 0;
            }
        }
    }
    r.iForca = SF_Forca(vtfAc[0], vtfAc[1], vtfAc[2], vtfAc[3], vtfAc[4]);
    return r;
}

// Accelerations: every integer and half-integer from -60 to 60, each breakpoint and one float
// step to either side, the zeros, tiny, huge and infinite values and NaN.
std::vector<float> Aceleracoes() {
    std::vector<float> vt;
    for (int i = -120; i <= 120; ++i) vt.push_back(i / 2.0f);
    for (float f : {-28.0f, -14.0f, -11.0f, -6.0f, 0.0f, 6.0f, 11.0f, 14.0f, 28.0f}) {
        vt.push_back(std::nextafter(f, -kInf));
        vt.push_back(f);
        vt.push_back(std::nextafter(f, kInf));
    }
    for (float f :
         {kMenos0, 1e-30f, -1e-30f, std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f,
          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), kInf, -kInf,
          std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        vt.push_back(f);
    }
    return vt;
}

// Runs SF_Proc and the reading from the same output degrees and compares everything.
::testing::AssertionResult Igual(float fAcel, int16_t iPos) {
    float vtfAntes[5];
    std::memcpy(vtfAntes, vtfForcas, sizeof vtfAntes);
    const Resultado r = Leitura(fAcel, iPos, vtfAntes);
    const int16_t iForca = SF_Proc(fAcel, iPos);
    if (iForca == r.iForca && std::memcmp(vtfPerts, r.vtfPerts, sizeof r.vtfPerts) == 0 &&
        std::memcmp(vtfForcas, r.vtfForcas, sizeof r.vtfForcas) == 0) {
        return ::testing::AssertionSuccess();
    }
    auto falha = ::testing::AssertionFailure();
    falha << "SF_Proc(" << Mostra(fAcel) << ", " << iPos << ") = " << iForca << ", reading "
          << r.iForca;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (Bits(vtfPerts[i][j]) != Bits(r.vtfPerts[i][j])) {
                falha << "\n  vtfPerts[" << i << "][" << j << "] " << Mostra(vtfPerts[i][j])
                      << " vs " << Mostra(r.vtfPerts[i][j]);
            }
        }
    }
    for (int k = 0; k < 5; ++k) {
        if (Bits(vtfForcas[k]) != Bits(r.vtfForcas[k])) {
            falha << "\n  vtfForcas[" << k << "] " << Mostra(vtfForcas[k]) << " vs "
                  << Mostra(r.vtfForcas[k]);
        }
    }
    return falha;
}

// A fixed 64-bit linear congruential stream, so a failure repeats.
struct Sorteio {
    uint64_t l = 0x2545F4914F6CDD1DULL;
    uint32_t operator()() {
        l = l * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(l >> 32);
    }
};

void ComparaTudo() {
    const std::vector<float> vtfA = Aceleracoes();
    int nFalhas = 0;
    for (float fAcel : vtfA) {
        for (int p = -60; p <= 60 && nFalhas < 5; ++p) {
            const auto r = Igual(fAcel, static_cast<int16_t>(p));
            if (!r) ++nFalhas;
            EXPECT_TRUE(r);
        }
    }
    Sorteio sorteio;
    for (int n = 0; n < 20000 && nFalhas < 5; ++n) {
        const float fAcel = static_cast<float>(-100.0 + 200.0 * (sorteio() / 4294967296.0));
        const int16_t iPos = static_cast<int16_t>(n % 2 ? static_cast<int>(sorteio() % 121) - 60
                                                        : static_cast<int>(sorteio() & 0xFFFF));
        const auto r = Igual(fAcel, iPos);
        if (!r) ++nFalhas;
        EXPECT_TRUE(r);
    }
    for (int iPos : {INT16_MIN, -40, 40, INT16_MAX}) {
        EXPECT_TRUE(Igual(0.0f, static_cast<int16_t>(iPos)));
        EXPECT_TRUE(Igual(-kInf, static_cast<int16_t>(iPos)));
    }
}

TEST_F(SFuzzy, MatchesReadingWithDefaultTable) {
    ComparaTudo();
}

// Other tables send the rules down other branches; with sets that no rule names, the carried-over
// output degrees must agree too.
TEST_F(SFuzzy, MatchesReadingWithOtherTables) {
    Sorteio sorteio;
    for (int iTabela = 0; iTabela < 6; ++iTabela) {
        SCOPED_TRACE("table " + std::to_string(iTabela));
        for (auto& vtiLinha : vtiRegras) {
            // Tables 0 and 1 use only sets 1..2 and 0, 3, 4: the others stay unnamed.
            for (int16_t& k : vtiLinha) {
                const uint32_t u = sorteio();
                k = static_cast<int16_t>(
                    iTabela == 0 ? 1 + u % 2
                                 : (iTabela == 1 ? (u % 3 == 0 ? 0 : 3 + u % 2) : u % 5));
            }
        }
        vtfForcas[0] = 0.25f;  // stale degrees, for the sets a table leaves unnamed
        vtfForcas[1] = -0.0f;
        vtfForcas[2] = 0.5f;
        vtfForcas[3] = 0.75f;
        vtfForcas[4] = 1.0f;
        ComparaTudo();
    }
}

// Tables where each output set is named in one row only, or in one column only: the degree of a
// set is then often a zero, and which zero (its sign) depends on the last rule naming it.
TEST_F(SFuzzy, MatchesReadingWhenZerosDecide) {
    for (int iForma = 0; iForma < 4; ++iForma) {
        SCOPED_TRACE("layout " + std::to_string(iForma));
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                const int v[4] = {i, j, 4 - i, (i + 2 * j) % 5};
                vtiRegras[i][j] = static_cast<int16_t>(v[iForma]);
            }
        }
        ComparaTudo();
    }
    // Sparse tables: one set fills the table and each other set has one to three cells, so a set
    // is often named in two or three rows whose strengths are all zeros.
    Sorteio sorteio;
    for (int iTabela = 0; iTabela < 16; ++iTabela) {
        SCOPED_TRACE("sparse table " + std::to_string(iTabela));
        const int16_t kFundo = static_cast<int16_t>(sorteio() % 5);
        for (auto& vtiLinha : vtiRegras) {
            for (int16_t& k : vtiLinha) k = kFundo;
        }
        for (int k = 0; k < 5; ++k) {
            if (k == kFundo) continue;
            for (uint32_t n = 1 + sorteio() % 3; n > 0; --n) {
                const uint32_t u = sorteio() % 25;
                vtiRegras[u / 5][u % 5] = static_cast<int16_t>(k);
            }
        }
        ComparaTudo();
    }
}

// The fast path keeps what it derives from the table per table contents, so every change of an
// entry, written straight into the table as rule edits and loads do, counts from the next call.
// At the peaks of its two sets a rule has strength 1, which goes to the set its entry names.
TEST_F(SFuzzy, EveryTableChangeCountsAtOnce) {
    const float vtfPicoA[5] = {-40.0f, -11.0f, 0.0f, 11.0f, 40.0f};
    const int16_t vtiPicoP[5] = {-38, -19, 0, 19, 38};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const int16_t kAntes = vtiRegras[i][j];
            for (int iK : {0, 1, 2, 3, 4, 7, -1, static_cast<int>(kAntes)}) {
                const int16_t k = static_cast<int16_t>(iK);
                SCOPED_TRACE("entry [" + std::to_string(i) + "][" + std::to_string(j) +
                             "] = " + std::to_string(k));
                vtiRegras[i][j] = k;
                EXPECT_TRUE(Igual(vtfPicoA[i], vtiPicoP[j]));
                EXPECT_TRUE(Igual(vtfPicoA[i] + 2.5f, static_cast<int16_t>(vtiPicoP[j] - 3)));
                if (k >= 0 && k <= 4) {
                    SF_Proc(vtfPicoA[i], vtiPicoP[j]);
                    EXPECT_EQ(vtfForcas[k], 1.0f);  // the rule's strength, 1, went to its new set
                }
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

// The table may become one per thread; what the fast path keeps is per thread too, and a
// thread's first inference must not lean on another thread's.
TEST_F(SFuzzy, MatchesReadingOnAnotherThread) {
    SF_Proc(0.0f, 10);
    bool bIgual = true;
    std::thread t([&bIgual] {
        for (float fAcel : {-30.0f, -14.0f, -0.0f, 6.0f, 14.0f, 27.5f}) {
            for (int p = -45; p <= 45; ++p)
                bIgual = bIgual && Igual(fAcel, static_cast<int16_t>(p));
        }
    });
    t.join();
    EXPECT_TRUE(bIgual);
}

// With invalid entries the reading's own path runs; it must still agree, message aside.
TEST_F(SFuzzy, MatchesReadingWithInvalidEntries) {
    vtiRegras[1][2] = 5;
    vtiRegras[3][0] = -3;
    testing::internal::CaptureStderr();
    for (float fAcel : {-30.0f, -12.5f, -0.0f, 0.0f, 3.0f, 14.0f, 27.5f, kInf}) {
        for (int p = -45; p <= 45; ++p) EXPECT_TRUE(Igual(fAcel, static_cast<int16_t>(p)));
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
