// Lamm solver speed: one static-grid solution, one moving-hat solution, and a distribution
// kernel of 150 species solved serially and on 1, 2, 4 and 8 worker threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../tests/lamm/lammfixture.h"
#include "shell/preferences.h"

namespace {

std::vector<double> ScanTimes(int n, double last) {
  std::vector<double> t;
  for (int i = 1; i <= n; i++) t.push_back(last * i / n);
  return t;
}

void Report(benchmark::State& state, const CLammIdeal& p, long iterations) {
  state.counters["grid"] = p.CLnGridSize;
  state.counters["steps"] = (double)p.CLNumberOfIterations;
  state.counters["node_steps_per_s"] = benchmark::Counter(
      (double)p.CLnGridSize * (double)p.CLNumberOfIterations * (double)iterations,
      benchmark::Counter::kIsRate);
}

// 4 S, 6e-7 cm²/s at 50000 rpm, meniscus 6.0, bottom 7.2, 60 scans over 3 h, 300 rpm/s ramp.
void BM_StaticGrid(benchmark::State& state) {
  LammSetup S(4, 6e-7, 50000, ScanTimes(60, 3 * 3600.0), 600);
  S.ramp = true;
  S.acceleration = 300;
  S.acceltime = 50000 / 300.0;
  long runs = 0;
  for (auto _ : state) {
    CLammIdeal& p = S.Load(1.0);
    int code = p.CLRunSedimentation();
    if (code != 0) state.SkipWithError("solver failed");
    benchmark::DoNotOptimize(S.out[60][300]);
    runs++;
  }
  Report(state, *S.p, runs);
  state.counters["moving_hat"] = S.p->CLbMovingGrid;
}
BENCHMARK(BM_StaticGrid)->Unit(benchmark::kMillisecond);

// 100 S at 50000 rpm, 3e-7 cm²/s.
void BM_MovingHat(benchmark::State& state) {
  LammSetup S(100, 3e-7, 50000, ScanTimes(30, 1500), 600);
  long runs = 0;
  for (auto _ : state) {
    CLammIdeal& p = S.Load(1.0);
    if (p.CLRunSedimentation() != 0) state.SkipWithError("solver failed");
    benchmark::DoNotOptimize(S.out[30][300]);
    runs++;
  }
  Report(state, *S.p, runs);
  state.counters["moving_hat"] = S.p->CLbMovingGrid;
}
BENCHMARK(BM_MovingHat)->Unit(benchmark::kMillisecond);

// D of a species of s (S) with frictional ratio ff0: M from s = M(1 − v̄ρ)/(N_A 6πη R0 f/f0)
// with R0 = (3 M v̄/(4π N_A))^(1/3), then D = RT s/(M(1 − v̄ρ)).
double DiffusionFromS(double s, double ff0) {
  const double NA = 6.02214076e23, R = 8.31451e7, T = 293.15, eta = 0.01002, vbar = 0.73,
               rho = 0.99823;
  double b = 1 - vbar * rho;
  double k = NA * 6 * M_PI * eta * ff0 * std::cbrt(3 * vbar / (4 * M_PI * NA)) / b;
  double M = std::pow(s * 1e-13 * k, 1.5);
  return R * T * s * 1e-13 / (M * b);
}

struct Kernel {
  ListSetup list;
  Kernel() : list(SList(), DList(), ScanTimes(40, 6000), 300) { list.Template(); }
  static std::vector<double> SList() {
    std::vector<double> s;
    for (int i = 0; i < 150; i++) s.push_back(1 + 19.0 * i / 149);
    return s;
  }
  static std::vector<double> DList() {
    std::vector<double> d;
    for (double s : SList()) d.push_back(DiffusionFromS(s, 1.2));
    return d;
  }
  std::vector<float> Snapshot() {
    std::vector<float> v;
    for (int m = 1; m <= list.nlist; m++)
      for (int f = 1; f <= list.base.nfiles(); f++)
        v.insert(v.end(), list.out[m][f] + 1, list.out[m][f] + 1 + list.base.nout);
    return v;
  }
};

std::vector<float>& SerialReference() {
  static std::vector<float> ref;
  return ref;
}

void BM_KernelSerial(benchmark::State& state) {
  Kernel k;
  for (auto _ : state) {
    BKBINTERRUPT = false;
    if (k.list.RunSerial() != 0) state.SkipWithError("list failed");
  }
  SerialReference() = k.Snapshot();
}
BENCHMARK(BM_KernelSerial)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KernelThreads(benchmark::State& state) {
  Kernel k;
  iNUMBEROFLAMMTHREADS = (int)state.range(0);
  for (auto _ : state) {
    BKBINTERRUPT = false;
    if (k.list.RunThreaded() != 0) state.SkipWithError("list failed");
  }
  std::vector<float> v = k.Snapshot();
  const std::vector<float>& ref = SerialReference();
  state.counters["identical_to_serial"] =
      !ref.empty() && ref.size() == v.size() &&
      std::memcmp(ref.data(), v.data(), v.size() * sizeof(float)) == 0;
  iNUMBEROFLAMMTHREADS = 1;
}
BENCHMARK(BM_KernelThreads)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
