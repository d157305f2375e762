// The one way the program writes an output file, and the signals that end a run.
//
// What a path names decides how it is written:
// - a regular file, or a name nothing holds yet: the bytes go to a fresh file beside the target
//   (".susp-" and six random characters, a name no output of the program has), which is
//   flushed to the disk and renamed over the target at the end. A failure or an abandon
//   removes it, and the target keeps what it held.
// - a writable regular file in a folder that takes no new file: kept in memory and written over
//   the old content at the end, never emptied first.
// - a link: followed to what it names, so that the link stays a link.
// - a pipe, a device or a socket: written straight, as it comes (a rename would replace the
//   node itself).
// - a name of an open descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N):
//   written through that descriptor, whatever it is open on.
//
// A first SIGINT or SIGTERM is noted for the work to end at its next boundary; a second one
// (or the first, where the work has no boundary) removes every temporary file still open and
// ends the program at once, with status 128 + the signal's number.
#include <fcntl.h>
#if !defined(__wasi__)
#include <pthread.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#if !defined(__wasi__)
#include <csignal>  // WebAssembly has no signals
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/platform/plataforma.h"

namespace {

enum MODO { kTroca, kNoLugar, kDireto };

// The temporaries open now, for the signal handler: a slot is free (0), being filled (1) or
// names a file that exists (2).
constexpr int kVagas = 32;
struct VAGA {
    std::atomic<int> iEstado{0};
    char vtcNome[PATH_MAX];
};
VAGA vtVagas[kVagas];

std::atomic<int> iSinal{0};  // the first signal received, 0 before it
std::atomic<bool> bParar{false};
std::atomic<bool> bAdiar{false};  // the first signal is noted, not acted on
char vtcMensagem[512];
std::atomic<size_t> iTamMensagem{0};

[[maybe_unused]] void RemoveTemporarios() {
    for (VAGA& v : vtVagas) {
        if (v.iEstado.load() == 2) unlink(v.vtcNome);
    }
}

int TomaVaga(const char* pvtcNome) {
    if (std::strlen(pvtcNome) >= PATH_MAX) return -1;
    for (int i = 0; i < kVagas; ++i) {
        VAGA& v = vtVagas[i];
        int iLivre = 0;
        if (!v.iEstado.compare_exchange_strong(iLivre, 1)) continue;
        std::strcpy(v.vtcNome, pvtcNome);
        v.iEstado.store(2);
        return i;
    }
    return -1;  // more outputs than slots: only a second signal could leave it behind
}

void LargaVaga(int i) {
    if (i >= 0) vtVagas[i].iEstado.store(0);
}

#if !defined(__wasi__)
extern "C" void AoSinal(int iNum) {
    int iNada = 0;
    if (iSinal.compare_exchange_strong(iNada, iNum)) {
        bParar.store(true);
        if (bAdiar.load()) return;
    }
    RemoveTemporarios();
    const size_t iTam = iTamMensagem.load();
    if (iTam > 0) {
        [[maybe_unused]] const ssize_t r = write(2, vtcMensagem, iTam);
    }
    _exit(128 + (iSinal.load() != 0 ? iSinal.load() : iNum));
}
#endif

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

// The descriptor a name stands for (/dev/stdout, /dev/fd/3, /proc/self/fd/3, /proc/PID/fd/3 of
// this process), or -1.
int DescritorDoNome(const std::string& s) {
#if defined(__wasi__)
    (void)s;
    return -1;  // no descriptor names in the page's file store
#else
    if (s == "/dev/stdin") return 0;
    if (s == "/dev/stdout") return 1;
    if (s == "/dev/stderr") return 2;
    std::string sResto;
    const std::string sProprio = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const char* p : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (s.compare(0, std::strlen(p), p) == 0) sResto = s.substr(std::strlen(p));
    }
    if (s.compare(0, sProprio.size(), sProprio) == 0) sResto = s.substr(sProprio.size());
    if (sResto.empty() || sResto.size() > 9 ||
        sResto.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoi(sResto.c_str());
#endif
}

// Follows the links of pvtcNome one by one: the descriptor it names (>= 0), or -1 with sAlvo
// the final name (which may not exist). false when the links loop or cannot be read.
bool Resolve(const char* pvtcNome, std::string& sAlvo, int& fdNome) {
    sAlvo = pvtcNome;
    for (int iPassos = 0; iPassos < 40; ++iPassos) {
        fdNome = DescritorDoNome(sAlvo);
        if (fdNome >= 0) return true;
        struct stat t;
        if (lstat(sAlvo.c_str(), &t) != 0 || !S_ISLNK(t.st_mode)) return true;
        char vtcLink[PATH_MAX];
        const ssize_t n = readlink(sAlvo.c_str(), vtcLink, sizeof vtcLink - 1);
        if (n < 0) return false;
        vtcLink[n] = '\0';
        if (vtcLink[0] == '/') {
            sAlvo = vtcLink;
        } else {
            const size_t ix = sAlvo.rfind('/');
            sAlvo = (ix == std::string::npos ? std::string() : sAlvo.substr(0, ix + 1)) + vtcLink;
        }
    }
    errno = ELOOP;
    return false;
}

// Over the old content of a regular file, for a directory that takes no new file: the new
// bytes go over the old from offset 0, then the file is cut to their length and synced.
bool GravaNoLugar(const char* pvtcNome, const char* pvtcTexto, size_t iTam) {
    const int fd = open(pvtcNome, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool bOk = EscreveTudo(fd, pvtcTexto, iTam);
    bOk = bOk && ftruncate(fd, static_cast<off_t>(iTam)) == 0;
    bOk = bOk && (fsync(fd) == 0 || errno == EINVAL);
    const int iErro = errno;
    if (close(fd) != 0 && bOk) return false;
    errno = iErro;
    return bOk;
}

}  // namespace

struct PLT_SAIDA {
    MODO eModo = kDireto;
    FILE* pArq = nullptr;
    std::string sAlvo;  // the file finally written
    std::string sTemp;  // kTroca: the file beside it
    int iVaga = -1;
    bool bAntigo = false;
    struct stat tAntigo {};
    char* pMemoria = nullptr;  // kNoLugar: the bytes so far
    size_t iMemoria = 0;
};

namespace {

// A new file beside the target: false with errno when its folder takes none.
bool CriaTemporario(PLT_SAIDA& s) {
    const size_t ix = s.sAlvo.rfind('/');
    s.sTemp =
        (ix == std::string::npos ? std::string() : s.sAlvo.substr(0, ix + 1)) + ".susp-XXXXXX";
    // No signal between the file's creation and its slot: it would be left behind.
#if !defined(__wasi__)
    sigset_t tSinais, tAntes;
    sigemptyset(&tSinais);
    sigaddset(&tSinais, SIGINT);
    sigaddset(&tSinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &tSinais, &tAntes);
#endif
    const int fd = mkostemp(s.sTemp.data(), O_CLOEXEC);
    const int iErro = errno;
    if (fd >= 0) s.iVaga = TomaVaga(s.sTemp.c_str());
#if !defined(__wasi__)
    pthread_sigmask(SIG_SETMASK, &tAntes, nullptr);
#endif
    errno = iErro;
    if (fd < 0) return false;
    s.pArq = fdopen(fd, "wb");
    if (!s.pArq) {
        const int iErro = errno;
        close(fd);
        unlink(s.sTemp.c_str());
        LargaVaga(s.iVaga);
        errno = iErro;
        return false;
    }
    return true;
}

void Libera(PLT_SAIDA* p) {
    std::free(p->pMemoria);
    delete p;
}

}  // namespace

PLT_SAIDA* PLT_AbreSaida(const char* pvtcNome) {
    if (pvtcNome == nullptr || *pvtcNome == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    auto* p = new PLT_SAIDA;
    int fdNome = -1;
    if (!Resolve(pvtcNome, p->sAlvo, fdNome)) {
        Libera(p);
        return nullptr;
    }
#if !defined(__wasi__)
    if (fdNome >= 0) {
        // The descriptor itself, shared with whoever opened it: its offset, its append mode.
        const int fd = fcntl(fdNome, F_DUPFD_CLOEXEC, 3);
        if (fd < 0 || (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
            if (fd >= 0) close(fd);
            Libera(p);
            errno = EBADF;
            return nullptr;
        }
        p->pArq = fdopen(fd, "wb");
        if (!p->pArq) {
            const int iErro = errno;
            close(fd);
            Libera(p);
            errno = iErro;
            return nullptr;
        }
        return p;
    }
#endif
    p->bAntigo = stat(p->sAlvo.c_str(), &p->tAntigo) == 0;
    if (!p->bAntigo && errno != ENOENT) {
        Libera(p);
        return nullptr;
    }
    if (p->bAntigo && S_ISDIR(p->tAntigo.st_mode)) {
        Libera(p);
        errno = EISDIR;
        return nullptr;
    }
    if (p->bAntigo && !S_ISREG(p->tAntigo.st_mode)) {
        const int fd = open(p->sAlvo.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 || !(p->pArq = fdopen(fd, "wb"))) {
            const int iErro = errno;
            if (fd >= 0) close(fd);
            Libera(p);
            errno = iErro;
            return nullptr;
        }
        return p;
    }
    // A file that could not be opened for writing is not replaced behind its back either.
    if (p->bAntigo && faccessat(AT_FDCWD, p->sAlvo.c_str(), W_OK, AT_EACCESS) != 0) {
        Libera(p);
        return nullptr;
    }
    p->eModo = kTroca;
    if (CriaTemporario(*p)) return p;
    if (!p->bAntigo || (errno != EACCES && errno != EPERM && errno != EROFS)) {
        Libera(p);
        return nullptr;
    }
    // The folder takes no new file, but the file itself may be written: over it, at the end.
    p->eModo = kNoLugar;
    p->pArq = open_memstream(&p->pMemoria, &p->iMemoria);
    if (!p->pArq) {
        Libera(p);
        return nullptr;
    }
    return p;
}

int PLT_ConfereSaida(const char* pvtcNome) {
    if (pvtcNome == nullptr || *pvtcNome == '\0') {
        errno = ENOENT;
        return 1;
    }
    std::string sAlvo;
    int fdNome = -1;
    if (!Resolve(pvtcNome, sAlvo, fdNome)) return 1;
#if !defined(__wasi__)
    if (fdNome >= 0) {
        const int iModo = fcntl(fdNome, F_GETFL);
        if (iModo < 0 || (iModo & O_ACCMODE) == O_RDONLY) {
            errno = EBADF;
            return 1;
        }
        return 0;
    }
#endif
    struct stat t;
    if (stat(sAlvo.c_str(), &t) == 0 && !S_ISREG(t.st_mode) && !S_ISDIR(t.st_mode)) {
        // Not opened: a pipe's reader would take the close for the end of what it reads, and
        // opening a device may do something of its own.
        return faccessat(AT_FDCWD, sAlvo.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : 1;
    }
    // A regular file or a new one (or a folder, refused): opened as it will be, and given up.
    PLT_SAIDA* p = PLT_AbreSaida(pvtcNome);
    if (!p) return 1;
    PLT_AbandonaSaida(p);
    return 0;
}

FILE* PLT_FluxoSaida(PLT_SAIDA* pSaida) {
    return pSaida->pArq;
}

int PLT_ConfirmaSaida(PLT_SAIDA* pSaida) {
    PLT_SAIDA& s = *pSaida;
    // errno is read only after a failure: stdio may leave it set on calls that succeed.
    bool bOk = std::fflush(s.pArq) == 0 && !std::ferror(s.pArq);
    int iErro = bOk ? 0 : (errno != 0 ? errno : EIO);
    if (s.eModo == kTroca) {
        const int fd = fileno(s.pArq);
        // The permissions a newly created file would get, or those of the file replaced.
        mode_t iModo;
        if (s.bAntigo) {
            iModo = s.tAntigo.st_mode & 07777;
        } else {
            const mode_t iMascara = umask(0);
            umask(iMascara);
            iModo = 0666 & ~iMascara;
        }
        if (bOk && fchmod(fd, iModo) != 0) {
            bOk = false;
            iErro = errno;
        }
        if (bOk && s.bAntigo) {
            // Keeps the owner where that is allowed; elsewhere a refusal is harmless.
            [[maybe_unused]] const int iDono = fchown(fd, s.tAntigo.st_uid, s.tAntigo.st_gid);
        }
        // On the disk before the rename, or a crash could leave an empty file under the name.
        if (bOk && fsync(fd) != 0 && errno != EINVAL) {
            bOk = false;
            iErro = errno;
        }
    }
    if (std::fclose(s.pArq) != 0 && bOk) {
        bOk = false;
        iErro = errno;
    }
    if (s.eModo == kTroca) {
        if (bOk && std::rename(s.sTemp.c_str(), s.sAlvo.c_str()) != 0) {
            bOk = false;
            iErro = errno;
        }
        if (!bOk) unlink(s.sTemp.c_str());
        LargaVaga(s.iVaga);
    } else if (s.eModo == kNoLugar && bOk) {
        if (!GravaNoLugar(s.sAlvo.c_str(), s.pMemoria, s.iMemoria)) {
            bOk = false;
            iErro = errno;
        }
    }
    Libera(pSaida);
    errno = iErro;
    return bOk ? 0 : 1;
}

void PLT_AbandonaSaida(PLT_SAIDA* pSaida) {
    if (pSaida == nullptr) return;
    const int iErro = errno;
    std::fclose(pSaida->pArq);
    if (pSaida->eModo == kTroca) {
        unlink(pSaida->sTemp.c_str());
        LargaVaga(pSaida->iVaga);
    }
    Libera(pSaida);
    errno = iErro;
}

int PLT_GravaArquivo(const char* pvtcNome, const char* pvtcTexto, size_t iTam) {
    PLT_SAIDA* p = PLT_AbreSaida(pvtcNome);
    if (!p) return 1;
    if (iTam > 0 && std::fwrite(pvtcTexto, 1, iTam, p->pArq) != iTam) {
        const int iErro = errno != 0 ? errno : EIO;
        PLT_AbandonaSaida(p);
        errno = iErro;
        return 1;
    }
    return PLT_ConfirmaSaida(p);
}

int PLT_GravaCom(const char* pvtcNome, int (*pfnEscreve)(FILE* pArq, const void* pCtx),
                 const void* pCtx) {
    PLT_SAIDA* p = PLT_AbreSaida(pvtcNome);
    if (!p) return 1;
    errno = 0;
    if (pfnEscreve(p->pArq, pCtx) != 0) {
        const int iErro = errno != 0 ? errno : EIO;
        PLT_AbandonaSaida(p);
        errno = iErro;
        return 1;
    }
    return PLT_ConfirmaSaida(p);
}

void PLT_TrataSinais(bool bAdiado) {
    bAdiar.store(bAdiado);
#if !defined(__wasi__)
    struct sigaction tAcao {};
    tAcao.sa_handler = AoSinal;
    sigemptyset(&tAcao.sa_mask);
    tAcao.sa_flags = SA_RESTART;
    sigaction(SIGINT, &tAcao, nullptr);
    sigaction(SIGTERM, &tAcao, nullptr);
#endif
}

void PLT_SinaisImediatos() {
    bAdiar.store(false);
#if !defined(__wasi__)
    // One that came while the work could still take it is acted on now.
    if (iSinal.load() != 0) AoSinal(iSinal.load());
#endif
}

void PLT_MensagemSinal(const char* pvtcTexto) {
    iTamMensagem.store(0);
    if (pvtcTexto == nullptr) return;
    const size_t iTam = std::min(std::strlen(pvtcTexto), sizeof vtcMensagem);
    std::memcpy(vtcMensagem, pvtcTexto, iTam);
    iTamMensagem.store(iTam);
}

int PLT_Sinal() {
    return iSinal.load();
}

const std::atomic<bool>* PLT_PedidoParar() {
    return &bParar;
}

int PLT_StatusSinal(int iStatus) {
    const int i = iSinal.load();
    return i != 0 && iStatus == 0 ? 128 + i : iStatus;
}
