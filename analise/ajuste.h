// Rule tuning: a search over the 5 x 5 rule table for the smoothest ride on a set of training
// grounds, checked afterwards on held-out grounds the search never saw. `susp tune` is the
// front end; the pieces below are public for the tests and the benchmark.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analise/figuras.h"
#include "susp/motor.h"

// One rule table, indexed [acceleration set][position set] like vtiRegras.
struct TABELA {
    int16_t vti[5][5];
};

// The terms of the cost, each the mean over the grounds of one figure of the fuzzy model.
enum {
    kAJU_Acel,     // accel:  RMS load acceleration (dRmsAcelCarga)
    kAJU_Pico,     // peak:   peak |load acceleration|
    kAJU_Linha,    // row:    RMS of the load row about its mean
    kAJU_Curso,    // travel: RMS travel
    kAJU_Esforco,  // effort: RMS of iForcaSusp - 2000
    kAJU_Batente,  // stops:  frames at a stop
    kAJU_Batidas,  // hits:   stop hits
    kAJU_Termos
};
struct PESOS {
    double vtd[kAJU_Termos] = {1, 0, 0, 0, 0, 0, 0};
};
// The names of the terms as --cost takes them, in the order above.
extern const char* const pvtcAJU_Termos[kAJU_Termos];

// Reads a --cost text: NAME=WEIGHT[,NAME=WEIGHT...], each name at most once, weights finite
// decimals >= 0, at least one above 0; names not given weigh 0. false for anything else.
bool AJU_LeCusto(const char* pvtcTexto, PESOS& tPesos);

// The cost of one table: first the stop frames above the start table's (summed over the
// grounds), then the weighted sum. A table with more stop frames than the start therefore never
// beats one with no more, whatever the weights.
struct CUSTO {
    int64_t lExcesso = 0;  // stop frames above the start table's, 0 when not more
    double dValor = 0;     // sum of weight x mean figure; +inf if a weighted figure is undefined
    int64_t lBatente = 0;  // stop frames, summed over the grounds
};
bool AJU_Menor(const CUSTO& a, const CUSTO& b);
// The cost from the figures of one table on iChaos grounds; lBatenteInicial is the start
// table's sum of stop frames on the same grounds.
CUSTO AJU_Custo(const FIGURAS* vtFig, int iChaos, const PESOS& tPesos, int64_t lBatenteInicial);

// The tables one step away: one cell moved to the next output set up or down, never outside
// 0..4. In cell order, down before up. Returns the count (at most 50).
int AJU_Vizinhos(const TABELA& t, TABELA vtSaida[50]);
// A jump away from t for a restart: iMudancas different cells set to other values in 0..4,
// chosen by a generator seeded from (uSemente, uUnidade) alone.
TABELA AJU_Perturba(const TABELA& t, uint64_t uSemente, uint64_t uUnidade, int iMudancas);

// A set of grounds: the run's start with the terrain seeds uPrimeira .. uPrimeira+iChaos-1.
struct CHAOS {
    CONFIGMOTOR tBase;  // uSemente is replaced by each ground's seed
    uint32_t uPrimeira = 1;
    int iChaos = 0;
    int32_t lQuadros = 0;
    RODAS tRodas;
};
// The figures of every table on every ground, vtFig[c * iChaos + g], computed on iJobs threads
// as units of (table, ground) cut before any thread starts. The model is the one tChaos.tBase
// starts with. 0 done; 1 stopped by *pbParar before the end (vtFig incomplete); -1 out of memory.
int AJU_Avalia(const CHAOS& tChaos, const TABELA* vtTabelas, int iTabelas, FIGURAS* vtFig,
               int iJobs, const std::atomic<bool>* pbParar);

// Prints t in the layout of the rule display; with pRef, a '*' after the bar marks every cell
// that differs from pRef.
void AJU_MostraTabela(FILE* pArq, const TABELA& t, const TABELA* pRef);

// The wheel sprites pneu0.bmp and pneu1.bmp, looked up as every run looks for them (false when
// one is missing, the loader's message printed); freed by AJU_LiberaRodas.
bool AJU_CarregaRodas(RODAS& t);
void AJU_LiberaRodas(RODAS& t);

// `susp merge` of the parts of `susp tune --restarts K --shard I/N --part FILE`: the rules file
// pvtcSaida, the log pvtcLog (may be null) and the report on stdout, as one process would have
// written them. 0 done; 1 parts that do not belong together, or a failure.
struct LOT_PARTE;
int AJU_Junta(const std::vector<LOT_PARTE>& vtPartes, const char* pvtcSaida, const char* pvtcLog,
              int iJobs);

// `susp tune`: argv[0] is "tune". 0 done; 1 failure; 2 bad usage; 130 or 143 interrupted by
// SIGINT or SIGTERM (the best table so far written).
int AJU_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tAJU_Comando;
