// The scene's and the panel's fast paths against their plain readings: the sprites put as blocks
// against the pixel-by-pixel loop, the ground band against its lines column by column, the
// panel's number formats against printf value for value, and the whole panel text against its
// formatted writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

// ---- Number formats ----

std::string ComPrintf(double d, int iDecimais, bool bSinal) {
    char vtc[400];
    std::snprintf(vtc, sizeof vtc, bSinal ? "%+.*f" : "%.*f", iDecimais, d);
    return vtc;
}

std::string ComPainel(double d, int iDecimais, bool bSinal) {
    char vtc[kPainelMaxFixo + 1];
    char* pFim = PainelFixo(vtc, d, iDecimais, bSinal);
    return std::string(vtc, pFim);
}

// Every format the panel uses, on one value.
void ConfereValor(double d) {
    for (const int iDec : {1, 3, 6}) {
        for (const bool bSinal : {false, true}) {
            ASSERT_EQ(ComPainel(d, iDec, bSinal), ComPrintf(d, iDec, bSinal))
                << "value " << std::hexfloat << d << " decimals " << iDec << " sign " << bSinal;
        }
    }
}

TEST(FormatoDoPainel, EdgeValuesPrintAsPrintfDoes) {
    const double kInf = std::numeric_limits<double>::infinity();
    const double vtdCasos[] = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.05,
                               -0.05,
                               0.25,
                               0.35,
                               0.45,
                               0.0625,
                               0.1875,
                               0.0005,
                               0.00049999,
                               0.9999995,
                               0.95,
                               -0.95,
                               9.95,
                               99.95,
                               0.0000005,
                               0.0000015,
                               1e-7,
                               -1e-7,
                               1e-300,
                               -1e-300,
                               4.9406564584124654e-324,
                               2.2250738585072014e-308,
                               1099511627775.75,
                               1099511627776.0,
                               -1099511627776.0,
                               1e15,
                               1e20,
                               1e300,
                               -1e300,
                               1.7976931348623157e308,
                               kInf,
                               -kInf,
                               std::nan(""),
                               -std::nan(""),
                               3.4028234663852886e38,
                               12000.0,
                               -4000.0,
                               0.055,
                               0.054999999,
                               static_cast<double>(0.055f),
                               static_cast<double>(0.1f),
                               static_cast<double>(-0.3f)};
    for (const double d : vtdCasos) ConfereValor(d);
}

// A value exactly half-way between two outputs goes to the even one: k/2 units of 10^-n that
// binary holds exactly (quarters for one decimal, sixteenths for three, 1/128 for six).
TEST(FormatoDoPainel, ExactTiesRoundToEven) {
    for (int k = -4000; k <= 4000; ++k) {
        ConfereValor(k / 4.0);
        ConfereValor(k / 16.0);
        ConfereValor(k / 128.0);
        ConfereValor(k / 1024.0 + 1000.0);
    }
}

// Floats, as the panel's fields are: all of them near the values a run shows, then a random
// sample of every exponent, plus random doubles.
TEST(FormatoDoPainel, FloatsAndDoublesPrintAsPrintfDoes) {
    for (uint32_t u = 0; u < 0x40000000u; u += 4099) {  // from 0 up to 2, either sign
        ConfereValor(std::bit_cast<float>(u));
        ConfereValor(std::bit_cast<float>(u | 0x80000000u));
    }
    std::mt19937_64 tGerador(12);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t u = static_cast<uint32_t>(tGerador());
        ConfereValor(std::bit_cast<float>(u));
        if (i % 3 == 0) ConfereValor(std::bit_cast<double>(tGerador()));
    }
}

TEST(FormatoDoPainel, IntegersWithWidthPrintAsPrintfDoes) {
    const int viCasos[] = {0,
                           1,
                           -1,
                           9,
                           10,
                           99,
                           100,
                           999,
                           1000,
                           -9,
                           -10,
                           -99,
                           -100,
                           32767,
                           -32768,
                           std::numeric_limits<int>::max(),
                           std::numeric_limits<int>::min()};
    for (const int i : viCasos) {
        for (const int iLargura : {0, 3}) {
            char vtcRef[32], vtc[32];
            std::snprintf(vtcRef, sizeof vtcRef, "%*d", iLargura, i);
            *PainelInteiro(vtc, i, iLargura) = '\0';
            EXPECT_STREQ(vtc, vtcRef) << i << " width " << iLargura;
        }
    }
}

// ---- The whole panel ----

// The panel as its formatted writes print it.
std::string PainelComPrintf(const ESTADOANIMA& e) {
    char* pTexto = nullptr;
    size_t iTam = 0;
    FILE* p = open_memstream(&pTexto, &iTam);
    if (e.iFormato == 1 && e.iTipoSusp == 0) {
        static const char* const kRotulos[5] = {" NG", " NP", "  Z", " PP", " PG"};
        std::fputs("Regras:\n", p);
        std::fputs("   \\ NG | NP | Z  | PP | PG  pos\n", p);
        for (int i = 0; i < 5; ++i) {
            std::fprintf(p, "%s|%+.1f|%+.1f|%+.1f|%+.1f|%+.1f    \n", kRotulos[i], vtfPerts[i][0],
                         vtfPerts[i][1], vtfPerts[i][2], vtfPerts[i][3], vtfPerts[i][4]);
        }
    } else {
        std::fputs("\n\n\n\n\n\n\n", p);
    }
    if (e.iTipoSusp == 0) {
        std::fprintf(p, "\r%76s\rPC=%d, aC=%.3f, vC=%.3f, f=%d, aP=%.3f, vP=%d, dt=%.3f\n", "",
                     e.iPosPneu, e.fAcelFinal, e.fVelCarga, e.iForcaSusp, e.fAcel, e.iVel, e.fDt);
        std::fprintf(p, "\rForcas: %+.1f %+.1f %+.1f %+.1f %+.1f   \n", vtfForcas[0], vtfForcas[1],
                     vtfForcas[2], vtfForcas[3], vtfForcas[4]);
        std::fprintf(p, "\rVar. vert. solo: %3d, espaco estavel min.: %3d   ", iChaoVertVar,
                     iChaoMinComp);
    } else {
        std::fprintf(p, "\r%76s\rPC=%f, amp=%f, dt=%f\n%38s\r", "", e.fAcelFinal, e.fAmpAmort,
                     e.fDt, "");
    }
    std::fclose(p);
    std::string vtcTexto(pTexto, iTam);
    std::free(pTexto);
    return vtcTexto;
}

std::string PainelMostrado(const ESTADOANIMA& e) {
    char* pTexto = nullptr;
    size_t iTam = 0;
    FILE* p = open_memstream(&pTexto, &iTam);
    FILE* pSaida = stdout;
    stdout = p;
    MostraPainel(e);
    stdout = pSaida;
    std::fclose(p);
    std::string vtcTexto(pTexto, iTam);
    std::free(pTexto);
    return vtcTexto;
}

TEST(Painel, TextIsThatOfItsFormattedWrites) {
    std::mt19937_64 tGerador(7);
    auto Real = [&]() -> float {
        switch (tGerador() % 6) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return static_cast<float>(static_cast<int>(tGerador() % 9) - 4) / 4.0f;
            case 3:
                return std::bit_cast<float>(static_cast<uint32_t>(tGerador()));
            default:
                return std::ldexp(static_cast<float>(tGerador() % 100000) - 50000.0f,
                                  static_cast<int>(tGerador() % 40) - 30);
        }
    };
    auto Inteiro = [&]() { return static_cast<int16_t>(tGerador()); };
    for (int i = 0; i < 3000; ++i) {
        ESTADOANIMA e{};
        e.iTipoSusp = static_cast<int16_t>(tGerador() % 2);
        e.iFormato = static_cast<int16_t>(tGerador() % 2);
        e.iPosPneu = Inteiro();
        e.iForcaSusp = Inteiro();
        e.iVel = Inteiro();
        e.fAcelFinal = Real();
        e.fVelCarga = Real();
        e.fAcel = Real();
        e.fDt = Real();
        e.fAmpAmort = Real();
        for (auto& vtfLinha : vtfPerts) {
            for (float& f : vtfLinha) f = Real();
        }
        for (float& f : vtfForcas) f = Real();
        iChaoVertVar = Inteiro();
        iChaoMinComp = Inteiro();
        ASSERT_EQ(PainelMostrado(e), PainelComPrintf(e)) << "case " << i;
    }
    iChaoVertVar = 10;
    iChaoMinComp = 60;
}

// ---- Sprites ----

struct SPRITE {
    std::vector<uint8_t> vtuMemoria;
    IMAGEMGRF* p() { return reinterpret_cast<IMAGEMGRF*>(vtuMemoria.data()); }
};

// A sprite of the given size with random pixel bytes; lTam bytes of room (the loader's W x H
// unless given).
SPRITE Sprite(int W, int H, std::mt19937_64& tGerador, int64_t lTam = -1) {
    if (lTam < 0) lTam = static_cast<int64_t>(W) * H;
    SPRITE s;
    s.vtuMemoria.resize(sizeof(IMAGEMGRF) + static_cast<size_t>(lTam));
    IMAGEMGRF* p = s.p();
    p->iDimX = static_cast<int16_t>(W);
    p->iDimY = static_cast<int16_t>(H);
    p->lTamPixels = static_cast<uint32_t>(lTam);
    p->vtPixels = s.vtuMemoria.data() + sizeof(IMAGEMGRF);
    for (int64_t i = 0; i < lTam; ++i) p->vtPixels[i] = static_cast<uint8_t>(tGerador());
    return s;
}

std::vector<uint8_t> Tela() {
    const uint8_t* p = PLT_Tela();
    return std::vector<uint8_t>(p, p + 640 * 480);
}

// The same screen before each drawing: stripes of every colour.
void FundoListrado() {
    for (int x = 0; x < 640; x += 4) {
        setfillstyle(1, (x / 4) & 15);
        bar(x, 0, x + 3, 479);
    }
}

class Sprites : public testing::Test {
  protected:
    void SetUp() override {
        PLT_UsaHeadless();
        int iDriver = 0, iModo = 0;
        initgraph(&iDriver, &iModo, "");
        ASSERT_GE(iDriver, 0);
    }
    void TearDown() override { closegraph(); }
};

struct CASO_SPRITE {
    int W, H, Wl, Hl;
    int iPosY, iPosYCarga;
    int iMaxX, iMaxY;
    int64_t lTamRoda, lTamCarga;  // -1: the loader's W x H
};

// Both drawings from the same screen: the same pixels and the same stream cursors.
void ConfereSprites(const CASO_SPRITE& c, std::mt19937_64& tGerador) {
    SPRITE tRoda = Sprite(c.W, c.H, tGerador, c.lTamRoda);
    SPRITE tCarga = Sprite(c.Wl, c.Hl, tGerador, c.lTamCarga);
    ESTADOANIMA e{};
    e.pImagem = tRoda.p();
    e.pImgOrigem = tCarga.p();
    e.iPosY = static_cast<int16_t>(c.iPosY);
    e.iPosYCarga = static_cast<int16_t>(c.iPosYCarga);
    e.iMaxX = static_cast<int16_t>(c.iMaxX);
    e.iMaxY = static_cast<int16_t>(c.iMaxY);

    FundoListrado();
    ESTADOANIMA ePixel = e;
    DesenhaDuasImagensPorPixel(ePixel);
    const std::vector<uint8_t> vtuPorPixel = Tela();
    // Twice: the second drawing may reuse the blocks of the first.
    for (int iVez = 0; iVez < 2; ++iVez) {
        FundoListrado();
        ESTADOANIMA eBloco = e;
        DesenhaDuasImagens(eBloco);
        const std::vector<uint8_t> vtuBloco = Tela();
        for (int i = 0; i < 640 * 480; ++i) {
            ASSERT_EQ(vtuBloco[i], vtuPorPixel[i])
                << "pixel (" << i % 640 << ", " << i / 640 << "), drawing " << iVez;
        }
        EXPECT_EQ(eBloco.iTemp, ePixel.iTemp);
        EXPECT_EQ(eBloco.iDesloc, ePixel.iDesloc);
        EXPECT_EQ(eBloco.ixOrigem, ePixel.ixOrigem);
        EXPECT_EQ(eBloco.iDeslocOrigem, ePixel.iDeslocOrigem);
        EXPECT_EQ(eBloco.ixX, ePixel.ixX);
        EXPECT_EQ(eBloco.ixY, ePixel.ixY);
    }
}

// A sprite whose bytes change where it lies is drawn with its new bytes.
TEST_F(Sprites, ChangedBytesAreDrawnAnew) {
    std::mt19937_64 tGerador(5);
    SPRITE tRoda = Sprite(38, 38, tGerador);
    SPRITE tCarga = Sprite(40, 38, tGerador);
    ESTADOANIMA e{};
    e.pImagem = tRoda.p();
    e.pImgOrigem = tCarga.p();
    e.iPosY = 250;
    e.iPosYCarga = 200;
    e.iMaxX = 639;
    e.iMaxY = 479;
    for (int iVez = 0; iVez < 4; ++iVez) {
        IMAGEMGRF* p = iVez % 2 == 0 ? tRoda.p() : tCarga.p();
        p->vtPixels[static_cast<size_t>(tGerador() % 700)] ^= 0x5A;
        FundoListrado();
        ESTADOANIMA ePixel = e;
        DesenhaDuasImagensPorPixel(ePixel);
        const std::vector<uint8_t> vtuPorPixel = Tela();
        FundoListrado();
        ESTADOANIMA eBloco = e;
        DesenhaDuasImagens(eBloco);
        ASSERT_EQ(Tela(), vtuPorPixel) << "change " << iVez;
    }
}

TEST_F(Sprites, BlocksDrawWhatThePixelLoopDraws) {
    std::mt19937_64 tGerador(3);
    const CASO_SPRITE vtCasos[] = {
        {38, 38, 40, 38, 250, 200, 639, 479, -1, -1},  // the committed sprites' sizes
        {38, 38, 40, 38, 200, 250, 639, 479, -1, -1},  // the load below the wheel
        {38, 38, 40, 38, 230, 230, 639, 479, -1, -1},  // both at the same row
        {38, 38, 40, 38, 240, 220, 639, 479, -1, -1},  // boxes overlapping
        {37, 20, 13, 30, 100, 90, 639, 479, -1, -1},   // odd widths: sheared rows
        {1, 5, 1, 5, 10, 5, 639, 479, -1, -1},         // one pixel wide
        {5, 7, 9, 3, 10, 5, 639, 479, -1, -1},         // load wider than the wheel's loop
        {6, 6, 7, 9, 10, 5, 639, 479, -1, -1},         // load taller than the wheel
        {62, 64, 64, 64, 300, 260, 639, 479, -1, -1},  // the largest block
        {63, 64, 10, 10, 300, 260, 639, 479, -1, -1},  // one past it: drawn pixel by pixel
        {38, 38, 40, 38, 460, 440, 639, 479, -1, -1},  // the bottom rows fail the clip test
        {38, 38, 40, 38, 500, 470, 639, 479, -1, -1},  // every row fails it
        {38, 38, 40, 38, -20, -30, 639, 479, -1, -1},  // above the screen
        {38, 38, 40, 38, 250, 200, 320, 479, -1, -1},  // columns past iMaxX fail it
        {38, 38, 40, 38, 250, 200, 299, 479, -1, -1},  // every column fails it
        {38, 38, 40, 38, 250, 200, 639, 260, -1, -1},  // a smaller iMaxY
        {38, 38, 40, 38, 250, 200, 639, 479, 100, 7},  // rooms shorter than the streams
        {9, 9, 9, 9, 250, 200, 639, 479, 0, 0},        // no room at all: every colour 0
    };
    for (const CASO_SPRITE& c : vtCasos) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " load " << c.Wl << "x" << c.Hl
                                        << " at " << c.iPosY << "," << c.iPosYCarga);
        ConfereSprites(c, tGerador);
    }
    for (int i = 0; i < 300; ++i) {
        CASO_SPRITE c{};
        c.W = 1 + static_cast<int>(tGerador() % 64);
        c.H = 1 + static_cast<int>(tGerador() % 66);
        c.Wl = 1 + static_cast<int>(tGerador() % 70);
        c.Hl = 1 + static_cast<int>(tGerador() % 70);
        c.iPosY = static_cast<int>(tGerador() % 560) - 40;
        c.iPosYCarga = static_cast<int>(tGerador() % 560) - 40;
        c.iMaxX = tGerador() % 4 == 0 ? 280 + static_cast<int>(tGerador() % 80) : 639;
        c.iMaxY = tGerador() % 4 == 0 ? 200 + static_cast<int>(tGerador() % 280) : 479;
        c.lTamRoda = tGerador() % 5 == 0 ? static_cast<int64_t>(tGerador() % 2000) : -1;
        c.lTamCarga = tGerador() % 5 == 0 ? static_cast<int64_t>(tGerador() % 2000) : -1;
        SCOPED_TRACE(testing::Message() << "random case " << i);
        ConfereSprites(c, tGerador);
    }
}

// ---- Ground band ----

// The band as the column pass drew it column by column with line: a white stroke (from row 200,
// or from just below last frame's wheel) and the ground line joining the column's element to the
// one before it, the head to the newest in column 0.
void FaixaPorLinhas(const ESTADOANIMA& e) {
    const int W = e.pImagem->iDimX, H = e.pImagem->iDimY;
    for (int x = 0; x <= e.iMaxX; ++x) {
        const int ix = (ixInicioChao + x) % (e.iMaxX + 1);
        setcolor(15);
        line(x, x < 300 || x >= 300 + W ? 200 : e.iPosYAnterior + H, x, 300);
        setcolor(0);
        const int p = ix == 0 ? e.iMaxX : ix - 1;
        line(x, std::min(pvtiChao[ix], pvtiChao[p]), x, std::max(pvtiChao[ix], pvtiChao[p]));
    }
    setcolor(15);
}

struct CASO_FAIXA {
    int ixInicio, W, H, iPosYAnterior;
};

// Frames of the band over one screen, the ground scrolling and changing here and there as in the
// run, drawn both ways from the same screen: the same pixels after every frame.
TEST_F(Sprites, GroundBandDrawsWhatItsColumnLinesDraw) {
    const CASO_FAIXA vtCasos[] = {
        {0, 38, 38, 262},    // the head at 0: column 0 joins element 0 to 639
        {639, 38, 38, 262},  // the ring wraps after column 0
        {311, 38, 38, 262},  // it wraps under the wheel
        {5, 0, 38, 262},     // no wheel columns
        {5, 400, 10, 150},   // wheel columns past the screen's edge, the band reversed
        {5, 38, 38, 300},    // the band one row long under the wheel
        {5, 38, 38, -900},   // from above the screen
        {5, 38, 38, 900},    // from below it: reversed, clipped
    };
    std::mt19937_64 tGerador(11);
    std::vector<int16_t> vtiAnel(640);
    int16_t* const pAntes = pvtiChao;
    const int16_t ixAntes = ixInicioChao;
    for (const CASO_FAIXA& c : vtCasos) {
        SCOPED_TRACE(testing::Message() << "head " << c.ixInicio << " wheel " << c.W << "x" << c.H
                                        << " from " << c.iPosYAnterior);
        SPRITE tRoda = Sprite(c.W, c.H, tGerador);
        ESTADOANIMA e{};
        e.pImagem = tRoda.p();
        e.iPosYAnterior = static_cast<int16_t>(c.iPosYAnterior);
        e.iMaxX = 639;
        e.iMaxY = 479;
        // A smooth ground with steps, some of it off the band and a few rows off the screen.
        int iRow = 250;
        for (int16_t& i : vtiAnel) {
            iRow = std::clamp(iRow + static_cast<int>(tGerador() % 9) - 4, 150, 350);
            if (tGerador() % 50 == 0) iRow = static_cast<int>(tGerador() % 520) - 20;
            i = static_cast<int16_t>(iRow);
        }
        pvtiChao = vtiAnel.data();
        std::vector<std::vector<uint8_t>> vtvtuTelas[2];
        for (int iModo = 0; iModo < 2; ++iModo) {
            std::mt19937_64 tQuadros(c.ixInicio);
            std::vector<int16_t> vtiCopia = vtiAnel;
            pvtiChao = vtiCopia.data();
            ixInicioChao = static_cast<int16_t>(c.ixInicio);
            FundoListrado();
            for (int iQuadro = 0; iQuadro < 6; ++iQuadro) {
                if (iModo == 0) {
                    DesenhaFaixaChao(e);
                } else {
                    FaixaPorLinhas(e);
                }
                vtvtuTelas[iModo].push_back(Tela());
                ixInicioChao = static_cast<int16_t>((ixInicioChao + tQuadros() % 3) % 640);
                vtiCopia[tQuadros() % 640] = static_cast<int16_t>(150 + tQuadros() % 200);
                if (iQuadro == 3) {  // something else drawn over part of the band
                    setfillstyle(1, 4);
                    bar(100, 240, 140, 260);
                    setfillstyle(1, 15);
                }
            }
        }
        for (size_t q = 0; q < vtvtuTelas[0].size(); ++q) {
            for (int i = 0; i < 640 * 480; ++i) {
                ASSERT_EQ(vtvtuTelas[0][q][i], vtvtuTelas[1][q][i])
                    << "frame " << q << " pixel (" << i % 640 << ", " << i / 640 << ")";
            }
        }
    }
    pvtiChao = pAntes;
    ixInicioChao = ixAntes;
}

}  // namespace
