// Placeholder of the ITC concentration calculator until the ITC subsystem is built. Full
// mixing: each injection dilutes the cell by (1 − v/V), and the titrant is the volume-weighted
// mean of the previous value and the syringe concentration over V + v. Unmixed neck: the displacement scheme over the accumulated volume ΔV,
// M = M0 (1 − ΔV/2V)/(1 + ΔV/2V), X = Xs (ΔV/V)(1 − ΔV/2V).
#include "itc/itccalc.h"

double* UseCellConc = nullptr;
double* UseInjConc = nullptr;

void ITCCalculateConcentrations(bool bUnmixedNeck, double cellvolume, double inicellconc,
                                double syringeconc, float* injvol, int ninj, double* cellconc,
                                double* injconc) {
  cellconc[1] = inicellconc;
  injconc[1] = 0.0;
  double accumulated = 0.0;
  for (int i = 1; i <= ninj; ++i) {
    double v = injvol[i];
    if (cellvolume <= 0.0) {
      cellconc[i + 1] = cellconc[i];
      injconc[i + 1] = injconc[i];
      continue;
    }
    if (bUnmixedNeck) {
      accumulated += v;
      double h = accumulated / (2.0 * cellvolume);
      cellconc[i + 1] = inicellconc * (1.0 - h) / (1.0 + h);
      injconc[i + 1] = syringeconc * (accumulated / cellvolume) * (1.0 - h);
    } else {
      cellconc[i + 1] = cellconc[i] * (1.0 - v / cellvolume);
      injconc[i + 1] = (injconc[i] * cellvolume + syringeconc * v) / (cellvolume + v);
    }
  }
}
