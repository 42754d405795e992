// Switching the example from the species analysis to an interacting model, through the whole
// program: the loadings the species analysis solved are signal (a total and the second
// species as a fraction of it); the interacting model must receive molar loadings whose signal
// is that signal, not the signal numbers read as molar.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "parameters/modeltable.h"

namespace {

class SwitchLoadings : public ExampleSweepTest {
 protected:
  // Global Run of the species analysis, then the commands of `then`; 0 when the script ran.
  int Run(const std::string& then) {
    FreshWithExample();
    std::ostringstream out, err;
    return plat::script::RunScript("dialog 306\nautoack on\ncommand 213\n" + then, "switch",
                                   {dir_ + "example/twospecies.talvorn"}, out, err);
  }
  static CExperiment& X1() { return *ppAllExperiments[1]; }
  // Signal of `molar` of component c (1 A, 2 B) in experiment 1.
  static double Signal(int c, double molar) {
    const CExperiment& e = X1();
    return molar * e.Pathlength * (c == 1 ? e.xExtinctionCoeffA : e.xExtinctionCoeffB) * e.xConcentrationFactor;
  }
};

TEST_F(SwitchLoadings, EveryInteractingModelGetsMolarLoadingsCarryingTheSolvedSignal) {
  if (!HasExample()) GTEST_SKIP() << "the example analysis is not beside the build";
  ASSERT_EQ(Run(""), 0);
  const double total = X1().pLocalConcentrations[1], fraction2 = X1().pLocalConcentrations[2];
  ASSERT_GT(total, 0.5);  // the example's signal, about 1
  ASSERT_GT(fraction2, 0.1);
  ASSERT_LT(fraction2, 0.9);
  int n = 0, checked = 0;
  const ModelRow* rows = ModelRows(&n);
  for (int i = 0; i < n; ++i) {
    const ModelRow& r = rows[i];
    if (r.components == 0 || r.itc != ItcLinkage::None) continue;  // the ITC analyses refuse SV data
    SCOPED_TRACE(r.method);
    ASSERT_EQ(Run("command " + std::to_string(r.id) + "\n"), 0);
    ASSERT_TRUE(*r.flag);
    const float* lc = X1().pLocalConcentrations;
    if (r.components == 1) {
      // All of the signal is A in some state of association.
      EXPECT_NEAR(Signal(1, lc[1]), total, 1e-4 * total);
    } else {
      EXPECT_NEAR(Signal(1, lc[1]), total * (1 - fraction2), 1e-4 * total);
      EXPECT_NEAR(Signal(2, lc[2]), total * fraction2, 1e-4 * total);
      // A third or fourth component the species analysis had no species for: the 1 uM default.
      for (int c = 3; c <= r.components; ++c) EXPECT_FLOAT_EQ(lc[c], 1e-6f) << c;
    }
    for (int c = 1; c <= r.components; ++c) {
      EXPECT_GT(lc[c], 1e-7f) << c;  // micromolar, as an absorbance of about 1 gives
      EXPECT_LT(lc[c], 1e-4f) << c;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 24) << "the interacting models that take sedimentation data";
}

// Molar loadings stay molar: from one interacting model to the next, and through a species
// analysis that solved nothing (no run) back to an interacting model. A new species run is
// signal again and is converted again.
TEST_F(SwitchLoadings, MolarLoadingsAreNotConvertedTwice) {
  if (!HasExample()) GTEST_SKIP() << "the example analysis is not beside the build";
  ASSERT_EQ(Run("command 481\n"), 0);
  const float a = X1().pLocalConcentrations[1], b = X1().pLocalConcentrations[2];
  ASSERT_EQ(Run("command 481\ncommand 267\ncommand 198\ncommand 197\n"), 0);
  EXPECT_FLOAT_EQ(X1().pLocalConcentrations[1], a);
  ASSERT_EQ(Run("command 481\ncommand 198\ncommand 213\ncommand 267\n"), 0);
  EXPECT_FLOAT_EQ(X1().pLocalConcentrations[1], a);
  EXPECT_FLOAT_EQ(X1().pLocalConcentrations[2], b);
}

}  // namespace
