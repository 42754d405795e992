// From the model flag to the heat model of an ITC experiment.
#include <cstdio>
#include <string>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "itc/itcframe.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"

namespace {

// Pairs a model flag with its calculation. The flag is held by address, so its value is read at
// dispatch time rather than when the table is built.
struct HeatModelRow {
  bool* flag;
  void (*model)(CExperiment*);
};

// The first set flag, in this order, selects the heat model.
const HeatModelRow kHeatModels[] = {
    {&bHetABC, ITCCalcABC},
    {&bHetABC2Site, ITCCalcABC2Site},
    {&bHetABTrimer, ITCCalcABTrimer},
    {&bHetAABC2Site, ITCCalcAABC2Site},
    {&bHetAABBCC2Site, ITCCalcAABBCC2Site},
    {&bHetAABBCCHomoHetero, ITCCalcAABBCCHomoHetero},
    {&bHetABCTriple, ITCCalcHetABCTriple},
    {&bHetABBCTriple, ITCCalcHetABBCTriple},
    {&bHetABBCCTriple, ITCCalcHetABBCCTriple},
    {&bHetABC2Site_indep, ITCCalcABC2Site_indep},
    {&bHetABC_comp, ITCCalcABC_comp},
    {&bHetABC2Site_comp, ITCCalcABC2Site_comp},
    {&bHetABC2Site_compMACRO, ITCCalcABC2Site_compMACRO},
    {&bHetABC2Site_comp2, ITCCalcABC2Site_comp2},
    {&bHetABCGlobalITCSalt, ITCCalcABCGlobalSalt},
    {&bHetABCGlobalITCTemp, ITCCalcABCGlobalTemperature},
    {&bHetABCGlobalITCTempPHBuffer, ITCCalcABCGlobalProtonation},
    {&bHetABCGlobalITCBuffer, ITCCalcABCGlobalBuffer},
    {&bQuadABCD, ITCCalcQuadABCD},
};

// Reports the reason and zeroes the fitted heats of every allocated file, so that no curve from an
// earlier calculation remains on display as if it belonged to this one.
void Refuse(CExperiment* xp, const std::string& text) {
  ErrorMessage(text.c_str(), 0);
  if (!xp->ppAFit || !xp->NDAT) return;
  for (int r = 1; r <= xp->NFILES; ++r)
    if (xp->ppAFit[r])
      for (int i = 1; i <= xp->NDAT[r]; ++i) xp->ppAFit[r][i] = 0.0f;
}

}  // namespace

bool ITCRunHeatModel(CExperiment* xp, ZEZIWindow*) {
  char text[200];
  const int nb = xp->iExperimentNumber;
  // Tested before the model lookup, so a zero syringe concentration is reported even when no heat
  // model is selected.
  if (xp->ITCsyringconc == 0.0f) {
    std::snprintf(text, sizeof text, "syringe concentration = 0 for ITC #%d not allowed", nb);
    Refuse(xp, text);
    return false;
  }
  for (const HeatModelRow& row : kHeatModels) {
    // At most one model runs per call: the first set flag ends the loop, either with a refusal or
    // with the model's call. True means the model was called; it returns no status of its own.
    if (!*row.flag) continue;
    std::string why;
    if (!ITCSetupUsable(*xp, &why)) {
      Refuse(xp, why);
      return false;
    }
    row.model(xp);
    return true;
  }
  // Reached when no flag in the table is set; the message depends on the kind of system chosen.
  if (!IsInteractingSystem())
    std::snprintf(text, sizeof text, "no non-interacting species models implemented for ITC #%d",
                  nb);
  else if (IsOneComponentInteractingSystem())
    std::snprintf(text, sizeof text, "no single component models implemented for ITC #%d", nb);
  else
    std::snprintf(text, sizeof text,
                  "heterogeneous association model not implemented yet for ITC #%d", nb);
  Refuse(xp, text);
  return false;
}
