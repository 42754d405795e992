// Failure paths of the schemes and the driver: pivot tests of every tridiagonal solve, the
// fallbacks, the start-up schedule of the moving hat, and what the scans receive when a pass
// ends early.
#include <gtest/gtest.h>

#include <cmath>

#include "lammfixture.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {

std::vector<std::string> Messages() { return LammMessages(); }

class Faults : public QuietBackendTest {};

// A 5 × 5 system whose third pivot is exactly 0 (b3 − a3 c2/b2 = 2 − 1 × 2/1).
struct Tri {
  double a[6] = {0, 0, 1, 1, 1, 1}, b[6] = {0, 1, 2, 2, 2, 2}, c[6] = {0, 2, 2, 1, 1, 0};
  double r[6] = {0, 1, 1, 1, 1, 1}, u[6] = {0, 7, 7, 7, 7, 7};
};

TEST_F(Faults, EveryPivotOfEveryTridiagonalSolveIsTested) {
  LammSetup S(30, 5e-7, 50000, {600});
  S.autosize = false;
  S.defngrid = 100;
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  p.CLSetGridSize();
  {
    Tri t;
    p.CLTriDiagError = 0;
    p.CLMHtridag(t.a, t.b, t.c, t.r, t.u, 5);
    EXPECT_EQ(p.CLTriDiagError, 1);
    for (int i = 1; i <= 5; i++) EXPECT_EQ(t.u[i], 7);  // the solution is left untouched
  }
  {
    Tri t;
    p.CLTriDiagError = 0;
    p.CLiActiveLOWLIM = 1;
    p.CLCCNtridag(t.a, t.b, t.c, t.r, t.u, 5);
    EXPECT_EQ(p.CLTriDiagError, 1);
    for (int i = 1; i <= 5; i++) EXPECT_EQ(t.u[i], 7);
    // the kept factorisation is not reused after the failure
    p.CLTriDiagError = 0;
    p.CLCCNSuperTridag(t.a, t.r, t.u, 5);
    EXPECT_EQ(p.CLTriDiagError, 1);
  }
  {
    Tri t;
    t.b[1] = NAN;  // a non-finite first pivot
    p.CLTriDiagError = 0;
    p.CLMHtridag(t.a, t.b, t.c, t.r, t.u, 5);
    EXPECT_EQ(p.CLTriDiagError, 1);
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error 2 in tridag", "Error 2 in tridag",
                                                  "Error 1 in tridag"}));
}

TEST_F(Faults, MovingHatStepRestoresProfileAfterFailedSolve) {
  LammSetup S(30, 5e-7, 50000, {600});
  CLammIdeal& p = S.LoadMovingHat(100);
  int n = p.CLnGridSize;
  for (int i = 1; i <= n; i++) p.CLOldFree[i] = p.CLFree[i] = 1.0 + 0.001 * i;
  p.CLDiffcoeff = NAN;
  p.CLMHOneStep(0.5);
  EXPECT_EQ(p.CLTriDiagError, 1);
  for (int i = 1; i <= n; i++) ASSERT_EQ(p.CLFree[i], 1.0 + 0.001 * i);
  // the whole-interval factorisation is tested as well
  p.CLTriDiagError = 0;
  p.CLMHInitializeMaxSpeedMatrices();
  EXPECT_EQ(p.CLTriDiagError, 1);
  EXPECT_FALSE(p.CLbFactorisationOK);
}

// Records each pass and fails the first `nfail` of them with a tridiagonal error.
class FailingPasses : public CLammIdeal {
 public:
  int nfail = 0, passes = 0;
  std::vector<int> sizes;
  std::vector<bool> movinghat, allocated;
  std::vector<int> allocatedSizes;
  void CLSimulateLamm() override {
    passes++;
    sizes.push_back(CLnGridSize);
    allocatedSizes.push_back(CLAllocatedGridSize());
    movinghat.push_back(CLbMovingGrid);
    allocated.push_back(CLitervecalloc != 0 && CLFree != nullptr);
    CLammIdeal::CLSimulateLamm();
    if (passes <= nfail) CLTriDiagError = 1;
  }
};

TEST_F(Faults, FallbacksRunOnAllocatedVectorsWhenNoSizeWasComputed) {
  for (int nfail : {3, 4}) {
    LammSetup S(4, 6e-7, 50000, {600, 1200});
    S.autosim = false;
    S.autosize = false;  // the remembered sizes stay 0
    S.defngrid = 300;
    S.Load();
    auto p = std::make_unique<FailingPasses>();
    p->nfail = nfail;
    p->CopyCLammParams(*S.p);
    p->SetNewSimParamsandOuputArray(4, 6e-7, S.out, S.grid, S.nout, nullptr, nullptr);
    int code = p->CLRunSedimentation();
    ASSERT_EQ(p->passes, 4);
    EXPECT_EQ(p->sizes, (std::vector<int>{300, 300, 300, 300}));  // never fewer points
    EXPECT_EQ(p->movinghat, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(p->allocated, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(code, nfail == 3 ? 0 : 3);
    EXPECT_TRUE(p->CLbWithLowLimCutOffIfPossible);  // restored
    EXPECT_TRUE(p->CLbClaverieCN);
  }
}

// The last fallback widens the static grid from a larger equidistant size until it keeps the
// points of the passes before; the widened sizes lie on a ladder, so some floors are never met.
// After its last try it used to enlarge the size once more without building the grid again, and
// the next pass wrote past the vectors (the example's two species with max dc/c 1e-20, whose
// passes all failed): every pass now runs on vectors of its own size.
TEST_F(Faults, TheLastFallbackRunsOnVectorsOfItsGridsSize) {
  std::vector<double> times;
  for (int i = 0; i < 12; i++) times.push_back(900 + 600.0 * i);
  for (double s : {2.8, 8.4}) {
    SCOPED_TRACE(s);
    const double D = s == 2.8 ? 4.41337e-7 : 6.62006e-7;
    LammSetup S(s, D, 50000, times, 150, 5.95, 6.944);
    S.StartValues();
    S.userrinc = 1e-20;
    S.fitleft = 6.005;
    S.fitright = 6.889;
    S.Load();
    auto p = std::make_unique<FailingPasses>();
    p->CopyCLammParams(*S.p);
    p->SetNewSimParamsandOuputArray(s, D, S.out, S.grid, S.nout, nullptr, nullptr);
    p->CLRunSedimentation();
    ASSERT_GE(p->passes, 1);
    for (std::size_t k = 0; k < p->sizes.size(); ++k) {
      EXPECT_TRUE(p->allocated[k]) << "pass " << k + 1;
      EXPECT_EQ(p->sizes[k], p->allocatedSizes[k]) << "pass " << k + 1;
    }
  }
}

// With the automatic choice off and neither scheme set, nothing used to be solved: code 0,
// no step, and the scans kept the previous run's values. The automatic choice now applies,
// said once, and the scans equal those of an automatic run.
TEST_F(Faults, NoSchemeSelectedChoosesAutomatically) {
  for (double s : {4.0, 40.0}) {  // static grid, moving hat
    SCOPED_TRACE(testing::Message() << "s=" << s);
    LammSetup ref(s, 6e-7, 50000, {600, 1200});
    ASSERT_EQ(ref.Load().CLRunSedimentation(), 0);
    ASSERT_EQ(ref.p->CLbMovingGrid, s > 10);

    LammSetup S(s, 6e-7, 50000, {600, 1200});
    S.autosim = false;
    CLammIdeal& p = S.Load();
    p.CLbClaverieCN = p.CLbMovingGrid = false;
    for (int f = 1; f <= S.nfiles(); f++)
      for (int i = 1; i <= S.nout; i++) S.out[f][i] = 42;  // an earlier run's output
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_GT(p.CLNumberOfIterations, 0);
    EXPECT_EQ(p.CLbMovingGrid, ref.p->CLbMovingGrid);
    EXPECT_NE(p.CLbClaverieCN, p.CLbMovingGrid);
    for (int f = 1; f <= S.nfiles(); f++)
      for (int i = 1; i <= S.nout; i++) ASSERT_EQ(S.out[f][i], ref.out[f][i]) << f << " " << i;
  }
  // Once per session, not once per run of a fit.
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "no Lamm equation algorithm selected: the algorithm is chosen "
                            "automatically"});
}

TEST_F(Faults, StartUpStepsOfShortSwapIntervalAreNeverNegative) {
  // 640 S on 100 nodes at 50000 rpm: Δt_s ≈ 1.05 s, so 1 s + 0.1 Δt_s passes the first
  // interval's end.
  LammSetup S(640, 1e-7, 50000, {30});
  S.autosim = false;
  S.movinghat = true;
  S.autosize = false;
  S.defngrid = 100;
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  p.CLSetGridSize();
  p.CLInitializeConcentrations();
  p.CLrunning = 1;
  p.CLElapsedTime = 0;
  p.CLnextcurve = 1;
  p.CLnextcurvetime = p.CLtimert = 30;
  p.CLtimeron = 1;
  p.CLMaxRelativeIncrease = 1;
  p.CLbFixedDt = true;
  p.CLGridSedCoeff = 640;
  p.CLMHInitializeGridAndMatrices();
  ASSERT_GT(p.CLSwapdt, 1.0);
  ASSERT_LT(p.CLSwapdt, 1.11);
  p.CLoptifixdt = p.CLSwapdt;
  p.CLMHInitializeMaxSpeedMatrices();
  p.CLbMaxSpeed = p.CLbstartstep = p.CLbextrastart = true;
  p.CLdt = 1;
  for (int k = 0; k < 400 && p.CLnswaps < 5; k++) {
    double t0 = p.CLElapsedTime;
    p.CLMHPropagateInTime();
    SCOPED_TRACE(k);
    EXPECT_GT(p.CLElapsedTime - t0, 0);
    double tau = p.CLElapsedTime - p.CLLastSwapTime;
    EXPECT_GE(tau, 0);
    EXPECT_LE(tau, p.CLSwapdt + 1e-12);
  }
  EXPECT_GE(p.CLnswaps, 5);
}

// Scans after a depletion stop get zeros; a scan written in the very step that found the
// depletion keeps its profile.
TEST_F(Faults, DepletionStopZeroesOnlyScansNotWritten) {
  LammSetup S(4, 6e-7, 50000, {600, 1200, 1800});
  CLammIdeal& p = S.Load();
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  float kept = S.out[3][100];
  ASSERT_GT(kept, 0.5f);
  p.CLbDepletionStopped = true;
  p.CLbEquilibriumStopped = false;
  p.CLnScansWritten = 3;
  p.CLSimulateLammPostFix();
  EXPECT_EQ(S.out[3][100], kept);
  p.CLnScansWritten = 1;
  p.CLSimulateLammPostFix();
  EXPECT_EQ(S.out[2][100], 0.0f);
  EXPECT_EQ(S.out[3][100], 0.0f);
  EXPECT_GT(S.out[1][100], 0.5f);
}

// A key stops the run within a few steps, not only at the next scan: the solver polls the
// keyboard at its first step and then every tenth of a second.
TEST_F(Faults, AKeyStopsTheRunWithinAFewSteps) {
  LammSetup S(4, 6e-7, 50000, {600, 1200, 1800});
  CLammIdeal& p = S.Load();
  for (int f = 1; f <= 3; f++)
    for (int i = 1; i <= S.nout; i++) S.out[f][i] = -1;
  defaultBackend().injectKeyAtPoll(1);
  EXPECT_EQ(p.CLRunSedimentation(), 0);
  EXPECT_TRUE(BKBINTERRUPT);
  EXPECT_TRUE(p.CLINTERRUPT);
  EXPECT_EQ(S.out[1][100], -1.0f) << "stopped before the first scan";
}

// Scans stored out of time order: each row receives the profile of its own scan time.
TEST_F(Faults, ScansInAnyStorageOrder) {
  LammSetup A(4, 6e-7, 50000, {600, 1200, 1800}), B(4, 6e-7, 50000, {1800, 600, 1200});
  A.Load();
  CLammIdeal& pb = B.Load();
  int order[4] = {0, 2, 3, 1};
  pb.CLSetOutputParameters(nullptr, nullptr, B.hdr.data(), B.out, B.grid, B.nout, nullptr,
                           nullptr, false, order, 3, 1, true, true, false, 0, false, 0, false);
  ASSERT_EQ(A.p->CLRunSedimentation(), 0);
  ASSERT_EQ(pb.CLRunSedimentation(), 0);
  for (int i = 1; i <= A.nout; i += 10) {
    EXPECT_EQ(B.out[2][i], A.out[1][i]);
    EXPECT_EQ(B.out[3][i], A.out[2][i]);
    EXPECT_EQ(B.out[1][i], A.out[3][i]);
  }
}

// Absorbance scanner emulation: a radius r is read (r − m)/v after the scan time, so the
// plateau there carries the radial dilution of that later moment.
TEST_F(Faults, ScannerEmulationReadsEachRadiusWhenPassed) {
  double s = 20, t = 600;
  LammSetup S(s, 2e-7, 50000, {t});
  S.autosim = false;
  CLammIdeal& p = S.Load();
  p.CLSetOutputParameters(nullptr, nullptr, S.hdr.data(), S.out, S.grid, S.nout, nullptr,
                          nullptr, false, nullptr, 1, 1, true, true, true, 2.43f, false, 0, true);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  EXPECT_NEAR(p.CLTotalScanTimeNeeded, 1.2 / (2.43 / 60), 1e-5);
  EXPECT_EQ(p.CLiScanTimeUpdatesMade, 100);
  double w = 2 * M_PI * 50000 / 60, ws = w * w * s * 1e-13;
  for (double r : {6.8, 7.0}) {
    double tr = t + (r - 6.0) / (2.43 / 60);
    EXPECT_NEAR(S.At(1, r), std::exp(-2 * ws * tr), 2e-4) << r;
  }
}

}  // namespace
