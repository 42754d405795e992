#include <cmath>

#include "kit/nrutil.h"
#include "kit/stats.h"
#include "kit_fixture.h"

namespace {

// Upper tail Q(F; d1, d2) of the F distribution by Simpson integration of its density, with
// t = s² to remove the singularity at 0 for d1 = 1 and the beta function from std::lgamma;
// independent of betai and gammln.
double FUpperTail(double F, double d1, double d2) {
  double lnB = std::lgamma(d1 / 2) + std::lgamma(d2 / 2) - std::lgamma((d1 + d2) / 2);
  auto density = [&](double t) {
    if (t <= 0) return 0.0;
    double ln = 0.5 * (d1 * std::log(d1 * t) + d2 * std::log(d2) - (d1 + d2) * std::log(d1 * t + d2)) -
                std::log(t) - lnB;
    return std::exp(ln);
  };
  // CDF(F) = ∫_0^√F density(s²)·2s ds.
  const int N = 200000;
  double top = std::sqrt(F), h = top / N, sum = 0;
  // At s = 0 the integrand is 2/(√d2·B) for d1 = 1 and 0 for d1 > 1.
  double atZero = d1 == 1 ? 2 * std::exp(-0.5 * std::log(d2) - lnB) : 0.0;
  for (int i = 0; i <= N; ++i) {
    double s = i * h;
    double fx = i == 0 ? atZero : density(s * s) * 2 * s;
    sum += fx * (i == 0 || i == N ? 1 : (i % 2 ? 4 : 2));
  }
  return 1.0 - sum * h / 3;
}

struct FlagGuard {
  bool saved = bAlternateFStatistics;
  ~FlagGuard() { bAlternateFStatistics = saved; }
};

}  // namespace

using FStatTest = KitTest;

TEST_F(FStatTest, SpecialFunctions) {
  EXPECT_NEAR(gammln(1.0), 0.0, 1e-10);
  EXPECT_NEAR(gammln(0.5), std::log(std::sqrt(M_PI)), 1e-10);
  for (double x : {0.1, 2.5, 7.0, 33.3, 170.0}) EXPECT_NEAR(gammln(x), std::lgamma(x), 1e-9 * (1 + std::fabs(std::lgamma(x)))) << x;
  for (double x : {0.0, 0.2, 0.5, 0.9, 1.0}) EXPECT_NEAR(betai(1, 1, x), x, 1e-12) << x;
  EXPECT_EQ(betai(2.5, 4, 0.0), 0.0);
  EXPECT_EQ(betai(2.5, 4, 1.0), 1.0);
  // I_x(a, b) = 1 − I_{1−x}(b, a), and I_x(a, 1) = x^a.
  EXPECT_NEAR(betai(3, 5, 0.3), 1 - betai(5, 3, 0.7), 1e-9);
  EXPECT_NEAR(betai(2.5, 1, 0.4), std::pow(0.4, 2.5), 1e-7);
  bbetaierror = false;
  EXPECT_EQ(betai(1, 1, 1.5), 1.0);
  EXPECT_TRUE(bbetaierror);
  bbetaierror = false;
}

TEST_F(FStatTest, ProbabilitiesMatchIntegratedDensity) {
  FlagGuard guard;
  struct Row {
    bool flag;
    double ratio, n, p;
    double d1, d2, F;  // the convention's degrees of freedom and F value
  } rows[] = {
      {true, 1.05, 100, 1, 1, 99, 0.05 * 99},
      {true, 1.3, 20, 4, 4, 16, 0.3 * 16 / 4},
      {false, 1.2, 30, 3, 28, 27, 1.2 * 27 / 28},
      {false, 2.0, 8, 5, 4, 3, 2.0 * 3 / 4},
  };
  for (const Row& r : rows) {
    bAlternateFStatistics = r.flag;
    double q = FProbabilityAltFlexPointsParams(r.ratio, r.n, r.p);
    EXPECT_EQ(DEGFREE1, r.d1);
    EXPECT_EQ(DEGFREE2, r.d2);
    EXPECT_NEAR(q, FUpperTail(r.F, r.d1, r.d2), 2e-6) << r.ratio << " " << r.n << " " << r.p;
  }
  bAlternateFStatistics = true;
  EXPECT_EQ(FProbabilityAltFlexPointsParams(1.5, 0, 1), 0.0);
  EXPECT_EQ(FProbabilityAltFlexPointsParams(1.5, 10, 0), 0.0);
  EXPECT_EQ(FProbabilityAltFlexPointsParams(1.5, 5, 5), 0.0);  // no degree of freedom left
  EXPECT_TRUE(Errors().empty());
  // A ratio at or below 1 under the flag is an F value at or below 0: the whole distribution lies
  // above it, without an error box (the regularisation's progress line asks for such ratios).
  for (double ratio : {0.5, 0.999776, 1.0}) EXPECT_EQ(FProbabilityAltFlexPointsParams(ratio, 43080, 100), 1.0) << ratio;
  EXPECT_EQ(FProbabilityAltFlexPointsParams(0.5, 10, 2), 1.0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_FALSE(bbetaierror);
}

// Critical variance ratios against the independently integrated F distribution, including few
// degrees of freedom at high confidence, whose ratios lie far beyond 101.
TEST_F(FStatTest, CriticalRatios) {
  FlagGuard guard;
  struct Row {
    bool flag;
    double conf, n, p;
    double minRatio;  // a lower bound that shows where the root lies
  } rows[] = {
      {true, 0.683, 100, 1, 1.0},
      {true, 0.95, 30, 3, 1.0},
      {false, 0.683, 100, 1, 1.0},
      {false, 0.95, 12, 2, 1.0},
      {true, 0.95, 2, 1, 101},    // F(1, 1) upper 5 % point 161.4
      {true, 0.95, 6, 5, 101},    // F(5, 1): about 1150
      {true, 0.99, 12, 10, 101},  // F(10, 2) upper 1 % point 99.4: about 498
      {false, 0.95, 3, 2, 101},   // F(2, 1) upper 5 % point 199.5: about 399
  };
  for (const Row& r : rows) {
    bAlternateFStatistics = r.flag;
    double ratio = AcceptableVarianceAltFlexPointsParams(r.conf, r.n, r.p);
    EXPECT_EQ(variance, ratio);
    EXPECT_GT(ratio, r.minRatio);
    double d2 = r.n - r.p, d1 = r.flag ? r.p : d2 + 1;
    double F = r.flag ? (ratio - 1) * d2 / d1 : ratio * d2 / d1;
    EXPECT_NEAR(FUpperTail(F, d1, d2), 1 - r.conf, 2e-6) << r.flag << " N " << r.n << " P " << r.p;
  }
  EXPECT_TRUE(Errors().empty());
  // With the flag, N = 100, P = 1: r* = 1 + F*/99 with F* the upper 31.7 % point of F(1, 99).
  bAlternateFStatistics = true;
  double r = AcceptableVarianceAltFlexPointsParams(0.683, 100, 1);
  EXPECT_NEAR(FUpperTail((r - 1) * 99, 1, 99), 0.317, 2e-6);
  EXPECT_EQ(AcceptableVarianceAltFlexPointsParams(0.683, 5, 5), 0.0);  // N = P
  // A confidence of 1 can never be bracketed: reported, and Brent still runs on [1, 101].
  AcceptableVarianceAltFlexPointsParams(1.0, 50, 2);
  auto errors = Errors();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Error - can't find F-value with p = 1.000000, f1 = 2.000000, f2 = 48.000000");
  EXPECT_EQ(errors[1], "Root must be bracketed in zbrent - Error in F-statistics");
}

namespace {
double shifted(double x) { return x * x - 2; }
double positive(double x) { return x * x + 1; }
}  // namespace

TEST_F(FStatTest, BrentRootFinder) {
  EXPECT_NEAR(zbrent(shifted, 0, 2, 1e-10), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(zbrent(shifted, -3, 0, 1e-10), -std::sqrt(2.0), 1e-9);
  EXPECT_TRUE(Errors().empty());
  double v = zbrent(positive, 0, 1, 1e-7);
  EXPECT_TRUE(std::isfinite(v));
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0], "Root must be bracketed in zbrent - Error in F-statistics");
}

TEST_F(FStatTest, RunsTest) {
  float** data = matrix(1, 2, 1, 5);
  float** fit = matrix(1, 2, 1, 5);
  const float res1[5] = {1, 2, -1, -3, 0.5f};
  const float res2[5] = {1, -1, 0, 0, 0};
  for (int j = 1; j <= 5; ++j) {
    fit[1][j] = fit[2][j] = 10;
    data[1][j] = 10 + res1[j - 1];
    data[2][j] = 10 + res2[j - 1];
  }
  int order[3] = {0, 1, 2}, start[3] = {0, 1, 1}, end[3] = {0, 5, 2};
  EXPECT_NEAR(RunsZ(data, fit, 1, 1, order, start, end, 1), 0.0f, 1e-7);  // nsetstart = nsetend
  // Scans 1 and 2 in reverse time order: + − | + + − − +; each scan opens a run: runs = 5,
  // n+ = 4, n− = 3, n = 7: μ = 24/7 + 1, σ = √(2·12·(24 − 7)/(49·6)).
  int reversed[3] = {0, 2, 1};
  double mu = 24.0 / 7 + 1, sigma = std::sqrt(2.0 * 12 * 17 / (49.0 * 6));
  EXPECT_NEAR(RunsZ(data, fit, 1, 2, reversed, start, end, 2), std::fabs((5 - mu + 0.5) / sigma), 1e-6);
  int one[3] = {0, 1, 1}, oneEnd[3] = {0, 5, 5};
  EXPECT_EQ(RunsZ(data, fit, 1, 2, one, start, oneEnd, 0), 0.0f);  // NFILES = 0
  free_matrix(data, 1, 2, 1, 5);
  free_matrix(fit, 1, 2, 1, 5);
}

// A continued fraction that cannot converge in 10000 steps abandons the command with its
// message; the program goes on.
TEST_F(FStatTest, BetacfNonConvergenceAbandonsTheCommand) {
  EXPECT_THROW(betai(1e12, 1e12, 0.5), NumericalFailure);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "a or b too big, or MAXIT too small in betacf");
  EXPECT_NEAR(betai(2, 3, 0.4), 0.5248, 1e-6);  // still usable afterwards: 1 − 0.6⁴ − 4·0.4·0.6³
}
