// Constrained simplex and Marquardt-Levenberg fits, and the driver that alternates them.
#include "fitting/constrainedfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fitting/fitstate.h"
#include "fitting/fixedtask.h"
#include "fitting/newoptimize.h"
#include "fitting/trajectory.h"
#include "kit/gausdev.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/simplexsteps.h"
#include "platform/sys/files.h"

// Fits the floated entries of a parameter vector while chosen positions stay fixed, alternating a
// Nelder-Mead simplex with a Marquardt-Levenberg fit. SimplMLOptimizeConstrained drives both
// stages through the callbacks of AnalysisProblem, and SimplMLOptimize is the same with nothing
// fixed. Vectors are 1-based and travel in three pieces, full, floated and fixed, which
// ConstrainOptiPars merges and ConstrainOptiParsSplitUp takes apart. A stop request ends a stage
// early and is passed on to the callers as bSTOPSUBDIMSEARCH.
bool bAUTOCONSTRAINEDFITWITHSIMPLEX = true;
bool bAUTOCONSTRAINEDFITALTERNATE = true;

namespace {

constexpr int kMaxSimplexEvaluations = 100000;
constexpr int kMaxRestarts = 500;       // a guard; restarts normally end by convergence
constexpr int kMaxMLIterations = 200;
constexpr float kHuge = 1e10f;

// Set by the constrained objective when it sees a stop request; read by the simplex.
bool gConstrStop = false;

bool stopRequested(const AnalysisProblem& problem) {
  return gConstrStop || ProblemInterrupted(problem);
}

void clearStop(const AnalysisProblem& problem) {
  gConstrStop = false;
  if (problem.clearInterrupt) problem.clearInterrupt();
}

using Vec = std::vector<float>;

}  // namespace

float SimplexSimConstr(const AnalysisProblem& problem, const float* params, int nparamsfloat,
                       const float* paramsconstr, int nparamsconstr, const int* constrpos) {
  if (ProblemInterrupted(problem) || !params || (nparamsconstr > 0 && (!paramsconstr || !constrpos))) {
    // Missing input is treated as a stop: the huge value keeps the point from being accepted, and
    // the flag ends the simplex at its next check.
    gConstrStop = true;
    return kHuge;
  }
  Vec full(problem.n + 1, 0.0f);
  problem.pack(full.data());
  ConstrainOptiPars(problem.n, full.data(), nparamsfloat, params, nparamsconstr, paramsconstr,
                    constrpos);
  double v = problem.objective(full.data());
  if (ProblemInterrupted(problem)) gConstrStop = true;
  return static_cast<float>(v);
}

namespace {

// The trial point fac1·psum − fac2·p_high; it replaces the highest vertex when lower.
float tryVertex(float** p, float* y, float* psum, int ndim, int ihi, float fac,
                const std::function<float(const float*)>& funk) {
  std::vector<float> ptry(ndim + 1);
  // fac places the trial on the line from the centroid of the other vertices through the highest:
  // -1 reflects, 2 stretches, 0.5 contracts. With vertices at 1, 2 and 6 along one coordinate of a
  // two-dimensional simplex the sum is 9, and -1 gives the factors 1 and 2, so the trial is 9 - 12
  // = -3, as far below the centroid 1.5 as 6 is above it.
  float fac1 = (1.0f - fac) / ndim;
  float fac2 = fac1 - fac;
  for (int j = 1; j <= ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  float ytry = funk(ptry.data());
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    for (int j = 1; j <= ndim; ++j) {
      // The sum is corrected with the old coordinate, so this has to come before the vertex is
      // overwritten.
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return ytry;
}

}  // namespace

float amotryConstr(const AnalysisProblem& problem, float** p, float* y, float* psum, int ndim,
                   int ihi, float fac, const float* paramsconstr, int nparamsconstr,
                   const int* constrpos) {
  return tryVertex(p, y, psum, ndim, ihi, fac, [&](const float* x) {
    return SimplexSimConstr(problem, x, ndim, paramsconstr, nparamsconstr, constrpos);
  });
}

void FloatSimplexMin(float** p, float* y, int ndim, float ftol,
                     const std::function<float(const float*)>& funk, int* nfunk,
                     int maxEvaluations, const char* notConverged,
                     const std::function<bool()>& stopped,
                     const std::function<void(const float*, float)>& onRank) {
  *nfunk = 0;
  std::vector<float> psum(ndim + 1);
  SimplexVertexSum(p, ndim, psum.data());
  // A stop or the evaluation limit leaves the vertices unsorted; only convergence moves the best
  // one to row 1. Callers have to search y for the lowest value after the other endings.
  while (!(stopped && stopped())) {
    int ilo, ihi, inhi;
    SimplexRank(y, ndim + 1, &ilo, &ihi, &inhi);
    if (onRank) onRank(p[ilo], y[ilo]);
    float denom = std::fabs(y[ihi]) + std::fabs(y[ilo]);
    float rtol = denom > 0 ? 2.0f * std::fabs(y[ihi] - y[ilo]) / denom : 0.0f;
    // A collapsed simplex cannot move: values that still differ are the objective's noise
    // (an objective that refits from its last state never repeats a value exactly).
    if (rtol < ftol || SimplexCollapsed(p, ndim, ilo)) {
      std::swap(y[1], y[ilo]);
      for (int j = 1; j <= ndim; ++j) std::swap(p[1][j], p[ilo][j]);
      break;
    }
    if (*nfunk >= maxEvaluations) {
      ErrorMessage(notConverged, 0);
      break;
    }
    *nfunk += 2;
    float ytry = tryVertex(p, y, psum.data(), ndim, ihi, -1.0f, funk);
    // The reflected point has already replaced the highest vertex, so a factor of 2 carries it
    // further the same way. A reflection that is no better than the second highest leads to a
    // contraction instead.
    if (ytry <= y[ilo]) {
      tryVertex(p, y, psum.data(), ndim, ihi, 2.0f, funk);
    } else if (ytry >= y[inhi]) {
      float ysave = y[ihi];
      ytry = tryVertex(p, y, psum.data(), ndim, ihi, 0.5f, funk);
      // Contraction did not help either, so the simplex shrinks about its lowest vertex, which
      // costs one evaluation for each of the other ndim vertices.
      if (ytry >= ysave) {
        SimplexShrink(p, y, psum.data(), ndim, ilo, [&](float* vertex) { return funk(vertex); });
        *nfunk += ndim;
      }
    } else {
      // Two evaluations were counted in advance; a reflection accepted by itself used just one.
      --*nfunk;
    }
  }
}

void SimplexMinConstr(const AnalysisProblem& problem, float** p, float* y, int ndim, float ftol,
                      int* nfunk, const float* paramsconstr, int nparamsconstr,
                      const int* constrpos) {
  FloatSimplexMin(
      p, y, ndim, ftol,
      [&](const float* x) {
        return SimplexSimConstr(problem, x, ndim, paramsconstr, nparamsconstr, constrpos);
      },
      nfunk, kMaxSimplexEvaluations, "Nelder-Mead not converged",
      [&] { return stopRequested(problem); }, nullptr);
}

// Needs both the chi-square and every floated entry to be steady between two runs. At a tolerance
// of 0.01 a move from 5.00 to 5.04 passes as 0.008, while an entry that was 0 is judged by its
// absolute value, so 0.02 fails. A rise in chi-square counts like a fall.
bool ConstrainedRestartConverged(float oldbest, float newbest, const float* oldpars,
                                 const float* newpars, int n, float tol) {
  // A previous best of exactly 0 would make the relative test divide by zero: use the
  // absolute change there.
  float dchi = std::fabs(newbest - oldbest);
  if (oldbest != 0.0f ? dchi / std::fabs(oldbest) > tol : dchi > tol) return false;
  for (int i = 1; i <= n; ++i) {
    if (oldpars[i] != 0.0f) {
      if (std::fabs(oldpars[i] - newpars[i]) / std::fabs(oldpars[i]) > tol) return false;
    } else if (std::fabs(newpars[i]) > tol) {
      return false;
    }
  }
  return true;
}

bool SimplOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall,
                              int nfloat, float* pfparsfloat, int nconstrained,
                              float* pfparsconstrained, int* piconstrainedpositions) {
  if (bInMonteCarloProc) {
    ErrorMessage("Error - cannot do Monte Carlo with Constrained Simplex Optimization", 0);
    return false;
  }
  // The single-precision tolerance compared with 0.01 in double: the default 0.01 counts as
  // below it.
  float ftol = 0.0005f;
  if (static_cast<double>(problem.fittol) < 0.01) ftol *= 0.1f;
  gConstrStop = false;
  int m = nfloat, n = nparsall;
  if (m <= 0) return true;

  Vec full(pfparsall, pfparsall + n + 1), flo(m + 1), con(std::max(nconstrained, 0) + 1);
  for (int i = 1; i <= m; ++i) flo[i] = pfparsfloat[i];
  for (int i = 1; i <= nconstrained; ++i) con[i] = pfparsconstrained[i];
  ConstrainOptiPars(n, full.data(), m, flo.data(), nconstrained, con.data(), piconstrainedpositions);

  // The simplex works on local concentrations divided by their scale.
  Vec ratio(n + 1, 1.0f);
  if (problem.concScaling) {
    // Entries the callback gives no factor stay at 1. The whole vector is multiplied here and
    // divided by the same factors at the end. Fixed entries are scaled too, so both parts are
    // split out again to hold the same units.
    problem.concScaling(true, ratio.data());
    for (int i = 1; i <= n; ++i)
      if (ratio[i] != 0.0f) full[i] *= ratio[i];
    ConstrainOptiParsSplitUp(n, full.data(), m, flo.data(), nconstrained, con.data(),
                             piconstrainedpositions);
  }

  int mpts = m + 1, nfunk = 0;
  float** p = matrix(1, mpts, 1, m);
  float** pf = matrix(1, mpts, 1, n);
  Vec y(mpts + 1), best(m + 1);
  float bestval = kHuge;
  auto buildAndRun = [&] {
    for (int j = 1; j <= n; ++j) pf[1][j] = full[j];
    if (problem.randomize) {
      problem.randomize(pf, mpts, n);
      for (int i = 1; i <= mpts; ++i) {
        // The randomized vectors may differ in the fixed entries too, so these are put back before
        // the floated part becomes a vertex.
        ConstrainOptiPars(n, pf[i], 0, nullptr, nconstrained, con.data(), piconstrainedpositions);
        ConstrainOptiParsSplitUp(n, pf[i], m, p[i], nconstrained, nullptr, piconstrainedpositions);
      }
    } else {
      // Axis-aligned start: vertex j + 1 moves floated entry j by a tenth of its value.
      ConstrainOptiParsSplitUp(n, pf[1], m, p[1], nconstrained, nullptr, piconstrainedpositions);
      for (int i = 2; i <= mpts; ++i) {
        for (int j = 1; j <= m; ++j) p[i][j] = p[1][j];
        // A start of 4 gets the vertex 4.4 and a start of 0 the vertex 0.1, as scaling 0 would
        // leave two equal vertices and a flat simplex.
        float v = p[i][i - 1];
        p[i][i - 1] = v != 0.0f ? v * 1.1f : 0.1f;
      }
    }
    for (int i = mpts; i >= 1; --i)
      y[i] = SimplexSimConstr(problem, p[i], m, con.data(), nconstrained, piconstrainedpositions);
    SimplexMinConstr(problem, p, y.data(), m, ftol, &nfunk, con.data(), nconstrained,
                     piconstrainedpositions);
    // The minimizer sorts its vertices only on convergence, so the lowest is looked up. Writing it
    // into full makes it the start of the next run.
    int ib = 1;
    for (int i = 2; i <= mpts; ++i)
      if (y[i] < y[ib]) ib = i;
    ConstrainOptiPars(n, full.data(), m, p[ib], nconstrained, con.data(), piconstrainedpositions);
    problem.unpack(full.data());
    return ib;
  };

  bInOptimization = true;
  int ib = buildAndRun();
  for (int j = 1; j <= m; ++j) best[j] = p[ib][j];
  bestval = y[ib];
  for (int restart = 0; restart < kMaxRestarts && !stopRequested(problem); ++restart) {
    ib = buildAndRun();
    // Tested before best is replaced, since afterwards an improved run would be compared with
    // itself and pass. A run that ends higher does not displace the best.
    bool converged = ConstrainedRestartConverged(bestval, y[ib], best.data(), p[ib], m, problem.fittol);
    if (y[ib] <= bestval) {
      for (int j = 1; j <= m; ++j) best[j] = p[ib][j];
      bestval = y[ib];
    }
    if (converged) break;
  }
  bInOptimization = false;
  // Has to read the stop before clearStop erases it. The return value stays true after a stop, so
  // callers learn of it from this flag.
  if (stopRequested(problem)) bSTOPSUBDIMSEARCH = true;
  clearStop(problem);

  // Back to the ordinary representation; the model holds the best vertex.
  ConstrainOptiPars(n, full.data(), m, best.data(), nconstrained, con.data(), piconstrainedpositions);
  // best is in scaled units, so the vector is converted back before scaling goes off, and the
  // model is evaluated after that, in ordinary units.
  if (problem.concScaling) {
    for (int i = 1; i <= n; ++i)
      if (ratio[i] != 0.0f) full[i] /= ratio[i];
    problem.concScaling(false, ratio.data());
  }
  problem.objective(full.data());
  // Only the floated part goes back to the caller; pfparsall keeps its old entries until the next
  // stage merges the two.
  ConstrainOptiParsSplitUp(n, full.data(), m, pfparsfloat, nconstrained, nullptr,
                           piconstrainedpositions);
  free_matrix(p, 1, mpts, 1, m);
  free_matrix(pf, 1, mpts, 1, n);
  return true;
}

namespace {

// The Marquardt-Levenberg fit of the unmasked entries of a full vector, in units of the
// starting values; the fixed entries never move.
struct MaskedLM {
  const AnalysisProblem& problem;
  int n;
  // Starting values: x[i] is the entry divided by its unit, so a start of 250 is 1 and 1.001 means
  // 250.25. Where the unit is 0, x[i] is the entry itself.
  Vec units;
  std::vector<int> free;  // positions that move
  std::vector<double> r0;

  Vec values(const std::vector<double>& x) const {
    Vec v(n + 1);
    for (int i = 1; i <= n; ++i)
      v[i] = static_cast<float>(units[i] != 0.0f ? x[i] * units[i] : x[i]);
    return v;
  }
  // Sum of squared residuals; false when the model cannot be evaluated.
  bool ssr(const std::vector<double>& x, std::vector<double>& r, double& s) const {
    Vec v = values(x);
    if (!problem.residuals(v.data(), r)) return false;
    s = 0;
    for (double e : r) s += e * e;
    return true;
  }
  // Curvature alpha and gradient beta over the free entries at x (residuals r there).
  bool normal(const std::vector<double>& x, const std::vector<double>& r,
              std::vector<std::vector<double>>& alpha, std::vector<double>& beta) const {
    int q = static_cast<int>(free.size());
    // Forward differences give the residual slopes, one column per free entry. alpha sums the
    // products of two columns over the residuals and beta is the downhill direction, so solving
    // alpha times delta = beta gives a step that lowers the sum.
    std::vector<std::vector<double>> jac(q);
    Vec base = values(x);
    for (int a = 0; a < q; ++a) {
      int i = free[a];
      // Entries with a unit are scaled to about 1; an entry that started at 0 has none and
      // holds its value itself, so its step has an absolute floor (1e-3, as the fit's own
      // step from a zero value): a step relative to 0 changes no single-precision model.
      double h = units[i] != 0.0f ? 1e-3 * std::max(std::fabs(x[i]), 1e-3) : 1e-3 * std::max(std::fabs(x[i]), 1.0);
      std::vector<double> xs, rs;
      Vec vs;
      double dv = 0.0;
      // A step that leaves every residual as it was is below the model's resolution: it is
      // enlarged tenfold, at most three times.
      for (int grow = 0; grow <= 3; ++grow, h *= 10.0) {
        xs = x;
        xs[i] += h;
        vs = values(xs);
        dv = static_cast<double>(vs[i]) - base[i];  // the step as the float vector holds it
        if (dv == 0.0) continue;
        if (!problem.residuals(vs.data(), rs) || rs.size() != r.size()) return false;
        if (rs != r) break;
      }
      // No step size registered in single precision. A step that registers but changes no residual
      // gets through, and its column of zeros is then refused by solveDamped.
      if (dv == 0.0) return false;
      double dxdv = units[i] != 0.0f ? units[i] : 1.0;
      jac[a].resize(r.size());
      // The slope is taken with the step the model saw, then turned into a slope in x. With a unit
      // of 200 and h of 0.001, dv is 0.2, so a residual change of 0.01 gives 0.05 × 200 = 10.
      for (size_t k = 0; k < r.size(); ++k) jac[a][k] = (rs[k] - r[k]) / dv * dxdv;
    }
    alpha.assign(q, std::vector<double>(q, 0.0));
    beta.assign(q, 0.0);
    for (int a = 0; a < q; ++a) {
      for (int b = 0; b <= a; ++b) {
        double s = 0;
        for (size_t k = 0; k < r.size(); ++k) s += jac[a][k] * jac[b][k];
        alpha[a][b] = alpha[b][a] = s;
      }
      double g = 0;
      for (size_t k = 0; k < r.size(); ++k) g -= jac[a][k] * r[k];
      beta[a] = g;
    }
    return true;
  }
};

// Solves for the step with each diagonal element multiplied by 1 + lambda: 4 becomes 4.004 at
// 0.001. A large lambda makes the step short and turns it toward the downhill direction. On false,
// delta must not be used.
bool solveDamped(const std::vector<std::vector<double>>& alpha, const std::vector<double>& beta,
                 double lambda, std::vector<double>& delta) {
  int q = static_cast<int>(beta.size());
  double** a = dmatrix(1, q, 1, q);
  double* b = dvector(1, q);
  int* indx = ivector(1, q);
  for (int i = 0; i < q; ++i) {
    for (int j = 0; j < q; ++j) a[i + 1][j + 1] = alpha[i][j];
    a[i + 1][i + 1] *= 1.0 + lambda;
    b[i + 1] = beta[i];
  }
  bool ok = true;
  // A zero diagonal is an entry the residuals do not respond to, for which the system has no
  // unique solution. The negated test makes NaN fail as well.
  for (int i = 1; i <= q; ++i)
    if (!(a[i][i] > 0.0)) ok = false;
  if (ok) {
    double d;
    ludcmp(a, q, indx, &d);
    lubksb(a, q, indx, b);
    delta.assign(q, 0.0);
    for (int i = 0; i < q; ++i) {
      delta[i] = b[i + 1];
      if (!std::isfinite(delta[i])) ok = false;
    }
  }
  free_ivector(indx, 1, q);
  free_dvector(b, 1, q);
  free_dmatrix(a, 1, q, 1, q);
  return ok;
}

void writeCurvatureRows(const AnalysisProblem& problem, const MaskedLM& lm, const Vec& result,
                        const std::vector<std::vector<double>>& alpha) {
  std::string text;
  char buf[64];
  // Rows count the free entries, not their positions: with entry 2 of 3 fixed, rows 1 and 2 are
  // entries 1 and 3. The value is in ordinary units, the curvature in those of x.
  for (size_t a = 0; a < lm.free.size(); ++a) {
    std::snprintf(buf, sizeof buf, "%d: %e\t(%e)\t - ", static_cast<int>(a + 1), result[lm.free[a]],
                  std::sqrt(std::max(alpha[a][a], 0.0)));
    text += buf;
    for (double v : alpha[a]) {
      std::snprintf(buf, sizeof buf, "%e\t", v);
      text += buf;
    }
    text += "\n";
  }
  plat::WriteFileAtomic(problem.covarFile, text);
}

}  // namespace

bool MLOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall, int nfloat,
                           float* pfparsfloat, int nconstrained, float* pfparsconstrained,
                           int* piconstrainedpositions) {
  int n = nparsall;
  auto handBack = [&](const Vec& v) {
    ConstrainOptiParsSplitUp(n, v.data(), nfloat, pfparsfloat, nconstrained, pfparsconstrained,
                             piconstrainedpositions);
    ConstrainOptiPars(n, pfparsall, nfloat, pfparsfloat, nconstrained, pfparsconstrained,
                      piconstrainedpositions);
  };
  Vec start(pfparsall, pfparsall + n + 1);
  ConstrainOptiPars(n, start.data(), nfloat, pfparsfloat, nconstrained, pfparsconstrained,
                    piconstrainedpositions);
  if (n <= 0 || nfloat <= 0) {
    // Nothing to vary: the model takes the merged vector as it stands.
    ConstrainOptiPars(n, pfparsall, nfloat, pfparsfloat, nconstrained, pfparsconstrained,
                      piconstrainedpositions);
    if (n > 0) problem.unpack(pfparsall);
    return true;
  }
  if (!problem.residuals) {
    handBack(start);
    return false;
  }
  MaskedLM lm{problem, n, Vec(n + 1, 0.0f), {}, {}};
  std::vector<double> x(n + 1, 0.0);
  std::vector<bool> fixed(n + 1, false);
  for (int c = 1; c <= nconstrained; ++c) fixed[piconstrainedpositions[c]] = true;
  for (int i = 1; i <= n; ++i) {
    lm.units[i] = start[i];
    x[i] = start[i] != 0.0f ? 1.0 : 0.0;
    if (!fixed[i]) lm.free.push_back(i);
  }

  bInOptimization = true;
  gConstrStop = false;
  std::vector<double> r, rtry;
  double chisq = 0, ctry = 0;
  bool ok = lm.ssr(x, r, chisq);
  std::vector<std::vector<double>> alpha;
  std::vector<double> beta, delta;
  double lambda = 0.001;
  // Counts small improvements in a row; two are needed, so that one short step does not end the
  // fit.
  int converged = 0;
  bool interrupted = false;
  if (ok) ok = lm.normal(x, r, alpha, beta);
  for (int it = 0; ok && it < kMaxMLIterations && converged < 2; ++it) {
    if (ProblemInterrupted(problem)) {
      interrupted = true;
      break;
    }
    if (!solveDamped(alpha, beta, lambda, delta)) {
      ok = false;
      break;
    }
    std::vector<double> xtry = x;
    for (size_t a = 0; a < lm.free.size(); ++a) xtry[lm.free[a]] += delta[a];
    // An equal sum is accepted too. At a sum of 1000 an improvement of 0.0001 or less counts as
    // small. Acceptance lowers the damping and takes new slopes at the new point; a refused step
    // keeps alpha and beta and only raises lambda.
    if (lm.ssr(xtry, rtry, ctry) && ctry <= chisq) {
      bool small = chisq - ctry <= 1e-7 * chisq + 1e-300;
      converged = small ? converged + 1 : 0;
      x = xtry;
      r = rtry;
      chisq = ctry;
      lambda *= 0.1;
      if (!lm.normal(x, r, alpha, beta)) ok = false;
    } else {
      lambda *= 10.0;
      if (lambda > 1e12) converged = 2;  // no step lowers the sum any more
    }
  }
  bInOptimization = false;
  Vec result = lm.values(x);
  // x still holds the last accepted vector, so the model is put there and the vector handed back.
  // bSTOPSUBDIMSEARCH is raised for a failed fit as well as for an interrupt, which makes
  // TestLineSearchValue report no result.
  if (interrupted || !ok) {
    clearStop(problem);
    problem.objective(result.data());
    bSTOPSUBDIMSEARCH = true;
    handBack(result);
    return false;
  }
  problem.objective(result.data());
  handBack(result);
  // Refits inside a confidence scan, error projection or Monte Carlo run would otherwise overwrite
  // the file at every trial.
  if (!bSearchConfidenceInterval && !bTraceErrorProjection && !bInMonteCarloProc &&
      !problem.covarFile.empty())
    writeCurvatureRows(problem, lm, result, alpha);
  return true;
}

bool SimplMLOptimizeConstrained(const AnalysisProblem& problem, int nparsall, float* pfparsall,
                                int nfloat, float* pfparsfloat, int nconstrained,
                                float* pfparsconstrained, int* piconstrainedpositions) {
  auto current = [&] {
    // Taken from the model as the stage left it; without the callback the vector is merged and
    // evaluated instead.
    if (problem.reducedChiSquare) return problem.reducedChiSquare();
    Vec v(pfparsall, pfparsall + nparsall + 1);
    ConstrainOptiPars(nparsall, v.data(), nfloat, pfparsfloat, nconstrained, pfparsconstrained,
                      piconstrainedpositions);
    return static_cast<double>(problem.objective(v.data()));
  };
  auto simplexStage = [&](double& s) {
    bInSimplexConstr = true;
    bool ok = SimplOptimizeConstrained(problem, nparsall, pfparsall, nfloat, pfparsfloat,
                                       nconstrained, pfparsconstrained, piconstrainedpositions);
    s = current();
    bInSimplexConstr = false;
    return ok;
  };
  auto mlStage = [&](double& mres) {
    bInMLOptimConstr = true;
    bool ok = MLOptimizeConstrained(problem, nparsall, pfparsall, nfloat, pfparsfloat,
                                    nconstrained, pfparsconstrained, piconstrainedpositions);
    mres = current();
    bInMLOptimConstr = false;
    return ok;
  };
  double S = 0, M = 0;
  bool sok = true;
  if (bAUTOCONSTRAINEDFITWITHSIMPLEX) sok = simplexStage(S);
  bool mok = mlStage(M);
  if (bAUTOCONSTRAINEDFITWITHSIMPLEX && bAUTOCONSTRAINEDFITALTERNATE) {
    double d = std::fabs(M - S);
    // Another round is run while the two stages disagree by more than 1e-5 of the chi-square: 1.20
    // and 1.10 give 0.09. It ends when either stage fails to get below M or the gap stops
    // shrinking, and after ten rounds at the latest.
    for (int cycle = 0; cycle < 10 && M > 0 && d / M > 1e-5 && !bSTOPSUBDIMSEARCH; ++cycle) {
      double S2 = 0, M2 = 0;
      sok = simplexStage(S2);
      if (S2 >= M) break;
      mok = mlStage(M2);
      double d2 = std::fabs(M2 - S2);
      if (d2 >= d || M2 >= M) break;
      M = M2;
      d = d2;
    }
  }
  return sok && mok;
}

bool SimplMLOptimize(const AnalysisProblem& problem) {
  int n = problem.n;
  if (n <= 0) return true;
  Vec all(n + 1);
  problem.pack(all.data());
  int pos[3] = {0, 0, 0};
  float con[3] = {0, 0, 0};
  // The same array serves as full and floated vector, which works because nothing is fixed and the
  // two are identical. The array is dropped afterwards; the fit stays in the model.
  return SimplMLOptimizeConstrained(problem, n, all.data(), n, all.data(), 0, con, pos);
}
