// Double-precision NNLS on normal equations (Lawson and Hanson, "Solving Least Squares
// Problems", 1974, ch. 23) with Cholesky solves of the passive subsystem, the factor updated
// as unknowns enter and leave, an outer pass limit of n² and reported pass counts. The
// caller's work arrays serve the unconstrained fallback.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "kit/linsolve.h"
#include "kit/nnls_chol.h"
#include "kit/nnls_step.h"
#include "kit/winutil.h"
#include "platform/threads.h"

namespace {

// An unknown enters only when its gradient exceeds the rounding of its computation.
const double kGradientTol = 16.0 * DBL_EPSILON;
// Pivot of an entering unknown relative to its diagonal element below which its column lies
// in the span of the passive ones to working precision.
const double kPivotTol = 1e3 * DBL_EPSILON;

}  // namespace

double NNLSWork = 0;
double KeyPollWork = 2e7;

namespace {

class CholNNLSRun {
 public:
  CholNNLSRun(int n, int* pset, double* x, double* w, double* b, double** A, double* testb,
              double** testmatrix, double* z, double* cholsol, double* choldiag)
      : n_(n), pset_(pset), x_(x), w_(w), b_(b), A_(A), testb_(testb), tm_(testmatrix), z_(z),
        cholsol_(cholsol), choldiag_(choldiag), mag_(n + 1, 0.0), chol_(n) {}

  bool Run(double itmax, double* count) {
    for (int i = 1; i <= n_; ++i) {
      pset_[i] = 0;
      x_[i] = 0.0;
    }
    std::vector<int> excluded(n_ + 1, 0);
    dependent_.assign(n_ + 1, 0);
    double f = 0.0;  // objective ½xᵀAx − bᵀx of the current iterate
    // A pass costs some n·k operations, its inner loop up to n solves of the passive block, and
    // a solve up to n² passes: a key ends it at the current iterate, which is feasible.
    for (;;) {
      if (KeyStops(0)) return true;
      *count += 1;
      ComputeGradient();
      const std::vector<double> feasible(x_, x_ + n_ + 1);
      const std::vector<int> passiveBefore(pset_, pset_ + n_ + 1);
      // The entering unknown: the next by gradient whose column the passive ones do not
      // represent already (the iterate, and so the gradient, is the same for each tried).
      int t = 0;
      for (;;) {
        t = MostPositiveFreeGradient(excluded);
        if (t == 0) return true;
        if (*count > itmax) return IterationLimit();
        KeyStops(Squared(chol_.Size()));
        const PassiveCholesky::AddResult added = chol_.Add(A_, t, kPivotTol);
        if (added == PassiveCholesky::INDEFINITE) {
          ErrorMessage("matrix not positive definite in NNLS", 0);
          return UnconstrainedSolve();
        }
        if (added == PassiveCholesky::ADDED) break;
        // It adds nothing the passive unknowns cannot represent, nor will it while they stay:
        // it is tried again only once one of them has left.
        dependent_[t] = 1;
      }
      pset_[t] = 1;
      bool firstTrial = true;
      for (int inner = 0;; ++inner) {
        if (inner > n_) return IterationLimit();  // finite precision cycling
        if (KeyStops(Squared(chol_.Size()) + n_)) return true;
        chol_.Solve(b_, z_, n_);
        if (firstTrial) {
          firstTrial = false;
          if (z_[t] <= 0.0) {  // round-off: t cannot enter after all
            chol_.Remove(t);
            pset_[t] = 0;
            w_[t] = 0.0;
            excluded[t] = 1;
            break;
          }
        }
        if (NoPassiveNegative()) {
          for (int i = 1; i <= n_; ++i) x_[i] = z_[i];
          break;
        }
        StepTowardTrial();
      }
      if (!pset_[t]) continue;
      // The objective falls with every pass in exact arithmetic; a pass that does not lower
      // it is round-off, and its entering unknown is kept out until the iterate moves.
      const double fnew = Objective();
      if (!(fnew < f)) {
        for (int i = 1; i <= n_; ++i) {
          x_[i] = feasible[i];
          pset_[i] = passiveBefore[i];
        }
        Refactor();
        excluded[t] = 1;
        continue;
      }
      f = fnew;
      std::fill(excluded.begin(), excluded.end(), 0);
    }
  }

 private:
  static double Squared(int k) { return static_cast<double>(k) * k; }

  // Counts `work` multiply-adds about to be done and, on the user-interface thread, reads the
  // keyboard whenever KeyPollWork of them were counted since the last read (the first call of
  // a solve reads it): true once a key was read, which ends the solve at its next check. On a
  // worker thread the keyboard is not read.
  bool KeyStops(double work) {
    NNLSWork += work;
    if (!ui_ || stopped_) return stopped_;
    pending_ += work;
    if (pending_ >= KeyPollWork) {
      pending_ = 0;
      if (WinKbHit()) stopped_ = BKBINTERRUPT = true;
    }
    return stopped_;
  }

  // w = b − Ax over the unknowns that are not 0 (the passive ones), in the order of their
  // index: the terms of the others are 0, and a distribution of thousands of nodes has few
  // passive ones, so a pass costs n·k multiply-adds, not n².
  void ComputeGradient() {
    nonzero_.clear();
    for (int l = 1; l <= n_; ++l)
      if (x_[l] != 0.0) nonzero_.push_back(l);
    KeyStops(static_cast<double>(n_) * (nonzero_.size() + 1));
    for (int i = 1; i <= n_; ++i) {
      const double* row = A_[i];
      double s = b_[i], mag = std::fabs(b_[i]);
      for (int l : nonzero_) {
        double term = row[l] * x_[l];
        s -= term;
        mag += std::fabs(term);
      }
      w_[i] = s;
      mag_[i] = mag;
    }
  }

  double Objective() {
    KeyStops(static_cast<double>(n_) * chol_.Size());
    double f = 0.0;
    for (int i = 1; i <= n_; ++i) {
      if (x_[i] == 0.0) continue;
      double ax = 0.0;
      for (int l = 1; l <= n_; ++l) ax += A_[i][l] * x_[l];
      f += x_[i] * (0.5 * ax - b_[i]);
    }
    return f;
  }

  // The free, not excluded index whose gradient exceeds both 1e-10 and the rounding of its
  // own computation, the largest first (lowest index on ties), or 0.
  int MostPositiveFreeGradient(const std::vector<int>& excluded) const {
    int t = 0;
    for (int i = 1; i <= n_; ++i)
      if (!pset_[i] && !excluded[i] && !dependent_[i] && w_[i] > 1e-10 && w_[i] > kGradientTol * mag_[i] &&
          (t == 0 || w_[i] > w_[t]))
        t = i;
    return t;
  }

  // An unknown left the passive set: the columns it helped represent may be needed again.
  void PassiveLost() { std::fill(dependent_.begin(), dependent_.end(), 0); }

  void Refactor() {
    PassiveLost();
    chol_.Clear();
    for (int i = 1; i <= n_; ++i) {
      if (!pset_[i]) continue;
      KeyStops(Squared(chol_.Size()));
      if (chol_.Add(A_, i, kPivotTol) != PassiveCholesky::ADDED) pset_[i] = 0;
    }
  }

  bool NoPassiveNegative() const {
    for (int i = 1; i <= n_; ++i)
      if (pset_[i] && z_[i] < 0.0) return false;
    return true;
  }

  // Steps towards the trial and drops from the factor every index that left the passive set.
  void StepTowardTrial() {
    std::vector<int> before(pset_, pset_ + n_ + 1);
    NNLSStepTowardTrial(n_, pset_, x_, z_);
    for (int i = 1; i <= n_; ++i)
      if (before[i] && !pset_[i]) {
        KeyStops(Squared(chol_.Size()));
        chol_.Remove(i);
        PassiveLost();
      }
  }

  // The full system without constraints; true when its Cholesky route succeeded.
  bool UnconstrainedSolve() {
    for (int i = 1; i <= n_; ++i) {
      testb_[i] = b_[i];
      for (int j = 1; j <= n_; ++j) tm_[i][j] = A_[i][j];
    }
    return CholeskySolveNormalSystem(tm_, testb_, n_, x_, choldiag_, false);
  }

  bool IterationLimit() {
    ErrorMessage("max #iteration exceeded in NNLS", 0);
    UnconstrainedSolve();
    for (int i = 1; i <= n_; ++i)
      if (x_[i] < 0.0) x_[i] = 0.0;
    return false;
  }

  int n_;
  int* pset_;
  double *x_, *w_, *b_;
  double** A_;
  double* testb_;
  double** tm_;
  double *z_, *cholsol_, *choldiag_;
  std::vector<double> mag_;  // magnitude of the terms of each gradient
  std::vector<int> nonzero_;  // the unknowns not 0 when the gradient was last computed
  std::vector<int> dependent_;  // columns the passive ones represent (since none left)
  PassiveCholesky chol_;
  const bool ui_ = plat::OnUiThread();
  double pending_ = KeyPollWork;  // multiply-adds since the keyboard was last read
  bool stopped_ = false;            // a key was read
};

}  // namespace

bool CholNNLS(int nrows, int* pset, double* solution, double* gradient, double* inhomo,
              double** matrix, double* testb, double** testmatrix, double* testsol,
              double* cholsol, double* choldiag, double* pitmaxloc, double* pcountiterationsloc) {
  double itmax = double(nrows) * double(nrows);
  double count = 0;
  CholNNLSRun run(nrows, pset, solution, gradient, inhomo, matrix, testb, testmatrix, testsol,
                  cholsol, choldiag);
  bool ok = run.Run(itmax, &count);
  if (pitmaxloc) *pitmaxloc = itmax;
  if (pcountiterationsloc) *pcountiterationsloc = count;
  return ok;
}
