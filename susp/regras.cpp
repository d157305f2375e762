// The rules file, the editing of one rule and the printed rule table. The key commands of the
// run call these between frames; they keep no state of their own.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/platform/plataforma.h"
#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

// ---- Reading ----

// The rules file as a stream with one byte of look-ahead: the reader takes only the bytes of
// what it converts (and the one byte that ends a number), so it needs no more memory for a
// huge file than for a small one and stops on an endless one.
struct LEITOR {
    FILE* pArq;
};

// The separators of the "%d" conversion: CR, LF, blank and tab all count, so either line end
// loads.
bool EhBranco(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool EhDigito(int c) {
    return c >= '0' && c <= '9';
}

// A "%d" conversion into a 16-bit value. EOF when only separators were left before the end of
// the file (or a read failed: ferror tells); 0 when the text there is not a number; 1 when
// converted. Beyond 16 bits the value keeps its low 16 bits, read as signed, whatever the
// count of digits.
int LeInteiro(LEITOR& l, int16_t& iDestino) {
    int c;
    do {
        c = std::getc(l.pArq);
    } while (EhBranco(c));
    if (c == EOF) return EOF;
    const bool bNegativo = c == '-';
    if (c == '-' || c == '+') c = std::getc(l.pArq);
    if (!EhDigito(c)) return 0;  // nothing after a non-number is read
    uint16_t uValor = 0;         // arithmetic modulo 2^16 is all that the store keeps
    while (EhDigito(c)) {
        uValor = static_cast<uint16_t>(uValor * 10u + static_cast<unsigned>(c - '0'));
        c = std::getc(l.pArq);
    }
    if (c != EOF) std::ungetc(c, l.pArq);
    if (bNegativo) uValor = static_cast<uint16_t>(0u - uValor);
    iDestino = NUM_I16(uValor);
    return 1;
}

// A ground parameter taken from the file obeys the rule of the "e" and "v" keys: below 2 it
// becomes 1. A zero or negative period or step would drive the ground out of its band without
// bound.
int16_t ValorParametro(int16_t iValor) {
    return iValor < 2 ? int16_t{1} : iValor;
}

// ---- Writing ----

// The six lines exactly as they land in the file; "\n" ends every line. Returns the length.
int FormataArquivo(char* pvtcTexto, size_t iCap) {
    int iTam = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            iTam += std::snprintf(pvtcTexto + iTam, iCap - static_cast<size_t>(iTam),
                                  j < 4 ? "%d " : "%d\n", vtiRegras[i][j]);
        }
    }
    iTam += std::snprintf(pvtcTexto + iTam, iCap - static_cast<size_t>(iTam), "%d %d\n",
                          iChaoMinComp, iChaoVertVar);
    return iTam;
}

// ---- Editing ----

bool IguaisSemCaixa(const char* a, const char* b) {
    auto minuscula = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (; *a && *b; ++a, ++b) {
        if (minuscula(*a) != minuscula(*b)) return false;
    }
    return *a == *b;
}

// Whole-text comparison, case ignored: the number of the first equal name, or 5 (not found).
int ProcuraNome(const char* pvtcParte, const char* const pvtcNomes[5]) {
    int ix = 0;
    while (ix < 5 && !IguaisSemCaixa(pvtcParte, pvtcNomes[ix])) ++ix;
    return ix;
}

}  // namespace

int16_t LeRegras(const char* pvtcNomeArq) {
    const int iErroAntes = errno;
    FILE* pArq = std::fopen(pvtcNomeArq, "r");
    if (!pArq) return 0;  // errno of the open is left for the caller's message
    LEITOR l{pArq};

    // All or nothing: the values wait here, and the table and the ground parameters change
    // only when the load succeeds, so a bad file never half overwrites the user's table. No
    // range check: an entry outside 0..4 is the inference's concept error.
    int16_t vtiNovas[25];
    bool bTabela = true;
    for (int16_t& iNova : vtiNovas) {
        // The end of the file or a non-number within the table: a failure.
        if (LeInteiro(l, iNova) != 1) {
            bTabela = false;
            break;
        }
    }
    // The two ground parameters; anything after them is never read. The end of the file
    // before the first one is a failure; a single parameter or a non-number is not.
    int iParametros = 0;
    int16_t vtiParametros[2] = {0, 0};
    int16_t iResultado = 0;
    if (bTabela) {
        const int iLido = LeInteiro(l, vtiParametros[0]);
        if (iLido != EOF) iResultado = 1;
        if (iLido == 1) iParametros = LeInteiro(l, vtiParametros[1]) == 1 ? 2 : 1;
    }
    // A read that failed is no format fault: the system's reason stands and nothing changes.
    int iErro = iErroAntes;  // the end of the file or a bad value is no system error
    if (std::ferror(pArq)) {
        iErro = errno != 0 ? errno : EIO;
        iResultado = 0;
    }
    std::fclose(pArq);
    errno = iErro;
    if (iResultado == 0) return 0;

    for (int k = 0; k < 25; ++k) vtiRegras[k / 5][k % 5] = vtiNovas[k];
    if (iParametros >= 1) iChaoMinComp = ValorParametro(vtiParametros[0]);
    if (iParametros >= 2) iChaoVertVar = ValorParametro(vtiParametros[1]);
    return 1;
}

int16_t SalvaRegras(const char* pvtcNomeArq) {
    char vtcTexto[512];  // 27 values of at most 6 characters with their separators
    const int iTam = FormataArquivo(vtcTexto, sizeof vtcTexto);
    return PLT_GravaArquivo(pvtcNomeArq, vtcTexto, static_cast<size_t>(iTam)) == 0 ? 1 : 0;
}

const char* TextoErroRegras(int iErro) {
    return iErro == 0 ? "formato invalido" : std::strerror(iErro);
}

int16_t MudaRegra(char* pvtcBuf) {
    char* pPrimeira = std::strchr(pvtcBuf, ',');
    if (!pPrimeira) return 0;
    *pPrimeira = '\0';
    const int ixAcel = ProcuraNome(pvtcBuf, pvtcConj);
    *pPrimeira = ',';

    char* pSegunda = std::strchr(pPrimeira + 1, ',');
    if (!pSegunda) return 0;
    *pSegunda = '\0';  // not put back: the caller's text ends at the second comma
    const int ixPos = ProcuraNome(pPrimeira + 1, pvtcConj);

    // A value part that does not fit the working text can name no output set: it is refused
    // before the copy instead of overflowing it.
    char vtcValor[100];
    const char* pvtcValor = pSegunda + 1;
    const size_t iTamValor = std::strlen(pvtcValor);
    if (iTamValor >= sizeof vtcValor) return 0;
    std::memcpy(vtcValor, pvtcValor, iTamValor + 1);

    if (ixAcel == 5 || ixPos == 5) return 0;
    if (vtcValor[0] == '\0') return 0;
    const int ixValor = ProcuraNome(vtcValor, pvtcForcas);
    if (ixValor == 5) return 0;
    vtiRegras[ixAcel][ixPos] =
        NUM_I16(ixValor);  // the only write: every 0 leaves the table as it was
    return 1;
}

void MostraRegras() {
    // The bars of the rows stand under the backslash and the bars of the header.
    std::fputs("Regras:\n   \\ NG | NP | Z  | PP | PG  pos\n", stdout);
    for (int i = 0; i < 5; ++i) {
        std::printf("%3.3s", pvtcConj[i]);
        for (int j = 0; j < 5; ++j) {
            const int k = vtiRegras[i][j];
            // An entry outside 0..4 (from a loaded file) has no name: its number takes the
            // name's place, three characters wide while it fits.
            if (k >= 0 && k <= 4) {
                std::printf("| %-3.3s", pvtcForcas[k]);
            } else {
                std::printf("| %-3d", k);
            }
        }
        std::fputs("\n", stdout);
    }
}
