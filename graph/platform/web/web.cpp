// The web page backend: the screen in the page's canvas, the PC timer tick from the page's
// monotonic clock, the keys from the page's keyboard events. It stands where the window
// backend stands (PLT_RegistraJanela), so the entry and the run are the same program.
// What it cannot do: wait by itself. Every wait is one call of the page's susp.espera, which
// the module's Asyncify pass turns into a return to the page's event loop and a resumption
// when the time is up or a key came; nothing spins. The page has no window to close, so the
// input is never over: only "q" ends the run. Keys without a character or a PC scan code, and
// text outside ASCII, give nothing (the page filters them, as the window does).
#include <cstdint>
#include <cstring>

#include "graph/platform/backend.h"
#include "graph/platform/plataforma.h"
#include "graph/platform/sdl/janela.h"

// What the page provides (web/susp.js, object "susp").
#define WEB_IMPORTA(nome) __attribute__((import_module("susp"), import_name(nome)))
extern "C" {
// Milliseconds of the page's monotonic clock.
WEB_IMPORTA("agora") double WEB_Agora();
// The wall-clock second now.
WEB_IMPORTA("segundo") int32_t WEB_Segundo();
// Returns after iMs milliseconds (never, for -1) or as soon as an input event is waiting,
// whichever comes first; the page runs meanwhile.
WEB_IMPORTA("espera") void WEB_Espera(int32_t iMs);
// The next input event (see Trata), or -1 when none waits. Never waits.
WEB_IMPORTA("evento") int32_t WEB_Evento();
// Paints the rectangle (x, y, w, h) of the 640 x 480 RGBA picture at pRgba into the canvas.
WEB_IMPORTA("mostra")
void WEB_Mostra(const uint32_t* pRgba, int32_t x, int32_t y, int32_t w, int32_t h);
// ---- inspector hook (web/inspetor.js): the w x h RGBA picture beside the canvas ----
WEB_IMPORTA("mostraInspetor") void WEB_MostraInspetor(const uint8_t* pRgba, int32_t w, int32_t h);
}

namespace {

constexpr int kLargura = 640;
constexpr int kAltura = 480;

// Input events as the page encodes them: a character typed (32..126), a key with a meaning of
// its own (kControle + 13 Enter, 8 Backspace, 27 Escape, 9 Tab), or a key without a character
// (kVarredura + its PC scan code).
constexpr int32_t kControle = 0x100;
constexpr int32_t kVarredura = 0x200;
// ---- inspector hook: the pointer over the inspector's canvas (web/inspetor.js), from
// kPonteiro on: kPonteiro + iBotao * 0x100000 + y * 1024 + x (x = y = 1023: it left), iBotao 0
// moved, 1 click, 3 backward; kPonteiroDesfaz the undo button.
constexpr int32_t kPonteiro = 0x10000;
constexpr int32_t kPonteiroDesfaz = 0x400000 + kPonteiro;

uint32_t vtuRgba[kAltura * kLargura];
uint32_t vtuCores[16];
bool bLinhaCancelada = false;  // Escape at a prompt: the line being typed is dropped
bool bTeclaNova = false;       // the pause wait brought a key: the next reading does not wait
double dInicioMs = 0;
int32_t lT0 = 0;
bool bLeu = false;
int64_t lTiqueAnterior = 0;

// The PC timer: 1193182 Hz counted down from 65536, so a tick lasts 65536 / 1193182 s.
int64_t TiqueEm(double dMs) {
    return static_cast<int64_t>(dMs * 1193182.0 / (65536.0 * 1000.0));
}
// Milliseconds from the start to the first instant of tick n.
double InicioDoTique(int64_t n) {
    return static_cast<double>(n) * 65536.0 * 1000.0 / 1193182.0;
}

uint8_t vtuMostrada[kAltura][kLargura];  // the screen as last painted into the canvas

void Cores() {
    for (int i = 0; i < 16; ++i) {
        // The canvas's bytes R, G, B, A in memory order: a little-endian word A B G R.
        vtuCores[i] = 0xFF000000u | uint32_t{vtuPLT_Paleta[i][2]} << 16 |
                      uint32_t{vtuPLT_Paleta[i][1]} << 8 | vtuPLT_Paleta[i][0];
    }
}

// Screen rectangle into the picture, and on to the canvas.
void Pinta(const uint8_t* pTela, int x, int y, int w, int h) {
    for (int yy = y; yy < y + h; ++yy) {
        const uint8_t* pOrigem = pTela + yy * kLargura;
        for (int xx = x; xx < x + w; ++xx) vtuRgba[yy * kLargura + xx] = vtuCores[pOrigem[xx] & 15];
        std::memcpy(&vtuMostrada[yy][x], pOrigem + x, static_cast<size_t>(w));
    }
    WEB_Mostra(vtuRgba, x, y, w, h);
}

// Only what changed since the last painting, one rectangle per band of 16 rows from its first
// to its last changed tile: a frame of the run changes the ground band, the sprites and some
// panel figures, and the canvas then uploads a fraction of the screen.
void PintaMudancas(bool bTudo) {
    constexpr int kTileX = 32, kTileY = 16;
    const uint8_t* pTela = PLT_Tela();
    if (bTudo) {
        Pinta(pTela, 0, 0, kLargura, kAltura);
        return;
    }
    for (int ty = 0; ty < kAltura; ty += kTileY) {
        int iPrimeiro = -1, iUltimo = -1;
        for (int tx = 0; tx < kLargura; tx += kTileX) {
            bool bMudou = false;
            for (int y = ty; y < ty + kTileY && !bMudou; ++y) {
                bMudou = std::memcmp(pTela + y * kLargura + tx, &vtuMostrada[y][tx], kTileX) != 0;
            }
            if (bMudou) {
                if (iPrimeiro < 0) iPrimeiro = tx;
                iUltimo = tx;
            }
        }
        if (iPrimeiro >= 0) Pinta(pTela, iPrimeiro, ty, iUltimo + kTileX - iPrimeiro, kTileY);
    }
}

bool bPintada = false;  // the canvas holds a picture of this session

// ---- inspector hook: its picture into its canvas when it changed ----
void ApresentaLado(bool bAgora) {
    static uint8_t vtuRgbaLado[480 * 640 * 4];
    const PLT_LADO* pLado = PLT_Lado();
    if (pLado == nullptr) return;
    const uint8_t* pRgb = pLado->pfnImagem(pLado->pCtx, bAgora);
    const int n = pLado->iLargura * pLado->iAltura;
    if (pRgb == nullptr || n > 480 * 640) return;
    for (int i = 0; i < n; ++i) {
        std::memcpy(&vtuRgbaLado[4 * i], pRgb + 3 * i, 3);
        vtuRgbaLado[4 * i + 3] = 255;
    }
    WEB_MostraInspetor(vtuRgbaLado, pLado->iLargura, pLado->iAltura);
}

void TrataPonteiro(int32_t iEvento) {
    const PLT_LADO* pLado = PLT_Lado();
    if (pLado == nullptr) return;
    if (iEvento == kPonteiroDesfaz) {
        if (!PLT_EmEntradaLinha()) PLT_ColocaPonteiro(kPLT_Desfaz);
        return;
    }
    const int iBotao = (iEvento - kPonteiro) / 0x100000;
    int x = (iEvento - kPonteiro) % 1024, y = (iEvento - kPonteiro) / 1024 % 1024;
    if (x == 1023 && y == 1023) x = y = -1;
    const int iCodigo = pLado->pfnPonteiro(pLado->pCtx, x, y, iBotao);
    if (iBotao != 0 && iCodigo >= 0 && !PLT_EmEntradaLinha()) PLT_ColocaPonteiro(iCodigo);
}

// Shows the screen if it changed since the last time. bAgora: a wait follows.
void Apresenta(bool bAgora = false) {
    // The screen first: the inspector's picture never delays the demo's.
    if (PLT_PegaMudanca() != 0 || !bPintada) {
        PintaMudancas(!bPintada);
        bPintada = true;
    }
    ApresentaLado(bAgora);
}

// One event from the page, as the window treats its key and text events.
void Trata(int32_t iEvento) {
    if (iEvento >= kPonteiro) {  // inspector hook
        TrataPonteiro(iEvento);
        return;
    }
    if (iEvento < kControle) {
        if (iEvento >= 32 && iEvento < 127) PLT_ColocaTecla(static_cast<uint8_t>(iEvento));
        return;
    }
    if (iEvento == kControle + 13 || iEvento == kControle + 8) {
        PLT_ColocaTecla(static_cast<uint8_t>(iEvento - kControle));
        return;
    }
    // A line being typed takes text, Enter and Backspace only: an arrow's 0 and scan code
    // would become two characters of the line. Escape drops the line, which then reads as
    // empty and cancels the prompt.
    if (PLT_EmEntradaLinha()) {
        if (iEvento == kControle + 27) bLinhaCancelada = true;
        return;
    }
    if (iEvento == kControle + 27 || iEvento == kControle + 9) {
        PLT_ColocaTecla(static_cast<uint8_t>(iEvento - kControle));
        return;
    }
    if (iEvento > kVarredura && iEvento < kVarredura + 256) {
        PLT_ColocaTecla(0);
        PLT_ColocaTecla(static_cast<uint8_t>(iEvento - kVarredura));
    }
}

void Bombeia() {
    for (int32_t iEvento = WEB_Evento(); iEvento >= 0; iEvento = WEB_Evento()) Trata(iEvento);
    // An Escape belongs to the prompt it was pressed at, even if Enter ended that line first.
    if (!PLT_EmEntradaLinha()) bLinhaCancelada = false;
}

int Abre(char*, size_t) {
    Cores();
    bPintada = false;
    bLinhaCancelada = false;
    bTeclaNova = false;
    bLeu = false;
    dInicioMs = WEB_Agora();
    lT0 = WEB_Segundo();
    Apresenta();
    return 0;
}

// The page keeps the last picture: the run's end is shown around it.
void Fecha() {
    Apresenta();
}

int32_t T0() {
    return lT0;
}

// The run reads the clock in a loop until it changes: a second reading within the same tick
// waits until the next tick begins (or an event comes), instead of spinning.
int64_t LeTique() {
    Apresenta();
    double dMs = WEB_Agora() - dInicioMs;
    int64_t n = TiqueEm(dMs);
    if (bLeu && n <= lTiqueAnterior && !bTeclaNova) {
        // Rounded up, so that the wait does not end just before the tick.
        const double dFalta = InicioDoTique(lTiqueAnterior + 1) - dMs;
        WEB_Espera(dFalta < 1 ? 1 : static_cast<int32_t>(dFalta) + 1);
        Bombeia();
        dMs = WEB_Agora() - dInicioMs;
        n = TiqueEm(dMs);
    }
    bTeclaNova = false;
    bLeu = true;
    lTiqueAnterior = n;
    return n;
}

int EsperaTecla() {
    Bombeia();
    while (PLT_FilaVazia() && !bLinhaCancelada) {
        Apresenta(true);
        WEB_Espera(-1);
        Bombeia();
    }
    if (bLinhaCancelada) {
        bLinhaCancelada = false;
        return -1;
    }
    return 1;
}

int Fim() {
    return 0;
}

// Paused, the run has nothing to do until a key comes: the page sleeps until then. The reading
// of the clock that follows returns at once, so the key is taken without waiting for a tick.
void EsperaPausa() {
    Apresenta(true);
    Bombeia();
    while (PLT_FilaVazia()) {
        WEB_Espera(-1);
        Bombeia();
    }
    bTeclaNova = true;
}

const PLT_BACKEND tWeb = {Abre, Fecha, T0, LeTique, Bombeia, EsperaTecla, Fim, EsperaPausa};

}  // namespace

// The room where the page's Asyncify glue keeps the call stack of a wait (see web/susp.js).
// Exported by the link as a data address: the page may not call into the module before its
// entry does, since every exported function of a WASI program runs the constructors first.
extern "C" {
alignas(16) uint8_t WEB_vtuPilhaEspera[16384];
extern const uint32_t WEB_iTamPilhaEspera = sizeof WEB_vtuPilhaEspera;
}

namespace {

// The screen as the run left it, once the program ends, whichever backend served the run:
// the scripted one has no display of its own.
__attribute__((destructor)) void PintaNoFim() {
    Cores();
    PintaMudancas(true);
}

}  // namespace

void PLT_RegistraJanela() {
    PLT_RegistraBackendJanela(&tWeb);
}

// ---- inspector hook: the run's last picture, also after a scripted run ----
void PLT_MostraLado() {
    ApresentaLado(true);
}
