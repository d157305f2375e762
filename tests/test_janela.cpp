// Window mode start-up failures: no window backend registered, and no display to open.
// (The window itself is checked on a real X server by the program's window test.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "graph/platform/backend.h"
#include "graph/platform/plataforma.h"
#include "graph/platform/sdl/janela.h"

namespace {

TEST(Janela, WithoutARegisteredWindowInitgraphFails) {
    // Whatever ran before: no window backend.
    PLT_RegistraBackendJanela(nullptr);
    FILE* pSaida = stdout;
    int iDriver = 0, iModo = 0;
    initgraph(&iDriver, &iModo, "g:\\vorda\\bgi");
    EXPECT_LT(iDriver, 0);
    EXPECT_STREQ(grapherrormsg(iDriver), "sem suporte a janela");
    EXPECT_EQ(stdout, pSaida);  // graphics never started: the streams are the process's own
    closegraph();
}

TEST(Janela, WithoutADisplayInitgraphFailsWithSdlsText) {
    // No display of either kind, and no driver named by the user.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("SDL_VIDEODRIVER");
    PLT_RegistraJanela();
    FILE* pSaida = stdout;
    for (int iVez = 0; iVez < 2; ++iVez) {
        int iDriver = 0, iModo = 0;
        initgraph(&iDriver, &iModo, "");
        EXPECT_EQ(iDriver, -2);
        const std::string vtcTexto = grapherrormsg(iDriver);
        EXPECT_EQ(vtcTexto.rfind("sem tela: x11: ", 0), 0u) << vtcTexto;
        EXPECT_NE(vtcTexto.find("; wayland: "), std::string::npos) << vtcTexto;
        EXPECT_EQ(stdout, pSaida);
        closegraph();
    }
}

}  // namespace
