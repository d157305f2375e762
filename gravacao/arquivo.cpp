// The recorder's file: giflib writes the head (screen, palette, loop block) and the trailer;
// the images come already made (codificador.cpp). An image's delay is known only when the next
// frame comes, so each image waits in a memory buffer with the two delay bytes of its control
// block patched then, and goes to the file when the next image starts. The file is an output
// of the platform's writer: put in place whole when the recording closes, given up otherwise.
#include <cerrno>

#include "graph/platform/backend.h"
#include "gravacao/interno.h"

namespace grv {

namespace {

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

}  // namespace

bool AbreArquivo(GRAVACAO& g, const char* pvtcArq) {
    g.pSaida = PLT_AbreSaida(pvtcArq);
    if (!g.pSaida) return false;
    g.pArq = PLT_FluxoSaida(g.pSaida);
    GRAVACAO* pGrv = &g;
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
        pGrv->pGif = nullptr;
        PLT_AbandonaSaida(g.pSaida);
        g.pSaida = nullptr;
        errno = ENOMEM;
        return false;
    }
    Descarrega(g);
    return true;
}

// The previous image goes to the file with this frame's iDifInst as its delay, and this
// frame's image waits for its own.
void EscreveImagem(GRAVACAO& g, const QUADRO& q) {
    FechaEsperando(g, q.iDifInst);
    g.ixAtraso = g.vtuBuffer.size() + kAtraso;
    g.vtuBuffer.insert(g.vtuBuffer.end(), q.vtuDados.begin(), q.vtuDados.end());
    g.bEsperando = true;
    g.iDifInstEsperando = q.iDifInst;
}

int FechaArquivo(GRAVACAO& g) {
    FechaEsperando(g, g.iDifInstEsperando);
    int iErroGif = 0;
    if (EGifCloseFile(g.pGif, &iErroGif) != GIF_OK && !g.bErro) {
        g.bErro = true;
        g.iErrno = ENOMEM;
    }
    g.pGif = nullptr;
    Descarrega(g);
    if (g.bErro) {
        AbandonaArquivo(g);
        errno = g.iErrno;
        return 1;
    }
    PLT_SAIDA* p = g.pSaida;
    g.pSaida = nullptr;
    if (PLT_ConfirmaSaida(p) != 0) {
        g.bErro = true;
        g.iErrno = errno;
        return 1;
    }
    return 0;
}

void AbandonaArquivo(GRAVACAO& g) {
    if (g.pGif) {
        int iErroGif = 0;
        // giflib writes its trailer on close: into the buffer, which is dropped.
        EGifCloseFile(g.pGif, &iErroGif);
        g.pGif = nullptr;
    }
    g.vtuBuffer.clear();
    PLT_AbandonaSaida(g.pSaida);
    g.pSaida = nullptr;
}

}  // namespace grv
