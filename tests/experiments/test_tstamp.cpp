// The scan time-stamp check: recorded elapsed times against the files' modification times.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "experiments/tstamp.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"
#include "platform/sys/filetimes.h"
#include "shell/preferences.h"

namespace fs = std::filesystem;

namespace {

// Checks how an experiment weighs the recorded times of its scans against the modification times
// of their files, and when it warns. Build fills an experiment and writes matching files into a
// directory that SetUp makes and TearDown removes; a test then runs the check and reads the
// verdict, the factor and the headless message boxes. Experiments within one test share that
// directory and the names s1.ra1, s2.ra1 and so on, so each must be checked before the next Build.
class TimeStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run in parallel out of each other's files.
    dir_ = (fs::temp_directory_path() /
            ("talvorn_ts_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::create_directories(dir_);
    plat::headless::defaultBackend().clear();
    // The threshold is a global, so every test starts by setting it.
    TIMESTAMPTHRESHOLD = 1.005;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // n scans with recorded times spread evenly over `recorded` s and modification times over
  // `filespread` s; `marked` decides per scan (1-based) whether its comment carries "[T OK]".
  void Build(CExperiment& x, int n, double recorded, double filespread,
             const std::vector<bool>& marked = {}) {
    x.NFILES = n;
    // Scans count from 1 and slot 0 stays unused, hence n + 1 elements.
    x.pAllParams = new XLAPARAMETER[n + 1]();
    x.CTIMEORDER = ivector(1, n);
    x.ppDataFileNames = new char*[n + 1]();
    std::string list = "\"" + dir_ + "\" \"";
    for (int f = 1; f <= n; ++f) {
      x.CTIMEORDER[f] = f;
      std::string name = "s" + std::to_string(f) + ".ra1";
      x.ppDataFileNames[f] = new char[name.size() + 1];
      std::strcpy(x.ppDataFileNames[f], name.c_str());
      list += " " + name;
      x.pAllParams[f].RealTime = recorded * (f - 1) / (n - 1);
      bool m = !marked.empty() && marked[f - 1];
      std::strcpy(x.pAllParams[f].commentline, m ? "[T OK]scan" : "scan");
      std::string path = dir_ + "/" + name;
      // The temporary stream closes at the end of this statement, so no later write disturbs the
      // time stamp set below.
      std::ofstream(path) << "scan\n";
      // n must be at least 2, because the spacing divides by n - 1. The cast drops fractions: for
      // 10 scans over 3100 s the second file lies 344 s after the first, the last exactly 3100 s.
      int64_t t = 1600000000 + static_cast<int64_t>(filespread * (f - 1) / (n - 1));
      plat::FILETIME ft = plat::FileTimeFromUnix(t, 0);
      ASSERT_TRUE(plat::SetFileTimes(path, ft, ft, ft));
    }
    list += "\"";
    x.LoadFilenamesString = new char[list.size() + 1];
    std::strcpy(x.LoadFilenamesString, list.c_str());
  }
  std::string dir_;
};

TEST_F(TimeStampTest, FileSpreadAboveTheThresholdIsReported) {
  CExperiment x;
  Build(x, 10, 3000, 3100);
  double factor = 1.0;
  EXPECT_TRUE(x.CheckIsTimestampBad(nullptr, &factor));
  char text[32];
  std::snprintf(text, sizeof text, "%f", factor);
  EXPECT_STREQ(text, "1.033333");
  double *rec = nullptr, *fil = nullptr;
  // Starts as true so that the call has to clear it.
  bool err = true;
  EXPECT_NEAR(x.CheckElapsedTimesAgainstFileStamp(&err, &rec, &fil), 3100.0 / 3000.0, 1e-12);
  EXPECT_FALSE(err);
  EXPECT_DOUBLE_EQ(rec[1], 0.0);
  EXPECT_DOUBLE_EQ(fil[10], 3100.0);
  // The call hands over both 1-based arrays, and the caller frees them.
  free_dvector(rec, 1, 10);
  free_dvector(fil, 1, 10);
}

TEST_F(TimeStampTest, SmallSpreadIsNotReported) {
  CExperiment x;
  // 3010 / 3000 is about 1.0033, just under the threshold of 1.005.
  Build(x, 10, 3000, 3010);
  double factor = 1.0;
  EXPECT_FALSE(x.CheckIsTimestampBad(nullptr, &factor));
  EXPECT_DOUBLE_EQ(factor, 1.0);
}

TEST_F(TimeStampTest, MarkedScans) {
  CExperiment all;
  // The ratio would be 3, far over the threshold, so only the marks can explain the missing
  // report.
  Build(all, 4, 3000, 9000, {true, true, true, true});
  double factor = 1.0;
  EXPECT_FALSE(all.CheckIsTimestampBad(nullptr, &factor));  // never checked
  // First marked, one between unmarked: mixed marks.
  CExperiment mixed;
  // Equal spreads give a ratio of 1, so the bad verdict comes from the marks alone, and the factor
  // is 0 instead of a ratio.
  Build(mixed, 4, 3000, 3000, {true, false, true, true});
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("Error", plat::IDOK);
  EXPECT_TRUE(mixed.CheckIsTimestampBad(nullptr, &factor));
  EXPECT_DOUBLE_EQ(factor, 0.0);
  EXPECT_EQ(hb.transcript().back().text, "Attention: some scans time corrected, others not");
  // First unmarked, later ones marked: no mixed-marks message, the ratio decides.
  CExperiment late;
  Build(late, 4, 3000, 3300, {false, true, true, true});
  // Empties the transcript of the earlier message, without which the check for silence below would
  // fail.
  hb.clear();
  factor = 1.0;
  EXPECT_TRUE(late.CheckIsTimestampBad(nullptr, &factor));
  EXPECT_NEAR(factor, 1.1, 1e-9);
  EXPECT_TRUE(hb.transcript().empty());
}

TEST_F(TimeStampTest, NoVerdictWithoutInformation) {
  CExperiment x;
  Build(x, 3, 50, 50);  // recorded less than 60 s apart
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("CHECK TIME STAMP", plat::IDNO);
  double factor = 1.0;
  EXPECT_FALSE(x.CheckIsTimestampBad(nullptr, &factor));
  EXPECT_EQ(hb.transcript().back().text, "Attention: no time stamp information available");
  // A missing scan file: the open message, and no verdict.
  CExperiment y;
  // With all files present the ratio would be 3 and be reported.
  Build(y, 3, 3000, 9000);
  fs::remove(dir_ + "/s3.ra1");
  hb.clear();
  hb.expectMessageBox("Error", plat::IDOK);
  EXPECT_FALSE(y.CheckIsTimestampBad(nullptr, &factor));
  EXPECT_NE(hb.transcript().back().text.find("Attention: could not open " + dir_ + "/s3.ra1"),
            std::string::npos);
}

TEST_F(TimeStampTest, PathTableLeavesOutOneScan) {
  CExperiment x;
  Build(x, 3, 3000, 3000);
  // Leaving out scan 2 moves scan 3 up to entry 2. The table and its size are globals, not members
  // of x.
  x.MakeReducedLoadFileNameTable(2);
  ASSERT_EQ(iFileNamesTableSize, 2);
  EXPECT_EQ(std::string(ppLoadFileNamesTable[2]), dir_ + "/s3.ra1");
  x.DeleteLoadFileNameTable();
  EXPECT_EQ(ppLoadFileNamesTable, nullptr);
}

}  // namespace
