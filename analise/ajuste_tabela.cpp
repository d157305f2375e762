// The rule table as the tuner sees it: its cost from the figures of its runs, the tables one
// step away, the seeded jumps, and the evaluation of many tables on many grounds at once.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/paralelo.h"
#include "sfuzzy/sfuzzy.h"

// Gives rule tables their cost and makes new tables from old ones. AJU_LeCusto turns the weight
// text into PESOS; AJU_Avalia spreads tables times grounds over threads, Unidade filling one
// FIGURAS slot per pair; AJU_Custo folds the slots of one table into a CUSTO, which AJU_Menor can
// order. AJU_Vizinhos lists the tables one step away and AJU_Perturba makes a seeded jump. The
// order of the names below is also the index into PESOS::vtd and the order of the figures in
// AJU_Custo, so the three must change together.
const char* const pvtcAJU_Termos[kAJU_Termos] = {"accel",  "peak",  "row", "travel",
                                                 "effort", "stops", "hits"};

// The SplitMix64 step. Unsigned overflow is intended, and since each operation can be undone,
// different inputs give different outputs.
uint64_t AJU_Mistura(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Reads the cells as a 25-digit number in base 5, the first cell weighing most. 5^25 is about
// 3.0e17 and fits in 64 bits, so two different tables with cells in 0..4 never share a code. A
// table of zeros with 3 in the last cell gives 3.
uint64_t AJU_Codigo(const TABELA& t) {
    uint64_t u = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) u = u * 5 + static_cast<uint64_t>(t.vti[i][j]);
    }
    return u;
}

std::string AJU_Digitos(const TABELA& t) {
    std::string s(25, '0');
    for (int k = 0; k < 25; ++k)
        s[static_cast<size_t>(k)] = static_cast<char>('0' + t.vti[k / 5][k % 5]);
    return s;
}

// Stops at the first character outside 0..4, the terminator included, so a short string is not
// read past its end. A 26th character makes it fail too. On false t may be partly overwritten.
bool AJU_LeDigitos(const char* pvtc, TABELA& t) {
    for (int k = 0; k < 25; ++k) {
        if (pvtc[k] < '0' || pvtc[k] > '4') return false;
        t.vti[k / 5][k % 5] = static_cast<int16_t>(pvtc[k] - '0');
    }
    return pvtc[25] == '\0';
}

namespace {

// ---- Random choices: one generator per unit, never shared ----

struct GERADOR {
    uint64_t uEstado;
    // Seed and unit are mixed apart and the constant makes their order count: without it seed 3
    // with unit 7 would start like seed 7 with unit 3, and equal values would cancel to 0.
    GERADOR(uint64_t uSemente, uint64_t uUnidade)
        : uEstado(AJU_Mistura(uSemente) ^ AJU_Mistura(uUnidade ^ 0x5851f42d4c957f2dull)) {}
    uint64_t Proximo() {
        uEstado += 0x9e3779b97f4a7c15ull;
        return AJU_Mistura(uEstado);
    }
    // Uniform in 0..n-1 by the high bits; plain integer arithmetic, the same everywhere.
    int Abaixo(int n) {
        // Scales 32 random bits to n: 2^31 with n = 25 gives 12. The bits stay below 2^32, so the
        // result stays below n.
        return static_cast<int>(((Proximo() >> 32) * static_cast<uint64_t>(n)) >> 32);
    }
};

}  // namespace

// Admitting only digits and points keeps out signs, exponents, blanks, "inf" and "nan", which
// strtod would accept. "1.2.3" passes this filter but leaves ".3" unread and fails below. d
// changes only on success.
bool AJU_LeDecimal(const char* pvtc, double dMin, double dMax, double& d) {
    if (!pvtc || !*pvtc) return false;
    for (const char* p = pvtc; *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
    }
    char* pFim = nullptr;
    errno = 0;
    const double v = std::strtod(pvtc, &pFim);
    if (errno != 0 || *pFim != '\0' || !std::isfinite(v) || v < dMin || v > dMax) return false;
    d = v;
    return true;
}

// ---- Public pieces ----

bool AJU_LeCusto(const char* pvtcTexto, PESOS& tPesos) {
    // Filled apart and copied at the end, so tPesos is untouched when the text is refused.
    // "accel=1,stops=0.5" sets terms 0 and 5 and leaves the others at 0.
    PESOS t;
    for (double& d : t.vtd) d = 0;
    bool vtbVisto[kAJU_Termos] = {};
    std::string s(pvtcTexto ? pvtcTexto : "");
    if (s.empty()) return false;
    size_t ix = 0;
    for (;;) {
        const size_t ixFim = s.find(',', ix);
        // Without a further comma the length is npos and takes the rest. A comma at the end leaves
        // an empty term, which fails for lack of '='.
        const std::string sTermo = s.substr(ix, ixFim == std::string::npos ? ixFim : ixFim - ix);
        const size_t ixIgual = sTermo.find('=');
        if (ixIgual == std::string::npos) return false;
        const std::string sNome = sTermo.substr(0, ixIgual);
        const std::string sPeso = sTermo.substr(ixIgual + 1);
        int k = 0;
        while (k < kAJU_Termos && sNome != pvtcAJU_Termos[k]) ++k;
        if (k == kAJU_Termos || vtbVisto[k]) return false;
        double d = 0;
        if (!AJU_LeDecimal(sPeso.c_str(), 0, 1e12, d)) return false;
        vtbVisto[k] = true;
        t.vtd[k] = d;
        if (ixFim == std::string::npos) break;
        ix = ixFim + 1;
    }
    bool bAlgum = false;
    for (double d : t.vtd) bAlgum = bAlgum || d > 0;
    // With all weights at 0 every table would have the same value and nothing could be chosen by
    // it.
    if (!bAlgum) return false;
    tPesos = t;
    return true;
}

// Excess decides before value: excess 0 with value 9.0 beats excess 1 with value 2.0. Equal costs
// are not smaller either way.
bool AJU_Menor(const CUSTO& a, const CUSTO& b) {
    if (a.lExcesso != b.lExcesso) return a.lExcesso < b.lExcesso;
    return a.dValor < b.dValor;
}

// Expects the iChaos figures of one table side by side, and iChaos of at least 1. Each weight
// multiplies the mean over the grounds, but the stop frames kept in the cost are the total.
CUSTO AJU_Custo(const FIGURAS* vtFig, int iChaos, const PESOS& tPesos, int64_t lBatenteInicial) {
    CUSTO c;
    double vtdSoma[kAJU_Termos] = {};
    for (int g = 0; g < iChaos; ++g) {
        const FIGURAS& f = vtFig[g];
        const double vtd[kAJU_Termos] = {
            f.dRmsAcelCarga, f.dPicoAcelCarga,          f.dRmsLinhaCarga,  f.dRmsCurso,
            f.dRmsEsforco,   double(f.lQuadrosBatente), double(f.lBatidas)};
        for (int k = 0; k < kAJU_Termos; ++k) vtdSoma[k] += vtd[k];
        c.lBatente += f.lQuadrosBatente;
    }
    for (int k = 0; k < kAJU_Termos; ++k) {
        if (tPesos.vtd[k] == 0) continue;  // an unused figure may be undefined
        const double dMedia = vtdSoma[k] / iChaos;
        // A NaN would compare as neither smaller nor larger and could pass for a tie; infinity
        // loses to any finite value.
        c.dValor +=
            std::isnan(dMedia) ? std::numeric_limits<double>::infinity() : tPesos.vtd[k] * dMedia;
    }
    // Against a limit of 10, 12 stop frames give excess 2 and 8 give 0: staying under the limit
    // earns nothing here.
    c.lExcesso = c.lBatente > lBatenteInicial ? c.lBatente - lBatenteInicial : 0;
    return c;
}

// At most 25 cells times 2 steps, hence the 50 places. Cells at 0 or 4 have one step, so a table
// of zeros has 25 neighbours. The order is fixed: by cell, the lower value first.
int AJU_Vizinhos(const TABELA& t, TABELA vtSaida[50]) {
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            for (int d : {-1, 1}) {
                const int v = t.vti[i][j] + d;
                if (v < 0 || v > 4) continue;
                vtSaida[n] = t;
                vtSaida[n].vti[i][j] = static_cast<int16_t>(v);
                ++n;
            }
        }
    }
    return n;
}

// The same table, seed, unit and count give the same result, whatever thread asks. No cell is
// changed twice.
TABELA AJU_Perturba(const TABELA& t, uint64_t uSemente, uint64_t uUnidade, int iMudancas) {
    GERADOR g(uSemente, uUnidade);
    TABELA s = t;
    bool vtbMudada[25] = {};
    // Beyond 25 there would be no unchanged cell left and the scan below would run off the array.
    if (iMudancas > 25) iMudancas = 25;
    for (int m = 0; m < iMudancas; ++m) {
        int k = g.Abaixo(25 - m);
        // The k-th cell not yet changed.
        int ix = 0;
        // With cells 0 and 1 already changed, k = 1 passes over both, counts cell 2 and stops at
        // cell 3.
        for (;; ++ix) {
            if (vtbMudada[ix]) continue;
            if (k-- == 0) break;
        }
        vtbMudada[ix] = true;
        int16_t& c = s.vti[ix / 5][ix % 5];
        // One of the four other sets; a start value outside 0..4 is replaced by one inside.
        const int iVelho = c >= 0 && c <= 4 ? c : -1;
        int v = g.Abaixo(iVelho < 0 ? 5 : 4);
        // Skips the old value: with 2 in the cell, draws 0 and 1 stand while 2 and 3 become 3 and
        // 4.
        if (iVelho >= 0 && v >= iVelho) ++v;
        c = static_cast<int16_t>(v);
    }
    return s;
}

namespace {

struct TRABALHO {
    const CHAOS* pChaos;
    const TABELA* vtTabelas;
    FIGURAS* vtFig;
    uint8_t* vtbFalhou;  // one byte per unit, so that no two threads write the same byte
};

void AcumulaFig(void* pCtx, const AMOSTRA& a) {
    FIG_Acumula(*static_cast<ACUMFIGURAS*>(pCtx), a);
}

// Units run table by table: with 10 grounds, unit 23 is table 2 on ground 3. AJU_Custo and
// CalculaBloco count on this layout. Configuration and accumulator are the unit's own, so threads
// share only what they read.
void Unidade(void* pCtx, int64_t i) {
    const TRABALHO& w = *static_cast<const TRABALHO*>(pCtx);
    const CHAOS& c = *w.pChaos;
    const int64_t ixTabela = i / c.iChaos;
    const int64_t ixChao = i % c.iChaos;
    CONFIGMOTOR tConfig = c.tBase;
    tConfig.uSemente = c.uPrimeira + static_cast<uint32_t>(ixChao);
    ACUMFIGURAS tAcum;
    const OBSERVADOR tObs{AcumulaFig, &tAcum};
    if (MOT_Simula(tConfig, w.vtTabelas[ixTabela].vti, c.tRodas, c.lQuadros, nullptr, tObs) != 0) {
        w.vtbFalhou[i] = 1;
        return;
    }
    w.vtFig[i] = FIG_Resultado(tAcum, c.tBase.bConvencional ? kFIG_Convencional : kFIG_Fuzzy);
}

}  // namespace

// Turns a failed allocation into false, so callers can report it as lack of memory.
bool AJU_Dimensiona(std::vector<FIGURAS>& vt, size_t n) {
#if defined(__cpp_exceptions)
    try {
        vt.resize(n);
    } catch (const std::exception&) {
        return false;
    }
#else
    // Built without exceptions (the page), a failed allocation ends the program.
    vt.resize(n);
#endif
    return true;
}

// vtFig must have room for iTabelas * iChaos figures. Returns 0 when done, 1 when the stop flag
// was set and -1 when a unit or an allocation failed; failure is tested before the stop. After
// anything but 0 some slots may not be filled.
int AJU_Avalia(const CHAOS& tChaos, const TABELA* vtTabelas, int iTabelas, FIGURAS* vtFig,
               int iJobs, const std::atomic<bool>* pbParar) {
    const int64_t lUnidades = static_cast<int64_t>(iTabelas) * tChaos.iChaos;
    std::vector<uint8_t> vtFalhou;
#if defined(__cpp_exceptions)
    try {
        vtFalhou.assign(static_cast<size_t>(lUnidades), 0);
    } catch (const std::exception&) {
        return -1;
    }
#else
    vtFalhou.assign(static_cast<size_t>(lUnidades), 0);
#endif
    TRABALHO w{&tChaos, vtTabelas, vtFig, vtFalhou.data()};
    PAR_ParaCada(lUnidades, iJobs, Unidade, &w, pbParar);
    for (uint8_t c : vtFalhou) {
        if (c) return -1;
    }
    if (pbParar && *pbParar) return 1;
    return 0;
}

void AJU_MostraTabela(FILE* pArq, const TABELA& t, const TABELA* pRef) {
    std::fputs("Regras:\n   \\ NG | NP | Z  | PP | PG  pos\n", pArq);
    for (int i = 0; i < 5; ++i) {
        std::fprintf(pArq, "%3.3s", pvtcConj[i]);
        for (int j = 0; j < 5; ++j) {
            const int k = t.vti[i][j];
            const bool bMudou = pRef && pRef->vti[i][j] != k;
            // A cell outside 0..4 has no name in pvtcForcas, so its number is printed rather than
            // used as an index.
            if (k >= 0 && k <= 4) {
                std::fprintf(pArq, "|%c%-3.3s", bMudou ? '*' : ' ', pvtcForcas[k]);
            } else {
                std::fprintf(pArq, "|%c%-3d", bMudou ? '*' : ' ', k);
            }
        }
        std::fputc('\n', pArq);
    }
}
