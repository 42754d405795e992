// Paths off the main road of a fit on the example analysis, through the whole program in script
// mode: the range prompts of a floated meniscus and bottom, constraints entered through the
// parameter dialogs, a fit whose evaluations cannot be computed, and a run that leaves an
// experiment out before it is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "common/kindfiles.h"
#include "experiments/xpcollection.h"
#include "fields/examplesweep.h"
#include "fitting/fitstate.h"
#include "kit/numberprompt.h"

namespace {

class FitPaths : public ExampleSweepTest {
 protected:
  // The example opened, then `script` (after `prelude`, which may write files into the fresh
  // program folder); the message boxes shown, "CAPTION|TEXT" one a line.
  std::string Run(const std::string& script, const std::function<std::string()>& prelude = {}) {
    FreshWithExample();
    const std::string first = prelude ? prelude() : std::string();
    std::ostringstream out, err;
    rc_ = plat::script::RunScript("autoack on\ndialog 306\n" + first + script, "test",
                                  {dir_ + "example/twospecies.talvorn"}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find("startup default") == std::string::npos)
        boxes += e.caption + "|" + e.text + "\n";
    return boxes;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  int rc_ = 0;
  std::string out_, err_;
};

// A Global Run that leaves an ITC table out (the non-interacting model has no calculator for
// it) and is then refused for a Lamm setting says both; the same run with an ordinary setting
// says only what it leaves out, and the refusal alone is said as before.
TEST_F(FitPaths, ARefusalIsSaidAfterTheBoxOfTheExperimentsARunLeavesOut) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const auto loadItc = [this] {
    const std::string itc = kindfiles::WriteITC(dir_);
    return "open \"" + itc + "\"\ndialog 893 press 1\ninput 200 match \"syringe concentration\"\nsave \"" + itc +
           ".xp\"\nmenu \"Data/Load New ITC Data\"\n";
  };
  // Claverie's solver on fixed time steps: one of 0.005 s would keep the run going for minutes.
  const std::string lamm = "dialog 880 142=0 143=1 144=0 145=0 873=1 872=";
  const char* const refusal = "The Lamm settings would keep this run going for minutes";
  struct Case {
    const char* what;
    bool leftOut;
    const char* step;
    bool refused;
  } cases[] = {
      {"left out, then refused", true, "0.005", true},
      {"left out, an ordinary setting", true, "1", false},
      {"refused alone", false, "0.005", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string boxes =
        Run(lamm + c.step + " press 1\nmessagebox No match \"startup default\"\ncommand 711\ncommand 213\n",
            c.leftOut ? std::function<std::string()>(loadItc) : nullptr);
    ASSERT_EQ(rc_, 0) << err_;
    EXPECT_EQ(Count(boxes, "left out of the run"), c.leftOut ? 1 : 0) << boxes;
    EXPECT_EQ(Count(boxes, refusal), c.refused ? 1 : 0) << boxes;
  }
}

// Constraints whose MAXIMUM equals their MINIMUM are refused naming both; ends apart are taken.
TEST_F(FitPaths, AConstraintWithEqualEndsIsRefusedNamingBothAndOneWithEndsApartIsTaken) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string entry =
      "messagebox Yes match \"enter MINIMUM\"\ndialog \"Species Analysis\" 403=1\n"
      "dialog \"Experimental Parameters\"\nmessagebox Yes match \"now enter MAXIMUM\"\n";
  std::string boxes = Run(entry + "dialog \"Species Analysis\"\ndialog \"Experimental Parameters\"\n"
                                  "menu \"Modify/Add New Constraint\"\n");
  ASSERT_EQ(rc_, 0) << err_;
  EXPECT_NE(boxes.find("Constrain Parameters MAXIMUM|D/M1: MAXIMUM 57000 must differ from MINIMUM 57000"),
            std::string::npos)
      << boxes;
  EXPECT_NE(boxes.find("no constraints will be used."), std::string::npos) << boxes;
  EXPECT_EQ(iConstrainParams, 0);
  boxes = Run(entry + "dialog \"Species Analysis\" 406=60000\ndialog \"Experimental Parameters\"\n"
                      "menu \"Modify/Add New Constraint\"\n");
  ASSERT_EQ(rc_, 0) << err_;
  EXPECT_EQ(boxes.find("must differ"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("constrained is:\nD/M1:  [57000.003906 - 60000.000000]"), std::string::npos) << boxes;
  EXPECT_EQ(iConstrainParams, 1);
}

// Constraints On/Off with none entered runs the entry: its first box answered No leaves the
// constraints off and none stored; answered through to the end, the constraint is stored and on.
TEST_F(FitPaths, ConstraintsOnOffCancelledAtItsFirstBoxLeavesThemOffAndAnsweredSwitchesThemOn) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  std::string boxes = Run("messagebox No match \"enter MINIMUM\"\nmenu \"Constraints On/Off\"\n");
  ASSERT_EQ(rc_, 0) << err_;
  EXPECT_FALSE(bFitWithConstraints);
  EXPECT_EQ(iConstrainParams, 0);
  EXPECT_EQ(boxes.find("constrained is"), std::string::npos) << boxes;
  boxes = Run(
      "messagebox Yes match \"enter MINIMUM\"\ndialog \"Species Analysis\" 403=1\n"
      "dialog \"Experimental Parameters\"\nmessagebox Yes match \"now enter MAXIMUM\"\n"
      "dialog \"Species Analysis\" 406=60000\ndialog \"Experimental Parameters\"\nmenu \"Constraints On/Off\"\n");
  ASSERT_EQ(rc_, 0) << err_;
  EXPECT_TRUE(bFitWithConstraints);
  EXPECT_EQ(iConstrainParams, 1);
  EXPECT_NE(boxes.find("constrained is:\nD/M1:  [57000.003906 - 60000.000000]"), std::string::npos) << boxes;
}

// The range prompts of a bottom floated in the experiment's dialog suggest limits they take, and
// a Cancel keeps the limits that were there, the upper one answered before it too.
TEST_F(FitPaths, ARangePromptTakesItsOwnSuggestionAndACancelKeepsTheLimits) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  Run("picture \"" + dir_ + "window.svg\"\n");
  ASSERT_EQ(rc_, 0) << err_;
  const float upper = ppAllExperiments[1]->MAXBOTTOM, lower = ppAllExperiments[1]->MINBOTTOM;
  const std::string boxes = Run(
      "dialog \"Experimental Parameters\" 467=1\ninput 7.1 match \"enter upper limit\"\n"
      "input cancel match \"enter lower limit\"\nmenu \"Experiment Parameters\"\n");
  (void)boxes;
  ASSERT_EQ(rc_, 0) << err_;
  const std::size_t at = out_.find("enter lower limit\tCancel (suggested ");
  ASSERT_NE(at, std::string::npos) << out_;
  const double suggested = std::atof(out_.c_str() + at + std::string("enter lower limit\tCancel (suggested ").size());
  EXPECT_TRUE(InTypedRange(NumberPromptOf(NumberPrompt::RadialLimit).range, suggested)) << suggested;
  EXPECT_EQ(out_.find("refused"), std::string::npos) << out_;
  EXPECT_EQ(ppAllExperiments[1]->MAXBOTTOM, upper);
  EXPECT_EQ(ppAllExperiments[1]->MINBOTTOM, lower);
}

// A constraint on the meniscus entered through the parameter dialogs, its range answered (a
// Cancel at the range ends the entry, which so no longer leaves the range unset): the cell stays
// as it was, where the unset limits of 0 once put meniscus and bottom at 0 and the fit then asked for them by one chain of prompts per evaluation, each
// evaluation refused in a box naming the solver's class, with a best chi-square of 0. The fit
// under the constraint asks nothing and computes every point; ends apart around the meniscus
// (the twin) and ends that hold it beyond the data's first radius alike.
TEST_F(FitPaths, AConstraintOnAMeniscusWithoutRangeKeepsTheCellAndItsFitAsksNothing) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  for (const auto& ends : {std::make_pair("5.94", "5.96"), std::make_pair("6.0", "6.05")}) {
    SCOPED_TRACE(std::string(ends.first) + " to " + ends.second);
    const std::string entry = std::string(
                                  "messagebox Yes match \"enter MINIMUM\"\ndialog \"Species Analysis\"\n"
                                  "dialog \"Experimental Parameters\" 466=1 469=") +
                              ends.first +
                              "\ninput 6.1 match \"enter upper limit\"\ninput 5.9 match \"enter lower limit\"\n"
                              "messagebox Yes match \"now enter MAXIMUM\"\n"
                              "dialog \"Species Analysis\"\ndialog \"Experimental Parameters\" 469=" +
                              ends.second + "\nmenu \"Modify/Add New Constraint\"\n";
    std::string boxes = Run(entry);
    ASSERT_EQ(rc_, 0) << err_;
    ASSERT_NE(ppAllExperiments[1], nullptr);
    EXPECT_FLOAT_EQ(ppAllExperiments[1]->Meniscus, 5.95f);
    EXPECT_FLOAT_EQ(ppAllExperiments[1]->Bottom, 6.944f);
    boxes = Run(entry + "messagebox Yes match \"apply constraints?\"\nmenu \"Constraints On/Off\"\ncommand 215\n");
    ASSERT_EQ(rc_, 0) << err_;  // no prompt the script does not answer
    EXPECT_EQ(boxes.find("set Meniscus and Bottom first"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("cannot be solved"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("CLammIdeal"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find("evaluations failed"), std::string::npos) << boxes;
    EXPECT_FLOAT_EQ(ppAllExperiments[1]->Bottom, 6.944f);
  }
}

}  // namespace
