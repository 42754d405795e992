// The data generator run from the main window with scripted answers: a velocity template writes
// scans that load back on the asked grid and times, and every way out leaves the generator's
// switches as they were at rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "evaluation/physconstants.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modeltable.h"
#include "parameters/ormodels.h"
#include "xpfiles/xp_fixture.h"

namespace {

// One scripted answer of the generator's dialogue: a Yes/No question ('q', answer "Y" or "N"),
// a number prompt ('i'), the save dialog ('s', the path) or the parameter dialog ('d').
struct Step {
  char kind;
  std::string match, answer;
};

class Generate : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    x_ = PutVelocity(1);
    ASSERT_NE(x_, nullptr);
    keepModel_ = bDiscreteDistribution;
    out_ = dir_ + "gen/";
    std::filesystem::create_directories(out_);
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    bDiscreteDistribution = keepModel_;
    bSimulateSeparateExperiments = true;
    bSimulationOutput = false;
    XpTest::TearDown();
  }
  // The whole dialogue for the velocity template in slot 1 (noise 0, 4 scans, no ramp).
  std::vector<Step> VelocityDialogue() const {
    return {{'d', "", ""},
            {'q', "generate AUC velocity data (set #1)", "Y"},
            {'i', "total concentration", "1"},
            {'i', "buffer viscosity (P)", "0.01002"},
            {'i', "buffer density (g/ml)", "0.99823"},
            {'i', "temperature (C)", "20"},
            {'i', "rotor speed (rpm)", "50000"},
            {'i', "meniscus (cm)", "6.2"},
            {'i', "bottom (cm)", "7.2"},
            {'i', "std of noise (OD)", "0"},
            {'i', "density of points dr (cm)", "0.003"},
            {'i', "time interval of scans (sec)", "500"},
            {'i', "number of simulated scans", "4"},
            {'q', "simulate with rotor acceleration phase?", "N"},
            {'s', "save generated velocity data as", out_ + "velo.dat"}};
  }
  // Scripts the steps before `cancelAt` and a cancel at it (none when it is past the end).
  void Script(const std::vector<Step>& steps, size_t cancelAt = ~size_t{0}) {
    for (size_t k = 0; k < steps.size() && k <= cancelAt; ++k) {
      const Step& s = steps[k];
      const bool cancel = k == cancelAt;
      switch (s.kind) {
        case 'q':
          hb().expectMessageBox(s.match, s.answer == "Y" ? plat::IDYES : plat::IDNO);
          break;
        case 'i':
          if (cancel) hb().expectInputCancel(s.match);
          else hb().expectInput(s.match, s.answer);
          break;
        case 's': hb().expectSaveFile(s.match, cancel ? "" : s.answer); break;
        case 'd': hb().expectDialog(s.match, {}); break;
      }
    }
  }
  std::string LastCursor() const {
    std::string c;
    for (const auto& e : hb().transcript())
      if (e.kind == "cursor") c = e.text;
    return c;
  }

  CExperiment* x_ = nullptr;
  bool keepModel_ = false;
  std::string out_;
};

}  // namespace

TEST_F(Generate, VelocityTemplateWritesScansThatReload) {
  bDiscreteDistribution = true;
  bSimulateSeparateExperiments = false;
  pfSed[1] = 4.0f;
  Script(VelocityDialogue());
  W().CmGenerate();
  EXPECT_EQ(LastCursor(), "arrow");
  EXPECT_FALSE(bSimulateSeparateExperiments);
  EXPECT_TRUE(bSimulationOutput);

  // The experiment took the asked conditions and became the synthetic set.
  EXPECT_FLOAT_EQ(x_->fBufferViscosity, 0.001002f);
  EXPECT_FLOAT_EQ(x_->fBufferRelativeViscosity, 0.001002f / STANDARDVISCOSITY);
  EXPECT_FLOAT_EQ(x_->fRT, (20.0f + _ABSOLUTETEMPERATURE_) * _GASCONSTANT_);
  EXPECT_FLOAT_EQ(x_->Meniscus, 6.2f);
  EXPECT_FLOAT_EQ(x_->Bottom, 7.2f);
  ASSERT_EQ(x_->NFILES, 4);
  ASSERT_EQ(x_->NDAT[1], 334);  // 6.2 .. 7.2 in single-precision steps of 0.003
  float maxfit = 0;
  for (int f = 1; f <= 4; ++f) {
    EXPECT_DOUBLE_EQ(x_->pAllParams[f].RealTime, 500.0 * f);
    for (int i = 1; i <= 334; ++i) {
      EXPECT_EQ(x_->ppAData[f][i], x_->ppAFit[f][i]);  // noise 0: the data are the model
      maxfit = std::max(maxfit, x_->ppAFit[f][i]);
    }
  }
  EXPECT_GT(maxfit, 0.5f);

  CExperiment y;
  y.ExperimentType = SEDVELOCITY;
  bDontLoadSpikes = false;
  ASSERT_TRUE(y.LoadVUZData(nullptr, out_.c_str(), "00001.r00 00002.r00 00003.r00 00004.r00"));
  for (int f = 1; f <= 4; ++f) {
    ASSERT_EQ(y.NDAT[f], 334);
    EXPECT_DOUBLE_EQ(y.pAllParams[f].RealTime, 500.0 * f);
    EXPECT_NEAR(y.pAllParams[f].Omega, 50000.0f, 1.0f);
    for (int i : {1, 167, 334}) {
      EXPECT_NEAR(y.ppRData[f][i], x_->ppRData[f][i], 1e-5);
      EXPECT_NEAR(y.ppAData[f][i], x_->ppAData[f][i], 1e-5 + 5e-6 * std::fabs(x_->ppAData[f][i]));
    }
  }
}

// A cancel at any prompt or at the save dialog ends the whole command, writes nothing, leaves
// the template's scans alone and the switches at rest.
TEST_F(Generate, CancelAtEachStageCleansUp) {
  bDiscreteDistribution = true;
  const std::vector<Step> steps = VelocityDialogue();
  for (size_t k : {size_t{2}, size_t{7}, size_t{12}, steps.size() - 1}) {
    SCOPED_TRACE(steps[k].match);
    hb().clear();
    bSimulateSeparateExperiments = false;
    Script(steps, k);
    W().CmGenerate();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(LastCursor(), "arrow");
    EXPECT_FALSE(bSimulateSeparateExperiments);
    EXPECT_EQ(x_->NFILES, 3);
    EXPECT_TRUE(std::filesystem::is_empty(out_));
  }
}

// "No" to switching the model stops at once; a template answered "No" is skipped, the other
// kinds are told they cannot be generated.
TEST_F(Generate, ModelQuestionAndSkippedTemplates) {
  bDiscreteDistribution = false;
  bSimulateSeparateExperiments = true;
  hb().expectMessageBox("implemented only for discrete distribution - switch model?", plat::IDNO);
  W().CmGenerate();
  EXPECT_FALSE(bDiscreteDistribution);
  EXPECT_TRUE(bSimulateSeparateExperiments);
  EXPECT_EQ(LastCursor(), "");
  // "Yes" selects the discrete-species model before the parameters are asked.
  const ModelRow* before = SelectedModelRow();
  ASSERT_NE(before, nullptr);
  hb().expectMessageBox("implemented only for discrete distribution - switch model?", plat::IDYES);
  hb().expectDialog("", {});
  hb().expectMessageBox("generate AUC velocity data (set #1)", plat::IDNO);
  W().CmGenerate();
  EXPECT_TRUE(bDiscreteDistribution);
  SelectModel(&W(), before->id);  // the model selection outlives the test otherwise

  bDiscreteDistribution = true;
  ppAllExperiments[2] = new CExperiment;
  ppAllExperiments[2]->ExperimentType = SPECTROSCOPY;
  ppAllExperiments[3] = new CExperiment;
  ppAllExperiments[3]->ExperimentType = SURFBIND;
  const float keepFactor = x_->xConcentrationFactor;
  hb().expectDialog("", {});
  hb().expectMessageBox("generate AUC velocity data (set #1)", plat::IDNO);
  hb().expectMessageBox("generate spectroscopy data (using xp #2 as template)", plat::IDYES);
  hb().expectMessageBox("sorry, this function is not implemented yet", plat::IDOK);
  hb().expectMessageBox("simulate for ISOTHERM not implemented yet", plat::IDOK);
  W().CmGenerate();
  EXPECT_EQ(x_->NFILES, 3);
  EXPECT_EQ(x_->xConcentrationFactor, keepFactor);
  EXPECT_FALSE(bSimulateSeparateExperiments);
  EXPECT_EQ(LastCursor(), "arrow");
}

// The equilibrium template takes the standard viscosity and its own grid; the DLS template asks
// its own noise; both offer their preset names in the save dialog.
TEST_F(Generate, EquilibriumAndDLSTemplatesOfferTheirPresetNames) {
  bDiscreteDistribution = true;
  x_->ExperimentType = SEDEQUILIBRIUM;
  ppAllExperiments[2] = new CExperiment;
  ppAllExperiments[2]->ExperimentType = DLS;
  ppAllExperiments[3] = new CExperiment;
  ppAllExperiments[3]->ExperimentType = MULTISEDEQ;
  Script({{'d', "", ""},
          {'q', "generate AUC equilibrium data (set #1)", "Y"},
          {'i', "total concentration", "1"},
          {'i', "buffer density (g/ml)", "1.0"},
          {'i', "temperature (C)", "4"},
          {'i', "rotor speed (rpm)", "12000"},
          {'i', "meniscus (cm)", "6.8"},
          {'i', "bottom (cm)", "7.2"},
          {'i', "std of noise (OD)", "0"},
          {'i', "density of points dr (cm)", "0.004"},
          {'s', "save generated equilibrium data as", out_ + "eq.ra1"},
          {'q', "generate DLS data (set #2)", "Y"},
          {'i', "total concentration", "1"},
          {'i', "buffer viscosity (P)", "0.01"},
          {'i', "buffer density (g/ml)", "1.0"},
          {'i', "temperature (C)", "25"},
          {'i', "std of noise (OD)", "0.001"},
          {'s', "save generated DLS data as", ""}});
  W().CmGenerate();
  // A cancel ends the command: the multi-speed template of slot 3 is offered in a run of its own
  // and asks its noise (it has no prompt of its own for it otherwise).
  Script({{'d', "", ""},
          {'q', "generate AUC equilibrium data (set #1)", "N"},
          {'q', "generate DLS data (set #2)", "N"},
          {'q', "generate AUC multi-sedeq data for template set #3", "Y"},
          {'i', "total concentration", "1"},
          {'i', "buffer density (g/ml)", "1.0"},
          {'i', "temperature (C)", "20"},
          {'i', "std of noise (OD)", "0.005"},
          {'s', "save generated equilibrium data with same name in new directory:", ""}});
  W().CmGenerate();
  EXPECT_FLOAT_EQ(x_->fBufferViscosity, STANDARDVISCOSITY);
  EXPECT_FLOAT_EQ(x_->fAverageTemperature, 4.0f);
  ASSERT_EQ(x_->NFILES, 1);
  EXPECT_EQ(x_->ExperimentType, SEDEQUILIBRIUM);
  EXPECT_FLOAT_EQ(x_->pAllParams[1].Omega, 12000.0f);
  EXPECT_NEAR(x_->ppRData[1][x_->NDAT[1]], 7.2f, 0.004f);
  EXPECT_TRUE(std::filesystem::exists(out_ + "eq.ra1"));
  std::vector<std::string> presets;
  for (const auto& e : hb().transcript())
    if (e.kind == "save") presets.push_back(e.text);
  EXPECT_EQ(presets, (std::vector<std::string>{"0000x.R01", "0000x.dlsdat", "0000x.R01"}));
  EXPECT_FLOAT_EQ(ppAllExperiments[3]->fBufferViscosity, STANDARDVISCOSITY);
  EXPECT_FLOAT_EQ(ppAllExperiments[2]->fBufferViscosity, 0.001f);
  EXPECT_FALSE(bSimulateSeparateExperiments);
  EXPECT_EQ(LastCursor(), "arrow");
}
