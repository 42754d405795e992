// Multiwavelength Discrete/Continuous over the loaded example (one velocity experiment): a Cancel
// at its link questions leaves the model and its parameters as they were; the questions answered
// switch to the multi-signal mode with one signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/sourcetree.h"
#include "config/modelkeys.h"
#include "experiments/xpcollection.h"
#include "multisignalprogramfixture.h"

namespace {

namespace fs = std::filesystem;

class MultiWLSelection : public MultiSignalProgramTest {};

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MultiWLSelection, CancelAtTheLinksKeepsTheModelAndAnswersSwitchIt) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
  const std::string before = dir_ + "before.global_species", after = dir_ + "after.global_species";
  ASSERT_EQ(Run("autoack on\ndialog 306\nsave \"" + before + "\"\ncommand 717\n"
                "messagebox No match \"1 wavelengths correct?\"\ninput cancel match \"# of wavelengths\"\n"
                "command 739\nsave \"" + after + "\"\ncommand 717\n"
                "messagebox Yes match \"1 wavelengths correct?\"\n"
                "messagebox Yes match \"standard configuration\"\ncommand 739\n",
                {dir_ + "example/twospecies.talvorn"}),
            0)
      << err_;
  // The parameter file names the model: the example's species analysis, its values unchanged.
  ASSERT_FALSE(FileText(before).empty());
  EXPECT_EQ(FileText(after), FileText(before));
  EXPECT_GT(out_.find("standard configuration"), out_.find(after)) << out_;

  EXPECT_TRUE(bMultiWLContiDisc);
  EXPECT_TRUE(bMultiWL_1);
  EXPECT_EQ(iLINKMWLSET[1], 1);
  EXPECT_EQ(iLINKMWLWL[1], 1);
}

// A second experiment loaded under the multi-signal model has no set or signal yet: a run asks
// for them, and a Cancel there refuses the run, saying why (it went on without them, and each
// evaluation of a fit asked again); answered, the two experiments are the two signals of one set,
// and the parameter dialog of two signals cancelled refuses the run as well, once.
TEST_F(MultiWLSelection, ACancelAtTheLinksOfAFitRefusesItOnce) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
  const std::string refused = "multi-wavelength sets and signals of the active experiments are not known";
  ASSERT_EQ(Run("autoack on\ndialog 306\nmessagebox Yes match \"1 wavelengths correct?\"\n"
                "messagebox Yes match \"standard configuration\"\ncommand 739\nopen \"" +
                    dir_ + "example/xp1.xp\"\ncommand 523\n"
                    "messagebox No match \"2 wavelengths correct?\"\ninput cancel match \"# of wavelengths\"\n"
                    "command 213\nmessagebox Yes match \"2 wavelengths correct?\"\n"
                    "messagebox Yes match \"1 sets of 2 wavelength\"\ndialog 787 press 2\ncommand 213\n"
                    "dialog 787\ncommand 213\n",
                {dir_ + "example/twospecies.talvorn"}),
            0)
      << err_;
  EXPECT_EQ(GetNExpAllocated(), 2);
  auto count = [this](const std::string& text) {
    int n = 0;
    for (size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + 1)) ++n;
    return n;
  };
  // refused once, at the first run; the count asked once there
  EXPECT_EQ(count(refused), 1) << out_;
  EXPECT_EQ(count("# of wavelengths"), 1) << out_;
  EXPECT_LT(out_.find(refused), out_.find("1 sets of 2 wavelength")) << out_;
  // the parameters of two signals cancelled: refused once too; entered, the run is made
  EXPECT_EQ(count("multi-wavelength parameters were not entered for the changed number of signals"), 1) << out_;
  EXPECT_EQ(nMultiWLParametersEntered, 2);
  EXPECT_TRUE(bNWLLINKSknown);
  EXPECT_EQ(iLINKMWLSET[2], 1);
  EXPECT_EQ(iLINKMWLWL[2], 2);
}

// A local fit of one signal of a two-signal set runs that experiment alone: its questions make
// it a set of one signal for its own run, and the set of the analysis comes back after it (it
// stayed a set of one signal, the second signal's components switched off, and the second
// experiment's run was refused because the first, inactive, still held its place). A Global Run
// after it runs the set of two signals without asking for it again. The parameter dialog of the
// one signal, asked inside the fit, with a fit flag ticked there stops that fit and the command,
// saying so (the optimizer's arrays were made for the parameters before, and it wrote past
// them); untouched, the fits run.
class LocalFitOfASignal : public MultiSignalProgramTest {
 protected:
  // The example's data as the two signals of one set, decomposed (both species' s floated), then
  // Single Experiment Fit of each signal alone, `ticked` typed into the first one's dialog, then
  // a Global Run.
  void Fit(const std::string& ticked) {
    ASSERT_TRUE(sourcetree::ExampleIsThere());
    fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
    // A fit stopped stops the command: the second experiment is named but not fitted, nor asked
    // its set.
    const int alone = ticked.empty() ? 2 : 1;
    std::string local;
    for (int x = 1; x <= alone; ++x)
      local += "input " + std::to_string(x) + " match \"Experiment #\"\nmessagebox Yes match \"1 wavelengths correct?\"\n"
               "messagebox Yes match \"1 sets of 1 wavelength\"\ndialog 786" + (x == 1 ? ticked : "") + " press 1\n";
    if (alone == 1) local += "input 2 match \"Experiment #\"\n";
    ASSERT_EQ(Run("autoack on\ndialog 306\nmessagebox Yes match \"1 wavelengths correct?\"\n"
                  "messagebox Yes match \"standard configuration\"\ncommand 739\nopen \"" +
                      dir_ + "example/xp1.xp\"\ncommand 523\nmessagebox Yes match \"2 wavelengths correct?\"\n"
                      "messagebox Yes match \"1 sets of 2 wavelength\"\n" + MultiSignalDialog(1.0, true) +
                      "command 213\n" + local + "command 516\ncommand 213\n",
                  {dir_ + "example/twospecies.talvorn"}),
              0)
        << err_;
    const size_t fits = out_.find("Local Fit (Single Experiment)");
    ASSERT_NE(fits, std::string::npos) << out_;
    auto count = [this, fits](const std::string& text) {
      int n = 0;
      for (size_t at = out_.find(text, fits); at != std::string::npos; at = out_.find(text, at + 1)) ++n;
      return n;
    };
    // each experiment fitted alone, asked its own set once; the run after them asks nothing
    EXPECT_EQ(count("1 sets of 1 wavelength"), alone) << out_;
    EXPECT_EQ(count("the run is refused"), 0) << out_;
    EXPECT_EQ(count("wavelengths correct?"), alone) << out_;
    EXPECT_EQ(count("the parameters to fit were changed in the dialog the run asked for"), ticked.empty() ? 0 : 1)
        << out_;
    EXPECT_EQ(gNMULTIWLVEL, 2);
    EXPECT_EQ(gNSETS, 1);
    EXPECT_TRUE(bNWLLINKSknown);
    EXPECT_TRUE(bMultiWL_2);
    EXPECT_EQ(nMultiWLParametersEntered, 2);
    for (int x = 1; x <= 2; ++x) {
      EXPECT_EQ(iLINKMWLSET[x], 1) << x;
      EXPECT_EQ(iLINKMWLWL[x], x) << x;
    }
  }
};

TEST_F(LocalFitOfASignal, LeavesTheSetOfTwo) { Fit(""); }
TEST_F(LocalFitOfASignal, WithAFitFlagTickedInsideTheFitStopsItAndLeavesTheSetOfTwo) { Fit(" 646=1"); }

}  // namespace
