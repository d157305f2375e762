#include "graph/platform/sdl/imagem_x.h"

#if IMX_DISPONIVEL

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <bit>

namespace {

Display* pTelaX = nullptr;
Window uJanelaX = 0;
XImage* pImagem = nullptr;  // the picture's layout (its pixels are the segment's)
XShmSegmentInfo tSegmento;
Pixmap uImagem = 0;    // the picture as the server's pixmap
Picture uFonte = 0;    // that pixmap as RENDER's source, scaled
Picture uDestino = 0;  // the window as RENDER's destination
int iEscalaFonte = 1;  // the scale the source's transform has now
// Each update ends with the server filling the one pixel of a second pixmap in the segment, after
// the picture's, with 1 or with 2 by turns, the update's mark, once it has handled the update's
// rectangles. An update is sent only once the one before it is known to be read, so when this
// side looks the pixel holds the last update's mark or the one before it, which differs: two
// contexts that fill with each keep the mark from costing a context change every update.
Pixmap uMarca = 0;
GC vtpContextoMarca[2] = {nullptr, nullptr};  // fill with 1, with 2
uint32_t* puMarca = nullptr;
uint32_t uMarcaEnviada = 0;   // of the last update sent; 0 before the first
unsigned long vtlMascara[3];  // red, green, blue

bool bErroX = false;
int AnotaErro(Display*, XErrorEvent*) {
    bErroX = true;
    return 0;
}

// Gives up what was made on the server's side over the segment (not the segment itself).
void LiberaNoServidor() {
    for (GC& p : vtpContextoMarca) {
        if (p != nullptr) XFreeGC(pTelaX, p);
        p = nullptr;
    }
    if (uDestino != 0) XRenderFreePicture(pTelaX, uDestino);
    if (uFonte != 0) XRenderFreePicture(pTelaX, uFonte);
    if (uMarca != 0) XFreePixmap(pTelaX, uMarca);
    if (uImagem != 0) XFreePixmap(pTelaX, uImagem);
    uDestino = uFonte = 0;
    uMarca = uImagem = 0;
}

// Attaches the segment on the server's side and makes the server's pixmaps over it, which fail
// (an X error, not a result) where the server cannot reach this process's memory (another
// machine, another namespace) or refuses the picture's format: the error is caught here instead
// of ending the program through Xlib's default handler, and what was made on the server's side
// is given up again (what was refused then fails once more, caught the same way).
bool Anexa(Visual* pVisual, unsigned uProfundidade, int iLargura, int iAltura) {
    XSync(pTelaX, False);
    bErroX = false;
    int (*pfnAntes)(Display*, XErrorEvent*) = XSetErrorHandler(AnotaErro);
    XShmAttach(pTelaX, &tSegmento);
    XRenderPictFormat* pFormato = XRenderFindVisualFormat(pTelaX, pVisual);
    if (pFormato != nullptr) {
        uImagem = XShmCreatePixmap(pTelaX, uJanelaX, tSegmento.shmaddr, &tSegmento,
                                   static_cast<unsigned>(iLargura), static_cast<unsigned>(iAltura),
                                   uProfundidade);
        uMarca = XShmCreatePixmap(pTelaX, uJanelaX, reinterpret_cast<char*>(puMarca), &tSegmento, 1,
                                  1, uProfundidade);
        uFonte = XRenderCreatePicture(pTelaX, uImagem, pFormato, 0, nullptr);
        XRenderSetPictureFilter(pTelaX, uFonte, FilterNearest, nullptr, 0);
        iEscalaFonte = 1;
        uDestino = XRenderCreatePicture(pTelaX, uJanelaX, pFormato, 0, nullptr);
        for (int i = 0; i < 2; ++i) {
            XGCValues tValores;
            tValores.foreground = static_cast<unsigned long>(i + 1);
            vtpContextoMarca[i] = XCreateGC(pTelaX, uMarca, GCForeground, &tValores);
        }
    }
    XSync(pTelaX, False);
    const bool bFeito = !bErroX && pFormato != nullptr;
    if (!bFeito) {
        LiberaNoServidor();
        XShmDetach(pTelaX, &tSegmento);
        XSync(pTelaX, False);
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

// The mark the server wrote last, in the 24 bits that every depth here keeps. The server's reads
// of the picture are done when it writes the mark; the acquiring load keeps this side's writes to
// the picture after it.
uint32_t MarcaLida() {
    return std::atomic_ref<uint32_t>(*puMarca).load(std::memory_order_acquire) & 0xFFFFFF;
}

}  // namespace

bool IMX_Cria(Display* pTela, Window uJanela, int iLargura, int iAltura) {
    IMX_Destroi();
    int iEvento = 0;
    int iErro = 0;
    int iMaior = 0;
    int iMenor = 0;
    Bool bPixmaps = False;
    // Filters and transforms came with RENDER 0.6.
    if (iLargura <= 0 || iAltura <= 0 || !XShmQueryVersion(pTela, &iMaior, &iMenor, &bPixmaps) ||
        !bPixmaps || XShmPixmapFormat(pTela) != ZPixmap ||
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
    // The picture's rows, then the mark's pixel in a cache line of its own.
    const size_t iTamImagem = static_cast<size_t>(pImagem->bytes_per_line) * iAltura;
    const size_t iInicioMarca = (iTamImagem + 63) / 64 * 64;
    tSegmento.shmid = shmget(IPC_PRIVATE, iInicioMarca + 64, IPC_CREAT | 0600);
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
    tSegmento.readOnly = False;  // the server writes the marks
    puMarca = reinterpret_cast<uint32_t*>(tSegmento.shmaddr + iInicioMarca);
    *puMarca = 0;
    uMarcaEnviada = 0;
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
    vtlMascara[0] = pVisual->red_mask;
    vtlMascara[1] = pVisual->green_mask;
    vtlMascara[2] = pVisual->blue_mask;
    // Events that came with the replies above wait in Xlib's own queue; SDL's pump reads them
    // from there, but a poll of the connection would not see them.
    XEventsQueued(pTela, QueuedAfterReading);
    return true;
}

void IMX_Destroi() {
    LiberaNoServidor();
    // The server handles the requests above before the detach, and keeps its own mapping until
    // then, so the memory may go at once on this side.
    if (pImagem != nullptr && tSegmento.shmaddr != nullptr) {
        XShmDetach(pTelaX, &tSegmento);
        XFlush(pTelaX);
        shmdt(tSegmento.shmaddr);
        pImagem->data = nullptr;
    }
    if (pImagem != nullptr) XDestroyImage(pImagem);
    pImagem = nullptr;
    puMarca = nullptr;
    uMarcaEnviada = 0;
    tSegmento = XShmSegmentInfo{};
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

void IMX_EsperaLida() {
    if (uMarcaEnviada == 0 || MarcaLida() == uMarcaEnviada) return;
    XSync(pTelaX, False);
}

void IMX_Mostra(const SDL_Rect* pvtRetangulos, int iRetangulos, const IMX_LUGAR& tLugar,
                bool bLimpa) {
    if (iRetangulos == 0 && !bLimpa) return;
    IMX_EsperaLida();  // as a rule the caller has, before writing the picture
    const int e = tLugar.iEscala;
    if (e != iEscalaFonte) Escala(e);
    if (bLimpa) {
        XRenderPictureAttributes tSemRecorte;
        tSemRecorte.clip_mask = None;
        XRenderChangePicture(pTelaX, uDestino, CPClipMask, &tSemRecorte);
        const XRenderColor tPreto = {0, 0, 0, 0xFFFF};
        XRenderFillRectangle(pTelaX, PictOpSrc, uDestino, &tPreto, 0, 0,
                             static_cast<unsigned>(tLugar.iLargura),
                             static_cast<unsigned>(tLugar.iAltura));
    }
    if (iRetangulos > 0) {
        // One composite of the rectangles' bounds, cut to the rectangles: the server goes through
        // them in one request rather than one request each.
        static XRectangle vtRecorte[kIMX_RetangulosMax];
        int x0 = tLugar.iLargura;
        int y0 = tLugar.iAltura;
        int x1 = 0;
        int y1 = 0;
        for (int i = 0; i < iRetangulos; ++i) {
            const SDL_Rect& r = pvtRetangulos[i];
            const int x = tLugar.iDx + r.x * e;
            const int y = tLugar.iDy + r.y * e;
            vtRecorte[i] = XRectangle{static_cast<short>(x), static_cast<short>(y),
                                      static_cast<unsigned short>(r.w * e),
                                      static_cast<unsigned short>(r.h * e)};
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + r.w * e);
            y1 = std::max(y1, y + r.h * e);
        }
        XRenderSetPictureClipRectangles(pTelaX, uDestino, 0, 0, vtRecorte, iRetangulos);
        // The source's coordinates are those of its scaled picture.
        XRenderComposite(pTelaX, PictOpSrc, uFonte, None, uDestino, x0 - tLugar.iDx,
                         y0 - tLugar.iDy, 0, 0, x0, y0, static_cast<unsigned>(x1 - x0),
                         static_cast<unsigned>(y1 - y0));
    }
    uMarcaEnviada = uMarcaEnviada == 1 ? 2 : 1;
    XFillRectangle(pTelaX, uMarca, vtpContextoMarca[uMarcaEnviada - 1], 0, 0, 1, 1);
    XFlush(pTelaX);
}

#endif
