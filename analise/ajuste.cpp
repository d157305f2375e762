// `susp tune`: an iterated local search over the rule table. Each step evaluates every table one
// cell away from the current one (one output set up or down) on all training grounds at once and
// moves to the best if it is better; at a local optimum the best table so far is perturbed in a
// few cells and the search goes on from the best of a few such jumps. Every evaluation is cut
// into units (table x ground) before threads start and reduced in index order, and every random
// choice comes from a generator seeded by (--random-seed, unit), so the result depends on the
// arguments only, never on --jobs or on the order threads finish.
#include "analise/ajuste.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "analise/paralelo.h"
#include "analise/progresso.h"
#include "graph/platform/plataforma.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

const char* const pvtcAJU_Termos[kAJU_Termos] = {"accel",  "peak",  "row", "travel",
                                                 "effort", "stops", "hits"};

namespace {

constexpr int64_t kOrcamentoPadrao = 20000;
constexpr int kSaltos = 4;  // perturbed tables tried at each restart
// Steps in a row that found nothing new to evaluate (every table met before): the search has
// nowhere left to go.
constexpr int kRodadasSemNovidade = 1000;

// ---- Random choices: one generator per unit, never shared ----

uint64_t Mistura(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct GERADOR {
    uint64_t uEstado;
    GERADOR(uint64_t uSemente, uint64_t uUnidade)
        : uEstado(Mistura(uSemente) ^ Mistura(uUnidade ^ 0x5851f42d4c957f2dull)) {}
    uint64_t Proximo() {
        uEstado += 0x9e3779b97f4a7c15ull;
        return Mistura(uEstado);
    }
    // Uniform in 0..n-1 by the high bits; plain integer arithmetic, the same everywhere.
    int Abaixo(int n) {
        return static_cast<int>(((Proximo() >> 32) * static_cast<uint64_t>(n)) >> 32);
    }
};

// The 25 cells as one base-5 number (5^25 < 2^63): the key of the cache.
uint64_t Codigo(const TABELA& t) {
    uint64_t u = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) u = u * 5 + static_cast<uint64_t>(t.vti[i][j]);
    }
    return u;
}

bool Iguais(const TABELA& a, const TABELA& b) {
    return std::memcmp(a.vti, b.vti, sizeof a.vti) == 0;
}

// The figures of a batch of units: up to 50 tables x 1000000 grounds, more than a machine may
// give. false when the memory is not there; the search then ends as out of memory.
bool Dimensiona(std::vector<FIGURAS>& vt, size_t n) {
    try {
        vt.resize(n);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// ---- Options ----

using FAIXA = OPC_FAIXA;

struct PARAMS {
    OPCOESMOTOR tMotor;
    FAIXA tTreino{1, 8};
    FAIXA tReserva{101, 108};
    int32_t lQuadros = 5000;
    PESOS tPesos;
    const char* pvtcCusto = "accel=1";
    int64_t lOrcamento = kOrcamentoPadrao;
    double dTempo = 0;  // > 0: --time
    int iJobs = 0;
    uint64_t uSemente = 1;
    const char* pvtcSaida = nullptr;
    const char* pvtcLog = nullptr;
};

void MaisAjuda(FILE* pArq) {
    fputs(
        "Custo de uma tabela: soma de peso x media nos chaos de treino de cada indice do\n"
        "modelo fuzzy. ESPEC = NOME=PESO[,NOME=PESO...], pesos decimais >= 0, nomes:\n"
        "  accel  aceleracao rms da carga     peak   pico de |aceleracao| da carga\n"
        "  row    linha rms da carga          travel curso rms\n"
        "  effort esforco rms (forca - 2000)  stops  quadros no batente\n"
        "  hits   batidas no batente\n"
        "Nomes ausentes pesam 0. Antes da soma vem o excesso de quadros no batente sobre\n"
        "a tabela inicial (somados nos chaos): uma tabela que bate mais no batente que a\n"
        "inicial nunca vence uma que nao bate mais, quaisquer que sejam os pesos.\n"
        "Saida: 0 pronto; 1 falha; 2 uso; 130 interrompido por Ctrl+C (a melhor tabela\n"
        "ate ali gravada).\n"
        "Exemplo: susp tune --seeds 1-8 --holdout 101-108 --out afinada.regras\n",
        pArq);
}

bool LeDecimal(const char* pvtc, double dMin, double dMax, double& d) {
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

bool GuardaCusto(void* pAlvo, const OPC_VALOR& v) {
    PARAMS& p = *static_cast<PARAMS*>(pAlvo);
    if (!AJU_LeCusto(v.pvtc, p.tPesos)) return false;
    p.pvtcCusto = v.pvtc;
    return true;
}

const OPC_OPCAO vtOpcoes[] = {
    OPC_Saida<&PARAMS::pvtcSaida>("--out", "ARQ",
                                  "grava a melhor tabela como arquivo de regras (obrigatorio)"),
    OPC_Regras<&PARAMS::tMotor>("tabela inicial e parametros do chao (a tabela padrao sem ela)"),
    OPC_Sementes<&PARAMS::tTreino>("--seeds", "A-B", "sementes dos chaos de treino (1-8)"),
    OPC_Sementes<&PARAMS::tReserva>("--holdout", "C-D",
                                    "sementes dos chaos reservados, fora de --seeds (101-108)"),
    OPC_Quadros<&PARAMS::lQuadros>("quadros por chao (5000)"),
    OPC_Velocidade<&PARAMS::tMotor>(),
    OPC_Chao<&PARAMS::tMotor>("parametros do chao; vale sobre os do arquivo de --rules"),
    OPC_Plano<&PARAMS::tMotor>(),
    OPC_TextoLido("--cost", "ESPEC", GuardaCusto, "NOME=PESO[,NOME=PESO...], veja --help",
                  "pesos do custo (accel=1), veja abaixo"),
    OPC_Inteiro<&PARAMS::lOrcamento>("--budget", "N", 1, 1000000000,
                                     "avaliacoes de tabela, 1 a 1000000000 (20000)"),
    OPC_Decimal<&PARAMS::dTempo>("--time", "S", 1, 31536000000,
                                 "para apos S segundos, no lugar de --budget: o resultado passa\n"
                                 "a depender da velocidade da maquina"),
    OPC_Jobs<&PARAMS::iJobs>("threads, 0 = uma por processador (0)"),
    OPC_Natural64<&PARAMS::uSemente>("--random-seed", "S",
                                     "semente da busca, 0 a 18446744073709551615 (1)"),
    OPC_Saida<&PARAMS::pvtcLog>("--log", "ARQ", "uma linha CSV por avaliacao: tabela e custo"),
    OPC_Recusa("--seed", "nao vale aqui: use --seeds A-B e --holdout C-D para escolher os chaos"),
    OPC_Recusa("--conventional", "nao vale aqui: a suspensao convencional nao usa regras"),
};

}  // namespace

const OPC_COMANDO tAJU_Comando = {
    "tune",
    "[opcoes] --out ARQ",
    "Procura a tabela de regras de menor custo nos chaos de treino e a confere em chaos\n"
    "reservados, que a busca nunca usa.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    nullptr,
    0,
    nullptr,
    MaisAjuda,
};

namespace {

// -1 to run, else the status to end with (the reason printed).
int LeParams(int argc, char** argv, PARAMS& p) {
    OPC_LIDAS tLidas;
    if (const int r = OPC_Le(tAJU_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
    if (tLidas.Dada("--time") && tLidas.Dada("--budget")) {
        return OPC_ErroUso(tAJU_Comando, "--budget e --time nao valem juntos");
    }
    if (tLidas.Dada("--time")) p.lOrcamento = INT64_MAX;
    if (!p.pvtcSaida) return OPC_ErroUso(tAJU_Comando, "falta --out ARQ");
    // The held-out grounds must be grounds the search never saw.
    if (p.tTreino.uIni <= p.tReserva.uFim && p.tReserva.uIni <= p.tTreino.uFim) {
        return OPC_ErroUso(tAJU_Comando, "--holdout %u-%u se sobrepoe a --seeds %u-%u",
                           p.tReserva.uIni, p.tReserva.uFim, p.tTreino.uIni, p.tTreino.uFim);
    }
    return -1;
}

// Whether SalvaRegras could write pvtcArq, as the platform's output writer finds it (the target
// is not touched). Checked before any work so that a long search never ends in a refusal.
bool PodeGravar(const char* pvtcArq) {
    return PLT_ConfereSaida(pvtcArq) == 0;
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
    FILE* pLog = nullptr;
    std::vector<ENTRADA> vtCache = std::vector<ENTRADA>(size_t{1} << kBitsCache);
    std::vector<FIGURAS> vtFig;  // one batch: at most 50 tables x the grounds
    std::vector<TABELA> vtNovas;
};

ENTRADA& Lugar(BUSCA& b, uint64_t uCodigo) {
    return b.vtCache[Mistura(uCodigo) & ((uint64_t{1} << kBitsCache) - 1)];
}

void Registra(BUSCA& b, const TABELA& t, const CUSTO& c) {
    if (!b.pLog) return;
    char vtc[26];
    for (int k = 0; k < 25; ++k) vtc[k] = static_cast<char>('0' + t.vti[k / 5][k % 5]);
    vtc[25] = '\0';
    fprintf(b.pLog, "%lld,%s,%lld,%lld,", static_cast<long long>(b.lAvaliacoes), vtc,
            static_cast<long long>(c.lExcesso), static_cast<long long>(c.lBatente));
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
        const uint64_t u = Codigo(vt[i]);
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
    if (!Dimensiona(b.vtFig, static_cast<size_t>(iNovas) * static_cast<size_t>(iChaos))) return -1;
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
        const uint64_t u = Codigo(b.vtNovas[static_cast<size_t>(k)]);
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

enum MOTIVO { kOrcamento, kTempo, kInterrompido, kEsgotada, kSemMemoria };

struct RESULTADO {
    TABELA tMelhor;
    CUSTO tCustoInicial, tCustoMelhor;
    int64_t lPassos = 0, lReinicios = 0;
    MOTIVO eMotivo = kOrcamento;
};

std::string TextoCusto(const CUSTO& c) {
    char vtc[64];
    if (c.lExcesso > 0) {
        std::snprintf(vtc, sizeof vtc, "%.4f (+%lld batente)", c.dValor,
                      static_cast<long long>(c.lExcesso));
    } else {
        std::snprintf(vtc, sizeof vtc, "%.4f", c.dValor);
    }
    return vtc;
}

double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Busca(BUSCA& b, const PARAMS& p, const TABELA& tInicio, RESULTADO& r) {
    const auto t0 = std::chrono::steady_clock::now();
    PROGRESSO tProg;
    const bool bTempo = p.dTempo > 0;
    PRG_Inicia(tProg, "tune", bTempo ? static_cast<int64_t>(p.dTempo * 1000) : b.lOrcamento);
    auto Mostra = [&](bool bFim) {
        const std::string s = "melhor custo " + TextoCusto(r.tCustoMelhor);
        const int64_t lFeitos = bTempo ? static_cast<int64_t>(Segundos(t0) * 1000) : b.lAvaliacoes;
        if (bFim) {
            PRG_Termina(tProg, lFeitos, s.c_str());
        } else {
            PRG_Mostra(tProg, lFeitos, s.c_str());
        }
    };

    // The start table first: its stop frames are the bar that no result may pass.
    const int iChaos = b.pTreino->iChaos;
    const int iInicio =
        Dimensiona(b.vtFig, static_cast<size_t>(iChaos))
            ? AJU_Avalia(*b.pTreino, &tInicio, 1, b.vtFig.data(), b.iJobs, PLT_PedidoParar())
            : -1;
    r.tMelhor = tInicio;
    if (iInicio != 0) {
        r.eMotivo = iInicio < 0 ? kSemMemoria : kInterrompido;
        return;
    }
    for (int g = 0; g < iChaos; ++g)
        b.lBatenteInicial += b.vtFig[static_cast<size_t>(g)].lQuadrosBatente;
    r.tCustoInicial = AJU_Custo(b.vtFig.data(), iChaos, b.tPesos, b.lBatenteInicial);
    ++b.lAvaliacoes;
    Registra(b, tInicio, r.tCustoInicial);
    {
        const uint64_t u = Codigo(tInicio);
        ENTRADA& e = Lugar(b, u);
        e.uChave = u + 1;
        e.tCusto = r.tCustoInicial;
    }
    r.tCustoMelhor = r.tCustoInicial;

    TABELA tAtual = tInicio;
    CUSTO tCustoAtual = r.tCustoInicial;
    TABELA vtLote[50];
    CUSTO vtCusto[50];
    bool vtFeita[50];
    int iSemNovidade = 0;
    for (;;) {
        Mostra(false);
        if (b.lAvaliacoes >= b.lOrcamento) {
            r.eMotivo = kOrcamento;
            break;
        }
        if (bTempo && Segundos(t0) >= p.dTempo) {
            r.eMotivo = kTempo;
            break;
        }
        if (iSemNovidade >= kRodadasSemNovidade) {
            r.eMotivo = kEsgotada;
            break;
        }
        const int64_t lAntes = b.lAvaliacoes;
        const int n = AJU_Vizinhos(tAtual, vtLote);
        int st = AvaliaLote(b, vtLote, n, vtCusto, vtFeita);
        if (st != 0) {
            r.eMotivo = st < 0 ? kSemMemoria : kInterrompido;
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
            for (int k = 0; k < kSaltos; ++k) {
                vtLote[k] = AJU_Perturba(r.tMelhor, p.uSemente,
                                         static_cast<uint64_t>(r.lReinicios) * kSaltos + k,
                                         2 + static_cast<int>(r.lReinicios % 3));
            }
            ++r.lReinicios;
            st = AvaliaLote(b, vtLote, kSaltos, vtCusto, vtFeita);
            if (st != 0) {
                r.eMotivo = st < 0 ? kSemMemoria : kInterrompido;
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
    Mostra(true);
}

// ---- Report ----

// Means over the grounds (stop frames and hits summed), as the report prints them.
struct MEDIAS {
    double dRmsAcel = 0, dPicoAcel = 0, dRmsLinha = 0, dRmsCurso = 0, dRmsEsforco = 0;
    int64_t lBatente = 0, lBatidas = 0;
};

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
    MEDIAS vtm[3];
    CUSTO vtc[3];
};

// 0 done, -1 out of memory.
int CalculaBloco(const CHAOS& tChaos, const TABELA& tInicio, const TABELA& tMelhor,
                 const PESOS& tPesos, int iJobs, BLOCO& tBloco) {
    const int iChaos = tChaos.iChaos;
    std::vector<FIGURAS> vtFig;
    if (!Dimensiona(vtFig, static_cast<size_t>(iChaos) * 3)) return -1;
    const TABELA vt[2] = {tInicio, tMelhor};
    if (AJU_Avalia(tChaos, vt, 2, vtFig.data(), iJobs, nullptr) != 0) return -1;
    CHAOS tConv = tChaos;
    tConv.tBase.bConvencional = true;
    if (AJU_Avalia(tConv, vt, 1, vtFig.data() + 2 * iChaos, iJobs, nullptr) != 0) return -1;
    int64_t lBatente = 0;
    for (int g = 0; g < iChaos; ++g) lBatente += vtFig[static_cast<size_t>(g)].lQuadrosBatente;
    for (int k = 0; k < 3; ++k) {
        const FIGURAS* pFig = vtFig.data() + static_cast<size_t>(k) * iChaos;
        tBloco.vtm[k] = Medias(pFig, iChaos);
        // The conventional model has no control force: no effort, and none in its cost.
        PESOS tSem = tPesos;
        if (k == 2) {
            tSem.vtd[kAJU_Esforco] = 0;
            tBloco.vtm[k].dRmsEsforco = std::numeric_limits<double>::quiet_NaN();
        }
        tBloco.vtc[k] = AJU_Custo(pFig, iChaos, tSem, lBatente);
    }
    return 0;
}

void MostraBloco(const char* pvtcTitulo, const BLOCO& tBloco) {
    printf("%s\n", pvtcTitulo);
    printf("  %-13s %10s %8s %8s %7s %9s %8s %7s %7s\n", "", "custo", "aC rms", "aC pico", "yC rms",
           "curso rms", "esforco", "batente", "batidas");
    static const char* const kNomes[3] = {"inicial", "melhor", "convencional"};
    for (int k = 0; k < 3; ++k) {
        const MEDIAS& m = tBloco.vtm[k];
        const CUSTO& c = tBloco.vtc[k];
        char vtcCusto[32];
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

double Variacao(double dNovo, double dVelho) {
    return dVelho != 0 ? (dNovo - dVelho) / dVelho * 100.0 : 0.0;
}

}  // namespace

// ---- Public pieces ----

bool AJU_LeCusto(const char* pvtcTexto, PESOS& tPesos) {
    PESOS t;
    for (double& d : t.vtd) d = 0;
    bool vtbVisto[kAJU_Termos] = {};
    std::string s(pvtcTexto ? pvtcTexto : "");
    if (s.empty()) return false;
    size_t ix = 0;
    for (;;) {
        const size_t ixFim = s.find(',', ix);
        const std::string sTermo = s.substr(ix, ixFim == std::string::npos ? ixFim : ixFim - ix);
        const size_t ixIgual = sTermo.find('=');
        if (ixIgual == std::string::npos) return false;
        const std::string sNome = sTermo.substr(0, ixIgual);
        const std::string sPeso = sTermo.substr(ixIgual + 1);
        int k = 0;
        while (k < kAJU_Termos && sNome != pvtcAJU_Termos[k]) ++k;
        if (k == kAJU_Termos || vtbVisto[k]) return false;
        double d = 0;
        if (!LeDecimal(sPeso.c_str(), 0, 1e12, d)) return false;
        vtbVisto[k] = true;
        t.vtd[k] = d;
        if (ixFim == std::string::npos) break;
        ix = ixFim + 1;
    }
    bool bAlgum = false;
    for (double d : t.vtd) bAlgum = bAlgum || d > 0;
    if (!bAlgum) return false;
    tPesos = t;
    return true;
}

bool AJU_Menor(const CUSTO& a, const CUSTO& b) {
    if (a.lExcesso != b.lExcesso) return a.lExcesso < b.lExcesso;
    return a.dValor < b.dValor;
}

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
        c.dValor +=
            std::isnan(dMedia) ? std::numeric_limits<double>::infinity() : tPesos.vtd[k] * dMedia;
    }
    c.lExcesso = c.lBatente > lBatenteInicial ? c.lBatente - lBatenteInicial : 0;
    return c;
}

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

TABELA AJU_Perturba(const TABELA& t, uint64_t uSemente, uint64_t uUnidade, int iMudancas) {
    GERADOR g(uSemente, uUnidade);
    TABELA s = t;
    bool vtbMudada[25] = {};
    if (iMudancas > 25) iMudancas = 25;
    for (int m = 0; m < iMudancas; ++m) {
        int k = g.Abaixo(25 - m);
        // The k-th cell not yet changed.
        int ix = 0;
        for (;; ++ix) {
            if (vtbMudada[ix]) continue;
            if (k-- == 0) break;
        }
        vtbMudada[ix] = true;
        int16_t& c = s.vti[ix / 5][ix % 5];
        // One of the four other sets; a start value outside 0..4 is replaced by one inside.
        const int iVelho = c >= 0 && c <= 4 ? c : -1;
        int v = g.Abaixo(iVelho < 0 ? 5 : 4);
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

int AJU_Avalia(const CHAOS& tChaos, const TABELA* vtTabelas, int iTabelas, FIGURAS* vtFig,
               int iJobs, const std::atomic<bool>* pbParar) {
    const int64_t lUnidades = static_cast<int64_t>(iTabelas) * tChaos.iChaos;
    std::vector<uint8_t> vtFalhou;
    try {
        vtFalhou.assign(static_cast<size_t>(lUnidades), 0);
    } catch (const std::exception&) {
        return -1;
    }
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
            if (k >= 0 && k <= 4) {
                std::fprintf(pArq, "|%c%-3.3s", bMudou ? '*' : ' ', pvtcForcas[k]);
            } else {
                std::fprintf(pArq, "|%c%-3d", bMudou ? '*' : ' ', k);
            }
        }
        std::fputc('\n', pArq);
    }
}

int AJU_Comando(int argc, char** argv) {
    PARAMS p;
    if (const int r = LeParams(argc, argv, p); r >= 0) return r;

    // The start: the options, then the rules file with its ground parameters, unless --ground
    // names others.
    CONFIGMOTOR tConfig = p.tMotor.tConfig;
    TABELA tInicio;
    std::memcpy(tInicio.vti, vtiRegras, sizeof tInicio.vti);
    if (p.tMotor.pvtcRegras) {
        int16_t iE = tConfig.iChaoMinComp, iV = tConfig.iChaoVertVar;
        if (const int r = OPC_CarregaRegrasValidas(p.tMotor.pvtcRegras, tInicio.vti, iE, iV);
            r != 0) {
            return 2;
        }
        if (!p.tMotor.bChao) {
            tConfig.iChaoMinComp = iE;
            tConfig.iChaoVertVar = iV;
        }
    }
    if (!PodeGravar(p.pvtcSaida)) {
        fprintf(stderr, "susp: %s: %s\n", p.pvtcSaida, std::strerror(errno));
        return 2;
    }
    // The log is put in place when the search ends (see PLT_AbreSaida).
    PLT_SAIDA* pSaidaLog = nullptr;
    FILE* pLog = nullptr;
    if (p.pvtcLog) {
        pSaidaLog = PLT_AbreSaida(p.pvtcLog);
        if (!pSaidaLog) {
            fprintf(stderr, "susp: %s: %s\n", p.pvtcLog, std::strerror(errno));
            return 2;
        }
        pLog = PLT_FluxoSaida(pSaidaLog);
        fputs("avaliacao,tabela,excesso,batente,custo\n", pLog);
    }

    IMAGEMGRF* pRoda0 = GRF_LerBMP("pneu0.bmp");
    IMAGEMGRF* pRoda1 = GRF_LerBMP("pneu1.bmp");
    if (!pRoda0 || !pRoda1) {
        GRF_LiberaBMP(pRoda0);
        GRF_LiberaBMP(pRoda1);
        PLT_AbandonaSaida(pSaidaLog);
        return 1;
    }

    CHAOS tTreino;
    tTreino.tBase = tConfig;
    tTreino.uPrimeira = p.tTreino.uIni;
    tTreino.iChaos = static_cast<int>(p.tTreino.Chaos());
    tTreino.lQuadros = p.lQuadros;
    tTreino.tRodas = RODAS{pRoda0, pRoda1};
    CHAOS tReserva = tTreino;
    tReserva.uPrimeira = p.tReserva.uIni;
    tReserva.iChaos = static_cast<int>(p.tReserva.Chaos());

    BUSCA b;
    b.pTreino = &tTreino;
    b.tPesos = p.tPesos;
    b.iJobs = p.iJobs;
    b.lOrcamento = p.lOrcamento;
    b.pLog = pLog;

    // SIGINT or SIGTERM ends the search at the next unit, the best table so far kept; a second
    // one ends the program at once.
    PLT_TrataSinais(true);

    const auto t0 = std::chrono::steady_clock::now();
    RESULTADO r;
    Busca(b, p, tInicio, r);
    const double dSegundos = Segundos(t0);
    int iStatus = 0;
    if (pSaidaLog && PLT_ConfirmaSaida(pSaidaLog) != 0) {
        fprintf(stderr, "susp: %s: %s\n", p.pvtcLog, std::strerror(errno));
        iStatus = 1;
    }
    if (r.eMotivo == kSemMemoria) {
        fputs("Faltou memoria gerando chao.\r\n", stderr);
        GRF_LiberaBMP(pRoda0);
        GRF_LiberaBMP(pRoda1);
        return 1;
    }

    // The file first: whatever happens to the report, the best table is kept.
    std::memcpy(vtiRegras, r.tMelhor.vti, sizeof vtiRegras);
    iChaoMinComp = tConfig.iChaoMinComp;
    iChaoVertVar = tConfig.iChaoVertVar;
    errno = 0;
    if (SalvaRegras(p.pvtcSaida) != 1) {
        fprintf(stderr, "susp: %s: %s\n", p.pvtcSaida, std::strerror(errno ? errno : EIO));
        GRF_LiberaBMP(pRoda0);
        GRF_LiberaBMP(pRoda1);
        return 1;
    }
    // The report comes from the grounds afresh: a signal now may end the program before it is
    // printed, never without a word.
    {
        char vtcMsg[400];
        std::snprintf(vtcMsg, sizeof vtcMsg,
                      "susp: tune: interrompido durante o relatorio; a melhor tabela foi gravada "
                      "em %s\n",
                      p.pvtcSaida);
        PLT_MensagemSinal(vtcMsg);
    }

    switch (r.eMotivo) {
        case kTempo:
            fprintf(stderr,
                    "susp: tune: tempo esgotado (--time %g) apos %lld avaliacoes: o resultado "
                    "depende da velocidade da maquina\n",
                    p.dTempo, static_cast<long long>(b.lAvaliacoes));
            break;
        case kInterrompido:
            fprintf(stderr,
                    "susp: tune: interrompido apos %lld avaliacoes; a melhor tabela ate aqui foi "
                    "gravada em %s\n",
                    static_cast<long long>(b.lAvaliacoes), p.pvtcSaida);
            iStatus = 128 + PLT_Sinal();
            break;
        default:
            break;
    }
    fprintf(stderr, "susp: tune: %lld avaliacoes em %.1f s (%.0f por segundo)\n",
            static_cast<long long>(b.lAvaliacoes), dSegundos,
            dSegundos > 0 ? static_cast<double>(b.lAvaliacoes) / dSegundos : 0.0);

    // The figures of the report, the training costs of the two tables among them: computed
    // afresh, so they stand also when the search was stopped before the start table was done.
    BLOCO tBlocoT, tBlocoR;
    if (CalculaBloco(tTreino, tInicio, r.tMelhor, p.tPesos, p.iJobs, tBlocoT) != 0 ||
        CalculaBloco(tReserva, tInicio, r.tMelhor, p.tPesos, p.iJobs, tBlocoR) != 0) {
        fputs("Faltou memoria gerando chao.\r\n", stderr);
        GRF_LiberaBMP(pRoda0);
        GRF_LiberaBMP(pRoda1);
        return 1;
    }
    GRF_LiberaBMP(pRoda0);
    GRF_LiberaBMP(pRoda1);

    // Everything below depends on the arguments alone (and on when the search stopped).
    printf("Ajuste das regras\n");
    printf("  treino:     %d chaos, sementes %u a %u, %d quadros cada\n", tTreino.iChaos,
           p.tTreino.uIni, p.tTreino.uFim, p.lQuadros);
    printf("  reservados: %d chaos, sementes %u a %u (a busca nao os usa)\n", tReserva.iChaos,
           p.tReserva.uIni, p.tReserva.uFim);
    printf("  chao: %d,%d  velocidade: %d%s\n", tConfig.iChaoMinComp, tConfig.iChaoVertVar,
           tConfig.iDivVel, tConfig.bPlano ? "  plano" : "");
    printf("  custo: %s (media nos chaos de treino); mais batente que a inicial nunca vence\n",
           p.pvtcCusto);
    if (p.dTempo > 0) {
        printf("  busca: ate %g s, semente %llu\n", p.dTempo,
               static_cast<unsigned long long>(p.uSemente));
    } else {
        printf("  busca: %lld avaliacoes, semente %llu\n", static_cast<long long>(p.lOrcamento),
               static_cast<unsigned long long>(p.uSemente));
    }
    static const char* const kMotivos[] = {"orcamento esgotado", "tempo esgotado",
                                           "interrompida (Ctrl+C)", "nada mais a avaliar", ""};
    printf("  fim: %s apos %lld avaliacoes, %lld passos, %lld reinicios\n", kMotivos[r.eMotivo],
           static_cast<long long>(b.lAvaliacoes), static_cast<long long>(r.lPassos),
           static_cast<long long>(r.lReinicios));

    int iMudadas = 0;
    for (int k = 0; k < 25; ++k) {
        iMudadas += r.tMelhor.vti[k / 5][k % 5] != tInicio.vti[k / 5][k % 5];
    }
    printf("\nTabela inicial (custo %s):\n", TextoCusto(tBlocoT.vtc[0]).c_str());
    AJU_MostraTabela(stdout, tInicio, nullptr);
    printf("\nMelhor tabela (custo %s; * = regra mudada, %d de 25):\n",
           TextoCusto(tBlocoT.vtc[1]).c_str(), iMudadas);
    AJU_MostraTabela(stdout, r.tMelhor, &tInicio);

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
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && iStatus == 0) {
        fprintf(stderr, "susp: tune: saida padrao: %s (a tabela foi gravada em %s)\n",
                std::strerror(errno ? errno : EIO), p.pvtcSaida);
        iStatus = 1;
    }
    PLT_MensagemSinal(nullptr);
    PLT_SinaisImediatos();
    return PLT_StatusSinal(iStatus);
}
