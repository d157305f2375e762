// The state of the simulation run and its frame steps. Internal to the simulation module.
#pragma once

#include <cstdint>
#include <cstdio>

#include "graph/graph.h"

struct ESTADOANIMA {
    // Clock and pacing
    timeb tHora;              // last clock reading
    int16_t sMiliAnterior;    // millitm of the reading that began the previous frame
    int16_t iDifInst;         // ms since the previous frame, 1..999
    float fDt;                // iDifInst / 1000, s
    int16_t iInstante;        // frame counter 0..3199; parity picks the wheel sprite
    int16_t iAmostraGrafico;  // low two bits 0: this frame redraws the strip chart
    int16_t iDivVel;          // ms per ground column, 1..500 between frames
    int16_t iPausa;           // 1 paused or single-step, 0 running

    // Modes
    int16_t iTipoSusp;   // 0 fuzzy, 1 conventional
    int16_t iIrregular;  // 1 irregular new ground, 0 flat
    int16_t iFormato;    // panel: 1 firing matrix, 0 rule table

    // Wheel (left edge at column 300)
    int16_t iPosY;          // top row of the wheel sprite
    int16_t iPosYAnterior;  // iPosY of the previous frame
    int16_t iVel;           // px/s
    float fAcel;            // px/s^2
    int16_t iCatY;          // vertical half-chord at the current column
    double dQuadCatX;       // squared horizontal distance to the wheel centre
    double dQuadDimX;       // squared wheel radius, fixed for the run

    // Load
    int16_t iPosYCarga;      // top row of the load sprite
    int16_t iPosYCAnterior;  // previous frame's; 0 = not placed yet
    int16_t iPosPneu;        // fuzzy: distance deviation; conventional: wheel displacement
    int16_t iForcaSusp;      // force from the inference
    float fAcelFinal;        // fuzzy: load acceleration; conventional: load displacement
    float fVelCarga;         // px/s

    // Damped oscillation of the conventional type
    float fAmpAmort;
    float fAAnterior;
    float fPhiAmort;
    int32_t lTZeroAmort;  // whole seconds
    float fConstAmort;
    float fOmegaAmort;

    // Drawing cursors, meaningful only inside one frame
    int16_t ix;
    int16_t iTemp;
    int16_t ixOscil;
    int16_t iPosOscilAnterior;
    int16_t ixX, ixY;
    int16_t iDesloc, iDeslocOrigem;
    int16_t ixOrigem;

    // Screen, sprites and command input
    int16_t iMaxX, iMaxY;
    IMAGEMGRF* pImagem0;
    IMAGEMGRF* pImagem1;
    IMAGEMGRF* pImgOrigem;
    IMAGEMGRF* pImagem;
    char vtcBuf[256];
    char* pStr;

    // A batch run keeps its own virtual clock instead of the platform's (see LeHora).
    bool bRelogioProprio;
    int64_t lTiqueProprio;  // the tick its next reading returns

    // The contact's half-chord iCatY of each column offset from 300, for a wheel iLargCordas
    // wide (0: none yet). They depend on the width and the fixed radius only; a frame with
    // nothing drawn takes them from here instead of taking a square root per column.
    int16_t iLargCordas;
    int16_t vtiCordas[640];
};

// The demo's run while Anima runs it, null before and after: the page reads the setup the user
// has reached (speed, model, ground kind) from it between two frames.
extern const ESTADOANIMA* pEstadoDemo;

// One frame: its physics always; with bDesenha also the scene, the panel and the sprites.
// Ends with the hand-over of the current rows as the previous ones.
void Quadro(ESTADOANIMA& e, bool bDesenha);

// The conventional model's part of the inspector's record (MOT_Inspecao).
void MOT_AnotaConvencional(float fAmp, float fPhi);

// Frame steps, in the order Quadro runs them.
void PassoRelogio(ESTADOANIMA& e);           // clock step
void EscolheGrafico(ESTADOANIMA& e);         // strip-chart choice
void PassaColunas(ESTADOANIMA& e);           // column pass: chart, ground band, contact
void ContatoRoda(ESTADOANIMA& e);            // the column pass's contact alone, nothing drawn
void PosicionaCarga(ESTADOANIMA& e);         // first placement, wheel-velocity reset
void SuspensaoFuzzy(ESTADOANIMA& e);         // fuzzy model
void SuspensaoConvencional(ESTADOANIMA& e);  // damped oscillation model
void LimitaCurso(ESTADOANIMA& e);            // travel stops and the strip-chart sample
void MostraPainel(const ESTADOANIMA& e);     // status panel
void AvancaChao(ESTADOANIMA& e);             // ground scroll
void DesenhaSprites(ESTADOANIMA& e);         // erase bars, wheel switch, wheel and load
void TrocaRoda(ESTADOANIMA& e);              // the wheel switch alone, nothing drawn
bool PassoComandos(ESTADOANIMA& e);          // pause wait and keys; false when the run ends

// Drawing used by the column pass, for screen column x showing ground element ix. Each leaves
// the drawing colour at 15, as it found it.
void DesenhaColunaGrafico(ESTADOANIMA& e, int x);
// The ground band of the column pass: every column's white band (from row 200, or from just
// below the wheel as drawn in the previous frame, to row 300) and its ground line (joining the
// column's ground element to the one before it).
void DesenhaFaixaChao(const ESTADOANIMA& e);
// The panel's number formats: each appends what printf writes for one value and returns the end.
// PainelFixo is "%.Nf" (with bSinal "%+.Nf") for N = iDecimais, 0..6, and needs room for
// kPainelMaxFixo characters; PainelInteiro is "%Wd" for W = iLargura (0: "%d").
inline constexpr int kPainelMaxFixo = 330;
char* PainelFixo(char* p, double d, int iDecimais, bool bSinal);
char* PainelInteiro(char* p, int i, int iLargura);

// Both sprites, as the sprite pass draws them: DesenhaDuasImagens puts each as a block of
// colours; DesenhaDuasImagensPorPixel is the plain pixel-by-pixel reading, kept for sprites too
// large for a block and for the test that holds the two together.
void DesenhaDuasImagens(ESTADOANIMA& e);
void DesenhaDuasImagensPorPixel(ESTADOANIMA& e);
// Screen set-up of the run: white screen, two black bands, white fill left in force.
void PreparaTela(ESTADOANIMA& e);

// The record of frame lQuadro as it stands after the hand-over.
struct AMOSTRA;
void AmostraQuadro(const ESTADOANIMA& e, int32_t lQuadro, AMOSTRA& a);
