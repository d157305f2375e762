// The fuzzy sets on one page: the five membership functions of each input and the five output
// singletons, with their names.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "graficos/desenhos.h"
#include "graficos/folha.h"
#include "sfuzzy/sfuzzy.h"

namespace {

constexpr double kEsq = 90, kDir = 870;
constexpr double kTopo[3] = {70, 345, 620};  // top of each panel's area
constexpr double kAltura = 170;
constexpr double kFolga = 22;  // room above degree 1 for the names

LEIAUTECONJUNTOS Leiaute() {
    LEIAUTECONJUNTOS l;
    l.vtX[0] = EIXO{-36.25, 36.25, kEsq, kDir};
    l.vtX[1] = EIXO{-48.5, 48.5, kEsq, kDir};
    l.vtX[2] = EIXO{-5000, 13000, kEsq, kDir};
    for (int p = 0; p < 3; ++p) l.vtY[p] = EIXO{0, 1, kTopo[p] + kAltura, kTopo[p] + kFolga};
    return l;
}

}  // namespace

const LEIAUTECONJUNTOS tGRA_Conjuntos = Leiaute();

// Okabe-Ito: blue, sky blue, bluish green, orange, vermillion.
const uint8_t vtuGRA_CorConj[5][3] = {
    {0, 114, 178}, {86, 180, 233}, {0, 158, 115}, {230, 159, 0}, {213, 94, 0},
};

namespace {

constexpr auto& kAcel = vtpSF_Acel;
constexpr auto& kPos = vtpSF_PosPneu;
constexpr auto& kForcas = vtdSF_Forcas;

// One curve: the multiples of dPasso along the axis, drawn wherever the degree or a
// neighbour's is above 0, so each piece runs from foot to foot. Returns the x of the peak
// nearest the middle (degree 1).
template <typename G>
double Curva(cairo_t* cr, const EIXO& x, const EIXO& y, double dPasso, G fGrau) {
    bool bAberto = false;
    double dPico = NAN;
    // Whole multiples of the step inside the axis.
    const double dIni = std::ceil(x.dMin / dPasso) * dPasso;
    const int n = static_cast<int>(std::floor((x.dMax - dIni) / dPasso + 1e-9));
    for (int k = 0; k <= n; ++k) {
        const double v = dIni + k * dPasso;
        const float g = fGrau(v);
        if (g >= 1.0f && (std::isnan(dPico) || std::fabs(v) < std::fabs(dPico))) dPico = v;
        if (g > 0 || fGrau(v - dPasso) > 0 || fGrau(v + dPasso) > 0) {
            bAberto ? cairo_line_to(cr, x.Pix(v), y.Pix(g)) : cairo_move_to(cr, x.Pix(v), y.Pix(g));
            bAberto = true;
        } else {
            bAberto = false;
        }
    }
    cairo_stroke(cr);
    return dPico;
}

// Data layer: the curves and the singletons; the set names at the peaks.
void CamadaDados(cairo_t* cr, const LEIAUTECONJUNTOS& l) {
    cairo_save(cr);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 5; ++k) {
        const COR c = GRA_Cor(vtuGRA_CorConj[k]);
        GRA_UsaCor(cr, c);
        // Acceleration every quarter unit (all breakpoints are whole); positions are integers.
        const double dPicoA = Curva(cr, l.vtX[0], l.vtY[0], 0.25,
                                    [k](double a) { return kAcel[k](static_cast<float>(a)); });
        const double dPicoP = Curva(cr, l.vtX[1], l.vtY[1], 1.0, [k](double p) {
            return kPos[k](static_cast<int16_t>(std::lround(p)));
        });
        GRA_Texto(cr, l.vtX[0].Pix(dPicoA), l.vtY[0].Pix(1) - 8, pvtcConj[k], 13, 0.5, 1, true);
        GRA_Texto(cr, l.vtX[1].Pix(dPicoP), l.vtY[1].Pix(1) - 8, pvtcConj[k], 13, 0.5, 1, true);
    }
    // The outputs are singletons: degree 1 at one force, 0 elsewhere.
    for (int k = 0; k < 5; ++k) {
        const double x = l.vtX[2].Pix(kForcas[k]);
        GRA_UsaCor(cr, kGRA_Preto);
        cairo_move_to(cr, x, l.vtY[2].Pix(0));
        cairo_line_to(cr, x, l.vtY[2].Pix(1));
        cairo_stroke(cr);
        cairo_arc(cr, x, l.vtY[2].Pix(1), 4.5, 0, 2 * M_PI);
        cairo_fill(cr);
        GRA_Texto(cr, x, l.vtY[2].Pix(1) - 9, pvtcForcas[k], 13, 0.5, 1, true);
    }
    cairo_restore(cr);
}

// Axes layer: a frame, grid lines at the breakpoints, ticks and titles.
void CamadaEixos(cairo_t* cr, const LEIAUTECONJUNTOS& l) {
    static const std::vector<double> vdMarcas[3] = {
        GRA_Quebras(vttSF_ConjAcel),
        GRA_Quebras(vttSF_ConjPos),
        {std::begin(kForcas), std::end(kForcas)},
    };
    static const char* const vtcTitulos[3] = {
        "aceleracao (px/s\u00b2)",
        "posicao do pneu (px, inteiro)",
        "forca",
    };
    for (int p = 0; p < 3; ++p) {
        const double y0 = kTopo[p], y1 = kTopo[p] + kAltura;
        cairo_save(cr);
        GRA_UsaCor(cr, kGRA_CinzaClaro);
        cairo_set_line_width(cr, 1);
        for (const double d : vdMarcas[p]) {
            const double x = std::floor(l.vtX[p].Pix(d)) + 0.5;
            cairo_move_to(cr, x, y0);
            cairo_line_to(cr, x, y1);
        }
        for (const double g : {0.5, 1.0}) {
            const double y = std::floor(l.vtY[p].Pix(g)) + 0.5;
            cairo_move_to(cr, kEsq, y);
            cairo_line_to(cr, kDir, y);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        GRA_Moldura(cr, kEsq - 1, y0 - 1, kDir + 1, y1 + 1);
        GRA_EixoX(cr, l.vtX[p], y1 + 1, vdMarcas[p], vtcTitulos[p]);
        GRA_EixoY(cr, l.vtY[p], kEsq - 1, {0, 0.5, 1}, "grau");
    }
}

// Legend layer: what each panel holds.
void CamadaLegenda(cairo_t* cr) {
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, kEsq, 30, "Conjuntos fuzzy do controlador", 17, 0, 1, true);
    GRA_Texto(cr, kEsq, kTopo[0] - 8, "Entrada aceleracao: NG e PG ombros, NP, Z e PP triangulos",
              12, 0, 1);
    GRA_Texto(cr, kEsq, kTopo[1] - 8,
              "Entrada posicao: avaliada so em inteiros (pontos ligados por retas)", 12, 0, 1);
    GRA_Texto(cr, kEsq, kTopo[2] - 8,
              "Saida: cinco singletons; a forca e a media dos cinco pesada pelos graus", 12, 0, 1);
}

}  // namespace

int GRA_Conjuntos(const char* pvtcArq) {
    const LEIAUTECONJUNTOS& l = tGRA_Conjuntos;
    FOLHA f;
    if (!GRA_AbreFolha(f, GRA_TipoArquivo(pvtcArq), l.iLarg, l.iAlt)) return 1;
    // The grid lies under the curves.
    CamadaEixos(f.cr, l);
    CamadaDados(f.cr, l);
    CamadaLegenda(f.cr);
    return GRA_FechaFolha(f, pvtcArq);
}

std::vector<double> GRA_Quebras(const SF_CONJUNTO (&vtConj)[5]) {
    std::vector<double> v;
    for (const SF_CONJUNTO& c : vtConj) {
        v.insert(v.end(), {double(c.p1), double(c.p2)});
        if (c.iForma == kSF_Triangulo) v.push_back(c.p3);
    }
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}
