// GRAPH module: graphics start-up, graphic text and the BMP sprite loader.
#pragma once

#include <cstdint>

#include "graph/platform/plataforma.h"

// An in-memory sprite: the size from the file header and the file's pixel bytes as stored
// (4-bit colour numbers, two per byte, high nibble first, rows bottom-up as in the file).
struct IMAGEMGRF {
    int16_t iDimX;        // low 16 bits of biWidth
    int16_t iDimY;        // low 16 bits of biHeight
    uint32_t lTamPixels;  // bytes of room in vtPixels (biWidth x biHeight); readers stay below it
    uint8_t* vtPixels;    // points into the same block, right after the record
};

// Enters graphics mode. Called first by main. 0 on, 1 failed (message already printed).
int GRF_inicio(const char* pvtcCaminho);

// Formats into a 5000-character buffer (longer text is truncated) and draws it with outtextxy.
// Returns the formatter's count.
int gprintf(int xloc, int yloc, const char* fmt, ...);

// Loads one sprite. Null after a failure whose message went to stderr. A bare file name that
// the working directory does not hold is looked for in the folders of GRF_PastasReserva.
IMAGEMGRF* GRF_LerBMP(const char* pNomeArq);

// The folders where GRF_LerBMP looks for a sprite missing from the working directory, in this
// order: a list ended by a null, or null for none (the start). GRF_inicio sets the program's
// data folders (PLT_PastasDados).
void GRF_PastasReserva(const char* const* ppvtcPastas);

// Releases a sprite obtained from GRF_LerBMP (null is allowed).
void GRF_LiberaBMP(IMAGEMGRF* pImagem);
