// The moving hat's variable steps, which no run of the scheme takes (every run sets
// CLbFixedDt): the scheme is set up by its own run with nothing to do, then stepped with the
// flag clear the way its run steps it, every step recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "common/paramnames.h"
#include "lammfixture.h"
#include "lammreference.h"

namespace {

struct StepRecord {
  double proposal;       // CLdt when the step began
  double start, end;     // the clock before and after it
  double intervalStart;  // start of the swap interval it was taken in
  double inc;            // what it returned
  double mass;           // amount in the cell after it
};

class VariableStepHat : public CLammIdeal {
 public:
  std::vector<StepRecord> steps;  // of the last moving-hat pass
  std::vector<double> written;    // the clock when each scan was written
  double swapdt = 0;
  bool maxspeed = true;
  struct PassEnd {
    int discretizationError, countDecrease;
    double maxRelativeIncrease;
  };
  std::vector<PassEnd> passEnds;  // of every moving-hat pass

  void CLSimulateLamm() override {
    if (CLbClaverieCN || !CLbMovingGrid) return CLammIdeal::CLSimulateLamm();  // a fallback
    steps.clear();
    written.clear();
    CLStartPass();
    CLrunning = 0;
    CLMHCompleteEvolution();  // grid, swap interval, matrices and mode, but no step
    swapdt = CLSwapdt;
    maxspeed = CLbMaxSpeed;
    CLrunning = 1;
    CLbFixedDt = false;
    while (CLrunning && !CLTriDiagError && !CLDiscretizationError && steps.size() < 200000) {
      StepRecord r{CLdt, CLElapsedTime, 0, 0, 0, 0};
      int before = CLnScansWritten;
      r.inc = CLMHPropagateInTime();
      r.end = CLElapsedTime;
      r.intervalStart = CLLastSwapTime;
      r.mass = CLMass;
      steps.push_back(r);
      CLEachIterationOutput(r.inc);
      if (CLnScansWritten > before) written.push_back(CLElapsedTime);
    }
    passEnds.push_back({CLDiscretizationError, CLiCountDecreaseStepSize, CLMaxRelativeIncrease});
    CLMapCurrentGrid();
    CLEndPass();
  }
};

std::vector<double> EvenTimes(int n, double first, double last) {
  std::vector<double> t;
  for (int i = 0; i < n; i++) t.push_back(first + (last - first) * i / (n - 1));
  return t;
}

// Root mean square deviation from the reference over 6.005 … 7.1 cm, all scans.
double RmsToReference(const LammSetup& S, const std::vector<std::vector<double>>& ref) {
  double sum = 0;
  int k = 0;
  for (int f = 1; f <= S.nfiles(); f++)
    for (int i = 1; i <= S.nout; i++)
      if (S.grid[i] >= 6.005 && S.grid[i] <= 7.1) {
        double e = S.out[f][i] - ref[f - 1][i - 1];
        sum += e * e;
        k++;
      }
  return std::sqrt(sum / k);
}

// 100 S, 3e-7 cm²/s at 50000 rpm, scans every 30 s, on a moving hat of `ngrid` nodes with the
// grid coefficient `gridsed` (0: s, as the run sets it) and max dc/c `inc`; CLTESTRUN on.
void LoadHat(LammSetup& S, int ngrid, double inc, double gridsed = 0) {
  S.fitleft = 6.005;
  S.fitright = 7.1;
  S.autosim = S.autosize = false;
  S.movinghat = true;
  S.defngrid = ngrid;
  S.userrinc = inc;
  CLammIdeal& p = S.Load();
  p.CLTESTRUN = 1;
  if (gridsed != 0) {
    p.CLbAutoGridSed = false;
    p.CLGridSedCoeff = gridsed;
  }
}

std::unique_ptr<VariableStepHat> RunVariable(LammSetup& S) {
  auto p = std::make_unique<VariableStepHat>();
  p->CopyCLammParams(*S.p);
  p->SetNewSimParamsandOuputArray(S.s, S.D, S.out, S.grid, S.nout, nullptr, nullptr);
  p->CLRunSedimentation();
  return p;
}

const double kLoadedAmount = (7.2 * 7.2 - 6.0 * 6.0) / 2 * 1.2 * 0.03490658503988659;

struct Config {
  const char* what;
  int ngrid;
  double inc;
  double masstol;  // largest relative change of the amount after any step
  bool wholeIntervals;  // some steps span a whole swap interval
};

class LammDormantMovingHatVariableSteps : public ::testing::TestWithParam<Config> {};

// Each scan is written exactly at its time and no step passes a scan time or the end of its swap
// interval; steps are shortened when the change is large and lengthened when it is small, every
// tested step changed the profile by at most the limit, the amount in the cell stays, and the
// scans are as close to the independent reference as those of fixed steps of a quarter interval.
TEST_P(LammDormantMovingHatVariableSteps, StepsEndOnScansAndIntervalsAndMatchTheReference) {
  const Config c = GetParam();
  std::vector<double> times = EvenTimes(10, 30, 300);
  LammSetup V(100, 3e-7, 50000, times, 301);
  LoadHat(V, c.ngrid, c.inc);
  auto p = RunVariable(V);
  ASSERT_EQ(p->CLPassesRun, 1);
  ASSERT_EQ(p->CLDiscretizationError + p->CLTriDiagError, 0);
  ASSERT_FALSE(p->maxspeed);

  ASSERT_EQ(p->written.size(), times.size());
  for (size_t k = 0; k < times.size(); k++) EXPECT_EQ(p->written[k], times[k]) << "scan " << k;

  const std::vector<StepRecord>& st = p->steps;
  double maxinc = 0, maxmass = 0;
  int shortened = 0, lengthened = 0, whole = 0;
  for (size_t k = 0; k < st.size(); k++) {
    const StepRecord& r = st[k];
    SCOPED_TRACE(k);
    ASSERT_GT(r.end, r.start);
    ASSERT_GE(r.start, r.intervalStart);
    ASSERT_LE(r.end, r.intervalStart + p->swapdt * (1 + 1e-12));
    for (double T : times) ASSERT_FALSE(r.start < T && r.end > T) << T;
    maxmass = std::max(maxmass, std::fabs(r.mass / kLoadedAmount - 1));
    bool onScan = std::find(times.begin(), times.end(), r.end) != times.end();
    bool onIntervalEnd = r.end == r.intervalStart + p->swapdt;
    if (r.start == r.intervalStart && onIntervalEnd) whole++;
    if (k == 0 || onScan) continue;  // accepted untested
    maxinc = std::max(maxinc, r.inc);
    if (!onIntervalEnd && r.end - r.start < r.proposal) shortened++;
    if (k + 1 < st.size() && st[k + 1].proposal > r.end - r.start) lengthened++;
  }
  EXPECT_LE(maxinc, c.inc);
  EXPECT_GT(shortened, 0);
  EXPECT_GT(lengthened, 0);
  EXPECT_LT(maxmass, c.masstol);
  if (c.wholeIntervals) {
    EXPECT_GT(whole, 0);
  }

  LammSetup F(100, 3e-7, 50000, times, 301);
  LoadHat(F, c.ngrid, 0.25);
  ASSERT_EQ(F.p->CLRunSedimentation(), 0);
  std::vector<double> radii(V.grid + 1, V.grid + 1 + V.nout);
  auto ref = LammReference{100, 3e-7, 50000, 6.0, 7.2, 1.0}.Solve(times, radii, 4800, 0.25);
  EXPECT_LT(RmsToReference(V, ref), 1.5 * RmsToReference(F, ref));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LammDormantMovingHatVariableSteps,
    ::testing::Values(
        // steps far below the swap interval, set by the pile-up at the bottom
        Config{"max dc/c 0.1 on 300 nodes", 300, 0.1, 1e-5, false},
        // a swap interval below 1 s: the first step (1 s) spans the whole first interval and is
        // solved as a general step, the factorised whole-interval matrices existing only in
        // maximum-speed mode
        Config{"max dc/c 0.9 on 1000 nodes", 1000, 0.9, 1e-3, true}),
    paramnames::ByWhat());

// With the grid off the species every new value below −1e-8 halves the limits and counts; the
// count is not reset by an accepted step, so the pass ends with a discretisation error at the
// eleventh such step (here near the meniscus within the first seconds) instead of going on with
// ever smaller limits.
TEST(LammDormantMovingHatVariableStepsOffTheSpecies, NegativeValuesEndThePass) {
  LammSetup S(100, 3e-7, 50000, {30, 60}, 101);
  LoadHat(S, 100, 0.1, 90);
  auto p = RunVariable(S);
  ASSERT_FALSE(p->passEnds.empty());
  EXPECT_EQ(p->passEnds[0].discretizationError, 1);
  EXPECT_EQ(p->passEnds[0].countDecrease, 11);
  EXPECT_EQ(p->passEnds[0].maxRelativeIncrease, 0.1 / 2048);
  EXPECT_LT(p->steps.back().end, 10);
  EXPECT_TRUE(p->written.empty());
}

}  // namespace
