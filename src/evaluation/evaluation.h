// State of the per-experiment evaluation shared by its parts: the component map of the
// algebraic step, the amplitudes at which the component signals stand, and the run switches.
#pragma once

#include <string>

class CExperiment;
class ZEZIWindow;

// Component map of the algebraic step: unknown j = 1..ncomps of every normal system belongs to
// component compindx[j] (1..4).
extern int ncomps;
extern int* compindx;
// Concentration at which component c's signal on the common grid currently stands [1..4].
extern float* fSimCompoConcentrations;
extern int firstexistcompo;  // first existing component, 0 when none
extern float cfraction;      // fraction of the component being simulated
// While set, MapComps leaves the map untouched (held by the threaded reacting path).
extern bool bNoGlobalBaselineActions;
// The next ideal Lamm run adds onto the common-grid output instead of overwriting it.
extern bool bAccumulateSVData;
// Concentrations of the non-participating species, made per evaluation by the association
// branches (null otherwise).
extern double* pSimNonPartiConcs;

// Builds ncomps/compindx from the model (unless bNoGlobalBaselineActions).
void MapComps();
// Reports the error flags of the last Lamm run and why the earlier reacting-system solver did
// not simulate (boxes; the discretisation and run-failure boxes once per fit).
void SimulationErrorCheck(ZEZIWindow* pTWindow);
// The same report for the given flags (an experiment's own on the threaded reacting path); the
// boxes name the model's values and, with x, the loading concentrations x ran with.
void ReportSimulationErrors(int triDiagError, int discretizationError, const CExperiment* x = nullptr);
// "\nwith the model's values ...\nand the loading concentrations of experiment #N: ...", what a
// solver failure adds to its text ("" for what is not known).
std::string WithModelValues(const CExperiment* x);
// A reacting solver's failure in words: one that names a Lamm setting as it stands (the
// model's values play no part in it), any other with WithModelValues(x).
std::string ReactingFailureInWords(const std::string& failure, const CExperiment* x);
// Apparent s (S), D (cm²/s) and buoyant molar mass of the non-participating species, set by the
// association branches.
extern double SimNonPartiS, SimNonPartiD, SimNonPartiBuoyantMass;
// With bWithNonPartiSpec: the apparent s, D and buoyant mass of the non-participating species in
// experiment x's buffer and its concentrations pSimNonPartiConcs (released when the evaluation
// ends): one per scan from ppMultiLocalExtraConcs[scan][1] for equilibrium, isotherm and
// surface-binding data without mass conservation, none for the other types then (DLS counts as
// velocity when dlsAsVelocity, else it has none), otherwise the single value [1][1].
void PrepareNonPartiSpecies(CExperiment* x, bool dlsAsVelocity);
// The refusal of a non-participating species that cannot sediment under the experiment's
// conditions (s or D at or below 0 there: a v-bar whose buoyancy the buffer reverses, say),
// with the values it was derived from as the dialog names them.
std::string NonPartiRefusalText();
// The reacting run of a hetero-association model for velocity data of experiment x (other
// experiment types are refused); false when the evaluation ended early.
bool RunHeteroAssociationVelocity(CExperiment* x, ZEZIWindow* pTWindow);
// Solves the normal system a·x = b (1-based, n unknowns) for x ≥ 0 and finite into b; a is
// left unchanged.
void SolveNonNegativeSystem(float** a, float* b, int n);
// The experiment whose concentrations of A this one shares (iLINKCONCSA; itself when unlinked).
CExperiment* ConcentrationPartnerA(CExperiment* pxp);
// Clears the flags that the evaluations of one run or fit command raise (bSimForDistributionError)
// and the warnings shown once per command; called by the run and fit commands when they start.
void ResetEvaluationRunState();
