// A value stored in a parameter file has the range the same value typed has: an s beyond
// +-1e5 S or an M beyond 1e12 g/mol, which no dialog takes, is named when the file loads and
// keeps the model from running, naming the parameter; values within the range (up to the edges)
// from the same file load and run without a word. So for the species analysis and for the
// hybrid, multi-wavelength and fluorescence models, whose dialogs are their own.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "examplesweep.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "platform/headless/headless.h"

namespace {

class StoredRanges : public ExampleSweepTest {
 protected:
  // The example's parameter file with species 1's s replaced by `s`, saved as `to`.
  void WithS(const std::string& s, const std::string& to) {
    std::ifstream in(dir_ + "example/twospecies.talvorn_PAR");
    std::stringstream text;
    text << in.rdbuf();
    std::string par = text.str();
    const std::string old = "2.800000 (pfSed #1)";
    const std::size_t at = par.find(old);
    ASSERT_NE(at, std::string::npos);
    par.replace(at, old.size(), s + " (pfSed #1)");
    std::ofstream(dir_ + "example/" + to) << par;
  }
  std::string Boxes() const {
    std::string boxes;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox") boxes += e.caption + ": " + e.text + "\n";
    return boxes;
  }
  // Loads parameter file `par` into the example and runs the model (Global Run).
  int LoadAndRun(const std::string& par) {
    const std::string ex = dir_ + "example/";
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\ndialog 306\nopen \"" + ex + par +
                                               "\"\ndialog 306 press 2\ncommand 718\ncommand 213\n",
                                           "test", {ex + "twospecies.talvorn"}, out, err);
    err_ = err.str() + out.str();
    return rc;
  }
  // The largest value of experiment 1's model (0 when nothing was computed).
  static float LargestModel() {
    const CExperiment* x = ppAllExperiments && GetNExpAllocated() >= 1 ? ppAllExperiments[1] : nullptr;
    float m = 0;
    if (x && x->ppAFit)
      for (int k = 1; k <= x->NFILES; ++k)
        for (int i = 1; i <= x->NDAT[k]; ++i) m = std::max(m, x->ppAFit[k][i]);
    return m;
  }
};

TEST_F(StoredRanges, AStoredSBeyondTheTypedRangeIsNamedAtTheLoadAndTheRunBesideOneWithinIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::string fault = "Species 1 s = 200000: must be from -100000 to 100000 S";
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(WithS("200000", "far.par"));
  ASSERT_EQ(LoadAndRun("far.par"), 0) << err_;
  const std::string boxes = Boxes();
  // The load names the line of the file (pfSed #1); the run, the parameter.
  EXPECT_NE(boxes.find("does not take:\n  line 29: " + fault + "\n"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("cannot run with its parameters:\n  " + fault + "\n"), std::string::npos) << boxes;
  EXPECT_EQ(LargestModel(), 0.0f) << "nothing was run";

  // Within the range (a faster species 1 than the example's): loaded and run without a word.
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(WithS("12", "near.par"));
  ASSERT_EQ(LoadAndRun("near.par"), 0) << err_;
  EXPECT_EQ(Boxes(), "");
  EXPECT_GT(LargestModel(), 0.1f);
}

// The hybrid, multi-wavelength and fluorescence models: the example switched to the model and
// saved, its parameter file given two discrete species, species 1 at the edges (M 1e12, s 1e5)
// or beyond them (M 1e30, s 2e5), species 2 the example's first species.
TEST_F(StoredRanges, TheDistributionModelsNameAStoredMOrSBeyondItsRangeBesideValuesAtItsEdges) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const struct {
    const char* name;
    int command;
    const char* answers;  // what the switch asks (the signals of the data)
    const char* dialog;   // the model's parameter dialog, cancelled where it opens
    bool runs;            // the example's data is of the model's kind
  } models[] = {
      {"hybrid", 549, "", "666", true},
      {"multi-wavelength", 739, "messagebox Yes\nmessagebox Yes\n", "786", true},
      {"fluorescence", 1022, "", "1021", false},
  };
  const std::string named = "  species 1 M = 1e+30: must be from 1 to 1e+12 g/mol\n"
                            "  species 1 s = 200000: must be from -100000 to 100000 S\n";
  for (const auto& m : models) {
    SCOPED_TRACE(m.name);
    FreshWithExample();
    const std::string ex = dir_ + "example/";
    std::ostringstream out, err;
    ASSERT_EQ(plat::script::RunScript(std::string("autoack on\ndialog 306\n") + m.answers + "command " +
                                          std::to_string(m.command) + "\nsave \"" + ex +
                                          "m.talvorn\"\nmessagebox No\ncommand 803\n",
                                      "test", {ex + "twospecies.talvorn"}, out, err),
              0)
        << err.str() << out.str();
    std::ifstream in(ex + "m.talvorn_PAR");
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    for (const bool beyond : {false, true}) {
      SCOPED_TRACE(beyond ? "beyond" : "at the edges");
      std::string par = saved;
      // The value of each line by its label; the hybrid has no extinctions.
      const std::pair<std::string, std::string> lines[] = {
          {"MCDglobM #1", beyond ? "1e30" : "1e12"}, {"MCDglobS #1", beyond ? "200000" : "100000"},
          {"exist #1", "1"}, {"MCDglobM #2", "57000"}, {"MCDglobS #2", "2.8"}, {"exist #2", "1"},
          {"MultiWLExtDisc[1][1]", "1"}, {"MultiWLExtDisc[2][1]", "1"}};
      for (const auto& [label, now] : lines) {
        const std::size_t at = par.find(" (" + label + ")\n");
        if (at == std::string::npos && label.find("MultiWL") == 0 && std::string(m.name) == "hybrid") continue;
        ASSERT_NE(at, std::string::npos) << label;
        const std::size_t line = par.rfind('\n', at) + 1;
        par.replace(line, at - line, now);
      }
      // The file opened into the example (the species analysis) switches to the model, as the
      // switch before it did.
      FreshWithExample();
      std::ofstream(ex + "p.par") << par;
      std::ostringstream o, e;
      ASSERT_EQ(plat::script::RunScript("autoack on\ndialog 306\nopen \"" + ex + "p.par\"\nmessagebox Yes match \"switch to\"\n" +
                                            m.answers + "dialog " + m.dialog + " press 2\ncommand 718\ncommand 213\n",
                                        "test", {ex + "twospecies.talvorn"}, o, e),
                0)
          << e.str() << o.str();
      const std::string boxes = Boxes();
      if (beyond) {
        EXPECT_NE(boxes.find("does not take:\n" + named), std::string::npos) << boxes;
        EXPECT_NE(boxes.find("cannot run with its parameters:\n  species 1 M = 1e+30: must be from 1 to 1e+12 g/mol"),
                  std::string::npos)
            << boxes;
        EXPECT_EQ(LargestModel(), 0.0f) << "nothing was run";
      } else {
        EXPECT_EQ(boxes.find("does not take"), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find("cannot run with its parameters"), std::string::npos) << boxes;
        if (m.runs) {
          EXPECT_GT(LargestModel(), 0.01f) << boxes;
        }
      }
    }
  }
}

}  // namespace
