// Work arrays of the global-array sedimentation solvers.
#pragma once

// Allocates the reacting-species table at start-up.
void AllocateSedReactSpecTable();
// Frees the solver work arrays that are allocated; safe when none are.
void RemoveIterationVectors();

// Grid size of the global-array solvers, 500.
extern int nGridSize;
// Non-zero while the solver work arrays exist.
extern int itervecalloc;
// Allocates the work arrays (sized by the grid and the current model) unless they exist.
void InitializeIterationVectors();
// When the work arrays exist: frees them, sets nGridSize to n (2147483646 for 2147483647) and
// allocates them again, returning the allocation result; otherwise 0 and nothing changes.
int ChangeNGrid(int n);
