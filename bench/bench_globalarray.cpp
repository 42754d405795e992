// Speed of the global-array solvers of rapid self-association: a monomer-dimer system (4 S and
// 7 S, logKaMoDi 5, half the signal in dimers at the loading) at 50000 rpm on the static grid
// and on the moving hat, and a 1-4-8 table model on the static grid; 60 scans over 3 h, 500
// nodes, written onto a loaded velocity experiment as a fit would write them.
//
// Each run reports its time per node-step (grid size times accepted steps) as a ratio to the
// calibration loop of bench_lamm (one tridiagonal product and one Thomas solve per node) and to
// the single-species static-grid and moving-hat runs of the Lamm solution object on a grid of
// the same size, the steps it took, and for the table model the rows read per look-up. CPU time
// of the running thread, as in bench_lamm.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/lamm/lammfixture.h"
#include "datafiles/xladat.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"

namespace {

constexpr int kNodes = 500;

double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

// The calibration loop of bench_lamm: seconds per node of a tridiagonal product and a Thomas
// solve with divisions, 200 nodes, best of several rounds.
double CalibrationPerNode() {
  static double best = 0;
  if (best > 0) return best;
  const int n = 200, reps = 20000;
  std::vector<double> a(n + 1), b(n + 1), c(n + 1), e(n + 1), f(n + 1), g(n + 1), x(n + 1),
      r(n + 1), gam(n + 1);
  for (int i = 1; i <= n; i++) {
    a[i] = -0.3 - 1e-4 * i, c[i] = -0.2 + 1e-4 * i, b[i] = 1.7;
    e[i] = 0.3, f[i] = 0.4, g[i] = 0.25, x[i] = 1.0 + 0.001 * i;
  }
  best = 1e30;
  for (int round = 0; round < 7; round++) {
    double t0 = ThreadSeconds();
    for (int k = 0; k < reps; k++) {
      r[1] = f[1] * x[1] + g[1] * x[2];
      for (int i = 2; i < n; i++) r[i] = e[i] * x[i - 1] + f[i] * x[i] + g[i] * x[i + 1];
      r[n] = e[n] * x[n - 1] + f[n] * x[n];
      double beta = b[1];
      x[1] = r[1] / beta;
      for (int j = 2; j <= n; j++) {
        gam[j] = c[j - 1] / beta;
        beta = b[j] - a[j] * gam[j];
        x[j] = (r[j] - a[j] * x[j - 1]) / beta;
      }
      for (int j = n - 1; j >= 1; j--) x[j] -= gam[j + 1] * x[j + 1];
      benchmark::DoNotOptimize(x.data());
    }
    best = std::min(best, (ThreadSeconds() - t0) / ((double)reps * n));
  }
  return best;
}

std::vector<double> ScanTimes() {
  std::vector<double> t;
  for (int i = 1; i <= 60; i++) t.push_back(3 * 3600.0 * i / 60);
  return t;
}

// A velocity experiment of 60 scans (6.0 .. 7.19 cm, 239 points) at 50000 rpm, loaded from
// scans written into a private folder.
std::unique_ptr<CExperiment> VelocityExperiment() {
  namespace fs = std::filesystem;
  static std::string dir;
  static std::string names;
  if (dir.empty()) {
    dir = (fs::temp_directory_path() / ("talvorn_bench_ga_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s/", dir.c_str());
    nskipfiles = 1;
    bAlwaysCheckFileTimestamp = false;
    std::vector<double> times = ScanTimes();
    const int n = 239;
    std::vector<float> r(n + 1), s(n + 1, 0.0f);
    for (int i = 1; i <= n; ++i) r[i] = 6.0f + 0.005f * (i - 1);
    for (size_t k = 0; k < times.size(); ++k) {
      std::string name = "s" + std::to_string(100 + k) + ".ip1";
      const double w = 2 * M_PI * 50000 / 60.0;
      plat::FILETIME ft{};
      SaveCurveInVUZFormat((dir + "/" + name).c_str(), n, r.data(), s.data(), nullptr, "scan",
                           true, ft, ft, ft, false, 'P', 1, 20.0f, 50000L,
                           static_cast<long>(times[k]), static_cast<float>(w * w * times[k]), 280,
                           1);
      names += (k ? " " : "") + name;
    }
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = SEDVELOCITY;
  x->LoadVUZData(nullptr, dir.c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = 6.0f;
  x->Bottom = 7.2f;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  return x;
}

enum class Model { MonomerDimer, Table148 };

void SetModel(Model m) {
  for (bool* f : {&bMonoDimer, &bMonoTrimer, &bHomoNAssoc, &bMonoDimerTetramer,
                  &bMonoTetraOctamer, &bMonoMmerNmer, &b2StepIsodesmic, &bNonIdealSedimentation,
                  &bSpeciesAnalysis, &bNonidealSelfAssoc})
    *f = false;
  SimExtinctionCoeffMono = 1e5f;
  if (m == Model::MonomerDimer) {
    bMonoDimer = true;
    logKaMoDi = 5;
    SimSedCoeffMo = 4, SimSedCoeffDi = 7;
    SimDiffcoeffMo = 7e-7, SimDiffcoeffDi = 5e-7;
  } else {
    bMonoTetraOctamer = true;
    logKaMoTe148 = 15, logKaMoOct148 = 30;
    Vary148SecondStepDiff = false;
    SimSedCoeffMo148 = 3, SimSedCoeffTe148 = 7, SimSedCoeffOct148 = 11;
    SimDiffcoeffMo148 = 8e-7, SimDiffcoeffTe148 = 5e-7, SimDiffcoeffOct148 = 4e-7;
  }
}

// One run as the evaluation prepares it; returns the thread CPU seconds of the solver.
double RunOnce(CExperiment& x, bool moving) {
  SimMeniscus = x.Meniscus, SimBottom = x.Bottom;
  SimOmega = SimConstOmega = 50000;
  SimRampTime = 0, SimRampdt = 10;
  bAccelerating = bRampOmega = false;
  bClaverieCN = !moving, bMovingGrid = moving, bFixedDt = false, bAutoGridSed = true;
  bAutoVaryConc = false;
  RemoveIterationVectors();
  nGridSize = kNodes;
  InitializeIterationVectors();
  for (int i = 1; i <= kNodes; ++i) Free[i] = 0.5;
  MaxRelativeIncrease = 1, MinRelativeIncrease = 0.1, DesiredRelativeIncrease = 0.5;
  running = 1, NumberOfIterations = 0, ElapsedTime = 0, nextcurve = 1;
  nextcurvetime = timert = x.pAllParams[x.CTIMEORDER[1]].RealTime;
  timeron = 1, dt = userdefdt = 1;
  for (int k = 1; k <= x.NFILES; ++k)
    for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAFit[k][i] = 0;
  pSimExperiment = &x;
  double t0 = ThreadSeconds();
  if (moving) MHMoDiEvolution();
  else MoDiEvolution();
  double t = ThreadSeconds() - t0;
  pSimExperiment = nullptr;
  return t;
}

// Seconds per node-step of the Lamm solution object for one species of 4 S on a fixed grid of
// kNodes nodes, static grid or moving hat.
double SingleSpeciesPerNodeStep(bool moving) {
  static double cached[2] = {0, 0};
  if (cached[moving] > 0) return cached[moving];
  LammSetup S(4, 7e-7, 50000, ScanTimes(), 239, 6.0, 7.2);
  S.autosim = false, S.movinghat = moving, S.autosize = false, S.optimize = false;
  S.defngrid = S.lowlim = S.uplim = kNodes;
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    CLammIdeal& p = S.Load(1.0);
    double t0 = ThreadSeconds();
    p.CLRunSedimentation();
    double t = ThreadSeconds() - t0;
    best = std::min(best, t / ((double)p.CLnGridSize * (double)p.CLNumberOfIterations));
  }
  return cached[moving] = best;
}

void BM_RapidSelfAssociation(benchmark::State& state, Model model, bool moving) {
  SetModel(model);
  auto x = VelocityExperiment();
  double seconds = 0;
  long runs = 0;
  nLookUps = nLookUpRowsScanned = 0;
  for (auto _ : state) {
    seconds += RunOnce(*x, moving);
    benchmark::DoNotOptimize(x->ppAFit[x->NFILES][100]);
    ++runs;
  }
  const double nodesteps = (double)kNodes * (double)NumberOfIterations;
  const double perNodeStep = seconds / (runs * nodesteps);
  state.counters["steps"] = (double)NumberOfIterations;
  state.counters["ns_per_node_step"] = 1e9 * perNodeStep;
  state.counters["ratio_to_calibration"] = perNodeStep / CalibrationPerNode();
  state.counters["ratio_to_single_species"] = perNodeStep / SingleSpeciesPerNodeStep(moving);
  if (moving) state.counters["steps_per_swap"] = NumberOfIterations / std::max(1, nswaps);
  if (nLookUps > 0) state.counters["rows_per_lookup"] = (double)nLookUpRowsScanned / nLookUps;
  if (TriDiagError || DiscretizationError) state.SkipWithError("solver failed");
}

BENCHMARK_CAPTURE(BM_RapidSelfAssociation, monomer_dimer_static, Model::MonomerDimer, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidSelfAssociation, monomer_dimer_moving_hat, Model::MonomerDimer, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RapidSelfAssociation, table_148_static, Model::Table148, false)
    ->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
