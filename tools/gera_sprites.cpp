// Draws the three sprites of the demo and writes them as 4-bit BMP files:
//   gera_sprites DIR   ->   DIR/pneu0.bmp, DIR/pneu1.bmp (the wheel, 38 x 38, two rotation
//                           phases) and DIR/origem.bmp (the load, 40 x 38).
//
// The renderer draws the stored rows in order, the first stored row at the TOP of the screen,
// so the rows are written top row first under a positive biHeight: an ordinary viewer shows
// these files upside down, the demo shows them upright.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;

// The screen's standard 16 colours. Pixel values are used as colour numbers directly, so the
// palette in the file is only for other viewers.
constexpr uint8_t vtcPaleta[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

constexpr uint8_t PRETO = 0;
constexpr uint8_t AZUL = 1;
constexpr uint8_t CIANO = 3;
constexpr uint8_t VERMELHO = 4;
constexpr uint8_t CINZA_CLARO = 7;
constexpr uint8_t CINZA_ESCURO = 8;
constexpr uint8_t VERMELHO_CLARO = 12;
constexpr uint8_t AMARELO = 14;
constexpr uint8_t BRANCO = 15;

struct Figura {
    int iLarg;
    int iAlt;
    std::vector<uint8_t> vtcPix;  // row by row, top row first
    Figura(int iL, int iA) : iLarg(iL), iAlt(iA), vtcPix(static_cast<size_t>(iL * iA), BRANCO) {}
    uint8_t& At(int x, int y) { return vtcPix[static_cast<size_t>(y * iLarg + x)]; }
    void Retangulo(int x0, int y0, int x1, int y1, uint8_t iCor) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) At(x, y) = iCor;
    }
};

void Escreve16(std::vector<uint8_t>& v, uint32_t i) {
    v.push_back(static_cast<uint8_t>(i));
    v.push_back(static_cast<uint8_t>(i >> 8));
}
void Escreve32(std::vector<uint8_t>& v, uint32_t i) {
    Escreve16(v, i & 0xFFFF);
    Escreve16(v, i >> 16);
}

// 54-byte header, 64-byte colour table, then the rows padded to whole 4-byte groups. The pad
// nibbles are white: the wheel is walked W + 2 nibbles a row, so its two pad nibbles are drawn.
bool GravaBMP(const std::string& sArq, Figura& f) {
    const uint32_t lLinha = static_cast<uint32_t>((f.iLarg + 7) / 8 * 4);
    const uint32_t lPixels = lLinha * static_cast<uint32_t>(f.iAlt);
    const uint32_t lOffset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    Escreve32(v, lOffset + lPixels);  // bfSize
    Escreve16(v, 0);
    Escreve16(v, 0);
    Escreve32(v, lOffset);  // bfOffBits
    Escreve32(v, 40);       // biSize
    Escreve32(v, static_cast<uint32_t>(f.iLarg));
    Escreve32(v, static_cast<uint32_t>(f.iAlt));  // positive: see the note at the top
    Escreve16(v, 1);                              // biPlanes
    Escreve16(v, 4);                              // biBitCount
    Escreve32(v, 0);                              // biCompression
    Escreve32(v, lPixels);                        // biSizeImage
    Escreve32(v, 0);
    Escreve32(v, 0);
    Escreve32(v, 16);  // biClrUsed
    Escreve32(v, 0);
    for (const auto& c : vtcPaleta) {
        v.push_back(c[2]);
        v.push_back(c[1]);
        v.push_back(c[0]);
        v.push_back(0);
    }
    for (int y = 0; y < f.iAlt; ++y) {
        for (uint32_t ix = 0; ix < lLinha * 2; ix += 2) {
            const int x = static_cast<int>(ix);
            const uint8_t iAlto = x < f.iLarg ? f.At(x, y) : BRANCO;
            const uint8_t iBaixo = x + 1 < f.iLarg ? f.At(x + 1, y) : BRANCO;
            v.push_back(static_cast<uint8_t>(iAlto << 4 | iBaixo));
        }
    }
    FILE* pArq = std::fopen(sArq.c_str(), "wb");
    if (pArq == nullptr) return false;
    const bool bOk = std::fwrite(v.data(), 1, v.size(), pArq) == v.size();
    return std::fclose(pArq) == 0 && bOk;
}

// Angular distance of a to the nearest of n directions spaced evenly from dFase.
double DistAngular(double a, double dFase, int n) {
    const double dPasso = 2 * PI / n;
    double d = std::fmod(a - dFase, dPasso);
    if (d < 0) d += dPasso;
    return std::fmin(d, dPasso - d);
}

// The wheel: a circle of diameter 38 filling the sprite, centred on the corner shared by
// pixels 18 and 19, as the contact computation places it (radius w / 2 from column 19).
// dFase turns the spokes and the tread; pneu1 is turned by half the spoke angle.
Figura Roda(double dFase) {
    constexpr int N_RAIOS = 5;
    constexpr int N_SULCOS = 15;  // 24 degrees apart: half a spoke turn is half a groove too
    Figura f(38, 38);
    for (int y = 0; y < f.iAlt; ++y) {
        for (int x = 0; x < f.iLarg; ++x) {
            // Screen y grows downwards; the angle is measured clockwise from the top.
            const double dx = x + 0.5 - 19.0;
            const double dy = y + 0.5 - 19.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dx, -dy);
            uint8_t iCor = BRANCO;
            if (r > 19.0) {
                iCor = BRANCO;
            } else if (r > 17.9) {
                iCor = PRETO;
            } else if (r > 12.6) {
                iCor = CINZA_ESCURO;
                if (r > 15.4 && DistAngular(a, dFase, N_SULCOS) * r < 0.8) iCor = PRETO;
            } else if (r > 11.6) {
                iCor = PRETO;
            } else if (r > 9.6) {
                iCor = CINZA_CLARO;
            } else if (r > 3.6) {
                // Between the spokes the wheel is open: dark.
                iCor = DistAngular(a, dFase, N_RAIOS) * r < 1.5 ? CINZA_CLARO : PRETO;
            } else if (r > 1.6) {
                iCor = CINZA_CLARO;
            } else {
                iCor = CINZA_ESCURO;
            }
            f.At(x, y) = iCor;
        }
    }
    return f;
}

// The load: a quarter of a car body (the sprung mass) with its cabin, on the suspension mount
// at the bottom centre.
Figura Carga() {
    Figura f(40, 38);
    // Lower body, red with a black outline and clipped corners.
    f.Retangulo(1, 15, 38, 29, PRETO);
    f.Retangulo(2, 16, 37, 28, VERMELHO);
    f.At(1, 15) = f.At(38, 15) = f.At(1, 29) = f.At(38, 29) = BRANCO;
    // Cabin: a trapezoid over the body, narrowing by one column every two rows.
    for (int y = 4; y <= 15; ++y) {
        const int iRecuo = (15 - y) / 2;
        const int x0 = 5 + iRecuo;
        const int x1 = 34 - iRecuo;
        for (int x = x0; x <= x1; ++x) {
            const bool bBorda = y == 4 || x == x0 || x == x1;
            f.At(x, y) = bBorda ? PRETO : VERMELHO;
        }
    }
    // Two windows split by the pillar.
    for (int y = 6; y <= 13; ++y) {
        const int iRecuo = (15 - y) / 2;
        for (int x = 7 + iRecuo; x <= 18; ++x) f.At(x, y) = CIANO;
        for (int x = 21; x <= 32 - iRecuo; ++x) f.At(x, y) = CIANO;
    }
    // Door line, handle, lamps and a blue stripe.
    for (int y = 16; y <= 27; ++y) f.At(20, y) = PRETO;
    f.Retangulo(16, 19, 18, 19, PRETO);
    f.Retangulo(2, 23, 37, 23, AZUL);
    f.Retangulo(36, 18, 37, 20, AMARELO);
    f.Retangulo(2, 18, 3, 20, VERMELHO_CLARO);
    // The mount: a plate under the body and the strut rod going down to the wheel.
    f.Retangulo(15, 30, 24, 32, PRETO);
    f.Retangulo(16, 30, 23, 31, CINZA_ESCURO);
    f.Retangulo(19, 33, 20, 37, PRETO);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: gera_sprites DIRETORIO\n");
        return 2;
    }
    const std::string sDir = argv[1];
    Figura tRoda0 = Roda(0.0);
    Figura tRoda1 = Roda(PI / 5);  // half of the 72 degrees between spokes
    Figura tCarga = Carga();
    if (!GravaBMP(sDir + "/pneu0.bmp", tRoda0) || !GravaBMP(sDir + "/pneu1.bmp", tRoda1) ||
        !GravaBMP(sDir + "/origem.bmp", tCarga)) {
        std::perror("gera_sprites");
        return 1;
    }
    return 0;
}
