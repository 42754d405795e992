// A linear least-squares model y = Xθ + ε with known σ as a fit problem, and its closed-form
// answers: the least-squares estimate with any entries held, C = (XᵀWX)⁻¹ and the minimum sum.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fitting/analysisproblem.h"
#include "fitting/fixedtask.h"
#include "kit/winutil.h"

namespace linfit {

struct LinearModel {
  int n = 0, npts = 0;
  std::vector<std::vector<double>> X;  // [k][j], j 0-based
  std::vector<double> y, sigma;
  std::vector<float> theta;            // the model's current parameters [1..n]
  std::vector<std::string> labels;     // [1..n]
  std::vector<char> use;               // points in use (empty: all)
  long evaluations = 0;
  long stopAfter = -1;                 // simulated key press after this many evaluations
  bool stop = false;

  bool used(int k) const { return use.empty() || use[k]; }
  int used() const {
    int c = 0;
    for (int k = 0; k < npts; ++k) c += used(k);
    return c;
  }
  double ssr(const float* v) const {
    double s = 0;
    for (int k = 0; k < npts; ++k) {
      if (!used(k)) continue;
      double f = 0;
      for (int j = 0; j < n; ++j) f += X[k][j] * v[j + 1];
      double e = (y[k] - f) / sigma[k];
      s += e * e;
    }
    return s;
  }
  double reduced(const float* v) const { return ssr(v) / used(); }

  AnalysisProblem problem() {
    AnalysisProblem p;
    p.n = n;
    p.pack = [this](float* v) {
      for (int i = 1; i <= n; ++i) v[i] = theta[i];
    };
    p.unpack = [this](const float* v) {
      for (int i = 1; i <= n; ++i) theta[i] = v[i];
    };
    p.objective = [this](const float* v) -> double {
      if (stop) return 1e10;
      ++evaluations;
      if (stopAfter >= 0 && evaluations >= stopAfter) stop = true;
      for (int i = 1; i <= n; ++i) theta[i] = v[i];
      return reduced(v);
    };
    p.reducedChiSquare = [this] { return reduced(theta.data()); };
    p.label = [this](int i) { return labels[i]; };
    p.npoints = [this] { return static_cast<double>(used()); };
    p.residuals = [this](const float* v, std::vector<double>& r) {
      if (stop) return false;
      ++evaluations;
      if (stopAfter >= 0 && evaluations >= stopAfter) stop = true;
      r.assign(npts, 0.0);
      for (int k = 0; k < npts; ++k) {
        if (!used(k)) continue;
        double f = 0;
        for (int j = 0; j < n; ++j) f += X[k][j] * v[j + 1];
        r[k] = (y[k] - f) / sigma[k];
      }
      return true;
    };
    p.interrupted = [this] { return stop; };
    p.clearInterrupt = [this] { stop = false; stopAfter = -1; };
    return p;
  }

  // Solves the weighted normal equations for the entries not in `held` (1-based positions),
  // with the held entries at the values in `at`; returns the full vector [1..n].
  std::vector<double> leastSquares(const std::vector<int>& held = {},
                                   const std::vector<double>& at = {}) const {
    std::vector<int> freeIdx;
    std::vector<double> full(n + 1, 0.0);
    for (int j = 1; j <= n; ++j) {
      bool h = false;
      for (size_t q = 0; q < held.size(); ++q)
        if (held[q] == j) {
          h = true;
          full[j] = at[q];
        }
      if (!h) freeIdx.push_back(j);
    }
    int q = static_cast<int>(freeIdx.size());
    std::vector<std::vector<double>> A(q, std::vector<double>(q + 1, 0.0));
    for (int k = 0; k < npts; ++k) {
      if (!used(k)) continue;
      double w = 1.0 / (sigma[k] * sigma[k]);
      double rhs = y[k];
      for (int j = 1; j <= n; ++j)
        if (std::find(freeIdx.begin(), freeIdx.end(), j) == freeIdx.end()) rhs -= X[k][j - 1] * full[j];
      for (int a = 0; a < q; ++a) {
        for (int b = 0; b < q; ++b) A[a][b] += w * X[k][freeIdx[a] - 1] * X[k][freeIdx[b] - 1];
        A[a][q] += w * X[k][freeIdx[a] - 1] * rhs;
      }
    }
    gauss(A);
    for (int a = 0; a < q; ++a) full[freeIdx[a]] = A[a][q];
    return full;
  }

  // C = (XᵀWX)⁻¹, 1-based.
  std::vector<std::vector<double>> covariance() const {
    std::vector<std::vector<double>> A(n, std::vector<double>(2 * n, 0.0));
    for (int k = 0; k < npts; ++k) {
      if (!used(k)) continue;
      double w = 1.0 / (sigma[k] * sigma[k]);
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) A[a][b] += w * X[k][a] * X[k][b];
    }
    for (int a = 0; a < n; ++a) A[a][n + a] = 1.0;
    gauss(A);
    std::vector<std::vector<double>> C(n + 1, std::vector<double>(n + 1, 0.0));
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) C[a + 1][b + 1] = A[a][n + b];
    return C;
  }

  // Gauss-Jordan with partial pivoting on an augmented matrix.
  static void gauss(std::vector<std::vector<double>>& A) {
    int q = static_cast<int>(A.size());
    for (int c = 0; c < q; ++c) {
      int piv = c;
      for (int r = c + 1; r < q; ++r)
        if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
      std::swap(A[c], A[piv]);
      double d = A[c][c];
      for (double& v : A[c]) v /= d;
      for (int r = 0; r < q; ++r) {
        if (r == c) continue;
        double f = A[r][c];
        for (size_t k = 0; k < A[r].size(); ++k) A[r][k] -= f * A[c][k];
      }
    }
  }

  void setToLeastSquares() {
    auto t = leastSquares();
    for (int i = 1; i <= n; ++i) theta[i] = static_cast<float>(t[i]);
  }
};

// A straight line plus a quadratic term over x in [0, 1] with noise σ, fixed seed; labels
// "a", "b", "c" (or "log10(KAB)" for the constant when asked).
inline LinearModel Polynomial(int nparams, int npts = 40, double sigma = 0.05,
                              unsigned seed = 7, double offset = 3.0) {
  LinearModel m;
  m.n = nparams;
  m.npts = npts;
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  const double truth[] = {offset, 2.0, -1.5, 0.7};
  for (int k = 0; k < npts; ++k) {
    double x = static_cast<double>(k) / (npts - 1);
    std::vector<double> row;
    double f = 0;
    for (int j = 0; j < nparams; ++j) {
      row.push_back(std::pow(x, j));
      f += truth[j] * row.back();
    }
    m.X.push_back(row);
    m.y.push_back(f + noise(gen));
    m.sigma.push_back(sigma);
  }
  m.theta.assign(nparams + 1, 0.0f);
  m.labels.assign(nparams + 1, "");
  const char* names[] = {"a", "b", "c", "d"};
  for (int j = 1; j <= nparams; ++j) m.labels[j] = names[j - 1];
  m.setToLeastSquares();
  return m;
}

class ErrorAnalysisFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CleanupConstrainedParameters();
    bSTOPSUBDIMSEARCH = false;
    BKBINTERRUPT = false;
  }
  void TearDown() override { CleanupConstrainedParameters(); }
};

}  // namespace linfit
