// The Lamm settings a solver cannot finish the example's run with in about a minute, through the
// whole program: the Global Run is refused before it starts, naming the setting and the value
// the solver takes, and the same solver with an ordinary value beside it runs as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "fields/examplesweep.h"
#include "experiments/xperimnt.h"
#include "parameters/paraminit.h"

namespace {

// The answer to the box the dialog's OK shows where `lamm` types an s_grid other than 0 with
// automatic s_grid off (it is not held); "" elsewhere.
std::string NotHeldAnswer(const std::string& lamm) {
  const size_t at = lamm.find("146=");
  const bool typed = lamm.find("145=0") != std::string::npos && at != std::string::npos &&
                     std::atof(lamm.c_str() + at + 4) != 0;
  return typed ? "messagebox OK match \"is not held\"\n" : "";
}

// Answers that let c(s) and s x f/f0 solve here: the internal solve, no outside one.
const char* const kSolveHere =
    "messagebox Yes match \"pre-calculate\"\nmessagebox No match \"external optimization\"\n";
const char* const kContinuous = "command 520\ndialog 320 press 1\ncommand 212\n";
const char* const kTwoD = "command 527\ndialog 318 press 1\ncommand 212\n";
const char* const kNonIdeal = "command 521\ndialog 315 press 1\ncommand 212\n";
const char* const kNonIdealLoading = "input 1 match \"Loading Concentration\"\n";
const char* const kClaverie = " 142=0 143=1 144=0";
const char* const kMovingHat = " 142=0 143=0 144=1";

class LammLimits : public ExampleSweepTest {
 protected:
  // The example with the model of `model`, the Lamm settings `lamm` typed, then a Global Run
  // (its questions answered by `answers`); the message boxes shown, "CAPTION|TEXT" one a line.
  std::string Run(const std::string& model, const std::string& lamm, const std::string& answers) {
    FreshWithExample();
    bParamsInitialized = false;  // as a program starts: the non-ideal species asks its loading
    std::ostringstream out, err;
    const std::string script = "autoack on\ndialog 306\n" + model + "dialog 880" + lamm + " press 1\n" +
                               NotHeldAnswer(lamm) + "messagebox No match \"startup default\"\ncommand 711\n" + answers +
                               "command 213\n";
    rc_ = plat::script::RunScript(script, "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    err_ = err.str();
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.text.find("startup default") == std::string::npos &&
          e.text.find("pre-calculate") == std::string::npos && e.text.find("external optimization") == std::string::npos)
        boxes += e.caption + "|" + e.text + "\n";
    return boxes;
  }
  int rc_ = 0;
  std::string err_;
};

TEST_F(LammLimits, ASettingTheSolverCannotFinishWithinAMinuteIsRefusedNamingItAndAnOrdinaryOneRuns) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  struct Case {
    const char* what;
    const char* model;
    const char* lamm;
    const char* answers;  // those of a run that goes ahead
    const char* refusal;  // the reason named, "" for a run that goes ahead
  };
  const Case cases[] = {
      {"c(s) on a fixed grid of 50000", kContinuous, " 136=0 137=50000", "",
       "default FE grid size: 50000 points lie beyond 10000, the most c(s) takes"},
      {"c(s) on a fixed grid of 2000", kContinuous, " 136=0 137=2000", kSolveHere, ""},
      {"s x f/f0 on a fixed grid of 50000", kTwoD, " 136=0 137=50000", "",
       "default FE grid size: 50000 points lie beyond 5000, the most the 2-D distribution takes"},
      {"s x f/f0 on a fixed grid of 500", kTwoD, " 136=0 137=500", kSolveHere, ""},
      {"Claverie's fixed step of 0.05 s", "", " 873=1 872=0.05", "",
       "max dc/c: with fix dt it is the time step, and 0.05 s takes 1500"},
      {"Claverie's fixed step of 1 s", "", " 873=1 872=1", "", ""},
      {"the moving hat following s 1e5", "", " 145=0 146=1e5", "", ""},
      {"the moving hat following s 10", "", " 145=0 146=10", "", ""},
      // A still grid (s_grid 0) stepped c(s)'s kernels past a minute without a word (the
      // example half a minute, 20 scans reaching the bottom two; 1 s at the automatic s_grid).
      {"c(s) on the moving hat held still", kContinuous, " 145=0 146=0", "",
       "s of the grid (automatic s_grid off): 0 holds the moving hat's grid still, where c(s)'s kernels take minutes"},
      {"c(s) on the moving hat following s 10", kContinuous, " 145=0 146=10", kSolveHere, ""},
      // The species analysis on it stood 5.95 % off the converged chi-square (a 5 S species
      // whose scans reach the bottom), without a word; on the static grid s_grid is not used.
      {"the species analysis on the moving hat held still", "", " 145=0 146=0", "",
       "s of the grid (automatic s_grid off): 0 holds the moving hat's grid still, where its answer stands off the "
       "converged one"},
      {"the species analysis on Claverie's grid, s_grid 0", "", " 145=0 146=0", "", ""},
      {"the species analysis, the scheme chosen automatically, s_grid 0", "", " 145=0 146=0", "", ""},
      {"the non-ideal species on the moving hat held still", kNonIdeal, " 145=0 146=0", "",
       "s of the grid (automatic s_grid off): 0 holds the moving hat's grid still, where its answer stands off the "
       "converged one"},
      {"the non-ideal species on a fixed grid of 50000", kNonIdeal, " 136=0 137=50000", "",
       "default FE grid size: 50000 points lie beyond 20000, the most the single non-ideal species takes"},
      {"the non-ideal species on a fixed grid of 1000", kNonIdeal, " 136=0 137=1000", kNonIdealLoading, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    const std::string method = what.find("Claverie") != std::string::npos     ? kClaverie
                               : what.find("moving hat") != std::string::npos ? kMovingHat
                                                                              : "";
    std::string boxes = Run(c.model, method + c.lamm, c.answers);
    ASSERT_EQ(rc_, 0) << err_ << boxes;
    // An s_grid set by hand but 0 is not held: the dialog's OK says so.
    const size_t notHeld = boxes.find("LAMM EQUATION PARAMETERS|s of the grid (automatic s_grid off): ");
    EXPECT_EQ(notHeld != std::string::npos, what.find("following s") != std::string::npos) << boxes;
    if (notHeld != std::string::npos) boxes.erase(notHeld, boxes.find('\n', notHeld) + 1 - notHeld);
    if (*c.refusal) {
      const char* heading = what.find("c(s)") == std::string::npos && what.find("fixed") == std::string::npos
                                ? "Global Run|The Lamm settings would not give the converged answer:\n  "
                                : "Global Run|The Lamm settings would keep this run going for minutes:\n  ";
      EXPECT_NE(boxes.find(heading), std::string::npos) << boxes;
      EXPECT_NE(boxes.find(c.refusal), std::string::npos) << boxes;
      EXPECT_NE(boxes.find("Nothing was run. Change the setting under \"Lamm Equation Options\"."), std::string::npos);
    } else {
      EXPECT_EQ(boxes, "");
    }
  }
}

// With automatic s_grid off the moving hat gives the answer of the automatic grid coefficient
// whatever s_grid is set: it runs each species at its own s. Held within a factor of 2 of it,
// the answer still moved with the distance (the example by 1.4e-4 at 1000 S; a 5 S species whose
// scans reach the pile-up at the bottom by -0.85 % at 2.5 S and +2.0 % from 10 S on).
TEST_F(LammLimits, TheMovingHatsSGridGivesTheAnswerOfTheAutomaticOne) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  auto chisq = [&](const std::string& lamm) {
    FreshWithExample();
    std::ostringstream out, err;
    const std::string script = "autoack on\ndialog 306\ndialog 880" + std::string(kMovingHat) + lamm + " press 1\n" +
                               NotHeldAnswer(lamm) + "messagebox No match \"startup default\"\ncommand 711\ncommand 213\n";
    CExperiment::globredchisq = 0;
    EXPECT_EQ(plat::script::RunScript(script, "test", {dir_ + "example/twospecies.talvorn"}, out, err), 0)
        << err.str();
    return CExperiment::globredchisq;
  };
  const double automatic = chisq("");
  ASSERT_GT(automatic, 0);
  for (const char* sgrid : {"2.5", "5", "1000", "1e5"}) {
    SCOPED_TRACE(sgrid);
    EXPECT_NEAR(chisq(std::string(" 145=0 146=") + sgrid) / automatic, 1.0, 1e-9);
  }
}

}  // namespace
