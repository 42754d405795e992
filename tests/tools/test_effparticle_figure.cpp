// The calculator's figure: the build, the quantity buttons, the drawn series and its plan, the
// click reports, the 3-D export, the typed trajectory and cropping prompts.
#include <cmath>
#include <string>

#include "kit/cwinplot.h"
#include "kit/screenbutton.h"
#include "tools/mixplan.h"
#include "tools/pppredict.h"
#include "tools_fixture.h"

namespace {

// The calculator keeps its settings in globals, so whatever a test presses or types would carry
// over into the next one. The teardown here puts the defaults back, and each test can start from
// the same figure.
class EffParticleFigure : public ToolsTest {
 protected:
  void TearDown() override {
    DeletePPPlot(nullptr, true);
    bPPCursor = bPPCursorI = false;
    bPPUserMouseTraj = bPPShowTrajectory = bPPPWasDoneOnce = false;
    // bPPPCropWasDoneOnce matters across tests: once set, the stock prompts are skipped, and the
    // dilution series test, which queues answers for them, would no longer be asked.
    bPPCropConc = bPPPCropWasDoneOnce = false;
    bPPWantJob = false;
    PPType = 1;
    PPUserMouseNSamples = 7;
    PPSampleVolume = 440;
    PPUserMouse3MMThresholdMGML = 1;
    PPCropAMaxMgml = PPCropBMaxMgml = 100;
    ToolsTest::TearDown();
  }
  // Gives an empty string when no box was shown, so a comparison fails in the test instead of
  // reading back() of an empty list.
  static std::string LastBoxText() {
    const auto b = Boxes();
    return b.empty() ? std::string() : b.back().text;
  }
};

TEST_F(EffParticleFigure, BuildShowsTheMapWithFifteenButtons) {
  PPPredictCommand(nullptr);
  ASSERT_NE(pPPPlot, nullptr);
  EXPECT_TRUE(bShowPPPlot);
  EXPECT_EQ(PPType, 1);
  ASSERT_NE(pPPSvalueButton, nullptr);
  EXPECT_TRUE(pPPSvalueButton->bonstate);
  EXPECT_NE(pPPCropConcButton, nullptr);
  EXPECT_STREQ(pPPPlot->ColorBarCaption, "s-react (S)");
  EXPECT_EQ(pPPPlot->fColorDensityColorMin, 3.0f);
  EXPECT_EQ(pPPPlot->fColorDensityColorMax, 7.0f);
  EXPECT_EQ(pPPPlot->GetKurvenZahl(), 3);  // grid, equimolar, transition line
  // Another quantity: that button on, the first off, the map rebuilt.
  PPCompositionButtonAction(nullptr);
  EXPECT_EQ(PPType, 2);
  EXPECT_TRUE(pPPCompositionButton->bonstate);
  EXPECT_FALSE(pPPSvalueButton->bonstate);
  EXPECT_STREQ(pPPPlot->ColorBarCaption, "[A-react]/[B-react] (small/large)");
  // A degenerate complex is raised by 0.001 with a message.
  SHetAB = SHetB;
  MakePPPlot(nullptr);
  // The complex was set equal to B, which is at 5 S here, so raising it by 0.001 gives 5.001.
  EXPECT_FLOAT_EQ(SHetAB, 5.001f);
  // rfind with position 0 can match only at the very start, so this is a prefix test; the rest of
  // the message is left open.
  EXPECT_EQ(LastBoxText().rfind("error - PP model not applicable here.", 0), 0u);
  // Other models: the command does nothing.
  DeletePPPlot(nullptr, true);
  ModelScope none(nullptr);
  PPPredictCommand(nullptr);
  // The plot was deleted just before, so a null pointer shows that the command built no new one.
  EXPECT_EQ(pPPPlot, nullptr);
}

TEST_F(EffParticleFigure, InfoClickReportsTheEquilibrium) {
  PPPredictCommand(nullptr);
  bPPCursorI = true;
  Backend().expectMessageBox("EFFECTIVE PARTICLE CALCULATOR", plat::IDOK);
  Backend().expectMessageBox("EFFECTIVE PARTICLE CALCULATOR", plat::IDNO);  // no movie
  // Plot coordinates are log10 of µM: 0 is 1 µM of A and log10(5), about 0.699, is 5 µM of B, the
  // totals the report must open with.
  PPPlotAction(0, std::log10(5.0f), nullptr);
  const auto boxes = Boxes();
  // The report is the last box but one. With fewer than two boxes the unsigned index would wrap
  // around, so the test has to stop here.
  ASSERT_GE(boxes.size(), 2u);
  const std::string& t = boxes[boxes.size() - 2].text;
  EXPECT_EQ(t.rfind("ctot(A) = 1.000 uM, ctot(B) = 5.000 uM\n", 0), 0u) << t;
  // From the binding quadratic at K = 1 per µM: (7 - sqrt(49 - 4·1·5)) / 2 = (7 - 5.385) / 2 =
  // 0.807.
  EXPECT_NE(t.find("ab complex = 0.807 uM\n"), std::string::npos) << t;
  EXPECT_NE(t.find("fast boundary: s-react = 6.230 S\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Mapp of the reaction boundary = "), std::string::npos);
  EXPECT_EQ(boxes.back().text, "show movie of co-sedimentation pattern in reaction boundary?");
  // The two-site model outside info mode: nothing visible.
  ModelScope twoSite(&bHetABC2Site);
  SHetABB = 9;
  bPPCursorI = false;
  const std::size_t before = Boxes().size();
  PPPlotAction(0, 0, nullptr);
  EXPECT_EQ(Boxes().size(), before);
}

TEST_F(EffParticleFigure, DrawnDilutionSeriesWritesAPlanThatConservesEveryComponent) {
  PPPredictCommand(nullptr);
  auto& be = Backend();
  PPMouseTrajStart(0, 0, nullptr);
  EXPECT_TRUE(bPPCursorI);
  // The answers must be queued before the drag ends, because PPMouseTrajEnd asks all the questions
  // itself.
  be.expectInput("# of samples", "5");
  be.expectInput("standard sample volume", "440");
  be.expectInput("threshold", "1.0");
  be.expectInput("small partner", "10");
  be.expectInput("large partner", "10");
  be.expectMessageBox("", plat::IDYES);  // make dilution series?
  // The drag is 0.1 decade off the diagonal and gets snapped onto it: x ends at 1.1 like y, so
  // both partners run from 1 µM to 10^1.1, about 12.6 µM, at a constant ratio.
  PPMouseTrajEnd(1, 1.1f, nullptr);
  EXPECT_FLOAT_EQ(bPPUserMouseXEnd, 1.1f);
  EXPECT_FALSE(bPPCursorI);
  const std::string text = Read("ExperimentalPlan.txt");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("proposed 5 samples along trajectory:\n\n", 0), 0u);
  EXPECT_EQ(text.back(), ' ');
  ASSERT_FALSE(started().empty());
  EXPECT_EQ(started().back().back(), dir_ + "ExperimentalPlan.txt");
  // Each row: vA·stockA = V·a, vB·stockB = V·b, vA + vB + buffer = V.
  std::size_t pos = text.find(std::string(93, '-'));
  float sumA = 0;
  for (int n = 1; n <= 5; ++n) {
    // The first pass steps over the rest of the dashed rule, each later one over the row just
    // read.
    pos = text.find('\n', pos) + 1;
    float A, a, B, b, vA, vB, vbuf, tot;
    ASSERT_EQ(std::sscanf(text.c_str() + pos, "%f %f %f %f %f %f %f %f", &A, &a, &B, &b, &vA, &vB,
                          &vbuf, &tot),
              8);
    EXPECT_NEAR(A, B / std::pow(10.0f, 0.0f), 1e-2 * B);  // the molar ratio stays 1
    // Above the 1 mg/ml threshold a sample is 110 µl instead of 440. At 0.5 mg/ml the 10 mg/ml
    // stock gives 440·0.5/10 = 22 µl, at 2 mg/ml 110·2/10 = 22 µl.
    const float V = (a > 1 || b > 1) ? 110 : 440;
    // Within the printed digits: 0.05 µl of a volume, 0.0005 mg/ml of a concentration.
    EXPECT_NEAR(vA, V * a / 10, 0.05f + V * 0.0005f / 10);
    EXPECT_NEAR(vB, V * b / 10, 0.05f + V * 0.0005f / 10);
    // Three volumes, each rounded to 0.1 µl, can be off by 0.05 apiece, hence 0.15.
    EXPECT_NEAR(vA + vB + vbuf, V, 0.15f);
    sumA += vA;
  }
  char expect[100];
  // The total is rebuilt from the printed rows, so it must agree with them to the printed decimal.
  std::snprintf(expect, sizeof expect, "requires total stock volume of A: %4.1f ul", sumA);
  EXPECT_NE(text.find(expect), std::string::npos) << text;
  // A drag to the same point asks nothing and writes nothing.
  be.clear();
  PPMouseTrajStart(0.5f, 0.5f, nullptr);
  PPMouseTrajEnd(0.5f, 0.5f, nullptr);
  EXPECT_TRUE(be.transcript().empty() || Boxes().empty());
  EXPECT_FALSE(bPPUserMouseTraj);
}

TEST_F(EffParticleFigure, SeriesQuestionsFollowTheDrag) {
  PPPredictCommand(nullptr);
  auto& be = Backend();
  bPPPCropWasDoneOnce = true;  // no stock prompts
  struct Row {
    float xs, ys, xe, ye;
    const char* question;
    // The end point after snapping: the nearly vertical drag falls back to x = 0, A staying at 1
    // µM, while the Job drag keeps its end.
    float xeAfter, yeAfter;
  } rows[] = {{0, 0, 0.1f, 1, "make titration series?", 0, 1},
              {0, 1, 1, 0, "make Job series?", 1, 0}};
  for (const Row& r : rows) {
    be.clear();
    be.setAutoAcknowledge(true);
    PPMouseTrajStart(r.xs, r.ys, nullptr);
    be.expectInput("# of samples", "3");
    be.expectInput("standard sample volume", "440");
    be.expectInput("threshold", "1.0");
    be.expectMessageBox(r.question, plat::IDYES);
    PPMouseTrajEnd(r.xe, r.ye, nullptr);
    EXPECT_EQ(bPPUserMouseXEnd, r.xeAfter);
    EXPECT_EQ(bPPUserMouseYEnd, r.yeAfter);
    int questions = 0;
    // Counts the boxes asking about any kind of series; exactly one means the other kinds were not
    // offered for this drag.
    for (const auto& e : Boxes()) questions += e.text.find("series?") != std::string::npos;
    EXPECT_EQ(questions, 1) << r.question;
  }
  EXPECT_TRUE(bPPWantJob);
}

TEST_F(EffParticleFigure, ExportStartsTheHelperWithAnArgumentVector) {
  PPPredictCommand(nullptr);
  EXPECT_TRUE(ExportPPPlot(nullptr));
  ASSERT_FALSE(started().empty());
  const auto& argv = started().back();
  ASSERT_EQ(argv.size(), 13u);
  EXPECT_NE(argv[0].find("bin/vorpelantix"), std::string::npos);
  EXPECT_EQ(argv[1].size(), 8u);
  EXPECT_EQ(argv[2], "1");
  EXPECT_EQ(argv[3], "-2.000000e+00");
  EXPECT_EQ(argv[7], "1.000000e+00");  // K per µM
  // B slower than A: refused.
  std::swap(SHetA, SHetB);
  // Empties the record of the successful export, so that the check below sees only what the
  // refused one starts.
  started().clear();
  EXPECT_FALSE(ExportPPPlot(nullptr));
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(LastBoxText(), "EPT plots only implemented for sA < sB (not sB < sA)");
}

TEST_F(EffParticleFigure, TypedTrajectoryAndCropThroughTheButtons) {
  PPPredictCommand(nullptr);
  auto& be = Backend();
  // The answers are taken in the order queued, so the 0 reaches the lowest A concentration, which
  // has no logarithm and is replaced.
  for (const char* t : {"0", "10", "1", "25"}) be.expectInput("", t);
  PPConcInputButtonAction(nullptr);
  EXPECT_EQ(PPPtrStartA, 0.001f);  // a lowest 0 becomes 0.001
  EXPECT_TRUE(bPPShowTrajectory);
  EXPECT_EQ(PPBmax, 3.0f);
  // The three curves of the plain map plus the trajectory.
  EXPECT_EQ(pPPPlot->GetKurvenZahl(), 4);
  // Pressed again: the trajectory goes, the default bounds return.
  PPConcInputButtonAction(nullptr);
  EXPECT_FALSE(bPPShowTrajectory);
  EXPECT_EQ(PPBmax, 2.0f);
  // Cropping: a cancelled prompt leaves it off; confirmed limits crop.
  be.expectInputCancel("");
  PPCropConcButtonAction(nullptr);
  EXPECT_FALSE(bPPCropConc);
  for (const char* t : {"0.01", "1", "50000", "0.01", "1", "100000", "0.01", "2", "1.2"})
    be.expectInput("", t);
  PPCropConcButtonAction(nullptr);
  EXPECT_TRUE(bPPCropConc);
  int cropped = 0;
  // The map arrays count from 1, and a cropped point is marked by -1. The two checks after the
  // loop demand that the limits remove some points but not the whole map.
  for (int k = 1; k <= npptheo; ++k) cropped += pPPXi[k] == -1.0f;
  EXPECT_GT(cropped, 0);
  EXPECT_LT(cropped, npptheo);
}

}  // namespace
