// The end of `susp tune`: the best of the searches into the rules file, every evaluation into
// the log, and the report of the start table, the best one and the conventional model on the
// training and the held-out grounds.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/saida.h"
#include "graph/platform/plataforma.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

// Ends a run from the finished searches. AJU_Conclui adds up their counts, takes the winner of
// AJU_Vencedor, writes the log, then puts the table and the ground settings into globals for
// SalvaRegras, and only after that starts on the report. For the report CalculaBloco simulates the
// start table, the best table and the conventional model again, once on the training grounds and
// once on the held-out ones, and MostraBloco prints each set. The rules file comes before the
// simulations, so running out of memory there costs only the report.
std::string AJU_TextoCusto(const CUSTO& c) {
    char vtc[64];
    if (c.lExcesso > 0) {
        std::snprintf(vtc, sizeof vtc, "%.4f (+%lld batente)", c.dValor,
                      static_cast<long long>(c.lExcesso));
    } else {
        std::snprintf(vtc, sizeof vtc, "%.4f", c.dValor);
    }
    return vtc;
}

namespace {

// Means over the grounds (stop frames and hits summed), as the report prints them.
struct MEDIAS {
    double dRmsAcel = 0, dPicoAcel = 0, dRmsLinha = 0, dRmsCurso = 0, dRmsEsforco = 0;
    int64_t lBatente = 0, lBatidas = 0;
};

// Two grounds with rms 2.0 and 4.0 and stop frames 3 and 5 give a mean of 3.0 but a total of 8:
// only the five doubles are divided. iChaos must be at least 1.
MEDIAS Medias(const FIGURAS* vtFig, int iChaos) {
    MEDIAS m;
    for (int g = 0; g < iChaos; ++g) {
        const FIGURAS& f = vtFig[g];
        m.dRmsAcel += f.dRmsAcelCarga;
        m.dPicoAcel += f.dPicoAcelCarga;
        m.dRmsLinha += f.dRmsLinhaCarga;
        m.dRmsCurso += f.dRmsCurso;
        m.dRmsEsforco += f.dRmsEsforco;
        m.lBatente += f.lQuadrosBatente;
        m.lBatidas += f.lBatidas;
    }
    for (double* p : {&m.dRmsAcel, &m.dPicoAcel, &m.dRmsLinha, &m.dRmsCurso, &m.dRmsEsforco}) {
        *p /= iChaos;
    }
    return m;
}

// The start table, the best table and the conventional model on one set of grounds.
struct BLOCO {
    // Index 0 is the start table, 1 the best and 2 the conventional model; kNomes in MostraBloco
    // and the lines at the end of AJU_Conclui rely on that order.
    MEDIAS vtm[3];
    CUSTO vtc[3];
};

// 0 done, -1 out of memory.
int CalculaBloco(const CHAOS& tChaos, const TABELA& tInicio, const TABELA& tMelhor,
                 const PESOS& tPesos, int iJobs, BLOCO& tBloco) {
    const int iChaos = tChaos.iChaos;
    std::vector<FIGURAS> vtFig;
    // One vector for the three models, model k on ground g at k * iChaos + g. With 10 grounds the
    // best table has slots 10 to 19 and the conventional model 20 to 29.
    if (!AJU_Dimensiona(vtFig, static_cast<size_t>(iChaos) * 3)) return -1;
    const TABELA vt[2] = {tInicio, tMelhor};
    // Start and best table go in one call, so their units share the threads. Without a stop flag
    // the call cannot end early, and anything but 0 is lack of memory.
    if (AJU_Avalia(tChaos, vt, 2, vtFig.data(), iJobs, nullptr) != 0) return -1;
    // The choice of model lies in the base configuration of the grounds, so a changed copy is
    // enough and the caller's set stays as it was.
    CHAOS tConv = tChaos;
    tConv.tBase.bConvencional = true;
    // One table is still passed, because Unidade indexes the table array for each unit; the count
    // of 1 gives one run per ground.
    if (AJU_Avalia(tConv, vt, 1, vtFig.data() + 2 * iChaos, iJobs, nullptr) != 0) return -1;
    // The start table's stop frames on these same grounds are the limit for all three, so its own
    // excess is 0 and the held-out grounds are judged by their own limit.
    int64_t lBatente = 0;
    for (int g = 0; g < iChaos; ++g) lBatente += vtFig[static_cast<size_t>(g)].lQuadrosBatente;
    for (int k = 0; k < 3; ++k) {
        const FIGURAS* pFig = vtFig.data() + static_cast<size_t>(k) * iChaos;
        tBloco.vtm[k] = Medias(pFig, iChaos);
        // The conventional model has no control force: no effort, and none in its cost.
        PESOS tSem = tPesos;
        if (k == 2) {
            tSem.vtd[kAJU_Esforco] = 0;
            // NaN is the sign for MostraBloco to print "-". The zero weight above keeps it out of
            // the cost, since AJU_Custo skips such terms.
            tBloco.vtm[k].dRmsEsforco = std::numeric_limits<double>::quiet_NaN();
        }
        tBloco.vtc[k] = AJU_Custo(pFig, iChaos, tSem, lBatente);
    }
    return 0;
}

// Header and rows share their column widths; change one format and the other must follow.
void MostraBloco(const char* pvtcTitulo, const BLOCO& tBloco) {
    printf("%s\n", pvtcTitulo);
    printf("  %-13s %10s %8s %8s %7s %9s %8s %7s %7s\n", "", "custo", "aC rms", "aC pico", "yC rms",
           "curso rms", "esforco", "batente", "batidas");
    static const char* const kNomes[3] = {"inicial", "melhor", "convencional"};
    for (int k = 0; k < 3; ++k) {
        const MEDIAS& m = tBloco.vtm[k];
        const CUSTO& c = tBloco.vtc[k];
        char vtcCusto[32];
        // A value of 12.5 with excess 3 prints as "12.50!", so a low cost bought with more stop
        // frames is visible.
        std::snprintf(vtcCusto, sizeof vtcCusto, "%.2f%s", c.dValor, c.lExcesso > 0 ? "!" : "");
        char vtcEsforco[32] = "-";
        if (!std::isnan(m.dRmsEsforco)) {
            std::snprintf(vtcEsforco, sizeof vtcEsforco, "%.1f", m.dRmsEsforco);
        }
        printf("  %-13s %10s %8.2f %8.1f %7.2f %9.2f %8s %7lld %7lld\n", kNomes[k], vtcCusto,
               m.dRmsAcel, m.dPicoAcel, m.dRmsLinha, m.dRmsCurso, vtcEsforco,
               static_cast<long long>(m.lBatente), static_cast<long long>(m.lBatidas));
    }
}

// Change in percent of the old value: from 2.00 to 1.50 is -25. An old value of 0 gives 0 rather
// than a division by zero.
double Variacao(double dNovo, double dVelho) {
    return dVelho != 0 ? (dNovo - dVelho) / dVelho * 100.0 : 0.0;
}

// The log: one line per evaluation, numbered over the searches in order.
int EscreveLog(FILE* pArq, const void* pCtx) {
    const auto& vt = *static_cast<const std::vector<AJU_REINICIO>*>(pCtx);
    fputs("avaliacao,tabela,excesso,batente,custo\n", pArq);
    long long n = 0;
    for (const AJU_REINICIO& r : vt) {
        for (const AJU_AVALIACAO& a : r.vtLog) {
            fprintf(pArq, "%lld,%s,%lld,%lld,", ++n, AJU_Digitos(a.t).c_str(),
                    static_cast<long long>(a.c.lExcesso), static_cast<long long>(a.c.lBatente));
            FIG_EscreveNumero(pArq, a.c.dValor);
            fputc('\n', pArq);
        }
    }
    // One test at the end is enough, because a stream keeps its error mark once a write has
    // failed.
    return ferror(pArq) ? 1 : 0;
}

}  // namespace

// Needs at least one search, since the winner is indexed straight away. Returns 1 when memory runs
// out or the rules file cannot be written; a log that failed also gives 1, but everything after it
// still runs.
int AJU_Conclui(const AJU_PARAMS& p, const CONFIGMOTOR& tConfig, const TABELA& tInicio,
                const std::vector<AJU_REINICIO>& vt, const RODAS& tRodas) {
    AJU_REINICIO tTotal;
    const AJU_REINICIO& rMelhor = vt[AJU_Vencedor(vt)];
    tTotal.tMelhor = rMelhor.tMelhor;
    // What ended the run: the gravest reason of any search.
    static const int kGravidade[] = {0, 2, 3, 1, 4};
    for (const AJU_REINICIO& r : vt) {
        tTotal.lAvaliacoes += r.lAvaliacoes;
        tTotal.lPassos += r.lPassos;
        tTotal.lSaltos += r.lSaltos;
        // eMotivo is the index, so the ranks follow the same order as kMotivos below. Reason 3
        // (nothing left to evaluate) has rank 1 and reason 1 (time) rank 2: a run with both is
        // reported as out of time.
        if (kGravidade[r.eMotivo] > kGravidade[tTotal.eMotivo]) tTotal.eMotivo = r.eMotivo;
    }
    // Leaves before the log and the rules file, so a search that lacked memory does not replace an
    // existing table.
    if (tTotal.eMotivo == kAJU_SemMemoria) {
        fputs("Faltou memoria gerando chao.\r\n", stderr);
        return 1;
    }
    int iStatus = 0;
    if (p.pvtcLog && SAI_Grava(p.pvtcLog, EscreveLog, &vt) != 0) iStatus = 1;

    // The file first: whatever happens to the report, the best table is kept.
    std::memcpy(vtiRegras, tTotal.tMelhor.vti, sizeof vtiRegras);
    // SalvaRegras is given only a path; the table and these two ground values reach it through
    // globals and must be set before the call.
    iChaoMinComp = tConfig.iChaoMinComp;
    iChaoVertVar = tConfig.iChaoVertVar;
    // Cleared so that the message names an error of this save and not an older one; if the save
    // sets none, EIO is shown instead.
    errno = 0;
    if (SalvaRegras(p.pvtcSaida) != 1) {
        fprintf(stderr, "susp: %s: %s\n", p.pvtcSaida, std::strerror(errno ? errno : EIO));
        return 1;
    }
    // The report comes from the grounds afresh: a signal now may end the program before it is
    // printed, never without a word.
    {
        char vtcMsg[400];
        std::snprintf(vtcMsg, sizeof vtcMsg,
                      "susp: %s: interrompido durante o relatorio; a melhor tabela foi gravada "
                      "em %s\n",
                      p.pvtcComando, p.pvtcSaida);
        PLT_MensagemSinal(vtcMsg);
    }
    switch (tTotal.eMotivo) {
        case kAJU_Tempo:
            fprintf(stderr,
                    "susp: tune: tempo esgotado (--time %g) apos %lld avaliacoes: o resultado "
                    "depende da velocidade da maquina\n",
                    p.dTempo, static_cast<long long>(tTotal.lAvaliacoes));
            break;
        case kAJU_Interrompido:
            fprintf(stderr,
                    "susp: tune: interrompido apos %lld avaliacoes; a melhor tabela ate aqui foi "
                    "gravada em %s\n",
                    static_cast<long long>(tTotal.lAvaliacoes), p.pvtcSaida);
            // Replaces even the 1 left by a failed log: interruption is the status the caller
            // sees.
            iStatus = AJU_StatusInterrompido();
            break;
        default:
            break;
    }

    const CHAOS tTreino = AJU_Chaos(p, p.tTreino, tConfig, tRodas);
    const CHAOS tReserva = AJU_Chaos(p, p.tReserva, tConfig, tRodas);
    // The figures of the report, the training costs of the two tables among them: computed
    // afresh, so they stand also when the search was stopped before the start table was done.
    BLOCO tBlocoT, tBlocoR;
    if (CalculaBloco(tTreino, tInicio, tTotal.tMelhor, p.tPesos, p.iJobs, tBlocoT) != 0 ||
        CalculaBloco(tReserva, tInicio, tTotal.tMelhor, p.tPesos, p.iJobs, tBlocoR) != 0) {
        // The message for signals is taken back on this early exit as well as at the normal end.
        PLT_MensagemSinal(nullptr);
        fputs("Faltou memoria gerando chao.\r\n", stderr);
        return 1;
    }

    // Everything below depends on the arguments alone (and on when the searches stopped).
    printf("Ajuste das regras\n");
    printf("  treino:     %d chaos, sementes %u a %u, %d quadros cada\n", tTreino.iChaos,
           p.tTreino.uIni, p.tTreino.uFim, p.lQuadros);
    printf("  reservados: %d chaos, sementes %u a %u (a busca nao os usa)\n", tReserva.iChaos,
           p.tReserva.uIni, p.tReserva.uFim);
    printf("  chao: %d,%d  velocidade: %d%s\n", tConfig.iChaoMinComp, tConfig.iChaoVertVar,
           tConfig.iDivVel, tConfig.bPlano ? "  plano" : "");
    printf("  custo: %s (media nos chaos de treino); mais batente que a inicial nunca vence\n",
           p.sCusto.c_str());
    char vtcBuscas[64] = "";
    if (p.iReinicios > 1) {
        std::snprintf(vtcBuscas, sizeof vtcBuscas, " em %d buscas independentes", p.iReinicios);
    }
    // With a time limit the limit is shown instead of the evaluation budget.
    if (p.dTempo > 0) {
        printf("  busca: ate %g s%s, semente %llu\n", p.dTempo, vtcBuscas,
               static_cast<unsigned long long>(p.uSemente));
    } else {
        printf("  busca: %lld avaliacoes%s, semente %llu\n", static_cast<long long>(p.lOrcamento),
               vtcBuscas, static_cast<unsigned long long>(p.uSemente));
    }
    // The last text is empty because running out of memory has already returned above.
    static const char* const kMotivos[] = {"orcamento esgotado", "tempo esgotado",
                                           "interrompida (Ctrl+C)", "nada mais a avaliar", ""};
    printf("  fim: %s apos %lld avaliacoes, %lld passos, %lld reinicios\n",
           kMotivos[tTotal.eMotivo], static_cast<long long>(tTotal.lAvaliacoes),
           static_cast<long long>(tTotal.lPassos), static_cast<long long>(tTotal.lSaltos));
    if (p.iReinicios > 1) {
        printf("  melhor: a busca %zu de %d (a de menor custo; a primeira entre iguais)\n",
               AJU_Vencedor(vt) + 1, p.iReinicios);
    }

    int iMudadas = 0;
    // Cell k is row k / 5, column k % 5, so k = 13 is row 2, column 3; each comparison adds 0 or
    // 1.
    for (int k = 0; k < 25; ++k) {
        iMudadas += tTotal.tMelhor.vti[k / 5][k % 5] != tInicio.vti[k / 5][k % 5];
    }
    printf("\nTabela inicial (custo %s):\n", AJU_TextoCusto(tBlocoT.vtc[0]).c_str());
    AJU_MostraTabela(stdout, tInicio, nullptr);
    printf("\nMelhor tabela (custo %s; * = regra mudada, %d de 25):\n",
           AJU_TextoCusto(tBlocoT.vtc[1]).c_str(), iMudadas);
    AJU_MostraTabela(stdout, tTotal.tMelhor, &tInicio);

    printf(
        "\nIndices: media por chao; batente e batidas somados; custo como na busca, "
        "! = mais batente que a inicial\n");
    char vtcTitulo[96];
    std::snprintf(vtcTitulo, sizeof vtcTitulo, "Chaos de treino (%u a %u):", p.tTreino.uIni,
                  p.tTreino.uFim);
    MostraBloco(vtcTitulo, tBlocoT);
    std::snprintf(vtcTitulo, sizeof vtcTitulo, "Chaos reservados (%u a %u):", p.tReserva.uIni,
                  p.tReserva.uFim);
    MostraBloco(vtcTitulo, tBlocoR);
    const MEDIAS& mI = tBlocoR.vtm[0];
    const MEDIAS& mM = tBlocoR.vtm[1];
    printf("\nNos reservados: aC rms %.2f -> %.2f (%+.1f%%), batente %lld -> %lld\n", mI.dRmsAcel,
           mM.dRmsAcel, Variacao(mM.dRmsAcel, mI.dRmsAcel), static_cast<long long>(mI.lBatente),
           static_cast<long long>(mM.lBatente));
    printf("Gravado: %s\n", p.pvtcSaida);
    // Output is buffered, so a full disk may show only at this flush. An earlier failure or
    // interruption keeps its own status.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && iStatus == 0) {
        fprintf(stderr, "susp: %s: saida padrao: %s (a tabela foi gravada em %s)\n", p.pvtcComando,
                std::strerror(errno ? errno : EIO), p.pvtcSaida);
        iStatus = 1;
    }
    PLT_MensagemSinal(nullptr);
    return iStatus;
}
