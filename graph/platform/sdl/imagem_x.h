// The window's picture on x11: the screen's pixels kept in memory shared with the X server
// (MIT-SHM), copied a rectangle at a time into a picture of the screen's size on the server, which
// scales them into the window (RENDER, nearest pixel). No update waits for a reply, as each of SDL's
// window surface's does: the server says when it has read the shared memory with an event, which
// arrives while the next frame is being computed and is read with the other events. The scaling
// is the server's: a frame writes each pixel that changed once, not as a square of the window's
// pixels. Used by the window backend on x11 when the server offers both extensions and a 32-bit
// true- or direct-colour window; otherwise that backend shows the screen through SDL's surface.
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
// (with none) when the server has no usable shared memory or no RENDER, or the window's visual
// cannot be written 32 bits a pixel. It also has SDL pass X events on, so that Trata can give
// the completion events to IMX_Evento. Called when the window opens.
bool IMX_Cria(Display* pTela, Window uJanela, int iLargura, int iAltura);
// Gives the picture up (not the window). Called before the window is destroyed.
void IMX_Destroi();

// The picture's pixels, iPasso bytes a row, and a colour in the window's pixel format.
uint8_t* IMX_Pixels();
int IMX_Passo();
uint32_t IMX_Cor(uint8_t uR, uint8_t uG, uint8_t uB);

// True while the server may still be reading the picture: it must not be written then.
bool IMX_EmUso();
// Takes the server's word that it has read the picture off the connection, if it came, leaving
// every other event in Xlib's queue for SDL. Called by the run's look for a key.
void IMX_Recolhe();
// Takes an X event passed on by SDL; true when it was the server's word that it has read the
// picture.
bool IMX_Evento(const XEvent& tEvento);
// Where the picture shows in a window of iLargura x iAltura: each of its pixels an iEscala square,
// the picture's top left corner at (iDx, iDy). The server's scaling is exact up to
// kIMX_EscalaMax (see IMX_Mostra).
struct IMX_LUGAR {
    int iLargura, iAltura, iEscala, iDx, iDy;
};
constexpr int kIMX_EscalaMax = 8;

// Asks the server to copy the picture's rectangles to its own copy, the last one followed by the
// word that it has read them, and to show them scaled in the window (painted black first when
// bLimpa), and sends the requests.
void IMX_Mostra(const SDL_Rect* pvtRetangulos, int iRetangulos, const IMX_LUGAR& tLugar,
                bool bLimpa);

#endif
