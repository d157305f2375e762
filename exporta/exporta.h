// The rule base in the fuzzy tools' exchange formats, and the "export" subcommand that writes it.
// Reads the controller's own tables (sets, rule table, singleton forces); changes nothing.
#pragma once

#include <cstdint>
#include <string>

// Formats of EXP_Texto.
enum : int16_t {
    EXP_FLL = 0,  // fuzzylite's language
    EXP_FCL = 1,  // IEC 61131-7 Fuzzy Control Language
    EXP_FIS = 2,  // the [System]/[Input]/[Output]/[Rules] text of the classic toolboxes
};

// Input ranges the files declare. The shoulders of the FIS file end at them; the run cannot
// give a position outside 16 bits, nor, in practice, an acceleration beyond a million.
inline constexpr int32_t kEXP_AcelMin = -1000000, kEXP_AcelMax = 1000000;
inline constexpr int32_t kEXP_PosMin = -32768, kEXP_PosMax = 32767;

// The controller with the rule table as it stands, in format iFormato. 1 done; 0 when an entry
// of vtiRegras lies outside 0..4 (*pixAcel, *pixPos name the first one, row by row) and sTexto
// is left empty, since such a rule names no output set.
int16_t EXP_Texto(int16_t iFormato, std::string& sTexto, int16_t* pixAcel, int16_t* pixPos);

// `susp export [--rules ARQ] --format fll|fcl|fis [--out ARQ]`. argv[0] is "export". Called by
// main for that subcommand; returns the exit status (0 written, 1 failed, 2 bad command line).
int EXP_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tEXP_Comando;
