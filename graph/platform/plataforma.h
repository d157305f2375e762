// The platform layer: a 640 x 480 screen of 16 palette colours, an 80 x 30 text console drawn
// into it, the keyboard and the tick clock. The rest of the program reaches the machine only
// through this header. One shared core implements it; a backend (window or headless) supplies
// the display, the real or virtual time and the keys.
//
// While graphics is on, stdout and stderr write at the console cursor and stdin reads a line
// typed at the keyboard (echoed, Backspace edits); every stderr byte is also copied to the real
// standard error, a line at a time, where a line equal to the one before it is counted rather
// than written again ("... (repetida N vezes)" once a different line comes or graphics ends).
// While graphics is off they are the process's own streams.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Graphics ----

// Enters the 640 x 480 mode on a screen cleared to 0, colour and fill 15 solid. *piDriver is
// negative on failure (its text from grapherrormsg). The driver directory is not used.
void initgraph(int* piDriver, int* piModo, const char* pvtcCaminho);
void closegraph();
const char* grapherrormsg(int iCodigo);
int getmaxx();  // 639
int getmaxy();  // 479
void setcolor(int iCor);
void setfillstyle(int iPadrao, int iCor);  // 0 empty (colour 0), any other pattern solid
void bar(int iEsq, int iTopo, int iDir, int iBase);
void line(int x1, int y1, int x2, int y2);
void putpixel(int x, int y, int iCor);
void floodfill(int x, int y, int iBorda);
void outtextxy(int x, int y, const char* pvtcTexto);
// The ground band: for each column x = x0 + i, i = 0..n-1 in this order, line(x, iDe, x, iAte)
// in colour iCor and then line(x, pvtiA[i], x, pvtiB[i]) in colour iCorTraco; the drawing
// colour is left as it is. The run redraws every column of the screen so every frame.
void PLT_FaixaComTraco(int x0, int n, int iDe, int iAte, int iCor, const int16_t* pvtiA,
                       const int16_t* pvtiB, int iCorTraco);
// A block of iLargura x iAltura colour numbers with its top left corner at (x, y), stored
// column by column (iAltura bytes a column, the top pixel first), clipped at the screen's
// edges: what a putpixel of each, column by column, would draw. For sprites.
void PLT_PoeBloco(int x, int y, int iLargura, int iAltura, const uint8_t* pvtuCores);

// ---- Console ----
void gotoxy(int iColuna, int iLinha);  // 1-based
void textcolor(int iCor);
void textbackground(int iCor);
int kbhit();  // nonzero when a key is waiting; never waits
int getch();  // next key code; a key without a character gives 0, then its scan code

// ---- Pointer edits of the rule table ----
// A click on the cell of rule (acceleration set a, position set p, both 0..4) and the undo of
// the last pointer edit wait in the key queue among the bytes, in the order they came. Only
// the command step takes them (PLT_TiraPonteiro, before it reads a key); getch and a line
// input let them go.
inline constexpr int kPLT_Ponteiro = 0x100;
inline constexpr int kPLT_Desfaz = kPLT_Ponteiro + 50;
inline constexpr int PLT_Clique(int ixAcel, int ixPos, bool bParaTras) {
    return kPLT_Ponteiro + (ixAcel * 5 + ixPos) * 2 + (bParaTras ? 1 : 0);
}
// The first item of the key queue, when it is a pointer event: taken, and its code returned
// (PLT_Clique or kPLT_Desfaz). -1, nothing taken, when the queue is empty or starts with a byte.
int PLT_TiraPonteiro();
// Puts bytes at the front of the key queue, ahead of everything waiting, in their order: the
// command step turns a pointer event into the keys of the command it stands for.
void PLT_PoeNaFrente(const char* pvtcBytes, size_t iTam);

// ---- A picture beside the screen (the window's inspector) ----
// The window shows it to the right of the screen, at the screen's whole-factor scale, and hands
// it the pointer over it. Set by main before initgraph; the headless and page backends ignore it.
struct PLT_LADO {
    int iLargura, iAltura;  // pixels before scaling
    // The picture, RGB row by row, or null when nothing changed since the last call. bAgora: the
    // window is about to wait for an event, so the latest state is wanted now.
    const uint8_t* (*pfnImagem)(void* pCtx, bool bAgora);
    // The pointer at (x, y) of the picture ((-1, -1) when it left), iBotao 0 when it moved, 1 for
    // a left press, 3 for a right one (or Shift with the left). For a press, the pointer event to
    // queue (PLT_Clique) or -1.
    int (*pfnPonteiro)(void* pCtx, int x, int y, int iBotao);
    void* pCtx;
};
void PLT_PoeLado(const PLT_LADO* pLado);  // null: none
const PLT_LADO* PLT_Lado();

// ---- Clock ----
struct timeb {
    int32_t time;     // whole seconds
    int16_t millitm;  // 0..999, a multiple of 10, steps at the PC timer tick
};
void ftime(timeb* ptHora);
// What tick n of the PC timer reads as, with tick 0 at second lT0: ftime's arithmetic, for a
// run that keeps its own virtual clock.
timeb PLT_HoraDoTique(int64_t n, int32_t lT0);
// The second that tick 0 of the virtual clock reads as.
inline constexpr int32_t lPLT_T0Virtual = 1000000000;

// Called by the run's pause wait each time it finds no key, before it reads the clock again.
// Lets the backend wait for something to happen instead of spinning; it changes nothing the run
// can see.
void PLT_EsperaPausa();

// ---- Control of the layer (command line, tests) ----

// Chooses the headless backend for the next initgraph (the window is the default).
void PLT_UsaHeadless();
// Reads an input script ("-" = standard input) for the headless backend. 0 read; 1 error,
// with a message naming the line on stderr.
int PLT_CarregaRoteiro(const char* pvtcArq);
// Nonzero once the input is over: the script is exhausted and the key queue empty, or the
// window was closed. The run then ends at its next look for a key, as after "q".
int PLT_FimPedido();
// The screen as it stands: 640 x 480 colour numbers, row by row.
const uint8_t* PLT_Tela();
// The same screen as it is kept, column by column (the colour of x, y at x * 480 + y), the text
// still to be drawn drawn first. Nothing is turned: the recorder reads it after every frame, and a
// window that uploads only what changed reads it without PLT_Tela's copy.
const uint8_t* PLT_TelaColunas();
// Who reads the change marks. Each reader has marks of its own, so that one taking them does not
// hide a change from the other.
enum PLT_LEITOR { kPLT_LeitorJanela = 0, kPLT_LeitorGravacao = 1, kPLT_Leitores = 2 };
// The 16-row bands that may have changed since this reader's previous call, one word a screen
// column: bit b of vtuMarcas[x] set when rows 16b..16b+15 of column x may differ. A band whose
// bit is clear holds exactly what it held then (a set bit may still hold the same bytes). The
// first call after the start of a session marks the whole screen.
void PLT_PegaMarcas(int iLeitor, uint32_t (&vtuMarcas)[640]);
// Writes the screen as a 640 x 480 RGB PNG in the standard palette. 0 done, 1 failed.
int PLT_SalvaTela(const char* pvtcArq);
// Writes the 30 console rows, trailing blanks removed, one line each. 0 done, 1 failed.
int PLT_SalvaTexto(const char* pvtcArq);
// The same into a file opened for writing, which the caller closes (its close may be what
// fails). 0 done; 1 failed, errno says why (EIO when nothing else does). Nothing is printed.
int PLT_GravaTela(FILE* pArq);
int PLT_GravaTexto(FILE* pArq);

// ---- Output files ----
// Every file the program writes goes through here. A regular file (or a new one) is written
// into a fresh file beside it and renamed over it once complete, so a failure never destroys
// what was there and never leaves a cut file under its name; a writable file in a folder that
// takes no new file is kept in memory and written over its old content at the end; a link is
// followed to what it names; a pipe or a device is written straight; a name of an open
// descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written through that
// descriptor. A file that may not be written is left alone.
struct PLT_SAIDA;
// Opens the output: null when it cannot be written, errno telling why (nothing is touched
// then). Opening is also the check that the path can be written.
PLT_SAIDA* PLT_AbreSaida(const char* pvtcNome);
// Whether the output could be opened, as PLT_AbreSaida would find it, with nothing touched: a
// pipe, a device or a descriptor is looked at, not opened. 0 it could; 1 not, errno says why.
// For work that checks its outputs first and writes them when it ends.
int PLT_ConfereSaida(const char* pvtcNome);
// Where the bytes go while the output is open.
FILE* PLT_FluxoSaida(PLT_SAIDA* pSaida);
// Puts what was written in place and frees pSaida. 0 done; 1 failed, errno says why (the
// target then keeps what it held, unless it is a pipe, a device or a descriptor).
int PLT_ConfirmaSaida(PLT_SAIDA* pSaida);
// Gives the output up and frees pSaida (null: nothing): the target keeps what it held.
void PLT_AbandonaSaida(PLT_SAIDA* pSaida);
// The whole content at once: iTam bytes. 0 done; 1 failed, errno says why.
int PLT_GravaArquivo(const char* pvtcNome, const char* pvtcTexto, size_t iTam);
// The content as pfnEscreve writes it (0 written; nonzero failed, errno kept). 0 done; 1 failed,
// errno says why.
int PLT_GravaCom(const char* pvtcNome, int (*pfnEscreve)(FILE* pArq, const void* pCtx),
                 const void* pCtx);

// ---- Signals ----
// SIGINT and SIGTERM from here on: with bAdiado the first one is only noted (PLT_Sinal,
// PLT_PedidoParar) for the work to end at its next boundary, and a second one ends the program
// at once; without it the first ends the program at once. Ending at once removes every
// temporary file of an open output (their targets keep what they held), writes the message of
// PLT_MensagemSinal and exits with 128 + the signal's number.
void PLT_TrataSinais(bool bAdiado);
// From here on a signal ends at once; one already noted does so now.
void PLT_SinaisImediatos();
// The text written to standard error when a signal ends the program at once (null: none).
void PLT_MensagemSinal(const char* pvtcTexto);
// The first signal received (SIGINT, SIGTERM), 0 before it.
int PLT_Sinal();
// True once a signal asked the work to stop.
const std::atomic<bool>* PLT_PedidoParar();
// iStatus, or 128 + the signal's number when a signal ended a run that would have exited 0.
int PLT_StatusSinal(int iStatus);

// The folders that hold the program's data (its sprites), a list ended by a null: the
// installed one beside the program (PREFIX/share/susp for PREFIX/bin/susp) and, for a program
// run from its build tree, the sprites of its source tree.
const char* const* PLT_PastasDados();
// The processors this process may run on (its affinity: taskset, a container's share), which is
// what its threads can use; all the machine's where that cannot be known; at least 1. The one
// count behind every "one per processor" (--jobs 0, the recorder's threads).
int PLT_Processadores();
// The console's glyph of a character: 16 rows of 8 pixels, most significant bit leftmost. For
// pictures drawn outside the screen (the inspector) in the console's own letters.
const uint8_t* PLT_GlifoVga(uint8_t uChar);
// Writes iLarg x iAltura RGB pixels (3 bytes each, row by row) as a PNG into a file opened for
// writing. 0 done; 1 failed, errno says why (ENOTSUP in a build without PNG).
int PLT_GravaPngRgb(FILE* pArq, const uint8_t* pvtuRgb, int iLarg, int iAltura);
// The text of console row iLinha (1..30), 80 characters.
const char* PLT_LinhaConsole(int iLinha);
