// The Lamm-solver settings: the preferences file and the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "datafiles/xladat.h"
#include "fitting/fitstate.h"
#include "kit/filenumbers.h"
#include "lamm_factory_lines.h"
#include "param_fixture.h"
#include "parameters/lammsettings.h"
#include "platform/sys/files.h"

using LammSettings = ModelWindowTest;

namespace {
// A preferences text of n lines: line k holds `values[k]` where given, else its factory value.
std::string PrefsText(int n, const std::vector<std::pair<int, std::string>>& values) {
  std::vector<std::string> lines(kFactoryLammLines, kFactoryLammLines + 37);
  lines.insert(lines.begin(), "");
  for (const auto& [k, v] : values) lines[k] = v;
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

  Write("lamm.ini", PrefsText(37, {{1, "7"}, {2, "0.5 (a comment)"}, {4, "-1"}, {5, "1234"},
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
               {5, "1e300", "beyond the range of a single-precision number"},
               {3, "0,5", "decimal comma"},
               {6, "0", "points per sigma: 0 must be from 3"},  // no value above 0 is nearest
               {30, "1e9", "must be a whole number from 1 to 3"},
               {12, "inf", "not a finite number"},
               {16, "abc", "not a number"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line ") + std::to_string(c.line) + " " + c.value);
    Write("lamm.ini", PrefsText(37, {{c.line, c.value}}));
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

// A file of an earlier version with the factory settings reads and writes back byte for byte.
// Each setting the dialog edits is read with the dialog's range: a value an earlier version
// wrote beyond it loads as the nearest value the dialog takes, said with its line and setting
// (a max dc/c of 0 once hung every run: at or below 0 a step bound takes 1, as the
// configuration's max dc/c does; one of 1e-20 aborted it), and the other settings of the file are read; the edge value
// beside it is taken as it stands, says nothing and survives being written and read again.
TEST_F(LammSettings, SettingsTheDialogEditsAreReadWithItsRanges) {
  const std::string path = dir_ + "lamm.ini";
  Write("lamm.ini", PrefsText(37, {}));
  ASSERT_TRUE(ReadLammPreferencesFile(path.c_str())) << FileRefusalText();
  ASSERT_TRUE(SaveLammPreferencesFile((dir_ + "again.ini").c_str()));
  EXPECT_EQ(Read("again.ini"), PrefsText(37, {}));

  struct Case {
    int line;
    const char* stored;
    const char* says;
    float used;
    const char* edge;  // taken as it stands
  } cases[] = {
      {3, "1.5", "backdiffusion level: 1.5 must be from 0 to 0.01; 0.01 is used", 0.01f, "0.01"},
      // an earlier version's top, at which the example's c(s) lost 28 % of its chi-square
      {3, "1", "backdiffusion level: 1 must be from 0 to 0.01; 0.01 is used", 0.01f, "0"},
      {5, "5", "default FE grid size: 5 must be a whole number from 10 to 50000; 10 is used", 10, "10"},
      {6, "1e30", "points per sigma: 1e+30 must be from 3 to 50000; 50000 is used", 50000, "3"},
      // below the least: the example's c(s) 20 % lower at 0.1
      {6, "0.1", "points per sigma: 0.1 must be from 3 to 50000; 3 is used", 3, "50000"},
      {15, "2e5", "s of the grid (automatic s_grid off): 200000 must be from 0 to 100000; 100000 is used",
       100000, "100000"},
      {17, "0", "max dc/c: 0 must be from 0.005 to 2; 1 is used", 1, "0.005"},
      {17, "101", "max dc/c: 101 must be from 0.005 to 2; 2 is used", 2, "2"},
      // an earlier version's top, at which the example's c(s) lost 8.4 % of its chi-square
      {17, "100", "max dc/c: 100 must be from 0.005 to 2; 2 is used", 2, "2"},
      {17, "1e-50", "max dc/c: 1e-50 is 0 in single precision, and must be from 0.005 to 2; 1 is used", 1,
       "0.005"},
      // saved from the dialog by earlier versions: every run then aborted in the solver
      {17, "9.99999968e-21", "max dc/c: 9.99999968e-21 must be from 0.005 to 2; 0.005 is used", 0.005f, "0.005"},
      // the former least, whose Global Run of the example took 130 CPU-s
      {17, "0.001", "max dc/c: 0.001 must be from 0.005 to 2; 0.005 is used", 0.005f, "0.005"},
      {1, "-2", "normalized s for automatic change: -2 must be 0 or more; 0 is used", 0, "0"},
      {22, "3", "dynamically truncate grid (log10 of the cut-off): 3 must be from -30 to -3; -3 is used", -3, "-30"},
      // the top of an earlier version's range, whose grid left the example's second species out
      {22, "0", "dynamically truncate grid (log10 of the cut-off): 0 must be from -30 to -3; -3 is used", -3, "-3"},
      // an earlier version's largest grid, whose run of the example took 90 CPU-s
      {5, "100000", "default FE grid size: 100000 must be a whole number from 10 to 50000; 50000 is used", 50000,
       "50000"},
      {26, "25", "radial range of convolution (cm): 25 must be from 0 to 20; 20 is used", 20, "20"},
      {27, "0", "max relative sedimentation per step: 0 must be above 0 and at most 100; 1 is used", 1, "100"},
      {28, "-0.5", "max relative chemical reaction per step: -0.5 must be above 0 and at most 100; 1 is used", 1,
       "0.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.stored + " / " + c.edge);
    Write("lamm.ini", PrefsText(37, {{c.line, c.stored}, {c.line == 17 ? 3 : 17, c.line == 17 ? "0.005" : "0.7"}}));
    ASSERT_TRUE(ReadLammPreferencesFile(path.c_str())) << FileRefusalText();
    const std::string said = FileWarningsText();
    EXPECT_NE(said.find("line " + std::to_string(c.line) + ": " + c.says), std::string::npos) << said;
    if (c.line == 17)
      EXPECT_NEAR(SettingsBackDiffusionLimit, 0.005, 1e-6) << "the other settings are read";
    else
      EXPECT_NEAR(UserRelativeIncrease, 0.7, 1e-6) << "the other settings are read";
    // What is used is what the file now says.
    ASSERT_TRUE(SaveLammPreferencesFile((dir_ + "again.ini").c_str()));
    std::vector<std::string> lines;
    plat::SplitLines(Read("again.ini"), lines);
    ASSERT_EQ(lines.size(), 37u);
    double back = 0;
    ASSERT_EQ(ParseFileNumber(lines[c.line - 1], back), NumberFault::None) << lines[c.line - 1];
    EXPECT_EQ(static_cast<float>(back), c.used);

    Write("lamm.ini", PrefsText(37, {{c.line, c.edge}}));
    ASSERT_TRUE(ReadLammPreferencesFile(path.c_str())) << FileRefusalText();
    EXPECT_EQ(FileWarningsText(), "");
    ASSERT_TRUE(SaveLammPreferencesFile((dir_ + "again.ini").c_str()));
    ASSERT_TRUE(ReadLammPreferencesFile((dir_ + "again.ini").c_str())) << FileRefusalText();
    plat::SplitLines(Read("again.ini"), lines);
    ASSERT_EQ(lines.size(), 37u);
    ASSERT_EQ(ParseFileNumber(lines[c.line - 1], back), NumberFault::None) << lines[c.line - 1];
    EXPECT_EQ(static_cast<float>(back), static_cast<float>(std::atof(c.edge)));
  }
  // A grid size limit taken as the nearest one still has to lie below the other limit.
  Write("lamm.ini", PrefsText(37, {{7, "5"}, {8, "75"}}));
  EXPECT_FALSE(ReadLammPreferencesFile(path.c_str()));
  EXPECT_NE(FileRefusalText().find("lower limit"), std::string::npos) << FileRefusalText();
}

// Earlier versions took a correction level from 0 to 10 and ran 0 as 1 and 4 to 10 as 3: such a
// file still loads, with the level that was run and a warning naming the line; 1 to 3 load as
// they stand and say nothing; a level no version wrote (2.5, 11) is refused at its line, as the
// configuration refuses it.
TEST_F(LammSettings, AnEarlierCorrectionLevelLoadsAsTheLevelRunAndIsSaid) {
  const std::string path = dir_ + "lamm.ini";
  for (const auto& [stored, shown] : {std::pair<const char*, const char*>{"2.500000", "2.5"}, {"11.000000", "11"}}) {
    Write("lamm.ini", PrefsText(37, {{30, stored}}));
    SRCORRLEVEL = 2;
    EXPECT_FALSE(ReadLammPreferencesFile(path.c_str())) << stored;
    EXPECT_EQ(SRCORRLEVEL, 2);
    EXPECT_NE(FileRefusalText().find(std::string("line 30: correction level (1 to 3): ") + shown +
                                     " must be a whole number from 1 to 3"),
              std::string::npos)
        << FileRefusalText();
  }
  const struct {
    const char* stored;
    int used;
  } cases[] = {{"0.000000", 1}, {"4.000000", 3}, {"7.000000", 3}, {"10.000000", 3}, {"1.000000", 1}, {"3.000000", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Write("lamm.ini", PrefsText(37, {{30, c.stored}, {17, "0.7"}}));
    SRCORRLEVEL = 2;
    ASSERT_TRUE(ReadLammPreferencesFile(path.c_str())) << FileRefusalText();
    EXPECT_EQ(SRCORRLEVEL, c.used);
    EXPECT_NEAR(UserRelativeIncrease, 0.7, 1e-6) << "the other settings are read";
    const std::string said = FileWarningsText();
    if (c.used == std::atoi(c.stored))
      EXPECT_EQ(said, "");
    else
      EXPECT_NE(said.find("line 30: correction level (1 to 3): " + std::to_string(std::atoi(c.stored)) +
                          " must be a whole number from 1 to 3; " + std::to_string(c.used) + " is used"),
                std::string::npos)
          << said;
  }
}

// A step bound below the fields' decimals reopens as itself, not as a 0 that OK refuses.
TEST_F(LammSettings, ASmallStepBoundReopensAsItself) {
  SetMaxDcc(kFieldMaxDccMin);  // the least max dc/c, 0.005: "%.2f" shows 0.01, which OK would take
  SRMAXSED = 2e-7;
  hb().expectDialog("880", {});
  EXPECT_EQ(W().GetLammEqParameters(), plat::IDOK);
  EXPECT_EQ(Count("messagebox"), 0);
  EXPECT_DOUBLE_EQ(UserRelativeIncrease, kFieldMaxDccMin);
  EXPECT_DOUBLE_EQ(MaxRelativeIncrease, kFieldMaxDccMin);
  EXPECT_DOUBLE_EQ(SRMAXSED, 2e-7);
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
  const int grid = nGridSize, defaultGrid = nDefaultGridSize;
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
  // The grid size field was left as shown: the size in use and the default stay.
  EXPECT_EQ(nGridSize, grid);
  EXPECT_EQ(nDefaultGridSize, defaultGrid);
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

// "automatic s_grid" off with an s_grid other than 0 typed: the moving hat runs each species at
// its own s whatever the value, and the dialog kept it without a word. OK now says it is not
// held and checks the box again, so that the dialog reopened shows what runs and an untouched
// OK says nothing. An s_grid of 0 (the grid held still) and any s_grid beside "automatic s_grid"
// are taken as typed, without a word; so is the preferences file, which is read as what runs.
TEST_F(LammSettings, AnSGridThatIsNotHeldIsSaidAndTheDialogShowsWhatRuns) {
  struct Case {
    const char* automatic;
    const char* sgrid;
    bool said;
  };
  for (const Case& c : {Case{"0", "1000", true}, Case{"0", "0.01", true}, Case{"0", "0", false},
                        Case{"1", "1000", false}}) {
    SCOPED_TRACE(std::string(c.automatic) + " " + c.sgrid);
    bAutoGridSed = true;
    GridSedCoeff = 0;
    hb().clear();
    hb().expectDialog("880", {{145, c.automatic}, {146, c.sgrid}});
    if (c.said) hb().expectMessageBox("S is not held. The moving hat runs each species at its own s", plat::IDOK);
    if (c.automatic[0] == '0' || std::atof(c.sgrid) != 0)
      hb().expectMessageBox("startup default", plat::IDNO);
    EXPECT_EQ(W().GetLammEqParameters(), plat::IDOK);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(bAutoGridSed, c.said || c.automatic[0] == '1');
    EXPECT_EQ(GridSedCoeff, std::atof(c.sgrid)) << "the value typed stays";
    hb().clear();
    hb().expectDialog("880", {});
    EXPECT_EQ(W().GetLammEqParameters(), plat::IDOK);
    EXPECT_EQ(Count("messagebox"), 0) << "an untouched OK";
    EXPECT_EQ(W().LammParamsTransferStruct.MHAutoGridSed != 0, bAutoGridSed) << "the dialog shows what runs";
  }
  const std::string path = dir_ + "lamm.ini";
  for (const char* sgrid : {"1000", "0"}) {
    SCOPED_TRACE(sgrid);
    Write("lamm.ini", PrefsText(37, {{14, "0"}, {15, sgrid}}));
    ASSERT_TRUE(ReadLammPreferencesFile(path.c_str()));
    EXPECT_EQ(bAutoGridSed, sgrid[0] != '0');
    EXPECT_EQ(GridSedCoeff, std::atof(sgrid));
  }
}
