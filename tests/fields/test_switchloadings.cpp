// Switching the example from the species analysis to an interacting model, through the whole
// program: the loadings the species analysis solved are signal (a total and the second
// species as a fraction of it); the interacting model must receive molar loadings whose signal
// is that signal, not the signal numbers read as molar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "experiments/xperimnt.h"
#include "fields/examplesweep.h"
#include "parameters/globalparams.h"
#include "parameters/modeltable.h"
#include "platform/sys/files.h"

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
  // The commands of `script` on the configuration `config` of the example folder; the
  // transcript in `out`.
  int Open(const std::string& config, const std::string& script, std::string* transcript = nullptr) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "switch", {dir_ + "example/" + config}, out, err);
    if (transcript) *transcript = out.str() + err.str();
    return rc;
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

// A species Global Run saved with copies of its experiment files and opened again: the saved
// file says its loadings are signal, and a switch to A + B turns them into molar ones carrying
// that signal (they were read as molar: 1e6 uM, reduced chi-square 4e12). The same file as an
// earlier version wrote it, without that line, loads as before with its loadings as stored; the
// switch cannot tell what they are and says so, leaving the model; a Global Run of the species
// analysis makes them known, and the switch then converts them.
TEST_F(SwitchLoadings, ASavedSessionKeepsWhatItsLoadingsAreAndAnOldFileIsNotGuessed) {
  if (!HasExample()) GTEST_SKIP() << "the example analysis is not beside the build";
  ASSERT_EQ(Run("save " + dir_ + "example/saved.talvorn\nmessagebox Yes match \"include new copies\"\ncommand 803\n"), 0);
  const double total = X1().pLocalConcentrations[1], fraction2 = X1().pLocalConcentrations[2];
  std::string xp;
  ASSERT_TRUE(plat::ReadFile(dir_ + "example/saved_xp1.xp", xp));
  const std::string marker = "1 (bLoadingsInSignalUnits)\n";
  ASSERT_GT(xp.size(), marker.size());
  EXPECT_EQ(xp.substr(xp.size() - marker.size()), marker);
  const std::filesystem::path held =
      std::filesystem::temp_directory_path() / ("talvorn_switch_saved_" + std::to_string(::getpid()));
  std::filesystem::remove_all(held);
  std::filesystem::copy(dir_ + "example", held, std::filesystem::copy_options::recursive);
  const auto reopen = [&](bool marked) {
    FreshWithExample();
    std::filesystem::copy(held, dir_ + "example",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (!marked) {
      std::ofstream(dir_ + "example/saved_xp1.xp", std::ios::binary) << xp.substr(0, xp.size() - marker.size());
    }
  };

  reopen(true);
  std::string t;
  ASSERT_EQ(Open("saved.talvorn", "autoack on\ndialog 306\ncommand 267\n", &t), 0) << t;
  ASSERT_TRUE(bHetABC);
  EXPECT_NEAR(Signal(1, X1().pLocalConcentrations[1]), total * (1 - fraction2), 1e-5 * total);
  EXPECT_NEAR(Signal(2, X1().pLocalConcentrations[2]), total * fraction2, 1e-5 * total);

  reopen(false);
  ASSERT_EQ(Open("saved.talvorn", "autoack on\ndialog 306\ncommand 267\n", &t), 0) << t;
  EXPECT_EQ(t.find("current form"), std::string::npos) << "an old file loads as before: " << t;
  EXPECT_NE(t.find("messagebox\tSWITCHING MODELS\tcannot tell whether the loadings of xp1 (1.04"), std::string::npos) << t;
  EXPECT_FALSE(bHetABC);
  EXPECT_TRUE(bSpeciesAnalysis);
  EXPECT_NEAR(X1().pLocalConcentrations[1], total, 1e-5 * total) << "as stored";
  EXPECT_NEAR(X1().pLocalConcentrations[2], fraction2, 1e-5);
  // The way on: a run of the species analysis, then the switch.
  reopen(false);
  ASSERT_EQ(Open("saved.talvorn", "autoack on\ndialog 306\ncommand 213\ncommand 267\n", &t), 0) << t;
  EXPECT_EQ(t.find("SWITCHING MODELS"), std::string::npos) << t;
  ASSERT_TRUE(bHetABC);
  EXPECT_NEAR(Signal(1, X1().pLocalConcentrations[1]) + Signal(2, X1().pLocalConcentrations[2]), total, 1e-3 * total);
  std::filesystem::remove_all(held);
}

// Values of a model typed in one session do not come into the next: after a configuration is
// read, a switch to monomer-dimer shows the start values (no default parameter file was
// saved), not the s(n) and log(k-) typed before it. Within one session the values typed stay
// over a switch away and back, as before.
TEST_F(SwitchLoadings, ModelValuesOfTheSessionReadBeforeDoNotComeIntoTheNext) {
  if (!HasExample()) GTEST_SKIP() << "the example analysis is not beside the build";
  const std::string typed = "autoack on\ndialog 306\ncommand 197\ndialog 321 420=96.26 863=62.85\ncommand 212\n";
  for (const bool readConfiguration : {true, false}) {
    SCOPED_TRACE(readConfiguration ? "configuration read between" : "one session");
    FreshWithExample();
    const std::string between = readConfiguration ? "open " + dir_ + "example/twospecies.talvorn\ndialog 306 press 2\ncommand 804\n"
                                                  : "command 198\n";
    std::string t;
    ASSERT_EQ(Open("twospecies.talvorn", typed + between + "command 197\n", &t), 0) << t;
    ASSERT_TRUE(bMonoDimer);
    if (readConfiguration) {
      EXPECT_FLOAT_EQ(SedCoeffDi, static_cast<float>(FindParameterRow("SedCoeffDi")->start));
      EXPECT_FLOAT_EQ(logHetkoff, static_cast<float>(FindParameterRow("logHetkoff")->start));
    } else {
      EXPECT_FLOAT_EQ(SedCoeffDi, 96.26f);
      EXPECT_FLOAT_EQ(logHetkoff, 62.85f);
    }
  }
}

}  // namespace
