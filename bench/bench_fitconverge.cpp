// Convergence of Global Fit over repeats: a two-species velocity experiment (40 scans × 400
// points, noise 0.005, TI and RI noise solved algebraically) with the meniscus floated beside
// s and D of both species. The least-squares optimum and its standard errors are found first
// (Marquardt-Levenberg and the simplex in turn from the true values, the covariance matrix at
// the best point); then every repeat starts from s and D 20 % off (random signs) and the
// meniscus 0.02 cm off, and is counted as converged when every parameter lies within 0.5
// standard error of that optimum. Counters: repeats converged, the largest distance in
// standard errors over all repeats and its median, evaluations per fit, and goal_met (1 when
// every repeat converged: the goal of the default optimizer is 20 of 20). Arguments: the
// method (0 the restarted simplex, the default; 1 Marquardt-Levenberg), the repeats, and the
// solver (0 the automatic choice, 1 the moving grid throughout).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "velocityset.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "platform/sys/files.h"
#include "shell/paths.h"
#include "shell/preferences.h"
#include "shell/zeziwindow.h"

namespace {

using Clock = std::chrono::steady_clock;

const float kS[3] = {0, 4.0f, 8.0f}, kD[3] = {0, 6.0f, 4.0f}, kC[3] = {0, 2.0f, 1.0f};
const float kSigma = 0.005f;
const float kMeniscus = 5.95f;

using benchvel::Folder;
using benchvel::WriteAndLoad;

struct Point {
  float s[3], d[3], men;
};

Point Current(const CExperiment& x) {
  return {{0, pfSed[1], pfSed[2]}, {0, pfDiffCoeff[1], pfDiffCoeff[2]}, x.Meniscus};
}

void Set(const Point& p, CExperiment& x) {
  for (int c = 1; c <= 2; ++c) pfSed[c] = p.s[c], pfDiffCoeff[c] = p.d[c];
  x.Meniscus = p.men;
}

// Largest distance from the optimum in standard errors, over s1, s2, D1, D2 and the meniscus.
double Distance(const Point& p, const Point& opt, const double* se) {
  const double d[5] = {p.s[1] - opt.s[1], p.s[2] - opt.s[2], p.d[1] - opt.d[1], p.d[2] - opt.d[2],
                       p.men - opt.men};
  double m = 0;
  for (int i = 0; i < 5; ++i) m = std::max(m, std::fabs(d[i]) / se[i]);
  return m;
}

void BM_Converge(benchmark::State& state) {
  const bool ml = state.range(0) == 1;
  const int repeats = static_cast<int>(state.range(1));
  // The automatic solver choice takes the static grid here, whose chi-square is rough in s;
  // range 2 = 1 takes the moving grid for every species.
  const bool movingGridOnly = state.range(2) == 1;
  const bool savedAuto = bAutoSimMethod, savedMoving = bMovingGrid;
  if (movingGridOnly) bAutoSimMethod = false, bMovingGrid = true;
  auto app = benchvel::StartProgram();
  ZEZIWindow* w = app->GetMainWindow();
  bAlwaysCheckFileTimestamp = false;
  bSimAnnealMin = false;
  bNonInteract = true;
  bSpeciesMassBalance = bFitMandS = false;
  bSimulationOutput = false;
  bOptiTmpSave = false;
  for (int c = 1; c <= 4; ++c) piComponentExist[c] = c <= 2, pfConcentration[c] = 0.0f;

  AllocateExperimentArray();
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, kSigma);
  auto grid = WriteAndLoad("grid", 50000, [](int, int) { return 0.0f; });
  grid->Meniscus = kMeniscus;
  pfConcentration[1] = kC[1] + kC[2];
  pfConcentration[2] = kC[2] / (kC[1] + kC[2]);
  for (int c = 1; c <= 2; ++c) pfSed[c] = kS[c], pfDiffCoeff[c] = kD[c];
  bAutoVaryConc = false;
  NoAlgebOpt = true;
  grid->blocalFitTimeIndepNoise = grid->blocalFitRINoise = grid->blocalAutoVaryBaseline = false;
  grid->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  auto x = WriteAndLoad("xp", 50000, [&](int k, int i) {
    double r = grid->ppRData[k][i];
    return static_cast<float>(grid->ppAFit[k][i] + 0.03 * std::cos(15 * r) + 0.002 * k - 0.04) + noise(gen);
  });
  x->Meniscus = kMeniscus;
  x->FitLeftLim = 6.0f;
  x->MINMENISCUS = 5.90f;
  x->MAXMENISCUS = 5.99f;
  x->blocalVaryMeniscus = true;
  x->blocalVaryMeniscusWarned = true;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  x->blocalAutoVaryBaseline = false;
  x->ExperimentalNoise = kSigma;
  x->iExperimentNumber = 1;
  ppAllExperiments[1] = x.get();
  CheckXpTypes();
  bAutoVaryConc = true;
  piVarySed[1] = piVarySed[2] = piVaryDiffCoeff[1] = piVaryDiffCoeff[2] = 1;
  FitProblem& fp = ProductionFitProblem();

  // The optimum: alternate the two methods from the true values until neither improves.
  Point truth{{0, kS[1], kS[2]}, {0, kD[1], kD[2]}, kMeniscus};
  Set(truth, *x);
  double best = 1e30;
  for (int round = 0; round < 4; ++round) {
    bMarquardLevenbergMin = round % 2 == 0;
    OptimizeProblem(fp, w);
    double chi = CalculateReducedChiSquare();
    if (!(chi < best * (1 - 1e-7))) break;
    best = chi;
  }
  const Point opt = Current(*x);
  const double bestChi = CalculateReducedChiSquare();
  const int n = fp.Count();
  double** cov = dmatrix(1, n, 1, n);
  int dim = n;
  MLCovarianceMatrixProblem(fp, w, cov, &dim, nullptr);
  // The scaled covariance is relative to the values; errors scaled by the reduced chi-square.
  std::vector<float> v(n + 1);
  fp.Pack(n, v.data());
  double se[5];
  const double values[5] = {opt.s[1], opt.s[2], opt.d[1], opt.d[2], opt.men};
  // Vector order: meniscus first (its row precedes the species rows), then s and D per species.
  std::vector<double> rel(n + 1);
  for (int i = 1; i <= n; ++i) rel[i] = std::sqrt(std::max(0.0, cov[i][i]) * bestChi);
  for (int k = 0; k < 5; ++k) {
    se[k] = 0;
    for (int i = 1; i <= n; ++i)
      if (std::fabs(v[i] - values[k]) <= 1e-6 * std::fabs(values[k])) se[k] = rel[i] * std::fabs(values[k]);
  }
  free_dmatrix(cov, 1, n, 1, n);
  Set(opt, *x);

  bMarquardLevenbergMin = ml;
  std::mt19937 starts(2026);
  std::vector<double> dist;
  long evals = 0;
  for (auto _ : state) {
    for (int r = 0; r < repeats; ++r) {
      Point s = opt;
      for (int c = 1; c <= 2; ++c) {
        s.s[c] = truth.s[c] * (starts() % 2 ? 1.2f : 0.8f);
        s.d[c] = truth.d[c] * (starts() % 2 ? 1.2f : 0.8f);
      }
      s.men = kMeniscus + (starts() % 2 ? 0.02f : -0.02f);
      Set(s, *x);
      OptimizeProblem(fp, w);
      evals += nOptiItTot;  // counted from 0 by every fit
      dist.push_back(Distance(Current(*x), opt, se));
      state.counters["d" + std::to_string(r)] = dist.back();
    }
  }
  std::vector<double> sorted = dist;
  std::sort(sorted.begin(), sorted.end());
  state.counters["converged"] = static_cast<double>(std::count_if(dist.begin(), dist.end(), [](double d) { return d <= 0.5; }));
  state.counters["repeats"] = repeats;
  state.counters["goal_met"] = std::all_of(dist.begin(), dist.end(), [](double d) { return d <= 0.5; }) ? 1 : 0;
  state.counters["max_se"] = sorted.empty() ? 0 : sorted.back();
  state.counters["median_se"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  state.counters["evals_per_fit"] = repeats ? static_cast<double>(evals) / repeats : 0;
  state.counters["opt_red_chi2"] = bestChi;
  for (int k = 0; k < 5; ++k) state.counters["se_rel" + std::to_string(k)] = se[k] / std::fabs(values[k]);
  ppAllExperiments[1] = nullptr;
  app.reset();
  std::filesystem::remove_all(Folder());
  bAutoSimMethod = savedAuto, bMovingGrid = savedMoving;
}

}  // namespace

BENCHMARK(BM_Converge)
    ->Args({0, 20, 0})
    ->Args({1, 20, 0})
    ->Args({0, 20, 1})
    ->Args({1, 20, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
