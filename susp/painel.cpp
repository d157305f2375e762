// The status panel in the bottom black band, text rows 20 to 29.
#include <cstdio>

#include "sfuzzy/sfuzzy.h"
#include "susp/anima.h"
#include "susp/susp.h"

void MostraPainel(const ESTADOANIMA& e) {
    gotoxy(1, 20);
    if (e.iFormato == 1 && e.iTipoSusp == 0) {
        static const char* const kRotulos[5] = {" NG", " NP", "  Z", " PP", " PG"};
        fputs("Regras:\n", stdout);
        fputs("   \\ NG | NP | Z  | PP | PG  pos\n", stdout);
        // %+.1f shows a negative zero as -0.0, as it must.
        for (int i = 0; i < 5; ++i) {
            printf("%s|%+.1f|%+.1f|%+.1f|%+.1f|%+.1f    \n", kRotulos[i], vtfPerts[i][0],
                   vtfPerts[i][1], vtfPerts[i][2], vtfPerts[i][3], vtfPerts[i][4]);
        }
    } else {
        puts("\n\n\n\n\n\n");  // rows 20..26 keep what they show, such as the rule table
    }

    if (e.iTipoSusp == 0) {
        printf("\r%76s\rPC=%d, aC=%.3f, vC=%.3f, f=%d, aP=%.3f, vP=%d, dt=%.3f\n", "", e.iPosPneu,
               e.fAcelFinal, e.fVelCarga, e.iForcaSusp, e.fAcel, e.iVel, e.fDt);
        printf("\rForcas: %+.1f %+.1f %+.1f %+.1f %+.1f   \n", vtfForcas[0], vtfForcas[1],
               vtfForcas[2], vtfForcas[3], vtfForcas[4]);
        printf("\rVar. vert. solo: %3d, espaco estavel min.: %3d   ", iChaoVertVar, iChaoMinComp);
    } else {
        printf("\r%76s\rPC=%f, amp=%f, dt=%f\n%38s\r", "", e.fAcelFinal, e.fAmpAmort, e.fDt, "");
    }
}
