// Global Fit of three synthetic velocity experiments (40 scans × 400 points each, two
// non-interacting species, TI and RI noise solved algebraically) from a fixed start 10 % off,
// through the window's fit driver: evaluations, evaluations per second, wall time to
// convergence, the share of the time spent evaluating the model, and the recovered s and D.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "velocityset.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "fitting/fitproblem.h"
#include "fitting/fitstate.h"
#include "fitting/newoptimize.h"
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
const float kSigma = 0.01f;

using benchvel::Folder;
using benchvel::WriteAndLoad;

// The production fit, with the time spent in its objective measured.
class TimedProduction : public FitProblem {
 public:
  FitProblem& p = ProductionFitProblem();
  double evalSeconds = 0;
  long evaluations = 0;
  int Count() override { return p.Count(); }
  void Pack(int n, float* v) override { p.Pack(n, v); }
  void Unpack(float* v) override { p.Unpack(v); }
  float Evaluate(float* v, ZEZIWindow* w) override {
    auto t0 = Clock::now();
    float chi = p.Evaluate(v, w);
    evalSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++evaluations;
    return chi;
  }
  void Randomize(int npoints, float** pp) override { p.Randomize(npoints, pp); }
  void DerivativeSteps(int n, const double* x, double* out) override { p.DerivativeSteps(n, x, out); }
  int NumPoints() override { return p.NumPoints(); }
  void CurrentFits(double* fit) override { p.CurrentFits(fit); }
  void PointWeights(MLPointWeight* w) override { p.PointWeights(w); }
  bool Prepare(ZEZIWindow* w) override { return p.Prepare(w); }
  void ScaleConcentrations(bool on) override { p.ScaleConcentrations(on); }
  void BeforeFinalEvaluation() override { p.BeforeFinalEvaluation(); }
  void AfterFinalEvaluation() override { p.AfterFinalEvaluation(); }
  void AfterRelease(ZEZIWindow* w) override { p.AfterRelease(w); }
  void Display(ZEZIWindow* w) override { p.Display(w); }
  void Repaint(ZEZIWindow* w) override { p.Repaint(w); }
  void StoreParameters(float* v) override { p.StoreParameters(v); }
};

void BM_GlobalFit(benchmark::State& state) {
  const bool ml = state.range(0) == 1;
  // The automatic choice takes the static-grid solver for these s values; its adaptive time
  // steps change in number with s, which makes chi-square rough at relative steps of 1e-5.
  const bool movingGridOnly = state.range(0) == 2;

  auto app = benchvel::StartProgram();
  ZEZIWindow* w = app->GetMainWindow();
  bAlwaysCheckFileTimestamp = false;
  bSimAnnealMin = false;
  bMarquardLevenbergMin = ml;
  bNonInteract = true;
  bSpeciesMassBalance = bFitMandS = false;
  bSimulationOutput = false;
  for (int c = 1; c <= 4; ++c) piComponentExist[c] = c <= 2, pfConcentration[c] = 0.0f;

  // Each experiment: the two species simulated at the true values, with
  // the loadings, TI and RI noise and Gaussian noise, written and loaded again.
  AllocateExperimentArray();
  std::vector<std::unique_ptr<CExperiment>> xps;
  std::mt19937 gen(11);
  std::normal_distribution<float> noise(0.0f, kSigma);
  const float rpms[3] = {50000, 45000, 40000};
  for (int e = 0; e < 3; ++e) {
    auto grid = WriteAndLoad("grid" + std::to_string(e), rpms[e], [](int, int) { return 0.0f; });
    // Loadings are given as the total and the fraction of species 2.
    pfConcentration[1] = kC[1] + kC[2];
    pfConcentration[2] = kC[2] / (kC[1] + kC[2]);
    for (int c = 1; c <= 2; ++c) pfSed[c] = kS[c], pfDiffCoeff[c] = kD[c];
    bAutoVaryConc = false;
    NoAlgebOpt = true;
    grid->blocalFitTimeIndepNoise = grid->blocalFitRINoise = grid->blocalAutoVaryBaseline = false;
    grid->RunSedimentation(nullptr);
    NoAlgebOpt = false;
    auto x = WriteAndLoad("xp" + std::to_string(e), rpms[e], [&](int k, int i) {
      double r = grid->ppRData[k][i];
      return static_cast<float>(grid->ppAFit[k][i] + 0.03 * std::cos(15 * r) + 0.002 * k - 0.04) +
             noise(gen);
    });
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
    x->blocalAutoVaryBaseline = false;
    x->ExperimentalNoise = kSigma;
    x->iExperimentNumber = e + 1;
    ppAllExperiments[e + 1] = x.get();
    xps.push_back(std::move(x));
  }
  CheckXpTypes();
  bAutoVaryConc = true;

  const bool savedAuto = bAutoSimMethod, savedMoving = bMovingGrid;
  if (movingGridOnly) bAutoSimMethod = false, bMovingGrid = true;
  TimedProduction timed;
  double wall = 0;
  for (auto _ : state) {
    pfSed[1] = 1.1f * kS[1], pfSed[2] = 0.9f * kS[2];
    pfDiffCoeff[1] = 0.9f * kD[1], pfDiffCoeff[2] = 1.1f * kD[2];
    piVarySed[1] = piVarySed[2] = piVaryDiffCoeff[1] = piVaryDiffCoeff[2] = 1;
    auto t0 = Clock::now();
    OptimizeProblem(timed, w);
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["evaluations"] = static_cast<double>(timed.evaluations);
  state.counters["evals_per_s"] = timed.evaluations / wall;
  state.counters["wall_s"] = wall;
  state.counters["eval_share"] = timed.evalSeconds / wall;
  state.counters["red_chi2"] = CalculateReducedChiSquare();
  state.counters["s1_err_pct"] = 100 * (pfSed[1] - kS[1]) / kS[1];
  state.counters["s2_err_pct"] = 100 * (pfSed[2] - kS[2]) / kS[2];
  state.counters["D1_err_pct"] = 100 * (pfDiffCoeff[1] - kD[1]) / kD[1];
  state.counters["D2_err_pct"] = 100 * (pfDiffCoeff[2] - kD[2]) / kD[2];
  for (int i = 1; i <= 3; ++i) ppAllExperiments[i] = nullptr;
  app.reset();
  std::filesystem::remove_all(Folder());
  bAutoSimMethod = savedAuto, bMovingGrid = savedMoving;
}
// 0: the restarted simplex (the default method), 1: Marquardt-Levenberg, 2: the simplex with
// the moving-grid solver for every species.
BENCHMARK(BM_GlobalFit)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
