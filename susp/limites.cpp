// Travel limits of the load and the strip-chart sample of the frame.
#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/constantes.h"
#include "susp/susp.h"

namespace {
constexpr int kCompressao = kSUSP_Compressao;  // least distance, load top row above the wheel
constexpr int kExtensao = kSUSP_Extensao;      // greatest distance
constexpr int16_t kCorBatente = 1;
constexpr int16_t kCorLivre = 4;

// A stop restarts the conventional oscillation with the distance from rest to either stop.
void ReiniciaOscilacao(ESTADOANIMA& e) {
    static_assert(kExtensao - kSUSP_Repouso == kSUSP_Repouso - kCompressao);
    e.fAmpAmort = kExtensao - kSUSP_Repouso;  // 38
    e.fPhiAmort = NUM_F(-(e.tHora.millitm / 500.0 * 3.14));
    e.lTZeroAmort = e.tHora.time;
}

// The load takes over the wheel's motion estimates at a stop.
void NoBatente(ESTADOANIMA& e, int iDistancia) {
    e.iPosYCarga = NUM_I16(e.iPosY - iDistancia);
    e.fVelCarga = e.iVel;
    e.fAcelFinal = e.fAcel;
}
}  // namespace

void LimitaCurso(ESTADOANIMA& e) {
    // Both tests are strict: exactly 20 or 96 rows above the wheel is within the travel.
    if (e.iPosYCarga > e.iPosY - kCompressao) {
        pvtiOscil[1][ixInicioOscil] = kCorBatente;
        NoBatente(e, kCompressao);
        ReiniciaOscilacao(e);
    } else if (e.iPosYCarga < e.iPosY - kExtensao) {
        NoBatente(e, kExtensao);
        pvtiOscil[1][ixInicioOscil] = kCorBatente;
        ReiniciaOscilacao(e);
    } else {
        pvtiOscil[1][ixInicioOscil] = kCorLivre;
    }
    e.fAAnterior = e.fAmpAmort;
    pvtiOscil[0][ixInicioOscil] = e.iPosYCarga;
    ixInicioOscil = NUM_I16(ixInicioOscil + 1);
    if (ixInicioOscil == 300) ixInicioOscil = 0;
}
