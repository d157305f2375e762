// A run recorded as an animated GIF: one image per frame holding only the rectangle that
// changed since the previous image, in the standard 16-colour palette, looping for ever. Reads
// the screen it is given; knows nothing of the run.
#pragma once

#include <cstdint>

// The screen it records: 640 x 480 colour numbers 0..15, column by column, 480 to a column
// from the top (as PLT_TelaColunas gives it).
inline constexpr int kGRV_Largura = 640;
inline constexpr int kGRV_Altura = 480;

struct GRAVACAO;

// Opens the GIF file as the platform's output writer does (PLT_AbreSaida): the file there
// before keeps what it held until GRV_Fecha puts the whole recording in place. Called before
// the run, so that a bad path is reported before anything runs. Null when the file cannot be
// written, errno telling why.
GRAVACAO* GRV_Abre(const char* pvtcArq);

// Called after each frame with the screen as the frame left it, the bands of it that may have
// changed since the previous call (as PLT_PegaMarcas gives them: bit b of pvtuMarcas[x] for rows
// 16b..16b+15 of column x; null for the whole screen; the first frame is always taken whole)
// and the frame's iDifInst (ms). A band left unmarked must hold what it held at the previous
// call. The image of the previous frame gets its delay now: this frame's iDifInst, in
// hundredths of a second, the remainder carried to the next delay. Time spent paused is in no
// iDifInst, so it is not recorded. Only a copy of the marked bands is made before it returns;
// threads of the recorder compare, compress and write, in frame order.
void GRV_Quadro(GRAVACAO* pGrv, const uint8_t* pTela, const uint32_t* pvtuMarcas, int16_t iDifInst);

// Called once after the run: waits for the images still on their way, writes the last one,
// which keeps its own frame's iDifInst as its delay, and the trailer, puts the file in place and
// frees pGrv. 0 done; 1 when a write failed (errno tells why; the file there before keeps what
// it held).
int GRV_Fecha(GRAVACAO* pGrv);
