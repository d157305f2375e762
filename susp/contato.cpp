// Contact and scroll: the column pass that finds the wheel's resting row, and the ground advance.
#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The lowest g[k] - c[k] for k < n, and iMin. A difference below the 16-bit range may come out
// as -32768 (the vector path saturates): the caller takes that value as "out of range".
inline int MenorDiferenca(const int16_t* g, const int16_t* c, int n, int iMin) {
    int k = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        __m128i vMin = _mm_set1_epi16(INT16_MAX);
        const auto Junta = [&](int i) {
            const __m128i vG = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + i));
            const __m128i vC = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
            vMin = _mm_min_epi16(vMin, _mm_subs_epi16(vG, vC));
        };
        for (; k + 8 <= n; k += 8) Junta(k);
        // The last eight again, overlapping the ones before: a minimum takes no harm from that.
        if (k < n) Junta(n - 8);
        k = n;
        vMin = _mm_min_epi16(vMin, _mm_shuffle_epi32(vMin, _MM_SHUFFLE(1, 0, 3, 2)));
        vMin = _mm_min_epi16(vMin, _mm_shuffle_epi32(vMin, _MM_SHUFFLE(2, 3, 0, 1)));
        vMin = _mm_min_epi16(vMin, _mm_srli_epi32(vMin, 16));
        iMin = std::min(iMin, static_cast<int>(static_cast<int16_t>(_mm_cvtsi128_si32(vMin))));
    }
#endif
    for (; k < n; ++k) iMin = std::min(iMin, g[k] - c[k]);
    return iMin;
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
    // The chart, the ground band and the wheel contact of each column, in three sweeps over the
    // columns: no drawing of a column reaches another one, each column gets its chart before its
    // band, and the contact only reads the ground ring (and makes its chords).
    setcolor(15);
    for (int x = 0; x <= e.iMaxX && e.ixOscil >= 0; ++x) DesenhaColunaGrafico(e, x);
    DesenhaFaixaChao(e);
    ContatoRoda(e);
}

void ContatoRoda(ESTADOANIMA& e) {
    // Only the wheel's columns take part in the contact; the others are visited for drawing.
    const int w = e.pImagem->iDimX;
    const int h = e.pImagem->iDimY;
    PreparaCordas(e, w);
    const int iUltima = std::min<int>(e.iMaxX, 300 + w - 1);
    if (iUltima < 300) {
        FimDaPassagem(e);
        return;
    }
    const int iTamX = e.iMaxX + 1;
    const int ix0 = (ixInicioChao + 300) % iTamX;
    const int n = iUltima - 300 + 1;
    const int16_t* const pChao = pvtiChao;
    const int16_t* const pCordas = e.vtiCordas;  // [0] is never read: column 300 has no chord
    // The columns' candidates g - h / 2 - iCatY (iCatY = 0 at column 300): the lowest g - iCatY
    // taken over the ring's one or two runs of contiguous elements. While every candidate fits
    // in 16 bits (ground rows always do), the lowest is what the column-by-column search keeps;
    // otherwise that search runs.
    const int c0 = pChao[ix0] - h / 2;
    int iMin = pChao[ix0];
    const int nAntes = std::min(n, iTamX - ix0);  // columns before the ring wraps
    iMin = MenorDiferenca(pChao + ix0 + 1, pCordas + 1, nAntes - 1, iMin);
    if (n > nAntes) iMin = MenorDiferenca(pChao, pCordas + nAntes, n - nAntes, iMin);
    if (c0 <= INT16_MAX && iMin > INT16_MIN && iMin - h / 2 >= INT16_MIN) {
        e.iPosY = NUM_I16(iMin - h / 2);
    } else {
        int ix = ix0;
        for (int x = 300; x <= iUltima; ++x) {
            ContatoColuna(e, x, pChao[ix]);
            if (++ix == iTamX) ix = 0;
        }
    }
    // What the column-by-column search leaves in its working fields: the last column's.
    if (n > 1) {
        const int d = w / 2 + 300 - iUltima;
        e.dQuadCatX = static_cast<double>(d) * d;
        e.iCatY = pCordas[n - 1];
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
    // The slots that have just left the screen on the left receive the new elements, each
    // after the one before it (ix is always the slot just before the head).
    const int n = (e.iTemp - ixInicioChao + iTamX) % iTamX;
    if (n == 0) return;
    ElemsChao(ixInicioChao, e.ix, n, iTamX, e.iIrregular != 0);
    e.ix = NUM_I16((e.ix + n) % iTamX);
    ixInicioChao = e.iTemp;
}
