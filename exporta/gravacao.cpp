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
// The run's own thread does only what cannot wait: it copies the 16-row bands of the screen that
// the run marked as touched since the previous frame (a few thousand bytes a frame where the
// screen is 300 KB) into a slot of a ring. Encoder threads take the frames in turn. One at a
// time and in frame order, each compares its frame's bands with the picture the earlier images
// compose, which it brings up to date, and finds the changed pixels, their rectangle and the
// transparent number; then, side by side, they compress. An image depends only on what changed,
// and the images go to the file in frame order, so the bytes are those of one thread doing
// everything. The ring has a fixed number of slots: when the encoders fall that far behind, the
// run waits for them.
//
// Images are never disposed, so each is laid over what the earlier ones left. Inside its
// rectangle the pixels that did not change are written in a colour number the changed pixels
// do not use, declared transparent for that image: the picture shown is the same.
#include "exporta/gravacao.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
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
#include "graph/platform/plataforma.h"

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
// are those of the plain pixel-by-pixel compressor (test_gravacao decodes them with giflib).
//
// An image is compressed in one call, its state in a Passos object on the stack, so that the
// compiler keeps it in registers: kept in the object, every byte written out could alias it and
// would force it back to memory.
class LZW {
  public:
    // The state while one image is compressed; fProduz gives its pixels to Corrida and Pixel.
    class Passos {
      public:
        explicit Passos(LZW& t) : t_(t), pSaida_(t.vtuSaida_.get()) {
            for (int c = 0; c < 16; ++c) t_.vtiCompMax_[c] = 1;
            Escreve(kLimpa);
        }

        // Pixel u. (Inlined into the loops that call it, with Corrida, so that the state stays
        // in registers.)
        [[gnu::always_inline]] void Pixel(int u) {
            if (iAtual_ >= 0) {
                const uint16_t iFilho = t_.vtiFilho_[iAtual_][u];
                if (iFilho != 0) {
                    // The string goes on by u: it is of one colour if it was, of u.
                    iComp_ = iComp_ > 0 && iCor_ == u ? iComp_ + 1 : 0;
                    iCor_ = u;
                    iAtual_ = iFilho;
                    return;
                }
                Escreve(iAtual_);
                Acrescenta(u);
            }
            iAtual_ = u;
            iComp_ = 1;
            iCor_ = u;
        }

        // n pixels of colour u.
        [[gnu::always_inline]] void Corrida(int u, uint32_t n) {
            while (n > 0) {
                if (iComp_ > 0 && iCor_ == u) {
                    const int iAlvo = static_cast<int>(
                        std::min<uint32_t>(t_.vtiCompMax_[u], static_cast<uint32_t>(iComp_) + n));
                    if (iAlvo > iComp_) {
                        n -= static_cast<uint32_t>(iAlvo - iComp_);
                        iAtual_ = t_.vtiCorrida_[u][iAlvo];
                        iComp_ = iAlvo;
                        continue;
                    }
                }
                Pixel(u);
                --n;
            }
        }

        // Ends the data; gives the bytes written since the start.
        size_t Fim() {
            if (iAtual_ >= 0) {
                Escreve(iAtual_);
                // The reader counts a table entry for this code too and may widen its codes.
                if (iMaior_ + 1 >= (1 << iTamCodigo_) && iTamCodigo_ < 12) ++iTamCodigo_;
            }
            Escreve(kFimDados);
            for (; iNumBits_ > 0; iNumBits_ -= 8, uBits_ >>= 8)
                *pSaida_++ = static_cast<uint8_t>(uBits_);
            Esvazia();
            return static_cast<size_t>(pSaida_ - t_.vtuSaida_.get());
        }

      private:
        void Escreve(int iCodigo) {
            uBits_ |= static_cast<uint64_t>(iCodigo) << iNumBits_;
            iNumBits_ += iTamCodigo_;
            // Four bytes at a time, lowest first; fewer than 32 + 12 bits are ever held.
            if (iNumBits_ >= 32) {
                for (int k = 0; k < 4; ++k) pSaida_[k] = static_cast<uint8_t>(uBits_ >> (8 * k));
                pSaida_ += 4;
                uBits_ >>= 32;
                iNumBits_ -= 32;
            }
        }

        // The string so far followed by u becomes the next code.
        void Acrescenta(int u) {
            const int c = ++iMaior_;
            t_.vtiFilho_[iAtual_][u] = static_cast<uint16_t>(c);
            t_.vtiPai_[c] = static_cast<uint16_t>(iAtual_);
            t_.vtuSimbolo_[c] = static_cast<uint8_t>(u);
            if (iComp_ > 0 && iCor_ == u) {
                t_.vtiCorrida_[u][iComp_ + 1] = static_cast<uint16_t>(c);
                t_.vtiCompMax_[u] = std::max(t_.vtiCompMax_[u], iComp_ + 1);
            }
            if (iMaior_ >= (1 << iTamCodigo_)) ++iTamCodigo_;
            if (iMaior_ == 4095) {
                Escreve(kLimpa);
                Esvazia();
                iTamCodigo_ = 5;
                for (int k = 0; k < 16; ++k) t_.vtiCompMax_[k] = 1;
            }
        }

        // Forgets every string longer than one pixel.
        void Esvazia() {
            for (int c = kFim + 1; c <= iMaior_; ++c)
                t_.vtiFilho_[t_.vtiPai_[c]][t_.vtuSimbolo_[c]] = 0;
            iMaior_ = kFim;
        }

        LZW& t_;
        uint8_t* pSaida_;
        uint64_t uBits_ = 0;
        int iNumBits_ = 0;
        int iAtual_ = -1;  // code of the string matched so far, -1 before the first pixel
        int iComp_ = 0;    // its length if it is made of one colour only, else 0
        int iCor_ = 0;     // its last colour
        int iTamCodigo_ = 5;
        int iMaior_ = kFim;  // highest code in use
    };

    LZW() {
        for (int c = 0; c < 16; ++c) vtiCorrida_[c][1] = static_cast<uint16_t>(c);
    }

    // The compressed bytes of the last image.
    const uint8_t* Dados() const { return vtuSaida_.get(); }

  private:
    static constexpr int kLimpa = 16, kFimDados = 17, kFim = 17;
    // The most an image can take: a code a pixel and a clear code every 4078 codes (with the
    // end), 12 bits each, and four bytes of slack. Touched only as far as it is written.
    static constexpr size_t kMaxSaida = (kPixels + kPixels / 4078 + 8) * 12 / 8 + 4;
    std::unique_ptr<uint8_t[]> vtuSaida_{new uint8_t[kMaxSaida]};
    int vtiCompMax_[16] = {};           // longest string of each colour in the table
    uint16_t vtiFilho_[4096][16] = {};  // code of string + pixel; 0 = none (never a child)
    uint16_t vtiPai_[4096] = {};
    uint8_t vtuSimbolo_[4096] = {};
    uint16_t vtiCorrida_[16][4097] = {};
};

// The screen is taken in bands of 16 rows of one column, as the run's change marks have it: 30
// to a column.
constexpr int kBanda = 16;
constexpr int kBandasColuna = kGRV_Altura / kBanda;
constexpr uint32_t kTodas = (uint32_t{1} << kBandasColuna) - 1;
static_assert(kGRV_Altura % kBanda == 0 && kBandasColuna <= 32);

// The slots between the run and the file: a frame's slot is free once its image is in the file.
// A sleeping comparer is woken by the run every kLote frames (waking costs a system call), and
// by a full ring.
constexpr uint32_t kFila = 64;
constexpr uint32_t kLote = 16;
static_assert(kFila % kLote == 0 && (uint32_t{0} - kFila) % kFila == 0 && kFila > kLote);
constexpr unsigned kMaxCodificadores = 8;
// The comparer looks for frames every kPassoUs microseconds, and after kVazias looks that found
// none sleeps until it is woken. The ring holds kFila frames, several times what a headless run
// makes between two looks.
constexpr int kPassoUs = 50;
constexpr int kVazias = 20;

// One frame on its way to the file.
struct QUADRO {
    int16_t iDifInst = 0;
    // What the run handed over, in the recording's ring of bands from lInicio (counted in
    // bytes since the recording opened, so that it only grows): the marks of the bands it
    // took, a word a column, then their bytes one band after another, column by column and
    // down each column.
    uint64_t lInicio = 0;
    const uint32_t* pMarcas = nullptr;
    const uint8_t* pBandas = nullptr;
    uint32_t nBandas = 0;
    // What changed, found in frame order (Difere): which pixels of each marked band, in the
    // order of the bands; when every pixel is written (iTransp < 0), the rectangle row by row.
    std::vector<uint16_t> vtuMudou;
    std::vector<uint8_t> vtuRet;
    // The image: its rectangle and transparent number, then (Codifica) its compressed data.
    int x0 = 0, y0 = 0, iLarg = 0, iAlt = 0, iTransp = -1;
    std::vector<uint8_t> vtuDados;
    bool bPronto = false;  // encoded, not yet written
};

// The ring of bands: the marked bands' bytes of the frames between the run and the comparer,
// one frame after another; a frame that would cross the ring's end starts again at its
// beginning. It holds twice the most a frame can take, so a frame always fits once the frames
// before it are written. Zeroed when the recording opens, so that no frame pays for the first touch
// of a page; 16-byte aligned, as operator new gives it, for the streamed stores.
constexpr uint64_t kAnel = uint64_t{1} << 20;
constexpr uint64_t kMarcasAnel = kGRV_Largura * sizeof(uint32_t);  // a frame's marks
constexpr uint64_t kMaxAnel = kMarcasAnel + kPixels;               // the most a frame takes
static_assert(kAnel >= 2 * kMaxAnel && kAnel % 16 == 0 && kMarcasAnel % 16 == 0);
static_assert(kGRV_Largura % 4 == 0);  // the run hands columns over four at a time
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "the ring is streamed 16 bytes at a time");

// What one encoder works with.
struct CODIFICADOR {
    // The changed pixels column by column, then row by row: room for nCapacidade each, grown
    // when a frame has more marked bands than any before.
    std::unique_ptr<uint32_t[]> vtuColunas, vtuLinhas;
    size_t nCapacidade = 0;
    uint32_t vtuPorLinha[kGRV_Altura + 1] = {};
    LZW tLzw;
};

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

}  // namespace

struct GRAVACAO {
    // Between the run, the comparer, the encoders and the file; counts of frames, wrapping
    // together.
    QUADRO vtFila[kFila];
    std::atomic<uint32_t> uProduzidos{0};  // handed over by the run
    std::atomic<uint32_t> uLivres{0};      // whose slot is free again
    std::unique_ptr<uint32_t[]> vtuAnel{new uint32_t[kAnel / sizeof(uint32_t)]()};
    uint64_t lAnel = 0;  // the run's: where the next frame's bands go
    // The run and the comparer, under tFila: frames to compare, or the end; a free slot. Each
    // side says when it sleeps, so that the other takes the lock and wakes it only then; a
    // sleeper sets its flag before it looks at the count it waits for, and the other side
    // changes the count before it looks at the flag, so one of them sees the other (both in
    // one total order).
    std::mutex tFila;
    std::condition_variable cvComparar;
    std::condition_variable cvVaga;
    std::atomic<bool> bComparadorDorme{false};
    std::atomic<bool> bRodadaEspera{false};
    std::atomic<bool> bFim{false};
    // The comparer and the encoders, under tCodigo: frames compared and not yet taken, or the
    // end; which are written.
    std::mutex tCodigo;
    std::condition_variable cvCodificar;
    uint32_t uComparados = 0;
    int nCodificadoresDormem = 0;  // asleep until woken (not between looks)
    uint32_t uTomados = 0;         // taken by an encoder
    uint32_t uEscritos = 0;        // written to the file, in order
    bool bEscrevendo = false;      // an encoder is writing
    bool bFimComparados = false;
    // The comparer's thread, then the encoders'. Without them (none to be had) the run does the
    // work itself.
    std::thread tComparador;
    std::thread vtFios[kMaxCodificadores];
    unsigned nFios = 0;
    CODIFICADOR vtCodificadores[kMaxCodificadores];

    // The picture the images so far compose, column by column, which each frame's bands are
    // compared with: the comparer's alone.
    std::unique_ptr<uint8_t[]> vtuTela{new uint8_t[kPixels]()};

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

// The image as the file has it, in q.vtuDados: its control block (not disposed, the transparent
// number if it has one, the delay left 0 to be patched at kAtraso), its descriptor (the
// rectangle, no colour table of its own, not interlaced), the code size 4 and the compressed
// data in blocks of at most 255 bytes, each led by its length, ended by an empty one. The bytes
// giflib's EGifPutExtension, EGifPutImageDesc and EGifPutCode write, made here by the encoders
// side by side: giflib's image descriptor would also set up its own compressor, clearing a
// 32 KB table for every image.
constexpr size_t kAtraso = 4;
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

// The previous image goes to the file with this frame's iDifInst as its delay, and this
// frame's image waits for its own.
void EscreveImagem(GRAVACAO& g, const QUADRO& q) {
    FechaEsperando(g, q.iDifInst);
    g.ixAtraso = g.vtuBuffer.size() + kAtraso;
    g.vtuBuffer.insert(g.vtuBuffer.end(), q.vtuDados.begin(), q.vtuDados.end());
    g.bEsperando = true;
    g.iDifInstEsperando = q.iDifInst;
}

// Writes every encoded frame that is next in order; with tCodigo held, which it lets go while
// writing. One encoder writes at a time. A written frame's slot is free.
void EscreveProntos(GRAVACAO& g, std::unique_lock<std::mutex>& tTrava) {
    if (g.bEscrevendo) return;
    g.bEscrevendo = true;
    const uint32_t uAntes = g.uEscritos;
    while (g.uEscritos != g.uTomados && g.vtFila[g.uEscritos % kFila].bPronto) {
        QUADRO& q = g.vtFila[g.uEscritos % kFila];
        tTrava.unlock();
        EscreveImagem(g, q);
        tTrava.lock();
        q.bPronto = false;
        ++g.uEscritos;
    }
    g.bEscrevendo = false;
    if (g.uEscritos != uAntes) {
        g.uLivres.store(g.uEscritos, std::memory_order_seq_cst);
        if (g.bRodadaEspera.load(std::memory_order_seq_cst)) {
            { std::lock_guard<std::mutex> tTravaFila(g.tFila); }
            g.cvVaga.notify_one();
        }
    }
}

// The comparer's thread: every frame the run hands over, in order, through Difere, which keeps
// the picture in this one thread's cache; they go to the encoders a batch at a time.
void Comparador(GRAVACAO* pGrv) {
    GRAVACAO& g = *pGrv;
    uint32_t uFeitos = 0;
    int nVazias = 0;  // looks in a row that found nothing
    for (;;) {
        uint32_t uAte = g.uProduzidos.load(std::memory_order_acquire);
        if (uAte == uFeitos) {
            if (g.bFim.load(std::memory_order_acquire)) {
                uAte = g.uProduzidos.load(std::memory_order_acquire);
                if (uAte == uFeitos) break;  // the end, and nothing left
            } else if (nVazias < kVazias) {
                // While frames come fast it looks again after a short sleep, so that the run
                // never pays for waking it (a wake-up costs the waker a system call, and far
                // more where the sleeper's core has to be woken too).
                ++nVazias;
                std::this_thread::sleep_for(std::chrono::microseconds(kPassoUs));
                continue;
            } else {
                // Frames come slowly (a window's run): it sleeps until the run wakes it, every
                // kLote frames, or the recording ends.
                std::unique_lock<std::mutex> tTrava(g.tFila);
                g.bComparadorDorme.store(true, std::memory_order_seq_cst);
                g.cvComparar.wait(tTrava, [&] {
                    return g.bFim.load(std::memory_order_seq_cst) ||
                           g.uProduzidos.load(std::memory_order_seq_cst) != uFeitos;
                });
                g.bComparadorDorme.store(false, std::memory_order_relaxed);
                continue;
            }
        }
        nVazias = 0;
        for (; uFeitos != uAte; ++uFeitos)
            Difere(g.vtuTela.get(), g.vtFila[uFeitos % kFila], uFeitos == 0);
        bool bAcorda;
        {
            std::lock_guard<std::mutex> tTrava(g.tCodigo);
            g.uComparados = uFeitos;
            bAcorda = g.nCodificadoresDormem > 0;
        }
        if (bAcorda) g.cvCodificar.notify_one();
    }
    {
        std::lock_guard<std::mutex> tTrava(g.tCodigo);
        g.bFimComparados = true;
    }
    g.cvCodificar.notify_all();
}

// An encoder's thread: takes the next compared frame, encodes it, writes what is ready in
// order; until the comparer is done and every frame it compared is taken.
void Codificador(GRAVACAO* pGrv, CODIFICADOR* pCod) {
    GRAVACAO& g = *pGrv;
    std::unique_lock<std::mutex> tTrava(g.tCodigo);
    int nVazias = 0;  // looks in a row that found nothing
    for (;;) {
        if (g.uComparados == g.uTomados) {
            if (g.bFimComparados) return;
            if (nVazias < kVazias) {
                // As the comparer does: while frames come fast, a short sleep and another look,
                // so that the comparer does not pay for waking it.
                ++nVazias;
                tTrava.unlock();
                std::this_thread::sleep_for(std::chrono::microseconds(kPassoUs));
                tTrava.lock();
                continue;
            }
            ++g.nCodificadoresDormem;
            g.cvCodificar.wait(tTrava,
                               [&] { return g.bFimComparados || g.uComparados != g.uTomados; });
            --g.nCodificadoresDormem;
            continue;
        }
        nVazias = 0;
        QUADRO& q = g.vtFila[g.uTomados++ % kFila];
        // More waiting, and an encoder asleep: it may take them.
        if (g.uComparados != g.uTomados && g.nCodificadoresDormem > 0) g.cvCodificar.notify_one();
        tTrava.unlock();
        Codifica(*pCod, q);
        tTrava.lock();
        q.bPronto = true;
        EscreveProntos(g, tTrava);
    }
}

// Lets the threads finish what was handed over, and waits for them.
void Encerra(GRAVACAO& g) {
    {
        std::lock_guard<std::mutex> tTrava(g.tFila);
        g.bFim = true;
    }
    g.cvComparar.notify_all();
    if (g.tComparador.joinable()) g.tComparador.join();
    {
        // Without a comparer (it could not be started) the encoders still end.
        std::lock_guard<std::mutex> tTrava(g.tCodigo);
        g.bFimComparados = true;
    }
    g.cvCodificar.notify_all();
    for (unsigned i = 0; i < g.nFios; ++i) g.vtFios[i].join();
    g.nFios = 0;
}

}  // namespace

GRAVACAO* GRV_Abre(const char* pvtcArq) {
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (!pArq) return nullptr;
    auto* pGrv = new GRAVACAO;
    pGrv->pArq = pArq;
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
    // One core is the run's, one the comparer's; the encoders take what is left, at least one.
    // Without both kinds of thread (none to be had) the run does the work itself.
    const unsigned nNucleos = static_cast<unsigned>(PLT_Processadores());
    const unsigned nQuer = std::clamp(nNucleos > 2 ? nNucleos - 2 : 1, 1u, kMaxCodificadores);
    try {
        pGrv->tComparador = std::thread(Comparador, pGrv);
        for (unsigned i = 0; i < nQuer; ++i) {
            pGrv->vtFios[i] = std::thread(Codificador, pGrv, &pGrv->vtCodificadores[i]);
            ++pGrv->nFios;
        }
    } catch (...) {
    }
    if (!pGrv->tComparador.joinable() || pGrv->nFios == 0) {
        Encerra(*pGrv);
        pGrv->bFim = false;
        pGrv->bFimComparados = false;
    }
    return pGrv;
}

void GRV_Quadro(GRAVACAO* pGrv, const uint8_t* pTela, const uint32_t* pvtuMarcas,
                int16_t iDifInst) {
    GRAVACAO& g = *pGrv;
    const uint32_t uNumero = g.uProduzidos.load(std::memory_order_relaxed);
    // The bands it hands over: all of them for the first frame, as the picture it is compared
    // with holds nothing yet.
    const bool bTudo = uNumero == 0 || !pvtuMarcas;
    // Room: a free slot, and the most a frame can take clear of the oldest frame not yet
    // written.
    uint64_t lInicio = g.lAnel;
    if (lInicio % kAnel + kMaxAnel > kAnel) lInicio += kAnel - lInicio % kAnel;
    auto bCabe = [&] {
        const uint32_t uLivres = g.uLivres.load(std::memory_order_seq_cst);
        return uNumero == uLivres ||
               (uNumero - uLivres < kFila &&
                lInicio + kMaxAnel - g.vtFila[uLivres % kFila].lInicio <= kAnel);
    };
    if (!bCabe()) {
        std::unique_lock<std::mutex> tTrava(g.tFila);
        g.cvComparar.notify_one();
        g.bRodadaEspera.store(true, std::memory_order_seq_cst);
        g.cvVaga.wait(tTrava, bCabe);
        g.bRodadaEspera.store(false, std::memory_order_relaxed);
    }
    QUADRO& q = g.vtFila[uNumero % kFila];
    q.iDifInst = iDifInst;
    q.lInicio = lInicio;
    uint32_t* pMarcas = g.vtuAnel.get() + lInicio % kAnel / sizeof(uint32_t);
    q.pMarcas = pMarcas;
    uint8_t* pDestino = reinterpret_cast<uint8_t*>(pMarcas) + kMarcasAnel;
    q.pBandas = pDestino;
    static const auto kvtuTodas = [] {
        std::array<uint32_t, kGRV_Largura> vtu;
        vtu.fill(kTodas);
        return vtu;
    }();
    const uint32_t* pvtuDe = bTudo ? kvtuTodas.data() : pvtuMarcas;
    // The bytes go to the ring around the cache: they are read next on another core, and a
    // store into a line that core last read would first have to take the line back. Four
    // columns at a time, with their marks; most have none.
    for (int x0 = 0; x0 < kGRV_Largura; x0 += 4) {
#if defined(__SSE2__)
        const __m128i vMarcas =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pvtuDe + x0)),
                          _mm_set1_epi32(static_cast<int>(kTodas)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(pMarcas + x0), vMarcas);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(vMarcas, _mm_setzero_si128())) == 0xFFFF) continue;
#endif
        for (int x = x0; x < x0 + 4; ++x) {
            const uint32_t uMarcas = pvtuDe[x] & kTodas;
            const uint8_t* pColuna = pTela + x * kGRV_Altura;
#if defined(__SSE2__)
            for (uint32_t m = uMarcas; m != 0; m &= m - 1, pDestino += kBanda) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(pDestino),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                     pColuna + __builtin_ctz(m) * kBanda)));
            }
#else
            pMarcas[x] = uMarcas;
            for (uint32_t m = uMarcas; m != 0; m &= m - 1, pDestino += kBanda)
                std::memcpy(pDestino, pColuna + __builtin_ctz(m) * kBanda, kBanda);
#endif
        }
    }
#if defined(__SSE2__)
    _mm_sfence();  // the streamed bytes are in memory before the frame is handed over
#endif
    q.nBandas = static_cast<uint32_t>((pDestino - q.pBandas) / kBanda);
    g.lAnel = lInicio + kMarcasAnel + uint64_t{q.nBandas} * kBanda;
    if (g.nFios == 0) {
        Difere(g.vtuTela.get(), q, uNumero == 0);
        Codifica(g.vtCodificadores[0], q);
        EscreveImagem(g, q);
        g.uLivres.store(uNumero + 1, std::memory_order_relaxed);
        g.uProduzidos.store(uNumero + 1, std::memory_order_relaxed);
        return;
    }
    g.uProduzidos.store(uNumero + 1, std::memory_order_seq_cst);
    if ((uNumero + 1) % kLote == 0 && g.bComparadorDorme.load(std::memory_order_seq_cst)) {
        { std::lock_guard<std::mutex> tTrava(g.tFila); }
        g.cvComparar.notify_one();
    }
}

int GRV_Fecha(GRAVACAO* pGrv) {
    GRAVACAO& g = *pGrv;
    Encerra(g);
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
