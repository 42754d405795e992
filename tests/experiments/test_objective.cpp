// The local sum of squared residuals and the reduced chi-square over all active experiments.
#include <gtest/gtest.h>

#include <cmath>

#include "experiments/xpcollection.h"
#include "kit/nrutil.h"
#include "parameters/ormodels.h"

namespace {

// An experiment with one scan of n points: data 0, fit `residual`, window over all points.
CExperiment* Make(int n, float residual, EXPERIMENTTYPE type = SEDVELOCITY) {
  CExperiment* x = new CExperiment;
  x->ExperimentType = type;
  x->bIsActive = true;
  x->NFILES = 1;
  x->NDAT = ivector(1, 1);
  x->NDAT[1] = n;
  x->CTIMEORDER = ivector(1, 1);
  x->CTIMEORDER[1] = 1;
  x->ppAData = new float*[2]();
  x->ppAFit = new float*[2]();
  x->ppAData[1] = vector(1, n);
  x->ppAFit[1] = vector(1, n);
  for (int i = 1; i <= n; ++i) x->ppAFit[1][i] = residual;
  x->pFitLeftLimInd = ivector(1, 1);
  x->pFitRightLimInd = ivector(1, 1);
  x->pFitLeftLimInd[1] = 1;
  x->pFitRightLimInd[1] = n;
  x->ExperimentalNoise = 0.0;
  return x;
}

class ObjectiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocateExperimentArray();
    RemoveAllData();
  }
  void TearDown() override { RemoveAllData(); }
};

TEST_F(ObjectiveTest, WeightsAndScaling) {
  struct Row {
    const char* why;
    double noise, weight;
    float residual;
    double expect;
  } rows[] = {
      {"noise 0: the mean squared residual", 0.0, 0.0, 0.5f, 0.25},
      {"noise 0.01: each squared residual counts 1e4 times", 0.01, 0.0, 0.5f, 2500.0},
      {"extra weight 100 over 100 points doubles the weight", 0.1, 100.0, 0.1f, 2.0},
      {"noise 0 with an extra weight: weight/n", 0.0, 50.0, 1.0f, 0.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    RemoveAllData();
    CExperiment* x = Make(100, r.residual);
    x->ExperimentalNoise = r.noise;
    x->WeightExperiment = r.weight;
    ppAllExperiments[1] = x;
    EXPECT_NEAR(CalculateReducedChiSquare(), r.expect, 1e-6 * r.expect);
    EXPECT_EQ(CExperiment::nglobres, 100);
    EXPECT_NEAR(CExperiment::globssr, 100.0 * r.residual * r.residual, 1e-4);
  }
}

TEST_F(ObjectiveTest, PointCountScalingAgainstTheFirstExperiment) {
  CExperiment* a = Make(1000, 0.1f);
  CExperiment* b = Make(250, 0.2f);
  b->bMultiplyWeightSqrtNxN1 = true;
  ppAllExperiments[1] = a;
  ppAllExperiments[2] = b;
  double chi = CalculateReducedChiSquare();
  EXPECT_EQ(CExperiment::nglobresapp, 2000);
  EXPECT_EQ(CExperiment::nglobres, 1250);
  EXPECT_DOUBLE_EQ(b->flocextraweightfact, 0.25);
  // 1000 × 0.01 + 4 × (250 × 0.04), over 2000 apparent residuals.
  EXPECT_NEAR(chi, (10.0 + 40.0) / 2000.0, 1e-6);
}

TEST_F(ObjectiveTest, InactiveAndEmptyExperiments) {
  CExperiment* a = Make(10, 1.0f);
  a->pFitLeftLimInd[1] = 0;  // no window: no points
  ppAllExperiments[1] = a;
  CExperiment* b = Make(10, 3.0f);
  b->bIsActive = false;
  b->locssr = 77.0;
  ppAllExperiments[2] = b;
  EXPECT_DOUBLE_EQ(CalculateReducedChiSquare(), 0.0);
  EXPECT_DOUBLE_EQ(CExperiment::globredchisq, 0.0);
  EXPECT_DOUBLE_EQ(b->locssr, 77.0);  // inactive experiments keep their values
}

TEST_F(ObjectiveTest, LocalSSRRules) {
  // ITC: the syringe correction scales the residuals.
  CExperiment* itc = Make(4, 1.0f, ITC);
  itc->ITCSyringConcCorrFactor = 0.9f;
  EXPECT_NEAR(itc->CalculateLocalSSR(), 4 * 0.81, 1e-6);
  EXPECT_NEAR(itc->locrmsd, 0.9, 1e-6);
  delete itc;
  // Excluded points are skipped; a missing mask with a count set excludes everything.
  CExperiment* iso = Make(5, 1.0f, ISOTHERM);
  iso->nNumberExcludedIsothermDataPoints = 1;
  EXPECT_DOUBLE_EQ(iso->CalculateLocalSSR(), 0.0);
  iso->piMaskExcludedIsothermDataPoints = ivector(1, 5);
  for (int i = 1; i <= 5; ++i) iso->piMaskExcludedIsothermDataPoints[i] = 1;
  iso->piMaskExcludedIsothermDataPoints[3] = 0;
  EXPECT_DOUBLE_EQ(iso->CalculateLocalSSR(), 4.0);
  EXPECT_EQ(iso->nlocres, 4);
  free_ivector(iso->piMaskExcludedIsothermDataPoints, 1, 5);
  iso->piMaskExcludedIsothermDataPoints = nullptr;
  delete iso;
  // Confidence limits: an upper limit twice the average width above the data halves a
  // residual of a fit above the data.
  CExperiment* c = Make(1, 1.0f);
  c->bWeightWithDataConfidenceLimit = true;
  c->DataConfidenceLimitAverage = 0.5f;
  c->ppADataConfidenceLimitUp = new float*[2]();
  c->ppADataConfidenceLimitDown = new float*[2]();
  c->ppADataConfidenceLimitUp[1] = vector(1, 1);
  c->ppADataConfidenceLimitDown[1] = vector(1, 1);
  c->ppADataConfidenceLimitUp[1][1] = 1.0f;
  c->ppADataConfidenceLimitDown[1][1] = -0.5f;
  EXPECT_NEAR(c->CalculateLocalSSR(), 0.25, 1e-7);
  c->DataConfidenceLimitAverage = 0.0f;  // weighting impossible: switched off
  EXPECT_NEAR(c->CalculateLocalSSR(), 1.0, 1e-7);
  EXPECT_FALSE(c->bWeightWithDataConfidenceLimit);
  delete c;
}

}  // namespace
