// The one parser of the command lines, their help texts and the manual page.
#include "opcoes/opcoes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

// Turns argv into the fields of a command's own struct, driven by that command's option table, and
// prints the help text and the troff page from the same table. OPC_Le finds an option with
// Procura, converts its text into an OPC_VALOR with LeValor and hands that to the entry's
// pfnGuarda, which writes the field; after the last argument ConfereSaidas compares the output
// paths. A refused command line goes through Erro, which prints two lines and yields status 2,
// while -1 means go on. OPC_LIDAS keeps what was given, by table index, so it answers only after
// OPC_Le has filled it. The functions at the end load a rules file by way of the rule globals,
// restore those, and check the range of the table.
const char* const pvtcOPC_Versao = "susp 1.0.0";

namespace {

// "susp: compare: " or "susp: " before every message.
void Prefixo(const OPC_COMANDO& c) {
    if (c.pvtcNome) {
        fprintf(stderr, "susp: %s: ", c.pvtcNome);
    } else {
        fputs("susp: ", stderr);
    }
}

// Second line of a usage error. Its result is the exit status, so callers can return it straight
// through Erro.
int Volta(const OPC_COMANDO& c) {
    if (c.pvtcNome) {
        fprintf(stderr, "susp %s --help\n", c.pvtcNome);
    } else {
        fputs("susp --help\n", stderr);
    }
    return 2;
}

// Does the work for both the variadic Erro and OPC_ErroUso. Passing a va_list selects this
// overload, because an exact match wins over an ellipsis.
int Erro(const OPC_COMANDO& c, const char* pvtcFormato, va_list ap) {
    Prefixo(c);
    vfprintf(stderr, pvtcFormato, ap);
    fputc('\n', stderr);
    return Volta(c);
}

// Declared apart from its definition because GCC takes a trailing attribute only on a declaration;
// with it the compiler checks the arguments against the format.
int Erro(const OPC_COMANDO& c, const char* pvtcFormato, ...) __attribute__((format(printf, 2, 3)));
int Erro(const OPC_COMANDO& c, const char* pvtcFormato, ...) {
    va_list ap;
    va_start(ap, pvtcFormato);
    const int r = Erro(c, pvtcFormato, ap);
    va_end(ap);
    return r;
}

// Decimal digits only, the whole text: "+5", " 5", "5x" and "" are no number.
bool LeNatural(const char* p, const char* pFim, uint64_t uMax, uint64_t& u) {
    // Without this test an empty text would pass the loop and be read as 0.
    if (p == pFim) return false;
    uint64_t v = 0;
    for (; p != pFim; ++p) {
        if (*p < '0' || *p > '9') return false;
        const uint64_t d = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so v * 10 + d can neither pass uMax nor wrap. With uMax
        // 4294967295 and v = 429496729, the digit 5 gives a limit of 429496729 and is taken; the
        // digit 6 gives 429496728 and is refused.
        if (v > (uMax - d) / 10) return false;
        v = v * 10 + d;
    }
    // u is written only on success; a refused text leaves the caller's value as it was.
    u = v;
    return true;
}

// Reads an optional '-' and then a natural number, and checks the limits last. A lone "-" fails
// because LeNatural is left with an empty text.
bool LeInteiro(const char* p, const char* pFim, int64_t lMin, int64_t lMax, int64_t& l) {
    const bool bNegativo = p != pFim && *p == '-';
    // Where negatives are out of range even "-0" is refused, as the sign itself is not accepted.
    if (bNegativo && lMin >= 0) return false;
    uint64_t u = 0;
    // The magnitude is capped at INT64_MAX, so the negation below cannot overflow; INT64_MIN
    // itself is therefore not readable.
    if (!LeNatural(p + (bNegativo ? 1 : 0), pFim, uint64_t{INT64_MAX}, u)) return false;
    const int64_t v = bNegativo ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
    if (v < lMin || v > lMax) return false;
    l = v;
    return true;
}

// What the value of o must be, for the message of a bad one.
std::string Pede(const OPC_OPCAO& o) {
    // An entry's own wording wins over the one built from its kind and limits.
    if (o.pvtcPede) return o.pvtcPede;
    char vtc[200];
    switch (o.eTipo) {
        case kOPC_Inteiro:
            std::snprintf(vtc, sizeof vtc, "um inteiro de %" PRId64 " a %" PRId64, o.lMin, o.lMax);
            return vtc;
        case kOPC_Natural64:
            return "um inteiro de 0 a 18446744073709551615";
        // The limits are stored in thousandths: lMin = 1 is shown as 0.001.
        case kOPC_Decimal:
            std::snprintf(vtc, sizeof vtc, "um decimal de %g a %g", o.lMin / 1000.0,
                          o.lMax / 1000.0);
            return vtc;
        case kOPC_Faixa:
            std::snprintf(vtc, sizeof vtc,
                          "A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo %" PRId64
                          " chaos",
                          o.lMax);
            return vtc;
        case kOPC_Par:
            std::snprintf(vtc, sizeof vtc, "%s com inteiros de %" PRId64 " a %" PRId64, o.pvtcValor,
                          o.lMin, o.lMax);
            return vtc;
        case kOPC_Fatia:
            std::snprintf(vtc, sizeof vtc, "I/N, inteiros com 1 <= I <= N <= %" PRId64, o.lMax);
            return vtc;
        case kOPC_Escolha: {
            std::string s;
            // Turns the word list into prose: "fll|fcl|fis" becomes "fll, fcl, fis", then the last
            // ", " is replaced to give "fll, fcl ou fis". A single word has no ", " and stays as
            // it is.
            for (const char* p = o.pvtcValor; *p; ++p)
                s += *p == '|' ? std::string(", ") : std::string(1, *p);
            const size_t ix = s.rfind(", ");
            if (ix != std::string::npos) s.replace(ix, 2, " ou ");
            return s;
        }
        case kOPC_Entrada:
        case kOPC_Saida:
            return "um nome de arquivo";
        default:
            return "um valor";
    }
}

// Reads pvtc as o's kind asks. false: not a value of o.
bool LeValor(const OPC_OPCAO& o, const char* pvtc, OPC_VALOR& v) {
    // Kept for every kind that has a value: the text stores use it, and OPC_Le repeats it in
    // messages and in OPC_LIDAS. It points into argv and is not a copy.
    v.pvtc = pvtc;
    const char* pFim = pvtc + std::strlen(pvtc);
    switch (o.eTipo) {
        case kOPC_Inteiro:
            return LeInteiro(pvtc, pFim, o.lMin, o.lMax, v.vtl[0]);
        case kOPC_Natural64:
            return LeNatural(pvtc, pFim, UINT64_MAX, v.u);
        case kOPC_Decimal: {
            // Digits and one point, at least one digit: no sign, exponent, "inf" or "nan".
            int iPontos = 0, iDigitos = 0;
            for (const char* p = pvtc; p != pFim; ++p) {
                if (*p == '.') {
                    ++iPontos;
                } else if (*p >= '0' && *p <= '9') {
                    ++iDigitos;
                } else {
                    return false;
                }
            }
            // Takes "5", "5." and ".5"; refuses "", "." and "1.2.3".
            if (iPontos > 1 || iDigitos == 0) return false;
            // The scan above has already limited the text to digits and a point, so strtod never
            // sees the other forms it would accept, such as "1e3" or "0x10".
            const double d = std::strtod(pvtc, nullptr);
            // A very long run of digits can overflow to infinity, which the finite test refuses.
            if (!std::isfinite(d) || d < o.lMin / 1000.0 || d > o.lMax / 1000.0) return false;
            v.d = d;
            return true;
        }
        case kOPC_Texto:
        case kOPC_Entrada:
        case kOPC_Saida:
            return *pvtc != '\0';
        case kOPC_Faixa: {
            // Splits at the first '-'. "-5" fails on its empty first half, and "1-2-3" fails
            // because "2-3" is not a number.
            const char* pHifen = std::strchr(pvtc, '-');
            const char* pFimA = pHifen ? pHifen : pFim;
            uint64_t uA = 0, uB = 0;
            if (!LeNatural(pvtc, pFimA, UINT32_MAX, uA)) return false;
            if (pHifen) {
                if (!LeNatural(pHifen + 1, pFim, UINT32_MAX, uB)) return false;
            } else {
                // A single number is a range of one: "7" becomes 7 to 7.
                uB = uA;
            }
            // The order test comes first so that uB - uA cannot wrap. The count includes both
            // ends, 3-5 being 3, and is taken in 64 bits, since 0-4294967295 holds 4294967296
            // values.
            if (uA > uB || static_cast<int64_t>(uB - uA) + 1 > o.lMax) return false;
            v.vtu[0] = static_cast<uint32_t>(uA);
            v.vtu[1] = static_cast<uint32_t>(uB);
            return true;
        }
        case kOPC_Par: {
            // Splits at the first comma; a second comma ends up in the right half and makes
            // LeInteiro refuse it. vtl[0] may already be set when the second half fails, so v
            // counts only after true.
            const char* pVirgula = std::strchr(pvtc, ',');
            return pVirgula && LeInteiro(pvtc, pVirgula, o.lMin, o.lMax, v.vtl[0]) &&
                   LeInteiro(pVirgula + 1, pFim, o.lMin, o.lMax, v.vtl[1]);
        }
        case kOPC_Fatia: {
            const char* pBarra = std::strchr(pvtc, '/');
            // Both parts are limited to 1..lMax first and compared last: "2/4" passes, "5/4" does
            // not.
            return pBarra && LeInteiro(pvtc, pBarra, 1, o.lMax, v.vtl[0]) &&
                   LeInteiro(pBarra + 1, pFim, 1, o.lMax, v.vtl[1]) && v.vtl[0] <= v.vtl[1];
        }
        case kOPC_Escolha: {
            const size_t iTam = std::strlen(pvtc);
            int64_t ix = 0;
            // Walks the words separated by '|', with ix as the word's position: "fcl" in
            // "fll|fcl|fis" stores 1. Reordering pvtcValor therefore changes the number that the
            // field receives.
            for (const char* p = o.pvtcValor;; ++ix) {
                const char* pBarra = std::strchr(p, '|');
                const size_t iPalavra = pBarra ? static_cast<size_t>(pBarra - p) : std::strlen(p);
                // Lengths are compared before bytes, so the prefix "fl" does not match "fll"; iTam
                // > 0 keeps an empty value from matching an empty word.
                if (iPalavra == iTam && iTam > 0 && std::memcmp(p, pvtc, iTam) == 0) {
                    v.vtl[0] = ix;
                    return true;
                }
                if (!pBarra) return false;
                p = pBarra + 1;
            }
        }
        // Flags and refused options have no value to read; OPC_Le deals with them before calling
        // here.
        default:
            return false;
    }
}

// The name comes with a length because in "--name=value" it ends at the '=', not at a zero byte.
// On success ix is the table index, which also indexes the vectors of OPC_LIDAS.
const OPC_OPCAO* Procura(const OPC_COMANDO& c, const char* pNome, size_t iTam, int& ix) {
    for (ix = 0; ix < c.iOpcoes; ++ix) {
        const char* pvtc = c.vtOpcoes[ix].pvtcNome;
        if (std::strlen(pvtc) == iTam && std::memcmp(pvtc, pNome, iTam) == 0)
            return &c.vtOpcoes[ix];
    }
    return nullptr;
}

// Two outputs given on one path: the same text, or the same existing file (device and inode).
int ConfereSaidas(const OPC_COMANDO& c, const OPC_LIDAS& l) {
    // Compares each pair of given outputs once. Only the last value of a repeated option is seen,
    // since that is what OPC_LIDAS keeps.
    for (int i = 0; i < c.iOpcoes; ++i) {
        const char* pA = l.vtpvtcValor[static_cast<size_t>(i)];
        if (c.vtOpcoes[i].eTipo != kOPC_Saida || !pA) continue;
        for (int j = i + 1; j < c.iOpcoes; ++j) {
            const char* pB = l.vtpvtcValor[static_cast<size_t>(j)];
            if (c.vtOpcoes[j].eTipo != kOPC_Saida || !pB) continue;
            bool bMesmo = std::strcmp(pA, pB) == 0;
            struct stat tA, tB;
            // stat follows symbolic links, so a link and its target count as one file. A path that
            // does not exist yet can match only by its text.
            const bool bA = stat(pA, &tA) == 0, bB = stat(pB, &tB) == 0;
            if (!bMesmo && bA && bB) bMesmo = tA.st_dev == tB.st_dev && tA.st_ino == tB.st_ino;
            // A character device (/dev/null, /dev/full, a terminal) takes any number of writers.
            if (bMesmo && bA && S_ISCHR(tA.st_mode)) bMesmo = false;
            if (bMesmo) {
                if (std::strcmp(pA, pB) == 0) {
                    return Erro(c, "%s e %s no mesmo arquivo: %s", c.vtOpcoes[i].pvtcNome,
                                c.vtOpcoes[j].pvtcNome, pA);
                }
                return Erro(c, "%s e %s no mesmo arquivo: %s = %s", c.vtOpcoes[i].pvtcNome,
                            c.vtOpcoes[j].pvtcNome, pA, pB);
            }
        }
    }
    // The "go on and run" value of OPC_Le, which returns this result as its own.
    return -1;
}

void Versao(FILE* pArq, const OPC_COMANDO&) {
    fprintf(pArq, "%s\n", pvtcOPC_Versao);
}

// One option of the help: "  --frames N         text", the text on the next line when the
// left part is wider than its column, continuation lines under the text.
void LinhaAjuda(FILE* pArq, const char* pvtcNome, const char* pvtcValor, const char* pvtcAjuda) {
    std::string s = pvtcNome;
    if (pvtcValor) s += std::string(" ") + pvtcValor;
    fprintf(pArq, "  %-18s", s.c_str());
    // The left part is padded to 18 characters. "--help, --version" has 17 and keeps its text
    // beside it; from 19 on, the text starts on the next line at the same column.
    if (s.size() > 18) fprintf(pArq, "\n  %-18s", "");
    for (const char* p = pvtcAjuda;;) {
        const char* pFim = std::strchr(p, '\n');
        const int iTam = pFim ? static_cast<int>(pFim - p) : static_cast<int>(std::strlen(p));
        fprintf(pArq, " %.*s\n", iTam, p);
        if (!pFim) break;
        p = pFim + 1;
        fprintf(pArq, "  %-18s", "");
    }
}

// troff: a backslash is \e, a '-' is \- (a minus, not a hyphen), a line that would start with a
// '.' or a '\'' starts with \& before it.
void Troff(FILE* pArq, const char* p, const char* pFim = nullptr) {
    // The start of the text counts as the start of a line, because callers may print it right
    // after a newline. The "\&" has no width, so it does no harm in mid-line.
    bool bInicio = true;
    // Without pFim the text runs to its zero byte; with it, one line can be taken out of a longer
    // string.
    for (; pFim ? p != pFim : *p != '\0'; ++p) {
        if (bInicio && (*p == '.' || *p == '\'')) fputs("\\&", pArq);
        if (*p == '\\') {
            fputs("\\e", pArq);
        } else if (*p == '-') {
            fputs("\\-", pArq);
        } else {
            fputc(*p, pArq);
        }
        bInicio = *p == '\n';
    }
}

void ManualOpcoes(FILE* pArq, const OPC_COMANDO& c) {
    for (int i = 0; i < c.iOpcoes; ++i) {
        const OPC_OPCAO& o = c.vtOpcoes[i];
        // The same filter as in OPC_Ajuda, so that an option hidden from the help is hidden here
        // too.
        if (!o.pvtcAjuda || o.eTipo == kOPC_Recusa) continue;
        // .TP takes the whole next line as the tag, so name and value must stay on one line, with
        // the help text starting after the newline.
        fputs(".TP\n\\fB", pArq);
        Troff(pArq, o.pvtcNome);
        fputs("\\fR", pArq);
        if (o.pvtcValor) {
            fputs(" \\fI", pArq);
            Troff(pArq, o.pvtcValor);
            fputs("\\fR", pArq);
        }
        fputc('\n', pArq);
        Troff(pArq, o.pvtcAjuda);
        fputc('\n', pArq);
    }
    // Written by hand because OPC_Le handles these two itself and no table holds them.
    fputs(".TP\n\\fB\\-\\-help\\fR, \\fB\\-\\-version\\fR\nmostra e sai\n", pArq);
}

// A text written for the terminal, kept as it is laid out.
void ManualTexto(FILE* pArq, void (*pfn)(FILE*)) {
    char* pvtc = nullptr;
    size_t iTam = 0;
    FILE* pMem = open_memstream(&pvtc, &iTam);
    if (!pMem) return;
    pfn(pMem);
    // The buffer and its size are settled only once the stream is flushed or closed, so this comes
    // before pvtc is read. The buffer then belongs to this function, which frees it.
    std::fclose(pMem);
    fputs(".PP\n.nf\n", pArq);
    Troff(pArq, pvtc);
    // A request such as .fi is recognised only at the start of a line.
    if (iTam > 0 && pvtc[iTam - 1] != '\n') fputc('\n', pArq);
    fputs(".fi\n", pArq);
    std::free(pvtc);
}

}  // namespace

// A name that the table lacks gives false, just like an option that was not given, so a misspelt
// name goes unnoticed. Before OPC_Le has run, pComando is null and the answer is also false.
bool OPC_LIDAS::Dada(const char* pvtcNome) const {
    for (int i = 0; pComando && i < pComando->iOpcoes; ++i) {
        if (std::strcmp(pComando->vtOpcoes[i].pvtcNome, pvtcNome) == 0) {
            return vtbDada[static_cast<size_t>(i)];
        }
    }
    return false;
}

// A flag has no text, so this is null for it even when it was given; ask Dada instead.
const char* OPC_LIDAS::Valor(const char* pvtcNome) const {
    for (int i = 0; pComando && i < pComando->iOpcoes; ++i) {
        if (std::strcmp(pComando->vtOpcoes[i].pvtcNome, pvtcNome) == 0) {
            return vtpvtcValor[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

int OPC_ErroUso(const OPC_COMANDO& c, const char* pvtcFormato, ...) {
    va_list ap;
    va_start(ap, pvtcFormato);
    const int r = Erro(c, pvtcFormato, ap);
    va_end(ap);
    return r;
}

int OPC_Mostra(const OPC_COMANDO& c, void (*pfnTexto)(FILE*, const OPC_COMANDO&)) {
    // Cleared so that the reason printed below cannot be left over from an earlier call.
    errno = 0;
    pfnTexto(stdout, c);
    // stdout is usually buffered, so a full disk may show only at the flush; ferror also catches a
    // write that failed earlier while the text was being printed.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    Prefixo(c);
    fprintf(stderr, "saida padrao: %s\n", std::strerror(errno ? errno : EIO));
    return 1;
}

// Stores values as it goes, so after an error pAlvo may be partly filled; the caller is expected
// to leave with the status. The first bad argument ends the reading.
int OPC_Le(const OPC_COMANDO& c, int argc, char** argv, void* pAlvo, OPC_LIDAS* pLidas) {
    OPC_LIDAS tLocal;
    OPC_LIDAS& l = pLidas ? *pLidas : tLocal;
    l.pComando = &c;
    // Sized to the table and reset, so an OPC_LIDAS used again carries nothing over.
    l.vtpvtcValor.assign(static_cast<size_t>(c.iOpcoes), nullptr);
    l.vtbDada.assign(static_cast<size_t>(c.iOpcoes), false);
    int iOperandos = 0;
    bool bSoOperandos = false;
    // argv[0] is skipped, so a subcommand must be called with its name or some other element in
    // that place.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Only the first "--" is a separator; a second one is an operand like any other text after
        // it.
        if (!bSoOperandos && std::strcmp(a, "--") == 0) {
            bSoOperandos = true;
            continue;
        }
        // "-" names standard input or output where a command takes it: an operand.
        if (bSoOperandos || a[0] != '-' || a[1] == '\0') {
            if (!c.pfnOperando) return Erro(c, "argumento inesperado: %s", a);
            if (!c.pfnOperando(pAlvo, a)) return Erro(c, "argumento a mais: %s", a);
            ++iOperandos;
            continue;
        }
        if (a[1] != '-') return Erro(c, "opcao invalida: %s", a);
        // The first '=' ends the name, so "--x=a=b" has the value "a=b".
        const char* pIgual = std::strchr(a, '=');
        const size_t iTam = pIgual ? static_cast<size_t>(pIgual - a) : std::strlen(a);
        const std::string sNome(a, iTam);
        // Acts as soon as it is met: a mistake before it is still reported, and whatever follows
        // is not looked at.
        if (sNome == "--help" || sNome == "--version") {
            if (pIgual) return Erro(c, "%s nao leva valor: %s", sNome.c_str(), a);
            return OPC_Mostra(c, sNome == "--help" ? OPC_Ajuda : Versao);
        }
        int ix = 0;
        const OPC_OPCAO* o = Procura(c, a, iTam, ix);
        if (!o) return Erro(c, "opcao invalida: %s", sNome.c_str());
        // Must return here: a refused entry has no pfnGuarda to call further down.
        if (o->eTipo == kOPC_Recusa) return Erro(c, "%s %s", o->pvtcNome, o->pvtcAjuda);
        OPC_VALOR v;
        if (o->eTipo == kOPC_Sinal) {
            if (pIgual) return Erro(c, "%s nao leva valor: %s", o->pvtcNome, a);
        } else {
            // The next argument is taken whatever it looks like, so in "--seeds --flat" the text
            // "--flat" is the value and gets refused as one. "--name=" gives an empty value, which
            // LeValor refuses for every kind.
            const char* pvtcValor = pIgual ? pIgual + 1 : i + 1 < argc ? argv[++i] : nullptr;
            if (!pvtcValor) return Erro(c, "%s pede %s", o->pvtcNome, Pede(*o).c_str());
            if (!LeValor(*o, pvtcValor, v)) {
                return Erro(c, "%s pede %s: '%s'", o->pvtcNome, Pede(*o).c_str(), pvtcValor);
            }
        }
        // The store has the last word: a text of the right form can still be refused by the
        // command's own function.
        if (!o->pfnGuarda(pAlvo, v)) {
            return Erro(c, "%s pede %s: '%s'", o->pvtcNome, Pede(*o).c_str(), v.pvtc);
        }
        // Marked only after the store accepted the value. Repeats overwrite the entry, which is
        // how the last one wins here.
        l.vtbDada[static_cast<size_t>(ix)] = true;
        l.vtpvtcValor[static_cast<size_t>(ix)] = v.pvtc;
    }
    // Prints the operand's name, so a table with iMinOperandos above 0 needs a pvtcOperando.
    if (iOperandos < c.iMinOperandos) return Erro(c, "falta %s", c.pvtcOperando);
    return ConfereSaidas(c, l);
}

void OPC_Ajuda(FILE* pArq, const OPC_COMANDO& c) {
    const char* pvtcPrefixo = c.pvtcNome ? c.pvtcNome : "";
    // Each line of the synopsis, the first after "Uso:", the others under it.
    for (const char* p = c.pvtcSinopse; p;) {
        const char* pFim = std::strchr(p, '\n');
        const int iTam = pFim ? static_cast<int>(pFim - p) : static_cast<int>(std::strlen(p));
        // Both lead-ins are four characters wide, which lines up the "susp" of every line. The
        // command name goes on each line and so must not be repeated in pvtcSinopse.
        fprintf(pArq, "%s susp %s%s%.*s\n", p == c.pvtcSinopse ? "Uso:" : "    ", pvtcPrefixo,
                *pvtcPrefixo && iTam > 0 ? " " : "", iTam, p);
        p = pFim ? pFim + 1 : nullptr;
    }
    if (c.pvtcResumo) fprintf(pArq, "%s\n", c.pvtcResumo);
    fputs("Opcoes:\n", pArq);
    for (int i = 0; i < c.iOpcoes; ++i) {
        const OPC_OPCAO& o = c.vtOpcoes[i];
        if (o.pvtcAjuda && o.eTipo != kOPC_Recusa)
            LinhaAjuda(pArq, o.pvtcNome, o.pvtcValor, o.pvtcAjuda);
    }
    LinhaAjuda(pArq, "--help, --version", nullptr, "mostra e sai");
    fputs(
        "Cada opcao vale como --nome valor ou --nome=valor, em qualquer ordem, nunca abreviada.\n",
        pArq);
    if (c.pfnMaisAjuda) c.pfnMaisAjuda(pArq);
}

// Each command in vtSub must have a name and a synopsis, as both are read as text; the resumo and
// the extra text may be null.
void OPC_EscreveManual(FILE* pArq, const OPC_COMANDO& tPrograma, const OPC_COMANDO* const* vtSub,
                       int iSub) {
    fprintf(pArq, ".TH SUSP 1 \"\" \"%s\" \"Comandos do usuario\"\n", pvtcOPC_Versao);
    fputs(".SH NOME\nsusp \\- suspensao de roda com controle fuzzy, em tempo real\n", pArq);
    fputs(".SH SINOPSE\n", pArq);
    // The program's own synopsis is fixed text here; those of the subcommands come from their
    // tables.
    fputs(".B susp\n[\\fIopcoes\\fR]\n.br\n", pArq);
    for (int i = 0; i < iSub; ++i) {
        for (const char* p = vtSub[i]->pvtcSinopse; p;) {
            const char* pFim = std::strchr(p, '\n');
            fputs(".B susp ", pArq);
            Troff(pArq, vtSub[i]->pvtcNome);
            fputc('\n', pArq);
            // A null pFim on the last line makes Troff run to the end of the string.
            Troff(pArq, p, pFim);
            fputs("\n.br\n", pArq);
            p = pFim ? pFim + 1 : nullptr;
        }
    }
    fputs(".SH DESCRICAO\n", pArq);
    if (tPrograma.pvtcResumo) {
        Troff(pArq, tPrograma.pvtcResumo);
        fputc('\n', pArq);
    }
    // Already escaped by hand, so it goes out with fputs; Troff would turn its font changes into
    // visible backslashes.
    fputs(
        ".PP\nCada opcao vale como \\fB\\-\\-nome\\fR \\fIvalor\\fR ou "
        "\\fB\\-\\-nome\\fR=\\fIvalor\\fR, em qualquer ordem, nunca abreviada. Uma opcao "
        "desconhecida ou um valor ruim: uma linha dizendo o que esta errado e outra apontando "
        "\\fBsusp \\-\\-help\\fR, saida 2.\n",
        pArq);
    fputs(".SH OPCOES\n", pArq);
    ManualOpcoes(pArq, tPrograma);
    if (tPrograma.pfnMaisAjuda) ManualTexto(pArq, tPrograma.pfnMaisAjuda);
    for (int i = 0; i < iSub; ++i) {
        const OPC_COMANDO& c = *vtSub[i];
        fputs(".SH \"SUSP ", pArq);
        // Upper case for ASCII letters only, independent of the locale: 'c' is 99 and becomes 67,
        // 'C'.
        for (const char* p = c.pvtcNome; *p; ++p)
            fputc(*p >= 'a' && *p <= 'z' ? *p - 32 : *p, pArq);
        fputs("\"\n.B susp ", pArq);
        Troff(pArq, c.pvtcNome);
        fputc('\n', pArq);
        const char* pFim = std::strchr(c.pvtcSinopse, '\n');
        Troff(pArq, c.pvtcSinopse, pFim);
        fputc('\n', pArq);
        // p stands on the newline before the line to print, hence p + 1. With "A\nB", A is printed
        // above, then p + 1 is B, pProx is null and the loop ends after it.
        for (const char* p = pFim; p;) {
            const char* pProx = std::strchr(p + 1, '\n');
            fputs(".br\n.B susp ", pArq);
            Troff(pArq, c.pvtcNome);
            fputc('\n', pArq);
            Troff(pArq, p + 1, pProx);
            fputc('\n', pArq);
            p = pProx;
        }
        if (c.pvtcResumo) {
            fputs(".PP\n", pArq);
            Troff(pArq, c.pvtcResumo);
            fputc('\n', pArq);
        }
        ManualOpcoes(pArq, c);
        if (c.pfnMaisAjuda) ManualTexto(pArq, c.pfnMaisAjuda);
    }
    fputs(
        ".SH SAIDA\n0 feito; 1 falha (o motivo na saida de erro); 2 linha de comando ou entrada "
        "recusada; 130 e 143 apos SIGINT e SIGTERM.\n",
        pArq);
    fputs(
        ".SH ARQUIVOS\nOs sprites \\fBpneu0.bmp\\fR, \\fBpneu1.bmp\\fR e \\fBorigem.bmp\\fR vem "
        "do diretorio atual e, na falta, de \\fIPREFIXO\\fB/share/susp\\fR.\n",
        pArq);
}

// ---- Rules files ----

int OPC_CarregaRegras(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                      int16_t& iVertVar) {
    // The load goes through the calling thread's table, which is put back as it was.
    int16_t vtiGuarda[5][5];
    // vtiTabela must not be vtiRegras itself, or the restore below would undo the load. The size
    // is taken from vtiGuarda because an array parameter is a pointer and its sizeof would not be
    // 50 bytes.
    std::memcpy(vtiGuarda, vtiRegras, sizeof vtiGuarda);
    const int16_t iGuardaE = iChaoMinComp, iGuardaV = iChaoVertVar;
    errno = 0;
    const bool bLido = LeRegras(pvtcArq) == 1;
    // Saved at once, before another library call can change errno.
    const int iErro = errno;
    // The caller's table and parameters are touched only by a successful load.
    if (bLido) {
        std::memcpy(vtiTabela, vtiRegras, sizeof vtiGuarda);
        iMinComp = iChaoMinComp;
        iVertVar = iChaoVertVar;
    }
    // Restored on failure too, since a load that stops midway may have changed part of the table.
    std::memcpy(vtiRegras, vtiGuarda, sizeof vtiGuarda);
    iChaoMinComp = iGuardaE;
    iChaoVertVar = iGuardaV;
    if (bLido) return 0;
    fprintf(stderr, "susp: Erro lendo arquivo '%s': %s\n", pvtcArq, TextoErroRegras(iErro));
    return 1;
}

// Stops at the first entry out of range, row by row, so one run names one bad rule even if there
// are more.
int OPC_ConfereTabela(const char* pvtcArq, const int16_t vtiTabela[5][5]) {
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            const int v = vtiTabela[a][p];
            if (v >= 0 && v <= 4) continue;
            fprintf(stderr,
                    "susp: %s: regra %s,%s = %d fora de 0 a 4: nao nomeia conjunto de saida\n",
                    pvtcArq, pvtcConj[a], pvtcConj[p], v);
            return 2;
        }
    }
    return 0;
}

// On status 2 the outputs already hold the refused table, because the check comes after the load;
// use them only on 0.
int OPC_CarregaRegrasValidas(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                             int16_t& iVertVar) {
    if (OPC_CarregaRegras(pvtcArq, vtiTabela, iMinComp, iVertVar) != 0) return 1;
    return OPC_ConfereTabela(pvtcArq, vtiTabela);
}
