// Files the scan and DLS readers must refuse, each with the line and the reason they name,
// and the cut files they read without their last row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafiles/dlsdat.h"
#include "datafiles/xladat.h"
#include "kit/filenumbers.h"
#include "kit/nrutil.h"

namespace {

int ReadScan(const std::string& text, int* n = nullptr, std::vector<float>* a = nullptr) {
  XLAPARAMETER p{};
  int np = 0;
  float *r = nullptr, *y = nullptr, *third = nullptr;
  const int ok = LoadVUZText(text, &p, &np, &r, &y, &third, nullptr, 0.0f);
  if (ok) {
    if (a)
      for (int i = 1; i <= np; ++i) a->push_back(y[i]);
    free_vector(r, 1, np);
    free_vector(y, 1, np);
    if (third) free_vector(third, 1, np);
  }
  if (n) *n = np;
  return ok;
}

int ReadDls(const std::string& text, int* n = nullptr) {
  DLSPARAMETER p{};
  int np = 0;
  float *ct = nullptr, *acc = nullptr;
  const int ok = LoadDLSText(text, &p, &np, &ct, &acc, true);
  if (ok) {
    free_vector(ct, 1, np);
    free_vector(acc, 1, np);
  }
  if (n) *n = np;
  return ok;
}

struct Refusal {
  const char* why;
  std::string text;
  int line;            // the line the refusal must name
  const char* reason;  // a part of the reason
};

// Each case is refused, naming its line and a part of the reason.
template <typename Reader>
void ExpectRefusals(const std::vector<Refusal>& cases, Reader read) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(read(c.text), 0);
    const FileReadReport& r = CurrentFileReport();
    ASSERT_TRUE(r.refused);
    EXPECT_EQ(r.refusal.line, c.line) << r.refusal.what;
    EXPECT_NE(r.refusal.what.find(c.reason), std::string::npos) << r.refusal.what;
  }
}

const std::string kHead = "run\nR 2 20.0 40000 3000 4.0e10 280 1\n";
const std::string kRows = "6.0 0.5 0.01\n6.1 0.6 0.01\n";

TEST(ScanRefusals, EachFaultNamesItsLineAndReason) {
  const std::vector<Refusal> cases = {
      {"a NaN signal would be plotted at zero", kHead + "6.0 nan 0.01\n6.1 0.6 0.01\n", 3,
       "not a finite number"},
      {"an infinite signal", kHead + "6.0 0.5 0.01\n6.1 inf 0.01\n", 4, "not a finite number"},
      {"a decimal comma would read 6,0 as 6", kHead + "6,0 0.5 0.01\n6.1 0.6 0.01\n", 3,
       "decimal comma?"},
      {"trailing letters after a number", kHead + "6.0 0.5x 0.01\n6.1 0.6 0.01\n", 3,
       "not a number"},
      {"a value beyond single precision", kHead + "6.0 1e300 0.01\n6.1 0.6 0.01\n", 3,
       "signal"},
      {"a cell number beyond an int", "run\nR 3e9 20.0 40000 3000 4.0e10 280 1\n" + kRows, 2,
       "cell"},
      {"averages of 1e300", "run\nR 2 20.0 40000 3000 4.0e10 280 1e300\n" + kRows, 2,
       "number of averages"},
      {"an infinite temperature", "run\nR 2 inf 40000 3000 4.0e10 280 1\n" + kRows, 2,
       "temperature"},
      {"a temperature with a decimal comma", "run\nR 2 20,5 40000 3000 4.0e10 280 1\n" + kRows, 2,
       "decimal comma?"},
      {"a header cut short is not read as zeros", "run\nR 2 20.0 40000\n", 2,
       "elapsed time missing"},
      {"one radius of 600000 cm", kHead + "6.0 0.5 0.01\n600000 0.6 0.01\n6.2 0.7 0.01\n", 4,
       "outside a cell"},
      {"radii going backwards", kHead + "6.2 0.5 0.01\n6.1 0.6 0.01\n6.3 0.7 0.01\n", 4,
       "smaller than the radius before"},
      {"a negative radius", kHead + "-6.0 0.5 0.01\n6.1 0.6 0.01\n", 3, "outside a cell"},
      {"a NaN meniscus mark", "x\nR 2 20 40000 3000 4e10 280 1\n   nan - meniscus\n" + kRows, 3,
       "meniscus"},
      {"an unknown scan letter", "run\nQ 2 20 40000 3000 4e10 280 1\n" + kRows, 2, "scan type"},
  };
  ExpectRefusals(cases, [](const std::string& t) { return ReadScan(t); });
}

// Each scan's signal is bounded by what its optics hold: absorbance and its deviation within
// 1e4 OD, fringes within 200, an intensity or fluorescence detector's counts within 1e6; and a
// wavelength scan's wavelength above 0 and at most 1e5 nm. A value beyond is refused at its line
// naming what it is; the bound itself, the twin beside it, loads.
TEST(ScanRefusals, EachSignalIsBoundedAtItsLine) {
  struct Case {
    const char* head;
    const char* beyond;  // the second row's values, beyond a bound
    const char* at;      // the same row at the bound
    const char* says;
  } cases[] = {
      {"R 2 20 40000 3000 4e10 280 1", "6.1 1e6 0.01", "6.1 1e4 0.01", "signal (absorbance): 1e+06 must be from -10000 to 10000"},
      {"R 2 20 40000 3000 4e10 280 1", "6.1 0.5 -3e20", "6.1 0.5 -1e4", "signal (absorbance): -3e+20"},
      {"P 2 20 40000 3000 4e10 660 1", "6.1 10000.5", "6.1 1e4", "signal (fringes): 10000.5 must be from -10000 to 10000"},
      {"P 2 20 40000 3000 4e10 660 1", "6.1 1e10", "6.1 -1e4", "signal (fringes): 1e+10"},
      {"I 2 20 40000 3000 4e10 280 1", "6.1 2e6 0", "6.1 1e6 0", "signal (intensity): 2e+06 must be from -1000000 to 1000000"},
      {"F 2 20 40000 3000 4e10 488 1", "6.1 -3e6 0", "6.1 -1e6 0", "signal (fluorescence): -3e+06"},
      {"W 1 20 0 0 0 6.5 1", "2e5 0.6 0", "1e5 0.6 0", "wavelength (nm): 200000 must be above 0 and at most 100000"},
      {"V 1 20 0 0 0 6.5 1", "-5 100 0", "5 100 0", "wavelength (nm): -5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // Interference rows hold two values, the others three; a wavelength scan's first column is
    // its wavelength.
    const char kind = c.head[0];
    const std::string first = kind == 'W' || kind == 'V' ? "2 0.5 0\n" : kind == 'P' ? "6.0 0.5\n" : "6.0 0.5 0.01\n";
    const std::string last = kind == 'W' || kind == 'V' ? "3e4 0.7 0\n" : kind == 'P' ? "6.2 0.7\n" : "6.2 0.7 0.01\n";
    const std::string head = "x\n" + std::string(c.head) + "\n" + first;
    EXPECT_EQ(ReadScan(head + c.beyond + "\n" + last), 0);
    EXPECT_EQ(CurrentFileReport().refusal.line, 4);
    EXPECT_NE(CurrentFileReport().refusal.what.find(c.says), std::string::npos) << CurrentFileReport().refusal.what;
    int n = 0;
    EXPECT_EQ(ReadScan(head + c.at + "\n" + last, &n), 1) << FileRefusalText();
    EXPECT_EQ(n, 3);
  }
}

TEST(ScanRefusals, WavelengthScansKeepTheirFirstColumnAsItIs) {
  // W and V scans carry no radius in the first column: no cell range applies to it.
  int n = 0;
  EXPECT_EQ(ReadScan("w\nW 1 20 0 0 0 6.5 1\n240 0.5 0\n260 0.6 0\n280 0.7 0\n", &n), 1);
  EXPECT_EQ(n, 3);
}

TEST(ScanRefusals, ACutFileLosesOnlyItsUnterminatedRowAndSaysSo) {
  // An interference scan cut inside "5.00000e-02" would otherwise read 5, a factor of 100.
  const std::string whole = "p\nP 1 20.0 40000 3000 4.0e10 660 1\n"
                            "   6.0000  1.00000e-02 \n   6.0010  5.00000e-02 \n";
  const std::string cut = whole.substr(0, whole.size() - 9);  // "...  5.0"
  int n = 0;
  std::vector<float> a;
  ASSERT_EQ(ReadScan(cut, &n, &a), 1);
  ASSERT_EQ(n, 1);
  EXPECT_FLOAT_EQ(a[0], 0.01f);
  const FileReadReport& r = CurrentFileReport();
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].line, 4);
  EXPECT_NE(r.warnings[0].what.find("cut"), std::string::npos);
  // The whole file warns about nothing.
  a.clear();
  ASSERT_EQ(ReadScan(whole, &n, &a), 1);
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(CurrentFileReport().warnings.empty());
}

TEST(ScanRefusals, ThePathWrapperNamesTheFile) {
  XLAPARAMETER p{};
  int n = 0;
  float *r = nullptr, *a = nullptr;
  EXPECT_EQ(LoadVUZFile("/nonexistent/talvorn/scan.ip1", &p, &n, &r, &a, nullptr, nullptr, 0.0f), 0);
  EXPECT_EQ(FileRefusalText(), "/nonexistent/talvorn/scan.ip1: could not be read: No such file or directory");
}

TEST(DlsRefusals, EachFaultNamesItsLineAndReason) {
  const std::string head = "x\nA 20 0 1 1.33 0.01 90 1e-5\n";
  const std::vector<Refusal> cases = {
      {"a temperature far beyond an int", "x\nA 1e300 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n", 2,
       "temperature"},
      {"an infinite temperature", "x\nA inf 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n", 2,
       "temperature"},
      {"a decimal comma in the temperature", "x\nA 20,5 0 1 1.33 0.01 90 1e-5\n1e-6 0.5\n", 2,
       "decimal comma?"},
      {"a NaN correlation value", head + "1e-6 0.5\n1e-5 nan\n1e-4 0.3\n", 4,
       "not a finite number"},
      {"a negative lag time has no logarithm", head + "1e-6 0.5\n-1e-5 0.4\n1e-4 0.3\n", 4,
       "lag time"},
      {"a header without its wavelength", "x\nA 20 0 1 1.33 0.01 90\n", 2, "wavelength missing"},
  };
  ExpectRefusals(cases, [](const std::string& t) { return ReadDls(t); });
}

TEST(FileNumbers, WholeTokensOnly) {
  struct Case {
    const char* token;
    NumberFault fault;
    double value;
  };
  const Case cases[] = {
      {"6", NumberFault::None, 6},           {"+6.5", NumberFault::None, 6.5},
      {"-1e-3", NumberFault::None, -1e-3},   {"1e-400", NumberFault::None, 0},
      {"6,0", NumberFault::DecimalComma, 0}, {",5", NumberFault::DecimalComma, 0},
      {"6x", NumberFault::Malformed, 0},     {"abc", NumberFault::Malformed, 0},
      {"+-1", NumberFault::Malformed, 0},    {"", NumberFault::Missing, 0},
      {"nan", NumberFault::NotFinite, 0},    {"-inf", NumberFault::NotFinite, 0},
      {"1e400", NumberFault::NotFinite, 0},  {"0x10", NumberFault::Malformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    double v = -99;
    EXPECT_EQ(ParseFileNumber(c.token, v), c.fault);
    if (c.fault == NumberFault::None) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  int i = 0;
  EXPECT_EQ(CheckFileInteger(3e9, 0, 99, i), NumberFault::OutOfRange);
  EXPECT_EQ(CheckFileInteger(7.9, 0, 99, i), NumberFault::None);
  EXPECT_EQ(i, 7);
}

}  // namespace
