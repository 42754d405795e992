// The global reacting-species table of the global-array sedimentation solvers, and the earlier
// reacting-system solver that uses it.
#pragma once

#include <memory>

extern int MAXSEDREACT;             // capacity in species, 15
extern int MAXSEDREACTCOMPONENTS;   // capacity in components, 4
extern int NSEDREACTSPECIES, NSEDREACTCOMPONENTS;  // in use; 3, 2
// Per species [1..MAXSEDREACT]: s (S), D (cm²/s), M (g/mol), extinction, the two
// stoichiometries, on- and off-rates, dissociation and association constants, initial molar
// concentration.
extern double *SvecSpecies, *DvecSpecies, *MvecSpecies, *ExtivecSpecies, *Stoich1vecSpecies,
    *Stoich2vecSpecies, *konvecSpecies, *koffvecSpecies, *KDvecspecies, *KAvecspecies,
    *SedReactIniMolarconcs;
// Per component [1..MAXSEDREACTCOMPONENTS]: total loading concentration and total mass.
extern double *SedReactIniConcsTot, *TotalMassComponents;
extern double** SpeciesContentOfComponents;  // [1..MAXSEDREACT][1..MAXSEDREACTCOMPONENTS]
extern double** koffIntoSpeciesMat;          // [1..MAXSEDREACT][1..MAXSEDREACT]

// The earlier reacting-system solver is in use (cleared by every model selection).
extern bool bSedReactSimulation;
// Its reactions are instantaneous (set by the evaluation for the rapid models).
extern bool bSedReactInstantEq;

// ---- The earlier reacting-system solver -------------------------------------------------------
// The reacting-system engine (kinetics/sedkinetix.h) run on the global work arrays, the global
// species table and the Lamm settings, on the user-interface thread. Preconditions as for the
// other global-array solvers: the work arrays, the time state, the rotor and geometry globals
// (legacysolvers/simsettings.h), the back-diffusion flags and pSimExperiment, whose scan output
// (EachIterationOutput) writes the scans. The user's relative-increase settings are read, never
// changed: the run works on its own copies. Results: the scans, TriDiagError,
// DiscretizationError and SedReactRunError.
void SedReactEvolution();
// Species files of the current profiles in the work folder: "<nb>.R<s>" per species (molar
// concentration) and "total<nb>.R00" (total signal), scan files of type R.
void OutputSedReactSpecies(int nb);

// Why the last run of SedReactEvolution did not simulate (0: it did).
enum SEDREACTRUNERROR {
  SRRUN_OK = 0,
  SRRUN_NOARRAYS,     // the work arrays or the molar distributions could not be made
  SRRUN_NOSTART,      // no start from chemical equilibrium (no material, invalid table)
  SRRUN_ISODESMIC,    // the two-step isodesmic model has no reacting-system form
  SRRUN_INSTANTSELF   // a self-association model arrived with instantaneous reactions
};
extern int SedReactRunError;
// The message of a run error ("" for SRRUN_OK).
const char* SedReactRunErrorText(int code);

// Values of the current (or last) run: concentration scale (mean of the component totals),
// smallest tested concentration, self-association stoichiometries, the effective constants
// of the local equilibria, the radial range the step tests check and the depletion test.
extern double SedReactConcScale, MinTestCon, SelfAssStoich1, SelfAssStoich2, SelfASsocSeqStep2;
extern double EqMolarTime, EffectiveKd, EffectiveKd2, EffectiveKd3, EffectiveKd4, EffectiveKd5,
    EffectiveKd6, EffectiveKd7, EffectiveKd8, EffectiveKd9, EffectiveKa, EffectiveKa2,
    EffectiveSeqStep2Ka;
extern int iSRMinLim, iSRMaxLim;
extern int depletiontestindx;  // node watched by the depletion test
extern float depletion;        // depletionratio × the loading there

// The engine bound to the globals: made by SedReactEvolution for its run (or by a caller that
// wants to drive the steps itself); the operations below act on it while it exists.
class CSedKinetix;
class SedReactBinding {
 public:
  // Makes the molar distributions match nGridSize and loads the engine from the globals;
  // ok() false when the work arrays are missing.
  SedReactBinding();
  ~SedReactBinding();
  SedReactBinding(const SedReactBinding&) = delete;
  SedReactBinding& operator=(const SedReactBinding&) = delete;
  bool ok() const { return ok_; }
  CSedKinetix& engine() { return *k_; }
  // Engine → globals: time state, rotor, run values; globals → engine: the scan clock.
  void Publish();
  void TakeScanClock();

 private:
  std::unique_ptr<CSedKinetix> k_;
  bool ok_ = false;
};

// Operations of the run on the bound engine (no engine: nothing happens, results 0/false).
bool InitializeSedReactToEq();
void MakeEqMolar(bool bteststep, bool buserefconcs);
double SedReactPropagateInTime();
void SROneStepTest(double timeinc);
void SRTestSedimentAllSpecies(double timeinc);
bool SRCheckSedimentationPerStep(double dtused);
double SRLimitTimeStepForReaction(double dt);
double LimitExponentialProgress(double dt, int koffreact, int eqspecies);
void SROneStepCorrect();
void SRCorrectSedimentation(double timeinc);
void SRBookKeeping();
double SRTestMaxRelativeDifference();
double SRCalculateMass();
void SRCalculatePhi();
void SRCalculateE(double timeinc);
void SRReactAllSpecies(double timeinc, double bteststep);
void MakeKinReactRefConcs(bool bteststep);
void SRtridag(double* a, double* b, double* c, double* r, double* u, int n, int species);
void SRSuperTridag(double* asub, double* r, double* u, int species);
void SRtridagB(double* a, double* b, double* c, double* r, double* u, int n);
void SRSuperTridagB(double* asub, double* r, double* u);
void SRTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim);

// Depletion test of the global-array runs (also the single-species drivers): the node watched
// is the first right of the right fit limit for SimSedcoeff > 0, the last at or left of the left
// fit limit for SimSedcoeff < 0, the previous one for 0; depletion = depletionratio × Free there.
void InitializeDepletionTest();
// Free at the watched node has fallen below `depletion`.
bool DepletionInVisibleWindow();
