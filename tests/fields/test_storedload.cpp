// Files that hold values their dialog refuses (written before the dialog checked them, or edited
// by hand) load as they stand, so that they can be mended in the dialog, and the load names every
// such value in one notice; the run then refuses naming the first. A file holding values at the
// very edge of what the dialog takes loads and runs without a word.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "examplesweep.h"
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
  int RunExample(const std::string& script) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\n" + script, "test", {dir_ + "example/twospecies.talvorn"},
                                           out, err);
    err_ = err.str() + out.str();
    return rc;
  }
};

TEST_F(StoredLoad, ValuesTheDialogRefusesLoadAndAreNamedOnceEachFileBesideLegalEdgeValues) {
  if (!HasExample()) GTEST_SKIP() << "the example is not there";
  FreshWithExample();
  // The files at the edge: v-bar and density 5, a concentration of 0.
  ASSERT_NO_FATAL_FAILURE(Edited("xp1.xp", "edge.xp", {{"0.730000 (VBAR)", "5 (VBAR)"},
                                                       {"0.998230 (fBufferDensity)", "5 (fBufferDensity)"}}));
  ASSERT_NO_FATAL_FAILURE(Edited("twospecies.talvorn_PAR", "edge.par",
                                 {{"0.400000 (pfConcentration #2)", "0 (pfConcentration #2)"}}));
  const std::string ex = dir_ + "example/";
  // Loaded and run without a word.
  ASSERT_EQ(RunExample("dialog 306\nopen \"" + ex + "edge.xp\"\ncommand 523\nopen \"" + ex +
                       "edge.par\"\ndialog 306\ncommand 718\ncommand 213\n"),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 2) << err_;
  EXPECT_EQ(Boxes(), "");

  // The files beyond: v-bar 0 and density -1, M 0 and -1.
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(Edited("xp1.xp", "bad.xp", {{"0.730000 (VBAR)", "0 (VBAR)"},
                                                      {"0.998230 (fBufferDensity)", "-1 (fBufferDensity)"}}));
  ASSERT_NO_FATAL_FAILURE(Edited("twospecies.talvorn_PAR", "bad.par",
                                 {{"57000.003906 (Mass #1)", "0 (Mass #1)"}, {"113999.992188 (Mass #2)", "-1 (Mass #2)"}}));
  ASSERT_EQ(RunExample("dialog 306\nopen \"" + ex + "bad.par\"\ndialog 306 press 2\ncommand 718\ncommand 213\nopen \"" +
                       ex + "bad.xp\"\ncommand 523\n"),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 2) << "the file is loaded";
  const std::string boxes = Boxes();
  const std::string load = "LOADING EXPERIMENT: " + ex + "bad.xp\nholds values its dialog does not take:"
                           "\n  v-bar (ml/g) 0 must be above 0 and at most 5"
                           "\n  buffer density (g/ml) -1 must be above 0 and at most 5\n";
  const std::string par = "LOAD GLOBAL PARAMETERS: parameter file " + ex +
                          "bad.par holds values the Global Parameters dialog does not take:"
                          "\n  Species 1 M = 0: must be above 0\n  Species 2 M = -1: must be above 0\n";
  EXPECT_NE(boxes.find(load), std::string::npos) << boxes;
  EXPECT_NE(boxes.find(par), std::string::npos) << boxes;
  // One notice per file, and the run refuses naming the first value (the experiment's values
  // keep it out of a run, FieldRuns.StoredValues…).
  std::size_t notices = 0;
  for (std::size_t at = 0; (at = boxes.find("does not take:", at)) != std::string::npos; ++at) ++notices;
  EXPECT_EQ(notices, 2u) << boxes;
  EXPECT_NE(boxes.find("cannot run with its parameters:\n  Species 1 M = 0: must be above 0"), std::string::npos)
      << boxes;
}

}  // namespace
