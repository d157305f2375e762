// The demo: its command line, graphics, the ground rings, one run, and the exit status.
#include <cerrno>
#if !defined(__wasi__)
#include <csignal>  // WebAssembly has no signals, nor pipes to lose
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "analise/figuras.h"
#include "analise/saida.h"
#include "graph/graph.h"
#include "graph/platform/sdl/janela.h"
#include "inspetor/inspetor.h"
#include "opcoes/opcoes.h"
#include "programa/programa.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"
// The web page (SUSP_SO_DEMO) carries the demo alone: no recording.
#if !defined(SUSP_SO_DEMO)
#include "gravacao/gravacao.h"
#endif

namespace {

#if defined(__wasi__)
constexpr bool kPaginaMostraLado = true;
#else
constexpr bool kPaginaMostraLado = false;
#endif

// The inspector's options: --inspect (beside the demo in the window), --inspect-png FILE.
struct OPCOESINSPETOR {
    bool bJanela = false;
    const char* pvtcPng = nullptr;
};

struct OPCOES {
    OPCOESINSPETOR tInspetor;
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

const OPC_OPCAO vtOpcoes[] = {
    OPC_Sinal<&OPCOES::bHeadless>("--headless",
                                  "sem janela: tela em memoria, relogio virtual, teclas de --keys"),
    OPC_Entrada<&OPCOES::pvtcRoteiro>(
        "--keys", "ARQ", "roteiro de entrada, com --headless (- para a entrada padrao)"),
    OPC_Sinal<&OPCOES::bLote>("--batch",
                              "so a simulacao, sem tela nem console, como --headless com o\n"
                              "roteiro '0 p': pede --frames"),
    OPC_Saida<&OPCOES::pvtcTraco>("--trace", "ARQ", "uma linha CSV por quadro"),
    OPC_Saida<&OPCOES::pvtcRelatorio>("--report", "ARQ.json",
                                      "ao final, os indices de conforto e curso da rodada"),
    OPC_Quadros<&OPCOES::lQuadros>("encerra logo apos a linha do quadro N"),
    OPC_Saida<&OPCOES::pvtcTela>("--screenshot", "ARQ", "ao final, a tela como PNG 640 x 480"),
    OPC_Saida<&OPCOES::pvtcTexto>("--text", "ARQ", "ao final, as 30 linhas do console"),
    OPC_Saida<&OPCOES::pvtcGravacao>("--record", "ARQ.gif",
                                     "grava a rodada como GIF animado, uma imagem por quadro"),
    OPC_Semente<&OPCOES::tMotor>(),
    OPC_Velocidade<&OPCOES::tMotor>(),
    OPC_Chao<&OPCOES::tMotor>(),
    OPC_Plano<&OPCOES::tMotor>(),
    OPC_Regras<&OPCOES::tMotor>(),
    OPC_Convencional<&OPCOES::tMotor>(),
    OPC_Sinal<&OPCOES::tInspetor, &OPCOESINSPETOR::bJanela>(
        "--inspect", "o inspetor do controlador ao lado da demonstracao, na janela"),
    OPC_Saida<&OPCOES::tInspetor, &OPCOESINSPETOR::pvtcPng>(
        "--inspect-png", "ARQ", "ao final, a imagem do inspetor como PNG 640 x 480"),
};

}  // namespace

const OPC_COMANDO tPRG_Demo = {
    nullptr,
    "[opcoes]\nSUBCOMANDO [opcoes]   (susp SUBCOMANDO --help)",
    "Sem opcoes abre a janela e roda a demonstracao com os sprites do diretorio atual.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    nullptr,
    0,
    nullptr,
    PRG_ListaSubcomandos,
};

namespace {

// -1 to run, else the status to end with (the reason printed).
int LeOpcoes(int argc, char** argv, OPCOES& o) {
    if (const int r = OPC_Le(tPRG_Demo, argc, argv, &o); r >= 0) return r;
    // The window takes its keys from the keyboard; a script drives the virtual clock only.
    if (o.pvtcRoteiro && !o.bHeadless)
        return OPC_ErroUso(tPRG_Demo, "--keys so vale com --headless");
    if (o.bLote && (o.bHeadless || o.pvtcRoteiro || o.pvtcTela || o.pvtcTexto || o.pvtcGravacao ||
                    o.tInspetor.bJanela || o.tInspetor.pvtcPng)) {
        return OPC_ErroUso(tPRG_Demo, "--batch nao tem tela, console nem teclas");
    }
    if (o.bLote && o.lQuadros == 0) return OPC_ErroUso(tPRG_Demo, "--batch pede --frames N");
    return -1;
}

// The run's output files, each opened (and so checked) before the run and put in place after
// it, also after a run that failed (they show what happened). Until then the files there before
// keep what they held.
struct SAIDAS {
    PLT_SAIDA* pTraco = nullptr;
    PLT_SAIDA* pTela = nullptr;
    PLT_SAIDA* pTexto = nullptr;
    PLT_SAIDA* pInspetor = nullptr;  // --inspect-png
};

bool AbreUma(const char* pvtcArq, PLT_SAIDA*& pSaida) {
    if (!pvtcArq) return true;
    pSaida = PLT_AbreSaida(pvtcArq);
    if (pSaida) return true;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return false;
}

// 1 when the output could not be written, with its path and reason on stderr.
int ConfirmaUma(const char* pvtcArq, PLT_SAIDA*& pSaida) {
    if (!pSaida) return 0;
    PLT_SAIDA* p = pSaida;
    pSaida = nullptr;
    if (PLT_ConfirmaSaida(p) == 0) return 0;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return 1;
}

// The screen or the console as the run left it, into its output (not yet put in place): 0, or
// the reason it could not be written, the output then given up.
int GravaFinal(PLT_SAIDA*& pSaida, int (*pfnGrava)(FILE*)) {
    if (!pSaida || pfnGrava(PLT_FluxoSaida(pSaida)) == 0) return 0;
    const int iErro = errno;
    PLT_AbandonaSaida(pSaida);
    pSaida = nullptr;
    return iErro;
}

// 1 when iErro says the output could not be written, with its path and reason on stderr.
int RelataFinal(const char* pvtcArq, int iErro) {
    if (iErro == 0) return 0;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(iErro));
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
int RodaLote(const OPCOES& o, const CONFIGMOTOR& tConfig, const int16_t vtiTabela[5][5],
             FILE* pTraco, ACUMFIGURAS* pAcum) {
    IMAGEMGRF* pRoda0 = GRF_LerBMP("pneu0.bmp");
    IMAGEMGRF* pRoda1 = GRF_LerBMP("pneu1.bmp");
    int iStatus = 0;
    if (!pRoda0 || !pRoda1) {
        iStatus = 1;
    } else {
        const OBSERVADOR tObs = pAcum ? OBSERVADOR{AcumulaFiguras, pAcum} : OBSERVADOR{};
        if (MOT_Simula(tConfig, vtiTabela, RODAS{pRoda0, pRoda1}, o.lQuadros, pTraco, tObs,
                       PLT_PedidoParar()) != 0) {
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

// --record: opened before the run (false: the path cannot be written, said why), closed after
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

void InspetorQuadro(void* pCtx, const AMOSTRA& a) {
    INS_Quadro(*static_cast<INSPETOR*>(pCtx), a);
}

// The inspector's picture as the run left it, into its output (not yet put in place): 0, or the
// reason it could not be written, the output then given up. The page has no PNG: ENOTSUP there.
int GravaInspetor(INSPETOR& t, PLT_SAIDA*& pSaida) {
    if (!pSaida) return 0;
    INS_Desenha(t);
    if (INS_GravaPng(PLT_FluxoSaida(pSaida), t) == 0) return 0;
    const int iErro = errno;
    PLT_AbandonaSaida(pSaida);
    pSaida = nullptr;
    return iErro;
}

int RodaDemo(const OPCOES& o, const CONFIGMOTOR& tConfig, const int16_t vtiTabela[5][5],
             SAIDAS& tSaidas, ACUMFIGURAS* pAcum, GRAVACAO* pGravacao) {
    // The program-wide start state, before the ground is built from it.
    std::memcpy(vtiRegras, vtiTabela, sizeof vtiRegras);
    SementeChao(tConfig.uSemente);
    iChaoMinComp = tConfig.iChaoMinComp;
    iChaoVertVar = tConfig.iChaoVertVar;

    OPCOESANIMA tAnima;
    tAnima.pTraco = tSaidas.pTraco ? PLT_FluxoSaida(tSaidas.pTraco) : nullptr;
    tAnima.lQuadros = o.lQuadros;
    tAnima.iDivVel = tConfig.iDivVel;
    tAnima.bPlano = tConfig.bPlano;
    tAnima.bConvencional = tConfig.bConvencional;
    if (pAcum) tAnima.vtObservadores[0] = OBSERVADOR{AcumulaFiguras, pAcum};
    if (pGravacao) tAnima.vtObservadores[1] = OBSERVADOR{GravaQuadro, pGravacao};
    std::unique_ptr<INSPETOR> pInspetor;  // about a megabyte: kept off the stack
    if (o.tInspetor.pvtcPng || o.tInspetor.bJanela) {
        pInspetor = std::make_unique<INSPETOR>();
        MOT_LigaInspecao(true);
        tAnima.vtObservadores[2] = OBSERVADOR{InspetorQuadro, pInspetor.get()};
        // The page shows it beside its canvas in its scripted (headless) run too.
        if (o.tInspetor.bJanela && (!o.bHeadless || kPaginaMostraLado)) {
            PLT_PoeLado(INS_Lado(*pInspetor));
        }
    }

    if (GRF_inicio("g:\\vorda\\bgi") != 0) return 1;
    if (IniciaChao() != 0) {
        closegraph();
        fputs("Faltou memoria gerando chao.\r\n", stdout);
        return 1;
    }
    int iStatus = Anima(tAnima);
    if (PLT_Lado() != nullptr) PLT_MostraLado();

    // The screen and the console as the run left them.
    const int iErroTela = GravaFinal(tSaidas.pTela, PLT_GravaTela);
    const int iErroTexto = GravaFinal(tSaidas.pTexto, PLT_GravaTexto);
    closegraph();
    PLT_PoeLado(nullptr);
    const int iErroInspetor = pInspetor ? GravaInspetor(*pInspetor, tSaidas.pInspetor) : 0;
    if ((RelataFinal(o.pvtcTela, iErroTela) | RelataFinal(o.pvtcTexto, iErroTexto) |
         RelataFinal(o.tInspetor.pvtcPng, iErroInspetor)) != 0) {
        iStatus = 1;
    }
    return iStatus;
}

// Every input of the run, read before any output is touched: the rules file, the ground, the
// input script. 0, or 2 when one of them is refused (said why).
int LeEntradas(const OPCOES& o, CONFIGMOTOR& tConfig, int16_t vtiTabela[5][5]) {
    if (PreparaInicio(o.tMotor, tConfig, vtiTabela) != 0) return 2;
    if (o.bLote) return 0;
    if (o.bHeadless) {
        PLT_UsaHeadless();
    } else {
        PLT_RegistraJanela();
    }
    if (o.pvtcRoteiro && PLT_CarregaRoteiro(o.pvtcRoteiro) != 0) return 2;
    return 0;
}

// One run from its checked inputs to its outputs in place. A signal ends it as the key "q"
// would, its outputs written whole, with 128 + the signal's number.
int Roda(const OPCOES& o, const CONFIGMOTOR& tConfig, const int16_t vtiTabela[5][5]) {
    // The report is written whole when the run ends; a run that fails leaves none.
    if (o.pvtcRelatorio && !SAI_PodeEscrever(o.pvtcRelatorio)) return 2;
    SAIDAS tSaidas;
    GRAVACAO* pGravacao = nullptr;
    if (!AbreUma(o.pvtcTraco, tSaidas.pTraco) || !AbreUma(o.pvtcTela, tSaidas.pTela) ||
        !AbreUma(o.pvtcTexto, tSaidas.pTexto) || !AbreUma(o.tInspetor.pvtcPng, tSaidas.pInspetor) ||
        !AbreGravacao(o.pvtcGravacao, pGravacao)) {
        PLT_AbandonaSaida(tSaidas.pTraco);
        PLT_AbandonaSaida(tSaidas.pTela);
        PLT_AbandonaSaida(tSaidas.pTexto);
        PLT_AbandonaSaida(tSaidas.pInspetor);
        return 2;
    }

    PLT_TrataSinais(true);
    ACUMFIGURAS tAcum;
    ACUMFIGURAS* pAcum = o.pvtcRelatorio ? &tAcum : nullptr;
    int iStatus = o.bLote
                      ? RodaLote(o, tConfig, vtiTabela,
                                 tSaidas.pTraco ? PLT_FluxoSaida(tSaidas.pTraco) : nullptr, pAcum)
                      : RodaDemo(o, tConfig, vtiTabela, tSaidas, pAcum, pGravacao);
    if (ConfirmaUma(o.pvtcTraco, tSaidas.pTraco) != 0) iStatus = 1;
    if (ConfirmaUma(o.pvtcTela, tSaidas.pTela) != 0) iStatus = 1;
    if (ConfirmaUma(o.pvtcTexto, tSaidas.pTexto) != 0) iStatus = 1;
    if (ConfirmaUma(o.tInspetor.pvtcPng, tSaidas.pInspetor) != 0) iStatus = 1;
    if (!FechaGravacao(o.pvtcGravacao, pGravacao)) iStatus = 1;
    if (pAcum && iStatus == 0 && SAI_Grava(o.pvtcRelatorio, EscreveRelatorio, pAcum) != 0) {
        iStatus = 1;
    }
    PLT_SinaisImediatos();
    return PLT_StatusSinal(iStatus);
}

}  // namespace

int PRG_Demo(int argc, char** argv) {
    OPCOES o;
    if (const int r = LeOpcoes(argc, argv, o); r >= 0) return r;
        // A reader that went away (a closed pipe) costs its copy of the text, never the run: the
        // write fails with EPIPE and is dropped.
#if !defined(__wasi__)
    std::signal(SIGPIPE, SIG_IGN);
#endif

    CONFIGMOTOR tConfig;
    int16_t vtiTabela[5][5];
    if (LeEntradas(o, tConfig, vtiTabela) != 0) return 2;
    return Roda(o, tConfig, vtiTabela);
}
