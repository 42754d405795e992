// Scan file reader and writers, checked against small files written by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "platform/sys/clocale.h"
#include "platform/sys/files.h"
#include "platform/sys/filetimes.h"

namespace fs = std::filesystem;

namespace {

struct Loaded {
  int ok = 0;
  int n = 0;
  XLAPARAMETER p{};
  bool tok = false;
  std::vector<float> r, a, third;
  bool hasThird = false;
};

Loaded Read(const std::string& text, bool wantThird = true, float resolution = 0.0f) {
  Loaded L;
  float *r = nullptr, *a = nullptr, *nn = nullptr;
  L.ok = LoadVUZText(text, &L.p, &L.n, &r, &a, wantThird ? &nn : nullptr, &L.tok, resolution);
  if (L.ok) {
    for (int i = 1; i <= L.n; ++i) {
      L.r.push_back(r[i]);
      L.a.push_back(a[i]);
      if (nn) L.third.push_back(nn[i]);
    }
    L.hasThird = nn != nullptr;
    free_vector(r, 1, L.n);
    free_vector(a, 1, L.n);
    if (nn) free_vector(nn, 1, L.n);
  }
  return L;
}

class ScanFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bDontLoadSpikes = true;
    SPIKE = 0.4f;
    FLUORESCENCESPIKE = 1000.0f;
    bSetnCols = false;
    iConstrainNCols = 2;
    dir_ = fs::temp_directory_path() /
           ("talvorn_xla_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

const char* kHeadR = "run 1 cell 2\nR 2 20.0 40000 3000 4.0e10 280 1\n";

// Row-count rules: a table of small files and the rows each must yield.
TEST_F(ScanFileTest, RowCountingTable) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<float> expectA;
  };
  const std::vector<Case> cases = {
      {"file ending with a line end keeps every row",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n6.2 0.7 0.01\n", {0.5f, 0.6f, 0.7f}},
      {"last row without a line end was cut and is not read",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n6.2 0.7 0.01", {0.5f, 0.6f}},
      {"CR LF line ends read like LF",
       "run\r\nR 2 20.0 40000 3000 4.0e10 280 1\r\n6.0 0.5 0.01\r\n6.1 0.6 0.01\r\n",
       {0.5f, 0.6f}},
      {"rows of radius 0 pad the end, at the line's start or indented",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n0 0 0\n   0.0000  0.00000e+00   0.00000e+00 \n",
       {0.5f, 0.6f}},
      {"a caption after the rows ends them, whatever its first letter",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\nRotor stopped\n", {0.5f, 0.6f}},
      {"a caption, then rows whose radii start again",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\nRotor stopped\n5.9 0.9 0.01\n", {0.5f, 0.6f}},
      {"a caption after the padding",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n0 0 0\nWavelength log\n280 0.9 0.01\n", {0.5f, 0.6f}},
      {"trailing blank lines add no phantom rows",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n\n\n", {0.5f, 0.6f}},
      {"an incomplete last row is not read",
       std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n6.2 0.7", {0.5f, 0.6f}},
      {"spacing and line breaks inside the parameter line do not matter",
       "c\nR 2\n 20.0 40000\n3000 4.0e10 280 1\n6.0 0.5 0.01\n6.1 0.6 0.01\n", {0.5f, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Loaded L = Read(c.text, false);
    ASSERT_EQ(L.ok, 1);
    ASSERT_EQ(L.n, static_cast<int>(c.expectA.size()));
    for (size_t i = 0; i < c.expectA.size(); ++i) EXPECT_FLOAT_EQ(L.a[i], c.expectA[i]);
  }
}

// A row of radius 0 followed by rows of data dropped them without a word (at the line's start)
// or refused the radius (indented): either way it is refused at that row, naming the row of
// data after it. A word before a row's numbers is a damaged row, not a caption that ends the
// rows, and is refused at its line too, inside the rows or after them (a scan holds no block
// after its rows: the caption a DLS file's count-rate block follows is refused here), and so is
// a line of words after which the scan's radii go on.
TEST_F(ScanFileTest, PaddingOrADamagedRowBeforeDataIsRefusedAtItsRow) {
  for (const char* row : {"abc 6.2 0.7 0.01", "abc 0.7 0.01"}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Read(std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n" + row + "\n6.3 0.9 0.01\n", false).ok, 0);
    EXPECT_NE(FileRefusalText().find("line 5: radius: \"abc\" is not a number"), std::string::npos)
        << FileRefusalText();
  }
  EXPECT_EQ(Read(std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\nCount Rate History 1 s (kHz)\n", false).ok, 0);
  EXPECT_NE(FileRefusalText().find("line 5: radius: \"Count\" is not a number"), std::string::npos)
      << FileRefusalText();
  // A line of words after which the radii go on rising dropped the rest of the scan without a word.
  EXPECT_EQ(Read(std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\nRotor stopped\n\n6.3 0.9 0.01\n", false).ok, 0);
  EXPECT_NE(FileRefusalText().find("line 5: radius: \"Rotor\" is not a number; the rows of the scan go on after it "
                                   "(line 7)"),
            std::string::npos)
      << FileRefusalText();
  for (const char* zeros : {"0 0 0", " 0.0000 0.00000e+00 0.00000e+00"}) {
    SCOPED_TRACE(zeros);
    Loaded L = Read(std::string(kHeadR) + "6.0 0.5 0.01\n6.1 0.6 0.01\n" + zeros + "\n6.3 0.9 0.01\n", false);
    EXPECT_EQ(L.ok, 0);
    EXPECT_NE(FileRefusalText().find("line 5: the row \"0 0 0\" ends the data, yet line 6 after it holds a row of "
                                     "data that would be dropped"),
              std::string::npos)
        << FileRefusalText();
  }
}

TEST_F(ScanFileTest, ParameterLineAndHeaderFields) {
  Loaded L = Read("my run [T OK] 5.9000 - meniscus\nW 3 20.7 42000 3600 5.2e10 280.5 4\n"
                  "6.0 0.5 0.01\n6.1 0.6 0.01\n");
  ASSERT_EQ(L.ok, 1);
  EXPECT_EQ(L.p.ScanType, 'W');
  EXPECT_EQ(L.p.cell, 3);
  EXPECT_FLOAT_EQ(L.p.Temperature, 20.7f);
  EXPECT_FLOAT_EQ(L.p.Omega, 42000.0f);
  EXPECT_DOUBLE_EQ(L.p.ElapsedSeconds, 3600.0);
  EXPECT_DOUBLE_EQ(L.p.RealTime, 3600.0);
  EXPECT_DOUBLE_EQ(L.p.OmSquareTime, 3600.0);
  EXPECT_DOUBLE_EQ(L.p.OmegaSquareT, 5.2e10);
  EXPECT_FLOAT_EQ(L.p.Wavelength, 280.5f);
  EXPECT_EQ(L.p.nAverages, 4);
  EXPECT_FLOAT_EQ(L.p.Meniscus, 5.9f);
  EXPECT_TRUE(L.p.bTimeCorrectionOK);
  EXPECT_TRUE(L.tok);
  EXPECT_TRUE(bIsAbsorbanceData);
  EXPECT_FALSE(bIsInterferenceData || bIsIntensityData || bIsFluorescenceData);
  EXPECT_EQ(L.p.nPoints, 2);
  EXPECT_TRUE(L.hasThird);  // averaged absorbance keeps its third column
}

TEST_F(ScanFileTest, CommentFilterAndMarkers) {
  // The filter stops at the first character outside its set; markers after it are not seen.
  Loaded L = Read("abc (x) [T OK]\nR 1 20 40000 3000 4e10 280 1\n6 1 0\n6.1 1 0\n");
  ASSERT_EQ(L.ok, 1);
  EXPECT_STREQ(L.p.commentline, "abc ");
  EXPECT_FALSE(L.p.bTimeCorrectionOK);
  std::string longc(150, 'x');
  Loaded M = Read(longc + "\nR 1 20 40000 3000 4e10 280 1\n6 1 0\n6.1 1 0\n");
  ASSERT_EQ(M.ok, 1);
  EXPECT_EQ(std::string(M.p.commentline), std::string(99, 'x'));
  EXPECT_FLOAT_EQ(M.p.Omega, 40000.0f);
  // The meniscus marker is searched in the whole file, not only in the kept comment.
  Loaded N = Read("a!b 6.1230 - meniscus\nR 1 20 40000 3000 4e10 280 1\n6 1 0\n6.1 1 0\n");
  ASSERT_EQ(N.ok, 1);
  EXPECT_FLOAT_EQ(N.p.Meniscus, 6.123f);
}

TEST_F(ScanFileTest, BytesCarryNoFileTimes) {
  XLAPARAMETER p;
  std::memset(static_cast<void*>(&p), 0xFF, sizeof p);  // whatever the caller's record held
  int n = 0;
  float *r = nullptr, *a = nullptr;
  ASSERT_EQ(LoadVUZText("c\nR 1 20 40000 3000 4e10 280 1\n6 1 0\n6.1 1 0\n", &p, &n, &r, &a,
                        nullptr, nullptr, 0),
            1);
  EXPECT_EQ(p.couldreadftime, 0);  // a copy written from this record keeps its own times
  EXPECT_EQ(p.filetimestamp3.dwHighDateTime, 0u);
  free_vector(r, 1, n);
  free_vector(a, 1, n);
}

TEST_F(ScanFileTest, RefusedFiles) {
  float *r = nullptr, *a = nullptr;
  XLAPARAMETER p;
  int n = 0;
  EXPECT_EQ(LoadVUZText("", &p, &n, &r, &a, nullptr, nullptr, 0), 0);
  EXPECT_EQ(LoadVUZText("c\nX 1 20 40000 3000 4e10 280 1\n6 1 0\n", &p, &n, &r, &a, nullptr,
                        nullptr, 0),
            0);
  EXPECT_EQ(LoadVUZText("only a comment", &p, &n, &r, &a, nullptr, nullptr, 0), 0);
  EXPECT_EQ(LoadVUZFile((dir_ / "missing.ra1").c_str(), &p, &n, &r, &a, nullptr, nullptr, 0), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(a, nullptr);
}

TEST_F(ScanFileTest, SpikeFilter) {
  const std::string head = "c\nR 1 20 40000 3000 4e10 280 1\n";
  const std::string body = "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 1.5 0\n6.4 0.5 0\n6.5 0.5 0\n";
  Loaded L = Read(head + body, false);
  ASSERT_EQ(L.ok, 1);
  ASSERT_EQ(L.n, 5);
  EXPECT_FLOAT_EQ(L.r[3], 6.4f);  // the spike at 6.3 is gone, 6.4 moved into its place
  // A dropped row is said at its line with its radius and value, above or below the rows beside it.
  EXPECT_NE(FileWarningsText().find("line 6: the row at radius 6.3000 cm, signal (absorbance) 1.5, jumps 1 and 1 "
                                    "from the rows beside it (0.5 and 0.5), more than the spike limit 0.4: dropped"),
            std::string::npos) << FileWarningsText();
  for (const char* od : {"-2", "3"}) {
    ASSERT_EQ(Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 " + od + " 0\n6.4 0.5 0\n", false).n, 4);
    EXPECT_NE(FileWarningsText().find(std::string("the row at radius 6.3000 cm, signal (absorbance) ") + od),
              std::string::npos) << FileWarningsText();
  }
  // Four spikes: three named, the fourth counted.
  Loaded F = Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 2 0\n6.4 0.5 0\n6.5 2 0\n6.6 0.5 0\n6.7 2 0\n"
                         "6.8 0.5 0\n6.9 2 0\n7.0 0.5 0\n", false);
  EXPECT_EQ(F.n, 7);
  EXPECT_NE(FileWarningsText().find("4 rows were dropped as spikes (3 named above)"), std::string::npos)
      << FileWarningsText();
  bDontLoadSpikes = false;
  EXPECT_EQ(Read(head + body, false).n, 6);
  bDontLoadSpikes = true;
  // Rows 1 and 2 are never judged.
  Loaded M = Read(head + "6.0 0.5 0\n6.1 1.5 0\n6.2 0.5 0\n6.3 0.5 0\n", false);
  EXPECT_EQ(M.n, 4);
  // A jump equal to the threshold is no spike (strict comparison).
  Loaded E = Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 0.75 0\n6.4 0.5 0\n", false);
  EXPECT_EQ(E.n, 5);
  // The last row is never judged against a row beyond the data.
  Loaded T = Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 0.5 0\n6.4 1.2 0\n", false);
  ASSERT_EQ(T.n, 5);
  EXPECT_FLOAT_EQ(T.a[4], 1.2f);
  // Large steps the same way are no spike: a steep rise keeps all its rows.
  Loaded S = Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 1.0 0\n6.4 1.6 0\n6.5 2.3 0\n"
                         "6.6 2.4 0\n", false);
  ASSERT_EQ(S.n, 7);
  EXPECT_FLOAT_EQ(S.a[4], 1.6f);
  EXPECT_EQ(FileWarningsText(), "");
  // Interference scans have no spike filter.
  Loaded P = Read("c\nP 1 20 40000 3000 4e10 660 1\n6.0 0.5\n6.1 0.5\n6.2 0.5\n6.3 3.5\n"
                  "6.4 0.5\n");
  EXPECT_EQ(P.n, 5);
}

// Spikes side by side hide each other from a filter that compares a row with the rows beside
// it: up to three rows that all jump more than the limit away from the rows around them, the same
// way, and back are dropped, each said at its line; four rows, a rise that stays, or a peak that
// comes back by less than the limit on one side are kept, unsaid, as are rows beside the first
// two rows of the scan (never judged).
TEST_F(ScanFileTest, SpikesSideBySideAreDroppedAndSaid) {
  const std::string head = "c\nR 1 20 40000 3000 4e10 280 1\n";
  struct Case {
    const char* what;
    std::vector<double> rows;  // absorbance at 6.0, 6.1, ...
    int kept;
    std::vector<const char*> said;  // none: no warning
  } cases[] = {
      {"two at 3 OD", {0.5, 0.5, 0.5, 3, 3, 0.5, 0.5}, 5,
       {"line 6: the row at radius 6.3000 cm, signal (absorbance) 3, jumps 2.5 and 2.5 from the rows around the 2 "
        "rows side by side it is one of (0.5 and 0.5), more than the spike limit 0.4: dropped as a spike",
        "line 7: the row at radius 6.4000 cm"}},
      {"two at -2 OD", {0.5, 0.5, 0.5, -2, -2, 0.5, 0.5}, 5, {"6.3000 cm, signal (absorbance) -2", "6.4000 cm"}},
      {"two at 3 and 2 OD", {0.5, 0.5, 0.5, 3, 2, 0.5, 0.5}, 5, {"6.3000 cm, signal (absorbance) 3", "6.4000 cm, signal (absorbance) 2"}},
      {"three at 3 OD", {0.5, 0.5, 0.5, 3, 3, 3, 0.5, 0.5}, 5, {"6.3000 cm", "6.4000 cm", "6.5000 cm, signal (absorbance) 3, "
                                                                "jumps 2.5 and 2.5 from the rows around the 3 rows"}},
      {"+3 beside -2", {0.5, 0.5, 0.5, 3, -2, 0.5, 0.5}, 5, {"6.3000 cm, signal (absorbance) 3, jumps 2.5 and 5 from the rows beside it", "6.4000 cm, signal (absorbance) -2"}},
      {"two pairs two rows apart", {0.5, 0.5, 0.5, 3, 3, 0.5, 0.5, 3, 3, 0.5, 0.5}, 7, {"6.3000 cm", "6.4000 cm", "6.7000 cm"}},
      {"four at 3 OD", {0.5, 0.5, 0.5, 3, 3, 3, 3, 0.5, 0.5}, 9, {}},
      {"a rise that stays", {0.5, 0.5, 0.5, 3, 3, 3.1, 3.2}, 7, {}},
      {"a peak back by less than the limit", {0.5, 0.5, 0.5, 1.0, 1.0, 0.7, 0.7}, 7, {}},
      {"two at the scan's second and third rows", {0.5, 3, 3, 0.5, 0.5, 0.5}, 6, {}},
      {"two at the scan's last rows", {0.5, 0.5, 0.5, 0.5, 3, 3}, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body;
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      body += plat::CFormat("%.1f %g 0\n", 6.0 + 0.1 * static_cast<double>(i), c.rows[i]);
    Loaded L = Read(head + body, false);
    ASSERT_EQ(L.ok, 1);
    EXPECT_EQ(L.n, c.kept);
    if (c.said.empty()) EXPECT_EQ(FileWarningsText(), "");
    for (const char* w : c.said) EXPECT_NE(FileWarningsText().find(w), std::string::npos) << FileWarningsText();
    for (float a : L.a) EXPECT_LT(std::fabs(a - 0.5f), c.said.empty() ? 10.0f : 0.01f);  // only 0.5 OD left where spikes went
  }
  bDontLoadSpikes = false;
  EXPECT_EQ(Read(head + "6.0 0.5 0\n6.1 0.5 0\n6.2 0.5 0\n6.3 3 0\n6.4 3 0\n6.5 0.5 0\n", false).n, 6);
}

TEST_F(ScanFileTest, RowFormsByScanKind) {
  // Interference: two values per row.
  Loaded P = Read("c\nP 1 20 40000 3000 4e10 660 1\n6.0 1.5\n6.1 2.5\n6.2 3.5\n");
  ASSERT_EQ(P.ok, 1);
  EXPECT_EQ(P.n, 3);
  EXPECT_FALSE(P.hasThird);
  EXPECT_FLOAT_EQ(P.a[2], 3.5f);
  EXPECT_TRUE(bIsInterferenceData);
  // Intensity: three values, all kept.
  Loaded I = Read("c\nI 1 20 40000 3000 4e10 280 1\n6.0 100 200\n6.1 110 210\n");
  ASSERT_EQ(I.ok, 1);
  ASSERT_TRUE(I.hasThird);
  EXPECT_FLOAT_EQ(I.third[1], 210.0f);
  EXPECT_TRUE(bIsIntensityData);
  // Absorbance with one reading: the third column is dropped and trailing radius-0 rows go.
  Loaded R1 = Read("c\nR 1 20 40000 3000 4e10 280 1\n6.0 0.5 0.1\n6.1 0.6 0.1\n0 0 0.1\n");
  ASSERT_EQ(R1.ok, 1);
  EXPECT_EQ(R1.n, 2);
  EXPECT_FALSE(R1.hasThird);
  // A file with only radius-0 rows has no data.
  EXPECT_EQ(Read("c\nR 1 20 40000 3000 4e10 280 1\n 0 0 0\n 0 0 0\n").ok, 0);
  // Fixed column count: the third and fourth values are read and dropped.
  bSetnCols = true;
  iConstrainNCols = 4;
  Loaded F = Read("c\nR 1 20 40000 3000 4e10 280 1\n6.0 0.5 9 9\n6.1 0.6 9 9\n");
  ASSERT_EQ(F.n, 2);
  EXPECT_FLOAT_EQ(F.a[1], 0.6f);
  EXPECT_FALSE(F.hasThird);
}

TEST_F(ScanFileTest, FluorescenceScan) {
  Loaded L = Read("scan Voltage: 12.5 Gain: 3 Range: 2\nF 1 20 40000 3000 4e10 488 1\n"
                  "6.0 100 0\n6.1 100 0\n6.2 100 0\n6.3 900 0\n6.4 100 0\n");
  ASSERT_EQ(L.ok, 1);
  EXPECT_EQ(L.n, 5);  // a jump of 800 is below the fluorescence threshold 1000
  EXPECT_TRUE(L.p.isfluorescence);
  EXPECT_TRUE(L.p.bTimeCorrectionOK);
  EXPECT_FALSE(L.tok);  // no marker in the comment line
  EXPECT_FLOAT_EQ(L.p.voltage, 12.5f);
  EXPECT_EQ(L.p.gain, 3);
  EXPECT_EQ(L.p.range, 2);
  EXPECT_TRUE(bIsFluorescenceData);
  EXPECT_TRUE(bIsAbsorbanceData);
}

TEST_F(ScanFileTest, AccelerationEstimate) {
  // ω²t = 2/3 ω² t_max gives an acceleration phase of half the elapsed time.
  const double rpm = 40000, T = 3000;
  const double w = 2 * M_PI * rpm / 60;
  std::string head = "c\nR 1 20 40000 3000 ";
  char w2t[64];
  std::snprintf(w2t, sizeof w2t, "%.10e", 2.0 / 3.0 * w * w * T);
  Loaded L = Read(head + w2t + " 280 1\n6 1 0\n6.1 1 0\n");
  ASSERT_EQ(L.ok, 1);
  EXPECT_NEAR(L.p.AccelerationTime, T / 2, 1e-3);
  EXPECT_NEAR(L.p.Accelerationdwdt, rpm / (T / 2), 1e-3);
  // ω²t at least ω² t: no acceleration phase.
  std::snprintf(w2t, sizeof w2t, "%.10e", w * w * T * 1.01);
  Loaded M = Read(head + w2t + " 280 1\n6 1 0\n6.1 1 0\n");
  EXPECT_LE(M.p.AccelerationTime, 0.0);
  EXPECT_DOUBLE_EQ(M.p.Accelerationdwdt, 1000000.0);
  // Rotor speed 0: a defined, finite result.
  Loaded Z = Read("c\nR 1 20 0 3000 4e10 280 1\n6 1 0\n6.1 1 0\n");
  EXPECT_TRUE(std::isfinite(Z.p.AccelerationTime));
  EXPECT_DOUBLE_EQ(Z.p.Accelerationdwdt, 1000000.0);
}

TEST_F(ScanFileTest, MergingCloseRadii) {
  Loaded L = Read("c\nP 1 20 40000 3000 4e10 660 1\n6.000 1\n6.0005 3\n6.010 5\n6.020 7\n", true,
                  0.002f);
  ASSERT_EQ(L.ok, 1);
  ASSERT_EQ(L.n, 3);
  EXPECT_NEAR(L.r[0], 6.00025f, 1e-6);
  EXPECT_FLOAT_EQ(L.a[0], 2.0f);
}

TEST_F(ScanFileTest, WriterRoundTripKeepsRowsMarksAndTimes) {
  const std::string src = (dir_ / "src.ra1").string();
  {
    std::ofstream o(src);
    o << "original scan\nR 2 20.0 40000 3000 4.0000e+10 280 1\n";
    for (int i = 0; i < 20; ++i) o << 6.0 + 0.01 * i << " " << 0.5 + 0.001 * i << " 0.01\n";
  }
  // Give the source a known modification time, as an instrument file would have.
  plat::FILETIME c, at, wt;
  ASSERT_TRUE(plat::GetFileTimes(src, &c, &at, &wt));
  plat::FILETIME past = plat::FileTimeFromUnix(1500000000, 0);
  ASSERT_TRUE(plat::SetFileTimes(src, c, past, past));

  XLAPARAMETER p;
  int n = 0;
  float *r = nullptr, *a = nullptr, *nn = nullptr;
  ASSERT_EQ(LoadVUZFile(src.c_str(), &p, &n, &r, &a, &nn, nullptr, 0), 1);
  ASSERT_EQ(p.couldreadftime, 1);
  EXPECT_FALSE(p.bTimeCorrectionOK);
  const std::string out = (dir_ / "out.ra1").string();
  ASSERT_TRUE(SaveCurveInVUZFormat(out.c_str(), n, r, a, nullptr, nullptr, false, &p));

  std::string text;
  ASSERT_TRUE(plat::ReadFile(out, text));
  EXPECT_EQ(text.rfind("[T OK]original scan\nR 2 20.0 40000 3000 4.0000e+10 280 1\n", 0), 0u);

  XLAPARAMETER q;
  int m = 0;
  float *r2 = nullptr, *a2 = nullptr, *n2 = nullptr;
  ASSERT_EQ(LoadVUZFile(out.c_str(), &q, &m, &r2, &a2, &n2, nullptr, 0), 1);
  ASSERT_EQ(m, n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(r2[i], r[i], 1e-4);
    EXPECT_NEAR(a2[i], a[i], 1e-5 * std::fabs(a[i]));
  }
  EXPECT_TRUE(q.bTimeCorrectionOK);
  EXPECT_DOUBLE_EQ(q.RealTime, p.RealTime);
  EXPECT_NEAR(q.OmegaSquareT, p.OmegaSquareT, 1e-4 * p.OmegaSquareT);
  int64_t secs = 0;
  ASSERT_TRUE(plat::GetModificationSeconds(out, &secs));
  EXPECT_EQ(secs, 1500000000);

  // A comment that already holds a marker is written as it is.
  ASSERT_TRUE(SaveCurveInVUZFormat(out.c_str(), n, r, a, nullptr, "[TIMESTAMP CORRECTED] x", false,
                                   &p));
  ASSERT_TRUE(plat::ReadFile(out, text));
  EXPECT_EQ(text.rfind("[TIMESTAMP CORRECTED] x\n", 0), 0u);

  free_vector(r, 1, n);
  free_vector(a, 1, n);
  free_vector(r2, 1, m);
  free_vector(a2, 1, m);
}

TEST_F(ScanFileTest, WriterForms) {
  float r[] = {0, 6.0f, 6.1f}, a[] = {0, 1.25f, 2.5f}, nn[] = {0, 0.1f, 0.2f};
  std::string t = FormatVUZFile("c", 2, r, a, nullptr, 'P', 1, 20.0f, 40000, 3000, 4e10f, 660,
                                false, 1);
  EXPECT_EQ(t, "c\nP 1 20.0 40000 3000 4.0000e+10 660 1\n   6.0000  1.25000e+00 \n"
               "   6.1000  2.50000e+00 \n");
  t = FormatVUZFile("c", 1, r, a, nn, 'W', 1, 20.0f, 40000, 3000, 4e10f, 280.5f, true, 2);
  EXPECT_EQ(t, "c\nW 1 20.0 40000 3000 4.0000e+10 280.500 2\n   6.0000  1.25000e+00   1.00000e-01 \n");
  t = FormatVUZFile("c", 1, r, a, nullptr, 'R', 1, 20.0f, 40000, 3000, 4e10f, 280, false, 1);
  EXPECT_EQ(t, "c\nR 1 20.0 40000 3000 4.0000e+10 280 1\n   6.0000  1.25000e+00   0.00000e+00 \n");
}

TEST_F(ScanFileTest, WriterReportsFailure) {
  float r[] = {0, 6.0f}, a[] = {0, 1.0f};
  XLAPARAMETER p{};
  p.ScanType = 'R';
  const std::string bad = (dir_ / "no" / "such" / "dir" / "x.ra1").string();
  EXPECT_FALSE(SaveCurveInVUZFormat(bad.c_str(), 1, r, a, nullptr, "c", false, &p));
  EXPECT_FALSE(fs::exists(bad));
}

TEST_F(ScanFileTest, Fingerprint) {
  CSVDataFingerPrint fp;
  XLAPARAMETER pars[3]{};
  pars[1].ScanType = 'R';
  pars[1].Omega = 40000;
  int nd[3] = {0, 10, 8};
  float d1[11], d2[9];
  for (int i = 0; i <= 10; ++i) d1[i] = 0.1f * i;
  for (int i = 0; i <= 8; ++i) d2[i] = 0.2f * i;
  float* pa[3] = {nullptr, d1, d2};
  EXPECT_FALSE(fp.ComparesWith(2, pars, nd, pa));  // never loaded
  fp.LoadDataInfo(2, pars, nd, pa);
  EXPECT_EQ(fp.irefdatapoint, 4);
  EXPECT_TRUE(fp.ComparesWith(2, pars, nd, pa));
  d2[4] += 0.01f;
  EXPECT_FALSE(fp.ComparesWith(2, pars, nd, pa));
  d2[4] -= 0.01f;
  pars[1].Omega = 42000;
  EXPECT_FALSE(fp.ComparesWith(2, pars, nd, pa));
}

}  // namespace
