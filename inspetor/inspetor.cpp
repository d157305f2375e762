// The inspector's picture: plain raster code into an RGB buffer, the same on every platform.
#include "inspetor/inspetor.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

#include "escala/escala.h"
#include "graph/platform/plataforma.h"
#include "sfuzzy/sfuzzy.h"

// Paints the inspector's picture into the RGB buffer inside INSPETOR. INS_Quadro, run once a
// frame, copies what the core published and trims the rolling window; INS_Desenha later turns that
// kept state into pixels, first recalculating the surface if the table's contents have changed.
// The parts are painted in a fixed order over a cleared background, later ones covering earlier
// ones, and each pixel goes through Px. The public cell functions translate pixels and inputs to
// map cells, so drawing and pointer handling share one geometry. INS_GravaPng writes out whatever
// the last drawing left in the buffer.
const LEIAUTEINSPETOR tINS_Leiaute{};

namespace {

const LEIAUTEINSPETOR& L = tINS_Leiaute;

// The grid is the surface picture's (LEIAUTEINSPETOR keeps its numbers for the reader).
float AcelDaColuna(int i) {
    return ESC_AcelDaColuna(i);
}
int16_t PosDaLinha(int j) {
    return ESC_PosDaLinha(j);
}

// The set whose range holds index n. The positions run downwards (PG at the top row), so the
// ranges are not in set order.
int ConjuntoDe(const int (&vti0)[5], const int (&vti1)[5], int n) {
    // Both ends of a range belong to it, and the scan needs no order among the sets. An index
    // outside all five ranges falls through to set 0.
    for (int k = 0; k < 5; ++k) {
        if (n >= vti0[k] && n <= vti1[k]) return k;
    }
    return 0;
}

bool TabelaValida(const int16_t (*pvti)[5]) {
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            if (pvti[a][p] < 0 || pvti[a][p] > 4) return false;
        }
    }
    return true;
}

// The inference over the grid for the table in force. The thread's last inference (which the
// panel shows) is kept and put back: the inspector must leave no trace in the run.
void CalculaMapa(INSPETOR& t, const int16_t (*pvtiTabela)[5]) {
    // SF_Proc overwrites these two arrays on each call, so they are copied out before the loop and
    // back after it.
    float vtfPertsGuarda[5][5], vtfForcasGuarda[5];
    std::memcpy(vtfPertsGuarda, vtfPerts, sizeof vtfPertsGuarda);
    std::memcpy(vtfForcasGuarda, vtfForcas, sizeof vtfForcasGuarda);
    for (int j = 0; j < L.iLinhas; ++j) {
        for (int i = 0; i < L.iColunas; ++i) {
            // SF_Proc is not handed a table: it works with the one in force, so pvtiTabela has to
            // be that same table or the map would be filed under the wrong one. The 97 x 145 grid
            // costs 14065 calls, which is why the result is kept between drawings.
            t.vtiMapa[j][i] = SF_Proc(AcelDaColuna(i), PosDaLinha(j));
        }
    }
    std::memcpy(vtfPerts, vtfPertsGuarda, sizeof vtfPertsGuarda);
    std::memcpy(vtfForcas, vtfForcasGuarda, sizeof vtfForcasGuarda);
    // The contents are copied, not the pointer, so that INS_Desenha also notices a table edited in
    // place.
    std::memcpy(t.vtiTabela, pvtiTabela, sizeof t.vtiTabela);
    t.bMapa = true;
}

// ---- Raster ----

struct TELA {
    // Points at rows of 640 pixels, which must agree with L.iLarg. The type carries no height, so
    // Px has to check it.
    uint8_t (*v)[640][3];
};

void Px(TELA& d, int x, int y, uint32_t c) {
    // The one bounds check of the raster code. Callers pass coordinates unchecked, and whatever
    // falls outside the picture is dropped.
    if (x < 0 || y < 0 || x >= L.iLarg || y >= L.iAlt) return;
    d.v[y][x][0] = static_cast<uint8_t>(c >> 16);
    d.v[y][x][1] = static_cast<uint8_t>(c >> 8);
    d.v[y][x][2] = static_cast<uint8_t>(c);
}

// Fills x0..x1-1 by y0..y1-1.
void Ret(TELA& d, int x0, int y0, int x1, int y1, uint32_t c) {
    // An empty or reversed span draws nothing, so a bar of zero width needs no special case.
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) Px(d, x, y, c);
    }
}

// Glyph pixels only: what is under the cell shows between them.
void Texto(TELA& d, int x, int y, const char* pvtc, uint32_t c) {
    for (; *pvtc; ++pvtc, x += 8) {
        // The cast keeps letters above 127 from becoming negative glyph numbers. Each glyph is 16
        // bytes, one a row, with the leftmost pixel in the top bit.
        const uint8_t* g = PLT_GlifoVga(static_cast<uint8_t>(*pvtc));
        for (int r = 0; r < 16; ++r) {
            for (int b = 0; b < 8; ++b) {
                if (g[r] & (0x80 >> b)) Px(d, x + b, y + r, c);
            }
        }
    }
}

// The format is the fifth parameter because d counts as the first. Text longer than 127 characters
// is cut by vsnprintf.
[[gnu::format(printf, 5, 6)]] void Textof(TELA& d, int x, int y, uint32_t c, const char* pvtcFmt,
                                          ...) {
    char vtc[128];
    va_list va;
    va_start(va, pvtcFmt);
    std::vsnprintf(vtc, sizeof vtc, pvtcFmt, va);
    va_end(va);
    Texto(d, x, y, vtc, c);
}

uint32_t Viridis(int iForca) {
    const uint8_t* c = vtuESC_Viridis[ESC_IndiceCor(iForca)];
    // Packed as 0xRRGGBB, the order in which Px takes the channels apart.
    return uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
}

// Toward white by the firing degree (see the header).
uint32_t Tinge(uint32_t c, float g) {
    // For g in 0..1 the weight w is 0..153, so a cell goes at most 60% of the way to white and
    // keeps some of its force colour. With g = 1, a channel of 55 becomes 55 + (200 * 153 + 127) /
    // 255 = 175; the 127 rounds the division to nearest.
    const int w = static_cast<int>(g * 153 + 0.5f);
    uint32_t r = 0;
    for (int s = 16; s >= 0; s -= 8) {
        const int v = static_cast<int>((c >> s) & 0xFF);
        r |= static_cast<uint32_t>(v + ((255 - v) * w + 127) / 255) << s;
    }
    return r;
}

// ---- The parts of the picture ----

int LarguraMapa() {
    return L.iColunas * L.iCelLarg;
}
int AlturaMapa() {
    return L.iLinhas * L.iCelAlt;
}

void Mapa(TELA& d, const INSPETOR& t) {
    const CELULASREGRA& c = ESC_CelulasRegra();
    const INSPECAO& u = t.tUltima;
    const bool bPerts = u.bFuzzyRodou;
    for (int j = 0; j < L.iLinhas; ++j) {
        const int p = ConjuntoDe(c.vtiLin0, c.vtiLin1, j);
        for (int i = 0; i < L.iColunas; ++i) {
            const int a = ConjuntoDe(c.vtiCol0, c.vtiCol1, i);
            uint32_t cor = Viridis(t.vtiMapa[j][i]);
            // A rule's degree tints its whole cell block, so several blocks may be lightened at
            // once. Until the controller has run there is no tint and no outline.
            if (bPerts && u.vtfPerts[a][p] > 0) cor = Tinge(cor, u.vtfPerts[a][p]);
            Ret(d, L.iMapaX + i * L.iCelLarg, L.iMapaY + j * L.iCelAlt,
                L.iMapaX + (i + 1) * L.iCelLarg, L.iMapaY + (j + 1) * L.iCelAlt, cor);
        }
    }
    // The rule cells' edges.
    for (int k = 1; k < 5; ++k) {
        const int x = L.iMapaX + c.vtiCol0[k] * L.iCelLarg;
        Ret(d, x, L.iMapaY, x + 1, L.iMapaY + AlturaMapa(), kINS_Limite);
        const int y = L.iMapaY + c.vtiLin0[k] * L.iCelAlt;
        Ret(d, L.iMapaX, y, L.iMapaX + LarguraMapa(), y + 1, kINS_Limite);
    }
    // The strongest rule this frame (the first in table order on a tie), outlined inside.
    if (bPerts) {
        int aMais = 0, pMais = 0;
        for (int a = 0; a < 5; ++a) {
            for (int p = 0; p < 5; ++p) {
                if (u.vtfPerts[a][p] > u.vtfPerts[aMais][pMais]) aMais = a, pMais = p;
            }
        }
        // The ranges include their last cell, hence the + 1 on the far edges. The 2-pixel bars lie
        // inside the block, so neighbouring blocks are not painted over.
        const int x0 = L.iMapaX + c.vtiCol0[aMais] * L.iCelLarg;
        const int x1 = L.iMapaX + (c.vtiCol1[aMais] + 1) * L.iCelLarg;
        const int y0 = L.iMapaY + c.vtiLin0[pMais] * L.iCelAlt;
        const int y1 = L.iMapaY + (c.vtiLin1[pMais] + 1) * L.iCelAlt;
        Ret(d, x0, y0, x1, y0 + 2, kINS_Mais);
        Ret(d, x0, y1 - 2, x1, y1, kINS_Mais);
        Ret(d, x0, y0, x0 + 2, y1, kINS_Mais);
        Ret(d, x1 - 2, y0, x1, y1, kINS_Mais);
    }
    // Each rule's output set at the middle of its cell, light letters with a dark shadow.
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            const char* pvtcNome = pvtcForcas[t.vtiTabela[a][p]];
            // The middle of an inclusive range: columns 0..28 give 29 * 2 / 2 = 29, half of the
            // block's 58 pixels.
            const int cx = L.iMapaX + (c.vtiCol0[a] + c.vtiCol1[a] + 1) * L.iCelLarg / 2;
            const int cy = L.iMapaY + (c.vtiLin0[p] + c.vtiLin1[p] + 1) * L.iCelAlt / 2;
            // Half the text's width, at 8 pixels a letter. The shadow is drawn first, one pixel
            // right and down, so that the light letters end up on top.
            const int x = cx - 4 * static_cast<int>(std::strlen(pvtcNome));
            Texto(d, x + 1, cy - 7, pvtcNome, 0x000000);
            Texto(d, x, cy - 8, pvtcNome, 0xFFFFFF);
        }
    }
    // The trail, oldest first, each frame's cell in the colour of its age.
    int32_t lIdade = 0;
    // Holds pointers into vtQuadros, which stay good because nothing here changes the deque.
    std::vector<std::pair<const QUADROINSPETOR*, int32_t>> vtTrilha;
    for (size_t k = t.vtQuadros.size(); k-- > 0;) {
        const QUADROINSPETOR& q = t.vtQuadros[k];
        if (lIdade >= L.iTrilhaMs) break;
        if (q.bFuzzy) vtTrilha.emplace_back(&q, lIdade);
        // Added after the frame is taken, so a frame's age is the time of the frames newer than
        // it: with steps of 16 ms the ages are 0, 16, 32. Frames without the controller are not
        // drawn but still age the older ones.
        lIdade += q.tAmostra.iDifInst;
    }
    // The list was gathered newest first; walking it backwards lets a newer frame cover an older
    // one in the same cell.
    for (size_t k = vtTrilha.size(); k-- > 0;) {
        int i, j;
        INS_CelulaDaEntrada(vtTrilha[k].first->fEntradaAcel, vtTrilha[k].first->iEntradaPos, i, j);
        const int x = L.iMapaX + i * L.iCelLarg, y = L.iMapaY + j * L.iCelAlt;
        // Ages kept are below iTrilhaMs, so the index stays within the eight colours: 1250 ms
        // gives 4, 2499 ms gives 7.
        Ret(d, x, y, x + L.iCelLarg, y + L.iCelAlt,
            vtuINS_Trilha[vtTrilha[k].second * 8 / L.iTrilhaMs]);
    }
    // The operating point: the last frame's inputs, when the controller ran in it.
    if (!t.vtQuadros.empty() && t.vtQuadros.back().bFuzzy) {
        int i, j;
        INS_CelulaDaEntrada(u.fEntradaAcel, u.iEntradaPos, i, j);
        const int cx = L.iMapaX + i * L.iCelLarg, cy = L.iMapaY + j * L.iCelAlt + 1;
        for (int s = -6; s <= 6; ++s) {
            // Clipped to the map and not just to the picture, so that near an edge the cross does
            // not run into the axis labels.
            if (cx + s >= L.iMapaX && cx + s < L.iMapaX + LarguraMapa()) {
                Px(d, cx + s, cy, kINS_Ponto);
            }
            if (cy + s >= L.iMapaY && cy + s < L.iMapaY + AlturaMapa()) {
                Px(d, cx, cy + s, kINS_Ponto);
            }
        }
    }
}

void Eixos(TELA& d) {
    // The labels are fixed text for the present layout: -36 + 144 * 0.5 = 36 and 48 - 96 = -48. A
    // change to the grid's origin, step or size must be carried over here by hand.
    const int yBase = L.iMapaY + AlturaMapa() + 2;
    Texto(d, L.iMapaX - 12, yBase, "-36", kINS_Texto);
    Texto(d, L.iMapaX + LarguraMapa() / 2 - 4, yBase, "0", kINS_Texto);
    Texto(d, L.iMapaX + LarguraMapa() - 16, yBase, "36", kINS_Texto);
    Texto(d, L.iMapaX + 40, yBase, "acel px/s2", kINS_Texto);
    Texto(d, L.iMapaX - 24, L.iMapaY - 2, "48", kINS_Texto);
    Texto(d, L.iMapaX - 12, L.iMapaY + AlturaMapa() / 2 - 8, "0", kINS_Texto);
    Texto(d, L.iMapaX - 32, L.iMapaY + AlturaMapa() - 14, "-48", kINS_Texto);
    Texto(d, 0, L.iMapaY + 60, "pos", kINS_Texto);
    Texto(d, 0, L.iMapaY + 76, "px", kINS_Texto);
}

// The colour bar: its top row the greatest force, its bottom row the least, linearly.
void Barra(TELA& d) {
    const int iAlt = AlturaMapa();
    const double dMin = vtdSF_Forcas[0], dMax = vtdSF_Forcas[4];
    for (int r = 0; r < iAlt; ++r) {
        // Row 0 gives dMax and row iAlt - 1 gives dMin exactly, hence the division by iAlt - 1.
        const double dF = dMax - r * (dMax - dMin) / (iAlt - 1);
        const uint8_t* c = vtuESC_Viridis[ESC_IndiceCor(dF)];
        Ret(d, L.iBarraX, L.iMapaY + r, L.iBarraX + L.iBarraLarg, L.iMapaY + r + 1,
            uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
    }
    for (int k = 0; k < 5; ++k) {
        const double dF = vtdSF_Forcas[k];
        // The inverse of the row-to-force formula above, so each tick meets the bar at the colour
        // of its own force.
        const int y =
            L.iMapaY + static_cast<int>(std::lround((dMax - dF) / (dMax - dMin) * (iAlt - 1)));
        Ret(d, L.iBarraX + L.iBarraLarg, y, L.iBarraX + L.iBarraLarg + 3, y + 1, kINS_Texto);
        // Labels kept apart where the forces lie close (ME, I, MA): one text row each.
        const int yTexto = k == 4 ? y : k == 0 ? y - 15 : k == 1 ? y + 2 : k == 3 ? y - 16 : y - 8;
        Textof(d, L.iBarraX + L.iBarraLarg + 4, yTexto, kINS_Texto, "%5.0f %s", dF, pvtcForcas[k]);
    }
    Texto(d, L.iBarraX + 24, 0, "forca", kINS_Texto);
}

void Convencional(TELA& d, const INSPECAO& u) {
    // Fills the same rectangle as the map, so the axes and the colour bar around it keep their
    // places.
    Ret(d, L.iMapaX, L.iMapaY, L.iMapaX + LarguraMapa(), L.iMapaY + AlturaMapa(), 0x282828);
    const int x = L.iMapaX + 12;
    int y = L.iMapaY + 100;
    Texto(d, x, y, "Suspensao convencional:", kINS_Texto);
    // y moves on inside the calls, here and in Numeros, so each line's place depends on the calls
    // before it.
    Texto(d, x, y += 16, "a superficie nao atua.", kINS_Texto);
    Textof(d, x, y += 32, kINS_Texto, "amplitude %12.3f", static_cast<double>(u.fAmpAmort));
    Textof(d, x, y += 16, kINS_Texto, "fase      %12.3f", static_cast<double>(u.fPhiAmort));
}

void Numeros(TELA& d, const INSPETOR& t) {
    const INSPECAO& u = t.tUltima;
    const int x = L.iLadoX;
    int y = L.iMapaY;
    const bool bParado = !t.vtQuadros.empty() && !t.vtQuadros.back().bFuzzy;
    // When the last frame was conventional, the title says that the numbers below belong to an
    // earlier, fuzzy frame.
    Texto(d, x, y, bParado ? "Ultimo quadro fuzzy" : "Entradas do controlador", kINS_Texto);
    if (!u.bFuzzyRodou) {
        Texto(d, x, y + 16, "(ainda nao rodou)", kINS_Texto);
    } else {
        Textof(d, x, y += 16, kINS_Texto, "acel  %12.3f", static_cast<double>(u.fEntradaAcel));
        Textof(d, x, y += 16, kINS_Texto, "pos   %12d", u.iEntradaPos);
        Textof(d, x, y += 16, kINS_Texto, "forca %12d", u.iForca);
        Texto(d, x, y += 24, "Saidas: grau  forca", kINS_Texto);
        double dNum = 0, dSoma = 0;
        for (int k = 0; k < 5; ++k) {
            const float g = u.vtfForcas[k];
            Textof(d, x, y += 16, kINS_Texto, "%-3s %5.3f", pvtcForcas[k], static_cast<double>(g));
            // Degree 1 is 100 pixels: at 0.25 the bar has 25 coloured pixels and the grey rest
            // fills the other 75.
            const int iBarra = static_cast<int>(g * 100 + 0.5f);
            Ret(d, x + 84, y + 3, x + 84 + iBarra, y + 13,
                Viridis(static_cast<int>(vtdSF_Forcas[k])));
            Ret(d, x + 84 + iBarra, y + 3, x + 184, y + 13, 0x303030);
            dNum += vtdSF_Forcas[k] * g;
            dSoma += g;
        }
        // The defuzzification as SF_Forca does it: the numerator cut to 16 bits, then divided.
        Texto(d, x, y += 20, "F=int16(soma gF)/soma g", kINS_Texto);
        const double dCorte = std::trunc(dNum);
        // Going through int64_t first matters, since converting a double straight to an int16_t it
        // does not fit is undefined. The narrowing then wraps: 40000 shows as -25536.
        const int iNum = static_cast<int16_t>(static_cast<int64_t>(dCorte));
        Textof(d, x, y += 16, kINS_Texto, "  = %d / %.3f", iNum, dSoma);
        // This is the force the core published, not a division done here, so a zero sum of degrees
        // cannot cause trouble.
        Textof(d, x, y += 16, kINS_Texto, "  = %d", u.iForca);
    }
    // What the pointer is over.
    y = L.iMapaY + 248;
    int i, j;
    // i and j are set only if the pointer is on the map; a cursor of -1 fails that test. Without a
    // valid map there is no force to show.
    if (t.bMapa && INS_PontoDoMapa(t.xCursor, t.yCursor, i, j)) {
        Texto(d, x, y, "No cursor:", kINS_Texto);
        Textof(d, x, y += 16, kINS_Texto, "acel %.1f pos %d", static_cast<double>(AcelDaColuna(i)),
               PosDaLinha(j));
        Textof(d, x, y += 16, kINS_Texto, "forca %d", t.vtiMapa[j][i]);
    } else {
        Texto(d, x, y, "Clique: proxima saida", kINS_Texto);
        Texto(d, x, y + 16, "Direito: a anterior", kINS_Texto);
        Texto(d, x, y + 32, "Ctrl+Z: desfaz", kINS_Texto);
    }
}

// Each form is padded to 11 characters, the step by which Figuras moves from column to column. NaN
// marks a figure that does not exist and prints as a dash.
void Celula(char* pvtc, size_t iTam, double d, bool bInteiro) {
    if (!std::isfinite(d)) {
        std::snprintf(pvtc, iTam, "%11s", "-");
    } else if (bInteiro) {
        std::snprintf(pvtc, iTam, "%11.0f", d);
    } else {
        std::snprintf(pvtc, iTam, "%11.2f", d);
    }
}

void Figuras(TELA& d, const INSPETOR& t) {
    int y = L.iFigurasY;
    Texto(d, 0, y, "Figuras          fuzzy 10s   conv 10s  fuzzy tudo  conv tudo", kINS_Texto);
    // The order must match the heading's columns. The window's two are added up anew for each
    // drawing, while the other two come from the running totals.
    const FIGURAS vtf[4] = {INS_FigurasJanela(t, kFIG_Fuzzy),
                            INS_FigurasJanela(t, kFIG_Convencional),
                            FIG_Resultado(t.tDesdeInicio, kFIG_Fuzzy),
                            FIG_Resultado(t.tDesdeInicio, kFIG_Convencional)};
    struct LINHA {
        const char* pvtcNome;
        double (*pfn)(const FIGURAS&);
        bool bInteiro;
    };
    // Four rows below the heading end at 336 + 5 * 16 = 416, just where the strip begins. The
    // strip is painted later and would cover a fifth row.
    static const LINHA kLinhas[] = {
        {"aC rms l/s2   ", [](const FIGURAS& f) { return f.dRmsAcelCarga; }, false},
        {"batente quadros", [](const FIGURAS& f) { return double(f.lQuadrosBatente); }, true},
        {"batente batidas", [](const FIGURAS& f) { return double(f.lBatidas); }, true},
        {"quadros        ", [](const FIGURAS& f) { return double(f.lQuadros); }, true},
    };
    for (const LINHA& l : kLinhas) {
        char vtc[128];
        // The label is padded to 16 characters, so n starts at 16 and reaches 60 after four
        // columns, well within the buffer.
        int n = std::snprintf(vtc, sizeof vtc, "%-16s", l.pvtcNome);
        for (const FIGURAS& f : vtf) {
            // A model that did not run in the window has no figures there.
            const double dV = f.lQuadros == 0 ? NAN : l.pfn(f);
            Celula(vtc + n, sizeof vtc - static_cast<size_t>(n), dV, l.bInteiro);
            n += 11;
        }
        Texto(d, 0, y += 16, vtc, kINS_Texto);
    }
}

// The load acceleration over the window, as the figures define it (second difference of the
// load row over each frame's own dt), scaled to its greatest magnitude.
void Faixa(TELA& d, const INSPETOR& t) {
    Ret(d, 0, L.iFaixaY, L.iLarg, L.iFaixaY + L.iFaixaAlt, 0x000000);
    const int yMeio = L.iFaixaY + 40;
    Ret(d, 0, yMeio, L.iLarg, yMeio + 1, 0x404040);
    std::vector<double> vdA;
    double dVel = 0, dMax = 0;
    for (size_t k = 1; k < t.vtQuadros.size(); ++k) {
        const AMOSTRA& a = t.vtQuadros[k].tAmostra;
        // The newer frame's own step, in seconds. Load rows 100, 102, 106 with steps of 20 ms give
        // speeds 100 and 200, and so an acceleration of 100 / 0.02 = 5000.
        const double dT = a.iDifInst / 1000.0;
        const double dV = (a.iPosYCarga - t.vtQuadros[k - 1].tAmostra.iPosYCarga) / dT;
        // The first pair of frames gives only a speed. Taking a difference from the initial zero
        // would show a jump that never happened, so an acceleration needs three frames.
        if (k >= 2) {
            vdA.push_back((dV - dVel) / dT);
            dMax = std::fmax(dMax, std::fabs(vdA.back()));
        }
        dVel = dV;
    }
    Textof(d, 0, L.iFaixaY, kINS_Texto, "aceleracao da carga, 10 s: ate %.0f l/s2", dMax);
    // With no values, or all of them zero, there is no scale to divide by; the heading and the
    // middle line remain.
    if (vdA.empty() || dMax == 0) return;
    int yAnt = -1;
    for (size_t k = 0; k < vdA.size(); ++k) {
        // Spreads the values over the full width however many there are; with more than 640,
        // several share a column.
        const int x = static_cast<int>(k * L.iLarg / vdA.size());
        // The greatest magnitude reaches 22 rows from the middle, so the curve stays in rows
        // 18..62 of the strip, clear of the 16-row heading. The minus puts positive values
        // upwards.
        const int y = yMeio - static_cast<int>(std::lround(vdA[k] / dMax * 22));
        // Each column spans from the previous value's row to this one's, so steep changes stay
        // joined. A negative yAnt means there is no previous value.
        const int y0 = yAnt < 0 ? y : std::min(y, yAnt), y1 = yAnt < 0 ? y : std::max(y, yAnt);
        Ret(d, x, y0, x + 1, y1 + 1, 0x50C0FF);
        yAnt = y;
    }
}

}  // namespace

void INS_CelulaDaEntrada(float fAcel, int16_t iPos, int& iColuna, int& iLinha) {
    // Floor of the value plus a half rounds halves upwards on both sides of zero: 0.25 gives 73
    // and -0.25 gives 72, where column 72 is zero acceleration.
    const double dI = std::floor((fAcel - L.dAcel0) / L.dPassoAcel + 0.5);
    // NaN and anything beyond the map go to an edge: the comparisons below take NaN to 0.
    iColuna = dI > 0 ? (dI < L.iColunas - 1 ? static_cast<int>(dI) : L.iColunas - 1) : 0;
    // Rows count down from the top position: 48 is row 0, -48 is row 96, and 60 gives -12, which
    // the clamp brings to row 0.
    const int j = L.iPosTopo - iPos;
    iLinha = j < 0 ? 0 : j > L.iLinhas - 1 ? L.iLinhas - 1 : j;
}

bool INS_PontoDoMapa(int x, int y, int& iColuna, int& iLinha) {
    // Must come before the divisions: they truncate toward zero, so a pixel just left of the map
    // would otherwise count as column 0. Past the right or bottom edge the outputs are written
    // although the answer is false, so use them only on true.
    if (x < L.iMapaX || y < L.iMapaY) return false;
    iColuna = (x - L.iMapaX) / L.iCelLarg;
    iLinha = (y - L.iMapaY) / L.iCelAlt;
    return iColuna < L.iColunas && iLinha < L.iLinhas;
}

// Outside the map it returns before writing, leaving ixAcel and ixPos as they were.
bool INS_CelulaEm(int x, int y, int& ixAcel, int& ixPos) {
    int i, j;
    if (!INS_PontoDoMapa(x, y, i, j)) return false;
    const CELULASREGRA& c = ESC_CelulasRegra();
    ixAcel = ConjuntoDe(c.vtiCol0, c.vtiCol1, i);
    ixPos = ConjuntoDe(c.vtiLin0, c.vtiLin1, j);
    return true;
}

void INS_Quadro(INSPETOR& t, const AMOSTRA& a) {
    const INSPECAO& u = MOT_Inspecao();
    // A copy, so later drawings show this frame's values even after the core has moved on. The
    // call must come from the thread that ran the frame, since the record is read for the calling
    // thread.
    t.tUltima = u;
    ++t.lQuadro;
    // The totals since the start take each frame once, here, and trimming the window does not
    // touch them.
    FIG_Acumula(t.tDesdeInicio, a);
    t.vtQuadros.push_back(QUADROINSPETOR{a, a.iTipoSusp == 0, u.fEntradaAcel, u.iEntradaPos});
    // The window: the newest frames whose iDifInst add up to at most iJanelaMs.
    int32_t lSoma = 0;
    for (const QUADROINSPETOR& q : t.vtQuadros) lSoma += q.tAmostra.iDifInst;
    // Drops the oldest frames until the rest fit. A single frame longer than iJanelaMs is itself
    // dropped, leaving the deque empty, which is why readers test empty() before back().
    while (lSoma > L.iJanelaMs) {
        lSoma -= t.vtQuadros.front().tAmostra.iDifInst;
        t.vtQuadros.pop_front();
    }
}

FIGURAS INS_FigurasJanela(const INSPETOR& t, int iModelo) {
    ACUMFIGURAS tAcum;
    // Frames of both models go into the accumulator, and FIG_Resultado picks out the one asked
    // for.
    for (const QUADROINSPETOR& q : t.vtQuadros) FIG_Acumula(tAcum, q.tAmostra);
    return FIG_Resultado(tAcum, iModelo);
}

void INS_Desenha(INSPETOR& t) {
    TELA d{t.vtuRgb};
    Ret(d, 0, 0, L.iLarg, L.iAlt, kINS_Fundo);
    // Read afresh for the table now in force, which may have changed since the last frame; the
    // numbers drawn come from the kept t.tUltima instead.
    const INSPECAO& u = MOT_Inspecao();
    const bool bConvencional = !t.vtQuadros.empty() && !t.vtQuadros.back().bFuzzy;
    Textof(d, 0, 0, kINS_Texto, "Inspetor   quadro %d   %s", t.lQuadro,
           bConvencional ? "convencional" : "fuzzy");
    // The null test has to come first, as TabelaValida reads through the pointer. Both cases lead
    // to the same message in place of the map.
    const bool bValida = u.pvtiTabela != nullptr && TabelaValida(u.pvtiTabela);
    if (bValida && (!t.bMapa || std::memcmp(t.vtiTabela, u.pvtiTabela, sizeof t.vtiTabela) != 0)) {
        CalculaMapa(t, u.pvtiTabela);
    }
    // Hides the force under the pointer while there is no surface, and makes the next valid table
    // be calculated even if it equals the old one.
    if (!bValida) t.bMapa = false;
    // The conventional panel takes precedence over the bad-table message, as the surface plays no
    // part in such a frame.
    if (bConvencional) {
        Convencional(d, t.tUltima);
    } else if (!bValida) {
        Ret(d, L.iMapaX, L.iMapaY, L.iMapaX + LarguraMapa(), L.iMapaY + AlturaMapa(), 0x282828);
        Texto(d, L.iMapaX + 12, L.iMapaY + 120, "Tabela com saida fora", kINS_Texto);
        Texto(d, L.iMapaX + 12, L.iMapaY + 136, "de 0..4: sem superficie.", kINS_Texto);
    } else {
        Mapa(d, t);
    }
    Eixos(d);
    Barra(d);
    Numeros(d, t);
    Figuras(d, t);
    Faixa(d, t);
}

int INS_GravaPng(FILE* pArq, const INSPETOR& t) {
    // Rows lie one after another without gaps, so the address of the first byte covers the whole
    // picture. It does not draw: before the first INS_Desenha the picture is all black.
    return PLT_GravaPngRgb(pArq, &t.vtuRgb[0][0][0], tINS_Leiaute.iLarg, tINS_Leiaute.iAlt);
}
