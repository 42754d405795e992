// A small dense linear solve for the bench's own fits, apart from the program's solvers.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace benchsolve {

// Solves the m x m system a x = b (m small) by Gaussian elimination with partial pivoting;
// false when singular.
inline bool SolveSmallSystem(std::vector<std::vector<double>> a, std::vector<double> b, std::vector<double>* x) {
  const int m = static_cast<int>(b.size());
  for (int c = 0; c < m; ++c) {
    int p = c;
    for (int r = c + 1; r < m; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    if (!(std::fabs(a[p][c]) > 0)) return false;
    std::swap(a[p], a[c]), std::swap(b[p], b[c]);
    for (int r = c + 1; r < m; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < m; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  x->assign(m, 0.0);
  for (int c = m - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < m; ++k) s -= a[c][k] * (*x)[k];
    (*x)[c] = s / a[c][c];
  }
  return true;
}

}  // namespace benchsolve
