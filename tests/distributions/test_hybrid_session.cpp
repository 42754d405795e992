// The hybrid continuous/discrete distribution in a whole session on the headless back end, run
// by scripts as a new user would: the generator's scans of three known species load, the local
// hybrid model is selected by its command and given one continuous segment with regularisation
// in its dialog; Global Run fits, and the copied distribution table holds the species; the global
// hybrid model then runs on the same data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/generated_session.h"
#include "distributions/mixcontidisc.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "shell/settings.h"

namespace {

class HybridSession : public GeneratedSessionTest {
 protected:
  void TearDown() override {
    StartModels();
    nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDSpecExistArray[i] = 0;
    MakeGlobalMCDLists();
    MCDWithTikhReg = false;
    RemoveAllData();
    plat::SetContentFactory(nullptr);
    GeneratedSessionTest::TearDown();
  }
};

// The generator writes 16 scans (not the 40 of a typical run) to keep the session short; the
// species stay well resolved.
TEST_F(HybridSession, CsOfGeneratedSpeciesThenTheGlobalModel) {
  ASSERT_EQ(Run(LoadTemplateAndGenerate("three", 1.0)), 0) << err_;
  RemoveAllData();
  ASSERT_FALSE(Files("three").empty()) << err_;
  ASSERT_EQ(Run("autoack on\nmessagebox No match \"switch to discrete distribution model?\"\n" +
                LoadGenerated("three", "x1.xp")),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  // The right fit limit moved off the pellet at the cell base to 7.1 cm (a drag of the limit line)
  // and the experiment saved; the next session opens it.
  ppAllExperiments[1]->FitRightLim = 7.1f;
  ASSERT_TRUE(ppAllExperiments[1]->SaveExperiment(nullptr, (dir_ + "x1.xp").c_str()));
  RemoveAllData();
  // One linear segment 0.5-15.35 S of 100 points (step 0.15 S: the species on nodes), f/f0 1.3,
  // no discrete species, Tikhonov regularisation at P 0.7; the table of the continuous
  // distribution copied after each run (the discrete species declined).
  const std::string segment = " 809=1 601=100 602=0.5 603=15.35 604=1 605=1.3 606=0 973=0 613=1 614=0.7 press 1\n";
  const std::string runAndCopy =
      "command 212\ncommand 213\nmessagebox No match \"copy discrete species\"\n"
      "messagebox Yes match \"copy continuous distribution 1\"\ncommand 274\n";
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 549\ndialog 666" + segment +
                    runAndCopy,
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
  const double localRms = ppAllExperiments[1]->locrmsd;
  CheckPeaks(0, "local", 3, 2, 0.075);
  // The global model (one distribution for all sets, scaled by each set's factor) on the same
  // data, opened afresh.
  RemoveAllData();
  ASSERT_EQ(Run("autoack on\ninput 0.73 match \"partial spec. volume\"\ncommand 348\ndialog 349" + segment + runAndCopy,
                {dir_ + "x1.xp"}),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 1) << err_;
  EXPECT_EQ(out_.find("no regularization"), std::string::npos) << err_;
  // Residuals at the noise (0.005; the regularisation adds a percent or so to the sum of squares).
  // With one set the global model is the local one, and both searches stop at the same multiple
  // of the same unregularised sum of squares: the same rms.
  EXPECT_NEAR(localRms, 0.005, 1e-4);
  EXPECT_NEAR(ppAllExperiments[1]->locrmsd, localRms, 1e-3 * localRms);
  CheckPeaks(1, "global", 3, 2, 0.075);
}

}  // namespace
