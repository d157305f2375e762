// Work cut into units by index before any thread starts: workers take the next index from one
// counter and write only their unit's slot, so the results are the same whatever the number of
// threads and however the units fall to them.
#pragma once

#include <atomic>
#include <cstdint>

// Calls pfn(pCtx, i) once for every i in 0..lUnidades-1 on iJobs threads (the calling one among
// them; iJobs <= 0: one per processor; fewer when no more threads can be started, at least the
// calling one). Returns when every unit is done, or when *pbParar becomes
// true (units not yet started are then skipped). pfn must not touch another unit's data.
void PAR_ParaCada(int64_t lUnidades, int iJobs, void (*pfn)(void* pCtx, int64_t i), void* pCtx,
                  const std::atomic<bool>* pbParar = nullptr);

// The processors this process may run on (PLT_Processadores).
int PAR_Nucleos();
