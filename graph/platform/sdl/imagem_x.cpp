#include "graph/platform/sdl/imagem_x.h"

#if IMX_DISPONIVEL

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

namespace {

Display* pTelaX = nullptr;
Window uJanelaX = 0;
GC pContexto = nullptr;
XImage* pImagem = nullptr;
XShmSegmentInfo tSegmento;
int iTipoFim = -1;  // the type of the server's completion event
bool bEmUso = false;
unsigned long vtlMascara[3];  // red, green, blue

bool bErroX = false;
int AnotaErro(Display*, XErrorEvent*) {
    bErroX = true;
    return 0;
}

// Attaches the segment on the server's side, which fails (an X error, not a result) where the
// server cannot reach this process's memory (another machine, another namespace): the error is
// caught here instead of ending the program through Xlib's default handler.
bool Anexa() {
    XSync(pTelaX, False);
    bErroX = false;
    int (*pfnAntes)(Display*, XErrorEvent*) = XSetErrorHandler(AnotaErro);
    XShmAttach(pTelaX, &tSegmento);
    XSync(pTelaX, False);
    XSetErrorHandler(pfnAntes);
    return !bErroX;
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
    if (iLargura <= 0 || iAltura <= 0 || !XShmQueryExtension(pTela)) return false;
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
    const bool bAnexou = Anexa();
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
    pImagem = nullptr;
    pContexto = nullptr;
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

void IMX_Mostra(const SDL_Rect* pvtRetangulos, int iRetangulos) {
    for (int i = 0; i < iRetangulos; ++i) {
        const SDL_Rect& r = pvtRetangulos[i];
        const Bool bAvisa = i == iRetangulos - 1 ? True : False;
        XShmPutImage(pTelaX, uJanelaX, pContexto, pImagem, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), bAvisa);
    }
    if (iRetangulos > 0) bEmUso = true;
    XFlush(pTelaX);
}

#endif
