// The one option parser: its kinds and limits on a table of the test's own, the help and the
// manual drawn from every command's table, and then the program's command lines, one table per
// command, each row with the status and the exact lines on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "opcoes/opcoes.h"
#include "programa/programa.h"
#include "tests/cenario.h"

namespace {

namespace fs = std::filesystem;
using cenario::Diretorio;
using cenario::EscreveArquivo;
using cenario::LeArquivo;

// ---- The parser on a table of the test's own ----

struct ALVO {
    // The starting values of the numeric options -1 are outside what the parser accepts, so an
    // untouched field can be told from one that was set: 0 is a valid --jobs and also the index of
    // the first --format name.
    bool bSinal = false;
    int32_t lQuadros = -1;
    int iJobs = -1;
    uint64_t uGrande = 0;
    double dTempo = 0;
    const char* pvtcSaidaA = nullptr;
    const char* pvtcSaidaB = nullptr;
    std::vector<const char*> vtLista;
    int iEscolha = -1;
    // 7-7 marks a range that was not given; the tests ask for other seeds.
    OPC_FAIXA tFaixa{7, 7};
    OPCOESMOTOR tMotor;
    std::vector<const char*> vtOperandos;
};

// Each entry ties an option name to the field of ALVO that receives its value, through a pointer
// to member given as template argument. The limits of --time are in thousandths: 1 and 31536000000
// appear in the messages as 0.001 and 3.1536e+07. The last entry is an option that is known but
// refused with its own text.
const OPC_OPCAO vtTeste[] = {
    OPC_Sinal<&ALVO::bSinal>("--flag", "um sinal"),
    OPC_Quadros<&ALVO::lQuadros>("quadros"),
    OPC_Jobs<&ALVO::iJobs>("threads"),
    OPC_Natural64<&ALVO::uGrande>("--big", "S", "grande"),
    OPC_Decimal<&ALVO::dTempo>("--time", "S", 1, 31536000000, "segundos"),
    OPC_Saida<&ALVO::pvtcSaidaA>("--a", "ARQ", "uma saida"),
    OPC_Saida<&ALVO::pvtcSaidaB>("--b", "ARQ", "outra saida"),
    OPC_Entrada<&ALVO::vtLista>("--item", "ARQ", "repetivel"),
    OPC_Escolha<&ALVO::iEscolha>("--format", "fll|fcl|fis", "formato"),
    OPC_Sementes<&ALVO::tFaixa>("--seeds", "A-B", "chaos"),
    OPC_Chao<&ALVO::tMotor>(),
    OPC_Velocidade<&ALVO::tMotor>(),
    OPC_Semente<&ALVO::tMotor>(),
    OPC_Recusa("--rules", "nao vale aqui"),
};

// The name "teste" is what the messages carry after "susp: ". The command takes any number of
// operands, none included, so the rows below can try an option by itself.
const OPC_COMANDO tTeste = {
    "teste",
    "[opcoes] NOME...",
    nullptr,
    vtTeste,
    OPC_Conta(vtTeste),
    "NOME",
    0,
    OPC_Operandos<&ALVO::vtOperandos>(),
};

struct LIDO {
    // -1 means that the line was accepted and the command should run; 2 means that it was refused
    // and sErro holds the message.
    int iStatus;
    std::string sErro;
    ALVO t;
};

// Takes the arguments by value because argv needs writable strings. The program name is inserted
// before any pointer is taken, since growing the vector moves the strings and would leave earlier
// pointers dangling.
LIDO Le(std::vector<std::string> vtArgs) {
    vtArgs.insert(vtArgs.begin(), "teste");
    std::vector<char*> vtArgv;
    for (std::string& s : vtArgs) vtArgv.push_back(s.data());
    LIDO r;
    // Standard error is captured around the parser call alone, so sErro is exactly what OPC_Le
    // wrote.
    testing::internal::CaptureStderr();
    r.iStatus = OPC_Le(tTeste, static_cast<int>(vtArgv.size()), vtArgv.data(), &r.t);
    r.sErro = testing::internal::GetCapturedStderr();
    // The values point into vtArgs, gone at return: keep only what the rows look at.
    r.t.pvtcSaidaA = r.t.pvtcSaidaA ? "dada" : nullptr;
    r.t.vtOperandos.clear();
    return r;
}

// Each row: the arguments, the status (-1 runs) and the whole message.
TEST(Parser, KindsLimitsAndMessages) {
    // Limits are tried in pairs, the last good value and the first bad one: 2147483647 and
    // 2147483648, 4096 and 4097, 0.001 and 0.0009. The values "+5" and " 5" are there because
    // strtol would take both. --seeds 0-999999 is exactly 1000000 grounds and 0-1000000 is one too
    // many. The messages are given without the closing help line.
    const struct {
        std::vector<std::string> vtArgs;
        int iStatus;
        const char* pvtcErro;
    } kCasos[] = {
        {{"--frames", "1"}, -1, ""},
        {{"--frames=2147483647"}, -1, ""},
        {{"--frames", "0"}, 2, "susp: teste: --frames pede um inteiro de 1 a 2147483647: '0'\n"},
        {{"--frames", "2147483648"},
         2,
         "susp: teste: --frames pede um inteiro de 1 a 2147483647: '2147483648'\n"},
        {{"--frames", "+5"}, 2, "susp: teste: --frames pede um inteiro de 1 a 2147483647: '+5'\n"},
        {{"--frames", " 5"}, 2, "susp: teste: --frames pede um inteiro de 1 a 2147483647: ' 5'\n"},
        {{"--frames="}, 2, "susp: teste: --frames pede um inteiro de 1 a 2147483647: ''\n"},
        {{"--frames"}, 2, "susp: teste: --frames pede um inteiro de 1 a 2147483647\n"},
        {{"--fram", "3"}, 2, "susp: teste: opcao invalida: --fram\n"},  // never abbreviated
        {{"--frames3"}, 2, "susp: teste: opcao invalida: --frames3\n"},
        {{"-f"}, 2, "susp: teste: opcao invalida: -f\n"},
        {{"--jobs", "0"}, -1, ""},
        {{"--jobs=4096"}, -1, ""},
        {{"--jobs", "4097"}, 2, "susp: teste: --jobs pede um inteiro de 0 a 4096: '4097'\n"},
        {{"--jobs", "-1"}, 2, "susp: teste: --jobs pede um inteiro de 0 a 4096: '-1'\n"},
        {{"--big", "18446744073709551615"}, -1, ""},
        {{"--big", "18446744073709551616"},
         2,
         "susp: teste: --big pede um inteiro de 0 a 18446744073709551615: "
         "'18446744073709551616'\n"},
        {{"--time", "0.001"}, -1, ""},
        {{"--time", "0.0009"},
         2,
         "susp: teste: --time pede um decimal de 0.001 a 3.1536e+07: '0.0009'\n"},
        {{"--time", "1e3"},
         2,
         "susp: teste: --time pede um decimal de 0.001 a 3.1536e+07: '1e3'\n"},
        {{"--time", "."}, 2, "susp: teste: --time pede um decimal de 0.001 a 3.1536e+07: '.'\n"},
        {{"--flag=1"}, 2, "susp: teste: --flag nao leva valor: --flag=1\n"},
        {{"--a", ""}, 2, "susp: teste: --a pede um nome de arquivo: ''\n"},
        {{"--a", "x", "--b", "x"}, 2, "susp: teste: --a e --b no mesmo arquivo: x\n"},
        {{"--a=x", "--b=./x"}, -1, ""},  // not there: different names are different files
        {{"--a", "/dev/null", "--b", "/dev/null"}, -1, ""},  // a device takes both
        {{"--format", "fcl"}, -1, ""},
        {{"--format", "FCL"}, 2, "susp: teste: --format pede fll, fcl ou fis: 'FCL'\n"},
        {{"--format", "fl"}, 2, "susp: teste: --format pede fll, fcl ou fis: 'fl'\n"},
        {{"--seeds", "4-4"}, -1, ""},
        {{"--seeds", "4"}, -1, ""},
        {{"--seeds", "0-999999"}, -1, ""},
        {{"--seeds", "4294967295"}, -1, ""},
        {{"--seeds", "0-1000000"},
         2,
         "susp: teste: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '0-1000000'\n"},
        {{"--seeds", "5-4"},
         2,
         "susp: teste: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '5-4'\n"},
        {{"--seeds", "-3"},
         2,
         "susp: teste: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '-3'\n"},
        {{"--seeds", "1-"},
         2,
         "susp: teste: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '1-'\n"},
        {{"--ground", "1,32767"}, -1, ""},
        {{"--ground", "0,5"},
         2,
         "susp: teste: --ground pede E,V com inteiros de 1 a 32767: '0,5'\n"},
        {{"--ground", "5,32768"},
         2,
         "susp: teste: --ground pede E,V com inteiros de 1 a 32767: '5,32768'\n"},
        {{"--ground", "5"}, 2, "susp: teste: --ground pede E,V com inteiros de 1 a 32767: '5'\n"},
        {{"--speed", "500"}, -1, ""},
        {{"--speed", "501"}, 2, "susp: teste: --speed pede um inteiro de 1 a 500: '501'\n"},
        {{"--seed", "4294967295"}, -1, ""},
        {{"--seed", "4294967296"},
         2,
         "susp: teste: --seed pede um inteiro de 0 a 4294967295: '4294967296'\n"},
        {{"--rules", "r.txt"}, 2, "susp: teste: --rules nao vale aqui\n"},
        {{"--help=x"}, 2, "susp: teste: --help nao leva valor: --help=x\n"},
        {{"nome", "--", "--frames"}, -1, ""},  // after --, operands only
    };
    for (const auto& c : kCasos) {
        std::string sCaso;
        for (const std::string& a : c.vtArgs) sCaso += a + " ";
        const LIDO r = Le(c.vtArgs);
        EXPECT_EQ(r.iStatus, c.iStatus) << sCaso;
        // A refusal ends with the pointer to the help, added here so that the rows need not repeat
        // it; an accepted line must print nothing at all.
        const std::string sEsperado =
            c.iStatus == 2 ? std::string(c.pvtcErro) + "susp teste --help\n" : c.pvtcErro;
        EXPECT_EQ(r.sErro, sEsperado) << sCaso;
    }
}

// What is read lands in its field; a repeated option keeps the last value, a list all of them.
TEST(Parser, StoresEachValueInItsField) {
    // Both ways of giving a value, "--name value" and "--name=value", are mixed on purpose.
    // --frames comes twice, 9 and then 12, and --item twice, a and then b.
    const LIDO r = Le(
        {"--frames=9", "--frames",     "12",           "--item",  "a",     "--item=b",
         "--seeds",    "4-4",          "--ground=3,4", "--speed", "7",     "--seed=5",
         "--flag",     "--format=fis", "--jobs",       "0",       "--big", "18446744073709551615",
         "--time",     "2.5",          "--a",          "x.csv"});
    ASSERT_EQ(r.iStatus, -1) << r.sErro;
    EXPECT_EQ(r.t.lQuadros, 12);
    // Only the length is looked at: the strings behind the pointers belonged to Le and are gone.
    ASSERT_EQ(r.t.vtLista.size(), 2u);
    EXPECT_EQ(r.t.tFaixa.uIni, 4u);
    EXPECT_EQ(r.t.tFaixa.uFim, 4u);
    // The range includes both ends, so 4-4 is one ground and not zero.
    EXPECT_EQ(r.t.tFaixa.Chaos(), 1);
    EXPECT_EQ(r.t.tMotor.tConfig.iChaoMinComp, 3);
    EXPECT_EQ(r.t.tMotor.tConfig.iChaoVertVar, 4);
    // bChao records that --ground was given at all, apart from the two values, so a ground equal
    // to the defaults can still be told from none; below it stays false when the option is absent.
    EXPECT_TRUE(r.t.tMotor.bChao);
    EXPECT_EQ(r.t.tMotor.tConfig.iDivVel, 7);
    EXPECT_EQ(r.t.tMotor.tConfig.uSemente, 5u);
    EXPECT_TRUE(r.t.bSinal);
    // The choice is stored as its position in "fll|fcl|fis" counted from 0, so fis is 2.
    EXPECT_EQ(r.t.iEscolha, 2);
    EXPECT_EQ(r.t.iJobs, 0);
    EXPECT_EQ(r.t.uGrande, UINT64_MAX);
    EXPECT_EQ(r.t.dTempo, 2.5);
    EXPECT_STREQ(r.t.pvtcSaidaA, "dada");
    // Nothing given: the defaults stay.
    const LIDO v = Le({});
    EXPECT_EQ(v.t.lQuadros, -1);
    EXPECT_EQ(v.t.tFaixa.uIni, 7u);
    EXPECT_FALSE(v.t.tMotor.bChao);
    EXPECT_EQ(v.t.tMotor.tConfig.iDivVel, 10);
}

// Two names of one existing file are one output.
TEST(Parser, TwoNamesOfOneFileAreOneOutput) {
    Diretorio d;
    EscreveArquivo(d.Caminho() / "x", "antes\n");
    // y is a link to x. Because the file exists, the parser can see that both names lead to it,
    // unlike the pair x and ./x in the table above, which name nothing yet and are accepted.
    fs::create_symlink(d.Caminho() / "x", d.Caminho() / "y");
    const std::string sX = (d.Caminho() / "x").string(), sY = (d.Caminho() / "y").string();
    const LIDO r = Le({"--a", sX, "--b", sY});
    EXPECT_EQ(r.iStatus, 2);
    // When the names differ the message shows both, joined by " = "; when they are the same text
    // it shows the one.
    EXPECT_EQ(r.sErro, "susp: teste: --a e --b no mesmo arquivo: " + sX + " = " + sY +
                           "\nsusp teste --help\n");
    // The old content is still there, so the line was refused before either output was opened for
    // writing.
    EXPECT_EQ(LeArquivo(d.Caminho() / "x"), "antes\n");
}

// Every declared option of every command is in its help and in the manual, and its name is
// taken by the parser (help and parser come from one table).
TEST(Parser, HelpAndManualNameEveryOptionOfEveryCommand) {
    // The demo goes first because the manual call below takes the rest of the list from its second
    // entry on. The table of subcommands has no count: it ends at the entry whose name is null.
    std::vector<const OPC_COMANDO*> vtTodos = {&tPRG_Demo};
    for (const PRG_SUBCOMANDO* s = vtPRG_Subcomandos; s->pvtcNome; ++s) {
        vtTodos.push_back(s->pComando);
    }
    // The demo and at least these subcommands.
    for (const char* pvtc : {"compare", "tune", "eval", "merge", "export", "import", "plot"}) {
        // The loops below check only the commands they find, so a subcommand dropped from the
        // table would pass unnoticed without this search. The name is tested for null first
        // because the demo may have none.
        bool bAchou = false;
        for (const OPC_COMANDO* c : vtTodos)
            bAchou |= c->pvtcNome && std::strcmp(c->pvtcNome, pvtc) == 0;
        EXPECT_TRUE(bAchou) << pvtc;
    }
    char* pvtcManual = nullptr;
    size_t iTam = 0;
    FILE* pMan = open_memstream(&pvtcManual, &iTam);
    ASSERT_NE(pMan, nullptr);
    // The demo is passed by itself and the subcommands as the list after it, hence data() + 1 and
    // a count one lower.
    OPC_EscreveManual(pMan, tPRG_Demo, vtTodos.data() + 1, static_cast<int>(vtTodos.size() - 1));
    std::fclose(pMan);
    const std::string sManual(pvtcManual, iTam);
    std::free(pvtcManual);
    for (const OPC_COMANDO* c : vtTodos) {
        char* pvtc = nullptr;
        size_t n = 0;
        FILE* p = open_memstream(&pvtc, &n);
        ASSERT_NE(p, nullptr);
        OPC_Ajuda(p, *c);
        std::fclose(p);
        const std::string sAjuda(pvtc, n);
        std::free(pvtc);
        const std::string sNome = c->pvtcNome ? c->pvtcNome : "";
        // rfind with position 0 tests for a prefix: the help must begin with the usage line. For a
        // command without a name the prefix is just "Uso: susp ".
        EXPECT_EQ(sAjuda.rfind("Uso: susp " + sNome, 0), 0u) << sAjuda;
        for (int i = 0; i < c->iOpcoes; ++i) {
            const OPC_OPCAO& o = c->vtOpcoes[i];
            // Refused options are in the table to give a better message than "opcao invalida"; the
            // help is not required to list them.
            if (o.eTipo == kOPC_Recusa) continue;
            EXPECT_NE(sAjuda.find(std::string("  ") + o.pvtcNome), std::string::npos)
                << sNome << " " << o.pvtcNome;
            // In troff every '-' of an option name is written \-.
            std::string sTroff;
            for (const char* q = o.pvtcNome; *q; ++q)
                sTroff += *q == '-' ? "\\-" : std::string(1, *q);
            // The font marks on both sides make the match cover the whole name, so --seed is not
            // satisfied by the entry of --seeds. For --seed the text sought is \fB\-\-seed\fR.
            EXPECT_NE(sManual.find("\\fB" + sTroff + "\\fR"), std::string::npos)
                << sNome << " " << o.pvtcNome;
        }
        if (c->pvtcNome) {
            EXPECT_NE(sManual.find(".SH \"SUSP "), std::string::npos);
        }
    }
}

// ---- The program's command lines ----

struct SAIDA {
    // Stays -1 when the program did not end by itself, for instance when a signal killed it, so it
    // cannot be taken for an exit status.
    int iStatus = -1;
    std::string sSaida, sErro;
};

// Runs the program in d with sArgs (quoted where needed); its output is kept outside d, or
// goes where sSaida says (a redirection such as ">/dev/full").
SAIDA Executa(const Diretorio& d, const std::string& sArgs, const std::string& sSaida = "") {
    // One folder serves all the calls and is a different one from d, so the captured files do not
    // appear in the listings of d that ConfereTabela compares.
    static Diretorio tFora;
    const fs::path pSai = tFora.Caminho() / "saida", pErr = tFora.Caminho() / "erro";
    // Emptied before each run: when sSaida sends the output elsewhere the shell does not touch
    // this file, and the text of the previous run would be read as this one's.
    EscreveArquivo(pSai, "");
    // The line goes through the shell, so the rows can use quotes and redirections. Standard input
    // is /dev/null: the demo finds no keys there and eval finds no tables, and no run can stop to
    // wait for input.
    const std::string sCmd = "cd '" + d.Caminho().string() + "' && '" SUSP_BINARIO "' " + sArgs +
                             " " + (sSaida.empty() ? ">'" + pSai.string() + "'" : sSaida) + " 2>'" +
                             pErr.string() + "' </dev/null";
    const int iSis = std::system(sCmd.c_str());
    SAIDA s;
    // system returns a wait status, not the exit code, so the code has to be taken out with the
    // macros.
    s.iStatus = WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1;
    s.sSaida = LeArquivo(pSai);
    s.sErro = LeArquivo(pErr);
    return s;
}

// Sorted because a directory is listed in no fixed order, and two listings must compare equal when
// nothing changed.
std::vector<std::string> Nomes(const Diretorio& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d.Caminho())) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
}

struct LINHA {
    // Read by the shell, so '' stands for an empty argument, and a row with "--frames ''" differs
    // from one with "--frames" alone.
    const char* pvtcArgs;
    int iStatus;
    const char* pvtcErro;  // the whole of standard error; null: not looked at (a run's figures)
};

// A refused line: its status, its message and the pointer to the help, nothing on standard
// output and no file made; an accepted one runs.
void ConfereTabela(const Diretorio& d, const char* pvtcComando, const LINHA* vtLinhas, size_t n) {
    // The demo is called with an empty command name and gives "susp --help"; compare gives "susp
    // compare --help".
    const std::string sAjuda =
        std::string("susp ") + (*pvtcComando ? std::string(pvtcComando) + " " : "") + "--help\n";
    for (size_t i = 0; i < n; ++i) {
        const LINHA& l = vtLinhas[i];
        SCOPED_TRACE(l.pvtcArgs);
        // Listed anew before each row: accepted rows may leave files such as p3 or s.svg in the
        // folder, and a later refused row is judged only by what it adds itself.
        const std::vector<std::string> vtAntes = Nomes(d);
        const SAIDA s = Executa(d, l.pvtcArgs);
        EXPECT_EQ(s.iStatus, l.iStatus) << s.sErro;
        // A refusal is checked in full, with the help line added to the row's message. Other rows
        // are checked by status and, unless their message is null, by the whole of standard error,
        // which for an accepted line is empty.
        if (l.iStatus == 2) {
            EXPECT_EQ(s.sErro, std::string(l.pvtcErro) + sAjuda);
            EXPECT_EQ(s.sSaida, "");
            EXPECT_EQ(Nomes(d), vtAntes);
        } else if (l.pvtcErro) {
            EXPECT_EQ(s.sErro, l.pvtcErro);
        }
    }
}

// Gives each test a fresh folder with the files its rows name, so files left by one test are not
// seen by the next.
class Linhas : public testing::Test {
  protected:
    void SetUp() override {
        // Five rows of rules with entries from 0 to 4 and then the ground line, the six-line form
        // of a rules file.
        EscreveArquivo(d_.Caminho() / "r.txt",
                       "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
        // The same table with a single change: the 1 in the second column of the third row is a 7,
        // which names no output set.
        EscreveArquivo(d_.Caminho() / "r7.txt",
                       "0 2 2 2 3\n3 3 2 2 3\n0 7 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
        EscreveArquivo(d_.Caminho() / "t.csv", "");
    }
    Diretorio d_;
};

TEST_F(Linhas, Demo) {
    // r.txt exists, so --text r.txt and --trace ./r.txt are recognised as one file under two
    // names. The message names --trace first although --text was typed first, so its order is not
    // that of the command line. The row with repeated options shows that repetition is accepted.
    const LINHA kLinhas[] = {
        {"--headless --frames 1", 0, ""},
        {"--headless --frames=2147483647", 0, ""},  // no keys: ends at the first look for one
        {"--frames 0", 2, "susp: --frames pede um inteiro de 1 a 2147483647: '0'\n"},
        {"--frames=2147483648", 2,
         "susp: --frames pede um inteiro de 1 a 2147483647: '2147483648'\n"},
        {"--frames", 2, "susp: --frames pede um inteiro de 1 a 2147483647\n"},
        {"--frames ''", 2, "susp: --frames pede um inteiro de 1 a 2147483647: ''\n"},
        {"--frame 3", 2, "susp: opcao invalida: --frame\n"},
        {"--headless --headless --frames 4 --frames 1", 0, ""},
        {"--speed 0", 2, "susp: --speed pede um inteiro de 1 a 500: '0'\n"},
        {"--speed=501", 2, "susp: --speed pede um inteiro de 1 a 500: '501'\n"},
        {"--headless --speed 500 --seed 4294967295 --ground 32767,1 --frames 1", 0, ""},
        {"--seed -1", 2, "susp: --seed pede um inteiro de 0 a 4294967295: '-1'\n"},
        {"--ground 0,10", 2, "susp: --ground pede E,V com inteiros de 1 a 32767: '0,10'\n"},
        {"--ground=60,", 2, "susp: --ground pede E,V com inteiros de 1 a 32767: '60,'\n"},
        {"--rules ''", 2, "susp: --rules pede um nome de arquivo: ''\n"},
        {"--trace=", 2, "susp: --trace pede um nome de arquivo: ''\n"},
        {"--flat=yes", 2, "susp: --flat nao leva valor: --flat=yes\n"},
        {"--trace x --report x", 2, "susp: --trace e --report no mesmo arquivo: x\n"},
        {"--screenshot x --record x", 2, "susp: --screenshot e --record no mesmo arquivo: x\n"},
        {"--headless --text r.txt --trace ./r.txt", 2,
         "susp: --trace e --text no mesmo arquivo: ./r.txt = r.txt\n"},
        {"--keys r.txt", 2, "susp: --keys so vale com --headless\n"},
        {"--batch", 2, "susp: --batch pede --frames N\n"},
        {"--batch --frames 3 --headless", 2, "susp: --batch nao tem tela, console nem teclas\n"},
        {"comparar default", 2, "susp: subcomando desconhecido: comparar\n"},
        // The demo runs a table with an entry outside 0 ... 4 as it always has.
        {"--batch --frames=3 --rules r7.txt", 0, nullptr},
    };
    ConfereTabela(d_, "", kLinhas, std::size(kLinhas));
}

TEST_F(Linhas, Compare) {
    const LINHA kLinhas[] = {
        {"compare --frames 1 --seeds 4-4 --jobs 0 default", 0, ""},
        {"compare --frames=1 --jobs=4096 --seeds=0-1 default conventional", 0, ""},
        {"compare --frames 0 default", 2,
         "susp: compare: --frames pede um inteiro de 1 a 2147483647: '0'\n"},
        {"compare --jobs 4097 default", 2,
         "susp: compare: --jobs pede um inteiro de 0 a 4096: '4097'\n"},
        {"compare --seeds 0-1000000 default", 2,
         "susp: compare: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no "
         "maximo 1000000 chaos: '0-1000000'\n"},
        {"compare --seeds= default", 2,
         "susp: compare: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no "
         "maximo 1000000 chaos: ''\n"},
        {"compare --seed 3 --seeds 1-2 default", 2,
         "susp: compare: --seed e --seeds juntos: use um so\n"},
        {"compare", 2, "susp: compare: falta CONFIG (default, conventional ou um arquivo)\n"},
        {"compare --bogus default", 2, "susp: compare: opcao invalida: --bogus\n"},
        {"compare --jo 2 default", 2, "susp: compare: opcao invalida: --jo\n"},
        {"compare --rules r.txt default", 2,
         "susp: compare: --rules nao vale aqui: de o arquivo ou conventional como CONFIG\n"},
        {"compare --csv x --json x default", 2,
         "susp: compare: --csv e --json no mesmo arquivo: x\n"},
        {"compare --json x.json --plot x.json default", 2,
         "susp: compare: --plot pede um arquivo .png ou .svg: 'x.json'\n"},
        {"compare --csv x.svg --plot x.svg default", 2,
         "susp: compare: --csv e --plot no mesmo arquivo: x.svg\n"},
        // Shares: 1 <= I <= N <= 1000000, always with the part they write.
        {"compare --frames 1 --seeds 1-3 --shard 3/3 --part p3 default", 0, ""},
        {"compare --frames 1 --seeds 1-2 --shard=1000000/1000000 --part=p4 default", 0, ""},
        {"compare --shard 0/3 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '0/3'\n"},
        {"compare --shard 4/3 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '4/3'\n"},
        {"compare --shard 1/0 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '1/0'\n"},
        {"compare --shard 1/1000001 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '1/1000001'\n"},
        {"compare --shard 3 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '3'\n"},
        {"compare --shard=/3 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '/3'\n"},
        {"compare --shard 1/+3 --part p default", 2,
         "susp: compare: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '1/+3'\n"},
        {"compare --shard 1/3 default", 2,
         "susp: compare: --shard pede --part ARQ (onde gravar a parte)\n"},
        {"compare --part p default", 2,
         "susp: compare: --part pede --shard I/N (qual parte rodar)\n"},
        {"compare --shard 1/3 --part= default", 2,
         "susp: compare: --part pede um nome de arquivo: ''\n"},
        {"compare --shard 1/3 --part x --csv x default", 2,
         "susp: compare: --csv e --part no mesmo arquivo: x\n"},
    };
    ConfereTabela(d_, "compare", kLinhas, std::size(kLinhas));
    // A-A is one ground: the table has its row.
    const SAIDA s = Executa(d_, "compare --frames 50 --seeds 4-4 default");
    // Stops here if the run failed, since the searches in the table would only add noise; the
    // program's own message is printed instead.
    ASSERT_EQ(s.iStatus, 0) << s.sErro;
    // With a single seed the heading names that seed, and the line break before "default " ties
    // the second search to the start of a row.
    EXPECT_NE(s.sSaida.find("semente 4;"), std::string::npos) << s.sSaida;
    EXPECT_NE(s.sSaida.find("\ndefault "), std::string::npos) << s.sSaida;
}

TEST_F(Linhas, Tune) {
    // The smallest search the options allow, one frame, one training seed, one holdout seed and a
    // budget of 1, so the test is about the command line and not the search. It ends in a space so
    // that more options can be added. The two seeds must differ, because overlapping ranges are
    // refused.
    const char* kPequena = "tune --frames 1 --seeds 1-1 --holdout 2-2 --budget 1 ";
    const std::string vtOk[] = {
        std::string(kPequena) + "--out o.regras --jobs 0",
        std::string(kPequena) + "--out=o.regras --jobs=4096 --frames=1",
        std::string(kPequena) + "--out o.regras --restarts 10000",
    };
    // Each run must write its own table, so the file is removed before the next one; otherwise a
    // leftover would satisfy the check. The row with 10000 restarts shows that more searches than
    // budget are accepted.
    for (const std::string& s : vtOk) {
        const SAIDA r = Executa(d_, s);
        EXPECT_EQ(r.iStatus, 0) << s << r.sErro;
        EXPECT_TRUE(fs::exists(d_.Caminho() / "o.regras")) << s;
        fs::remove(d_.Caminho() / "o.regras");
    }
    // A share writes its part and nothing else; a share may hold no search.
    const std::string vtFatias[] = {
        std::string(kPequena) + "--restarts 3 --shard 3/3 --part o.parte",
        std::string(kPequena) + "--restarts 1 --shard=2/3 --part=o.parte --out o.regras",
    };
    // One search among 3 shares leaves share 2 empty, from floor(1/3) = 0 to floor(2/3) = 0, and
    // yet its part is written, because a merge needs to see that share. That row also gives --out,
    // which is accepted but writes nothing: the table exists only after the merge.
    for (const std::string& s : vtFatias) {
        const SAIDA r = Executa(d_, s);
        EXPECT_EQ(r.iStatus, 0) << s << r.sErro;
        EXPECT_TRUE(fs::exists(d_.Caminho() / "o.parte")) << s;
        EXPECT_FALSE(fs::exists(d_.Caminho() / "o.regras")) << s;
        fs::remove(d_.Caminho() / "o.parte");
    }
    // The ranges include both ends, so --seeds 4-4 and --holdout 4-4 overlap in one seed and are
    // refused. --time is refused with --shard, as its message says, because the parts would not
    // join. In the last row --log is named before --part although it was typed after it.
    const LINHA kLinhas[] = {
        {"tune --out o.regras --frames 0", 2,
         "susp: tune: --frames pede um inteiro de 1 a 2147483647: '0'\n"},
        {"tune --out o.regras --jobs 4097", 2,
         "susp: tune: --jobs pede um inteiro de 0 a 4096: '4097'\n"},
        {"tune --out o.regras --seeds 0-1000000", 2,
         "susp: tune: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '0-1000000'\n"},
        {"tune --out o.regras --seeds 4-4 --holdout 4-4", 2,
         "susp: tune: --holdout 4-4 se sobrepoe a --seeds 4-4\n"},
        {"tune --out o.regras --budget 0", 2,
         "susp: tune: --budget pede um inteiro de 1 a 1000000000: '0'\n"},
        {"tune --out o.regras --budget 5 --time 3", 2,
         "susp: tune: --budget e --time nao valem juntos\n"},
        {"tune --out o.regras --cost speed=1", 2,
         "susp: tune: --cost pede NOME=PESO[,NOME=PESO...], veja --help: 'speed=1'\n"},
        {"tune --out o.regras --seed 3", 2,
         "susp: tune: --seed nao vale aqui: use --seeds A-B e --holdout C-D para escolher os "
         "chaos\n"},
        {"tune --seeds 1-2", 2, "susp: tune: falta --out ARQ\n"},
        {"tune --out=", 2, "susp: tune: --out pede um nome de arquivo: ''\n"},
        {"tune --out o.regras --log o.regras", 2,
         "susp: tune: --out e --log no mesmo arquivo: o.regras\n"},
        {"tune --out o.regras --outt x", 2, "susp: tune: opcao invalida: --outt\n"},
        {"tune --out o.regras --restarts 0", 2,
         "susp: tune: --restarts pede um inteiro de 1 a 10000: '0'\n"},
        {"tune --out o.regras --restarts=10001", 2,
         "susp: tune: --restarts pede um inteiro de 1 a 10000: '10001'\n"},
        {"tune --restarts 3 --shard 0/3 --part p", 2,
         "susp: tune: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '0/3'\n"},
        {"tune --restarts 3 --shard 4/3 --part p", 2,
         "susp: tune: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '4/3'\n"},
        {"tune --restarts 3 --shard 1/0 --part p", 2,
         "susp: tune: --shard pede I/N, inteiros com 1 <= I <= N <= 1000000: '1/0'\n"},
        {"tune --restarts 3 --shard 1/3", 2,
         "susp: tune: --shard pede --part ARQ (onde gravar a parte)\n"},
        {"tune --out o.regras --part p", 2,
         "susp: tune: --part pede --shard I/N (qual parte rodar)\n"},
        {"tune --shard 1/3 --part p --time 3", 2,
         "susp: tune: --time nao vale com --shard: as partes nao se juntariam\n"},
        {"tune --shard 1/3 --part o.regras --out o.regras", 2,
         "susp: tune: --out e --part no mesmo arquivo: o.regras\n"},
        {"tune --shard 1/3 --part r.txt --log ./r.txt", 2,
         "susp: tune: --log e --part no mesmo arquivo: ./r.txt = r.txt\n"},
    };
    ConfereTabela(d_, "tune", kLinhas, std::size(kLinhas));
}

TEST_F(Linhas, Eval) {
    // The accepted rows read no table, because Executa connects standard input to /dev/null. The
    // options that would choose a table are refused with a pointer to standard input, while
    // --shard is simply unknown to this command.
    const LINHA kLinhas[] = {
        // No line on standard input: the heading alone.
        {"eval --frames 1 --jobs 0", 0, ""},
        {"eval --frames=1 --jobs=4096 --seeds=0-1 --json --speed 500 --ground 32767,1 --flat", 0,
         ""},
        {"eval --frames 0", 2, "susp: eval: --frames pede um inteiro de 1 a 2147483647: '0'\n"},
        {"eval --jobs 4097", 2, "susp: eval: --jobs pede um inteiro de 0 a 4096: '4097'\n"},
        {"eval --seeds 0-1000000", 2,
         "susp: eval: --seeds pede A-B ou A, inteiros de 0 a 4294967295 com A <= B, no maximo "
         "1000000 chaos: '0-1000000'\n"},
        {"eval --seed 3 --seeds 1-2", 2, "susp: eval: --seed e --seeds juntos: use um so\n"},
        {"eval --ground 0,10", 2,
         "susp: eval: --ground pede E,V com inteiros de 1 a 32767: '0,10'\n"},
        {"eval --rules r.txt", 2,
         "susp: eval: --rules nao vale aqui: as tabelas vem da entrada padrao\n"},
        {"eval --conventional", 2,
         "susp: eval: --conventional nao vale aqui: as tabelas vem da entrada padrao\n"},
        {"eval --json=1", 2, "susp: eval: --json nao leva valor: --json=1\n"},
        {"eval r.txt", 2, "susp: eval: argumento inesperado: r.txt\n"},
        {"eval --shard 1/2 --part p", 2, "susp: eval: opcao invalida: --shard\n"},
    };
    ConfereTabela(d_, "eval", kLinhas, std::size(kLinhas));
    const SAIDA s = Executa(d_, "eval --frames 1 --seeds 1-2");
    // With no table to evaluate the output is the heading alone, so its first columns and its last
    // one can be checked on the same text; the 7 characters taken from the end are ",error" and
    // the line break.
    EXPECT_EQ(s.sSaida.rfind("config,model,seeds,", 0), 0u) << s.sSaida;
    EXPECT_EQ(s.sSaida.substr(s.sSaida.size() - 7), ",error\n") << s.sSaida;
}

TEST_F(Linhas, Merge) {
    // A part of each kind to merge.
    ASSERT_EQ(
        Executa(d_, "compare --frames 2 --seeds 1-2 --shard 1/1 --part c.parte default").iStatus,
        0);
    // Share 1/1 is the whole task as one part, which merges by itself. Both parts are made under
    // ASSERT because nearly every row below reads one of them.
    ASSERT_EQ(Executa(d_,
                      "tune --frames 2 --seeds 1-1 --holdout 2-2 --budget 2 --restarts 2 "
                      "--shard 1/1 --part t.parte")
                  .iStatus,
              0);
    // The options that fit depend on what the parts hold: --csv, --json and --plot go with parts
    // of compare, --out and --log with parts of tune, and --out is then required. That is known
    // only after a part has been read, so these refusals need real parts in the folder.
    const LINHA kLinhas[] = {
        {"merge c.parte", 0, ""},
        {"merge c.parte --csv=m.csv --json m.json --plot m.svg", 0, ""},
        {"merge t.parte --out=m.regras --log m.log --jobs 4096", 0, ""},
        {"merge", 2, "susp: merge: falta PARTE\n"},
        {"merge --csv m.csv", 2, "susp: merge: falta PARTE\n"},
        {"merge c.parte --csv x --json x", 2, "susp: merge: --csv e --json no mesmo arquivo: x\n"},
        {"merge t.parte --out x --log x", 2, "susp: merge: --out e --log no mesmo arquivo: x\n"},
        {"merge c.parte --plot x.jpg", 2,
         "susp: merge: --plot pede um arquivo .png ou .svg: 'x.jpg'\n"},
        {"merge c.parte --jobs 4097", 2,
         "susp: merge: --jobs pede um inteiro de 0 a 4096: '4097'\n"},
        {"merge t.parte --out=", 2, "susp: merge: --out pede um nome de arquivo: ''\n"},
        {"merge c.parte --shard 1/2", 2, "susp: merge: opcao invalida: --shard\n"},
        {"merge c.parte --out x.regras", 2,
         "susp: merge: partes de compare: --out e --log nao valem\n"},
        {"merge t.parte --out x.regras --csv x.csv", 2,
         "susp: merge: partes de tune: --csv, --json e --plot nao valem\n"},
        {"merge t.parte", 2, "susp: merge: partes de tune pedem --out ARQ\n"},
    };
    ConfereTabela(d_, "merge", kLinhas, std::size(kLinhas));
}

TEST_F(Linhas, Plot) {
    // Rows cover the three kinds of mistake: a chart type that is missing or unknown, an output
    // whose ending is neither .png nor .svg, and options or operands that do not fit the type.
    // --rules is known to plot but refused for sets, with a message different from that of --zoom,
    // which is unknown everywhere.
    const LINHA kLinhas[] = {
        {"plot sets --out=s.svg", 0, ""},
        {"plot --out s.svg sets", 0, ""},  // options and operands in any order
        {"plot", 2, "susp: plot: falta o tipo de grafico (surface, sets ou run)\n"},
        {"plot bolha --out s.png", 2, "susp: plot: tipo de grafico desconhecido: bolha\n"},
        {"plot sets", 2, "susp: plot: falta --out ARQ.png ou --out ARQ.svg\n"},
        {"plot sets --out s.jpg", 2,
         "susp: plot: --out pede um arquivo .png ou .svg (use .png ou .svg): 's.jpg'\n"},
        {"plot sets --out", 2,
         "susp: plot: --out pede um arquivo .png ou .svg (use .png ou .svg)\n"},
        {"plot sets --rules r.txt --out s.png", 2,
         "susp: plot: opcao invalida para plot sets: --rules\n"},
        {"plot run --out s.png", 2, "susp: plot: plot run pede um traco: TRACO.csv\n"},
        {"plot run t.csv t.csv --out s.png", 2, "susp: plot: argumento a mais: t.csv\n"},
        {"plot sets t.csv --out s.png", 2, "susp: plot: plot sets nao leva traco: t.csv\n"},
        {"plot surface --zoom 2 --out s.png", 2, "susp: plot: opcao invalida: --zoom\n"},
    };
    ConfereTabela(d_, "plot", kLinhas, std::size(kLinhas));
    fs::remove(d_.Caminho() / "s.svg");
}

TEST_F(Linhas, Export) {
    // The accepted rows give no --out, so the result goes to standard output and the folder stays
    // as it was; the rows check status and standard error. The format names have the same limits
    // as in the parser's own table.
    const LINHA kLinhas[] = {
        {"export --format=fis", 0, ""},
        {"export --format fll --rules=r.txt", 0, ""},
        {"export", 2, "susp: export: falta --format\n"},
        {"export --format", 2, "susp: export: --format pede fll, fcl ou fis\n"},
        {"export --format=", 2, "susp: export: --format pede fll, fcl ou fis: ''\n"},
        {"export --format xml", 2, "susp: export: --format pede fll, fcl ou fis: 'xml'\n"},
        {"export --form fis", 2, "susp: export: opcao invalida: --form\n"},
        {"export --format fis extra", 2, "susp: export: argumento inesperado: extra\n"},
        {"export --format fis --out ''", 2, "susp: export: --out pede um nome de arquivo: ''\n"},
    };
    ConfereTabela(d_, "export", kLinhas, std::size(kLinhas));
}

// Every subcommand refuses a table with an entry outside 0 ... 4 before any work: one message
// naming the file and the rule, status 2, no output.
TEST_F(Linhas, EverySubcommandRefusesATableOutsideTheSets) {
    // The mistake is in the file and not on the command line, so the message names no subcommand
    // and has no pointer to the help. For that reason these lines are not run through
    // ConfereTabela, which expects that pointer after each status 2.
    const char* kMensagem =
        "susp: r7.txt: regra Z,NP = 7 fora de 0 a 4: nao nomeia conjunto de saida\n";
    // Each line also asks for an output file, so the comparison of the folder before and after can
    // show that none was made. In compare the good configuration comes first, and the bad one must
    // still stop it before it writes.
    for (const char* pvtc :
         {"compare --csv c.csv default r7.txt", "tune --rules r7.txt --out c.csv",
          "plot surface --rules r7.txt --out c.png",
          "export --rules r7.txt --format fll --out c.fll"}) {
        SCOPED_TRACE(pvtc);
        const std::vector<std::string> vtAntes = Nomes(d_);
        const SAIDA s = Executa(d_, pvtc);
        EXPECT_EQ(s.iStatus, 2);
        EXPECT_EQ(s.sErro, kMensagem);
        EXPECT_EQ(s.sSaida, "");
        EXPECT_EQ(Nomes(d_), vtAntes);
    }
}

// --help and --version of the program and of every subcommand: the text and status 0, or, when
// standard output cannot be written (a full device, a closed descriptor), a message and status 1.
TEST(Ajuda, HelpAndVersionSayWhenStandardOutputFails) {
    Diretorio d;
    // Each name ends in a space so that the option can follow directly; the empty one is the
    // program itself.
    for (const char* pvtcCmd : {"", "compare ", "tune ", "eval ", "merge ", "plot ", "export "}) {
        for (const char* pvtcOpcao : {"--help", "--version"}) {
            const std::string sArgs = std::string(pvtcCmd) + pvtcOpcao;
            SCOPED_TRACE(sArgs);
            const SAIDA s = Executa(d, sArgs);
            EXPECT_EQ(s.iStatus, 0);
            EXPECT_EQ(s.sErro, "");
            if (std::string(pvtcOpcao) == "--version") {
                // The version is the same single line for the program and for each subcommand.
                EXPECT_EQ(s.sSaida, std::string(pvtcOPC_Versao) + "\n");
            } else {
                EXPECT_EQ(s.sSaida.rfind("Uso: susp " + std::string(pvtcCmd), 0), 0u);
            }
            // Turns the trailing space into ": ", so "susp: compare " becomes "susp: compare: ";
            // the program itself keeps plain "susp: ".
            std::string sPrefixo = "susp: " + std::string(pvtcCmd);
            if (*pvtcCmd) sPrefixo.replace(sPrefixo.size() - 1, 1, ": ");
            // /dev/full opens normally and fails on writing. A text this short may sit in the
            // stream's buffer until it is flushed, so the error is seen only if the flush is
            // checked as well.
            const SAIDA f = Executa(d, sArgs, ">/dev/full");
            EXPECT_EQ(f.iStatus, 1);
            EXPECT_EQ(f.sErro, sPrefixo + "saida padrao: No space left on device\n");
            // The shell closes descriptor 1 before the program starts, which gives a different
            // system error from the full device.
            const SAIDA c = Executa(d, sArgs, ">&-");
            EXPECT_EQ(c.iStatus, 1);
            EXPECT_EQ(c.sErro, sPrefixo + "saida padrao: Bad file descriptor\n");
        }
    }
}

// tune, and the merge of its shares, whose report cannot be written say so (the table is
// written first).
TEST(Ajuda, TuneSaysWhenItsReportCannotBeWritten) {
    Diretorio d;
    const char* kTune = "tune --frames 1 --seeds 1-1 --holdout 2-2 --budget 1 ";
    // Made with the same settings as the direct run, so both rows finish the same small search,
    // one directly and one from its part.
    ASSERT_EQ(Executa(d, std::string(kTune) + "--shard 1/1 --part t.parte").iStatus, 0);
    const struct {
        std::string sArgs;
        const char* pvtcComando;
    } kCasos[] = {{std::string(kTune) + "--out o.regras", "tune"},
                  {"merge t.parte --out o.regras", "merge"}};
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.sArgs);
        // Both rows write the same name; without the removal the table of the first would satisfy
        // the check of the second.
        fs::remove(d.Caminho() / "o.regras");
        const std::string& sArgs = c.sArgs;
        const SAIDA s = Executa(d, sArgs, ">/dev/full");
        EXPECT_EQ(s.iStatus, 1);
        // Searched for and not compared whole, so other lines on standard error do not disturb the
        // check. The message must also say that the table was saved, since status 1 alone would
        // suggest that the work was lost.
        EXPECT_NE(s.sErro.find("susp: " + std::string(c.pvtcComando) +
                               ": saida padrao: No space left on device (a tabela foi gravada "
                               "em o.regras)\n"),
                  std::string::npos)
            << s.sErro;
        EXPECT_TRUE(fs::exists(d.Caminho() / "o.regras"));
    }
}

// Every command finds the sprites the same way: from an empty working folder, the program's data
// folders serve the window, the headless run, the batch, compare and tune alike.
TEST(Dados, EveryCommandFindsTheSpritesFromAnyFolder) {
    // The folder starts empty and Executa changes into it before running, so the sprites cannot
    // come from the working folder.
    Diretorio d;
    for (const char* pvtc :
         {"--headless --frames 2", "--batch --frames 2 --report r.json",
          "compare --frames 2 default",
          "tune --frames 2 --seeds 1-1 --holdout 2-2 --budget 1 --out o.regras"}) {
        SCOPED_TRACE(pvtc);
        const SAIDA s = Executa(d, pvtc);
        EXPECT_EQ(s.iStatus, 0) << s.sErro;
        // Checked apart from the status, so that a run that could not open a file but still ended
        // with 0 would fail here.
        EXPECT_EQ(s.sErro.find("nao pode ser aberto"), std::string::npos) << s.sErro;
    }
    EXPECT_TRUE(fs::exists(d.Caminho() / "r.json"));
    EXPECT_TRUE(fs::exists(d.Caminho() / "o.regras"));
    // The sprites were read where they are and not copied into the working folder.
    EXPECT_FALSE(fs::exists(d.Caminho() / "pneu0.bmp"));
}

// "One per processor" is the processors this process may run on.
TEST(Processadores, JobsZeroCountsTheProcessorsThisProcessMayUse) {
    cpu_set_t t;
    // The expected count comes from the mask the system gives this process and not from the number
    // of processors installed, which can be larger in a container or under taskset.
    ASSERT_EQ(sched_getaffinity(0, sizeof t, &t), 0);
    EXPECT_EQ(PLT_Processadores(), CPU_COUNT(&t));
    // Under a narrower affinity the count follows it.
    cpu_set_t tUm;
    CPU_ZERO(&tUm);
    // Takes the lowest processor the process may already use. Number 0 may be outside the mask,
    // and asking for a processor that is not allowed can fail. The search ends because a running
    // process has at least one.
    int iPrimeiro = 0;
    while (!CPU_ISSET(iPrimeiro, &t)) ++iPrimeiro;
    CPU_SET(iPrimeiro, &tUm);
    ASSERT_EQ(sched_setaffinity(0, sizeof tUm, &tUm), 0);
    // EXPECT and not ASSERT, so that a wrong count still reaches the next line, which gives the
    // full mask back; without it the tests that follow in this process, and the programs they
    // start, would stay on one processor.
    EXPECT_EQ(PLT_Processadores(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof t, &t), 0);
}

}  // namespace
