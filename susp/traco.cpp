// The trace: one CSV row per frame, written after the end-of-frame hand-over.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "susp/anima.h"
#include "susp/motor.h"
#include "susp/susp.h"

// Turns the state of a frame into one CSV row and reads such a row back. AmostraQuadro copies the
// run's state into an AMOSTRA, TracoLinha prints that sample, and TracoLeLinha parses a row into
// an AMOSTRA again. The order of these names ties them together: the header, the printed row and
// the parser's field numbers follow it, so a column moved here has to move there too.
const char* const pvtcTracoCampos[kTracoCampos] = {
    "frame",      "time",       "millitm",      "iDifInst",      "iInstante",   "iPosY",
    "iPosYCarga", "iPosPneu",   "iVel",         "fAcel",         "fAcelFinal",  "fVelCarga",
    "iForcaSusp", "fAmpAmort",  "fAAnterior",   "fPhiAmort",     "lTZeroAmort", "iTipoSusp",
    "iDivVel",    "iIrregular", "ixInicioChao", "ixInicioOscil", "cor"};

void TracoCabecalho(FILE* pArq) {
    for (int k = 0; k < kTracoCampos; ++k) {
        fputs(pvtcTracoCampos[k], pArq);
        fputc(k + 1 < kTracoCampos ? ',' : '\n', pArq);
    }
}

// The ring heads and the colour come from the calling thread's globals, not from e, so this has to
// run on the simulation's own thread with the chart rings built. The colour's slot wraps: head 0
// gives slot 299, head 5 gives slot 4.
void AmostraQuadro(const ESTADOANIMA& e, int32_t lQuadro, AMOSTRA& a) {
    a.lQuadro = lQuadro;
    a.lTime = e.tHora.time;
    a.iMillitm = e.tHora.millitm;
    a.iDifInst = e.iDifInst;
    a.iInstante = e.iInstante;
    a.iPosY = e.iPosY;
    a.iPosYCarga = e.iPosYCarga;
    a.iPosPneu = e.iPosPneu;
    a.iVel = e.iVel;
    a.fAcel = e.fAcel;
    a.fAcelFinal = e.fAcelFinal;
    a.fVelCarga = e.fVelCarga;
    a.iForcaSusp = e.iForcaSusp;
    a.fAmpAmort = e.fAmpAmort;
    a.fAAnterior = e.fAAnterior;
    a.fPhiAmort = e.fPhiAmort;
    a.lTZeroAmort = e.lTZeroAmort;
    a.iTipoSusp = e.iTipoSusp;
    a.iDivVel = e.iDivVel;
    a.iIrregular = e.iIrregular;
    a.ixInicioChao = ixInicioChao;
    a.ixInicioOscil = ixInicioOscil;
    // The sample of this frame is the one just before the chart head.
    a.iCor = pvtiOscil[1][(ixInicioOscil + 299) % 300];
}

void TracoLinha(FILE* pArq, const AMOSTRA& a) {
    // %.9g keeps every float exactly and prints a negative zero as -0.
    fprintf(pArq,
            "%d,%d,%d,%d,%d,%d,%d,%d,%d,%.9g,%.9g,%.9g,%d,%.9g,%.9g,%.9g,%d,%d,%d,%d,%d,%d,%d\n",
            a.lQuadro, a.lTime, a.iMillitm, a.iDifInst, a.iInstante, a.iPosY, a.iPosYCarga,
            a.iPosPneu, a.iVel, a.fAcel, a.fAcelFinal, a.fVelCarga, a.iForcaSusp, a.fAmpAmort,
            a.fAAnterior, a.fPhiAmort, a.lTZeroAmort, a.iTipoSusp, a.iDivVel, a.iIrregular,
            a.ixInicioChao, a.ixInicioOscil, a.iCor);
}

// Consumes the line name by name. The comma demanded after a name stops iPosYCarga from passing
// for iPosY, and a line end still attached gives false.
bool TracoEhCabecalho(std::string_view svLinha) {
    for (int k = 0; k < kTracoCampos; ++k) {
        const std::string_view svNome = pvtcTracoCampos[k];
        if (svLinha.substr(0, svNome.size()) != svNome) return false;
        svLinha.remove_prefix(svNome.size());
        if (k + 1 < kTracoCampos) {
            if (svLinha.empty() || svLinha[0] != ',') return false;
            svLinha.remove_prefix(1);
        }
    }
    return svLinha.empty();
}

namespace {

// strtol turns an empty text into 0 without an error, so that is refused first. The end test
// refuses text such as "12x". l may be overwritten even when the result is false.
bool Inteiro(const char* pvtc, long lMin, long lMax, long& l) {
    if (!*pvtc) return false;
    char* pFim = nullptr;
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

}  // namespace

// Cuts pvtcLinha in place at its commas. Returns null on success, otherwise the name of a bad
// field or a text about the count; a may then be partly filled. The line has to come without its
// line end, or the last field is refused.
const char* TracoLeLinha(char* pvtcLinha, AMOSTRA& a) {
    constexpr int kCampos = kTracoCampos;
    const char* const* const kNomes = pvtcTracoCampos;
    const char* vtc[kCampos];
    int n = 0;
    char* p = pvtcLinha;
    vtc[n++] = p;
    for (; *p; ++p) {
        if (*p != ',') continue;
        *p = '\0';
        // Tested before the store: a 24th field would land past the end of vtc.
        if (n == kCampos) return "(campos demais)";
        vtc[n++] = p + 1;
    }
    if (n != kCampos) return "(campos de menos)";
    long l = 0;
    int16_t* const vtpi16[] = {&a.iMillitm,   &a.iDifInst, &a.iInstante, &a.iPosY,
                               &a.iPosYCarga, &a.iPosPneu, &a.iVel};
    if (!Inteiro(vtc[0], 1, INT32_MAX, l)) return kNomes[0];
    a.lQuadro = static_cast<int32_t>(l);
    if (!Inteiro(vtc[1], INT32_MIN, INT32_MAX, l)) return kNomes[1];
    a.lTime = static_cast<int32_t>(l);
    // Entry k takes column 2 + k: k = 3 reads column 5, iPosY.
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
    // Tested last, so a model of 2 is reported only once every column has converted.
    if (a.iTipoSusp != 0 && a.iTipoSusp != 1) return kNomes[17];
    return nullptr;
}
