// The terrain generator: the ground ring, the two strip-chart rings built with it, and the
// random level changes of the ground scrolling in at the right edge.
#include <cstdint>
#include <new>

#include "graph/platform/plataforma.h"
#include "sfuzzy/numeros.h"
#include "susp/constantes.h"
#include "susp/susp.h"
#include "susp/terreno_teste.h"

thread_local int16_t* pvtiChao = nullptr;
thread_local int16_t ixInicioChao = 0;
thread_local int16_t* pvtiOscil[2] = {nullptr, nullptr};
thread_local int16_t ixInicioOscil = 0;
thread_local int16_t iChaoMinComp = kSUSP_ChaoMinComp;
thread_local int16_t iChaoVertVar = kSUSP_ChaoVertVar;

namespace {

constexpr int kTamOscil = 300;
// The band of ground rows: 200 is the highest ground, 300 the lowest (y grows downwards).
constexpr int kChaoAlto = 200;
constexpr int kChaoBaixo = 300;

// Elements since the last chance. Shared by the initial fill and the run and never reset by
// anything but ElemChao, so the first chance of a run depends on how wide the screen is.
thread_local int16_t iMarca = 0;

// The program's one generator (one per thread for batch runs). Starts at 1 unless the command
// line gives another start state: every run of the same start produces the same ground.
thread_local uint32_t uSemente = 1;

// state * 22695477 + 1 modulo 2^32 (unsigned arithmetic wraps by definition), bits 16..30.
int Sorteia() {
    uSemente = uSemente * 22695477u + 1u;
    return static_cast<int>((uSemente >> 16) & 0x7FFFu);
}

}  // namespace

void ElemChao(int16_t ixNovo, int16_t iPosYAnterior) {
    iMarca = NUM_I16(iMarca + 1);
    // Compared with the current period at every call: lowering the period below iMarca makes
    // the very next element a chance.
    if (iMarca < iChaoMinComp) {
        pvtiChao[ixNovo] = iPosYAnterior;
        return;
    }
    iMarca = 0;
    // 3 * d exceeds 16 bits for d above 10922: the product must be formed in 32 bits.
    const int32_t d = Sorteia();
    const int32_t k = (3 * d) / 32768;  // 0 down, 1 level, 2 up
    int32_t h = iPosYAnterior + (1 - k) * iChaoVertVar;
    // One step back, not a clamp: from inside the band this returns the preceding height.
    if (h > kChaoBaixo) {
        h -= iChaoVertVar;
    } else if (h < kChaoAlto) {
        h += iChaoVertVar;
    }
    pvtiChao[ixNovo] = NUM_I16(h);
}

void ElemsChao(int ixNovo, int ixAnterior, int n, int iTamX, bool bIrregular) {
    int16_t* const pChao = pvtiChao;
    if (!bIrregular) {
        // Flat ground: every new element repeats the one before it, so all take the newest.
        const int16_t iAltura = pChao[ixAnterior];
        for (int i = 0; i < n; ++i) {
            pChao[ixNovo] = iAltura;
            if (++ixNovo == iTamX) ixNovo = 0;
        }
        return;
    }
    // ElemChao n times, its state held in locals for the while.
    int16_t iM = iMarca;
    uint32_t uS = uSemente;
    const int16_t iMinComp = iChaoMinComp;
    const int16_t iVertVar = iChaoVertVar;
    int16_t iAnterior = pChao[ixAnterior];
    for (int i = 0; i < n; ++i) {
        iM = NUM_I16(iM + 1);
        if (iM >= iMinComp) {
            iM = 0;
            uS = uS * 22695477u + 1u;
            const int32_t k = (3 * static_cast<int32_t>((uS >> 16) & 0x7FFFu)) / 32768;
            int32_t h = iAnterior + (1 - k) * iVertVar;
            if (h > kChaoBaixo) {
                h -= iVertVar;
            } else if (h < kChaoAlto) {
                h += iVertVar;
            }
            iAnterior = NUM_I16(h);
        }
        pChao[ixNovo] = iAnterior;
        if (++ixNovo == iTamX) ixNovo = 0;
    }
    iMarca = iM;
    uSemente = uS;
}

int IniciaChao() {
    const int iTamX = getmaxx() + 1;
    // The fill below writes elements 1..299 whatever the width, so the ground ring is never
    // smaller than that; every graphics mode is at least that wide anyway.
    const int iTamAnel = iTamX < kTamOscil ? kTamOscil : iTamX;
    // On a refusal what was obtained is kept: the caller ends the program.
    pvtiChao = new (std::nothrow) int16_t[iTamAnel];
    if (!pvtiChao) return 1;
    pvtiOscil[0] = new (std::nothrow) int16_t[kTamOscil];
    if (!pvtiOscil[0]) return 1;
    pvtiOscil[1] = new (std::nothrow) int16_t[kTamOscil];
    if (!pvtiOscil[1]) return 1;

    pvtiChao[0] = kChaoBaixo;
    pvtiOscil[0][0] = 242;
    pvtiOscil[1][0] = 4;
    // The chart starts as a red copy of the start of the ground, 128 rows higher, lagging one
    // element behind it.
    for (int ix = 1; ix < kTamOscil; ++ix) {
        ElemChao(NUM_I16(ix), pvtiChao[ix - 1]);
        pvtiOscil[0][ix] = NUM_I16(pvtiChao[ix - 1] - 128);
        pvtiOscil[1][ix] = 4;
    }
    for (int ix = kTamOscil; ix < iTamX; ++ix) ElemChao(NUM_I16(ix), pvtiChao[ix - 1]);
    ixInicioChao = 0;
    ixInicioOscil = 0;
    return 0;
}

void Encerra() {
    // Only the ground ring, and the pointer is left as it is: nothing runs after this.
    if (pvtiChao) delete[] pvtiChao;
}

uint32_t uSementeDemo = 1;

void SementeChao(uint32_t uInicio) {
    uSemente = uInicio;
    uSementeDemo = uInicio;
}

void LiberaChao() {
    delete[] pvtiChao;
    delete[] pvtiOscil[0];
    delete[] pvtiOscil[1];
    pvtiChao = nullptr;
    pvtiOscil[0] = nullptr;
    pvtiOscil[1] = nullptr;
}

int RefazChao(uint32_t uInicio, int16_t iMinComp, int16_t iVertVar) {
    LiberaChao();
    ixInicioChao = 0;
    ixInicioOscil = 0;
    iMarca = 0;
    uSemente = uInicio;
    iChaoMinComp = iMinComp;
    iChaoVertVar = iVertVar;
    return IniciaChao();
}

void TerrenoReinicia() {
    LiberaChao();
    ixInicioChao = 0;
    ixInicioOscil = 0;
    iChaoMinComp = kSUSP_ChaoMinComp;
    iChaoVertVar = kSUSP_ChaoVertVar;
    iMarca = 0;
    uSemente = 1;
}

int TerrenoSorteio() {
    return Sorteia();
}
