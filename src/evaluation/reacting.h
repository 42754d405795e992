// The reacting sedimentation-velocity models: the species table an experiment builds for the
// reacting-system solver, the run of that table, and the ideal runs of the incompetent
// fractions that go with it. Shared by the calling-thread evaluation and the worker threads.
#pragma once

class CExperiment;
class CSedKinetix;
class ZEZIWindow;

// Whether the current model is one of the self-association models with a reacting table
// (conformational change, monomer-n-mer, monomer-dimer/-trimer and the three-species models).
bool IsSelfAssociationReactingModel();
// Whether the current model is a hetero-association model that has a species table for
// velocity data (A + B, two-site, A + AA + B, trimer, the triple models and the ring).
bool IsHeteroReactingModel();

// Rebuilds x's species table (allocated by the caller) for the current model from the global
// parameters and x's buffer, optics and loading concentrations: totals less the incompetent
// fractions, cleared rows, every species. Self-association species take the apparent s and D
// stored in x (XPSimSedCoeffMo ...). False, with nothing written, for a model without table.
bool FillSedReactSpeciesTable(CExperiment* x);

// The loading of a CSedKinetix with x's table and the experiment's settings, in the order the
// solver expects, and the nonideal coefficients when nonideal association is on (both paths).
void LoadSedKinetixTable(CExperiment* x, CSedKinetix* kx);
void LoadSedKinetixNonideality(CSedKinetix* kx);
// The settings of a reacting-system run after its table (geometry, output, discretisation,
// reaction steps, absorbance offset, nonideality), without running it (evaluation/lammrun.cpp).
void LoadCKXStandard(CExperiment* x, double s, double Mb, int compo, CSedKinetix* kx,
                     ZEZIWindow* pTWindow);

// s and D of the incompetent fraction of component c (1..3) of a hetero model in x's buffer:
// the free component's (the external-dimer factors apply to A and B only).
void HeteroIncompetentCoefficients(CExperiment* x, int c, double* s, double* D);
// Amplitude of that fraction: fraction · path length · extinction · concentration factor ·
// x's own loading of c.
double HeteroIncompetentAmplitude(CExperiment* x, int c);

// The global-array work vectors for the current model and scheme, made again when they were
// made for others; false when they cannot be had.
bool GlobalArrayVectorsReady();
// The global-array solvers' run state for a run of x onto its scans (counters, first scan due,
// its time, the step, the callback targets); EndGlobalArrayRun clears the callback targets.
void StartGlobalArrayRun(CExperiment* x, ZEZIWindow* w);
void EndGlobalArrayRun();
// One ideal Lamm solution of s (S), D (cm²/s) at `amplitude` onto component slot compo.
void RunIdealSpecies(CExperiment* x, double s, double D, double amplitude, int compo,
                     ZEZIWindow* w);
// In common-grid mode adds component slot 2 into slot 1 (on the scan radii the ideal run has
// added onto the fit itself).
void AddComponentTwoIntoOne(CExperiment* x);
// An incompetent fraction (s, D, amplitude) run in slot 2 and added onto the fit.
void RunIncompetentFraction(CExperiment* x, double s, double D, double amplitude, ZEZIWindow* w);
// The non-participating species of this evaluation added onto the fit (bWithNonPartiSpec).
void RunNonParticipatingSpecies(CExperiment* x, ZEZIWindow* w);
// The slow-reaction run of a self-association model with the apparent coefficients of this
// evaluation (SimSedCoeffMo ...); false when the tables could not be made.
bool RunSelfAssociationReacting(CExperiment* x, ZEZIWindow* w);
