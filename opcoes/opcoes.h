// The command lines of the program and of every subcommand: one parser over one table of options
// per command, which also prints the command's --help and the manual page, so that the help, the
// manual and the parser cannot disagree.
//
// Declaring a command. Its options go into a struct of the command's own; each table entry names
// the option, the kind of value, its limits, its help line and the field it fills (a chain of
// member pointers, checked by the compiler against the kind):
//
//     struct PARAMS {                       // in the command's file, in an unnamed namespace
//         int32_t lQuadros = 5000;          // the defaults are the fields' initial values
//         OPC_FAIXA tSementes{1, 1};
//         int iJobs = 0;
//         int iPartes = 1;
//         const char* pvtcCsv = nullptr;
//         OPCOESMOTOR tMotor;
//         std::vector<const char*> vtNomes;
//     };
//     const OPC_OPCAO vtOpcoes[] = {
//         OPC_Quadros<&PARAMS::lQuadros>("quadros de cada rodada (5000)"),
//         OPC_Sementes<&PARAMS::tSementes>("--seeds", "A-B", "os chaos das sementes A a B"),
//         OPC_Jobs<&PARAMS::iJobs>("rodadas em paralelo, 0 = uma por processador (0)"),
//         OPC_Saida<&PARAMS::pvtcCsv>("--csv", "ARQ", "os mesmos numeros em CSV"),
//         OPC_Velocidade<&PARAMS::tMotor>(),
//         OPC_Inteiro<&PARAMS::iPartes>("--parts", "N", 1, 64, "partes do trabalho (1)"),
//         OPC_Recusa("--rules", "nao vale aqui: de o arquivo como CONFIG"),
//     };
//     }  // namespace
//     const OPC_COMANDO tCMP_Comando = {"compare", "[opcoes] CONFIG...", "Roda cada CONFIG...",
//                                       vtOpcoes, OPC_Conta(vtOpcoes), "CONFIG", 1,
//                                       OPC_Operandos<&PARAMS::vtNomes>()};
//     ...
//     int CMP_Comando(int argc, char** argv) {
//         PARAMS p;
//         OPC_LIDAS tLidas;  // which options were given, for checks across options
//         if (const int r = OPC_Le(tCMP_Comando, argc, argv, &p, &tLidas); r >= 0) return r;
//         if (tLidas.Dada("--seed") && tLidas.Dada("--seeds")) {
//             return OPC_ErroUso(tCMP_Comando, "--seed e --seeds juntos: use um so");
//         }
//
// A value that the command reads itself (the weights of --cost, a picture name) is an entry
// whose store is a function of the command's (OPC_TextoLido, or an entry written out with its
// own pfnGuarda and pvtcPede): false from it refuses the value with the usual message. A new
// subcommand adds its OPC_COMANDO to the table of programa/comandos.cpp, which gives it its
// --help, its place in `susp --help` and in the manual page.
//
// An option shared by several commands (--jobs, --seeds, --frames, --seed, --speed, --ground,
// --flat, --rules, --conventional) is declared through its maker below, so that it takes the same
// values everywhere; a command's own option through the makers by kind (OPC_Inteiro, OPC_Texto,
// OPC_Saida, ...). Every option takes its value as `--name value` or `--name=value`, in any order,
// never abbreviated; a repeated option keeps its last value (a list field keeps them all).
// --help and --version belong to every command and are not declared. Options of kind "saida"
// (files the command writes) are compared with each other before anything runs: two on one path
// (the same name, or two names of one existing file) are refused; a character device such as
// /dev/null may take several.
//
// Messages: `susp: COMMAND: what is wrong` and `susp COMMAND --help` on the next line (the
// program's own options: `susp: ...` and `susp --help`), status 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "susp/motor.h"

// How the text of a value is read.
enum OPC_TIPO : uint8_t {
    kOPC_Sinal,      // takes no value: --flat
    kOPC_Inteiro,    // decimal digits (a '-' first only when lMin < 0), from lMin to lMax
    kOPC_Natural64,  // decimal digits, 0 to 18446744073709551615
    kOPC_Decimal,    // digits with at most one point, from lMin / 1000 to lMax / 1000
    kOPC_Texto,      // any non-empty text; the field's store may refuse it (see pfnGuarda)
    kOPC_Entrada,    // a file read: any non-empty name ("-" where the command says so)
    kOPC_Saida,      // a file written: non-empty, never the path of another output given
    kOPC_Faixa,      // A-B or A: seeds 0 to 4294967295, A <= B, at most lMax of them
    kOPC_Par,        // E,V: two integers, each from lMin to lMax
    kOPC_Fatia,      // I/N: two integers with 1 <= I <= N <= lMax
    kOPC_Escolha,    // one of the words of pvtcValor, which are separated by '|'
    kOPC_Recusa,     // not taken by this command: pvtcAjuda is the message (not in the help)
};

// A value as read, before it is stored into its field.
struct OPC_VALOR {
    int64_t vtl[2] = {0, 0};     // kOPC_Inteiro, kOPC_Escolha (index): [0]; kOPC_Par, kOPC_Fatia
    uint64_t u = 0;              // kOPC_Natural64
    double d = 0;                // kOPC_Decimal
    uint32_t vtu[2] = {0, 0};    // kOPC_Faixa: first and last
    const char* pvtc = nullptr;  // the text itself, every kind but kOPC_Sinal
};

struct OPC_OPCAO {
    const char* pvtcNome;  // "--frames", exact
    OPC_TIPO eTipo;
    const char* pvtcValor;  // the value's name in the help ("N", "ARQ", "fll|fcl|fis"); null
                            // for kOPC_Sinal and kOPC_Recusa
    int64_t lMin, lMax;     // limits, by kind (see OPC_TIPO)
    const char* pvtcAjuda;  // the help: one line, or more separated by '\n'; null hides it
    // Stores a value read into its field of the command's struct pAlvo; false refuses it (a
    // value that is read by the command itself, as the weights of --cost).
    bool (*pfnGuarda)(void* pAlvo, const OPC_VALOR& v);
    const char* pvtcPede = nullptr;  // what the value must be, for the message; null: from
                                     // the kind and limits
};

// Operands (arguments that are no option: compare's CONFIG..., plot's type): stored one by one.
using OPC_OPERANDO = bool (*)(void* pAlvo, const char* pvtc);

struct OPC_COMANDO {
    const char* pvtcNome;     // "compare"; null for the program's own command line
    const char* pvtcSinopse;  // after "Uso: susp compare ": "[opcoes] CONFIG..."; may hold more
                              // lines, each a whole synopsis after "susp "
    const char* pvtcResumo;   // the text between the synopsis and the options; may be null
    const OPC_OPCAO* vtOpcoes;
    int iOpcoes;
    const char* pvtcOperando;  // the operands' name in messages ("CONFIG"); null: none taken
    int iMinOperandos;         // fewer: "falta CONFIG"
    OPC_OPERANDO pfnOperando;  // stores one; false: one too many
    void (*pfnMaisAjuda)(FILE* pArq) = nullptr;  // the text after the options, in --help and
                                                 // (preformatted) in the manual
};

// What a command line gave, for the checks that involve more than one option.
struct OPC_LIDAS {
    const OPC_COMANDO* pComando = nullptr;
    std::vector<const char*> vtpvtcValor;  // per table entry: the last value given, or null
    std::vector<bool> vtbDada;             // per table entry: given at least once
    bool Dada(const char* pvtcNome) const;
    const char* Valor(const char* pvtcNome) const;
};

// Reads argv[1..argc-1] into pAlvo. -1: go on and run. Otherwise the status to exit with, the
// reason already printed: 0 after --help or --version, 1 when that text could not be written to
// standard output, 2 for a bad command line.
int OPC_Le(const OPC_COMANDO& c, int argc, char** argv, void* pAlvo, OPC_LIDAS* pLidas = nullptr);

// A bad command line found after OPC_Le (a missing or conflicting option): prints the message as
// OPC_Le does (printf-style) and returns 2.
int OPC_ErroUso(const OPC_COMANDO& c, const char* pvtcFormato, ...)
    __attribute__((format(printf, 2, 3)));

// The --help text of c.
void OPC_Ajuda(FILE* pArq, const OPC_COMANDO& c);
// Writes text to standard output as --help and --version do: 0 written; 1 could not be, with
// "susp: [COMMAND: ]saida padrao: reason" on stderr.
int OPC_Mostra(const OPC_COMANDO& c, void (*pfnTexto)(FILE*, const OPC_COMANDO&));

// The manual page (troff, man macros) of the program: its own options, then each subcommand.
void OPC_EscreveManual(FILE* pArq, const OPC_COMANDO& tPrograma, const OPC_COMANDO* const* vtSub,
                       int iSub);

extern const char* const pvtcOPC_Versao;  // "susp 1.0.0"

template <class T, size_t N>
constexpr int OPC_Conta(const T (&)[N]) {
    return static_cast<int>(N);
}

// ---- Values shared by several commands ----

struct OPC_FAIXA {
    uint32_t uIni = 0, uFim = 0;  // both included
    int64_t Chaos() const { return int64_t{uFim} - uIni + 1; }
};

constexpr int64_t kOPC_MaxChaos = 1000000;   // --seeds
constexpr int64_t kOPC_MaxJobs = 4096;       // --jobs; 0 = one per processor
constexpr int64_t kOPC_MaxFatias = 1000000;  // --shard I/N: N at most this

// --shard I/N: share I of N of a command's work (iN 0: the whole of it). A command keeps it in a
// struct of its own that derives from this one, beside the --part file.
struct OPC_FATIA {
    int iI = 0, iN = 0;
};

// The engine's start as its options ask (--seed, --speed, --ground, --flat, --conventional,
// --rules). The rules file is only named here; each command loads it (OPC_CarregaRegras).
struct OPCOESMOTOR {
    CONFIGMOTOR tConfig;
    const char* pvtcRegras = nullptr;  // --rules FILE
    bool bChao = false;                // --ground was given
};

// Loads a rules file as the key "l" does, into vtiTabela and the two ground parameters, without
// changing the calling thread's table. 0 loaded; 1 failed, with "susp: Erro lendo arquivo ..."
// and the reason printed on stderr.
int OPC_CarregaRegras(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                      int16_t& iVertVar);
// The same for a subcommand, which runs only tables whose every entry names an output set:
// 0 loaded; 1 not read (said why); 2 an entry outside 0 ... 4, with the file and the rule named.
int OPC_CarregaRegrasValidas(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                             int16_t& iVertVar);
// The check alone, for a table read otherwise: 0, or 2 with the file and the first rule named.
int OPC_ConfereTabela(const char* pvtcArq, const int16_t vtiTabela[5][5]);

// ---- Field access and stores (the makers below use them) ----

// Everything below is instantiated in each file for its own struct: an unnamed namespace, so that
// two commands' structs of one name (each in an unnamed namespace of its file) never share an
// instantiation (the compiler would otherwise merge them as one weak symbol, and one command
// would store into the other's layout).
namespace {

namespace opc {

template <class T>
struct Membro;
template <class C, class T>
struct Membro<T C::*> {
    using Classe = C;
    using Tipo = T;
};

template <auto M, auto... Ms>
auto& Campo(void* p) {
    auto& r = static_cast<typename Membro<decltype(M)>::Classe*>(p)->*M;
    if constexpr (sizeof...(Ms) == 0) {
        return r;
    } else {
        return Campo<Ms...>(&r);
    }
}

template <auto... M>
using TipoDe = std::remove_reference_t<decltype(Campo<M...>(nullptr))>;

template <auto... M>
bool GuardaSinal(void* p, const OPC_VALOR&) {
    Campo<M...>(p) = true;
    return true;
}
template <auto... M>
bool GuardaInteiro(void* p, const OPC_VALOR& v) {
    Campo<M...>(p) = static_cast<TipoDe<M...>>(v.vtl[0]);
    return true;
}
template <auto... M>
bool GuardaNatural64(void* p, const OPC_VALOR& v) {
    Campo<M...>(p) = v.u;
    return true;
}
template <auto... M>
bool GuardaDecimal(void* p, const OPC_VALOR& v) {
    Campo<M...>(p) = v.d;
    return true;
}
template <auto... M>
bool GuardaTexto(void* p, const OPC_VALOR& v) {
    if constexpr (std::is_same_v<TipoDe<M...>, std::vector<const char*>>) {
        Campo<M...>(p).push_back(v.pvtc);
    } else {
        Campo<M...>(p) = v.pvtc;
    }
    return true;
}
template <auto... M>
bool GuardaFaixa(void* p, const OPC_VALOR& v) {
    Campo<M...>(p) = OPC_FAIXA{v.vtu[0], v.vtu[1]};
    return true;
}
template <auto... M>
bool GuardaOperando(void* p, const char* pvtc) {
    Campo<M...>(p).push_back(pvtc);
    return true;
}
template <auto... M>
bool GuardaFatia(void* p, const OPC_VALOR& v) {
    OPC_FATIA& f = Campo<M...>(p);
    f.iI = static_cast<int>(v.vtl[0]);
    f.iN = static_cast<int>(v.vtl[1]);
    return true;
}
template <auto... M>
bool GuardaChao(void* p, const OPC_VALOR& v) {
    OPCOESMOTOR& o = Campo<M...>(p);
    o.tConfig.iChaoMinComp = static_cast<int16_t>(v.vtl[0]);
    o.tConfig.iChaoVertVar = static_cast<int16_t>(v.vtl[1]);
    o.bChao = true;
    return true;
}

}  // namespace opc

// ---- Makers by kind ----

template <auto... M>
constexpr OPC_OPCAO OPC_Sinal(const char* pvtcNome, const char* pvtcAjuda) {
    static_assert(std::is_same_v<opc::TipoDe<M...>, bool>);
    return {pvtcNome, kOPC_Sinal, nullptr, 0, 0, pvtcAjuda, opc::GuardaSinal<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Inteiro(const char* pvtcNome, const char* pvtcValor, int64_t lMin,
                                int64_t lMax, const char* pvtcAjuda) {
    static_assert(std::is_integral_v<opc::TipoDe<M...>>);
    return {pvtcNome, kOPC_Inteiro, pvtcValor, lMin, lMax, pvtcAjuda, opc::GuardaInteiro<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Natural64(const char* pvtcNome, const char* pvtcValor,
                                  const char* pvtcAjuda) {
    static_assert(std::is_same_v<opc::TipoDe<M...>, uint64_t>);
    return {pvtcNome, kOPC_Natural64, pvtcValor, 0, 0, pvtcAjuda, opc::GuardaNatural64<M...>};
}
// Limits in thousandths: OPC_Decimal<...>("--time", "S", 1, 31536000000, ...) is 0.001 to 31536000.
template <auto... M>
constexpr OPC_OPCAO OPC_Decimal(const char* pvtcNome, const char* pvtcValor, int64_t lMilMin,
                                int64_t lMilMax, const char* pvtcAjuda) {
    static_assert(std::is_same_v<opc::TipoDe<M...>, double>);
    return {
        pvtcNome, kOPC_Decimal, pvtcValor, lMilMin, lMilMax, pvtcAjuda, opc::GuardaDecimal<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Texto(const char* pvtcNome, const char* pvtcValor, const char* pvtcAjuda) {
    return {pvtcNome, kOPC_Texto, pvtcValor, 0, 0, pvtcAjuda, opc::GuardaTexto<M...>};
}
// A text read by the command's own function (false refuses it); pvtcPede says what it takes.
constexpr OPC_OPCAO OPC_TextoLido(const char* pvtcNome, const char* pvtcValor,
                                  bool (*pfnGuarda)(void*, const OPC_VALOR&), const char* pvtcPede,
                                  const char* pvtcAjuda) {
    return {pvtcNome, kOPC_Texto, pvtcValor, 0, 0, pvtcAjuda, pfnGuarda, pvtcPede};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Entrada(const char* pvtcNome, const char* pvtcValor,
                                const char* pvtcAjuda) {
    return {pvtcNome, kOPC_Entrada, pvtcValor, 0, 0, pvtcAjuda, opc::GuardaTexto<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Saida(const char* pvtcNome, const char* pvtcValor, const char* pvtcAjuda) {
    static_assert(std::is_same_v<opc::TipoDe<M...>, const char*>);
    return {pvtcNome, kOPC_Saida, pvtcValor, 0, 0, pvtcAjuda, opc::GuardaTexto<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Escolha(const char* pvtcNome, const char* pvtcPalavras,
                                const char* pvtcAjuda) {
    static_assert(std::is_integral_v<opc::TipoDe<M...>>);
    return {pvtcNome, kOPC_Escolha, pvtcPalavras, 0, 0, pvtcAjuda, opc::GuardaInteiro<M...>};
}
constexpr OPC_OPCAO OPC_Recusa(const char* pvtcNome, const char* pvtcMensagem) {
    return {pvtcNome, kOPC_Recusa, nullptr, 0, 0, pvtcMensagem, nullptr};
}
template <auto... M>
constexpr OPC_OPERANDO OPC_Operandos() {
    return opc::GuardaOperando<M...>;
}

// ---- The options shared by several commands: one meaning, one range ----

template <auto... M>
constexpr OPC_OPCAO OPC_Jobs(const char* pvtcAjuda) {
    return OPC_Inteiro<M...>("--jobs", "N", 0, kOPC_MaxJobs, pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Quadros(const char* pvtcAjuda) {
    return OPC_Inteiro<M...>("--frames", "N", 1, INT32_MAX, pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Sementes(const char* pvtcNome, const char* pvtcValor,
                                 const char* pvtcAjuda) {
    static_assert(std::is_same_v<opc::TipoDe<M...>, OPC_FAIXA>);
    return {pvtcNome, kOPC_Faixa, pvtcValor, 0, kOPC_MaxChaos, pvtcAjuda, opc::GuardaFaixa<M...>};
}
// The engine options: M... leads to an OPCOESMOTOR.
template <auto... M>
constexpr OPC_OPCAO OPC_Semente(const char* pvtcAjuda = "estado inicial do gerador do chao (1)") {
    return OPC_Inteiro<M..., &OPCOESMOTOR::tConfig, &CONFIGMOTOR::uSemente>("--seed", "N", 0,
                                                                            UINT32_MAX, pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Velocidade(
    const char* pvtcAjuda = "ms por coluna do chao no inicio, 1 a 500 (10)") {
    return OPC_Inteiro<M..., &OPCOESMOTOR::tConfig, &CONFIGMOTOR::iDivVel>("--speed", "MS", 1, 500,
                                                                           pvtcAjuda);
}
// Each value as the "e" and "v" prompts would keep it: 1 to 32767.
template <auto... M>
constexpr OPC_OPCAO OPC_Chao(
    const char* pvtcAjuda = "espaco estavel minimo e variacao vertical no inicio (60,10)") {
    static_assert(std::is_same_v<opc::TipoDe<M...>, OPCOESMOTOR>);
    return {"--ground", kOPC_Par, "E,V", 1, 32767, pvtcAjuda, opc::GuardaChao<M...>};
}
// A share of the work and the file it is written to, the same in every command that runs shares.
template <auto... M>
constexpr OPC_OPCAO OPC_Fatia(const char* pvtcAjuda) {
    static_assert(std::is_base_of_v<OPC_FATIA, opc::TipoDe<M...>>);
    return {"--shard", kOPC_Fatia, "I/N", 1, kOPC_MaxFatias, pvtcAjuda, opc::GuardaFatia<M...>};
}
template <auto... M>
constexpr OPC_OPCAO OPC_Parte(const char* pvtcAjuda) {
    return OPC_Saida<M...>("--part", "ARQ", pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Plano(const char* pvtcAjuda = "comeca com chao plano") {
    return OPC_Sinal<M..., &OPCOESMOTOR::tConfig, &CONFIGMOTOR::bPlano>("--flat", pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Convencional(
    const char* pvtcAjuda = "comeca com a suspensao convencional") {
    return OPC_Sinal<M..., &OPCOESMOTOR::tConfig, &CONFIGMOTOR::bConvencional>("--conventional",
                                                                               pvtcAjuda);
}
template <auto... M>
constexpr OPC_OPCAO OPC_Regras(
    const char* pvtcAjuda = "carrega um arquivo de regras antes do primeiro quadro") {
    return OPC_Entrada<M..., &OPCOESMOTOR::pvtcRegras>("--rules", "ARQ", pvtcAjuda);
}

}  // namespace
