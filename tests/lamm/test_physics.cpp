// The finite-element solutions checked against physics: the sharp boundary without diffusion
// (second moment and radial dilution of the plateau), conservation of mass, the sedimentation
// equilibrium exponential, h² convergence, and agreement of the two schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/paramnames.h"
#include "lammfixture.h"

namespace {

double OmegaSquared(double rpm) {
  double w = 2 * M_PI * rpm / 60;
  return w * w;
}

// Second-moment boundary r_w² = r_p² − (2/c_p) ∫_m^{r_p} c r dr of scan f, c_p the plateau
// value at r_p (trapezoid rule on the output grid).
double SecondMomentBoundary(const LammSetup& S, int f, double rp) {
  double cp = S.At(f, rp), integral = 0;
  for (int i = 1; i < S.nout; i++) {
    double r0 = S.grid[i], r1 = S.grid[i + 1];
    if (r0 >= rp) break;
    double c1 = S.out[f][i + 1];
    if (r1 > rp) {
      c1 = S.At(f, rp);
      r1 = rp;
    }
    integral += 0.5 * (S.out[f][i] * r0 + c1 * r1) * (r1 - r0);
  }
  return std::sqrt(rp * rp - 2 * integral / cp);
}

struct BoundaryCase {
  double s, D;
  bool movinghat;
  double tolR, tolP;
};

class SharpBoundary : public ::testing::TestWithParam<BoundaryCase> {};

// Boundary m·exp(ω²st) and plateau c0·exp(−2ω²st) at 50000 rpm, from the solver's scans.
TEST_P(SharpBoundary, SecondMomentAndPlateau) {
  BoundaryCase c = GetParam();
  std::vector<double> times = {900, 1800};
  LammSetup S(c.s, c.D, 50000, times, 1201);
  S.autosim = false;
  S.movinghat = c.movinghat;
  CLammIdeal& p = S.Load(1.0);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double ws = OmegaSquared(50000) * c.s * 1e-13;
  for (int f = 1; f <= 2; f++) {
    double t = times[f - 1];
    double R = 6.0 * std::exp(ws * t);
    double rp = R + 0.5 * (7.0 - R);  // inside the plateau, clear of the bottom
    SCOPED_TRACE(testing::Message() << "s=" << c.s << " D=" << c.D << " t=" << t);
    EXPECT_NEAR(S.At(f, rp), std::exp(-2 * ws * t), c.tolP);
    EXPECT_NEAR(SecondMomentBoundary(S, f, rp), R, c.tolR);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SharpBoundary,
    ::testing::Values(BoundaryCase{4, 1e-8, false, 2e-3, 1e-3},
                      BoundaryCase{4, 1e-9, false, 2e-3, 1e-3},
                      BoundaryCase{4, 6e-7, false, 2e-3, 1e-3},
                      BoundaryCase{15, 1e-8, true, 2e-3, 1e-3},
                      BoundaryCase{15, 1e-9, true, 2e-3, 1e-3},
                      BoundaryCase{15, 4e-7, true, 2e-3, 1e-3}),
    [](const ::testing::TestParamInfo<BoundaryCase>& info) {
      std::ostringstream name;
      name << "s " << info.param.s << " D " << info.param.D << (info.param.movinghat ? " moving hat" : " static");
      return paramnames::Identifier(name.str());
    });

// Amount in the sector ∑ m_i c_i (lumped masses of the static grid).
double StaticMass(CLammIdeal& p) { return p.CLCCNCalculateMass(); }

TEST(MassConservation, StaticGridWithBackDiffusionKept) {
  LammSetup S(4, 6e-7, 50000, {1800, 3600});
  S.autosim = false;
  S.mayshutoff = false;  // back diffusion kept
  S.lowlimcut = false;   // no active window
  CLammIdeal& p = S.Load(1.0);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double m1 = StaticMass(p);
  // loading: c0 (b² − m²)/2 times the sector factor
  double m0 = 1.0 * (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;
  EXPECT_NEAR(m1 / m0, 1.0, 1e-10);
}

TEST(MassConservation, OutflowThroughShutOffBottom) {
  // Back diffusion shut off: material leaves through the bottom row at the rate
  // ω²s r_n² c_n + D r_n (c_n − c_{n−1})/h; amount + outflow stays constant.
  LammSetup S(10, 6e-7, 50000, {4000});
  S.autosim = false;
  S.autosize = false;
  S.defngrid = 300;
  S.lowlimcut = false;
  CLammIdeal& p = S.Load(1.0);
  p.CLCalculateRotorSpeedProfile();
  p.CLSetGridSize();
  p.CLbShutOffBackDiffusion = true;
  p.CLInitializeConcentrations();
  p.CLOmega = 50000;
  p.CLCCNCalculatePhi(p.CLnGridSize);
  p.CLiActiveLOWLIM = 1;
  p.CLiActiveUPLIM = p.CLnGridSize;
  int n = p.CLnGridSize;
  double h = 1.2 / (n - 1), rn = p.CLGrid[n], ws = OmegaSquared(50000) * 10e-13;
  double m0 = StaticMass(p), out = 0, dt = 5;
  for (int k = 0; k < 600; k++) {
    for (int i = 1; i <= n; i++) p.CLOldFree[i] = p.CLFree[i];
    p.CLCCNOneStep(dt);
    auto rate = [&](const double* c) {
      return ws * rn * rn * c[n] + 6e-7 * rn * (c[n] - c[n - 1]) / h;
    };
    out += 0.5 * dt * (rate(p.CLOldFree) + rate(p.CLFree)) * 1.2 * 0.03490658503988659;
  }
  ASSERT_EQ(p.CLTriDiagError, 0);
  double m1 = StaticMass(p);
  EXPECT_GT(out / m0, 0.3);  // a good part has left
  EXPECT_NEAR((m1 + out) / m0, 1.0, 1e-10);
}

TEST(MassConservation, MovingHatSwapIsExact) {
  for (double s : {30.0, -30.0}) {
    for (double D : {4e-7, 0.0}) {
      LammSetup S(s, D == 0 ? 1e-9 : D, 50000, {4000});
      CLammIdeal& p = S.LoadMovingHat(150);
      p.CLDiffcoeff = D;
      int n = p.CLnGridSize;
      // a profile that is not flat near either end
      for (int i = 1; i <= n; i++) p.CLFree[i] = 1.0 + 0.3 * std::sin(7.0 * i / n) + (i == n ? 2 : 0);
      p.CLElapsedTime = p.CLSwapdt;
      p.CLTempUpdateMHGrid(p.CLSwapdt);
      double before = p.CLMHCalculateMass();
      p.CLMHSwapIndicees();
      double after = p.CLMHCalculateMass();
      SCOPED_TRACE(testing::Message() << "s=" << s << " D=" << D);
      EXPECT_NEAR(after / before, 1.0, 1e-13);
      EXPECT_DOUBLE_EQ(p.CLmhr[1], 6.0);
      EXPECT_DOUBLE_EQ(p.CLmhr[n], 7.2);
    }
  }
}

// Long runs approach c(r) = c0 A exp(ω²s r²/(2D)), A from the loading (b² − m²)/2.
TEST(Equilibrium, ApproachesExponential) {
  double s = 5, D = 5e-6, rpm = 40000, m = 7.0, b = 7.2;
  LammSetup S(s, D, rpm, {40000, 80000, 120000}, 201, m, b);
  S.autosim = false;
  S.autosize = false;
  S.defngrid = 200;
  S.userrinc = 0.1;
  CLammIdeal& p = S.Load(1.0);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double k = OmegaSquared(rpm) * s * 1e-13 / (2 * D);
  // normalisation: ∫ A exp(k r²) r dr = (b² − m²)/2
  double A = (b * b - m * m) / 2 * 2 * k / (std::exp(k * b * b) - std::exp(k * m * m));
  for (int f = 2; f <= 3; f++)
    for (double r : {7.0, 7.05, 7.1, 7.15, 7.2}) {
      SCOPED_TRACE(testing::Message() << "scan " << f << " r=" << r);
      EXPECT_NEAR(S.At(f, r), A * std::exp(k * r * r), 2e-3 * A * std::exp(k * r * r));
    }
}

// A species whose diffusion evens out its sedimentation across the cell (s 30 000 S and D 51
// cm²/s, the values a molar mass of 5 typed as s gives, at 50 000 rpm: exp(ω²s(b² − m²)/(2D))
// about 1.01) is at its equilibrium exponential within a second. With the standard automatic
// settings its run costs node-steps of the order of an ordinary 5 S protein's over the same
// scans, not the millions of steps the moving hat takes when it follows such an s one grid cell
// per swap; its profile is the equilibrium exponential to a thousandth of the loading.
TEST(Equilibrium, ASpeciesWhoseDiffusionEvensOutItsSedimentationCostsAnOrdinaryRun) {
  const double rpm = 50000, m = 6.0, b = 7.2;
  const std::vector<double> times = {600, 1200};
  LammSetup ordinary(5, 6e-7, rpm, times), fast(30000, 51.5, rpm, times);
  ordinary.StartValues();
  fast.StartValues();
  CLammIdeal& po = ordinary.Load(1.0);
  CLammIdeal& pf = fast.Load(1.0);
  ASSERT_EQ(po.CLRunSedimentation(), 0);
  ASSERT_EQ(pf.CLRunSedimentation(), 0);
  EXPECT_LT(pf.CLNodeStepsAllPasses, 10 * po.CLNodeStepsAllPasses)
      << pf.CLNodeStepsAllPasses << " node-steps against " << po.CLNodeStepsAllPasses;
  const double k = OmegaSquared(rpm) * 30000 * 1e-13 / (2 * 51.5);
  const double A = (b * b - m * m) / 2 * 2 * k / (std::exp(k * b * b) - std::exp(k * m * m));
  for (int f = 1; f <= 2; f++)
    for (double r : {6.05, 6.6, 7.15}) {
      SCOPED_TRACE(testing::Message() << "scan " << f << " r=" << r);
      EXPECT_NEAR(fast.At(f, r), A * std::exp(k * r * r), 1e-3);
    }
}

// A pass ended by the near-equilibrium test fills the later scans with the equilibrium profile
// (not zeros: the species did not leave the window).
TEST(Equilibrium, LaterScansKeepTheFinalProfile) {
  LammSetup S(5, 5e-6, 40000, {40000, 300000, 600000}, 101, 7.0, 7.2);
  S.autosim = false;
  S.autosize = false;
  S.defngrid = 100;
  S.userrinc = 0.1;
  CLammIdeal& p = S.Load(1.0);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  ASSERT_TRUE(p.CLbDepletionStopped);
  ASSERT_TRUE(p.CLbEquilibriumStopped);
  EXPECT_LT(p.CLElapsedTime, 300000);
  for (int i = 1; i <= S.nout; i += 10) {
    EXPECT_GT(S.out[3][i], 0.2f);
    EXPECT_NEAR(S.out[3][i], S.out[2][i], 1e-6);
    EXPECT_NEAR(S.out[2][i], S.out[1][i], 2e-3);
  }
}

// The equilibrium c0 u exp(k (r² − b²)) / (1 − exp(−u)), u = k (b² − m²), k = ω² s / (2 D),
// written for the sign of k that keeps it finite.
double EquilibriumProfile(double k, double m, double b, double r) {
  const double u = k * (b * b - m * m);
  return k > 0 ? u * std::exp(k * (r * r - b * b)) / -std::expm1(-u) : u * std::exp(k * (r * r - m * m)) / std::expm1(u);
}

// A species at its equilibrium long before the first scan is written with the equilibrium
// profile, without a step. The profile is the solver's own long-time answer: 10 S with D 1e-5
// cm²/s, stepped from a first scan before equilibrium to one long after, against a run whose
// only scan lies long after. s ±1e5 S, the ends of s's range, ran for more than ten minutes
// (tiny steps through a boundary that crossed the cell in a fraction of a second): with an
// ordinary D it has left the body of the cell (a pellet, a floating layer) in every scan, and
// with the D a molar mass of 57 kDa gives it holds that protein's equilibrium gradient (its s/D
// is that of 2.8 S and 4.41e-7 cm²/s) with the loading's mass.
TEST(Equilibrium, ASpeciesSettledBeforeTheFirstScanIsWrittenWithoutAStep) {
  const double rpm = 50000, m = 6.0, b = 7.2;
  LammSetup stepped(10, 1e-5, rpm, {20000, 200000}), settled(10, 1e-5, rpm, {200000});
  stepped.StartValues();
  settled.StartValues();
  CLammIdeal& ps = stepped.Load(1.0);
  CLammIdeal& pz = settled.Load(1.0);
  ASSERT_EQ(ps.CLRunSedimentation(), 0);
  ASSERT_EQ(pz.CLRunSedimentation(), 0);
  EXPECT_GT(ps.CLNodeStepsAllPasses, 0);
  EXPECT_EQ(pz.CLNodeStepsAllPasses, 0);
  const double k = OmegaSquared(rpm) * 10e-13 / (2 * 1e-5);
  for (int i = 1; i <= settled.nout; i += 20) {
    SCOPED_TRACE(testing::Message() << "r=" << settled.grid[i]);
    const double c = EquilibriumProfile(k, m, b, settled.grid[i]);
    EXPECT_NEAR(settled.out[1][i], c, 1e-6 * c);
    EXPECT_NEAR(settled.out[1][i], stepped.out[2][i], 2e-3 * c + 1e-6);  // of the loading 1
  }

  for (double s : {1e5, -1e5}) {
    SCOPED_TRACE(s);
    LammSetup gone(s, 6e-7, rpm, {600, 1200});
    gone.StartValues();
    CLammIdeal& p = gone.Load(1.0);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_EQ(p.CLNodeStepsAllPasses, 0);
    for (int f = 1; f <= 2; f++)
      for (int i = 1; i <= gone.nout; i++) {
        ASSERT_TRUE(std::isfinite(gone.out[f][i])) << i;
        if (gone.grid[i] > m + 0.01 && gone.grid[i] < b - 0.01) {
          ASSERT_EQ(gone.out[f][i], 0.0f) << i;
        }
      }
  }

  // at 20000 rpm, where that gradient spans a few hundredths of a cm
  const double D = 1e5 / 2.8 * 4.41e-7;
  LammSetup gradient(1e5, D, 20000, {600, 1200}, 2401);
  gradient.StartValues();
  CLammIdeal& pg = gradient.Load(1.0);
  ASSERT_EQ(pg.CLRunSedimentation(), 0);
  EXPECT_EQ(pg.CLNodeStepsAllPasses, 0);
  const double kp = OmegaSquared(20000) * 2.8e-13 / (2 * 4.41e-7);
  double mass = 0;
  for (int i = 1; i < gradient.nout; i++)
    mass += 0.5 * (gradient.out[2][i] * gradient.grid[i] + gradient.out[2][i + 1] * gradient.grid[i + 1]) *
            (gradient.grid[i + 1] - gradient.grid[i]);
  EXPECT_NEAR(mass, (b * b - m * m) / 2, 1e-3 * (b * b - m * m) / 2);
  for (double r : {6.05, 6.6, 7.15})
    EXPECT_NEAR(gradient.At(1, r), EquilibriumProfile(kp, m, b, r), 1e-3 * EquilibriumProfile(kp, m, b, r)) << r;
}

// Fixed steps, automatic size off: n = 100, 200, 400 against 800; errors fall as h².
TEST(Convergence, StaticGridSecondOrderInSpace) {
  std::vector<std::vector<float>> rows;
  for (int n : {100, 200, 400, 800}) {
    LammSetup S(4, 2e-6, 50000, {1500}, 121);
    S.autosim = false;
    S.autosize = false;
    S.optimize = false;
    S.lowlimcut = false;
    S.mayshutoff = false;
    S.fixdt = true;
    S.userrinc = 2.0;  // the fixed step in seconds
    S.defngrid = n;
    S.lowlim = 50;
    CLammIdeal& p = S.Load(1.0);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    rows.emplace_back(S.out[1] + 1, S.out[1] + 1 + S.nout);
  }
  auto err = [&](int a) {
    double e = 0;
    for (size_t i = 0; i < rows[a].size(); i++)
      if (i > 4 && i < 100) e = std::max(e, (double)std::fabs(rows[a][i] - rows[3][i]));
    return e;
  };
  double e100 = err(0), e200 = err(1);
  // with the finest run as reference, (h² − h_ref²) ratios 4 × 63/60 ≈ 4.2
  EXPECT_GT(e100 / e200, 3.3);
  EXPECT_LT(e100 / e200, 5.5);
  EXPECT_LT(e200, 0.01);
}

// Static grid and moving hat agree for the same species within the discretisation error.
TEST(SchemeAgreement, StaticGridAndMovingHat) {
  for (double s : {10.0, 30.0}) {
    std::vector<double> times = {600, 1200};
    LammSetup A(s, 5e-7, 50000, times, 241), B(s, 5e-7, 50000, times, 241);
    A.autosim = B.autosim = false;
    B.movinghat = true;
    A.lowlimcut = false;
    CLammIdeal& pa = A.Load(1.0);
    CLammIdeal& pb = B.Load(1.0);
    ASSERT_EQ(pa.CLRunSedimentation(), 0);
    ASSERT_EQ(pb.CLRunSedimentation(), 0);
    ASSERT_TRUE(pb.CLbMovingGrid);
    double worst = 0;
    for (int f = 1; f <= 2; f++)
      for (int i = 1; i <= A.nout; i++)
        if (A.grid[i] < 7.1) worst = std::max(worst, (double)std::fabs(A.out[f][i] - B.out[f][i]));
    SCOPED_TRACE(s);
    EXPECT_LT(worst, 0.01);
  }
}

}  // namespace
