// The evaluator: a reader takes lines from standard input as they come, workers run their
// units (one table on one ground) from one queue on --jobs threads, and this thread writes
// each answer, flushed, as soon as it and every answer before it are done, in input order.
#include "analise/avalia.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#if !defined(__wasi__)
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

#include "analise/ajuste_interno.h"
#include "analise/compara.h"
#include "analise/paralelo.h"
#include "opcoes/opcoes.h"

namespace {

#if defined(__wasi__)
// The page's module has one thread: no reader and no workers are started, so the writer's loop
// reads each line and runs its units itself and never waits; the lock is then nothing.
struct TRAVA {
    void lock() {}
    void unlock() {}
};
struct ESPERA {
    void notify_one() {}
    void notify_all() {}
    template <typename G>
    void wait(G&) {}
    template <typename G, typename P>
    void wait(G&, P) {}
};
template <typename T>
struct GUARDA {
    explicit GUARDA(T&) {}
};
template <typename T>
struct UNICA {
    explicit UNICA(T&) {}
    void lock() {}
    void unlock() {}
};
struct FIO {
    // This constant false is what sends the loop of AVA_Comando to read lines itself and skips the
    // join at the end.
    bool joinable() const { return false; }
    void join() {}
};
#else
using TRAVA = std::mutex;
using ESPERA = std::condition_variable;
template <typename T>
using GUARDA = std::lock_guard<T>;
// Unlike the guard above, this one can be released and taken again, as waiting on a condition and
// the writer's loop both require.
template <typename T>
using UNICA = std::unique_lock<T>;
using FIO = std::thread;
#endif

// One input line and its answer.
struct PEDIDO {
    long lLinha = 0;
    TABELA t{};
    std::string sErro;  // not empty: a line that did not read
    // Gets its full size before any unit is queued, so workers can write to their own slots
    // without the vector moving.
    std::vector<FIGURAS> vtFig;
    int iFaltam = 0;  // units not yet done
};

// Shared by the reader, the workers and the writer. The settings in the first group are complete
// before the first thread starts and are only read afterwards; the second group, and the iFaltam
// of each request, change under m. A line travels from LeUma into vtPedidos and, one entry per
// ground, into vtUnidades; Roda takes the count down, and the writer removes the front request
// once it reaches 0.
struct ESTADO {
    CONFIGMOTOR tBase;
    uint32_t uIni = 1, uFim = 1;
    int32_t lQuadros = 5000;
    RODAS tRodas;
    bool bJson = false;

    TRAVA m;
    ESPERA cvTrabalho, cvResposta;
    // The queue owns the requests while the units hold plain pointers to them. A request leaves
    // only when its iFaltam is 0, so no waiting unit still points to it.
    std::deque<std::unique_ptr<PEDIDO>> vtPedidos;   // from the first not yet written
    long lPrimeiro = 0;                              // the line number of vtPedidos.front()
    std::deque<std::pair<PEDIDO*, int>> vtUnidades;  // (table, ground) not yet taken
    // The first is set when input ends, the second by the writer to dismiss the workers, the third
    // by Roda when a simulation fails.
    bool bFimEntrada = false, bFimTrabalho = false, bSemMemoria = false;
};

// The input as it is read: the buffer of getline and the lines so far.
struct ENTRADA {
    char* pvtc = nullptr;
    size_t iCap = 0;
    long lLinha = 0;
    // getline allocates and enlarges the buffer with malloc, so it goes back through free.
    ~ENTRADA() { std::free(pvtc); }
};

// Reads one line and queues its request and units; false at the end of the input (then noted).
bool LeUma(ESTADO& e, ENTRADA& tEnt) {
    const int iChaos = static_cast<int>(e.uFim - e.uIni + 1);
    // Read outside the lock: while this blocks on input, the workers and the writer go on. A read
    // error also gives a negative count and is treated as the end of the input.
    const ssize_t n = getline(&tEnt.pvtc, &tEnt.iCap, stdin);
    if (n < 0) {
        GUARDA<TRAVA> g(e.m);
        e.bFimEntrada = true;
        e.cvTrabalho.notify_all();
        e.cvResposta.notify_one();
        return false;
    }
    // The length from getline is used and both line endings are stripped; a last line without one
    // counts as well.
    std::string s(tEnt.pvtc, static_cast<size_t>(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    auto p = std::make_unique<PEDIDO>();
    // Counted before parsing, so an unreadable line keeps its number and still gets an answer.
    p->lLinha = ++tEnt.lLinha;
    if (!AVA_LeTabela(s, p->t, p->sErro)) {
        fprintf(stderr, "susp: eval: linha %ld: %s\n", tEnt.lLinha, p->sErro.c_str());
    } else {
        // Set before the request is queued. An unreadable line keeps iFaltam at 0 and is therefore
        // ready to be answered at once.
        p->vtFig.resize(static_cast<size_t>(iChaos));
        p->iFaltam = iChaos;
    }
    GUARDA<TRAVA> g(e.m);
    if (p->sErro.empty()) {
        // Must come before the move below, which empties p; the request itself stays at the same
        // address, so these pointers remain good.
        for (int k = 0; k < iChaos; ++k) e.vtUnidades.emplace_back(p.get(), k);
    }
    e.vtPedidos.push_back(std::move(p));
    e.cvTrabalho.notify_all();
    e.cvResposta.notify_one();
    return true;
}

#if !defined(__wasi__)
void Le(ESTADO& e) {
    ENTRADA tEnt;
    while (LeUma(e, tEnt)) {
    }
}
#endif

void AcumulaFig(void* pCtx, const AMOSTRA& a) {
    FIG_Acumula(*static_cast<ACUMFIGURAS*>(pCtx), a);
}

// One unit (a table on one ground), taken from the queue under the lock.
void Roda(ESTADO& e, std::pair<PEDIDO*, int> u) {
    CONFIGMOTOR tConfig = e.tBase;
    // With uIni = 5, ground 2 is seed 7; slot k of vtFig therefore belongs to seed uIni + k.
    tConfig.uSemente = e.uIni + static_cast<uint32_t>(u.second);
    ACUMFIGURAS tAcum;
    const OBSERVADOR tObs{AcumulaFig, &tAcum};
    const bool bFalhou =
        MOT_Simula(tConfig, u.first->t.vti, e.tRodas, e.lQuadros, nullptr, tObs) != 0;
    // Only this unit's slot is written; the count is the lock's.
    u.first->vtFig[static_cast<size_t>(u.second)] = FIG_Resultado(tAcum, kFIG_Fuzzy);
    GUARDA<TRAVA> g(e.m);
    // Set under the same lock as the count, so the writer cannot find a request complete without
    // also seeing that one of its units failed.
    e.bSemMemoria = e.bSemMemoria || bFalhou;
    // The last use of the request here: once the count is 0 and the lock released, the writer may
    // take and destroy it.
    if (--u.first->iFaltam == 0) e.cvResposta.notify_one();
}

#if !defined(__wasi__)
// Takes one unit at a time and simulates with the lock released. A worker leaves only when told to
// and with nothing left in the queue.
void Trabalha(ESTADO& e) {
    for (;;) {
        std::pair<PEDIDO*, int> u;
        {
            UNICA<TRAVA> g(e.m);
            // The condition is tested again after each wake, because another worker may already
            // have taken the unit that was announced.
            e.cvTrabalho.wait(g, [&] { return !e.vtUnidades.empty() || e.bFimTrabalho; });
            if (e.vtUnidades.empty()) return;
            u = e.vtUnidades.front();
            e.vtUnidades.pop_front();
        }
        Roda(e, u);
    }
}
#endif

// Called by the writer without the lock: the request is already out of the queue and its units are
// done.
void Responde(const ESTADO& e, const PEDIDO& p) {
    CMP_RESULTADO r;
    // The counter has 64 bits because a 32-bit one would wrap to 0 after seed 4294967295 and never
    // pass uFim.
    for (uint64_t u = e.uIni; u <= e.uFim; ++u) r.vtSementes.push_back(static_cast<uint32_t>(u));
    const bool bVarias = r.vtSementes.size() > 1;
    // With several seeds each index appears twice, first as mean and then as spread. The header in
    // AVA_Comando makes the same choice from uFim > uIni, and both must agree.
    const size_t iCampos = static_cast<size_t>(iFIG_Campos) * (bVarias ? 2 : 1);
    if (!p.sErro.empty()) {
        if (e.bJson) {
            printf("{\"config\": %ld, \"model\": null, \"seeds\": null", p.lLinha);
            for (size_t k = 0; k < iCampos; ++k) {
                printf(", \"%s%s\": null", vtFIG_Campos[k % iFIG_Campos].pvtcChave,
                       k >= static_cast<size_t>(iFIG_Campos) ? "_spread" : "");
            }
            fputs(", \"error\": ", stdout);
            CMP_EscreveJsonTexto(stdout, p.sErro);
            fputs("}\n", stdout);
        } else {
            // Keeps the shape of a good row: the number, two empty columns, iCampos empty ones,
            // then the message.
            printf("%ld,,", p.lLinha);
            for (size_t k = 0; k < iCampos; ++k) fputc(',', stdout);
            fputc(',', stdout);
            CMP_EscreveCsvTexto(stdout, p.sErro);
            fputc('\n', stdout);
        }
        return;
    }
    CMP_LINHA l;
    l.sNome = std::to_string(p.lLinha);
    // A result with a single line is enough for CMP_Resume to work out means and spreads; the
    // figures are already in the order of vtSementes.
    l.vtPorSemente = p.vtFig;
    r.vtLinhas.push_back(l);
    CMP_Resume(r);
    const CMP_LINHA& tL = r.vtLinhas[0];
    if (!e.bJson) {
        CMP_EscreveCsvLinha(stdout, r, tL);
        // Ends the row with an empty error column, to match the header.
        fputs(",\n", stdout);
        return;
    }
    printf("{\"config\": %ld, \"model\": \"fuzzy\", \"seeds\": \"%u", p.lLinha, e.uIni);
    if (bVarias) printf("-%u", e.uFim);
    fputc('"', stdout);
    // The first iFIG_Campos rounds print means, the second set the spreads of the same indices,
    // found again by the remainder.
    for (size_t k = 0; k < iCampos; ++k) {
        const size_t i = k % static_cast<size_t>(iFIG_Campos);
        const bool bDesvio = k >= static_cast<size_t>(iFIG_Campos);
        printf(", \"%s%s\": ", vtFIG_Campos[i].pvtcChave, bDesvio ? "_spread" : "");
        FIG_EscreveNumero(stdout, bDesvio ? tL.vtdDesvio[i] : tL.vtdMedia[i]);
    }
    fputs(", \"error\": null}\n", stdout);
}

void MaisAjuda(FILE* pArq) {
    fputs(
        "Linha: 25 algarismos de 0 a 4 (a tabela linha a linha, como no arquivo de regras), ou\n"
        "as seis linhas de um arquivo de regras separadas por ';' (o chao do arquivo nao conta).\n"
        "Uma linha que nao se le: mensagem na saida de erro e resposta com os indices vazios e a\n"
        "ultima coluna, error, com o motivo; as outras seguem.\n"
        "Saida: 0 feito, 1 falha, 2 uso errado.\n",
        pArq);
}

// These defaults are also written out in the help texts below, so both must change together. A job
// count of 0 is replaced by PAR_Nucleos in AVA_Comando.
struct PARAMS {
    OPCOESMOTOR tMotor;
    int32_t lQuadros = 5000;
    OPC_FAIXA tSementes{1, 1};
    int iJobs = 0;
    bool bJson = false;
};

// --seed fills the motor options while --seeds fills tSementes; AVA_Comando refuses both together
// and turns the first into a range of one.
const OPC_OPCAO vtOpcoes[] = {
    OPC_Quadros<&PARAMS::lQuadros>("quadros de cada rodada (5000)"),
    OPC_Semente<&PARAMS::tMotor>("um chao: o estado inicial do gerador (1)"),
    OPC_Sementes<&PARAMS::tSementes>("--seeds", "A-B",
                                     "os chaos das sementes A a B: media e desvio de cada indice"),
    OPC_Velocidade<&PARAMS::tMotor>(),
    OPC_Chao<&PARAMS::tMotor>("espaco estavel minimo e variacao vertical do chao (60,10)"),
    OPC_Plano<&PARAMS::tMotor>(),
    OPC_Jobs<&PARAMS::iJobs>("threads, 0 = uma por processador (0); o resultado nao muda"),
    OPC_Sinal<&PARAMS::bJson>("--json", "uma linha JSON por tabela, com as chaves do CSV"),
    OPC_Recusa("--rules", "nao vale aqui: as tabelas vem da entrada padrao"),
    OPC_Recusa("--conventional", "nao vale aqui: as tabelas vem da entrada padrao"),
};

}  // namespace

// A ';' anywhere selects the six-line form, otherwise 25 digits are expected. sErro is written
// whenever the result is false, and LeUma relies on that: an empty sErro means a table was read.
// On false t may be partly filled.
bool AVA_LeTabela(const std::string& sLinha, TABELA& t, std::string& sErro) {
    std::string s = sLinha;
    if (s.find(';') == std::string::npos) {
        // 25 digits, blanks around them allowed.
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        size_t ix = s.find_first_not_of(" \t");
        s = ix == std::string::npos ? "" : s.substr(ix);
        if (s.size() != 25 || !AJU_LeDigitos(s.c_str(), t)) {
            sErro = s.empty() ? "linha vazia: esperava 25 algarismos de 0 a 4"
                              : "esperava 25 algarismos de 0 a 4 ou as seis linhas de um "
                                "arquivo de regras separadas por ';'";
            return false;
        }
        return true;
    }
    std::vector<std::string> vtPartes;
    size_t ix = 0;
    for (;;) {
        const size_t ixFim = s.find(';', ix);
        vtPartes.push_back(s.substr(ix, ixFim == std::string::npos ? ixFim : ixFim - ix));
        if (ixFim == std::string::npos) break;
        ix = ixFim + 1;
    }
    // One blank piece after the sixth line is dropped, so "...;60 10;" reads like "...;60 10".
    if (vtPartes.size() == 7 && vtPartes.back().find_first_not_of(" \t") == std::string::npos) {
        vtPartes.pop_back();  // a ';' after the last line
    }
    if (vtPartes.size() != 6) {
        sErro = "um arquivo de regras tem seis linhas: " + std::to_string(vtPartes.size()) +
                " separadas por ';'";
        return false;
    }
    for (size_t k = 0; k < 6; ++k) {
        const char* p = vtPartes[k].c_str();
        // Five lines of five rules, then the two ground values, which must be integers but are not
        // stored.
        const int iValores = k < 5 ? 5 : 2;
        for (int j = 0; j < iValores; ++j) {
            char* pFim = nullptr;
            errno = 0;
            const long v = std::strtol(p, &pFim, 10);
            // No progress means there was no number; errno catches one too large for long.
            if (pFim == p || errno != 0) {
                sErro = "linha " + std::to_string(k + 1) + " do arquivo de regras: esperava " +
                        std::to_string(iValores) + " inteiros";
                return false;
            }
            // Tested before the narrowing below, where 65537 would otherwise turn into 1.
            if (k < 5 && (v < 0 || v > 4)) {
                sErro = "regra " + std::to_string(k + 1) + "," + std::to_string(j + 1) + " = " +
                        std::to_string(v) + " fora de 0 a 4";
                return false;
            }
            if (k < 5) t.vti[k][j] = static_cast<int16_t>(v);
            p = pFim;
        }
        while (*p == ' ' || *p == '\t') ++p;
        // Only blanks may follow the expected values, so a rule line with six numbers is refused.
        if (*p != '\0') {
            sErro = "linha " + std::to_string(k + 1) + " do arquivo de regras: sobra texto";
            return false;
        }
    }
    return true;
}

const OPC_COMANDO tAVA_Comando = {
    "eval",
    "[opcoes] < TABELAS",
    "Le tabelas de regras da entrada padrao, uma por linha, e escreve para cada uma os\n"
    "indices nos mesmos chaos, com as colunas e os numeros de susp compare --csv (config =\n"
    "o numero da linha), cada resposta assim que ela e as anteriores ficam prontas.",
    vtOpcoes,
    OPC_Conta(vtOpcoes),
    nullptr,
    0,
    nullptr,
    MaisAjuda,
};

// Loads the wheels, writes the header, starts the threads, then stays in the writing loop until
// the input is used up or something fails. Afterwards it dismisses the workers, and the exit
// depends on whether a reader might still be waiting for input.
int AVA_Comando(int argc, char** argv) {
    ESTADO e;
    PARAMS p;
    OPC_LIDAS tLidas;
    if (const int r = OPC_Le(tAVA_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
    if (tLidas.Dada("--seed") && tLidas.Dada("--seeds")) {
        return OPC_ErroUso(tAVA_Comando, "--seed e --seeds juntos: use um so");
    }
    const OPCOESMOTOR& tMotor = p.tMotor;
    e.lQuadros = p.lQuadros;
    e.bJson = p.bJson;
    e.uIni = p.tSementes.uIni;
    e.uFim = p.tSementes.uFim;
    if (tLidas.Dada("--seed")) e.uIni = e.uFim = tMotor.tConfig.uSemente;
    int iJobs = p.iJobs;
    e.tBase = tMotor.tConfig;
    // The figures are always taken as fuzzy in Roda, so the base must not select the conventional
    // model.
    e.tBase.bConvencional = false;
    if (!AJU_CarregaRodas(e.tRodas)) return 1;
    if (iJobs <= 0) iJobs = PAR_Nucleos();

    if (!e.bJson) {
        CMP_EscreveCsvCabecalho(stdout, e.uFim > e.uIni);
        fputs(",error\n", stdout);
        // Lets a program that reads through a pipe see the header before it sends its first table.
        std::fflush(stdout);
    }
    // The threads that can be had (a process limit may refuse them): without a reader this
    // thread reads a line whenever every answer before it is written, and without workers it
    // runs the units itself while it waits.
    FIO tLeitor;
    std::vector<FIO> vtTrab;
#if !defined(__wasi__)
    try {
        tLeitor = std::thread(Le, std::ref(e));
    } catch (const std::system_error&) {
    }
    for (int j = 0; j < iJobs; ++j) {
        try {
            vtTrab.emplace_back(Trabalha, std::ref(e));
        } catch (const std::system_error&) {
            // The workers already started are kept; the first refusal only ends the attempt to get
            // more.
            break;
        }
    }
#endif
    ENTRADA tEnt;
    int iStatus = 0;
    for (;;) {
        // Hides the options of the same name; from here p is the request being answered.
        std::unique_ptr<PEDIDO> p;
        {
            UNICA<TRAVA> g(e.m);
            for (;;) {
                // Only the front is examined, which keeps the answers in input order even when
                // later tables finish first.
                if (!e.vtPedidos.empty() && e.vtPedidos.front()->iFaltam == 0) break;
                if (e.vtPedidos.empty() && e.bFimEntrada) break;
                if (!tLeitor.joinable() && e.vtPedidos.empty()) {
                    // LeUma takes the same lock, so keeping it here would block this thread on
                    // itself; Roda below needs the same.
                    g.unlock();
                    LeUma(e, tEnt);
                    g.lock();
                } else if (vtTrab.empty() && !e.vtUnidades.empty()) {
                    const std::pair<PEDIDO*, int> u = e.vtUnidades.front();
                    e.vtUnidades.pop_front();
                    g.unlock();
                    Roda(e, u);
                    g.lock();
                } else {
                    // No condition is given because the loop around it tests everything again
                    // after each wake.
                    e.cvResposta.wait(g);
                }
            }
            // The inner loop ends with an empty queue only at the end of the input.
            if (e.vtPedidos.empty()) break;
            p = std::move(e.vtPedidos.front());
            e.vtPedidos.pop_front();
            // The request just taken goes unanswered: its figures may come from a failed
            // simulation.
            if (e.bSemMemoria) break;
        }
        Responde(e, *p);
        if (std::fflush(stdout) != 0) {
            fprintf(stderr, "susp: eval: saida padrao: %s\n", std::strerror(errno));
            iStatus = 1;
            break;
        }
    }
    {
        // The flag is set under the lock so that a worker between its test and its sleep cannot
        // miss it. Clearing the queue spares the remaining units after a failure; each worker
        // finishes only the one in hand.
        GUARDA<TRAVA> g(e.m);
        e.bFimTrabalho = true;
        e.vtUnidades.clear();
        e.cvTrabalho.notify_all();
    }
    // Once the workers have ended, bSemMemoria can be read below without the lock.
    for (FIO& t : vtTrab) t.join();
    if (e.bSemMemoria) {
        fputs("susp: eval: Faltou memoria gerando chao.\n", stderr);
        iStatus = 1;
    }
    if (iStatus != 0) {
        // The reader may be blocked on a line that will never come: leave without it.
        AJU_LiberaRodas(e.tRodas);
        std::fflush(stderr);
        // No destructors run here: that of a thread still joinable would end the program through
        // std::terminate. Hence also the explicit flush before it.
        std::_Exit(iStatus);
    }
    // The loop ended because the reader noted the end of the input, so this join does not wait for
    // another line.
    if (tLeitor.joinable()) tLeitor.join();
    AJU_LiberaRodas(e.tRodas);
    return iStatus;
}
