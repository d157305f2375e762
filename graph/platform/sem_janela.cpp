// The window backend of a program built without SDL2: it opens nothing, and says why, so that
// asking such a program for a window fails with a reason instead of a bare "no support".
#include <cstdio>

#include "graph/platform/backend.h"
#include "graph/platform/sdl/janela.h"

namespace {

constexpr int kErroSemSdl = -1;

int Abre(char* pvtcErro, size_t iTamErro) {
    std::snprintf(pvtcErro, iTamErro,
                  "este programa foi compilado sem SDL2, sem janela; use --headless");
    return kErroSemSdl;
}

// Never called: no session opens.
void Fecha() {}
int32_t T0() {
    return 0;
}
int64_t LeTique() {
    return 0;
}
void Bombeia() {}
int EsperaTecla() {
    return 0;
}
int Fim() {
    return 1;
}

const PLT_BACKEND tSemJanela = {Abre, Fecha, T0, LeTique, Bombeia, EsperaTecla, Fim, nullptr};

}  // namespace

void PLT_RegistraJanela() {
    PLT_RegistraBackendJanela(&tSemJanela);
}

void PLT_MostraLado() {}
