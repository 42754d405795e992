// The hybrid model's c(s) of 40 scans × 400 points with 100 s-values (0.5–15.35 S, TI + RI):
// the bases by the list runner on 1, 2, 4 and 8 threads, a full build of the normal
// equations, an update after one discrete s changed, one NNLS solve, the regularisation
// search at P 0.7, and the whole local run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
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

std::unique_ptr<CExperiment> Load() {
  bAlwaysCheckFileTimestamp = false;
  auto d = std::filesystem::temp_directory_path() / ("talvorn_bench_hybrid_" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  const int n = 40, npts = 400;
  const float r0 = 6.0f, dr = 0.003f, speed = 50000;
  std::vector<float> r(npts + 1), a(npts + 1, 0.0f);
  for (int i = 1; i <= npts; ++i) r[i] = r0 + (i - 1) * dr;
  std::string names;
  for (int k = 0; k < n; ++k) {
    std::string name = "s" + std::to_string(100 + k) + ".ip1";
    double w = 2 * M_PI * speed / 60, t = 300 + k * 150.0;
    plat::FILETIME ft{};
    SaveCurveInVUZFormat((d.string() + "/" + name).c_str(), npts, r.data(), a.data(), nullptr,
                         "scan", true, ft, ft, ft, false, 'P', 1, 20.0f, static_cast<long>(speed),
                         static_cast<long>(t), static_cast<float>(w * w * t), 280, 1);
    names += (k ? " " : "") + name;
  }
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = SEDVELOCITY;
  x->LoadVUZData(nullptr, d.string().c_str(), names.c_str());
  x->SetLoadDefaults();
  x->Meniscus = r0 - 0.05f;
  x->Bottom = r0 + (npts - 1) * dr + 0.05f;
  // Data: three species (2.0, 5.0, 9.5 S, f/f0 1.3; 0.3, 0.4, 0.3) by the ordinary evaluation.
  bNonInteract = true;
  const float s[3] = {2.0f, 5.0f, 9.5f}, c[3] = {0.3f, 0.4f, 0.3f};
  for (int j = 1; j <= 4; ++j) piComponentExist[j] = j <= 3;
  for (int j = 0; j < 3; ++j) {
    pfSed[j + 1] = s[j];
    pfDiffCoeff[j + 1] = SvedbergEqS20MtoD20(s[j], static_cast<float>(CalculateS20andff0ToM(s[j], 1.3f)));
    pfConcentration[j + 1] = c[j];
  }
  bAutoVaryConc = false;
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  NoAlgebOpt = true;
  x->RunSedimentation(nullptr);
  NoAlgebOpt = false;
  for (int k = 1; k <= x->NFILES; ++k)
    for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = x->ppAFit[k][i];
  x->MakeCommonDataAvgs();
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = true;
  AllocateExperimentArray();
  ppAllExperiments[1] = x.get();
  x->iExperimentNumber = 1;
  x->bIsActive = true;
  return x;
}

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
    auto e = Load();
    bWITHMULTITHREAD = false;
    e->RunMixContiDiscLocal(nullptr);
    return e;
  }();
  return *x;
}

void BM_HybridBases(benchmark::State& st) {
  CExperiment& x = Shared();
  for (auto _ : st) {
    bWITHMULTITHREAD = true;
    iNUMBEROFLAMMTHREADS = static_cast<int>(st.range(0));
    x.MCDNormalEquationsNeedRecalc = true;
    x.MCDPrepareRun(false);
    x.MCDSimulateBases(nullptr, false, 0, 0);
  }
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

}  // namespace

BENCHMARK_MAIN();
