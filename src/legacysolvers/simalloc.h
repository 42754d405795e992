// Work arrays of the global-array sedimentation solvers.
#pragma once

// Allocates the reacting-species table at start-up.
void AllocateSedReactSpecTable();
// Frees the solver work arrays that are allocated; safe when none are.
void RemoveIterationVectors();
// Frees and re-allocates the solver work arrays for a grid of `newgrid` points when they are
// allocated; changes nothing otherwise.
void ChangeNGrid(int newgrid);
