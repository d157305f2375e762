// Drawing on the 640 x 480 screen. Every operation clips at the screen's edges, whatever its
// coordinates: arithmetic on them is done in 64 (or 128) bits so that no int overflows.
// Colour numbers keep their low 4 bits only: the screen holds colours 0..15.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graph/platform/fonte_vga.h"
#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"

uint8_t vtuPLT_Colunas[kPLT_Largura][kPLT_Altura];
bool bPLT_Mudou = false;
bool bPLT_EspelhoVelho = true;

namespace {

uint8_t uCorDesenho = 15;
uint8_t uCorPreench = 15;
int iPadrao = 1;

constexpr uint8_t Cor(int iCor) {
    return static_cast<uint8_t>(iCor & 15);
}

// The empty pattern fills with the background colour 0; every other pattern fills solid:
// the screen has no hatches.
uint8_t CorDoPreenchimento() {
    return iPadrao == 0 ? 0 : uCorPreench;
}

// Both ends of [a, b] brought into [0, iMax]; false when nothing of it is left.
bool Recorta(int64_t& a, int64_t& b, int64_t iMax) {
    if (a > b) std::swap(a, b);
    if (b < 0 || a > iMax) return false;
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, iMax);
    return true;
}

// Offset of the minor coordinate at step i of a line of major extent iMaior, minor extent
// iMenor and minor direction iSinal: the pixel nearest the exact line, a half rounded toward
// the larger coordinate whichever end the line starts from, so a line and its reverse draw
// the same pixels. Steps and extents reach 2^32, so the product needs 128 bits, and the
// division must floor (C++ truncates toward zero).
int64_t Desvio(int64_t i, int64_t iMaior, int64_t iMenor, int64_t iSinal) {
    const __int128 iNum = static_cast<__int128>(2) * iSinal * i * iMenor + iMaior;
    const __int128 iDen = static_cast<__int128>(2) * iMaior;
    __int128 iQuo = iNum / iDen;
    if (iNum % iDen != 0 && iNum < 0) --iQuo;
    return static_cast<int64_t>(iQuo);
}

}  // namespace

void PLT_ReiniciaDesenho() {
    std::memset(vtuPLT_Colunas, 0, sizeof vtuPLT_Colunas);
    uCorDesenho = 15;
    uCorPreench = 15;
    iPadrao = 1;
    PLT_MarcaMudanca();
}

namespace {

uint8_t vtuEspelho[kPLT_Altura][kPLT_Largura];

#if defined(__SSE2__)
// Columns x..x+15, rows y..y+15, turned into rows in registers. Each round interleaves pairs of
// registers and doubles the run of bytes from one column that sits together: 1, 2, 4, 8 bytes.
// The recorder reads the whole screen after every frame, so this runs once a frame then.
void Transpoe16(int x, int y) {
    __m128i a[16], t[16], u[16], v[2][8];
    for (int i = 0; i < 16; ++i) {
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vtuPLT_Colunas[x + i][y]));
    }
    // t[2k]: rows 0..7 of columns 2k and 2k + 1, byte by byte; t[2k + 1]: rows 8..15.
    for (int k = 0; k < 8; ++k) {
        t[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
        t[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
    }
    // u[4g + r]: rows 4r..4r + 3, four bytes each, of columns 4g..4g + 3.
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = _mm_unpacklo_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = _mm_unpackhi_epi16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = _mm_unpacklo_epi16(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = _mm_unpackhi_epi16(t[4 * g + 1], t[4 * g + 3]);
    }
    // v[G][m]: rows 2m and 2m + 1, eight bytes each, of columns 8G..8G + 7.
    for (int G = 0; G < 2; ++G) {
        for (int r = 0; r < 4; ++r) {
            v[G][2 * r] = _mm_unpacklo_epi32(u[8 * G + r], u[8 * G + 4 + r]);
            v[G][2 * r + 1] = _mm_unpackhi_epi32(u[8 * G + r], u[8 * G + 4 + r]);
        }
    }
    for (int m = 0; m < 8; ++m) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&vtuEspelho[y + 2 * m][x]),
                         _mm_unpacklo_epi64(v[0][m], v[1][m]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&vtuEspelho[y + 2 * m + 1][x]),
                         _mm_unpackhi_epi64(v[0][m], v[1][m]));
    }
}
static_assert(kPLT_Largura % 16 == 0 && kPLT_Altura % 16 == 0);
#endif

}  // namespace

const uint8_t* PLT_Tela() {
    if (bPLT_EspelhoVelho) {
#if defined(__SSE2__)
        for (int x = 0; x < kPLT_Largura; x += 16) {
            for (int y = 0; y < kPLT_Altura; y += 16) Transpoe16(x, y);
        }
#else
        for (int x = 0; x < kPLT_Largura; ++x) {
            for (int y = 0; y < kPLT_Altura; ++y) vtuEspelho[y][x] = vtuPLT_Colunas[x][y];
        }
#endif
        bPLT_EspelhoVelho = false;
    }
    return &vtuEspelho[0][0];
}

int getmaxx() {
    return kPLT_Largura - 1;
}
int getmaxy() {
    return kPLT_Altura - 1;
}

void setcolor(int iCor) {
    uCorDesenho = Cor(iCor);
}

void setfillstyle(int iPadraoNovo, int iCor) {
    iPadrao = iPadraoNovo;
    uCorPreench = Cor(iCor);
}

void putpixel(int x, int y, int iCor) {
    if (x < 0 || x >= kPLT_Largura || y < 0 || y >= kPLT_Altura) return;
    PLT_Px(x, y) = Cor(iCor);
    PLT_MarcaMudanca();
}

void bar(int iEsq, int iTopo, int iDir, int iBase) {
    int64_t x0 = iEsq, x1 = iDir, y0 = iTopo, y1 = iBase;
    if (!Recorta(x0, x1, kPLT_Largura - 1) || !Recorta(y0, y1, kPLT_Altura - 1)) return;
    const uint8_t uCor = CorDoPreenchimento();
    for (int64_t x = x0; x <= x1; ++x) {
        std::memset(&PLT_Px(x, y0), uCor, static_cast<size_t>(y1 - y0 + 1));
    }
    PLT_MarcaMudanca();
}

void line(int x1, int y1, int x2, int y2) {
    const uint8_t uCor = uCorDesenho;
    if (x1 == x2) {
        // The run draws almost only vertical strokes: one column, no stepping.
        if (x1 < 0 || x1 >= kPLT_Largura) return;
        int64_t ya = y1, yb = y2;
        if (!Recorta(ya, yb, kPLT_Altura - 1)) return;
        std::memset(&PLT_Px(x1, ya), uCor, static_cast<size_t>(yb - ya + 1));
        PLT_MarcaMudanca();
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= kPLT_Altura) return;
        int64_t xa = x1, xb = x2;
        if (!Recorta(xa, xb, kPLT_Largura - 1)) return;
        for (int64_t x = xa; x <= xb; ++x) PLT_Px(x, y1) = uCor;
        PLT_MarcaMudanca();
        return;
    }
    // One pixel per step of the major axis, counted from (x1, y1) so both ends are drawn
    // (the last step lands exactly on (x2, y2)). Only the steps whose major coordinate is on
    // the screen are visited: at most 640 of them, however long the line.
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx >= ady) {
        const int64_t iSinal = dy < 0 ? -1 : 1;
        int64_t xa = x1, xb = x2;
        if (!Recorta(xa, xb, kPLT_Largura - 1)) return;
        for (int64_t x = xa; x <= xb; ++x) {
            const int64_t i = x > x1 ? x - x1 : x1 - x;
            const int64_t y = y1 + Desvio(i, adx, ady, iSinal);
            if (y >= 0 && y < kPLT_Altura) PLT_Px(x, y) = uCor;
        }
    } else {
        const int64_t iSinal = dx < 0 ? -1 : 1;
        int64_t ya = y1, yb = y2;
        if (!Recorta(ya, yb, kPLT_Altura - 1)) return;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t i = y > y1 ? y - y1 : y1 - y;
            const int64_t x = x1 + Desvio(i, ady, adx, iSinal);
            if (x >= 0 && x < kPLT_Largura) PLT_Px(x, y) = uCor;
        }
    }
    PLT_MarcaMudanca();
}

void floodfill(int x, int y, int iBorda) {
    if (x < 0 || x >= kPLT_Largura || y < 0 || y >= kPLT_Altura) return;
    const uint8_t uBorda = Cor(iBorda);
    const uint8_t uCor = CorDoPreenchimento();
    // The visited map, not the colour, stops the fill: a fill colour equal to the region's
    // (or to the border's) would otherwise loop or stop early.
    std::vector<uint8_t> vtuVisto(static_cast<size_t>(kPLT_Largura) * kPLT_Altura, 0);
    auto Livre = [&](int px, int py) {
        return vtuVisto[static_cast<size_t>(py) * kPLT_Largura + px] == 0 &&
               PLT_Px(px, py) != uBorda;
    };
    // Scanline fill with an explicit stack of seeds: no recursion, whatever the region's shape.
    std::vector<std::pair<int16_t, int16_t>> vtSementes;
    vtSementes.emplace_back(x, y);
    while (!vtSementes.empty()) {
        const auto [sx, sy] = vtSementes.back();
        vtSementes.pop_back();
        if (!Livre(sx, sy)) continue;
        int xe = sx, xd = sx;
        while (xe > 0 && Livre(xe - 1, sy)) --xe;
        while (xd < kPLT_Largura - 1 && Livre(xd + 1, sy)) ++xd;
        for (int px = xe; px <= xd; ++px) {
            vtuVisto[static_cast<size_t>(sy) * kPLT_Largura + px] = 1;
            PLT_Px(px, sy) = uCor;
        }
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= kPLT_Altura) continue;
            bool bNoTrecho = false;
            for (int px = xe; px <= xd; ++px) {
                const bool bLivre = Livre(px, ny);
                if (bLivre && !bNoTrecho) vtSementes.emplace_back(px, ny);
                bNoTrecho = bLivre;
            }
        }
    }
    PLT_MarcaMudanca();
}

void outtextxy(int x, int y, const char* pvtcTexto) {
    if (pvtcTexto == nullptr) return;
    if (y >= kPLT_Altura || static_cast<int64_t>(y) + 16 <= 0) return;
    const uint8_t uCor = uCorDesenho;
    for (size_t i = 0; pvtcTexto[i] != '\0'; ++i) {
        const int64_t gx = static_cast<int64_t>(x) + 8 * static_cast<int64_t>(i);
        if (gx >= kPLT_Largura) break;  // the rest lies further right
        if (gx + 8 <= 0) continue;
        const uint8_t* pGlifo = vtuFonteVga[static_cast<uint8_t>(pvtcTexto[i])];
        for (int r = 0; r < 16; ++r) {
            const int64_t py = static_cast<int64_t>(y) + r;
            if (py < 0 || py >= kPLT_Altura) continue;
            for (int c = 0; c < 8; ++c) {
                const int64_t px = gx + c;
                // Most significant bit = leftmost pixel; clear bits leave the screen as it is.
                if (px >= 0 && px < kPLT_Largura && (pGlifo[r] & (0x80 >> c)) != 0) {
                    PLT_Px(px, py) = uCor;
                }
            }
        }
    }
    PLT_MarcaMudanca();
}
