// Reading a trace back into frames, and the controller inputs of its fuzzy frames.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graficos/desenhos.h"
#include "sfuzzy/numeros.h"

namespace {

// Turns a comma-separated trace into AMOSTRA frames and derives from them the acceleration and
// position pairs of the fuzzy ones. GRA_LeTraco takes lines from LeLinha, demands this exact
// header first, and hands each later row to LeQuadro, which converts the fields by position
// through Inteiro and Real. Reading stops at the first bad row. The column order here, the names
// in LeQuadro and its indices must therefore change together.
constexpr const char* kCabecalho =
    "frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,fAcelFinal,"
    "fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,iTipoSusp,iDivVel,"
    "iIrregular,ixInicioChao,ixInicioOscil,cor";
constexpr int kCampos = 23;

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

// The whole field must be a number within the limits: "12x" fails because strtol stops at the x. l
// is overwritten even on failure, so use it only after true.
bool Inteiro(const char* pvtc, long lMin, long lMax, long& l) {
    // Without this an empty field would pass as 0, since strtol stops at once on the terminator.
    if (!*pvtc) return false;
    char* pFim = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // value.
    errno = 0;
    l = std::strtol(pvtc, &pFim, 10);
    return errno == 0 && *pFim == '\0' && l >= lMin && l <= lMax;
}

bool Real(const char* pvtc, float& f) {
    if (!*pvtc) return false;
    char* pFim = nullptr;
    errno = 0;
    // Every value was written from a float, so whatever strtof reads is the stored value, a
    // subnormal included (for which it reports ERANGE).
    f = std::strtof(pvtc, &pFim);
    return *pFim == '\0';
}

// One row into a frame: the name of the first bad field, or nullptr.
const char* LeQuadro(std::string& s, AMOSTRA& a) {
    static const char* const kNomes[kCampos] = {
        "frame",      "time",       "millitm",      "iDifInst",      "iInstante",   "iPosY",
        "iPosYCarga", "iPosPneu",   "iVel",         "fAcel",         "fAcelFinal",  "fVelCarga",
        "iForcaSusp", "fAmpAmort",  "fAAnterior",   "fPhiAmort",     "lTZeroAmort", "iTipoSusp",
        "iDivVel",    "iIrregular", "ixInicioChao", "ixInicioOscil", "cor"};
    const char* vtc[kCampos];
    int n = 0;
    char* p = s.data();
    vtc[n++] = p;
    // Cuts s in place, leaving vtc pointing into it. The terminator written over a comma does not
    // end the loop, because ++p steps past it before the next test.
    for (; *p; ++p) {
        if (*p != ',') continue;
        *p = '\0';
        // Tested before the store, so a 23rd comma is refused instead of writing past vtc.
        if (n == kCampos) return "(campos demais)";
        vtc[n++] = p + 1;
    }
    if (n != kCampos) return "(campos de menos)";
    long l = 0;
    // In column order: k = 0 is column 2 and k = 6 is column 8.
    int16_t* const vtpi16[] = {&a.iMillitm,   &a.iDifInst, &a.iInstante, &a.iPosY,
                               &a.iPosYCarga, &a.iPosPneu, &a.iVel};
    if (!Inteiro(vtc[0], 1, INT32_MAX, l)) return kNomes[0];
    a.lQuadro = static_cast<int32_t>(l);
    if (!Inteiro(vtc[1], INT32_MIN, INT32_MAX, l)) return kNomes[1];
    a.lTime = static_cast<int32_t>(l);
    for (int k = 0; k < 7; ++k) {
        if (!Inteiro(vtc[2 + k], INT16_MIN, INT16_MAX, l)) return kNomes[2 + k];
        *vtpi16[k] = static_cast<int16_t>(l);
    }
    float* const vtpf1[] = {&a.fAcel, &a.fAcelFinal, &a.fVelCarga};
    for (int k = 0; k < 3; ++k) {
        if (!Real(vtc[9 + k], *vtpf1[k])) return kNomes[9 + k];
    }
    if (!Inteiro(vtc[12], INT16_MIN, INT16_MAX, l)) return kNomes[12];
    a.iForcaSusp = static_cast<int16_t>(l);
    float* const vtpf2[] = {&a.fAmpAmort, &a.fAAnterior, &a.fPhiAmort};
    for (int k = 0; k < 3; ++k) {
        if (!Real(vtc[13 + k], *vtpf2[k])) return kNomes[13 + k];
    }
    if (!Inteiro(vtc[16], INT32_MIN, INT32_MAX, l)) return kNomes[16];
    a.lTZeroAmort = static_cast<int32_t>(l);
    int16_t* const vtpi16b[] = {&a.iTipoSusp,    &a.iDivVel,       &a.iIrregular,
                                &a.ixInicioChao, &a.ixInicioOscil, &a.iCor};
    for (int k = 0; k < 6; ++k) {
        if (!Inteiro(vtc[17 + k], INT16_MIN, INT16_MAX, l)) return kNomes[17 + k];
        *vtpi16b[k] = static_cast<int16_t>(l);
    }
    if (a.iTipoSusp != 0 && a.iTipoSusp != 1) return kNomes[17];
    return nullptr;
}

}  // namespace

// Returns 0 on success and 1 after printing a message. On failure vtQuadros may still hold the
// rows accepted before the bad one.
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
    } else if (!bLinha || s != kCabecalho) {
        fprintf(stderr, "susp: %s: nao e um traco de susp (cabecalho diferente)\n", pvtcArq);
        iStatus = 1;
    }
    while (iStatus == 0 && LeLinha(pArq, s)) {
        ++lLinha;
        AMOSTRA a;
        if (const char* pvtcCampo = LeQuadro(s, a)) {
            fprintf(stderr, "susp: %s: linha %ld: campo %s invalido\n", pvtcArq, lLinha, pvtcCampo);
            iStatus = 1;
        } else {
            vtQuadros.push_back(a);
        }
    }
    // LeLinha also stops on a read error, which only ferror tells apart from the end of the file.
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
            t.vfAcel.push_back(NUM_F(static_cast<double>(a.fAcel) + fAcelFinalAnterior));
            t.viPos.push_back(a.iPosPneu);
        }
        // Updated for non-fuzzy frames too: after one with fAcelFinal 3, a fuzzy frame with fAcel
        // 2 yields the input 5.
        fAcelFinalAnterior = a.fAcelFinal;
    }
    return t;
}
