// Files that hold values their dialog refuses (written before the dialog checked them, or edited
// by hand) load as they stand, so that they can be mended in the dialog, and the load names every
// such value in one notice; the run then refuses naming the first. A file holding values at the
// very edge of what the dialog takes loads and runs without a word.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "examplesweep.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/headless/headless.h"

namespace {

class StoredLoad : public ExampleSweepTest {
 protected:
  // A copy of the example's file `from` with the given lines replaced, saved as `to`.
  void Edited(const std::string& from, const std::string& to,
              const std::vector<std::pair<std::string, std::string>>& lines) {
    std::ifstream in(dir_ + "example/" + from);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (const auto& [old, now] : lines) {
      const std::size_t at = s.find(old + "\n");
      ASSERT_NE(at, std::string::npos) << old;
      s.replace(at, old.size(), now);
    }
    std::ofstream(dir_ + "example/" + to) << s;
  }
  // The message boxes of the last script, one per line: caption, then text.
  std::string Boxes() const {
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") boxes += e.caption + ": " + e.text + "\n";
    return boxes;
  }
  int RunExample(const std::string& script, const std::string& config = "twospecies.talvorn") {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\n" + script, "test", {dir_ + "example/" + config}, out, err);
    err_ = err.str() + out.str();
    return rc;
  }
};

TEST_F(StoredLoad, ValuesTheDialogRefusesLoadAndAreNamedOnceEachFileBesideLegalEdgeValues) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  FreshWithExample();
  // The files at the edge: v-bar 0.01 and density 5, a concentration of 0.
  ASSERT_NO_FATAL_FAILURE(Edited("xp1.xp", "edge.xp", {{"0.730000 (VBAR)", "0.01 (VBAR)"},
                                                       {"0.998230 (fBufferDensity)", "5 (fBufferDensity)"}}));
  ASSERT_NO_FATAL_FAILURE(Edited("twospecies.talvorn_PAR", "edge.par",
                                 {{"0.400000 (pfConcentration #2)", "0 (pfConcentration #2)"}}));
  const std::string ex = dir_ + "example/";
  // Loaded and run without a word but the run's own: the species, sedimenting 3.5 times as fast
  // in that buffer, describe none of its data.
  ASSERT_EQ(RunExample("dialog 306\nopen \"" + ex + "edge.xp\"\ncommand 523\nopen \"" + ex +
                       "edge.par\"\ndialog 306\ncommand 718\ncommand 213\n"),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 2) << err_;
  EXPECT_EQ(Boxes().rfind("Global Run: ZERO MODEL: experiment #2: every loading came out 0", 0), 0u) << Boxes();
  EXPECT_NE(Boxes().find("(v-bar (ml/g) 0.01, buffer density (g/ml) 5, "), std::string::npos) << Boxes();
  EXPECT_EQ(Boxes().find("experiment #1"), std::string::npos) << Boxes();

  // The files beyond: v-bar 0 and density -1, M 0 and -1.
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(Edited("xp1.xp", "bad.xp", {{"0.730000 (VBAR)", "0 (VBAR)"},
                                                      {"0.998230 (fBufferDensity)", "-1 (fBufferDensity)"}}));
  ASSERT_NO_FATAL_FAILURE(Edited("twospecies.talvorn_PAR", "bad.par",
                                 {{"1.000000 (pfConcentration #1)", "-1 (pfConcentration #1)"},
                                  {"57000.003906 (Mass #1)", "0 (Mass #1)"},
                                  {"113999.992188 (Mass #2)", "-1 (Mass #2)"}}));
  ASSERT_EQ(RunExample("dialog 306\nopen \"" + ex + "bad.par\"\ndialog 306 press 2\ncommand 718\ncommand 213\nopen \"" +
                       ex + "bad.xp\"\ncommand 523\n"),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 2) << "the file is loaded";
  const std::string boxes = Boxes();
  const std::string load = "LOADING EXPERIMENT: " + ex + "bad.xp\nholds values its dialog does not take:"
                           "\n  v-bar (ml/g) 0 must be from 0.01 to 5"
                           "\n  buffer density (g/ml) -1 must be from 0.5 to 5\n";
  const std::string par = "LOAD GLOBAL PARAMETERS: parameter file " + ex +
                          "bad.par holds values the Global Parameters dialog does not take:"
                          // Each with the line it was read from. The species dialog of masses shows
                          // no concentration: the loading is named as the species dialogs that show
                          // it name it, not by its control.
                          "\n  line 21: Species 1 c = -1: must be 0 or more"
                          "\n  line 25: Species 1 M = 0: must be from 1 to 1e+12 g/mol"
                          "\n  line 26: Species 2 M = -1: must be from 1 to 1e+12 g/mol\n";
  EXPECT_NE(boxes.find(load), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(par), std::string::npos) << boxes;
  // One notice per file, and the run refuses naming the first value (the experiment's values
  // keep it out of a run, FieldRuns.StoredValues…).
  std::size_t notices = 0;
  for (std::size_t at = 0; (at = boxes.find("does not take:", at)) != std::string::npos; ++at) ++notices;
  EXPECT_EQ(notices, 2u) << boxes;
  EXPECT_NE(boxes.find("cannot run with its parameters:\n  Species 1 c = -1: must be 0 or more"), std::string::npos)
      << boxes;
  EXPECT_EQ(boxes.find("c1Edit"), std::string::npos) << boxes;
}

// Loading concentrations stored in a session of the A + B + B model (its experiment file holds
// them in M): one outside 0 to 10 M, the range the dialogs and prompts take, is named when the
// session or the file alone loads, and the run leaves the experiment out instead of running it
// into a solver box; 3 uM, 0 for an absent species and 1 M load without a word and run, and
// where the solver cannot follow 1 M its box names the loading concentrations with the fields of
// the model's dialog that show them.
TEST_F(StoredLoad, LoadingConcentrationsOutsideWhatTheDialogsTakeAreNamedAtTheLoadAndLeftOutOfTheRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string a = "1.000000e-06 (pLocalConcentrations[1])", b = "1.000000e-06 (pLocalConcentrations[2])";
  const struct {
    const char* ca;
    const char* cb;
    const char* named;  // the refusal, or for a value taken the solver's box (empty: none)
  } cases[] = {
      {"1e24", "1e-6", "experiment #1: total ca 1e+30 uM must be from 0 to 10000000 uM"},
      {"1e-6", "-1e-6", "experiment #1: total cb -1 uM must be from 0 to 10000000 uM"},
      {"3e-6", "0", ""},
      {"1", "1e-6",
       "and the loading concentrations of experiment #1: total ca 1e+06 uM (concentration of A (experiment 1)), total "
       "cb 1 uM (concentration of B or molar ratio B/A)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ca) + " " + c.cb);
    FreshWithExample();
    const std::string ex = dir_ + "example/";
    ASSERT_EQ(RunExample("dialog 306\ncommand 481\ndialog 480\ncommand 212\nsave \"" + ex +
                         "abb.talvorn\"\nmessagebox No\ncommand 803\n"),
              0)
        << err_;
    ASSERT_NO_FATAL_FAILURE(Edited("xp1.xp", "xp1.xp", {{a, std::string(c.ca) + " (pLocalConcentrations[1])"},
                                                        {b, std::string(c.cb) + " (pLocalConcentrations[2])"}}));
    ASSERT_EQ(RunExample("messagebox Yes match \"switch to\"\ndialog 480 press 2\ncommand 213\nopen \"" + ex + "xp1.xp\"\ncommand 523\n", "abb.talvorn"),
              0)
        << err_;
    std::string boxes = Boxes();
    const std::string ask = "LOAD GLOBAL PARAMETERS: switch to A+B+B<->AB+B<->ABB hetero-association model?\n";
    ASSERT_EQ(boxes.rfind(ask, 0), 0u) << boxes;
    boxes.erase(0, ask.size());
    // The largest value of experiment 1's model: 0 where it was left out.
    float model = 0;
    const CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
    ASSERT_NE(x, nullptr);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) model = std::fmax(model, x->ppAFit[k][i]);
    const bool refused = std::string(c.named).rfind("experiment #1: ", 0) == 0;
    if (refused) {
      const std::string fault = std::string(c.named).substr(15);
      EXPECT_NE(boxes.find("Loading Configuration: configuration " + ex + "abb.talvorn:\n" + c.named + "\n"),
                std::string::npos)
          << boxes;
      EXPECT_NE(boxes.find("Global Run: The current model cannot evaluate:\n  " + std::string(c.named) + "\n"),
                std::string::npos)
          << boxes;
      EXPECT_NE(boxes.find("LOADING EXPERIMENT: " + ex + "xp1.xp\nholds loading concentrations the current model "
                           "does not take:\n  " + fault + "\n"),
                std::string::npos)
          << boxes;
      EXPECT_EQ(boxes.find("ERROR"), std::string::npos) << "the experiment left out is not run\n" << boxes;
      EXPECT_EQ(model, 0.0f);
    } else {
      EXPECT_EQ(boxes.find("Loading"), std::string::npos) << boxes;
      EXPECT_EQ(boxes.find("LOADING"), std::string::npos) << boxes;
      EXPECT_EQ(boxes.find("cannot evaluate"), std::string::npos) << boxes;
      if (*c.named)
        EXPECT_NE(boxes.find(c.named), std::string::npos) << boxes;
      else
        EXPECT_EQ(boxes, "");
      if (!*c.named) {
        EXPECT_GT(model, 0.01f);
      }
    }
  }
}

// The isodesmic model's incompetent n read from a parameter file: one whose oligomer would
// sediment beyond 1e5 S is named at the load with its line and the run refuses it, as the dialog
// does; one whose oligomer stays within loads without a word and runs.
TEST_F(StoredLoad, AnIsodesmicIncompetentSizeBeyondTheSOfAnyFieldIsNamedAtTheLoadAndTheRun) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  FreshWithExample();
  ASSERT_EQ(RunExample("dialog 306\ncommand 563\ndialog 565 414=0.1 419=4\ncommand 212\nsave \"" + dir_ +
                       "example/iso.par\"\ncommand 717\n"),
            0)
      << err_;
  std::stringstream saved;
  saved << std::ifstream(dir_ + "example/iso.par").rdbuf();
  // The file with the size replaced, loaded into a fresh program whose model is the isodesmic one.
  auto boxesWith = [&](const std::string& size) {
    FreshWithExample();
    std::ofstream(dir_ + "example/iso.par") << saved.str();
    Edited("iso.par", "edited.par", {{"4.000000 (ihomoassocincompn)", size + " (ihomoassocincompn)"}});
    EXPECT_EQ(RunExample("dialog 306\ncommand 563\ndialog 565\ncommand 212\nopen \"" + dir_ +
                         "example/edited.par\"\ndialog 565 press 2\ncommand 718\ncommand 213\n"),
              0)
        << err_;
    return Boxes();
  };
  const std::string why =
      "incompetent n: 1000000000 makes an oligomer of s 1.25975e+06 S (s (n) 2 S, oligomer n 2, scale exponent "
      "[log(sx/s2)/log x] 0.66666), beyond the largest s of 100000 S";
  std::string boxes = boxesWith("2147483647");
  EXPECT_NE(boxes.find("does not take:\n  line 21: " + why), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("cannot run with its parameters:\n  " + why), std::string::npos) << boxes;
  boxes = boxesWith("20000000");
  EXPECT_EQ(boxes.find("incompetent n"), std::string::npos) << boxes;
  EXPECT_EQ(boxes.find("cannot run"), std::string::npos) << boxes;
  EXPECT_EQ(boxes.find("Lamm solution"), std::string::npos) << boxes;
  // The run made experiment 1's model (the example loads at 1 uM, a signal near 1).
  const CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
  ASSERT_TRUE(x && x->ppAFit);
  float top = 0;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) top = std::fmax(top, x->ppAFit[k][i]);
  EXPECT_GT(top, 0.1f);
}

}  // namespace

// A v-bar that leaves no buoyancy in water, stored where no dialog checks it: the global v-bar
// of a configuration, the experiment's own in its file. Each gave a zero model without a word
// (and the configuration's, boxes about an s of 4.8e6 S and a D of 0.76 cm^2/s the user never
// typed); the run now leaves the experiment out naming the setting or the field, the load of the
// experiment file names it too, and 0.73 beside them runs as ever.
TEST_F(StoredLoad, AStoredVbarThatLeavesNoBuoyancyIsNamedWhereTheRunTakesIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* file;
    const char* line;
    const char* now;
    const char* load;  // the load's notice (empty: none)
    const char* run;   // the run's refusal (empty: it runs)
  } cases[] = {
      {"twospecies.talvorn", "0.730000 0.300000 (vbar20, hydration)", "1.001773 0.300000 (vbar20, hydration)", "",
       "experiment #1: global vbar at 20C 1.00177 ml/g leaves no buoyancy a run can use in water at 20 C"},
      {"xp1.xp", "0.730000 (VBAR)", "1.001773 (VBAR)",
       "holds values its dialog does not take:\n  v-bar (ml/g) 1.00177 with buffer density (g/ml) 0.99823 leaves no "
       "buoyancy a run can use",
       "experiment #1: v-bar (ml/g) 1.00177 with buffer density (g/ml) 0.99823 leaves no buoyancy"},
      {"xp1.xp", "0.730000 (VBAR)", "0.730000 (VBAR)", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.now);
    FreshWithExample();
    ASSERT_NO_FATAL_FAILURE(Edited(c.file, c.file, {{c.line, c.now}}));
    ASSERT_EQ(RunExample("dialog 306\ncommand 213\n"), 0) << err_;
    const std::string boxes = Boxes();
    if (*c.load)
      EXPECT_NE(boxes.find(c.load), std::string::npos) << boxes;
    else
      EXPECT_EQ(boxes.find("does not take"), std::string::npos) << boxes;
    if (*c.run) {
      EXPECT_NE(boxes.find("Global Run: The current model cannot evaluate:\n  " + std::string(c.run)), std::string::npos)
          << boxes;
      EXPECT_EQ(boxes.find("e+06 S"), std::string::npos) << boxes;
    } else {
      EXPECT_EQ(boxes, "");
      const CExperiment* x = ppAllExperiments ? ppAllExperiments[1] : nullptr;
      ASSERT_NE(x, nullptr);
      EXPECT_GT(x->pLocalConcentrations[1], 0.5f) << "the run solves the example's loadings";
    }
  }
}
