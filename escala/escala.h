// The colour scale and the grid of the controller's surface: the viridis table, the colour index
// of a force, the surface's layout and its rule cells. Shared by the pictures (drawn through
// cairo) and the live inspector (its own raster code): nothing here draws.
#pragma once

#include <cstdint>

// A linear axis: value dMin lies at pixel dPix0, dMax at dPix1 (either way round).
struct EIXO {
    double dMin = 0, dMax = 1;
    double dPix0 = 0, dPix1 = 1;
    double Pix(double d) const { return dPix0 + (d - dMin) / (dMax - dMin) * (dPix1 - dPix0); }
    double Valor(double dPix) const {
        return dMin + (dPix - dPix0) / (dPix1 - dPix0) * (dMax - dMin);
    }
};

// The surface picture. The map is a grid of cells, one SF_Proc call each at its centre:
// column i (0 at the left) is the acceleration dAcel0 + i * dPassoAcel, row j (0 at the top) the
// position iPosTopo - j. Cell (i, j) fills the iCelLarg x iCelAlt pixels whose top left corner is
// (iMapaX + i * iCelLarg, iMapaY + j * iCelAlt). The colour bar shows the force linearly, dForcaMax
// at its top pixel row and dForcaMin at its bottom one; a force F has the colour of
// vtuESC_Viridis[ESC_IndiceCor(F)].
struct LEIAUTESUPERFICIE {
    int iLarg = 960, iAlt = 790;
    int iMapaX = 84, iMapaY = 168;
    int iCelLarg = 4, iCelAlt = 5;
    int iColunas = 145, iLinhas = 97;
    double dAcel0 = -36.0, dPassoAcel = 0.5;
    int iPosTopo = 48;
    int iBarraX = 808, iBarraY = 168, iBarraLarg = 22, iBarraAlt = 485;
    double dForcaMin = -4000, dForcaMax = 12000;
    EIXO Acel() const;   // acceleration -> x pixel (cell edges at the half steps)
    EIXO Pos() const;    // position -> y pixel
    EIXO Barra() const;  // force -> y pixel of the colour bar
};
extern const LEIAUTESUPERFICIE tESC_Superficie;
// The acceleration of the surface's column i and the position of its row j.
float ESC_AcelDaColuna(int i);
int16_t ESC_PosDaLinha(int j);
// The rule cells of the surface's grid: the columns (rows) where acceleration (position) set k
// has the greatest degree, the lower set on a tie, first and last; and the column (row) of each
// set's peak, the cell of degree 1 nearest the middle of the axis. Shared by the surface picture
// and the inspector.
struct CELULASREGRA {
    int vtiCol0[5], vtiCol1[5], vtiLin0[5], vtiLin1[5];
    int vtiColPico[5], vtiLinPico[5];
};
const CELULASREGRA& ESC_CelulasRegra();

// The colour map: viridis, 256 steps. Index of force F: F from dForcaMin to dForcaMax spread
// linearly over 0..255, rounded to the nearest step.
extern const uint8_t vtuESC_Viridis[256][3];
int ESC_IndiceCor(double dForca);
