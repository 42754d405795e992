// Frame, automatic ranges, fixed ranges, the mapping and tick positions.
#include <gtest/gtest.h>

#include <cmath>

#include "plot_fixtures.h"

namespace {

std::vector<float> Ticks(CWINPlot& p, int major, float lo, float hi) {
  CVector* v = nullptr;
  p.ComputeTicks(major, lo, hi, &v);
  std::vector<float> out;
  for (unsigned i = 0; i < v->GetSize(); ++i) out.push_back(v->GetValue(i));
  delete v;
  return out;
}

}  // namespace

TEST(PlotFrame, FrameUsesSinglePrecisionFactorAndTruncates) {
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  EXPECT_EQ(p.XRMin, 104);  // 75 * 1.39999997615814 = 104.9999982
  EXPECT_EQ(p.XRMax, 1364);
  EXPECT_EQ(p.YODMin, 475);
  EXPECT_EQ(p.YODMax, 50);
  EXPECT_EQ(p.MinUsedx, 96);
  EXPECT_EQ(p.MinUsedy, 503);
  EXPECT_EQ(p.MaxUsedx, 1372);
  EXPECT_EQ(p.MaxUsedy, 42);
  EXPECT_EQ(LogicalExtentX(), 1399);
  EXPECT_EQ(LogicalExtentY(), 1000);
}

TEST(PlotFrame, TightVariantsNarrowTheUsedArea) {
  CWINPlot p;
  p.bTightXFrame = true;
  p.SetTightAxisBottom();
  p.SetTightAxisTop();
  p.SetFrame(50, 75, 475, 975);
  EXPECT_EQ(p.MinUsedx, 99);
  EXPECT_EQ(p.MaxUsedx, 1369);
  EXPECT_EQ(p.MinUsedy, 475);
  EXPECT_EQ(p.MaxUsedy, 50);
}

// Automatic ranges: one curve, x from 0 to 10, expected ends worked out by hand from the 5 %
// margins (the bottom gets a margin only for positive data without AbszissaFromZero).
TEST(PlotRanges, AutomaticRangesTable) {
  struct Row {
    const char* why;
    std::vector<float> y;
    bool fromZero;
    float odmin, odmax;
  };
  const Row rows[] = {
      {"y 2..4", {2, 3, 4}, false, 2 - 0.05f * 2.1f, 4.1f},
      {"y 2..4 from zero", {2, 3, 4}, true, 0.0f, 4.2f},
      {"y -1..3: no bottom margin", {-1, 0, 3}, false, -1.0f, 3.2f},
      {"y constant 5: widened to 4..6", {5, 5, 5}, false, 4 - 0.05f * 2.1f, 6.1f},
  };
  for (const Row& r : rows) {
    TestCurve c({0, 5, 10}, r.y);
    CWINPlot p;
    p.SetFrame(50, 75, 475, 975);
    if (r.fromZero) p.ToggleAbszissaFromZero();
    p.AddCurve(&c.curve);
    EXPECT_NEAR(p.GetRMin(), -0.5f, 1e-6) << r.why;
    EXPECT_NEAR(p.GetRMax(), 10.5f, 1e-6) << r.why;
    EXPECT_NEAR(p.GetODMin(), r.odmin, 1e-5) << r.why;
    EXPECT_NEAR(p.GetODMax(), r.odmax, 1e-5) << r.why;
  }
}

TEST(PlotRanges, LogarithmicYWithoutPositiveValues) {
  TestCurve c({1, 2, 3}, {0, -1, 0});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SwitchPlotYlindataaslogON();
  p.AddCurve(&c.curve);
  // No positive y: both ends 1, widened to 0.1 .. 10, then 5 % of two decades on each side.
  EXPECT_NEAR(std::log10(p.GetODMin()), -1.1, 1e-5);
  EXPECT_NEAR(std::log10(p.GetODMax()), 1.1, 1e-5);
  EXPECT_TRUE(p.IsPlotYlindataaslog());  // curve 0 is not examined for negative values
}

TEST(PlotRanges, MaskedScalingIgnoresExcludedPoints) {
  TestCurve c({0, 1, 2, 3}, {100, 2, 3, 4});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c.curve);
  int mask[5] = {0, 0, 1, 1, 1};  // point 0 excluded
  p.LoadExcludedPointMask(mask, 4, CROSS, 0xC8C8C8, 3);
  p.bDontScaleExcluded = true;
  p.Rescale();
  EXPECT_NEAR(p.GetODMax(), 4.1f, 1e-5);
  // No counting point: both ends take the previous bottom, then the equal-end widening.
  int none[5] = {0, 0, 0, 0, 0};
  p.LoadExcludedPointMask(none, 4, CROSS, 0xC8C8C8, 3);
  float before = p.GetODMin();
  p.Rescale();
  EXPECT_NEAR(p.GetODMax(), before + 1 + 0.05f * 2, 1e-4);
}

TEST(PlotRanges, MappingRoundTripAtTheFrameEdges) {
  TestCurve c({0, 10}, {2, 4});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c.curve);
  EXPECT_NEAR(p.RToX(p.GetRMin()), p.XRMin, 1);
  EXPECT_NEAR(p.RToX(p.GetRMax()), p.XRMax, 1);
  EXPECT_NEAR(p.ODToY(p.GetODMin()), p.YODMin, 1);
  EXPECT_NEAR(p.ODToY(p.GetODMax()), p.YODMax, 1);
  EXPECT_LT(p.abb22, 0);  // y grows downwards
  float per_unit = (p.GetRMax() - p.GetRMin()) / (p.XRMax - p.XRMin);
  EXPECT_NEAR(p.XToR(p.XRMin), p.GetRMin(), per_unit);
  EXPECT_NEAR(p.YToOD(p.YODMax), p.GetODMax(), 0.01);
}

TEST(PlotRanges, LogarithmicValuesAtOrBelowZeroSitOutsideTheFrame) {
  TestCurve c({1, 10, 100}, {1, 10, 100});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SwitchPlotXlindataaslogON();
  p.SwitchPlotYlindataaslogON();
  p.AddCurve(&c.curve);
  EXPECT_EQ(p.RToX(0), p.XRMin - 20);
  EXPECT_EQ(p.RToX(-3), p.XRMin - 20);
  EXPECT_EQ(p.ODToY(0), p.YODMin - 20);
  // Decades are equally spaced.
  EXPECT_NEAR(p.RToX(10) - p.RToX(1), p.RToX(100) - p.RToX(10), 1);
  EXPECT_NEAR(p.XToR(p.RToX(10)), 10, 0.1);
}

TEST(PlotRanges, SetRangeRefusesEqualEndsAndCapsHugeTop) {
  TestCurve c({0, 10}, {2, 4});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c.curve);
  float rmin = p.GetRMin();
  p.SetRange(3, 3, 0, 1);
  EXPECT_EQ(p.GetRMin(), rmin);
  EXPECT_EQ(p.ExternXRange, 0);
  p.SetRange(0, 1, 0.5f, 2e10f);
  EXPECT_EQ(p.GetODMax(), 1.0f);
  EXPECT_EQ(p.ExternXRange, 1);
  EXPECT_EQ(p.ExternYRange, 1);
  // Fixed ranges survive a rescale; SetFullRange returns to the data.
  p.Rescale();
  EXPECT_EQ(p.GetRMax(), 1.0f);
  p.SetFullRange();
  EXPECT_NEAR(p.GetRMax(), 10.5f, 1e-5);
}

// A panel laid out again (a distribution plot taking the lower part of the window) keeps its
// fixed ranges, and their ends lie on the edges of the new frame.
TEST(PlotRanges, FixedRangesFollowANewFrame) {
  TestCurve c({0, 10}, {2, 4});
  CWINPlot p;
  p.SetFrame(50, 75, 950, 975);
  p.AddCurve(&c.curve);
  p.SetRange(1, 9, 2.5f, 3.5f);
  for (int bottom : {600, 950}) {
    p.SetFrame(80, 75, bottom, 975);
    EXPECT_EQ(p.GetODMin(), 2.5f);
    EXPECT_EQ(p.GetODMax(), 3.5f);
    EXPECT_NEAR(p.ODToY(2.5f), bottom, 1);
    EXPECT_NEAR(p.ODToY(3.5f), 80, 1);
    EXPECT_NEAR(p.RToX(1), p.XRMin, 1);
    EXPECT_NEAR(p.RToX(9), p.XRMax, 1);
  }
}

// A range typed with its ends swapped is ordered: the mapping is not mirrored and ticks exist.
TEST(PlotRanges, ReversedUserRangesAreOrdered) {
  TestCurve c({0, 10}, {2, 4});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c.curve);
  p.SetRange(10, 0, 5, 1);
  EXPECT_EQ(p.GetRMin(), 0);
  EXPECT_EQ(p.GetRMax(), 10);
  EXPECT_EQ(p.GetODMin(), 1);
  EXPECT_EQ(p.GetODMax(), 5);
  EXPECT_GT(p.abb11, 0);
  EXPECT_LT(p.abb22, 0);
  p.SetXRange(8, 2);
  EXPECT_EQ(p.GetRMin(), 2);
  p.SetYRange(9, 3);
  EXPECT_EQ(p.GetODMin(), 3);
  p.SetXAutoYRange(10, 0);
  EXPECT_EQ(p.GetRMin(), 0);
  EXPECT_EQ(Ticks(p, 1, 10, 0), Ticks(p, 1, 0, 10));
}

TEST(PlotRanges, XAutoYRangeTakesOnlyPointsInsideTheXRange) {
  TestCurve c({0, 1, 2, 3, 4, 5}, {50, 2, 3, 4, 60, 70});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c.curve);
  p.SetXAutoYRange(0.5f, 3.5f);
  EXPECT_EQ(p.GetODMin(), 2);
  EXPECT_EQ(p.GetODMax(), 4);  // no margins
  EXPECT_EQ(p.ExternXRange, 1);
  EXPECT_EQ(p.ExternYRange, 0);
}

TEST(PlotTicks, WorkedExamples) {
  CWINPlot p;
  EXPECT_EQ(Ticks(p, 1, 0, 10), (std::vector<float>{0, 5, 10}));
  std::vector<float> minors = Ticks(p, 0, 0, 10);
  ASSERT_EQ(minors.size(), 11u);
  for (int k = 0; k <= 10; ++k) EXPECT_NEAR(minors[k], k, 1e-5);
  std::vector<float> mid = Ticks(p, 1, 0.15f, 0.95f);
  ASSERT_EQ(mid.size(), 8u);
  EXPECT_NEAR(mid.front(), 0.2f, 1e-6);
  EXPECT_NEAR(mid.back(), 0.9f, 1e-6);
}

TEST(PlotTicks, LogarithmicMinorTicks) {
  CWINPlot p;
  CWINPlot::TmpLogTicks = 1;
  std::vector<float> majors = Ticks(p, 1, -1, 1);
  std::vector<float> minors = Ticks(p, 0, -1, 1);
  CWINPlot::TmpLogTicks = 0;
  EXPECT_EQ(majors, (std::vector<float>{-1, 0, 1}));  // never halved on a log axis
  ASSERT_EQ(minors.size(), 16u);                      // none below -1, none above 1
  for (int j = 2; j <= 9; ++j) {
    EXPECT_NEAR(minors[j - 2], -1 + std::log10(static_cast<float>(j)), 1e-6);
    EXPECT_NEAR(minors[j + 6], std::log10(static_cast<float>(j)), 1e-6);
  }
}

TEST(PlotTicks, DegenerateRangesGiveNoTicks) {
  CWINPlot p;
  EXPECT_TRUE(Ticks(p, 1, 3, 3).empty());
  EXPECT_TRUE(Ticks(p, 1, 0, 2e30f).empty());
  EXPECT_TRUE(Ticks(p, 1, 0, NAN).empty());
  EXPECT_LE(Ticks(p, 0, 0, 1e6f).size(), 10000u);
}
