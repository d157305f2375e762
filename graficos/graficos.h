// Pictures of the controller and of runs: the control surface with the rule cells and the inputs
// a run visited, the membership functions, one run over time, and a comparison of configurations.
// Drawn through cairo into PNG or SVG. Each picture's layout is fixed and published here, so a
// reader (or a test) can find the pixel of any value drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analise/compara.h"
#include "analise/figuras.h"
#include "escala/escala.h"

// `susp plot ...`: argv[0] is "plot". 0 done; 1 failed (message printed); 2 usage.
int GRA_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tGRA_Comando;

// The sets picture: three panels, one above the other, each with its axes: acceleration sets,
// position sets (degree 0 to 1 up), output singletons (force across, degree up). Each curve is
// drawn in vtuGRA_CorConj[set] from its first foot to its last one, 3 pixels wide.
struct LEIAUTECONJUNTOS {
    int iLarg = 900, iAlt = 860;
    EIXO vtX[3];  // per panel: acceleration, position, force -> x pixel
    EIXO vtY[3];  // per panel: degree -> y pixel
};
extern const LEIAUTECONJUNTOS tGRA_Conjuntos;
extern const uint8_t vtuGRA_CorConj[5][3];  // NG, NP, Z, PP, PG (Okabe-Ito)
// Okabe-Ito, for lines and bars: orange, sky blue, bluish green, yellow, blue, vermillion,
// reddish purple, black.
extern const uint8_t vtuGRA_OkabeIto[8][3];

// The run picture's three panels, which share the time axis x (s: the sum of iDifInst / 1000 up
// to the end of each frame): vtY[0] screen rows of the wheel and the load (growing downwards, as
// on the screen), vtY[1] the travel iPosY - iPosYCarga - 58, vtY[2] the force. The stops are the
// bands beyond travel -38 and 38; a frame at a stop (cor 1) is a dot of vtuGRA_OkabeIto[6] at its
// travel.
struct LEIAUTECORRIDA {
    EIXO x;
    EIXO vtY[3];
};
LEIAUTECORRIDA GRA_LeiauteCorrida(const std::vector<AMOSTRA>& vtQuadros);

// Whether a picture can be written under this name: .png or .svg.
bool GRA_ExtensaoValida(const char* pvtcArq);

// The rows panel of the comparison: time (or frame number) -> x pixel, row -> y pixel. Each
// series is a polyline through (time of frame k, row k); the wheel in dark grey, config c in
// vtuGRA_OkabeIto[vtiGRA_OrdemConfigs[c % 7]].
void GRA_EixosCompara(const ENTRADACOMPARA& e, EIXO& x, EIXO& y);
extern const int vtiGRA_OrdemConfigs[7];
// Draws the comparison into pvtcArq (.png or .svg). 0 written; 1 failed; 2 bad file type.
int GRA_Compara(const ENTRADACOMPARA& e, const char* pvtcArq);
