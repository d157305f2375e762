// Graphics start-up and graphic text. The BMP loader lives in bmp.cpp.
#include "graph/graph.h"

#include <cstdarg>
#include <cstdio>

// Called by main before anything else; main ends the program when it fails.
int GRF_inicio(const char* pvtcCaminho) {
    int iDriver = 0;  // autodetect
    int iMode = 0;
    initgraph(&iDriver, &iMode, pvtcCaminho);
    // The driver number itself tells the failure: no separate result query is made.
    if (iDriver < 0) {
        std::printf("Erro iniciando ambiente grafico: %s.\r\n", grapherrormsg(iDriver));
        return 1;
    }
    // Sprites missing from the working directory come from the program's data folders.
    GRF_PastasReserva(PLT_PastasDados());
    return 0;
}

// Nothing in the program calls it; kept as the module's graphic text routine.
int gprintf(int xloc, int yloc, const char* fmt, ...) {
    // Longer text is cut at 4999 characters; the count is still the full formatted length.
    char str[5000];
    va_list ap;
    va_start(ap, fmt);
    const int cnt = std::vsnprintf(str, sizeof str, fmt, ap);
    va_end(ap);
    if (cnt < 0) str[0] = '\0';  // a formatting error leaves the buffer undefined
    outtextxy(xloc, yloc, str);
    return cnt;
}
