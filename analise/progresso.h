// A progress line on standard error for long batch work, only when standard error is a
// terminal: redrawn at most a few times a second, finished with the total. Elsewhere (a pipe, a
// file, CI) it prints nothing.
#pragma once

#include <cstdint>

struct PROGRESSO {
    const char* pvtcRotulo = "";
    int64_t lTotal = 0;
    bool bAtivo = false;     // standard error is a terminal
    int64_t lUltimoMs = -1;  // when the line was last drawn
};

void PRG_Inicia(PROGRESSO& p, const char* pvtcRotulo, int64_t lTotal);
// lFeitos of lTotal done; pvtcExtra (may be null) follows the bar, e.g. the best cost so far.
// Call from one thread only.
void PRG_Mostra(PROGRESSO& p, int64_t lFeitos, const char* pvtcExtra = nullptr);
// Draws the finished line and moves to the next.
void PRG_Termina(PROGRESSO& p, int64_t lFeitos, const char* pvtcExtra = nullptr);
