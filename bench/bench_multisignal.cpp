// One multi-signal set of 40 scans × 400 points per signal, two discrete species and segment 1
// of 100 points split into components: two signals and two components (n 202), three signals
// and three components (n 302). Measured: the preparation (bases and normal equations of every
// signal), the global matrix, one non-negative solve, the Tikhonov search at P 0.7 and the
// total-concentration search.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "evaluation/hydrodynamics.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "experiments/xpshell.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "shell/preferences.h"
#include "threespeciescs.h"

namespace {

// The caller owns the experiment; the global list keeps only a raw pointer, which is valid as long
// as the returned object lives. All signals are linked to set 1, with the slot doubling as the
// signal number.
std::unique_ptr<CExperiment> Load(int slot) {
  auto x = LoadZeroVelocityScans("mwl_" + std::to_string(slot));
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  ppAllExperiments[slot] = x.get();
  x->iExperimentNumber = slot;
  x->bIsActive = true;
  iLINKMWLSET[slot] = 1;
  iLINKMWLWL[slot] = slot;
  return x;
}

// The experiments are owned here, while set merely points at an entry of the global list.
struct Problem {
  std::vector<std::unique_ptr<CExperiment>> xs;
  CmwlXSet* set = nullptr;
};

// The set of nsig signals, decomposed once (which makes the bases and the normal equations).
Problem& Shared(int nsig) {
  // Indexed directly by nsig, so only 2 and 3 fit. A repeated call returns the same problem with
  // whatever the earlier benchmarks left in it; changing nsig destroys the other problem, and
  // going back to it builds it anew.
  static std::unique_ptr<Problem> p[4];
  if (p[nsig]) return *p[nsig];
  for (int k = 2; k <= 3; ++k)
    if (p[k]) {  // one problem at a time: the lists are global
      // The set pointers are cleared before the experiments are destroyed.
      for (int s = 1; s <= iMaxmwlXSets; ++s) ppmwlXSets[s] = nullptr;
      p[k].reset();
    }
  p[nsig] = std::make_unique<Problem>();
  Problem& q = *p[nsig];
  IniMaxEntPriorLists();
  AllocateExperimentArray();
  bWITHMULTITHREAD = false;
  nMCDspecies1 = 100, MCDsmin1 = 0.5f, MCDsmax1 = 15.35f, MCDlinlog1 = true, MCDff01 = 1.3f;
  for (int k = 1; k <= 2; ++k) {
    const float s = k == 1 ? 3.0f : 11.0f;
    MCDSpecExistArray[k] = 1;
    MCDglobS[k] = s;
    MCDglobM[k] = static_cast<float>(CalculateS20andff0ToM(s, 1.3f));
  }
  for (int c = 1; c <= 3; ++c)
    for (int w = 1; w <= 3; ++w) MultiWLChromoExt[c][w] = c == w ? 1.0f : 0.2f;
  // Species 1 carries component 1 and species 2 component 2; both carry component 3 as well, but
  // only when there are three signals.
  for (int k = 1; k <= 2; ++k) MultiWLExtDisc[k][k] = 1, MultiWLExtDisc[k][3] = nsig == 3 ? 1.0f : 0.0f;
  for (int i = 1; i <= 3; ++i) {
    // Segment 1 is split into as many components as there are signals, which gives the unknowns: 2
    // discrete species + 100 points × 2 components = 202, or 2 + 100 × 3 = 302.
    WithCont1Chroms[i] = i <= nsig;
    for (int c = 1; c <= 3; ++c) MultiWLExtCont1[i][c] = i == c;
  }
  bExtInChromophoreMultiples = true;
  for (int w = 1; w <= nsig; ++w) q.xs.push_back(Load(w));
  // With two signals, slot 3 could still name an experiment of the three-signal problem just
  // destroyed.
  for (int x = nsig + 1; x <= iMaxExp; ++x) ppAllExperiments[x] = nullptr;
  gNSETS = 1;
  gNMULTIWLVEL = nsig;
  nMultiWLParametersEntered = nsig;
  bNWLLINKSknown = true;
  MakeRealWLExt();
  MakeGlobalMCDLists();
  InitializeMCDPlot();
  // Data: every basis at a small loading, each signal seeing its own mixture.
  RunMultiWLContiDisc(nullptr);
  for (int w = 1; w <= nsig; ++w) {
    CExperiment& x = *q.xs[w - 1];
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i) {
        double y = 0;
        // The heavier loading falls on every seventh basis, shifted by the signal: L = 1, 8, 15 …
        // for signal 1 and L = 2, 9, 16 … for signal 2.
        for (int L = 1; L <= nMCDlist; ++L) y += (L % 7 == w ? 0.02 : 0.001) * x.pppAMCDLammFitData[L][f][i];
        // A fixed sine ripple of 0.005 stands in for noise, so the data are the same in every run.
        x.ppAData[f][i] = static_cast<float>(y + 0.005 * std::sin(37.0 * i + 11.0 * f));
      }
    x.MakeCommonDataAvgs();
    // The normal equations still belong to the data just overwritten; the flag makes the second
    // run compute them again.
    x.MCDNormalEquationsNeedRecalc = true;
  }
  RunMultiWLContiDisc(nullptr);
  q.set = ppmwlXSets[1];
  return q;
}

void BM_MultiSignalPreparation(benchmark::State& st) {
  Problem& p = Shared(static_cast<int>(st.range(0)));
  for (auto _ : st)
    for (auto& x : p.xs) {
      // Raised before every call, as otherwise the normal equations could count as done and the
      // timing would miss them.
      x->MCDNormalEquationsNeedRecalc = true;
      x->PrepareMultiWLContiDiscLocal(nullptr);
    }
  st.counters["n"] = p.set->nMultiWLlistalloc;
}
BENCHMARK(BM_MultiSignalPreparation)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MultiSignalGlobalMatrix(benchmark::State& st) {
  Problem& p = Shared(static_cast<int>(st.range(0)));
  for (auto _ : st) p.set->MakeGlobalMultiWLMatrix();
  st.counters["n"] = p.set->nMultiWLlistalloc;
}
BENCHMARK(BM_MultiSignalGlobalMatrix)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_MultiSignalCholNNLS(benchmark::State& st) {
  Problem& p = Shared(static_cast<int>(st.range(0)));
  // Done once outside the timing; the loop then measures building the regularised matrix together
  // with the solve.
  p.set->AddTotalConcConstraintsToGlobalMultiWLMatrix(-1);
  for (auto _ : st) {
    p.set->MultiWLMakeRegularizedNormalMatrix_MC(0);
    p.set->SolveRegularized();
  }
}
BENCHMARK(BM_MultiSignalCholNNLS)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_MultiSignalTikhonovSearch(benchmark::State& st) {
  Problem& p = Shared(static_cast<int>(st.range(0)));
  MCDWPval = 0.7f;
  // These settings are global, so the constraint is switched off here whatever ran before.
  bWithMultWLTotalConcReg = false;
  p.set->AddTotalConcConstraintsToGlobalMultiWLMatrix(-1);
  for (auto _ : st) p.set->MultiWLContiRegularization();
}
BENCHMARK(BM_MultiSignalTikhonovSearch)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MultiSignalConstraintSearch(benchmark::State& st) {
  Problem& p = Shared(static_cast<int>(st.range(0)));
  bWithMultWLTotalConcReg = true;
  bAutoAdjustWLTotalConcTolerance = true;
  dMultiWLTotalConcTolerance = 0.01;
  p.set->MakeTotalConcContributionsWeights();
  p.set->AddTotalConcConstraintsToGlobalMultiWLMatrix(-1);
  p.set->MultiWLMakeRegularizedNormalMatrix_MC(0);
  // An untimed solve comes first because its total concentration is the reference from which the
  // target is set.
  p.set->SolveRegularized();
  p.set->ReportChromophoreTotalConc();
  dMultiWLTotalConc1 = 1.3 * p.set->dFoundTotalConc1;  // 30 % above what the data say
  // The weights are made again because the target has changed since the first call.
  p.set->MakeTotalConcContributionsWeights();
  for (auto _ : st) {
    // Reset each time so that no search starts from the alpha left by the one before.
    dMultiWLTotalConcRegAlpha = -1;
    p.set->AutoAdjustWLTotalConcRegularization();
  }
  // Put back because later benchmarks share this global.
  bWithMultWLTotalConcReg = false;
}
BENCHMARK(BM_MultiSignalConstraintSearch)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
