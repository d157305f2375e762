// The floor of a window's CPU at the program's frame rate: a bare X client that, every timer
// tick (about 54.9 ms), sleeps, reads its events, writes 60 pixels into a 1280 x 960 picture
// shared with the server and shows a 1280 x 16 strip of it, as the program's present does with
// its changed pixels. What the program costs above this is its own frame and present.
// Usage: piso_janela [TICKS=300], with DISPLAY set (bench/cpu_janela.sh starts an Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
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
    if (pTela == nullptr || iTiques <= 0 || !XShmQueryExtension(pTela)) {
        std::fprintf(stderr, "piso_janela: needs a display with MIT-SHM and a tick count > 0\n");
        return 1;
    }
    const int iTelaX = DefaultScreen(pTela);
    constexpr int kLargura = 1280;
    constexpr int kAltura = 960;
    const Window uJanela =
        XCreateSimpleWindow(pTela, RootWindow(pTela, iTelaX), 0, 0, kLargura, kAltura, 0, 0, 0);
    XMapWindow(pTela, uJanela);
    XShmSegmentInfo tSegmento{};
    XImage* pImagem = XShmCreateImage(pTela, DefaultVisual(pTela, iTelaX),
                                      static_cast<unsigned>(DefaultDepth(pTela, iTelaX)), ZPixmap,
                                      nullptr, &tSegmento, kLargura, kAltura);
    tSegmento.shmid =
        pImagem == nullptr
            ? -1
            : shmget(IPC_PRIVATE, static_cast<size_t>(pImagem->bytes_per_line) * kAltura,
                     IPC_CREAT | 0600);
    void* pMemoria = tSegmento.shmid < 0 ? nullptr : shmat(tSegmento.shmid, nullptr, 0);
    if (pImagem == nullptr || pMemoria == nullptr || pMemoria == reinterpret_cast<void*>(-1)) {
        std::fprintf(stderr, "piso_janela: no shared picture (shmget or shmat failed)\n");
        return 1;
    }
    tSegmento.shmaddr = pImagem->data = static_cast<char*>(pMemoria);
    tSegmento.readOnly = False;
    XShmAttach(pTela, &tSegmento);
    XSync(pTela, False);
    shmctl(tSegmento.shmid, IPC_RMID, nullptr);
    GC pContexto = XCreateGC(pTela, uJanela, 0, nullptr);

    constexpr int kAquecimento = 20;  // ticks before the count starts
    double dInicio = 0;
    for (int i = 0; i < kAquecimento + iTiques; ++i) {
        if (i == kAquecimento) dInicio = CpuUs();
        poll(nullptr, 0, 55);
        XEvent tEvento;
        while (XPending(pTela) != 0) XNextEvent(pTela, &tEvento);
        for (int y = 0; y < kAltura; y += 16) {
            reinterpret_cast<uint32_t*>(pImagem->data + y * pImagem->bytes_per_line)[i % kLargura] =
                static_cast<uint32_t>(i);
        }
        XShmPutImage(pTela, uJanela, pContexto, pImagem, 0, 0, 0, 0, kLargura, 16, True);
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
