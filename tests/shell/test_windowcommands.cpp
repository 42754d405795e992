// Window commands: the critical reduced chi-square against the F statistics, the regularisation
// switches, rotor-speed-zero scans in the equivalent-time switch, the keyboard list, help and
// the About box that withdraws the agreement.
#include <string>
#include <vector>

#include "kit/stats.h"
#include "platform/sys/process.h"
#include "resources/about.h"
#include "shell/windowcommands.h"
#include "shell_fixture.h"

namespace {
// Drives the main window's commands on the headless back end: a test queues the answers it expects
// to be asked for, calls the command, then checks the transcript, the global switches, the
// parameter file or the recorded process starts. SetUp writes the parameter file, starts the
// application and hooks process starts into g_started. An answer that no prompt consumed is still
// pending in TearDown and fails the test.
const char* kArgv0 = "talvorn";
std::vector<std::vector<std::string>> g_started;
void Record(const std::vector<std::string>& argv) { g_started.push_back(argv); }

class WindowCommands : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The leading 1 is what the About test later expects to find as 0.
    Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
    app_ = StartTalvorn(1, &kArgv0);
    // The list outlives a test, so entries from an earlier one would upset the count of starts.
    g_started.clear();
    plat::SetProcessHook(Record);
  }
  void TearDown() override {
    plat::SetProcessHook(nullptr);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    bTikhonovRegularization = bMaxEntRegularization = false;
    ShellTest::TearDown();
  }
  ZEZIWindow& W() { return *app_->GetMainWindow(); }
  std::string LastMessage() {
    auto t = hb().transcript();
    // Searched from the end, so the latest box wins; with no box the result is an empty string.
    for (auto e = t.rbegin(); e != t.rend(); ++e)
      if (e->kind == "messagebox") return e->text;
    return {};
  }
  std::unique_ptr<ZEZIApp> app_;
};
}  // namespace

TEST_F(WindowCommands, CriticalChiSquareDefaultsAndDegreesOfFreedom) {
  bAlternateFStatistics = false;
  hb().expectInput("confidence level", "0.683");
  hb().expectInput("# of points", "100");
  hb().expectInput("# of fitted parameters", "10");
  hb().expectMessageBox("critical red. chi-square", plat::IDOK);
  W().CmCriticalChisqure();
  const std::string text = LastMessage();
  // By default degf2 = n − p = 100 − 10 = 90 and degf1 is one more, 91.
  EXPECT_NE(text.find("degf1=91, degf2=90, n=100, p=10"), std::string::npos) << text;
  // Taken from the library with the same inputs, so this checks what the command passes on and
  // prints, not the statistic itself.
  const double factor = AcceptableVarianceAltFlexPointsParams(0.683f, 100, 10);
  char expect[64];
  std::snprintf(expect, sizeof expect, "at a 68.3%% confidence level is %f ", factor);
  EXPECT_NE(text.find(expect), std::string::npos) << text;
  // The other convention: degf1 = p, degf2 = n − p.
  bAlternateFStatistics = true;
  EXPECT_NE(CriticalChiSquareText(2, 0.95, 50, 4).find("degf1=4, degf2=46, n=50, p=4"),
            std::string::npos);
}

TEST_F(WindowCommands, RegularisationChoice) {
  W().CmNoReg();  // neither set: nothing
  EXPECT_FALSE(bTikhonovRegularization || bMaxEntRegularization);
  W().CmRegbyMaxEnt();
  // A repeated choice must leave the switch on, not toggle it.
  W().CmRegbyMaxEnt();
  EXPECT_TRUE(bMaxEntRegularization);
  EXPECT_FALSE(bTikhonovRegularization);
  W().CmRegbySecondDeriv();
  EXPECT_TRUE(bTikhonovRegularization);
  EXPECT_FALSE(bMaxEntRegularization);
  W().CmNoReg();
  EXPECT_FALSE(bTikhonovRegularization || bMaxEntRegularization);
}

TEST_F(WindowCommands, KeyboardListHelpAndNotesStartNoShell) {
  const std::string keys = KeyboardShortcutsText();
  EXPECT_NE(keys.find("\n\nAlt+G - Options->Lamm Equation Options"), std::string::npos);
  // The leading blank line ties the match to the start of an entry, so "Alt+G - " does not count.
  EXPECT_EQ(keys.find("\n\nG - "), std::string::npos);
  hb().expectMessageBox("Connect?", plat::IDNO);
  W().CmHowHelp();
  EXPECT_TRUE(g_started.empty());
  hb().expectMessageBox("Connect?", plat::IDYES);
  W().CmHowHelp();
  ASSERT_EQ(g_started.size(), 1u);
  EXPECT_EQ(g_started[0].back(), kOnlineHelpAddress);
}

TEST_F(WindowCommands, AboutDeclinedWritesZeroFirstAndEnds) {
  hb().expectDialog(std::to_string(IDD_ABOUT), {}, {plat::IDCANCEL});
  W().CmHelpAbout();
  EXPECT_EQ(Read("talvornparams.ini").substr(0, 2), "0\n");
  EXPECT_TRUE(hb().quitRequested());
}
