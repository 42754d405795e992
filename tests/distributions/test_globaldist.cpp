// Global discrete and continuous distributions: c(s) of synthetic velocity data recovering the
// species that made them, amplitudes of experiments loaded in a known ratio, the gradient and
// curvature of the refinement against finite differences, the Tikhonov matrix, the grids and
// the files written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "common/denselsq.h"
#include "distributions/globaldist.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "fitting/services.h"
#include "gridscope.h"
#include "hybridfixture.h"
#include "kit/stats.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/clocale.h"
#include "platform/sys/memory.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

namespace {

class GlobalDistTest : public HybridTest {
 protected:
  void SetUp() override {
    HybridTest::SetUp();
    bExportNormalEquations = false;
    bTikhonovRegularization = bMaxEntRegularization = false;
    bInContiOpt = false;
    bContinuousSDistribution = bDiscreteDistribution = false;
    b2dDistSFFAnalysis = b2dDistSRAnalysis = b2dDistMFFAnalysis = false;
    bUseGridFromFile = false;
    bUse2grids2d = true;
    keepP_ = AcceptedVarianceRatio;
    keepResults_ = RESULTSFILE2D;
    const std::string home = std::getenv("TALVORN_HOME") ? std::getenv("TALVORN_HOME") : ".";
    std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s/results.2ddat", home.c_str());
    EXTERNALCONCSFILE[0] = EXTERNALAMPSFILE[0] = 0;
  }
  void TearDown() override {
    FreeDistributionWorkSpace();
    FreeDistributionData();
    bContinuousSDistribution = bDiscreteDistribution = false;
    b2dDistSFFAnalysis = b2dDistSRAnalysis = b2dDistMFFAnalysis = false;
    bTikhonovRegularization = bMaxEntRegularization = false;
    bExportNormalEquations = true;
    nDistribSpecies = 100;
    Smin = 1.0f;
    Smax = 10.0f;
    PriorFrictionalRatio = 1.2f;
    AcceptedVarianceRatio = keepP_;
    std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", keepResults_.c_str());
    HybridTest::TearDown();
  }

  // c(s) on n nodes from smin to smax with the frictional ratio of the data.
  static void Cs(float smin, float smax, int n) {
    bContinuousSDistribution = true;
    nDistribSpecies = n;
    Smin = smin;
    Smax = smax;
    PriorFrictionalRatio = kFF0;
  }

  // Global Run in the continuous mode with the exchange on: the plain solution pre-calculated,
  // no outside optimiser waited for, the equations kept for the re-solve and the re-import.
  static void RunKeepingTheEquations() {
    bExportNormalEquations = true;
    auto& hb = plat::headless::defaultBackend();
    hb.expectMessageBox("pre-calculate internally?", plat::IDYES);
    hb.expectMessageBox("external optimization complete?", plat::IDNO);
    RunGlobalContinuousSDistribution(nullptr);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    ASSERT_TRUE(bDistributionWorkSpaceAllocated);
  }

  float keepP_ = 0.9f;
  std::string keepResults_;
};

using GlobalDistCs = GlobalDistTest;

// Noise-free data of two species on grid nodes, with TI and RI noise: the unregularised c(s)
// holds the loadings at those nodes and nothing elsewhere; the fit leaves no residual.
TEST_F(GlobalDistCs, TwoSpeciesGiveTheirLoadingsAtTheirNodes) {
  auto x = Velocity(16, 180);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0, [](double r) { return 0.01 * std::sin(15 * r); },
           [](int k) { return 0.002 * k; });
  Cs(0.5f, 8.0f, 16);  // step 0.5: 2.0 S is node 4, 5.0 S node 10
  RunGlobalContinuousSDistribution(nullptr);
  ASSERT_TRUE(x->bPaintFit);
  ASSERT_TRUE(bDistributionDataAllocated);
  ASSERT_NEAR(pSArray[4], 2.0, 1e-6);
  ASSERT_NEAR(pSArray[10], 5.0, 1e-6);
  EXPECT_NEAR(pDistributionArray[4], 0.3, 0.3 * 1e-3);
  EXPECT_NEAR(pDistributionArray[10], 0.4, 0.4 * 1e-3);
  for (int k = 1; k <= 16; ++k)
    if (k != 4 && k != 10) {
      EXPECT_LT(pDistributionArray[k], 1e-3 * 0.4) << pSArray[k];
    }
  EXPECT_LT(MaxResidual(*x), 1e-4);
  EXPECT_NEAR(x->xConcentrationFactor, 1.0, 1e-9);  // one experiment: amplitude 1
  EXPECT_FALSE(bDistributionWorkSpaceAllocated);    // no exchange: freed after the run
  // The table obeys the Svedberg and Stokes-Einstein relations.
  for (int k = 1; k <= 16; ++k) {
    EXPECT_NEAR(pMArray[k], CalculateS20andff0ToM(pSArray[k], kFF0), 1e-3 * pMArray[k]);
    EXPECT_NEAR(pRhArray[k], CalculateD20toRh20(pDArray[k]), 1e-6 * pRhArray[k]);
  }
}

// The same data through the hybrid model's local c(s) on the same grid: the same distribution.
TEST_F(GlobalDistCs, AgreesWithTheHybridLocalDistribution) {
  auto x = Velocity(12, 150);
  x->blocalFitTimeIndepNoise = true;
  MakeData(*x, {{2.3, 0.3}, {4.6, 0.5}}, 0.002, [](double r) { return 0.01 * r; });
  Cs(1.0f, 6.0f, 11);
  RunGlobalContinuousSDistribution(nullptr);
  std::vector<double> global(pDistributionArray + 1, pDistributionArray + 12);
  const double sosqGlobal = SumSquaredResiduals(*x);
  bContinuousSDistribution = false;
  Segment(1.0f, 6.0f, 11);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  x->RunMixContiDiscLocal(nullptr);
  const double sosqHybrid = SumSquaredResiduals(*x);
  for (int k = 1; k <= 11; ++k) EXPECT_NEAR(global[k - 1], x->MCDlocCont1Concs[k], 2e-3) << k;
  EXPECT_NEAR(sosqGlobal, sosqHybrid, 1e-3 * sosqHybrid);
}

class GlobalDistDiscrete : public GlobalDistTest {
 protected:
  // Two experiments of the same two species (2.5 and 6.0 S), the second loaded twice as much,
  // both at concentration factor 1 as loaded.
  void TwoLoadings() {
    a_ = Velocity(10, 140);
    b_ = Load(SEDVELOCITY, Times(10, 600, 300), 140, 6.0f, 0.004f);
    Slot(*b_, 2);
    b_->bIsActive = true;
    MakeData(*a_, {{2.5, 0.3}, {6.0, 0.5}});
    MakeData(*b_, {{2.5, 0.6}, {6.0, 1.0}});
  }
  // The discrete model's species at the true s and D, 5 % off in amounts.
  static void DiscreteSpecies() {
    SetComponents({1, 1, 0, 0});
    bFitMandS = false;
    pfSed[1] = 2.5f, pfDiffCoeff[1] = DOf(2.5), pfConcentration[1] = 0.28f;
    pfSed[2] = 6.0f, pfDiffCoeff[2] = DOf(6.0), pfConcentration[2] = 0.52f;
    bDiscreteDistribution = true;
  }
  std::unique_ptr<CExperiment> a_, b_;
};

// The second experiment's amplitude is 2, the first's 1, and the species amounts copied back
// are the loadings of the first.
TEST_F(GlobalDistDiscrete, AmplitudesFollowTheLoadingRatio) {
  TwoLoadings();
  auto& a = a_;
  auto& b = b_;
  DiscreteSpecies();
  bMaxEntRegularization = true;
  RunGlobalDiscreteDistribution(nullptr);
  EXPECT_FALSE(bMaxEntRegularization);
  EXPECT_NEAR(a->xConcentrationFactor, 1.0, 1e-12);
  EXPECT_NEAR(b->xConcentrationFactor, 2.0, 2e-4);
  EXPECT_NEAR(pfConcentration[1], 0.3, 3e-4);
  EXPECT_NEAR(pfConcentration[2], 0.5, 5e-4);
  EXPECT_NEAR(pfSed[1], 2.5f, 1e-6);
  EXPECT_NEAR(pfDiffCoeff[2], DOf(6.0), 1e-4);
  EXPECT_LT(MaxResidual(*b), 2e-4);
}

// The signals of every run are simulated at the experiments' factors, so the factors found
// stay at the loading ratio however the runs follow one another in a session: a c(s) run from
// the loaded factors, its kept equations solved again and re-imported, then discrete runs
// repeated (as a fit's evaluations are, an even or odd number of them).
TEST_F(GlobalDistDiscrete, FactorsStayAtTheLoadingRatioOverASessionOfRuns) {
  TwoLoadings();
  auto factors = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_NEAR(a_->xConcentrationFactor, 1.0, 1e-6);
    EXPECT_NEAR(b_->xConcentrationFactor, 2.0, 2e-3);
  };
  Cs(1.0f, 7.0f, 13);  // step 0.5: 2.5 S is node 4, 6.0 S node 11
  RunKeepingTheEquations();
  if (HasFatalFailure()) return;
  factors("c(s) run");
  EXPECT_NEAR(pDistributionArray[4], 0.3, 3e-3);
  EXPECT_NEAR(pDistributionArray[11], 0.5, 5e-3);
  RecalculateInternallyContinuousDistribution(nullptr);
  factors("re-solve");
  RecalculateInternallyContinuousDistribution(nullptr);
  factors("second re-solve");
  ReImportGlobalContinuousDistribution(nullptr);  // the files hold the amplitudes 1 and 2
  factors("re-import");
  EXPECT_NEAR(pDistributionArray[11], 0.5, 5e-3);
  FreeDistributionWorkSpace();
  FreeDistributionData();
  bContinuousSDistribution = false;
  bExportNormalEquations = false;
  DiscreteSpecies();
  for (int run = 1; run <= 3; ++run) {
    RunGlobalDiscreteDistribution(nullptr);
    factors(run == 1 ? "discrete run" : run == 2 ? "second discrete run" : "third discrete run");
    EXPECT_NEAR(pfConcentration[1], 0.3, 3e-4);
    EXPECT_NEAR(pfConcentration[2], 0.5, 5e-4);
  }
}

using GlobalDistThreads = GlobalDistDiscrete;

// The species signals of two experiments (one with TI noise) solved on worker threads give the
// one-by-one runs' numbers bit for bit: distribution, amplitudes and fitted scans of the
// continuous and the discrete model, on 1, 2, 4 and 8 threads.
TEST_F(GlobalDistThreads, WorkerThreadsGiveTheOneByOneRunsBits) {
  TwoLoadings();
  b_->blocalFitTimeIndepNoise = true;
  auto results = [&](bool continuous) {
    a_->xConcentrationFactor = b_->xConcentrationFactor = 1;
    std::vector<float> v;
    if (continuous) {
      Cs(1.0f, 7.0f, 13);
      RunGlobalContinuousSDistribution(nullptr);
      v.assign(pDistributionArray + 1, pDistributionArray + 14);
    } else {
      DiscreteSpecies();
      RunGlobalDiscreteDistribution(nullptr);
      v = {pfConcentration[1], pfConcentration[2]};
      bDiscreteDistribution = false;
    }
    for (CExperiment* x : {a_.get(), b_.get()}) {
      v.push_back(x->xConcentrationFactor);
      for (int k = 1; k <= x->NFILES; ++k) v.insert(v.end(), x->ppAFit[k] + 1, x->ppAFit[k] + x->NDAT[k] + 1);
    }
    return v;
  };
  const int keep = iNUMBEROFLAMMTHREADS;
  for (bool continuous : {true, false}) {
    SCOPED_TRACE(continuous ? "c(s)" : "discrete");
    bWITHMULTITHREAD = false;
    const std::vector<float> one = results(continuous);
    EXPECT_NEAR(one[continuous ? 3 : 0], 0.3, 3e-3);  // 2.5 S: node 4 of the c(s), species 1
    bWITHMULTITHREAD = true;
    for (int t : {1, 2, 4, 8}) {
      iNUMBEROFLAMMTHREADS = t;
      EXPECT_TRUE(results(continuous) == one) << t << " threads";
    }
  }
  iNUMBEROFLAMMTHREADS = keep;
  bWITHMULTITHREAD = false;
}

using GlobalDistAlgebra = GlobalDistTest;

// Random normal equations for E experiments and n species put into the work space.
class GlobalDistSynthetic : public GlobalDistTest {
 protected:
  void Make(int E, int n, unsigned seed) {
    for (int e = 1; e <= E; ++e) {
      xs_.push_back(Load(SEDVELOCITY, Times(3, 600, 300), 20, 6.0f, 0.01f));
      Slot(*xs_.back(), e);
      xs_.back()->bIsActive = true;
    }
    nDistribSpecies = n;
    ASSERT_TRUE(MapActiveExperiments());
    ASSERT_TRUE(AllocateDistributionWorkSpace());
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.1, 1.0);
    for (int e = 1; e <= E; ++e) {
      // M = XᵀX, b = Xᵀy, D = yᵀy of a random design of 3n rows, scaled per experiment.
      const int m = 3 * n;
      std::vector<std::vector<double>> X(m, std::vector<double>(n + 1));
      std::vector<double> y(m);
      for (int r = 0; r < m; ++r) {
        for (int k = 1; k <= n; ++k) X[r][k] = u(gen);
        y[r] = e * u(gen) * 3;
      }
      CExperiment& x = *ppMappedExperiments[e];
      x.NormalEquationSumSquareData = 0;
      for (int r = 0; r < m; ++r) x.NormalEquationSumSquareData += y[r] * y[r];
      for (int p = 1; p <= n; ++p) {
        x.pNormalEquationsInhomo[p] = 0;
        for (int r = 0; r < m; ++r) x.pNormalEquationsInhomo[p] += X[r][p] * y[r];
        for (int q = 1; q <= n; ++q) {
          x.ppNormalEquationsMatrix[p][q] = 0;
          for (int r = 0; r < m; ++r) x.ppNormalEquationsMatrix[p][q] += X[r][p] * X[r][q];
        }
      }
    }
  }
  // χ²(c) with A_1 = 1 and the other amplitudes re-fitted, plus the regularisation term.
  double Chi2(std::vector<double> c) {
    std::vector<double> A(iMaxExp + 1, 1.0);
    CalculateExpAmplitudeFromGlobalDistribution(A.data(), c.data(), false);
    A[1] = 1;  // the first experiment's amplitude is held; the distribution carries its scale
    double s = CalculateGlobalNormalEqSOSQ(A.data(), c.data());
    if (TikhAlpha > 0) {
      for (int k = 1; k <= nDistribSpecies; ++k)
        for (int l = 1; l <= nDistribSpecies; ++l) s += TikhAlpha * c[k] * ppSquareSecondDerivMatrix[k][l] * c[l];
    }
    if (bMaxEntRegularization) {
      double sum = MaxEntSumSolution;
      for (int k = 1; k <= nDistribSpecies; ++k) s += MaxEntLambda * c[k] * std::log(c[k] / sum);
    }
    return s;
  }
  std::vector<std::unique_ptr<CExperiment>> xs_;
};

// At least-squares amplitudes the half negative gradient and the curvature of the refinement
// are those of χ²(c) with the other amplitudes re-fitted, for the plain, Tikhonov and maximum
// entropy objectives.
TEST_F(GlobalDistSynthetic, GradientAndCurvatureMatchFiniteDifferences) {
  const int n = 5;
  Make(3, n, 11);
  std::vector<double> c(n + 1);
  for (int k = 1; k <= n; ++k) c[k] = 0.5 + 0.1 * k;
  // A smooth Tikhonov matrix: the second differences of a line of nodes.
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) ppSquareSecondDerivMatrix[k][l] = (k == l ? 2.0 : (std::abs(k - l) == 1 ? -1.0 : 0.0));
  struct Mode {
    const char* name;
    double alpha, lambda;
    bool maxent;
  };
  for (const Mode& m : {Mode{"plain", 0, 0, false}, Mode{"tikhonov", 3.0, 0, false}, Mode{"maxent", 0, 2.0, true}}) {
    SCOPED_TRACE(m.name);
    TikhAlpha = m.alpha;
    MaxEntLambda = m.lambda;
    bMaxEntRegularization = m.maxent;
    std::vector<double> cc = c;
    // Normalise first, so that A_1 = 1 holds at the point of comparison.
    std::vector<double> A(iMaxExp + 1, 1.0);
    CalculateExpAmplitudeFromGlobalDistribution(A.data(), cc.data(), true);
    double sum = 0;
    for (int k = 1; k <= n; ++k) sum += cc[k];
    MaxEntSumSolution = sum;
    double chi = 0;
    std::vector<double> beta(n + 1);
    std::vector<double> work = cc;
    MaxEntmrqcof(work.data(), MLmrqcovar, beta.data(), &chi);
    EXPECT_NEAR(chi, Chi2(cc), 1e-9 * chi);
    InitializeCurvature(A.data(), cc.data());
    double scale = 0;  // finite differences are compared on the scale of the curvature
    for (int k = 1; k <= n; ++k) scale = std::max(scale, std::fabs(MLCurvatureAlpha[k][k]));
    for (int k = 1; k <= n; ++k) {
      const double h = 1e-5 * cc[k];
      std::vector<double> up = cc, dn = cc;
      up[k] += h;
      dn[k] -= h;
      const double grad = (Chi2(up) - Chi2(dn)) / (2 * h);
      EXPECT_NEAR(beta[k], -0.5 * grad, 1e-6 * (std::fabs(grad) + chi * 1e-3)) << k;
      for (int l = 1; l <= n; ++l) {
        const double hk = 1e-3 * cc[k], hl = 1e-3 * cc[l];
        auto at = [&](double dk, double dl) {
          std::vector<double> v = cc;
          v[k] += dk;
          v[l] += dl;
          return Chi2(v);
        };
        const double hess = (at(hk, hl) - at(hk, -hl) - at(-hk, hl) + at(-hk, -hl)) / (4 * hk * hl);
        double expect = 0.5 * hess;
        // The entropy's curvature enters only the diagonal of the step (not the full matrix).
        if (m.maxent && k == l) {
          EXPECT_NEAR(MLmrqcovar[k][k], expect, 1e-5 * scale) << k;
        }
        if (m.maxent) continue;
        EXPECT_NEAR(MLCurvatureAlpha[k][l], expect, 1e-5 * scale) << k << "," << l;
        if (k == l) {
          EXPECT_NEAR(MLmrqcovar[k][k], expect, 1e-5 * scale) << k;
        }
      }
    }
  }
  TikhAlpha = MaxEntLambda = 0;
  bMaxEntRegularization = false;
}

// The solve reaches the minimum of χ²(c) over c ≥ 0: no feasible direction lowers it, and with
// one experiment the amplitude stays 1.
TEST_F(GlobalDistSynthetic, SolveReachesTheConstrainedMinimum) {
  const int n = 6;
  Make(2, n, 5);
  std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.0);
  CalculateDistConstantC(A.data(), c.data(), 0);
  SolveExpAmpandGlobDist(A.data(), c.data());
  EXPECT_DOUBLE_EQ(A[1], 1.0);
  const double chi = Chi2(c);
  std::mt19937 gen(3);
  std::normal_distribution<double> g(0, 1);
  for (int t = 0; t < 200; ++t) {
    std::vector<double> v = c;
    for (int k = 1; k <= n; ++k) v[k] = std::max(0.0, v[k] + 1e-3 * g(gen) * (c[k] + 0.01));
    EXPECT_GE(Chi2(v), chi * (1 - 1e-9));
  }
  EXPECT_LE(MaxEntItercount, MaxEntmaxiter);
}

// At zero strength the Tikhonov and maximum-entropy refinements end at the NNLS minimum the
// alternation found: the same sum of squares.
TEST_F(GlobalDistSynthetic, ZeroStrengthRefinementsKeepTheNNLSMinimum) {
  const int n = 6;
  Make(2, n, 9);
  std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.0);
  CalculateDistConstantC(A.data(), c.data(), 0);
  SolveExpAmpandGlobDist(A.data(), c.data());
  const double plain = CalculateGlobalNormalEqSOSQ(A.data(), c.data());
  for (bool maxent : {false, true}) {
    SCOPED_TRACE(maxent ? "maxent" : "tikhonov");
    std::vector<double> a = A, d = c;
    bMaxEntRegularization = maxent;
    TikhAlpha = 0;
    MaxEntLambda = 0;
    if (maxent) {
      AverageSolution = 0;
      for (int k = 1; k <= n; ++k) AverageSolution += d[k] / n;
      SolveExpAmpandGlobDist(a.data(), d.data());
    } else {
      TikhonovRegSolveExpAmpandGlobDist(a.data(), d.data());
    }
    MakeGlobalNormalEquations(a.data());
    EXPECT_NEAR(CalculateGlobalNormalEqSOSQ(a.data(), d.data()), plain, 1e-5 * plain);
  }
  bMaxEntRegularization = false;
}

// Grid nodes the data cannot tell apart (two species with one signal) or do not see at all (a
// species without signal) make the step equations singular, the more so at the negligible
// strength a regularisation search starts from. Every refinement still ends with a finite,
// non-negative distribution that is no worse than its start.
TEST_F(GlobalDistSynthetic, SingularStepEquationsStillRefine) {
  const int n = 6;
  Make(1, n, 21);
  CExperiment& x = *ppMappedExperiments[1];
  for (int q = 1; q <= n; ++q) {  // species 6 = species 5; species 4 has no signal
    x.ppNormalEquationsMatrix[6][q] = x.ppNormalEquationsMatrix[5][q];
    x.ppNormalEquationsMatrix[4][q] = 0;
  }
  for (int p = 1; p <= n; ++p) {
    x.ppNormalEquationsMatrix[p][6] = x.ppNormalEquationsMatrix[p][5];
    x.ppNormalEquationsMatrix[p][4] = 0;
  }
  x.ppNormalEquationsMatrix[6][6] = x.ppNormalEquationsMatrix[5][5];
  x.pNormalEquationsInhomo[6] = x.pNormalEquationsInhomo[5];
  x.pNormalEquationsInhomo[4] = 0;
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) ppSquareSecondDerivMatrix[k][l] = (k == l ? 2.0 : (std::abs(k - l) == 1 ? -1.0 : 0.0));
  double trace = 0;
  for (int k = 1; k <= n; ++k) trace += x.ppNormalEquationsMatrix[k][k];
  struct Mode {
    const char* name;
    double alpha, lambda;
    bool maxent;
  };
  for (const Mode& m : {Mode{"plain", 0, 0, false}, Mode{"tikhonov", 1e-8 * trace / n, 0, false},
                        Mode{"maxent", 0, 1e-8 * trace / n, true}}) {
    SCOPED_TRACE(m.name);
    std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.0);
    bMaxEntRegularization = false;
    TikhAlpha = MaxEntLambda = 0;
    CalculateDistConstantC(A.data(), c.data(), 0);
    bMaxEntRegularization = m.maxent;
    TikhAlpha = m.alpha;
    MaxEntLambda = m.lambda;
    double sum = 0;
    for (int k = 1; k <= n; ++k) sum += c[k];
    MaxEntSumSolution = sum;
    AverageSolution = sum / n;
    const double start = Chi2(c);
    if (m.maxent) {
      const double lambda = MaxEntLambda;
      SolveExpAmpandGlobDist(A.data(), c.data());
      MaxEntLambda = lambda;
    } else if (m.alpha > 0) {
      TikhonovRegSolveExpAmpandGlobDist(A.data(), c.data());
    } else {
      SolveExpAmpandGlobDist(A.data(), c.data());
    }
    TikhAlpha = m.alpha;
    for (int k = 1; k <= n; ++k) {
      EXPECT_TRUE(std::isfinite(c[k])) << k;
      EXPECT_GE(c[k], 0.0) << k;
    }
    if (!m.maxent) EXPECT_LE(Chi2(c), start * (1 + 1e-9));
  }
  TikhAlpha = MaxEntLambda = 0;
  bMaxEntRegularization = false;
}

// At a fixed maximum-entropy strength the refinement ends at one minimum whatever it starts
// from: the plain NNLS solution and a flat distribution give the same objective and the same
// distribution (every evaluation of the strength search starts from the last best one).
TEST_F(GlobalDistSynthetic, MaxEntRefinementEndsAtOneMinimumFromAnyStart) {
  const int n = 8;
  Make(2, n, 4);
  std::vector<double> A(iMaxExp + 1, 1.0), plain(n + 1, 0.0);
  CalculateDistConstantC(A.data(), plain.data(), 0);
  SolveExpAmpandGlobDist(A.data(), plain.data());
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += plain[k];
  const double chiPlain = Chi2(plain);
  std::vector<double> flat(n + 1, sum / n);
  bMaxEntRegularization = true;
  MaxEntLambda = 0.02 * chiPlain / sum;  // the entropy term matters: about 2 % of χ²
  std::vector<std::vector<double>> ends;
  std::vector<double> values;
  for (const std::vector<double>& start : {plain, flat}) {
    std::vector<double> a(iMaxExp + 1, 1.0), c = start;
    AverageSolution = sum / n;
    const double lambda = MaxEntLambda;
    SolveExpAmpandGlobDist(a.data(), c.data());
    MaxEntLambda = lambda;
    MaxEntSumSolution = sum;
    ends.push_back(c);
    values.push_back(Chi2(c));
  }
  EXPECT_NEAR(values[0], values[1], 1e-6 * values[0]);
  for (int k = 1; k <= n; ++k) EXPECT_NEAR(ends[0][k], ends[1][k], 1e-3 * sum) << k;
  double moved = 0;  // the entropy term acted: the distribution is not the plain one
  for (int k = 1; k <= n; ++k) moved = std::max(moved, std::fabs(ends[0][k] - plain[k]));
  EXPECT_GT(moved, 1e-2 * sum);
  bMaxEntRegularization = false;
  MaxEntLambda = 0;
}

// The plain solve (each trial of a fit, the pre-calculation of a run that exchanges its
// equations) is unregularised whatever strength an earlier search left: with maximum entropy or
// Tikhonov-Phillips chosen and its last strength still held, it ends where it ends with no
// strength held, with that sum of squares, and the menu's choice stays.
TEST_F(GlobalDistSynthetic, PlainSolveIgnoresTheStrengthAnEarlierSearchLeft) {
  const int n = 8;
  Make(2, n, 4);
  const auto solve = [n] {
    std::vector<double> A(iMaxExp + 1, 1.0), c(n + 1, 0.0);
    CalculateDistConstantC(A.data(), c.data(), 0);
    AverageSolution = 0;
    EXPECT_TRUE(SolveWithoutRegularization(A.data(), c.data()));
    return c;
  };
  for (const bool maxent : {true, false}) {
    SCOPED_TRACE(maxent ? "maximum entropy" : "Tikhonov-Phillips");
    bMaxEntRegularization = maxent;
    bTikhonovRegularization = !maxent;
    TikhAlpha = MaxEntLambda = 0;
    const std::vector<double> plain = solve();
    const double plainSosq = sosq0;
    double sum = 0;
    for (int k = 1; k <= n; ++k) sum += plain[k];
    ASSERT_GT(sum, 0);
    // A strength of about 2 % of the sum of squares, as a search leaves it.
    (maxent ? MaxEntLambda : TikhAlpha) = 0.02 * plainSosq / sum;
    const std::vector<double> c = solve();
    EXPECT_NEAR(sosq0, plainSosq, 1e-9 * plainSosq);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(c[i], plain[i], 1e-9 * sum) << i;
    EXPECT_EQ(bMaxEntRegularization, maxent);
    EXPECT_EQ(bTikhonovRegularization, !maxent);
  }
  bMaxEntRegularization = bTikhonovRegularization = false;
  TikhAlpha = MaxEntLambda = 0;
}

// An experiment whose signals are all zero cannot have an amplitude: it keeps 1, with one
// message per run.
TEST_F(GlobalDistSynthetic, ZeroSignalsKeepAmplitudeOne) {
  Make(2, 3, 2);
  CExperiment& x = *ppMappedExperiments[2];
  for (int p = 1; p <= 3; ++p) {
    x.pNormalEquationsInhomo[p] = 0;
    for (int q = 1; q <= 3; ++q) x.ppNormalEquationsMatrix[p][q] = 0;
  }
  ResetNNLSFallbackReport();
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("error calculating xp amplitude", plat::IDOK);
  std::vector<double> A(iMaxExp + 1, 0.0), c = {0, 1, 2, 3};
  CalculateExpAmplitudeFromGlobalDistribution(A.data(), c.data(), false);
  EXPECT_EQ(A[2], 1.0);
  EXPECT_GT(A[1], 0.0);
  CalculateExpAmplitudeFromGlobalDistribution(A.data(), c.data(), false);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
}

using GlobalDistRegularisation = GlobalDistTest;

// The Tikhonov matrix: symmetric, S·1 = 0, interior rows of B on a uniform grid are
// sx²(1, −2, 1)/h²; a 3 × 1 grid has entries only along x.
TEST_F(GlobalDistRegularisation, SecondDerivativeMatrixOfAUniformGrid) {
  auto x = Velocity(3, 20);
  Cs(1.0f, 5.0f, 5);  // h = 1
  ASSERT_TRUE(MapActiveExperiments());
  ASSERT_TRUE(AllocateDistributionData());
  ASSERT_TRUE(AllocateDistributionWorkSpace());
  MakeParameterDistributionTable();
  ASSERT_TRUE(CalculateSecondDerivativeMatrix());
  const int n = 5;
  for (int k = 1; k <= n; ++k) {
    double row = 0;
    for (int l = 1; l <= n; ++l) {
      EXPECT_DOUBLE_EQ(ppSquareSecondDerivMatrix[k][l], ppSquareSecondDerivMatrix[l][k]);
      row += ppSquareSecondDerivMatrix[k][l];
    }
    EXPECT_NEAR(row, 0.0, 1e-9);
  }
  // B: rows 1 and 5 are 10·(1, −1)/h at the ends, rows 2-4 (1, −2, 1)/h²: S = BᵀB.
  double B[6][6] = {};
  B[1][1] = 10, B[1][2] = -10;
  B[5][4] = -10, B[5][5] = 10;
  for (int i = 2; i <= 4; ++i) B[i][i - 1] = 1, B[i][i] = -2, B[i][i + 1] = 1;
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double s = 0;
      for (int i = 1; i <= n; ++i) s += B[i][k] * B[i][l];
      EXPECT_NEAR(ppSquareSecondDerivMatrix[k][l], s, 1e-9) << k << "," << l;
    }
  // A repeated node (2 and 3 at 2 S) leaves out the rows that would divide by its zero spacing,
  // rows 2 and 3; row 4 takes the uneven steps 2 and 1, the ends stand, nothing is infinite.
  pSArray[3] = pSArray[2];
  ASSERT_TRUE(CalculateSecondDerivativeMatrix());
  for (int i = 2; i <= 4; ++i)
    for (int l = 1; l <= n; ++l) B[i][l] = 0;
  B[4][3] = 1.0 / 3, B[4][4] = -1, B[4][5] = 2.0 / 3;
  for (int k = 1; k <= n; ++k)
    for (int l = 1; l <= n; ++l) {
      double s = 0;
      for (int i = 1; i <= n; ++i) s += B[i][k] * B[i][l];
      EXPECT_NEAR(ppSquareSecondDerivMatrix[k][l], s, 1e-9) << k << "," << l;
    }
}

// The Tikhonov matrix of a two-dimensional grid with uneven steps along both axes (coarse
// nodes around a focus): for c = a·X² + b·Y² every row of B is known in closed form (the
// three-point second difference of a quadratic is exact on uneven steps; the end rows are 10·scale
// × the secant slope to the neighbour), so cᵀSc = |Bc|² is computed here from the node
// coordinates alone. Differences across the end of a row of the flattened grid, a missing axis
// or a wrong scale change the figure.
TEST_F(GlobalDistRegularisation, SecondDerivativeMatrixOfATwoDimensionalGrid) {
  auto x = Velocity(3, 20);
  GridSettingsScope grid;
  // s: 3, 4.2, 4.4, 4.6, 5.6; f/f0: 1, 1.3, 1.4, 1.5, 1.9 (5 × 5 nodes).
  SminCoarse2d = 3, SmaxCoarse2d = 6, SincCoarse2d = 1;
  Smin2dfocus = 4.2f, Smax2dfocus = 4.6f, Sinc2dfocus = 0.2f;
  ff0minCoarse2d = 1, ff0maxCoarse2d = 2, ff0incCoarse2d = 0.4f;
  ff0min2dfocus = 1.3f, ff0max2dfocus = 1.5f, ff0inc2dfocus = 0.1f;
  b2dDistSFFAnalysis = true;
  ASSERT_TRUE(MapActiveExperiments());
  nDistribSpecies = Calculate2dGrid(nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(nDistribSpecies, 25);
  ASSERT_TRUE(AllocateDistributionData());
  ASSERT_TRUE(AllocateDistributionWorkSpace());
  MakeParameterDistributionTable();
  ASSERT_TRUE(CalculateSecondDerivativeMatrix());
  const int nx = 5, ny = 5, n = 25;
  const double sx = 1, sy = 0.1;
  // Axis coordinates as the table holds them: X along the outer index, Y along the inner one.
  std::vector<double> X(nx + 1), Y(ny + 1);
  for (int i = 1; i <= nx; ++i) X[i] = pSArray[(i - 1) * ny + 1];
  for (int j = 1; j <= ny; ++j) Y[j] = pFF0Array[j];
  EXPECT_NEAR(X[1], 3.0, 1e-5);
  EXPECT_NEAR(X[5], 5.6, 1e-5);
  EXPECT_NEAR(Y[2], 1.3, 1e-5);
  EXPECT_NEAR(Y[5], 1.9, 1e-5);
  // One axis's part of (Bc) at position t of m nodes for f(v) = a·v² along it.
  auto part = [](const std::vector<double>& v, int m, int t, double a, double sc) {
    if (t == 1) return -10 * sc * a * (v[1] + v[2]);
    if (t == m) return 10 * sc * a * (v[m - 1] + v[m]);
    return 2 * a * sc * sc;
  };
  for (const auto& ab : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{0.7, -3.0}}) {
    const double a = ab.first, b = ab.second;
    std::vector<double> c(n + 1);
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) c[(i - 1) * ny + j] = a * X[i] * X[i] + b * Y[j] * Y[j];
    double expected = 0;
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) {
        const double r = part(X, nx, i, a, sx) + part(Y, ny, j, b, sy);
        expected += r * r;
      }
    double csc = 0;
    for (int k = 1; k <= n; ++k)
      for (int l = 1; l <= n; ++l) csc += c[k] * ppSquareSecondDerivMatrix[k][l] * c[l];
    EXPECT_NEAR(csc, expected, 1e-4 * expected) << a << " " << b;
  }
}

// P = 1 gives no regularisation (a message) and the plain solution.
TEST_F(GlobalDistRegularisation, ConfidenceOneMeansNoRegularisation) {
  auto x = Velocity(10, 120);
  MakeData(*x, {{3.0, 0.5}}, 0.002);
  Cs(1.0f, 6.0f, 11);
  AcceptedVarianceRatio = 1.0f;
  bTikhonovRegularization = true;
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("no regularization", plat::IDOK);
  RunGlobalContinuousSDistribution(nullptr);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_EQ(TikhAlpha, 0.0);
  EXPECT_NEAR(pDistributionArray[5], 0.5, 0.02);  // 3.0 S is node 5
}

// Tikhonov at P 0.7 on noisy data: the sum of squared residuals of the fitted scans grows over
// the unregularised one by the F-statistics ratio (within the search's tolerance, or with the
// confidence level reached), and the areas of the two peaks hold the loadings.
TEST_F(GlobalDistRegularisation, TikhonovReachesTheFRatio) {
  auto x = Velocity(20, 200);
  x->blocalFitTimeIndepNoise = true;
  MakeData(*x, {{2.5, 0.3}, {5.0, 0.4}}, 0.005, [](double r) { return 0.01 * r; });
  Cs(0.5f, 8.0f, 31);
  RunGlobalContinuousSDistribution(nullptr);
  const double plain = SumSquaredResiduals(*x);
  x->xConcentrationFactor = 1;
  AcceptedVarianceRatio = 0.7f;
  bTikhonovRegularization = true;
  bInOptimization = false;
  EvaluateDistributionModes(nullptr);  // the route of Global Run: the chosen regularisation
  EXPECT_FALSE(bInContiSimplexSim);
  const double regularised = SumSquaredResiduals(*x);
  const double N = GlobalNPoints, n = 31;
  const double target = AcceptableVarianceAltFlexPointsParams(AcceptedVarianceRatio, N, n);
  EXPECT_GT(TikhAlpha, 0.0);
  EXPECT_NEAR(AdjustToVarianceRatio, target, 1e-12);
  const double ratio = regularised / plain;
  const double pest = 1 - FProbabilityAltFlexPointsParams(ratio, N, n);
  EXPECT_TRUE(std::fabs(ratio - target) < 2 * (target - 1) * 0.001 + 1e-6 ||
              std::fabs(pest - AcceptedVarianceRatio) < 0.02)
      << ratio << " " << target << " " << pest;
  double low = 0, high = 0;
  for (int k = 1; k <= 31; ++k) (pSArray[k] < 3.75f ? low : high) += pDistributionArray[k];
  EXPECT_NEAR(low, 0.3, 0.3 * 0.015);
  EXPECT_NEAR(high, 0.4, 0.4 * 0.015);
}

// Maximum entropy at P 0.7 on noisy two-species data with TI and RI: the search ends with the
// sum of squared residuals grown by the F-statistics ratio (within its tolerance, or at the
// confidence level within 0.02), without "caught in local minimum" or "too many iterations".
TEST_F(GlobalDistRegularisation, MaxEntReachesTheFRatio) {
  struct Case {
    int scans, points, nodes;
    float smax;
  };
  for (const Case& cs : {Case{16, 160, 16, 8.0f}, Case{10, 100, 20, 10.0f}}) {
    SCOPED_TRACE(cs.nodes);
    auto x = Velocity(cs.scans, cs.points);
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    MakeData(*x, {{2.5, 0.3}, {5.0, 0.4}}, 0.005, [](double r) { return 0.01 * r; },
             [](int k) { return 0.002 * k; });
    Cs(0.5f, cs.smax, cs.nodes);
    bMaxEntRegularization = false;
    RunGlobalContinuousSDistribution(nullptr);
    const double plain = SumSquaredResiduals(*x);
    x->xConcentrationFactor = 1;
    AcceptedVarianceRatio = 0.7f;
    bMaxEntRegularization = true;
    bInOptimization = false;
    auto& hb = plat::headless::defaultBackend();
    hb.clear();
    hb.setAutoAcknowledge(true);
    EvaluateDistributionModes(nullptr);
    hb.setAutoAcknowledge(false);
    for (const auto& e : hb.transcript()) ADD_FAILURE() << e.kind << ": " << e.text;
    const double N = GlobalNPoints, n = cs.nodes;
    const double target = AcceptableVarianceAltFlexPointsParams(AcceptedVarianceRatio, N, n);
    const double ratio = SumSquaredResiduals(*x) / plain;
    const double pest = 1 - FProbabilityAltFlexPointsParams(ratio, N, n);
    EXPECT_GT(MaxEntLambda, 0.0);
    EXPECT_TRUE(std::fabs(ratio - target) < 2 * (target - 1) * 0.001 + 1e-6 ||
                std::fabs(pest - AcceptedVarianceRatio) < 0.02)
        << ratio << " " << target << " " << pest;
    if (cs.scans == 16) {
      double low = 0, high = 0;
      for (int k = 1; k <= cs.nodes; ++k) (pSArray[k] < 3.75f ? low : high) += pDistributionArray[k];
      EXPECT_NEAR(low, 0.3, 0.3 * 0.03);
      EXPECT_NEAR(high, 0.4, 0.4 * 0.03);
    }
    FreeDistributionWorkSpace();
    FreeDistributionData();
    x.reset();
  }
}

// A trial of a fit solves without regularisation and without asking, even with the exchange
// switched on, and keeps no work space.
TEST_F(GlobalDistRegularisation, FitTrialsSolvePlainWithoutAsking) {
  auto x = Velocity(10, 120);
  MakeData(*x, {{3.0, 0.5}}, 0.002);
  Cs(1.0f, 6.0f, 11);
  bExportNormalEquations = true;
  bTikhonovRegularization = true;
  bInOptimization = true;
  EvaluateDistributionModes(nullptr);
  bInOptimization = false;
  EXPECT_EQ(TikhAlpha, 0.0);
  EXPECT_FALSE(bDistributionWorkSpaceAllocated);
  EXPECT_TRUE(x->bPaintFit);
  EXPECT_NEAR(pDistributionArray[5], 0.5, 0.02);
}

class GlobalDist2d : public GlobalDistTest {
 protected:
  // The largest violation of the optimality conditions of min ½cᵀHc − yᵀc over c ≥ 0,
  // H = N + α·S, from the global normal equations N, y of one experiment at amplitude 1: the
  // gradient g = Hc − y vanishes where c > 0 and is not negative where c sits at the bound,
  // each relative to the magnitude of its terms. A run leaves the distribution at the
  // least-squares scale of the experiment (its amplitude normalised to 1), a factor t off the
  // regularised minimum; cᵀ(Hc − y) = 0 there gives t, returned in *tOut.
  static double WorstOptimalityViolation(const double* c, double alpha, double* tOut = nullptr) {
    const int n = nDistribSpecies;
    auto H = [&](int k, int l) {
      return ppGlobalNormalEquationsMatrix[k][l] + alpha * ppSquareSecondDerivMatrix[k][l];
    };
    double cHc = 0, yc = 0, cmax = 0;
    for (int k = 1; k <= n; ++k) {
      yc += pGlobalNormalEquationsInhomo[k] * c[k];
      for (int l = 1; l <= n; ++l) cHc += c[k] * H(k, l) * c[l];
      cmax = std::max(cmax, c[k]);
    }
    const double t = yc / cHc;
    if (tOut) *tOut = t;
    double worst = 0;
    for (int k = 1; k <= n; ++k) {
      double g = -pGlobalNormalEquationsInhomo[k], scale = std::fabs(pGlobalNormalEquationsInhomo[k]);
      for (int l = 1; l <= n; ++l) {
        g += H(k, l) * t * c[l];
        scale += std::fabs(H(k, l) * t * c[l]);
      }
      worst = std::max(worst, c[k] > 1e-6 * cmax ? std::fabs(g) / scale : std::max(0.0, -g / scale));
    }
    return worst;
  }
  // The s × f/f0 mode on its focus range alone: s from smin to smax by 0.2, f/f0 from fmin to
  // fmax by 0.1 (the settings are restored when the test ends).
  void FocusGrid(float smin, float smax, float fmin, float fmax) {
    b2dDistSFFAnalysis = true;
    bUse2grids2d = false;
    Smin2dfocus = smin, Smax2dfocus = smax, Sinc2dfocus = 0.2f;
    ff0min2dfocus = fmin, ff0max2dfocus = fmax, ff0inc2dfocus = 0.1f;
  }
  GridSettingsScope grid_;
  // Data of one species of 0.5 at 4.5 S and f/f0 1.4 (the fixture's species have kFF0), with
  // Gaussian noise of sigma.
  void SpeciesAt45SAndFrictionalRatio14(CExperiment& x, double sigma) {
    const float M = static_cast<float>(CalculateS20andff0ToM(4.5f, 1.4f));
    SetComponents({1, 0, 0, 0});
    pfSed[1] = 4.5f;
    pfDiffCoeff[1] = SvedbergEqS20MtoD20(4.5f, M);
    pfConcentration[1] = 0.5f;
    bAutoVaryConc = false;
    NoAlgebOpt = true;
    x.RunSedimentation(nullptr);
    NoAlgebOpt = false;
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, sigma > 0 ? sigma : 1.0);
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i)
        x.ppAData[k][i] = static_cast<float>(x.ppAFit[k][i] + (sigma > 0 ? noise(gen) : 0.0));
    x.MakeCommonDataAvgs();
  }
};

// One species at 4.5 S and f/f0 1.4, a node of a 5 × 5 s × f/f0 grid: the weight-average s and
// f/f0 of the two-dimensional distribution are those of the species, and the results file
// holds the distribution.
TEST_F(GlobalDist2d, OneSpeciesIsFoundAtItsSAndFrictionalRatio) {
  auto x = Velocity(14, 160);
  SpeciesAt45SAndFrictionalRatio14(*x, 0);
  FocusGrid(4.1f, 4.9f, 1.2f, 1.6f);
  RunGlobalContinuousSDistribution(nullptr);
  ASSERT_EQ(nDistribSpecies, 25);
  double c = 0, cs = 0, cf = 0;
  for (int k = 1; k <= 25; ++k) {
    c += pDistributionArray[k];
    cs += pDistributionArray[k] * pSArray[k];
    cf += pDistributionArray[k] * pFF0Array[k];
  }
  ASSERT_GT(c, 0.0);
  EXPECT_NEAR(cs / c, 4.5, 0.01);
  EXPECT_NEAR(cf / c, 1.4, 0.01);
  EXPECT_NEAR(c, 0.5, 0.005);
  std::ifstream results(RESULTSFILE2D);
  float h[6];
  for (float& v : h) results >> v;
  EXPECT_EQ(h[0], 5.0f);
  EXPECT_EQ(h[1], 5.0f);
}

// The same species on the default s × f/f0 grid (200 nodes, 4.5 S and 1.4 a node of the focus
// region) with noise σ 0.005, unregularised: the weight averages stay within half a focus step
// of f/f0 and 0.1 S of s, and the total holds the loading.
TEST_F(GlobalDist2d, DefaultGridWithNoiseKeepsTheWeightAverages) {
  auto x = Velocity(12, 140);
  SpeciesAt45SAndFrictionalRatio14(*x, 0.005);
  b2dDistSFFAnalysis = true;
  ASSERT_TRUE(bUse2grids2d);
  RunGlobalContinuousSDistribution(nullptr);
  ASSERT_EQ(nDistribSpecies, 200);
  double c = 0, cs = 0, cf = 0;
  for (int k = 1; k <= 200; ++k) {
    c += pDistributionArray[k];
    cs += pDistributionArray[k] * pSArray[k];
    cf += pDistributionArray[k] * pFF0Array[k];
  }
  ASSERT_GT(c, 0.0);
  EXPECT_NEAR(cs / c, 4.5, 0.1);
  EXPECT_NEAR(cf / c, 1.4, 0.05);
  EXPECT_NEAR(c, 0.5, 0.01);
}

// Tikhonov on a 7 × 11 s × f/f0 grid (s 3.9-5.1 by 0.2, f/f0 1-2 by 0.1), the species of above
// with noise σ 0.005, re-solved from the normal equations a run kept (as the re-solve command
// does). The search ends at the F-statistics ratio of the sums of squares; the distribution is
// the constrained minimum of χ² + α·cᵀSc at the strength found (the optimality conditions of
// that quadratic problem hold, checked here from N, y and S alone); the total and the
// weight-average s stay. The weight-average f/f0 is not checked: the smoothing spreads the
// species along s, and the data are fitted as well by that spread with sharper boundaries,
// i.e. higher f/f0 (1.48 here, 1.69 on the default 200-node grid with 12 scans).
TEST_F(GlobalDist2d, TikhonovEndsAtTheRegularisedMinimumOfItsRatio) {
  auto x = Velocity(20, 200, 0.003f);
  SpeciesAt45SAndFrictionalRatio14(*x, 0.005);
  FocusGrid(3.9f, 5.1f, 1.0f, 2.0f);
  bExportNormalEquations = true;
  auto& hb = plat::headless::defaultBackend();
  hb.expectMessageBox("pre-calculate internally?", plat::IDNO);
  hb.expectMessageBox("external optimization complete?", plat::IDNO);
  RunGlobalContinuousSDistribution(nullptr);  // keeps the plain solution and the equations
  const int n = nDistribSpecies;
  ASSERT_EQ(n, 77);
  ASSERT_TRUE(bDistributionWorkSpaceAllocated);
  const double plain = CalculateGlobalNormalEqSOSQ(ExperimentAmplitudes, GlobDistSolution);
  AcceptedVarianceRatio = 0.7f;
  bTikhonovRegularization = true;
  hb.clear();
  hb.setAutoAcknowledge(true);
  RecalculateInternallyContinuousDistribution(nullptr);
  hb.setAutoAcknowledge(false);
  for (const auto& e : hb.transcript()) ADD_FAILURE() << e.kind << ": " << e.text;
  const double* c = GlobDistSolution;
  MakeGlobalNormalEquations(ExperimentAmplitudes);
  const double ratio = CalculateGlobalNormalEqSOSQ(ExperimentAmplitudes, c) / plain;
  const double N = GlobalNPoints;
  const double target = AcceptableVarianceAltFlexPointsParams(AcceptedVarianceRatio, N, n);
  const double pest = 1 - FProbabilityAltFlexPointsParams(ratio, N, n);
  EXPECT_TRUE(std::fabs(ratio - target) < 2 * (target - 1) * 0.001 + 1e-6 ||
              std::fabs(pest - AcceptedVarianceRatio) < 0.02)
      << ratio << " " << target << " " << pest;
  // The constrained minimum of χ² + α·cᵀSc at the strength found.
  ASSERT_GT(TikhAlpha, 0.0);
  EXPECT_EQ(ExperimentAmplitudes[1], 1.0);
  double t = 0;
  EXPECT_LT(WorstOptimalityViolation(c, TikhAlpha, &t), 1e-8);
  EXPECT_NEAR(t, 1.0, 1e-4);
  double tot = 0, ts = 0;
  for (int k = 1; k <= n; ++k) tot += pDistributionArray[k], ts += pDistributionArray[k] * pSArray[k];
  EXPECT_NEAR(tot, 0.5, 0.005);
  EXPECT_NEAR(ts / tot, 4.5, 0.1);
}

// The minimum of D + cᵀNc − 2yᵀc + λ·Σ c_k ln(c_k/S) over c > 0 (the maximum-entropy objective
// of one experiment at amplitude 1, from the global normal equations) by Newton's method from a
// flat distribution: each step stops short of the bound (0.99 of the way) and is halved until the
// objective falls. Independent of the refinement's code.
std::vector<double> MaxEntMinimumByNewton(double lambda, double S) {
  const int n = nDistribSpecies;
  auto F = [&](const std::vector<double>& c) {
    double f = GlobalNormalEquationsSumSquareData;
    for (int k = 1; k <= n; ++k) {
      double nc = 0;
      for (int l = 1; l <= n; ++l) nc += ppGlobalNormalEquationsMatrix[k][l] * c[l];
      f += c[k] * (nc - 2 * pGlobalNormalEquationsInhomo[k] + lambda * std::log(c[k] / S));
    }
    return f;
  };
  std::vector<double> c(n + 1, S / n);
  for (int it = 0; it < 300; ++it) {
    std::vector<std::vector<double>> H(n, std::vector<double>(n));
    std::vector<double> minusg(n);
    for (int k = 1; k <= n; ++k) {
      double nc = 0;
      for (int l = 1; l <= n; ++l) {
        nc += ppGlobalNormalEquationsMatrix[k][l] * c[l];
        H[k - 1][l - 1] = 2 * ppGlobalNormalEquationsMatrix[k][l];
      }
      H[k - 1][k - 1] += lambda / c[k];
      minusg[k - 1] = -(2 * (nc - pGlobalNormalEquationsInhomo[k]) + lambda * (std::log(c[k] / S) + 1));
    }
    const std::vector<double> p = SolveDense(H, minusg);
    double decrement = 0, step = 1;
    for (int k = 1; k <= n; ++k) {
      decrement += minusg[k - 1] * p[k - 1];
      if (p[k - 1] < 0) step = std::min(step, 0.99 * c[k] / -p[k - 1]);
    }
    const double f0 = F(c);
    if (decrement < 1e-15 * f0) break;
    std::vector<double> trial(n + 1);
    for (;; step /= 2) {
      for (int k = 1; k <= n; ++k) trial[k] = c[k] + step * p[k - 1];
      if (F(trial) <= f0 || step < 1e-12) break;
    }
    c = trial;
  }
  return c;
}

// The refinement on the kernels of real runs where most nodes end at zero: a c(s) of 120 nodes
// and the s × f/f0 default grid (200 nodes), one species with noise. The plain run's refinement
// and a Tikhonov refinement at a fixed strength stop within a few steps (they took every step of
// their limit when each step settled one node at zero) at the constrained minimum: its
// optimality conditions hold, and the kit's regularised NNLS finds the same objective and
// distribution. A maximum-entropy refinement, which takes many steps, ends at the minimum that
// Newton's method finds.
TEST_F(GlobalDist2d, RefinementsEndAtTheirMinimumWithinAFewSteps) {
  auto x = Velocity(12, 140);
  SpeciesAt45SAndFrictionalRatio14(*x, 0.005);
  struct Case {
    const char* name;
    bool twoD;
    int n;
  };
  for (const Case& m : {Case{"c(s)", false, 120}, Case{"s x f/f0", true, 200}}) {
    SCOPED_TRACE(m.name);
    if (m.twoD) {
      bContinuousSDistribution = false;
      b2dDistSFFAnalysis = true;
    } else {
      Cs(1.0f, 10.0f, m.n);
    }
    RunKeepingTheEquations();
    const int n = nDistribSpecies;
    ASSERT_EQ(n, m.n);
    EXPECT_LE(MaxEntItercount, 10);
    std::vector<double> plain(GlobDistSolution, GlobDistSolution + n + 1);
    MakeGlobalNormalEquations(ExperimentAmplitudes);
    EXPECT_LT(WorstOptimalityViolation(plain.data(), 0), 1e-8);
    const double chiPlain = CalculateGlobalNormalEqSOSQ(ExperimentAmplitudes, plain.data());
    double sum = 0, cmax = 0, trace = 0;
    for (int k = 1; k <= n; ++k) {
      sum += plain[k];
      cmax = std::max(cmax, plain[k]);
      trace += ppGlobalNormalEquationsMatrix[k][k];
    }
    int zeros = 0;
    for (int k = 1; k <= n; ++k) zeros += plain[k] < 1e-6 * cmax;
    EXPECT_GT(zeros, n / 2);  // the case that needed a step per node

    // Tikhonov at a fixed strength from the plain minimum, against the kit's regularised NNLS.
    CalculateSecondDerivativeMatrix();
    TikhAlpha = 1e-3 * trace / n;
    std::vector<double> A(iMaxExp + 1, 1.0), c = plain;
    mrqgotoconstraint = true;
    mrqtolerance = mrqstandardtolerance;
    MarquardLevenbergSolveDist(A.data(), c.data());
    EXPECT_LE(MaxEntItercount, 10);
    MakeGlobalNormalEquations(A.data());
    double t = 0;
    EXPECT_LT(WorstOptimalityViolation(c.data(), TikhAlpha, &t), 1e-8);
    std::vector<double> B(iMaxExp + 1, 1.0), nnls(n + 1, 0.0);
    CalculateDistConstantC(B.data(), nnls.data(), TikhAlpha);
    for (int k = 1; k <= n; ++k) c[k] *= t;
    const double objective = TikhCalculateSOSQ(B.data(), nnls.data());
    EXPECT_NEAR(TikhCalculateSOSQ(B.data(), c.data()), objective, 1e-9 * objective);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(c[k], nnls[k], 1e-6 * cmax) << k;
    TikhAlpha = 0;

    // Maximum entropy at a strength worth about 2 % of χ², against Newton's method.
    const double lambda = 0.02 * chiPlain / sum;
    bMaxEntRegularization = true;
    MaxEntLambda = lambda;
    AverageSolution = sum / n;
    std::vector<double> Am(iMaxExp + 1, 1.0), cm = plain;
    SolveExpAmpandGlobDist(Am.data(), cm.data());
    MaxEntLambda = lambda;
    const double S = MaxEntSumSolution;
    const std::vector<double> newton = MaxEntMinimumByNewton(lambda, S);
    MakeGlobalNormalEquations(Am.data());
    WorstOptimalityViolation(cm.data(), 0, &t);  // back to the scale of the minimum
    auto maxent = [&](const std::vector<double>& v, double scale) {
      double f = GlobalNormalEquationsSumSquareData;
      for (int k = 1; k <= n; ++k) {
        double nc = 0;
        for (int l = 1; l <= n; ++l) nc += ppGlobalNormalEquationsMatrix[k][l] * v[l] * scale;
        f += v[k] * scale * (nc - 2 * pGlobalNormalEquationsInhomo[k] + lambda * std::log(v[k] * scale / S));
      }
      return f;
    };
    const double fNewton = maxent(newton, 1);
    EXPECT_NEAR(maxent(cm, t), fNewton, 1e-6 * fNewton);
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(cm[k] * t, newton[k], 1e-5 * cmax) << k;
    double moved = 0;  // the entropy term acted
    for (int k = 1; k <= n; ++k) moved = std::max(moved, std::fabs(newton[k] - plain[k]));
    EXPECT_GT(moved, 1e-2 * cmax);
    bMaxEntRegularization = false;
    MaxEntLambda = 0;
    FreeDistributionWorkSpace();
    FreeDistributionData();
    bContinuousSDistribution = b2dDistSFFAnalysis = false;
  }
}

// An M × f/f0 grid with f/f0 up to 30 (2 516 nodes, most of them boundaries three scans hardly
// tell apart) and the time- and radially-invariant noise fitted: near the plain minimum the
// nodes at zero have gradients of the size of their rounding, promising to lower χ² by some
// 1e-22 of itself. The refinement frees none of them. Freeing them, one pass of the step's walk
// each (passes costing the grid's size times the free set: minutes at 5 000 nodes), spread the
// distribution over 1 170 nodes where the data hold it at about 200, for no gain in χ²; from its
// own end the refinement frees nothing and stays where it is.
TEST_F(GlobalDist2d, RefinementFreesNoNodeOnTheRoundingOfItsGradient) {
  auto x = Velocity(3, 140);
  SpeciesAt45SAndFrictionalRatio14(*x, 0.005);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  b2dDistMFFAnalysis = true;
  bUse2grids2d = true;
  ff0maxCoarse2d = 30;
  RunKeepingTheEquations();
  const int n = nDistribSpecies;
  ASSERT_EQ(n, 2516);
  std::vector<double> plain(GlobDistSolution, GlobDistSolution + n + 1);
  const double cmax = *std::max_element(plain.begin() + 1, plain.end());
  const long carrying = std::count_if(plain.begin() + 1, plain.end(), [&](double v) { return v >= 1e-9 * cmax; });
  EXPECT_LT(carrying, 400);
  MakeGlobalNormalEquations(ExperimentAmplitudes);
  const double chiPlain = CalculateGlobalNormalEqSOSQ(ExperimentAmplitudes, plain.data());
  std::vector<double> B(iMaxExp + 1, 1.0), nnls(n + 1, 0.0);
  CalculateDistConstantC(B.data(), nnls.data(), 0);
  EXPECT_LE(chiPlain, CalculateGlobalNormalEqSOSQ(B.data(), nnls.data()) * (1 + 1e-9));

  std::vector<double> A(iMaxExp + 1, 1.0), c = plain;
  TikhAlpha = 0;
  mrqgotoconstraint = true;
  mrqtolerance = mrqstandardtolerance;
  DistSolveInnerSteps = 0;
  MarquardLevenbergSolveDist(A.data(), c.data());
  // Each step's walk reads the start's n components, then passes once to find nothing to free.
  EXPECT_LE(DistSolveInnerSteps, (MaxEntItercount + 2L) * (n + 2));
  MakeGlobalNormalEquations(A.data());
  EXPECT_LE(CalculateGlobalNormalEqSOSQ(A.data(), c.data()), chiPlain * (1 + 1e-12));
  for (int k = 1; k <= n; ++k) EXPECT_NEAR(c[k], plain[k], 1e-9 * cmax) << k;
  FreeDistributionWorkSpace();
  FreeDistributionData();
}

// The M × f/f0 grid up to f/f0 100 on three scans with the time- and radially-invariant noise
// fitted: nodes of M 1000 near f/f0 100 hardly move in the run, and what the noise offsets leave
// of their signals is the rounding of its single-precision values. Such a node is left out, as
// one the offsets take up whole; kept, it took an amount of 1e9 against an offset of −1e9, and
// the offset's single-precision rounding (±100) became the fitted curves (rmsd 45 where the
// noise is 0.005). The curves are those of the solution: their sum of squares over the fitted
// points is the normal equations' of the distribution.
TEST_F(GlobalDist2d, NodesTheNoiseOffsetsTakeUpToTheirRoundingGetNoAmount) {
  const double sigma = 0.005;
  auto x = Velocity(3, 140);
  SpeciesAt45SAndFrictionalRatio14(*x, sigma);
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  b2dDistMFFAnalysis = true;
  bUse2grids2d = true;
  ff0maxCoarse2d = 100;
  ff0incCoarse2d = 1;
  RunKeepingTheEquations();
  const int n = nDistribSpecies;
  ASSERT_EQ(n, 1768);
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += GlobDistSolution[k];
  // The species' loading is 0.5; nodes the data hardly tell from the offsets take some hundreds.
  EXPECT_LT(sum, 1e4);
  double ss = 0;
  long points = 0;
  for (int f = 1; f <= x->NFILES; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i) {
      if (x->ppRData[f][i] < x->FitLeftLim || x->ppRData[f][i] > x->FitRightLim) continue;
      const double d = x->ppAData[f][i] - x->ppAFit[f][i];
      ss += d * d;
      ++points;
    }
  EXPECT_LT(std::sqrt(ss / points), 1.2 * sigma);
  EXPECT_NEAR(ss, CalculateGlobalNormalEqSOSQ(ExperimentAmplitudes, GlobDistSolution), 1e-3 * ss);
  FreeDistributionWorkSpace();
  FreeDistributionData();
}

using GlobalDistTable = GlobalDistTest;

// The default s × f/f0 grid with the focus region: 25 s values by 8 f/f0 values; the Rh axis
// of the s × Rh grid: 14 values.
TEST_F(GlobalDistTable, DefaultTwoDimensionalGrids) {
  b2dDistSFFAnalysis = true;
  std::vector<float> s(201), ff(201);
  ASSERT_EQ(Calculate2dGrid(s.data(), nullptr, ff.data(), 200), 200);
  EXPECT_EQ(grid2dnx, 25);
  EXPECT_EQ(grid2dny, 8);
  const float sExpect[] = {1, 1.5, 2, 2.5, 3, 3.5, 3.7f, 3.9f, 4.1f, 4.3f, 4.5f, 4.7f, 4.9f,
                           5.1f, 5.3f, 5.5f, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10};
  const float fExpect[] = {1, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.8f, 2};
  for (int xi = 0; xi < 25; ++xi) EXPECT_NEAR(s[static_cast<size_t>(xi * 8 + 1)], sExpect[xi], 1e-4) << xi;
  for (int yi = 0; yi < 8; ++yi) EXPECT_NEAR(ff[static_cast<size_t>(yi + 1)], fExpect[yi], 1e-4) << yi;
  b2dDistSFFAnalysis = false;
  b2dDistSRAnalysis = true;
  std::vector<float> rh(500);
  const int n = Calculate2dGrid(nullptr, nullptr, rh.data(), 499);
  EXPECT_EQ(grid2dny, 14);
  EXPECT_EQ(n, 25 * 14);
  const float rExpect[] = {1, 8, 9, 10, 11, 12, 13, 18, 23, 28, 33, 38, 43, 48};
  for (int yi = 0; yi < 14; ++yi) EXPECT_NEAR(rh[static_cast<size_t>(yi + 1)], rExpect[yi], 1e-4);
  b2dDistSRAnalysis = false;
  EXPECT_EQ(Calculate2dGrid(nullptr, nullptr, nullptr, 0), 0);  // no two-dimensional mode
}

// The axes as they were built by accumulating the step in single precision, for the settings
// where that was sound: the grids built by index must keep their nodes.
std::vector<float> AccumulatedFocusAxis(float cmin, float cmax, float cinc, float fmin, float fmax, float finc) {
  const float eps = 1e-6f;
  std::vector<float> v;
  if (fmin - cinc + eps >= cmin || fmin - finc + eps <= cmin)
    for (float x = cmin; x <= fmin - cinc + eps; x += cinc) v.push_back(x);
  else
    v.push_back(cmin);
  for (float x = fmin; x <= fmax + eps; x += finc) v.push_back(x);
  const float w = fmax + cinc;
  if (cmax + eps >= w || w <= fmax + finc + eps)
    for (float x = w; x <= cmax + eps; x += cinc) v.push_back(x);
  else
    v.push_back(cmax);
  return v;
}
std::vector<float> AccumulatedRange(float mn, float mx, float inc, bool withEps) {
  int count = 0;
  for (float x = mn; x <= mx + (withEps ? 1e-6f : 0.0f); x += inc) ++count;
  std::vector<float> v;
  for (int m = 1; m <= count; ++m) v.push_back(mn + static_cast<float>(m - 1) * inc);
  return v;
}

// Every mode's grid at the start-up settings, with and without the coarse grid, has the nodes
// the single-precision accumulation gave (within a few units of the last place).
TEST_F(GlobalDistTable, DefaultGridsKeepTheirNodes) {
  GridSettingsScope keep;
  struct Mode {
    bool* flag;
    std::vector<float> x2, y2, x1, y1;  // with the coarse grid, and the focus alone
  } modes[] = {
      {&b2dDistSFFAnalysis, AccumulatedFocusAxis(1, 10, 0.5f, 3.5f, 5.5f, 0.2f),
       AccumulatedFocusAxis(1, 2, 0.2f, 1.2f, 1.6f, 0.1f), AccumulatedRange(3.5f, 5.5f, 0.2f, true),
       AccumulatedRange(1.2f, 1.6f, 0.1f, true)},
      {&b2dDistSRAnalysis, AccumulatedFocusAxis(1, 10, 0.5f, 3.5f, 5.5f, 0.2f),
       AccumulatedFocusAxis(1, 50, 5, 8, 13, 1), AccumulatedRange(3.5f, 5.5f, 0.2f, true),
       AccumulatedRange(8, 13, 1, true)},
      {&b2dDistMFFAnalysis, {}, AccumulatedFocusAxis(1, 2, 0.2f, 1.2f, 1.6f, 0.1f),
       AccumulatedRange(30000, 100000, 10000, true), AccumulatedRange(1.2f, 1.6f, 0.1f, false)},
  };
  // The M axis: the 10 coarse nodes, equally spaced in M^(2/3), below and above the focus.
  const std::vector<float> focusM = modes[2].x1;
  for (int k = 1; k <= 10; ++k) {
    const double a = std::pow(1000.0, 0.66666666), b = std::pow(1e6, 0.66666666);
    const float m = k == 1 ? 1000.0f : k == 10 ? 1e6f : static_cast<float>(std::pow(a + (b - a) * (k - 1) / 9, 1.5));
    if (m < 30000.0f - 1e-6f) modes[2].x2.push_back(m);
  }
  modes[2].x2.insert(modes[2].x2.end(), focusM.begin(), focusM.end());
  for (int k = 1; k <= 10; ++k) {
    const double a = std::pow(1000.0, 0.66666666), b = std::pow(1e6, 0.66666666);
    const float m = k == 1 ? 1000.0f : k == 10 ? 1e6f : static_cast<float>(std::pow(a + (b - a) * (k - 1) / 9, 1.5));
    if (m >= 100000.0f + 1e-6f) modes[2].x2.push_back(m);
  }
  for (Mode& m : modes) {
    for (bool two : {true, false}) {
      SCOPED_TRACE(std::to_string(m.flag - &b2dDistSFFAnalysis) + (two ? " with coarse grid" : " focus"));
      *m.flag = true;
      bUse2grids2d = two;
      const std::vector<float>& xs = two ? m.x2 : m.x1;
      const std::vector<float>& ys = two ? m.y2 : m.y1;
      const int n = Calculate2dGrid(nullptr, nullptr, nullptr, 0);
      ASSERT_EQ(grid2dnx, xs.size());
      ASSERT_EQ(grid2dny, ys.size());
      ASSERT_EQ(n, static_cast<int>(xs.size() * ys.size()));
      std::vector<float> x(n + 1), y(n + 1);
      Calculate2dGrid(x.data(), x.data(), y.data(), n);
      for (size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(x[i * ys.size() + 1], xs[i]) << i;
      for (size_t j = 0; j < ys.size(); ++j) EXPECT_FLOAT_EQ(y[j + 1], ys[j]) << j;
      *m.flag = false;
    }
  }
}

// A step so small that single precision no longer moves the value (3.5 + 1e-9 is 3.5), or a
// coarse M count beyond an int: the grid is refused at once, naming the setting, and makes no
// node; each axis counts its nodes by index and stops at the bound.
TEST_F(GlobalDistTable, GridsBeyondTheNodeBoundAreRefusedNamingTheSetting) {
  GridSettingsScope keep;
  struct Case {
    bool* mode;
    float* setting;
    float value;
    bool two;
    const char* named;
  } cases[] = {
      {&b2dDistSFFAnalysis, &Sinc2dfocus, 1e-9f, true, "s increment of 1e-09 gives more than 10000"},
      {&b2dDistSFFAnalysis, &Sinc2dfocus, 1e-9f, false, "s increment of 1e-09 gives more than 10000"},
      {&b2dDistSFFAnalysis, &ff0incCoarse2d, 1e-9f, true, "ff0 increment (coarse) of 1e-09"},
      {&b2dDistSRAnalysis, &Rinc2dfocus, 0.0f, true, "R increment: a grid step of 0"},
      {&b2dDistMFFAnalysis, &Minc2dfocus, 1e-9f, false, "M increment of 1e-09"},
      {&b2dDistMFFAnalysis, &MngridCoarse2d, 2147483648.0f, true, "M resolution: 2147483648 nodes"},
      {&b2dDistMFFAnalysis, &MngridCoarse2d, 1.0f, true, "from 2 to 10000"},
      {&b2dDistSFFAnalysis, &Sinc2dfocus, 0.0003f, false, "the grid would have 6667 x 5 = 33335 nodes"},
      {&b2dDistSFFAnalysis, &Smax2dfocus, 1.0f, false, "the s axis has no node: its s min lies above its s max"},
      // A range too wide for its step names the range's ends as typed, not the step alone.
      {&b2dDistSFFAnalysis, &Smax2dfocus, 1e30f, false, "to s max 1e+30"},
      {&b2dDistSRAnalysis, &RmaxCoarse2d, 1e30f, true, "to R max (coarse) 1e+30"},
      {&b2dDistMFFAnalysis, &Mmin2dfocus, -1e30f, false, "from M min -1e+30 to M max"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const float was = *c.setting;
    *c.mode = true;
    bUse2grids2d = c.two;
    *c.setting = c.value;
    const std::string why = TwoDGridFault(TwoDAxisSettings(false), TwoDAxisSettings(true), bUse2grids2d);
    EXPECT_NE(why.find(c.named), std::string::npos) << why;
    EXPECT_EQ(Calculate2dGrid(nullptr, nullptr, nullptr, 0), 0);
    *c.setting = was;
    *c.mode = false;
  }
  // The largest grid taken: 10000 nodes.
  b2dDistSFFAnalysis = true;
  bUse2grids2d = false;
  Smin2dfocus = 1, Smax2dfocus = 1000, Sinc2dfocus = 1, ff0min2dfocus = 1, ff0max2dfocus = 10, ff0inc2dfocus = 1;
  long long nodes = 0;
  EXPECT_EQ(TwoDGridFault(TwoDAxisSettings(false), TwoDAxisSettings(true), false, &nodes), "");
  EXPECT_EQ(nodes, 10000);
  b2dDistSFFAnalysis = false;
}

// Global Run with a grid, a resolution or a memory it cannot have: said once, nothing run, the
// distribution held and the settings stay; a fit trial stops its fit there.
TEST_F(GlobalDistTable, RunsThatCannotBeHeldAreRefusedAndKeepTheSession) {
  GridSettingsScope keep;
  auto x = Velocity(4, 40);
  MakeData(*x, {{3.0, 0.5}}, 0.001);
  auto& hb = plat::headless::defaultBackend();
  Cs(1.0f, 6.0f, 11);
  RunGlobalContinuousSDistribution(nullptr);
  ASSERT_EQ(nDistribSpecies, 11);
  const float held = pSArray[11];
  struct Case {
    const char* what;
    std::function<void()> set;
    const char* message;
  } cases[] = {
      {"c(s) of 0 nodes", [] { nDistribSpecies = 0; }, "the c(s) resolution of 0 nodes"},
      {"c(s) of 1e9 nodes", [] { nDistribSpecies = 1000000000; }, "from 1 to 10000"},
      {"s x f/f0 step 1e-9",
       [] {
         bContinuousSDistribution = false;
         b2dDistSFFAnalysis = true;
         Sinc2dfocus = 1e-9f;
       },
       "the two-dimensional grid cannot be made: s increment of 1e-09"},
      {"memory of 4 kB",
       [] { DistributionMemoryProbe = [] { return static_cast<std::uint64_t>(4096); }; },
       "a distribution of 11 nodes needs about"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cs(1.0f, 6.0f, 11);
    c.set();
    const int n = nDistribSpecies;
    hb.expectMessageBox(c.message, plat::IDOK);
    RunGlobalContinuousSDistribution(nullptr);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    EXPECT_EQ(nDistribSpecies, n);
    ASSERT_TRUE(bDistributionDataAllocated);
    EXPECT_EQ(pSArray[11], held);
    DistributionMemoryProbe = &plat::UsableMemoryBytes;
    b2dDistSFFAnalysis = false;
  }
  // The memory refusal names the most nodes that fit. Refused in the trials of a fit (the
  // run as the fit's objective makes it), it ends the fit saying where and why, once: no key
  // stopped it.
  DistributionMemoryProbe = [] { return static_cast<std::uint64_t>(64) << 20; };
  Cs(1.0f, 6.0f, 5000);
  hb.expectMessageBox("nodes fit", plat::IDOK);
  struct CsTrials : FitProblem {
    float ff0[2] = {0, 1.3f};
    int Count() override { return 1; }
    void Pack(int, float* v) override { v[1] = ff0[1]; }
    void Unpack(float* v) override { ff0[1] = v[1]; }
    void Randomize(int npoints, float** pp) override {
      for (int i = 2; i <= npoints; ++i) pp[i][1] = pp[1][1] * 1.1f;
    }
    float Evaluate(float* v, ZEZIWindow*) override {
      Unpack(v);
      bInContiSimplexSim = bInOptimization;
      RunGlobalContinuousSDistribution(nullptr);
      bInContiSimplexSim = false;
      return 1.0f;
    }
  } trials;
  const bool ml = bMarquardLevenbergMin, sa = bSimAnnealMin;
  bMarquardLevenbergMin = bSimAnnealMin = false;
  OptimizeProblem(trials, nullptr);
  bMarquardLevenbergMin = ml, bSimAnnealMin = sa;
  EXPECT_FALSE(LastFitInterrupted());
  EXPECT_NE(LastFitEnding().Text().find("stopped: the model could not be computed at p1 = 1."), std::string::npos)
      << LastFitEnding().Text();
  EXPECT_NE(LastFitEnding().Text().find("nodes fit): not converged"), std::string::npos) << LastFitEnding().Text();
  JUMPOUT = false;
  BKBINTERRUPT = false;
  DistributionMemoryProbe = &plat::UsableMemoryBytes;
  int refusals = 0;
  for (const auto& e : hb.transcript())
    if (e.kind == "messagebox" && e.text.find("5000 nodes") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1) << "said once, at the end of the fit";
  const std::string said = hb.transcript().back().text;
  const int most = std::atoi(said.c_str() + said.rfind("at most ") + 8);
  EXPECT_GT(most, 100);
  EXPECT_LT(most, 5000);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
}

// A grid file without a node (an empty one too), or with more than a distribution holds, is
// said when the run counts its nodes.
TEST_F(GlobalDistTable, GridFilesWithoutNodesOrWithTooManyAreSaid) {
  const std::string keepGrid = GRIDFILE2D;
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s",
                (std::filesystem::temp_directory_path() / "talvorn_grid_count.2ddat").string().c_str());
  b2dDistSFFAnalysis = true;
  auto& hb = plat::headless::defaultBackend();
  { std::ofstream empty(GRIDFILE2D); }
  hb.expectMessageBox("talvorn_grid_count.2ddat is empty: no grid read", plat::IDOK);
  EXPECT_EQ(Read2dGridFromFile(nullptr, nullptr, nullptr, 0), 0);
  { std::ofstream(GRIDFILE2D) << "1 1 2 5 0 0\n"; }
  hb.expectMessageBox("line 1: no node line follows the header", plat::IDOK);
  EXPECT_EQ(Read2dGridFromFile(nullptr, nullptr, nullptr, 0), 0);
  {
    std::ofstream f(GRIDFILE2D);
    f << "100 101 2 5 0 0\n";
    for (int k = 0; k < 10100; ++k) f << plat::CFormat("1e5 %.3f 4e-7 3e-9 1.2 0\n", 1 + 0.001 * k);
  }
  hb.expectMessageBox("line 10002: more than 10000 nodes", plat::IDOK);
  EXPECT_EQ(Read2dGridFromFile(nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  std::filesystem::remove(GRIDFILE2D);
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", keepGrid.c_str());
}

// The c(s) and discrete runs show a curve, the two-dimensional plot types a colour plot: the
// 2-D mark size is asked only over the latter.
TEST_F(GlobalDistTable, OnlyTwoDimensionalPlotTypesShowAColourPlot) {
  auto x = Velocity(3, 20);
  Cs(1.0f, 6.0f, 11);
  const DISTRIBUTIONPLOTTYPE keep = DistributionPlotType;
  const bool keepSFF = b2dDistSFFAnalysis;
  // A two-dimensional view is drawn only of a two-dimensional distribution.
  for (const bool sff : {false, true}) {
    b2dDistSFFAnalysis = sff;
    for (DISTRIBUTIONPLOTTYPE t : {S_DISTRIB, MASS_DISTRIB, S_FF_2dDISTRIBUTION, M_Rh_2dDISTRIBUTION}) {
      DistributionPlotType = t;
      ASSERT_TRUE(AllocateDistributionData());
      EXPECT_EQ(TwoDDistributionPlotShown(), sff && t == S_FF_2dDISTRIBUTION) << t << " sff " << sff;
    }
  }
  FreeDistributionData();
  EXPECT_FALSE(TwoDDistributionPlotShown());
  DistributionPlotType = keep;
  b2dDistSFFAnalysis = keepSFF;
}

// c(s) with one node is the single species at Smin.
TEST_F(GlobalDistTable, OneNodeIsSmin) {
  auto x = Velocity(3, 20);
  Cs(2.0f, 9.0f, 1);
  ASSERT_TRUE(AllocateDistributionData());
  MakeParameterDistributionTable();
  EXPECT_EQ(pSArray[1], 2.0f);
}

// The results file of an s × f/f0 table read back as grid file gives its nodes; a header-only
// grid file has none.
TEST_F(GlobalDistTable, ResultsFileReadBackAsGridFile) {
  auto x = Velocity(3, 20);
  b2dDistSFFAnalysis = true;
  bUse2grids2d = false;  // focus only: 11 × 5
  nDistribSpecies = Calculate2dGrid(nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(nDistribSpecies, 55);
  ASSERT_TRUE(AllocateDistributionData());
  MakeParameterDistributionTable();
  for (int k = 1; k <= nDistribSpecies; ++k) pDistributionArray[k] = 0.01f * k;
  const std::string keepGrid = GRIDFILE2D;
  Write2dResultsToFile();
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", RESULTSFILE2D);
  std::vector<float> s(56), ff(56);
  EXPECT_EQ(Read2dGridFromFile(s.data(), nullptr, ff.data(), 55), 55);
  for (int k = 1; k <= 55; ++k) {
    EXPECT_NEAR(s[static_cast<size_t>(k)], pSArray[k], 1e-5f * pSArray[k]);
    EXPECT_NEAR(ff[static_cast<size_t>(k)], pFF0Array[k], 1e-5f);
  }
  EXPECT_EQ(grid2dnx, 11);
  EXPECT_EQ(grid2dny, 5);
  { std::ofstream(GRIDFILE2D) << "1 1 2 5 0\n"; }
  EXPECT_EQ(Read2dGridFromFile(s.data(), nullptr, ff.data(), 55), 0);
  // A node that is not a number, or dimensions no grid can have: refused whole, with the line.
  auto& hb = plat::headless::defaultBackend();
  for (const char* text : {"2 1 2 5 0\n1 2 3 4 1.2 0\n1 nan 3 4 1.3 0\n", "1e30 1 2 5 0\n1 2 3 4 1.2 0\n"}) {
    { std::ofstream(GRIDFILE2D) << text; }
    hb.expectMessageBox("no grid read", plat::IDOK);
    EXPECT_EQ(Read2dGridFromFile(s.data(), nullptr, ff.data(), 55), 0) << text;
    EXPECT_EQ(hb.pendingAnswers(), 0u);
  }
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", keepGrid.c_str());
}

// A grid file whose node lines disagree with its header is taken by its lines and says so; a
// node line with text after its six numbers, or a decimal comma, is refused.
TEST_F(GlobalDistTable, GridFileLinesAgainstItsHeader) {
  const std::string keepGrid = GRIDFILE2D;
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", (std::filesystem::temp_directory_path() /
                                                     "talvorn_grid_header.2ddat").string().c_str());
  b2dDistSFFAnalysis = true;
  auto& hb = plat::headless::defaultBackend();
  // Node k: s = 2 + k, f/f0 1.2; nodes(n) the first n of them.
  const auto node = [](int k, const char* ff0 = "1.2") { return plat::CFormat("1e5 %d 4e-7 3e-9 %s 0\n", 2 + k, ff0); };
  const auto nodes = [&](int n) {
    std::string t;
    for (int k = 1; k <= n; ++k) t += node(k);
    return t;
  };
  struct Case {
    std::string text;
    int nodes;            // returned
    const char* message;  // expected, or empty for none
    float s1 = 3.0f;      // the first node's s, where taken
  } cases[] = {
      {"2 2 2 5 0 0\n" + nodes(4), 4, ""},
      {"2 2 2 5 0 0\n" + nodes(6), 6, "but 6 node lines follow"},
      {"2 2 2 5 0 0\n" + nodes(2), 2, "but 2 node lines follow"},
      {"2 2 2 5 1 0\n" + nodes(5), 5, ""},  // one node off the grid
      // A node written twice is one node: the repeat is left out, naming its line and the line it
      // repeats (a 2 x 2 grid of five lines with one repeat is the grid); another f/f0 at the same
      // s is another node.
      {"2 2 2 5 0 0\n" + nodes(4) + node(2), 4, "talvorn_grid_header.2ddat: line 6 repeats the node of "
                                                "line 3: the repeat was left out"},
      {"2 2 2 5 0 0\n" + nodes(2) + node(1) + node(2) + node(3), 3,
       "line 4 repeats the node of line 2, and 1 more line repeats an earlier node: the repeats were left out; "
       "the header gives 2 x 2 grid nodes and 0 others, but 3 distinct node lines follow"},
      {"2 2 2 5 0 0\n" + nodes(2) + node(1, "1.5") + node(2, "1.5"), 4, ""},
      {"1 1 2 5 0 0\n1 2 3 4 1.5 0 junk 7\n", 0, "line 2: \"junk\" is not a number"},
      {"1 1 2 5 0 0\n1 2 3 4 1.5 0 7\n", 0, "line 2: a node needs six numbers, the line holds 7"},
      {"1 1 2 5 0 0\n1 2 3 4 1,5 0\n", 0, "line 2: \"1,5\" is not a number (decimal comma?)"},
      {"1 1 2 5 0 0\n1 2 3 4 1.5 0junk\n", 0, "line 2: \"0junk\""},
      // A node is a species only with an f/f0 its dialog field takes: 1 (a sphere) to 100.
      {"1 1 2 5 0 0\n1e5 3 4e-7 3e-9 0 0\n", 0, "line 2: f/f0: 0 must be from 1 to 100"},
      {"1 1 2 5 0 0\n1e5 3 4e-7 3e-9 1 0\n", 1, ""},
      {"1 1 2 5 0 0\n1e5 3 4e-7 3e-9 100 0\n", 1, ""},
      {"1 1 2 5 0 0\n1e5 3 4e-7 3e-9 100.5 0\n", 0, "line 2: f/f0: 100.5 must be from 1 to 100"},
      // Its s lies where a typed s does: flotation down to -1e5 S.
      {"1 1 2 5 0 0\n1e5 1e30 4e-7 3e-9 1.2 0\n", 0, "line 2: s: 1e+30 must be"},
      {"1 1 2 5 0 0\n1e5 -1e5 4e-7 3e-9 1.2 0\n", 1, "", -1e5f},
  };
  std::vector<float> s(8, -1.0f), ff(8, -1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    { std::ofstream(GRIDFILE2D) << c.text; }
    if (*c.message) hb.expectMessageBox(c.message, plat::IDOK);
    EXPECT_EQ(Read2dGridFromFile(s.data(), nullptr, ff.data(), 7), c.nodes);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    // A refusal is said on every read; the count alone does not repeat the warning.
    if (*c.message && c.nodes == 0) hb.expectMessageBox(c.message, plat::IDOK);
    EXPECT_EQ(Read2dGridFromFile(nullptr, nullptr, nullptr, 0), c.nodes);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    if (c.nodes > 0) {
      EXPECT_FLOAT_EQ(s[1], c.s1);
    }
  }
  std::filesystem::remove(GRIDFILE2D);
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", keepGrid.c_str());
}

// The outside optimiser's answer must hold exactly one number per node and per experiment,
// each a number as a whole: "0,5" once read as 0 and five numbers for three nodes were cut.
TEST_F(GlobalDistTable, ExchangeFileNumbersAreCheckedAndCounted) {
  const auto dir = std::filesystem::temp_directory_path();
  std::snprintf(EXTERNALCONCSFILE, sizeof EXTERNALCONCSFILE, "%s", (dir / "talvorn_x_concs.mat").string().c_str());
  std::snprintf(EXTERNALAMPSFILE, sizeof EXTERNALAMPSFILE, "%s", (dir / "talvorn_x_amps.mat").string().c_str());
  const int keepN = nDistribSpecies, keepE = iMappedMaxExp;
  nDistribSpecies = 3;
  iMappedMaxExp = 1;
  { std::ofstream(EXTERNALAMPSFILE) << "2.5\n"; }
  auto& hb = plat::headless::defaultBackend();
  struct Case {
    const char* concs;
    const char* message;  // empty: imported
  } cases[] = {
      {"0.1\r\n0.2 0.3\n", ""},
      {"0.1\n0,5\n0.3\n", "line 2: \"0,5\" is not a number (decimal comma?)"},
      {"0.1\n0.2\n0.3\n0.4\n0.5\n", "nothing imported\nthe file holds 5"},
      {"0.1\n0.2\n", "nothing imported\nthe file holds 2"},
      {"0.1\n0.2\n0.3x\n", "line 3: \"0.3x\""},
      {"0.1\n1e300\n0.3\n", "line 2: 1e+300 is out of range (beyond what the table holds)"},
      {"0.1\n0.2\n0.3", "line 3 has no line end (the file may have been cut)"},
      {"0.1\n0.2\n0.3\n  ", ""},
      // Amounts of signal: none below 0 beyond the round-off of an outside solver, none beyond
      // any signal.
      {"0.1\n1e30\n0.3\n", "line 2: node 2: 1e+30 must be from 0 to 1e+12"},
      {"0.1\n-0.05\n0.3\n", "line 2: node 2: -0.05 must be from 0 to 1e+12"},
      {"0.1\n-1e-9\n0.3\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.concs);
    { std::ofstream(EXTERNALCONCSFILE) << c.concs; }
    std::vector<double> dist(4, 7.0), amps(2, 7.0);
    if (*c.message) hb.expectMessageBox(c.message, plat::IDOK);
    EXPECT_EQ(ImportResults(amps.data(), dist.data()), !*c.message);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    EXPECT_EQ(dist[3], *c.message ? 7.0 : 0.3);
    EXPECT_GE(dist[2], 0.0);
    EXPECT_EQ(amps[1], *c.message ? 7.0 : 2.5);
  }
  nDistribSpecies = keepN;
  iMappedMaxExp = keepE;
  std::filesystem::remove(EXTERNALCONCSFILE);
  std::filesystem::remove(EXTERNALAMPSFILE);
  EXTERNALCONCSFILE[0] = EXTERNALAMPSFILE[0] = '\0';
}

// Export of the normal equations and the distribution, files written as an outside optimiser
// would, import: that distribution and those amplitudes. A file cut short changes nothing.
TEST_F(GlobalDistTable, ExchangeFilesRoundTrip) {
  auto x = Velocity(10, 120);
  MakeData(*x, {{3.0, 0.5}}, 0.001);
  Cs(1.0f, 6.0f, 11);
  RunKeepingTheEquations();
  if (HasFatalFailure()) return;
  auto& hb = plat::headless::defaultBackend();
  // The communication file and one experiment's normal equations as written.
  std::ifstream comm(EXTERNALCOMMFILE);
  int E = 0, n = 0;
  long npts = 0;
  comm >> E >> n >> npts;
  EXPECT_EQ(E, 1);
  EXPECT_EQ(n, 11);
  std::string specs, eq1;
  comm >> specs >> eq1;
  std::ifstream eq(eq1);
  double D = 0;
  eq >> D;
  EXPECT_NEAR(D, x->NormalEquationSumSquareData, 1e-6 * D);
  double b1 = 0;
  eq >> b1;
  EXPECT_NEAR(b1, x->pNormalEquationsInhomo[1], 1e-6 * std::fabs(b1) + 1e-12);
  // The outside optimiser's answer: a single species at node 5 of amount 0.45.
  {
    std::ofstream c(EXTERNALCONCSFILE);
    for (int k = 1; k <= 11; ++k) c << (k == 5 ? 0.45 : 0.0) << "\n";
    std::ofstream a(EXTERNALAMPSFILE);
    a << 1.0 << "\n";
  }
  ReImportGlobalContinuousDistribution(nullptr);
  EXPECT_FLOAT_EQ(pDistributionArray[5], 0.45f);
  EXPECT_FLOAT_EQ(pDistributionArray[4], 0.0f);
  { std::ofstream c(EXTERNALCONCSFILE); c << "0.1\n0.2\nbad\n"; }
  hb.expectMessageBox("could not read", plat::IDOK);
  ReImportGlobalContinuousDistribution(nullptr);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_FLOAT_EQ(pDistributionArray[5], 0.45f);  // nothing half applied
  // Re-solve internally from the kept work space: the plain solution again.
  RecalculateInternallyContinuousDistribution(nullptr);
  EXPECT_NEAR(pDistributionArray[5], 0.5, 0.01);
}

}  // namespace
