// The simulation module: the rules file and rule editing, the terrain generator and the run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "susp/motor.h"

// ---- Rules file, rule editing and display (called by the run's key commands) ----

// Loads the rule table and the two ground parameters from a rules file. 1 loaded, 0 failed:
// then nothing has changed, and errno is that of the failed open or read, or as it was.
int16_t LeRegras(const char* pvtcNomeArq);
// Writes the rule table and the two ground parameters. 1 saved, 0 failed (errno kept).
int16_t SalvaRegras(const char* pvtcNomeArq);
// The reason a failed LeRegras or SalvaRegras shows, from the errno it left: the system's text,
// or "formato invalido" for 0, a failure with no system error (a short or malformed file).
const char* TextoErroRegras(int iErro);
// Changes one rule from "acel,pos,val". 1 changed, 0 rejected. Cuts pvtcBuf at its second comma.
int16_t MudaRegra(char* pvtcBuf);
// Prints the rule table at the console cursor, seven rows.
void MostraRegras();

// ---- Terrain generator ----

// Builds the ground ring (one element per screen column) and the two strip-chart rings.
// Called once by main after graphics start-up. 0 done, 1 out of memory.
int IniciaChao();
// Produces ground element ixNovo from the height of the element before it.
void ElemChao(int16_t ixNovo, int16_t iPosYAnterior);
// n new elements in the slots from ixNovo on of the ring wrapped at iTamX, each after the one
// before it, the first after slot ixAnterior: n calls of ElemChao (bIrregular) or n copies of the
// newest height.
void ElemsChao(int ixNovo, int ixAnterior, int n, int iTamX, bool bIrregular);
// Releases the ground ring. Nothing calls it; kept for completeness.
void Encerra();
// The generator's start state (1 unless the command line says otherwise). Called by main
// before IniciaChao.
void SementeChao(uint32_t uInicio);
// The start state the demo was given by SementeChao (1 before).
extern uint32_t uSementeDemo;
// A batch run's fresh ground on the calling thread: the rings released and built again from
// this start state and these ground parameters, as at program start. 0 done, 1 out of memory.
int RefazChao(uint32_t uInicio, int16_t iMinComp, int16_t iVertVar);
// Releases the calling thread's rings (a batch thread, when its run ends).
void LiberaChao();

// One ground per thread: the demo has one; batch runs build their own on their threads.
extern thread_local int16_t* pvtiChao;      // ground ring: screen row of the surface per element
extern thread_local int16_t ixInicioChao;   // ring head: element shown at column 0
extern thread_local int16_t* pvtiOscil[2];  // strip chart: [0] load rows, [1] colours, 300 each
extern thread_local int16_t ixInicioOscil;  // chart head: next slot written, also the oldest
extern thread_local int16_t iChaoMinComp;   // period of the chances for a level change (60)
extern thread_local int16_t iChaoVertVar;   // height of one step, px (10)

// ---- The run ----

// What the command line adds to a run.
struct OPCOESANIMA {
    FILE* pTraco = nullptr;      // one CSV row per frame, or none
    int32_t lQuadros = 0;        // end the run after this frame's trace row; 0 = no limit
    int16_t iDivVel = 10;        // start value of the speed divisor
    bool bPlano = false;         // start with flat ground
    bool bConvencional = false;  // start with the conventional model
    // Called after every frame's trace row, in this order; unused slots are empty.
    OBSERVADOR vtObservadores[4];
};

// One simulation run: screen set-up, sprites, frames until "q". Called once by main, with
// graphics on and the rings built. Returns 0 after a run, 1 when a sprite could not be loaded
// (the loader has printed why).
int Anima(const OPCOESANIMA& tOpcoes);
