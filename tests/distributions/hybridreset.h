// The hybrid model emptied after a test: no discrete species, no continuous segment, and the
// species lists rebuilt from that (which also releases the arrays they held).
#pragma once

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"

inline void EmptyHybridLists() {
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) MCDSpecExistArray[k] = 0;
  nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
  MakeGlobalMCDLists();
}
