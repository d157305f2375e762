// Side-by-side comparison of rule tables and the conventional model on the same grounds:
// `susp compare`. The work (CMP_Executa) is apart from the command line so that other front
// ends (a plot, a tuner) can run the same comparison and draw from its result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analise/figuras.h"
#include "susp/motor.h"

// One contestant: a rule table under the fuzzy model, or the conventional model.
struct CMP_CONFIG {
    std::string sNome;  // as given: a rules file's path, "default" or "conventional"
    bool bConvencional = false;
    int16_t vtiTabela[5][5] = {};  // the fuzzy model's table (unused by the conventional one)
};

// What to compare and over which grounds.
struct CMP_PEDIDO {
    std::vector<CMP_CONFIG> vtConfigs;
    // The ground and the start of every run: speed, ground parameters, flat start. Its seed and
    // its model are not used: the seeds come from the range below, the model from each config.
    CONFIGMOTOR tBase;
    uint32_t uSementeIni = 1;  // the grounds: every seed from uSementeIni to uSementeFim
    uint32_t uSementeFim = 1;
    int32_t lQuadros = 5000;  // frames of each run
    int iJobs = 0;            // threads; 0 = one per processor
    bool bSeries = false;     // keep the rows of the first seed's runs (for a plot)
    bool bProgresso = false;  // progress line on stderr (shown only when it is a terminal)
    // A share of the work: only the seeds at positions lPosIni .. lPosFim-1 of the range (0-based)
    // are run, for every config; lPosFim < 0 runs them all. A share leaves the other seeds'
    // figures unset and the means uncomputed (CMP_Resume does them once every seed is in).
    int64_t lPosIni = 0;
    int64_t lPosFim = -1;
    bool bLargo = false;  // the table with every column, however wide (--wide)
};

// The result of one config.
struct CMP_LINHA {
    std::string sNome;
    int iModelo = kFIG_Fuzzy;            // the model its runs used
    std::vector<FIGURAS> vtPorSemente;   // one per seed, in seed order
    std::vector<double> vtdMedia;        // per figure (vtFIG_Campos order): mean over the seeds
    std::vector<double> vtdDesvio;       // sample standard deviation over the seeds; 0 with one
    std::vector<bool> vtbMelhor;         // the best mean of its column (ranked figures only)
    std::vector<int16_t> vtiSerieCarga;  // bSeries: iPosYCarga of each frame, first seed
};

struct CMP_RESULTADO {
    std::vector<uint32_t> vtSementes;
    std::vector<CMP_LINHA> vtLinhas;    // in config order
    std::vector<int16_t> vtiSerieRoda;  // bSeries: iPosY of each frame, first seed (the same
                                        // for every config: the wheel follows the ground only)
};

// Runs every config on every seed (in parallel, results independent of the thread count) and
// fills tRes. tRodas: the wheel sprites, read only. 0 done; 1 out of memory (message printed).
int CMP_Executa(const CMP_PEDIDO& tPedido, const RODAS& tRodas, CMP_RESULTADO& tRes);

// The means, spreads and best marks from every seed's figures (CMP_Executa calls it when it ran
// every seed; a merge of shares calls it once they are all in).
void CMP_Resume(CMP_RESULTADO& tRes);

// The output formats, each the same numbers. 0 written; 1 write error (errno kept). The table
// keeps within kCMP_Colunas characters a line unless bLargo: its columns are taken in the order
// of vtCMP_Prioridade while the line stays that narrow (config and the first always), shown in
// their usual order, and a line names those left out.
inline constexpr size_t kCMP_Colunas = 100;
extern const char* const vtCMP_Prioridade[];  // figure keys, most wanted first
extern const int iCMP_Prioridade;
int CMP_EscreveTabela(FILE* pArq, const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes);
int CMP_EscreveCsv(FILE* pArq, const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes);
int CMP_EscreveJson(FILE* pArq, const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes);
// The pieces of the CSV: the heading and one config's row, each without its line end; a text
// field quoted as CSV quotes it.
void CMP_EscreveCsvCabecalho(FILE* pArq, bool bVariasSementes);
void CMP_EscreveCsvLinha(FILE* pArq, const CMP_RESULTADO& tRes, const CMP_LINHA& tLinha);
void CMP_EscreveCsvTexto(FILE* pArq, const std::string& s);
// A text as a JSON string, quoted and escaped.
void CMP_EscreveJsonTexto(FILE* pArq, const std::string& s);

// The table on stdout and the files asked for, as `susp compare` writes them (a merge of parts
// writes the same). 0 written; 1 a write failed (message printed).
int CMP_EscreveSaidas(const CMP_PEDIDO& tPedido, const CMP_RESULTADO& tRes, const char* pvtcCsv,
                      const char* pvtcJson, const char* pvtcGrafico);

// What a comparison picture shows: the configurations' load rows over the same ground (one
// shared time axis and one wheel row series), and their figures. vdSegundos[k] is the end of frame
// k, or empty for an axis of frame numbers; viLinhaRoda and every viLinhaCarga run over the same
// frames. vdEspalho of a figure is its spread over several grounds (0 or NaN: none drawn).
struct CONFIGCOMPARA {
    std::string sNome;
    std::vector<int16_t> viLinhaCarga;
    std::vector<double> vdFigura;   // by vtFIG_Campos index
    std::vector<double> vdEspalho;  //
};
struct ENTRADACOMPARA {
    std::vector<double> vdSegundos;
    std::vector<int16_t> viLinhaRoda;
    std::vector<CONFIGCOMPARA> vtConfigs;
    std::string sTitulo;  // the ground, as the comparison describes it
};
// The comparison's picture (--plot) is drawn by the pictures' folder, which the analysis does not
// know: the program registers the drawer before it runs the command. pfnAceita says whether a
// picture can be written under a name (its type); pfnDesenha draws it, 0 written, 1 failed
// (message printed). Without a drawer --plot is refused.
struct CMP_DESENHO {
    bool (*pfnAceita)(const char* pvtcArq);
    int (*pfnDesenha)(const ENTRADACOMPARA& e, const char* pvtcArq);
};
void CMP_RegistraDesenho(const CMP_DESENHO& t);
// Whether the registered drawer takes a picture of that name (false without a drawer).
bool CMP_AceitaGrafico(const char* pvtcArq);

// `susp compare`: argv[0] is "compare". Exit status: 0 done, 1 failure, 2 usage or input.
int CMP_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tCMP_Comando;
