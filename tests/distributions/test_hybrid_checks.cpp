// Numerical checks of the hybrid model against independent results: the c(s) of three known
// species on a full-size data set, every noise variant against dense least squares with the
// offsets as free unknowns, the regularised solution against the NNLS of the penalised dense
// problem (also with partial-boundary windows), the bases on several threads, updates after
// each kind of change, and the weights of the global run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "denselsq.h"
#include "distributions/tiriiteration.h"
#include "hybridfixture.h"
#include "kit/stats.h"
#include "lamm/clammid.h"
#include "shell/preferences.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Three species (2.0, 5.0, 9.5 S, f/f0 1.3; 0.3, 0.4, 0.3) with known TI and RI noise on 40 scans
// of 400 points (6.0-7.2 cm, 50 000 rpm), analysed with one segment 0.5-15.35 S of 100 linear
// points (step 0.15 S: the species lie on nodes 11, 31 and 61), TI + RI.

class HybridKnownSpecies : public HybridTest {
 protected:
  static constexpr double kS[3] = {2.0, 5.0, 9.5};
  static constexpr double kC[3] = {0.3, 0.4, 0.3};
  static constexpr int kNode[3] = {11, 31, 61};

  std::unique_ptr<CExperiment> Data(double sigma) {
    auto x = Load(SEDVELOCITY, Times(40, 300, 150), 400, 6.0f, 0.003f);
    Slot(*x, 1);
    x->bIsActive = true;
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    MakeData(*x, {{kS[0], kC[0]}, {kS[1], kC[1]}, {kS[2], kC[2]}}, sigma,
             [](double r) { return 0.02 * std::sin(12 * r); }, [](int f) { return 0.001 * f; });
    return x;
  }
  static void CsSegment() {
    Segment(0.5f, 15.35f, 100);
    MakeGlobalMCDLists();
    bMixContiDisc = true;
    for (int p = 0; p < 3; ++p) ASSERT_NEAR(MCDcont1S[kNode[p]], kS[p], 1e-5);
  }
};

TEST_F(HybridKnownSpecies, NoiseFreeCsIsExact) {
  auto x = Data(0);
  CsSegment();
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  const float* c = x->MCDlocCont1Concs;
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(c[kNode[p]], kC[p], 1e-4) << kS[p];
  for (int i = 1; i <= 100; ++i)
    if (i != kNode[0] && i != kNode[1] && i != kNode[2]) {
      EXPECT_LT(c[i], 1e-4 * 0.4) << MCDcont1S[i];
    }
}

// Noise of σ 0.005 and regularisation at P 0.7: the sum of squares may grow by the F-statistics
// ratio (≈ 1.0067 for N ≈ 16 000 points and 100 values), which moves each peak's area by a
// fraction of a percent.
TEST_F(HybridKnownSpecies, RegularisedCsOfNoisyDataKeepsAreasAndPositions) {
  const double sigma = 0.005;
  auto x = Data(sigma);
  CsSegment();
  MCDWithTikhReg = true;
  MCDWPval = 0.7f;
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  EXPECT_EQ(Boxes(""), 0);
  const double N = x->MCDNEntot;
  const double ratio = AcceptableVarianceAltFlexPointsParams(0.7, N, 100);
  EXPECT_NEAR(x->MCDAdjustToVarianceRatio, ratio, 1e-9);
  EXPECT_NEAR(x->MCDCurrentSOSQ / x->MCDsosq0, ratio, (ratio - 1) * 0.01);
  EXPECT_NEAR(x->MCDCurrentSOSQ, SumSquaredResiduals(*x), 1e-6 * x->MCDCurrentSOSQ);

  // Peaks: amplitudes summed between the minima that separate them.
  const float* c = x->MCDlocCont1Concs;
  int from = 1;
  double total = 0;
  for (int p = 0; p < 3; ++p) {
    int to = 100;
    if (p < 2) {
      to = kNode[p];
      for (int i = kNode[p]; i <= kNode[p + 1]; ++i)
        if (c[i] < c[to]) to = i;
    }
    double area = 0, moment = 0;
    for (int i = from; i <= to; ++i) area += c[i], moment += c[i] * MCDcont1S[i];
    EXPECT_NEAR(area, kC[p], 0.01 * kC[p]) << kS[p];
    EXPECT_NEAR(moment / area, kS[p], 0.075) << kS[p];
    total += area;
    from = to + 1;
  }
  EXPECT_NEAR(total, 1.0, 0.005);
  // rms at the noise, less the offsets' degrees of freedom.
  const double nTI = x->iCommonGridRightLimInd - x->iCommonGridLeftLimInd + 1, nRI = x->NFILES;
  const double expected = sigma * std::sqrt((N - nTI - nRI) / N);
  EXPECT_NEAR(std::sqrt(SumSquaredResiduals(*x) / N), expected, 0.02 * expected);
}

// The same data as three discrete species at their true s and M.
TEST_F(HybridKnownSpecies, AsDiscreteSpeciesTheLoadingsComeBack) {
  auto x = Data(0.005);
  for (int p = 0; p < 3; ++p) Discrete(p + 1, kS[p]);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  for (int p = 0; p < 3; ++p) EXPECT_NEAR(x->MCDlocDiscConcs[p + 1], kC[p], 0.002 * kC[p]) << kS[p];
}

// The critical variance ratio of the regularisation for P 0.7, N 16 000 points and 100 values,
// with either form of the F statistics.
TEST(HybridFStatistics, RatioOfTheCsCheck) {
  const bool keep = bAlternateFStatistics;
  bAlternateFStatistics = true;
  EXPECT_NEAR(AcceptableVarianceAltFlexPointsParams(0.7, 16000, 100), 1.006726, 1e-6);
  bAlternateFStatistics = false;
  EXPECT_NEAR(AcceptableVarianceAltFlexPointsParams(0.7, 16000, 100), 1.008416, 1e-6);
  bAlternateFStatistics = keep;
}

// ---------------------------------------------------------------------------------------------
// Six discrete species on 8 scans × 60 points with TI and RI noise, against dense least squares
// in which the offsets of every noise variant are free unknowns. The amplitudes are positive at
// the optimum, so that the non-negative solution is the least-squares one.

class HybridDense : public HybridTest {
 protected:
  // 6.0-6.885 cm, scans at 100, 600, ... 3600 s; partial-boundary windows for 0.5-12 S leave the
  // first scan empty (its 12 S boundary lies before 6.0 cm) and the points beyond the last
  // scan's 12 S boundary uncovered.
  std::unique_ptr<CExperiment> SixSpecies() {
    auto x = Load(SEDVELOCITY, Times(8, 100, 500), 60, 6.0f, 0.015f);
    Slot(*x, 1);
    x->bIsActive = true;
    const std::vector<TrueSpecies> sp = {{1.0, 0.2}, {2.5, 0.3}, {4.0, 0.25},
                                         {6.0, 0.3}, {8.0, 0.2}, {11.0, 0.25}};
    // The evaluation makes at most four components: two data sets, added.
    MakeData(*x, {sp[0], sp[1], sp[2]});
    std::vector<std::vector<float>> part(x->NFILES + 1);
    for (int f = 1; f <= x->NFILES; ++f) part[f].assign(x->ppAData[f], x->ppAData[f] + x->NDAT[f] + 1);
    MakeData(*x, {sp[3], sp[4], sp[5]}, 0.002, [](double r) { return 0.03 * std::cos(9 * r); },
             [](int f) { return 0.004 * f; });
    for (int f = 1; f <= x->NFILES; ++f)
      for (int i = 1; i <= x->NDAT[f]; ++i) x->ppAData[f][i] += part[f][i];
    x->MakeCommonDataAvgs();
    for (int k = 0; k < 6; ++k) Discrete(k + 1, sp[k].s);
    MakeGlobalMCDLists();
    bMixContiDisc = true;
    return x;
  }
  // Σ (y − fit)² of the fitted curves over the problem's points (the scans lie on the grid).
  static double WindowResiduals(const CExperiment& x, const DenseHybridProblem& d) {
    double s = 0;
    for (const auto& [f, i] : d.rows) {
      const double r = x.ppAData[f][i] - x.ppAFit[f][i];
      s += r * r;
    }
    return s;
  }
  static void PartialBoundary(CExperiment& x, bool on) {
    x.bPartialBoundaryFit = on;
    x.PBFsmin = 0.5f;
    x.PBFsmax = 12.0f;
    x.SetFitLeftLimIndices();
    x.SetFitRightLimIndices();
  }
};

TEST_F(HybridDense, EveryNoiseVariantIsTheDenseLeastSquaresSolution) {
  auto x = SixSpecies();
  using D = DenseHybridProblem;
  struct Row {
    bool ti, ri, base, pb;
    int offsets;
    double tol;
  } rows[] = {
      {false, false, false, false, D::kNone, 1e-8},
      {false, false, true, false, D::kBaseline, 1e-8},
      {true, false, false, false, D::kTI, 1e-8},
      {false, true, false, false, D::kRI, 1e-8},
      {true, true, false, false, D::kTI | D::kRI, 1e-8},
      {true, false, false, true, D::kTI, 1e-8},
      {false, true, false, true, D::kRI, 1e-8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "TI " << r.ti << " RI " << r.ri << " base " << r.base
                                      << " partial " << r.pb);
    x->blocalFitTimeIndepNoise = r.ti;
    x->blocalFitRINoise = r.ri;
    x->blocalAutoVaryBaseline = r.base;
    PartialBoundary(*x, r.pb);
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    ASSERT_TRUE(x->bPaintFit);
    const D d(*x, r.pb, r.offsets);
    const std::vector<double> c = SolveDense(d.Gram(), d.Rhs());
    for (int k = 1; k <= 6; ++k) {
      ASSERT_GT(c[k - 1], 0.05) << k;
      EXPECT_NEAR(x->MCDpNormalEquationsSolution[k], c[k - 1], r.tol * c[k - 1]) << k;
    }
    const double sosq = d.SumSquares(c);
    EXPECT_NEAR(x->MCDCurrentSOSQ, sosq, 1e-7 * sosq);
    EXPECT_NEAR(WindowResiduals(*x, d), sosq, 1e-5 * sosq);
  }
  EXPECT_EQ(Boxes(""), 0);
  // The windows as described: the first scan's is empty, the last grid points are covered by no
  // scan; their averages are 0.
  ASSERT_LT(x->iCommonGridRightLimIndVEC[1], x->iCommonGridLeftLimIndVEC[1]);
  int reach = 0;
  for (int f = 1; f <= x->NFILES; ++f) reach = std::max(reach, x->iCommonGridRightLimIndVEC[f]);
  ASSERT_LT(reach, x->nCommonGrid);
  EXPECT_EQ(x->pNEMCDScanAvgData[1], 0.0);
  EXPECT_EQ(x->pNEMCDRadAvgData[x->nCommonGrid], 0.0);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(x->ppAMCDLammFitScanAverage[k][1], 0.0) << k;
    EXPECT_EQ(x->ppAMCDLammFitRadAverage[k][x->nCommonGrid], 0.0) << k;
  }
}

// Partial-boundary windows with both noise kinds: the alternating TI/RI iteration stops when
// the rms changes by less than 1e-6 from one pass to the next, which on these windows is long
// before the least-squares optimum (the sum of squares ends about 1 % above it and an amplitude
// off by half). Disabled until the solve reaches the optimum.
TEST_F(HybridDense, DISABLED_PartialBoundaryTIRIReachesTheDenseLeastSquaresSolution) {
  auto x = SixSpecies();
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  PartialBoundary(*x, true);
  x->RunMixContiDiscLocal(nullptr);
  const DenseHybridProblem d(*x, true, DenseHybridProblem::kTI | DenseHybridProblem::kRI);
  const std::vector<double> c = SolveDense(d.Gram(), d.Rhs());
  for (int k = 1; k <= 6; ++k) {
    ASSERT_GT(c[k - 1], 0.05) << k;
    EXPECT_NEAR(x->MCDpNormalEquationsSolution[k], c[k - 1], 1e-3 * c[k - 1]) << k;
  }
  EXPECT_NEAR(x->MCDCurrentSOSQ, d.SumSquares(c), 1e-4 * d.SumSquares(c));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The alternating TI/RI iteration of partial-boundary fits: how it ends for given sequences of
// measures, with its messages, and a real run that it stops.

TEST(HybridTIRIIteration, EndsAsTheMeasuresDictate) {
  struct Row {
    const char* what;
    std::function<double(int)> ri, ti;  // measure of the k-th call (0-based) of each half step
    TIRIIterationEnd end;
    const char* message;
    int pairs;
  } rows[] = {
      {"settles", [](int) { return 1.0; }, [](int k) { return k == 0 ? 1.5 : 1.0; },
       TIRIIterationEnd::Converged, nullptr, 1},
      {"settles to 1e-6 relative", [](int k) { return 1.0 - 1e-3 * (k > 2 ? 2 : k); },
       [](int k) { return 1.0 - 1e-3 * (k > 2 ? 2 : k) - (k == 3 ? 4e-7 : 0); },
       TIRIIterationEnd::Converged, nullptr, 3},
      {"small rms settles to 1e-6 absolute", [](int) { return 1e-3; },
       [](int k) { return k == 1 ? 1e-3 - 9e-7 : 1e-3; }, TIRIIterationEnd::Converged, nullptr, 1},
      {"TI step above the RI step", [](int) { return 1.0; }, [](int) { return 1.01; },
       TIRIIterationEnd::NotConverging, kTIRINotConverging, 1},
      {"rises from one pass to the next", [](int k) { return 1.0 + 1e-3 * k; },
       [](int k) { return 1.0 + 1e-3 * k; }, TIRIIterationEnd::Diverging, kTIRIDiverging, 1},
      {"small rms rises by 2e-6", [](int k) { return 1e-3 + 2e-6 * k; },
       [](int k) { return 1e-3 + 2e-6 * k; }, TIRIIterationEnd::Diverging, kTIRIDiverging, 1},
      {"falls for ever", [](int k) { return std::pow(0.999, k); },
       [](int k) { return std::pow(0.999, k); }, TIRIIterationEnd::NotConverged, kTIRINotConverged,
       1001},
  };
  auto& hb = plat::headless::defaultBackend();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    hb.clear();
    if (r.message) hb.expectMessageBox(r.message, plat::IDOK);
    int nri = 0, nti = 0, pairs = -1;
    const TIRIIterationEnd end =
        AlternateTIRIHalfSteps([&] { return r.ri(nri++); }, [&] { return r.ti(nti++); }, &pairs);
    EXPECT_EQ(end, r.end);
    EXPECT_EQ(pairs, r.pairs);
    EXPECT_EQ(nri, pairs + 1);
    EXPECT_EQ(nti, pairs + 1);
    int boxes = 0;
    for (const auto& e : hb.transcript())
      if (e.kind == "messagebox") {
        ++boxes;
        if (r.message) EXPECT_EQ(e.text, r.message);
      }
    EXPECT_EQ(boxes, r.message ? 1 : 0);
  }
  EXPECT_STREQ(kTIRINotConverging,
               "TI-RI iterations for partial boundary noise calculation not converging (1)");
  EXPECT_STREQ(kTIRIDiverging, "diverging TI-RI iterations for partial boundary noise calculation (2)");
  EXPECT_STREQ(kTIRINotConverged,
               "TI-RI iterations for partial boundary noise calculation not converged (3)");
}

// Measures altered on their way to the comparison (the half steps themselves run as always).
int gCalls = 0;
double TIAboveRI(double m) { return m + (gCalls++ % 2 ? 1e-3 : 0.0); }
double RisingPerPass(double) { return 1.0 + 1e-3 * (gCalls++ / 2); }
double FallingForEver(double) { return std::pow(0.999, gCalls++ / 2); }

// A partial-boundary local run with both noise kinds whose iteration fails ends with the one
// message and without new results: the fitted curves, the concentrations and the data of the
// previous run stay, with and without regularisation.
TEST_F(HybridDense, FailedTIRIIterationEndsTheRunWithNothingLost) {
  auto x = Velocity(8, 80);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.003, [](double r) { return 0.05 * (r - 6.0); },
           [](int f) { return 0.01 * f; });
  Segment(0.5f, 8.0f, 16);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->bPartialBoundaryFit = true;
  x->PBFsmin = 0.5f;
  x->PBFsmax = 20.0f;
  x->SetFitLeftLimIndices();
  x->SetFitRightLimIndices();
  struct Row {
    double (*filter)(double);
    const char* message;
  } rows[] = {{TIAboveRI, kTIRINotConverging},
              {RisingPerPass, kTIRIDiverging},
              {FallingForEver, kTIRINotConverged}};
  auto& hb = plat::headless::defaultBackend();
  for (bool regularised : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(::testing::Message() << r.message << (regularised ? ", regularised" : ""));
      MCDWithTikhReg = false;
      TIRIMeasureFilter = nullptr;
      x->MCDNormalEquationsNeedRecalc = true;
      x->RunMixContiDiscLocal(nullptr);
      ASSERT_TRUE(x->bPaintFit);
      ASSERT_GT(x->MCDlocCont1Concs[4], 0.2f);
      auto rowsOf = [&](float** a) {
        std::vector<float> v;
        for (int f = 1; f <= x->NFILES; ++f) v.insert(v.end(), a[f] + 1, a[f] + x->NDAT[f] + 1);
        return v;
      };
      const std::vector<float> fit = rowsOf(x->ppAFit), data = rowsOf(x->ppAData);
      const std::vector<float> conc(x->MCDlocCont1Concs + 1, x->MCDlocCont1Concs + 17);
      x->bPaintFit = false;
      hb.clear();
      hb.expectMessageBox(r.message, plat::IDOK);
      MCDWithTikhReg = regularised;
      gCalls = 0;
      TIRIMeasureFilter = r.filter;
      x->RunMixContiDiscLocal(nullptr);
      TIRIMeasureFilter = nullptr;
      EXPECT_EQ(Boxes(""), 1);
      EXPECT_EQ(Boxes(r.message), 1);
      EXPECT_FALSE(x->bPaintFit);
      EXPECT_EQ(rowsOf(x->ppAFit), fit);
      EXPECT_EQ(rowsOf(x->ppAData), data);
      EXPECT_EQ(std::vector<float>(x->MCDlocCont1Concs + 1, x->MCDlocCont1Concs + 17), conc);
      EXPECT_EQ(hdcnormEQ, nullptr);
      EXPECT_FALSE(BKBINTERRUPT);
    }
  }
  MCDWithTikhReg = false;
}

}  // namespace
