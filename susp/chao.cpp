// Ground and contact: the column pass that finds the wheel's resting row, and the ground scroll.
#include <cmath>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

// The wheel is a circle of radius w / 2 centred at column 300 + w / 2; it rests as low as it
// can while its lower edge stays on or above the ground in every column it covers.
void ContatoColuna(ESTADOANIMA& e) {
    const int x = e.iTemp;
    const int g = pvtiChao[e.ix];
    const int w = e.pImagem->iDimX;
    const int h = e.pImagem->iDimY;
    if (x == 300) {
        // Starts the search; the previous frame's value is discarded.
        e.iPosY = NUM_I16(g - h / 2);
    } else if (x > 300 && x <= 300 + w - 1) {
        const int d = w / 2 + 300 - x;
        e.dQuadCatX = static_cast<double>(d) * d;
        // A wider second wheel sprite would put a negative number under the root: it rests on
        // that column as on the centre.
        const double dQuad = e.dQuadDimX - e.dQuadCatX;
        e.iCatY = NUM_TruncI16(dQuad > 0 ? std::sqrt(dQuad) : 0.0);
        const int iCandidato = g - h / 2 - e.iCatY;
        if (iCandidato < e.iPosY) e.iPosY = NUM_I16(iCandidato);
    }
}

}  // namespace

void PassaColunas(ESTADOANIMA& e) {
    e.ix = ixInicioChao;
    for (e.iTemp = 0; e.iTemp <= e.iMaxX; e.iTemp = NUM_I16(e.iTemp + 1)) {
        setcolor(15);
        DesenhaColunaGrafico(e);
        if (e.ix > e.iMaxX) e.ix = 0;  // the ring wraps
        DesenhaColunaChao(e);
        setcolor(15);
        ContatoColuna(e);
        // The chart covers columns 0..299 exactly: it stops when its index comes round again.
        if (e.ixOscil >= 300) e.ixOscil = 0;
        if (e.ixOscil == ixInicioOscil) e.ixOscil = -1;
        e.ix = NUM_I16(e.ix + 1);
    }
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
