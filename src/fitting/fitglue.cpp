// The production fit's side of the window: the method choice kept in the preferences, the
// evaluation of the experiments, the fit-limit checks, repaint and display, the best-so-far
// copy and the paths the engine writes to.
#include <string>

#include "config/ioconfig.h"
#include "distributions/distributionruns.h"
#include "evaluation/families.h"
#include "evaluation/svkinetix.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpresultstamp.h"
#include "experiments/xpshell.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/services.h"
#include "fitting/trajectory.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"
#include "resources/commandids.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

// A warning with the error sound, captioned as the boxes on a converged fit's residuals are: the
// command that ran the fit ("Global Fit: NOT CONVERGED").
void ShowNotConvergedBox(const std::string& text) {
  PlaySoundError();
  const int command = OutermostCommand();
  const std::string by = command ? CommandLabel(command) : std::string();
  plat::MessageBox(text, (by.empty() ? std::string("Fit") : by) + ": NOT CONVERGED",
                   plat::MB_OK | plat::MB_ICONEXCLAMATION, false);
}

const char* FitWorkFolder() { return TEMPPATH; }
const char* FitConfigPath() { return CurrentConfigPath.c_str(); }
const char* MLCurvatureFilePath() { return COVARFILE; }

namespace {

bool IsMeniscusType(EXPERIMENTTYPE t) {
  return t == SEDVELOCITY || t == ELECTROPHORESIS || t == SEDEQUILIBRIUM || t == MULTISEDEQ;
}

void LimitNote(ZEZIWindow* pWind, const char* fmt, int xp) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, xp);
  XPMessageBox(pWind, text, "", 0);
}

}  // namespace

namespace {

bool ContinuousModes() {
  return bContinuousSDistribution || b2dDistSFFAnalysis || b2dDistSRAnalysis || b2dDistMFFAnalysis;
}

}  // namespace

bool RefuseNothingFloated(const char* caption) {
  if (SimValuesToOptiPars(0, nullptr) > 0) return false;
  // The continuous distributions solve their amounts in every run.
  plat::MessageBox(ContinuousModes() ? "no parameter is floated - nothing to fit\n(Global Run calculates the distribution)"
                                     : "no parameter is floated - nothing to fit",
                   caption, plat::MB_OK);
  return true;
}

bool EvaluateDistributionModes(ZEZIWindow* pWind) {
  if (bDiscreteDistribution) {
    RunGlobalDiscreteDistribution(pWind);
  } else if (ContinuousModes()) {
    // A trial of a fit solves without regularisation; Global Run takes the chosen one.
    bInContiSimplexSim = bInOptimization;
    RunGlobalContinuousSDistribution(pWind);
    bInContiSimplexSim = false;
  } else if (bMixContiDisc || bGlobMixContiDisc) {
    MakeGlobalMCDLists();
    bInMCDOpt = bInOptimization;
    if (bMixContiDisc) {
      for (int xp = 1; xp <= iMaxExp; xp++)
        if (ppAllExperiments[xp] && ppAllExperiments[xp]->bIsActive) RunMixContiDiscLocal(ppAllExperiments[xp], pWind);
    } else {
      RunGlobMixContiDisc(pWind);
    }
    bInMCDOpt = false;
  } else if (bMultiWLContiDisc || bFloMultiContiDisc) {
    MakeRealWLExt();
    MakeGlobalMCDLists();
    bInMCDOpt = bInOptimization;
    if (bMultiWLContiDisc) {
      RunMultiWLContiDisc(pWind);
    } else {
      if (pFLUOROPHORES) pFLUOROPHORES->StraightenOutRecoveryLevels();
      RunFloMultiContiDisc(pWind);
    }
    bInMCDOpt = false;
  } else {
    return false;
  }
  return true;
}

void EvaluateAllExperiments(ZEZIWindow* pWind) {
  if (!ppAllExperiments) return;
  if (EvaluateDistributionModes(pWind)) {
    // solved by the distribution's own runs
  } else if (CanRunMultiThreadSVKinetix()) {
    RunMultiThreadSVKinetix(pWind);
  } else {
    for (int xp = 1; xp <= iMaxExp; xp++) {
      CExperiment* e = ppAllExperiments[xp];
      if (!e || !e->bIsActive) continue;
      e->RunSedimentation(pWind);
      // A key pressed during this experiment's evaluation stops the run: the next experiment's
      // solver would clear the flag before the objective sees it.
      if (BKBINTERRUPT) break;
    }
  }
  StampRunResults();
}

bool FitCheckLimits(ZEZIWindow* pWind) {
  if (!ppAllExperiments) return true;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (!e || !e->bIsActive) continue;
    int owner = iLINKMENBOTS ? iLINKMENBOTS[xp] : e->iExperimentNumber;
    bool linked = owner != e->iExperimentNumber;
    if (linked && owner >= 1 && owner <= iMaxExp && ppAllExperiments[owner]) {
      e->Meniscus = ppAllExperiments[owner]->Meniscus;
      e->Bottom = ppAllExperiments[owner]->Bottom;
    }
    if (!IsMeniscusType(e->ExperimentType)) continue;
    if (e->FitLeftLim == 0 || e->FitLeftLim < e->Meniscus) {
      e->FitLeftLim = static_cast<float>(e->Meniscus + 0.001);
      LimitNote(pWind, "xp#%d: setting left fit limit to meniscus + 0.001", xp);
      e->SetFitLeftLimIndices();
    }
    if (e->FitRightLim > e->Bottom || e->FitRightLim == 0) {
      e->FitRightLim = static_cast<float>(e->Bottom - 0.001);
      LimitNote(pWind, "xp#%d: setting right fit limit to bottom - 0.001", xp);
      e->SetFitRightLimIndices();
    }
    // The search limits of bottom and meniscus follow the fit window; the scientist hears of
    // it only where the value is floated (a fresh experiment holds 0 in both).
    if (e->FitRightLim > e->MINBOTTOM) {
      e->MINBOTTOM = static_cast<float>(e->FitRightLim + 0.001);
      if (e->blocalVaryBottom) LimitNote(pWind, "xp#%d: setting MINBOTTOM to FitRightLim+0.001 ", xp);
    }
    if (e->FitLeftLim < e->MAXMENISCUS) {
      e->MAXMENISCUS = static_cast<float>(e->FitLeftLim - 0.001);
      if (e->blocalVaryMeniscus) LimitNote(pWind, "xp#%d: setting MAXMENISCUS to FitLeftLim-0.001 ", xp);
    }
    if (e->MAXMENISCUS == 0 && !linked && (e->blocalVaryMeniscus || e->blocalVaryBottom) &&
        !e->blocalVaryMeniscusWarned) {
      if (pWind) pWind->CmGetMinMaxMenBot(xp);
      e->blocalVaryMeniscusWarned = true;
    }
  }
  return true;
}

bool PrepareProductionFit(ZEZIWindow* pWind) {
  if (!AllExperimentsEvaluable(pWind, "FIT") || !ModelConstantsRunnable(pWind, "FIT")) {
    // The loops of the error analyses (Monte Carlo, searches, projections) end here too.
    if (bInMonteCarloProc) MCJUMPOUT = true;
    BKBINTERRUPT = true;
    return false;
  }
  if (!FitCheckLimits(pWind)) return false;
  // The distribution runs of a fit ask their questions once, those of an error analysis's fits
  // once for the analysis; the final stage of annealing goes on with the fit the annealing
  // started.
  if (!(bSimAnnealMin && SATemperature == 0.0f))
    OpenFitAnswers(bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection);
  CheckGlobalLocalIncomp();
  RepaintFitWindow(pWind);
  if (bDiscreteDistribution) PrepareGlobalDiscreteDistributionFit();
  bDiscretErrorWasWarned = false;
  return true;
}

void MarkNormalEquationsForRecalc() {
  if (!(bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc || bFloMultiContiDisc)) return;
  if (!ppAllExperiments) return;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (e && e->bIsActive) e->MCDNormalEquationsNeedRecalc = true;
  }
}

void FinishDiscreteDistributionFit() {
  if (bDiscreteDistribution) CleanUpGlobalDiscreteDistributionFit();
}

void RerunContinuousDistribution(ZEZIWindow* pWind) {
  if (ContinuousModes()) RunGlobalContinuousSDistribution(pWind);
}

void SaveBestSoFarConfiguration(ZEZIWindow* pWind, bool duringFit) {
  if (pWind) pWind->TmpUpateConfig(duringFit);
}

void ShowFitInfo(ZEZIWindow* pWind) {
  if (pWind) DisplayInfo(pWind);
}

void RedrawFitCurves(ZEZIWindow* pWind) {
  if (!pWind || !ppAllExperiments || bInMonteCarloProc) return;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (e && e->bIsActive && e->bShowExperiment) e->UpdateResMF(false);
  }
  bWithSSROutput = true;
  pWind->ExPaint();
}

void RepaintFitWindow(ZEZIWindow* pWind) {
  if (pWind) pWind->ExPaint();
}

void ShowFitResult(ZEZIWindow* pWind, bool now) {
  if (!pWind) return;
  for (int xp = 1; ppAllExperiments && xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (!e) continue;
    if (e->ExperimentType == ITC) e->UpdateDataMF(true);
    if (e->bIsActive) e->UpdateResMF(true);
  }
  bWithSSROutput = true;
  DisplayInfo(pWind);
  pWind->ExPaint();
  // A repaint asked for during a command waits for its end; a box shown before then would
  // stand over the curves of the fit before.
  if (now) pWind->Host().UpdateNow();
}
