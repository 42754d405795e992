// Entries a fit finds locally without effect: the probe across their range before the fit ends,
// for the restarted simplex and Marquardt-Levenberg alike.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "fitfixture.h"
#include "fitting/fitstate.h"
#include "fitting/plateauprobe.h"

extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

using namespace fittest;

namespace {

class PlateauProbeTest : public ::testing::Test {
 protected:
  EngineState state;
  bool sa = bSimAnnealMin, ml = bMarquardLevenbergMin;
  void Use(bool useml) {
    bSimAnnealMin = false;
    bMarquardLevenbergMin = useml;
  }
  void TearDown() override {
    bSimAnnealMin = sa;
    bMarquardLevenbergMin = ml;
  }
};

unsigned gProbeSeed = 1;
unsigned ProbeSeed() { return gProbeSeed; }

// A problem whose entries are signed (a rate's log, a slope, an unused entry) with labels.
struct SignedProblem : LeastSquaresProblem {
  std::vector<EntryDomain> Domains() override {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<EntryDomain> d(1, EntryDomain{-inf, inf, ""});
    for (int j = 1; j <= Count(); j++) d.push_back({-inf, inf, "b" + std::to_string(j)});
    return d;
  }
};

}  // namespace

// y = a·(1 − exp(−10^L·x)) on data that rise with rate 1 (L = 0) over x from 1 to 10, fitted
// from L = 2, where every point has risen already and the rate has no effect: a constant that
// misses the data. Both optimizers probe L across its range before they end, find the rise and
// go on to the optimum; neither names L undetermined.
TEST_F(PlateauProbeTest, AFitStartedOnARatesPlateauGoesOnToTheOptimum) {
  FITTOL = 0.001f;
  SignedProblem p;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 0.01);
  for (int i = 0; i < 200; ++i) {
    p.x.push_back(1.0 + 9.0 * i / 199);
    p.y.push_back(1 - std::exp(-p.x.back()) + noise(gen));
    p.sigma.push_back(0.01);
  }
  p.model = [](double x, const std::vector<float>& b) { return b[1] * (1 - std::exp(-std::pow(10.0, b[2]) * x)); };
  for (bool useml : {false, true}) {
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(useml ? "Marquardt-Levenberg" : "simplex") + ", seed " + std::to_string(seed));
      Use(useml);
      gProbeSeed = seed;
      SetSeedSource(ProbeSeed);
      ResetRandomGenerators();
      p.par = {0, 0.9f, 2.0f};
      p.evaluations = 0;
      ASSERT_TRUE(OptimizeProblem(p, nullptr));
      EXPECT_NEAR(p.par[2], 0.0, 0.01);  // its standard error is about 0.002
      EXPECT_NEAR(p.par[1], 1.0, 0.005);
      EXPECT_LT(p.evaluations, 400);
      EXPECT_EQ(LastFitEnding().Text(), "");
    }
  }
}

// b1 + b2·x with b2 = 0.1 ± 0.3 (a signed entry near 0, its error above its magnitude) and an
// entry b3 the model does not use, on residuals correlated from point to point (lag-1 0.5) and
// within their noise. b2 changes chi-square by some eleven units over one unit of its scale:
// determined, not named; b3 is named, and the correlated residuals alone make no "not
// converged".
TEST_F(PlateauProbeTest, ASignedEntryNearZeroIsDeterminedAndOnlyTheEntryWithoutEffectIsNamed) {
  FITTOL = 0.001f;
  SignedProblem p;
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  double e = 0;
  for (int i = 0; i < 200; ++i) {
    p.x.push_back(-1.0 + 2.0 * i / 199);
    e = 0.5 * e + std::sqrt(0.75) * noise(gen);
    p.y.push_back(2.0 + 0.1 * p.x.back() + 2.5 * e);
    p.sigma.push_back(2.5);
  }
  p.model = [](double x, const std::vector<float>& b) { return b[1] + b[2] * x; };
  for (bool useml : {false, true}) {
    SCOPED_TRACE(useml ? "Marquardt-Levenberg" : "simplex");
    Use(useml);
    p.par = {0, 1.8f, 0.2f, 0.5f};
    ASSERT_TRUE(OptimizeProblem(p, nullptr));
    const std::string ending = LastFitEnding().Text();
    EXPECT_NE(ending.find("left undetermined by the data: b3"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("b2"), std::string::npos) << ending;
    EXPECT_EQ(ending.find("not converged"), std::string::npos) << ending;
  }
}
