// See posix_wasi.h.
#include "graph/platform/web/posix_wasi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

mode_t iMascaraAtual = 022;
uint32_t uSemente = 0x9E3779B9u;

}  // namespace

// The six X at the end of the name become letters and digits until a name is free; the file
// is created exclusively, so an existing one is never taken over.
extern "C" int mkostemp(char* pvtcModelo, int iOpcoes) {
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const size_t iTam = pvtcModelo ? std::strlen(pvtcModelo) : 0;
    if (iTam < 6 || std::strcmp(pvtcModelo + iTam - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    for (int iTentativa = 0; iTentativa < 100; ++iTentativa) {
        for (size_t i = iTam - 6; i < iTam; ++i) {
            uSemente = uSemente * 1664525u + 1013904223u;
            pvtcModelo[i] = kLetras[(uSemente >> 16) % (sizeof kLetras - 1)];
        }
        const int fd = open(pvtcModelo, O_RDWR | O_CREAT | O_EXCL | iOpcoes, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

extern "C" int mkstemp(char* pvtcModelo) {
    return mkostemp(pvtcModelo, 0);
}

// Kept and given back, as a process's mask is; no file of the store has permission bits.
extern "C" mode_t umask(mode_t iMascara) {
    const mode_t iAnterior = iMascaraAtual;
    iMascaraAtual = iMascara & 0777;
    return iAnterior;
}

// Every file of the store may be read and written: there is nothing to change.
extern "C" int fchmod(int fd, mode_t) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return 0;
}

// The store has no owners; refused as for a user without the right to give files away.
extern "C" int fchown(int fd, uid_t, gid_t) {
    errno = fd < 0 ? EBADF : EPERM;
    return -1;
}

// The store has no links and no directories: an existing name is its own real path.
extern "C" char* realpath(const char* pvtcNome, char* pvtcSaida) {
    struct stat tInfo;
    if (pvtcNome == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    if (stat(pvtcNome, &tInfo) != 0) return nullptr;
    const size_t iTam = std::strlen(pvtcNome);
    if (pvtcSaida == nullptr) {
        pvtcSaida = static_cast<char*>(std::malloc(iTam + 1));
        if (pvtcSaida == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
    } else if (iTam >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(pvtcSaida, pvtcNome, iTam + 1);
    return pvtcSaida;
}
