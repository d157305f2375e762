// The recorder's comparer: what each frame changed in the picture the earlier images compose.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "gravacao/interno.h"

namespace grv {

namespace {

// The rectangle x0, y0, iLarg x iAlt of a screen kept column by column, row by row into
// vtuRet: turned in bands of 16 columns.
void Retangulo(const uint8_t* pTela, int x0, int y0, int iLarg, int iAlt,
               std::vector<uint8_t>& vtuRet) {
    vtuRet.resize(static_cast<size_t>(iLarg) * iAlt);
    for (int xb = 0; xb < iLarg; xb += 16) {
        const int xf = std::min(iLarg, xb + 16);
        for (int y = 0; y < iAlt; ++y) {
            uint8_t* pLinha = vtuRet.data() + static_cast<size_t>(y) * iLarg;
            for (int x = xb; x < xf; ++x) pLinha[x] = pTela[(x0 + x) * kGRV_Altura + y0 + y] & 15;
        }
    }
}

}  // namespace

// What frame q changed in the picture the earlier images compose (pTela, which then becomes
// q's screen): which pixels of each marked band, their rectangle, and the transparent number,
// the lowest colour they leave unused. The first image (bPrimeiro) is the whole screen, every
// pixel written; so is one whose changes use all 16 colours, leaving no number free, and its
// rectangle is taken now, while the picture is q's. A frame that changed nothing still has its
// image: one pixel, transparent. Frames come here one at a time and in order; the changed
// pixels are listed by the encoders, side by side.
void Difere(uint8_t* pTela, QUADRO& q, bool bPrimeiro) {
    uint32_t uUsadas = 0;  // colours of the changed pixels
    int x0 = kGRV_Largura, x1 = -1, y0 = kGRV_Altura, y1 = -1;
    const uint8_t* pNovos = q.pBandas;
    if (q.vtuMudou.size() < q.nBandas) q.vtuMudou.resize(q.nBandas);
    uint16_t* pMudou = q.vtuMudou.data();
    for (int x = 0; x < kGRV_Largura; ++x) {
        for (uint32_t m = q.pMarcas[x]; m != 0; m &= m - 1, pNovos += kBanda) {
            const int yBanda = __builtin_ctz(m) * kBanda;
            uint8_t* pVelhos = pTela + x * kGRV_Altura + yBanda;
            uint32_t uMuda = 0;
#if defined(__SSE2__)
            const __m128i vNovos = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pNovos));
            uMuda = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                        vNovos, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pVelhos))))) &
                    0xFFFF;
#else
            for (int b = 0; b < kBanda; ++b)
                uMuda |= static_cast<uint32_t>(pNovos[b] != pVelhos[b]) << b;
#endif
            *pMudou++ = static_cast<uint16_t>(uMuda);
            if (uMuda == 0) continue;
            std::memcpy(pVelhos, pNovos, kBanda);
            x0 = std::min(x0, x);
            x1 = x;
            y0 = std::min(y0, yBanda + __builtin_ctz(uMuda));
            y1 = std::max(y1, yBanda + 31 - __builtin_clz(uMuda));
            for (; uMuda != 0; uMuda &= uMuda - 1)
                uUsadas |= 1u << (pNovos[__builtin_ctz(uMuda)] & 15);
        }
    }
    if (bPrimeiro) {
        uUsadas = 0xFFFF;
        x0 = y0 = 0;
        x1 = kGRV_Largura - 1;
        y1 = kGRV_Altura - 1;
    } else if (x1 < 0) {
        x0 = y0 = x1 = y1 = 0;
    }
    q.x0 = x0;
    q.y0 = y0;
    q.iLarg = x1 - x0 + 1;
    q.iAlt = y1 - y0 + 1;
    q.iTransp = -1;
    for (int c = 0; c < 16; ++c) {
        if (!(uUsadas & (1u << c))) {
            q.iTransp = c;
            break;
        }
    }
    if (q.iTransp < 0) Retangulo(pTela, q.x0, q.y0, q.iLarg, q.iAlt, q.vtuRet);
}

}  // namespace grv
