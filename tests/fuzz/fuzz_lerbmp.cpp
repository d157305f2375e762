// libFuzzer target for the BMP loader: each input is written to an in-memory file and loaded
// by name, as the run loads its sprites. Run it with -close_fd_mask=2 to keep the loader's
// messages off the log (the sanitizers' reports still come through).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "graph/graph.h"

namespace {

int iArq = -1;
char vtcNome[64];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pvtcDados, size_t iTam) {
    if (iArq < 0) {
        iArq = memfd_create("fuzz_lerbmp", 0);
        if (iArq < 0) std::abort();
        std::snprintf(vtcNome, sizeof vtcNome, "/proc/self/fd/%d", iArq);
    }
    if (ftruncate(iArq, 0) != 0) std::abort();
    if (pwrite(iArq, pvtcDados, iTam, 0) != static_cast<ssize_t>(iTam)) std::abort();

    IMAGEMGRF* pImg = GRF_LerBMP(vtcNome);
    if (pImg != nullptr) {
        // Whatever was accepted, its pixel area must be as large as it claims: the renderer
        // relies on lTamPixels to stay inside it.
        if (pImg->iDimX <= 0 || pImg->iDimY <= 0 ||
            pImg->lTamPixels != static_cast<uint32_t>(pImg->iDimX) * pImg->iDimY)
            std::abort();
        volatile uint8_t iSoma = 0;
        for (uint32_t i = 0; i < pImg->lTamPixels; ++i) iSoma = iSoma + pImg->vtPixels[i];
        (void)iSoma;
    }
    GRF_LiberaBMP(pImg);
    return 0;
}
