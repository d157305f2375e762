// Reading a trace file back into frames (each row through the core's trace reader), and the
// controller inputs of its fuzzy frames.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graficos/desenhos.h"
#include "susp/constantes.h"

namespace {

// False means the input ended with nothing gathered, so a last line without a newline still
// counts. A blank line in the middle returns true with s empty, and LeQuadro then rejects it for
// having too few fields.
bool LeLinha(FILE* pArq, std::string& s) {
    s.clear();
    // Kept as an int so that EOF stays distinct from a 0xFF byte.
    int c;
    while ((c = std::fgetc(pArq)) != EOF && c != '\n') s.push_back(static_cast<char>(c));
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return c != EOF || !s.empty();
}

}  // namespace

int GRA_LeTraco(const char* pvtcArq, std::vector<AMOSTRA>& vtQuadros) {
    vtQuadros.clear();
    FILE* pArq = std::fopen(pvtcArq, "r");
    if (!pArq) {
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
        return 1;
    }
    std::string s;
    int iStatus = 0;
    long lLinha = 1;
    errno = 0;
    const bool bLinha = LeLinha(pArq, s);
    if (std::ferror(pArq)) {
        // A directory opens, and fails only at the first read.
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno ? errno : EIO));
        iStatus = 1;
    } else if (!bLinha || !TracoEhCabecalho(s)) {
        fprintf(stderr, "susp: %s: nao e um traco de susp (cabecalho diferente)\n", pvtcArq);
        iStatus = 1;
    }
    while (iStatus == 0 && LeLinha(pArq, s)) {
        ++lLinha;
        AMOSTRA a;
        if (const char* pvtcCampo = TracoLeLinha(s.data(), a)) {
            fprintf(stderr, "susp: %s: linha %ld: campo %s invalido\n", pvtcArq, lLinha, pvtcCampo);
            iStatus = 1;
        } else {
            vtQuadros.push_back(a);
        }
    }
    if (iStatus == 0 && std::ferror(pArq)) {
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno ? errno : EIO));
        iStatus = 1;
    }
    std::fclose(pArq);
    if (iStatus == 0 && vtQuadros.empty()) {
        fprintf(stderr, "susp: %s: traco sem quadros\n", pvtcArq);
        iStatus = 1;
    }
    return iStatus;
}

TRILHA GRA_Trilha(const std::string& sNome, const std::vector<AMOSTRA>& vtQuadros) {
    TRILHA t;
    t.sNome = sNome;
    float fAcelFinalAnterior = 0;
    for (const AMOSTRA& a : vtQuadros) {
        // The fuzzy step adds the load's previous acceleration to the wheel's, in double, and
        // stores the sum as a float: the input SF_Proc saw.
        if (a.iTipoSusp == 0) {
            t.vfAcel.push_back(SUSP_EntradaAcel(a.fAcel, fAcelFinalAnterior));
            t.viPos.push_back(a.iPosPneu);
        }
        fAcelFinalAnterior = a.fAcelFinal;
    }
    return t;
}
