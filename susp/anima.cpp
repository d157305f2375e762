// The run: set-up, then frames until "q".
#include "susp/anima.h"

#include <cmath>

#include "sfuzzy/numeros.h"
#include "susp/susp.h"

namespace {

void LiberaSprites(ESTADOANIMA& e) {
    GRF_LiberaBMP(e.pImagem0);
    GRF_LiberaBMP(e.pImagem1);
    GRF_LiberaBMP(e.pImgOrigem);
    e.pImagem0 = e.pImagem1 = e.pImgOrigem = e.pImagem = nullptr;
}

void ValoresIniciais(ESTADOANIMA& e) {
    e.sMiliAnterior = 0;
    e.iInstante = 10;
    e.iAmostraGrafico = 0;
    e.iDivVel = 10;
    e.iPausa = 1;
    e.iTipoSusp = 0;
    e.iIrregular = 1;
    e.iFormato = 1;
    e.iPosY = 200;
    e.iPosYAnterior = 200;
    e.iVel = 0;
    e.iPosYCAnterior = 0;
    e.fAcelFinal = 0;
    e.fVelCarga = 0;
    e.fAmpAmort = 0;
    e.fAAnterior = 0;
    e.fPhiAmort = 0;  // any finite value gives the same run: it only meets a zero amplitude
    e.lTZeroAmort = 0;
    e.pImagem = e.pImagem0;

    // The wheel radius comes from the first sprite only; halving is integer division.
    const int iRaio = e.pImagem0->iDimX / 2;
    e.dQuadDimX = static_cast<double>(iRaio) * iRaio;
    // sqrt(0.5) is taken to single precision before the product.
    e.fConstAmort = NUM_F(static_cast<double>(NUM_F(std::sqrt(0.5))) * 200.0);
    const double dRazao = static_cast<double>(e.fConstAmort) / 400.0;
    const float fQ = NUM_F(dRazao * dRazao);
    e.fOmegaAmort = NUM_F(std::sqrt(0.5 - static_cast<double>(fQ)));
}

}  // namespace

int Anima(const OPCOESANIMA& tOpcoes) {
    if (tOpcoes.pTraco) TracoCabecalho(tOpcoes.pTraco);
    ESTADOANIMA e{};
    e.fAcel = 0;
    e.iMaxY = NUM_I16(getmaxy());
    e.iMaxX = NUM_I16(getmaxx());
    PreparaTela(e);

    // All three are loaded even when one fails, so every failure is reported.
    e.pImagem0 = GRF_LerBMP("pneu0.bmp");
    e.pImagem1 = GRF_LerBMP("pneu1.bmp");
    e.pImgOrigem = GRF_LerBMP("origem.bmp");
    if (!e.pImagem0 || !e.pImagem1 || !e.pImgOrigem) {
        LiberaSprites(e);
        return 1;
    }
    ValoresIniciais(e);

    for (int32_t lQuadro = 1;; ++lQuadro) {
        PassoRelogio(e);
        EscolheGrafico(e);
        PassaColunas(e);
        PosicionaCarga(e);
        if (e.iTipoSusp == 0) {
            SuspensaoFuzzy(e);
        } else {
            SuspensaoConvencional(e);
        }
        LimitaCurso(e);
        MostraPainel(e);
        AvancaChao(e);
        DesenhaSprites(e);
        e.iPosYAnterior = e.iPosY;
        e.iPosYCAnterior = e.iPosYCarga;

        if (tOpcoes.pTraco) TracoLinha(tOpcoes.pTraco, lQuadro, e);
        if (tOpcoes.lQuadros > 0 && lQuadro >= tOpcoes.lQuadros) break;
        if (!PassoComandos(e)) break;
    }
    LiberaSprites(e);
    return 0;
}
