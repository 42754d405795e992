// Global Fit of reacting velocity data end to end: A + B experiments simulated by the reacting
// evaluation with known constant and s of the complex, written with Gaussian noise by the scan
// writer and loaded as a user would, then fitted through the window's Global Fit.
// The three-experiment fit on the default grid is run by hand with
// --gtest_also_run_disabled_tests --gtest_filter='ReactingGlobalFit.*'.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <random>
#include <tuple>

#include "evaluation/svkinetix.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "experiments/xpcollection.h"
#include "experiments/xpresulttext.h"
#include "kinetics/sedkinetix.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/lammsettings.h"
#include "velocityfit_fixture.h"
#include "heterofit_fixture.h"
#include "testseed.h"

namespace {

// How far two runs' scans lie apart, in chi-square units of a noise of 0.005.
double ScanMove(const std::vector<float>& a, const std::vector<float>& b) {
  double c = 0;
  for (size_t i = 0; i < a.size(); ++i) c += std::pow((a[i] - b[i]) / 0.005, 2);
  return c;
}

class ReactingGlobalFit : public HeteroFitTest {
 protected:
  // nexp A + B experiments (3 and 6, 6 and 6, 10 and 5 µM) at log K 6 and log koff -3 on
  // scans 900 s apart, saved without noise (or with Gaussian noise of sigma) and loaded as the
  // data (weighted with sigma).
  void MakeSlowKineticsData(int nexp, bool noisy = false) {
    SelectHeteroAssociation();
    logHetKa = 6.0f, logHetkoff = -3.0f, SHetAB = 6.5f;
    const float loadA[] = {3e-6f, 6e-6f, 10e-6f}, loadB[] = {6e-6f, 6e-6f, 5e-6f};
    const std::vector<double> times = Times(6, 900, 900);
    std::vector<std::unique_ptr<CExperiment>> grids;
    for (int i = 0; i < nexp; ++i) {
      grids.push_back(Load(SEDVELOCITY, times, 98, 6.21f, 0.01f));
      Optics(*grids.back(), loadA[i], loadB[i]);
      grids.back()->Meniscus = 6.2f, grids.back()->Bottom = 7.2f;
      Slot(*grids.back(), i + 1);
    }
    CheckXpTypes();
    iNUMBEROFLAMMTHREADS = 1;
    RunMultiThreadSVKinetix(&W());
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, sigma);
    for (int i = 0; i < nexp; ++i) {
      CExperiment& g = *grids[i];
      xs_.push_back(WriteAndLoad(g, times, "ab" + std::to_string(i) + "_",
                                 [&](int k, int j) { return g.ppAFit[k][j] + (noisy ? noise(gen) : 0.0f); }));
      Optics(*xs_.back(), loadA[i], loadB[i]);
      xs_.back()->ExperimentalNoise = sigma;
    }
    for (int i = 0; i < nexp; ++i) Slot(*xs_[i], i + 1);
    CheckXpTypes();
  }
  // A + B + B (two sites on B, log K 6, s 6.5 and 7.8 S, the ABB rate twice the AB rate) at
  // log koff `logkoff`; one cell (3 and 6 µM) of `nscans` scans 600 s apart of `npts` points from
  // 6.21 to 7.18 cm as grid_. The ABB entries are put back by the returned guard.
  std::shared_ptr<void> TwoSiteBindingCell(float logkoff, int nscans, int npts) {
    W();
    bNonInteract = bSpeciesAnalysis = bHetABC = false;
    bHetABC2Site = true;
    bAutoVaryConc = bRampOmega = false;
    bSedEqMassConservation = true;
    const float keep[] = {SHetABB, logKa2Ka1ratio, logHetkoff2};
    const int vary[] = {VarySHetABB, VarylogKa2Ka1ratio, VarylogHetkoff2};
    logHetKa = 6, logHetkoff = logkoff, SHetAB = 6.5f;
    SHetABB = 7.8f, logKa2Ka1ratio = -0.60206f, logHetkoff2 = 0.30103f;
    grid_ = Load(SEDVELOCITY, Times(nscans, 600, 600), npts, 6.21f, 0.97f / (npts - 1));
    grid_->Meniscus = 6.2f, grid_->Bottom = 7.2f;
    Optics(*grid_, 3e-6f, 6e-6f);
    Slot(*grid_, 1);
    CheckXpTypes();
    iNUMBEROFLAMMTHREADS = 1;
    return std::shared_ptr<void>(nullptr, [=](void*) {
      bHetABC2Site = false;
      SHetABB = keep[0], logKa2Ka1ratio = keep[1], logHetkoff2 = keep[2];
      VarySHetABB = vary[0], VarylogKa2Ka1ratio = vary[1], VarylogHetkoff2 = vary[2];
    });
  }
  // A + B + B as TwoSiteBindingCell gives, in two cells (3 and 6, 10 and 5 µM) of four scans
  // 900 s apart of 60 points, on nodes grid points; returns the scans of a Global Run at log
  // koff `logkoff`, all cells' scans in one vector.
  std::function<std::vector<float>(float)> TwoSiteBindingTwoCells(int nodes, std::shared_ptr<void>* restore) {
    *restore = TwoSiteBindingCell(0, 4, 60);
    nGridSize = nodes;
    const std::vector<double> times = Times(4, 900, 900);
    const float loadA[] = {3e-6f, 10e-6f}, loadB[] = {6e-6f, 5e-6f};
    auto cells = std::make_shared<std::vector<std::unique_ptr<CExperiment>>>();
    for (int i = 0; i < 2; ++i) {
      cells->push_back(Load(SEDVELOCITY, times, 60, 6.21f, 0.97f / 59));
      Optics(*cells->back(), loadA[i], loadB[i]);
      cells->back()->Meniscus = 6.2f, cells->back()->Bottom = 7.2f;
      Slot(*cells->back(), i + 1);
    }
    CheckXpTypes();
    return [this, cells](float logkoff) {
      logHetkoff = logkoff;
      RunMultiThreadSVKinetix(&W());
      std::vector<float> v;
      for (auto& x : *cells)
        for (int k = 1; k <= x->NFILES; ++k) v.insert(v.end(), x->ppAFit[k] + 1, x->ppAFit[k] + x->NDAT[k] + 1);
      return v;
    };
  }
  // Chi-square of the loaded data against a Global Run at the present parameters.
  double ChiSquare() {
    RunMultiThreadSVKinetix(&W());
    double c = 0;
    for (auto& x : xs_)
      for (int k = 1; k <= x->NFILES; ++k)
        for (int i = 1; i <= x->NDAT[k]; ++i) {
          const double r = (x->ppAData[k][i] - x->ppAFit[k][i]) / sigma;
          c += r * r;
        }
    return c;
  }
  // nexp A + B experiments (A at 1, 2 and 4 µM, B at 2 µM; log K 6, koff 0.01/s, s of AB 6.5 S)
  // simulated on two worker threads with `nscans` scans 600 s apart of `npts` points, written
  // with noise and loaded; Global Fit from log K 5.4 and s 7.8 (10 % and 20 % off) comes back
  // within three covariance errors of the truth (one standard deviation each; three leave room
  // for the one fixed noise pattern) and to a reduced chi-square of 1.
  void FitsBackTheConstantAndTheComplexSedimentation(int nexp, int nscans, int npts) {
    SelectHeteroAssociation();
    const float trueK = 6.0f, trueS = 6.5f;
    logHetKa = trueK, logHetkoff = -2, SHetAB = trueS;
    const std::vector<double> times = Times(nscans, 900, 600);
    const float loadA[] = {1e-6f, 2e-6f, 4e-6f};
    std::vector<std::unique_ptr<CExperiment>> grids;
    for (int i = 0; i < nexp; ++i) {
      grids.push_back(Load(SEDVELOCITY, times, npts, 6.0f, 1.0f / npts));
      Optics(*grids.back(), loadA[i], 2e-6f);
      Slot(*grids.back(), i + 1);
    }
    CheckXpTypes();
    ASSERT_TRUE(CanRunMultiThreadSVKinetix());
    iNUMBEROFLAMMTHREADS = 2;
    RunMultiThreadSVKinetix(&W());
    std::mt19937 gen(11);
    std::normal_distribution<float> noise(0.0f, sigma);
    for (int i = 0; i < nexp; ++i) {
      CExperiment& g = *grids[i];
      ASSERT_GT(g.ppAFit[g.NFILES][npts - npts / 15], 0.1f);  // the plateau
      xs_.push_back(WriteAndLoad(g, times, "ab" + std::to_string(i) + "_",
                                 [&](int k, int j) { return g.ppAFit[k][j] + noise(gen); }));
      Optics(*xs_.back(), loadA[i], 2e-6f);
      xs_.back()->ExperimentalNoise = sigma;
    }
    for (int i = 0; i < nexp; ++i) Slot(*xs_[i], i + 1);
    CheckXpTypes();
    logHetKa = 5.4f, SHetAB = 7.8f;
    VarylogHetKa = VarySHetAB = 1;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    FITTOL = 0.0005f;
    W().CmFitStart();
    EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.15);
    std::string report;
    ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
    const auto err = ReportedErrors(report);
    for (const auto& [label, value, truth] :
         {std::tuple<const char*, float, float>{"log10(KAB)", logHetKa, trueK}, {"sAB", SHetAB, trueS}}) {
      const auto e = err.find(label);
      ASSERT_NE(e, err.end()) << label << " not reported\n" << report;
      ASSERT_GT(e->second, 0) << report;
      EXPECT_NEAR(value, truth, 3 * e->second) << label << "\n" << report;
    }
    iNUMBEROFLAMMTHREADS = 1;
  }
};

// The long form: three experiments of ten scans of 150 points on the default grid, about 40 s
// on one core, run by hand.
TEST_F(ReactingGlobalFit, DISABLED_RecoversTheConstantAndTheComplexSedimentation) {
  FitsBackTheConstantAndTheComplexSedimentation(3, 10, 150);
}

// The short form: two experiments of six scans of 80 points on a finite-element grid of 300.
TEST_F(ReactingGlobalFit, FitsTheConstantAndTheComplexSedimentationOnWorkerThreads) {
  nGridSize = 300;
  FitsBackTheConstantAndTheComplexSedimentation(2, 6, 80);
}

// One experiment whose scans carry a constant offset, with the baseline solved at every step of
// the fit: started at the true constant the fit stays there, and from 20 % off it comes back
// within its reported error.
TEST_F(ReactingGlobalFit, BaselineOffsetIsSolvedInsideTheFit) {
  const float trueK = 6.0f, offset = 0.3f;
  CExperiment* x = OffsetExperiment(offset);
  ASSERT_TRUE(x);
  VarylogHetKa = 1;
  VarySHetAB = 0;
  FITTOL = 0.001f;
  bMarquardLevenbergMin = true;
  for (const float start : {trueK, 0.8f * trueK}) {
    SCOPED_TRACE(start);
    logHetKa = start;
    W().CmFitStart();
    EXPECT_NEAR(x->xBaseline, offset, 3 * sigma);
    EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.15);
    std::string report;
    ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
    const auto err = ReportedErrors(report);
    ASSERT_EQ(err.size(), 1u) << report;
    const double e = err.begin()->second;
    ASSERT_GT(e, 0) << report;
    EXPECT_NEAR(logHetKa, trueK, 3 * e) << report;
  }
}

// Started 20 % off, Marquardt-Levenberg comes back to the constant and the off-rate that made
// the data, and the covariance error of the off-rate is the half-width of chi-square's own
// curvature (Δχ² = 1, measured here by evaluating chi-square around the minimum with the
// constant held). Steps of the reacting solver that changed with the parameters once made
// chi-square jagged at the scale of the fit's derivative steps: the fit stopped 0.01 short
// with an error eight times too small.
TEST_F(ReactingGlobalFit, SlowKineticsComeBackWithTheirChiSquareCurvature) {
  sigma = 0.005f;
  nGridSize = 300;
  MakeSlowKineticsData(2);
  logHetKa = 4.8f, logHetkoff = -3.6f;
  VarylogHetKa = VarylogHetkoff = 1;
  VarySHetAB = 0;
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  bMarquardLevenbergMin = true;
  W().CmFitStart();
  EXPECT_NEAR(logHetKa, 6.0, 0.01);
  EXPECT_NEAR(logHetkoff, -3.0, 0.01);
  std::string report;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
  const auto err = ReportedErrors(report);
  ASSERT_EQ(err.count("log(k-)"), 1u) << report;
  const double e = err.at("log(k-)");
  const float koff = logHetkoff, d = 0.02f;
  const double c0 = ChiSquare();
  logHetkoff = koff - d;
  const double cm = ChiSquare();
  logHetkoff = koff + d;
  const double cp = ChiSquare();
  logHetkoff = koff;
  const double halfwidth = 1 / std::sqrt((cp + cm - 2 * c0) / (2.0 * d * d));
  EXPECT_GT(e, halfwidth / 1.3) << report;
  EXPECT_LT(e, halfwidth * 1.3) << report;
}

// A slow off-rate (log koff -3) fitted with log K, s of the complex and the four loadings.
// Started on the fast side (log koff -1.5, where the reaction looks nearly instantaneous) with
// the loadings 5 % off, Marquardt-Levenberg's first Gauss-Newton steps threw log koff onto the
// plateau of instantaneous reaction; it ended there tens of units of chi-square above the
// optimum, naming the off-rate undetermined and saying nothing of convergence. Started 2 above
// log K, it walked log K down to -12 and ran some 25 minutes. Each start must
// reach the optimum (the fit from the truth) or say "not converged"; the well-posed start beside
// it (log koff -3.3, loadings 10 to 20 % off) converges, with no such word. Each start is a test
// of its own: every one refits the truth for its optimum.
class SlowOffRateStarts : public ReactingGlobalFit {
 protected:
  struct Start {
    const char* name;
    float logK, logkoff, sAB, f[2][2];
    bool wellPosed;
  };
  void FitFrom(const Start& st) {
    sigma = 0.005f;
    nGridSize = 300;
    MakeSlowKineticsData(2, true);
    const int keepVaryA = VaryCtotHetA, keepVaryB = VaryCtotHetB;
    const bool keepAuto = bAutoVaryConc;
    VarylogHetKa = VarylogHetkoff = VarySHetAB = 1;
    VaryCtotHetA = VaryCtotHetB = 1;
    bAutoVaryConc = false;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    bMarquardLevenbergMin = true;
    const float loads[2][2] = {{3e-6f, 6e-6f}, {6e-6f, 6e-6f}};
    auto fit = [&](const Start& from) {
      logHetKa = from.logK, logHetkoff = from.logkoff, SHetAB = from.sAB;
      for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k) xs_[i]->pLocalConcentrations[k + 1] = loads[i][k] * from.f[i][k];
      W().CmFitStart();
      return LastFitEnding().Text();
    };
    fit(Start{"truth", 6.0f, -3.0f, 6.5f, {{1, 1}, {1, 1}}, true});
    const double optimum = ChiSquare();
    SCOPED_TRACE(st.name);
    const std::string ending = fit(st);
    const bool said = ending.find("not converged") != std::string::npos;
    if (!said) EXPECT_LT(ChiSquare() - optimum, 4.0) << "log koff " << logHetkoff << ": " << ending;
    if (st.wellPosed) EXPECT_FALSE(said) << ending;
    VaryCtotHetA = keepVaryA, VaryCtotHetB = keepVaryB;
    bAutoVaryConc = keepAuto;
  }
};

TEST_F(SlowOffRateStarts, MarquardtLevenbergFromTheFastSideReachesTheOptimumOrSaysSo) {
  FitFrom(Start{"fast side", 6.1f, -1.5f, 6.4f, {{1.05f, 0.95f}, {0.95f, 1.05f}}, false});
}

TEST_F(SlowOffRateStarts, MarquardtLevenbergFromAboveLogKReachesTheOptimumOrSaysSo) {
  FitFrom(Start{"above log K", 8.0f, -3.0f, 6.5f, {{1.05f, 0.95f}, {0.95f, 1.05f}}, false});
}

TEST_F(SlowOffRateStarts, MarquardtLevenbergFromAWellPosedStartConverges) {
  FitFrom(Start{"well-posed", 6.6f, -3.3f, 5.72f, {{1.15f, 0.85f}, {0.9f, 1.2f}}, true});
}

// A + B + B (two sites on B, log K 6, s 6.5 and 7.8 S) whose off-rate lies beyond the switch to
// instantaneous equilibrium (log koff 0.5): one cell of three scans of 40 points on a grid of
// 300, written with noise and loaded; log koff floated. The finite-rate run and the
// instantaneous one used to differ by the instantaneous step's own time-discretisation error,
// so that chi-square along log koff had a step at 0.1/s and, below it, a false minimum near
// log koff -1.5. These data leave log koff undetermined from about -1.5 upwards: started below
// the switch, each optimizer must end no higher in chi-square than the fit from the truth, as
// Marquardt-Levenberg does from a start on the truth's side.
TEST_F(ReactingGlobalFit, AFitAcrossTheSwitchOfTwoSiteBindingToInstantaneousEquilibriumReachesTheOptimum) {
  sigma = 0.002f;
  nGridSize = 300;
  const auto restore = TwoSiteBindingCell(0.5f, 3, 40);
  const std::vector<double> times = Times(3, 600, 600);
  RunMultiThreadSVKinetix(&W());
  std::mt19937 gen(3);
  std::normal_distribution<float> noise(0.0f, sigma);
  xs_.push_back(WriteAndLoad(*grid_, times, "abb_", [&](int k, int j) { return grid_->ppAFit[k][j] + noise(gen); }));
  Optics(*xs_.back(), 3e-6f, 6e-6f);
  xs_.back()->ExperimentalNoise = sigma;
  Slot(*xs_.back(), 1);
  CheckXpTypes();
  VarylogHetkoff = 1;
  VarylogHetKa = VarySHetAB = VarySHetABB = VarylogKa2Ka1ratio = VarylogHetkoff2 = 0;
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  auto fit = [&](float logkoff) {
    logHetkoff = logkoff;
    W().CmFitStart();
    return LastFitEnding().Text();
  };
  bMarquardLevenbergMin = true;
  fit(0.5f);
  // The program's own chi-square (the fit's measure), in absolute units.
  auto chi = [&] { return CalculateReducedChiSquare() * (3 * 40 - 1); };
  const double optimum = chi();
  struct Start {
    bool ml;
    float logkoff;
  };
  for (const Start& st : {Start{true, -1.2f}, Start{false, -1.2f}, Start{true, 1.0f}}) {
    SCOPED_TRACE(std::string(st.ml ? "Marquardt-Levenberg" : "simplex") + " from log koff " + std::to_string(st.logkoff));
    bMarquardLevenbergMin = st.ml;
    const std::string ending = fit(st.logkoff);
    EXPECT_LT(chi() - optimum, 0.5) << "log koff " << logHetkoff << ": " << ending;
  }
}

// The scans of A + B + B change smoothly with the off-rate where the run switches between its
// finite-rate steps and instantaneous equilibrium: a tenth of a decade across 0.1/s (where it
// switched before) and across its present switch (about 0.7/s for these loadings) moves them by
// chi-square well below 1 at 5e-3 noise. At 0.1/s the scans jumped by chi-square 1.5, the
// instantaneous run's own time-discretisation error. Half a decade from log koff -2 moves them by
// far more: the off-rate is determined there, and the measure sees it.
TEST_F(ReactingGlobalFit, TwoSiteBindingScansAreContinuousAcrossTheSwitchToInstantaneousEquilibrium) {
  nGridSize = 300;
  const auto restore = TwoSiteBindingCell(0, 4, 60);
  auto scans = [&](float logkoff) {
    logHetkoff = logkoff;
    RunMultiThreadSVKinetix(&W());
    std::vector<float> v;
    for (int k = 1; k <= grid_->NFILES; ++k) v.insert(v.end(), grid_->ppAFit[k] + 1, grid_->ppAFit[k] + grid_->NDAT[k] + 1);
    return v;
  };
  auto moved = [&](float from, float to) { return ScanMove(scans(from), scans(to)); };
  EXPECT_LT(moved(-1.05f, -0.95f), 0.1);
  EXPECT_LT(moved(-0.25f, -0.1f), 0.1);
  EXPECT_GT(moved(-2.0f, -1.5f), 1.0);
}

// On 150 grid points the scans of A + B + B (two cells) moved in jumps between off-rates a
// fiftieth of a decade apart (chi-square 26, 12 and 4 at 5e-3 noise at the first three pairs below):
// a step ran at correction level 3 where some point had reached its local equilibrium and at
// the user's level elsewhere, and those points took the equilibrium speciation beside the
// implicit step of their neighbours. A + B + B now runs at level 3 throughout and follows such
// points with the implicit step; each pair, the last across the switch to instantaneous
// equilibrium, moves the scans by chi-square well below 1, while half a decade at log koff
// -2 still moves them by more.
TEST_F(ReactingGlobalFit, TwoSiteBindingScansOnACoarseGridAreContinuousWhereItsPointsReachTheirLocalEquilibrium) {
  std::shared_ptr<void> restore;
  const auto scans = TwoSiteBindingTwoCells(150, &restore);
  const std::pair<float, float> pairs[] = {{-0.99f, -0.97f}, {-0.85f, -0.83f}, {-0.67f, -0.65f}, {-0.13f, -0.11f}};
  for (const auto& p : pairs) EXPECT_LT(ScanMove(scans(p.first), scans(p.second)), 0.1) << "log koff " << p.first << " to " << p.second;
  EXPECT_GT(ScanMove(scans(-2.0f), scans(-1.5f)), 1.0);
}

// The correction that transports a step's reaction products for half a step was a forward step
// of the transport, which amplifies the products' grid-scale part where D·dt/h² is large: on
// 1200 grid points A + B + B at 0.3/s (its fast reaction followed by the implicit step over the
// planned steps) grew negative values and ended after its first scan. It now runs to its last
// scan in both cells, within chi-square 160 of the run on 600 points (the grid's own error).
TEST_F(ReactingGlobalFit, TwoSiteBindingAtAFastRateRunsToItsLastScanOnAFineGrid) {
  std::shared_ptr<void> restore;
  const auto scans = TwoSiteBindingTwoCells(1200, &restore);
  const std::vector<float> fine = scans(-0.5f);
  nGridSize = 600;
  const std::vector<float> coarser = scans(-0.5f);
  for (int scan = 0; scan < 8; ++scan) EXPECT_GT(fine[scan * 60 + 59], 0.1f) << "scan " << scan + 1 << " is empty";
  EXPECT_LT(ScanMove(fine, coarser), 500.0);
}

// A + B (log K 6; 3 + 6 and 10 + 5 µM) turns instantaneous above 0.1/s. Its instantaneous steps
// run at correction level 3 at least, as those of A + B + B do: a fiftieth of a decade across the
// switch moves the scans by chi-square well below 1 at 5e-3 noise (measured 0.015), where they
// jumped by 0.53, the instantaneous run's own time-discretisation error (at level 1); on six
// scans of 98 points the jump was 1.7, more than the chi-square change of one standard error of
// log koff near the switch. A decade from log koff -2.5 moves them by more: the measure sees a
// determined off-rate.
TEST_F(ReactingGlobalFit, HeteroAssociationScansAreContinuousAcrossTheSwitchToInstantaneousEquilibrium) {
  SelectHeteroAssociation();
  logHetKa = 6, SHetAB = 6.5f;
  nGridSize = 300;
  const std::vector<double> times = Times(4, 900, 900);
  const float loadA[] = {3e-6f, 10e-6f}, loadB[] = {6e-6f, 5e-6f};
  std::vector<std::unique_ptr<CExperiment>> cells;
  for (int i = 0; i < 2; ++i) {
    cells.push_back(Load(SEDVELOCITY, times, 60, 6.21f, 0.97f / 59));
    Optics(*cells.back(), loadA[i], loadB[i]);
    cells.back()->Meniscus = 6.2f, cells.back()->Bottom = 7.2f;
    Slot(*cells.back(), i + 1);
  }
  CheckXpTypes();
  iNUMBEROFLAMMTHREADS = 1;
  auto scans = [&](float logkoff) {
    logHetkoff = logkoff;
    RunMultiThreadSVKinetix(&W());
    std::vector<float> v;
    for (auto& x : cells)
      for (int k = 1; k <= x->NFILES; ++k) v.insert(v.end(), x->ppAFit[k] + 1, x->ppAFit[k] + x->NDAT[k] + 1);
    return v;
  };
  auto moved = [&](float from, float to) { return ScanMove(scans(from), scans(to)); };
  EXPECT_LT(moved(-1.01f, -0.99f), 0.1);
  EXPECT_GT(moved(-2.5f, -1.5f), 1.0);  // measured 5.4
}

unsigned gFitSeed = 1;
unsigned FitSeed() { return gFitSeed; }

// The default simplex from 2 above log K (s of AB 5.0 S, the loadings 10 to 20 % off, log koff
// held at its true -3), where complete binding fits nearly as well. It used to creep along the
// valley in one run, or settle where log K had no local effect and crawl there, and end at its
// cap of 700 evaluations, "not converged", in both seeds below. Each must now end within six
// times the evaluations of the well-posed start beside it, at the optimum (the fit from the
// truth) or saying it did not converge, and one of them at least at the optimum.
TEST_F(ReactingGlobalFit, TheSimplexFromAboveLogKReachesTheOptimumWithinAFewTimesAWellPosedFit) {
  sigma = 0.005f;
  nGridSize = 150;
  MakeSlowKineticsData(2, true);
  const int keepVaryA = VaryCtotHetA, keepVaryB = VaryCtotHetB;
  VarylogHetKa = VarySHetAB = VaryCtotHetA = VaryCtotHetB = 1;
  VarylogHetkoff = 0;
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  const float loads[2][2] = {{3e-6f, 6e-6f}, {6e-6f, 6e-6f}};
  auto fit = [&](float logK, float sAB, float f, unsigned seed) {
    gFitSeed = seed;
    SetSeedSource(FitSeed);
    ResetRandomGenerators();
    logHetKa = logK, logHetkoff = -3.0f, SHetAB = sAB;
    const float off[2][2] = {{1 + 0.15f * f, 1 - 0.15f * f}, {1 - 0.1f * f, 1 + 0.2f * f}};
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 2; ++k) xs_[i]->pLocalConcentrations[k + 1] = loads[i][k] * off[i][k];
    W().CmFitStart();
    return LastFitEnding().Text();
  };
  bMarquardLevenbergMin = true;
  fit(6.0f, 6.5f, 0, 1);
  const double optimum = ChiSquare();
  bMarquardLevenbergMin = false;
  EXPECT_EQ(fit(6.6f, 5.72f, 1, 1).find("not converged"), std::string::npos);
  const int wellPosed = nOptiItTot;
  int reached = 0;
  for (unsigned seed : {1u, 6u}) {
    SCOPED_TRACE(seed);
    const std::string ending = fit(8.0f, 5.0f, 1, seed);
    const double above = ChiSquare() - optimum;
    EXPECT_LE(nOptiItTot, 6 * wellPosed) << ending;
    if (ending.find("not converged") == std::string::npos) EXPECT_LT(above, 4.0) << "log K " << logHetKa;
    reached += above < 4.0;
  }
  EXPECT_GE(reached, 1);
  RestartTestGenerators();
  VaryCtotHetA = keepVaryA, VaryCtotHetB = keepVaryB;
}

}  // namespace

namespace {

// One A + B experiment of four scans of 60 points (log K 6, koff 0.01/s), written with noise
// and loaded; log K and s of the complex floated.
class ReactingFitEndings : public ReactingGlobalFit {
 protected:
  // The monomer-dimer model selected for one test, its constants, s values and fit flags put
  // back as they were when it ends.
  struct MonomerDimerScope {
    MonomerDimerScope() {
      bNonInteract = bSpeciesAnalysis = bHetABC = false;
      bMonoDimer = true;
      bAutoVaryConc = bRampOmega = false;
      bSedEqMassConservation = true;
    }
    ~MonomerDimerScope() {
      bMonoDimer = false;
      bMarquardLevenbergMin = false;
      logKaMoDi = keep[0], SedCoeffMo = keep[1], SedCoeffDi = keep[2], logHetkoff = keep[3];
      VarylogKaMoDi = vary[0], VarySedMo = vary[1], VarySedDi = vary[2];
    }
    const float keep[4] = {logKaMoDi, SedCoeffMo, SedCoeffDi, logHetkoff};
    const int vary[3] = {VarylogKaMoDi, VarySedMo, VarySedDi};
  };
  // One cell (`npts` points from 6 to 7 cm, loadings cA and cB) on scans at `times` run by the
  // model as it stands (grid_), written with Gaussian noise of sigma (drawn from `seed`) and
  // loaded as the data of experiment 1.
  std::unique_ptr<CExperiment> NoisyCell(const std::vector<double>& times, int npts, float cA, float cB,
                                         const std::string& stem, unsigned seed) {
    grid_ = Load(SEDVELOCITY, times, npts, 6.0f, 1.0f / npts);
    Optics(*grid_, cA, cB);
    Slot(*grid_, 1);
    CheckXpTypes();
    iNUMBEROFLAMMTHREADS = 1;
    RunMultiThreadSVKinetix(&W());
    std::mt19937 gen(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    auto x = WriteAndLoad(*grid_, times, stem, [&](int k, int j) { return grid_->ppAFit[k][j] + noise(gen); });
    Optics(*x, cA, cB);
    x->ExperimentalNoise = sigma;
    Slot(*x, 1);
    CheckXpTypes();
    return x;
  }
  std::unique_ptr<CExperiment> SmallData() {
    nGridSize = 300;
    SelectHeteroAssociation();
    logHetKa = 6.0f, logHetkoff = -2, SHetAB = 6.5f;
    auto x = NoisyCell(Times(4, 1200, 1200), 60, 2e-6f, 2e-6f, "end_", 5);
    VarylogHetKa = VarySHetAB = 1;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    return x;
  }
  static int Boxes(const std::string& part) {
    int n = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      if (e.kind == "messagebox" && (e.text + e.caption).find(part) != std::string::npos) ++n;
    return n;
  }
  static void Fresh() {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
};

// A model the reacting solver cannot compute (an s of the complex at the largest a dialog or a
// stored file may hold; a value beyond it, or no number, is refused before the fit)
// stops the fit at the
// first evaluation with either optimizer: the fit says where and why, once, and never that a
// key stopped it.
TEST_F(ReactingFitEndings, ASolverFailureIsSaidOnceAndIsNoKey) {
  auto x = SmallData();
  struct Case {
    const char* what;
    float* value;
    float set;
    const char* named;
    const char* solver;  // the solver's message
  } cases[] = {{"s of AB 1e5", &SHetAB, 1e5f, "at sAB = ", "the reactions cannot be followed with these parameters"}};
  for (const Case& c : cases)
    for (const bool ml : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (ml ? ", Marquardt-Levenberg" : ", simplex"));
      logHetKa = 6.0f, logHetkoff = -2, SHetAB = 6.5f;
      *c.value = c.set;
      bMarquardLevenbergMin = ml;
      Fresh();
      W().CmFitStart();
      EXPECT_FALSE(LastFitInterrupted());
      x->MakeDisplayStringsGlobal();
      const std::string& line = XpResult.line[kNitLine];
      EXPECT_EQ(line.find("STOPPED by a key"), std::string::npos) << line;
      EXPECT_NE(line.find("-- stopped: the model could not be computed at "), std::string::npos) << line;
      EXPECT_NE(line.find(c.named), std::string::npos) << line;
      EXPECT_NE(line.find(c.solver), std::string::npos) << line;
      EXPECT_NE(line.find("): not converged"), std::string::npos) << line;
      EXPECT_EQ(Boxes("could not be computed"), 1);
      EXPECT_EQ(Boxes(c.solver), 1) << "the solver's message once, in the fit's box";
    }
  // Back at computable values the same fit runs to its end without a failure.
  logHetKa = 5.8f, logHetkoff = -2, SHetAB = 6.5f;
  bMarquardLevenbergMin = true;
  Fresh();
  W().CmFitStart();
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_NEAR(logHetKa, 6.0f, 0.2f);
}

// Stops a regression that hangs instead of failing: the program ends after `seconds`.
class Watchdog {
 public:
  explicit Watchdog(int seconds)
      : thread_([this, seconds] {
          std::unique_lock<std::mutex> lock(m_);
          if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "watchdog: the run did not end within %d s\n", seconds);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

// Monomer-dimer with the monomer's s at 0 (and with it its D), on the explicit reaction step
// (the closed-form relaxation switched off): the dimer leaves the meniscus faster than that
// step can follow, and the steps fall to a small part of a millisecond. From log K 11 the first
// evaluation is such a run: the solver ends it within its first seconds of sedimentation with
// its message instead of stepping on for hours (the bound turns a hang into a failure), and the
// fit says it once. (The closed-form relaxation computes the same run to its end.)
TEST_F(ReactingFitEndings, AReactingSolverHeldAtItsStepFloorEndsTheFitWithItsMessage) {
  W();
  bHetABC = false;
  bNonInteract = bSpeciesAnalysis = false;
  bMonoDimer = true;
  const bool keepClosedForm = bKinetixClosedFormPair;
  bKinetixClosedFormPair = false;
  bAutoVaryConc = bRampOmega = false;
  bSedEqMassConservation = true;
  const float keep[] = {logKaMoDi, SedCoeffMo, SedCoeffDi};
  const int vary[] = {VarylogKaMoDi, VarySedMo, VarySedDi};
  logHetkoff = -1, logKaMoDi = 11, SedCoeffMo = 0, SedCoeffDi = 10;
  nGridSize = 500;
  auto x = Load(SEDVELOCITY, Times(6, 900, 900), 50, 6.2f, 0.99f / 49);
  x->Meniscus = 6.2f, x->Bottom = 7.2f;
  x->Pathlength = 1.2f, x->xConcentrationFactor = 1, x->xExtinctionCoeffA = 1e5f;
  x->pLocalConcentrations[1] = 6e-6f;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  x->ExperimentalNoise = sigma;
  Slot(*x, 1);
  CheckXpTypes();
  ASSERT_TRUE(CanRunMultiThreadSVKinetix());
  VarylogKaMoDi = 1, VarySedMo = VarySedDi = 0;
  bMarquardLevenbergMin = true;
  Fresh();
  {
    Watchdog bound(60);
    W().CmFitStart();
  }
  x->MakeDisplayStringsGlobal();
  const std::string& line = XpResult.line[kNitLine];
  EXPECT_FALSE(LastFitInterrupted());
  EXPECT_NE(line.find("stopped: the model could not be computed at log10(Ka12) = "), std::string::npos) << line;
  EXPECT_NE(line.find("(the reacting solver's time steps became too short to reach the last scan (1000 steps of "),
            std::string::npos)
      << line;
  EXPECT_EQ(Boxes("too short to reach the last scan"), 1);
  bMonoDimer = false;
  bKinetixClosedFormPair = keepClosedForm;
  logKaMoDi = keep[0], SedCoeffMo = keep[1], SedCoeffDi = keep[2];
  VarylogKaMoDi = vary[0], VarySedMo = vary[1], VarySedDi = vary[2];
}

// Monomer-dimer in rapid equilibrium (log k- 0) with the monomer's s at 0: the model refuses the
// point. A Global Run says so in its box; a fit from there (s1 and s2 floated) ends once, with
// that reason in its one box, instead of a box at every trial with s1 at 0 and a first line that
// said nothing.
TEST_F(ReactingFitEndings, AMonomerDimerPointTheModelRefusesEndsTheFitOnce) {
  W();
  const MonomerDimerScope md;
  nGridSize = 100;
  auto x = Load(SEDVELOCITY, Times(3, 1200, 1200), 50, 6.0f, 1.0f / 50);
  Optics(*x, 3e-6f, 3e-6f);
  x->ExperimentalNoise = sigma;
  Slot(*x, 1);
  logKaMoDi = 6, logHetkoff = 0, SedCoeffMo = 0, SedCoeffDi = 6;
  CheckXpTypes();
  Fresh();
  W().CmSimulate();
  EXPECT_EQ(Boxes("bad parameters in velocity self-association model of experiment #"), 1);
  VarylogKaMoDi = 0, VarySedMo = VarySedDi = 1;
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    SedCoeffMo = 0, SedCoeffDi = 6;
    bMarquardLevenbergMin = ml;
    Fresh();
    W().CmFitStart();
    x->MakeDisplayStringsGlobal();
    const std::string& line = XpResult.line[kNitLine];
    EXPECT_NE(line.find("-- stopped: the model could not be computed at s1 = 0, s2 = 6 (bad parameters in velocity "
                        "self-association model of experiment #"),
              std::string::npos)
        << line;
    EXPECT_EQ(Boxes("bad parameters"), 1) << "said once, in the fit's box";
    EXPECT_EQ(Boxes("could not be computed"), 1);
  }
}

// Beside it, a refused point the plateau probe steps through is no lower point. One species of
// 4 S (monomer-dimer data at a log K that forms no dimer), fitted by Marquardt-Levenberg with the
// monomer's and the dimer's s floated: the dimer's s has no effect, and the probe across its
// range steps from 6 S by whole scales of 1.5 S through s2 = 0, where the model refuses the
// point. The fit ends as the same fit from s2 = 3.3 S does, whose probe (by steps of 1 S) passes
// no refused point: converged at the monomer's s, the dimer's s named undetermined, and no box
// or line that says the model could not be computed.
TEST_F(ReactingFitEndings, AProbedPointTheModelRefusesLeavesTheFitAtItsOptimum) {
  W();
  const MonomerDimerScope md;
  nGridSize = 100;
  logKaMoDi = -5, logHetkoff = 0, SedCoeffMo = 4, SedCoeffDi = 6;
  auto x = NoisyCell(Times(3, 1200, 1200), 40, 3e-6f, 3e-6f, "md_", 3);
  VarylogKaMoDi = 0, VarySedMo = VarySedDi = 1;
  bMarquardLevenbergMin = true;
  std::string ending[2];
  float s1[2] = {0, 0};
  const float s2start[2] = {6.0f, 3.3f};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("s2 from " + std::to_string(s2start[i]));
    SedCoeffMo = 3.5f, SedCoeffDi = s2start[i];
    Fresh();
    W().CmFitStart();
    x->MakeDisplayStringsGlobal();
    const std::string& line = XpResult.line[kNitLine];
    EXPECT_TRUE(LastFitEnding().Converged()) << line;
    EXPECT_EQ(line.find("could not be computed"), std::string::npos) << line;
    EXPECT_EQ(Boxes("could not be computed") + Boxes("bad parameters"), 0);
    ending[i] = LastFitEnding().Text();
    s1[i] = SedCoeffMo;
  }
  EXPECT_EQ(ending[0], "left undetermined by the data: s2 (no effect on the fit)");
  EXPECT_EQ(ending[0], ending[1]);
  EXPECT_NEAR(s1[0], 4.0f, 0.05f);
  EXPECT_NEAR(s1[0], s1[1], 1e-3f);
}

// Stiff but ordinary reacting runs reach their last scan: monomer-dimer (4 and 6 S) and
// A + B + B (6.5 and 7.8 S) from slow to fast off-rates, up to reactions that relax far faster
// than the transport step (log K 9, koff 0.1/s at 3 uM), where the points follow their local
// equilibrium. A + B + B also on 100 points, a grid coarser than the pile-up of ABB at the
// bottom, beyond the fitted radii. Each Global Run ends without a failure and with its last scan
// computed; the solver checks every component's amount at every scan and ends a run that lost
// or gained material with the discretisation error. On 100 points A + B + B gives the scans of
// 500 points within the coarse grid's error: 0.1 % of the plateau, 1 % on the flank of the
// pile-up.
TEST_F(ReactingFitEndings, StiffReactingRunsReachTheirLastScan) {
  W();
  bNonInteract = bSpeciesAnalysis = bHetABC = false;
  bAutoVaryConc = bRampOmega = false;
  bSedEqMassConservation = true;
  const float keep[] = {logKaMoDi, SedCoeffMo, SedCoeffDi, logHetkoff, logHetKa,
                        SHetAB,    SHetABB,    logKa2Ka1ratio, logHetkoff2};
  auto x = Load(SEDVELOCITY, Times(3, 1200, 1200), 50, 6.0f, 1.0f / 50);
  Optics(*x, 3e-6f, 3e-6f);
  Slot(*x, 1);
  struct Row {
    bool* model;
    int grid;
    float logK, logkoff;
  } rows[] = {{&bMonoDimer, 100, 8, -1.5f},  {&bMonoDimer, 100, 9, -1},     {&bMonoDimer, 100, 6, -3},
              {&bHetABC2Site, 100, 6, -3},   {&bHetABC2Site, 500, 6, -2},   {&bHetABC2Site, 100, 6, -2},
              {&bHetABC2Site, 100, 6, -1},   {&bHetABC2Site, 100, 9, -1}};
  std::vector<float> fine;  // A + B + B at 6/-2 on 500 points
  for (const Row& r : rows) {
    const bool abb = r.model == &bHetABC2Site;
    SCOPED_TRACE(std::string(abb ? "A + B + B" : "monomer-dimer") + " on " + std::to_string(r.grid) +
                 " points, log K " + std::to_string(r.logK) + ", log k- " + std::to_string(r.logkoff));
    bMonoDimer = bHetABC2Site = false;
    *r.model = true;
    nGridSize = r.grid;
    logKaMoDi = logHetKa = r.logK, logHetkoff = r.logkoff;
    SedCoeffMo = 4, SedCoeffDi = 6;
    SHetAB = 6.5f, SHetABB = 7.8f, logKa2Ka1ratio = -0.60206f, logHetkoff2 = 0.30103f;
    CheckXpTypes();
    ASSERT_TRUE(CanRunMultiThreadSVKinetix());
    iNUMBEROFLAMMTHREADS = 1;
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    Fresh();
    W().CmSimulate();
    EXPECT_EQ(Boxes("ERROR in simulation"), 0);
    EXPECT_EQ(Boxes("cannot be followed"), 0);
    EXPECT_EQ(Boxes("DISCRETIZATION ERROR"), 0);
    const int n = x->NDAT[x->NFILES];
    const float* lastScan = x->ppAFit[x->NFILES];
    float last = 0;
    for (int i = 1; i <= n; ++i) last = std::max(last, std::fabs(lastScan[i]));
    EXPECT_GT(last, 0.1f) << "the last scan was computed";
    if (abb && r.logK == 6 && r.logkoff == -2) {
      if (r.grid == 500) {
        fine.assign(lastScan + 1, lastScan + n + 1);
      } else {
        ASSERT_EQ(fine.size(), static_cast<size_t>(n));
        // Within the fitted radii; the last of them lie on the flank of the pile-up.
        for (int i = 1; i <= n && x->ppRData[x->NFILES][i] <= x->FitRightLim; ++i)
          EXPECT_NEAR(lastScan[i], fine[i - 1], (x->ppRData[x->NFILES][i] < x->FitRightLim - 0.05f ? 1e-3f : 1e-2f) * last)
              << "radius " << x->ppRData[x->NFILES][i];
      }
    }
  }
  bMonoDimer = bHetABC2Site = false;
  logKaMoDi = keep[0], SedCoeffMo = keep[1], SedCoeffDi = keep[2], logHetkoff = keep[3];
  logHetKa = keep[4], SHetAB = keep[5], SHetABB = keep[6], logKa2Ka1ratio = keep[7], logHetkoff2 = keep[8];
}

// A key during a Global Run of one long reacting experiment on a worker thread stops the
// solver part way: the calling thread polls the keyboard while it waits and the worker's solver
// reads the interrupt at every step. Before, the key was looked for only between experiments,
// and the one experiment ran to its end.
TEST_F(ReactingFitEndings, AKeyStopsALongSingleExperimentInsideTheSolver) {
  SelectHeteroAssociation();
  logHetKa = 6.0f, logHetkoff = -2, SHetAB = 6.5f;
  nGridSize = 3000;  // thousands of steps (a third of a second) to its end
  auto x = Load(SEDVELOCITY, Times(8, 1200, 1200), 200, 6.0f, 1.0f / 200);
  Optics(*x, 2e-6f, 2e-6f);
  Slot(*x, 1);
  CheckXpTypes();
  iNUMBEROFLAMMTHREADS = 2;
  ASSERT_TRUE(CanRunMultiThreadSVKinetix());
  Fresh();
  // Poll 1 follows the worker's start; poll 2 is the first while the calling thread waits.
  plat::headless::defaultBackend().injectKeyAtPoll(2, ' ');
  W().CmSimulate();
  float last = 0;
  for (int i = 1; i <= x->NDAT[x->NFILES]; ++i) last = std::max(last, std::fabs(x->ppAFit[x->NFILES][i]));
  EXPECT_EQ(last, 0.0f) << "the last scan was not computed";
  iNUMBEROFLAMMTHREADS = 1;
}

}  // namespace
