// A value stored in a parameter file has the range the same value typed has: an s beyond
// +-1e5 S, which no dialog takes, is named when the file loads and keeps the model from running,
// naming the parameter; an s within the range from the same file loads and runs without a word.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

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
  if (!HasExample()) GTEST_SKIP() << "the example is not there";
  const std::string fault = "Species 1 s = 200000: must be from -100000 to 100000 S";
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(WithS("200000", "far.par"));
  ASSERT_EQ(LoadAndRun("far.par"), 0) << err_;
  const std::string boxes = Boxes();
  EXPECT_NE(boxes.find("does not take:\n  " + fault + "\n"), std::string::npos) << boxes;
  EXPECT_NE(boxes.find("cannot run with its parameters:\n  " + fault + "\n"), std::string::npos) << boxes;
  EXPECT_EQ(LargestModel(), 0.0f) << "nothing was run";

  // Within the range (a faster species 1 than the example's): loaded and run without a word.
  FreshWithExample();
  ASSERT_NO_FATAL_FAILURE(WithS("12", "near.par"));
  ASSERT_EQ(LoadAndRun("near.par"), 0) << err_;
  EXPECT_EQ(Boxes(), "");
  EXPECT_GT(LargestModel(), 0.1f);
}

}  // namespace
