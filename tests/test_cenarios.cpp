// Scenario runs of the program: a small script, then what the system must show, worked out from
// its rules (start values, the tick clock, the first ground and the default rule table).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "cenario.h"

using cenario::Diretorio;
using cenario::Roda;
using cenario::Rodada;

namespace {

constexpr uint32_t kBranco = 0xFFFFFF, kPreto = 0x000000, kVermelho = 0xAA0000, kCinza = 0xAAAAAA;

// Tick n of the virtual clock, as the trace must show it.
long TempoDoTique(long n) {
    return 1000000000L + (n * 6553600L / 1193182L) / 100;
}
long MiliDoTique(long n) {
    return (n * 6553600L / 1193182L) % 100 * 10;
}

// The first frame of every run: tick 1 (the reading of tick 0 shows millitm 0, the start value
// of sMiliAnterior, so the clock is read again). Ground 300 under the whole wheel (38 x 38): the
// centre column binds with a half-chord of 19, so iPosY = 300 - 19 - 19 = 262, and the load is
// placed 58 rows above it. SF_Proc(0, 0) gives the neutral force 2000. Five columns scroll.
TEST(Cenario, FirstFrameThenWaitsForAKey) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, nullptr);
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 1u);
    const char* kEsperado[][2] = {{"frame", "1"},
                                  {"time", "1000000000"},
                                  {"millitm", "50"},
                                  {"iDifInst", "50"},
                                  {"iInstante", "11"},
                                  {"iPosY", "262"},
                                  {"iPosYCarga", "204"},
                                  {"iPosPneu", "0"},
                                  {"iVel", "0"},
                                  {"fAcel", "0"},
                                  {"fAcelFinal", "0"},
                                  {"fVelCarga", "0"},
                                  {"iForcaSusp", "2000"},
                                  {"fAmpAmort", "0"},
                                  {"fAAnterior", "0"},
                                  {"fPhiAmort", "0"},
                                  {"lTZeroAmort", "1000000000"},
                                  {"iTipoSusp", "0"},
                                  {"iDivVel", "10"},
                                  {"iIrregular", "1"},
                                  {"ixInicioChao", "5"},
                                  {"ixInicioOscil", "1"},
                                  {"cor", "4"}};
    for (const auto& c : kEsperado) EXPECT_EQ(r.Campo(1, c[0]), c[1]) << c[0];

    // Paused from the start, but "PAUSA" is only ever written by the key.
    EXPECT_EQ(r.Linha(1), "");
    EXPECT_EQ(r.Linha(2), "");
}

TEST(Cenario, PanelOfTheFirstFrame) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, nullptr);
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    // Position 0 has a negative-zero NP degree, so the whole NP column shows -0.0; the
    // acceleration 0 has degree 6/17 in NP and PP, 1 in Z.
    const char* kPainel[] = {
        "Regras:",
        "   \\ NG | NP | Z  | PP | PG  pos",
        " NG|+0.0|-0.0|+0.0|+0.0|+0.0",
        " NP|+0.0|-0.0|+0.4|+0.0|+0.0",
        "  Z|+0.0|-0.0|+1.0|+0.0|+0.0",
        " PP|+0.0|-0.0|+0.4|+0.0|+0.0",
        " PG|+0.0|-0.0|+0.0|+0.0|+0.0",
        "PC=0, aC=0.000, vC=0.000, f=2000, aP=0.000, vP=0, dt=0.050",
        "Forcas: +0.0 +0.0 +1.0 +0.0 +0.0",
        "Var. vert. solo:  10, espaco estavel min.:  60",
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.Linha(20 + i), kPainel[i]) << "row " << 20 + i;
    for (int i = 3; i <= 19; ++i) EXPECT_EQ(r.Linha(i), "") << "row " << i;
}

TEST(Cenario, StepAndPause) {
    Diretorio d;
    d.ComSprites();
    // "s" releases exactly one frame; then "p" runs until the key at tick 20, read by frame
    // 20's command step (one clock reading per running frame), which pauses.
    Rodada r = Roda(d, "0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 2u);
    EXPECT_EQ(r.Linha(1), "STEP");
    EXPECT_EQ(r.Campo(2, "millitm"), "100");
    EXPECT_EQ(r.Campo(2, "iDifInst"), "50");
    EXPECT_EQ(r.Campo(2, "ixInicioChao"), "10");
    EXPECT_EQ(r.Campo(2, "ixInicioOscil"), "2");

    r = Roda(d, "0 p\n20 p\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Quadros(), 20u);
    EXPECT_EQ(r.Linha(1), "PAUSA");
}

TEST(Cenario, RunningFramesFollowTheTickClock) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 p\n99999 q\n", {"--frames", "1200"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 1200u);
    long lCabeca = 0;
    for (size_t k = 1; k <= r.Quadros(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // Running, each frame reads the clock once: frame k is tick k.
        ASSERT_EQ(r.Inteiro(k, "time"), TempoDoTique(long(k)));
        ASSERT_EQ(r.Inteiro(k, "millitm"), MiliDoTique(long(k)));
        const long lDif = r.Inteiro(k, "iDifInst");
        ASSERT_TRUE(lDif == 50 || lDif == 60);
        ASSERT_EQ(r.Inteiro(k, "iInstante"), long(10 + k) % 3200);
        ASSERT_EQ(r.Inteiro(k, "ixInicioOscil"), long(k) % 300);
        lCabeca = (lCabeca + lDif / 10) % 640;
        ASSERT_EQ(r.Inteiro(k, "ixInicioChao"), lCabeca);
        // The load never leaves its travel, and a blue sample means it sat on a stop.
        const long lDist = r.Inteiro(k, "iPosY") - r.Inteiro(k, "iPosYCarga");
        ASSERT_GE(lDist, 20);
        ASSERT_LE(lDist, 96);
        const long lCor = r.Inteiro(k, "cor");
        ASSERT_TRUE(lCor == 4 || (lCor == 1 && (lDist == 20 || lDist == 96)));
        // The wheel rests on ground rows 200..300.
        ASSERT_GE(r.Inteiro(k, "iPosY"), 200 - 38);
        ASSERT_LE(r.Inteiro(k, "iPosY"), 262);
        ASSERT_EQ(r.Campo(k, "fAAnterior"), r.Campo(k, "fAmpAmort"));
        if (k > 1) {
            // The fuzzy position input is measured from the previous frame's load row.
            ASSERT_EQ(r.Inteiro(k, "iPosPneu"),
                      r.Inteiro(k, "iPosY") - r.Inteiro(k - 1, "iPosYCarga") - 58);
        }
    }
    // 1200 frames scroll the ground about 6000 columns: the first step up (to row 290, at
    // element 540) has long reached the wheel.
    bool bSubiu = false;
    for (size_t k = 1; k <= r.Quadros(); ++k) bSubiu |= r.Inteiro(k, "iPosY") < 262;
    EXPECT_TRUE(bSubiu);
}

TEST(Cenario, AFarEventWhilePausedIsReachedAtOnce) {
    // Paused at tick 1 until tick 2000000000: the wait's last reading is that tick, so the
    // frame released then reads tick 2000000001 and measures one tick from it.
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 p\n1 p\n2000000000 p\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 3u);
    EXPECT_EQ(r.Inteiro(3, "time"), 1109850802);  // h = 2000000001 * 6553600 / 1193182
    EXPECT_EQ(r.Inteiro(3, "millitm"), 360);
    EXPECT_EQ(r.Inteiro(3, "iDifInst"), 60);  // from 300, the reading of tick 2000000000
    EXPECT_EQ(r.Inteiro(2, "millitm"), 100);  // tick 2
}

TEST(Cenario, ConventionalModelShowsItsPanel) {
    Diretorio d;
    d.ComSprites();
    // Frame 2 under the damped oscillation: the wheel has not moved and the amplitude is 0.
    Rodada r = Roda(d, "0 t\n0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 2u);
    EXPECT_EQ(r.Campo(2, "iTipoSusp"), "1");
    EXPECT_EQ(r.Campo(2, "iPosPneu"), "0");
    EXPECT_EQ(r.Campo(2, "iPosYCarga"), "204");
    EXPECT_EQ(r.Linha(27), "PC=0.000000, amp=0.000000, dt=0.050000");
    EXPECT_EQ(r.Linha(28), "");  // the forces line is blanked
    EXPECT_EQ(r.Linha(29), "Var. vert. solo:  10, espaco estavel min.:  60");
    EXPECT_EQ(r.Linha(22), " NG|+0.0|-0.0|+0.0|+0.0|+0.0");  // the old matrix stays
    EXPECT_EQ(r.Linha(1), "STEP");

    // Running under it: the wheel displacement is this frame's row change, and the oscillation
    // restarts at each stop with amplitude 38.
    r = Roda(d, "0 t\n0 p\n99999 q\n", {"--frames", "1500"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 1500u);
    bool bBatente = false;
    for (size_t k = 2; k <= r.Quadros(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        ASSERT_EQ(r.Inteiro(k, "iPosPneu"), r.Inteiro(k, "iPosY") - r.Inteiro(k - 1, "iPosY"));
        if (r.Inteiro(k, "cor") == 1) {
            bBatente = true;
            ASSERT_EQ(r.Campo(k, "fAmpAmort"), "38");
            ASSERT_EQ(r.Inteiro(k, "lTZeroAmort"), r.Inteiro(k, "time"));
        }
        const long lDist = r.Inteiro(k, "iPosY") - r.Inteiro(k, "iPosYCarga");
        ASSERT_GE(lDist, 20);
        ASSERT_LE(lDist, 96);
    }
    EXPECT_TRUE(bBatente);
}

TEST(Cenario, SpeedKeysAreClampedBeforeTheNextFrame) {
    Diretorio d;
    d.ComSprites();
    struct Caso {
        const char* pvtcRoteiro;
        const char* pvtcDivVel;
    } kCasos[] = {
        {"0 *****\n0 s\n", "1"},        // 10 5 2 1 0 0: held while paused, then 1
        {"0 /////////\n0 s\n", "500"},  // 5120 -> 500
        {"0 *\n0 +\n0 +\n0 s\n", "3"},
        {"0 ****\n0 ++\n0 s\n", "1"},  // 1 -> -1 while paused, 1 after the clamp
        {"0 --\n0 s\n", "12"},
    };
    for (const auto& c : kCasos) {
        const Rodada r = Roda(d, c.pvtcRoteiro);
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        ASSERT_EQ(r.Quadros(), 2u) << c.pvtcRoteiro;
        EXPECT_EQ(r.Campo(2, "iDivVel"), c.pvtcDivVel) << c.pvtcRoteiro;
    }
}

TEST(Cenario, GroundParameterPrompts) {
    Diretorio d;
    d.ComSprites();
    struct Caso {
        const char* pvtcRoteiro;
        const char* pvtcLinha29;
    } kCasos[] = {
        {"0 e0\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.:   1"},
        {"0 e-5\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.:   1"},
        {"0 eabc\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.:   1"},
        {"0 e70000\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.: 4464"},  // low 16 bits
        {"0 e131071\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.:   1"},  // 0xFFFF = -1
        {"0 e  +42x\\n\n0 s\n", "Var. vert. solo:  10, espaco estavel min.:  42"},
        {"0 v 12ab\\n\n0 s\n", "Var. vert. solo:  12, espaco estavel min.:  60"},
    };
    for (const auto& c : kCasos) {
        const Rodada r = Roda(d, c.pvtcRoteiro);
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        EXPECT_EQ(r.Linha(29), c.pvtcLinha29) << c.pvtcRoteiro;
    }
}

TEST(Cenario, EmptyLineCancels) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 a\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(1), "Alterar regra (acel,pos,val):");
    EXPECT_EQ(r.Linha(2), "Cancelado.");
    EXPECT_EQ(r.Quadros(), 1u);
}

TEST(Cenario, ALineEndedByTheEndOfTheScriptStaysOnItsRow) {
    // No line end was typed, so none is echoed: the next output follows the typed text.
    Diretorio d;
    d.ComSprites();
    const struct {
        const char* pvtcRoteiro;
        const char* pvtcLinha1;
    } kCasos[] = {
        {"0 a\n", "Alterar regra (acel,pos,val): Cancelado."},
        {"0 axyz\n", "Alterar regra (acel,pos,val): xyzErro mudando regras."},
        {"0 lx\n",
         "Nome do arquivo a carregar: xErro lendo arquivo 'x': No such file or directory"},
    };
    for (const auto& c : kCasos) {
        SCOPED_TRACE(c.pvtcRoteiro);
        const Rodada r = Roda(d, c.pvtcRoteiro);
        ASSERT_EQ(r.iStatus, 0) << r.sErro;
        EXPECT_EQ(r.Linha(1), c.pvtcLinha1);
        EXPECT_EQ(r.Quadros(), 1u);
    }
}

TEST(Cenario, LongLineLeavesItsRestForTheNextLineInput) {
    Diretorio d;
    d.ComSprites();
    // The rule command takes the first 254 characters (no comma: refused); the "v" prompt then
    // reads the rest, "12abc", without anything typed.
    const std::string sRoteiro = "0 a" + std::string(254, 'x') + "12abc\\nvs\n";
    const Rodada r = Roda(d, sRoteiro.c_str());
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 2u);
    EXPECT_EQ(r.Linha(29), "Var. vert. solo:  12, espaco estavel min.:  60");
    EXPECT_EQ(r.Linha(1), "STEP");
}

TEST(Cenario, RuleEditAndTheTableView) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 f\n0 az,pp,mma\\n\n0 aZ,PP,XX\\n\n0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 2u);
    // Format 0: the frame's panel leaves rows 20..26 as the table was printed.
    const char* kTabela[] = {
        "Regras:",
        "   \\ NG | NP | Z  | PP | PG  pos",
        " NG| MME| I  | I  | I  | MA",
        " NP| MA | MA | I  | I  | MA",
        "  Z| MME| ME | I  | MMA| MMA",
        " PP| ME | I  | I  | ME | ME",
        " PG| ME | I  | I  | I  | MMA",
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(r.Linha(20 + i), kTabela[i]) << "row " << 20 + i;
    EXPECT_EQ(r.Linha(27).rfind("PC=", 0), 0u);
}

TEST(Cenario, RefusedRuleCommandSaysSo) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 aZ,PP,XX\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(1), "Alterar regra (acel,pos,val): Z,PP,XX");
    EXPECT_EQ(r.Linha(2), "Erro mudando regras.");
}

TEST(Cenario, SaveAndLoadRules) {
    Diretorio d;
    d.ComSprites();
    Rodada r = Roda(d, "0 Sregras.txt\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(cenario::LeArquivo(d.Caminho() / "regras.txt"),
              "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");

    // An edit, then the saved file loaded back: the table view shows the default table again.
    cenario::EscreveArquivo(d.Caminho() / "outra.txt",
                            "4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 "
                            "4 4 4 4 4 33 7\n");
    r = Roda(d, "0 loutra.txt\\n\n0 f\n0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(22), " NG| MMA| MMA| MMA| MMA| MMA");
    EXPECT_EQ(r.Linha(29), "Var. vert. solo:   7, espaco estavel min.:  33");

    r = Roda(d, "0 az,pp,mma\\n\n0 lregras.txt\\n\n0 f\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(24), "  Z| MME| ME | I  | MA | MMA");
}

TEST(Cenario, FileErrorsShowTheSystemText) {
    Diretorio d;
    d.ComSprites();
    Rodada r = Roda(d, "0 lnada.txt\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(2), "Erro lendo arquivo 'nada.txt': No such file or directory");

    // A file with no system error behind its failure: the format is the reason.
    cenario::EscreveArquivo(d.Caminho() / "curto.txt", "4 4 4\n");
    r = Roda(d, "0 lcurto.txt\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(2), "Erro lendo arquivo 'curto.txt': formato invalido");

    r = Roda(d, "0 Snao/existe.txt\\n\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(2), "Erro salvando arquivo 'nao/existe.txt': No such file or directory");
}

TEST(Cenario, ConceptErrorAfterLoadingASeven) {
    Diretorio d;
    d.ComSprites();
    cenario::EscreveArquivo(d.Caminho() / "sete.txt",
                            "0 2 2 2 3\n3 3 2 2 3\n0 7 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
    const Rodada r = Roda(d, "0 lsete.txt\\n\n0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 2u);
    // The inference of frame 2 writes at the cursor, which "STEP " left on row 1, column 6.
    EXPECT_EQ(r.Linha(1), "STEP Erro de conceito linha 413 arquivo SFUZZY.");
    // The line is also copied to the real standard error.
    EXPECT_NE(r.sErro.find("Erro de conceito linha 413 arquivo SFUZZY.\n"), std::string::npos);
}

TEST(Cenario, SceneOfTheFirstFrame) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, nullptr);
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.vtRgb.size(), 640u * 480 * 3);

    // Bands: black 0..31 and 302..479 (where no text is), white row 301.
    for (int x : {0, 150, 299, 450, 639}) {
        EXPECT_EQ(r.Pixel(x, 20), kPreto);
        EXPECT_EQ(r.Pixel(x, 301), kBranco);
        EXPECT_EQ(r.Pixel(x, 479), kPreto);
    }
    // The strip chart: a single pixel at column 0 (242, whitened by the ground band), the
    // stroke 242 -> 172 at column 1 visible on rows 172..199, then a flat red line at 172.
    for (int y = 172; y <= 199; ++y) EXPECT_EQ(r.Pixel(1, y), kVermelho) << y;
    EXPECT_EQ(r.Pixel(1, 171), kBranco);
    EXPECT_EQ(r.Pixel(1, 200), kBranco);
    for (int x = 2; x < 300; ++x) {
        ASSERT_EQ(r.Pixel(x, 172), kVermelho) << x;
        ASSERT_EQ(r.Pixel(x, 171), kBranco) << x;
        ASSERT_EQ(r.Pixel(x, 173), kBranco) << x;
    }
    for (int y = 32; y <= 301; ++y) {
        ASSERT_EQ(r.Pixel(0, y), y >= 280 && y <= 300 ? kPreto : kBranco) << y;
    }
    // The ground line: 300 up to element 539, a step to 290 at 540, to 280 at 600; column 0
    // joins the head (300) to the newest element (280).
    for (int y = 280; y <= 300; ++y) EXPECT_EQ(r.Pixel(0, y), kPreto);
    EXPECT_EQ(r.Pixel(10, 300), kPreto);
    EXPECT_EQ(r.Pixel(10, 299), kBranco);
    for (int y = 290; y <= 300; ++y) EXPECT_EQ(r.Pixel(540, y), kPreto);
    EXPECT_EQ(r.Pixel(570, 290), kPreto);
    EXPECT_EQ(r.Pixel(570, 291), kBranco);
    for (int y = 280; y <= 290; ++y) EXPECT_EQ(r.Pixel(600, y), kPreto);
    EXPECT_EQ(r.Pixel(620, 280), kPreto);

    // Both sprites at column 300, drawn from their stored bytes in stored order: the first
    // frame shows pneu1 (iInstante 11 is odd) at row 262 and the load at row 204.
    const uint32_t kPaleta[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const std::string sRoda = cenario::LeArquivo(d.Caminho() / "pneu1.bmp").substr(118);
    const std::string sCarga = cenario::LeArquivo(d.Caminho() / "origem.bmp").substr(118);
    auto Nibble = [](const std::string& s, int n) {
        const auto b = static_cast<uint8_t>(s.at(n / 2));
        return n % 2 == 0 ? b >> 4 : b & 15;
    };
    for (int y = 0; y < 38; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x < 38) {
                ASSERT_EQ(r.Pixel(300 + x, 262 + y), kPaleta[Nibble(sRoda, y * 40 + x)])
                    << x << "," << y;
            }
            ASSERT_EQ(r.Pixel(300 + x, 204 + y), kPaleta[Nibble(sCarga, y * 40 + x)])
                << x << "," << y;
        }
    }
    // Text is light grey on black cells: "Regras:" at row 20 has grey pixels in its first cell.
    bool bCinza = false;
    for (int y = 304; y < 320; ++y)
        for (int x = 0; x < 8; ++x) bCinza |= r.Pixel(x, y) == kCinza;
    EXPECT_TRUE(bCinza);
}

// A copy of the program in a folder of its own, outside the build tree, with the sprites in
// PREFIX/share/susp beside it as an install puts them (or none), leaving out any name given.
std::string Instala(const Diretorio& d, bool bComDados,
                    const std::vector<std::string>& vtFora = {}) {
    namespace fs = std::filesystem;
    const fs::path pPrefixo = d.Caminho() / "prefixo";
    fs::create_directories(pPrefixo / "bin");
    fs::copy_file(SUSP_BINARIO, pPrefixo / "bin" / "susp");
    if (bComDados) {
        fs::create_directories(pPrefixo / "share" / "susp");
        for (const char* n : {"pneu0.bmp", "pneu1.bmp", "origem.bmp"}) {
            bool bFora = false;
            for (const auto& f : vtFora) bFora |= f == n;
            if (!bFora)
                fs::copy_file(fs::path(SUSP_SPRITES_DIR) / n, pPrefixo / "share" / "susp" / n);
        }
    }
    return (pPrefixo / "bin" / "susp").string();
}

TEST(Cenario, SpritesMissingHereComeFromTheDataFolder) {
    // Run from the build tree: the source tree's sprites. Installed: those of PREFIX/share/susp.
    Diretorio d;
    Rodada r = Roda(d, "0 s\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Quadros(), 2u);
    Diretorio dInstalado;
    const std::string sInstalado = Instala(dInstalado, true);
    Diretorio dVazio;
    r = Roda(dVazio, "0 s\n", {}, sInstalado);
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Quadros(), 2u);
    // A sprite of the working directory comes first, even a broken one.
    Diretorio dQuebrado;
    cenario::EscreveArquivo(dQuebrado.Caminho() / "pneu1.bmp", "BM");
    r = Roda(dQuebrado, "0 s\n", {}, sInstalado);
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.Linha(1), "Cabecalho do arquivo 'pneu1.bmp' nao pode ser lido: arquivo incompleto");
}

TEST(Cenario, MissingSpriteEndsWithItsMessageAndStatusOne) {
    // Neither in the working directory nor beside an installed program.
    Diretorio d;
    d.ComSprites({"origem.bmp"});
    Diretorio dInstalado;
    const Rodada r = Roda(d, "0 p\n", {}, Instala(dInstalado, true, {"origem.bmp"}));
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.vtColunas.size(), 23u);  // the trace has its header and no frame
    EXPECT_EQ(r.Quadros(), 0u);
    EXPECT_NE(
        r.sErro.find("Arquivo 'origem.bmp' nao pode ser aberto: No such file or directory\r\n"),
        std::string::npos)
        << r.sErro;
    EXPECT_EQ(r.Linha(1), "Arquivo 'origem.bmp' nao pode ser aberto: No such file or directory");
}

TEST(Cenario, FlatGroundStaysFlat) {
    Diretorio d;
    d.ComSprites();
    // With "E" the new elements repeat the newest height (280): once the old ground has
    // scrolled past, the wheel rests on 280 for good.
    const Rodada r = Roda(d, "0 E\n0 p\n99999 q\n", {"--frames", "400"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 400u);
    for (size_t k = 200; k <= 400; ++k) ASSERT_EQ(r.Inteiro(k, "iPosY"), 280 - 38) << k;
    EXPECT_EQ(r.Campo(400, "iIrregular"), "0");
}

TEST(Cenario, BadCommandLine) {
    Diretorio d;
    d.ComSprites();
    for (const char* a : {"--nada", "--frames", "--frames=0", "-x", "--keys x.txt"}) {
        const int iSis = std::system(
            (std::string("'" SUSP_BINARIO "' ") + a + " >/dev/null 2>&1 </dev/null").c_str());
        EXPECT_EQ(WEXITSTATUS(iSis), 2) << a;
    }
    const int iSis = std::system("'" SUSP_BINARIO "' --frames 0 --headless >/dev/null 2>&1");
    EXPECT_EQ(WEXITSTATUS(iSis), 2);
    EXPECT_EQ(WEXITSTATUS(std::system("'" SUSP_BINARIO "' --version >/dev/null")), 0);
    EXPECT_EQ(WEXITSTATUS(std::system("'" SUSP_BINARIO "' --help >/dev/null")), 0);
    // A malformed script is refused before anything runs.
    cenario::EscreveArquivo(d.Caminho() / "ruim.txt", "5 a\n3 b\n");
    const std::string sCmd = "cd '" + d.Caminho().string() +
                             "' && '" SUSP_BINARIO "' --headless --keys ruim.txt >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(sCmd.c_str())), 2);
}

TEST(Cenario, OutputsThatCannotBeCreatedAreRefusedBeforeTheRun) {
    Diretorio d;
    d.ComSprites();
    for (const char* pvtcOpcao : {"--screenshot", "--text"}) {
        SCOPED_TRACE(pvtcOpcao);
        const Rodada r = Roda(d, "0 s\n", {pvtcOpcao, "falta/saida"});
        EXPECT_EQ(r.iStatus, 2);
        EXPECT_EQ(r.sErro, "susp: falta/saida: No such file or directory\n");
        EXPECT_EQ(r.Quadros(), 0u);  // nothing ran
    }
}

TEST(Cenario, AnOutputWriteThatFailsAtTheEndSaysWhereAndWhy) {
    Diretorio d;
    d.ComSprites();
    // The run itself goes through; only its outputs fail, each named with the reason, and
    // nothing of libpng's own reaches standard error.
    const Rodada r = Roda(d, "0 s\n", {"--screenshot", "/dev/full", "--text", "/dev/full"});
    EXPECT_EQ(r.iStatus, 1);
    EXPECT_EQ(r.sErro,
              "susp: /dev/full: No space left on device\n"
              "susp: /dev/full: No space left on device\n");
    EXPECT_EQ(r.Quadros(), 2u);
}

#if !SUSP_TEM_JANELA
TEST(Cenario, WithoutSdlAWindowIsRefusedWithTheReason) {
    // Built without the window backend: asked for a window, the program says why it has none.
    Diretorio d;
    d.ComSprites();
    const std::string sCmd =
        "cd '" + d.Caminho().string() + "' && '" SUSP_BINARIO "' >saida.txt 2>erro.txt </dev/null";
    const int iSis = std::system(sCmd.c_str());
    EXPECT_EQ(WEXITSTATUS(iSis), 1);
    EXPECT_EQ(cenario::LeArquivo(d.Caminho() / "saida.txt"),
              "Erro iniciando ambiente grafico: este programa foi compilado sem SDL2, sem janela; "
              "use --headless.\r\n");
}
#endif

// Runs the program in d with standard output and error on a pipe that nobody reads any more
// (SIGPIPE at its default, as in a shell): its exit status, or 128 + the signal that ended it.
int RodaNumCanoFechado(const Diretorio& d, const std::vector<std::string>& vtArgs) {
    int vtFd[2];
    if (pipe(vtFd) != 0) return -1;
    close(vtFd[0]);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(d.Caminho().c_str()) != 0) _exit(126);
        dup2(vtFd[1], 1);
        dup2(vtFd[1], 2);
        std::vector<char*> vtArgv{const_cast<char*>(SUSP_BINARIO)};
        for (const auto& a : vtArgs) vtArgv.push_back(const_cast<char*>(a.c_str()));
        vtArgv.push_back(nullptr);
        execv(SUSP_BINARIO, vtArgv.data());
        _exit(127);
    }
    close(vtFd[1]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

TEST(Cenario, AClosedPipeOnTheStandardStreamsDoesNotEndTheRun) {
    Diretorio d;
    d.ComSprites();
    // Every rule out of range: concept-error lines on stderr every frame.
    std::string vtcRegras;
    for (int i = 0; i < 25; ++i) vtcRegras += "9 ";
    cenario::EscreveArquivo(d.Caminho() / "ruins.txt", vtcRegras + "60 10\n");
    cenario::EscreveArquivo(d.Caminho() / "teclas.txt", "0 lruins.txt\\n\n0 p\n30 q\n");
    EXPECT_EQ(RodaNumCanoFechado(d, {"--headless", "--keys", "teclas.txt", "--trace", "t.csv"}), 0);
    const auto vtLinhas = cenario::Divide(cenario::LeArquivo(d.Caminho() / "t.csv"), '\n');
    EXPECT_GT(vtLinhas.size(), 20u);
    // A sprite that fails writes its message to the closed pipe: still status 1, no signal.
    cenario::EscreveArquivo(d.Caminho() / "origem.bmp", "");
    EXPECT_EQ(RodaNumCanoFechado(d, {"--headless"}), 1);
}

}  // namespace

namespace {

// A 4-bit BMP of w x h whose pixel bytes are all b (rows of whole 4-byte groups).
std::string Bmp4(uint32_t w, uint32_t h, uint8_t b) {
    fixture::Bmp tBmp;
    tBmp.biWidth = w;
    tBmp.biHeight = h;
    tBmp.vtcPixels.assign(((w + 1) / 2 + 3) / 4 * 4 * h, b);
    const std::vector<uint8_t> v = fixture::Monta(tBmp);
    return std::string(v.begin(), v.end());
}

TEST(Cenario, NarrowWheelIsDrawnWithinItsPixelRoom) {
    Diretorio d;
    d.ComSprites({"pneu0.bmp", "pneu1.bmp"});
    // One pixel wide: the wheel stream walks 3 nibbles a row, 57 bytes over 38 rows, while the
    // record has room for 38. Bytes past the room read as colour 0, never from outside it.
    cenario::EscreveArquivo(d.Caminho() / "pneu0.bmp", Bmp4(1, 38, 0xFF));
    cenario::EscreveArquivo(d.Caminho() / "pneu1.bmp", Bmp4(1, 38, 0xFF));
    const Rodada r = Roda(d, nullptr);
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), 1u);
    EXPECT_EQ(r.Campo(1, "iPosY"), "281");  // rests with g - h / 2 at column 300
    ASSERT_EQ(r.vtRgb.size(), 640u * 480 * 3);
    for (int y = 0; y < 38; ++y) {
        // Row y starts at nibble 3y, in byte 3y / 2.
        EXPECT_EQ(r.Pixel(300, 281 + y), 3 * y / 2 < 38 ? kBranco : kPreto) << y;
    }
}

}  // namespace
