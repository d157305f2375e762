// The cost of recording: the same 1000 scrolling headless frames with and without --record's
// observer, and the size of that recording. The observer takes the screen with PLT_TelaColunas
// after every frame and hands it to the GIF recorder, as `susp --record` does.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "graph/graph.h"
#include "gravacao/gravacao.h"
#include "susp/susp.h"

namespace {

constexpr int32_t kQuadros = 1000;

// The sprites are read from the working directory; the script starts the run at tick 0 and
// keeps it alive past the last frame.
const std::string& Roteiro() {
    static std::string sRoteiro;
    if (sRoteiro.empty()) {
        if (chdir(SUSP_SPRITES_DIR) != 0) std::abort();
        char vtcNome[] = "/tmp/susp-bench-grava-XXXXXX";
        const int fd = mkstemp(vtcNome);
        if (fd < 0) std::abort();
        const char kTexto[] = "0 p\n2000000000 q\n";
        if (write(fd, kTexto, sizeof kTexto - 1) != sizeof kTexto - 1) std::abort();
        close(fd);
        sRoteiro = vtcNome;
    }
    return sRoteiro;
}

// CPU seconds of the calling thread.
double CpuDaRodada() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void GravaQuadro(void* pCtx, const AMOSTRA& a) {
    uint32_t vtuMarcas[640];
    PLT_PegaMarcas(kPLT_LeitorGravacao, vtuMarcas);
    GRV_Quadro(static_cast<GRAVACAO*>(pCtx), PLT_TelaColunas(), vtuMarcas, a.iDifInst);
}

void Rodada(benchmark::State& st, bool bGrava) {
    const std::string& sRoteiro = Roteiro();
    const std::string sGif = sRoteiro + ".gif";
    static bool bChao = false;
    PLT_UsaHeadless();
    off_t lBytes = 0;
    double dCpuRodada = 0;  // the run's own thread, seconds
    for (auto _ : st) {
        st.PauseTiming();
        if (PLT_CarregaRoteiro(sRoteiro.c_str()) != 0 || GRF_inicio("") != 0) std::abort();
        if (!bChao) {
            if (IniciaChao() != 0) std::abort();
            bChao = true;
        }
        OPCOESANIMA tOpcoes;
        tOpcoes.lQuadros = kQuadros;
        GRAVACAO* pG = nullptr;
        if (bGrava) {
            pG = GRV_Abre(sGif.c_str());
            if (!pG) std::abort();
            tOpcoes.vtObservadores[0] = OBSERVADOR{GravaQuadro, pG};
        }
        st.ResumeTiming();
        const double dAntes = CpuDaRodada();
        if (Anima(tOpcoes) != 0) std::abort();
        dCpuRodada += CpuDaRodada() - dAntes;
        if (pG && GRV_Fecha(pG) != 0) std::abort();
        st.PauseTiming();
        closegraph();
        struct stat tSt;
        if (bGrava && stat(sGif.c_str(), &tSt) == 0) lBytes = tSt.st_size;
        st.ResumeTiming();
    }
    // Time per iteration / 1000 is the time per frame; items are frames.
    st.SetItemsProcessed(st.iterations() * kQuadros);
    // The run's own thread: what recording takes from it, beside what its threads take.
    st.counters["run_thread_us_per_frame"] =
        dCpuRodada * 1e6 / (double(st.iterations()) * kQuadros);
    if (bGrava) st.counters["gif_bytes"] = double(lBytes);
    unlink(sGif.c_str());
}

void BM_QuadrosSemGravar(benchmark::State& st) {
    Rodada(st, false);
}
// Wall time is the cost the run sees; CPU time is the whole process's, so that the recorder's
// own threads are counted too.
BENCHMARK(BM_QuadrosSemGravar)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_QuadrosGravando(benchmark::State& st) {
    Rodada(st, true);
}
BENCHMARK(BM_QuadrosGravando)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
