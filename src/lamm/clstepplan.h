// Switch of the static grid's planned time steps for a single sedimenting species: the steps
// follow the boundary's motion (a smooth function of s, D and time) instead of growing from the
// last step's change. On by default; off gives the grown steps (for comparisons).
#pragma once

extern bool bLammPlannedSteps;

class CLammIdeal;

// Whether the planned steps apply to a run whose fastest boundary moves with s (S) and spreads
// with D (cm²/s): the switch on, steps not fixed, a sedimenting, diffusing species starting
// uniform, and that boundary still inside the cell.
bool CLPlannedStepsApply(const CLammIdeal& p, double s, double D);
// The planned step at p's present time for a boundary of s and D, at most `upper` seconds.
double CLPlannedStep(const CLammIdeal& p, double s, double D, double upper);
// Whether the static grid's planned steps are rounded down to the ladder 2^(k/16) s (on by
// default; off for comparisons).
extern bool bLammStepLadder;
