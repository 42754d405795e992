// Finite-element matrix elements against independent numerical integration (Gauss-Legendre,
// 8 points per element, exact for these polynomials) on an uneven grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kit/nrutil.h"
#include "lamm/clammid.h"

namespace {

// Test-side reference that shares no code with the solver's elements. Nodes are 1-based, r[1] to
// r[N], and element e spans r[e] to r[e+1], so there are N-1 elements. r is borrowed and must
// outlive the Grid.
struct Grid {
  int N;
  double* r;
  double hat(int k, double x) const {
    // The tests on k keep r[0] and r[N+1] from being read, and leave the end nodes with a
    // one-sided hat.
    if (k > 1 && x >= r[k - 1] && x <= r[k]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
    if (k < N && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
    return 0;
  }
  double der(int k, int e) const {  // on element [r_e, r_e+1]
    // No bounds test is needed here: integrate passes e from 1 to N-1, so k = 1 never matches e ==
    // k - 1 and k = N never matches e == k.
    if (e == k - 1) return 1 / (r[k] - r[k - 1]);
    if (e == k) return -1 / (r[k + 1] - r[k]);
    return 0;
  }
  // ṽ: node values r_i inside, 0 at both ends
  double vt(double x, int e) const {
    // Only the two end nodes are pinned to 0. In an element between two inner nodes the
    // interpolation gives back x itself.
    double v0 = (e == 1) ? 0 : r[e], v1 = (e + 1 == N) ? 0 : r[e + 1];
    return v0 + (v1 - v0) * (x - r[e]) / (r[e + 1] - r[e]);
  }
  double integrate(const std::function<double(double, int)>& f) const {
    // Only the positive half of the symmetric rule is stored; the sgn loop adds the mirrored
    // points.
    static const double x8[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                 0.9602898564975363};
    static const double w8[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                 0.1012285362903763};
    double sum = 0;
    // Going element by element matters: the integrands have kinks or jumps at the nodes and are
    // polynomials only between them.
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
    // One array serves under both names, so it is freed once and both pointers are cleared in
    // TearDown, before p is destroyed.
    p.CLGrid = p.CLmhr;
    double r = 6.0;
    for (int i = 1; i <= N; i++) {
      p.CLmhr[i] = r;
      // The widths run 0.076, 0.102, 0.063, 0.089, 0.05 and repeat, so neighbouring elements
      // always differ and a formula that mixes up the left and right width shows.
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
      // Hats overlap only with direct neighbours, so three columns per row suffice; the end rows
      // have two.
      if (j < 1 || j > N) continue;
      double B = g.integrate([&](double x, int) { return x * g.hat(k, x) * g.hat(j, x); });
      double A1 = g.integrate([&](double x, int e) { return x * g.der(k, e) * g.der(j, e); });
      double A2 = g.integrate([&](double x, int e) { return x * x * g.der(k, e) * g.hat(j, x); });
      double A3 =
          g.integrate([&](double x, int e) { return -x * g.vt(x, e) * g.hat(k, x) * g.der(j, e); });
      SCOPED_TRACE(testing::Message() << "k=" << k << " j=" << j);
      EXPECT_NEAR(p.CLMHB(k, j), B, 1e-12);
      // A1 gets the loosest tolerance because its entries scale as r/h, about 120 for a width of
      // 0.05.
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
// The hats add up to 1 everywhere, so a row of B sums to ∫ x·hat_k dx and all rows together to ∫ x
// dx. For A3(k,k) with both neighbours inside, ṽ = x, and integrating -x²·hat·hat' by parts leaves
// ∫ x·hat² dx, which is B(k,k). Nodes 2 and N-1 touch an element where ṽ falls to 0, hence the
// range 3 to N-2.
TEST_F(MatElem, MassRowsSumToLumpedMassesWhichSumToTheSectorArea) {
  double total = 0;
  for (int k = 1; k <= N; k++) {
    // At k = 1 and k = N one of these indices lies off the grid and must contribute 0.
    double row = p.CLMHB(k, k - 1) + p.CLMHB(k, k) + p.CLMHB(k, k + 1);
    EXPECT_NEAR(row, p.CLMHMass(k), 1e-14);
    total += p.CLMHMass(k);
  }
  double r1 = p.CLmhr[1], rN = p.CLmhr[N];
  EXPECT_NEAR(total, (rN * rN - r1 * r1) / 2, 1e-13);
  // interior nodes away from the ends: the moving-node term equals the mass entry
  for (int k = 3; k <= N - 2; k++) EXPECT_NEAR(p.CLMHA3(k, k), p.CLMHB(k, k), 1e-14);
  // indices more than one node apart, or outside the grid, give 0
  EXPECT_EQ(p.CLMHB(2, 4), 0);
  EXPECT_EQ(p.CLMHA1(0, 1), 0);
  EXPECT_EQ(p.CLMHA2(N, N + 1), 0);
}

// The sign of s picks the end that changes: the last row for s > 0, the first for s < 0.
TEST_F(MatElem, BackDiffusionShutOffTermsAndTheA4Form) {
  p.CLbShutOffBackDiffusion = true;
  double hN = p.CLmhr[N] - p.CLmhr[N - 1], h1 = p.CLmhr[2] - p.CLmhr[1];
  double rN = p.CLmhr[N], r1 = p.CLmhr[1];
  p.CLSedcoeff = 10;
  double base = g.integrate([&](double x, int e) { return x * g.der(N, e) * g.der(N, e); });
  // The plain integral is (r_N + r_{N-1})/(2 hN), so taking off rN/hN leaves exactly -1/2,
  // whatever the spacing.
  EXPECT_NEAR(p.CLMHA1(N, N), base - rN / hN, 1e-9);
  // The fraction is ∫ x²·hat_N'·hat_N dx over the last element in closed form; the shut-off takes
  // rN² from it.
  EXPECT_NEAR(p.CLMHA2(N, N), (3 * rN * rN + 2 * rN * p.CLmhr[N - 1] + p.CLmhr[N - 1] * p.CLmhr[N - 1]) / 12 - rN * rN, 1e-11);
  EXPECT_NEAR(p.CLMHA4(N, N), p.CLMHA3(N, N) - p.CLMHA2(N, N), 1e-14);
  p.CLSedcoeff = -10;
  // This too comes to -1/2, since -(r1 + r2) + 2 r1 = -h1.
  EXPECT_NEAR(p.CLMHA1(1, 2), -(r1 + p.CLmhr[2]) / (2 * h1) + r1 / h1, 1e-9);
  // hat_1 falls with x, so the plain A2(1,1) is minus the fraction and the shut-off adds r1². A4 =
  // A3 - A2 turns both signs round.
  EXPECT_NEAR(p.CLMHA4(1, 1), p.CLMHA3(1, 1) + (3 * r1 * r1 + 2 * r1 * p.CLmhr[2] + p.CLmhr[2] * p.CLmhr[2]) / 12 - r1 * r1, 1e-11);
}

// The static scheme's closed forms on an equidistant grid equal the general elements, also
// with the last row truncated at m.
TEST(StaticMatrices, EquidistantClosedFormsEqualElements) {
  CLammIdeal p;
  const int n = 41;
  p.CLnGridSize = n;
  p.CLMeniscus = 6.0;
  p.CLBottom = 7.2;
  p.CLbClaverieCN = true;
  p.CLbMovingGrid = false;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  p.CLSedcoeff = 7;
  p.CLDiffcoeff = 3e-6;
  p.CLOmega = 40000;
  // Rotor speed goes from rpm to rad/s, and s = 7 is in units of 1e-13 s.
  double w = 2 * M_PI * 40000 / 60, ws = w * w * 7e-13;
  for (int m : {n, 25}) {
    // Speed, s and D have to be set before this call, which fills the b and phi bands compared
    // below.
    p.CLCCNCalculatePhi(m);
    for (int k = 1; k <= m; k++) {
      SCOPED_TRACE(testing::Message() << "m=" << m << " k=" << k);
      EXPECT_NEAR(p.CLbdiag[k], p.CLNonEquidistCLBmat(k, k, m), 1e-14);
      EXPECT_NEAR(p.CLbsub[k], p.CLNonEquidistCLBmat(k, k - 1, m), 1e-14);
      EXPECT_NEAR(p.CLbup[k], p.CLNonEquidistCLBmat(k, k + 1, m), 1e-14);
      for (int j = k - 1; j <= k + 1; j++) {
        // Phi joins sedimentation and diffusion as ω²s·A2 - D·A1. The j loop also covers the
        // columns just outside the matrix, 0 and m + 1.
        double phi = ws * p.CLNonEquidistCLA2(k, j, m) - 3e-6 * p.CLNonEquidistCLA1(k, j, m);
        double v = j < k ? p.CLphisub[k] : (j == k ? p.CLphidiag[k] : p.CLphiup[k]);
        EXPECT_NEAR(v, phi, 1e-12);
      }
    }
  }
  // lumped masses of the meniscus fix and the amount in the cell use the same closed forms
  double h = 1.2 / (n - 1);
  EXPECT_NEAR(p.CLCCNLumpedMass(1, n), p.CLNonEquidistCLmhrMass(1, n), 1e-14);
  // On even spacing an inner hat has ∫ x·hat dx = h·r: with h = 1.2/40 = 0.03, node 7 lies at 6.18
  // and gives 0.1854.
  EXPECT_NEAR(p.CLCCNLumpedMass(7, n), h * p.CLGrid[7], 1e-14);
  EXPECT_NEAR(p.CLCCNLumpedMass(n, n), p.CLNonEquidistCLmhrMass(n, n), 1e-14);
  // the meniscus fix keeps the amount
  for (int i = 1; i <= n; i++) p.CLFree[i] = 1;
  p.CLFree[1] = -1e-7;
  p.CLclowlimcutoff = 1e-6;
  p.CLbCNNfixF1Instability = true;
  // Taken with the negative meniscus value already in place, so whatever raises node 1 above 0 has
  // to come out of other nodes.
  double before = p.CLCCNCalculateMass();
  p.CLCCNRedistributeF1();
  EXPECT_GT(p.CLFree[1], 0);
  EXPECT_NEAR(p.CLCCNCalculateMass(), before, 1e-15);
}
}  // namespace
