// The program: the demo with no subcommand, one entry function per subcommand over the same
// core, each in a folder of its own; the tables of their options give the --help texts and the
// manual page.
#pragma once

#include <cstdio>

#include "opcoes/opcoes.h"

struct PRG_SUBCOMANDO {
    const char* pvtcNome;
    int (*pfnEntrada)(int argc, char** argv);  // argv[0] is the subcommand's name
    const OPC_COMANDO* pComando;               // its options
    const char* pvtcResumo;
};

// The subcommands, ended by an entry whose name is null.
extern const PRG_SUBCOMANDO vtPRG_Subcomandos[];

// The demo's own options.
extern const OPC_COMANDO tPRG_Demo;

// Called by main: the subcommand named by argv[1], or the demo. The exit status.
int PRG_Principal(int argc, char** argv);

// The demo (argv[0] is the program): its options, one run. The exit status.
int PRG_Demo(int argc, char** argv);

// The list of subcommands of the demo's --help.
void PRG_ListaSubcomandos(FILE* pArq);
