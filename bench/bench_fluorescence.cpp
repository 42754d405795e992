// One fluorescence-detected velocity experiment of 40 scans × 400 points with two fluorophores
// (3.6/h to 0.5; 0.4/h to 1, brightness 0.7), two discrete species (3 and 11 S, one of each
// fluorophore) and segment 1 of 100 points split into two components (202 unknowns). Measured:
// the full preparation (per-fluorophore Lamm lists and the normal equations) on 1, 2, 4 and 8
// Lamm threads; the update after one fluorophore's rate changed; the update after one species'
// s changed; a full normal-equation build and one Monte-Carlo right-hand side of new data for
// each noise model (plain, baseline, TI, RI, TI+RI), the latter on 1, 2 and 4 threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "parameters/modelstate.h"
#include "shell/settings.h"
#include "benchcalibration.h"
#include "threespeciescs.h"

namespace {

void UseLammThreads(int n) {
  bWITHMULTITHREAD = true;
  iNUMBEROFLAMMTHREADS = n;
}

CExperiment& Shared() {
  static std::unique_ptr<CExperiment> x = [] {
    IniMaxEntPriorLists();
    AllocateExperimentArray();
    auto e = LoadZeroVelocityScans("fluorescence");
    e->blocalFitTimeIndepNoise = e->blocalFitRINoise = e->blocalAutoVaryBaseline = false;
    ppAllExperiments[1] = e.get();
    e->iExperimentNumber = 1;
    e->bIsActive = true;
    for (int k = 2; k <= iMaxExp; ++k) ppAllExperiments[k] = nullptr;
    pFLUOROPHORES = new CAllFluorophores;
    pFLUOROPHORES->Allocate(3);
    pFLUOROPHORES->IsActive[1] = pFLUOROPHORES->IsActive[2] = true;
    CFluorophore& A = pFLUOROPHORES->pFLO[1];
    A.pRateConstantsOn[1] = 3.6f;
    A.pInfTimeSteadyStateOn[1] = 0.5f;
    CFluorophore& B = pFLUOROPHORES->pFLO[2];
    B.pRateConstantsOn[1] = 0.4f;
    B.pInfTimeSteadyStateOn[1] = 1.0f;
    B.pSpecificSignalCoeffs[1] = 0.7f;
    bFloMultiContiDisc = true;
    bMonoChromSimulationMode = false;
    nMCDspecies1 = 100, MCDsmin1 = 0.5f, MCDsmax1 = 15.35f, MCDlinlog1 = true, MCDff01 = 1.3f;
    for (int k = 1; k <= 2; ++k) {
      const float s = k == 1 ? 3.0f : 11.0f;
      MCDSpecExistArray[k] = 1;
      MCDglobS[k] = s;
      MCDglobM[k] = static_cast<float>(CalculateS20andff0ToM(s, 1.3f));
      bExtInChromMultiplesDisc[k] = 1;
      for (int w = 1; w <= 3; ++w) MultiWLExtDisc[k][w] = w == k ? 1.0f : 0.0f;
    }
    for (int c = 1; c <= 3; ++c) {
      WithCont1Chroms[c] = c <= 2;
      for (int w = 1; w <= 3; ++w) MultiWLExtCont1[c][w] = c == w ? 1.0f : 0.0f;
    }
    bExtInChromophoreMultiples = true;
    bWithMultWLTotalConcReg = false;
    FloSetgNMULTIContiMwls(pFLUOROPHORES->GetNFLOs());
    InitializeMCDPlot();
    UseLammThreads(1);
    RunFloMultiContiDisc(nullptr);
    // Data: every basis at a small loading, with a ripple standing in for noise.
    for (int f = 1; f <= e->NFILES; ++f)
      for (int i = 1; i <= e->NDAT[f]; ++i) {
        double y = 0;
        for (int u = 1; u <= nMCDlist; ++u) y += (u % 7 == 1 ? 0.02 : 0.001) * e->pppAMCDLammFitData[u][f][i];
        e->ppAData[f][i] = static_cast<float>(y + 0.005 * std::sin(37.0 * i + 11.0 * f));
      }
    e->MakeCommonDataAvgs();
    e->MCDNormalEquationsNeedRecalc = true;
    RunFloMultiContiDisc(nullptr);
    return e;
  }();
  return *x;
}

// Goal: the preparation gains from threads, ≥ 0.7·N on up to 4 threads for its Lamm lists
// (taskset -c 2-7); the rest (normal equations, ~40 ms) is on the calling thread. cpu_ms and
// cores_used as in benchcalibration.h.
void BM_FluorescencePreparation(benchmark::State& st) {
  CExperiment& x = Shared();
  UseLammThreads(static_cast<int>(st.range(0)));
  CoresUsed cores;
  for (auto _ : st)
    cores.Time([&x] {
      x.MCDNormalEquationsNeedRecalc = true;
      x.PrepareMultiWLContiDiscLocalFlo(nullptr);
    });
  cores.Report(st);
  UseLammThreads(1);
  st.counters["n"] = nMCDlist;
}
BENCHMARK(BM_FluorescencePreparation)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// Fluorophore 2's rate moves: its solutions (of the species that carry it) and the normal
// equations of the unknowns they touch.
void BM_FluorescenceRateChangeUpdate(benchmark::State& st) {
  CExperiment& x = Shared();
  UseLammThreads(1);
  float& rate = pFLUOROPHORES->pFLO[2].pRateConstantsOn[1];
  for (auto _ : st) {
    rate = rate == 0.4f ? 0.41f : 0.4f;
    x.PrepareMultiWLContiDiscLocalFlo(nullptr);
  }
}
BENCHMARK(BM_FluorescenceRateChangeUpdate)->Unit(benchmark::kMillisecond)->Iterations(2);

// Species 1's s moves: its solution (under the one fluorophore it carries) and its row.
void BM_FluorescenceSChangeUpdate(benchmark::State& st) {
  CExperiment& x = Shared();
  UseLammThreads(1);
  for (auto _ : st) {
    MCDglobS[1] = MCDglobS[1] == 3.0f ? 3.05f : 3.0f;
    MakeFloMCDLists();
    x.PrepareMultiWLContiDiscLocalFlo(nullptr);
  }
}
BENCHMARK(BM_FluorescenceSChangeUpdate)->Unit(benchmark::kMillisecond)->Iterations(4);

// Noise models by index: 0 plain, 1 floating baseline, 2 TI, 3 RI, 4 TI+RI.
void UseNoiseModel(CExperiment& x, int v) {
  x.blocalFitTimeIndepNoise = v == 2 || v == 4;
  x.blocalFitRINoise = v == 3 || v == 4;
  x.blocalAutoVaryBaseline = v == 1;
}

void BM_FluorescenceFullNormalEquations(benchmark::State& st) {
  CExperiment& x = Shared();
  UseNoiseModel(x, static_cast<int>(st.range(0)));
  for (auto _ : st) {
    x.MCDCalculateNew = true;
    x.MCDBuildNormalEquations();
  }
}
BENCHMARK(BM_FluorescenceFullNormalEquations)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FluorescenceMonteCarloRightHandSide(benchmark::State& st) {
  CExperiment& x = Shared();
  UseNoiseModel(x, static_cast<int>(st.range(0)));
  x.MCDCalculateNew = true;
  x.MCDBuildNormalEquations();
  bWITHMULTITHREAD = true;
  iNUMBEROFTHREADS = static_cast<int>(st.range(1));
  for (auto _ : st) x.MonteCarloIterationMultiWLContiDiscLocalFlo();
  iNUMBEROFTHREADS = 1;
}
BENCHMARK(BM_FluorescenceMonteCarloRightHandSide)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
