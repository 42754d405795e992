// Fit flags of global quantities that no active experiment uses.
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

// One active experiment without the local flag is enough to keep a fraction's global fit flag: if
// A is local in only one of two, VaryIncompetentFractA stays as it was.
void CheckGlobalLocalIncomp() {
  bool allLocal[4] = {true, true, true, true};
  bool syringGlobal = false, cellGlobal = false;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++) {
    const CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    allLocal[0] = allLocal[0] && e->bITCLocalIncompA;
    allLocal[1] = allLocal[1] && e->bITCLocalIncompB;
    allLocal[2] = allLocal[2] && e->bITCLocalIncompC;
    allLocal[3] = allLocal[3] && e->bITCLocalIncompD;
    syringGlobal = syringGlobal || e->bFitITCSyringConcCorrGlobal;
    cellGlobal = cellGlobal || e->bFitITCCellConcCorrGlobal;
  }
  // With no active experiment every fraction counts as unused too.
  int* flags[4] = {&VaryIncompetentFractA, &VaryIncompetentFractB, &VaryIncompetentFractC, &VaryIncompetentFractD};
  // These flags are only ever cleared here; a fraction that was not being fitted is not switched
  // on.
  for (int k = 0; k < 4; k++)
    if (*flags[k] && allLocal[k]) *flags[k] = 0;
  // Unlike the fractions, both corrections are overwritten either way, so an earlier 1 is lost
  // when no active experiment asks for it.
  VaryGlobalITCSyringConcCorrection = syringGlobal ? 1 : 0;
  VaryGlobalITCCellConcCorrection = cellGlobal ? 1 : 0;
}
