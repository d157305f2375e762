/*
 * Carries one share of a comparison through a text part and rebuilds the whole result from such
 * parts. CMP_RodaFatia picks the share's seed positions, runs them with CMP_Executa, has CMP_Parte
 * turn the outcome into definition lines and data records, and saves them. CMP_Junta goes the
 * other way: it reads the request from the first part's definition, puts each record in its slot,
 * requires figures for every pair of config and seed, and only then computes the means. Writers
 * and readers agree on line order and prefixes alone, so a change to one side needs the same
 * change to the other.
 */
#include "analise/compara_partes.h"

#include <cstdlib>
#include <cstring>

#include "analise/saida.h"

namespace {

// The lines that define the work: whatever changes a figure, never --jobs or the outputs.
std::vector<std::string> Definicao(const CMP_PEDIDO& p) {
    const CONFIGMOTOR& b = p.tBase;
    // LeDefinicao reads these five lines by index and takes everything from index 5 on as a
    // config, so a new line here shifts its reading.
    std::vector<std::string> vt{
        "quadros " + std::to_string(p.lQuadros),
        "velocidade " + std::to_string(b.iDivVel),
        "chao " + std::to_string(b.iChaoMinComp) + " " + std::to_string(b.iChaoVertVar),
        std::string("plano ") + (b.bPlano ? "1" : "0"),
        "sementes " + std::to_string(p.uSementeIni) + " " + std::to_string(p.uSementeFim),
    };
    for (const CMP_CONFIG& c : p.vtConfigs) {
        std::string s = c.bConvencional ? "config conventional " : "config fuzzy ";
        // The 25 values are joined by commas with no space, because the reader takes the first
        // space after them as the start of the name.
        for (int k = 0; k < 25; ++k) {
            s += (k ? "," : "") + std::to_string(c.vtiTabela[k / 5][k % 5]);
        }
        vt.push_back(s + " " + LOT_Linha(c.sNome));
    }
    return vt;
}

// The count goes first so that LeSerie can tell a cut series from a whole one: rows 200 and 201
// give "2 200 201", an empty series gives "0".
std::string Serie(const std::vector<int16_t>& vt) {
    std::string s = std::to_string(vt.size());
    for (int16_t v : vt) s += " " + std::to_string(v);
    return s;
}

// Reads back what Serie wrote. On false, vt may already hold the values read before the bad one.
bool LeSerie(const char* pvtc, std::vector<int16_t>& vt) {
    char* p = nullptr;
    const long n = std::strtol(pvtc, &p, 10);
    if (p == pvtc || n < 0 || n > INT32_MAX) return false;
    vt.clear();
    vt.reserve(static_cast<size_t>(n));
    for (long k = 0; k < n; ++k) {
        pvtc = p;
        const long v = std::strtol(pvtc, &p, 10);
        // An unmoved p means no digits were left, so a series shorter than its count fails here. A
        // value too long for strtol comes back clamped to the limits of long and fails the range
        // test.
        if (p == pvtc || v < INT16_MIN || v > INT16_MAX) return false;
        vt.push_back(static_cast<int16_t>(v));
    }
    // Anything after the last counted value is refused: "2 5 6 7" stops before " 7" and gives
    // false.
    return *p == '\0';
}

// pResto points into the buffer of s, so it holds only while s lives unchanged; on false it is
// left as it was.
bool Prefixo(const std::string& s, const char* pvtc, const char*& pResto) {
    const size_t n = std::strlen(pvtc);
    if (s.compare(0, n, pvtc) != 0) return false;
    pResto = s.c_str() + n;
    return true;
}

// The request from the definition lines (names and models of the configs; their tables are
// not needed past the figures).
bool LeDefinicao(const std::vector<std::string>& vt, CMP_PEDIDO& p) {
    // Five fixed lines and at least one config.
    if (vt.size() < 6) return false;
    int iPlano = 0;
    int iQ = 0, iV = 0, iE = 0, iVar = 0;
    unsigned uA = 0, uB = 0;
    // Refusing uB < uA guarantees at least one seed, which CMP_Junta needs when it divides by the
    // number of seeds.
    if (std::sscanf(vt[0].c_str(), "quadros %d", &iQ) != 1 ||
        std::sscanf(vt[1].c_str(), "velocidade %d", &iV) != 1 ||
        std::sscanf(vt[2].c_str(), "chao %d %d", &iE, &iVar) != 2 ||
        std::sscanf(vt[3].c_str(), "plano %d", &iPlano) != 1 ||
        std::sscanf(vt[4].c_str(), "sementes %u %u", &uA, &uB) != 2 || uB < uA) {
        return false;
    }
    p.lQuadros = iQ;
    p.tBase.iDivVel = static_cast<int16_t>(iV);
    p.tBase.iChaoMinComp = static_cast<int16_t>(iE);
    p.tBase.iChaoVertVar = static_cast<int16_t>(iVar);
    p.tBase.bPlano = iPlano != 0;
    p.uSementeIni = uA;
    p.uSementeFim = uB;
    p.vtConfigs.clear();
    for (size_t k = 5; k < vt.size(); ++k) {
        CMP_CONFIG c;
        const char* pResto = nullptr;
        if (Prefixo(vt[k], "config conventional ", pResto)) {
            c.bConvencional = true;
        } else if (!Prefixo(vt[k], "config fuzzy ", pResto)) {
            return false;
        }
        // Only the first space separates, so a name that itself contains spaces comes back whole.
        const char* pNome = std::strchr(pResto, ' ');
        if (!pNome) return false;
        c.sNome = LOT_DesfazLinha(pNome + 1);
        p.vtConfigs.push_back(c);
    }
    return true;
}

}  // namespace

LOT_PARTE CMP_Parte(const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes, const LOT_FATIA& f,
                    const std::string& sComando) {
    LOT_PARTE p;
    p.sTipo = "compare";
    p.sComando = sComando;
    p.iI = f.iI;
    p.iN = f.iN;
    p.lIni = tPedido.lPosIni;
    p.lFim = tPedido.lPosFim;
    p.vtDef = Definicao(tPedido);
    for (size_t c = 0; c < tRes.vtLinhas.size(); ++c) {
        for (int64_t s = p.lIni; s < p.lFim; ++s) {
            // The second number is the position in the whole seed range, not in the share: with
            // seeds 10 to 14, position 2 is seed 12. A merge can therefore place a record without
            // knowing how the work was split.
            p.vtDados.push_back(
                "fig " + std::to_string(c) + " " + std::to_string(s) + " " +
                LOT_TextoFiguras(tRes.vtLinhas[c].vtPorSemente[static_cast<size_t>(s)]));
        }
    }
    // The test on lFim keeps out an empty share 0..0, which ran no first seed. It matches the
    // condition for bSeries in CMP_RodaFatia.
    if (p.lIni == 0 && p.lFim > 0) {
        p.vtDados.push_back("roda " + Serie(tRes.vtiSerieRoda));
        for (size_t c = 0; c < tRes.vtLinhas.size(); ++c) {
            p.vtDados.push_back("carga " + std::to_string(c) + " " +
                                Serie(tRes.vtLinhas[c].vtiSerieCarga));
        }
    }
    return p;
}

bool CMP_Junta(const std::vector<LOT_PARTE>& vtPartes, CMP_PEDIDO& tPedido, CMP_RESULTADO& tRes,
               std::string& sErro) {
    if (vtPartes.empty()) {
        sErro = "nenhuma parte";
        return false;
    }
    tPedido = CMP_PEDIDO{};
    if (!LeDefinicao(vtPartes[0].vtDef, tPedido)) {
        sErro = vtPartes[0].sOrigem + ": definicao ilegivel";
        return false;
    }
    tRes = CMP_RESULTADO{};
    // The counter is 64 bits wide because a 32-bit one would wrap to 0 after a last seed of
    // 4294967295 and the loop would not end.
    for (uint64_t u = tPedido.uSementeIni; u <= tPedido.uSementeFim; ++u) {
        tRes.vtSementes.push_back(static_cast<uint32_t>(u));
    }
    const int64_t lSementes = static_cast<int64_t>(tRes.vtSementes.size());
    const auto fnNome = [&](int64_t l) {
        return "a semente " + std::to_string(tRes.vtSementes[static_cast<size_t>(l)]);
    };
    // Comes after vtSementes is filled, since fnNome looks up the seed number there for a
    // position.
    if (!LOT_ConfereJuntas(vtPartes, lSementes, fnNome, sErro)) return false;

    const size_t iConfigs = tPedido.vtConfigs.size();
    tRes.vtLinhas.resize(iConfigs);
    // One flag per pair of config and seed, all seeds of config 0 first, then those of config 1,
    // and so on.
    std::vector<char> vtbVisto(iConfigs * static_cast<size_t>(lSementes), 0);
    for (size_t c = 0; c < iConfigs; ++c) {
        CMP_LINHA& l = tRes.vtLinhas[c];
        l.sNome = tPedido.vtConfigs[c].sNome;
        l.iModelo = tPedido.vtConfigs[c].bConvencional ? kFIG_Convencional : kFIG_Fuzzy;
        l.vtPorSemente.resize(static_cast<size_t>(lSementes));
    }
    for (const LOT_PARTE& p : vtPartes) {
        for (const std::string& s : p.vtDados) {
            const char* pResto = nullptr;
            char* pFim = nullptr;
            bool bBom = true;
            if (Prefixo(s, "fig ", pResto)) {
                const unsigned long c = std::strtoul(pResto, &pFim, 10);
                const long long ls = std::strtoll(pFim, &pFim, 10);
                FIGURAS tFig;
                // The position must belong to the part that carries the record. Parsing into tFig
                // first means an unreadable record leaves the stored figures untouched.
                bBom = c < iConfigs && ls >= p.lIni && ls < p.lFim && LOT_LeFiguras(pFim, tFig);
                if (bBom) {
                    tRes.vtLinhas[c].vtPorSemente[static_cast<size_t>(ls)] = tFig;
                    vtbVisto[c * static_cast<size_t>(lSementes) + static_cast<size_t>(ls)] = 1;
                }
            } else if (Prefixo(s, "roda ", pResto)) {
                // Rows are taken only from the part that starts at position 0, the one where
                // CMP_Parte writes them.
                bBom = p.lIni == 0 && LeSerie(pResto, tRes.vtiSerieRoda);
            } else if (Prefixo(s, "carga ", pResto)) {
                const unsigned long c = std::strtoul(pResto, &pFim, 10);
                bBom = p.lIni == 0 && c < iConfigs && *pFim == ' ' &&
                       LeSerie(pFim + 1, tRes.vtLinhas[c].vtiSerieCarga);
            } else {
                bBom = false;
            }
            if (!bBom) {
                sErro = p.sOrigem + ": registro ilegivel: " + s.substr(0, 40);
                return false;
            }
        }
    }
    for (size_t k = 0; k < vtbVisto.size(); ++k) {
        if (!vtbVisto[k]) {
            // Undoes the flat index: with 5 seeds, k = 7 is config 1 (7 / 5) and seed position 2
            // (7 % 5).
            sErro = "as partes nao trazem os indices de " +
                    fnNome(static_cast<int64_t>(k % static_cast<size_t>(lSementes))) +
                    " da config " + tPedido.vtConfigs[k / static_cast<size_t>(lSementes)].sNome;
            return false;
        }
    }
    CMP_Resume(tRes);
    return true;
}

namespace {

// Adapter for SAI_Grava's untyped context; the pointer passed in CMP_RodaFatia must be to a
// LOT_PARTE.
int EscreveParte(FILE* pArq, const void* pCtx) {
    return LOT_EscreveParte(pArq, *static_cast<const LOT_PARTE*>(pCtx));
}

}  // namespace

int CMP_RodaFatia(CMP_PEDIDO& tPedido, const LOT_FATIA& f, const RODAS& tRodas,
                  const std::string& sComando) {
    // Widened before subtracting, as the full range 0 to 4294967295 holds 4294967296 seeds, one
    // more than 32 bits can count.
    const int64_t lSementes = static_cast<int64_t>(tPedido.uSementeFim) - tPedido.uSementeIni + 1;
    // Must come before bSeries and CMP_Executa, which both depend on the positions set here.
    LOT_Faixa(lSementes, f.iI, f.iN, tPedido.lPosIni, tPedido.lPosFim);
    // The share holding the first seed keeps its rows: a merge may be asked for the picture.
    tPedido.bSeries = tPedido.lPosIni == 0 && tPedido.lPosFim > 0;
    CMP_RESULTADO tRes;
    if (CMP_Executa(tPedido, tRodas, tRes) != 0) return 1;
    const LOT_PARTE p = CMP_Parte(tPedido, tRes, f, sComando);
    return SAI_Grava(f.pvtcParte, EscreveParte, &p);
}
