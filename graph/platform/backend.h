// What a backend supplies to the platform core, and the few core services a backend may call.
// The core owns the screen, the console and the key queue; a backend owns the display, the
// passing of time and where the key bytes come from. Exactly one backend serves a graphics
// session, from initgraph to closegraph.
#pragma once

#include <cstddef>
#include <cstdint>

struct PLT_BACKEND {
    // Called by initgraph after the core has reset the screen, console and key queue.
    // 0 when open; otherwise a negative failure code with its text written to pvtcErro.
    int (*pfnAbre)(char* pvtcErro, size_t iTamErro);
    // Called by closegraph after the standard streams are back.
    void (*pfnFecha)();
    // Whole second that tick 0 reads as.
    int32_t (*pfnT0)();
    // One clock reading: the tick number it reads as (ftime turns it into seconds).
    int64_t (*pfnLeTique)();
    // Called by kbhit: moves the bytes that are due into the key queue. Never waits.
    void (*pfnBombeia)();
    // Called when the core needs a byte and the queue is empty (getch, line input): waits
    // until a byte is queued. 1 a byte waits; 0 no byte can come any more; -1 the input was
    // abandoned (the window closed, or Escape at a prompt), so a line being typed is dropped.
    int (*pfnEsperaTecla)();
    // Nonzero once the session's input is over (see PLT_FimPedido).
    int (*pfnFim)();
    // Called by PLT_EsperaPausa, when the run is paused and no key waits. May block until a key
    // or a window event can come, or move a virtual clock on; the run reads the clock next and
    // looks for a key again, so returning at once is always correct. Null: return at once.
    void (*pfnEsperaPausa)();
};

// The scripted backend, always linked.
extern const PLT_BACKEND tPLT_Headless;

// Called by the window backend's registration (PLT_RegistraJanela) from main.
void PLT_RegistraBackendJanela(const PLT_BACKEND* pBackend);

// ---- Core services for the backends ----

// Appends one byte to the key queue.
void PLT_ColocaTecla(uint8_t uTecla);
// Appends one pointer event (plataforma.h) to the key queue.
void PLT_ColocaPonteiro(int iEvento);
// Nonzero while the key queue holds no byte.
int PLT_FilaVazia();
// Nonzero while a line input is waiting for its bytes (the window then queues only text,
// Enter and Backspace).
int PLT_EmEntradaLinha();
// Nonzero when the screen changed since the previous call: a display uploads it then.
int PLT_PegaMudanca();

// The 16 palette colours as R, G, B.
inline constexpr uint8_t vtuPLT_Paleta[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
