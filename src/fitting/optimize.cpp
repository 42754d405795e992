// The fit driver: the objective, the method choice and the installed problem.
#include <vector>

#include "experiments/xpshell.h"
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
bool gRefused = false;      // the last fit ended at an evaluation that refused to run
// The command under which an evaluation refused: it evaluates nothing more, so that the
// refusal is said once (not once per trial, final evaluation or error-analysis step).
int gRefusedUnder = -1;

}  // namespace

bool RefusedThisCommand() { return gRefusedUnder >= 0 && gRefusedUnder == CommandSerial(); }

FitProblem& ActiveFitProblem() { return gActive ? *gActive : ProductionFitProblem(); }

ScopedFitProblem::ScopedFitProblem(FitProblem& p) : previous_(gActive) { gActive = &p; }
ScopedFitProblem::~ScopedFitProblem() { gActive = previous_; }

float SimplexSim(float* params, ZEZIWindow* pWind) {
  if (JUMPOUT || RefusedThisCommand()) return OBJECTIVE_STOPPED;
  if (bSaveFitTrajectory) SaveFitTrajectory(params, pWind);
  bEvaluationRefused = false;
  float chi = ActiveFitProblem().Evaluate(params, pWind);
  if (bEvaluationRefused) {
    // Nothing was computed and the user was told why: the fit and the loops of the error
    // analyses around it end here.
    bEvaluationRefused = false;
    gRefused = true;
    gRefusedUnder = CommandSerial();
    JUMPOUT = true;
    if (bInMonteCarloProc) MCJUMPOUT = true;
    if (bSearchConfidenceInterval || bTraceErrorProjection) bSTOPSUBDIMSEARCH = true;
    return OBJECTIVE_STOPPED;
  }
  if (BKBINTERRUPT) {
    BKBINTERRUPT = false;
    JUMPOUT = true;
    gInterrupted = true;
  }
  if (bSaveFitTrajectory) AddChiSquareToFitTrajectory(chi, pWind);
  return chi;
}

bool LastFitInterrupted() { return gInterrupted; }
bool LastFitRefused() { return gRefused; }
void ClearEvaluationRefusal() {
  gRefused = false;
  gRefusedUnder = -1;
  bEvaluationRefused = false;
}

bool OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  gInterrupted = false;
  // An evaluation that refused earlier in this command would refuse again: nothing to try.
  gRefused = RefusedThisCommand();
  if (gRefused) return false;
  // The start, put back when an evaluation refuses: the trials did not fit anything.
  std::vector<float> start(fp.Count() + 1);
  fp.Pack(static_cast<int>(start.size()) - 1, start.data());
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  bool fitted;
  if (bSimAnnealMin && SATemperature > 0.0f)
    fitted = SAOptimizeProblem(fp, pWind);
  else if (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f))
    fitted = MLOptimizeProblem(fp, pWind, MLCurvatureFilePath());
  else
    fitted = RestartedSimplex(fp, pWind);
  if (!gRefused) return fitted;
  if (start.size() > 1) fp.Unpack(start.data());
  return false;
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
