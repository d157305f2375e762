// The page, its file, text, axes and palettes, shared by every picture.
#include "graficos/folha.h"

#include <cairo-svg.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analise/utf8.h"
#include "graph/platform/plataforma.h"

// Callers pick colours by index, so the order matters: the run's picture takes 4 for the wheel and
// the fuzzy force, 5 for the load, 2 for the travel and 6 for the frames at a stop.
const uint8_t vtuGRA_OkabeIto[8][3] = {
    {230, 159, 0}, {86, 180, 233}, {0, 158, 115},   {240, 228, 66},
    {0, 114, 178}, {213, 94, 0},   {204, 121, 167}, {0, 0, 0},
};

int GRA_TipoArquivo(const char* pvtcArq) {
    const size_t n = std::strlen(pvtcArq);
    const char* pPonto = std::strrchr(pvtcArq, '.');
    // The name needs something before the dot and exactly three characters after it: "a.png"
    // passes, while ".png" and "dir/.png" give -1.
    if (!pPonto || pPonto == pvtcArq || pPonto[-1] == '/' || pvtcArq + n - pPonto != 4) return -1;
    if (strcasecmp(pPonto, ".png") == 0) return kGRA_Png;
    if (strcasecmp(pPonto, ".svg") == 0) return kGRA_Svg;
    return -1;
}

bool GRA_ExtensaoValida(const char* pvtcArq) {
    return GRA_TipoArquivo(pvtcArq) >= 0;
}

namespace {

// Write callback for both file types: cairo hands over the output in pieces and pCtx is the string
// that gathers them.
cairo_status_t Acrescenta(void* pCtx, const unsigned char* pDados, unsigned int iTam) {
    static_cast<std::string*>(pCtx)->append(reinterpret_cast<const char*>(pDados), iTam);
    return CAIRO_STATUS_SUCCESS;
}

// cairo numbers the surfaces and images of an SVG from a counter of the whole process, so the
// same picture drawn twice in one process would differ in those ids. They are renumbered in the
// order they appear, in their definitions (id="...") and references (#...).
std::string NumeraIds(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    std::vector<std::pair<std::string, std::string>> vtMapa;
    size_t i = 0;
    while (i < s.size()) {
        bool bTrocou = false;
        for (const char* pvtcPrefixo : {"surface", "image"}) {
            const size_t n = std::strlen(pvtcPrefixo);
            // Only a word right after # or id=" counts as an id, so the same word elsewhere in the
            // SVG stays as it is.
            const bool bAntes =
                i > 0 && (s[i - 1] == '#' || (i >= 4 && s.compare(i - 4, 4, "id=\"") == 0));
            if (!bAntes || s.compare(i, n, pvtcPrefixo) != 0) continue;
            size_t j = i + n;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            if (j == i + n) continue;
            const std::string sVelho = s.substr(i, j - i);
            std::string sNovo;
            for (const auto& par : vtMapa) {
                if (par.first == sVelho) sNovo = par.second;
            }
            if (sNovo.empty()) {
                // One counter serves both prefixes: surface12, image7, surface12 become surface1,
                // image2, surface1.
                sNovo = pvtcPrefixo + std::to_string(vtMapa.size() + 1);
                vtMapa.emplace_back(sVelho, sNovo);
            }
            r += sNovo;
            i = j;
            bTrocou = true;
            break;
        }
        if (!bTrocou) r += s[i++];
    }
    return r;
}

// The pointers are cleared so that a second call does nothing, and so that GRA_FechaFolha can
// destroy the context itself first and still end here.
void Libera(FOLHA& f) {
    if (f.cr) cairo_destroy(f.cr);
    if (f.pSup) cairo_surface_destroy(f.pSup);
    f.cr = nullptr;
    f.pSup = nullptr;
}

}  // namespace

// For an SVG, cairo keeps the address of f.sBytes, so f must stay in place until GRA_FechaFolha.
// On false everything is already released and the sheet must not be closed.
bool GRA_AbreFolha(FOLHA& f, int iTipo, int iLarg, int iAlt) {
    f.iTipo = iTipo;
    f.sBytes.clear();
    if (iTipo == kGRA_Svg) {
        f.pSup = cairo_svg_surface_create_for_stream(Acrescenta, &f.sBytes, iLarg, iAlt);
        // Pixels as units, so the SVG has the same numbers as the PNG.
        cairo_svg_surface_set_document_unit(f.pSup, CAIRO_SVG_UNIT_PX);
    } else {
        f.pSup = cairo_image_surface_create(CAIRO_FORMAT_RGB24, iLarg, iAlt);
    }
    // A context made on a failed surface carries that surface's error, so the single check below
    // covers both creations.
    f.cr = cairo_create(f.pSup);
    if (cairo_status(f.cr) != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "susp: cairo: %s\n", cairo_status_to_string(cairo_status(f.cr)));
        Libera(f);
        return false;
    }
    // Fixed font options: the picture must not depend on the machine's font settings.
    cairo_font_options_t* pOpc = cairo_font_options_create();
    cairo_font_options_set_antialias(pOpc, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(pOpc, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(pOpc, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(f.cr, pOpc);
    cairo_font_options_destroy(pOpc);
    cairo_select_font_face(f.cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Without this the PNG would start black and the SVG would have no background.
    cairo_set_source_rgb(f.cr, 1, 1, 1);
    cairo_paint(f.cr);
    cairo_set_source_rgb(f.cr, 0, 0, 0);
    return true;
}

int GRA_FechaFolha(FOLHA& f, const char* pvtcArq) {
    // Drawing errors stick to the context, so its status is read before it is destroyed. The file
    // is written only if drawing, encoding and finishing all succeeded.
    cairo_status_t s = cairo_status(f.cr);
    if (s == CAIRO_STATUS_SUCCESS && f.iTipo == kGRA_Png) {
        cairo_surface_flush(f.pSup);
        s = cairo_surface_write_to_png_stream(f.pSup, Acrescenta, &f.sBytes);
    }
    cairo_destroy(f.cr);
    f.cr = nullptr;
    // An SVG is complete once its surface is finished.
    cairo_surface_finish(f.pSup);
    // Finishing writes the rest of an SVG, and a failure there shows only in the surface. An
    // earlier error is kept.
    if (s == CAIRO_STATUS_SUCCESS) s = cairo_surface_status(f.pSup);
    Libera(f);
    if (s != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "susp: %s: cairo: %s\n", pvtcArq, cairo_status_to_string(s));
        return 1;
    }
    if (f.iTipo == kGRA_Svg) f.sBytes = NumeraIds(f.sBytes);
    return GRA_EscreveAtomico(pvtcArq, f.sBytes);
}

// To be called after the last sheet is closed, since cairo's reset needs that none of its objects
// are alive. Fontconfig goes second because cairo's font caches hold its data.
void GRA_LiberaFontes() {
    cairo_debug_reset_static_data();
    FcFini();
}

int GRA_EscreveAtomico(const char* pvtcArq, const std::string& s) {
    if (PLT_GravaArquivo(pvtcArq, s.data(), s.size()) != 0) {
        fprintf(stderr, "susp: %s: %s\n", pvtcArq, std::strerror(errno));
        return 1;
    }
    return 0;
}

COR GRA_Cor(const uint8_t vtu[3]) {
    return COR{vtu[0] / 255.0, vtu[1] / 255.0, vtu[2] / 255.0};
}

void GRA_UsaCor(cairo_t* cr, const COR& c, double dAlfa) {
    if (dAlfa >= 1.0) {
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
    } else {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, dAlfa);
    }
}

namespace {

void Fonte(cairo_t* cr, double dTam, bool bNegrito) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bNegrito ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, dTam);
}

// Moves to the baseline start of s aligned at (x, y) in the current (possibly rotated) space.
void PosicionaTexto(cairo_t* cr, const std::string& s, double dAlinhaX, double dAlinhaY) {
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(cr, s.c_str(), &te);
    cairo_font_extents(cr, &fe);
    // Vertical placement from the font's ascent, not the glyphs', so labels line up.
    const double dAsc = fe.ascent * 0.78;
    // With dAlinhaY 1 the text stands on y, with 0 it hangs below it, and 0.5 centres it: for an
    // ascent of 10, dAsc is 7.8 and the baseline drops 3.9.
    const double dy = dAlinhaY >= 1 ? 0 : dAsc * (1 - dAlinhaY);
    cairo_move_to(cr, -te.x_advance * dAlinhaX, dy);
}

}  // namespace

// The text takes the caller's current colour; the font and the translation end with the restore.
// The rotation turns about (x, y), so both alignments act along and across the rotated text.
void GRA_Texto(cairo_t* cr, double x, double y, const std::string& sBytes, double dTam,
               double dAlinhaX, double dAlinhaY, bool bNegrito, double dAngulo) {
    const std::string s = TXT_Utf8(sBytes);
    cairo_save(cr);
    Fonte(cr, dTam, bNegrito);
    cairo_translate(cr, x, y);
    if (dAngulo != 0) cairo_rotate(cr, dAngulo);
    PosicionaTexto(cr, s, dAlinhaX, dAlinhaY);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
}

void GRA_TextoContornado(cairo_t* cr, double x, double y, const std::string& sBytes, double dTam,
                         const COR& cTexto, const COR& cContorno) {
    const std::string s = TXT_Utf8(sBytes);
    cairo_save(cr);
    Fonte(cr, dTam, true);
    cairo_translate(cr, x, y);
    PosicionaTexto(cr, s, 0.5, 0.5);
    cairo_text_path(cr, s.c_str());
    GRA_UsaCor(cr, cContorno);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The 3-pixel stroke is centred on the glyph edges. The fill comes after it and covers the
    // inner half, leaving 1.5 pixels of outline; the path must be preserved for that fill.
    cairo_stroke_preserve(cr);
    GRA_UsaCor(cr, cTexto);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The width holds only for the same size and weight as the later drawing; bold text measured as
// normal would come out wrong.
double GRA_LarguraTexto(cairo_t* cr, const std::string& sBytes, double dTam, bool bNegrito) {
    const std::string s = TXT_Utf8(sBytes);
    cairo_save(cr);
    Fonte(cr, dTam, bNegrito);
    cairo_text_extents_t te;
    cairo_text_extents(cr, s.c_str(), &te);
    cairo_restore(cr);
    return te.x_advance;
}

std::vector<double> GRA_Marcas(double dMin, double dMax, int iAlvo) {
    std::vector<double> vd;
    // Written as a negation so that a NaN limit also gives an empty list, as does an empty or
    // reversed range.
    if (!(dMax > dMin) || iAlvo < 1) return vd;
    // The step is the first of 1, 2, 5 or 10 times a power of ten that reaches the raw step. For 0
    // to 7.3 with a target of 10, the raw step is 0.73 and the power 0.1, so the step is 1 and the
    // marks run from 0 to 7.
    const double dBruto = (dMax - dMin) / iAlvo;
    const double dPot = std::pow(10.0, std::floor(std::log10(dBruto)));
    double dPasso = dPot;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        dPasso = m * dPot;
        if (dPasso >= dBruto) break;
    }
    // Whole multiples of the step, so that no rounding error reaches the labels.
    const double dIni = std::ceil(dMin / dPasso - 1e-9);
    // The tolerance keeps a mark that falls on the limit: 0.3 / 0.1 comes out just below 3 and
    // would lose its last mark.
    const double dFim = std::floor(dMax / dPasso + 1e-9);
    // A limit such as -0.3 with step 1 rounds up to -0, which is replaced by plain 0.
    for (double k = dIni; k <= dFim; k += 1) vd.push_back(k * dPasso == 0 ? 0.0 : k * dPasso);
    return vd;
}

std::string GRA_Numero(double d) {
    char vtc[32];
    // Six significant digits: 12000 prints in full, but 1000000 would print as 1e+06. Negative
    // zero would print as "-0", hence the test.
    std::snprintf(vtc, sizeof vtc, "%.6g", d == 0 ? 0.0 : d);
    return vtc;
}

void GRA_EixoX(cairo_t* cr, const EIXO& x, double dY, const std::vector<double>& vdMarcas,
               const std::string& sTitulo) {
    cairo_save(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    cairo_set_line_width(cr, 1.0);
    for (const double d : vdMarcas) {
        // Ticks on whole pixels plus a half, so a 1-pixel line is sharp.
        const double px = std::floor(x.Pix(d)) + 0.5;
        cairo_move_to(cr, px, dY);
        cairo_line_to(cr, px, dY + 5);
        cairo_stroke(cr);
        GRA_Texto(cr, x.Pix(d), dY + 8, GRA_Numero(d), 12, 0.5, 0);
    }
    if (!sTitulo.empty()) {
        GRA_Texto(cr, (x.dPix0 + x.dPix1) / 2, dY + 28, sTitulo, 13, 0.5, 0);
    }
    cairo_restore(cr);
}

void GRA_EixoY(cairo_t* cr, const EIXO& y, double dX, const std::vector<double>& vdMarcas,
               const std::string& sTitulo) {
    cairo_save(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    cairo_set_line_width(cr, 1.0);
    double dLargMax = 0;
    for (const double d : vdMarcas) {
        const double py = std::floor(y.Pix(d)) + 0.5;
        cairo_move_to(cr, dX - 5, py);
        cairo_line_to(cr, dX, py);
        cairo_stroke(cr);
        const std::string s = GRA_Numero(d);
        GRA_Texto(cr, dX - 8, y.Pix(d), s, 12, 1, 0.5);
        // The widest label sets the title's distance. Labels end 8 pixels left of the axis, so 14
        // plus that width leaves 6 pixels between them and the title.
        dLargMax = std::fmax(dLargMax, GRA_LarguraTexto(cr, s, 12));
    }
    if (!sTitulo.empty()) {
        GRA_Texto(cr, dX - 14 - dLargMax, (y.dPix0 + y.dPix1) / 2, sTitulo, 13, 0.5, 1, false,
                  -M_PI / 2);
    }
    cairo_restore(cr);
}

void GRA_Moldura(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_save(cr);
    GRA_UsaCor(cr, kGRA_Preto);
    cairo_set_line_width(cr, 1.0);
    // Both edges are floored before subtracting, so the far sides also fall on half pixels: 89 to
    // 871 draws at 89.5 and 871.5.
    cairo_rectangle(cr, std::floor(x0) + 0.5, std::floor(y0) + 0.5, std::floor(x1) - std::floor(x0),
                    std::floor(y1) - std::floor(y0));
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Whether to reduce is settled here, so iPontos must be the number of points to come and dLargura
// the width in pixels they spread over.
TRACO::TRACO(cairo_t* cr, size_t iPontos, double dLargura)
    : cr_(cr), bReduz_(static_cast<double>(iPontos) > kGRA_PontosColuna * dLargura) {}

void TRACO::Emite(double x, double y) {
    bAberto_ ? cairo_line_to(cr_, x, y) : cairo_move_to(cr_, x, y);
    bAberto_ = true;
}

// Draws the held column as at most four points: its first, lowest y, highest y and last, in order
// of arrival. For y 5, 9, 2, 4, 7 it emits 5, 9, 2, 7 and drops the 4.
void TRACO::Descarrega() {
    if (!bColuna_) return;
    bColuna_ = false;
    PT v[4] = {vt_[0], vt_[1], vt_[2], vt_[3]};
    std::sort(v, v + 4, [](const PT& a, const PT& b) { return a.k < b.k; });
    for (int i = 0; i < 4; ++i) {
        // One point may fill several slots; a column with a single point fills all four and is
        // emitted once.
        if (i > 0 && v[i].k == v[i - 1].k) continue;
        Emite(v[i].x, v[i].y);
    }
}

void TRACO::Ponto(double x, double y) {
    const size_t k = k_++;
    if (std::isnan(y)) {
        // The held column belongs before the gap, so it is drawn before the line is broken.
        Descarrega();
        bAberto_ = false;
        return;
    }
    if (!bReduz_) {
        Emite(x, y);
        return;
    }
    const double c = std::floor(x);
    // A column is drawn once x leaves it, so points must come in order of x; going back to a
    // column would start it anew.
    if (bColuna_ && c != dColuna_) Descarrega();
    const PT p{x, y, k};
    if (!bColuna_) {
        bColuna_ = true;
        dColuna_ = c;
        vt_[0] = vt_[1] = vt_[2] = vt_[3] = p;
        return;
    }
    if (y < vt_[1].y) vt_[1] = p;
    if (y > vt_[2].y) vt_[2] = p;
    vt_[3] = p;
}

// Must follow the last Ponto: until then the last column is still held and nothing is stroked. The
// stroke uses the colour, width and dash set at this moment.
void TRACO::Fim() {
    Descarrega();
    cairo_stroke(cr_);
    bAberto_ = false;
}
