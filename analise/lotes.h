// Batch work cut into shares that separate processes (or machines) run: the share of a range,
// the part file each share writes, and the checks that parts belong together. A part is plain
// text, one record a line, so that any scheduler can move it and a merge can read it back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "analise/figuras.h"
#include "opcoes/opcoes.h"

// --shard I/N (OPC_Fatia) and --part FILE (OPC_Parte) of a command; iN 0 when not given.
struct LOT_FATIA : OPC_FATIA {
    const char* pvtcParte = nullptr;
};

// Both or neither given: -1 to go on, else 2 with the message printed in c's style.
int LOT_Confere(const OPC_COMANDO& c, const LOT_FATIA& f);
// Share iI of iN (1 <= iI <= iN) of lTotal items: positions lIni .. lFim-1, 0-based, with
// lIni = floor((iI-1) * lTotal / iN) and lFim = floor(iI * lTotal / iN).
void LOT_Faixa(int64_t lTotal, int iI, int iN, int64_t& lIni, int64_t& lFim);

// The program's version as parts record it.
const char* LOT_Versao();
// 64-bit FNV-1a of a text: the checksum of a part's options.
uint64_t LOT_Soma(const std::string& s);
// A text on one line: backslash and line breaks escaped; LOT_DesfazLinha undoes it.
std::string LOT_Linha(const std::string& s);
std::string LOT_DesfazLinha(const std::string& s);
// The command line as one text (argv[0] .. argv[argc-1], blanks between).
std::string LOT_Comando(int argc, char** argv);
// A double so that reading it back gives the same bits ("%a"; nan, inf as such).
std::string LOT_Numero(double d);

// A part read into memory: its header and its records.
struct LOT_PARTE {
    std::string sOrigem;               // where it came from (a file name), for messages
    std::string sTipo;                 // "compare" or "tune"
    std::string sVersao;               // the program that wrote it
    std::string sComando;              // its command line
    uint64_t uSoma = 0;                // the checksum it states
    int iI = 0, iN = 0;                // its share
    int64_t lIni = 0, lFim = 0;        // the units it holds: lIni .. lFim-1
    std::vector<std::string> vtDef;    // the lines that define the work (the checksum's text)
    std::vector<std::string> vtDados;  // the records, in order
};

// Writes a part: header, definition lines, records, and the closing "fim" with the records
// checksum. 0 written; 1 failed.
int LOT_EscreveParte(FILE* pArq, const LOT_PARTE& p);
// Reads a part from its text: false with the reason in sErro (no file name).
bool LOT_LeParte(const std::string& sTexto, LOT_PARTE& p, std::string& sErro);
// Reads the file pvtcArq into a part; false with "susp: merge: ARQ: reason" printed.
bool LOT_CarregaParte(const char* pvtcArq, LOT_PARTE& p);

// Whether the parts belong together: one kind, this version, unchanged (checksum), the same
// options, and together every unit of 0 .. lTotal-1 exactly once. fnNome names a unit in the
// messages ("a semente 7"). false with the reason in sErro.
bool LOT_ConfereJuntas(const std::vector<LOT_PARTE>& vt, int64_t lTotal,
                       const std::function<std::string(int64_t)>& fnNome, std::string& sErro);

// A unit's figures as one record's fields, and back.
std::string LOT_TextoFiguras(const FIGURAS& f);
bool LOT_LeFiguras(const char* pvtc, FIGURAS& f);
