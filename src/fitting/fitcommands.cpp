// Global Run and Global Fit, their single-experiment forms, the choice of optimizer, the
// trajectory switch and the covariance report.
#include <cmath>
#include <string>
#include <vector>

#include "distributions/distributionruns.h"
#include "evaluation/evaluation.h"
#include "evaluation/physconstants.h"
#include "evaluation/svkinetix.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpnoisecheck.h"
#include "evaluation/families.h"
#include "fitting/covariance.h"
#include "fitting/bounds.h"
#include "fitting/fitkeeper.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/services.h"
#include "kit/numberprompt.h"
#include "kit/nrutil.h"
#include "kit/runstop.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "multisignal/mwlstate.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "parameters/paraminit.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

template <class F>
void ForLoaded(F f) {
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++)
    if (ppAllExperiments[x]) f(*ppAllExperiments[x]);
}

template <class F>
void ForActive(F f) {
  ForLoaded([&](CExperiment& e) {
    if (e.bIsActive) f(e);
  });
}

bool AnyLoaded() {
  bool any = false;
  ForLoaded([&](CExperiment&) { any = true; });
  return any;
}

void Error(const char* text) { plat::MessageBox(text, "ERROR", plat::MB_OK); }

bool PartialBoundaryWithNoise() {
  bool found = false;
  ForActive([&](CExperiment& e) {
    found = found || (e.ExperimentType == SEDVELOCITY && e.bPartialBoundaryFit && e.blocalFitTimeIndepNoise &&
                      e.blocalFitRINoise);
  });
  return found;
}

bool GlobalDistributionModel() {
  return bContinuousSDistribution || b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis ||
         bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc;
}

// The shared refusal of partially observed boundaries with both noise kinds.
bool RefusePartialBoundary(bool single) {
  bool model = GlobalDistributionModel();
  if (single)
    model = model || bSpeciesAnalysis || bVelBoundSlope || bSpeciesMassBalance || bSimulateSeparateExperiments ||
            bDiscreteDistribution;
  if (!model || !PartialBoundaryWithNoise()) return false;
  Error("SV experiment with partial boundary, TI+RI noise incompatible with present model");
  return true;
}

// Every run and fit command starts here: the once-per-command warnings and flags are cleared.
void ClearMenBotWarnings() {
  ForLoaded([](CExperiment& e) { e.bMenBotConstraintWarned = false; });
  ResetEvaluationRunState();
  ClearEvaluationRefusal();
}

// After a fit whose evaluation refused to run (the user was told why, once): the start
// parameters are back and the window is redrawn without a result. True in that case.
bool EndRefusedFit(ZEZIWindow* w) {
  if (!LastFitRefused()) return false;
  w->ExPaint();
  return true;
}

// Without data there are no concentrations to ask (the command would say so).
void InitializeParamsIfNeeded(ZEZIWindow* w) {
  if ((bNonIdealSedimentation || bSpeciesMassBalance) && !bParamsInitialized && AnyLoaded()) w->CmInitializeParams();
}

// The evaluation of a run for every active experiment (first matching model wins); the
// global form stops at a key press.
void RunModel(ZEZIWindow* w, bool global) {
  plat::NoteWorkDone();  // a run shows its curves and chi-square: what the command is for
  if (bSpeciesAnalysis || bVelBoundSlope || bSpeciesMassBalance || bSimulateSeparateExperiments ||
      IsInteractingSystem() || bNonIdealSedimentation) {
    for (int x = 1; x <= iMaxExp; x++) {
      CExperiment* e = ppAllExperiments[x];
      if (!e || !e->bIsActive) continue;
      if (global && BKBINTERRUPT) break;
      e->RunSedimentation(w);
    }
  } else {
    EvaluateDistributionModes(w);
  }
  StampRunResults();
}

// Runs f with only experiment n active, for every n the user names; all loaded experiments
// are active afterwards. The first suggestion is the first active experiment, then the one after
// the last answer; the loop ends at a suggestion that is no active experiment. A number that is
// no loaded experiment is said, naming the loaded ones, and asked again; without data the
// command says what it works on (`work`).
template <class F>
void SingleExperimentLoop(const char* caption, const char* work, F f) {
  std::string loaded;
  int suggest = 0;
  for (int x = 1; ppAllExperiments && x <= iMaxExp; x++) {
    if (!ppAllExperiments[x]) continue;
    loaded += (loaded.empty() ? "#" : ", #") + std::to_string(x);
    if (suggest == 0 && ppAllExperiments[x]->bIsActive) suggest = x;
  }
  if (NoDataSaid(caption, work)) return;
  while (suggest >= 1 && suggest <= iMaxExp && ppAllExperiments[suggest] && ppAllExperiments[suggest]->bIsActive) {
    int n = 0;
    if (!AskCount(NumberPrompt::ExperimentSlot, &n, suggest, "Experiment #", caption)) return;
    if (n > iMaxExp || !ppAllExperiments[n]) {
      plat::MessageBox("experiment #" + std::to_string(n) + " is not loaded - enter the number of a loaded experiment: " +
                           loaded,
                       caption, plat::MB_OK);
      continue;
    }
    {
      // The experiment alone may be one signal of a multi-signal set: its run asks its own set.
      MultiSignalSetsKept sets;
      ForLoaded([](CExperiment& e) { e.bIsActive = false; });
      ppAllExperiments[n]->bIsActive = true;
      if (AllExperimentsEvaluable(nullptr, caption)) f(*ppAllExperiments[n]);
      ForLoaded([](CExperiment& e) { e.bIsActive = true; });
    }
    suggest = n + 1;
  }
}

void SetCursor(plat::Cursor c) { plat::backend().setCursor(c); }

// The end of Global Fit and Single Experiment Fit. A fit whose optimizer did not converge
// said so, and its residuals say nothing about the noise. Otherwise the fit's ending holds its
// residuals checked against the noise: where they follow a curve along the data, whatever the
// reduced chi-square, the fit does not describe them (a false minimum, the wrong model) or the
// noise is correlated, which the residuals cannot tell apart; the noise is blamed only for
// white residuals. A fit that ended short
// (entries left undetermined with systematic residuals there among them) had its one box from
// the optimizer. The window shows the fit before the box naming what is wrong.
void EndFit(ZEZIWindow* w, const char* caption, const FitEnding& ending) {
  const std::string misfit = MisfitWarningText(ending.residuals), noise = NoiseWarningText(ending.residuals);
  std::string text, kind;
  if (!misfit.empty()) {
    text = "The residuals are systematic:\n" + misfit;
    kind = ": SYSTEMATIC RESIDUALS";
  } else if (!noise.empty()) {
    text = "The noise that weights the experiments does not match their data:\n" + noise;
    kind = ": NOISE";
  }
  ShowFitResult(w, !text.empty());
  if (!text.empty()) plat::MessageBox(text, std::string(caption) + kind, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

}  // namespace

void ZEZIWindow::CmSimulate() {
  if (NoDataSaid("Global Run", "a global run simulates the loaded experiments")) return;
  ConcLinkButtonsKill();
  if (bNonidealHeteroAssoc && !bXpContainSwIsotherm) {
    Error("bNonidealHeteroAssoc only implemented for sw isotherms - switching hydrodynamic IA on s-value off.");
    bNonidealHeteroAssoc = false;
    bFitkcdepsSelfAssoc = false;
    UpdateXPDependentMenu();
    return;
  }
  if (RefusePartialBoundary(false)) return;
  zbrenthiprecwarned = false;
  ClearMenBotWarnings();
  // A run leaves out what the current model cannot evaluate (said once); a fit is refused.
  AllExperimentsEvaluable(this, "Global Run", true);
  if (!ModelConstantsRunnable(this, "Global Run")) return;
  if (!LammSettingsRunnable(this, "Global Run")) return;
  InitializeParamsIfNeeded(this);
  if (bFitWithConstraints) {
    int n = SimValuesToOptiPars(0, nullptr);
    if (n > 0) {
      float* v = vector(1, n);
      float* bounded = vector(1, n);
      SimValuesToOptiPars(n, v);
      ApplyConstraintsToPars(v, bounded, n);
      bConstrainingRightNow = true;
      OptiParsToSimValues(bounded);
      bConstrainingRightNow = false;
      free_vector(bounded, 1, n);
      free_vector(v, 1, n);
    }
  }
  bInContiOpt = false;
  bSimulationOutput = true;
  // The optimizer counters belong to the last fit: a run shows none rather than its.
  nOptiItTot = nsimpl = nOptiIt = 0;
  SetCursor(plat::Cursor::Wait);
  BKBINTERRUPT = false;
  ClearKeyInterrupt();
  SetRunStoppedByKey(false);
  if (CanRunMultiThreadSVKinetix()) {
    RunMultiThreadSVKinetix(this);
    StampRunResults();
  } else {
    RunModel(this, true);
  }
  SetRunStoppedByKey(BKBINTERRUPT && KeyInterruptNoted());
  SetCursor(plat::Cursor::Arrow);
  bSimulationOutput = false;
  bWithSSROutput = true;
  ForActive([](CExperiment& e) { e.UpdateResMF(true); });
  ExPaint();
  // A run whose model came out 0 fits nothing: said, naming the values that made it so.
  if (const std::string zero = ZeroModelText(); !zero.empty())
    MessageBox(zero.c_str(), "Global Run: ZERO MODEL", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void ZEZIWindow::CmFitStart() {
  if (NoDataSaid("Global Fit", "a global fit fits the loaded experiments together")) return;
  ConcLinkButtonsKill();
  if (bAllXpEquilibrium && !bSedEqMassConservation) {
    bool floats = false;
    for (int x = 1; x <= iMaxExp; x++) {
      CExperiment* e = ppAllExperiments[x];
      if (e && e->bIsActive && iLINKMENBOTS && iLINKMENBOTS[x] == e->iExperimentNumber &&
          (e->blocalVaryMeniscus || e->blocalVaryBottom))
        floats = true;
    }
    if (floats) {
      Error("for sedimentation equilibrium experiments, meniscus and bottom can only be floated \n"
            "if mass conservation is used");
      return;
    }
  }
  if (RefusePartialBoundary(false)) return;
  if (SRTESTING && plat::MessageBox("testing mode is switched on - continue?", "FITTING", plat::MB_YESNO) != plat::IDYES)
    return;
  ClearMenBotWarnings();
  if (!AllExperimentsEvaluable(this, "Global Fit")) return;
  if (!ModelConstantsRunnable(this, "Global Fit")) return;
  if (!LammSettingsRunnable(this, "Global Fit")) return;
  if (RefuseNothingFloated("Global Fit")) return;
  InitializeParamsIfNeeded(this);
  zbrenthiprecwarned = false;
  SetCursor(plat::Cursor::Wait);
  const FitEnding ending = Optimize(this);
  SetCursor(plat::Cursor::Arrow);
  if (EndRefusedFit(this)) return;
  bShouldSaveGlobal = true;
  plat::Beep(0);
  EndFit(this, "Global Fit", ending);
}

void ZEZIWindow::CmLocalSimulate() {
  ConcLinkButtonsKill();
  if (RefusePartialBoundary(true)) return;
  if (!ModelConstantsRunnable(this, "Local Run (Single Experiment)")) return;
  if (!LammSettingsRunnable(this, "Local Run (Single Experiment)")) return;
  ClearMenBotWarnings();
  InitializeParamsIfNeeded(this);
  const char* work = "a single experiment run simulates one loaded experiment";
  SingleExperimentLoop("Local Run (Single Experiment)", work, [&](CExperiment&) {
    bInContiOpt = false;
    bSimulationOutput = true;
    SetCursor(plat::Cursor::Wait);
    if (bMultiWLContiDisc && !(bSpeciesAnalysis || bVelBoundSlope || bSpeciesMassBalance ||
                               bSimulateSeparateExperiments || IsInteractingSystem() || bNonIdealSedimentation))
      Error("single experiment run of multiwavelength model not implemented");
    else
      RunModel(this, false);
    SetCursor(plat::Cursor::Arrow);
    bSimulationOutput = false;
    bWithSSROutput = true;
    ExPaint();
  });
}

void ZEZIWindow::CmLocalOptimize() {
  ConcLinkButtonsKill();
  if (RefusePartialBoundary(true)) return;
  ClearMenBotWarnings();
  if (!LammSettingsRunnable(this, "Local Fit (Single Experiment)")) return;
  const char* work = "a single experiment fit fits one loaded experiment";
  SingleExperimentLoop("Local Fit (Single Experiment)", work, [&](CExperiment& e) {
    const bool saved = bFitkcdepsSelfAssoc;
    if (e.DataType != SWISOTHERMDATA) bFitkcdepsSelfAssoc = false;
    if (RefuseNothingFloated("Local Fit (Single Experiment)")) {
      bFitkcdepsSelfAssoc = saved;
      return;
    }
    SetCursor(plat::Cursor::Wait);
    const FitEnding ending = Optimize(this);
    SetCursor(plat::Cursor::Arrow);
    bFitkcdepsSelfAssoc = saved;
    if (EndRefusedFit(this)) return;
    bShouldSaveGlobal = true;
    plat::Beep(0);
    EndFit(this, "Local Fit (Single Experiment)", ending);
  });
}

void ZEZIWindow::CmCovarMat() {
  plat::MessageBox(
      "Note: Errors estimates from the covariance matrix are limited by the assumption of parabolic error "
      "surfaces, \nby numerical approximation of derivatives and matrix inversion.\nUse of F-statistics is "
      "usually recommended.",
      "Covariance Matrix", plat::MB_OK);
  if (AnyLoaded()) {
    {
      FitStateKeeper kept;  // the derivatives' evaluations leave their shifted fits behind
      MLCovarianceMatrix(this, nullptr, nullptr);
    }
    // The result text beside the panels was drawn over by the progress: draw it again.
    bWithSSROutput = true;
    ExPaint();
  } else {
    plat::MessageBox("no data", "", plat::MB_OK);
  }
}

namespace {

void MarkMethod(ZEZIWindow* w) {
  w->CheckMenuItem(CM_MLFIT, bMarquardLevenbergMin);
  w->CheckMenuItem(CM_SIMANNEALFIT, bSimAnnealMin);
  w->CheckMenuItem(CM_SIMPLEXFIT, !bMarquardLevenbergMin && !bSimAnnealMin);
}

}  // namespace

void ZEZIWindow::CmMLFit() {
  bMarquardLevenbergMin = true;
  bSimAnnealMin = false;
  MarkMethod(this);
}

void ZEZIWindow::CmSimplexFit() {
  bMarquardLevenbergMin = false;
  bSimAnnealMin = false;
  MarkMethod(this);
}

void ZEZIWindow::CmSimAnnealFit() {
  // Chosen only once its settings are taken: a Cancel leaves the fit method as it was.
  if (!AskAnnealingSettings()) return;
  bMarquardLevenbergMin = false;
  bSimAnnealMin = true;
  MarkMethod(this);
}

void ZEZIWindow::CmSaveFitTrajectory() {
  bSaveFitTrajectory = !bSaveFitTrajectory;
  CheckMenuItem(CM_SAVEFITTRAJECTORY, bSaveFitTrajectory);
}

namespace {

// Both distribution commands: only in the continuous or two-dimensional modes.
void RedoContinuousDistribution(ZEZIWindow* w, void (*redo)(ZEZIWindow*)) {
  if (!(bContinuousSDistribution || b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis)) return;
  bInContiOpt = false;
  bSimulationOutput = true;
  SetCursor(plat::Cursor::Wait);
  redo(w);
  SetCursor(plat::Cursor::Arrow);
  bSimulationOutput = false;
  bWithSSROutput = true;
  w->ExPaint();
}

}  // namespace

void ZEZIWindow::CmImportDistribution() { RedoContinuousDistribution(this, ReImportGlobalContinuousDistribution); }

void ZEZIWindow::CmRecalculateInternal() {
  RedoContinuousDistribution(this, RecalculateInternallyContinuousDistribution);
}
