// Drawing on the 640 x 480 screen. Every operation clips at the screen's edges, whatever its
// coordinates: arithmetic on them is done in 64 (or 128) bits so that no int overflows.
// Colour numbers keep their low 4 bits only: the screen holds colours 0..15.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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

// What the core knows of each screen column, so that a stroke over pixels that already hold its
// colour stores nothing: the run repaints the whole white ground band (and the chart) every
// frame and changes a pixel or two of each column. Every pixel of rows iTopo..iBase holds uCor,
// except perhaps those in the two holes; a hole may be larger than what it covers, never
// smaller. Every store keeps that true: PintaColuna for one-colour runs, MarcaEscrita for any
// other. The screen must come out as a store of every pixel would leave it: test_plataforma's
// DrawingThatSkipsKnownPixelsLeavesThePlainScreen holds it to that plain reading after random
// runs of every kind of operation.
struct FURO {
    int16_t iIni, iFim;  // empty when iIni > iFim
};
constexpr FURO kSemFuro = {INT16_MAX, INT16_MIN};
struct COLUNASABIDA {
    int16_t iTopo, iBase;  // nothing known when iTopo > iBase
    uint8_t uCor;
    FURO vtFuros[2];
};
constexpr COLUNASABIDA kNadaSabido = {INT16_MAX, INT16_MIN, 0, {kSemFuro, kSemFuro}};
constexpr bool Vazio(const FURO& f) {
    return f.iIni > f.iFim;
}
COLUNASABIDA vtColunas[kPLT_Largura];
// A run in another colour at least this long becomes what its column knows instead: the white
// band after the set-up's black bars, the chart after a fill.
constexpr int kRunNova = 64;

void EsqueceColunas() {
    for (COLUNASABIDA& k : vtColunas) k = kNadaSabido;
    std::memset(vtuPLT_CelulasIntactas, 0, sizeof vtuPLT_CelulasIntactas);
}

// Rows a..b, inside the known run, may now hold other colours. A hole that meets or touches
// them takes them in; with both holes in use elsewhere, the nearer one stretches over them.
void AbreFuro(COLUNASABIDA& k, int a, int b) {
    for (FURO& f : k.vtFuros) {
        if (f.iIni > f.iFim) {
            f = {static_cast<int16_t>(a), static_cast<int16_t>(b)};
            return;
        }
        if (f.iIni <= b + 1 && f.iFim + 1 >= a) {
            f = {static_cast<int16_t>(std::min<int>(a, f.iIni)),
                 static_cast<int16_t>(std::max<int>(b, f.iFim))};
            return;
        }
    }
    auto Distancia = [&](const FURO& f) { return f.iIni > b ? f.iIni - b : a - f.iFim; };
    FURO& f = Distancia(k.vtFuros[0]) <= Distancia(k.vtFuros[1]) ? k.vtFuros[0] : k.vtFuros[1];
    f = {static_cast<int16_t>(std::min<int>(a, f.iIni)),
         static_cast<int16_t>(std::max<int>(b, f.iFim))};
}

// Rows y0..y1 of hole f now hold the known colour: what is left of it outside them. A hole
// reaching past both ends stays whole (larger than needed is safe).
inline void Apara(FURO& f, int y0, int y1) {
    if (f.iIni > y1 || f.iFim < y0) return;
    if (f.iIni >= y0 && f.iFim <= y1) {
        f = kSemFuro;
    } else if (f.iIni >= y0) {
        f.iIni = static_cast<int16_t>(y1 + 1);
    } else if (f.iFim <= y1) {
        f.iFim = static_cast<int16_t>(y0 - 1);
    }
}

// Rows y0..y1 of column x were stored with any colours.
inline void MarcaEscrita(int64_t x, int y0, int y1) {
    COLUNASABIDA& k = vtColunas[x];
    const int a = std::max<int>(y0, k.iTopo), b = std::min<int>(y1, k.iBase);
    if (a <= b) AbreFuro(k, a, b);
    vtuPLT_CelulasIntactas[x >> 3] &= ~PLT_MascaraLinhas(y0, y1);
    PLT_MarcaMudanca();
}

// The store itself: rows y0..y1 of column x in uCor, at most 16 of them. Most runs are a pixel
// or a few: they are stored as one or two overlapping words, with no call to memset.
inline void PreencheCurto(int64_t x, int y0, int y1, uint8_t uCor) {
    uint8_t* p = &PLT_Px(x, y0);
    const int n = y1 - y0 + 1;
    const uint64_t u = 0x0101010101010101ull * uCor;
    if (n == 1) {
        *p = uCor;
    } else if (n >= 8) {
        std::memcpy(p, &u, 8);
        std::memcpy(p + n - 8, &u, 8);
    } else if (n >= 4) {
        std::memcpy(p, &u, 4);
        std::memcpy(p + n - 4, &u, 4);
    } else {
        std::memcpy(p, &u, 2);
        std::memcpy(p + n - 2, &u, 2);
    }
    vtuPLT_CelulasIntactas[x >> 3] &= ~PLT_MascaraLinhas(y0, y1);
    PLT_MarcaMudanca();
}

// The same for any number of rows.
inline void Preenche(int64_t x, int y0, int y1, uint8_t uCor) {
    if (y1 - y0 < 16) {
        PreencheCurto(x, y0, y1, uCor);
        return;
    }
    std::memset(&PLT_Px(x, y0), uCor, static_cast<size_t>(y1 - y0 + 1));
    vtuPLT_CelulasIntactas[x >> 3] &= ~PLT_MascaraLinhas(y0, y1);
    PLT_MarcaMudanca();
}

// Rows y0..y1 of column x (on the screen) in uCor when they are not all inside the known rows,
// or are many: every pixel is stored, and the column learns from it.
[[gnu::noinline]] void PintaColunaToda(int64_t x, int y0, int y1, uint8_t uCor) {
    COLUNASABIDA& k = vtColunas[x];
    Preenche(x, y0, y1, uCor);
    if (uCor == k.uCor && k.iTopo <= k.iBase) {
        for (FURO& f : k.vtFuros) Apara(f, y0, y1);
        if (y0 <= k.iBase + 1 && y1 >= k.iTopo - 1) {  // it meets or touches: one longer run
            k.iTopo = static_cast<int16_t>(std::min<int>(y0, k.iTopo));
            k.iBase = static_cast<int16_t>(std::max<int>(y1, k.iBase));
        }
    } else if (k.iTopo > k.iBase || y1 - y0 + 1 >= kRunNova) {
        k = {static_cast<int16_t>(y0), static_cast<int16_t>(y1), uCor, {kSemFuro, kSemFuro}};
    } else {
        const int a = std::max<int>(y0, k.iTopo), b = std::min<int>(y1, k.iBase);
        if (a <= b) AbreFuro(k, a, b);
    }
}

// The known colour over known rows y0..y1 of column x: what lies in a hole is stored.
[[gnu::noinline]] void TapaFuros(int64_t x, int y0, int y1, uint8_t uCor) {
    for (FURO& f : vtColunas[x].vtFuros) {
        if (f.iIni <= y1 && f.iFim >= y0) {
            Preenche(x, std::max<int>(y0, f.iIni), std::min<int>(y1, f.iFim), uCor);
            Apara(f, y0, y1);
        }
    }
}

// Rows y0..y1 of column x (on the screen) in uCor, as a store of every pixel would leave them.
// The two strokes of every column of the ground band take the two short paths, which call
// nothing but in their last step.
inline void PintaColuna(int64_t x, int y0, int y1, uint8_t uCor) {
    COLUNASABIDA& k = vtColunas[x];
    if (y0 < k.iTopo || y1 > k.iBase) return PintaColunaToda(x, y0, y1, uCor);
    if (uCor == k.uCor) {
        // The known colour over known rows: only what lies in a hole is stored.
        for (FURO& f : k.vtFuros) {
            if (f.iIni > y1 || f.iFim < y0) continue;
            if (f.iIni < y0 || f.iFim > y1 || f.iFim - f.iIni >= 16)
                return TapaFuros(x, y0, y1, uCor);
            PreencheCurto(x, f.iIni, f.iFim, uCor);
            f = kSemFuro;
        }
        return;
    }
    if (y1 - y0 >= 16) return PintaColunaToda(x, y0, y1, uCor);
    // A short stroke in another colour: one more hole (two holes may overlap).
    PreencheCurto(x, y0, y1, uCor);
    FURO& f0 = k.vtFuros[0];
    FURO& f1 = k.vtFuros[1];
    const FURO tNovo = {static_cast<int16_t>(y0), static_cast<int16_t>(y1)};
    if (Vazio(f0)) {
        f0 = tNovo;
    } else if (Vazio(f1)) {
        f1 = tNovo;
    } else {
        return AbreFuro(k, y0, y1);
    }
}

}  // namespace

uint32_t vtuPLT_CelulasIntactas[kPLT_Colunas];

void PLT_Escreveu(int x, int y0, int y1) {
    MarcaEscrita(x, y0, y1);
}

void PLT_ReiniciaDesenho() {
    PLT_AcertaTexto();
    std::memset(vtuPLT_Colunas, 0, sizeof vtuPLT_Colunas);
    EsqueceColunas();
    for (COLUNASABIDA& k : vtColunas) k = {0, kPLT_Altura - 1, 0, {kSemFuro, kSemFuro}};
    uCorDesenho = 15;
    uCorPreench = 15;
    iPadrao = 1;
    PLT_MarcaMudanca();
}

const uint8_t* PLT_Tela() {
    PLT_AcertaTexto();
    static uint8_t vtuEspelho[kPLT_Altura][kPLT_Largura];
    if (bPLT_EspelhoVelho) {
        for (int x = 0; x < kPLT_Largura; ++x) {
            for (int y = 0; y < kPLT_Altura; ++y) vtuEspelho[y][x] = vtuPLT_Colunas[x][y];
        }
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
    PLT_AcertaTexto();
    if (x < 0 || x >= kPLT_Largura || y < 0 || y >= kPLT_Altura) return;
    PintaColuna(x, y, y, Cor(iCor));
}

void bar(int iEsq, int iTopo, int iDir, int iBase) {
    PLT_AcertaTexto();
    int64_t x0 = iEsq, x1 = iDir, y0 = iTopo, y1 = iBase;
    if (!Recorta(x0, x1, kPLT_Largura - 1) || !Recorta(y0, y1, kPLT_Altura - 1)) return;
    const uint8_t uCor = CorDoPreenchimento();
    for (int64_t x = x0; x <= x1; ++x)
        PintaColuna(x, static_cast<int>(y0), static_cast<int>(y1), uCor);
}

namespace {

[[gnu::noinline]] void LinhaGeral(int x1, int y1, int x2, int y2) {
    PLT_AcertaTexto();
    const uint8_t uCor = uCorDesenho;
    if (x1 == x2) {
        if (x1 < 0 || x1 >= kPLT_Largura) return;
        const int ya = std::max(std::min(y1, y2), 0);
        const int yb = std::min(std::max(y1, y2), kPLT_Altura - 1);
        if (ya <= yb) PintaColuna(x1, ya, yb, uCor);
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= kPLT_Altura) return;
        int64_t xa = x1, xb = x2;
        if (!Recorta(xa, xb, kPLT_Largura - 1)) return;
        for (int64_t x = xa; x <= xb; ++x) PintaColuna(x, y1, y1, uCor);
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
            if (y >= 0 && y < kPLT_Altura)
                PintaColuna(x, static_cast<int>(y), static_cast<int>(y), uCor);
        }
    } else {
        const int64_t iSinal = dx < 0 ? -1 : 1;
        int64_t ya = y1, yb = y2;
        if (!Recorta(ya, yb, kPLT_Altura - 1)) return;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t i = y > y1 ? y - y1 : y1 - y;
            const int64_t x = x1 + Desvio(i, ady, adx, iSinal);
            if (x >= 0 && x < kPLT_Largura)
                PintaColuna(x, static_cast<int>(y), static_cast<int>(y), uCor);
        }
    }
}

}  // namespace

void line(int x1, int y1, int x2, int y2) {
    if (x1 != x2 || nPLT_CelulasPendentes != 0) return LinhaGeral(x1, y1, x2, y2);
    // The run draws almost only vertical strokes: one column, no stepping.
    if (x1 < 0 || x1 >= kPLT_Largura) return;
    const int ya = std::max(std::min(y1, y2), 0);
    const int yb = std::min(std::max(y1, y2), kPLT_Altura - 1);
    if (ya <= yb) PintaColuna(x1, ya, yb, uCorDesenho);
}

void floodfill(int x, int y, int iBorda) {
    PLT_AcertaTexto();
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
    EsqueceColunas();  // the filled region has any shape
    PLT_MarcaMudanca();
}

void outtextxy(int x, int y, const char* pvtcTexto) {
    PLT_AcertaTexto();
    if (pvtcTexto == nullptr) return;
    if (y >= kPLT_Altura || static_cast<int64_t>(y) + 16 <= 0) return;
    const uint8_t uCor = uCorDesenho;
    for (size_t i = 0; pvtcTexto[i] != '\0'; ++i) {
        const int64_t gx = static_cast<int64_t>(x) + 8 * static_cast<int64_t>(i);
        if (gx >= kPLT_Largura) break;  // the rest lies further right
        if (gx + 8 <= 0) continue;
        const uint8_t* pGlifo = vtuFonteVga[static_cast<uint8_t>(pvtcTexto[i])];
        const int iLinIni = static_cast<int>(std::max<int64_t>(y, 0));
        const int iLinFim =
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + 15, kPLT_Altura - 1));
        for (int64_t px = std::max<int64_t>(gx, 0); px < std::min<int64_t>(gx + 8, kPLT_Largura);
             ++px)
            MarcaEscrita(px, iLinIni, iLinFim);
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
}

void PLT_PoeBloco(int x, int y, int iLargura, int iAltura, const uint8_t* pvtuCores) {
    PLT_AcertaTexto();
    if (iLargura <= 0 || iAltura <= 0) return;
    int64_t x0 = x, x1 = static_cast<int64_t>(x) + iLargura - 1;
    int64_t y0 = y, y1 = static_cast<int64_t>(y) + iAltura - 1;
    if (!Recorta(x0, x1, kPLT_Largura - 1) || !Recorta(y0, y1, kPLT_Altura - 1)) return;
    for (int64_t px = x0; px <= x1; ++px) {
        const uint8_t* pOrigem = pvtuCores + (px - x) * iAltura + (y0 - y);
        uint8_t* pDestino = &PLT_Px(px, y0);
        const int64_t n = y1 - y0 + 1;
        int64_t i = 0;
        for (; i + 8 <= n; i += 8) {  // eight colours at a time, each kept to its low 4 bits
            uint64_t u;
            std::memcpy(&u, pOrigem + i, 8);
            u &= 0x0F0F0F0F0F0F0F0Full;
            std::memcpy(pDestino + i, &u, 8);
        }
        for (; i < n; ++i) pDestino[i] = Cor(pOrigem[i]);
        MarcaEscrita(px, static_cast<int>(y0), static_cast<int>(y1));
    }
}
