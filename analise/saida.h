// Output files of batch work (reports, tables): each is checked before the work starts and
// written whole when it ends, so a refused or failed run leaves no file behind and an existing
// file is not truncated before there is something to put in it.
#pragma once

#include <cstdio>

// Whether pvtcArq can be written: an existing file must be writable, a new one needs a
// writable folder. false with "susp: PATH: reason" on stderr.
bool SAI_PodeEscrever(const char* pvtcArq);

// Writes pvtcArq through pfnEscreve (0 written, 1 failed with errno kept): a regular or new
// file is filled beside its place and renamed over it once whole, anything else written
// straight. 0 done; 1 failed: the message is on stderr, the old file untouched, no cut one left.
int SAI_Grava(const char* pvtcArq, int (*pfnEscreve)(FILE* pArq, const void* pCtx),
              const void* pCtx);
