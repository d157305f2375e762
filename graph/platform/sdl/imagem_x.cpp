#include "graph/platform/sdl/imagem_x.h"

#if IMX_DISPONIVEL

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

namespace {

Display* pTelaX = nullptr;
Window uJanelaX = 0;
GC pContexto = nullptr;
XImage* pImagem = nullptr;
XShmSegmentInfo tSegmento;
Pixmap uCopia = 0;          // the server's copy of the picture
Picture uFonte = 0;         // that copy as RENDER's source, scaled
Picture uDestino = 0;       // the window as RENDER's destination
int iEscalaFonte = 1;       // the scale the source's transform has now
int iTipoFim = -1;  // the type of the server's completion event
bool bEmUso = false;
unsigned long vtlMascara[3];  // red, green, blue

bool bErroX = false;
int AnotaErro(Display*, XErrorEvent*) {
    bErroX = true;
    return 0;
}

// Attaches the segment on the server's side and makes the server's copy of the picture, which
// fail (an X error, not a result) where the server cannot reach this process's memory (another
// machine, another namespace) or refuses the picture's format: the error is caught here instead
// of ending the program through Xlib's default handler, and what was made on the server's side is
// given up again (what was refused then fails once more, caught the same way).
bool Anexa(Visual* pVisual, unsigned uProfundidade, int iLargura, int iAltura) {
    XSync(pTelaX, False);
    bErroX = false;
    int (*pfnAntes)(Display*, XErrorEvent*) = XSetErrorHandler(AnotaErro);
    XShmAttach(pTelaX, &tSegmento);
    XRenderPictFormat* pFormato = XRenderFindVisualFormat(pTelaX, pVisual);
    if (pFormato != nullptr) {
        uCopia = XCreatePixmap(pTelaX, uJanelaX, static_cast<unsigned>(iLargura),
                               static_cast<unsigned>(iAltura), uProfundidade);
        uFonte = XRenderCreatePicture(pTelaX, uCopia, pFormato, 0, nullptr);
        XRenderSetPictureFilter(pTelaX, uFonte, FilterNearest, nullptr, 0);
        iEscalaFonte = 1;
        uDestino = XRenderCreatePicture(pTelaX, uJanelaX, pFormato, 0, nullptr);
    }
    XSync(pTelaX, False);
    const bool bFeito = !bErroX && pFormato != nullptr;
    if (!bFeito) {
        if (uDestino != 0) XRenderFreePicture(pTelaX, uDestino);
        if (uFonte != 0) XRenderFreePicture(pTelaX, uFonte);
        if (uCopia != 0) XFreePixmap(pTelaX, uCopia);
        XShmDetach(pTelaX, &tSegmento);
        XSync(pTelaX, False);
        uDestino = uFonte = 0;
        uCopia = 0;
    }
    XSetErrorHandler(pfnAntes);
    return bFeito;
}

// The source's transform for pixels of iEscala: a point of the window's picture, taken at the
// centre of a window pixel, maps to the picture's point divided by iEscala. 1 / iEscala in
// RENDER's 16.16 fixed point is exact for 1, 2, 4 and 8 and otherwise at most 2^-16 too small:
// the point then errs by under 640 * iEscala * 2^-16 below where it should be, less than the
// 1 / (2 * iEscala) between a window pixel's centre and the edge of its screen pixel for every
// scale up to 7, so nearest-pixel sampling picks the right pixel. (janela_xvfb checks the window
// at 2, janela_xvfb_escala3 at 3.)
void Escala(int iEscala) {
    const XFixed f = XDoubleToFixed(1.0 / iEscala);
    XTransform tTransforma = {{{f, 0, 0}, {0, f, 0}, {0, 0, XDoubleToFixed(1.0)}}};
    XRenderSetPictureTransform(pTelaX, uFonte, &tTransforma);
    iEscalaFonte = iEscala;
}

// A channel's 8 bits where mask puts them (its top bits, when it has fewer).
uint32_t Canal(uint8_t uValor, unsigned long lMascara) {
    const int iDesloca = std::countr_zero(lMascara);
    const int iBits = std::popcount(lMascara);
    const uint32_t u = iBits >= 8 ? uint32_t{uValor} << (iBits - 8) : uValor >> (8 - iBits);
    return u << iDesloca;
}

}  // namespace

bool IMX_Cria(Display* pTela, Window uJanela, int iLargura, int iAltura) {
    IMX_Destroi();
    int iEvento = 0;
    int iErro = 0;
    int iMaior = 0;
    int iMenor = 0;
    // Filters and transforms came with RENDER 0.6.
    if (iLargura <= 0 || iAltura <= 0 || !XShmQueryExtension(pTela) ||
        !XRenderQueryExtension(pTela, &iEvento, &iErro) ||
        !XRenderQueryVersion(pTela, &iMaior, &iMenor) || (iMaior == 0 && iMenor < 6)) {
        return false;
    }
    XWindowAttributes tAtributos;
    if (!XGetWindowAttributes(pTela, uJanela, &tAtributos)) return false;
    Visual* pVisual = tAtributos.visual;
    // SDL gives a direct-colour window a colour map that maps each channel to itself.
    if (pVisual->c_class != TrueColor && pVisual->c_class != DirectColor) return false;
    pTelaX = pTela;
    uJanelaX = uJanela;
    pImagem = XShmCreateImage(pTela, pVisual, static_cast<unsigned>(tAtributos.depth), ZPixmap,
                              nullptr, &tSegmento, static_cast<unsigned>(iLargura),
                              static_cast<unsigned>(iAltura));
    // Pixels written as host-order 32-bit words: the server must read them so.
    if (pImagem == nullptr || pImagem->bits_per_pixel != 32 ||
        pImagem->byte_order != (std::endian::native == std::endian::little ? LSBFirst : MSBFirst)) {
        IMX_Destroi();
        return false;
    }
    tSegmento.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(pImagem->bytes_per_line) * iAltura,
                             IPC_CREAT | 0600);
    if (tSegmento.shmid < 0) {
        IMX_Destroi();
        return false;
    }
    void* pMemoria = shmat(tSegmento.shmid, nullptr, 0);
    if (pMemoria == reinterpret_cast<void*>(-1)) {
        shmctl(tSegmento.shmid, IPC_RMID, nullptr);
        tSegmento.shmid = -1;
        IMX_Destroi();
        return false;
    }
    tSegmento.shmaddr = pImagem->data = static_cast<char*>(pMemoria);
    tSegmento.readOnly = False;
    const bool bAnexou = Anexa(pVisual, static_cast<unsigned>(tAtributos.depth), iLargura, iAltura);
    // Marked for removal now: it goes when both sides have let it go, even if this process dies.
    shmctl(tSegmento.shmid, IPC_RMID, nullptr);
    if (!bAnexou) {
        shmdt(tSegmento.shmaddr);
        tSegmento.shmaddr = nullptr;
        pImagem->data = nullptr;
        IMX_Destroi();
        return false;
    }
    XGCValues tValores;
    tValores.graphics_exposures = False;
    pContexto = XCreateGC(pTela, uJanela, GCGraphicsExposures, &tValores);
    vtlMascara[0] = pVisual->red_mask;
    vtlMascara[1] = pVisual->green_mask;
    vtlMascara[2] = pVisual->blue_mask;
    iTipoFim = XShmGetEventBase(pTela) + ShmCompletion;
    // Events that came with the replies above wait in Xlib's own queue; SDL's pump reads them
    // from there, but a poll of the connection would not see them.
    XEventsQueued(pTela, QueuedAfterReading);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void IMX_Destroi() {
    // The server reads the picture before it handles the detach that follows it, so the memory
    // may go at once on this side, read or not.
    if (pImagem != nullptr && tSegmento.shmaddr != nullptr) {
        XShmDetach(pTelaX, &tSegmento);
        XFlush(pTelaX);
        shmdt(tSegmento.shmaddr);
        pImagem->data = nullptr;
    }
    if (pImagem != nullptr) XDestroyImage(pImagem);
    if (pContexto != nullptr) XFreeGC(pTelaX, pContexto);
    if (uDestino != 0) XRenderFreePicture(pTelaX, uDestino);
    if (uFonte != 0) XRenderFreePicture(pTelaX, uFonte);
    if (uCopia != 0) XFreePixmap(pTelaX, uCopia);
    pImagem = nullptr;
    pContexto = nullptr;
    uDestino = uFonte = 0;
    uCopia = 0;
    tSegmento = XShmSegmentInfo{};
    bEmUso = false;
}

uint8_t* IMX_Pixels() {
    return reinterpret_cast<uint8_t*>(pImagem->data);
}

int IMX_Passo() {
    return pImagem->bytes_per_line;
}

uint32_t IMX_Cor(uint8_t uR, uint8_t uG, uint8_t uB) {
    return Canal(uR, vtlMascara[0]) | Canal(uG, vtlMascara[1]) | Canal(uB, vtlMascara[2]);
}

void IMX_Recolhe() {
    XEvent tEvento;
    if (bEmUso && XCheckTypedEvent(pTelaX, iTipoFim, &tEvento)) bEmUso = false;
}

bool IMX_EmUso() {
    return bEmUso;
}

bool IMX_Evento(const XEvent& tEvento) {
    if (pImagem == nullptr || tEvento.type != iTipoFim) return false;
    bEmUso = false;
    return true;
}

void IMX_Mostra(const SDL_Rect* pvtRetangulos, int iRetangulos, const IMX_LUGAR& tLugar,
                bool bLimpa) {
    const int e = tLugar.iEscala;
    if (e != iEscalaFonte) Escala(e);
    if (bLimpa) {
        const XRenderColor tPreto = {0, 0, 0, 0xFFFF};
        XRenderFillRectangle(pTelaX, PictOpSrc, uDestino, &tPreto, 0, 0,
                             static_cast<unsigned>(tLugar.iLargura),
                             static_cast<unsigned>(tLugar.iAltura));
    }
    for (int i = 0; i < iRetangulos; ++i) {
        const SDL_Rect& r = pvtRetangulos[i];
        const Bool bAvisa = i == iRetangulos - 1 ? True : False;
        XShmPutImage(pTelaX, uCopia, pContexto, pImagem, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), bAvisa);
        // The source's coordinates are those of its scaled picture.
        XRenderComposite(pTelaX, PictOpSrc, uFonte, None, uDestino, r.x * e, r.y * e, 0, 0,
                         tLugar.iDx + r.x * e, tLugar.iDy + r.y * e,
                         static_cast<unsigned>(r.w * e), static_cast<unsigned>(r.h * e));
    }
    if (iRetangulos > 0) bEmUso = true;
    XFlush(pTelaX);
}

#endif
