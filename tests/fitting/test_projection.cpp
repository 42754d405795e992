// Error-surface projections on a linear model: the refitted chi-square along one parameter is
// the exact quadratic profile, the contours of a two-parameter map lie on the ellipse
// Δᵀ(C_sub)⁻¹Δ = S_min(x − 1), and the valley follows θ₂ = θ̂₂ + (C₂₁/C₁₁)(θ₁ − θ̂₁).
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/confidence.h"
#include "fitting/errorsurface.h"
#include "fitting/fixedtask.h"
#include "fitting/projection.h"
#include "linear_fixture.h"

using namespace linfit;

namespace {

class ErrorAnalysisProjection : public ErrorAnalysisFixture {
 protected:
  // The tests fill global stores such as nChiSquareMap and p1ConfLimitX. They are released here,
  // ahead of the base fixture's own teardown, so that one test's map does not carry over into the
  // next.
  void TearDown() override {
    FreeErrorSurfaceStores();
    ErrorAnalysisFixture::TearDown();
  }
};

}  // namespace

TEST_F(ErrorAnalysisProjection, OneDimensionalTraceIsTheExactProfile) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  auto t = lm.leastSquares();
  auto C = lm.covariance();
  double smin = lm.ssr(lm.theta.data());
  // At a distance d the profile is S_min + d²/C₂₂, so h is the distance at which chi-square
  // doubles. The ratio is 2 at ±h and 5 at the ±2h range ends, far below the stop factor of 1e10.
  double h = std::sqrt(smin * C[2][2]);
  REPORTP1 = 2.0f;
  REPORTP2 = 3.0f;
  // Without a stop factor the trace runs to both range ends.
  float step = static_cast<float>(h / 4);
  LineMap map = TraceErrorProjection1d(p, 1e10f, step, static_cast<float>(t[2] + 2 * h),
                                       static_cast<float>(t[2] - 2 * h));
  // Steps of h/4 over 2h make 8 points each way, and each direction also keeps its starting point:
  // 2 × (1 + 8) = 18.
  ASSERT_EQ(map.x.size(), 2u * (1 + 8));
  for (size_t i = 1; i < map.x.size(); ++i) EXPECT_LE(map.x[i - 1], map.x[i]);
  EXPECT_EQ(map.x[8], map.x[9]) << "the best point is held twice";
  // The range ends are reached by adding float steps, so a hundredth of a step is allowed for
  // rounding.
  EXPECT_GE(map.x.back(), t[2] + 2 * h - step * 0.01);
  EXPECT_LE(map.x.front(), t[2] - 2 * h + step * 0.01);
  for (size_t i = 0; i < map.x.size(); ++i) {
    double d = map.x[i] - t[2];
    // The map holds the sum of squares per data point, divided by npts and not by the degrees of
    // freedom.
    double expect = (smin + d * d / C[2][2]) / lm.npts;
    EXPECT_NEAR(map.chi[i], expect, 1e-4 * expect) << map.x[i];
  }
  EXPECT_NEAR(lm.theta[2], t[2], 1e-5) << "the model holds the best fit again";
  EXPECT_FALSE(bTraceErrorProjection);
  StoreErrorSurface1d(map, pCriticalChi1ConfLimit, pCriticalChi2ConfLimit);
  EXPECT_EQ(nChiSquareMap, 18);
  EXPECT_EQ(npline68, 10);
  // The stores count from 1. Each confidence line is horizontal: ten points spread over the whole
  // traced range, all at the critical level.
  EXPECT_FLOAT_EQ(p1ConfLimitX[1], map.x.front());
  EXPECT_FLOAT_EQ(p1ConfLimitX[10], map.x.back());
  EXPECT_FLOAT_EQ(p2ConfLimitY[5], pCriticalChi2ConfLimit);
  EXPECT_NEAR(pCriticalChi1ConfLimit, 2 * smin / lm.npts, 1e-5);

  // With a stop factor each direction ends after the first point at or above it.
  LineMap stopped = TraceErrorProjection1d(p, 2.0f, step, static_cast<float>(t[2] + 10 * h),
                                           static_cast<float>(t[2] - 10 * h));
  float stop = static_cast<float>(2 * smin / lm.npts);
  // The range of 10h would reach a ratio of 101, so the stop factor has to end the trace. The
  // fourth step lands on a ratio of almost exactly 2, where rounding decides whether a fifth is
  // taken; the test therefore checks the end points and their neighbours, not a point count.
  EXPECT_GE(stopped.chi.front(), stop);
  EXPECT_GE(stopped.chi.back(), stop);
  EXPECT_LT(stopped.chi[1], stop);
  EXPECT_LT(stopped.chi[stopped.chi.size() - 2], stop);
}

TEST_F(ErrorAnalysisProjection, ProbeIntervalTexts) {
  LineMap m;
  m.x = {1, 2, 3, 4, 5, 6, 7};
  m.chi = {4.0f, 3.0f, 1.5f, 1.0f, 1.5f, 3.0f, 4.0f};
  StoreErrorSurface1d(m, 1, 1);
  float crit = 0;
  // The level is 2 × 1.0. The interval ends at the first mapped points at or above it, x = 2 and x
  // = 6 (chi 3.0), not at an interpolated crossing near 2.67.
  EXPECT_EQ(ProbeIntervalText("b", 2.0f, &crit),
            "best-fit value of b is 4.0000, (factor 2.000000 increase) confidence interval [2.0000 - 6.0000]");
  EXPECT_FLOAT_EQ(crit, 2.0f);
  // A level of 5 lies above the largest chi of 4, so neither side has an end.
  EXPECT_EQ(ProbeIntervalText("b", 5.0f, nullptr),
            "best-fit value of b is 4.0000, (factor 5.000000 increase) confidence interval not determined ");
  // The minimum moves to x = 3. The left side rises only to 1.2 and never meets the level of 2,
  // while the right side meets it at x = 5.
  m.chi = {1.2f, 1.1f, 1.0f, 1.5f, 3.0f, 4.0f, 5.0f};
  StoreErrorSurface1d(m, 1, 1);
  EXPECT_EQ(ProbeIntervalText("b", 2.0f, nullptr),
            "best-fit value of b is 3.0000, (factor 2.000000 increase) confidence interval [not found - 5.0000]");
  REPORTNPOINTS = 100;
  REPORTNPARS = 3;
  // Here 0.683 is taken as a probability and not as a factor; the critical ratio then depends on
  // the numbers of data points and parameters set above.
  std::string withF = ProbeIntervalText("b", 0.683f, nullptr);
  EXPECT_EQ(withF.rfind("best-fit value of b is 3.0000, 68.300% confidence interval ", 0), 0u) << withF;
  EXPECT_NE(withF.find("\n(for P = 0.683000, critical chisq ratio = "), std::string::npos);
  EXPECT_NE(withF.find("ndat = 100, npars = 3"), std::string::npos);
}

TEST_F(ErrorAnalysisProjection, TwoDimensionalContoursLieOnTheEllipse) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  // Entry 0 is unused because parameters count from 1. Only c stays free, so two of the three
  // parameters are fixed, as an area map needs.
  std::vector<std::string> remaining = {"", "c"};
  std::vector<float> v(lm.theta.begin(), lm.theta.end());
  ASSERT_EQ(SetupConstrainedTask(3, v.data(), lm.labels, nullptr, remaining, 0), 2);
  auto t = lm.leastSquares();
  auto C = lm.covariance();
  double smin = lm.ssr(lm.theta.data());
  // The ellipse for ratio x reaches h·√(x − 1) along each axis: 0.71h for 1.5, h for 2, and 1.41h
  // for the stop factor of 3. All fit inside the ±4h ranges.
  double h1 = std::sqrt(smin * C[1][1]), h2 = std::sqrt(smin * C[2][2]);
  REPORTP1 = 1.5f;
  REPORTP2 = 2.0f;
  float s1 = static_cast<float>(h1 / 6), s2 = static_cast<float>(h2 / 8);
  int redraws = 0;
  AreaProjection a = TraceErrorProjection2d(
      p, 3.0f, s1, static_cast<float>(t[1] + 4 * h1), static_cast<float>(t[1] - 4 * h1), s2,
      static_cast<float>(t[2] + 4 * h2), static_cast<float>(t[2] - 4 * h2),
      [&](const AreaMap&) { ++redraws; });
  ASSERT_TRUE(a.ok);
  ASSERT_GT(a.map.size(), 10u);
  EXPECT_GT(redraws, 10);
  // Every mapped point is the exact profile over the two fixed parameters.
  double det = C[1][1] * C[2][2] - C[1][2] * C[1][2];
  auto q = [&](double x1, double x2) {
    double d1 = x1 - t[1], d2 = x2 - t[2];
    return (C[2][2] * d1 * d1 - 2 * C[1][2] * d1 * d2 + C[1][1] * d2 * d2) / det;
  };
  for (const AreaColumn& col : a.map)
    for (size_t r = 0; r < col.x2.size(); ++r) {
      double expect = (smin + q(col.x1, col.x2[r])) / lm.npts;
      ASSERT_NEAR(col.chi[r], expect, 2e-4 * expect);
    }
  // Contour points (those not placed ten steps outside the map) lie on the ellipse.
  for (auto [line, x] : {std::pair{&a.contour1, 1.5}, std::pair{&a.contour2, 2.0}}) {
    ASSERT_GT(line->x.size(), 8u);
    // A contour is a closed line: its first point is repeated as its last.
    EXPECT_EQ(line->x.front(), line->x.back());
    EXPECT_EQ(line->y.front(), line->y.back());
    for (size_t i = 0; i < line->x.size(); ++i)
      EXPECT_NEAR(q(line->x[i], line->y[i]) / (smin * (x - 1)), 1.0, 0.03)
          << "level " << x << " point " << i;
  }
  // The valley: each column's lowest point lies on the conditional minimum line.
  ASSERT_EQ(a.valley.x.size(), a.map.size());
  // The lowest point is a mapped row, so it can miss the true minimum by half a step; 0.51 adds
  // room for rounding. The first and last columns are left out.
  for (size_t c = 1; c + 1 < a.valley.x.size(); ++c) {
    double expect = t[2] + C[2][1] / C[1][1] * (a.valley.x[c] - t[1]);
    EXPECT_NEAR(a.valley.y[c], expect, 0.51 * s2) << c;
  }
  EXPECT_NEAR(lm.theta[1], t[1], 1e-5) << "the model holds the best fit again";

  // The stores: the rectangle first, then the map and lines; a level no column reaches leaves
  // the rectangle.
  PrepareErrorSurface2d(-1, 1, -2, 2);
  EXPECT_EQ(nChiSquareMap, 5);
  EXPECT_FLOAT_EQ(p1ConfLimitY[2], 2.0f);
  StoreAreaMap(a.map);
  // A tenth of the minimum lies below every mapped value, so this contour is empty and the five
  // rectangle points stay in place.
  StoreLine(1, ContourLine(a.map, 0.1f * static_cast<float>(smin / lm.npts), s1, s2));
  EXPECT_EQ(npline68, 5);
  EXPECT_FLOAT_EQ(p1ConfLimitX[3], 1.0f);
  StoreLine(2, a.contour2);
  EXPECT_EQ(npline95, static_cast<int>(a.contour2.x.size()));
  size_t points = 0;
  for (const AreaColumn& col : a.map) points += col.x2.size();
  // The map replaces the rectangle's points instead of being appended to them.
  EXPECT_EQ(nChiSquareMap, static_cast<int>(points));
  std::string text = ErrorSurface2dText();
  // The text has one line per mapped point, with the two parameter values followed by chi.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), nChiSquareMap);
  float x1, x2, c;
  EXPECT_EQ(std::sscanf(text.c_str(), "%e %e %e", &x1, &x2, &c), 3);
  EXPECT_FLOAT_EQ(c, pChiSquareMapChi[1]);
}

TEST_F(ErrorAnalysisProjection, ValleyAndContourEdgeRules) {
  // Lowest points on the first and the last row go ten steps beyond them.
  AreaMap map(3);
  for (int c = 0; c < 3; ++c) {
    map[c].x1 = static_cast<float>(c);
    map[c].x2 = {0.0f, 1.0f, 2.0f};
  }
  map[0].chi = {1.0f, 2.0f, 3.0f};
  map[1].chi = {2.0f, 1.0f, 2.0f};
  map[2].chi = {3.0f, 2.0f, 1.0f};
  LinePoints v = ValleyLine(map, 0.5f);
  // With a row step of 0.5, the first column gives 0 − 10 × 0.5 = −5 and the last 2 + 10 × 0.5 =
  // 7. The middle column has its minimum inside and keeps 1.
  EXPECT_EQ(v.y, (std::vector<float>{-5.0f, 1.0f, 7.0f}));
  // A region touching the first and last columns gets side points ten steps outside.
  LinePoints c = ContourLine(map, 1.5f, 0.25f, 0.5f);
  ASSERT_FALSE(c.x.empty());
  // With a column step of 0.25 the side points lie at 0 − 2.5 = −2.5 and 2 + 2.5 = 4.5.
  EXPECT_FLOAT_EQ(c.x.front(), -2.5f);
  EXPECT_NE(std::find(c.x.begin(), c.x.end(), 4.5f), c.x.end());
  EXPECT_TRUE(ContourLine(map, 0.5f, 0.25f, 0.5f).x.empty());
  EXPECT_FLOAT_EQ(LINFUNINV(2.0f, 3.0f, 3.0f, 1.0f, 1.0f), 2.0f);
  // Equal third and fourth arguments leave no slope to invert, and the result is 0.
  EXPECT_EQ(LINFUNINV(2.0f, 3.0f, 1.0f, 1.0f, 1.0f), 0.0f);
}

TEST_F(ErrorAnalysisProjection, InvalidRequestsTestNothing) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  // Slot 0 is unused in these arrays, so five elements hold the four points allowed below.
  float all[4] = {0, lm.theta[1], lm.theta[2], lm.theta[3]}, xs[5], cs[5];
  int n = 0, code = 0;
  EXPECT_FALSE(MapAlongLine(p, 1, 2, 1, all, 3, 0.0f, 0.1f, xs, cs, 4, &n, &code));
  EXPECT_EQ(code, -1);
  AreaMap map;
  // One fixed parameter is no area task.
  EXPECT_FALSE(MapArea(p, 2, 1, 1, all, 3, 0, 2, 0.1f, 0, 2, 0.1f, map, 100, &code, nullptr));
  EXPECT_EQ(code, -1);
  float x1 = 1, x2 = 1;
  // A sum of squares cannot be negative, so −1 cannot be mistaken for a computed value.
  EXPECT_EQ(TestAreaSearchValue(p, &x1, false, &x2, false, all, 3), -1.0f);
  // The requests must be refused before the model is run even once.
  EXPECT_EQ(lm.evaluations, 0);
}
