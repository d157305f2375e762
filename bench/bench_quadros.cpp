// Whole headless frames without pacing: simulation, panel text and drawing, on one thread.
// Also the drawing of one frame alone, as the run draws it and through the plain operations
// (line, putpixel), and the simulation alone (the frames of batch work: comparisons, reports),
// under each suspension model.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/quadro_exato.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"
#include "susp/motor.h"
#include "susp/susp.h"

namespace {

constexpr int32_t kQuadros = 20000;

// The sprites are read from the working directory; the script runs from tick 0 and ends with
// the last frame.
std::string Prepara() {
    static std::string sRoteiro;
    if (sRoteiro.empty()) {
        if (chdir(SUSP_SPRITES_DIR) != 0) std::abort();
        char vtcNome[] = "/tmp/susp-bench-XXXXXX";
        const int fd = mkstemp(vtcNome);
        if (fd < 0) std::abort();
        const char kTexto[] = "0 p\n2000000000 q\n";
        if (write(fd, kTexto, sizeof kTexto - 1) != sizeof kTexto - 1) std::abort();
        close(fd);
        sRoteiro = vtcNome;
    }
    return sRoteiro;
}

void BM_QuadrosHeadless(benchmark::State& st) {
    const std::string sRoteiro = Prepara();
    PLT_UsaHeadless();
    for (auto _ : st) {
        st.PauseTiming();
        // The ground anew each time: the simulation-only runs on this thread leave none behind.
        if (PLT_CarregaRoteiro(sRoteiro.c_str()) != 0 || GRF_inicio("") != 0 || IniciaChao() != 0) {
            std::abort();
        }
        OPCOESANIMA tOpcoes;
        tOpcoes.lQuadros = kQuadros;
        st.ResumeTiming();
        if (Anima(tOpcoes) != 0) std::abort();
        st.PauseTiming();
        LiberaChao();
        closegraph();
        st.ResumeTiming();
    }
    st.SetItemsProcessed(st.iterations() * kQuadros);
    st.counters["frames_per_s"] =
        benchmark::Counter(double(st.iterations() * kQuadros), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QuadrosHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three panel lines of a frame, through the console.
void LinhasDoPainel(int iLinha) {
    gotoxy(1, 27);
    printf("\r%76s\rPC=%d, aC=%.3f, vC=%.3f, f=%d, aP=%.3f, vP=%d, dt=%.3f\n", "", iLinha, 1.5,
           -2.25, 2000, 0.0, 0, 0.055);
    printf("\rForcas: %+.1f %+.1f %+.1f %+.1f %+.1f   \n", 0.0, 0.0, 1.0, 0.0, 0.0);
    printf("\rVar. vert. solo: %3d, espaco estavel min.: %3d   ", 10, 60);
}

// One frame's drawing as the run draws it: the ground band over a ground that moves on by one
// column a frame, two 38 x 38 sprites as blocks, three panel lines.
void BM_DesenhoDeUmQuadro(benchmark::State& st) {
    PLT_UsaHeadless();
    if (GRF_inicio("") != 0) std::abort();
    uint8_t vtuRoda[38 * 38], vtuCarga[38 * 38];
    for (int x = 0; x < 38; ++x) {
        for (int y = 0; y < 38; ++y) {
            vtuRoda[x * 38 + y] = static_cast<uint8_t>((x + y) & 15);
            vtuCarga[x * 38 + y] = static_cast<uint8_t>((x ^ y) & 15);
        }
    }
    int16_t vtiChao[641];
    int iLinha = 0;
    for (auto _ : st) {
        for (int x = 0; x <= 640; ++x) vtiChao[x] = static_cast<int16_t>(280 + ((x + iLinha) & 7));
        PLT_FaixaComTraco(0, 640, 200, 300, 15, &vtiChao[1], &vtiChao[0], 0);
        PLT_PoeBloco(300, 262, 38, 38, vtuRoda);
        PLT_PoeBloco(300, 204, 38, 38, vtuCarga);
        LinhasDoPainel(iLinha);
        ++iLinha;
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_DesenhoDeUmQuadro)->Unit(benchmark::kNanosecond);

// The same kind of frame through the plain operations: 640 two-line columns (ground band and
// ground line), the two sprites pixel by pixel (as sprites too large for a block are drawn),
// three panel lines.
void BM_DesenhoPorOperacoesSimples(benchmark::State& st) {
    PLT_UsaHeadless();
    if (GRF_inicio("") != 0) std::abort();
    int iLinha = 0;
    for (auto _ : st) {
        for (int x = 0; x < 640; ++x) {
            setcolor(15);
            line(x, 200, x, 300);
            setcolor(0);
            line(x, 280 + (x & 7), x, 290);
        }
        for (int y = 0; y < 38; ++y) {
            for (int x = 0; x < 38; ++x) {
                putpixel(300 + x, 262 + y, (x + y) & 15);
                putpixel(300 + x, 204 + y, (x ^ y) & 15);
            }
        }
        LinhasDoPainel(iLinha);
        ++iLinha;
        benchmark::ClobberMemory();
    }
    closegraph();
}
BENCHMARK(BM_DesenhoPorOperacoesSimples)->Unit(benchmark::kNanosecond);

// Frames with nothing drawn, one run of kQuadrosSimulados per iteration on this thread: the
// physics, the ground and the clock, and a look at every frame as batch work takes one.
constexpr int32_t kQuadrosSimulados = 1000000;

void ContaQuadro(void* pCtx, const AMOSTRA& a) {
    *static_cast<int64_t*>(pCtx) += a.iPosYCarga;
}

// What both simulation-only benchmarks share: the run's start (argument 1: the conventional
// model), the default rule table, and the figures they report.
struct LOTEBENCH {
    CONFIGMOTOR tConfig;
    int16_t vtiTabela[5][5];
    int64_t lSoma = 0;
    explicit LOTEBENCH(const benchmark::State& st) {
        Prepara();
        tConfig.bConvencional = st.range(0) == 1;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) vtiTabela[i][j] = vtiRegras[i][j];
        }
    }
    void Relata(benchmark::State& st) {
        benchmark::DoNotOptimize(lSoma);
        st.SetLabel(tConfig.bConvencional ? "conventional" : "fuzzy");
        st.SetItemsProcessed(st.iterations() * kQuadrosSimulados);
        st.counters["frames_per_s"] = benchmark::Counter(
            double(st.iterations() * kQuadrosSimulados), benchmark::Counter::kIsRate);
    }
};

void BM_QuadrosSoSimulacao(benchmark::State& st) {
    LOTEBENCH b(st);
    static IMAGEMGRF* pRoda0 = GRF_LerBMP("pneu0.bmp");
    static IMAGEMGRF* pRoda1 = GRF_LerBMP("pneu1.bmp");
    if (!pRoda0 || !pRoda1) std::abort();
    const OBSERVADOR tObs{ContaQuadro, &b.lSoma};
    for (auto _ : st) {
        if (MOT_Simula(b.tConfig, b.vtiTabela, RODAS{pRoda0, pRoda1}, kQuadrosSimulados, nullptr,
                       tObs) != 0) {
            std::abort();
        }
    }
    b.Relata(st);
}
BENCHMARK(BM_QuadrosSoSimulacao)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick of the simulation-only frame: the same frames by the independent rendering in
// quadro_exato.h (test_lote holds it to MOT_Simula bit for bit), in the same process and with the
// same look at every frame. Compare its frames_per_s with BM_QuadrosSoSimulacao's, same argument
// (bench/lado_a_lado.sh runs the two interleaved).
void BM_QuadrosModeloExato(benchmark::State& st) {
    LOTEBENCH b(st);
    static IMAGEMGRF* pRoda0 = GRF_LerBMP("pneu0.bmp");
    if (!pRoda0) std::abort();
    AMOSTRA a;
    for (auto _ : st) {
        auto* pModelo = new exato::Simulacao(b.tConfig, b.vtiTabela, pRoda0->iDimX, pRoda0->iDimY);
        for (int32_t i = 0; i < kQuadrosSimulados; ++i) {
            pModelo->Quadro(a);
            ContaQuadro(&b.lSoma, a);
        }
        delete pModelo;
    }
    b.Relata(st);
}
BENCHMARK(BM_QuadrosModeloExato)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
