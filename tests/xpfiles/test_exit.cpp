// Exit with loaded data, as a whole program run through the script runner: nothing is lost
// when the experiment was never saved, when its save fails, or when the user cancels.
#include <filesystem>
#include <sstream>

#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "xp_fixture.h"

namespace {

using ExitScript = XpTest;

TEST_F(ExitScript, ExitKeepsTheProgramUntilEveryExperimentIsSaved) {
  std::ofstream(dir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
  std::string open;
  for (const auto& n : WriteScans(3)) open += " \"" + dir_ + "data/" + n + "\"";
  const std::string good = dir_ + "run.xp", bad = dir_ + "no such folder/run.xp";
  RegisterTalvornMainWindow();
  const std::string script =
      // Cancelling the new experiment's file cancels the load: nothing is added.
      "open" + open + " match \"select files\"\n"
      "input 1 match \"LOAD FILES\"\n"
      "dialog 399\n"
      "save cancel match \"save experiment xp file as\"\n"
      "menu \"Data/Load New Sedimentation Velocity Data\"\n"
      // A file that cannot be written leaves the new experiment loaded and unsaved.
      "open" + open + " match \"select files\"\n"
      "input 1 match \"LOAD FILES\"\n"
      "dialog 399\n"
      "save \"" + bad + "\" match \"save experiment xp file as\"\n"
      "messagebox OK match \"could not open\"\n"
      "menu \"Data/Load New Sedimentation Velocity Data\"\n"
      // Cancel (Escape) keeps the program running.
      "messagebox Cancel match \"save all data sets\"\n"
      "menu Data/Exit\n"
      // Yes: the never-saved experiment asks for its name; cancelling that keeps the program.
      "messagebox Yes match \"save all data sets\"\n"
      "save cancel match \"save experiment xp file as\"\n"
      "menu Data/Exit\n"
      // A failed write stops the exit and its name does not stick: the next Exit asks again.
      "messagebox Yes match \"save all data sets\"\n"
      "save \"" + bad + "\" match \"save experiment xp file as\"\n"
      "messagebox OK match \"could not open\"\n"
      "menu Data/Exit\n"
      "messagebox Yes match \"save all data sets\"\n"
      "save \"" + good + "\" match \"save experiment xp file as\"\n"
      "menu Data/Exit\n";
  std::ostringstream out, err;
  bDontAskVBar20 = true;
  const int rc = plat::script::RunScript(script, "exit", {}, out, err);
  // Had an earlier Exit ended the program, the answers after it would stay unused.
  EXPECT_EQ(rc, 0) << err.str() << out.str();
  EXPECT_FALSE(std::filesystem::exists(bad));
  ASSERT_TRUE(std::filesystem::exists(good)) << out.str();
  CExperiment y;
  ASSERT_TRUE(y.ReloadExperiment(nullptr, good.c_str()));
  EXPECT_EQ(y.NFILES, 3);
  plat::SetContentFactory(nullptr);
}

}  // namespace
