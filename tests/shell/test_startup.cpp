/*
 * Runs the program's start in-process against a headless backend and checks what it leaves behind:
 * files, window, menu marks, startup globals and the quit request. The tests share one pattern:
 * write any preferences file first, queue the expected dialog and message box answers, start, then
 * look at the results. Queued answers count down as questions arrive, so a pending count of zero
 * shows that each expected question was asked. The globals outlive an application object, which is
 * why tests that start or parse more than once reset them in between.
 */
#include <variant>

#include "parameters/ormodels.h"
#include "platform/gdi/metafile.h"
#include "resources/about.h"
#include "resources/menus.h"
#include "shell_fixture.h"

namespace {

// Texts drawn by the last paint, with the colour they were drawn in.
std::vector<std::pair<std::string, plat::gdi::Color>> PaintedTexts() {
  std::vector<std::pair<std::string, plat::gdi::Color>> out;
  auto mf = plat::headless::defaultBackend().window().Painted();
  // With no picture the list is empty too, so an emptiness check alone cannot tell a missing paint
  // from one without text.
  if (!mf) return out;
  plat::gdi::Color color = 0;
  // Records are walked in drawing order, so each text gets the last colour set before it; text
  // ahead of any colour record is reported with colour 0.
  for (const auto& r : mf->records) {
    if (auto* c = std::get_if<plat::gdi::op::TextColor>(&r)) color = c->color;
    if (auto* t = std::get_if<plat::gdi::op::TextOut>(&r)) out.push_back({t->text, color});
  }
  return out;
}

const char* kArgv0 = "talvorn";

}  // namespace

using Startup = ShellTest;

TEST_F(Startup, FirstStartAgreeWritesDefaultsAndShowsDisclaimerOnce) {
  // Queued before the start, because the dialog comes up inside StartTalvorn.
  hb().expectDialog(std::to_string(IDD_ABOUT), {}, {plat::IDOK});
  auto app = StartTalvorn(1, &kArgv0);
  ASSERT_TRUE(app && app->GetMainWindow());
  EXPECT_EQ(app->Name(), "Data Analysis");
  EXPECT_FALSE(hb().quitRequested());
  // Eleven values, one per line, compared as exact text: a changed default or an added preference
  // also affects the file texts the other tests here write.
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "temp"));
  auto& w = hb().window();
  EXPECT_EQ(w.Caption(), "TALVORN Analysis");
  EXPECT_EQ(w.MenuBar().name, "MENU_1");
  EXPECT_EQ(w.Accelerators().resourceId, IDA_MENU1);
  EXPECT_TRUE(w.AcceptsFiles());

  w.ProcessPending();
  auto texts = PaintedTexts();
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[0].first, "DISCLAIMER:");
  EXPECT_EQ(texts[8].first, "PARTICULAR NEEDS OR PURPOSES");
  EXPECT_EQ(texts[0].second, plat::gdi::RGB(100, 100, 100));
  // A second paint has to be asked for, otherwise there would be no new picture to compare with
  // the first.
  w.Invalidate();
  w.ProcessPending();
  EXPECT_TRUE(PaintedTexts().empty()) << "the disclaimer lines appear in one paint only";
}

TEST_F(Startup, DeclinedDisclaimerStopsAtOnceAndWritesNothing) {
  hb().expectDialog(std::to_string(IDD_ABOUT), {}, {plat::IDCANCEL});
  auto app = StartTalvorn(1, &kArgv0);
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->GetMainWindow()->StartupDeclined());
  EXPECT_TRUE(hb().quitRequested());
  EXPECT_EQ(hb().exitCode(), 0);
  EXPECT_EQ(PrevXMin, nullptr) << "nothing after the disclaimer ran";
  // Only the work folder exists: no preferences, no parameter or configuration files.
  std::vector<std::string> entries;
  // The iterator does not descend, so only the presence of "temp" is checked, not what is in it.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    entries.push_back(e.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"temp"});
}

TEST_F(Startup, DisclaimerOnlyWhileNotAccepted) {
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  {
    auto app = StartTalvorn(1, &kArgv0);  // any dialog would fail the test
    ASSERT_TRUE(app);
    EXPECT_FALSE(hb().quitRequested());
    EXPECT_FALSE(bFirstTimeStartUp);
  }
  // The inner block has already destroyed the first application, so the globals and the window are
  // reset with nothing still using them.
  ResetShellGlobals();
  hb().window().Reset();
  // A file that cannot be read is kept aside, said, and the start goes on as a first start.
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n");  // ten values
  hb().expectMessageBox("could not be read", plat::IDOK);
  hb().expectDialog(std::to_string(IDD_ABOUT), {}, {plat::IDOK});
  auto app = StartTalvorn(1, &kArgv0);
  // Zero shows that both the message box and the disclaimer came up.
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  // The copy keeps the ten values exactly, without the closing 499 that the rewritten file has.
  EXPECT_EQ(Read("talvornparams.ini.unreadable"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n");
}

TEST_F(Startup, PreferenceCheckMarksFollowTheFile) {
  // Seven of the eleven values differ from the first-start defaults: the second to fourth, the
  // sixth, the seventh and the last two.
  Write("talvornparams.ini", "1\n4\n1\n2\n0\n1\n1\n50\n10\n0\n0\n");
  auto app = StartTalvorn(1, &kArgv0);
  const plat::MenuBar& m = hb().window().MenuBar();
  EXPECT_TRUE(m.find(130)->checked);
  EXPECT_TRUE(m.find(131)->checked);
  EXPECT_TRUE(m.find(343)->checked);
  EXPECT_TRUE(m.find(498)->checked);
  EXPECT_FALSE(m.find(591)->checked);
  EXPECT_FALSE(m.find(600)->checked);
  EXPECT_FALSE(m.find(587)->checked);
  EXPECT_TRUE(m.find(959)->checked) << "the resource's mark on Simplex stays";
  EXPECT_TRUE(m.find(598)->grayed) << "no ITC experiment loaded";
  EXPECT_TRUE(m.find(CM_GENERATESIMULATIONDEFAULTS)->checked) << "simulation defaults are on";
}

// Nothing in this program changes these, so they show the values the program starts with.
TEST_F(Startup, ParameterValuesAtLoad) {
  EXPECT_FLOAT_EQ(VBAR20, 0.73f);
  EXPECT_FLOAT_EQ(HYDRATION, 0.3f);
  EXPECT_FLOAT_EQ(fVaryVBARSmin, 0.0f);
  EXPECT_FLOAT_EQ(fVaryVBARSmax, 100.0f);
}

// Only the first argument counts, and its extension is matched by case: "x.TALVORN" sets neither
// file flag but still suppresses the progress display. In "/data.v2/noext" the dot belongs to the
// folder, so it is no extension.
TEST_F(Startup, CommandLineArgument) {
  struct Row {
    std::vector<const char*> argv;
    bool config, xp, suppress;
  } rows[] = {
      {{"talvorn"}, false, false, false},
      {{"talvorn", "/data/x.talvorn"}, true, false, true},
      {{"talvorn", "/data/x.TALVORN"}, false, false, true},
      {{"talvorn", "/data/x.xp"}, false, true, true},
      {{"talvorn", "/data/x.xp", "/data/y.talvorn", "z"}, false, true, true},
      {{"talvorn", "/data.v2/noext"}, false, false, true},
  };
  for (const Row& r : rows) {
    // Flags seen set after the call come from this row alone; that the parser clears old flags
    // itself is checked after the loop.
    ResetShellGlobals();
    // Unlike the argv of main, this array has no null pointer at its end, so the count is the only
    // limit.
    ParseStartupArguments(static_cast<int>(r.argv.size()), r.argv.data());
    EXPECT_EQ(bStartupConfigKnown, r.config) << r.argv.back();
    EXPECT_EQ(bStartupXPKnown, r.xp) << r.argv.back();
    EXPECT_EQ(bSuppressLoadingProgress, r.suppress) << r.argv.back();
    if (r.config) {
      EXPECT_EQ(StartupConfig, r.argv[1]);
    }
    if (r.xp) {
      EXPECT_EQ(StartupXP, r.argv[1]);
    }
  }
  // A later start without a file in the same process opens none of the earlier start's files.
  const char* withXp[] = {"talvorn", "/data/x.xp"};
  const char* without[] = {"talvorn"};
  ParseStartupArguments(2, withXp);
  ParseStartupArguments(1, without);
  EXPECT_FALSE(bStartupXPKnown);
  EXPECT_FALSE(bStartupConfigKnown);
}

TEST_F(Startup, FixedNamesAndTempNames) {
  EXPECT_EQ(std::string(TEMPPATH), dir_ + "temp/");
  EXPECT_EQ(std::string(INIPARAMSFILE), dir_ + "talvornparams.ini");
  EXPECT_EQ(std::string(COVARFILE), dir_ + "temp/covarmatrix.txt");
  EXPECT_NE(std::string(GRIDFILE2D), std::string(RESULTSFILE2D));
  EXPECT_EQ(SOUNDFILEACKNOWLEDGE, dir_ + "sounds/ok.wav");

  // With ~temp1 taken, the first call gives 2. The second gives 3 although the test never writes
  // ~temp2, so successive calls do not repeat a name.
  Write("temp/~temp1.talvorn", "x");
  EXPECT_EQ(std::string(MakeTempName(".talvorn")), dir_ + "temp/~temp2.talvorn");
  EXPECT_EQ(std::string(MakeTempName(".talvorn")), dir_ + "temp/~temp3.talvorn");
  // A name too long for the path buffer is refused rather than cut to some other file's name.
  const std::string longExt = "." + std::string(TALVORN_MAXPATH, 'x');
  EXPECT_EQ(MakeTempName(longExt.c_str()), nullptr);
  // After a refusal the shared name is empty, not a shortened path.
  EXPECT_STREQ(TEMPFILENAME, "");
}

TEST_F(Startup, WorkFolderThatCannotBeMadeIsReported) {
  // A plain file takes the folder's name, so "blocker/temp" cannot be created beneath it. Setting
  // the path still succeeds; the failure shows only when the directories are made.
  Write("blocker", "a file where the program folder should be");
  ASSERT_TRUE(SetProgramPath(dir_ + "blocker/"));
  hb().expectMessageBox("ERROR", plat::IDOK);
  InitializeDirectories();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(std::string(TEMPPATH), dir_ + "blocker/temp/");
}

// A program folder that does not exist yet is made with its work folder, so that the first
// preferences saved there are written without a complaint.
TEST_F(Startup, ProgramFolderThatDoesNotExistYetIsMade) {
  // Two missing levels, "fresh" and "home", so parent folders have to be created as well.
  const std::string home = dir_ + "fresh/home/";
  ASSERT_TRUE(SetProgramPath(home));
  InitializeDirectories();
  EXPECT_TRUE(std::filesystem::is_directory(home + "temp"));
  EXPECT_TRUE(WriteIniParams());
  EXPECT_EQ(Count("messagebox"), 0);
  EXPECT_TRUE(std::filesystem::exists(home + "talvornparams.ini"));
}

// CanClose does more than answer: calling it runs the exit, so the quit request is looked at
// afterwards.
TEST_F(Startup, CloseBoxRunsTheExitCommand) {
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  auto app = StartTalvorn(1, &kArgv0);
  // No experiment: Exit asks nothing, frees the data and quits.
  EXPECT_TRUE(app->GetMainWindow()->CanClose());
  EXPECT_TRUE(hb().quitRequested());
  EXPECT_EQ(Count("messagebox"), 0);
}

TEST_F(Startup, ConfigurationArgumentThatCannotBeReadIsReported) {
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  const char* argv[] = {"talvorn", "/data/run.talvorn"};
  hb().expectMessageBox("could not open /data/run.talvorn", plat::IDOK);
  auto app = StartTalvorn(2, argv);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // The flag follows from the argument being given, not from the file being opened, and the failed
  // load does not end the program.
  EXPECT_TRUE(bSuppressLoadingProgress);
  EXPECT_FALSE(hb().quitRequested());
}
