// Loading a solution, refusals with their messages, the method choice, grid sizes and the
// analytic solutions without diffusion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lammfixture.h"
#include "lamm/geometryswitches.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {

std::vector<std::string> Messages() { return LammMessages(); }

class Refusals : public QuietBackendTest {};

TEST_F(Refusals, FitLimitBeyondBottomGivesOneMessageAndCode4) {
  LammSetup S(4, 6e-7, 50000, {600});
  CLammIdeal& p = S.Load();
  p.CLSetSimParams(4, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.3f);
  S.out[1][10] = 42;
  EXPECT_EQ(p.CLRunSedimentation(), 4);
  EXPECT_EQ(Messages(), std::vector<std::string>{"the Lamm equation cannot be solved: the fitting limits 6.1 to 7.3 "
                                                 "cm reach outside the cell from meniscus 6 cm to bottom 7.2 cm"});
  EXPECT_EQ(S.out[1][10], 42);  // refused before anything is written
}

TEST_F(Refusals, NegativeLoadingGivesOneMessageNamingIt) {
  LammSetup S(4, 6e-7, 50000, {600});
  CLammIdeal& p = S.Load(-1.0);
  EXPECT_EQ(p.CLRunSedimentation(), 4);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"the Lamm equation cannot be solved: the loading concentration -1 lies below 0"});
}

TEST_F(Refusals, LoadValidityTable) {
  struct Row {
    double m, b, c0, D;
    float left, right;
    bool ok, menok;
    int type;
  };
  const Row rows[] = {
      {6.0, 7.2, 1, 1e-7, 7.1f, 6.1f, true, true, 0},     // reversed limits are swapped
      {6.0, 7.2, 1, 1e-7, 6.1f, 7.3f, false, false, 0},   // right limit beyond the bottom
      {6.0, 7.2, 1, 1e-7, 5.9f, 7.1f, false, true, 0},    // left limit below the meniscus
      {6.0, 7.2, -1, -1e-7, 6.1f, 7.1f, false, true, 3},  // c0 < 0 and D < 0: type 3
      {-1, 7.2, 1, -1e-7, 6.1f, 7.1f, false, true, 3},    // meniscus <= 0 and D < 0: type 3
      {0, 7.2, 1, 1e-7, 6.1f, 7.1f, false, true, 1},
  };
  for (const Row& r : rows) {
    CLammIdeal p;
    p.CLSetSimParams(4, r.D, r.m, r.b, r.c0, r.left, r.right);
    SCOPED_TRACE(testing::Message() << "m=" << r.m << " c0=" << r.c0 << " left=" << r.left);
    EXPECT_EQ(p.bCLSimParamsLoadOK, r.ok);
    EXPECT_EQ(p.bCLSimParamsLoadMeniscusOK, r.menok);
    EXPECT_EQ(p.CLParamsLoadErrorType, r.type);
    EXPECT_LE(p.CLFitLeftLim, p.CLFitRightLim);
  }
}

TEST_F(Refusals, GeometrySwitchAndSlowRotor) {
  {
    LammSetup S(4, 6e-7, 50000, {600});
    CLammIdeal& p = S.Load();
    bLammLinear = true;
    EXPECT_EQ(p.CLRunSedimentation(), 4);
    bLammLinear = false;
    EXPECT_EQ(Messages(), std::vector<std::string>{"the Lamm equation cannot be solved for a special cell geometry or "
                                                   "force (switched on for tests)"});
  }
  struct Row {
    double accel;
    bool ramp;
    int code;
  };
  for (Row r : {Row{100, true, 5}, Row{0, true, 0}, Row{150, true, 0}, Row{100, false, 0}}) {
    BKBINTERRUPT = false;
    LammSetup S(4, 6e-7, 50000, {600});
    S.ramp = r.ramp;
    S.acceleration = r.accel;
    S.acceltime = r.accel > 0 ? 50000 / r.accel : 0;
    S.autosize = false;
    S.defngrid = 100;
    CLammIdeal& p = S.Load();
    SCOPED_TRACE(r.accel);
    EXPECT_EQ(p.CLRunSedimentation(), r.code);
    EXPECT_EQ(bool(BKBINTERRUPT), r.code == 5);
  }
}

TEST(LammSetters, DiscParamsAndFrictionalRatio) {
  CLammIdeal p;
  p.CLSetSimParams(4, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
  p.CLSetLammDiscParams(0, -5, 0, false, 0, true, true, true, 0.0f, true, false, 0, 1e-6, 4, true,
                        false, true, 1, 0.05, 0.2, 1, 1000, 0, true, true, 1e-4f, 1e-6, true, 1,
                        2, 5, 60);
  EXPECT_FALSE(p.bCLLammDiscLoadOK);  // f/f0 = 0 with D > 0
  EXPECT_TRUE(p.CLbClaverieCN);       // both schemes asked: the static grid wins
  EXPECT_FALSE(p.CLbMovingGrid);
  EXPECT_EQ(p.CLnGridSizeLowerLimit, 100);  // non-positive limits keep the previous values
  EXPECT_EQ(p.CLnGridSizeUpperLimit, 2000);
  EXPECT_FLOAT_EQ(p.CLfGridSizePPS, 5.0f);
  EXPECT_DOUBLE_EQ(p.CLSettingsBackDiffusionLimit, 1e-4);

  // f/f0 of a compact 66 kDa protein (4.4 S, 6.1e-7 cm²/s at 20 °C) is about 1.3.
  p.CLSetSimParams(4.4, 6.1e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
  p.CLCalculateFF0(20, 0.73, 0.99823, 1.0);
  EXPECT_GT(p.CLff0, 1.1f);
  EXPECT_LT(p.CLff0, 1.5f);
  p.CLSetSimParams(4.4, 0, 6.0, 7.2, 1.0, 6.1f, 7.1f);
  p.CLCalculateFF0(20, 0.73, 0.99823, 1.0);
  EXPECT_EQ(p.CLff0, 0.0f);
}

TEST(LammSetters, TimeOrderOwnedAndShared) {
  LammSetup S(4, 6e-7, 50000, {600, 1200, 1800});
  CLammIdeal& p = S.Load();
  ASSERT_TRUE(p.bCLownctimeorder);
  EXPECT_EQ(p.CLpCTIMEORDER[3], 3);
  CLammIdeal copy;
  copy.CopyCLammParams(p);
  EXPECT_EQ(copy.CLpCTIMEORDER, p.CLpCTIMEORDER);
  EXPECT_FALSE(copy.bCLownctimeorder);
}

TEST(LammMethodChoice, ThresholdsAtTwoSpeeds) {
  struct Row {
    double s, D, rpm;
    bool optimised, movinghat;
  };
  const Row rows[] = {
      {59, 1e-7, 30000, true, false},  {60, 1e-7, 30000, true, true},
      {4.9, 1e-7, 30000, false, false}, {5, 1e-7, 30000, false, true},
      {4, 1e-7, 60000, true, false},   {20, 1e-7, 60000, true, true},
      {1.2, 1e-7, 60000, false, false}, {1.25, 1e-7, 60000, false, true},
      {-3, 5e-9, 60000, true, true},  // floating with tiny D: threshold × 0.1 → 1.5 S
  };
  for (const Row& r : rows) {
    LammSetup S(r.s, r.D, r.rpm, {600});
    S.optimize = r.optimised;
    S.autosize = r.optimised;
    CLammIdeal& p = S.Load();
    p.CLSelectLammAlgorithm();
    SCOPED_TRACE(testing::Message() << "s=" << r.s << " rpm=" << r.rpm);
    EXPECT_EQ(p.CLbMovingGrid, r.movinghat);
    EXPECT_EQ(p.CLbClaverieCN, !r.movinghat);
  }
}

TEST(LammGrid, SizeLimitsAndMovingHatLayout) {
  // f/f0 below 0.5 uses the default size without back-diffusion shut-off.
  LammSetup S(4, 6e-7, 50000, {600});
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  p.CLff0 = 0.4f;
  p.CLSetGridSize();
  EXPECT_EQ(p.CLnGridSize, 1000);
  EXPECT_FALSE(p.CLbShutOffBackDiffusion);

  // A species that diffuses far before reaching the window needs few points: clamped to 100.
  LammSetup S2(0.5, 5e-5, 50000, {600});
  CLammIdeal& p2 = S2.Load();
  p2.CLCalculateRotorSpeedProfile();
  p2.CLff0 = 1.0f;
  p2.CLSetGridSize();
  EXPECT_EQ(p2.CLnGridSize, 100);
  // A sharp boundary right at the meniscus wants more than the upper limit: clamped to 2000.
  LammSetup S3(4, 1e-8, 50000, {600});
  S3.optimize = false;
  CLammIdeal& p3 = S3.Load();
  p3.CLCalculateRotorSpeedProfile();
  p3.CLSetGridSize();
  EXPECT_EQ(p3.CLnGridSize, 2000);

  // Moving-hat reference grid: ρ2 = m e^0.5, ρ(n−1) = b e^−1.5, e^(n−1) = b/m.
  LammSetup S4(30, 5e-7, 50000, {600});
  S4.autosim = false;
  S4.movinghat = true;
  S4.autosize = false;
  S4.defngrid = 200;
  CLammIdeal& p4 = S4.Load();
  p4.CLCalculateRotorSpeedProfile();
  p4.CLSetGridSize();
  p4.CLGridSedCoeff = 30;
  p4.CLMHInitializeGridAndMatrices();
  int n = p4.CLnGridSize;
  double e = p4.CLSwapRFact;
  EXPECT_NEAR(p4.CLmhr[2], 6.0 * std::sqrt(e), 1e-12);
  EXPECT_NEAR(p4.CLmhr[n - 1], 7.2 * std::pow(e, -1.5), 1e-12);
  EXPECT_NEAR(std::pow(e, n - 1), 7.2 / 6.0, 1e-12);
  // the swap interval is the time in which a node moves by the factor e
  EXPECT_NEAR(std::exp(p4.CLomomSG * p4.CLSwapdt), e, 1e-12);
}

TEST(LammGrid, DynamicGridBelowFiftyPointsIsEquidistant) {
  LammSetup S(4, 6e-7, 50000, {600});
  S.autosize = false;
  S.defngrid = 60;
  S.lowlim = 20;
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  p.CLSetGridSize();
  // rcrit close to the bottom: the widened part would need fewer than 50 points in total
  int n = p.CLMakeClaverieGridDynamic(6.05f);
  EXPECT_EQ(n, 50);
  EXPECT_FALSE(p.CLbClaverieGridNonEquiDistant);
  EXPECT_NEAR(p.CLGrid[2] - p.CLGrid[1], 1.2 / 49, 1e-12);
  // rcrit a sixth into the cell: equidistant up to rcrit, widening beyond, ending at the bottom
  // (the count is rounded up onto the ladder of sizes, and the widening scaled to fit it)
  p.CLChangeNGrid(400);
  n = p.CLMakeClaverieGridDynamic(6.2f);
  ASSERT_TRUE(p.CLbClaverieGridNonEquiDistant);
  EXPECT_LT(n, 400);
  EXPECT_DOUBLE_EQ(p.CLGrid[n], 7.2);
  double dr0 = 1.2 / 399;
  EXPECT_NEAR(p.CLGrid[2] - p.CLGrid[1], dr0, 1e-12);
  EXPECT_GT(p.CLGrid[n - 1] - p.CLGrid[n - 2], 1.2 * dr0);
}

// The widening grid's stretch is the root that ends the grid on the bottom: every spacing
// beyond rcrit, the last one included, follows the widening rule with that stretch to rounding.
TEST(LammGrid, WideningGridEndsOnTheBottomWithItsOwnSpacing) {
  struct Row {
    int n;
    float rcrit;
  } rows[] = {{400, 6.2f}, {400, 6.05f}, {1000, 6.01f}, {2000, 6.5f}, {160, 6.3f}};
  for (const Row& w : rows) {
    SCOPED_TRACE(testing::Message() << w.n << " points, rcrit " << w.rcrit);
    LammSetup S(4, 6e-7, 50000, {600});
    S.autosize = false;
    S.defngrid = w.n;
    CLammIdeal& p = S.Load();
    p.CLCalculateRotorSpeedProfile();
    p.CLSetGridSize();
    p.CLChangeNGrid(w.n);
    int n = p.CLMakeClaverieGridDynamic(w.rcrit);
    ASSERT_TRUE(p.CLbClaverieGridNonEquiDistant);
    const double m = 6.0, rc = p.CLClaverieDecreasingGridRCrit, dr0 = p.CLClaverieDecreasingGridDR0,
                 st = p.CLClaverieDecreasingGridStretch;
    const double* r = p.CLGrid;
    EXPECT_EQ(r[n], 7.2);
    int widened = 0;
    for (int i = 2; i < n; i++) {
      if (r[i] <= rc) continue;
      double want = dr0 * (1 + st * (std::sqrt(((r[i] - m) / (rc - m)) * (rc / r[i])) - 1));
      ASSERT_NEAR(r[i + 1] - r[i], want, 1e-12 * 7.2) << i;
      widened++;
    }
    EXPECT_GT(widened, 10);
  }
}

// The automatic static grid at the settings a fit uses, for a species with back diffusion (the
// grid refined at the bottom) and one without (the grid widening towards the bottom): as s or D
// moves by 0.05 % steps the size stays the same and the solution changes smoothly. A size that
// followed the wanted size point by point (282 or 283 points for the first species) changed the
// solution in a step of a third of a standard error, which left chi-square rough.
TEST(LammGrid, AutomaticStaticGridsKeepTheirSizeAsTheParametersMove) {
  struct Row {
    const char* what;
    double s, D, last;
    bool widening;
  } rows[] = {{"2 S, 8.2e-7 cm2/s", 2, 8.1676e-7, 36000, false},
              {"8 S, 4e-7 cm2/s", 8, 4e-7, 5000, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    for (int which = 0; which < 2; which++) {
      SCOPED_TRACE(which ? "D" : "s");
      std::vector<std::vector<double>> prof;
      std::vector<int> sizes;
      for (int k = -2; k <= 2; k++) {
        const double f = 1 + 5e-4 * k;
        std::vector<double> times;
        for (int i = 1; i <= 20; i++) times.push_back(r.last * i / 20);
        LammSetup S(which ? r.s : r.s * f, which ? r.D * f : r.D, 50000, times, 481);
        S.StartValues();
        S.fitleft = 6.05;
        S.fitright = 7.15;
        CLammIdeal& p = S.Load(1.0);
        ASSERT_EQ(p.CLRunSedimentation(), 0);
        EXPECT_EQ(p.CLbShutOffBackDiffusion, r.widening);
        EXPECT_TRUE(p.CLbClaverieCN && p.CLbClaverieGridNonEquiDistant);
        sizes.push_back(p.CLnGridSize);
        prof.emplace_back();
        for (int j = 1; j <= S.nfiles(); j++)
          for (int i = 1; i <= S.nout; i++)
            if (S.grid[i] >= 6.05 && S.grid[i] <= 7.15) prof.back().push_back(S.out[j][i]);
      }
      for (int size : sizes) EXPECT_EQ(size, sizes[0]);
      auto norm = [&](auto term) {
        double q = 0;
        for (size_t i = 0; i < prof[0].size(); i++) q += term(i) * term(i);
        return std::sqrt(q);
      };
      // A change of the profiles by a norm of the noise (0.005) is worth one standard error of
      // the parameter: second differences below a tenth of that are no step a fit could see
      // (the old sizes 282/283 gave 0.35; nodes moving across the output radii leave ~0.01).
      const double slope = norm([&](size_t i) { return (prof[4][i] - prof[0][i]) / 4; });
      ASSERT_GT(slope, 0);
      for (int k = 1; k <= 3; k++) {
        double bend = norm([&](size_t i) { return prof[k - 1][i] - 2 * prof[k][i] + prof[k + 1][i]; });
        EXPECT_LT(bend, 0.1 * 0.005) << "step " << k;
      }
    }
  }
}

TEST(LammBackDiffusion, Tests) {
  LammSetup S(1000, 1e-7, 50000, {600});
  CLammIdeal& p = S.Load();
  EXPECT_TRUE(p.CLTestNoBackDiffusion(1000, 1e-7));  // σ > 100
  EXPECT_FALSE(p.CLTestNoBackDiffusion(-5, 1e-7));   // floating
  EXPECT_FALSE(p.CLTestNoBackDiffusion(0.1, 1e-5));  // strong back diffusion
  // floating particle with tiny diffusion: shut off by the grid-size choice
  LammSetup S2(-20, 4e-9, 50000, {600});  // Mb ≈ −1.2e7 g/mol
  S2.autosim = false;
  CLammIdeal& p2 = S2.Load();
  p2.CLCalculateRotorSpeedProfile();
  p2.CLSetGridSize();
  EXPECT_TRUE(p2.CLbShutOffBackDiffusion);
}

// s = 40 S, D = 0 at 50000 rpm without ramp, meniscus 6.0, bottom 7.2.
TEST(LammNoDiffusion, StepBoundaryAndPlateau) {
  LammSetup S(40, 0, 50000, {600, 3000});
  CLammIdeal& p = S.Load(1.0);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double w = 2 * M_PI * 50000 / 60, ws = w * w * 40e-13;
  double R = 6.0 * std::exp(ws * 600);
  EXPECT_NEAR(R, 6.41, 0.005);
  EXPECT_NEAR(2 * ws * 600, 0.132, 0.0005);
  EXPECT_NEAR(S.At(1, 7.0), std::exp(-2 * ws * 600), 1e-6);
  EXPECT_EQ(S.At(1, R - 0.01), 0.0);
  EXPECT_GT(S.At(1, R + 0.01), 0.8);
  for (int i = 1; i <= S.nout; i++) EXPECT_EQ(S.out[2][i], 0.0f);  // R ≈ 8.34 cm

  // s = 0 and D = 0: every scan repeats the loading.
  LammSetup Z(0, 0, 50000, {600, 3000});
  CLammIdeal& z = Z.Load(0.7);
  ASSERT_EQ(z.CLRunSedimentation(), 0);
  EXPECT_TRUE(z.CLbNoSed);
  EXPECT_FLOAT_EQ(Z.out[2][17], 0.7f);
}

TEST(LammNoDiffusion, FloatingAndAddingMode) {
  LammSetup S(-2, 0, 50000, {1200});
  CLammIdeal& p = S.Load(1.0);
  p.CLSetAddingMode(true);
  for (int i = 1; i <= S.nout; i++) S.out[1][i] = 0.5f;
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double w = 2 * M_PI * 50000 / 60, ws = w * w * -2e-13;
  double R = 7.2 * std::exp(ws * 1200);
  EXPECT_NEAR(S.At(1, R - 0.02), 0.5 + std::exp(-2 * ws * 1200), 1e-5);
  EXPECT_NEAR(S.At(1, R + 0.02), 0.5, 1e-6);
}

}  // namespace
