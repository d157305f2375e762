// `susp eval`: rule tables read from standard input, one a line, each answered with its
// figures on the same grounds as `susp compare` would give them, for outside optimisers that
// drive the program through a pipe.
#pragma once

#include <string>

#include "analise/ajuste.h"

// Reads one input line: 25 digits 0..4, or a rules file's six lines separated by ';' (its
// ground values are read and ignored). false with the reason in sErro.
bool AVA_LeTabela(const std::string& sLinha, TABELA& t, std::string& sErro);

// argv[0] is "eval". 0 done (every line answered, good or not); 1 failure; 2 usage.
int AVA_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tAVA_Comando;
