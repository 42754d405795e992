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
#include "platform/abandon.h"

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
// What the evaluations of the fit (or covariance step) under way gave: how many ran to their
// end (not stopped by a key), how many of them succeeded (a finite value the model's solvers
// did not report failed), and the least and greatest value among those.
struct Tally {
  int tried = 0;
  int succeeded = 0;
  float low = 0.0f, high = 0.0f;
} gTally;

// The best point evaluated by the running optimizer (its own representation of the vector),
// from which a fit ended by a numerical failure goes on.
std::vector<float> gBestPoint;
float gBestPointChi = 0.0f;

// How the last interactive fit ended short of a converged fit, and the point it ended at.
std::string gEnding;
std::vector<float> gEndingPoint;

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
  if (chi != OBJECTIVE_STOPPED) ++gTally.tried;
  if (chi < OBJECTIVE_STOPPED && std::isfinite(chi) && !ActiveFitProblem().LastEvaluationFailed()) {
    gTally.low = gTally.succeeded ? std::fmin(gTally.low, chi) : chi;
    gTally.high = gTally.succeeded ? std::fmax(gTally.high, chi) : chi;
    ++gTally.succeeded;
    if (gFits > 0 && (gBestPoint.empty() || chi < gBestPointChi)) {
      gBestPoint.assign(params, params + ActiveFitProblem().Count() + 1);
      gBestPointChi = chi;
    }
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

bool RunsAnnealing() { return bSimAnnealMin && SATemperature > 0.0f; }
bool RunsML() {
  return !RunsAnnealing() && (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f));
}

bool RunOptimizer(FitProblem& fp, ZEZIWindow* pWind) {
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  if (RunsAnnealing()) return SAOptimizeProblem(fp, pWind);
  if (RunsML()) return MLOptimizeProblem(fp, pWind, MLCurvatureFilePath());
  return RestartedSimplex(fp, pWind);
}

const char* MethodName() {
  if (RunsAnnealing()) return "Simulated annealing";
  return RunsML() ? "Marquardt-Levenberg" : "Simplex";
}

bool QuietFit() { return bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection; }

// Says why a fit ended short of a minimum: in the note of the last fit and, unless the fit runs
// inside an error analysis, in a box.
void SayFitFailure(const std::string& failure) {
  SetLastFitFailure(failure);
  if (!QuietFit()) ErrorMessage((std::string(MethodName()) + " " + failure).c_str(), 0);
}

// A fit abandoned by a numerical failure (the routine said why): the optimizer's own state
// is released on the way out; the parameters go back to the best point evaluated (the start
// when there was none), which is evaluated once more so that the window shows it.
void EndOnFailure(FitProblem& fp, ZEZIWindow* pWind, const std::vector<float>& start, const char* what) {
  bInOptimization = false;
  JUMPOUT = false;
  if (bInMonteCarloProc) MCJUMPOUT = true;
  const bool best = static_cast<int>(gBestPoint.size()) == fp.Count() + 1 && gTally.succeeded > 0;
  if (best) fp.Unpack(gBestPoint.data());
  fp.ScaleConcentrations(false);
  if (!best && start.size() > 1) fp.Unpack(const_cast<float*>(start.data()));
  std::vector<float> v(fp.Count() + 1);
  fp.Pack(static_cast<int>(v.size()) - 1, v.data());
  try {
    SimplexSim(v.data(), pWind);
  } catch (const plat::CommandAbandoned&) {
    // The point evaluated before; the failure is said below either way.
  }
  fp.Repaint(pWind);
  fp.Display(pWind);
  SayFitFailure(std::string("stopped on a numerical failure (") + what +
                (best ? ") at the best point so far" : ") having evaluated no point successfully") + ": not converged");
}

// After a whole fit that named no limit, an entry that ended on a bound of its physical
// domain is named, in a box and beside the counters of the result text (also when it started
// there: the data did not move it off).
void NameEndOnPhysicalLimit(FitProblem& fp, ZEZIWindow* pWind, const std::vector<float>& start) {
  const std::string before = LastFitFailure();
  if (gInterrupted || gRefused || QuietFit() || gTally.succeeded == 0 ||
      before.find("stopped at the limit") != std::string::npos)
    return;
  const std::string ending = PhysicalLimitEnding(fp, start);
  if (ending.empty()) return;
  SayFitFailure(ending);
  // What the optimizer said of its own ending (entries left undetermined, its caps) stays.
  if (!before.empty()) SetLastFitFailure(ending + "; " + before);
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
  // Solver failures inside the fit are said once, at its end.
  SolverFailureCollection collect;
  if (gFits == 1) {
    gInterrupted = false;
    gModelFailure.clear();
    gFailure.clear();
    gBestChi = -1.0f;
    gStoppedAt = -1;
    gProgressShown = {};
    gTally = {};
  }
  // A nested fit (the final stage of annealing) works on its own representation of the vector.
  gBestPoint.clear();
  // An evaluation that refused earlier in this command would refuse again: nothing to try.
  gRefused = RefusedThisCommand();
  if (gRefused) return false;
  // The start, put back when an evaluation refuses: the trials did not fit anything.
  std::vector<float> start(fp.Count() + 1);
  fp.Pack(static_cast<int>(start.size()) - 1, start.data());
  const bool stopped = gInterrupted;  // annealing stopped before its final stage
  // Marquardt-Levenberg alone tells a flat objective by its curvature: its derivative steps
  // from a minimum change the chi-square by less than its single-precision value resolves.
  const bool mlonly = RunsML();
  bool result = false;
  try {
    result = RunOptimizer(fp, pWind);
  } catch (const plat::CommandAbandoned& failure) {
    if (gFits > 1) throw;
    EndOnFailure(fp, pWind, start, failure.what());
    result = false;
  }
  gInterrupted = gInterrupted || stopped;
  if (gFits == 1 && gInterrupted) gStoppedAt = nOptiItTot;
  if (gRefused) {
    if (start.size() > 1) fp.Unpack(start.data());
    return false;
  }
  if (gFits > 1) return result;
  if (!gInterrupted && !gModelFailure.empty()) {
    // The optimizer stopped at the best point it evaluated; the solver's message is said here,
    // not by the solvers of each trial.
    SetLastFitFailure(gModelFailure);
    ErrorMessage(gModelFailure.c_str(), 0);
  }
  // A fit that never evaluated a point, or whose every point gave the same value, learnt
  // nothing of the minimum, wherever it ended.
  if (!gInterrupted && LastFitFailure().empty() && start.size() > 1) {
    char text[200] = "";
    if (gTally.succeeded == 0)
      std::snprintf(text, sizeof text, "evaluated no point successfully (%d tried): not converged", gTally.tried);
    else if (gTally.low == gTally.high && !mlonly)
      std::snprintf(text, sizeof text, "found the same chi-square at every point it evaluated (%d): not converged",
                    gTally.succeeded);
    if (*text) SayFitFailure(text);
  }
  if (result) NameEndOnPhysicalLimit(fp, pWind, start);
  if (!QuietFit()) {
    gEnding = gInterrupted ? "stopped by a key at the best point so far" : LastFitFailure();
    gEndingPoint.assign(fp.Count() + 1, 0.0f);
    fp.Pack(static_cast<int>(gEndingPoint.size()) - 1, gEndingPoint.data());
  }
  return result;
}

std::string StartPointNote(FitProblem& fp) {
  if (gEnding.empty() || static_cast<int>(gEndingPoint.size()) != fp.Count() + 1) return "";
  std::vector<float> now(gEndingPoint.size());
  fp.Pack(static_cast<int>(now.size()) - 1, now.data());
  for (size_t j = 1; j < now.size(); ++j)
    if (now[j] != gEndingPoint[j]) return "";
  return "the start point is not a converged fit (" + gEnding + ")";
}

void ResetEvaluationTally() { gTally = {}; }
int SucceededEvaluations() { return gTally.succeeded; }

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
