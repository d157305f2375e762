// The platform core: the graphics session, the choice of backend, the key queue and the tick
// clock. Nothing here knows SDL or real time; the backend of the session supplies them.
#include <cstdio>
#include <cstring>
#include <deque>

#include "graph/platform/interno.h"
#include "graph/platform/plataforma.h"

namespace {

// A VGA-like driver in its 640 x 480 16-colour mode.
constexpr int kDriverVga = 9;
constexpr int kModoVgaAlto = 2;

constexpr int kErroSemJanela = -1;

const PLT_BACKEND* pJanela = nullptr;  // set by PLT_RegistraJanela
bool bHeadless = false;
const PLT_BACKEND* pAtivo = nullptr;
int32_t lT0 = 0;

// Type-ahead: bytes wait here until getch or a line input takes them. Items from 256 up are
// pointer events (plataforma.h), which only the command step takes.
std::deque<uint16_t> vtuFila;
bool bEntradaLinha = false;

const PLT_LADO* pLado = nullptr;

int iCodigoErro = 0;
char vtcErro[256] = "";

}  // namespace

void PLT_PoeLado(const PLT_LADO* p) {
    pLado = p;
}

const PLT_LADO* PLT_Lado() {
    return pLado;
}

void PLT_RegistraBackendJanela(const PLT_BACKEND* pBackend) {
    pJanela = pBackend;
}

const PLT_BACKEND* PLT_BackendAtivo() {
    return pAtivo;
}

void PLT_ColocaTecla(uint8_t uTecla) {
    vtuFila.push_back(uTecla);
}

int PLT_FilaVazia() {
    return vtuFila.empty() ? 1 : 0;
}

uint8_t PLT_TiraTecla() {
    const uint16_t uTecla = vtuFila.front();
    vtuFila.pop_front();
    return static_cast<uint8_t>(uTecla);
}

void PLT_ColocaPonteiro(int iEvento) {
    vtuFila.push_back(static_cast<uint16_t>(iEvento));
}

int PLT_TiraPonteiro() {
    if (vtuFila.empty() || vtuFila.front() < kPLT_Ponteiro) return -1;
    const int iEvento = vtuFila.front();
    vtuFila.pop_front();
    return iEvento;
}

void PLT_PoeNaFrente(const char* pvtcBytes, size_t iTam) {
    for (size_t i = iTam; i-- > 0;) vtuFila.push_front(static_cast<uint8_t>(pvtcBytes[i]));
}

int PLT_EmEntradaLinha() {
    return bEntradaLinha ? 1 : 0;
}

// Kept here rather than in the console so the window backend can see it through backend.h.
void PLT_MarcaEntradaLinha(bool bAtiva) {
    bEntradaLinha = bAtiva;
}

int PLT_PegaMudanca() {
    PLT_AcertaTela();
    const bool bMudou = bPLT_Mudou;
    bPLT_Mudou = false;
    return bMudou ? 1 : 0;
}

namespace {
// What each reader has not taken yet, beside the marks set since the last take by anyone.
uint32_t vtuMarcasLeitor[kPLT_Leitores][kPLT_Largura];
}  // namespace

void PLT_PegaMarcas(int iLeitor, uint32_t (&vtuMarcas)[kPLT_Largura]) {
    PLT_AcertaTela();  // the glyphs and erases still to be stored, with their marks
    // In one pass: this reader gets its own and the new, the other keeps the new for later.
    for (int x = 0; x < kPLT_Largura; ++x) {
        const uint32_t uNovas = vtuPLT_Marcas[x];
        vtuPLT_Marcas[x] = 0;
        for (int i = 0; i < kPLT_Leitores; ++i) vtuMarcasLeitor[i][x] |= uNovas;
        vtuMarcas[x] = vtuMarcasLeitor[iLeitor][x];
        vtuMarcasLeitor[iLeitor][x] = 0;
    }
}

const uint8_t* PLT_TelaColunas() {
    PLT_AcertaTela();  // the glyphs still to be drawn, and the stores still to be made
    return &vtuPLT_Colunas[0][0];
}

void PLT_UsaHeadless() {
    bHeadless = true;
}

void initgraph(int* piDriver, int* piModo, const char* /*pvtcCaminho: no driver files here*/) {
    if (pAtivo != nullptr) {
        // A second start re-enters the mode: the screen and console start again, while the
        // session (its clock, its keys, its window) goes on.
        PLT_ReiniciaDesenho();
        PLT_ReiniciaConsole();
        if (piDriver != nullptr) *piDriver = kDriverVga;
        if (piModo != nullptr) *piModo = kModoVgaAlto;
        return;
    }
    PLT_ReiniciaDesenho();
    PLT_ReiniciaConsole();
    vtuFila.clear();
    bEntradaLinha = false;

    const PLT_BACKEND* pBackend = bHeadless ? &tPLT_Headless : pJanela;
    int iCodigo = kErroSemJanela;
    if (pBackend == nullptr) {
        std::snprintf(vtcErro, sizeof vtcErro, "sem suporte a janela");
    } else {
        vtcErro[0] = '\0';
        iCodigo = pBackend->pfnAbre(vtcErro, sizeof vtcErro);
    }
    if (iCodigo < 0) {
        iCodigoErro = iCodigo;
        if (piDriver != nullptr) *piDriver = iCodigo;
        return;
    }
    pAtivo = pBackend;
    lT0 = pAtivo->pfnT0();
    PLT_LigaFluxos();
    if (piDriver != nullptr) *piDriver = kDriverVga;
    if (piModo != nullptr) *piModo = kModoVgaAlto;
}

void closegraph() {
    if (pAtivo == nullptr) return;
    PLT_DesligaFluxos();
    pAtivo->pfnFecha();
    pAtivo = nullptr;
    vtuFila.clear();
    bEntradaLinha = false;
}

const char* grapherrormsg(int iCodigo) {
    if (iCodigo == iCodigoErro && iCodigo < 0 && vtcErro[0] != '\0') return vtcErro;
    switch (iCodigo) {
        case 0:
            return "sem erro";
        case kErroSemJanela:
            return "sem suporte a janela";
        case -2:
            return "nenhum dispositivo de video";
        case -3:
            return "falha abrindo a janela";
        default:
            return "erro grafico desconhecido";
    }
}

int kbhit() {
    if (pAtivo == nullptr) return 0;
    pAtivo->pfnBombeia();
    return vtuFila.empty() ? 0 : 1;
}

int getch() {
    if (pAtivo == nullptr) return 0;
    if (vtuFila.empty()) pAtivo->pfnBombeia();
    // Nothing can come (script over, window closed): 0, which the run reads as no command.
    for (;;) {
        if (vtuFila.empty() && pAtivo->pfnEsperaTecla() <= 0) return 0;
        if (vtuFila.empty()) return 0;
        // A pointer event is no key: only the command step takes it, before it asks for one.
        if (PLT_TiraPonteiro() < 0) return PLT_TiraTecla();
    }
}

void ftime(timeb* ptHora) {
    if (ptHora == nullptr) return;
    if (pAtivo == nullptr) {
        // No session, no clock.
        ptHora->time = 0;
        ptHora->millitm = 0;
        return;
    }
    *ptHora = PLT_HoraDoTique(pAtivo->pfnLeTique(), lT0);
}

timeb PLT_HoraDoTique(int64_t n, int32_t lT0) {
    // The PC timer runs at 1193182 Hz divided by 65536; its tick reads in whole hundredths,
    // truncated (integer division), so millitm steps by 50 or 60.
    // Split so that no product overflows, however far a paused run has jumped the clock.
    const int64_t h = n / 1193182 * 6553600 + n % 1193182 * 6553600 / 1193182;
    timeb tHora;
    tHora.time = static_cast<int32_t>(static_cast<uint32_t>(lT0 + h / 100));
    tHora.millitm = static_cast<int16_t>(h % 100 * 10);
    return tHora;
}

void PLT_EsperaPausa() {
    if (pAtivo != nullptr && pAtivo->pfnEsperaPausa != nullptr) pAtivo->pfnEsperaPausa();
}

int PLT_FimPedido() {
    const PLT_BACKEND* pBackend = pAtivo;
    if (pBackend == nullptr) pBackend = bHeadless ? &tPLT_Headless : pJanela;
    if (pBackend == nullptr) return 0;
    return pBackend->pfnFim();
}
