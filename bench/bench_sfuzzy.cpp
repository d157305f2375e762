// SF_Proc against the same controller written with fuzzylite, on one fixed stream of inputs in
// the working range. Before timing, the two are compared on the whole stream; the program fails
// if they differ by more than the numerator truncation of SF_Forca can explain.
//
// This machine's speed drifts from second to second, so compare the two with
//   bench_sfuzzy --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// which spreads both over the same stretch of time.
#include <benchmark/benchmark.h>
#include <fl/Headers.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/entradas_sfuzzy.h"
#include "sfuzzy/sfuzzy.h"

namespace {

using Entrada = ENTRADASFUZZY;
constexpr int kEntradas = kEntradasSfuzzy;

const std::vector<Entrada>& Entradas() {
    static const std::vector<Entrada> vt = EntradasSfuzzy();
    return vt;
}

// The peer. fuzzylite's weighted average sums every fired rule and ignores the aggregation, so
// one rule per output set, the OR of that set's cells, gives the degree SF_Proc's maximum gives.
struct Par {
    std::unique_ptr<fl::Engine> pEngine;
    fl::InputVariable* pAcel;
    fl::InputVariable* pPos;
    fl::OutputVariable* pForca;
};

std::string Fll() {
    static const char* const kForcas[5] = {"-4000", "1000", "2000", "3000", "12000"};
    std::string s =
        "Engine: suspensao\n"
        "InputVariable: acel\n"
        "  enabled: true\n"
        "  range: -1000.000 1000.000\n"
        "  lock-range: false\n"
        "  term: NG Ramp -14.000 -28.000\n"
        "  term: NP Triangle -28.000 -11.000 6.000\n"
        "  term: Z Triangle -14.000 0.000 14.000\n"
        "  term: PP Triangle -6.000 11.000 28.000\n"
        "  term: PG Ramp 14.000 28.000\n"
        "InputVariable: pos\n"
        "  enabled: true\n"
        "  range: -1000.000 1000.000\n"
        "  lock-range: false\n"
        "  term: NG Ramp -9.000 -38.000\n"
        "  term: NP Triangle -38.000 -19.000 0.000\n"
        "  term: Z Triangle -19.000 0.000 19.000\n"
        "  term: PP Triangle 0.000 19.000 38.000\n"
        "  term: PG Ramp 9.000 38.000\n"
        "OutputVariable: forca\n"
        "  enabled: true\n"
        "  range: -4000.000 12000.000\n"
        "  lock-range: false\n"
        "  aggregation: Maximum\n"
        "  defuzzifier: WeightedAverage TakagiSugeno\n"
        "  default: 2000.000\n"
        "  lock-previous: false\n";
    for (int k = 0; k < 5; ++k) {
        s += std::string("  term: ") + pvtcForcas[k] + " Constant " + kForcas[k] + "\n";
    }
    s += "RuleBlock: regras\n"
         "  enabled: true\n"
         "  conjunction: Minimum\n"
         "  disjunction: Maximum\n"
         "  implication: none\n"
         "  activation: General\n";
    for (int k = 0; k < 5; ++k) {
        std::string sCond;
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j) {
                if (vtiRegras[i][j] != k) continue;
                if (!sCond.empty()) sCond += " or ";
                sCond +=
                    std::string("(acel is ") + pvtcConj[i] + " and pos is " + pvtcConj[j] + ")";
            }
        }
        if (!sCond.empty()) s += "  rule: if " + sCond + " then forca is " + pvtcForcas[k] + "\n";
    }
    return s;
}

Par& Fuzzylite() {
    static Par tPar = [] {
        Par t;
        t.pEngine.reset(fl::FllImporter().fromString(Fll()));
        t.pAcel = t.pEngine->getInputVariable("acel");
        t.pPos = t.pEngine->getInputVariable("pos");
        t.pForca = t.pEngine->getOutputVariable("forca");
        return t;
    }();
    return tPar;
}

double ForcaFuzzylite(const Entrada& e) {
    Par& t = Fuzzylite();
    t.pAcel->setValue(e.fAcel);
    t.pPos->setValue(e.iPos);
    t.pEngine->process();
    return t.pForca->getValue();
}

// SF_Forca truncates the numerator (less than 1 lost) before dividing by the total degree S,
// then truncates the quotient (less than 1 more), so the two may differ by up to 1 / S + 1. The
// margin covers the single-precision degrees.
bool Confere() {
    std::string sStatus;
    if (!Fuzzylite().pEngine->isReady(&sStatus)) {
        std::fprintf(stderr, "fuzzylite engine not ready: %s\n", sStatus.c_str());
        return false;
    }
    double dMax = 0.0;
    double dSoma = 0.0;
    const Entrada* pPior = nullptr;
    for (const Entrada& e : Entradas()) {
        const int16_t iForca = SF_Proc(e.fAcel, e.iPos);
        double dS = 0.0;
        for (float f : vtfForcas) dS += f;
        const double dFl = ForcaFuzzylite(e);
        const double d = std::fabs(iForca - dFl);
        if (!(d <= 1.0 / dS + 1.0 + 1e-3)) {
            std::fprintf(stderr, "SF_Proc(%.9g, %d) = %d, fuzzylite %.6f, total degree %.6f\n",
                         e.fAcel, e.iPos, iForca, dFl, dS);
            return false;
        }
        if (d > dMax) {
            dMax = d;
            pPior = &e;
        }
        dSoma += d;
    }
    std::printf(
        "SF_Proc vs fuzzylite on %d inputs: max |diff| %.4f at (%.6g, %d), mean |diff| %.4f\n",
        kEntradas, dMax, pPior->fAcel, pPior->iPos, dSoma / kEntradas);
    return true;
}

void BM_SF_Proc(benchmark::State& state) {
    const Entrada* pE = Entradas().data();
    uint32_t ix = 0;
    for (auto _ : state) {
        const Entrada& e = pE[ix];
        benchmark::DoNotOptimize(SF_Proc(e.fAcel, e.iPos));
        ix = (ix + 1) & (kEntradas - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SF_Proc);

void BM_Fuzzylite(benchmark::State& state) {
    const Entrada* pE = Entradas().data();
    uint32_t ix = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ForcaFuzzylite(pE[ix]));
        ix = (ix + 1) & (kEntradas - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fuzzylite);

}  // namespace

int main(int argc, char** argv) {
    // The program's rule commands write the table; written here too, it cannot be taken for a
    // constant by the whole-program optimiser, which this binary alone would allow.
    int16_t vtiCopia[5][5];
    std::memcpy(vtiCopia, vtiRegras, sizeof vtiCopia);
    std::memcpy(vtiRegras, vtiCopia, sizeof vtiCopia);
    if (!Confere()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
