// Pointer edits of the rule table in scripts: \c{ACEL,POS,B} and \z are the command "a" with the
// line "acel,pos,val" given at once. Each case's equivalent is worked out by hand from the
// default table (rows NG..PG of acceleration, columns NG..PG of position):
//   NG: MME I I I MA   NP: MA MA I I MA   Z: MME ME I MA MMA   PP: ME I I ME ME   PG: ME I I I MMA
// and the cycle MME -> ME -> I -> MA -> MMA -> MME (button 1 forward, 3 backward).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cenario.h"

using cenario::Diretorio;
using cenario::Roda;
using cenario::Rodada;

namespace {

struct CASO {
    const char* pvtcNome;
    const char* pvtcPonteiro;  // script with pointer events
    const char* pvtcTeclas;    // the same run typed as "a" commands
};

const CASO kCasos[] = {
    {"running: forward, backward, undo, forward again",
     "0 p\n20 \\c{z,z,1}\n40 \\c{NG,pp,3}\n60 \\z\n80 f\n100 \\c{Z,Z,1}\n120 p\n",
     "0 p\n20 az,z,ma\\n\n40 ang,pp,me\\n\n60 ang,pp,i\\n\n80 f\n100 az,z,mma\\n\n120 p\n"},
    {"paused with the table shown: five clicks come back to the start",
     "0 f\n1 \\c{pg,pg,1}\n2 \\c{pg,pg,1}\n3 \\c{pg,pg,1}\n4 \\c{pg,pg,1}\n5 \\c{pg,pg,1}\n6 s\n",
     "0 f\n1 apg,pg,mme\\n\n2 apg,pg,me\\n\n3 apg,pg,i\\n\n4 apg,pg,ma\\n\n5 apg,pg,mma\\n\n6 s\n"},
    {"backward from MME wraps to MMA; undos go back in reverse order; nothing left is no command",
     "0 f\n1 \\c{ng,ng,3}\n2 \\c{Np,nG,3}\n3 \\z\n4 \\z\n5 \\z\n6 s\n",
     "0 f\n1 ang,ng,mma\\n\n2 anp,ng,i\\n\n3 anp,ng,ma\\n\n4 ang,ng,mme\\n\n5 \\0\n6 s\n"},
    {"the undo puts back what the click found, after an edit by a; one event a frame",
     "0 p\n10 az,pp,mme\\n\n30 \\c{z,pp,1}\\z\n60 p\n",
     "0 p\n10 az,pp,mme\\n\n30 az,pp,me\\naz,pp,mme\\n\n60 p\n"},
    {"a click that comes while a line is being typed is no typing",
     "0 f\n0 a\n1 \\c{z,z,1}\n2 z,z,mma\\n\n3 s\n", "0 f\n0 a\n2 z,z,mma\\n\n3 s\n"},
};

TEST(Ponteiro, AnEditByPointingIsTheCommandAWithItsLine) {
    for (const CASO& c : kCasos) {
        SCOPED_TRACE(c.pvtcNome);
        Diretorio d1, d2;
        d1.ComSprites();
        d2.ComSprites();
        const Rodada r1 = Roda(d1, c.pvtcPonteiro);
        const Rodada r2 = Roda(d2, c.pvtcTeclas);
        ASSERT_EQ(r1.iStatus, 0) << r1.sErro;
        ASSERT_EQ(r2.iStatus, 0) << r2.sErro;
        ASSERT_GT(r2.Quadros(), 1u);
        EXPECT_EQ(r1.vtQuadros, r2.vtQuadros);
        EXPECT_EQ(r1.vtTexto, r2.vtTexto);
        ASSERT_FALSE(r2.vtRgb.empty());
        EXPECT_TRUE(r1.vtRgb == r2.vtRgb) << "the screens differ";
    }
}

// With the table shown the last click's result is on the console: the rows as "a" leaves them.
TEST(Ponteiro, TheConsoleShowsThePromptTheLineAndTheNewTable) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, "0 f\n1 \\c{PP,np,3}\n");
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    EXPECT_EQ(r.Linha(1), "Alterar regra (acel,pos,val): pp,np,me");
    EXPECT_EQ(r.Linha(25), " PP| ME | ME | I  | ME | ME");
}

TEST(Ponteiro, AMalformedPointerEscapeNamesItsLine) {
    const char* kRuins[] = {"\\c{z,z}", "\\c{z,z,2}",   "\\c{x,z,1}",  "\\c{z,z,1", "\\c",
                            "\\cz",     "\\c{z,z,1,3}", "\\c{ z,z,1}", "\\c{z,z,}", "\\c{,z,1}"};
    for (const char* pvtc : kRuins) {
        SCOPED_TRACE(pvtc);
        Diretorio d;
        d.ComSprites();
        const Rodada r = Roda(d, (std::string("0 p\n5 ") + pvtc + "\n").c_str());
        EXPECT_EQ(r.iStatus, 2);
        EXPECT_NE(r.sErro.find("teclas.txt:2:"), std::string::npos) << r.sErro;
        EXPECT_EQ(r.Quadros(), 0u);
    }
}

}  // namespace
