// Numerical checks of the hybrid model against independent results: the c(s) of three known
// species on a full-size data set, every noise variant against dense least squares with the
// offsets as free unknowns, the regularised solution against the NNLS of the penalised dense
// problem (also with partial-boundary windows), the bases on several threads, updates after
// each kind of change, and the weights of the global run.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/denselsq.h"
#include "distributions/tiriiteration.h"
#include "hybridfixture.h"
#include "kit/stats.h"
#include "lamm/clammid.h"
#include "shell/preferences.h"
#include "shell/settings.h"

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
  std::unique_ptr<CExperiment> SixSpecies(const std::vector<double>& times = Times(8, 100, 500),
                                         int npts = 60, float dr = 0.015f) {
    auto x = Load(SEDVELOCITY, times, npts, 6.0f, dr);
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
      // Alternating TI/RI half steps alone stop when a pass changes the rms by less than 1e-6,
      // on these windows long before the optimum (the sum of squares about 1 % above it, the
      // first amplitude off by half).
      {true, true, false, true, D::kTI | D::kRI, 1e-6},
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
    EXPECT_NEAR(x->MCDCurrentSOSQ, sosq, (r.pb && r.ri ? 1e-5 : 1e-7) * sosq);
    EXPECT_NEAR(WindowResiduals(*x, d), sosq, 1e-5 * sosq);
    if (r.pb && r.ri) {
      EXPECT_EQ(Boxes(""), 0);
    }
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
        if (r.message) {
          EXPECT_EQ(e.text, r.message);
        }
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

// Narrow partial-boundary windows (4-6 S) on scans far apart: the early scans' windows share no
// grid point, so TI and RI leave one free constant per group of linked scans. The sum of squares
// is still the least one the dense problem reaches (its NNLS optimum).
TEST_F(HybridDense, UnlinkedWindowsStillGiveTheLeastSumOfSquares) {
  auto x = SixSpecies(Times(8, 300, 1500), 180, 0.005f);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  x->bPartialBoundaryFit = true;
  x->PBFsmin = 4.0f;
  x->PBFsmax = 6.0f;
  x->SetFitLeftLimIndices();
  x->SetFitRightLimIndices();
  int groups = 0, lastHi = 0;  // windows move outwards: a group ends where the next one starts beyond
  for (int f = 1; f <= x->NFILES; ++f) {
    const int lo = x->iCommonGridLeftLimIndVEC[f], hi = x->iCommonGridRightLimIndVEC[f];
    if (hi < lo) continue;
    if (lo > lastHi) ++groups;
    lastHi = std::max(lastHi, hi);
  }
  ASSERT_GE(groups, 2);
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  EXPECT_EQ(Boxes(""), 0);
  const DenseHybridProblem d(*x, true, DenseHybridProblem::kTI | DenseHybridProblem::kRI);
  const double best = d.SumSquares(ProjectedGradientNNLS(d.Gram(), d.Rhs()));
  EXPECT_NEAR(x->MCDCurrentSOSQ, best, 1e-5 * best);
  EXPECT_NEAR(WindowResiduals(*x, d), best, 1e-5 * best);
}

// Regularised, with partial-boundary windows and both noise kinds: the F-statistics ratio is
// reached and the amplitudes are the NNLS solution of the dense problem with the offsets free
// and the second-difference penalty added. (Alternating half steps alone, stopping short at
// every trial strength, ended this search at the smallest strength with the ratio 1.026 against
// a target of 1.016.)
TEST_F(HybridKnownSpecies, RegularisedPartialBoundaryIsThePenalisedDenseSolution) {
  auto x = Load(SEDVELOCITY, Times(20, 300, 300), 200, 6.0f, 0.006f);
  Slot(*x, 1);
  x->bIsActive = true;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{kS[0], kC[0]}, {kS[1], kC[1]}, {kS[2], kC[2]}}, 0.005,
           [](double r) { return 0.02 * std::sin(12 * r); }, [](int f) { return 0.001 * f; });
  Segment(0.5f, 15.35f, 34);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->bPartialBoundaryFit = true;
  x->PBFsmin = 0.5f;
  x->PBFsmax = 15.0f;
  x->SetFitLeftLimIndices();
  x->SetFitRightLimIndices();
  MCDWithTikhReg = true;
  MCDWPval = 0.7f;
  x->RunMixContiDiscLocal(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  EXPECT_EQ(Boxes(""), 0);
  const double ratio = x->MCDAdjustToVarianceRatio;
  EXPECT_NEAR(ratio, AcceptableVarianceAltFlexPointsParams(0.7, x->MCDNEntot, 34), 1e-9);
  EXPECT_NEAR(x->MCDCurrentSOSQ / x->MCDsosq0, ratio, (ratio - 1) * 0.01);

  const DenseHybridProblem d(*x, true, DenseHybridProblem::kTI | DenseHybridProblem::kRI);
  std::vector<std::vector<double>> G = d.Gram();
  const std::vector<double> c0 = ProjectedGradientNNLS(G, d.Rhs());
  EXPECT_NEAR(x->MCDsosq0, d.SumSquares(c0), 1e-6 * x->MCDsosq0);
  AddSecondDifferencePenalty(G, x->MCDalphaopt * x->MCDalphascale, 1, 34, PriorProb1P);
  const std::vector<double> c = ProjectedGradientNNLS(G, d.Rhs());
  const double big = *std::max_element(c.begin(), c.end());
  for (int k = 1; k <= 34; ++k) EXPECT_NEAR(x->MCDpNormalEquationsSolution[k], c[k - 1], 1e-4 * big) << k;
  EXPECT_NEAR(x->MCDCurrentSOSQ, d.SumSquares(c), 1e-6 * x->MCDCurrentSOSQ);
  MCDWithTikhReg = false;
}

// ---------------------------------------------------------------------------------------------
// Bases and updates.

using HybridBases = HybridTest;

// The bases of a full recomputation by the list runner on 1, 2, 4 and 8 threads are the bits of
// the single-thread list run.
TEST_F(HybridBases, ThreadsGiveTheSingleListRunsBits) {
  auto x = Velocity(8, 100);
  MakeData(*x, {{3.0, 0.5}});
  Segment(0.5f, 10.0f, 12);
  Discrete(1, 3.0);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  auto bases = [&] {
    x->MCDNormalEquationsNeedRecalc = true;
    EXPECT_TRUE(x->MCDPrepareRun(false));
    EXPECT_TRUE(x->MCDSimulateBases(nullptr, false, 0, 0));
    std::vector<float> v;
    for (int k = 1; k <= nMCDlist; ++k)
      for (int f = 1; f <= x->NFILES; ++f)
        v.insert(v.end(), x->pppAMCDLammFitData[k][f] + 1, x->pppAMCDLammFitData[k][f] + x->nCommonGrid + 1);
    return v;
  };
  const int keep = iNUMBEROFLAMMTHREADS;
  bWITHMULTITHREAD = false;
  const std::vector<float> one = bases();
  ASSERT_GT(*std::max_element(one.begin(), one.end()), 0.5f);
  bWITHMULTITHREAD = true;
  for (int t : {1, 2, 4, 8}) {
    iNUMBEROFLAMMTHREADS = t;
    EXPECT_TRUE(bases() == one) << t << " threads";
  }
  iNUMBEROFLAMMTHREADS = keep;
  bWITHMULTITHREAD = false;
}

// A discrete s, a segment's f/f0 and a fit limit changed between two runs: the first re-simulates
// that species alone, the second the segment's grid points, the third everything; each run's
// normal equations, averages and solution are those of a fresh full build.
TEST_F(HybridBases, EachChangeReSimulatesItsSpeciesAndEqualsAFullBuild) {
  auto x = Velocity(8, 100);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002, [](double r) { return 0.01 * r; },
           [](int f) { return 0.001 * f; });
  Segment(1.0f, 4.0f, 4);
  Discrete(1, 5.0);  // list: the discrete species, then the segment's 4 points
  bMixContiDisc = true;
  const float right = x->FitRightLim;
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<int> flagged;
  } rows[] = {
      {"discrete s", [] { MCDglobS[1] = 5.2f; }, {1, 0, 0, 0, 0}},
      {"f/f0", [] { MCDff01 = 1.45f; }, {0, 1, 1, 1, 1}},
      {"fit limit", [&] {
         x->FitRightLim = right - 0.03f;
         x->SetFitRightLimIndices();
       }, {1, 1, 1, 1, 1}},
  };
  auto state = [&] {
    std::vector<double> v;
    const int n = nMCDlist;
    for (int p = 1; p <= n; ++p) {
      v.push_back(x->MCDpNormalEquationsInhomo[p]);
      v.push_back(x->MCDpNormalEquationsSolution[p]);
      v.push_back(x->pMCDLammScanRadAverages[p]);
      for (int q = 1; q <= n; ++q) v.push_back(x->MCDppNormalEquationsMatrix[p][q]);
      for (int f = 1; f <= x->NFILES; ++f) v.push_back(x->ppAMCDLammFitScanAverage[p][f]);
      for (int i = 1; i <= x->nCommonGrid; ++i) v.push_back(x->ppAMCDLammFitRadAverage[p][i]);
    }
    return v;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MCDglobS[1] = 5.0f;
    MCDff01 = kFF0;
    x->FitRightLim = right;
    x->SetFitRightLimIndices();
    MakeGlobalMCDLists();
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    r.change();
    MakeGlobalMCDLists();
    x->RunMixContiDiscLocal(nullptr);
    for (int k = 1; k <= nMCDlist; ++k) EXPECT_EQ(x->MCDupdate[k], r.flagged[k - 1]) << k;
    EXPECT_EQ(x->MCDCalculateNew, r.flagged[0] && r.flagged[1]);
    const std::vector<double> after = state();
    x->MCDNormalEquationsNeedRecalc = true;
    x->RunMixContiDiscLocal(nullptr);
    const std::vector<double> full = state();
    ASSERT_EQ(after.size(), full.size());
    for (size_t j = 0; j < full.size(); ++j)
      ASSERT_NEAR(after[j], full[j], 1e-12 * (1 + std::fabs(full[j]))) << j;
  }
  MCDff01 = kFF0;
}

// The global run weighs each experiment's normal equations: A, b and the sum of squares are all
// multiplied by the same w, so the solution stays, and w follows the experiment's noise, user
// weight and point count.
TEST_F(HybridBases, WeightsScaleTheEquationsAndLeaveTheSolution) {
  auto x = Velocity(8, 100);
  x->blocalFitTimeIndepNoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002, [](double r) { return 0.01 * r; });
  Segment(0.5f, 8.0f, 16);
  MakeGlobalMCDLists();
  bGlobMixContiDisc = true;
  x->xConcentrationFactor = 1.0f;
  x->WeightExperiment = 0;
  auto run = [&](double noise) {
    x->ExperimentalNoise = noise;
    x->MCDNormalEquationsNeedRecalc = true;
    RunGlobMixContiDisc(nullptr);
    std::vector<double> v{x->MCDCurrentSOSQ};
    for (int p = 1; p <= nMCDlist; ++p) {
      v.push_back(x->MCDpNormalEquationsSolution[p]);
      v.push_back(x->MCDpNormalEquationsInhomo[p]);
      v.push_back(x->MCDppNormalEquationsMatrix[p][p]);
    }
    return v;
  };
  const std::vector<double> plain = run(0.0), weighted = run(0.01);  // w = 1, then 1e4
  EXPECT_FALSE(x->bMCDNormalEquationWeighted);
  EXPECT_NEAR(weighted[0], 1e4 * plain[0], 1e-6 * 1e4 * plain[0]);
  double big = 0;
  for (int p = 1; p <= nMCDlist; ++p) big = std::max(big, plain[3 * p - 2]);
  ASSERT_GT(big, 0.2);
  for (int p = 1; p <= nMCDlist; ++p) {
    EXPECT_NEAR(weighted[3 * p - 2], plain[3 * p - 2], 1e-9 * big) << p;
    EXPECT_NEAR(weighted[3 * p - 1], 1e4 * plain[3 * p - 1], 1e-9 * std::fabs(1e4 * plain[3 * p - 1]) + 1e-12) << p;
    EXPECT_NEAR(weighted[3 * p], 1e4 * plain[3 * p], 1e-9 * 1e4 * plain[3 * p]) << p;
  }
  bGlobMixContiDisc = false;

  // w: (1/σ)² (× (W/N + 1) with a user weight W); without σ, W/N or 1; divided by N/N_first
  // when the experiment asks for it.
  struct Row {
    double sigma, W;
    int N;
    bool perPoint;
    double w;
  } rows[] = {{0.01, 0, 100, false, 1e4},   {0.01, 50, 100, false, 1.5e4}, {0, 30, 100, false, 0.3},
              {0, 0, 100, false, 1.0},      {0.1, 0, 400, true, 100 / 4.0}};
  CExperiment first, other;
  Slot(first, 1);
  Slot(other, 2);
  first.bIsActive = other.bIsActive = true;
  first.ExperimentalNoise = 0, first.WeightExperiment = 0, first.nlocres = 100;
  first.bMultiplyWeightSqrtNxN1 = false;
  for (const Row& r : rows) {
    other.ExperimentalNoise = r.sigma, other.WeightExperiment = r.W, other.nlocres = r.N;
    other.bMultiplyWeightSqrtNxN1 = r.perPoint;
    MCDCalculateAllWeights();
    EXPECT_TRUE(other.bMCDNormalEquationWeighted);
    EXPECT_NEAR(other.dMCDNEWeightSquare, r.w, 1e-9 * r.w) << r.sigma << " " << r.W << " " << r.N;
    MCDSwitchOffAllWeights();
    EXPECT_FALSE(other.bMCDNormalEquationWeighted);
  }
  ppAllExperiments[1] = ppAllExperiments[2] = nullptr;
}

}  // namespace
