// Whole program runs, headless, of an equilibrium analysis of A + B <-> AB as a new user tries
// it: the generator writes template scans at three speeds, the model at known values is run on
// them and the fits are saved with noise; a second session loads the saved scans as new
// experiments at their loadings, starts the constant and the molar masses 20 % off and fits
// them back with Global Fit, with and without mass conservation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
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
constexpr float kLogKAC = 5.0f, kMC = 20000.0f;  // the triple model's second constant, C
struct Cell {
  float a, b, c;  // loadings of A, B, C (µM), or free concentrations at the reference radius
  int rpm;
};
const Cell kCells[3] = {{4, 6, 5, 12000}, {8, 4, 3, 15000}, {6, 12, 8, 18000}};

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
    keep_ = {bHetABC, bDiscreteDistribution, bSedEqMassConservation, bHetABCTriple};
  }
  void TearDown() override {
    WholeProgramTest::TearDown();
    bHetABC = keep_[0], bDiscreteDistribution = keep_[1], bSedEqMassConservation = keep_[2];
    bHetABCTriple = keep_[3];
  }
  StoreSnapshot store_;
  std::array<bool, 4> keep_{};
  bool triple_ = false;  // A+B+C <-> AB + C <-> AC + B <-> ABC instead of A + B <-> AB
  float off_ = 0.2f;     // the start's distance from the truth, a fraction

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
  // The model's selection command.
  std::string Select() const { return triple_ ? "command 888\n" : "command 267\n"; }
  // The global parameters: constants and masses at the truth (fixed) or off_ away (varied),
  // and mass conservation.
  std::string Params(bool truth, bool conserve) const {
    const float f = truth ? 1.0f : 1 - off_, g = truth ? 1.0f : 1 + off_;
    const std::string v = truth ? "0" : "1";
    auto set = [&](const char* edit, const char* box, float value) {
      return " " + Id(edit) + "=" + std::to_string(value) + " " + Id(box) + "=" + v;
    };
    std::string s = "dialog " + std::string(triple_ ? "\"A+B+C <-> AB+C <-> AC+B <-> ABC\"" : "\"A + B <--> AB\"");
    if (triple_)
      s += set("d4Edit", "d4Ch", f * kLogK) + set("s4Edit", "s4Ch", g * kLogKAC) +
           set("c4Edit", "d3Ch", f * kMC);
    else
      s += set("s4Edit", "s4Ch", f * kLogK);
    s += set("d1Edit", "d1Ch", g * kMA) + set("d2Edit", "d2Ch", f * kMB);
    return s + " " + Id("s2Ch") + "=" + (conserve ? "1" : "0") + " press 1\ncommand 212\n";
  }
  // The answers for experiment k's loadings: totals with mass conservation, free concentrations
  // at the reference radius of the one scan without it; link questions when `links`.
  std::string LoadingAnswers(int k, bool conserve, bool links) const {
    const std::string x = std::to_string(k);
    const Cell& c = kCells[k - 1];
    const char* kind = conserve ? "total c" : "free c";
    struct Comp { const char* letter; const char* suffix; float value; };
    const Comp comps[] = {{"A", "a", c.a}, {"B", "b", c.b}, {"C", conserve ? " loaded" : "(at", c.c}};
    std::string s;
    for (int i = 0; i < (triple_ ? 3 : 2); ++i) {
      if (links) s += "input " + x + " match \"conc " + comps[i].letter + " of exp #" + x + "\"\n";
      s += "input " + std::to_string(comps[i].value) + " match \"" + kind + comps[i].suffix + "\"\n";
    }
    return s;
  }
  // The loadings of the three experiments (command 515).
  std::string Loadings(bool conserve) const {
    std::string s;
    if (conserve)
      s += "messagebox No match \"show buttons instead\"\nmessagebox No match \"save in preferences\"\n";
    for (int k = 1; k <= 3; ++k)
      s += "input " + std::to_string(k) + " match \"Experiment #\"\n" + LoadingAnswers(k, conserve, true);
    return s + "command 515\n";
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
    s += "command 214\n" + Select() + Params(true, conserve) + Loadings(conserve) +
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
    std::string s = "autoack on\nmessagebox Yes match \" model?\"\n";
    for (int k = 1; k <= 3; ++k) {
      const std::string scan = SavedScan(k);
      EXPECT_FALSE(scan.empty()) << "no saved fit of experiment " << k;
      // With the model active, each load asks the experiment's loadings.
      s += "open " + Q(scan) + "\ndialog 693 469=6.8 470=7.2 press 1\n" + LoadingAnswers(k, conserve, k > 1);
      if (k == 1) s += "input 0.73 match \"global vbar\"\n";
      s += "save " + Q(dir_ + "fit" + std::to_string(k) + ".xp") + "\ncommand 236\n";
    }
    s += Select() + Params(false, conserve) +
         "command 215\ncommand 541\nsave " + Q(dir_ + "fitted.par") +
         " match \"global parameter filename\"\ncommand 717\n";
    EXPECT_EQ(Run(s), 0) << err_;
    return CovarianceReportText();
  }
};

// The constants and the molar masses come back within three reported errors (the covariance
// report after the fit; one standard deviation each, three leave room for the one fixed noise
// pattern); every one of them was varied.
void CheckRecovered(const std::string& report, bool triple) {
  struct Row { const char* label; float value, truth; };
  std::vector<Row> rows = {{"log10(KAB)", logHetKa, kLogK},
                           {"molar mass A", AssocMassA, kMA},
                           {"molar mass B", AssocMassB, kMB}};
  if (triple) {
    rows.push_back({"log10(KAC)", logHetKAC, kLogKAC});
    rows.push_back({"molar mass C", AssocMassC, kMC});
  }
  const auto err = CovarianceReport::ReportedErrors(report);
  for (const Row& r : rows) {
    const auto e = err.find(r.label);
    ASSERT_NE(e, err.end()) << r.label << " not reported\n" << report;
    ASSERT_GT(e->second, 0) << r.label << "\n" << report;
    EXPECT_NEAR(r.value, r.truth, 3 * e->second) << r.label << "\n" << report;
    std::printf("%s: %.6g (%.2g), truth %g\n", r.label, r.value, e->second, r.truth);
  }
}

TEST_F(HeteroEquilibriumWholeProgram, WithMassConservation) {
  WriteData(true);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(true), false);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
}

TEST_F(HeteroEquilibriumWholeProgram, WithFreeConcentrations) {
  WriteData(false);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(false), false);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
}


// The same for the triple complex A+B+C <-> AB + C <-> AC + B <-> ABC: both pair constants and
// the three molar masses (the cooperativity of the triple complex held at its value).
TEST_F(HeteroEquilibriumWholeProgram, TripleComplexWithMassConservation) {
  triple_ = true;
  WriteData(true);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(true), true);
}

// Without mass conservation, from 20 % off, Global Fit stops in a second minimum of these three
// scans (log K 4.93 and 5.58 for AB and AC, masses 47600, 48100 and 4700; reduced chi-square 1.4 on
// the middle experiment against 0.92 at the truth): kept to be run by hand until the data or the
// start are made to tell the two pair constants apart (about 30 s on a shared core).
TEST_F(HeteroEquilibriumWholeProgram, DISABLED_TripleComplexWithFreeConcentrations) {
  triple_ = true;
  WriteData(false);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(false), true);
}

// Without mass conservation from 5 % off, by Marquardt-Levenberg: Global Fit comes back to the
// truth. The two pair constants are correlated at -0.9998 in these scans; the simplex, from the
// same start, stops partway along that valley (log K 5.477 and 5.025, gradient not zero, every
// value 2 to 3 errors off), and from 20 % off Marquardt-Levenberg lands in the second minimum
// above.
TEST_F(HeteroEquilibriumWholeProgram, TripleComplexWithFreeConcentrationsFromNearby) {
  triple_ = true;
  off_ = 0.05f;
  Write("talvornparams.ini", "1\n0\n0\n3\n0\n0\n0\n50\n10\n1\n499\n");  // Marquardt-Levenberg
  WriteData(false);
  if (HasFatalFailure()) return;
  CheckRecovered(FitSavedData(false), true);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fitted.par"));
}

}  // namespace
