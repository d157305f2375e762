// `susp plot`: the command line of the pictures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graficos/desenhos.h"
#include "graficos/folha.h"
#include "graficos/graficos.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/opcoes.h"

namespace {

void Uso(FILE* pArq) {
    fputs(
        "Uso: susp plot surface [--rules ARQ] [--trace TRACO.csv ...] --out ARQ.png|ARQ.svg\n"
        "     susp plot sets --out ARQ.png|ARQ.svg\n"
        "     susp plot run TRACO.csv --out ARQ.png|ARQ.svg\n"
        "  surface  a forca do controlador sobre aceleracao x posicao, as celulas das regras e os\n"
        "           conjuntos; --trace sobrepoe as entradas visitadas numa rodada (repetivel)\n"
        "           e marca as regras que nunca dispararam\n"
        "  sets     as funcoes de pertinencia das duas entradas e as cinco saidas\n"
        "  run      linhas da roda e da carga, curso, batentes e forca de um traco (o CSV\n"
        "           de susp --trace), com os indices da rodada\n"
        "  --rules ARQ  tabela de regras de um arquivo (sem ela: a tabela padrao)\n"
        "  --out ARQ    o arquivo a escrever; o tipo vem da extensao, .png ou .svg\n",
        pArq);
}

int ErroUso(const char* pvtcFormato, const char* pvtc) {
    fputs("susp: plot: ", stderr);
    fprintf(stderr, pvtcFormato, pvtc);
    fputc('\n', stderr);
    Uso(stderr);
    return 2;
}

const char* NomeBase(const char* pvtcArq) {
    const char* p = std::strrchr(pvtcArq, '/');
    return p ? p + 1 : pvtcArq;
}

// The pictures' fonts and caches are released at the end, so that a leak check sees none.
int Termina(int iStatus) {
    GRA_LiberaFontes();
    return iStatus;
}

}  // namespace

int GRA_Comando(int argc, char** argv) {
    if (argc < 2) return ErroUso("%s", "falta o tipo de grafico (surface, sets ou run)");
    const char* pvtcTipo = argv[1];
    if (std::strcmp(pvtcTipo, "--help") == 0) {
        Uso(stdout);
        return 0;
    }
    const bool bSuperficie = std::strcmp(pvtcTipo, "surface") == 0;
    const bool bConjuntos = std::strcmp(pvtcTipo, "sets") == 0;
    const bool bCorrida = std::strcmp(pvtcTipo, "run") == 0;
    if (!bSuperficie && !bConjuntos && !bCorrida) {
        return ErroUso("tipo de grafico desconhecido: %s", pvtcTipo);
    }
    const char* pvtcSaida = nullptr;
    const char* pvtcRegras = nullptr;
    const char* pvtcCorrida = nullptr;
    std::vector<const char*> vtpvtcTracos;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 0;
        } else if (std::strcmp(a, "--out") == 0) {
            if (!v || !*v) return ErroUso("%s pede o nome de um arquivo", a);
            pvtcSaida = v;
            ++i;
        } else if (bSuperficie && std::strcmp(a, "--rules") == 0) {
            if (!v || !*v) return ErroUso("%s pede o nome de um arquivo de regras", a);
            pvtcRegras = v;
            ++i;
        } else if (bSuperficie && std::strcmp(a, "--trace") == 0) {
            if (!v || !*v) return ErroUso("%s pede o nome de um traco", a);
            vtpvtcTracos.push_back(v);
            ++i;
        } else if (bCorrida && a[0] != '-' && !pvtcCorrida) {
            pvtcCorrida = a;
        } else {
            return ErroUso("opcao invalida para plot %s",
                           (std::string(pvtcTipo) + ": " + a).c_str());
        }
    }
    if (!pvtcSaida) return ErroUso("%s", "falta --out ARQ.png ou --out ARQ.svg");
    if (GRA_TipoArquivo(pvtcSaida) < 0) {
        return ErroUso("tipo de arquivo desconhecido (use .png ou .svg): %s", pvtcSaida);
    }
    if (bCorrida && !pvtcCorrida) return ErroUso("%s", "plot run pede um traco: TRACO.csv");

    if (bConjuntos) return Termina(GRA_Conjuntos(pvtcSaida));
    if (bCorrida) {
        std::vector<AMOSTRA> vtQuadros;
        if (GRA_LeTraco(pvtcCorrida, vtQuadros) != 0) return 1;
        return Termina(GRA_Corrida(NomeBase(pvtcCorrida), vtQuadros, pvtcSaida));
    }

    int16_t vtiTabela[5][5];
    std::memcpy(vtiTabela, vtiRegras, sizeof vtiTabela);
    std::string sTabela = "tabela padrao";
    if (pvtcRegras) {
        int16_t iMinComp = 0, iVertVar = 0;
        if (OPC_CarregaRegras(pvtcRegras, vtiTabela, iMinComp, iVertVar) != 0) return 1;
        // An entry outside 0..4 names no output set: the inference would report a concept error
        // at every cell, and the surface would not be this table's.
        for (int a = 0; a < 5; ++a) {
            for (int p = 0; p < 5; ++p) {
                if (vtiTabela[a][p] >= 0 && vtiTabela[a][p] <= 4) continue;
                fprintf(stderr,
                        "susp: %s: regra %s,%s = %d fora de 0 a 4 (MME a MMA): tabela sem "
                        "superficie\n",
                        pvtcRegras, pvtcConj[a], pvtcConj[p], vtiTabela[a][p]);
                return 1;
            }
        }
        sTabela = NomeBase(pvtcRegras);
    }
    std::vector<TRILHA> vtTrilhas;
    for (const char* pvtcTraco : vtpvtcTracos) {
        std::vector<AMOSTRA> vtQuadros;
        if (GRA_LeTraco(pvtcTraco, vtQuadros) != 0) return 1;
        vtTrilhas.push_back(GRA_Trilha(NomeBase(pvtcTraco), vtQuadros));
    }
    return Termina(GRA_Superficie(vtiTabela, sTabela, vtTrilhas, pvtcSaida));
}
