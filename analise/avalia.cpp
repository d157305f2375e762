// The evaluator: a reader takes lines from standard input as they come, workers run their
// units (one table on one ground) from one queue on --jobs threads, and this thread writes
// each answer, flushed, as soon as it and every answer before it are done, in input order.
#include "analise/avalia.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "analise/ajuste_interno.h"
#include "analise/compara.h"
#include "analise/paralelo.h"
#include "susp/opcoes.h"

namespace {

void Uso(FILE* pArq) {
    fputs(
        "Uso: susp eval [opcoes] < TABELAS\n"
        "Le tabelas de regras da entrada padrao, uma por linha, e escreve para cada uma os\n"
        "indices nos mesmos chaos, com as colunas e os numeros de susp compare --csv (config =\n"
        "o numero da linha), cada resposta assim que ela e as anteriores ficam prontas.\n"
        "Linha: 25 algarismos de 0 a 4 (a tabela linha a linha, como no arquivo de regras), ou\n"
        "as seis linhas de um arquivo de regras separadas por ';' (o chao do arquivo nao conta).\n"
        "Uma linha que nao se le: mensagem na saida de erro e resposta com os indices vazios e a\n"
        "ultima coluna, error, com o motivo; as outras seguem.\n"
        "Opcoes:\n"
        "  --frames N         quadros de cada rodada (5000)\n"
        "  --seed N           um chao (1)\n"
        "  --seeds A-B        os chaos das sementes A a B: media e desvio de cada indice\n"
        "  --speed MS         ms por coluna do chao no inicio, 1 a 500 (10)\n"
        "  --ground E,V       espaco estavel minimo e variacao vertical do chao (60,10)\n"
        "  --flat             comeca com chao plano\n"
        "  --jobs N           threads (todos os nucleos); o resultado nao muda\n"
        "  --json             uma linha JSON por tabela, com as chaves do CSV\n"
        "  --help             mostra e sai\n"
        "Saida: 0 feito, 1 falha, 2 uso errado.\n",
        pArq);
}

int Erro(const char* pvtcFormato, const char* pvtc) {
    fputs("susp: eval: ", stderr);
    fprintf(stderr, pvtcFormato, pvtc);
    fputs("\nUso: susp eval [opcoes] < TABELAS   (susp eval --help)\n", stderr);
    return 2;
}

// One input line and its answer.
struct PEDIDO {
    long lLinha = 0;
    TABELA t{};
    std::string sErro;  // not empty: a line that did not read
    std::vector<FIGURAS> vtFig;
    int iFaltam = 0;  // units not yet done
};

struct ESTADO {
    CONFIGMOTOR tBase;
    uint32_t uIni = 1, uFim = 1;
    int32_t lQuadros = 5000;
    RODAS tRodas;
    bool bJson = false;

    std::mutex m;
    std::condition_variable cvTrabalho, cvResposta;
    std::deque<std::unique_ptr<PEDIDO>> vtPedidos;   // from the first not yet written
    long lPrimeiro = 0;                              // the line number of vtPedidos.front()
    std::deque<std::pair<PEDIDO*, int>> vtUnidades;  // (table, ground) not yet taken
    bool bFimEntrada = false, bFimTrabalho = false, bSemMemoria = false;
};

void Le(ESTADO& e) {
    char* pvtc = nullptr;
    size_t iCap = 0;
    long lLinha = 0;
    const int iChaos = static_cast<int>(e.uFim - e.uIni + 1);
    ssize_t n;
    while ((n = getline(&pvtc, &iCap, stdin)) >= 0) {
        std::string s(pvtc, static_cast<size_t>(n));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        auto p = std::make_unique<PEDIDO>();
        p->lLinha = ++lLinha;
        if (!AVA_LeTabela(s, p->t, p->sErro)) {
            fprintf(stderr, "susp: eval: linha %ld: %s\n", lLinha, p->sErro.c_str());
        } else {
            p->vtFig.resize(static_cast<size_t>(iChaos));
            p->iFaltam = iChaos;
        }
        std::lock_guard<std::mutex> g(e.m);
        if (p->sErro.empty()) {
            for (int k = 0; k < iChaos; ++k) e.vtUnidades.emplace_back(p.get(), k);
        }
        e.vtPedidos.push_back(std::move(p));
        e.cvTrabalho.notify_all();
        e.cvResposta.notify_one();
    }
    std::free(pvtc);
    std::lock_guard<std::mutex> g(e.m);
    e.bFimEntrada = true;
    e.cvTrabalho.notify_all();
    e.cvResposta.notify_one();
}

void AcumulaFig(void* pCtx, const AMOSTRA& a) {
    FIG_Acumula(*static_cast<ACUMFIGURAS*>(pCtx), a);
}

void Trabalha(ESTADO& e) {
    for (;;) {
        std::pair<PEDIDO*, int> u;
        {
            std::unique_lock<std::mutex> g(e.m);
            e.cvTrabalho.wait(g, [&] { return !e.vtUnidades.empty() || e.bFimTrabalho; });
            if (e.vtUnidades.empty()) return;
            u = e.vtUnidades.front();
            e.vtUnidades.pop_front();
        }
        CONFIGMOTOR tConfig = e.tBase;
        tConfig.uSemente = e.uIni + static_cast<uint32_t>(u.second);
        ACUMFIGURAS tAcum;
        const OBSERVADOR tObs{AcumulaFig, &tAcum};
        const bool bFalhou =
            MOT_Simula(tConfig, u.first->t.vti, e.tRodas, e.lQuadros, nullptr, tObs) != 0;
        // Only this unit's slot is written; the count is the lock's.
        u.first->vtFig[static_cast<size_t>(u.second)] = FIG_Resultado(tAcum, kFIG_Fuzzy);
        std::lock_guard<std::mutex> g(e.m);
        e.bSemMemoria = e.bSemMemoria || bFalhou;
        if (--u.first->iFaltam == 0) e.cvResposta.notify_one();
    }
}

void Responde(const ESTADO& e, const PEDIDO& p) {
    CMP_RESULTADO r;
    for (uint64_t u = e.uIni; u <= e.uFim; ++u) r.vtSementes.push_back(static_cast<uint32_t>(u));
    const bool bVarias = r.vtSementes.size() > 1;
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
    l.vtPorSemente = p.vtFig;
    r.vtLinhas.push_back(l);
    CMP_Resume(r);
    const CMP_LINHA& tL = r.vtLinhas[0];
    if (!e.bJson) {
        CMP_EscreveCsvLinha(stdout, r, tL);
        fputs(",\n", stdout);
        return;
    }
    printf("{\"config\": %ld, \"model\": \"fuzzy\", \"seeds\": \"%u", p.lLinha, e.uIni);
    if (bVarias) printf("-%u", e.uFim);
    fputc('"', stdout);
    for (size_t k = 0; k < iCampos; ++k) {
        const size_t i = k % static_cast<size_t>(iFIG_Campos);
        const bool bDesvio = k >= static_cast<size_t>(iFIG_Campos);
        printf(", \"%s%s\": ", vtFIG_Campos[i].pvtcChave, bDesvio ? "_spread" : "");
        FIG_EscreveNumero(stdout, bDesvio ? tL.vtdDesvio[i] : tL.vtdMedia[i]);
    }
    fputs(", \"error\": null}\n", stdout);
}

bool LeSementes(const char* pvtc, uint32_t& uIni, uint32_t& uFim) {
    if (!pvtc) return false;
    const char* pHifen = std::strchr(pvtc, '-');
    int64_t lIni = 0, lFim = 0;
    const std::string sIni = pHifen ? std::string(pvtc, pHifen) : std::string(pvtc);
    const char* pvtcFim = pHifen ? pHifen + 1 : pvtc;
    if (sIni.empty() || sIni[0] == '+' || pvtcFim[0] == '+' ||
        !OPC_LeInteiro(sIni.c_str(), 0, UINT32_MAX, lIni) ||
        !OPC_LeInteiro(pvtcFim, 0, UINT32_MAX, lFim) || lFim < lIni || lFim - lIni >= 1000000) {
        return false;
    }
    uIni = static_cast<uint32_t>(lIni);
    uFim = static_cast<uint32_t>(lFim);
    return true;
}

}  // namespace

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
        const int iValores = k < 5 ? 5 : 2;
        for (int j = 0; j < iValores; ++j) {
            char* pFim = nullptr;
            errno = 0;
            const long v = std::strtol(p, &pFim, 10);
            if (pFim == p || errno != 0) {
                sErro = "linha " + std::to_string(k + 1) + " do arquivo de regras: esperava " +
                        std::to_string(iValores) + " inteiros";
                return false;
            }
            if (k < 5 && (v < 0 || v > 4)) {
                sErro = "regra " + std::to_string(k + 1) + "," + std::to_string(j + 1) + " = " +
                        std::to_string(v) + " fora de 0 a 4";
                return false;
            }
            if (k < 5) t.vti[k][j] = static_cast<int16_t>(v);
            p = pFim;
        }
        while (*p == ' ' || *p == '\t') ++p;
        if (*p != '\0') {
            sErro = "linha " + std::to_string(k + 1) + " do arquivo de regras: sobra texto";
            return false;
        }
    }
    return true;
}

int AVA_Comando(int argc, char** argv) {
    ESTADO e;
    OPCOESMOTOR tMotor;
    int iJobs = 0;
    bool bSemente = false, bSementes = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        int64_t l = 0;
        if (std::strcmp(a, "--help") == 0) {
            Uso(stdout);
            return 0;
        } else if (std::strcmp(a, "--rules") == 0 || std::strcmp(a, "--conventional") == 0) {
            return Erro("%s nao vale aqui: as tabelas vem da entrada padrao", a);
        } else if (std::strcmp(a, "--json") == 0) {
            e.bJson = true;
        } else if (std::strcmp(a, "--frames") == 0) {
            if (!v || v[0] == '+' || !OPC_LeInteiro(v, 1, INT32_MAX, l)) {
                return Erro("--frames pede um inteiro de 1 a 2147483647: '%s'", v ? v : "");
            }
            e.lQuadros = static_cast<int32_t>(l);
            ++i;
        } else if (std::strcmp(a, "--seeds") == 0) {
            if (!LeSementes(v, e.uIni, e.uFim)) {
                return Erro("--seeds pede A-B, inteiros de 0 a 4294967295 com A <= B: '%s'",
                            v ? v : "");
            }
            bSementes = true;
            ++i;
        } else if (std::strcmp(a, "--jobs") == 0) {
            if (!v || v[0] == '+' || !OPC_LeInteiro(v, 1, 4096, l)) {
                return Erro("--jobs pede um inteiro de 1 a 4096: '%s'", v ? v : "");
            }
            iJobs = static_cast<int>(l);
            ++i;
        } else if (const int r = OPC_LeMotor(argc, argv, i, tMotor); r != 0) {
            if (r < 0) return 2;
            if (std::strcmp(a, "--seed") == 0) bSemente = true;
        } else {
            return Erro("opcao invalida: %s", a);
        }
    }
    if (bSemente && bSementes) return Erro("%s", "--seed e --seeds juntos: use um so");
    if (bSemente) e.uIni = e.uFim = tMotor.tConfig.uSemente;
    e.tBase = tMotor.tConfig;
    e.tBase.bConvencional = false;
    if (!AJU_CarregaRodas(e.tRodas)) return 1;
    if (iJobs <= 0) iJobs = PAR_Nucleos();

    if (!e.bJson) {
        CMP_EscreveCsvCabecalho(stdout, e.uFim > e.uIni);
        fputs(",error\n", stdout);
        std::fflush(stdout);
    }
    std::thread tLeitor(Le, std::ref(e));
    std::vector<std::thread> vtTrab;
    for (int j = 0; j < iJobs; ++j) vtTrab.emplace_back(Trabalha, std::ref(e));
    int iStatus = 0;
    for (;;) {
        std::unique_ptr<PEDIDO> p;
        {
            std::unique_lock<std::mutex> g(e.m);
            e.cvResposta.wait(g, [&] {
                return (!e.vtPedidos.empty() && e.vtPedidos.front()->iFaltam == 0) ||
                       (e.vtPedidos.empty() && e.bFimEntrada);
            });
            if (e.vtPedidos.empty()) break;
            p = std::move(e.vtPedidos.front());
            e.vtPedidos.pop_front();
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
        std::lock_guard<std::mutex> g(e.m);
        e.bFimTrabalho = true;
        e.vtUnidades.clear();
        e.cvTrabalho.notify_all();
    }
    for (std::thread& t : vtTrab) t.join();
    if (e.bSemMemoria) {
        fputs("susp: eval: Faltou memoria gerando chao.\n", stderr);
        iStatus = 1;
    }
    if (iStatus != 0) {
        // The reader may be blocked on a line that will never come: leave without it.
        AJU_LiberaRodas(e.tRodas);
        std::fflush(stderr);
        std::_Exit(iStatus);
    }
    tLeitor.join();
    AJU_LiberaRodas(e.tRodas);
    return iStatus;
}
