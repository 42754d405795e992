// Services of the titration calorimetry subsystem used by the experiments.
#pragma once

// Concentrations in the cell of the cell component and of the injected component before the
// first injection (state 1) and after each injection i (state i + 1), i = 1..ninj, in the unit
// of `inicellconc` and `syringeconc` (µM). `cellvol` and `injvolumes`[1..ninj] share one unit
// (µl). `bunmixedneck` selects the unmixed-neck scheme, otherwise the growing-volume scheme.
void ITCCalculateConcentrations(bool bunmixedneck, float cellvol, float inicellconc,
                                float syringeconc, float* injvolumes, int ninj,
                                double* usecellconcs, double* useinjconcs);
extern double* UseCellConc;  // filled by the molar-ratio recalculation
extern double* UseInjConc;

class CExperiment;
class ZEZIWindow;
// The injection heats of ITC experiment xp under the selected hetero-association model, written
// into its fit. False when the model or the experiment cannot be computed (after saying why):
// the evaluation then ends with the fit zero.
bool ITCRunHeatModel(CExperiment* xp, ZEZIWindow* w);
