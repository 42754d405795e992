// State of the fitting engine that other subsystems read, and its start-up allocations.
#pragma once

#include "kit/winutil.h"  // bInOptimization: set while the optimizer evaluates the model

extern bool bFitWithConstraints;  // fit with parameter constraints (menu 587)
extern bool bDontRefreshScreen2;  // set during long error analyses: paint nothing
// Experiment groups: largest group, number of groups, members (1-based lists) and sizes.
extern int iGroupMaxNbXp;
extern int nActiveExptsOrGroups;
extern int** iiExptGroups;
extern int* iGroupSizes;

// Parameter bounds: n records of label, minimum, maximum and float-store slot (1-based arrays
// that exist while n > 0), and the marks of the bounded float-store slots.
constexpr int NFLOATSTORE = 1000;
extern int iConstrainParams;
extern char** ConstrainParamsNames;
extern float* ConstrainParamsMin;
extern float* ConstrainParamsMax;
extern int* ConstrainParamsAbsoluteIndex;
extern int* CONSTRAINSTOREABSPOS;  // [1..NFLOATSTORE]
// Frees every bound record (n becomes 0) and clears the slot marks.
void ClearConstraintRecords();
// Allocates the record arrays for n records (after ClearConstraintRecords).
void AllocateConstraintRecords(int n);

void InitializeFloatStore();
void StartupInitializeConstraints();

// Fit tolerance of the optimizer (0.01) and the concentration detection limit (0.001); the model
// commands set both.
extern float FITTOL;
extern float concdetectionlimit;

// Cleared when a fit starts; set by the first report of a discretisation error in the fit.
extern bool bDiscretErrorWasWarned;
// Before an evaluation: drops global incompetent-fraction fit flags that no active experiment
// uses, and sets the global ITC concentration-correction flags from the experiments.
void CheckGlobalLocalIncomp();

extern bool bConstrainingRightNow;  // writing a vector skips the bounds pass
extern bool bMonteCarloRandomizeStartingPoints;  // ML fits of a Monte Carlo run start randomized

// Set by the "Global Parameters" command at its start: the constraint information was handed out.
extern bool bConstraintInfoReleased;
