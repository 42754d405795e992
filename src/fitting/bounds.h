// Parameter bounds: lower and upper bounds tied to parameters by their labels and remembered
// by their float-store slots; while switched on, every trial vector is clamped into them.
#pragma once

#include "fitting/fitstate.h"  // the bound records and slot marks

#include <string>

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
// The entry sequence of bounds through the parameter dialogs; true when new records were
// installed.
bool GetParameterConstraints(ZEZIWindow* pWind);
