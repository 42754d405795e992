// Placeholders until the multi-signal analyses are built. Replace with the real definitions.
#include "multisignal/multisignalstate.h"

#include "kit/winutil.h"
#include "multisignal/mwlstate.h"

bool bMultiWL_1 = false, bMultiWL_2 = false, bMultiWL_3 = false;
CAllFluorophores* pFLUOROPHORES = nullptr;
float MultiWLChromoExt[4][4] = {};
bool bFitChromo1WL1 = false, bFitChromo1WL2 = false, bFitChromo1WL3 = false, bFitChromo2WL1 = false,
     bFitChromo2WL2 = false, bFitChromo2WL3 = false, bFitChromo3WL1 = false, bFitChromo3WL2 = false,
     bFitChromo3WL3 = false;

namespace {
void ClearChromophoreFits() {
  for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                  &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
    *f = false;
}
}  // namespace

bool bUserSetNWLLinks() {
  ErrorMessage("The assignment of multi-wavelength sets is not available yet in this version.", 0);
  return false;
}
void StopMultiWLVariation() { ClearChromophoreFits(); }
void StopFloContiDiscVariation() { ClearChromophoreFits(); }
void InitializeMultiWLContiDiscArrays() {}
void InitializeMultiWLPlot() {}
void InitializeMonoChromFloContiDiscArrays() {}
void InitializeMonoChromFloPlot() {}
// Only the signal counts: assigning fluorophores to segments is not available yet.
void FloSetgNMULTIContiMwls(int nwls) {
  gNMULTIWLVEL = nwls;
  nMultiWLParametersEntered = nwls;
}
