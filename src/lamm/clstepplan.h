// Switch of the static grid's planned time steps for a single sedimenting species: the steps
// follow the boundary's motion (a smooth function of s, D and time) instead of growing from the
// last step's change. Off by default: the step sequence every stored result was made with
// stays the default until the weight search's fits have been checked on the planned steps.
#pragma once

extern bool bLammPlannedSteps;
