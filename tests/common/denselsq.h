// Dense least squares for checks of the linear solves, independent of the normal-equation
// builders: the design matrix of an experiment's bases (the hybrid list's, or any columns given)
// over the fit windows, the nuisance offsets (one
// baseline, one per grid point, one per scan) as free unknowns projected out by Gram-Schmidt,
// a second-difference penalty written out row by row, and a projected-gradient NNLS.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "experiments/xperimnt.h"
#include "distributions/mixcontidisc.h"

// A dense projected-gradient NNLS on normal equations, independent of the kit's active set.
inline std::vector<double> ProjectedGradientNNLS(const std::vector<std::vector<double>>& A,
                                                 const std::vector<double>& b) {
  const size_t n = b.size();
  double L = 0;  // Lipschitz bound: the largest row sum
  for (size_t i = 0; i < n; ++i) {
    double s = 0;
    for (size_t j = 0; j < n; ++j) s += std::fabs(A[i][j]);
    L = std::max(L, s);
  }
  std::vector<double> x(n, 0.0), y(n, 0.0), xold(n);
  double t = 1;
  for (int it = 0; it < 200000; ++it) {  // accelerated (FISTA) projected gradient
    xold = x;
    for (size_t i = 0; i < n; ++i) {
      double g = -b[i];
      for (size_t j = 0; j < n; ++j) g += A[i][j] * y[j];
      x[i] = std::max(0.0, y[i] - g / L);
    }
    const double tn = (1 + std::sqrt(1 + 4 * t * t)) / 2;
    double change = 0;
    for (size_t i = 0; i < n; ++i) {
      y[i] = x[i] + (t - 1) / tn * (x[i] - xold[i]);
      change = std::max(change, std::fabs(x[i] - xold[i]));
    }
    t = tn;
    if (change < 1e-14) break;
  }
  return x;
}

// The unconstrained least-squares solution of A x = b (A symmetric positive definite) by
// Gaussian elimination with partial pivoting in long double.
inline std::vector<double> SolveDense(std::vector<std::vector<double>> A, std::vector<double> b) {
  const size_t n = b.size();
  std::vector<std::vector<long double>> M(n, std::vector<long double>(n + 1));
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) M[i][j] = A[i][j];
    M[i][n] = b[i];
  }
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(M[r][c]) > std::fabs(M[p][c])) p = r;
    std::swap(M[c], M[p]);
    for (size_t r = c + 1; r < n; ++r) {
      const long double f = M[r][c] / M[c][c];
      for (size_t k = c; k <= n; ++k) M[r][k] -= f * M[c][k];
    }
  }
  std::vector<double> x(n);
  for (size_t c = n; c-- > 0;) {
    long double s = M[c][n];
    for (size_t k = c + 1; k < n; ++k) s -= M[c][k] * x[k];
    x[c] = static_cast<double>(s / M[c][c]);
  }
  return x;
}

// The least-squares problem of one experiment: rows are the points (scan f, grid point i) of
// the fit windows, columns the bases of the species list; the offsets of the nuisance terms are
// eliminated by projecting every column and the data onto the complement of their span.
struct DenseHybridProblem {
  std::vector<std::pair<int, int>> rows;  // (f, i)
  std::vector<std::vector<double>> X;     // species columns, projected
  std::vector<double> y;                  // data, projected

  enum Offsets { kNone = 0, kBaseline = 1, kTI = 2, kRI = 4 };

  // Windows: each scan's own (perScan) or the common one; columns: the hybrid list's bases.
  DenseHybridProblem(const CExperiment& e, bool perScan, int offsets)
      : DenseHybridProblem(e, nMCDlist,
                           [&e](int k, int f, int i) -> double {
                             return e.pppAMCDLammFitData[k][f][i];
                           },
                           perScan, offsets) {}
  // Columns k = 1..ncols given as column(k, f, i) at scan f, grid point i.
  DenseHybridProblem(const CExperiment& e, int ncols,
                     const std::function<double(int, int, int)>& column, bool perScan,
                     int offsets) {
    for (int f = 1; f <= e.NFILES; ++f) {
      const int lo = perScan ? e.iCommonGridLeftLimIndVEC[f] : e.iCommonGridLeftLimInd;
      const int hi = perScan ? e.iCommonGridRightLimIndVEC[f] : e.iCommonGridRightLimInd;
      for (int i = std::max(lo, 1); i <= std::min(hi, e.nCommonGrid); ++i) rows.push_back({f, i});
    }
    const size_t m = rows.size();
    X.assign(static_cast<size_t>(ncols), std::vector<double>(m));
    y.resize(m);
    for (size_t r = 0; r < m; ++r) {
      const auto [f, i] = rows[r];
      y[r] = e.ppACommonGridAbs[f][i];
      for (int k = 1; k <= ncols; ++k) X[k - 1][r] = column(k, f, i);
    }
    // The offset columns: indicator vectors, orthonormalised (dependent ones dropped).
    std::vector<std::vector<double>> q;
    auto add = [&](auto member) {
      std::vector<double> v(m);
      for (size_t r = 0; r < m; ++r) v[r] = member(rows[r].first, rows[r].second) ? 1.0 : 0.0;
      const double n0 = std::sqrt(Dot(v, v));
      if (n0 == 0) return;
      for (int pass = 0; pass < 2; ++pass)
        for (const auto& u : q) Subtract(v, u, Dot(u, v));
      const double n1 = std::sqrt(Dot(v, v));
      if (n1 < 1e-9 * n0) return;
      for (double& a : v) a /= n1;
      q.push_back(std::move(v));
    };
    if (offsets & kBaseline) add([](int, int) { return true; });
    if (offsets & kTI)
      for (int i = 1; i <= e.nCommonGrid; ++i) add([i](int, int ii) { return ii == i; });
    if (offsets & kRI)
      for (int f = 1; f <= e.NFILES; ++f) add([f](int ff, int) { return ff == f; });
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& u : q) {
        Subtract(y, u, Dot(u, y));
        for (auto& c : X) Subtract(c, u, Dot(u, c));
      }
  }

  // The normal equations of the projected problem.
  std::vector<std::vector<double>> Gram() const {
    const size_t n = X.size();
    std::vector<std::vector<double>> G(n, std::vector<double>(n));
    for (size_t p = 0; p < n; ++p)
      for (size_t q = 0; q < n; ++q) G[p][q] = Dot(X[p], X[q]);
    return G;
  }
  std::vector<double> Rhs() const {
    std::vector<double> h(X.size());
    for (size_t p = 0; p < X.size(); ++p) h[p] = Dot(X[p], y);
    return h;
  }
  // Σ (y − X c)² with the offsets at their best values for c.
  double SumSquares(const std::vector<double>& c) const {
    double s = 0;
    for (size_t r = 0; r < y.size(); ++r) {
      double d = y[r];
      for (size_t k = 0; k < X.size(); ++k) d -= c[k] * X[k][r];
      s += d * d;
    }
    return s;
  }

  static double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (size_t j = 0; j < a.size(); ++j) s += a[j] * b[j];
    return s;
  }
  static void Subtract(std::vector<double>& v, const std::vector<double>& u, double f) {
    for (size_t j = 0; j < v.size(); ++j) v[j] -= f * u[j];
  }
};

// α ‖D (c / P)‖² added to G: D the second differences (1, −2, 1) of the grid points of the one
// segment at list positions first..first+m−1, P its prior.
inline void AddSecondDifferencePenalty(std::vector<std::vector<double>>& G, double alpha, int first,
                                       int m, const double* prior) {
  for (int j = 0; j + 2 < m; ++j) {
    double row[3];
    int col[3];
    for (int t = 0; t < 3; ++t) {
      col[t] = first - 1 + j + t;
      row[t] = (t == 1 ? -2.0 : 1.0) / (prior ? prior[j + t + 1] : 1.0);
    }
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) G[col[a]][col[b]] += alpha * row[a] * row[b];
  }
}
