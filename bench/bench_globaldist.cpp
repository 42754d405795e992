// The global c(s) of 40 scans × 400 points with 100 s-values (0.5–15.35 S, f/f0 1.3, TI + RI)
// of three species: one run inside a fit (species signals serially, normal equations, plain
// solve), the normal equations alone, GlobalCholNNLS, the alternation and refinement, and the
// Tikhonov search at P 0.7.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "threespeciescs.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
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
    auto e = LoadThreeSpeciesCs("globaldist");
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

void BM_GlobalTikhonovSearch(benchmark::State& st) {
  Shared();
  AcceptedVarianceRatio = 0.7f;
  std::vector<double> A(iMaxExp + 1, 1.0), c(nDistribSpecies + 1, 0.0);
  for (auto _ : st) {
    for (int e = 1; e <= iMaxExp; ++e) A[e] = 1;
    CalculateDistConstantC(A.data(), c.data(), 0);
    TikhonovRegularization(A.data(), c.data());
  }
  st.counters["evaluations"] = adiabrootiter;
}
BENCHMARK(BM_GlobalTikhonovSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
