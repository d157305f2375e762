// Ride-quality figures of a run, computed from its frames as the trace records them. Every
// figure is in screen units: rows (y grows downwards) and seconds. The README gives each as a
// formula over the trace columns, so a reader can recompute it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "susp/motor.h"

// The figures of the frames that ran one suspension model. A figure that is not defined (no
// acceleration sample yet, a wheel that never accelerated, no fuzzy frame) is NaN.
struct FIGURAS {
    int32_t lQuadros = 0;            // frames of this model
    double dSegundos = 0;            // simulated time: sum of iDifInst / 1000
    double dRmsAcelCarga = 0;        // load: RMS of a_k, rows/s^2 (comfort)
    double dPicoAcelCarga = 0;       // load: peak |a_k|
    double dRmsAcelRoda = 0;         // wheel: the same (the road's input)
    double dPicoAcelRoda = 0;        //
    double dRmsLinhaCarga = 0;       // RMS of the load row about its mean
    double dTransmissibilidade = 0;  // load RMS acceleration over the wheel's; below 1 isolates
    double dRmsCurso = 0;            // travel d = iPosY - iPosYCarga - 58: RMS, least, greatest
    double dCursoMin = 0;            //
    double dCursoMax = 0;            //
    int32_t lQuadrosBatente = 0;     // frames at a stop (chart colour 1)
    int32_t lBatidas = 0;            // stop hits: runs of consecutive such frames
    double dRmsEsforco = 0;          // fuzzy: RMS of iForcaSusp - 2000 (control effort)
};

inline constexpr int kFIG_Fuzzy = 0;
inline constexpr int kFIG_Convencional = 1;

// Running sums over a run's frames, split by the model of each frame (iTipoSusp).
struct ACUMFIGURAS {
    struct PORMODELO {
        int32_t lQuadros = 0;
        int64_t lSomaDifInst = 0;
        int64_t lAmostrasAcel = 0;
        double dSomaQuadAcelCarga = 0, dPicoAcelCarga = 0;
        double dSomaQuadAcelRoda = 0, dPicoAcelRoda = 0;
        int64_t lSomaLinha = 0, lSomaQuadLinha = 0;
        int64_t lSomaQuadCurso = 0;
        int32_t iCursoMin = 0, iCursoMax = 0;
        int32_t lQuadrosBatente = 0, lBatidas = 0;
        int64_t lQuadrosFuzzy = 0;
        double dSomaQuadEsforco = 0;
    } vtModelo[2];
    // The two frames before the next one: rows, velocities, chart colour.
    int32_t lVistos = 0;
    int16_t iLinhaCarga = 0, iLinhaRoda = 0;
    double dVelCarga = 0, dVelRoda = 0;
    int16_t iCorAnterior = 0;
};

// Takes one frame, in order from frame 1.
void FIG_Acumula(ACUMFIGURAS& tAcum, const AMOSTRA& a);
// The figures of one model (kFIG_Fuzzy or kFIG_Convencional); lQuadros 0 when it never ran.
FIGURAS FIG_Resultado(const ACUMFIGURAS& tAcum, int iModelo);

// The names of the figures as reports, tables and plots show them, in FIGURAS order.
struct CAMPOFIGURA {
    const char* pvtcChave;        // machine name: JSON key, CSV column
    const char* pvtcRotulo;       // short column heading
    const char* pvtcSignificado;  // one line for the help texts
    double (*pfnValor)(const FIGURAS&);
    bool bMenorMelhor;  // for marking the best of a column; false: not ranked
};
extern const CAMPOFIGURA vtFIG_Campos[];
extern const int iFIG_Campos;

// The report of one run: the figures of each model that ran, as one JSON object.
// Called by the run's front ends at the end of a run. 0 written; 1 failed (errno kept).
int FIG_EscreveRelatorio(FILE* pArq, const ACUMFIGURAS& tAcum);
// A number as JSON writes it: shortest exact form ("%.17g" trimmed), null for NaN/inf.
void FIG_EscreveNumero(FILE* pArq, double d);
// The same number into pvtc (at least 32 bytes); false, with pvtc empty, for NaN/inf.
bool FIG_FormataNumero(char* pvtc, size_t iTam, double d);
