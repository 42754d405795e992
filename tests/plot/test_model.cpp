// The plot model: curve list, stock colours, symbols, colour map, decorations, click test and
// corner buttons.
#include <gtest/gtest.h>

#include "kit/screenbutton.h"
#include "plot_fixtures.h"

// Sets plots up through their public calls and reads the result back from getters and public
// fields, mostly without drawing. Each test has its own CWINPlot and lends it curves, so one curve
// can be added several times. The frame comes first where positions count: the click test and the
// corner buttons depend on it. ErrorBarCaption is static and outlives a plot, so the test that
// changes it sets it to 8 at its end.
TEST(PlotModel, StockColoursOfNewCurves) {
  auto c = TestCurve::Of(3, [](int i) { return i; });
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  for (int k = 0; k < 11; ++k) p.AddCurve(&c->curve);
  EXPECT_EQ(p.GetCurveColor(0), 0x0000FFu);  // red: curve 0 takes stock colour 1
  EXPECT_EQ(p.GetCurveColor(1), 0x0000FFu);
  EXPECT_EQ(p.GetCurveColor(2), 0x00FFFFu);  // yellow
  EXPECT_EQ(p.GetCurveColor(10), 0x000000u);
  // The 0 returned here is also the black of curve 10, so a caller cannot tell an invalid index by
  // the colour.
  EXPECT_EQ(p.GetCurveColor(11), 0u);       // invalid index
  EXPECT_EQ(p.GetCurveSymbol(11), NO);
  EXPECT_EQ(p.GetStockColor(-1), 0xC8C8C8u);
  EXPECT_EQ(p.GetStockColor(23), 0x00FF00u);
  p.SetStockColor(10, 0x123456);  // out of range: ignored
  EXPECT_EQ(p.GetStockColor(10), 0x000000u);
}

TEST(PlotModel, DefaultSymbolsAndIndexLimits) {
  CWINPlot p;
  const std::pair<int, SYMBOL> rows[] = {{-3, NO}, {0, NO}, {3, TRIANGLE}, {7, TRIANGLE}, {8, NO}};
  for (auto [i, s] : rows) {
    p.SetDefaultSymbol(i);
    EXPECT_EQ(p.defaultSymbol, s) << i;
  }
  auto c = TestCurve::Of(10, [](int i) { return i; });
  p.AddCurve(&c->curve);
  // The last row left defaultSymbol at NO, and a new curve takes it.
  EXPECT_EQ(p.GetCurveSymbol(0), NO);
  // Both limits are clamped to the ten points, -4 to 0 and 10 to 9; an upper -1 below means the
  // last point.
  p.LoadIndexLimits(0, -4, 10);
  EXPECT_EQ(p.piLowerIndexLimit[0], 0);
  EXPECT_EQ(p.piUpperIndexLimit[0], 9);
  p.LoadIndexLimits(0, 2, -1);
  EXPECT_EQ(p.piUpperIndexLimit[0], 9);
  p.LoadIndexLimits(0, 2, 5);
  EXPECT_EQ(p.piUpperIndexLimit[0], 5);
  EXPECT_EQ(p.piUseIndexLimits[0], 1);
}

TEST(PlotModel, ColourDensityFixedRange) {
  CWINPlot p;
  p.AddColorDensityFixMinMax(0, 0);
  EXPECT_EQ(p.fColorDensityColorMin, 0);
  EXPECT_EQ(p.fColorDensityColorMax, 1);
  // Equal bounds would leave a range without width, so the upper one is moved: 3 becomes 6, and 0,
  // which doubling would leave at 0, becomes 1.
  p.AddColorDensityFixMinMax(3, 3);
  EXPECT_EQ(p.fColorDensityColorMax, 6);
  EXPECT_TRUE(p.bColorDensityFixRange);
  p.AddColorDensityFixYScale(5, 2);
  EXPECT_TRUE(p.bwithColorDensityFixYScale);
  EXPECT_EQ(p.ColorDensityFixYScaleMin, 2);
  // An equal pair switches the fixed scale off here, whereas the colour range above is widened.
  p.AddColorDensityFixYScale(4, 4);
  EXPECT_FALSE(p.bwithColorDensityFixYScale);
}

// Colour map values worked out by hand from the node table (0x00BBGGRR).
TEST(PlotModel, ColourMapTable) {
  struct Row {
    bool purple, black, white;
    float t;
    unsigned long col;
  };
  const Row rows[] = {
      {false, false, false, 0.0f, 0xFFFFFF},   // white
      {true, false, false, 0.0f, 0x646464},    // grey 100
      {false, false, false, 1.0f, 0x0000BF},   // 0.75 red = 191
      {true, false, false, 1.0f, 0x000000},    // black
      {false, false, false, 0.4f, 0xFFFF00},   // cyan
      {false, false, false, 0.65f, 0x00FFFF},  // yellow
      {false, false, false, 0.9f, 0x0000FF},   // red
      {false, true, false, -1.0f, 0x000000},   // -1 black
      {false, false, true, -1.0f, 0xFFFFFF},   // -1 white
      {true, false, false, -1.0f, 0x646464},   // -1 untreated: the colour of 0
  };
  for (const Row& r : rows) {
    CWINPlot p;
    p.MakeColorDensityStartPurple(r.purple);
    p.ColorDensityMinus1Black = r.black;
    p.ColorDensityMinus1White = r.white;
    EXPECT_EQ(p.CalculateRelativeColorFromMap(r.t), r.col) << r.t;
  }
}

TEST(PlotModel, ErrorBarsNeedMatchingPointCounts) {
  auto c = TestCurve::Of(4, [](int i) { return i; });
  CWINPlot p;
  p.AddCurve(&c->curve);
  // Slot 0 is unused: four errors need five entries, and up[1] becomes value 0 of the stored
  // vector.
  float up[5] = {0, 1, 2, 3, 4};
  p.AddUpErrorBars(0, up, 3);
  EXPECT_FALSE(p.bWithUpErrors);
  p.AddUpErrorBars(1, up, 4);  // no such curve
  EXPECT_FALSE(p.bWithUpErrors);
  p.SetSymbolSize(4);
  p.AddUpErrorBars(0, up, 4);
  EXPECT_TRUE(p.bWithUpErrors);
  EXPECT_EQ(CWINPlot::ErrorBarCaption, 6);
  EXPECT_EQ(p.ppUpErrorData[0]->GetValue(0), 1);
  CWINPlot::ErrorBarCaption = 8;
}

TEST(PlotModel, ShadesStopAtTen) {
  CWINPlot p;
  CVector band;
  for (int k = 0; k < 12; ++k) p.AddShadeRange(&band);
  EXPECT_EQ(p.ShadeZahl, 10);
}

TEST(PlotModel, ClickTest) {
  CWINPlot p;
  float x = -7, y = -7;
  EXPECT_FALSE(p.CheckClickAction(500, 300, &x, &y));  // no frame yet
  auto c = TestCurve::Of(11, [](int i) { return i; });
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c->curve);
  // relx 75 gives x = 104.99999: on the left edge 104.
  EXPECT_TRUE(p.CheckClickAction(75, 475, &x, &y));
  EXPECT_NEAR(x, p.XToR(104), 1e-5);
  EXPECT_NEAR(y, p.GetODMin(), 1e-4);
  // The strip of 20 units under the top edge holds the corner buttons.
  x = y = -7;
  // The frame's top is 50, so 60 lies in the strip, and a miss leaves x as it was; 70 is the first
  // height below the strip.
  EXPECT_FALSE(p.CheckClickAction(500, 60, &x, &y));
  EXPECT_EQ(x, -7);
  EXPECT_TRUE(p.CheckClickAction(500, 70, nullptr, nullptr));
  EXPECT_FALSE(p.CheckClickAction(74, 300, nullptr, nullptr));
}

TEST(PlotModel, CornerButtonsFollowTheFrame) {
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SetupTRButton_i(7);
  ASSERT_EQ(p.nButtons, 5);
  CScreenButton& b1 = *p.ppButtons[1];
  EXPECT_STREQ(b1.ButtonText, "7");
  EXPECT_EQ(b1.xlower, 1344);
  EXPECT_EQ(b1.xupper, 1364);
  EXPECT_EQ(b1.yupper, 51);
  EXPECT_EQ(b1.ylower, 71);
  EXPECT_STREQ(p.ppButtons[2]->ButtonText, "X");
  EXPECT_EQ(p.ppButtons[2]->xlower, 1365);
  p.ppButtons[3]->bonstate = true;
  p.SetupTRButton_i(12);
  // The second call renews the number and keeps the on state of button 3.
  EXPECT_STREQ(p.ppButtons[1]->ButtonText, "12");
  EXPECT_TRUE(p.ppButtons[3]->bonstate);
  // A new frame moves the buttons without another SetupTRButton_i: yupper is the top edge plus 1.
  p.SetFrame(100, 75, 475, 975);
  EXPECT_EQ(p.ppButtons[1]->yupper, 101);
  EXPECT_TRUE(p.ppButtons[1]->GetHMetaFile() != nullptr);
}

TEST(PlotModel, ClearAndDeleteCurves) {
  auto c = TestCurve::Of(3, [](int i) { return i; });
  CWINPlot p;
  p.AddCurve(&c->curve);
  p.AddCurve(&c->curve);
  p.DeleteLastCurve();
  EXPECT_EQ(p.GetKurvenZahl(), 1);
  p.DeleteLastCurve();
  EXPECT_EQ(p.GetKurvenZahl(), 0);
  EXPECT_EQ(p.abb11, 0);
  // The curve belongs to the test, so it can go in again after the plot has dropped it.
  p.AddCurve(&c->curve);
  p.LegendOn();
  // Clearing also turns the legend off.
  p.ClearAllCurves();
  EXPECT_EQ(p.GetKurvenZahl(), 0);
  EXPECT_EQ(p.withlegend, 0);
}
