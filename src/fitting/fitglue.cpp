// The production fit's side of the window: the method choice kept in the preferences, the
// evaluation of the experiments, the fit-limit checks, repaint and display, the best-so-far
// copy and the paths the engine writes to.
#include <string>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/services.h"
#include "fitting/trajectory.h"
#include "kit/winutil.h"
#include "parameters/modelstate.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

bool FitMethodIsAnnealing() { return bSimAnnealMin; }

const char* FitWorkFolder() { return TEMPPATH; }
const char* FitConfigPath() { return ""; }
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

void EvaluateAllExperiments(ZEZIWindow* pWind) {
  if (!ppAllExperiments) return;
  for (int xp = 1; xp <= iMaxExp; xp++) {
    CExperiment* e = ppAllExperiments[xp];
    if (e && e->bIsActive) e->RunSedimentation(pWind);
  }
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
    if (e->FitRightLim > e->MINBOTTOM) {
      e->MINBOTTOM = static_cast<float>(e->FitRightLim + 0.001);
      LimitNote(pWind, "xp#%d: setting MINBOTTOM to FitRightLim+0.001 ", xp);
    }
    if (e->FitLeftLim < e->MAXMENISCUS) {
      e->MAXMENISCUS = static_cast<float>(e->FitLeftLim - 0.001);
      LimitNote(pWind, "xp#%d: setting MAXMENISCUS to FitLeftLim-0.001 ", xp);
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
  if (!FitCheckLimits(pWind)) return false;
  CheckGlobalLocalIncomp();
  RepaintFitWindow(pWind);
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

void FinishDiscreteDistributionFit() {}
void RerunContinuousDistribution() {}

void SaveBestSoFarConfiguration(ZEZIWindow*) {}

void ShowFitInfo(ZEZIWindow* pWind) {
  if (pWind) DisplayInfo(pWind);
}

void RepaintFitWindow(ZEZIWindow* pWind) {
  if (pWind) pWind->ExPaint();
}
