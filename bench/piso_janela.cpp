// The floor of a window's CPU at the program's frame rate: a bare X client that, every timer
// tick (about 54.9 ms), sleeps, looks at its connection, writes 30 pixels into a 640 x 480
// picture shared with the server as a pixmap, has the server show a 640 x 16 strip of it at
// twice its size in a 1280 x 960 window and then write 1 or 2 by turns into one more shared
// pixel, as the program's present does with its changed pixels. What the program costs above this
// is its own frame and present. Usage: piso_janela [TICKS=300], with DISPLAY set
// (bench/cpu_janela.sh starts an Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double CpuUs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    const int iTiques = argc > 1 ? std::atoi(argv[1]) : 300;
    Display* pTela = XOpenDisplay(nullptr);
    int iMaior = 0;
    int iMenor = 0;
    Bool bPixmaps = False;
    int iEvento = 0;
    int iErro = 0;
    if (pTela == nullptr || iTiques <= 0 || !XShmQueryVersion(pTela, &iMaior, &iMenor, &bPixmaps) ||
        !bPixmaps || !XRenderQueryExtension(pTela, &iEvento, &iErro)) {
        std::fprintf(stderr,
                     "piso_janela: needs a display with MIT-SHM pixmaps and RENDER, and a tick "
                     "count > 0\n");
        return 1;
    }
    const int iTelaX = DefaultScreen(pTela);
    constexpr int kLargura = 640;
    constexpr int kAltura = 480;
    const Window uJanela = XCreateSimpleWindow(pTela, RootWindow(pTela, iTelaX), 0, 0, 2 * kLargura,
                                               2 * kAltura, 0, 0, 0);
    XMapWindow(pTela, uJanela);
    XShmSegmentInfo tSegmento{};
    const unsigned uProfundidade = static_cast<unsigned>(DefaultDepth(pTela, iTelaX));
    XImage* pImagem = XShmCreateImage(pTela, DefaultVisual(pTela, iTelaX), uProfundidade, ZPixmap,
                                      nullptr, &tSegmento, kLargura, kAltura);
    const size_t iTamImagem =
        pImagem == nullptr ? 0 : static_cast<size_t>(pImagem->bytes_per_line) * kAltura;
    tSegmento.shmid =
        pImagem == nullptr ? -1 : shmget(IPC_PRIVATE, iTamImagem + 64, IPC_CREAT | 0600);
    void* pMemoria = tSegmento.shmid < 0 ? nullptr : shmat(tSegmento.shmid, nullptr, 0);
    if (pImagem == nullptr || pMemoria == nullptr || pMemoria == reinterpret_cast<void*>(-1)) {
        std::fprintf(stderr, "piso_janela: no shared picture (shmget or shmat failed)\n");
        return 1;
    }
    tSegmento.shmaddr = pImagem->data = static_cast<char*>(pMemoria);
    tSegmento.readOnly = False;
    XShmAttach(pTela, &tSegmento);
    const Pixmap uImagem = XShmCreatePixmap(pTela, uJanela, tSegmento.shmaddr, &tSegmento, kLargura,
                                            kAltura, uProfundidade);
    auto* puMarca = reinterpret_cast<uint32_t*>(tSegmento.shmaddr + iTamImagem);
    const Pixmap uMarca = XShmCreatePixmap(pTela, uJanela, reinterpret_cast<char*>(puMarca),
                                           &tSegmento, 1, 1, uProfundidade);
    XRenderPictFormat* pFormato = XRenderFindVisualFormat(pTela, DefaultVisual(pTela, iTelaX));
    const Picture uFonte = XRenderCreatePicture(pTela, uImagem, pFormato, 0, nullptr);
    const Picture uDestino = XRenderCreatePicture(pTela, uJanela, pFormato, 0, nullptr);
    XTransform tDobro = {
        {{XDoubleToFixed(0.5), 0, 0}, {0, XDoubleToFixed(0.5), 0}, {0, 0, XDoubleToFixed(1)}}};
    XRenderSetPictureTransform(pTela, uFonte, &tDobro);
    GC vtpContexto[2];  // fill with 1, with 2
    for (int i = 0; i < 2; ++i) {
        XGCValues tValores;
        tValores.foreground = static_cast<unsigned long>(i + 1);
        vtpContexto[i] = XCreateGC(pTela, uMarca, GCForeground, &tValores);
    }
    XSync(pTela, False);
    shmctl(tSegmento.shmid, IPC_RMID, nullptr);
    const int iConexao = ConnectionNumber(pTela);

    constexpr int kAquecimento = 20;  // ticks before the count starts
    double dInicio = 0;
    for (int i = 0; i < kAquecimento + iTiques; ++i) {
        if (i == kAquecimento) dInicio = CpuUs();
        poll(nullptr, 0, 55);
        pollfd tEspera{iConexao, POLLIN, 0};
        if (poll(&tEspera, 1, 0) > 0) {
            XEvent tEvento;
            while (XPending(pTela) != 0) XNextEvent(pTela, &tEvento);
        }
        // The mark of tick i - 1 (0 before any).
        const uint32_t uEsperada = i == 0 ? 0 : static_cast<uint32_t>(2 - (i - 1) % 2);
        if ((*puMarca & 0xFFFFFF) != uEsperada) XSync(pTela, False);
        for (int y = 0; y < kAltura; y += 16) {
            reinterpret_cast<uint32_t*>(pImagem->data + y * pImagem->bytes_per_line)[i % kLargura] =
                static_cast<uint32_t>(i);
        }
        XRenderComposite(pTela, PictOpSrc, uFonte, None, uDestino, 0, 0, 0, 0, 0, 0, 2 * kLargura,
                         32);
        XFillRectangle(pTela, uMarca, vtpContexto[1 - i % 2], 0, 0, 1, 1);
        XFlush(pTela);
    }
    const double dPorTique = (CpuUs() - dInicio) / iTiques;
    std::printf(
        "bare X client: %.0f us of CPU a tick (%.3f%% of one core at 18.2 ticks a second)\n",
        dPorTique, dPorTique * 1193182.0 / 65536.0 / 1e4);
    XShmDetach(pTela, &tSegmento);
    shmdt(tSegmento.shmaddr);
    XCloseDisplay(pTela);
    return 0;
}
