// An independent NNLS reference for the tests: every subset of columns of a small design
// matrix X is solved by modified Gram-Schmidt least squares (double), and the feasible subset
// solution with the smallest residual is the non-negative least-squares solution.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

// X is m rows × n columns, row-major; returns x[0..n-1].
inline std::vector<double> BruteForceNNLS(const std::vector<double>& X, int m, int n,
                                          const std::vector<double>& y) {
  std::vector<double> best(n, 0.0);
  double bestRes = std::numeric_limits<double>::infinity();
  for (unsigned mask = 0; mask < (1u << n); ++mask) {
    std::vector<int> cols;
    for (int j = 0; j < n; ++j)
      if (mask & (1u << j)) cols.push_back(j);
    int k = static_cast<int>(cols.size());
    // Q (m × k) and R (k × k) by modified Gram-Schmidt.
    std::vector<double> Q(static_cast<std::size_t>(m) * k), R(static_cast<std::size_t>(k) * k, 0.0);
    for (int c = 0; c < k; ++c)
      for (int r = 0; r < m; ++r) Q[r * k + c] = X[r * n + cols[c]];
    for (int c = 0; c < k; ++c) {
      for (int p = 0; p < c; ++p) {
        double dot = 0;
        for (int r = 0; r < m; ++r) dot += Q[r * k + p] * Q[r * k + c];
        R[p * k + c] = dot;
        for (int r = 0; r < m; ++r) Q[r * k + c] -= dot * Q[r * k + p];
      }
      double norm = 0;
      for (int r = 0; r < m; ++r) norm += Q[r * k + c] * Q[r * k + c];
      norm = std::sqrt(norm);
      R[c * k + c] = norm;
      for (int r = 0; r < m; ++r) Q[r * k + c] /= norm;
    }
    std::vector<double> qty(k, 0.0), xs(k, 0.0);
    for (int c = 0; c < k; ++c)
      for (int r = 0; r < m; ++r) qty[c] += Q[r * k + c] * y[r];
    for (int c = k - 1; c >= 0; --c) {
      double s = qty[c];
      for (int p = c + 1; p < k; ++p) s -= R[c * k + p] * xs[p];
      xs[c] = s / R[c * k + c];
    }
    bool feasible = true;
    for (double v : xs) feasible = feasible && v >= 0;
    if (!feasible) continue;
    double res = 0;
    for (int r = 0; r < m; ++r) {
      double f = y[r];
      for (int c = 0; c < k; ++c) f -= X[r * n + cols[c]] * xs[c];
      res += f * f;
    }
    if (res < bestRes) {
      bestRes = res;
      best.assign(n, 0.0);
      for (int c = 0; c < k; ++c) best[cols[c]] = xs[c];
    }
  }
  return best;
}
