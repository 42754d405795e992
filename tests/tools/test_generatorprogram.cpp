// The Generate menu walked through on the headless program as a new user does: A + B <-> AB at
// log K 6, "ITC xp" from its prompts to a loaded simulation configuration, the constant moved to
// 5.5 and Global Fit bringing it back. The concentrations are the prompted ones (the explorer's
// hand-back is covered by the writer tests).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/sourcetree.h"
#include "config/ioconfig.h"
#include "experiments/xpcollection.h"
#include "fitting/newoptimize.h"
#include "modelscope.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "parameters/store_snapshot.h"
#include "platform/headless/headless.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"
#include "tools/xpconcplane.h"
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

// "Sedimentation Velocity Boundary xp" under A + B up to the template's experiment dialog
// (399), answered by `press`: the generator's global parameters, its save dialog and run length.
std::string SVBoundaryUpToItsDialog(const std::string& press) {
  return "autoack on\ncommand 267\n"
         "dialog \"A + B <--> AB\" press 1\n"
         "save \"" + std::string(TEMPPATH) + "simconfig1.talvorn/SimSV_1.xp\" match \"generate SV data\"\n"
         "input 5 match \"run length\"\n"
         "dialog 399 press " + press + "\ncommand 1012\n";
}

// Cancel in the experiment dialog went on into the concentration map with the template left in
// the collection: a Cancel ends the generation, and the window is as it was (no template, no
// map, no configuration made current, no folder left behind).
TEST_F(SimGeneratorProgram, CancelInTheTemplatesDialogEndsTheGenerationWithNothingChanged) {
  bWithGraphicConcFinish = true;
  ASSERT_EQ(Run(SVBoundaryUpToItsDialog("2")), 0) << err_;
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_TRUE(pMainConcPlaneIsotherm == nullptr || !pMainConcPlaneIsotherm->bISOPWaitingForReturn) << out_;
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_FALSE(bConfigKnown);
  EXPECT_EQ(CurrentConfigPath, "");
  EXPECT_FALSE(std::filesystem::exists(std::string(TEMPPATH) + "simconfig1.talvorn")) << out_;
}

// Beside it, the dialog answered OK opens the map waiting for the trajectory, the template in
// its slot; Escape-like abandonment from there also puts the window back.
TEST_F(SimGeneratorProgram, TheTemplatesDialogAnsweredOKOpensTheMapForTheTrajectory) {
  bWithGraphicConcFinish = true;
  ASSERT_EQ(Run(SVBoundaryUpToItsDialog("1")), 0) << err_;
  ASSERT_NE(pSIMParameterTemplateXP, nullptr) << out_;
  ASSERT_NE(pMainConcPlaneIsotherm, nullptr) << out_;
  EXPECT_TRUE(pMainConcPlaneIsotherm->bISOPWaitingForReturn);
  EXPECT_EQ(CurrentConfigPath, std::string(TEMPPATH) + "simconfig1.talvorn/simconfig1.talvorn");
  // "exit and simulate" without a trajectory: the generation ends and nothing of it stays.
  CXConcPlaneIsothermFollowUp(nullptr, false);
  EXPECT_EQ(pSIMParameterTemplateXP, nullptr);
  EXPECT_EQ(GetNExpAllocated(), 0);
  EXPECT_EQ(CurrentConfigPath, "");
  EXPECT_FALSE(std::filesystem::exists(std::string(TEMPPATH) + "simconfig1.talvorn"));
}

// With the map waiting, a configuration read and an experiment loaded replaced the template; the
// map's "exit and simulate" then freed it again (a crash that lost the unsaved work). The
// template leaving the collection ends the generation: the map hands nothing back, and its exit
// leaves what was loaded as it is.
TEST_F(SimGeneratorProgram, AConfigurationReadWhileTheMapWaitsEndsTheGenerationAndItsExitFreesNothing) {
  bWithGraphicConcFinish = true;
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const std::filesystem::path example = sourcetree::Example();
  std::filesystem::copy(example, dir_ + "example", std::filesystem::copy_options::recursive);
  const std::string script = SVBoundaryUpToItsDialog("1") +
                             "open \"" + dir_ + "example/twospecies.talvorn\"\ndialog 306\ncommand 804\n"
                             "open \"" + dir_ + "example/xp1.xp\"\ncommand 523\n";
  ASSERT_EQ(Run(script), 0) << err_;
  ASSERT_EQ(pSIMParameterTemplateXP, nullptr) << out_;
  ASSERT_NE(pMainConcPlaneIsotherm, nullptr);
  EXPECT_FALSE(pMainConcPlaneIsotherm->bISOPWaitingForReturn);
  const int loaded = GetNExpAllocated();
  ASSERT_GE(loaded, 2) << out_;
  std::vector<std::string> names;
  for (int i = 1; i <= loaded; ++i) names.push_back(ppAllExperiments[i]->ExperimentFileName);
  // What the map's exit does: nothing of the configuration read goes.
  CXConcPlaneIsothermFollowUp(nullptr, false);
  ASSERT_EQ(GetNExpAllocated(), loaded);
  for (int i = 1; i <= loaded; ++i) EXPECT_EQ(names[i - 1], ppAllExperiments[i]->ExperimentFileName);
}

// Every Generate item under A + B, with and without the simulation defaults, cancelled at each
// dialog, prompt and file dialog of its chain in turn (every other one answered with OK and its
// suggestion): each Cancel ends the generation with the window as it was, no template left in
// the collection, no map waiting, no configuration made current and no folder left behind.
TEST_F(SimGeneratorProgram, EveryCancelOfEveryGenerateItemLeavesTheWindowAsItWas) {
  bWithGraphicConcFinish = true;
  using plat::headless::Answer;
  using plat::headless::Event;
  auto& b = plat::headless::defaultBackend();
  const std::string made = std::string(TEMPPATH) + "simconfig1.talvorn";
  // The second start reads the start-up configuration the first one made.
  b.setResponder([](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
    Answer a;
    a.kind = kind;
    const unsigned t = q.style & plat::MB_TYPEMASK;
    a.button = kind == Answer::Kind::MessageBox && (t == plat::MB_YESNO || t == plat::MB_YESNOCANCEL) ? plat::IDYES : plat::IDOK;
    a.buttons = {plat::IDOK};
    return a;
  });
  for (int start = 1; start <= 2; ++start) ASSERT_EQ(Run("autoack on\ncommand 267\n"), 0) << err_;
  b.setResponder({});
  const std::string before = CurrentConfigPath;
  int swept = 0;
  for (const bool standard : {true, false})
    for (const int command : {579, 581, 1012, 1013, 1014, 1015, 1016, 1017}) {
      for (int cancelAt = 1;; ++cancelAt) {
        int asked = 0;
        bool cancelled = false;
        b.setResponder([&](Answer::Kind kind, const Event& q) -> std::optional<Answer> {
          Answer a;
          a.kind = kind;
          const bool point = kind != Answer::Kind::MessageBox;
          const bool cancel = point && ++asked == cancelAt;
          cancelled = cancelled || cancel;
          switch (kind) {
            case Answer::Kind::MessageBox:
              a.button = (q.style & plat::MB_TYPEMASK) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
              break;
            case Answer::Kind::Dialog: a.buttons = {cancel ? plat::IDCANCEL : plat::IDOK}; break;
            case Answer::Kind::Input:
              a.button = cancel ? plat::IDCANCEL : plat::IDOK;
              a.texts = {q.answer};
              break;
            case Answer::Kind::SaveFile:
            case Answer::Kind::OpenFile:
              if (!cancel) a.texts = {q.text.empty() ? std::string(TEMPPATH) + "x.xp" : q.text};
              break;
          }
          return a;
        });
        const std::string where = "command " + std::to_string(command) + (standard ? " (defaults)" : "") +
                                  ", Cancel at question " + std::to_string(cancelAt);
        bXPSimStandardParams = standard;
        const int rc = Run("autoack on\ncommand 267\ncommand " + std::to_string(command) + "\n");
        b.setResponder({});
        EXPECT_EQ(rc, 0) << where << "\n" << err_;
        if (cancelled) {
          ++swept;
          EXPECT_EQ(pSIMParameterTemplateXP, nullptr) << where << "\n" << out_;
          EXPECT_TRUE(pMainConcPlaneIsotherm == nullptr || !pMainConcPlaneIsotherm->bISOPWaitingForReturn) << where;
          EXPECT_EQ(GetNExpAllocated(), 0) << where;
          EXPECT_EQ(CurrentConfigPath, before) << where;
          EXPECT_FALSE(std::filesystem::exists(made)) << where << "\n" << out_;
        }
        // Back to the start for the next run.
        AbandonGeneration(nullptr);
        delete pMainConcPlaneIsotherm;
        pMainConcPlaneIsotherm = nullptr;
        RemoveAllData();
        CurrentConfigPath = before;
        bConfigKnown = false;
        std::filesystem::remove_all(made);
        if (!cancelled || HasFailure()) break;  // the whole chain was answered: no question left to cancel
      }
    }
  bXPSimStandardParams = true;
  EXPECT_GE(swept, 30);
}

}  // namespace
