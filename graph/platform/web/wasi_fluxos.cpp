// The standard streams of the WebAssembly module. Its C library ends stdin, stdout and stderr
// in the WASI calls fd_read and fd_write on the descriptors 0, 1 and 2; the link wraps those two
// calls (--wrap), so that while graphics is on the console takes the bytes, as the native build
// does by replacing the streams. The console copies stderr on to the page (its console log)
// through PLT_EscreveErroReal, as it copies it to the real standard error natively.
// Other descriptors, and all of them while graphics is off, reach the page's WASI calls.
#include <wasi/api.h>

#include "graph/platform/interno.h"

extern "C" {
__wasi_errno_t __real___wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* pvtIov, size_t iIovs,
                                      __wasi_size_t* piFeito);
__wasi_errno_t __real___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* pvtIov, size_t iIovs,
                                     __wasi_size_t* piFeito);

__wasi_errno_t __wrap___wasi_fd_write(__wasi_fd_t fd, const __wasi_ciovec_t* pvtIov, size_t iIovs,
                                      __wasi_size_t* piFeito) {
    if (fd != 1 && fd != 2) return __real___wasi_fd_write(fd, pvtIov, iIovs, piFeito);
    __wasi_size_t iTotal = 0;
    for (size_t i = 0; i < iIovs; ++i) {
        const long iFeito = PLT_FluxoConsole(
            static_cast<int>(fd), const_cast<char*>(reinterpret_cast<const char*>(pvtIov[i].buf)),
            pvtIov[i].buf_len);
        if (iFeito < 0) return __real___wasi_fd_write(fd, pvtIov, iIovs, piFeito);
        iTotal += static_cast<__wasi_size_t>(iFeito);
    }
    *piFeito = iTotal;
    return __WASI_ERRNO_SUCCESS;
}

// One typed line (or what is left of it) into the first buffer with room: a short read, as
// from a terminal.
__wasi_errno_t __wrap___wasi_fd_read(__wasi_fd_t fd, const __wasi_iovec_t* pvtIov, size_t iIovs,
                                     __wasi_size_t* piFeito) {
    if (fd != 0) return __real___wasi_fd_read(fd, pvtIov, iIovs, piFeito);
    for (size_t i = 0; i < iIovs; ++i) {
        if (pvtIov[i].buf_len == 0) continue;
        const long iFeito =
            PLT_FluxoConsole(0, reinterpret_cast<char*>(pvtIov[i].buf), pvtIov[i].buf_len);
        if (iFeito < 0) break;
        *piFeito = static_cast<__wasi_size_t>(iFeito);
        return __WASI_ERRNO_SUCCESS;
    }
    return __real___wasi_fd_read(fd, pvtIov, iIovs, piFeito);
}

}  // extern "C"

void PLT_EscreveErroReal(const char* pBuf, size_t iTam) {
    const __wasi_ciovec_t tIov = {reinterpret_cast<const uint8_t*>(pBuf), iTam};
    __wasi_size_t iFeito = 0;
    __real___wasi_fd_write(2, &tIov, 1, &iFeito);  // a copy that fails is dropped
}
