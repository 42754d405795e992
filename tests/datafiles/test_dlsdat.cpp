// DLS correlation files: reader, writer and the g1 / g2 − 1 conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"

namespace fs = std::filesystem;

namespace {

struct Dls {
  int ok = 0, n = 0;
  DLSPARAMETER p{};
  std::vector<float> ct, acc;
};

Dls Read(const std::string& text, bool intensity) {
  Dls d;
  float *ct = nullptr, *acc = nullptr;
  d.ok = LoadDLSText(text, &d.p, &d.n, &ct, &acc, intensity);
  if (d.ok) {
    d.ct.assign(ct + 1, ct + d.n + 1);
    d.acc.assign(acc + 1, acc + d.n + 1);
    free_vector(ct, 1, d.n);
    free_vector(acc, 1, d.n);
  }
  return d;
}

TEST(DLSFile, ReadsHeaderAndEveryCompleteRow) {
  Dls d = Read("sample #1\nC 20.7 120 150.25 1.33 0.01 90 6.328e-5\n"
               "1e-6 1.8\n1e-5 1.5\n1e-4 1.2\n",
               true);
  ASSERT_EQ(d.ok, 1);
  EXPECT_STREQ(d.p.commentline, "sample #1");
  EXPECT_FLOAT_EQ(d.p.Temperature, 20.0f);  // whole degrees
  EXPECT_DOUBLE_EQ(d.p.ElapsedSeconds, 120.0);
  EXPECT_FLOAT_EQ(d.p.ScatteringAngle, 90.0f);
  EXPECT_FLOAT_EQ(d.p.Wavelength, 6.328e-5f);
  ASSERT_EQ(d.n, 3);
  EXPECT_NEAR(d.acc[0], 0.8f, 1e-6);  // letter C: g2 → g2 − 1
  EXPECT_NEAR(d.acc[1], 0.5f, 1e-6);
  EXPECT_NEAR(d.acc[2], 0.2f, 1e-6);
  EXPECT_FLOAT_EQ(d.ct[0], -6.0f);
  EXPECT_FALSE(d.p.IsFieldACF);
  EXPECT_TRUE(bIsDLSData);
  // Without a final line end the last row was cut: it is not read, and the read warns.
  EXPECT_EQ(Read("x\nA 20 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n1e-5 0.4", true).n, 1);
  ASSERT_EQ(CurrentFileReport().warnings.size(), 1u);
  EXPECT_EQ(CurrentFileReport().warnings[0].line, 4);
}

TEST(DLSFile, FieldAndIntensityConversions) {
  Dls d = Read("x\nA 20 0 1 1.33 0.01 90 1e-5\n1e-6 0.64\n1e-5 -0.04\n1e-4 0\n", false);
  ASSERT_EQ(d.ok, 1);
  ASSERT_EQ(d.n, 3);
  EXPECT_TRUE(d.p.IsFieldACF);
  EXPECT_NEAR(d.acc[0], 0.8f, 1e-6);
  EXPECT_NEAR(d.acc[1], -0.2f, 1e-6);
  EXPECT_FLOAT_EQ(d.acc[2], 0.0f);
  float v[4] = {0, d.acc[0], d.acc[1], d.acc[2]};
  EXPECT_FALSE(ConvertIntensityToField(3, v, &d.p));  // already g1: nothing changes
  EXPECT_NEAR(v[1], 0.8f, 1e-6);
  EXPECT_TRUE(ConvertFieldToIntensity(3, v, &d.p));
  EXPECT_NEAR(v[1], 0.64f, 1e-6);
  EXPECT_NEAR(v[2], -0.04f, 1e-6);
  EXPECT_FALSE(d.p.IsFieldACF);
}

TEST(DLSFile, RefusedInput) {
  EXPECT_EQ(Read("", true).ok, 0);
  EXPECT_EQ(Read("x\nB 20 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n", true).ok, 0);
  EXPECT_EQ(Read("x\nA 20 0 1 1.33 0.01 90 1e-5\n0 0.5\n1e-5 0.4\n", true).ok, 0);  // lag 0
  // A long comment is cut at 99 characters and the parameter line is still read.
  Dls d = Read(std::string(120, 'c') + "\nA 25 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n", true);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(std::string(d.p.commentline).size(), 99u);
  EXPECT_FLOAT_EQ(d.p.Temperature, 25.0f);
}

// Rows of zeros pad a correlator's unused channels at the end of a file and end its data there;
// rows of data after a row of zeros would be dropped, so the file is refused at that row.
TEST(DLSFile, RowsOfZerosEndTheDataOnlyWhereNoDataFollow) {
  const std::string head = "x\nA 20 0 1 1.33 0.01 90 6.33e-7\n";
  const std::string rows = "1e-6 0.9\n1e-5 0.6\n1e-4 0.1\n";
  struct Case {
    const char* what;
    std::string text;
    int n;              // rows read; 0: refused
    int line = 0;       // the line the refusal names
    int laterLine = 0;  // the row of data it names
  } cases[] = {
      {"padding at the end", head + rows + "0 0\n0 0\n", 3},
      {"padding as the writer indents it", head + rows + "   0.00000e+00  0.00000e+00 \n", 3},
      {"padding, then a blank line", head + rows + "0 0\n\n", 3},
      {"a row of zeros inside the data", head + "1e-6 0.9\n0 0\n1e-5 0.6\n1e-4 0.1\n", 0, 4, 5},
      {"an indented row of zeros inside", head + "1e-6 0.9\n 0 0\n1e-5 0.6\n", 0, 4, 5},
      {"data after padding and a blank line", head + rows + "0 0\n\n2e-4 0.05\n", 0, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dls d = Read(c.text, true);
    EXPECT_EQ(d.n, c.n);
    const FileReadReport& r = CurrentFileReport();
    EXPECT_TRUE(r.warnings.empty());
    if (c.n > 0) {
      EXPECT_EQ(d.ok, 1);
      continue;
    }
    EXPECT_EQ(d.ok, 0);
    ASSERT_TRUE(r.refused);
    EXPECT_EQ(r.refusal.line, c.line);
    EXPECT_NE(r.refusal.what.find("line " + std::to_string(c.laterLine) + " after it holds a row of data"),
              std::string::npos)
        << r.refusal.what;
  }
}

// The rows end at the first line that is not a row of numbers where the correlation stops,
// whatever the line's first letter and whether it holds numbers among its words: an
// instrument's count-rate block under its caption is read past, before or after padding, and
// the padding rule looks only as far as the rows go. A line that begins as a row does (lag and
// correlation start like numbers) but is not one, or any line after which the correlation goes
// on, is refused at its line.
TEST(DLSFile, RowsEndAtTheFirstLineThatIsNotARowOfNumbers) {
  const std::string head = "x\nA 20 0 1 1.33 0.01 90 6.33e-7\n";
  const std::string rows = "1e-6 0.9\n1e-5 0.6\n1e-4 0.1\n";  // lines 3 to 5
  const std::string rates = "0.5 312.4\n1.5 309.8\n2.5 311.0\n";
  struct Case {
    const char* what;
    std::string text;
    int n;                // rows read; 0: refused
    const char* said{};  // the refusal, from its line
  } cases[] = {
      {"padding, a caption, then count rates", head + rows + "0 0\n0 0\nCount Rate History (kHz)\n" + rates, 3},
      {"padding, another caption, then count rates", head + rows + "0 0\n0 0\nRate History (kHz)\n" + rates, 3},
      {"a caption and count rates without padding", head + rows + "Count Rate History (kHz)\n" + rates, 3},
      {"captions that start with the parameter line's letters",
       head + rows + "A\n" + rates + "Correlation 2\n" + rows, 3},
      {"a caption, then a row of zeros in the next block", head + rows + "Count Rate History\n0 0\n" + rates, 3},
      {"a caption after the last row, its lags from 0, rates within a correlation's range",
       head + rows + "Count Rate History 1 s (MHz)\n0 0.31\n1 0.32\n", 3},
      {"a caption after the last row, rates in a block that is not a correlation",
       head + rows + "Count Rate History 1 s (kHz)\n0.5 312.4\n", 3},
      {"a caption after a row that starts with a lag, under another caption",
       head + rows + "Count Rate 1 s (kHz)\nTime (s) Rate (kHz)\n0.5 312.4\n", 3},
      {"a second correlation under a caption holding numbers", head + rows + "Run 2 of 3\n" + rows, 3},
      {"rows that start with a point or a sign", head + ".000001 0.9\n+1e-5 0.6\n1e-4 -0.01\n", 3},
      {"a row of zeros, then padding, then a caption", head + rows + "0 0\nCount Rate History\n", 3},
      {"a row of zeros before data, the caption after them", head + "1e-6 0.9\n0 0\n1e-5 0.6\nCount Rate History\n" + rates, 0,
       "line 4: the row \"0 0\" ends the data, yet line 5 after it holds a row of data that would be dropped"},
      {"three numbers in a row", head + "1e-6 0.9 0.01\n1e-5 0.6 0.01\n", 0,
       "line 3: the line holds 3 numbers where a row holds two, a lag time and a correlation"},
      {"one number in a row", head + rows + "2e-4\n", 0, "line 6: the line holds 1 number where a row holds two"},
      {"a correlation glued to a word", head + "1e-6 0.9\n1e-5 0.6kHz\n", 0,
       "line 4: correlation: \"0.6kHz\" is not a number"},
      {"a lag replaced by a word", head + "1e-6 0.9\nabc 0.6\n1e-4 0.1\n", 0,
       "line 4: lag time: \"abc\" is not a number; the rows of the correlation go on after it (line 5)"},
      {"a word before a row inside the rows", head + "1e-6 0.9\nabc 1e-5 0.6\n1e-4 0.1\n", 0,
       "line 4: lag time: \"abc\" is not a number; the rows of the correlation go on after it (line 5)"},
      {"a line of words inside the rows", head + "1e-6 0.9\n1e-5 0.6\nmarker\n1e-4 0.1\n", 0,
       "line 5: lag time: \"marker\" is not a number; the rows of the correlation go on after it (line 6)"},
      {"words with a number inside the rows", head + "1e-6 0.9\nRate 2 (kHz)\n1e-5 0.6\n", 0,
       "line 4: lag time: \"Rate\" is not a number; the rows of the correlation go on after it (line 5)"},
      {"two damaged rows, then the rows go on", head + "1e-6 0.9\nabc 0.6\nxyz 0.5\n1e-4 0.1\n", 0,
       "line 4: lag time: \"abc\" is not a number; the rows of the correlation go on after it (line 6)"},
      {"a damaged first row", head + "abc 0.9\n1e-5 0.6\n", 0,
       "line 3: lag time: \"abc\" is not a number; the rows of the correlation go on after it (line 4)"},
      {"a damaged last row before padding", head + "1e-6 0.9\n1e-5 0.6kHz\n0 0\n", 0,
       "line 4: correlation: \"0.6kHz\" is not a number"},
      {"a word after a row", head + "1e-6 0.9 kHz\n", 0, "line 3: \"kHz\" is not a number"},
      {"a lag with a decimal comma", head + rows + "1,5e-4 0.05\n", 0,
       "line 6: lag time: \"1,5e-4\" is not a number (decimal comma?)"},
      {"a lag of nan", head + rows + "nan 0.05\n", 0, "line 6: lag time: \"nan\" is not a finite number"},
      {"a caption only", head + "Count Rate History (kHz)\n" + rates, 0, "no data rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dls d = Read(c.text, true);
    const FileReadReport& r = CurrentFileReport();
    EXPECT_TRUE(r.warnings.empty()) << FileWarningsText();
    if (c.n > 0) {
      ASSERT_EQ(d.ok, 1) << FileRefusalText();
      ASSERT_EQ(d.n, c.n);
      EXPECT_FLOAT_EQ(d.ct.back(), c.n == 3 ? -4.0f : -5.0f);
      continue;
    }
    EXPECT_EQ(d.ok, 0);
    EXPECT_NE(FileRefusalText().find(c.said), std::string::npos) << FileRefusalText();
  }
}

// A correlation of 152 lags as an instrument writes it: two rows of padding (or none), the
// caption of its count-rate history, which may hold numbers, and 60 rows of count rates. Every
// lag is read and nothing else.
TEST(DLSFile, InstrumentFileOf152LagsWithItsCountRateBlock) {
  for (const char* caption : {"Count Rate History (kHz)", "Rate History (kHz)", "Count Rate History 1 s (kHz)",
                              "Rate 2 (kHz)", "2 Rate History [kHz]", "Count Rate History 1", "1 s Count Rate (kHz)"}) {
    for (const bool padding : {true, false}) {
      SCOPED_TRACE(std::string(caption) + (padding ? ", after padding" : ", after the last row"));
      std::string text = "instrument export\nA 25 60 250.0 1.332 0.0089 173 6.33e-7\n";
      std::vector<double> lags;
      for (int k = 0; k < 152; ++k) {
        // A multi-tau correlator: 8 channels at 12.5 ns, then blocks of 8 at doubling spacings.
        const double lag = k < 8 ? 12.5e-9 * (k + 1) : 12.5e-9 * 8 * std::pow(2.0, (k - 8) / 8 + 1) * (1 + (k % 8) / 8.0);
        lags.push_back(lag);
        char row[80];
        std::snprintf(row, sizeof row, "   %1.5e  %1.5e \n", lag, 0.85 * std::exp(-2 * 500 * lag));
        text += row;
      }
      if (padding) text += "   0.00000e+00  0.00000e+00 \n   0.00000e+00  0.00000e+00 \n";
      text += std::string(caption) + "\n";
      for (int k = 0; k < 60; ++k) text += std::to_string(k) + ".0 " + std::to_string(250 + k % 7) + ".5\n";
      Dls d = Read(text, true);
      ASSERT_EQ(d.ok, 1) << FileRefusalText();
      ASSERT_EQ(d.n, 152);
      EXPECT_TRUE(CurrentFileReport().warnings.empty()) << FileWarningsText();
      EXPECT_NEAR(d.ct.front(), std::log10(lags.front()), 1e-5);
      EXPECT_NEAR(d.ct.back(), std::log10(lags.back()), 1e-5);
      EXPECT_NEAR(d.acc.back(), 0.85 * std::exp(-2 * 500 * lags.back()), 1e-6);
    }
  }
}

// A correlator whose first channel lies at 6.25 ns, sampling a protein of 3 nm radius at 90
// degrees (decay rate 2.5e4 /s): its lags in seconds read without a word; the same lags written
// in microseconds (first lag 0.00625, below the first-lag bound) decay as spheres of some
// millimetres, which the read says at the row where the correlation has fallen to half, and
// every row is read; the warning says the size and asks for the lags' units.
TEST(DLSFile, LagsInMicrosecondsAreSaidByTheSizeTheirDecayGives) {
  for (const double unit : {1.0, 1e6}) {
    SCOPED_TRACE(unit);
    std::string text = "x\nA 20 0 1 1.33 0.01 90 6.33e-7\n";
    int half = 0;
    for (int k = 0; k < 41; ++k) {
      const double lag = 6.25e-9 * std::pow(1.5, k), g1 = std::exp(-2.5e4 * lag);
      if (!half && g1 < 0.5) half = 3 + k;
      char row[80];
      std::snprintf(row, sizeof row, "%.6e %.6e\n", lag * unit, 0.8 * g1 * g1);
      text += row;
    }
    Dls d = Read(text, false);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.n, 41);
    const FileReadReport& r = CurrentFileReport();
    if (unit == 1.0) {
      EXPECT_TRUE(r.warnings.empty()) << FileWarningsText();
      continue;
    }
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].line, half);
    EXPECT_NE(r.warnings[0].what.find("mm radius"), std::string::npos) << r.warnings[0].what;
    EXPECT_NE(r.warnings[0].what.find("check the units of the lags"), std::string::npos) << r.warnings[0].what;
  }
}

// A gel measured in seconds (relaxation times of 2 s and 10 s, lags from 0.1 us to 1000 s, a
// water header) decays as no sphere in water does: the read says what the decay is and asks for
// the lags' units, and does not tell the scientist the lags are microseconds.
TEST(DLSFile, ASlowGelInSecondsIsToldItsDecayNotAUnit) {
  for (const double tau : {2.0, 10.0}) {
    SCOPED_TRACE(tau);
    std::string text = "gel\nA 20 0 1 1.33 0.01002 90 6.33e-7\n";
    for (double lag = 1e-7; lag < 1e3; lag *= 1.5) {
      char row[80];
      std::snprintf(row, sizeof row, "%.6e %.6e\n", lag, 0.8 * std::exp(-2 * lag / tau));
      text += row;
    }
    Dls d = Read(text, false);
    ASSERT_EQ(d.ok, 1) << FileRefusalText();
    const FileReadReport& r = CurrentFileReport();
    ASSERT_EQ(r.warnings.size(), 1u);
    const std::string& said = r.warnings[0].what;
    // R = kT q² τ / (6 π η) with the field correlation's decay time τ: 0.149 mm and 0.747 mm,
    // as interpolated between the rows 0.148 mm and 0.742 mm.
    EXPECT_NE(said.find(tau == 2.0 ? "spheres of 0.148 mm radius" : "spheres of 0.742 mm radius"), std::string::npos)
        << said;
    EXPECT_NE(said.find("slower than any sphere light scattering sizes"), std::string::npos) << said;
    EXPECT_NE(said.find("check the units of the lags"), std::string::npos) << said;
    EXPECT_EQ(said.find("look like"), std::string::npos) << said;
  }
}

TEST(DLSFile, WriterRoundTripKeepsEveryPoint) {
  fs::path dir = fs::temp_directory_path() / ("talvorn_dls_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string f = (dir / "a.dlsdat").string();
  float lag[6] = {0, -6, -5.5f, -5, -4.5f, -4};
  float g1[6] = {0, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f};
  bSaveFieldToIntensity = true;
  ASSERT_TRUE(SaveCurveInDLSFormat(f.c_str(), 5, lag, g1, "round trip", 21.0f, 300, 100.0f, 1.33f,
                                   0.01f, 90.0f, 6.328e-5f, true));
  bSaveFieldToIntensity = false;
  Dls d;
  float *ct = nullptr, *acc = nullptr;
  ASSERT_EQ(LoadDLSFile(f.c_str(), &d.p, &d.n, &ct, &acc, false), 1);
  ASSERT_EQ(d.n, 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_NEAR(ct[i], lag[i], 1e-5);
    EXPECT_NEAR(acc[i], g1[i], 1e-5);
  }
  free_vector(ct, 1, d.n);
  free_vector(acc, 1, d.n);
  EXPECT_FALSE(SaveCurveInDLSFormat((dir / "no/x.dlsdat").c_str(), 5, lag, g1, "x", 21.0f, 300,
                                    100.0f, 1.33f, 0.01f, 90.0f, 6.328e-5f, true));
  // A value above 1 is written and then reported.
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.expectMessageBox("Error", plat::IDOK);
  float big[2] = {0, 1.5f};
  ASSERT_TRUE(SaveCurveInDLSFormat(f.c_str(), 1, lag, big, "x", 21.0f, 300, 100.0f, 1.33f, 0.01f,
                                   90.0f, 6.328e-5f, false));
  bool seen = false;
  for (const auto& e : hb.transcript())
    if (e.text.find("please check DLSDAT format - should be g(2)-1") != std::string::npos) seen = true;
  EXPECT_TRUE(seen);
  fs::remove_all(dir);
}

}  // namespace
