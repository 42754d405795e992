// The multi-signal tables the hybrid list builder, priors and plot read.
#include "distributions/mcdsignals.h"

#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"

// Gives read access to the multi-signal tables by segment (1 to 3), discrete component and signal,
// returning 0 for a segment or index outside the tables. MCDMakeSignalLists builds the lists of
// whichever multi-signal model is switched on.
int MCDSegmentSignalCount(int k) {
  return k == 1 ? gNMULTIWLCONT1 : k == 2 ? gNMULTIWLCONT2 : k == 3 ? gNMULTIWLCONT3 : 0;
}

int MCDSegmentSignalOrder(int k, int j) {
  if (j < 1 || j > NMAXWL) return 0;
  return k == 1 ? Cont1Indx[j] : k == 2 ? Cont2Indx[j] : k == 3 ? Cont3Indx[j] : 0;
}

float MCDDiscreteSignalCount(int k, int j) {
  if (k < 1 || j < 1) return 0.0f;
  if (k > MAXMIXCONTIDISC) return 0.0f;
  int slotOf[MAXMIXCONTIDISC + 1];
  MCDActiveDiscreteSlots(slotOf);
  // Here j counts active fluorophores, while the table column goes by absolute number.
  const int f = pFLUOROPHORES ? pFLUOROPHORES->AbsoluteIndexOfActive(j) : j;
  return slotOf[k] && f >= 1 && f <= MCDMAXSIGNALS ? MultiWLExtDisc[slotOf[k]][f] : 0.0f;
}

void MCDMakeSignalLists() {
  if (bMultiWLContiDisc) MakeMultiWLactivediscE();
  if (bFloMultiContiDisc) MakeFloLongList();
}
