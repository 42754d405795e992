// Hat functions on a radial grid and a fine quadrature over the cell, written independently of
// the solver, for checking its element integrals.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

namespace lammquad {

// Hat k on radii r[1..n] and its derivative.
inline double HatV(const std::vector<double>& r, int n, int k, double x) {
  if (k > 1 && x >= r[k - 1] && x <= r[k]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
  if (k < n && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
  return 0;
}
inline double HatD(const std::vector<double>& r, int n, int k, double x) {
  if (k > 1 && x > r[k - 1] && x < r[k]) return 1 / (r[k] - r[k - 1]);
  if (k < n && x > r[k] && x < r[k + 1]) return -1 / (r[k + 1] - r[k]);
  return 0;
}
// Composite two-point Gauss rule, 100 panels per element over r[1..n] (no point on a node,
// where the derivatives jump).
inline double Integral(const std::vector<double>& r, int n,
                       const std::function<double(double)>& f) {
  const double g = 0.5 / std::sqrt(3.0);
  double sum = 0;
  for (int e = 1; e < n; e++) {
    const int m = 100;
    double h = (r[e + 1] - r[e]) / m;
    for (int q = 0; q < m; q++) {
      double mid = r[e] + (q + 0.5) * h;
      sum += 0.5 * h * (f(mid - g * h) + f(mid + g * h));
    }
  }
  return sum;
}
// The node values v[1..n] interpolated linearly between the nodes.
inline double Interp(const std::vector<double>& r, const std::vector<double>& v, int n,
                     double x) {
  double s = 0;
  for (int k = 1; k <= n; k++) s += v[k] * HatV(r, n, k, x);
  return s;
}

}  // namespace lammquad
