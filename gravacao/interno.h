// What the recorder's parts share: the frames on their way, the encoders' state, the
// recording itself, and the calls between the ring and threads (gravacao.cpp), the comparer
// (comparador.cpp), the encoder (codificador.cpp) and the file (arquivo.cpp).
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graph/platform/plataforma.h"
#include "gravacao/gravacao.h"
#include "gravacao/lzw.h"

namespace grv {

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

}  // namespace grv

struct GRAVACAO {
    // Between the run, the comparer, the encoders and the file; counts of frames, wrapping
    // together.
    grv::QUADRO vtFila[grv::kFila];
    std::atomic<uint32_t> uProduzidos{0};  // handed over by the run
    std::atomic<uint32_t> uLivres{0};      // whose slot is free again
    std::unique_ptr<uint32_t[]> vtuAnel{new uint32_t[grv::kAnel / sizeof(uint32_t)]()};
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
    std::thread vtFios[grv::kMaxCodificadores];
    unsigned nFios = 0;
    grv::CODIFICADOR vtCodificadores[grv::kMaxCodificadores];

    // The picture the images so far compose, column by column, which each frame's bands are
    // compared with: the comparer's alone.
    std::unique_ptr<uint8_t[]> vtuTela{new uint8_t[grv::kPixels]()};

    // The file's side: touched by one writer at a time.
    PLT_SAIDA* pSaida = nullptr;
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

namespace grv {

// The comparer (comparador.cpp). See there.
void Difere(uint8_t* pTela, QUADRO& q, bool bPrimeiro);

// The encoder (codificador.cpp): frame q's image compressed into q.vtuDados, its delay left 0
// at offset kAtraso.
constexpr size_t kAtraso = 4;
void Codifica(CODIFICADOR& g, QUADRO& q);

// The file (arquivo.cpp). AbreArquivo opens the output and writes the GIF's head (screen,
// palette, loop): false with errno when it cannot. EscreveImagem hands one image over in frame
// order. FechaArquivo writes the last image and the trailer and puts the file in place: 0 done,
// 1 failed with errno; AbandonaArquivo gives it up, the target keeping what it held.
bool AbreArquivo(GRAVACAO& g, const char* pvtcArq);
void EscreveImagem(GRAVACAO& g, const QUADRO& q);
int FechaArquivo(GRAVACAO& g);
void AbandonaArquivo(GRAVACAO& g);

}  // namespace grv
