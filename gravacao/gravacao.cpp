// The GIF recorder of a run: one image per frame holding only the rectangle that changed since
// the previous image, in the standard 16-colour palette, looping for ever. This file holds the
// ring between the run and the recorder's threads; the comparer (comparador.cpp) finds what
// each frame changed, the encoder (codificador.cpp) compresses the image itself (LZW as GIF has
// it, lzw.h) and the file (arquivo.cpp) writes the images in frame order. The image data is
// compressed here rather than by giflib because nearly all of each image is one transparent
// number, and giflib's compressor would look up every one of those pixels in its hash table.
//
// The run's own thread does only what cannot wait: it copies the 16-row bands of the screen that
// the run marked as touched since the previous frame (a few thousand bytes a frame where the
// screen is 300 KB) into a slot of a ring. The comparer's thread takes the frames one at a time
// and in frame order, compares each frame's bands with the picture the earlier images compose,
// which it brings up to date, and finds the changed pixels, their rectangle and the transparent
// number; then encoder threads, side by side, compress. An image depends only on what changed,
// and the images go to the file in frame order, so the bytes are those of one thread doing
// everything. The ring has a fixed number of slots: when the encoders fall that far behind, the
// run waits for them.
//
// Images are never disposed, so each is laid over what the earlier ones left. Inside its
// rectangle the pixels that did not change are written in a colour number the changed pixels
// do not use, declared transparent for that image: the picture shown is the same.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "gravacao/gravacao.h"
#include "gravacao/interno.h"

using namespace grv;

namespace {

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
    auto* pGrv = new GRAVACAO;
    if (!AbreArquivo(*pGrv, pvtcArq)) {
        const int iErro = errno;
        delete pGrv;
        errno = iErro;
        return nullptr;
    }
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
    const int iStatus = FechaArquivo(g);
    const int iErrno = g.iErrno;
    delete pGrv;
    if (iStatus != 0) errno = iErrno;
    return iStatus;
}
