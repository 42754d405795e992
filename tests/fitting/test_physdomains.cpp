// Global Fit of quantities whose physical domain includes negative values: the s of a floating
// species (a lipoprotein rises towards the meniscus), simulated by the Lamm solver, written by
// the scan writer, loaded as a user would and fitted by Marquardt-Levenberg from a less
// negative start.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fitting/paramvector.h"
#include "velocityfit_fixture.h"

namespace {

class PhysDomainFitTest : public VelocityFitTest {};

// A species of s −3 S floats from the bottom towards the meniscus. Started at −2.7 S, Marquardt-
// Levenberg takes s to −3 (within a few standard errors of the noise 0.01) instead of holding it
// at a bound of 0 that does not exist for s.
TEST_F(PhysDomainFitTest, FloatingSpeciesNegativeSReachesTheTruthWithMarquardtLevenberg) {
  W();
  const float sTrue = -3.0f;
  const std::vector<double> times = Times(10, 600, 400);
  grid_ = Load(SEDVELOCITY, times, 120, 6.0f, 1.0f / 120);
  SetComponents({1, 0, 0, 0});
  pfSed[1] = sTrue;
  pfDiffCoeff[1] = D;
  NoAlgebOpt = true;
  bAutoVaryConc = false;
  grid_->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  const int n = grid_->NDAT[grid_->NFILES];
  // Cleared at the bottom, the plateau near the meniscus.
  ASSERT_LT(grid_->ppAFit[grid_->NFILES][n - 2], 0.05f);
  ASSERT_GT(grid_->ppAFit[grid_->NFILES][n / 10], 0.5f);
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, sigma);
  auto x = WriteAndLoad(*grid_, times, "float", [&](int k, int i) { return c0 * grid_->ppAFit[k][i] + noise(gen); });
  x->ExperimentalNoise = sigma;
  Slot(*x, 1);
  CheckXpTypes();
  bAutoVaryConc = true;
  pfSed[1] = 0.9f * sTrue;
  piVarySed[1] = 1;
  piVaryDiffCoeff[1] = 0;
  ASSERT_EQ(ParameterLabels(), std::vector<std::string>{"s1"});
  bMarquardLevenbergMin = true;
  W().CmFitStart();
  bMarquardLevenbergMin = false;
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_NEAR(pfSed[1], sTrue, 0.01);
}

}  // namespace
