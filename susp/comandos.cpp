// The command step at the end of every frame: the pause wait and the single-key commands.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"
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

// The pointer edits not yet undone, oldest first: the rule and the output set it had before.
struct EDICAO {
    int ixAcel, ixPos;
    int16_t iAntes;
};
std::vector<EDICAO> vtEdicoes;

void Minusculas(std::string& s, const char* pvtc) {
    for (; *pvtc; ++pvtc)
        s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*pvtc))));
}

// A pointer event becomes the keys of the "a" command it stands for, put at the front of the
// queue: the key "a" and the line "acel,pos,val" with its line end. A click moves the rule to
// the next output set (MME, ME, I, MA, MMA, then MME again), a backward click to the one
// before; the undo puts back what the last pointer edit found. false when there is nothing to
// undo, or a value to put back that has no name (from a loaded file): no command then.
bool TeclasDoPonteiro(int iEvento) {
    int ixAcel, ixPos, iValor;
    if (iEvento == kPLT_Desfaz) {
        if (vtEdicoes.empty()) return false;
        const EDICAO t = vtEdicoes.back();
        vtEdicoes.pop_back();
        ixAcel = t.ixAcel;
        ixPos = t.ixPos;
        iValor = t.iAntes;
        if (iValor < 0 || iValor > 4) return false;
    } else {
        const int iCelula = (iEvento - kPLT_Ponteiro) / 2;
        const bool bParaTras = (iEvento - kPLT_Ponteiro) % 2 != 0;
        ixAcel = iCelula / 5;
        ixPos = iCelula % 5;
        const int16_t iAntes = vtiRegras[ixAcel][ixPos];
        // A value outside 0..4 (a loaded file's) steps as if it stood before MME.
        const int iBase = iAntes >= 0 && iAntes <= 4 ? iAntes : (bParaTras ? 0 : 4);
        iValor = (iBase + (bParaTras ? 4 : 1)) % 5;
        vtEdicoes.push_back(EDICAO{ixAcel, ixPos, iAntes});
    }
    std::string vtcTeclas = "a";
    Minusculas(vtcTeclas, pvtcConj[ixAcel]);
    vtcTeclas.push_back(',');
    Minusculas(vtcTeclas, pvtcConj[ixPos]);
    vtcTeclas.push_back(',');
    Minusculas(vtcTeclas, pvtcForcas[iValor]);
    vtcTeclas.push_back('\n');
    PLT_PoeNaFrente(vtcTeclas.data(), vtcTeclas.size());
    return true;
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
            const int iPonteiro = PLT_TiraPonteiro();
            if (iPonteiro >= 0 && !TeclasDoPonteiro(iPonteiro)) {
                e.iTemp = 0;  // nothing to undo: a key of no command
            } else {
                e.iTemp = NUM_I16(getch());
                if (!ExecutaTecla(e)) return false;
            }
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
