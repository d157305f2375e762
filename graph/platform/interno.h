// Shared between the files of the platform core only; backends use backend.h.
#pragma once

#include <cstdint>

#include "graph/platform/backend.h"

inline constexpr int kPLT_Largura = 640;
inline constexpr int kPLT_Altura = 480;
inline constexpr int kPLT_Colunas = 80;
inline constexpr int kPLT_Linhas = 30;

// The screen, row by row, one colour number 0..15 a pixel.
extern uint8_t vtuPLT_Tela[kPLT_Altura][kPLT_Largura];
// Set by every drawing operation, taken by PLT_PegaMudanca.
extern bool bPLT_Mudou;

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
