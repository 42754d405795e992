// Run state of the fitting engine that the numerics below it read (the engine defines and sets
// it; bInOptimization is in kit/winutil.h).
#pragma once

// True while a Monte-Carlo error analysis runs: the experiments' data then hold the best fit
// plus noise and must not be rebuilt from their recorded signal.
extern bool bInMonteCarloProc;
