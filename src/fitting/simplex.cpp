// The restarted Nelder-Mead simplex: one downhill-simplex run (reflection, expansion,
// one-dimensional contraction, shrink; Numerical Recipes 2nd ed. §10.4, kept in single
// precision with its vertex tie rules and evaluation counting) and the restart loop that
// repeats it from a fresh random simplex around the best point until two passes in a row
// change no parameter by more than FITTOL and improve the chi-square by less than FITTOL of
// what one standard error of a parameter is worth (SimplexChiTolerance), with caps on the
// passes and evaluations so that a rough objective ends too.
#include <cfloat>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "evaluation/physconstants.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

namespace {

const int NELDERMEAD_MAXEVAL = 100000;  // evaluations of one run before it gives up
// Evaluations of all restarts together before the fit gives up, and the passes meeting the
// relative FITTOL test after which a fit ends whatever its chi-square still does.
const long SIMPLEX_RESTART_MAXEVAL = 200000;
const int SIMPLEX_SETTLEDPASSES = 20;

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
    if (*nfunk >= NELDERMEAD_MAXEVAL) {
      ErrorMessage("Nelder-Mead not converged", 0);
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
                          int ndim, float fittol) {
  // A previous best of exactly 0 (an exact fit of noise-free data) has no relative change:
  // the absolute change is tested instead.
  float dchi = std::fabs(newchi - oldchi);
  if (oldchi != 0.0f) dchi /= oldchi;
  if (dchi > fittol) return false;
  for (int i = 1; i <= ndim; i++) {
    float d = oldp[i] != 0.0f ? std::fabs(oldp[i] - newp[i]) / std::fabs(oldp[i]) : std::fabs(newp[i]);
    if (d > fittol) return false;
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

// Row 1 from the model, the other rows random around it.
void StartSimplex(FitProblem& fp, SimplexArrays& s) {
  fp.Pack(s.ndim, s.p[1]);
  fp.Randomize(s.ndim + 1, s.p);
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

void FinishSimplexFit(FitProblem& fp, ZEZIWindow* pWind, float* best) {
  bInOptimization = false;
  if (JUMPOUT && bInMonteCarloProc) MCJUMPOUT = true;
  JUMPOUT = false;
  fp.BeforeFinalEvaluation();
  fp.Unpack(best);
  SimplexSim(best, pWind);
  fp.AfterFinalEvaluation();
  if (bInMonteCarloProc) fp.StoreParameters(best);
  fp.ScaleConcentrations(false);
}

bool RestartedSimplex(FitProblem& fp, ZEZIWindow* pWind) {
  ScopedFitProblem installed(fp);
  SimplexFitStart st = BeginSimplexFit(fp, pWind);
  if (st.ndim <= 0) return st.ndim == 0;
  const int ndim = st.ndim;
  // Each run's spread of vertex values is also kept below a tenth of what one standard error
  // is worth, so that a run on many points ends inside the errors rather than at ftol's width.
  const float chitol = SimplexChiTolerance(FITTOL, fp.NumPoints(), ndim);
  const float ftol = std::min(st.ftol, std::max(10.0f * chitol, 4.0f * FLT_EPSILON));
  int nfunk = 0;

  SimplexArrays s(ndim);
  const int mpts = ndim + 1;
  StartSimplex(fp, s);
  for (int i = mpts; i >= 1; i--) s.y[i] = SimplexSim(s.p[i], pWind);
  SimplexMin(pWind, s.p, s.y, ndim, ftol, SimplexSim, &nfunk);
  int best = SimplexBestRow(s.y, mpts);
  float prevchi = s.y[best];
  fp.Unpack(s.p[best]);
  fp.Pack(ndim, s.prev);
  fp.BestSoFar(pWind);

  // The restarts end when two passes in a row both meet the relative FITTOL test and improve
  // the chi-square by less than FITTOL of what one standard error of a parameter is worth:
  // FITTOL alone (1 % of each parameter) stops far outside the errors of a well-determined
  // fit. An objective whose own noise exceeds that scale (a chi-square rough in the
  // parameters) cannot be settled so finely: there the fit ends at the fifth pass that meets
  // the FITTOL test, and in any case once the restarts have spent the evaluation budget.
  long evaluations = nfunk + mpts;
  int still = 0, settled = 0;
  bool converged = false;
  while (!converged) {
    if (JUMPOUT) break;
    if (evaluations >= SIMPLEX_RESTART_MAXEVAL) {
      ErrorMessage("Nelder-Mead restarts not converged", 0);
      break;
    }
    StartSimplex(fp, s);
    for (int i = 1; i <= mpts; i++) s.y[i] = SimplexSim(s.p[i], pWind);
    SimplexMin(pWind, s.p, s.y, ndim, ftol, SimplexSim, &nfunk);
    evaluations += nfunk + mpts;
    best = SimplexBestRow(s.y, mpts);
    fp.Unpack(s.p[best]);
    fp.BestSoFar(pWind);
    const bool within = SimplexPassConverged(prevchi, s.y[best], s.prev, s.p[best], ndim, FITTOL);
    const bool improved = prevchi - s.y[best] > chitol * std::fabs(prevchi);
    still = within && !improved ? still + 1 : 0;
    if (within) ++settled;
    converged = still >= 2 || settled >= SIMPLEX_SETTLEDPASSES;
    fp.Pack(ndim, s.prev);
    prevchi = s.y[best];
  }

  FinishSimplexFit(fp, pWind, s.p[best]);
  bSimulationOutput = st.savedoutput;
  fp.AfterRelease(pWind);
  if (bOptiTmpSave) fp.TmpSave(pWind);
  fp.Repaint(pWind);
  fp.Display(pWind);
  return true;
}

void EachSimplexItOut(ZEZIWindow* pWind) { ActiveFitProblem().IterationDisplay(pWind); }

void TmpSaveBestParams(ZEZIWindow* pWind, bool running) {
  if (running)
    ActiveFitProblem().BestSoFar(pWind);
  else
    ActiveFitProblem().TmpSave(pWind);
}
