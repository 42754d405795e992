// The hybrid model's c(s) of 40 scans × 400 points with 100 s-values (0.5–15.35 S, TI + RI;
// noise of sigma 0.005, so that the regularisation has a sum of squares to grow):
// the bases by the list runner on 1, 2, 4 and 8 threads, a full build of the normal
// equations, an update after one discrete s changed, one NNLS solve, the regularisation
// search at P 0.7, and the whole local run; with partial-boundary windows (0.5–15 S), one solve
// of the TI+RI problem (its direct start alone, and with the alternating half steps after it)
// and the regularised local run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchcalibration.h"
#include "threespeciescs.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "distributions/tiriiteration.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "kit/linsolve.h"
#include "lamm/clammid.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"
#include "shell/preferences.h"
#include "shell/settings.h"

namespace {

CExperiment& Shared() {
  static std::unique_ptr<CExperiment> x = [] {
    IniMaxEntPriorLists();
    nMCDspecies1 = 100;
    MCDsmin1 = 0.5f;
    MCDsmax1 = 15.35f;
    MCDlinlog1 = true;
    MCDff01 = 1.3f;
    MCDSpecExistArray[1] = 1;
    MCDglobS[1] = 20.0f;
    MCDglobM[1] = static_cast<float>(CalculateS20andff0ToM(20.0f, 1.3f));
    bMixContiDisc = true;
    MakeGlobalMCDLists();
    auto e = LoadThreeSpeciesCs("hybrid", 0.005);
    bWITHMULTITHREAD = false;
    e->RunMixContiDiscLocal(nullptr);
    return e;
  }();
  return *x;
}

// The Lamm list of the c(s). Goal: ≥ 0.7·N on up to 4 threads (taskset -c 2-7); cpu_ms and
// cores_used as in benchcalibration.h.
void BM_HybridBases(benchmark::State& st) {
  CExperiment& x = Shared();
  CoresUsed cores;
  for (auto _ : st) {
    bWITHMULTITHREAD = true;
    iNUMBEROFLAMMTHREADS = static_cast<int>(st.range(0));
    x.MCDNormalEquationsNeedRecalc = true;
    x.MCDPrepareRun(false);
    cores.Time([&x] { x.MCDSimulateBases(nullptr, false, 0, 0); });
  }
  cores.Report(st);
  bWITHMULTITHREAD = false;
}
BENCHMARK(BM_HybridBases)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HybridFullBuild(benchmark::State& st) {
  CExperiment& x = Shared();
  for (auto _ : st) x.MCDMakeNormalEquationWithTIRI();
}
BENCHMARK(BM_HybridFullBuild)->Unit(benchmark::kMillisecond);

void BM_HybridUpdateOneSpecies(benchmark::State& st) {
  CExperiment& x = Shared();
  for (int s = 1; s <= nMCDlist; ++s) x.MCDupdate[s] = s == 1;
  for (auto _ : st) x.MCDUpdateNormalEquationWithTIRI();
}
BENCHMARK(BM_HybridUpdateOneSpecies)->Unit(benchmark::kMillisecond);

void BM_HybridCholNNLS(benchmark::State& st) {
  CExperiment& x = Shared();
  x.MCDMakeRegularizedNormalMatrix(0.0);
  for (auto _ : st)
    MCDSolveNNLS(x, nMCDlist, x.MCDppAlphaNormalMatrix, x.MCDpNormalEquationsInhomo,
                 x.MCDpNormalEquationsSolution);
}
BENCHMARK(BM_HybridCholNNLS)->Unit(benchmark::kMillisecond);

void BM_HybridRegularisation(benchmark::State& st) {
  CExperiment& x = Shared();
  MCDWPval = 0.7f;
  for (auto _ : st) x.MCDContiRegularization();
  st.counters["ratio"] = x.MCDCurrentSOSQ / x.MCDsosq0;
  st.counters["target"] = x.MCDAdjustToVarianceRatio;
  st.counters["n"] = nMCDlist;
  st.counters["scans"] = x.NFILES;
  st.counters["N"] = x.MCDNEntot;
}
BENCHMARK(BM_HybridRegularisation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HybridLocalRun(benchmark::State& st) {
  CExperiment& x = Shared();
  MCDWithTikhReg = true;
  for (auto _ : st) {
    x.MCDNormalEquationsNeedRecalc = true;
    x.RunMixContiDiscLocal(nullptr);
  }
  MCDWithTikhReg = false;
}
BENCHMARK(BM_HybridLocalRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// Partial-boundary windows for 0.5–15 S on the shared data, the normal equations rebuilt for
// them; `off` puts the common windows back.
void PartialBoundary(CExperiment& x, bool on) {
  x.bPartialBoundaryFit = on;
  x.PBFsmin = 0.5f;
  x.PBFsmax = 15.0f;
  x.SetFitLeftLimIndices();
  x.SetFitRightLimIndices();
  x.MCDNormalEquationsNeedRecalc = true;
  x.RunMixContiDiscLocal(nullptr);
}

void BM_HybridPartialBoundaryStart(benchmark::State& st) {
  CExperiment& x = Shared();
  PartialBoundary(x, true);
  for (auto _ : st) PBTIRIStartAtOptimum(x, 0.0);
  st.counters["N"] = x.MCDNEntot;
  PartialBoundary(x, false);
}
BENCHMARK(BM_HybridPartialBoundaryStart)->Unit(benchmark::kMillisecond);

void BM_HybridPartialBoundarySolve(benchmark::State& st) {
  CExperiment& x = Shared();
  PartialBoundary(x, true);
  for (auto _ : st) x.PBTIRICholNNLS(0.0);
  PartialBoundary(x, false);
}
BENCHMARK(BM_HybridPartialBoundarySolve)->Unit(benchmark::kMillisecond);

void BM_HybridPartialBoundaryRegularisedRun(benchmark::State& st) {
  CExperiment& x = Shared();
  PartialBoundary(x, true);
  MCDWithTikhReg = true;
  for (auto _ : st) x.RunMixContiDiscLocal(nullptr);
  st.counters["ratio"] = x.MCDCurrentSOSQ / x.MCDsosq0;
  st.counters["target"] = x.MCDAdjustToVarianceRatio;
  MCDWithTikhReg = false;
  PartialBoundary(x, false);
}
BENCHMARK(BM_HybridPartialBoundaryRegularisedRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
