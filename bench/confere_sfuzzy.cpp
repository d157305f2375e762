// Checks the five acceleration degrees that SF_Proc uses against the single membership functions,
// bit for bit, for every float that is not a NaN (a NaN takes the rule-by-rule path). SF_Proc's
// fast path computes them all at once with products in place of divisions; the unit tests hold it
// to the functions on the breakpoints and a dense sample, this program on all 2^32 inputs. It is
// not a benchmark and not a unit test: run it by hand after touching that code (about two minutes).
//
//   confere_sfuzzy          every float
//   confere_sfuzzy STEP     every STEP-th bit pattern, for a quick look
//
// At position 0 the Z position degree is 1 and min(degree, 1) is the degree itself, so column Z
// of vtfPerts holds the five acceleration degrees as SF_Proc computed them.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sfuzzy/sfuzzy.h"

int main(int argc, char** argv) {
    const uint64_t lPasso = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    if (argc > 2 || lPasso == 0) {
        std::fprintf(stderr, "usage: confere_sfuzzy [STEP]\n");
        return 2;
    }
    float (*const vtpA[5])(float) = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    uint64_t lVistos = 0, lFalhas = 0;
    for (uint64_t l = 0; l <= UINT32_MAX; l += lPasso) {
        const float fAcel = std::bit_cast<float>(static_cast<uint32_t>(l));
        if (std::isnan(fAcel)) continue;
        SF_Proc(fAcel, 0);
        ++lVistos;
        for (int i = 0; i < 5; ++i) {
            const float fEsperado = vtpA[i](fAcel);
            if (std::bit_cast<uint32_t>(vtfPerts[i][2]) != std::bit_cast<uint32_t>(fEsperado)) {
                if (++lFalhas <= 10) {
                    std::fprintf(stderr, "acceleration %a, set %d: %a, its function %a\n", fAcel, i,
                                 vtfPerts[i][2], fEsperado);
                }
            }
        }
    }
    std::printf("%llu inputs, %llu differing degrees\n", static_cast<unsigned long long>(lVistos),
                static_cast<unsigned long long>(lFalhas));
    return lFalhas == 0 ? 0 : 1;
}
