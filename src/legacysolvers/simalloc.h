// Work arrays of the global-array sedimentation solvers.
#pragma once

// Allocates the reacting-species table at start-up.
void AllocateSedReactSpecTable();
// Frees the solver work arrays that are allocated; safe when none are.
void RemoveIterationVectors();
