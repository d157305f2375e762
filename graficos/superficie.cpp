// The control surface: SF_Proc's force over acceleration x position, the rule cells, the
// membership functions along both axes, and the inputs runs visited.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "graficos/desenhos.h"
#include "graficos/folha.h"
#include "sfuzzy/sfuzzy.h"

namespace {

constexpr auto& kAcel = vtpSF_Acel;
constexpr auto& kPos = vtpSF_PosPneu;
constexpr auto& kForcas = vtdSF_Forcas;

constexpr int kColunas = 145;
constexpr int kLinhas = 97;

struct MAPA : CELULASREGRA {
    int16_t vi[kLinhas][kColunas];  // [row j][column i]
};

float AcelDaColuna(int i) {
    return ESC_AcelDaColuna(i);
}

int16_t PosDaLinha(int j) {
    return ESC_PosDaLinha(j);
}

void CalculaMapa(const int16_t vtiTabela[5][5], MAPA& m) {
    // The calling thread's table is lent to the inference and put back.
    int16_t vtiGuarda[5][5];
    std::memcpy(vtiGuarda, vtiRegras, sizeof vtiGuarda);
    std::memcpy(vtiRegras, vtiTabela, sizeof vtiGuarda);
    for (int j = 0; j < kLinhas; ++j) {
        for (int i = 0; i < kColunas; ++i) m.vi[j][i] = SF_Proc(AcelDaColuna(i), PosDaLinha(j));
    }
    std::memcpy(vtiRegras, vtiGuarda, sizeof vtiGuarda);

    static_cast<CELULASREGRA&>(m) = ESC_CelulasRegra();
}

// Which rules fired at least once (strength above 0) over all the visited inputs.
void Disparos(const int16_t vtiTabela[5][5], const std::vector<TRILHA>& vtTrilhas,
              bool vtbDisparou[5][5]) {
    int16_t vtiGuarda[5][5];
    std::memcpy(vtiGuarda, vtiRegras, sizeof vtiGuarda);
    std::memcpy(vtiRegras, vtiTabela, sizeof vtiGuarda);
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) vtbDisparou[a][p] = false;
    }
    for (const TRILHA& t : vtTrilhas) {
        for (size_t k = 0; k < t.vfAcel.size(); ++k) {
            SF_Proc(t.vfAcel[k], t.viPos[k]);
            for (int a = 0; a < 5; ++a) {
                for (int p = 0; p < 5; ++p) vtbDisparou[a][p] |= vtfPerts[a][p] > 0;
            }
        }
    }
    std::memcpy(vtiRegras, vtiGuarda, sizeof vtiGuarda);
}

// Pixel edges of the cells.
double XCelula(int i) {
    return tESC_Superficie.iMapaX + i * tESC_Superficie.iCelLarg;
}
double YCelula(int j) {
    return tESC_Superficie.iMapaY + j * tESC_Superficie.iCelAlt;
}

// A contour at level c runs along the cell edges between a cell inside and one outside: inside
// is F >= c from the neutral force 2000 up, F <= c below it, so the lines above neutral enclose
// the stronger pushes and those below it the weaker ones.
void Contorno(cairo_t* cr, const MAPA& m, double c) {
    auto Dentro = [c](int16_t f) { return c >= kSF_ForcaNeutra ? f >= c : f <= c; };
    for (int j = 0; j < kLinhas; ++j) {
        for (int i = 0; i < kColunas; ++i) {
            const bool b = Dentro(m.vi[j][i]);
            if (i + 1 < kColunas && Dentro(m.vi[j][i + 1]) != b) {
                cairo_move_to(cr, XCelula(i + 1), YCelula(j));
                cairo_line_to(cr, XCelula(i + 1), YCelula(j + 1));
            }
            if (j + 1 < kLinhas && Dentro(m.vi[j + 1][i]) != b) {
                cairo_move_to(cr, XCelula(i), YCelula(j + 1));
                cairo_line_to(cr, XCelula(i + 1), YCelula(j + 1));
            }
        }
    }
    cairo_stroke(cr);
}

// Lines drawn over the map are dark where the colour map is light.
COR CorSobre(double dForca) {
    return ESC_IndiceCor(dForca) > 160 ? kGRA_Preto : kGRA_Branco;
}

COR CorTrilha(size_t k) {
    static const int kOrdem[4] = {5, 0, 6, 1};  // vermillion, orange, reddish purple, sky blue
    return GRA_Cor(vtuGRA_OkabeIto[kOrdem[k % 4]]);
}

// Data layer: the map, its contours, the rule cells and their names, the runs' inputs, the
// rules that never fired, and the membership functions along both axes.
void CamadaDados(cairo_t* cr, const MAPA& m, const int16_t vtiTabela[5][5],
                 const std::vector<TRILHA>& vtTrilhas) {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    // The map as one image of its own pixels, each cell a block of one colour.
    const int iLarg = kColunas * l.iCelLarg, iAlt = kLinhas * l.iCelAlt;
    cairo_surface_t* pImg = cairo_image_surface_create(CAIRO_FORMAT_RGB24, iLarg, iAlt);
    cairo_surface_flush(pImg);
    unsigned char* pDados = cairo_image_surface_get_data(pImg);
    const int iPasso = cairo_image_surface_get_stride(pImg);
    for (int y = 0; y < iAlt; ++y) {
        auto* pLinha = reinterpret_cast<uint32_t*>(pDados + y * iPasso);
        for (int x = 0; x < iLarg; ++x) {
            const uint8_t* c = vtuESC_Viridis[ESC_IndiceCor(m.vi[y / l.iCelAlt][x / l.iCelLarg])];
            pLinha[x] = (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
        }
    }
    cairo_surface_mark_dirty(pImg);
    cairo_save(cr);
    cairo_set_source_surface(cr, pImg, l.iMapaX, l.iMapaY);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, l.iMapaX, l.iMapaY, iLarg, iAlt);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(pImg);

    cairo_save(cr);
    cairo_rectangle(cr, l.iMapaX, l.iMapaY, iLarg, iAlt);
    cairo_clip(cr);

    // Rules that never fired: their cells hatched.
    if (!vtTrilhas.empty()) {
        bool vtbDisparou[5][5];
        Disparos(vtiTabela, vtTrilhas, vtbDisparou);
        for (int a = 0; a < 5; ++a) {
            for (int p = 0; p < 5; ++p) {
                if (vtbDisparou[a][p]) continue;
                const double x0 = XCelula(m.vtiCol0[a]), x1 = XCelula(m.vtiCol1[a] + 1);
                const double y0 = YCelula(m.vtiLin0[p]), y1 = YCelula(m.vtiLin1[p] + 1);
                cairo_save(cr);
                cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
                cairo_clip(cr);
                GRA_UsaCor(cr, kGRA_Cinza, 0.55);
                cairo_paint(cr);
                GRA_UsaCor(cr, kGRA_Branco, 0.9);
                cairo_set_line_width(cr, 1.5);
                for (double d = -(y1 - y0); d < x1 - x0; d += 9) {
                    cairo_move_to(cr, x0 + d, y1);
                    cairo_line_to(cr, x0 + d + (y1 - y0), y0);
                }
                cairo_stroke(cr);
                cairo_restore(cr);
            }
        }
    }

    cairo_set_line_width(cr, 1.25);
    for (const double c : kForcas) {
        GRA_UsaCor(cr, CorSobre(c));
        Contorno(cr, m, c);
    }

    // The rule cells: dashed lines where the greatest set of an input changes.
    cairo_save(cr);
    const double vdTraco[2] = {5, 4};
    cairo_set_dash(cr, vdTraco, 2, 0);
    cairo_set_line_width(cr, 1.5);
    GRA_UsaCor(cr, kGRA_Preto, 0.75);
    for (int k = 1; k < 5; ++k) {
        cairo_move_to(cr, XCelula(m.vtiCol0[k]), l.iMapaY);
        cairo_line_to(cr, XCelula(m.vtiCol0[k]), l.iMapaY + iAlt);
        cairo_move_to(cr, l.iMapaX, YCelula(m.vtiLin0[k]));
        cairo_line_to(cr, l.iMapaX + iLarg, YCelula(m.vtiLin0[k]));
    }
    cairo_stroke(cr);
    cairo_restore(cr);

    // The runs' inputs; beyond the map an input is drawn at its edge, where the surface is the
    // same (every membership function is constant beyond the outer breakpoints).
    const EIXO xA = l.Acel(), yP = l.Pos();
    auto Limita = [](double d, double a, double b) { return d < a ? a : d > b ? b : d; };
    for (size_t t = 0; t < vtTrilhas.size(); ++t) {
        const TRILHA& tr = vtTrilhas[t];
        const COR c = CorTrilha(t);
        std::vector<double> vdX(tr.vfAcel.size()), vdY(tr.vfAcel.size());
        std::vector<bool> vbDentro(tr.vfAcel.size());
        for (size_t k = 0; k < tr.vfAcel.size(); ++k) {
            const double x = xA.Pix(tr.vfAcel[k]), y = yP.Pix(tr.viPos[k]);
            vdX[k] = Limita(x, l.iMapaX + 1.5, l.iMapaX + iLarg - 1.5);
            vdY[k] = Limita(y, l.iMapaY + 1.5, l.iMapaY + iAlt - 1.5);
            vbDentro[k] = vdX[k] == x && vdY[k] == y;
        }
        // The path between consecutive inputs, where both lie on the map: a jump to the edge
        // would only streak across it.
        GRA_UsaCor(cr, c, 0.5);
        cairo_set_line_width(cr, 0.8);
        for (size_t k = 1; k < vdX.size(); ++k) {
            if (!vbDentro[k - 1] || !vbDentro[k]) continue;
            cairo_move_to(cr, vdX[k - 1], vdY[k - 1]);
            cairo_line_to(cr, vdX[k], vdY[k]);
        }
        cairo_stroke(cr);
        // Each place once: a run visits the same inputs many times, and the edge gathers all
        // those beyond the axes.
        std::set<std::pair<double, double>> vtVistos;
        for (size_t k = 0; k < vdX.size(); ++k) {
            if (!vtVistos.insert({vdX[k], vdY[k]}).second) continue;
            cairo_new_sub_path(cr);
            cairo_arc(cr, vdX[k], vdY[k], 1.8, 0, 2 * M_PI);
        }
        GRA_UsaCor(cr, c);
        cairo_fill_preserve(cr);
        GRA_UsaCor(cr, kGRA_Preto, 0.6);
        cairo_set_line_width(cr, 0.4);
        cairo_stroke(cr);
    }

    // Each rule's output set, at the peak of its two input sets.
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) {
            const int k = vtiTabela[a][p];
            const double x = XCelula(m.vtiColPico[a]) + l.iCelLarg / 2.0;
            const double y = YCelula(m.vtiLinPico[p]) + l.iCelAlt / 2.0;
            GRA_TextoContornado(cr, x, y, pvtcForcas[k], 12, kGRA_Branco, kGRA_Preto);
        }
    }
    cairo_restore(cr);
    GRA_Moldura(cr, l.iMapaX - 1, l.iMapaY - 1, l.iMapaX + iLarg, l.iMapaY + iAlt);

    // The membership functions: acceleration above the map, position to its right, each curve
    // drawn where its degree is above 0 and down to its feet.
    const double dTopo0 = l.iMapaY - 10, dTopo1 = l.iMapaY - 86;
    const double dDir0 = l.iMapaX + iLarg + 10, dDir1 = dDir0 + 76;
    cairo_set_line_width(cr, 2.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int k = 0; k < 5; ++k) {
        GRA_UsaCor(cr, GRA_Cor(vtuGRA_CorConj[k]));
        bool bAberto = false;
        // Every quarter unit: all breakpoints are whole numbers.
        for (double a = xA.dMin; a <= xA.dMax + 1e-9; a += 0.25) {
            const float g = kAcel[k](static_cast<float>(a));
            const float gAnt = kAcel[k](static_cast<float>(a - 0.25));
            const float gProx = kAcel[k](static_cast<float>(a + 0.25));
            if (g > 0 || gAnt > 0 || gProx > 0) {
                const double x = xA.Pix(a), y = dTopo0 + g * (dTopo1 - dTopo0);
                bAberto ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
                bAberto = true;
            } else {
                bAberto = false;
            }
        }
        cairo_stroke(cr);
        bAberto = false;
        for (int p = l.iPosTopo - l.iLinhas + 1; p <= l.iPosTopo; ++p) {
            const float g = kPos[k](static_cast<int16_t>(p));
            const float gAnt = kPos[k](static_cast<int16_t>(p - 1));
            const float gProx = kPos[k](static_cast<int16_t>(p + 1));
            if (g > 0 || gAnt > 0 || gProx > 0) {
                const double x = dDir0 + g * (dDir1 - dDir0), y = yP.Pix(p);
                bAberto ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
                bAberto = true;
            } else {
                bAberto = false;
            }
        }
        cairo_stroke(cr);
        const double xPico = XCelula(m.vtiColPico[k]) + l.iCelLarg / 2.0;
        GRA_Texto(cr, xPico, dTopo1 - 4, pvtcConj[k], 12, 0.5, 1, true);
        const double yPico = YCelula(m.vtiLinPico[k]) + l.iCelAlt / 2.0;
        GRA_Texto(cr, dDir1 + 5, yPico, pvtcConj[k], 12, 0, 0.5, true);
    }
}

// Axes layer: the map's two axes and the degree scales of the membership strips.
void CamadaEixos(cairo_t* cr) {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    GRA_UsaCor(cr, kGRA_Preto);
    const EIXO xA = l.Acel(), yP = l.Pos();
    const double dBase = l.iMapaY + l.iLinhas * l.iCelAlt;
    GRA_EixoX(cr, xA, dBase, GRA_Quebras(vttSF_ConjAcel),
              "aceleracao: a da roda mais a da carga no quadro anterior (px/s\u00b2)");
    GRA_EixoY(cr, yP, l.iMapaX, GRA_Quebras(vttSF_ConjPos), "posicao do pneu (px)");

    const double dTopo0 = l.iMapaY - 10, dTopo1 = l.iMapaY - 86;
    const EIXO yGrau{0, 1, dTopo0, dTopo1};
    cairo_save(cr);
    GRA_UsaCor(cr, kGRA_CinzaClaro);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, l.iMapaX, std::floor(dTopo0) + 0.5);
    cairo_line_to(cr, l.iMapaX + l.iColunas * l.iCelLarg, std::floor(dTopo0) + 0.5);
    const double dDir0 = l.iMapaX + l.iColunas * l.iCelLarg + 10;
    cairo_move_to(cr, std::floor(dDir0) + 0.5, l.iMapaY);
    cairo_line_to(cr, std::floor(dDir0) + 0.5, dBase);
    cairo_stroke(cr);
    cairo_restore(cr);
    GRA_EixoY(cr, yGrau, l.iMapaX, {0, 1}, "");
    GRA_Texto(cr, l.iMapaX - 34, (dTopo0 + dTopo1) / 2, "grau", 11, 0.5, 1, false, -M_PI / 2);
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, dDir0, l.iMapaY - 4, "0", 11, 0.5, 1);
    GRA_Texto(cr, dDir0 + 76, l.iMapaY - 4, "1 grau", 11, 0.5, 1);
}

// Legend layer: the colour bar with the five output forces, and what the marks mean.
void CamadaLegenda(cairo_t* cr, const std::string& sTabela, const std::vector<TRILHA>& vtTrilhas,
                   const int16_t vtiTabela[5][5]) {
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    const EIXO b = l.Barra();
    for (int r = 0; r < l.iBarraAlt; ++r) {
        const uint8_t* c = vtuESC_Viridis[ESC_IndiceCor(b.Valor(l.iBarraY + r + 0.5))];
        GRA_UsaCor(cr, GRA_Cor(c));
        cairo_rectangle(cr, l.iBarraX, l.iBarraY + r, l.iBarraLarg, 1);
        cairo_fill(cr);
    }
    GRA_Moldura(cr, l.iBarraX - 1, l.iBarraY - 1, l.iBarraX + l.iBarraLarg,
                l.iBarraY + l.iBarraAlt);
    cairo_set_line_width(cr, 1.25);
    for (int k = 0; k < 5; ++k) {
        const double y = std::floor(b.Pix(kForcas[k])) + 0.5;
        // Only outside the bar: every colour of the bar stays readable from the picture.
        GRA_UsaCor(cr, kGRA_Preto);
        cairo_move_to(cr, l.iBarraX + l.iBarraLarg, y);
        cairo_line_to(cr, l.iBarraX + l.iBarraLarg + 5, y);
        cairo_stroke(cr);
        GRA_Texto(cr, l.iBarraX + l.iBarraLarg + 8, y, GRA_Numero(kForcas[k]), 12, 0, 0.5);
        GRA_Texto(cr, l.iBarraX + l.iBarraLarg + 50, y, pvtcForcas[k], 12, 0, 0.5, true);
    }
    // Plain numbers between the outputs, so the scale reads as the linear one it is.
    for (const double d : {0.0, 4000.0, 8000.0}) {
        const double y = std::floor(b.Pix(d)) + 0.5;
        cairo_move_to(cr, l.iBarraX + l.iBarraLarg, y);
        cairo_line_to(cr, l.iBarraX + l.iBarraLarg + 5, y);
        cairo_stroke(cr);
        GRA_Texto(cr, l.iBarraX + l.iBarraLarg + 8, y, GRA_Numero(d), 12, 0, 0.5);
    }
    GRA_Texto(cr, l.iBarraX + l.iBarraLarg / 2.0, l.iBarraY - 10, "forca", 13, 0.5, 1);

    GRA_Texto(cr, l.iMapaX, 28, "Superficie de controle: forca do controlador - " + sTabela, 17, 0,
              1, true);
    const double y0 = l.iMapaY + l.iLinhas * l.iCelAlt + 62;
    GRA_Texto(cr, l.iMapaX, y0,
              "Cada celula de 4 x 5 pixels e uma inferencia do controlador no seu centro. Linhas "
              "cheias: as cinco forcas de saida.",
              12, 0, 0.5);
    GRA_Texto(cr, l.iMapaX, y0 + 18,
              "Tracejado: celulas das regras (onde os dois conjuntos da regra tem o maior grau), "
              "com o conjunto de saida no pico.",
              12, 0, 0.5);
    if (vtTrilhas.empty()) return;
    bool vtbDisparou[5][5];
    Disparos(vtiTabela, vtTrilhas, vtbDisparou);
    int iNunca = 0;
    for (int a = 0; a < 5; ++a) {
        for (int p = 0; p < 5; ++p) iNunca += !vtbDisparou[a][p];
    }
    double x = l.iMapaX, y = y0 + 40;
    const EIXO xA = l.Acel(), yP = l.Pos();
    for (size_t t = 0; t < vtTrilhas.size(); ++t) {
        const TRILHA& tr = vtTrilhas[t];
        size_t iFora = 0;
        for (size_t k = 0; k < tr.vfAcel.size(); ++k) {
            iFora += tr.vfAcel[k] < xA.dMin || tr.vfAcel[k] > xA.dMax || tr.viPos[k] > yP.dMin ||
                     tr.viPos[k] < yP.dMax;
        }
        cairo_new_path(cr);
        cairo_arc(cr, x + 5, y, 3.5, 0, 2 * M_PI);
        GRA_UsaCor(cr, CorTrilha(t));
        cairo_fill(cr);
        char vtc[256];
        std::snprintf(vtc, sizeof vtc,
                      "%s: %zu entradas de quadros fuzzy, %zu fora dos eixos (na borda)",
                      tr.sNome.c_str(), tr.vfAcel.size(), iFora);
        GRA_UsaCor(cr, kGRA_Preto);
        GRA_Texto(cr, x + 14, y, vtc, 12, 0, 0.5);
        y += 18;
    }
    cairo_rectangle(cr, x, y - 6, 11, 11);
    GRA_UsaCor(cr, kGRA_Cinza);
    cairo_fill(cr);
    char vtc[128];
    std::snprintf(vtc, sizeof vtc, "regra que nunca disparou (grau > 0): %d de 25", iNunca);
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, x + 14, y, vtc, 12, 0, 0.5);
}

}  // namespace

int GRA_Superficie(const int16_t vtiTabela[5][5], const std::string& sTabela,
                   const std::vector<TRILHA>& vtTrilhas, const char* pvtcArq) {
    const auto pMapa = std::make_unique<MAPA>();  // 28 KB: kept off the stack
    const MAPA& m = *pMapa;
    CalculaMapa(vtiTabela, *pMapa);
    const LEIAUTESUPERFICIE& l = tESC_Superficie;
    FOLHA f;
    // One more legend line for each run after the first.
    const int iExtra = vtTrilhas.size() > 1 ? 18 * static_cast<int>(vtTrilhas.size() - 1) : 0;
    if (!GRA_AbreFolha(f, GRA_TipoArquivo(pvtcArq), l.iLarg, l.iAlt + iExtra)) return 1;
    CamadaDados(f.cr, m, vtiTabela, vtTrilhas);
    CamadaEixos(f.cr);
    CamadaLegenda(f.cr, sTabela, vtTrilhas, vtiTabela);
    return GRA_FechaFolha(f, pvtcArq);
}
