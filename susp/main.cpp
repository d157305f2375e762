// The entry: command line, graphics, the ground rings, one run, and the exit status.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/graph.h"
#include "graph/platform/sdl/janela.h"
#include "susp/susp.h"

namespace {

constexpr const char* kVersao = "susp 1.0.0";

void Uso(FILE* pArq) {
    fputs(
        "Uso: susp [opcoes]\n"
        "Sem opcoes abre a janela e roda a demonstracao com os sprites do diretorio atual.\n"
        "  --headless         sem janela: tela em memoria, relogio virtual, teclas de --keys\n"
        "  --keys ARQ         roteiro de entrada, com --headless (- para a entrada padrao)\n"
        "  --trace ARQ        uma linha CSV por quadro\n"
        "  --frames N         encerra logo apos a linha do quadro N\n"
        "  --screenshot ARQ   ao final, a tela como PNG 640 x 480\n"
        "  --text ARQ         ao final, as 30 linhas do console\n"
        "  --help, --version  mostra e sai\n",
        pArq);
}

struct OPCOES {
    bool bHeadless = false;
    const char* pvtcRoteiro = nullptr;
    const char* pvtcTraco = nullptr;
    const char* pvtcTela = nullptr;
    const char* pvtcTexto = nullptr;
    int32_t lQuadros = 0;
};

bool LeNumero(const char* pvtc, int32_t& lValor) {
    if (!pvtc || *pvtc < '0' || *pvtc > '9') return false;
    char* pFim = nullptr;
    errno = 0;
    const long l = std::strtol(pvtc, &pFim, 10);
    if (errno != 0 || *pFim != '\0' || l < 1 || l > INT32_MAX) return false;
    lValor = static_cast<int32_t>(l);
    return true;
}

// 0 to run, 1 for --help/--version (already printed), 2 for a bad command line.
int LeOpcoes(int argc, char** argv, OPCOES& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool bTemValor = i + 1 < argc;
        if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 1;
        } else if (std::strcmp(a, "--version") == 0) {
            puts(kVersao);
            return 1;
        } else if (std::strcmp(a, "--headless") == 0) {
            o.bHeadless = true;
        } else if (std::strcmp(a, "--keys") == 0 && bTemValor) {
            o.pvtcRoteiro = argv[++i];
        } else if (std::strcmp(a, "--trace") == 0 && bTemValor) {
            o.pvtcTraco = argv[++i];
        } else if (std::strcmp(a, "--screenshot") == 0 && bTemValor) {
            o.pvtcTela = argv[++i];
        } else if (std::strcmp(a, "--text") == 0 && bTemValor) {
            o.pvtcTexto = argv[++i];
        } else if (std::strcmp(a, "--frames") == 0 && bTemValor &&
                   LeNumero(argv[i + 1], o.lQuadros)) {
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
    return 0;
}

// An output written when the run ends (--screenshot, --text): opened before the run, so that a
// path that cannot be created stops the program before anything runs.
struct SAIDAFINAL {
    const char* pvtcNome = nullptr;
    FILE* pArq = nullptr;
    int iErro = 0;  // after TerminaSaida: 0 written, else why not
};

bool AbreSaida(SAIDAFINAL& s) {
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

}  // namespace

int main(int argc, char** argv) {
    OPCOES o;
    if (const int r = LeOpcoes(argc, argv, o); r != 0) return r == 1 ? 0 : 2;
    // A reader that went away (a closed pipe) costs its copy of the text, never the run: the
    // write fails with EPIPE and is dropped.
    std::signal(SIGPIPE, SIG_IGN);

    if (o.bHeadless) {
        PLT_UsaHeadless();
    } else {
        PLT_RegistraJanela();
    }
    if (o.pvtcRoteiro && PLT_CarregaRoteiro(o.pvtcRoteiro) != 0) return 2;

    OPCOESANIMA tAnima;
    tAnima.lQuadros = o.lQuadros;
    if (o.pvtcTraco) {
        tAnima.pTraco = std::fopen(o.pvtcTraco, "w");
        if (!tAnima.pTraco) {
            fprintf(stderr, "susp: %s: %s\n", o.pvtcTraco, std::strerror(errno));
            return 2;
        }
    }
    SAIDAFINAL tTela, tTexto;
    tTela.pvtcNome = o.pvtcTela;
    tTexto.pvtcNome = o.pvtcTexto;
    if (!AbreSaida(tTela) || !AbreSaida(tTexto)) return 2;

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
    if (tAnima.pTraco && std::fclose(tAnima.pTraco) != 0) {
        fprintf(stderr, "susp: %s: %s\n", o.pvtcTraco, std::strerror(errno));
        iStatus = 1;
    }
    return iStatus;
}
