// ITC injection files: the system's own table written and read back, BindWorks exports
// checked against the dilution and unit formulas, excluded and closing rows, thermograms and
// error files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "kit/filenumbers.h"
#include "platform/sys/files.h"

namespace fs = std::filesystem;

namespace {

// Three injections on the readers' scale (µM).
struct Titration {
  std::vector<float> ratio{0, 0.1f, 0.2f, 0.3f}, heat{0, -8.5f, -7.25f, -3.125f},
      vol{0, 10, 10, 12.5f}, syr{0, 0, 20.5f, 40.25f, 60}, cell{0, 100, 99.5f, 99, 98.5f},
      raw{0, -1.5f, -1.25f, -0.5f};
};

int CountLines(const std::string& text) {
  int n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(ITCTable, WrittenTableReadsBack) {
  Titration t;
  const std::string text = ITCDatText(3, t.ratio.data(), t.heat.data(), t.vol.data(),
                                      t.syr.data(), t.cell.data());
  EXPECT_EQ(CountLines(text), 5);
  EXPECT_EQ(text.back(), '-');  // the closing row has no line end
  ITCFileData d;
  ASSERT_TRUE(LoadVPITCText(text, d));
  ASSERT_EQ(d.n, 3);
  EXPECT_FALSE(bLoadedITCWasSIM);
  EXPECT_EQ(iLastLoadedITCGoodDataStart, 1);
  EXPECT_FALSE(bITCWasBindWorksData);
  EXPECT_FLOAT_EQ(d.CellVolume, 1414.4f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(d.MolarRatio[i], t.ratio[i]);
    EXPECT_FLOAT_EQ(d.NormalisedHeat[i], t.heat[i]);
    EXPECT_FLOAT_EQ(d.InjVolume[i], t.vol[i]);
    EXPECT_EQ(d.RawHeat[i], 0);
  }
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(d.SyringeConc[i], t.syr[i], 1e-2);
    EXPECT_NEAR(d.CellConc[i], t.cell[i], 1e-2);
  }
  // With raw heats: written as DH, closing row "-\t-", read back alike.
  const std::string withRaw = ITCDatText(3, t.ratio.data(), t.heat.data(), t.vol.data(),
                                         t.syr.data(), t.cell.data(), t.raw.data());
  ASSERT_TRUE(LoadVPITCText(withRaw, d));
  ASSERT_EQ(d.n, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(d.RawHeat[i], t.raw[i]);
  EXPECT_NEAR(d.SyringeConc[4], 60, 1e-2);
  EXPECT_NEAR(d.CellConc[4], 98.5, 1e-2);

  const fs::path file = fs::temp_directory_path() / "talvorn_itc_roundtrip.dat";
  ASSERT_TRUE(WriteITCDatFile(file.c_str(), 3, t.ratio.data(), t.heat.data(), t.vol.data(),
                              t.syr.data(), t.cell.data()));
  ASSERT_TRUE(LoadVPITCFileAll(file.c_str(), d));
  EXPECT_EQ(d.n, 3);
  const fs::path nitpic = fs::temp_directory_path() / "talvorn_itc_roundtrip.NITPIC";
  fs::copy_file(file, nitpic, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(LoadVPITCFileAll(nitpic.c_str(), d));
  EXPECT_TRUE(LoadNITPICITCFile(nitpic.c_str(), d));
  EXPECT_EQ(d.ThermogramInjections, 0);
  fs::remove(file);
  fs::remove(nitpic);
}

// Heats, ratios, concentrations, volumes and heat limits are bounded by their quantities (1e7
// ucal in an injection, 1e7 cal/mol, ratios 0 or more, 10 M, 10 ml): one beyond is refused at its
// line naming it, and the table as written loads.
TEST(ITCTable, HeatsAndRatiosBeyondTheirBoundsAreRefusedAtTheirLine) {
  Titration t;
  const std::string text = ITCDatText(3, t.ratio.data(), t.heat.data(), t.vol.data(), t.syr.data(),
                                      t.cell.data(), t.raw.data());
  ITCFileData d;
  ASSERT_TRUE(LoadVPITCText(text, d)) << FileRefusalText();
  struct Case {
    float* value;
    float bad;
    const char* says;
  } cases[] = {{&t.heat[2], 3e7f, "NDH: 3e+07 must be from -10000000 to 10000000"},
               {&t.raw[2], -2e7f, "DH: -2e+07"},
               {&t.ratio[2], -0.5f, "XMt: -0.5"},
               {&t.cell[2], 2e7f, "cell concentration (micromolar): 2e+07 is outside -1e+07 to 1e+07"},
               {&t.vol[2], 2e4f, "injection volume (microlitre): 20000 is outside 0 to 10000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const float kept = *c.value;
    *c.value = c.bad;
    const std::string bad = ITCDatText(3, t.ratio.data(), t.heat.data(), t.vol.data(), t.syr.data(),
                                       t.cell.data(), t.raw.data());
    *c.value = kept;
    EXPECT_FALSE(LoadVPITCText(bad, d));
    EXPECT_EQ(CurrentFileReport().refusal.line, 3);
    EXPECT_NE(FileRefusalText().find(c.says), std::string::npos) << FileRefusalText();
  }
  std::vector<float> lo, hi;
  EXPECT_FALSE(ReadITCErrorText("1 2\n3 4e7\n", 2, lo, hi));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
  EXPECT_TRUE(ReadITCErrorText("1 2\n3 4e6\n", 2, lo, hi));
}

TEST(ITCTable, ExcludedAndClosingRows) {
  struct Case { const char* text; bool ok; int n; bool sim; int goodStart; float lastSyr; };
  const Case cases[] = {
      // An excluded first row stays injection 1.
      {"DH INJV Xt Mt XMt NDH\n--\t2\t0.01\t0.1\t0.1\t-1\n0\t10\t0.02\t0.1\t0.2\t-2\n"
       "--\t0.03\t0.09\t-\t-", true, 2, true, 2, 30},
      // No closing row: the last row's concentrations close, its heat is dropped.
      {"NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n0 10 0.03 0.1 0.3 -3\n", true, 2, false,
       1, 30},
      // A last row without a line end is cut and dropped.
      {"NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n0 10 0.03 0.1 0.3 -3", true, 1, false,
       1, 20},
      // A closing row whose values follow on the next line.
      {"NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0\n0.05 0.08\n", true, 2, false, 1,
       50},
      {"NDH\n0 10 0.01 0.1 0.1 -1\n", false, 0, false, 0, 0},   // no injection
      {"NDH", false, 0, false, 0, 0},
      {"NDH\n0 10 0.01 0.1 0.1 -1", false, 0, false, 0, 0},     // first row cut
      {"NDH\n0 10 0.01 abc 0.1 -1\n0 1 2 3 4 5\n", false, 0, false, 0, 0},
      {"", false, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    ITCFileData d;
    EXPECT_EQ(LoadVPITCText(c.text, d), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(d.n, c.n) << c.text;
    EXPECT_EQ(bLoadedITCWasSIM, c.sim) << c.text;
    EXPECT_EQ(iLastLoadedITCGoodDataStart, c.goodStart) << c.text;
    EXPECT_NEAR(d.SyringeConc[d.n + 1], c.lastSyr, 1e-3) << c.text;
  }
  ITCFileData d;
  EXPECT_FALSE(LoadVPITCText("NDH\n0 10 0.01 abc 0.1 -1\n0 1 2 3 4 5\n", d));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
  // The cut row is not read without a word: the load names its line.
  // It also costs the heat of the row before it, which then closes the table: 1 injection of 2
  // complete rows, and the warning says so.
  ASSERT_TRUE(LoadVPITCText(cases[2].text, d));
  EXPECT_NE(FileWarningsText().find("line 4: the last row has no line end"), std::string::npos)
      << FileWarningsText();
  EXPECT_NE(FileWarningsText().find("the row of line 3 was taken as the closing values and its heat was dropped"),
            std::string::npos)
      << FileWarningsText();
  // A table without a closing row may be a cut file: it says how it was closed.
  ASSERT_TRUE(LoadVPITCText(cases[1].text, d));
  EXPECT_EQ(FileWarningsText(), "line 4: no closing row: the last row was taken as the closing values");
  ASSERT_TRUE(LoadVPITCText(cases[0].text, d));
  EXPECT_EQ(FileWarningsText(), "");
  // A syringe of 2e9 mM or an injection of 1e9 microlitres is no titration: refused at its line.
  EXPECT_FALSE(LoadVPITCText("NDH\n0 10 2e9 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-", d));
  EXPECT_NE(FileRefusalText().find("line 2: syringe concentration"), std::string::npos)
      << FileRefusalText();
  EXPECT_FALSE(LoadVPITCText("NDH\n0 10 0.01 0.1 0.1 -1\n0 1e9 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-", d));
  EXPECT_NE(FileRefusalText().find("line 3: injection volume"), std::string::npos)
      << FileRefusalText();
  // Concentrations reach as far as the ITC dialog's fields: 1e4 mM (1e7 µM, 10 M), not beyond.
  EXPECT_TRUE(LoadVPITCText("NDH\n0 10 1e4 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-", d));
  EXPECT_FLOAT_EQ(d.SyringeConc[1], 1e7f);
  EXPECT_FALSE(LoadVPITCText("NDH\n0 10 1.01e4 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-", d));
  EXPECT_NE(FileRefusalText().find("line 2: syringe concentration (micromolar): 1.01e+07 is outside -1e+07 to 1e+07"), std::string::npos)
      << FileRefusalText();
}

TEST(BindWorksFile, HeatsConcentrationsAndRatiosFromTheFormulas) {
  const double S0 = 0.5, cell0 = 0.05, V0 = 1.4;
  const double inj[3][5] = {{0.049, 0.5, 10, 1.41, -20}, {0.048, 0.5, 10, 1.42, -15},
                            {0.047, 0.5, 8, 1.428, -5}};
  std::string text = "BNW export\n3\n0.5\n0.05\n1.4\n";
  for (const auto& r : inj)
    text += std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) +
            " " + std::to_string(r[3]) + " " + std::to_string(r[4]) + "\n";
  ITCFileData d;
  ASSERT_TRUE(LoadBindWorksITCText(text, d));
  EXPECT_TRUE(bITCWasBindWorksData);
  ASSERT_EQ(d.n, 3);
  EXPECT_FLOAT_EQ(d.CellVolume, V0);
  EXPECT_FLOAT_EQ(d.SyringeConc[1], S0 * 1000);
  EXPECT_FLOAT_EQ(d.CellConc[1], cell0 * 1000);
  double vBefore = V0;
  for (int i = 1; i <= 3; ++i) {
    const auto& r = inj[i - 1];
    const double cell = r[0] * vBefore / r[3] * 1000;
    vBefore = r[3];
    EXPECT_FLOAT_EQ(d.CellConc[i + 1], cell);
    EXPECT_FLOAT_EQ(d.NormalisedHeat[i], r[4] * 1e-6 / 4.187 / (S0 * 0.001 * 1e-6 * r[2]));
    EXPECT_FLOAT_EQ(d.MolarRatio[i], r[1] * 1000 / cell);
    EXPECT_FLOAT_EQ(d.InjVolume[i], r[2]);
  }
  struct Case { std::string text; bool ok; int n; };
  const Case cases[] = {
      {"BNW\n3\n0\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n", false, 0},           // S0 = 0
      {"BNW\n3\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20", false, 0},           // cut header
      {"XYZ\n3\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n", false, 0},
      {"BNW\n1\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n0.05 0.5 10 1.42 -2\n"
       "0.05 0.5 10 1.43 -1\n0.05 0.5 10 1.44 -1\n", true, 2},              // N + 1 at most
      {"BNW\n9\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n*\n0.05 0.5 10 1.42 -2\n", true, 1},
      {"BNW\n9\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n0.05 0.5 10 1.42 -2", true, 1},
      {"BNW\n9\n0.5\n0.05\n1.4\n0.05 0.5 0 1.41 -20\n", false, 0},          // no volume
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadBindWorksITCText(c.text, d), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d.n, c.n) << c.text;
    }
  }
}

TEST(ITCErrorFile, CountsPairsUpToTheZeroRow) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += std::to_string(i + 0.5) + " " + std::to_string(i) + "\n";
  text += "0 0\n99 100\n";
  std::vector<float> lo, hi;
  ASSERT_TRUE(ReadITCErrorText(text, 12, lo, hi));
  EXPECT_FLOAT_EQ(lo[3], 3);
  EXPECT_FLOAT_EQ(hi[3], 3.5);
  std::vector<float> lo2, hi2;
  EXPECT_FALSE(ReadITCErrorText(text, 11, lo2, hi2));
  EXPECT_TRUE(lo2.empty());
  EXPECT_FALSE(ReadITCErrorText("", 0, lo2, hi2));
}

TEST(NITPICFile, ReadsTheCorrectedThermogram) {
  std::string text = "NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-\n"
                     "BEGIN CORRECTED THERMOGRAM\n";
  for (int k = 1; k <= 11; ++k) {
    text += "INJECTION NUMBER " + std::to_string(k) + "\n";
    for (int p = 1; p <= k; ++p) text += std::to_string(p) + " " + std::to_string(k * p) + "\n";
  }
  text += "END\nINJECTION NUMBER 12\n1 2\n";
  ITCFileData d;
  ASSERT_TRUE(LoadNITPICITCText(text, d));
  EXPECT_EQ(d.n, 2);
  ASSERT_EQ(d.ThermogramInjections, 11);  // the marker of 1 is not taken from 10 or 11
  for (int k = 1; k <= 11; ++k) {
    ASSERT_EQ(d.ThermogramLength[k], k);
    EXPECT_FLOAT_EQ(d.ThermogramFirst[k][k], k);
    EXPECT_FLOAT_EQ(d.ThermogramSecond[k][k], k * k);
  }
}

TEST(ITCReaders, LongFilesStopAtTheirLimitsAndLongFieldsAreRefused) {
  // A thermogram of more injections or points than the limits keeps the first of each.
  std::string text = "NDH\n0 10 0.01 0.1 0.1 -1\n0 10 0.02 0.1 0.2 -2\n--\t0.03\t0.09\t-\t-\n"
                     "BEGIN CORRECTED THERMOGRAM\n";
  for (int k = 1; k <= kMaxThermogramInjections + 1; ++k) {
    text += "INJECTION NUMBER " + std::to_string(k) + "\n";
    const int points = k == 1 ? kMaxThermogramPoints + 5 : 1;
    for (int p = 1; p <= points; ++p) text += std::to_string(p) + " " + std::to_string(k) + "\n";
  }
  ITCFileData d;
  ASSERT_TRUE(LoadNITPICITCText(text, d));
  ASSERT_EQ(d.ThermogramInjections, kMaxThermogramInjections);
  EXPECT_EQ(d.ThermogramLength[1], kMaxThermogramPoints);
  EXPECT_FLOAT_EQ(d.ThermogramFirst[1][kMaxThermogramPoints], kMaxThermogramPoints);
  EXPECT_EQ(d.ThermogramLength[kMaxThermogramInjections], 1);
  EXPECT_FLOAT_EQ(d.ThermogramSecond[kMaxThermogramInjections][1], kMaxThermogramInjections);

  // A BindWorks export declaring and holding more injections than the limit.
  std::string bnw = "BNW\n5000\n0.5\n0.05\n1.4\n";
  for (int i = 1; i <= kMaxBindWorksInjections + 20; ++i)
    bnw += "0.05 0.5 1 " + std::to_string(1.4 + 0.001 * i) + " -2\n";
  ASSERT_TRUE(LoadBindWorksITCText(bnw, d));
  EXPECT_EQ(d.n, kMaxBindWorksInjections);
  for (int i = 1; i <= d.n; ++i) ASSERT_TRUE(std::isfinite(d.MolarRatio[i])) << i;

  // The table reader reads no more rows than its limit (rows of a titration: each one another).
  std::string table = "NDH\n";
  for (int i = 1; i <= kMaxITCTableRows + 10; ++i) table += "0 1 " + std::to_string(0.001 * i) + " 0.1 0.1 -1\n";
  ASSERT_TRUE(LoadVPITCText(table, d));
  EXPECT_LE(d.n, kMaxITCTableRows);
  EXPECT_GE(d.n, kMaxITCTableRows - 1);

  // Fields: 99 characters are a number, 100 refuse the file naming the line.
  const std::string f99 = "1." + std::string(97, '0'), f100 = f99 + "0";
  ASSERT_TRUE(LoadVPITCText("NDH\n0 10 0.01 0.1 " + f99 + " -1\n0 10 0.02 0.1 0.2 -2\n", d));
  EXPECT_FLOAT_EQ(d.MolarRatio[1], 1.0f);
  EXPECT_FALSE(LoadVPITCText("NDH\n0 10 0.01 0.1 " + f100 + " -1\n0 10 0.02 0.1 0.2 -2\n", d));
  EXPECT_EQ(CurrentFileReport().refusal.line, 2);
}

TEST(ITCReaders, EveryPrefixReadsToADefinedResult) {
  Titration t;
  const std::string files[] = {
      ITCDatText(3, t.ratio.data(), t.heat.data(), t.vol.data(), t.syr.data(), t.cell.data()),
      "BNW\n3\n0.5\n0.05\n1.4\n0.05 0.5 10 1.41 -20\n0.05 0.5 10 1.42 -2\n",
      "NDH\n--\t2\t0.01\t0.1\t0.1\t-1\n0\t10\t0.02\t0.1\t0.2\t-2\n--\t0.03\t0.09\t-\t-\n"
      "BEGIN CORRECTED THERMOGRAM\nINJECTION NUMBER 1\n1 2\n3 4\nINJECTION NUMBER 2\n5 6\nEND\n",
  };
  for (const std::string& f : files)
    for (size_t len = 0; len <= f.size(); ++len) {
      const std::string part = f.substr(0, len);
      ITCFileData d;
      std::vector<float> lo, hi;
      if (LoadVPITCText(part, d)) {
        EXPECT_GE(d.n, 1);
        EXPECT_EQ(static_cast<int>(d.CellConc.size()), d.n + 2);
      }
      if (LoadBindWorksITCText(part, d)) {
        EXPECT_GE(d.n, 1);
      }
      if (LoadNITPICITCText(part, d)) {
        EXPECT_EQ(static_cast<int>(d.ThermogramLength.size()), d.ThermogramInjections + 1);
      }
      ReadITCErrorText(part, 2, lo, hi);
    }
}

}  // namespace
