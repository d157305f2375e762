// The GRAPH module: the BMP loader against files built here byte by byte, the committed
// sprites, and start-up and graphic text on the headless screen.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "graph/graph.h"

namespace {

namespace fs = std::filesystem;

using fixture::Bmp;
using fixture::Monta;

// n distinct-looking bytes, so a shifted or reordered copy shows.
std::vector<uint8_t> Sequencia(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + i / 256 + 1);
    return v;
}

std::vector<uint8_t> LeArquivo(const std::string& sArq) {
    std::ifstream f(sArq, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Carga {
    IMAGEMGRF* pImg;
    std::string sErro;  // everything the loader wrote on stderr
};

Carga Carrega(const std::string& sArq) {
    testing::internal::CaptureStderr();
    // An error number left over from earlier must not show in a message about a short file.
    errno = EACCES;
    IMAGEMGRF* p = GRF_LerBMP(sArq.c_str());
    return {p, testing::internal::GetCapturedStderr()};
}

class Arquivos : public testing::Test {
  protected:
    void SetUp() override {
        std::string sModelo = (fs::path(testing::TempDir()) / "test_graph_XXXXXX").string();
        ASSERT_NE(mkdtemp(sModelo.data()), nullptr);
        sDir = sModelo;
    }
    void TearDown() override { fs::remove_all(sDir); }
    std::string Grava(const std::vector<uint8_t>& v, const char* pvtcNome = "t.bmp") {
        const std::string sArq = sDir + "/" + pvtcNome;
        std::ofstream f(sArq, std::ios::binary);
        f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
        return sArq;
    }
    std::string sDir;
};

// ---- Refusals: null and exactly one message ----

enum class Arq { NADA, DIRETORIO, BYTES };

struct Recusa {
    const char* pvtcNome;
    Arq eArq;
    std::vector<uint8_t> vtcBytes;
    std::string sMsg;  // "%s" stands for the file name
};

Bmp Com(void (*pfMuda)(Bmp&)) {
    Bmp b;
    pfMuda(b);
    return b;
}

const std::string MSG_ABRIR =
    std::string("Arquivo '%s' nao pode ser aberto: ") + std::strerror(ENOENT) + "\r\n";
const std::string MSG_CABECALHO =
    "Cabecalho do arquivo '%s' nao pode ser lido: arquivo incompleto\r\n";
const std::string MSG_COMPRIMIDO = "Formato de BMP nao suportado (comprimido?)\r\n";
const std::string MSG_REGISTRO = "Faltou memoria para processar BMP.";
const std::string MSG_PALETA_MEM = "Faltou memoria para processar palette.\r\n";
const std::string MSG_PALETA = "Erro lendo palette: arquivo incompleto\r\n";
const std::string MSG_PIXELS = "Erro lendo pixels (0): arquivo incompleto\r\n";

std::vector<Recusa> Recusas() {
    std::vector<uint8_t> vtcValido = Monta(Bmp{});
    auto Prefixo = [&](size_t n) {
        return std::vector<uint8_t>(vtcValido.begin(), vtcValido.begin() + n);
    };
    return {
        {"Missing", Arq::NADA, {}, MSG_ABRIR},
        // Opening a directory succeeds; its first read fails with its own error text.
        {"Directory",
         Arq::DIRETORIO,
         {},
         std::string("Cabecalho do arquivo '%s' nao pode ser lido: ") + std::strerror(EISDIR) +
             "\r\n"},
        {"Empty", Arq::BYTES, {}, MSG_CABECALHO},
        {"Header1Byte", Arq::BYTES, Prefixo(1), MSG_CABECALHO},
        {"Header53Bytes", Arq::BYTES, Prefixo(53), MSG_CABECALHO},
        {"Rle8", Arq::BYTES, Monta(Com([](Bmp& b) { b.biCompression = 1; })), MSG_COMPRIMIDO},
        {"Rle4", Arq::BYTES, Monta(Com([](Bmp& b) { b.biCompression = 2; })), MSG_COMPRIMIDO},
        // The compression test comes before the size test.
        {"Rle4ZeroWidth", Arq::BYTES, Monta(Com([](Bmp& b) {
             b.biCompression = 2;
             b.biWidth = 0;
         })),
         MSG_COMPRIMIDO},
        {"EndsAfterHeader", Arq::BYTES, Prefixo(54), MSG_PALETA},
        // The palette read takes the 10 bytes there are and counts as done.
        {"EndsInsidePalette", Arq::BYTES, Prefixo(64), MSG_PIXELS},
        {"EndsAfterPalette", Arq::BYTES, Prefixo(118), MSG_PIXELS},
        // 4 + 254 x 258 = 65536: one byte past a 16-bit record.
        {"TooLarge", Arq::BYTES, Monta(Com([](Bmp& b) {
             b.biWidth = 254;
             b.biHeight = 258;
         })),
         MSG_REGISTRO},
        {"ZeroWidth", Arq::BYTES, Monta(Com([](Bmp& b) { b.biWidth = 0; })), MSG_REGISTRO},
        {"ZeroHeight", Arq::BYTES, Monta(Com([](Bmp& b) { b.biHeight = 0; })), MSG_REGISTRO},
        {"TopDown", Arq::BYTES, Monta(Com([](Bmp& b) { b.biHeight = static_cast<uint32_t>(-38); })),
         MSG_REGISTRO},
        // 65536 x 65536 wraps to 0 in 32 bits.
        {"ProductWraps", Arq::BYTES, Monta(Com([](Bmp& b) {
             b.biWidth = 65536;
             b.biHeight = 65536;
         })),
         MSG_REGISTRO},
        // Fits the record, but iDimX would come out negative.
        {"WidthPastInt16", Arq::BYTES, Monta(Com([](Bmp& b) {
             b.biWidth = 40000;
             b.biHeight = 1;
         })),
         MSG_REGISTRO},
        {"Bits17", Arq::BYTES, Monta(Com([](Bmp& b) { b.biBitCount = 17; })), MSG_PALETA_MEM},
        {"Bits24", Arq::BYTES, Monta(Com([](Bmp& b) { b.biBitCount = 24; })), MSG_PALETA_MEM},
        {"Bits32", Arq::BYTES, Monta(Com([](Bmp& b) { b.biBitCount = 32; })), MSG_PALETA_MEM},
        {"Bits65535", Arq::BYTES, Monta(Com([](Bmp& b) { b.biBitCount = 65535; })), MSG_PALETA_MEM},
    };
}

void PrintTo(const Recusa& r, std::ostream* os) {
    *os << r.pvtcNome;
}

class RecusaBmp : public Arquivos, public testing::WithParamInterface<Recusa> {};

TEST_P(RecusaBmp, ReturnsNullWithItsMessage) {
    const Recusa& r = GetParam();
    std::string sArq = sDir + "/nao_existe.bmp";
    if (r.eArq == Arq::DIRETORIO) sArq = sDir;
    if (r.eArq == Arq::BYTES) sArq = Grava(r.vtcBytes);
    std::string sMsg = r.sMsg;
    if (const size_t ix = sMsg.find("%s"); ix != std::string::npos) sMsg.replace(ix, 2, sArq);

    errno = EACCES;  // left by an earlier failure: the loader must not show it
    const Carga c = Carrega(sArq);
    EXPECT_EQ(c.pImg, nullptr);
    EXPECT_EQ(c.sErro, sMsg);
    GRF_LiberaBMP(c.pImg);
}

INSTANTIATE_TEST_SUITE_P(LerBmp, RecusaBmp, testing::ValuesIn(Recusas()),
                         [](const testing::TestParamInfo<Recusa>& i) { return i.param.pvtcNome; });

// ---- Files that load ----

using LerBmp = Arquivos;

// Checks size, room and contents: vtcEsperado at the front, zeros after it.
void ConfereImagem(const IMAGEMGRF* p, int16_t iX, int16_t iY, uint32_t lTam,
                   const std::vector<uint8_t>& vtcEsperado) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->iDimX, iX);
    EXPECT_EQ(p->iDimY, iY);
    ASSERT_EQ(p->lTamPixels, lTam);
    ASSERT_LE(vtcEsperado.size(), lTam);
    const std::vector<uint8_t> vtcLidos(p->vtPixels, p->vtPixels + vtcEsperado.size());
    EXPECT_EQ(vtcLidos, vtcEsperado);
    size_t iSujos = 0;
    for (uint32_t i = static_cast<uint32_t>(vtcEsperado.size()); i < lTam; ++i)
        iSujos += p->vtPixels[i] != 0;
    EXPECT_EQ(iSujos, 0u) << "bytes beyond those read are not cleared";
}

TEST_F(LerBmp, Wheel38x38FourBitLoadsItsBytesInFileOrder) {
    Bmp b;
    b.biWidth = b.biHeight = 38;
    b.vtcPixels = Sequencia(20 * 38);  // 19 bytes of pixels + 1 of padding per row
    const std::vector<uint8_t> v = Monta(b);
    ASSERT_EQ(v.size(), 878u);
    const Carga c = Carrega(Grava(v));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 38, 38, 38 * 38, b.vtcPixels);
    // The record and its pixels are one block.
    EXPECT_EQ(c.pImg->vtPixels, reinterpret_cast<uint8_t*>(c.pImg + 1));
    GRF_LiberaBMP(c.pImg);
}

TEST_F(LerBmp, SignatureAndPixelOffsetAreNotLookedAt) {
    Bmp b;
    b.bfType = 0x5858;  // "XX"
    b.iOffBits = 0;     // the pixels are read right after the palette all the same
    const Carga c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 2, 2, 4, {0x12, 0x00, 0x00, 0x00});
    GRF_LiberaBMP(c.pImg);
}

TEST_F(LerBmp, EightBitFileSkipsItsPaletteAndKeepsTheFirstWidthTimesHeightBytes) {
    Bmp b;
    b.biWidth = 3;
    b.biHeight = 2;
    b.biBitCount = 8;
    b.iTamPaleta = 1024;
    b.vtcPixels = {1, 2, 3, 0, 4, 5, 6, 0};  // rows padded to 4 bytes
    const Carga c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 3, 2, 6, {1, 2, 3, 0, 4, 5});
    GRF_LiberaBMP(c.pImg);
}

TEST_F(LerBmp, ShortColourTableLosesTheFirstPixelBytes) {
    Bmp b;
    b.biWidth = b.biHeight = 38;
    b.biClrUsed = 2;
    b.iTamPaleta = 8;  // the loader still skips 16 entries: 56 pixel bytes go with them
    b.vtcPixels = Sequencia(760);
    const Carga c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 38, 38, 1444,
                  std::vector<uint8_t>(b.vtcPixels.begin() + 56, b.vtcPixels.end()));
    GRF_LiberaBMP(c.pImg);
}

TEST_F(LerBmp, RoomBeyondTheBytesReadIsCleared) {
    Bmp b;
    b.biWidth = b.biHeight = 4;
    b.vtcPixels = {0xAB, 0xCD, 0xEF};
    // Leave a dirty block of the same size for the loader's allocation to reuse.
    void* pSujo = std::malloc(sizeof(IMAGEMGRF) + 16);
    ASSERT_NE(pSujo, nullptr);
    std::memset(pSujo, 0x5A, sizeof(IMAGEMGRF) + 16);
    std::free(pSujo);
    const Carga c = Carrega(Grava(Monta(b)));
    ConfereImagem(c.pImg, 4, 4, 16, {0xAB, 0xCD, 0xEF});
    GRF_LiberaBMP(c.pImg);
}

// The limits of the refusals, from the accepting side.
TEST_F(LerBmp, LargestSizesStillLoad) {
    Bmp b;
    b.biWidth = 19;
    b.biHeight = 3449;  // 4 + 65531 = 65535: the largest record
    Carga c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 19, 3449, 65531, b.vtcPixels);
    GRF_LiberaBMP(c.pImg);

    b.biWidth = 32767;
    b.biHeight = 1;
    c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 32767, 1, 32767, b.vtcPixels);
    GRF_LiberaBMP(c.pImg);

    // 16 bits per pixel: a 65536-entry palette, 256 KiB, is still read past.
    b.biWidth = b.biHeight = 2;
    b.biBitCount = 16;
    b.iTamPaleta = 65536 * 4;
    c = Carrega(Grava(Monta(b)));
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, 2, 2, 4, {0x12, 0x00, 0x00, 0x00});
    GRF_LiberaBMP(c.pImg);
}

// ---- The committed sprites ----

const uint8_t vtcPaletaPadrao[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

uint32_t Le32(const std::vector<uint8_t>& v, size_t ix) {
    return v[ix] | v[ix + 1] << 8 | v[ix + 2] << 16 | static_cast<uint32_t>(v[ix + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& v, size_t ix) {
    return static_cast<uint16_t>(v[ix] | v[ix + 1] << 8);
}

// Colour of column x in stored row y (row 0 is drawn at the top), 20 bytes a row.
int Cor(const IMAGEMGRF* p, int x, int y) {
    const uint8_t b = p->vtPixels[y * 20 + x / 2];
    return x % 2 == 0 ? b >> 4 : b & 15;
}

struct Sprite {
    const char* pvtcNome;
    int16_t iLarg;
    int16_t iAlt;
};

void PrintTo(const Sprite& s, std::ostream* os) {
    *os << s.pvtcNome;
}

class SpriteCommitted : public testing::TestWithParam<Sprite> {};

TEST_P(SpriteCommitted, IsAnUncompressed4BitFileInTheStandardPalette) {
    const Sprite& s = GetParam();
    const std::string sArq = std::string(SUSP_SPRITES_DIR) + "/" + s.pvtcNome;
    const std::vector<uint8_t> v = LeArquivo(sArq);
    // Both widths need 20 bytes a row: 38 columns plus a white pad, or 40.
    ASSERT_EQ(v.size(), 118u + 20u * 38u);
    EXPECT_EQ(Le16(v, 0), 0x4D42);
    EXPECT_EQ(Le32(v, 2), v.size());
    EXPECT_EQ(Le32(v, 10), 118u);
    EXPECT_EQ(Le32(v, 14), 40u);
    EXPECT_EQ(Le32(v, 18), static_cast<uint32_t>(s.iLarg));
    EXPECT_EQ(Le32(v, 22), static_cast<uint32_t>(s.iAlt));  // positive, as the loader needs
    EXPECT_EQ(Le16(v, 26), 1);
    EXPECT_EQ(Le16(v, 28), 4);
    EXPECT_EQ(Le32(v, 30), 0u);
    EXPECT_TRUE(Le32(v, 46) == 16 || Le32(v, 46) == 0);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* pvtcQuad = v.data() + 54 + 4 * i;  // blue, green, red, 0
        EXPECT_EQ(pvtcQuad[2], vtcPaletaPadrao[i][0]);
        EXPECT_EQ(pvtcQuad[1], vtcPaletaPadrao[i][1]);
        EXPECT_EQ(pvtcQuad[0], vtcPaletaPadrao[i][2]);
        EXPECT_EQ(pvtcQuad[3], 0);
    }

    const Carga c = Carrega(sArq);
    EXPECT_EQ(c.sErro, "");
    ConfereImagem(c.pImg, s.iLarg, s.iAlt, static_cast<uint32_t>(s.iLarg * s.iAlt),
                  std::vector<uint8_t>(v.begin() + 118, v.end()));
    GRF_LiberaBMP(c.pImg);
}

INSTANTIATE_TEST_SUITE_P(Sprites, SpriteCommitted,
                         testing::Values(Sprite{"pneu0.bmp", 38, 38}, Sprite{"pneu1.bmp", 38, 38},
                                         Sprite{"origem.bmp", 40, 38}),
                         [](const testing::TestParamInfo<Sprite>& i) {
                             const std::string s = i.param.pvtcNome;
                             return s.substr(0, s.find('.'));
                         });

TEST(Sprites, WheelsAreTheCircleTheContactAssumesInTwoPhases) {
    IMAGEMGRF* vtp[2];
    const char* vtpvtcNome[2] = {"pneu0.bmp", "pneu1.bmp"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(vtpvtcNome[i]);
        const Carga c = Carrega(std::string(SUSP_SPRITES_DIR) + "/" + vtpvtcNome[i]);
        vtp[i] = c.pImg;
        ASSERT_NE(vtp[i], nullptr);
        int iForaPintados = 0, iPadBranco = 0;
        bool bTopo = false, bBase = false, bEsq = false, bDir = false;
        for (int y = 0; y < 38; ++y) {
            // The renderer walks 40 nibbles a row: columns 38 and 39 are drawn too.
            iPadBranco += (Cor(vtp[i], 38, y) == 15) + (Cor(vtp[i], 39, y) == 15);
            for (int x = 0; x < 38; ++x) {
                // Diameter 38 with its centre on the corner between pixels 18 and 19.
                const double dx = x + 0.5 - 19, dy = y + 0.5 - 19;
                const bool bDentro = dx * dx + dy * dy <= 19.0 * 19.0;
                const bool bBranco = Cor(vtp[i], x, y) == 15;
                iForaPintados += !bDentro && !bBranco;
                if (!bBranco) {
                    bTopo |= y == 0;
                    bBase |= y == 37;
                    bEsq |= x == 0;
                    bDir |= x == 37;
                }
            }
        }
        EXPECT_EQ(iPadBranco, 2 * 38);
        EXPECT_EQ(iForaPintados, 0) << "pixels outside the circle that are not white";
        EXPECT_TRUE(bTopo && bBase && bEsq && bDir) << "the wheel must touch all four edges";
    }
    if (vtp[0] != nullptr && vtp[1] != nullptr) {
        EXPECT_NE(std::memcmp(vtp[0]->vtPixels, vtp[1]->vtPixels, 760), 0)
            << "both phases are the same picture";
    }
    GRF_LiberaBMP(vtp[0]);
    GRF_LiberaBMP(vtp[1]);
}

TEST(Sprites, LoadStandsUprightInStoredOrder) {
    const Carga c = Carrega(std::string(SUSP_SPRITES_DIR) + "/origem.bmp");
    ASSERT_NE(c.pImg, nullptr);
    // Stored row 0 is the top: the top corners are background, the mount sits at the bottom
    // centre, and the body above it spans the width.
    EXPECT_EQ(Cor(c.pImg, 0, 0), 15);
    EXPECT_EQ(Cor(c.pImg, 39, 0), 15);
    EXPECT_EQ(Cor(c.pImg, 0, 37), 15);
    EXPECT_EQ(Cor(c.pImg, 39, 37), 15);
    EXPECT_NE(Cor(c.pImg, 19, 37), 15);
    EXPECT_NE(Cor(c.pImg, 20, 37), 15);
    int iCorpo = 0;
    for (int x = 0; x < 40; ++x) iCorpo += Cor(c.pImg, x, 22) != 15;
    EXPECT_GE(iCorpo, 36);
    GRF_LiberaBMP(c.pImg);
}

// ---- Start-up and graphic text ----

// In a fresh process, before anything chose headless: no window backend is linked into this
// program, so the start fails. Exits 0 when result and message are right, else shows them.
[[noreturn]] void IniciaSemJanela() {
    testing::internal::CaptureStdout();
    const int iRes = GRF_inicio("g:\\vorda\\bgi");
    const std::string sSaida = testing::internal::GetCapturedStdout();
    int iDriver = 0;
    int iModo = 0;
    initgraph(&iDriver, &iModo, "g:\\vorda\\bgi");  // the same failure again, for its code
    const std::string sEsperado =
        std::string("Erro iniciando ambiente grafico: ") + grapherrormsg(iDriver) + ".\r\n";
    std::fprintf(stderr, "resultado %d, saida [%s]\n", iRes, sSaida.c_str());
    std::exit(iDriver < 0 && iRes == 1 && sSaida == sEsperado ? 0 : 3);
}

TEST(GrfInicioDeathTest, FailurePrintsTheLibraryTextOnStdoutAndReturns1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(IniciaSemJanela(), testing::ExitedWithCode(0), "resultado 1");
}

class Grafico : public testing::Test {
  protected:
    void SetUp() override {
        PLT_UsaHeadless();
        ASSERT_EQ(GRF_inicio("g:\\vorda\\bgi"), 0);
    }
    void TearDown() override { closegraph(); }
    // Pixels of the screen other than 0 (the start colour) inside and outside a box.
    static void Conta(int x0, int y0, int x1, int y1, int& iDentro, int& iFora) {
        const uint8_t* pTela = PLT_Tela();
        iDentro = iFora = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (pTela[y * 640 + x] == 0) continue;
                const bool bDentro = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                (bDentro ? iDentro : iFora)++;
            }
    }
};

TEST_F(Grafico, GprintfDrawsTheFormattedTextAtItsTopLeftCorner) {
    // "%c%d" gives "W7": two 8 x 16 cells from (100, 50).
    EXPECT_EQ(gprintf(100, 50, "%c%d", 'W', 7), 2);
    int iDentro, iFora;
    Conta(100, 50, 107, 65, iDentro, iFora);
    EXPECT_GT(iDentro, 0) << "the W";
    Conta(108, 50, 115, 65, iDentro, iFora);
    EXPECT_GT(iDentro, 0) << "the 7";
    Conta(100, 50, 115, 65, iDentro, iFora);
    EXPECT_EQ(iFora, 0);
}

TEST_F(Grafico, GprintfWithAnEmptyFormatDrawsNothing) {
    EXPECT_EQ(gprintf(10, 10, ""), 0);
    EXPECT_EQ(gprintf(10, 10, "%s", ""), 0);
    int iDentro, iFora;
    Conta(0, 0, -1, -1, iDentro, iFora);
    EXPECT_EQ(iFora, 0);
}

TEST_F(Grafico, GprintfCutsTheTextAt4999CharactersAndCountsItAll) {
    // Character 4998 is the last kept: placed at column 0, it shows, and character 4999 would
    // be drawn at column 8.
    const std::string sTexto = std::string(4998, ' ') + "WWWW" + std::string(1000, 'W');
    const int x = -8 * 4998;
    EXPECT_EQ(gprintf(x, 100, "%s", sTexto.c_str()), 6002);
    int iDentro, iFora;
    Conta(0, 100, 7, 115, iDentro, iFora);
    EXPECT_GT(iDentro, 0);
    EXPECT_EQ(iFora, 0) << "text past the 4999th character was drawn";

    // The same with the long text as the format itself.
    EXPECT_EQ(gprintf(x, 300, sTexto.c_str()), 6002);
    Conta(0, 300, 7, 315, iDentro, iFora);
    EXPECT_GT(iDentro, 0);
    Conta(8, 300, 639, 315, iDentro, iFora);
    EXPECT_EQ(iDentro, 0);
}

}  // namespace
