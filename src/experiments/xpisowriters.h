// Test hook of the spectroscopy isotherm writer.
#pragma once

class CExperiment;

// The calculator that the spectroscopy writer runs in place of the selected model's
// steady-state calculator (isotherms/isothermcalc.h) when it recomputes the signal of the
// original data; null restores the model's own.
void SetSteadyStateCalculatorOverride(void (*calc)(CExperiment*));
