// Placeholders until the global-array solvers are built. Replace with the real definitions.
#include "legacysolvers/simalloc.h"

int nGridSize = 500;
int itervecalloc = 0;

void AllocateSedReactSpecTable() {}
void RemoveIterationVectors() { itervecalloc = 0; }
void InitializeIterationVectors() {}
int ChangeNGrid(int n) {
  if (!itervecalloc) return 0;
  nGridSize = n == 2147483647 ? 2147483646 : n;
  return 1;
}
