/*
 * Checks polynomial interpolation, symmetric eigenvalue decomposition and polynomial root finding
 * against results known in closed form or by identities the results must satisfy. The
 * interpolation, matrix and cubic routines fill arrays from index 1, so their buffers carry one
 * spare element, while rpoly works from index 0. Eigenvalues are sorted after each decomposition
 * before their order is relied on. A numerical failure is expected twice over: as a thrown
 * NumericalFailure and as one message in the fixture's Errors().
 */
#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "kit/nrutil.h"
#include "kit/polint.h"
#include "kit_fixture.h"

using PolyTest = KitTest;

TEST_F(PolyTest, NevilleInterpolation) {
  float xa[4] = {0, 1, 2, 4}, ya[4] = {0, 3, 1, 7};  // 1-based
  float y = 0, dy = 42;
  // With one point the interpolant is the constant ya[1] = 3, even at x = 3. The 42 in dy is a
  // marker that would reveal a write.
  polint(xa, ya, 1, 3.0f, &y, &dy);
  EXPECT_EQ(y, 3.0f);
  EXPECT_EQ(dy, 42.0f);  // n = 1: no correction
  // The parabola through three points of 2x² − 3x + 1 reproduces it anywhere.
  float px[4] = {0, -1, 0.5f, 3}, py[4];
  auto parabola = [](float x) { return 2 * x * x - 3 * x + 1; };
  for (int i = 1; i <= 3; ++i) py[i] = parabola(px[i]);
  // The nodes span -1 to 3, so -2 and 5 test extrapolation. The tolerance grows with the value: at
  // -2 the parabola is 15, which allows 1.6e-3.
  for (float x : {-2.0f, 0.0f, 0.7f, 5.0f}) {
    polint(px, py, 3, x, &y, &dy);
    EXPECT_NEAR(y, parabola(x), 1e-4f * (1 + std::fabs(parabola(x)))) << x;
  }
  // Nodes 1 and 2 share the abscissa 1, which would make a divided difference divide by zero.
  float dup[4] = {0, 1, 1, 2};
  EXPECT_THROW(polint(dup, ya, 3, 0.5f, &y, &dy), NumericalFailure);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Error in routine polint");
}

TEST_F(PolyTest, JacobiSmallCases) {
  float** a = matrix(1, 2, 1, 2);
  float** v = matrix(1, 2, 1, 2);
  float d[3];
  int nrot = -1;
  // The matrix (2 1; 1 2) has eigenvalues 3 and 1, and a single 45 degree rotation clears its only
  // off-diagonal pair.
  a[1][1] = 2;
  a[1][2] = a[2][1] = 1;
  a[2][2] = 2;
  jacobi(a, 2, d, v, &nrot);
  EXPECT_EQ(nrot, 1);
  eigsrt(d, v, 2);
  EXPECT_NEAR(d[1], 3.0f, 1e-6);
  EXPECT_NEAR(d[2], 1.0f, 1e-6);
  EXPECT_NEAR(v[1][1], v[2][1], 1e-6);  // first column ∝ (1, 1)
  // An eigenvector's sign is arbitrary, so the magnitude is compared; the equality of the two
  // components holds for either sign.
  EXPECT_NEAR(std::fabs(v[1][1]), std::sqrt(0.5f), 1e-6);
  EXPECT_EQ(a[2][1], 1.0f);  // lower triangle and diagonal kept
  EXPECT_EQ(a[1][1], 2.0f);

  // Already diagonal: no rotation is made, v is the identity and d keeps the diagonal's order
  // without a sort.
  a[1][1] = 5;
  a[1][2] = a[2][1] = 0;
  a[2][2] = -1;
  jacobi(a, 2, d, v, &nrot);
  EXPECT_EQ(nrot, 0);
  EXPECT_EQ(d[1], 5.0f);
  EXPECT_EQ(d[2], -1.0f);
  EXPECT_EQ(v[1][1], 1.0f);
  EXPECT_EQ(v[1][2], 0.0f);
  free_matrix(a, 1, 2, 1, 2);
  free_matrix(v, 1, 2, 1, 2);
}

// Random symmetric matrices: A·v_j = λ_j·v_j, V orthonormal, eigenvalues descending, trace kept.
TEST_F(PolyTest, JacobiDecomposesRandomSymmetricMatrices) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 6;
  double** a = dmatrix(1, n, 1, n);
  // The decomposition works inside a, so the products A·v and the trace are taken from this
  // untouched copy.
  double** keep = dmatrix(1, n, 1, n);
  double** v = dmatrix(1, n, 1, n);
  float** af = matrix(1, n, 1, n);
  float** vf = matrix(1, n, 1, n);
  double d[n + 1];
  float df[n + 1];
  for (int trial = 0; trial < 5; ++trial) {
    double trace = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = i; j <= n; ++j) {
        keep[i][j] = keep[j][i] = a[i][j] = a[j][i] = u(gen);
        // The single-precision run gets the same matrix rounded, so its sorted eigenvalues can be
        // compared with the double ones.
        af[i][j] = af[j][i] = static_cast<float>(a[i][j]);
      }
    for (int i = 1; i <= n; ++i) trace += keep[i][i];
    int nrot;
    djacobi(a, n, d, v, &nrot);
    deigsrt(d, v, n);
    jacobi(af, n, df, vf, &nrot);
    eigsrt(df, vf, n);
    double sum = 0;
    for (int j = 1; j <= n; ++j) {
      sum += d[j];
      if (j > 1) {
        EXPECT_GE(d[j - 1], d[j]);
      }
      EXPECT_NEAR(df[j], d[j], 1e-5);
      for (int i = 1; i <= n; ++i) {
        double av = 0;
        for (int k = 1; k <= n; ++k) av += keep[i][k] * v[k][j];
        EXPECT_NEAR(av, d[j] * v[i][j], 1e-12);
      }
      for (int k = 1; k <= n; ++k) {
        double dot = 0;
        for (int i = 1; i <= n; ++i) dot += v[i][j] * v[i][k];
        EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-12);
      }
    }
    EXPECT_NEAR(sum, trace, 1e-12);
  }
  free_dmatrix(a, 1, n, 1, n);
  free_dmatrix(keep, 1, n, 1, n);
  free_dmatrix(v, 1, n, 1, n);
  free_matrix(af, 1, n, 1, n);
  free_matrix(vf, 1, n, 1, n);
}

namespace {
// Coefficients (decreasing powers) of lead·Π(x − r) for the given roots.
std::vector<double> fromRoots(const std::vector<std::complex<double>>& roots, double lead) {
  // Each root multiplies the polynomial by (x − r): the shifted copy stays at i and −r times it is
  // added at i + 1. Roots 1 and 2 with lead 1 go from {1} to {1, −1} to {1, −3, 2}.
  std::vector<std::complex<double>> c = {lead};
  for (auto r : roots) {
    std::vector<std::complex<double>> next(c.size() + 1, 0.0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      next[i] += c[i];
      next[i + 1] -= c[i] * r;
    }
    c = next;
  }
  std::vector<double> out;
  // Dropping the imaginary part is exact only in principle when complex roots come in conjugate
  // pairs, as in the table below.
  for (auto z : c) out.push_back(z.real());
  return out;
}
}  // namespace

TEST_F(PolyTest, RpolyFindsKnownRoots) {
  using C = std::complex<double>;
  struct Row {
    const char* why;
    std::vector<C> roots;
    double lead;
    double tol;
  } rows[] = {
      {"three real", {1, 2, 3}, 1, 1e-10},
      {"complex pair and a real", {C(1, 2), C(1, -2), -0.5}, 2, 1e-10},
      {"degree 6 mixed", {C(-1, 1), C(-1, -1), 0.25, 4, C(0.5, 3), C(0.5, -3)}, -3, 1e-9},
      {"widely spread", {1e-3, 1, 1e3, -50}, 1, 1e-7},
      {"large coefficients", {1e4, 2e4, -3e4}, 1e6, 1e-7},
      {"double root", {2, 2, -1}, 1, 1e-6},
  };
  for (const Row& r : rows) {
    std::vector<double> op = fromRoots(r.roots, r.lead);
    int deg = static_cast<int>(r.roots.size());
    std::vector<double> zr(deg), zi(deg);
    ASSERT_EQ(rpoly(op.data(), deg, zr.data(), zi.data()), deg) << r.why;
    // The order of the found roots is not assumed: each wanted root takes the nearest unused one.
    // Without the marks, one found 2 could satisfy both halves of the double root.
    std::vector<bool> used(deg, false);
    for (C want : r.roots) {
      int best = -1;
      double bestDist = 1e300;
      for (int i = 0; i < deg; ++i) {
        double dist = std::abs(C(zr[i], zi[i]) - want);
        if (!used[i] && dist < bestDist) {
          bestDist = dist;
          best = i;
        }
      }
      // If the remaining distances are NaN, no comparison succeeds and best stays −1, which must
      // not index used.
      ASSERT_GE(best, 0);
      used[best] = true;
      // The tolerance is absolute up to magnitude 1 and relative above it.
      EXPECT_LT(bestDist, r.tol * std::max(1.0, std::abs(want))) << r.why << " root " << want;
    }
  }
  // Trailing zero coefficients give roots at 0 first.
  double op[5] = {1, -3, 2, 0, 0};  // x²(x − 1)(x − 2)
  double zr[4], zi[4];
  ASSERT_EQ(rpoly(op, 4, zr, zi), 4);
  EXPECT_EQ(zr[0], 0.0);
  EXPECT_EQ(zr[1], 0.0);
  double lead0[3] = {0, 1, 1};
  EXPECT_EQ(rpoly(lead0, 2, zr, zi), -1);
  double only[4] = {2, 0, 0, 0};
  EXPECT_EQ(rpoly(only, 3, zr, zi), -1);
}

TEST_F(PolyTest, RealCubicRoots) {
  double res[4];
  int nres = -1;
  // Coefficients rise in power here, opposite to rpoly: −6 + 11x − 6x² + x³ has the roots 1, 2 and
  // 3.
  ASSERT_EQ(realcubroot(-6, 11, -6, 1, res, &nres), 3);
  EXPECT_EQ(nres, 3);
  std::vector<double> got(res + 1, res + 4);
  std::sort(got.begin(), got.end());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], i + 1.0, 1e-10);

  ASSERT_EQ(realcubroot(1, 0, 0, 1, res, &nres), 1);  // x³ + 1
  EXPECT_NEAR(res[1], -1.0, 1e-12);
  // A zero leading coefficient lowers the degree instead of failing; either of ±2 may come first.
  ASSERT_EQ(realcubroot(-4, 0, 1, 0, res, &nres), 2);  // x² − 4
  EXPECT_NEAR(std::fabs(res[1]), 2.0, 1e-12);
  ASSERT_EQ(realcubroot(3, 2, 0, 0, res, &nres), 1);  // 2x + 3
  EXPECT_NEAR(res[1], -1.5, 1e-15);
  EXPECT_EQ(realcubroot(5, 0, 0, 0, res, &nres), 0);   // a constant
  EXPECT_EQ(nres, 0);
  ASSERT_EQ(realcubroot(0, 0, 0, 2, res, &nres), 3);  // 2x³: the triple root 0
  EXPECT_EQ(res[1], 0.0);
}

TEST_F(PolyTest, JacobiNonConvergenceAbandonsTheCommand) {
  double** a = dmatrix(1, 2, 1, 2);
  double** v = dmatrix(1, 2, 1, 2);
  double d[3];
  int nrot;
  a[1][1] = a[2][2] = 1;
  // A NaN off the diagonal cannot be rotated to zero, so the iteration runs to its limit.
  a[1][2] = a[2][1] = std::nan("");
  EXPECT_THROW(djacobi(a, 2, d, v, &nrot), NumericalFailure);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Too many iterations in routine djacobi");
  free_dmatrix(a, 1, 2, 1, 2);
  free_dmatrix(v, 1, 2, 1, 2);
}
