// A whole program run, headless: a spectroscopic titration written by the program's own writer
// (1 % noise, fixed seed) and a surface-binding titration in the surface isotherm format load
// through their menu items; with A + B selected and the constant started off its value, Global
// Fit over both recovers the constant used to write them.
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
#include "isotherms/isothermcalc.h"
#include "kit/gausdev.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "platform/app/app.h"
#include "platform/script/script.h"
#include "resources/globaltemplates.h"
#include "shell/entry.h"
#include "shell/settings.h"
#include "shell/program_fixture.h"

namespace {

constexpr double kLogK = 5.7;
constexpr float kSpectralChange = -5e5f;  // AB half as bright as free A (per mol/L)

unsigned int Seed4711() { return 4711u; }

class IsothermSensorWholeProgram : public WholeProgramTest {
 protected:
  // B titrated into 5 µM A; the program's fluorescence model at logHetKa = kLogK, saved with
  // its own writer.
  std::string WriteSpectroscopy() {
    std::string rows;
    for (int i = 0; i < 12; ++i)
      rows += "5 " + std::to_string(0.2 * std::pow(300.0, i / 11.0)) + " 0\n";
    Write("template.siso", rows);
    CExperiment x;
    x.ExperimentType = SPECTROSCOPY;
    x.bValidatePathFix = false;
    EXPECT_TRUE(x.LoadIsothermData(nullptr, dir_.c_str(), "template.siso"));
    x.SetLoadDefaults();
    x.pSpectralChanges[1] = kSpectralChange;
    const float keepK = logHetKa;
    const bool keepModel = bHetABC;
    logHetKa = static_cast<float>(kLogK);
    bHetABC = true;
    FluoroSSBindCalcABC(&x);
    float top = 0.0f;
    for (int i = 1; i <= x.NDAT[1]; ++i) top = std::max(top, x.ppAFit[1][i]);
    SetSeedSource(Seed4711);
    ResetRandomGenerators();
    const std::string path = dir_ + "titration.siso";
    EXPECT_TRUE(x.SaveSpectroscopyIsotherm(path.c_str(), 0.01f * top));
    logHetKa = keepK;
    bHetABC = keepModel;
    return path;
  }
  // B flowing over 2 µM of surface sites; the signal is the bound B (signal 1 per µM bound).
  std::string WriteSurface() {
    const int n = 12;
    std::mt19937 gen(4711);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::vector<float> ca(n + 1), cb(n + 1), s(n + 1);
    const double K = std::pow(10.0, kLogK);
    for (int i = 1; i <= n; ++i) {
      const double b = 1e-8 * std::pow(1e3, (i - 1.0) / (n - 1));
      ca[i] = 2e-6f;
      cb[i] = static_cast<float>(b);
      s[i] = static_cast<float>(2.0 * K * b / (1.0 + K * b) * (1.0 + noise(gen)));
    }
    const std::string path = dir_ + "flow.surfisotherm";
    std::ofstream(path) << IsothermTableText(n, ca.data(), cb.data(), nullptr, s.data());
    return path;
  }
};

TEST_F(IsothermSensorWholeProgram, SpectroscopyAndSurfaceBindingFitTheirConstant) {
  const std::string spectro = WriteSpectroscopy(), surface = WriteSurface();
  auto id = [](const char* name) { return std::to_string(GlobalParamsControlId(name)); };
  const std::string params =
      "dialog 332 " + id("s4Edit") + "=5.0 " + id("s4Ch") + "=1 press 1\n";
  const std::string script =
      "autoack on\ncommand 267\n"
      // The spectroscopy experiment: A's increment as the loader sets it, B dark, AB half as
      // bright as A (held, not fitted).
      "open \"" + spectro + "\"\n" +
      "dialog 329 473=1000000 474=0 182=" + std::to_string(kSpectralChange) +
      " 177=0 press 1\nsave \"" + spectro + ".xp\"\ncommand 176\n" +
      // The surface-binding experiment: 2 µM of sites, signal 1 per µM of bound B.
      "open \"" + surface + "\"\ndialog 937 473=2 474=1 press 1\nsave \"" + surface + ".xp\"\ncommand 936\n" + params +
      "command 212\ncommand 215\n";
  const int rc = Run(script);
  // Both experiments are evaluated by the A + B model: a refusal is a failure, not a pass.
  ASSERT_EQ(out_.find("model not implemented"), std::string::npos) << out_;
  ASSERT_EQ(rc, 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  ASSERT_NE(ppAllExperiments[2], nullptr);
  EXPECT_NEAR(logHetKa, kLogK, 0.05);
}

}  // namespace
