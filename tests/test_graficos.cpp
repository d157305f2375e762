// The pictures, read back as pixels: the surface's colours against a second, independent
// inference through the picture's own colour bar; the sets' peaks and feet; the marks of a run's
// inputs; byte-for-byte repeatability; and the failures, which leave no file behind.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graficos/folha.h"
#include "graficos/graficos.h"
#include "susp/motor.h"

namespace {

namespace fs = std::filesystem;

// ---- The controller as its definition states it, written apart from sfuzzy ----------------

float GrauAcel(int k, float fA) {
    const double a = fA;
    switch (k) {
        case 0:
            return a < -28 ? 1.0f : a <= -14 ? float(-(a + 14) / 14) : 0.0f;
        case 1:
            return a < -28    ? 0.0f
                   : a <= -11 ? float((a + 28) / 17)
                   : a <= 6   ? float(-(a - 6) / 17)
                              : 0.0f;
        case 2:
            return a < -14   ? 0.0f
                   : a <= 0  ? float((a + 14) / 14)
                   : a <= 14 ? float(-(a - 14) / 14)
                             : 0.0f;
        case 3:
            return a < -6    ? 0.0f
                   : a <= 11 ? float((a + 6) / 17)
                   : a <= 28 ? float(-(a - 28) / 17)
                             : 0.0f;
        default:
            return a < 14 ? 0.0f : a <= 28 ? float((a - 14) / 14) : 1.0f;
    }
}

float GrauPos(int k, int p) {
    switch (k) {
        case 0:
            return p <= -39 ? 1.0f : p <= -9 ? float(-(p + 9) / 29.0) : 0.0f;
        case 1:
            return p <= -39   ? 0.0f
                   : p <= -19 ? float((p + 38) / 19.0)
                   : p <= 0   ? float(-(p / 19.0))
                              : 0.0f;
        case 2:
            return p <= -20  ? 0.0f
                   : p <= 0  ? float((p + 19) / 19.0)
                   : p <= 19 ? float(-(p - 19) / 19.0)
                             : 0.0f;
        case 3:
            return p <= -1   ? 0.0f
                   : p <= 19 ? float(p / 19.0)
                   : p <= 38 ? float(-(p - 38) / 19.0)
                             : 0.0f;
        default:
            return p <= 8 ? 0.0f : p <= 38 ? float((p - 9) / 29.0) : 1.0f;
    }
}

using TABELA = int[5][5];
const TABELA kPadrao = {
    {0, 2, 2, 2, 3}, {3, 3, 2, 2, 3}, {0, 1, 2, 3, 4}, {1, 2, 2, 1, 1}, {1, 2, 2, 2, 4}};

// Min for each rule, max for each output set, weighted mean of the singletons with the numerator
// truncated to an integer first.
int Forca(const TABELA& t, float a, int p) {
    float vf[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const float fS = std::fmin(GrauAcel(i, a), GrauPos(j, p));
            if (fS > vf[t[i][j]]) vf[t[i][j]] = fS;
        }
    }
    const double n =
        -4000.0 * vf[0] + 1000.0 * vf[1] + 2000.0 * vf[2] + 3000.0 * vf[3] + 12000.0 * vf[4];
    const double s = double(vf[0]) + vf[1] + vf[2] + vf[3] + vf[4];
    return int(std::trunc(std::trunc(n) / s));
}

// The set with the greatest degree: the rule cells of the picture.
int MaiorAcel(float a) {
    int k = 0;
    for (int m = 1; m < 5; ++m) k = GrauAcel(m, a) > GrauAcel(k, a) ? m : k;
    return k;
}
int MaiorPos(int p) {
    int k = 0;
    for (int m = 1; m < 5; ++m) k = GrauPos(m, p) > GrauPos(k, p) ? m : k;
    return k;
}

// ---- Files and pictures ---------------------------------------------------------------------

class Dir {
  public:
    Dir() {
        std::string s = (fs::temp_directory_path() / "susp-graficos-XXXXXX").string();
        if (!mkdtemp(s.data())) std::abort();
        p_ = s;
    }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(p_, ec);
    }
    std::string operator/(const std::string& s) const { return (p_ / s).string(); }
    std::set<std::string> Nomes() const {
        std::set<std::string> v;
        for (const auto& e : fs::directory_iterator(p_)) v.insert(e.path().filename().string());
        return v;
    }

  private:
    fs::path p_;
};

void Escreve(const std::string& sArq, const std::string& s) {
    std::ofstream(sArq, std::ios::binary) << s;
}
std::string Le(const std::string& sArq) {
    std::ifstream f(sArq, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int Plot(std::vector<std::string> vs) {
    vs.insert(vs.begin(), "plot");
    std::vector<char*> v;
    for (auto& s : vs) v.push_back(s.data());
    return GRA_Comando(static_cast<int>(v.size()), v.data());
}

struct IMAGEM {
    cairo_surface_t* p = nullptr;
    explicit IMAGEM(const std::string& sArq)
        : p(cairo_image_surface_create_from_png(sArq.c_str())) {}
    ~IMAGEM() { cairo_surface_destroy(p); }
    bool Ok() const { return cairo_surface_status(p) == CAIRO_STATUS_SUCCESS; }
    int Larg() const { return cairo_image_surface_get_width(p); }
    int Alt() const { return cairo_image_surface_get_height(p); }
    // 0xRRGGBB of pixel (x, y).
    uint32_t operator()(int x, int y) const {
        const unsigned char* d = cairo_image_surface_get_data(p);
        const int s = cairo_image_surface_get_stride(p);
        return reinterpret_cast<const uint32_t*>(d + y * s)[x] & 0xFFFFFF;
    }
};

uint32_t Rgb(const uint8_t v[3]) {
    return (uint32_t{v[0]} << 16) | (uint32_t{v[1]} << 8) | v[2];
}
int Distancia(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return d;
}

// The header of a trace as `susp --trace` writes it.
constexpr const char* kCabecalho =
    "frame,time,millitm,iDifInst,iInstante,iPosY,iPosYCarga,iPosPneu,iVel,fAcel,fAcelFinal,"
    "fVelCarga,iForcaSusp,fAmpAmort,fAAnterior,fPhiAmort,lTZeroAmort,iTipoSusp,iDivVel,"
    "iIrregular,ixInicioChao,ixInicioOscil,cor\n";

// A trace as `susp --trace` writes it, from rows of (fAcel, fAcelFinal, iPosPneu, iTipoSusp).
struct LINHA {
    float fAcel, fAcelFinal;
    int iPosPneu, iTipoSusp;
};
std::string Traco(const std::vector<LINHA>& v) {
    std::string s = kCabecalho;
    int k = 0;
    for (const LINHA& l : v) {
        ++k;
        char vtc[256];
        std::snprintf(vtc, sizeof vtc,
                      "%d,1000000000,%d,50,0,262,%d,%d,0,%.9g,%.9g,0,2000,0,0,0,1000000000,%d,10,"
                      "1,0,%d,%d\n",
                      k, 50 * k % 1000, 262 - 58 - l.iPosPneu, l.iPosPneu, l.fAcel, l.fAcelFinal,
                      l.iTipoSusp, k % 300, k == 2 ? 1 : 4);
        s += vtc;
    }
    return s;
}

// ---- The surface ------------------------------------------------------------------------------

const LEIAUTESUPERFICIE& L = tESC_Superficie;

// Whether a cell's centre lies under one of the 25 output set names, drawn at the peaks.
bool SobRotulo(int i, int j) {
    const double x = L.iMapaX + i * L.iCelLarg + 2, y = L.iMapaY + j * L.iCelAlt + 2;
    for (const double a : {-28.0, -11.0, 0.0, 11.0, 28.0}) {
        for (const int p : {-38, -19, 0, 19, 38}) {
            if (std::fabs(x - L.Acel().Pix(a)) <= 24 && std::fabs(y - L.Pos().Pix(p)) <= 11)
                return true;
        }
    }
    return false;
}

// The colour map as the manual states it: force F is step round(255 (F + 4000) / 16000) of
// the 256, the steps beyond either end the end's.
int Passo(double dForca) {
    return int(std::clamp(std::round(255 * (dForca + 4000) / 16000), 0.0, 255.0));
}

// Every cell's colour, looked up in the picture's colour bar, gives the force of the independent
// inference at the cell's centre, to within one row of the bar; and it is exactly the step of
// that force, wherever a force one unit either side has the same step. Each row of the bar has
// the step of its own force, 12000 at the top row and -4000 at the bottom one.
void ConfereSuperficie(const std::string& sPng, const TABELA& t) {
    IMAGEM img(sPng);
    ASSERT_TRUE(img.Ok());
    for (int r = 0; r < 485; ++r) {
        const double dForca = 12000 - 16000.0 * r / 484;
        ASSERT_EQ(img(808 + 11, 168 + r), Rgb(vtuESC_Viridis[Passo(dForca)])) << "bar row " << r;
    }
    int iExatas = 0;
    // The bar's colours, row by row, and the force each row stands for.
    const EIXO b = L.Barra();
    const int xBarra = L.iBarraX + L.iBarraLarg / 2;
    const double dLinha = (L.dForcaMax - L.dForcaMin) / (L.iBarraAlt - 1);
    int iConferidas = 0;
    for (int j = 0; j < L.iLinhas; ++j) {
        for (int i = 0; i < L.iColunas; ++i) {
            if (SobRotulo(i, j)) continue;
            const float a = float(L.dAcel0 + i * L.dPassoAcel);
            const int p = L.iPosTopo - j;
            const int iForca = Forca(t, a, p);
            const uint32_t c = img(L.iMapaX + i * L.iCelLarg + 2, L.iMapaY + j * L.iCelAlt + 2);
            double dMin = 1e9, dMax = -1e9;
            for (int r = 0; r < L.iBarraAlt; ++r) {
                if (img(xBarra, L.iBarraY + r) != c) continue;
                const double v = b.Valor(L.iBarraY + r + 0.5);
                dMin = std::fmin(dMin, v);
                dMax = std::fmax(dMax, v);
            }
            ASSERT_LE(dMin, dMax) << "colour of cell a=" << a << " p=" << p << " not on the bar";
            ASSERT_GE(iForca, dMin - dLinha) << "a=" << a << " p=" << p;
            ASSERT_LE(iForca, dMax + dLinha) << "a=" << a << " p=" << p;
            ++iConferidas;
            if (Passo(iForca - 1) == Passo(iForca + 1)) {
                ASSERT_EQ(c, Rgb(vtuESC_Viridis[Passo(iForca)])) << "a=" << a << " p=" << p;
                ++iExatas;
            }
        }
    }
    EXPECT_GT(iConferidas, 12000);  // of 14065: all but those under the names
    EXPECT_GT(iExatas, iConferidas * 9 / 10);
}

TEST(Superficie, DefaultTableCellsMatchAnIndependentInferenceThroughTheColourBar) {
    Dir d;
    ASSERT_EQ(Plot({"surface", "--out", d / "s.png"}), 0);
    IMAGEM img(d / "s.png");
    ASSERT_TRUE(img.Ok());
    EXPECT_EQ(img.Larg(), L.iLarg);
    EXPECT_EQ(img.Alt(), L.iAlt);
    ConfereSuperficie(d / "s.png", kPadrao);
    // The corners of the map: far outside, one rule with strength 1.
    const uint32_t cMin = img(L.iMapaX + 2, L.iMapaY + (L.iLinhas - 1) * L.iCelAlt + 2);
    const uint32_t cMax = img(L.iMapaX + (L.iColunas - 1) * L.iCelLarg + 2, L.iMapaY + 2);
    EXPECT_EQ(cMin, Rgb(vtuESC_Viridis[0]));    // MME, -4000
    EXPECT_EQ(cMax, Rgb(vtuESC_Viridis[255]));  // MMA, 12000
}

TEST(Superficie, RulesFileTableCellsMatchAnIndependentInference) {
    Dir d;
    const TABELA t = {
        {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}, {2, 4, 0, 4, 2}, {1, 0, 4, 0, 1}, {3, 3, 3, 3, 3}};
    std::string s;
    for (const auto& l : t) {
        for (int j = 0; j < 5; ++j) s += std::to_string(l[j]) + (j < 4 ? " " : "\n");
    }
    Escreve(d / "r.txt", s + "60 10\n");
    ASSERT_EQ(Plot({"surface", "--rules", d / "r.txt", "--out", d / "s.png"}), 0);
    ConfereSuperficie(d / "s.png", t);
}

// A run whose fuzzy inputs are (20, 0) and (0, 0): the second from the frame's fAcel plus the
// previous frame's fAcelFinal, which a conventional frame in between sets; that frame's own
// inputs (-40, -45) are not the controller's. Rules fire at those two inputs only.
TEST(Superficie, TraceMarksTheRulesThatNeverFiredAndDrawsTheInputs) {
    Dir d;
    Escreve(d / "t.csv", Traco({{20, -20, 0, 0}, {-40, 20, -45, 1}, {-20, 0, 0, 0}}));
    ASSERT_EQ(Plot({"surface", "--out", d / "a.png"}), 0);
    ASSERT_EQ(Plot({"surface", "--trace", d / "t.csv", "--out", d / "b.png"}), 0);
    IMAGEM a(d / "a.png"), b(d / "b.png");
    ASSERT_TRUE(a.Ok() && b.Ok());
    bool vbDisparou[5][5] = {};
    for (const float fA : {20.0f, 0.0f}) {
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 5; ++j)
                vbDisparou[i][j] |= std::fmin(GrauAcel(i, fA), GrauPos(j, 0)) > 0;
        }
    }
    int iNunca = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) iNunca += !vbDisparou[i][j];
    }
    ASSERT_EQ(iNunca, 21);  // (NP|Z|PP|PG, Z) fired
    // Away from the inputs and the names, a cell changes exactly when its rule never fired.
    int vtiMudou[5][5] = {}, vtiIgual[5][5] = {};
    for (int j = 0; j < L.iLinhas; ++j) {
        for (int i = 0; i < L.iColunas; ++i) {
            const int p = L.iPosTopo - j;
            if (SobRotulo(i, j) || std::abs(p) <= 2) continue;
            const int x = L.iMapaX + i * L.iCelLarg + 2, y = L.iMapaY + j * L.iCelAlt + 2;
            const int ra = MaiorAcel(float(L.dAcel0 + i * L.dPassoAcel)), rp = MaiorPos(p);
            (a(x, y) != b(x, y) ? vtiMudou : vtiIgual)[ra][rp]++;
        }
    }
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE("rule " + std::to_string(i) + "," + std::to_string(j));
            if (vbDisparou[i][j]) {
                EXPECT_EQ(vtiMudou[i][j], 0);
            } else {
                EXPECT_GT(vtiMudou[i][j], 0);
                EXPECT_EQ(vtiIgual[i][j], 0);  // the whole cell is shaded
            }
        }
    }
    // The input (20, 0) is drawn as a dot.
    const int x = int(L.Acel().Pix(20)), y = int(L.Pos().Pix(0));
    EXPECT_NE(a(x, y), b(x, y));
}

// ---- The sets ----------------------------------------------------------------------------------

TEST(Conjuntos, PeaksSlopesAndFeetLieAtTheirPixels) {
    Dir d;
    ASSERT_EQ(Plot({"sets", "--out", d / "c.png"}), 0);
    IMAGEM img(d / "c.png");
    ASSERT_TRUE(img.Ok());
    const LEIAUTECONJUNTOS& l = tGRA_Conjuntos;
    EXPECT_EQ(img.Larg(), l.iLarg);
    EXPECT_EQ(img.Alt(), l.iAlt);
    struct CONJ {
        double dPe0, dPico, dPe1;  // NAN: a shoulder's open side
    };
    const CONJ vtAcel[5] = {
        {NAN, -28, -14}, {-28, -11, 6}, {-14, 0, 14}, {-6, 11, 28}, {14, 28, NAN}};
    const CONJ vtPos[5] = {{NAN, -38, -9}, {-38, -19, 0}, {-19, 0, 19}, {0, 19, 38}, {9, 38, NAN}};
    for (int iPainel = 0; iPainel < 2; ++iPainel) {
        const EIXO& x = l.vtX[iPainel];
        const EIXO& y = l.vtY[iPainel];
        const CONJ* v = iPainel == 0 ? vtAcel : vtPos;
        auto Grau = [&](int k, double u) {
            return iPainel == 0 ? GrauAcel(k, float(u)) : GrauPos(k, int(std::lround(u)));
        };
        auto Cor = [&](double u, double g) { return img(int(x.Pix(u)), int(y.Pix(g))); };
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE("panel " + std::to_string(iPainel) + " set " + std::to_string(k));
            const uint32_t c = Rgb(vtuGRA_CorConj[k]);
            EXPECT_LE(Distancia(Cor(v[k].dPico, 1), c), 8);
            for (const double dPe : {v[k].dPe0, v[k].dPe1}) {
                if (std::isnan(dPe)) continue;
                // The curve ends on its foot: that pixel has the colour of a set whose foot it is.
                bool bAlgum = false;
                for (int m = 0; m < 5; ++m) {
                    const bool bPe = v[m].dPe0 == dPe || v[m].dPe1 == dPe;
                    bAlgum |= bPe && Distancia(Cor(dPe, 0), Rgb(vtuGRA_CorConj[m])) <= 8;
                }
                EXPECT_TRUE(bAlgum) << "foot " << dPe;
                // Beyond the foot nothing of this set is drawn in the column, at any degree.
                const double dFora = dPe + (dPe < v[k].dPico ? -2 : 2);
                for (int py = int(y.Pix(1)) - 3; py <= int(y.Pix(0)) + 3; ++py) {
                    EXPECT_GT(Distancia(img(int(x.Pix(dFora)), py), c), 12)
                        << "beyond foot " << dPe;
                }
                // Halfway up the side, where no other set is near the same degree.
                const double dMeio =
                    iPainel == 0 ? (dPe + v[k].dPico) / 2 : std::floor((dPe + v[k].dPico) / 2);
                bool bSozinho = true;
                for (int m = 0; m < 5; ++m)
                    bSozinho &= m == k || std::fabs(Grau(m, dMeio) - Grau(k, dMeio)) > 0.1;
                if (bSozinho) {
                    EXPECT_LE(Distancia(Cor(dMeio, Grau(k, dMeio)), c), 8) << "side at " << dMeio;
                }
            }
        }
    }
    // The output singletons: a stem at each force, nothing beside it.
    for (const double f : {-4000.0, 1000.0, 2000.0, 3000.0, 12000.0}) {
        const int x = int(l.vtX[2].Pix(f)), y = int(l.vtY[2].Pix(0.25));
        EXPECT_EQ(img(x, y), 0x000000u) << f;
        EXPECT_EQ(img(x + 8, y), 0xFFFFFFu) << f;
    }
}

// ---- The run ------------------------------------------------------------------------------

// 40 frames of 50 ms: frames 1..20 fuzzy at travel 10 with force 6000, frame 10 on the extension
// stop (travel 38, cor 1); frames 21..40 conventional at travel -20.
TEST(Corrida, StopsAreBandsBeyondTheirLimitsStopFramesMarkedForceOnlyWhereFuzzy) {
    Dir d;
    std::string s = kCabecalho;
    for (int k = 1; k <= 40; ++k) {
        const bool bFuzzy = k <= 20;
        const int iCurso = k == 10 ? 38 : bFuzzy ? 10 : -20;
        char vtc[200];
        std::snprintf(
            vtc, sizeof vtc,
            "%d,1000000000,%d,50,0,250,%d,0,0,0,0,0,%d,0,0,0,1000000000,%d,10,1,0,%d,%d\n", k,
            50 * k % 1000, 250 - 58 - iCurso, bFuzzy ? 6000 : 2000, bFuzzy ? 0 : 1, k,
            k == 10 ? 1 : 4);
        s += vtc;
    }
    Escreve(d / "t.csv", s);
    ASSERT_EQ(Plot({"run", d / "t.csv", "--out", d / "r.png"}), 0);
    IMAGEM img(d / "r.png");
    ASSERT_TRUE(img.Ok());
    // The layout as the manual states it, from these frames: time 0 at x = 90 and the run's
    // 40 x 0.05 = 2 s at x = 930; rows from the least row less 8 (the load's 154, at travel
    // 38) at y = 64 down to the greatest plus 8 (the wheel's 250) at y = 304; travel from
    // min(-50, least - 5) = -50 at y = 538 up to max(50, greatest + 5) = 50 at y = 348; force
    // from -4500 at y = 772 up to 12500 at y = 582.
    struct {
        EIXO x{0, 2, 90, 930};
        EIXO vtY[3] = {{146, 258, 64, 304}, {-50, 50, 538, 348}, {-4500, 12500, 772, 582}};
    } l;
    // The program's published layout says the same.
    std::vector<AMOSTRA> v(40);
    for (int k = 0; k < 40; ++k) {
        v[k].iDifInst = 50;
        v[k].iPosY = 250;
        v[k].iPosYCarga = int16_t(250 - 58 - (k + 1 == 10 ? 38 : k < 20 ? 10 : -20));
        v[k].iTipoSusp = k < 20 ? 0 : 1;
    }
    const LEIAUTECORRIDA lp = GRA_LeiauteCorrida(v);
    for (const double dv : {-50.0, 0.0, 38.0}) {
        EXPECT_DOUBLE_EQ(lp.vtY[1].Pix(dv), l.vtY[1].Pix(dv)) << dv;
    }
    EXPECT_DOUBLE_EQ(lp.vtY[0].Pix(154), l.vtY[0].Pix(154));
    EXPECT_DOUBLE_EQ(lp.x.Pix(1.5), l.x.Pix(1.5));
    auto P = [&](int iPainel, double t, double dv) {
        return img(int(l.x.Pix(t)), int(l.vtY[iPainel].Pix(dv)));
    };
    const uint32_t cBanda = P(1, 1.5, 45), cBranco = 0xFFFFFF;
    EXPECT_NE(cBanda, cBranco);
    for (const double t : {0.3, 1.5}) {
        SCOPED_TRACE(t);
        // Within the travel, at the limits and just inside: the page; just beyond: the band.
        for (const double dd : {37.5, 30.0, 0.0, -30.0, -37.5}) {
            if (std::fabs(dd - (t < 1 ? 10 : -20)) > 3) {
                EXPECT_EQ(P(1, t, dd), cBranco) << dd;
            }
        }
        EXPECT_EQ(P(1, t, 38.6), cBanda);
        EXPECT_EQ(P(1, t, -38.6), cBanda);
        EXPECT_EQ(P(1, t, 44), cBanda);
        EXPECT_EQ(P(1, t, -44), cBanda);
    }
    // The stop frame's dot, on the travel it held.
    EXPECT_LE(Distancia(P(1, 0.5, 38), Rgb(vtuGRA_OkabeIto[6])), 8);
    // The travel curve at 10 over the fuzzy frames, at -20 after them, and not mirrored; the
    // load's row at 182 then 212, the wheel's at 250. (A line 1.4 wide across two pixel rows
    // mixes with the page: near its colour, where the page alone is far from it.)
    auto Perto = [&](int iPainel, double t, double dv, const uint8_t c[3]) {
        int iMelhor = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            iMelhor = std::min(
                iMelhor, Distancia(img(int(l.x.Pix(t)), int(l.vtY[iPainel].Pix(dv)) + dy), Rgb(c)));
        }
        return iMelhor;
    };
    EXPECT_LE(Perto(1, 0.3, 10, vtuGRA_OkabeIto[2]), 110);
    EXPECT_GT(Perto(1, 0.3, -10, vtuGRA_OkabeIto[2]), 200);
    EXPECT_LE(Perto(1, 1.5, -20, vtuGRA_OkabeIto[2]), 110);
    EXPECT_GT(Perto(1, 1.5, 20, vtuGRA_OkabeIto[2]), 200);
    EXPECT_LE(Perto(0, 0.3, 182, vtuGRA_OkabeIto[5]), 110);
    EXPECT_LE(Perto(0, 1.5, 212, vtuGRA_OkabeIto[5]), 110);
    EXPECT_LE(Perto(0, 1.5, 250, vtuGRA_OkabeIto[4]), 110);
    // The force: a line at 6000 over the fuzzy frames, a shaded stretch without it after them.
    int iMelhor = 255;
    for (int dy = -1; dy <= 1; ++dy) {
        iMelhor = std::min(iMelhor, Distancia(img(int(l.x.Pix(0.3)), int(l.vtY[2].Pix(6000)) + dy),
                                              Rgb(vtuGRA_OkabeIto[4])));
    }
    EXPECT_LE(iMelhor, 60);
    const uint32_t cConvencional = P(2, 1.5, 6000);
    EXPECT_NE(cConvencional, cBranco);
    EXPECT_EQ(P(2, 1.5, 9000), cConvencional);
    EXPECT_EQ(P(2, 0.3, 9000), cBranco);
}

// The caption's figures stand apart: a number as long as they come (a peak acceleration of nine
// digits, from frames of one millisecond with the load 100 rows up and down) leaves white
// between it and the next label. In each line of figures under the panels, the inked columns
// fall into as many groups, 8 white columns or more apart, as the line has figures (7 and 7).
TEST(Corrida, CaptionNumbersDoNotRunIntoTheNextLabel) {
    Dir d;
    std::string s = kCabecalho;
    for (int k = 1; k <= 12; ++k) {
        char vtc[200];
        std::snprintf(vtc, sizeof vtc,
                      "%d,1000000000,%d,1,0,250,%d,0,0,0,0,0,2000,0,0,0,1000000000,0,10,1,0,%d,4\n",
                      k, k % 1000, k % 2 ? 100 : 200, k);
        s += vtc;
    }
    Escreve(d / "t.csv", s);
    ASSERT_EQ(Plot({"run", d / "t.csv", "--out", d / "r.png"}), 0);
    IMAGEM img(d / "r.png");
    ASSERT_TRUE(img.Ok());
    // The text lines under the panels' time axis title: bands of rows with ink.
    auto Tinta = [&](int x, int y) { return Distancia(img(x, y), 0xFFFFFF) > 100; };
    std::vector<std::pair<int, int>> vtFaixas;
    for (int y = 820; y < img.Alt(); ++y) {
        bool b = false;
        for (int x = 0; x < img.Larg() && !b; ++x) b = Tinta(x, y);
        if (b && (vtFaixas.empty() || vtFaixas.back().second != y - 1)) vtFaixas.push_back({y, y});
        if (b) vtFaixas.back().second = y;
    }
    // The heading "Indices, fuzzy:", two lines of figures, the units.
    ASSERT_EQ(vtFaixas.size(), 4u);
    for (int iLinha = 1; iLinha <= 2; ++iLinha) {
        SCOPED_TRACE("line " + std::to_string(iLinha));
        int iGrupos = 0, iBranco = 1000;
        for (int x = 0; x < img.Larg(); ++x) {
            bool b = false;
            for (int y = vtFaixas[iLinha].first; y <= vtFaixas[iLinha].second && !b; ++y)
                b = Tinta(x, y);
            if (b && iBranco >= 8) ++iGrupos;
            iBranco = b ? 0 : iBranco + 1;
        }
        EXPECT_EQ(iGrupos, 7);
    }
}

// ---- Repeatability and the comparison picture ---------------------------------------------

TEST(Graficos, SameInputGivesTheSameBytes) {
    Dir d;
    Escreve(d / "t.csv",
            Traco({{20, -20, 0, 0}, {-40, 20, -45, 1}, {-20, 0, 0, 0}, {3, 1, 12, 0}}));
    const std::vector<std::vector<std::string>> vtCasos = {
        {"surface", "--trace", d / "t.csv", "--out"},
        {"sets", "--out"},
        {"run", d / "t.csv", "--out"}};
    for (const auto& vs : vtCasos) {
        for (const char* pvtcExt : {".png", ".svg"}) {
            auto v1 = vs, v2 = vs;
            v1.push_back(d / (std::string("1") + pvtcExt));
            v2.push_back(d / (std::string("2") + pvtcExt));
            ASSERT_EQ(Plot(v1), 0);
            ASSERT_EQ(Plot(v2), 0);
            const std::string s1 = Le(v1.back()), s2 = Le(v2.back());
            EXPECT_GT(s1.size(), 1000u) << vs[0] << pvtcExt;
            EXPECT_TRUE(s1 == s2) << vs[0] << pvtcExt;
            if (std::string(pvtcExt) == ".png") {
                EXPECT_EQ(s1.compare(1, 3, "PNG"), 0);
            } else {
                EXPECT_NE(s1.find("<svg"), std::string::npos);
            }
        }
    }
}

ENTRADACOMPARA EntradaCompara() {
    ENTRADACOMPARA e;
    e.sTitulo = "semente 1, 100 quadros";
    for (int k = 0; k < 100; ++k) {
        e.vdSegundos.push_back(0.05 * (k + 1));
        e.viLinhaRoda.push_back(int16_t(250 + (k / 20) % 2 * 10));
    }
    for (int c = 0; c < 3; ++c) {
        CONFIGCOMPARA cc;
        cc.sNome = c == 0 ? "default" : c == 1 ? "regras.txt" : "conventional";
        for (int k = 0; k < 100; ++k)
            cc.viLinhaCarga.push_back(int16_t(190 + c * 5 + (k / 25) % 2 * 4));
        cc.vdFigura.assign(iFIG_Campos, 10.0 + c);
        cc.vdEspalho.assign(iFIG_Campos, c == 1 ? 1.5 : NAN);
        if (c == 2) cc.vdFigura[iFIG_Campos - 1] = NAN;  // no control effort without inference
        e.vtConfigs.push_back(cc);
    }
    return e;
}

TEST(Compara, CompareWritesItsPictureFromItsOwnRuns) {
    Dir d;
    for (const char* n : {"pneu0.bmp", "pneu1.bmp"}) {
        fs::copy_file(fs::path(SUSP_SPRITES_DIR) / n, fs::path(d / n));
    }
    const std::string sCmd = "cd '" + d / "" +
                             "' && '" SUSP_BINARIO
                             "' compare default conventional --frames 300 --plot c.png --plot "
                             "c.svg > tabela.txt 2>&1";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << Le(d / "tabela.txt");
    EXPECT_NE(Le(d / "tabela.txt").find("conventional"), std::string::npos);
    EXPECT_NE(Le(d / "c.svg").find("<svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(d / "c.png"));  // the last --plot wins, as for --csv and --json
}

TEST(Compara, DrawsDeterministicallyAndRefusesUnknownTypes) {
    Dir d;
    const ENTRADACOMPARA e = EntradaCompara();
    ASSERT_EQ(GRA_Compara(e, (d / "1.png").c_str()), 0);
    ASSERT_EQ(GRA_Compara(e, (d / "2.png").c_str()), 0);
    EXPECT_TRUE(Le(d / "1.png") == Le(d / "2.png"));
    IMAGEM img(d / "1.png");
    ASSERT_TRUE(img.Ok());
    EXPECT_EQ(img.Larg(), 960);
    // Each series where it stays flat: the wheel once, in grey, and each config's load row in its
    // own colour, at the row it holds then and not at the row it holds later.
    EIXO x, y;
    GRA_EixosCompara(e, x, y);
    // How far pixel p lies from a mixture of colour c with the white page: lines are
    // antialiased, so their pixels are such mixtures. 255 when c makes up less than 40% of p.
    auto Mistura = [](uint32_t p, uint32_t c) {
        double dSoma = 0, dPeso = 0;
        for (int s = 0; s < 24; s += 8) {
            const double dc = 255.0 - ((c >> s) & 255), dp = 255.0 - ((p >> s) & 255);
            dSoma += dc * dp;
            dPeso += dc * dc;
        }
        const double a = dPeso > 0 ? dSoma / dPeso : 0;
        int d = 0;
        for (int s = 0; s < 24; s += 8) {
            const double dEsperado = 255.0 - a * (255.0 - ((c >> s) & 255));
            d = std::max(d, int(std::fabs(dEsperado - ((p >> s) & 255))));
        }
        return a >= 0.4 ? d : 255;
    };
    // The best of the three pixels around (time, row).
    auto Perto = [&](double dT, double dLinha, uint32_t c) {
        int iMelhor = 255;
        for (int dy = -1; dy <= 1; ++dy) {
            iMelhor = std::min(iMelhor, Mistura(img(int(x.Pix(dT)), int(y.Pix(dLinha)) + dy), c));
        }
        return iMelhor;
    };
    EXPECT_LE(Perto(0.05 * 10, 250, 0x737373), 8);  // frames 1..20 at row 250
    EXPECT_LE(Perto(0.05 * 30, 260, 0x737373), 8);  // frames 21..40 at row 260
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("config " + std::to_string(c));
        const uint32_t cor = Rgb(vtuGRA_OkabeIto[vtiGRA_OrdemConfigs[c]]);
        EXPECT_LE(Perto(0.05 * 12, 190 + c * 5, cor), 10);        // frames 1..25
        EXPECT_LE(Perto(0.05 * 38, 194 + c * 5, cor), 10);        // frames 26..50
        EXPECT_GT(Perto(0.05 * 12, 194 + c * 5 + 0.5, cor), 40);  // not yet there
    }
    EXPECT_EQ(GRA_Compara(e, (d / "x.jpg").c_str()), 2);
    EXPECT_EQ(GRA_Compara(e, (d / "nao/x.png").c_str()), 1);
    EXPECT_EQ(d.Nomes(), (std::set<std::string>{"1.png", "2.png"}));
}

// ---- Long lines ------------------------------------------------------------------------------

// A line drawn on a 200 x 120 page, 1.4 wide with round joins as the pictures draw theirs:
// through TRACO, or through every point.
struct PAGINA {
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cairo_t* cr = cairo_create(p);
    PAGINA() {
        cairo_set_line_width(cr, 1.4);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    ~PAGINA() {
        cairo_destroy(cr);
        cairo_surface_destroy(p);
    }
    // Alpha of pixel (x, y).
    int A(int x, int y) {
        cairo_surface_flush(p);
        const unsigned char* d = cairo_image_surface_get_data(p);
        return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(p))[x] >>
               24;
    }
    std::string Bytes() {
        cairo_surface_flush(p);
        return std::string(reinterpret_cast<const char*>(cairo_image_surface_get_data(p)),
                           size_t(cairo_image_surface_get_stride(p)) * 120);
    }
};
// n points over x 10 ... 190 (a width of 180): a random walk in y, with a break at every
// iQuebra-th point (0: none).
std::vector<std::pair<double, double>> Passeio(size_t n, size_t iQuebra) {
    std::vector<std::pair<double, double>> v;
    uint32_t u = 12345;
    double y = 60;
    for (size_t k = 0; k < n; ++k) {
        u = u * 1664525u + 1013904223u;
        y = std::clamp(y + (double(u >> 8) / double(1 << 24) - 0.5) * 9, 8.0, 112.0);
        const double x = 10 + 180.0 * double(k) / double(n - 1);
        v.push_back({x, iQuebra && k % iQuebra == iQuebra - 1 ? NAN : y});
    }
    return v;
}
void Direto(PAGINA& g, const std::vector<std::pair<double, double>>& v) {
    bool bAberto = false;
    for (const auto& [x, y] : v) {
        if (std::isnan(y)) {
            bAberto = false;
            continue;
        }
        bAberto ? cairo_line_to(g.cr, x, y) : cairo_move_to(g.cr, x, y);
        bAberto = true;
    }
    cairo_stroke(g.cr);
}
// Returns the number of path points TRACO had made before its last column.
size_t PorTraco(PAGINA& g, const std::vector<std::pair<double, double>>& v) {
    TRACO t(g.cr, v.size(), 180);
    for (const auto& [x, y] : v) t.Ponto(x, y);
    cairo_path_t* p = cairo_copy_path(g.cr);
    size_t n = 0;
    for (int i = 0; i < p->num_data; i += p->data[i].header.length) ++n;
    cairo_path_destroy(p);
    t.Fim();
    return n;
}

// Up to 4 points a pixel column, the line goes through every point: the same bytes as a stroke
// through them all. Beyond, each column keeps at most 4 points, and the stroke still reaches
// the column's lowest and highest points: the same inked rows in every column, away from the
// two ends.
TEST(Traco, SparseLinesUnchangedDenseLinesKeepTheirEnvelope) {
    struct CASO {
        size_t n, iQuebra;
        bool bReduz;
    } vtCasos[] = {{40, 0, false}, {720, 0, false},  {720, 7, false},
                   {721, 0, true}, {20000, 0, true}, {20000, 333, true}};
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(std::to_string(c.n) + " points, break every " + std::to_string(c.iQuebra));
        const auto v = Passeio(c.n, c.iQuebra);
        PAGINA a, b;
        Direto(a, v);
        const size_t iPontos = PorTraco(b, v);
        if (!c.bReduz) {
            EXPECT_TRUE(a.Bytes() == b.Bytes());
            continue;
        }
        // At most 4 points in each of the 181 columns touched, and in each piece a break makes.
        EXPECT_LE(iPontos, 4 * (181 + (c.iQuebra ? c.n / c.iQuebra : 0)));
        // Each column's inked rows, top and bottom (alpha at least half).
        auto Faixas = [](PAGINA& g) {
            std::vector<std::pair<int, int>> v(200, {999, -1});
            for (int x = 0; x < 200; ++x) {
                for (int y = 0; y < 120; ++y) {
                    if (g.A(x, y) < 128) continue;
                    v[x].first = std::min(v[x].first, y);
                    v[x].second = std::max(v[x].second, y);
                }
            }
            return v;
        };
        const auto vA = Faixas(a), vB = Faixas(b);
        // A point of the next column less than half the width away inks this one too, and the
        // reduction may drop it there: each picture's rows in a column lie within the other's
        // over that column and its two neighbours, to a pixel of blur.
        for (int x = 12; x < 188; ++x) {
            for (const auto& [u, w] : {std::pair{&vA, &vB}, std::pair{&vB, &vA}}) {
                int iTopo = 999, iFundo = -1;
                for (int dx = -1; dx <= 1; ++dx) {
                    iTopo = std::min(iTopo, (*w)[x + dx].first);
                    iFundo = std::max(iFundo, (*w)[x + dx].second);
                }
                ASSERT_GE((*u)[x].second, 0) << "column " << x;
                EXPECT_GE((*u)[x].first, iTopo - 1) << "column " << x;
                EXPECT_LE((*u)[x].second, iFundo + 1) << "column " << x;
            }
        }
    }
}

// A name that is not UTF-8 (a trace's, a rules file's, a config's) is drawn with U+FFFD in
// place of its bad bytes: the picture is written, status 0, and says nothing on stderr.
TEST(Graficos, NamesThatAreNotUtf8AreDrawn) {
    Dir d;
    for (const char* n : {"pneu0.bmp", "pneu1.bmp"}) {
        fs::copy_file(fs::path(SUSP_SPRITES_DIR) / n, fs::path(d / n));
    }
    const std::string sTraco = "t\xFF.csv", sRegras = "r\xE9gras.txt";
    Escreve(d / sTraco, Traco({{20, -20, 0, 0}, {3, 1, 12, 0}}));
    Escreve(d / sRegras, "0 2 2 2 3\n3 3 2 2 3\n0 1 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
    const std::string vsCasos[] = {
        "plot run '" + sTraco + "' --out a.png",
        "plot surface --rules '" + sRegras + "' --trace '" + sTraco + "' --out b.svg",
        "compare default '" + sRegras + "' --frames 200 --plot c.png",
    };
    for (const std::string& sCaso : vsCasos) {
        SCOPED_TRACE(sCaso);
        const std::string sCmd =
            "cd '" + d / "" + "' && '" SUSP_BINARIO "' " + sCaso + " >/dev/null 2>erro.txt";
        EXPECT_EQ(std::system(sCmd.c_str()), 0);
        EXPECT_EQ(Le(d / "erro.txt"), "");
    }
    EXPECT_TRUE(IMAGEM(d / "a.png").Ok());
    EXPECT_TRUE(IMAGEM(d / "c.png").Ok());
    // SVG is XML, which a stray byte would spoil: none of the name gets into it.
    const std::string sSvg = Le(d / "b.svg");
    EXPECT_EQ(sSvg.find(sRegras), std::string::npos);
}

// The manual's pictures are what its commands draw (docs/plot.md), byte for byte: lines of 2000
// frames over 840 pixel columns are stroked through every point. The commands run from the
// repository's root, where no sprite is in the working folder.
TEST(Graficos, TheManualsPicturesAreWhatItsCommandsDraw) {
    Dir d;
    fs::create_directory(d / "docs");
    fs::copy_file(fs::path(SUSP_DOCS_DIR) / "suave.regras", fs::path(d / "docs/suave.regras"));
    const std::string sCmd =
        "cd '" + (d / ".") +
        "' && '" SUSP_BINARIO "' --batch --frames 2000 --trace t.csv && '" SUSP_BINARIO
        "' plot surface --trace t.csv --out docs/superficie.png && '" SUSP_BINARIO
        "' compare default conventional docs/suave.regras --seeds 1-8 --frames 2000 --plot "
        "docs/comparacao.png >/dev/null";
    ASSERT_EQ(std::system(sCmd.c_str()), 0);
    for (const char* n : {"superficie.png", "comparacao.png"}) {
        EXPECT_TRUE(Le(d / ("docs/" + std::string(n))) == Le(std::string(SUSP_DOCS_DIR "/") + n))
            << n;
    }
}

// ---- Failures, through the program ---------------------------------------------------------

struct SAIDA {
    int iStatus;
    std::string sErro;
};
SAIDA Roda(const std::string& sArgs, const Dir& d) {
    const std::string sErro = d / "stderr.txt";
    const std::string sCmd =
        "cd '" + d / "" + "' && '" SUSP_BINARIO "' " + sArgs + " >/dev/null 2>'" + sErro + "'";
    const int r = std::system(sCmd.c_str());
    SAIDA s{WIFEXITED(r) ? WEXITSTATUS(r) : -1, Le(sErro)};
    fs::remove(sErro);
    return s;
}

TEST(Erros, EachFailureSaysWhyExitsWithItsStatusAndLeavesNoFile) {
    Dir d;
    Escreve(d / "regras7.txt", "0 2 2 2 3\n3 3 2 2 3\n0 7 2 3 4\n1 2 2 1 1\n1 2 2 2 4\n60 10\n");
    Escreve(d / "curto.txt", "0 2 2\n");
    Escreve(d / "lixo.csv", "a,b,c\n1,2,3\n");
    Escreve(d / "ruim.csv", Traco({{1, 1, 1, 0}}) + "2,1,2,3\n");
    Escreve(d / "vazio.csv", Traco({}));
    fs::create_directory(d / "pasta.png");
    const std::set<std::string> vtAntes = d.Nomes();
    struct CASO {
        const char* pvtcArgs;
        int iStatus;
        const char* pvtcMensagem;
    };
    const CASO vtCasos[] = {
        {"plot", 2, "falta o tipo"},
        {"plot bolha --out s.png", 2, "desconhecido: bolha"},
        {"plot surface", 2, "falta --out"},
        {"plot surface --out s.jpg", 2, "use .png ou .svg"},
        {"plot surface --out s", 2, "use .png ou .svg"},
        {"plot surface --out", 2, "--out pede"},
        {"plot surface --zoom 2 --out s.png", 2, "--zoom"},
        {"plot sets --rules regras7.txt --out s.png", 2, "--rules"},
        {"plot run --out s.png", 2, "pede um traco"},
        {"plot surface --rules nada.txt --out s.png", 1, "nada.txt"},
        {"plot surface --rules curto.txt --out s.png", 1, "curto.txt"},
        {"plot surface --rules regras7.txt --out s.png", 2, "regra Z,NP = 7 fora de 0 a 4"},
        {"plot surface --trace nada.csv --out s.png", 1, "nada.csv"},
        {"plot run lixo.csv --out s.png", 1, "nao e um traco"},
        {"plot run ruim.csv --out s.png", 1, "linha 3"},
        {"plot run vazio.csv --out s.png", 1, "sem quadros"},
        {"plot run pasta.png --out s.png", 1, "pasta.png: Is a directory"},
        {"plot sets --out nao/existe/s.png", 1, "nao/existe/s.png"},
        {"plot sets --out pasta.png", 1, "pasta.png"},
    };
    for (const CASO& c : vtCasos) {
        SCOPED_TRACE(c.pvtcArgs);
        const SAIDA s = Roda(c.pvtcArgs, d);
        EXPECT_EQ(s.iStatus, c.iStatus);
        EXPECT_NE(s.sErro.find(c.pvtcMensagem), std::string::npos) << s.sErro;
        EXPECT_EQ(s.sErro.find("Erro de conceito"), std::string::npos) << s.sErro;
        EXPECT_EQ(d.Nomes(), vtAntes);
    }
    // compare --plot: a bad picture name stops the command before any work.
    const CASO vtCompara[] = {
        {"compare default --frames 10 --plot c.jpg", 2,
         "--plot pede um arquivo .png ou .svg: 'c.jpg'"},
        {"compare default --frames 10 --plot nao/c.png", 2, "nao/c.png"},
        {"compare default --frames 10 --plot", 2, "--plot pede"},
    };
    for (const CASO& c : vtCompara) {
        SCOPED_TRACE(c.pvtcArgs);
        const SAIDA s = Roda(c.pvtcArgs, d);
        EXPECT_EQ(s.iStatus, c.iStatus);
        EXPECT_NE(s.sErro.find(c.pvtcMensagem), std::string::npos) << s.sErro;
        EXPECT_EQ(d.Nomes(), vtAntes);
    }
    // And the subcommand is listed.
    const std::string sAjuda = d / "ajuda.txt";
    ASSERT_EQ(std::system(("'" SUSP_BINARIO "' --help > '" + sAjuda + "'").c_str()), 0);
    EXPECT_NE(Le(sAjuda).find("plot"), std::string::npos);
}

}  // namespace
