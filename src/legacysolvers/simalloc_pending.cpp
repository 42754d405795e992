// Placeholders until the global-array solvers are built. Replace with the real definitions.
#include "legacysolvers/simalloc.h"

void AllocateSedReactSpecTable() {}
void RemoveIterationVectors() {}
void ChangeNGrid(int) {}
