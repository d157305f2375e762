// The placement of the load and the fuzzy active suspension.
#include <cstring>

#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/constantes.h"
#include "susp/motor.h"

namespace {
thread_local INSPECAO tInspecao;
thread_local bool bInspecao = false;  // off: batch runs pay nothing for the record
constexpr int kRepouso = kSUSP_Repouso;
constexpr double kDivisorMin = 0.01;  // smallest divisor of the acceleration estimate, s^2
}  // namespace

namespace {
// The controller's inputs as SF_Proc took them, its degrees and its force.
void AnotaInspecao(float fAcel, float fAcelFinalAnterior, int16_t iPos, int16_t iForca) {
    tInspecao.iTipoSusp = 0;
    tInspecao.bFuzzyRodou = true;
    tInspecao.fEntradaAcel = SUSP_EntradaAcel(fAcel, fAcelFinalAnterior);
    tInspecao.iEntradaPos = iPos;
    std::memcpy(tInspecao.vtfPerts, vtfPerts, sizeof tInspecao.vtfPerts);
    // Each output set's degree is the strongest rule naming it. vtfForcas is not used: a set that
    // no rule names keeps there what an earlier table left.
    for (float& f : tInspecao.vtfForcas) f = 0.0f;
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            const int k = vtiRegras[a][p];
            if (k >= 0 && k <= 4 && vtfPerts[a][p] > tInspecao.vtfForcas[k]) {
                tInspecao.vtfForcas[k] = vtfPerts[a][p];
            }
        }
    }
    tInspecao.iForca = iForca;
    tInspecao.pvtiTabela = vtiRegras;
}
}  // namespace

const INSPECAO& MOT_Inspecao() {
    tInspecao.pvtiTabela = vtiRegras;
    return tInspecao;
}

void MOT_LigaInspecao(bool bLiga) {
    bInspecao = bLiga;
}

void MOT_AnotaConvencional(float fAmp, float fPhi) {
    if (!bInspecao) return;
    tInspecao.iTipoSusp = 1;
    tInspecao.fAmpAmort = fAmp;
    tInspecao.fPhiAmort = fPhi;
}

// Runs every frame, under either model, before the model itself.
void PosicionaCarga(ESTADOANIMA& e) {
    // Row 0 means "not placed": the first frame puts the load at its rest distance and counts
    // the wheel as not having moved.
    if (e.iPosYCAnterior == 0) {
        e.iPosYCarga = NUM_I16(e.iPosY - kRepouso);
        e.iPosYCAnterior = e.iPosYCarga;
        e.iPosYAnterior = e.iPosY;
    }
    if (e.iPosY == e.iPosYAnterior) e.iVel = 0;
}

void SuspensaoFuzzy(ESTADOANIMA& e) {
    const double dDt = e.fDt;
    // iPosYCarga still holds the previous frame's row here.
    e.iPosPneu = NUM_I16(e.iPosY - e.iPosYCarga - kRepouso);

    // Constant acceleration over the frame explains the displacement the velocity does not.
    const double s = static_cast<double>(e.iPosY - e.iPosYAnterior) - e.iVel * dDt;
    double D = dDt * dDt;
    if (!(D > kDivisorMin)) D = kDivisorMin;
    e.fAcel = NUM_F(2.0 * s / D);

    // fAcelFinal is still the previous frame's load acceleration.
    e.iForcaSusp = SF_Proc(SUSP_EntradaAcel(e.fAcel, e.fAcelFinal), e.iPosPneu);
    if (bInspecao) AnotaInspecao(e.fAcel, e.fAcelFinal, e.iPosPneu, e.iForcaSusp);
    e.fAcelFinal = NUM_F((e.iForcaSusp - kSUSP_ForcaNeutra) / 200.0);

    e.iPosYCarga =
        NUM_TruncI16(e.iPosYCAnterior + e.fVelCarga * dDt + e.fAcelFinal * dDt * dDt / 2);
    e.iVel = NUM_TruncI16(e.iVel + e.fAcel * dDt);
    e.fVelCarga = NUM_F(e.fVelCarga + e.fAcelFinal * dDt);
    e.fVelCarga = NUM_F(e.fVelCarga * 9.0 / 10.0);
}
