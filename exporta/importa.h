// The export's other half: a rule base read back from an FLL, FCL or FIS file, and the
// "import" subcommand that writes it as a rules file. Reads the controller's own sets and
// singleton forces to recognise them; changes nothing of the controller.
#pragma once

#include <cstdint>
#include <string>

#include "opcoes/opcoes.h"

// The rule table held by sTexto, a file in format iFormato (EXP_FLL, EXP_FCL, EXP_FIS). The
// file's inputs must carry the system's five sets each (compared as functions, whatever their
// names, type or order) and its output the system's singleton forces; every cell of the table
// must be concluded by its rules, once or always the same way. 1 read, into vtiTabela; 0 when
// the text is malformed or differs from the system, with sErro saying where and what.
int16_t IMP_Texto(int16_t iFormato, const std::string& sTexto, int16_t vtiTabela[5][5],
                  std::string& sErro);

// `susp import ARQ.fll|.fcl|.fis [--ground E,V] [--out ARQ]`. argv[0] is "import". Called by
// main for that subcommand; returns the exit status (0 written, 1 failed, 2 bad command line).
int IMP_Comando(int argc, char** argv);
extern const OPC_COMANDO tIMP_Comando;
