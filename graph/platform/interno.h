// Shared between the files of the platform core only; backends use backend.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/platform/backend.h"

inline constexpr int kPLT_Largura = 640;
inline constexpr int kPLT_Altura = 480;
inline constexpr int kPLT_Colunas = 80;
inline constexpr int kPLT_Linhas = 30;

// The screen, one colour number 0..15 a pixel, stored column by column. The run draws mostly
// vertical strokes (two per screen column every frame) and text: a stroke is one contiguous
// run of bytes, a glyph eight runs of 16. PLT_Tela gives the usual row-by-row picture.
extern uint8_t vtuPLT_Colunas[kPLT_Largura][kPLT_Altura];
// The pixel at (x, y), both on the screen.
inline uint8_t& PLT_Px(int64_t x, int64_t y) {
    return vtuPLT_Colunas[x][y];
}
// Set by every drawing operation: bPLT_Mudou is taken by PLT_PegaMudanca, bPLT_EspelhoVelho
// tells PLT_Tela to rebuild its row-by-row copy.
extern bool bPLT_Mudou;
extern bool bPLT_EspelhoVelho;
inline void PLT_MarcaMudanca() {
    bPLT_Mudou = true;
    bPLT_EspelhoVelho = true;
}

// Bit b of vtuPLT_Marcas[x] is set when rows 16b..16b+15 of column x may have been stored into
// since the marks were last handed out (PLT_PegaMarcas). Every store into vtuPLT_Colunas sets
// them: Preenche, PreencheCurto and MarcaEscrita (hence PLT_VaiEscrever and PLT_PoeCelula) in
// desenho.cpp,
// floodfill pixel by pixel, PLT_ReiniciaDesenho the whole screen. A store left unmarked would
// leave the window and the recording showing an old picture: test_plataforma's
// DrawingThatSkipsKnownPixelsLeavesThePlainScreen holds every operation to its marks.
extern uint32_t vtuPLT_Marcas[kPLT_Largura];
inline void PLT_Marca(int64_t x, uint32_t uBandas) {
    vtuPLT_Marcas[x] |= uBandas;
}

// Must come right before every store into column x, rows y0..y1 (on the screen, y0 <= y1),
// made outside the drawing operations of desenho.cpp: it keeps what the core knows of the
// column true (see desenho.cpp), puts the column's pending erases on the screen first, and
// marks the change.
void PLT_VaiEscrever(int x, int y0, int y1);
// A console cell's glyph stored into columns x0..x0+7, rows y0..y0+15 (all on the screen), one
// column after another, each preceded by what PLT_VaiEscrever does: the same stores as eight
// calls of it with their copies, in one call.
void PLT_PoeCelula(int x0, int y0, const uint8_t (&vtuColunas)[8][16]);
// Everything written so far onto the screen: the console's pending glyphs and the noted erases
// of desenho.cpp. Before the screen is read.
void PLT_AcertaTela();

// The console draws a character's glyph into its cell not when it is written but when the
// screen is next drawn on or looked at: every drawing operation calls PLT_AcertaTexto first,
// PLT_Tela and PLT_PegaMudanca PLT_AcertaTela. The panel blanks its status line and writes it again
// every frame; this way only the cells whose pixels end up different are drawn.
extern int nPLT_CelulasPendentes;
void PLT_DesenhaCelulasPendentes();
inline void PLT_AcertaTexto() {
    if (nPLT_CelulasPendentes != 0) PLT_DesenhaCelulasPendentes();
}

// Bit r of vtuPLT_CelulasIntactas[c] is set while the console cell at text column c, row r
// (both from 0) shows exactly the glyph of the character it last drew there. Every store into a
// cell's pixels clears its bit: Preenche and MarcaEscrita in desenho.cpp, PLT_VaiEscrever.
extern uint32_t vtuPLT_CelulasIntactas[kPLT_Colunas];
// The bits of the text rows that pixel rows y0..y1 cross.
inline uint32_t PLT_MascaraLinhas(int y0, int y1) {
    return (2u << (y1 >> 4)) - (1u << (y0 >> 4));
}

// The backend of the session in course; null while graphics is off.
const PLT_BACKEND* PLT_BackendAtivo();
// Takes the first byte of the key queue (which must not be empty).
uint8_t PLT_TiraTecla();
// Set by the console around a line input (PLT_EmEntradaLinha reads it).
void PLT_MarcaEntradaLinha(bool bAtiva);

// Drawing state back to the start of a graphics session: screen 0, colour 15, fill 15 solid.
void PLT_ReiniciaDesenho();
// Console back to its start: cursor at (1, 1), every cell a blank (the screen is not drawn).
void PLT_ReiniciaConsole();
// Swap the process's standard streams for the console's and back.
void PLT_LigaFluxos();
void PLT_DesligaFluxos();
#if defined(__wasi__)
// The console's side of the descriptors 0 (a typed line), 1 and 2 while it holds the streams:
// the bytes moved, or -1 when the console is off or the descriptor is another one.
long PLT_FluxoConsole(int iFd, char* pBuf, size_t iTam);
// The module's own descriptor 2, past the console's wrap (graph/platform/web/wasi_fluxos.cpp):
// where the console's copy of stderr goes.
void PLT_EscreveErroReal(const char* pBuf, size_t iTam);
#endif
