// `susp compare`: every config over the same grounds, the figures side by side.
#include "analise/compara.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#if !defined(__wasi__)
#include <system_error>
#include <thread>
#endif

#include "analise/ajuste.h"
#include "analise/compara_partes.h"
#include "analise/paralelo.h"
#include "analise/progresso.h"
#include "analise/saida.h"
#include "analise/utf8.h"
#include "graph/graph.h"
#include "opcoes/opcoes.h"
#include "sfuzzy/sfuzzy.h"

namespace {

// ---- The work ----

// Frames are reported to the progress counter in batches: one shared counter touched by every
// frame of every thread would cost more than the frame.
constexpr int64_t kLoteProgresso = 4096;

// Shared by the units of one CMP_Executa call. The pointers borrow that call's arguments, so they
// hold until it returns, and the workers are done by then. Units write to separate slots of pRes
// and vtbFalhou; lFeitos is the one member that several threads change, hence the atomic.
struct TRABALHO {
    const CMP_PEDIDO* pPedido;
    const RODAS* pRodas;
    CMP_RESULTADO* pRes;
    int64_t lSementes;  // seeds run of each config, from position lPosIni
    int64_t lPosIni;
    // One char per unit rather than vector<bool>, whose packed bits would make neighbouring units
    // on different threads write the same byte.
    std::vector<char> vtbFalhou;  // per unit
    std::atomic<int64_t> lFeitos{0};
};

// State of one running unit, local to RodaUnidade and so free of locks. A null row pointer means
// that row is not recorded.
struct UNIDADE {
    ACUMFIGURAS tAcum;
    std::vector<int16_t>* pvtCarga = nullptr;
    std::vector<int16_t>* pvtRoda = nullptr;
    // Frames seen but not yet added to *plFeitos; below kLoteProgresso after each ObservaQuadro,
    // and the rest is added by RodaUnidade at the end.
    int64_t lPendentes = 0;
    std::atomic<int64_t>* plFeitos = nullptr;
};

// Per-frame observer that RodaUnidade hands to MOT_Simula; pCtx must be the UNIDADE of that same
// unit. It folds the frame into the running figures, so the frames need not be kept unless a row
// is wanted for the picture.
void ObservaQuadro(void* pCtx, const AMOSTRA& a) {
    UNIDADE& u = *static_cast<UNIDADE*>(pCtx);
    FIG_Acumula(u.tAcum, a);
    if (u.pvtCarga) u.pvtCarga->push_back(a.iPosYCarga);
    if (u.pvtRoda) u.pvtRoda->push_back(a.iPosY);
    if (++u.lPendentes == kLoteProgresso) {
        // Relaxed order is enough: the count feeds the progress line and no other data is read on
        // the strength of it. With 5000 frames this runs once, at 4096, and leaves 904 pending.
        u.plFeitos->fetch_add(u.lPendentes, std::memory_order_relaxed);
        u.lPendentes = 0;
    }
}

// Unit i: config i / lSementes on seed i % lSementes. It writes only its own slots.
void RodaUnidade(void* pCtx, int64_t i) {
    TRABALHO& t = *static_cast<TRABALHO*>(pCtx);
    const CMP_PEDIDO& p = *t.pPedido;
    // With lSementes 3 and lPosIni 4, unit 7 is config 2 on seed position 5. lSementes cannot be 0
    // here, since no seeds means no units.
    const size_t iConfig = static_cast<size_t>(i / t.lSementes);
    const size_t iSemente = static_cast<size_t>(t.lPosIni + i % t.lSementes);
    const CMP_CONFIG& c = p.vtConfigs[iConfig];
    CMP_LINHA& tLinha = t.pRes->vtLinhas[iConfig];

    // A private copy, because the seed and the model differ from unit to unit while the request is
    // shared between threads.
    CONFIGMOTOR tConfig = p.tBase;
    tConfig.uSemente = t.pRes->vtSementes[iSemente];
    tConfig.bConvencional = c.bConvencional;
    UNIDADE u;
    u.plFeitos = &t.lFeitos;
    // Rows are taken on the first seed of the whole range, so a slice with lPosIni above 0 records
    // none. Just one unit per config meets this test, and just one in the run also has config 0,
    // so each row has a single writer.
    if (p.bSeries && iSemente == 0) {
        tLinha.vtiSerieCarga.reserve(static_cast<size_t>(p.lQuadros));
        u.pvtCarga = &tLinha.vtiSerieCarga;
        if (iConfig == 0) {
            t.pRes->vtiSerieRoda.reserve(static_cast<size_t>(p.lQuadros));
            u.pvtRoda = &t.pRes->vtiSerieRoda;
        }
    }
    const OBSERVADOR tObs{ObservaQuadro, &u};
    // A failed unit still goes on to store its figures; CMP_Executa sees the mark and returns 1,
    // so they must not be used.
    if (MOT_Simula(tConfig, c.vtiTabela, *t.pRodas, p.lQuadros, nullptr, tObs) != 0) {
        t.vtbFalhou[static_cast<size_t>(i)] = 1;
    }
    // Adds the last partial batch; without it the count would stop short of the total given to
    // PRG_Inicia.
    t.lFeitos.fetch_add(u.lPendentes, std::memory_order_relaxed);
    // The slot was sized before the workers started, so this assignment moves nothing that another
    // thread is using.
    tLinha.vtPorSemente[iSemente] =
        FIG_Resultado(u.tAcum, c.bConvencional ? kFIG_Convencional : kFIG_Fuzzy);
}

// Mean and sample standard deviation over the seeds, in seed order; NaN when any seed's
// figure is undefined. Both are taken about the first seed's value, so a figure that is the
// same on every ground (frames, seconds) comes out as exactly that value with a spread of 0.
void Resume(CMP_LINHA& l) {
    const size_t n = l.vtPorSemente.size();
    l.vtdMedia.assign(static_cast<size_t>(iFIG_Campos), 0.0);
    l.vtdDesvio.assign(static_cast<size_t>(iFIG_Campos), 0.0);
    if (n == 0) return;
    for (int iCampo = 0; iCampo < iFIG_Campos; ++iCampo) {
        const auto pfnValor = vtFIG_Campos[iCampo].pfnValor;
        const double dBase = pfnValor(l.vtPorSemente[0]);
        double dSoma = 0;
        // An undefined figure is NaN and carries through the sum, whether it comes from dBase or
        // from a later seed, which is what makes the mean NaN.
        for (const FIGURAS& f : l.vtPorSemente) dSoma += pfnValor(f) - dBase;
        const double dMediaDif = dSoma / static_cast<double>(n);
        double dQuad = 0;
        for (const FIGURAS& f : l.vtPorSemente) {
            // For 10, 12 and 14 the base is 10, the differences add up to 6 and their mean is 2.
            // The squares are 4, 0 and 4, so the mean is 12 and the spread is sqrt(8 / 2) = 2.
            const double dDif = (pfnValor(f) - dBase) - dMediaDif;
            dQuad += dDif * dDif;
        }
        const double dMedia = dBase + dMediaDif;
        l.vtdMedia[static_cast<size_t>(iCampo)] = dMedia;
        // A single seed gets a spread of 0 here, which avoids dividing by n - 1 = 0.
        l.vtdDesvio[static_cast<size_t>(iCampo)] =
            std::isnan(dMedia) ? dMedia
            : n > 1            ? std::sqrt(dQuad / static_cast<double>(n - 1))
                               : 0.0;
    }
}

// The best mean of each ranked column; ties are all marked, undefined values never. Nothing is
// marked when there is only one config.
void MarcaMelhores(CMP_RESULTADO& r) {
    // Sized and cleared even when nothing will be marked, because the table and JSON writers index
    // vtbMelhor for every field.
    for (CMP_LINHA& l : r.vtLinhas) l.vtbMelhor.assign(static_cast<size_t>(iFIG_Campos), false);
    if (r.vtLinhas.size() < 2) return;
    for (int iCampo = 0; iCampo < iFIG_Campos; ++iCampo) {
        if (!vtFIG_Campos[iCampo].bMenorMelhor) continue;
        const size_t k = static_cast<size_t>(iCampo);
        bool bAchou = false;
        double dMelhor = 0;
        for (const CMP_LINHA& l : r.vtLinhas) {
            const double d = l.vtdMedia[k];
            if (std::isnan(d)) continue;
            if (!bAchou || d < dMelhor) dMelhor = d;
            bAchou = true;
        }
        // Exact equality is right because dMelhor is a copy of one of these means. NaN equals
        // nothing, so undefined means stay unmarked.
        for (CMP_LINHA& l : r.vtLinhas) l.vtbMelhor[k] = bAchou && l.vtdMedia[k] == dMelhor;
    }
}

}  // namespace

// Runs every config on the seed positions lPosIni up to but not including lPosFim, one unit per
// pair, and replaces whatever tRes held. Returns 0, or 1 when any unit failed, in which case tRes
// is incomplete. The means and marks are filled in only when the whole seed range was run.
int CMP_Executa(const CMP_PEDIDO& tPedido, const RODAS& tRodas, CMP_RESULTADO& tRes) {
    tRes = CMP_RESULTADO{};
    // The counter has 64 bits so that a range ending at 4294967295 finishes; a 32-bit one would
    // wrap to 0 and never pass the end.
    for (uint64_t u = tPedido.uSementeIni; u <= tPedido.uSementeFim; ++u) {
        tRes.vtSementes.push_back(static_cast<uint32_t>(u));
    }
    const int64_t lTodas = static_cast<int64_t>(tRes.vtSementes.size());
    // Clamping the end against the already clamped start keeps lSementes from going negative. With
    // 10 seeds, positions 4 to 7 give 3 seeds (4, 5 and 6), and a negative end means up to the
    // last, here 6 seeds.
    const int64_t lPosIni = std::clamp<int64_t>(tPedido.lPosIni, 0, lTodas);
    const int64_t lPosFim =
        tPedido.lPosFim < 0 ? lTodas : std::clamp<int64_t>(tPedido.lPosFim, lPosIni, lTodas);
    const int64_t lSementes = lPosFim - lPosIni;
    tRes.vtLinhas.resize(tPedido.vtConfigs.size());
    for (size_t i = 0; i < tPedido.vtConfigs.size(); ++i) {
        tRes.vtLinhas[i].sNome = tPedido.vtConfigs[i].sNome;
        tRes.vtLinhas[i].iModelo =
            tPedido.vtConfigs[i].bConvencional ? kFIG_Convencional : kFIG_Fuzzy;
        // Sized for the full range even when a slice is run, so a figure's index is its seed's
        // position in vtSementes in either case.
        tRes.vtLinhas[i].vtPorSemente.resize(static_cast<size_t>(lTodas));
    }
    const int64_t lUnidades = lSementes * static_cast<int64_t>(tPedido.vtConfigs.size());

    TRABALHO t;
    t.pPedido = &tPedido;
    t.pRodas = &tRodas;
    t.pRes = &tRes;
    t.lSementes = lSementes;
    t.lPosIni = lPosIni;
    t.vtbFalhou.assign(static_cast<size_t>(lUnidades), 0);

    PROGRESSO tProg;
    // The total is in frames, the unit in which lFeitos counts.
    PRG_Inicia(tProg, "compare", lUnidades * tPedido.lQuadros);
#if defined(__wasi__)
    // No threads in the page's module: the units run here in order, the progress told between
    // them (the page shows it; standard error gets the line only where it is a terminal).
    for (int64_t i = 0; i < lUnidades; ++i) {
        RodaUnidade(&t, i);
        PRG_Mostra(tProg, t.lFeitos.load(std::memory_order_relaxed));
    }
    PRG_Termina(tProg, t.lFeitos.load());
#else
    // The workers run on their own threads and this one only draws the line; where no thread
    // can be started, this one works and draws nothing until the end.
    std::atomic<bool> bFim{false};
    std::thread tTrab;
    // The extra thread is worth starting only when there is a line to draw; otherwise this thread
    // makes the PAR_ParaCada call itself, further down.
    if (tPedido.bProgresso && tProg.bAtivo) {
        try {
            // The lambda captures locals by reference, so the thread must be joined before this
            // function returns. If the constructor throws, the lambda never ran and tTrab stays
            // unjoinable, so the work is done once, by the branch below.
            tTrab = std::thread([&] {
                PAR_ParaCada(lUnidades, tPedido.iJobs, RodaUnidade, &t);
                bFim.store(true);
            });
        } catch (const std::system_error&) {
        }
    }
    if (tTrab.joinable()) {
        // Polls every 50 ms, so the end may be noticed up to about that much late.
        while (!bFim.load()) {
            PRG_Mostra(tProg, t.lFeitos.load(std::memory_order_relaxed));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Destroying a thread that is still joinable would end the program. The join also makes
        // the workers' results visible to this thread before they are read.
        tTrab.join();
    } else {
        PAR_ParaCada(lUnidades, tPedido.iJobs, RodaUnidade, &t);
    }
    if (tPedido.bProgresso && tProg.bAtivo) PRG_Termina(tProg, t.lFeitos.load());
#endif

    // Looked at only after all units have ended, so several failures give a single message.
    for (char b : t.vtbFalhou) {
        if (b) {
            fputs("susp: compare: Faltou memoria gerando chao.\n", stderr);
            return 1;
        }
    }
    // After a slice, the slots of the other seeds still hold initial figures that would spoil the
    // means. vtdMedia, vtdDesvio and vtbMelhor then stay empty until CMP_Resume is called on a
    // result with all its seeds.
    if (lSementes == lTodas) CMP_Resume(tRes);
    return 0;
}

// Call it once vtPorSemente is complete and before any writer below. The means come first because
// MarcaMelhores reads them. It recomputes everything from the per-seed figures, so calling it
// again changes nothing.
void CMP_Resume(CMP_RESULTADO& tRes) {
    for (CMP_LINHA& l : tRes.vtLinhas) Resume(l);
    MarcaMelhores(tRes);
}

// ---- Output ----

namespace {

// A table cell: iSig significant digits in fixed point (at most 4 decimals), whole numbers as
// such, "-" when undefined.
std::string Celula(double d, int iSig) {
    if (std::isnan(d)) return "-";
    if (d == 0) d = 0;  // no "-0"
    char vtc[48];
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        std::snprintf(vtc, sizeof vtc, "%.0f", d);
    } else {
        // The decimals follow from the power of ten. With iSig 4, 123.456 has iMag 2 and prints as
        // 123.5; 12345.6 would need -1 decimals, gets 0 and prints as 12346; 0.01234 would need 5,
        // gets 4 and prints as 0.0123.
        const int iMag = static_cast<int>(std::floor(std::log10(std::fabs(d))));
        const int iDec = std::clamp(iSig - 1 - iMag, 0, 4);
        std::snprintf(vtc, sizeof vtc, "%.*f", iDec, d);
    }
    return vtc;
}

// Names the seeds by their two ends, such as 3-7, or 3 for a single one. This is exact because
// CMP_Executa fills vtSementes with consecutive rising numbers.
std::string Sementes(const CMP_RESULTADO& r) {
    if (r.vtSementes.empty()) return "";
    std::string s = std::to_string(r.vtSementes.front());
    if (r.vtSementes.size() > 1) s += "-" + std::to_string(r.vtSementes.back());
    return s;
}

}  // namespace

// A JSON string of s; bytes that are not UTF-8 become U+FFFD (JSON text is Unicode).
void CMP_EscreveJsonTexto(FILE* pArq, const std::string& sBytes) {
    const std::string s = TXT_Utf8(sBytes);
    fputc('"', pArq);
    // The unsigned type matters: as a signed char, the bytes of a non-ASCII character would be
    // negative, pass the test for control characters and be escaped wrongly.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            fprintf(pArq, "\\%c", c);
        } else if (c < 0x20) {
            fprintf(pArq, "\\u%04x", c);
        } else {
            fputc(c, pArq);
        }
    }
    fputc('"', pArq);
}

// Writes one CSV field. Text with a comma, a quote or a line break goes between quotes with its
// inner quotes doubled, so a"b becomes "a""b"; other text goes out as it is.
void CMP_EscreveCsvTexto(FILE* pArq, const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        fputs(s.c_str(), pArq);
        return;
    }
    fputc('"', pArq);
    for (char c : s) {
        if (c == '"') fputc('"', pArq);
        fputc(c, pArq);
    }
    fputc('"', pArq);
}

namespace {

// Model name for the CSV and JSON outputs, where programs read it, so changing it changes both
// formats.
const char* NomeModelo(int iModelo) {
    return iModelo == kFIG_Convencional ? "conventional" : "fuzzy";
}

}  // namespace

// Order in which the narrow table admits columns, matched by strcmp with pvtcChave; a key that
// matches no field is skipped. The help of --wide spells out the same order, so the two must
// change together.
const char* const vtCMP_Prioridade[] = {
    "load_accel_rms",  "transmissibility", "travel_rms",      "stop_frames", "stop_hits",
    "effort_rms",      "load_row_rms",     "load_accel_peak", "travel_min",  "travel_max",
    "wheel_accel_rms", "wheel_accel_peak", "frames",          "seconds"};
const int iCMP_Prioridade = static_cast<int>(std::size(vtCMP_Prioridade));

// Prints the table for people. r must have been through CMP_Resume, since the means, spreads and
// marks are indexed without a check. Returns 1 if the stream has an error, 0 otherwise.
int CMP_EscreveTabela(FILE* pArq, const CMP_PEDIDO& p, const CMP_RESULTADO& r) {
    const bool bVarias = r.vtSementes.size() > 1;
    fprintf(pArq, "%d quadros por rodada; semente%s %s; velocidade %d; chao %d,%d%s\n", p.lQuadros,
            bVarias ? "s" : "", Sementes(r).c_str(), p.tBase.iDivVel, p.tBase.iChaoMinComp,
            p.tBase.iChaoVertVar, p.tBase.bPlano ? ", plano" : "");
    if (bVarias) {
        fprintf(pArq, "media +- desvio padrao amostral sobre %zu chaos; ", r.vtSementes.size());
    }
    fputs("* = melhor da coluna\n", pArq);

    // The cells first, then the widths.
    const size_t iColunas = static_cast<size_t>(iFIG_Campos) + 1;
    // Row 0 holds the titles and column 0 the names, so column k shows figure k - 1.
    std::vector<std::vector<std::string>> vtCel;
    std::vector<std::string> vtTitulo{"config"};
    for (int i = 0; i < iFIG_Campos; ++i) vtTitulo.push_back(vtFIG_Campos[i].pvtcRotulo);
    vtCel.push_back(vtTitulo);
    for (const CMP_LINHA& l : r.vtLinhas) {
        std::vector<std::string> v{l.sNome};
        for (size_t k = 0; k < static_cast<size_t>(iFIG_Campos); ++k) {
            // A full cell looks like 12.34+-0.56*: the mean with 4 significant digits, the spread
            // with 2, and the mark last, where the width code looks for it.
            std::string s = Celula(l.vtdMedia[k], 4);
            // A spread of exactly 0 (frames, seconds, a figure that never varied) is not shown.
            if (bVarias && !std::isnan(l.vtdMedia[k]) && l.vtdDesvio[k] != 0) {
                s += "+-" + Celula(l.vtdDesvio[k], 2);
            }
            if (l.vtbMelhor[k]) s += "*";
            v.push_back(s);
        }
        vtCel.push_back(v);
    }
    // Names left, numbers right; a mark hangs past its column, so the digits stay aligned.
    std::vector<size_t> vtLarg(iColunas, 0);
    std::vector<bool> vtbMarcas(iColunas, false);
    for (const auto& v : vtCel) {
        for (size_t k = 0; k < iColunas; ++k) {
            // Column 0 is excluded because a config's name may itself end in an asterisk, which is
            // no mark.
            const bool bMarca = k > 0 && !v[k].empty() && v[k].back() == '*';
            vtbMarcas[k] = vtbMarcas[k] || bMarca;
            vtLarg[k] = std::max(vtLarg[k], v[k].size() - (bMarca ? 1 : 0));
        }
    }
    // The columns shown: every one, or as many as keep the line narrow, by priority.
    std::vector<bool> vtbMostra(iColunas, p.bLargo);
    vtbMostra[0] = true;
    if (!p.bLargo) {
        size_t iLarg = vtLarg[0];
        for (int i = 0; i < iCMP_Prioridade; ++i) {
            size_t k = 1;
            while (k < iColunas && std::strcmp(vtFIG_Campos[k - 1].pvtcChave, vtCMP_Prioridade[i]))
                ++k;
            if (k == iColunas) continue;
            const size_t iCol = 2 + vtLarg[k] + (vtbMarcas[k] ? 1 : 0);
            // The first column in the order is shown however long the names are. After that the
            // search stops at the first column that does not fit, instead of trying narrower ones,
            // so what is shown always follows the priority order.
            if (i > 0 && iLarg + iCol > kCMP_Colunas) break;
            iLarg += iCol;
            vtbMostra[k] = true;
        }
        // The names left out, on as many lines as keep it narrow.
        std::string sLinha = "--wide mostra tambem:";
        bool bFora = false;
        for (size_t k = 1; k < iColunas; ++k) {
            if (vtbMostra[k]) continue;
            const std::string s = std::string(bFora ? ", " : " ") + vtCel[0][k];
            // The extra 1 keeps room for the comma that ends a broken line.
            if (sLinha.size() + s.size() + 1 > kCMP_Colunas) {
                fprintf(pArq, "%s,\n", sLinha.c_str());
                // The separator at the front of s is dropped, two characters for ", " and one for
                // " ", and replaced by the indent.
                sLinha = "  " + s.substr(bFora ? 2 : 1);
            } else {
                sLinha += s;
            }
            bFora = true;
        }
        if (bFora) fprintf(pArq, "%s\n", sLinha.c_str());
    }
    for (const auto& v : vtCel) {
        // vtLarg holds the widest cell of the column, so this subtraction cannot go below zero.
        // Widths are counted in bytes.
        std::string sLinha = v[0] + std::string(vtLarg[0] - v[0].size(), ' ');
        for (size_t k = 1; k < iColunas; ++k) {
            if (!vtbMostra[k]) continue;
            const bool bMarca = !v[k].empty() && v[k].back() == '*';
            const size_t iTexto = v[k].size() - (bMarca ? 1 : 0);
            sLinha += "  " + std::string(vtLarg[k] - iTexto, ' ') + v[k];
            // A cell without a mark gets a blank in its place when another cell of the column has
            // one; otherwise the columns to the right would shift.
            if (vtbMarcas[k] && !bMarca) sLinha += ' ';
        }
        while (!sLinha.empty() && sLinha.back() == ' ') sLinha.pop_back();
        fprintf(pArq, "%s\n", sLinha.c_str());
    }
    return ferror(pArq) ? 1 : 0;
}

// Leaves the line open, so the caller ends it and may add columns first. bVarias must agree with
// what CMP_EscreveCsvLinha works out from the seeds, or the header and the rows would differ in
// columns.
void CMP_EscreveCsvCabecalho(FILE* pArq, bool bVarias) {
    fputs("config,model,seeds", pArq);
    for (int i = 0; i < iFIG_Campos; ++i) fprintf(pArq, ",%s", vtFIG_Campos[i].pvtcChave);
    if (bVarias) {
        for (int i = 0; i < iFIG_Campos; ++i)
            fprintf(pArq, ",%s_spread", vtFIG_Campos[i].pvtcChave);
    }
}

// Writes one row in the header's order: name, model, seeds, all the means, then all the spreads if
// there are several seeds. The line is left open here too, and r must have been through
// CMP_Resume.
void CMP_EscreveCsvLinha(FILE* pArq, const CMP_RESULTADO& r, const CMP_LINHA& l) {
    const bool bVarias = r.vtSementes.size() > 1;
    char vtc[48];
    CMP_EscreveCsvTexto(pArq, l.sNome);
    fprintf(pArq, ",%s,%s", NomeModelo(l.iModelo), Sementes(r).c_str());
    for (double d : l.vtdMedia) {
        FIG_FormataNumero(vtc, sizeof vtc, d);
        fprintf(pArq, ",%s", vtc);
    }
    if (bVarias) {
        for (double d : l.vtdDesvio) {
            FIG_FormataNumero(vtc, sizeof vtc, d);
            fprintf(pArq, ",%s", vtc);
        }
    }
}

// The unused request is there so that the signature fits the function pointer that Grava takes.
int CMP_EscreveCsv(FILE* pArq, const CMP_PEDIDO&, const CMP_RESULTADO& r) {
    CMP_EscreveCsvCabecalho(pArq, r.vtSementes.size() > 1);
    fputc('\n', pArq);
    for (const CMP_LINHA& l : r.vtLinhas) {
        CMP_EscreveCsvLinha(pArq, r, l);
        fputc('\n', pArq);
    }
    return ferror(pArq) ? 1 : 0;
}

// Writes the whole result, per-seed figures included. It needs CMP_Resume first, and vtPorSemente
// must be as long as vtSementes, because the two are walked with one index.
int CMP_EscreveJson(FILE* pArq, const CMP_PEDIDO& p, const CMP_RESULTADO& r) {
    const bool bVarias = r.vtSementes.size() > 1;
    // Writes one object with a key per field, taking the value from a function of the field's
    // index. The means, the spreads and the figures of each seed share it and so have the same
    // keys in the same order.
    auto Figuras = [&](const char* pvtcRecuo, auto pfnValor) {
        fputc('{', pArq);
        for (int i = 0; i < iFIG_Campos; ++i) {
            fprintf(pArq, "%s\n%s  \"%s\": ", i == 0 ? "" : ",", pvtcRecuo,
                    vtFIG_Campos[i].pvtcChave);
            FIG_EscreveNumero(pArq, pfnValor(i));
        }
        fprintf(pArq, "\n%s}", pvtcRecuo);
    };
    fprintf(pArq, "{\n  \"frames\": %d,\n  \"speed\": %d,\n  \"ground\": [%d, %d],\n", p.lQuadros,
            p.tBase.iDivVel, p.tBase.iChaoMinComp, p.tBase.iChaoVertVar);
    fprintf(pArq, "  \"flat\": %s,\n  \"seeds\": [", p.tBase.bPlano ? "true" : "false");
    for (size_t i = 0; i < r.vtSementes.size(); ++i) {
        fprintf(pArq, "%s%u", i == 0 ? "" : ", ", r.vtSementes[i]);
    }
    fputs("],\n  \"spread\": \"sample standard deviation over the seeds\",\n  \"configs\": [",
          pArq);
    for (size_t c = 0; c < r.vtLinhas.size(); ++c) {
        const CMP_LINHA& l = r.vtLinhas[c];
        fprintf(pArq, "%s\n    {\n      \"config\": ", c == 0 ? "" : ",");
        CMP_EscreveJsonTexto(pArq, l.sNome);
        fprintf(pArq, ",\n      \"model\": \"%s\",\n      \"best\": [", NomeModelo(l.iModelo));
        bool bPrimeiro = true;
        for (int i = 0; i < iFIG_Campos; ++i) {
            // With a single config nothing is marked, and the list comes out as [].
            if (!l.vtbMelhor[static_cast<size_t>(i)]) continue;
            fprintf(pArq, "%s\"%s\"", bPrimeiro ? "" : ", ", vtFIG_Campos[i].pvtcChave);
            bPrimeiro = false;
        }
        fputs("],\n      \"mean\": ", pArq);
        Figuras("      ", [&](int i) { return l.vtdMedia[static_cast<size_t>(i)]; });
        if (bVarias) {
            fputs(",\n      \"spread\": ", pArq);
            Figuras("      ", [&](int i) { return l.vtdDesvio[static_cast<size_t>(i)]; });
        }
        fputs(",\n      \"per_seed\": [", pArq);
        for (size_t s = 0; s < l.vtPorSemente.size(); ++s) {
            fprintf(pArq, "%s\n        {\"seed\": %u, \"figures\": ", s == 0 ? "" : ",",
                    r.vtSementes[s]);
            const FIGURAS& f = l.vtPorSemente[s];
            Figuras("        ", [&](int i) { return vtFIG_Campos[i].pfnValor(f); });
            fputc('}', pArq);
        }
        fputs("\n      ]\n    }", pArq);
    }
    fputs("\n  ]\n}\n", pArq);
    return ferror(pArq) ? 1 : 0;
}

// ---- The command ----

namespace {

// The text after the options of --help: the figures.
void MaisAjuda(FILE* pArq) {
    fputs(
        "--rules e --conventional nao valem aqui: de o arquivo ou conventional como CONFIG.\n"
        "Os sprites pneu0.bmp e pneu1.bmp vem do diretorio atual e, na falta, da pasta de\n"
        "dados do programa (PREFIXO/share/susp).\n"
        "Indices (y = iPosYCarga, w = iPosY, t = iDifInst/1000 de cada quadro; v e a a partir\n"
        "do 3o quadro; menor e melhor nos marcados com *):\n",
        pArq);
    for (int i = 0; i < iFIG_Campos; ++i) {
        fprintf(pArq, "  %-10s %s%s\n", vtFIG_Campos[i].pvtcRotulo, vtFIG_Campos[i].pvtcSignificado,
                vtFIG_Campos[i].bMenorMelhor ? " *" : "");
    }
    fputs("Saida: 0 feito, 1 falha, 2 uso errado ou arquivo que nao se le nem se escreve.\n", pArq);
}

// The picture's drawer, registered by the program (the pictures read the analysis, never the
// other way round); none: --plot is refused.
CMP_DESENHO tDesenho{};

// Where the entries of vtOpcoes store what they read. The initial values are what holds when an
// option is absent; the help texts repeat some of them, such as 5000 frames, so change both.
struct PARAMS {
    bool bLargo = false;
    OPCOESMOTOR tMotor;
    int32_t lQuadros = 5000;
    OPC_FAIXA tSementes{1, 1};
    int iJobs = 0;
    const char* pvtcCsv = nullptr;
    const char* pvtcJson = nullptr;
    const char* pvtcGrafico = nullptr;
    LOT_FATIA tFatia;
    std::vector<const char*> vtNomes;
};

// --plot: the picture's kind comes from the name.
bool GuardaGrafico(void* pAlvo, const OPC_VALOR& v) {
    // Refusing here rejects a bad name while the options are read, before any simulation. With no
    // drawer registered every name is refused.
    if (!CMP_AceitaGrafico(v.pvtc)) return false;
    static_cast<PARAMS*>(pAlvo)->pvtcGrafico = v.pvtc;
    return true;
}

// The entries are tied to PARAMS by member pointers, so OPC_Le must be given a PARAMS as its
// target, as CMP_Comando does.
const OPC_OPCAO vtOpcoes[] = {
    OPC_Quadros<&PARAMS::lQuadros>("quadros de cada rodada (5000)"),
    OPC_Semente<&PARAMS::tMotor>("um chao: o estado inicial do gerador (1)"),
    OPC_Sementes<&PARAMS::tSementes>(
        "--seeds", "A-B",
        "os chaos das sementes A a B (A-A: um so); cada indice e entao a media\n"
        "sobre eles +- o desvio padrao amostral (divisor n-1); um desvio 0 nao\n"
        "aparece na tabela"),
    OPC_Velocidade<&PARAMS::tMotor>(),
    OPC_Chao<&PARAMS::tMotor>("espaco estavel minimo e variacao vertical do chao (60,10)"),
    OPC_Plano<&PARAMS::tMotor>(),
    OPC_Jobs<&PARAMS::iJobs>("rodadas em paralelo, 0 = uma por processador (0); o resultado\n"
                             "nao muda"),
    OPC_Saida<&PARAMS::pvtcCsv>("--csv", "ARQ", "os mesmos numeros em CSV (uma linha por CONFIG)"),
    OPC_Saida<&PARAMS::pvtcJson>("--json", "ARQ",
                                 "os mesmos numeros em JSON, com os de cada semente"),
    {"--plot", kOPC_Saida, "ARQ", 0, 0,
     "grafico (.png ou .svg): a linha da carga de cada CONFIG sobre o\n"
     "primeiro chao, a da roda, e os indices lado a lado em barras",
     GuardaGrafico, "um arquivo .png ou .svg"},
    OPC_Sinal<&PARAMS::bLargo>("--wide",
                               "a tabela com todas as colunas; sem ela, as que cabem em 100\n"
                               "caracteres, pela ordem aC rms, transm, curso rms, batente,\n"
                               "batidas, esforco, yC rms, aC pico, curso min, curso max, aP rms,\n"
                               "aP pico, quadros, s"),
    OPC_Fatia<&PARAMS::tFatia>("roda so a parte I de N das sementes (de cada CONFIG) e a grava\n"
                               "em --part; --csv, --json e --plot ficam para susp merge"),
    OPC_Parte<&PARAMS::tFatia, &LOT_FATIA::pvtcParte>(
        "a parte de --shard; susp merge PARTE... junta as partes"),
    OPC_Recusa("--rules", "nao vale aqui: de o arquivo ou conventional como CONFIG"),
    OPC_Recusa("--conventional", "nao vale aqui: de o arquivo ou conventional como CONFIG"),
};

}  // namespace

const OPC_COMANDO tCMP_Comando = {
    "compare",
    "[opcoes] CONFIG...",
    "Roda cada CONFIG sobre os mesmos chaos, so a simulacao, e mostra os indices lado a\n"
    "lado: uma linha por CONFIG, uma coluna por indice, * no melhor de cada coluna.\n"
    "CONFIG:\n"
    "  default            a tabela de regras embutida, suspensao fuzzy\n"
    "  conventional       a suspensao convencional\n"
    "  ARQ                um arquivo de regras, suspensao fuzzy; so a tabela conta: o chao\n"
    "                     (espaco e variacao) vem das opcoes abaixo, nunca do arquivo\n"
    "                     (um arquivo chamado default: ./default)",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    "CONFIG (default, conventional ou um arquivo)",
    1,
    OPC_Operandos<&PARAMS::vtNomes>(),
    MaisAjuda,
};

namespace {

// The three outputs over one signature for SAI_Grava.
struct SAIDA {
    // Both pointers are borrowed; the object lives in Grava's frame for the length of the
    // SAI_Grava call.
    const CMP_PEDIDO* pPedido;
    const CMP_RESULTADO* pRes;
    int (*pfn)(FILE*, const CMP_PEDIDO&, const CMP_RESULTADO&);
};

// Adapter with the plain signature SAI_Grava takes; pCtx must point to a SAIDA.
int EscreveSaida(FILE* pArq, const void* pCtx) {
    const SAIDA& s = *static_cast<const SAIDA*>(pCtx);
    return s.pfn(pArq, *s.pPedido, *s.pRes);
}

int Grava(const char* pvtcArq, int (*pfn)(FILE*, const CMP_PEDIDO&, const CMP_RESULTADO&),
          const CMP_PEDIDO& p, const CMP_RESULTADO& r) {
    const SAIDA s{&p, &r, pfn};
    return SAI_Grava(pvtcArq, EscreveSaida, &s);
}

}  // namespace

// Call it before CMP_Comando, whose option reading already consults the drawer. It replaces any
// earlier one and takes no lock.
void CMP_RegistraDesenho(const CMP_DESENHO& t) {
    tDesenho = t;
}

bool CMP_AceitaGrafico(const char* pvtcArq) {
    return tDesenho.pfnAceita && tDesenho.pfnAceita(pvtcArq);
}

namespace {

// The picture of a comparison: the first ground's rows, each config's mean figures and their
// spread over the grounds.
int Desenha(const char* pvtcArq, const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes) {
    // Needs a registered pfnDesenha and a result run with bSeries set, or the rows would be empty.
    // CMP_Comando sets bSeries whenever a picture is asked for.
    ENTRADACOMPARA e;
    char vtc[160];
    const CONFIGMOTOR& b = tPedido.tBase;
    if (tRes.vtSementes.size() > 1) {
        std::snprintf(vtc, sizeof vtc, "sementes %u a %u (linhas da %u), %d quadros",
                      tRes.vtSementes.front(), tRes.vtSementes.back(), tRes.vtSementes.front(),
                      tPedido.lQuadros);
    } else {
        std::snprintf(vtc, sizeof vtc, "semente %u, %d quadros", tPedido.uSementeIni,
                      tPedido.lQuadros);
    }
    e.sTitulo = vtc;
    std::snprintf(vtc, sizeof vtc, ", chao %d,%d%s, velocidade %d", b.iChaoMinComp, b.iChaoVertVar,
                  b.bPlano ? " plano" : "", b.iDivVel);
    e.sTitulo += vtc;
    e.viLinhaRoda = tRes.vtiSerieRoda;
    for (const CMP_LINHA& l : tRes.vtLinhas) {
        CONFIGCOMPARA c;
        c.sNome = l.sNome;
        c.viLinhaCarga = l.vtiSerieCarga;
        c.vdFigura = l.vtdMedia;
        c.vdEspalho = l.vtdDesvio;
        e.vtConfigs.push_back(std::move(c));
    }
    return tDesenho.pfnDesenha(e, pvtcArq) == 0 ? 0 : 1;
}

}  // namespace

// Checks go from cheap to costly: options, slice, rules files, output paths, then the sprites and
// the simulation. Usage errors and unreadable or unwritable files thus end with 2 before any frame
// is run.
int CMP_Comando(int argc, char** argv) {
    PARAMS p;
    OPC_LIDAS tLidas;
    // A result of 0 or more is an exit status to return at once; a negative one means carry on.
    // LOT_Confere below follows the same convention.
    if (const int r = OPC_Le(tCMP_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
    if (tLidas.Dada("--seed") && tLidas.Dada("--seeds")) {
        return OPC_ErroUso(tCMP_Comando, "--seed e --seeds juntos: use um so");
    }
    CMP_PEDIDO tPedido;
    const OPCOESMOTOR& tMotor = p.tMotor;
    tPedido.lQuadros = p.lQuadros;
    tPedido.iJobs = p.iJobs;
    tPedido.bLargo = p.bLargo;
    tPedido.uSementeIni = p.tSementes.uIni;
    tPedido.uSementeFim = p.tSementes.uFim;
    // The two options land in different members, so --seed is turned into a range of one here: 7
    // becomes 7 to 7. With neither, the initial range 1 to 1 stands.
    if (tLidas.Dada("--seed")) tPedido.uSementeIni = tPedido.uSementeFim = tMotor.tConfig.uSemente;
    const char* pvtcCsv = p.pvtcCsv;
    const char* pvtcJson = p.pvtcJson;
    const char* pvtcGrafico = p.pvtcGrafico;
    const std::vector<const char*>& vtNomes = p.vtNomes;
    const LOT_FATIA& tFatia = p.tFatia;
    if (const int r = LOT_Confere(tCMP_Comando, tFatia); r >= 0) return r;
    if (tFatia.iN > 0) {
        // The outputs are the merge's: a share writes its part only.
        pvtcCsv = pvtcJson = pvtcGrafico = nullptr;
    }
    tPedido.tBase = tMotor.tConfig;

    // Every config is read before any work, so a bad file stops the command at once.
    for (const char* pvtcNome : vtNomes) {
        CMP_CONFIG c;
        c.sNome = pvtcNome;
        // The table is filled for every config, so a conventional one also hands MOT_Simula
        // defined values; a rules file then overwrites it.
        std::memcpy(c.vtiTabela, vtiRegras, sizeof c.vtiTabela);  // the built-in table
        if (c.sNome == "conventional") {
            c.bConvencional = true;
        } else if (c.sNome != "default") {
            // The file's ground parameters are not used: every config runs on the same ground.
            int16_t iE = 0, iV = 0;
            if (OPC_CarregaRegrasValidas(pvtcNome, c.vtiTabela, iE, iV) != 0) return 2;
        }
        tPedido.vtConfigs.push_back(c);
    }
    // Tried before the run, so that a long simulation is not lost to a path that cannot be
    // written.
    if ((tFatia.pvtcParte && !SAI_PodeEscrever(tFatia.pvtcParte)) ||
        (pvtcCsv && !SAI_PodeEscrever(pvtcCsv)) || (pvtcJson && !SAI_PodeEscrever(pvtcJson)) ||
        (pvtcGrafico && !SAI_PodeEscrever(pvtcGrafico))) {
        return 2;
    }
    // Rows cost two bytes per frame and config, 10000 bytes for 5000 frames, so they are kept only
    // for the picture. In a slice the picture's name was cleared above, which leaves this false.
    tPedido.bSeries = pvtcGrafico != nullptr;

    RODAS tRodas;
    if (!AJU_CarregaRodas(tRodas)) return 1;
    tPedido.bProgresso = true;
    if (tFatia.iN > 0) {
        const int iFatia = CMP_RodaFatia(tPedido, tFatia, tRodas, LOT_Comando(argc, argv));
        AJU_LiberaRodas(tRodas);
        return iFatia;
    }
    CMP_RESULTADO tRes;
    const int iExec = CMP_Executa(tPedido, tRodas, tRes);
    // Released before the status is tested, so the failing path frees the wheels too.
    AJU_LiberaRodas(tRodas);
    if (iExec != 0) return 1;

    return CMP_EscreveSaidas(tPedido, tRes, pvtcCsv, pvtcJson, pvtcGrafico);
}

// Prints the table, then writes the files whose names are not null. A failed output does not stop
// the next ones; any failure makes the result 1. tRes must have been through CMP_Resume.
int CMP_EscreveSaidas(const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes, const char* pvtcCsv,
                      const char* pvtcJson, const char* pvtcGrafico) {
    int iStatus = 0;
    // The flush brings out errors that buffering would hide until the program ends, so a full disk
    // or a closed pipe is reported here.
    if (CMP_EscreveTabela(stdout, tPedido, tRes) != 0 || std::fflush(stdout) != 0) {
        fprintf(stderr, "susp: saida padrao: %s\n", std::strerror(errno));
        iStatus = 1;
    }
    if (pvtcCsv && Grava(pvtcCsv, CMP_EscreveCsv, tPedido, tRes) != 0) iStatus = 1;
    if (pvtcJson && Grava(pvtcJson, CMP_EscreveJson, tPedido, tRes) != 0) iStatus = 1;
    if (pvtcGrafico && Desenha(pvtcGrafico, tPedido, tRes) != 0) iStatus = 1;
    return iStatus;
}
