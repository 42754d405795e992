// What a multi-signal or fluorescence test leaves behind, undone for the next test in the binary:
// the decomposed sets, the links of experiments to sets and signals, the hybrid lists and the
// distribution plot.
#pragma once

#include "distributions/hybridreset.h"
#include "distributions/mcdplot.h"
#include "experiments/xpcollection.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"

inline void DeleteMultiSignalSets() {
  for (int s = 1; ppmwlXSets && s <= iMaxmwlXSets; ++s) {
    delete ppmwlXSets[s];
    ppmwlXSets[s] = nullptr;
  }
}

inline void ForgetMultiSignalLinks() {
  for (int x = 1; iLINKMWLSET && iLINKMWLWL && x <= iMaxExp; ++x) iLINKMWLSET[x] = iLINKMWLWL[x] = 0;
  bNWLLINKSknown = false;
}

inline void ResetMultiSignalState() {
  DeleteMultiSignalSets();
  ForgetMultiSignalLinks();
  EmptyHybridLists();
  CleanUpMCDPlot();
}

// The dialogs' starting state: no discrete species, no segment points, the multi-signal tables at
// their first values, no regularisation of either kind.
inline void StartMultiSignalDialogState() {
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) MCDSpecExistArray[k] = 0;
  SetMultiWLTablesToStart();
  nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
  MCDWithTikhReg = false;
  bWithMultWLTotalConcReg = false;
}
