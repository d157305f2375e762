/*
 * Wraps the platform's output check and writer so that a failure prints the path and the system's
 * reason on standard error.
 */
#include "analise/saida.h"

#include <cerrno>
#include <cstring>

#include "graph/platform/plataforma.h"

bool SAI_PodeEscrever(const char* pvtcArq) {
    if (PLT_ConfereSaida(pvtcArq) == 0) return true;
    fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
    return false;
}

int SAI_Grava(const char* pvtcArq, int (*pfnEscreve)(FILE*, const void*), const void* pCtx) {
    if (PLT_GravaCom(pvtcArq, pfnEscreve, pCtx) != 0) {
        // With errno at 0 strerror would describe no error, so EIO stands in.
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    return 0;
}
