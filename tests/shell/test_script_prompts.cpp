// Number prompts in a whole program run: a typed count or level outside its range is asked
// again with the reason, and the command then runs on the value beside it.
#include <sstream>

#include "datafiles/xladat.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell_fixture.h"

using ScriptPrompts = ShellTest;

TEST_F(ScriptPrompts, CriticalChiSquareColumnsAndPrettyPointsAskAgainWithTheReason) {
  RegisterTalvornMainWindow();
  const int savedPretty = NPRETTY, savedCols = iConstrainNCols;
  const bool savedSetCols = bSetnCols;
  const std::string script =
      "dialog 302 press 1\n"
      "autoack on\n"
      // Levels of 1e30, 0 and nan, 0 points and "7 S" were taken before (a negative degree of
      // freedom, a 1000000015...% level).
      "input 1e30 match \"enter desired confidence level\"\n"
      "input 0 match \"confidence level must be at least 0.01 and below 1\"\n"
      "input nan match \"confidence level must be at least 0.01 and below 1\"\n"
      "input 0.95 match \"confidence level must be at least 0.01 and below 1\"\n"
      "input 0 match \"# of points\"\n"
      "input 1 match \"# of points\"\n"
      "input \"7 S\" match \"number of points must be a whole number from 2 to 2147483647\"\n"
      "input 100 match \"number of points must be a whole number\"\n"
      // No fitted parameter: an F-distribution without degrees of freedom, reported as a
      // critical chi-square of 0.
      "input 0 match \"# of fitted parameters\"\n"
      "input 100 match \"number of fitted parameters must be a whole number from 1 to\"\n"
      "input 5 match \"# of fitted parameters\"\n"
      "menu \"Critical chi-square for error surface projections\"\n"
      "input 1e30 match \"SET N COLUMNS\"\n"
      "input 2.5 match \"number of columns must be a whole number from 2 to 1000\"\n"
      "input 3 match \"SET N COLUMNS\"\n"
      "command 265\n"
      "input -1 match \"number of points in pretty curves\"\n"
      "input 250 match \"number of points in pretty curves must be a whole number from 1 to 1000\"\n"
      "messagebox No match \"save as default\"\n"
      "command 496\n";
  std::ostringstream out, err;
  const int rc = plat::script::RunScript(script, "test", {}, out, err);
  ASSERT_EQ(rc, 0) << err.str() << out.str();
  const std::string t = out.str();
  EXPECT_NE(t.find("must be below the number of points (100)"), std::string::npos) << t;
  EXPECT_NE(t.find("at a 95.0% confidence level"), std::string::npos) << t;
  EXPECT_NE(t.find("n=100, p=5"), std::string::npos) << t;
  EXPECT_EQ(t.find("factor 0.000000"), std::string::npos) << t;
  EXPECT_EQ(iConstrainNCols, 3);
  EXPECT_EQ(NPRETTY, 250);
  NPRETTY = savedPretty;
  // "Setn Cols" also turned the fixed column count on: left on, later loads in this process
  // would read every file with the restored count.
  iConstrainNCols = savedCols;
  bSetnCols = savedSetCols;
  plat::SetContentFactory(nullptr);
}
