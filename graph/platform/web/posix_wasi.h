// The few POSIX calls of the program's file code that WebAssembly's C library leaves out,
// because WASI has no permissions, owners, umask, temporary names or links. The web build includes
// this header ahead of every source (-include), so that code compiles unchanged; the
// definitions in posix_wasi.cpp give each call the meaning it can have in the page's file
// store.
#pragma once

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

int mkostemp(char* pvtcModelo, int iOpcoes);
int mkstemp(char* pvtcModelo);
mode_t umask(mode_t iMascara);
int fchmod(int fd, mode_t iModo);
int fchown(int fd, uid_t iDono, gid_t iGrupo);
char* realpath(const char* pvtcNome, char* pvtcSaida);

#ifdef __cplusplus
}
#endif
