// Whole program runs, headless, of an equilibrium analysis of A + B <-> AB as a new user tries
// it: the generator writes template scans at three speeds, the model at known values is run on
// them and the fits are saved with noise; a second session loads the saved scans as new
// experiments at their loadings, starts the constant and the molar masses 20 % off and fits
// them back with Global Fit, with and without mass conservation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/velocityfit_fixture.h"
#include "kit/gausdev.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "parameters/store_snapshot.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"

namespace {

constexpr float kLogK = 5.5f, kMA = 30000.0f, kMB = 50000.0f;
struct Cell {
  float a, b;  // loadings of A and B (µM), or free concentrations at the reference radius
  int rpm;
};
const Cell kCells[3] = {{4, 6, 12000}, {8, 4, 15000}, {6, 12, 18000}};

unsigned int Seed37() { return 37u; }

// The reader of the covariance report's "label: value (error)" rows.
struct CovarianceReport : VelocityFitTest {
  using VelocityFitTest::ReportedErrors;
};

class HeteroEquilibriumWholeProgram : public WholeProgramTest {
 protected:
  // The model, its values and the mass conservation go back for the tests that follow.
  void SetUp() override {
    WholeProgramTest::SetUp();
    keep_ = {bHetABC, bDiscreteDistribution, bSedEqMassConservation};
  }
  void TearDown() override {
    WholeProgramTest::TearDown();
    bHetABC = keep_[0], bDiscreteDistribution = keep_[1], bSedEqMassConservation = keep_[2];
  }
  StoreSnapshot store_;
  std::array<bool, 3> keep_{};

  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
  static std::string Q(const std::string& path) { return "\"" + path + "\""; }

  // A measured scan to start from: the generator replaces it by its own grid.
  std::string WriteRawScan() {
    const int n = 40;
    std::vector<float> r(n + 1), a(n + 1);
    for (int i = 1; i <= n; ++i) {
      r[i] = 6.8f + 0.01f * i;
      a[i] = 0.2f + 0.01f * i;
    }
    const std::string path = dir_ + "raw.RA1";
    std::ofstream(path) << FormatVUZFile("equilibrium", n, r.data(), a.data(), nullptr, 'R', 1,
                                         20.0f, 15000, 100000, 2.5e14f, 280, false, 1);
    return path;
  }
  // The global parameters of A + B: constant and masses, which of them vary, mass conservation.
  static std::string Params(float logK, float ma, float mb, bool vary, bool conserve) {
    const std::string v = vary ? "1" : "0";
    return "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=" + std::to_string(logK) + " " +
           Id("s4Ch") + "=" + v + " " + Id("d1Edit") + "=" + std::to_string(ma) + " " + Id("d1Ch") +
           "=" + v + " " + Id("d2Edit") + "=" + std::to_string(mb) + " " + Id("d2Ch") + "=" + v +
           " " + Id("s2Ch") + "=" + (conserve ? "1" : "0") + " press 1\ncommand 212\n";
  }
  // The loadings of the three experiments (command 515), totals with mass conservation, free
  // concentrations at the reference radius of the one scan without it.
  static std::string Loadings(bool conserve) {
    std::string s;
    if (conserve)
      s += "messagebox No match \"show buttons instead\"\nmessagebox No match \"save in preferences\"\n";
    for (int k = 1; k <= 3; ++k) {
      const std::string x = std::to_string(k);
      const Cell& c = kCells[k - 1];
      s += "input " + x + " match \"Experiment #\"\n";
      s += "input " + x + " match \"conc A of exp #" + x + "\"\n";
      s += "input " + std::to_string(c.a) + " match \"" + (conserve ? "total ca" : "free ca") + "\"\n";
      s += "input " + x + " match \"conc B of exp #" + x + "\"\n";
      s += "input " + std::to_string(c.b) + " match \"" + (conserve ? "total cb" : "free cb") + "\"\n";
    }
    s += "command 515\n";
    return s;
  }

  // First session: templates, the model at the true values, the fits saved with noise 0.005.
  void WriteData(bool conserve) {
    const std::string raw = WriteRawScan();
    std::filesystem::create_directories(dir_ + "gen");
    std::filesystem::create_directories(dir_ + "fit");
    std::string s = "autoack on\n";
    for (int k = 1; k <= 3; ++k) {
      s += "open " + Q(raw) + "\ndialog 693 press 1\n";
      if (k == 1) s += "input 0.73 match \"global vbar\"\n";
      s += "save " + Q(dir_ + "raw" + std::to_string(k) + ".xp") + "\ncommand 236\n";
    }
    s += "messagebox Yes match \"switch model?\"\ndialog \"Discrete Distribution\"\n";
    for (int k = 1; k <= 3; ++k)
      s += "messagebox Yes match \"generate AUC equilibrium data (set #" + std::to_string(k) +
           ")\"\ninput 1 match \"total concentration\"\ninput 0.99823 match \"buffer density\"\n"
           "input 20 match \"temperature\"\ninput " + std::to_string(kCells[k - 1].rpm) +
           " match \"rotor speed\"\ninput 6.8 match \"meniscus\"\ninput 7.2 match \"bottom\"\n"
           "input 0 match \"std of noise\"\ninput 0.008 match \"density of points\"\nsave " +
           Q(dir_ + "gen/t" + std::to_string(k) + ".RA1") + " match \"save generated equilibrium\"\n";
    s += "command 214\ncommand 267\n" + Params(kLogK, kMA, kMB, false, conserve) + Loadings(conserve) +
         "command 213\n";
    for (int k = 1; k <= 3; ++k)
      s += "input " + std::to_string(k) + " match \"save experiment #\"\nsave " +
           Q(dir_ + "fit/f" + std::to_string(k) + ".dat") + " match \"save fit in\"\n" +
           "input 0.005 match \"add noise?\"\n";
    s += "command 203\n";
    SetSeedSource(Seed37);
    ResetRandomGenerators();
    ASSERT_EQ(Run(s), 0) << err_;
  }

  // The saved fit of experiment k (one scan, its name after the dummy name "f<k>").
  std::string SavedScan(int k) const {
    const std::string prefix = "f" + std::to_string(k) + "_";
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "fit"))
      if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path().string();
    return "";
  }

  // Second session: the saved scans as new experiments at their loadings, start values 20 %
  // off, Global Fit, the covariance report and the parameters saved. Returns the report text.
  std::string FitSavedData(bool conserve) {
    RemoveAllData();
    // The program starts with the model of the last session and offers its parameters.
    std::string s = "autoack on\nmessagebox Yes match \"hetero-association model?\"\n";
    for (int k = 1; k <= 3; ++k) {
      const std::string scan = SavedScan(k);
      EXPECT_FALSE(scan.empty()) << "no saved fit of experiment " << k;
      // With the model active, each load asks the experiment's loadings.
      const Cell& c = kCells[k - 1];
      const char* kind = conserve ? "total c" : "free c";
      s += "open " + Q(scan) + "\ndialog 693 469=6.8 470=7.2 press 1\n";
      const std::string x = std::to_string(k);
      if (k > 1) s += "input " + x + " match \"conc A of exp #" + x + "\"\n";
      s += "input " + std::to_string(c.a) + " match \"" + kind + "a\"\n";
      if (k > 1) s += "input " + x + " match \"conc B of exp #" + x + "\"\n";
      s += "input " + std::to_string(c.b) + " match \"" + kind + "b\"\n";
      if (k == 1) s += "input 0.73 match \"global vbar\"\n";
      s += "save " + Q(dir_ + "fit" + std::to_string(k) + ".xp") + "\ncommand 236\n";
    }
    s += "command 267\n" + Params(0.8f * kLogK, 1.2f * kMA, 0.8f * kMB, true, conserve) +
         "command 215\ncommand 541\nsave " + Q(dir_ + "fitted.par") +
         " match \"global parameter filename\"\ncommand 717\n";
    EXPECT_EQ(Run(s), 0) << err_;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
      if (e.path().string().find("CovarianceMatrix_Results") != std::string::npos) {
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
      }
    return "";
  }
};

// The constant and both molar masses come back within three reported errors (the
// covariance report after the fit).
void CheckRecovered(const std::string& report) {
  double eK = 0, eA = 0, eB = 0;
  for (const auto& [label, e] : CovarianceReport::ReportedErrors(report)) {
    if (label.find("log") != std::string::npos) eK = e;
    else if (label.find('A') != std::string::npos) eA = e;
    else if (label.find('B') != std::string::npos) eB = e;
  }
  ASSERT_GT(eK, 0) << report;
  ASSERT_GT(eA, 0) << report;
  ASSERT_GT(eB, 0) << report;
  EXPECT_NEAR(logHetKa, kLogK, 3 * eK) << report;
  EXPECT_NEAR(AssocMassA, kMA, 3 * eA) << report;
  EXPECT_NEAR(AssocMassB, kMB, 3 * eB) << report;
}

TEST_F(HeteroEquilibriumWholeProgram, WithMassConservation) {
  WriteData(true);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(true));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
}

TEST_F(HeteroEquilibriumWholeProgram, WithFreeConcentrations) {
  WriteData(false);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(false));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
}

}  // namespace
