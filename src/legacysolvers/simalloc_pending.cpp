// Placeholder until the global-array solvers are built. Replace with the real definition.
#include "legacysolvers/simalloc.h"

void AllocateSedReactSpecTable() {}
