// Non-negative least squares on normal equations: the active-set method of Lawson and Hanson
// ("Solving Least Squares Problems", 1974, ch. 23), with Cholesky solves of the passive
// subsystem. Matrix, right-hand side and solution are single precision; the passive factor,
// updated as unknowns enter and leave, and the gradients are accumulated in double.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "kit/linsolve.h"
#include "kit/nnls_chol.h"
#include "kit/nnls_step.h"
#include "kit/nrutil.h"

namespace {

// Gradient test: an unknown enters only when its gradient exceeds the rounding of its own
// computation (the sum of the magnitudes of its terms, times a few float epsilons), so that
// round-off does not readmit unknowns that have just left.
const double kGradientTol = 16.0 * FLT_EPSILON;
// Pivot test of an entering unknown, relative to its diagonal element: below it the unknown's
// column lies in the span of the passive ones to float precision.
const double kPivotTol = 100.0 * FLT_EPSILON;

class NormalNNLS {
 public:
  NormalNNLS(float** a, float* b, int n)
      : a_(a), b_(b), n_(n), passive_(idx(n), 0), excluded_(idx(n), 0), w_(idx(n), 0.0),
        x_(idx(n), 0.0f), z_(idx(n), 0.0f), chol_(n) {}

  NNLSStatus Run(bool newmatrix, int maxPasses, int* passes) {
    *passes = 0;
    double f = 0.0;  // objective ½xᵀax − bᵀx of the current iterate
    for (;;) {
      ++*passes;
      ComputeGradient();
      int t = MostPositiveFreeGradient();
      if (t == 0) return Finish(NNLS_CONVERGED);
      if (*passes > maxPasses) return Finish(NNLS_PASS_LIMIT);
      const std::vector<float> feasible = x_;
      const std::vector<int> passiveBefore = passive_;
      PassiveCholesky::AddResult added = chol_.Add(a_, t, kPivotTol);
      if (added == PassiveCholesky::INDEFINITE) {
        SimpleSolveLinearSystem(a_, b_, n_, newmatrix);
        return NNLS_NOT_POSITIVE_DEFINITE;
      }
      if (added == PassiveCholesky::DEPENDENT) {
        excluded_[t] = 1;  // adds nothing the passive unknowns cannot represent
        continue;
      }
      passive_[t] = 1;
      bool firstTrial = true;
      bool stalled = false;
      // Inner loop: each step drops at least one index from the passive set, so more steps
      // than unknowns means finite precision is cycling (trial solutions that overflow, for
      // one): the pass is abandoned with the iterate it started from.
      for (int inner = 0;; ++inner) {
        if (inner > n_) {
          x_ = feasible;
          return Finish(NNLS_PASS_LIMIT);
        }
        chol_.Solve(b_, z_.data(), n_);
        if (firstTrial) {
          firstTrial = false;
          if (!(z_[t] > 0.0f)) {  // round-off: t cannot enter after all
            stalled = true;
            break;
          }
        }
        if (AllPassivePositive()) {
          x_ = z_;
          break;
        }
        StepTowardTrial();
      }
      // The objective falls with every pass in exact arithmetic; a pass that does not lower
      // it is round-off, and its entering unknown is kept out until the iterate moves.
      if (stalled) {
        chol_.Remove(t);
        passive_[t] = 0;
        excluded_[t] = 1;
        continue;
      }
      const double fnew = Objective();
      if (!(fnew < f)) {
        x_ = feasible;
        passive_ = passiveBefore;
        Refactor();
        excluded_[t] = 1;
        continue;
      }
      f = fnew;
      std::fill(excluded_.begin(), excluded_.end(), 0);
    }
  }

 private:
  static std::size_t idx(int n) { return static_cast<std::size_t>(n > 0 ? n : 0) + 1; }

  void ComputeGradient() {
    for (int i = 1; i <= n_; ++i) {
      double s = b_[i], mag = std::fabs(static_cast<double>(b_[i]));
      for (int l = 1; l <= n_; ++l) {
        double term = static_cast<double>(a_[i][l]) * x_[l];
        s -= term;
        mag += std::fabs(term);
      }
      w_[i] = s - kGradientTol * mag;  // positive only beyond its rounding
    }
  }

  double Objective() const {
    double f = 0.0;
    for (int i = 1; i <= n_; ++i) {
      if (x_[i] == 0.0f) continue;
      double ax = 0.0;
      for (int l = 1; l <= n_; ++l) ax += static_cast<double>(a_[i][l]) * x_[l];
      f += x_[i] * (0.5 * ax - b_[i]);
    }
    return f;
  }

  // The free, not excluded index with the largest positive gradient (lowest on ties), or 0.
  int MostPositiveFreeGradient() const {
    int t = 0;
    for (int i = 1; i <= n_; ++i)
      if (!passive_[i] && !excluded_[i] && w_[i] > 0.0 && (t == 0 || w_[i] > w_[t])) t = i;
    return t;
  }

  // The factor of the passive set anew (after a pass was undone).
  void Refactor() {
    chol_.Clear();
    for (int i = 1; i <= n_; ++i)
      if (passive_[i] && chol_.Add(a_, i, kPivotTol) != PassiveCholesky::ADDED) passive_[i] = 0;
  }

  bool AllPassivePositive() const {
    for (int i = 1; i <= n_; ++i)
      if (passive_[i] && !(z_[i] > 0.0f)) return false;
    return true;
  }

  // Steps towards the trial and drops from the factor every index that left the passive set.
  void StepTowardTrial() {
    std::vector<int> before = passive_;
    NNLSStepTowardTrial(n_, passive_.data(), x_.data(), z_.data());
    for (int i = 1; i <= n_; ++i)
      if (before[i] && !passive_[i]) chol_.Remove(i);
  }

  NNLSStatus Finish(NNLSStatus status) {
    for (int i = 1; i <= n_; ++i) b_[i] = x_[i];
    return status;
  }

  float** a_;
  float* b_;
  int n_;
  std::vector<int> passive_, excluded_;
  std::vector<double> w_;
  std::vector<float> x_, z_;
  PassiveCholesky chol_;
};

}  // namespace

NNLSStatus NNLSSolveNormalSystem(float** a, float* b, int n, bool newmatrix, NNLSReport* report) {
  int maxPasses = report && report->maxPasses > 0 ? report->maxPasses : n * n;
  int passes = 0;
  NNLSStatus status = NNLS_CONVERGED;
  if (n > 0) {
    NormalNNLS solver(a, b, n);
    status = solver.Run(newmatrix, maxPasses, &passes);
  }
  if (report) {
    report->passes = passes;
    report->status = status;
  }
  return status;
}
