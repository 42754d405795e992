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
#include "experiments/xpshell.h"
#include "fitting/endjudge.h"
#include "fitting/fitending.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/mlcore.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "fitting/solvererrors.h"
#include "fitting/trajectory.h"
#include "kit/fitrunstate.h"
#include "kit/winutil.h"
#include "platform/abandon.h"
#include "platform/ui/answers.h"
#include "platform/ui/ui.h"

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
  bool solverFailed = false;  // a solver reported that failure (not only the stop flag raised)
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
  int failed = 0;          // evaluations whose solver reported a failure
  std::string failedWhy;  // the first of those failures, in its box's words
} gTally;

// The failure the evaluation under way reported (NoteEvaluationFailure).
std::string gEvaluationFailure;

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
  gEvaluationFailure.clear();
  // A run may ask for its model's parameters on the way (a multi-signal mode that changed): fit
  // flags ticked or cleared there change what the optimizer's arrays were made for.
  const int fitted = SimValuesToOptiPars(0, nullptr);
  float chi = ActiveFitProblem().Evaluate(params, pWind);
  if (!bEvaluationRefused && SimValuesToOptiPars(0, nullptr) != fitted) {
    plat::MessageBox("the parameters to fit were changed in the dialog the run asked for: the fit is stopped - "
                     "start it again to fit them",
                     "ATTENTION", plat::MB_OK);
    bEvaluationRefused = true;
  }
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
    else if (gStop.failure.empty()) {
      gStop.failure = "stopped: the model could not be computed at " + ActiveFitProblem().DescribePoint(params) +
                      (why.empty() ? std::string() : " (" + why + ")");
      gStop.solverFailed = failed;
    }
    ClearKeyInterrupt();
    ClearSolverFailure();
  }
  if (chi != OBJECTIVE_STOPPED) ++gTally.tried;
  // A probed point passed by is no evaluation of the fit's own.
  if (chi != OBJECTIVE_STOPPED && gProbing == 0 && ActiveFitProblem().LastEvaluationFailed() && ++gTally.failed == 1)
    gTally.failedWhy = gEvaluationFailure;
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

void ForgetFitBestPoint() { gBestPoint.clear(); }
bool ObjectiveStoppedByKey() { return gStop.key; }
int TriedEvaluations() { return gTally.tried; }
int FitEvaluations() { return nOptiItTot > 0 ? nOptiItTot : TriedEvaluations(); }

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

// Words of the optimizer that count its evaluations (`said`, " 643 evaluations"), where the test
// at the end point made more and those words stand: they give every evaluation the fit made
// (`now`), as the result text's line counts them.
void Recount(std::string& message, int said, int now) {
  const std::string from = " " + std::to_string(said) + " evaluations";
  const size_t at = message.find(from);
  if (said != now && at != std::string::npos) message.replace(at, from.size(), " " + std::to_string(now) + " evaluations");
}

// The ending the driver returns for an interactive fit is the one kept for the result text and
// the error analyses.
void KeepLastFit(const FitEnding& ending) {
  gLast = ending;
  gLastAt = nOptiItTot;
}

}  // namespace

void ForgetObjectiveStop() { gStop = {}; }

LastFitRecord KeepLastFitRecord() { return {gLast, gLastAt, nOptiItTot, nsimpl, nOptiIt}; }

void PutBackLastFitRecord(const LastFitRecord& r) {
  gLast = r.ending;
  gLastAt = r.endingAt;
  nOptiItTot = r.evaluations;
  nsimpl = r.runs;
  nOptiIt = r.steps;
}

std::string ObjectiveStopFailure() {
  const std::string stopped = "stopped: ";
  if (gStop.key || !gStop.solverFailed) return {};
  return gStop.failure.compare(0, stopped.size(), stopped) == 0 ? gStop.failure.substr(stopped.size()) : gStop.failure;
}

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
    Depth() { bFitUnderWay = ++gFits > 0; }
    ~Depth() { bFitUnderWay = --gFits > 0; }
  } depth;
  // Solver failures inside the fit are said once, at its end.
  SolverFailureCollection collect;
  if (gFits == 1) {
    gRun = {};
    gStop = {};
    gBestChi = -1.0f;
    gProgressShown = {};
    gTally = {};
    // A key an earlier command left unread (a Global Run it stopped) belonged to that command:
    // read by this fit's first evaluation, it would end the fit as a model that could not be
    // computed. The error analyses read keys between their fits, and keep theirs.
    if (!QuietFit()) BKBINTERRUPT = false;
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
  // Annealing without a final stage goes only where the user sent it: its best point is tested
  // where it stands, and a cap of its last temperature stands unless that point passes the test
  // (the optimum reached within the budget ends as it would from any optimizer).
  const bool annealedOnly = RunsAnnealing() && !bSAFinalML && !bSAFinalSimplex;
  const bool annealCap = annealedOnly && k == FitEndKind::OptimizerCap;
  bool tested = false;
  const int said = FitEvaluations();
  if (judged && !QuietFit()) {
    bool stationary = false;
    if (std::optional<FitEnding> verdict = JudgeEndPoint(fp, pWind, start, !annealedOnly, ending, &stationary)) {
      if (!annealCap || stationary) {
        ending = *verdict;
        tested = true;
      }
    } else if (gStop.key || !gStop.failure.empty()) {
      ending = WithStop(FitEnding());
    }
  }
  // The cap of annealing's last temperature says the fit is not converged; its best point is
  // judged by no bound the test did not weigh (a bound the data barely push is no limit stop).
  const bool capStands = annealCap && !tested;
  if (capStands && ending.kind == FitEndKind::OptimizerCap) ending.message = AnnealingCapText();
  if (!tested) Recount(ending.message, said, FitEvaluations());
  if (judged && !tested && !capStands && ending.kind != FitEndKind::Key && ending.kind != FitEndKind::ModelFailed)
    JudgeBounds(fp, start, ending);
  ending.fitted = result;
  // Evaluations whose solver failed count for no point: how many, and why the first did.
  if (gTally.failed > 0)
    ending.notes.push_back(std::to_string(gTally.failed) + " of its " + std::to_string(gTally.tried) +
                           " evaluations failed" +
                           (gTally.failedWhy.empty() ? std::string() : " (" + gTally.failedWhy + ")"));
  // The optimizer's derivatives served the test; the record kept for the result text drops them.
  ending.jacobian.reset();
  ending.probed.clear();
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

void NoteEvaluationFailure(const std::string& words) {
  if (!gEvaluationFailure.empty()) return;
  // One line: the ending stands on the result text's first line.
  gEvaluationFailure = words;
  std::replace(gEvaluationFailure.begin(), gEvaluationFailure.end(), '\n', ' ');
}

bool FitUnderWay() { return gFits > 0; }
int SucceededEvaluations() { return gTally.succeeded; }

FitEnding Optimize(ZEZIWindow* pWind) {
  plat::NoteWorkDone();  // a fit moves the parameters: the command's work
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
