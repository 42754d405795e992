// The bookkeeping of fits with one or more parameters held fixed: the starting (best-fit) set
// of floated parameters, the fixed entries and the remaining floated entries, with values,
// labels, scaled standard errors and ascending positions; split and merge of vectors.
#pragma once

#include <string>
#include <vector>

#include "fitting/analysisproblem.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"

class ZEZIWindow;


// The task (one at a time). Value arrays are 1-based (kit `vector`); label lists are 1-based
// with an unused entry 0.
extern float* pStartingParameterStore;
extern std::vector<std::string> ppStartingParameterNames;
extern int nStartingParameters;
extern int nStartingParameters_pluslinear;
extern float* pStartingParameterStoreCovarErrors;
extern float* pAfterConstrainParameterStore;
extern std::vector<std::string> ppAfterConstrainParameterNames;
extern int nAfterConstrainParameters;
extern float* pConstrainedParameterStore;
extern float* pConstrainedParameterStoreCovarErrors;
extern std::vector<std::string> ppConstrainedParameterNames;
extern int nConstrainedParameters;
extern int* piConstrainedParameterPosition;
// Work vectors of the confidence search and the projections [1..nStartingParameters].
extern float* pCurrentBestFitParameterStore;
extern float* pCurrentTESTFitParameterStore;
extern float* pCurrentTESTFitParameterStore2;


// Splits pPoints[1..ndim] into the floated part and the fixed part by position; a null part is
// skipped.
void ConstrainOptiParsSplitUp(int ndim, const float* pPoints, int nfloat, float* pfparsfloat,
                              int nconstrained, float* pfparsconstrained,
                              const int* piconstrainedpositions);
// Merges the two parts into pPoints (the inverse of the split).
void ConstrainOptiPars(int ndim, float* pPoints, int nfloat, const float* pfparsfloat,
                       int nconstrained, const float* pfparsconstrained,
                       const int* piconstrainedpositions);

// Sets up a task from a starting set and the labels of the remaining floated entries: every
// starting entry whose label is not among the remaining labels is fixed, in order. Errors may
// be null (all 0). Returns the number of fixed entries.
int SetupConstrainedTask(int n, const float* values, const std::vector<std::string>& labels,
                         const float* errors, const std::vector<std::string>& remaining,
                         int nlinear);
// The physical range of every starting entry (1-based, as ParameterRanges gives them for the
// starting set); kept until the next clean-up. Search ranges proposed from the covariance
// errors stay inside it.
void SetStartingParameterRanges(const std::vector<ParameterRange>& ranges);
// The range of fixed entry kc (1..nConstrainedParameters); unbounded when none was set.
ParameterRange ConstrainedParameterRange(int kc);
// A search bound proposed for a parameter of best-fit value `best`: kept inside [r.lo, r.hi]
// (a bound at or beyond the edge of the range moves to a tenth of the way from the edge
// towards the best fit, so that no search starts at an unphysical value).
float KeepSearchBoundInRange(float proposal, float best, ParameterRange r);
// Fixes entry pnumber (1..n) of the problem's current vector; 1 on success, 0 otherwise.
int GetConstrainedParametersAuto(const AnalysisProblem& problem, int pnumber, int nlinear);
// Frees every store and label, sets the counts to 0.
void CleanupConstrainedParameters();
// Allocates the best and test work vectors for the current task (freed by the clean-up).
void AllocateSearchWorkVectors();

// "%s (current value is %.3e)\n" lines under the task's header, shown in a message box.
std::string AdjustableParametersText(const float* allparameters, int nparams);
bool DisplayAdjustableParameters(ZEZIWindow* pWind, float* allparameters, int nparams);

// The count of linear parameters the active experiments eliminate algebraically.
int GetNumberOfFloatingLinearBaselineParameters();

// The interactive selection: the user unchecks the parameters to hold in the global-parameter
// and experiment dialogs. True when a task with at least one fixed entry was set up.
bool GetConstrainedParameters(ZEZIWindow* pWind);
