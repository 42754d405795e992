// The multi-signal tables the hybrid list builder, priors and plot read.
#include "distributions/mcdsignals.h"

#include "multisignal/flostate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"

int MCDSegmentSignalCount(int k) {
  return k == 1 ? gNMULTIWLCONT1 : k == 2 ? gNMULTIWLCONT2 : k == 3 ? gNMULTIWLCONT3 : 0;
}

int MCDSegmentSignalOrder(int k, int j) {
  if (j < 1 || j > NMAXWL) return 0;
  return k == 1 ? Cont1Indx[j] : k == 2 ? Cont2Indx[j] : k == 3 ? Cont3Indx[j] : 0;
}

void MCDMakeSignalLists() {
  if (bMultiWLContiDisc) MakeMultiWLactivediscE();
  if (bFloMultiContiDisc) MakeFloLongList();
}
