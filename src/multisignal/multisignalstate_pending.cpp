// Placeholders until the multi-signal analyses are built. Replace with the real definitions.
#include "multisignal/multisignalstate.h"

#include "kit/winutil.h"

bool bMultiWL_1 = false, bMultiWL_2 = false, bMultiWL_3 = false;
CAllFluorophores* pFLUOROPHORES = nullptr;

bool bUserSetNWLLinks() {
  ErrorMessage("The assignment of multi-wavelength sets is not available yet in this version.", 0);
  return false;
}
void StopMultiWLVariation() {}
void StopFloContiDiscVariation() {}
void InitializeMultiWLContiDiscArrays() {}
void InitializeMultiWLPlot() {}
void InitializeMonoChromFloContiDiscArrays() {}
void InitializeMonoChromFloPlot() {}
