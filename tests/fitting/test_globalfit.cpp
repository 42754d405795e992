// Global Fit end to end: velocity scans simulated by the Lamm solver with known s, D, loading,
// time- and radially-invariant noise and Gaussian noise, written by the scan writer and loaded as
// a user would, then fitted from a start 20 % off through the window's Global Fit command.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <vector>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
#include "distributions/kernelstate.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"
#include "evaluation/hydrodynamics.h"
#include "parameters/modeltable.h"
#include "parameters/paraminit.h"
#include "parameters/ormodels.h"
#include "evaluation/sedeq.h"
#include "fitting/covariance.h"
#include "datafiles/dlsdat.h"
#include "experiments/xpnoisecheck.h"
#include "experiments/xpresulttext.h"
#include "fitting/fitproblem.h"
#include "kit/nrutil.h"
#include "../distributions/gridscope.h"
#include "velocityfit_fixture.h"

namespace {

// The key arrives at this poll of the keyboard; a fit to convergence takes more evaluations.
constexpr int kKeyPoll = 60;
constexpr size_t kFullFitEvaluations = 60;

class GlobalFitTest : public VelocityFitTest {
 protected:
  void SuperfluousSpecies(const std::vector<unsigned>& seeds, int maxEvaluations);
  // Two species of s0 and d0 (D, or M with bFitMandS; entries 1 and 2) simulated on scans at
  // `times` of `npts` points from 6 cm in steps of dr, written with signal(k, i, fit) and
  // loaded with their noise solved; s and D (or M) of both floated.
  std::unique_ptr<CExperiment> TwoSpecies(const std::vector<double>& times, int npts, float dr, const float* s0,
                                          const float* d0, const std::function<float(int, int, float)>& signal) {
    grid_ = Load(SEDVELOCITY, times, npts, 6.0f, dr);
    SetComponents({1, 1, 0, 0});
    pfConcentration[1] = 1.0f;  // the total, and the fraction of species 2
    pfConcentration[2] = 0.4f;
    for (int c = 1; c <= 2; ++c) pfSed[c] = s0[c], pfDiffCoeff[c] = d0[c];
    NoAlgebOpt = true;
    grid_->RunSedimentation(nullptr);
    NoAlgebOpt = false;
    auto x = WriteAndLoad(*grid_, times, "two", [&](int k, int i) { return signal(k, i, grid_->ppAFit[k][i]); });
    x->ExperimentalNoise = sigma;
    Slot(*x, 1);
    CheckXpTypes();
    bAutoVaryConc = true;
    for (int c = 1; c <= 2; ++c) piVarySed[c] = piVaryDiffCoeff[c] = 1;
    return x;
  }
  // Two species of s0 and molar masses m0 as above, 12 scans of 150 points with noise 0.005 and
  // the time- and radially-invariant noise the fit solves for.
  std::unique_ptr<CExperiment> SpeciesByMass(const float* s0, const float* m0) {
    sigma = 0.005f;
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, sigma);
    auto x = TwoSpecies(Times(12, 900, 600), 150, 0.006f, s0, m0, [&](int k, int i, float fit) {
      return static_cast<float>(fit + TrueTI(grid_->ppRData[k][i]) + TrueRI(k)) + noise(gen);
    });
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    return x;
  }
  // Every entry of `fitted` within `k` standard errors of `best`, the point the problem is at
  // (its covariance matrix scaled by its reduced chi-square).
  void ExpectWithinErrors(const std::vector<float>& fitted, const std::vector<float>& best, double k,
                          const std::string& note) {
    const double chi = CalculateReducedChiSquare();
    const int n = static_cast<int>(best.size()) - 1;
    double** cov = dmatrix(1, n, 1, n);
    int dim = n;
    EXPECT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), cov, &dim, nullptr));
    for (int i = 1; i <= n; ++i) {
      const double se = std::sqrt(cov[i][i] * chi) * std::fabs(best[i]);
      EXPECT_NEAR(fitted[i], best[i], k * se) << "entry " << i << note;
    }
    free_dmatrix(cov, 1, n, 1, n);
  }
};

TEST_F(GlobalFitTest, RecoversSedimentationDiffusionLoadingAndNoiseOfOneSpecies) {
  auto x = MakeExperiment();
  FITTOL = 0.001f;
  W().CmFitStart();
  EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.1);

  std::string report;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
  auto err = ReportedErrors(report);
  ASSERT_EQ(err.size(), 2u) << report;
  const double errS = err["s1"], errD = err["D/M1"];
  ASSERT_GT(errS, 0) << report;
  ASSERT_GT(errD, 0) << report;
  EXPECT_NEAR(pfSed[1], s, 4 * errS) << report;
  EXPECT_NEAR(pfDiffCoeff[1], D, 4 * errD) << report;
  EXPECT_LT(errS, 0.01 * s);
  EXPECT_NEAR(x->pLocalConcentrations[1], c0, 0.01 * c0);
  // The noise is recovered up to a constant shared between its two kinds.
  double offTI = 0;
  int n = 0;
  for (int r = x->iCommonGridLeftLimInd; r <= x->iCommonGridRightLimInd; ++r, ++n)
    offTI += x->pCommonTIBaseline[r] - TrueTI(x->pCommonDataGrid[r]);
  offTI /= n;
  for (int r = x->iCommonGridLeftLimInd; r <= x->iCommonGridRightLimInd; r += 17)
    EXPECT_NEAR(x->pCommonTIBaseline[r] - offTI, TrueTI(x->pCommonDataGrid[r]), 5 * sigma / std::sqrt(20.0)) << r;
  for (int k = 1; k <= x->NFILES; k += 5)
    EXPECT_NEAR(x->pCommonRIBaseline[k] + offTI, TrueRI(k), 3 * sigma / std::sqrt(100.0)) << k;
}

// A key pressed during the fit stops it; the model is left at the best point evaluated, which
// the trajectory file records with every other evaluation.
TEST_F(GlobalFitTest, AKeyStopsTheFitAtTheBestPointOfItsTrajectory) {
  auto x = MakeExperiment();
  bSaveFitTrajectory = true;
  plat::headless::defaultBackend().injectKeyAtPoll(kKeyPoll, ' ');
  W().CmFitStart();
  const std::vector<double> chi = TrajectoryChiSquares();
  ASSERT_GT(chi.size(), 3u);
  EXPECT_LT(chi.size(), kFullFitEvaluations);  // stopped well before convergence
  const double best = *std::min_element(chi.begin(), chi.end());
  EXPECT_GT(best, 1.5);  // far from the minimum: the stop came early
  float v[3];
  ASSERT_EQ(ProductionFitProblem().Count(), 2);
  ProductionFitProblem().Pack(2, v);
  EXPECT_NEAR(ProductionFitProblem().Evaluate(v, &W()), best, 1e-5 * best);
}

// With nothing floated a fit evaluates nothing: Global Fit and Local Fit say so in every model
// (here the non-interacting species), leave the fits as they were and check no noise.
TEST_F(GlobalFitTest, NothingFloatedIsSaidInsteadOfAFit) {
  auto x = MakeExperiment();
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  ASSERT_EQ(ProductionFitProblem().Count(), 0);
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.setAutoAcknowledge(true);
  const float fit = x->ppAFit[1][x->NDAT[1] / 2];
  W().CmFitStart();
  hb.expectInput("Experiment #", "1");
  hb.expectInputCancel("Experiment #");
  W().CmLocalOptimize();
  EXPECT_EQ(Boxes("no parameter is floated - nothing to fit"), 2);
  EXPECT_EQ(Boxes("noise"), 0);
  EXPECT_EQ(x->ppAFit[1][x->NDAT[1] / 2], fit);
}

// A velocity experiment in which no species is loaded has a fit of zeros whatever s and D are:
// Global Fit says so once and evaluates nothing more, leaving s and D where they were, instead
// of wandering through them and ending with a noise warning. Nothing is loaded when the total of
// the mass-conservation model is fixed at 0 (as typed when the fit asks for it), or when the
// experiment's concentration factor is 0 while the loadings are solved; a floated total of 0 is
// fitted. (A key ends a fit that the refusal does not.)
TEST_F(GlobalFitTest, AVelocityExperimentWithNothingLoadedIsSaidInsteadOfFitted) {
  auto x = MakeExperiment(Times(8, 1500, 600), 80);
  auto& hb = plat::headless::defaultBackend();
  const char* said = "experiment 1: no species is loaded (every loading is 0): nothing to fit";
  struct Case {
    const char* what;
    bool massBalance, totalFloated;
    float factor;
  } cases[] = {{"mass conservation, total floated from 0", true, true, 1.0f},
               {"mass conservation, total fixed at 0", true, false, 1.0f},
               {"loadings solved, concentration factor 0", false, false, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hb.clear();
    hb.window().SetContent(&W());
    hb.setAutoAcknowledge(true);
    if (c.massBalance && !bSpeciesMassBalance) ASSERT_TRUE(hb.window().Command(522));
    if (!c.massBalance && !bSpeciesAnalysis) ASSERT_TRUE(hb.window().Command(198));
    ASSERT_EQ(bAutoVaryConc, !c.massBalance);
    piVaryConc[1] = c.totalFloated;
    x->xConcentrationFactor = c.factor;
    // A fixed total is 0 whatever the case before fitted it to.
    if (c.massBalance && !c.totalFloated && bParamsInitialized) x->pLocalConcentrations[1] = 0.0f;
    pfSed[1] = 1.2f * s;
    pfDiffCoeff[1] = 0.8f * D;
    piVarySed[1] = piVaryDiffCoeff[1] = 1;
    hb.injectKeyAtPoll(40);
    // The first fit of the mass-conservation model asks for the experiment's total.
    if (c.massBalance && !bParamsInitialized) hb.expectInput("Loading Concentration", "0");
    ASSERT_TRUE(hb.window().Command(215));
    const bool refused = !c.totalFloated;
    EXPECT_EQ(Boxes(said), refused ? 1 : 0);
    if (refused) {
      if (c.massBalance) EXPECT_EQ(x->pLocalConcentrations[1], 0.0f);
      EXPECT_EQ(Boxes("noise"), 0);
      EXPECT_EQ(pfSed[1], 1.2f * s);
      EXPECT_EQ(pfDiffCoeff[1], 0.8f * D);
    }
  }
  hb.clear();
  x->xConcentrationFactor = 1.0f;
}

// A model switch forgets the systematic noise that the model before fitted, both kinds alike:
// "Subtract All Systematic Noise" after it changes no data (the time-invariant noise was
// cleared but the radial-invariant offsets kept, and the subtraction removed only those).
TEST_F(GlobalFitTest, AModelSwitchForgetsBothKindsOfFittedNoise) {
  auto x = MakeExperiment(Times(8, 1500, 600), 80);
  pfSed[1] = s;
  pfDiffCoeff[1] = D;
  W().CmSimulate();  // Global Run: the loading and both kinds of noise solved
  double ti = 0, ri = 0;
  for (int r = 1; r <= x->nCommonGrid; ++r) ti += std::fabs(x->pCommonTIBaseline[r]);
  for (int k = 1; k <= x->NFILES; ++k) ri += std::fabs(x->pCommonRIBaseline[k]);
  ASSERT_GT(ti, 0.0);
  ASSERT_GT(ri, 0.0);
  std::vector<std::vector<float>> data;
  for (int k = 1; k <= x->NFILES; ++k) data.emplace_back(x->ppAData[k] + 1, x->ppAData[k] + 1 + x->NDAT[k]);
  W().CmSpeciesMassBalance();
  W().CmRawMinusTIRI();
  for (int k = 1; k <= x->NFILES; ++k) {
    EXPECT_EQ(x->pCommonRIBaseline[k], 0.0f) << k;
    EXPECT_EQ(std::vector<float>(x->ppAData[k] + 1, x->ppAData[k] + 1 + x->NDAT[k]), data[k - 1]) << k;
  }
}

// Flags raised by the evaluations of one command do not outlive it: Global Run clears them
// when it starts, so a warning shown once per command is shown again.
TEST_F(GlobalFitTest, GlobalRunClearsTheEvaluationFlagsOfTheCommandBefore) {
  auto x = MakeExperiment();
  bSimForDistributionError = true;
  bUnsupportedCenterpieceWarned = true;
  W().CmSimulate();
  EXPECT_FALSE(bSimForDistributionError);
  EXPECT_FALSE(bUnsupportedCenterpieceWarned);
}

// The two distribution commands act only in the continuous and two-dimensional modes.
TEST_F(GlobalFitTest, DistributionCommandsActOnlyInContinuousModes) {
  W();
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  W().CmImportDistribution();
  W().CmRecalculateInternal();
  EXPECT_EQ(Boxes("distribution"), 0);
  // In a continuous mode they act on the work space a run kept; without one there is nothing
  // to re-import or re-solve, and nothing is said.
  bContinuousSDistribution = true;
  W().CmImportDistribution();
  W().CmRecalculateInternal();
  bContinuousSDistribution = false;
  EXPECT_EQ(Boxes("distribution"), 0);
  EXPECT_EQ(Boxes("could not open"), 0);
  EXPECT_FALSE(bSimulationOutput);
}

// "Global Discrete Distribution": the fit floats s and D of the species while its amount and the
// noise follow by least squares at every trial; from 10 % off it finds the species that made
// the data, and the amount is copied back into the component.
TEST_F(GlobalFitTest, DiscreteDistributionFitRecoversTheSpecies) {
  auto x = MakeExperiment();
  bDiscreteDistribution = true;
  bExportNormalEquations = false;
  pfSed[1] = 1.1f * s;
  pfDiffCoeff[1] = 0.9f * D;
  FITTOL = 0.001f;
  W().CmFitStart();
  bDiscreteDistribution = false;
  bExportNormalEquations = true;
  EXPECT_NEAR(pfSed[1], s, 0.005 * s);
  EXPECT_NEAR(pfDiffCoeff[1], D, 0.03 * D);
  EXPECT_NEAR(pfConcentration[1], c0, 0.01 * c0);
  EXPECT_NEAR(x->xConcentrationFactor, 1.0, 1e-9);  // the one experiment's amplitude
  EXPECT_FALSE(bInContiOpt);
}

// The continuous and two-dimensional modes chosen by their commands and run by Global Run on
// one species (4 S, 6 F, f/f0 1.38, 60 kDa): c(s) with the maximum entropy its command selects
// (prior f/f0 that of the species), the two-dimensional grids without regularisation (their
// command selects Tikhonov; "None" keeps the run short). The distribution holds the loading
// at the species' s and D, and the fitted scans leave residuals of the noise, within what each
// default grid can resolve.
class DistributionModeTest : public GlobalFitTest {
 protected:
  void SetUp() override {
    GlobalFitTest::SetUp();
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) models_.push_back(*rows[i].flag);
    keep_ = {static_cast<float>(nDistribSpecies), Smin, Smax, PriorFrictionalRatio};
  }
  void TearDown() override {
    // The model state of before: the next start-up must not find a distribution mode.
    int n = 0;
    const ModelRow* rows = ModelRows(&n);
    for (int i = 0; i < n; i++) *rows[i].flag = models_[static_cast<size_t>(i)];
    bTikhonovRegularization = bMaxEntRegularization = false;
    bExportNormalEquations = bUse2grids2d = true;
    nDistribSpecies = static_cast<int>(keep_[0]);
    Smin = keep_[1], Smax = keep_[2], PriorFrictionalRatio = keep_[3];
    GlobalFitTest::TearDown();
  }
  // The frictional ratio of the species: D falls as f/f0 rises.
  float FrictionalRatio() const {
    float lo = 1.0f, hi = 4.0f;
    for (int it = 0; it < 60; ++it) {
      const float f = 0.5f * (lo + hi);
      (SvedbergEqS20MtoD20(s, static_cast<float>(CalculateS20andff0ToM(s, f))) > D ? lo : hi) = f;
    }
    return 0.5f * (lo + hi);
  }
  std::vector<bool> models_;
  std::vector<float> keep_;
  struct Mode {
    int command;
    double total, s, D, rms;  // tolerances: relative, S, relative (< 0: not checked), × σ
  };
  void RunModes(std::initializer_list<Mode> modes) {
    auto x = MakeExperiment(Times(10, 1500, 500), 120);
    pfSed[1] = s;
    pfDiffCoeff[1] = D;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    bExportNormalEquations = false;
    auto& hb = plat::headless::defaultBackend();
    hb.window().SetContent(&W());
    for (const Mode& m : modes) {
      SCOPED_TRACE(m.command);
      ASSERT_TRUE(hb.window().Command(m.command));
      if (m.command == 520) {
        EXPECT_TRUE(bContinuousSDistribution);
        EXPECT_TRUE(bMaxEntRegularization);
        // The Global Parameters of c(s): 100 nodes from 1 to 10 S, the species' f/f0.
        nDistribSpecies = 100;
        Smin = 1.0f;
        Smax = 10.0f;
        PriorFrictionalRatio = FrictionalRatio();
      } else {
        EXPECT_TRUE(bTikhonovRegularization);
        ASSERT_TRUE(hb.window().Command(542));
      }
      ASSERT_TRUE(hb.window().Command(213));
      ASSERT_TRUE(bDistributionDataAllocated);
      double c = 0, cs = 0, cd = 0;
      for (int k = 1; k <= nDistribSpecies; ++k) {
        c += pDistributionArray[k];
        cs += pDistributionArray[k] * pSArray[k];
        cd += pDistributionArray[k] * pDArray[k] * 1e7;  // the table holds D in cm²/s
      }
      ASSERT_GT(c, 0.0);
      EXPECT_NEAR(c, c0, m.total * c0);
      EXPECT_NEAR(cs / c, s, m.s);
      if (m.D > 0) {
        EXPECT_NEAR(cd / c, D, m.D * D);
      }
      x->CalculateLocalSSR();
      EXPECT_NEAR(x->locrmsd, sigma, m.rms * sigma);
    }
  }
};

TEST_F(DistributionModeTest, CsAndSByFrictionalRatioRunFromTheirCommands) {
  RunModes({{520, 0.02, 0.1, 0.1, 0.1}, {527, 0.02, 0.1, 0.1, 0.1}});
}

// Files a distribution run reads from outside: an empty grid file is said when Global Run
// counts its nodes, and the run writes no results (it once stopped without a word); an outside
// optimiser's distribution whose last line has no line end, cut inside its last number, is not
// imported by the re-import command (its "9.900000" of "9.900000e-02" once became 9.9).
TEST_F(DistributionModeTest, AnEmptyGridFileAndACutDistributionAreSaid) {
  auto x = MakeExperiment(Times(8, 1500, 600), 80);
  pfSed[1] = s;
  pfDiffCoeff[1] = D;
  piVarySed[1] = piVaryDiffCoeff[1] = 0;
  auto& hb = plat::headless::defaultBackend();
  hb.window().SetContent(&W());
  const std::string keepGrid = GRIDFILE2D, keepResults = RESULTSFILE2D, results = appdir_ + "results.2ddat";
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", (appdir_ + "empty.2ddat").c_str());
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", results.c_str());
  { std::ofstream empty(GRIDFILE2D); }
  ASSERT_TRUE(hb.window().Command(527));
  bUseGridFromFile = true;
  bExportNormalEquations = false;
  ASSERT_TRUE(hb.window().Command(542));
  hb.expectMessageBox("grid file " + appdir_ + "empty.2ddat is empty: no grid read", plat::IDOK);
  ASSERT_TRUE(hb.window().Command(213));
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_FALSE(std::filesystem::exists(results));
  bUseGridFromFile = false;

  ASSERT_TRUE(hb.window().Command(520));
  nDistribSpecies = 11;
  Smin = 1.0f;
  Smax = 6.0f;
  PriorFrictionalRatio = FrictionalRatio();
  bExportNormalEquations = true;
  hb.expectMessageBox("pre-calculate internally?", plat::IDYES);
  hb.expectMessageBox("external optimization complete?", plat::IDNO);
  ASSERT_TRUE(hb.window().Command(213));
  ASSERT_EQ(hb.pendingAnswers(), 0u);
  ASSERT_TRUE(bDistributionDataAllocated);
  const std::vector<float> before(pDistributionArray + 1, pDistributionArray + 12);
  {
    std::ofstream c(EXTERNALCONCSFILE);
    for (int k = 1; k <= 10; ++k) c << "1.000000e-02\n";
    c << "9.900000";
    std::ofstream(EXTERNALAMPSFILE) << "1.000000e+00\n";
  }
  hb.expectMessageBox("line 11 has no line end (the file may have been cut)", plat::IDOK);
  ASSERT_TRUE(hb.window().Command(687));
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_EQ(std::vector<float>(pDistributionArray + 1, pDistributionArray + 12), before);
  std::snprintf(GRIDFILE2D, sizeof GRIDFILE2D, "%s", keepGrid.c_str());
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", keepResults.c_str());
}

// M × f/f0: the default M axis (1 kDa to 1 MDa in steps of M^(2/3)) places nodes about 10 %
// apart in M, so s is found within 0.35 S. s × Rh on the focus grid (8-13 nm): the species'
// 3.6 nm lies off the grid, so D and the residuals are not those of the species; the loading
// and s still are.
TEST_F(DistributionModeTest, MassAndRadiusGridsRunFromTheirCommands) {
  bUse2grids2d = false;
  RunModes({{529, 0.05, 0.35, 0.1, 0.1}, {544, 0.05, 0.15, -1, 2.5}});
}

// Global Fit in each distribution mode with the meniscus floated from 0.01 cm off: every trial
// solves the distribution and the noise for that meniscus, the fit ends at the meniscus that
// made the data, the distribution holds the loading and the residuals are the noise. Small
// grids (the species on a node, or between the nodes of its frictional ratio) keep each fit
// to about two seconds.
class DistributionModeFitTest : public DistributionModeTest,
                                 public ::testing::WithParamInterface<int> {
 protected:
  void FitMeniscus(int command) {
    GridSettingsScope grid;
    auto x = MakeExperiment(Times(8, 1500, 600), 80);
    const float meniscus = x->Meniscus;
    x->MAXMENISCUS = meniscus + 0.03f;  // the search range a user would give
    x->MINMENISCUS = meniscus - 0.03f;
    pfSed[1] = s;
    pfDiffCoeff[1] = D;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    const float ff0 = FrictionalRatio();
    const float M = static_cast<float>(CalculateS20andff0ToM(s, ff0));
    const float rh = static_cast<float>(CalculateD20toRh20(D * 1e-7) * 1e9);  // nm
    bExportNormalEquations = false;
    bUse2grids2d = false;
    FITTOL = 0.001f;
    auto& hb = plat::headless::defaultBackend();
    hb.window().SetContent(&W());
    // The grid of each mode's command.
    const std::map<int, std::function<void()>> grids = {
        {520, [&] { nDistribSpecies = 9, Smin = 2.0f, Smax = 6.0f, PriorFrictionalRatio = ff0; }},
        {527, [&] {
           Smin2dfocus = 3.6f, Smax2dfocus = 4.4f, Sinc2dfocus = 0.2f;
           ff0min2dfocus = ff0 - 0.1f, ff0max2dfocus = ff0 + 0.1f, ff0inc2dfocus = 0.1f;
         }},
        {529, [&] {
           Mmin2dfocus = 0.8f * M, Mmax2dfocus = 1.2f * M, Minc2dfocus = 0.1f * M;
           ff0min2dfocus = ff0 - 0.1f, ff0max2dfocus = ff0 + 0.1f, ff0inc2dfocus = 0.1f;
         }},
        {544, [&] {
           Smin2dfocus = 3.6f, Smax2dfocus = 4.4f, Sinc2dfocus = 0.2f;
           Rmin2dfocus = rh - 0.5f, Rmax2dfocus = rh + 0.5f, Rinc2dfocus = 0.5f;
         }},
    };
    ASSERT_TRUE(hb.window().Command(command));
    ASSERT_TRUE(hb.window().Command(542));
    grids.at(command)();
    x->Meniscus = meniscus + 0.01f;
    x->blocalVaryMeniscus = true;
    ASSERT_TRUE(hb.window().Command(215));
    EXPECT_NEAR(x->Meniscus, meniscus, 0.001);
    ASSERT_TRUE(bDistributionDataAllocated);
    double c = 0;
    for (int k = 1; k <= nDistribSpecies; ++k) c += pDistributionArray[k];
    EXPECT_NEAR(c * x->xConcentrationFactor, c0, 0.02 * c0) << c << " " << x->xConcentrationFactor;
    x->CalculateLocalSSR();
    EXPECT_NEAR(x->locrmsd, sigma, 0.1 * sigma);
    x->blocalVaryMeniscus = false;
  }
};

TEST_P(DistributionModeFitTest, GlobalFitFindsTheMeniscus) { FitMeniscus(GetParam()); }

// c(s), s × f/f0, M × f/f0, s × Rh.
INSTANTIATE_TEST_SUITE_P(Modes, DistributionModeFitTest, ::testing::Values(520, 527, 529, 544));

}  // namespace

// Marquardt-Levenberg and the restarted simplex, started 10 % off, end at the same minimum of a
// two-species fit (s and D of both floated): every parameter within half a standard error.
TEST_F(GlobalFitTest, MarquardtLevenbergAndTheSimplexReachTheSameMinimumOfTwoSpecies) {
  W();
  const float s0[3] = {0, 3.0f, 7.0f}, d0[3] = {0, 7.0f, 4.0f};
  std::mt19937 gen(3);
  std::normal_distribution<float> noise(0.0f, sigma);
  auto x = TwoSpecies(Times(20, 600, 300), 200, 1.0f / 200, s0, d0,
                      [&](int, int, float fit) { return c0 * fit + noise(gen); });
  FitProblem& fp = ProductionFitProblem();
  auto fitFromStart = [&](bool ml) {
    for (int c = 1; c <= 2; ++c) pfSed[c] = (c == 1 ? 1.1f : 0.9f) * s0[c], pfDiffCoeff[c] = (c == 1 ? 0.9f : 1.1f) * d0[c];
    bMarquardLevenbergMin = ml;
    OptimizeProblem(fp, &W());
    bMarquardLevenbergMin = false;
    std::vector<float> v(5);
    fp.Pack(4, v.data());
    return v;
  };
  ASSERT_EQ(fp.Count(), 4);
  const std::vector<float> byML = fitFromStart(true);
  const double chiML = CalculateReducedChiSquare();
  const std::vector<float> bySimplex = fitFromStart(false);
  ExpectWithinErrors(byML, bySimplex, 0.5, ", chi-square ML " + std::to_string(chiML));
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
}

// Two species parametrised by s and M, both floated, started with s 15 % low and M 17 % high:
// Marquardt-Levenberg alone through Global Fit either reaches the simplex's optimum (every
// parameter within 0.3 standard error) or says in words, in a box and in the result text, that
// it did not converge, and then blames no noise. It never walks a molar mass through zero.
TEST_F(GlobalFitTest, MarquardtLevenbergFromFarStartsReachesTheOptimumOrSaysItDidNot) {
  W();
  bFitMandS = true;
  const float s0[3] = {0, 3.5f, 7.0f}, m0[3] = {0, 50000.0f, 150000.0f};
  auto x = SpeciesByMass(s0, m0);
  FitProblem& fp = ProductionFitProblem();
  ASSERT_EQ(fp.Count(), 4);
  auto globalFit = [&](bool ml) {
    for (int c = 1; c <= 2; ++c) pfSed[c] = 0.85f * s0[c], pfDiffCoeff[c] = 1.17f * m0[c];
    bMarquardLevenbergMin = ml;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    W().CmFitStart();
    bMarquardLevenbergMin = false;
    std::vector<float> v(5);
    fp.Pack(4, v.data());
    return v;
  };
  const std::vector<float> byML = globalFit(true);
  const std::string failure = LastFitEnding().Text();
  const int noiseBoxes = Boxes(": NOISE"), failureBoxes = Boxes("not converged");
  x->MakeDisplayStringsGlobal();
  const std::string resultLine = XpResult.line[kNitLine];
  for (int c = 1; c <= 2; ++c) EXPECT_GT(byML[2 * c - 1], 0.1f * m0[c]) << "M" << c;

  const std::vector<float> bySimplex = globalFit(false);
  if (failure.empty()) {
    ExpectWithinErrors(byML, bySimplex, 0.3, "");
  } else {
    EXPECT_EQ(failureBoxes, 1) << failure;
    EXPECT_NE(resultLine.find(failure), std::string::npos) << resultLine;
    EXPECT_EQ(noiseBoxes, 0);
  }
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
  bFitMandS = false;
}

// The same two species from a wild start (M 10 000 and 800 000, s 1 and 20): whichever
// optimizer ran, a fit that ends far off the data is told so the same way, in one box, by the
// lines of systematic residuals with the share of smooth misfit; where a cap of
// Marquardt-Levenberg ended it, that box names the cap and how far the chi-square still fell
// (not only "not converged"). The simplex reaches the optimum and says nothing.
TEST_F(GlobalFitTest, FromAWildStartBothOptimizersDiagnoseTheMisfitAlike) {
  W();
  bFitMandS = true;
  const float s0[3] = {0, 3.5f, 7.0f}, m0[3] = {0, 50000.0f, 150000.0f};
  auto x = SpeciesByMass(s0, m0);
  for (bool ml : {true, false}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    pfSed[1] = 1.0f, pfSed[2] = 20.0f, pfDiffCoeff[1] = 10000.0f, pfDiffCoeff[2] = 800000.0f;
    bMarquardLevenbergMin = ml;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    W().CmFitStart();
    bMarquardLevenbergMin = false;
    const FitEnding& ending = LastFitEnding();
    const std::string text = ending.Text();
    const bool misfit = CalculateReducedChiSquare() > NOISECHISQFACTOR;
    EXPECT_EQ(Boxes("The residuals are systematic:"), misfit ? 1 : 0) << text;
    EXPECT_LE(Boxes(""), 1) << text;  // one box, the ending and the misfit together
    EXPECT_EQ(Boxes("does not match their data"), 0) << text;
    if (ending.kind == FitEndKind::OptimizerCap) {
      EXPECT_NE(text.find(", at its limit of "), std::string::npos) << text;
      EXPECT_NE(text.find("the reduced chi-square "), std::string::npos) << text;
    }
    EXPECT_EQ(Boxes("Marquardt-Levenberg not converged"), 0) << text;
  }
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
  bFitMandS = false;
}

// One species fitted as two through Global Fit with the default simplex, from the fast second
// species the scientist expects, in several seeds: the second species ends with little or no
// loading, so the data leave its D (and, without loading, its s) free or push it to its limit.
// The fit converges by itself within maxEvaluations (a key would arrive after some 5000; the
// simplex before ran on to it in seed 5, D2 walking past 50; the probe is not run again where
// it found nothing, nor its refit where the fits do not change), nothing walks off upwards, the
// species that is there keeps its s and D, and the result text names what the data left
// undetermined. Where the second species' D ends on 0, the data favouring a value beyond it by
// less than their noise explains, the fit converged there (not "stopped at the limit").
void GlobalFitTest::SuperfluousSpecies(const std::vector<unsigned>& seeds, int maxEvaluations) {
  auto x = MakeExperiment(Times(10, 900, 600), 120);
  FITTOL = 0.001f;
  SetComponents({1, 1, 0, 0});
  pfConcentration[1] = c0;
  pfConcentration[2] = 0.3f;
  piVarySed[2] = piVaryDiffCoeff[2] = 1;
  static unsigned seed = 0;
  int named = 0;
  for (unsigned sd : seeds) {
    seed = sd;
    SCOPED_TRACE("seed " + std::to_string(seed));
    SetSeedSource([] { return seed; });
    ResetRandomGenerators();
    pfSed[1] = 4.6f, pfDiffCoeff[1] = 5.0f, pfSed[2] = 8.0f, pfDiffCoeff[2] = 3.0f;
    auto& hb = plat::headless::defaultBackend();
    hb.clear();
    hb.setAutoAcknowledge(true);
    hb.injectKeyAtPoll(100000, ' ');
    W().CmFitStart();
    EXPECT_FALSE(LastFitInterrupted()) << nOptiItTot << " evaluations";
    EXPECT_LT(nOptiItTot, maxEvaluations);
    EXPECT_TRUE(LastFitEnding().Converged()) << LastFitEnding().Text();
    EXPECT_NEAR(pfSed[1], s, 0.01 * s);
    EXPECT_NEAR(pfDiffCoeff[1], D, 0.03 * D);
    EXPECT_LT(pfSed[2], 30.0f);
    EXPECT_LT(pfDiffCoeff[2], 30.0f);
    const std::string ending = LastFitEnding().Text();
    // Named only where the data cannot see it: a second species left without effect, not one
    // whose D or s the covariance gives an error (a D of 1.1 +- 1.5 is a value).
    if (ending.find("left undetermined by the data: ") != std::string::npos) {
      ++named;
      EXPECT_NE(ending.find("(no effect on the fit)"), std::string::npos) << ending;
      EXPECT_EQ(ending.find("(+-"), std::string::npos) << ending;
    }
    x->MakeDisplayStringsGlobal();
    EXPECT_NE(XpResult.line[kNitLine].find(ending), std::string::npos) << XpResult.line[kNitLine];
  }
  // Of several seeds, one at least leaves the second species without effect.
  if (seeds.size() > 1) EXPECT_GE(named, 1);
  RestartTestGenerators();
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
}

TEST_F(GlobalFitTest, ASuperfluousSpeciesEndsTheSimplexAndIsNamedUndetermined) { SuperfluousSpecies({1, 2, 6}, 350); }
// s held 20 % off and a second species without loading floated: the default simplex ends with
// s2 and D2 left undetermined, and the residuals systematic: a misfit, said in the one box of
// systematic residuals (the entries undetermined are a note), as where the second species is
// held and the fit converges on the misfit.
TEST_F(GlobalFitTest, AnUndeterminedEndingWithSystematicResidualsOpensOneBox) {
  auto x = MakeExperiment(Times(10, 900, 600), 120);
  FITTOL = 0.001f;
  SetComponents({1, 1, 0, 0});
  bAutoVaryConc = false;
  piVarySed[1] = 0;
  SetSeedSource([] { return 1u; });
  auto& hb = plat::headless::defaultBackend();
  for (bool floatSecond : {true, false}) {
    SCOPED_TRACE(floatSecond ? "second species floated" : "second species held");
    ResetRandomGenerators();
    pfConcentration[1] = c0, pfConcentration[2] = 0.0f;
    pfSed[1] = 1.2f * s, pfDiffCoeff[1] = 5.0f, pfSed[2] = 8.0f, pfDiffCoeff[2] = 3.0f;
    piVarySed[2] = piVaryDiffCoeff[2] = floatSecond;
    hb.clear();
    hb.setAutoAcknowledge(true);
    W().CmFitStart();
    const FitEnding& ending = LastFitEnding();
    EXPECT_EQ(ending.kind, FitEndKind::Misfit) << ending.Text();
    EXPECT_EQ(ending.Text().find("left undetermined by the data: ") != std::string::npos, floatSecond) << ending.Text();
    std::vector<std::string> boxes;
    for (const auto& e : hb.transcript())
      if (e.kind == "messagebox") boxes.push_back(e.caption + ": " + e.text);
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_EQ(boxes[0].rfind("Global Fit: SYSTEMATIC RESIDUALS: The residuals are systematic:", 0), 0u) << boxes[0];
  }
  RestartTestGenerators();
  piVarySed[1] = 1;
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
}

// Seed 5, which ran on before, and whose second species' D ends on 0.
TEST_F(GlobalFitTest, ASuperfluousSpeciesEndsTheSimplexInTheSeedThatRanOn) { SuperfluousSpecies({5}, 500); }

// A velocity experiment and a DLS experiment of the same species, each weighted by its own
// noise (0.01 fringes, 0.0003 in the field autocorrelation), fitted together: s and D within
// four errors of the truth, and each experiment's residuals at its own noise (the far smaller
// DLS noise must not pull the velocity fit away).
TEST_F(GlobalFitTest, VelocityAndDLSOfTheSameSpeciesAreFittedTogether) {
  auto vel = MakeExperiment();
  // The field autocorrelation 0.9·exp(−D q² τ) at 20 °C in water (D in cm²/s, q in 1/cm), with
  // noise; the file holds its square.
  const double q = 4 * M_PI * 1.33 * std::sin(M_PI / 4) / 632.8e-7, rate = D * 1e-7 * q * q;
  const int n = 60;
  const float dlsNoise = 0.0003f;
  std::mt19937 gen(17);
  std::normal_distribution<float> noise(0.0f, dlsNoise);
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    lag[i] = static_cast<float>(std::log10(0.02 / rate) + (i - 1) * std::log10(150.0) / (n - 1));
    const float g1 = static_cast<float>(0.9 * std::exp(-rate * std::pow(10.0, lag[i]))) + noise(gen);
    g2[i] = g1 * g1;
  }
  ASSERT_TRUE(SaveCurveInDLSFormat((dir_ + "/species.dlsdat").c_str(), n, lag.data(), g2.data(), "dls", 20.0f, 300,
                                   100.0f, 1.33f, 0.01002f, 90.0f, 632.8e-9f, false));
  CExperiment dls;
  dls.ExperimentType = DLS;
  dls.bValidatePathFix = false;
  ASSERT_TRUE(dls.LoadDLSData(nullptr, dir_.c_str(), "species.dlsdat"));
  dls.SetLoadDefaults();
  dls.ExperimentalNoise = dlsNoise;
  Slot(dls, 2);
  CheckXpTypes();
  FITTOL = 0.001f;
  W().CmFitStart();
  std::string report;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
  auto err = ReportedErrors(report);
  EXPECT_NEAR(pfSed[1], s, 4 * err["s1"]) << report;
  EXPECT_NEAR(pfDiffCoeff[1], D, 4 * err["D/M1"]) << report;
  EXPECT_NEAR(vel->locrmsd, sigma, 0.2 * sigma) << report;
  EXPECT_NEAR(dls.locrmsd, dlsNoise, 0.3 * dlsNoise) << report;
}
