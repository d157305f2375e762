// The ride-quality figures: running sums over the frames of a run, and the figures from them.
#include "analise/figuras.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "susp/constantes.h"

namespace {

constexpr int kRepouso = kSUSP_Repouso;
constexpr int16_t kCorBatente = 1;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Without samples the result is NaN rather than 0, so "nothing measured" stays distinct from "no
// movement"; FIG_EscreveNumero prints it as null.
double Rms(double dSomaQuad, int64_t lN) {
    return lN > 0 ? std::sqrt(dSomaQuad / static_cast<double>(lN)) : kNaN;
}

}  // namespace

// Adds one frame to the sums of the model that produced it. The previous rows, velocities and
// colour sit in t itself, shared by both models, so frames must arrive in order, and a change of
// model mid-run still differences against the frame before it.
void FIG_Acumula(ACUMFIGURAS& t, const AMOSTRA& a) {
    ACUMFIGURAS::PORMODELO& m = t.vtModelo[a.iTipoSusp == 0 ? kFIG_Fuzzy : kFIG_Convencional];
    // Milliseconds to seconds. From the second frame on this is a divisor, so iDifInst must not be
    // 0. With 20 ms, a load going from row 200 to 202 moves at 100 rows/s; if its last velocity
    // was 0, the acceleration is 5000 rows/s2.
    const double dT = a.iDifInst / 1000.0;
    ++t.lVistos;
    if (t.lVistos >= 2) {
        // Velocities from frame 2 on, accelerations from frame 3 on, each over its own frame.
        const double dVelCarga = (a.iPosYCarga - t.iLinhaCarga) / dT;
        const double dVelRoda = (a.iPosY - t.iLinhaRoda) / dT;
        if (t.lVistos >= 3) {
            const double dAcelCarga = (dVelCarga - t.dVelCarga) / dT;
            const double dAcelRoda = (dVelRoda - t.dVelRoda) / dT;
            ++m.lAmostrasAcel;
            m.dSomaQuadAcelCarga += dAcelCarga * dAcelCarga;
            m.dSomaQuadAcelRoda += dAcelRoda * dAcelRoda;
            if (std::fabs(dAcelCarga) > m.dPicoAcelCarga) m.dPicoAcelCarga = std::fabs(dAcelCarga);
            if (std::fabs(dAcelRoda) > m.dPicoAcelRoda) m.dPicoAcelRoda = std::fabs(dAcelRoda);
        }
        // Stored only after the accelerations have used the old values; earlier, every difference
        // would be 0.
        t.dVelCarga = dVelCarga;
        t.dVelRoda = dVelRoda;
    }
    // Stored on the first frame too, which gives the second one something to difference against.
    t.iLinhaCarga = a.iPosYCarga;
    t.iLinhaRoda = a.iPosY;

    // Travel from the rest distance: positive when extended, negative when compressed. With a rest
    // of 58, wheel row 260 and load row 200 give 2.
    const int32_t iCurso = a.iPosY - a.iPosYCarga - kRepouso;
    // The model's first frame sets both extremes, otherwise a travel that stays positive would
    // report a minimum of 0. This relies on lQuadros being incremented further down.
    if (m.lQuadros == 0 || iCurso < m.iCursoMin) m.iCursoMin = iCurso;
    if (m.lQuadros == 0 || iCurso > m.iCursoMax) m.iCursoMax = iCurso;
    // Widened before multiplying, because the square of a difference between two 16-bit rows can
    // exceed 32 bits.
    m.lSomaQuadCurso += static_cast<int64_t>(iCurso) * iCurso;
    m.lSomaLinha += a.iPosYCarga;
    m.lSomaQuadLinha += static_cast<int64_t>(a.iPosYCarga) * a.iPosYCarga;
    m.lSomaDifInst += a.iDifInst;
    ++m.lQuadros;

    if (a.iCor == kCorBatente) {
        ++m.lQuadrosBatente;
        // Colours 0, 1, 1, 0, 1 count three stop frames but two hits.
        if (t.iCorAnterior != kCorBatente) ++m.lBatidas;  // a hit is counted where it starts
    }
    t.iCorAnterior = a.iCor;

    // Effort exists only under the fuzzy model; the other keeps lQuadrosFuzzy at 0 and its effort
    // comes out as NaN.
    if (a.iTipoSusp == 0) {
        const double dEsforco = a.iForcaSusp - kSUSP_ForcaNeutra;
        ++m.lQuadrosFuzzy;
        m.dSomaQuadEsforco += dEsforco * dEsforco;
    }
}

// Only reads the sums, so it can be called at any point of a run and accumulation can go on
// afterwards. iModelo indexes vtModelo directly.
FIGURAS FIG_Resultado(const ACUMFIGURAS& t, int iModelo) {
    const ACUMFIGURAS::PORMODELO& m = t.vtModelo[iModelo];
    FIGURAS f;
    f.lQuadros = m.lQuadros;
    f.dSegundos = static_cast<double>(m.lSomaDifInst) / 1000.0;
    f.dRmsAcelCarga = Rms(m.dSomaQuadAcelCarga, m.lAmostrasAcel);
    f.dPicoAcelCarga = m.lAmostrasAcel > 0 ? m.dPicoAcelCarga : kNaN;
    f.dRmsAcelRoda = Rms(m.dSomaQuadAcelRoda, m.lAmostrasAcel);
    f.dPicoAcelRoda = m.lAmostrasAcel > 0 ? m.dPicoAcelRoda : kNaN;
    // The comparison is also false for NaN, so this covers both a run with no acceleration samples
    // and a wheel that never accelerated.
    f.dTransmissibilidade = f.dRmsAcelRoda > 0 ? f.dRmsAcelCarga / f.dRmsAcelRoda : kNaN;
    if (m.lQuadros > 0) {
        const double n = m.lQuadros;
        // n * sum(y^2) - sum(y)^2 is formed exactly in integers: the usual mean(y^2) - mean^2 in
        // doubles cancels away most digits when the load barely moves about row 200.
        const __int128 lNum = static_cast<__int128>(m.lQuadros) * m.lSomaQuadLinha -
                              static_cast<__int128>(m.lSomaLinha) * m.lSomaLinha;
        // Dividing by n twice turns the numerator into the variance. Rows 199 and 201 give 2 *
        // 80002 - 400 * 400 = 4, then 4 / 2 / 2 = 1, an RMS of 1 row.
        f.dRmsLinhaCarga = std::sqrt(static_cast<double>(lNum) / n / n);
        f.dRmsCurso = std::sqrt(static_cast<double>(m.lSomaQuadCurso) / n);
        f.dCursoMin = m.iCursoMin;
        f.dCursoMax = m.iCursoMax;
    } else {
        f.dRmsLinhaCarga = f.dRmsCurso = f.dCursoMin = f.dCursoMax = kNaN;
    }
    f.lQuadrosBatente = m.lQuadrosBatente;
    f.lBatidas = m.lBatidas;
    f.dRmsEsforco = Rms(m.dSomaQuadEsforco, m.lQuadrosFuzzy);
    return f;
}

// The order is part of the interface: the means, spreads and plotted figures are held by index
// into this table, and the keys become the JSON names in FIG_EscreveRelatorio.
const CAMPOFIGURA vtFIG_Campos[] = {
    {"frames", "quadros", "quadros desta suspensao",
     [](const FIGURAS& f) { return double(f.lQuadros); }, false},
    {"seconds", "s", "segundos simulados: soma de iDifInst / 1000",
     [](const FIGURAS& f) { return f.dSegundos; }, false},
    {"load_accel_rms", "aC rms", "RMS da aceleracao da carga, linhas/s2 (conforto)",
     [](const FIGURAS& f) { return f.dRmsAcelCarga; }, true},
    {"load_accel_peak", "aC pico", "maior |aceleracao| da carga, linhas/s2",
     [](const FIGURAS& f) { return f.dPicoAcelCarga; }, true},
    {"wheel_accel_rms", "aP rms", "RMS da aceleracao da roda, linhas/s2 (o que o chao impoe)",
     [](const FIGURAS& f) { return f.dRmsAcelRoda; }, false},
    {"wheel_accel_peak", "aP pico", "maior |aceleracao| da roda, linhas/s2",
     [](const FIGURAS& f) { return f.dPicoAcelRoda; }, false},
    {"load_row_rms", "yC rms", "RMS da linha da carga em torno da sua media, linhas",
     [](const FIGURAS& f) { return f.dRmsLinhaCarga; }, true},
    {"transmissibility", "transm", "aC rms / aP rms: abaixo de 1 a suspensao isola",
     [](const FIGURAS& f) { return f.dTransmissibilidade; }, true},
    {"travel_rms", "curso rms", "RMS do curso d = iPosY - iPosYCarga - 58, linhas",
     [](const FIGURAS& f) { return f.dRmsCurso; }, true},
    {"travel_min", "curso min", "menor curso d (negativo: comprimida)",
     [](const FIGURAS& f) { return f.dCursoMin; }, false},
    {"travel_max", "curso max", "maior curso d (positivo: estendida)",
     [](const FIGURAS& f) { return f.dCursoMax; }, false},
    {"stop_frames", "batente", "quadros no batente (cor 1 no grafico)",
     [](const FIGURAS& f) { return double(f.lQuadrosBatente); }, true},
    {"stop_hits", "batidas", "batidas no batente: sequencias de quadros no batente",
     [](const FIGURAS& f) { return double(f.lBatidas); }, true},
    {"effort_rms", "esforco", "fuzzy: RMS de iForcaSusp - 2000 (esforco de controle)",
     [](const FIGURAS& f) { return f.dRmsEsforco; }, true},
};
const int iFIG_Campos = sizeof vtFIG_Campos / sizeof vtFIG_Campos[0];

// False, with an empty text, for NaN and infinities. The buffer should hold at least 25
// characters, the longest %.17g text plus its terminator, since a cut number would not read back
// equal.
bool FIG_FormataNumero(char* pvtc, size_t iTam, double d) {
    if (!std::isfinite(d)) {
        if (iTam > 0) pvtc[0] = '\0';
        return false;
    }
    // The shortest of %.15g .. %.17g that reads back as the same double.
    for (int iDig = 15; iDig <= 17; ++iDig) {
        std::snprintf(pvtc, iTam, "%.*g", iDig, d);
        if (std::strtod(pvtc, nullptr) == d) break;
    }
    return true;
}

// JSON has no way to write NaN or infinity, hence null.
void FIG_EscreveNumero(FILE* pArq, double d) {
    char vtc[40];
    fputs(FIG_FormataNumero(vtc, sizeof vtc, d) ? vtc : "null", pArq);
}

// Writes one JSON object with the totals of the run and a block for each model that had frames.
// kModelos must follow the index order of vtModelo.
int FIG_EscreveRelatorio(FILE* pArq, const ACUMFIGURAS& t) {
    static const char* const kModelos[2] = {"fuzzy", "conventional"};
    fputs("{\n  \"frames\": ", pArq);
    fprintf(pArq, "%d", t.lVistos);
    fputs(",\n  \"seconds\": ", pArq);
    // The milliseconds of both models are added as integers and divided once, so no rounding
    // builds up.
    FIG_EscreveNumero(
        pArq,
        static_cast<double>(t.vtModelo[0].lSomaDifInst + t.vtModelo[1].lSomaDifInst) / 1000.0);
    fputs(",\n  \"models\": {", pArq);
    bool bPrimeiro = true;
    for (int iModelo = 0; iModelo < 2; ++iModelo) {
        const FIGURAS f = FIG_Resultado(t, iModelo);
        if (f.lQuadros == 0) continue;
        // The comma depends on bPrimeiro and not on iModelo, because the first model may have been
        // skipped.
        fprintf(pArq, "%s\n    \"%s\": {", bPrimeiro ? "" : ",", kModelos[iModelo]);
        bPrimeiro = false;
        for (int i = 0; i < iFIG_Campos; ++i) {
            fprintf(pArq, "%s\n      \"%s\": ", i == 0 ? "" : ",", vtFIG_Campos[i].pvtcChave);
            FIG_EscreveNumero(pArq, vtFIG_Campos[i].pfnValor(f));
        }
        fputs("\n    }", pArq);
    }
    // With no model written the brace opened above is closed at once, leaving an empty "models"
    // object.
    fputs(bPrimeiro ? "}\n}\n" : "\n  }\n}\n", pArq);
    // The stream's error flag stays set once raised, so this one test covers the writes above.
    return ferror(pArq) ? 1 : 0;
}
