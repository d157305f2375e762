// The page's view of the demo's setup: the text the page's address keeps after "#", in the terms
// of the start options, so that a link opened later starts the demo where the user was. Built
// into the page's module only.
//
//   regras=D...D&chao=E,V&semente=N&vel=MS&modelo=fuzzy|convencional&plano=0|1
//
// regras is the table row by row as the rules file has it (left out when an entry is not a
// single digit 0..4, which no link can hold); chao the ground parameters of "e" and "v"; semente
// the start state of the ground; vel the ms per column the next frame runs at (as the command
// step brings it back into 1..500); modelo and plano as "t" and "E" left them. Before the run
// (and after it) the speed, model and ground kind are the start options' defaults.
//
// The page calls the function through the module's function table (the address of the pointer
// below is exported): an exported function of a WASI program would run the program's
// constructors and destructors around each call.
#include <cstdint>

#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/motor.h"
#include "susp/susp.h"

namespace {

char vtcConfig[160];

char* Poe(char* p, const char* pvtc) {
    while (*pvtc) *p++ = *pvtc++;
    return p;
}

char* PoeNumero(char* p, uint32_t u) {
    char vtc[12];
    int n = 0;
    do {
        vtc[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    while (n) *p++ = vtc[--n];
    return p;
}

}  // namespace

extern "C" const char* WEB_Configuracao() {
    const CONFIGMOTOR tPadrao;
    int iVel = tPadrao.iDivVel;
    bool bConvencional = tPadrao.bConvencional, bPlano = tPadrao.bPlano;
    if (pEstadoDemo) {
        iVel = pEstadoDemo->iDivVel < 1     ? 1
               : pEstadoDemo->iDivVel > 500 ? 500
                                            : pEstadoDemo->iDivVel;
        bConvencional = pEstadoDemo->iTipoSusp != 0;
        bPlano = pEstadoDemo->iIrregular == 0;
    }
    char* p = vtcConfig;
    bool bDigitos = true;
    for (int k = 0; k < 25; ++k) {
        const int16_t i = vtiRegras[k / 5][k % 5];
        bDigitos = bDigitos && i >= 0 && i <= 4;
    }
    if (bDigitos) {
        p = Poe(p, "regras=");
        for (int k = 0; k < 25; ++k) *p++ = static_cast<char>('0' + vtiRegras[k / 5][k % 5]);
        *p++ = '&';
    }
    p = Poe(p, "chao=");
    p = PoeNumero(p, static_cast<uint32_t>(iChaoMinComp));
    *p++ = ',';
    p = PoeNumero(p, static_cast<uint32_t>(iChaoVertVar));
    p = Poe(p, "&semente=");
    p = PoeNumero(p, uSementeDemo);
    p = Poe(p, "&vel=");
    p = PoeNumero(p, static_cast<uint32_t>(iVel));
    p = Poe(p, bConvencional ? "&modelo=convencional" : "&modelo=fuzzy");
    p = Poe(p, bPlano ? "&plano=1" : "&plano=0");
    *p = '\0';
    return vtcConfig;
}

// Exported (its address), so that the page finds the function in the table.
extern "C" const char* (*const WEB_pfnConfiguracao)() = WEB_Configuracao;
