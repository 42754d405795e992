// The earlier reacting-system solver: the reacting-system engine bound to the global work
// arrays, the global species table and the Lamm settings, with the speciation of the
// interaction-model solvers, no ring model, the global per-step scan output and no zeroing of
// scans after depletion.
#include <cmath>

#include "kinetics/sedkinetix.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"

// Reset to SRRUN_OK when SedReactEvolution starts. InitializeSedReactToEq sets the specific
// refusals, and SRRUN_NOSTART is written only if no other code is there yet.
int SedReactRunError = SRRUN_OK;
// Globals from here to iSRMaxLim are copies for readers outside the engine: Publish overwrites
// them, and the binding never loads them, so setting one does not influence a run.
double SedReactConcScale = 1, MinTestCon = 0, SelfAssStoich1 = 2, SelfAssStoich2 = 4,
       SelfASsocSeqStep2 = 2;
double EqMolarTime = 0, EffectiveKd = 0, EffectiveKd2 = 0, EffectiveKd3 = 0, EffectiveKd4 = 0,
       EffectiveKd5 = 0, EffectiveKd6 = 0, EffectiveKd7 = 0, EffectiveKd8 = 0, EffectiveKd9 = 0,
       EffectiveKa = 0, EffectiveKa2 = 0, EffectiveSeqStep2Ka = 0;
int iSRMinLim = 1, iSRMaxLim = 1;
// Both input and output of InitializeDepletionTest, which hands the old index to the node search,
// so the value left by one run enters the next.
int depletiontestindx = 1;
float depletion = 1;

namespace {
// Not an owner: it points at the binding made last and is null when that one is gone. A second
// binding made while the first lives takes over, and the first is not restored afterwards.
SedReactBinding* gBound = nullptr;  // the binding whose engine the operations act on

// Used to refuse these models when the reactions are instantaneous; a new self-association model
// has to be added here to be refused too.
bool SelfAssociationModel(CKXMODEL m) {
  return m == CKXM_HOMONASSOC || m == CKXM_MONODIMER || m == CKXM_MONOTRIMER ||
         m == CKXM_MONODIMERTETRAMER || m == CKXM_MONOTETRAOCTAMER || m == CKXM_MONOMMERNMER;
}

// The order matters: the global scan output works on globals, so the engine state must be
// published first, and the scan clock it may have advanced must be taken back, or the next Publish
// would overwrite it with the old one.
void StepOutput(double relinc) {
  gBound->Publish();
  EachIterationOutput(relinc);
  gBound->TakeScanClock();
}
}  // namespace

// Returns string literals, so the caller never frees the text; SRRUN_OK and unknown codes both
// give the empty string.
const char* SedReactRunErrorText(int code) {
  switch (code) {
    case SRRUN_NOARRAYS: return "reacting system: the solver arrays could not be made";
    case SRRUN_NOSTART:
      return "reacting system: no start from chemical equilibrium (no loading concentration or "
             "invalid species table)";
    case SRRUN_ISODESMIC:
      return "reacting system: the two-step isodesmic model cannot be simulated with slow "
             "reactions";
    case SRRUN_INSTANTSELF:
      return "reacting system: a self-association model with instantaneous reactions belongs to "
             "the rapid self-association solvers";
    default: return "";
  }
}

// ---- Binding ----------------------------------------------------------------------------------

SedReactBinding::SedReactBinding() : k_(std::make_unique<CSedKinetix>()) {
  // The allocation check comes last and runs only if both flags are set. Leaving here keeps ok_
  // false and gBound as it was, so a failed binding never becomes the target of the operations.
  if (!itervecalloc || !bSedReactSpecVecsAllocated || !CheckSedReactMolarDistAllocation()) return;
  CSedKinetix& k = *k_;
  // The position in this table is all that tells the engine which array is which. All entries have
  // the same type, so two swapped rows would still compile.
  double** const rows[24] = {
      FreeReactMolar, OldFreeReactMolar, TestFreeReactMolar, bsubReact,        bdiagReact,
      bupReact,       phisubReact,       phidiagReact,       phiupReact,       EsubReact,
      EdiagReact,     EupReact,          Ediagminus1React,   volReact,         Ediagadd1React,
      betspeedReact,  gamReact,          EQMolar,            EQMolarDiff,      EQMolarTest,
      TestReactFlux,  ReactFlux,         SedCorrectForFlux,  KinReactRefConcs};
  k.CKXBorrowArrays(rows, betspeedReactB, gamReactB, Free, Grid, OldFree, tmpvec1, nGridSize);
  k.CKXbModelSolvers = true;
  k.CKXbNoRingModel = true;
  k.CKXpStepOutput = StepOutput;
  // The tables are passed with their capacities as well as the counts in use; they are indexed
  // from 1, hence SvecSpecies[1] for the first species below.
  k.CKXSetReactSystemParams(NSEDREACTSPECIES, NSEDREACTCOMPONENTS, MAXSEDREACT,
                            MAXSEDREACTCOMPONENTS, SvecSpecies, DvecSpecies, MvecSpecies,
                            ExtivecSpecies, koffvecSpecies, KDvecspecies, KAvecspecies,
                            SedReactIniConcsTot, SpeciesContentOfComponents, koffIntoSpeciesMat);
  k.CKXSetSimParams(SvecSpecies[1], 0, SimMeniscus, SimBottom, SimFitLeftLim, SimFitRightLim);
  // The run's own copies of the step tolerances: the user's settings stay as they are.
  k.CKXLSetLammDiscParams(bAccelerating, bSRFixedDt, TESTRUN, EquilibriumCond,
                          MaxRelativeIncrease, MinRelativeIncrease, DesiredRelativeIncrease,
                          nGridSize, depletionratio, AdjustMixLinFactor, TimestepAdjustFactor,
                          false, SettingsBackDiffusionLimit, false);
  k.LoadSedReactDiscParams(SRMAXSED, SRMAXREACT, SRLIMITRANGE, SRTESTING, SRCORRLEVEL,
                           MINTESTCONFACT, SRMINDT, SRDTMIN);
  // The forcing flag is enough alone; the ordinary flag counts only together with the temporary
  // one. With force false, ordinary true and temporary false the result is false.
  k.CKXbShutOffBackDiffusion =
      bForceShutOffBackDiffusion || (bShutOffBackDiffusion && bTmpShutOffBackDiffusion);
  // Rotor and time state are taken as they stand in the globals, so the caller has to set them
  // before the binding is made; later changes to them do not reach the engine, except for the scan
  // clock.
  k.CKXbAccelerating = bAccelerating;
  k.CKXSimRampTime = SimRampTime;
  k.CKXRotorAcceleration = SimRotorAcceleration;
  k.CKXConstOmega = SimConstOmega;
  k.CKXOmega = SimOmega;
  k.CKXRampdt = SimRampdt;
  k.CKXbSedReactInstantEq = bSedReactInstantEq;
  k.CKXdt = dt;
  k.CKXrunning = running;
  k.CKXNumberOfIterations = NumberOfIterations;
  k.CKXElapsedTime = ElapsedTime;
  k.CKXdepletiontestindx = depletiontestindx;
  k.CKXdepletion = depletion;
  TakeScanClock();
  // Set last, so that the operations can only find an engine that is completely loaded.
  ok_ = true;
  gBound = this;
}

SedReactBinding::~SedReactBinding() {
  // The test keeps a binding that was replaced by a later one from clearing the pointer to its
  // successor.
  if (gBound == this) gBound = nullptr;
}

// Overwrites globals that also served as input, such as dt, SimOmega and ElapsedTime, so a binding
// made afterwards continues from the state published here. The step tolerances and the depletion
// values are not copied back.
void SedReactBinding::Publish() {
  const CSedKinetix& k = *k_;
  ElapsedTime = k.CKXElapsedTime;
  dt = k.CKXdt;
  NumberOfIterations = k.CKXNumberOfIterations;
  running = k.CKXrunning;
  nextcurve = k.CKXnextcurve;
  nextcurvetime = k.CKXnextcurvetime;
  timert = k.CKXtimert;
  timeron = k.CKXtimeron;
  SimOmega = k.CKXOmega;
  bAccelerating = k.CKXbAccelerating;
  Mass = k.CKXMass;
  bSedReactInstantEq = k.CKXbSedReactInstantEq;
  SedReactConcScale = k.CKXSedReactConcScale;
  MinTestCon = k.CKXMinTestCon;
  SelfAssStoich1 = k.CKXSelfAssStoich1;
  SelfAssStoich2 = k.CKXSelfAssStoich2;
  SelfASsocSeqStep2 = k.CKXSelfASsocSeqStep2;
  EqMolarTime = k.CKXEqMolarTime;
  // The two tables are matched by position: index 0 to 8 are the Kd values, 9 and 10 EffectiveKa
  // and EffectiveKa2, 11 EffectiveSeqStep2Ka. A new constant needs the same place in both and a
  // higher loop limit.
  const double* kd[] = {&k.CKXEffectiveKd,  &k.CKXEffectiveKd2, &k.CKXEffectiveKd3,
                        &k.CKXEffectiveKd4, &k.CKXEffectiveKd5, &k.CKXEffectiveKd6,
                        &k.CKXEffectiveKd7, &k.CKXEffectiveKd8, &k.CKXEffectiveKd9,
                        &k.CKXEffectiveKa,  &k.CKXEffectiveKa2, &k.CKXEffectiveSeqStep2Ka};
  double* g[] = {&EffectiveKd,  &EffectiveKd2, &EffectiveKd3, &EffectiveKd4,
                 &EffectiveKd5, &EffectiveKd6, &EffectiveKd7, &EffectiveKd8,
                 &EffectiveKd9, &EffectiveKa,  &EffectiveKa2, &EffectiveSeqStep2Ka};
  for (int i = 0; i < 12; i++) *g[i] = *kd[i];
  iSRMinLim = k.CKXiSRMinLim;
  iSRMaxLim = k.CKXiSRMaxLim;
  TriDiagError = k.CKXTriDiagError;
  DiscretizationError = k.CKXDiscretizationError;
  // Runs over the full capacity, not just the species in use, so entries beyond NSEDREACTSPECIES
  // are overwritten too.
  for (int s = 1; s <= MAXSEDREACT; s++) {
    KAvecspecies[s] = k.CKXKAvecspecies[s];
    SedReactIniMolarconcs[s] = k.CKXSedReactIniMolarconcs[s];
  }
  for (int c = 1; c <= MAXSEDREACTCOMPONENTS; c++)
    TotalMassComponents[c] = k.CKXTotalMassComponents[c];
}

// The reverse of part of Publish, limited to the five values the scan output may change;
// everything else in the engine stays untouched.
void SedReactBinding::TakeScanClock() {
  CSedKinetix& k = *k_;
  k.CKXrunning = running;
  k.CKXnextcurve = nextcurve;
  k.CKXnextcurvetime = nextcurvetime;
  k.CKXtimert = timert;
  k.CKXtimeron = timeron;
}

// ---- Run --------------------------------------------------------------------------------------

void SedReactEvolution() {
  SedReactRunError = SRRUN_OK;
  TriDiagError = DiscretizationError = 0;
  if (!itervecalloc) {
    SedReactRunError = SRRUN_NOARRAYS;
    return;
  }
  // Lives for this call only: on every return the destructor unbinds the engine, after which the
  // operations do nothing, while the published globals keep the results.
  SedReactBinding b;
  if (!b.ok()) {
    SedReactRunError = SRRUN_NOARRAYS;
    return;
  }
  CSedKinetix& k = b.engine();
  k.CKXEquilibTest = 1;
  k.CKXoldtimeinc = 0;
  k.CKXiDecreaseStepSize = 0;
  if (!InitializeSedReactToEq()) {
    // Keeps a more specific code set by the refusals in InitializeSedReactToEq.
    if (SedReactRunError == SRRUN_OK) SedReactRunError = SRRUN_NOSTART;
    b.Publish();
    return;
  }
  k.CKXSetTestedRange();
  k.CKXSRCalculatePhi();
  // With a fixed step, the maximum relative increase is itself used as the time step, not as a
  // ratio.
  if (k.CKXbSRFixedDt) k.CKXdt = k.CKXMaxRelativeIncrease;
  // Replaces the two tolerances loaded by the binding with fractions of the sedimentation limit:
  // for a limit of 0.03 the minimum is 0.003 and the desired value 0.01.
  k.CKXMinRelativeIncrease = 0.1 * k.CKXSRMAXSED;
  k.CKXDesiredRelativeIncrease = k.CKXSRMAXSED / 3;
  k.CKXsrupperlimitdt = 100;
  k.CKXholddt = 0;
  // The sedimentation coefficient of species 1 decides the node the depletion test watches.
  SimSedcoeff = SvecSpecies[1];
  // Reads Free, so it follows the equilibrium start. It changes only the globals, and the binding
  // took its copies earlier, so both values are handed to the engine again below.
  InitializeDepletionTest();
  k.CKXdepletiontestindx = depletiontestindx;
  k.CKXdepletion = depletion;
  k.CKXTimeLoop();
  b.Publish();
  // At equilibrium the profile no longer changes: it stands for every scan still due.
  if (k.CKXbEquilibriumStopped && !TriDiagError && !DiscretizationError) MDWriteRemainingScans();
}

// Without a binding it returns false and sets no code. The two refusals come before the engine is
// touched; once the engine has tried, its state is published even if the start failed.
bool InitializeSedReactToEq() {
  if (!gBound) return false;
  if (b2StepIsodesmic) {
    SedReactRunError = SRRUN_ISODESMIC;
    return false;
  }
  CSedKinetix& k = gBound->engine();
  // Only the combination is refused: self-association with finite rates passes, as do other models
  // with instantaneous reactions.
  if (SelfAssociationModel(k.CKXmodel) && k.CKXbSedReactInstantEq) {
    SedReactRunError = SRRUN_INSTANTSELF;
    return false;
  }
  bool ok = k.CKXInitializeSedReactToEq();
  gBound->Publish();
  return ok;
}

// Needs no bound engine, since it reads the globals, and so also works after a run. If the molar
// arrays were made for another grid size it returns without writing files.
void OutputSedReactSpecies(int nb) {
  if (!bSedReactMolarVecsAllocated || !itervecalloc || SedReactNGrid != nGridSize) return;
  WriteSedReactSpeciesFiles(nb, nGridSize, Grid, FreeReactMolar, NSEDREACTSPECIES,
                            SedReactConcScale, Free, SimOmega, ElapsedTime);
}

// ---- Depletion test ---------------------------------------------------------------------------

void InitializeDepletionTest() {
  if (!itervecalloc) return;
  depletiontestindx = DepletionTestNode(Grid, nGridSize, SimSedcoeff, SimFitLeftLim,
                                        SimFitRightLim, depletiontestindx);
  // Rounded to float here, whereas DepletionInVisibleWindow compares it with the unrounded double
  // in Free.
  depletion = (float)(depletionratio * Free[depletiontestindx]);
}

// The index is checked before Free is read, and the comparison is strict: a concentration equal to
// the threshold does not count as depleted.
bool DepletionInVisibleWindow() {
  return itervecalloc && depletiontestindx >= 1 && depletiontestindx <= nGridSize &&
         Free[depletiontestindx] < depletion;
}

// ---- Operations on the bound engine -----------------------------------------------------------

#define SR_ON_ENGINE(call, none) \
  do {                           \
    if (!gBound) return none;    \
    return gBound->engine().call; \
  } while (0)

// The empty second macro argument turns the branch without an engine into a plain return, as a
// void function needs; the functions with a result pass 0 or false instead.
void MakeEqMolar(bool bteststep, bool buserefconcs) {
  SR_ON_ENGINE(CKXMakeEqMolar(bteststep, buserefconcs), );
}
double SedReactPropagateInTime() { SR_ON_ENGINE(CKXSedReactPropagateInTime(), 0); }
void SROneStepTest(double timeinc) { SR_ON_ENGINE(CKXSROneStepTest(timeinc), ); }
void SRTestSedimentAllSpecies(double timeinc) {
  SR_ON_ENGINE(CKXSRTestSedimentAllSpecies(timeinc), );
}
bool SRCheckSedimentationPerStep(double dtused) {
  SR_ON_ENGINE(CKXSRCheckSedimentationPerStep(dtused), false);
}
// The parameter hides the global dt. A result of 0 may just mean that no engine is bound, so it
// must not be taken as a step unchecked.
double SRLimitTimeStepForReaction(double dt) {
  SR_ON_ENGINE(CKXSRLimitTimeStepForReaction(dt), 0);
}
double LimitExponentialProgress(double dt, int koffreact, int eqspecies) {
  SR_ON_ENGINE(CKXLimitExponentialProgress(dt, koffreact, eqspecies), 0);
}
void SROneStepCorrect() { SR_ON_ENGINE(CKXSROneStepCorrect(), ); }
void SRCorrectSedimentation(double timeinc) {
  SR_ON_ENGINE(CKXSRCorrectSedimentation(timeinc), );
}
void SRBookKeeping() { SR_ON_ENGINE(CKXSRBookKeeping(), ); }
double SRTestMaxRelativeDifference() { SR_ON_ENGINE(CKXSRTestMaxRelativeDifference(), 0); }
// Returns the engine's result without publishing, so the global Mass follows only at the next
// Publish.
double SRCalculateMass() { SR_ON_ENGINE(CKXSRCalculateMass(), 0); }
void SRCalculatePhi() { SR_ON_ENGINE(CKXSRCalculatePhi(), ); }
void SRCalculateE(double timeinc) { SR_ON_ENGINE(CKXSRCalculateE(timeinc), ); }
void SRReactAllSpecies(double timeinc, double bteststep) {
  SR_ON_ENGINE(CKXSRReactAllSpecies(timeinc, bteststep), );
}
void MakeKinReactRefConcs(bool bteststep) { SR_ON_ENGINE(CKXMakeKinReactRefConcs(bteststep), ); }
void SRtridag(double* a, double* b, double* c, double* r, double* u, int n, int species) {
  SR_ON_ENGINE(CKXSRtridag(a, b, c, r, u, n, species), );
}
void SRSuperTridag(double* asub, double* r, double* u, int species) {
  SR_ON_ENGINE(CKXSRSuperTridag(asub, r, u, species), );
}
void SRtridagB(double* a, double* b, double* c, double* r, double* u, int n) {
  SR_ON_ENGINE(CKXSRtridagB(a, b, c, r, u, n), );
}
void SRSuperTridagB(double* asub, double* r, double* u) {
  SR_ON_ENGINE(CKXSRSuperTridagB(asub, r, u), );
}
// Works on the caller's arrays but still needs a bound engine; without one, result keeps its old
// contents.
void SRTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim) {
  SR_ON_ENGINE(CKXSRTriMatMultVector(sub, diag, up, vec, result, dim), );
}
