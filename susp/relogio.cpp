// The clock step, first in every frame.
#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

// A batch run reads its own virtual clock, stepping as the headless backend's does: each reading
// is the next tick.
void LeHora(ESTADOANIMA& e) {
    if (e.bRelogioProprio) {
        e.tHora = PLT_HoraDoTique(e.lTiqueProprio++, lPLT_T0Virtual);
    } else {
        ftime(&e.tHora);
    }
}

}  // namespace

void PassoRelogio(ESTADOANIMA& e) {
    // A frame lasts at least until the millisecond value changes: one timer tick.
    do {
        LeHora(e);
        if (e.lTZeroAmort == 0) e.lTZeroAmort = e.tHora.time;
    } while (e.tHora.millitm == e.sMiliAnterior);

    // Whole seconds between the two readings are not counted: always 1..999.
    if (e.sMiliAnterior < e.tHora.millitm) {
        e.iDifInst = NUM_I16(e.tHora.millitm - e.sMiliAnterior);
    } else {
        e.iDifInst = NUM_I16(e.tHora.millitm + 1000 - e.sMiliAnterior);
    }
    e.fDt = NUM_F(e.iDifInst / 1000.0);
    e.sMiliAnterior = e.tHora.millitm;
    e.iInstante = NUM_I16(e.iInstante + 1);
    if (e.iInstante == 3200) e.iInstante = 0;
}
