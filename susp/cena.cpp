// The scene: drawn straight onto the screen and never cleared as a whole. Each frame repaints
// only what can have changed, erasing by painting white.
#include <algorithm>

#include "sfuzzy/numeros.h"
#include "susp/anima.h"
#include "susp/susp.h"

namespace {

constexpr int kColunaSprites = 300;

// Colour of a nibble stream position: a byte index and a shift of 4 (high) or 0 (low). A byte
// past the sprite's room reads as 0, so no sprite width can make the renderer read outside it.
inline int CorNibble(const IMAGEMGRF* p, int iByte, int iDesloc) {
    if (iByte < 0 || static_cast<uint32_t>(iByte) >= p->lTamPixels) return 0;
    return (p->vtPixels[iByte] >> iDesloc) & 15;
}

// Both sprites in one pass over the wheel's box (plus two columns). The wheel stream advances
// W + 2 nibbles per row and the load stream completes a half-used byte at the end of its row:
// rows of other widths than 8m + 6 (wheel) or 8m, 8m - 1 (load) come out sheared, on purpose.
void DesenhaDuasImagens(ESTADOANIMA& e) {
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

}  // namespace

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

void DesenhaColunaChao(const ESTADOANIMA& e, int x, int ix) {
    // Uses the wheel image of the previous frame: the band starts just below where it was drawn.
    const int W = e.pImagem->iDimX, H = e.pImagem->iDimY;
    if (x < kColunaSprites || x >= kColunaSprites + W) {
        line(x, 200, x, 300);
    } else {
        line(x, e.iPosYAnterior + H, x, 300);
    }
    setcolor(0);
    const int p = ix == 0 ? e.iMaxX : ix - 1;  // column 0 joins the head to the newest
    line(x, std::min(pvtiChao[ix], pvtiChao[p]), x, std::max(pvtiChao[ix], pvtiChao[p]));
    setcolor(15);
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
