// The page, its file, text, axes and palettes, shared by every picture.
#include "graficos/folha.h"

#include <cairo-svg.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "graph/platform/plataforma.h"

// viridis (van der Walt and Smith), its 256 published steps rounded to bytes.
const uint8_t vtuGRA_Viridis[256][3] = {
    {68, 1, 84},    {68, 2, 86},    {69, 4, 87},    {69, 5, 89},    {70, 7, 90},    {70, 8, 92},
    {70, 10, 93},   {70, 11, 94},   {71, 13, 96},   {71, 14, 97},   {71, 16, 99},   {71, 17, 100},
    {71, 19, 101},  {72, 20, 103},  {72, 22, 104},  {72, 23, 105},  {72, 24, 106},  {72, 26, 108},
    {72, 27, 109},  {72, 28, 110},  {72, 29, 111},  {72, 31, 112},  {72, 32, 113},  {72, 33, 115},
    {72, 35, 116},  {72, 36, 117},  {72, 37, 118},  {72, 38, 119},  {72, 40, 120},  {72, 41, 121},
    {71, 42, 122},  {71, 44, 122},  {71, 45, 123},  {71, 46, 124},  {71, 47, 125},  {70, 48, 126},
    {70, 50, 126},  {70, 51, 127},  {70, 52, 128},  {69, 53, 129},  {69, 55, 129},  {69, 56, 130},
    {68, 57, 131},  {68, 58, 131},  {68, 59, 132},  {67, 61, 132},  {67, 62, 133},  {66, 63, 133},
    {66, 64, 134},  {66, 65, 134},  {65, 66, 135},  {65, 68, 135},  {64, 69, 136},  {64, 70, 136},
    {63, 71, 136},  {63, 72, 137},  {62, 73, 137},  {62, 74, 137},  {62, 76, 138},  {61, 77, 138},
    {61, 78, 138},  {60, 79, 138},  {60, 80, 139},  {59, 81, 139},  {59, 82, 139},  {58, 83, 139},
    {58, 84, 140},  {57, 85, 140},  {57, 86, 140},  {56, 88, 140},  {56, 89, 140},  {55, 90, 140},
    {55, 91, 141},  {54, 92, 141},  {54, 93, 141},  {53, 94, 141},  {53, 95, 141},  {52, 96, 141},
    {52, 97, 141},  {51, 98, 141},  {51, 99, 141},  {50, 100, 142}, {50, 101, 142}, {49, 102, 142},
    {49, 103, 142}, {49, 104, 142}, {48, 105, 142}, {48, 106, 142}, {47, 107, 142}, {47, 108, 142},
    {46, 109, 142}, {46, 110, 142}, {46, 111, 142}, {45, 112, 142}, {45, 113, 142}, {44, 113, 142},
    {44, 114, 142}, {44, 115, 142}, {43, 116, 142}, {43, 117, 142}, {42, 118, 142}, {42, 119, 142},
    {42, 120, 142}, {41, 121, 142}, {41, 122, 142}, {41, 123, 142}, {40, 124, 142}, {40, 125, 142},
    {39, 126, 142}, {39, 127, 142}, {39, 128, 142}, {38, 129, 142}, {38, 130, 142}, {38, 130, 142},
    {37, 131, 142}, {37, 132, 142}, {37, 133, 142}, {36, 134, 142}, {36, 135, 142}, {35, 136, 142},
    {35, 137, 142}, {35, 138, 141}, {34, 139, 141}, {34, 140, 141}, {34, 141, 141}, {33, 142, 141},
    {33, 143, 141}, {33, 144, 141}, {33, 145, 140}, {32, 146, 140}, {32, 146, 140}, {32, 147, 140},
    {31, 148, 140}, {31, 149, 139}, {31, 150, 139}, {31, 151, 139}, {31, 152, 139}, {31, 153, 138},
    {31, 154, 138}, {30, 155, 138}, {30, 156, 137}, {30, 157, 137}, {31, 158, 137}, {31, 159, 136},
    {31, 160, 136}, {31, 161, 136}, {31, 161, 135}, {31, 162, 135}, {32, 163, 134}, {32, 164, 134},
    {33, 165, 133}, {33, 166, 133}, {34, 167, 133}, {34, 168, 132}, {35, 169, 131}, {36, 170, 131},
    {37, 171, 130}, {37, 172, 130}, {38, 173, 129}, {39, 173, 129}, {40, 174, 128}, {41, 175, 127},
    {42, 176, 127}, {44, 177, 126}, {45, 178, 125}, {46, 179, 124}, {47, 180, 124}, {49, 181, 123},
    {50, 182, 122}, {52, 182, 121}, {53, 183, 121}, {55, 184, 120}, {56, 185, 119}, {58, 186, 118},
    {59, 187, 117}, {61, 188, 116}, {63, 188, 115}, {64, 189, 114}, {66, 190, 113}, {68, 191, 112},
    {70, 192, 111}, {72, 193, 110}, {74, 193, 109}, {76, 194, 108}, {78, 195, 107}, {80, 196, 106},
    {82, 197, 105}, {84, 197, 104}, {86, 198, 103}, {88, 199, 101}, {90, 200, 100}, {92, 200, 99},
    {94, 201, 98},  {96, 202, 96},  {99, 203, 95},  {101, 203, 94}, {103, 204, 92}, {105, 205, 91},
    {108, 205, 90}, {110, 206, 88}, {112, 207, 87}, {115, 208, 86}, {117, 208, 84}, {119, 209, 83},
    {122, 209, 81}, {124, 210, 80}, {127, 211, 78}, {129, 211, 77}, {132, 212, 75}, {134, 213, 73},
    {137, 213, 72}, {139, 214, 70}, {142, 214, 69}, {144, 215, 67}, {147, 215, 65}, {149, 216, 64},
    {152, 216, 62}, {155, 217, 60}, {157, 217, 59}, {160, 218, 57}, {162, 218, 55}, {165, 219, 54},
    {168, 219, 52}, {170, 220, 50}, {173, 220, 48}, {176, 221, 47}, {178, 221, 45}, {181, 222, 43},
    {184, 222, 41}, {186, 222, 40}, {189, 223, 38}, {192, 223, 37}, {194, 223, 35}, {197, 224, 33},
    {200, 224, 32}, {202, 225, 31}, {205, 225, 29}, {208, 225, 28}, {210, 226, 27}, {213, 226, 26},
    {216, 226, 25}, {218, 227, 25}, {221, 227, 24}, {223, 227, 24}, {226, 228, 24}, {229, 228, 25},
    {231, 228, 25}, {234, 229, 26}, {236, 229, 27}, {239, 229, 28}, {241, 229, 29}, {244, 230, 30},
    {246, 230, 32}, {248, 230, 33}, {251, 231, 35}, {253, 231, 37},
};

const uint8_t vtuGRA_OkabeIto[8][3] = {
    {230, 159, 0}, {86, 180, 233}, {0, 158, 115},   {240, 228, 66},
    {0, 114, 178}, {213, 94, 0},   {204, 121, 167}, {0, 0, 0},
};

int GRA_IndiceCor(double dForca) {
    const LEIAUTESUPERFICIE& l = tGRA_Superficie;
    const double d = (dForca - l.dForcaMin) / (l.dForcaMax - l.dForcaMin) * 255.0;
    if (!(d > 0)) return 0;
    if (d >= 255) return 255;
    return static_cast<int>(std::lround(d));
}

int GRA_TipoArquivo(const char* pvtcArq) {
    const size_t n = std::strlen(pvtcArq);
    const char* pPonto = std::strrchr(pvtcArq, '.');
    if (!pPonto || pPonto == pvtcArq || pPonto[-1] == '/' || pvtcArq + n - pPonto != 4) return -1;
    if (strcasecmp(pPonto, ".png") == 0) return kGRA_Png;
    if (strcasecmp(pPonto, ".svg") == 0) return kGRA_Svg;
    return -1;
}

bool GRA_ExtensaoValida(const char* pvtcArq) {
    return GRA_TipoArquivo(pvtcArq) >= 0;
}

namespace {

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

void Libera(FOLHA& f) {
    if (f.cr) cairo_destroy(f.cr);
    if (f.pSup) cairo_surface_destroy(f.pSup);
    f.cr = nullptr;
    f.pSup = nullptr;
}

}  // namespace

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
    cairo_set_source_rgb(f.cr, 1, 1, 1);
    cairo_paint(f.cr);
    cairo_set_source_rgb(f.cr, 0, 0, 0);
    return true;
}

int GRA_FechaFolha(FOLHA& f, const char* pvtcArq) {
    cairo_status_t s = cairo_status(f.cr);
    if (s == CAIRO_STATUS_SUCCESS && f.iTipo == kGRA_Png) {
        cairo_surface_flush(f.pSup);
        s = cairo_surface_write_to_png_stream(f.pSup, Acrescenta, &f.sBytes);
    }
    cairo_destroy(f.cr);
    f.cr = nullptr;
    // An SVG is complete once its surface is finished.
    cairo_surface_finish(f.pSup);
    if (s == CAIRO_STATUS_SUCCESS) s = cairo_surface_status(f.pSup);
    Libera(f);
    if (s != CAIRO_STATUS_SUCCESS) {
        fprintf(stderr, "susp: %s: cairo: %s\n", pvtcArq, cairo_status_to_string(s));
        return 1;
    }
    if (f.iTipo == kGRA_Svg) f.sBytes = NumeraIds(f.sBytes);
    return GRA_EscreveAtomico(pvtcArq, f.sBytes);
}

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
    const double dy = dAlinhaY >= 1 ? 0 : dAsc * (1 - dAlinhaY);
    cairo_move_to(cr, -te.x_advance * dAlinhaX, dy);
}

}  // namespace

void GRA_Texto(cairo_t* cr, double x, double y, const std::string& s, double dTam, double dAlinhaX,
               double dAlinhaY, bool bNegrito, double dAngulo) {
    cairo_save(cr);
    Fonte(cr, dTam, bNegrito);
    cairo_translate(cr, x, y);
    if (dAngulo != 0) cairo_rotate(cr, dAngulo);
    PosicionaTexto(cr, s, dAlinhaX, dAlinhaY);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
}

void GRA_TextoContornado(cairo_t* cr, double x, double y, const std::string& s, double dTam,
                         const COR& cTexto, const COR& cContorno) {
    cairo_save(cr);
    Fonte(cr, dTam, true);
    cairo_translate(cr, x, y);
    PosicionaTexto(cr, s, 0.5, 0.5);
    cairo_text_path(cr, s.c_str());
    GRA_UsaCor(cr, cContorno);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    GRA_UsaCor(cr, cTexto);
    cairo_fill(cr);
    cairo_restore(cr);
}

double GRA_LarguraTexto(cairo_t* cr, const std::string& s, double dTam, bool bNegrito) {
    cairo_save(cr);
    Fonte(cr, dTam, bNegrito);
    cairo_text_extents_t te;
    cairo_text_extents(cr, s.c_str(), &te);
    cairo_restore(cr);
    return te.x_advance;
}

std::vector<double> GRA_Marcas(double dMin, double dMax, int iAlvo) {
    std::vector<double> vd;
    if (!(dMax > dMin) || iAlvo < 1) return vd;
    const double dBruto = (dMax - dMin) / iAlvo;
    const double dPot = std::pow(10.0, std::floor(std::log10(dBruto)));
    double dPasso = dPot;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        dPasso = m * dPot;
        if (dPasso >= dBruto) break;
    }
    // Whole multiples of the step, so that no rounding error reaches the labels.
    const double dIni = std::ceil(dMin / dPasso - 1e-9);
    const double dFim = std::floor(dMax / dPasso + 1e-9);
    for (double k = dIni; k <= dFim; k += 1) vd.push_back(k * dPasso == 0 ? 0.0 : k * dPasso);
    return vd;
}

std::string GRA_Numero(double d) {
    char vtc[32];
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
    cairo_rectangle(cr, std::floor(x0) + 0.5, std::floor(y0) + 0.5, std::floor(x1) - std::floor(x0),
                    std::floor(y1) - std::floor(y0));
    cairo_stroke(cr);
    cairo_restore(cr);
}
