// The rules file, the editing of one rule and the printed rule table. The key commands of the
// run call these between frames; they keep no state of their own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

// ---- Reading ----

// The file's bytes with a read position. The whole file is read first, so that a number can be
// recognised before anything is consumed.
struct LEITOR {
    const char* pvtcTexto;
    size_t iTam;
    size_t ix;
};

// The separators of the "%d" conversion: CR, LF, blank and tab all count, so either line end
// loads.
bool EhBranco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool EhDigito(char c) {
    return c >= '0' && c <= '9';
}

// A whitespace directive: skips separators. It never fails and never reports the end of the
// file, not even when it reaches it; it always gives 0.
int PulaBrancos(LEITOR& l) {
    while (l.ix < l.iTam && EhBranco(l.pvtcTexto[l.ix])) ++l.ix;
    return 0;
}

// A "%d" conversion into a 16-bit field. EOF when only separators were left before the end of
// the file; 0 when the text there is not a number, which then stays unread (a lone sign
// included), so every later read stops at the same place; 1 when converted. Beyond 16 bits the
// value keeps its low 16 bits, read as signed, whatever the count of digits.
int LeInteiro(LEITOR& l, int16_t& iDestino) {
    PulaBrancos(l);
    if (l.ix >= l.iTam) return EOF;
    size_t ix = l.ix;
    const bool bNegativo = l.pvtcTexto[ix] == '-';
    if (l.pvtcTexto[ix] == '-' || l.pvtcTexto[ix] == '+') ++ix;
    if (ix >= l.iTam || !EhDigito(l.pvtcTexto[ix])) return 0;
    uint16_t uValor = 0;  // arithmetic modulo 2^16 is all that the store keeps
    while (ix < l.iTam && EhDigito(l.pvtcTexto[ix])) {
        uValor = static_cast<uint16_t>(uValor * 10u + static_cast<unsigned>(l.pvtcTexto[ix] - '0'));
        ++ix;
    }
    if (bNegativo) uValor = static_cast<uint16_t>(0u - uValor);
    iDestino = NUM_I16(uValor);
    l.ix = ix;
    return 1;
}

// A ground parameter taken from the file obeys the rule of the "e" and "v" keys: below 2 it
// becomes 1. A zero or negative period or step would drive the ground out of its band without
// bound.
int16_t ValorParametro(int16_t iValor) {
    return iValor < 2 ? int16_t{1} : iValor;
}

// The whole file into memory, however long. false with errno set on a read error or when
// memory runs out.
bool LeArquivo(FILE* pArq, char*& pvtcTexto, size_t& iTam) {
    size_t iCap = 4096;
    pvtcTexto = static_cast<char*>(std::malloc(iCap));
    iTam = 0;
    if (!pvtcTexto) {
        errno = ENOMEM;
        return false;
    }
    for (;;) {
        if (iTam == iCap) {
            char* pNovo = iCap <= SIZE_MAX / 2
                              ? static_cast<char*>(std::realloc(pvtcTexto, iCap * 2))
                              : nullptr;
            if (!pNovo) {
                errno = ENOMEM;
                return false;
            }
            pvtcTexto = pNovo;
            iCap *= 2;
        }
        const size_t iLidos = std::fread(pvtcTexto + iTam, 1, iCap - iTam, pArq);
        iTam += iLidos;
        if (iLidos == 0) {
            if (std::ferror(pArq)) {
                if (errno == 0) errno = EIO;
                return false;
            }
            return true;
        }
    }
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

// Every byte or false, errno set by the write that failed.
bool EscreveTudo(int fd, const char* pvtcTexto, size_t iTam) {
    while (iTam > 0) {
        const ssize_t iEscritos = write(fd, pvtcTexto, iTam);
        if (iEscritos < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        pvtcTexto += iEscritos;
        iTam -= static_cast<size_t>(iEscritos);
    }
    return true;
}

// Straight into the target, as a text file opened for writing would: for a device, a pipe and
// the like, where there is no good file to keep and a rename would replace the node itself.
bool SalvaDireto(const char* pvtcNomeArq, const char* pvtcTexto, size_t iTam) {
    const int fd = open(pvtcNomeArq, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (!EscreveTudo(fd, pvtcTexto, iTam)) {
        const int iErro = errno;
        close(fd);
        errno = iErro;
        return false;
    }
    return close(fd) == 0;
}

// The new text goes to a fresh file next to the target and is renamed over it only once every
// write and the close succeeded: a failed save never leaves a good rules file half written.
bool SalvaPorTroca(const char* pvtcAlvo, const struct stat* pAntigo, const char* pvtcTexto,
                   size_t iTam) {
    static const char kModelo[] = ".regras-XXXXXX";
    const char* pBarra = std::strrchr(pvtcAlvo, '/');
    const size_t iDir = pBarra ? static_cast<size_t>(pBarra - pvtcAlvo) + 1 : 0;
    char* pvtcTemp = static_cast<char*>(std::malloc(iDir + sizeof kModelo));
    if (!pvtcTemp) {
        errno = ENOMEM;
        return false;
    }
    std::memcpy(pvtcTemp, pvtcAlvo, iDir);
    std::memcpy(pvtcTemp + iDir, kModelo, sizeof kModelo);

    const int fd = mkostemp(pvtcTemp, O_CLOEXEC);
    if (fd < 0) {
        // Nothing to remove; errno tells why the directory refused the file.
        std::free(pvtcTemp);
        return false;
    }

    // The permissions a newly created text file would get, or those of the file replaced.
    // umask can only be read by setting it; the program has one thread.
    mode_t iModo;
    if (pAntigo) {
        iModo = pAntigo->st_mode & 07777;
    } else {
        const mode_t iMascara = umask(0);
        umask(iMascara);
        iModo = 0666 & ~iMascara;
    }
    bool bOk = fchmod(fd, iModo) == 0;
    if (bOk && pAntigo) {
        // Keeps the owner where that is allowed (a save by root); elsewhere a refusal is harmless.
        [[maybe_unused]] const int iDono = fchown(fd, pAntigo->st_uid, pAntigo->st_gid);
    }
    bOk = bOk && EscreveTudo(fd, pvtcTexto, iTam);
    // On disk before the rename, or a crash could leave an empty file under the old name.
    bOk = bOk && (fsync(fd) == 0 || errno == EINVAL);
    int iErro = errno;
    if (close(fd) != 0 && bOk) {
        bOk = false;
        iErro = errno;
    }
    if (bOk && std::rename(pvtcTemp, pvtcAlvo) != 0) {
        bOk = false;
        iErro = errno;
    }
    if (!bOk) {
        unlink(pvtcTemp);
        errno = iErro;  // the failing operation's, not the clean-up's
    }
    std::free(pvtcTemp);
    return bOk;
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
    char* pvtcTexto = nullptr;
    size_t iTam = 0;
    if (!LeArquivo(pArq, pvtcTexto, iTam)) {
        // An unreadable file changes nothing; the caller shows the read's error.
        const int iErro = errno;
        std::fclose(pArq);
        std::free(pvtcTexto);
        errno = iErro;
        return 0;
    }
    std::fclose(pArq);

    // Values land in the table as they are converted: a file that ends early leaves the entries
    // read so far in place and the rest as they were. No range check: an entry outside 0..4 is
    // the inference's concept error.
    LEITOR l{pvtcTexto, iTam, 0};
    int16_t iResultado = 1;
    bool bFimTabela = false;
    for (int i = 0; i < 5 && !bFimTabela; ++i) {
        for (int j = 0; j < 5; ++j) {
            int iUltima = LeInteiro(l, vtiRegras[i][j]);
            // The skip never reports the end, so in effect only a row's last integer can end
            // the table.
            if (j < 4) iUltima = PulaBrancos(l);
            if (iUltima == EOF) {
                bFimTabela = true;
                iResultado = 0;
                break;
            }
        }
        if (!bFimTabela) PulaBrancos(l);
    }
    if (!bFimTabela) {
        // The two ground parameters; anything after them is ignored. Only the end of the file
        // before the first one is a failure: a single parameter or a non-number is not.
        int16_t iValor = 0;
        const int iLido = LeInteiro(l, iValor);
        if (iLido == EOF) {
            iResultado = 0;
        } else if (iLido == 1) {
            iChaoMinComp = ValorParametro(iValor);
            PulaBrancos(l);
            if (LeInteiro(l, iValor) == 1) iChaoVertVar = ValorParametro(iValor);
        }
    }
    std::free(pvtcTexto);
    errno = iErroAntes;  // the end of the file is no system error
    return iResultado;
}

int16_t SalvaRegras(const char* pvtcNomeArq) {
    char vtcTexto[512];  // 27 values of at most 6 characters with their separators
    const int iTam = FormataArquivo(vtcTexto, sizeof vtcTexto);

    // A link is followed to the file it names, so that the link stays a link.
    const char* pvtcAlvo = pvtcNomeArq;
    char* pvtcResolvido = nullptr;
    struct stat tAntigo;
    bool bExiste = lstat(pvtcNomeArq, &tAntigo) == 0;
    if (bExiste && S_ISLNK(tAntigo.st_mode)) {
        pvtcResolvido = realpath(pvtcNomeArq, nullptr);
        // A dangling link: writing through it creates the file it names, if anything can.
        if (!pvtcResolvido) return SalvaDireto(pvtcNomeArq, vtcTexto, size_t(iTam)) ? 1 : 0;
        pvtcAlvo = pvtcResolvido;
        bExiste = stat(pvtcAlvo, &tAntigo) == 0;
    }
    bool bOk;
    if (bExiste && !S_ISREG(tAntigo.st_mode)) {
        bOk = SalvaDireto(pvtcAlvo, vtcTexto, size_t(iTam));
    } else if (bExiste && faccessat(AT_FDCWD, pvtcAlvo, W_OK, AT_EACCESS) != 0) {
        // A file that could not be opened for writing is not replaced behind its back either.
        bOk = false;
    } else {
        bOk = SalvaPorTroca(pvtcAlvo, bExiste ? &tAntigo : nullptr, vtcTexto, size_t(iTam));
    }
    const int iErro = errno;
    std::free(pvtcResolvido);
    errno = iErro;
    return bOk ? 1 : 0;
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
