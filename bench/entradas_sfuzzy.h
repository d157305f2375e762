// The fixed stream of controller inputs in the working range: what the controller benchmark
// times and what the export tests compare the exported systems on. The same 4096 pairs on every
// run and in every program that includes this.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kEntradasSfuzzy = 4096;  // a power of two: the benchmark loops wrap with a mask

struct ENTRADASFUZZY {
    float fAcel;   // -40 .. 40
    int16_t iPos;  // -45 .. 45
};

// A 64-bit linear congruential generator with a fixed seed.
inline std::vector<ENTRADASFUZZY> EntradasSfuzzy() {
    std::vector<ENTRADASFUZZY> vt(kEntradasSfuzzy);
    uint64_t l = 0x5eed5eedULL;
    auto prox = [&l] {
        l = l * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(l >> 32);
    };
    for (ENTRADASFUZZY& e : vt) {
        e.fAcel = static_cast<float>(-40.0 + 80.0 * (prox() / 4294967296.0));
        e.iPos = static_cast<int16_t>(static_cast<int>(prox() % 91) - 45);
    }
    return vt;
}
