// Placeholder until the GRAPH module lands.
#include "graph/graph.h"
