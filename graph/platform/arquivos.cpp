// The files the program writes: the screenshot and the text dump, which read the screen and
// the console grid as they stand (so they work after closegraph too), and the safe
// replacement of a small file such as the rules file.
// PLT_SEM_PNG: a build without libpng (the WebAssembly module); there the screenshot fails.
#include <fcntl.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#if !defined(PLT_SEM_PNG)
#include <png.h>

#include <csetjmp>
#endif
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if !defined(__wasi__)
#include <thread>
#endif

#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"

namespace {

#if !defined(PLT_SEM_PNG)
// libpng's own messages would reach stderr without the program's prefix: an error leaves by
// longjmp to GravaPng, which reports it by its result, and a warning changes nothing written.
[[noreturn]] void ErroPng(png_structp pPng, png_const_charp) {
    png_longjmp(pPng, 1);
}
void AvisoPng(png_structp, png_const_charp) {}

// Kept apart from the callers' locals: libpng leaves by longjmp, which must skip no destructor.
bool GravaPngRgb(FILE* pArq, const uint8_t* pvtuRgb, int iLarg, int iAltura) {
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErroPng, AvisoPng);
    if (pPng == nullptr) return false;
    png_infop pInfo = png_create_info_struct(pPng);
    if (pInfo == nullptr) {
        png_destroy_write_struct(&pPng, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pArq);
    png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(iLarg), static_cast<png_uint_32>(iAltura), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    for (int y = 0; y < iAltura; ++y) {
        png_write_row(pPng, const_cast<png_bytep>(pvtuRgb + static_cast<size_t>(y) * iLarg * 3));
    }
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}

// The screen in the standard palette.
bool GravaPng(FILE* pArq) {
    static uint8_t vtuRgb[kPLT_Altura][kPLT_Largura][3];
    const uint8_t* pTela = PLT_Tela();
    for (int y = 0; y < kPLT_Altura; ++y) {
        for (int x = 0; x < kPLT_Largura; ++x) {
            std::memcpy(vtuRgb[y][x], vtuPLT_Paleta[pTela[y * kPLT_Largura + x] & 15], 3);
        }
    }
    return GravaPngRgb(pArq, &vtuRgb[0][0][0], kPLT_Largura, kPLT_Altura);
}
#else
bool GravaPng(FILE*) {
    errno = ENOTSUP;
    return false;
}
bool GravaPngRgb(FILE*, const uint8_t*, int, int) {
    errno = ENOTSUP;
    return false;
}
#endif

// Writes with fn into a new file at pvtcArq: 0 done, 1 failed.
int SalvaEm(const char* pvtcArq, int (*fn)(FILE*)) {
    if (pvtcArq == nullptr) return 1;
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (pArq == nullptr) return 1;
    const bool bGravou = fn(pArq) == 0;
    const bool bFechou = std::fclose(pArq) == 0;
    return bGravou && bFechou ? 0 : 1;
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

// Closes fd; false with errno when the close or an earlier step failed (bOk false keeps the
// earlier errno).
bool Fecha(int fd, bool bOk) {
    const int iErro = errno;
    if (close(fd) != 0 && bOk) return false;
    errno = iErro;
    return bOk;
}

// Straight into the target, as a text file opened for writing would: for a device, a pipe and
// the like, where there is no good file to keep and a rename would replace the node itself.
bool GravaDireto(const char* pvtcNome, const char* pvtcTexto, size_t iTam) {
    const int fd = open(pvtcNome, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    return Fecha(fd, EscreveTudo(fd, pvtcTexto, iTam));
}

// Over the old content of a regular file, for a directory that takes no new file: the file is
// never emptied first. The new bytes go over the old from offset 0 in one write, then the file
// is cut to their length and synced; a failure leaves it whole up to where the write stopped.
bool GravaNoLugar(const char* pvtcNome, const char* pvtcTexto, size_t iTam) {
    const int fd = open(pvtcNome, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool bOk = true;
    const ssize_t iEscritos = pwrite(fd, pvtcTexto, iTam, 0);
    if (iEscritos < 0) {
        bOk = false;
    } else if (static_cast<size_t>(iEscritos) < iTam) {
        // A short write on a regular file: the next one says why (a full disk, a size limit).
        bOk = lseek(fd, iEscritos, SEEK_SET) >= 0 &&
              EscreveTudo(fd, pvtcTexto + iEscritos, iTam - static_cast<size_t>(iEscritos));
    }
    bOk = bOk && ftruncate(fd, static_cast<off_t>(iTam)) == 0;
    bOk = bOk && (fsync(fd) == 0 || errno == EINVAL);
    return Fecha(fd, bOk);
}

// The new text goes to a fresh file next to the target and is renamed over it only once every
// write and the close succeeded: a failed save never leaves a good file half written. 1 done;
// 0 failed with errno; -1 when no file could be created beside the target (errno tells why).
int GravaPorTroca(const char* pvtcAlvo, const struct stat* pAntigo, const char* pvtcTexto,
                  size_t iTam) {
    static const char kModelo[] = ".susp-XXXXXX";
    const char* pBarra = std::strrchr(pvtcAlvo, '/');
    const size_t iDir = pBarra ? static_cast<size_t>(pBarra - pvtcAlvo) + 1 : 0;
    char* pvtcTemp = static_cast<char*>(std::malloc(iDir + sizeof kModelo));
    if (!pvtcTemp) {
        errno = ENOMEM;
        return 0;
    }
    std::memcpy(pvtcTemp, pvtcAlvo, iDir);
    std::memcpy(pvtcTemp + iDir, kModelo, sizeof kModelo);

    const int fd = mkostemp(pvtcTemp, O_CLOEXEC);
    if (fd < 0) {
        std::free(pvtcTemp);
        return -1;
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
    bOk = Fecha(fd, bOk);
    if (bOk && std::rename(pvtcTemp, pvtcAlvo) != 0) bOk = false;
    if (!bOk) {
        const int iErro = errno;  // the failing operation's, not the clean-up's
        unlink(pvtcTemp);
        errno = iErro;
    }
    std::free(pvtcTemp);
    return bOk ? 1 : 0;
}

}  // namespace

int PLT_GravaArquivo(const char* pvtcNome, const char* pvtcTexto, size_t iTam) {
    // A link is followed to the file it names, so that the link stays a link.
    const char* pvtcAlvo = pvtcNome;
    char* pvtcResolvido = nullptr;
    struct stat tAntigo;
    bool bExiste = lstat(pvtcNome, &tAntigo) == 0;
    if (bExiste && S_ISLNK(tAntigo.st_mode)) {
        pvtcResolvido = realpath(pvtcNome, nullptr);
        // A dangling link: writing through it creates the file it names, if anything can.
        if (!pvtcResolvido) return GravaDireto(pvtcNome, pvtcTexto, iTam) ? 0 : 1;
        pvtcAlvo = pvtcResolvido;
        bExiste = stat(pvtcAlvo, &tAntigo) == 0;
    }
    bool bOk;
    if (bExiste && !S_ISREG(tAntigo.st_mode)) {
        bOk = GravaDireto(pvtcAlvo, pvtcTexto, iTam);
    } else if (bExiste && faccessat(AT_FDCWD, pvtcAlvo, W_OK, AT_EACCESS) != 0) {
        // A file that could not be opened for writing is not replaced behind its back either.
        bOk = false;
    } else {
        const int iTroca = GravaPorTroca(pvtcAlvo, bExiste ? &tAntigo : nullptr, pvtcTexto, iTam);
        // The directory takes no new file, but the file itself may be written: over it, then.
        if (iTroca < 0 && bExiste) {
            bOk = GravaNoLugar(pvtcAlvo, pvtcTexto, iTam);
        } else {
            bOk = iTroca > 0;
        }
    }
    const int iErro = errno;
    std::free(pvtcResolvido);
    errno = iErro;
    return bOk ? 0 : 1;
}

const char* const* PLT_PastasDados() {
    static std::string vtcInstalada, vtcFonte;
    static const char* vtpPastas[3] = {nullptr, nullptr, nullptr};
    static bool bFeito = false;
    if (bFeito) return vtpPastas;
    bFeito = true;
    char* pvtcPrograma = realpath("/proc/self/exe", nullptr);
    if (pvtcPrograma == nullptr) return vtpPastas;
    const std::string vtcPrograma = pvtcPrograma;
    std::free(pvtcPrograma);
    int ix = 0;
    const size_t ixBarra = vtcPrograma.rfind('/');
    vtcInstalada = vtcPrograma.substr(0, ixBarra) + "/../share/susp";
    vtpPastas[ix++] = vtcInstalada.c_str();
#if defined(SUSP_PASTA_BUILD) && defined(SUSP_SPRITES_FONTE)
    // Only a program inside the build tree it was built in, never an installed copy.
    if (char* pvtcBuild = realpath(SUSP_PASTA_BUILD, nullptr)) {
        const std::string vtcBuild = std::string(pvtcBuild) + "/";
        std::free(pvtcBuild);
        if (vtcPrograma.compare(0, vtcBuild.size(), vtcBuild) == 0) {
            vtcFonte = SUSP_SPRITES_FONTE;
            vtpPastas[ix++] = vtcFonte.c_str();
        }
    }
#endif
    return vtpPastas;
}

int PLT_Processadores() {
#if defined(__linux__)
    cpu_set_t tConjunto;
    if (sched_getaffinity(0, sizeof tConjunto, &tConjunto) == 0) {
        const int n = CPU_COUNT(&tConjunto);
        if (n > 0) return n;
    }
#endif
#if defined(__wasi__)
    return 1;
#else
    const unsigned u = std::thread::hardware_concurrency();
    return u == 0 ? 1 : static_cast<int>(u);
#endif
}

int PLT_GravaTela(FILE* pArq) {
    errno = 0;
    // Buffered bytes first: a write that failed before the end shows in ferror too.
    const bool bOk = GravaPng(pArq) && std::fflush(pArq) == 0 && !std::ferror(pArq);
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}

int PLT_GravaTexto(FILE* pArq) {
    errno = 0;
    bool bOk = true;
    for (int iLin = 1; iLin <= kPLT_Linhas && bOk; ++iLin) {
        const char* pvtcLin = PLT_LinhaConsole(iLin);
        size_t iTam = kPLT_Colunas;
        while (iTam > 0 && pvtcLin[iTam - 1] == ' ') --iTam;
        // fwrite, not fputs: a cell may hold the glyph of byte 0.
        bOk = std::fwrite(pvtcLin, 1, iTam, pArq) == iTam && std::fputc('\n', pArq) != EOF;
    }
    bOk = bOk && std::fflush(pArq) == 0;
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}

int PLT_SalvaTela(const char* pvtcArq) {
    return SalvaEm(pvtcArq, PLT_GravaTela);
}

int PLT_SalvaTexto(const char* pvtcArq) {
    return SalvaEm(pvtcArq, PLT_GravaTexto);
}

int PLT_GravaPngRgb(FILE* pArq, const uint8_t* pvtuRgb, int iLarg, int iAltura) {
    errno = 0;
    const bool bOk =
        GravaPngRgb(pArq, pvtuRgb, iLarg, iAltura) && std::fflush(pArq) == 0 && !std::ferror(pArq);
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}
