// The screenshot and the text dump. Both read the screen and the console grid as they stand,
// so they work after closegraph too.
// PLT_SEM_PNG: a build without libpng (the WebAssembly module); there the screenshot fails.
#if !defined(PLT_SEM_PNG)
#include <png.h>

#include <csetjmp>
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"

#if !defined(PLT_SEM_PNG)
namespace {

// Kept apart from PLT_SalvaTela's locals: libpng leaves by longjmp, which must skip no
// destructor.
bool GravaPng(FILE* pArq) {
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (pPng == nullptr) return false;
    png_infop pInfo = png_create_info_struct(pPng);
    if (pInfo == nullptr) {
        png_destroy_write_struct(&pPng, nullptr);
        return false;
    }
    static png_byte vtuLinha[kPLT_Largura * 3];
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pArq);
    png_set_IHDR(pPng, pInfo, kPLT_Largura, kPLT_Altura, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    const uint8_t* pTela = PLT_Tela();
    for (int y = 0; y < kPLT_Altura; ++y) {
        for (int x = 0; x < kPLT_Largura; ++x) {
            std::memcpy(&vtuLinha[3 * x], vtuPLT_Paleta[pTela[y * kPLT_Largura + x] & 15], 3);
        }
        png_write_row(pPng, vtuLinha);
    }
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}

}  // namespace

int PLT_SalvaTela(const char* pvtcArq) {
    if (pvtcArq == nullptr) return 1;
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (pArq == nullptr) return 1;
    const bool bGravou = GravaPng(pArq);
    const bool bFechou = std::fclose(pArq) == 0;
    return bGravou && bFechou ? 0 : 1;
}
#else
int PLT_SalvaTela(const char* pvtcArq) {
    if (pvtcArq != nullptr) errno = ENOTSUP;
    return 1;
}
#endif

int PLT_SalvaTexto(const char* pvtcArq) {
    if (pvtcArq == nullptr) return 1;
    FILE* pArq = std::fopen(pvtcArq, "wb");
    if (pArq == nullptr) return 1;
    bool bGravou = true;
    for (int iLin = 1; iLin <= kPLT_Linhas; ++iLin) {
        const char* pvtcLin = PLT_LinhaConsole(iLin);
        size_t iTam = kPLT_Colunas;
        while (iTam > 0 && pvtcLin[iTam - 1] == ' ') --iTam;
        // fwrite, not fputs: a cell may hold the glyph of byte 0.
        if (std::fwrite(pvtcLin, 1, iTam, pArq) != iTam || std::fputc('\n', pArq) == EOF) {
            bGravou = false;
        }
    }
    const bool bFechou = std::fclose(pArq) == 0;
    return bGravou && bFechou ? 0 : 1;
}
