// Isotherm data files: the general table, the SPR competition file and the
// partial-concentration files; rows, dominant column, reversal, confidence block and grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "kit/filenumbers.h"

namespace {

IsoGridSettings Grid(int n = 50, double dist = 10, bool single = false) {
  IsoGridSettings s;
  s.nPretty = n;
  s.prettyDist = dist;
  s.singleCurve = single;
  return s;
}

std::vector<float> Of(const std::vector<float>& v) { return {v.begin() + 1, v.end()}; }

TEST(IsothermFile, TwoColumnsReadInRisingOrderWithALogGrid) {
  for (const char* text : {"1 0.5\n2 0.7\n4 0.9\n", "4 0.9\n2 0.7\n1 0.5\r\n"}) {
    IsothermFileData d;
    ASSERT_TRUE(LoadIsothermText(text, d, Grid())) << text;
    ASSERT_EQ(d.n, 3);
    EXPECT_EQ(Of(d.CA), (std::vector<float>{1e-6f, 2e-6f, 4e-6f}));
    EXPECT_EQ(Of(d.Signal), (std::vector<float>{0.5f, 0.7f, 0.9f}));
    EXPECT_EQ(Of(d.CB), std::vector<float>(3, 0.0f));
    EXPECT_EQ(d.Dominant(), 0);
    EXPECT_TRUE(d.ConfidenceLimitUp.empty());
    ASSERT_EQ(d.m, 50);
    EXPECT_NEAR(d.PrettyCA[1], 1e-7, 1e-12);
    EXPECT_NEAR(d.PrettyCA[50], 4e-5, 1e-10);
    const double ratio = d.PrettyCA[2] / d.PrettyCA[1];
    for (int k = 2; k <= 50; ++k) EXPECT_NEAR(d.PrettyCA[k] / d.PrettyCA[k - 1], ratio, 1e-4);
    for (int k = 1; k <= 50; ++k) EXPECT_EQ(d.PrettyCB[k] + d.PrettyCC[k] + d.PrettyCD[k], 0);
  }
}

// A last row without its line end was cut (its last number may be short of digits): every
// isotherm reader leaves it out and says so, as the scan reader does.
TEST(IsothermFile, CutLastRowIsLeftOutWithAWarning) {
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 0.5\n2 0.7\n4 0.9", d, Grid()));
  EXPECT_EQ(d.n, 2);
  EXPECT_NE(FileWarningsText().find("line 3: the last row has no line end"), std::string::npos)
      << FileWarningsText();
  IsothermFileData s;
  const std::string spr = "CALIBRATION\n0 0\n1 10\n2 20\nCOMPETITION_DATA\n1 5\n2 7\n3 8";
  ASSERT_TRUE(LoadSPRSurfCompIsothermText(spr, s, Grid()));
  EXPECT_EQ(s.n, 2);
  EXPECT_NE(FileWarningsText().find("line 8"), std::string::npos) << FileWarningsText();
}

// A concentration no solution can have (2e12 micromolar) is refused at its line, in every
// isotherm format, instead of loading as data.
TEST(IsothermFile, AbsurdConcentrationsAreRefusedAtTheirLine) {
  IsothermFileData d;
  EXPECT_FALSE(LoadIsothermText("1 0.5\n2e12 0.7\n4 0.9\n", d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
  EXPECT_NE(FileRefusalText().find("2e+12 is outside"), std::string::npos) << FileRefusalText();
  EXPECT_FALSE(LoadSPRSurfCompIsothermText(
      "CALIBRATION\n0 0\n1 10\nCOMPETITION_DATA\n1 5\n-3e9 7\n", d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 6);
  EXPECT_FALSE(LoadPConcIsothermText("PARTIAL CONCENTRATION ISOTHERM 1 1\n1 1\n1 0.5\n5e8 0.6\n", 1,
                                     1, 1, d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 4);
  // The largest sensible concentrations still load.
  EXPECT_TRUE(LoadIsothermText("1 0.5\n8e6 0.7\n", d, Grid()));
}

// A signal of 2.1e12 (or a confidence limit like it) loaded without a word; every isotherm
// format refuses it at its line, and large sensible signals (photon counts) still load.
TEST(IsothermFile, AbsurdSignalsAreRefusedAtTheirLine) {
  struct Case {
    std::function<bool(IsothermFileData&)> load;
    int line;
    const char* says;
  } cases[] = {
      {[](IsothermFileData& d) { return LoadIsothermText("1 0.5\n2 2.1e12\n4 0.9\n", d, Grid()); }, 2,
       "signal: 2.1e+12 is outside"},
      {[](IsothermFileData& d) {
         return LoadIsothermText("1 .5\n2 .7\n4 .9\nconfidence\n.4 .6\n.6 3e12\n.8 1\n", d, Grid());
       },
       6, "confidence limit: 3e+12 is outside"},
      {[](IsothermFileData& d) {
         return LoadSPRSurfCompIsothermText("CALIBRATION\n0 0\n1 10\nCOMPETITION_DATA\n1 5\n3 -7e11\n", d,
                                            Grid());
       },
       6, "signal: -7e+11 is outside"},
      {[](IsothermFileData& d) {
         return LoadSPRSurfCompIsothermText("CALIBRATION\n0 0\n1 3e10\nCOMPETITION_DATA\n1 5\n", d, Grid());
       },
       3, "signal: 3e+10 is outside"},
      {[](IsothermFileData& d) {
         return LoadSPRSurfCompIsothermText("CALIBRATION\n0 0\n2e8 10\nCOMPETITION_DATA\n1 5\n", d, Grid());
       },
       3, "concentration (micromolar): 2e+08 is outside"},
      {[](IsothermFileData& d) {
         return LoadPConcIsothermText("PARTIAL CONCENTRATION ISOTHERM 1 1\n1 1\n1 0.5\n5 6e10\n", 1, 1, 1,
                                      d, Grid());
       },
       4, "signal: 6e+10 is outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    IsothermFileData d;
    EXPECT_FALSE(c.load(d));
    EXPECT_EQ(CurrentFileReport().refusal.line, c.line);
    EXPECT_NE(FileRefusalText().find(c.says), std::string::npos) << FileRefusalText();
  }
  IsothermFileData d;
  EXPECT_TRUE(LoadIsothermText("1 0.5\n2 8e8\n", d, Grid()));
}

TEST(IsothermFile, DataEndAtTheFirstShortRow) {
  struct Case { const char* text; bool ok; int n; int columnsWithData; };
  const Case cases[] = {
      {"1 2\n2 3\n\n", true, 2, 1},
      {"1 2\n2 3\n\n3 4\n", true, 2, 1},            // an empty line ends the data
      {"1 2\n2 3\nnote\n3 4\n", true, 2, 1},        // so does a text line
      {"1 2\n2 3\nRate 2 (kHz)\n3 4\n", true, 2, 1},  // and one holding a number among words
      {"1 2\n2 3\n2 s rate\n3 4\n", true, 2, 1},   // or starting with one
      {"1 2 3\n2 3\n3 4 5\n", true, 1, 2},          // a row with fewer numbers
      {"1 2 3 4 5 6 7\n2 3 4 5 6 7 8\n", true, 2, 4},  // more than five count as five
      {"1\n2\n", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    IsothermFileData d;
    EXPECT_EQ(LoadIsothermText(c.text, d, Grid()), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(d.n, c.n) << c.text;
    EXPECT_EQ(d.CD[1] != 0, c.columnsWithData == 4) << c.text;
  }
}

TEST(IsothermFile, RefusesBadNumbersNamingTheLine) {
  IsothermFileData d;
  EXPECT_FALSE(LoadIsothermText("1 2\n2,5 3\n", d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
  EXPECT_FALSE(LoadIsothermText("1 2\n2 nan\n", d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
}

TEST(IsothermFile, ThreeColumnsDominantAndSegments) {
  // A changes on every row, B in runs: A dominant, one segment per run of B.
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 5 .1\n2 5 .2\n4 5 .3\n1 7 .4\n2 7 .5\n", d, Grid(10)));
  EXPECT_EQ(d.Dominant(), 0);
  ASSERT_EQ(d.m, 20);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_FLOAT_EQ(d.PrettyCB[k], 5e-6f);
    EXPECT_FLOAT_EQ(d.PrettyCB[10 + k], 7e-6f);
  }
  EXPECT_NEAR(d.PrettyCA[10], 4e-5, 1e-10);  // first run: 1..4 µM widened 10×
  // Equal change counts: the larger contrast wins; equal contrasts give B.
  ASSERT_TRUE(LoadIsothermText("1 10 1\n2 11 2\n", d, Grid()));
  EXPECT_EQ(d.Dominant(), 0);
  ASSERT_TRUE(LoadIsothermText("10 1 1\n11 2 2\n", d, Grid()));
  EXPECT_EQ(d.Dominant(), 1);
  ASSERT_TRUE(LoadIsothermText("1 2 1\n2 4 2\n", d, Grid()));
  EXPECT_EQ(d.Dominant(), 1);
}

TEST(IsothermFile, ConstantSumGivesThePartnerOnTheSeries) {
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 9 .1\n3 7 .2\n5 5 .3\n8 2 .4\n", d, Grid(20)));
  EXPECT_EQ(d.Dominant(), 0);
  ASSERT_EQ(d.m, 20);
  bool negative = false;
  for (int k = 1; k <= 20; ++k) {
    EXPECT_NEAR(d.PrettyCA[k] + d.PrettyCB[k], 10e-6, 1e-11);
    negative = negative || d.PrettyCB[k] < 0;
  }
  EXPECT_TRUE(negative);  // x beyond S
}

TEST(IsothermFile, SingleCurveInterpolatesPartnersOnTheDataLine) {
  // A and B rising, B's range small (linear mode): B follows the straight pieces.
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 10 .1\n2 12 .2\n4 13 .3\n", d, Grid(30, 1)));
  EXPECT_EQ(d.m, 30);
  EXPECT_FLOAT_EQ(d.PrettyCA[1], 1e-6f);
  EXPECT_FLOAT_EQ(d.PrettyCA[30], 4e-6f);
  for (int k = 1; k <= 30; ++k) {
    const double x = d.PrettyCA[k] * 1e6;
    const double b = x <= 2 ? 10 + 2 * (x - 1) : 12 + (x - 2) / 2;
    EXPECT_NEAR(d.PrettyCB[k] * 1e6, b, 1e-3) << k;
  }
}

TEST(IsothermFile, OneGridPointAndTheZeroRule) {
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 0.5\n2 0.7\n", d, Grid(1)));
  ASSERT_EQ(d.m, 1);
  EXPECT_FLOAT_EQ(d.PrettyCA[1], 1e-7f);
  EXPECT_FALSE(LoadIsothermText("0 0.5\n2 0.7\n", d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.what, kIsoZeroDominantText);
  EXPECT_TRUE(LoadIsothermText("1 0 0.5\n2 0 0.7\n", d, Grid()));  // zero partner
  EXPECT_EQ(d.Dominant(), 0);
}

TEST(IsothermFile, UndefinedContrastsRatiosAndLogarithmsGiveAFiniteGrid) {
  // A contrast with max + min = 0 or a ratio with min <= 0 never wins a tie-break; partners of
  // zero are joined linearly.
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("1 0 1 .1\n2 5 2 .2\n", d, Grid(5)));
  EXPECT_EQ(d.Dominant(), 0);
  ASSERT_EQ(d.m, 5);
  EXPECT_NEAR(d.PrettyCA[1], 1e-7, 1e-12);
  EXPECT_NEAR(d.PrettyCA[5], 2e-5, 1e-10);
  for (int k = 1; k <= 5; ++k)
    for (const std::vector<float>* v : {&d.PrettyCA, &d.PrettyCB, &d.PrettyCC, &d.PrettyCD})
      EXPECT_TRUE(std::isfinite((*v)[k])) << "point " << k;
}

// A concentration is 0 or more: a negative one (a sign or a column gone wrong) is refused at its
// line with its value, in every column and every reader of concentration tables.
TEST(IsothermFile, NegativeConcentrationsAreRefusedAtTheirLine) {
  struct Case { const char* text; int line; const char* value; };
  const Case cases[] = {
      {"1 -1 .1\n2 1 .2\n", 1, "-1"},
      {"-1 1 .1\n1 2 .2\n", 1, "-1"},
      {"1 .1\n-2 .2\n", 2, "-2"},
      {"1 5 .1\n2 3 .2\n4 -10 .3\n", 3, "-10"},
  };
  for (const Case& c : cases) {
    IsothermFileData d;
    EXPECT_FALSE(LoadIsothermText(c.text, d, Grid(5))) << c.text;
    EXPECT_EQ(CurrentFileReport().refusal.line, c.line) << c.text;
    EXPECT_EQ(CurrentFileReport().refusal.what,
              std::string("concentration (micromolar): ") + c.value + " is outside 0 to 1e+08")
        << c.text;
  }
  IsothermFileData d;
  EXPECT_FALSE(LoadPConcIsothermText("2 2\n1 -0.5 .3 .7\n2 1 .4 .6\n", 2, 2, 1, d, Grid()));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
  EXPECT_FALSE(LoadSPRSurfCompIsothermText(
      "CALIBRATION\n0.01 2\n0.1 15\nCOMPETITION_DATA\n1 0.1 55\n1 -0.3 48\n", d, Grid()));
  EXPECT_NE(CurrentFileReport().refusal.what.find("-0.3 is outside 0"), std::string::npos)
      << CurrentFileReport().refusal.what;
}

TEST(IsothermFile, ConfidenceBlock) {
  struct Case { const char* text; bool limits; };
  const Case cases[] = {
      {"1 .5\n2 .7\n4 .9\nconfidence\n.4 .6\n.6 .8\n.8 1\n", true},
      {"1 .5\n2 .7\n4 .9\nCONFIDENCE\n.4 .6\n.6 .8\n", false},
      {"1 .5\n2 .7\n4 .9\nCONFIDENCE\n.4 .6 1\n.6 .8\n.8 1\n", false},
      {"1 .5\n2 .7\n4 .9\nCONFIDENCE\n.4 .6\n.6 .8\n.8 1\n1 2\n", false},
  };
  for (const Case& c : cases) {
    IsothermFileData d;
    ASSERT_TRUE(LoadIsothermText(c.text, d, Grid())) << c.text;
    EXPECT_EQ(d.n, 3);
    EXPECT_EQ(!d.ConfidenceLimitUp.empty(), c.limits) << c.text;
  }
  // Reversed rows take their limits with them.
  IsothermFileData d;
  ASSERT_TRUE(LoadIsothermText("4 .9\n2 .7\n1 .5\nConfidence\n.8 1\n.6 .8\n.4 .6\n", d, Grid()));
  EXPECT_EQ(Of(d.ConfidenceLimitDown), (std::vector<float>{.4f, .6f, .8f}));
  EXPECT_EQ(Of(d.ConfidenceLimitUp), (std::vector<float>{.6f, .8f, 1.0f}));
}

const char* kSPR = "CALIBRATION\n0.1 5\n1 20\n10 40\nCOMPETITION_DATA\n1 0.5 30\n1 1 25\n1 2 20\n";

TEST(SPRCompetitionFile, ReadsCalibrationAndCompetition) {
  IsothermFileData d;
  ASSERT_TRUE(LoadSPRSurfCompIsothermText(kSPR, d, Grid()));
  EXPECT_EQ(d.calibNDAT, 3);
  EXPECT_EQ(Of(d.CalibAnalyteConc), (std::vector<float>{0.1f, 1, 10}));
  EXPECT_EQ(Of(d.CalibSignal), (std::vector<float>{5, 20, 40}));
  ASSERT_EQ(d.n, 3);
  EXPECT_EQ(Of(d.CA), std::vector<float>(3, 1e-6f));
  EXPECT_EQ(Of(d.CB), (std::vector<float>{0.5e-6f, 1e-6f, 2e-6f}));
  EXPECT_EQ(Of(d.Signal), (std::vector<float>{30, 25, 20}));
  EXPECT_EQ(d.Dominant(), 1);
  EXPECT_GT(d.m, 0);
  // Falling rows keep their order; five numbers are read as two columns.
  ASSERT_TRUE(LoadSPRSurfCompIsothermText(
      "CALIBRATION\n1 2\nCOMPETITION_DATA\n3 1 2 3 4\n2 5 6 7 8\n", d, Grid()));
  EXPECT_EQ(Of(d.CA), (std::vector<float>{3e-6f, 2e-6f}));
  EXPECT_EQ(Of(d.Signal), (std::vector<float>{1, 5}));
}

TEST(SPRCompetitionFile, Refusals) {
  struct Case { const char* text; const char* what; };
  const Case cases[] = {
      {"CALIBRATION\n0.1 5\n1 20\n10 20\nCOMPETITION_DATA\n1 2\n", nullptr},
      {"CALIBRATION\n0.1 5\n1 20\n10 18\nCOMPETITION_DATA\n1 2\n",
       "data in CALIBRATION section is not monotonically increasing"},
      {"CALIBRATION\n0.1 5 3\nCOMPETITION_DATA\n1 2\n",
       "wrong number of columns in CALIBRATION section"},
      {"calibration\n1 2\nCOMPETITION_DATA\n1 2\n", "did not find CALIBRATION header"},
      {"CALIBRATION\n1 2\nCOMPETITION\n1 2\n", "did not find COMPETITION_DATA header"},
      {"CALIBRATION\n1 2\nCOMPETITION_DATA\n", "no rows in COMPETITION_DATA section"},
  };
  for (const Case& c : cases) {
    IsothermFileData d;
    EXPECT_EQ(LoadSPRSurfCompIsothermText(c.text, d, Grid()), c.what == nullptr) << c.text;
    if (c.what) {
      EXPECT_EQ(CurrentFileReport().refusal.what, c.what);
    }
  }
  EXPECT_TRUE(IsSPRSurfCompIsothermText("xxRECALx"));
  EXPECT_FALSE(IsSPRSurfCompIsothermText("calibration\n"));
  EXPECT_FALSE(IsSPRSurfCompIsothermText("CAL"));
  EXPECT_FALSE(IsSPRSurfCompIsothermText(""));
}

TEST(PartialConcentrationFile, ProbesAndSpecies) {
  const std::string plain = "partial concentration isotherm 2 3\n10 5 0.1 0.2 0.3\n20 5 1 2 3\n";
  int c = 0, s = 0;
  ASSERT_TRUE(IsPConcIsothermText(plain, &c, &s));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(s, 3);
  EXPECT_FALSE(IsPConcIsothermGilbertText(plain, nullptr, nullptr));
  IsothermFileData d;
  ASSERT_TRUE(LoadPConcIsothermText(plain, 2, 3, 2, d, Grid()));
  ASSERT_EQ(d.n, 2);
  EXPECT_FLOAT_EQ(d.CA[1], 1e-5f);
  EXPECT_FLOAT_EQ(d.CB[1], 5e-6f);
  EXPECT_FLOAT_EQ(d.Signal[1], 0.2f);
  EXPECT_FLOAT_EQ(d.Signal[2], 2.0f);

  EXPECT_FALSE(IsPConcIsothermGilbertText("GILBERT PARTIAL CONCENTRATION ISOTHERM 2 3\n", &c, &s));
  EXPECT_FALSE(IsPConcIsothermText("GILBERT PARTIAL CONCENTRATION ISOTHERM 2 3\n", &c, &s));
  EXPECT_TRUE(IsPConcIsothermGilbertText("GILBERT PARTIAL CONCENTRATION ISOTHERM 2 2\n", &c, &s));
  EXPECT_FALSE(IsPConcIsothermText("GILBERT PARTIAL CONCENTRATION ISOTHERM 2 2\n", &c, &s));
  EXPECT_FALSE(IsPConcIsothermText("# comment\nPARTIAL CONCENTRATION ISOTHERM 2 3\n", &c, &s));
  EXPECT_FALSE(IsPConcIsothermText("PARTIAL CONCENTRATION ISOTHERM 0 3\n", &c, &s));

  // C + S = 11 is counted as 10 and refused; more than three components are refused.
  EXPECT_FALSE(LoadPConcIsothermText("x\n1 2 3 4 5 6 7 8 9 10 11\n", 3, 8, 1, d, Grid()));
  EXPECT_FALSE(LoadPConcIsothermText("x\n1 2 3 4 5\n", 4, 1, 1, d, Grid()));
  // Every species up to S is read by its position, also beyond four for one component.
  ASSERT_TRUE(LoadPConcIsothermText("x\n1 .1 .2 .3 .4 .5 .6\n2 1 2 3 4 5 6\n", 1, 6, 5, d, Grid()));
  EXPECT_EQ(Of(d.Signal), (std::vector<float>{.5f, 5}));
  EXPECT_FALSE(LoadPConcIsothermText("x\n1 .1 .2\n", 1, 2, 3, d, Grid()));
}

TEST(PartialConcentrationFile, DominantByContrastOnEqualChanges) {
  IsothermFileData d;
  ASSERT_TRUE(LoadPConcIsothermText("x\n1 10 .5\n100 11 .6\n", 2, 1, 1, d, Grid()));
  EXPECT_EQ(d.Dominant(), 0);
  ASSERT_TRUE(LoadPConcIsothermText("x\n10 1 .5\n11 100 .6\n", 2, 1, 1, d, Grid()));
  EXPECT_EQ(d.Dominant(), 1);
}

TEST(IsothermReaders, EveryPrefixReadsToADefinedResult) {
  const std::string files[] = {
      "4 1 .9\n2 1 .7\n1 1 .5\nCONFIDENCE\n.8 1\n.6 .8\n.4 .6\n",
      "1 2 3 4 5\n2 2 3 5 6\n3 2 4 6 7\n",
      kSPR,
      "PARTIAL CONCENTRATION ISOTHERM 2 2\n1 2 .1 .2\n2 2 .3 .4\nCONFIDENCE\n.1 .2\n.3 .4\n",
  };
  for (const std::string& f : files)
    for (size_t len = 0; len <= f.size(); ++len) {
      const std::string t = f.substr(0, len);
      IsothermFileData d;
      for (bool ok : {LoadIsothermText(t, d, Grid(7)), LoadSPRSurfCompIsothermText(t, d, Grid(7)),
                      LoadPConcIsothermText(t, 2, 2, 2, d, Grid(7))}) {
        if (!ok) continue;
        EXPECT_GE(d.n, 1);
        EXPECT_EQ(static_cast<int>(d.PrettyCA.size()), d.m + 1);
        for (int k = 1; k <= d.m; ++k) EXPECT_TRUE(std::isfinite(d.PrettyCB[k]));
      }
    }
}

}  // namespace

