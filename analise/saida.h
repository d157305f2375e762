// Output files of batch work (reports, tables): each is checked before the work starts and
// written whole when it ends, so a refused or failed run leaves no file behind and an existing
// file is not truncated before there is something to put in it.
#pragma once

#include <cstdio>

// Whether pvtcArq can be written: an existing file must be writable, a new one needs a
// writable folder. false with "susp: PATH: reason" on stderr.
bool SAI_PodeEscrever(const char* pvtcArq);

// Creates pvtcArq and lets pfnEscreve (0 written, 1 failed with errno kept) fill it. 0 done;
// 1 failed: the message is on stderr and the incomplete file is removed.
int SAI_Grava(const char* pvtcArq, int (*pfnEscreve)(FILE* pArq, const void* pCtx),
              const void* pCtx);
