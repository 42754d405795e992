// Switch of the static grid's planned time steps for a single sedimenting species: the steps
// follow the boundary's motion (a smooth function of s, D and time) instead of growing from the
// last step's change. On by default; off gives the grown steps (for comparisons).
#pragma once

extern bool bLammPlannedSteps;
