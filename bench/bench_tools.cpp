// The effective-particle calculator's response: one grid computation (100 × 100 points, seven
// quantities share it) against the solver call it wraps, with and without the apparent masses.
// Run side by side; compare the medians (--benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "models/ept.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"
#include "experiments/xperimnt.h"
#include "models/massaction.h"
#include "models/ternary.h"
#include "tools/pppredict.h"
#include "tools/xpconcvol.h"

namespace {

struct Grid {
  std::vector<float> la, lb, out, lineA, lineB;
  Grid() : la(10001), lb(10001), out(10001), lineA(101), lineB(101) {
    for (int i = 1; i <= 100; ++i)
      for (int j = 1; j <= 100; ++j) {
        const int k = j + 100 * (i - 1);
        la[k] = -2 + (i - 1) * 4.0f / 99;
        lb[k] = -2 + (j - 1) * 4.0f / 99;
      }
  }
  void Lines() {
    for (int i = 1; i <= 100; ++i) lineA[i] = lineB[i] = -2 + (i - 1) * 4.0f / 99;
  }
};

void Model() {
  bHetABC = true;
  bHetABC2Site = bHetABTrimer = false;
  logHetKa = 6;
  SHetA = 3;
  SHetB = 5;
  SHetAB = 7;
}

// The solver alone: the same grid in M (with the transition line).
void BM_SolverVec(benchmark::State& state) {
  Model();
  Grid g;
  std::vector<float> la(10001), lb(10001), vs(10001), vf(10001), as(10001), af(10001), bs(10001),
      bf(10001), m(10001);
  std::vector<char> flag(10001);
  for (int k = 1; k <= 10000; ++k) {
    la[k] = g.la[k] - 6;
    lb[k] = g.lb[k] - 6;
  }
  const bool withMass = state.range(0) != 0;
  bool sw;
  for (auto _ : state) {
    g.Lines();
    EPT_ABC_transline(&sw, 100, 3, 5, 7, 1e6, g.lineA.data(), g.lineB.data(), true);
    EPT_ABC_vec(&sw, 10000, true, 3, 5, 7, 1e6, la.data(), lb.data(), nullptr, nullptr, nullptr,
                nullptr, nullptr, reinterpret_cast<bool*>(flag.data()), vs.data(), vf.data(),
                as.data(), af.data(), bs.data(), bf.data());
    if (withMass)
      MassReact_ABC_vec(10000, true, m.data(), 3, 30000, 5, 45000, 7, la.data(), lb.data(), 1e6);
    benchmark::DoNotOptimize(vf.data());
  }
}
BENCHMARK(BM_SolverVec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The calculator's grid computation: type 1 (no apparent masses are needed for the map, but
// they are computed for every build), type 7 the same work.
void BM_CalculatePPVec(benchmark::State& state) {
  Model();
  Grid g;
  for (auto _ : state) {
    g.Lines();
    CalculatePPVec(int(state.range(0)), 10000, g.la.data(), g.lb.data(), g.out.data(), 100,
                   g.lineA.data(), g.lineB.data());
    benchmark::DoNotOptimize(g.out.data());
  }
}
BENCHMARK(BM_CalculatePPVec)->Arg(1)->Arg(7)->Unit(benchmark::kMillisecond);

// The explorers' relative species signals over 100 × 100 points (log10 M, 1e-8 … 1e-4) against
// the bare solver loop of the same model, and over 110 × 110 × 31 points of the volume.
void BM_RelSignalsPlane(benchmark::State& state) {
  Model();
  Grid g;
  for (int k = 1; k <= 10000; ++k) {
    g.la[k] -= 6;
    g.lb[k] -= 6;
  }
  CExperiment x;
  x.ExperimentType = ISOTHERM;
  x.DataType = SWISOTHERMDATA;
  x.Pathlength = 1;
  x.xExtinctionCoeffA = x.xExtinctionCoeffB = 1;
  CXConcPlaneIsotherm e;
  const bool bare = state.range(0) == 0;
  for (auto _ : state) {
    if (bare) {
      PlainSpeciation plain;
      double a, b, ab, n1, n2, n3, sum = 0;
      for (int k = 1; k <= 10000; ++k) {
        MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &n1, &n2, &n3, std::pow(10.0, g.la[k]), std::pow(10.0, g.lb[k]),
                            1e6, 0, 0, 0, 0, 0, 0);
        sum += ab;
      }
      benchmark::DoNotOptimize(sum);
    } else {
      benchmark::DoNotOptimize(e.SpeciesRelativeSignals(&x, 10000, g.la.data(), g.lb.data(), true));
    }
  }
}
BENCHMARK(BM_RelSignalsPlane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RelSignalsVolume(benchmark::State& state) {
  bHetABC = bHetABC2Site = bHetABTrimer = false;
  bHetABCTriple = true;
  const long n = 110 * 110 * 31;
  std::vector<float> la(n + 1), lb(n + 1), lc(n + 1);
  for (long x = 1; x <= n; ++x) {
    la[x] = -8 + 4.0f * ((x - 1) % 110) / 109;
    lb[x] = -8 + 4.0f * (((x - 1) / 110) % 110) / 109;
    lc[x] = -8 + 4.0f * ((x - 1) / 12100) / 30;
  }
  CExperiment x;
  x.ExperimentType = SPECTROSCOPY;
  x.Pathlength = 1;
  CXConcVolumeIsotherm v;
  const bool bare = state.range(0) == 0;
  for (auto _ : state) {
    if (bare) {
      PlainSpeciation plain;
      double c[6], nn[6], sum = 0;
      for (long k = 1; k <= n; ++k) {
        MassConservationTernABC(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &nn[0], &nn[1], &nn[2],
                                &nn[3], &nn[4], &nn[5], std::pow(10.0, la[k]), std::pow(10.0, lb[k]),
                                std::pow(10.0, lc[k]), std::pow(10.0, logHetKa), std::pow(10.0, logHetKAC),
                                std::pow(10.0, logHetKa + logHetKAC + logHetABCcoop), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        sum += c[5];
      }
      benchmark::DoNotOptimize(sum);
    } else if (state.range(0) == 1) {
      CXConcVolumeIsotherm fresh;  // the first map of an explorer: its rows are allocated
      benchmark::DoNotOptimize(fresh.SpeciesRelativeSignals3d(&x, n, la.data(), lb.data(), lc.data(), true));
    } else {
      benchmark::DoNotOptimize(v.SpeciesRelativeSignals3d(&x, n, la.data(), lb.data(), lc.data(), true));
    }
  }
  bHetABCTriple = false;
}
// 0: the bare solver loop; 1: a new explorer's first map; 2: a map recomputed by an explorer.
BENCHMARK(BM_RelSignalsVolume)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
