// The Lamm settings at the ends of their ranges through the whole program, on the example
// analysis: every solver that reads a setting either runs to an answer within 1 % of the
// converged one, or its run is refused naming the setting and the value it takes; a run that
// failed shows no chi-square, and a model that came out 0 is said whichever solver made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "examplesweep.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/fitending.h"
#include "fitting/newoptimize.h"
#include "parameters/lammsettings.h"
#include "parameters/paraminit.h"
#include "platform/headless/headless.h"

namespace {

class SettingsProgram : public ExampleSweepTest {
 protected:
  // A fresh program on the example, its configuration's line `from` replaced by `to` where
  // given, runs `script` after the start-up's answers. The boxes it showed that tell (a
  // question the script answered is none), caption and text.
  std::string Run(const std::string& script, const std::string& from = "", const std::string& to = "") {
    FreshWithExample();
    if (!from.empty()) {
      std::ifstream in(dir_ + "example/twospecies.talvorn");
      std::stringstream text;
      text << in.rdbuf();
      std::string s = text.str();
      const size_t at = s.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) s.replace(at, from.size(), to);
      std::ofstream(dir_ + "example/twospecies.talvorn") << s;
    }
    // The loading of the non-ideal species is asked at a program's first run.
    bParamsInitialized = false;
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\ndialog 306\n" + script, "test",
                                           {dir_ + "example/twospecies.talvorn"}, out, err);
    EXPECT_EQ(rc, 0) << err.str() << out.str();
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && e.answer == "OK") boxes += e.caption + ": " + e.text + "\n";
    return boxes;
  }
  // The Lamm settings dialog answered with `fields` (not kept as the start-up default).
  static std::string Lamm(const std::string& fields) {
    return "dialog 880 " + fields + "\nmessagebox No match \"startup default\"\ncommand 711\n";
  }
  // The same with an s_grid the dialog's OK says is not held.
  static std::string LammNotHeld(const std::string& fields) {
    return "dialog 880 " + fields +
           "\nmessagebox OK match \"is not held\"\nmessagebox No match \"startup default\"\ncommand 711\n";
  }
  static const CExperiment& X() { return *ppAllExperiments[iFirstAllocatedExperiment]; }
};

// The single non-ideal species, one loading (the model's own s 3 S and D 10e-7 cm^2/s): a Global
// Run after the Lamm settings given.
std::string NonIdealRun(const std::string& lamm, const char* loading = "1") {
  return lamm + "command 521\ninput " + loading + " match Loading\ncommand 213\n";
}

// The single non-ideal species ran on the grid size it was given, however coarse: 10 points
// gave a reduced chi-square of 4246 for 463 (20: 878, 50: 458) without a word, where every
// other solver said its discretisation error. It now runs on at least the points per sigma of
// its boundary that the other solvers' automatic grid asks (150 here), or, with a size fixed
// below that, is refused in a DISCRETIZATION ERROR naming the setting and the least size, and
// shows no chi-square. An s of the grid set by hand is held near the species' s (at 1e5 S its
// steps could never reach the scans). Beside them, the example's own settings run as before.
TEST_F(SettingsProgram, TheNonIdealSpeciesRunsOnAGridItsBoundaryNeedsOrIsRefusedNamingTheSetting) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  // The example's own grid of 500, which the dialog shows: confirmed, it changes nothing and
  // asks nothing.
  std::string boxes = Run(NonIdealRun("dialog 880 137=500\ncommand 711\n"));
  EXPECT_EQ(boxes, "");
  const double converged = CExperiment::globredchisq;
  EXPECT_GT(converged, 400);
  // The automatic grid size takes the least the boundary needs: the same answer.
  for (const char* grid : {"137=10", "137=50"}) {
    SCOPED_TRACE(grid);
    boxes = Run(NonIdealRun(Lamm(grid)));
    EXPECT_EQ(boxes, "");
    EXPECT_NEAR(CExperiment::globredchisq, converged, 1e-3 * converged);
  }
  // A fixed size below it, or an upper limit below it: refused naming the setting.
  for (const auto& [fields, says] :
       {std::pair<const char*, const char*>{"136=0 137=10", "default FE grid size 10 (automatic dynamic grid size off): "},
        {"137=10 140=100", "upper limit 100 of the grid size: "}}) {
    SCOPED_TRACE(fields);
    boxes = Run(NonIdealRun(Lamm(fields)));
    EXPECT_EQ(boxes.rfind(std::string("DISCRETIZATION ERROR: ") + says, 0), 0u) << boxes;
    EXPECT_NE(boxes.find("(s = 3 S, D = 10 (1e-7 cm^2/s)) needs a grid of at least 150 points"), std::string::npos)
        << boxes;
    EXPECT_TRUE(X().bNoModelFit);
    EXPECT_EQ(X().ResultLocalRmsd(true), "no fit: the run of its model failed (its box said why)");
    EXPECT_EQ(CExperiment::nglobres, 0);
  }
  // Points per sigma that no grid size can give: the points per sigma are named, not the limit.
  boxes = Run(NonIdealRun(Lamm("138=50000")));
  EXPECT_NE(boxes.find("more than any grid size takes: set fewer points per sigma than 50000"), std::string::npos)
      << boxes;
  EXPECT_EQ(CExperiment::nglobres, 0);
  // A fixed size at the least runs, within 0.1 % of the converged answer.
  boxes = Run(NonIdealRun(Lamm("136=0 137=150")));
  EXPECT_EQ(boxes, "");
  EXPECT_NEAR(CExperiment::globredchisq, converged, 1e-3 * converged);
  // The s of the grid set by hand (automatic s_grid off) is held near the species' s: at 50 S
  // the run was 0.5 % off the converged answer without a word, at 1e5 S it could not reach the
  // scans. Each now gives the converged answer, as the species' own 3 S does, and the dialog's
  // OK says the value is not held (the box "automatic s_grid" is checked again).
  for (const char* sgrid : {"145=0 146=3", "145=0 146=50", "145=0 146=1e5"}) {
    SCOPED_TRACE(sgrid);
    boxes = Run(NonIdealRun(LammNotHeld(sgrid)));
    EXPECT_EQ(boxes.rfind("LAMM EQUATION PARAMETERS: s of the grid (automatic s_grid off): ", 0), 0u) << boxes;
    EXPECT_NE(boxes.find(" S is not held. "), std::string::npos) << boxes;
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    EXPECT_TRUE(bAutoGridSed);
    EXPECT_NEAR(CExperiment::globredchisq, converged, 1e-3 * converged);
  }
}

// A configuration with "automatic s_grid" off and an s_grid set (1000 S) runs each species at its
// own s, as the automatic s_grid does: it is read as what runs (the box checked), so that the
// dialog shows it, and the run gives the converged answer. An s_grid of 0 there holds the moving
// hat's grid still, which stands off the converged answer: the run is refused, naming it. The
// static grid with the same setting, which does not use it, runs.
TEST_F(SettingsProgram, AnSGridReadFromTheConfigurationRunsAsShownOrIsRefused) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string held = "1 (bAutoGridSed)\n0.0 (GridSedCoeff)";
  std::string boxes = Run("command 213\n");
  EXPECT_EQ(boxes, "");
  const double automatic = CExperiment::globredchisq;
  ASSERT_GT(automatic, 0);
  boxes = Run("command 213\n", held, "0 (bAutoGridSed)\n1000.0 (GridSedCoeff)");
  EXPECT_EQ(boxes, "");
  EXPECT_TRUE(bAutoGridSed);
  EXPECT_EQ(GridSedCoeff, 1000.0);
  EXPECT_NEAR(CExperiment::globredchisq, automatic, 1e-9 * automatic);

  CExperiment::globredchisq = 0;
  boxes = Run(Lamm("142=0 143=0 144=1") + "command 213\n", held,
              "0 (bAutoGridSed)\n0.0 (GridSedCoeff)");
  EXPECT_FALSE(bAutoGridSed);
  EXPECT_EQ(boxes.rfind("Global Run: The Lamm settings would not give the converged answer:\n  s of the grid (automatic "
                        "s_grid off): 0 holds the moving hat's grid still",
                        0),
            0u)
      << boxes;
  EXPECT_EQ(CExperiment::globredchisq, 0) << "nothing was run";
  boxes = Run(Lamm("142=0 143=1 144=0") + "command 213\n", held,
              "0 (bAutoGridSed)\n0.0 (GridSedCoeff)");
  EXPECT_EQ(boxes, "");
  EXPECT_NEAR(CExperiment::globredchisq, automatic, 0.01 * automatic) << "the static grid";
}

// A model that came out 0 was said only by the species analysis (its loadings all 0); the
// single non-ideal species at a loading of 0 gave the chi-square of its baseline and noise
// without a word. It is now said in the same box, naming the model's values and the loading;
// the loading beside it gets no such box.
TEST_F(SettingsProgram, AZeroModelOfAnySolverIsSaidAsTheSpeciesAnalysisSaysIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  std::string boxes = Run(NonIdealRun("", "0"));
  EXPECT_EQ(boxes.rfind("Global Run: ZERO MODEL: experiment #1: the model came out 0 at every point of the fit "
                        "window (a zero model): the model's values s 3, D 10",
                        0),
            0u)
      << boxes;
  EXPECT_NE(boxes.find("with its loading c0 0 describes none of its data"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("(v-bar (ml/g) 0.73, "), std::string::npos) << boxes;
  boxes = Run(NonIdealRun("", "1"));
  EXPECT_EQ(boxes, "");
}

// The species fit on a fixed grid of 10 points, where every evaluation failed, ended
// "Simplex stopped after 0 evaluations, ...: not converged", naming neither the failed
// evaluations nor the grid. It now counts them and says why the first failed, naming the grid
// size; the same fit on the example's grid names no failure.
TEST_F(SettingsProgram, AFitWhoseEvaluationsFailedSaysSoNamingTheGrid) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string boxes = Run("seed 3\n" + Lamm("142=0 143=1 136=0 137=10 139=10 140=10") + "command 215\n");
  const std::string ending = LastFitEnding().Text();
  EXPECT_NE(ending.find(" evaluations failed (DISCRETIZATION ERROR: change grid size and readjust max dc/c with the "
                        "Lamm settings grid size 10 (automatic dynamic grid size off), max dc/c 1)"),
            std::string::npos)
      << ending;
  // the box as README.md ("How a fit ends") quotes it
  EXPECT_NE(boxes.find("Global Fit: NOT CONVERGED: Simplex evaluated no point successfully (51 tried); 51 of its 51 "
                       "evaluations failed (DISCRETIZATION ERROR: change grid size and readjust max dc/c with the "
                       "Lamm settings grid size 10 (automatic dynamic grid size off), max dc/c 1): not converged\n"),
            std::string::npos)
      << boxes;
  Run("seed 3\n" + Lamm("142=0 143=1 136=0 137=500") + "command 215\n");
  EXPECT_EQ(LastFitEnding().Text().find("failed"), std::string::npos) << LastFitEnding().Text();
  EXPECT_LT(CExperiment::globredchisq, 1.0);
}

// Global c(s) with the automatic grid held at an upper limit of 75 points, below the some 500
// its kernels want, gave a reduced chi-square 20 % lower than converged without a word: the
// limit is said, with the least that serves. At an upper limit of 1000 the kernels get their
// grid, and nothing is said.
TEST_F(SettingsProgram, CsKernelsHeldAtTheUpperLimitOfTheGridAreSaid) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string cs = "command 520\nmessagebox Yes match \"pre-calculate internally?\"\n"
                         "messagebox No match \"external optimization complete?\"\ncommand 213\n";
  std::string boxes = Run(Lamm("140=1000") + cs);
  EXPECT_EQ(boxes, "");
  EXPECT_NEAR(CExperiment::globredchisq, 2.742, 0.01);
  boxes = Run(Lamm("140=75") + "command 520\nmessagebox OK match \"upper limit 75 of the grid size\"\n" + cs.substr(12));
  EXPECT_EQ(boxes.rfind("GRID SIZE: upper limit 75 of the grid size: the automatic dynamic grid size of the "
                        "distribution's kernels wanted up to ",
                        0),
            0u)
      << boxes;
  EXPECT_NE(boxes.find(": set an upper limit of at least "), std::string::npos) << boxes;
}

// Global c(s) at points per sigma 1e-45 (the field took anything above 0) gave a reduced
// chi-square 20 % lower than converged, at max dc/c 100 8.4 % lower and at a back-diffusion
// level of 1 28 % lower, each without a word. The three are now held to where c(s) and
// s x f/f0 stay within 1 % of their converged answer: refused at the field naming the setting
// and its range, and loaded from a configuration as the nearest value, said. At the new ends
// c(s) stays within 1 % of the example's own settings.
TEST_F(SettingsProgram, CsSettingsThatMoveTheAnswerAreHeldToWhereTheyDoNot) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string cs = "command 520\nmessagebox Yes match \"pre-calculate internally?\"\n"
                         "messagebox No match \"external optimization complete?\"\ncommand 213\n";
  std::string boxes = Run(cs);
  EXPECT_EQ(boxes, "");
  const double own = CExperiment::globredchisq;
  EXPECT_NEAR(own, 2.742, 0.01);
  const struct {
    const char* field;  // typed beyond the range, then at its end
    const char* says;
    const char* end;
  } cases[] = {{"138=1e-45", "points per sigma: 1e-45 must be from 3 to 50000", "138=3"},
               {"872=100", "max dc/c: 100 must be from 0.005 to 2", "872=2"},
               {"135=1", "backdiffusion level: 1 must be from 0 to 0.01", "135=0.01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    boxes = Run(std::string("dialog 880 ") + c.field + " press 1,2\n" + "command 711\n" + cs);
    EXPECT_NE(boxes.find(std::string("Input Error: Invalid Entry\n") + c.says), std::string::npos) << boxes;
    EXPECT_NEAR(CExperiment::globredchisq, own, 1e-3 * own) << "the settings as they were";
    boxes = Run(Lamm(c.end) + cs);
    EXPECT_EQ(boxes, "");
    EXPECT_NEAR(CExperiment::globredchisq, own, 0.01 * own);
  }
  // Read from a configuration: the nearest value, said at its line.
  const struct {
    const char* line;
    const char* stored;
    const char* says;
  } stored[] = {{"5.0 (fGridSizePPS)", "1e-45 (fGridSizePPS)", "line 27: fGridSizePPS: 1e-45 must be from 3 to 50000; 3 is used"},
                {"1.000000 (adjust dt", "100 (adjust dt", "line 10: max dc/c: 100 must be from 0.005 to 2; 2 is used"},
                {"1.000000e-03 (SettingsBackDiffusionLimit)", "1 (SettingsBackDiffusionLimit)",
                 "line 39: SettingsBackDiffusionLimit: 1 must be from 0 to 0.01; 0.01 is used"}};
  for (const auto& s : stored) {
    SCOPED_TRACE(s.stored);
    boxes = Run(cs, s.line, s.stored);
    EXPECT_NE(boxes.find(s.says), std::string::npos) << boxes;
    EXPECT_NEAR(CExperiment::globredchisq, own, 0.01 * own);
  }
}

}  // namespace
