#include "analise/progresso.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#if defined(__wasi__)
// The page's module: the work done so far goes to the page as well (web/susp.js), which shows
// it beside the panel; standard error gets the line only where it is a terminal, as natively.
extern "C" __attribute__((import_module("susp"), import_name("progresso"))) void WEB_Progresso(
    double dFeitos, double dTotal);
#endif

namespace {

// A steady clock keeps the interval right when the system time is changed.
int64_t AgoraMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Desenha(const PROGRESSO& p, int64_t lFeitos, const char* pvtcExtra) {
    constexpr int kLargura = 30;
    const int64_t lTotal = p.lTotal > 0 ? p.lTotal : 1;
    // 7 of 20 fills 7 * 30 / 20 = 10 cells.
    const int iCheios = static_cast<int>(lFeitos * kLargura / lTotal);
    char vtcBarra[kLargura + 1];
    for (int i = 0; i < kLargura; ++i) vtcBarra[i] = i < iCheios ? '#' : '.';
    vtcBarra[kLargura] = '\0';
    fprintf(stderr, "\r%s [%s] %lld/%lld%s%s\x1b[K", p.pvtcRotulo, vtcBarra,
            static_cast<long long>(lFeitos), static_cast<long long>(p.lTotal),
            pvtcExtra ? "  " : "", pvtcExtra ? pvtcExtra : "");
    fflush(stderr);
}

}  // namespace

void PRG_Inicia(PROGRESSO& p, const char* pvtcRotulo, int64_t lTotal) {
    p.pvtcRotulo = pvtcRotulo;
    p.lTotal = lTotal;
    p.bAtivo = isatty(STDERR_FILENO) == 1;
    p.lUltimoMs = -1;
}

void PRG_Mostra(PROGRESSO& p, int64_t lFeitos, const char* pvtcExtra) {
#if defined(__wasi__)
    WEB_Progresso(static_cast<double>(lFeitos), static_cast<double>(p.lTotal));  // page throttles
#endif
    if (!p.bAtivo) return;
    const int64_t lAgora = AgoraMs();
    if (p.lUltimoMs >= 0 && lAgora - p.lUltimoMs < 200) return;
    p.lUltimoMs = lAgora;
    Desenha(p, lFeitos, pvtcExtra);
}

void PRG_Termina(PROGRESSO& p, int64_t lFeitos, const char* pvtcExtra) {
#if defined(__wasi__)
    WEB_Progresso(static_cast<double>(lFeitos), static_cast<double>(p.lTotal));
#endif
    if (!p.bAtivo) return;
    Desenha(p, lFeitos, pvtcExtra);
    fputc('\n', stderr);
}
