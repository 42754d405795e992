// DLS instrument export converters: layouts, transforms, refusals, and files read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "datafiles/dlsconvert.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"

using datafiles::DLSConvertedFile;

namespace {

// The process id in the name keeps test programs running at the same time apart. Within one
// process each call gives the same directory, so a test that uses it removes it at its end. The
// trailing slash lets callers append a bare file name.
std::string Dir() {
  const std::string d = (std::filesystem::temp_directory_path() /
                         ("talvorn_dlsconv_" + std::to_string(::getpid())))
                            .string() + "/";
  std::filesystem::create_directories(d);
  return d;
}

// The same rows go in once with blanks and once with commas and must convert alike. The comma text
// is then taken through a file on disk and the ordinary reader, which checks units and header from
// end to end.
TEST(DLSConverters, DynamicsV7CommasAsBlanksAndReadBack) {
  const std::string blanks = "Dynamics export\nTime (us) Coef\n1.5 1.80\n3.0 1.60\n6 1.2\n\n7 1.1\n";
  std::string commas = "Dynamics export\nTime (us),Coef\n1.5,1.80\n3.0,1.60\n6,1.2\n\n7,1.1\n";
  std::vector<DLSConvertedFile> a, b;
  ASSERT_EQ(datafiles::ConvertDynamicsV7(blanks, "o.dat", 1.33f, 0.01f, 6.33e-7f, 90, 20, true, a), 1);
  ASSERT_EQ(datafiles::ConvertDynamicsV7(commas, "o.dat", 1.33f, 0.01f, 6.33e-7f, 90, 20, true, b), 1);
  ASSERT_EQ(a[0].Points(), 3);  // the empty line ends the rows
  EXPECT_EQ(a[0].lag, b[0].lag);
  EXPECT_EQ(a[0].value, b[0].value);
  // Points count from 1, so index 1 is the first row: 1.5 us becomes 1.5e-6 s, and the coefficient
  // 1.80 is stored less one, as 0.8.
  EXPECT_FLOAT_EQ(a[0].lag[1], 1.5e-6f);
  EXPECT_FLOAT_EQ(a[0].value[1], 0.8f);
  // Neither the text nor the arguments give a count rate, so the header holds 1.
  EXPECT_FLOAT_EQ(a[0].header.CountRate, 1.0f);
  // The older layout keeps commas: the rows do not read as two numbers.
  EXPECT_EQ(datafiles::ConvertDynamicsV7(commas, "o.dat", 1, 1, 1, 90, 20, false, b), 0);
  // Text without a line end is refused, not searched for rows.
  EXPECT_EQ(datafiles::ConvertDynamicsV7("no line end", "o.dat", 1, 1, 1, 90, 20, true, b), 0);

  const std::string dir = Dir();
  const std::string in = dir + "v7.txt", out = dir + "v7.dlsdat";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the converter opens it.
  std::ofstream(in) << commas;
  ASSERT_EQ(MakeDLSFilesDynamicsV7(in.c_str(), out.c_str(), 1.33f, 0.01f, 6.33e-7f, 90, 20), 1);
  DLSPARAMETER p{};
  int n = 0;
  // The reader allocates both arrays with indices 1 to n, so they must be freed below with the
  // same bounds.
  float *lag = nullptr, *acc = nullptr;
  ASSERT_EQ(LoadDLSFile(out.c_str(), &p, &n, &lag, &acc, true), 1);
  ASSERT_EQ(n, 3);
  EXPECT_NEAR(lag[1], std::log10(1.5e-6), 1e-4);  // the reader keeps lags as logarithms
  // The last coefficient, 1.2, was written as 0.2. Reading with the intensity flag true leaves it
  // at that, with no square root taken.
  EXPECT_NEAR(acc[3], 0.2, 1e-5);
  EXPECT_FLOAT_EQ(p.ScatteringAngle, 90.0f);
  EXPECT_FALSE(bDontLog);
  free_vector(lag, 1, n);
  free_vector(acc, 1, n);
  // A null input path and a path to a missing file both give 0.
  EXPECT_EQ(MakeDLSFilesDynamicsV7(nullptr, out.c_str(), 1, 1, 1, 90, 20), 0);
  EXPECT_EQ(MakeDLSFilesDynamicsV7((dir + "missing").c_str(), out.c_str(), 1, 1, 1, 90, 20), 0);
  std::filesystem::remove_all(dir);
}

TEST(DLSConverters, TwoColumnsNormalisedAndSortedByLag) {
  std::vector<DLSConvertedFile> f;
  // The rows are out of order on purpose. The lag factor 1e-3 turns 10 into 0.01, and the baseline
  // 1000 turns 2000 into 2000 / 1000 - 1 = 1, so each value must move together with its lag when
  // sorted.
  ASSERT_TRUE(datafiles::Convert2col("30 1000\n10 2000\n20 1500\n", "o", false, 1e-3f, 1000, 20, 12.7f,
                                     1, 1.33f, 0.01f, 90, 6e-7f, f));
  ASSERT_EQ(f[0].Points(), 3);
  // The leading zeros fill index 0, which holds no point.
  const float lags[] = {0, 0.01f, 0.02f, 0.03f}, values[] = {0, 1.0f, 0.5f, 0.0f};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(f[0].lag[i], lags[i]);
    EXPECT_FLOAT_EQ(f[0].value[i], values[i]);
  }
  // Elapsed time is kept in whole seconds: 12.7 is cut to 12, not rounded to 13.
  EXPECT_DOUBLE_EQ(f[0].header.ElapsedSeconds, 12.0);
  // With the flag true the values are taken as already normalised: 0.4 stays 0.4 and the baseline
  // of 0 is accepted. The lag factor of 0 here gives microseconds, 10 becoming 1e-5 s.
  ASSERT_TRUE(datafiles::Convert2col("10 0.4\n", "o", true, 0, 0, 20, 0, 1, 1, 1, 90, 1, f));
  EXPECT_FLOAT_EQ(f[0].lag[1], 1e-5f);
  EXPECT_FLOAT_EQ(f[0].value[1], 0.4f);
  // Captions before the rows are passed over; the count-rate block under a caption after them is
  // not read into the correlation, whatever the caption's first letter or the numbers it holds.
  for (const char* caption : {"Count Rate History (kHz)", "Rate History (kHz)", "Count Rate History 1 s (kHz)",
                              "1 s Count Rate (kHz)"}) {
    SCOPED_TRACE(caption);
    // The blank line between the two rows does not end the data here, unlike in the Dynamics V7
    // layout. The caption after them does.
    ASSERT_TRUE(datafiles::Convert2col(std::string("Correlation\nlag g2-1\n10 0.4\n\n20 0.3\n") + caption +
                                           "\n0.5 312\n1.5 309\n",
                                       "o", true, 0, 0, 20, 0, 1, 1, 1, 90, 1, f));
    ASSERT_EQ(f[0].Points(), 2);
    EXPECT_FLOAT_EQ(f[0].value[2], 0.3f);
  }
  // A baseline of 0 has nothing to normalise by.
  EXPECT_FALSE(datafiles::Convert2col("10 2000\n", "o", false, 1, 0, 20, 0, 1, 1, 1, 90, 1, f));
}

TEST(DLSConverters, PhotoCorKeysChannelsAndWavelength) {
  const std::string head =
      "Temperature, C: 25.0\nViscosity, cP: 0.89\nRefractive index: 1.33\n"
      "Laser wavelength, nm: 632.8\nScatteting angle, deg: 90\nMean signal intensity, Hz: 5000\n"
      "Sample time, s: 1e-6\nNumber of channels: 3\n";
  // The text stops just before the third ACF, so it serves as the cut export as it stands and as
  // the complete one once that entry is appended.
  const std::string rows = "ARG[1] = 1 ACF[1] = 0.9\nARG[2] = 2 ACF[2] = 0.8\nARG[3] = 4 ";
  std::vector<DLSConvertedFile> f;
  EXPECT_EQ(datafiles::ConvertPhotoCor(head + rows, "o", f), 0);  // the third ACF is missing
  EXPECT_TRUE(f.empty());
  ASSERT_EQ(datafiles::ConvertPhotoCor(head + rows + "ACF[3] = 0.5\n", "o", f), 1);
  // A lag is the ARG number times the sample time: 4 x 1e-6 s. The ACF values are stored
  // unchanged, with nothing subtracted.
  EXPECT_FLOAT_EQ(f[0].lag[3], 4e-6f);
  EXPECT_FLOAT_EQ(f[0].value[3], 0.5f);
  EXPECT_FLOAT_EQ(f[0].header.Wavelength, 632.8e-9f);  // metres, as the other converters
  // 0.89 cP is stored in poise, hence 0.0089.
  EXPECT_FLOAT_EQ(f[0].header.SolventViscosity, 0.0089f);
  EXPECT_FLOAT_EQ(f[0].header.CountRate, 5000.0f);
  std::string many = head;
  // 11 is the length of "channels: 3", so the line end and the other keys stay as they were.
  many.replace(many.find("channels: 3"), 11, "channels: 1001");
  EXPECT_EQ(datafiles::ConvertPhotoCor(many + rows, "o", f), 0);
  EXPECT_EQ(datafiles::ConvertPhotoCor("Temperature, C: 25\n" + rows, "o", f), 0);  // keys missing

  const std::string dir = Dir();
  std::ofstream(dir + "pc.txt") << head + rows;
  EXPECT_EQ(MakeDLSFilesPhotoCor((dir + "pc.txt").c_str(), (dir + "pc.dlsdat").c_str()), 0);
  // A refused conversion must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "pc.dlsdat"));
  std::filesystem::remove_all(dir);
}

// A Brookhaven record: 37 header tokens (count rate 5000, channel counts 2 + 1, angle 90,
// 532 nm, 298.15 K, 0.89 cP, index 1.33, baseline 1000), the pairs and the four text lines.
std::string Brookhaven(int first, int second) {
  std::string t;
  // k is the token's place in the header, counted from 1. Places not listed below hold 0.
  for (int k = 1; k <= 37; ++k) {
    double v = 0;
    switch (k) {
      case 2: v = 5000; break;
      case 7: v = first; break;
      case 9: v = 90; break;
      case 10: v = 532; break;
      case 11: v = 298.15; break;
      case 12: v = 0.89; break;
      case 14: v = 1.33; break;
      case 21: v = second; break;
      case 23: v = 1000; break;
    }
    t += std::to_string(v) + (k % 6 ? " " : "\n");
  }
  t += "\n10 1800\n20 1500\n40 1100\nlysozyme\nme\n12 Dec\nrun 3\n";
  return t;
}

TEST(DLSConverters, BrookhavenRecords) {
  std::vector<DLSConvertedFile> f;
  ASSERT_EQ(datafiles::ConvertBrookhaven(Brookhaven(2, 1), "o", false, f), 1);
  ASSERT_EQ(f[0].Points(), 3);
  // 298.15 K less 273.15 is 25 degrees Celsius.
  EXPECT_NEAR(f[0].header.Temperature, 25.0f, 1e-4);
  EXPECT_FLOAT_EQ(f[0].header.Wavelength, 532e-9f);
  EXPECT_FLOAT_EQ(f[0].lag[2], 20e-6f);
  EXPECT_FLOAT_EQ(f[0].value[1], 0.8f);
  EXPECT_EQ(f[0].comment, "sample: lysozyme, operator: me, 12 Dec, run 3");
  // 3 + 1 asks for four pairs where the record holds three.
  EXPECT_EQ(datafiles::ConvertBrookhaven(Brookhaven(3, 1), "o", false, f), 0);  // beyond the data
  // Each count is below 1000. Their sum, 1100, is what passes the limit.
  EXPECT_EQ(datafiles::ConvertBrookhaven(Brookhaven(900, 200), "o", false, f), 0);  // above 1000
  EXPECT_EQ(datafiles::ConvertBrookhaven("1 2 3", "o", true, f), 0);
}

TEST(DLSConverters, MultiMeasurementExports) {
  std::vector<DLSConvertedFile> f;
  // Two measurements of two channels; data 26 characters after each marker.
  const std::string pad(26, ' ');
  const std::string v4 = "Measurement number 1" + pad + "1 1.8 2 1.4\nMeasurement number 2" + pad +
                         "1 1.6 2 1.2\n";
  ASSERT_TRUE(datafiles::ConvertDynamicsV4(v4, "in.txt", "/out/x.dat", 1.33f, 0.01f, 6e-7f, 90, 20, 2, f));
  ASSERT_EQ(f.size(), 3u);
  // The directory comes from the output path, while its file name gives way to the measurement
  // number in five digits.
  EXPECT_EQ(f[1].name, "/out/00002.dlsdat");
  EXPECT_EQ(f[1].comment, "in.txt");
  EXPECT_DOUBLE_EQ(f[1].header.ElapsedSeconds, 2.0);
  EXPECT_EQ(f[2].name, "/out/average.dlsdat");
  // The average file holds the mean of the measurements: (0.8 + 0.6) / 2 = 0.7, and 0.3 for the
  // second channel.
  EXPECT_FLOAT_EQ(f[2].value[1], 0.7f);
  EXPECT_FLOAT_EQ(f[2].value[2], 0.3f);
  EXPECT_FALSE(datafiles::ConvertDynamicsV4(v4, "in", "o", 1, 1, 1, 90, 20, 3, f));  // beyond the data
  EXPECT_FALSE(datafiles::ConvertDynamicsV4("no marker", "in", "o", 1, 1, 1, 90, 20, 2, f));
  EXPECT_FALSE(datafiles::ConvertDynamicsV4(v4, "in", "o", 1, 1, 1, 90, 20, 1001, f));

  // Summary table of 17 columns per measurement after "SOS", then the measurements.
  std::string table = "SOS\n";
  // Columns 2, 14 and 15 carry the duration, temperature and count rate. They differ between the
  // two rows, so taking the wrong row would show.
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 17; ++c)
      table += std::to_string(c == 2 ? 100.0 * k : c == 14 ? 20.0 + k : c == 15 ? 1000.0 * k : 0.0) +
               (c == 17 ? "\n" : " ");
  ASSERT_EQ(datafiles::ConvertDLSFiles(table + v4, "in", "/o/x", 1, 1, 2, 90, 6e-7f, f), 2);
  // No average is added in this layout, unlike the one above.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_DOUBLE_EQ(f[1].header.ElapsedSeconds, 200.0);
  EXPECT_FLOAT_EQ(f[1].header.Temperature, 22.0f);
  EXPECT_FLOAT_EQ(f[1].header.CountRate, 2000.0f);
  EXPECT_EQ(datafiles::ConvertDLSFiles(v4, "in", "/o/x", 1, 1, 2, 90, 6e-7f, f), 0);  // no "SOS"

  std::string t2638 = "Laser Wavelength (A)   = 5320\nScattering Angle (deg) = 90\nSOS\n";
  // Here the duration, temperature and count rate stand in columns 2, 8 and 9 of 11. The average's
  // header takes their means, such as (300 + 600) / 2 = 450.
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 11; ++c)
      t2638 += std::to_string(c == 2 ? 10.0 * k + 0.6 : c == 8 ? 24.0 + k : c == 9 ? 300.0 * k : 0.0) +
               (c == 11 ? "\n" : " ");
  // Each row holds a lag, one coefficient for each measurement and then their average, so 1.7
  // gives 0.7 in the last file.
  t2638 += "---\nCoefficients (Ave)\n5 1.8 1.6 1.7\n10 1.4 1.2 1.3\n";
  ASSERT_EQ(datafiles::ConvertDLSFiles2638(t2638, "in", "/o/x", 1, 1, 2, true, f), 2);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_FLOAT_EQ(f[0].value[2], 0.4f);
  EXPECT_FLOAT_EQ(f[2].value[1], 0.7f);
  EXPECT_FLOAT_EQ(f[2].header.Wavelength, 5320e-10f);
  EXPECT_FLOAT_EQ(f[2].header.Temperature, 25.5f);
  EXPECT_DOUBLE_EQ(f[2].header.ElapsedSeconds, 15.0);  // mean 15.6, whole seconds
  EXPECT_FLOAT_EQ(f[2].header.CountRate, 450.0f);
  // The result still counts the two measurements, not the files produced.
  ASSERT_EQ(datafiles::ConvertDLSFiles2638(t2638, "in", "/o/x", 1, 1, 2, false, f), 2);
  EXPECT_EQ(f.size(), 1u);  // the average only
  std::string cut = t2638.substr(0, t2638.find("Coefficients"));
  EXPECT_EQ(datafiles::ConvertDLSFiles2638(cut, "in", "/o/x", 1, 1, 2, true, f), 0);
}

}  // namespace

namespace {

// Every number of an export is a whole token: text glued to a number, a decimal comma or a
// non-finite value refuses the export at its line instead of reading the number's front.
TEST(DLSConverters, NumbersAreWholeTokensOrTheExportIsRefused) {
  std::vector<DLSConvertedFile> f;
  std::string badHeader = Brookhaven(2, 1);
  badHeader.replace(badHeader.find("90.000000"), 9, "90,5");
  // The converters take different arguments, so each call is wrapped in a function without any.
  // The lambdas refer to f and badHeader, which must outlive them.
  struct Case {
    std::function<int()> convert;
    const char* refusal;
  } cases[] = {
      {[&] { return int(datafiles::Convert2col("30 1000\n10 2000abc\n", "o", false, 1e-3f, 1000, 20, 0, 1,
                                               1.33f, 0.01f, 90, 6e-7f, f)); },
       "line 2: \"2000abc\" is not a number"},
      {[&] { return datafiles::ConvertDynamicsV7("Dynamics export\nTime (us) Coef\n1.5 1.80\n3.0x 1.60\n", "o",
                                                 1, 1, 1, 90, 20, true, f); },
       "line 4: \"3.0x\" is not a number"},
      {[&] { return datafiles::ConvertDynamicsV7("Dynamics export\nTime (us) Coef\n1.5 nan\n", "o", 1, 1, 1,
                                                 90, 20, true, f); },
       "line 3: \"nan\" is not a finite number"},
      {[&] { return datafiles::ConvertBrookhaven(badHeader, "o", false, f); },
       "line 2: \"90,5\" is not a number (decimal comma?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    // One entry is put in first, so the list is empty afterwards only if the refusing converter
    // cleared it.
    f.assign(1, DLSConvertedFile{});
    EXPECT_EQ(c.convert(), 0);
    EXPECT_TRUE(f.empty());
    EXPECT_NE(FileRefusalText().find(c.refusal), std::string::npos) << FileRefusalText();
  }
}

}  // namespace
