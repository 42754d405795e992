// The Generate menu walked through on the headless program as a new user does: A + B <-> AB at
// log K 6, "ITC xp" from its prompts to a loaded simulation configuration, the constant moved to
// 5.5 and Global Fit bringing it back. The concentrations are the prompted ones (the explorer's
// hand-back is covered by the writer tests).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "fitting/newoptimize.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "parameters/store_snapshot.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"
#include "tools/xpgenerate.h"

namespace {

class SimGeneratorProgram : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    graphic_ = bWithGraphicConcFinish;
    bWithGraphicConcFinish = false;
  }
  void TearDown() override {
    bWithGraphicConcFinish = graphic_;
    bConfigKnown = false;
    CurrentConfigPath.clear();
    WholeProgramTest::TearDown();
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  bool graphic_ = true;
  StoreSnapshot store_;
  ModelScope restore_{nullptr};
};

TEST_F(SimGeneratorProgram, ITCxpFromPromptsLoadsItsConfigurationAndFitsBack) {
  const std::string xp = std::string(TEMPPATH) + "simconfig1.talvorn/SimITC_1.xp";
  const std::string script =
      "autoack on\n"
      "command 267\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=6 " + Id("HetEnthalpyABEdit") + "=-10 press 1\n"
      "command 212\n"
      "save \"" + xp + "\" match \"generate ITC data\"\n"
      "dialog 893 471=0 press 1\n"
      "input 10 match \"injections volumes\"\n"
      "command 579\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.5 " + Id("s4Ch") + "=1 press 1\n"
      "command 212\n"
      "command 215\n";
  ASSERT_EQ(Run(script), 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr) << out_;
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
  EXPECT_EQ(std::string(ppAllExperiments[1]->ExperimentFileName), xp);
  EXPECT_TRUE(bConfigKnown);
  EXPECT_EQ(CurrentConfigPath, std::string(TEMPPATH) + "simconfig1.talvorn/simconfig1.talvorn");
  EXPECT_TRUE(std::filesystem::exists(CurrentConfigPath));
  EXPECT_NEAR(logHetKa, 6.0f, 1e-3) << out_;
  // The noise-free heats are fitted exactly: a converged fit, not one run to the evaluation cap.
  EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
  EXPECT_EQ(out_.find("not converged"), std::string::npos) << out_;
}

}  // namespace
