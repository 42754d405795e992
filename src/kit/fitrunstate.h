// Run state of the fitting engine that the numerics below it read (the engine defines and sets
// it; bInOptimization is in kit/winutil.h).
#pragma once

// True while a Monte-Carlo error analysis runs: the experiments' data then hold the best fit
// plus noise and must not be rebuilt from their recorded signal.
extern bool bInMonteCarloProc;

// True from the start of a fit to its end, the final run at the point it keeps included: a run
// then computes a point the fit chose, not the user's values (questions about those are not
// asked of it).
extern bool bFitUnderWay;
