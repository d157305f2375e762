// The scene: drawn straight onto the screen and never cleared as a whole. Each frame repaints
// only what can have changed, erasing by painting white.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

constexpr int kColunaSprites = 300;
constexpr int kColunasFaixa = 640;

// Colour of a nibble stream position: a byte index and a shift of 4 (high) or 0 (low). A byte
// past the sprite's room reads as 0, so no sprite width can make the renderer read outside it.
inline int CorNibble(const IMAGEMGRF* p, int iByte, int iDesloc) {
    if (iByte < 0 || static_cast<uint32_t>(iByte) >= p->lTamPixels) return 0;
    return (p->vtPixels[iByte] >> iDesloc) & 15;
}

// Colours of iCont stream positions from nibble n on (nibble n is byte n / 2, the high nibble
// when n is even), written iPasso bytes apart. The 16-bit byte cursor of the loop wraps, and a
// byte past the sprite's room reads as 0, as in CorNibble.
void LeNibbles(const IMAGEMGRF* p, int n, int iCont, uint8_t* pDestino, int iPasso) {
    if (iCont <= 0) return;
    const int iUltimo = (n + iCont - 1) / 2;
    if (iUltimo < 32768 && static_cast<uint32_t>(iUltimo) < p->lTamPixels) {
        // No wrap and no byte past the room: a byte gives two colours, high nibble first.
        const uint8_t* pByte = p->vtPixels + (n >> 1);
        if ((n & 1) != 0) {
            *pDestino = *pByte++ & 15;
            pDestino += iPasso;
            --iCont;
        }
        for (; iCont >= 2; iCont -= 2) {
            const uint8_t uPar = *pByte++;
            pDestino[0] = uPar >> 4;
            pDestino[iPasso] = uPar & 15;
            pDestino += 2 * iPasso;
        }
        if (iCont == 1) *pDestino = *pByte >> 4;
    } else {
        for (int i = 0; i < iCont; ++i, ++n)
            pDestino[i * iPasso] =
                static_cast<uint8_t>(CorNibble(p, NUM_I16(n >> 1), (n & 1) ? 0 : 4));
    }
}

}  // namespace

// Both sprites in one pass over the wheel's box (plus two columns). The wheel stream advances
// W + 2 nibbles per row and the load stream completes a half-used byte at the end of its row:
// rows of other widths than 8m + 6 (wheel) or 8m, 8m - 1 (load) come out sheared, on purpose.
void DesenhaDuasImagensPorPixel(ESTADOANIMA& e) {
    const IMAGEMGRF* pRoda = e.pImagem;
    const IMAGEMGRF* pCarga = e.pImgOrigem;
    const int W = pRoda->iDimX, H = pRoda->iDimY;
    const int Wl = pCarga->iDimX, Hl = pCarga->iDimY;
    const int iMaxX = e.iMaxX, iMaxY = e.iMaxY, iPosY = e.iPosY, iPosYCarga = e.iPosYCarga;

    // The cursors live in registers here and go back to the state at the end.
    int iByte = 0, iDesloc = 4;            // wheel stream: iTemp, iDesloc
    int iByteCarga = 0, iDeslocCarga = 4;  // load stream: ixOrigem, iDeslocOrigem
    int ixX = 0, ixY = 0;
    for (ixY = 0; ixY < H; ++ixY) {
        for (ixX = 0; ixX < W + 2; ++ixX) {
            const int x = kColunaSprites + ixX;
            if (x <= iMaxX && iPosY + ixY <= iMaxY) {
                if (ixX < W) putpixel(x, iPosY + ixY, CorNibble(pRoda, iByte, iDesloc));
                if (ixX < Wl && ixY < Hl) {
                    putpixel(x, iPosYCarga + ixY, CorNibble(pCarga, iByteCarga, iDeslocCarga));
                    if (iDeslocCarga == 4) {
                        iDeslocCarga = 0;
                    } else {
                        iDeslocCarga = 4;
                        iByteCarga = NUM_I16(iByteCarga + 1);
                    }
                } else if (iDeslocCarga == 0) {
                    iByteCarga = NUM_I16(iByteCarga + 1);
                    iDeslocCarga = 4;
                }
            }
            // The wheel stream moves on whether or not anything was drawn.
            if (iDesloc == 4) {
                iDesloc = 0;
            } else {
                iDesloc = 4;
                iByte = NUM_I16(iByte + 1);
            }
        }
    }
    e.iTemp = iByte;
    e.iDesloc = NUM_I16(iDesloc);
    e.ixOrigem = iByteCarga;
    e.iDeslocOrigem = NUM_I16(iDeslocCarga);
    e.ixX = NUM_I16(ixX);
    e.ixY = NUM_I16(ixY);
}

namespace {

// Largest wheel box (W + 2 columns, H rows) that the block drawing below takes; a larger one is
// drawn pixel by pixel.
constexpr int kLadoBloco = 64;

// A sprite's block of colours depends only on its pixel bytes and a few sizes. The two wheel
// images and the load come back every frame: each keeps its last block with a copy of the bytes
// it was read from (those the block can reach), and a block whose bytes or sizes differ in any
// way is worked out again. test_cena draws each case twice, and again after a change of bytes.
struct BLOCO {
    std::vector<uint8_t> vtuBytes;
    int viTam[5] = {-1, -1, -1, -1, -1};
    uint32_t lTamPixels = 0;
    int16_t iDimX = 0, iDimY = 0;
    int nFim = 0;  // the load stream's position after the block
    uint8_t vtuCores[kLadoBloco * kLadoBloco];
};
BLOCO vtBlocosRoda[2];
BLOCO tBlocoCarga;

// The bytes a block of a sprite can read: nibbles up to 2 (W + 2) kLadoBloco.
constexpr uint32_t kBytesDoBloco = kLadoBloco * kLadoBloco + 1;

template <typename F>
const BLOCO& Bloco(BLOCO& t, const IMAGEMGRF* p, const int (&viTam)[5], F fnLe) {
    const size_t iBytes = std::min(p->lTamPixels, kBytesDoBloco);
    const bool bIgual = std::equal(viTam, viTam + 5, t.viTam) && t.lTamPixels == p->lTamPixels &&
                        t.iDimX == p->iDimX && t.iDimY == p->iDimY && t.vtuBytes.size() == iBytes &&
                        std::memcmp(t.vtuBytes.data(), p->vtPixels, iBytes) == 0;
    if (!bIgual) {
        t.vtuBytes.assign(p->vtPixels, p->vtPixels + iBytes);
        std::copy(viTam, viTam + 5, t.viTam);
        t.lTamPixels = p->lTamPixels;
        t.iDimX = p->iDimX;
        t.iDimY = p->iDimY;
        t.nFim = fnLe(t.vtuCores);
    }
    return t;
}

}  // namespace

// The same pixels as DesenhaDuasImagensPorPixel, worked out row by row into one block of colours
// per sprite and put with PLT_PoeBloco. The streams are counted in nibbles: the wheel's row ixY
// starts at nibble ixY (W + 2); the load's advances by the columns it draws and completes a
// half-used byte once a row reaches past its width. Where the two boxes overlap, the sprite whose
// row in the loop comes later is put last. test_cena holds the two drawings to the same screen
// and cursors over sprite sizes, shears and positions.
void DesenhaDuasImagens(ESTADOANIMA& e) {
    const IMAGEMGRF* pRoda = e.pImagem;
    const IMAGEMGRF* pCarga = e.pImgOrigem;
    const int W = pRoda->iDimX, H = pRoda->iDimY;
    const int Wl = pCarga->iDimX, Hl = pCarga->iDimY;
    if (W < 1 || H < 1 || W + 2 > kLadoBloco || H > kLadoBloco) {
        DesenhaDuasImagensPorPixel(e);
        return;
    }
    // Columns and rows of the loop that pass its clipping test (it fails only past the screen's
    // right or bottom edge, so they are the first ones).
    const int iColunas = std::clamp(e.iMaxX - kColunaSprites + 1, 0, W + 2);
    const int iLinhas = std::clamp(e.iMaxY - e.iPosY + 1, 0, H);
    const int iColRoda = std::min(W, iColunas);
    const int iColCarga = std::clamp(Wl, 0, iColunas);
    const int iLinCarga = std::clamp(Hl, 0, iLinhas);

    // The wheel's row ixY starts at nibble ixY (W + 2); the load's advances by the columns it
    // draws and completes a half-used byte once a row reaches past its width.
    const int viTamRoda[5] = {W, H, iColRoda, iLinhas, 0};
    const BLOCO& tRoda = Bloco(
        vtBlocosRoda[e.pImagem == e.pImagem1 ? 1 : 0], pRoda, viTamRoda, [&](uint8_t* pvtuCores) {
            for (int ixY = 0; ixY < iLinhas; ++ixY)
                LeNibbles(pRoda, ixY * (W + 2), iColRoda, &pvtuCores[ixY], iLinhas);
            return 0;
        });
    const int viTamCarga[5] = {iColunas, iLinhas, iColCarga, iLinCarga, 0};
    const BLOCO& tCarga = Bloco(tBlocoCarga, pCarga, viTamCarga, [&](uint8_t* pvtuCores) {
        int nCarga = 0;  // load stream position, in nibbles
        for (int ixY = 0; ixY < iLinhas; ++ixY) {
            if (ixY < iLinCarga) {
                LeNibbles(pCarga, nCarga, iColCarga, &pvtuCores[ixY], iLinCarga);
                nCarga += iColCarga;
            }
            if (iColunas > (ixY < iLinCarga ? iColCarga : 0) && (nCarga & 1) != 0) ++nCarga;
        }
        return nCarga;
    });
    const uint8_t* vtuRoda = tRoda.vtuCores;
    const uint8_t* vtuCarga = tCarga.vtuCores;
    const int nCarga = tCarga.nFim;
    const bool bCargaPorCima = e.iPosYCarga <= e.iPosY;
    if (!bCargaPorCima) PLT_PoeBloco(kColunaSprites, e.iPosYCarga, iColCarga, iLinCarga, vtuCarga);
    PLT_PoeBloco(kColunaSprites, e.iPosY, iColRoda, iLinhas, vtuRoda);
    if (bCargaPorCima) PLT_PoeBloco(kColunaSprites, e.iPosYCarga, iColCarga, iLinCarga, vtuCarga);

    const int nRoda = H * (W + 2);  // the wheel stream moves on in every row, drawn or not
    e.iTemp = NUM_I16(nRoda >> 1);
    e.iDesloc = NUM_I16((nRoda & 1) ? 0 : 4);
    e.ixOrigem = NUM_I16(nCarga >> 1);
    e.iDeslocOrigem = NUM_I16((nCarga & 1) ? 0 : 4);
    e.ixX = NUM_I16(W + 2);
    e.ixY = NUM_I16(H);
}

void PreparaTela(ESTADOANIMA& e) {
    floodfill(0, 0, 3);  // the start-up fill is solid white
    textcolor(0);
    textbackground(15);
    setfillstyle(1, 0);
    bar(0, 302, e.iMaxX, e.iMaxY);  // bottom band, under the panel
    bar(0, 0, e.iMaxX, 31);         // top band, under the prompts
    setfillstyle(1, 15);            // every later bar erases in white
}

void EscolheGrafico(ESTADOANIMA& e) {
    e.iPosOscilAnterior = pvtiOscil[0][ixInicioOscil];
    e.ixOscil = (e.iAmostraGrafico & 3) == 0 ? ixInicioOscil : int16_t{-1};
    // Only the value modulo 4 matters, so the counter may wrap freely.
    e.iAmostraGrafico = NUM_I16(e.iAmostraGrafico + 1);
}

void DesenhaColunaGrafico(ESTADOANIMA& e, int x) {
    if (e.ixOscil < 0) return;
    line(x, 32, x, 232);
    setcolor(pvtiOscil[1][e.ixOscil]);
    const int16_t v = pvtiOscil[0][e.ixOscil];
    line(x, std::min(e.iPosOscilAnterior, v), x, std::max(e.iPosOscilAnterior, v));
    e.iPosOscilAnterior = v;
    setcolor(15);
    // The chart covers columns 0..299 exactly: it stops when its index comes round again.
    e.ixOscil = NUM_I16(e.ixOscil + 1);
    if (e.ixOscil >= 300) e.ixOscil = 0;
    if (e.ixOscil == ixInicioOscil) e.ixOscil = -1;
}

void DesenhaFaixaChao(const ESTADOANIMA& e) {
    // Uses the wheel image of the previous frame: the band starts just below where it was drawn.
    const int W = e.pImagem->iDimX, H = e.pImagem->iDimY;
    const int iTamX = e.iMaxX + 1;
    const int n = std::min(iTamX, kColunasFaixa);  // the columns on the screen
    // The ground ring unrolled from the element before column 0's on: column x joins its element
    // vtiRolo[x + 1] to the one before, vtiRolo[x] (column 0 joins the head to the newest).
    int16_t vtiRolo[kColunasFaixa + 1];
    const int ixInicio = ixInicioChao;
    vtiRolo[0] = pvtiChao[ixInicio == 0 ? iTamX - 1 : ixInicio - 1];
    const int iAteOFim = std::min(n, iTamX - ixInicio);
    std::memcpy(&vtiRolo[1], &pvtiChao[ixInicio], sizeof(int16_t) * static_cast<size_t>(iAteOFim));
    std::memcpy(&vtiRolo[1 + iAteOFim], &pvtiChao[0],
                sizeof(int16_t) * static_cast<size_t>(n - iAteOFim));  // the ring wraps
    // The band reaches up to row 200, but under the wheel only to just below it. test_cena's
    // GroundBandDrawsWhatItsColumnLinesDraw holds this to the lines drawn column by column.
    const int xRoda = std::min(kColunaSprites, n);
    const int xFimRoda = std::clamp(kColunaSprites + W, xRoda, n);
    PLT_FaixaComTraco(0, xRoda, 200, 300, 15, &vtiRolo[1], &vtiRolo[0], 0);
    PLT_FaixaComTraco(xRoda, xFimRoda - xRoda, e.iPosYAnterior + H, 300, 15, &vtiRolo[xRoda + 1],
                      &vtiRolo[xRoda], 0);
    PLT_FaixaComTraco(xFimRoda, n - xFimRoda, 200, 300, 15, &vtiRolo[xFimRoda + 1],
                      &vtiRolo[xFimRoda], 0);
}

void TrocaRoda(ESTADOANIMA& e) {
    e.pImagem = e.iInstante % 2 == 0 ? e.pImagem0 : e.pImagem1;
}

void DesenhaSprites(ESTADOANIMA& e) {
    const IMAGEMGRF* pCarga = e.pImgOrigem;
    const int Wl = pCarga->iDimX, Hl = pCarga->iDimY;

    // The bars reach one column past each sprite and one row past the rows it left.
    int W = e.pImagem->iDimX;
    if (e.iPosYAnterior < e.iPosY)
        bar(kColunaSprites, e.iPosYAnterior, kColunaSprites + W, e.iPosY);
    if (e.iPosYCAnterior < e.iPosYCarga) {
        bar(kColunaSprites, e.iPosYCAnterior, kColunaSprites + Wl, e.iPosYCarga);
    }

    TrocaRoda(e);
    W = e.pImagem->iDimX;
    const int H = e.pImagem->iDimY;
    DesenhaDuasImagens(e);

    if (e.iPosYAnterior > e.iPosY) {
        bar(kColunaSprites, e.iPosY + H, kColunaSprites + W, e.iPosYAnterior + H);
    }
    if (e.iPosYCAnterior > e.iPosYCarga) {
        bar(kColunaSprites, e.iPosYCarga + Hl, kColunaSprites + Wl, e.iPosYCAnterior + Hl);
    }
    // The hand-over of the drawn rows follows in the frame loop.
}
