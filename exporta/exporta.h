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

// Input ranges the files declare: where the sets change (acceleration -28 ... 28, position
// -38 ... 38) and a margin, so that a viewer's grid over them samples the shapes. Beyond them
// every set is constant, so an input clamped to its range gives the same force.
inline constexpr int32_t kEXP_AcelMin = -36, kEXP_AcelMax = 36;
inline constexpr int32_t kEXP_PosMin = -48, kEXP_PosMax = 48;
// How far the FIS file's shoulders hold degree 1: a FIS trapezoid is 0 beyond its outer foot,
// so the flat top runs out to every position a run can give (16 bits) and to accelerations of
// a million, with the foot one unit further (readers require the foot below the top).
inline constexpr int32_t kEXP_AcelLonge = 1000000, kEXP_PosLonge = 32768;

// The controller with the rule table as it stands, in format iFormato. 1 done; 0 when an entry
// of vtiRegras lies outside 0..4 (*pixAcel, *pixPos name the first one, row by row) and sTexto
// is left empty, since such a rule names no output set.
int16_t EXP_Texto(int16_t iFormato, std::string& sTexto, int16_t* pixAcel, int16_t* pixPos);

// The degree of x in set iConj (0..4, NG..PG) of input iEntrada (0 acceleration, 1 position),
// in double precision from the breakpoints the files carry; with pvtdQuebras (room for 3) also
// the set's breakpoints, their count returned. The import compares the sets it reads with these.
double EXP_Grau(int16_t iEntrada, int16_t iConj, double x);
int EXP_Quebras(int16_t iEntrada, int16_t iConj, double* pvtdQuebras);
// The input names the files use: "acel", "pos".
const char* EXP_NomeEntrada(int16_t iEntrada);

// `susp export [--rules ARQ] --format fll|fcl|fis [--out ARQ]`. argv[0] is "export". Called by
// main for that subcommand; returns the exit status (0 written, 1 failed, 2 bad command line).
int EXP_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tEXP_Comando;
