// Placeholder of the earlier reacting-system solver until it is built: it says so when reached.
#include "kit/winutil.h"
#include "legacysolvers/sedreact.h"

void SedReactEvolution() { ErrorMessage("earlier reacting-system solver: not available", 0); }

void OutputSedReactSpecies(int) {
  ErrorMessage("output of the reacting species: not available", 0);
}
