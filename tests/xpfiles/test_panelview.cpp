// What the panels of loaded experiments show: buttons only of the panels in view, marker lines
// inside their frames, the radius axis with its labels, and warnings about odd scans.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "kit/cwinplot.h"
#include "shell/viewrange.h"
#include "xp_fixture.h"

namespace {

class PanelView : public XpTest {
 protected:
  // Velocity experiments in slots 1..n of a shown window of 1399 x 1000 pixels, painted.
  void Show(int n) {
    W();
    hb().window().SetClientSize(1399, 1000);
    for (int i = 1; i <= n; ++i) ASSERT_NE(PutVelocity(i), nullptr);
    for (int i = 1; i <= n; ++i) ppAllExperiments[i]->RescaleToShowAllExperiments();
    Paint();
  }
  void Paint() {
    W().ExPaint();
    hb().window().ProcessPending();
  }
  // Texts drawn through the client DC during the last paint.
  std::set<std::string> TransientTexts() {
    std::set<std::string> out;
    for (const auto& it : hb().window().Transient())
      for (const auto* t : it.drawing.all<plat::gdi::op::TextOut>()) out.insert(t->text);
    return out;
  }
  static std::vector<std::string> Texts(CWINPlot& p) {
    std::vector<std::string> out;
    for (const auto* t : p.GetHMetaFile()->all<plat::gdi::op::TextOut>()) out.push_back(t->text);
    return out;
  }
};

TEST_F(PanelView, ZoomedPanelAloneShowsItsButtons) {
  Show(4);
  std::set<std::string> texts = TransientTexts();
  for (const char* n : {"1", "2", "3", "4"}) EXPECT_TRUE(texts.count(n)) << n;
  hb().expectInput("ZOOM IN EXPERIMENT", "2");
  hb().expectInputCancel("ZOOM IN EXPERIMENT");
  W().CmZoomInOneDataSet();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  Paint();
  texts = TransientTexts();
  EXPECT_TRUE(texts.count("2"));
  for (const char* n : {"1", "3", "4"}) EXPECT_FALSE(texts.count(n)) << "buttons of hidden panel " << n;
}

TEST_F(PanelView, MarkerLinesOutsideTheRangeAreLeftOut) {
  Show(1);
  CExperiment& x = *ppAllExperiments[1];
  x.Meniscus = 6.02f;
  x.Bottom = 6.95f;
  x.FitLeftLim = 6.3f;
  x.FitRightLim = 6.5f;
  x.MINMENISCUS = 6.01f;
  x.pDataPlot->SetRange(6.2f, 6.6f, 0.0f, 1.0f);
  x.pDataPlot->MakeMetaFile();
  Paint();
  const int left = W().XLogToPix(x.pDataPlot->XRMin), right = W().XLogToPix(x.pDataPlot->XRMax);
  int vertical = 0;
  for (const auto& it : hb().window().Transient())
    for (const auto* p : it.drawing.all<plat::gdi::op::Polyline>())
      if (p->pts.size() == 2 && p->pts[0].x == p->pts[1].x &&
          std::abs(p->pts[1].y - p->pts[0].y) > W().YLogToPix(x.XDataFrameBottom - x.XDataFrameTop) / 2) {
        ++vertical;
        EXPECT_GE(p->pts[0].x, left);
        EXPECT_LE(p->pts[0].x, right);
      }
  EXPECT_EQ(vertical, 2) << "the two fit limits, no meniscus, bottom or bound line";
}

// With residuals the radius axis is labelled under the residual plot; without them under the
// data plot, with its tick labels. The y tick labels of the two plots stay within their own
// plot's height, so that they cannot overlap where the plots meet.
TEST_F(PanelView, RadiusAxisAndTheLabelsWhereThePlotsMeet) {
  Show(1);
  CExperiment& x = *ppAllExperiments[1];
  auto has = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  EXPECT_TRUE(has(Texts(*x.pResPlot), "radius [cm]"));
  EXPECT_FALSE(has(Texts(*x.pDataPlot), "radius [cm]"));
  CWINPlot& d = *x.pDataPlot;
  CWINPlot& r = *x.pResPlot;
  ASSERT_TRUE(d.bTightBottomAxis && r.bTightTopAxis);
  for (const auto* t : d.GetHMetaFile()->all<plat::gdi::op::TextOut>())
    if (t->p.x < d.XRMin) EXPECT_LE(t->p.y, d.YODMin) << t->text;
  for (const auto* t : r.GetHMetaFile()->all<plat::gdi::op::TextOut>())
    if (t->p.x < r.XRMin && t->text != "radius [cm]") EXPECT_GE(t->p.y - 16, r.YODMax) << t->text;

  W().CmDisplayResiduals();  // residuals off: the data plot carries the axis
  EXPECT_FALSE(d.bTightBottomAxis);
  std::vector<std::string> texts = Texts(*x.pDataPlot);
  EXPECT_TRUE(has(texts, "radius [cm]"));
  int below = 0;
  for (const auto* t : x.pDataPlot->GetHMetaFile()->all<plat::gdi::op::TextOut>())
    below += t->p.y > x.pDataPlot->YODMin && t->text != "radius [cm]";
  EXPECT_GE(below, 3) << "x tick labels";
  W().CmDisplayResiduals();
  EXPECT_TRUE(x.pDataPlot->bTightBottomAxis);
  EXPECT_FALSE(has(Texts(*x.pDataPlot), "radius [cm]"));
}

// A velocity set whose scans differ in type or rotor speed, or with a scan that ends early,
// loads with one warning naming each odd file.
TEST_F(PanelView, OddScansOfAVelocitySetAreNamed) {
  const int ndat = 60;
  std::vector<float> r(ndat + 1), a(ndat + 1);
  std::vector<std::string> names;
  struct Scan { char type; long rpm; int points; } scans[] = {
      {'R', 50000, ndat}, {'R', 50000, ndat}, {'I', 50000, ndat}, {'R', 40000, ndat}, {'R', 50000, 30}};
  for (int s = 0; s < 5; ++s) {
    for (int i = 1; i <= ndat; ++i) {
      r[i] = 6.0f + 0.015f * i;
      a[i] = (r[i] > 6.1f + 0.1f * s) ? 0.8f : 0.05f;
    }
    const long t = 600L * (s + 1);
    const std::string text = FormatVUZFile("[T OK] odd", scans[s].points, r.data(), a.data(), nullptr,
                                           scans[s].type, 1, 20.0f, scans[s].rpm, t,
                                           static_cast<float>(t) * 2.74e7f, 280, false, 1);
    names.push_back("odd" + std::to_string(s + 1) + ".RA1");
    std::ofstream(dir_ + "data/" + names.back()) << text;
  }
  hb().expectMessageBox("LOAD WARNING", plat::IDOK);
  hb().expectMessageBox("possible problem with right limit", plat::IDOK);
  CExperiment* x = Load(SEDVELOCITY, names);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  std::string text;
  for (const auto& e : hb().transcript())
    if (e.caption == "LOAD WARNING") text = e.text;
  EXPECT_NE(text.find("odd3.RA1 is a scan of type I"), std::string::npos) << text;
  EXPECT_NE(text.find("odd4.RA1 was taken at 40000 rpm"), std::string::npos) << text;
  EXPECT_NE(text.find("odd5.RA1 ends at 6.450 cm"), std::string::npos) << text;
  EXPECT_EQ(text.find("odd1.RA1 "), std::string::npos) << text;
  EXPECT_EQ(text.find("odd2.RA1"), std::string::npos) << text;
  delete x;
  // A regular set loads without a word.
  hb().clear();
  x = Load(SEDVELOCITY, WriteScans(4));
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(hb().transcript().empty());
  delete x;
}

}  // namespace
