// Scan sets written by the system's own writer into a private folder, for the loading tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"
#include "shell/settings.h"

// The message boxes shown so far.
inline std::vector<plat::headless::Event> Boxes() {
  std::vector<plat::headless::Event> out;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    if (e.kind == "messagebox") out.push_back(e);
  return out;
}

class ScanSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = (fs::temp_directory_path() /
            ("talvorn_scans_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::create_directories(dir_);
    // Work files (exchange files, reports) go into the test's own folder, never the current one.
    std::memcpy(savedTempPath_, TEMPPATH, sizeof savedTempPath_);
    std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s/", dir_.c_str());
    plat::headless::defaultBackend().clear();
    nskipfiles = 1;
    bAlwaysCheckFileTimestamp = false;
    bDontLoadSpikes = true;
  }
  void TearDown() override {
    std::memcpy(TEMPPATH, savedTempPath_, sizeof savedTempPath_);
    std::filesystem::remove_all(dir_);
    bAlwaysCheckFileTimestamp = true;
    nskipfiles = 1;
  }

  // Writes one scan: radii r0, r0 + dr, ... (n points), signal a(r), header values.
  std::string Write(const std::string& name, char type, float rpm, double seconds, int n, float r0,
                    float dr, const std::function<float(float)>& a,
                    const std::function<float(float)>* third = nullptr, const char* comment = "scan") {
    std::vector<float> r(n + 1), s(n + 1), t(n + 1);
    for (int i = 1; i <= n; ++i) {
      r[i] = r0 + (i - 1) * dr;
      s[i] = a(r[i]);
      if (third) t[i] = (*third)(r[i]);
    }
    double w = 2 * M_PI * rpm / 60.0;
    std::string path = dir_ + "/" + name;
    plat::FILETIME ft{};
    bool ok = SaveCurveInVUZFormat(path.c_str(), n, r.data(), s.data(), third ? t.data() : nullptr,
                                   comment, true, ft, ft, ft, false, type, 1, 20.0f,
                                   static_cast<long>(rpm), static_cast<long>(seconds),
                                   static_cast<float>(w * w * seconds), 280, 1);
    EXPECT_TRUE(ok);
    return path;
  }

  std::string dir_;

 private:
  char savedTempPath_[sizeof TEMPPATH] = {};
};

// Isotherm files written as text into the private folder, read with the default plotting grid.
class IsoFileTest : public ScanSetTest {
 protected:
  void SetUp() override {
    ScanSetTest::SetUp();
    NPRETTY = 50;
    PRETTYDIST = 10;
    bSHOWISOTHERMSINGLEPRETTYCURVE = false;
  }
  void WriteText(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
  }
};
