// A second, independent rendering of the frame that batch work runs: the virtual clock, the
// ground ring and its generator, the wheel contact, both suspension models, the travel limits
// and the fuzzy inference, each written straight from the system's rules (the wheel's
// half-chords taken once, each membership degree taken once, the ground advanced element by
// element),
// with nothing taken from the program's own code. It yields the same AMOSTRA per frame as
// MOT_Simula, bit for bit: test_lote holds the two together, and bench_quadros times the program
// against it in the same process.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "susp/motor.h"

namespace exato {

inline int16_t I16(int64_t l) {
    return static_cast<int16_t>(static_cast<uint16_t>(l));
}

// Truncation toward zero into 16 bits; what has no integer value stores as 0.
inline int16_t Trunc16(double d) {
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return I16(static_cast<int64_t>(d));
}

inline float F(double d) {
    return static_cast<float>(d);
}

// Membership degrees: outer ends first, then the side's line, evaluated in double.
inline float AcelNG(float a) {
    if (a < -28.0f) return 1.0f;
    if (a <= -14.0f) return F(-(static_cast<double>(a) + 14.0) / 14.0);
    return 0.0f;
}
inline float AcelNP(float a) {
    if (a < -28.0f) return 0.0f;
    if (a <= -11.0f) return F((static_cast<double>(a) + 28.0) / 17.0);
    if (a <= 6.0f) return F(-(static_cast<double>(a) - 6.0) / 17.0);
    return 0.0f;
}
inline float AcelZ(float a) {
    if (a < -14.0f) return 0.0f;
    if (a <= 0.0f) return F((static_cast<double>(a) + 14.0) / 14.0);
    if (a <= 14.0f) return F(-(static_cast<double>(a) - 14.0) / 14.0);
    return 0.0f;
}
inline float AcelPP(float a) {
    if (a < -6.0f) return 0.0f;
    if (a <= 11.0f) return F((static_cast<double>(a) + 6.0) / 17.0);
    if (a <= 28.0f) return F(-(static_cast<double>(a) - 28.0) / 17.0);
    return 0.0f;
}
inline float AcelPG(float a) {
    if (a < 14.0f) return 0.0f;
    if (a <= 28.0f) return F((static_cast<double>(a) - 14.0) / 14.0);
    return 1.0f;
}
inline float PosNG(int p) {
    if (p <= -39) return 1.0f;
    if (p <= -9) return F(-(p + 9.0) / 29.0);
    return 0.0f;
}
inline float PosNP(int p) {
    if (p <= -39) return 0.0f;
    if (p <= -19) return F((p + 38.0) / 19.0);
    if (p <= 0) return F(-(p / 19.0));
    return 0.0f;
}
inline float PosZ(int p) {
    if (p <= -20) return 0.0f;
    if (p <= 0) return F((p + 19.0) / 19.0);
    if (p <= 19) return F(-(p - 19.0) / 19.0);
    return 0.0f;
}
inline float PosPP(int p) {
    if (p <= -1) return 0.0f;
    if (p <= 19) return F(p / 19.0);
    if (p <= 38) return F(-(p - 38.0) / 19.0);
    return 0.0f;
}
inline float PosPG(int p) {
    if (p <= 8) return 0.0f;
    if (p <= 38) return F((p - 9.0) / 29.0);
    return 1.0f;
}

// Weighted mean of the five singletons, the numerator truncated before the division.
inline int16_t Forca(const float vtf[5]) {
    const double dNum =
        -4000.0 * vtf[0] + 1000.0 * vtf[1] + 2000.0 * vtf[2] + 3000.0 * vtf[3] + 12000.0 * vtf[4];
    const int16_t iNum = Trunc16(dNum);
    const double dSoma = static_cast<double>(vtf[0]) + vtf[1] + vtf[2] + vtf[3] + vtf[4];
    if (dSoma == 0.0) return 2000;
    return Trunc16(iNum / dSoma);
}

// One min/max inference over the 25 rules. The degrees are pure functions of the inputs, so
// each is taken once.
inline int16_t Inferencia(const int16_t vtiRegras[5][5], float fAcel, int16_t iPos) {
    const float vtfA[5] = {AcelNG(fAcel), AcelNP(fAcel), AcelZ(fAcel), AcelPP(fAcel),
                           AcelPG(fAcel)};
    const float vtfP[5] = {PosNG(iPos), PosNP(iPos), PosZ(iPos), PosPP(iPos), PosPG(iPos)};
    float vtfAc[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        float fPertA = vtfA[i];
        for (int j = 0; j < 5; ++j) {
            const float fPertP = vtfP[j];
            const float fP = fPertA >= fPertP ? fPertP : fPertA;
            const int k = vtiRegras[i][j];
            if (k >= 0 && k <= 4) {
                if (vtfAc[k] <= fP) vtfAc[k] = fP;
            } else {
                std::fprintf(stderr, "Erro de conceito linha %d arquivo %s.\n", 413, "SFUZZY");
                fPertA = 0.0f;
            }
        }
    }
    return Forca(vtfAc);
}

// A whole batch run, frame by frame.
class Simulacao {
  public:
    // w, h: the wheel sprites' size (both the same); the screen is 640 columns wide.
    Simulacao(const CONFIGMOTOR& c, const int16_t vtiTabela[5][5], int w, int h)
        : iW(w), iH(h), uRnd(c.uSemente), iMinComp(c.iChaoMinComp), iVertVar(c.iChaoVertVar) {
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) vtiRegras[i][j] = vtiTabela[i][j];
        }
        iDivVel = c.iDivVel;
        iIrregular = c.bPlano ? 0 : 1;
        iTipoSusp = c.bConvencional ? 1 : 0;
        dQuadDimX = static_cast<double>(w / 2) * (w / 2);
        fConstAmort = F(static_cast<double>(F(std::sqrt(0.5))) * 200.0);
        const float q = F((fConstAmort / 400.0) * (fConstAmort / 400.0));
        fOmegaAmort = F(std::sqrt(0.5 - q));
        for (int x = 301; x <= std::min(kTam - 1, 300 + w - 1); ++x) {
            const int d = w / 2 + 300 - x;
            vtiCatY[x - 300] = Trunc16(std::sqrt(dQuadDimX - static_cast<double>(d) * d));
        }
        vtiChao[0] = 300;
        for (int ix = 1; ix < kTam; ++ix) Elem(ix, vtiChao[ix - 1]);
    }

    void Quadro(AMOSTRA& a) {
        ++lQuadro;
        Relogio();
        Contato();
        if (iPosYCAnterior == 0) {
            iPosYCarga = I16(iPosY - 58);
            iPosYCAnterior = iPosYCarga;
            iPosYAnterior = iPosY;
        }
        if (iPosY == iPosYAnterior) iVel = 0;
        if (iTipoSusp == 0) {
            Fuzzy();
        } else {
            Convencional();
        }
        Limites();
        Avanco();
        iPosYAnterior = iPosY;
        iPosYCAnterior = iPosYCarga;

        a.lQuadro = lQuadro;
        a.lTime = lTime;
        a.iMillitm = iMilli;
        a.iDifInst = iDifInst;
        a.iInstante = iInstante;
        a.iPosY = iPosY;
        a.iPosYCarga = iPosYCarga;
        a.iPosPneu = iPosPneu;
        a.iVel = iVel;
        a.fAcel = fAcel;
        a.fAcelFinal = fAcelFinal;
        a.fVelCarga = fVelCarga;
        a.iForcaSusp = iForcaSusp;
        a.fAmpAmort = fAmpAmort;
        a.fAAnterior = fAAnterior;
        a.fPhiAmort = fPhiAmort;
        a.lTZeroAmort = lTZeroAmort;
        a.iTipoSusp = iTipoSusp;
        a.iDivVel = iDivVel;
        a.iIrregular = iIrregular;
        a.ixInicioChao = ixInicioChao;
        a.ixInicioOscil = ixInicioOscil;
        a.iCor = iCor;
    }

  private:
    static constexpr int kTam = 640;

    int Sorteio() {
        uRnd = uRnd * 22695477u + 1u;
        return static_cast<int>((uRnd >> 16) & 0x7FFF);
    }

    void Elem(int ixNovo, int iAnterior) {
        iMarca = I16(iMarca + 1);
        if (iMarca < iMinComp) {
            vtiChao[ixNovo] = I16(iAnterior);
            return;
        }
        iMarca = 0;
        const int32_t k = 3 * Sorteio() / 32768;
        int32_t h = iAnterior + (1 - k) * iVertVar;
        if (h > 300) {
            h -= iVertVar;
        } else if (h < 200) {
            h += iVertVar;
        }
        vtiChao[ixNovo] = I16(h);
    }

    // Each reading is the next tick of the PC timer, read in whole hundredths.
    void Leitura() {
        const int64_t n = lTique++;
        const int64_t hc = (n * 6553600) / 1193182;
        lTime = static_cast<int32_t>(1000000000 + hc / 100);
        iMilli = static_cast<int16_t>(hc % 100 * 10);
    }

    void Relogio() {
        do {
            Leitura();
            if (lTZeroAmort == 0) lTZeroAmort = lTime;
        } while (iMilli == iMiliAnterior);
        iDifInst =
            I16(iMiliAnterior < iMilli ? iMilli - iMiliAnterior : iMilli + 1000 - iMiliAnterior);
        fDt = F(iDifInst / 1000.0);
        iMiliAnterior = iMilli;
        iInstante = I16(iInstante + 1);
        if (iInstante == 3200) iInstante = 0;
    }

    // Only the wheel's columns 300 .. 300 + w - 1 (those on the screen) bear on it; their
    // half-chords depend on the width alone and are taken once.
    void Contato() {
        int ix = (ixInicioChao + 300) % kTam;
        const int iFim = std::min(kTam - 1, 300 + iW - 1);
        for (int x = 300; x <= iFim; ++x) {
            const int g = vtiChao[ix];
            if (x == 300) {
                iPosY = I16(g - iH / 2);
            } else if (g - iH / 2 - vtiCatY[x - 300] < iPosY) {
                iPosY = I16(g - iH / 2 - vtiCatY[x - 300]);
            }
            if (++ix == kTam) ix = 0;
        }
        // The pass over all columns leaves its index one past the last column's element.
        ixPassagem = ixInicioChao == 0 ? kTam : ixInicioChao;
    }

    void Fuzzy() {
        const double dt = fDt;
        iPosPneu = I16(iPosY - iPosYCarga - 58);
        const double s = (iPosY - iPosYAnterior) - iVel * dt;
        const double D = dt * dt > 0.01 ? dt * dt : 0.01;
        fAcel = F(2 * s / D);
        iForcaSusp = Inferencia(vtiRegras, F(static_cast<double>(fAcel) + fAcelFinal), iPosPneu);
        fAcelFinal = F((iForcaSusp - 2000) / 200.0);
        iPosYCarga = Trunc16(iPosYCAnterior + fVelCarga * dt + fAcelFinal * dt * dt / 2);
        iVel = Trunc16(iVel + fAcel * dt);
        fVelCarga = F(fVelCarga + fAcelFinal * dt);
        fVelCarga = F(fVelCarga * 9.0 / 10.0);
    }

    void Convencional() {
        const double T = lTime;
        const double m = iMilli;
        iPosPneu = I16(iPosY - iPosYAnterior);
        if (iPosPneu != 0) {
            fAmpAmort =
                F(fAmpAmort * std::exp(-(T - lTZeroAmort) * fConstAmort / 400.0) - iPosPneu);
            if (std::fabs(fAmpAmort) > std::fabs(fAAnterior)) {
                fPhiAmort = F(-(m / 500.0 * 3.14));
                lTZeroAmort = lTime;
            }
        }
        const double E = (T - lTZeroAmort) + m / 1000.0;
        const double P = (m * 3.14 / 500.0 + fPhiAmort) * fOmegaAmort;
        fAcelFinal = F(std::exp(-E * fConstAmort / 400.0) * fAmpAmort * std::cos(P));
        iPosYCarga = Trunc16(iPosYCAnterior + static_cast<double>(fAcelFinal));
    }

    void Limites() {
        const bool bComp = iPosYCarga > iPosY - 20;
        const bool bExt = !bComp && iPosYCarga < iPosY - 96;
        if (bComp || bExt) {
            iPosYCarga = I16(iPosY - (bComp ? 20 : 96));
            fVelCarga = iVel;
            fAcelFinal = fAcel;
            fAmpAmort = 38;
            fPhiAmort = F(-(iMilli / 500.0 * 3.14));
            lTZeroAmort = lTime;
            iCor = 1;
        } else {
            iCor = 4;
        }
        fAAnterior = fAmpAmort;
        ixInicioOscil = I16(ixInicioOscil + 1 == 300 ? 0 : ixInicioOscil + 1);
    }

    void Avanco() {
        int ix = ixPassagem - 1;
        const int q = iDifInst / iDivVel;
        const int iAlvo = (ixInicioChao + q) % kTam;
        while (ixInicioChao != iAlvo) {
            if (iIrregular != 0) {
                Elem(ixInicioChao, vtiChao[ix]);
            } else {
                vtiChao[ixInicioChao] = vtiChao[ix];
            }
            ix = ix == kTam - 1 ? 0 : ix + 1;
            ixInicioChao = I16(ixInicioChao == kTam - 1 ? 0 : ixInicioChao + 1);
        }
    }

    // The sprites, the rules, the ground and its generator.
    int iW, iH;
    int16_t vtiCatY[kTam - 300] = {};
    int16_t vtiRegras[5][5];
    int16_t vtiChao[kTam];
    int16_t ixInicioChao = 0;
    uint32_t uRnd;
    int16_t iMarca = 0;
    int16_t iMinComp, iVertVar;
    int ixPassagem = 0;
    // The clock.
    int64_t lTique = 0;
    int32_t lTime = 0;
    int16_t iMilli = 0, iMiliAnterior = 0, iDifInst = 0, iInstante = 10;
    float fDt = 0;
    int32_t lQuadro = 0;
    // The wheel and the load.
    double dQuadDimX;
    int16_t iPosY = 200, iPosYAnterior = 200, iPosYCarga = 0, iPosYCAnterior = 0;
    int16_t iVel = 0, iPosPneu = 0, iForcaSusp = 0;
    float fAcel = 0, fAcelFinal = 0, fVelCarga = 0;
    // The conventional oscillation.
    float fConstAmort, fOmegaAmort;
    float fAmpAmort = 0, fAAnterior = 0, fPhiAmort = 0;
    int32_t lTZeroAmort = 0;
    // Modes and the chart head.
    int16_t iTipoSusp, iDivVel, iIrregular;
    int16_t ixInicioOscil = 0, iCor = 4;
};

}  // namespace exato
