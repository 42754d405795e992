// The Cholesky factor of the passive block of a symmetric normal matrix, kept up to date as
// single unknowns enter or leave the passive set of an active-set NNLS solver: an entering
// unknown adds one row (O(k²)), a leaving one is deleted and the factor made triangular again
// by plane rotations (O(k²)), where factorising the block anew costs O(k³) in every step.
// The factor is held in double whatever the element type of the matrix. Indices are 1-based.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

class PassiveCholesky {
 public:
  enum AddResult { ADDED, DEPENDENT, INDEFINITE };

  // n: the unknowns' count; the factor's storage grows with the passive set, not with n.
  explicit PassiveCholesky(int /*n*/) {}

  void Clear() { members_.clear(); }
  int Size() const { return static_cast<int>(members_.size()); }
  const std::vector<int>& Members() const { return members_; }

  // Adds unknown t with the matrix a. Its new pivot d² (the part of column t that the passive
  // columns do not explain) decides: d² > reltol·a[t][t] adds it. A normal matrix is positive
  // semi-definite, so a pivot at or below that is a column the passive ones represent, which
  // is not added, as long as it lies within the rounding of the terms it was formed from:
  // column t is the sum of the passive columns j times u_j (u = L⁻ᵀ·row), and a rounding of
  // reltol in the matrix's entries moves d² by up to reltol·(√a_tt + Σ|u_j|·√a_jj)², which
  // may be negative (a column that cancelled almost whole, a penalty far above the data). A
  // pivot below that, or one that is no number, marks a matrix that is not positive
  // semi-definite ({{4,3},{3,1}}: 1 − 3²/4 = −1.25 against a rounding of some 1e-13).
  template <typename T>
  AddResult Add(T** a, int t, double reltol) {
    const int k = Size();
    if (l_.size() < Offset(k + 1)) l_.resize(std::max(Offset(k + 1), 2 * l_.size()));
    double* row = Row(k);
    double d2 = static_cast<double>(a[t][t]);
    for (int j = 0; j < k; ++j) {
      const double* lj = Row(j);
      row[j] = (static_cast<double>(a[members_[j]][t]) - Dot(lj, row, j)) / lj[j];
      d2 -= row[j] * row[j];
    }
    const double scale = std::fabs(static_cast<double>(a[t][t]));
    if (std::isnan(d2)) return INDEFINITE;
    if (d2 > reltol * scale) {
      row[k] = std::sqrt(d2);
      members_.push_back(t);
      return ADDED;
    }
    return d2 < -reltol * RoundingOfTerms(a, t, row) ? INDEFINITE : DEPENDENT;
  }

  // Removes unknown t if it is a member.
  void Remove(int t) {
    int p = -1;
    for (int j = 0; j < Size(); ++j)
      if (members_[j] == t) p = j;
    if (p < 0) return;
    const int k = Size();
    // Drop row p; rows below it move up and each has one entry right of its diagonal.
    for (int i = p; i < k - 1; ++i) {
      double* dst = Row(i);
      const double* src = Row(i + 1);
      for (int q = 0; q <= i + 1; ++q) dst[q] = src[q];
    }
    members_.erase(members_.begin() + p);
    // Rotate columns i and i+1 so that entry (i, i+1) vanishes, keeping the diagonal positive.
    for (int i = p; i < k - 1; ++i) {
      double* li = Row(i);
      const double x = li[i], y = li[i + 1];
      const double r = std::hypot(x, y);
      if (r == 0.0) continue;
      const double c = x / r, s = y / r;
      for (int j = i; j < k - 1; ++j) {
        double* lj = Row(j);
        const double u = lj[i], v = lj[i + 1];
        lj[i] = c * u + s * v;
        lj[i + 1] = -s * u + c * v;
      }
      li[i + 1] = 0.0;
    }
  }

  // z[1..n] = the solution of the passive block for the right-hand side b, 0 elsewhere.
  template <typename T>
  void Solve(const T* b, T* z, int n) {
    const int k = Size();
    y_.assign(k, 0.0);
    for (int j = 0; j < k; ++j) {
      const double* lj = Row(j);
      y_[j] = (static_cast<double>(b[members_[j]]) - Dot(lj, y_.data(), j)) / lj[j];
    }
    for (int j = k - 1; j >= 0; --j) {
      double s = y_[j];
      for (int q = j + 1; q < k; ++q) s -= Row(q)[j] * y_[q];
      y_[j] = s / Row(j)[j];
    }
    for (int i = 1; i <= n; ++i) z[i] = T(0);
    for (int j = 0; j < k; ++j) z[members_[j]] = static_cast<T>(y_[j]);
  }

 private:
  // Σ x[q]·y[q], q < m, in four running sums: the factorisation is bound by this product, and
  // one chain of dependent additions leaves the floating-point unit mostly idle.
  static double Dot(const double* x, const double* y, int m) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int q = 0;
    for (; q + 4 <= m; q += 4) {
      s0 += x[q] * y[q];
      s1 += x[q + 1] * y[q + 1];
      s2 += x[q + 2] * y[q + 2];
      s3 += x[q + 3] * y[q + 3];
    }
    for (; q < m; ++q) s0 += x[q] * y[q];
    return (s0 + s1) + (s2 + s3);
  }

  // (√|a_tt| + Σ|u_j|·√|a_jj|)², u solving Lᵀu = row: the size of the terms whose difference
  // the pivot of column t is, in the passive columns' combination that represents it.
  template <typename T>
  double RoundingOfTerms(T** a, int t, const double* row) {
    const int k = Size();
    y_.assign(row, row + k);
    double sum = std::sqrt(std::fabs(static_cast<double>(a[t][t])));
    for (int j = k - 1; j >= 0; --j) {
      double s = y_[j];
      for (int q = j + 1; q < k; ++q) s -= Row(q)[j] * y_[q];
      y_[j] = s / Row(j)[j];
      sum += std::fabs(y_[j]) * std::sqrt(std::fabs(static_cast<double>(a[members_[j]][members_[j]])));
    }
    return sum * sum;
  }

  // Row j starts at Offset(j) and has room for columns 0..j + 1 (a removal moves each row below
  // the removed one up with one entry right of its diagonal, which its rotation then clears).
  // The storage grows with the passive set: a few dozen members of thousands of unknowns take
  // a few thousand numbers, not the n² a full square would clear and touch.
  static std::size_t Offset(int j) {
    const std::size_t u = static_cast<std::size_t>(j);
    return u * (u + 3) / 2;
  }
  double* Row(int j) { return l_.data() + Offset(j); }
  const double* Row(int j) const { return l_.data() + Offset(j); }

  std::vector<double> l_;  // row j holds the factor's row j in columns 0..j
  std::vector<int> members_;
  std::vector<double> y_;
};
