// Writes the manual page susp.1 from the same tables as the --help texts; run by the build.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graph/platform/plataforma.h"
#include "programa/programa.h"

namespace {

int EscreveManual(FILE* pArq, const void* pCtx) {
    const auto& vtSub = *static_cast<const std::vector<const OPC_COMANDO*>*>(pCtx);
    OPC_EscreveManual(pArq, tPRG_Demo, vtSub.data(), static_cast<int>(vtSub.size()));
    return std::ferror(pArq) != 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("uso: susp_manual ARQ.1\n", stderr);
        return 2;
    }
    std::vector<const OPC_COMANDO*> vtSub;
    for (const PRG_SUBCOMANDO* s = vtPRG_Subcomandos; s->pvtcNome; ++s)
        vtSub.push_back(s->pComando);
    // Through the program's output writer: a failed build leaves no cut page.
    if (PLT_GravaCom(argv[1], EscreveManual, &vtSub) != 0) {
        fprintf(stderr, "susp_manual: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
