// The fit driver: the objective, the method choice and the installed problem.
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/trajectory.h"
#include "kit/winutil.h"

// The fit-method choice lives in the preferences.
extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

namespace {

FitProblem* gActive = nullptr;
bool gInterrupted = false;  // a key stopped the last fit
std::string gFailure;       // why the last fit ended short of a minimum
int gFailureAt = -1;        // the evaluation count when it was said

}  // namespace

FitProblem& ActiveFitProblem() { return gActive ? *gActive : ProductionFitProblem(); }

ScopedFitProblem::ScopedFitProblem(FitProblem& p) : previous_(gActive) { gActive = &p; }
ScopedFitProblem::~ScopedFitProblem() { gActive = previous_; }

float SimplexSim(float* params, ZEZIWindow* pWind) {
  if (JUMPOUT) return OBJECTIVE_STOPPED;
  if (bSaveFitTrajectory) SaveFitTrajectory(params, pWind);
  float chi = ActiveFitProblem().Evaluate(params, pWind);
  if (BKBINTERRUPT) {
    BKBINTERRUPT = false;
    JUMPOUT = true;
    gInterrupted = true;
  }
  if (bSaveFitTrajectory) AddChiSquareToFitTrajectory(chi, pWind);
  return chi;
}

bool LastFitInterrupted() { return gInterrupted; }

const std::string& LastFitFailure() {
  static const std::string none;
  return nOptiItTot == gFailureAt ? gFailure : none;
}

void SetLastFitFailure(const std::string& text) {
  gFailure = text;
  gFailureAt = nOptiItTot;
}

bool OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  gInterrupted = false;
  gFailure.clear();
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  if (bSimAnnealMin && SATemperature > 0.0f) return SAOptimizeProblem(fp, pWind);
  if (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f))
    return MLOptimizeProblem(fp, pWind, MLCurvatureFilePath());
  return RestartedSimplex(fp, pWind);
}

bool Optimize(ZEZIWindow* pWind) {
  if (!pWind) return false;
  return OptimizeProblem(ActiveFitProblem(), pWind);
}

bool SAOptimize(ZEZIWindow* pWind) {
  if (!pWind) return false;
  return SAOptimizeProblem(ActiveFitProblem(), pWind);
}

bool MLOptimize(ZEZIWindow* pWind) {
  if (!pWind) return false;
  return MLOptimizeProblem(ActiveFitProblem(), pWind, MLCurvatureFilePath());
}
