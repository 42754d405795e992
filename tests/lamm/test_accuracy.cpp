// The solver against an independent high-accuracy solution (finite volumes, extrapolated in
// grid and step): runs that return 0 must be right in the fit window; runs the discretisation
// cannot carry must say so with code 2 instead of returning zeros or oscillations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/paramnames.h"
#include "lammfixture.h"
#include "lammreference.h"

namespace {

constexpr double kFitLeft = 6.005, kFitRight = 7.195;

std::vector<double> EvenTimes(int n, double first, double last) {
  std::vector<double> t;
  for (int i = 0; i < n; i++) t.push_back(first + (last - first) * i / (n - 1));
  return t;
}

// Reference profiles at the output radii of S (as the solver sees them, in single precision).
std::vector<std::vector<double>> Reference(const LammSetup& S, int ncells, double dt) {
  std::vector<double> radii;
  for (int i = 1; i <= S.nout; i++) radii.push_back(S.grid[i]);
  return LammReference{S.s, S.D, S.rpm, S.men, S.bot, 1.0}.Solve(S.times, radii, ncells, dt);
}

// Largest and rms deviation from the reference over the fit window, all scans.
struct Deviation {
  double max = 0, rms = 0;
};
Deviation Compare(const LammSetup& S, const std::vector<std::vector<double>>& ref,
                  double right = kFitRight) {
  Deviation d;
  int k = 0;
  for (int f = 1; f <= S.nfiles(); f++)
    for (int i = 1; i <= S.nout; i++) {
      if (S.grid[i] < kFitLeft || S.grid[i] > right) continue;
      double e = S.out[f][i] - ref[f - 1][i - 1];
      d.max = std::max(d.max, std::fabs(e));
      d.rms += e * e;
      k++;
    }
  d.rms = std::sqrt(d.rms / k);
  return d;
}

// Records the grid size of every pass.
class RecordingPasses : public CLammIdeal {
 public:
  std::vector<int> sizes;
  void CLSimulateLamm() override {
    sizes.push_back(CLnGridSize);
    CLammIdeal::CLSimulateLamm();
  }
};

struct Forced {
  const char* what;
  double s;
  int uplim;       // upper grid limit (start values otherwise)
  int staticgrid;  // > 0: static grid of this size, automatic size off
  int movinghat;   // > 0: moving hat of this size, automatic size off
  double last;     // last scan time
};

class NoSilentWrongResult : public QuietBackendTest, public ::testing::WithParamInterface<Forced> {};

// Settings that the discretisation cannot carry: the run either fails with code 2 (after its
// fallbacks, never on fewer points than the first pass) or is right in the window. Zeros for
// scans whose boundary is still inside the window, or oscillating profiles, with code 0 are the
// faults this guards against.
TEST_P(NoSilentWrongResult, CodeTwoOrRightInTheWindow) {
  Forced c = GetParam();
  LammSetup S(c.s, 3e-7, 50000, EvenTimes(40, c.last / 33, c.last), 241);
  S.StartValues();
  S.fitleft = kFitLeft;
  S.fitright = kFitRight;
  if (c.uplim) S.uplim = c.uplim;
  if (c.staticgrid || c.movinghat) {
    S.autosim = S.autosize = false;
    S.movinghat = c.movinghat > 0;
    S.defngrid = c.staticgrid + c.movinghat;
  }
  S.Load();
  for (int f = 1; f <= S.nfiles(); f++)
    for (int i = 1; i <= S.nout; i++) S.out[f][i] = NAN;  // scans never written show up
  auto p = std::make_unique<RecordingPasses>();
  p->CopyCLammParams(*S.p);
  p->SetNewSimParamsandOuputArray(c.s, 3e-7, S.out, S.grid, S.nout, nullptr, nullptr);
  int code = p->CLRunSedimentation();
  SCOPED_TRACE(c.what);
  for (size_t k = 1; k < p->sizes.size(); k++) EXPECT_GE(p->sizes[k], p->sizes[0]);
  if (code != 0) {
    EXPECT_EQ(code, 2);
    return;
  }
  // right where the window still holds the species; zeros are right once the boundary left it
  auto ref = Reference(S, c.s > 50 ? 2400 : 1200, c.s > 50 ? 0.5 : 1.0);
  double ws = std::pow(2 * M_PI * 50000 / 60, 2) * c.s * 1e-13;
  for (int f = 1; f <= S.nfiles(); f++) {
    bool left = 6.0 * std::exp(ws * S.times[f - 1]) > kFitRight;
    for (int i = 1; i <= S.nout; i++) {
      if (S.grid[i] < kFitLeft || S.grid[i] > kFitRight) continue;
      double want = ref[f - 1][i - 1];
      ASSERT_NEAR(S.out[f][i], want, left ? 1e-3 : 5e-3) << "scan " << f << " r " << S.grid[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NoSilentWrongResult,
    ::testing::Values(Forced{"upper grid limit 500", 20, 500, 0, 0, 4000},
                      Forced{"static grid 300", 20, 0, 300, 0, 4000},
                      Forced{"static grid 50", 20, 0, 50, 0, 4000},
                      Forced{"static grid 100", 20, 0, 100, 0, 4000},
                      Forced{"static grid 150", 20, 0, 150, 0, 4000},
                      Forced{"static grid 200", 20, 0, 200, 0, 4000},
                      Forced{"moving hat 400", 100, 0, 0, 400, 800},
                      Forced{"moving hat 1600", 100, 0, 0, 1600, 800}),
    paramnames::ByWhat());

// Where the discretisation does carry the problem the checks must not get in the way: at the
// start values the 20 S species runs to the last scan, and the 100 S species on 1600 moving
// nodes stops only once its boundary has passed the fit limit, with zeros from then on.
TEST(SoundRuns, StartValuesAndALegitimateDepletionStop) {
  {
    LammSetup S(20, 3e-7, 50000, EvenTimes(12, 120, 4000), 241);
    S.StartValues();
    S.fitleft = kFitLeft;
    S.fitright = kFitRight;
    CLammIdeal& p = S.Load();
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_FALSE(p.CLbDepletionStopped);
    // the first pass, with the active window, stands (it differs from a pass without the
    // window by 4e-4 at most, from its other step sequence)
    EXPECT_EQ(p.CLPassesRun, 1);
    EXPECT_LT(Compare(S, Reference(S, 1200, 1.0), 7.1).max, 3.5e-3);
  }
  {
    LammSetup S(100, 3e-7, 50000, EvenTimes(30, 30, 800), 241);
    S.StartValues();
    S.fitleft = kFitLeft;
    S.fitright = kFitRight;
    S.autosim = S.autosize = false;
    S.movinghat = true;
    S.defngrid = 1600;
    CLammIdeal& p = S.Load();
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    ASSERT_TRUE(p.CLbDepletionStopped);
    ASSERT_TRUE(p.CLBoundaryLeftFitWindow());
    double ws = std::pow(2 * M_PI * 50000 / 60, 2) * 100e-13;
    EXPECT_GT(6.0 * std::exp(ws * p.CLElapsedTime), kFitRight);
    EXPECT_LT(Compare(S, Reference(S, 2400, 0.5)).max, 5e-3);
  }
}

// The lower cutoff of the static grid: a depleted meniscus behind the boundary is the sound
// edge of the active window and keeps the first pass; a failing edge still stops it.
TEST(LowerCutoff, GuardTellsADepletedMeniscusFromAFailingEdge) {
  LammSetup S(4, 6e-7, 50000, {1000});
  CLammIdeal& p = S.Load();
  p.CLclowlimcutoff = 1e-6;
  const int L = 5;
  struct Edge {
    const char* what;
    double c[5];  // c[L−1 … L+3]
    int outcome;  // 0 stands, 1 smoothed (same sum), 2 fails
  };
  const Edge edges[] = {
      {"depleted, rising", {1e-9, 4e-9, 2e-8, 1e-7, 5e-7}, 0},
      {"depleted, wiggles below the cutoff", {3e-7, 1e-7, 6e-7, 4e-7, 2e-6}, 0},
      {"flat zeros", {0, 0, 0, 0, 0}, 0},
      {"oscillating", {6e-6, -4e-6, 5e-6, -2e-6, 4e-6}, 1},
      {"falling towards the plateau", {9e-6, 7e-6, 5e-6, 3e-6, 1e-6}, 2},
      {"negative step", {-3e-6, -3e-6, 2e-6, 5e-6, 9e-6}, 2},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.what);
    double c[12] = {};
    for (int k = 0; k < 5; k++) c[L - 1 + k] = e.c[k];
    p.CLTriDiagError = 0;
    p.CLCCNLowerEdgeGuard(c, L);
    EXPECT_EQ(p.CLTriDiagError, e.outcome == 2 ? 1 : 0);
    double sum = 0, before = 0;
    for (int k = 0; k < 5; k++) sum += c[L - 1 + k], before += e.c[k];
    if (e.outcome == 0) {
      for (int k = 0; k < 5; k++) EXPECT_EQ(c[L - 1 + k], e.c[k]);
    }
    if (e.outcome == 1) {
      EXPECT_NEAR(sum, before, 1e-20);
      for (int k = 1; k < 5; k++) EXPECT_GT(c[L - 1 + k], c[L - 2 + k]);
    }
  }
}

// Standard runs across the static grid's range keep their first pass with the window's lower
// limit moved up behind the boundary, and are right against the reference. (The automatic
// choice takes the moving hat for the 10 S and 20 S species: the static grid is forced on
// them here.)
TEST(LowerCutoff, StandardRunsKeepTheirFirstPass) {
  struct Case {
    double s, D, last;
  };
  for (Case c : {Case{2, 8.6e-7, 30000}, Case{4, 6e-7, 12000}, Case{10, 3.2e-7, 5000},
                 Case{20, 3e-7, 2500}}) {
    SCOPED_TRACE(c.s);
    LammSetup S(c.s, c.D, 50000, EvenTimes(12, c.last / 12, c.last), 241);
    S.StartValues();
    S.fitleft = kFitLeft;
    S.fitright = kFitRight;
    if (c.s > 5) S.autosim = S.movinghat = false;
    CLammIdeal& p = S.Load();
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    ASSERT_TRUE(p.CLbClaverieCN);
    EXPECT_EQ(p.CLPassesRun, 1);
    if (c.s >= 4) {
      EXPECT_GT(p.CLiActiveLOWLIM, 4);  // the cutoff was in use (2 S: never depleted)
    }
    EXPECT_LT(Compare(S, Reference(S, 1200, 1.0), 7.1).max, 3e-3);
  }
}

// The boundary position used by the depletion stop follows the rotor: during a linear ramp
// ∫ω²dt = (2πa/60)² t³/3, then the final speed.
TEST(SoundRuns, OmegaSquareTimeFollowsTheRamp) {
  LammSetup S(20, 3e-7, 50000, {600, 1200});
  S.ramp = true;
  S.acceleration = 250;
  S.acceltime = 200;
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  double k = 2 * M_PI / 60, a = 250 * k, wc = 50000 * k;
  EXPECT_NEAR(p.CLOmegaSquareTime(100), a * a * 1e6 / 3, 1e-6 * a * a * 1e6);
  EXPECT_NEAR(p.CLOmegaSquareTime(500), a * a * 8e6 / 3 + wc * wc * 300, 1e-3);
  S.ramp = false;
  CLammIdeal& q = S.Load();
  q.CLCalculateRotorSpeedProfile();
  EXPECT_NEAR(q.CLOmegaSquareTime(500), wc * wc * 500, 1e-3);
}

// Maximum-speed mode of the moving hat: a negative meniscus value makes it halve the step
// until 0.1 s and then move the amount at node 1 to node 2. The booked step must be the one
// computed: otherwise the profile runs ahead of the clock at every repair, and the amount
// counted on the nodes' positions of the clock grows (by 3 % in the first 10 s here).
TEST(MovingHatSchedule, RepairedStepsKeepTheAmount) {
  LammSetup S(100, 3e-7, 50000, {5, 10}, 241);
  S.fitleft = kFitLeft;
  S.fitright = 7.1;  // clear of the unresolved pile-up at the bottom of a coarse grid
  S.autosim = S.autosize = false;
  S.movinghat = true;
  S.defngrid = 200;
  CLammIdeal& p = S.Load();
  p.CLTESTRUN = 1;
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  ASSERT_GT(p.CLNumberOfIterations, 100);  // the repairs made many short steps
  double m0 = 1.0 * (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;
  EXPECT_NEAR(p.CLMass / m0, 1.0, 1e-5);
}

// Maximum-speed steps on coarse grids, where most steps end with a negative meniscus value:
// the retakes aimed at the length where the value holds, and the steps cut ahead while it
// keeps falling, book each step at its own length (the amount is kept and every scan is at
// its time) and are as close to the reference as halving the step until the value held
// (window rms 5.75e-4 on 200 nodes, 2.85e-3 on 100).
TEST(MovingHatSchedule, StepsCutForTheMeniscusValueStayRight) {
  const double m0 = (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;
  std::vector<std::vector<double>> ref;
  for (int n : {200, 100}) {
    SCOPED_TRACE(n);
    LammSetup S(20, 3e-7, 50000, EvenTimes(40, 4000.0 / 33, 4000), 300);
    S.StartValues();
    S.fitleft = kFitLeft;
    S.fitright = 7.1;  // clear of the unresolved pile-up at the bottom of a coarse grid
    S.autosim = S.autosize = false;
    S.movinghat = true;
    S.defngrid = n;
    CLammIdeal& p = S.Load();
    p.CLTESTRUN = 1;
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_NEAR(p.CLMass / m0, 1.0, 1e-5);
    if (ref.empty()) ref = Reference(S, 1200, 1.0);
    EXPECT_LT(Compare(S, ref, 7.1).rms, n == 200 ? 6.3e-4 : 3.1e-3);
  }
}

// Long steps keep the amount: a 100 S species at 50 000 rpm on 2000 nodes, one step per node
// swap (maximum speed) and two per swap (fixed fractions), until its boundary is half way down
// the cell and nearly at the bottom. With the end elements' mass matrix averaged over the step
// the cell lost 1.7 % and 5.8 % of the loading at one step per swap (0.5 % and 1.8 % at two),
// all of it in the pile-up at the bottom; the window's profile was the same as now.
TEST(MovingHatSchedule, LongStepsKeepTheAmount) {
  const double w2 = std::pow(2 * M_PI * 50000 / 60, 2), tb = std::log(7.2 / 6.0) / (w2 * 100e-13);
  const double m0 = (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;
  for (double inc : {1.0, 0.5})
    for (double travel : {0.5, 0.95}) {
      SCOPED_TRACE(testing::Message() << "max dc/c " << inc << ", travel " << travel);
      LammSetup S(100, 3e-7, 50000, {travel * tb}, 241);
      S.fitleft = 6.005;
      S.fitright = 7.195;
      S.autosim = S.autosize = false;
      S.movinghat = true;
      S.defngrid = 2000;
      S.userrinc = inc;
      CLammIdeal& p = S.Load();
      p.CLTESTRUN = 1;
      ASSERT_EQ(p.CLRunSedimentation(), 0);
      EXPECT_EQ(p.CLbMaxSpeed, inc == 1.0);
      EXPECT_NEAR(p.CLMass / m0, 1.0, 1e-7);
    }
}

// The schedule converges as the step shrinks: maximum-speed steps (max dc/c 1) are as close to
// the reference as fixed fractions of the swap interval, and all approach the error of the
// grid itself.
TEST(MovingHatSchedule, ConvergesAsTheStepShrinks) {
  std::vector<double> times = EvenTimes(20, 30, 600);
  std::vector<std::vector<double>> ref;
  for (int n : {500, 2000}) {
    std::vector<double> rms;
    for (double inc : {1.0, 0.5, 0.25}) {
      LammSetup S(100, 3e-7, 50000, times, 301);
      S.fitleft = kFitLeft;
      S.fitright = 7.1;
      S.autosim = S.autosize = false;
      S.movinghat = true;
      S.defngrid = n;
      S.userrinc = inc;
      CLammIdeal& p = S.Load();
      ASSERT_EQ(p.CLRunSedimentation(), 0);
      if (ref.empty()) ref = Reference(S, 4800, 0.25);
      rms.push_back(Compare(S, ref, 7.1).rms);
    }
    SCOPED_TRACE(n);
    EXPECT_LT(rms[0], 4 * rms[2]);
    EXPECT_LT(rms[1], 1.5 * rms[2]);
    EXPECT_LT(rms[2], n == 2000 ? 3e-5 : 3e-4);
  }
}

}  // namespace

namespace {

// The automatic choice at the settings a standard run starts with (40 scans, window
// 6.005-7.195): a fast species whose static grid would need more points than the upper grid
// limit goes to the moving hat, which is closer to the reference than the static grid forced
// on it; species the static grid resolves keep it.
TEST(AutomaticScheme, FastSpeciesLeaveAStaticGridThatRunsOutOfPoints) {
  struct Row {
    const char* what;
    double s, D, rpm, last;
    bool hat;
  } rows[] = {{"20 S at 50 000 rpm", 20, 3e-7, 50000, 4000, true},
              {"12 S at 50 000 rpm", 12, 4.27e-7, 50000, 6000, true},
              {"8 S at 50 000 rpm", 8, 5.23e-7, 50000, 9000, false}};
  for (const Row& w : rows) {
    SCOPED_TRACE(w.what);
    std::vector<std::vector<double>> ref;
    double rms[2];
    for (int forced = 0; forced < 2; forced++) {
      LammSetup S(w.s, w.D, w.rpm, EvenTimes(40, w.last / 33, w.last), 241);
      S.StartValues();
      S.fitleft = kFitLeft;
      S.fitright = kFitRight;
      if (forced) S.autosim = S.movinghat = false;  // the static grid
      CLammIdeal& p = S.Load();
      ASSERT_EQ(p.CLRunSedimentation(), 0);
      if (!forced) {
        EXPECT_EQ(p.CLbMovingGrid, w.hat);
      }
      if (ref.empty()) ref = Reference(S, 1200, 1.0);
      rms[forced] = Compare(S, ref).rms;
    }
    if (w.hat) EXPECT_LT(rms[0], rms[1]);
    else EXPECT_EQ(rms[0], rms[1]);
  }
}

// The automatic moving hat takes the points its accuracy needs, not the upper grid limit: a
// 20 S species at 50 000 rpm with the window ending 0.005 cm from the bottom (output every
// 0.004 cm) meets the accuracy the static grid's defaults ask (5e-4 of the loading at 5
// points per diffusion length, a quarter of it at 10) on some half of the points, closer to
// the reference than the static grid forced on it at the defaults (at a fifth of its time:
// bench_lamm's BM_SchemeCrossover). An explicit size, steps
// shorter than the swap interval, and a window that reaches the pile-up keep the size the
// points per diffusion length ask.
TEST(AutomaticScheme, MovingHatTakesThePointsItsAccuracyNeeds) {
  const double s = 20, D = 3.3e-7, w2 = std::pow(2 * M_PI * 50000 / 60, 2);
  const double last = std::log(7.3 / 6.0) / (w2 * s * 1e-13);
  auto Setup = [&](LammSetup& S) {
    S.StartValues();
    S.fitleft = kFitLeft;
    S.fitright = kFitRight;
  };
  std::vector<std::vector<double>> ref;
  double rmsStatic;
  {
    LammSetup S(s, D, 50000, EvenTimes(40, last / 33, last), 300);
    Setup(S);
    S.autosim = S.movinghat = false;
    ASSERT_EQ(S.Load().CLRunSedimentation(), 0);
    ref = Reference(S, 2400, 1.0);
    rmsStatic = Compare(S, ref).rms;
  }
  for (double pps : {5.0, 10.0}) {
    SCOPED_TRACE(pps);
    LammSetup S(s, D, 50000, EvenTimes(40, last / 33, last), 300);
    Setup(S);
    S.pps = pps;
    CLammIdeal& p = S.Load();
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    ASSERT_TRUE(p.CLbMovingGrid);
    EXPECT_LT(p.CLnGridSize, pps == 5 ? 1200 : 1800);
    // the accuracy asked, within the factor 1.3 to which the size's estimate holds
    double rms = Compare(S, ref).rms;
    EXPECT_LT(rms, 1.3 * 5e-4 * 25 / (pps * pps));
    EXPECT_LT(rms, rmsStatic);
  }
  struct Kept {
    const char* what;
    bool autosize;
    double maxdcc, right;
  } kept[] = {{"explicit size", false, 1.0, kFitRight},
              {"max dc/c 0.5", true, 0.5, kFitRight},
              {"window to the bottom", true, 1.0, 7.2}};
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.what);
    LammSetup S(s, D, 50000, {last}, 300);
    Setup(S);
    S.autosim = false;
    S.movinghat = true;
    S.autosize = k.autosize;
    S.defngrid = 2000;
    S.userrinc = k.maxdcc;
    S.fitright = k.right;
    CLammIdeal& p = S.Load();
    p.CLCalculateRotorSpeedProfile();
    p.CLSetGridSize();
    EXPECT_EQ(p.CLnGridSize, 2000);
  }
}

}  // namespace

namespace {

// The static-grid step keeps products and factorisations between attempts and gathers the
// relative change during its back substitution: each attempt must equal the plain solve
// (product with E_R, Thomas on E_L) and the separate relative-change pass, also when a step
// length comes back, when the step is retried from the same profile, and with a lower cutoff.
TEST(StaticStep, KeptWorkEqualsThePlainSolve) {
  LammSetup S(20, 3e-7, 50000, {4000});
  S.autosim = S.autosize = false;
  S.defngrid = 300;
  CLammIdeal& p = S.Load(1.0);
  p.CLCalculateRotorSpeedProfile();
  p.CLSetGridSize();
  p.CLInitializeConcentrations();
  p.CLOmega = 50000;
  p.CLINIPLATEAU = 1;
  p.CLclowlimcutoff = 1e-6;
  int n = p.CLnGridSize;
  p.CLCCNCalculatePhi(n);
  p.CLiActiveUPLIM = n;
  std::vector<double> plain(n + 1), e(n + 1);
  struct Attempt {
    double dt;
    bool retry;
    int low;
  };
  // (a lower cutoff of 40 leaves several blocks of rows below the window to the factorisation)
  const Attempt attempts[] = {{20, false, 1}, {10, true, 1}, {20, true, 1}, {5, false, 1},
                              {10, false, 1}, {5, true, 1},  {8, false, 6}, {4, true, 6},
                              {6, false, 40}, {8, false, 40}};
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(testing::Message() << "dt " << a.dt << " low " << a.low);
    if (!a.retry) {
      for (int i = 1; i <= n; i++) p.CLOldFree[i] = p.CLFree[i];
      p.CLElapsedTime += 20;
    }
    p.CLiActiveLOWLIM = a.low;
    p.CLCCNRetryFromSameOld = a.retry;
    p.CLCCNOneStep(a.dt);
    p.CLCCNRetryFromSameOld = false;
    ASSERT_EQ(p.CLTriDiagError, 0);
    EXPECT_TRUE(p.CLCCNFusedValid);  // gathered in the solve
    double fused = p.CLCCNMaxRelativeDifference();
    double separate = p.CLCCNMaxRelativeDifference();
    EXPECT_NEAR(fused, separate, 1e-12 * separate);
    std::vector<double> fast(p.CLFree, p.CLFree + n + 1);
    p.CLCCNCalculateE(a.dt, n);
    p.CLCCNTriMatMultVector(p.CLEsub, p.CLEdiag, p.CLEup, p.CLOldFree, e.data(), n);
    p.CLCCNtridag(p.CLEdiagminus1, p.CLvol, p.CLEdiagadd1, e.data(), plain.data(), n);
    for (int i = a.low >= 4 ? a.low - 1 : 1; i <= n; i++)
      ASSERT_NEAR(fast[i], plain[i], 1e-12 * (1 + std::fabs(plain[i]))) << i;
    for (int i = 1; i <= n; i++) p.CLFree[i] = fast[i];
  }
}

// The Crank-Nicolson step of the moving hat built straight from the element functions: full
// matrices at the start and at the end of the step on the reference radii (ρ_1 = m/α,
// ρ_n = b/α), T in the A3 form, the mass matrix averaged over the step, a plain Thomas sweep.
std::vector<double> PlainMovingHatStep(CLammIdeal& p, const std::vector<double>& c0, double tau,
                                       double dt) {
  int n = p.CLnGridSize;
  double keep1 = p.CLmhr[1], keepn = p.CLmhr[n];
  struct Rows {
    std::vector<double> B, A1, T;
  };
  auto at = [&](double t) {
    double a = std::exp(p.CLomomSG * t);
    p.CLmhr[1] = p.CLMeniscus / a;
    p.CLmhr[n] = p.CLBottom / a;
    Rows m{std::vector<double>(3 * (n + 1)), std::vector<double>(3 * (n + 1)),
           std::vector<double>(3 * (n + 1))};
    for (int k = 1; k <= n; k++)
      for (int q = 0; q < 3; q++) {
        int j = k - 1 + q;
        m.B[3 * k + q] = p.CLMHB(k, j);
        m.A1[3 * k + q] = p.CLMHA1(k, j);
        m.T[3 * k + q] = p.CLomomSG * p.CLMHA3(k, j) - p.CLomomS * p.CLMHA2(k, j);
      }
    return m;
  };
  // dB/dt of the full matrices by the four-point central difference over a quarter of the swap
  // interval (the spacing the step uses for its corners)
  auto rate = [&](double t) {
    const double e = 0.25 * p.CLSwapdt;
    Rows l2 = at(t - 2 * e), l1 = at(t - e), h1 = at(t + e), h2 = at(t + 2 * e);
    std::vector<double> d(3 * (n + 1));
    for (size_t x = 0; x < d.size(); x++)
      d[x] = (l2.B[x] - 8 * l1.B[x] + 8 * h1.B[x] - h2.B[x]) / (12 * e);
    return d;
  };
  Rows m0 = at(tau), m1 = at(tau + dt);
  std::vector<double> d0 = rate(tau), d1 = rate(tau + dt);
  p.CLmhr[1] = keep1;
  p.CLmhr[n] = keepn;
  // the trapezoid rule on d(α²Bc)/dt = α²(Φ + 2ω²s_G B + dB/dt) c, Φ = −(D/α²) A1 − T
  double a0 = std::exp(p.CLomomSG * tau), a1 = std::exp(p.CLomomSG * (tau + dt));
  double f0 = p.CLDiffcoeff / (a0 * a0), f1 = p.CLDiffcoeff / (a1 * a1), h = dt / 2;
  const double w = 2 * p.CLomomSG;
  std::vector<double> sub(n + 1), diag(n + 1), up(n + 1), r(n + 1), g(n + 1), u(n + 1);
  for (int k = 1; k <= n; k++) {
    double* e[3] = {&sub[k], &diag[k], &up[k]};
    for (int q = 0; q < 3; q++) {
      int j = k - 1 + q, x = 3 * k + q;
      *e[q] = a1 * a1 * (m1.B[x] - h * (-f1 * m1.A1[x] - m1.T[x] + w * m1.B[x] + d1[x]));
      if (j >= 1 && j <= n)
        r[k] += a0 * a0 * (m0.B[x] + h * (-f0 * m0.A1[x] - m0.T[x] + w * m0.B[x] + d0[x])) * c0[j];
    }
  }
  double beta = diag[1];
  u[1] = r[1] / beta;
  for (int j = 2; j <= n; j++) {
    g[j] = up[j - 1] / beta;
    beta = diag[j] - sub[j] * g[j];
    u[j] = (r[j] - sub[j] * u[j - 1]) / beta;
  }
  for (int j = n - 1; j >= 1; j--) u[j] -= g[j + 1] * u[j + 1];
  return u;
}

// The moving hat's step keeps factorisations per step length and time since the swap, reuses
// the products of the old profile when a step is retaken shorter, and takes whole swap intervals
// through the factorisation kept for the run with T in the A4 form: each attempt must equal the
// plain step, with a pile-up in the bottom node that makes the corner blocks count.
TEST(MovingHatStep, KeptWorkEqualsThePlainSolve) {
  LammSetup S(100, 3e-7, 50000, {600});
  CLammIdeal& p = S.LoadMovingHat(120);
  ASSERT_TRUE(p.CLbAutoGridSed);  // T in the A4 form
  int n = p.CLnGridSize;
  for (int i = 1; i <= n; i++) p.CLFree[i] = 1.0 + 0.3 * std::sin(7.0 * i / n) + (i == n ? 40 : 0);
  const double ds = p.CLSwapdt;
  struct Attempt {
    bool maxspeed, optistep, retry;
    double tau, dt;  // in swap intervals
  };
  const Attempt attempts[] = {
      {false, false, false, 0, 0.3},   {false, false, false, 0.3, 0.3},  // same length, later
      {false, false, false, 0, 0.3},   {false, false, false, 0.6, 0.4},  // a kept factorisation
      {true, true, false, 0, 1},       {true, false, false, 0, 1},       // whole intervals
      {true, false, false, 0.2, 0.4},  {true, false, true, 0.2, 0.2},    // retaken shorter
      {true, false, true, 0.2, 0.1},   {true, false, false, 0.5, 0.5}};
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(testing::Message() << "tau " << a.tau << " dt " << a.dt << " retry " << a.retry);
    if (a.maxspeed && !p.CLbMaxSpeed) {
      p.CLLastSwapTime = p.CLElapsedTime = 0;
      p.CLTempUpdateMHGrid(0);  // as right after the set-up of a run
      p.CLMHInitializeMaxSpeedMatrices();
      p.CLbMaxSpeed = true;
    }
    if (!a.retry)
      for (int i = 1; i <= n; i++) p.CLOldFree[i] = p.CLFree[i];
    p.CLElapsedTime = p.CLLastSwapTime + a.tau * ds;
    p.CLdt = a.dt == 1 ? ds : a.dt * ds;
    p.CLboptistep = a.optistep;
    p.CLMHRetryFromSameOld = a.retry;
    p.CLMHOneStep(p.CLdt);
    p.CLMHRetryFromSameOld = false;
    ASSERT_EQ(p.CLTriDiagError, 0);
    std::vector<double> old(p.CLOldFree, p.CLOldFree + n + 1);
    std::vector<double> plain = PlainMovingHatStep(p, old, a.tau * ds, p.CLdt);
    for (int i = 1; i <= n; i++)
      ASSERT_NEAR(p.CLFree[i], plain[i], 1e-12 * (1 + std::fabs(plain[i]))) << i;
  }
}

}  // namespace
