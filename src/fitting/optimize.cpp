// The fit driver: the objective, the method choice and the installed problem, and the
// progress a long fit shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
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
    // The key stopped the solvers part way: the value belongs to no point, and an optimizer
    // that took it for its best would end somewhere it never evaluated.
    chi = OBJECTIVE_STOPPED;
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

std::string PhysicalLimitEnding(FitProblem& fp, const std::vector<float>& start) {
  const int n = fp.Count();
  const std::vector<EntryDomain> domains = fp.Domains();
  if (n == 0 || static_cast<int>(domains.size()) != n + 1 || static_cast<int>(start.size()) != n + 1) return "";
  std::vector<float> end(n + 1);
  fp.Pack(n, end.data());
  for (int k = 1; k <= n; k++) {
    const EntryDomain& d = domains[k];
    const double v = end[k];
    // A thousandth of the domain's width, or of the entry's magnitude where it is open-ended.
    const bool finite = std::isfinite(d.lo) && std::isfinite(d.hi);
    const double tol = 1e-3 * (finite ? d.hi - d.lo : std::max(std::fabs(v), std::fabs(static_cast<double>(start[k]))));
    double bound;
    if (std::isfinite(d.lo) && v <= d.lo + tol)
      bound = d.lo;
    else if (std::isfinite(d.hi) && v >= d.hi - tol)
      bound = d.hi;
    else
      continue;
    char text[300];
    std::snprintf(text, sizeof text, "stopped at the limit %g of %s (ended at %g): not converged", bound,
                  d.label.c_str(), v);
    return text;
  }
  return "";
}

namespace {

enum class Method { Simplex, Annealing, ML };

Method ChosenMethod() {
  if (bSimAnnealMin && SATemperature > 0.0f) return Method::Annealing;
  if (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f)) return Method::ML;
  return Method::Simplex;
}

bool RunOptimizer(FitProblem& fp, ZEZIWindow* pWind) {
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  switch (ChosenMethod()) {
    case Method::Annealing:
      return SAOptimizeProblem(fp, pWind);
    case Method::ML:
      return MLOptimizeProblem(fp, pWind, MLCurvatureFilePath());
    case Method::Simplex:
      break;
  }
  return RestartedSimplex(fp, pWind);
}

// After a whole fit that said nothing else, an entry that ended on a bound of its physical
// domain is named, in a box and beside the counters of the result text (also when it started
// there: the data did not move it off).
void NameEndOnPhysicalLimit(FitProblem& fp, ZEZIWindow* pWind, Method method, const std::vector<float>& start) {
  if (gInterrupted || gRefused || bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection ||
      !LastFitFailure().empty())
    return;
  const std::string ending = PhysicalLimitEnding(fp, start);
  if (ending.empty()) return;
  SetLastFitFailure(ending);
  const char* name = method == Method::ML          ? "Marquardt-Levenberg "
                     : method == Method::Annealing ? "Simulated annealing "
                                                   : "Nelder-Mead ";
  ErrorMessage((name + ending).c_str(), 0);
  if (pWind) fp.Display(pWind);
}

}  // namespace

bool OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  // The fit's own state starts with the outermost fit and outlives an abandoned one.
  struct Depth {
    Depth() { ++gFits; }
    ~Depth() { --gFits; }
  } depth;
  if (gFits == 1) {
    gInterrupted = false;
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
  const Method method = ChosenMethod();
  const bool result = RunOptimizer(fp, pWind);
  gInterrupted = gInterrupted || stopped;
  if (gFits == 1 && gInterrupted) gStoppedAt = nOptiItTot;
  if (gFits == 1 && result) NameEndOnPhysicalLimit(fp, pWind, method, start);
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
