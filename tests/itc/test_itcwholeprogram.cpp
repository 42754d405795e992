// Whole program runs, headless: a synthetic A + B titration (closed-form single-site heats with
// 1 % noise, written as the program's ITC table) loads through its menu command, runs and is
// fitted by Global Fit from start values off the truth, recovering log K and ΔH.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafiles/itcfiles.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "itc_fixture.h"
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

constexpr double kLogK = 6.0, kDH = -10.0;

class ITCWholeProgram : public WholeProgramTest {
 protected:
  // B titrated into 10 µM A (1414.4 µl, the table's cell volume) from a 100 µM syringe, 20
  // injections of 10 µl; heats per mole of injectant with 1 % of the first heat as noise.
  std::string WriteTitration() {
    Titration t;
    t.n = 20;
    t.V = static_cast<float>(kITCTableCellVolume);
    const std::vector<double> q = SingleSiteHeats(t, kLogK, kDH);
    std::mt19937 gen(4711);
    std::normal_distribution<double> noise(0.0, 0.01 * std::fabs(q[0]));
    std::vector<float> r(t.n + 1), h(t.n + 1), v(t.n + 1, t.v), s(t.n + 2), c(t.n + 2);
    for (int k = 1; k <= t.n + 1; ++k) {
      double cell, inj;
      StateConcs(t, k, &cell, &inj);
      s[k] = static_cast<float>(inj);
      c[k] = static_cast<float>(cell);
    }
    for (int i = 1; i <= t.n; ++i) {
      r[i] = s[i + 1] / c[i + 1];
      h[i] = static_cast<float>(q[i - 1] + noise(gen));
    }
    const std::string path = dir_ + "titration.dat";
    EXPECT_TRUE(WriteITCDatFile(path.c_str(), t.n, r.data(), h.data(), v.data(), s.data(), c.data()));
    return path;
  }
  static std::string Id(const char* name) { return std::to_string(GlobalParamsControlId(name)); }
};

TEST_F(ITCWholeProgram, SyntheticTitrationLoadsRunsAndFitsItsConstantAndEnthalpy) {
  const std::string table = WriteTitration();
  const std::string fit = dir_ + "fitted.dat";
  const std::string script =
      "autoack on\ncommand 267\n"
      // The table through the ITC load command: its dialog, the syringe concentration, the
      // experiment file.
      "open \"" + table + "\"\ndialog 893 press 1\ninput 100\nsave \"" + table + ".xp\"\ncommand 905\n" +
      "command 213\n" +
      // Start values off the truth, then Global Fit.
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.2 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
      "=-7 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\ncommand 215\n"
      // The thermodynamic report, then the fitted table saved and loaded back as a new
      // experiment.
      "command 963\n"
      "save \"" + fit + "\"\ninput 0\ncommand 203\n"
      "open \"" + fit + "\"\ndialog 893 press 1\ninput 100\nsave \"" + fit + ".xp\"\ncommand 905\n";
  const int rc = Run(script);
  ASSERT_EQ(rc, 0) << err_;
  ASSERT_NE(ppAllExperiments[1], nullptr);
  EXPECT_EQ(ppAllExperiments[1]->ExperimentType, ITC);
  EXPECT_NEAR(logHetKa, kLogK, 0.05) << out_;
  EXPECT_NEAR(HetEnthalpyAB, kDH, 0.2) << out_;
  // The report is handed to an outside viewer: recorded as one process event naming its file.
  EXPECT_NE(out_.find("process"), std::string::npos) << out_;
  ASSERT_TRUE(std::filesystem::exists(fit));
  ASSERT_NE(ppAllExperiments[2], nullptr) << out_;
  EXPECT_EQ(ppAllExperiments[2]->ExperimentType, ITC);
  EXPECT_EQ(ppAllExperiments[2]->NDAT[1], ppAllExperiments[1]->NDAT[1]);
}

// The design tool as a new user runs it: a 2 × 2 series of cell concentrations made by command
// 580, analysed serially (582), its map shown (583) and saved as a picture; then one
// configuration of the series is loaded and Global Fit from start values off the truth recovers
// the constant and enthalpy it was simulated with.
TEST_F(ITCWholeProgram, DesignSeriesIsMadeAnalysedShownAndOneConfigurationFitted) {
  const std::string series = dir_ + "plan.talvorn_series/";
  const std::string config = series + "cellc_1_cellc_2.talvorn/cellc_1_cellc_2.talvorn";
  const std::string script =
      "autoack on\ncommand 267\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=6 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") + "=-10 " +
      Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\n"
      // The series: noise 1 cal/mol per µM of cell, syringe ten times the cell, 12 injections.
      "messagebox Yes match \"create series of configs?\"\n"
      "messagebox Yes match \"model and model parameters set?\"\n"
      "save \"" + dir_ + "plan\"\n"
      "input 0 match \"constant noise\"\ninput 1 match \"noise ~\"\n"
      "messagebox No match \"1-d map\"\nmessagebox Yes match \"2-d map\"\n"
      "input 2 match \"number of cell concentrations in series\"\ninput 1 match \"reference Kd\"\n"
      "input 5 match \"minimal cell\"\ninput 50 match \"maximal cell\"\n"
      "messagebox No match \"optimal final molar ratio\"\nmessagebox No match \"final xfold Kd\"\n"
      "input 1 match \"# of syringe/cell ratios\"\ninput 10 match \"use syringe/cell ratio\"\n"
      "input 1 match \"# of replicates\"\nmessagebox Yes match \"all xp's same\"\n"
      "input 12 match \"number of injections\"\ninput 10 match \"injection volume\"\n"
      "dialog 893 press 1\ndialog \"A + B <--> AB\" press 1\ncommand 580\n"
      // The serial analysis of log K.
      "dialog \"A + B <--> AB\" press 1\n"
      "dialog \"A + B <--> AB\" " + Id("s4Ch") + "=0 press 1\n"
      "input cancel match \"edit experiment#\"\n"
      "input 0.683 match \"please enter P\"\ninput 6.5 match \"maximum value\"\n"
      "input 5.5 match \"minimum value\"\ninput 0.02 match \"search step-size\"\n"
      "messagebox No match \"add Simplex before\"\ncommand 582\n"
      // The map from the written results, as a picture.
      "open \"" + series + "log10(KAB).dat\"\ncommand 583\npicture \"" + dir_ + "map.png\"\n"
      // One configuration, fitted from start values off the truth.
      "open \"" + config + "\"\ndialog \"A + B <--> AB\" press 1\ncommand 804\n"
      "dialog \"A + B <--> AB\" " + Id("s4Edit") + "=5.3 " + Id("s4Ch") + "=1 " + Id("HetEnthalpyABEdit") +
      "=-8 " + Id("HetEnthalpyABCh") + "=1 press 1\ncommand 212\ncommand 215\n";
  const int rc = Run(script);
  ASSERT_EQ(rc, 0) << err_;
  EXPECT_TRUE(std::filesystem::exists(series + "log10(KAB).dat"));
  EXPECT_TRUE(std::filesystem::exists(series + "cellc_2_cellc_2.talvorn/log10(KAB).dat"));
  EXPECT_GT(std::filesystem::file_size(dir_ + "map.png"), 1000u);
  ASSERT_NE(ppAllExperiments[2], nullptr);
  // Noise of 5 and 50 cal/mol on heats of up to 10 kcal/mol.
  EXPECT_NEAR(logHetKa, kLogK, 0.03) << out_;
  EXPECT_NEAR(HetEnthalpyAB, kDH, 0.1) << out_;
}

}  // namespace
