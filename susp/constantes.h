// The suspension's numbers, for the core and for every front end that measures, draws or exports
// a run: the travel, the neutral force, the ground parameters and the default rules file, and
// the acceleration the fuzzy controller is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"

// Rest distance, load top row to wheel top row: the travel of a frame is
// iPosY - iPosYCarga - kSUSP_Repouso.
inline constexpr int kSUSP_Repouso = 58;
// The stops: the load stays between these two distances above the wheel, both allowed; beyond
// either it is put back on that stop.
inline constexpr int kSUSP_Compressao = 20;  // least distance
inline constexpr int kSUSP_Extensao = 96;    // greatest distance

// The force of output set I, which leaves the load unaccelerated; what the defuzzification falls
// back on when nothing fires.
inline constexpr int16_t kSUSP_ForcaNeutra = kSF_ForcaNeutra;

// Ground parameters at program start: the period of the chances for a level change and the
// height of one step, px.
inline constexpr int16_t kSUSP_ChaoMinComp = 60;
inline constexpr int16_t kSUSP_ChaoVertVar = 10;

// The acceleration SF_Proc is given in a fuzzy frame: the wheel's fAcel plus the load's
// fAcelFinal of the frame before (0 before the first frame), added in double and stored as a
// float.
inline float SUSP_EntradaAcel(float fAcel, float fAcelFinalAnterior) {
    return NUM_F(static_cast<double>(fAcel) + fAcelFinalAnterior);
}

// The rules file of the default table and the start ground parameters, byte for byte as the "s"
// key saves it: five lines of five set numbers, then the two parameters. Ends with a NUL.
namespace susp_detalhe {
constexpr size_t PoeNumero(char* p, size_t n, int iValor) {
    if (iValor < 0) {
        p[n++] = '-';
        iValor = -iValor;
    }
    char vtc[8] = {};
    int k = 0;
    do {
        vtc[k++] = static_cast<char>('0' + iValor % 10);
        iValor /= 10;
    } while (iValor > 0);
    while (k > 0) p[n++] = vtc[--k];
    return n;
}
constexpr std::array<char, 64> ArquivoPadrao() {
    std::array<char, 64> t{};
    size_t n = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            n = PoeNumero(t.data(), n, kvtiSF_RegrasPadrao[i][j]);
            t[n++] = j < 4 ? ' ' : '\n';
        }
    }
    n = PoeNumero(t.data(), n, kSUSP_ChaoMinComp);
    t[n++] = ' ';
    n = PoeNumero(t.data(), n, kSUSP_ChaoVertVar);
    t[n++] = '\n';
    return t;
}
}  // namespace susp_detalhe
inline constexpr std::array<char, 64> ktSUSP_ArquivoPadrao = susp_detalhe::ArquivoPadrao();
