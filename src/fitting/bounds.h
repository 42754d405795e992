// Parameter bounds: lower and upper bounds tied to parameters by their labels and remembered
// by their float-store slots; while switched on, every trial vector is clamped into them.
#pragma once

#include "fitting/fitstate.h"  // the bound records and slot marks

#include <string>
#include <utility>
#include <vector>

class ZEZIWindow;

extern bool bConstraintsActive;         // the last clamping hit a bound
extern std::string ActiveConstraintsParameterNames;  // the bounds hit by the last clamping that hit any

void StartupInitializeConstraints();
// Copies entries 1..ndim and clamps the bounded ones in the copy.
void ApplyConstraintsToPars(float* pPointsIn, float* pPointsOut, int ndim);
// Replaces the records (labels, minimums, maximums, slots); a minimum above its maximum is
// swapped. The mask follows the slots.
void InstallConstraints(int n, char** names, const float* mins, const float* maxs, const int* slots);
void ResetConstraints();
// Checks each record's label against the parameter that owns its slot in the current state;
// a record whose slot now belongs to another parameter loses its mask bit (with a warning).
void CheckConstraintSlots();
// Where each record's parameter lives: the fit flag its slot stands for (and which of that
// flag's slots it is), taken before experiments are removed or reordered.
using BoundPlaces = std::vector<std::pair<const void*, int>>;
BoundPlaces TakeBoundPlaces();
// After experiments were removed or reordered: each record follows its parameter to the slot
// and label it has now; a record whose parameter went with its experiment goes too. When no
// record is left, the bounds are switched off. The number of records that went.
int BoundsFollowExperiments(const BoundPlaces& before);
// The entry sequence of bounds through the parameter dialogs; true when new records were
// installed.
bool GetParameterConstraints(ZEZIWindow* pWind);
