// State of the fitting engine that the model solvers read.
#pragma once

// True while the optimizer evaluates the model during a fit: repeated solver messages are then
// counted silently up to a maximum (see CountSolverMessage in models/massaction.h).
extern bool bInOptimization;
