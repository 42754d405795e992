// The whole program through the script runner: start-up with the disclaimer, a preference
// command from the menu, and Exit.
#include <sstream>

#include "kit/gausdev.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell_fixture.h"

using Script = ShellTest;

TEST_F(Script, FirstStartPreferenceAndExit) {
  RegisterTalvornMainWindow();
  const std::string script =
      "dialog 302 press 1\n"
      "messagebox Yes match \"Play Sounds\"\n"
      "messagebox No match \"save as default\"\n"
      "menu Options/Sounds\n"
      "menu Data/Exit\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_NE(out.str().find("dialog\tAbout"), std::string::npos) << out.str();
  EXPECT_TRUE(bSwitchOnSounds);
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  plat::SetContentFactory(nullptr);
}

TEST_F(Script, DeclinedDisclaimerEndsTheScript) {
  RegisterTalvornMainWindow();
  std::ostringstream out, err;
  const int rc = plat::script::RunScript("dialog 302 press 2\nmenu Data/Exit\n", "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_FALSE(Exists("talvornparams.ini"));
  plat::SetContentFactory(nullptr);
}

// "seed N" fixes the seed of every random generator for the rest of the run; a seed that is
// not a whole number in range stops the script with its line.
TEST_F(Script, SeedLineFixesTheRandomGenerators) {
  RegisterTalvornMainWindow();
  std::ostringstream out, err;
  int rc = plat::script::RunScript("dialog 302 press 1\nseed 4711\nmenu Data/Exit\n", "test", {}, out, err);
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_TRUE(SeedIsGiven());
  EXPECT_EQ(GetSeed(), 4711u);
  ClearRandomSeed();
  std::ostringstream out2, err2;
  rc = plat::script::RunScript("seed -3\n", "test", {}, out2, err2);
  EXPECT_NE(rc, 0);
  EXPECT_NE(err2.str().find("seed"), std::string::npos) << err2.str();
  EXPECT_FALSE(SeedIsGiven());
  plat::SetContentFactory(nullptr);
}
