// One Global-Fit evaluation of 10 ITC experiments × 30 injections under the single-site, the
// two-site competition (B and C for A) and the quaternary ring heat models, and the cost of
// the per-titration work vectors on their own (to compare with a whole evaluation).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/nrutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

std::vector<std::unique_ptr<CExperiment>> Titrations(int nxp, int n) {
  std::vector<std::unique_ptr<CExperiment>> out;
  for (int e = 1; e <= nxp; ++e) {
    auto x = std::make_unique<CExperiment>();
    x->ExperimentType = ITC;
    x->iExperimentNumber = e;
    x->NFILES = 1;
    x->NDAT = ivector(1, 1);
    x->NDAT[1] = n;
    for (float*** p : {&x->ppRData, &x->ppAData, &x->ppAFit, &x->ppADataRef}) {
      *p = new float*[2]();
      (*p)[1] = vector(1, n);
      for (int i = 1; i <= n; ++i) (*p)[1][i] = 0.0f;
    }
    x->ITCinjvol = vector(1, n);
    for (int i = 1; i <= n; ++i) x->ITCinjvol[i] = 10.0f;
    x->ITCcellvolume = 1400.0f;
    x->ITCInicellconc = 10.0f + e;
    x->ITCsyringconc = 100.0f + 10.0f * e;
    x->ITCCellConcCorrFactor = x->ITCSyringConcCorrFactor = 1.0f;
    x->bITCRecalcConcs = x->bITCUnmixedNeck = true;
    x->SetITCTitrationToBintoA();
    out.push_back(std::move(x));
  }
  return out;
}

void Evaluate(benchmark::State& state, void (*model)(CExperiment*), void (*setup)(CExperiment*)) {
  auto xps = Titrations(10, 30);
  for (auto& x : xps) setup(x.get());
  for (auto _ : state)
    for (auto& x : xps) model(x.get());
  state.SetItemsProcessed(state.iterations());  // evaluations
}

void BM_ITCCalcABC(benchmark::State& state) {
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  Evaluate(state, ITCCalcABC, [](CExperiment*) {});
}
BENCHMARK(BM_ITCCalcABC)->Unit(benchmark::kMicrosecond);

void BM_ITCCalcABC2Site_comp2(benchmark::State& state) {
  logHetKa = 6.0f;
  logHetKBC = 5.0f;
  Evaluate(state, ITCCalcABC2Site_comp2, [](CExperiment* x) {
    x->bITCTitrateBintoA = false;
    x->bITCTitrateBintoAC = true;
    x->ITCTripleIniCtoARatio = 2.0f;
  });
}
BENCHMARK(BM_ITCCalcABC2Site_comp2)->Unit(benchmark::kMicrosecond);

void BM_ITCCalcQuadABCD(benchmark::State& state) {
  logHetKa = 6.0f;
  logHetKBC = logHetKCD = logHetKDA = 5.0f;
  Evaluate(state, ITCCalcQuadABCD, [](CExperiment* x) {
    x->bITCTitrateBintoA = false;
    x->bITCTitrateAintoBCD = true;
    x->ITCTripleIniCtoBRatio = 1.0f;
    x->ITCTripleIniDtoBRatio = 1.0f;
  });
}
BENCHMARK(BM_ITCCalcQuadABCD)->Unit(benchmark::kMicrosecond);

// The heap work of one evaluation of 10 experiments: the ten vectors of 31 states each that
// the frame sizes per titration.
void BM_WorkVectorsPerTitration(benchmark::State& state) {
  for (auto _ : state)
    for (int e = 0; e < 10; ++e) {
      std::vector<double> v[12];
      for (auto& w : v) w.assign(32, 0.0);
      benchmark::DoNotOptimize(v[0].data());
    }
}
BENCHMARK(BM_WorkVectorsPerTitration)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
