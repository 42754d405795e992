// Stand-ins until the titration calorimetry subsystem is built: its shared work vectors, which
// the molar-ratio recalculation points at its own vectors while it runs.
#include "itc/itccalc.h"

double* UseCellConc = nullptr;
double* UseInjConc = nullptr;
