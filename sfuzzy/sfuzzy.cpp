// Placeholder until the controller lands.
#include "sfuzzy/sfuzzy.h"
