// The engine's options, shared by the demo's command line and by every subcommand that runs
// the simulation: --seed, --speed, --ground, --flat, --rules, --conventional.
#pragma once

#include <cstdint>

#include "susp/motor.h"

// What the engine options ask for. The rules file is only named here; each caller loads it
// (OPC_CarregaRegras) where its run needs it.
struct OPCOESMOTOR {
    CONFIGMOTOR tConfig;
    const char* pvtcRegras = nullptr;  // --rules FILE
    bool bChao = false;                // --ground was given
};

// Looks at argv[i]. 1: an engine option, consumed with its value (i then indexes the value);
// 0: not one of them; -1: one of them with a bad or missing value, its message printed on
// stderr (the caller exits with status 2).
int OPC_LeMotor(int argc, char** argv, int& i, OPCOESMOTOR& o);

// Lines of the usage text that describe the engine options.
extern const char* const pvtcOPC_UsoMotor;

// Loads a rules file as the key "l" does, into vtiTabela and the two ground parameters, without
// changing the calling thread's table. 0 loaded; 1 failed, with "susp: Erro lendo arquivo ..."
// and the reason printed on stderr.
int OPC_CarregaRegras(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                      int16_t& iVertVar);

// The message for an option's bad or missing value (pvtcValor null): what was wrong and what
// the option takes, on stderr.
void OPC_DizValorRuim(const char* pvtcOpcao, const char* pvtcValor, const char* pvtcEsperado);

// Reads the whole decimal number pvtc into [lMin, lMax]; false for anything else.
bool OPC_LeInteiro(const char* pvtc, int64_t lMin, int64_t lMax, int64_t& lValor);
