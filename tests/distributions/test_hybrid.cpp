// The hybrid continuous/discrete model on synthetic velocity data made by the ordinary
// non-interacting evaluation: c(s) peaks at the true s with the loading concentrations, a
// discrete species recovered beside a segment, updates equal to full builds, the normal-
// equation sum of squares equal to the residuals of the fitted curves, and the regularised
// solution checked against an NNLS written here.
#include <algorithm>
#include <cmath>

#include "common/denselsq.h"
#include "hybridfixture.h"
#include "fitting/newoptimize.h"
#include "kit/stats.h"

namespace {

using HybridList = HybridTest;

TEST_F(HybridList, OrderGridsAndDiffusionCoefficients) {
  Discrete(3, 7.0);
  Discrete(1, 2.5);
  Segment(1.0f, 4.0f, 4);
  nMCDspecies2 = 1;  // a one-point segment holds s min
  MCDsmin2 = 9.0f;
  MCDsmax2 = 12.0f;
  nMCDspecies3 = 3;
  MCDsmin3 = 2.0f;
  MCDsmax3 = 8.0f;
  MCDlinlog3 = false;
  MakeGlobalMCDLists();
  ASSERT_EQ(nMCDlist, 2 + 4 + 1 + 3);
  EXPECT_EQ(MCDnactivedisc, 2);
  const double s[] = {0, 2.5, 7.0, 1, 2, 3, 4, 9, 2, 4, 8};
  for (int j = 1; j <= nMCDlist; ++j) EXPECT_NEAR(MCDSlist[j], s[j], 1e-5) << j;
  EXPECT_NEAR(MCDDlist[1], DOf(2.5) * 1e-7, 1e-14);
  EXPECT_NEAR(MCDDlist[5], 1e-7 * SvedbergEqS20MtoD20(3.0f, MCDcont1M[3]), 1e-14);
  EXPECT_EQ(PriorProb1P[2], 1.0);

  // Nothing at all: everything released.
  for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDSpecExistArray[i] = 0;
  nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDlist, 0);
  EXPECT_EQ(MCDSlist, nullptr);
  EXPECT_EQ(MCDcont1S, nullptr);
}

TEST_F(HybridList, SettingsThatCannotMakeAGridGiveNoList) {
  Segment(0.0f, 10.0f, 10);
  MCDlinlog1 = false;  // ln 0
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDlist, 0);
  char why[200];
  EXPECT_FALSE(MCDSegmentSettingsValid(why, sizeof why));
  EXPECT_NE(std::string(why).find("segment 1"), std::string::npos);
  Segment(1.0f, 10.0f, 1000000);
  EXPECT_FALSE(MCDSegmentSettingsValid(why, sizeof why));
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDlist, 0);
  // Settings such as a parameter file may hold stop the runs with the reason; inside a fit the
  // fit stops too.
  auto x = Velocity(2, 20);
  bMixContiDisc = true;
  plat::headless::defaultBackend().expectMessageBox("segment 1: resolution outside 0 to the allowed maximum",
                                                    plat::IDOK);
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_FALSE(x->bPaintFit);
  Segment(-1.0f, 10.0f, 10);
  MCDlinlog1 = false;
  bInMCDOpt = true;
  JUMPOUT = BKBINTERRUPT = false;
  plat::headless::defaultBackend().expectMessageBox("segment 1: logarithmic grid needs s min and s max > 0",
                                                    plat::IDOK);
  RunGlobMixContiDisc(nullptr);
  EXPECT_TRUE(JUMPOUT);
  EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);
  bInMCDOpt = JUMPOUT = BKBINTERRUPT = false;
}

using HybridCs = HybridTest;

// A passive set whose normal matrix is not positive semi-definite (4x1 + 3x2 = 4, 3x1 + x2 =
// 3.5: the second pivot 1 - 3²/4 = -1.25, far beyond the rounding of its terms) is no normal
// matrix: the solve says so, and its unconstrained fallback (x2 = -0.4) leaves no amplitude
// below 0. Its twin {{4,3},{3,3}} is solved silently.
TEST_F(HybridCs, AnIndefiniteNormalMatrixIsSaidAndLeavesNoNegativeAmplitude) {
  auto x = Velocity(2, 20);
  ASSERT_TRUE(x->MCDAllocateNormalEquationData(2));
  double** A = x->MCDppAlphaNormalMatrix;
  for (const double a22 : {1.0, 3.0}) {
    A[1][1] = 4, A[1][2] = A[2][1] = 3, A[2][2] = a22;
    double b[3] = {0, 4, 3.5}, sol[3] = {0, -7, -7};
    if (a22 == 1) plat::headless::defaultBackend().expectMessageBox("matrix not positive definite in NNLS", plat::IDOK);
    EXPECT_EQ(MCDSolveNNLS(*x, 2, A, b, sol), a22 != 1);
    EXPECT_EQ(plat::headless::defaultBackend().pendingAnswers(), 0u);
    EXPECT_GE(sol[1], 0.0);
    EXPECT_GE(sol[2], 0.0);
    if (a22 == 3) {
      EXPECT_NEAR(sol[1], 0.5, 1e-12);  // 4x1 + 3x2 = 4, 3x1 + 3x2 = 3.5
      EXPECT_NEAR(sol[2], 2.0 / 3.0, 1e-12);
    }
  }
}

// Noise-free data of two species whose s lie on grid nodes: the c(s) is exact, with TI and RI
// noise eliminated.
TEST_F(HybridCs, TwoSpeciesGivePeaksAtTheirSWithTheirLoadings) {
  auto x = Velocity(16, 180);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0, [](double r) { return 0.01 * std::sin(15 * r); },
           [](int k) { return 0.002 * k; });
  Segment(0.5f, 8.0f, 16);  // step 0.5: both species on nodes
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  const float* c = x->MCDlocCont1Concs;
  const int i2 = 4, i5 = 10;
  ASSERT_NEAR(MCDcont1S[i2], 2.0, 1e-6);
  ASSERT_NEAR(MCDcont1S[i5], 5.0, 1e-6);
  EXPECT_NEAR(c[i2], 0.3, 0.3 * 1e-3);
  EXPECT_NEAR(c[i5], 0.4, 0.4 * 1e-3);
  for (int i = 1; i <= 16; ++i)
    if (i != i2 && i != i5) EXPECT_LT(c[i], 1e-3 * 0.4) << MCDcont1S[i];
  EXPECT_LT(MaxResidual(*x), 1e-4);
  // The data and the bases are unchanged by the centring.
  EXPECT_EQ(x->ppACommonGridAbs[3][50], x->ppAData[3][50]);
}

// A discrete species beside a segment that does not reach it is recovered at its loading.
TEST_F(HybridCs, DiscreteSpeciesBesideASegmentIsRecovered) {
  auto x = Velocity(14, 160);
  x->blocalFitTimeIndepNoise = true;
  MakeData(*x, {{2.0, 0.3}, {6.0, 0.4}}, 0, [](double r) { return 0.02 * r; });
  Segment(0.5f, 4.0f, 8);
  Discrete(1, 6.0);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.4, 0.4 * 1e-3);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 0.3 * 1e-3);  // s = 2.0
  EXPECT_LT(MaxResidual(*x), 1e-4);
}

// A discrete species at the top of s's range, 1e5 S, with a protein's mass stepped through its
// transient for over a minute (64 CPU-s): its boundary crosses the cell within a second, and its
// basis is now its equilibrium (the gradient of a 50 kDa protein against the bottom), written
// without a step. Nothing of it lies in the data, which the segment's species fills.
TEST_F(HybridCs, ADiscreteSpeciesAtTheTopOfTheSRangeIsItsEquilibrium) {
  auto x = Velocity(14, 160);
  MakeData(*x, {{2.0, 0.3}});
  Segment(0.5f, 4.0f, 8);
  Discrete(1, 1e5);
  MCDglobM[1] = 50000;  // a protein's mass: D some 0.01 cm^2/s
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 0.3 * 1e-3);  // s = 2.0
  EXPECT_LT(MaxResidual(*x), 1e-4);
}

// A species marked negative gets a positive amplitude and a negative contribution.
TEST_F(HybridCs, NegativeSpeciesSubtracts) {
  auto x = Velocity(10, 120);
  MakeData(*x, {{4.0, 0.5}});
  // Data = 0.5·(4 S) − 0.2·(2 S), made by scaling a second data set.
  std::vector<std::vector<float>> first(x->NFILES + 1);
  for (int k = 1; k <= x->NFILES; ++k) first[k].assign(x->ppAData[k], x->ppAData[k] + x->NDAT[k] + 1);
  MakeData(*x, {{2.0, 0.2}});
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = first[k][i] - x->ppAData[k][i];
  x->MakeCommonDataAvgs();
  Discrete(1, 2.0);
  Discrete(2, 4.0);
  bMCDfloatSpec1 = true;
  MakeGlobalMCDLists();
  EXPECT_EQ(nMCDnegspecies, 1);
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.2, 1e-3);
  EXPECT_NEAR(x->MCDlocDiscConcs[2], 0.5, 1e-3);
  // A second run keeps the negative basis as it is.
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.2, 1e-3);
}

// After one discrete s changes, the update twin of every variant gives the normal equations a
// fresh full build gives, and only that species is re-simulated.
TEST_F(HybridCs, UpdateEqualsFullBuildInEveryVariant) {
  auto x = Velocity(8, 100);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002, [](double r) { return 0.01 * r; },
           [](int k) { return 0.001 * k; });
  Segment(1.0f, 4.0f, 4);
  Discrete(1, 5.0);
  bMixContiDisc = true;
  struct Row {
    bool ti, ri, base;
  };
  const Row rows[] = {{false, false, false}, {false, false, true}, {true, false, false},
                      {false, true, false},  {true, true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "TI " << r.ti << " RI " << r.ri << " base " << r.base);
    x->blocalFitTimeIndepNoise = r.ti;
    x->blocalFitRINoise = r.ri;
    x->blocalAutoVaryBaseline = r.base;
    MCDglobS[1] = 5.0f;
    MakeGlobalMCDLists();
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    MCDglobS[1] = 5.2f;
    MakeGlobalMCDLists();
    x->RunMixContiDiscLocal(nullptr);
    EXPECT_FALSE(x->MCDCalculateNew);
    EXPECT_EQ(x->MCDupdate[1], 1);
    EXPECT_EQ(x->MCDupdate[2], 0);
    const int n = nMCDlist;
    std::vector<double> A, b, sol;
    for (int p = 1; p <= n; ++p) {
      b.push_back(x->MCDpNormalEquationsInhomo[p]);
      sol.push_back(x->MCDpNormalEquationsSolution[p]);
      for (int q = 1; q <= n; ++q) A.push_back(x->MCDppNormalEquationsMatrix[p][q]);
    }
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    EXPECT_TRUE(x->MCDCalculateNew);
    size_t j = 0;
    for (int p = 1; p <= n; ++p) {
      EXPECT_NEAR(b[p - 1], x->MCDpNormalEquationsInhomo[p], 1e-12 * (1 + std::fabs(b[p - 1])));
      EXPECT_NEAR(sol[p - 1], x->MCDpNormalEquationsSolution[p], 1e-12);
      for (int q = 1; q <= n; ++q, ++j)
        EXPECT_NEAR(A[j], x->MCDppNormalEquationsMatrix[p][q], 1e-12 * (1 + std::fabs(A[j])));
    }
  }
}

// The sum of squares from the normal equations equals Σ(y − fit)² of the fitted curves, in
// every noise variant.
TEST_F(HybridCs, NormalEquationSumOfSquaresEqualsResiduals) {
  auto x = Velocity(8, 90);
  MakeData(*x, {{2.5, 0.3}, {5.5, 0.4}}, 0.003, [](double r) { return 0.01 * r; },
           [](int k) { return 0.001 * k; });
  Segment(1.0f, 7.0f, 7);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  const bool variants[][3] = {{false, false, false}, {false, false, true}, {true, false, false},
                              {false, true, false},  {true, true, false}};
  for (const auto& v : variants) {
    SCOPED_TRACE(::testing::Message() << "TI " << v[0] << " RI " << v[1] << " base " << v[2]);
    x->blocalFitTimeIndepNoise = v[0];
    x->blocalFitRINoise = v[1];
    x->blocalAutoVaryBaseline = v[2];
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    const double direct = SumSquaredResiduals(*x);
    EXPECT_NEAR(x->MCDCurrentSOSQ, direct, 1e-6 * direct + 1e-9);
  }
}

// Partial-boundary fitting whose windows cover every scan wholly: the alternating TI/RI
// iteration reaches the TI+RI solution, and its sum of squares is that of the fitted curves.
TEST_F(HybridCs, PartialBoundaryWithFullWindowsReachesTheTIRISolution) {
  auto x = Velocity(8, 80);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002, [](double r) { return 0.05 * (r - 6.0); },
           [](int f) { return 0.01 * f; });
  Segment(0.5f, 8.0f, 16);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  std::vector<double> ref(x->MCDpNormalEquationsSolution + 1, x->MCDpNormalEquationsSolution + 1 + nMCDlist);
  const double big = *std::max_element(ref.begin(), ref.end());
  const double sosq = SumSquaredResiduals(*x);
  x->bPartialBoundaryFit = true;
  x->PBFsmin = 0.0f;
  x->PBFsmax = 1000.0f;
  x->SetFitLeftLimIndices();
  for (int f = 1; f <= x->NFILES; ++f) {
    ASSERT_EQ(x->iCommonGridLeftLimIndVEC[f], x->iCommonGridLeftLimInd) << f;
    ASSERT_EQ(x->iCommonGridRightLimIndVEC[f], x->iCommonGridRightLimInd) << f;
  }
  x->MCDNormalEquationsNeedRecalc = true;
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_EQ(Boxes("TI-RI iterations"), 0);
  for (int k = 1; k <= nMCDlist; ++k)
    EXPECT_NEAR(x->MCDpNormalEquationsSolution[k], ref[k - 1], 1e-3 * big) << k;
  EXPECT_NEAR(x->MCDCurrentSOSQ, SumSquaredResiduals(*x), 1e-6 * sosq);
  EXPECT_NEAR(SumSquaredResiduals(*x), sosq, 1e-3 * sosq);
}

using HybridRegularisation = HybridTest;

TEST_F(HybridRegularisation, StrengthZeroIsThePlainNormalMatrix) {
  auto x = Velocity(6, 80);
  MakeData(*x, {{3.0, 0.3}}, 0.003);
  Segment(1.0f, 6.0f, 6);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  const int n = nMCDlist;
  x->MCDMakeRegularizedNormalMatrix(0.0);
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q)
      EXPECT_EQ(x->MCDppAlphaNormalMatrix[p][q], x->MCDppNormalEquationsMatrix[p][q]);
  // The penalty is α DᵀD on the segment: rows (1 −2 1), (−2 5 −4 1), (1 −4 6 −4 1) ...
  x->MCDMakeRegularizedNormalMatrix(1.0);
  const double B[6][6] = {{1, -2, 1, 0, 0, 0},  {-2, 5, -4, 1, 0, 0}, {1, -4, 6, -4, 1, 0},
                          {0, 1, -4, 6, -4, 1}, {0, 0, 1, -4, 5, -2}, {0, 0, 0, 1, -2, 1}};
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q)
      EXPECT_NEAR(x->MCDppAlphaNormalMatrix[p][q] - x->MCDppNormalEquationsMatrix[p][q],
                  B[p - 1][q - 1], 1e-12);
  // Short segments: three points have the symmetric DᵀD of their one second difference; one or
  // two points have no second difference and no penalty.
  const double B3[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
  for (int m : {3, 2, 1}) {
    SCOPED_TRACE(m);
    Segment(2.0f, 4.0f, m);
    MakeGlobalMCDLists();
    x->RunMixContiDiscLocal(nullptr);
    ASSERT_EQ(nMCDlist, m);
    x->MCDMakeRegularizedNormalMatrix(1.0);
    for (int p = 1; p <= m; ++p)
      for (int q = 1; q <= m; ++q)
        EXPECT_NEAR(x->MCDppAlphaNormalMatrix[p][q] - x->MCDppNormalEquationsMatrix[p][q],
                    m == 3 ? B3[p - 1][q - 1] : 0.0, 1e-12);
  }
}

// A prior that is the same constant K on the whole segment acts as α / K².
TEST_F(HybridRegularisation, ConstantPriorScalesTheStrength) {
  auto x = Velocity(6, 80);
  MakeData(*x, {{3.0, 0.3}}, 0.003);
  Segment(1.0f, 6.0f, 6);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  x->MCDMakeRegularizedNormalMatrix(4.0);
  std::vector<double> withAlpha4;
  for (int p = 1; p <= nMCDlist; ++p) withAlpha4.push_back(x->MCDppAlphaNormalMatrix[p][p]);
  for (int i = 1; i <= 6; ++i) PriorProb1P[i] = 2.0;
  x->MCDMakeRegularizedNormalMatrix(16.0);
  for (int p = 1; p <= nMCDlist; ++p)
    EXPECT_NEAR(x->MCDppAlphaNormalMatrix[p][p], withAlpha4[p - 1], 1e-12 * withAlpha4[p - 1]);
}

// Noisy two-species data with P 0.7: the sum of squares grows by the F-statistics ratio, and
// the regularised amplitudes are the NNLS solution of A + αR, checked independently.
TEST_F(HybridRegularisation, RatioReachedAndSolutionIsTheRegularisedNNLS) {
  auto x = Velocity(12, 120);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.005);
  Segment(0.5f, 8.0f, 16);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  MCDWithTikhReg = true;
  MCDWPval = 0.7f;
  x->RunMixContiDiscLocal(nullptr);
  const int n = nMCDlist;
  const double ratio =
      AcceptableVarianceAltFlexPointsParams(0.7, x->MCDNEntot, n < x->MCDNEntot ? n : 1);
  EXPECT_NEAR(x->MCDAdjustToVarianceRatio, ratio, 1e-8);
  EXPECT_NEAR(x->MCDCurrentSOSQ / x->MCDsosq0, ratio, (ratio - 1) * 0.01);
  const double alpha = x->MCDalphaopt * x->MCDalphascale;
  x->MCDMakeRegularizedNormalMatrix(alpha);
  std::vector<std::vector<double>> A(n, std::vector<double>(n));
  std::vector<double> b(n);
  for (int p = 1; p <= n; ++p) {
    b[p - 1] = x->MCDpNormalEquationsInhomo[p];
    for (int q = 1; q <= n; ++q) A[p - 1][q - 1] = x->MCDppAlphaNormalMatrix[p][q];
  }
  std::vector<double> ref = ProjectedGradientNNLS(A, b);
  double big = *std::max_element(ref.begin(), ref.end());
  for (int p = 1; p <= n; ++p)
    EXPECT_NEAR(x->MCDpNormalEquationsSolution[p], ref[p - 1], 1e-6 * big) << p;
  // The areas of the two peaks stay near the loadings.
  double low = 0, high = 0;
  for (int i = 1; i <= 16; ++i) (MCDcont1S[i] < 3.5 ? low : high) += x->MCDlocCont1Concs[i];
  EXPECT_NEAR(low, 0.3, 0.3 * 0.03);
  EXPECT_NEAR(high, 0.4, 0.4 * 0.03);
}

// A local run regularised at P 0.7 that shows the one message box containing `box`.
void RunRegularisedAnswering(CExperiment& x, const char* box) {
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  MCDWithTikhReg = true;
  MCDWPval = 0.7f;
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.expectMessageBox(box, plat::IDOK);
  x.RunMixContiDiscLocal(nullptr);
}

// Noise-free data on the segment's nodes are fitted exactly: no strength reaches the
// F-statistics ratio, so the search stops at once with one message and keeps the
// unregularised solution (the loadings).
TEST_F(HybridRegularisation, ExactlyFittedDataKeepTheUnregularisedSolution) {
  auto x = Velocity(8, 80);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}});
  Segment(0.5f, 8.0f, 16);  // step 0.5 S: both species on nodes
  RunRegularisedAnswering(*x, "regularization not possible");
  EXPECT_EQ(Boxes("regularization not possible"), 1);
  EXPECT_EQ(Boxes("zbrent"), 0);
  EXPECT_EQ(x->MCDalphaopt, 0);
  EXPECT_EQ(x->MCDCurrentSOSQ, x->MCDsosq0);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 1e-4);
  EXPECT_NEAR(x->MCDlocCont1Concs[10], 0.4, 1e-4);
}

// A segment the data do not need (one discrete species explains them, with noise): every
// strength leaves the segment empty, the ratio is reached at no strength, and the search says
// so once and keeps that solution instead of ending unbracketed.
TEST_F(HybridRegularisation, SegmentTheDataDoNotNeedEndsWithOneMessage) {
  auto x = Velocity(8, 80);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{5.0, 0.4}}, 0.005);
  Discrete(1, 5.0);
  Segment(1.0f, 3.0f, 6);
  RunRegularisedAnswering(*x, "not reached even at the largest weight");
  EXPECT_EQ(Boxes("zbrent"), 0);
  EXPECT_NEAR(x->MCDCurrentSOSQ, x->MCDsosq0, 1e-9 * x->MCDsosq0);
  EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.4, 0.4 * 0.01);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(x->MCDlocCont1Concs[i], 0) << i;
}

TEST_F(HybridRegularisation, NoRegularisationBelowTheConditions) {
  auto x = Velocity(6, 80);
  MakeData(*x, {{3.0, 0.3}}, 0.003);
  Segment(1.0f, 6.0f, 6);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  MCDWithTikhReg = true;
  auto& hb = plat::headless::defaultBackend();
  for (float P : {0.5f, 1.0f}) {
    MCDWPval = P;
    hb.clear();
    hb.expectMessageBox("no regularization", plat::IDOK);
    x->RunMixContiDiscLocal(nullptr);
    EXPECT_EQ(Boxes("no regularization:  either P < 0.5, P = 1, or to low resolution"), 1) << P;
  }
  // Three species are too few to regularise, whatever P.
  MCDWPval = 0.7f;
  Segment(1.0f, 6.0f, 3);
  MakeGlobalMCDLists();
  hb.clear();
  hb.expectMessageBox("no regularization", plat::IDOK);
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_EQ(Boxes("no regularization:  either P < 0.5, P = 1, or to low resolution"), 1);
  Segment(1.0f, 6.0f, 6);
  MakeGlobalMCDLists();
  MCDWPval = 2.0f;
  hb.expectMessageBox("P > 1", plat::IDOK);
  x->RunMixContiDiscLocal(nullptr);
  EXPECT_EQ(Boxes("P > 1 => interpreting P value as chi-square ratio"), 1);
  EXPECT_EQ(x->MCDAdjustToVarianceRatio, 2.0);
}

}  // namespace

namespace {

// The global run: one set of amplitudes for two experiments, the second loaded at half the
// concentration and scaled by its concentration factor; a factor of 0 gives zero amplitudes.
TEST_F(HybridCs, GlobalRunSharesAmplitudesScaledByTheConcentrationFactor) {
  auto x = Velocity(10, 120);
  auto y = Load(SEDVELOCITY, Times(10, 600, 300), 120, 6.0f, 0.004f);
  Slot(*y, 2);
  y->bIsActive = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}});
  MakeData(*y, {{2.0, 0.15}, {5.0, 0.2}});
  Segment(0.5f, 8.0f, 16);
  MakeGlobalMCDLists();
  bGlobMixContiDisc = true;
  x->xConcentrationFactor = 1.0f;
  y->xConcentrationFactor = 0.5f;
  RunGlobMixContiDisc(nullptr);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 1e-3);
  EXPECT_NEAR(x->MCDlocCont1Concs[10], 0.4, 1e-3);
  EXPECT_NEAR(y->MCDlocCont1Concs[4], 0.15, 1e-3);
  EXPECT_NEAR(y->MCDlocCont1Concs[10], 0.2, 1e-3);
  EXPECT_LT(MaxResidual(*y), 1e-4);

  y->xConcentrationFactor = 0.0f;
  RunGlobMixContiDisc(nullptr);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(y->MCDlocCont1Concs[i], 0.0f);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 1e-3);
}

// Integration over the whole range with normalised densities returns the raw amplitudes.
TEST_F(HybridCs, NormalisedIntegralOverTheWholeRangeIsTheSumOfAmplitudes) {
  auto x = Velocity(8, 100);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  for (bool linear : {true, false}) {
    SCOPED_TRACE(linear ? "linear grid" : "logarithmic grid");
    Segment(0.5f, 4.0f, 8);
    MCDlinlog1 = linear;
    Discrete(1, 5.0);
    MakeGlobalMCDLists();
    bMixContiDisc = true;
    x->RunMixContiDiscLocal(nullptr);
    double raw = 0;
    for (int k = 1; k <= nMCDlist; ++k) raw += x->MCDpNormalEquationsSolution[k];
    float integral[31] = {}, average[31] = {};
    char* names[31] = {};
    MCDbNormalize = true;
    x->MCDContiNormalization();
    MCDContiIntegration(0.0f, 20.0f, integral, average, names);
    // Trapezoids of the densities give back the end points' half intervals: Σ raw amplitudes.
    EXPECT_NEAR(integral[1], raw, 1e-4 * raw);
    ASSERT_NE(names[1], nullptr);
    delete[] names[1];
    MCDbNormalize = false;
  }
}

}  // namespace
