// The colour scale and the surface's grid, shared by the cairo pictures and by the inspector,
// which draws without cairo: nothing here draws.
#include "escala/escala.h"

#include <cmath>
#include <cstdint>

#include "sfuzzy/sfuzzy.h"

// Turns cells of a fixed grid into physical values and forces into colour indices, and works out
// which cells each fuzzy set covers. The layout held here is constant and is the one source of
// geometry: the axis methods derive pixel mappings from it, and the column and row functions
// derive the values at which the membership functions are evaluated. The rule cells build on those
// two functions, so they follow any change to the layout. They are computed on first request and
// then kept; no call has to come before another.
const LEIAUTESUPERFICIE tESC_Superficie{};

EIXO LEIAUTESUPERFICIE::Acel() const {
    // The limits lie half a step outside the first and last columns, so a column's value falls on
    // its cell's centre. With these numbers the axis runs from -36.25 at pixel 84 to 36.25 at
    // pixel 664, and -36 maps to 86, the middle of pixels 84 to 88.
    return EIXO{dAcel0 - dPassoAcel / 2, dAcel0 + (iColunas - 0.5) * dPassoAcel,
                static_cast<double>(iMapaX), static_cast<double>(iMapaX + iColunas * iCelLarg)};
}

EIXO LEIAUTESUPERFICIE::Pos() const {
    // The axis is reversed: dMin is 48.5 at the top and dMax -48.5 at the bottom. EIXO's formulas
    // still hold because both differences change sign together. Position 48 maps to 168 + 0.5 / 97
    // * 485 = 170.5, the centre of the first row.
    return EIXO{iPosTopo + 0.5, iPosTopo - iLinhas + 0.5, static_cast<double>(iMapaY),
                static_cast<double>(iMapaY + iLinhas * iCelAlt)};
}

EIXO LEIAUTESUPERFICIE::Barra() const {
    // Row centres: the top row is dForcaMax, the bottom row dForcaMin.
    return EIXO{dForcaMin, dForcaMax, iBarraY + iBarraAlt - 0.5, iBarraY + 0.5};
}

// viridis (van der Walt and Smith), its 256 published steps rounded to bytes.
const uint8_t vtuESC_Viridis[256][3] = {
    {68, 1, 84},    {68, 2, 86},    {69, 4, 87},    {69, 5, 89},    {70, 7, 90},    {70, 8, 92},
    {70, 10, 93},   {70, 11, 94},   {71, 13, 96},   {71, 14, 97},   {71, 16, 99},   {71, 17, 100},
    {71, 19, 101},  {72, 20, 103},  {72, 22, 104},  {72, 23, 105},  {72, 24, 106},  {72, 26, 108},
    {72, 27, 109},  {72, 28, 110},  {72, 29, 111},  {72, 31, 112},  {72, 32, 113},  {72, 33, 115},
    {72, 35, 116},  {72, 36, 117},  {72, 37, 118},  {72, 38, 119},  {72, 40, 120},  {72, 41, 121},
    {71, 42, 122},  {71, 44, 122},  {71, 45, 123},  {71, 46, 124},  {71, 47, 125},  {70, 48, 126},
    {70, 50, 126},  {70, 51, 127},  {70, 52, 128},  {69, 53, 129},  {69, 55, 129},  {69, 56, 130},
    {68, 57, 131},  {68, 58, 131},  {68, 59, 132},  {67, 61, 132},  {67, 62, 133},  {66, 63, 133},
    {66, 64, 134},  {66, 65, 134},  {65, 66, 135},  {65, 68, 135},  {64, 69, 136},  {64, 70, 136},
    {63, 71, 136},  {63, 72, 137},  {62, 73, 137},  {62, 74, 137},  {62, 76, 138},  {61, 77, 138},
    {61, 78, 138},  {60, 79, 138},  {60, 80, 139},  {59, 81, 139},  {59, 82, 139},  {58, 83, 139},
    {58, 84, 140},  {57, 85, 140},  {57, 86, 140},  {56, 88, 140},  {56, 89, 140},  {55, 90, 140},
    {55, 91, 141},  {54, 92, 141},  {54, 93, 141},  {53, 94, 141},  {53, 95, 141},  {52, 96, 141},
    {52, 97, 141},  {51, 98, 141},  {51, 99, 141},  {50, 100, 142}, {50, 101, 142}, {49, 102, 142},
    {49, 103, 142}, {49, 104, 142}, {48, 105, 142}, {48, 106, 142}, {47, 107, 142}, {47, 108, 142},
    {46, 109, 142}, {46, 110, 142}, {46, 111, 142}, {45, 112, 142}, {45, 113, 142}, {44, 113, 142},
    {44, 114, 142}, {44, 115, 142}, {43, 116, 142}, {43, 117, 142}, {42, 118, 142}, {42, 119, 142},
    {42, 120, 142}, {41, 121, 142}, {41, 122, 142}, {41, 123, 142}, {40, 124, 142}, {40, 125, 142},
    {39, 126, 142}, {39, 127, 142}, {39, 128, 142}, {38, 129, 142}, {38, 130, 142}, {38, 130, 142},
    {37, 131, 142}, {37, 132, 142}, {37, 133, 142}, {36, 134, 142}, {36, 135, 142}, {35, 136, 142},
    {35, 137, 142}, {35, 138, 141}, {34, 139, 141}, {34, 140, 141}, {34, 141, 141}, {33, 142, 141},
    {33, 143, 141}, {33, 144, 141}, {33, 145, 140}, {32, 146, 140}, {32, 146, 140}, {32, 147, 140},
    {31, 148, 140}, {31, 149, 139}, {31, 150, 139}, {31, 151, 139}, {31, 152, 139}, {31, 153, 138},
    {31, 154, 138}, {30, 155, 138}, {30, 156, 137}, {30, 157, 137}, {31, 158, 137}, {31, 159, 136},
    {31, 160, 136}, {31, 161, 136}, {31, 161, 135}, {31, 162, 135}, {32, 163, 134}, {32, 164, 134},
    {33, 165, 133}, {33, 166, 133}, {34, 167, 133}, {34, 168, 132}, {35, 169, 131}, {36, 170, 131},
    {37, 171, 130}, {37, 172, 130}, {38, 173, 129}, {39, 173, 129}, {40, 174, 128}, {41, 175, 127},
    {42, 176, 127}, {44, 177, 126}, {45, 178, 125}, {46, 179, 124}, {47, 180, 124}, {49, 181, 123},
    {50, 182, 122}, {52, 182, 121}, {53, 183, 121}, {55, 184, 120}, {56, 185, 119}, {58, 186, 118},
    {59, 187, 117}, {61, 188, 116}, {63, 188, 115}, {64, 189, 114}, {66, 190, 113}, {68, 191, 112},
    {70, 192, 111}, {72, 193, 110}, {74, 193, 109}, {76, 194, 108}, {78, 195, 107}, {80, 196, 106},
    {82, 197, 105}, {84, 197, 104}, {86, 198, 103}, {88, 199, 101}, {90, 200, 100}, {92, 200, 99},
    {94, 201, 98},  {96, 202, 96},  {99, 203, 95},  {101, 203, 94}, {103, 204, 92}, {105, 205, 91},
    {108, 205, 90}, {110, 206, 88}, {112, 207, 87}, {115, 208, 86}, {117, 208, 84}, {119, 209, 83},
    {122, 209, 81}, {124, 210, 80}, {127, 211, 78}, {129, 211, 77}, {132, 212, 75}, {134, 213, 73},
    {137, 213, 72}, {139, 214, 70}, {142, 214, 69}, {144, 215, 67}, {147, 215, 65}, {149, 216, 64},
    {152, 216, 62}, {155, 217, 60}, {157, 217, 59}, {160, 218, 57}, {162, 218, 55}, {165, 219, 54},
    {168, 219, 52}, {170, 220, 50}, {173, 220, 48}, {176, 221, 47}, {178, 221, 45}, {181, 222, 43},
    {184, 222, 41}, {186, 222, 40}, {189, 223, 38}, {192, 223, 37}, {194, 223, 35}, {197, 224, 33},
    {200, 224, 32}, {202, 225, 31}, {205, 225, 29}, {208, 225, 28}, {210, 226, 27}, {213, 226, 26},
    {216, 226, 25}, {218, 227, 25}, {221, 227, 24}, {223, 227, 24}, {226, 228, 24}, {229, 228, 25},
    {231, 228, 25}, {234, 229, 26}, {236, 229, 27}, {239, 229, 28}, {241, 229, 29}, {244, 230, 30},
    {246, 230, 32}, {248, 230, 33}, {251, 231, 35}, {253, 231, 37},
};

int ESC_IndiceCor(double dForca) {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    const double d = (dForca - l.dForcaMin) / (l.dForcaMax - l.dForcaMin) * 255.0;
    // Written as a negation so that a NaN also ends here with index 0. Both limits are tested
    // before rounding, so lround never sees a value outside 0 to 255.
    if (!(d > 0)) return 0;
    if (d >= 255) return 255;
    // Force 0 gives 4000 / 16000 * 255 = 63.75, hence index 64.
    return static_cast<int>(std::lround(d));
}

float ESC_AcelDaColuna(int i) {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    // Column 72 gives exactly 0. Half steps are exact in a float, so no rounding error reaches the
    // membership functions. The index is not checked against iColunas.
    return static_cast<float>(l.dAcel0 + i * l.dPassoAcel);
}

int16_t ESC_PosDaLinha(int j) {
    return static_cast<int16_t>(tESC_Superficie.iPosTopo - j);
}

namespace {

// The set with the greatest degree (the lower one on a tie).
template <typename F, typename T>
int Maior(const F (&vtf)[5], T x) {
    int k = 0;
    for (int m = 1; m < 5; ++m) {
        // The strict comparison keeps the lower set on a tie; if every degree is 0 the result is
        // set 0.
        if (vtf[m](x) > vtf[k](x)) k = m;
    }
    return k;
}

// Where a set peaks: the cell of degree 1 nearest the middle of the axis.
template <typename F, typename G>
int Pico(F fGrau, int iN, G fValor) {
    int iMelhor = -1;
    for (int c = 0; c < iN; ++c) {
        if (fGrau(c) < 1.0f) continue;
        // Distance is measured from value 0, which is the middle because both axes are symmetric
        // about it. On a flat top this picks the cell closest to 0; at equal distance the lower
        // index stays.
        if (iMelhor < 0 || std::fabs(fValor(c)) < std::fabs(fValor(iMelhor))) iMelhor = c;
    }
    // A set that reaches degree 1 at no cell centre gets the middle index, 72 of 145 columns or 48
    // of 97 rows, so the result is a valid index even then.
    return iMelhor < 0 ? iN / 2 : iMelhor;
}

CELULASREGRA CalculaCelulas() {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    // Being constexpr references, these can be named inside the lambdas below without being
    // captured.
    constexpr auto& kAcel = vtpSF_Acel;
    constexpr auto& kPos = vtpSF_PosPneu;
    CELULASREGRA c;
    for (int k = 0; k < 5; ++k) {
        // A set that wins no column or row keeps first = 1048576 and last = -1, so a loop from
        // first to last does nothing. The first must start above any index for the minimum below
        // to work.
        c.vtiCol0[k] = c.vtiLin0[k] = 1 << 20;
        c.vtiCol1[k] = c.vtiLin1[k] = -1;
    }
    for (int i = 0; i < l.iColunas; ++i) {
        const int k = Maior(kAcel, ESC_AcelDaColuna(i));
        if (i < c.vtiCol0[k]) c.vtiCol0[k] = i;
        // Indices ascend, so the last write is the greatest. Only the two ends are kept: they
        // describe a set's cells exactly as long as those cells are contiguous.
        c.vtiCol1[k] = i;
    }
    for (int j = 0; j < l.iLinhas; ++j) {
        const int k = Maior(kPos, ESC_PosDaLinha(j));
        if (j < c.vtiLin0[k]) c.vtiLin0[k] = j;
        c.vtiLin1[k] = j;
    }
    for (int k = 0; k < 5; ++k) {
        // The peak looks at set k's own degree, whether or not k wins that column, so a set with
        // an empty range still gets a peak.
        c.vtiColPico[k] = Pico([k](int i) { return kAcel[k](ESC_AcelDaColuna(i)); }, l.iColunas,
                               [](int i) { return ESC_AcelDaColuna(i); });
        c.vtiLinPico[k] = Pico([k](int j) { return kPos[k](ESC_PosDaLinha(j)); }, l.iLinhas,
                               [](int j) { return static_cast<float>(ESC_PosDaLinha(j)); });
    }
    return c;
}

}  // namespace

const CELULASREGRA& ESC_CelulasRegra() {
    // The language guarantees a single initialisation even with concurrent first calls, and the
    // returned reference stays valid until the program's static objects are destroyed.
    static const CELULASREGRA c = CalculaCelulas();
    return c;
}
