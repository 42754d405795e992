// The pipetting planner: the worked dilution series, mass balance of every sample, the checks.
#include <cmath>
#include <string>
#include <vector>

#include "common/scopedenv.h"
#include "platform/ui/boxstyle.h"
#include "tools/pipetting.h"
#include "tools_fixture.h"

namespace {

using PipettingPlan_ = ToolsTest;

PipettingRequest Dilution(double lowuM, double highuM) {
  PipettingRequest r;
  r.nsamples = 7;
  r.stockAmgml = r.stockBmgml = 10;
  r.massA = 30000;
  r.massB = 45000;
  r.series = PipettingSeries::Dilution;
  r.ratio = 1;
  r.Alow = lowuM * 1e-6;
  r.Ahigh = highuM * 1e-6;
  r.Blow = r.Alow;
  r.Bhigh = r.Ahigh;
  r.volume = 420;
  return r;
}

TEST_F(PipettingPlan_, WorkedDilutionSeries) {
  PipettingPlan plan;
  ASSERT_TRUE(MakePipettingPlan(Dilution(1, 100), &plan));
  ASSERT_EQ(plan.samples.size(), 7u);
  const double steps[] = {1, 2.154, 4.642, 10, 21.544, 46.416, 100};
  for (int j = 0; j < 7; ++j) EXPECT_NEAR(plan.samples[j].A * 1e6, steps[j], 1e-3);
  EXPECT_NE(plan.text.find("100.000\t  3.000\t\t  100.000    4.500\t  126.0\t   189.0\t    105.0        420.0\n"),
            std::string::npos)
      << plan.text;
  EXPECT_NE(plan.text.find("requires total stock volume of A: 234.1 ul  (2.341 mg)\n"), std::string::npos);
  EXPECT_NE(plan.text.find("     and total stock volume of B: 351.1 ul  (3.511 mg)\n"), std::string::npos);
  EXPECT_EQ(plan.text.rfind("7 samples along trajectory:\n\n", 0), 0u);
  // Every sample conserves both components and the volume; the totals are the sums.
  double sumA = 0, sumAuM = 0;
  for (const PipettingSample& s : plan.samples) {
    EXPECT_NEAR(s.vA * 10, 420 * s.A * 30000, 1e-9);
    EXPECT_NEAR(s.vB * 10, 420 * s.B * 45000, 1e-9);
    EXPECT_NEAR(s.vA + s.vB + s.vbuf, 420, 1e-9);
    sumA += s.vA;
    sumAuM += s.A * 1e6;
  }
  EXPECT_NEAR(plan.sumA, sumA, 1e-9);
  EXPECT_NEAR(plan.sumA, 1.26 * sumAuM, 1e-9);
}

TEST_F(PipettingPlan_, ChecksRefuseImpossibleSeries) {
  PipettingRequest r = Dilution(1, 100);
  const double cAs = PipettingStockMolarA(r), cBs = PipettingStockMolarB(r);
  // The suggested highest A: the two stocks alone, buffer about 0.
  const double top = 1.0 / (1 / (r.ratio * cBs) + 1 / cAs);
  r.Ahigh = r.Bhigh = float(top * 1e6) * 1e-6;
  PipettingPlan plan;
  ASSERT_TRUE(MakePipettingPlan(r, &plan));
  EXPECT_NEAR(plan.samples.back().vbuf, 0.0, 1e-3);
  r.Ahigh = r.Bhigh = top * 1.01;
  EXPECT_FALSE(MakePipettingPlan(r, &plan));  // last samples need more stock than volume
  r = Dilution(0, 100);  // lowest 0: no geometric series
  EXPECT_FALSE(MakePipettingPlan(r, &plan));
  r = Dilution(1, 100);
  r.Ahigh = cAs * 1.5;
  EXPECT_FALSE(MakePipettingPlan(r, &plan));
  // Lowest equal to highest: all samples equal.
  r = Dilution(5, 5);
  ASSERT_TRUE(MakePipettingPlan(r, &plan));
  for (const PipettingSample& s : plan.samples) EXPECT_NEAR(s.A, 5e-6, 1e-15);
  // Constant-B series: B stays, A rises.
  r = Dilution(1, 50);
  r.series = PipettingSeries::ConstantB;
  r.Blow = r.Bhigh = 2e-6;
  ASSERT_TRUE(MakePipettingPlan(r, &plan));
  EXPECT_NEAR(plan.samples.back().A, 50e-6, 1e-12);
  EXPECT_EQ(plan.samples.back().B, 2e-6);
}

// The command with the worked example: prompts, the file, the editor; masses stay in the model.
TEST_F(PipettingPlan_, CommandWritesThePlanFile) {
  auto& be = Backend();
  be.expectInput("", "7");
  be.expectInput("", "10");
  be.expectInput("", "30000");
  be.expectInput("", "10");
  be.expectInput("", "45000");
  be.expectMessageBox("", plat::IDYES);  // dilution series?
  be.expectInput("", "1");
  be.expectInput("", "100");
  be.expectInput("", "1");
  be.expectInput("", "420");
  AssocMassA = AssocMassB = 1;
  PipettingCommand(nullptr);
  const std::string text = Read("PipettingPlan.txt");
  EXPECT_NE(text.find("126.0\t   189.0\t    105.0        420.0\n"), std::string::npos) << text;
  EXPECT_EQ(text.back(), ' ');
  EXPECT_EQ(AssocMassA, 30000.0f);
  EXPECT_EQ(AssocMassB, 45000.0f);
  ASSERT_FALSE(started().empty());
  EXPECT_EQ(started().back().back(), dir_ + "PipettingPlan.txt");

  // A sample count that is not whole, or beyond an int, is asked again with the reason before
  // any cast; 7 is then taken. A highest A above the suggestion is refused.
  be.clear();
  be.setAutoAcknowledge(true);
  for (const char* t : {"7.5", "1e30", "7", "10", "30000", "10", "45000"}) be.expectInput("", t);
  be.expectMessageBox("", plat::IDYES);
  for (const char* t : {"1", "200", "1", "420"}) be.expectInput("", t);
  PipettingCommand(nullptr);
  std::vector<std::string> asked;
  for (const auto& e : be.transcript())
    if (e.kind == "input") asked.push_back(e.text);
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked[0], "# of samples");
  EXPECT_EQ(asked[1], "\"7.5\" refused: number of samples must be a whole number from 3 to 1000\n# of samples");
  EXPECT_EQ(asked[2], "\"1e30\" refused: number of samples must be a whole number from 3 to 1000\n# of samples");
  EXPECT_EQ(asked[3], "mg/ml conc of A stock");
  bool refused = false;
  for (const auto& e : Boxes()) refused = refused || e.text == "concentration error";
  EXPECT_TRUE(refused);
}

// Where no text editor starts, the plan written is shown in a box naming the file and why no
// editor started ("could not open ... no text editor or file opener could be started" showed
// nothing of it); with an editor at hand the editor's start is all.
TEST_F(PipettingPlan_, ThePlanIsShownInABoxWhereNoEditorStarts) {
  for (bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "an editor" : "no editor");
    auto& be = Backend();
    be.clear();
    be.setAutoAcknowledge(true);
    started().clear();
    const std::string missing = dir_ + "no-such-editor";
    ScopedEnv visual("VISUAL", editor ? "true" : missing);
    for (const char* t : {"7", "10", "30000", "10", "45000"}) be.expectInput("", t);
    be.expectMessageBox("", plat::IDYES);  // dilution series?
    for (const char* t : {"1", "100", "1", "420"}) be.expectInput("", t);
    PipettingCommand(nullptr);
    const std::string plan = Read("PipettingPlan.txt");
    ASSERT_NE(plan.find("7 samples along trajectory"), std::string::npos) << plan;
    std::vector<plat::headless::Event> shown;
    for (const auto& e : Boxes())
      if (e.text.find("PipettingPlan.txt") != std::string::npos) shown.push_back(e);
    if (editor) {
      EXPECT_TRUE(shown.empty()) << shown.front().text;
      ASSERT_FALSE(started().empty());
      EXPECT_EQ(started().back().back(), dir_ + "PipettingPlan.txt");
      continue;
    }
    EXPECT_TRUE(started().empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Pipetting Planner");
    EXPECT_TRUE(shown[0].style & plat::MB_FIXEDFONT);
    EXPECT_EQ(shown[0].text, "The pipetting plan was written to\n" + dir_ + "PipettingPlan.txt\n\nbut no text editor could "
                             "be started (could not start " + missing + ": No such file or directory):\n\n" +
                                 plan.substr(0, plan.size() - 1));
  }
}

}  // namespace
