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
#include "exporta/gravacao.h"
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

void InspetorQuadro(void* pCtx, const AMOSTRA& a) {
    INS_Quadro(*static_cast<INSPETOR*>(pCtx), a);
}

// The inspector's picture as the run left it, written whole or not at all (PLT_GravaArquivo).
// 0 done; 1 failed, with the path and the reason on stderr.
int GravaInspetor(INSPETOR& t, const char* pvtcArq) {
#if defined(__wasi__)
    (void)t;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(ENOTSUP));  // no PNG in the page
    return 1;
#else
    INS_Desenha(t);
    char* pBuf = nullptr;
    size_t iTam = 0;
    FILE* pMem = open_memstream(&pBuf, &iTam);
    int iErro = pMem ? 0 : errno;
    if (pMem && INS_GravaPng(pMem, t) != 0) iErro = errno;
    if (pMem && std::fclose(pMem) != 0 && iErro == 0) iErro = errno;
    if (iErro == 0 && PLT_GravaArquivo(pvtcArq, pBuf, iTam) != 0) iErro = errno;
    std::free(pBuf);
    if (iErro == 0) return 0;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(iErro));
    return 1;
#endif
}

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
    if (o.tInspetor.pvtcPng && !SAI_PodeEscrever(o.tInspetor.pvtcPng)) return 2;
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
    TerminaSaida(tTela, PLT_GravaTela);
    TerminaSaida(tTexto, PLT_GravaTexto);
    closegraph();
    PLT_PoeLado(nullptr);
    if ((RelataSaida(tTela) | RelataSaida(tTexto)) != 0) iStatus = 1;
    if (pInspetor && o.tInspetor.pvtcPng && GravaInspetor(*pInspetor, o.tInspetor.pvtcPng) != 0) {
        iStatus = 1;
    }
    return iStatus;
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
