// Double-precision NNLS on normal equations (Lawson and Hanson, "Solving Least Squares
// Problems", 1974, ch. 23) with Cholesky solves of the passive subsystem in caller-supplied
// work arrays, an outer pass limit of n² and reported pass counts.
#include <cmath>

#include "kit/linsolve.h"
#include "kit/nnls_step.h"
#include "kit/winutil.h"

namespace {

class CholNNLSRun {
 public:
  CholNNLSRun(int n, int* pset, double* x, double* w, double* b, double** A, double* testb,
              double** testmatrix, double* z, double* cholsol, double* choldiag)
      : n_(n), pset_(pset), x_(x), w_(w), b_(b), A_(A), testb_(testb), tm_(testmatrix), z_(z),
        cholsol_(cholsol), choldiag_(choldiag) {}

  bool Run(double itmax, double* count) {
    for (int i = 1; i <= n_; ++i) {
      pset_[i] = 0;
      x_[i] = 0.0;
    }
    for (;;) {
      *count += 1;
      ComputeGradient();
      int t = MostPositiveFreeGradient();
      if (t == 0) return true;
      if (*count > itmax) return IterationLimit();
      pset_[t] = 1;
      bool firstTrial = true;
      for (int inner = 0;; ++inner) {
        if (inner > n_) return IterationLimit();  // finite precision cycling
        if (!SolvePassive()) {
          ErrorMessage("matrix not positive definite in NNLS", 0);
          return UnconstrainedSolve();
        }
        if (firstTrial) {
          firstTrial = false;
          if (z_[t] <= 0.0) {
            w_[t] = 0.0;
            break;
          }
        }
        if (NoPassiveNegative()) {
          for (int i = 1; i <= n_; ++i) x_[i] = z_[i];
          break;
        }
        StepTowardTrial();
      }
    }
  }

 private:
  void ComputeGradient() {
    for (int i = 1; i <= n_; ++i) {
      double s = b_[i];
      for (int l = 1; l <= n_; ++l) s -= A_[i][l] * x_[l];
      w_[i] = s;
    }
  }

  int MostPositiveFreeGradient() const {
    int t = 0;
    for (int i = 1; i <= n_; ++i)
      if (!pset_[i] && w_[i] > 1e-10 && (t == 0 || w_[i] > w_[t])) t = i;
    return t;
  }

  bool SolvePassive() {
    int k = 0;
    for (int i = 1; i <= n_; ++i) {
      testb_[i] = 0.0;
      cholsol_[i] = 0.0;
      for (int j = 1; j <= n_; ++j) tm_[i][j] = 0.0;
    }
    for (int i = 1; i <= n_; ++i) {
      if (!pset_[i]) continue;
      ++k;
      testb_[k] = b_[i];
      int c = 0;
      for (int j = 1; j <= n_; ++j)
        if (pset_[j]) tm_[k][++c] = A_[i][j];
    }
    if (!choldc(tm_, k, choldiag_)) return false;
    cholsl(tm_, k, choldiag_, testb_, cholsol_);
    int r = 0;
    for (int i = 1; i <= n_; ++i) z_[i] = pset_[i] ? cholsol_[++r] : 0.0;
    return true;
  }

  bool NoPassiveNegative() const {
    for (int i = 1; i <= n_; ++i)
      if (pset_[i] && z_[i] < 0.0) return false;
    return true;
  }

  void StepTowardTrial() { NNLSStepTowardTrial(n_, pset_, x_, z_); }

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
