// What every picture shares: the page and its file, text, axes with ticks, and the palettes.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "graficos/graficos.h"

inline constexpr int kGRA_Png = 0;
inline constexpr int kGRA_Svg = 1;
// The file type from the name's extension: kGRA_Png, kGRA_Svg, or -1.
int GRA_TipoArquivo(const char* pvtcArq);

// One page being drawn. SVG goes to memory as cairo writes it; both kinds reach the file only
// when the page is complete, through a temporary file renamed over the name.
struct FOLHA {
    cairo_surface_t* pSup = nullptr;
    cairo_t* cr = nullptr;
    int iTipo = kGRA_Png;
    std::string sBytes;
};
// A white page of iLarg x iAlt with the house font. false: cairo could not make it.
bool GRA_AbreFolha(FOLHA& f, int iTipo, int iLarg, int iAlt);
// Finishes the page and writes it to pvtcArq. 0 written; 1 failed, message printed, nothing left.
int GRA_FechaFolha(FOLHA& f, const char* pvtcArq);
// Releases cairo's and fontconfig's caches once every page is closed, so that a leak check of
// the program finds nothing of them. Called at the end of each plot command.
void GRA_LiberaFontes();
// Writes s to pvtcArq through a temporary file in the same directory. 0, or 1 with the message.
int GRA_EscreveAtomico(const char* pvtcArq, const std::string& s);

struct COR {
    double r, g, b;
};
COR GRA_Cor(const uint8_t vtu[3]);
inline constexpr COR kGRA_Preto{0, 0, 0};
inline constexpr COR kGRA_Cinza{0.45, 0.45, 0.45};
inline constexpr COR kGRA_CinzaClaro{0.88, 0.88, 0.88};
inline constexpr COR kGRA_Branco{1, 1, 1};
void GRA_UsaCor(cairo_t* cr, const COR& c, double dAlfa = 1.0);

// Text is UTF-8; what is not (a file name's bytes) is drawn as U+FFFD (analise/utf8.h).
// Text at (x, y): dAlinhaX 0 left, 0.5 centred, 1 right; dAlinhaY 0 top, 0.5 middle, 1 baseline.
void GRA_Texto(cairo_t* cr, double x, double y, const std::string& s, double dTam,
               double dAlinhaX = 0, double dAlinhaY = 1, bool bNegrito = false, double dAngulo = 0);
// The same with a dark outline, for text over the colour map.
void GRA_TextoContornado(cairo_t* cr, double x, double y, const std::string& s, double dTam,
                         const COR& cTexto, const COR& cContorno);
double GRA_LarguraTexto(cairo_t* cr, const std::string& s, double dTam, bool bNegrito = false);

// Tick values of a nice step (1, 2 or 5 times a power of ten) inside [dMin, dMax], about iAlvo.
std::vector<double> GRA_Marcas(double dMin, double dMax, int iAlvo);
std::string GRA_Numero(double d);  // tick label: "%g" with at most 6 significant digits
// The axes layer: ticks and numbers along the bottom (X) or left side (Y) of a plot area, and the
// axis title centred under or beside them.
void GRA_EixoX(cairo_t* cr, const EIXO& x, double dY, const std::vector<double>& vdMarcas,
               const std::string& sTitulo);
void GRA_EixoY(cairo_t* cr, const EIXO& y, double dX, const std::vector<double>& vdMarcas,
               const std::string& sTitulo);
// A polyline, stroked at Fim() in the current colour and width. Points come in order; a NaN y
// breaks the line. A line of more than kGRA_PontosColuna points per pixel column of the plot's
// width is reduced as it comes: each run of points in one pixel column (floor of x) keeps its
// first, lowest, highest and last point, in their order, so that the stroke covers the same
// envelope at a cost of the width, not the length. A sparser line is stroked through every point.
inline constexpr int kGRA_PontosColuna = 4;
class TRACO {
  public:
    TRACO(cairo_t* cr, size_t iPontos, double dLargura);
    void Ponto(double x, double y);
    void Fim();

  private:
    struct PT {
        double x, y;
        size_t k;
    };
    void Emite(double x, double y);
    void Descarrega();
    cairo_t* cr_;
    bool bReduz_;
    bool bAberto_ = false;
    bool bColuna_ = false;  // a column is pending
    double dColuna_ = 0;
    size_t k_ = 0;
    PT vt_[4] = {};  // first, lowest, highest, last of the pending column
};

// A frame around a plot area.
void GRA_Moldura(cairo_t* cr, double x0, double y0, double x1, double y1);
