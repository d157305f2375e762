// The BMP sprite loader. It needs nothing of the platform, so the fuzzer links it alone.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graph/graph.h"
#include "sfuzzy/numeros.h"

namespace {

struct BITMAPFILEHEADER {
    uint16_t bfType;  // not tested: a file without the "BM" signature loads all the same
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;  // ignored: the pixels are read right after the palette
};

struct BITMAPINFOHEADER {
    uint32_t biSize;
    uint32_t biWidth;
    uint32_t biHeight;  // unsigned as declared; a top-down file (negative) reads huge
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    uint32_t biXPelsPerMeter;
    uint32_t biYPelsPerMeter;
    uint32_t biClrUsed;  // ignored: the palette length comes from biBitCount alone
    uint32_t biClrImportant;
};

struct BITMAPHEADER {
    BITMAPFILEHEADER FH;
    BITMAPINFOHEADER IH;
};

constexpr size_t TAM_CABECALHO = 54;

// The record the callers knew held the two sizes in 4 bytes and its size in 16 bits.
constexpr uint64_t TAM_MAX_REGISTRO = 65535;

// Past 16 bits per pixel the palette length 1 << biBitCount is either absurd (2^24 entries,
// 64 MiB, for a 24-bit file) or undefined (32 and up).
constexpr uint16_t MAX_BITS_PALETA = 16;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The fields lie little-endian and without gaps, so they are taken byte by byte rather than
// through a packed struct.
BITMAPHEADER DecodificaCabecalho(const uint8_t* p) {
    BITMAPHEADER t;
    t.FH.bfType = Le16(p + 0);
    t.FH.bfSize = Le32(p + 2);
    t.FH.bfReserved1 = Le16(p + 6);
    t.FH.bfReserved2 = Le16(p + 8);
    t.FH.bfOffBits = Le32(p + 10);
    t.IH.biSize = Le32(p + 14);
    t.IH.biWidth = Le32(p + 18);
    t.IH.biHeight = Le32(p + 22);
    t.IH.biPlanes = Le16(p + 26);
    t.IH.biBitCount = Le16(p + 28);
    t.IH.biCompression = Le32(p + 30);
    t.IH.biSizeImage = Le32(p + 34);
    t.IH.biXPelsPerMeter = Le32(p + 38);
    t.IH.biYPelsPerMeter = Le32(p + 42);
    t.IH.biClrUsed = Le32(p + 46);
    t.IH.biClrImportant = Le32(p + 50);
    return t;
}

// Sizes the record cannot describe. Each is reported as a record that could not be obtained:
// the record's size is a 16-bit quantity, so no allocation could have held them.
bool TamanhoRecusado(const BITMAPINFOHEADER& IH) {
    // No pixels at all, yet the renderer walks two columns past the width of every row.
    if (IH.biWidth == 0 || IH.biHeight == 0) return true;
    // A top-down file: biHeight read as signed is negative.
    if (static_cast<int32_t>(IH.biHeight) < 0) return true;
    // iDimX and iDimY keep the low 16 bits; a size past 32767 would come out negative.
    if (IH.biWidth > 32767 || IH.biHeight > 32767) return true;
    // The product in 64 bits: the 32-bit product would wrap (65536 x 65536 gives 0) and a
    // 4-byte record would then be written past its end.
    const uint64_t lProduto = static_cast<uint64_t>(IH.biWidth) * IH.biHeight;
    return 4 + lProduto > TAM_MAX_REGISTRO;
}

const char* const* ppvtcReserva = nullptr;  // GRF_PastasReserva

// A bare name missing from the working directory, from the first reserve folder that holds
// it. Null with errno ENOENT, as for the working directory, when none does.
FILE* AbreNaReserva(const char* pNomeArq) {
    if (ppvtcReserva == nullptr || std::strchr(pNomeArq, '/') != nullptr) return nullptr;
    for (const char* const* pp = ppvtcReserva; *pp != nullptr; ++pp) {
        const size_t iTamPasta = std::strlen(*pp);
        const size_t iTamNome = std::strlen(pNomeArq);
        char* pvtcCaminho = static_cast<char*>(std::malloc(iTamPasta + iTamNome + 2));
        if (pvtcCaminho == nullptr) break;
        std::memcpy(pvtcCaminho, *pp, iTamPasta);
        pvtcCaminho[iTamPasta] = '/';
        std::memcpy(pvtcCaminho + iTamPasta + 1, pNomeArq, iTamNome + 1);
        FILE* pArq = std::fopen(pvtcCaminho, "rb");
        std::free(pvtcCaminho);
        if (pArq != nullptr) return pArq;
    }
    errno = ENOENT;
    return nullptr;
}

// The reason a read that fell short shows: the system's text when the read failed, or
// "arquivo incompleto" when it merely met the end of the file.
const char* MotivoLeitura(FILE* pArq) {
    return std::ferror(pArq) ? std::strerror(errno) : "arquivo incompleto";
}

}  // namespace

// Called by the run's set-up, once per sprite file. Every failure prints its message on stderr
// (the console while graphics is on) and returns null.
IMAGEMGRF* GRF_LerBMP(const char* pNomeArq) {
    FILE* pArq = std::fopen(pNomeArq, "rb");
    if (pArq == nullptr && errno == ENOENT) pArq = AbreNaReserva(pNomeArq);
    if (pArq == nullptr) {
        std::fprintf(stderr, "Arquivo '%s' nao pode ser aberto: %s\r\n", pNomeArq,
                     std::strerror(errno));
        return nullptr;
    }

    uint8_t vtcCabecalho[TAM_CABECALHO];
    size_t iTemp = std::fread(vtcCabecalho, 1, TAM_CABECALHO, pArq);
    // A header cut short (1 to 53 bytes) would leave fields undefined: it counts as unreadable.
    if (iTemp < TAM_CABECALHO) {
        std::fprintf(stderr, "Cabecalho do arquivo '%s' nao pode ser lido: %s\r\n", pNomeArq,
                     MotivoLeitura(pArq));
        std::fclose(pArq);
        return nullptr;
    }
    const BITMAPHEADER tHeader = DecodificaCabecalho(vtcCabecalho);

    if (tHeader.IH.biCompression != 0) {
        std::fprintf(stderr, "Formato de BMP nao suportado (comprimido?)\r\n");
        std::fclose(pArq);
        return nullptr;
    }

    IMAGEMGRF* pvtPixels = nullptr;
    uint32_t lTam = 0;
    if (!TamanhoRecusado(tHeader.IH)) {
        lTam = tHeader.IH.biWidth * tHeader.IH.biHeight;  // checked above: no wrap
        pvtPixels = static_cast<IMAGEMGRF*>(std::malloc(sizeof(IMAGEMGRF) + lTam));
    }
    if (pvtPixels == nullptr) {
        std::fprintf(stderr, "Faltou memoria para processar BMP.");  // no line end
        std::fclose(pArq);
        return nullptr;
    }
    pvtPixels->lTamPixels = lTam;
    pvtPixels->vtPixels = reinterpret_cast<uint8_t*>(pvtPixels + 1);

    uint8_t* pvtPal = nullptr;
    size_t iTamPal = 0;
    if (tHeader.IH.biBitCount <= MAX_BITS_PALETA) {
        iTamPal = size_t{1} << tHeader.IH.biBitCount;
        pvtPal = static_cast<uint8_t*>(std::malloc(iTamPal * 4));
    }
    if (pvtPal == nullptr) {
        std::fprintf(stderr, "Faltou memoria para processar palette.\r\n");
        std::free(pvtPixels);
        std::fclose(pArq);
        return nullptr;
    }

    // From here each read counts as successful when it delivers at least one byte: compared
    // with 1, not with the count asked for, which is what lets the pixel read take the rest of
    // the file. The palette is read only to move past it: pixel values are the screen's colour
    // numbers. A colour table shorter than 2^biBitCount entries therefore eats the first pixel
    // bytes.
    iTemp = std::fread(pvtPal, 1, iTamPal * 4, pArq);
    if (iTemp < 1) {
        std::fprintf(stderr, "Erro lendo palette: %s\r\n", MotivoLeitura(pArq));
        std::free(pvtPal);
        std::free(pvtPixels);
        std::fclose(pArq);
        return nullptr;
    }

    // A 4-bit file holds about half of lTam: the read ends at the end of the file.
    iTemp = std::fread(pvtPixels->vtPixels, 1, lTam, pArq);
    if (iTemp < 1) {
        std::fprintf(stderr, "Erro lendo pixels (%d): %s\r\n", static_cast<int>(iTemp),
                     MotivoLeitura(pArq));
        std::free(pvtPal);
        std::free(pvtPixels);
        std::fclose(pArq);
        return nullptr;
    }
    // The room past the bytes delivered would otherwise be whatever the heap held.
    std::memset(pvtPixels->vtPixels + iTemp, 0, lTam - iTemp);

    std::fclose(pArq);
    std::free(pvtPal);

    pvtPixels->iDimX = NUM_I16(tHeader.IH.biWidth);
    pvtPixels->iDimY = NUM_I16(tHeader.IH.biHeight);
    return pvtPixels;
}

void GRF_PastasReserva(const char* const* ppvtcPastas) {
    ppvtcReserva = ppvtcPastas;
}

void GRF_LiberaBMP(IMAGEMGRF* pImagem) {
    std::free(pImagem);
}
