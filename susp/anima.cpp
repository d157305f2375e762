// The run: set-up, then frames until "q".
#include "susp/anima.h"

#include <cmath>

#include "sfuzzy/numeros.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

namespace {

void LiberaSprites(ESTADOANIMA& e) {
    GRF_LiberaBMP(e.pImagem0);
    GRF_LiberaBMP(e.pImagem1);
    GRF_LiberaBMP(e.pImgOrigem);
    e.pImagem0 = e.pImagem1 = e.pImgOrigem = e.pImagem = nullptr;
}

void ValoresIniciais(ESTADOANIMA& e, int16_t iDivVel, bool bPlano, bool bConvencional) {
    e.sMiliAnterior = 0;
    e.iInstante = 10;
    e.iAmostraGrafico = 0;
    e.iDivVel = iDivVel;
    e.iPausa = 1;
    e.iTipoSusp = bConvencional ? 1 : 0;
    e.iIrregular = bPlano ? 0 : 1;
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

void Observa(const OPCOESANIMA& tOpcoes, const AMOSTRA& a) {
    for (const OBSERVADOR& tObs : tOpcoes.vtObservadores) {
        if (tObs.pfnQuadro) tObs.pfnQuadro(tObs.pCtx, a);
    }
}

}  // namespace

void Quadro(ESTADOANIMA& e, bool bDesenha) {
    PassoRelogio(e);
    EscolheGrafico(e);
    if (bDesenha) {
        PassaColunas(e);
    } else {
        ContatoRoda(e);
    }
    PosicionaCarga(e);
    if (e.iTipoSusp == 0) {
        SuspensaoFuzzy(e);
    } else {
        SuspensaoConvencional(e);
    }
    LimitaCurso(e);
    if (bDesenha) MostraPainel(e);
    AvancaChao(e);
    if (bDesenha) {
        DesenhaSprites(e);
    } else {
        TrocaRoda(e);
    }
    e.iPosYAnterior = e.iPosY;
    e.iPosYCAnterior = e.iPosYCarga;
}

int MOT_Simula(const CONFIGMOTOR& tConfig, const int16_t vtiTabela[5][5], const RODAS& tRodas,
               int32_t lQuadros, FILE* pTraco, const OBSERVADOR& tObs,
               const std::atomic<bool>* pbParar) {
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) vtiRegras[i][j] = vtiTabela[i][j];
    }
    if (RefazChao(tConfig.uSemente, tConfig.iChaoMinComp, tConfig.iChaoVertVar) != 0) {
        LiberaChao();
        return 1;
    }
    if (pTraco) TracoCabecalho(pTraco);
    ESTADOANIMA e{};
    e.fAcel = 0;
    e.iMaxY = NUM_I16(getmaxy());
    e.iMaxX = NUM_I16(getmaxx());
    // Only the wheel's size reaches the physics; the sprites are read, never changed.
    e.pImagem0 = const_cast<IMAGEMGRF*>(tRodas.pImagem0);
    e.pImagem1 = const_cast<IMAGEMGRF*>(tRodas.pImagem1);
    ValoresIniciais(e, tConfig.iDivVel, tConfig.bPlano, tConfig.bConvencional);
    e.bRelogioProprio = true;
    e.lTiqueProprio = 0;

    // The headless run's first frame is computed paused; its script's "0 p" is due at once, so
    // every later frame follows with no key and no wait. Nothing else of the command step
    // reaches the physics: the clamp after "p" finds the speed in range.
    AMOSTRA a;
    for (int32_t lQuadro = 1; lQuadro <= lQuadros; ++lQuadro) {
        if (pbParar && pbParar->load(std::memory_order_relaxed)) break;
        Quadro(e, false);
        AmostraQuadro(e, lQuadro, a);
        if (pTraco) TracoLinha(pTraco, a);
        if (tObs.pfnQuadro) tObs.pfnQuadro(tObs.pCtx, a);
    }
    LiberaChao();
    return 0;
}

const ESTADOANIMA* pEstadoDemo = nullptr;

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
    ValoresIniciais(e, tOpcoes.iDivVel, tOpcoes.bPlano, tOpcoes.bConvencional);
    pEstadoDemo = &e;

    AMOSTRA a;
    for (int32_t lQuadro = 1;; ++lQuadro) {
        Quadro(e, true);
        AmostraQuadro(e, lQuadro, a);
        if (tOpcoes.pTraco) TracoLinha(tOpcoes.pTraco, a);
        Observa(tOpcoes, a);
        if (tOpcoes.lQuadros > 0 && lQuadro >= tOpcoes.lQuadros) break;
        if (!PassoComandos(e)) break;
    }
    pEstadoDemo = nullptr;
    LiberaSprites(e);
    return 0;
}
