// Metafile recording and replay through mappings, text alignment and state restoration.
#include <gtest/gtest.h>

#include "platform/gdi/listdc.h"
#include "platform/gdi/metafile.h"
#include "platform/ui/window.h"

using namespace plat::gdi;

namespace {
// A recording in the window's logical space: a red line across it and a centred top-aligned
// label, as a plot records its x tick labels.
MetafileHandle samplePlot() {
  RecordingDC rec;
  rec.SetWindowExt(kLogicalWidth, kLogicalHeight);
  Pen old = rec.SelectPen(Pen::Solid(0, RGB(255, 0, 0)));
  rec.MoveTo(0, 0);
  rec.LineTo(1399, 1000);
  rec.SelectPen(old);
  Font f;
  f.height = 16;
  rec.SelectFont(f);
  rec.SetTextAlign(TA_CENTER | TA_TOP);
  rec.TextOut(700, 500, "12345678");
  return rec.Close();
}
}  // namespace

TEST(Metafile, RecordsLogicalOperationsForInspection) {
  MetafileHandle mf = samplePlot();
  auto texts = mf->all<op::TextOut>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->p, (Point{700, 500}));
  auto pens = mf->all<op::SelectPen>();
  ASSERT_FALSE(pens.empty());
  EXPECT_EQ(pens[0]->pen.color, 0x0000FFu);  // red is the low byte
  auto ext = mf->all<op::WindowExt>();
  ASSERT_EQ(ext.size(), 1u);
  EXPECT_EQ(ext[0]->ext, (Size{1399, 1000}));
}

TEST(Metafile, ReplayMapsLogicalSpaceOntoTheClientArea) {
  MetafileHandle mf = samplePlot();
  // A client area of half the logical size: every coordinate halves.
  ListDC dc;
  plat::SetMainWindowMapping(dc, 700, 500);
  dc.PlayMetafile(*mf);
  ASSERT_EQ(dc.items.size(), 2u);
  const DrawItem& line = dc.items[0];
  EXPECT_EQ(line.kind, DrawItem::Kind::Line);
  EXPECT_EQ(line.pen.color, RGB(255, 0, 0));
  EXPECT_EQ(line.pts[0], (Point{0, 0}));
  EXPECT_EQ(line.pts[1], (Point{700, 500}));  // 1399 · 700/1399, 1000 · 500/1000
  const DrawItem* t = dc.findText("12345678");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->pts[0], (Point{350, 250}));
  EXPECT_EQ(t->fontPixels, 8);  // 16 logical units at half scale
  // Centred and top-aligned: the baseline starts half the width left of the reference and
  // one ascent (0.8 · 8 → 6) below it.
  int w = EstimateTextWidth("12345678", 8);
  EXPECT_EQ(t->pts[1], (Point{350 - w / 2, 250 + 6}));
}

TEST(Metafile, AnisotropicMappingStretchesEachAxisOnItsOwn) {
  RecordingDC rec;
  rec.Rectangle(100, 100, 200, 300);
  MetafileHandle mf = rec.Close();
  ListDC dc;
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(2000, 500);
  dc.SetWindowOrg(100, 100);
  dc.SetViewportOrg(10, 20);
  dc.PlayMetafile(*mf);
  ASSERT_EQ(dc.items.size(), 1u);
  EXPECT_EQ(dc.items[0].rect, (Rect{10, 20, 210, 120}));
}

TEST(Metafile, ReplayRestoresTheTargetsStateAndHonoursTheRecordedExtent) {
  RecordingDC rec;
  rec.SetWindowExt(100, 100);  // the recording's own logical space
  rec.SelectPen(Pen::Solid(3, RGB(0, 0, 255)));
  rec.SetROP2(R2_NOT);
  rec.MoveTo(50, 50);
  rec.LineTo(100, 50);
  MetafileHandle mf = rec.Close();

  ListDC dc;
  plat::SetMainWindowMapping(dc, 1000, 1000);
  dc.SelectPen(Pen::Solid(0, RGB(1, 2, 3)));
  dc.PlayMetafile(*mf);
  ASSERT_EQ(dc.items.size(), 1u);
  EXPECT_EQ(dc.items[0].pts[0], (Point{500, 500}));  // the recorded extent 100 × 100 applied
  EXPECT_EQ(dc.items[0].pts[1], (Point{1000, 500}));
  EXPECT_EQ(dc.items[0].rop2, R2_NOT);
  EXPECT_EQ(dc.State().pen.color, RGB(1, 2, 3));
  EXPECT_EQ(dc.State().rop2, R2_COPYPEN);
  EXPECT_EQ(dc.State().windowExt, (Size{kLogicalWidth, kLogicalHeight}));
}

TEST(Metafile, NestedRecordingsReplayInOrder) {
  MetafileHandle inner = samplePlot();
  RecordingDC outer;
  outer.FillRect({0, 0, 10, 10}, Brush::Solid(RGB(0, 255, 0)));
  outer.PlayMetafile(inner);
  outer.SetPixel(5, 5, RGB(1, 1, 1));
  MetafileHandle mf = outer.Close();
  ListDC dc;
  dc.PlayMetafile(*mf);
  ASSERT_EQ(dc.items.size(), 4u);
  EXPECT_EQ(dc.items[0].kind, DrawItem::Kind::FillRect);
  EXPECT_EQ(dc.items[1].kind, DrawItem::Kind::Line);
  EXPECT_EQ(dc.items[2].kind, DrawItem::Kind::Text);
  EXPECT_EQ(dc.items[3].kind, DrawItem::Kind::Pixel);
}

TEST(TextAlignment, ReferencePointAndEscapementPlaceTheBaseline) {
  // (alignment, escapement) → expected baseline start for a 100-pixel wide text with
  // ascent 16 and descent 4 at reference (500, 500).
  struct Row {
    unsigned align;
    int esc;
    Point expect;
    const char* why;
  } rows[] = {
      {TA_LEFT | TA_TOP, 0, {500, 516}, "top: one ascent down"},
      {TA_RIGHT | TA_BASELINE, 0, {400, 500}, "right: ends at the reference"},
      {TA_CENTER | TA_BOTTOM, 0, {450, 496}, "bottom: one descent up"},
      {TA_CENTER | TA_BOTTOM, 900, {496, 550}, "rotated y label: starts below, reads upwards"},
      {TA_LEFT | TA_BASELINE, 900, {500, 500}, "rotation about the reference"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(TextBaselineOrigin({500, 500}, r.align, 100, 16, 4, r.esc), r.expect) << r.why;
}

TEST(TextAlignment, UpdateCurrentPositionAdvancesAfterTheText) {
  ListDC dc;
  dc.SetTextAlign(TA_UPDATECP);
  dc.MoveTo(10, 20);
  dc.TextOut(999, 999, "abcd");  // the given point is ignored
  dc.TextOut(0, 0, "ef");
  ASSERT_EQ(dc.items.size(), 2u);
  EXPECT_EQ(dc.items[0].pts[0], (Point{10, 20}));
  int w = EstimateTextWidth("abcd", dc.State().font.height);
  EXPECT_EQ(dc.items[1].pts[0], (Point{10 + w, 20}));
}

TEST(Pens, NullPenDrawsNoLinesButTheCurrentPositionMoves) {
  ListDC dc;
  dc.SelectPen(Pen::Null());
  dc.MoveTo(0, 0);
  dc.LineTo(10, 10);
  EXPECT_TRUE(dc.items.empty());
  EXPECT_EQ(dc.GetCurrentPosition(), (Point{10, 10}));
}
