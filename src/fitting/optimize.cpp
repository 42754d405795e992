// The fit driver: the objective, the method choice and the installed problem, and the
// progress a long fit shows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xpnoisecheck.h"
#include "experiments/xpresulttext.h"
#include "experiments/xpshell.h"
#include "fitting/endpoint.h"
#include "fitting/fitending.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/plateauprobe.h"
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
// What the optimizer under way returned, with what stopped it from inside the objective: the
// hand-off from an optimizer (or a nested fit) to the driver. The driver's verdict on it is a
// record of its own, returned by OptimizeProblem.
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
  }
  if (chi != OBJECTIVE_STOPPED) ++gTally.tried;
  if (chi < OBJECTIVE_STOPPED && std::isfinite(chi) && !ActiveFitProblem().LastEvaluationFailed()) {
    gTally.low = gTally.succeeded ? std::fmin(gTally.low, chi) : chi;
    gTally.high = gTally.succeeded ? std::fmax(gTally.high, chi) : chi;
    ++gTally.succeeded;
    // The least value the line shows is that of a point the fit can keep.
    if (chi >= 0.0f && (gBestChi < 0.0f || chi < gBestChi)) gBestChi = chi;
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
  if (gStop.key)
    ending.Say(FitEndKind::Key, "STOPPED by a key at the best point so far");
  else if (!gStop.failure.empty())
    ending.Say(FitEndKind::ModelFailed, gStop.failure);
  gStop = {};
  if (own.kind != FitEndKind::Converged) ending.Say(own.kind, own.message);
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
  if (RunsAnnealing()) return AnnealingMethodName();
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

// The residuals of the experiments of a production fit a cap or a limit stopped, where they
// follow a curve along the data: the same words a converged fit's misfit box has, so that a fit
// crawling far off the data is told so whichever optimizer ran. Empty otherwise.
std::string StoppedFitMisfit(FitProblem& fp, const FitEnding& ending) {
  if (&fp != &ProductionFitProblem() || (ending.kind != FitEndKind::OptimizerCap && ending.kind != FitEndKind::Limit))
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
void JudgeBounds(FitProblem& fp, const std::vector<float>& start, FitEnding& ending) {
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
      if (k != ending.held) continue;
      bound = std::fabs(end[k] - d.lo) <= std::fabs(end[k] - d.hi) ? d.lo : d.hi;
    }
    char text[300];
    if (bound == d.lo ? d.answerAtLo : d.answerAtHi) {
      std::snprintf(text, sizeof text, "%s at its limit %g (the data favour a value beyond it)", d.label.c_str(),
                    bound);
      ending.notes.push_back(text);
      answered = true;
    } else if (limit.empty()) {
      std::snprintf(text, sizeof text, "stopped at the limit %g of %s (ended at %g)", bound, d.label.c_str(),
                    static_cast<double>(end[k]));
      limit = text;
    }
  }
  if (!limit.empty()) {
    // What the optimizer said of its own ending (its caps, entries left undetermined) follows.
    ending.message = ending.message.empty() ? limit : limit + "; " + ending.message;
    ending.kind = FitEndKind::Limit;
  } else if (answered && ending.kind == FitEndKind::Converged) {
    ending.kind = FitEndKind::ConvergedOnBound;
  }
}

// The evaluations of the fit so far, as the result text's line counts them ("sim #"); a problem
// that does not count them (a test's) by the driver's tally.
int EvaluationsSoFar() { return nOptiItTot > 0 ? nOptiItTot : gTally.tried; }

// Evaluations per fitted entry and one that the end-point test may spend going on from a point
// short of the optimum, and the probes across the range of entries it finds without effect.
const int kEndEvalsPerVertex = 40;
const int kEndProbeRounds = 3;
// A predicted fall, in units of chi-square, below which a step that no halving confirms is taken
// for the roundings of a single-precision model, not for a point off the optimum.
const double kUnconfirmedUnits = 1.0;


std::string EntryLabels(const std::vector<EntryDomain>& domains, const std::vector<int>& js) {
  std::string t;
  for (int j : js) t += (t.empty() ? "" : ", ") + domains[j].label;
  return t;
}

// Puts point v (1..n) into the model and evaluates it once more, so that the window and the
// residuals are those of the point kept.
float Reevaluate(FitProblem& fp, std::vector<float> v, ZEZIWindow* pWind) {
  JUMPOUT = false;
  fp.Unpack(v.data());
  return SimplexSim(v.data(), pWind);
}

// The verdict at the point the optimizer ended at, the same whichever optimizer reached it (see
// fitting/endpoint.h): converged where the bound-constrained Gauss-Newton step predicts a fall
// below kEndFallUnits. Otherwise, where goOn, the fit goes on by such steps (a step that does
// not lower the chi-square is halved up to three times) and is tested again, within
// kEndEvalsPerVertex per vertex; a fit that does not get there within it ends not converged,
// naming the fall left and the entries the step moves. At the optimum the entries on a bound are
// judged by the fall releasing each would give, and the entries whose standard error exceeds
// their physical scale are probed across their range; those the probe finds without effect are
// named; own is what the optimizer returned. The verdict is returned; none where the test could
// not run (too few points, or a key stopped it: gStop says).
std::optional<FitEnding> JudgeEndPoint(FitProblem& fp, ZEZIWindow* pWind, const std::vector<float>& start, bool goOn,
                                       const FitEnding& own) {
  const int n = fp.Count();
  const int npts = fp.NumPoints();
  if (n < 1 || npts <= n) return std::nullopt;
  const std::vector<EntryDomain> domains = ProbeDomains(fp, n);
  const int dof = npts - n;
  const int budget = kEndEvalsPerVertex * (n + 1);
  int spent = 0, probes = 0;
  bool converged = false, probesSpent = false, mlTried = false, stuck = false;
  const bool capped = own.kind == FitEndKind::OptimizerCap;
  std::vector<int> undetermined;
  // The test works on the packed vector, whatever representation the optimizer had.
  gBestPoint.clear();
  EndPointTest t;
  for (;;) {
    t = TestEndPoint(fp, start, SimplexSim, pWind, spent == 0 ? own.jacobian.get() : nullptr);
    spent += t.evaluations;
    if (!t.ran) break;
    if (t.fall <= kEndFallUnits) {
      // At the optimum: the entries without effect here are tried across their range.
      if (!t.unseen.empty()) {
        ++probes;
        PlateauProbe pr = ProbePlateaus(fp, SimplexSim, t.x.data(), t.chi, t.unseen, pWind);
        spent += pr.evaluations;
        if (JUMPOUT) break;
        if (pr.lower && probes > kEndProbeRounds) {
          // Each probe still finds a lower point: the fit ends above one it can find.
          probesSpent = true;
          Reevaluate(fp, t.x, pWind);
          break;
        }
        if (pr.lower || pr.moved) {
          Reevaluate(fp, pr.point, pWind);
          ++spent;
          continue;
        }
        undetermined = pr.undetermined;
        Reevaluate(fp, t.x, pWind);
        ++spent;
      }
      converged = true;
      break;
    }
    if (!goOn || spent >= budget) break;
    // Go on from the lower point the step reaches, or a half, a quarter, an eighth of the way.
    bool lower = false;
    float y = 0.0f;
    std::vector<float> trial(n + 1);
    double taken = 0.0;
    for (double f : {1.0, 0.5, 0.25, 0.125, 1.0 / 32, 1.0 / 128}) {
      taken = f;
      for (int j = 1; j <= n; j++) trial[j] = static_cast<float>(t.x[j] + f * (t.step[j] - t.x[j]));
      {
        ProbeEvaluations guard;
        y = SimplexSim(trial.data(), pWind);
      }
      ++spent;
      if (JUMPOUT) break;
      if (std::isfinite(y) && y < t.chi) {
        lower = true;
        break;
      }
    }
    if (JUMPOUT) break;
    if (!lower && !mlTried && spent < budget) {
      // The linear model of the fits holds over no part of the step (a curved valley): a
      // Marquardt-Levenberg fit from here, with the budget left, goes on where it can; the lower
      // of its end and the point is kept, and tested again.
      mlTried = true;
      const int count = nOptiItTot, steps = nsimpl, made = gTally.tried;
      bool ran = false;
      try {
        ran = MLOptimizeProblem(fp, pWind, nullptr, budget - spent).fitted;
      } catch (const plat::CommandAbandoned&) {
        ran = false;
      }
      nOptiItTot += count;
      nsimpl += steps;
      spent += gTally.tried - made;
      if (gStop.key || JUMPOUT) {
        JUMPOUT = true;
        break;
      }
      gStop = {};
      std::vector<float> end(n + 1);
      fp.Pack(n, end.data());
      y = ran ? SimplexSim(end.data(), pWind) : t.chi;
      ++spent;
      if (std::isfinite(y) && y < t.chi) {
        fp.BestSoFar(pWind);
        continue;
      }
    }
    if (!lower && !t.unseen.empty() && probes < kEndProbeRounds) {
      // Entries of little effect here (a log K in a valley of weak binding): across their range
      // the chi-square may fall far.
      ++probes;
      Reevaluate(fp, t.x, pWind);
      const PlateauProbe pr = ProbePlateaus(fp, SimplexSim, t.x.data(), t.chi, t.unseen, pWind);
      spent += pr.evaluations + 1;
      if (JUMPOUT) break;
      if (pr.lower) {
        Reevaluate(fp, pr.point, pWind);
        ++spent;
        continue;
      }
    }
    if (!lower) {
      // No lower point: the chi-square is not stationary here, but no step found a lower point
      // (a rough objective, or one that does not follow the fits the problem reports). Where
      // the optimizer's own limit stopped it, that limit is said; otherwise this.
      Reevaluate(fp, t.x, pWind);
      // A fall of less than a unit that no step realises lies in the roundings of the model.
      if (t.fall <= kUnconfirmedUnits) {
        converged = true;
        break;
      }
      if (capped) return std::nullopt;
      stuck = true;
      break;
    }
    fp.BestSoFar(pWind);
    // The whole step taken and the chi-square hardly lower: the point was the optimum.
    if (taken == 1.0 && FallUnits(t.chi, y, dof) <= kEndFallUnits) {
      converged = true;
      break;
    }
  }
  if (!t.ran || JUMPOUT) {
    // A key: the best point evaluated is kept. A test that could not run leaves the point.
    if (JUMPOUT && !gBestPoint.empty())
      Reevaluate(fp, gBestPoint, pWind);
    else if (!JUMPOUT && t.evaluations > 0)
      Reevaluate(fp, t.x, pWind);
    return std::nullopt;
  }
  // An entry noted on a bound ends on it, not a rounding away (5e-13 M for 0, which no fitted
  // point registers), where that costs the fit nothing.
  if (converged) {
    std::vector<float> on = t.x;
    bool moved = false;
    for (const EndPointBound& b : t.bounds)
      if ((b.answer || b.pushed) && !b.cap && b.release <= kEndBoundUnits &&
          on[b.entry] != static_cast<float>(b.bound)) {
        on[b.entry] = static_cast<float>(b.bound);
        moved = true;
      }
    if (moved) {
      const float y = Reevaluate(fp, on, pWind);
      if (!(std::isfinite(y) && FallUnits(t.chi, y, dof) >= -kEndFallUnits)) Reevaluate(fp, t.x, pWind);
    }
  }
  FitEnding e;
  e.fitted = true;
  std::string limit;
  bool answered = false;
  for (const EndPointBound& b : t.bounds) {
    const EntryDomain& d = domains[b.entry];
    const double at = t.x[b.entry];
    if (b.cap || (!b.answer && !b.pushed)) {
      // A limit of the program, or one no answer sits on that the fit rests on.
      if (limit.empty())
        limit = XpFormat("stopped at the limit %g of %s (ended at %g)", b.bound, d.label.c_str(), at);
    } else if (b.release <= kEndBoundUnits) {
      e.notes.push_back(XpFormat("%s at its limit %g (the data favour a value beyond it)", d.label.c_str(), b.bound));
      answered = true;
    } else if (limit.empty()) {
      // Any bound the data push far beyond, whether an answer can lie on it or not.
      limit = XpFormat(
          "stopped at the limit %g of %s, the data favouring a value beyond it by %.3g units of chi-square, more "
          "than their noise explains",
          b.bound, d.label.c_str(), b.release);
    }
  }
  if (!undetermined.empty()) {
    std::string names;
    for (int j : undetermined)
      names += (names.empty() ? "" : ", ") + domains[j].label +
               (std::isfinite(t.se[j]) ? XpFormat(" (+-%.3g)", t.se[j]) : std::string(" (no effect on the fit)"));
    e.notes.push_back("left undetermined by the data: " + names);
  }
  if (!limit.empty()) {
    e.kind = FitEndKind::Limit;
    e.message = limit;
  } else if (answered) {
    e.kind = FitEndKind::ConvergedOnBound;
  }
  if (probesSpent) {
    e.message = XpFormat("stopped after %d probes along entries without local effect (%s), each finding a point lower "
                          "in chi-square",
                          probes, EntryLabels(domains, t.unseen).c_str());
    e.kind = FitEndKind::OptimizerCap;
  } else if (stuck) {
    const std::string left = XpFormat(
        "stopped after %d evaluations where the chi-square is not stationary: a step of %s would lower it by %.3g "
        "units, but no part of it does",
        EvaluationsSoFar(), EntryLabels(domains, t.moving).c_str(), t.fall);
    e.message = e.message.empty() ? left : e.message + "; " + left;
    if (e.kind != FitEndKind::Limit) e.kind = FitEndKind::OptimizerCap;
  } else if (!converged) {
    const std::string left = XpFormat(
        "stopped after %d evaluations, a step of %s still lowering the chi-square by %.3g units", EvaluationsSoFar(),
        EntryLabels(domains, t.moving).c_str(), t.fall);
    e.message = e.message.empty() ? left : e.message + "; " + left;
    if (e.kind != FitEndKind::Limit) e.kind = FitEndKind::OptimizerCap;
  }
  return e;
}

// The residuals of a production fit whose optimizer converged, judged against each
// experiment's noise: where they follow a curve along the data, the fit converged on a misfit
// and its ending says so (the optimizer still met its test).
void JudgeResiduals(FitProblem& fp, FitEnding& ending) {
  if (&fp != &ProductionFitProblem() || !ending.fitted || !ending.Converged()) return;
  CalculateReducedChiSquare();
  ending.residuals = CheckExperimentNoise();
  if (MisfitWarningText(ending.residuals).empty()) return;
  ending.kind = FitEndKind::Misfit;
  ending.message = kMisfitEnding;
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
  // From here the verdict is this fit's own record, built from what the optimizer returned.
  FitEnding ending = gRun;
  const FitEndKind k = ending.kind;
  const bool judged = result && gTally.succeeded > 0 &&
                      (k == FitEndKind::Converged || k == FitEndKind::ConvergedOnBound ||
                       k == FitEndKind::OptimizerCap || k == FitEndKind::Undetermined || k == FitEndKind::Limit);
  // Annealing without a final stage goes only where the user sent it: a cap of its last
  // temperature stands, at its best point.
  const bool annealedOnly = RunsAnnealing() && !bSAFinalML && !bSAFinalSimplex;
  bool tested = false;
  if (judged && !QuietFit() && !(annealedOnly && k == FitEndKind::OptimizerCap)) {
    if (std::optional<FitEnding> verdict = JudgeEndPoint(fp, pWind, start, !annealedOnly, ending)) {
      ending = *verdict;
      tested = true;
    } else if (gStop.key || !gStop.failure.empty()) {
      ending = WithStop(FitEnding());
    }
  }
  // The cap of annealing's last temperature says the fit is not converged; its best point is
  // judged by no bound the test did not weigh (a bound the data barely push is no limit stop).
  const bool capStands = annealedOnly && k == FitEndKind::OptimizerCap;
  if (judged && !tested && !capStands && ending.kind != FitEndKind::Key && ending.kind != FitEndKind::ModelFailed)
    JudgeBounds(fp, start, ending);
  ending.fitted = result;
  // The optimizer's derivatives served the test; the record kept for the result text drops them.
  ending.jacobian.reset();
  ending.best.assign(fp.Count() + 1, 0.0f);
  fp.Pack(static_cast<int>(ending.best.size()) - 1, ending.best.data());
  if (QuietFit()) return ending;
  JudgeResiduals(fp, ending);
  KeepLastFit(ending);
  // The box that ends the fit stands over the window painted with it. A key or a refusal
  // needs none: the user asked for it, or was told already.
  if (!ending.Converged() && ending.kind != FitEndKind::Key) {
    fp.ShowResult(pWind);
    const std::string box =
        (ending.kind == FitEndKind::ModelFailed ? ending.Text() : std::string(MethodName()) + " " + ending.Text()) +
        StoppedFitMisfit(fp, ending);
    ShowNotConvergedBox(box);
  } else if (pWind) {
    fp.Display(pWind);
  }
  return ending;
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
