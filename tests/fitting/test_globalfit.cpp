// Global Fit end to end: velocity scans simulated by the Lamm solver with known s, D, loading,
// time- and radially-invariant noise and Gaussian noise, written by the scan writer and loaded as
// a user would, then fitted from a start 20 % off through the window's Global Fit command.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/kernelstate.h"
#include "parameters/ormodels.h"
#include "evaluation/sedeq.h"
#include "fitting/covariance.h"
#include "datafiles/dlsdat.h"
#include "fitting/fitproblem.h"
#include "kit/nrutil.h"
#include "velocityfit_fixture.h"

namespace {

// The key arrives at this poll of the keyboard; a fit to convergence takes more evaluations.
constexpr int kKeyPoll = 200;
constexpr size_t kFullFitEvaluations = 60;

class GlobalFitTest : public VelocityFitTest {};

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
  std::vector<double> chi;
  for (const auto& f : std::filesystem::directory_iterator(TEMPPATH)) {
    if (f.path().filename().string().rfind("FitTrajectory_", 0) != 0) continue;
    std::ifstream in(f.path());
    std::string line;
    while (std::getline(in, line))
      if (size_t at = line.find("--> "); at != std::string::npos) chi.push_back(std::stod(line.substr(at + 4)));
  }
  ASSERT_GT(chi.size(), 3u);
  EXPECT_LT(chi.size(), kFullFitEvaluations);  // stopped well before convergence
  const double best = *std::min_element(chi.begin(), chi.end());
  EXPECT_GT(best, 1.5);  // far from the minimum: the stop came early
  float v[3];
  ASSERT_EQ(ProductionFitProblem().Count(), 2);
  ProductionFitProblem().Pack(2, v);
  EXPECT_NEAR(ProductionFitProblem().Evaluate(v, &W()), best, 1e-5 * best);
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

}  // namespace

// Marquardt-Levenberg and the restarted simplex, started 10 % off, end at the same minimum of a
// two-species fit (s and D of both floated): every parameter within half a standard error.
TEST_F(GlobalFitTest, MarquardtLevenbergAndTheSimplexReachTheSameMinimumOfTwoSpecies) {
  W();
  const std::vector<double> times = Times(20, 600, 300);
  grid_ = Load(SEDVELOCITY, times, 200, 6.0f, 1.0f / 200);
  SetComponents({1, 1, 0, 0});
  const float s0[3] = {0, 3.0f, 7.0f}, d0[3] = {0, 7.0f, 4.0f};
  pfConcentration[1] = 1.0f;  // the total, and the fraction of species 2
  pfConcentration[2] = 0.4f;
  for (int c = 1; c <= 2; ++c) pfSed[c] = s0[c], pfDiffCoeff[c] = d0[c];
  NoAlgebOpt = true;
  grid_->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  std::mt19937 gen(3);
  std::normal_distribution<float> noise(0.0f, sigma);
  auto x = WriteAndLoad(*grid_, times, "two", [&](int k, int i) { return c0 * grid_->ppAFit[k][i] + noise(gen); });
  x->ExperimentalNoise = sigma;
  Slot(*x, 1);
  CheckXpTypes();
  bAutoVaryConc = true;
  for (int c = 1; c <= 2; ++c) piVarySed[c] = piVaryDiffCoeff[c] = 1;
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
  const double chiSimplex = CalculateReducedChiSquare();
  double** cov = dmatrix(1, 4, 1, 4);
  int dim = 4;
  ASSERT_TRUE(MLCovarianceMatrixProblem(fp, &W(), cov, &dim, nullptr));
  for (int i = 1; i <= 4; ++i) {
    const double se = std::sqrt(cov[i][i] * chiSimplex) * std::fabs(bySimplex[i]);
    EXPECT_NEAR(byML[i], bySimplex[i], 0.5 * se) << "entry " << i << ", chi-square ML " << chiML << " simplex " << chiSimplex;
  }
  free_dmatrix(cov, 1, 4, 1, 4);
  piVarySed[2] = piVaryDiffCoeff[2] = 0;
}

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
