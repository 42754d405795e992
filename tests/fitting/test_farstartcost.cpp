// A far start of A + B at sedimentation equilibrium (the generator of bench/endingcases.h at a
// tenth of its loadings and noise, log K, both masses and every cell's loadings floated, from
// log K 2): with the simplex at seed 3 the model of its first start simplex held five loadings on
// their bound 0 together, its step gaining nothing of the 217 standard errors the free step
// gained; taken for a stationary point, it left a Nelder-Mead run to crawl for 700 evaluations
// and the fit to its cap (1246 evaluations in all). The step shortened to its first bound goes
// on: the optimum in under 500. Twin: at seed 4 no such model arises, and the fit is as short.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../bench/endingcases.h"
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

  StoreSnapshot store_;
  ModelScope model_{nullptr};
  std::vector<std::unique_ptr<CExperiment>> cells_;
};

TEST_F(FarStartCost, AnEquilibriumFitFromAFarLogKIsNotLeftToCrawlByAModelHeldOnItsBounds) {
  endcases::EquilibriumAB s;
  for (auto& l : s.loadings) l.first *= 0.1f, l.second *= 0.1f;
  s.noise *= 0.1f;
  cells_ = endcases::MakeEquilibriumAB(&W(), s);
  VarylogHetKa = VaryMassA = VaryMassB = VaryCtotHetA = VaryCtotHetB = 1;
  const std::vector<float> loaded = [] {
    FitProblem& fp = ProductionFitProblem();
    std::vector<float> v(fp.Count() + 1);
    fp.Pack(fp.Count(), v.data());
    return v;
  }();
  // The optimum: Marquardt-Levenberg from the same start.
  Start();
  bMarquardLevenbergMin = true;
  GlobalFit();
  long n = 0;
  const double opt = Chi(&n);
  ASSERT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
  bMarquardLevenbergMin = false;
  for (const unsigned seed : {3u, 4u}) {
    SCOPED_TRACE("simplex at seed " + std::to_string(seed));
    std::vector<float> v = loaded;
    ProductionFitProblem().Unpack(v.data());
    Start();
    SetRandomSeed(seed);
    const long evals = GlobalFit();
    ClearRandomSeed();
    EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    EXPECT_LE((Chi(&n) - opt) * static_cast<double>(n) / std::max(1.0, opt), 0.5);
    EXPECT_LT(evals, 600);
  }
}

}  // namespace
