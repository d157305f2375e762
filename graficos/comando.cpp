// `susp plot`: the command line of the pictures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graficos/desenhos.h"
#include "graficos/folha.h"
#include "graficos/graficos.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"

namespace {

// Turns the arguments of `plot` into one picture file. The parser fills PARAMS through the option
// table and the two store callbacks, and GRA_Comando then checks that the operands and options
// given fit the kind of picture asked for. Only after that are the rules and traces read, and the
// result goes to one of three drawing functions. Errors found before drawing return their status
// directly, while the drawing calls return through Termina.
struct PARAMS {
    const char* pvtcSaida = nullptr;
    const char* pvtcRegras = nullptr;
    std::vector<const char*> vtpvtcTracos;
    std::vector<const char*> vtOperandos;  // the kind, then run's trace
};

// An output name whose extension gives a negative type is refused while the command line is still
// being parsed, so no input has been read yet.
bool GuardaSaida(void* pAlvo, const OPC_VALOR& v) {
    if (GRA_TipoArquivo(v.pvtc) < 0) return false;
    static_cast<PARAMS*>(pAlvo)->pvtcSaida = v.pvtc;
    return true;
}

// Room for two operands, the kind and one trace; a third returns false. Whether the second is
// allowed depends on the kind, which GRA_Comando checks.
bool GuardaOperando(void* pAlvo, const char* pvtc) {
    std::vector<const char*>& vt = static_cast<PARAMS*>(pAlvo)->vtOperandos;
    if (vt.size() >= 2) return false;
    vt.push_back(pvtc);
    return true;
}

// The table accepts --rules and --trace whatever the kind; GRA_Comando refuses them later for
// anything but surface.
const OPC_OPCAO vtOpcoes[] = {
    {"--out", kOPC_Saida, "ARQ", 0, 0, "o arquivo a escrever; o tipo vem da extensao, .png ou .svg",
     GuardaSaida, "um arquivo .png ou .svg (use .png ou .svg)"},
    OPC_Entrada<&PARAMS::pvtcRegras>("--rules", "ARQ",
                                     "surface: tabela de regras de um arquivo (sem ela: a padrao)"),
    OPC_Entrada<&PARAMS::vtpvtcTracos>(
        "--trace", "TRACO.csv",
        "surface: sobrepoe as entradas visitadas numa rodada (repetivel) e\n"
        "marca as regras que nunca dispararam"),
};

}  // namespace

const OPC_COMANDO tGRA_Comando = {
    "plot",
    "surface [--rules ARQ] [--trace TRACO.csv ...] --out ARQ.png|ARQ.svg\n"
    "sets --out ARQ.png|ARQ.svg\n"
    "run TRACO.csv --out ARQ.png|ARQ.svg",
    "  surface  a forca do controlador sobre aceleracao x posicao, as celulas das regras e os\n"
    "           conjuntos\n"
    "  sets     as funcoes de pertinencia das duas entradas e as cinco saidas\n"
    "  run      linhas da roda e da carga, curso, batentes e forca de um traco (o CSV\n"
    "           de susp --trace), com os indices da rodada",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    "o tipo de grafico (surface, sets ou run)",
    1,
    GuardaOperando,
};

namespace {

// Returns a pointer into the argument itself, not a copy: "a/b.csv" gives "b.csv", and a name
// without a slash comes back whole.
const char* NomeBase(const char* pvtcArq) {
    const char* p = std::strrchr(pvtcArq, '/');
    return p ? p + 1 : pvtcArq;
}

// The pictures' fonts and caches are released at the end, so that a leak check sees none.
int Termina(int iStatus) {
    // The drawing call is this function's argument, so it has finished before the fonts are
    // released.
    GRA_LiberaFontes();
    return iStatus;
}

}  // namespace

int GRA_Comando(int argc, char** argv) {
    PARAMS p;
    OPC_LIDAS tLidas;
    // A result of zero or more is a final exit status; only a negative one lets the command go on.
    if (const int r = OPC_Le(tGRA_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
    const char* pvtcTipo = p.vtOperandos[0];
    const bool bSuperficie = std::strcmp(pvtcTipo, "surface") == 0;
    const bool bConjuntos = std::strcmp(pvtcTipo, "sets") == 0;
    const bool bCorrida = std::strcmp(pvtcTipo, "run") == 0;
    if (!bSuperficie && !bConjuntos && !bCorrida) {
        return OPC_ErroUso(tGRA_Comando, "tipo de grafico desconhecido: %s", pvtcTipo);
    }
    const char* pvtcCorrida = p.vtOperandos.size() > 1 ? p.vtOperandos[1] : nullptr;
    if (pvtcCorrida && !bCorrida) {
        return OPC_ErroUso(tGRA_Comando, "plot %s nao leva traco: %s", pvtcTipo, pvtcCorrida);
    }
    for (const char* pvtcOpcao : {"--rules", "--trace"}) {
        if (!bSuperficie && tLidas.Dada(pvtcOpcao)) {
            return OPC_ErroUso(tGRA_Comando, "opcao invalida para plot %s: %s", pvtcTipo,
                               pvtcOpcao);
        }
    }
    const char* pvtcSaida = p.pvtcSaida;
    const char* pvtcRegras = p.pvtcRegras;
    const std::vector<const char*>& vtpvtcTracos = p.vtpvtcTracos;
    if (!pvtcSaida) return OPC_ErroUso(tGRA_Comando, "falta --out ARQ.png ou --out ARQ.svg");
    if (bCorrida && !pvtcCorrida) {
        return OPC_ErroUso(tGRA_Comando, "plot run pede um traco: TRACO.csv");
    }

    // Every input is read before the picture is drawn.
    int16_t vtiTabela[5][5];
    // A working copy, so that loading a file leaves the default table vtiRegras as it was.
    std::memcpy(vtiTabela, vtiRegras, sizeof vtiTabela);
    std::string sTabela = "tabela padrao";
    if (pvtcRegras) {
        // The loader fills these two along with the table; the picture does not use them.
        int16_t iMinComp = 0, iVertVar = 0;
        // An entry outside 0..4 names no output set: the inference would report a concept error
        // at every cell, and the surface would not be this table's.
        if (const int r = OPC_CarregaRegrasValidas(pvtcRegras, vtiTabela, iMinComp, iVertVar);
            r != 0) {
            return r;
        }
        sTabela = NomeBase(pvtcRegras);
    }
    if (bConjuntos) return Termina(GRA_Conjuntos(pvtcSaida));
    if (bCorrida) {
        std::vector<AMOSTRA> vtQuadros;
        // Nothing has been drawn at this point, so the failure returns without going through
        // Termina.
        if (GRA_LeTraco(pvtcCorrida, vtQuadros) != 0) return 1;
        return Termina(GRA_Corrida(NomeBase(pvtcCorrida), vtQuadros, pvtcSaida));
    }

    std::vector<TRILHA> vtTrilhas;
    for (const char* pvtcTraco : vtpvtcTracos) {
        std::vector<AMOSTRA> vtQuadros;
        // One unreadable trace abandons the whole picture. With no --trace the list stays empty
        // and the surface is drawn without trails.
        if (GRA_LeTraco(pvtcTraco, vtQuadros) != 0) return 1;
        vtTrilhas.push_back(GRA_Trilha(NomeBase(pvtcTraco), vtQuadros));
    }
    return Termina(GRA_Superficie(vtiTabela, sTabela, vtTrilhas, pvtcSaida));
}
