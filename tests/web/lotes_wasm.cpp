// A command-line module of compare, tune and merge built as the page's module is (WebAssembly, no
// threads, no exceptions), so that the shards a page would run in Web Workers can be checked
// against the program byte for byte (tests/web/confere_lotes_wasm.sh). Not part of the page.
#include <cstring>

#include "analise/ajuste.h"
#include "analise/compara.h"
#include "analise/junta.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "compare") == 0) return CMP_Comando(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "tune") == 0) return AJU_Comando(argc - 1, argv + 1);
    if (argc >= 2 && std::strcmp(argv[1], "merge") == 0) return JUN_Comando(argc - 1, argv + 1);
    return 2;
}
