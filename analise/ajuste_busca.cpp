// One independent search of `susp tune`: an iterated local search over the rule table. Each
// step evaluates every table one cell away from the current one (one output set up or down) on
// all training grounds at once and moves to the best if it is better; at a local optimum the
// best table so far is perturbed in a few cells and the search goes on from the best of a few
// such jumps. Every evaluation is cut into units (table x ground) before threads start and
// reduced in index order, and every random choice comes from a generator seeded by
// (--random-seed, search, unit), so the result depends on the arguments only, never on --jobs
// or on the order threads finish.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/progresso.h"
#include "graph/platform/plataforma.h"

int AJU_StatusInterrompido() {
    const int iSinal = PLT_Sinal();
    return 128 + (iSinal != 0 ? iSinal : 2);
}

namespace {

constexpr int kSaltos = 4;  // perturbed tables tried at each restart
// Steps in a row that found nothing new to evaluate (every table met before): the search has
// nowhere left to go.
constexpr int kRodadasSemNovidade = 1000;
// Cells changed in the jump that starts every search after the first.
constexpr int kMudancasInicio = 4;

bool Iguais(const TABELA& a, const TABELA& b) {
    return std::memcmp(a.vti, b.vti, sizeof a.vti) == 0;
}

// ---- Evaluation of tables, with a cache of fixed size ----

// Direct-mapped: a later table may push an earlier one out, so memory stays flat however long the
// search runs. What it holds depends only on the order of evaluations, which the arguments fix.
constexpr int kBitsCache = 16;
struct ENTRADA {
    uint64_t uChave = 0;  // Codigo + 1; 0 is empty
    CUSTO tCusto;
};

struct BUSCA {
    const CHAOS* pTreino = nullptr;
    PESOS tPesos;
    int iJobs = 0;
    int64_t lOrcamento = 0;
    int64_t lAvaliacoes = 0;
    int64_t lBatenteInicial = 0;
    std::vector<AJU_AVALIACAO>* pvtLog = nullptr;
    FILE* pLog = nullptr;  // the log written as the search goes, numbered from lBaseLog + 1
    int64_t lBaseLog = 0;
    std::vector<ENTRADA> vtCache = std::vector<ENTRADA>(size_t{1} << kBitsCache);
    std::vector<FIGURAS> vtFig;  // one batch: at most 50 tables x the grounds
    std::vector<TABELA> vtNovas;
};

ENTRADA& Lugar(BUSCA& b, uint64_t uCodigo) {
    return b.vtCache[AJU_Mistura(uCodigo) & ((uint64_t{1} << kBitsCache) - 1)];
}

void Registra(BUSCA& b, const TABELA& t, const CUSTO& c) {
    if (b.pvtLog) b.pvtLog->push_back({t, c});
    if (!b.pLog) return;
    fprintf(b.pLog, "%lld,%s,%lld,%lld,", static_cast<long long>(b.lBaseLog + b.lAvaliacoes),
            AJU_Digitos(t).c_str(), static_cast<long long>(c.lExcesso),
            static_cast<long long>(c.lBatente));
    FIG_EscreveNumero(b.pLog, c.dValor);
    // A line at a time into the file: a run killed outright leaves whole lines only.
    fputc('\n', b.pLog);
    std::fflush(b.pLog);
}

// Costs of n tables; bFeita[i] false for the tables the budget left out (always a tail of the
// new ones, in order). 0 done; 1 stopped; -1 out of memory.
int AvaliaLote(BUSCA& b, const TABELA* vt, int n, CUSTO* vtCusto, bool* vtFeita) {
    // The tables not met before, in order, up to what the budget allows.
    int vtixNova[64];
    b.vtNovas.clear();
    for (int i = 0; i < n; ++i) {
        vtFeita[i] = false;
        vtixNova[i] = -1;
        const uint64_t u = AJU_Codigo(vt[i]);
        const ENTRADA& e = Lugar(b, u);
        if (e.uChave == u + 1) {
            vtCusto[i] = e.tCusto;
            vtFeita[i] = true;
            continue;
        }
        for (size_t k = 0; k < b.vtNovas.size(); ++k) {
            if (Iguais(b.vtNovas[k], vt[i])) vtixNova[i] = static_cast<int>(k);
        }
        if (vtixNova[i] >= 0) continue;
        if (b.lAvaliacoes + static_cast<int64_t>(b.vtNovas.size()) >= b.lOrcamento) continue;
        vtixNova[i] = static_cast<int>(b.vtNovas.size());
        b.vtNovas.push_back(vt[i]);
    }
    if (b.vtNovas.empty()) return 0;
    const int iNovas = static_cast<int>(b.vtNovas.size());
    const int iChaos = b.pTreino->iChaos;
    if (!AJU_Dimensiona(b.vtFig, static_cast<size_t>(iNovas) * static_cast<size_t>(iChaos))) {
        return -1;
    }
    const int r = AJU_Avalia(*b.pTreino, b.vtNovas.data(), iNovas, b.vtFig.data(), b.iJobs,
                             PLT_PedidoParar());
    if (r != 0) return r;
    std::vector<CUSTO> vtNovo(static_cast<size_t>(iNovas));
    for (int k = 0; k < iNovas; ++k) {
        vtNovo[static_cast<size_t>(k)] =
            AJU_Custo(&b.vtFig[static_cast<size_t>(k) * static_cast<size_t>(iChaos)], iChaos,
                      b.tPesos, b.lBatenteInicial);
        ++b.lAvaliacoes;
        Registra(b, b.vtNovas[static_cast<size_t>(k)], vtNovo[static_cast<size_t>(k)]);
        const uint64_t u = AJU_Codigo(b.vtNovas[static_cast<size_t>(k)]);
        ENTRADA& e = Lugar(b, u);
        e.uChave = u + 1;
        e.tCusto = vtNovo[static_cast<size_t>(k)];
    }
    for (int i = 0; i < n; ++i) {
        if (vtixNova[i] >= 0) {
            vtCusto[i] = vtNovo[static_cast<size_t>(vtixNova[i])];
            vtFeita[i] = true;
        }
    }
    return 0;
}

// The index of the cheapest done table (the first among equals), or -1.
int Melhor(const CUSTO* vtCusto, const bool* vtFeita, int n) {
    int ix = -1;
    for (int i = 0; i < n; ++i) {
        if (vtFeita[i] && (ix < 0 || AJU_Menor(vtCusto[i], vtCusto[ix]))) ix = i;
    }
    return ix;
}

double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The search's random seed: --random-seed itself for the first, a mix of it and k for the others.
uint64_t SementeBusca(uint64_t uSemente, int k) {
    return k == 0 ? uSemente : AJU_Mistura(uSemente ^ AJU_Mistura(0x7265696e6963696full + k));
}

// The cost of a table just evaluated, kept in the cache.
void Guarda(BUSCA& b, const TABELA& t, const CUSTO& c) {
    const uint64_t u = AJU_Codigo(t);
    ENTRADA& e = Lugar(b, u);
    e.uChave = u + 1;
    e.tCusto = c;
}

}  // namespace

int64_t AJU_Parcela(int64_t lOrcamento, int k, int K) {
    // In 128 bits: a budget near INT64_MAX (--time) times K does not fit in 64.
    const __int128 b = lOrcamento;
    return static_cast<int64_t>(b * (k + 1) / K - b * k / K);
}

size_t AJU_Vencedor(const std::vector<AJU_REINICIO>& vt) {
    size_t ix = 0;
    for (size_t k = 1; k < vt.size(); ++k) {
        if (AJU_Menor(vt[k].tCustoMelhor, vt[ix].tCustoMelhor)) ix = k;
    }
    return ix;
}

void AJU_Busca(const AJU_PARAMS& p, const CHAOS& tTreino, const TABELA& tInicio, int k, bool bLog,
               FILE* pLog, int64_t lBaseLog, AJU_REINICIO& r) {
    BUSCA b;
    b.pTreino = &tTreino;
    b.tPesos = p.tPesos;
    b.iJobs = p.iJobs;
    b.lOrcamento = AJU_Parcela(p.lOrcamento, k, p.iReinicios);
    b.pvtLog = bLog ? &r.vtLog : nullptr;
    b.pLog = pLog;
    b.lBaseLog = lBaseLog;
    const uint64_t uSemente = SementeBusca(p.uSemente, k);
    const double dTempo = p.dTempo / p.iReinicios;

    const auto t0 = std::chrono::steady_clock::now();
    PROGRESSO tProg;
    const bool bTempo = p.dTempo > 0;
    char vtcRotulo[48];
    if (p.iReinicios > 1) {
        std::snprintf(vtcRotulo, sizeof vtcRotulo, "tune %d/%d", k + 1, p.iReinicios);
    } else {
        std::snprintf(vtcRotulo, sizeof vtcRotulo, "tune");
    }
    PRG_Inicia(tProg, vtcRotulo, bTempo ? static_cast<int64_t>(dTempo * 1000) : b.lOrcamento);
    auto Mostra = [&](bool bFim) {
        const std::string s = "melhor custo " + AJU_TextoCusto(r.tCustoMelhor);
        const int64_t lFeitos = bTempo ? static_cast<int64_t>(Segundos(t0) * 1000) : b.lAvaliacoes;
        if (bFim) {
            PRG_Termina(tProg, lFeitos, s.c_str());
        } else {
            PRG_Mostra(tProg, lFeitos, s.c_str());
        }
    };
    auto Fim = [&](AJU_MOTIVO e) {
        r.eMotivo = e;
        r.lAvaliacoes = b.lAvaliacoes;
    };

    // The start table first: its stop frames are the bar that no result may pass, the same bar
    // in every search.
    const int iChaos = tTreino.iChaos;
    const int iInicio =
        AJU_Dimensiona(b.vtFig, static_cast<size_t>(iChaos))
            ? AJU_Avalia(tTreino, &tInicio, 1, b.vtFig.data(), b.iJobs, PLT_PedidoParar())
            : -1;
    r.tMelhor = tInicio;
    if (iInicio != 0) {
        Fim(iInicio < 0 ? kAJU_SemMemoria : kAJU_Interrompido);
        return;
    }
    for (int g = 0; g < iChaos; ++g)
        b.lBatenteInicial += b.vtFig[static_cast<size_t>(g)].lQuadrosBatente;
    r.tCustoInicial = AJU_Custo(b.vtFig.data(), iChaos, b.tPesos, b.lBatenteInicial);
    ++b.lAvaliacoes;
    Registra(b, tInicio, r.tCustoInicial);
    Guarda(b, tInicio, r.tCustoInicial);
    r.tCustoMelhor = r.tCustoInicial;

    TABELA tAtual = tInicio;
    CUSTO tCustoAtual = r.tCustoInicial;
    TABELA vtLote[50];
    CUSTO vtCusto[50];
    bool vtFeita[50];
    if (k > 0) {
        // Every search after the first sets out from its own jump of the start table.
        vtLote[0] = AJU_Perturba(tInicio, uSemente, UINT64_MAX, kMudancasInicio);
        const int st = AvaliaLote(b, vtLote, 1, vtCusto, vtFeita);
        if (st != 0) {
            Fim(st < 0 ? kAJU_SemMemoria : kAJU_Interrompido);
            return;
        }
        if (vtFeita[0]) {
            tAtual = vtLote[0];
            tCustoAtual = vtCusto[0];
            if (AJU_Menor(tCustoAtual, r.tCustoMelhor)) {
                r.tMelhor = tAtual;
                r.tCustoMelhor = tCustoAtual;
            }
        }
    }
    int iSemNovidade = 0;
    AJU_MOTIVO eMotivo = kAJU_Orcamento;
    for (;;) {
        Mostra(false);
        if (b.lAvaliacoes >= b.lOrcamento) {
            eMotivo = kAJU_Orcamento;
            break;
        }
        if (bTempo && Segundos(t0) >= dTempo) {
            eMotivo = kAJU_Tempo;
            break;
        }
        if (iSemNovidade >= kRodadasSemNovidade) {
            eMotivo = kAJU_Esgotada;
            break;
        }
        const int64_t lAntes = b.lAvaliacoes;
        const int n = AJU_Vizinhos(tAtual, vtLote);
        int st = AvaliaLote(b, vtLote, n, vtCusto, vtFeita);
        if (st != 0) {
            eMotivo = st < 0 ? kAJU_SemMemoria : kAJU_Interrompido;
            break;
        }
        const int ix = Melhor(vtCusto, vtFeita, n);
        bool bTodas = true;
        for (int i = 0; i < n; ++i) bTodas = bTodas && vtFeita[i];
        if (ix >= 0 && AJU_Menor(vtCusto[ix], tCustoAtual)) {
            tAtual = vtLote[ix];
            tCustoAtual = vtCusto[ix];
            ++r.lPassos;
        } else if (bTodas) {
            // A local optimum: jump from the best table so far, to the best of a few jumps,
            // even when it is worse; the best so far is kept apart.
            for (int j = 0; j < kSaltos; ++j) {
                vtLote[j] = AJU_Perturba(r.tMelhor, uSemente,
                                         static_cast<uint64_t>(r.lSaltos) * kSaltos + j,
                                         2 + static_cast<int>(r.lSaltos % 3));
            }
            ++r.lSaltos;
            st = AvaliaLote(b, vtLote, kSaltos, vtCusto, vtFeita);
            if (st != 0) {
                eMotivo = st < 0 ? kAJU_SemMemoria : kAJU_Interrompido;
                break;
            }
            const int ixSalto = Melhor(vtCusto, vtFeita, kSaltos);
            if (ixSalto >= 0) {
                tAtual = vtLote[ixSalto];
                tCustoAtual = vtCusto[ixSalto];
            }
        }
        if (AJU_Menor(tCustoAtual, r.tCustoMelhor)) {
            r.tMelhor = tAtual;
            r.tCustoMelhor = tCustoAtual;
        }
        iSemNovidade = b.lAvaliacoes == lAntes ? iSemNovidade + 1 : 0;
    }
    Fim(eMotivo);
    Mostra(true);
}
