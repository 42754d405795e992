// Global Fit of reacting velocity data end to end: three A + B experiments at different loadings
// simulated by the reacting evaluation on worker threads with known constant and s of the
// complex, written with Gaussian noise by the scan writer and loaded as a user would, then
// fitted from a start off the true values through the window's Global Fit (threaded path).
// The fit takes about 20 s, beyond what the suite allows a test: it is run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='ReactingGlobalFit.*'.
#include <cmath>
#include <random>

#include "evaluation/svkinetix.h"
#include "experiments/xpcollection.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/lammsettings.h"
#include "velocityfit_fixture.h"

namespace {

class ReactingGlobalFit : public VelocityFitTest {
 protected:
  void SetUp() override {
    VelocityFitTest::SetUp();
    keepK_ = logHetKa, keepKoff_ = logHetkoff, keepS_ = SHetAB;
    keepVaryK_ = VarylogHetKa, keepVaryS_ = VarySHetAB, keepRamp_ = bRampOmega;
    if (!bSedReactSpecVecsAllocated) AllocateSedReactSpecTable();
  }
  void TearDown() override {
    bHetABC = false;
    bNonInteract = true;
    bSpeciesAnalysis = true;
    logHetKa = keepK_, logHetkoff = keepKoff_, SHetAB = keepS_;
    VarylogHetKa = keepVaryK_, VarySHetAB = keepVaryS_, bRampOmega = keepRamp_;
    VelocityFitTest::TearDown();
  }
  static void Optics(CExperiment& x, float cA, float cB) {
    x.Pathlength = 1.2f, x.xConcentrationFactor = 1;
    x.xExtinctionCoeffA = 1e5f, x.xExtinctionCoeffB = 5e4f;
    x.pLocalConcentrations[1] = cA, x.pLocalConcentrations[2] = cB;
    x.blocalFitTimeIndepNoise = x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
  }
  float keepK_ = 0, keepKoff_ = 0, keepS_ = 0, keepRamp_ = false;
  int keepVaryK_ = 0, keepVaryS_ = 0;
};

TEST_F(ReactingGlobalFit, DISABLED_RecoversTheConstantAndTheComplexSedimentation) {
  W();
  bNonInteract = false;
  bSpeciesAnalysis = false;  // the start-up model
  bHetABC = true;
  bAutoVaryConc = false;
  bRampOmega = false;
  const float trueK = 6.0f, trueS = 6.5f;
  logHetKa = trueK, logHetkoff = -2, SHetAB = trueS;
  const std::vector<double> times = Times(10, 900, 600);
  const float loadA[] = {1e-6f, 2e-6f, 4e-6f};
  std::vector<std::unique_ptr<CExperiment>> grids, xs;
  for (int i = 0; i < 3; ++i) {
    grids.push_back(Load(SEDVELOCITY, times, 150, 6.0f, 1.0f / 150));
    Optics(*grids.back(), loadA[i], 2e-6f);
    Slot(*grids.back(), i + 1);
  }
  CheckXpTypes();
  ASSERT_TRUE(CanRunMultiThreadSVKinetix());
  iNUMBEROFLAMMTHREADS = 2;
  RunMultiThreadSVKinetix(&W());
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, sigma);
  for (int i = 0; i < 3; ++i) {
    CExperiment& g = *grids[i];
    ASSERT_GT(g.ppAFit[g.NFILES][140], 0.1f);
    xs.push_back(WriteAndLoad(g, times, "ab" + std::to_string(i) + "_",
                              [&](int k, int j) { return g.ppAFit[k][j] + noise(gen); }));
    Optics(*xs.back(), loadA[i], 2e-6f);
    xs.back()->ExperimentalNoise = sigma;
  }
  for (int i = 0; i < 3; ++i) Slot(*xs[i], i + 1);
  CheckXpTypes();
  logHetKa = 5.4f, SHetAB = 7.8f;  // 10 % and 20 % off
  VarylogHetKa = VarySHetAB = 1;
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  FITTOL = 0.0005f;
  W().CmFitStart();
  EXPECT_NEAR(logHetKa, trueK, 0.1);
  EXPECT_NEAR(SHetAB, trueS, 0.05);
  EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.15);
  iNUMBEROFLAMMTHREADS = 1;
}

}  // namespace
