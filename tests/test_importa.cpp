// The rule table read back from exchange files: this program's own exports of many tables, the
// files fuzzylite's writers and GNU Octave's writefis make of them (edited there), files that
// differ from the system in one place each; then `susp import` itself.
#include <fl/Headers.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exporta/exporta.h"
#include "exporta/importa.h"
#include "sfuzzy/sfuzzy.h"

namespace {

namespace fs = std::filesystem;

using TABELA = std::array<int16_t, 25>;

// Indexed as 5 * row + column, with the acel set as the row, the pos set as the column and the set
// of forca as the value 0 to 4. Index 13 is row 2, column 3, the cell Z,PP, and holds 3. Tests
// that export without calling PoeTabela first expect this table back.
constexpr TABELA kPadrao = {0, 2, 2, 2, 3, 3, 3, 2, 2, 3, 0, 1, 2,
                            3, 4, 1, 2, 2, 1, 1, 1, 2, 2, 2, 4};

// Writes the global vtiRegras, which is what Texto exports, so a test must call this before Texto
// to get a table of its own. The change lasts until the next call or the fixture's TearDown.
void PoeTabela(const TABELA& t) {
    for (int i = 0; i < 25; ++i) vtiRegras[i / 5][i % 5] = t[i];
}

// The default table, 60 random ones from a fixed seed, and tables naming one, two or all sets.
std::vector<TABELA> Tabelas() {
    // The order matters to the callers, which pick tables by index: 0 is the default, 1 to 60 are
    // random, 61 to 65 name a single set each, then the two patterns, 68 in all.
    std::vector<TABELA> vt = {kPadrao};
    uint64_t l = 0x1a9017aULL;
    for (int n = 0; n < 60; ++n) {
        TABELA t;
        for (int16_t& k : t) {
            // A linear congruential step modulo 2^64; the unsigned overflow is the modulo. The
            // value is taken from the high bits because the low bits of such a generator repeat
            // after short periods.
            l = l * 6364136223846793005ULL + 1442695040888963407ULL;
            k = static_cast<int16_t>((l >> 33) % 5);
        }
        vt.push_back(t);
    }
    for (int16_t k = 0; k < 5; ++k) {
        TABELA t;
        t.fill(k);
        vt.push_back(t);
    }
    TABELA tDuas;
    // A chessboard of the sets 0 and 4: cells that touch along a row or a column differ, so no two
    // side by side share a conclusion.
    for (int i = 0; i < 25; ++i) tDuas[i] = (i / 5 + i % 5) % 2 == 0 ? 0 : 4;
    vt.push_back(tDuas);
    TABELA tDiagonal;
    // Since 2 and 5 share no factor, each row and each column holds all five sets once: row 0 is 0
    // 2 4 1 3, row 1 is 1 3 0 2 4.
    for (int i = 0; i < 25; ++i) tDiagonal[i] = static_cast<int16_t>((i / 5 + 2 * (i % 5)) % 5);
    vt.push_back(tDiagonal);
    return vt;
}

// Exports whatever vtiRegras holds at the moment of the call. A failed export marks the test as
// failed but still returns, so the caller goes on with the text it got.
std::string Texto(int16_t iFormato) {
    std::string s;
    int16_t i = -1, j = -1;
    EXPECT_EQ(EXP_Texto(iFormato, s, &i, &j), 1);
    return s;
}

// The table a text gives, or the message with status 0.
struct LIDO {
    // 1 when the text was read, 0 when it was refused; sErro then holds the reason.
    int16_t iStatus;
    TABELA t;
    std::string sErro;
};
// Reads into a local table, so vtiRegras is left out of the result and an import cannot seem right
// just because the exported table is still loaded there.
LIDO Le(int16_t iFormato, const std::string& s) {
    LIDO r{0, {}, ""};
    int16_t vti[5][5];
    // No table holds -1, so a cell the import failed to fill cannot compare equal to the expected
    // one.
    for (auto& l : vti) std::fill(l, l + 5, int16_t{-1});
    r.iStatus = IMP_Texto(iFormato, s, vti, r.sErro);
    for (int i = 0; i < 25; ++i) r.t[i] = vti[i / 5][i % 5];
    return r;
}

// The rule table is global and outlives a test, so each test that loads another one must hand the
// default back. The tests of edited and refused files count on this: they export without loading a
// table.
class Importa : public ::testing::Test {
  protected:
    void TearDown() override { PoeTabela(kPadrao); }
};

// Indexed by the format constants, so the order must be that of EXP_FLL, EXP_FCL and EXP_FIS. The
// command tests also use the names as file extensions.
const char* const kNomes[3] = {"fll", "fcl", "fis"};

// Goes through the global table on the way out and a separate one on the way back. The first
// mismatch ends the test, naming the format.
TEST_F(Importa, ExportThenImportGivesTheSameTableForEveryTable) {
    for (const TABELA& t : Tabelas()) {
        PoeTabela(t);
        for (int16_t iF : {EXP_FLL, EXP_FCL, EXP_FIS}) {
            const LIDO r = Le(iF, Texto(iF));
            ASSERT_EQ(r.iStatus, 1) << kNomes[iF] << ": " << r.sErro;
            ASSERT_EQ(r.t, t) << kNomes[iF];
        }
    }
}

// Replaces the first occurrence only. Text that is not found fails the test: otherwise a change in
// the exporter's wording would leave a case unedited, and a case that should be read would pass
// without testing its edit.
std::string Troca(std::string s, const std::string& sDe, const std::string& sPara) {
    const std::size_t i = s.find(sDe);
    EXPECT_NE(i, std::string::npos) << sDe;
    if (i != std::string::npos) s.replace(i, sDe.size(), sPara);
    return s;
}
// Unlike Troca, it says nothing when sDe does not occur. sDe must not be empty, since an empty
// string is found at every position.
std::string TrocaTodos(std::string s, const std::string& sDe, const std::string& sPara) {
    // The search goes on after the inserted text. Changing "\n" to "\r\n" needs this: starting
    // again at the same place would find the newline just written and never end.
    for (std::size_t i = s.find(sDe); i != std::string::npos; i = s.find(sDe, i + sPara.size()))
        s.replace(i, sDe.size(), sPara);
    return s;
}

// What another tool or a hand may change without changing the controller: names, order,
// shape kinds that draw the same function, case and line ends, today's and earlier ranges.
TEST_F(Importa, EditsThatKeepTheSystemsSetsAreRead) {
    const std::string sFll = Texto(EXP_FLL), sFcl = Texto(EXP_FCL), sFis = Texto(EXP_FIS);
    // The NG and PG acceleration terms renamed to each other's names, everywhere.
    std::string sTrocaNomes = TrocaTodos(sFll, "acel is NG", "acel is XX");
    // The swap goes through the spare name XX. Changing NG to PG directly would mix the renamed
    // terms with those already called PG, and the second step could not tell them apart.
    sTrocaNomes = TrocaTodos(sTrocaNomes, "acel is PG", "acel is NG");
    sTrocaNomes = TrocaTodos(sTrocaNomes, "acel is XX", "acel is PG");
    // The term lines must change along with the rules, so that each rule still points at the same
    // function. For a moment two terms are called PG; the numbers in the next replacement, 14 28
    // and not -14 -28, pick the right one.
    sTrocaNomes = Troca(sTrocaNomes, "  term: NG Ramp -14 -28", "  term: PG Ramp -14 -28");
    sTrocaNomes = Troca(sTrocaNomes, "  term: PG Ramp 14 28", "  term: NG Ramp 14 28");
    // Every text here must still give kPadrao. The new shapes draw the old functions: Ramp -14 -28
    // is 0 at -14 and 1 from -28 down, just as a trapezoid with its left side at -inf, and Ramp 9
    // 38 is the line through (9, 0) and (38, 1).
    const struct {
        const char* pvtcCaso;
        int16_t iFormato;
        std::string sTexto;
    } kCasos[] = {
        {"names swapped with their sets", EXP_FLL, sTrocaNomes},
        {"FLL shoulders as trapezoids, points and a triangle with height 1", EXP_FLL,
         Troca(Troca(Troca(sFll, "NG Ramp -14 -28", "NG Trapezoid -inf -inf -28 -14"),
                     "PG Ramp 9 38", "PG Discrete 9 0 38 1"),
               "Z Triangle -14 0 14", "Z Triangle -14 0 14 1")},
        {"one rule per cell, with weights 1", EXP_FLL,
         [&] {
             // Keeps everything before the first rule, then writes the 25 cells out singly in
             // place of the exporter's merged rules.
             std::string s = sFll.substr(0, sFll.find("  rule:"));
             for (int i = 0; i < 25; ++i) {
                 s += std::string("  rule: if acel is ") + pvtcConj[i / 5] + " and pos is " +
                      pvtcConj[i % 5] + " then forca is " + pvtcForcas[kPadrao[i]] + " with 1.0\n";
             }
             return s;
         }()},
        {"upper-case FCL keywords, CR LF, comments", EXP_FCL,
         "(* edited *)\r\n" +
             TrocaTodos(TrocaTodos(TrocaTodos(TrocaTodos(sFcl, " if ", " IF "), " is ", " IS "),
                                   " and ", " AND "),
                        "\n", "\r\n")},
        {"FCL without ranges, the terms in another order", EXP_FCL,
         Troca(Troca(Troca(sFcl, "    RANGE := (-36 .. 36);\n", ""),
                     "    TERM NG := (-38, 1) (-9, 0);\n", ""),
               "    TERM PG := (9, 0) (38, 1);\n",
               "    TERM PG := (9, 0) (38, 1);\n    TERM NG := (-38, 1) (-9, 0);\n")},
        {"FIS with the earlier ranges and shoulders", EXP_FIS,
         Troca(Troca(Troca(Troca(sFis, "Range=[-36 36]", "Range=[-1000000 1000000]"),
                           "[-1000001 -1000000 -28 -14]", "[-1000000 -1000000 -28 -14]"),
                     "Range=[-48 48]", "Range=[-32768 32767]"),
               "[9 38 32768 32769]", "[9 38 32767 32767]")},
        {"FIS inputs in the other order", EXP_FIS,
         [&] {
             // The section headers trade numbers through the spare name InputX, while the bodies
             // stay where they are; pos is thus input 1 although its section comes second in the
             // file.
             std::string s =
                 TrocaTodos(TrocaTodos(sFis, "[Input1]", "[InputX]"), "[Input2]", "[Input1]");
             s = TrocaTodos(s, "[InputX]", "[Input2]");
             // Rules name the inputs in section order: swap the two numbers of each rule.
             std::string sR = s.substr(s.find("[Rules]\n") + 8);
             // Collects the rule lines with their first two numbers swapped: "1 4, 3 (1) : 1"
             // becomes "4 1, 3 (1) : 1". This works by character position, which holds because set
             // numbers are one digit, 1 to 5. A blank line after the rules would make substr
             // throw.
             std::string sNovo;
             std::istringstream in(sR);
             for (std::string l; std::getline(in, l);)
                 sNovo += l.substr(2, 1) + " " + l.substr(0, 1) + l.substr(3) + "\n";
             return s.substr(0, s.find("[Rules]\n") + 8) + sNovo;
         }()},
    };
    for (const auto& c : kCasos) {
        const LIDO r = Le(c.iFormato, c.sTexto);
        // Non-fatal checks, so one failing case does not hide the ones after it.
        EXPECT_EQ(r.iStatus, 1) << c.pvtcCaso << ": " << r.sErro;
        EXPECT_EQ(r.t, kPadrao) << c.pvtcCaso;
    }
}

// One change each that makes the file another controller, or no file at all: status 0, and
// the message names what differs.
TEST_F(Importa, FilesThatDifferFromTheSystemAreRefusedSayingWhere) {
    // The replacements below depend on the default table being loaded. NG,NG and Z,NG both hold 0
    // there, so the FLL export joins them with "or" in one rule, and one case can cut Z,NG out of
    // it. In the FIS text the cell NG,NG is the line "1 1, 1 (1) : 1", with sets counted from 1.
    const std::string sFll = Texto(EXP_FLL), sFcl = Texto(EXP_FCL), sFis = Texto(EXP_FIS);
    const struct {
        int16_t iFormato;
        std::string sTexto;
        const char* pvtcErro;  // a part of the message
    } kCasos[] = {
        {EXP_FLL, Troca(sFll, "Triangle -14 0 14", "Triangle -14 0 15"),
         "o conjunto Z (Triangle) da entrada acel nao e nenhum dos conjuntos de acel"},
        {EXP_FLL, Troca(sFll, "PG Ramp 9 38", "PG Ramp 9 40"), "o PG do sistema"},
        {EXP_FLL, Troca(sFll, "MA Constant 3000", "MA Constant 3500"),
         "o conjunto MA da saida forca vale 3500, nenhuma das forcas"},
        {EXP_FLL, Troca(sFll, "MA Constant 3000", "MA Triangle 2000 3000 4000"),
         "nao e um valor unico"},
        {EXP_FLL, Troca(sFll, "  term: PP Triangle -6 11 28\n", ""),
         "a entrada acel nao tem o conjunto PP (-6, 11, 28)"},
        {EXP_FLL, Troca(sFll, "Z Triangle -19 0 19", "Z Gaussian 0 8"), "e do tipo Gaussian"},
        {EXP_FLL, Troca(sFll, "then forca is MME", "then forca is MME with 0.5"), "peso 0.5"},
        {EXP_FLL, Troca(sFll, "(acel is NG and pos is NG)", "(acel is NG and pos is very NG)"),
         "modificadores"},
        {EXP_FLL, Troca(sFll, "(acel is NG and pos is NG)", "acel is NG"), "nao nomeia a entrada"},
        {EXP_FLL, Troca(sFll, " or (acel is Z and pos is NG)", ""),
         "nenhuma regra para a celula Z,NG"},
        {EXP_FLL,
         Troca(sFll, "then forca is ME\n",
               "then forca is ME\n  rule: if acel is NG and pos is NG then forca is MMA\n"),
         "a celula NG,NG conclui MMA"},
        {EXP_FLL, Troca(sFll, "InputVariable: pos", "InputVariable: pos\n  range: 1"),
         "faixa invalida"},
        {EXP_FLL, Troca(sFll, "InputVariable: acel", "InputVariable: acel\nInputVariable: z"),
         "3 entradas"},
        {EXP_FCL, Troca(sFcl, "TERM I := 2000;", "TERM I := 2001;"), "vale 2001"},
        {EXP_FCL, Troca(sFcl, "(-28, 0) (-11, 1) (6, 0)", "(-28, 0) (-10, 1) (6, 0)"),
         "o conjunto NP (Discrete) da entrada acel"},
        {EXP_FCL, Troca(sFcl, "END_RULEBLOCK", ""), "falta END_RULEBLOCK"},
        {EXP_FCL, Troca(sFcl, "then forca is MME;", "forca is MME;"), "esperava 'then'"},
        {EXP_FIS, Troca(sFis, "'constant',[12000]", "'constant',[11000]"), "vale 11000"},
        {EXP_FIS, Troca(sFis, "'trimf',[-19 0 19]", "'trimf',[-19 1 19]"),
         "o conjunto Z (trimf) da entrada pos"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1", "1 1, 1 (0.5) : 1"), "peso 0.5"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1", "1 1, 1 (1) : 2"), "regra ligada por OR"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1", "1 -1, 1 (1) : 1"), "sem negacao"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1", "1 0, 1 (1) : 1"), "sem negacao"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1\n", ""), "nenhuma regra para a celula NG,NG"},
        {EXP_FIS, Troca(sFis, "1 1, 1 (1) : 1", "1 1 1 (1) : 1"), "regra invalida"},
        {EXP_FIS, Troca(sFis, "[Rules]", "[Regras]"), "secao desconhecida"},
        {EXP_FIS, "", "o arquivo tem 0 entradas"},
    };
    for (const auto& c : kCasos) {
        const LIDO r = Le(c.iFormato, c.sTexto);
        EXPECT_EQ(r.iStatus, 0) << c.pvtcErro;
        // Compares only a part of the message, so the wording around it, such as a line number,
        // may change freely.
        EXPECT_NE(r.sErro.find(c.pvtcErro), std::string::npos)
            << "wanted: " << c.pvtcErro << "\ngot: " << r.sErro;
    }
}

// ---- Files other tools wrote ----

std::unique_ptr<fl::Engine> Motor(int16_t iFormato, const std::string& s) {
    // The importers throw on text they cannot parse. The exception becomes a test failure carrying
    // its message and a null result, which the caller must check before using the engine.
    try {
        if (iFormato == EXP_FLL)
            return std::unique_ptr<fl::Engine>(fl::FllImporter().fromString(s));
        if (iFormato == EXP_FCL)
            return std::unique_ptr<fl::Engine>(fl::FclImporter().fromString(s));
        return std::unique_ptr<fl::Engine>(fl::FisImporter().fromString(s));
    } catch (const std::exception& x) {
        ADD_FAILURE() << x.what();
        return nullptr;
    }
}

// Each export read by fuzzylite and written again by its FLL and FCL writers (and, for the 25
// rules of the FIS file, the only kind it can write, by its FIS writer): first as read, then
// with the cell Z,PP made MMA there (the FIS file's rule for it replaced; the merged rules
// rebuilt one per cell in fuzzylite's own terms).
TEST_F(Importa, FilesWrittenByFuzzyliteAreRead) {
    const std::vector<TABELA> vt = Tabelas();
    // The default table and the first seven random ones.
    for (std::size_t n = 0; n < 8; ++n) {
        TABELA t = vt[n];
        // Index 13 is the cell Z,PP and 4 is MMA. Without this, a table already holding 4 there
        // would make the edited and unedited files the same.
        if (t[13] == 4) t[13] = 1;  // so the edit changes the cell
        TABELA tEditada = t;
        tEditada[13] = 4;
        for (int16_t iF : {EXP_FLL, EXP_FCL, EXP_FIS}) {
            PoeTabela(t);
            const auto pE = Motor(iF, Texto(iF));
            ASSERT_TRUE(pE);
            // The unedited pass must come first: both passes share one engine, and the edit is
            // made in place.
            for (bool bEditado : {false, true}) {
                fl::RuleBlock* pB = pE->getRuleBlock(0);
                if (bEditado && iF == EXP_FIS) {
                    // removeRule hands the rule back to the caller, who must delete it; insertRule
                    // gives the new one to the block. The FIS file has one rule per cell in table
                    // order, so position 13 is the cell itself.
                    delete pB->removeRule(13);
                    pB->insertRule(
                        fl::Rule::parse("if acel is Z and pos is PP then forca is MMA", pE.get()),
                        13);
                } else if (bEditado) {
                    while (pB->numberOfRules() > 0) delete pB->removeRule(0);
                    // In a merged rule the cell shares its conclusion with others, so it cannot be
                    // changed alone; the block was emptied and is filled again with one rule per
                    // cell. For k = 13 the rule reads acel is Z, pos is PP, forca is MMA.
                    for (int k = 0; k < 25; ++k) {
                        pB->addRule(fl::Rule::parse(std::string("if acel is ") + pvtcConj[k / 5] +
                                                        " and pos is " + pvtcConj[k % 5] +
                                                        " then forca is " + pvtcForcas[tEditada[k]],
                                                    pE.get()));
                    }
                }
                const TABELA& tEsperada = bEditado ? tEditada : t;
                std::vector<std::pair<int16_t, std::string>> vtEscritos = {
                    {EXP_FLL, fl::FllExporter().toString(pE.get())},
                    {EXP_FCL, fl::FclExporter().toString(pE.get())}};
                if (iF == EXP_FIS)
                    vtEscritos.push_back({EXP_FIS, fl::FisExporter().toString(pE.get())});
                for (const auto& [iLido, s] : vtEscritos) {
                    const LIDO r = Le(iLido, s);
                    // The written text goes into the failure message, since it exists nowhere on
                    // disk.
                    ASSERT_EQ(r.iStatus, 1)
                        << kNomes[iF] << " -> " << kNomes[iLido] << ": " << r.sErro << "\n"
                        << s;
                    EXPECT_EQ(r.t, tEsperada) << kNomes[iF] << " -> " << kNomes[iLido];
                }
            }
        }
    }
}

// A file that does not exist gives "", the same as an empty one. Comando::Roda relies on this when
// standard output was sent somewhere other than saida.out.
std::string LeArq(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
// Replaces what the file held. The stream closes on return, so a command started afterwards sees
// all the bytes; binary mode keeps line ends as given.
void Escreve(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

// Adds a fresh folder for each test to the restoring of the rule table.
class Pasta : public Importa {
  protected:
    void SetUp() override {
        std::string s = (fs::temp_directory_path() / "susp-importa-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in s itself, so d can only be set after it.
        ASSERT_TRUE(mkdtemp(s.data()));
        d = s;
    }
    void TearDown() override {
        // The error_code form does not throw when a file cannot be removed, so the rule table is
        // still restored below.
        std::error_code ec;
        fs::remove_all(d, ec);
        // This override replaces the base class's TearDown, so it has to be called by hand;
        // otherwise the last table loaded would leak into the next test.
        Importa::TearDown();
    }
    fs::path d;
};

// Octave reads the export, one rule is edited there, and writefis writes it: the edit comes
// back, and so does everything else.
TEST_F(Pasta, FilesWrittenByOctaveAreRead) {
    // The probe loads the package too, so a missing program and a missing package both give a
    // nonzero status and skip the test. Standard input is /dev/null so that Octave cannot wait for
    // typing.
    if (std::system("octave-cli -q --no-init-file --eval 'pkg load fuzzy-logic-toolkit' "
                    ">/dev/null 2>&1 </dev/null") != 0) {
        GTEST_SKIP() << "octave-cli or its fuzzy-logic-toolkit not installed";
    }
    const std::vector<TABELA> vt = Tabelas();
    // All four tables go into one script, so Octave starts only once.
    std::string sM = "pkg load fuzzy-logic-toolkit\n";
    for (int n = 0; n < 4; ++n) {
        PoeTabela(vt[static_cast<std::size_t>(n)]);
        Escreve(d / ("t" + std::to_string(n) + ".fis"), Texto(EXP_FIS));
        // Rule 14 is the cell Z,PP; its output set made MMA (5).
        sM += "f = readfis('t" + std::to_string(n) + ".fis'); f.rule(14).consequent = 5; " +
              "writefis(f, 'o" + std::to_string(n) + ".fis');\n";
    }
    Escreve(d / "t.m", sM);
    // The script uses bare file names, so it must run inside the folder. What Octave prints is
    // kept for the failure message.
    const std::string sCmd =
        "cd '" + d.string() + "' && octave-cli -q --no-init-file t.m >saida.txt 2>&1 </dev/null";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << LeArq(d / "saida.txt");
    for (int n = 0; n < 4; ++n) {
        TABELA tEsperada = vt[static_cast<std::size_t>(n)];
        tEsperada[13] = 4;
        const std::string s = LeArq(d / ("o" + std::to_string(n) + ".fis"));
        const LIDO r = Le(EXP_FIS, s);
        ASSERT_EQ(r.iStatus, 1) << r.sErro << "\n" << s;
        EXPECT_EQ(r.t, tEsperada) << n;
    }
}

#if defined(SUSP_BINARIO)

// iStatus is the exit status, or -1 if the shell did not exit normally.
struct SAIDA {
    int iStatus;
    std::string sSaida, sErro;
};

class Comando : public Pasta {
  protected:
    // The arguments go to the shell unquoted, so one string may hold several words. With another
    // sRedir, such as an append to a file, saida.out is never made and sSaida comes back empty.
    SAIDA Roda(const std::string& sArgs, const std::string& sRedir = ">saida.out") {
        const std::string sCmd = "cd '" + d.string() + "' && '" SUSP_BINARIO "' import " + sArgs +
                                 " " + sRedir + " 2>erro.out </dev/null";
        const int iSis = std::system(sCmd.c_str());
        SAIDA r{WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1, LeArq(d / "saida.out"),
                LeArq(d / "erro.out")};
        // Both captures are removed so that Arquivos lists only the test's own files and the next
        // run cannot read old output.
        fs::remove(d / "saida.out");
        fs::remove(d / "erro.out");
        return r;
    }
    // A set, because a folder lists its entries in no fixed order. Comparing all the names also
    // shows a temporary file left behind.
    std::set<std::string> Arquivos() const {
        std::set<std::string> st;
        for (const auto& e : fs::directory_iterator(d)) st.insert(e.path().filename().string());
        return st;
    }
};

// The rules file exactly as the key "S" writes it: five rows, then 60 10 or --ground's.
std::string Regras(const TABELA& t, const char* pvtcChao) {
    // Numbers are parted by one space and every fifth ends its line, so the default table starts
    // with "0 2 2 2 3". The comparison is byte for byte.
    std::string s;
    for (int i = 0; i < 25; ++i) s += std::to_string(t[i]) + (i % 5 == 4 ? "\n" : " ");
    return s + pvtcChao + "\n";
}

TEST_F(Comando, WritesTheRulesFileToStandardOutputOrAFile) {
    // A random table rather than the default, so a command that ignored its input and wrote the
    // default rules would be noticed.
    const TABELA t = Tabelas()[3];
    PoeTabela(t);
    for (int16_t iF : {EXP_FLL, EXP_FCL, EXP_FIS}) {
        Escreve(d / (std::string("c.") + kNomes[iF]), Texto(iF));
    }
    SAIDA r = Roda("c.fll");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.sSaida, Regras(t, "60 10"));
    EXPECT_EQ(r.sErro, "");
    // The upper-case extension must select the same format.
    fs::rename(d / "c.fcl", d / "c.FCL");
    r = Roda("--ground 45,12 c.FCL");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.sSaida, Regras(t, "45 12"));
    // Into a file that exists: replaced whole, nothing left beside it.
    Escreve(d / "r.txt", std::string(5000, 'x'));
    // The old content is 5000 bytes and the new one 58 (25 digits, 25 separators, "1 32767" and a
    // newline), so a file overwritten without being shortened would fail the comparison. The
    // options here follow the input and use the form with "=".
    r = Roda("c.fis --out=r.txt --ground=1,32767");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.sSaida, "");
    EXPECT_EQ(LeArq(d / "r.txt"), Regras(t, "1 32767"));
    EXPECT_EQ(Arquivos(), (std::set<std::string>{"c.fll", "c.FCL", "c.fis", "r.txt"}));
    // What it wrote loads as a rules file: --rules of the export gives the same file back.
    const std::string sCmd = "cd '" + d.string() +
                             "' && '" SUSP_BINARIO
                             "' export --rules r.txt --format fll --out d.fll";
    ASSERT_EQ(std::system(sCmd.c_str()), 0);
    // c.fll was exported by the test itself from the same table, so equal bytes mean the rules
    // survived import, the rules file and export.
    EXPECT_EQ(LeArq(d / "d.fll"), LeArq(d / "c.fll"));
}

// A link is written through (it stays a link), a device is written, not replaced, and a path
// naming standard output writes into whatever standard output is.
TEST_F(Comando, OutputPathsThatAreNoRegularFile) {
    Escreve(d / "c.fis", Texto(EXP_FIS));
    const std::string sEsperado = Regras(kPadrao, "60 10");
    Escreve(d / "alvo.txt", "old\n");
    // The target is a relative name and resolves in the link's own folder, not in the current one.
    fs::create_symlink("alvo.txt", d / "link.txt");
    SAIDA r = Roda("c.fis --out link.txt");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_TRUE(fs::is_symlink(d / "link.txt"));
    EXPECT_EQ(LeArq(d / "alvo.txt"), sEsperado);

    r = Roda("c.fis --out /dev/null");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    struct stat tNulo;
    // Writing a temporary file and renaming it over the path would turn the device into a regular
    // file, if the user running the test may do so.
    ASSERT_EQ(stat("/dev/null", &tNulo), 0);
    EXPECT_TRUE(S_ISCHR(tNulo.st_mode));

    // A FIFO gets the bytes and stays a FIFO.
    const std::string sFifo =
        "cd '" + d.string() +
        "' && mkfifo p && { cat p > lido.txt & } && '" SUSP_BINARIO
        "' import c.fis --out p 2>erro.out; s=$?; [ $s = 0 ] || : >p; wait; exit $s";
    // Opening a FIFO for writing waits for a reader, so cat starts first, in the background. If
    // the import fails, ": >p" opens and closes the FIFO so that cat reaches its end and wait
    // returns; the shell then exits with the import's status.
    EXPECT_EQ(std::system(sFifo.c_str()), 0) << LeArq(d / "erro.out");
    struct stat tFifo;
    // lstat looks at the path itself, so a link put in the FIFO's place would not be followed.
    ASSERT_EQ(lstat((d / "p").c_str(), &tFifo), 0);
    EXPECT_TRUE(S_ISFIFO(tFifo.st_mode));
    EXPECT_EQ(LeArq(d / "lido.txt"), sEsperado);

    Escreve(d / "acumula.txt", "first\n");
    struct stat tAntes, tDepois;
    ASSERT_EQ(stat((d / "acumula.txt").c_str(), &tAntes), 0);
    r = Roda("c.fis --out /dev/stdout", ">>acumula.txt");
    EXPECT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(stat((d / "acumula.txt").c_str(), &tDepois), 0);
    // The same inode means the open file was written, not swapped for a new one. The comparison
    // below adds that the shell's append held: the first line is still there, before the rules.
    EXPECT_EQ(tAntes.st_ino, tDepois.st_ino) << "the file was replaced";
    EXPECT_EQ(LeArq(d / "acumula.txt"), "first\n" + sEsperado);
}

// Bad command lines (status 2), files that cannot be read or do not match (status 1): a
// message each, and the output named by --out is never touched.
TEST_F(Comando, FailuresTouchNoOutput) {
    Escreve(d / "c.fis", Texto(EXP_FIS));
    // The syntax stays valid and only a force is wrong, so the refusal comes from matching the
    // sets, not from parsing.
    Escreve(d / "ruim.fll", Troca(Texto(EXP_FLL), "MA Constant 3000", "MA Constant 3100"));
    // A known content, checked after every case: an output opened or emptied before the input was
    // accepted would lose it.
    Escreve(d / "s.txt", "keep\n");
    const struct {
        std::string sArgs;
        int iStatus;
        std::string sErro;  // a part of the message
    } kCasos[] = {
        {"", 2, "susp: import: falta ARQ"},
        {"c.fis c.fis --out s.txt", 2, "um arquivo so"},
        {"c.txt --out s.txt", 2, "deve terminar em .fll, .fcl ou .fis"},
        {"c.fis --out s.txt --ground", 2, "--ground pede E,V com inteiros de 1 a 32767\n"},
        {"c.fis --out s.txt --ground 0,10", 2,
         "--ground pede E,V com inteiros de 1 a 32767: '0,10'"},
        {"c.fis --out s.txt --ground 60,32768", 2,
         "--ground pede E,V com inteiros de 1 a 32767: '60,32768'"},
        {"c.fis --out s.txt --ground 60", 2, "--ground pede E,V com inteiros de 1 a 32767: '60'"},
        {"c.fis --out s.txt --frames 3", 2, "opcao invalida: --frames"},
        {"c.fis --out", 2, "--out pede um nome de arquivo"},
        {"nada.fis --out s.txt", 1, "susp: import: nada.fis: No such file or directory\n"},
        {". --out s.txt", 2, "deve terminar"},
        {"ruim.fll --out s.txt", 1, "susp: import: ruim.fll: linha "},
        {"ruim.fll", 1, "vale 3100"},
    };
    for (const auto& c : kCasos) {
        const SAIDA r = Roda(c.sArgs);
        EXPECT_EQ(r.iStatus, c.iStatus) << c.sArgs;
        EXPECT_EQ(r.sSaida, "") << c.sArgs;
        EXPECT_NE(r.sErro.find(c.sErro), std::string::npos) << c.sArgs << ": " << r.sErro;
        // Status 2 is the wrong use of the command line, and only those messages must also point
        // to the help.
        if (c.iStatus == 2) {
            EXPECT_NE(r.sErro.find("\nsusp import --help\n"), std::string::npos) << r.sErro;
        }
        EXPECT_EQ(LeArq(d / "s.txt"), "keep\n") << c.sArgs;
        EXPECT_EQ(Arquivos(), (std::set<std::string>{"c.fis", "ruim.fll", "s.txt"})) << c.sArgs;
    }
    // Standard output that cannot be written, and an input that is a folder.
    for (const char* pvtcArgs : {"--help", "c.fis"}) {
        // /dev/full accepts being opened and refuses the bytes. With buffered output the error may
        // appear only at the final flush, so the command has to check that as well, for the help
        // text too.
        const SAIDA rCheio = Roda(pvtcArgs, ">/dev/full");
        EXPECT_EQ(rCheio.iStatus, 1) << pvtcArgs;
        EXPECT_NE(rCheio.sErro.find("susp: import: saida padrao: No space left on device"),
                  std::string::npos)
            << pvtcArgs << ": " << rCheio.sErro;
    }
    // The extension is valid, so the name check passes and the failure comes from reading, with
    // status 1. The folder "." above is turned down by its name, with status 2.
    fs::create_directory(d / "pasta.fis");
    const SAIDA rPasta = Roda("pasta.fis --out s.txt");
    EXPECT_EQ(rPasta.iStatus, 1);
    EXPECT_NE(rPasta.sErro.find("susp: import: pasta.fis: Is a directory"), std::string::npos)
        << rPasta.sErro;
    EXPECT_EQ(LeArq(d / "s.txt"), "keep\n");

    // Help that was asked for is a success and goes to standard output.
    const SAIDA r = Roda("--help");
    EXPECT_EQ(r.iStatus, 0);
    for (const char* pvtc : {"Uso: susp import", "--ground", "--out", ".fll", ".fcl", ".fis"})
        EXPECT_NE(r.sSaida.find(pvtc), std::string::npos) << pvtc;
}

#endif  // SUSP_BINARIO

}  // namespace
