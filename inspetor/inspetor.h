// The live inspector: the controller's surface for the table in force, where the controller's
// inputs are and have been, which rules fire and how their outputs make the force, and the ride
// figures over the last seconds. One renderer into an RGB picture of its own, drawn with its own
// raster code and the console's 8 x 16 letters, so the window, the page and the headless picture
// are the same pixels. It reads the run only through what the core publishes (MOT_Inspecao) and
// the frames' records; nothing it does reaches the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>

#include "analise/figuras.h"
#include "susp/motor.h"

// The picture's layout, fixed so that a reader (or a test) finds the pixel of anything drawn.
// The map is the grid of `plot surface`: column i is the acceleration dAcel0 + i * dPassoAcel,
// row j the position iPosTopo - j, and cell (i, j) (one SF_Proc call at that centre) fills the
// iCelLarg x iCelAlt pixels from (iMapaX + i * iCelLarg, iMapaY + j * iCelAlt), in
// vtuESC_Viridis[ESC_IndiceCor(F)]. An input (a, p) lies in column round-half-up((a - dAcel0) /
// dPassoAcel) and row iPosTopo - p, each clamped to the map: beyond it every membership
// function is constant, so the edge cell has the same force.
struct LEIAUTEINSPETOR {
    int iLarg = 640, iAlt = 480;
    int iMapaX = 48, iMapaY = 20;
    int iCelLarg = 2, iCelAlt = 3;
    int iColunas = 145, iLinhas = 97;
    double dAcel0 = -36.0, dPassoAcel = 0.5;
    int iPosTopo = 48;
    int iBarraX = 346, iBarraY = 20, iBarraLarg = 10;  // colour bar, as tall as the map
    int iLadoX = 440;                                  // column of the numbers
    int iFigurasY = 336;                               // the figures' table
    int iFaixaY = 416, iFaixaAlt = 64;                 // the load acceleration strip
    // Trail: the fuzzy frames of the last iTrilhaMs ms of simulated time (sum of iDifInst from
    // the newest frame), each cell filled in vtuTrilha[age * 8 / iTrilhaMs] (age in ms, newest 0).
    int iTrilhaMs = 2500;
    // Rolling figures: the frames of the last iJanelaMs ms, the same sum.
    int iJanelaMs = 10000;
};
extern const LEIAUTEINSPETOR tINS_Leiaute;

// Colours, 0xRRGGBB. A rule with firing degree g > 0 has its cell's pixels moved toward white:
// each channel c becomes c + ((255 - c) * w + 127) / 255, w = (int)(g * 153 + 0.5f).
inline constexpr uint32_t kINS_Fundo = 0x101010;
inline constexpr uint32_t kINS_Texto = 0xE0E0E0;
inline constexpr uint32_t kINS_Limite = 0x000000;  // the rule cells' edges
inline constexpr uint32_t kINS_Mais = 0xFF3030;    // the strongest rule's outline
inline constexpr uint32_t kINS_Ponto = 0xFFFFFF;   // the operating point's cross
inline constexpr uint32_t vtuINS_Trilha[8] = {0xFF8C00, 0xF07C10, 0xD86C20, 0xC05C28,
                                              0xA04C30, 0x803C30, 0x602C28, 0x401C20};

// One frame as the inspector keeps it.
struct QUADROINSPETOR {
    AMOSTRA tAmostra;
    bool bFuzzy;  // the controller ran in this frame
    float fEntradaAcel;
    int16_t iEntradaPos;
};

struct INSPETOR {
    std::deque<QUADROINSPETOR> vtQuadros;  // the rolling window's frames, oldest first
    ACUMFIGURAS tDesdeInicio;              // every frame since the start
    INSPECAO tUltima;                      // the last frame's record
    int32_t lQuadro = 0;                   // frames seen
    int16_t vtiTabela[5][5] = {};          // the table tMapa was computed for
    bool bMapa = false;                    // tMapa holds that table's surface
    int16_t vtiMapa[97][145] = {};         // [row][column] force
    int xCursor = -1, yCursor = -1;        // pointer over the picture, or -1
    uint8_t vtuRgb[480][640][3] = {};      // the picture
};

// Called after every frame's trace row (an observer of the run): keeps the frame with what the
// controller saw in it (MOT_Inspecao of the calling thread).
void INS_Quadro(INSPETOR& t, const AMOSTRA& a);
// Draws the picture into t.vtuRgb from what it kept and the table now in force (a new table
// recomputes the surface first). Called whenever the picture is wanted.
void INS_Desenha(INSPETOR& t);
// The rule cell under picture pixel (x, y): true with its sets, false outside the map.
bool INS_CelulaEm(int x, int y, int& ixAcel, int& ixPos);
// The map cell under (x, y), false outside the map.
bool INS_PontoDoMapa(int x, int y, int& iColuna, int& iLinha);
// The map cell of an input.
void INS_CelulaDaEntrada(float fAcel, int16_t iPos, int& iColuna, int& iLinha);
// The ride figures of the rolling window's frames for one model (kFIG_Fuzzy, ...).
FIGURAS INS_FigurasJanela(const INSPETOR& t, int iModelo);
// The picture as a PNG into a file opened for writing. 0 done; 1 failed, errno says why.
int INS_GravaPng(FILE* pArq, const INSPETOR& t);

struct PLT_LADO;
// The inspector as the picture beside the window's screen (PLT_PoeLado), for the run's life.
const PLT_LADO* INS_Lado(INSPETOR& t);
