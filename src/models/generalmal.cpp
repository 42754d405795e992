// General mass-action-law solver: damped Newton on ln(free/target); where it cannot finish, a
// Nelder-Mead simplex with a good-guess start, restarts, continuation from dilute solution and
// removal of absent components.
#include "models/generalmal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "models/simplexsteps.h"

double MassActionTotConcTolerance = 1e-6;
double MassActionSimplexIniRandFact = 0.01;
double MassActionGoodGuessThreshold = 0.5;

namespace {

// The simplex spread draws normal deviates (polar method) from the kit's combined generator,
// one instance per thread so that worker threads never share generator state. Every solve
// starts it again from the run's seed (GetSeed, or the seed MassActionSetRandomSeed gave this
// thread), so a solve's result depends only on its inputs: not on the solves the thread did
// before, nor on which thread does it.
struct SpreadGenerator {
  GaussianStream stream;
  bool seedGiven = false;  // MassActionSetRandomSeed's seed, while the kit's seed stays
  std::uint32_t seed = 0;
  unsigned int epoch = 0;  // SeedEpoch() when given
};
thread_local SpreadGenerator tSpread;

void RestartSpread() {
  SpreadGenerator& g = tSpread;
  if (g.seedGiven && g.epoch != SeedEpoch()) g.seedGiven = false;
  g.stream.Restart(g.seedGiven ? g.seed : GetSeed());
}

double SpreadDeviate(double sigma) { return tSpread.stream.Next(sigma); }

constexpr double kDefectFloor = 1e-10;   // keeps every simplex value positive
constexpr double kUndefinedDefect = 1e300;  // a point whose totals overflow: a rejected step
constexpr int kMaxEvaluations = 100000;
constexpr int kContinuationSteps = 100;
constexpr int kMaxRestarts = 10;
// Each continuation level starts a thousand times more dilute; 40 levels reach 1e-120 of the
// targets. The budget bounds the whole tree of nested solves of one call.
constexpr int kMaxContinuationDepth = 40;
constexpr int kSolveBudget = 5000;

struct Model {
  int ncomps, nspecs;
  double* pKas;
  double** ppStoichMat;
};

}  // namespace

void MassActionSetRandomSeed(unsigned long seed) {
  tSpread.seedGiven = true;
  tSpread.seed = std::uint32_t(seed);
  tSpread.epoch = SeedEpoch();
}

bool CalculateTotalConsFromFreeSpecies(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                                       double* pinputfreespecies, double* poutputtotconcs,
                                       double* poutputallspecies) {
  for (int c = 1; c <= ncomps; ++c) poutputtotconcs[c] = 0.0;
  for (int s = 1; s <= nspecs; ++s) {
    double v;
    if (s <= ncomps) {
      v = pinputfreespecies[s];
    } else {
      v = pKas[s];
      for (int c = 1; c <= ncomps; ++c) {
        double st = ppStoichMat[c][s];
        if (st > 0.0) {
          double f = pinputfreespecies[c];
          if (!(f > 0.0)) {
            v = 0.0;
            break;
          }
          v *= (st == 1.0) ? f : std::pow(f, st);
        }
      }
    }
    if (poutputallspecies) poutputallspecies[s] = v;
    for (int c = 1; c <= ncomps; ++c) {
      double st = ppStoichMat[c][s];
      if (st != 0.0) poutputtotconcs[c] += st * v;
    }
  }
  return true;
}

bool TestMassActionTotConcOK(int ncomps, double* testconcs, double* targetconcs) {
  double worst = 0.0;
  for (int c = 1; c <= ncomps; ++c) {
    double dev = std::fabs(testconcs[c] - targetconcs[c]) / targetconcs[c];
    if (!(dev <= worst)) worst = dev;  // a NaN deviation counts as the worst
  }
  return worst <= MassActionTotConcTolerance;
}

double Massdefect(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                  double* pinputlogscaled, double* pdiff, double* psign, double* ptargettotconcs,
                  double* poutputtotconcs, double* poutputallspecies) {
  for (int c = 1; c <= ncomps; ++c)
    poutputallspecies[c] = (std::exp(psign[c] * pinputlogscaled[c]) + pdiff[c]) * ptargettotconcs[c];
  CalculateTotalConsFromFreeSpecies(ncomps, nspecs, pKas, ppStoichMat, poutputallspecies,
                                    poutputtotconcs, poutputallspecies);
  double d = kDefectFloor;
  for (int c = 1; c <= ncomps; ++c) {
    double rel = (ptargettotconcs[c] - poutputtotconcs[c]) / ptargettotconcs[c];
    d += rel * rel;
  }
  return std::isfinite(d) ? d : kUndefinedDefect;
}

double MALawamotry(double** p, double* y, double* psum, int ndim, int ncomps, int nspecs,
                   double* pKas, double** ppStoichMat, double* pdiff, double* psign,
                   double* ptargettotconcs, double* poutputtotconcs, double* poutputallspecies,
                   int ihi, double fac, double* ptry) {
  double fac1 = (1.0 - fac) / ndim;
  double fac2 = fac1 - fac;
  for (int j = 1; j <= ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
  double ytry = Massdefect(ncomps, nspecs, pKas, ppStoichMat, ptry, pdiff, psign, ptargettotconcs,
                           poutputtotconcs, poutputallspecies);
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    for (int j = 1; j <= ndim; ++j) {
      psum[j] += ptry[j] - p[ihi][j];
      p[ihi][j] = ptry[j];
    }
  }
  return ytry;
}

void MALawSimplexMin(double** p, double* y, int ndim, float ftol, int ncomps, int nspecs,
                     double* pKas, double** ppStoichMat, double* pdiff, double* psign,
                     double* ptargettotconcs, double* poutputtotconcs, double* poutputallspecies,
                     int* nfunk) {
  const int mpts = ndim + 1;
  std::vector<double> psumStore(ndim + 1), ptryStore(ndim + 1);
  double* psum = psumStore.data();
  double* ptry = ptryStore.data();
  auto tryStep = [&](int ihi, double fac) {
    return MALawamotry(p, y, psum, ndim, ncomps, nspecs, pKas, ppStoichMat, pdiff, psign,
                       ptargettotconcs, poutputtotconcs, poutputallspecies, ihi, fac, ptry);
  };
  *nfunk = 0;
  SimplexVertexSum(p, ndim, psum);
  for (;;) {
    int ilo, ihi, inhi;
    SimplexRank(y, mpts, &ilo, &ihi, &inhi);
    double denom = std::fabs(y[ihi]) + std::fabs(y[ilo]);
    // Undefined values (every vertex overflowed or met an undefined constant) end the search.
    if (denom == 0.0 || std::isnan(denom) || y[ilo] >= kUndefinedDefect) {
      CountedErrorMessage(&MALErrorCount, MALMaxErrorCount,
                          bInOptimization ? "Errors in Mass Action Law Nelder-Mead"
                                          : "Error in Mass Action Law Nelder-Mead");
      return;
    }
    double rtol = 2.0 * std::fabs(y[ihi] - y[ilo]) / denom;
    if (rtol < ftol) {
      std::swap(y[1], y[ilo]);
      for (int j = 1; j <= ndim; ++j) std::swap(p[1][j], p[ilo][j]);
      return;
    }
    if (*nfunk >= kMaxEvaluations) {
      CountedErrorMessage(&MALErrorCount, MALMaxErrorCount, "Mass Action Law Nelder-Mead not converged");
      return;
    }
    *nfunk += 2;
    double ytry = tryStep(ihi, -1.0);
    if (ytry <= y[ilo]) {
      tryStep(ihi, 2.0);
    } else if (ytry >= y[inhi]) {
      double ysave = y[ihi];
      ytry = tryStep(ihi, 0.5);
      if (ytry >= ysave) {
        SimplexShrink(p, y, psum, ndim, ilo, [&](double* vertex) {
          return Massdefect(ncomps, nspecs, pKas, ppStoichMat, vertex, pdiff, psign,
                            ptargettotconcs, poutputtotconcs, poutputallspecies);
        });
        *nfunk += ndim;
      }
    } else {
      --*nfunk;
    }
  }
}

namespace {

bool Solve(const Model& m, double* species, double* totals, double* targets, double* guess,
           int depth, int* budget);

void ZeroOutputs(const Model& m, double* species, double* totals) {
  for (int s = 1; s <= m.nspecs; ++s) species[s] = 0.0;
  for (int c = 1; c <= m.ncomps; ++c) totals[c] = 0.0;
}

// A component with target 0 is removed with every species that contains it; the rest is
// solved as a smaller model and the removed entries come back as exact zeros.
bool SolveWithoutComponent(const Model& m, int z, double* species, double* totals,
                           double* targets, double* guess, int depth, int* budget) {
  std::vector<int> keptSpecies, keptComps;
  for (int s = 1; s <= m.nspecs; ++s)
    if (!(m.ppStoichMat[z][s] > 0.0)) keptSpecies.push_back(s);
  for (int c = 1; c <= m.ncomps; ++c)
    if (c != z) keptComps.push_back(c);
  const int nc = int(keptComps.size()), ns = int(keptSpecies.size());
  ZeroOutputs(m, species, totals);
  if (nc == 0) return true;
  std::vector<double> kas(ns + 1), tgt(nc + 1), gss(ns + 1), sp(ns + 1), tot(nc + 1);
  std::vector<double> rows((nc + 1) * (ns + 1));
  std::vector<double*> mat(nc + 1);
  for (int i = 1; i <= nc; ++i) {
    mat[i] = &rows[i * (ns + 1)];
    tgt[i] = targets[keptComps[i - 1]];
    for (int k = 1; k <= ns; ++k) mat[i][k] = m.ppStoichMat[keptComps[i - 1]][keptSpecies[k - 1]];
  }
  for (int k = 1; k <= ns; ++k) {
    kas[k] = m.pKas[keptSpecies[k - 1]];
    if (guess) gss[k] = guess[keptSpecies[k - 1]];
  }
  Model reduced{nc, ns, kas.data(), mat.data()};
  bool ok = Solve(reduced, sp.data(), tot.data(), tgt.data(), guess ? gss.data() : nullptr, depth,
                  budget);
  for (int k = 1; k <= ns; ++k) species[keptSpecies[k - 1]] = sp[k];
  for (int i = 1; i <= nc; ++i) totals[keptComps[i - 1]] = tot[i];
  return ok;
}

bool GuessIsGood(const Model& m, double* targets, double* guess) {
  std::vector<double> tot(m.ncomps + 1);
  CalculateTotalConsFromFreeSpecies(m.ncomps, m.nspecs, m.pKas, m.ppStoichMat, guess, tot.data(),
                                    nullptr);
  for (int c = 1; c <= m.ncomps; ++c)
    if (!(std::fabs(tot[c] - targets[c]) / targets[c] <= MassActionGoodGuessThreshold)) return false;
  return true;
}

// Continuation from dilute solution: solve at one thousandth of the mean target, then walk
// each target along a geometric path of 100 steps, each step starting from the last solution.
bool SolveByContinuation(const Model& m, double* species, double* totals, double* targets,
                         int depth, int* budget) {
  const int nc = m.ncomps;
  double mean = 0.0;
  for (int c = 1; c <= nc; ++c) mean += targets[c];
  double c0 = 0.001 * mean / nc;
  std::vector<double> stepTargets(nc + 1, c0), guess(m.nspecs + 1, 0.0), ratio(nc + 1);
  for (int c = 1; c <= nc; ++c) guess[c] = 0.5 * c0;
  if (!Solve(m, species, totals, stepTargets.data(), guess.data(), depth + 1, budget)) return false;
  for (int c = 1; c <= nc; ++c) ratio[c] = std::pow(c0 / targets[c], 1.0 / kContinuationSteps);
  for (int i = 1; i <= kContinuationSteps; ++i) {
    for (int c = 1; c <= nc; ++c)
      stepTargets[c] = i == kContinuationSteps ? targets[c] : c0 / std::pow(ratio[c], i);
    std::copy(species, species + m.nspecs + 1, guess.begin());
    if (!Solve(m, species, totals, stepTargets.data(), guess.data(), depth + 1, budget)) return false;
  }
  return TestMassActionTotConcOK(nc, totals, targets);
}

// Simplex from a starting point: spread around it, minimise, restart around the best vertex
// while the defect is above the tolerance.
bool SolveFromGuess(const Model& m, double* species, double* totals, double* targets,
                    double* guess) {
  const int n = m.ncomps;
  std::vector<double> freec(n + 1), x(n + 1), pdiff(n + 1, 0.0), psign(n + 1, 1.0);
  std::vector<double> work(m.nspecs + 1), tot(n + 1);
  for (int c = 1; c <= n; ++c) {
    double f = guess ? guess[c] : 0.5 * targets[c];
    if (f > targets[c]) f = 0.99 * targets[c];
    if (!(f > 0.0)) f = 0.01 * targets[c];  // negative (or zero: no logarithm) guesses
    freec[c] = f;
  }
  CalculateTotalConsFromFreeSpecies(n, m.nspecs, m.pKas, m.ppStoichMat, freec.data(), tot.data(),
                                    work.data());
  for (int c = 1; c <= n; ++c) {
    if (tot[c] > targets[c]) freec[c] /= tot[c] / targets[c];
    x[c] = std::log(freec[c] / targets[c]);
  }
  double** p = dmatrix(1, n + 1, 1, n);
  double* y = dvector(1, n + 1);
  auto defect = [&](double* point) {
    return Massdefect(n, m.nspecs, m.pKas, m.ppStoichMat, point, pdiff.data(), psign.data(),
                      targets, tot.data(), work.data());
  };
  for (int round = 0; round <= kMaxRestarts; ++round) {
    for (int j = 1; j <= n; ++j) p[1][j] = x[j];
    for (int i = 2; i <= n + 1; ++i)
      for (int j = 1; j <= n; ++j) p[i][j] = x[j] + SpreadDeviate(MassActionSimplexIniRandFact);
    for (int i = n + 1; i >= 1; --i) y[i] = defect(p[i]);
    int nfunk = 0;
    MALawSimplexMin(p, y, n, float(0.001 * MassActionTotConcTolerance), n, m.nspecs, m.pKas,
                    m.ppStoichMat, pdiff.data(), psign.data(), targets, tot.data(), work.data(),
                    &nfunk);
    int best = 1;
    for (int i = 2; i <= n + 1; ++i)
      if (y[i] < y[best]) best = i;
    for (int j = 1; j <= n; ++j) x[j] = p[best][j];
    double d = defect(x.data());
    // Converged, or nothing defined to restart from (the simplex has reported it).
    if (d < MassActionTotConcTolerance || d >= kUndefinedDefect) break;
  }
  free_dvector(y, 1, n + 1);
  free_dmatrix(p, 1, n + 1, 1, n);
  for (int c = 1; c <= n; ++c) freec[c] = targets[c] * std::exp(x[c]);
  CalculateTotalConsFromFreeSpecies(n, m.nspecs, m.pKas, m.ppStoichMat, freec.data(), totals, species);
  return TestMassActionTotConcOK(n, totals, targets);
}

// Damped Newton iteration on u_c = ln(free_c/target_c). The residual r_c = total_c(u) − target_c
// is the gradient of a convex function of u whose Hessian J = S·diag(species)·Sᵀ is symmetric
// positive definite, so each step solves J·δ = −r by Cholesky (after scaling J to unit diagonal)
// and is halved until the largest relative residual falls. Converges quadratically where the
// simplex creeps along narrow curved valleys of the defect (strongly cooperative complexes).
// Returns false, leaving the outputs to the caller, when a step cannot be made or the iteration
// cap is reached; models with negative stoichiometry or undefined constants are left to the
// simplex.
bool SolveByNewton(const Model& m, double* species, double* totals, double* targets,
                   double* guess) {
  const int n = m.ncomps, ns = m.nspecs;
  for (int s = n + 1; s <= ns; ++s) {
    if (!(m.pKas[s] >= 0.0) || !std::isfinite(m.pKas[s])) return false;
    for (int c = 1; c <= n; ++c)
      if (!(m.ppStoichMat[c][s] >= 0.0)) return false;
  }
  for (int s = 1; s <= n; ++s)
    for (int c = 1; c <= n; ++c)
      if (m.ppStoichMat[c][s] != (c == s ? 1.0 : 0.0)) return false;
  constexpr int kMaxIterations = 200;
  constexpr int kMaxHalvings = 60;
  constexpr double kConverged = 1e-13;  // largest relative residual
  constexpr double kMaxLogStep = 5.0;   // caps a step in any ln(free) at e^5
  std::vector<double> u(n + 1), trial(n + 1), freec(n + 1), r(n + 1), rTrial(n + 1), step(n + 1);
  std::vector<double> sp(ns + 1), spTrial(ns + 1), tot(n + 1), scale(n + 1);
  std::vector<double> J((n + 1) * (n + 1));
  auto at = [&](int i, int j) -> double& { return J[i * (n + 1) + j]; };
  for (int c = 1; c <= n; ++c) {
    double f = guess ? guess[c] : targets[c];
    if (!(f > 0.0) || f > targets[c]) f = targets[c];
    u[c] = std::log(f / targets[c]);
  }
  // Largest relative residual at u (infinite when undefined), filling species and totals.
  auto evaluate = [&](const std::vector<double>& x, double* spOut, double* res) {
    for (int c = 1; c <= n; ++c) freec[c] = targets[c] * std::exp(x[c]);
    CalculateTotalConsFromFreeSpecies(n, ns, m.pKas, m.ppStoichMat, freec.data(), tot.data(),
                                      spOut);
    double worst = 0.0;
    for (int c = 1; c <= n; ++c) {
      res[c] = (tot[c] - targets[c]) / targets[c];
      if (!(std::fabs(res[c]) <= worst)) worst = std::fabs(res[c]);
    }
    return std::isfinite(worst) ? worst : HUGE_VAL;
  };
  double norm = evaluate(u, sp.data(), r.data());
  if (!std::isfinite(norm)) return false;
  for (int it = 0; it < kMaxIterations && norm > kConverged; ++it) {
    // J_ij = Σ_s S_is S_js c_s / target_i (rows of the relative residual); symmetric after
    // scaling row i by target_i, which is the system solved: (T·J)·δ = −T·r.
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) {
        double v = 0.0;
        for (int s = 1; s <= ns; ++s) v += m.ppStoichMat[i][s] * m.ppStoichMat[j][s] * sp[s];
        at(i, j) = at(j, i) = v;
      }
    for (int i = 1; i <= n; ++i) {
      if (!(at(i, i) > 0.0) || !std::isfinite(at(i, i))) return false;
      scale[i] = 1.0 / std::sqrt(at(i, i));
    }
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) at(i, j) *= scale[i] * scale[j];
    // Cholesky of the unit-diagonal matrix, in place (lower triangle).
    for (int j = 1; j <= n; ++j) {
      double d = at(j, j);
      for (int k = 1; k < j; ++k) d -= at(j, k) * at(j, k);
      if (!(d > 1e-300)) return false;
      d = std::sqrt(d);
      at(j, j) = d;
      for (int i = j + 1; i <= n; ++i) {
        double v = at(i, j);
        for (int k = 1; k < j; ++k) v -= at(i, k) * at(j, k);
        at(i, j) = v / d;
      }
    }
    for (int i = 1; i <= n; ++i) {  // forward: L·y = −scale·T·r
      double v = -scale[i] * r[i] * targets[i];
      for (int k = 1; k < i; ++k) v -= at(i, k) * step[k];
      step[i] = v / at(i, i);
    }
    for (int i = n; i >= 1; --i) {  // back: Lᵀ·z = y; δ = scale·z
      double v = step[i];
      for (int k = i + 1; k <= n; ++k) v -= at(k, i) * step[k];
      step[i] = v / at(i, i);
    }
    double longest = 0.0;
    for (int i = 1; i <= n; ++i) {
      step[i] *= scale[i];
      longest = std::max(longest, std::fabs(step[i]));
    }
    if (!std::isfinite(longest)) return false;
    double lambda = longest > kMaxLogStep ? kMaxLogStep / longest : 1.0;
    bool accepted = false;
    for (int h = 0; h < kMaxHalvings; ++h, lambda *= 0.5) {
      for (int i = 1; i <= n; ++i) trial[i] = u[i] + lambda * step[i];
      double tn = evaluate(trial, spTrial.data(), rTrial.data());
      if (tn < norm || (tn <= kConverged)) {
        u.swap(trial);
        sp.swap(spTrial);
        r.swap(rTrial);
        norm = tn;
        accepted = true;
        break;
      }
    }
    if (!accepted) break;
  }
  if (!(norm <= kConverged * 1e3)) return false;
  for (int c = 1; c <= n; ++c) freec[c] = targets[c] * std::exp(u[c]);
  CalculateTotalConsFromFreeSpecies(n, ns, m.pKas, m.ppStoichMat, freec.data(), totals, species);
  return true;
}

bool Solve(const Model& m, double* species, double* totals, double* targets, double* guess,
           int depth, int* budget) {
  for (int c = 1; c <= m.ncomps; ++c) {
    if (!(targets[c] >= 0.0)) {  // negative or undefined target: defined zeros, failure
      ZeroOutputs(m, species, totals);
      return false;
    }
  }
  if (m.ncomps <= 0) {
    for (int s = 1; s <= m.nspecs; ++s) species[s] = 0.0;
    return true;
  }
  for (int c = 1; c <= m.ncomps; ++c)
    if (targets[c] == 0.0) return SolveWithoutComponent(m, c, species, totals, targets, guess, depth, budget);
  if (--*budget < 0) {
    ZeroOutputs(m, species, totals);
    return false;
  }
  if (SolveByNewton(m, species, totals, targets, guess))
    return TestMassActionTotConcOK(m.ncomps, totals, targets);
  bool good = guess && GuessIsGood(m, targets, guess);
  if (!good && depth < kMaxContinuationDepth)
    return SolveByContinuation(m, species, totals, targets, depth, budget);
  return SolveFromGuess(m, species, totals, targets, guess);
}

}  // namespace

bool GeneralMassActionLaw(int ncomps, int nspecs, double* pKas, double** ppStoichMat,
                          double* pfinalspeciesconcs, double* pfinaltotconcs,
                          double* ptargettotconcs, double* pguessspecies,
                          [[maybe_unused]] bool bloopcountreset) {
  Model m{ncomps, nspecs, pKas, ppStoichMat};
  int budget = kSolveBudget;
  RestartSpread();
  return Solve(m, pfinalspeciesconcs, pfinaltotconcs, ptargettotconcs, pguessspecies, 0, &budget);
}
