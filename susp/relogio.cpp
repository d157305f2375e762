// The clock step and the strip-chart choice, first in every frame.
#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

void PassoRelogio(ESTADOANIMA& e) {
    // A frame lasts at least until the millisecond value changes: one timer tick.
    do {
        ftime(&e.tHora);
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

void EscolheGrafico(ESTADOANIMA& e) {
    e.iPosOscilAnterior = pvtiOscil[0][ixInicioOscil];
    e.ixOscil = (e.iAmostraGrafico & 3) == 0 ? ixInicioOscil : int16_t{-1};
    // Only the value modulo 4 matters, so the counter may wrap freely.
    e.iAmostraGrafico = NUM_I16(e.iAmostraGrafico + 1);
}
