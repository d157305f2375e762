// What the page reads from the module (web/susp.js): data addresses only, read before the entry
// runs, so their values are set when the module is instantiated.
#include "susp/constantes.h"

extern "C" {
// The rules file the page's file store starts with when it holds none: the default table and
// the start ground parameters, NUL-terminated.
extern const char* const WEB_pvtcRegrasPadrao;
const char* const WEB_pvtcRegrasPadrao = ktSUSP_ArquivoPadrao.data();
}
