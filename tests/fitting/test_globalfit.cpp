// Global Fit end to end: velocity scans simulated by the Lamm solver with known s, D, loading,
// time- and radially-invariant noise and Gaussian noise, written by the scan writer and loaded as
// a user would, then fitted from a start 20 % off through the window's Global Fit command.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "evaluation/evalfixture.h"
#include "evaluation/sedeq.h"
#include "distributions/kernelstate.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

// The key arrives at this poll of the keyboard; a fit to convergence takes more evaluations.
constexpr int kKeyPoll = 200;
constexpr size_t kFullFitEvaluations = 60;

class GlobalFitTest : public EvalTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    appdir_ = (fs::temp_directory_path() / ("talvorn_globalfit_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(appdir_);
    plat::SetProgramFolder(appdir_);
    SetProgramPath(appdir_);
    InitializeDirectories();
    std::ofstream(appdir_ + "talvornparams.ini") << "1\n0\n0\n1\n0\n0\n0\n50\n10\n1\n499\n";
    static const char* argv0 = "talvorn";
    app_ = StartTalvorn(1, &argv0);
    bSimAnnealMin = bMarquardLevenbergMin = false;  // the simplex, as a first fit uses
    EvalTest::SetUp();
    fittol_ = FITTOL;
    // The fit's notes on adjusted limits are acknowledged as a user would.
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  void TearDown() override {
    EvalTest::TearDown();
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    app_.reset();
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    FITTOL = fittol_;
    bSaveFitTrajectory = false;
    plat::SetProgramFolder("");
    std::filesystem::remove_all(appdir_);
  }
  ZEZIWindow& W() { return *app_->GetMainWindow(); }

  // Writes scan set `stem` whose k-th scan, taken at times[k-1], holds data(k, i) on the grid of
  // `grid`, and loads it.
  std::unique_ptr<CExperiment> WriteAndLoad(const CExperiment& grid, const std::vector<double>& times,
                                            const std::string& stem, const std::function<float(int, int)>& data) {
    std::string names;
    for (int k = 1; k <= grid.NFILES; ++k) {
      const int n = grid.NDAT[k];
      const float r0 = grid.ppRData[k][1], dr = (grid.ppRData[k][n] - r0) / (n - 1);
      const std::string name = stem + std::to_string(100 + k) + ".ip1";
      Write(name, 'P', 50000, times[k - 1], n, r0, dr,
            [&](float r) { return data(k, static_cast<int>(std::lround((r - r0) / dr)) + 1); });
      names += (k > 1 ? " " : "") + name;
    }
    auto x = std::make_unique<CExperiment>();
    x->ExperimentType = SEDVELOCITY;
    EXPECT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
    x->SetLoadDefaults();
    x->Meniscus = grid.Meniscus;
    x->Bottom = grid.Bottom;
    return x;
  }

  // Parameter errors from the covariance report, by label.
  static std::map<std::string, double> ReportedErrors(const std::string& report) {
    std::map<std::string, double> err;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
      const size_t colon = line.find(": \t");
      double value, error;
      if (colon == std::string::npos || colon < 30 ||
          std::sscanf(line.c_str() + colon + 3, "%le\t(%le)", &value, &error) != 2)
        continue;
      std::string label = line.substr(0, colon);
      label.erase(label.find_last_not_of(' ') + 1);
      err[label] = error;
    }
    return err;
  }

  static double TrueTI(double r) { return 0.03 * std::cos(15.0 * r); }
  static double TrueRI(int k) { return 0.02 - 0.002 * k; }

  // One species of known s, D and loading simulated on 20 scans of 200 points, with TI, RI and
  // Gaussian noise, written and loaded again as experiment 1 with its noise solved.
  std::unique_ptr<CExperiment> MakeExperiment() {
    W();
    grid_ = Load(SEDVELOCITY, times_, 200, 6.0f, 0.005f);
    pfSed[1] = s;
    pfDiffCoeff[1] = D;
    NoAlgebOpt = true;
    bAutoVaryConc = false;
    grid_->RunSedimentation(nullptr);
    NoAlgebOpt = false;
    EXPECT_GT(grid_->ppAFit[grid_->NFILES][190], 0.5f);  // the plateau
    EXPECT_LT(grid_->ppAFit[grid_->NFILES][20], 0.01f);  // cleared behind the boundary
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, sigma);
    auto x = WriteAndLoad(*grid_, times_, "fit", [&](int k, int i) {
      return static_cast<float>(c0 * grid_->ppAFit[k][i] + TrueTI(grid_->ppRData[k][i]) + TrueRI(k)) + noise(gen);
    });
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    x->blocalAutoVaryBaseline = false;
    x->ExperimentalNoise = sigma;
    Slot(*x, 1);
    CheckXpTypes();
    bAutoVaryConc = true;
    // Start 20 % off, s and D floated; loading and noise are solved at every step.
    pfSed[1] = 1.2f * s;
    pfDiffCoeff[1] = 0.8f * D;
    piVarySed[1] = piVaryDiffCoeff[1] = 1;
    return x;
  }

  const float s = 4.0f, D = 6.0f, c0 = 3.0f, sigma = 0.01f;
  const std::vector<double> times_ = Times(20, 600, 300);
  std::unique_ptr<CExperiment> grid_;
  float fittol_ = 0;
  std::string appdir_;
  std::unique_ptr<ZEZIApp> app_;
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
  bContinuousSDistribution = true;
  W().CmImportDistribution();
  W().CmRecalculateInternal();
  bContinuousSDistribution = false;
  EXPECT_EQ(Boxes("Importing a distribution"), 1);
  EXPECT_EQ(Boxes("Recalculating a distribution"), 1);
  EXPECT_FALSE(bSimulationOutput);
}

}  // namespace
