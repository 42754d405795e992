// Marquardt-Levenberg on the scaled parameter vector (Numerical Recipes 2nd ed. §15.5, mrqmin
// and mrqcof, with forward-difference derivatives, Cholesky solves, unit scaling and the
// ten-fold clip of trial steps). A trial is evaluated once; only an accepted one gets its
// derivatives.
#include "fitting/mlcore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "evaluation/physconstants.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/progressline.h"
#include "platform/ui/ui.h"

const int mlmaxiter = 1000;
const double MLCHIRELLIM = 1e-7;
const double MLCHIRELLIMDOUBLE = 1e-12;
const double MLMAXRELCHANGE = 10.0;
const double MLDIFFFACT = 1.00001;
const double MLDIFFNONZERO = 1e-4;
const double MLDOUBLESTEPFACTOR = 0.01;
const double MLLAMBDAMAX = 1e16;
const double MLLAMBDAMIN = 1e-7;
const double MLDOMAINFRACTION = 0.9;
int mlDomainLimited = 0;

double mllambda = 0;
double mlsosq = 0;
float* pMLUnits = nullptr;
double** ppalpha = nullptr;
double** ppcovar = nullptr;
double** ppcovarnormmat = nullptr;
double** pponeda = nullptr;
double* pbeta = nullptr;
double* pda = nullptr;
double* patry = nullptr;
double* pdyda = nullptr;
double* holdda = nullptr;
double* MLDPARAMS = nullptr;
float* tmpsimparams = nullptr;
int* indxc = nullptr;
int* indxr = nullptr;
int* ipiv = nullptr;
int* newpia = nullptr;
int mfit = 0;
double ochisq = 0;
int bpdaTooSmall = 0;
int bisallocated = 0;
CProgressLine* CPMLProgress = nullptr;

namespace {

int mlallocated = 0;  // the n the work arrays were allocated for
// The fit of every counted point at the reference parameters, and the derivatives of every
// point with respect to every entry (entry-major: derivs[(j-1)·npoints + k]).
std::vector<double> refFit;
std::vector<double> derivs;
std::vector<double> shiftedFit;
std::vector<MLPointWeight> weights;
// The scaled vector whose evaluation left its fits in refFit (empty when none is kept).
std::vector<double> refPoint;
// The scaled vector the derivatives belong to, the entries they were built for (pia), and
// whether central differences built them.
std::vector<double> derivsPoint;
std::vector<int> derivsFitted;
bool derivsCentral = false;
// Central-difference steps of every entry while they replace the forward steps (empty: none).
std::vector<double> errorSteps;
// The scaled domain of every entry (1-based; empty: unbounded).
std::vector<double> domainLo, domainHi;
// The largest move of every entry in one step (1-based; empty: none).
std::vector<std::function<double(double)>> stepBounds;

}  // namespace

double MLPerturbedValue(double x, double factor) {
  double v = (1.0 + (MLDIFFFACT - 1.0) * factor) * x;
  if (v == 0.0) v = MLDIFFNONZERO * factor;
  return v;
}

void FitProblem::DerivativeSteps(int n, const double* x, double* out) {
  const double factor = FitsAreDouble() ? MLDOUBLESTEPFACTOR : 10.0;
  for (int i = 1; i <= n; i++) out[i] = MLPerturbedValue(x[i], factor);
}

float MLStoredValue(double x, int j) {
  const float u = pMLUnits[j];
  return static_cast<float>(u != 0.0f ? x * u : x);
}

double MLEvaluatedScaled(double x, int j) {
  const float u = pMLUnits[j];
  const double v = MLStoredValue(x, j);
  return u != 0.0f ? v / u : v;
}

bool AllocateMLSpace(int ndim) {
  if (bisallocated) CleanupMLSpace(mlallocated);
  mlallocated = ndim;
  errorSteps.clear();
  domainLo.clear();
  domainHi.clear();
  stepBounds.clear();
  mlDomainLimited = 0;
  holdda = dvector(1, ndim);
  ppalpha = dmatrix(1, ndim, 1, ndim);
  ppcovar = dmatrix(1, ndim, 1, ndim);
  ppcovarnormmat = dmatrix(1, ndim, 1, ndim);
  pponeda = dmatrix(1, ndim, 1, ndim);
  tmpsimparams = vector(1, ndim);
  pMLUnits = vector(1, ndim);
  patry = dvector(1, ndim);
  pbeta = dvector(1, ndim);
  pda = dvector(1, ndim);
  pdyda = dvector(1, ndim);
  MLDPARAMS = dvector(1, ndim);
  indxc = ivector(1, ndim);
  indxr = ivector(1, ndim);
  ipiv = ivector(1, ndim);
  newpia = ivector(1, ndim);
  for (int i = 1; i <= ndim; i++) {
    pMLUnits[i] = 0;
    for (int j = 1; j <= ndim; j++) ppalpha[i][j] = ppcovar[i][j] = ppcovarnormmat[i][j] = 0;
  }
  bisallocated = 1;
  return true;
}

void CleanupMLSpace(int /*ndim*/) {
  if (!bisallocated) return;
  int n = mlallocated;
  free_dvector(holdda, 1, n);
  free_dmatrix(ppalpha, 1, n, 1, n);
  free_dmatrix(ppcovar, 1, n, 1, n);
  free_dmatrix(ppcovarnormmat, 1, n, 1, n);
  free_dmatrix(pponeda, 1, n, 1, n);
  free_vector(tmpsimparams, 1, n);
  free_vector(pMLUnits, 1, n);
  free_dvector(patry, 1, n);
  free_dvector(pbeta, 1, n);
  free_dvector(pda, 1, n);
  free_dvector(pdyda, 1, n);
  free_dvector(MLDPARAMS, 1, n);
  free_ivector(indxc, 1, n);
  free_ivector(indxr, 1, n);
  free_ivector(ipiv, 1, n);
  free_ivector(newpia, 1, n);
  holdda = patry = pbeta = pda = pdyda = MLDPARAMS = nullptr;
  ppalpha = ppcovar = ppcovarnormmat = pponeda = nullptr;
  tmpsimparams = pMLUnits = nullptr;
  indxc = indxr = ipiv = newpia = nullptr;
  std::vector<double>().swap(refFit);
  std::vector<double>().swap(derivs);
  std::vector<double>().swap(shiftedFit);
  std::vector<MLPointWeight>().swap(weights);
  std::vector<double>().swap(refPoint);
  std::vector<double>().swap(errorSteps);
  derivsPoint.clear();
  std::vector<double>().swap(domainLo);
  std::vector<double>().swap(domainHi);
  std::vector<std::function<double(double)>>().swap(stepBounds);
  bisallocated = 0;
}

void MLScaleParameters(float* params, int ndim) {
  for (int i = 1; i <= ndim; i++)
    if (pMLUnits[i] != 0.0f) params[i] *= pMLUnits[i];
}

void MLStoreScaled(const double* x, float* params, int ndim) {
  for (int i = 1; i <= ndim; i++) params[i] = MLStoredValue(x[i], i);
}

namespace {

double refObjective = 0.0;    // the objective's value at the last reference point
double startObjective = 0.0;  // and at the start of the fit

// Evaluates the scaled double vector x through the objective: each entry is multiplied by its
// unit in double and rounded once to the single-precision store; returns the objective.
double EvaluateScaled(ZEZIWindow* pWind, const double* x, int ma) {
  MLStoreScaled(x, tmpsimparams, ma);
  return SimplexSim(tmpsimparams, pWind);
}

// The weighted sum of squares of the fits in refFit against the data.
double WeightedSumOfSquares(int npts) {
  double chi = 0.0;
  for (int k = 0; k < npts; k++) {
    const MLPointWeight& w = weights[k];
    double dy = (w.data - refFit[k]) * w.dyscale;
    double c = dy < 0 ? w.cneg : w.cpos;
    chi += w.weight * c * c * dy * dy;
  }
  return chi;
}

// Evaluates x once and keeps its fits as the reference of a later derivative build.
void EvaluateReference(ZEZIWindow* pWind, const double* x, int ma) {
  FitProblem& fp = ActiveFitProblem();
  refObjective = EvaluateScaled(pWind, x, ma);
  refPoint.clear();
  if (JUMPOUT) return;
  const int npts = fp.NumPoints();
  refFit.assign(npts, 0.0);
  weights.assign(npts, MLPointWeight{});
  fp.CurrentFits(refFit.data());
  fp.PointWeights(weights.data());
  refPoint.assign(x, x + ma + 1);
}

void KeepDerivativesPoint(const double* x, const int* pia, int ma, bool central) {
  derivsPoint.assign(x, x + ma + 1);
  derivsFitted.assign(pia, pia + ma + 1);
  derivsCentral = central;
}

bool ReferenceIs(const double* x, int ma) {
  if (static_cast<int>(refPoint.size()) != ma + 1) return false;
  for (int i = 1; i <= ma; i++)
    if (refPoint[i] != x[i]) return false;
  return true;
}

}  // namespace

namespace {

void AccumulateNormalEquations(const int* pia, int ma, int nfit, double** alpha, double* beta, double* pchisq);

// Zeroes the equations of the fitted entries; returns their number.
int ClearNormalEquations(const int* pia, int ma, double** alpha, double* beta, double* pchisq) {
  int nfit = 0;
  for (int j = 1; j <= ma; j++)
    if (pia[j]) ++nfit;
  for (int j = 1; j <= nfit; j++) {
    for (int k = 1; k <= j; k++) alpha[j][k] = 0.0;
    beta[j] = 0.0;
  }
  *pchisq = 0.0;
  return nfit;
}

}  // namespace

void mlcof(ZEZIWindow* pWind, double* testparams, int* pia, int ma, double** alpha, double* beta,
           double* pchisq) {
  if (static_cast<int>(errorSteps.size()) == ma + 1) {
    mlcofCentral(pWind, testparams, pia, ma, errorSteps.data(), alpha, beta, pchisq);
    return;
  }
  FitProblem& fp = ActiveFitProblem();
  const int nfit = ClearNormalEquations(pia, ma, alpha, beta, pchisq);

  // A trial that was just evaluated and accepted is not evaluated again.
  if (!ReferenceIs(testparams, ma)) EvaluateReference(pWind, testparams, ma);
  refPoint.clear();
  if (JUMPOUT) return;
  const int npts = static_cast<int>(refFit.size());
  shiftedFit.assign(npts, 0.0);
  derivs.assign(static_cast<size_t>(npts) * ma, 0.0);
  derivsPoint.clear();
  fp.DerivativeSteps(ma, testparams, MLDPARAMS);

  for (int j = 1; j <= ma; j++) {
    if (CPMLProgress) CPMLProgress->Progress(static_cast<float>(j) / ma, pWind);
    if (!pia[j]) continue;
    for (int i = 1; i <= ma; i++) holdda[i] = testparams[i];
    // The step actually taken is the one between the two stored single-precision values.
    double diff = MLEvaluatedScaled(MLDPARAMS[j], j) - MLEvaluatedScaled(testparams[j], j);
    if (diff == 0.0 && MLDPARAMS[j] != testparams[j]) {
      // Below the store's resolution: the smallest step that changes the stored value.
      float v = MLStoredValue(testparams[j], j);
      float up = std::nextafter(v, MLDPARAMS[j] > testparams[j] ? HUGE_VALF : -HUGE_VALF);
      float u = pMLUnits[j];
      double target = u != 0.0f ? static_cast<double>(up) / u : static_cast<double>(up);
      diff = MLEvaluatedScaled(target, j) - MLEvaluatedScaled(testparams[j], j);
      holdda[j] = target;
    } else {
      holdda[j] = MLDPARAMS[j];
    }
    double* d = derivs.data() + static_cast<size_t>(j - 1) * npts;
    if (diff != 0.0) {
      EvaluateScaled(pWind, holdda, ma);
      if (JUMPOUT) return;
      fp.CurrentFits(shiftedFit.data());
      for (int k = 0; k < npts; k++) d[k] = (shiftedFit[k] - refFit[k]) / diff;
    } else {
      plat::MessageBox("zero differential in mlcof", "", plat::MB_OK);
      for (int k = 0; k < npts; k++) d[k] = 0.0;
    }
  }
  KeepDerivativesPoint(testparams, pia, ma, false);
  AccumulateNormalEquations(pia, ma, nfit, alpha, beta, pchisq);
}

namespace {

// alpha, beta and chi-square from the reference fits, weights and derivatives held.
void AccumulateNormalEquations(const int* pia, int ma, int nfit, double** alpha, double* beta, double* pchisq) {
  const int npts = static_cast<int>(refFit.size());
  for (int k = 0; k < npts; k++) {
    const MLPointWeight& w = weights[k];
    double dy = (w.data - refFit[k]) * w.dyscale;
    double c = dy < 0 ? w.cneg : w.cpos;
    double wt = w.weight * c * c;
    int l = 0;
    for (int jl = 1; jl <= ma; jl++) {
      if (!pia[jl]) continue;
      ++l;
      double dl = derivs[static_cast<size_t>(jl - 1) * npts + k];
      if (dl == 0.0) continue;
      int m = 0;
      for (int jm = 1; jm <= jl; jm++) {
        if (!pia[jm]) continue;
        ++m;
        alpha[l][m] += wt * dl * derivs[static_cast<size_t>(jm - 1) * npts + k];
      }
      beta[l] += wt * dy * dl;
    }
    *pchisq += wt * dy * dy;
  }
  for (int j = 2; j <= nfit; j++)
    for (int k = 1; k < j; k++) alpha[k][j] = alpha[j][k];
}

}  // namespace

bool mlcofCentral(ZEZIWindow* pWind, double* testparams, int* pia, int ma, const double* steps, double** alpha,
                  double* beta, double* pchisq) {
  FitProblem& fp = ActiveFitProblem();
  const int nfit = ClearNormalEquations(pia, ma, alpha, beta, pchisq);
  const int npts = fp.NumPoints();
  std::vector<double> lower(npts), upper(npts);
  derivs.assign(static_cast<size_t>(npts) * ma, 0.0);
  derivsPoint.clear();
  for (int j = 1; j <= ma; j++) {
    if (CPMLProgress) CPMLProgress->Progress(static_cast<float>(j) / ma, pWind);
    if (!pia[j]) continue;
    for (int i = 1; i <= ma; i++) holdda[i] = testparams[i];
    holdda[j] = MLEvaluatedScaled(testparams[j] + steps[j], j);
    const double hi = holdda[j];
    EvaluateScaled(pWind, holdda, ma);
    if (JUMPOUT) return false;
    fp.CurrentFits(upper.data());
    holdda[j] = MLEvaluatedScaled(testparams[j] - steps[j], j);
    const double diff = hi - holdda[j];
    EvaluateScaled(pWind, holdda, ma);
    if (JUMPOUT) return false;
    fp.CurrentFits(lower.data());
    if (!(diff > 0.0)) return false;
    double* d = derivs.data() + static_cast<size_t>(j - 1) * npts;
    for (int k = 0; k < npts; k++) d[k] = (upper[k] - lower[k]) / diff;
  }
  // The reference last, so that the model is left at the point the equations belong to.
  EvaluateReference(pWind, testparams, ma);
  refPoint.clear();
  if (JUMPOUT || static_cast<int>(refFit.size()) != npts) return false;
  KeepDerivativesPoint(testparams, pia, ma, true);
  AccumulateNormalEquations(pia, ma, nfit, alpha, beta, pchisq);
  return true;
}

bool MLKeptDerivatives(int ma, std::vector<float>& at, std::vector<double>& columns, bool* central) {
  const int npts = static_cast<int>(refFit.size());
  if (static_cast<int>(derivsPoint.size()) != ma + 1 || derivs.size() != static_cast<size_t>(npts) * ma || !pMLUnits)
    return false;
  at.assign(ma + 1, 0.0f);
  MLStoreScaled(derivsPoint.data(), at.data(), ma);
  columns = derivs;
  for (int j = 1; j <= ma; j++) {
    if (!derivsFitted[j]) return false;
    // Per unit of the scaled entry into per unit of the stored value.
    const double u = pMLUnits[j] != 0.0f ? static_cast<double>(pMLUnits[j]) : 1.0;
    for (int k = 0; k < npts; k++) columns[static_cast<size_t>(j - 1) * npts + k] /= u;
  }
  *central = derivsCentral;
  return true;
}

namespace {

// Solves m·x = e_i for every i into row i of out (1..n).
void InvertInto(double** m, int n, double** out) {
  std::vector<double> e(n + 1), x(n + 1), diag(n + 1);
  for (int i = 1; i <= n; i++) {
    for (int k = 1; k <= n; k++) e[k] = (k == i) ? 1.0 : 0.0;
    SafeCholeskySolveNormalSystem(m, e.data(), n, x.data(), diag.data(), true);
    for (int k = 1; k <= n; k++) out[i][k] = x[k];
  }
}

// Fitted entry number → vector index.
std::vector<int> FittedIndices(const int* pia, int ma) {
  std::vector<int> idx(1, 0);
  for (int j = 1; j <= ma; j++)
    if (pia[j]) idx.push_back(j);
  return idx;
}

// Keeps the trial patry of the fitted entries within the domain (see MLSetDomain); returns the
// entry whose bound shortened or held the step, 0 when none did.
int KeepTrialInDomain(const double* a, const std::vector<int>& fitted, int nfit) {
  const int n = static_cast<int>(domainLo.size()) - 1;
  if (n < 1 || static_cast<int>(domainHi.size()) != n + 1) return 0;
  int limiting = 0;
  double t = 1.0;
  for (int k = 1; k <= nfit; k++) {
    const int j = fitted[k];
    if (j > n) continue;
    const double d = patry[j] - a[j];
    const double bound = d < 0.0 ? domainLo[j] : domainHi[j];
    if (d == 0.0 || !std::isfinite(bound)) continue;
    const double room = d < 0.0 ? a[j] - bound : bound - a[j];
    if (!(room > 0.0)) {
      // On (or beyond) its bound and pushed further out: the entry stays.
      patry[j] = a[j];
      limiting = j;
      continue;
    }
    const double tj = MLDOMAINFRACTION * room / std::fabs(d);
    if (tj < t) {
      t = tj;
      limiting = j;
    }
  }
  if (t < 1.0)
    for (int k = 1; k <= nfit; k++) {
      const int j = fitted[k];
      patry[j] = a[j] + t * (patry[j] - a[j]);
    }
  return limiting;
}

// Shortens the trial patry of the fitted entries as a whole where it moves an entry further than
// its step bound (see MLSetStepBounds).
void KeepTrialWithinStepBounds(const double* a, const std::vector<int>& fitted, int nfit) {
  const int n = static_cast<int>(stepBounds.size()) - 1;
  double t = 1.0;
  for (int k = 1; k <= nfit; k++) {
    const int j = fitted[k];
    if (j > n || !stepBounds[j]) continue;
    const double u = pMLUnits[j] != 0.0f ? std::fabs(static_cast<double>(pMLUnits[j])) : 1.0;
    const double move = std::fabs(patry[j] - a[j]) * u;
    const double bound = stepBounds[j](MLStoredValue(a[j], j));
    if (move > bound) t = std::min(t, bound / move);
  }
  if (t < 1.0)
    for (int k = 1; k <= nfit; k++) {
      const int j = fitted[k];
      patry[j] = a[j] + t * (patry[j] - a[j]);
    }
}

}  // namespace

void MLSetStepBounds(const std::vector<std::function<double(double)>>& bounds) { stepBounds = bounds; }

double MLStartObjective() { return startObjective; }

void MLSetDomain(const std::vector<double>& lo, const std::vector<double>& hi) {
  domainLo = lo;
  domainHi = hi;
}

void mlmin(ZEZIWindow* pWind, double* a, int* pia, int ma, double* pchisq, double* alamda) {
  bpdaTooSmall = 0;
  if (*alamda < 0.0) {
    mfit = 0;
    for (int j = 1; j <= ma; j++)
      if (pia[j]) ++mfit;
    *alamda = 0.01;
    mlcof(pWind, a, pia, ma, ppalpha, pbeta, pchisq);
    if (JUMPOUT) return;
    startObjective = refObjective;
    ochisq = *pchisq;
    for (int j = 1; j <= ma; j++) patry[j] = a[j];
  }
  if (*alamda == 0.0) {
    mfit = 0;
    for (int j = 1; j <= ma; j++)
      if (pia[j]) ++mfit;
  }
  const std::vector<int> fitted = FittedIndices(pia, ma);
  for (int j = 1; j <= mfit; j++) {
    for (int k = 1; k <= mfit; k++) ppcovar[j][k] = ppalpha[j][k];
    ppcovar[j][j] = ppalpha[j][j] * (1.0 + *alamda);
  }
  if (*alamda == 0.0) {
    InvertInto(ppalpha, mfit, ppcovarnormmat);
    for (int j = 1; j <= mfit; j++) {
      float uj = pMLUnits[fitted[j]];
      if (uj != 0.0f) pbeta[j] /= uj;
      for (int k = 1; k <= mfit; k++) {
        float uk = pMLUnits[fitted[k]];
        if (uj != 0.0f) ppalpha[j][k] /= uj;
        if (uk != 0.0f) ppalpha[j][k] /= uk;
      }
    }
    InvertInto(ppalpha, mfit, ppcovar);
    return;
  }
  std::vector<double> diag(mfit + 1);
  SafeCholeskySolveNormalSystem(ppcovar, pbeta, mfit, pda, diag.data(), true);

  for (int k = 1; k <= mfit; k++) {
    int j = fitted[k];
    patry[j] = a[j] + pda[k];
    // Where the fit would end (its derivatives by central differences), an entry with a step
    // bound moves by that bound, at least one unit: held to ten times its magnitude, one a
    // rounding away from 0 (a baseline at -1e-16) could not move at all. Earlier the clip
    // stays: from a far log K a baseline let go is drawn off to a valley of weak binding.
    const bool bounded = j < static_cast<int>(stepBounds.size()) && stepBounds[j] &&
                         static_cast<int>(errorSteps.size()) == ma + 1;
    if (a[j] != 0.0 && !bounded && std::fabs(patry[j] / a[j]) > MLMAXRELCHANGE) {
      if (patry[j] * a[j] > 0.0)
        patry[j] = MLMAXRELCHANGE * a[j];
      else if (patry[j] * a[j] < 0.0)
        patry[j] = -MLMAXRELCHANGE * a[j];
    }
  }
  KeepTrialWithinStepBounds(a, fitted, mfit);
  mlDomainLimited = KeepTrialInDomain(a, fitted, mfit);
  // A step that changes no stored parameter cannot be tried: the damped region has shrunk
  // below the resolution of the parameters, and the current point is the minimum there.
  bpdaTooSmall = 1;
  for (int k = 1; k <= mfit; k++) {
    int j = fitted[k];
    if (!std::isfinite(patry[j]) || MLStoredValue(patry[j], j) != MLStoredValue(a[j], j)) {
      bpdaTooSmall = 0;
      break;
    }
  }
  if (bpdaTooSmall) return;
  // The trial is the point the store holds, so that the sum of squares belongs to it.
  for (int k = 1; k <= mfit; k++) {
    int j = fitted[k];
    patry[j] = MLEvaluatedScaled(patry[j], j);
  }

  EvaluateReference(pWind, patry, ma);
  if (JUMPOUT) return;
  const double trial = WeightedSumOfSquares(static_cast<int>(refFit.size()));
  if (trial < ochisq) {
    // Below its floor the damping changes no step of single-precision fits: a step rejected
    // after a long run of accepted ones would be tried again, unchanged, at each tenfold rise
    // back to where it matters. Fits in double resolve ill-conditioned directions that need less.
    *alamda = std::max(*alamda * 0.1, ActiveFitProblem().FitsAreDouble() ? 0.0 : MLLAMBDAMIN);
    for (int j = 1; j <= ma; j++) a[j] = patry[j];
    // The normal equations at the accepted point; its own evaluation is reused.
    mlcof(pWind, a, pia, ma, ppalpha, pbeta, pchisq);
    if (JUMPOUT) *pchisq = trial;
    ochisq = *pchisq;
  } else {
    *alamda *= 10.0;
    *pchisq = ochisq;
  }
}

std::vector<double> MLErrorScaleSteps(int n, int npts, const std::vector<double>& fitstep, double nerrors,
                                      const int* pia) {
  std::vector<double> steps(n + 1);
  const std::vector<int> fitted = pia ? FittedIndices(pia, n) : [n] {
    std::vector<int> all(n + 1);
    for (int j = 0; j <= n; j++) all[j] = j;
    return all;
  }();
  const int nfit = static_cast<int>(fitted.size()) - 1;
  std::vector<double> x(nfit + 1), e(nfit + 1), diag(nfit + 1);
  const double scale = npts > nfit ? mlsosq / (npts - nfit) : 1.0;
  for (int j = 1; j <= n; j++) steps[j] = fitstep[j];
  for (int k = 1; k <= nfit; k++) {
    const int j = fitted[k];
    for (int l = 1; l <= nfit; l++) e[l] = l == k ? 1.0 : 0.0;
    double err = 0.0;
    if (SafeCholeskySolveNormalSystem(ppalpha, e.data(), nfit, x.data(), diag.data(), true) && x[k] > 0.0)
      err = std::sqrt(x[k] * scale);
    if (!std::isfinite(err)) err = 0.0;
    steps[j] = std::min(std::max(nerrors * err, fitstep[j]), 100.0 * fitstep[j]);
  }
  return steps;
}

void MLSetErrorScaleSteps(const std::vector<double>& steps) { errorSteps = steps; }

double MLPredictedFall() {
  if (mfit < 1 || !ppalpha || !pbeta) return 0.0;
  std::vector<double> x(mfit + 1), diag(mfit + 1);
  if (!SafeCholeskySolveNormalSystem(ppalpha, pbeta, mfit, x.data(), diag.data(), true)) return HUGE_VAL;
  double fall = 0.0;
  for (int k = 1; k <= mfit; k++) fall += pbeta[k] * x[k];
  return std::isfinite(fall) ? fall : HUGE_VAL;
}
