// The Lamm settings the reacting solver reads (max dc/c, fix dt (sr), the grid, the step bounds
// of sedimentation and reaction), at the ends of their ranges, through the whole program on the
// example's data with A + B and the monomer-dimer chosen after loading it: a value the solver
// runs soundly with runs to the model of an ordinary value, one it cannot is refused before the
// run naming the setting and the least value it takes, never with the model's values, and a
// model that came out 0 is said in the ZERO MODEL box.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "fields/numbersweep.h"
#include "kinetics/sedkinetix.h"

namespace {

constexpr int kAPlusB = 267, kAPlusBDialog = 314;          // A + B and its Global Parameters
constexpr int kMonomerDimer = 197, kMonomerDimerDialog = 321;

class ReactingSettingsWholeProgram : public ExampleSweepTest {
 protected:
  struct Outcome {
    int rc = 0;
    std::string boxes;       // every message box but the model switch's, one a line: caption: text
    std::vector<float> fit;  // the model of experiment 1, every scan after the other
    long long steps = 0;     // time steps of the reacting solver
  };

  // The model by its command with `fields` typed into its dialog, the Lamm settings `lamm`
  // (not kept as the start-up default), then a Global Run, on the example cut to three scans.
  Outcome Run(int command, int dialog, const std::string& fields, const std::string& lamm) {
    FreshWithExample();
    CutToThreeScans();
    const std::string script = "dialog 306\nautoack on\ncommand " + std::to_string(command) + "\ndialog " +
                               std::to_string(dialog) + " " + fields + "\ncommand 212\ndialog 880 " + lamm +
                               "\nmessagebox No match \"startup default\"\ncommand 711\ncommand 213\n";
    std::ostringstream out, err;
    Outcome o;
    const long long before = KinetixSteps;
    o.rc = plat::script::RunScript(script, "reacting", {dir_ + "example/twospecies.talvorn"}, out, err);
    o.steps = KinetixSteps - before;
    for (const auto& e : numbersweep::hb().transcript())
      if (e.kind == "messagebox" && e.text.find("mass balance constraint") == std::string::npos &&
          e.caption != "LAMM EQUATION PARAMETERS")
        o.boxes += e.caption + ": " + e.text + "\n";
    if (CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr)
      for (int k = 1; k <= x->NFILES; ++k)
        for (int i = 1; i <= x->NDAT[k]; ++i) o.fit.push_back(x->ppAFit[k][i]);
    return o;
  }

  // The largest difference between two runs' models, over the largest value of the second.
  static double Apart(const Outcome& a, const Outcome& b) {
    if (a.fit.size() != b.fit.size() || b.fit.empty()) return HUGE_VAL;
    double d = 0, top = 0;
    for (std::size_t i = 0; i < a.fit.size(); ++i) {
      d = std::fmax(d, std::fabs(a.fit[i] - b.fit[i]));
      top = std::fmax(top, std::fabs(b.fit[i]));
    }
    return d / top;
  }
};

// A small max dc/c: the run's steps were projected from the pace of its first thousand
// (milliseconds, while the planned steps grow from the start) and the run ended after 0.3 s,
// blaming the model's values, with every curve 0 (at the least, 0.005, and at 0.02 alike). It now
// runs to the model that max dc/c 0.05 gives (its twin, which ran before too), within 1e-3 of the
// signal. 0.02 shows that fault at a third of the cost of the least value; the least value's
// acceptance at every door is tested with the fields' range ends.
TEST_F(ReactingSettingsWholeProgram, ASmallMaxDcOverCRunsToTheModelOfAnOrdinaryOne) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* what;
    int command, dialog;
  } models[] = {{"A + B", kAPlusB, kAPlusBDialog}, {"monomer-dimer", kMonomerDimer, kMonomerDimerDialog}};
  for (const auto& m : models) {
    SCOPED_TRACE(m.what);
    const Outcome ordinary = Run(m.command, m.dialog, "", "872=0.05");
    EXPECT_EQ(ordinary.boxes, "");
    const Outcome small = Run(m.command, m.dialog, "", "872=0.02");
    EXPECT_EQ(small.rc, 0);
    EXPECT_EQ(small.boxes, "");
    EXPECT_LT(Apart(small, ordinary), 1e-3);
    // Some 2.5 times the steps of max dc/c 0.05, not a run stepping on at its first pace.
    EXPECT_GT(small.steps, 3 * ordinary.steps / 2);
    EXPECT_LT(small.steps, 5 * ordinary.steps);
  }
}

// Settings the reacting solver cannot run with: a grid below 100 points (10 ended A + B in a box
// blaming the model's values; the monomer-dimer at 20 wrote scans of 0 from 650 s on, without a
// word), step bounds below 1e-3 (1e-45 halved every step to no end, or ended "DISCRETIZATION
// ERROR: change grid size and readjust max dc/c"), fixed steps of 5 ms (420 000 steps on three
// scans, a minute). Each is refused before the run in one box naming the setting and the least
// value, without the model's values; the value beside it runs without a box.
TEST_F(ReactingSettingsWholeProgram, SettingsTheSolverCannotUseAreRefusedNamingThemAndTheLeastValue) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    int command, dialog;
    const char* fields;
    const char* refusal;  // empty: runs
  } cases[] = {
      {kAPlusB, kAPlusBDialog, "137=10", "default FE grid size = 10 is below the least"},
      {kMonomerDimer, kMonomerDimerDialog, "137=20", "default FE grid size = 20 is below the least"},
      {kMonomerDimer, kMonomerDimerDialog, "137=100", ""},
      {kAPlusB, kAPlusBDialog, "874=1e-45", "max relative sedimentation per step = 1e-45 is below the least"},
      {kAPlusB, kAPlusBDialog, "874=0.01", ""},
      {kAPlusB, kAPlusBDialog, "875=1e-45", "max relative chemical reaction per step = 1e-45 is below the least"},
      {kAPlusB, kAPlusBDialog, "875=0.001", ""},
      {kAPlusB, kAPlusBDialog, "341=1 872=0.005", "max dc/c = 0.005 with fix dt (sr) is a time step of 0.005 s"},
      {kAPlusB, kAPlusBDialog, "341=1 872=0.5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    const Outcome o = Run(c.command, c.dialog, "", c.fields);
    EXPECT_EQ(o.rc, 0);
    if (!*c.refusal) {
      EXPECT_EQ(o.boxes, "");
      EXPECT_GT(*std::max_element(o.fit.begin(), o.fit.end()), 0.5f) << "a model with its boundary";
      continue;
    }
    EXPECT_EQ(std::count(o.boxes.begin(), o.boxes.end(), '\n'), 1) << o.boxes;
    EXPECT_EQ(o.boxes.rfind("ERROR in simulation: Lamm equation setting ", 0), 0u) << o.boxes;
    EXPECT_NE(o.boxes.find(c.refusal), std::string::npos) << o.boxes;
    EXPECT_NE(o.boxes.find("(enter at least "), std::string::npos) << o.boxes;
    EXPECT_EQ(o.boxes.find("model's values"), std::string::npos) << o.boxes;
    EXPECT_EQ(o.steps, 0) << "refused before the run";
    // No chi-square is shown for the scans the refused run did not compute.
    EXPECT_TRUE(ppAllExperiments[1]->bRunFailed);
    EXPECT_EQ(CExperiment::nglobres, 0);
  }
}

// A + B loaded at 0: every scan of its model is 0. Said in the box the species analysis says a
// zero model in, naming the model's values and the loadings; at 1 uM (the example's) no box.
TEST_F(ReactingSettingsWholeProgram, AZeroModelIsSaidAndAModelIsNot) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Outcome zero = Run(kAPlusB, kAPlusBDialog, "405=0 412=0", "872=0.5");
  EXPECT_EQ(zero.boxes.rfind("Global Run: ZERO MODEL: experiment #1: ", 0), 0u) << zero.boxes;
  EXPECT_NE(zero.boxes.find("total ca 0 uM"), std::string::npos) << zero.boxes;
  const Outcome loaded = Run(kAPlusB, kAPlusBDialog, "405=1 412=1", "872=0.5");
  EXPECT_EQ(loaded.boxes, "");
}

}  // namespace
