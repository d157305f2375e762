// `susp tune`: its options and its run. The search is in ajuste_busca.cpp, the table's cost in
// ajuste_tabela.cpp, the outputs in ajuste_relatorio.cpp, the parts of a sharded run in
// ajuste_partes.cpp.
#include "analise/ajuste.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/saida.h"
#include "graph/graph.h"
#include "graph/platform/plataforma.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

constexpr int64_t kOrcamentoPadrao = 8000;
constexpr int kReiniciosPadrao = 4;
constexpr uint32_t kTreinoPadrao = 96;  // grounds 1 .. this

// ---- Options ----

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
        "Saida: 0 pronto; 1 falha; 2 uso; 130 ou 143 interrompido por SIGINT (Ctrl+C) ou\n"
        "SIGTERM (a melhor tabela ate ali gravada).\n"
        "Exemplo: susp tune --seeds 1-96 --holdout 101-108 --out afinada.regras\n",
        pArq);
}

bool GuardaCusto(void* pAlvo, const OPC_VALOR& v) {
    AJU_PARAMS& p = *static_cast<AJU_PARAMS*>(pAlvo);
    if (!AJU_LeCusto(v.pvtc, p.tPesos)) return false;
    p.sCusto = v.pvtc;
    return true;
}

const OPC_OPCAO vtOpcoes[] = {
    OPC_Saida<&AJU_PARAMS::pvtcSaida>(
        "--out", "ARQ", "grava a melhor tabela como arquivo de regras (obrigatorio sem --shard)"),
    OPC_Regras<&AJU_PARAMS::tMotor>(
        "tabela inicial e parametros do chao (a tabela padrao sem ela)"),
    OPC_Sementes<&AJU_PARAMS::tTreino>("--seeds", "A-B", "sementes dos chaos de treino (1-96)"),
    OPC_Sementes<&AJU_PARAMS::tReserva>("--holdout", "C-D",
                                        "sementes dos chaos reservados, fora de --seeds (101-108)"),
    OPC_Quadros<&AJU_PARAMS::lQuadros>("quadros por chao (5000)"),
    OPC_Velocidade<&AJU_PARAMS::tMotor>(),
    OPC_Chao<&AJU_PARAMS::tMotor>("parametros do chao; vale sobre os do arquivo de --rules"),
    OPC_Plano<&AJU_PARAMS::tMotor>(),
    OPC_TextoLido("--cost", "ESPEC", GuardaCusto, "NOME=PESO[,NOME=PESO...], veja --help",
                  "pesos do custo (accel=1), veja abaixo"),
    OPC_Inteiro<&AJU_PARAMS::lOrcamento>("--budget", "N", 1, 1000000000,
                                         "avaliacoes de tabela, 1 a 1000000000 (8000), somadas\n"
                                         "as de todas as buscas"),
    OPC_Decimal<&AJU_PARAMS::dTempo>(
        "--time", "S", 1, 31536000000,
        "para apos S segundos, no lugar de --budget: o resultado passa\n"
        "a depender da velocidade da maquina"),
    OPC_Jobs<&AJU_PARAMS::iJobs>("threads, 0 = uma por processador (0)"),
    OPC_Natural64<&AJU_PARAMS::uSemente>("--random-seed", "S",
                                         "semente da busca, 0 a 18446744073709551615 (1)"),
    OPC_Saida<&AJU_PARAMS::pvtcLog>("--log", "ARQ", "uma linha CSV por avaliacao: tabela e custo"),
    OPC_Inteiro<&AJU_PARAMS::iReinicios>(
        "--restarts", "K", 1, 10000,
        "K buscas independentes (4): a 1a parte da tabela inicial, cada\n"
        "outra de um salto dela com semente propria; cada uma com sua\n"
        "parcela do orcamento; vale a de menor custo (a 1a entre iguais)"),
    OPC_Fatia<&AJU_PARAMS::tFatia>("roda so a parte I de N das buscas e a grava em --part;\n"
                                   "--out e --log ficam para susp merge"),
    OPC_Parte<&AJU_PARAMS::tFatia, &LOT_FATIA::pvtcParte>(
        "a parte de --shard; susp merge PARTE... --out ARQ [--log ARQ]\n"
        "junta as partes"),
    OPC_Recusa("--seed", "nao vale aqui: use --seeds A-B e --holdout C-D para escolher os chaos"),
    OPC_Recusa("--conventional", "nao vale aqui: a suspensao convencional nao usa regras"),
};

}  // namespace

const OPC_COMANDO tAJU_Comando = {
    "tune",
    "[opcoes] --out ARQ\n"
    "[opcoes] --restarts K --shard I/N --part ARQ",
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
int LeParams(int argc, char** argv, AJU_PARAMS& p) {
    OPC_LIDAS tLidas;
    if (const int r = OPC_Le(tAJU_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
    const bool bTempo = tLidas.Dada("--time");
    if (bTempo && tLidas.Dada("--budget")) {
        return OPC_ErroUso(tAJU_Comando, "--budget e --time nao valem juntos");
    }
    if (bTempo) p.lOrcamento = INT64_MAX;
    if (const int r = LOT_Confere(tAJU_Comando, p.tFatia); r >= 0) return r;
    if (p.tFatia.iN > 0) {
        if (bTempo) {
            return OPC_ErroUso(tAJU_Comando,
                               "--time nao vale com --shard: as partes nao se juntariam");
        }
        // The outputs are the merge's: a share writes its part only.
        p.pvtcSaida = nullptr;
        p.pvtcLog = nullptr;
    }
    if (!p.pvtcSaida && p.tFatia.iN == 0) return OPC_ErroUso(tAJU_Comando, "falta --out ARQ");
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

// The steady clock does not jump when the system time is changed, so --time measures elapsed time.
double Segundos(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

bool AJU_CarregaRodas(RODAS& t) {
    IMAGEMGRF* p0 = GRF_LerBMP("pneu0.bmp");
    IMAGEMGRF* p1 = GRF_LerBMP("pneu1.bmp");
    if (!p0 || !p1) {
        GRF_LiberaBMP(p0);
        GRF_LiberaBMP(p1);
        return false;
    }
    t = RODAS{p0, p1};
    return true;
}

void AJU_LiberaRodas(RODAS& t) {
    GRF_LiberaBMP(const_cast<IMAGEMGRF*>(t.pImagem0));
    GRF_LiberaBMP(const_cast<IMAGEMGRF*>(t.pImagem1));
    t = RODAS{};
}

int AJU_Comando(int argc, char** argv) {
    AJU_PARAMS p;
    p.tTreino = {1, kTreinoPadrao};
    p.tReserva = {101, 108};
    p.lOrcamento = kOrcamentoPadrao;
    p.iReinicios = kReiniciosPadrao;
    if (const int r = LeParams(argc, argv, p); r >= 0) return r;

    // The start: the options, then the rules file with its ground parameters, unless --ground
    // names others.
    CONFIGMOTOR tConfig = p.tMotor.tConfig;
    TABELA tInicio;
    std::memcpy(tInicio.vti, vtiRegras, sizeof tInicio.vti);
    if (p.tMotor.pvtcRegras) {
        int16_t iE = tConfig.iChaoMinComp, iV = tConfig.iChaoVertVar;
        if (OPC_CarregaRegrasValidas(p.tMotor.pvtcRegras, tInicio.vti, iE, iV) != 0) return 2;
        if (!p.tMotor.bChao) {
            tConfig.iChaoMinComp = iE;
            tConfig.iChaoVertVar = iV;
        }
    }
    const char* pvtcAlvo = p.tFatia.iN > 0 ? p.tFatia.pvtcParte : p.pvtcSaida;
    if (!PodeGravar(pvtcAlvo)) {
        fprintf(stderr, "susp: %s: %s\n", pvtcAlvo, std::strerror(errno));
        return 2;
    }
    // The log is put in place when the searches end (see PLT_AbreSaida).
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

    RODAS tRodas;
    if (!AJU_CarregaRodas(tRodas)) {
        PLT_AbandonaSaida(pSaidaLog);
        return 1;
    }
    const CHAOS tTreino = AJU_Chaos(p, p.tTreino, tConfig, tRodas);

    // SIGINT or SIGTERM ends the searches at the next unit, the best table so far kept (a share
    // then writes no part); a second one ends the program at once. The page's module has no
    // signals.
    PLT_TrataSinais(true);

    // The searches in order, each on every thread; a share runs only its own.
    int64_t lIni = 0, lFim = p.iReinicios;
    if (p.tFatia.iN > 0) LOT_Faixa(p.iReinicios, p.tFatia.iI, p.tFatia.iN, lIni, lFim);
    // A share keeps every evaluation for its part; one process writes them as they come.
    const bool bLog = p.tFatia.iN > 0;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<AJU_REINICIO> vt(static_cast<size_t>(lFim - lIni));
    int64_t lAvaliacoes = 0;
    for (int64_t k = lIni; k < lFim; ++k) {
        AJU_REINICIO& r = vt[static_cast<size_t>(k - lIni)];
        AJU_Busca(p, tTreino, tInicio, static_cast<int>(k), bLog, pLog, lAvaliacoes, r);
        lAvaliacoes += r.lAvaliacoes;
    }
    const double dSegundos = Segundos(t0);
    fprintf(stderr, "susp: tune: %lld avaliacoes em %.1f s (%.0f por segundo)\n",
            static_cast<long long>(lAvaliacoes), dSegundos,
            dSegundos > 0 ? static_cast<double>(lAvaliacoes) / dSegundos : 0.0);

    int iStatus = 0;
    if (pSaidaLog && PLT_ConfirmaSaida(pSaidaLog) != 0) {
        fprintf(stderr, "susp: %s: %s\n", p.pvtcLog, std::strerror(errno));
        iStatus = 1;
    }
    AJU_PARAMS pFim = p;
    pFim.pvtcLog = nullptr;  // written already
    if (p.tFatia.iN > 0) {
        iStatus = AJU_GravaParte(p, tConfig, tInicio, vt, static_cast<int>(lIni),
                                 LOT_Comando(argc, argv));
    } else {
        const int iFim = AJU_Conclui(pFim, tConfig, tInicio, vt, tRodas);
        if (iFim != 0) iStatus = iFim;
    }
    AJU_LiberaRodas(tRodas);
    // A signal that came once the searches were over (while the outputs or the report were
    // written) ends the program now, with its status.
    PLT_SinaisImediatos();
    return PLT_StatusSinal(iStatus);
}
