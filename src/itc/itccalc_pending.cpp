// Stand-ins until the titration calorimetry subsystem is built: its shared work vectors, which
// the molar-ratio recalculation points at its own vectors while it runs, and the heat models,
// which say that they are not available.
#include "itc/itccalc.h"

#include "experiments/xpshell.h"
#include "platform/ui/ui.h"

double* UseCellConc = nullptr;
double* UseInjConc = nullptr;

bool ITCRunHeatModel(CExperiment*, ZEZIWindow* w) {
  XPMessageBox(w, "\"ITC heat model\"\n\nThis model signal is not available yet in this version.",
               "NOT AVAILABLE", plat::MB_OK);
  return false;
}
