// Three loaded velocity scans with known fits and residuals, and reading scan files back.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/nrutil.h"
#include "platform/sys/filetimes.h"
#include "scanfixture.h"

// Writes three small scans, loads them and derives fits and residuals from the data, so that an
// exported file can be recognised by its numbers. LoadThree has to run first, since it fills the
// experiment, the list of names and the output folder; ExpectWindow then reads an exported file
// back through Read and compares it with the loaded scan.
inline float Ramp(float r) { return 0.1f + 0.8f * (r - 6.0f); }

// Searches the transcript from its end, so the newest box wins; without a box the result is empty.
inline std::string LastBoxText() {
  const auto t = plat::headless::defaultBackend().transcript();
  for (auto it = t.rbegin(); it != t.rend(); ++it)
    if (it->kind == "messagebox") return it->text;
  return std::string();
}

class ExportTest : public ScanSetTest {
 protected:
  // Three scans of 100 points (6.00 .. 6.99 cm) with old file times, loaded; fit = 2 × data.
  void LoadThree(const char* ext = "RA1", char type = 'R') {
    const std::function<float(float)> ref = [](float r) { return 900.0f + r; };
    for (int f = 1; f <= 3; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "0000%d.%s", f, ext);
      // Times fall as the file numbers rise: 900, 600 and 300 s, so name order and time order
      // differ.
      const std::string path = Write(name, type, 40000, 300.0 * (4 - f), 100, 6.0f, 0.01f, Ramp,
                                     type == 'I' ? &ref : nullptr);
      plat::FILETIME t;
      t.dwHighDateTime = 30000000u + f;  // some day in the past, different per file
      ASSERT_TRUE(plat::SetFileTimes(path, t, t, t));
      names_ += std::string(f > 1 ? " " : "") + name;
    }
    x_.ExperimentType = SEDVELOCITY;
    ASSERT_TRUE(x_.LoadVUZData(nullptr, dir_.c_str(), names_.c_str()));
    for (int f = 1; f <= 3; ++f)
      for (int i = 1; i <= x_.NDAT[f]; ++i) {
        // Data, fit and residual get different factors so they can't be confused: at 6.5 cm they
        // are 0.5, 1.0 and -0.25.
        x_.ppAFit[f][i] = 2.0f * x_.ppAData[f][i];
        x_.ppARes[f][i] = -0.5f * x_.ppAData[f][i];
      }
    out_ = dir_ + "/out/";
    std::filesystem::create_directories(out_);
  }

  struct Back {
    bool ok = false;
    XLAPARAMETER h{};
    int n = 0;
    std::vector<float> r, a;
    plat::FILETIME write{};
  };
  static Back Read(const std::string& path) {
    Back b;
    float *r = nullptr, *a = nullptr;
    bool tok = false;
    // A successful load hands back two vectors counted from 1; they are copied into vectors
    // counted from 0 and freed here. After a failure only ok is meaningful.
    b.ok = LoadVUZFile(path.c_str(), &b.h, &b.n, &r, &a, nullptr, &tok, 0.0f) == 1;
    if (!b.ok) return b;
    b.r.assign(r + 1, r + 1 + b.n);
    b.a.assign(a + 1, a + 1 + b.n);
    free_vector(r, 1, b.n);
    free_vector(a, 1, b.n);
    plat::FILETIME c, acc;
    plat::GetFileTimes(path, &c, &acc, &b.write);
    return b;
  }
  // The file holds scan f's points lo..hi of `values` with the scan's header and file times.
  void ExpectWindow(const std::string& path, int f, int lo, int hi, float** values,
                    const char* commentStart) {
    Back b = Read(path);
    ASSERT_TRUE(b.ok) << path;
    // Both ends of the window count: lo = 11 and hi = 20 make 10 points.
    ASSERT_EQ(b.n, hi - lo + 1) << path;
    for (int k = 0; k < b.n; ++k) {
      EXPECT_NEAR(b.r[k], x_.ppRData[f][lo + k], 1e-5) << path << " " << k;
      EXPECT_NEAR(b.a[k], values[f][lo + k], 1e-5) << path << " " << k;
    }
    EXPECT_NE(std::strstr(b.h.commentline, "[T OK]"), nullptr) << b.h.commentline;
    EXPECT_NE(std::strstr(b.h.commentline, commentStart), nullptr) << b.h.commentline;
    EXPECT_DOUBLE_EQ(b.h.RealTime, x_.pAllParams[f].RealTime);
    EXPECT_EQ(b.write.dwHighDateTime, x_.pAllParams[f].filetimestamp3.dwHighDateTime);
    EXPECT_EQ(b.write.dwLowDateTime, x_.pAllParams[f].filetimestamp3.dwLowDateTime);
  }
  // The name is appended directly, which works because out_ ends in a slash.
  bool Exists(const std::string& name) const { return std::filesystem::exists(out_ + name); }

  CExperiment x_;
  std::string names_;
  std::string out_;
};

