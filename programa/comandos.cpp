// The table of subcommands and the entry's choice among them.
#include <cstring>

#include "analise/ajuste.h"
#include "analise/avalia.h"
#include "analise/compara.h"
#include "analise/junta.h"
#include "exporta/exporta.h"
#include "exporta/importa.h"
#include "graph/graph.h"
#include "programa/programa.h"
// The web page (SUSP_SO_DEMO) carries the demo, compare, tune, eval, merge and export: no plot
// (it needs the picture library) and no import (the module keeps within its size).
#if !defined(SUSP_SO_DEMO)
#include "graficos/graficos.h"
#endif

const PRG_SUBCOMANDO vtPRG_Subcomandos[] = {
    {"compare", CMP_Comando, &tCMP_Comando,
     "compara tabelas de regras e a suspensao convencional no mesmo chao"},
    {"tune", AJU_Comando, &tAJU_Comando, "procura a tabela de regras de viagem mais suave"},
    {"eval", AVA_Comando, &tAVA_Comando,
     "os indices de tabelas de regras lidas da entrada, uma por linha"},
    {"merge", JUN_Comando, &tJUN_Comando, "junta as partes de compare ou tune rodados em --shard"},
    {"export", EXP_Comando, &tEXP_Comando, "o controlador fuzzy em FLL, FCL ou FIS"},
#if !defined(SUSP_SO_DEMO)
    {"import", IMP_Comando, &tIMP_Comando, "le a tabela de regras de um arquivo FLL, FCL ou FIS"},
    {"plot", GRA_Comando, &tGRA_Comando,
     "graficos: superficie de controle, conjuntos, uma rodada (PNG/SVG)"},
#endif
    {nullptr, nullptr, nullptr, nullptr},
};

void PRG_ListaSubcomandos(FILE* pArq) {
    bool bTitulo = false;
    for (const PRG_SUBCOMANDO* s = vtPRG_Subcomandos; s->pvtcNome; ++s) {
        if (!bTitulo) fputs("Subcomandos:\n", pArq);
        bTitulo = true;
        fprintf(pArq, "  %-18s %s\n", s->pvtcNome, s->pvtcResumo);
    }
}

int PRG_Principal(int argc, char** argv) {
    // Until a run says otherwise, a signal ends the program at once, its temporaries removed.
    PLT_TrataSinais(false);
    // Every command finds the sprites the same way: the working directory first, then the
    // program's data folders.
    GRF_PastasReserva(PLT_PastasDados());
#if !defined(SUSP_SO_DEMO)
    // compare draws its --plot through the pictures' folder, which it does not know.
    CMP_RegistraDesenho(CMP_DESENHO{GRA_ExtensaoValida, GRA_Compara});
#endif
    if (argc > 1 && argv[1][0] != '-') {
        for (const PRG_SUBCOMANDO* s = vtPRG_Subcomandos; s->pvtcNome; ++s) {
            if (std::strcmp(argv[1], s->pvtcNome) == 0) return s->pfnEntrada(argc - 1, argv + 1);
        }
        return OPC_ErroUso(tPRG_Demo, "subcomando desconhecido: %s", argv[1]);
    }
    return PRG_Demo(argc, argv);
}
