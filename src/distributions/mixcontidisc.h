// The hybrid continuous/discrete distribution model: up to ten discrete species and up to three
// continuous segments of s-values, each basis species a Lamm solution at unit loading
// concentration, amplitudes by non-negative least squares on normal equations with the
// systematic noise eliminated algebraically, optionally regularised.
#pragma once

#include "distributions/distribstate.h"

class CProgressLine;

// The species list: s20,w (S) and D20,w (cm^2/s) of every basis species [1..nMCDlist], the
// present discrete slots in slot order first, then the grid points of segments 1, 2 and 3.
extern double* MCDSlist;
extern double* MCDDlist;
extern int nMCDnegspecies;   // list position of the negative-signal species, 0 = none
extern int MCDlinlogInt1, MCDlinlogInt2, MCDlinlogInt3;  // unused spare switches
extern int oldnspecies1, oldnspecies2, oldnspecies3, oldnshortlist;
extern bool bMCDfloatSpecChanged;  // the negative mark of slot 1 changed in the dialog
extern bool bUseNormalEqProgressBar;
// The multi-signal priors of segment k (first digit) and spectrum w (second digit).
extern double *PriorProbMWLSeg11P, *PriorProbMWLSeg12P, *PriorProbMWLSeg13P;
extern double *PriorProbMWLSeg21P, *PriorProbMWLSeg22P, *PriorProbMWLSeg23P;
extern double *PriorProbMWLSeg31P, *PriorProbMWLSeg32P, *PriorProbMWLSeg33P;

// Progress of the normal equations: the global run's bar, or text at a fixed place while a
// window is held; nothing without either.
extern CProgressLine* CPNormalEqProgress;
extern int iNormalEqProgressX, iNormalEqProgressY;
// The window the runs draw their progress on while they compute (null: nothing drawn).
extern ZEZIWindow* hdcnormEQ;
void NormalEquationsProgressReport(double fraction);

// Number of present discrete species, and that plus the three segments' grid sizes.
int MCDGetDiscSpecs();
int MCDGetTotalSpecs();

// Weights of the global run.
void MCDCalculateAllWeights();
void MCDSwitchOffAllWeights();
// Builds the priors of segments 1-3 from their peak lists.
void MCDMakePriorProb();

// Solves A x = b for x >= 0 with the experiment-sized work arrays; negative entries that the
// solver's fallback may leave are set to 0. False when the solver reported a failure.
class CExperiment;
bool MCDSolveNNLS(CExperiment& e, int n, double** A, double* b, double* x);

// Said once, under the caption "ERROR DURING REGULARIZATION", when a strength search has no
// ratio to reach: the unregularised solution stays.
extern const char* const kRegularizationNotPossible;

// The local regularisation of the experiment (CExperiment::MCDContiRegularization); false when
// it found no solution, at the start or at the chosen strength (the solution is then zero).
bool MCDContiRegularizationSolved(CExperiment& e);
// The variant of normal equations an experiment's noise switches choose.
enum class MCDNoiseVariant { Plain, Baseline, TI, RI, TIRI };
MCDNoiseVariant MCDVariantOf(const CExperiment& e);

// Largest grid size of one continuous segment.
constexpr int MAXMCDSEGMENTPOINTS = 2000;
// Whether the three segments' settings can make grids (resolution 0..MAXMCDSEGMENTPOINTS, finite
// limits, positive limits on a logarithmic grid); else `why` names the segment and the fault.
bool MCDSegmentSettingsValid(char* why, int nwhy);
