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
#include "benchcalibration.h"
#include "datafiles/xladat.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simsettings.h"
#include "legacysolvers/singlespecies.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/settings.h"

namespace {

constexpr int kNodes = 500;

std::vector<double> ScanTimes() {
  std::vector<double> t;
  for (int i = 1; i <= 60; i++) t.push_back(3 * 3600.0 * i / 60);
  return t;
}

// A velocity experiment of scans at `times` (default: the 60 scans over 3 h) of 6.0 .. 7.19 cm,
// 239 points, at 50000 rpm, loaded from scans written into a private folder.
std::unique_ptr<CExperiment> VelocityExperiment(const std::vector<double>& times = ScanTimes()) {
  namespace fs = std::filesystem;
  static std::string base;
  static int made = 0;
  if (base.empty()) {
    base = (fs::temp_directory_path() / ("talvorn_bench_ga_" + std::to_string(::getpid()))).string();
    std::snprintf(TEMPPATH, sizeof TEMPPATH, "%s/", base.c_str());
    nskipfiles = 1;
    bAlwaysCheckFileTimestamp = false;
  }
  const std::string dir = base + "/" + std::to_string(made++);
  fs::create_directories(dir);
  std::string names;
  const int n = 239;
  std::vector<float> r(n + 1), s(n + 1, 0.0f);
  for (int i = 1; i <= n; ++i) r[i] = 6.0f + 0.005f * (i - 1);
  for (size_t k = 0; k < times.size(); ++k) {
    std::string name = "s" + std::to_string(100 + k) + ".ip1";
    const double w = 2 * M_PI * 50000 / 60.0;
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((dir + "/" + name).c_str(), n, r.data(), s.data(), nullptr, "scan", true,
                         ft, ft, ft, false, 'P', 1, 20.0f, 50000L, static_cast<long>(times[k]),
                         static_cast<float>(w * w * times[k]), 280, 1);
    names += (k ? " " : "") + name;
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
double RunOnce(CExperiment& x, bool moving, double maxrel = 1) {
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
  MaxRelativeIncrease = maxrel, MinRelativeIncrease = 0.1, DesiredRelativeIncrease = 0.5;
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


// Accuracy of the moving hat, reported as counters (the times are incidental).
//
// amount: the monomer-dimer run above on the moving hat, at the default one step per swap
// interval (maximum relative increase 1) and at a tenth of it; "drift_1h" and "drift_3h" are
// the relative change of the amount in the cell after the scans at 1 h and 3 h (the run is cut
// there), from the loading c0·(b² − m²)/2 of the 2°, 1.2 cm sector.
double LoadedAmount(const CExperiment& x, double c0) {
  return c0 * 0.5 * (double(x.Bottom) * x.Bottom - double(x.Meniscus) * x.Meniscus) * M_PI / 90 *
         1.2;
}

void BM_MovingHatAmount(benchmark::State& state, double maxrel) {
  SetModel(Model::MonomerDimer);
  auto x = VelocityExperiment();
  double drift[2] = {0, 0};
  for (auto _ : state) {
    for (int h = 0; h < 2; ++h) {
      // Cut the run after the scan at 1 h (scan 20) or run it whole.
      const int keep = h == 0 ? 20 : x->NFILES;
      const int nfiles = x->NFILES;
      x->NFILES = keep;
      RunOnce(*x, true, maxrel);
      MapCurrentGrid();
      x->NFILES = nfiles;
      drift[h] = MHMoDiCalculateMass() / LoadedAmount(*x, 0.5) - 1;
    }
  }
  state.counters["drift_1h"] = drift[0];
  state.counters["drift_3h"] = drift[1];
  state.counters["steps_per_swap"] = NumberOfIterations / std::max(1, nswaps);
  if (TriDiagError || DiscretizationError) state.SkipWithError("solver failed");
}
BENCHMARK_CAPTURE(BM_MovingHatAmount, default_step, 1.0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MovingHatAmount, tenth_step, 0.1)->Iterations(1)->Unit(benchmark::kMillisecond);

// rung: the moving hat's grid coefficient is the rung 2^(k/8) S nearest to (s1 + s2)/2. The
// dimer's s is stepped by 1e-4 S across the point where (4 + s2)/2 crosses the rung boundary
// between 2^(19/8) and 2^(20/8) S (the geometric mean 2^(39/16) = 5.4264 S), and, for
// comparison, across 5.3 S within one rung. "jump" is the largest change of the scans (signal
// units, loading 0.5) over that step ("jump_below_7.1cm" leaves out the last 0.1 cm before the
// bottom, where the pile-up is), "smooth" the change over the same step within a rung.
double ScanChange(CExperiment& x, double sdi0, double sdi1, double rmax = 8) {
  std::vector<std::vector<double>> a;
  std::vector<double> r;
  for (double sdi : {sdi0, sdi1}) {
    SimSedCoeffDi = static_cast<float>(sdi);
    RunOnce(x, true);
    std::vector<double> v;
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) {
        v.push_back(x.ppAFit[k][i]);
        if (a.empty()) r.push_back(x.ppRData[k][i]);
      }
    a.push_back(v);
  }
  double worst = 0;
  for (size_t i = 0; i < a[0].size(); ++i)
    if (r[i] < rmax) worst = std::max(worst, std::fabs(a[1][i] - a[0][i]));
  return worst;
}

void BM_MovingHatRungStep(benchmark::State& state) {
  SetModel(Model::MonomerDimer);
  auto x = VelocityExperiment();
  const double boundary = 2 * std::exp2(39.0 / 16) - 4;  // s2 where (4 + s2)/2 changes rung
  const double h = 1e-4;
  double jump = 0, smooth = 0, below = 0;
  for (auto _ : state) {
    jump = ScanChange(*x, boundary - h / 2, boundary + h / 2);
    below = ScanChange(*x, boundary - h / 2, boundary + h / 2, 7.1);
    smooth = ScanChange(*x, 2 * 5.3 - 4 - h / 2, 2 * 5.3 - 4 + h / 2);
  }
  state.counters["jump"] = jump;
  state.counters["jump_below_7.1cm"] = below;
  state.counters["smooth"] = smooth;
  SetModel(Model::MonomerDimer);
}
BENCHMARK(BM_MovingHatRungStep)->Iterations(1)->Unit(benchmark::kMillisecond);

// The single-species moving-hat driver at maximum speed (maximum relative increase 1: whole swap
// intervals on one stored factorisation), 10 S with 5e-7 cm²/s (scans at 300, 600, 900 s) and
// 100 S with 6e-7 cm²/s (40, 80, 120 s) at 50000 rpm, loading 1: the relative change of the
// amount at the end, at n nodes.
void BM_SingleSpeciesMaxSpeedAmount(benchmark::State& state, double s, double D, double t1) {
  auto x = VelocityExperiment({t1, 2 * t1, 3 * t1});
  const int n = static_cast<int>(state.range(0));
  double drift = 0;
  bool maxspeed = false;
  for (auto _ : state) {
    SimMeniscus = x->Meniscus, SimBottom = x->Bottom;
    SimFitLeftLim = x->Meniscus, SimFitRightLim = x->Bottom;
    SimOmega = SimConstOmega = 50000;
    SimRampTime = 0, SimRampdt = 10;
    bAccelerating = bRampOmega = false;
    bMovingGrid = true, bClaverieCN = false, bFixedDt = false, bAutoGridSed = true;
    RemoveIterationVectors();
    nGridSize = n;
    InitializeIterationVectors();
    for (int i = 1; i <= n; ++i) Free[i] = 1.0;
    SimSedcoeff = s, SimDiffcoeff = D;
    MaxRelativeIncrease = 1, MinRelativeIncrease = 0.1, DesiredRelativeIncrease = 0.5;
    running = 1, NumberOfIterations = 0, ElapsedTime = 0, nextcurve = 1;
    nextcurvetime = timert = t1;
    timeron = 1, dt = userdefdt = 1;
    pSimExperiment = x.get();
    InitializeGridAndMatrices();
    const double before = MHCalculateMass();
    MHCompleteEvolution();
    pSimExperiment = nullptr;
    drift = MHCalculateMass() / before - 1;
    maxspeed = bMaxSpeed;
  }
  state.counters["drift"] = drift;
  state.counters["swaps"] = nswaps;
  if (!maxspeed) state.SkipWithError("not in the maximum-speed regime");
  if (TriDiagError || DiscretizationError) state.SkipWithError("solver failed");
}
BENCHMARK_CAPTURE(BM_SingleSpeciesMaxSpeedAmount, s10, 10.0, 5e-7, 300.0)
    ->Arg(200)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SingleSpeciesMaxSpeedAmount, s100, 100.0, 6e-7, 40.0)
    ->Arg(200)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
