// Overlay recordings, slice recordings and the ad-hoc plot.
#include <gtest/gtest.h>

#include "kit/nrutil.h"
#include "platform/headless/headless.h"
#include "plot_fixtures.h"

using plat::gdi::DrawItem;
using plat::gdi::ListDC;
using plat::gdi::Point;

namespace {
// Asks a plot for separate recordings that lie over it, replays them into a ListDC and checks the
// items against positions from the plot's own mapping. Plot supplies ten points with y = x in a
// fixed frame, and Centres turns recorded circles back into points. The plain arrays and matrices
// passed in are one-based. Further tests cover one recording per slice, the ad-hoc plot with its
// slots, array ownership and global pointers, and the copy to the clipboard.
struct Plot {
  std::unique_ptr<TestCurve> c = TestCurve::Of(10, [](int i) { return i; });
  CWINPlot p;
  Plot() {
    p.SetFrame(50, 75, 475, 975);
    p.AddCurve(&c->curve);
  }
  Point At(int i) { return {p.RToX(c->x[i]), p.ODToY(c->y[i])}; }
};

// Halving is exact for a mark that reaches equally far to both sides: (x - 5 + x + 5) / 2 = x.
std::vector<Point> Centres(const ListDC& dc) {
  std::vector<Point> out;
  for (auto* e : ItemsOf(dc, DrawItem::Kind::Ellipse))
    out.push_back({(e->rect.left + e->rect.right) / 2, (e->rect.top + e->rect.bottom) / 2});
  return out;
}
}  // namespace

TEST(Overlays, CurveWindowTable) {
  struct Row {
    int imin, imax, first, count;  // first drawn point (0-based) and number drawn
  };
  // Limits are one-based and inclusive: 3 to 7 draws points 2 to 6. The two short windows are
  // widened: 9 to 10 draws all ten points, and 4 to 4 runs from point 3 to the last, 9.
  const Row rows[] = {{3, 7, 2, 5}, {1, 10, 0, 10}, {9, 10, 0, 10}, {4, 4, 3, 7}};
  for (const Row& r : rows) {
    Plot pl;
    HMETAFILE mf = pl.p.GetExternCurveMetafileLimInd(&pl.c->curve, r.imin, r.imax, 0xFF0000,
                                                     CIRCLE, 5);
    std::vector<Point> c = Centres(Replay(mf));
    ASSERT_EQ(static_cast<int>(c.size()), r.count) << r.imin << ".." << r.imax;
    EXPECT_EQ(c.front(), pl.At(r.first));
  }
  Plot pl;
  EXPECT_FALSE(pl.p.GetExternCurveMetafileLimInd(&pl.c->curve, 5, 4, 0, CIRCLE, 5));
}

TEST(Overlays, CurveOverlayKeepsThePlotMarkSize) {
  Plot pl;
  HMETAFILE mf = pl.p.GetExternCurveMetafile(&pl.c->curve, 0x00FF00, CIRCLE, 5);
  ListDC dc = Replay(mf);
  auto e = ItemsOf(dc, DrawItem::Kind::Ellipse);
  ASSERT_FALSE(e.empty());
  EXPECT_EQ(e[0]->rect.right - e[0]->rect.left, 10);
  EXPECT_EQ(e[0]->pen.color, 0x00FF00u);
  EXPECT_EQ(pl.p.DataMarkSize, 10);
}

TEST(Overlays, LinesBySymbolAndWithline) {
  Plot pl;
  auto segments = [&](SYMBOL s) {
    // Kept in a variable because ItemsOf returns pointers into its items.
    ListDC dc = Replay(pl.p.GetExternCurveMetafile(&pl.c->curve, 0, s, 3));
    int n = 0;
    for (auto* l : ItemsOf(dc, DrawItem::Kind::Line))
      if (l->pts[0] == pl.At(1) && l->pts[1] == pl.At(2)) ++n;
    return n;
  };
  EXPECT_EQ(segments(LINE), 1);
  EXPECT_EQ(segments(CROSS), 0);
  EXPECT_EQ(segments(NO), 0);
  pl.p.WITHLINE = 1;
  // Unlike in DrawCurve, NO and BARGRAPH are joined here once WITHLINE is 1.
  EXPECT_EQ(segments(NO), 1);
  EXPECT_EQ(segments(BARGRAPH), 1);
  EXPECT_TRUE(ItemsOf(Replay(pl.p.GetExternCurveMetafile(&pl.c->curve, 0, NUMBER, 3)),
                      DrawItem::Kind::Text)
                  .empty());
}

TEST(Overlays, RescaledOrdinates) {
  Plot pl;
  float x[4] = {0, 1, 2, 3};
  double yd[4] = {0, 1, 4, 2};
  float yf[4] = {0, 1, 4, 2};
  // The largest ordinate, 4, is scaled to 1.0: 1 / 4 = 0.25, 4 / 4 = 1, 2 / 4 = 0.5.
  const double expected[] = {0.25, 1, 0.5};
  for (int pass = 0; pass < 2; ++pass) {
    HMETAFILE mf = pass ? pl.p.GetExternCurveMetafileRescaled(x, yf, 3, 1.0, 0, CIRCLE, 2)
                        : pl.p.GetExternCurveMetafileRescaled(x, yd, 3, 1.0, 0, CIRCLE, 2);
    std::vector<Point> c = Centres(Replay(mf));
    ASSERT_EQ(c.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c[i].y, pl.p.ODToY(static_cast<float>(expected[i])));
  }
  // With a largest value of 0 there is nothing to scale by; the points must still be drawn, at 0.
  double zeros[4] = {0, 0, 0, 0};
  std::vector<Point> z = Centres(Replay(pl.p.GetExternCurveMetafileRescaled(x, zeros, 3, 1.0, 0, CIRCLE, 2)));
  ASSERT_EQ(z.size(), 3u);
  EXPECT_EQ(z[0].y, pl.p.ODToY(0));
}

TEST(Overlays, NoSymbolOnFrame) {
  Plot pl;
  pl.p.bNoSymbolOnFrame = true;
  float x[4], y[4] = {0, 5, 5, 5};
  // A mark of size 5 here would reach 2 units past the edge, so it is left out. The 1e-4 guards
  // against rounding to one unit lower on the way back through RToX.
  x[1] = pl.p.XToR(pl.p.XRMin + 3) + 1e-4f;  // 3 units inside the left edge
  x[2] = 4;
  x[3] = 5;
  std::vector<Point> c = Centres(Replay(pl.p.GetExternCurveMetafile(x, y, 3, 0, CIRCLE, 5)));
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].x, pl.p.RToX(4));
}

TEST(Overlays, VerticalLinesAndHighlightFrame) {
  Plot pl;
  ListDC v = Replay(pl.p.GetExternVLineMetafile(100, 0x0000FF));  // far outside the range
  auto lines = ItemsOf(v, DrawItem::Kind::Line);
  ASSERT_EQ(lines.size(), 1u);
  // Runs from 475 - 2 up to 50 + 1; an abscissa outside the range is neither moved to the edge nor
  // refused.
  EXPECT_EQ(lines[0]->pts[0], (Point{pl.p.RToX(100), 473}));
  EXPECT_EQ(lines[0]->pts[1], (Point{pl.p.RToX(100), 51}));
  bdashshowdot = true;
  ListDC d = Replay(pl.p.GetExternVDottedLineMetafile(5, 0x0000FF));
  EXPECT_GT(ItemsOf(d, DrawItem::Kind::Line).size(), 30u);
  ListDC f = Replay(pl.p.GetHighlightFrameMetaFile(0x00FFFF));
  EXPECT_GT(ItemsOf(f, DrawItem::Kind::Line).size(), 12u * 10);
}

TEST(Overlays, ColourGradientPerPoint) {
  Plot pl;
  float x[4] = {0, 1, 2, 3}, y[4] = {0, 1, 2, 3};
  int** rgb = imatrix(1, 3, 1, 3);
  for (int k = 1; k <= 3; ++k) {
    rgb[k][1] = 10 * k;
    rgb[k][2] = 0;
    rgb[k][3] = 256 + k;  // only the low byte counts
  }
  ListDC dc = Replay(pl.p.GetExternCurveMetafileColorGradient(x, y, 3, rgb, SOLIDSQUARE, 2));
  auto r = ItemsOf(dc, DrawItem::Kind::Rectangle);
  ASSERT_EQ(r.size(), 3u);
  // Columns 1 to 3 are red, green and blue: the third row gives 10 * 3 = 30 and the low byte of
  // 259, which is 3.
  EXPECT_EQ(r[2]->pen.color, 30u + 65536u * 3);
  EXPECT_EQ(r[2]->brush.color, 10u + 65536u * 1);  // the brush keeps the first colour
  free_imatrix(rgb, 1, 3, 1, 3);
}

TEST(Plot3d, OneRecordingPerSlice) {
  auto c = TestCurve::Of(4, [](int i) { return i; });
  CWINPlot3d p;
  p.SetFrame(50, 75, 475, 975);
  EXPECT_FALSE(p.GetHMetaFile3d(1));
  p.AddCurve(&c->curve);
  p.AllocateAllMetaFiles(3);
  // Slices are numbered from 1, so 0 and 4 fall outside the three allocated.
  EXPECT_FALSE(p.GetHMetaFile3d(0));
  EXPECT_FALSE(p.GetHMetaFile3d(4));
  p.MakeMetaFile(3);
  HMETAFILE first = p.GetHMetaFile3d(3);
  ASSERT_TRUE(first);
  p.MakeMetaFile(3);
  EXPECT_NE(p.GetHMetaFile3d(3), first);
  EXPECT_FALSE(p.GetHMetaFile());
  EXPECT_FALSE(p.OwnMetaFile);
  EXPECT_FALSE(p.GetHMetaFile3d(1));
}

TEST(AdHocPlot, CurvesSlotsAndOwnership) {
  float* x = vector(1, 3);
  float* y = vector(1, 3);
  for (int i = 1; i <= 3; ++i) x[i] = y[i] = static_cast<float>(i);
  auto* adhoc = new CAdHocPlot;
  adhoc->pCPlot->SetFrame(50, 75, 475, 975);
  EXPECT_EQ(adhoc->AddNRCPlot(3, x, y), 0);
  EXPECT_EQ(adhoc->AddNRCPlot(3, x, y), 1);
  EXPECT_EQ(adhoc->pCPlot->GetCurveColor(0), 0x0000FFu);
  EXPECT_EQ(adhoc->pCPlot->GetCurveColor(1), 0x0000FFu);
  EXPECT_TRUE(adhoc->pCPlot->GetHMetaFile());  // the first curve records the plot
  EXPECT_EQ(adhoc->AddNRCPlot(0, x, y), -1);   // an empty curve takes no slot
  // k goes on at 2, which proves that the empty curve used no slot; 99 is the last.
  for (int k = 2; k < 100; ++k) ASSERT_EQ(adhoc->AddNRCPlot(3, x, y), k);
  EXPECT_EQ(adhoc->AddNRCPlot(3, x, y), -1);  // the 101st has no slot
  EXPECT_EQ(adhoc->pCPlot->GetKurvenZahl(), 100);

  // Arrays handed over with ownership are released with the plot; the caller's stay.
  float* ox = vector(1, 2);
  float* oy = vector(1, 2);
  ox[1] = oy[1] = 1;
  ox[2] = oy[2] = 2;
  auto* owned = new CAdHocPlot;
  EXPECT_EQ(owned->AddNRCPlot(2, ox, oy, true), 0);
  EXPECT_EQ(owned->AddNRCPlot(3, x, y), 1);
  pCAdHocPlot = owned;
  pAdHocPlot = owned->pCPlot.get();
  // ForgetAdHocPlot works on the two globals, so they are set first. The test does not delete
  // owned afterwards; adhoc, never stored there, is deleted by hand.
  ForgetAdHocPlot();
  EXPECT_EQ(pCAdHocPlot, nullptr);
  EXPECT_EQ(pAdHocPlot, nullptr);
  delete adhoc;
  EXPECT_EQ(x[3], 3.0f);  // still the caller's, still readable
  free_vector(x, 1, 3);
  free_vector(y, 1, 3);
}

TEST(Overlays, MainRecordingToTheClipboard) {
  auto& b = plat::headless::defaultBackend();
  // The backend is shared between tests; a picture left from earlier could satisfy the check
  // below.
  b.clear();
  CWINPlot empty;
  EXPECT_FALSE(empty.MetaFileToClipboard(nullptr));
  Plot pl;
  ASSERT_TRUE(pl.p.MetaFileToClipboard(nullptr));
  ASSERT_TRUE(b.clipboardPicture());
  EXPECT_EQ(b.clipboardPicture()->records.size(), pl.p.GetHMetaFile()->records.size());
}
