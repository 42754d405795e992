// Confidence intervals by F statistics: the profile of a linear model is exactly quadratic,
// so each limit is θ̂ⱼ ± √(S_min(x − 1)Cⱼⱼ); scripted one-parameter objectives drive the scan
// rules (better fits, unconfirmed trials, interrupts).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/fixedtask.h"
#include "fitting/gmma.h"
#include "kit/stats.h"
#include "linear_fixture.h"

using namespace linfit;

namespace {

// A problem of one parameter whose objective is scripted: nothing is refitted, each trial is
// one evaluation.
struct Scripted {
  float theta[2] = {0, 1.0f};
  double last = 0;
  long calls = 0;
  std::function<double(float)> f;
  AnalysisProblem problem() {
    AnalysisProblem p;
    p.n = 1;
    p.pack = [this](float* v) { v[1] = theta[1]; };
    p.unpack = [this](const float* v) { theta[1] = v[1]; };
    p.objective = [this](const float* v) {
      ++calls;
      theta[1] = v[1];
      return last = f(v[1]);
    };
    p.reducedChiSquare = [this] { return last; };
    p.label = [](int) { return std::string("x"); };
    p.npoints = [] { return 50.0; };
    p.residuals = [](const float*, std::vector<double>& r) {
      r.assign(1, 0.0);
      return true;
    };
    return p;
  }
};

struct Limits {
  float best, up, low;
  bool fup, flow;
};

Limits Search(const AnalysisProblem& p, float step, float maxv, float minv) {
  Limits l{};
  SearchConfidenceInterval(p, step, &maxv, &minv, &l.best, &l.up, &l.fup, &l.low, &l.flow);
  return l;
}

}  // namespace

using ErrorAnalysisConfidence = ErrorAnalysisFixture;

TEST_F(ErrorAnalysisConfidence, CriticalChiSquareByFactorOrFStatistics) {
  EXPECT_FLOAT_EQ(CriticalChiSquare(1.5f, 2.0f), 3.0f);
  REPORTNPOINTS = 304;
  REPORTNPARS = 7;
  float ratio = static_cast<float>(AcceptableVarianceAltFlexPointsParams(0.683, 304, 7));
  EXPECT_GT(ratio, 1.0f);
  EXPECT_FLOAT_EQ(CriticalChiSquare(1.5f, 0.683f), 1.5f * ratio);
  // Degrees of freedom follow only a level below 1.
  SetReportDegreesOfFreedom(2.0f, 1, 1);
  EXPECT_EQ(REPORTNPARS, 7);
  SetReportDegreesOfFreedom(0.95f, 12, 400);
  EXPECT_EQ(REPORTNPARS, 12);
  EXPECT_EQ(REPORTNPOINTS, 400);
}

TEST_F(ErrorAnalysisConfidence, LimitsOfALinearModelMatchTheExactProfile) {
  for (float P : {2.0f, 0.683f}) {
    for (int fixedEntry : {1, 2}) {
      LinearModel lm = Polynomial(3);
      AnalysisProblem p = lm.problem();
      ASSERT_EQ(GetConstrainedParametersAuto(p, fixedEntry, 0), 1);
      REPORTP1 = P;
      SetReportDegreesOfFreedom(P, 3, 40);
      double x = P >= 1 ? P : AcceptableVarianceAltFlexPointsParams(P, 40, 3);
      auto C = lm.covariance();
      auto t = lm.leastSquares();
      double smin = lm.ssr(lm.theta.data());
      double half = std::sqrt(smin * (x - 1) * C[fixedEntry][fixedEntry]);
      float step = static_cast<float>(half / 8);
      Limits l = Search(p, step, static_cast<float>(t[fixedEntry] + 5 * half),
                        static_cast<float>(t[fixedEntry] - 5 * half));
      ASSERT_TRUE(l.fup && l.flow) << P;
      EXPECT_NEAR(l.up, t[fixedEntry] + half, step / 10) << "P " << P << " entry " << fixedEntry;
      EXPECT_NEAR(l.low, t[fixedEntry] - half, step / 10) << "P " << P << " entry " << fixedEntry;
      EXPECT_NEAR(lm.theta[fixedEntry], t[fixedEntry], 1e-5) << "the model holds the best fit";
      EXPECT_FALSE(bSearchConfidenceInterval);
    }
  }
}

TEST_F(ErrorAnalysisConfidence, StartedAwayFromTheMinimumFindsABetterFit) {
  LinearModel lm = Polynomial(2);
  auto t = lm.leastSquares();
  auto C = lm.covariance();
  double smin = lm.ssr(lm.theta.data());
  double half = std::sqrt(smin * C[2][2]);  // P = 2
  // Start with the slope three half-widths too high and the intercept refitted to it.
  auto off = lm.leastSquares({2}, {t[2] + 3 * half});
  lm.theta[1] = static_cast<float>(off[1]);
  lm.theta[2] = static_cast<float>(off[2]);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  REPORTP1 = 2.0f;
  float step = static_cast<float>(half / 8);
  Limits l = Search(p, step, static_cast<float>(t[2] + 10 * half), static_cast<float>(t[2] - 10 * half));
  EXPECT_NEAR(l.best, t[2], step) << "the best value moved to the minimum";
  ASSERT_TRUE(l.fup && l.flow);
  EXPECT_NEAR(l.up, t[2] + half, step / 5);
  EXPECT_NEAR(l.low, t[2] - half, step / 5);
  EXPECT_NEAR(pStartingParameterStore[2], l.best, 1e-6) << "the starting set is replaced";
  EXPECT_NEAR(lm.theta[2], l.best, 1e-6) << "the model keeps the better fit";
  std::string report = ConfidenceReportText("b", l.best, false, l.best != static_cast<float>(off[2]), 2.0f,
                                            l.flow, l.low, 0, l.fup, l.up, 0);
  EXPECT_NE(report.find("[NEW BEST FIT FOUND] "), std::string::npos);
}

TEST_F(ErrorAnalysisConfidence, ScanCodes) {
  Scripted s;
  s.f = [](float x) { return 1.0 + (x - 1.0) * (x - 1.0); };
  AnalysisProblem p = s.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  float all[2] = {0, 1.0f}, out[2], x = 0, c = 0;
  int code = 99;
  // The limit not beyond the start in the step's direction: nothing is tested.
  EXPECT_FALSE(SearchAlongLine(p, 1, 2, 1.0f, all, 1, 1.0f, 0.1f, &x, &c, out, &code));
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(SearchAlongLine(p, 1, 2, 1.0f, all, 1, 2.0f, -0.1f, &x, &c, out, &code));
  EXPECT_EQ(code, -1);
  EXPECT_EQ(s.calls, 0);
  EXPECT_TRUE(SearchAlongLine(p, 1, 1.5f, 1.0f, all, 1, 3.0f, 0.25f, &x, &c, out, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FLOAT_EQ(x, 1.75f);
  EXPECT_TRUE(SearchAlongLine(p, 1, 9.0f, 1.0f, all, 1, 1.5f, 0.25f, &x, &c, out, &code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(SearchAlongLine(p, 1.5f, 9.0f, 1.75f, all, 1, 0.0f, -0.25f, &x, &c, out, &code));
  EXPECT_EQ(code, 1);
  EXPECT_FLOAT_EQ(x, 1.5f);
  int saved = NMAXSEARCHTRIALS;
  NMAXSEARCHTRIALS = 3;
  EXPECT_TRUE(SearchAlongLine(p, 1, 9.0f, 1.0f, all, 1, 3.0f, 0.1f, &x, &c, out, &code));
  EXPECT_EQ(code, 3);
  NMAXSEARCHTRIALS = saved;
}

TEST_F(ErrorAnalysisConfidence, UnconfirmedBetterFitsRepeatABoundedNumberOfTimes) {
  Scripted s;
  bool low = false;
  // At x = 1.3 every other evaluation lies below the best value: never confirmed.
  s.f = [&](float x) {
    if (std::fabs(x - 1.3f) < 1e-4f) {
      low = !low;
      if (low) return 0.5;
    }
    return 1.0 + (x - 1.0) * (x - 1.0);
  };
  AnalysisProblem p = s.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  REPORTP1 = 1.5f;
  Limits l = Search(p, 0.1f, 3.0f, -1.0f);
  EXPECT_FALSE(l.fup) << "the direction ends without a limit";
  ASSERT_TRUE(l.flow);
  EXPECT_NEAR(l.low, 1.0f - std::sqrt(0.5f), 0.01f);
  EXPECT_FLOAT_EQ(l.best, 1.0f);
  EXPECT_LT(s.calls, 100);
}

TEST_F(ErrorAnalysisConfidence, InterruptEndsTheSearchWithoutAFalseBestFit) {
  Scripted s;
  s.f = [&](float x) {
    if (x > 1.45f) BKBINTERRUPT = true;  // a key press seen during this evaluation
    return 1.0 + (x - 1.0) * (x - 1.0);
  };
  AnalysisProblem p = s.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  REPORTP1 = 2.0f;
  Limits l = Search(p, 0.1f, 3.0f, -1.0f);
  EXPECT_FALSE(l.fup);
  EXPECT_FALSE(l.flow);
  EXPECT_FLOAT_EQ(l.best, 1.0f) << "an interrupted trial is no better fit";
  BKBINTERRUPT = false;
}

// A step below the float spacing of the value (0.001 at 50000, where floats lie 0.0039 apart)
// tested the same value 10 000 times per direction, each a refit; the scan moves on instead.
TEST_F(ErrorAnalysisConfidence, AStepBelowTheFloatSpacingStillMovesTheScan) {
  Scripted s;
  s.theta[1] = 50000.0f;
  s.f = [](float x) { return 1.0 + (x - 50000.0) * (x - 50000.0) / (0.05 * 0.05); };
  AnalysisProblem p = s.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  REPORTP1 = 2.0f;  // the limits lie 0.05 from the best fit
  Limits l = Search(p, 0.001f, 50000.5f, 49999.5f);
  ASSERT_TRUE(l.fup && l.flow);
  EXPECT_NEAR(l.up, 50000.05f, 0.008f);
  EXPECT_NEAR(l.low, 49999.95f, 0.008f);
  EXPECT_LT(s.calls, 200);
}

TEST_F(ErrorAnalysisConfidence, RangeSuggestionsStepCheckAndReport) {
  SearchRange r = SuggestConfidenceRange("log10(KAB)", 5.0f);
  EXPECT_FLOAT_EQ(r.maxval, 7.0f);
  EXPECT_FLOAT_EQ(r.minval, 3.0f);
  EXPECT_FLOAT_EQ(r.step, 0.01f);
  r = SuggestConfidenceRange("s (xp1)", 4.0f);
  EXPECT_FLOAT_EQ(r.step, 0.04f);
  SearchRange tight{1.0f, 2.0f, -0.00001f};
  EXPECT_TRUE(CheckSearchRange(tight));
  EXPECT_FLOAT_EQ(tight.step, 0.0001f);
  EXPECT_FLOAT_EQ(tight.maxval, 2.0f);
  EXPECT_FLOAT_EQ(tight.minval, 1.0f);
  SearchRange fine{2.0f, 1.0f, -0.01f};
  EXPECT_FALSE(CheckSearchRange(fine));
  EXPECT_FLOAT_EQ(fine.step, 0.01f);

  EXPECT_EQ(ConfidenceReportText("log10(KAB)", 5.5f, false, false, 0.683f, true, 5.0f, 3, true, 6.0f, 7),
            "best-fit value of log10(KAB) is 5.5000  - 68.3% interval from 5.0000 to 6.0000"
            " ( i.e. 1/K range [1.000000e-06, 1.000000e-05])");
  EXPECT_EQ(ConfidenceReportText("log10(c)", 1.5f, false, false, 2.0f, false, 0, 1.0f, true, 2.0f, 3),
            "best-fit value of log10(c) is 1.5000  - 200.0% interval from (< 1.0000; limit not found)"
            " to 2.0000 (i.e. [1.000000e+01, 1.000000e+02])");
  EXPECT_EQ(ConfidenceReportText("s", 1.5f, true, true, 2.0f, true, 1, 1, true, 2, 2),
            "best-fit value of s is 1.5000  confidence interval search interrupted ");
}

// The search over every parameter after the weight-range examination: each limit is the exact
// profile's, with the linear parameters counted in the F statistics; every search starts from
// the same fit, and the model holds it at the end.
TEST_F(ErrorAnalysisConfidence, AllParameterSearchFindsEachExactLimit) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  const auto t = lm.leastSquares();
  const auto C = lm.covariance();
  const double smin = lm.ssr(lm.theta.data());
  const int nlinear = 2;
  const double x = AcceptableVarianceAltFlexPointsParams(0.683, 40, 3 + nlinear);
  const std::vector<float> start = lm.theta;
  std::vector<float> mn(4), mx(4), st(4), lo(4, -999.0f), up(4, -999.0f);
  double half[4] = {};
  for (int j = 1; j <= 3; ++j) {
    half[j] = std::sqrt(smin * (x - 1) * C[j][j]);
    mn[j] = static_cast<float>(t[j] - 4 * half[j]);
    mx[j] = static_cast<float>(t[j] + 4 * half[j]);
    st[j] = static_cast<float>(half[j] / 8);
  }
  // Entry 1: a step far too fine for the trial cap is enlarged to range / cap (half / 5).
  st[1] = static_cast<float>(half[1] / 1e4);
  // Entry 2: a reversed range with a negative step.
  std::swap(mn[2], mx[2]);
  st[2] = -st[2];
  // Entry 3: a range inside the interval; its ends stand for the limits.
  mn[3] = static_cast<float>(t[3] - 0.5 * half[3]);
  mx[3] = static_cast<float>(t[3] + 0.5 * half[3]);
  const int savedCap = NMAXSEARCHTRIALS;
  NMAXSEARCHTRIALS = 40;
  SearchAllConfidenceIntervals(p, 0.683f, 3, mn.data(), mx.data(), st.data(), lo.data(), up.data(), nlinear,
                               nullptr);
  NMAXSEARCHTRIALS = savedCap;
  EXPECT_NEAR(lo[1], t[1] - half[1], half[1] / 50);
  EXPECT_NEAR(up[1], t[1] + half[1], half[1] / 50);
  EXPECT_NEAR(lo[2], t[2] - half[2], half[2] / 80);
  EXPECT_NEAR(up[2], t[2] + half[2], half[2] / 80);
  EXPECT_EQ(lo[3], mn[3]);
  EXPECT_EQ(up[3], mx[3]);
  EXPECT_EQ(REPORTNPARS, 3 + nlinear);
  EXPECT_FALSE(bSearchConfidenceInterval);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(lm.theta[j], start[j]) << j;
  EXPECT_EQ(AllParameterSearchRows(0.683f, {0, 1.5f, -2.0f}, {0, 2.5f, 3.0f}),
            "Fdownlim(68%):  1.500000    -2.000000   \nFuplim(68%):   2.500000    3.000000    ");

  // A vector of another length: nothing is searched.
  const long evaluations = lm.evaluations;
  std::vector<float> untouched(4, -999.0f);
  SearchAllConfidenceIntervals(p, 0.683f, 2, mn.data(), mx.data(), st.data(), untouched.data(), untouched.data(),
                               nlinear, nullptr);
  EXPECT_EQ(lm.evaluations, evaluations);
  EXPECT_EQ(untouched, std::vector<float>(4, -999.0f));
  EXPECT_FALSE(bSearchConfidenceInterval);
}
