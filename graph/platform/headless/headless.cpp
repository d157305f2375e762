// The scripted backend: no display (the screen stays in memory), a virtual clock and keys
// from an input script.
// What it cannot do: show anything, or take a key that is not in the script. Time passes
// only when the clock is read: each reading is the next tick, so a run that never reads the
// clock never sees a later event. getch on an empty queue takes the next event at once,
// whatever its TICK, and gives 0 when the script is over. A paused run whose next event is
// far away jumps the clock to just before it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graph/platform/backend.h"
#include "graph/platform/plataforma.h"

namespace {

struct EVENTO {
    int64_t lTique;
    std::u16string vtcBytes;  // bytes, and pointer events (from kPLT_Ponteiro up)
};

void Entrega(const EVENTO& t) {
    for (const char16_t c : t.vtcBytes) {
        if (c >= kPLT_Ponteiro) {
            PLT_ColocaPonteiro(c);
        } else {
            PLT_ColocaTecla(static_cast<uint8_t>(c));
        }
    }
}

std::vector<EVENTO> vtEventos;
size_t ixProximo = 0;  // first event not yet delivered
bool bAberto = false;
int64_t lTiqueAtual = 0;     // tick of the last reading; 0 before the first
int64_t lTiqueSeguinte = 0;  // tick the next reading returns

void EntregaVencidos() {
    while (ixProximo < vtEventos.size() && vtEventos[ixProximo].lTique <= lTiqueAtual) {
        Entrega(vtEventos[ixProximo]);
        ++ixProximo;
    }
}

int Abre(char*, size_t) {
    ixProximo = 0;
    lTiqueAtual = 0;
    lTiqueSeguinte = 0;
    bAberto = true;
    return 0;
}

// The script belongs to one session: the next one loads its own.
void Fecha() {
    bAberto = false;
    vtEventos.clear();
    ixProximo = 0;
}

int32_t T0() {
    return lPLT_T0Virtual;
}

int64_t LeTique() {
    lTiqueAtual = lTiqueSeguinte++;
    return lTiqueAtual;
}

void Bombeia() {
    EntregaVencidos();
}

// A waiting reader (line input, getch) takes the following events in order, whatever their
// TICK: it reads no clock, so it cannot let time pass.
int EsperaTecla() {
    EntregaVencidos();
    while (PLT_FilaVazia() && ixProximo < vtEventos.size()) {
        Entrega(vtEventos[ixProximo]);
        ++ixProximo;
    }
    return PLT_FilaVazia() ? 0 : 1;
}

int Fim() {
    if (bAberto) EntregaVencidos();
    return ixProximo >= vtEventos.size() && PLT_FilaVazia() ? 1 : 0;
}

// The paused run reads the clock again and again until the next event is due; every reading
// before the last one changes nothing it can see. So the next reading moves on to the last
// tick before that event's TICK (never back), and a pause of any length costs two readings.
void EsperaPausa() {
    if (!PLT_FilaVazia() || ixProximo >= vtEventos.size()) return;
    const int64_t lUltimoAntes = vtEventos[ixProximo].lTique - 1;
    if (lUltimoAntes > lTiqueSeguinte) lTiqueSeguinte = lUltimoAntes;
}

bool Digito(char c) {
    return c >= '0' && c <= '9';
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The five set names of either input, in set order: a pointer escape names its rule by them.
constexpr const char* kConjuntos[5] = {"NG", "NP", "Z", "PP", "PG"};

int ConjuntoDoNome(const std::string& vtcNome) {
    for (int k = 0; k < 5; ++k) {
        const char* p = kConjuntos[k];
        size_t i = 0;
        while (i < vtcNome.size() && p[i] != '\0' &&
               (vtcNome[i] == p[i] || vtcNome[i] == p[i] - 'A' + 'a')) {
            ++i;
        }
        if (i == vtcNome.size() && p[i] == '\0') return k;
    }
    return -1;
}

// "\c{ACEL,POS,B}" from its "{": the click's code, with i left on the closing brace; -1 when
// malformed.
int LeClique(const std::string& vtcLin, size_t& i) {
    if (i >= vtcLin.size() || vtcLin[i] != '{') return -1;
    const size_t ixFecha = vtcLin.find('}', i);
    if (ixFecha == std::string::npos) return -1;
    const std::string vtcDentro = vtcLin.substr(i + 1, ixFecha - i - 1);
    const size_t ixV1 = vtcDentro.find(',');
    const size_t ixV2 = ixV1 == std::string::npos ? ixV1 : vtcDentro.find(',', ixV1 + 1);
    if (ixV2 == std::string::npos) return -1;
    const int ixAcel = ConjuntoDoNome(vtcDentro.substr(0, ixV1));
    const int ixPos = ConjuntoDoNome(vtcDentro.substr(ixV1 + 1, ixV2 - ixV1 - 1));
    const std::string vtcBotao = vtcDentro.substr(ixV2 + 1);
    if (ixAcel < 0 || ixPos < 0 || (vtcBotao != "1" && vtcBotao != "3")) return -1;
    i = ixFecha;
    return PLT_Clique(ixAcel, ixPos, vtcBotao == "3");
}

// One script line, already without its line feed (and the carriage return before it).
// vtcErro stays empty when the line is good (or ignored).
void LeLinhaRoteiro(const std::string& vtcLin, int64_t lTiqueAnterior, std::vector<EVENTO>& vtSaida,
                    std::string& vtcErro) {
    if (vtcLin.empty() || vtcLin[0] == '#') return;
    if (vtcLin.find_first_not_of(" \t") == std::string::npos) return;
    if (!Digito(vtcLin[0])) {
        vtcErro = "linha malformada: esperado TICK TEXTO";
        return;
    }
    size_t i = 0;
    int64_t lTique = 0;
    for (; i < vtcLin.size() && Digito(vtcLin[i]); ++i) {
        if (lTique > (INT64_MAX / 2 - 9) / 10) {  // far beyond any run, and no overflow later
            vtcErro = "TICK grande demais";
            return;
        }
        lTique = lTique * 10 + (vtcLin[i] - '0');
    }
    if (i < vtcLin.size() && vtcLin[i] != ' ') {
        vtcErro = "linha malformada: esperado um espaco depois do TICK";
        return;
    }
    if (lTique < lTiqueAnterior) {
        vtcErro = "TICK decrescente (" + std::to_string(lTique) + " depois de " +
                  std::to_string(lTiqueAnterior) + ")";
        return;
    }
    EVENTO tEvento{lTique, {}};
    // The text starts after exactly one space; any further blanks belong to it.
    for (++i; i < vtcLin.size(); ++i) {
        if (vtcLin[i] != '\\') {
            tEvento.vtcBytes.push_back(static_cast<unsigned char>(vtcLin[i]));
            continue;
        }
        if (++i >= vtcLin.size()) {
            vtcErro = "escape incompleto no fim da linha";
            return;
        }
        switch (vtcLin[i]) {
            case 'n':
                tEvento.vtcBytes.push_back('\n');
                break;
            case 'r':
                tEvento.vtcBytes.push_back('\r');
                break;
            case 't':
                tEvento.vtcBytes.push_back('\t');
                break;
            case '\\':
                tEvento.vtcBytes.push_back('\\');
                break;
            case '0':
                tEvento.vtcBytes.push_back(u'\0');
                break;
            case 'x': {
                const int iAlto = i + 1 < vtcLin.size() ? ValorHex(vtcLin[i + 1]) : -1;
                const int iBaixo = i + 2 < vtcLin.size() ? ValorHex(vtcLin[i + 2]) : -1;
                if (iAlto < 0 || iBaixo < 0) {
                    vtcErro = "escape \\x sem dois digitos hexadecimais";
                    return;
                }
                tEvento.vtcBytes.push_back(static_cast<char16_t>(iAlto * 16 + iBaixo));
                i += 2;
                break;
            }
            case 'c': {
                ++i;
                const int iClique = LeClique(vtcLin, i);
                if (iClique < 0) {
                    vtcErro =
                        "escape \\c malformado: esperado \\c{ACEL,POS,B} (conjuntos NG NP "
                        "Z PP PG, botao 1 ou 3)";
                    return;
                }
                tEvento.vtcBytes.push_back(static_cast<char16_t>(iClique));
                break;
            }
            case 'z':
                tEvento.vtcBytes.push_back(static_cast<char16_t>(kPLT_Desfaz));
                break;
            default:
                vtcErro.assign("escape desconhecido \\").push_back(vtcLin[i]);
                return;
        }
    }
    vtSaida.push_back(std::move(tEvento));
}

bool LeTudo(const char* pvtcArq, std::string& vtcTexto) {
    if (std::strcmp(pvtcArq, "-") == 0) {
        // The process's own standard input, also while the console has taken stdin.
        char vtcBloco[4096];
        for (;;) {
            const ssize_t iLido = ::read(STDIN_FILENO, vtcBloco, sizeof vtcBloco);
            if (iLido < 0 && errno == EINTR) continue;
            if (iLido < 0) return false;
            if (iLido == 0) return true;
            vtcTexto.append(vtcBloco, static_cast<size_t>(iLido));
        }
    }
    FILE* pArq = std::fopen(pvtcArq, "rb");
    if (pArq == nullptr) return false;
    char vtcBloco[4096];
    size_t iLido;
    while ((iLido = std::fread(vtcBloco, 1, sizeof vtcBloco, pArq)) > 0) {
        vtcTexto.append(vtcBloco, iLido);
    }
    const bool bOk = std::ferror(pArq) == 0;
    std::fclose(pArq);
    return bOk;
}

}  // namespace

const PLT_BACKEND tPLT_Headless = {Abre,    Fecha,       T0,  LeTique,
                                   Bombeia, EsperaTecla, Fim, EsperaPausa};

int PLT_CarregaRoteiro(const char* pvtcArq) {
    vtEventos.clear();
    ixProximo = 0;
    if (pvtcArq == nullptr) return 1;
    std::string vtcTexto;
    if (!LeTudo(pvtcArq, vtcTexto)) {
        std::fprintf(stderr, "%s: %s\n", pvtcArq, std::strerror(errno));
        return 1;
    }
    std::vector<EVENTO> vtLidos;
    size_t ixInicio = 0;
    for (int iNumLinha = 1; ixInicio < vtcTexto.size(); ++iNumLinha) {
        const size_t ixFim = vtcTexto.find('\n', ixInicio);
        std::string vtcLin;
        if (ixFim == std::string::npos) {
            vtcLin = vtcTexto.substr(ixInicio);  // last line without a line feed
            ixInicio = vtcTexto.size();
        } else {
            vtcLin = vtcTexto.substr(ixInicio, ixFim - ixInicio);
            ixInicio = ixFim + 1;
            if (!vtcLin.empty() && vtcLin.back() == '\r') vtcLin.pop_back();
        }
        std::string vtcErro;
        LeLinhaRoteiro(vtcLin, vtLidos.empty() ? 0 : vtLidos.back().lTique, vtLidos, vtcErro);
        if (!vtcErro.empty()) {
            std::fprintf(stderr, "%s:%d: %s\n", pvtcArq, iNumLinha, vtcErro.c_str());
            return 1;
        }
    }
    vtEventos = std::move(vtLidos);
    return 0;
}
