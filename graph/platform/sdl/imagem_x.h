// The window's picture on x11: the screen's pixels kept in memory shared with the X server
// (MIT-SHM) as one of the server's pixmaps, which the server scales into the window, cut to the
// rectangles that changed (RENDER, nearest pixel). No update waits for a reply, as each of SDL's
// window surface's does, and nothing comes back on the connection: after the rectangles the
// server writes a mark into one more pixel of that memory, 1 or 2 by turns, so this side knows
// when it has read them by looking there. A frame writes each pixel that changed once, not as a
// square of the window's pixels. Used by the window backend on x11 when the server offers both
// extensions with shared pixmaps and a 32-bit true- or direct-colour window; otherwise that
// backend shows the screen through SDL's surface.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

// Built where SDL has x11 and the build found Xlib with its MIT-SHM and RENDER extensions.
#if defined(SDL_VIDEO_DRIVER_X11) && defined(SUSP_IMAGEM_X)
#define IMX_DISPONIVEL 1
#else
#define IMX_DISPONIVEL 0
#endif

#if IMX_DISPONIVEL

// Takes a picture of iLargura x iAltura pixels for uJanela, giving up any earlier one; false
// (with none) when the server has no usable shared memory, no shared pixmaps or no RENDER, or
// the window's visual cannot be written 32 bits a pixel. Called when the window opens.
bool IMX_Cria(Display* pTela, Window uJanela, int iLargura, int iAltura);
// Gives the picture up (not the window). Called before the window is destroyed.
void IMX_Destroi();

// The picture's pixels, iPasso bytes a row, and a colour in the window's pixel format.
uint8_t* IMX_Pixels();
int IMX_Passo();
uint32_t IMX_Cor(uint8_t uR, uint8_t uG, uint8_t uB);

// Returns once the server has read what the last IMX_Mostra asked it to show, so that the
// picture may be written: at once as a rule (the server was done long before), otherwise after
// a round trip to the server, which then has handled every request before it.
void IMX_EsperaLida();

// Where the picture shows in a window of iLargura x iAltura: each of its pixels an iEscala square,
// the picture's top left corner at (iDx, iDy). The server's scaling is exact up to
// kIMX_EscalaMax (see IMX_Mostra).
struct IMX_LUGAR {
    int iLargura, iAltura, iEscala, iDx, iDy;
};
constexpr int kIMX_EscalaMax = 8;
// The most rectangles an update may have.
constexpr int kIMX_RetangulosMax = 2048;

// Asks the server to show the picture's rectangles scaled in the window (painted black first
// when bLimpa) and then to write the update's mark, and sends the requests. Waits first, as
// IMX_EsperaLida, until the update before it has been read.
void IMX_Mostra(const SDL_Rect* pvtRetangulos, int iRetangulos, const IMX_LUGAR& tLugar,
                bool bLimpa);

#endif
