// `susp tune`: its options and its run. The search is in ajuste_busca.cpp, the table's cost in
// ajuste_tabela.cpp, the outputs in ajuste_relatorio.cpp, the parts of a sharded run in
// ajuste_partes.cpp.
#include "analise/ajuste.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/saida.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/opcoes.h"
#include "susp/susp.h"

namespace {

constexpr int kMaxChaos = 1000;
constexpr int32_t kMaxQuadros = 10000000;
constexpr int64_t kOrcamentoPadrao = 4000;
constexpr int kReiniciosPadrao = 4;
constexpr uint32_t kTreinoPadrao = 64;  // grounds 1 .. this

// ---- Options ----

void Uso(FILE* pArq) {
    fprintf(pArq,
            "Uso: susp tune [opcoes] --out ARQ\n"
            "Procura a tabela de regras de menor custo nos chaos de treino e a confere em chaos\n"
            "reservados, que a busca nunca usa.\n"
            "  --out ARQ          grava a melhor tabela como arquivo de regras (obrigatorio)\n"
            "  --rules ARQ        tabela inicial e parametros do chao (a tabela padrao sem ela)\n"
            "  --seeds A-B        sementes dos chaos de treino (1-%u)\n"
            "  --holdout C-D      sementes dos chaos reservados, fora de --seeds (101-108)\n"
            "  --frames N         quadros por chao, 3 a %d (5000)\n"
            "  --speed MS         ms por coluna do chao no inicio, 1 a 500 (10)\n"
            "  --ground E,V       parametros do chao; vale sobre os do arquivo de --rules\n"
            "  --flat             comeca com chao plano\n"
            "  --cost ESPEC       pesos do custo (accel=1), veja abaixo\n"
            "  --budget N         avaliacoes de tabela, 1 a 1000000000 (%lld)\n"
            "  --time S           para apos S segundos, no lugar de --budget: o resultado passa\n"
            "                     a depender da velocidade da maquina\n"
            "  --jobs N           threads, 0 = um por nucleo (0)\n"
            "  --random-seed S    semente da busca, 0 a 18446744073709551615 (1)\n"
            "  --log ARQ          uma linha CSV por avaliacao: tabela e custo\n"
            "  --restarts K       K buscas independentes (%d): a 1a parte da tabela inicial, cada\n"
            "                     outra de um salto dela com semente propria; cada uma com sua\n"
            "                     parcela do orcamento; vale a de menor custo (a 1a entre iguais)\n"
            "  --shard I/N        roda so a parte I de N das buscas e a grava em --part ARQ;\n"
            "  --part ARQ         susp merge PARTE... --out ARQ [--log ARQ] junta as partes\n"
            "  --help             mostra e sai\n"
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
            "Exemplo: susp tune --seeds 1-64 --holdout 101-108 --out afinada.regras\n",
            kTreinoPadrao, kMaxQuadros, static_cast<long long>(kOrcamentoPadrao), kReiniciosPadrao);
}

int Ruim(const char* pvtcOpcao, const char* pvtcValor, const char* pvtcEsperado) {
    OPC_DizValorRuim(pvtcOpcao, pvtcValor, pvtcEsperado);
    return 2;
}

bool SoDigitos(const char* p) {
    if (!p || !*p) return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// "A-B" or "A": seeds 0..4294967295, A <= B, at most kMaxChaos grounds.
bool LeFaixa(const char* pvtc, AJU_FAIXA& f) {
    if (!pvtc) return false;
    std::string s(pvtc);
    const size_t ix = s.find('-');
    const std::string sA = ix == std::string::npos ? s : s.substr(0, ix);
    const std::string sB = ix == std::string::npos ? s : s.substr(ix + 1);
    int64_t lA = 0, lB = 0;
    if (!SoDigitos(sA.c_str()) || !SoDigitos(sB.c_str())) return false;
    if (!OPC_LeInteiro(sA.c_str(), 0, UINT32_MAX, lA)) return false;
    if (!OPC_LeInteiro(sB.c_str(), 0, UINT32_MAX, lB)) return false;
    if (lA > lB || lB - lA + 1 > kMaxChaos) return false;
    f.uIni = static_cast<uint32_t>(lA);
    f.uFim = static_cast<uint32_t>(lB);
    return true;
}

// 0 to run, 1 after --help, 2 for a bad command line (message printed).
int LeParams(int argc, char** argv, AJU_PARAMS& p) {
    bool bTempo = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        int64_t l = 0;
        // Grounds come from --seeds and --holdout; the conventional model has no rules.
        if (std::strcmp(a, "--seed") == 0) {
            fputs("susp: tune: use --seeds A-B e --holdout C-D para escolher os chaos\n", stderr);
            return 2;
        }
        if (std::strcmp(a, "--conventional") == 0) {
            fputs("susp: tune: a suspensao convencional nao usa regras\n", stderr);
            return 2;
        }
        if (const int r = OPC_LeMotor(argc, argv, i, p.tMotor); r != 0) {
            if (r < 0) return 2;
            continue;
        }
        if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 1;
        }
        if (std::strcmp(a, "--seeds") == 0 || std::strcmp(a, "--holdout") == 0) {
            AJU_FAIXA& f = a[2] == 's' ? p.tTreino : p.tReserva;
            if (!LeFaixa(v, f)) return Ruim(a, v, "A-B com 0 <= A <= B, ate 1000 chaos");
        } else if (std::strcmp(a, "--frames") == 0) {
            if (!SoDigitos(v) || !OPC_LeInteiro(v, 3, kMaxQuadros, l)) {
                return Ruim(a, v, "inteiro de 3 a 10000000");
            }
            p.lQuadros = static_cast<int32_t>(l);
        } else if (std::strcmp(a, "--cost") == 0) {
            if (!v || !AJU_LeCusto(v, p.tPesos)) {
                return Ruim(a, v, "NOME=PESO[,NOME=PESO...], veja --help");
            }
            p.sCusto = v;
        } else if (std::strcmp(a, "--budget") == 0) {
            if (!SoDigitos(v) || !OPC_LeInteiro(v, 1, 1000000000, l)) {
                return Ruim(a, v, "inteiro de 1 a 1000000000");
            }
            p.lOrcamento = l;
            p.bOrcamentoDado = true;
        } else if (std::strcmp(a, "--time") == 0) {
            if (!AJU_LeDecimal(v, 0.001, 31536000, p.dTempo) || p.dTempo <= 0) {
                return Ruim(a, v, "segundos, decimal acima de 0");
            }
            bTempo = true;
        } else if (std::strcmp(a, "--jobs") == 0) {
            if (!SoDigitos(v) || !OPC_LeInteiro(v, 0, 4096, l)) {
                return Ruim(a, v, "inteiro de 0 a 4096");
            }
            p.iJobs = static_cast<int>(l);
        } else if (std::strcmp(a, "--random-seed") == 0) {
            errno = 0;
            char* pFim = nullptr;
            const unsigned long long u = SoDigitos(v) ? std::strtoull(v, &pFim, 10) : 0;
            if (!SoDigitos(v) || errno != 0 || *pFim != '\0') {
                return Ruim(a, v, "inteiro de 0 a 18446744073709551615");
            }
            p.uSemente = u;
        } else if (std::strcmp(a, "--out") == 0) {
            if (!v || !*v) return Ruim(a, v, "nome do arquivo de regras");
            p.pvtcSaida = v;
        } else if (std::strcmp(a, "--restarts") == 0) {
            if (!SoDigitos(v) || !OPC_LeInteiro(v, 1, 10000, l)) {
                return Ruim(a, v, "inteiro de 1 a 10000");
            }
            p.iReinicios = static_cast<int>(l);
        } else if (const int r = LOT_LeOpcao("tune", argc, argv, i, p.tFatia); r != 0) {
            if (r < 0) return 2;
            continue;
        } else if (std::strcmp(a, "--log") == 0) {
            if (!v || !*v) return Ruim(a, v, "nome de arquivo");
            p.pvtcLog = v;
        } else {
            fprintf(stderr, "susp: tune: opcao invalida: %s\n", a);
            return 2;
        }
        ++i;
    }
    if (bTempo && p.bOrcamentoDado) {
        fputs("susp: tune: --budget e --time nao valem juntos\n", stderr);
        return 2;
    }
    if (bTempo) p.lOrcamento = INT64_MAX;
    if (!LOT_Confere("tune", p.tFatia)) return 2;
    if (p.tFatia.iN > 0) {
        if (bTempo) {
            fputs("susp: tune: --time nao vale com --shard: as partes nao se juntariam\n", stderr);
            return 2;
        }
        // The outputs are the merge's: a shard writes its part only.
        p.pvtcSaida = nullptr;
        p.pvtcLog = nullptr;
    }
    if (!p.pvtcSaida && p.tFatia.iN == 0) {
        fputs("susp: tune: falta --out ARQ\n", stderr);
        return 2;
    }
    // The held-out grounds must be grounds the search never saw.
    if (p.tTreino.uIni <= p.tReserva.uFim && p.tReserva.uIni <= p.tTreino.uFim) {
        fprintf(stderr, "susp: tune: --holdout %u-%u se sobrepoe a --seeds %u-%u\n",
                p.tReserva.uIni, p.tReserva.uFim, p.tTreino.uIni, p.tTreino.uFim);
        return 2;
    }
    return 0;
}

// Whether SalvaRegras could write pvtcArq: it writes a fresh file beside a regular target and
// renames it into place, so the directory must take new files; anything else (a device, a pipe)
// is written straight. Checked before any work so that a long search never ends in a refusal.
bool PodeGravar(const char* pvtcArq) {
    struct stat t;
    std::string sAlvo = pvtcArq;
    if (stat(pvtcArq, &t) == 0) {
        if (S_ISDIR(t.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (access(pvtcArq, W_OK) != 0) return false;
        if (!S_ISREG(t.st_mode)) return true;
        if (char* pReal = realpath(pvtcArq, nullptr)) {
            sAlvo = pReal;
            std::free(pReal);
        }
    } else if (errno != ENOENT) {
        return false;
    }
    const size_t ix = sAlvo.rfind('/');
    const std::string sDir = ix == std::string::npos ? "." : ix == 0 ? "/" : sAlvo.substr(0, ix);
    return access(sDir.c_str(), W_OK | X_OK) == 0;
}

// ---- Stop request ----

extern "C" void AoInterromper(int) {
    bAJU_Parar = true;
}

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
    if (const int r = LeParams(argc, argv, p); r != 0) {
        if (r == 2) fputs("Uso: susp tune [opcoes] --out ARQ   (susp tune --help)\n", stderr);
        return r == 1 ? 0 : 2;
    }

    // The start: the options, then the rules file with its ground parameters, unless --ground
    // names others.
    CONFIGMOTOR tConfig = p.tMotor.tConfig;
    TABELA tInicio;
    std::memcpy(tInicio.vti, vtiRegras, sizeof tInicio.vti);
    if (p.tMotor.pvtcRegras) {
        int16_t iE = tConfig.iChaoMinComp, iV = tConfig.iChaoVertVar;
        if (OPC_CarregaRegras(p.tMotor.pvtcRegras, tInicio.vti, iE, iV) != 0) return 2;
        if (!p.tMotor.bChao) {
            tConfig.iChaoMinComp = iE;
            tConfig.iChaoVertVar = iV;
        }
        for (int k = 0; k < 25; ++k) {
            const int v = tInicio.vti[k / 5][k % 5];
            if (v < 0 || v > 4) {
                fprintf(stderr, "susp: %s: regra %s,%s = %d fora de 0 a 4\n", p.tMotor.pvtcRegras,
                        pvtcConj[k / 5], pvtcConj[k % 5], v);
                return 2;
            }
        }
    }
    const char* pvtcAlvo = p.tFatia.iN > 0 ? p.tFatia.pvtcParte : p.pvtcSaida;
    if (!PodeGravar(pvtcAlvo)) {
        fprintf(stderr, "susp: %s: %s\n", pvtcAlvo, std::strerror(errno));
        return 2;
    }
    FILE* pLog = nullptr;
    if (p.pvtcLog) {
        pLog = std::fopen(p.pvtcLog, "w");
        if (!pLog) {
            fprintf(stderr, "susp: %s: %s\n", p.pvtcLog, std::strerror(errno));
            return 2;
        }
        fputs("avaliacao,tabela,excesso,batente,custo\n", pLog);
    }

    RODAS tRodas;
    if (!AJU_CarregaRodas(tRodas)) {
        if (pLog) std::fclose(pLog);
        return 1;
    }
    CHAOS tTreino;
    tTreino.tBase = tConfig;
    tTreino.uPrimeira = p.tTreino.uIni;
    tTreino.iChaos = p.tTreino.Chaos();
    tTreino.lQuadros = p.lQuadros;
    tTreino.tRodas = tRodas;

    // Ctrl+C ends the search at the next unit; a second one ends the program as usual.
    struct sigaction tAcao {
    }, tAntiga{};
    tAcao.sa_handler = AoInterromper;
    sigemptyset(&tAcao.sa_mask);
    tAcao.sa_flags = SA_RESETHAND;
    bAJU_Parar = false;
    sigaction(SIGINT, &tAcao, &tAntiga);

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
    sigaction(SIGINT, &tAntiga, nullptr);
    fprintf(stderr, "susp: tune: %lld avaliacoes em %.1f s (%.0f por segundo)\n",
            static_cast<long long>(lAvaliacoes), dSegundos,
            dSegundos > 0 ? static_cast<double>(lAvaliacoes) / dSegundos : 0.0);

    int iStatus = 0;
    if (pLog && std::fclose(pLog) != 0) {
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
    return iStatus;
}
