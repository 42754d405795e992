// State of the fitting engine read by the experiments.
#pragma once

extern bool bInMonteCarloProc;  // a Monte Carlo error analysis runs
