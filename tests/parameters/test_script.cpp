// A whole session without a display: select A + B <-> AB, edit the Lamm settings, set v-bar.
#include <gtest/gtest.h>

#include <sstream>

#include "param_fixture.h"
#include "parameters/lammsettings.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"

using ModelScript = ShellTest;

TEST_F(ModelScript, SelectsHeteroAssociationEditsLammSettingsAndSetsVbar) {
  RegisterTalvornMainWindow();
  const std::string script =
      "dialog 302 press 1\n"
      "menu \"Model/A+B <-> AB Hetero-Association\"\n"
      "dialog 880 137=1500 152=-7 press 1\n"
      "messagebox No match \"LAMM EQUATION PARAMETERS\"\n"
      "menu \"Options/Lamm Equation Options\"\n"
      "input 0.742 match \"MACROMOLECULAR PARAMETERS\"\n"
      "menu \"Options/Set VBAR20\"\n"
      "menu Data/Exit\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_TRUE(bHetABC);
  EXPECT_EQ(nDefaultGridSize, 1500);
  EXPECT_NEAR(RELCUTOFFLIM, 1e-7, 1e-14);
  EXPECT_EQ(VBAR20, 0.742f);
  plat::SetContentFactory(nullptr);
}

TEST_F(ModelScript, SetsHeteroAssociationParametersThroughTheDialog) {
  RegisterTalvornMainWindow();
  // 428 carries log(Ka), 719 the s-value of A.
  const std::string script =
      "dialog 302 press 1\n"
      "menu \"Model/A+B <-> AB Hetero-Association\"\n"
      "dialog 314 428=7.5 719=3.25 press 1\n"
      "command 212\n"
      "dialog \"A + B <--> AB\" 428=4 press 2\n"
      "command 212\n"
      "menu Data/Exit\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_TRUE(bHetABC);
  EXPECT_EQ(logHetKa, 7.5f) << "the cancelled second dialog changes nothing";
  EXPECT_EQ(SHetA, 3.25f);
  plat::SetContentFactory(nullptr);
}
