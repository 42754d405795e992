// The global c(s) of 40 scans × 400 points with 100 s-values (0.5–15.35 S, f/f0 1.3, TI + RI)
// of three species with noise 0.005: one run inside a fit (species signals serially, normal equations, plain
// solve), the normal equations alone, GlobalCholNNLS, the alternation and refinement, and the
// Tikhonov search at P 0.7 with 100 and 200 s-values; the s × f/f0 run on the default grid, plain
// and with Tikhonov; and, for comparison, the hybrid model's local c(s) regularisation.
//
// Figures (RelWithDebInfo, --benchmark_repetitions=5, medians of wall time; each column is one run
// of the program on the shared 8-core machine at load 10-13). Before: the refinement stopped each
// step at the first node reaching zero (one node settled per step, every refinement at 200 nodes
// ended at its 100-step limit). After: the step minimises the damped model over c >= 0 and the
// damping follows the accepted steps. Same alpha, evaluation count and objective before and after
// (search: 21 / 28 evaluations, objective 0.39265 / 0.39698; 2-D alpha 4.484).
//                                                   before         after          goal
//   BM_GlobalCsRun/100 : BM_LocalCsTikhonov/100/1   945 : 414 ms   616 : 439 ms
//     ratio                                         2.3x           1.4x           <= 3x
//   BM_GlobalCsRun/200 : BM_LocalCsTikhonov/200/1   6676 : 835 ms  1530 : 818 ms
//     ratio                                         8.0x           1.9x           <= 5x
//   BM_Global2dRun/1 : BM_Global2dRun/0             7892 : 650 ms  1862 : 737 ms
//     ratio                                         12.1x          2.5x           <= 10x
//   BM_GlobalTikhonovSearch/100, /200               530, 3953 ms   113, 1153 ms
//   BM_GlobalSolve (LM steps; single run)           17.0 ms (100)  2.16 ms (2)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcalibration.h"
#include "threespeciescs.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/preferences.h"
#include "shell/settings.h"
#include "shell/windowcommands.h"

namespace {

// The experiment with its work space kept (as during a fit) after one plain run.
CExperiment& Shared() {
  static std::unique_ptr<CExperiment> x = [] {
    auto e = LoadThreeSpeciesCs("globaldist", 0.005);
    bWITHMULTITHREAD = false;
    bContinuousSDistribution = true;
    bExportNormalEquations = false;
    nDistribSpecies = 100;
    Smin = 0.5f;
    Smax = 15.35f;
    PriorFrictionalRatio = 1.3f;
    MapActiveExperiments();
    AllocateDistributionData();
    AllocateDistributionWorkSpace();
    bInContiOpt = true;
    RunGlobalContinuousSDistribution(nullptr);
    return e;
  }();
  return *x;
}

void BM_GlobalCsRunInFit(benchmark::State& st) {
  Shared();
  for (auto _ : st) RunGlobalContinuousSDistribution(nullptr);
}
BENCHMARK(BM_GlobalCsRunInFit)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same run inside a fit with the species signals one by one on the calling thread (0, as
// before worker threads) and on 1, 2, 4 and 8 worker threads; the signals are ~85 % of the run.
// Goal: the worker threads give the hybrid model's list speed-up (≥ 0.7·N on up to 4 threads
// for the signals, taskset -c 2-7); cpu_ms and cores_used as in benchcalibration.h.
void BM_GlobalCsRunInFitThreads(benchmark::State& st) {
  Shared();
  const int keep = iNUMBEROFLAMMTHREADS;
  bWITHMULTITHREAD = st.range(0) > 0;
  iNUMBEROFLAMMTHREADS = st.range(0) > 0 ? static_cast<int>(st.range(0)) : 1;
  CoresUsed cores;
  for (auto _ : st) cores.Time([] { RunGlobalContinuousSDistribution(nullptr); });
  cores.Report(st);
  bWITHMULTITHREAD = false;
  iNUMBEROFLAMMTHREADS = keep;
}
BENCHMARK(BM_GlobalCsRunInFitThreads)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GlobalNormalEquations(benchmark::State& st) {
  CExperiment& x = Shared();
  for (auto _ : st) {
    x.MakeNormalEquationWithTIRI();
    x.WeightNormalEquations();
  }
}
BENCHMARK(BM_GlobalNormalEquations)->Unit(benchmark::kMillisecond);

void BM_GlobalCholNNLS(benchmark::State& st) {
  Shared();
  std::vector<double> A(iMaxExp + 1, 1.0);
  MakeGlobalNormalEquations(A.data());
  for (int p = 1; p <= nDistribSpecies; ++p)
    for (int q = 1; q <= nDistribSpecies; ++q) ppAlphaNormalMatrix[p][q] = ppGlobalNormalEquationsMatrix[p][q];
  for (auto _ : st) GlobalCholNNLS();
}
BENCHMARK(BM_GlobalCholNNLS)->Unit(benchmark::kMillisecond);

void BM_GlobalSolve(benchmark::State& st) {
  Shared();
  std::vector<double> A(iMaxExp + 1, 1.0), c(nDistribSpecies + 1, 0.0);
  for (auto _ : st) {
    for (int e = 1; e <= iMaxExp; ++e) A[e] = 1;
    CalculateDistConstantC(A.data(), c.data(), 0);
    SolveExpAmpandGlobDist(A.data(), c.data());
  }
  st.counters["LM steps"] = MaxEntItercount;
}
BENCHMARK(BM_GlobalSolve)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same data as a c(s) of n nodes (0.5–15.35 S), work space kept after one plain run.
void SetUpCs(int n) {
  Shared();
  bContinuousSDistribution = true;
  b2dDistSFFAnalysis = false;
  if (nDistribSpecies == n && bDistributionWorkSpaceAllocated) return;
  nDistribSpecies = n;
  MapActiveExperiments();
  AllocateDistributionData();
  AllocateDistributionWorkSpace();
  bInContiOpt = true;
  RunGlobalContinuousSDistribution(nullptr);
}

// The Tikhonov search at P 0.7 on c(s) of 100 and 200 nodes; compare with BM_LocalCsTikhonov.
void BM_GlobalTikhonovSearch(benchmark::State& st) {
  SetUpCs(static_cast<int>(st.range(0)));
  AcceptedVarianceRatio = 0.7f;
  std::vector<double> A(iMaxExp + 1, 1.0), c(nDistribSpecies + 1, 0.0);
  for (auto _ : st) {
    for (int e = 1; e <= iMaxExp; ++e) A[e] = 1;
    CalculateDistConstantC(A.data(), c.data(), 0);
    TikhonovRegularization(A.data(), c.data());
  }
  MakeGlobalNormalEquations(A.data());
  st.counters["evaluations"] = adiabrootiter;
  st.counters["alpha"] = TikhAlpha;
  st.counters["objective"] = TikhCalculateSOSQ(A.data(), c.data());
}
BENCHMARK(BM_GlobalTikhonovSearch)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// Whole runs of the global c(s) with Tikhonov at P 0.7 as Global Run makes them (species signals,
// normal equations, regularised solve) with 100 and 200 s-values; compare with BM_LocalCsRun.
void BM_GlobalCsRun(benchmark::State& st) {
  Shared();
  bContinuousSDistribution = true;
  b2dDistSFFAnalysis = false;
  bInContiOpt = false;
  bExportNormalEquations = false;
  bTikhonovRegularization = true;
  AcceptedVarianceRatio = 0.7f;
  nDistribSpecies = static_cast<int>(st.range(0));
  for (auto _ : st) RunGlobalContinuousSDistribution(nullptr);
  st.counters["alpha"] = TikhAlpha;
  bTikhonovRegularization = false;
}
BENCHMARK(BM_GlobalCsRun)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

// The s × f/f0 distribution on the default grid (200 nodes): whole runs as Global Run makes them
// (species signals, normal equations, solve), plain (0) and with Tikhonov at P 0.7 (1).
void BM_Global2dRun(benchmark::State& st) {
  Shared();
  const std::string results =
      (std::filesystem::temp_directory_path() / ("talvorn_bench_2d_" + std::to_string(getpid()) + ".2ddat")).string();
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", results.c_str());
  bContinuousSDistribution = false;
  b2dDistSFFAnalysis = true;
  bInContiOpt = false;
  bExportNormalEquations = false;
  AcceptedVarianceRatio = 0.7f;
  bTikhonovRegularization = st.range(0) != 0;
  for (auto _ : st) RunGlobalContinuousSDistribution(nullptr);
  st.counters["n"] = nDistribSpecies;
  st.counters["alpha"] = TikhAlpha;
  st.counters["sosq"] = sosq0;
  bTikhonovRegularization = false;
  b2dDistSFFAnalysis = false;
  std::filesystem::remove(results);
}
BENCHMARK(BM_Global2dRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the hybrid model's local c(s) of the same data (100 or 200 nodes over the
// same range, f/f0 1.3) at P 0.7: its regularisation search (0), and the whole run (1). Runs last: it loads its own copy of
// the data into the first slot.
void BM_LocalCsTikhonov(benchmark::State& st) {
  static std::unique_ptr<CExperiment> x;
  static int nx = 0;
  const int n = static_cast<int>(st.range(0));
  bContinuousSDistribution = false;
  if (nx != n) {
    IniMaxEntPriorLists();
    nMCDspecies1 = n;
    MCDsmin1 = 0.5f;
    MCDsmax1 = 15.35f;
    MCDlinlog1 = true;
    MCDff01 = 1.3f;
    for (int k = 1; k <= MAXMIXCONTIDISC; ++k) MCDSpecExistArray[k] = 0;
    bMixContiDisc = true;
    MakeGlobalMCDLists();
    x = LoadThreeSpeciesCs(("local" + std::to_string(n)).c_str(), 0.005);
    bWITHMULTITHREAD = false;
    x->RunMixContiDiscLocal(nullptr);
    nx = n;
  }
  MCDWPval = 0.7f;
  if (st.range(1)) {  // the whole local run: bases, normal equations, regularised solve
    MCDWithTikhReg = true;
    for (auto _ : st) {
      x->MCDNormalEquationsNeedRecalc = true;
      x->RunMixContiDiscLocal(nullptr);
    }
    MCDWithTikhReg = false;
  } else {
    for (auto _ : st) x->MCDContiRegularization();
  }
  st.counters["n"] = nMCDlist;
}
BENCHMARK(BM_LocalCsTikhonov)->Args({100, 0})->Args({100, 1})->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
