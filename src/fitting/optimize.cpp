// The fit driver: the objective, the method choice and the installed problem, and the
// progress a long fit shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpnoisecheck.h"
#include "experiments/xpshell.h"
#include "fitting/fitending.h"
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
int gFits = 0;              // fits under way (annealing runs its final stage inside its own)
float gBestChi = -1.0f;     // least reduced chi-square of the fit under way; < 0: none yet
// How the fit under way is ending: what stopped it from inside the objective, the optimizer's
// own ending, the driver's verdict on bounds and on what was learnt.
FitEnding gRun;
// What stopped the fit under way from inside the objective: a key, or the first point at which
// the model could not be computed (where, and the solver's words). The objective notes it here;
// the driver folds it into the ending when the optimizer returns (WithStop).
struct ObjectiveStop {
  bool key = false;
  std::string failure;  // "stopped: the model could not be computed at ..."; empty: none
} gStop;
// Units of chi-square (of the fit's variance) within which a fit that moves no more has settled.
const double kSettledUnits = 0.1;
// The ending the driver returned for the last interactive fit, and the evaluation count when it
// ended: the result text says it while nothing evaluated the model since, and the error
// analyses read it while the parameters are still its end point. Set only by KeepLastFit.
FitEnding gLast;
int gLastAt = -1;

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
// from which a fit ended by a numerical failure goes on, and its value.
std::vector<float> gBestPoint;
float gBestPointChi = 0.0f;
long gBestPointSerial = 0;  // counts the changes of the best point

// Probes under way: a solver that gives up at a probed point leaves the fit running.
int gProbing = 0;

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
    gRefusedUnder = CommandSerial();
    JUMPOUT = true;
    if (bInMonteCarloProc) MCJUMPOUT = true;
    if (bSearchConfidenceInterval || bTraceErrorProjection) bSTOPSUBDIMSEARCH = true;
    return OBJECTIVE_STOPPED;
  }
  std::string why;
  const bool failed = SolverFailureRaised(&why);
  if (failed && gProbing > 0 && !BKBINTERRUPT && !KeyInterruptNoted()) {
    // A probed point the model cannot be computed at is no lower point: the probe passes it by
    // and the fit ends as it would have without it.
    ClearSolverFailure();
    chi = std::numeric_limits<float>::infinity();
  } else if (BKBINTERRUPT || failed) {
    // A key, or a solver that gave up (and stopped the other workers through the same flag):
    // the value belongs to no point, and an optimizer that took it for its best would end
    // somewhere it never evaluated. A key overrides any other ending; the first model failure
    // is the one said.
    BKBINTERRUPT = false;
    JUMPOUT = true;
    chi = OBJECTIVE_STOPPED;
    if (KeyInterruptNoted())
      gStop.key = true;
    else if (gStop.failure.empty())
      gStop.failure = "stopped: the model could not be computed at " + ActiveFitProblem().DescribePoint(params) +
                      (why.empty() ? std::string() : " (" + why + ")");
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
      ++gBestPointSerial;
    }
  }
  if (bSaveFitTrajectory) AddChiSquareToFitTrajectory(chi, pWind);
  ShowProgress(pWind);
  return chi;
}

ProbeEvaluations::ProbeEvaluations() { ++gProbing; }
ProbeEvaluations::~ProbeEvaluations() { --gProbing; }

const std::vector<float>* FitBestPoint(float* chi, long* serial) {
  if (gFits == 0 || gBestPoint.empty()) return nullptr;
  if (chi) *chi = gBestPointChi;
  if (serial) *serial = gBestPointSerial;
  return &gBestPoint;
}

bool LastFitInterrupted() { return LastFitEnding().kind == FitEndKind::Key; }
bool LastFitRefused() { return RefusedThisCommand(); }
void ClearEvaluationRefusal() {
  gRefusedUnder = -1;
  bEvaluationRefused = false;
}

const FitEnding& LastFitEnding() {
  static const FitEnding none;
  return nOptiItTot == gLastAt ? gLast : none;
}

bool ChiSquareSettled(float from, float to, int dof) {
  return (static_cast<double>(from) - to) * std::max(1, dof) <= kSettledUnits * std::fabs(to);
}

std::string FitProgressNote() {
  char text[120] = "";
  if (gFits > 0 && bInOptimization && gBestChi >= 0.0f)
    std::snprintf(text, sizeof text, " best red chisq = %e   ", static_cast<double>(gBestChi));
  return text;
}

namespace {

bool RunsAnnealing() { return bSimAnnealMin && SATemperature > 0.0f; }
bool RunsML() {
  return !RunsAnnealing() && (bMarquardLevenbergMin || (bSimAnnealMin && bSAFinalML && SATemperature == 0.0f));
}

// The ending of the fit under way: what stopped it from inside the objective (a key overrides
// any other ending; else the model that could not be computed), then the optimizer's own
// ending; the first ending said counts, and the rest of the optimizer's record (its notes, the
// entries its bounds held) is kept either way. The objective's stop is taken.
FitEnding WithStop(const FitEnding& own) {
  FitEnding ending = own;
  ending.kind = FitEndKind::Converged;
  ending.message.clear();
  ending.polishable = false;
  if (gStop.key)
    ending.Say(FitEndKind::Key, "STOPPED by a key at the best point so far");
  else if (!gStop.failure.empty())
    ending.Say(FitEndKind::ModelFailed, gStop.failure);
  gStop = {};
  if (own.kind != FitEndKind::Converged) ending.Say(own.kind, own.message, own.polishable);
  return ending;
}

bool Adopt(const FitEnding& own) {
  gRun = WithStop(own);
  return own.fitted;
}

// Annealing returns its final stage's ending, a fit of the driver, where that stage ran.
bool RunOptimizer(FitProblem& fp, ZEZIWindow* pWind) {
  if (bSaveFitTrajectory) InitializeSavingFitTrajectory(pWind);
  if (RunsAnnealing()) return Adopt(SAOptimizeProblem(fp, pWind));
  if (RunsML()) return Adopt(MLOptimizeProblem(fp, pWind, MLCurvatureFilePath()));
  return Adopt(RestartedSimplex(fp, pWind));
}

const char* MethodName() {
  if (RunsAnnealing()) return "Simulated annealing";
  return RunsML() ? "Marquardt-Levenberg" : "Simplex";
}

bool QuietFit() { return bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection; }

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
    // The point evaluated before; the failure is said at the end of the fit either way.
  }
  fp.Repaint(pWind);
  fp.Display(pWind);
  gRun = WithStop(FitEnding());
  if (gRun.kind == FitEndKind::Key) return;
  gRun.kind = FitEndKind::NumericalFailure;
  gRun.message = std::string("stopped on a numerical failure (") + what +
                 (best ? ") at the best point so far" : ") having evaluated no point successfully");
}

// Evaluations per fitted entry and one of the Marquardt-Levenberg polish that tests the best
// point of a fit its optimizer's cap ended.
const int kPolishEvalsPerVertex = 20;

// A cap of the simplex (its evaluations, its passes, a stretch without progress) ended the fit:
// its best point may be the optimum all the same. A short Marquardt-Levenberg fit from there
// tests it: one that meets its own test within its budget has converged, and the fit with it
// (at the polished point, with the notes the simplex earned); otherwise the cap stands, with how
// far the chi-square still fell over the polish, and the lower of the two points is kept.
void PolishAtCap(FitProblem& fp, ZEZIWindow* pWind) {
  const int n = fp.Count();
  if (n == 0 || gBestChi < 0.0f) return;
  const FitEnding capped = gRun;
  const int count = nOptiItTot, steps = nsimpl, made = gTally.tried;
  std::vector<float> here(n + 1);
  fp.Pack(n, here.data());
  const float before = SimplexSim(here.data(), pWind);
  gRun = {};
  gStop = {};
  // The polish works on its own representation of the vector.
  const std::vector<float> best = gBestPoint;
  const float bestchi = gBestPointChi;
  gBestPoint.clear();
  ++gFits;
  bool ran = false;
  try {
    ran = Adopt(MLOptimizeProblem(fp, pWind, nullptr, kPolishEvalsPerVertex * (n + 1)));
  } catch (const plat::CommandAbandoned&) {
    ran = false;
  }
  --gFits;
  nOptiItTot += count;
  nsimpl += steps;
  const FitEnding polished = gRun;
  if (polished.kind == FitEndKind::Key) return;
  std::vector<float> end(n + 1);
  fp.Pack(n, end.data());
  const float after = ran ? SimplexSim(end.data(), pWind) : before;
  // Converged by its own test, or settled, no higher than where the simplex ended: the fit
  // converged.
  const bool settled = ran && after <= before &&
                       (polished.kind == FitEndKind::Converged ||
                        (polished.kind == FitEndKind::OptimizerCap && ChiSquareSettled(before, after, fp.NumPoints() - n)));
  if (settled) {
    // The simplex's notes (its probe's findings) stand; the polish's are said where it has none.
    gRun = {};
    gRun.notes = capped.notes.empty() ? polished.notes : capped.notes;
    gRun.held = polished.held;
    gRun.slightBounds = capped.slightBounds;
    // Settled in a valley the simplex found undetermined with systematic residuals: not the
    // optimum, as where the simplex met its own test there.
    if (!capped.valley.empty()) {
      gRun.notes.erase(std::remove(gRun.notes.begin(), gRun.notes.end(), capped.valley), gRun.notes.end());
      gRun.Say(FitEndKind::Undetermined, capped.valley);
    }
    return;
  }
  gRun = capped;
  if (!(after < before)) {
    // Nothing lower: the simplex's best point, evaluated once more for the window.
    bInOptimization = false;
    JUMPOUT = false;
    fp.Unpack(here.data());
    SimplexSim(here.data(), pWind);
    if (bInMonteCarloProc) fp.StoreParameters(here.data());
    gBestPoint = best;
    gBestPointChi = bestchi;
    return;
  }
  char text[200];
  std::snprintf(text, sizeof text,
                "; a Marquardt-Levenberg polish from there still lowered the reduced chi-square from %.6g to %.6g in "
                "%d more evaluations",
                static_cast<double>(before), static_cast<double>(after), gTally.tried - made);
  gRun.message += text;
}

// The residuals of the experiments of a production fit a cap or a limit stopped, where they
// follow a curve along the data: the same words a converged fit's misfit box has, so that a fit
// crawling far off the data is told so whichever optimizer ran. Empty otherwise.
std::string StoppedFitMisfit(FitProblem& fp) {
  if (&fp != &ProductionFitProblem() || (gRun.kind != FitEndKind::OptimizerCap && gRun.kind != FitEndKind::Limit))
    return "";
  CalculateReducedChiSquare();
  const std::string misfit = MisfitWarningText(CheckExperimentNoise());
  return misfit.empty() ? "" : "\n\nThe residuals are systematic:\n" + misfit;
}

// The bounds the fit ended on, judged once the optimizer is done (also when an entry started
// there: the data did not move it off). Where an answer can lie on the bound (an absent
// species' loading, a fraction of 0 or 1) and the optimizer met its own test, the fit
// converged there and a note says so; so too where the optimizer found that the data favour a
// value beyond the bound by less than their noise explains (the D of a superfluous species at
// 0). Any other bound (a molar mass or D at 0, f/f0 at 1, log K at its cap) is no answer, and
// the fit did not converge.
void JudgeBounds(FitProblem& fp, const std::vector<float>& start) {
  const int n = fp.Count();
  const std::vector<EntryDomain> domains = fp.Domains();
  if (n == 0 || static_cast<int>(domains.size()) != n + 1 || static_cast<int>(start.size()) != n + 1) return;
  std::vector<float> end(n + 1);
  fp.Pack(n, end.data());
  std::string limit;
  bool answered = false;
  for (int k = 1; k <= n; k++) {
    const EntryDomain& d = domains[k];
    double bound;
    if (!EntryOnBound(d, end[k], start[k], &bound)) {
      if (k != gRun.held) continue;
      bound = std::fabs(end[k] - d.lo) <= std::fabs(end[k] - d.hi) ? d.lo : d.hi;
    }
    char text[300];
    // A bound the data push beyond by less than their noise explains holds the fit at its
    // optimum as one an answer sits on does.
    const bool slight = std::find(gRun.slightBounds.begin(), gRun.slightBounds.end(), k) != gRun.slightBounds.end();
    if (slight || (bound == d.lo ? d.answerAtLo : d.answerAtHi)) {
      std::snprintf(text, sizeof text, "%s at its limit %g (the data favour a value beyond it)", d.label.c_str(),
                    bound);
      gRun.notes.push_back(text);
      answered = true;
    } else if (limit.empty()) {
      std::snprintf(text, sizeof text, "stopped at the limit %g of %s (ended at %g)", bound, d.label.c_str(),
                    static_cast<double>(end[k]));
      limit = text;
    }
  }
  if (!limit.empty()) {
    // What the optimizer said of its own ending (its caps, entries left undetermined) follows.
    gRun.message = gRun.message.empty() ? limit : limit + "; " + gRun.message;
    gRun.kind = FitEndKind::Limit;
  } else if (answered && gRun.kind == FitEndKind::Converged) {
    gRun.kind = FitEndKind::ConvergedOnBound;
  }
}

// The residuals of a production fit whose optimizer converged, judged against each
// experiment's noise: where they follow a curve along the data, the fit converged on a misfit
// and its ending says so (the optimizer still met its test).
void JudgeResiduals(FitProblem& fp) {
  if (&fp != &ProductionFitProblem() || !gRun.fitted || !gRun.Converged()) return;
  CalculateReducedChiSquare();
  gRun.residuals = CheckExperimentNoise();
  if (MisfitWarningText(gRun.residuals).empty()) return;
  gRun.kind = FitEndKind::Misfit;
  gRun.message = kMisfitEnding;
}

// The ending the driver returns for an interactive fit is the one kept for the result text and
// the error analyses.
void KeepLastFit(const FitEnding& ending) {
  gLast = ending;
  gLastAt = nOptiItTot;
}

}  // namespace

void ForgetObjectiveStop() { gStop = {}; }

bool EntryOnBound(const EntryDomain& d, double v, double start, double* bound) {
  // On a finite domain, a thousandth of its width. Open-ended, the value must have come five
  // decades closer to the bound than its start lay (a molar mass walked from 8e5 to 1.3), or
  // lie on it: an entry that moved from 8e5 to 300 is a value, not a limit. A cap (an s of
  // 1e5 S) is an open end: its width is no scale.
  const bool finite = std::isfinite(d.ScaleLo()) && std::isfinite(d.ScaleHi());
  auto on = [&](double b) {
    if (!std::isfinite(b)) return false;
    if (finite) return std::fabs(v - b) <= 1e-3 * (d.hi - d.lo);
    const double scale = std::max(std::fabs(start - b), std::fabs(b));
    return std::fabs(v - b) <= 1e-5 * scale;
  };
  if (on(d.lo) || v < d.lo)
    *bound = d.lo;
  else if (on(d.hi) || v > d.hi)
    *bound = d.hi;
  else
    return false;
  return true;
}

FitEnding OptimizeProblem(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  // The fit's own state starts with the outermost fit and outlives an abandoned one.
  struct Depth {
    Depth() { ++gFits; }
    ~Depth() { --gFits; }
  } depth;
  // Solver failures inside the fit are said once, at its end.
  SolverFailureCollection collect;
  if (gFits == 1) {
    gRun = {};
    gStop = {};
    gBestChi = -1.0f;
    gProgressShown = {};
    gTally = {};
  }
  // A nested fit (the final stage of annealing) works on its own representation of the vector.
  gBestPoint.clear();
  // An evaluation that refused earlier in this command would refuse again: nothing to try.
  if (RefusedThisCommand()) {
    FitEnding refused;
    refused.kind = FitEndKind::Refused;
    return refused;
  }
  // The start, put back when an evaluation refuses: the trials did not fit anything.
  std::vector<float> start(fp.Count() + 1);
  fp.Pack(static_cast<int>(start.size()) - 1, start.data());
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
  if (RefusedThisCommand()) {
    if (start.size() > 1) fp.Unpack(start.data());
    if (gFits > 1) return gRun;
    gRun = {};
    gRun.kind = FitEndKind::Refused;
    if (!QuietFit()) KeepLastFit(gRun);
    return gRun;
  }
  if (gFits > 1) {
    gRun.fitted = result;
    return gRun;
  }
  // A fit that never evaluated a point, or whose every point gave the same value, learnt
  // nothing of the minimum, wherever it ended.
  if (gRun.kind == FitEndKind::Converged && start.size() > 1) {
    char text[200] = "";
    if (gTally.succeeded == 0)
      std::snprintf(text, sizeof text, "evaluated no point successfully (%d tried)", gTally.tried);
    else if (gTally.low == gTally.high && !mlonly)
      std::snprintf(text, sizeof text, "found the same chi-square at every point it evaluated (%d)",
                    gTally.succeeded);
    if (*text) gRun.Say(FitEndKind::NothingLearnt, text);
  }
  if (result && gRun.kind == FitEndKind::OptimizerCap && gRun.polishable) PolishAtCap(fp, pWind);
  const FitEndKind k = gRun.kind;
  if (result && gTally.succeeded > 0 &&
      (k == FitEndKind::Converged || k == FitEndKind::OptimizerCap || k == FitEndKind::Undetermined))
    JudgeBounds(fp, start);
  gRun.fitted = result;
  gRun.best.assign(fp.Count() + 1, 0.0f);
  fp.Pack(static_cast<int>(gRun.best.size()) - 1, gRun.best.data());
  if (QuietFit()) return gRun;
  JudgeResiduals(fp);
  KeepLastFit(gRun);
  // The box that ends the fit stands over the window painted with it. A key or a refusal
  // needs none: the user asked for it, or was told already.
  if (!gRun.Converged() && gRun.kind != FitEndKind::Key) {
    fp.ShowResult(pWind);
    const std::string box =
        (gRun.kind == FitEndKind::ModelFailed ? gRun.Text() : std::string(MethodName()) + " " + gRun.Text()) +
        StoppedFitMisfit(fp);
    ErrorMessage(box.c_str(), 0);
  } else if (pWind) {
    fp.Display(pWind);
  }
  return gRun;
}

const FitEnding* FitEndingAt(FitProblem& fp) {
  if (gLast.kind == FitEndKind::Refused || static_cast<int>(gLast.best.size()) != fp.Count() + 1) return nullptr;
  std::vector<float> now(gLast.best.size());
  fp.Pack(static_cast<int>(now.size()) - 1, now.data());
  for (size_t j = 1; j < now.size(); ++j)
    if (now[j] != gLast.best[j]) return nullptr;
  return &gLast;
}

std::string StartPointNote(const FitEnding* ending) {
  if (!ending || ending->Converged()) return "";
  return "the start point is not a converged fit (" + ending->Text() + ")";
}

std::string StartPointNote(FitProblem& fp) { return StartPointNote(FitEndingAt(fp)); }

void ResetEvaluationTally() { gTally = {}; }
int SucceededEvaluations() { return gTally.succeeded; }

FitEnding Optimize(ZEZIWindow* pWind) {
  if (!pWind) return {};
  return OptimizeProblem(ActiveFitProblem(), pWind);
}

bool SAOptimize(ZEZIWindow* pWind) {
  if (!pWind) return false;
  return SAOptimizeProblem(ActiveFitProblem(), pWind).fitted;
}

bool MLOptimize(ZEZIWindow* pWind) {
  if (!pWind) return false;
  return MLOptimizeProblem(ActiveFitProblem(), pWind, MLCurvatureFilePath()).fitted;
}
