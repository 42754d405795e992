// Regularisation of a multi-signal set: the second-difference pattern, the total-concentration
// penalty against an independent non-negative solve, the automatic choice of its weight, and
// the Tikhonov search reaching its F-statistics target.
#include <cmath>
#include <string>

#include "distributions/prior.h"
#include "kit/stats.h"
#include "multisignalfixture.h"

namespace {

using MultiSignalRegularisation = MultiSignalTest;

TEST_F(MultiSignalRegularisation, SecondDifferencePatternOnlyAboveFivePoints) {
  const double K[6][6] = {{1, -2, 1, 0, 0, 0},  {-2, 5, -4, 1, 0, 0}, {1, -4, 6, -4, 1, 0},
                          {0, 1, -4, 6, -4, 1}, {0, 0, 1, -4, 5, -2}, {0, 0, 0, 1, -2, 1}};
  for (int m : {5, 6}) {
    SCOPED_TRACE(m);
    Discrete(1, 9.0);
    Segment(1.0f, 6.0f, m);
    MakeGlobalMCDLists();
    MWLMakePriorProb();  // flat priors mapped to the ranks, as the run does
    MWLMapPrior(Cont1Indx, Cont2Indx, Cont3Indx);
    CmwlXSet::SetMWLMode(1, 1, 0, 0);
    CmwlXSet::SetNSpec();
    CmwlXSet set;
    set.AllocateMultiWLGlobalData();
    set.AddTotalConcConstraintsToGlobalMultiWLMatrix(-1);  // _MC = A = 0
    set.MultiWLMakeRegularizedNormalMatrix_MC(2.0);
    for (int u = 1; u <= 1 + m; ++u)
      for (int v = 1; v <= 1 + m; ++v) {
        const double want = m == 6 && u > 1 && v > 1 ? 2.0 * K[u - 2][v - 2] : 0.0;
        EXPECT_EQ(set.ppMultiWLGlobAlphaRegMatrix[u][v], want) << u << "," << v;
      }
  }
}

class TotalConcentration : public MultiSignalTest {
 protected:
  // Species 3.0 S (chromophore 1) at 0.4 and 7.0 S (chromophore 1 + 2× chromophore 2) at 0.6:
  // chromophore 1 totals 1.0, chromophore 2 1.2.
  void Make(double sigma) {
    MultiWLChromoExt[1][1] = 1.0f, MultiWLChromoExt[1][2] = 0.3f;
    MultiWLChromoExt[2][1] = 0.2f, MultiWLChromoExt[2][2] = 0.9f;
    Discrete(1, 3.0), Discrete(2, 7.0);
    MultiWLExtDisc[1][1] = 1;
    MultiWLExtDisc[2][1] = 1, MultiWLExtDisc[2][2] = 2;
    a_ = &Signal(1, 1, 1, 8, 60);
    b_ = &Signal(2, 1, 2, 8, 60);
    Ready(2);
    const double E[3][3] = {{}, {0, 1.0, 0.3}, {0, 1.4, 2.1}};
    for (int w = 1; w <= 2; ++w) {
      CExperiment& x = w == 1 ? *a_ : *b_;
      DataFromBases(x, {0, 0.4 * x.Pathlength * E[1][w], 0.6 * x.Pathlength * E[2][w]}, sigma, 20 + w);
    }
    bWithMultWLTotalConcReg = true;
  }
  CExperiment *a_ = nullptr, *b_ = nullptr;
};

TEST_F(TotalConcentration, FixedWeightEqualsTheStackedPenaltyProblem) {
  Make(0.002);
  bAutoAdjustWLTotalConcTolerance = false;
  dMultiWLTotalConc1 = 1.3;  // off the truth: the penalty must pull
  const double alpha = 0.5;
  dMultiWLTotalConcRegAlpha = alpha;
  RunMultiWLContiDisc(nullptr);
  CmwlXSet& set = *ppmwlXSets[1];
  // λ = α F 0.01 / 2, F = Σ_i (Σ_u h_i(u)²)(tr N_i) / nMCDlist; chromophore 1 counts (1, 1);
  // chromophore 2 has no target and no penalty.
  double F = 0;
  for (CExperiment* x : {a_, b_}) {
    double tE = 0, tA = 0;
    for (int u = 1; u <= 2; ++u) tE += x->pMultiWLLocExtinctionInh[u] * x->pMultiWLLocExtinctionInh[u];
    for (int k = 1; k <= nMCDlist; ++k) tA += x->MCDppNormalEquationsMatrix[k][k];
    F += tE * tA / nMCDlist;
  }
  const double lambda = alpha * F * 0.01 / 2, V = set.ExtScale * 1.3;
  std::vector<std::vector<double>> A(2, std::vector<double>(2));
  std::vector<double> b(2);
  for (int u = 0; u < 2; ++u) {
    b[u] = set.pMultiWLGlobInhomoSOSQ[u + 1] + lambda * V;
    for (int v = 0; v < 2; ++v) A[u][v] = set.ppMultiWLGlobMatrixSOSQ[u + 1][v + 1] + lambda;
  }
  const std::vector<double> x = ProjectedGradientNNLS(A, b);
  for (int u = 0; u < 2; ++u)
    EXPECT_NEAR(set.MultiWLpNormalEquationsSolution[u + 1], x[u], 1e-8 * std::fabs(x[u])) << u;
  // The penalty moved the total towards the target.
  EXPECT_GT(fFoundWLTotoalConc1, 1.0);
}

TEST_F(TotalConcentration, AutomaticWeightMeetsTheTolerance) {
  Make(0.002);
  dMultiWLTotalConc1 = 1.2;
  dMultiWLTotalConcTolerance = 0.05;
  RunMultiWLContiDisc(nullptr);
  CmwlXSet& set = *ppmwlXSets[1];
  EXPECT_GT(dMultiWLTotalConcRegAlpha, 0);
  EXPECT_LE(std::fabs(set.dFoundTotalConc1 - 1.2) / 1.2, 0.05 + 1e-6);
  EXPECT_FLOAT_EQ(fFoundWLTotoalConc1, static_cast<float>(set.dFoundTotalConc1));
  EXPECT_LE(set.ReportTotalConcDefectFromTarget(), 1e-6);
}

TEST_F(TotalConcentration, TotalsAlreadyWithinToleranceLeaveTheConstraintOff) {
  Make(0.0);
  dMultiWLTotalConc1 = 1.01;  // 1 % off the truth, 5 % allowed
  dMultiWLTotalConc2 = 0;
  bTotalConcConstraintRelative = true;  // switched off: chromophore 2 has no target
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(dMultiWLTotalConcRegAlpha, -1);
  EXPECT_FALSE(bTotalConcConstraintRelative);
  EXPECT_NEAR(ppmwlXSets[1]->MultiWLDiscConcs[1], 0.4, 1e-5);
  EXPECT_NEAR(fFoundWLTotoalConc1, 1.0, 1e-5);
  EXPECT_NEAR(fFoundWLTotoalConc2, 1.2, 1e-5);
  // Inside an optimisation the weight found last is kept, not reset.
  dMultiWLTotalConcRegAlpha = 3.0;
  bInMCDOpt = true;
  RunMultiWLContiDisc(nullptr);
  bInMCDOpt = false;
  EXPECT_EQ(dMultiWLTotalConcRegAlpha, 3.0);
}

TEST_F(TotalConcentration, RelativeFormWeighsByTheInverseTarget) {
  Make(0.0);
  dMultiWLTotalConc1 = 2.0, dMultiWLTotalConc2 = 4.0;
  bTotalConcConstraintRelative = true;
  CmwlXSet::SetMWLMode(2, 0, 0, 0);
  CmwlXSet::SetNSpec();
  CmwlXSet set;
  set.ExtScale = 0.6;
  set.AllocateMultiWLGlobalData();
  ASSERT_TRUE(set.MakeTotalConcContributionsWeights());
  EXPECT_NEAR(pMultiWLTotalConcVecGamma[1], 1 / (0.6 * 2.0), 1e-12);
  EXPECT_NEAR(pMultiWLTotalConcVecGamma[2], 1 / (0.6 * 4.0), 1e-12);
  EXPECT_EQ(set.ppdMultiWLTotalConcsCountWeights[2][1], 0);
  EXPECT_EQ(set.ppdMultiWLTotalConcsCountWeights[2][2], 2);
  // Outside [SMIN, SMAX] a species does not count.
  fMultiWLTotalConcSMAX = 5.0f;
  set.MakeTotalConcContributionsWeights();
  EXPECT_EQ(set.ppdMultiWLTotalConcsCountWeights[1][2], 0);
  EXPECT_EQ(set.ppdMultiWLTotalConcsCountWeights[1][1], 1);
  // A negative weight adds nothing.
  set.MakeGlobalMultiWLMatrix();
  set.MultiWLMakeRegularizedNormalMatrixTotalConc(-1);
  for (int u = 1; u <= 2; ++u) EXPECT_EQ(set.pMultiWLGlobAlphaRegInhomo[u], set.pMultiWLGlobInhomo[u]);
}

class Tikhonov : public MultiSignalTest {
 protected:
  void Make(int npoints, double sigma = 0.005) {
    Segment(1.0f, 8.0f, npoints);
    bExtInChromophoreMultiples = false;
    MultiWLExtCont1[1][1] = 1;
    x_ = &Signal(1, 1, 1, 10, 80);
    Ready(1);
    std::vector<double> amps(nMCDlist + 1, 0.0);
    for (int i = 1; i <= nMCDlist; ++i) amps[i] = 0.1 * std::exp(-0.5 * std::pow((MCDcont1S[i] - 4.0) / 0.8, 2));
    DataFromBases(*x_, amps, sigma);
    MCDWithTikhReg = true;
  }
  CExperiment* x_ = nullptr;
};

TEST_F(Tikhonov, SearchReachesTheFStatisticsRatio) {
  Make(20);
  MCDWPval = 0.7f;
  RunMultiWLContiDisc(nullptr);
  CmwlXSet& set = *ppmwlXSets[1];
  const double N = x_->MCDNEntot;
  const double ratio = AcceptableVarianceAltFlexPointsParams(static_cast<double>(0.7f), N, 20);
  EXPECT_NEAR(set.MultiWLAdjustToVarianceRatio, ratio, 1e-12);
  EXPECT_GT(ratio, 1.0);
  EXPECT_NEAR(set.MultiWLCurrentSOSQ / set.MultiWLsosq0, ratio, (ratio - 1) * 0.01);
  // The solution is the non-negative solve of A + α BᵀB at the chosen weight.
  const double alpha = set.MultiWLalphaopt * set.MultiWLalphascale;
  std::vector<std::vector<double>> A(20, std::vector<double>(20));
  std::vector<double> b(20);
  for (int u = 0; u < 20; ++u) {
    b[u] = set.pMultiWLGlobInhomoSOSQ[u + 1];
    for (int v = 0; v < 20; ++v) A[u][v] = set.ppMultiWLGlobMatrixSOSQ[u + 1][v + 1];
  }
  for (int j = 0; j + 2 < 20; ++j) {  // Σ over the rows (1, −2, 1) of B
    const double d[3] = {1, -2, 1};
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) A[j + p][j + q] += alpha * d[p] * d[q];
  }
  const std::vector<double> x = ProjectedGradientNNLS(A, b);
  double scale = 0;
  for (double v : x) scale = std::max(scale, v);
  for (int u = 0; u < 20; ++u) EXPECT_NEAR(set.MultiWLpNormalEquationsSolution[u + 1], x[u], 1e-6 * scale) << u;
}

TEST_F(Tikhonov, ConfidenceLevelsAndResolutionsWithoutASearch) {
  Make(3);
  hb().expectMessageBox("no regularization:  either P < 0.5, P = 1, or to low resolution", plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  EXPECT_EQ(ppmwlXSets[1]->MultiWLalphaopt, 0);
  // During an optimisation: no message, no search.
  bInMCDOpt = true;
  RunMultiWLContiDisc(nullptr);
  bInMCDOpt = false;
}

// Noise-free data are fitted exactly: there is no ratio to search for; the unregularised
// solution stays, with one message.
TEST_F(Tikhonov, NoSearchForExactlyFittedData) {
  Make(20, 0.0);
  MCDWPval = 0.7f;
  hb().expectMessageBox("regularization not possible", plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  const CmwlXSet& set = *ppmwlXSets[1];
  EXPECT_EQ(set.MultiWLalphaopt, 0);
  EXPECT_EQ(set.MultiWLCurrentSOSQ, set.MultiWLsosq0);
}

TEST_F(Tikhonov, PAboveOneIsTheRatioItself) {
  Make(12);
  MCDWPval = 1.5f;
  hb().expectMessageBox("P > 1 => interpreting P value as chi-square ratio", plat::IDOK);
  RunMultiWLContiDisc(nullptr);
  CmwlXSet& set = *ppmwlXSets[1];
  EXPECT_NEAR(set.MultiWLAdjustToVarianceRatio, 1.5, 1e-7);
  EXPECT_NEAR(set.MultiWLCurrentSOSQ / set.MultiWLsosq0, 1.5, 0.5 * 0.01);
}

}  // namespace
