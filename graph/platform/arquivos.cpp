// The files the program writes from the screen: the screenshot and the text dump, which read the
// screen and the console grid as they stand (so they work after closegraph too), through the
// output writer of saida.cpp; and where the program's data lies.
// PLT_SEM_PNG: a build without libpng (the WebAssembly module); there the screenshot fails.
#include <fcntl.h>
#if defined(__linux__)
#include <sched.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#if !defined(PLT_SEM_PNG)
#include <png.h>

#include <csetjmp>
#endif
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if !defined(__wasi__)
#include <thread>
#endif

#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"

namespace {

#if !defined(PLT_SEM_PNG)
// libpng's own messages would reach stderr without the program's prefix: an error leaves by
// longjmp to GravaPng, which reports it by its result, and a warning changes nothing written.
[[noreturn]] void ErroPng(png_structp pPng, png_const_charp) {
    png_longjmp(pPng, 1);
}
void AvisoPng(png_structp, png_const_charp) {}

// Kept apart from the callers' locals: libpng leaves by longjmp, which must skip no destructor.
bool GravaPngRgb(FILE* pArq, const uint8_t* pvtuRgb, int iLarg, int iAltura) {
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErroPng, AvisoPng);
    if (pPng == nullptr) return false;
    png_infop pInfo = png_create_info_struct(pPng);
    if (pInfo == nullptr) {
        png_destroy_write_struct(&pPng, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pArq);
    png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(iLarg), static_cast<png_uint_32>(iAltura), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    for (int y = 0; y < iAltura; ++y) {
        png_write_row(pPng, const_cast<png_bytep>(pvtuRgb + static_cast<size_t>(y) * iLarg * 3));
    }
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}

// The screen in the standard palette.
bool GravaPng(FILE* pArq) {
    static uint8_t vtuRgb[kPLT_Altura][kPLT_Largura][3];
    const uint8_t* pTela = PLT_Tela();
    for (int y = 0; y < kPLT_Altura; ++y) {
        for (int x = 0; x < kPLT_Largura; ++x) {
            std::memcpy(vtuRgb[y][x], vtuPLT_Paleta[pTela[y * kPLT_Largura + x] & 15], 3);
        }
    }
    return GravaPngRgb(pArq, &vtuRgb[0][0][0], kPLT_Largura, kPLT_Altura);
}
#else
bool GravaPng(FILE*) {
    errno = ENOTSUP;
    return false;
}
bool GravaPngRgb(FILE*, const uint8_t*, int, int) {
    errno = ENOTSUP;
    return false;
}
#endif

}  // namespace

const char* const* PLT_PastasDados() {
    static std::string vtcInstalada, vtcFonte;
    static const char* vtpPastas[3] = {nullptr, nullptr, nullptr};
    static bool bFeito = false;
    if (bFeito) return vtpPastas;
    bFeito = true;
    char* pvtcPrograma = realpath("/proc/self/exe", nullptr);
    if (pvtcPrograma == nullptr) return vtpPastas;
    const std::string vtcPrograma = pvtcPrograma;
    std::free(pvtcPrograma);
    int ix = 0;
    const size_t ixBarra = vtcPrograma.rfind('/');
    vtcInstalada = vtcPrograma.substr(0, ixBarra) + "/../share/susp";
    vtpPastas[ix++] = vtcInstalada.c_str();
#if defined(SUSP_PASTA_BUILD) && defined(SUSP_SPRITES_FONTE)
    // Only a program inside the build tree it was built in, never an installed copy.
    if (char* pvtcBuild = realpath(SUSP_PASTA_BUILD, nullptr)) {
        const std::string vtcBuild = std::string(pvtcBuild) + "/";
        std::free(pvtcBuild);
        if (vtcPrograma.compare(0, vtcBuild.size(), vtcBuild) == 0) {
            vtcFonte = SUSP_SPRITES_FONTE;
            vtpPastas[ix++] = vtcFonte.c_str();
        }
    }
#endif
    return vtpPastas;
}

int PLT_Processadores() {
#if defined(__linux__)
    cpu_set_t tConjunto;
    if (sched_getaffinity(0, sizeof tConjunto, &tConjunto) == 0) {
        const int n = CPU_COUNT(&tConjunto);
        if (n > 0) return n;
    }
#endif
#if defined(__wasi__)
    return 1;
#else
    const unsigned u = std::thread::hardware_concurrency();
    return u == 0 ? 1 : static_cast<int>(u);
#endif
}

int PLT_GravaTela(FILE* pArq) {
    errno = 0;
    // Buffered bytes first: a write that failed before the end shows in ferror too.
    const bool bOk = GravaPng(pArq) && std::fflush(pArq) == 0 && !std::ferror(pArq);
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}

int PLT_GravaTexto(FILE* pArq) {
    errno = 0;
    bool bOk = true;
    for (int iLin = 1; iLin <= kPLT_Linhas && bOk; ++iLin) {
        const char* pvtcLin = PLT_LinhaConsole(iLin);
        size_t iTam = kPLT_Colunas;
        while (iTam > 0 && pvtcLin[iTam - 1] == ' ') --iTam;
        // fwrite, not fputs: a cell may hold the glyph of byte 0.
        bOk = std::fwrite(pvtcLin, 1, iTam, pArq) == iTam && std::fputc('\n', pArq) != EOF;
    }
    bOk = bOk && std::fflush(pArq) == 0;
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}

namespace {
int GravaTelaCom(FILE* pArq, const void*) {
    return PLT_GravaTela(pArq);
}
int GravaTextoCom(FILE* pArq, const void*) {
    return PLT_GravaTexto(pArq);
}
}  // namespace

int PLT_SalvaTela(const char* pvtcArq) {
    return PLT_GravaCom(pvtcArq, GravaTelaCom, nullptr);
}

int PLT_SalvaTexto(const char* pvtcArq) {
    return PLT_GravaCom(pvtcArq, GravaTextoCom, nullptr);
}

int PLT_GravaPngRgb(FILE* pArq, const uint8_t* pvtuRgb, int iLarg, int iAltura) {
    errno = 0;
    const bool bOk =
        GravaPngRgb(pArq, pvtuRgb, iLarg, iAltura) && std::fflush(pArq) == 0 && !std::ferror(pArq);
    if (!bOk && errno == 0) errno = EIO;
    return bOk ? 0 : 1;
}
