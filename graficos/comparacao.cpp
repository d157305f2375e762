// A comparison of configurations over the same ground: their load rows on one time axis, the
// wheel's row once, and each ranked figure as bars side by side.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graficos/folha.h"
#include "graficos/graficos.h"

namespace {

// Draws the comparison sheet: rows over time at the top, small bar panels below. GRA_Compara fixes
// the axes and the ranked figures once in a QUADRO, which the data and axes layers both read, so
// that curves, bars, ticks and titles agree. The layers paint onto one sheet in the order data,
// axes, legend, and the sheet is then closed into the file. A configuration's index picks its
// colour in both the curves and the legend.
constexpr double kEsq = 90, kDir = 930;
constexpr double kTopoLinhas = 84, kAltLinhas = 290;
constexpr double kTopoBarras = 470, kAltBarras = 120, kPassoBarras = 190;
constexpr int kColunasBarras = 4;

}  // namespace

// Vermillion, blue, bluish green, orange, reddish purple, sky blue, yellow.
const int vtiGRA_OrdemConfigs[7] = {5, 4, 2, 0, 6, 1, 3};

namespace {

// The palette repeats after seven: configuration 7 gets the colour of configuration 0.
COR CorConfig(size_t k) {
    return GRA_Cor(vtuGRA_OkabeIto[vtiGRA_OrdemConfigs[k % 7]]);
}

// A figure the configuration does not carry becomes NaN, which the bars show as "n/d" and leave
// out of the scale and the ranking.
double Figura(const CONFIGCOMPARA& c, int i) {
    return i < static_cast<int>(c.vdFigura.size()) ? c.vdFigura[i] : NAN;
}
double Espalho(const CONFIGCOMPARA& c, int i) {
    return i < static_cast<int>(c.vdEspalho.size()) ? c.vdEspalho[i] : NAN;
}

// Three significant digits, without an exponent from 100 up.
std::string Valor(double d) {
    // Must come first, since NaN would otherwise reach the number format. Examples: 0.01234 gives
    // "0.0123", 1234.5 gives a whole number.
    if (!std::isfinite(d)) return "n/d";
    char vtc[32];
    std::snprintf(vtc, sizeof vtc, std::fabs(d) >= 100 ? "%.0f" : "%.3g", d);
    return vtc;
}

// Where frame k ends on the time axis: its time, or its number.
double Tempo(const ENTRADACOMPARA& e, size_t k) {
    // Without times, frame 0 lies at 1, so the last of n frames falls at n, where GRA_EixosCompara
    // ends the axis.
    return e.vdSegundos.empty() ? double(k + 1) : e.vdSegundos[k];
}

// The entries of viFiguras index both vtFIG_Campos and each configuration's vdFigura and
// vdEspalho, so those must keep the same order.
struct QUADRO {
    EIXO x, y;
    std::vector<int> viFiguras;  // the ranked figures, in vtFIG_Campos order
};

// Panels fill rows of four, each column 210 wide. Panel 5 is in column 1: 90 + 210 + 40 = 340.
double XPainel(int k) {
    return kEsq + (k % kColunasBarras) * (kDir - kEsq) / kColunasBarras + 40;
}
// The integer division must come before the product: panel 5 gives row 1, so 470 + 190 = 660.
double YPainel(int k) {
    return kTopoBarras + (k / kColunasBarras) * kPassoBarras;
}
constexpr double kLargPainel = (kDir - kEsq) / kColunasBarras - 56;

// Data layer: the rows over time, then one small bar chart per figure.
void CamadaDados(cairo_t* cr, const ENTRADACOMPARA& e, const QUADRO& q) {
    cairo_save(cr);
    cairo_rectangle(cr, kEsq, kTopoLinhas, kDir - kEsq, kAltLinhas);
    cairo_clip(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto Linha = [&](const std::vector<int16_t>& vi) {
        // Takes the shorter of the two lengths, since Tempo reads vdSegundos[k] unchecked once
        // times are present.
        const size_t n =
            e.vdSegundos.empty() ? vi.size() : std::min(vi.size(), e.vdSegundos.size());
        TRACO t(cr, n, kDir - kEsq);
        for (size_t k = 0; k < n; ++k) t.Ponto(q.x.Pix(Tempo(e, k)), q.y.Pix(vi[k]));
        t.Fim();
    };
    // The wheel goes first and thicker, so that the load curves painted over it leave its edges
    // visible.
    cairo_set_line_width(cr, 2.2);
    GRA_UsaCor(cr, kGRA_Cinza);
    Linha(e.viLinhaRoda);
    cairo_set_line_width(cr, 1.3);
    for (size_t c = 0; c < e.vtConfigs.size(); ++c) {
        GRA_UsaCor(cr, CorConfig(c));
        Linha(e.vtConfigs[c].viLinhaCarga);
    }
    cairo_restore(cr);

    const size_t n = e.vtConfigs.size();
    // Bars share the panel's 154 less a margin of 10, up to 30 each: six configurations get 24.
    // The test on n avoids dividing by zero.
    const double dLargBarra = n > 0 ? std::fmin(30, (kLargPainel - 10) / n) : 0;
    for (size_t k = 0; k < q.viFiguras.size(); ++k) {
        const int i = q.viFiguras[k];
        const double x0 = XPainel(k), y0 = YPainel(k);
        int iMelhor = -1;
        std::vector<double> vdTopos;
        for (size_t c = 0; c < n; ++c) {
            const double v = Figura(e.vtConfigs[c], i), s = Espalho(e.vtConfigs[c], i);
            // The spread counts towards the height, so that the thin deviation line also fits the
            // scale.
            if (std::isfinite(v)) vdTopos.push_back(v + (std::isfinite(s) ? s : 0));
            if (std::isfinite(v) && (iMelhor < 0 || v < Figura(e.vtConfigs[iMelhor], i))) {
                iMelhor = static_cast<int>(c);
            }
        }
        std::sort(vdTopos.rbegin(), vdTopos.rend());
        // One bar far above the others would flatten them: the scale then ends above the second
        // and the tall bar is drawn broken, its value written on it.
        double dEscala = vdTopos.empty() ? 1 : vdTopos[0] * 1.1;
        // With tops 10 and 2, 10 > 6 holds, so the scale ends at 2.6 and the bar of 10 is cut.
        // With 5 and 2 nothing is cut and it ends at 5.5.
        if (vdTopos.size() >= 2 && vdTopos[1] > 0 && vdTopos[0] > 3 * vdTopos[1]) {
            dEscala = vdTopos[1] * 1.3;
        }
        // When every figure is zero the scale would have no length; 1 keeps the pixel mapping
        // defined and the bars flat on the baseline.
        if (!(dEscala > 0)) dEscala = 1;
        // Zero maps to the baseline and the scale's end to 14 below the panel's top, which leaves
        // room for the value above the tallest bar.
        const EIXO y{0, dEscala, y0 + kAltBarras, y0 + 14};
        for (size_t c = 0; c < n; ++c) {
            const double v = Figura(e.vtConfigs[c], i), s = Espalho(e.vtConfigs[c], i);
            const double xb = x0 + 5 + c * dLargBarra;
            const double xm = xb + dLargBarra / 2;
            // Skipping here also guarantees that iMelhor is a valid index further down: any finite
            // value in the panel has set it.
            if (!std::isfinite(v)) {
                GRA_UsaCor(cr, kGRA_Cinza);
                GRA_Texto(cr, xm, y0 + kAltBarras - 4, "n/d", 9, 0.5, 1);
                continue;
            }
            // Tests the value without its spread. A bar of 1 with spread 9 under a scale of 2.6
            // stays whole, and only its deviation line is clipped.
            const bool bQuebrada = v > dEscala;
            const double yTopo = bQuebrada ? y0 + 14 : y.Pix(v);
            GRA_UsaCor(cr, CorConfig(c));
            cairo_rectangle(cr, xb + 1, yTopo, dLargBarra - 2, y.Pix(0) - yTopo);
            cairo_fill(cr);
            if (bQuebrada) {
                // The break: a white gap across the bar.
                GRA_UsaCor(cr, kGRA_Branco);
                cairo_set_line_width(cr, 3);
                const double yq = y0 + 34;
                cairo_move_to(cr, xb - 1, yq + 4);
                cairo_line_to(cr, xb + dLargBarra + 1, yq - 4);
                cairo_stroke(cr);
            }
            // The best of the row, ties included: outlined.
            const bool bMelhor = v == Figura(e.vtConfigs[iMelhor], i);
            if (bMelhor) {
                GRA_UsaCor(cr, kGRA_Preto);
                cairo_set_line_width(cr, 2);
                cairo_rectangle(cr, xb + 2, yTopo + 1, dLargBarra - 4, y.Pix(0) - yTopo - 1);
                cairo_stroke(cr);
            }
            GRA_UsaCor(cr, kGRA_Preto);
            double yTexto = yTopo - 3;
            if (!bQuebrada && std::isfinite(s) && s > 0) {
                cairo_set_line_width(cr, 1);
                // Both ends are held within the scale, so the line neither leaves the panel nor
                // drops below the baseline; the value then moves above its cap.
                const double yAlto = y.Pix(std::fmin(v + s, dEscala));
                cairo_move_to(cr, xm, y.Pix(std::fmax(v - s, 0.0)));
                cairo_line_to(cr, xm, yAlto);
                cairo_move_to(cr, xm - 3, yAlto);
                cairo_line_to(cr, xm + 3, yAlto);
                cairo_stroke(cr);
                yTexto = yAlto - 3;
            }
            GRA_Texto(cr, xm, yTexto, Valor(v), 9, 0.5, 1, bMelhor);
        }
    }
}

// What a ranked figure is, in words, under its short name.
const char* EmPalavras(const std::string& sChave) {
    static const char* const kPalavras[][2] = {
        {"load_accel_rms", "aceleracao da carga, RMS"},
        {"load_accel_peak", "maior aceleracao da carga"},
        {"load_row_rms", "linha da carga, RMS"},
        {"transmissibility", "transmissibilidade"},
        {"travel_rms", "curso, RMS"},
        {"stop_frames", "quadros no batente"},
        {"stop_hits", "batidas no batente"},
        {"effort_rms", "esforco de controle, RMS"},
    };
    for (const auto& p : kPalavras) {
        if (sChave == p[0]) return p[1];
    }
    return "";
}

// Axes layer: the rows' axes and a baseline and title under each bar chart.
void CamadaEixos(cairo_t* cr, const QUADRO& q, bool bSegundos) {
    GRA_Moldura(cr, kEsq - 1, kTopoLinhas - 1, kDir + 1, kTopoLinhas + kAltLinhas + 1);
    GRA_EixoY(cr, q.y, kEsq - 1,
              GRA_Marcas(std::fmin(q.y.dMin, q.y.dMax), std::fmax(q.y.dMin, q.y.dMax), 6),
              "linha da tela (px, cresce para baixo)");
    GRA_EixoX(cr, q.x, kTopoLinhas + kAltLinhas + 1, GRA_Marcas(q.x.dMin, q.x.dMax, 10),
              bSegundos ? "tempo simulado (s)" : "quadro");
    for (size_t k = 0; k < q.viFiguras.size(); ++k) {
        const double x0 = XPainel(k), y0 = YPainel(k);
        GRA_UsaCor(cr, kGRA_Preto);
        cairo_set_line_width(cr, 1);
        // Cairo centres a stroke on its path, so the half pixel makes a line of width 1 fill one
        // pixel row instead of blurring over two.
        cairo_move_to(cr, x0, std::floor(y0 + kAltBarras) + 0.5);
        cairo_line_to(cr, x0 + kLargPainel, std::floor(y0 + kAltBarras) + 0.5);
        cairo_stroke(cr);
        const CAMPOFIGURA& c = vtFIG_Campos[q.viFiguras[k]];
        GRA_Texto(cr, x0 + kLargPainel / 2, y0 + kAltBarras + 6, c.pvtcRotulo, 12, 0.5, 0, true);
        GRA_Texto(cr, x0 + kLargPainel / 2, y0 + kAltBarras + 22, EmPalavras(c.pvtcChave), 10, 0.5,
                  0);
    }
}

// Legend layer: the title and which colour is which configuration.
void CamadaLegenda(cairo_t* cr, const ENTRADACOMPARA& e) {
    GRA_Texto(cr, kEsq, 24, "Comparacao sobre o mesmo chao", 17, 0, 1, true);
    GRA_Texto(cr, kEsq + GRA_LarguraTexto(cr, "Comparacao sobre o mesmo chao", 17, true) + 12, 24,
              e.sTitulo, 12, 0, 1);
    double x = kEsq;
    const double y = 54;
    // Draws one key at x and moves x past it: a text 100 wide advances 28 + 100 + 22 = 150.
    auto Chave = [&](const COR& c, double dLarg, const std::string& s) {
        GRA_UsaCor(cr, c);
        cairo_set_line_width(cr, dLarg);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 22, y);
        cairo_stroke(cr);
        GRA_UsaCor(cr, kGRA_Preto);
        GRA_Texto(cr, x + 28, y, s, 12, 0, 0.5);
        x += 28 + GRA_LarguraTexto(cr, s, 12) + 22;
    };
    Chave(kGRA_Cinza, 3, "roda (a mesma em todas)");
    for (size_t c = 0; c < e.vtConfigs.size(); ++c) {
        Chave(CorConfig(c), 3, "carga: " + e.vtConfigs[c].sNome);
    }
    GRA_Texto(cr, kEsq, kTopoBarras - 40,
              "Indices (menor e melhor; contorno preto: o melhor; barra fina: desvio padrao entre "
              "chaos; barra cortada: fora da escala)",
              12, 0, 0.5, true);
}

}  // namespace

// Works out the ranges shared by all curves: the time axis covers the longest row list, or ends at
// the last time given, and the vertical one spans wheel and loads together.
void GRA_EixosCompara(const ENTRADACOMPARA& e, EIXO& x, EIXO& y) {
    size_t iQuadros = e.viLinhaRoda.size();
    for (const CONFIGCOMPARA& c : e.vtConfigs) iQuadros = std::max(iQuadros, c.viLinhaCarga.size());
    const double t = e.vdSegundos.empty() ? double(iQuadros) : e.vdSegundos.back();
    x = EIXO{0, t > 0 ? t : 1, kEsq, kDir};
    // Both start beyond any int16_t, so the first row read replaces them. If they are still
    // crossed at the end there were no rows, and the axis becomes -6 to 6.
    int iMin = 1 << 20, iMax = -(1 << 20);
    auto Faixa = [&](const std::vector<int16_t>& vi) {
        for (const int16_t r : vi) {
            if (r < iMin) iMin = r;
            if (r > iMax) iMax = r;
        }
    };
    Faixa(e.viLinhaRoda);
    for (const CONFIGCOMPARA& c : e.vtConfigs) Faixa(c.viLinhaCarga);
    if (iMin > iMax) iMin = iMax = 0;
    // Rows grow downwards on the screen, and so they do here.
    y = EIXO{iMin - 6.0, iMax + 6.0, kTopoLinhas, kTopoLinhas + kAltLinhas};
}

int GRA_Compara(const ENTRADACOMPARA& e, const char* pvtcArq) {
    const int iTipo = GRA_TipoArquivo(pvtcArq);
    if (iTipo < 0) {
        fprintf(stderr, "susp: %s: tipo de arquivo desconhecido (use .png ou .svg)\n", pvtcArq);
        return 2;
    }
    QUADRO q;
    GRA_EixosCompara(e, q.x, q.y);
    for (int i = 0; i < iFIG_Campos; ++i) {
        if (vtFIG_Campos[i].bMenorMelhor) q.viFiguras.push_back(i);
    }
    // Division rounded up: seven figures give (7 + 3) / 4 = 2 rows of panels, and the sheet is 470
    // + 380 = 850 high.
    const int iLinhasBarras =
        (static_cast<int>(q.viFiguras.size()) + kColunasBarras - 1) / kColunasBarras;
    FOLHA f;
    if (!GRA_AbreFolha(f, iTipo, 960, static_cast<int>(kTopoBarras + iLinhasBarras * kPassoBarras)))
        return 1;
    CamadaDados(f.cr, e, q);
    CamadaEixos(f.cr, q, !e.vdSegundos.empty());
    CamadaLegenda(f.cr, e);
    // The status is kept while the fonts are released, so a failure to write still reaches the
    // caller.
    const int iStatus = GRA_FechaFolha(f, pvtcArq);
    GRA_LiberaFontes();
    return iStatus;
}
