// The GIF recorder. giflib writes the file: screen, palette, loop block, control blocks, image
// descriptors and the image data blocks. The image data itself is compressed here (LZW as GIF
// has it) and handed to giflib already compressed, because nearly all of each image is one
// transparent number and giflib's own compressor would look up every one of those pixels in its
// hash table: about a millisecond a frame, twenty headless frames' worth.
//
// An image's delay is known only when the next frame comes, so each image waits in a memory
// buffer with the two delay bytes of its control block patched then, and goes to the file when
// the next image starts.
//
// The run's own thread does only what cannot wait: it copies the screen, as it is kept (column
// by column), into a slot of a ring. Encoder threads take the frames in turn; each compares its
// frame's slot with the one before, 32 bytes at a time, finds the rectangle and the transparent
// number and compresses. An image depends only on the two screens, so encoders can work side by
// side; the images go to the file in frame order, so the bytes are those of one thread doing
// everything. The ring has a fixed number of slots: when the encoders fall that far behind,
// the run waits for them.
//
// Images are never disposed, so each is laid over what the earlier ones left. Inside its
// rectangle the pixels that did not change are written in a colour number the changed pixels
// do not use, declared transparent for that image: the picture shown is the same.
#include "exporta/gravacao.h"

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "graph/platform/backend.h"

namespace {

constexpr int kPixels = kGRV_Largura * kGRV_Altura;

// GIF's LZW on 4-bit pixels: minimum code size 4, so codes 0..15 are the colours, 16 clears the
// table and 17 ends the data; codes grow from 5 to 12 bits, least significant bit first, and
// the table is cleared when it holds code 4095.
//
// Runs of one colour are taken whole: the table's strings made only of one colour are known by
// colour and length (vtiCorrida), so a run of n such pixels moves to the longest string that
// fits instead of walking the table pixel by pixel. Such strings come only from one another,
// one pixel longer each time, so every length up to the longest is there. The codes written
// are those of the plain pixel-by-pixel compressor.
class LZW {
  public:
    void Inicia(std::vector<uint8_t>* pvtuSaida) {
        pvtuSaida_ = pvtuSaida;
        uBits_ = 0;
        iNumBits_ = 0;
        iAtual_ = -1;
        iCompAtual_ = 0;
        iCorAtual_ = 0;
        for (int c = 0; c < 16; ++c) {
            vtiComp_[c] = 1;
            vtuCor_[c] = static_cast<uint8_t>(c);
            vtiCorrida_[c][1] = static_cast<uint16_t>(c);
        }
        iTamCodigo_ = 5;
        iMaior_ = kFim;  // codes 18.. are free
        std::fill(std::begin(vtiCompMax_), std::end(vtiCompMax_), 1);
        Escreve(kLimpa);
    }

    void Pixel(int u) {
        if (iAtual_ >= 0) {
            const uint16_t iFilho = vtiFilho_[iAtual_][u];
            if (iFilho != 0) {
                Vai(iFilho);
                return;
            }
            Escreve(iAtual_);
            Acrescenta(u);
        }
        Vai(u);
    }

    // n pixels of colour u.
    void Corrida(int u, uint32_t n) {
        while (n > 0) {
            if (iCompAtual_ > 0 && iCorAtual_ == u) {
                const int iAlvo = static_cast<int>(
                    std::min<uint32_t>(vtiCompMax_[u], static_cast<uint32_t>(iCompAtual_) + n));
                if (iAlvo > iCompAtual_) {
                    n -= static_cast<uint32_t>(iAlvo - iCompAtual_);
                    iAtual_ = vtiCorrida_[u][iAlvo];
                    iCompAtual_ = iAlvo;
                    continue;
                }
            }
            Pixel(u);
            --n;
        }
    }

    void Fim() {
        if (iAtual_ >= 0) {
            Escreve(iAtual_);
            // The reader counts a table entry for this code too and may widen its codes.
            if (iMaior_ + 1 >= (1 << iTamCodigo_) && iTamCodigo_ < 12) ++iTamCodigo_;
        }
        Escreve(kFimDados);
        if (iNumBits_ > 0) pvtuSaida_->push_back(static_cast<uint8_t>(uBits_));
        uBits_ = 0;
        iNumBits_ = 0;
        Esvazia();
    }

  private:
    static constexpr int kLimpa = 16, kFimDados = 17, kFim = 17;

    void Vai(int iCodigo) {
        iAtual_ = iCodigo;
        iCompAtual_ = vtiComp_[iCodigo];
        iCorAtual_ = vtuCor_[iCodigo];
    }

    void Escreve(int iCodigo) {
        uBits_ |= static_cast<uint64_t>(iCodigo) << iNumBits_;
        iNumBits_ += iTamCodigo_;
        while (iNumBits_ >= 8) {
            pvtuSaida_->push_back(static_cast<uint8_t>(uBits_));
            uBits_ >>= 8;
            iNumBits_ -= 8;
        }
    }

    void Acrescenta(int u) {
        const int c = ++iMaior_;
        vtiFilho_[iAtual_][u] = static_cast<uint16_t>(c);
        vtiPai_[c] = static_cast<uint16_t>(iAtual_);
        vtuSimbolo_[c] = static_cast<uint8_t>(u);
        const bool bUniforme = iCompAtual_ > 0 && iCorAtual_ == u;
        vtiComp_[c] = bUniforme ? static_cast<uint16_t>(iCompAtual_ + 1) : 0;
        vtuCor_[c] = static_cast<uint8_t>(u);
        if (bUniforme) {
            vtiCorrida_[u][vtiComp_[c]] = static_cast<uint16_t>(c);
            vtiCompMax_[u] = std::max<int>(vtiCompMax_[u], vtiComp_[c]);
        }
        if (iMaior_ >= (1 << iTamCodigo_)) ++iTamCodigo_;
        if (iMaior_ == 4095) {
            Escreve(kLimpa);
            Esvazia();
            iTamCodigo_ = 5;
            std::fill(std::begin(vtiCompMax_), std::end(vtiCompMax_), 1);
        }
    }

    // Forgets every string longer than one pixel.
    void Esvazia() {
        for (int c = kFim + 1; c <= iMaior_; ++c) vtiFilho_[vtiPai_[c]][vtuSimbolo_[c]] = 0;
        iMaior_ = kFim;
    }

    std::vector<uint8_t>* pvtuSaida_ = nullptr;
    uint64_t uBits_ = 0;
    int iNumBits_ = 0;
    int iAtual_ = -1;     // code of the string matched so far, -1 before the first pixel
    int iCompAtual_ = 0;  // its length if it is made of one colour only, else 0
    int iCorAtual_ = 0;   // that colour
    int iTamCodigo_ = 5;
    int iMaior_ = kFim;                 // highest code in use
    int vtiCompMax_[16] = {};           // longest string of each colour in the table
    uint16_t vtiFilho_[4096][16] = {};  // code of string + pixel; 0 = none (never a child)
    uint16_t vtiPai_[4096] = {};
    uint8_t vtuSimbolo_[4096] = {};
    uint16_t vtiComp_[4096] = {};
    uint8_t vtuCor_[4096] = {};
    uint16_t vtiCorrida_[16][4097] = {};
};

// The screen is compared in pieces of 32 bytes of one column: 15 to a column.
constexpr int kPedaco = 32;
constexpr int kPedacosColuna = kGRV_Altura / kPedaco;
constexpr int kPedacos = kGRV_Largura * kPedacosColuna;
static_assert(kGRV_Altura % kPedaco == 0);

// The slots between the run and the encoders, each a whole screen: a frame's slot is free once
// the next frame is written (both were compared then). The run wakes an encoder every kLote
// frames (waking costs a system call; a full ring wakes one too).
constexpr uint32_t kFila = 8;
constexpr uint32_t kLote = 4;
static_assert(kFila % kLote == 0 && (uint32_t{0} - kFila) % kFila == 0 && kFila > kLote);
constexpr unsigned kMaxCodificadores = 2;

// One frame on its way to the file: its screen, column by column, and its iDifInst; once
// encoded, its image.
struct QUADRO {
    int16_t iDifInst = 0;
    // Zeroed when the recording opens, so that no frame pays for the first touch of a page.
    std::unique_ptr<uint8_t[]> vtuTela{new uint8_t[kPixels]()};
    bool bPronto = false;  // encoded, not yet written
    int x0 = 0, y0 = 0, iLarg = 0, iAlt = 0, iTransp = -1;
    std::vector<uint8_t> vtuDados;  // compressed
};

// What one encoder works with.
struct CODIFICADOR {
    std::unique_ptr<uint16_t[]> vtuIx{new uint16_t[kPedacos]};  // the changed pieces
    std::unique_ptr<uint32_t[]> vtuMascara{new uint32_t[kPedacos]};
    std::vector<uint32_t> vtuColunas;  // changed pixels column by column: y << 14 | x << 4 | c
    std::vector<uint32_t> vtuLinhas;   // the same row by row
    uint32_t vtuPorLinha[kGRV_Altura + 1] = {};
    std::vector<uint8_t> vtuRet;  // the rectangle row by row, when every pixel is written
    LZW tLzw;
};

// Every piece of pNova that differs from pVelha: its number and bit mask in pvtuIx and
// pvtuMascara, in screen order; gives their count. Written without a branch on the outcome,
// which no predictor guesses: every piece is stored and the count moves on when it changed.
using COMPARA = uint32_t (*)(const uint8_t* pNova, const uint8_t* pVelha, uint16_t* pvtuIx,
                             uint32_t* pvtuMascara);

uint32_t ComparaSimples(const uint8_t* pNova, const uint8_t* pVelha, uint16_t* pvtuIx,
                        uint32_t* pvtuMascara) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kPedacos; ++i) {
        uint32_t uMascara = 0;
#if defined(__SSE2__)
        const __m128i* pN = reinterpret_cast<const __m128i*>(pNova + i * kPedaco);
        const __m128i* pV = reinterpret_cast<const __m128i*>(pVelha + i * kPedaco);
        const uint32_t uIguais =
            static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(pN), _mm_loadu_si128(pV)))) |
            static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(pN + 1), _mm_loadu_si128(pV + 1))))
                << 16;
        uMascara = ~uIguais;
#else
        for (int b = 0; b < kPedaco; ++b)
            uMascara |= static_cast<uint32_t>(pNova[i * kPedaco + b] != pVelha[i * kPedaco + b])
                        << b;
#endif
        pvtuIx[n] = static_cast<uint16_t>(i);
        pvtuMascara[n] = uMascara;
        n += uMascara != 0;
    }
    return n;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) uint32_t ComparaAvx2(const uint8_t* pNova, const uint8_t* pVelha,
                                                     uint16_t* pvtuIx, uint32_t* pvtuMascara) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kPedacos; ++i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pNova + i * kPedaco));
        const __m256i b =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pVelha + i * kPedaco));
        const uint32_t uMascara =
            ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
        pvtuIx[n] = static_cast<uint16_t>(i);
        pvtuMascara[n] = uMascara;
        n += uMascara != 0;
    }
    return n;
}
#endif

COMPARA EscolheCompara() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) return ComparaAvx2;
#endif
    return ComparaSimples;
}

}  // namespace

struct GRAVACAO {
    // Between the run, the encoders and the file; counts of frames, wrapping together.
    QUADRO vtFila[kFila];
    std::atomic<uint32_t> uProduzidos{0};  // handed over by the run
    std::atomic<uint32_t> uLivres{0};      // whose slot is free again
    std::mutex tTrava;
    std::condition_variable cvTrabalho;  // for the encoders: frames, or the end
    std::condition_variable cvVaga;      // for the run: a free slot
    // Under tTrava:
    uint32_t uTomados = 0;     // taken by an encoder
    uint32_t uEscritos = 0;    // written to the file, in order
    bool bEscrevendo = false;  // an encoder is writing
    bool bFim = false;
    std::thread vtFios[kMaxCodificadores];
    unsigned nFios = 0;  // 0: no thread could be started, the run does the work itself
    COMPARA pfCompara = ComparaSimples;
    CODIFICADOR vtCodificadores[kMaxCodificadores];

    // The file's side: touched by one writer at a time.
    FILE* pArq = nullptr;
    GifFileType* pGif = nullptr;
    std::vector<uint8_t> vtuBuffer;  // bytes not yet in the file: the waiting image
    size_t ixAtraso = 0;             // offset in vtuBuffer of the waiting image's delay
    bool bEsperando = false;         // an image waits for its delay
    int16_t iDifInstEsperando = 0;   // the waiting frame's own iDifInst, for the last image
    int32_t lRestoMs = 0;            // milliseconds carried below a hundredth
    bool bErro = false;              // a write failed
    int iErrno = 0;
};

namespace {

int Escreve(GifFileType* pGif, const GifByteType* pBytes, int iTam) {
    auto* pGrv = static_cast<GRAVACAO*>(pGif->UserData);
    pGrv->vtuBuffer.insert(pGrv->vtuBuffer.end(), pBytes, pBytes + iTam);
    return iTam;
}

void Descarrega(GRAVACAO& g) {
    if (!g.vtuBuffer.empty() && !g.bErro &&
        std::fwrite(g.vtuBuffer.data(), 1, g.vtuBuffer.size(), g.pArq) != g.vtuBuffer.size()) {
        g.bErro = true;
        g.iErrno = errno;
    }
    g.vtuBuffer.clear();
}

// The waiting image gets iDifInst as its delay, and goes to the file.
void FechaEsperando(GRAVACAO& g, int16_t iDifInst) {
    if (!g.bEsperando) return;
    g.lRestoMs += std::max<int16_t>(iDifInst, 0);
    const int32_t lCentesimos = std::min<int32_t>(g.lRestoMs / 10, 0xFFFF);
    g.lRestoMs %= 10;
    g.vtuBuffer[g.ixAtraso] = static_cast<uint8_t>(lCentesimos & 0xFF);
    g.vtuBuffer[g.ixAtraso + 1] = static_cast<uint8_t>(lCentesimos >> 8);
    g.bEsperando = false;
    Descarrega(g);
}

// Hands the compressed data to giflib in blocks of at most 255 bytes, each led by its length.
bool EscreveDados(GifFileType* pGif, const std::vector<uint8_t>& vtuDados) {
    GifByteType vtuBloco[256];
    for (size_t i = 0; i < vtuDados.size(); i += 255) {
        const size_t n = std::min<size_t>(255, vtuDados.size() - i);
        vtuBloco[0] = static_cast<GifByteType>(n);
        std::memcpy(vtuBloco + 1, vtuDados.data() + i, n);
        if ((i == 0 ? EGifPutCode(pGif, 4, vtuBloco) : EGifPutCodeNext(pGif, vtuBloco)) != GIF_OK)
            return false;
    }
    return EGifPutCodeNext(pGif, nullptr) == GIF_OK;
}

// Every pixel of the rectangle, row by row, from the screen column by column: turned in
// bands of 16 columns, then compressed a run of one colour at a time.
void CodificaTudo(CODIFICADOR& g, const uint8_t* pTela, int x0, int y0, int iLarg, int iAlt) {
    g.vtuRet.resize(static_cast<size_t>(iLarg) * iAlt);
    for (int xb = 0; xb < iLarg; xb += 16) {
        const int xf = std::min(iLarg, xb + 16);
        for (int y = 0; y < iAlt; ++y) {
            uint8_t* pLinha = g.vtuRet.data() + static_cast<size_t>(y) * iLarg;
            for (int x = xb; x < xf; ++x) pLinha[x] = pTela[(x0 + x) * kGRV_Altura + y0 + y] & 15;
        }
    }
    const uint8_t* p = g.vtuRet.data();
    const uint8_t* pFim = p + g.vtuRet.size();
    while (p < pFim) {
        const uint8_t* q = p + 1;
        while (q < pFim && *q == *p) ++q;
        g.tLzw.Corrida(*p, static_cast<uint32_t>(q - p));
        p = q;
    }
}

// An encoder's work for one frame: its image, from what changed since pAnterior, the previous
// frame's screen (null for the first frame).
void Codifica(CODIFICADOR& g, COMPARA pfCompara, QUADRO& q, const uint8_t* pAnterior) {
    const uint8_t* pTela = q.vtuTela.get();

    // The first image is the whole screen; then only what changed. A frame that changed
    // nothing still has its image: one pixel, transparent.
    int x0 = 0, y0 = 0, x1 = kGRV_Largura - 1, y1 = kGRV_Altura - 1;
    uint32_t uUsadas = 0xFFFF;  // colours of the changed pixels
    std::vector<uint32_t>& vtuCol = g.vtuColunas;
    vtuCol.clear();
    if (pAnterior) {
        // The changed pixels, column by column as the pieces come.
        uUsadas = 0;
        std::fill(std::begin(g.vtuPorLinha), std::end(g.vtuPorLinha), 0);
        const uint32_t n = pfCompara(pTela, pAnterior, g.vtuIx.get(), g.vtuMascara.get());
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t ix = g.vtuIx[k];
            const uint32_t x = ix / kPedacosColuna, yPedaco = ix % kPedacosColuna * kPedaco;
            const uint8_t* pNovos = pTela + ix * kPedaco;
            for (uint32_t m = g.vtuMascara[k]; m != 0; m &= m - 1) {
                const uint32_t b = static_cast<uint32_t>(__builtin_ctz(m));
                const uint32_t y = yPedaco + b, c = pNovos[b] & 15u;
                uUsadas |= 1u << c;
                vtuCol.push_back(y << 14 | x << 4 | c);
                ++g.vtuPorLinha[y + 1];
            }
        }
        if (vtuCol.empty()) {
            x1 = y1 = 0;
        } else {
            x0 = static_cast<int>(vtuCol.front() >> 4 & 1023);
            x1 = static_cast<int>(vtuCol.back() >> 4 & 1023);
            while (g.vtuPorLinha[y0 + 1] == 0) ++y0;
            while (g.vtuPorLinha[y1 + 1] == 0) --y1;
        }
    }
    const int iLarg = x1 - x0 + 1, iAlt = y1 - y0 + 1;
    // The transparent number: the lowest the changed pixels leave unused, if one is.
    int iTransp = -1;
    for (int c = 0; c < 16; ++c) {
        if (!(uUsadas & (1u << c))) {
            iTransp = c;
            break;
        }
    }

    q.vtuDados.clear();
    g.tLzw.Inicia(&q.vtuDados);
    if (iTransp >= 0) {
        // Row by row: each row's pixels keep their column order.
        for (int y = 0; y < kGRV_Altura; ++y) g.vtuPorLinha[y + 1] += g.vtuPorLinha[y];
        g.vtuLinhas.resize(vtuCol.size());
        for (uint32_t e : vtuCol) g.vtuLinhas[g.vtuPorLinha[e >> 14]++] = e;
        uint32_t ixProx = 0;
        for (uint32_t e : g.vtuLinhas) {
            const uint32_t ix =
                ((e >> 14) - static_cast<uint32_t>(y0)) * static_cast<uint32_t>(iLarg) +
                ((e >> 4 & 1023) - static_cast<uint32_t>(x0));
            g.tLzw.Corrida(iTransp, ix - ixProx);
            g.tLzw.Pixel(static_cast<int>(e & 15));
            ixProx = ix + 1;
        }
        g.tLzw.Corrida(iTransp, static_cast<uint32_t>(iLarg) * iAlt - ixProx);
    } else {
        // The first image, or one whose changes use all 16 colours: every pixel as it is.
        CodificaTudo(g, pTela, x0, y0, iLarg, iAlt);
    }
    g.tLzw.Fim();
    q.x0 = x0;
    q.y0 = y0;
    q.iLarg = iLarg;
    q.iAlt = iAlt;
    q.iTransp = iTransp;
}

// The previous image goes to the file with this frame's iDifInst as its delay, and this
// frame's image waits for its own.
void EscreveImagem(GRAVACAO& g, const QUADRO& q) {
    FechaEsperando(g, q.iDifInst);
    const int iTransp = q.iTransp;
    // Control block: not disposed (1), the delay patched later.
    GifByteType vtuControle[4] = {static_cast<GifByteType>(1 << 2 | (iTransp >= 0 ? 1 : 0)), 0, 0,
                                  static_cast<GifByteType>(iTransp >= 0 ? iTransp : 0)};
    const size_t ixControle = g.vtuBuffer.size();
    bool bOk = EGifPutExtension(g.pGif, GRAPHICS_EXT_FUNC_CODE, 4, vtuControle) == GIF_OK;
    // Introducer, label and size come before the flags; the delay follows them.
    g.ixAtraso = ixControle + 4;
    bOk = bOk && EGifPutImageDesc(g.pGif, q.x0, q.y0, q.iLarg, q.iAlt, false, nullptr) == GIF_OK &&
          EscreveDados(g.pGif, q.vtuDados);
    if (!bOk && !g.bErro) {
        g.bErro = true;
        g.iErrno = ENOMEM;
    }
    g.bEsperando = true;
    g.iDifInstEsperando = q.iDifInst;
}

const uint8_t* Anterior(const GRAVACAO& g, uint32_t uNumero) {
    return uNumero == 0 ? nullptr : g.vtFila[(uNumero - 1) % kFila].vtuTela.get();
}

// Writes every encoded frame that is next in order; with tTrava held, which it lets go while
// writing. One encoder writes at a time.
void EscreveProntos(GRAVACAO& g, std::unique_lock<std::mutex>& tTrava) {
    if (g.bEscrevendo) return;
    g.bEscrevendo = true;
    while (g.uEscritos != g.uTomados && g.vtFila[g.uEscritos % kFila].bPronto) {
        QUADRO& q = g.vtFila[g.uEscritos % kFila];
        tTrava.unlock();
        EscreveImagem(g, q);
        tTrava.lock();
        q.bPronto = false;
        ++g.uEscritos;
        g.uLivres.store(g.uEscritos - 1, std::memory_order_release);
        g.cvVaga.notify_one();
    }
    g.bEscrevendo = false;
}

// An encoder's thread: takes the next frame, encodes it, writes what is ready in order; until
// the recording is closed and every frame handed over is taken.
void Codificador(GRAVACAO* pGrv, CODIFICADOR* pCod) {
    GRAVACAO& g = *pGrv;
    std::unique_lock<std::mutex> tTrava(g.tTrava);
    for (;;) {
        g.cvTrabalho.wait(tTrava, [&] {
            return g.bFim || g.uProduzidos.load(std::memory_order_acquire) != g.uTomados;
        });
        if (g.uProduzidos.load(std::memory_order_acquire) == g.uTomados) return;
        const uint32_t uNumero = g.uTomados++;
        // More waiting: another encoder may take them.
        if (g.uProduzidos.load(std::memory_order_acquire) != g.uTomados) g.cvTrabalho.notify_one();
        tTrava.unlock();
        Codifica(*pCod, g.pfCompara, g.vtFila[uNumero % kFila], Anterior(g, uNumero));
        tTrava.lock();
        g.vtFila[uNumero % kFila].bPronto = true;
        EscreveProntos(g, tTrava);
    }
}

}  // namespace

GRAVACAO* GRV_Abre(const char* pvtcArq) {
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (!pArq) return nullptr;
    auto* pGrv = new GRAVACAO;
    pGrv->pArq = pArq;
    pGrv->pfCompara = EscolheCompara();
    int iErroGif = 0;
    pGrv->pGif = EGifOpen(pGrv, Escreve, &iErroGif);
    GifColorType vtCores[16];
    for (int i = 0; i < 16; ++i) {
        vtCores[i].Red = vtuPLT_Paleta[i][0];
        vtCores[i].Green = vtuPLT_Paleta[i][1];
        vtCores[i].Blue = vtuPLT_Paleta[i][2];
    }
    ColorMapObject* pPaleta = GifMakeMapObject(16, vtCores);
    bool bOk = pGrv->pGif && pPaleta;
    if (bOk) {
        EGifSetGifVersion(pGrv->pGif, true);
        bOk = EGifPutScreenDesc(pGrv->pGif, kGRV_Largura, kGRV_Altura, 4, 0, pPaleta) == GIF_OK;
    }
    // Looping for ever: the application block that players read as a loop count, 0.
    static const GifByteType kvtuNetscape[] = "NETSCAPE2.0";
    static const GifByteType kvtuLaco[] = {1, 0, 0};
    bOk = bOk && EGifPutExtensionLeader(pGrv->pGif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
          EGifPutExtensionBlock(pGrv->pGif, 11, kvtuNetscape) == GIF_OK &&
          EGifPutExtensionBlock(pGrv->pGif, 3, kvtuLaco) == GIF_OK &&
          EGifPutExtensionTrailer(pGrv->pGif) == GIF_OK;
    if (pPaleta) GifFreeMapObject(pPaleta);
    if (!bOk) {
        if (pGrv->pGif) EGifCloseFile(pGrv->pGif, &iErroGif);
        std::fclose(pArq);
        delete pGrv;
        errno = ENOMEM;
        return nullptr;
    }
    Descarrega(*pGrv);
    // One core is the run's. Without a thread (none to be had) the run does the work itself.
    const unsigned nNucleos = std::thread::hardware_concurrency();
    const unsigned nQuer = std::clamp(nNucleos > 1 ? nNucleos - 1 : 1, 1u, kMaxCodificadores);
    for (unsigned i = 0; i < nQuer; ++i) {
        try {
            pGrv->vtFios[i] = std::thread(Codificador, pGrv, &pGrv->vtCodificadores[i]);
        } catch (...) {
            break;
        }
        ++pGrv->nFios;
    }
    return pGrv;
}

void GRV_Quadro(GRAVACAO* pGrv, const uint8_t* pTela, int16_t iDifInst) {
    GRAVACAO& g = *pGrv;
    const uint32_t uNumero = g.uProduzidos.load(std::memory_order_relaxed);
    if (uNumero - g.uLivres.load(std::memory_order_acquire) == kFila) {
        std::unique_lock<std::mutex> tTrava(g.tTrava);
        g.cvTrabalho.notify_one();
        g.cvVaga.wait(tTrava,
                      [&] { return uNumero - g.uLivres.load(std::memory_order_acquire) < kFila; });
    }
    QUADRO& q = g.vtFila[uNumero % kFila];
    q.iDifInst = iDifInst;
    std::memcpy(q.vtuTela.get(), pTela, kPixels);
    if (g.nFios == 0) {
        Codifica(g.vtCodificadores[0], g.pfCompara, q, Anterior(g, uNumero));
        EscreveImagem(g, q);
        g.uLivres.store(uNumero, std::memory_order_relaxed);
        g.uProduzidos.store(uNumero + 1, std::memory_order_relaxed);
        return;
    }
    g.uProduzidos.store(uNumero + 1, std::memory_order_release);
    if ((uNumero + 1) % kLote == 0) {
        std::lock_guard<std::mutex> tTrava(g.tTrava);
        g.cvTrabalho.notify_one();
    }
}

int GRV_Fecha(GRAVACAO* pGrv) {
    GRAVACAO& g = *pGrv;
    {
        std::lock_guard<std::mutex> tTrava(g.tTrava);
        g.bFim = true;
    }
    g.cvTrabalho.notify_all();
    for (unsigned i = 0; i < g.nFios; ++i) g.vtFios[i].join();
    FechaEsperando(g, g.iDifInstEsperando);
    int iErroGif = 0;
    if (EGifCloseFile(g.pGif, &iErroGif) != GIF_OK && !g.bErro) {
        g.bErro = true;
        g.iErrno = ENOMEM;
    }
    Descarrega(g);
    if (std::fclose(g.pArq) != 0 && !g.bErro) {
        g.bErro = true;
        g.iErrno = errno;
    }
    const bool bErro = g.bErro;
    const int iErrno = g.iErrno;
    delete pGrv;
    if (bErro) {
        errno = iErrno;
        return 1;
    }
    return 0;
}
