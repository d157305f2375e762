// The engine's options and the loading of a rules file for a run that starts from it.
#include "susp/opcoes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sfuzzy/sfuzzy.h"
#include "susp/susp.h"

// Parses the engine options one argument at a time into an OPCOESMOTOR and loads a rules file into
// a table the caller owns. OPC_LeMotor matches the option name, has OPC_LeInteiro check the
// numbers, and reports a bad value through Ruim. The --rules name is only stored there.
// OPC_CarregaRegras is a separate call that borrows the thread's table and ground parameters for
// LeRegras and then restores them.
const char* const pvtcOPC_UsoMotor =
    "  --seed N           estado inicial do gerador do chao (1)\n"
    "  --speed MS         ms por coluna do chao no inicio, 1 a 500 (10)\n"
    "  --ground E,V       espaco estavel minimo e variacao vertical no inicio (60,10)\n"
    "  --flat             comeca com chao plano\n"
    "  --rules ARQ        carrega um arquivo de regras antes do primeiro quadro\n"
    "  --conventional     comeca com a suspensao convencional\n";

bool OPC_LeInteiro(const char* pvtc, int64_t lMin, int64_t lMax, int64_t& lValor) {
    if (!pvtc) return false;
    const char* p = pvtc;
    if (*p == '-' || *p == '+') ++p;
    // strtoll would skip leading blanks, so a digit is required right after the optional sign: "
    // 5", "" and "+-5" are refused.
    if (*p < '0' || *p > '9') return false;
    char* pFim = nullptr;
    // strtoll reports overflow through errno but never clears it, so an older error would reject a
    // good number.
    errno = 0;
    const long long l = std::strtoll(pvtc, &pFim, 10);
    if (errno != 0 || *pFim != '\0' || l < lMin || l > lMax) return false;
    lValor = l;
    return true;
}

void OPC_DizValorRuim(const char* pvtcOpcao, const char* pvtcValor, const char* pvtcEsperado) {
    if (pvtcValor) {
        fprintf(stderr, "susp: valor invalido para %s: '%s' (%s)\n", pvtcOpcao, pvtcValor,
                pvtcEsperado);
    } else {
        fprintf(stderr, "susp: %s pede um valor (%s)\n", pvtcOpcao, pvtcEsperado);
    }
}

namespace {

int Ruim(const char* pvtcOpcao, const char* pvtcValor, const char* pvtcEsperado) {
    OPC_DizValorRuim(pvtcOpcao, pvtcValor, pvtcEsperado);
    return -1;
}

}  // namespace

int OPC_LeMotor(int argc, char** argv, int& i, OPCOESMOTOR& o) {
    const char* a = argv[i];
    // Null when the option is the last argument; OPC_LeInteiro refuses null, and the message then
    // says a value is missing.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    int64_t l = 0;
    if (std::strcmp(a, "--flat") == 0) {
        o.tConfig.bPlano = true;
        return 1;
    }
    if (std::strcmp(a, "--conventional") == 0) {
        o.tConfig.bConvencional = true;
        return 1;
    }
    if (std::strcmp(a, "--seed") == 0) {
        if (!OPC_LeInteiro(v, 0, UINT32_MAX, l)) return Ruim(a, v, "inteiro de 0 a 4294967295");
        o.tConfig.uSemente = static_cast<uint32_t>(l);
    } else if (std::strcmp(a, "--speed") == 0) {
        if (!OPC_LeInteiro(v, 1, 500, l)) return Ruim(a, v, "inteiro de 1 a 500");
        o.tConfig.iDivVel = static_cast<int16_t>(l);
    } else if (std::strcmp(a, "--ground") == 0) {
        // Each value as the "e" and "v" prompts would keep it: 1 to 32767.
        const char* pVirgula = v ? std::strchr(v, ',') : nullptr;
        int64_t lE = 0, lV = 0;
        char vtcE[32];
        // The part before the comma may have at most 31 characters, leaving room for the
        // terminator. "60,10" copies 2 characters, "60", and reads "10" in place; "60,10,5" fails
        // because "10,5" does not end after its digits.
        if (!pVirgula || pVirgula - v >= static_cast<long>(sizeof vtcE)) {
            return Ruim(a, v, "E,V com inteiros de 1 a 32767");
        }
        std::memcpy(vtcE, v, static_cast<size_t>(pVirgula - v));
        vtcE[pVirgula - v] = '\0';
        if (!OPC_LeInteiro(vtcE, 1, 32767, lE) || !OPC_LeInteiro(pVirgula + 1, 1, 32767, lV)) {
            return Ruim(a, v, "E,V com inteiros de 1 a 32767");
        }
        // Stored only after both numbers pass, so a bad pair leaves o unchanged.
        o.tConfig.iChaoMinComp = static_cast<int16_t>(lE);
        o.tConfig.iChaoVertVar = static_cast<int16_t>(lV);
        o.bChao = true;
    } else if (std::strcmp(a, "--rules") == 0) {
        if (!v || !*v) return Ruim(a, v, "nome de um arquivo de regras");
        // Keeps the argv pointer, not a copy, so that text must outlive o.
        o.pvtcRegras = v;
    } else {
        return 0;
    }
    // Only options with a value get here; the two flags returned earlier with i unmoved.
    ++i;
    return 1;
}

int OPC_CarregaRegras(const char* pvtcArq, int16_t vtiTabela[5][5], int16_t& iMinComp,
                      int16_t& iVertVar) {
    // The load goes through the calling thread's table, which is put back as it was.
    int16_t vtiGuarda[5][5];
    std::memcpy(vtiGuarda, vtiRegras, sizeof vtiGuarda);
    const int16_t iGuardaE = iChaoMinComp, iGuardaV = iChaoVertVar;
    // LeRegras leaves errno as it was on a malformed file, so 0 here becomes "formato invalido"
    // rather than a stale system error.
    errno = 0;
    const bool bLido = LeRegras(pvtcArq) == 1;
    const int iErro = errno;
    if (bLido) {
        std::memcpy(vtiTabela, vtiRegras, sizeof vtiGuarda);
        // If the file gives only one ground number, iVertVar receives the thread's current value.
        iMinComp = iChaoMinComp;
        iVertVar = iChaoVertVar;
    }
    std::memcpy(vtiRegras, vtiGuarda, sizeof vtiGuarda);
    iChaoMinComp = iGuardaE;
    iChaoVertVar = iGuardaV;
    if (bLido) return 0;
    fprintf(stderr, "susp: Erro lendo arquivo '%s': %s\n", pvtcArq, TextoErroRegras(iErro));
    return 1;
}
