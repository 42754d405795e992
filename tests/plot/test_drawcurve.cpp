// Drawing a curve: point window, thinning, runs, connecting lines, symbols, excluded points,
// dashes, polygons, error bars and colour-density curves.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/headless.h"
#include "plot_fixtures.h"

using plat::gdi::DrawItem;
using plat::gdi::ListDC;
using plat::gdi::Point;

namespace {
// Checks what CWINPlot's drawing methods put into a ListDC when they draw straight into it, with
// no metafile in between. Fixture joins a curve with y = i % 3 to a plot with a fixed frame; a
// test changes the plot's public settings, calls Draw and searches the returned items. At places a
// point with the plot's own mapping, so the tests check which points are drawn and joined, not the
// mapping. It reads the mapping current at the call, so the range must not change between Draw and
// At.
struct Fixture {
  std::unique_ptr<TestCurve> c;
  CWINPlot p;
  explicit Fixture(int n, SYMBOL s = CIRCLE) : c(TestCurve::Of(n, [](int i) { return i % 3; })) {
    p.SetFrame(50, 75, 475, 975);
    p.AddCurve(&c->curve);
    p.SetSymbol(0, s);
  }
  ListDC Draw(int nr = 0) {
    ListDC dc;
    p.DrawCurve(dc, nr);
    return dc;
  }
  Point At(int i) { return {p.RToX(c->x[i]), p.ODToY(c->y[i])}; }
};

// Compares the direction as well: a segment drawn from b to a, or a polyline of three points, does
// not count.
int CountLinesBetween(const ListDC& dc, Point a, Point b) {
  int n = 0;
  for (auto* l : ItemsOf(dc, DrawItem::Kind::Line))
    if (l->pts.size() == 2 && l->pts[0] == a && l->pts[1] == b) ++n;
  return n;
}
}  // namespace

TEST(DrawCurve, ThinningDrawsEveryNthPoint) {
  Fixture f(10);
  f.p.iDiluteDisplayEveryNth = 3;
  ListDC dc = f.Draw();
  auto circles = ItemsOf(dc, DrawItem::Kind::Ellipse);
  ASSERT_EQ(circles.size(), 4u);
  const int expected[] = {0, 3, 6, 9};
  for (int k = 0; k < 4; ++k) {
    Point at = f.At(expected[k]);
    EXPECT_EQ(circles[k]->rect, (plat::gdi::Rect{at.x - 10, at.y - 10, at.x + 10, at.y + 10}));
  }
  f.p.iDiluteDisplayEveryNth = 1;
  EXPECT_EQ(ItemsOf(f.Draw(), DrawItem::Kind::Ellipse).size(), 10u);
}

TEST(DrawCurve, ConnectingLinesBySymbol) {
  struct Row {
    SYMBOL s;
    int withline;
    bool connected;
  };
  // LINE joins its points by itself, CROSS only with WITHLINE, and the last three stay unjoined
  // even with it.
  const Row rows[] = {{LINE, 0, true},  {CROSS, 0, false}, {CROSS, 1, true},
                      {NO, 1, false},   {DASH, 1, false},  {BARGRAPH, 1, false}};
  for (const Row& r : rows) {
    Fixture f(4, r.s);
    f.p.WITHLINE = r.withline;
    ListDC dc = f.Draw();
    EXPECT_EQ(CountLinesBetween(dc, f.At(1), f.At(2)) > 0, r.connected) << r.s << " " << r.withline;
  }
}

TEST(DrawCurve, ExcludedPointOfALineCurveIsAGreyCross) {
  Fixture f(5, LINE);
  // Slot 0 is unused, so point i has its flag in mask[i + 1]: the 0 in mask[3] excludes point 2.
  int mask[6] = {0, 1, 1, 0, 1, 1};  // point 2 excluded
  f.p.LoadExcludedPointMask(mask, 5, CROSS, 0xC8C8C8, 3);
  ListDC dc = f.Draw();
  Point x = f.At(2);
  int grey = 0;
  for (auto* l : ItemsOf(dc, DrawItem::Kind::Line))
    if (l->pen.color == 0xC8C8C8u) ++grey;
  EXPECT_EQ(grey, 2);
  // With half size 3 the stroke starts at -3, +3 and ends at 3 + 1 = 4, -3 + 1 = -2; GDI's LineTo
  // leaves out the end pixel.
  EXPECT_EQ(CountLinesBetween(dc, {x.x - 3, x.y + 3}, {x.x + 4, x.y - 2}), 1);
  // The symbol of the end point decides whether a segment is drawn, so the line into point 2 is
  // missing while the line out of it is there.
  EXPECT_EQ(CountLinesBetween(dc, f.At(1), x), 0);           // substitute CROSS: no line
  EXPECT_EQ(CountLinesBetween(dc, x, f.At(3)), 1);           // point 3 is LINE again
  EXPECT_EQ(f.p.DataMarkSize, 10);
}

TEST(DrawCurve, PointsOutsideTheRangeBreakTheRun) {
  Fixture f(5, LINE);
  f.p.SetRange(-1, 5, 0.5f, 3);  // y = 0 of point 0 and 3 lie outside
  RescaleNecessary = 0;
  ListDC dc = f.Draw();
  EXPECT_EQ(CountLinesBetween(dc, f.At(1), f.At(2)), 1);
  // y runs 0, 1, 2, 0, 1: points 2 and 4 are both visible, but point 3 between them is not, so no
  // line may bridge the gap.
  EXPECT_EQ(CountLinesBetween(dc, f.At(2), f.At(4)), 0);  // 4 starts a new run
  EXPECT_EQ(RescaleNecessary, 1);  // the recording decides whether to rescale
}

TEST(DrawCurve, TwoPointDashShowsItsDotsOnly) {
  Fixture f(2, DASH);
  bdashshowdot = true;
  ListDC dc = f.Draw();
  auto lines = ItemsOf(dc, DrawItem::Kind::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->pts[0], f.At(0));
  EXPECT_EQ(lines[1]->pts[0], f.At(1));
}

TEST(DrawCurve, DashPatternOfALongSegment) {
  CWINPlot p;
  ListDC dc;
  p.Dash(dc, 0, 0, 40, 0);
  auto lines = ItemsOf(dc, DrawItem::Kind::Line);
  // Dashes 0-5, 10-15, 20-25, 30-35; the pattern stops with less than 10 units left.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1]->pts[0], (Point{10, 0}));
  EXPECT_EQ(lines[1]->pts[1], (Point{15, 0}));
  // The last dash ends at 35, yet the position moves on to the end of the segment, where a
  // following one can start.
  EXPECT_EQ(dc.GetCurrentPosition(), (Point{40, 0}));
}

TEST(DrawCurve, FilledPolygonIgnoresTheLowerLimit) {
  Fixture f(8, FILLEDPOLYGON);
  f.p.LoadIndexLimits(0, 5, 7);
  ListDC dc = f.Draw();
  auto polys = ItemsOf(dc, DrawItem::Kind::Polygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->pts.front(), f.At(0));
  EXPECT_EQ(polys[0]->pts.size(), 8u);
}

TEST(DrawCurve, WindowLimitsAsUnsigned) {
  Fixture f(6);
  // Written straight into the arrays, because LoadIndexLimits would clamp a negative lower limit
  // to 0 and turn an upper -1 into the last point.
  f.p.piUseIndexLimits[0] = 1;
  f.p.piLowerIndexLimit[0] = -2;  // ignored
  f.p.piUpperIndexLimit[0] = 3;
  EXPECT_EQ(ItemsOf(f.Draw(), DrawItem::Kind::Ellipse).size(), 4u);
  f.p.piUpperIndexLimit[0] = -1;  // empties the window
  EXPECT_TRUE(f.Draw().items.empty());
}

TEST(DrawCurve, ErrorBarsCapFirstThenBar) {
  Fixture f(3, SYMPOINT);
  // One-based, and each value is the ordinate of the cap, not a length: point 1 has y = 1 and
  // up[2] = 2.5, so its cap lies at 2.5 and not at 3.5.
  float up[4] = {0, 1.5f, 2.5f, 2.5f};
  f.p.AddUpErrorBars(0, up, 3);
  ListDC dc = f.Draw();
  Point a = f.At(1);
  int ye = f.p.ODToY(2.5f);
  int cb = CWINPlot::ErrorBarCaption;
  EXPECT_EQ(CountLinesBetween(dc, {a.x - cb, ye}, {a.x + cb, ye}), 1);
  EXPECT_EQ(CountLinesBetween(dc, {a.x, ye}, a), 1);
}

TEST(DrawCurve, LogarithmicZeroIsDrawnBesideTheFrame) {
  TestCurve c({0, 1, 10}, {1, 2, 3});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SwitchPlotXlindataaslogON();
  p.AddCurve(&c.curve);
  p.SetSymbol(0, SOLIDSQUARE);
  ListDC dc;
  p.DrawCurve(dc, 0);
  auto rects = ItemsOf(dc, DrawItem::Kind::Rectangle);
  ASSERT_EQ(rects.size(), 3u);
  // Zero has no logarithm, so its mark is centred 20 units left of the frame; left + 10 is the
  // centre of a mark of half width 10.
  EXPECT_EQ(rects[0]->rect.left + 10, p.XRMin - 20);
}

TEST(DrawCurve, LogarithmicZeroOrdinateIsDrawnAboveTheBottomEdge) {
  TestCurve c({1, 2, 3}, {1, 0, 10});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SwitchPlotYlindataaslogON();
  p.AddCurve(&c.curve);
  p.SetSymbol(0, SOLIDSQUARE);
  ListDC dc;
  p.DrawCurve(dc, 0);
  auto rects = ItemsOf(dc, DrawItem::Kind::Rectangle);
  ASSERT_EQ(rects.size(), 3u);
  // y grows downwards, so minus 20 lies above the bottom edge, inside the frame.
  EXPECT_EQ(rects[1]->rect.top + 10, p.YODMin - 20);
}

TEST(DrawCurve, ColourDensityMinusOneSkipKeepsErrorBars) {
  Fixture f(3, SOLIDSQUARE);
  std::vector<float> cols = {1, -1, 2};
  f.p.AddColorDensity(0, cols.data(), 0, 2, false);
  f.p.SetColorDensityMinus1SkipON();
  float up[4] = {0, 1, 2, 3};
  f.p.AddUpErrorBars(0, up, 3);
  ListDC dc = f.Draw();
  // The -1 of point 1 drops its mark alone; the error bar tested below stays.
  EXPECT_EQ(ItemsOf(dc, DrawItem::Kind::Rectangle).size(), 2u);
  Point b = f.At(1);
  EXPECT_EQ(CountLinesBetween(dc, {b.x, f.p.ODToY(2)}, b), 1);
  EXPECT_EQ(f.p.ColorDensityScale, 2);
  // The last point (value 2 of scale 2) is drawn in the colour of 1.
  auto rects = ItemsOf(dc, DrawItem::Kind::Rectangle);
  EXPECT_EQ(rects.back()->brush.color, f.p.CalculateRelativeColorFromMap(1));
}

// The density curve has more points than colour values: the projections take the points that
// have a value, and their work lists are sized for what is written.
TEST(DrawCurve, ProjectionsOfAShortColourList) {
  Fixture f(6, SOLIDSQUARE);
  std::vector<float> cols = {1, 3, 2, 4};
  f.p.AddColorDensity(0, cols.data(), 0, 3, true);
  ListDC dc = f.Draw();
  int blue = 0;
  for (auto* l : ItemsOf(dc, DrawItem::Kind::Line))
    if (l->pen.color == 0xFF0000u) ++blue;
  // Three lines join four projected points; all six points would need five.
  EXPECT_EQ(blue, 3);  // four distinct x among the four coloured points
  EXPECT_EQ(f.p.nxprojections, 0);
  EXPECT_EQ(f.p.pxcoordXprojections, nullptr);
}

TEST(DrawCurve, NumberSymbolWritesTheValue) {
  Fixture f(3, NUMBER);
  f.p.SetYLabelScaleFactor(10);
  ListDC dc = f.Draw();
  auto texts = dc.texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2]->text, "20");
  EXPECT_TRUE(texts[2]->align & plat::gdi::TA_UPDATECP);
}

TEST(DrawCurve, LegendsAtTheirPlaces) {
  Fixture f(3, CROSS);
  f.p.AddLegendText(0, "fit");
  f.p.LegendOn();
  f.p.nLineLegend = 1;
  ListDC dc = f.Draw();
  const DrawItem* t = dc.findText("fit");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pts[0], (Point{104 + 5, 50 + 5}));
  EXPECT_EQ(t->color, 0x0000FFu);
  EXPECT_NE(dc.findText("1"), nullptr);
}

TEST(DrawCurve, DrawFunctionLeavesTheRightEdgeUnsampled) {
  Fixture f(5);
  ListDC dc;
  f.p.DrawFunction(dc, [](float x) { return 0.5f * x; }, 4, 0x00FF00);
  auto lines = ItemsOf(dc, DrawItem::Kind::Line);
  ASSERT_EQ(lines.size(), 3u);
  // Four samples lie at 0, 1/4, 2/4 and 3/4 of the range, so three lines join them and the last
  // ends at 3/4.
  float last = f.p.GetRMin() + 3 * (f.p.GetRMax() - f.p.GetRMin()) / 4;
  EXPECT_EQ(lines.back()->pts[1], (Point{f.p.RToX(last), f.p.ODToY(0.5f * last)}));
  EXPECT_EQ(lines.back()->pen.color, 0x00FF00u);

  auto& b = plat::headless::defaultBackend();
  b.clear();
  // A plot without curves shows a message box instead of drawing; no answer left pending proves
  // that it came up.
  b.expectMessageBox("Error", plat::IDOK);
  CWINPlot empty;
  ListDC none;
  empty.DrawFunction(none, [](float x) { return x; }, 4, 0);
  EXPECT_TRUE(none.items.empty());
  EXPECT_EQ(b.pendingAnswers(), 0u);
}
