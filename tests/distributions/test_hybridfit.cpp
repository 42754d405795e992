// Global Fit in the hybrid models: the s-value of a discrete species, started
// away from it, comes back beside a fixed one with both loadings (local and global model), and
// the frictional ratio of a c(s) segment comes back (local model); the same ratio floated in the
// global c(s), and the global c(s)'s progress while its normal equations are built; the
// questions and notices of the runs of one fit come once per fit.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/globaldist.h"
#include "fitting/velocityfit_fixture.h"
#include "hybridfixture.h"
#include "modelscope.h"
#include "kit/progressline.h"
#include "platform/headless/headless.h"
#include "shell/windowcommands.h"

namespace {

class HybridFit : public HybridTestOn<VelocityFitTest> {
 protected:
  void TearDown() override {
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDfitS[i] = MCDfitM[i] = 0;
    MCDfitff01 = false;
    HybridTestOn<VelocityFitTest>::TearDown();
  }
};

TEST_F(HybridFit, DiscreteSpeciesSIsFittedInBothModels) {
  W();
  auto x = Velocity(12, 150);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  x->xConcentrationFactor = 1.0f;
  for (bool* model : {&bMixContiDisc, &bGlobMixContiDisc}) {
    SCOPED_TRACE(model == &bMixContiDisc ? "local" : "global");
    ModelScope scope(model);
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDfitS[i] = MCDfitM[i] = 0;
    Discrete(1, 2.0);
    Discrete(2, 4.6);
    MCDglobM[2] = MOf(5.0);  // D follows s at the true mass: right at 5.0 S
    MCDfitS[2] = 1;
    MakeGlobalMCDLists();
    W().CmFitStart();
    EXPECT_NEAR(MCDglobS[2], 5.0, 0.01);
    EXPECT_FLOAT_EQ(MCDglobS[1], 2.0f);
    ASSERT_NE(x->MCDlocDiscConcs, nullptr);
    EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.3, 0.003);
    EXPECT_NEAR(x->MCDlocDiscConcs[2], 0.4, 0.004);
    EXPECT_NEAR(x->locrmsd, 0.002, 2e-4);
  }
}

// The c(s) with its frictional ratio fitted: the segment's diffusion follows f/f0, and the fit
// finds the 1.3 that made the data from a start at 1.1, with the loadings at the species' nodes.
TEST_F(HybridFit, FrictionalRatioOfTheSegmentIsFitted) {
  W();
  auto x = Velocity(10, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  ModelScope scope(&bMixContiDisc);
  Segment(0.5f, 8.0f, 16);  // step 0.5: both species on nodes
  MCDff01 = 1.1f;
  MCDfitff01 = true;
  MakeGlobalMCDLists();
  W().CmFitStart();
  EXPECT_NEAR(MCDff01, kFF0, 0.01);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 0.01);
  EXPECT_NEAR(x->MCDlocCont1Concs[10], 0.4, 0.01);
}

// After a Monte Carlo of the fit above (every iteration refits f/f0 and makes the segment's list
// of M and D from it), the list is the fit's again: the distribution table's M column stood at
// the last iteration's f/f0 (1.00427 times the fit's M), beside the fit's s and loadings. The
// twin: a Global Run at the fit makes the same list.
TEST_F(HybridFit, AMonteCarloLeavesTheSegmentsMolarMassesOfTheFit) {
  W();
  auto x = Velocity(10, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  ModelScope scope(&bMixContiDisc);
  Segment(0.5f, 8.0f, 16);
  MCDff01 = 1.2f;
  MCDfitff01 = true;
  MakeGlobalMCDLists();
  W().CmFitStart();
  const float ff0 = MCDff01;
  const std::vector<float> m(MCDcont1M + 1, MCDcont1M + 17);
  const std::vector<double> d(MCDDlist + 1, MCDDlist + nMCDlist + 1);
  const std::vector<float> c(x->MCDlocCont1Concs + 1, x->MCDlocCont1Concs + 17);

  using plat::headless::Answer;
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.setResponder([&](Answer::Kind kind, const plat::headless::Event& asked) -> std::optional<Answer> {
    Answer a;
    if (kind == Answer::Kind::MessageBox)
      a.button = (asked.style & 0xF) == plat::MB_YESNO ? plat::IDNO : plat::IDOK;
    else if (kind == Answer::Kind::Input)
      a.texts = {asked.text.find("iterations") != std::string::npos ? "4" : "0.5"};
    else if (kind == Answer::Kind::SaveFile)
      a.texts = {dir_ + "/mc.dat"};
    else
      return std::nullopt;
    return a;
  });
  W().CmMonteCarloNonlinearRegression();
  hb.setResponder({});
  bool summary = false;
  for (const auto& e : hb.transcript()) summary = summary || e.text.rfind("Monte-Carlo Error Analysis, 4", 0) == 0;
  ASSERT_TRUE(summary) << "the Monte Carlo ran its 4 iterations";
  EXPECT_EQ(MCDff01, ff0);
  for (int i = 1; i <= 16; ++i) {
    EXPECT_EQ(MCDcont1M[i], m[i - 1]) << i;
    EXPECT_EQ(x->MCDlocCont1Concs[i], c[i - 1]) << i;
  }
  for (int j = 1; j <= nMCDlist; ++j) EXPECT_EQ(MCDDlist[j], d[j - 1]) << j;
  W().CmSimulate();
  for (int i = 1; i <= 16; ++i) EXPECT_FLOAT_EQ(MCDcont1M[i], m[i - 1]) << "Global Run " << i;
}

class GlobalCsFit : public HybridTestOn<VelocityFitTest> {
 protected:
  void SetUp() override {
    HybridTestOn<VelocityFitTest>::SetUp();
    bExportNormalEquations = false;
    bTikhonovRegularization = bMaxEntRegularization = false;
  }
  void TearDown() override {
    FreeDistributionWorkSpace();
    FreeDistributionData();
    iFitPriorFrictionalRatio = 0;
    PriorFrictionalRatio = 1.2f;
    nDistribSpecies = 100;
    Smin = 1.0f;
    Smax = 10.0f;
    bExportNormalEquations = true;
    bTikhonovRegularization = bMaxEntRegularization = false;
    AcceptedVarianceRatio = keepP_;
    HybridTestOn<VelocityFitTest>::TearDown();
  }
  // c(s) on the grid of the hybrid segment above: both species on nodes.
  static void Cs(float ff0, bool fit) {
    nDistribSpecies = 16;
    Smin = 0.5f;
    Smax = 8.0f;
    PriorFrictionalRatio = ff0;
    iFitPriorFrictionalRatio = fit;
  }
  // Data of the two species with the noise the experiment states.
  std::unique_ptr<CExperiment> TwoSpeciesData() {
    auto x = Velocity(10, 120);
    MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
    x->ExperimentalNoise = 0.002f;
    return x;
  }
  float keepP_ = AcceptedVarianceRatio;
};

// The frictional-ratio switch of the c(s) floats f/f0 as the hybrid segment's does: from 1.5 the
// fit finds the 1.3 that made the data, as closely as the segment's fit from 1.1.
TEST_F(GlobalCsFit, FrictionalRatioIsFitted) {
  W();
  auto x = Velocity(10, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  ModelScope scope(&bContinuousSDistribution);
  Cs(1.5f, true);
  W().CmFitStart();
  EXPECT_NEAR(PriorFrictionalRatio, kFF0, 0.01);
  ASSERT_TRUE(bDistributionPlotArraysAllocated);
  EXPECT_NEAR(pDistributionArray[4], 0.3, 0.01);
  EXPECT_NEAR(pDistributionArray[10], 0.4, 0.01);
}

// While the normal equations are built without a progress bar (the global distributions have
// none), the share done is written under the run's other progress lines, or lower down in the
// local hybrid mode; with a bar, the bar alone moves.
TEST_F(GlobalCsFit, NormalEquationsShowTheirProgress) {
  auto& window = plat::headless::defaultBackend().window();
  const auto shown = [&window] {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& t : window.Transient())
      for (const auto* text : t.drawing.all<plat::gdi::op::TextOut>())
        if (text->text.find("percent done - hit any key to interrupt...") != std::string::npos)
          out.emplace_back(text->text, text->p.y);
    return out;
  };
  hdcnormEQ = &W();
  CProgressLine* bar = CPNormalEqProgress;
  CPNormalEqProgress = nullptr;
  window.UpdateNow();  // a repaint clears what was drawn before
  NormalEquationsProgressReport(0.375);
  {
    ModelScope scope(&bMixContiDisc);
    NormalEquationsProgressReport(1.0);
  }
  NormalEquationsProgressReport(0.0);
  const auto lines = shown();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("      (38 percent done - hit any key to interrupt...)"), 70));
  EXPECT_EQ(lines[1], std::make_pair(std::string("      (100 percent done - hit any key to interrupt...)"), 490));
  EXPECT_EQ(lines[2], std::make_pair(std::string("      ( 0 percent done - hit any key to interrupt...)"), 70));
  hdcnormEQ = nullptr;
  NormalEquationsProgressReport(0.5);  // no drawing context held: nothing
  EXPECT_EQ(shown().size(), 3u);
  CPNormalEqProgress = bar;
}

// Runs `command` from the command table as the user does, answering "pre-calculate
// internally?" Yes and every other question No (a notice OK); the texts shown, each with how
// often.
std::map<std::string, int> BoxesOf(ZEZIWindow& w, int command) {
  using plat::headless::Answer;
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.window().SetContent(&w);
  hb.setResponder([](Answer::Kind kind, const plat::headless::Event& asked) -> std::optional<Answer> {
    if (kind != Answer::Kind::MessageBox) return std::nullopt;
    Answer a;
    a.button = (asked.style & 0xF) != plat::MB_YESNO               ? plat::IDOK
               : asked.text.find("pre-calculate") != std::string::npos ? plat::IDYES
                                                                       : plat::IDNO;
    return a;
  });
  EXPECT_TRUE(hb.window().Command(command));
  hb.setResponder({});
  std::map<std::string, int> shown;
  for (const auto& e : hb.transcript())
    if (e.kind == "messagebox") ++shown[e.text];
  return shown;
}

// With the exchange of normal equations on, a fit's run at its end and the runs of its
// end-point test ask "pre-calculate internally?" and "external optimization complete?" once per
// fit (they asked at every run, five times a fit); the next fit, and a Global Run, ask again.
// Annealing with its final simplex stage is one fit.
TEST_F(GlobalCsFit, TheExchangeQuestionsComeOncePerFit) {
  auto x = TwoSpeciesData();
  ModelScope scope(nullptr);
  BoxesOf(W(), 520);  // c(s), as the user selects it (maximum entropy)
  bExportNormalEquations = true;
  const std::map<std::string, int> once = {{"pre-calculate internally?", 1}, {"external optimization complete?", 1}};
  for (bool annealing : {false, true}) {
    SCOPED_TRACE(annealing ? "annealing, then the simplex" : "simplex");
    Cs(1.5f, true);
    bSimAnnealMin = annealing;
    const int temps = nSANumberOfTemps, budget = nSAItMax;
    const bool finalML = bSAFinalML, finalSimplex = bSAFinalSimplex;
    nSANumberOfTemps = 2, nSAItMax = 20, bSAFinalML = false, bSAFinalSimplex = true;
    EXPECT_EQ(BoxesOf(W(), 215), once);
    EXPECT_NEAR(PriorFrictionalRatio, kFF0, 0.01);
    EXPECT_EQ(BoxesOf(W(), 215), once);
    nSANumberOfTemps = temps, nSAItMax = budget, bSAFinalML = finalML, bSAFinalSimplex = finalSimplex;
    bSimAnnealMin = false;
  }
  EXPECT_EQ(BoxesOf(W(), 213), once);
}

// A regularisation at P 0.5 is none: the notice comes once per fit (it came at every run of
// the fit's end), once for the next fit, and once for a Global Run; the global c(s) and the
// hybrid model's c(s) segment alike.
TEST_F(GlobalCsFit, TheNoRegularizationNoticeComesOncePerFit) {
  auto x = TwoSpeciesData();
  const std::map<std::string, int> once = {{"no regularization:  either P < 0.5, P = 1, or to low resolution", 1}};
  {
    SCOPED_TRACE("global c(s)");
    ModelScope scope(nullptr);
    BoxesOf(W(), 520);
    Cs(1.5f, true);
    bExportNormalEquations = false;
    AcceptedVarianceRatio = 0.5f;
    EXPECT_EQ(BoxesOf(W(), 215), once);
    EXPECT_EQ(BoxesOf(W(), 215), once);
    EXPECT_EQ(BoxesOf(W(), 213), once);
  }
  {
    SCOPED_TRACE("hybrid c(s) segment");
    ModelScope scope(&bMixContiDisc);
    Segment(0.5f, 8.0f, 16);
    MCDff01 = 1.1f;
    MCDfitff01 = true;
    MCDWithTikhReg = true;
    MCDWPval = 0.5f;
    MakeGlobalMCDLists();
    EXPECT_EQ(BoxesOf(W(), 215), once);
    EXPECT_EQ(BoxesOf(W(), 215), once);
    MCDfitff01 = false;
  }
}

}  // namespace
