// The comparison as other front ends call it (a plot draws from its result): the rows kept on
// request, the results whatever the thread count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "analise/compara.h"
#include "analise/utf8.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"

namespace {

class Compara : public ::testing::Test {
  protected:
    void SetUp() override {
        p0_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu0.bmp");
        p1_ = GRF_LerBMP(SUSP_SPRITES_DIR "/pneu1.bmp");
        ASSERT_TRUE(p0_ && p1_);
        CMP_CONFIG c;
        c.sNome = "default";
        std::memcpy(c.vtiTabela, vtiRegras, sizeof c.vtiTabela);
        p_.vtConfigs.push_back(c);
        c.sNome = "outra";
        c.vtiTabela[2][2] = 4;
        p_.vtConfigs.push_back(c);
        c.sNome = "conventional";
        c.bConvencional = true;
        p_.vtConfigs.push_back(c);
        p_.uSementeIni = 4;
        p_.uSementeFim = 6;
        p_.lQuadros = 1500;
        p_.tBase.iDivVel = 3;
    }
    void TearDown() override {
        GRF_LiberaBMP(p0_);
        GRF_LiberaBMP(p1_);
    }
    RODAS Rodas() const { return RODAS{p0_, p1_}; }

    IMAGEMGRF* p0_ = nullptr;
    IMAGEMGRF* p1_ = nullptr;
    CMP_PEDIDO p_;
};

struct SERIES {
    std::vector<int16_t> vtCarga, vtRoda;
};

void Guarda(void* pCtx, const AMOSTRA& a) {
    static_cast<SERIES*>(pCtx)->vtCarga.push_back(a.iPosYCarga);
    static_cast<SERIES*>(pCtx)->vtRoda.push_back(a.iPosY);
}

// With bSeries the rows of the first seed's run of every config are kept, frame by frame as
// the engine computed them, and the wheel's once; without it nothing is kept.
TEST_F(Compara, SeriesOfTheFirstSeedOnRequest) {
    CMP_RESULTADO r;
    ASSERT_EQ(CMP_Executa(p_, Rodas(), r), 0);
    EXPECT_TRUE(r.vtiSerieRoda.empty());
    for (const CMP_LINHA& l : r.vtLinhas) EXPECT_TRUE(l.vtiSerieCarga.empty());

    p_.bSeries = true;
    ASSERT_EQ(CMP_Executa(p_, Rodas(), r), 0);
    ASSERT_EQ(r.vtLinhas.size(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        CONFIGMOTOR t = p_.tBase;
        t.uSemente = 4;
        t.bConvencional = p_.vtConfigs[c].bConvencional;
        SERIES s;
        ASSERT_EQ(MOT_Simula(t, p_.vtConfigs[c].vtiTabela, Rodas(), p_.lQuadros, nullptr,
                             OBSERVADOR{Guarda, &s}),
                  0);
        EXPECT_EQ(r.vtLinhas[c].vtiSerieCarga, s.vtCarga) << c;
        EXPECT_EQ(r.vtiSerieRoda, s.vtRoda) << c;  // the wheel follows the ground alone
    }
    // The three configs ride differently on the same ground.
    EXPECT_NE(r.vtLinhas[0].vtiSerieCarga, r.vtLinhas[1].vtiSerieCarga);
    EXPECT_NE(r.vtLinhas[0].vtiSerieCarga, r.vtLinhas[2].vtiSerieCarga);
}

// The same numbers on one thread and on several, down to the last bit.
TEST_F(Compara, ResultIndependentOfJobs) {
    CMP_RESULTADO r1, r5;
    p_.iJobs = 1;
    ASSERT_EQ(CMP_Executa(p_, Rodas(), r1), 0);
    p_.iJobs = 5;
    ASSERT_EQ(CMP_Executa(p_, Rodas(), r5), 0);
    ASSERT_EQ(r1.vtSementes, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(r5.vtSementes, r1.vtSementes);
    for (size_t c = 0; c < 3; ++c) {
        const CMP_LINHA &a = r1.vtLinhas[c], &b = r5.vtLinhas[c];
        EXPECT_EQ(a.sNome, b.sNome);
        EXPECT_EQ(a.iModelo, c == 2 ? kFIG_Convencional : kFIG_Fuzzy);
        ASSERT_EQ(a.vtPorSemente.size(), 3u);
        EXPECT_EQ(std::memcmp(a.vtdMedia.data(), b.vtdMedia.data(), a.vtdMedia.size() * 8), 0);
        EXPECT_EQ(std::memcmp(a.vtdDesvio.data(), b.vtdDesvio.data(), a.vtdDesvio.size() * 8), 0);
        EXPECT_EQ(a.vtbMelhor, b.vtbMelhor);
        for (size_t s = 0; s < 3; ++s) {
            for (int k = 0; k < iFIG_Campos; ++k) {
                // Bit for bit, so that NaN equals NaN.
                const double x = vtFIG_Campos[k].pfnValor(a.vtPorSemente[s]);
                const double y = vtFIG_Campos[k].pfnValor(b.vtPorSemente[s]);
                EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << vtFIG_Campos[k].pvtcChave;
            }
        }
    }
}

// Well-formed UTF-8 passes as it is; every byte that does not begin a well-formed sequence
// becomes U+FFFD: a byte that never starts one (80..C1, F5..FF), an overlong form (C0 80,
// E0 80 80, F0 80 80 80), a surrogate (ED A0 80), a code point above U+10FFFF (F4 90 80 80),
// a sequence cut short by the end or by a byte that does not continue it.
TEST(Utf8, MalformedBytesBecomeTheReplacementCharacter) {
    const std::string R = "\xEF\xBF\xBD";
    const struct {
        std::string sEntrada, sSaida;
    } vtCasos[] = {
        {"regras.txt", "regras.txt"},
        {"", ""},
        {"r\xC3\xA9gras \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xED\x9F\xBF",
         "r\xC3\xA9gras \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xED\x9F\xBF"},
        {"r\xE9gras.txt", "r" + R + "gras.txt"},  // Latin-1
        {"\x80", R},
        {"\xFF\xFE", R + R},
        {"\xC0\x80", R + R},
        {"\xC1\xBF", R + R},
        {"\xE0\x80\x80", R + R + R},
        {"\xF0\x80\x80\x80", R + R + R + R},
        {"\xED\xA0\x80", R + R + R},
        {"\xF4\x90\x80\x80", R + R + R + R},
        {"\xF5\x80\x80\x80", R + R + R + R},
        {"a\xE2\x82", "a" + R + R},  // cut by the end
        {"\xE2\x82z", R + R + "z"},  // cut by a byte that does not continue it
        {"\xC3", R},
    };
    for (const auto& c : vtCasos) EXPECT_EQ(TXT_Utf8(c.sEntrada), c.sSaida) << c.sEntrada;
}

}  // namespace
