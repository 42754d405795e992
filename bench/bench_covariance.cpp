// Covariance errors against the scatter of repeated noise realisations: two species fitted by
// s and molar mass (as the example analysis is) on one velocity experiment (40 scans × 400
// points, noise 0.005, TI and RI noise solved algebraically). The first realisation gives the
// covariance errors, with the derivative steps from the parameters' error scale and with the
// fit's own forward steps; every realisation is fitted from the true values with the default
// optimizer, and the standard deviation of the fitted values over the realisations is the
// independent estimate. Counters per parameter (M1, s1, M2, s2 in vector order): the ratio of
// the covariance error to that standard deviation for both step choices (1 is the goal; with
// 20 realisations the ratio itself scatters by about ±16 %). Arguments: realisations, and the
// solver (0 the automatic choice, 1 the moving grid throughout, 2 the static grid with its
// grown time steps, whose chi-square is rough in s and D).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "velocityset.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "lamm/clstepplan.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

const float kS[3] = {0, 3.5f, 7.0f}, kM[3] = {0, 50000.0f, 150000.0f}, kC[3] = {0, 0.6f, 0.4f};
const float kSigma = 0.005f;

using benchvel::Folder;
using benchvel::WriteAndLoad;

void SetTruth() {
  for (int c = 1; c <= 2; ++c) pfSed[c] = kS[c], pfDiffCoeff[c] = kM[c];
}

// Covariance errors (absolute) of the current fit, in vector order.
std::vector<double> CovarianceErrors(FitProblem& fp, ZEZIWindow* w) {
  const int n = fp.Count();
  double** cov = dmatrix(1, n, 1, n);
  int dim = n;
  MLCovarianceMatrixProblem(fp, w, cov, &dim, nullptr);
  const double chi = CalculateReducedChiSquare();
  std::vector<float> v(n + 1);
  fp.Pack(n, v.data());
  std::vector<double> se(n + 1);
  for (int i = 1; i <= n; ++i) se[i] = std::sqrt(std::max(0.0, cov[i][i]) * chi) * std::fabs(v[i]);
  free_dmatrix(cov, 1, n, 1, n);
  return se;
}

void BM_CovarianceAgainstRealisations(benchmark::State& state) {
  const int realisations = static_cast<int>(state.range(0));
  const bool savedAuto = bAutoSimMethod, savedMoving = bMovingGrid;
  const bool savedPlanned = bLammPlannedSteps;
  if (state.range(1) == 1) bAutoSimMethod = false, bMovingGrid = true;
  if (state.range(1) == 2) bLammPlannedSteps = false;
  auto app = benchvel::StartProgram();
  ZEZIWindow* w = app->GetMainWindow();
  bAlwaysCheckFileTimestamp = false;
  bSimAnnealMin = bMarquardLevenbergMin = false;
  bNonInteract = true;
  bSpeciesMassBalance = false;
  bFitMandS = true;
  bSimulationOutput = false;
  bOptiTmpSave = false;
  for (int c = 1; c <= 4; ++c) piComponentExist[c] = c <= 2, pfConcentration[c] = 0.0f;
  AllocateExperimentArray();

  auto grid = WriteAndLoad("grid", 50000, [](int, int) { return 0.0f; });
  pfConcentration[1] = kC[1] + kC[2];
  pfConcentration[2] = kC[2] / (kC[1] + kC[2]);
  SetTruth();
  bAutoVaryConc = false;
  NoAlgebOpt = true;
  grid->blocalFitTimeIndepNoise = grid->blocalFitRINoise = grid->blocalAutoVaryBaseline = false;
  grid->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  FitProblem& fp = ProductionFitProblem();

  int n = 0;
  std::vector<double> errSteps, errForward;
  std::vector<std::vector<float>> fitted;
  for (auto _ : state) {
    for (int r = 0; r < realisations; ++r) {
      std::mt19937 gen(100 + r);
      std::normal_distribution<float> noise(0.0f, kSigma);
      auto x = WriteAndLoad("xp" + std::to_string(r), 50000, [&](int k, int i) {
        double rr = grid->ppRData[k][i];
        return static_cast<float>(grid->ppAFit[k][i] + 0.03 * std::cos(15 * rr) + 0.002 * k - 0.04) + noise(gen);
      });
      x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
      x->blocalAutoVaryBaseline = false;
      x->ExperimentalNoise = kSigma;
      x->iExperimentNumber = 1;
      ppAllExperiments[1] = x.get();
      CheckXpTypes();
      bAutoVaryConc = true;
      piVarySed[1] = piVarySed[2] = piVaryDiffCoeff[1] = piVaryDiffCoeff[2] = 1;
      SetTruth();
      OptimizeProblem(fp, w);
      n = fp.Count();
      std::vector<float> v(n + 1);
      fp.Pack(n, v.data());
      fitted.push_back(v);
      if (r == 0) {
        bCovarianceStepsFromErrors = true;
        errSteps = CovarianceErrors(fp, w);
        bCovarianceStepsFromErrors = false;
        errForward = CovarianceErrors(fp, w);
        bCovarianceStepsFromErrors = true;
      }
      ppAllExperiments[1] = nullptr;
    }
  }
  for (int i = 1; i <= n; ++i) {
    double mean = 0, var = 0;
    for (const auto& v : fitted) mean += v[i];
    mean /= fitted.size();
    for (const auto& v : fitted) var += (v[i] - mean) * (v[i] - mean);
    const double sd = std::sqrt(var / std::max<size_t>(1, fitted.size() - 1));
    const std::string p = "p" + std::to_string(i);
    state.counters[p + "_sd"] = sd;
    state.counters[p + "_cov_steps_ratio"] = errSteps[i] / sd;
    state.counters[p + "_cov_forward_ratio"] = errForward[i] / sd;
  }
  app.reset();
  std::filesystem::remove_all(Folder());
  bAutoSimMethod = savedAuto, bMovingGrid = savedMoving;
  bLammPlannedSteps = savedPlanned;
}

}  // namespace

BENCHMARK(BM_CovarianceAgainstRealisations)->Args({3, 0})->Args({20, 0})->Args({20, 1})->Args({20, 2})->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
