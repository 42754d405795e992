// Far starts of A + B at sedimentation equilibrium (the generator of bench/endingcases.h, log K,
// both masses and every cell's loadings floated, from log K 2) by the simplex: each reaches the
// optimum (that of Marquardt-Levenberg from the same start), converged, without a Nelder-Mead
// run left to crawl by a model that tells no distance far from the optimum.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/endingcases.h"
#include "experiments/xpnoisecheck.h"
#include "fitting/fitending.h"
#include "fitting/fitfixture.h"
#include "fitting/velocityfit_fixture.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"

namespace {

class FarStartCost : public VelocityFitTest {
 protected:
  void TearDown() override {
    ClearRandomSeed();
    bMarquardLevenbergMin = bSimAnnealMin = false;
    bSedEqMassConservation = false;
    for (int e = 1; e <= 3; ++e) ppAllExperiments[e] = nullptr;
    cells_.clear();
    VelocityFitTest::TearDown();
    std::filesystem::remove_all(benchvel::Folder());
  }
  // Global Fit as the window runs it; the evaluations it made.
  long GlobalFit() {
    endcases::Hb().clear();
    endcases::Hb().setAutoAcknowledge(true);
    nOptiItTot = 0;
    W().CmFitStart();
    return nOptiItTot;
  }
  double Chi(long* n) {
    EvaluateAllExperiments(&W());
    const double chi = CalculateReducedChiSquare();
    *n = CExperiment::nglobresapp;
    return chi;
  }
  static void Start() { logHetKa = 2.0f, AssocMassA = 36000, AssocMassB = 40000; }
  // The fits of the simplex at the seeds from log K 2, on the generator's loadings and noise
  // times `scale`: each converged at the optimum within `most` evaluations.
  void FitsReachTheOptimum(float scale, const std::vector<unsigned>& seeds, long most) {
    endcases::EquilibriumAB s;
    for (auto& l : s.loadings) l.first *= scale, l.second *= scale;
    s.noise *= scale;
    cells_ = endcases::MakeEquilibriumAB(&W(), s);
    VarylogHetKa = VaryMassA = VaryMassB = VaryCtotHetA = VaryCtotHetB = 1;
    FitProblem& fp = ProductionFitProblem();
    std::vector<float> loaded(fp.Count() + 1);
    fp.Pack(fp.Count(), loaded.data());
    Start();
    bMarquardLevenbergMin = true;
    GlobalFit();
    long n = 0;
    const double opt = Chi(&n);
    ASSERT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    bMarquardLevenbergMin = false;
    for (const unsigned seed : seeds) {
      SCOPED_TRACE("simplex at seed " + std::to_string(seed));
      std::vector<float> v = loaded;
      fp.Unpack(v.data());
      Start();
      SetRandomSeed(seed);
      const long evals = GlobalFit();
      ClearRandomSeed();
      EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
      EXPECT_LE((Chi(&n) - opt) * static_cast<double>(n) / std::max(1.0, opt), 0.5);
      EXPECT_LE(evals, most);
    }
  }

  StoreSnapshot store_;
  ModelScope model_{nullptr};
  std::vector<std::unique_ptr<CExperiment>> cells_;
};

// At a tenth of the loadings and noise, the simplex at seed 3: the model of its first start
// simplex held five loadings on their bound 0 together, its step gaining nothing of the 217
// standard errors the free step gained; taken for a stationary point, it left a Nelder-Mead run
// to crawl for 700 evaluations and the fit to its cap (1246 evaluations in all). The step
// shortened to its first bound goes on: the optimum in under 500. Twin: at seed 4 no such model
// arises, and the fit is as short.
TEST_F(FarStartCost, AModelHeldOnItsBoundsLeavesNoRunToCrawl) { FitsReachTheOptimum(0.1f, {3, 4}, 600); }

// At the generator's loadings, seed 2: a model far from the optimum (reduced chi-square 491)
// that determined no direction left its run uncut to the evaluation cap, and the end-point test
// out of budget at reduced chi-square 3.2, not converged. Cut short there, the restarts reach the
// optimum. Twin: seed 3, which never meets such a model.
TEST_F(FarStartCost, AModelThatDeterminesNothingFarFromTheOptimumLeavesNoRunToCrawl) {
  FitsReachTheOptimum(1.0f, {2, 3}, 1200);
}

// At a tenth of the loadings and noise, from log K 2.5, the simplex at seed 1 ends where A and B
// traded masses and loadings, 140 units of chi-square above the optimum (reduced chi-square 1.146
// against 1.012): converged by the end-point test, and its residuals look like noise (no scan
// systematic at the test's false-alarm rate), but one cell's reduced chi-square lies 4.1 standard
// deviations above what its noise explains, which the fit says. Twin: seed 2 reaches the
// optimum, and nothing is said. The same noise taken as the default of the experiments' type,
// never set (a default that happens to be the data's), left the same false minimum silent (its
// residuals within 1.5 times the default); it is said as where the noise was set, with the words
// that only the instrument's noise tells it from a default that is not the instrument's.
class FalseMinimum : public FarStartCost, public ::testing::WithParamInterface<bool> {};

TEST_P(FalseMinimum, WhoseResidualsLookLikeNoiseIsSaid) {
  const bool never = GetParam();
  endcases::EquilibriumAB s;
  for (auto& l : s.loadings) l.first *= 0.1f, l.second *= 0.1f;
  s.noise *= 0.1f;
  cells_ = endcases::MakeEquilibriumAB(&W(), s);
  for (auto& x : cells_) x->bNoiseIsDefault = never;
  VarylogHetKa = VaryMassA = VaryMassB = VaryCtotHetA = VaryCtotHetB = 1;
  FitProblem& fp = ProductionFitProblem();
  std::vector<float> loaded(fp.Count() + 1);
  fp.Pack(fp.Count(), loaded.data());
  double chi[2] = {0, 0};
  std::string said[2];
  const unsigned seeds[2] = {1, 2};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("seed " + std::to_string(seeds[i]));
    std::vector<float> v = loaded;
    fp.Unpack(v.data());
    logHetKa = 2.5f, AssocMassA = 36000, AssocMassB = 40000;
    SetRandomSeed(seeds[i]);
    GlobalFit();
    ClearRandomSeed();
    EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    long n = 0;
    chi[i] = Chi(&n);
    said[i] = NoiseWarningText(LastFitEnding().residuals);
  }
  ASSERT_GT(chi[0], chi[1] + 0.05) << "seed 1 no longer ends in the false minimum: choose another start";
  EXPECT_NE(said[0].find("standard deviations above what that noise explains: a false minimum"), std::string::npos)
      << said[0];
  EXPECT_EQ(said[0].find("never set") != std::string::npos, never) << said[0];
  EXPECT_EQ(said[0].find("set the instrument's noise to tell a false minimum from a wrong noise") != std::string::npos,
            never)
      << said[0];
  EXPECT_EQ(said[1], "");
}
INSTANTIATE_TEST_SUITE_P(NoiseSetOrNot, FalseMinimum, ::testing::Values(false, true));

// From log K 2 with the loadings held, the simplex at seed 1 probes log K across its range on
// the plateau of no binding where A and B traded cells (24.6 against the optimum's 1.02), finds
// no lower point there and ends in that false minimum, which the misfit names. The end-point test
// takes the simplex's verdict on log K from the same point instead of probing it again (27
// evaluations: 281 in all before, 237 before the end-point test existed). Twin: seed 2 reaches
// the optimum clean, as short as before.
TEST_F(FarStartCost, AnEntryTheSimplexProbedIsNotProbedAgainAtTheEnd) {
  cells_ = endcases::MakeEquilibriumAB(&W(), endcases::EquilibriumAB{});
  VarylogHetKa = VaryMassA = VaryMassB = 1;
  FitProblem& fp = ProductionFitProblem();
  std::vector<float> loaded(fp.Count() + 1);
  fp.Pack(fp.Count(), loaded.data());
  const struct {
    unsigned seed;
    bool misfit;
    long most;
  } cases[] = {{1, true, 260}, {2, false, 62}};
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    std::vector<float> v = loaded;
    fp.Unpack(v.data());
    Start();
    SetRandomSeed(c.seed);
    const long evals = GlobalFit();
    ClearRandomSeed();
    EXPECT_EQ(LastFitEnding().kind, c.misfit ? FitEndKind::Misfit : FitEndKind::Converged) << LastFitEnding().Text();
    EXPECT_LE(evals, c.most);
  }
}

}  // namespace
