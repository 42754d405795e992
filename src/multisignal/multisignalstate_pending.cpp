// Placeholders of the fluorescence-detected mode until it is built. Replace with the real
// definitions.
#include "kit/winutil.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"

CAllFluorophores* pFLUOROPHORES = nullptr;

void StopFloContiDiscVariation() {
  for (bool* f : {&bFitChromo1WL1, &bFitChromo1WL2, &bFitChromo1WL3, &bFitChromo2WL1, &bFitChromo2WL2,
                  &bFitChromo2WL3, &bFitChromo3WL1, &bFitChromo3WL2, &bFitChromo3WL3})
    *f = false;
}
void InitializeMonoChromFloContiDiscArrays() {}
void InitializeMonoChromFloPlot() {}
// Only the signal counts: assigning fluorophores to segments is not available yet.
void FloSetgNMULTIContiMwls(int nwls) {
  gNMULTIWLVEL = nwls;
  nMultiWLParametersEntered = nwls;
}
