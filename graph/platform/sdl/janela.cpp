// The window backend: the screen in an SDL2 window, the PC timer tick from the monotonic
// clock, the keys from SDL's keyboard and text events.
// What it cannot do: run without a real display (x11 or wayland; SDL's off-screen drivers are
// refused unless SDL_VIDEODRIVER asks for one), or deliver keys that have neither a character
// nor a PC scan code (a modifier alone, F13 and up, media keys): they give nothing. Typed text
// outside ASCII is dropped (the font's upper half is not Latin-1, so it would echo wrong). Nothing
// spins: every wait blocks on SDL's event queue, and a paused run sleeps until an event comes.
#include "graph/platform/sdl/janela.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <emmintrin.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "graph/platform/backend.h"
#include "graph/platform/plataforma.h"
#include "graph/platform/sdl/imagem_x.h"

namespace {

constexpr int kLargura = 640;
constexpr int kAltura = 480;

constexpr int kErroVideo = -2;
constexpr int kErroJanela = -3;

SDL_Window* pJanela = nullptr;
// Two ways to show the screen. By default our own copy of the pixels that changed since the last
// present, uploaded as runs of 16-row bands: a frame then costs a few thousand pixels instead of
// a full-window copy, which matters where the display has no GPU (a GL renderer on software
// rasterisation costs a third of a core at 18 frames a second). On x11 they go to a picture of
// the screen's size shared with the server, which scales it into the window (imagem_x.h);
// otherwise to SDL's window surface, each as a whole-factor nearest-neighbour square, and every
// update then waits for the server's reply. SDL's renderer with a streaming texture serves
// instead when the user asks for it through SDL_RENDER_SCALE_QUALITY or SDL_RENDER_DRIVER, or
// when the window has no usable surface.
SDL_Surface* pSuperficie = nullptr;
#if IMX_DISPONIVEL
bool bImagemX = false;  // the pixels are the shared picture
Display* pTelaX = nullptr;
Window uJanelaX = 0;
int iLarguraX = 0, iAlturaX = 0;  // the window's size, where the server scales the picture
#endif
uint32_t uPreto = 0;
SDL_Renderer* pRender = nullptr;
SDL_Texture* pTextura = nullptr;
SDL_Texture* pTexturaLado = nullptr;  // the picture beside the screen, on the renderer
uint32_t vtuCores[16];
// The screen as last presented on the surface, in 16-row bands of a column as the core marks
// them, a band's columns side by side: the marks of a frame mostly fall in the same bands of
// neighbouring columns (the ground line), which then share cache lines here, where a copy kept
// column by column would give each marked band a line of its own to fetch.
constexpr int kTileY = 16;  // rows of a band
constexpr int kBandas = kAltura / kTileY;
alignas(16) uint8_t vtuMostrada[kBandas][kLargura][kTileY];
bool bSuperficieNova = true;  // the surface must be painted whole
bool bFechada = false;
bool bLinhaCancelada = false;  // Escape at a prompt: the line being typed is dropped
bool bRepintar = false;
// Whether Shift was down, as the key events taken so far say (-1: none since the window got the
// focus, ask SDL). A click reads this, not SDL's state now: SDL pumps every waiting event before
// the first is handled, so by then a Shift+click's key-up may already have been seen.
int iShiftNosEventos = -1;
bool bRecarregar = false;  // the texture lost its contents (renderer reset)
bool bTelaCheia = false;
bool bLeituraLivre = false;  // the next clock reading must not wait (see EsperaPausa)
int iConexao = -1;  // the X display connection's descriptor (-1: not on x11, SDL waits instead)

std::chrono::steady_clock::time_point tInicio;
int32_t lT0 = 0;
bool bLeu = false;
int64_t lTiqueAnterior = 0;

// The PC timer: 1193182 Hz counted down from 65536, so a tick lasts 65536 / 1193182 s
// (about 54.9 ms). Nanosecond counts times 1193182 exceed 64 bits after a few weeks.
constexpr int64_t kNsPorSegundo = 1000000000;
int64_t TiqueEm(int64_t lNs) {
    return static_cast<int64_t>(static_cast<__int128>(lNs) * 1193182 /
                                (static_cast<__int128>(65536) * kNsPorSegundo));
}
// First nanosecond of tick n (rounded up).
int64_t InicioDoTique(int64_t n) {
    const __int128 iNum = static_cast<__int128>(n) * 65536 * kNsPorSegundo;
    return static_cast<int64_t>((iNum + 1193182 - 1) / 1193182);
}
int64_t NsDesdeInicio() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                tInicio)
        .count();
}

void CarregaTextura() {
    void* pPixels = nullptr;
    int iPasso = 0;
    if (SDL_LockTexture(pTextura, nullptr, &pPixels, &iPasso) != 0) return;
    const uint8_t* pTela = PLT_Tela();
    for (int y = 0; y < kAltura; ++y) {
        auto* pLinha = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pPixels) + y * iPasso);
        for (int x = 0; x < kLargura; ++x) {
            const uint8_t* pRgb = vtuPLT_Paleta[pTela[y * kLargura + x] & 15];
            pLinha[x] =
                0xFF000000u | (uint32_t{pRgb[0]} << 16) | (uint32_t{pRgb[1]} << 8) | pRgb[2];
        }
    }
    SDL_UnlockTexture(pTextura);
}

// Where a present writes: the window's pixels, iPasso bytes a row.
struct Alvo {
    uint8_t* pPixels;
    int iPasso, iLargura, iAltura;
};
Alvo AlvoAtual() {
#if IMX_DISPONIVEL
    if (bImagemX) return Alvo{IMX_Pixels(), IMX_Passo(), kLargura, kAltura};
#endif
    return Alvo{static_cast<uint8_t*>(pSuperficie->pixels), pSuperficie->pitch, pSuperficie->w,
                pSuperficie->h};
}

#if IMX_DISPONIVEL
// The shared picture, of the screen's size, taken when the window opens; the window's size, which
// the server scales it to, noted again after every change. False when there can be none, and the
// window's surface serves from then on.
bool PegaImagemX() {
    if (!bImagemX && !IMX_Cria(pTelaX, uJanelaX, kLargura, kAltura)) return false;
    SDL_GetWindowSize(pJanela, &iLarguraX, &iAlturaX);
    for (int i = 0; i < 16; ++i) {
        vtuCores[i] = IMX_Cor(vtuPLT_Paleta[i][0], vtuPLT_Paleta[i][1], vtuPLT_Paleta[i][2]);
    }
    uPreto = IMX_Cor(0, 0, 0);
    bImagemX = true;
    bSuperficieNova = true;
    return true;
}
#endif

// The window's pixels, taken again after every size change. False when it has none that this
// blit can write (not 32 bits a pixel).
bool PegaSuperficie() {
#if IMX_DISPONIVEL
    if (bImagemX && PegaImagemX()) return true;
#endif
    // A plain surface (XShm on x11), not SDL's GL texture in disguise; the environment variable
    // of the same name still wins over this hint.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    pSuperficie = SDL_GetWindowSurface(pJanela);
    if (pSuperficie == nullptr || pSuperficie->format->BytesPerPixel != 4) return false;
    for (int i = 0; i < 16; ++i) {
        vtuCores[i] = SDL_MapRGB(pSuperficie->format, vtuPLT_Paleta[i][0], vtuPLT_Paleta[i][1],
                                 vtuPLT_Paleta[i][2]);
    }
    uPreto = SDL_MapRGB(pSuperficie->format, 0, 0, 0);
    bSuperficieNova = true;
    return true;
}

// Where the screen goes on a surface of iLargura x iAltura: the largest whole scale that fits, up
// to iEscalaMax (1 when even that does not), centred; a surface smaller than the screen shows its
// top left part, cut at the surface's edges. iVisX x iVisY is the part of the screen shown.
struct Encaixe {
    int iEscala, iDx, iDy, iVisX, iVisY;
};
// The picture beside the screen (PLT_Lado) widens what is placed: the screen then stands at the
// left of the two, at the same scale, and the picture to its right.
int LarguraLado() {
    return PLT_Lado() != nullptr ? PLT_Lado()->iLargura : 0;
}
Encaixe EncaixeEm(int iLargura, int iAltura, int iEscalaMax = std::numeric_limits<int>::max()) {
    Encaixe t;
    const int iTotal = kLargura + LarguraLado();
    t.iEscala = std::max(1, std::min({iLargura / iTotal, iAltura / kAltura, iEscalaMax}));
    t.iDx = std::max(0, (iLargura - iTotal * t.iEscala) / 2);
    t.iDy = std::max(0, (iAltura - kAltura * t.iEscala) / 2);
    t.iVisX = std::min(kLargura, std::max(0, iLargura - t.iDx) / t.iEscala);
    t.iVisY = std::min(kAltura, std::max(0, iAltura - t.iDy) / t.iEscala);
    return t;
}

constexpr int kJunta = 16;  // changed runs of a band nearer than this are uploaded as one

// Screen pixels x .. x + w - 1 of one row into the iEscala surface rows from pLinha on (iPasso
// bytes apart), each pixel an iEscala square (kEscala when not 0). Every row is written from the
// screen row itself, not copied from the row above, so the surface is only ever written.
template <int kEscala>
void ExpandeLinha(const uint8_t* pOrigem, int x, int w, int iEscala, uint8_t* pLinha, int iPasso) {
    const int iE = kEscala != 0 ? kEscala : iEscala;
    for (int xx = x; xx < x + w; ++xx) {
        const uint32_t uCor = vtuCores[pOrigem[xx] & 15];
        for (int k = 0; k < iE; ++k) {
            uint32_t* p = reinterpret_cast<uint32_t*>(pLinha + k * iPasso) + xx * iE;
            for (int j = 0; j < iE; ++j) p[j] = uCor;
        }
    }
}

// Screen rectangle (x, y, w, h), h at most one band, scaled into the surface and noted as shown
// (a surface painted anew). The band is turned row by row first, a few hundred bytes that stay in
// the cache, so that the surface is then written a row at a time.
void Amplia(int x, int y, int w, int h, const Encaixe& t, const Alvo& tAlvo) {
    static uint8_t vtuBloco[kTileY][kLargura];
    const uint8_t* pColunas = PLT_TelaColunas();
    for (int xx = x; xx < x + w; ++xx) {
        const uint8_t* pColuna = pColunas + xx * kAltura + y;
        for (int yy = 0; yy < h; ++yy) vtuBloco[yy][xx] = pColuna[yy];
        std::memcpy(vtuMostrada[y / kTileY][xx], pColuna, h);
    }
    uint8_t* pBase = tAlvo.pPixels;
    const int iEscala = t.iEscala;
    const int iPasso = tAlvo.iPasso;
    for (int yy = 0; yy < h; ++yy) {
        uint8_t* pLinha = pBase + (t.iDy + (y + yy) * iEscala) * iPasso + t.iDx * 4;
        const uint8_t* pOrigem = vtuBloco[yy];
        switch (iEscala) {  // the usual scales with a fixed count, which the compiler unrolls
            case 1:
                ExpandeLinha<1>(pOrigem, x, w, 1, pLinha, iPasso);
                break;
            case 2:
                ExpandeLinha<2>(pOrigem, x, w, 2, pLinha, iPasso);
                break;
            case 3:
                ExpandeLinha<3>(pOrigem, x, w, 3, pLinha, iPasso);
                break;
            default:
                ExpandeLinha<0>(pOrigem, x, w, iEscala, pLinha, iPasso);
                break;
        }
    }
}

// One pass over the bands the core marked since the last present: each marked band of a column
// is compared with what the surface shows, and only the pixels that differ are written to the
// surface (iEscala squares, kEscala when not 0) and noted as shown. An unmarked band holds what
// it held then, which is what the surface shows; an unchanged pixel already has its colour there,
// and a cache line of the surface that the display has read costs far more to write again than to
// leave. The same pass gathers the rectangles to upload into pvtRetangulos, one band at a time:
// runs of columns where something was written, runs less than kJunta columns apart as one, to
// keep the rectangles few. A run's rows are those from the first to the last written in any of
// its columns: above and below them every column of the run is as shown. Gives the number of
// rectangles. Only what the surface shows (t.iVisX x t.iVisY) is written and noted: rows past its
// edge stay different and are compared again, never shown. The marks' test, test_plataforma's
// DrawingThatSkipsKnownPixelsLeavesThePlainScreen, holds every drawing operation to its marks;
// janela_xvfb watches the window's picture as the frames go, at 1280 x 960 and cut smaller, and
// janela_xvfb_escala3 at 1920 x 1440.
template <int kEscala>
int EscreveMudancas(const uint8_t* pColunas, const uint32_t (&vtuMarcas)[kLargura],
                    const Encaixe& t, const Alvo& tAlvo, SDL_Rect* pvtRetangulos) {
    const int iE = kEscala != 0 ? kEscala : t.iEscala;
    const int iPasso = tAlvo.iPasso;
    uint8_t* pBase = tAlvo.pPixels + t.iDy * iPasso + t.iDx * 4;
    // Each band's run so far: columns iInicio .. iFim - 1, rows uLinhas (bit r for row 16b + r);
    // none while iFim is 0.
    struct Corrida {
        int iInicio, iFim;
        uint32_t uLinhas;
    };
    Corrida vtCorridas[kBandas] = {};
    int iRetangulos = 0;
    const auto FechaCorrida = [&](int b) {
        const Corrida& c = vtCorridas[b];
        if (c.iFim == 0) return;
        const int iPrimeira = std::countr_zero(c.uLinhas);
        const int iLinhas = 32 - std::countl_zero(c.uLinhas) - iPrimeira;
        pvtRetangulos[iRetangulos++] =
            SDL_Rect{t.iDx + c.iInicio * iE, t.iDy + (b * kTileY + iPrimeira) * iE,
                     (c.iFim - c.iInicio) * iE, iLinhas * iE};
    };
    for (int x = 0; x < t.iVisX; ++x) {
        uint32_t uMarcas = vtuMarcas[x];
        if (uMarcas == 0) continue;
        const uint8_t* pColuna = pColunas + x * kAltura;
        for (; uMarcas != 0; uMarcas &= uMarcas - 1) {
            const int b = std::countr_zero(uMarcas);
            const int y0 = b * kTileY;
            if (y0 >= t.iVisY) break;  // this band and those after it are past the edge
            uint8_t* pMostrada = vtuMostrada[b][x];  // rows y0 .. y0 + 15
            const __m128i vIgual =
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pColuna + y0)),
                               _mm_load_si128(reinterpret_cast<const __m128i*>(pMostrada)));
            uint32_t uDifere = ~static_cast<uint32_t>(_mm_movemask_epi8(vIgual)) & 0xFFFF;
            if (t.iVisY - y0 < kTileY) uDifere &= (1u << (t.iVisY - y0)) - 1;
            if (uDifere == 0) continue;
            // A run ends at the first kJunta unchanged columns after a changed one.
            Corrida& c = vtCorridas[b];
            if (c.iFim != 0 && x - c.iFim < kJunta) {
                c.iFim = x + 1;
                c.uLinhas |= uDifere;
            } else {
                FechaCorrida(b);
                c = Corrida{x, x + 1, uDifere};
            }
            for (; uDifere != 0; uDifere &= uDifere - 1) {
                const int y = y0 + std::countr_zero(uDifere);
                pMostrada[y - y0] = pColuna[y];
                const uint32_t uCor = vtuCores[pColuna[y] & 15];
                uint8_t* pLinha = pBase + y * iE * iPasso;
                for (int k = 0; k < iE; ++k) {
                    uint32_t* p = reinterpret_cast<uint32_t*>(pLinha + k * iPasso) + x * iE;
                    for (int j = 0; j < iE; ++j) p[j] = uCor;
                }
            }
        }
    }
    for (int b = 0; b < kBandas; ++b) FechaCorrida(b);
    return iRetangulos;
}

const uint8_t* pUltimoLado = nullptr;  // the picture beside the screen, as last handed over

// The picture beside the screen into the surface, each pixel an iEscala square, cut at the
// surface's edges; its rectangle is added to pvtRetangulos. false when it is not on the surface.
bool EscreveLado(const uint8_t* pRgb, const Encaixe& t, const Alvo& tAlvo, SDL_Rect& tRet) {
    const PLT_LADO* pLado = PLT_Lado();
    const int iE = t.iEscala;
    const int x0 = t.iDx + kLargura * iE, y0 = t.iDy;
    const int w = std::min(pLado->iLargura * iE, tAlvo.iLargura - x0);
    const int h = std::min(pLado->iAltura * iE, tAlvo.iAltura - y0);
    if (w <= 0 || h <= 0) return false;
    // Each row of the picture turned once into the surface's pixels, then copied iE times.
    const SDL_PixelFormat* f = pSuperficie->format;
    for (int y = 0; y < h; y += iE) {
        const uint8_t* pOrigem = pRgb + static_cast<size_t>(y / iE) * pLado->iLargura * 3;
        auto* pLinha = reinterpret_cast<uint32_t*>(tAlvo.pPixels + (y0 + y) * tAlvo.iPasso) + x0;
        for (int x = 0; x < w; ++x) {
            const uint8_t* c = pOrigem + (x / iE) * 3;
            pLinha[x] = f->Amask | uint32_t{c[0]} << f->Rshift | uint32_t{c[1]} << f->Gshift |
                        uint32_t{c[2]} << f->Bshift;
        }
        for (int k = 1; k < iE && y + k < h; ++k) {
            std::memcpy(tAlvo.pPixels + (y0 + y + k) * tAlvo.iPasso + x0 * 4, pLinha,
                        static_cast<size_t>(w) * 4);
        }
    }
    tRet = SDL_Rect{x0, y0, w, h};
    return true;
}

void ApresentaSuperficie(const uint8_t* pLadoNovo) {
#if IMX_DISPONIVEL
    if (bImagemX) IMX_EsperaLida();
    const bool bTrava = !bImagemX && SDL_MUSTLOCK(pSuperficie);
#else
    const bool bTrava = SDL_MUSTLOCK(pSuperficie);
#endif
    if (bTrava && SDL_LockSurface(pSuperficie) != 0) {
        bSuperficieNova = true;  // what changed meanwhile is known no more: paint it whole
        return;
    }
    const Alvo tAlvo = AlvoAtual();
    const Encaixe t = EncaixeEm(tAlvo.iLargura, tAlvo.iAltura);
    // Taken also when the surface is painted whole, so that the next frame compares only what
    // changes after this one.
    static uint32_t vtuMarcas[kLargura];
    PLT_PegaMarcas(kPLT_LeitorJanela, vtuMarcas);

    // Runs of a band are at least kJunta columns apart.
    constexpr int kRetangulosMax = kBandas * (kLargura / kJunta + 1);
#if IMX_DISPONIVEL
    static_assert(kRetangulosMax <= kIMX_RetangulosMax);
#endif
    SDL_Rect vtRetangulos[kRetangulosMax + 1];
    int iRetangulos = 0;
    const uint8_t* pColunas = PLT_TelaColunas();
    if (bSuperficieNova) {
        // Black where the screen does not reach (the shared picture, of the screen's size, has
        // no such part); a surface smaller than the screen shows the part that fits.
        if (t.iVisX * t.iEscala != tAlvo.iLargura || t.iVisY * t.iEscala != tAlvo.iAltura) {
            for (int y = 0; y < tAlvo.iAltura; ++y) {
                auto* pLinha = reinterpret_cast<uint32_t*>(tAlvo.pPixels + y * tAlvo.iPasso);
                std::fill_n(pLinha, tAlvo.iLargura, uPreto);
            }
        }
        for (int ty = 0; ty < t.iVisY; ty += kTileY) {
            Amplia(0, ty, t.iVisX, std::min(kTileY, t.iVisY - ty), t, tAlvo);
        }
        vtRetangulos[iRetangulos++] = SDL_Rect{0, 0, tAlvo.iLargura, tAlvo.iAltura};
    } else {
        switch (t.iEscala) {  // the usual scales with a fixed count, which the compiler unrolls
            case 1:
                iRetangulos = EscreveMudancas<1>(pColunas, vtuMarcas, t, tAlvo, vtRetangulos);
                break;
            case 2:
                iRetangulos = EscreveMudancas<2>(pColunas, vtuMarcas, t, tAlvo, vtRetangulos);
                break;
            case 3:
                iRetangulos = EscreveMudancas<3>(pColunas, vtuMarcas, t, tAlvo, vtRetangulos);
                break;
            default:
                iRetangulos = EscreveMudancas<0>(pColunas, vtuMarcas, t, tAlvo, vtRetangulos);
                break;
        }
    }
    if (pLadoNovo != nullptr) pUltimoLado = pLadoNovo;
    if (PLT_Lado() != nullptr && pUltimoLado != nullptr &&
        (pLadoNovo != nullptr || bSuperficieNova)) {
        SDL_Rect tRet;
        if (EscreveLado(pUltimoLado, t, tAlvo, tRet) && !bSuperficieNova) {
            vtRetangulos[iRetangulos++] = tRet;
        }
    }
    if (bTrava) SDL_UnlockSurface(pSuperficie);
    const bool bInteira = bSuperficieNova;
    bSuperficieNova = false;
#if IMX_DISPONIVEL
    if (bImagemX) {
        // The picture is the screen at scale 1; the server scales it into the window.
        const Encaixe tJanela = EncaixeEm(iLarguraX, iAlturaX, kIMX_EscalaMax);
        IMX_Mostra(vtRetangulos, iRetangulos,
                   IMX_LUGAR{iLarguraX, iAlturaX, tJanela.iEscala, tJanela.iDx, tJanela.iDy},
                   bInteira);
        return;
    }
#endif
    if (iRetangulos > 0 && SDL_UpdateWindowSurfaceRects(pJanela, vtRetangulos, iRetangulos) != 0) {
        bSuperficieNova = true;  // the surface went away (resized): paint it whole next time
    }
}

// The picture beside the screen, when there is one and it changed.
const uint8_t* ImagemLado(bool bAgora) {
    const PLT_LADO* pLado = PLT_Lado();
    return pLado != nullptr ? pLado->pfnImagem(pLado->pCtx, bAgora) : nullptr;
}

// Shows the screen if it changed since the last time (or the window needs repainting). bAgora:
// a wait follows, so the picture beside the screen must be as the run stands.
void Apresenta(bool bAgora = false) {
#if IMX_DISPONIVEL
    const bool bPixels = bImagemX || pSuperficie != nullptr;
#else
    const bool bPixels = pSuperficie != nullptr;
#endif
    if (bPixels || (pRender == nullptr && pJanela != nullptr)) {
        if (bRepintar && !PegaSuperficie()) return;
        const bool bMudou = PLT_PegaMudanca() != 0;
        const uint8_t* pLadoNovo = ImagemLado(bAgora);
        if (!bMudou && !bSuperficieNova && pLadoNovo == nullptr) return;
        bRepintar = false;
        ApresentaSuperficie(pLadoNovo);
        return;
    }
    const bool bMudou = PLT_PegaMudanca() != 0 || bRecarregar;
    const uint8_t* pLadoNovo = pTexturaLado != nullptr ? ImagemLado(bAgora) : nullptr;
    if (!bMudou && !bRepintar && pLadoNovo == nullptr) return;
    if (bMudou) CarregaTextura();
    if (pLadoNovo != nullptr) {
        SDL_UpdateTexture(pTexturaLado, nullptr, pLadoNovo, PLT_Lado()->iLargura * 3);
    }
    bRecarregar = false;
    bRepintar = false;
    SDL_SetRenderDrawColor(pRender, 0, 0, 0, 255);
    SDL_RenderClear(pRender);
    const SDL_Rect tTela{0, 0, kLargura, kAltura};
    SDL_RenderCopy(pRender, pTextura, nullptr, pTexturaLado != nullptr ? &tTela : nullptr);
    if (pTexturaLado != nullptr) {
        const SDL_Rect tLado{kLargura, 0, PLT_Lado()->iLargura, PLT_Lado()->iAltura};
        SDL_RenderCopy(pRender, pTexturaLado, nullptr, &tLado);
    }
    SDL_RenderPresent(pRender);
}

int CodigoVarredura(const SDL_Keysym& tTecla) {
    switch (tTecla.scancode) {
        case SDL_SCANCODE_UP:
            return 72;
        case SDL_SCANCODE_DOWN:
            return 80;
        case SDL_SCANCODE_LEFT:
            return 75;
        case SDL_SCANCODE_RIGHT:
            return 77;
        case SDL_SCANCODE_HOME:
            return 71;
        case SDL_SCANCODE_END:
            return 79;
        case SDL_SCANCODE_PAGEUP:
            return 73;
        case SDL_SCANCODE_PAGEDOWN:
            return 81;
        case SDL_SCANCODE_INSERT:
            return 82;
        case SDL_SCANCODE_DELETE:
            return 83;
        default:
            break;
    }
    if (tTecla.scancode >= SDL_SCANCODE_F1 && tTecla.scancode <= SDL_SCANCODE_F10) {
        return 59 + (tTecla.scancode - SDL_SCANCODE_F1);
    }
    if (tTecla.scancode == SDL_SCANCODE_F11) return 133;
    if (tTecla.scancode == SDL_SCANCODE_F12) return 134;
    // With NumLock the keypad types digits (text events); without it, it is the cursor block.
    if ((tTecla.mod & KMOD_NUM) == 0) {
        switch (tTecla.scancode) {
            case SDL_SCANCODE_KP_8:
                return 72;
            case SDL_SCANCODE_KP_2:
                return 80;
            case SDL_SCANCODE_KP_4:
                return 75;
            case SDL_SCANCODE_KP_6:
                return 77;
            case SDL_SCANCODE_KP_7:
                return 71;
            case SDL_SCANCODE_KP_1:
                return 79;
            case SDL_SCANCODE_KP_9:
                return 73;
            case SDL_SCANCODE_KP_3:
                return 81;
            case SDL_SCANCODE_KP_0:
                return 82;
            case SDL_SCANCODE_KP_PERIOD:
                return 83;
            default:
                break;
        }
    }
    return 0;
}

// Key events give only what produces no text event, so no key arrives twice: characters
// come from SDL_TEXTINPUT (layout-aware, case kept), never from here.
void TrataTecla(const SDL_Keysym& tTecla) {
    const bool bEnter = tTecla.sym == SDLK_RETURN || tTecla.sym == SDLK_KP_ENTER;
    if (bEnter && (tTecla.mod & KMOD_ALT) != 0) {
        bTelaCheia = !bTelaCheia;
        SDL_SetWindowFullscreen(pJanela, bTelaCheia ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        bRepintar = true;
        return;
    }
    if (bEnter) {
        PLT_ColocaTecla(13);
        return;
    }
    if (tTecla.sym == SDLK_BACKSPACE) {
        PLT_ColocaTecla(8);
        return;
    }
    // Ctrl+Z undoes the last edit made by pointing at the picture beside the screen.
    if (PLT_Lado() != nullptr && tTecla.sym == SDLK_z && (tTecla.mod & KMOD_CTRL) != 0) {
        if (!PLT_EmEntradaLinha()) PLT_ColocaPonteiro(kPLT_Desfaz);
        return;
    }
    // A line being typed takes text, Enter and Backspace only: an arrow's 0 and scan code
    // would become two characters of the line. Escape drops the line, which then reads as
    // empty and cancels the prompt.
    if (PLT_EmEntradaLinha()) {
        if (tTecla.sym == SDLK_ESCAPE) bLinhaCancelada = true;
        return;
    }
    if (tTecla.sym == SDLK_ESCAPE) {
        PLT_ColocaTecla(27);
        return;
    }
    if (tTecla.sym == SDLK_TAB) {
        PLT_ColocaTecla(9);
        return;
    }
    const int iCodigo = CodigoVarredura(tTecla);
    if (iCodigo != 0) {
        PLT_ColocaTecla(0);
        PLT_ColocaTecla(static_cast<uint8_t>(iCodigo));
    }
}

// UTF-8 from SDL; only its ASCII characters become key bytes.
void TrataTexto(const char* pvtcUtf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(pvtcUtf8);
    while (*p != 0) {
        uint32_t uPonto;
        int iMais;
        if (*p < 0x80) {
            uPonto = *p;
            iMais = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            uPonto = *p & 0x1F;
            iMais = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            uPonto = *p & 0x0F;
            iMais = 2;
        } else {
            uPonto = *p & 0x07;
            iMais = 3;
        }
        ++p;
        for (; iMais > 0 && (*p & 0xC0) == 0x80; --iMais, ++p) uPonto = uPonto << 6 | (*p & 0x3F);
        if (iMais > 0) continue;  // cut sequence
        if (uPonto >= 32 && uPonto < 127) PLT_ColocaTecla(static_cast<uint8_t>(uPonto));
    }
}

// The pointer over the picture beside the screen: its moves, and its presses as pointer events
// (none while a line is typed, when only text is taken).
void TrataPonteiro(int xJanela, int yJanela, int iBotao) {
    const PLT_LADO* pLado = PLT_Lado();
    if (pLado == nullptr || (pSuperficie == nullptr && pTexturaLado == nullptr)) return;
    int x, y;
    if (pSuperficie != nullptr) {
        const Encaixe t = EncaixeEm(pSuperficie->w, pSuperficie->h);
        x = xJanela - (t.iDx + kLargura * t.iEscala);
        y = yJanela - t.iDy;
        x = x < 0 ? -1 : x / t.iEscala;
        y = y < 0 ? -1 : y / t.iEscala;
    } else {
        // The renderer's logical size turns the pointer's place into picture pixels.
        x = xJanela - kLargura;
        y = yJanela;
    }
    if (x < 0 || y < 0 || x >= pLado->iLargura || y >= pLado->iAltura) x = y = -1;
    const int iEvento = pLado->pfnPonteiro(pLado->pCtx, x, y, iBotao);
    if (iBotao != 0 && iEvento >= 0 && !PLT_EmEntradaLinha()) PLT_ColocaPonteiro(iEvento);
}

void Trata(const SDL_Event& tEvento) {
    switch (tEvento.type) {
        case SDL_QUIT:
            bFechada = true;
            break;
        case SDL_WINDOWEVENT:
            if (tEvento.window.event == SDL_WINDOWEVENT_CLOSE) bFechada = true;
            if (tEvento.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) iShiftNosEventos = -1;
            bRepintar = true;  // exposed, resized, restored...: paint again, it costs little
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            bRecarregar = true;
            break;
        case SDL_KEYDOWN:
            iShiftNosEventos = (tEvento.key.keysym.mod & KMOD_SHIFT) != 0;
            TrataTecla(tEvento.key.keysym);
            break;
        case SDL_KEYUP:
            iShiftNosEventos = (tEvento.key.keysym.mod & KMOD_SHIFT) != 0;
            break;
        case SDL_TEXTINPUT:
            TrataTexto(tEvento.text.text);
            break;
        case SDL_MOUSEMOTION:
            TrataPonteiro(tEvento.motion.x, tEvento.motion.y, 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (tEvento.button.button == SDL_BUTTON_LEFT) {
                const bool bShift = iShiftNosEventos < 0 ? (SDL_GetModState() & KMOD_SHIFT) != 0
                                                         : iShiftNosEventos != 0;
                TrataPonteiro(tEvento.button.x, tEvento.button.y, bShift ? 3 : 1);
            } else if (tEvento.button.button == SDL_BUTTON_RIGHT) {
                TrataPonteiro(tEvento.button.x, tEvento.button.y, 3);
            }
            break;
        default:
            break;
    }
}

// Handles the events in SDL's queue, without pumping; gives how many there were.
int Esvazia() {
    int n = 0;
    SDL_Event tEvento;
    for (; SDL_PeepEvents(&tEvento, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; ++n) {
        Trata(tEvento);
    }
    // An Escape belongs to the prompt it was pressed at, even if Enter ended that line first.
    if (!PLT_EmEntradaLinha()) bLinhaCancelada = false;
    return n;
}

// Handles every event SDL has or can read; gives how many there were.
int BombeiaContando() {
    SDL_PumpEvents();
    return Esvazia();
}

void Bombeia() {
    BombeiaContando();
}

#if IMX_DISPONIVEL
// SDL's pump reads the connection four times, finding nothing as a rule, and does SDL's own
// chores: about 90 us, a third of what a scrolling frame costs the program. The run's look for a
// key, once a frame, pumps only when something has come (into Xlib's queue, read there without
// its lock, as only this thread uses the connection, or onto the connection) and otherwise every
// kBombeiaAoMenos looks, for the chores that come from elsewhere: a Ctrl+C in the terminal
// becoming a quit, the screen saver kept off, an input method's text. The waits for a key or an
// event always pump.
constexpr int kBombeiaAoMenos = 9;  // half a second of frames
int iSemBombear = 0;

bool NadaChegou() {
    if (pTelaX == nullptr) return false;
    pollfd tEspera{iConexao, POLLIN, 0};
    if (XQLength(pTelaX) != 0 || poll(&tEspera, 1, 0) != 0) return false;
    return ++iSemBombear < kBombeiaAoMenos;
}
#endif

// The run's look for a key (kbhit, getch).
void BombeiaQuadro() {
#if IMX_DISPONIVEL
    if (NadaChegou()) {
        Esvazia();  // what SDL queued itself meanwhile
        return;
    }
    iSemBombear = 0;
#endif
    BombeiaContando();
}

int Abre(char* pvtcErro, size_t iTamErro) {
    bFechada = false;
    bLinhaCancelada = false;
    bRepintar = true;
    bRecarregar = true;
    bTelaCheia = false;
    bLeituraLivre = false;
    bLeu = false;
    // Without a display SDL would quietly pick an off-screen driver: ask for a real one by
    // name, unless the user named one.
    const char* pvtcPedido = SDL_getenv("SDL_VIDEODRIVER");
    if (pvtcPedido != nullptr && pvtcPedido[0] != '\0') {
        if (SDL_VideoInit(nullptr) != 0) {
            std::snprintf(pvtcErro, iTamErro, "%s: %s", pvtcPedido, SDL_GetError());
            SDL_Quit();
            return kErroVideo;
        }
    } else if (SDL_VideoInit("x11") != 0) {
        const std::string vtcErroX11 = SDL_GetError();
        if (SDL_VideoInit("wayland") != 0) {
            std::snprintf(pvtcErro, iTamErro, "sem tela: x11: %s; wayland: %s", vtcErroX11.c_str(),
                          SDL_GetError());
            SDL_Quit();
            return kErroVideo;
        }
    }
    // The largest whole scale that fits, so every screen pixel is a square of display pixels.
    int iEscala = 1;
    SDL_Rect tArea;
    if (SDL_GetDisplayUsableBounds(0, &tArea) == 0) {
        iEscala = std::max(1, std::min(tArea.w / (kLargura + LarguraLado()), tArea.h / kAltura));
    }
    pUltimoLado = nullptr;
    pJanela = SDL_CreateWindow("susp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               (kLargura + LarguraLado()) * iEscala, kAltura * iEscala,
                               SDL_WINDOW_RESIZABLE);
    if (pJanela != nullptr) SDL_SetWindowMinimumSize(pJanela, kLargura + LarguraLado(), kAltura);
    const bool bPedeRender = SDL_getenv("SDL_RENDER_SCALE_QUALITY") != nullptr ||
                             SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
    iConexao = -1;
#if IMX_DISPONIVEL
    pTelaX = nullptr;
#endif
    SDL_SysWMinfo tSistema;
    SDL_VERSION(&tSistema.version);
    bool bPixels = false;
    if (pJanela != nullptr && SDL_GetWindowWMInfo(pJanela, &tSistema) &&
        tSistema.subsystem == SDL_SYSWM_X11) {
        iConexao = ConnectionNumber(tSistema.info.x11.display);
#if IMX_DISPONIVEL
        pTelaX = tSistema.info.x11.display;
        uJanelaX = tSistema.info.x11.window;
        iLarguraX = iAlturaX = 0;
        // The shared picture is the screen's alone: with a picture beside it, the window's
        // surface serves.
        bPixels = !bPedeRender && PLT_Lado() == nullptr && PegaImagemX();
#endif
    }
    if (pJanela != nullptr && !bPedeRender && (bPixels || PegaSuperficie())) {
        SDL_StartTextInput();
        tInicio = std::chrono::steady_clock::now();
        lT0 = static_cast<int32_t>(std::time(nullptr));
        // Nothing is shown yet: the run's first frame is drawn at once and presented whole by
        // the first wait, so a blank screen would only delay it.
        bRepintar = false;
        return 0;
    }
    pSuperficie = nullptr;
    if (pJanela != nullptr) pRender = SDL_CreateRenderer(pJanela, -1, 0);
    if (pRender != nullptr) {
        pTextura = SDL_CreateTexture(pRender, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kLargura, kAltura);
    }
    if (pTextura == nullptr) {
        std::snprintf(pvtcErro, iTamErro, "%s", SDL_GetError());
        if (pTexturaLado != nullptr) SDL_DestroyTexture(pTexturaLado);
        pTexturaLado = nullptr;
        if (pRender != nullptr) SDL_DestroyRenderer(pRender);
        if (pJanela != nullptr) SDL_DestroyWindow(pJanela);
        pRender = nullptr;
        pJanela = nullptr;
        SDL_VideoQuit();
        SDL_Quit();
        return kErroJanela;
    }
    if (PLT_Lado() != nullptr) {
        pTexturaLado =
            SDL_CreateTexture(pRender, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                              PLT_Lado()->iLargura, PLT_Lado()->iAltura);
    }
    // Letterboxed at whole scales when the window is resized.
    SDL_RenderSetLogicalSize(pRender, kLargura + (pTexturaLado != nullptr ? LarguraLado() : 0),
                             kAltura);
    SDL_RenderSetIntegerScale(pRender, SDL_TRUE);
    // Nearest-neighbour, unless the user set SDL's own hint in the environment.
    if (SDL_getenv("SDL_RENDER_SCALE_QUALITY") == nullptr) {
        SDL_SetTextureScaleMode(pTextura, SDL_ScaleModeNearest);
    }
    SDL_StartTextInput();
    tInicio = std::chrono::steady_clock::now();
    lT0 = static_cast<int32_t>(std::time(nullptr));
    return 0;
}

void Fecha() {
    SDL_StopTextInput();
#if IMX_DISPONIVEL
    IMX_Destroi();
    bImagemX = false;
    iLarguraX = iAlturaX = 0;
    pTelaX = nullptr;
#endif
    pSuperficie = nullptr;  // owned by the window
    if (pTextura != nullptr) SDL_DestroyTexture(pTextura);
    if (pTexturaLado != nullptr) SDL_DestroyTexture(pTexturaLado);
    pTexturaLado = nullptr;
    if (pRender != nullptr) SDL_DestroyRenderer(pRender);
    SDL_DestroyWindow(pJanela);
    pTextura = nullptr;
    pRender = nullptr;
    pJanela = nullptr;
    SDL_VideoQuit();
    SDL_Quit();
}

int32_t T0() {
    return lT0;
}

// Sleeps iMs for the next tick. On x11 a plain sleep: what the display sends meanwhile is read by
// the pump of the run's look for a key after it, in the same frame as a wait that woke for it would
// have handed it over (such a wait returning early within a tick only makes the run read the clock
// and wait again), so no key is seen later or in another order. SDL's own timed wait would
// also read the connection a dozen times before it sleeps and again after. janela_xvfb types its
// keys into the running frames and checks what each one did.
void EsperaTique(int iMs) {
    if (iConexao < 0) {
        SDL_Event tEvento;
        if (SDL_WaitEventTimeout(&tEvento, iMs)) {
            Trata(tEvento);
            Bombeia();
        }
        return;
    }
    poll(nullptr, 0, iMs);
}

// The run reads the clock in a loop until it changes: a second reading within the same tick
// blocks until the next tick begins (or an event comes), instead of spinning.
int64_t LeTique() {
    Apresenta();
    int64_t lNs = NsDesdeInicio();
    int64_t n = TiqueEm(lNs);
    const bool bLivre = bLeituraLivre;
    bLeituraLivre = false;
    if (bLeu && n <= lTiqueAnterior && !bLivre) {
        const int64_t lFalta = InicioDoTique(lTiqueAnterior + 1) - lNs;
        const int iMs = static_cast<int>(std::max<int64_t>(1, (lFalta + 999999) / 1000000));
        EsperaTique(iMs);
        lNs = NsDesdeInicio();
        n = TiqueEm(lNs);
    }
    bLeu = true;
    lTiqueAnterior = n;
    return n;
}

// Sleeps until the display sends something (a key, or the window exposed, resized or closed),
// with no timeout, and handles what came; false when it cannot wait. On x11 a poll of the
// connection, as for the tick: SDL's own wait would, for every event it queues while waiting,
// send the window a wake-up message on a second connection of its own, and one still on its way
// when the window is destroyed at the end comes back as an X error that ends the program
// (janela_xvfb hit it under load). What the last round trip to the server (a present's, on SDL's
// surface) brought along is already in Xlib's queue, where the poll would not see it: it is
// pumped first, and then nothing reads the connection before the poll.
bool EsperaEvento() {
    if (iConexao < 0) {
        SDL_Event tEvento;
        if (!SDL_WaitEvent(&tEvento)) return false;
        Trata(tEvento);
        Bombeia();
        return true;
    }
    if (BombeiaContando() > 0) return true;  // something came: the caller looks at it first
    pollfd tEspera{iConexao, POLLIN, 0};
    if (poll(&tEspera, 1, -1) < 0 && errno != EINTR) return false;
    Bombeia();
    return true;
}

// Closed, or asked to end by a signal (which interrupts the wait on the display).
bool Fechada() {
    return bFechada || PLT_Sinal() != 0;
}

int EsperaTecla() {
    Bombeia();
    while (PLT_FilaVazia() && !Fechada() && !bLinhaCancelada) {
        Apresenta(true);
        if (!EsperaEvento()) break;  // it cannot wait: give up rather than spin
    }
    if (bLinhaCancelada) {
        bLinhaCancelada = false;
        return -1;
    }
    if (!PLT_FilaVazia()) return 1;
    return Fechada() ? -1 : 0;
}

// Called while the run is paused and no key waits: shows the screen and sleeps until SDL has
// an event (a key, or the window exposed, resized or closed), with no timeout, so a paused run
// wakes only when something happens. The run reads the clock next; that reading returns at once,
// so a key is taken without waiting for the next tick.
void EsperaPausa() {
    Bombeia();
    if (!PLT_FilaVazia() || Fechada()) return;
    Apresenta(true);
    EsperaEvento();
    bLeituraLivre = true;
}

int Fim() {
    return Fechada() ? 1 : 0;
}

const PLT_BACKEND tJanela = {Abre,          Fecha,       T0,  LeTique,
                             BombeiaQuadro, EsperaTecla, Fim, EsperaPausa};

}  // namespace

void PLT_RegistraJanela() {
    PLT_RegistraBackendJanela(&tJanela);
}

void PLT_MostraLado() {
    if (pJanela != nullptr) Apresenta(true);
}
