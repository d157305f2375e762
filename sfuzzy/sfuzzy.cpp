// Fuzzy controller: the ten membership functions, the rule table and the min/max inference.
//
// SF_Proc has two paths that leave the same bits in vtfPerts and vtfForcas and return the same
// force. ProcLeitura runs the rules one by one, each degree from its function; it handles every
// input, prints the concept errors and is what the other path must agree with. ProcRapido, on
// x86-64, takes the position degrees from a table made by the same functions, evaluates the five
// acceleration degrees at once without branching on the input and keeps the output degrees in
// registers. It runs only when the table is valid and the acceleration is not NaN, the two cases
// where ProcLeitura does something more than compute (print) or where its comparisons decide
// what a NaN turns into. On a processor with AVX2, ProcRapidoAvx2 runs in its place: the same
// operations in wider registers (test_sfuzzy holds whichever copy the processor runs to
// ProcLeitura, test_sfuzzy_sse2 the baseline copy).
#include "sfuzzy/sfuzzy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "sfuzzy/numeros.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define SFUZZY_RAPIDO 1
// A second copy of the fast path in AVX2, taken at run time where the processor has it.
// SFUZZY_SEM_AVX2 leaves it out, so that the tests can hold the baseline copy too.
#if defined(__x86_64__) && !defined(SFUZZY_SEM_AVX2)
#include <immintrin.h>
#define SFUZZY_AVX2 1
#endif
#endif

thread_local int16_t vtiRegras[5][5] = SF_REGRAS_PADRAO;
thread_local float vtfPerts[5][5];
thread_local float vtfForcas[5];
const char* const pvtcConj[5] = {"NG", "NP", "Z", "PP", "PG"};
const char* const pvtcForcas[5] = {"MME", "ME", "I", "MA", "MMA"};

namespace {

// The concept-error line names the check by this module's line and file, as it always has.
constexpr int kLinhaConceito = 413;
constexpr const char* kArquivoConceito = "SFUZZY";

// Singleton forces of MME, ME, I, MA, MMA.
constexpr float kvtfForca[5] = {
    static_cast<float>(vtdSF_Forcas[0]), static_cast<float>(vtdSF_Forcas[1]),
    static_cast<float>(vtdSF_Forcas[2]), static_cast<float>(vtdSF_Forcas[3]),
    static_cast<float>(vtdSF_Forcas[4])};

// The degree of x in set c, as the set definitions write it, negation included: a negated
// difference that comes out zero is a negative zero and must stay one (the panel prints its
// sign). Each side is (x - foot) / width in double, stored as a float; the tests against the
// ends are made in the input's own type, so a NaN acceleration falls to the last line.
template <typename T>
constexpr float Grau(const SF_CONJUNTO& c, T x) {
    const double d = static_cast<double>(x);
    const T t1 = static_cast<T>(c.p1), t2 = static_cast<T>(c.p2), t3 = static_cast<T>(c.p3);
    const double d1 = static_cast<float>(c.p1), d2 = static_cast<float>(c.p2),
                 d3 = static_cast<float>(c.p3);
    const float fLarg12 = static_cast<float>(c.p2 - c.p1),
                fLarg23 = static_cast<float>(c.p3 - c.p2);
    switch (c.iForma) {
        case kSF_OmbroEsq:
            if (x < t1) return 1.0f;
            if (x > t2) return 0.0f;
            return NUM_F(-(d - d2) / fLarg12);  // -0.0 at p2
        case kSF_OmbroDir:
            if (x < t1) return 0.0f;
            if (x > t2) return 1.0f;
            return NUM_F((d - d1) / fLarg12);
        default:
            if (x < t1) return 0.0f;
            if (x > t3) return 0.0f;
            if (x <= t2) return NUM_F((d - d1) / fLarg12);
            return NUM_F(-(d - d3) / fLarg23);  // -0.0 at p3
    }
}

constexpr float PosNG(int16_t iPos) {
    return Grau(vttSF_ConjPos[0], iPos);
}
constexpr float PosNP(int16_t iPos) {
    return Grau(vttSF_ConjPos[1], iPos);
}
constexpr float PosZ(int16_t iPos) {
    return Grau(vttSF_ConjPos[2], iPos);
}
constexpr float PosPP(int16_t iPos) {
    return Grau(vttSF_ConjPos[3], iPos);
}
constexpr float PosPG(int16_t iPos) {
    return Grau(vttSF_ConjPos[4], iPos);
}

using FuncAcel = float (*)(float);
using FuncPos = float (*)(int16_t);
constexpr FuncAcel kvtpAcel[5] = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
constexpr FuncPos kvtpPos[5] = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP,
                                SF_PosPneuPG};

// The inference rule by rule, every degree from its function. Kept out of SF_Proc so the fast
// path does not pay for its frame.
[[gnu::noinline]] int16_t ProcLeitura(float fAcel, int16_t iPosY) {
    float vtfAc[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // fPMMe, fPMe, fPI, fPMa, fPMMa
    for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
        float fPertA = kvtpAcel[ixAcel](fAcel);
        for (int ixPos = 0; ixPos < 5; ++ixPos) {
            const float fPertP = kvtpPos[ixPos](iPosY);
            // On equality the position degree: it decides the sign of a zero strength.
            const float fP = fPertA >= fPertP ? fPertP : fPertA;
            vtfPerts[ixAcel][ixPos] = fP;
            const int16_t k = vtiRegras[ixAcel][ixPos];
            if (k >= 0 && k <= 4) {
                // On equality the new strength: the last zero of a set gives its sign.
                if (vtfAc[k] <= fP) vtfAc[k] = fP;
                vtfForcas[k] = vtfAc[k];
            } else {
                std::fprintf(stderr, "Erro de conceito linha %d arquivo %s.\n", kLinhaConceito,
                             kArquivoConceito);
                fPertA = 0.0f;  // the rest of this row fires nothing
            }
        }
    }
    return SF_Forca(vtfAc[0], vtfAc[1], vtfAc[2], vtfAc[3], vtfAc[4]);
}

#if defined(SFUZZY_RAPIDO)

// Every position from -39 down and from 39 up has the degrees of -39 and 39 (1 in the shoulder,
// +0 elsewhere), so 79 rows hold every answer. Rows are padded to 8 for aligned loads.
constexpr int kPosMin = vttSF_ConjPos[0].p1 - 1;
constexpr int kPosMax = vttSF_ConjPos[4].p2 + 1;
static_assert(kPosMin == -39 && kPosMax == 39);
struct GrausPos {
    alignas(32) float vtf[kPosMax - kPosMin + 1][8];
};
constexpr GrausPos TabelaPos() {
    GrausPos t{};
    for (int iPos = kPosMin; iPos <= kPosMax; ++iPos) {
        const int16_t i = static_cast<int16_t>(iPos);
        float* pf = t.vtf[iPos - kPosMin];
        pf[0] = PosNG(i);
        pf[1] = PosNP(i);
        pf[2] = PosZ(i);
        pf[3] = PosPP(i);
        pf[4] = PosPG(i);
    }
    return t;
}
constexpr GrausPos ktGrausPos = TabelaPos();

// The five acceleration degrees at once, as max(0, min(rising side, falling side)), a shoulder
// taking 1 for its missing side. NP, Z, PP and NG come back in the lanes of vA, PG in the first
// lane of vA4. This gives the bits of the single functions, not only their values:
// - Inside a set both computed sides meet at the peak value 1 and, rounding being monotonic, the
//   smaller is the side the single function picks. Outside, the side it would not use is below 0
//   and the clamp gives the +0 of the constant branch. That side is never a rounded -0: every
//   foot lies 6 or more from 0, so an input past a foot is at least a float step of 6 beyond it.
// - Sign of zero: MINPS(x, y) is x < y ? x : y and keeps the falling side's -0.0 at its foot;
//   MAXPS(0, m) is 0 > m ? 0 : m and keeps it against the clamp.
// - Each quotient (a + c) / d is taken as the double product (a + c) * (1 / d), a third of the
//   division's latency. As doubles the two differ for some inputs, but rounded to float they agree
//   for every one of the 2^32 float inputs, in all six lanes: bench/confere_sfuzzy checks the
//   five degrees against the single functions over all of them (run it after touching this
//   function); the MatchesReading tests hold the same on every breakpoint and its neighbours. A
//   falling side -(a - c) / d is taken as -((a - c) / d), the same bits since rounding is
//   symmetric.
// - NaN would come out differently from the single functions; SF_Proc never passes one here.
//
// The six quotients are the sides of NP, Z and PP; NG's falling side is Z's rising one and PG's
// rising side Z's falling one, and the two sides of each triangle (and NP's and PP's) share a
// width. The asserts hold the sets to that shape.
constexpr SF_CONJUNTO kNG = vttSF_ConjAcel[0], kNP = vttSF_ConjAcel[1], kZ = vttSF_ConjAcel[2],
                      kPP = vttSF_ConjAcel[3], kPG = vttSF_ConjAcel[4];
static_assert(kNG.p2 == kZ.p1 && kNG.p2 - kNG.p1 == kZ.p2 - kZ.p1);
static_assert(kPG.p1 == kZ.p3 && kPG.p2 - kPG.p1 == kZ.p3 - kZ.p2);
static_assert(kZ.p2 - kZ.p1 == kZ.p3 - kZ.p2 && kNP.p2 - kNP.p1 == kNP.p3 - kNP.p2 &&
              kPP.p2 - kPP.p1 == kPP.p3 - kPP.p2 && kNP.p2 - kNP.p1 == kPP.p2 - kPP.p1);
static_assert(kNG.iForma == kSF_OmbroEsq && kNP.iForma == kSF_Triangulo &&
              kZ.iForma == kSF_Triangulo && kPP.iForma == kSF_Triangulo &&
              kPG.iForma == kSF_OmbroDir);
constexpr bool PesLonge(std::initializer_list<int32_t> vl) {
    for (const int32_t l : vl) {
        if (l > -6 && l < 6) return false;
    }
    return true;
}
static_assert(PesLonge({kNG.p2, kNP.p1, kNP.p3, kZ.p1, kZ.p3, kPP.p1, kPP.p3, kPG.p1}));
constexpr double kdLargZ = kZ.p2 - kZ.p1;           // 14
constexpr double kdLargNP = kNP.p2 - kNP.p1;        // 17, also PP's
constexpr double kdZ1 = -kZ.p1, kdZ3 = -kZ.p3;      // q0, q1: a + 14, a - 14
constexpr double kdNP1 = -kNP.p1, kdNP3 = -kNP.p3;  // q2, q3: a + 28, a - 6
constexpr double kdPP1 = -kPP.p1, kdPP3 = -kPP.p3;  // q4, q5: a + 6, a - 28
inline void GrausAcel(float fAcel, __m128& vA, __m128& vA4) {
    const __m128d vdA = _mm_set1_pd(fAcel);
    // _mm_set_pd takes the high lane first.
    const __m128d v14 = _mm_set1_pd(1.0 / kdLargZ);
    const __m128d v17 = _mm_set1_pd(1.0 / kdLargNP);
    const __m128d vd01 = _mm_mul_pd(_mm_add_pd(vdA, _mm_set_pd(kdZ3, kdZ1)), v14);
    const __m128d vd23 = _mm_mul_pd(_mm_add_pd(vdA, _mm_set_pd(kdNP3, kdNP1)), v17);
    const __m128d vd45 = _mm_mul_pd(_mm_add_pd(vdA, _mm_set_pd(kdPP3, kdPP1)), v17);
    // q0 = (a+14)/14, q1 = (a-14)/14, q2 = (a+28)/17, q3 = (a-6)/17, q4 = (a+6)/17, q5 = (a-28)/17,
    // each rounded once to float.
    const __m128 v01 = _mm_cvtpd_ps(vd01);
    const __m128 v45 = _mm_cvtpd_ps(vd45);
    const __m128 vUm = _mm_set1_ps(1.0f);
    const __m128 vQ = _mm_movelh_ps(v01, _mm_cvtpd_ps(vd23));  // q0 q1 q2 q3
    const __m128 vQ45Um = _mm_movelh_ps(v45, vUm);             // q4 q5 1 1
    const __m128 vQ4501 = _mm_movelh_ps(v45, v01);             // q4 q5 q0 q1
    // Rising sides of NP, Z, PP, NG: q2, q0, q4, 1. Falling sides: -q3, -q1, -q5, -q0.
    const __m128 vSobe = _mm_shuffle_ps(vQ, vQ45Um, _MM_SHUFFLE(2, 0, 0, 2));
    const __m128 vDesce =
        _mm_xor_ps(_mm_shuffle_ps(vQ, vQ4501, _MM_SHUFFLE(2, 1, 1, 3)), _mm_set1_ps(-0.0f));
    const __m128 vZero = _mm_setzero_ps();
    vA = _mm_max_ps(vZero, _mm_min_ps(vSobe, vDesce));
    // PG: rising side q1, falling side 1.
    const __m128 vQ1 = _mm_shuffle_ps(vQ, vQ, _MM_SHUFFLE(1, 1, 1, 1));
    vA4 = _mm_max_ss(vZero, _mm_min_ss(vQ1, vUm));
}

// The table is written from outside (rule edits, rule loads, tests write vtiRegras directly),
// so what the fast path derives from it is keyed by the table's contents, compared on every
// call, and kept per thread, as the table itself may be.
//
// For each clamped position and each table row, per output set (lanes 0..4 of 8; lanes of sets
// the row does not name hold -inf):
// - vtfMax: the largest position degree among the row's rules naming the set;
// - vtfUlt: the position degree of the row's last rule naming the set.
// With them, the row's share of a set's maximum is max(min(fPertA, vtfMax), min(fPertA, vtfUlt)),
// bit for bit the rule-by-rule fold of that row; see ProcRapido.
struct LinhaPlano {
    alignas(32) float vtfMax[8];
    alignas(32) float vtfUlt[8];
};
struct Plano {
    LinhaPlano vttLinha[kPosMax - kPosMin + 1][5];
    int16_t vtiTabela[5][5];  // the table the plan was made from
    bool bPronto;
    bool bTodas;  // every output set is named by some rule
    bool bAvx2;   // ProcRapidoAvx2 runs in place of ProcRapido
};
thread_local Plano tPlano;  // zero-initialised: no guard on access

// Read as unsigned, a negative entry is above 4 too.
bool RegrasValidas() {
    for (const auto& vtiLinha : vtiRegras) {
        for (int16_t k : vtiLinha) {
            if (static_cast<uint16_t>(k) > 4) return false;
        }
    }
    return true;
}

// Nonzero when the plan was made from the table as it stands: three 16-byte compares cover
// entries 0..23 of the 25, the last one alone.
bool PlanoAtual() {
    const __m128i* pv = reinterpret_cast<const __m128i*>(&vtiRegras[0][0]);
    const __m128i* pvP = reinterpret_cast<const __m128i*>(&tPlano.vtiTabela[0][0]);
    const __m128i vIgual = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(pv), _mm_loadu_si128(pvP)),
                      _mm_cmpeq_epi8(_mm_loadu_si128(pv + 1), _mm_loadu_si128(pvP + 1))),
        _mm_cmpeq_epi8(_mm_loadu_si128(pv + 2), _mm_loadu_si128(pvP + 2)));
    return _mm_movemask_epi8(vIgual) == 0xFFFF && vtiRegras[4][4] == tPlano.vtiTabela[4][4] &&
           tPlano.bPronto;
}

// Called when the table differs from the plan's: 0 when it holds an entry outside 0..4 (the
// rule-by-rule reading then runs, with its messages), 1 with a new plan.
[[gnu::noinline]] bool FazPlano() {
    if (!RegrasValidas()) return false;
    constexpr float kfNenhuma = -std::numeric_limits<float>::infinity();
    for (int ixP = 0; ixP <= kPosMax - kPosMin; ++ixP) {
        const float* pfP = ktGrausPos.vtf[ixP];
        for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
            LinhaPlano& t = tPlano.vttLinha[ixP][ixAcel];
            std::fill(std::begin(t.vtfMax), std::end(t.vtfMax), kfNenhuma);
            std::fill(std::begin(t.vtfUlt), std::end(t.vtfUlt), kfNenhuma);
            for (int ixPos = 0; ixPos < 5; ++ixPos) {
                const int k = vtiRegras[ixAcel][ixPos];
                t.vtfMax[k] =
                    std::max(t.vtfMax[k], pfP[ixPos]);  // a value; its zero's sign is unused
                t.vtfUlt[k] = pfP[ixPos];
            }
        }
    }
    bool vtbNomeada[5] = {false, false, false, false, false};
    for (const auto& vtiLinha : vtiRegras) {
        for (int16_t k : vtiLinha) vtbNomeada[k] = true;
    }
    tPlano.bTodas =
        std::all_of(std::begin(vtbNomeada), std::end(vtbNomeada), [](bool b) { return b; });
#if defined(SFUZZY_AVX2)
    tPlano.bAvx2 = __builtin_cpu_supports("avx2");
#else
    tPlano.bAvx2 = false;
#endif
    std::memcpy(tPlano.vtiTabela, vtiRegras, sizeof vtiRegras);
    tPlano.bPronto = true;
    return true;
}

// SF_Forca as the fast path needs it: the same double sums in the same order, for degrees between
// 0 and 1. The numerator then lies between -4000 and 18000 and the force between -4000 and
// 12000, so the truncations need no range test, and they stay in the vector unit (CVTTPD2DQ,
// CVTDQ2PD) instead of going through the integer registers. The total is above 0: each input has
// a set above 0 and every rule of a valid table names an output set.
inline int16_t ForcaRapida(float fInfBMe, float fInfMe, float fInfI, float fInfMa, float fInfBMa) {
    const double dNum =
        static_cast<double>(kvtfForca[0]) * fInfBMe + static_cast<double>(kvtfForca[1]) * fInfMe +
        static_cast<double>(kvtfForca[2]) * fInfI + static_cast<double>(kvtfForca[3]) * fInfMa +
        static_cast<double>(kvtfForca[4]) * fInfBMa;
    const double dSoma = static_cast<double>(fInfBMe) + fInfMe + fInfI + fInfMa + fInfBMa;
    const __m128d vNum = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_set_sd(dNum)));  // truncated
    return static_cast<int16_t>(_mm_cvttsd_si32(_mm_div_sd(vNum, _mm_set_sd(dSoma))));
}

[[gnu::always_inline]] inline int16_t ProcRapido(float fAcel, int16_t iPosY) {
    __m128 vA, vA4;
    GrausAcel(fAcel, vA, vA4);
    const int ixP = std::clamp(static_cast<int>(iPosY), kPosMin, kPosMax) - kPosMin;
    const float* pfP = ktGrausPos.vtf[ixP];
    const __m128 vP = _mm_load_ps(pfP);  // NG NP Z PP
    const __m128 vP4 = _mm_load_ss(pfP + 4);
    // fPertA of each row, broadcast; the lanes of vA are NP, Z, PP, NG.
    const __m128 vtvA[5] = {
        _mm_shuffle_ps(vA, vA, _MM_SHUFFLE(3, 3, 3, 3)), _mm_shuffle_ps(vA, vA, 0),
        _mm_shuffle_ps(vA, vA, _MM_SHUFFLE(1, 1, 1, 1)),
        _mm_shuffle_ps(vA, vA, _MM_SHUFFLE(2, 2, 2, 2)), _mm_shuffle_ps(vA4, vA4, 0)};

    // Rule strengths. MINPS(a, p) is a < p ? a : p, which keeps the position degree on equality
    // as the rule-by-rule reading does.
    for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
        _mm_storeu_ps(&vtfPerts[ixAcel][0], _mm_min_ps(vtvA[ixAcel], vP));
        _mm_store_ss(&vtfPerts[ixAcel][4], _mm_min_ss(vtvA[ixAcel], vP4));
    }

    // Output degrees. The reading's maximum, acc <= s ? s : acc, is MAXPS(acc, s) (x > y ? x : y),
    // and a fold of MAXPS over a sequence gives its last element equal to the largest value: the
    // value, and on a tie of zeros the sign of the last. That holds for any grouping that keeps
    // the order, so rows may be folded first and then combined in row order.
    // Within a row, min(a, p) over the rules of a set: its largest value is min(a, pmax), and
    // when that is a zero every strength of the set in the row is a zero, the last being
    // min(a, plast). MAXPS(min(a, pmax), min(a, plast)) is the first when it is larger and the
    // second otherwise, so it is the row's fold bit for bit. Sets a row does not name give -inf,
    // which every strength replaces. Held to the reading by the MatchesReading tests, with
    // tables that name each set in a single row or column so that zeros decide.
    const LinhaPlano* ptL = tPlano.vttLinha[ixP];
    __m128 vtvR[5], vtvR4[5];
    for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
        const LinhaPlano& t = ptL[ixAcel];
        const __m128 vAi = vtvA[ixAcel];
        vtvR[ixAcel] = _mm_max_ps(_mm_min_ps(vAi, _mm_load_ps(t.vtfMax)),
                                  _mm_min_ps(vAi, _mm_load_ps(t.vtfUlt)));
        vtvR4[ixAcel] = _mm_max_ss(_mm_min_ss(vAi, _mm_load_ss(&t.vtfMax[4])),
                                   _mm_min_ss(vAi, _mm_load_ss(&t.vtfUlt[4])));
    }
    // MAXPS(x, y) keeps y on a tie: the later rows stay on the right.
    const __m128 vAc =
        _mm_max_ps(_mm_max_ps(_mm_max_ps(vtvR[0], vtvR[1]), _mm_max_ps(vtvR[2], vtvR[3])), vtvR[4]);
    const __m128 vAc4 = _mm_max_ss(
        _mm_max_ss(_mm_max_ss(vtvR4[0], vtvR4[1]), _mm_max_ss(vtvR4[2], vtvR4[3])), vtvR4[4]);

    // A set no rule names (still -inf) keeps its old output degree and enters the mean with 0.
    const __m128 vNenhuma = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    const __m128 vNomeada = _mm_cmpneq_ps(vAc, vNenhuma);
    const __m128 vNomeada4 = _mm_cmpneq_ss(vAc4, vNenhuma);
    _mm_storeu_ps(vtfForcas, _mm_or_ps(_mm_and_ps(vNomeada, vAc),
                                       _mm_andnot_ps(vNomeada, _mm_loadu_ps(vtfForcas))));
    _mm_store_ss(&vtfForcas[4], _mm_or_ps(_mm_and_ps(vNomeada4, vAc4),
                                          _mm_andnot_ps(vNomeada4, _mm_load_ss(&vtfForcas[4]))));
    alignas(16) float vtfAc[4];
    _mm_store_ps(vtfAc, _mm_and_ps(vNomeada, vAc));
    return ForcaRapida(vtfAc[0], vtfAc[1], vtfAc[2], vtfAc[3],
                       _mm_cvtss_f32(_mm_and_ps(vNomeada4, vAc4)));
}

#if defined(SFUZZY_AVX2)

// ProcRapido in AVX2, the same operations on the same values in wider registers, so the same bits
// (the MatchesReading tests run on this copy where the processor has AVX2, and on ProcRapido in
// test_sfuzzy_sse2, built without this copy). What differs is only how lanes are laid out:
// - The six quotients come from two 4-wide double products, [q0 q2 q0 q4] for the rising sides
//   and [q0 q3 q1 q5] for the falling ones, and the five degrees sit in lanes 0..4 of one
//   register in set order (NG NP Z PP PG); each lane is max(0, min(rising, falling)) as in
//   GrausAcel, a shoulder's missing side being 1.
// - A row's strengths are min(fPertA, position degrees) on eight lanes, stored over the row and
//   the first three entries of the next, which the next row's store then writes; the last row
//   is stored as four and one.
// - Each row's share of the output degrees is max(min(a, vtfMax), min(a, vtfUlt)) on eight lanes
//   (lanes of sets the row does not name hold -inf in the plan), folded across rows in row order
//   as ProcRapido does.
// - The defuzzification takes the products F_k * f_k four at a time, then sums numerator and
//   total side by side in the two lanes of one register, in output order, each sum the same
//   double addition as in SF_Forca.
alignas(32) constexpr int32_t kvtiLinhaAvx2[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 2},
    {3, 3, 3, 3, 3, 3, 3, 3},
    {4, 4, 4, 4, 4, 4, 4, 4}};  // lane i everywhere, for VPERMPS
[[gnu::target("avx2"), gnu::noinline]] int16_t ProcRapidoAvx2(float fAcel, int16_t iPosY) {
    const __m256d vdA = _mm256_set1_pd(fAcel);
    const __m256d vdR =
        _mm256_setr_pd(1.0 / kdLargZ, 1.0 / kdLargNP, 1.0 / kdLargZ, 1.0 / kdLargNP);
    const __m128 vQSobe = _mm256_cvtpd_ps(
        _mm256_mul_pd(_mm256_add_pd(vdA, _mm256_setr_pd(kdZ1, kdNP1, kdZ1, kdPP1)), vdR));
    const __m128 vQDesce = _mm256_cvtpd_ps(
        _mm256_mul_pd(_mm256_add_pd(vdA, _mm256_setr_pd(kdZ1, kdNP3, kdZ3, kdPP3)), vdR));
    const __m128 vUm = _mm_set1_ps(1.0f);
    // Rising sides 1 q2 q0 q4 | q1, falling sides -q0 -q3 -q1 -q5 | 1.
    const __m256 vSobe = _mm256_set_m128(_mm_shuffle_ps(vQDesce, vQDesce, _MM_SHUFFLE(2, 2, 2, 2)),
                                         _mm_blend_ps(vQSobe, vUm, 1));
    const __m256 vDesce = _mm256_set_m128(vUm, _mm_xor_ps(vQDesce, _mm_set1_ps(-0.0f)));
    const __m256 vA = _mm256_max_ps(_mm256_setzero_ps(), _mm256_min_ps(vSobe, vDesce));

    const int ixP = std::clamp(static_cast<int>(iPosY), kPosMin, kPosMax) - kPosMin;
    const __m256 vP = _mm256_load_ps(ktGrausPos.vtf[ixP]);
    const LinhaPlano* ptL = tPlano.vttLinha[ixP];
    float* pfPerts = &vtfPerts[0][0];
    __m256 vtvR[5];
    for (int ixAcel = 0; ixAcel < 5; ++ixAcel) {
        const __m256 vAi = _mm256_permutevar8x32_ps(
            vA, _mm256_load_si256(reinterpret_cast<const __m256i*>(kvtiLinhaAvx2[ixAcel])));
        const __m256 vS = _mm256_min_ps(vAi, vP);
        if (ixAcel < 4) {
            _mm256_storeu_ps(pfPerts + 5 * ixAcel, vS);
        } else {
            _mm_storeu_ps(pfPerts + 20, _mm256_castps256_ps128(vS));
            _mm_store_ss(pfPerts + 24, _mm256_extractf128_ps(vS, 1));
        }
        const LinhaPlano& t = ptL[ixAcel];
        vtvR[ixAcel] = _mm256_max_ps(_mm256_min_ps(vAi, _mm256_load_ps(t.vtfMax)),
                                     _mm256_min_ps(vAi, _mm256_load_ps(t.vtfUlt)));
    }
    // MAXPS keeps the later row on a tie.
    __m256 vF = _mm256_max_ps(
        _mm256_max_ps(_mm256_max_ps(vtvR[0], vtvR[1]), _mm256_max_ps(vtvR[2], vtvR[3])), vtvR[4]);

    // With every set named, lanes 0..4 hold the five output degrees. Otherwise a set no rule
    // names (still -inf) keeps its old output degree and enters the mean with 0.
    if (tPlano.bTodas) [[likely]] {
        _mm_storeu_ps(vtfForcas, _mm256_castps256_ps128(vF));
        _mm_store_ss(&vtfForcas[4], _mm256_extractf128_ps(vF, 1));
    } else {
        alignas(32) float vtf[8];
        _mm256_store_ps(vtf, vF);
        for (int k = 0; k < 5; ++k) {
            if (vtf[k] != -std::numeric_limits<float>::infinity()) vtfForcas[k] = vtf[k];
        }
        vF = _mm256_and_ps(
            vF, _mm256_cmp_ps(vF, _mm256_set1_ps(-std::numeric_limits<float>::infinity()),
                              _CMP_NEQ_UQ));
    }
    const __m128 vF4 = _mm256_extractf128_ps(vF, 1);

    // [F0 f0 F1 f1 ...] pairs: numerator in lane 0, total in lane 1, summed in output order.
    const __m256d vdF = _mm256_cvtps_pd(_mm256_castps256_ps128(vF));
    const __m256d vdPr =
        _mm256_mul_pd(vdF, _mm256_setr_pd(kvtfForca[0], kvtfForca[1], kvtfForca[2], kvtfForca[3]));
    const __m256d vd02 = _mm256_unpacklo_pd(vdPr, vdF);  // F0 f0 | F2 f2
    const __m256d vd13 = _mm256_unpackhi_pd(vdPr, vdF);  // F1 f1 | F3 f3
    __m128d vdS = _mm_add_pd(_mm256_castpd256_pd128(vd02), _mm256_castpd256_pd128(vd13));
    vdS = _mm_add_pd(vdS, _mm256_extractf128_pd(vd02, 1));
    vdS = _mm_add_pd(vdS, _mm256_extractf128_pd(vd13, 1));
    const __m128d vd4 = _mm_movedup_pd(_mm_cvtss_sd(_mm_setzero_pd(), vF4));
    vdS = _mm_add_pd(vdS, _mm_mul_pd(vd4, _mm_setr_pd(kvtfForca[4], 1.0)));
    // As ForcaRapida: the numerator truncated (ROUNDPD toward zero: the same whole number as the
    // 16-bit truncation in this range, a zero's sign aside, which the quotient's truncation drops),
    // then the quotient, with no range test.
    const __m128d vNum = _mm_round_pd(vdS, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return static_cast<int16_t>(_mm_cvttsd_si32(_mm_div_sd(vNum, _mm_unpackhi_pd(vdS, vdS))));
}

#endif  // SFUZZY_AVX2

#endif  // SFUZZY_RAPIDO

}  // namespace

float SF_AcelNG(float fAcel) {
    return Grau(vttSF_ConjAcel[0], fAcel);
}
float SF_AcelNP(float fAcel) {
    return Grau(vttSF_ConjAcel[1], fAcel);
}
float SF_AcelZ(float fAcel) {
    return Grau(vttSF_ConjAcel[2], fAcel);
}
float SF_AcelPP(float fAcel) {
    return Grau(vttSF_ConjAcel[3], fAcel);
}
float SF_AcelPG(float fAcel) {
    return Grau(vttSF_ConjAcel[4], fAcel);
}

float SF_PosPneuNG(int16_t iPos) {
    return PosNG(iPos);
}
float SF_PosPneuNP(int16_t iPos) {
    return PosNP(iPos);
}
float SF_PosPneuZ(int16_t iPos) {
    return PosZ(iPos);
}
float SF_PosPneuPP(int16_t iPos) {
    return PosPP(iPos);
}
float SF_PosPneuPG(int16_t iPos) {
    return PosPG(iPos);
}

int16_t SF_Proc(float fAcel, int16_t iPosY) {
#if defined(SFUZZY_RAPIDO)
    if (!std::isnan(fAcel) && (PlanoAtual() || FazPlano())) {
#if defined(SFUZZY_AVX2)
        if (tPlano.bAvx2) return ProcRapidoAvx2(fAcel, iPosY);
#endif
        return ProcRapido(fAcel, iPosY);
    }
#endif
    return ProcLeitura(fAcel, iPosY);
}

int16_t SF_Forca(float fInfBMe, float fInfMe, float fInfI, float fInfMa, float fInfBMa) {
    // Numerator and total degree both summed in double, in output order.
    const double dNum =
        static_cast<double>(kvtfForca[0]) * fInfBMe + static_cast<double>(kvtfForca[1]) * fInfMe +
        static_cast<double>(kvtfForca[2]) * fInfI + static_cast<double>(kvtfForca[3]) * fInfMa +
        static_cast<double>(kvtfForca[4]) * fInfBMa;
    // Trap: the numerator is cut to a 16-bit integer before the division, so the force can come
    // out a unit or more nearer zero than the weighted mean (823 / 0.8235 gives 999, not 1000).
    const int16_t iNum = NUM_TruncI16(dNum);
    const double dSoma = static_cast<double>(fInfBMe) + fInfMe + fInfI + fInfMa + fInfBMa;
    // Every input has a set with a degree above 0, so only rules naming invalid output sets can
    // leave the total at 0; the neutral force then, rather than a division by zero.
    if (dSoma == 0.0) return kSF_ForcaNeutra;
    return NUM_TruncI16(iNum / dSoma);
}
