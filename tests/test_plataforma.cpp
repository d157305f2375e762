// The platform layer on the headless backend: drawing and clipping, flood fill, the console
// and the standard streams through it, the tick clock, the input script, keys and line input,
// the screenshot and the text dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/platform/backend.h"
#include "graph/platform/plataforma.h"

namespace {

// While graphics is on, gtest's own report goes to the console; failures are also written to
// stderr, which the layer copies to the real standard error.
bool bGraficoLigado = false;
class RelataNoErro : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& tR) override {
        if (bGraficoLigado && tR.failed()) {
            std::fprintf(stderr, "%s:%d: %s\n", tR.file_name() ? tR.file_name() : "?",
                         tR.line_number(), tR.summary());
        }
    }
};
const bool bRelata = (testing::UnitTest::GetInstance()->listeners().Append(new RelataNoErro), true);

uint8_t Px(int x, int y) {
    return PLT_Tela()[y * 640 + x];
}

int Conta(uint8_t uCor) {
    int n = 0;
    for (int i = 0; i < 640 * 480; ++i) n += PLT_Tela()[i] == uCor;
    return n;
}

std::set<std::pair<int, int>> PixelsDaCor(uint8_t uCor) {
    std::set<std::pair<int, int>> tPontos;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (Px(x, y) == uCor) tPontos.emplace(x, y);
        }
    }
    return tPontos;
}

std::string Temporario(const std::string& vtcNome) {
    return testing::TempDir() + "plataforma_" + std::to_string(getpid()) + "_" + vtcNome;
}

void Grava(const std::string& vtcArq, const std::string& vtcConteudo) {
    std::ofstream tArq(vtcArq, std::ios::binary);
    tArq << vtcConteudo;
}

std::string Le(const std::string& vtcArq) {
    std::ifstream tArq(vtcArq, std::ios::binary);
    std::stringstream tFluxo;
    tFluxo << tArq.rdbuf();
    return tFluxo.str();
}

// What a call writes on file descriptor iFd (1 or 2), at the descriptor level.
template <typename F>
std::string CapturaFd(int iFd, F fnFaz) {
    const std::string vtcArq = Temporario("captura" + std::to_string(iFd));
    std::fflush(nullptr);
    const int iSalvo = dup(iFd);
    const int iNovo = open(vtcArq.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(iNovo, iFd);
    close(iNovo);
    fnFaz();
    std::fflush(nullptr);
    dup2(iSalvo, iFd);
    close(iSalvo);
    const std::string vtcTexto = Le(vtcArq);
    std::remove(vtcArq.c_str());
    return vtcTexto;
}

// The font read straight from Debian's file, to check the converted table against.
std::vector<uint8_t> FonteDeReferencia() {
    gzFile pArq = gzopen(SUSP_FONTE_VGA, "rb");
    EXPECT_NE(pArq, nullptr);
    if (pArq == nullptr) return {};
    std::vector<uint8_t> vtuDados(4 + 256 * 16);
    const int iLido = gzread(pArq, vtuDados.data(), static_cast<unsigned>(vtuDados.size()));
    gzclose(pArq);
    EXPECT_EQ(iLido, static_cast<int>(vtuDados.size()));
    EXPECT_EQ(vtuDados[0], 0x36);
    EXPECT_EQ(vtuDados[1], 0x04);
    EXPECT_EQ(vtuDados[3], 16);
    return std::vector<uint8_t>(vtuDados.begin() + 4, vtuDados.end());
}

class Plataforma : public testing::Test {
  protected:
    // One headless session, with the script given (none when empty).
    void Liga(const std::string& vtcRoteiro = "") {
        PLT_UsaHeadless();
        if (!vtcRoteiro.empty()) {
            const std::string vtcArq = Temporario("roteiro");
            Grava(vtcArq, vtcRoteiro);
            ASSERT_EQ(PLT_CarregaRoteiro(vtcArq.c_str()), 0);
            std::remove(vtcArq.c_str());
        }
        int iDriver = 0, iModo = 0;
        initgraph(&iDriver, &iModo, "");
        ASSERT_GE(iDriver, 0);
        EXPECT_EQ(iModo, 2);
        bGraficoLigado = true;
    }
    void Desliga() {
        closegraph();
        bGraficoLigado = false;
    }
    void TearDown() override { Desliga(); }

    // The cell under (iCol, iLin) as the text grid keeps it.
    static char Celula(int iCol, int iLin) { return PLT_LinhaConsole(iLin)[iCol - 1]; }
};

// ---- Drawing and clipping ----

struct CASO_BAR {
    int l, t, r, b;
    int x0, y0, x1, y1;  // the rectangle expected on the screen; x0 > x1 when none
};

TEST_F(Plataforma, BarFillsItsEdgesAndClips) {
    const CASO_BAR vtCasos[] = {
        {10, 20, 30, 40, 10, 20, 30, 40},
        {30, 40, 10, 20, 10, 20, 30, 40},  // corners swapped
        {30, 20, 10, 40, 10, 20, 30, 40},  // one pair swapped
        {5, 5, 5, 5, 5, 5, 5, 5},
        {-5, -5, 3, 2, 0, 0, 3, 2},
        {630, 470, 700, 500, 630, 470, 639, 479},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 639, 479},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 639, 479},
        {640, 0, 700, 10, 1, 0, 0, 0},
        {-10, -10, -1, 100, 1, 0, 0, 0},
        {0, 480, 639, INT_MAX, 1, 0, 0, 0},
    };
    Liga();
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
        setfillstyle(1, 0);
        bar(0, 0, 639, 479);
        setcolor(4);  // a bar has no outline: the drawing colour must not show
        setfillstyle(1, 9);
        bar(c.l, c.t, c.r, c.b);
        const int iArea = c.x0 > c.x1 ? 0 : (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1);
        EXPECT_EQ(Conta(9), iArea);
        EXPECT_EQ(Conta(0), 640 * 480 - iArea);
        if (iArea > 0) {
            EXPECT_EQ(Px(c.x0, c.y0), 9);
            EXPECT_EQ(Px(c.x1, c.y1), 9);
        }
    }
}

TEST_F(Plataforma, EmptyPatternFillsWithZeroOtherPatternsSolid) {
    Liga();
    setfillstyle(1, 15);
    bar(0, 0, 639, 479);
    setfillstyle(0, 9);
    bar(10, 10, 19, 19);
    EXPECT_EQ(Conta(0), 100);
    setfillstyle(7, 12);  // a hatch pattern number: solid here
    bar(10, 10, 19, 19);
    EXPECT_EQ(Conta(12), 100);
}

TEST_F(Plataforma, StartStateIsClearedWithWhiteSolidFill) {
    Liga();
    EXPECT_EQ(Conta(0), 640 * 480);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    line(0, 0, 9, 0);
    bar(0, 2, 9, 2);
    EXPECT_EQ(Conta(15), 20);
}

struct CASO_LINHA {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> tPontos;
};

TEST_F(Plataforma, LineDrawsBothEndsInEitherDirection) {
    const std::vector<CASO_LINHA> vtCasos = {
        {3, 4, 3, 8, {{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}}},
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {7, 7, 7, 7, {{7, 7}}},
        // Slope 1/2: the exact line passes half-way at x = 1 and x = 3; a half goes to the
        // larger coordinate, whichever end the line starts from.
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // Steep: x = 1 + y / 4 rounded, a half to the larger x.
        {1, 0, 2, 4, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}},
        {5, 5, 1, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {0, 4, 4, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        // Crossing the edges: only the part on the screen.
        {-10, 5, 3, 5, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}},
        {636, 100, 650, 100, {{636, 100}, {637, 100}, {638, 100}, {639, 100}}},
        {-3, -3, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {637, 477, 645, 485, {{637, 477}, {638, 478}, {639, 479}}},
        {-5, 0, -5, 10, {}},
    };
    Liga();
    for (const auto& c : vtCasos) {
        for (const bool bInvertida : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2
                                            << (bInvertida ? " reversed" : ""));
            setfillstyle(1, 0);
            bar(0, 0, 639, 479);
            setcolor(14);
            if (bInvertida) {
                line(c.x2, c.y2, c.x1, c.y1);
            } else {
                line(c.x1, c.y1, c.x2, c.y2);
            }
            EXPECT_EQ(PixelsDaCor(14), c.tPontos);
        }
    }
}

TEST_F(Plataforma, LineWithHugeCoordinatesClips) {
    Liga();
    setcolor(3);
    line(INT_MIN, 0, INT_MAX, 0);
    EXPECT_EQ(Conta(3), 640);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(Px(x, 0), 3);

    setfillstyle(1, 0);
    bar(0, 0, 639, 479);
    line(7, INT_MAX, 7, INT_MIN);
    EXPECT_EQ(Conta(3), 480);
    for (int y = 0; y < 480; ++y) ASSERT_EQ(Px(7, y), 3);

    // Slope exactly 1 from corner to corner of the int range: y = x on the screen.
    bar(0, 0, 639, 479);
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(Conta(3), 480);
    for (int k = 0; k < 480; ++k) ASSERT_EQ(Px(k, k), 3);

    // Steep, entering at the top: x = 100 + round((y + 50) / 10), one pixel a row.
    bar(0, 0, 639, 479);
    line(100, -50, 110, 50);
    EXPECT_EQ(Conta(3), 51);
    EXPECT_EQ(Px(105, 0), 3);  // (0 + 50) / 10 = 5: exact
    EXPECT_EQ(Px(106, 5), 3);  // 55 / 10 = 5.5: a half, to the larger x
    EXPECT_EQ(Px(110, 50), 3);
}

TEST_F(Plataforma, PutpixelClipsAndKeepsTheLowFourBits) {
    Liga();
    const int vtiFora[][2] = {{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {INT_MIN, INT_MAX}};
    for (const auto& p : vtiFora) putpixel(p[0], p[1], 5);
    EXPECT_EQ(Conta(0), 640 * 480);
    putpixel(639, 479, 5);
    putpixel(0, 0, 16 + 2);
    EXPECT_EQ(Px(639, 479), 5);
    EXPECT_EQ(Px(0, 0), 2);
}

// ---- Flood fill ----

TEST_F(Plataforma, FloodfillOfTheClearedScreenTurnsItWhite) {
    Liga();
    floodfill(0, 0, 3);  // what the run does first, with the start-up fill
    EXPECT_EQ(Conta(15), 640 * 480);
}

TEST_F(Plataforma, FloodfillStaysInsideAnOutline) {
    Liga();
    setcolor(4);
    line(100, 100, 200, 100);
    line(200, 100, 200, 150);
    line(200, 150, 100, 150);
    line(100, 150, 100, 100);
    setfillstyle(1, 2);
    floodfill(150, 125, 4);
    EXPECT_EQ(Conta(2), 99 * 49);
    EXPECT_EQ(Conta(4), 2 * 101 + 2 * 49);
    EXPECT_EQ(Px(101, 101), 2);
    EXPECT_EQ(Px(199, 149), 2);
    EXPECT_EQ(Px(99, 125), 0);

    // A fill colour equal to the region's colour, or to the border's, still ends.
    setfillstyle(1, 0);
    floodfill(300, 300, 4);
    EXPECT_EQ(Conta(2), 99 * 49);
    setfillstyle(1, 4);
    floodfill(150, 125, 4);
    EXPECT_EQ(Conta(4), 101 * 51);

    // A seed on the border colour or off the screen fills nothing.
    setfillstyle(1, 6);
    floodfill(100, 100, 4);
    floodfill(-1, 5, 4);
    floodfill(5, 480, 4);
    EXPECT_EQ(Conta(6), 0);
}

TEST_F(Plataforma, FloodfillIsFourConnected) {
    Liga();
    setcolor(4);
    line(0, 10, 10, 0);  // a diagonal: closed for 4-neighbours, open for 8-neighbours
    setfillstyle(1, 2);
    floodfill(0, 0, 4);
    EXPECT_EQ(Conta(2), 55);  // x + y < 10
    EXPECT_EQ(Px(9, 0), 2);
    EXPECT_EQ(Px(10, 1), 0);
}

TEST_F(Plataforma, FloodfillReachesEveryToothOfAComb) {
    Liga();
    // Border columns at every even x below row 0: 320 pockets joined only through row 0,
    // entered from the bottom of one of them.
    setcolor(4);
    for (int x = 0; x < 640; x += 2) line(x, 1, x, 479);
    setfillstyle(1, 2);
    floodfill(1, 479, 4);
    EXPECT_EQ(Conta(2), 640 + 320 * 479);
    EXPECT_EQ(Conta(0), 0);
}

// ---- Console ----

struct CASO_CURSOR {
    int iCol, iLin;  // gotoxy before writing
    std::string vtcTexto;
    int iColX, iLinX;  // where a following 'X' lands
};

TEST_F(Plataforma, ConsoleCursorRules) {
    const std::vector<CASO_CURSOR> vtCasos = {
        {1, 1, "abc", 4, 1},   {80, 1, "a", 1, 2},  // column 80 wraps at once...
        {80, 1, "a\n", 1, 3},                       // ...so a line feed after it skips a row
        {80, 1, "a\r", 1, 2},  {79, 4, "ab", 1, 5},
        {5, 3, "ab\r", 1, 3},  {5, 3, "ab\n", 1, 4},
        {7, 30, "\n", 1, 30},  // no scrolling
        {80, 30, "a", 1, 30},  {1, 1, std::string(160, ' '), 1, 3},
        {5, 2, "\b", 4, 2},    {1, 2, "\b", 1, 2},
        {1, 1, "\t", 2, 1},  // other control bytes are glyphs
        {0, 0, "", 1, 1},    // gotoxy clamps into the grid
        {200, 99, "", 80, 30}, {-5, 2, "", 1, 2},
        {81, 31, "", 80, 30},  {INT_MIN, INT_MAX, "", 1, 30},
    };
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(testing::Message()
                     << "gotoxy(" << c.iCol << "," << c.iLin << ") + \"" << c.vtcTexto << "\"");
        Liga();
        gotoxy(c.iCol, c.iLin);
        std::fputs(c.vtcTexto.c_str(), stdout);
        std::fputs("X", stdout);
        Desliga();
        EXPECT_EQ(Celula(c.iColX, c.iLinX), 'X');
    }
}

TEST_F(Plataforma, ConsoleWrapKeepsTheCharacterInColumn80) {
    Liga();
    gotoxy(80, 1);
    std::printf("ab");
    EXPECT_EQ(Celula(80, 1), 'a');
    EXPECT_EQ(Celula(1, 2), 'b');
    gotoxy(1, 29);
    std::printf("%s", std::string(80, 'a').c_str());  // ends at (1, 30)
    std::printf("%s\n\nb", std::string(80, 'c').c_str());
    // Row 30 was overwritten in place; row 29 did not scroll up.
    EXPECT_STREQ(PLT_LinhaConsole(29), std::string(80, 'a').c_str());
    EXPECT_EQ(std::string(PLT_LinhaConsole(30)), "b" + std::string(79, 'c'));
    EXPECT_STREQ(PLT_LinhaConsole(0), "");
    EXPECT_STREQ(PLT_LinhaConsole(31), "");
}

TEST_F(Plataforma, ConsoleGlyphIsDrawnIntoItsCell) {
    const std::vector<uint8_t> vtuFonte = FonteDeReferencia();
    ASSERT_EQ(vtuFonte.size(), 256u * 16);
    for (const uint8_t uChar : {uint8_t{'A'}, uint8_t{'g'}, uint8_t{1}, uint8_t{0xB1}}) {
        SCOPED_TRACE(int{uChar});
        Liga();
        bar(0, 0, 639, 479);  // white under the text: the cell background must become 0
        gotoxy(3, 2);
        std::putchar(uChar);
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 8; ++c) {
                const bool bAceso = (vtuFonte[uChar * 16 + r] >> (7 - c)) & 1;
                ASSERT_EQ(Px(16 + c, 16 + r), bAceso ? 7 : 0) << "row " << r << " col " << c;
            }
        }
        EXPECT_EQ(Conta(15), 640 * 480 - 128);  // nothing outside the cell
        EXPECT_EQ(Celula(3, 2), static_cast<char>(uChar));
        Desliga();
    }
}

TEST_F(Plataforma, OuttextxyDrawsGlyphPixelsOnlyAndClips) {
    const std::vector<uint8_t> vtuFonte = FonteDeReferencia();
    ASSERT_EQ(vtuFonte.size(), 256u * 16);
    Liga();
    setfillstyle(1, 1);
    bar(0, 0, 639, 479);
    setcolor(14);
    const char* pvtcTexto = "AB";
    outtextxy(-3, 470, pvtcTexto);   // cut on the left and at the bottom
    outtextxy(636, -10, pvtcTexto);  // cut on the right and at the top
    int iAcesos = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            bool bAceso = false;
            for (const auto& [x0, y0] : {std::pair{-3, 470}, std::pair{636, -10}}) {
                const int gx = x - x0, gy = y - y0;
                if (gx >= 0 && gx < 16 && gy >= 0 && gy < 16) {
                    const uint8_t uChar = static_cast<uint8_t>(pvtcTexto[gx / 8]);
                    bAceso = bAceso || ((vtuFonte[uChar * 16 + gy] >> (7 - gx % 8)) & 1);
                }
            }
            iAcesos += bAceso;
            ASSERT_EQ(Px(x, y), bAceso ? 14 : 1) << x << "," << y;
        }
    }
    EXPECT_GT(iAcesos, 20);
    outtextxy(INT_MIN, INT_MIN, pvtcTexto);
    outtextxy(INT_MAX, INT_MAX, pvtcTexto);
    outtextxy(INT_MAX - 3, 0, pvtcTexto);
    EXPECT_EQ(Conta(14), iAcesos);
}

// ---- What the core knows of the screen ----
// Strokes over pixels that already hold their colour store nothing, and the console draws its
// glyphs only when the screen is next drawn on or looked at. Both must leave the screen exactly
// as the plain reading does: every pixel of every operation stored, every glyph drawn at once.

// The plain reading, on a screen of its own.
class TelaPlana {
  public:
    explicit TelaPlana(const std::vector<uint8_t>& vtuFonte) : vtuFonte_(vtuFonte) { Copia(); }
    void Copia() { std::memcpy(vtu_, PLT_Tela(), sizeof vtu_); }
    void Pixel(int64_t x, int64_t y, int iCor) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480) vtu_[y][x] = static_cast<uint8_t>(iCor & 15);
    }
    void Retangulo(int64_t l, int64_t t, int64_t r, int64_t b, int iCor) {
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        for (int64_t y = std::max<int64_t>(t, 0); y <= std::min<int64_t>(b, 479); ++y) {
            for (int64_t x = std::max<int64_t>(l, 0); x <= std::min<int64_t>(r, 639); ++x)
                Pixel(x, y, iCor);
        }
    }
    void Glifo(int iCol, int iLin, uint8_t uChar) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 8; ++c) {
                const bool bAceso = (vtuFonte_[uChar * 16 + r] >> (7 - c)) & 1;
                vtu_[16 * (iLin - 1) + r][8 * (iCol - 1) + c] = bAceso ? 7 : 0;
            }
        }
    }
    uint8_t operator()(int x, int y) const { return vtu_[y][x]; }

  private:
    const std::vector<uint8_t>& vtuFonte_;
    uint8_t vtu_[480][640];
};

TEST_F(Plataforma, DrawingThatSkipsKnownPixelsLeavesThePlainScreen) {
    const std::vector<uint8_t> vtuFonte = FonteDeReferencia();
    ASSERT_EQ(vtuFonte.size(), 256u * 16);
    for (const unsigned uSemente : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << uSemente);
        Liga();
        auto pPlana = std::make_unique<TelaPlana>(vtuFonte);
        TelaPlana& tPlana = *pPlana;
        // The change marks, read by both readers: the window's after every step over the
        // columns the operations mostly touch, the recorder's over the whole screen at the
        // full checks. Every byte that changed since a reader's last take lies in a band it
        // was handed; the session's start hands the whole screen to each.
        const uint8_t* pColunas = PLT_TelaColunas();
        uint32_t vtuMarcas[640];
        for (const int iLeitor : {kPLT_LeitorJanela, kPLT_LeitorGravacao}) {
            PLT_PegaMarcas(iLeitor, vtuMarcas);
            for (int x = 0; x < 640; ++x) ASSERT_EQ(vtuMarcas[x], (1u << 30) - 1) << x;
        }
        constexpr int kColunasVistas = 32;
        std::vector<uint8_t> vtuAntesPasso(pColunas, pColunas + kColunasVistas * 480);
        std::vector<uint8_t> vtuAntesTudo(pColunas, pColunas + 640 * 480);
        auto ConfereMarcas = [&](int iLeitor, std::vector<uint8_t>& vtuAntes, int iPasso) {
            PLT_PegaMarcas(iLeitor, vtuMarcas);
            const uint8_t* p = PLT_TelaColunas();
            for (size_t i = 0; i < vtuAntes.size(); ++i) {
                const int x = static_cast<int>(i / 480), y = static_cast<int>(i % 480);
                if (p[i] != vtuAntes[i]) {
                    ASSERT_NE(vtuMarcas[x] & (1u << (y / 16)), 0u)
                        << "reader " << iLeitor << " step " << iPasso << " at " << x << "," << y;
                }
            }
            std::copy(p, p + vtuAntes.size(), vtuAntes.begin());
        };
        std::mt19937 tGerador(uSemente);
        auto Sorteia = [&](int a, int b) {
            return std::uniform_int_distribution<int>(a, b)(tGerador);
        };
        // Columns 0..23 (three text columns) and mostly the rows of the ground band, in a
        // few colours: runs, holes and text keep meeting.
        auto X = [&]() { return Sorteia(0, 9) == 0 ? Sorteia(-3, 26) : Sorteia(0, 23); };
        auto Y = [&]() {
            const int k = Sorteia(0, 9);
            return k < 7 ? Sorteia(180, 320) : k < 9 ? Sorteia(0, 479) : Sorteia(-10, 490);
        };
        auto Cor = [&]() {
            static const int kCores[] = {0, 15, 15, 15, 4, 1, 7, 0x1F};
            return kCores[Sorteia(0, 7)];
        };
        // The ground band's pattern: each frame a column is whitened and gets its ground
        // stroke again, mostly the same one; sometimes the chart's white and coloured strokes.
        int vtiChao[24];
        for (int& iChao : vtiChao) iChao = Sorteia(200, 300);
        for (int iPasso = 0; iPasso < 4000; ++iPasso) {
            for (int iOp = Sorteia(1, 5); iOp > 0; --iOp) {
                const int k = Sorteia(0, 129);
                if (k >= 120) {
                    // The band's own operation over a few columns, some off the screen, now and
                    // then over runs long enough to be passed over eight columns at a time: the
                    // strokes mostly join ground rows as they stand, so that they come again.
                    const int x0 = X(), n = Sorteia(0, 3) == 0 ? Sorteia(7, 20) : Sorteia(0, 6);
                    const int iDe = Sorteia(0, 4) == 0 ? Y() : 200;
                    const int iAte = Sorteia(0, 9) == 0 ? Y() : 300;
                    const int iCor = Sorteia(0, 5) == 0 ? Cor() : 15;
                    const int iTraco = Sorteia(0, 3) == 0 ? Cor() : 0;
                    int16_t vtiA[20], vtiB[20];
                    for (int i = 0; i < n; ++i) {
                        int& iChao = vtiChao[std::clamp(x0 + i, 0, 23)];
                        if (Sorteia(0, 5) == 0) iChao = Sorteia(200, 300);
                        vtiA[i] = static_cast<int16_t>(iChao);
                        vtiB[i] = static_cast<int16_t>(
                            iChao + (Sorteia(0, 3) == 0 ? Sorteia(-30, 30) : Sorteia(0, 2)));
                        if (Sorteia(0, 1) == 0) std::swap(vtiA[i], vtiB[i]);
                    }
                    if (n > 0 && Sorteia(0, 2) == 0) {  // the chart's white first, as in the run
                        setcolor(15);
                        for (int i = 0; i < n; ++i) line(x0 + i, 32, x0 + i, 232);
                        tPlana.Retangulo(x0, 32, x0 + n - 1, 232, 15);
                    }
                    // A long run is often drawn again at once, as the next frame draws it, with
                    // the ground of one column moved or a stroke of another colour over it: the
                    // rest is passed over.
                    for (int iVez = n >= 7 && Sorteia(0, 1) == 0 ? 2 : 1; iVez > 0; --iVez) {
                        if (iVez == 1 && n >= 7) {
                            const int i = Sorteia(0, n - 1);
                            if (Sorteia(0, 1) == 0) {
                                vtiA[i] = static_cast<int16_t>(vtiA[i] + Sorteia(-1, 1));
                            } else {
                                const int y = Sorteia(195, 305), h = Sorteia(0, 3), c = Cor();
                                setcolor(c);
                                line(x0 + i, y, x0 + i, y + h);
                                tPlana.Retangulo(x0 + i, y, x0 + i, y + h, c);
                            }
                        }
                        PLT_FaixaComTraco(x0, n, iDe, iAte, iCor, vtiA, vtiB, iTraco);
                        for (int i = 0; i < n; ++i) {
                            tPlana.Retangulo(x0 + i, iDe, x0 + i, iAte, iCor & 15);
                            tPlana.Retangulo(x0 + i, vtiA[i], x0 + i, vtiB[i], iTraco & 15);
                        }
                    }
                } else if (k >= 100) {
                    const int x = Sorteia(0, 23);
                    if (Sorteia(0, 5) == 0) vtiChao[x] = Sorteia(200, 300);
                    const int iAlto = Sorteia(0, 3) == 0 ? Sorteia(0, 4) : 0;
                    if (k >= 115) {
                        setcolor(15);
                        line(x, 32, x, 232);
                        tPlana.Retangulo(x, 32, x, 232, 15);
                        const int v = Sorteia(150, 240), c = Sorteia(0, 1) ? 4 : 1;
                        setcolor(c);
                        line(x, v, x, v + iAlto);
                        tPlana.Retangulo(x, v, x, v + iAlto, c);
                    }
                    setcolor(15);
                    line(x, 200, x, 300);
                    tPlana.Retangulo(x, 200, x, 300, 15);
                    // One or two strokes, touching or overlapping, in one or two colours.
                    for (int iTraco = Sorteia(0, 2) == 0 ? 2 : 1; iTraco > 0; --iTraco) {
                        const int c = Sorteia(0, 3) == 0 ? 4 : 0;
                        const int y0 = vtiChao[x] - Sorteia(0, 1) * iAlto + Sorteia(0, 2);
                        const int y1 = y0 + Sorteia(0, 1) * Sorteia(0, 3);
                        setcolor(c);
                        line(x, y0, x, y1);
                        tPlana.Retangulo(x, y0, x, y1, c);
                    }
                } else if (k < 45) {  // vertical strokes: the ground band's and the chart's
                    const int x = X(), ya = Y(), yb = Sorteia(0, 1) ? ya + Sorteia(0, 3) : Y();
                    const int c = Cor();
                    setcolor(c);
                    line(x, ya, x, yb);
                    tPlana.Retangulo(x, ya, x, yb, c);
                } else if (k < 52) {
                    const int y = Y(), xa = X(), xb = X(), c = Cor();
                    setcolor(c);
                    line(xa, y, xb, y);
                    tPlana.Retangulo(xa, y, xb, y, c);
                } else if (k < 62) {
                    const int l = X(), t = Y(), r = Sorteia(0, 1) ? l : X(), b = Y();
                    const int iPadrao = Sorteia(0, 5) == 0 ? 0 : 1, c = Cor();
                    setfillstyle(iPadrao, c);
                    bar(l, t, r, b);
                    tPlana.Retangulo(l, t, r, b, iPadrao == 0 ? 0 : c);
                    setfillstyle(1, 15);
                } else if (k < 70) {
                    const int x = X(), y = Y(), c = Cor();
                    putpixel(x, y, c);
                    tPlana.Pixel(x, y, c);
                } else if (k < 76) {
                    const int x = X(), y = Y(), w = Sorteia(0, 6), h = Sorteia(0, 40);
                    std::vector<uint8_t> vtuCores(static_cast<size_t>(w * h));
                    for (uint8_t& u : vtuCores) u = static_cast<uint8_t>(Sorteia(0, 255));
                    PLT_PoeBloco(x, y, w, h, vtuCores.data());
                    for (int i = 0; i < w; ++i) {
                        for (int j = 0; j < h; ++j) tPlana.Pixel(x + i, y + j, vtuCores[i * h + j]);
                    }
                } else if (k < 94) {  // text, often the same character again
                    const int iCol = Sorteia(1, 3),
                              iLin = Sorteia(0, 2) ? Sorteia(12, 21) : Sorteia(1, 30);
                    static const char kChars[] = {' ', ' ', 'A', 'g', '#'};
                    const char cChar = kChars[Sorteia(0, 4)];
                    gotoxy(iCol, iLin);
                    std::putchar(cChar);
                    tPlana.Glifo(iCol, iLin, static_cast<uint8_t>(cChar));
                } else if (k < 98) {  // what the plain screen does not model is taken as it is
                    setcolor(Cor());
                    line(X(), Y(), X(), Y());
                    tPlana.Copia();
                } else if (k < 99) {
                    setcolor(Cor());
                    outtextxy(X() - 8, Y(), "Ag");
                    tPlana.Copia();
                } else {
                    setfillstyle(1, Cor());
                    floodfill(X(), Y(), Cor());
                    setfillstyle(1, 15);
                    tPlana.Copia();
                }
            }
            ConfereMarcas(kPLT_LeitorJanela, vtuAntesPasso, iPasso);
            if (iPasso % 500 == 0) ConfereMarcas(kPLT_LeitorGravacao, vtuAntesTudo, iPasso);
            const int iAte = iPasso % 500 == 0 ? 640 : 32;
            for (int y = 0; y < 480; ++y) {
                for (int x = 0; x < iAte; ++x) {
                    ASSERT_EQ(Px(x, y), tPlana(x, y))
                        << "step " << iPasso << " at " << x << "," << y;
                }
            }
        }
        Desliga();
    }
}

TEST_F(Plataforma, TextWrittenAgainOverADrawingShowsItsGlyphAgain) {
    Liga();
    gotoxy(5, 20);
    std::fputs("abc", stdout);
    std::vector<uint8_t> vtuTexto(PLT_Tela(), PLT_Tela() + 640 * 480);
    setcolor(15);
    line(33, 300, 33, 330);  // through the cell of "a"
    bar(40, 318, 41, 319);   // and of "b"
    EXPECT_EQ(Px(33, 320), 15);
    gotoxy(5, 20);
    std::fputs("   ", stdout);  // blanked and written again before anything looks: as it was
    gotoxy(5, 20);
    std::fputs("abc", stdout);
    for (int i = 0; i < 640 * 480; ++i) {
        const int x = i % 640, y = i / 640;
        const bool bRisco = x == 33 && y >= 300 && y <= 330 && (y < 304 || y > 319);
        if (!bRisco) {
            ASSERT_EQ(PLT_Tela()[i], vtuTexto[i]) << x << "," << y;
        }
    }
}

// Long writes (whole runs of a row at once, wrapping past column 80) over cells that strokes
// have crossed: every cell written ends as the same text written on a clean screen shows it,
// whether its character changed or not.
TEST_F(Plataforma, LongTextWrittenAgainOverADrawingShowsEveryGlyph) {
    struct CASO {
        int iColuna, iTam;
    };
    for (const CASO c : {CASO{1, 16}, CASO{1, 79}, CASO{3, 40}, CASO{60, 17}, CASO{70, 30},
                         CASO{64, 16}, CASO{64, 15}}) {
        std::string s1, s2;
        for (int i = 0; i < c.iTam; ++i) {
            s1 += static_cast<char>('A' + i % 26);
            s2 += i % 5 == 0 ? static_cast<char>('a' + i % 26) : s1.back();
        }
        if (bGraficoLigado) Desliga();
        Liga();
        gotoxy(c.iColuna, 20);
        std::fputs(s2.c_str(), stdout);
        const std::vector<uint8_t> vtuLimpa(PLT_Tela(), PLT_Tela() + 640 * 480);

        Desliga();
        Liga();
        gotoxy(c.iColuna, 20);
        std::fputs(s1.c_str(), stdout);
        setcolor(15);
        for (int x = 0; x < 640; x += 13) line(x, 300, x, 340);
        setfillstyle(1, 4);
        bar(100, 310, 180, 312);
        gotoxy(c.iColuna, 20);
        std::fputs(s2.c_str(), stdout);
        // The cells written, in order: row 20 from the column on, then row 21 from column 1.
        for (int i = 0; i < c.iTam; ++i) {
            const int iCol = (c.iColuna - 1 + i) % 80, iLin = 19 + (c.iColuna - 1 + i) / 80;
            ASSERT_EQ(PLT_LinhaConsole(iLin + 1)[iCol], s2[i]);
            for (int r = 0; r < 16; ++r) {
                for (int b = 0; b < 8; ++b) {
                    const int x = 8 * iCol + b, y = 16 * iLin + r;
                    ASSERT_EQ(Px(x, y), vtuLimpa[static_cast<size_t>(y) * 640 + x])
                        << "case " << c.iColuna << "/" << c.iTam << " cell " << i;
                }
            }
        }
    }
}

TEST_F(Plataforma, ADisplayIsToldOfTextNotYetDrawn) {
    Liga();
    PLT_PegaMudanca();
    EXPECT_EQ(PLT_PegaMudanca(), 0);
    std::putchar('x');
    EXPECT_NE(PLT_PegaMudanca(), 0);
    gotoxy(1, 1);
    std::putchar('x');  // the same glyph again: nothing changes
    EXPECT_EQ(PLT_PegaMudanca(), 0);
    setcolor(15);
    line(700, 0, 700, 10);  // off the screen
    EXPECT_EQ(PLT_PegaMudanca(), 0);
}

// ---- The standard streams ----

TEST_F(Plataforma, StdoutAndStderrShareTheConsoleInOrder) {
    Liga();
    std::printf("ab");
    std::fprintf(stderr, "cd");
    std::fputs("e", stdout);
    std::fputc('f', stderr);
    std::putchar('g');
    EXPECT_EQ(std::string(PLT_LinhaConsole(1)).substr(0, 8), "abcdefg ");
}

TEST_F(Plataforma, StderrIsCopiedToTheRealStandardError) {
    std::string vtcSaida;
    const std::string vtcErro = CapturaFd(2, [&] {
        vtcSaida = CapturaFd(1, [&] {
            Liga();
            std::fprintf(stderr, "Erro de conceito linha %d arquivo %s.\n", 3, "x");
            std::printf("so na console");
            Desliga();
        });
    });
    EXPECT_EQ(vtcErro, "Erro de conceito linha 3 arquivo x.\n");
    EXPECT_EQ(vtcSaida, "");
    EXPECT_EQ(std::string(PLT_LinhaConsole(1)).substr(0, 35),
              "Erro de conceito linha 3 arquivo x.");
    EXPECT_EQ(std::string(PLT_LinhaConsole(2)).substr(0, 13), "so na console");
}

TEST_F(Plataforma, RepeatedStderrLinesAreCountedOnTheRealStandardError) {
    const std::string vtcErro = CapturaFd(2, [&] {
        Liga();
        for (int i = 0; i < 5; ++i) std::fprintf(stderr, "Erro de conceito linha %d.\n", 7);
        std::fputs("outra", stderr);  // one line in two writes
        std::fputs("\n", stderr);
        std::fputs("outra\n", stderr);
        std::fputs("unica\n", stderr);
        std::fputs("outra\n", stderr);  // not consecutive: written again
        std::fputs("outra\n", stderr);
        std::fputs("outra\n", stderr);
        Desliga();  // the count still owed comes out here
    });
    EXPECT_EQ(vtcErro,
              "Erro de conceito linha 7.\n... (repetida 4 vezes)\n"
              "outra\n... (repetida 1 vezes)\n"
              "unica\n"
              "outra\n... (repetida 2 vezes)\n");
    // The console shows every line.
    EXPECT_EQ(std::string(PLT_LinhaConsole(5)).substr(0, 26), "Erro de conceito linha 7. ");
    EXPECT_EQ(std::string(PLT_LinhaConsole(11)).substr(0, 6), "outra ");
    // A last line without its line end is not lost, and a new session counts afresh.
    const std::string vtcErro2 = CapturaFd(2, [&] {
        Liga();
        std::fputs("outra\nsem fim", stderr);
        Desliga();
    });
    EXPECT_EQ(vtcErro2, "outra\nsem fim");
}

TEST_F(Plataforma, OutsideGraphicsTextGoesToTheRealStreams) {
    FILE* pSaida = stdout;
    Liga();
    EXPECT_NE(stdout, pSaida);
    Desliga();
    EXPECT_EQ(stdout, pSaida);
    const std::string vtcSaida = CapturaFd(1, [] { std::printf("fora"); });
    EXPECT_EQ(vtcSaida, "fora");
    EXPECT_STREQ(PLT_LinhaConsole(1), std::string(80, ' ').c_str());
}

// ---- The tick clock ----

TEST_F(Plataforma, HeadlessClockReadsOneTickPerReading) {
    // h = n * 6553600 / 1193182 hundredths, worked by hand:
    struct {
        int n, iSeg, iMili;
    } const vtCasos[] = {
        {0, 0, 0},        // h = 0
        {1, 0, 50},       // 6553600 / 1193182 = 5.49
        {2, 0, 100},      // 10.98
        {3, 0, 160},      // 16.47
        {4, 0, 210},      // 21.97
        {18, 0, 980},     // 98.86
        {19, 1, 40},      // 104.36: the second wraps
        {1000, 54, 920},  // 5492.54
    };
    Liga();
    std::vector<timeb> vtLeituras(1001);
    for (auto& t : vtLeituras) ftime(&t);
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(vtLeituras[c.n].time, 1000000000 + c.iSeg);
        EXPECT_EQ(vtLeituras[c.n].millitm, c.iMili);
    }
    // A tick is 5.49 hundredths: millitm always steps by 50 or 60.
    for (size_t i = 1; i < vtLeituras.size(); ++i) {
        const int iPasso = (vtLeituras[i].millitm - vtLeituras[i - 1].millitm + 1000) % 1000;
        ASSERT_TRUE(iPasso == 50 || iPasso == 60) << i;
    }
}

// ---- The input script ----

std::string Teclas() {
    std::string vtcTeclas;
    while (kbhit()) vtcTeclas.push_back(static_cast<char>(getch()));
    return vtcTeclas;
}

TEST_F(Plataforma, ScriptTextAndEscapes) {
    const struct {
        const char* pvtcNome;
        std::string vtcRoteiro, vtcBytes;
    } vtCasos[] = {
        {"escapes", "0 ab\\n\\r\\t\\\\\\0\\x41\\x7e\\xFf\n", std::string("ab\n\r\t\\\0A~\xff", 10)},
        {"one space, the rest is text", "0  x \n", " x "},
        {"tick alone and empty text", "0\n0 \n0 z\n", "z"},
        {"CRLF", "0 a\r\n0 b\\r\r\n", "ab\r"},
        {"ignored lines", "\n   \n# 0 comentario\n\t \n\r\n0 z\n#", "z"},
        {"last line without line feed", "0 a\n0 b", "ab"},
        {"raw bytes", "0 \xc3\xa9\t#\n", "\xc3\xa9\t#"},
        {"equal ticks", "0 a\n0 b\n0 c\n", "abc"},
    };
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Liga(c.vtcRoteiro);
        EXPECT_EQ(Teclas(), c.vtcBytes);
        EXPECT_TRUE(PLT_FimPedido());
        Desliga();
    }
}

TEST_F(Plataforma, ScriptErrorsNameTheirLine) {
    const struct {
        std::string vtcRoteiro;
        int iLinha;
    } vtCasos[] = {
        {"x a\n", 1},
        {"0 a\n\n5 b\n3 c\n", 4},  // decreasing
        {"0 a\n1\tb\n", 2},
        {" 5 a\n", 1},
        {"5a\n", 1},
        {"-1 a\n", 1},
        {"0 a\\q\n", 1},
        {"# c\n0 \\x4g\n", 2},
        {"0 \\x4", 1},
        {"0 ok\n1 abc\\\n", 2},
        {"99999999999999999999999 a\n", 1},
    };
    const std::string vtcArq = Temporario("roteiro_errado");
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.vtcRoteiro);
        Grava(vtcArq, c.vtcRoteiro);
        int iResultado = 0;
        const std::string vtcErro =
            CapturaFd(2, [&] { iResultado = PLT_CarregaRoteiro(vtcArq.c_str()); });
        EXPECT_EQ(iResultado, 1);
        const std::string vtcPrefixo = vtcArq + ":" + std::to_string(c.iLinha) + ": ";
        EXPECT_EQ(vtcErro.substr(0, vtcPrefixo.size()), vtcPrefixo) << vtcErro;
        EXPECT_EQ(vtcErro.back(), '\n');
        // A refused script leaves none behind: the run ends at its first look for a key.
        Liga();
        EXPECT_TRUE(PLT_FimPedido());
        Desliga();
    }
    std::remove(vtcArq.c_str());
    const std::string vtcErro =
        CapturaFd(2, [&] { EXPECT_EQ(PLT_CarregaRoteiro("/nao/existe/roteiro"), 1); });
    EXPECT_NE(vtcErro.find("/nao/existe/roteiro"), std::string::npos);
}

// ---- Keys ----

TEST_F(Plataforma, EventsEnterTheQueueAtTheirTick) {
    Liga("2 x\n");
    timeb t;
    EXPECT_FALSE(kbhit());  // tick 0 before the first reading
    EXPECT_FALSE(PLT_FimPedido());
    ftime(&t);  // tick 0
    ftime(&t);  // tick 1
    EXPECT_FALSE(kbhit());
    ftime(&t);                      // tick 2
    EXPECT_FALSE(PLT_FimPedido());  // delivered, still queued
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'x');
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(PLT_FimPedido());
}

TEST_F(Plataforma, AnEventWithoutBytesKeepsTheRunGoingUntilItsTick) {
    Liga("0 a\n3\n");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    timeb t;
    for (int n = 0; n < 3; ++n) {
        ftime(&t);
        EXPECT_FALSE(PLT_FimPedido()) << n;
    }
    ftime(&t);  // tick 3
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(PLT_FimPedido());
}

TEST_F(Plataforma, PauseWaitJumpsTheClockToJustBeforeTheNextEvent) {
    // Tick values worked out with exact integers: h = n * 6553600 / 1193182.
    const struct {
        int64_t lTique;
        int32_t lSegAntes, lSeg;
        int iMiliAntes, iMili;
    } vtCasos[] = {
        {5000000000, 1274627005, 1274627005, 710, 770},
        // Far past 64-bit products of n and 6553600; the seconds wrap in 32 bits.
        {400000000000000000, -711655958, -711655958, 350, 400},
    };
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.lTique);
        Liga("0 a\n" + std::to_string(c.lTique) + " b\n");
        timeb t;
        ftime(&t);  // tick 0
        ASSERT_TRUE(kbhit());
        EXPECT_EQ(getch(), 'a');
        EXPECT_FALSE(kbhit());
        PLT_EsperaPausa();
        ftime(&t);  // the last tick before the event
        EXPECT_EQ(t.time, c.lSegAntes);
        EXPECT_EQ(t.millitm, c.iMiliAntes);
        EXPECT_FALSE(kbhit());
        PLT_EsperaPausa();  // already there: no further jump
        ftime(&t);
        EXPECT_EQ(t.time, c.lSeg);
        EXPECT_EQ(t.millitm, c.iMili);
        ASSERT_TRUE(kbhit());
        EXPECT_EQ(getch(), 'b');
        Desliga();
    }
    // A queued key, or no event left: the clock is not moved.
    Liga("0 ab\n90 c\n");
    timeb t;
    ftime(&t);
    ASSERT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    PLT_EsperaPausa();
    ftime(&t);  // tick 1
    EXPECT_EQ(t.millitm, 50);
    EXPECT_EQ(getch(), 'b');
    EXPECT_EQ(getch(), 'c');
    PLT_EsperaPausa();
    ftime(&t);  // tick 2
    EXPECT_EQ(t.millitm, 100);
}

TEST_F(Plataforma, NoScriptEndsAtOnce) {
    Liga();
    EXPECT_TRUE(PLT_FimPedido());
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(getch(), 0);
}

TEST_F(Plataforma, GetchTakesTypeAheadThenTheNextEventAndExtendedKeys) {
    Liga("0 ab\n0 \\0H\n7 y\n");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 'b');
    EXPECT_EQ(getch(), 0);  // an arrow: 0, then its scan code
    EXPECT_EQ(getch(), 72);
    // getch with an empty queue does not wait for tick 7: it takes the event now.
    EXPECT_FALSE(kbhit());
    EXPECT_EQ(getch(), 'y');
    EXPECT_EQ(getch(), 0);  // nothing can come
    EXPECT_TRUE(PLT_FimPedido());
}

// ---- Line input ----

std::string LeLinhaDoStdin() {
    char vtcBuf[256];
    if (std::fgets(vtcBuf, 255, stdin) == nullptr) return "<EOF>";
    return vtcBuf;
}

TEST_F(Plataforma, LineInputEchoesAndEndsAtEnter) {
    // Only a typed line end moves the cursor on: a line ended by the end of the script leaves
    // it after the text, where the next output follows.
    const struct {
        const char* pvtcNome;
        std::string vtcRoteiro, vtcLinha, vtcEco;
        bool bLinhaSeguinte;
    } vtCasos[] = {
        {"plain", "0 abc\\n\n", "abc\n", "abc", true},
        {"carriage return ends too", "0 xy\\r\n", "xy\n", "xy", true},
        {"whatever the ticks", "5 ab\n900 cd\\n\n", "abcd\n", "abcd", true},
        {"backspace", "0 ab\\x08c\\n\n", "ac\n", "ac", true},
        {"backspace on nothing", "0 \\x08\\x08x\\n\n", "x\n", "x", true},
        {"control byte kept", "0 a\\tb\\n\n", "a\tb\n", "a\tb", true},
        {"script over: what was typed", "0 ab\n", "ab\n", "ab", false},
        {"script over after a backspace", "0 abc\\x08\n", "ab\n", "ab", false},
        {"script over: empty line", "", "\n", "", false},
    };
    for (const auto& c : vtCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Liga(c.vtcRoteiro);
        EXPECT_EQ(LeLinhaDoStdin(), c.vtcLinha);
        std::fputs("X", stdout);
        const std::string vtcLinha1 = c.bLinhaSeguinte ? c.vtcEco : c.vtcEco + "X";
        EXPECT_EQ(std::string(PLT_LinhaConsole(1)),
                  vtcLinha1 + std::string(80 - vtcLinha1.size(), ' '));
        EXPECT_EQ(Celula(1, 2), c.bLinhaSeguinte ? 'X' : ' ');
        EXPECT_TRUE(PLT_FimPedido());
        Desliga();
    }
}

TEST_F(Plataforma, LineInputTakesTypeAheadFirst) {
    Liga("0 xy\\n\n");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(LeLinhaDoStdin(), "y\n");
}

TEST_F(Plataforma, LongLineIsReadIn254CharacterPieces) {
    Liga("0 " + std::string(300, 'a') + "\\n\n0 q\n");
    EXPECT_EQ(LeLinhaDoStdin(), std::string(254, 'a'));
    // The rest waits in stdin: no typing, no echo, and the next event is still a key.
    EXPECT_EQ(LeLinhaDoStdin(), std::string(46, 'a') + "\n");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'q');
    for (int iLin = 1; iLin <= 3; ++iLin)
        EXPECT_STREQ(PLT_LinhaConsole(iLin), std::string(80, 'a').c_str());
    EXPECT_EQ(std::string(PLT_LinhaConsole(4)), std::string(60, 'a') + std::string(20, ' '));
    std::fputs("X", stdout);
    EXPECT_EQ(Celula(1, 5), 'X');
}

TEST_F(Plataforma, ALongTypedLineLosesNoByte) {
    // Every byte of a line far longer than any buffer reaches the reader, in order, and the
    // next event is still a key.
    std::string vtcLinha;
    for (int i = 0; i < 100000; ++i) vtcLinha.push_back(static_cast<char>('a' + i % 26));
    Liga("0 " + vtcLinha + "\\n\n0 q\n");
    std::string vtcTudo;
    while (vtcTudo.empty() || vtcTudo.back() != '\n') vtcTudo += LeLinhaDoStdin();
    EXPECT_EQ(vtcTudo, vtcLinha + "\n");
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 'q');
}

TEST_F(Plataforma, BackspaceReturnsAcrossAWrap) {
    Liga("0 abc\\x08\\x08Z\\n\n");
    gotoxy(79, 1);
    EXPECT_EQ(LeLinhaDoStdin(), "aZ\n");
    EXPECT_EQ(Celula(79, 1), 'a');
    EXPECT_EQ(Celula(80, 1), 'Z');
    EXPECT_EQ(Celula(1, 2), ' ');
    std::fputs("X", stdout);
    EXPECT_EQ(Celula(1, 3), 'X');
}

// ---- Screenshot and text dump ----

TEST_F(Plataforma, ScreenshotIsAnRgbPngInThePalette) {
    Liga();
    putpixel(0, 0, 1);
    putpixel(639, 0, 6);
    putpixel(0, 479, 14);
    putpixel(639, 479, 15);
    putpixel(320, 240, 8);
    Desliga();  // the screen stays as it stood
    const std::string vtcArq = Temporario("tela.png");
    ASSERT_EQ(PLT_SalvaTela(vtcArq.c_str()), 0);

    png_image tImagem;
    std::memset(&tImagem, 0, sizeof tImagem);
    tImagem.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&tImagem, vtcArq.c_str()));
    EXPECT_EQ(tImagem.width, 640u);
    EXPECT_EQ(tImagem.height, 480u);
    EXPECT_EQ(tImagem.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // 8-bit RGB, no alpha
    tImagem.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> vtuRgb(PNG_IMAGE_SIZE(tImagem));
    ASSERT_TRUE(png_image_finish_read(&tImagem, nullptr, vtuRgb.data(), 0, nullptr));
    auto Rgb = [&](int x, int y) {
        const uint8_t* p = &vtuRgb[3 * (y * 640 + x)];
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    };
    EXPECT_EQ(Rgb(0, 0), 0x0000AAu);
    EXPECT_EQ(Rgb(639, 0), 0xAA5500u);
    EXPECT_EQ(Rgb(0, 479), 0xFFFF55u);
    EXPECT_EQ(Rgb(639, 479), 0xFFFFFFu);
    EXPECT_EQ(Rgb(320, 240), 0x555555u);
    EXPECT_EQ(Rgb(1, 1), 0x000000u);
    std::remove(vtcArq.c_str());
    EXPECT_EQ(PLT_SalvaTela("/nao/existe/tela.png"), 1);
}

TEST_F(Plataforma, ScreenshotShowsEveryPaletteColour) {
    const uint32_t vtuPaleta[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    Liga();
    for (int iCor = 0; iCor < 16; ++iCor) putpixel(iCor, 7, iCor);
    const std::string vtcArq = Temporario("paleta.png");
    ASSERT_EQ(PLT_SalvaTela(vtcArq.c_str()), 0);
    png_image tImagem;
    std::memset(&tImagem, 0, sizeof tImagem);
    tImagem.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&tImagem, vtcArq.c_str()));
    tImagem.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> vtuRgb(PNG_IMAGE_SIZE(tImagem));
    ASSERT_TRUE(png_image_finish_read(&tImagem, nullptr, vtuRgb.data(), 0, nullptr));
    for (int iCor = 0; iCor < 16; ++iCor) {
        const uint8_t* p = &vtuRgb[3 * (7 * 640 + iCor)];
        EXPECT_EQ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2], vtuPaleta[iCor]) << iCor;
    }
    std::remove(vtcArq.c_str());
}

TEST_F(Plataforma, TextDumpHasThirtyRowsWithoutTrailingBlanks) {
    Liga();
    std::printf("abc   ");
    gotoxy(10, 3);
    std::printf("x  y   ");
    gotoxy(80, 30);
    std::printf("z");
    Desliga();
    const std::string vtcArq = Temporario("texto.txt");
    ASSERT_EQ(PLT_SalvaTexto(vtcArq.c_str()), 0);
    std::string vtcEsperado = "abc\n\n         x  y\n";
    for (int iLin = 4; iLin <= 29; ++iLin) vtcEsperado += "\n";
    vtcEsperado += std::string(79, ' ') + "z\n";
    EXPECT_EQ(Le(vtcArq), vtcEsperado);
    std::remove(vtcArq.c_str());
    EXPECT_EQ(PLT_SalvaTexto("/nao/existe/texto.txt"), 1);
}

// ---- Sessions ----

TEST_F(Plataforma, EverySessionStartsAfresh) {
    Liga("0 a\n50 b\n");
    setcolor(4);
    setfillstyle(0, 2);
    gotoxy(10, 10);
    std::printf("abc");
    bar(0, 0, 5, 5);
    timeb t;
    ftime(&t);
    ftime(&t);
    EXPECT_TRUE(kbhit());  // 'a' left in the queue, 'b' still in the script
    Desliga();

    Liga();
    EXPECT_EQ(Conta(0), 640 * 480);
    for (int iLin = 1; iLin <= 30; ++iLin)
        EXPECT_STREQ(PLT_LinhaConsole(iLin), std::string(80, ' ').c_str());
    line(0, 0, 4, 0);  // colour 15 again
    bar(0, 2, 4, 2);   // fill 15 solid again
    EXPECT_EQ(Conta(15), 10);
    std::printf("X");
    EXPECT_EQ(Celula(1, 1), 'X');
    EXPECT_FALSE(kbhit());
    EXPECT_TRUE(PLT_FimPedido());
    ftime(&t);
    EXPECT_EQ(t.time, 1000000000);
    EXPECT_EQ(t.millitm, 0);
}

TEST_F(Plataforma, InitgraphTwiceAndClosegraphAloneAreSafe) {
    closegraph();  // without initgraph
    FILE* pSaida = stdout;
    Liga("0 k\n");
    std::printf("abc");
    putpixel(1, 1, 4);
    int iDriver = 0, iModo = 0;
    initgraph(&iDriver, &iModo, "");
    EXPECT_EQ(iDriver, 9);
    EXPECT_EQ(iModo, 2);
    EXPECT_EQ(Conta(0), 640 * 480);  // the mode entered again
    std::printf("X");
    EXPECT_EQ(Celula(1, 1), 'X');
    EXPECT_TRUE(kbhit());  // the session goes on
    Desliga();
    EXPECT_EQ(stdout, pSaida);
    closegraph();
    EXPECT_EQ(stdout, pSaida);
}

}  // namespace
