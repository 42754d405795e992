#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shell_fixture.h"

using Prefs = ShellTest;

TEST_F(Prefs, WholeFileAtFirstStartHoldsTheDefaults) {
  // The threshold 1.005 gives (1.005 - 1) * 100000 just below 500 in double precision.
  bDisclaimerYes = true;
  ASSERT_TRUE(WriteIniParams());
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  // Read back, 499 gives the threshold 1.00499, which writes 499 again.
  ResetShellGlobals();
  ASSERT_TRUE(LoadIniParams());
  EXPECT_NEAR(TIMESTAMPTHRESHOLD, 1.00499, 1e-12);
  EXPECT_EQ(FormatIniParams(), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
}

TEST_F(Prefs, ReadRulesOfEveryPosition) {
  Write("talvornparams.ini", "1\n4\n1\n1\n0\n1\n0\n2000\n0.5\n0\n300\n");
  hb().expectMessageBox("line 8: pretty-curve points 2000 is out of range; 1000 is used", plat::IDOK);
  ASSERT_TRUE(LoadIniParams());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(bFirstTimeStartUp);
  EXPECT_TRUE(bDisclaimerYes);
  EXPECT_TRUE(bWITHMULTITHREAD);
  EXPECT_EQ(iNUMBEROFTHREADS, 4);
  EXPECT_EQ(iNUMBEROFLAMMTHREADS, 4);
  EXPECT_TRUE(bSwitchOnSounds);
  EXPECT_FALSE(bSimAnnealMin);
  EXPECT_FALSE(bMarquardLevenbergMin);
  EXPECT_FALSE(bAlwaysConcLinkButtonEntry);
  EXPECT_TRUE(bShowOnly3rdIFPoint);
  EXPECT_FALSE(bSHOWISOTHERMSINGLEPRETTYCURVE);
  EXPECT_EQ(NPRETTY, 1000);
  EXPECT_EQ(PRETTYDIST, 1.0f);  // 0.5 is positive; its floor 0 is raised to 1
  EXPECT_FALSE(bAlternateFStatistics);
  EXPECT_TRUE(bAlwaysCheckFileTimestamp);
  EXPECT_NEAR(TIMESTAMPTHRESHOLD, 1.003, 1e-12);
  // Simplex was already selected: nothing rewritten, no sound.
  EXPECT_EQ(Read("talvornparams.ini"), "1\n4\n1\n1\n0\n1\n0\n2000\n0.5\n0\n300\n");
}

TEST_F(Prefs, ChangedOptimizerRewritesTheWholeFile) {
  Write("talvornparams.ini", "1\n4\n1\n2\n0\n1\n0\n2000\n0.5\n0\n300\n");
  hb().expectMessageBox("line 8: pretty-curve points", plat::IDOK);
  ASSERT_TRUE(LoadIniParams());
  EXPECT_TRUE(bSimAnnealMin);
  EXPECT_FALSE(bMarquardLevenbergMin);
  // 1.003 writes back as 299 in double precision.
  EXPECT_EQ(Read("talvornparams.ini"), "1\n4\n1\n2\n0\n1\n0\n1000\n1\n0\n299\n");
}

TEST_F(Prefs, OptimizerAndTimestampRules) {
  struct Row {
    const char* pos3;
    const char* pos10;
    bool sa, ml, check;
    double threshold;
  } rows[] = {
      {"3", "0", false, true, false, 1.0},       // 0: check off, threshold 1
      {"7", "-200", false, false, false, 1.002}, // unknown optimizer keeps simplex
      {"-1", "450", false, false, true, 1.0045},
  };
  for (const Row& r : rows) {
    ResetShellGlobals();
    Write("talvornparams.ini", std::string("0\n0\n0\n") + r.pos3 + "\n0\n0\n0\n50\n10\n1\n" + r.pos10 + "\n");
    ASSERT_TRUE(LoadIniParams());
    EXPECT_EQ(bSimAnnealMin, r.sa) << r.pos3;
    EXPECT_EQ(bMarquardLevenbergMin, r.ml) << r.pos3;
    EXPECT_EQ(bAlwaysCheckFileTimestamp, r.check) << r.pos10;
    EXPECT_NEAR(TIMESTAMPTHRESHOLD, r.threshold, 1e-12) << r.pos10;
  }
  // With the check off, 1.005 is written as -500.
  bAlwaysCheckFileTimestamp = false;
  TIMESTAMPTHRESHOLD = 1.005;
  EXPECT_EQ(FormatIniParams().substr(FormatIniParams().rfind('\n', FormatIniParams().size() - 2) + 1), "-500\n");
}

TEST_F(Prefs, MissingFileIsAFirstStart) {
  EXPECT_FALSE(LoadIniParams());
  EXPECT_TRUE(bFirstTimeStartUp);
}

// A preferences file that cannot be read is never overwritten by a first start's defaults:
// it is kept aside under another name, and the message names the line that failed.
TEST_F(Prefs, UnreadableFileIsKeptAsideWithItsLineNamed) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"1\n4\n1\n2\n0\n1\n0\n2000\n0.5\n0\n", "holds 10 of 11 settings"},
      {"1\n4\nx\n2\n0\n1\n0\n2000\n0.5\n0\n300\n", "line 3: \"x\" is not a number"},
      {"1\n10,5\n1\n2\n0\n1\n0\n2000\n0.5\n0\n300\n", "line 2: \"10,5\" is not a number (decimal comma?)"},
      {"1\n4\n1\n2\nnan\n1\n0\n2000\n0.5\n0\n300\n", "line 5: \"nan\" is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResetShellGlobals();
    std::remove((dir_ + "talvornparams.ini.unreadable").c_str());
    Write("talvornparams.ini", c.text);
    hb().expectMessageBox("could not be read", plat::IDOK);
    EXPECT_FALSE(LoadIniParams());
    const auto t = hb().transcript();
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back().text.find(c.says), std::string::npos) << t.back().text;
    EXPECT_NE(t.back().text.find("talvornparams.ini.unreadable"), std::string::npos);
    EXPECT_EQ(Read("talvornparams.ini.unreadable"), c.text);
    EXPECT_FALSE(bFirstTimeStartUp) << "the other files of the program are kept";
    EXPECT_FALSE(bDisclaimerYes);
    EXPECT_FALSE(bWITHMULTITHREAD);
    EXPECT_EQ(NPRETTY, 50);
  }
}

TEST_F(Prefs, ReaderAcceptsPatchedValuesCrLfAndTrailingText) {
  Write("talvornparams.ini",
        "1.000000 (disclaimer)\r\n2.000000\r\n0.000000\r\n1.000000\r\n0\r\n0\r\n0\r\n"
        "50.000000\r\n10.000000\r\n1\r\n499.000000\r\n");
  ASSERT_TRUE(LoadIniParams());
  EXPECT_TRUE(bDisclaimerYes);
  EXPECT_EQ(iNUMBEROFTHREADS, 2);
  EXPECT_NEAR(TIMESTAMPTHRESHOLD, 1.00499, 1e-12);
  EXPECT_TRUE(hb().transcript().empty());
}

// The writer writes eleven lines. A twelfth number (a patch of a later version keeps it) is not
// read, but a line written twice among the eleven would shift every setting after it: the
// load says so, naming the file and the line, and still reads the first eleven.
TEST_F(Prefs, NumbersBeyondTheEleventhAreSaid) {
  Write("talvornparams.ini", "1\n4\n4\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");  // line 2 twice
  hb().expectMessageBox("PREFERENCES", plat::IDOK);
  ASSERT_TRUE(LoadIniParams());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  const auto t = hb().transcript();
  ASSERT_FALSE(t.empty());
  EXPECT_NE(t.front().text.find("talvornparams.ini, line 12: the file holds 12 numbers where 11 belong"),
            std::string::npos) << t.front().text;
  EXPECT_NE(t.front().text.find("A line repeated or added"), std::string::npos);
  EXPECT_EQ(iNUMBEROFTHREADS, 4);
}

// The largest number of pretty-curve points is taken without a word.
TEST_F(Prefs, ThePrettyCurvePointsAtTheirLimitAreTakenSilently) {
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n1000\n10\n1\n499\n");
  ASSERT_TRUE(LoadIniParams());
  EXPECT_EQ(NPRETTY, 1000);
  EXPECT_TRUE(hb().transcript().empty());
}

TEST_F(Prefs, ThreadCountBelowOneMeansOneThread) {
  Write("talvornparams.ini", "1\n0.5\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  ASSERT_TRUE(LoadIniParams());
  EXPECT_TRUE(bWITHMULTITHREAD);
  EXPECT_EQ(iNUMBEROFTHREADS, 1);
  EXPECT_EQ(iNUMBEROFLAMMTHREADS, 1);
}

TEST_F(Prefs, PatcherWritesSixDecimalsAndRefusesShortFiles) {
  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n8\n");
  ASSERT_TRUE(ChangeIniParams(1, 4));
  EXPECT_EQ(Read("talvornparams.ini"),
            "1.000000\n4.000000\n0.000000\n1.000000\n0.000000\n0.000000\n0.000000\n50.000000\n"
            "10.000000\n1.000000\n499.000000\n8.000000\n");

  Write("talvornparams.ini", "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");
  EXPECT_FALSE(ChangeIniParams(11, 1));  // position 11 of an 11-value file
  EXPECT_EQ(Read("talvornparams.ini"), "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n");

  Write("talvornparams.ini", "1\n0\n0\n");
  EXPECT_FALSE(ChangeIniParams(0, 0));
  std::filesystem::remove(dir_ + "talvornparams.ini");
  EXPECT_FALSE(ChangeIniParams(0, 0));
  EXPECT_FALSE(Exists("talvornparams.ini"));
}

TEST_F(Prefs, UnwritableFileIsReported) {
  const std::string old = INIPARAMSFILE;
  CopyPath(INIPARAMSFILE, dir_ + "no-such-folder/talvornparams.ini");
  hb().expectMessageBox("ERROR", plat::IDOK);
  EXPECT_FALSE(WriteIniParams());
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  CopyPath(INIPARAMSFILE, old);
}

TEST_F(Prefs, LastFolderKeepsTheWholePath) {
  const std::string deep = dir_ + std::string(120, 'd') + "/sub folder/";
  SaveOldDirFile((deep + "scan001.ip1").c_str(), 0);
  EXPECT_EQ(Read("zerevori.ini"), deep);  // one line, no line feed
  std::string folder = "unchanged";
  LoadOldDirFile(folder);
  EXPECT_EQ(folder, deep);

  // A multiple selection returns the folder itself as the file name.
  SaveOldDirFile((dir_ + "run7").c_str(), 1);
  LoadOldDirFile(folder);
  EXPECT_EQ(folder, dir_ + "run7/");

  std::filesystem::remove(dir_ + "zerevori.ini");
  folder = "unchanged";
  LoadOldDirFile(folder);
  EXPECT_EQ(folder, "unchanged");
}

TEST_F(Prefs, ValuesBeyondWhatTheirSettingHoldsAreNamedAndBounded) {
  // 2147483647 threads would overflow the thread lists and 20000 would start 20000 threads;
  // a distance factor and a threshold of 1e300 would overflow when written back.
  Write("talvornparams.ini", "1\n2147483647\n0\n1\n0\n0\n0\n1e30\n1e300\n1\n1e300\n");
  hb().expectMessageBox("line 2: thread count", plat::IDOK);
  hb().expectMessageBox("line 8: pretty-curve points 1e+30 is out of range; 1000 is used", plat::IDOK);
  hb().expectMessageBox("line 9: distance factor", plat::IDOK);
  hb().expectMessageBox("line 11: time-stamp threshold", plat::IDOK);
  ASSERT_TRUE(LoadIniParams());
  EXPECT_EQ(iNUMBEROFTHREADS, MaxThreadCount());
  EXPECT_EQ(iNUMBEROFLAMMTHREADS, MaxThreadCount());
  EXPECT_GE(MaxThreadCount(), 4);
  EXPECT_EQ(PRETTYDIST, static_cast<float>(kMaxPrettyDist));
  EXPECT_EQ(TIMESTAMPTHRESHOLD, kMaxTimestampThreshold);
  // What is written back reads back to the same bounded values.
  const std::string out = FormatIniParams();
  EXPECT_EQ(NPRETTY, 1000);
  EXPECT_EQ(out, "1\n" + std::to_string(MaxThreadCount()) + "\n0\n1\n0\n0\n0\n1000\n1000000\n1\n99900000\n");
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}
