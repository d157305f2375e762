// Placeholder until the platform core lands.
#include "graph/platform/plataforma.h"
int getmaxx() { return 639; }
int getmaxy() { return 479; }
