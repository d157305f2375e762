// The status panel in the bottom black band, text rows 20 to 29.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

constexpr uint32_t kPotencias[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};

char* Poe(char* p, const char* pvtcTexto) {
    const size_t iTam = std::strlen(pvtcTexto);
    std::memcpy(p, pvtcTexto, iTam);
    return p + iTam;
}

char* PoeBrancos(char* p, int n) {
    std::memset(p, ' ', static_cast<size_t>(n));
    return p + n;
}

// The decimal digits of u, at least iMinimo of them (zeros in front).
char* PoeDigitos(char* p, uint64_t u, int iMinimo) {
    char vtcDig[20];
    int n = 0;
    do {
        vtcDig[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n < iMinimo) vtcDig[n++] = '0';
    while (n > 0) *p++ = vtcDig[--n];
    return p;
}

}  // namespace

char* PainelFixo(char* p, double d, int iDecimais, bool bSinal) {
    // Beyond 2^40 (never a panel value) and for NaN and the infinities, printf itself.
    if (!(std::fabs(d) < 1099511627776.0)) {
        return p + std::snprintf(p, kPainelMaxFixo, bSinal ? "%+.*f" : "%.*f", iDecimais, d);
    }
    // d = m 2^e exactly. The digits are q = m 10^k 2^e rounded to an integer, and a remainder of
    // exactly half a unit goes to the even q, as glibc's printf rounds the exact binary value.
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    const bool bNegativo = (u >> 63) != 0;  // a negative zero too: printf shows "-0.0"
    const int iExpoente = static_cast<int>((u >> 52) & 0x7ff);
    uint64_t m = u & ((uint64_t{1} << 52) - 1);
    int e = -1074;
    if (iExpoente != 0) {
        m |= uint64_t{1} << 52;
        e = iExpoente - 1075;
    }
    const unsigned __int128 P = static_cast<unsigned __int128>(m) * kPotencias[iDecimais];
    uint64_t q = 0;  // |d| < 2^40, so q < 2^60
    if (e >= 0) {
        q = static_cast<uint64_t>(P << e);
    } else if (-e < 128) {  // from 2^-128 on, P < 2^73 is below half a unit: q stays 0
        const int s = -e;
        q = static_cast<uint64_t>(P >> s);
        const unsigned __int128 r = P - (static_cast<unsigned __int128>(q) << s);
        const unsigned __int128 uMeio = static_cast<unsigned __int128>(1) << (s - 1);
        if (r > uMeio || (r == uMeio && (q & 1) != 0)) ++q;
    }
    if (bNegativo) {
        *p++ = '-';
    } else if (bSinal) {
        *p++ = '+';
    }
    p = PoeDigitos(p, q / kPotencias[iDecimais], 1);
    if (iDecimais > 0) {
        *p++ = '.';
        p = PoeDigitos(p, q % kPotencias[iDecimais], iDecimais);
    }
    return p;
}

char* PainelInteiro(char* p, int i, int iLargura) {
    char vtcNum[12];
    char* pFim = vtcNum;
    const int64_t l = i;
    if (l < 0) *pFim++ = '-';
    pFim = PoeDigitos(pFim, static_cast<uint64_t>(l < 0 ? -l : l), 1);
    for (int iTam = static_cast<int>(pFim - vtcNum); iTam < iLargura; ++iTam) *p++ = ' ';
    std::memcpy(p, vtcNum, static_cast<size_t>(pFim - vtcNum));
    return p + (pFim - vtcNum);
}

// The panel's text is built here and written to stdout in one piece: the same bytes, in the same
// order, as the formatted writes of its lines ("%+.1f", "%.3f", "%f", "%d", "%3d"). test_cena
// holds it to those writes, and the number formats to printf's, value for value.
void MostraPainel(const ESTADOANIMA& e) {
    gotoxy(1, 20);
    char vtcTexto[40 * kPainelMaxFixo];
    char* p = vtcTexto;
    if (e.iFormato == 1 && e.iTipoSusp == 0) {
        static const char* const kRotulos[5] = {" NG", " NP", "  Z", " PP", " PG"};
        p = Poe(p, "Regras:\n");
        p = Poe(p, "   \\ NG | NP | Z  | PP | PG  pos\n");
        for (int i = 0; i < 5; ++i) {
            p = Poe(p, kRotulos[i]);
            for (int j = 0; j < 5; ++j) {
                *p++ = '|';
                p = PainelFixo(p, vtfPerts[i][j], 1, true);  // a negative zero shows as -0.0
            }
            p = Poe(p, "    \n");
        }
    } else {
        p = Poe(p, "\n\n\n\n\n\n\n");  // rows 20..26 keep what they show, such as the rule table
    }

    // A carriage return and 76 blanks first: a shorter status line leaves nothing of the last.
    *p++ = '\r';
    p = PoeBrancos(p, 76);
    *p++ = '\r';
    if (e.iTipoSusp == 0) {
        p = PainelInteiro(Poe(p, "PC="), e.iPosPneu, 0);
        p = PainelFixo(Poe(p, ", aC="), e.fAcelFinal, 3, false);
        p = PainelFixo(Poe(p, ", vC="), e.fVelCarga, 3, false);
        p = PainelInteiro(Poe(p, ", f="), e.iForcaSusp, 0);
        p = PainelFixo(Poe(p, ", aP="), e.fAcel, 3, false);
        p = PainelInteiro(Poe(p, ", vP="), e.iVel, 0);
        p = PainelFixo(Poe(p, ", dt="), e.fDt, 3, false);
        p = Poe(p, "\n\rForcas:");
        for (int i = 0; i < 5; ++i) {
            *p++ = ' ';
            p = PainelFixo(p, vtfForcas[i], 1, true);
        }
        p = PainelInteiro(Poe(p, "   \n\rVar. vert. solo: "), iChaoVertVar, 3);
        p = PainelInteiro(Poe(p, ", espaco estavel min.: "), iChaoMinComp, 3);
        p = Poe(p, "   ");
    } else {
        p = PainelFixo(Poe(p, "PC="), e.fAcelFinal, 6, false);
        p = PainelFixo(Poe(p, ", amp="), e.fAmpAmort, 6, false);
        p = PainelFixo(Poe(p, ", dt="), e.fDt, 6, false);
        *p++ = '\n';
        p = PoeBrancos(p, 38);  // the start of the forces line
        *p++ = '\r';
    }
    std::fwrite(vtcTexto, 1, static_cast<size_t>(p - vtcTexto), stdout);
}
