// The scans of a reacting-system run as a function of the reaction's parameters: smooth (no
// jumps from the step control) and as accurate as a run of very short fixed steps.
#include <algorithm>
#include <cmath>

#include "kinetixfixture.h"

namespace {

struct Scans {
  std::vector<double> v;  // every scan's row, file order
  int code = -1;
  long reductions = 0, halvings = 0, steps = 0, reactionLimited = 0;
};

// A + B (KD 1 µM, 3 and 6 µM loaded) at 50000 rpm, 6 scans 900 s apart on 6.2–7.2 cm, with the
// evaluation's step settings; fixeddt > 0 runs fixed steps of that length.
Scans RunAB(double logkoff, double fixeddt = 0) {
  ModelFlag flag(&bHetABC);
  SpeciesTable t;
  t.HetABC(1e-6, std::pow(10.0, logkoff), 3e-6, 6e-6);
  KinetixRun r(50000, {900, 1800, 2700, 3600, 4500, 5400}, 101, 6.2, 7.2);
  r.ngrid = 500;
  r.mindt = r.dtmin = r.testconfact = 0;
  CSedKinetix& p = r.Load(t, 2);
  if (fixeddt > 0) p.CKXbSRFixedDt = true, p.CKXMaxRelativeIncrease = fixeddt;
  Scans s;
  s.code = r.Run();
  for (int f = 1; f <= r.nfiles(); f++)
    for (int i = 1; i <= r.nout; i++) s.v.push_back(r.out[f][i]);
  s.reductions = p.CKXnReductions;
  s.steps = p.CKXNumberOfIterations, s.reactionLimited = p.CKXnReactionLimited;
  s.halvings = p.CKXnToleranceHalvings;
  return s;
}

// Largest |a − (1 + fb)·b + fb·c| over the scans up to 7.15 cm: the last 0.05 cm hold the
// bottom pile-up, whose peak on the bottom node still moves in small jumps.
double MaxAbs(const std::vector<double>& a, const std::vector<double>& b, double fb = 0,
              const std::vector<double>* c = nullptr) {
  double m = 0;
  for (size_t i = 0; i < a.size(); i++)
    if (i % 101 < 96) m = std::max(m, std::fabs(a[i] - (1 + fb) * b[i] + (c ? fb * (*c)[i] : 0)));
  return m;
}

// Over steps of 3e-4 in log koff (the size of a fit's derivative step) the scans change
// linearly: their second differences are a small fraction of the first, not the jumps of
// step counts and step growth that depend on the parameters. The slow case once changed its
// step count across the scan, the faster one also its reductions at the bottom, where the
// explicit reaction step oscillated.
TEST(KinetixSmoothSteps, ScansChangeSmoothlyWithTheOffRate) {
  for (const double logkoff : {-3.0, -2.0}) {
    SCOPED_TRACE(logkoff);
    std::vector<Scans> s;
    for (int k = 0; k < 5; k++) s.push_back(RunAB(logkoff + 3e-4 * k));
    double d1 = 0, d2 = 0;
    for (int k = 0; k < 5; k++) {
      ASSERT_EQ(s[k].code, 0);
      EXPECT_EQ(s[k].reductions, 0);
      EXPECT_EQ(s[k].halvings, 0);
      if (k >= 1) d1 = std::max(d1, MaxAbs(s[k].v, s[k - 1].v));
      if (k >= 2) d2 = std::max(d2, MaxAbs(s[k].v, s[k - 1].v, 1, &s[k - 2].v));
    }
    // The scans do depend on the rate: at 0.01/s by about 9e-7 per step (as with very short
    // fixed steps), a few roundings of the float rows.
    EXPECT_GT(d1, 5e-7);
    // float rows: the rounding of values near 1 is 6e-8
    EXPECT_LT(d2, 0.05 * d1 + 3e-7) << "first differences " << d1;
  }
}

// The planned steps are at least as accurate as the grown ones: against a run of 0.25 s fixed
// steps, the scans away from the bottom pile-up agree to 3e-4 of a plateau near 1, at slow and
// at fast off-rates.
TEST(KinetixSmoothSteps, ScansAgreeWithVeryShortFixedSteps) {
  for (const double logkoff : {-3.0, -2.0, -1.0}) {
    SCOPED_TRACE(logkoff);
    const Scans ref = RunAB(logkoff, 0.25), run = RunAB(logkoff);
    ASSERT_EQ(ref.code, 0);
    ASSERT_EQ(run.code, 0);
    EXPECT_LT(MaxAbs(ref.v, run.v), 3e-4);
  }
}

// The reaction sets no step of A + B: where the parts pile up at the bottom their relaxation is
// fastest (rate koff·(1 + (a + b)/KD)), and a step bounded by it grew the run's step count
// with the off-rate, thirtyfold from 0.001/s to 0.1/s here.
TEST(KinetixSmoothSteps, StepCountDoesNotGrowWithTheOffRate) {
  const Scans slow = RunAB(-3), fast = RunAB(-1);
  ASSERT_EQ(slow.code, 0);
  ASSERT_EQ(fast.code, 0);
  EXPECT_EQ(fast.reactionLimited, 0);
  EXPECT_LE(fast.steps, slow.steps + 2);
}

}  // namespace
