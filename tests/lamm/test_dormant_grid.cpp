// The dormant back-diffusion adjustment of the static grid that widens towards the bottom: the
// stretched inner part, the geometric continuation that ends on the bottom, and the cases that
// leave the grid alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lammfixture.h"

namespace {

const std::vector<double> kTimes = {600, 1500};

// A widening static grid (equidistant up to 6.2 cm) with back diffusion kept.
CLammIdeal& WideningGrid(LammSetup& S) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = 400;
  CLammIdeal& p = S.Load(1.0);
  p.CLnGridSize = 400;
  EXPECT_EQ(p.CLInitializeIterationVectors(), 1);
  p.CLMakeClaverieGridDynamic(6.2f);
  EXPECT_TRUE(p.CLbClaverieGridNonEquiDistant);
  p.CLbShutOffBackDiffusion = false;
  return p;
}

}  // namespace

class LammDormantGrid : public QuietBackendTest {};

TEST_F(LammDormantGrid, BackDiffusionAdjustmentEndsOnTheBottom) {
  struct Case {
    double sigma, rcrit;
  } cases[] = {{5, 6.0 + 0.1 * 1.2},  // σ ≤ 10: a tenth of the cell
               {20, 7.2 * std::sqrt(1 - 10 / (7.2 * 7.2 * 20))}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sigma);
    LammSetup S(4, 6e-7, 50000, kTimes);
    CLammIdeal& p = WideningGrid(S);
    const int N = p.CLnGridSize;
    std::vector<double> old(p.CLGrid, p.CLGrid + N + 1);
    ASSERT_TRUE(p.CLAdjustClaverieNonEqDistGridBackDiff(c.sigma));
    EXPECT_NEAR(p.CLacnebackdiffRcrit, c.rcrit, 1e-12);
    EXPECT_DOUBLE_EQ(p.CLacneeqsig, 0.1 * c.sigma);
    const int idx = p.CLacnebackdiffi;
    const double* r = p.CLGrid;
    // stretched by 1.1 up to the first point beyond the critical radius
    for (int i = 2; i <= idx; i++) EXPECT_NEAR(r[i], 6.0 + 1.1 * (old[i] - 6.0), 1e-12) << i;
    EXPECT_GT(r[idx], c.rcrit);
    EXPECT_LE(r[idx - 1], c.rcrit);
    EXPECT_DOUBLE_EQ(p.CLacnebackdiffDR, r[idx] - r[idx - 1]);
    // beyond it each spacing is the factor times the one before, and the last ends on b
    double f = p.CLacnebottdiffFACT;
    ASSERT_GT(f, 0);
    for (int k = idx + 1; k < N; k++)
      EXPECT_NEAR((r[k] - r[k - 1]) / (r[k - 1] - r[k - 2]), f, 1e-9) << k;
    EXPECT_EQ(r[1], 6.0);
    EXPECT_EQ(r[N], 7.2);
    // the factor is the root to 1e-6: the continued grid ends within a small part of a spacing
    EXPECT_NEAR(p.CLACNEAdjustFun(f), 0, 0.1 * (r[N - 1] - r[N - 2]));
    for (int k = 2; k <= N; k++) ASSERT_GT(r[k], r[k - 1]) << k;
  }
  EXPECT_TRUE(LammMessages().empty());
}

TEST_F(LammDormantGrid, GridsTheAdjustmentLeavesAlone) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammIdeal& p = WideningGrid(S);
  const int N = p.CLnGridSize;
  std::vector<double> old(p.CLGrid, p.CLGrid + N + 1);
  auto unchanged = [&] {
    for (int i = 1; i <= N; i++)
      if (p.CLGrid[i] != old[i]) return false;
    return true;
  };
  p.CLbShutOffBackDiffusion = true;  // the only case the grid-size choice calls it in
  EXPECT_FALSE(p.CLAdjustClaverieNonEqDistGridBackDiff(5));
  p.CLbShutOffBackDiffusion = false;
  p.CLbClaverieGridNonEquiDistant = false;
  EXPECT_FALSE(p.CLAdjustClaverieNonEqDistGridBackDiff(5));
  p.CLbClaverieGridNonEquiDistant = true;
  // a critical radius so close to the bottom that the stretched grid passes it first
  EXPECT_FALSE(p.CLAdjustClaverieNonEqDistGridBackDiff(1e9));
  EXPECT_TRUE(unchanged());
  EXPECT_TRUE(LammMessages().empty());
  // the root search says so when its ends do not bracket a root, and goes on
  ASSERT_TRUE(p.CLAdjustClaverieNonEqDistGridBackDiff(5));
  p.CLzbrent(0, 1e-3, 1e-6);
  std::vector<std::string> m = LammMessages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("too many iterations finding root"), std::string::npos);
}
