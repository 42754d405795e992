// DLS correlation files: reader, writer and the g1 / g2 − 1 conversions.
#include <gtest/gtest.h>

#include <cmath>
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
