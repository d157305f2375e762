// The GIF recorder. giflib writes into a memory buffer; an image's delay is known only when the
// next frame comes, so each image waits in the buffer, with the two delay bytes of its control
// block patched then, and goes to the file when the next image starts.
//
// Images are never disposed, so each one is laid over what the earlier ones left. Inside its
// rectangle, the pixels that did not change are written in a colour number the changed pixels
// do not use, declared transparent for that image: long runs of one number, which LZW packs
// well, and the picture shown is the same.
#include "exporta/gravacao.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graph/platform/backend.h"

struct GRAVACAO {
    FILE* pArq = nullptr;
    GifFileType* pGif = nullptr;
    std::vector<uint8_t> vtuBuffer;  // bytes not yet in the file: the waiting image
    size_t ixAtraso = 0;             // offset in vtuBuffer of the waiting image's delay
    bool bEsperando = false;         // an image waits for its delay
    int16_t iDifInstEsperando = 0;   // the waiting frame's own iDifInst, for the last image
    int32_t lRestoMs = 0;            // milliseconds carried below a hundredth
    bool bErro = false;              // a write failed
    int iErrno = 0;
    std::vector<uint8_t> vtuMostrada;  // the picture the images so far compose
    std::vector<uint8_t> vtuLinha;     // one row of an image being written
};

namespace {

constexpr int kPixels = kGRV_Largura * kGRV_Altura;

int Escreve(GifFileType* pGif, const GifByteType* pBytes, int iTam) {
    auto* pGrv = static_cast<GRAVACAO*>(pGif->UserData);
    pGrv->vtuBuffer.insert(pGrv->vtuBuffer.end(), pBytes, pBytes + iTam);
    return iTam;
}

void Descarrega(GRAVACAO& g) {
    if (!g.vtuBuffer.empty() && !g.bErro &&
        std::fwrite(g.vtuBuffer.data(), 1, g.vtuBuffer.size(), g.pArq) != g.vtuBuffer.size()) {
        g.bErro = true;
        g.iErrno = errno;
    }
    g.vtuBuffer.clear();
}

// The waiting image gets iDifInst as its delay, and goes to the file.
void FechaEsperando(GRAVACAO& g, int16_t iDifInst) {
    if (!g.bEsperando) return;
    g.lRestoMs += std::max<int16_t>(iDifInst, 0);
    const int32_t lCentesimos = std::min<int32_t>(g.lRestoMs / 10, 0xFFFF);
    g.lRestoMs %= 10;
    g.vtuBuffer[g.ixAtraso] = static_cast<uint8_t>(lCentesimos & 0xFF);
    g.vtuBuffer[g.ixAtraso + 1] = static_cast<uint8_t>(lCentesimos >> 8);
    g.bEsperando = false;
    Descarrega(g);
}

// The changed rectangle, inclusive; false when nothing changed.
bool Retangulo(const uint8_t* pNova, const uint8_t* pVelha, int& x0, int& y0, int& x1, int& y1) {
    y0 = -1;
    x0 = kGRV_Largura;
    x1 = -1;
    for (int y = 0; y < kGRV_Altura; ++y) {
        const uint8_t* pN = pNova + y * kGRV_Largura;
        const uint8_t* pV = pVelha + y * kGRV_Largura;
        if (std::memcmp(pN, pV, kGRV_Largura) == 0) continue;
        if (y0 < 0) y0 = y;
        y1 = y;
        int a = 0;
        while (a < x0 && pN[a] == pV[a]) ++a;
        int b = kGRV_Largura - 1;
        while (b > x1 && pN[b] == pV[b]) --b;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
    }
    return y0 >= 0;
}

}  // namespace

GRAVACAO* GRV_Abre(const char* pvtcArq) {
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (!pArq) return nullptr;
    auto* pGrv = new GRAVACAO;
    pGrv->pArq = pArq;
    int iErroGif = 0;
    pGrv->pGif = EGifOpen(pGrv, Escreve, &iErroGif);
    GifColorType vtCores[16];
    for (int i = 0; i < 16; ++i) {
        vtCores[i].Red = vtuPLT_Paleta[i][0];
        vtCores[i].Green = vtuPLT_Paleta[i][1];
        vtCores[i].Blue = vtuPLT_Paleta[i][2];
    }
    ColorMapObject* pPaleta = GifMakeMapObject(16, vtCores);
    bool bOk = pGrv->pGif && pPaleta;
    if (bOk) {
        EGifSetGifVersion(pGrv->pGif, true);
        bOk = EGifPutScreenDesc(pGrv->pGif, kGRV_Largura, kGRV_Altura, 4, 0, pPaleta) == GIF_OK;
    }
    // Looping for ever: the application block that players read as a loop count, 0.
    static const GifByteType kvtuNetscape[] = "NETSCAPE2.0";
    static const GifByteType kvtuLaco[] = {1, 0, 0};
    bOk = bOk && EGifPutExtensionLeader(pGrv->pGif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
          EGifPutExtensionBlock(pGrv->pGif, 11, kvtuNetscape) == GIF_OK &&
          EGifPutExtensionBlock(pGrv->pGif, 3, kvtuLaco) == GIF_OK &&
          EGifPutExtensionTrailer(pGrv->pGif) == GIF_OK;
    if (pPaleta) GifFreeMapObject(pPaleta);
    if (!bOk) {
        if (pGrv->pGif) EGifCloseFile(pGrv->pGif, &iErroGif);
        std::fclose(pArq);
        delete pGrv;
        errno = ENOMEM;
        return nullptr;
    }
    Descarrega(*pGrv);
    pGrv->vtuLinha.resize(kGRV_Largura);
    return pGrv;
}

void GRV_Quadro(GRAVACAO* pGrv, const uint8_t* pTela, int16_t iDifInst) {
    GRAVACAO& g = *pGrv;
    FechaEsperando(g, iDifInst);

    // The first image is the whole screen; then only what changed. A frame that changed
    // nothing still has its image, one pixel as it was.
    int x0 = 0, y0 = 0, x1 = kGRV_Largura - 1, y1 = kGRV_Altura - 1;
    const bool bPrimeira = g.vtuMostrada.empty();
    if (bPrimeira) {
        g.vtuMostrada.assign(pTela, pTela + kPixels);
    } else if (!Retangulo(pTela, g.vtuMostrada.data(), x0, y0, x1, y1)) {
        x0 = x1 = y0 = y1 = 0;
    }
    const int iLarg = x1 - x0 + 1;

    // The transparent number: the lowest the changed pixels leave unused, if one is.
    int iTransp = -1;
    if (!bPrimeira) {
        uint32_t uUsadas = 0;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* pN = pTela + y * kGRV_Largura + x0;
            const uint8_t* pV = g.vtuMostrada.data() + y * kGRV_Largura + x0;
            for (int x = 0; x < iLarg; ++x) {
                if (pN[x] != pV[x]) uUsadas |= 1u << (pN[x] & 15);
            }
        }
        for (int c = 0; c < 16; ++c) {
            if (!(uUsadas & (1u << c))) {
                iTransp = c;
                break;
            }
        }
    }

    // Control block: not disposed (1), the delay patched later.
    GifByteType vtuControle[4] = {static_cast<GifByteType>(1 << 2 | (iTransp >= 0 ? 1 : 0)), 0, 0,
                                  static_cast<GifByteType>(iTransp >= 0 ? iTransp : 0)};
    const size_t ixControle = g.vtuBuffer.size();
    bool bOk = EGifPutExtension(g.pGif, GRAPHICS_EXT_FUNC_CODE, 4, vtuControle) == GIF_OK;
    // Introducer, label and size come before the flags; the delay follows them.
    g.ixAtraso = ixControle + 4;
    bOk = bOk && EGifPutImageDesc(g.pGif, x0, y0, iLarg, y1 - y0 + 1, false, nullptr) == GIF_OK;
    for (int y = y0; bOk && y <= y1; ++y) {
        const uint8_t* pN = pTela + y * kGRV_Largura + x0;
        uint8_t* pV = g.vtuMostrada.data() + y * kGRV_Largura + x0;
        uint8_t* pL = g.vtuLinha.data();
        for (int x = 0; x < iLarg; ++x) {
            const uint8_t u = pN[x] & 15;
            pL[x] = iTransp >= 0 && u == pV[x] ? static_cast<uint8_t>(iTransp) : u;
            pV[x] = u;
        }
        bOk = EGifPutLine(g.pGif, pL, iLarg) == GIF_OK;
    }
    if (!bOk && !g.bErro) {
        g.bErro = true;
        g.iErrno = ENOMEM;
    }
    g.bEsperando = true;
    g.iDifInstEsperando = iDifInst;
}

int GRV_Fecha(GRAVACAO* pGrv) {
    GRAVACAO& g = *pGrv;
    FechaEsperando(g, g.iDifInstEsperando);
    int iErroGif = 0;
    if (EGifCloseFile(g.pGif, &iErroGif) != GIF_OK && !g.bErro) {
        g.bErro = true;
        g.iErrno = ENOMEM;
    }
    Descarrega(g);
    if (std::fclose(g.pArq) != 0 && !g.bErro) {
        g.bErro = true;
        g.iErrno = errno;
    }
    const bool bErro = g.bErro;
    const int iErrno = g.iErrno;
    delete pGrv;
    if (bErro) {
        errno = iErrno;
        return 1;
    }
    return 0;
}
