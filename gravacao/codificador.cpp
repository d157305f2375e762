// The recorder's encoder: an image's pixels compressed (LZW) and wrapped in the blocks GIF
// gives an image.
#include <algorithm>
#include <iterator>

#include "gravacao/interno.h"

namespace grv {

namespace {

// Every pixel of the rectangle, compressed a run of one colour at a time.
void CodificaTudo(LZW::Passos& tPassos, const std::vector<uint8_t>& vtuRet) {
    const uint8_t* p = vtuRet.data();
    const uint8_t* pFim = p + vtuRet.size();
    while (p < pFim) {
        const uint8_t* q = p + 1;
        while (q < pFim && *q == *p) ++q;
        tPassos.Corrida(*p, static_cast<uint32_t>(q - p));
        p = q;
    }
}

// The image as the file has it, in q.vtuDados: its control block (not disposed, the transparent
// number if it has one, the delay left 0 to be patched at kAtraso), its descriptor (the
// rectangle, no colour table of its own, not interlaced), the code size 4 and the compressed
// data in blocks of at most 255 bytes, each led by its length, ended by an empty one. The bytes
// giflib's EGifPutExtension, EGifPutImageDesc and EGifPutCode write, made here by the encoders
// side by side: giflib's image descriptor would also set up its own compressor, clearing a
// 32 KB table for every image.
void Embrulha(QUADRO& q, const uint8_t* pDados, size_t iTam) {
    std::vector<uint8_t>& v = q.vtuDados;
    v.resize(8 + 10 + 1 + iTam + (iTam + 254) / 255 + 1);
    uint8_t* p = v.data();
    const int iTransp = q.iTransp;
    const uint8_t vtuControle[8] = {0x21,
                                    GRAPHICS_EXT_FUNC_CODE,
                                    4,
                                    static_cast<uint8_t>(1 << 2 | (iTransp >= 0 ? 1 : 0)),
                                    0,
                                    0,
                                    static_cast<uint8_t>(iTransp >= 0 ? iTransp : 0),
                                    0};
    p = std::copy(std::begin(vtuControle), std::end(vtuControle), p);
    *p++ = 0x2C;
    for (const int i : {q.x0, q.y0, q.iLarg, q.iAlt}) {
        *p++ = static_cast<uint8_t>(i & 0xFF);
        *p++ = static_cast<uint8_t>(i >> 8);
    }
    *p++ = 0;
    *p++ = 4;
    for (size_t i = 0; i < iTam; i += 255) {
        const size_t n = std::min<size_t>(255, iTam - i);
        *p++ = static_cast<uint8_t>(n);
        p = std::copy(pDados + i, pDados + i + n, p);
    }
    *p++ = 0;
    v.resize(static_cast<size_t>(p - v.data()));
}

}  // namespace

// An encoder's work for one frame, once Difere has been through it: its image compressed.
// Inside the rectangle, row by row, the changed pixels as they are and the others transparent.
void Codifica(CODIFICADOR& g, QUADRO& q) {
    LZW::Passos tPassos(g.tLzw);
    if (q.iTransp >= 0) {
        // The changed pixels, y << 14 | x << 4 | c, column by column with a count a row (at
        // [y + 1]); then row by row, each row's pixels keeping their column order.
        const size_t nMax = size_t{q.nBandas} * kBanda;
        if (nMax > g.nCapacidade) {
            g.vtuColunas.reset(new uint32_t[nMax]);
            g.vtuLinhas.reset(new uint32_t[nMax]);
            g.nCapacidade = nMax;
        }
        uint32_t* const pCol = g.vtuColunas.get();
        uint32_t* pFimCol = pCol;
        uint32_t* pvtuPorLinha = g.vtuPorLinha;
        std::fill(std::begin(g.vtuPorLinha), std::end(g.vtuPorLinha), 0);
        const uint8_t* pNovos = q.pBandas;
        const uint16_t* pMudou = q.vtuMudou.data();
        for (uint32_t x = 0; x < kGRV_Largura; ++x) {
            for (uint32_t m = q.pMarcas[x]; m != 0; m &= m - 1, pNovos += kBanda) {
                const uint32_t yBanda = static_cast<uint32_t>(__builtin_ctz(m)) * kBanda;
                for (uint32_t uMuda = *pMudou++; uMuda != 0; uMuda &= uMuda - 1) {
                    const uint32_t b = static_cast<uint32_t>(__builtin_ctz(uMuda));
                    const uint32_t y = yBanda + b;
                    *pFimCol++ = y << 14 | x << 4 | (pNovos[b] & 15u);
                    ++pvtuPorLinha[y + 1];
                }
            }
        }
        for (int y = 0; y < kGRV_Altura; ++y) pvtuPorLinha[y + 1] += pvtuPorLinha[y];
        uint32_t* const pLinhas = g.vtuLinhas.get();
        for (const uint32_t* p = pCol; p != pFimCol; ++p) pLinhas[pvtuPorLinha[*p >> 14]++] = *p;
        const auto x0 = static_cast<uint32_t>(q.x0), y0 = static_cast<uint32_t>(q.y0);
        const auto iLarg = static_cast<uint32_t>(q.iLarg);
        uint32_t ixProx = 0;
        for (const uint32_t* p = pLinhas; p != pLinhas + (pFimCol - pCol); ++p) {
            const uint32_t e = *p;
            const uint32_t ix = ((e >> 14) - y0) * iLarg + ((e >> 4 & 1023) - x0);
            tPassos.Corrida(q.iTransp, ix - ixProx);
            tPassos.Pixel(static_cast<int>(e & 15));
            ixProx = ix + 1;
        }
        tPassos.Corrida(q.iTransp, iLarg * static_cast<uint32_t>(q.iAlt) - ixProx);
    } else {
        CodificaTudo(tPassos, q.vtuRet);
    }
    const size_t iTam = tPassos.Fim();
    Embrulha(q, g.tLzw.Dados(), iTam);
}

}  // namespace grv
