// Writes the manual page susp.1 from the same tables as the --help texts; run by the build.
#include <cstdio>
#include <cstring>
#include <vector>

#include "programa/programa.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("uso: susp_manual ARQ.1\n", stderr);
        return 2;
    }
    std::vector<const OPC_COMANDO*> vtSub;
    for (const PRG_SUBCOMANDO* s = vtPRG_Subcomandos; s->pvtcNome; ++s)
        vtSub.push_back(s->pComando);
    FILE* pArq = std::fopen(argv[1], "w");
    if (!pArq) {
        perror(argv[1]);
        return 1;
    }
    OPC_EscreveManual(pArq, tPRG_Demo, vtSub.data(), static_cast<int>(vtSub.size()));
    if (std::fclose(pArq) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
