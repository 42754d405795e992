// Three-index element integrals on the moving-hat grid and on the equidistant grid, against a
// fine quadrature of the hat-function products over the whole cell, and the closed end values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lamm/clammid.h"
#include "lammquadrature.h"

using lammquad::HatD;
using lammquad::HatV;
using lammquad::Integral;

TEST(LammDormantElements, MovingHatTripleIntegralsMatchQuadrature) {
  const int n = 7;
  std::vector<double> r(n + 1, 0);
  for (int k = 1; k <= n; k++) r[k] = 6.0 * std::pow(7.2 / 6.0, (k - 1.0) / (n - 1) * (1 + 0.2 * (k % 2)));
  r[n] = 7.2;
  CLammIdeal p;
  p.CLnGridSize = n;
  p.CLmhr = r.data();
  // ṽ: r_k at the interior nodes, 0 at the ends, linear between.
  auto vt = [&](double x) {
    double v = 0;
    for (int k = 2; k <= n - 1; k++) v += r[k] * HatV(r, n, k, x);
    return v;
  };
  for (int k = 1; k <= n; k++)
    for (int j = k - 1; j <= k + 1; j++)
      for (int i = k - 1; i <= k + 1; i++) {
        if (j < 1 || j > n || i < 1 || i > n) continue;
        SCOPED_TRACE(testing::Message() << k << " " << j << " " << i);
        auto V = [&](int a, double x) { return HatV(r, n, a, x); };
        auto D = [&](int a, double x) { return HatD(r, n, a, x); };
        EXPECT_NEAR(p.CLTkji(k, j, i), Integral(r, n, [&](double x) { return x * V(k, x) * V(j, x) * V(i, x); }), 1e-10);
        EXPECT_NEAR(p.CLUkji(k, j, i), Integral(r, n, [&](double x) { return x * x * D(k, x) * V(j, x) * V(i, x); }), 1e-9);
        EXPECT_NEAR(p.CLWkji(k, j, i), Integral(r, n, [&](double x) { return x * D(k, x) * D(j, x) * V(i, x); }), 1e-8);
        EXPECT_NEAR(p.CLYkji(k, i, j), -Integral(r, n, [&](double x) { return x * vt(x) * V(k, x) * V(j, x) * D(i, x); }), 1e-9);
        EXPECT_DOUBLE_EQ(p.CLWbarkji(k, j, i), p.CLWkji(k, j, i) + p.CLWkji(k, i, j));
        EXPECT_DOUBLE_EQ(p.CLYbarkji(k, j, i), p.CLYkji(k, i, j) + p.CLYkji(k, j, i));
      }
  // End values in closed form; indices outside the grid give 0.
  EXPECT_NEAR(p.CLYkji(1, 1, 1), r[2] * (3 * r[1] + 2 * r[2]) / 60, 1e-13);
  EXPECT_NEAR(p.CLYkji(n, n, n), -r[n - 1] * (2 * r[n - 1] + 3 * r[n]) / 60, 1e-13);
  EXPECT_EQ(p.CLTkji(0, 1, 1), 0);
  EXPECT_EQ(p.CLYkji(n, n, n + 1), 0);
  // The two-index elements are those of the moving-hat scheme without the shut-off terms.
  p.CLbShutOffBackDiffusion = true;
  p.CLSedcoeff = 5;
  EXPECT_DOUBLE_EQ(p.CLA1(n, n - 1), p.CLMHA1(n, n - 1) - r[n] / (r[n] - r[n - 1]));
  EXPECT_DOUBLE_EQ(p.CLA2(n, n), p.CLMHA2(n, n) + r[n] * r[n]);
  EXPECT_DOUBLE_EQ(p.CLA3(3, 4), p.CLMHA3(3, 4));
  EXPECT_DOUBLE_EQ(p.CLBmat(2, 3), p.CLMHB(2, 3));
  EXPECT_DOUBLE_EQ(p.CLmhrMass(4), p.CLMHMass(4));
  p.CLmhr = nullptr;
}

TEST(LammDormantElements, EquidistantTripleProductMatchesQuadrature) {
  const int n = 9;
  std::vector<double> r(n + 1, 0);
  for (int k = 1; k <= n; k++) r[k] = 6.0 + 1.2 * (k - 1) / (n - 1);
  CLammIdeal p;
  p.CLnGridSize = n;
  p.CLMeniscus = 6.0;
  p.CLBottom = 7.2;
  p.CLGrid = r.data();
  for (int k = 1; k <= n; k++)
    for (int j = k - 1; j <= k + 1; j++)
      for (int i = k - 1; i <= k + 1; i++) {
        if (j < 1 || j > n || i < 1 || i > n) continue;
        double q = Integral(r, n, [&](double x) {
          return x * HatV(r, n, k, x) * HatV(r, n, j, x) * HatV(r, n, i, x);
        });
        EXPECT_NEAR(p.CLA3kji(k, j, i), q, 1e-11) << k << " " << j << " " << i;
      }
  EXPECT_DOUBLE_EQ(p.CLDZ, 0.15);
  p.CLGrid = nullptr;
}
