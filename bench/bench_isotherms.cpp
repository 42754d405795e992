// Cost of the isotherm models: a ternary sw isotherm (3 data sets of 20 points with dense
// curves of 200 points), and the rapid-reaction sw-limits isotherm of A + B run from scratch
// against the same run repeated with unchanged parameters (served by the result store of the
// effective particle theory).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "experiments/xperimnt.h"
#include "isotherms/isotherms.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "models/eptcache.h"
#include "parameters/globalparams.h"

namespace {

// nsets data sets of npts points and dense curves of npretty points, totals spread over two
// decades around the constants' scale.
std::unique_ptr<CExperiment> Isotherm(int ncomp, int nsets, int npts, int npretty) {
  auto x = std::make_unique<CExperiment>();
  x->ExperimentType = ISOTHERM;
  x->DataType = SWISOTHERMDATA;
  x->NFILES = nsets;
  x->PCIsoNComp = ncomp;
  x->NDAT = ivector(1, nsets);
  x->PrettyNDAT = ivector(1, nsets);
  auto slots = [nsets] { return new float*[nsets + 1](); };
  float*** cols[] = {&x->ppCAData, &x->ppCBData, &x->ppCCData};
  float*** pcols[] = {&x->ppPrettyCAData, &x->ppPrettyCBData, &x->ppPrettyCCData};
  for (int j = 0; j < 3; ++j) *cols[j] = slots(), *pcols[j] = slots();
  x->ppAFit = slots();
  x->ppPrettyFit = slots();
  for (int f = 1; f <= nsets; ++f) {
    x->NDAT[f] = npts;
    x->PrettyNDAT[f] = npretty;
    for (int j = 0; j < 3; ++j) {
      (*cols[j])[f] = vector(1, npts);
      (*pcols[j])[f] = vector(1, npretty);
      const double other = 1e-6 * (j + f);
      for (int c = 1; c <= npts; ++c)
        (*cols[j])[f][c] = j == 0 ? 1e-7 * std::pow(100.0, (c - 1.0) / (npts - 1)) : other;
      for (int c = 1; c <= npretty; ++c)
        (*pcols[j])[f][c] = j == 0 ? 1e-7 * std::pow(100.0, (c - 1.0) / (npretty - 1)) : other;
    }
    x->ppAFit[f] = vector(1, npts);
    x->ppPrettyFit[f] = vector(1, npretty);
  }
  x->Pathlength = x->xConcentrationFactor = 1.0f;
  x->xExtinctionCoeffA = x->xExtinctionCoeffB = x->xExtinctionCoeffC = 1.0f;
  x->bBufferCorrectionsMade = true;
  return x;
}

void BM_TernarySwIsotherm(benchmark::State& state) {
  bInOptimization = false;
  logHetKa = 6.0f;
  logHetKAC = 5.5f;
  logHetABCcoop = 0.5f;
  auto x = Isotherm(3, 3, 20, 200);
  for (auto _ : state) SwIsothermCalculateHetABCTriple(x.get());
  state.SetItemsProcessed(state.iterations() * 3 * 220);
}
BENCHMARK(BM_TernarySwIsotherm)->Unit(benchmark::kMillisecond);

struct AB {
  SwLimitsModelTable t;
  AB() {
    t.ncomps = 2;
    t.nspecs = 3;
    t.s = dvector(1, 3);
    t.K = dvector(1, 3);
    t.q = dvector(1, 3);
    t.N = dmatrix(1, 2, 1, 3);
    const double s[] = {3, 5, 7}, K[] = {1, 1, 1e6};
    const int n[2][3] = {{1, 0, 1}, {0, 1, 1}};
    for (int k = 1; k <= 3; ++k) {
      t.s[k] = s[k - 1];
      t.K[k] = K[k - 1];
      t.q[k] = 1;
      for (int j = 1; j <= 2; ++j) t.N[j][k] = n[j - 1][k - 1];
    }
  }
  ~AB() {
    free_dvector(t.s, 1, 3);
    free_dvector(t.K, 1, 3);
    free_dvector(t.q, 1, 3);
    free_dmatrix(t.N, 1, 2, 1, 3);
  }
};

// First arg 0: every run from scratch (stores emptied); 1: repeated with unchanged parameters.
// Second arg: data sets.
void BM_SwLimitsRapid(benchmark::State& state) {
  bInOptimization = false;
  AB model;
  auto x = Isotherm(2, static_cast<int>(state.range(1)), 20, 200);
  x->SWLIMITSISOTHERMslow = false;
  SwLimitsIsothermCalculateTable(x.get(), model.t);
  for (auto _ : state) {
    if (state.range(0) == 0) EPTSTORE = PrettyEPTSTORE = EPTResultStore{};
    SwLimitsIsothermCalculateTable(x.get(), model.t);
  }
}
BENCHMARK(BM_SwLimitsRapid)->Args({0, 1})->Args({1, 1})->Args({0, 3})->Args({1, 3})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
