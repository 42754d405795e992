// The multi-signal tables the hybrid list builder, priors and plot read.
#include "distributions/mcdsignals.h"

#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"

int MCDSegmentSignalCount(int k) {
  return k == 1 ? gNMULTIWLCONT1 : k == 2 ? gNMULTIWLCONT2 : k == 3 ? gNMULTIWLCONT3 : 0;
}

int MCDSegmentSignalOrder(int k, int j) {
  if (j < 1 || j > NMAXWL) return 0;
  return k == 1 ? Cont1Indx[j] : k == 2 ? Cont2Indx[j] : k == 3 ? Cont3Indx[j] : 0;
}

float MCDDiscreteSignalCount(int k, int j) {
  if (k < 1 || j < 1) return 0.0f;
  int slot = 0;
  for (int m = 1, r = 0; m <= MAXMIXCONTIDISC && !slot; ++m)
    if (MCDSpecExistArray[m] == 1 && ++r == k) slot = m;
  const CAllFluorophores* set = pFLUOROPHORES;
  const int f = set && set->ActiveToAbsoluteIndex && j <= set->nActive ? set->ActiveToAbsoluteIndex[j] : j;
  return slot && f >= 1 && f <= 3 ? MultiWLExtDisc[slot][f] : 0.0f;
}

void MCDMakeSignalLists() {
  if (bMultiWLContiDisc) MakeMultiWLactivediscE();
  if (bFloMultiContiDisc) MakeFloLongList();
}
