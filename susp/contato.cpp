// Contact and scroll: the column pass that finds the wheel's resting row, and the ground advance.
#include <algorithm>
#include <cmath>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

// The half-chords iCatY of a wheel w wide on the fixed radius, by column offset from 300. They
// depend on the width alone, so both passes take them from the table instead of a square root
// per column; the table is made again when the drawn sprite's width changes.
void PreparaCordas(ESTADOANIMA& e, int w) {
    if (e.iLargCordas == w) return;
    const int iUltima = std::min(300 + w - 1, 300 + 639);
    for (int x = 301; x <= iUltima; ++x) {
        const int d = w / 2 + 300 - x;
        // A wider second wheel sprite would put a negative number under the root: it rests on
        // that column as on the centre.
        const double dQuad = e.dQuadDimX - static_cast<double>(d) * d;
        e.vtiCordas[x - 300] = NUM_TruncI16(dQuad > 0 ? std::sqrt(dQuad) : 0.0);
    }
    e.iLargCordas = NUM_I16(w);
}

// The wheel is a circle of radius w / 2 centred at column 300 + w / 2; it rests as low as it
// can while its lower edge stays on or above the ground in every column it covers. g is the
// ground row of screen column x; the chords are those of the drawn sprite's width.
inline void ContatoColuna(ESTADOANIMA& e, int x, int g) {
    const int w = e.pImagem->iDimX;
    const int h = e.pImagem->iDimY;
    if (x == 300) {
        // Starts the search; the previous frame's value is discarded.
        e.iPosY = NUM_I16(g - h / 2);
    } else if (x > 300 && x <= 300 + w - 1) {
        const int d = w / 2 + 300 - x;
        e.dQuadCatX = static_cast<double>(d) * d;
        e.iCatY = e.vtiCordas[x - 300];
        const int iCandidato = g - h / 2 - e.iCatY;
        if (iCandidato < e.iPosY) e.iPosY = NUM_I16(iCandidato);
    }
}

// Where the pass leaves its cursors: ix one past the element of the last column (iMaxX + 1 when
// the head is 0, for the ring wraps only when a column is about to read it), iTemp past the
// last column.
void FimDaPassagem(ESTADOANIMA& e) {
    e.ix = ixInicioChao == 0 ? NUM_I16(e.iMaxX + 1) : ixInicioChao;
    e.iTemp = NUM_I16(e.iMaxX + 1);
}

}  // namespace

void PassaColunas(ESTADOANIMA& e) {
    PreparaCordas(e, e.pImagem->iDimX);
    setcolor(15);
    int ix = ixInicioChao;
    for (int x = 0; x <= e.iMaxX; ++x) {
        DesenhaColunaGrafico(e, x);
        if (ix > e.iMaxX) ix = 0;  // the ring wraps
        DesenhaColunaChao(e, x, ix);
        ContatoColuna(e, x, pvtiChao[ix]);
        ++ix;
    }
    FimDaPassagem(e);
}

void ContatoRoda(ESTADOANIMA& e) {
    // Only the wheel's columns take part in the contact; the others are visited for drawing.
    PreparaCordas(e, e.pImagem->iDimX);
    const int iUltima = std::min<int>(e.iMaxX, 300 + e.pImagem->iDimX - 1);
    const int iTamX = e.iMaxX + 1;
    int ix = (ixInicioChao + 300) % iTamX;
    for (int x = 300; x <= iUltima; ++x) {
        ContatoColuna(e, x, pvtiChao[ix]);
        if (++ix == iTamX) ix = 0;  // the ring wraps
    }
    FimDaPassagem(e);
}

void AvancaChao(ESTADOANIMA& e) {
    // The pass left ix one past the element of the last column: now it is the newest element.
    e.ix = NUM_I16(e.ix - 1);
    const int iTamX = e.iMaxX + 1;
    // The remainder is dropped, not carried: a frame shorter than iDivVel ms scrolls nothing.
    const int q = e.iDifInst / e.iDivVel;
    e.iTemp = NUM_I16((ixInicioChao + q) % iTamX);
    while (ixInicioChao != e.iTemp) {
        // The slot that has just left the screen on the left receives the new element.
        if (e.iIrregular != 0) {
            ElemChao(ixInicioChao, pvtiChao[e.ix]);
        } else {
            pvtiChao[ixInicioChao] = pvtiChao[e.ix];
        }
        e.ix = NUM_I16(e.ix == e.iMaxX ? 0 : e.ix + 1);
        ixInicioChao = NUM_I16(ixInicioChao == e.iMaxX ? 0 : ixInicioChao + 1);
    }
}
