#include "analise/saida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

bool SAI_PodeEscrever(const char* pvtcArq) {
    struct stat st;
    int iErro = 0;
    if (stat(pvtcArq, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            iErro = EISDIR;
        } else if (access(pvtcArq, W_OK) != 0) {
            iErro = errno;
        }
    } else if (errno != ENOENT) {
        iErro = errno;
    } else {
        std::string sPasta(pvtcArq);
        const size_t iBarra = sPasta.find_last_of('/');
        sPasta = iBarra == std::string::npos ? "." : sPasta.substr(0, iBarra == 0 ? 1 : iBarra);
        if (access(sPasta.c_str(), W_OK | X_OK) != 0) iErro = errno;
    }
    if (iErro == 0) return true;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(iErro));
    return false;
}

int SAI_Grava(const char* pvtcArq, int (*pfnEscreve)(FILE*, const void*), const void* pCtx) {
    // A regular file (or a new one) is written beside its place and renamed over it once
    // whole, so a failure leaves the old one as it was; anything else (a pipe, a device) is
    // written straight.
    struct stat st;
    const bool bExiste = lstat(pvtcArq, &st) == 0;
    const bool bRegular = !bExiste || S_ISREG(st.st_mode);  // a link is written through
    bool bDireto = !bRegular;
    std::string sTemp = pvtcArq;
    FILE* pArq = nullptr;
    if (!bDireto) {
        // A name of its own beside the target (O_EXCL: never one another writer holds), with
        // the mode a new file gets.
        int iFd = -1;
        for (int k = 0; k < 1000 && iFd < 0; ++k) {
            sTemp = std::string(pvtcArq) + ".tmp" + std::to_string(k);
            iFd = open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (iFd < 0 && errno != EEXIST) break;
        }
        if (iFd >= 0) {
            pArq = fdopen(iFd, "w");
            if (!pArq) {
                close(iFd);
                std::remove(sTemp.c_str());
            }
        } else if (bExiste) {
            // A folder that takes no new files: the writable file itself, as before.
            bDireto = true;
        }
    }
    if (bDireto) pArq = std::fopen(pvtcArq, "w");
    if (!pArq) {
        const int iErro = errno;
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(iErro));
        return 1;
    }
    // errno is read only after a failure: stdio may leave it set on calls that succeed.
    bool bFalhou = pfnEscreve(pArq, pCtx) != 0 || std::ferror(pArq) != 0;
    int iErro = bFalhou ? errno : 0;
    if (std::fclose(pArq) != 0 && !bFalhou) {
        bFalhou = true;
        iErro = errno;
    }
    if (!bFalhou && !bDireto && std::rename(sTemp.c_str(), pvtcArq) != 0) {
        bFalhou = true;
        iErro = errno;
    }
    if (bFalhou) {
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(iErro != 0 ? iErro : EIO));
        // No cut file is left where it could pass for a whole one.
        if (!bDireto) {
            std::remove(sTemp.c_str());
        } else if (bRegular) {
            std::remove(pvtcArq);
        }
        return 1;
    }
    return 0;
}
