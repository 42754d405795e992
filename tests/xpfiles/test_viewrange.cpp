// View ranges: the zoom history levels and caps, the right-drag zoom with its 10-pixel
// threshold, going back one level, Esc during a drag, and the data mark size.
#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "kit/cwinplot.h"
#include "shell/viewrange.h"
#include "xp_fixture.h"

namespace {

class ViewRange : public XpTest {
 protected:
  // A loaded velocity experiment in slot 1 of a shown window, and a point inside its data plot.
  plat::gdi::Point Prepare() {
    W();
    hb().window().SetClientSize(1399, 1000);
    CExperiment* x = PutVelocity(1);
    EXPECT_NE(x, nullptr);
    EXPECT_NE(x->pDataPlot, nullptr);
    for (int y = 0; y < 1000; y += 5)
      for (int px = 0; px < 1399; px += 5)
        if (W().PointIsInPlotNb({px, y}) == 1 && W().PointIsInPlotNb({px + 60, y + 30}) == 1)
          return {px, y};
    ADD_FAILURE() << "no point inside the data plot";
    return {0, 0};
  }
  void Drag(plat::gdi::Point from, int dx, int dy) {
    using K = plat::MouseEvent::Kind;
    hb().window().Mouse(K::RButtonDown, from.x, from.y);
    hb().window().Mouse(K::Move, from.x + dx, from.y + dy);
    hb().window().Mouse(K::RButtonUp, from.x + dx, from.y + dy);
  }
};

TEST_F(ViewRange, ElevenZoomsFillTheHistoryAndDoubleClickGoesBack) {
  const plat::gdi::Point p = Prepare();
  PrevRangeIndex[1] = 1;
  Drag(p, 10, 20);  // exactly 10 pixels wide: no zoom
  EXPECT_EQ(PrevRangeIndex[1], 1);
  EXPECT_FALSE(SelectRange[1]);
  float level9[2] = {0, 0};
  for (int k = 1; k <= 11; ++k) {
    if (k == 11) PrevXMin[1][10] = PrevXMax[1][10] = -99.0f;  // marks what the 11th overwrites
    if (k == 11) level9[0] = PrevXMin[1][9], level9[1] = PrevXMax[1][9];
    Drag(p, 11 + k, 20);
    EXPECT_EQ(PrevRangeIndex[1], std::min(k + 1, 10)) << k;
  }
  EXPECT_TRUE(MouseDeterminedRanges);
  EXPECT_NE(PrevXMax[1][10], -99.0f) << "the eleventh zoom overwrote level 10";
  EXPECT_EQ(PrevXMin[1][9], level9[0]);
  EXPECT_EQ(PrevXMax[1][9], level9[1]);
  hb().window().Mouse(plat::MouseEvent::Kind::RButtonDblClk, p.x, p.y);
  EXPECT_EQ(PrevRangeIndex[1], 9);
  // The data range pushes with cap 9.
  PrevRangeIndex[1] = 10;
  W().CmDataRange();
  EXPECT_EQ(PrevRangeIndex[1], 9);
}

TEST_F(ViewRange, EscEndsTheDragCompletely) {
  const plat::gdi::Point p = Prepare();
  using K = plat::MouseEvent::Kind;
  hb().window().Mouse(K::RButtonDown, p.x, p.y);
  EXPECT_TRUE(W().RButtonDown);
  EXPECT_TRUE(Capturing);
  ExcludeIsothermDataPointsInXP = 1;
  plat::KeyEvent esc;
  esc.key = plat::VK_ESCAPE;
  W().EvKeyDown(esc);
  EXPECT_FALSE(W().RButtonDown);
  EXPECT_FALSE(Capturing);
  EXPECT_EQ(W().HoldDC, nullptr);
  EXPECT_FALSE(SelectRange[1]);
  EXPECT_EQ(ExcludeIsothermDataPointsInXP, 0);
  // A new drag works as usual afterwards.
  const int before = PrevRangeIndex[1];
  Drag(p, 40, 20);
  EXPECT_EQ(PrevRangeIndex[1], std::min(before + 1, 10));
}

TEST_F(ViewRange, KeyboardRangeSwapsReversedPairs) {
  Prepare();
  const int before = PrevRangeIndex[1];
  for (const char* v : {"6.8", "6.1", "1.0", "0.1"}) hb().expectInput("SET DISPLAY RANGE", v);
  W().CmKeyboardRange();
  const int lev = PrevRangeIndex[1];
  EXPECT_EQ(lev, std::min(before + 1, 10));
  EXPECT_FLOAT_EQ(PrevXMin[1][lev], 6.1f);
  EXPECT_FLOAT_EQ(PrevXMax[1][lev], 6.8f);
  EXPECT_FLOAT_EQ(PrevYMin[1][lev], 0.1f);
  EXPECT_FLOAT_EQ(PrevYMax[1][lev], 1.0f);
}

TEST_F(ViewRange, DataMarkSize) {
  Prepare();
  CWINPlot& plot = *ppAllExperiments[1]->pDataPlot;
  hb().expectInput("data mark size", "3.7");  // no whole size: asked again with the reason
  hb().expectInput("data mark size must be a whole number from -1 to 100", "3");
  W().CmSetDataMarkSize();
  EXPECT_EQ(plot.GetSymbolSize(), 3);
  EXPECT_EQ(CWINPlot::ErrorBarCaption, 4);
  // Marks as large as a panel (every repaint filled thousands of them for seconds) are refused;
  // the largest size taken is a tenth of a panel.
  hb().expectInput("data mark size", "1000");
  hb().expectInput("data mark size must be a whole number from -1 to 100", "100");
  W().CmSetDataMarkSize();
  EXPECT_EQ(plot.GetSymbolSize(), 100);
  hb().expectInput("data mark size", "3");
  W().CmSetDataMarkSize();
  hb().expectInput("data mark size", "-2");
  hb().expectInputCancel("data mark size must be a whole number from -1 to 100");
  W().CmSetDataMarkSize();
  EXPECT_EQ(plot.GetSymbolSize(), 3);
  EXPECT_NE(plot.GetCurveSymbol(0), LINE);
  hb().expectInput("data mark size", "-1");
  W().CmSetDataMarkSize();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(plot.GetCurveSymbol(c), LINE);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// Over a two-dimensional distribution plot the command first asks the size of its colour
// marks; a cancelled question ends the command before the data plot's. Over a c(s) curve it
// asks only the data plot's, and the curve stays a curve.
TEST_F(ViewRange, DataMarkSizeAsksForTheDistributionMarksOnlyOverAColourPlot) {
  Prepare();
  W().CmContinuousSDistribution();
  nDistribSpecies = 5;
  const DISTRIBUTIONPLOTTYPE keepType = DistributionPlotType;
  const int kept = SymbolSize2d;
  CWINPlot& plot = *ppAllExperiments[1]->pDataPlot;
  DistributionPlotType = S_DISTRIB;
  ASSERT_TRUE(AllocateDistributionData());
  hb().expectInput("data mark size", "3");
  W().CmSetDataMarkSize();
  EXPECT_EQ(plot.GetSymbolSize(), 3);
  EXPECT_EQ(SymbolSize2d, kept);
  EXPECT_FALSE(TwoDDistributionPlotShown());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // A two-dimensional distribution is drawn as a colour plot.
  const bool keepSFF = b2dDistSFFAnalysis;
  b2dDistSFFAnalysis = true;
  DistributionPlotType = S_FF_2dDISTRIBUTION;
  ASSERT_TRUE(AllocateDistributionData());
  hb().expectInput("2d area color mark", "6.8");
  hb().expectInput("2d area color mark must be a whole number from -1 to 1000", "6");
  hb().expectInput("data mark size", "2");
  W().CmSetDataMarkSize();
  EXPECT_EQ(SymbolSize2d, 6);
  EXPECT_EQ(plot.GetSymbolSize(), 2);
  EXPECT_TRUE(TwoDDistributionPlotShown());
  hb().expectInputCancel("2d area color mark");
  W().CmSetDataMarkSize();
  EXPECT_EQ(SymbolSize2d, 6);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  FreeDistributionData();
  b2dDistSFFAnalysis = keepSFF;
  SymbolSize2d = kept;
  DistributionPlotType = keepType;
  W().CmSpeciesAnalysis();
}

// Continuous colours over time, switched on and off: the curves change colour and the plot
// keeps its axis title and its zoomed range.
TEST_F(ViewRange, ColourSchemeKeepsTitleAndRange) {
  Prepare();
  CExperiment& x = *ppAllExperiments[1];
  CWINPlot& plot = *x.pDataPlot;
  plot.SetRange(6.2f, 6.6f, 0.0f, 1.0f);
  plot.MakeMetaFile();
  auto titled = [&] {
    for (const auto* t : x.pDataPlot->GetHMetaFile()->all<plat::gdi::op::TextOut>())
      if (t->text.find("absorbance") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(titled());
  const bool before = bScaleColorTime;
  for (int k = 0; k < 2; ++k) {
    W().CmScanColorTemp();
    EXPECT_EQ(bScaleColorTime, k == 0 ? !before : before) << k;
    ASSERT_EQ(x.pDataPlot, &plot) << "the plot was rebuilt";
    for (int c = 1; c <= x.NFILES; ++c) {
      EXPECT_EQ(plot.GetCurveColor(c - 1), x.XPGetCurveColor(c, x.NFILES)) << c;
      EXPECT_EQ(x.pResPlot->GetCurveColor(c - 1), x.XPGetCurveColor(c, x.NFILES)) << c;
    }
    EXPECT_TRUE(titled()) << k;
    EXPECT_FLOAT_EQ(plot.GetRMin(), 6.2f);
    EXPECT_FLOAT_EQ(plot.GetRMax(), 6.6f);
  }
  bScaleColorTime = !bScaleColorTime;
  const unsigned long first = x.XPGetCurveColor(2, x.NFILES);
  bScaleColorTime = !bScaleColorTime;
  EXPECT_NE(first, x.XPGetCurveColor(2, x.NFILES)) << "the two schemes differ";
}

}  // namespace
