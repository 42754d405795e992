// One boundary of the general effective particle theory: its velocity and dominant component,
// and the plateau behind it from flux continuity of every remaining component.
#include <cmath>
#include <algorithm>
#include <limits>

#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "models/generalept.h"
#include "models/generalmal.h"

namespace {

constexpr double kRejected = 1e300;     // mismatch of a trial that cannot be evaluated
constexpr double kGoodEnough = 1e-8;    // no further start is tried below this mismatch
constexpr double kAccept = 1e-6;        // a boundary is accepted at or below this mismatch
constexpr double kMigrationTol = 0.001; // S: dragged-along species must move with the boundary
constexpr double kSmallestScaled = 1e-300;

}  // namespace

double DragAlongMismatchFun(double* x, double* species, int ncomps, int nspecs, double* pKas,
                            double* dv, double** ppStoichMat, int* lowercomp, double** ppAmat,
                            double* freec, double* RHS, double* scale,
                            [[maybe_unused]] double* upper, bool blog,
                            double avgconc2) {
  int k = 0;
  for (int c = 1; c <= ncomps; ++c) {
    if (!lowercomp[c]) {
      freec[c] = 0;
      continue;
    }
    ++k;
    freec[c] = blog ? scale[c] * std::exp(x[k]) : scale[c] * x[k];
    if (freec[c] < 0) return kRejected;  // not a concentration
  }
  for (int s = 1; s <= nspecs; ++s) {
    if (s <= ncomps) {
      species[s] = freec[s];
      continue;
    }
    double v = pKas[s];
    for (int c = 1; c <= ncomps && v != 0; ++c) {
      const double n = ppStoichMat[c][s];
      if (n <= 0) continue;
      if (freec[c] == 0) v = 0;
      else v *= n == 1 ? freec[c] : std::pow(freec[c], n);
    }
    species[s] = v;
  }
  double sum = 0;
  for (int c = 1; c <= ncomps; ++c) {
    if (!lowercomp[c]) continue;
    double flux = 0;
    for (int s = 1; s <= nspecs; ++s) flux += species[s] * dv[s] * ppAmat[s][c];
    const double r = RHS[c] - flux;
    sum += r * r;
  }
  const double m = sum / avgconc2;
  return std::isfinite(m) ? m : kRejected;
}

double EvaluateDragAlong(double* guessfree, int* lowercomp, double** ppAmat, double vb,
                         double* RHS, int ncomps, int nspecs, double* pKas,
                         double* pSpecVelocities, double** ppStoichMat, double* lowerfree,
                         double* scale, double* upper, bool blog, double avgconc2) {
  int ndim = 0;
  for (int c = 1; c <= ncomps; ++c) ndim += lowercomp[c] ? 1 : 0;
  double* dv = dvector(1, nspecs);
  double* species = dvector(1, nspecs);
  double* freec = dvector(1, ncomps);
  double* x = dvector(1, ndim > 0 ? ndim : 1);
  for (int s = 1; s <= nspecs; ++s) dv[s] = vb - pSpecVelocities[s];
  int k = 0;
  for (int c = 1; c <= ncomps; ++c) {
    if (!lowercomp[c]) continue;
    const double r = guessfree[c] / scale[c];
    x[++k] = blog ? std::log(std::max(r, kSmallestScaled)) : r;
  }
  auto mismatch = [&](double* v) {
    return DragAlongMismatchFun(v, species, ncomps, nspecs, pKas, dv, ppStoichMat, lowercomp,
                                ppAmat, freec, RHS, scale, upper, blog, avgconc2);
  };
  if (ndim > 0) {
    double** p = dmatrix(1, ndim + 1, 1, ndim);
    double* y = dvector(1, ndim + 1);
    // The spread starts from the run's seed in every call: the same plateau gives the same
    // answer whatever was drawn before.
    GaussianStream spread(GetSeed());
    for (int i = 1; i <= ndim + 1; ++i)
      for (int j = 1; j <= ndim; ++j)
        p[i][j] = x[j] + (i > 1 ? spread.Next(MassActionSimplexIniRandFact) : 0.0);
    for (int i = 1; i <= ndim + 1; ++i) y[i] = mismatch(p[i]);
    int nfunk = 0;
    GeneralEPTSimplexMin(p, y, ndim, float(MassActionTotConcTolerance), species, ncomps, nspecs,
                         pKas, dv, ppStoichMat, lowercomp, ppAmat, freec, RHS, scale, upper, blog,
                         avgconc2, &nfunk);
    int best = 1;
    for (int i = 2; i <= ndim + 1; ++i)
      if (y[i] < y[best]) best = i;
    for (int j = 1; j <= ndim; ++j) x[j] = p[best][j];
    free_dvector(y, 1, ndim + 1);
    free_dmatrix(p, 1, ndim + 1, 1, ndim);
  }
  const double m = mismatch(x);
  for (int c = 1; c <= ncomps; ++c) lowerfree[c] = freec[c];
  free_dvector(x, 1, ndim > 0 ? ndim : 1);
  free_dvector(freec, 1, ncomps);
  free_dvector(species, 1, nspecs);
  free_dvector(dv, 1, nspecs);
  return m;
}

namespace {

// Constituent velocity of component c in a mixture of species S: Σ S_s n_cs v_s / Σ S_s n_cs.
double ConstituentVelocity(int c, int nspecs, const double* S, double** ppStoichMat,
                           const double* v) {
  double num = 0, den = 0;
  for (int s = 1; s <= nspecs; ++s) {
    num += S[s] * ppStoichMat[c][s] * v[s];
    den += S[s] * ppStoichMat[c][s];
  }
  return den > 0 ? num / den : 0;
}

// Free concentrations of the lower plateau that minimise the flux mismatch, trying linear and
// logarithmic scaling from the start g and from 0.001 g and 0.5 g.
double SolveLowerPlateau(const double* g, int ncomps, double* F, int* lowercomp, double** A,
                         double vb, double* RHS, int nspecs, double* pKas, double* vel,
                         double** stoich, double* T, double* S, double avgconc2) {
  double* start = dvector(1, ncomps);
  double* trial = dvector(1, ncomps);
  double m = std::numeric_limits<double>::infinity();
  auto attempt = [&](double factor, bool blog, bool always) {
    for (int c = 1; c <= ncomps; ++c) start[c] = factor * g[c];
    const double mt = EvaluateDragAlong(start, lowercomp, A, vb, RHS, ncomps, nspecs, pKas, vel,
                                        stoich, trial, T, S, blog, avgconc2);
    if (always || mt < m) {
      m = mt;
      for (int c = 1; c <= ncomps; ++c) F[c] = trial[c];
    }
  };
  attempt(1, false, true);
  if (m > kGoodEnough) attempt(0.001, false, false);
  if (m > kGoodEnough) attempt(0.5, false, false);
  if (m > kGoodEnough) attempt(1, true, true);
  if (m > kGoodEnough) attempt(0.001, true, false);
  if (m > kGoodEnough) attempt(0.5, true, false);
  free_dvector(trial, 1, ncomps);
  free_dvector(start, 1, ncomps);
  return m;
}

}  // namespace

bool CoupledMigration(double** A, double* S, double* T, int* comp, int ncomps, int nspecs,
                      double* pKas, double* vel, double** stoich, double* guess, double* pvb,
                      int* pdom, double* D, int* lowercomp, double* lowerT, double** lowerA,
                      double* concscale) {
  // 1. Complexes of the plateau from its free concentrations.
  double* freec = dvector(1, ncomps);
  double* tmp = dvector(1, ncomps);
  for (int c = 1; c <= ncomps; ++c) freec[c] = S[c];
  CalculateTotalConsFromFreeSpecies(ncomps, nspecs, pKas, stoich, freec, tmp, S);

  // 2-4. The fastest constituent forms the boundary; it needs a positive velocity.
  double vb = 0;
  int d = 0;
  for (int c = 1; c <= ncomps; ++c) {
    const double vc = T[c] > 0 ? ConstituentVelocity(c, nspecs, S, stoich, vel) : 0;
    if (vc > vb) {
      vb = vc;
      d = c;
    }
  }
  *pvb = vb;
  *pdom = d;
  bool ok = d != 0;
  double* RHS = dvector(1, ncomps);
  double* g = dvector(1, ncomps);
  double* F = dvector(1, ncomps);
  double* L = dvector(1, nspecs);
  if (ok) {
    for (int c = 1; c <= ncomps; ++c) lowercomp[c] = comp[c] && c != d;
    // 5. Flux of each remaining component carried by the plateau relative to the boundary.
    for (int c = 1; c <= ncomps; ++c) {
      RHS[c] = 0;
      if (!lowercomp[c]) continue;
      for (int s = 1; s <= nspecs; ++s) RHS[c] += S[s] * A[s][c] * (vb - vel[s]);
    }
    // 6. Starting free concentrations of the lower plateau.
    bool useGuess = guess != nullptr && guess[d] <= 0;
    for (int c = 1; useGuess && c <= ncomps; ++c)
      if (lowercomp[c] && guess[c] == 0) useGuess = false;
    for (int c = 1; c <= ncomps; ++c) {
      if (useGuess) g[c] = guess[c];
      else if (guess != nullptr) g[c] = lowercomp[c] ? S[c] : 0;
      else g[c] = S[c];
    }
    g[d] = 0;
    // 7-9. Scale and minimise.
    double mean = 0;
    int n = 0;
    for (int c = 1; c <= ncomps; ++c)
      if (lowercomp[c]) {
        mean += concscale[c];
        ++n;
      }
    mean = n > 0 ? mean / n : 0;
    const double avgconc2 = mean * mean;
    ok = avgconc2 > 0 && SolveLowerPlateau(g, ncomps, F, lowercomp, A, vb, RHS, nspecs, pKas, vel,
                                           stoich, concscale, S, avgconc2) <= kAccept;
  }
  if (ok) {
    // 10. Lower plateau and the dragged-along species.
    CalculateTotalConsFromFreeSpecies(ncomps, nspecs, pKas, stoich, F, lowerT, L);
    for (int s = 1; s <= nspecs; ++s) D[s] = S[s] - L[s];
    // 11. Behind the boundary nothing contains the dominant component.
    for (int s = 1; s <= nspecs; ++s)
      for (int c = 1; c <= ncomps; ++c)
        lowerA[s][c] = (stoich[d][s] > 0 || c == d) ? 0 : A[s][c];
    // 12. Every component carried along must move with the boundary.
    for (int c = 1; c <= ncomps && ok; ++c) {
      double t = 0, o = 0;
      for (int s = 1; s <= nspecs; ++s) {
        t += D[s] * stoich[c][s];
        o += D[s] * stoich[c][s] * vel[s];
      }
      if (t > 0 && T[c] > 0 && t / T[c] > 1e-6 && o > 0 && std::fabs(o / t - vb) > kMigrationTol)
        ok = false;
    }
  }
  free_dvector(L, 1, nspecs);
  free_dvector(F, 1, ncomps);
  free_dvector(g, 1, ncomps);
  free_dvector(RHS, 1, ncomps);
  free_dvector(tmp, 1, ncomps);
  free_dvector(freec, 1, ncomps);
  return ok;
}
