// The inspector beside the demo in the window: its picture, redrawn when the run moved on (a few
// times a second while it runs, at once before a wait), when the table or the pointer changed;
// and the pointer's presses on a rule cell as pointer edits.
#include <chrono>
#include <cstring>

#include "graph/platform/plataforma.h"
#include "inspetor/inspetor.h"

namespace {

// While frames follow each other, a picture at most this often: each costs a few milliseconds.
constexpr auto kIntervalo = std::chrono::milliseconds(250);

struct LADO {
    INSPETOR* pInspetor = nullptr;
    int32_t lDesenhado = -1;  // frames seen when last drawn
    bool bCursorNovo = false;
    std::chrono::steady_clock::time_point tUltimo{};
    PLT_LADO tLado{};
} tLado;

const uint8_t* Imagem(void*, bool bAgora) {
    INSPETOR& t = *tLado.pInspetor;
    if (t.lQuadro == 0) return nullptr;  // nothing to show before the first frame
    const INSPECAO& u = MOT_Inspecao();
    const bool bTabela =
        u.pvtiTabela != nullptr && std::memcmp(t.vtiTabela, u.pvtiTabela, sizeof t.vtiTabela) != 0;
    const auto tAgora = std::chrono::steady_clock::now();
    const bool bQuadros =
        t.lQuadro != tLado.lDesenhado && (bAgora || tAgora - tLado.tUltimo >= kIntervalo);
    if (!bTabela && !bQuadros && !tLado.bCursorNovo) return nullptr;
    INS_Desenha(t);
    tLado.lDesenhado = t.lQuadro;
    tLado.bCursorNovo = false;
    tLado.tUltimo = tAgora;
    return &t.vtuRgb[0][0][0];
}

int Ponteiro(void*, int x, int y, int iBotao) {
    INSPETOR& t = *tLado.pInspetor;
    if (iBotao == 0) {
        if (x != t.xCursor || y != t.yCursor) tLado.bCursorNovo = true;
        t.xCursor = x;
        t.yCursor = y;
        return -1;
    }
    int ixAcel, ixPos;
    if (!INS_CelulaEm(x, y, ixAcel, ixPos)) return -1;
    return PLT_Clique(ixAcel, ixPos, iBotao == 3);
}

}  // namespace

const PLT_LADO* INS_Lado(INSPETOR& t) {
    tLado.pInspetor = &t;
    tLado.lDesenhado = -1;
    tLado.tLado = PLT_LADO{tINS_Leiaute.iLarg, tINS_Leiaute.iAlt, Imagem, Ponteiro, nullptr};
    return &tLado.tLado;
}
