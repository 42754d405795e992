// The Lamm-solver settings: the preferences file and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "datafiles/xladat.h"
#include "fitting/fitstate.h"
#include "kit/filenumbers.h"
#include "param_fixture.h"
#include "parameters/lammsettings.h"

using LammSettings = ModelWindowTest;

namespace {
// A preferences text of n numbers: line k holds `values[k]` where given, else 0.
std::string PrefsText(int n, std::initializer_list<std::pair<int, const char*>> values) {
  std::vector<std::string> lines(n + 1, "0.000000");
  for (auto [k, v] : values) lines[k] = v;
  std::string s;
  for (int k = 1; k <= n; k++) s += lines[k] + "\n";
  return s;
}
}  // namespace

TEST_F(LammSettings, ShortFilesAreIgnoredCompleteOnesAppliedWithTheirFlagRules) {
  const std::string path = dir_ + "lamm.ini";
  Write("lamm.ini", PrefsText(36, {{1, "7"}}));
  SCHANGEMETHOD = 5.0f;
  EXPECT_FALSE(ReadLammPreferencesFile(path.c_str()));
  EXPECT_EQ(SCHANGEMETHOD, 5.0f);
  EXPECT_FALSE(ReadLammPreferencesFile((dir_ + "missing.ini").c_str()));

  Write("lamm.ini", PrefsText(37, {{1, "7"}, {2, "0.5 (a comment)"}, {4, "-1"}, {5, "1234.9"},
                                   {7, "2000"}, {8, "75"}, {9, "1"}, {22, "-5"}, {30, "2"},
                                   {35, "99"}}));
  ASSERT_TRUE(ReadLammPreferencesFile(path.c_str()));
  EXPECT_EQ(SCHANGEMETHOD, 7.0f);
  EXPECT_TRUE(bSettingsMayShutOffBackDiffusion) << "0.5 counts as set";
  EXPECT_FALSE(bAutoDynamicGridSize) << "-1 counts as clear";
  EXPECT_EQ(nDefaultGridSize, 1234);
  EXPECT_TRUE(bTimesFromWWT);
  EXPECT_FALSE(bRampOmega);
  EXPECT_NEAR(RELCUTOFFLIM, 1e-5, 1e-12);
  EXPECT_EQ(SRCORRLEVEL, 2);
}

// Every number of the file goes through the checked reader: a bad one refuses the whole file,
// names its line and leaves every setting as it was (a NaN grid size once became INT_MIN).
TEST_F(LammSettings, BadNumbersRefuseTheFileNamingTheLine) {
  const std::string path = dir_ + "lamm.ini";
  struct Case {
    int line;
    const char* value;
    const char* says;
  } cases[] = {{5, "nan", "not a finite number"},
               {5, "1e300", "outside 10 to 100000"},
               {7, "5", "outside 10 to 100000"},
               {3, "0,5", "decimal comma"},
               {1, "-2", "outside"},
               {22, "3", "outside -30 to 0"},
               {30, "1e9", "outside 0 to 10"},
               {12, "inf", "not a finite number"},
               {16, "abc", "not a number"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + " " + c.value);
    const std::vector<std::pair<int, const char*>> values = {
        {5, "1000"}, {7, "2000"}, {8, "75"}, {c.line, c.value}};
    std::string text;
    {
      std::vector<std::string> lines(38, "0.000000");
      for (auto [k, v] : values) lines[k] = v;
      for (int k = 1; k <= 37; k++) text += lines[k] + "\n";
    }
    Write("lamm.ini", text);
    nDefaultGridSize = 777;
    SettingsBackDiffusionLimit = 0.25;
    EXPECT_FALSE(ReadLammPreferencesFile(path.c_str()));
    EXPECT_EQ(nDefaultGridSize, 777);
    EXPECT_EQ(SettingsBackDiffusionLimit, 0.25);
    const std::string said = FileRefusalText();
    EXPECT_NE(said.find("line " + std::to_string(c.line)), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("lamm.ini"), std::string::npos) << said;
  }
  Write("lamm.ini", PrefsText(37, {{5, "1000"}, {7, "100"}, {8, "200"}}));
  EXPECT_FALSE(ReadLammPreferencesFile(path.c_str()));
  EXPECT_NE(FileRefusalText().find("lower limit"), std::string::npos);
}

TEST_F(LammSettings, WrittenFileReadsBackTheSameSettings) {
  const std::string path = dir_ + "lamm.ini";
  SCHANGEMETHOD = 3.5f;
  SettingsBackDiffusionLimit = 0.002;
  nGridSizeUpperLimit = 3000;
  bClaverieCN = true;
  bMovingGrid = false;
  FITTOL = 0.004f;
  RELCUTOFFLIM = 1e-7;
  fAbsorbanceScanRadialResolution = 0.011f;
  bSRFixedDt = true;
  ASSERT_TRUE(SaveLammPreferencesFile(path.c_str()));
  const std::string text = Read("lamm.ini");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 37);
  SCHANGEMETHOD = 5.0f;
  SettingsBackDiffusionLimit = 0.001;
  nGridSizeUpperLimit = 2000;
  bClaverieCN = false;
  bMovingGrid = true;
  FITTOL = 0.01f;
  RELCUTOFFLIM = 1e-6;
  bSRFixedDt = false;
  ASSERT_TRUE(ReadLammPreferencesFile(path.c_str()));
  EXPECT_EQ(SCHANGEMETHOD, 3.5f);
  EXPECT_NEAR(SettingsBackDiffusionLimit, 0.002, 1e-6);
  EXPECT_EQ(nGridSizeUpperLimit, 3000);
  EXPECT_TRUE(bClaverieCN);
  EXPECT_FALSE(bMovingGrid);
  EXPECT_NEAR(FITTOL, 0.004f, 1e-6);
  EXPECT_NEAR(std::log10(RELCUTOFFLIM), -7.0, 1e-5);
  EXPECT_NEAR(fAbsorbanceScanRadialResolution, 0.011f, 1e-6);
  EXPECT_TRUE(bSRFixedDt);
}

TEST_F(LammSettings, AFailedWriteIsReportedAndLeavesTheOldFile) {
  hb().expectMessageBox("", plat::IDOK);
  EXPECT_FALSE(SaveLammPreferencesFile((dir_ + "no/such/folder/lamm.ini").c_str()));
  auto t = hb().transcript();
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.back().text.find("Attention: could not open"), std::string::npos);
}

TEST_F(LammSettings, DialogReadsBackTruncationIncreaseAndAlgorithm) {
  UserRelativeIncrease = 1.0;
  MinRelativeIncrease = 0.1;
  DesiredRelativeIncrease = 0.5;
  hb().expectDialog("880", {{152, "-5"}, {872, "2"}, {142, "1"}, {147, "0.5"}});
  hb().expectMessageBox("LAMM EQUATION PARAMETERS", plat::IDYES);
  EXPECT_EQ(W().GetLammEqParameters(), plat::IDOK);
  EXPECT_NEAR(RELCUTOFFLIM, 1e-5, 1e-12);
  EXPECT_DOUBLE_EQ(UserRelativeIncrease, 2.0);
  EXPECT_DOUBLE_EQ(MinRelativeIncrease, 0.1);
  EXPECT_DOUBLE_EQ(DesiredRelativeIncrease, 0.4);
  EXPECT_TRUE(bAutoSimMethod);
  EXPECT_FALSE(bClaverieCN);
  EXPECT_TRUE(bMovingGrid);
  EXPECT_NEAR(FITTOL, 0.005f, 1e-7) << "the field shows the tolerance times 100";
  EXPECT_TRUE(Exists("talvornlammparams.ini")) << "Yes saves the settings";
  EXPECT_EQ(nGridSize, nDefaultGridSize);
}

TEST_F(LammSettings, UnchangedDialogAsksOnlyWithIntensityData) {
  hb().expectDialog("880", {});
  W().GetLammEqParameters();
  EXPECT_EQ(Count("messagebox"), 0);
  bIsIntensityData = true;
  hb().expectDialog("880", {});
  hb().expectMessageBox("LAMM EQUATION PARAMETERS", plat::IDNO);
  W().GetLammEqParameters();
  bIsIntensityData = false;
  EXPECT_EQ(Count("messagebox", "LAMM EQUATION PARAMETERS"), 1);
  EXPECT_FALSE(Exists("talvornlammparams.ini"));
}

TEST_F(LammSettings, GridSizesOutsideTheirRangeAndCancelChangeNothing) {
  const int before = nDefaultGridSize;
  hb().expectDialog("880", {{137, "2000000000"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  EXPECT_EQ(W().GetLammEqParameters(), plat::IDCANCEL);
  EXPECT_EQ(nDefaultGridSize, before);
  hb().expectDialog("880", {{139, "3000"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  W().GetLammEqParameters();
  EXPECT_EQ(nGridSizeLowerLimit, 75) << "a lower limit above the upper one is refused";
  hb().expectDialog("880", {{870, "abc"}}, {plat::IDOK, plat::IDCANCEL});
  hb().expectMessageBox("Input Error", plat::IDOK);
  W().GetLammEqParameters();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

TEST_F(LammSettings, TimesFromOmegaSquareTRebuildTheElapsedTimes) {
  CExperiment* e = Add(1, SEDVELOCITY);
  e->NFILES = 2;
  e->pAllParams = new XLAPARAMETER[3]();
  e->pAllParams[1].Omega = 50000.0f;
  e->pAllParams[1].OmegaSquareT = 2.7415568e10;
  e->pAllParams[1].RealTime = 990.0;
  e->pAllParams[2].Omega = 0.0f;  // a scan at rest keeps its recorded time
  e->pAllParams[2].OmegaSquareT = 1e9;
  e->pAllParams[2].RealTime = 1200.0;
  hb().expectDialog("880", {{141, "1"}});
  hb().expectMessageBox("LAMM EQUATION PARAMETERS", plat::IDNO);
  W().GetLammEqParameters();
  EXPECT_NEAR(e->pAllParams[1].ElapsedSeconds, 1000.0, 0.01);
  EXPECT_DOUBLE_EQ(e->pAllParams[2].ElapsedSeconds, 1200.0);
  hb().expectDialog("880", {{957, "1"}});
  hb().expectMessageBox("LAMM EQUATION PARAMETERS", plat::IDNO);
  W().GetLammEqParameters();
  EXPECT_DOUBLE_EQ(e->pAllParams[1].ElapsedSeconds, 990.0);
}

TEST_F(LammSettings, ClaverieWithFixedStepFromMovingHatAsksAgain) {
  bAutoSimMethod = false;
  bMovingGrid = true;
  bClaverieCN = false;
  bFixedDt = true;
  hb().expectDialog("880", {{143, "1"}, {873, "1"}});
  hb().expectMessageBox("", plat::IDOK);  // "switching off fixed dt - confirm"
  hb().expectDialog("880", {});
  // The inner run changes nothing of its own; the outer run asks to save.
  hb().expectMessageBox("LAMM EQUATION PARAMETERS", plat::IDNO);
  W().GetLammEqParameters();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(bClaverieCN);
  EXPECT_FALSE(bMovingGrid);
  EXPECT_FALSE(bFixedDt);
  EXPECT_EQ(Count("dialog"), 2);
}
