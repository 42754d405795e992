// A size-distribution kernel for NNLS tests and benchmarks: sedimentation boundaries of n
// species with s from 1 to 15 S (erfc fronts with radial dilution and a diffusion width that
// shrinks with s) at nscans times and nradii radii, data from a sparse non-negative
// distribution plus noise, and the normal equations of it (double; row-major n × n).
#pragma once

#include <cmath>
#include <random>
#include <vector>

struct KernelNNLS {
  int n = 0;
  std::vector<double> A, b;
};

inline KernelNNLS MakeKernelNNLS(int n, int nscans, int nradii, double tikhonov, unsigned seed) {
  const double men = 6.0, bottom = 7.2, omega2 = std::pow(2 * M_PI * 50000 / 60, 2);
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, 0.005);
  const int m = nscans * nradii;
  std::vector<double> M(static_cast<std::size_t>(m) * n), y(m, 0.0), truth(n, 0.0);
  for (int j = 0; j < n; ++j) {
    double s = 1.0 + 14.0 * j / (n - 1);
    if (std::fabs(s - 4.0) < 0.6 || std::fabs(s - 9.0) < 0.4) truth[j] = 0.2;
  }
  for (int k = 0; k < nscans; ++k) {
    double t = 600.0 + 150.0 * k;
    for (int i = 0; i < nradii; ++i) {
      double r = men + 0.02 + (bottom - men - 0.05) * i / (nradii - 1);
      int row = k * nradii + i;
      for (int j = 0; j < n; ++j) {
        double s = (1.0 + 14.0 * j / (n - 1)) * 1e-13;
        double D = 6e-7 / std::sqrt(s * 1e13);
        double rb = men * std::exp(s * omega2 * t);
        double width = std::sqrt(4 * D * t);
        double v = 0.5 * std::erfc((rb - r) / width) * std::exp(-2 * s * omega2 * t);
        M[static_cast<std::size_t>(row) * n + j] = v;
        y[row] += v * truth[j];
      }
      y[row] += noise(gen);
    }
  }
  KernelNNLS p;
  p.n = n;
  p.A.assign(static_cast<std::size_t>(n) * n, 0.0);
  p.b.assign(n, 0.0);
  for (int r = 0; r < m; ++r) {
    const double* mr = &M[static_cast<std::size_t>(r) * n];
    for (int i = 0; i < n; ++i) {
      if (mr[i] == 0.0) continue;
      p.b[i] += mr[i] * y[r];
      for (int j = 0; j <= i; ++j) p.A[static_cast<std::size_t>(i) * n + j] += mr[i] * mr[j];
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) p.A[static_cast<std::size_t>(j) * n + i] = p.A[static_cast<std::size_t>(i) * n + j];
  if (tikhonov > 0) {
    double meanDiag = 0;
    for (int i = 0; i < n; ++i) meanDiag += p.A[static_cast<std::size_t>(i) * n + i] / n;
    for (int i = 0; i < n; ++i) p.A[static_cast<std::size_t>(i) * n + i] += tikhonov * meanDiag;
  }
  return p;
}

// Largest violation of the optimality conditions of x ≥ 0 for ½xᵀAx − bᵀx, relative to the
// largest |b|: a negative entry, a positive gradient b − Ax at a zero entry, or a nonzero
// gradient at a positive one. 0 for the exact solution.
inline double KKTViolation(const KernelNNLS& p, const std::vector<double>& x) {
  double bmax = 0, worst = 0;
  for (double v : p.b) bmax = std::max(bmax, std::fabs(v));
  for (int i = 0; i < p.n; ++i) {
    double w = p.b[i];
    for (int j = 0; j < p.n; ++j) w -= p.A[static_cast<std::size_t>(i) * p.n + j] * x[j];
    double v = x[i] < 0 ? -x[i] * bmax : x[i] > 0 ? std::fabs(w) : std::max(0.0, w);
    worst = std::max(worst, v / bmax);
  }
  return worst;
}

// The objective ½xᵀAx − bᵀx.
inline double NNLSObjective(const KernelNNLS& p, const std::vector<double>& x) {
  double f = 0;
  for (int i = 0; i < p.n; ++i) {
    double ax = 0;
    for (int j = 0; j < p.n; ++j) ax += p.A[static_cast<std::size_t>(i) * p.n + j] * x[j];
    f += x[i] * (0.5 * ax - p.b[i]);
  }
  return f;
}
