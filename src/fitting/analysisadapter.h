// The error analyses' view of the active fit problem of the fitting engine.
#pragma once

#include "fitting/analysisproblem.h"

class ZEZIWindow;

// The problem of the currently active experiments and model: the objective is SimplexSim (with
// its interrupt), labels come from the parameter store, residuals from the fitted points and
// their weights.
AnalysisProblem ActiveAnalysisProblem(ZEZIWindow* pWind);
