// Services of the titration calorimetry subsystem used by the experiments.
#pragma once

// Total cell and injectant concentrations before the first injection (element 1) and after
// each injection i (element i + 1), i = 1..ninj.
void ITCCalculateConcentrations(bool bUnmixedNeck, double cellvolume, double inicellconc,
                                double syringeconc, float* injvol, int ninj, double* cellconc,
                                double* injconc);
extern double* UseCellConc;  // filled by the molar-ratio recalculation
extern double* UseInjConc;
