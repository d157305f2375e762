// The three exchange formats and the "export" subcommand.
//
// The system aggregates each output set by the maximum over its rules and then takes the
// weighted mean of the five sets. fuzzylite's weighted average instead sums over every fired
// rule, whatever the aggregation says, so the FLL and FCL files carry one rule per output set,
// the OR of that set's cells: that rule's degree is the set's maximum, and the mean is the
// system's (before its numerator truncation). The FIS file keeps the 25 rules and declares the
// max aggregation, which readers that aggregate per output value honour.
#include "exporta/exporta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "graph/platform/plataforma.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

// The membership functions as the controller defines them (sfuzzy.h).
using CONJUNTO = SF_CONJUNTO;
constexpr int16_t kOmbroEsq = kSF_OmbroEsq, kTriangulo = kSF_Triangulo, kOmbroDir = kSF_OmbroDir;
constexpr const SF_CONJUNTO* ktvConjAcel = vttSF_ConjAcel;
constexpr const SF_CONJUNTO* ktvConjPos = vttSF_ConjPos;

struct ENTRADA {
    const char* pvtcNome;
    const CONJUNTO* ptvConj;
    int32_t lMin, lMax;
    int32_t lLonge;  // the FIS shoulders' flat top reaches -lLonge and lLonge
};
constexpr ENTRADA ktvEntradas[2] = {
    {"acel", ktvConjAcel, kEXP_AcelMin, kEXP_AcelMax, kEXP_AcelLonge},
    {"pos", ktvConjPos, kEXP_PosMin, kEXP_PosMax, kEXP_PosLonge},
};
constexpr const char* kSaida = "forca";
const ENTRADA& Entrada(int16_t iEntrada) {
    return ktvEntradas[iEntrada == 0 ? 0 : 1];
}
// The output's range: from the weakest singleton to the strongest.
constexpr int32_t kForcaMin = static_cast<int32_t>(vtdSF_Forcas[0]),
                  kForcaMax = static_cast<int32_t>(vtdSF_Forcas[4]);
// The force of I: what the system's own defuzzification falls back on when nothing fires.
constexpr int32_t kForcaNeutra = kSF_ForcaNeutra;

// The singleton force of output set k, as the controller's defuzzification gives it for that
// set alone at degree 1 (no truncation can act then): one source for the forces.
int32_t ForcaSingleton(int k) {
    float vtf[5] = {0, 0, 0, 0, 0};
    vtf[k] = 1.0f;
    return SF_Forca(vtf[0], vtf[1], vtf[2], vtf[3], vtf[4]);
}

std::string N(int32_t l) {
    return std::to_string(l);
}

// The condition "(acel is A and pos is P) or ..." over the cells that conclude set k; empty when
// no cell does. A single cell goes without parentheses.
std::string CondicaoFundida(int k) {
    std::string s;
    int iCelulas = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (vtiRegras[i][j] != k) continue;
            if (iCelulas++ > 0) s += " or ";
            s += std::string("(acel is ") + pvtcConj[i] + " and pos is " + pvtcConj[j] + ")";
        }
    }
    if (iCelulas == 1) s = s.substr(1, s.size() - 2);
    return s;
}

std::string TermoFll(const CONJUNTO& c) {
    switch (c.iForma) {
        case kOmbroEsq:  // fuzzylite's Ramp goes from degree 0 at its start to 1 at its end
            return "Ramp " + N(c.p2) + " " + N(c.p1);
        case kOmbroDir:
            return "Ramp " + N(c.p1) + " " + N(c.p2);
        default:
            return "Triangle " + N(c.p1) + " " + N(c.p2) + " " + N(c.p3);
    }
}

// Points joined by straight lines; before the first and after the last the degree stays at
// the end point's, which gives the shoulders.
std::string TermoFcl(const CONJUNTO& c) {
    switch (c.iForma) {
        case kOmbroEsq:
            return "(" + N(c.p1) + ", 1) (" + N(c.p2) + ", 0)";
        case kOmbroDir:
            return "(" + N(c.p1) + ", 0) (" + N(c.p2) + ", 1)";
        default:
            return "(" + N(c.p1) + ", 0) (" + N(c.p2) + ", 1) (" + N(c.p3) + ", 0)";
    }
}

// A FIS trapezoid is 0 outside its outer feet, and readers want a < b <= c < d: a shoulder is
// a trapezoid whose top runs from far beyond the declared range to the set's breakpoint, its
// outer foot one unit further out.
std::string TermoFis(const CONJUNTO& c, const ENTRADA& e) {
    switch (c.iForma) {
        case kOmbroEsq:
            return "'trapmf',[" + N(-e.lLonge - 1) + " " + N(-e.lLonge) + " " + N(c.p1) + " " +
                   N(c.p2) + "]";
        case kOmbroDir:
            return "'trapmf',[" + N(c.p1) + " " + N(c.p2) + " " + N(e.lLonge) + " " +
                   N(e.lLonge + 1) + "]";
        default:
            return "'trimf',[" + N(c.p1) + " " + N(c.p2) + " " + N(c.p3) + "]";
    }
}

std::string Fll() {
    std::string s = "Engine: susp\n";
    for (const ENTRADA& e : ktvEntradas) {
        s += std::string("InputVariable: ") + e.pvtcNome + "\n";
        s += "  enabled: true\n";
        s += "  range: " + N(e.lMin) + " " + N(e.lMax) + "\n";
        s += "  lock-range: false\n";
        for (int i = 0; i < 5; ++i) {
            s += std::string("  term: ") + pvtcConj[i] + " " + TermoFll(e.ptvConj[i]) + "\n";
        }
    }
    s += std::string("OutputVariable: ") + kSaida + "\n";
    s += "  enabled: true\n";
    s += "  range: " + N(kForcaMin) + " " + N(kForcaMax) + "\n";
    s += "  lock-range: false\n";
    s += "  aggregation: Maximum\n";
    s += "  defuzzifier: WeightedAverage\n";
    s += "  default: " + N(kForcaNeutra) + "\n";
    s += "  lock-previous: false\n";
    for (int k = 0; k < 5; ++k) {
        s += std::string("  term: ") + pvtcForcas[k] + " Constant " + N(ForcaSingleton(k)) + "\n";
    }
    s += "RuleBlock: regras\n";
    s += "  enabled: true\n";
    s += "  conjunction: Minimum\n";
    s += "  disjunction: Maximum\n";
    s += "  implication: none\n";
    s += "  activation: General\n";
    for (int k = 0; k < 5; ++k) {
        const std::string sCond = CondicaoFundida(k);
        if (!sCond.empty()) {
            s += "  rule: if " + sCond + " then " + kSaida + " is " + pvtcForcas[k] + "\n";
        }
    }
    return s;
}

// Rule keywords in lower case: fuzzylite's reader knows no other, and the standard's readers
// ignore case.
std::string Fcl() {
    std::string s = "FUNCTION_BLOCK susp\n\nVAR_INPUT\n";
    for (const ENTRADA& e : ktvEntradas) s += std::string("    ") + e.pvtcNome + " : REAL;\n";
    s += "END_VAR\n\nVAR_OUTPUT\n";
    s += std::string("    ") + kSaida + " : REAL;\nEND_VAR\n";
    for (const ENTRADA& e : ktvEntradas) {
        s += std::string("\nFUZZIFY ") + e.pvtcNome + "\n";
        s += "    RANGE := (" + N(e.lMin) + " .. " + N(e.lMax) + ");\n";
        for (int i = 0; i < 5; ++i) {
            s += std::string("    TERM ") + pvtcConj[i] + " := " + TermoFcl(e.ptvConj[i]) + ";\n";
        }
        s += "END_FUZZIFY\n";
    }
    s += std::string("\nDEFUZZIFY ") + kSaida + "\n";
    for (int k = 0; k < 5; ++k) {
        s += std::string("    TERM ") + pvtcForcas[k] + " := " + N(ForcaSingleton(k)) + ";\n";
    }
    s += "    ACCU : MAX;\n";
    s += "    METHOD : COGS;\n";
    s += "    DEFAULT := " + N(kForcaNeutra) + ";\n";
    s += "    RANGE := (" + N(kForcaMin) + " .. " + N(kForcaMax) + ");\n";
    s += "END_DEFUZZIFY\n\nRULEBLOCK regras\n    AND : MIN;\n    OR : MAX;\n";
    int iRegra = 0;
    for (int k = 0; k < 5; ++k) {
        const std::string sCond = CondicaoFundida(k);
        if (sCond.empty()) continue;
        s += "    RULE " + N(++iRegra) + " : if " + sCond + " then " + kSaida + " is " +
             pvtcForcas[k] + ";\n";
    }
    s += "END_RULEBLOCK\n\nEND_FUNCTION_BLOCK\n";
    return s;
}

std::string Fis() {
    std::string s =
        "[System]\n"
        "Name='susp'\n"
        "Type='sugeno'\n"
        "Version=2.0\n"
        "NumInputs=2\n"
        "NumOutputs=1\n"
        "NumRules=25\n"
        "AndMethod='min'\n"
        "OrMethod='max'\n"
        "ImpMethod='prod'\n"
        "AggMethod='max'\n"
        "DefuzzMethod='wtaver'\n";
    for (int iE = 0; iE < 2; ++iE) {
        const ENTRADA& e = ktvEntradas[iE];
        s += "\n[Input" + N(iE + 1) + "]\n";
        s += std::string("Name='") + e.pvtcNome + "'\n";
        s += "Range=[" + N(e.lMin) + " " + N(e.lMax) + "]\n";
        s += "NumMFs=5\n";
        for (int i = 0; i < 5; ++i) {
            s += "MF" + N(i + 1) + "='" + pvtcConj[i] + "':" + TermoFis(e.ptvConj[i], e) + "\n";
        }
    }
    s += std::string("\n[Output1]\nName='") + kSaida + "'\n";
    s += "Range=[" + N(kForcaMin) + " " + N(kForcaMax) + "]\n";
    s += "NumMFs=5\n";
    for (int k = 0; k < 5; ++k) {
        s += "MF" + N(k + 1) + "='" + pvtcForcas[k] + "':'constant',[" + N(ForcaSingleton(k)) +
             "]\n";
    }
    // Inputs' set numbers, the output set's, the weight, then 1 for AND.
    s += "\n[Rules]\n";
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            s += N(i + 1) + " " + N(j + 1) + ", " + N(vtiRegras[i][j] + 1) + " (1) : 1\n";
        }
    }
    return s;
}

struct PARAMS {
    const char* pvtcRegras = nullptr;
    const char* pvtcSaida = nullptr;
    int iFormato = -1;
};

const OPC_OPCAO vtOpcoes[] = {
    OPC_Entrada<&PARAMS::pvtcRegras>(
        "--rules", "ARQ", "tabela de regras, lida como o comando \"l\" a le; sem ela, a padrao"),
    OPC_Escolha<&PARAMS::iFormato>(
        "--format", "fll|fcl|fis",
        "fll: linguagem do fuzzylite, uma regra por conjunto de saida usado\n"
        "fcl: Fuzzy Control Language (IEC 61131-7), as mesmas regras, COGS\n"
        "fis: sistema Sugeno das 25 regras, agregacao max, media ponderada"),
    OPC_Saida<&PARAMS::pvtcSaida>("--out", "ARQ", "escreve em ARQ (sem ele, na saida padrao)"),
};

}  // namespace

// The formats in the order of --format's words.
static_assert(EXP_FLL == 0 && EXP_FCL == 1 && EXP_FIS == 2);

const OPC_COMANDO tEXP_Comando = {
    "export",
    "[--rules ARQ] --format fll|fcl|fis [--out ARQ]",
    "Escreve o controlador fuzzy (conjuntos, regras, forcas) no formato de outras ferramentas.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    nullptr,
    0,
    nullptr,
};

namespace {

// Writes the text as the whole of sArq (see PLT_GravaArquivo). 0 done, 1 failed with the message.
int EscreveArquivo(const std::string& sArq, const std::string& sTexto) {
    if (PLT_GravaArquivo(sArq.c_str(), sTexto.data(), sTexto.size()) != 0) {
        fprintf(stderr, "susp: %s: %s\n", sArq.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

const char* EXP_NomeEntrada(int16_t iEntrada) {
    return Entrada(iEntrada).pvtcNome;
}

double EXP_Grau(int16_t iEntrada, int16_t iConj, double x) {
    const CONJUNTO& c = Entrada(iEntrada).ptvConj[iConj];
    switch (c.iForma) {
        case kOmbroEsq:
            return x <= c.p1 ? 1.0 : x >= c.p2 ? 0.0 : (c.p2 - x) / (c.p2 - c.p1);
        case kOmbroDir:
            return x <= c.p1 ? 0.0 : x >= c.p2 ? 1.0 : (x - c.p1) / (c.p2 - c.p1);
        default:
            if (x <= c.p1 || x >= c.p3) return 0.0;
            return x <= c.p2 ? (x - c.p1) / (c.p2 - c.p1) : (c.p3 - x) / (c.p3 - c.p2);
    }
}

int EXP_Quebras(int16_t iEntrada, int16_t iConj, double* pvtdQuebras) {
    const CONJUNTO& c = Entrada(iEntrada).ptvConj[iConj];
    pvtdQuebras[0] = c.p1;
    pvtdQuebras[1] = c.p2;
    pvtdQuebras[2] = c.p3;
    return c.iForma == kTriangulo ? 3 : 2;
}

int16_t EXP_Texto(int16_t iFormato, std::string& sTexto, int16_t* pixAcel, int16_t* pixPos) {
    sTexto.clear();
    for (int16_t i = 0; i < 5; ++i) {
        for (int16_t j = 0; j < 5; ++j) {
            if (vtiRegras[i][j] < 0 || vtiRegras[i][j] > 4) {
                if (pixAcel) *pixAcel = i;
                if (pixPos) *pixPos = j;
                return 0;
            }
        }
    }
    switch (iFormato) {
        case EXP_FLL:
            sTexto = Fll();
            break;
        case EXP_FCL:
            sTexto = Fcl();
            break;
        default:
            sTexto = Fis();
            break;
    }
    return 1;
}

int EXP_Comando(int argc, char** argv) {
    PARAMS p;
    if (const int r = OPC_Le(tEXP_Comando, argc, argv, &p); r >= 0) return r;
    if (p.iFormato < 0) return OPC_ErroUso(tEXP_Comando, "falta --format");
    const char* pvtcRegras = p.pvtcRegras;
    const char* pvtcSaida = p.pvtcSaida;
    const int16_t iFormato = static_cast<int16_t>(p.iFormato);

    if (pvtcRegras) {
        errno = 0;
        if (LeRegras(pvtcRegras) != 1) {
            fprintf(stderr, "susp: %s: %s\n", pvtcRegras, TextoErroRegras(errno));
            return 1;
        }
        if (OPC_ConfereTabela(pvtcRegras, vtiRegras) != 0) return 2;
    }

    std::string sTexto;
    int16_t ixAcel = 0, ixPos = 0;
    if (EXP_Texto(iFormato, sTexto, &ixAcel, &ixPos) != 1) {
        fprintf(stderr,
                "susp: export: a regra %s,%s vale %d, fora de 0 a 4: nao nomeia conjunto de "
                "saida; nada exportado\n",
                pvtcConj[ixAcel], pvtcConj[ixPos], vtiRegras[ixAcel][ixPos]);
        return 1;
    }

    if (pvtcSaida) return EscreveArquivo(pvtcSaida, sTexto);
    if (std::fwrite(sTexto.data(), 1, sTexto.size(), stdout) != sTexto.size() ||
        std::fflush(stdout) != 0) {
        fprintf(stderr, "susp: saida padrao: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
