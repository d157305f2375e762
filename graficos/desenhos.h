// The pictures' entry points and the trace reader, as the plot command calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfuzzy/sfuzzy.h"
#include "susp/motor.h"

// The controller inputs one run visited, in frame order: fuzzy frames only.
struct TRILHA {
    std::string sNome;
    std::vector<float> vfAcel;
    std::vector<int16_t> viPos;
};
// The inputs SF_Proc was given in the fuzzy frames of a trace: the acceleration is the wheel's
// fAcel plus the load's fAcelFinal of the frame before (0 before the first frame).
TRILHA GRA_Trilha(const std::string& sNome, const std::vector<AMOSTRA>& vtQuadros);

// Reads a trace as `susp --trace` writes it. 0 read (at least one frame); 1 failed, message
// printed.
int GRA_LeTraco(const char* pvtcArq, std::vector<AMOSTRA>& vtQuadros);

// Every breakpoint of five sets, in order, each once: the grid and ticks of an input's axis.
std::vector<double> GRA_Quebras(const SF_CONJUNTO (&vtConj)[5]);

// Each picture: 0 written; 1 failed, message printed, no file left. The file type was checked.
int GRA_Superficie(const int16_t vtiTabela[5][5], const std::string& sTabela,
                   const std::vector<TRILHA>& vtTrilhas, const char* pvtcArq);
int GRA_Conjuntos(const char* pvtcArq);
int GRA_Corrida(const std::string& sNome, const std::vector<AMOSTRA>& vtQuadros,
                const char* pvtcArq);
