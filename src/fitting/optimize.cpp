// The fit driver: the objective, the method choice and the installed problem, and the
// progress a long fit shows.
#include <chrono>
#include <cstdio>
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
std::string gFailure;       // why the last fit ended short of a minimum
int gFailureAt = -1;        // the evaluation count when it was said
int gFits = 0;              // fits under way (annealing runs its final stage inside its own)
float gBestChi = -1.0f;     // least reduced chi-square of the fit under way; < 0: none yet
int gStoppedAt = -1;        // evaluations when the last fit ended on a key; -1: it did not
// The first evaluation of the fit under way whose model could not be computed (a solver gave
// up): where and why, in words; empty when none failed.
std::string gModelFailure;

// A fit shows where it is (evaluations, best chi-square) as it goes, at most every
// kProgressInterval: Marquardt-Levenberg redraws its result text only between its steps,
// which take minutes on a reacting system. Monte Carlo and the searches run quietly.
constexpr std::chrono::milliseconds kProgressInterval{250};
std::chrono::steady_clock::time_point gProgressShown;

void ShowProgress(ZEZIWindow* pWind) {
  if (!pWind || gFits == 0 || !bInOptimization || bInMonteCarloProc || bSearchConfidenceInterval ||
      bTraceErrorProjection)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (now - gProgressShown < kProgressInterval) return;
  gProgressShown = now;
  ActiveFitProblem().Display(pWind);
}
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
  // A key or a solver's failure counts for the evaluation during which it came.
  ClearKeyInterrupt();
  ClearSolverFailure();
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
  std::string why;
  const bool failed = SolverFailureRaised(&why);
  if (BKBINTERRUPT || failed) {
    // A key, or a solver that gave up (and stopped the other workers through the same flag):
    // the value belongs to no point, and an optimizer that took it for its best would end
    // somewhere it never evaluated.
    BKBINTERRUPT = false;
    JUMPOUT = true;
    chi = OBJECTIVE_STOPPED;
    if (KeyInterruptNoted())
      gInterrupted = true;
    else if (gModelFailure.empty())
      gModelFailure = "stopped: the model could not be computed at " + ActiveFitProblem().DescribePoint(params) +
                      (why.empty() ? std::string() : " (" + why + ")") + ": not converged";
    ClearKeyInterrupt();
    ClearSolverFailure();
  } else if (chi >= 0.0f && (gBestChi < 0.0f || chi < gBestChi)) {
    gBestChi = chi;
  }
  if (bSaveFitTrajectory) AddChiSquareToFitTrajectory(chi, pWind);
  ShowProgress(pWind);
  return chi;
}

bool LastFitInterrupted() { return gInterrupted; }
bool LastFitRefused() { return gRefused; }
void ClearEvaluationRefusal() {
  gRefused = false;
  gRefusedUnder = -1;
  bEvaluationRefused = false;
}

const std::string& LastFitFailure() {
  static const std::string none;
  return nOptiItTot == gFailureAt ? gFailure : none;
}

void SetLastFitFailure(const std::string& text) {
  gFailure = text;
  gFailureAt = nOptiItTot;
}

std::string FitProgressNote() {
  char text[120] = "";
  if (gFits > 0 && bInOptimization && gBestChi >= 0.0f)
    std::snprintf(text, sizeof text, " best red chisq = %e   ", static_cast<double>(gBestChi));
  else if (gFits == 0 && !bInOptimization && gStoppedAt >= 0 && gStoppedAt == nOptiItTot)
    return " -- STOPPED by a key at the best point so far: not converged";
  return text;
}

namespace {

bool RunOptimizer(FitProblem& fp, ZEZIWindow* pWind) {
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  if (bSimAnnealMin && SATemperature > 0.0f) return SAOptimizeProblem(fp, pWind);
  if (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f))
    return MLOptimizeProblem(fp, pWind, MLCurvatureFilePath());
  return RestartedSimplex(fp, pWind);
}

}  // namespace

bool OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  // The fit's own state starts with the outermost fit and outlives an abandoned one.
  struct Depth {
    Depth() { ++gFits; }
    ~Depth() { --gFits; }
  } depth;
  // Solver failures inside the fit are said once, at its end.
  SolverFailureCollection collect;
  if (gFits == 1) {
    gInterrupted = false;
    gModelFailure.clear();
    gFailure.clear();
    gBestChi = -1.0f;
    gStoppedAt = -1;
    gProgressShown = {};
  }
  // An evaluation that refused earlier in this command would refuse again: nothing to try.
  gRefused = RefusedThisCommand();
  if (gRefused) return false;
  // The start, put back when an evaluation refuses: the trials did not fit anything.
  std::vector<float> start(fp.Count() + 1);
  fp.Pack(static_cast<int>(start.size()) - 1, start.data());
  const bool stopped = gInterrupted;  // annealing stopped before its final stage
  const bool result = RunOptimizer(fp, pWind);
  gInterrupted = gInterrupted || stopped;
  if (gFits == 1 && gInterrupted) gStoppedAt = nOptiItTot;
  if (gFits == 1 && !gInterrupted && !gRefused && !gModelFailure.empty()) {
    // The optimizer stopped at the best point it evaluated; the solver's message is said here,
    // not by the solvers of each trial.
    SetLastFitFailure(gModelFailure);
    ErrorMessage(gModelFailure.c_str(), 0);
  }
  if (!gRefused) return result;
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
