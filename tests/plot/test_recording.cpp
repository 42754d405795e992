// Recording a plot: where frame, ticks, labels, caption and colour bar land.
#include <gtest/gtest.h>

#include <algorithm>

#include "plot_fixtures.h"

using plat::gdi::DrawItem;
namespace gdi = plat::gdi;

namespace {
struct LabelledPlot {
  std::unique_ptr<TestCurve> c = TestCurve::Of(11, [](int i) { return 2 + 0.2 * i; });
  CWINPlot p;
  LabelledPlot() {
    p.SetFrame(50, 75, 475, 975);
    p.SetXLabel("time (s)");
    p.SetYLabel("signal");
    p.AddCaptionText("caption");
    p.AddCurve(&c->curve);
    p.MakeMetaFile();
  }
};

std::vector<const DrawItem*> TextsAligned(const gdi::ListDC& dc, unsigned align) {
  std::vector<const DrawItem*> out;
  for (auto* t : dc.texts())
    if ((t->align & ~gdi::TA_UPDATECP) == align) out.push_back(t);
  return out;
}
}  // namespace

TEST(PlotRecording, TextPositionsOfTheWorkedExample) {
  LabelledPlot lp;
  ASSERT_TRUE(lp.p.GetHMetaFile());
  gdi::ListDC dc = Replay(lp.p.GetHMetaFile());
  // x tick labels: top edge at YODMin + 8 + 2.
  const DrawItem* zero = dc.findText("0");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->align, gdi::TA_CENTER | gdi::TA_TOP);
  EXPECT_EQ(zero->pts[0].y, 485);
  EXPECT_EQ(zero->pts[0].x, lp.p.RToX(0));
  const DrawItem* xl = dc.findText("time (s)");
  ASSERT_NE(xl, nullptr);
  EXPECT_EQ(xl->pts[0].y, 501);
  EXPECT_EQ(xl->pts[0].x, 734);  // trunc(104 + 0.5 * 1260)
  const DrawItem* cap = dc.findText("caption");
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->pts[0].y, 18);
  EXPECT_EQ(cap->font.height, 30);
  // y tick labels end at XRMin - 8 - 2, baseline 5 below the tick.
  auto ylabels = TextsAligned(dc, gdi::TA_RIGHT | gdi::TA_BASELINE);
  ASSERT_FALSE(ylabels.empty());
  for (auto* t : ylabels) EXPECT_EQ(t->pts[0].x, 94) << t->text;
  const DrawItem* four = dc.findText("4");
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->pts[0].y, lp.p.ODToY(4) + 5);
  // The y label reads upwards, centred on the frame's vertical middle.
  const DrawItem* yl = dc.findText("signal");
  ASSERT_NE(yl, nullptr);
  EXPECT_EQ(yl->font.escapement, 900);
  EXPECT_EQ(yl->pts[0].y, 262);
  EXPECT_EQ(yl->align, gdi::TA_CENTER | gdi::TA_BOTTOM);
}

TEST(PlotRecording, FrameAndUsedAreaGrowForLabels) {
  LabelledPlot lp;
  gdi::ListDC dc = Replay(lp.p.GetHMetaFile());
  auto rects = ItemsOf(dc, DrawItem::Kind::Rectangle);
  bool frame = std::any_of(rects.begin(), rects.end(), [](const DrawItem* r) {
    return r->rect == gdi::Rect{104, 50, 1364, 475};
  });
  EXPECT_TRUE(frame);
  // The y labels 2, 3, 4 are one character, estimated 16 units wide: 104 - 8 - 10 - 16.
  EXPECT_EQ(lp.p.MinUsedx, 104 - 8 - 10 - 16);
}

TEST(PlotRecording, NoDataAndTightVariants) {
  LabelledPlot lp;
  lp.p.MetaFileNoData = true;
  lp.p.SetSymbol(0, CROSS);
  ASSERT_TRUE(lp.p.MakeMetaFile());
  gdi::ListDC nodata = Replay(lp.p.GetHMetaFile());
  for (auto& it : nodata.items) {
    if (it.kind == DrawItem::Kind::Line) {
      EXPECT_NE(it.pen.color, 0x0000FFu);  // no red curve
    }
  }
  EXPECT_NE(nodata.findText("time (s)"), nullptr);

  lp.p.SetTightAxisBottom();
  lp.p.MakeMetaFile();
  gdi::ListDC tight = Replay(lp.p.GetHMetaFile());
  EXPECT_EQ(tight.findText("time (s)"), nullptr);
  EXPECT_TRUE(TextsAligned(tight, gdi::TA_CENTER | gdi::TA_TOP).size() <= 1);  // caption only

  lp.p.bTightXFrame = true;
  lp.p.MakeMetaFile();
  gdi::ListDC noy = Replay(lp.p.GetHMetaFile());
  EXPECT_TRUE(TextsAligned(noy, gdi::TA_RIGHT | gdi::TA_BASELINE).empty());
  EXPECT_EQ(lp.p.MinUsedx, 99);
  EXPECT_EQ(lp.p.MaxUsedx, 1369);
}

TEST(PlotRecording, ColourBarOverA425UnitFrameHas43Cells) {
  auto c = TestCurve::Of(5, [](int i) { return i; });
  std::vector<float> cols = {1, 2, 3, 4, 5};
  CWINPlot p;
  p.SetFrame(50, 75, 475, 900);
  p.AddCurve(&c->curve);
  p.SetSymbol(0, SOLIDSQUARE);
  p.AddColorDensity(0, cols.data(), 0, 4, false);
  p.AddColorDensityBar(30);
  p.AddColorDensityTicks();
  ASSERT_TRUE(p.MakeMetaFile());
  gdi::ListDC dc = Replay(p.GetHMetaFile());
  int xx = p.XRMax + 30;
  int cells = 0;
  for (auto* r : ItemsOf(dc, DrawItem::Kind::Rectangle))
    if (r->rect.left == xx && r->rect.right == xx + 21) ++cells;
  EXPECT_EQ(cells, 43);
  // Colour ticks 0 .. 5 labelled right of the bar; the top one at the frame's top edge.
  const DrawItem* five = dc.findText("5");
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->pts[0].x, xx + 20 + 8 + 2);
  EXPECT_EQ(five->pts[0].y, 50 + 5);
}

TEST(PlotRecording, PointsOutsideTheRangeTriggerOneFurtherRecording) {
  auto c = TestCurve::Of(5, [](int i) { return i; });
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.AddCurve(&c->curve);
  c->y[2] = 40;  // now outside the y range of the last computation
  EXPECT_TRUE(p.MakeMetaFile());
  EXPECT_GE(p.GetODMax(), 40);
}

// A y of 0 on a logarithmic axis lies below every automatic range: each recording asks for a
// rescale again. The recording must still end, after one further recording.
TEST(PlotRecording, RescaleRequestThatCannotBeMetEnds) {
  TestCurve c({1, 2, 3}, {1, 0, 10});
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  p.SwitchPlotYlindataaslogON();
  p.SetSymbol(0, CROSS);
  p.AddCurve(&c.curve);
  EXPECT_TRUE(p.MakeMetaFile());
  EXPECT_EQ(RescaleNecessary, 1);
}

TEST(PlotRecording, RecordingTwiceGivesTheSamePicture) {
  LabelledPlot lp;
  gdi::ListDC a = Replay(lp.p.GetHMetaFile());
  lp.p.MakeMetaFile();
  gdi::ListDC b = Replay(lp.p.GetHMetaFile());
  ASSERT_EQ(a.items.size(), b.items.size());
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    EXPECT_EQ(a.items[i].pts, b.items[i].pts);
    EXPECT_EQ(a.items[i].text, b.items[i].text);
  }
}

TEST(PlotRecording, NothingWithoutCurves) {
  CWINPlot p;
  p.SetFrame(50, 75, 475, 975);
  EXPECT_FALSE(p.MakeMetaFile());
  EXPECT_FALSE(p.GetHMetaFile());
}
