// The entry: the subcommands, the demo's command line, graphics, the ground rings, one run, and
// the exit status.
#include <cerrno>
#if !defined(__wasi__)
#include <csignal>  // WebAssembly has no signals, nor pipes to lose
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analise/figuras.h"
#include "analise/saida.h"
#include "graph/graph.h"
#include "graph/platform/sdl/janela.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/opcoes.h"
#include "susp/susp.h"
// The web page (SUSP_SO_DEMO) carries the demo alone: no subcommands, no recording.
#if !defined(SUSP_SO_DEMO)
#include "analise/ajuste.h"
#include "analise/avalia.h"
#include "analise/compara.h"
#include "analise/junta.h"
#include "exporta/exporta.h"
#include "exporta/gravacao.h"
#include "graficos/graficos.h"
#endif

namespace {

constexpr const char* kVersao = "susp 1.0.0";

// Each subcommand is one entry function over the same core, in a folder of its own.
struct SUBCOMANDO {
    const char* pvtcNome;
    int (*pfnEntrada)(int argc, char** argv);  // argv[0] is the subcommand's name
    const char* pvtcResumo;
};

const SUBCOMANDO vtSubcomandos[] = {
#if !defined(SUSP_SO_DEMO)
    {"compare", CMP_Comando, "compara tabelas de regras e a suspensao convencional no mesmo chao"},
    {"tune", AJU_Comando, "procura a tabela de regras de viagem mais suave"},
    {"eval", AVA_Comando, "os indices de tabelas de regras lidas da entrada, uma por linha"},
    {"merge", JUN_Comando, "junta as partes de compare ou tune rodados em --shard I/N"},
    {"export", EXP_Comando, "o controlador fuzzy em FLL, FCL ou FIS"},
    {"plot", GRA_Comando, "graficos: superficie de controle, conjuntos, uma rodada (PNG/SVG)"},
#endif
    {nullptr, nullptr, nullptr},
};

void Uso(FILE* pArq) {
    fputs(
        "Uso: susp [opcoes]\n"
        "     susp SUBCOMANDO [opcoes]   (susp SUBCOMANDO --help)\n"
        "Sem opcoes abre a janela e roda a demonstracao com os sprites do diretorio atual.\n"
        "  --headless         sem janela: tela em memoria, relogio virtual, teclas de --keys\n"
        "  --keys ARQ         roteiro de entrada, com --headless (- para a entrada padrao)\n"
        "  --batch            so a simulacao, sem tela nem console, como --headless com o\n"
        "                     roteiro '0 p': pede --frames\n"
        "  --trace ARQ        uma linha CSV por quadro\n"
        "  --report ARQ.json  ao final, os indices de conforto e curso da rodada\n"
        "  --frames N         encerra logo apos a linha do quadro N\n"
        "  --screenshot ARQ   ao final, a tela como PNG 640 x 480\n"
        "  --text ARQ         ao final, as 30 linhas do console\n"
        "  --record ARQ.gif   grava a rodada como GIF animado, uma imagem por quadro\n",
        pArq);
    fputs(pvtcOPC_UsoMotor, pArq);
    fputs("  --help, --version  mostra e sai\n", pArq);
    bool bTitulo = false;
    for (const SUBCOMANDO& s : vtSubcomandos) {
        if (!s.pvtcNome) continue;
        if (!bTitulo) fputs("Subcomandos:\n", pArq);
        bTitulo = true;
        fprintf(pArq, "  %-18s %s\n", s.pvtcNome, s.pvtcResumo);
    }
}

struct OPCOES {
    bool bHeadless = false;
    bool bLote = false;
    const char* pvtcRoteiro = nullptr;
    const char* pvtcTraco = nullptr;
    const char* pvtcRelatorio = nullptr;
    const char* pvtcTela = nullptr;
    const char* pvtcTexto = nullptr;
    const char* pvtcGravacao = nullptr;
    int32_t lQuadros = 0;
    OPCOESMOTOR tMotor;
};

// 0 to run, 1 for --help/--version (already printed), 2 for a bad command line.
int LeOpcoes(int argc, char** argv, OPCOES& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool bTemValor = i + 1 < argc;
        int64_t l = 0;
        if (const int r = OPC_LeMotor(argc, argv, i, o.tMotor); r != 0) {
            if (r < 0) {
                Uso(stderr);
                return 2;
            }
        } else if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 1;
        } else if (std::strcmp(a, "--version") == 0) {
            puts(kVersao);
            return 1;
        } else if (std::strcmp(a, "--headless") == 0) {
            o.bHeadless = true;
        } else if (std::strcmp(a, "--batch") == 0) {
            o.bLote = true;
        } else if (std::strcmp(a, "--keys") == 0 && bTemValor) {
            o.pvtcRoteiro = argv[++i];
        } else if (std::strcmp(a, "--trace") == 0 && bTemValor) {
            o.pvtcTraco = argv[++i];
        } else if (std::strcmp(a, "--report") == 0 && bTemValor) {
            o.pvtcRelatorio = argv[++i];
        } else if (std::strcmp(a, "--screenshot") == 0 && bTemValor) {
            o.pvtcTela = argv[++i];
        } else if (std::strcmp(a, "--text") == 0 && bTemValor) {
            o.pvtcTexto = argv[++i];
        } else if (std::strcmp(a, "--record") == 0 && bTemValor) {
            o.pvtcGravacao = argv[++i];
        } else if (std::strcmp(a, "--frames") == 0 && bTemValor &&
                   OPC_LeInteiro(argv[i + 1], 1, INT32_MAX, l) && argv[i + 1][0] != '+') {
            o.lQuadros = static_cast<int32_t>(l);
            ++i;
        } else {
            fprintf(stderr, "susp: opcao invalida ou sem valor: %s\n", a);
            Uso(stderr);
            return 2;
        }
    }
    // The window takes its keys from the keyboard; a script drives the virtual clock only.
    if (o.pvtcRoteiro && !o.bHeadless) {
        fputs("susp: --keys so vale com --headless\n", stderr);
        Uso(stderr);
        return 2;
    }
    if (o.bLote && (o.bHeadless || o.pvtcRoteiro || o.pvtcTela || o.pvtcTexto || o.pvtcGravacao)) {
        fputs("susp: --batch nao tem tela, console nem teclas\n", stderr);
        Uso(stderr);
        return 2;
    }
    if (o.bLote && o.lQuadros == 0) {
        fputs("susp: --batch pede --frames N\n", stderr);
        Uso(stderr);
        return 2;
    }
    return 0;
}

FILE* AbreSaida(const char* pvtcArq) {
    FILE* pArq = std::fopen(pvtcArq, "w");
    if (!pArq) fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return pArq;
}

int FechaSaida(FILE* pArq, const char* pvtcArq) {
    if (!pArq) return 0;
    const bool bErro = std::ferror(pArq) != 0;
    if (std::fclose(pArq) != 0 || bErro) {
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}

// An output written when the run ends (--screenshot, --text): opened before the run, so that a
// path that cannot be created stops the program before anything runs.
struct SAIDAFINAL {
    const char* pvtcNome = nullptr;
    FILE* pArq = nullptr;
    int iErro = 0;  // after TerminaSaida: 0 written, else why not
};

bool AbreSaidaFinal(SAIDAFINAL& s) {
    if (!s.pvtcNome) return true;
    s.pArq = std::fopen(s.pvtcNome, "wb");
    if (s.pArq) return true;
    fprintf(stderr, "susp: %s: %s\n", s.pvtcNome, std::strerror(errno));
    return false;
}

void TerminaSaida(SAIDAFINAL& s, int (*pfnGrava)(FILE*)) {
    if (!s.pArq) return;
    if (pfnGrava(s.pArq) != 0) s.iErro = errno;
    if (std::fclose(s.pArq) != 0 && s.iErro == 0) s.iErro = errno;
    s.pArq = nullptr;
}

// 1 when the output could not be written, with its path and reason on stderr.
int RelataSaida(const SAIDAFINAL& s) {
    if (s.iErro == 0) return 0;
    fprintf(stderr, "susp: %s: %s\n", s.pvtcNome, std::strerror(s.iErro));
    return 1;
}

void AcumulaFiguras(void* pCtx, const AMOSTRA& a) {
    FIG_Acumula(*static_cast<ACUMFIGURAS*>(pCtx), a);
}

int EscreveRelatorio(FILE* pArq, const void* pAcum) {
    return FIG_EscreveRelatorio(pArq, *static_cast<const ACUMFIGURAS*>(pAcum));
}

// The start of the run as the engine options ask: the rules file's table and ground parameters,
// unless --ground gives these. 0, or 2 when the file cannot be loaded.
int PreparaInicio(const OPCOESMOTOR& tMotor, CONFIGMOTOR& tConfig, int16_t vtiTabela[5][5]) {
    tConfig = tMotor.tConfig;
    std::memcpy(vtiTabela, vtiRegras, sizeof vtiRegras);
    if (tMotor.pvtcRegras && OPC_CarregaRegras(tMotor.pvtcRegras, vtiTabela, tConfig.iChaoMinComp,
                                               tConfig.iChaoVertVar) != 0) {
        return 2;
    }
    // Said on the command line, the ground parameters win over those of the file.
    if (tMotor.bChao) {
        tConfig.iChaoMinComp = tMotor.tConfig.iChaoMinComp;
        tConfig.iChaoVertVar = tMotor.tConfig.iChaoVertVar;
    }
    return 0;
}

// The simulation alone: every frame computed, nothing drawn, no platform session.
// The figures of the run go to pAcum when it is not null.
int RodaLote(const OPCOES& o, FILE* pTraco, ACUMFIGURAS* pAcum) {
    CONFIGMOTOR tConfig;
    int16_t vtiTabela[5][5];
    if (PreparaInicio(o.tMotor, tConfig, vtiTabela) != 0) return 2;
    IMAGEMGRF* pRoda0 = GRF_LerBMP("pneu0.bmp");
    IMAGEMGRF* pRoda1 = GRF_LerBMP("pneu1.bmp");
    int iStatus = 0;
    if (!pRoda0 || !pRoda1) {
        iStatus = 1;
    } else {
        const OBSERVADOR tObs = pAcum ? OBSERVADOR{AcumulaFiguras, pAcum} : OBSERVADOR{};
        if (MOT_Simula(tConfig, vtiTabela, RODAS{pRoda0, pRoda1}, o.lQuadros, pTraco, tObs) != 0) {
            fputs("Faltou memoria gerando chao.\r\n", stderr);
            iStatus = 1;
        }
    }
    GRF_LiberaBMP(pRoda0);
    GRF_LiberaBMP(pRoda1);
    return iStatus;
}

#if !defined(SUSP_SO_DEMO)
// The recording takes the screen as each frame left it.
void GravaQuadro(void* pCtx, const AMOSTRA& a) {
    uint32_t vtuMarcas[640];
    PLT_PegaMarcas(kPLT_LeitorGravacao, vtuMarcas);
    GRV_Quadro(static_cast<GRAVACAO*>(pCtx), PLT_TelaColunas(), vtuMarcas, a.iDifInst);
}

// --record: opened before the run (false: the path cannot be created, said why), closed after
// (false: the file could not be written, said why).
bool AbreGravacao(const char* pvtcArq, GRAVACAO*& pGravacao) {
    if (!pvtcArq) return true;
    pGravacao = GRV_Abre(pvtcArq);
    if (pGravacao) return true;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return false;
}
bool FechaGravacao(const char* pvtcArq, GRAVACAO* pGravacao) {
    if (!pGravacao || GRV_Fecha(pGravacao) == 0) return true;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return false;
}
#else
struct GRAVACAO;
void GravaQuadro(void*, const AMOSTRA&) {}
bool AbreGravacao(const char* pvtcArq, GRAVACAO*&) {
    if (pvtcArq) fputs("susp: --record nao existe nesta versao\n", stderr);
    return !pvtcArq;
}
bool FechaGravacao(const char*, GRAVACAO*) {
    return true;
}
#endif

int RodaDemo(const OPCOES& o, FILE* pTraco, ACUMFIGURAS* pAcum, GRAVACAO* pGravacao) {
    CONFIGMOTOR tConfig;
    int16_t vtiTabela[5][5];
    if (PreparaInicio(o.tMotor, tConfig, vtiTabela) != 0) return 2;

    if (o.bHeadless) {
        PLT_UsaHeadless();
    } else {
        PLT_RegistraJanela();
    }
    if (o.pvtcRoteiro && PLT_CarregaRoteiro(o.pvtcRoteiro) != 0) return 2;

    // The program-wide start state, before the ground is built from it.
    std::memcpy(vtiRegras, vtiTabela, sizeof vtiRegras);
    SementeChao(tConfig.uSemente);
    iChaoMinComp = tConfig.iChaoMinComp;
    iChaoVertVar = tConfig.iChaoVertVar;

    OPCOESANIMA tAnima;
    tAnima.pTraco = pTraco;
    tAnima.lQuadros = o.lQuadros;
    tAnima.iDivVel = tConfig.iDivVel;
    tAnima.bPlano = tConfig.bPlano;
    tAnima.bConvencional = tConfig.bConvencional;
    if (pAcum) tAnima.vtObservadores[0] = OBSERVADOR{AcumulaFiguras, pAcum};
    if (pGravacao) tAnima.vtObservadores[1] = OBSERVADOR{GravaQuadro, pGravacao};
    SAIDAFINAL tTela, tTexto;
    tTela.pvtcNome = o.pvtcTela;
    tTexto.pvtcNome = o.pvtcTexto;
    if (!AbreSaidaFinal(tTela) || !AbreSaidaFinal(tTexto)) return 2;

    if (GRF_inicio("g:\\vorda\\bgi") != 0) return 1;
    if (IniciaChao() != 0) {
        closegraph();
        fputs("Faltou memoria gerando chao.\r\n", stdout);
        return 1;
    }
    int iStatus = Anima(tAnima);

    // The screen and the console as the run left them.
    TerminaSaida(tTela, PLT_GravaTela);
    TerminaSaida(tTexto, PLT_GravaTexto);
    closegraph();
    if ((RelataSaida(tTela) | RelataSaida(tTexto)) != 0) iStatus = 1;
    return iStatus;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-') {
        for (const SUBCOMANDO& s : vtSubcomandos) {
            if (s.pvtcNome && std::strcmp(argv[1], s.pvtcNome) == 0) {
                return s.pfnEntrada(argc - 1, argv + 1);
            }
        }
        fprintf(stderr, "susp: subcomando desconhecido: %s\n", argv[1]);
        Uso(stderr);
        return 2;
    }

    OPCOES o;
    if (const int r = LeOpcoes(argc, argv, o); r != 0) return r == 1 ? 0 : 2;
        // A reader that went away (a closed pipe) costs its copy of the text, never the run: the
        // write fails with EPIPE and is dropped.
#if !defined(__wasi__)
    std::signal(SIGPIPE, SIG_IGN);
#endif

    // The report is written whole when the run ends; a run that fails leaves none.
    if (o.pvtcRelatorio && !SAI_PodeEscrever(o.pvtcRelatorio)) return 2;
    FILE* pTraco = nullptr;
    if (o.pvtcTraco && !(pTraco = AbreSaida(o.pvtcTraco))) return 2;
    GRAVACAO* pGravacao = nullptr;
    if (!AbreGravacao(o.pvtcGravacao, pGravacao)) {
        if (pTraco) std::fclose(pTraco);
        return 2;
    }

    ACUMFIGURAS tAcum;
    ACUMFIGURAS* pAcum = o.pvtcRelatorio ? &tAcum : nullptr;
    int iStatus = o.bLote ? RodaLote(o, pTraco, pAcum) : RodaDemo(o, pTraco, pAcum, pGravacao);
    if (FechaSaida(pTraco, o.pvtcTraco) != 0) iStatus = 1;
    if (!FechaGravacao(o.pvtcGravacao, pGravacao)) iStatus = 1;
    if (pAcum && iStatus == 0 && SAI_Grava(o.pvtcRelatorio, EscreveRelatorio, pAcum) != 0) {
        iStatus = 1;
    }
    return iStatus;
}
