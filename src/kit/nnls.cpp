// Non-negative least squares on normal equations: the active-set method of Lawson and Hanson
// ("Solving Least Squares Problems", 1974, ch. 23), with Cholesky solves of the passive
// subsystem. Single precision throughout.
#include <cmath>
#include <vector>

#include "kit/linsolve.h"
#include "kit/nnls_step.h"
#include "kit/nrutil.h"

namespace {

class NormalNNLS {
 public:
  NormalNNLS(float** a, float* b, int n)
      : a_(a), b_(b), n_(n), passive_(idx(n), 0), w_(idx(n), 0.0f), x_(idx(n), 0.0f),
        z_(idx(n), 0.0f), red_(n > 0 ? matrix(1, n, 1, n) : nullptr), rb_(idx(n), 0.0f),
        diag_(idx(n), 0.0f), sol_(idx(n), 0.0f) {}
  ~NormalNNLS() {
    if (red_) free_matrix(red_, 1, n_, 1, n_);
  }
  NormalNNLS(const NormalNNLS&) = delete;
  NormalNNLS& operator=(const NormalNNLS&) = delete;

  NNLSStatus Run(bool newmatrix, int maxPasses, int* passes) {
    *passes = 0;
    for (;;) {
      ++*passes;
      ComputeGradient();
      int t = MostPositiveFreeGradient();
      if (t == 0) return Finish(NNLS_CONVERGED);
      if (*passes > maxPasses) return Finish(NNLS_PASS_LIMIT);
      passive_[t] = 1;
      const std::vector<float> feasible = x_;
      bool firstTrial = true;
      // Inner loop: each step drops at least one index from the passive set, so more steps
      // than unknowns means finite precision is cycling (trial solutions that overflow, for
      // one): the pass is abandoned with the iterate it started from.
      for (int inner = 0;; ++inner) {
        if (inner > n_) {
          x_ = feasible;
          return Finish(NNLS_PASS_LIMIT);
        }
        if (!SolvePassive()) {
          SimpleSolveLinearSystem(a_, b_, n_, newmatrix);
          return NNLS_NOT_POSITIVE_DEFINITE;
        }
        if (firstTrial) {
          firstTrial = false;
          if (z_[t] <= 0.0f) break;  // keep x; t stays passive
        }
        if (AllPassivePositive()) {
          x_ = z_;
          break;
        }
        StepTowardTrial();
      }
    }
  }

 private:
  static std::size_t idx(int n) { return static_cast<std::size_t>(n > 0 ? n : 0) + 1; }

  void ComputeGradient() {
    for (int i = 1; i <= n_; ++i) {
      float s = b_[i];
      for (int l = 1; l <= n_; ++l) s -= a_[i][l] * x_[l];
      w_[i] = s;
    }
  }

  // The free index with the largest positive gradient (lowest index on ties), or 0.
  int MostPositiveFreeGradient() const {
    int t = 0;
    for (int i = 1; i <= n_; ++i)
      if (!passive_[i] && w_[i] > 0.0f && (t == 0 || w_[i] > w_[t])) t = i;
    return t;
  }

  // Cholesky solve of the passive rows and columns; z receives the trial solution.
  bool SolvePassive() {
    int k = 0;
    std::vector<int> rows;
    for (int i = 1; i <= n_; ++i)
      if (passive_[i]) rows.push_back(i);
    k = static_cast<int>(rows.size());
    for (int r = 1; r <= k; ++r) {
      rb_[r] = b_[rows[r - 1]];
      for (int c = 1; c <= k; ++c) red_[r][c] = a_[rows[r - 1]][rows[c - 1]];
    }
    if (!choldc(red_, k, diag_.data())) return false;
    cholsl(red_, k, diag_.data(), rb_.data(), sol_.data());
    for (int i = 1; i <= n_; ++i) z_[i] = 0.0f;
    for (int r = 1; r <= k; ++r) z_[rows[r - 1]] = sol_[r];
    return true;
  }

  bool AllPassivePositive() const {
    for (int i = 1; i <= n_; ++i)
      if (passive_[i] && !(z_[i] > 0.0f)) return false;
    return true;
  }

  void StepTowardTrial() { NNLSStepTowardTrial(n_, passive_.data(), x_.data(), z_.data()); }

  NNLSStatus Finish(NNLSStatus status) {
    for (int i = 1; i <= n_; ++i) b_[i] = x_[i];
    return status;
  }

  float** a_;
  float* b_;
  int n_;
  std::vector<int> passive_;
  std::vector<float> w_, x_, z_;
  float** red_;
  std::vector<float> rb_, diag_, sol_;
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
