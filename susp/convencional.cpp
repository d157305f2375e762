// The conventional suspension: the load follows a damped oscillation started by each bump.
#include <cmath>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"

void SuspensaoConvencional(ESTADOANIMA& e) {
    const double T = e.tHora.time;
    const double m = e.tHora.millitm;

    e.iPosPneu = NUM_I16(e.iPosY - e.iPosYAnterior);  // negative when the wheel rose
    if (e.iPosPneu != 0) {
        // The old amplitude decays over the whole seconds since the oscillation began.
        e.fAmpAmort = NUM_F(e.fAmpAmort * std::exp(-(T - e.lTZeroAmort) * e.fConstAmort / 400.0) -
                            e.iPosPneu);
        // A bump that grows the amplitude restarts the oscillation now.
        if (std::fabs(e.fAmpAmort) > std::fabs(e.fAAnterior)) {
            e.fPhiAmort = NUM_F(-(m / 500.0 * 3.14));
            e.lTZeroAmort = e.tHora.time;
        }
    }

    // The phase depends on the millisecond field alone, so it jumps back at every whole second.
    const double E = (T - e.lTZeroAmort) + m / 1000.0;
    const double P = (m * 3.14 / 500.0 + e.fPhiAmort) * e.fOmegaAmort;
    e.fAcelFinal = NUM_F(std::exp(-E * e.fConstAmort / 400.0) * e.fAmpAmort * std::cos(P));
    // Truncation toward zero: on positive rows any negative displacement moves up a row.
    e.iPosYCarga = NUM_TruncI16(e.iPosYCAnterior + static_cast<double>(e.fAcelFinal));
    MOT_AnotaConvencional(e.fAmpAmort, e.fPhiAmort);
}
