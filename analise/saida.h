// Output files of batch work (reports, tables), over the platform's output writer: each is
// checked before the work starts and written whole when it ends, so a refused or failed run
// leaves no file behind and an existing file keeps what it held.
#pragma once

#include <cstdio>

// Whether pvtcArq can be written, as PLT_ConfereSaida finds it (nothing is touched).
// false with "susp: PATH: reason" on stderr.
bool SAI_PodeEscrever(const char* pvtcArq);

// Lets pfnEscreve (0 written, 1 failed with errno kept) fill pvtcArq (see PLT_GravaCom). 0 done;
// 1 failed: the message is on stderr, and the target keeps what it held.
int SAI_Grava(const char* pvtcArq, int (*pfnEscreve)(FILE* pArq, const void* pCtx),
              const void* pCtx);
