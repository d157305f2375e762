// The trace: one CSV row per frame, written after the end-of-frame hand-over.
#include "susp/anima.h"
#include "susp/motor.h"
#include "susp/susp.h"

void TracoCabecalho(FILE* pArq) {
    fputs(
        "frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,fAcelFinal,"
        "fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,iTipoSusp,iDivVel,"
        "iIrregular,ixInicioChao,ixInicioOscil,cor\n",
        pArq);
}

void AmostraQuadro(const ESTADOANIMA& e, int32_t lQuadro, AMOSTRA& a) {
    a.lQuadro = lQuadro;
    a.lTime = e.tHora.time;
    a.iMillitm = e.tHora.millitm;
    a.iDifInst = e.iDifInst;
    a.iInstante = e.iInstante;
    a.iPosY = e.iPosY;
    a.iPosYCarga = e.iPosYCarga;
    a.iPosPneu = e.iPosPneu;
    a.iVel = e.iVel;
    a.fAcel = e.fAcel;
    a.fAcelFinal = e.fAcelFinal;
    a.fVelCarga = e.fVelCarga;
    a.iForcaSusp = e.iForcaSusp;
    a.fAmpAmort = e.fAmpAmort;
    a.fAAnterior = e.fAAnterior;
    a.fPhiAmort = e.fPhiAmort;
    a.lTZeroAmort = e.lTZeroAmort;
    a.iTipoSusp = e.iTipoSusp;
    a.iDivVel = e.iDivVel;
    a.iIrregular = e.iIrregular;
    a.ixInicioChao = ixInicioChao;
    a.ixInicioOscil = ixInicioOscil;
    // The sample of this frame is the one just before the chart head.
    a.iCor = pvtiOscil[1][(ixInicioOscil + 299) % 300];
}

void TracoLinha(FILE* pArq, const AMOSTRA& a) {
    // %.9g keeps every float exactly and prints a negative zero as -0.
    fprintf(pArq,
            "%d,%d,%d,%d,%d,%d,%d,%d,%d,%.9g,%.9g,%.9g,%d,%.9g,%.9g,%.9g,%d,%d,%d,%d,%d,%d,%d\n",
            a.lQuadro, a.lTime, a.iMillitm, a.iDifInst, a.iInstante, a.iPosY, a.iPosYCarga,
            a.iPosPneu, a.iVel, a.fAcel, a.fAcelFinal, a.fVelCarga, a.iForcaSusp, a.fAmpAmort,
            a.fAAnterior, a.fPhiAmort, a.lTZeroAmort, a.iTipoSusp, a.iDivVel, a.iIrregular,
            a.ixInicioChao, a.ixInicioOscil, a.iCor);
}
