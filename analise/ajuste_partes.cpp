// `susp tune --restarts K --shard I/N --part FILE`: a share of the independent searches as a
// part file, and `susp merge` of such parts into the rules file, log and report of one process.
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/saida.h"

namespace {

// Carries finished searches out to text and back. AJU_GravaParte writes: AJU_Definicao describes
// the run in seven lines, AJU_Registros adds a "resultado" line per search followed by its "aval"
// lines, and SAI_Grava puts the whole in the file. AJU_Junta reads: AJU_JuntaPartes takes the run
// from the first part's definition, refills one AJU_REINICIO per search from the records of all
// parts, and AJU_Conclui ends the run from there. Writer and reader agree only by field order, so
// a field added on one side must be added at the same place on the other.
std::string TextoCusto(const CUSTO& c) {
    return std::to_string(c.lExcesso) + " " + std::to_string(c.lBatente) + " " +
           LOT_Numero(c.dValor);
}

// Moves pvtc past each number read; the strto functions skip the blanks between them, and an end
// pointer that did not move means there was no number. "0 12 3.5" gives excess 0, 12 stop frames
// and value 3.5. On false c may be half filled, so the caller must drop the record.
bool LeCusto(const char*& pvtc, CUSTO& c) {
    char* p = nullptr;
    c.lExcesso = std::strtoll(pvtc, &p, 10);
    if (p == pvtc) return false;
    pvtc = p;
    c.lBatente = std::strtoll(pvtc, &p, 10);
    if (p == pvtc) return false;
    pvtc = p;
    c.dValor = std::strtod(pvtc, &p);
    if (p == pvtc) return false;
    pvtc = p;
    return true;
}

bool LeTabela(const char*& pvtc, TABELA& t) {
    while (*pvtc == ' ') ++pvtc;
    char vtc[26];
    // Tested before the copy, which takes 25 bytes whatever they are.
    if (std::strlen(pvtc) < 25) return false;
    std::memcpy(vtc, pvtc, 25);
    // AJU_LeDigitos wants the terminator right after the 25th digit, but here the costs follow on
    // the same line; hence the copy.
    vtc[25] = '\0';
    pvtc += 25;
    return AJU_LeDigitos(vtc, t);
}

int EscreveParte(FILE* pArq, const void* pCtx) {
    return LOT_EscreveParte(pArq, *static_cast<const LOT_PARTE*>(pCtx));
}

}  // namespace

// The position of each line is the format: AJU_LeDefinicao reads them by index. The job count, the
// time limit and the output paths are not written, so whoever reads a definition has to supply
// them or keep the defaults.
std::vector<std::string> AJU_Definicao(const AJU_PARAMS& p, const CONFIGMOTOR& c,
                                       const TABELA& tInicio) {
    char vtc[160];
    std::vector<std::string> vt;
    std::snprintf(vtc, sizeof vtc, "treino %u %u", p.tTreino.uIni, p.tTreino.uFim);
    vt.push_back(vtc);
    std::snprintf(vtc, sizeof vtc, "reserva %u %u", p.tReserva.uIni, p.tReserva.uFim);
    vt.push_back(vtc);
    std::snprintf(vtc, sizeof vtc, "quadros %d", p.lQuadros);
    vt.push_back(vtc);
    std::snprintf(vtc, sizeof vtc, "chao %d %d %d %d", c.iDivVel, c.iChaoMinComp, c.iChaoVertVar,
                  c.bPlano ? 1 : 0);
    vt.push_back(vtc);
    // The weights travel as the text of the cost, not as numbers; the reader parses that text
    // again.
    vt.push_back("custo " + LOT_Linha(p.sCusto));
    std::snprintf(vtc, sizeof vtc, "busca %" PRId64 " %" PRIu64 " %d", p.lOrcamento, p.uSemente,
                  p.iReinicios);
    vt.push_back(vtc);
    vt.push_back("inicial " + AJU_Digitos(tInicio));
    return vt;
}

bool AJU_LeDefinicao(const std::vector<std::string>& vt, AJU_PARAMS& p, CONFIGMOTOR& c,
                     TABELA& tInicio) {
    if (vt.size() != 7) return false;
    int iV = 0, iE = 0, iVar = 0, iPlano = 0;
    long long lOrc = 0;
    unsigned long long uSem = 0;
    // The offsets 6 and 8 are the lengths of "custo " and "inicial ", blank included. Fewer than
    // one search is refused because AJU_JuntaPartes sizes its vector by iReinicios. The fields are
    // filled as the tests go, so after false the outputs hold a mixture.
    if (std::sscanf(vt[0].c_str(), "treino %u %u", &p.tTreino.uIni, &p.tTreino.uFim) != 2 ||
        std::sscanf(vt[1].c_str(), "reserva %u %u", &p.tReserva.uIni, &p.tReserva.uFim) != 2 ||
        std::sscanf(vt[2].c_str(), "quadros %d", &p.lQuadros) != 1 ||
        std::sscanf(vt[3].c_str(), "chao %d %d %d %d", &iV, &iE, &iVar, &iPlano) != 4 ||
        vt[4].compare(0, 6, "custo ") != 0 ||
        std::sscanf(vt[5].c_str(), "busca %lld %llu %d", &lOrc, &uSem, &p.iReinicios) != 3 ||
        vt[6].compare(0, 8, "inicial ") != 0 || !AJU_LeDigitos(vt[6].c_str() + 8, tInicio) ||
        p.iReinicios < 1 || p.tTreino.uFim < p.tTreino.uIni || p.tReserva.uFim < p.tReserva.uIni) {
        return false;
    }
    p.sCusto = LOT_DesfazLinha(vt[4].substr(6));
    if (!AJU_LeCusto(p.sCusto.c_str(), p.tPesos)) return false;
    p.lOrcamento = lOrc;
    p.uSemente = uSem;
    // Starts from the defaults, so that settings the definition does not name cannot linger from
    // the caller.
    c = CONFIGMOTOR{};
    c.iDivVel = static_cast<int16_t>(iV);
    c.iChaoMinComp = static_cast<int16_t>(iE);
    c.iChaoVertVar = static_cast<int16_t>(iVar);
    c.bPlano = iPlano != 0;
    return true;
}

// Searches are numbered over the whole run, from 0: with k0 = 4, two entries become records 4 and
// 5.
void AJU_Registros(const std::vector<AJU_REINICIO>& vt, int k0, std::vector<std::string>& vtD) {
    for (size_t j = 0; j < vt.size(); ++j) {
        const AJU_REINICIO& r = vt[j];
        const std::string sK = std::to_string(k0 + static_cast<int>(j));
        vtD.push_back("resultado " + sK + " " + std::to_string(r.eMotivo) + " " +
                      std::to_string(r.lAvaliacoes) + " " + std::to_string(r.lPassos) + " " +
                      std::to_string(r.lSaltos) + " " + AJU_Digitos(r.tMelhor) + " " +
                      TextoCusto(r.tCustoInicial) + " " + TextoCusto(r.tCustoMelhor));
        // The order must be kept: the reader appends these in file order, and the log numbers them
        // in that order.
        for (const AJU_AVALIACAO& a : r.vtLog) {
            vtD.push_back("aval " + sK + " " + AJU_Digitos(a.t) + " " + TextoCusto(a.c));
        }
    }
}

int AJU_GravaParte(const AJU_PARAMS& p, const CONFIGMOTOR& tConfig, const TABELA& tInicio,
                   const std::vector<AJU_REINICIO>& vt, int k0, const std::string& sComando) {
    // Looks at all the searches before writing, so a part is written whole or not at all; the
    // first search that failed decides the message and the status.
    for (const AJU_REINICIO& r : vt) {
        if (r.eMotivo == kAJU_SemMemoria) {
            fputs("Faltou memoria gerando chao.\r\n", stderr);
            return 1;
        }
        if (r.eMotivo == kAJU_Interrompido) {
            fprintf(stderr, "susp: tune: interrompido; a parte %s nao foi gravada\n",
                    p.tFatia.pvtcParte);
            return AJU_StatusInterrompido();
        }
    }
    LOT_PARTE tParte;
    tParte.sTipo = "tune";
    tParte.sComando = sComando;
    tParte.iI = p.tFatia.iI;
    tParte.iN = p.tFatia.iN;
    tParte.lIni = k0;
    // One past the last search: k0 = 4 with two searches gives 6, and the reader tests k < lFim.
    tParte.lFim = k0 + static_cast<int64_t>(vt.size());
    tParte.vtDef = AJU_Definicao(p, tConfig, tInicio);
    AJU_Registros(vt, k0, tParte.vtDados);
    return SAI_Grava(p.tFatia.pvtcParte, EscreveParte, &tParte);
}

bool AJU_JuntaPartes(const std::vector<LOT_PARTE>& vtPartes, AJU_PARAMS& p, CONFIGMOTOR& tConfig,
                     TABELA& tInicio, std::vector<AJU_REINICIO>& vt, std::string& sErro) {
    if (vtPartes.empty() || !AJU_LeDefinicao(vtPartes[0].vtDef, p, tConfig, tInicio)) {
        sErro = (vtPartes.empty() ? std::string("nenhuma parte") : vtPartes[0].sOrigem) +
                ": definicao ilegivel";
        return false;
    }
    // Records count searches from 0, messages from 1: search 0 is "a busca 1".
    const auto fnNome = [](int64_t l) { return "a busca " + std::to_string(l + 1); };
    if (!LOT_ConfereJuntas(vtPartes, p.iReinicios, fnNome, sErro)) return false;
    // Indexed by the number within the whole run, so a record finds its place whichever part
    // brings it.
    vt.assign(static_cast<size_t>(p.iReinicios), AJU_REINICIO{});
    // Marks the searches whose result has arrived; it refuses a second result for the same search
    // and finds the missing ones at the end.
    std::vector<char> vtbVisto(vt.size(), 0);
    for (const LOT_PARTE& tParte : vtPartes) {
        for (const std::string& s : tParte.vtDados) {
            const bool bResultado = s.compare(0, 10, "resultado ") == 0;
            const bool bAval = s.compare(0, 5, "aval ") == 0;
            const char* pvtc = s.c_str() + (bResultado ? 10 : 5);
            char* pFim = nullptr;
            const long k = std::strtol(pvtc, &pFim, 10);
            bool bBom =
                (bResultado || bAval) && pFim != pvtc && k >= tParte.lIni && k < tParte.lFim;
            pvtc = pFim;
            if (bBom && bResultado) {
                AJU_REINICIO& r = vt[static_cast<size_t>(k)];
                long long vtl[4];
                for (long long& l : vtl) {
                    l = std::strtoll(pvtc, &pFim, 10);
                    bBom = bBom && pFim != pvtc;
                    pvtc = pFim;
                }
                // The reason is checked against the last known one because AJU_Conclui uses it as
                // an array index. Text left after the last cost spoils the record too.
                bBom = bBom && vtl[0] >= 0 && vtl[0] <= kAJU_SemMemoria &&
                       LeTabela(pvtc, r.tMelhor) && LeCusto(pvtc, r.tCustoInicial) &&
                       LeCusto(pvtc, r.tCustoMelhor) && *pvtc == '\0' &&
                       !vtbVisto[static_cast<size_t>(k)];
                // Stored even from a bad record; the whole merge is then given up below, so the
                // value goes unused.
                r.eMotivo = static_cast<AJU_MOTIVO>(vtl[0]);
                r.lAvaliacoes = vtl[1];
                r.lPassos = vtl[2];
                r.lSaltos = vtl[3];
                if (bBom) vtbVisto[static_cast<size_t>(k)] = 1;
            } else if (bBom) {
                AJU_AVALIACAO a;
                bBom = LeTabela(pvtc, a.t) && LeCusto(pvtc, a.c) && *pvtc == '\0';
                if (bBom) vt[static_cast<size_t>(k)].vtLog.push_back(a);
            }
            if (!bBom) {
                // Cut to 40 characters: a full record holds a 25-digit table and its costs, too
                // long for a message.
                sErro = tParte.sOrigem + ": registro ilegivel: " + s.substr(0, 40);
                return false;
            }
        }
    }
    for (size_t k = 0; k < vt.size(); ++k) {
        if (!vtbVisto[k]) {
            sErro = "as partes nao trazem o resultado de " + fnNome(static_cast<int64_t>(k));
            return false;
        }
    }
    return true;
}

// Supplies what the definition leaves out (paths, jobs, the command named in messages) and loads
// the wheels only once the parts are accepted. Returns 1 if the parts or the wheels fail,
// otherwise the status of AJU_Conclui.
int AJU_Junta(const std::vector<LOT_PARTE>& vtPartes, const char* pvtcSaida, const char* pvtcLog,
              int iJobs) {
    AJU_PARAMS p;
    CONFIGMOTOR tConfig;
    TABELA tInicio;
    std::vector<AJU_REINICIO> vt;
    std::string sErro;
    if (!AJU_JuntaPartes(vtPartes, p, tConfig, tInicio, vt, sErro)) {
        fprintf(stderr, "susp: merge: %s\n", sErro.c_str());
        return 1;
    }
    p.pvtcSaida = pvtcSaida;
    p.pvtcLog = pvtcLog;
    p.iJobs = iJobs;
    p.pvtcComando = "merge";
    RODAS tRodas;
    if (!AJU_CarregaRodas(tRodas)) return 1;
    const int iStatus = AJU_Conclui(p, tConfig, tInicio, vt, tRodas);
    AJU_LiberaRodas(tRodas);
    return iStatus;
}
