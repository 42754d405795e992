// Painting of the experiment view: order of the panels, marker lines, fit curves and the
// one-shot items, read from the recording of the paint and the lines drawn onto the window.
#include <variant>

#include "experiments/xpcollection.h"
#include "fitting/fitstate.h"
#include "kit/cwinplot.h"
#include "kit/nrutil.h"
#include "kit/screenbutton.h"
#include "kit/winvecmo.h"
#include "kit/wincurve.h"
#include "parameters/modelstate.h"
#include "platform/gdi/metafile.h"
#include "shell_fixture.h"

namespace {
const char* kArgv0 = "talvorn";

// A panel with a data plot over x 6.0..7.2 cm and a residual plot, recorded, each with a frame
// colour of its own.
struct Panel {
  // Index 0 of each array is filler: the curves are 1-based, so the count of 3 covers r[1] to
  // r[3], which lie inside the 6.0..7.2 range set below.
  float r[4] = {0, 6.2f, 6.6f, 7.0f}, a[4] = {0, 0.2f, 0.5f, 0.8f}, z[4] = {0, 0, 0, 0};
  // Declared after the arrays because members are initialised in declaration order and these
  // initialisers take the arrays.
  CCurve dataCurve{r, a, 3, 1, 1}, resCurve{r, z, 3, 1, 1};
  CWINPlot data, res;
  Panel(int left, int right, plat::gdi::Color dataFrame = 1, plat::gdi::Color resFrame = 2) {
    data.AddCurve(&dataCurve);
    res.AddCurve(&resCurve);
    data.SetFrameColor(dataFrame);
    res.SetFrameColor(resFrame);
    data.SetFrame(25, left, 740, right);
    // SetFrame takes top, left, bottom, right. The residual frame starts at 739 and the data frame
    // ends at 740, so the two overlap by one unit.
    res.SetFrame(739, left, 950, right);
    data.SetRange(6.0f, 7.2f, 0.0f, 1.0f);
    res.SetRange(6.0f, 7.2f, -0.1f, 0.1f);
    // Recorded last, once curves, frame colours, frames and ranges are all set.
    data.MakeMetaFile();
    res.MakeMetaFile();
  }
};

// True as soon as a pen of this colour is selected anywhere in the recording. With a distinct
// frame colour per plot, this tells which plot a metafile came from.
bool UsesColor(const plat::gdi::Metafile* mf, plat::gdi::Color c) {
  for (const auto& r : mf->records)
    if (auto* p = std::get_if<plat::gdi::op::SelectPen>(&r); p && p->pen.color == c) return true;
  return false;
}

// The metafiles played by the last paint, in order.
std::vector<const plat::gdi::Metafile*> Played() {
  std::vector<const plat::gdi::Metafile*> out;
  auto mf = plat::headless::defaultBackend().window().Painted();
  // No recording and a recording without Play records both give an empty list.
  if (!mf) return out;
  for (const auto& r : mf->records)
    if (auto* p = std::get_if<plat::gdi::op::Play>(&r)) out.push_back(p->mf.get());
  // The pointers are borrowed from the Play records, so the tests read them before the next
  // Repaint.
  return out;
}
}  // namespace

class Painting : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Must exist before the program starts, since a missing preferences file counts as a first
    // start. The sixth value, 0, leaves bShowOnly3rdIFPoint off.
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    app_ = StartTalvorn(1, &kArgv0);
    hb().window().SetClientSize(1400, 1000);
  }
  void TearDown() override {
    // The panels are locals of the test body and are already destroyed when TearDown runs. Their
    // addresses are only overwritten here, never followed, and this has to happen before
    // RemoveAllData.
    for (int k = 1; k <= iMaxExp; ++k)
      if (ppAllExperiments[k]) {
        ppAllExperiments[k]->pDataPlot = nullptr;  // the panels belong to the test
        ppAllExperiments[k]->pResPlot = nullptr;
      }
    RemoveAllData();
    // These flags are globals and outlive a test; PanelsFromSlot30DownAndSlot1Last, for one, ends
    // with bDontRefreshScreen still set.
    bShowOnly3rdIFPoint = false;
    bDontRefreshScreen = bDontRefreshScreen2 = false;
    app_.reset();
    ShellTest::TearDown();
  }
  CExperiment* Add(int slot, EXPERIMENTTYPE type, Panel& p) {
    auto* x = new CExperiment();
    x->ExperimentType = type;
    x->pDataPlot = &p.data;
    x->pResPlot = &p.res;
    // Same top and bottom as the data frame in Panel; the two places must be changed together.
    x->XDataFrameTop = 25;
    x->XDataFrameBottom = 740;
    ppAllExperiments[slot] = x;
    return x;
  }
  // Invalidate only marks the window; ProcessPending then carries out the paint, so the results
  // can be read as soon as this returns.
  void Repaint() {
    hb().window().Invalidate();
    hb().window().ProcessPending();
  }
  // Vertical lines drawn straight onto the window since the last paint: (x, colour).
  std::vector<std::pair<int, plat::gdi::Color>> Lines() {
    std::vector<std::pair<int, plat::gdi::Color>> out;
    for (const auto& t : hb().window().Transient()) {
      // The pen colour starts at 0 for each drawing and follows the latest SelectPen, so a line is
      // paired with the pen in force when it was drawn.
      plat::gdi::Color pen = 0;
      for (const auto& r : t.drawing.records) {
        if (auto* p = std::get_if<plat::gdi::op::SelectPen>(&r)) pen = p->pen.color;
        // Exactly two points with equal x make a vertical line; longer polylines and slanted or
        // horizontal ones are skipped.
        if (auto* l = std::get_if<plat::gdi::op::Polyline>(&r); l && l->pts.size() == 2 &&
                                                                 l->pts[0].x == l->pts[1].x)
          out.push_back({l->pts[0].x, pen});
      }
    }
    return out;
  }
  std::unique_ptr<ZEZIApp> app_;
};

TEST_F(Painting, PanelsFromSlot30DownAndSlot1Last) {
  const plat::gdi::Color d1 = 0x000011, r1 = 0x000022, d2 = 0x000033, r2 = 0x000044;
  Panel p1(50, 500, d1, r1), p2(530, 985, d2, r2);
  Add(1, SEDVELOCITY, p1);
  Add(2, SEDVELOCITY, p2);
  // Slot 1 was filled first yet is expected last, so the order comes from the slots and not from
  // the order of adding.
  Repaint();
  auto played = Played();
  ASSERT_EQ(played.size(), 4u);
  EXPECT_TRUE(UsesColor(played[0], d2));
  EXPECT_TRUE(UsesColor(played[1], r2));
  EXPECT_TRUE(UsesColor(played[2], d1));
  EXPECT_TRUE(UsesColor(played[3], r1));

  bPaintResiduals = false;
  Repaint();
  // Only the two data plots remain of the four.
  EXPECT_EQ(Played().size(), 2u);
  bPaintResiduals = true;
  bNoScreenRedraw = true;
  Repaint();
  EXPECT_TRUE(Played().empty());
  // Cleared before the next check, which would otherwise pass because of this flag instead of
  // bDontRefreshScreen.
  bNoScreenRedraw = false;

  bDontRefreshScreen = true;
  Repaint();
  EXPECT_TRUE(Played().empty()) << "paint nothing while the parameter dialog runs";
}

TEST_F(Painting, MarkerLinesOnlyWhereSet) {
  Panel p(50, 985);
  CExperiment* x = Add(1, SEDVELOCITY, p);
  x->Meniscus = 6.0f;
  x->Bottom = 7.2f;
  x->FitLeftLim = 6.6f;
  Repaint();
  auto lines = Lines();
  // ASSERT rather than EXPECT, because the lines are indexed next.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].second, MeniscusColor);
  EXPECT_EQ(lines[1].second, BottomColor);
  EXPECT_EQ(lines[2].second, FitLimColor);
  // The meniscus pixel: the plot's logical x scaled onto 1400 pixels of 1399.99997615814 units.
  EXPECT_EQ(lines[0].first, static_cast<int>(p.data.RToX(6.0f) * 1400.0 / (1.4f * 1000.0)));

  // Meniscus and Bottom keep their values, so only the type can make their lines disappear.
  x->ExperimentType = ITC;  // no meniscus or bottom lines, but the fit limit
  Repaint();
  lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, FitLimColor);
}

TEST_F(Painting, InterferenceEveryFourthScanFit) {
  Panel p(50, 985);
  CExperiment* x = Add(1, SEDVELOCITY, p);
  x->DataType = INTERFERENCE;
  x->bPaintFit = true;
  const int nfiles = 3;
  float r[6] = {0, 6.1f, 6.4f, 6.7f, 7.0f, 7.1f}, a[6] = {0, 0.1f, 0.3f, 0.6f, 0.8f, 0.9f};
  CCurve curve(r, a, 5, 1, 1);
  // One curve serves all three scans; the test counts plays and need not tell the curves apart.
  CCurve* curves[nfiles + 1] = {nullptr, &curve, &curve, &curve};
  int left[nfiles + 1] = {0, 1, 1, 1}, right[nfiles + 1] = {0, 5, 5, 5}, order[nfiles + 1] = {0, 1, 2, 3};
  x->NFILES = nfiles;
  x->ppFitCurves = curves;
  x->pFitLeftLimInd = left;
  x->pFitRightLimInd = right;
  x->CTIMEORDER = order;

  Repaint();
  EXPECT_EQ(Played().size(), 2u + 3u) << "three fit curves";
  bShowOnly3rdIFPoint = true;
  Repaint();
  EXPECT_EQ(Played().size(), 2u) << "with three scans every 4th draws none";
  bShowOnly3rdIFPoint = false;
  left[2] = 5;  // a window that is not left below right
  Repaint();
  // Scan 2 now runs from 5 to 5. Equal limits are enough to drop its fit, leaving scans 1 and 3.
  EXPECT_EQ(Played().size(), 2u + 2u);

  // These arrays live on the test's stack, so the experiment must let go of them before TearDown
  // removes it.
  x->ppFitCurves = nullptr;
  x->pFitLeftLimInd = x->pFitRightLimInd = x->CTIMEORDER = nullptr;
  x->NFILES = 0;
}

TEST_F(Painting, AdHocPlotAppearsInOnePaintOnly) {
  Panel p(50, 985);
  Add(1, SEDVELOCITY, p);
  pCAdHocPlot = new CAdHocPlot();
  pAdHocPlot = pCAdHocPlot->pCPlot.get();
  float* ax = vector(1, 2);
  float* ay = vector(1, 2);
  ax[2] = ay[2] = 1.0f;
  pCAdHocPlot->AddNRCPlot(2, ax, ay, true);
  pAdHocPlot->SetFrame(100, 100, 400, 400);
  pAdHocPlot->SetRange(0, 1, 0, 1);
  Repaint();
  EXPECT_TRUE(bAdHocPlotShown);
  // Two panel plots plus the ad hoc plot. That paint also clears pAdHocPlot, which is why the next
  // one is back to two.
  EXPECT_EQ(Played().size(), 3u);
  EXPECT_EQ(pAdHocPlot, nullptr);
  Repaint();
  EXPECT_EQ(Played().size(), 2u);
  EXPECT_FALSE(bAdHocPlotShown);
}

TEST_F(Painting, GroupFramesInTheColourOfTheGroup) {
  Panel p1(50, 330), p2(360, 640), p3(670, 985);
  CExperiment* x1 = Add(1, SEDVELOCITY, p1);
  Add(2, SEDVELOCITY, p2);
  Add(3, SEDVELOCITY, p3);
  // Index 0 is filler again: group 1 holds experiments 1 and 3, group 2 holds experiment 2.
  int members1[3] = {0, 1, 3}, members2[2] = {0, 2};
  int* groups[3] = {nullptr, members1, members2};
  int sizes[3] = {0, 2, 1};
  iGroupMaxNbXp = 2;
  nActiveExptsOrGroups = 2;
  iiExptGroups = groups;
  iGroupSizes = sizes;
  Repaint();
  // Reset before the first ASSERT, which could leave the test early with globals pointing at dead
  // stack arrays.
  iiExptGroups = nullptr;
  iGroupSizes = nullptr;
  iGroupMaxNbXp = nActiveExptsOrGroups = 0;
  // Three panels of two plots, then a data and a residual frame per member: 6 + 2 * 3.
  auto played = Played();
  ASSERT_EQ(played.size(), 12u);
  // The colour of group 1 out of 2 groups, matching nActiveExptsOrGroups above.
  const plat::gdi::Color c1 = x1->XPGetCurveColor(1, 2);
  EXPECT_TRUE(UsesColor(played[6], c1));
  // Frames follow the groups, not the slots: 6 and 7 are for experiment 1, 8 and 9 for experiment
  // 3, 10 and 11 for experiment 2. In slot order, index 9 would belong to experiment 2 and show
  // the colour of group 2.
  EXPECT_TRUE(UsesColor(played[9], c1)) << "experiment 3 belongs to group 1";
}

TEST_F(Painting, ConfirmAndLinkButtonsAfterTheOverlays) {
  Panel p(50, 985);
  Add(1, SEDVELOCITY, p);
  CScreenButton confirm, link;
  confirm.SetFrame(100, 100, 140, 200);
  link.SetFrame(200, 100, 240, 200);
  // Both ASSERTs come before any global takes the address of a local button, so a failure here
  // leaves nothing dangling.
  ASSERT_TRUE(confirm.DrawScreenButtonMetaFile());
  ASSERT_TRUE(link.DrawScreenButtonMetaFile());
  // One entry per slot 1 to 30 with index 0 unused; the empty slots stay null.
  CScreenButton* links[31] = {};
  links[1] = &link;
  pConfirmButton = &confirm;
  ppConcBButtons = links;
  Repaint();
  // Two panel plots and the confirm button; the link button makes it four below.
  EXPECT_EQ(Played().size(), 3u) << "link buttons only while they are shown";
  bShowConcLinkButtons = true;
  Repaint();
  EXPECT_EQ(Played().size(), 4u);
  // Any paint still pending is finished first, so that the growth measured next comes from the
  // direct call alone.
  hb().window().ProcessPending();
  const std::size_t before = hb().window().Transient().size();
  app_->GetMainWindow()->DisplayConcLinkButtons();
  EXPECT_GT(hb().window().Transient().size(), before) << "drawn straight onto the window";
  bShowConcLinkButtons = false;
  pConfirmButton = nullptr;
  ppConcBButtons = nullptr;
}
