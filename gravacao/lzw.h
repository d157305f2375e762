// The LZW compressor of the recorder's images, as GIF has it on 4-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gravacao/gravacao.h"

namespace grv {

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

}  // namespace grv
