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
  // A species Global Run of the example saved as "saved.talvorn" with copies of its experiment
  // files: the text of its "saved_xp1.xp", which must end on the signal mark (empty when not),
  // and the total signal and species 2's fraction of it that the run solved.
  std::string SavedSpeciesRun(double& total, double& fraction2) {
    std::string xp;
    if (Run("save " + dir_ + "example/saved.talvorn\nmessagebox Yes match \"include new copies\"\ncommand 803\n") != 0 ||
        !plat::ReadFile(dir_ + "example/saved_xp1.xp", xp))
      return std::string();
    total = X1().pLocalConcentrations[1];
    fraction2 = X1().pLocalConcentrations[2];
    const std::string end = "\n" + std::string(kSignalMark);
    return xp.size() > end.size() && xp.compare(xp.size() - end.size(), end.size(), end) == 0 ? xp : std::string();
  }
  static constexpr const char* kSignalMark = "1 (bLoadingsInSignalUnits)\n";
  static CExperiment& X1() { return *ppAllExperiments[1]; }
  // Signal of `molar` of component c (1 A, 2 B) in experiment 1.
  static double Signal(int c, double molar) {
    const CExperiment& e = X1();
    return molar * e.Pathlength * (c == 1 ? e.xExtinctionCoeffA : e.xExtinctionCoeffB) * e.xConcentrationFactor;
  }
};

TEST_F(SwitchLoadings, EveryInteractingModelGetsMolarLoadingsCarryingTheSolvedSignal) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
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
// signal again and is converted again: Species Analysis starts from its default species, here
// the example's own, saved as that default first ("save current global parameters as default").
TEST_F(SwitchLoadings, MolarLoadingsAreNotConvertedTwice) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  ASSERT_EQ(Run("command 481\n"), 0);
  const float a = X1().pLocalConcentrations[1], b = X1().pLocalConcentrations[2];
  ASSERT_EQ(Run("command 481\ncommand 267\ncommand 198\ncommand 197\n"), 0);
  EXPECT_FLOAT_EQ(X1().pLocalConcentrations[1], a);
  ASSERT_EQ(Run("command 715\ncommand 481\ncommand 198\ncommand 213\n"), 0);
  EXPECT_TRUE(X1().bLoadingsInSignalUnits) << "the species run solved the loadings";
  ASSERT_EQ(Run("command 715\ncommand 481\ncommand 198\ncommand 213\ncommand 267\n"), 0);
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
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  double total = 0, fraction2 = 0;
  const std::string xp = SavedSpeciesRun(total, fraction2);
  ASSERT_FALSE(xp.empty()) << "the saved file says its loadings are signal";
  const std::filesystem::path held =
      std::filesystem::temp_directory_path() / ("talvorn_switch_saved_" + std::to_string(::getpid()));
  std::filesystem::remove_all(held);
  std::filesystem::copy(dir_ + "example", held, std::filesystem::copy_options::recursive);
  const auto reopen = [&](bool marked) {
    FreshWithExample();
    std::filesystem::copy(held, dir_ + "example",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (!marked) {
      std::ofstream(dir_ + "example/saved_xp1.xp", std::ios::binary) << xp.substr(0, xp.size() - std::string(kSignalMark).size());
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

// An experiment file a species run saved, added to a session of an interacting model (Load
// Experiment, or dropped on the window), follows what the file says its loadings are: their
// signal becomes molar through the signal increments, as a switch to that model makes it (it
// was read as molar: 1.04 M and 0.37 M, without a word). The same file saying molar, and as an
// earlier version wrote it without that line, load as stored, the latter still of unknown kind.
// A session saved under A + B holding such a file, by the version before, is converted alike
// when read while A + B is selected already (no switch runs then) and at a fresh start, where
// the species analysis knows only species 1 and B's signal was lost to the 1 uM default.
TEST_F(SwitchLoadings, AnAddedExperimentFileFollowsWhatItsLoadingsAre) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  double total = 0, fraction2 = 0;
  const std::string xp = SavedSpeciesRun(total, fraction2);
  ASSERT_FALSE(xp.empty()) << "the saved file says its loadings are signal";
  const std::string unmarked = xp.substr(0, xp.size() - std::string(kSignalMark).size());
  const struct {
    const char* model;  // command of the interacting model
    const char* text;   // the file's last line
    const char* how;    // "open": Load Experiment; "drop": dropped on the window
  } cases[] = {{"267", kSignalMark, "open"}, {"197", kSignalMark, "drop"},
               {"267", "0 (bLoadingsInSignalUnits)\n", "open"}, {"267", "", "open"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.how + " " + c.text);
    FreshWithExample();
    const std::string added = dir_ + "example/added.xp";
    { std::ofstream(added, std::ios::binary) << unmarked + c.text; }
    const std::string load = std::string(c.how) == "drop" ? "drop " + added + "\n" : "open " + added + "\ncommand 523\n";
    std::string t;
    ASSERT_EQ(Open("twospecies.talvorn", std::string("autoack on\ndialog 306\ncommand ") + c.model + "\n" + load, &t), 0) << t;
    ASSERT_NE(ppAllExperiments[2], nullptr) << t;
    const CExperiment& a = *ppAllExperiments[2];
    EXPECT_FALSE(a.bLoadingsInSignalUnits);
    EXPECT_EQ(a.bLoadingsUnitsUnknown, !*c.text);
    const float* lc = a.pLocalConcentrations;
    if (c.text[0] != '1') {
      EXPECT_NEAR(lc[1], total, 1e-6 * total) << "as stored";
      EXPECT_NEAR(lc[2], fraction2, 1e-6);
    } else if (std::string(c.model) == "197") {  // monomer-dimer: the whole signal is A's
      EXPECT_NEAR(Signal(1, lc[1]), total, 1e-5 * total);
    } else {
      EXPECT_NEAR(Signal(1, lc[1]), total * (1 - fraction2), 1e-5 * total);
      EXPECT_NEAR(Signal(2, lc[2]), total * fraction2, 1e-5 * total);
    }
  }

  FreshWithExample();
  ASSERT_EQ(Open("twospecies.talvorn", "autoack on\ndialog 306\ncommand 267\nsave " + dir_ +
                                           "example/ab.talvorn\nmessagebox Yes match \"include new copies\"\ncommand 803\n"),
            0);
  std::string session[3];
  const char* const parts[3] = {"", "_PAR", "_PRIOR"};
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(plat::ReadFile(dir_ + "example/ab.talvorn" + parts[k], session[k]));
  for (const bool selectedAlready : {true, false}) {
    SCOPED_TRACE(selectedAlready ? "read while A + B is selected" : "read at the start");
    FreshWithExample();
    for (int k = 0; k < 3; ++k) std::ofstream(dir_ + "example/ab.talvorn" + parts[k], std::ios::binary) << session[k];
    { std::ofstream(dir_ + "example/ab_xp1.xp", std::ios::binary) << xp; }
    std::string t;
    const std::string read = "open " + dir_ + "example/ab.talvorn\ndialog 314\ncommand 804\n";
    ASSERT_EQ(selectedAlready ? Open("twospecies.talvorn", "autoack on\ndialog 306\ncommand 267\n" + read, &t)
                              : Open("ab.talvorn", "autoack on\ndialog 314\n", &t),
              0)
        << t;
    ASSERT_TRUE(bHetABC);
    EXPECT_FALSE(X1().bLoadingsInSignalUnits);
    EXPECT_NEAR(Signal(1, X1().pLocalConcentrations[1]), total * (1 - fraction2), 1e-5 * total);
    EXPECT_NEAR(Signal(2, X1().pLocalConcentrations[2]), total * fraction2, 1e-5 * total);
  }
}

// Values of a model typed in one session do not come into the next: after a configuration is
// read, a switch to monomer-dimer shows the start values (no default parameter file was
// saved), not the s(n) and log(k-) typed before it. Within one session the values typed stay
// over a switch away and back, as before.
TEST_F(SwitchLoadings, ModelValuesOfTheSessionReadBeforeDoNotComeIntoTheNext) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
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
