// LU (Crout, Numerical Recipes ch. 2.3) and Cholesky (ch. 2.9) on 1-based matrices.
#include "kit/linsolve.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kit/nrutil.h"

namespace {

template <typename T> constexpr T kTiny = T(0);
template <> constexpr float kTiny<float> = 1.0e-20f;
template <> constexpr double kTiny<double> = 1.0e-100;

// Factors a in place: U on and above the diagonal, L below it with its unit diagonal not stored.
// indx[j] records the row exchanged with row j, and d ends as 1 or -1 for an even or odd number of
// exchanges.
template <typename T>
void ludcmpT(T** a, int n, int* indx, T* d) {
  std::vector<T> vv(static_cast<std::size_t>(n) + 1);
  *d = 1;
  for (int i = 1; i <= n; ++i) {
    T big = 0;
    for (int j = 1; j <= n; ++j) {
      T temp = std::fabs(a[i][j]);
      if (temp > big) big = temp;
    }
    if (big == 0) nrerror("Singular matrix in routine ludcmp");
    // Scaling each row by its largest element makes the pivot choice independent of the units of
    // the equations.
    vv[i] = T(1) / big;
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      T sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    T big = 0;
    // Starts at j so that a column of NaN, for which the comparison below is false throughout,
    // still leaves a valid row index.
    int imax = j;
    for (int i = j; i <= n; ++i) {
      T sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      T dum = vv[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) std::swap(a[imax][k], a[j][k]);
      *d = -(*d);
      // Only one direction is copied: the scale of the row now at j is not read again.
      vv[imax] = vv[j];
    }
    indx[j] = imax;
    if (a[j][j] == 0) a[j][j] = kTiny<T>;
    if (j != n) {
      T dum = T(1) / a[j][j];
      for (int i = j + 1; i <= n; ++i) a[i][j] *= dum;
    }
  }
}

// Needs a and indx as ludcmpT left them. Forward substitution applies the row exchanges as it
// goes; back substitution then runs from the last row up.
template <typename T>
void lubksbT(T** a, int n, int* indx, T* b) {
  int ii = 0;
  for (int i = 1; i <= n; ++i) {
    int ip = indx[i];
    T sum = b[ip];
    b[ip] = b[i];
    // ii is the first row with a non-zero right-hand side. For b = (0, 0, 5) without exchanges the
    // inner products of all three rows are skipped.
    if (ii) {
      for (int j = ii; j <= i - 1; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (int i = n; i >= 1; --i) {
    T sum = b[i];
    for (int j = i + 1; j <= n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

// A square 1-based work matrix released on every exit (nrerror unwinds through it).
template <typename T>
class WorkMatrix {
 public:
  explicit WorkMatrix(int n) : n_(n), m_(n > 0 ? allocate(n) : nullptr) {}
  ~WorkMatrix() {
    if (m_) release();
  }
  // A copy would hold the same pointer and free the matrix twice.
  WorkMatrix(const WorkMatrix&) = delete;
  WorkMatrix& operator=(const WorkMatrix&) = delete;
  T** get() const { return m_; }
  void CopyFrom(T** src) {
    // Copies row by row from column 1, so the source rows need not lie next to each other in
    // memory.
    for (int i = 1; i <= n_; ++i) std::memcpy(&m_[i][1], &src[i][1], sizeof(T) * n_);
  }

 private:
  static T** allocate(int n);
  void release();
  int n_;
  T** m_;
};
template <> float** WorkMatrix<float>::allocate(int n) { return matrix(1, n, 1, n); }
template <> double** WorkMatrix<double>::allocate(int n) { return dmatrix(1, n, 1, n); }
template <> void WorkMatrix<float>::release() { free_matrix(m_, 1, n_, 1, n_); }
template <> void WorkMatrix<double>::release() { free_dmatrix(m_, 1, n_, 1, n_); }

template <typename T>
void simpleSolveT(T** inputa, T* b, int n, bool newmatrix) {
  if (n <= 0) return;
  std::vector<int> indx(static_cast<std::size_t>(n) + 1);
  T d;
  if (newmatrix) {
    WorkMatrix<T> work(n);
    work.CopyFrom(inputa);
    ludcmpT(work.get(), n, indx.data(), &d);
    lubksbT(work.get(), n, indx.data(), b);
  } else {
    ludcmpT(inputa, n, indx.data(), &d);
    lubksbT(inputa, n, indx.data(), b);
  }
}

// Reads the upper triangle with the diagonal and writes only below it and into p. For rows (4, 2)
// and (2, 5), p[1] = 2, a[2][1] = 1 and p[2] = sqrt(5 - 1) = 2.
template <typename T>
bool choldcT(T** a, int n, T* p) {
  for (int i = 1; i <= n; ++i) {
    for (int j = i; j <= n; ++j) {
      T sum = a[i][j];
      for (int k = i - 1; k >= 1; --k) sum -= a[i][k] * a[j][k];
      if (i == j) {
        // Written as a negation so that NaN fails too. The diagonal comes first in each row, so
        // p[i] is set before the divisions that use it.
        if (!(sum > 0)) return false;
        p[i] = std::sqrt(sum);
      } else {
        a[j][i] = sum / p[i];
      }
    }
  }
  return true;
}

// Solves with L into x, then with its transpose in place, reading a[k][i] below the diagonal. With
// the factor p = (2, 2), a[2][1] = 1 and b = (8, 12), x is first (4, 4) and then (1, 2).
template <typename T>
void cholslT(T** a, int n, T* p, T* b, T* x) {
  for (int i = 1; i <= n; ++i) {
    T sum = b[i];
    for (int k = i - 1; k >= 1; --k) sum -= a[i][k] * x[k];
    x[i] = sum / p[i];
  }
  for (int i = n; i >= 1; --i) {
    T sum = x[i];
    for (int k = i + 1; k <= n; ++k) sum -= a[k][i] * x[k];
    x[i] = sum / p[i];
  }
}

}  // namespace

void ludcmp(float** a, int n, int* indx, float* d) { ludcmpT(a, n, indx, d); }
void ludcmp(double** a, int n, int* indx, double* d) { ludcmpT(a, n, indx, d); }
void lubksb(float** a, int n, int* indx, float* b) { lubksbT(a, n, indx, b); }
void lubksb(double** a, int n, int* indx, double* b) { lubksbT(a, n, indx, b); }
void SimpleSolveLinearSystem(float** inputa, float* b, int n, bool newmatrix) {
  simpleSolveT(inputa, b, n, newmatrix);
}
void SimpleSolveLinearSystem(double** inputa, double* b, int n, bool newmatrix) {
  simpleSolveT(inputa, b, n, newmatrix);
}
bool choldc(float** a, int n, float* p) { return choldcT(a, n, p); }
bool choldc(double** a, int n, double* p) { return choldcT(a, n, p); }
// The result is constantly true; a matrix that is not positive definite has to be caught from the
// result of choldc beforehand.
bool cholsl(float** a, int n, float* p, float* b, float* x) {
  cholslT(a, n, p, b, x);
  return true;
}
bool cholsl(double** a, int n, double* p, double* b, double* x) {
  cholslT(a, n, p, b, x);
  return true;
}

bool CholeskySolveNormalSystem(float** inputa, float* b, int n,
                               [[maybe_unused]] bool newmatrix) {
  if (n <= 0) return true;
  WorkMatrix<float> work(n);
  work.CopyFrom(inputa);
  std::vector<float> p(static_cast<std::size_t>(n) + 1), x(static_cast<std::size_t>(n) + 1);
  if (choldcT(work.get(), n, p.data())) {
    cholslT(work.get(), n, p.data(), b, x.data());
    // b is replaced only after the factorization succeeded, so the LU path below still finds the
    // original right-hand side.
    for (int i = 1; i <= n; ++i) b[i] = x[i];
    return true;
  }
  // The failed factorization may have overwritten elements below the diagonal, and LU reads the
  // whole matrix.
  work.CopyFrom(inputa);
  SimpleSolveLinearSystem(work.get(), b, n, false);
  return false;
}

bool CholeskySolveNormalSystem(double** inputa, double* b, int n, double* cholsol,
                               double* choldiag, [[maybe_unused]] bool newmatrix) {
  if (n <= 0) return true;
  WorkMatrix<double> work(n);
  work.CopyFrom(inputa);
  // On failure choldiag holds only the pivots found before the one that failed.
  if (choldcT(work.get(), n, choldiag)) {
    cholslT(work.get(), n, choldiag, b, cholsol);
    return true;
  }
  work.CopyFrom(inputa);
  for (int i = 1; i <= n; ++i) cholsol[i] = b[i];
  SimpleSolveLinearSystem(work.get(), cholsol, n, false);
  return false;
}

// Solves for the unknowns whose rows are not all zero. Once rows are dropped, the result is true
// even if the LU fallback was used, and choldiag is filled in the order of the kept rows, not at
// the original positions.
bool SafeCholeskySolveNormalSystem(double** inputa, double* b, int n, double* cholsol,
                                   double* choldiag, bool newmatrix) {
  if (n <= 0) return true;
  std::vector<int> keep;  // rows that are not all zero, in order
  for (int i = 1; i <= n; ++i) {
    bool zero = true;
    // Only rows are tested; the matching columns are dropped on the strength of the matrix being
    // symmetric.
    for (int j = 1; j <= n && zero; ++j) zero = inputa[i][j] == 0.0;
    if (!zero) keep.push_back(i);
  }
  if (static_cast<int>(keep.size()) == n)
    return CholeskySolveNormalSystem(inputa, b, n, cholsol, choldiag, newmatrix);

  int nr = static_cast<int>(keep.size());
  // Sets the dropped positions, and must come before the return for an all-zero matrix. b is read
  // after this, so cholsol has to be a separate array.
  for (int i = 1; i <= n; ++i) cholsol[i] = 0.0;
  if (nr == 0) return true;
  // red is factored in place; kept preserves the reduced matrix for the LU fallback.
  WorkMatrix<double> red(nr), kept(nr);
  std::vector<double> rb(static_cast<std::size_t>(nr) + 1), rx(static_cast<std::size_t>(nr) + 1);
  for (int r = 1; r <= nr; ++r) {
    rb[r] = b[keep[r - 1]];
    // With n = 3 and row 2 zero, keep is (1, 3): red[2][1] comes from inputa[3][1], and rx[2]
    // later goes to cholsol[3].
    for (int c = 1; c <= nr; ++c) red.get()[r][c] = inputa[keep[r - 1]][keep[c - 1]];
  }
  kept.CopyFrom(red.get());
  if (choldcT(red.get(), nr, choldiag)) {
    cholslT(red.get(), nr, choldiag, rb.data(), rx.data());
  } else {
    rx = rb;
    SimpleSolveLinearSystem(kept.get(), rx.data(), nr, false);
  }
  for (int r = 1; r <= nr; ++r) cholsol[keep[r - 1]] = rx[r];
  return true;
}
