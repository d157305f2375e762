// The GIF recorder as a unit: screens in, a file out, read back with giflib and composed as a
// player composes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gif_leitura.h"
#include "graph/platform/backend.h"
#include "gravacao/gravacao.h"

namespace {

namespace fs = std::filesystem;
using TELA = std::vector<uint8_t>;

constexpr int W = kGRV_Largura, H = kGRV_Altura;

class Gravacao : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string s = (fs::temp_directory_path() / "susp-gravacao-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(s.data()));
        d = s;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(d, ec);
    }
    // Records the screens (row by row) with their iDifInst values; returns the file. The
    // marks handed with each screen are, by default, the bands that differ from the screen
    // before and every seventh band besides (a marked band may hold the same bytes), none at
    // all for the first screen (which is taken whole whatever its marks); with bMarcas false,
    // none is handed (the whole screen each time).
    fs::path Grava(const std::vector<TELA>& vtTelas, const std::vector<int16_t>& vtDif,
                   const char* pvtcNome = "g.gif", bool bMarcas = true) {
        const fs::path p = d / pvtcNome;
        GRAVACAO* pG = GRV_Abre(p.c_str());
        EXPECT_TRUE(pG);
        if (!pG) return p;
        TELA vtuColunas(W * H);  // the recorder reads the screen column by column
        TELA vtuAntes(W * H);
        uint32_t vtuMarcas[W];
        for (size_t i = 0; i < vtTelas.size(); ++i) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) vtuColunas[x * H + y] = vtTelas[i][y * W + x];
            for (int x = 0; x < W; ++x) {
                vtuMarcas[x] = 0;
                for (int b = 0; i > 0 && b < H / 16; ++b) {
                    const auto pB = vtuColunas.begin() + x * H + b * 16;
                    const bool bMudou = !std::equal(pB, pB + 16, vtuAntes.begin() + x * H + b * 16);
                    if (bMudou || (x + b + static_cast<int>(i)) % 7 == 0) vtuMarcas[x] |= 1u << b;
                }
            }
            GRV_Quadro(pG, vtuColunas.data(), bMarcas ? vtuMarcas : nullptr, vtDif[i]);
            vtuAntes = vtuColunas;
        }
        EXPECT_EQ(GRV_Fecha(pG), 0);
        return p;
    }
    fs::path d;
};

TELA Base() {
    TELA t(W * H, 15);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < W; ++x) t[y * W + x] = 0;
    for (int x = 0; x < W; ++x) t[(250 + x % 7) * W + x] = 0;
    return t;
}

std::string Bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Each image holds the bounding rectangle of what changed, and the composed pictures are the
// screens given, whatever colours the change uses (with all 16 in it no number is free for
// transparency). An unchanged screen still gets an image of one pixel.
TEST_F(Gravacao, ImagesHoldTheChangedRectangleAndComposeToTheScreens) {
    std::vector<TELA> vt;
    vt.push_back(Base());
    TELA t = vt.back();
    t[20 * W + 10] = 4;  // two pixels: the rectangle spans both
    t[25 * W + 30] = 1;
    vt.push_back(t);
    vt.push_back(t);  // nothing changed
    // A diagonal in colours 0..14 (colour 15 at its end is the white already there).
    for (int c = 0; c < 16; ++c) t[(400 + c) * W + 600 + c] = static_cast<uint8_t>(c);
    vt.push_back(t);
    t[0] = 7;  // the two corners
    t[H * W - 1] = 7;
    vt.push_back(t);
    uint64_t l = 12345;
    for (int n = 0; n < 200; ++n) {  // scattered changes in a few colours
        l = l * 6364136223846793005ULL + 1442695040888963407ULL;
        t[(l >> 20) % (W * H)] = static_cast<uint8_t>((l >> 50) % 3);
    }
    vt.push_back(t);
    for (int n = 0; n < 60000; ++n) {  // enough codes to fill the table several times over
        l = l * 6364136223846793005ULL + 1442695040888963407ULL;
        t[(l >> 20) % (W * H)] = static_cast<uint8_t>((l >> 50) % 3);
    }
    vt.push_back(t);
    // The diagonal once more, each pixel to the next colour: all 16 change, none is free.
    for (int c = 0; c < 16; ++c) t[(400 + c) * W + 600 + c] = static_cast<uint8_t>((c + 1) % 16);
    vt.push_back(t);
    const std::vector<int16_t> vtDif(vt.size(), 50);

    const gif::FILME f = gif::Le(Grava(vt, vtDif));
    ASSERT_EQ(f.sErro, "");
    EXPECT_EQ(f.iLarg, W);
    EXPECT_EQ(f.iAlt, H);
    ASSERT_EQ(f.vtuPaleta.size(), 48u);
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(f.vtuPaleta[c * 3 + k], vtuPLT_Paleta[c][k]);
    EXPECT_TRUE(f.bLaco);
    ASSERT_EQ(f.vtImagens.size(), vt.size());
    for (size_t i = 0; i < vt.size(); ++i) {
        EXPECT_EQ(f.vtImagens[i].vtuTela, vt[i]) << "image " << i + 1;
        EXPECT_EQ(f.vtImagens[i].iDescarte, DISPOSE_DO_NOT) << "image " << i + 1;
    }
    struct RET {
        int x, y, w, h;
    };
    const RET kRet[] = {
        {0, 0, W, H}, {10, 20, 21, 6}, {0, 0, 1, 1}, {600, 400, 15, 15}, {0, 0, W, H}};
    for (size_t i = 0; i < std::size(kRet); ++i) {
        const gif::IMAGEM& m = f.vtImagens[i];
        EXPECT_EQ(m.x, kRet[i].x) << "image " << i + 1;
        EXPECT_EQ(m.y, kRet[i].y) << "image " << i + 1;
        EXPECT_EQ(m.iLarg, kRet[i].w) << "image " << i + 1;
        EXPECT_EQ(m.iAlt, kRet[i].h) << "image " << i + 1;
    }
    // The first image has no transparency; later ones take the lowest number the changed
    // pixels do not use: 0 for colours 4 and 1 (and for the unchanged pixel of image 3), 15
    // for colours 0..14, 0 for 7, 3 for 0, 1 and 2 (twice), none for all 16.
    const int kTransp[] = {-1, 0, 0, 15, 0, 3, 3, -1};
    for (size_t i = 0; i < std::size(kTransp); ++i)
        EXPECT_EQ(f.vtImagens[i].iTransp, kTransp[i]) << "image " << i + 1;
}

// Images written pixel by pixel (the first, and one whose changes use all 16 colours) are
// compressed a run of one colour at a time: runs of every length and colour, many more codes
// than the table holds, and a run that goes on across a row's end.
TEST_F(Gravacao, ShortRunsOfEveryColourComposeToTheScreens) {
    std::vector<TELA> vt;
    TELA t(W * H);
    uint64_t l = 987654321;
    for (size_t i = 0; i < t.size();) {
        l = l * 6364136223846793005ULL + 1442695040888963407ULL;
        const size_t n = std::min<size_t>(1 + (l >> 33) % 40, t.size() - i);
        std::fill_n(t.begin() + static_cast<std::ptrdiff_t>(i), n, static_cast<uint8_t>(l >> 60));
        i += n;
    }
    vt.push_back(t);
    for (int y = 100; y < 200; ++y)  // every pixel of a band one colour on
        for (int x = 0; x < W; ++x) t[y * W + x] = static_cast<uint8_t>((t[y * W + x] + 1) % 16);
    vt.push_back(t);
    const gif::FILME f = gif::Le(Grava(vt, {40, 40}));
    ASSERT_EQ(f.sErro, "");
    ASSERT_EQ(f.vtImagens.size(), 2u);
    EXPECT_EQ(f.vtImagens[0].vtuTela, vt[0]);
    EXPECT_EQ(f.vtImagens[1].vtuTela, vt[1]);
    EXPECT_EQ(f.vtImagens[1].iTransp, -1);
    EXPECT_EQ(f.vtImagens[1].y, 100);
    EXPECT_EQ(f.vtImagens[1].iAlt, 100);
}

// The delay of image N is frame N + 1's iDifInst in hundredths, the remainder carried; the last
// image keeps its own frame's.
TEST_F(Gravacao, DelaysAreTheNextFramesTimeWithTheRemainderCarried) {
    const std::vector<int16_t> vtDif = {50, 55, 55, 55, 60, 7, 3, 999, 64};
    std::vector<TELA> vt(vtDif.size(), Base());
    for (size_t i = 0; i < vt.size(); ++i) vt[i][300 * W + i] = 4;
    // 55 -> 5 r5; 55 -> 6 r0; 55 -> 5 r5; 60 -> 6 r5; 7 -> 1 r2; 3 -> 0 r5; 999 -> 100 r4;
    // 64 -> 6 r8; the last again 64 -> 7 r2.
    const std::vector<int> kAtrasos = {5, 6, 5, 6, 1, 0, 100, 6, 7};
    const gif::FILME f = gif::Le(Grava(vt, vtDif));
    ASSERT_EQ(f.sErro, "");
    ASSERT_EQ(f.vtImagens.size(), kAtrasos.size());
    for (size_t i = 0; i < kAtrasos.size(); ++i)
        EXPECT_EQ(f.vtImagens[i].iAtraso, kAtrasos[i]) << "image " << i + 1;
}

// The same screens give the same bytes, with the run's marks or without.
TEST_F(Gravacao, SameScreensGiveTheSameBytes) {
    std::vector<TELA> vt = {Base()};
    for (int i = 0; i < 30; ++i) {
        TELA t = vt.back();
        for (int x = 0; x < W; ++x) t[(200 + (x + i) % 90) * W + x] = static_cast<uint8_t>(i % 16);
        vt.push_back(t);
    }
    const std::vector<int16_t> vtDif(vt.size(), 55);
    const std::string sBytes = Bytes(Grava(vt, vtDif, "a.gif"));
    EXPECT_EQ(Bytes(Grava(vt, vtDif, "b.gif")), sBytes);
    // The marks only spare the compare: without them, the same file.
    EXPECT_EQ(Bytes(Grava(vt, vtDif, "c.gif", false)), sBytes);
}

// A de Bruijn sequence over the 16 colours: every ordered pair of colours once as neighbours
// (256 pairs, 257 pixels).
std::vector<uint8_t> ParesDistintos() {
    std::vector<uint8_t> v, a(3, 0);
    auto Gera = [&](auto&& Gera, int t, int p) -> void {
        if (t > 2) {
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j) v.push_back(a[j]);
            return;
        }
        a[t] = a[t - p];
        Gera(Gera, t + 1, p);
        for (int j = a[t - p] + 1; j < 16; ++j) {
            a[t] = static_cast<uint8_t>(j);
            Gera(Gera, t + 1, t);
        }
    };
    Gera(Gera, 1, 1);
    v.push_back(v.front());
    return v;
}

// The LZW data of each image of a GIF file, its sub-blocks joined.
std::vector<std::string> DadosLzw(const std::string& s) {
    std::vector<std::string> v;
    size_t k = 13 + ((static_cast<uint8_t>(s[10]) & 0x80) ? 3u << ((s[10] & 7) + 1) : 0);
    auto Blocos = [&](std::string* pDados) {
        while (k < s.size() && s[k] != 0) {
            const size_t n = static_cast<uint8_t>(s[k]);
            if (pDados) pDados->append(s, k + 1, n);
            k += n + 1;
        }
        ++k;
    };
    while (k < s.size() && s[k] != 0x3B) {
        if (s[k] == 0x21) {
            k += 2;
            Blocos(nullptr);
        } else if (s[k] == 0x2C) {
            const uint8_t uBand = static_cast<uint8_t>(s[k + 9]);
            k += 10 + ((uBand & 0x80) ? 3u << ((uBand & 7) + 1) : 0);
            ++k;  // minimum code size
            v.emplace_back();
            Blocos(&v.back());
        } else {
            break;
        }
    }
    return v;
}

// LZW decoding as GIF defines it for a minimum code size of 4, strict about the end: the clear
// code first, the end code at the width the table has reached (read as a whole: the data may
// not end inside it), and nothing after it but the zero bits of its last byte. "" or what is
// wrong.
std::string DecodificaEstrito(const std::string& sDados, std::vector<uint8_t>& vtuPixels) {
    size_t iBit = 0;
    auto Le = [&](int iLarg, int& iCodigo) {
        if (iBit + iLarg > sDados.size() * 8) return false;
        iCodigo = 0;
        for (int b = 0; b < iLarg; ++b, ++iBit)
            iCodigo |= ((static_cast<uint8_t>(sDados[iBit / 8]) >> (iBit % 8)) & 1) << b;
        return true;
    };
    std::vector<std::vector<uint8_t>> vtTabela;
    int iLarg = 5, iCodigo = 0, iAnterior = -1;
    if (!Le(iLarg, iCodigo) || iCodigo != 16) return "no clear code first";
    auto Limpa = [&] {
        vtTabela.assign(18, {});
        for (int c = 0; c < 16; ++c) vtTabela[c] = {static_cast<uint8_t>(c)};
        iLarg = 5;
        iAnterior = -1;
    };
    Limpa();
    for (;;) {
        if (!Le(iLarg, iCodigo))
            return "data ends inside a code of " + std::to_string(iLarg) + " bits at bit " +
                   std::to_string(iBit);
        if (iCodigo == 16) {
            Limpa();
            continue;
        }
        if (iCodigo == 17) break;
        std::vector<uint8_t> vtuCadeia;
        if (iCodigo < static_cast<int>(vtTabela.size())) {
            vtuCadeia = vtTabela[iCodigo];
        } else if (iCodigo == static_cast<int>(vtTabela.size()) && iAnterior >= 0) {
            vtuCadeia = vtTabela[iAnterior];
            vtuCadeia.push_back(vtTabela[iAnterior][0]);
        } else {
            return "code " + std::to_string(iCodigo) + " not in the table";
        }
        if (iAnterior >= 0 && vtTabela.size() < 4096) {
            std::vector<uint8_t> vtuNova = vtTabela[iAnterior];
            vtuNova.push_back(vtuCadeia[0]);
            vtTabela.push_back(vtuNova);
        }
        if (vtTabela.size() == (1u << iLarg) && iLarg < 12) ++iLarg;
        vtuPixels.insert(vtuPixels.end(), vtuCadeia.begin(), vtuCadeia.end());
        iAnterior = iCodigo;
    }
    if ((sDados.size() * 8 - iBit) >= 8) return "a whole byte after the end code";
    for (; iBit < sDados.size() * 8; ++iBit)
        if ((static_cast<uint8_t>(sDados[iBit / 8]) >> (iBit % 8)) & 1) return "bits after the end";
    return "";
}

// The end code's width. After the clear code the table holds 18 codes (16 colours, clear, end)
// and codes are 5 bits wide; the reader adds one string for every code after the first, and
// reads codes one bit wider once the table holds 2^width codes, the end code included. A row of
// pixels in which no two neighbours repeat an earlier pair is one code a pixel (every string
// met is a single pixel), so an image of n such pixels makes the table 18 + n - 1 codes long
// after its last pixel: n = 15, 47, 111, 239 bring it to exactly 32, 64, 128, 256, and the end
// code must come at 6, 7, 8, 9 bits; one pixel fewer leaves it at the width before. (With 239,
// the codes before the end take 5 + 15 * 5 + 32 * 6 + 64 * 7 + 128 * 8 = 1744 bits, a whole
// number of bytes, so an end code one bit short would leave the data a byte shorter.)
TEST_F(Gravacao, EndCodeWidensWhenTheLastPixelCodeFillsAWidth) {
    const std::vector<uint8_t> vtuPares = ParesDistintos();
    ASSERT_EQ(vtuPares.size(), 257u);
    for (const size_t n : {14u, 15u, 46u, 47u, 110u, 111u, 238u, 239u}) {
        SCOPED_TRACE(std::to_string(n) + " pixels");
        // The row before holds the next colour at every pixel, so every pixel of the row
        // changes: the image is that row alone, with no pixel left transparent.
        TELA a = Base(), b = Base();
        for (size_t i = 0; i < n; ++i) {
            a[300 * W + 100 + i] = static_cast<uint8_t>((vtuPares[i] + 1) % 16);
            b[300 * W + 100 + i] = vtuPares[i];
        }
        const fs::path p = Grava({a, b}, {50, 50});
        const gif::FILME f = gif::Le(p);
        ASSERT_EQ(f.sErro, "");
        ASSERT_EQ(f.vtImagens.size(), 2u);
        EXPECT_EQ(f.vtImagens[1].iLarg, static_cast<int>(n));
        EXPECT_EQ(f.vtImagens[1].iAlt, 1);
        EXPECT_EQ(f.vtImagens[1].vtuTela, b);
        const std::vector<std::string> vtDados = DadosLzw(Bytes(p));
        ASSERT_EQ(vtDados.size(), 2u);
        std::vector<uint8_t> vtuPixels;
        EXPECT_EQ(DecodificaEstrito(vtDados[1], vtuPixels), "");
        EXPECT_EQ(vtuPixels, std::vector<uint8_t>(vtuPares.begin(), vtuPares.begin() + n));
    }
}

TEST_F(Gravacao, OneFrameOnlyAndABadPath) {
    const gif::FILME f = gif::Le(Grava({Base()}, {60}));
    ASSERT_EQ(f.sErro, "");
    ASSERT_EQ(f.vtImagens.size(), 1u);
    EXPECT_EQ(f.vtImagens[0].iAtraso, 6);
    EXPECT_EQ(f.vtImagens[0].vtuTela, Base());

    errno = 0;
    EXPECT_EQ(GRV_Abre((d / "no" / "such.gif").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace

#if defined(SUSP_BINARIO)

#include "cenario.h"

namespace {

using cenario::Diretorio;
using cenario::Roda;
using cenario::Rodada;

// A script that scrolls, pauses for a long while, prints on the console (pause text, a rule
// edit with the table view, a prompt cancelled) and steps.
constexpr const char* kRoteiro =
    "0 p\n"
    "40 f\n"
    "60 p\n"
    "900 azz,pp,mma\\n\n"
    "901 p\n"
    "930 s\n"
    "931 s\n"
    "932 e\\n\n"
    "933 p\n"
    "2000000000 q\n";

// The composed picture as RGB, as the screenshot writes it.
std::vector<uint8_t> Rgb(const std::vector<uint8_t>& vtuTela) {
    std::vector<uint8_t> v;
    v.reserve(vtuTela.size() * 3);
    for (uint8_t u : vtuTela) v.insert(v.end(), vtuPLT_Paleta[u], vtuPLT_Paleta[u] + 3);
    return v;
}

// The recording's image N is the screenshot of the same script stopped at frame N, for early,
// middle and last frames, across the pause and the console text.
TEST(GravacaoDaRodada, ImageNIsTheScreenshotOfFrameN) {
    Diretorio d;
    d.ComSprites();
    constexpr int kTotal = 120;
    const Rodada r = Roda(d, kRoteiro, {"--frames", std::to_string(kTotal), "--record", "g.gif"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    ASSERT_EQ(r.Quadros(), size_t(kTotal));
    const gif::FILME f = gif::Le((d.Caminho() / "g.gif").string());
    ASSERT_EQ(f.sErro, "");
    ASSERT_EQ(f.vtImagens.size(), size_t(kTotal));
    EXPECT_EQ(Rgb(f.vtImagens.back().vtuTela), r.vtRgb);
    for (int n : {1, 2, 3, 37, 38, 39, 40, 41, 42, 43, 44, 45, 90}) {
        const Rodada rN = Roda(d, kRoteiro, {"--frames", std::to_string(n)});
        ASSERT_EQ(rN.iStatus, 0) << rN.sErro;
        EXPECT_EQ(Rgb(f.vtImagens[n - 1].vtuTela), rN.vtRgb) << "frame " << n;
    }
}

// Delays follow the trace's iDifInst, one frame on, in hundredths with the remainder carried;
// the paused stretch (ticks 60 to 901) is in no iDifInst and so in no delay. The same script
// gives the same bytes.
TEST(GravacaoDaRodada, DelaysFollowTheTraceAndTheBytesRepeat) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, kRoteiro, {"--frames", "80", "--record", "a.gif"});
    ASSERT_EQ(r.iStatus, 0) << r.sErro;
    const gif::FILME f = gif::Le((d.Caminho() / "a.gif").string());
    ASSERT_EQ(f.sErro, "");
    ASSERT_EQ(f.vtImagens.size(), r.Quadros());
    long lResto = 0, lSomaMs = 0;
    for (size_t n = 1; n <= r.Quadros(); ++n) {
        const long lDif = r.Inteiro(n < r.Quadros() ? n + 1 : n, "iDifInst");
        lResto += lDif;
        EXPECT_EQ(f.vtImagens[n - 1].iAtraso, lResto / 10) << "image " << n;
        lResto %= 10;
        lSomaMs += f.vtImagens[n - 1].iAtraso * 10;
        EXPECT_LT(lDif, 100) << "frame " << n;
    }
    EXPECT_LT(lSomaMs, 80 * 100);

    const Rodada r2 = Roda(d, kRoteiro, {"--frames", "80", "--record", "b.gif"});
    ASSERT_EQ(r2.iStatus, 0) << r2.sErro;
    EXPECT_EQ(cenario::LeArquivo(d.Caminho() / "a.gif"), cenario::LeArquivo(d.Caminho() / "b.gif"));
}

TEST(GravacaoDaRodada, BadPathsAndFailedWrites) {
    Diretorio d;
    d.ComSprites();
    const Rodada r = Roda(d, kRoteiro, {"--record", "nada/g.gif"});
    EXPECT_EQ(r.iStatus, 2);
    EXPECT_EQ(r.sErro, "susp: nada/g.gif: No such file or directory\n");
    EXPECT_EQ(r.Quadros(), 0u);

    // A write that fails ends the run with status 1 and says why.
    if (std::filesystem::exists("/dev/full")) {
        const Rodada rCheio = Roda(d, kRoteiro, {"--frames", "5", "--record", "/dev/full"});
        EXPECT_EQ(rCheio.iStatus, 1);
        EXPECT_EQ(rCheio.sErro, "susp: /dev/full: No space left on device\n");
        EXPECT_EQ(rCheio.Quadros(), 5u);
    }

    // A batch run has no screen to record.
    const std::string sCmd = "cd '" + d.Caminho().string() +
                             "' && '" SUSP_BINARIO
                             "' --batch --frames 3 --record g.gif >/dev/null 2>&1";
    const int iSis = std::system(sCmd.c_str());
    EXPECT_EQ(WIFEXITED(iSis) ? WEXITSTATUS(iSis) : -1, 2);
    EXPECT_FALSE(std::filesystem::exists(d.Caminho() / "g.gif"));
}

}  // namespace

#endif  // SUSP_BINARIO
