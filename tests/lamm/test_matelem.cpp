// Finite-element matrix elements against independent numerical integration (Gauss-Legendre,
// 8 points per element, exact for these polynomials) on an uneven grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kit/nrutil.h"
#include "lamm/clammid.h"

namespace {

struct Grid {
  int N;
  double* r;
  double hat(int k, double x) const {
    if (k > 1 && x >= r[k - 1] && x <= r[k]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
    if (k < N && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
    return 0;
  }
  double der(int k, int e) const {  // on element [r_e, r_e+1]
    if (e == k - 1) return 1 / (r[k] - r[k - 1]);
    if (e == k) return -1 / (r[k + 1] - r[k]);
    return 0;
  }
  // ṽ: node values r_i inside, 0 at both ends
  double vt(double x, int e) const {
    double v0 = (e == 1) ? 0 : r[e], v1 = (e + 1 == N) ? 0 : r[e + 1];
    return v0 + (v1 - v0) * (x - r[e]) / (r[e + 1] - r[e]);
  }
  double integrate(const std::function<double(double, int)>& f) const {
    static const double x8[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                 0.9602898564975363};
    static const double w8[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                 0.1012285362903763};
    double sum = 0;
    for (int e = 1; e < N; e++) {
      double mid = 0.5 * (r[e] + r[e + 1]), half = 0.5 * (r[e + 1] - r[e]);
      for (int q = 0; q < 4; q++)
        for (int sgn = -1; sgn <= 1; sgn += 2)
          sum += w8[q] * half * f(mid + sgn * half * x8[q], e);
    }
    return sum;
  }
};

class MatElem : public ::testing::Test {
 protected:
  void SetUp() override {
    p.CLnGridSize = N;
    p.CLmhr = dvector(0, N);
    p.CLGrid = p.CLmhr;
    double r = 6.0;
    for (int i = 1; i <= N; i++) {
      p.CLmhr[i] = r;
      r += 0.05 + 0.013 * ((i * 7) % 5);  // uneven spacing
    }
    p.CLMeniscus = p.CLmhr[1];
    p.CLBottom = p.CLmhr[N];
    g = Grid{N, p.CLmhr};
  }
  void TearDown() override {
    free_dvector(p.CLmhr, 0, N);
    p.CLmhr = p.CLGrid = nullptr;
  }
  static constexpr int N = 9;
  CLammIdeal p;
  Grid g;
};

TEST_F(MatElem, TwoIndexElementsAreExactIntegrals) {
  for (int k = 1; k <= N; k++) {
    for (int j = k - 1; j <= k + 1; j++) {
      if (j < 1 || j > N) continue;
      double B = g.integrate([&](double x, int) { return x * g.hat(k, x) * g.hat(j, x); });
      double A1 = g.integrate([&](double x, int e) { return x * g.der(k, e) * g.der(j, e); });
      double A2 = g.integrate([&](double x, int e) { return x * x * g.der(k, e) * g.hat(j, x); });
      double A3 =
          g.integrate([&](double x, int e) { return -x * g.vt(x, e) * g.hat(k, x) * g.der(j, e); });
      SCOPED_TRACE(testing::Message() << "k=" << k << " j=" << j);
      EXPECT_NEAR(p.CLMHB(k, j), B, 1e-12);
      EXPECT_NEAR(p.CLMHA1(k, j), A1, 1e-9);
      EXPECT_NEAR(p.CLMHA2(k, j), A2, 1e-11);
      EXPECT_NEAR(p.CLMHA3(k, j), A3, 1e-11);
      EXPECT_NEAR(p.CLNonEquidistCLBmat(k, j, N), B, 1e-12);
      EXPECT_NEAR(p.CLNonEquidistCLA1(k, j, N), A1, 1e-9);
      EXPECT_NEAR(p.CLNonEquidistCLA2(k, j, N), A2, 1e-11);
    }
    double M = g.integrate([&](double x, int) { return x * g.hat(k, x); });
    EXPECT_NEAR(p.CLMHMass(k), M, 1e-12);
  }
}
}  // namespace
