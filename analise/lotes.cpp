/*
 * Cuts batch work into shares and carries each share's results through a text file. LOT_Faixa
 * gives a share its units, LOT_EscreveParte writes them out under a fixed header, and
 * LOT_CarregaParte reads such a file back through LOT_LeParte, which checks its shape and both
 * checksums. LOT_ConfereJuntas then decides whether a set of loaded parts covers the whole task.
 * Writer and reader depend on the same line order and the same checksummed text, so a change to
 * one needs the matching change to the other.
 */
#include "analise/lotes.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The blank at the end belongs to the mark: the kind of the part starts right after it, and the
// reader cuts the line at this length.
constexpr const char* kCabeca = "susp-parte ";

}  // namespace

int LOT_Confere(const OPC_COMANDO& c, const LOT_FATIA& f) {
    // Equal truth values mean that both were given or neither was, and only those two cases go on.
    if ((f.iN > 0) == (f.pvtcParte != nullptr)) return -1;
    return OPC_ErroUso(c, "%s",
                       f.iN > 0 ? "--shard pede --part ARQ (onde gravar a parte)"
                                : "--part pede --shard I/N (qual parte rodar)");
}

void LOT_Faixa(int64_t lTotal, int iI, int iN, int64_t& lIni, int64_t& lFim) {
    // The end of one share is the same expression as the start of the next, so shares neither
    // overlap nor leave gaps. With 10 units in 3 shares they are 0..2, 3..5 and 6..9. With 2 units
    // in 3 shares the first gets lIni = lFim = 0 and is empty.
    lIni = (iI - 1) * lTotal / iN;
    lFim = iI * lTotal / iN;
}

const char* LOT_Versao() {
    return pvtcOPC_Versao;
}

uint64_t LOT_Soma(const std::string& s) {
    uint64_t u = 0xcbf29ce484222325ull;
    // Bytes are taken as unsigned: where char is signed, one above 0x7F would be sign-extended and
    // change the sum from one platform to another.
    for (unsigned char c : s) {
        u ^= c;
        u *= 0x100000001b3ull;
    }
    return u;
}

std::string LOT_Linha(const std::string& s) {
    std::string r;
    for (char c : s) {
        // The backslash is escaped too, so that a backslash followed by n in the text itself does
        // not come back as a line break.
        if (c == '\\') {
            r += "\\\\";
        } else if (c == '\n') {
            r += "\\n";
        } else if (c == '\r') {
            r += "\\r";
        } else {
            r += c;
        }
    }
    return r;
}

std::string LOT_DesfazLinha(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            ++i;
            // After a backslash, n and r become line breaks and any other character stands for
            // itself, which covers the doubled backslash. A lone backslash at the very end is
            // kept.
            r += s[i] == 'n' ? '\n' : s[i] == 'r' ? '\r' : s[i];
        } else {
            r += s[i];
        }
    }
    return r;
}

std::string LOT_Comando(int argc, char** argv) {
    std::string s = "susp";
    for (int i = 0; i < argc; ++i) s += std::string(" ") + argv[i];
    return s;
}

std::string LOT_Numero(double d) {
    char vtc[64];
    // These are spelled out because printf may add a sign or a payload to a NaN; strtod reads all
    // three words back.
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    std::snprintf(vtc, sizeof vtc, "%a", d);
    return vtc;
}

int LOT_EscreveParte(FILE* pArq, const LOT_PARTE& p) {
    std::string sDef;
    for (const std::string& s : p.vtDef) sDef += s + "\n";
    // LOT_LeParte finds these fields by line position, so their order is part of the format. The
    // version and options checksum are worked out here, not taken from p. Only the command is
    // escaped: strings in vtDef and vtDados must hold no line break, or one entry would read back
    // as two.
    fprintf(pArq, "%s%s\nversao %s\ncomando %s\nopcoes %016" PRIx64 "\nfatia %d %d\n", kCabeca,
            p.sTipo.c_str(), LOT_Versao(), LOT_Linha(p.sComando).c_str(), LOT_Soma(sDef), p.iI,
            p.iN);
    fprintf(pArq, "unidades %" PRId64 " %" PRId64 "\ndefinicao %zu\n%s", p.lIni, p.lFim,
            p.vtDef.size(), sDef.c_str());
    std::string sDados;
    for (const std::string& s : p.vtDados) sDados += s + "\n";
    fputs(sDados.c_str(), pArq);
    fprintf(pArq, "fim %016" PRIx64 "\n", LOT_Soma(sDados));
    return ferror(pArq) ? 1 : 0;
}

// On false, p may be partly filled; use it only after true.
bool LOT_LeParte(const std::string& sTexto, LOT_PARTE& p, std::string& sErro) {
    std::vector<std::string> vt;
    size_t ix = 0;
    while (ix < sTexto.size()) {
        const size_t ixFim = sTexto.find('\n', ix);
        // The writer ends each line with a line break, so text after the last one means that the
        // file was cut short.
        if (ixFim == std::string::npos) {
            sErro = "parte cortada (a ultima linha nao termina)";
            return false;
        }
        vt.push_back(sTexto.substr(ix, ixFim - ix));
        ix = ixFim + 1;
    }
    // Takes the text after the key on line k; false when that line is absent or starts with
    // another key.
    auto Campo = [&](size_t k, const char* pvtcChave, std::string& s) {
        const std::string sChave = std::string(pvtcChave) + " ";
        if (k >= vt.size() || vt[k].compare(0, sChave.size(), sChave) != 0) return false;
        s = vt[k].substr(sChave.size());
        return true;
    };
    if (vt.empty() || vt[0].compare(0, std::strlen(kCabeca), kCabeca) != 0) {
        sErro = "nao e uma parte de susp compare ou susp tune";
        return false;
    }
    p.sTipo = vt[0].substr(std::strlen(kCabeca));
    std::string sSoma, sFatia, sUnid, sDef;
    if (!Campo(1, "versao", p.sVersao) || !Campo(2, "comando", p.sComando) ||
        !Campo(3, "opcoes", sSoma) || !Campo(4, "fatia", sFatia) || !Campo(5, "unidades", sUnid) ||
        !Campo(6, "definicao", sDef)) {
        sErro = "cabecalho de parte ilegivel";
        return false;
    }
    p.sComando = LOT_DesfazLinha(p.sComando);
    char* pFim = nullptr;
    p.uSoma = std::strtoull(sSoma.c_str(), &pFim, 16);
    long long lA = 0, lB = 0;
    int iDef = 0;
    // A part has 7 header lines, iDef definition lines, any records and the fim line, hence at
    // least iDef + 8 lines: 11 for 3 definitions. This keeps the iterator ranges below inside vt.
    // iDef is tested for a negative value before the cast, which would turn it into a huge count.
    if (std::sscanf(sFatia.c_str(), "%d %d", &p.iI, &p.iN) != 2 ||
        std::sscanf(sUnid.c_str(), "%lld %lld", &lA, &lB) != 2 ||
        std::sscanf(sDef.c_str(), "%d", &iDef) != 1 || iDef < 0 || lA < 0 || lB < lA ||
        static_cast<size_t>(iDef) + 8 > vt.size()) {
        sErro = "cabecalho de parte ilegivel";
        return false;
    }
    p.lIni = lA;
    p.lFim = lB;
    if (vt.back().compare(0, 4, "fim ") != 0) {
        sErro = "parte incompleta (falta a linha fim)";
        return false;
    }
    p.vtDef.assign(vt.begin() + 7, vt.begin() + 7 + iDef);
    p.vtDados.assign(vt.begin() + 7 + iDef, vt.end() - 1);
    // Rebuilt exactly as the writer joined it, with a line break after each line, since the sum
    // covers those too.
    std::string sTextoDef;
    for (const std::string& s : p.vtDef) sTextoDef += s + "\n";
    if (LOT_Soma(sTextoDef) != p.uSoma) {
        sErro = "parte alterada: a soma das opcoes nao confere";
        return false;
    }
    std::string sDados;
    for (const std::string& s : p.vtDados) sDados += s + "\n";
    if (LOT_Soma(sDados) != std::strtoull(vt.back().c_str() + 4, nullptr, 16)) {
        sErro = "parte alterada: a soma dos registros nao confere";
        return false;
    }
    return true;
}

bool LOT_CarregaParte(const char* pvtcArq, LOT_PARTE& p) {
    FILE* pArq = std::fopen(pvtcArq, "rb");
    if (!pArq) {
        fprintf(stderr, "susp: merge: %s: %s\n", pvtcArq, std::strerror(errno));
        return false;
    }
    std::string s;
    char vtc[65536];
    size_t n = 0;
    while ((n = std::fread(vtc, 1, sizeof vtc, pArq)) > 0) s.append(vtc, n);
    const bool bErro = std::ferror(pArq) != 0;
    // Kept now because fclose may change errno before the message is printed.
    const int iErro = errno;
    std::fclose(pArq);
    if (bErro) {
        fprintf(stderr, "susp: merge: %s: %s\n", pvtcArq, std::strerror(iErro));
        return false;
    }
    std::string sErro;
    p.sOrigem = pvtcArq;
    if (!LOT_LeParte(s, p, sErro)) {
        fprintf(stderr, "susp: merge: %s: %s\n", pvtcArq, sErro.c_str());
        return false;
    }
    return true;
}

// Compares each part with the first, then looks for the same share given twice, then walks the
// parts in unit order to find overlaps and gaps.
bool LOT_ConfereJuntas(const std::vector<LOT_PARTE>& vt, int64_t lTotal,
                       const std::function<std::string(int64_t)>& fnNome, std::string& sErro) {
    if (vt.empty()) {
        sErro = "nenhuma parte";
        return false;
    }
    const LOT_PARTE& a = vt[0];
    for (const LOT_PARTE& p : vt) {
        if (p.sVersao != LOT_Versao()) {
            sErro = p.sOrigem + ": parte de outra versao (" + p.sVersao + "; esta e " +
                    LOT_Versao() + ")";
            return false;
        }
        if (p.sTipo != a.sTipo) {
            sErro =
                p.sOrigem + ": parte de susp " + p.sTipo + ", " + a.sOrigem + " de susp " + a.sTipo;
            return false;
        }
        // The lines are compared as well as the sums, so two different tasks whose sums happen to
        // match are still told apart.
        if (p.uSoma != a.uSoma || p.vtDef != a.vtDef) {
            sErro = p.sOrigem + ": parte de outra tarefa: as opcoes diferem das de " + a.sOrigem;
            return false;
        }
        // LOT_LeParte has already required 0 <= lIni <= lFim, so only the upper end is left to
        // test.
        if (p.lFim > lTotal) {
            sErro = p.sOrigem + ": unidades fora da tarefa";
            return false;
        }
    }
    for (size_t x = 0; x < vt.size(); ++x) {
        for (size_t y = 0; y < x; ++y) {
            // This also catches an empty share given twice, which the walk below skips. Shares of
            // different N may mix: over 8 units, 1/2, 3/4 and 4/4 hold 0..3, 4..5 and 6..7 and are
            // accepted.
            if (vt[x].iI == vt[y].iI && vt[x].iN == vt[y].iN) {
                sErro = vt[x].sOrigem + " e " + vt[y].sOrigem + " sao a mesma parte (" +
                        std::to_string(vt[x].iI) + "/" + std::to_string(vt[x].iN) + ")";
                return false;
            }
        }
    }
    std::vector<size_t> vtOrdem(vt.size());
    for (size_t k = 0; k < vt.size(); ++k) vtOrdem[k] = k;
    std::stable_sort(vtOrdem.begin(), vtOrdem.end(), [&](size_t x, size_t y) {
        return vt[x].lIni != vt[y].lIni ? vt[x].lIni < vt[y].lIni : vt[x].lFim < vt[y].lFim;
    });
    // Units below lProxima are covered by the parts walked so far; pAnterior is the last part that
    // held any.
    int64_t lProxima = 0;
    const LOT_PARTE* pAnterior = nullptr;
    for (size_t k : vtOrdem) {
        const LOT_PARTE& p = vt[k];
        if (p.lIni == p.lFim) continue;  // an empty share (more shares than units)
        // pAnterior is set here: lIni is not negative, so lProxima must have moved past 0. That
        // part starts no later than p and ends after p.lIni, so both hold that unit.
        if (p.lIni < lProxima) {
            sErro = p.sOrigem + " e " + pAnterior->sOrigem + " tem ambas " + fnNome(p.lIni) +
                    " (parte repetida?)";
            return false;
        }
        if (p.lIni > lProxima) {
            // The gap is lProxima .. lIni-1. After a part ending at lFim = 3, one starting at 6
            // reports 3 and those up to 5; one starting at 4 names 3 alone.
            sErro = "falta " + fnNome(lProxima) +
                    (p.lIni - 1 > lProxima ? " e as seguintes ate " + fnNome(p.lIni - 1) : "");
            return false;
        }
        lProxima = p.lFim;
        pAnterior = &p;
    }
    if (lProxima < lTotal) {
        sErro = "falta " + fnNome(lProxima) +
                (lTotal - 1 > lProxima ? " e as seguintes ate " + fnNome(lTotal - 1) : "");
        return false;
    }
    return true;
}

std::string LOT_TextoFiguras(const FIGURAS& f) {
    // The three counts come first, then the doubles; LOT_LeFiguras reads by position, so both
    // lists must keep the same order.
    std::string s = std::to_string(f.lQuadros) + " " + std::to_string(f.lQuadrosBatente) + " " +
                    std::to_string(f.lBatidas);
    for (double d : {f.dSegundos, f.dRmsAcelCarga, f.dPicoAcelCarga, f.dRmsAcelRoda,
                     f.dPicoAcelRoda, f.dRmsLinhaCarga, f.dTransmissibilidade, f.dRmsCurso,
                     f.dCursoMin, f.dCursoMax, f.dRmsEsforco}) {
        s += " " + LOT_Numero(d);
    }
    return s;
}

bool LOT_LeFiguras(const char* pvtc, FIGURAS& f) {
    char* p = nullptr;
    long vtl[3];
    for (long& l : vtl) {
        // strtol leaves errno alone on success, so it is cleared to make the test below speak of
        // this call. The explicit range matters where long is wider than 32 bits.
        errno = 0;
        l = std::strtol(pvtc, &p, 10);
        if (p == pvtc || errno != 0 || l < INT32_MIN || l > INT32_MAX) return false;
        pvtc = p;
    }
    f.lQuadros = static_cast<int32_t>(vtl[0]);
    f.lQuadrosBatente = static_cast<int32_t>(vtl[1]);
    f.lBatidas = static_cast<int32_t>(vtl[2]);
    for (double* pd : {&f.dSegundos, &f.dRmsAcelCarga, &f.dPicoAcelCarga, &f.dRmsAcelRoda,
                       &f.dPicoAcelRoda, &f.dRmsLinhaCarga, &f.dTransmissibilidade, &f.dRmsCurso,
                       &f.dCursoMin, &f.dCursoMax, &f.dRmsEsforco}) {
        *pd = std::strtod(pvtc, &p);
        // Only a missing number fails; nan and inf are accepted, as figures can be undefined.
        if (p == pvtc) return false;
        pvtc = p;
    }
    while (*pvtc == ' ') ++pvtc;
    // Anything but blanks after the last figure refuses the record.
    return *pvtc == '\0';
}
