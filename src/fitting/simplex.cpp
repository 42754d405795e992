// The restarted Nelder-Mead simplex: one downhill-simplex run (reflection, expansion,
// one-dimensional contraction, shrink; Numerical Recipes 2nd ed. §10.4, kept in single
// precision with its vertex tie rules and evaluation counting) and the restart loop that
// repeats it around the best point. Where the problem reports its fitted points, each start
// simplex also gives a linear model of the fits (SimplexSecantModel): the restarts are laid out
// along the principal axes of the error ellipsoid, the model's minimum is tried before a run,
// and the fit ends where the model finds the best point stationary; far from it a run is cut
// short and restarted so after a number of evaluations, and entries the model finds without
// effect are probed across their range. Otherwise a restart starts from a fresh random simplex,
// until two passes in a row change no parameter by more than FITTOL and improve the chi-square
// by less than FITTOL of what one standard error of a parameter is worth (SimplexChiTolerance).
// Caps on the passes, on the evaluations without progress and on all evaluations end a rough
// objective, and a fit that crawls, too.
#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "evaluation/physconstants.h"
#include "experiments/xpnoisecheck.h"
#include "fitting/endpoint.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "fitting/plateauprobe.h"
#include "fitting/simplexmodel.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

namespace {

const int NELDERMEAD_MAXEVAL = 100000;  // evaluations of one run before it gives up
// The passes meeting the relative FITTOL test after which a fit ends whatever its chi-square
// still does.
const int SIMPLEX_SETTLEDPASSES = 20;
// Evaluations of all restarts together, per vertex (n + 1), before the fit gives up (checked as
// each pass starts). A well-posed fit ends within about 15 per vertex; the slowest converging
// ones in the test suite (a Rosenbrock valley, a superfluous species probed, a fraction driven
// onto its bound) take 60 to 100.
const long kSimplexEvalsPerVertex = 100;
// Evaluations per vertex over which the best chi-square must fall by more than kProgressUnits
// units (of the fit's variance per degree of freedom: a third of a standard error's worth) for
// the fit to go on: a simplex crawling along a flat valley, or settling on the roundings of an
// objective, ends then. Converged fits in the test suite run at most about 40 per vertex
// without such a fall before their own tests end them.
const long kStallEvalsPerVertex = 50;
const double kProgressUnits = 0.1;
// Evaluations per vertex one Nelder-Mead run may take where the model of the fits puts the
// stationary point more than kCutRunErrors standard errors away: a run that has collapsed across a curved valley far from its
// lowest point creeps along it for hundreds of evaluations, where a fresh simplex around its
// best point, with the model's steps, moves on. Near the stationary point a run takes what it
// needs (on a rough objective, a long run settles where restarts would not).
const long kRunEvalsPerVertex = 20;
const double kCutRunErrors = 10.0;
// A reduced chi-square at or below this fits the data to a thousandth of their noise: the data
// are noise-free and fitted exactly, and further passes would only chase the roundings of the
// single-precision fits.
const float kExactFit = 1e-6f;
// Evaluations one Nelder-Mead run may still spend (the restarts' remaining budget), and whether
// the fit stopped making progress; either ends the run.
long gRunBudget = NELDERMEAD_MAXEVAL;
bool gStalled = false;

void SumColumns(float** p, int ndim, float* psum) {
  for (int j = 1; j <= ndim; j++) {
    float sum = 0.0f;
    for (int i = 1; i <= ndim + 1; i++) sum += p[i][j];
    psum[j] = sum;
  }
}

void SwapRows(float** p, float* y, int ndim, int a, int b) {
  std::swap(y[a], y[b]);
  for (int j = 1; j <= ndim; j++) std::swap(p[a][j], p[b][j]);
}

}  // namespace

float SimplexFtol(float fittol) {
  float ftol = 0.0005f;
  if (fittol < 0.01) ftol *= 0.1f;  // float against double on purpose: 0.01f counts as below
  return ftol;
}

float amotry(ZEZIWindow* pWind, float** p, float* y, float* psum, int ndim,
             float (*funk)(float*, ZEZIWindow*), int ihi, float fac) {
  std::vector<float> ptry(ndim + 1);
  float fac1 = (1.0f - fac) / ndim;
  float fac2 = fac1 - fac;
  for (int j = 1; j <= ndim; j++) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  float ytry = funk(ptry.data(), pWind);
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    for (int j = 1; j <= ndim; j++) {
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return ytry;
}

void SimplexMin(ZEZIWindow* pWind, float** p, float* y, int ndim, float ftol,
                float (*funk)(float*, ZEZIWindow*), int* nfunk) {
  FitProblem& fp = ActiveFitProblem();
  const int mpts = ndim + 1;
  ++nsimpl;
  nOptiIt = 0;
  *nfunk = 0;
  float ybest = 0.0f;  // best value seen in this run; 0 means none yet
  std::vector<float> psum(ndim + 1);
  SumColumns(p, ndim, psum.data());
  for (;;) {
    if (JUMPOUT) break;
    int ilo = 1, ihi, inhi;
    if (y[1] > y[2]) {
      ihi = 1;
      inhi = 2;
    } else {
      ihi = 2;
      inhi = 1;
    }
    for (int i = 1; i <= mpts; i++) {
      if (y[i] <= y[ilo]) ilo = i;
      if (y[i] > y[ihi]) {
        inhi = ihi;
        ihi = i;
      } else if (y[i] > y[inhi] && i != ihi) {
        inhi = i;
      }
    }
    fp.Unpack(p[ilo]);
    chisq = y[ilo];
    EachSimplexItOut(pWind);
    if (ybest > 0.0f) {
      if (y[ilo] < ybest) {
        ybest = y[ilo];
        if (bOptiTmpSave) {
          fp.Unpack(p[ilo]);
          chisq = y[ilo];
          TmpSaveBestParams(pWind, true);
        }
      }
    } else {
      ybest = y[ilo];
    }
    double dhi = y[ihi], dlo = y[ilo];
    float rtol = static_cast<float>(2.0 * std::fabs(dhi - dlo) / (std::fabs(dhi) + std::fabs(dlo)));
    if (!(rtol >= ftol) || SimplexCollapsed(p, ndim, ilo)) {  // a NaN quotient (both 0) converges
      SwapRows(p, y, ndim, 1, ilo);
      break;
    }
    if (*nfunk >= NELDERMEAD_MAXEVAL || *nfunk >= gRunBudget || gStalled) {
      if (*nfunk >= NELDERMEAD_MAXEVAL) ErrorMessage("Nelder-Mead not converged", 0);
      break;
    }
    *nfunk += 2;
    float ytry = amotry(pWind, p, y, psum.data(), ndim, funk, ihi, -1.0f);
    if (ytry <= y[ilo]) {
      amotry(pWind, p, y, psum.data(), ndim, funk, ihi, 2.0f);
    } else if (ytry >= y[inhi]) {
      float ysave = y[ihi];
      ytry = amotry(pWind, p, y, psum.data(), ndim, funk, ihi, 0.5f);
      if (ytry >= ysave) {
        for (int i = 1; i <= mpts; i++) {
          if (i == ilo) continue;
          for (int j = 1; j <= ndim; j++) p[i][j] = psum[j] = 0.5f * (p[i][j] + p[ilo][j]);
          y[i] = funk(psum.data(), pWind);
        }
        *nfunk += ndim;
        SumColumns(p, ndim, psum.data());
      }
    } else {
      --(*nfunk);
    }
  }
}

// True when every vertex equals the best one to within a few float roundings: the simplex
// cannot move any more, and values that still differ are only the objective's own noise.
// A vertex that ran off to infinity or NaN has not collapsed.
bool SimplexCollapsed(float** p, int ndim, int ilo) {
  for (int i = 1; i <= ndim + 1; i++)
    for (int j = 1; j <= ndim; j++)
      if (!(std::fabs(p[i][j] - p[ilo][j]) <= 4.0f * FLT_EPSILON * std::fabs(p[ilo][j]))) return false;
  return true;
}

int SimplexBestRow(const float* y, int nrows) {
  int best = 1;
  for (int i = 2; i <= nrows; i++)
    if (y[i] < y[best]) best = i;
  return best;
}

bool SimplexPassConverged(float oldchi, float newchi, const float* oldp, const float* newp,
                          int ndim, float fittol, const double* tolerated) {
  // A previous best of exactly 0 (an exact fit of noise-free data) has no relative change:
  // the absolute change is tested instead.
  float dchi = std::fabs(newchi - oldchi);
  if (oldchi != 0.0f) dchi /= oldchi;
  if (dchi > fittol) return false;
  for (int i = 1; i <= ndim; i++) {
    float d = oldp[i] != 0.0f ? std::fabs(oldp[i] - newp[i]) / std::fabs(oldp[i]) : std::fabs(newp[i]);
    if (d > fittol && !(tolerated && std::fabs(static_cast<double>(newp[i]) - oldp[i]) <= tolerated[i])) return false;
  }
  return true;
}

float SimplexChiTolerance(float fittol, int npoints, int ndim) {
  if (npoints <= ndim) return fittol;
  const float tol = static_cast<float>(static_cast<double>(fittol) / (npoints - ndim));
  return std::max(tol, 4.0f * FLT_EPSILON);
}

namespace {

// The simplex, its values and the best parameters of the previous pass, released together.
struct SimplexArrays {
  int ndim;
  float** p;
  float* y;
  float* prev;
  explicit SimplexArrays(int n)
      : ndim(n), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)), prev(vector(1, n)) {}
  ~SimplexArrays() {
    free_vector(prev, 1, ndim);
    free_vector(y, 1, ndim + 1);
    free_matrix(p, 1, ndim + 1, 1, ndim);
  }
  SimplexArrays(const SimplexArrays&) = delete;
  SimplexArrays& operator=(const SimplexArrays&) = delete;
};

// Length of the edges of an oriented start simplex, in standard errors along each axis, and
// the largest relative move of any entry along one edge.
const double kAxisErrors = 1.0;
const double kAxisMaxRel = 0.1;
// Largest relative move of any entry on the step to the model's minimum.
const double kStepMaxRel = 0.5;
// Steps to the model's minimum before a run, at most.
const int kModelSteps = 10;
// A point whose model puts the stationary point nearer than this many standard errors counts
// as stationary; a fit never ends on settled passes while its model puts it further away than
// kFarErrors (only the caps end it then).
const double kStationaryErrors = 0.2;
const double kFarErrors = 0.5;
// Probes of the entries without local effect in one fit, at most.
const int kProbeRounds = 3;

// The entries whose standard error by the model exceeds their physical scale (a flat direction
// among them): the probe's candidates.
std::vector<int> PlateauCandidates(const SimplexSecantModel& model, const std::vector<EntryDomain>& domains,
                                   const float* best, int ndim) {
  std::vector<int> c;
  if (!model.Valid()) return c;
  for (int j = 1; j <= ndim; j++)
    if (model.StandardError(j) > EntryPhysicalScale(domains[j], best[j]) && !OnAnswerBound(domains[j], best[j]))
      c.push_back(j);
  return c;
}

enum class SimplexEnd { Settled, Stationary, PassCap, Stalled, EvaluationCap, Stopped };

// A reduced chi-square above this at the best point is a misfit too large for the model's
// standard errors (scaled by the noise the fit is weighted with) to mean a distance.
const double kDistanceChiLimit = 4.0;

// Says in `ending` how the fit ended where a cap of the simplex ended it. `model` is the last
// model built (none: not valid), `distance` its distance from the stationary point (< 0: no
// model), `chi` the value at the best point. The fit driver's test at the end point decides
// whether the point is the optimum; the cap is said where that test cannot judge it.
void ReportSimplexEnding(FitEnding& ending, SimplexEnd end, double distance, long limit, long stalled, float chi,
                         const SimplexSecantModel& model, const std::vector<EntryDomain>& domains, const float* best,
                         int ndim) {
  // Entries on a bound where their answer can lie (a fraction at 0, an absent species'
  // loading): the clamp makes the sum of squares flat beyond the bound, so the model neither
  // determines them nor finds its minimum on this side. Passes that settled there while the
  // model's step pushes such an entry out have settled on the bound.
  const bool bounded = static_cast<int>(domains.size()) == ndim + 1;
  bool pushedout = false;
  std::vector<float> step(ndim + 1);
  if (model.Valid()) model.StepPoint(1.0, 1e30, step.data());
  for (int j = 1; bounded && j <= ndim; j++) {
    double b = 0.0;
    if (!EntryOnBound(domains[j], best[j], best[j], &b)) continue;
    if (!(b == domains[j].lo ? domains[j].answerAtLo : domains[j].answerAtHi)) continue;
    pushedout = pushedout || !model.Valid() || model.Held(j) || (b == domains[j].lo ? step[j] < best[j] : step[j] > best[j]);
  }
  char buf[160];
  // Passes that settled, or a fit that stopped improving, where the model finds the best point
  // stationary (or an entry pushed against a bound its answer can lie on) have settled.
  const bool settling = end == SimplexEnd::PassCap || end == SimplexEnd::Stalled;
  const bool settledOnBound = settling && pushedout;
  if (end == SimplexEnd::EvaluationCap ||
      (settling && !settledOnBound && !(distance >= 0.0 && distance <= kFarErrors))) {
    // Every evaluation the fit made, the final one of its best point too, as the result text's
    // line counts them: the cap is checked as each pass starts, and a pass runs past it.
    if (end == SimplexEnd::EvaluationCap)
      std::snprintf(buf, sizeof buf, "stopped after %d evaluations, at its limit of %ld", FitEvaluations(), limit);
    else if (end == SimplexEnd::Stalled)
      std::snprintf(buf, sizeof buf, "stopped after %d evaluations, the last %ld without improving the fit",
                    FitEvaluations(), stalled);
    else
      std::snprintf(buf, sizeof buf, "stopped after %d passes within the fit tolerance", SIMPLEX_SETTLEDPASSES);
    std::string cap = buf;
    if (distance > kFarErrors && chi <= kDistanceChiLimit) {
      std::snprintf(buf, sizeof buf, ", the optimum %.2g standard errors away", distance);
      cap += buf;
    }
    ending.Say(FitEndKind::OptimizerCap, cap);
  }
}

// Every evaluation of the restarted simplex goes through RecordingSim: it counts them and, where
// the fit driver's best point changed with it, keeps its fits, so that a restart around that
// point does not evaluate it again.
struct BestRecord {
  FitProblem* fp = nullptr;
  int ndim = 0;
  bool keepfits = false;
  long count = 0;
  long serial = -1;  // of the driver's best point whose fits are kept
  std::vector<double> fits;
  // Progress: the best value when it last fell by more than kProgressUnits, and the count then.
  double dof = 1.0;
  long window = 0;
  float mark = 0.0f;
  long markcount = 0;
  bool marked = false;
};
BestRecord* gRecord = nullptr;

float RecordingSim(float* params, ZEZIWindow* pWind) {
  const float y = SimplexSim(params, pWind);
  BestRecord* r = gRecord;
  if (!r) return y;
  ++r->count;
  if (std::isfinite(y) && (!r->marked || static_cast<double>(y) < r->mark - std::fabs(r->mark) * kProgressUnits / r->dof)) {
    r->marked = true;
    r->mark = y;
    r->markcount = r->count;
  }
  gStalled = r->window > 0 && r->count - r->markcount >= r->window;
  long serial = 0;
  if (r->keepfits && FitBestPoint(nullptr, &serial) && serial != r->serial) {
    r->serial = serial;
    r->fits.assign(r->fp->NumPoints(), 0.0);
    r->fp->CurrentFits(r->fits.data());
  }
  return y;
}

// True when v is the driver's best point; its value goes to *y.
bool IsRecordedBest(const BestRecord& r, const float* v, float* y) {
  const std::vector<float>* best = FitBestPoint(y, nullptr);
  if (!best || static_cast<int>(best->size()) != r.ndim + 1) return false;
  for (int j = 1; j <= r.ndim; j++)
    if ((*best)[j] != v[j]) return false;
  return true;
}

// Evaluates rows `from` to `to` (either order) of the start simplex, with their fits into the
// model when there is one; row 1, when it is the best point already evaluated, is taken
// from the record.
void EvaluateRows(BestRecord& rec, SimplexArrays& s, int from, int to, SimplexSecantModel* model,
                  ZEZIWindow* pWind) {
  const int step = from <= to ? 1 : -1;
  for (int i = from; i != to + step; i += step) {
    long serial = 0;
    FitBestPoint(nullptr, &serial);
    float y = 0.0f;
    if (i == 1 && IsRecordedBest(rec, s.p[1], &y) && (!model || (!rec.fits.empty() && rec.serial == serial))) {
      s.y[1] = y;
      if (model) model->Put(1, rec.fits);
      continue;
    }
    s.y[i] = RecordingSim(s.p[i], pWind);
    if (model) model->Take(*rec.fp, i);
  }
}

// Tries the model's minimum, then a quarter and a sixteenth of the way there while the trial
// does not go below `below`: far from the optimum the linear model overshoots along a curved
// valley, and a shorter step still moves the centre downhill at the cost of one evaluation,
// where a Nelder-Mead run from there would take hundreds. The first trial below `below` goes
// into `trial` with its value. False when none does.
bool TryModelStep(const SimplexSecantModel& model, float below, std::vector<float>& trial, float& y,
                  ZEZIWindow* pWind) {
  for (double t : {1.0, 0.25, 0.0625}) {
    if (JUMPOUT) return false;
    model.StepPoint(t, kStepMaxRel, trial.data());
    y = RecordingSim(trial.data(), pWind);
    if (y < below) return true;
  }
  return false;
}

// The secants of the last model, as the derivatives the test at the end point takes, with the
// fits and objective of the final evaluation at the best point (scaled as during the fit:
// bestScaled). The fit's loading concentrations are scaled by constant factors, which the
// columns and the model's vertex leave. None where the model is not valid or a factor cannot be
// told (an entry at 0).
std::shared_ptr<const EndPointJacobian> KeptJacobian(FitProblem& fp, const SimplexSecantModel& model,
                                                     const std::vector<float>& bestScaled, float chi) {
  const int n = static_cast<int>(bestScaled.size()) - 1;
  auto kept = std::make_shared<EndPointJacobian>();
  if (n < 1 || !model.Jacobian(kept->columns)) return nullptr;
  const int m = fp.NumPoints();
  if (kept->columns.size() != static_cast<size_t>(n) * m) return nullptr;
  kept->end.assign(n + 1, 0.0f);
  fp.Pack(n, kept->end.data());
  kept->at.assign(n + 1, 0.0f);
  for (int j = 1; j <= n; j++) {
    const double scaled = bestScaled[j], packed = kept->end[j];
    if (scaled == 0.0 && packed != 0.0) return nullptr;
    const double f = scaled != 0.0 ? packed / scaled : 1.0;
    if (!(f != 0.0) || !std::isfinite(f)) return nullptr;
    kept->at[j] = static_cast<float>(model.Vertex()[j - 1] * f);
    for (int k = 0; k < m; k++) kept->columns[static_cast<size_t>(j - 1) * m + k] /= f;
  }
  kept->fits.assign(m, 0.0);
  fp.CurrentFits(kept->fits.data());
  kept->chi = chi;
  return kept;
}

}  // namespace

SimplexFitStart BeginSimplexFit(FitProblem& fp, ZEZIWindow* pWind) {
  SimplexFitStart st;
  nsimpl = 0;
  st.savedoutput = bSimulationOutput;
  bSimulationOutput = false;
  if (!fp.Prepare(pWind)) {
    bSimulationOutput = st.savedoutput;
    st.ndim = -1;
    return st;
  }
  st.ftol = SimplexFtol(FITTOL);
  JUMPOUT = false;
  nOptiIt = 0;
  nOptiItTot = 0;
  fp.Display(pWind);
  fp.ScaleConcentrations(true);
  st.ndim = fp.Count();
  if (st.ndim == 0) {
    bSimulationOutput = st.savedoutput;
    fp.ScaleConcentrations(false);
    return st;
  }
  bInOptimization = true;
  return st;
}

float FinishSimplexFit(FitProblem& fp, ZEZIWindow* pWind, float* best) {
  bInOptimization = false;
  if (JUMPOUT && bInMonteCarloProc) MCJUMPOUT = true;
  JUMPOUT = false;
  fp.BeforeFinalEvaluation();
  fp.Unpack(best);
  const float y = SimplexSim(best, pWind);
  fp.AfterFinalEvaluation();
  if (bInMonteCarloProc) fp.StoreParameters(best);
  fp.ScaleConcentrations(false);
  return y;
}

FitEnding RestartedSimplex(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  FitEnding ending;
  SimplexFitStart st = BeginSimplexFit(fp, pWind);
  if (st.ndim <= 0) {
    ending.fitted = st.ndim == 0;
    return ending;
  }
  const int ndim = st.ndim;
  // Each run's spread of vertex values is also kept below a tenth of what one standard error
  // is worth, so that a run on many points ends inside the errors rather than at ftol's width.
  const float chitol = SimplexChiTolerance(FITTOL, fp.NumPoints(), ndim);
  const float ftol = std::min(st.ftol, std::max(10.0f * chitol, 4.0f * FLT_EPSILON));
  int nfunk = 0;

  SimplexArrays s(ndim);
  const int mpts = ndim + 1;
  BestRecord rec;
  rec.fp = &fp;
  rec.ndim = ndim;
  rec.keepfits = SimplexSecantModel::Usable(fp, ndim);
  BestRecord* outer = gRecord;
  gRecord = &rec;
  const long savedbudget = gRunBudget;
  const bool savedstalled = gStalled;
  rec.dof = std::max(1, fp.NumPoints() - ndim);
  rec.window = kStallEvalsPerVertex * mpts;
  gStalled = false;
  OnUnwind unwinding([&] {
    gRecord = outer;
    gRunBudget = savedbudget;
    gStalled = savedstalled;
    bSimulationOutput = st.savedoutput;
  });
  // The model of the last start simplex: the fits of its vertices give the gradient and the
  // curvature at its first vertex. A pass starts from a random simplex (the first pass, or
  // when no model could be built) or from one laid out along the principal axes of the error
  // ellipsoid the last model found, one standard error along each: in a long, narrow valley of
  // correlated parameters a random simplex of a relative size creeps along the valley in
  // many small steps and its runs end where it has collapsed across the valley, an oriented
  // one moves as on a round bowl. The model's minimum, when lower, becomes the centre of the
  // run, and the model tells when the best point is stationary.
  SimplexSecantModel model;
  SimplexSecantModel* pm = rec.keepfits ? &model : nullptr;

  // The restarts end when the pass before met the relative FITTOL test and the model finds its
  // best point within kStationaryErrors of a stationary point (checked on the start simplex
  // of the next pass, before its run), or when two passes in a row both met the FITTOL test
  // and improved the chi-square by less than FITTOL of what one standard error of a parameter
  // is worth, unless the model puts the stationary point further than kFarErrors away. FITTOL
  // alone (1 % of each parameter) stops far outside the errors of a well-determined fit. An
  // objective whose own noise exceeds that scale (a chi-square rough in the parameters)
  // cannot be settled so finely: there the fit ends at the twentieth pass that meets the
  // FITTOL test, and in any case once the restarts have spent the evaluation budget.
  int best = 1;
  float prevchi = 0.0f;
  int still = 0, settled = 0;
  bool within = false, converged = false;
  SimplexEnd end = SimplexEnd::Stopped;
  double lastdistance = -1.0;  // of the last model built
  // A parameter change within a fraction of its standard error is no change: along a direction
  // the data do not determine, a restart may move an entry by more than FITTOL every pass.
  std::vector<double> tolerated(ndim + 1, 0.0);
  const long evalcap = kSimplexEvalsPerVertex * mpts;
  // Before the fit ends, the entries the model finds without effect are probed across their
  // range; from a point lower by more than a few units of chi-square the restarts go on.
  const std::vector<EntryDomain> domains = ProbeDomains(fp, ndim);
  std::vector<int> undetermined;
  int probes = 0;
  // An entry whose quantity's range is known (a baseline floated from 0) is sized by a quarter
  // of that range in the model: measured against its own value, a start at 0 makes every
  // direction that moves it look undetermined, and the model, seeing no distance to go, leaves
  // a far start to a long Nelder-Mead run.
  {
    std::vector<double> scales(ndim + 1, 0.0);
    for (int j = 1; j <= ndim; j++)
      if (domains[j].span > 0.0 && std::isfinite(domains[j].span)) scales[j] = domains[j].span / 4;
    model.SetScales(scales);
    model.SetDomains(domains);
  }
  // What the last probe of each entry found, where it found no lower point: a later probe from a
  // point where the verdict still stands keeps it instead.
  std::vector<ProbeVerdict> verdicts(ndim + 1);
  auto probeGoesOn = [&](int b) {
    const std::vector<int> candidates = PlateauCandidates(model, domains, s.p[b], ndim);
    std::vector<int> probed, kept;
    for (int j : candidates) (VerdictStands(verdicts[j], s.p[b][j], s.y[b], rec.dof) ? kept : probed).push_back(j);
    auto withKept = [&](std::vector<int> found) {
      for (int j : kept)
        if (verdicts[j].undetermined) found.push_back(j);
      std::sort(found.begin(), found.end());
      return found;
    };
    undetermined = withKept(probed);
    if (probed.empty() || probes >= kProbeRounds || JUMPOUT || rec.count >= evalcap) return false;
    ++probes;
    const PlateauProbe pr = ProbePlateaus(fp, RecordingSim, s.p[b], s.y[b], probed, pWind);
    KeepVerdicts(pr, probed, domains, s.p[b], s.y[b], verdicts);
    if (JUMPOUT || !pr.lower) {
      undetermined = withKept(pr.undetermined);
      if (!JUMPOUT && pr.moved) {
        // Entries went onto bounds where their answer lies: the fit ends there.
        for (int j = 1; j <= ndim; j++) s.p[b][j] = pr.point[j];
        s.y[b] = pr.y;
        fp.Unpack(s.p[b]);
        fp.BestSoFar(pWind);
      }
      return false;
    }
    for (int j = 1; j <= ndim; j++) s.p[1][j] = s.prev[j] = pr.point[j];
    s.y[1] = prevchi = pr.y;
    best = 1;
    fp.Unpack(s.p[1]);
    fp.BestSoFar(pWind);
    still = settled = 0;
    within = converged = false;
    end = SimplexEnd::Stopped;
    return true;
  };
  for (int pass = 1; !converged; pass++) {
    if (JUMPOUT) break;
    gRunBudget = std::max(1L, evalcap - rec.count);
    if (rec.count >= evalcap) {
      end = SimplexEnd::EvaluationCap;
      break;
    }
    if (gStalled) {
      // Judged as settled passes are: converged where the model finds the point stationary.
      end = SimplexEnd::Stalled;
      best = SimplexBestRow(s.y, mpts);
      if (probeGoesOn(best)) continue;
      break;
    }
    fp.Pack(ndim, s.p[1]);
    const bool oriented = model.OrientedRows(s.p, kAxisErrors, kAxisMaxRel);
    if (!oriented) fp.Randomize(mpts, s.p);
    if (pm) pm->Begin(fp, ndim);
    if (pass == 1)
      EvaluateRows(rec, s, mpts, 1, pm, pWind);
    else
      EvaluateRows(rec, s, 1, mpts, pm, pWind);
    double distance = -1.0;  // no model
    std::vector<float> trial(ndim + 1);
    float ytrial = 0.0f;
    if (pm && !JUMPOUT && pm->Build(fp, s.p)) {
      distance = pm->Distance();
      // While the model's minimum lies lower than the centre, it becomes the centre of a new
      // oriented simplex and of the model built on it: in a valley far from its lowest point
      // this brings the simplex near the minimum at the cost of one start simplex per step.
      for (int step = 0; step < kModelSteps && distance > kStationaryErrors; step++) {
        if (!TryModelStep(model, s.y[SimplexBestRow(s.y, mpts)], trial, ytrial, pWind)) break;
        for (int j = 1; j <= ndim; j++) s.p[1][j] = trial[j];
        s.y[1] = ytrial;
        model.OrientedRows(s.p, kAxisErrors, kAxisMaxRel);
        pm->Begin(fp, ndim);
        EvaluateRows(rec, s, 1, mpts, pm, pWind);
        distance = !JUMPOUT && pm->Build(fp, s.p) ? pm->Distance() : -1.0;
      }
    }
    if (JUMPOUT) {
      best = SimplexBestRow(s.y, mpts);
      break;
    }
    if (distance >= 0.0) lastdistance = distance;
    // A fit far from its stationary point along entries without local effect (log K on its
    // complete-binding plateau, with the others fitted to that) crawls there: the entries are
    // probed across their range now, not only once the fit has settled.
    if (distance > kFarErrors) {
      const int b = SimplexBestRow(s.y, mpts);
      if (!PlateauCandidates(model, domains, s.p[b], ndim).empty() && probeGoesOn(b)) continue;
    }
    if (within && distance >= 0.0 && distance <= kStationaryErrors) {
      end = SimplexEnd::Stationary;
      // The model's own minimum, near here, ends the fit when it is lower still.
      if (TryModelStep(model, s.y[SimplexBestRow(s.y, mpts)], trial, ytrial, pWind) && !JUMPOUT) {
        for (int j = 1; j <= ndim; j++) s.p[1][j] = trial[j];
        s.y[1] = ytrial;
      }
      best = SimplexBestRow(s.y, mpts);
      if (best != 1) {
        fp.Unpack(s.p[best]);
        fp.BestSoFar(pWind);
      }
      if (probeGoesOn(best)) continue;
      break;
    }
    // The run is measured against the point it starts from: the best point of the pass before,
    // or the centre the model's steps moved to (on the first pass too, when there is a model).
    const bool tested = pass > 1 || distance >= 0.0;
    if (distance >= 0.0) {
      for (int j = 1; j <= ndim; j++) s.prev[j] = s.p[1][j];
      prevchi = s.y[1];
    }
    // The run is cut short far from the stationary point, and where the model determines no
    // direction at a point whose misfit shows it far from the optimum (a far log K with every
    // loading still off): its distance of 0 says nothing there, and an uncut run crawls for
    // hundreds of evaluations.
    const bool blind = distance >= 0.0 && model.Determined() == 0 && s.y[SimplexBestRow(s.y, mpts)] > kDistanceChiLimit;
    if (distance > kCutRunErrors || blind) gRunBudget = std::min(gRunBudget, kRunEvalsPerVertex * mpts);
    SimplexMin(pWind, s.p, s.y, ndim, ftol, RecordingSim, &nfunk);
    best = SimplexBestRow(s.y, mpts);
    fp.Unpack(s.p[best]);
    fp.BestSoFar(pWind);
    if (s.y[best] <= kExactFit && fp.NumPoints() > 0) {
      // An exact fit of noise-free data: what is left of the sum of squares is rounding.
      converged = true;
      end = SimplexEnd::Settled;
      break;
    }
    if (tested) {
      if (distance >= 0.0)
        for (int j = 1; j <= ndim; j++) tolerated[j] = kStationaryErrors * model.StandardError(j);
      within = SimplexPassConverged(prevchi, s.y[best], s.prev, s.p[best], ndim, FITTOL,
                                    distance >= 0.0 ? tolerated.data() : nullptr);
      const bool improved = prevchi - s.y[best] > chitol * std::fabs(prevchi);
      still = within && !improved ? still + 1 : 0;
      if (within) ++settled;
      if (still >= 2 && (distance < 0.0 || distance <= kFarErrors)) {
        converged = true;
        end = SimplexEnd::Settled;
      } else if (settled >= SIMPLEX_SETTLEDPASSES) {
        converged = true;
        end = SimplexEnd::PassCap;
      }
    }
    if (converged && probeGoesOn(best)) continue;
    fp.Pack(ndim, s.prev);
    prevchi = s.y[best];
  }
  gRecord = outer;
  gRunBudget = savedbudget;
  gStalled = savedstalled;
  // Stopped by a key, the point kept is the lowest evaluated, whose chi-square the line showed
  // (a probe's point lower than the simplex's best by less than it goes on from).
  if (JUMPOUT) {
    float y = 0.0f;
    const std::vector<float>* lowest = FitBestPoint(&y, nullptr);
    if (lowest && static_cast<int>(lowest->size()) == ndim + 1 && y < s.y[best]) {
      for (int j = 1; j <= ndim; j++) s.p[best][j] = (*lowest)[j];
      s.y[best] = y;
    }
  }
  const std::vector<float> bestScaled(s.p[best], s.p[best] + ndim + 1);
  const float endchi = FinishSimplexFit(fp, pWind, s.p[best]);
  // Quiet fits (Monte Carlo, the confidence and projection searches) end by their own tests.
  const bool quiet = bInMonteCarloProc || bSearchConfidenceInterval || bTraceErrorProjection;
  if (end != SimplexEnd::Stopped && !JUMPOUT && !quiet) {
    ending.jacobian = KeptJacobian(fp, model, bestScaled, endchi);
    ending.probed = PackedVerdicts(fp, verdicts, bestScaled.data());
  }
  if (end != SimplexEnd::Stopped)
    ReportSimplexEnding(ending, end, lastdistance, evalcap, rec.count - rec.markcount, s.y[best], model, domains,
                        s.p[best], ndim);
  bSimulationOutput = st.savedoutput;
  fp.AfterRelease(pWind);
  if (bOptiTmpSave) fp.TmpSave(pWind);
  fp.Repaint(pWind);
  fp.Display(pWind);
  ending.fitted = true;
  return ending;
}

void EachSimplexItOut(ZEZIWindow* pWind) { ActiveFitProblem().IterationDisplay(pWind); }

void TmpSaveBestParams(ZEZIWindow* pWind, bool running) {
  if (running)
    ActiveFitProblem().BestSoFar(pWind);
  else
    ActiveFitProblem().TmpSave(pWind);
}

