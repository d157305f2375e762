// `susp merge PART...`: the parts of a sharded `susp compare` or `susp tune` put back together,
// with the outputs one process would have written.
#pragma once

// argv[0] is "merge". 0 done; 1 parts that do not belong together, or a failure; 2 usage.
int JUN_Comando(int argc, char** argv);
// Its options (the --help text and the manual page come from them).
struct OPC_COMANDO;
extern const OPC_COMANDO tJUN_Comando;
