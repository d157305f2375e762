// The simulation engine seen from outside the run: the start of a run, the record of one frame
// as the trace shows it, and runs that compute every frame without drawing any (batch work:
// comparisons, tuning, reports). The demo's frame is the same frame plus its drawing.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "graph/graph.h"
#include "susp/constantes.h"

// The start of a run, as the command line sets it. The defaults are the system's own.
struct CONFIGMOTOR {
    uint32_t uSemente = 1;  // the terrain generator's start state (--seed)
    int16_t iDivVel = 10;   // ms per ground column at the start, 1..500 (--speed)
    // Ground parameters at program start (--ground E,V).
    int16_t iChaoMinComp = kSUSP_ChaoMinComp;
    int16_t iChaoVertVar = kSUSP_ChaoVertVar;
    bool bPlano = false;         // start with flat ground (--flat)
    bool bConvencional = false;  // start with the conventional model (--conventional)
};

// One frame, field for field as its trace row: the clock reading, the wheel and the load, the
// modes, the ring heads, and the colour of the strip-chart sample written in the frame
// (1 at a stop, 4 otherwise).
struct AMOSTRA {
    int32_t lQuadro;  // from 1
    int32_t lTime;
    int16_t iMillitm;
    int16_t iDifInst;
    int16_t iInstante;
    int16_t iPosY;
    int16_t iPosYCarga;
    int16_t iPosPneu;
    int16_t iVel;
    float fAcel;
    float fAcelFinal;
    float fVelCarga;
    int16_t iForcaSusp;
    float fAmpAmort;
    float fAAnterior;
    float fPhiAmort;
    int32_t lTZeroAmort;
    int16_t iTipoSusp;
    int16_t iDivVel;
    int16_t iIrregular;
    int16_t ixInicioChao;
    int16_t ixInicioOscil;
    int16_t iCor;
};

// Someone who looks at every frame: called once per frame, right after its trace row.
struct OBSERVADOR {
    void (*pfnQuadro)(void* pCtx, const AMOSTRA& tAmostra) = nullptr;
    void* pCtx = nullptr;
};

// The trace: a header line, the column names joined by commas, then one CSV row per frame,
// field for field as AMOSTRA.
inline constexpr int kTracoCampos = 23;
extern const char* const pvtcTracoCampos[kTracoCampos];
void TracoCabecalho(FILE* pArq);
void TracoLinha(FILE* pArq, const AMOSTRA& a);

// Reading a trace back (the plot command), a line at a time without its line end. Whether the
// line is the header:
bool TracoEhCabecalho(std::string_view svLinha);
// One row into a frame: nullptr when read, else the name of the first bad field, or
// "(campos demais)" / "(campos de menos)". Cuts pvtcLinha at its commas.
const char* TracoLeLinha(char* pvtcLinha, AMOSTRA& a);

// The two wheel sprites: the contact uses their sizes, and the run alternates them.
struct RODAS {
    const IMAGEMGRF* pImagem0 = nullptr;
    const IMAGEMGRF* pImagem1 = nullptr;
};

// A run of lQuadros frames with nothing drawn, on the calling thread's own rule table, ground
// rings and virtual clock: the run of `susp --headless` whose script starts it at once ("0 p")
// and never stops it, ended after frame lQuadros. The table and the ground come from the
// arguments, so runs on several threads at once are independent. Every frame goes to tObs (and
// a trace row to pTraco when not null). A true *pbParar (when given) ends the run before the
// next frame, as the key "q" would. 0 done; 1 out of memory.
int MOT_Simula(const CONFIGMOTOR& tConfig, const int16_t vtiTabela[5][5], const RODAS& tRodas,
               int32_t lQuadros, FILE* pTraco, const OBSERVADOR& tObs,
               const std::atomic<bool>* pbParar = nullptr);

// What the controller saw and did in the calling thread's last frame, for an instrument that
// shows it live (the inspector). Read-only: the run fills it, and nothing it holds reaches the
// run. Under the conventional model the controller does not run: its fields keep the last
// fuzzy frame's values (bFuzzyRodou false before the first).
struct INSPECAO {
    int16_t iTipoSusp = 0;      // model of the last frame: 0 fuzzy, 1 conventional
    bool bFuzzyRodou = false;   // the controller ran at least once
    float fEntradaAcel = 0;     // its acceleration input: fAcel + the previous fAcelFinal
    int16_t iEntradaPos = 0;    // its position input: iPosPneu
    float vtfPerts[5][5] = {};  // firing degree of each rule [acceleration set][position set]
    float vtfForcas[5] = {};    // degree of each output set
    int16_t iForca = 0;         // its force, iForcaSusp
    float fAmpAmort = 0;        // conventional: amplitude and phase of the oscillation
    float fPhiAmort = 0;        //
    const int16_t (*pvtiTabela)[5] = nullptr;  // the rule table in force (read it, never write)
};
// The calling thread's record, updated by every frame once MOT_LigaInspecao(true) was called on
// that thread (off by default, so that batch runs pay nothing for it).
const INSPECAO& MOT_Inspecao();
void MOT_LigaInspecao(bool bLiga);
