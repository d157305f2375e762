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
#include "graph/platform/vetor128.h"

uint8_t vtuPLT_Colunas[kPLT_Largura][kPLT_Altura];
uint32_t vtuPLT_Marcas[kPLT_Largura];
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
// except perhaps those in the two holes, which never overlap; a hole may be larger than what
// it covers, never smaller. A hole whose pixels all hold one colour knows it. Every store keeps
// that true: PintaColuna for one-colour runs, MarcaEscrita (before any other store) for the rest.
//
// The ground band erases last frame's ground stroke and draws this frame's, mostly the same
// pixels: so the erase of a hole of one colour is only noted (bApagado: the hole's rows are
// uCor, and still hold the hole's colour on the screen), and a stroke of that colour over the
// same rows takes the note back. A noted erase is done (Apaga) before anything else touches its
// column and before the screen is read (PLT_Tela, floodfill, PLT_PegaMudanca).
//
// The screen must come out as a store of every pixel would leave it: test_plataforma's
// DrawingThatSkipsKnownPixelsLeavesThePlainScreen holds it to that plain reading after random
// runs of every kind of operation, the ground band's pattern among them.
constexpr uint8_t kCorMista = 0xFF;  // a hole of several (or unknown) colours
struct FURO {
    int16_t iIni, iFim;  // empty when iIni > iFim
    uint8_t uCor;        // the colour all its pixels hold, or kCorMista
    bool bApagado;       // erased in uCor of the column, not yet on the screen
};
constexpr FURO kSemFuro = {INT16_MAX, INT16_MIN, kCorMista, false};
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

// What the ground band (PLT_FaixaComTraco) last drew in each column, while bIgual: nothing else
// has touched those rows of the column since. Every other operation that may change a pixel goes
// through PintaColuna or MarcaEscrita (Toca), or forgets every column (EsqueceColunas,
// PLT_ReiniciaDesenho), and each of those clears bIgual. The same band and stroke again then
// leave every pixel as it is. The panel's text below the band does not count.
// Kept column by column in arrays of 16-bit lanes, so that a run of columns is checked eight at a
// time: the band's rows ya..yb, the stroke's rows c..d, the two colours (band | stroke << 8) and
// bIgual (0 or 1).
struct FAIXASABIDAS {
    int16_t vtiYa[kPLT_Largura], vtiYb[kPLT_Largura], vtiC[kPLT_Largura], vtiD[kPLT_Largura];
    int16_t vtiCores[kPLT_Largura];
    int16_t vtiIgual[kPLT_Largura];
};
FAIXASABIDAS tFaixas;
void EsqueceFaixas() {
    std::memset(tFaixas.vtiIgual, 0, sizeof tFaixas.vtiIgual);
}

// Rows y0..y1 of column x may change.
inline void Toca(int64_t x, int y0, int y1) {
    const FAIXASABIDAS& f = tFaixas;
    if (y0 <= std::max(f.vtiYb[x], f.vtiD[x]) && y1 >= std::min(f.vtiYa[x], f.vtiC[x])) {
        tFaixas.vtiIgual[x] = 0;
    }
}
// Rows y0..y1 of column x are stored in uCor: the band's pixels change only where that colour
// differs from theirs (uCor over the band's rows outside the stroke, uTraco over the stroke's).
inline void TocaCor(int64_t x, int y0, int y1, uint8_t uCor) {
    const FAIXASABIDAS& f = tFaixas;
    const auto Cruza = [&](int a, int b) { return a <= b && y0 <= b && y1 >= a; };
    const uint8_t uFaixa = static_cast<uint8_t>(f.vtiCores[x] & 0xFF);
    const uint8_t uTraco = static_cast<uint8_t>((f.vtiCores[x] >> 8) & 0xFF);
    if ((uCor != uFaixa && Cruza(f.vtiYa[x], f.vtiYb[x])) ||
        (uCor != uTraco && Cruza(f.vtiC[x], f.vtiD[x]))) {
        tFaixas.vtiIgual[x] = 0;
    }
}
int nApagados = 0;  // noted erases not yet on the screen
// A run in another colour at least this long becomes what its column knows instead: the white
// band after the set-up's black bars, the chart after a fill.
constexpr int kRunNova = 64;

// Rows a..b, inside the known run, may now hold other colours (uCorNova if they all hold one).
// A hole that meets or touches them takes them in; with both holes in use elsewhere, the nearer
// one stretches over them. No erase may be pending in the column.
void AbreFuro(COLUNASABIDA& k, int a, int b, uint8_t uCorNova) {
    FURO* pLivre = nullptr;
    for (FURO& f : k.vtFuros) {
        if (Vazio(f)) {
            if (pLivre == nullptr) pLivre = &f;
        } else if (f.iIni <= b + 1 && f.iFim + 1 >= a) {
            a = std::min<int>(a, f.iIni);
            b = std::max<int>(b, f.iFim);
            if (f.uCor != uCorNova) uCorNova = kCorMista;
            f = kSemFuro;
            if (pLivre == nullptr) pLivre = &f;
        }
    }
    if (pLivre == nullptr) {
        auto Distancia = [&](const FURO& f) { return f.iIni > b ? f.iIni - b : a - f.iFim; };
        pLivre = Distancia(k.vtFuros[0]) <= Distancia(k.vtFuros[1]) ? &k.vtFuros[0] : &k.vtFuros[1];
        a = std::min<int>(a, pLivre->iIni);
        b = std::max<int>(b, pLivre->iFim);
        uCorNova = kCorMista;
    }
    *pLivre = {static_cast<int16_t>(a), static_cast<int16_t>(b), uCorNova, false};
}

// Rows y0..y1 of hole f now hold the known colour: what is left of it outside them. A hole
// reaching past both ends stays whole (larger than needed is safe), of several colours now.
inline void Apara(FURO& f, int y0, int y1) {
    if (f.iIni > y1 || f.iFim < y0) return;
    if (f.iIni >= y0 && f.iFim <= y1) {
        f = kSemFuro;
    } else if (f.iIni >= y0) {
        f.iIni = static_cast<int16_t>(y1 + 1);
    } else if (f.iFim <= y1) {
        f.iFim = static_cast<int16_t>(y0 - 1);
    } else {
        f.uCor = kCorMista;
    }
}

// Rows y0..y1 of column x are (or are about to be) stored into: the console cells they cross
// are no longer known to show their glyphs, their bands are marked for the window and the
// recording, and the screen has changed.
inline void NotaEscrita(int64_t x, int y0, int y1) {
    const uint32_t uBandas = PLT_MascaraLinhas(y0, y1);
    vtuPLT_CelulasIntactas[x >> 3] &= ~uBandas;
    PLT_Marca(x, uBandas);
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
    NotaEscrita(x, y0, y1);
}

// The same for any number of rows.
inline void Preenche(int64_t x, int y0, int y1, uint8_t uCor) {
    if (y1 - y0 < 16) {
        PreencheCurto(x, y0, y1, uCor);
        return;
    }
    std::memset(&PLT_Px(x, y0), uCor, static_cast<size_t>(y1 - y0 + 1));
    NotaEscrita(x, y0, y1);
}

// The noted erases of column x go onto the screen.
[[gnu::noinline]] void Apaga(int64_t x) {
    COLUNASABIDA& k = vtColunas[x];
    for (FURO& f : k.vtFuros) {
        if (!f.bApagado) continue;
        Preenche(x, f.iIni, f.iFim, k.uCor);
        f = kSemFuro;
        --nApagados;
    }
}
inline void ApagaColuna(int64_t x) {
    const COLUNASABIDA& k = vtColunas[x];
    if (k.vtFuros[0].bApagado || k.vtFuros[1].bApagado) Apaga(x);
}
void ApagaTudo() {
    for (int x = 0; nApagados > 0 && x < kPLT_Largura; ++x) ApagaColuna(x);
}

void EsqueceColunas() {
    ApagaTudo();
    for (COLUNASABIDA& k : vtColunas) k = kNadaSabido;
    EsqueceFaixas();
    std::memset(vtuPLT_CelulasIntactas, 0, sizeof vtuPLT_CelulasIntactas);
}

// Called before rows y0..y1 of column x are stored with any colours.
inline void MarcaEscrita(int64_t x, int y0, int y1) {
    ApagaColuna(x);
    Toca(x, y0, y1);
    COLUNASABIDA& k = vtColunas[x];
    const int a = std::max<int>(y0, k.iTopo), b = std::min<int>(y1, k.iBase);
    if (a <= b) AbreFuro(k, a, b, kCorMista);
    NotaEscrita(x, y0, y1);
}

// Rows y0..y1 of column x (on the screen) in uCor when they are not all inside the known rows,
// or are many: every pixel is stored, and the column learns from it.
[[gnu::noinline]] void PintaColunaToda(int64_t x, int y0, int y1, uint8_t uCor) {
    ApagaColuna(x);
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
        if (a <= b) AbreFuro(k, a, b, uCor);
    }
}

// The known colour over known rows y0..y1 of column x: what lies in a hole is stored.
[[gnu::noinline]] void TapaFuros(int64_t x, int y0, int y1, uint8_t uCor) {
    ApagaColuna(x);
    for (FURO& f : vtColunas[x].vtFuros) {
        if (f.iIni <= y1 && f.iFim >= y0) {
            Preenche(x, std::max<int>(y0, f.iIni), std::min<int>(y1, f.iFim), uCor);
            Apara(f, y0, y1);
        }
    }
}

// A short stroke in another colour than the known one, inside the known rows, that is not the
// taking back of a noted erase.
[[gnu::noinline]] void NovoFuro(int64_t x, int y0, int y1, uint8_t uCor) {
    ApagaColuna(x);
    PreencheCurto(x, y0, y1, uCor);
    AbreFuro(vtColunas[x], y0, y1, uCor);
}

// Rows y0..y1 of column x (on the screen) in uCor, as a store of every pixel would leave them.
// The two strokes of every column of the ground band take the two short paths.
inline void PintaColuna(int64_t x, int y0, int y1, uint8_t uCor) {
    TocaCor(x, y0, y1, uCor);
    COLUNASABIDA& k = vtColunas[x];
    if (y0 < k.iTopo || y1 > k.iBase) return PintaColunaToda(x, y0, y1, uCor);
    if (uCor == k.uCor) {
        // The known colour over known rows: a hole of one colour inside the stroke is noted as
        // erased, a short one of several colours is stored.
        for (FURO& f : k.vtFuros) {
            if (f.iIni > y1 || f.iFim < y0 || f.bApagado) continue;
            if (f.iIni < y0 || f.iFim > y1) return TapaFuros(x, y0, y1, uCor);
            if (f.uCor != kCorMista) {
                f.bApagado = true;
                ++nApagados;
            } else if (f.iFim - f.iIni < 16) {
                PreencheCurto(x, f.iIni, f.iFim, uCor);
                f = kSemFuro;
            } else {
                return TapaFuros(x, y0, y1, uCor);
            }
        }
        return;
    }
    if (y1 - y0 >= 16) return PintaColunaToda(x, y0, y1, uCor);
    for (FURO& f : k.vtFuros) {
        if (f.bApagado && f.iIni == y0 && f.iFim == y1 && f.uCor == uCor) {
            f.bApagado = false;  // the screen holds this stroke already
            --nApagados;
            return;
        }
    }
    NovoFuro(x, y0, y1, uCor);
}

}  // namespace

uint32_t vtuPLT_CelulasIntactas[kPLT_Colunas];

void PLT_VaiEscrever(int x, int y0, int y1) {
    MarcaEscrita(x, y0, y1);
}

void PLT_PoeCelula(int x0, int y0, const uint8_t (&vtuColunas)[8][16]) {
    for (int c = 0; c < 8; ++c) {
        MarcaEscrita(x0 + c, y0, y0 + 15);
        std::memcpy(&PLT_Px(x0 + c, y0), vtuColunas[c], 16);
    }
}

void PLT_AcertaTela() {
    PLT_AcertaTexto();
    ApagaTudo();
}

void PLT_ReiniciaDesenho() {
    PLT_AcertaTexto();
    std::memset(vtuPLT_Colunas, 0, sizeof vtuPLT_Colunas);
    for (uint32_t& uBandas : vtuPLT_Marcas) uBandas = PLT_MascaraLinhas(0, kPLT_Altura - 1);
    for (COLUNASABIDA& k : vtColunas) k = {0, kPLT_Altura - 1, 0, {kSemFuro, kSemFuro}};
    EsqueceFaixas();
    nApagados = 0;
    std::memset(vtuPLT_CelulasIntactas, 0, sizeof vtuPLT_CelulasIntactas);
    uCorDesenho = 15;
    uCorPreench = 15;
    iPadrao = 1;
    PLT_MarcaMudanca();
}

namespace {

uint8_t vtuEspelho[kPLT_Altura][kPLT_Largura];

#if PLT_VETOR128
// Columns x..x+15, rows y..y+15, turned into rows in registers. Each round interleaves pairs of
// registers and doubles the run of bytes from one column that sits together: 1, 2, 4, 8 bytes.
// The recorder reads the whole screen after every frame, and the page every frame it shows.
void Transpoe16(int x, int y) {
    V128 a[16], t[16], u[16], v[2][8];
    for (int i = 0; i < 16; ++i) a[i] = V128_Le(&vtuPLT_Colunas[x + i][y]);
    // t[2k]: rows 0..7 of columns 2k and 2k + 1, byte by byte; t[2k + 1]: rows 8..15.
    for (int k = 0; k < 8; ++k) {
        t[2 * k] = V128_Baixos8(a[2 * k], a[2 * k + 1]);
        t[2 * k + 1] = V128_Altos8(a[2 * k], a[2 * k + 1]);
    }
    // u[4g + r]: rows 4r..4r + 3, four bytes each, of columns 4g..4g + 3.
    for (int g = 0; g < 4; ++g) {
        u[4 * g + 0] = V128_Baixos16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 1] = V128_Altos16(t[4 * g], t[4 * g + 2]);
        u[4 * g + 2] = V128_Baixos16(t[4 * g + 1], t[4 * g + 3]);
        u[4 * g + 3] = V128_Altos16(t[4 * g + 1], t[4 * g + 3]);
    }
    // v[G][m]: rows 2m and 2m + 1, eight bytes each, of columns 8G..8G + 7.
    for (int G = 0; G < 2; ++G) {
        for (int r = 0; r < 4; ++r) {
            v[G][2 * r] = V128_Baixos32(u[8 * G + r], u[8 * G + 4 + r]);
            v[G][2 * r + 1] = V128_Altos32(u[8 * G + r], u[8 * G + 4 + r]);
        }
    }
    for (int m = 0; m < 8; ++m) {
        V128_Grava(&vtuEspelho[y + 2 * m][x], V128_Baixos64(v[0][m], v[1][m]));
        V128_Grava(&vtuEspelho[y + 2 * m + 1][x], V128_Altos64(v[0][m], v[1][m]));
    }
}
static_assert(kPLT_Largura % 16 == 0 && kPLT_Altura % 16 == 0);
#endif

}  // namespace

const uint8_t* PLT_Tela() {
    PLT_AcertaTela();
    if (bPLT_EspelhoVelho) {
#if PLT_VETOR128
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

namespace {

// Column x of the ground band, when the column is as last frame's band left it: its known run
// (in uCor) covers the band ya..yb, its one hole inside the band is last frame's stroke f, short,
// of the one colour uTraco, and the other hole keeps off the band; neither is a noted erase.
// Then the band in uCor and the stroke c..d in uTraco (short, inside the band) leave the band
// in uCor but for c..d: the old stroke's rows are stored in uCor and the new one's in uTraco,
// unless they are the same rows, and c..d is the hole now. Anything else: false, nothing done.
// test_plataforma's DrawingThatSkipsKnownPixelsLeavesThePlainScreen holds it to the two lines.
inline bool TracoSobreFaixa(int64_t x, int ya, int yb, uint8_t uCor, int c, int d, uint8_t uTraco) {
    COLUNASABIDA& k = vtColunas[x];
    if (ya < k.iTopo || yb > k.iBase || uCor != k.uCor || uTraco == uCor) return false;
    if (c < ya || d > yb || d - c >= 16) return false;
    FURO* pTraco = nullptr;
    for (FURO& f : k.vtFuros) {
        if (f.bApagado) return false;
        if (f.iIni > yb || f.iFim < ya) continue;  // off the band (or empty)
        if (pTraco != nullptr || f.iIni < ya || f.iFim > yb || f.uCor != uTraco ||
            f.iFim - f.iIni >= 16)
            return false;
        pTraco = &f;
    }
    if (pTraco == nullptr) return false;
    if (pTraco->iIni != c || pTraco->iFim != d) {
        PreencheCurto(x, pTraco->iIni, pTraco->iFim, uCor);
        PreencheCurto(x, c, d, uTraco);
        *pTraco = {static_cast<int16_t>(c), static_cast<int16_t>(d), uTraco, false};
    }
    return true;
}

}  // namespace

void PLT_FaixaComTraco(int x0, int n, int iDe, int iAte, int iCor, const int16_t* pvtiA,
                       const int16_t* pvtiB, int iCorTraco) {
    PLT_AcertaTexto();
    const uint8_t uCor = Cor(iCor), uTraco = Cor(iCorTraco);
    const int ya = std::max(std::min(iDe, iAte), 0);
    const int yb = std::min(std::max(iDe, iAte), kPLT_Altura - 1);
    const int16_t iCores = static_cast<int16_t>(uCor | uTraco << 8);
    if (n <= 0) return;
    // Only the columns on the screen.
    const int iIni = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(x0), 0, n));
    const int iFim =
        static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(kPLT_Largura) - x0, iIni, n));
    FAIXASABIDAS& f = tFaixas;
    for (int i = iIni; i < iFim; ++i) {
        const int64_t x = static_cast<int64_t>(x0) + i;
#if PLT_VETOR128
        // Eight columns at once that all have the same band and stroke as the last ones drawn
        // there, over pixels that nothing else has touched since: no store in any of them.
        if ((i - iIni) % 8 == 0 && i + 8 <= iFim) {
            const V128 vA = V128_Le(pvtiA + i), vB = V128_Le(pvtiB + i);
            const V128 vC = V128_Max16(V128_Min16(vA, vB), V128_Zero());
            const V128 vD = V128_Min16(V128_Max16(vA, vB), V128_Todos16(kPLT_Altura - 1));
            V128 vIgual = V128_Igual16(V128_Le(f.vtiC + x), vC);
            vIgual = V128_E(vIgual, V128_Igual16(V128_Le(f.vtiD + x), vD));
            vIgual = V128_E(
                vIgual, V128_Igual16(V128_Le(f.vtiYa + x), V128_Todos16(static_cast<int16_t>(ya))));
            vIgual = V128_E(
                vIgual, V128_Igual16(V128_Le(f.vtiYb + x), V128_Todos16(static_cast<int16_t>(yb))));
            vIgual = V128_E(vIgual, V128_Igual16(V128_Le(f.vtiCores + x), V128_Todos16(iCores)));
            vIgual = V128_E(vIgual, V128_Igual16(V128_Le(f.vtiIgual + x), V128_Todos16(1)));
            if (V128_Mascara8(vIgual) == 0xFFFF) {
                i += 7;
                continue;
            }
        }
#endif
        const int c = std::max<int>(std::min(pvtiA[i], pvtiB[i]), 0);
        const int d = std::min<int>(std::max(pvtiA[i], pvtiB[i]), kPLT_Altura - 1);
        // The same band and stroke over pixels that nothing else has touched since: no store.
        if (f.vtiIgual[x] != 0 && f.vtiYa[x] == ya && f.vtiYb[x] == yb && f.vtiC[x] == c &&
            f.vtiD[x] == d && f.vtiCores[x] == iCores)
            continue;
        if (!(ya <= yb && c <= d && TracoSobreFaixa(x, ya, yb, uCor, c, d, uTraco))) {
            if (ya <= yb) PintaColuna(x, ya, yb, uCor);
            if (c <= d) PintaColuna(x, c, d, uTraco);
        }
        f.vtiYa[x] = static_cast<int16_t>(ya);
        f.vtiYb[x] = static_cast<int16_t>(yb);
        f.vtiC[x] = static_cast<int16_t>(c);
        f.vtiD[x] = static_cast<int16_t>(d);
        f.vtiCores[x] = iCores;
        f.vtiIgual[x] = 1;
    }
}

void floodfill(int x, int y, int iBorda) {
    PLT_AcertaTela();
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
            PLT_Marca(px, 1u << (sy >> 4));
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
        MarcaEscrita(px, static_cast<int>(y0), static_cast<int>(y1));
        const uint8_t* pOrigem = pvtuCores + (px - x) * iAltura + (y0 - y);
        uint8_t* pDestino = &PLT_Px(px, y0);
        const int64_t n = y1 - y0 + 1;
        int64_t i = 0;
#if PLT_VETOR128
        for (; i + 16 <= n; i += 16) {  // sixteen colours at a time, each kept to its low 4 bits
            V128_Grava(pDestino + i, V128_E(V128_Le(pOrigem + i), V128_Todos8(0x0F)));
        }
#endif
        for (; i + 8 <= n; i += 8) {  // eight colours at a time, each kept to its low 4 bits
            uint64_t u;
            std::memcpy(&u, pOrigem + i, 8);
            u &= 0x0F0F0F0F0F0F0F0Full;
            std::memcpy(pDestino + i, &u, 8);
        }
        if (i < n && n >= 8) {
            // The last eight again, overlapping the words before: the same colours in them.
            uint64_t u;
            std::memcpy(&u, pOrigem + n - 8, 8);
            u &= 0x0F0F0F0F0F0F0F0Full;
            std::memcpy(pDestino + n - 8, &u, 8);
            i = n;
        }
        for (; i < n; ++i) pDestino[i] = Cor(pOrigem[i]);
    }
}
