// Rule tuning: candidate tables evaluated per second, each on 8 grounds of 5000 frames, the unit
// the search spends its budget in. On every core (as `susp tune` runs) and on one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analise/ajuste.h"
#include "analise/paralelo.h"
#include "graph/graph.h"
#include "sfuzzy/sfuzzy.h"

namespace {

constexpr int kChaos = 8;
constexpr int32_t kQuadros = 5000;

const RODAS& Rodas() {
    static RODAS tRodas;
    if (!tRodas.pImagem0) {
        tRodas.pImagem0 = GRF_LerBMP((std::string(SUSP_SPRITES_DIR) + "/pneu0.bmp").c_str());
        tRodas.pImagem1 = GRF_LerBMP((std::string(SUSP_SPRITES_DIR) + "/pneu1.bmp").c_str());
        if (!tRodas.pImagem0 || !tRodas.pImagem1) std::abort();
    }
    return tRodas;
}

// One step of the search: the neighbours of the default table (iTabelas of them).
void Avalia(benchmark::State& st, int iJobs, int iTabelas) {
    CHAOS tChaos;
    tChaos.uPrimeira = 1;
    tChaos.iChaos = kChaos;
    tChaos.lQuadros = kQuadros;
    tChaos.tRodas = Rodas();
    TABELA tPadrao;
    std::memcpy(tPadrao.vti, vtiRegras, sizeof tPadrao.vti);
    TABELA vtViz[50];
    const int n = AJU_Vizinhos(tPadrao, vtViz);
    if (iTabelas > n) iTabelas = n;
    std::vector<FIGURAS> vtFig(static_cast<size_t>(iTabelas) * kChaos);
    for (auto _ : st) {
        if (AJU_Avalia(tChaos, vtViz, iTabelas, vtFig.data(), iJobs, nullptr) != 0) std::abort();
        benchmark::DoNotOptimize(vtFig.data());
    }
    st.SetItemsProcessed(st.iterations() * iTabelas);
    st.counters["evals_per_s"] =
        benchmark::Counter(double(st.iterations() * iTabelas), benchmark::Counter::kIsRate);
    st.counters["frames_per_s"] = benchmark::Counter(
        double(st.iterations() * iTabelas) * kChaos * kQuadros, benchmark::Counter::kIsRate);
    st.counters["threads"] = iJobs > 0 ? iJobs : PAR_Nucleos();
}

void BM_AvaliacoesTodosNucleos(benchmark::State& st) {
    Avalia(st, 0, 50);
}
void BM_AvaliacoesUmNucleo(benchmark::State& st) {
    Avalia(st, 1, 4);
}
BENCHMARK(BM_AvaliacoesTodosNucleos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvaliacoesUmNucleo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
