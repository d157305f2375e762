// Fuzzy controller: ten membership functions, the 5 x 5 rule table and the min/max inference
// with weighted-mean defuzzification. Set numbers 0..4 are NG, NP, Z, PP, PG for both inputs;
// output set numbers 0..4 are MME, ME, I, MA, MMA (forces -4000, 1000, 2000, 3000, 12000).
#pragma once

#include <cstdint>

// Degrees of an acceleration (px/s^2) in the five acceleration sets.
float SF_AcelNG(float fAcel);
float SF_AcelNP(float fAcel);
float SF_AcelZ(float fAcel);
float SF_AcelPP(float fAcel);
float SF_AcelPG(float fAcel);

// Degrees of a position (wheel-to-load deviation, px) in the five position sets.
float SF_PosPneuNG(int16_t iPos);
float SF_PosPneuNP(int16_t iPos);
float SF_PosPneuZ(int16_t iPos);
float SF_PosPneuPP(int16_t iPos);
float SF_PosPneuPG(int16_t iPos);

// The ten membership functions by set number, and the singleton force of each output set, for
// the front ends that draw or export the controller.
inline constexpr float (*const vtpSF_Acel[5])(float) = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP,
                                                        SF_AcelPG};
inline constexpr float (*const vtpSF_PosPneu[5])(int16_t) = {
    SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP, SF_PosPneuPG};
inline constexpr double vtdSF_Forcas[5] = {-4000, 1000, 2000, 3000, 12000};
// The force of I, which leaves the load unaccelerated: what the defuzzification gives when no
// rule with a valid output set fires.
inline constexpr int16_t kSF_ForcaNeutra = 2000;
static_assert(kSF_ForcaNeutra == vtdSF_Forcas[2]);

// The breakpoints of the ten membership functions, as the functions above evaluate them. A left
// shoulder is 1 up to p1 and falls to 0 at p2; a right shoulder rises from 0 at p1 to 1 at p2
// and stays 1; a triangle has its feet at p1 and p3 and its peak at p2. All are whole numbers.
enum : int16_t { kSF_OmbroEsq, kSF_Triangulo, kSF_OmbroDir };
struct SF_CONJUNTO {
    int16_t iForma;
    int32_t p1, p2, p3;
};
inline constexpr SF_CONJUNTO vttSF_ConjAcel[5] = {
    {kSF_OmbroEsq, -28, -14, 0}, {kSF_Triangulo, -28, -11, 6}, {kSF_Triangulo, -14, 0, 14},
    {kSF_Triangulo, -6, 11, 28}, {kSF_OmbroDir, 14, 28, 0},
};
inline constexpr SF_CONJUNTO vttSF_ConjPos[5] = {
    {kSF_OmbroEsq, -38, -9, 0}, {kSF_Triangulo, -38, -19, 0}, {kSF_Triangulo, -19, 0, 19},
    {kSF_Triangulo, 0, 19, 38}, {kSF_OmbroDir, 9, 38, 0},
};

// The rule table the program starts with, [acceleration set][position set] -> output set.
// A macro so that every thread's vtiRegras starts as a constant copy of it.
// clang-format off
#define SF_REGRAS_PADRAO { \
    {0, 2, 2, 2, 3},  /* NG */ \
    {3, 3, 2, 2, 3},  /* NP */ \
    {0, 1, 2, 3, 4},  /* Z */ \
    {1, 2, 2, 1, 1},  /* PP */ \
    {1, 2, 2, 2, 4},  /* PG */ \
}
// clang-format on
inline constexpr int16_t kvtiSF_RegrasPadrao[5][5] = SF_REGRAS_PADRAO;

// One inference. Called by the fuzzy suspension once per frame, and by the surface picture and
// the inspector once per cell of their grids. Overwrites vtfPerts, updates vtfForcas and writes a
// concept-error line to stderr for every rule entry outside 0..4.
int16_t SF_Proc(float fAcel, int16_t iPosY);

// Defuzzification of the five output degrees, in output order: the weighted mean of the output
// singletons, its numerator cut to 16 bits before the division; kSF_ForcaNeutra when the degrees
// sum to 0. SF_Proc calls it at the end of the rule-by-rule inference, which runs wherever the
// fast path does not: a table with an entry outside 0..4, a NaN acceleration, a build without
// SSE2 (the page's WebAssembly); the fast path gives the same bits through a copy of its own.
// The exports (export and import) call it with one degree at 1 for each output set's force.
int16_t SF_Forca(float fInfBMe, float fInfMe, float fInfI, float fInfMa, float fInfBMa);

// One table and one last inference per thread: batch runs simulate on several threads at once,
// each with its own table; the demo runs on one.
extern thread_local int16_t vtiRegras[5][5];  // [acceleration set][position set] -> output set
extern thread_local float vtfPerts[5][5];     // rule strengths of the last inference
extern thread_local float vtfForcas[5];       // output degrees of the last inference
extern const char* const pvtcConj[5];         // "NG", "NP", "Z", "PP", "PG"
extern const char* const pvtcForcas[5];       // "MME", "ME", "I", "MA", "MMA"
