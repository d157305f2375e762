// Loading a rules file of 100 MB: the reader takes only what it converts, so the time and the
// memory do not grow with what follows the 27 values (a good file with 100 MB after it), and
// a file that holds its values after 100 MB of blanks is read through in constant memory.
// The counter peak_rss_kB is the process's peak resident set after the loads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "susp/constantes.h"
#include "susp/susp.h"

namespace {

constexpr long kTamanho = 100L << 20;
const char* const kPadrao = ktSUSP_ArquivoPadrao.data();

// A scratch file: the default file then kTamanho blanks, or the blanks first.
std::string Arquivo(bool bBrancosAntes) {
    char vtcNome[] = "/tmp/susp-bench-regras-XXXXXX";
    const int fd = mkstemp(vtcNome);
    if (fd < 0) std::abort();
    FILE* pArq = fdopen(fd, "w");
    if (!pArq) std::abort();
    if (!bBrancosAntes) std::fputs(kPadrao, pArq);
    const std::string vtcBloco(1 << 16, ' ');
    for (long l = 0; l < kTamanho; l += static_cast<long>(vtcBloco.size()))
        std::fwrite(vtcBloco.data(), 1, vtcBloco.size(), pArq);
    if (bBrancosAntes) std::fputs(kPadrao, pArq);
    if (std::fclose(pArq) != 0) std::abort();
    return vtcNome;
}

long PicoKb() {
    rusage tUso{};
    getrusage(RUSAGE_SELF, &tUso);
    return tUso.ru_maxrss;
}

void Carrega(benchmark::State& st, bool bBrancosAntes) {
    const std::string vtcArq = Arquivo(bBrancosAntes);
    for (auto _ : st) {
        if (LeRegras(vtcArq.c_str()) != 1) std::abort();
    }
    st.counters["peak_rss_kB"] = static_cast<double>(PicoKb());
    if (bBrancosAntes) st.SetBytesProcessed(st.iterations() * kTamanho);
    unlink(vtcArq.c_str());
}

void BM_LeRegras_100MBDepois(benchmark::State& st) {
    Carrega(st, false);
}
void BM_LeRegras_100MBAntes(benchmark::State& st) {
    Carrega(st, true);
}

}  // namespace

BENCHMARK(BM_LeRegras_100MBDepois);
BENCHMARK(BM_LeRegras_100MBAntes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
