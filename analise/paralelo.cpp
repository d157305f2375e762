#include "analise/paralelo.h"

#include <atomic>
#if !defined(__wasi__)
#include <system_error>
#include <thread>
#include <vector>
#endif

#include "graph/platform/plataforma.h"

int PAR_Nucleos() {
    return PLT_Processadores();
}

void PAR_ParaCada(int64_t lUnidades, int iJobs, void (*pfn)(void*, int64_t), void* pCtx,
                  const std::atomic<bool>* pbParar) {
    if (iJobs <= 0) iJobs = PAR_Nucleos();
    if (iJobs > lUnidades) iJobs = static_cast<int>(lUnidades > 0 ? lUnidades : 1);
    std::atomic<int64_t> lProxima{0};
    auto Trabalha = [&]() {
        for (;;) {
            if (pbParar && *pbParar) return;
            const int64_t i = lProxima.fetch_add(1, std::memory_order_relaxed);
            if (i >= lUnidades) return;
            pfn(pCtx, i);
        }
    };
#if defined(__wasi__)
    // The page's module has no threads: the calling one runs every unit, in index order (a page
    // spreads work over Web Workers by shares instead).
    Trabalha();
#else
    // The threads that can be had: one that cannot be started (a process limit, no memory for
    // its stack) leaves the work to those running, the calling one among them.
    std::vector<std::thread> vtThreads;
    vtThreads.reserve(static_cast<size_t>(iJobs - 1));
    for (int j = 1; j < iJobs; ++j) {
        try {
            vtThreads.emplace_back(Trabalha);
        } catch (const std::system_error&) {
            break;
        }
    }
    Trabalha();
    for (std::thread& t : vtThreads) t.join();
#endif
}
