// The pieces of `susp tune` shared by its files: the options, one independent search, the
// outputs, and the parts of a sharded run. Not for use outside the tuner.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analise/ajuste.h"
#include "analise/lotes.h"
#include "opcoes/opcoes.h"

// The status of a run a signal stopped: 128 + the signal (130 after SIGINT, 143 after SIGTERM),
// as a shell reports it; 130 when the stop came from a part's record.
int AJU_StatusInterrompido();

// The 64-bit mix of the search's generator.
uint64_t AJU_Mistura(uint64_t z);
// The 25 cells as one base-5 number (5^25 < 2^63), and the 25 digits as text.
uint64_t AJU_Codigo(const TABELA& t);
std::string AJU_Digitos(const TABELA& t);
bool AJU_LeDigitos(const char* pvtc, TABELA& t);
// The figures of a batch of units: up to 50 tables x 1000000 grounds, more than a machine may
// give. false when the memory is not there; the search then ends as out of memory.
bool AJU_Dimensiona(std::vector<FIGURAS>& vt, size_t n);
// A cost as the report and the progress line show it.
std::string AJU_TextoCusto(const CUSTO& c);
// A decimal of digits and one point, in dMin .. dMax.
bool AJU_LeDecimal(const char* pvtc, double dMin, double dMax, double& d);

using AJU_FAIXA = OPC_FAIXA;

struct AJU_PARAMS {
    OPCOESMOTOR tMotor;
    AJU_FAIXA tTreino;
    AJU_FAIXA tReserva;
    int32_t lQuadros = 5000;
    PESOS tPesos;
    std::string sCusto = "accel=1";
    int64_t lOrcamento = 0;
    double dTempo = 0;  // > 0: --time
    int iJobs = 0;
    uint64_t uSemente = 1;
    int iReinicios = 1;  // independent searches
    const char* pvtcSaida = nullptr;
    const char* pvtcLog = nullptr;
    LOT_FATIA tFatia;
    const char* pvtcComando = "tune";  // the command that writes the outputs, for messages
};

// The grounds of tFaixa (the training or the held-out seeds) as the options run them.
inline CHAOS AJU_Chaos(const AJU_PARAMS& p, const AJU_FAIXA& tFaixa, const CONFIGMOTOR& tConfig,
                       const RODAS& tRodas) {
    CHAOS t;
    t.tBase = tConfig;
    t.uPrimeira = tFaixa.uIni;
    t.iChaos = static_cast<int>(tFaixa.Chaos());
    t.lQuadros = p.lQuadros;
    t.tRodas = tRodas;
    return t;
}

enum AJU_MOTIVO { kAJU_Orcamento, kAJU_Tempo, kAJU_Interrompido, kAJU_Esgotada, kAJU_SemMemoria };

// One evaluation as the log records it.
struct AJU_AVALIACAO {
    TABELA t;
    CUSTO c;
};

// The outcome of one independent search.
struct AJU_REINICIO {
    TABELA tMelhor;
    CUSTO tCustoInicial;
    // Worse than any table until the start table is evaluated: a search stopped before that
    // never wins.
    CUSTO tCustoMelhor{INT64_MAX, std::numeric_limits<double>::infinity(), 0};
    int64_t lAvaliacoes = 0, lPassos = 0, lSaltos = 0;
    AJU_MOTIVO eMotivo = kAJU_Orcamento;
    std::vector<AJU_AVALIACAO> vtLog;  // bLog: every evaluation, in order
};

// The budget of search k of K: floor((k+1) B / K) - floor(k B / K).
int64_t AJU_Parcela(int64_t lOrcamento, int k, int K);
// Search k (0-based) of p.iReinicios on the training grounds: the first from the start table,
// every other from its own seeded jump of it, each with its own share of the budget, cache and
// random choices, so that it depends on (arguments, k) alone. bLog: every evaluation kept in
// r.vtLog; pLog (may be null): each also written there as it is done, numbered from lBaseLog + 1.
void AJU_Busca(const AJU_PARAMS& p, const CHAOS& tTreino, const TABELA& tInicio, int k, bool bLog,
               FILE* pLog, int64_t lBaseLog, AJU_REINICIO& r);
// The index of the search whose best is kept: the cheapest (AJU_Menor), the first among equals.
size_t AJU_Vencedor(const std::vector<AJU_REINICIO>& vt);

// Writes the rules file, the log (when p.pvtcLog is given, from the searches' records) and the
// report of the finished searches (all K of them, in order), as `susp tune` ends. tConfig: the
// grounds' start (its ground parameters go into the file). 0 done; 1 failure; 130 or 143 when a
// search was interrupted (AJU_StatusInterrompido). A signal while the report is computed ends the
// program with a message saying where the table was written.
int AJU_Conclui(const AJU_PARAMS& p, const CONFIGMOTOR& tConfig, const TABELA& tInicio,
                const std::vector<AJU_REINICIO>& vt, const RODAS& tRodas);

// Writes the part of searches k0 .. of a share to p.tFatia.pvtcParte. 0 done; 1 failure; 130 or
// 143 when a search was interrupted (the part is then not written: it would not be the share's).
int AJU_GravaParte(const AJU_PARAMS& p, const CONFIGMOTOR& tConfig, const TABELA& tInicio,
                   const std::vector<AJU_REINICIO>& vt, int k0, const std::string& sComando);

// The lines that define a tuning (the part's checksum covers them) and their reading back.
std::vector<std::string> AJU_Definicao(const AJU_PARAMS& p, const CONFIGMOTOR& tConfig,
                                       const TABELA& tInicio);
bool AJU_LeDefinicao(const std::vector<std::string>& vt, AJU_PARAMS& p, CONFIGMOTOR& tConfig,
                     TABELA& tInicio);
// The searches of a tuning from its parts (checked to belong together). false with the reason.
bool AJU_JuntaPartes(const std::vector<LOT_PARTE>& vtPartes, AJU_PARAMS& p, CONFIGMOTOR& tConfig,
                     TABELA& tInicio, std::vector<AJU_REINICIO>& vt, std::string& sErro);
// The records of searches k0 .. in a part, and back.
void AJU_Registros(const std::vector<AJU_REINICIO>& vt, int k0, std::vector<std::string>& vtDados);
