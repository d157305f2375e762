// One run over time, from its trace: the rows of the wheel and the load, the travel between the
// stops, the force under the fuzzy model, and the run's figures.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "analise/figuras.h"
#include "graficos/desenhos.h"
#include "graficos/folha.h"
#include "susp/constantes.h"

namespace {

constexpr double kEsq = 90, kDir = 930;
constexpr double kTopo[3] = {64, 348, 582};
constexpr double kAltura[3] = {240, 190, 190};
constexpr int kRepouso = kSUSP_Repouso;
// The load must stay between the two stops' distances above the wheel: in travel
// d = wheel - load - kRepouso, between these two; beyond either it is put back on that stop.
constexpr double kBatenteCompressao = kSUSP_Compressao - kRepouso;  // -38
constexpr double kBatenteExtensao = kSUSP_Extensao - kRepouso;      // 38

struct SERIES : LEIAUTECORRIDA {
    std::vector<double> vdT;  // end of each frame, s
};

COR Okabe(int k) {
    return GRA_Cor(vtuGRA_OkabeIto[k]);
}

// A polyline over the frames for which fValor gives a number (NaN breaks the line).
template <typename F>
void Linha(cairo_t* cr, const SERIES& s, const EIXO& y, F fValor) {
    TRACO t(cr, s.vdT.size(), kDir - kEsq);
    for (size_t k = 0; k < s.vdT.size(); ++k) {
        const double v = fValor(k);
        t.Ponto(s.x.Pix(s.vdT[k]), std::isnan(v) ? v : y.Pix(v));
    }
    t.Fim();
}

void Faixa(cairo_t* cr, double x0, double x1, double y0, double y1, const COR& c, double dAlfa) {
    GRA_UsaCor(cr, c, dAlfa);
    cairo_rectangle(cr, x0, std::fmin(y0, y1), x1 - x0, std::fabs(y1 - y0));
    cairo_fill(cr);
}

// Data layer: the three panels' curves, the stop bands and the stop frames, the stretches run
// under the conventional model.
void CamadaDados(cairo_t* cr, const SERIES& s, const std::vector<AMOSTRA>& v) {
    const EIXO& yL = s.vtY[0];
    const EIXO& yC = s.vtY[1];
    const EIXO& yF = s.vtY[2];
    // Conventional stretches, shaded in the force panel, where no inference ran.
    // One band per stretch: bands side by side would show seams.
    for (size_t k = 0; k < v.size(); ++k) {
        if (v[k].iTipoSusp == 0) continue;
        size_t kFim = k;
        while (kFim + 1 < v.size() && v[kFim + 1].iTipoSusp != 0) ++kFim;
        const double x0 = s.x.Pix(k == 0 ? 0 : s.vdT[k - 1]);
        Faixa(cr, x0, s.x.Pix(s.vdT[kFim]), kTopo[2], kTopo[2] + kAltura[2], kGRA_CinzaClaro, 1);
        k = kFim;
    }
    // The stops: beyond them the travel never stays.
    Faixa(cr, kEsq, kDir, yC.Pix(kBatenteCompressao), yC.Pix(yC.dMin), kGRA_Cinza, 0.3);
    Faixa(cr, kEsq, kDir, yC.Pix(kBatenteExtensao), yC.Pix(yC.dMax), kGRA_Cinza, 0.3);

    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 1.4);
    GRA_UsaCor(cr, Okabe(4));
    Linha(cr, s, yL, [&](size_t k) { return double(v[k].iPosY); });
    GRA_UsaCor(cr, Okabe(5));
    Linha(cr, s, yL, [&](size_t k) { return double(v[k].iPosYCarga); });
    GRA_UsaCor(cr, Okabe(2));
    Linha(cr, s, yC, [&](size_t k) { return double(v[k].iPosY - v[k].iPosYCarga - kRepouso); });
    // The neutral force, then the force of the fuzzy frames.
    const double vdTraco[2] = {6, 4};
    cairo_set_dash(cr, vdTraco, 2, 0);
    cairo_set_line_width(cr, 1);
    GRA_UsaCor(cr, kGRA_Cinza);
    cairo_move_to(cr, kEsq, std::floor(yF.Pix(kSUSP_ForcaNeutra)) + 0.5);
    cairo_line_to(cr, kDir, std::floor(yF.Pix(kSUSP_ForcaNeutra)) + 0.5);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1.4);
    GRA_UsaCor(cr, Okabe(4));
    Linha(cr, s, yF, [&](size_t k) { return v[k].iTipoSusp == 0 ? double(v[k].iForcaSusp) : NAN; });
    // Frames at a stop (strip-chart colour 1), on the travel curve. Where the lines are
    // reduced, so are the dots: one for each travel value in a pixel column.
    const bool bReduz = static_cast<double>(v.size()) > kGRA_PontosColuna * (kDir - kEsq);
    double dColuna = -1;
    std::set<int> vtFeitos;
    for (size_t k = 0; k < v.size(); ++k) {
        if (v[k].iCor != 1) continue;
        if (bReduz) {
            const double c = std::floor(s.x.Pix(s.vdT[k]));
            if (c != dColuna) vtFeitos.clear();
            dColuna = c;
            if (!vtFeitos.insert(v[k].iPosY - v[k].iPosYCarga).second) continue;
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, s.x.Pix(s.vdT[k]), yC.Pix(v[k].iPosY - v[k].iPosYCarga - kRepouso), 2.6, 0,
                  2 * M_PI);
    }
    GRA_UsaCor(cr, Okabe(6));
    cairo_fill_preserve(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CamadaEixos(cairo_t* cr, const SERIES& s) {
    for (int p = 0; p < 3; ++p) {
        GRA_Moldura(cr, kEsq - 1, kTopo[p] - 1, kDir + 1, kTopo[p] + kAltura[p] + 1);
    }
    const EIXO& yL = s.vtY[0];
    GRA_EixoY(cr, yL, kEsq - 1,
              GRA_Marcas(std::fmin(yL.dMin, yL.dMax), std::fmax(yL.dMin, yL.dMax), 6),
              "linha da tela (px, cresce para baixo)");
    GRA_EixoY(cr, s.vtY[1], kEsq - 1, {-38, -20, 0, 20, 38}, "curso d (px)");
    GRA_EixoY(cr, s.vtY[2], kEsq - 1, {-4000, 0, 2000, 4000, 8000, 12000}, "forca da suspensao");
    const EIXO& x = s.x;
    GRA_EixoX(cr, x, kTopo[2] + kAltura[2] + 1, GRA_Marcas(x.dMin, x.dMax, 10),
              "tempo simulado (s)");
}

// Four significant digits; counts and other whole numbers in full.
std::string Valor(double d) {
    if (!std::isfinite(d)) return "n/d";
    char vtc[32];
    const bool bInteiro = d == std::trunc(d) && std::fabs(d) < 1e9;
    std::snprintf(vtc, sizeof vtc, bInteiro ? "%.0f" : "%.4g", d);
    return vtc;
}

// Legend layer: the title, each panel's key, and the run's figures as a caption.
void CamadaLegenda(cairo_t* cr, const SERIES& s, const std::string& sNome,
                   const std::vector<AMOSTRA>& v) {
    GRA_UsaCor(cr, kGRA_Preto);
    char vtc[256];
    std::snprintf(vtc, sizeof vtc, "Rodada: %s - %zu quadros, %.2f s", sNome.c_str(), v.size(),
                  s.x.dMax);
    GRA_Texto(cr, kEsq, 28, vtc, 17, 0, 1, true);
    auto Chave = [cr](double x, double y, const COR& c, const char* pvtc) {
        GRA_UsaCor(cr, c);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 22, y);
        cairo_stroke(cr);
        GRA_UsaCor(cr, kGRA_Preto);
        GRA_Texto(cr, x + 28, y, pvtc, 12, 0, 0.5);
    };
    Chave(kEsq, kTopo[0] - 12, Okabe(4), "linha da roda");
    Chave(kEsq + 130, kTopo[0] - 12, Okabe(5), "linha da carga");
    Chave(kEsq, kTopo[1] - 12, Okabe(2), "curso d = roda - carga - 58");
    cairo_arc(cr, kEsq + 290, kTopo[1] - 12, 3, 0, 2 * M_PI);
    GRA_UsaCor(cr, Okabe(6));
    cairo_fill(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, kEsq + 300, kTopo[1] - 12, "quadro no batente", 12, 0, 0.5);
    GRA_UsaCor(cr, kGRA_Cinza, 0.3);
    cairo_rectangle(cr, kEsq + 490, kTopo[1] - 18, 22, 12);
    cairo_fill(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, kEsq + 518, kTopo[1] - 12, "batente: carga < 20 ou > 96 linhas acima da roda", 12,
              0, 0.5);
    GRA_Texto(cr, kDir - 6, s.vtY[1].Pix(kBatenteExtensao) - 4, "extensao (d > 38)", 11, 1, 1);
    GRA_Texto(cr, kDir - 6, s.vtY[1].Pix(kBatenteCompressao) + 4, "compressao (d < -38)", 11, 1, 0);
    Chave(kEsq, kTopo[2] - 12, Okabe(4), "forca do modelo fuzzy");
    GRA_UsaCor(cr, kGRA_CinzaClaro);
    cairo_rectangle(cr, kEsq + 200, kTopo[2] - 18, 22, 12);
    cairo_fill(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    GRA_Texto(cr, kEsq + 228, kTopo[2] - 12, "modelo convencional (sem inferencia)", 12, 0, 0.5);
    GRA_Texto(cr, kEsq + 490, kTopo[2] - 12, "tracejado: 2000, forca neutra", 12, 0, 0.5);

    // The figures of each model that ran, as analise/figuras computes them.
    ACUMFIGURAS tAcum;
    for (const AMOSTRA& a : v) FIG_Acumula(tAcum, a);
    double y = kTopo[2] + kAltura[2] + 62;
    static const char* const kModelos[2] = {"fuzzy", "convencional"};
    for (int m = 0; m < 2; ++m) {
        const FIGURAS f = FIG_Resultado(tAcum, m);
        if (f.lQuadros == 0) continue;
        GRA_Texto(cr, kEsq, y, std::string("Indices, ") + kModelos[m] + ":", 12, 0, 0.5, true);
        // Seven columns 120 apart; a column whose widest label and number do not fit is
        // widened, so a long number never runs into the next label.
        std::vector<std::string> vsRotulo(iFIG_Campos), vsValor(iFIG_Campos);
        double vdLarg[7] = {};
        for (int i = 0; i < iFIG_Campos; ++i) {
            vsRotulo[i] = std::string(vtFIG_Campos[i].pvtcRotulo) + " ";
            vsValor[i] = Valor(vtFIG_Campos[i].pfnValor(f));
            vdLarg[i % 7] =
                std::fmax(vdLarg[i % 7], GRA_LarguraTexto(cr, vsRotulo[i], 12) +
                                             GRA_LarguraTexto(cr, vsValor[i], 12, true));
        }
        double vdX[7];
        vdX[0] = kEsq;
        for (int c = 1; c < 7; ++c) vdX[c] = vdX[c - 1] + std::fmax(120, vdLarg[c - 1] + 12);
        for (int i = 0; i < iFIG_Campos; ++i) {
            const double x = vdX[i % 7];
            const double yy = y + 18 + (i / 7) * 18;
            GRA_Texto(cr, x, yy, vsRotulo[i], 12, 0, 0.5);
            GRA_Texto(cr, x + GRA_LarguraTexto(cr, vsRotulo[i], 12), yy, vsValor[i], 12, 0, 0.5,
                      true);
        }
        y += 18 * (2 + (iFIG_Campos + 6) / 7);
    }
    GRA_Texto(
        cr, kEsq, y,
        "Unidades: linhas da tela e segundos; aC/aP aceleracao da carga/roda (linhas/s\u00b2), "
        "yC linha da carga.",
        11, 0, 0.5);
}

}  // namespace

LEIAUTECORRIDA GRA_LeiauteCorrida(const std::vector<AMOSTRA>& v) {
    LEIAUTECORRIDA l;
    double t = 0;
    int iMin = v.empty() ? 0 : v[0].iPosY, iMax = iMin;
    int iCursoMin = -50, iCursoMax = 50;
    for (const AMOSTRA& a : v) {
        t += a.iDifInst / 1000.0;
        for (const int r : {int(a.iPosY), int(a.iPosYCarga)}) {
            if (r < iMin) iMin = r;
            if (r > iMax) iMax = r;
        }
        const int d = a.iPosY - a.iPosYCarga - kRepouso;
        if (d - 5 < iCursoMin) iCursoMin = d - 5;
        if (d + 5 > iCursoMax) iCursoMax = d + 5;
    }
    l.x = EIXO{0, t > 0 ? t : 1, kEsq, kDir};
    // Rows grow downwards on the screen, and so they do here: up is up.
    l.vtY[0] = EIXO{iMin - 8.0, iMax + 8.0, kTopo[0], kTopo[0] + kAltura[0]};
    l.vtY[1] = EIXO{double(iCursoMin), double(iCursoMax), kTopo[1] + kAltura[1], kTopo[1]};
    l.vtY[2] = EIXO{-4500, 12500, kTopo[2] + kAltura[2], kTopo[2]};
    return l;
}

int GRA_Corrida(const std::string& sNome, const std::vector<AMOSTRA>& v, const char* pvtcArq) {
    SERIES s;
    static_cast<LEIAUTECORRIDA&>(s) = GRA_LeiauteCorrida(v);
    double t = 0;
    bool vtbModelo[2] = {false, false};
    for (const AMOSTRA& a : v) {
        t += a.iDifInst / 1000.0;
        s.vdT.push_back(t);
        vtbModelo[a.iTipoSusp == 0 ? 0 : 1] = true;
    }
    const int iModelos = vtbModelo[0] + vtbModelo[1];
    // The caption: a heading and the figures of each model, then the units.
    const int iAlt = static_cast<int>(kTopo[2] + kAltura[2]) + 62 +
                     iModelos * 18 * (2 + (iFIG_Campos + 6) / 7) + 14;
    FOLHA f;
    if (!GRA_AbreFolha(f, GRA_TipoArquivo(pvtcArq), 960, iAlt)) return 1;
    CamadaDados(f.cr, s, v);
    CamadaEixos(f.cr, s);
    CamadaLegenda(f.cr, s, sNome, v);
    return GRA_FechaFolha(f, pvtcArq);
}
