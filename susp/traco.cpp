// The trace: one CSV row per frame, written after the end-of-frame hand-over.
#include "susp/anima.h"
#include "susp/susp.h"

void TracoCabecalho(FILE* pArq) {
    fputs(
        "frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,fAcelFinal,"
        "fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,iTipoSusp,iDivVel,"
        "iIrregular,ixInicioChao,ixInicioOscil,cor\n",
        pArq);
}

void TracoLinha(FILE* pArq, int32_t lQuadro, const ESTADOANIMA& e) {
    // The sample of this frame is the one just before the chart head.
    const int iCor = pvtiOscil[1][(ixInicioOscil + 299) % 300];
    // %.9g keeps every float exactly and prints a negative zero as -0.
    fprintf(pArq,
            "%d,%d,%d,%d,%d,%d,%d,%d,%d,%.9g,%.9g,%.9g,%d,%.9g,%.9g,%.9g,%d,%d,%d,%d,%d,%d,%d\n",
            lQuadro, e.tHora.time, e.tHora.millitm, e.iDifInst, e.iInstante, e.iPosY, e.iPosYCarga,
            e.iPosPneu, e.iVel, e.fAcel, e.fAcelFinal, e.fVelCarga, e.iForcaSusp, e.fAmpAmort,
            e.fAAnterior, e.fPhiAmort, e.lTZeroAmort, e.iTipoSusp, e.iDivVel, e.iIrregular,
            ixInicioChao, ixInicioOscil, iCor);
}
