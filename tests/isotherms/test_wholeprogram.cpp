// A whole program run, headless: an sw isotherm of A + B written in the general isotherm table
// format loads through its menu item, the A + B model is selected, Global Fit recovers the
// constant and the complex's s-value, and the 3D isotherm plot writes the model at its grid.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/isofiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "resources/globaltemplates.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell/program_fixture.h"

namespace {

constexpr double kLogK = 5.7, kSA = 3.0, kSB = 5.0, kSAB = 6.6;

double SwAB(double a, double b) {
  const double K = std::pow(10.0, kLogK), p = a + b + 1 / K;
  const double ab = (p - std::sqrt(p * p - 4 * a * b)) / 2;
  return (kSA * (a - ab) + kSB * (b - ab) + 2 * kSAB * ab) / (a + b);
}

class IsothermModelWholeProgram : public WholeProgramTest {
 protected:
  // A titration: one total held, the other over two decades; 1 % noise.
  std::string WriteSet(const std::string& name, bool varyB) {
    const int n = 12;
    static std::mt19937 gen(4711);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<float> ca(n + 1), cb(n + 1), s(n + 1);
    for (int i = 1; i <= n; ++i) {
      const double x = 2e-7 * std::pow(300.0, (i - 1.0) / (n - 1));
      ca[i] = static_cast<float>(varyB ? 2e-6 : x);
      cb[i] = static_cast<float>(varyB ? x : 3e-6);
      s[i] = static_cast<float>(SwAB(ca[i], cb[i]) * (1 + noise(gen)));
    }
    const std::string path = dir_ + name;
    std::ofstream(path) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
    return path;
  }
};

TEST_F(IsothermModelWholeProgram, LoadSelectFitAndPlot) {
  const std::string a = WriteSet("titrate_b.isotherm", true), b = WriteSet("titrate_a.isotherm", false);
  // Start values off the truth; the constant and the complex's s-value float.
  auto id = [](const char* name) { return std::to_string(GlobalParamsControlId(name)); };
  const std::string params = "dialog 314 " + id("s4Edit") + "=5.0 " + id("s4Ch") + "=1 " +
                             id("sHetAEdit") + "=3 " + id("sHetACh") + "=0 " + id("sHetBEdit") +
                             "=5 " + id("sHetBCh") + "=0 " + id("sHetABEdit") + "=6.0 " +
                             id("sHetABCh") + "=1 press 1\n";
  const std::string script =
      "autoack on\nopen \"" + a + "\" \"" + b + "\"\n" +
      "dialog 695 press 1\ninput 0.73 match \"global vbar\"\nsave \"" + a + ".xp\"\n" +
      "command 735\ncommand 267\n" + params + "command 212\ncommand 215\n" +
      // The 3D plot of experiment 1 over its suggested ranges, 5 concentrations per decade.
      "input 1 match \"include dat from xp\"\ninput 0 match \"include dat from xp\"\n" +
      "input -1 match \"[Atot] min\"\ninput -1 match \"[Btot] min\"\n" +
      "input -1 match \"[Atot] max\"\ninput -1 match \"[Btot] max\"\n" +
      "input 5 match \"per decade\"\ncommand 350\n";
  const int rc = Run(script);
  ASSERT_EQ(rc, 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  EXPECT_EQ(ppAllExperiments[1]->NFILES, 2);
  EXPECT_NEAR(logHetKa, kLogK, 0.05);
  EXPECT_NEAR(SHetAB, kSAB, 0.01 * kSAB);

  // The model matrix at the grid: the A + B isotherm at the fitted parameters.
  const std::string stem = std::string(TEMPPATH) + "isotherm_1";
  std::vector<std::vector<double>> ca, cb, fit;
  for (auto [name, m] : {std::pair{"_catotmat.dat", &ca}, {"_cbtotmat.dat", &cb}, {"_fitmat.dat", &fit}}) {
    std::ifstream in(stem + name);
    ASSERT_TRUE(in) << name;
    for (std::string line; std::getline(in, line);) {
      std::istringstream row(line);
      m->emplace_back();
      for (double v; row >> v;) m->back().push_back(v);
    }
  }
  ASSERT_FALSE(fit.empty());
  ASSERT_EQ(fit.size(), ca.size());
  const double K = std::pow(10.0, double(logHetKa));
  for (size_t i = 0; i < fit.size(); ++i)
    for (size_t j = 0; j < fit[i].size(); ++j) {
      const double x = ca[i][j], y = cb[i][j], p = x + y + 1 / K;
      const double ab = (p - std::sqrt(p * p - 4 * x * y)) / 2;
      const double expect = (kSA * (x - ab) + kSB * (y - ab) + 2 * double(SHetAB) * ab) / (x + y);
      EXPECT_NEAR(fit[i][j], expect, 1e-5 * expect) << i << " " << j;
    }
}

}  // namespace
