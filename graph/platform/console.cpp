// The 80 x 30 text console over the screen, and the standard streams that reach it while
// graphics is on. Each character is drawn into its 8 x 16 cell at once (background 0, glyph
// pixels 7), so the text is part of the picture; a character grid beside it keeps the text
// for the dump. The console never scrolls: on the last row a line feed or a wrap returns to
// its column 1.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graph/platform/fonte_vga.h"
#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"
#include "graph/platform/vetor128.h"

namespace {

constexpr uint8_t kCorTexto = 7;
constexpr uint8_t kFundoTexto = 0;

int iColuna = 1;  // cursor, 1-based
int iLinha = 1;
struct GRADE {
    char vtcLinhas[kPLT_Linhas][kPLT_Colunas + 1];
};
// Blank from the start, before the first graphics session too.
constexpr GRADE GradeEmBranco() {
    GRADE tGrade{};
    for (auto& vtcLin : tGrade.vtcLinhas) {
        for (int c = 0; c < kPLT_Colunas; ++c) vtcLin[c] = ' ';
    }
    return tGrade;
}
GRADE tGrade = GradeEmBranco();
// textcolor and textbackground only keep their values: the console draws in 7 on 0.
int iCorTextoPedida = 7;
int iFundoTextoPedido = 0;

#if !defined(__wasi__)
// The stdin buffer of the console stream. A typed line of any length waits whole in vtcResto,
// so what a read leaves of it is what the next read takes.
constexpr size_t kTamBufEntrada = 8192;
FILE* pSaidaOriginal = nullptr;
FILE* pErroOriginal = nullptr;
FILE* pEntradaOriginal = nullptr;
FILE* pSaidaConsole = nullptr;
FILE* pErroConsole = nullptr;
FILE* pEntradaConsole = nullptr;
char vtcBufEntrada[kTamBufEntrada];
#endif
int iFdErroReal = -1;
// What the stdin buffer has not yet taken of the last typed line.
std::string vtcResto;

// Every glyph as eight columns of 16 pixels, most significant bit = leftmost column: the
// screen is stored column by column and the panel rewrites some six hundred cells a frame, so
// a cell is eight 16-byte copies.
struct COLUNASGLIFO {
    uint8_t vtuPixels[256][8][16];
    constexpr COLUNASGLIFO() : vtuPixels() {
        for (int g = 0; g < 256; ++g) {
            for (int c = 0; c < 8; ++c) {
                for (int r = 0; r < 16; ++r) {
                    vtuPixels[g][c][r] =
                        (vtuFonteVga[g][r] & (0x80 >> c)) ? kCorTexto : kFundoTexto;
                }
            }
        }
    }
};
constexpr COLUNASGLIFO tColunasGlifo;

// Cells written since the glyphs were last drawn, in the order first written, and the
// character whose glyph each cell shows while its intact bit is set.
uint16_t vtiPendentes[kPLT_Linhas * kPLT_Colunas];
bool vtbPendente[kPLT_Linhas][kPLT_Colunas];
char vtcMostrado[kPLT_Linhas][kPLT_Colunas];

void DesenhaCelula(int iCol, int iLin, uint8_t uChar) {
    bool& bPendente = vtbPendente[iLin - 1][iCol - 1];
    tGrade.vtcLinhas[iLin - 1][iCol - 1] = static_cast<char>(uChar);
    if (bPendente) return;
    // Drawing the glyph the cell already shows would change nothing.
    if ((vtuPLT_CelulasIntactas[iCol - 1] & (1u << (iLin - 1))) != 0 &&
        vtcMostrado[iLin - 1][iCol - 1] == static_cast<char>(uChar))
        return;
    bPendente = true;
    vtiPendentes[nPLT_CelulasPendentes++] =
        static_cast<uint16_t>((iLin - 1) * kPLT_Colunas + (iCol - 1));
}

void NovaLinha() {
    iColuna = 1;
    if (iLinha < kPLT_Linhas) ++iLinha;  // no scrolling: row 30 stays row 30
}

// A character in its cell at the cursor, whatever its code (control codes show their glyph).
void PoeGlifo(uint8_t uChar) {
    DesenhaCelula(iColuna, iLinha, uChar);
    if (iColuna == kPLT_Colunas) {
        NovaLinha();  // at once, not when the next character comes
    } else {
        ++iColuna;
    }
}

void EscreveByte(uint8_t uChar) {
    switch (uChar) {
        case '\r':
            iColuna = 1;
            break;
        case '\n':
            NovaLinha();
            break;
        case '\b':
            if (iColuna > 1) --iColuna;
            break;
        default:
            PoeGlifo(uChar);
            break;
    }
}

// A copy that cannot be made (a closed pipe, a full disk) is dropped: the console still
// shows the text, and nothing is retried.
void EscreveReal(int iFd, const char* pBuf, size_t iTam) {
#if defined(__wasi__)
    (void)iFd;
    PLT_EscreveErroReal(pBuf, iTam);
    return;
#endif
    while (iTam > 0) {
        const ssize_t iFeito = ::write(iFd, pBuf, iTam);
        if (iFeito < 0 && errno == EINTR) continue;
        if (iFeito <= 0) return;
        pBuf += iFeito;
        iTam -= static_cast<size_t>(iFeito);
    }
}

constexpr bool Controle(uint8_t uChar) {
    return uChar == '\r' || uChar == '\n' || uChar == '\b';
}

// EscreveByte for each byte in turn. A run of glyphs short of the row's last column keeps the
// cursor in locals: a store into the grid's characters could otherwise be taken to move it, and
// it would be read again for every byte. The console's tests (and test_cena's panel against the
// formatted writes) hold the text and the screen to the plain reading.
ssize_t EscreveSaida(void*, const char* pBuf, size_t iTam) {
    size_t i = 0;
    while (i < iTam) {
        if (Controle(static_cast<uint8_t>(pBuf[i])) || iColuna == kPLT_Colunas) {
            EscreveByte(static_cast<uint8_t>(pBuf[i++]));
            continue;
        }
        // DesenhaCelula cell after cell along the row, with the row's arrays and the count of
        // pending cells in locals (a store of a character may alias any of them).
        const int iLin = iLinha;
        int j = iColuna - 1;
        char* const pGrade = tGrade.vtcLinhas[iLin - 1];
        bool* const pPendente = vtbPendente[iLin - 1];
        const char* const pMostrado = vtcMostrado[iLin - 1];
        const uint32_t uBit = 1u << (iLin - 1);
        const int iBase = (iLin - 1) * kPLT_Colunas;
        int n = nPLT_CelulasPendentes;
        for (; i < iTam && j < kPLT_Colunas - 1 && !Controle(static_cast<uint8_t>(pBuf[i]));
             ++i, ++j) {
#if PLT_VETOR128
            // Sixteen characters at once when none is a control code and the row's last column
            // is not among them: the cells that need their glyph are found together and queued
            // in column order, as one by one.
            while (i + 16 <= iTam && j + 16 <= kPLT_Colunas - 1) {
                const V128 vTexto = V128_Le(pBuf + i);
                const V128 vControle = V128_Ou(V128_Ou(V128_Igual8(vTexto, V128_Todos8('\r')),
                                                       V128_Igual8(vTexto, V128_Todos8('\n'))),
                                               V128_Igual8(vTexto, V128_Todos8('\b')));
                if (V128_Mascara8(vControle) != 0) break;
                std::memcpy(pGrade + j, pBuf + i, 16);
                const V128 vBit = V128_Todos32(static_cast<int32_t>(uBit));
                const auto Intactas = [&](int k) {  // -1 in the lanes of cells not intact
                    const V128 v = V128_Le(vtuPLT_CelulasIntactas + j + k);
                    return V128_Igual32(V128_E(v, vBit), V128_Zero());
                };
                const V128 vSemGlifo = V128_Estreita16(V128_Estreita32(Intactas(0), Intactas(4)),
                                                       V128_Estreita32(Intactas(8), Intactas(12)));
                const V128 vMostrado = V128_Le(pMostrado + j);
                const V128 vPendente = V128_Le(pPendente + j);
                // Nothing to do in a cell already queued, or intact and showing this character.
                const V128 vNada = V128_Ou(V128_Maior8(vPendente, V128_Zero()),
                                           V128_NaoAE(vSemGlifo, V128_Igual8(vMostrado, vTexto)));
                for (uint32_t u = ~V128_Mascara8(vNada) & 0xFFFFu; u != 0; u &= u - 1) {
                    const int k = j + __builtin_ctz(u);
                    pPendente[k] = true;
                    vtiPendentes[n++] = static_cast<uint16_t>(iBase + k);
                }
                i += 16;
                j += 16;
            }
            if (i >= iTam || j >= kPLT_Colunas - 1 || Controle(static_cast<uint8_t>(pBuf[i])))
                break;
#endif
            const char c = pBuf[i];
            pGrade[j] = c;
            if (pPendente[j]) continue;
            if ((vtuPLT_CelulasIntactas[j] & uBit) != 0 && pMostrado[j] == c) continue;
            pPendente[j] = true;
            vtiPendentes[n++] = static_cast<uint16_t>(iBase + j);
        }
        nPLT_CelulasPendentes = n;
        iColuna = j + 1;
    }
    return static_cast<ssize_t>(iTam);
}

// The copy to the real standard error goes a line at a time, so that a message repeated frame
// after frame (a concept error) does not flood a terminal: a line equal to the one before it
// is only counted, and the count is written once a different line comes or the session ends.
std::string vtcLinhaErro;     // the line being written, up to its '\n'
std::string vtcUltimaErro;    // the last line copied
uint64_t lRepetidasErro = 0;  // copies of it not written since

void EscreveRepetidas() {
    if (lRepetidasErro == 0) return;
    char vtcTexto[64];
    const int iTam = std::snprintf(vtcTexto, sizeof vtcTexto, "... (repetida %llu vezes)\n",
                                   static_cast<unsigned long long>(lRepetidasErro));
    EscreveReal(iFdErroReal, vtcTexto, static_cast<size_t>(iTam));
    lRepetidasErro = 0;
}

void CopiaLinhaErro() {
    if (vtcLinhaErro == vtcUltimaErro && !vtcUltimaErro.empty()) {
        ++lRepetidasErro;
    } else {
        EscreveRepetidas();
        EscreveReal(iFdErroReal, vtcLinhaErro.data(), vtcLinhaErro.size());
        vtcUltimaErro.swap(vtcLinhaErro);
    }
    vtcLinhaErro.clear();
}

// At the end of the session: the count still owed, and a last line without its line end.
void TerminaCopiaErro() {
    if (iFdErroReal >= 0) {
        EscreveRepetidas();
        EscreveReal(iFdErroReal, vtcLinhaErro.data(), vtcLinhaErro.size());
    }
    vtcLinhaErro.clear();
    vtcUltimaErro.clear();
    lRepetidasErro = 0;
}

// No message is lost when the window closes: every stderr byte also goes to the real fd 2.
ssize_t EscreveErro(void*, const char* pBuf, size_t iTam) {
    if (iFdErroReal >= 0) {
        for (size_t i = 0; i < iTam; ++i) {
            vtcLinhaErro.push_back(pBuf[i]);
            if (pBuf[i] == '\n') CopiaLinhaErro();
        }
    }
    return EscreveSaida(nullptr, pBuf, iTam);
}

// One line input: type-ahead first, then whatever the backend brings, echoed one cell a
// character, Backspace editing, until Enter. Every byte typed is kept, however long the line.
// Only a typed line end moves the cursor to the next row; a line ended by the end of the
// input leaves it after the text. Either way the reader gets the line with a '\n'.
std::string LeLinhaDigitada() {
    const PLT_BACKEND* pBackend = PLT_BackendAtivo();
    std::string vtcLinha;
    std::vector<std::pair<int, int>> vtCelulas;  // where each kept byte was echoed
    bool bFimDigitado = false;
    PLT_MarcaEntradaLinha(true);
    for (;;) {
        if (PLT_FilaVazia()) {
            const int iVeio = pBackend == nullptr ? 0 : pBackend->pfnEsperaTecla();
            if (iVeio < 0) vtcLinha.clear();  // the window closed: nothing was entered
            if (iVeio <= 0) break;            // input over: what was typed stands
        }
        // A pointer event is no typing: a line input lets it go (the window queues none then).
        if (PLT_TiraPonteiro() >= 0) continue;
        const uint8_t uChar = PLT_TiraTecla();
        if (uChar == '\r' || uChar == '\n') {
            bFimDigitado = true;
            break;
        }
        if (uChar == '\b') {
            if (!vtcLinha.empty()) {
                vtcLinha.pop_back();
                // Back to the cell of the byte removed, even across a wrap.
                std::tie(iColuna, iLinha) = vtCelulas.back();
                vtCelulas.pop_back();
                DesenhaCelula(iColuna, iLinha, ' ');
            }
            continue;
        }
        vtCelulas.emplace_back(iColuna, iLinha);
        vtcLinha.push_back(static_cast<char>(uChar));
        PoeGlifo(uChar);
    }
    PLT_MarcaEntradaLinha(false);
    if (bFimDigitado) NovaLinha();
    vtcLinha.push_back('\n');
    return vtcLinha;
}

// stdio calls it when the stdin buffer is empty. It never reports the end of the input: a
// FILE at its end would stay there, and every later prompt would read nothing.
ssize_t LeEntrada(void*, char* pBuf, size_t iTam) {
    if (vtcResto.empty()) vtcResto = LeLinhaDigitada();
    const size_t iDado = std::min(iTam, vtcResto.size());
    std::memcpy(pBuf, vtcResto.data(), iDado);
    vtcResto.erase(0, iDado);
    return static_cast<ssize_t>(iDado);
}

}  // namespace

int nPLT_CelulasPendentes = 0;

// A cell that still shows the glyph of its character is left as it is. test_plataforma holds
// this to drawing every glyph at once (DrawingThatSkipsKnownPixelsLeavesThePlainScreen,
// TextWrittenAgainOverADrawingShowsItsGlyphAgain).
const uint8_t* PLT_GlifoVga(uint8_t uChar) {
    return vtuFonteVga[uChar];
}

void PLT_DesenhaCelulasPendentes() {
    const int n = nPLT_CelulasPendentes;
    nPLT_CelulasPendentes = 0;
    for (int i = 0; i < n; ++i) {
        const int iLin = vtiPendentes[i] / kPLT_Colunas, iCol = vtiPendentes[i] % kPLT_Colunas;
        vtbPendente[iLin][iCol] = false;
        const char cChar = tGrade.vtcLinhas[iLin][iCol];
        const uint32_t uBit = 1u << iLin;
        if ((vtuPLT_CelulasIntactas[iCol] & uBit) != 0 && vtcMostrado[iLin][iCol] == cChar)
            continue;
        const uint8_t(&vtuGlifo)[8][16] = tColunasGlifo.vtuPixels[static_cast<uint8_t>(cChar)];
        const int x0 = 8 * iCol, y0 = 16 * iLin;
        PLT_PoeCelula(x0, y0, vtuGlifo);
        vtcMostrado[iLin][iCol] = cChar;
        vtuPLT_CelulasIntactas[iCol] |= uBit;
    }
}

void PLT_ReiniciaConsole() {
    iColuna = 1;
    iLinha = 1;
    tGrade = GradeEmBranco();
    // Nothing written before is drawn any more.
    for (int i = 0; i < nPLT_CelulasPendentes; ++i) {
        vtbPendente[vtiPendentes[i] / kPLT_Colunas][vtiPendentes[i] % kPLT_Colunas] = false;
    }
    nPLT_CelulasPendentes = 0;
    for (uint32_t& uCelulas : vtuPLT_CelulasIntactas) uCelulas = 0;
    iCorTextoPedida = 7;
    iFundoTextoPedido = 0;
    vtcResto.clear();
}

#if defined(__wasi__)
// WebAssembly's C library has no replaceable standard streams and no fopencookie-style hook
// that stdout could be pointed at. Its streams end in the descriptors 0, 1 and 2 instead, and
// the module routes those here (graph/platform/web/wasi_fluxos.cpp) while the console is on.
namespace {
bool bFluxosNoConsole = false;
}

void PLT_LigaFluxos() {
    std::fflush(stdout);
    std::fflush(stderr);
    // Unbuffered, so every byte lands at once and stdout and stderr keep their order.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    vtcResto.clear();
    iFdErroReal = 2;
    bFluxosNoConsole = true;
}

void PLT_DesligaFluxos() {
    bFluxosNoConsole = false;
    TerminaCopiaErro();
    iFdErroReal = -1;
    vtcResto.clear();
}

long PLT_FluxoConsole(int iFd, char* pBuf, size_t iTam) {
    if (!bFluxosNoConsole) return -1;
    switch (iFd) {
        case 0:
            return LeEntrada(nullptr, pBuf, iTam);
        case 1:
            return EscreveSaida(nullptr, pBuf, iTam);
        case 2:
            return EscreveErro(nullptr, pBuf, iTam);
        default:
            return -1;
    }
}
#else
void PLT_LigaFluxos() {
    std::fflush(stdout);
    std::fflush(stderr);
    const cookie_io_functions_t tSaida = {nullptr, EscreveSaida, nullptr, nullptr};
    const cookie_io_functions_t tErro = {nullptr, EscreveErro, nullptr, nullptr};
    const cookie_io_functions_t tEntrada = {LeEntrada, nullptr, nullptr, nullptr};
    pSaidaConsole = fopencookie(nullptr, "w", tSaida);
    pErroConsole = fopencookie(nullptr, "w", tErro);
    pEntradaConsole = fopencookie(nullptr, "r", tEntrada);
    if (pSaidaConsole == nullptr || pErroConsole == nullptr || pEntradaConsole == nullptr) {
        // Without them the text keeps going to the process's own streams.
        if (pSaidaConsole != nullptr) std::fclose(pSaidaConsole);
        if (pErroConsole != nullptr) std::fclose(pErroConsole);
        if (pEntradaConsole != nullptr) std::fclose(pEntradaConsole);
        pSaidaConsole = pErroConsole = pEntradaConsole = nullptr;
        return;
    }
    // Unbuffered, so every byte lands at once and stdout and stderr keep their order.
    std::setvbuf(pSaidaConsole, nullptr, _IONBF, 0);
    std::setvbuf(pErroConsole, nullptr, _IONBF, 0);
    std::setvbuf(pEntradaConsole, vtcBufEntrada, _IOFBF, sizeof vtcBufEntrada);
    iFdErroReal = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    vtcResto.clear();
    pSaidaOriginal = stdout;
    pErroOriginal = stderr;
    pEntradaOriginal = stdin;
    // glibc's standard streams are plain variables: assigning them redirects every stdio call.
    stdout = pSaidaConsole;
    stderr = pErroConsole;
    stdin = pEntradaConsole;
}

void PLT_DesligaFluxos() {
    if (pSaidaConsole == nullptr) return;
    stdout = pSaidaOriginal;
    stderr = pErroOriginal;
    stdin = pEntradaOriginal;
    // A partly read line dies with its session.
    std::fclose(pSaidaConsole);
    std::fclose(pErroConsole);
    std::fclose(pEntradaConsole);
    pSaidaConsole = pErroConsole = pEntradaConsole = nullptr;
    TerminaCopiaErro();
    if (iFdErroReal >= 0) ::close(iFdErroReal);
    iFdErroReal = -1;
    vtcResto.clear();
}

#endif

void gotoxy(int iCol, int iLin) {
    // Out-of-range positions are brought to the nearest cell, so text never leaves the grid.
    iColuna = iCol < 1 ? 1 : (iCol > kPLT_Colunas ? kPLT_Colunas : iCol);
    iLinha = iLin < 1 ? 1 : (iLin > kPLT_Linhas ? kPLT_Linhas : iLin);
}

void textcolor(int iCor) {
    iCorTextoPedida = iCor;
}
void textbackground(int iCor) {
    iFundoTextoPedido = iCor;
}

const char* PLT_LinhaConsole(int iLin) {
    if (iLin < 1 || iLin > kPLT_Linhas) return "";
    return tGrade.vtcLinhas[iLin - 1];
}
