// The command step at the end of every frame: the pause wait and the single-key commands.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

// Looks for a key. Sets bFim when the input is over (script spent, window closed) or a signal
// asked the run to end: the run then ends here as after "q", without the blanking a key would
// bring.
bool TeclaEsperando(bool& bFim) {
    if (PLT_Sinal() != 0) {
        bFim = true;
        return false;
    }
    if (kbhit()) return true;
    bFim = PLT_FimPedido() != 0;
    return false;
}

// Prompt at row 1, one line from standard input into vtcBuf, cut at its first line end.
// false after an empty line, with "Cancelado." shown.
bool LeLinhaComando(ESTADOANIMA& e, const char* pvtcPrompt) {
    gotoxy(1, 1);
    fputs(pvtcPrompt, stdout);
    // At most 254 characters; the rest of a longer line stays for the next line input.
    // At the end of the input the line counts as empty.
    if (!fgets(e.vtcBuf, 255, stdin)) e.vtcBuf[0] = '\0';
    e.pStr = std::strpbrk(e.vtcBuf, "\r\n");
    if (e.pStr) *e.pStr = '\0';
    if (e.vtcBuf[0] == '\0') {
        fputs("Cancelado.", stdout);
        return false;
    }
    return true;
}

// Decimal conversion as the ground-parameter prompts read it: blanks, a sign, digits up to the
// first other character, no digits give 0. Only the low 16 bits are kept, read as signed, and a
// value below 2 becomes 1.
int16_t RegraValor(const char* pvtc) {
    while (std::isspace(static_cast<unsigned char>(*pvtc))) ++pvtc;
    bool bNegativo = false;
    if (*pvtc == '+' || *pvtc == '-') bNegativo = *pvtc++ == '-';
    uint16_t uValor = 0;  // arithmetic modulo 2^16 is all that survives the store
    while (*pvtc >= '0' && *pvtc <= '9') uValor = uint16_t(uValor * 10u + unsigned(*pvtc++ - '0'));
    if (bNegativo) uValor = uint16_t(0u - uValor);
    const int16_t iValor = NUM_I16(uValor);
    return iValor < 2 ? int16_t{1} : iValor;
}

void MostraTabelaSeVisivel(const ESTADOANIMA& e) {
    if (e.iFormato == 0) {
        gotoxy(1, 20);
        MostraRegras();
    }
}

// Carries out one key. false for "q".
bool ExecutaTecla(ESTADOANIMA& e) {
    switch (e.iTemp) {
        case '+':
            e.iDivVel = NUM_I16(e.iDivVel - 1);
            break;
        case '-':
            e.iDivVel = NUM_I16(e.iDivVel + 1);
            break;
        case '*':
            e.iDivVel = NUM_I16(e.iDivVel >> 1);  // arithmetic shift: -1 stays -1
            break;
        case '/':
            e.iDivVel = NUM_I16(e.iDivVel * 2);
            break;
        case 'E':
            e.iIrregular = e.iIrregular ? 0 : 1;
            break;
        case 't':
            e.iTipoSusp = e.iTipoSusp ? 0 : 1;
            gotoxy(1, 1);
            fputs(e.iTipoSusp == 0 ? "Tipo de suspensao: fuzzy\n"
                                   : "Tipo de suspensao: convencional\n",
                  stdout);
            break;
        case 'f':
            e.iFormato = e.iFormato ? 0 : 1;
            MostraTabelaSeVisivel(e);
            break;
        case 'p':
            e.iPausa = e.iPausa ? 0 : 1;
            if (e.iPausa == 1) {
                gotoxy(1, 1);
                fputs("PAUSA", stdout);
            }
            break;
        case 's':
            e.iPausa = 1;
            gotoxy(1, 1);
            fputs("STEP ", stdout);
            break;
        case 'a':
            if (LeLinhaComando(e, "Alterar regra (acel,pos,val): ")) {
                if (!MudaRegra(e.vtcBuf)) fputs("Erro mudando regras.", stdout);
                MostraTabelaSeVisivel(e);
            }
            break;
        case 'l':
            if (LeLinhaComando(e, "Nome do arquivo a carregar: ")) {
                errno = 0;  // the message shows the failed open's text, or "formato invalido"
                if (!LeRegras(e.vtcBuf)) {
                    printf("Erro lendo arquivo '%s': %s\n", e.vtcBuf, TextoErroRegras(errno));
                }
                MostraTabelaSeVisivel(e);
            }
            break;
        case 'S':
            if (LeLinhaComando(e, "Nome do arquivo a salvar: ")) {
                errno = 0;
                if (!SalvaRegras(e.vtcBuf)) {
                    printf("Erro salvando arquivo '%s': %s\n", e.vtcBuf, TextoErroRegras(errno));
                }
            }
            break;
        case 'e':
            if (LeLinhaComando(e, "Novo periodo estavel minimo: "))
                iChaoMinComp = RegraValor(e.vtcBuf);
            break;
        case 'v':
            if (LeLinhaComando(e, "Nova variacao vertical: ")) iChaoVertVar = RegraValor(e.vtcBuf);
            break;
        case 'q':
            return false;
        default:
            break;  // the zero of a key without a character lands here too
    }
    return true;
}

}  // namespace

bool PassoComandos(ESTADOANIMA& e) {
    bool bFim = false;
    for (;;) {
        // While paused the time does not count: the reference follows the clock.
        if (e.iPausa != 0) {
            while (!TeclaEsperando(bFim)) {
                if (bFim) return false;
                PLT_EsperaPausa();
                ftime(&e.tHora);
                e.sMiliAnterior = e.tHora.millitm;
            }
        }
        if (!TeclaEsperando(bFim)) return !bFim;  // no key: the frame ends, no clamp

        gotoxy(1, 1);
        printf("%160s", "");  // blanks text rows 1 and 2

        if (TeclaEsperando(bFim)) {
            e.iTemp = NUM_I16(getch());
            if (!ExecutaTecla(e)) return false;
            if (e.iPausa != 0 && e.iTemp != 's') continue;
        } else if (bFim) {
            return false;
        }

        // Out-of-range speeds are never refused, only brought back before the next frame.
        if (e.iDivVel <= 0) {
            e.iDivVel = 1;
        } else if (e.iDivVel > 500) {
            e.iDivVel = 500;
        }
        return true;
    }
}
