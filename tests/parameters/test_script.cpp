// A whole session without a display: select A + B <-> AB, edit the Lamm settings, set v-bar.
#include <gtest/gtest.h>

#include <sstream>

#include "lamm_factory_lines.h"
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

// A log K beyond the models' limit is refused in Global Parameters with the range worded as every
// other field words it; the limit itself is taken.
TEST_F(ModelScript, GlobalParametersWordsARefusedRangeAsEveryFieldDoes) {
  RegisterTalvornMainWindow();
  const float before = logHetKa;
  const std::string script =
      "dialog 302 press 1\n"
      "menu \"Model/A+B <-> AB Hetero-Association\"\n"
      "dialog 314 428=310 press 1,2\n"
      "messagebox OK match \"log(Ka): 310 must be from -20 to 12\"\n"
      "command 212\n"
      "dialog 314 428=12 press 1\n"
      "command 212\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_EQ(logHetKa, 12.0f);
  logHetKa = before;
  plat::SetContentFactory(nullptr);
}

// The reacting solver's correction level is 1, 2 or 3. A settings file of an earlier version
// holding 7 (which the solver ran as 3) is read at start-up as 3, with a box naming the line; the
// dialog refuses 4 and takes 2.
TEST_F(ModelScript, TheCorrectionLevelIsOneToThreeInTheDialogAndFromAnEarlierFile) {
  const int before = SRCORRLEVEL;
  std::string prefs;
  for (int line = 1; line <= 37; ++line)
    prefs += std::string(line == 30 ? "7.000000" : kFactoryLammLines[line - 1]) + "\n";
  Write("talvornlammparams.ini", prefs);
  RegisterTalvornMainWindow();
  const std::string script =
      "messagebox OK match \"line 30: correction level (1 to 3): 7 must be a whole number from 1 to 3; 3 is used\"\n"
      "dialog 302 press 1\n"
      "dialog 880 877=4 press 1,2\n"
      "messagebox OK match \"correction level (1 to 3): 4 must be a whole number from 1 to 3\"\n"
      "menu \"Options/Lamm Equation Options\"\n"
      "dialog 880 877=2 press 1\n"
      "messagebox No match \"LAMM EQUATION PARAMETERS\"\n"
      "menu \"Options/Lamm Equation Options\"\n";
  std::ostringstream out, err;
  EXPECT_EQ(plat::script::RunScript(script, "test", {}, out, err), 0) << err.str() << out.str();
  EXPECT_EQ(SRCORRLEVEL, 2);
  SRCORRLEVEL = before;
  plat::SetContentFactory(nullptr);
}
