#include "analise/junta.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste.h"
#include "analise/compara_partes.h"
#include "analise/lotes.h"
#include "analise/saida.h"
#include "graficos/graficos.h"
#include "susp/opcoes.h"

namespace {

void Uso(FILE* pArq) {
    fputs(
        "Uso: susp merge [opcoes] PARTE...\n"
        "Junta as partes gravadas por susp compare --shard I/N --part ARQ (ou susp tune\n"
        "--restarts K --shard I/N --part ARQ) e escreve o que um so processo com as mesmas\n"
        "opcoes escreveria, byte a byte. As partes precisam ser da mesma tarefa (mesmas opcoes,\n"
        "mesma versao) e juntas trazer cada unidade uma vez so.\n"
        "Partes de compare:\n"
        "  --csv ARQ, --json ARQ, --plot ARQ   como em susp compare\n"
        "Partes de tune:\n"
        "  --out ARQ          grava a melhor tabela como arquivo de regras (obrigatorio)\n"
        "  --log ARQ          o registro de todas as avaliacoes, como em susp tune\n"
        "  --jobs N           threads do relatorio, 0 = um por nucleo (0)\n"
        "  --help             mostra e sai\n"
        "Saida: 0 feito, 1 partes que nao se juntam ou falha, 2 uso errado.\n",
        pArq);
}

int Erro(const char* pvtcTexto, const char* pvtc) {
    fprintf(stderr, "susp: merge: %s%s\n", pvtcTexto, pvtc);
    fputs("Uso: susp merge [opcoes] PARTE...   (susp merge --help)\n", stderr);
    return 2;
}

int JuntaCompara(const std::vector<LOT_PARTE>& vt, const char* pvtcCsv, const char* pvtcJson,
                 const char* pvtcGrafico) {
    CMP_PEDIDO tPedido;
    CMP_RESULTADO tRes;
    std::string sErro;
    if (!CMP_Junta(vt, tPedido, tRes, sErro)) {
        fprintf(stderr, "susp: merge: %s\n", sErro.c_str());
        return 1;
    }
    return CMP_EscreveSaidas(tPedido, tRes, pvtcCsv, pvtcJson, pvtcGrafico);
}

}  // namespace

int JUN_Comando(int argc, char** argv) {
    std::vector<const char*> vtArqs;
    const char* pvtcCsv = nullptr;
    const char* pvtcJson = nullptr;
    const char* pvtcGrafico = nullptr;
    const char* pvtcSaida = nullptr;
    const char* pvtcLog = nullptr;
    int iJobs = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a[0] != '-' || a[1] == '\0') {
            vtArqs.push_back(a);
            continue;
        }
        if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 0;
        }
        const char** ppDestino = std::strcmp(a, "--csv") == 0    ? &pvtcCsv
                                 : std::strcmp(a, "--json") == 0 ? &pvtcJson
                                 : std::strcmp(a, "--plot") == 0 ? &pvtcGrafico
                                 : std::strcmp(a, "--out") == 0  ? &pvtcSaida
                                 : std::strcmp(a, "--log") == 0  ? &pvtcLog
                                                                 : nullptr;
        if (ppDestino) {
            if (!v || !*v) return Erro("pede um nome de arquivo: ", a);
            *ppDestino = v;
        } else if (std::strcmp(a, "--jobs") == 0) {
            int64_t l = 0;
            if (!v || v[0] == '+' || !OPC_LeInteiro(v, 0, 4096, l)) {
                return Erro("--jobs pede um inteiro de 0 a 4096: ", v ? v : "");
            }
            iJobs = static_cast<int>(l);
        } else {
            return Erro("opcao invalida: ", a);
        }
        ++i;
    }
    if (vtArqs.empty()) return Erro("falta PARTE", "");
    if (pvtcGrafico && !GRA_ExtensaoValida(pvtcGrafico)) {
        return Erro("--plot: use .png ou .svg: ", pvtcGrafico);
    }
    std::vector<LOT_PARTE> vt(vtArqs.size());
    for (size_t k = 0; k < vtArqs.size(); ++k) {
        if (!LOT_CarregaParte(vtArqs[k], vt[k])) return 1;
    }
    const bool bTune = vt[0].sTipo == "tune";
    if (!bTune && vt[0].sTipo != "compare") {
        fprintf(stderr, "susp: merge: %s: parte de um tipo desconhecido: %s\n", vtArqs[0],
                vt[0].sTipo.c_str());
        return 1;
    }
    if (bTune && (pvtcCsv || pvtcJson || pvtcGrafico)) {
        return Erro("partes de tune: --csv, --json e --plot nao valem", "");
    }
    if (!bTune && (pvtcSaida || pvtcLog)) {
        return Erro("partes de compare: --out e --log nao valem", "");
    }
    if (bTune && !pvtcSaida) return Erro("partes de tune pedem --out ARQ", "");
    for (const char* p : {pvtcCsv, pvtcJson, pvtcGrafico, pvtcSaida, pvtcLog}) {
        if (p && !SAI_PodeEscrever(p)) return 2;
    }
    if (bTune) return AJU_Junta(vt, pvtcSaida, pvtcLog, iJobs);
    return JuntaCompara(vt, pvtcCsv, pvtcJson, pvtcGrafico);
}
