// The exported controller read back by fuzzylite's own importers (FLL, FCL, FIS) and run on the
// benchmark's input stream, against SF_Proc and the controller's membership functions, for the
// default table, random tables and tables that leave output sets unused. Then the subcommand's
// command line: outputs, errors and what is left on disk.
#include <fl/Headers.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/entradas_sfuzzy.h"
#include "exporta/exporta.h"
#include "sfuzzy/sfuzzy.h"

namespace {

namespace fs = std::filesystem;

using TABELA = std::array<int16_t, 25>;

constexpr TABELA kPadrao = {0, 2, 2, 2, 3, 3, 3, 2, 2, 3, 0, 1, 2,
                            3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4};
constexpr double kvtdForca[5] = {-4000, 1000, 2000, 3000, 12000};

void PoeTabela(const TABELA& t) {
    for (int i = 0; i < 25; ++i) vtiRegras[i / 5][i % 5] = t[i];
}

// Random tables from a fixed seed, and tables that name only some output sets.
std::vector<TABELA> Tabelas() {
    std::vector<TABELA> vt = {kPadrao};
    uint64_t l = 0x7ab1e5ULL;
    for (int n = 0; n < 6; ++n) {
        TABELA t;
        for (int16_t& k : t) {
            l = l * 6364136223846793005ULL + 1442695040888963407ULL;
            k = static_cast<int16_t>((l >> 33) % 5);
        }
        vt.push_back(t);
    }
    TABELA tSoI;
    tSoI.fill(2);  // one set only: every input gives 2000
    vt.push_back(tSoI);
    TABELA tSemExtremos = kPadrao;  // neither MME nor MMA
    for (int16_t& k : tSemExtremos) k = k == 0 ? 1 : k == 4 ? 3 : k;
    vt.push_back(tSemExtremos);
    TABELA tSoExtremos;  // MME and MMA in a checkerboard
    for (int i = 0; i < 25; ++i) tSoExtremos[i] = (i / 5 + i % 5) % 2 == 0 ? 0 : 4;
    vt.push_back(tSoExtremos);
    return vt;
}

std::string Le(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Tabela : public ::testing::Test {
  protected:
    void TearDown() override { PoeTabela(kPadrao); }
};

std::string Texto(int16_t iFormato) {
    std::string s;
    int16_t i = -1, j = -1;
    EXPECT_EQ(EXP_Texto(iFormato, s, &i, &j), 1);
    return s;
}

std::unique_ptr<fl::Engine> Importa(int16_t iFormato, const std::string& s) {
    try {
        switch (iFormato) {
            case EXP_FLL:
                return std::unique_ptr<fl::Engine>(fl::FllImporter().fromString(s));
            case EXP_FCL:
                return std::unique_ptr<fl::Engine>(fl::FclImporter().fromString(s));
            default:
                return std::unique_ptr<fl::Engine>(fl::FisImporter().fromString(s));
        }
    } catch (const std::exception& x) {
        ADD_FAILURE() << "import failed: " << x.what() << "\n" << s;
        return nullptr;
    }
}

double Processa(fl::Engine& e, double dAcel, double dPos) {
    e.getInputVariable(0)->setValue(dAcel);
    e.getInputVariable(1)->setValue(dPos);
    e.process();
    return e.getOutputVariable(0)->getValue();
}

// The accumulator of every output set in the inference SF_Proc just ran, from the strengths it
// left in vtfPerts (vtfForcas keeps stale values for sets the table does not name).
std::array<double, 5> Acumuladores() {
    std::array<double, 5> vt{};
    for (int i = 0; i < 25; ++i) {
        const int k = vtiRegras[i / 5][i % 5];
        vt[k] = std::max(vt[k], static_cast<double>(vtfPerts[i / 5][i % 5]));
    }
    return vt;
}

std::set<int> SetsUsados() {
    std::set<int> st;
    for (int i = 0; i < 25; ++i) st.insert(vtiRegras[i / 5][i % 5]);
    return st;
}

// FLL and FCL carry one rule per used output set, so fuzzylite's weighted average is the
// system's mean N / S without its two truncations: SF_Forca cuts N toward zero before dividing
// (less than 1 lost, so less than 1 / S in the quotient) and cuts the quotient (less than 1
// more). Hence |fuzzylite - SF_Proc| < 1 / S + 1. The degrees differ only by the rounding of
// SF_Proc's single-precision degrees (about 1e-7 relative), which the 1e-3 covers. Besides the
// force, each rule's firing degree must be its set's maximum strength.
void ConfereFundido(int16_t iFormato) {
    for (const TABELA& t : Tabelas()) {
        PoeTabela(t);
        const std::set<int> stUsados = SetsUsados();
        const auto pE = Importa(iFormato, Texto(iFormato));
        ASSERT_TRUE(pE);
        std::string sStatus;
        ASSERT_TRUE(pE->isReady(&sStatus)) << sStatus;
        fl::RuleBlock* pBloco = pE->getRuleBlock(0);
        ASSERT_EQ(pBloco->numberOfRules(), stUsados.size());
        EXPECT_EQ(pBloco->getConjunction()->className(), "Minimum");
        EXPECT_EQ(pBloco->getDisjunction()->className(), "Maximum");
        EXPECT_EQ(pE->getOutputVariable(0)->getDefuzzifier()->className(), "WeightedAverage");
        std::vector<int> vtSetDaRegra;
        for (std::size_t r = 0; r < pBloco->numberOfRules(); ++r) {
            fl::Rule* pR = pBloco->getRule(r);
            ASSERT_TRUE(pR->isLoaded()) << pR->getText();
            const fl::Term* pT = pR->getConsequent()->conclusions().at(0)->term;
            const int k =
                static_cast<int>(std::find(pvtcForcas, pvtcForcas + 5, pT->getName()) - pvtcForcas);
            ASSERT_TRUE(stUsados.count(k)) << pR->getText();
            vtSetDaRegra.push_back(k);
        }
        ASSERT_EQ(std::set<int>(vtSetDaRegra.begin(), vtSetDaRegra.end()), stUsados);

        double dPior = 0;
        for (const ENTRADASFUZZY& e : EntradasSfuzzy()) {
            const int16_t iForca = SF_Proc(e.fAcel, e.iPos);
            const std::array<double, 5> vtAc = Acumuladores();
            double dS = 0;
            for (double d : vtAc) dS += d;
            const double dFl = Processa(*pE, e.fAcel, e.iPos);
            const double dDif = std::fabs(dFl - iForca);
            ASSERT_LT(dDif, 1.0 / dS + 1.0 + 1e-3)
                << "(" << e.fAcel << ", " << e.iPos << "): SF_Proc " << iForca << ", fuzzylite "
                << dFl << ", total degree " << dS;
            dPior = std::max(dPior, dDif);
            for (std::size_t r = 0; r < vtSetDaRegra.size(); ++r) {
                ASSERT_NEAR(pBloco->getRule(r)->getActivationDegree(), vtAc[vtSetDaRegra[r]], 1e-6)
                    << "(" << e.fAcel << ", " << e.iPos << ") rule " << r;
            }
        }
        // The truncation is seen: the two are not simply equal everywhere.
        if (stUsados.size() > 1) {
            EXPECT_GT(dPior, 0.0);
        }
    }
}

TEST_F(Tabela, FllGivesTheSystemsForceUpToTheTruncation) {
    ConfereFundido(EXP_FLL);
}
TEST_F(Tabela, FclGivesTheSystemsForceUpToTheTruncation) {
    ConfereFundido(EXP_FCL);
}

// fuzzylite's FIS reading makes every fired rule of the 25 a term of its weighted average:
// sum(w * F) / sum(w) with w = min(acceleration degree, position degree) and F the rule's
// singleton. Computed here from the controller's own degrees.
TEST_F(Tabela, FisIsTheWeightedAverageOfTheTwentyFiveRules) {
    using Func = float (*)(float);
    using FuncP = float (*)(int16_t);
    const Func vtpA[5] = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    const FuncP vtpP[5] = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP, SF_PosPneuPG};
    for (const TABELA& t : Tabelas()) {
        PoeTabela(t);
        const auto pE = Importa(EXP_FIS, Texto(EXP_FIS));
        ASSERT_TRUE(pE);
        ASSERT_EQ(pE->getRuleBlock(0)->numberOfRules(), 25u);
        EXPECT_EQ(pE->getRuleBlock(0)->getConjunction()->className(), "Minimum");
        EXPECT_EQ(pE->getOutputVariable(0)->getAggregation()->className(), "Maximum");
        EXPECT_EQ(pE->getOutputVariable(0)->getDefuzzifier()->className(), "WeightedAverage");
        bool bDifereDoSistema = false;
        for (const ENTRADASFUZZY& e : EntradasSfuzzy()) {
            double dNum = 0, dDen = 0;
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) {
                    const double w = std::min<double>(vtpA[i](e.fAcel), vtpP[j](e.iPos));
                    dNum += w * kvtdForca[t[i * 5 + j]];
                    dDen += w;
                }
            }
            const double dFl = Processa(*pE, e.fAcel, e.iPos);
            ASSERT_NEAR(dFl, dNum / dDen, 1e-2) << "(" << e.fAcel << ", " << e.iPos << ")";
            bDifereDoSistema |= std::fabs(dFl - SF_Proc(e.fAcel, e.iPos)) > 2.0;
        }
        // Only a table naming one set gives the same mean either way.
        if (SetsUsados().size() > 1) {
            EXPECT_TRUE(bDifereDoSistema);
        }
    }
}

// Every imported term against the controller's function, bit for bit up to double rounding:
// peaks, feet, the shoulders far out, and the benchmark's inputs. FIS shoulders end at the
// declared ranges, so that reading is checked inside them.
// Clamping an input to its declared range changes no degree of the controller's own sets:
// the ranges hold every change of the shapes, so a reader that evaluates only inside them
// loses nothing.
TEST(Faixas, EverySetIsConstantBeyondTheDeclaredRanges) {
    using Func = float (*)(float);
    using FuncP = float (*)(int16_t);
    const Func vtpA[5] = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    const FuncP vtpP[5] = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP, SF_PosPneuPG};
    for (int i = 0; i < 5; ++i) {
        for (float f : {-1e6f, -1000.0f, -36.5f, -36.0f}) {
            EXPECT_EQ(vtpA[i](f), vtpA[i](static_cast<float>(kEXP_AcelMin))) << i << " " << f;
        }
        for (float f : {36.0f, 36.5f, 1000.0f, 1e6f}) {
            EXPECT_EQ(vtpA[i](f), vtpA[i](static_cast<float>(kEXP_AcelMax))) << i << " " << f;
        }
        for (int p : {-32768, -1000, -49, -48}) {
            EXPECT_EQ(vtpP[i](static_cast<int16_t>(p)), vtpP[i](kEXP_PosMin)) << i << " " << p;
        }
        for (int p : {48, 49, 1000, 32767}) {
            EXPECT_EQ(vtpP[i](static_cast<int16_t>(p)), vtpP[i](kEXP_PosMax)) << i << " " << p;
        }
    }
    // And the margin is a margin: the last change lies inside, not on the edge.
    EXPECT_NE(SF_AcelPG(27.5f), SF_AcelPG(36.0f));
    EXPECT_NE(SF_PosPneuPG(37), SF_PosPneuPG(48));
    EXPECT_LT(28, kEXP_AcelMax);
    EXPECT_LT(38, kEXP_PosMax);
}

// fuzzylite evaluates inputs beyond the declared ranges as given: FLL and FCL shoulders hold
// for ever, so the force is still the system's; a FIS shoulder ends at its outer foot, beyond
// which no set of that input holds and the output is nan.
TEST_F(Tabela, FuzzyliteOutsideTheDeclaredRanges) {
    const struct {
        double dAcel;
        int16_t iPos;
        bool bFisDefinido;
    } kCasos[] = {
        {-100, 0, true},  {0, 100, true},   {-999999, -32768, true}, {1e6, 32767, true},
        {-2e6, 0, false}, {3e6, 20, false}, {0, -32768, true},
    };
    for (int16_t iF : {EXP_FLL, EXP_FCL, EXP_FIS}) {
        const auto pE = Importa(iF, Texto(iF));
        ASSERT_TRUE(pE);
        for (const auto& c : kCasos) {
            const double dFl = Processa(*pE, c.dAcel, c.iPos);
            if (iF == EXP_FIS) {
                EXPECT_EQ(std::isnan(dFl), !c.bFisDefinido) << c.dAcel << ", " << c.iPos;
                continue;
            }
            const int16_t iForca = SF_Proc(static_cast<float>(c.dAcel), c.iPos);
            const std::array<double, 5> vtAc = Acumuladores();
            double dS = 0;
            for (double d : vtAc) dS += d;
            EXPECT_LT(std::fabs(dFl - iForca), 1.0 / dS + 1.0 + 1e-3)
                << "format " << iF << " (" << c.dAcel << ", " << c.iPos << ")";
        }
    }
}

// The sets the import recognises files by are the controller's functions, with their
// breakpoints.
TEST(Faixas, TheImportsReferenceSetsAreTheControllers) {
    using Func = float (*)(float);
    using FuncP = float (*)(int16_t);
    const Func vtpA[5] = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    const FuncP vtpP[5] = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP, SF_PosPneuPG};
    for (int16_t i = 0; i < 5; ++i) {
        for (float f = -60.0f; f <= 60.0f; f += 0.125f) {
            ASSERT_NEAR(EXP_Grau(0, i, f), vtpA[i](f), 1e-6) << pvtcConj[i] << " at " << f;
        }
        for (int p = -60; p <= 60; ++p) {
            ASSERT_NEAR(EXP_Grau(1, i, p), vtpP[i](static_cast<int16_t>(p)), 1e-6)
                << pvtcConj[i] << " at " << p;
        }
        // Each breakpoint is where the function bends: the degree is 0 or 1 there.
        for (int16_t iE = 0; iE < 2; ++iE) {
            double vtd[3];
            const int n = EXP_Quebras(iE, i, vtd);
            ASSERT_EQ(n, i == 0 || i == 4 ? 2 : 3);
            for (int k = 0; k < n; ++k) {
                const double g = EXP_Grau(iE, i, vtd[k]);
                EXPECT_TRUE(g == 0.0 || g == 1.0) << iE << " " << pvtcConj[i] << " " << vtd[k];
            }
        }
    }
    EXPECT_STREQ(EXP_NomeEntrada(0), "acel");
    EXPECT_STREQ(EXP_NomeEntrada(1), "pos");
}

TEST_F(Tabela, MembershipFunctionsAreTheControllers) {
    using Func = float (*)(float);
    using FuncP = float (*)(int16_t);
    const Func vtpA[5] = {SF_AcelNG, SF_AcelNP, SF_AcelZ, SF_AcelPP, SF_AcelPG};
    const FuncP vtpP[5] = {SF_PosPneuNG, SF_PosPneuNP, SF_PosPneuZ, SF_PosPneuPP, SF_PosPneuPG};
    std::vector<float> vtA = {-999999.0f, -1000.0f, 1000.0f, 999999.0f};
    for (float f = -60.0f; f <= 60.0f; f += 0.125f) vtA.push_back(f);
    for (const ENTRADASFUZZY& e : EntradasSfuzzy()) vtA.push_back(e.fAcel);
    std::vector<int16_t> vtP = {-32768, -1000, 1000, 32767};
    for (int p = -60; p <= 60; ++p) vtP.push_back(static_cast<int16_t>(p));

    for (int16_t iFormato : {EXP_FLL, EXP_FCL, EXP_FIS}) {
        const auto pE = Importa(iFormato, Texto(iFormato));
        ASSERT_TRUE(pE);
        ASSERT_EQ(pE->numberOfInputVariables(), 2u);
        fl::InputVariable* pA = pE->getInputVariable(0);
        fl::InputVariable* pP = pE->getInputVariable(1);
        ASSERT_EQ(pA->numberOfTerms(), 5u);
        ASSERT_EQ(pP->numberOfTerms(), 5u);
        // The declared ranges, which a viewer samples.
        EXPECT_EQ(pA->getMinimum(), kEXP_AcelMin) << "format " << iFormato;
        EXPECT_EQ(pA->getMaximum(), kEXP_AcelMax) << "format " << iFormato;
        EXPECT_EQ(pP->getMinimum(), kEXP_PosMin) << "format " << iFormato;
        EXPECT_EQ(pP->getMaximum(), kEXP_PosMax) << "format " << iFormato;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(pA->getTerm(i)->getName(), pvtcConj[i]);
            EXPECT_EQ(pP->getTerm(i)->getName(), pvtcConj[i]);
            for (float f : vtA) {
                ASSERT_NEAR(pA->getTerm(i)->membership(f), vtpA[i](f), 1e-6)
                    << "format " << iFormato << " acceleration set " << pvtcConj[i] << " at " << f;
            }
            for (int16_t p : vtP) {
                ASSERT_NEAR(pP->getTerm(i)->membership(p), vtpP[i](p), 1e-6)
                    << "format " << iFormato << " position set " << pvtcConj[i] << " at " << p;
            }
        }
        fl::OutputVariable* pF = pE->getOutputVariable(0);
        ASSERT_EQ(pF->numberOfTerms(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(pF->getTerm(k)->getName(), pvtcForcas[k]);
            EXPECT_EQ(pF->getTerm(k)->membership(0), kvtdForca[k]) << "format " << iFormato;
        }
    }
}

// ---- GNU Octave's fuzzy-logic-toolkit reading the FIS file ----

bool TemOctave() {
    static const bool b = std::system(
                              "octave-cli -q --no-init-file --eval 'pkg load fuzzy-logic-toolkit' "
                              ">/dev/null 2>&1 </dev/null") == 0;
    return b;
}

// The grid: each breakpoint of the sets, the ends of the declared ranges, and the points
// half-way between them (whole numbers for the position, which is an integer in the system).
std::vector<double> Grade(std::vector<double> vt, bool bInteiros) {
    std::sort(vt.begin(), vt.end());
    std::vector<double> vtG;
    for (std::size_t i = 0; i < vt.size(); ++i) {
        vtG.push_back(vt[i]);
        if (i + 1 < vt.size()) {
            const double d = (vt[i] + vt[i + 1]) / 2;
            vtG.push_back(bInteiros ? std::trunc(d) : d);
        }
    }
    return vtG;
}

class Octave : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!TemOctave()) GTEST_SKIP() << "octave-cli or its fuzzy-logic-toolkit not installed";
        std::string s = (fs::temp_directory_path() / "susp-octave-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(s.data()));
        d = s;
    }
    void TearDown() override {
        std::error_code ec;
        if (!d.empty()) fs::remove_all(d, ec);
        PoeTabela(kPadrao);
    }
    fs::path d;
};

// Octave aggregates the rules per output value by their maximum and takes the weighted mean of
// the values: the system's mean N / S without its truncations. The system's degrees are
// single precision (each within 2^-24 relative), Octave's double: the mean may move by at most
// 5 * 2^-24 * 16000 / S. Inputs beyond the declared range are refused by evalfis.
TEST_P(Octave, EvalfisGivesTheSystemsUntruncatedMean) {
    const TABELA t = Tabelas().at(static_cast<std::size_t>(GetParam()));
    PoeTabela(t);
    {
        std::ofstream f(d / "t.fis");
        f << Texto(EXP_FIS);
    }
    const std::vector<double> vtA =
        Grade({kEXP_AcelMin, -28, -14, -11, -6, 0, 6, 11, 14, 28, kEXP_AcelMax}, false);
    const std::vector<double> vtP =
        Grade({kEXP_PosMin, -38, -19, -9, 0, 9, 19, 38, kEXP_PosMax}, true);
    {
        std::ofstream f(d / "x.txt");
        for (double a : vtA)
            for (double p : vtP) f << a << " " << p << "\n";
    }
    {
        std::ofstream f(d / "t.m");
        f << "pkg load fuzzy-logic-toolkit\n"
             "f = readfis('t.fis');\n"
             "y = evalfis(dlmread('x.txt'), f);\n"
             "r = fopen('y.txt', 'w'); fprintf(r, '%.17g\\n', y); fclose(r);\n"
             "fora = 0;\n"
             "try evalfis(["
          << kEXP_AcelMax + 1 << " 0], f); catch fora = fora + 1; end\n"
          << "try evalfis([0 " << kEXP_PosMin - 1 << "], f); catch fora = fora + 1; end\n"
          << "r = fopen('fora.txt', 'w'); fprintf(r, '%d\\n', fora); fclose(r);\n";
    }
    const std::string sCmd =
        "cd '" + d.string() + "' && octave-cli -q --no-init-file t.m >saida.txt 2>&1 </dev/null";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << Le(d / "saida.txt");

    std::ifstream fY(d / "y.txt");
    std::size_t n = 0;
    for (double a : vtA) {
        for (double p : vtP) {
            double dOct = 0;
            ASSERT_TRUE(fY >> dOct) << "Octave gave " << n << " results";
            ++n;
            SF_Proc(static_cast<float>(a), static_cast<int16_t>(p));
            const std::array<double, 5> vtAc = Acumuladores();
            double dN = 0, dS = 0;
            for (int k = 0; k < 5; ++k) {
                dN += vtAc[k] * kvtdForca[k];
                dS += vtAc[k];
            }
            ASSERT_NEAR(dOct, dN / dS, 5 * 16000.0 / (1 << 24) / dS + 1e-9)
                << "(" << a << ", " << p << ")";
        }
    }
    double dMais = 0;
    EXPECT_FALSE(fY >> dMais) << "more results than inputs";
    EXPECT_EQ(Le(d / "fora.txt"), "2\n") << "evalfis took an input outside the range";
}

INSTANTIATE_TEST_SUITE_P(Tabelas, Octave, ::testing::Range(0, static_cast<int>(Tabelas().size())));

std::vector<std::string> Linhas(const std::string& s) {
    std::vector<std::string> vt;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) vt.push_back(l);
    return vt;
}

// The rule lines as written: lower-case keywords in FCL (fuzzylite's FCL reader loads no rule
// otherwise, silently), one rule per used set in both merged forms and none for an unused set.
TEST_F(Tabela, RuleLinesAsWritten) {
    TABELA t = kPadrao;
    for (int16_t& k : t) k = k == 4 ? 3 : k;  // MMA unused
    PoeTabela(t);
    std::vector<std::string> vtFcl, vtFll, vtFis;
    for (const std::string& l : Linhas(Texto(EXP_FCL))) {
        if (l.find("RULE ") != std::string::npos && l.find("RULEBLOCK") == std::string::npos)
            vtFcl.push_back(l);
    }
    for (const std::string& l : Linhas(Texto(EXP_FLL))) {
        if (l.rfind("  rule: ", 0) == 0) vtFll.push_back(l);
    }
    ASSERT_EQ(vtFcl.size(), 4u);
    ASSERT_EQ(vtFll.size(), 4u);
    for (const auto* pvt : {&vtFcl, &vtFll}) {
        for (const std::string& l : *pvt) {
            for (const char* pvtcMaiuscula : {"IF ", " IS ", " AND ", " OR ", " THEN "})
                EXPECT_EQ(l.find(pvtcMaiuscula), std::string::npos) << l;
            EXPECT_NE(l.find(" if "), std::string::npos) << l;
            EXPECT_NE(l.find(" then forca is "), std::string::npos) << l;
            EXPECT_EQ(l.find("is MMA"), std::string::npos) << l;
        }
    }
    // The MME rule of the default table: its two cells, in table order.
    EXPECT_EQ(vtFll[0],
              "  rule: if (acel is NG and pos is NG) or (acel is Z and pos is NG) then forca is "
              "MME");
    EXPECT_EQ(vtFcl[0],
              "    RULE 1 : if (acel is NG and pos is NG) or (acel is Z and pos is NG) then "
              "forca is MME;");
    // A set named by a single cell goes without parentheses.
    vtiRegras[2][1] = 4;
    const std::vector<std::string> vtL = Linhas(Texto(EXP_FLL));
    EXPECT_EQ(vtL.back(), "  rule: if acel is Z and pos is NP then forca is MMA");
    PoeTabela(t);

    const std::string sFcl = Texto(EXP_FCL);
    for (const char* pvtc :
         {"    ACCU : MAX;\n", "    METHOD : COGS;\n", "    AND : MIN;\n", "    OR : MAX;\n",
          "    TERM MMA := 12000;\n", "    TERM NG := (-28, 1) (-14, 0);\n",
          "    TERM PG := (9, 0) (38, 1);\n"})
        EXPECT_NE(sFcl.find(pvtc), std::string::npos) << pvtc;

    const std::string sFis = Texto(EXP_FIS);
    for (const char* pvtc :
         {"Type='sugeno'\n", "NumRules=25\n", "AndMethod='min'\n", "AggMethod='max'\n",
          "DefuzzMethod='wtaver'\n", "Range=[-36 36]\n", "Range=[-48 48]\n",
          "MF1='NG':'trapmf',[-1000001 -1000000 -28 -14]\n",
          "MF5='PG':'trapmf',[9 38 32768 32769]\n", "MF1='MME':'constant',[-4000]\n",
          "[Rules]\n1 1, 1 (1) : 1\n1 2, 3 (1) : 1\n", "5 5, 4 (1) : 1\n"})
        EXPECT_NE(sFis.find(pvtc), std::string::npos) << pvtc;
}

TEST_F(Tabela, EntryOutsideTheOutputSetsCannotBeExported) {
    for (int16_t iRuim : {int16_t(-1), int16_t(5), int16_t(7), int16_t(-32768)}) {
        PoeTabela(kPadrao);
        vtiRegras[3][2] = iRuim;
        vtiRegras[4][0] = 9;  // a later one: the first is named
        for (int16_t iFormato : {EXP_FLL, EXP_FCL, EXP_FIS}) {
            std::string s = "old";
            int16_t i = -1, j = -1;
            EXPECT_EQ(EXP_Texto(iFormato, s, &i, &j), 0);
            EXPECT_EQ(s, "");
            EXPECT_EQ(i, 3);
            EXPECT_EQ(j, 2);
        }
    }
}

#if defined(SUSP_BINARIO)

void Escreve(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

struct SAIDA {
    int iStatus;
    std::string sSaida, sErro;
};

class Comando : public Tabela {
  protected:
    void SetUp() override {
        std::string s = (fs::temp_directory_path() / "susp-exporta-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(s.data()));
        d = s;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(d, ec);
        Tabela::TearDown();
    }
    SAIDA Roda(const std::string& sArgs) {
        const std::string sCmd = "cd '" + d.string() + "' && '" SUSP_BINARIO "' export " + sArgs +
                                 " >saida.out 2>erro.out </dev/null";
        const int iSis = std::system(sCmd.c_str());
        SAIDA r{WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1, Le(d / "saida.out"), Le(d / "erro.out")};
        fs::remove(d / "saida.out");
        fs::remove(d / "erro.out");
        return r;
    }
    std::set<std::string> Arquivos() const {
        std::set<std::string> st;
        for (const auto& e : fs::directory_iterator(d)) st.insert(e.path().filename().string());
        return st;
    }
    fs::path d;
};

TEST_F(Comando, WritesEachFormatToStandardOutputOrAFile) {
    const struct {
        const char* pvtcNome;
        int16_t iFormato;
    } kFormatos[] = {{"fll", EXP_FLL}, {"fcl", EXP_FCL}, {"fis", EXP_FIS}};
    for (const auto& f : kFormatos) {
        SAIDA r = Roda(std::string("--format ") + f.pvtcNome);
        EXPECT_EQ(r.iStatus, 0) << r.sErro;
        EXPECT_EQ(r.sSaida, Texto(f.iFormato));
        EXPECT_EQ(r.sErro, "");
    }
    // A loaded table, into a file that already exists: replaced whole, nothing else left.
    TABELA t;
    for (int i = 0; i < 25; ++i) t[i] = static_cast<int16_t>((i * 7) % 5);
    std::string sArq;
    for (int i = 0; i < 25; ++i) sArq += std::to_string(t[i]) + (i % 5 == 4 ? "\r\n" : " ");
    Escreve(d / "r.txt", sArq + "60 10\r\n");
    Escreve(d / "x.fis", std::string(100000, 'x'));
    SAIDA r = Roda("--out x.fis --rules r.txt --format fis");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.sSaida, "");
    PoeTabela(t);
    EXPECT_EQ(Le(d / "x.fis"), Texto(EXP_FIS));
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"r.txt", "x.fis"}));
}

TEST_F(Comando, FailuresLeaveNothingBehind) {
    Escreve(d / "ruim.txt", "0 2 2 2 3\n3 3 2 2 3\n0 1 2 7 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
    Escreve(d / "curto.txt", "0 2 2\n");
    const struct {
        std::string sArgs;
        int iStatus;
        std::string sErro;  // a part of the message
    } kCasos[] = {
        {"--rules ruim.txt --format fll --out s.fll", 2,
         "susp: ruim.txt: regra Z,PP = 7 fora de 0 a 4: nao nomeia conjunto de saida\n"},
        {"--rules ruim.txt --format fis", 2, "regra Z,PP = 7 fora de 0 a 4"},
        {"--rules nada.txt --format fcl --out s.fcl", 1,
         "susp: nada.txt: No such file or directory\n"},
        {"--rules curto.txt --format fcl --out s.fcl", 1, "susp: curto.txt: formato invalido\n"},
        {"--format fll --out sem/dir/s.fll", 1, "susp: sem/dir/s.fll: No such file or directory"},
        {"--format xml --out s.xml", 2,
         "susp: export: --format pede fll, fcl ou fis: 'xml'\nsusp export --help\n"},
        {"--out s.fll", 2, "falta --format"},
        {"--format", 2, "susp: export: --format pede fll, fcl ou fis\nsusp export --help\n"},
        {"--format fll --verbose", 2, "susp: export: opcao invalida: --verbose\n"},
    };
    for (const auto& c : kCasos) {
        SAIDA r = Roda(c.sArgs);
        EXPECT_EQ(r.iStatus, c.iStatus) << c.sArgs;
        EXPECT_EQ(r.sSaida, "") << c.sArgs;
        EXPECT_NE(r.sErro.find(c.sErro), std::string::npos) << c.sArgs << ": " << r.sErro;
        EXPECT_EQ(Arquivos(), (std::set<std::string>{"ruim.txt", "curto.txt"})) << c.sArgs;
    }
}

TEST_F(Comando, HelpNamesTheOptionsAndFormats) {
    SAIDA r = Roda("--help");
    EXPECT_EQ(r.iStatus, 0);
    EXPECT_EQ(r.sErro, "");
    for (const char* pvtc :
         {"Uso: susp export", "--rules", "--format", "--out", "fll:", "fcl:", "fis:"})
        EXPECT_NE(r.sSaida.find(pvtc), std::string::npos) << pvtc;
}

#endif  // SUSP_BINARIO

}  // namespace
