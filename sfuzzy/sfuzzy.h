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

// One inference. Called by the fuzzy suspension once per frame. Overwrites vtfPerts, updates
// vtfForcas and writes a concept-error line to stderr for every rule entry outside 0..4.
int16_t SF_Proc(float fAcel, int16_t iPosY);

// Defuzzification of the five output degrees, in output order. Called only by SF_Proc.
int16_t SF_Forca(float fInfBMe, float fInfMe, float fInfI, float fInfMa, float fInfBMa);

// One table and one last inference per thread: batch runs simulate on several threads at once,
// each with its own table; the demo runs on one.
extern thread_local int16_t vtiRegras[5][5];  // [acceleration set][position set] -> output set
extern thread_local float vtfPerts[5][5];     // rule strengths of the last inference
extern thread_local float vtfForcas[5];       // output degrees of the last inference
extern const char* const pvtcConj[5];         // "NG", "NP", "Z", "PP", "PG"
extern const char* const pvtcForcas[5];       // "MME", "ME", "I", "MA", "MMA"
