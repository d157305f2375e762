// The trace format: rows written by the writer read back field for field by the reader beside
// it, and the rows and headers the reader must refuse, each with the field it names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "susp/motor.h"

namespace {

// Everything one FILE* received, as text.
template <typename F>
std::string Escrito(F fEscreve) {
    char* p = nullptr;
    size_t n = 0;
    FILE* pArq = open_memstream(&p, &n);
    fEscreve(pArq);
    std::fclose(pArq);
    std::string s(p, n);
    std::free(p);
    return s;
}

bool MesmosBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

AMOSTRA Comum() {
    AMOSTRA a{};
    a.lQuadro = 7;
    a.lTime = 1000000000;
    a.iMillitm = 350;
    a.iDifInst = 50;
    a.iPosY = 262;
    a.iPosYCarga = 204;
    a.fAcel = 1.5f;
    a.iForcaSusp = 2000;
    a.iDivVel = 10;
    a.iCor = 4;
    return a;
}

// A row as the writer gives it, without its line end, for the reader to take apart.
std::string Linha(const AMOSTRA& a) {
    std::string s = Escrito([&](FILE* p) { TracoLinha(p, a); });
    EXPECT_EQ(s.back(), '\n');
    s.pop_back();
    return s;
}

TEST(Traco, HeaderIsTheColumnNamesAndTheReaderTakesItWhole) {
    const std::string sCabecalho = Escrito(TracoCabecalho);
    ASSERT_EQ(sCabecalho.back(), '\n');
    const std::string sLinha = sCabecalho.substr(0, sCabecalho.size() - 1);
    // The columns the trace has always had, in order.
    EXPECT_EQ(sLinha,
              "frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,"
              "fAcelFinal,fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,"
              "iTipoSusp,iDivVel,iIrregular,ixInicioChao,ixInicioOscil,cor");
    EXPECT_TRUE(TracoEhCabecalho(sLinha));

    const std::string vtRecusados[] = {
        "",
        sLinha + ",",
        sLinha.substr(0, sLinha.size() - 4),     // no cor
        sLinha + ",cor",                         // one column too many
        "Frame" + sLinha.substr(5),              // case counts
        std::string(sLinha).insert(5, " "),      // a blank is part of a name
        sLinha + std::string(1, '\0') + "x",     // a NUL does not end the line
        std::string(sLinha).replace(5, 1, ";"),  // another separator
    };
    for (const std::string& s : vtRecusados) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(TracoEhCabecalho(s));
    }
}

// Rows with the values the store can hold at its edges come back bit for bit, negative zero and
// subnormals included.
TEST(Traco, EveryRowReadsBackAsWritten) {
    constexpr float kMin = std::numeric_limits<float>::denorm_min();
    std::vector<AMOSTRA> v(4, Comum());
    v[0].fAcel = 102.283554f;  // takes nine digits to come back
    v[1].lQuadro = INT32_MAX;
    v[1].lTime = INT32_MIN;
    v[1].iPosY = INT16_MIN;
    v[1].iPosYCarga = INT16_MAX;
    v[1].fAcel = -0.0f;
    v[1].fAcelFinal = kMin;
    v[1].fVelCarga = -std::numeric_limits<float>::max();
    v[1].iForcaSusp = -4000;
    v[1].lTZeroAmort = INT32_MAX;
    v[1].iTipoSusp = 1;
    v[2].fAmpAmort = 0.1f;
    v[2].fAAnterior = -kMin;
    v[2].fPhiAmort = -3.14f * 0.35f;
    v[2].ixInicioChao = 639;
    v[2].ixInicioOscil = 299;
    v[2].iCor = 1;
    v[3].fAcel = std::nextafter(1.0f, 2.0f);
    v[3].fAcelFinal = 1e-38f;
    v[3].iIrregular = -1;
    for (const AMOSTRA& a : v) {
        std::string s = Linha(a);
        SCOPED_TRACE(s);
        AMOSTRA b{};
        ASSERT_EQ(TracoLeLinha(s.data(), b), nullptr);
        EXPECT_EQ(b.lQuadro, a.lQuadro);
        EXPECT_EQ(b.lTime, a.lTime);
        EXPECT_EQ(b.iMillitm, a.iMillitm);
        EXPECT_EQ(b.iDifInst, a.iDifInst);
        EXPECT_EQ(b.iInstante, a.iInstante);
        EXPECT_EQ(b.iPosY, a.iPosY);
        EXPECT_EQ(b.iPosYCarga, a.iPosYCarga);
        EXPECT_EQ(b.iPosPneu, a.iPosPneu);
        EXPECT_EQ(b.iVel, a.iVel);
        EXPECT_TRUE(MesmosBits(b.fAcel, a.fAcel));
        EXPECT_TRUE(MesmosBits(b.fAcelFinal, a.fAcelFinal));
        EXPECT_TRUE(MesmosBits(b.fVelCarga, a.fVelCarga));
        EXPECT_EQ(b.iForcaSusp, a.iForcaSusp);
        EXPECT_TRUE(MesmosBits(b.fAmpAmort, a.fAmpAmort));
        EXPECT_TRUE(MesmosBits(b.fAAnterior, a.fAAnterior));
        EXPECT_TRUE(MesmosBits(b.fPhiAmort, a.fPhiAmort));
        EXPECT_EQ(b.lTZeroAmort, a.lTZeroAmort);
        EXPECT_EQ(b.iTipoSusp, a.iTipoSusp);
        EXPECT_EQ(b.iDivVel, a.iDivVel);
        EXPECT_EQ(b.iIrregular, a.iIrregular);
        EXPECT_EQ(b.ixInicioChao, a.ixInicioChao);
        EXPECT_EQ(b.ixInicioOscil, a.ixInicioOscil);
        EXPECT_EQ(b.iCor, a.iCor);
    }
}

// Field k of a good row replaced by sValor.
std::string Troca(int k, const std::string& sValor) {
    std::string s = Linha(Comum());
    size_t i = 0;
    for (int n = 0; n < k; ++n) i = s.find(',', i) + 1;
    const size_t j = s.find(',', i);
    return s.replace(i, j == std::string::npos ? std::string::npos : j - i, sValor);
}

TEST(Traco, BadRowsNameTheirFirstBadField) {
    struct CASO {
        std::string sLinha;
        const char* pvtcCampo;
    };
    const std::string sBoa = Linha(Comum());
    const CASO vtCasos[] = {
        {sBoa + ",4", "(campos demais)"},
        {sBoa.substr(0, sBoa.rfind(',')), "(campos de menos)"},
        {"", "(campos de menos)"},
        {Troca(0, "0"), "frame"},  // frames count from 1
        {Troca(0, "2147483648"), "frame"},
        {Troca(1, "-2147483649"), "time"},
        {Troca(5, "32768"), "iPosY"},
        {Troca(6, "-32769"), "iPosYCarga"},
        {Troca(8, ""), "iVel"},
        {Troca(8, "1.0"), "iVel"},  // a whole field takes no fraction
        {Troca(9, "1.5x"), "fAcel"},
        {Troca(10, ""), "fAcelFinal"},
        {Troca(12, "2000.5"), "iForcaSusp"},
        {Troca(15, "nan?"), "fPhiAmort"},
        {Troca(16, "1e3"), "lTZeroAmort"},
        {Troca(17, "2"), "iTipoSusp"},  // 0 fuzzy, 1 conventional
        {Troca(17, "-1"), "iTipoSusp"},
        {Troca(22, "4 "), "cor"},
        // The first bad one is named when several are.
        {Troca(3, "x").replace(0, 1, "0"), "frame"},
    };
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.sLinha);
        std::string s = c.sLinha;
        AMOSTRA a{};
        const char* pvtc = TracoLeLinha(s.data(), a);
        ASSERT_NE(pvtc, nullptr);
        EXPECT_STREQ(pvtc, c.pvtcCampo);
    }
}

}  // namespace
