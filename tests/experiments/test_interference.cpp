// Interference operations, stretched averages, the partial-boundary window and the
// velocity-boundary residual range.
#include <cmath>

#include "parameters/ormodels.h"
#include "scanfixture.h"

namespace {

float Level(float) { return 1.0f; }

class InterferenceTest : public ScanSetTest {
 protected:
  CExperiment* LoadP(CExperiment& x, int n = 3) {
    std::string names;
    for (int k = 1; k <= n; ++k) {
      std::string name = "p" + std::to_string(k) + ".ip1";
      Write(name, 'P', 40000, 300.0 * k, 60, 6.0f, 0.01f, Level);
      names += (k > 1 ? " " : "") + name;
    }
    x.ExperimentType = SEDVELOCITY;
    EXPECT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    return &x;
  }
};

TEST_F(InterferenceTest, WholeFringeOffsetsAreSorted) {
  CExperiment x;
  LoadP(x);
  for (int i = 1; i <= 60; ++i) {
    x.ppAData[2][i] += 3.2f;  // three fringes and a bit too high
    x.ppAData[3][i] -= 1.7f;  // two fringes too low
  }
  x.SortInterferenceOffset(0.25f, 6.2f);
  EXPECT_NEAR(x.ppAData[1][30], 1.25f, 1e-5);
  EXPECT_NEAR(x.ppAData[2][30], 1.45f, 1e-5);
  EXPECT_NEAR(x.ppAData[3][30], 1.55f, 1e-5);
  EXPECT_FLOAT_EQ(x.GetTime(1), static_cast<float>(x.pAllParams[1].ElapsedSeconds));
  EXPECT_FLOAT_EQ(x.GetTemperature(2), 20.0f);
}

TEST_F(InterferenceTest, FringeJumpsAreRemoved) {
  CExperiment x;
  LoadP(x);
  for (int i = 30; i <= 60; ++i) x.ppAData[2][i] += 1.0f;   // one jump up
  for (int i = 45; i <= 60; ++i) x.ppAData[2][i] -= 2.0f;   // two jumps down at once count once
  x.RemoveFringeJumps();
  EXPECT_NEAR(x.ppAData[2][20], 1.0f, 1e-5);
  EXPECT_NEAR(x.ppAData[2][40], 1.0f, 1e-5);
}

TEST_F(InterferenceTest, JitterBecomesRadialInvariantNoise) {
  CExperiment x;
  LoadP(x);
  for (int i = 1; i <= 60; ++i) x.ppAData[3][i] += 0.3f;
  x.EliminateJitter(6.1f, 6.4f);
  EXPECT_FLOAT_EQ(x.pCommonRIBaseline[1], 0.0f);
  EXPECT_NEAR(x.pCommonRIBaseline[3], 0.3f, 1e-5);
  EXPECT_NEAR(x.ppAData[3][10], 1.0f, 1e-5);
}

TEST_F(InterferenceTest, PartialBoundaryWindow) {
  CExperiment x;
  LoadP(x);
  x.Meniscus = 5.95f;
  x.Bottom = 7.2f;
  x.bPartialBoundaryFit = true;
  x.PBFsmin = 0.0f;  // boundary at the meniscus
  x.PBFsmax = 100.0f;
  x.FitLeftLim = 6.0f;
  x.FitRightLim = 6.55f;
  x.SetFitLeftLimIndices();
  x.SetFitRightLimIndices();
  for (int f = 1; f <= 3; ++f) {
    float rmax = x.Meniscus * std::exp(x.S20ToSapp(100.0f) * 1e-13f *
                                       std::pow(2 * 3.1415927f * 40000 / 60, 2) *
                                       static_cast<float>(x.pAllParams[f].ElapsedSeconds));
    int r = x.pFitRightLimInd[f];
    EXPECT_LE(x.ppRData[f][r], std::min(rmax, x.FitRightLim) + 1e-6f);
    EXPECT_GT(x.ppRData[f][r + 1], std::min(rmax, x.FitRightLim) - 1e-6f);
  }
  // Later scans have their boundary further out, so their windows are wider.
  EXPECT_LT(x.pFitRightLimInd[1], x.pFitRightLimInd[3]);
  EXPECT_LE(x.iCommonGridRightLimIndVEC[1], x.iCommonGridRightLimIndVEC[3]);
  // Grid points beyond the first scan's window are covered from the second scan on.
  int j = x.iCommonGridRightLimIndVEC[1] + 1;
  if (j <= x.iCommonGridRightLimIndVEC[2]) {
    EXPECT_EQ(x.iCommonGridScanMinIndVEC[j], 2);
  }
}

// The first scan's boundary of the largest s lies before its first point: its window is empty in
// the points as on the grid, so none of its residuals counts.
TEST_F(InterferenceTest, EmptyPartialBoundaryWindowCountsNoResiduals) {
  CExperiment x;
  LoadP(x);
  x.Meniscus = 5.95f;
  x.Bottom = 7.2f;
  x.bPartialBoundaryFit = true;
  x.PBFsmin = 0.0f;
  x.PBFsmax = 10.0f;
  x.FitLeftLim = 6.0f;
  x.FitRightLim = 6.55f;
  x.SetFitLeftLimIndices();
  x.SetFitRightLimIndices();
  auto boundary = [&x](int f) {
    return x.Meniscus *
           std::exp(x.S20ToSapp(x.PBFsmax) * 1e-13f * std::pow(2 * 3.1415927f * 40000 / 60, 2) *
                    static_cast<float>(x.pAllParams[f].ElapsedSeconds));
  };
  ASSERT_LT(boundary(1), x.ppRData[1][1]);
  ASSERT_GT(boundary(3), x.ppRData[3][5]);
  EXPECT_LT(x.pFitRightLimInd[1], x.pFitLeftLimInd[1]);
  EXPECT_LT(x.iCommonGridRightLimIndVEC[1], x.iCommonGridLeftLimIndVEC[1]);
  for (int f = 1; f <= 3; ++f)
    for (int i = 1; i <= 60; ++i) x.ppAFit[f][i] = x.ppAData[f][i] + 0.1f;
  x.CalculateLocalSSR();
  int points = 0;
  for (int f = 2; f <= 3; ++f) points += x.pFitRightLimInd[f] - x.pFitLeftLimInd[f] + 1;
  EXPECT_EQ(x.nlocres, points);
  EXPECT_EQ(x.nlocres, static_cast<int>(x.nFitTotal));  // the scans lie on the grid
}

TEST_F(InterferenceTest, VelocityBoundaryResidualRange) {
  CExperiment x;
  LoadP(x, 2);
  for (int f = 1; f <= 2; ++f)
    for (int i = 1; i <= 60; ++i) x.ppAFit[f][i] = x.ppAData[f][i] + 0.1f;
  bVelBoundSlope = true;
  x.iVelBoundMin[1] = 10;
  x.iVelBoundMax[1] = 19;
  x.iVelBoundVisible[1] = 1;
  x.iVelBoundVisible[2] = 0;
  x.CalculateLocalSSR();
  bVelBoundSlope = false;
  EXPECT_EQ(x.nlocres, 10);
}

TEST_F(InterferenceTest, StretchedAverages) {
  CExperiment x;
  LoadP(x, 2);
  x.piStretch = ivector(1, 2);
  x.piStretch[1] = 0;
  x.piStretch[2] = 2;
  x.imaxStretch = 2;
  for (int j = 1; j <= x.nCommonGrid; ++j) {
    x.ppACommonGridAbs[1][j] = static_cast<float>(j);
    x.ppACommonGridAbs[2][j] = static_cast<float>(j);
  }
  x.StretchMakeCommonDataAvgs();
  EXPECT_FLOAT_EQ(x.pCommonAvgData[1], 2.0f);                       // (1 + 3) / 2
  EXPECT_FLOAT_EQ(x.pCommonAvgData[x.nCommonGrid], static_cast<float>(x.nCommonGrid));
}

}  // namespace
