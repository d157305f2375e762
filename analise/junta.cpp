/*
 * Runs the merge subcommand: reads the part files named on the command line, takes the kind of
 * work from the first one and hands all of them to the matching join. tJUN_Comando describes the
 * options and operands, OPC_Le fills a PARAMS from it, and JUN_Comando then loads, checks and
 * dispatches. Which options apply depends on what the parts hold, so those checks come after
 * loading, and the joins start only once they pass.
 */
#include "analise/junta.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste.h"
#include "analise/compara_partes.h"
#include "analise/lotes.h"
#include "analise/saida.h"
#include "opcoes/opcoes.h"

namespace {

void MaisAjuda(FILE* pArq) {
    fputs(
        "Partes de compare: --csv, --json e --plot como em susp compare. Partes de tune: --out\n"
        "(obrigatorio) e --log como em susp tune; --jobs so muda as threads do relatorio.\n"
        "Saida: 0 feito, 1 partes que nao se juntam ou falha, 2 uso errado.\n",
        pArq);
}

// A null pointer means the option was not given; JUN_Comando relies on that to tell which options
// clash with the kind of the parts.
struct PARAMS {
    const char* pvtcCsv = nullptr;
    const char* pvtcJson = nullptr;
    const char* pvtcGrafico = nullptr;
    const char* pvtcSaida = nullptr;
    const char* pvtcLog = nullptr;
    int iJobs = 0;
    std::vector<const char*> vtArqs;
};

// --plot: the picture's kind comes from the name, as in compare.
bool GuardaGrafico(void* pAlvo, const OPC_VALOR& v) {
    // A refused name returns before the assignment, so pvtcGrafico keeps its earlier value.
    if (!CMP_AceitaGrafico(v.pvtc)) return false;
    static_cast<PARAMS*>(pAlvo)->pvtcGrafico = v.pvtc;
    return true;
}

const OPC_OPCAO vtOpcoes[] = {
    OPC_Saida<&PARAMS::pvtcCsv>("--csv", "ARQ", "partes de compare: os numeros em CSV"),
    OPC_Saida<&PARAMS::pvtcJson>("--json", "ARQ", "partes de compare: os numeros em JSON"),
    {"--plot", kOPC_Saida, "ARQ", 0, 0, "partes de compare: o grafico (.png ou .svg)",
     GuardaGrafico, "um arquivo .png ou .svg"},
    OPC_Saida<&PARAMS::pvtcSaida>("--out", "ARQ",
                                  "partes de tune: grava a melhor tabela (obrigatorio)"),
    OPC_Saida<&PARAMS::pvtcLog>("--log", "ARQ",
                                "partes de tune: uma linha CSV por avaliacao, de todas as buscas"),
    OPC_Jobs<&PARAMS::iJobs>("threads do relatorio de tune, 0 = uma por processador (0)"),
};

}  // namespace

const OPC_COMANDO tJUN_Comando = {
    "merge",
    "PARTE... [--csv ARQ] [--json ARQ] [--plot ARQ]\n"
    "PARTE... --out ARQ [--log ARQ] [--jobs N]",
    "Junta as partes gravadas por susp compare --shard I/N --part ARQ (ou susp tune\n"
    "--restarts K --shard I/N --part ARQ) e escreve o que um so processo com as mesmas\n"
    "opcoes escreveria, byte a byte. As partes precisam ser da mesma tarefa (mesmas opcoes,\n"
    "mesma versao) e juntas trazer cada unidade uma vez so.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    "PARTE",
    1,
    OPC_Operandos<&PARAMS::vtArqs>(),
    MaisAjuda,
};

namespace {

int JuntaCompara(const std::vector<LOT_PARTE>& vt, const char* pvtcCsv, const char* pvtcJson,
                 const char* pvtcGrafico) {
    CMP_PEDIDO tPedido;
    CMP_RESULTADO tRes;
    std::string sErro;
    // The join fills both the request and the results from the parts, so the outputs below need
    // nothing from this command line but their paths.
    if (!CMP_Junta(vt, tPedido, tRes, sErro)) {
        fprintf(stderr, "susp: merge: %s\n", sErro.c_str());
        return 1;
    }
    return CMP_EscreveSaidas(tPedido, tRes, pvtcCsv, pvtcJson, pvtcGrafico);
}

}  // namespace

int JUN_Comando(int argc, char** argv) {
    PARAMS p;
    // A result of 0 or more is already the exit code; a negative one means the options were read
    // and the work goes on.
    if (const int r = OPC_Le(tJUN_Comando, argc, argv, &p); r >= 0) return r;
    const std::vector<const char*>& vtArqs = p.vtArqs;
    const char* pvtcCsv = p.pvtcCsv;
    const char* pvtcJson = p.pvtcJson;
    const char* pvtcGrafico = p.pvtcGrafico;
    const char* pvtcSaida = p.pvtcSaida;
    const char* pvtcLog = p.pvtcLog;
    std::vector<LOT_PARTE> vt(vtArqs.size());
    for (size_t k = 0; k < vtArqs.size(); ++k) {
        // The first part that cannot be read ends the run; LOT_CarregaParte has already printed
        // the reason.
        if (!LOT_CarregaParte(vtArqs[k], vt[k])) return 1;
    }
    // Only the first part's kind is looked at here. Reading vt[0] relies on OPC_Le having let
    // through at least one PARTE.
    const bool bTune = vt[0].sTipo == "tune";
    if (!bTune && vt[0].sTipo != "compare") {
        fprintf(stderr, "susp: merge: %s: parte de um tipo desconhecido: %s\n", vtArqs[0],
                vt[0].sTipo.c_str());
        return 1;
    }
    if (bTune && (pvtcCsv || pvtcJson || pvtcGrafico)) {
        return OPC_ErroUso(tJUN_Comando, "partes de tune: --csv, --json e --plot nao valem");
    }
    if (!bTune && (pvtcSaida || pvtcLog)) {
        return OPC_ErroUso(tJUN_Comando, "partes de compare: --out e --log nao valem");
    }
    if (bTune && !pvtcSaida) return OPC_ErroUso(tJUN_Comando, "partes de tune pedem --out ARQ");
    // Paths are tried before the join, so one that cannot be written stops the run with 2 before
    // that work is spent. Options not given are null and skipped.
    for (const char* pvtcArq : {pvtcCsv, pvtcJson, pvtcGrafico, pvtcSaida, pvtcLog}) {
        if (pvtcArq && !SAI_PodeEscrever(pvtcArq)) return 2;
    }
    if (bTune) return AJU_Junta(vt, pvtcSaida, pvtcLog, p.iJobs);
    return JuntaCompara(vt, pvtcCsv, pvtcJson, pvtcGrafico);
}
