// Writes the manual page susp.1 from the same tables as the --help texts; run by the build.
#include <cstdio>
#include <cstring>
#include <string>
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
    // Written beside and renamed into place: a failed build leaves no cut page.
    const std::string sTemp = std::string(argv[1]) + ".novo";
    FILE* pArq = std::fopen(sTemp.c_str(), "w");
    if (!pArq) {
        perror(sTemp.c_str());
        return 1;
    }
    OPC_EscreveManual(pArq, tPRG_Demo, vtSub.data(), static_cast<int>(vtSub.size()));
    const bool bErro = std::ferror(pArq) != 0;
    if (std::fclose(pArq) != 0 || bErro || std::rename(sTemp.c_str(), argv[1]) != 0) {
        perror(argv[1]);
        std::remove(sTemp.c_str());
        return 1;
    }
    return 0;
}
