// Reacting-system solver speed: A + B ⇌ AB with slow (koff 1e-3 /s) and rapid (1 /s)
// reactions, the A·B·C triple with rapid reactions, the kinetic monomer-dimer, a monomer-
// trimer whose reaction relaxes far faster than the transport steps (koff 0.1 /s) and a
// monomer-dimer-tetramer whose two reactions both do (koff 0.1 and 0.05 /s), each on 500 grid
// points at 50000 rpm with 50 scans over 3 h after the rotor ramp; and 4 and 8 experiments run
// on threads, one object per thread.
//
// Counters: accepted steps; transport cost per species and node-step as a ratio to the
// calibration loop of benchcalibration.h (one bare Crank-Nicolson step per node, thread CPU
// time); the slow A + B run against the three independent Lamm solutions of its species;
// imbalance evaluations per warm-started speciation; the thread efficiency.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../tests/kinetics/kinetixfixture.h"
#include "../tests/lamm/lammfixture.h"
#include "benchcalibration.h"

namespace {

std::vector<double> BenchTimes() {
  std::vector<double> t;
  for (int i = 1; i <= 50; i++) t.push_back(300 + (10800.0 - 300) * i / 50);
  return t;
}

enum Problem { kHetSlow, kHetFast, kTriple, kMonoDimer, kMonoTrimerFast, kMonoDimerTetramerFast };

bool* FlagOf(Problem p) {
  switch (p) {
    case kHetSlow:
    case kHetFast: return &bHetABC;
    case kTriple: return &bHetABCTriple;
    case kMonoTrimerFast: return &bMonoTrimer;
    case kMonoDimerTetramerFast: return &bMonoDimerTetramer;
    default: return &bMonoDimer;
  }
}

void Table(Problem pr, SpeciesTable* t) {
  switch (pr) {
    case kHetSlow: t->HetABC(1e-6, 1e-3, 2e-6, 1e-6); break;
    case kHetFast: t->HetABC(1e-6, 1, 2e-6, 1e-6); break;
    case kTriple:
      t->nspecies = 6, t->ncomponents = 3;
      t->Species(1, 4, 6e-7, 1e5, {1, 0, 0});
      t->Species(2, 2, 8e-7, 1e5, {0, 1, 0});
      t->Species(3, 3, 7e-7, 1e5, {0, 0, 1});
      t->Species(4, 6, 5e-7, 2e5, {1, 1, 0});
      t->Species(5, 6.5, 5e-7, 2e5, {1, 0, 1});
      t->Species(6, 8, 4e-7, 3e5, {1, 1, 1});
      t->KD[4] = 1e-6, t->KD[5] = 2e-6, t->KD[6] = 1e-12;
      for (int k = 4; k <= 7; k++) t->koff[k] = 1;
      t->tot[1] = 2e-6, t->tot[2] = 1e-6, t->tot[3] = 1e-6;
      break;
    case kMonoDimer:
      t->nspecies = 2, t->ncomponents = 1;
      t->Species(1, 4, 6e-7, 1e5, {1});
      t->Species(2, 6, 4.5e-7, 2e5, {2});
      t->KA[2] = 1e6, t->koff[2] = 1e-2, t->tot[1] = 3e-6;
      break;
    case kMonoTrimerFast:
      t->nspecies = 2, t->ncomponents = 1;
      t->Species(1, 4, 6e-7, 1e5, {1});
      t->Species(2, 8, 4e-7, 3e5, {3});
      t->KA[2] = 1e11, t->koff[2] = 0.1, t->tot[1] = 3e-6;  // Ka·c² ≈ 1 at the loading
      break;
    case kMonoDimerTetramerFast:
      // Ka·c ≈ 0.3 and K4·c³ ≈ 0.3 at the loading.
      t->nspecies = 3, t->ncomponents = 1;
      t->Species(1, 4, 6e-7, 1e5, {1});
      t->Species(2, 6, 4.5e-7, 2e5, {2});
      t->Species(3, 9, 3.5e-7, 4e5, {4});
      t->KA[2] = 1e5, t->koff[2] = 0.1, t->KA[3] = 1e16, t->koff[3] = 0.05, t->tot[1] = 3e-6;
      break;
  }
}

void Setup(KinetixRun& k) {
  k.ngrid = 500;
  k.ramp = true;
  k.acceleration = 200;
  k.acceltime = 250;
}

// Thread CPU seconds per species and node of one transport test step on the stored factors.
double TransportPerSpeciesNode(CSedKinetix& p) {
  const int reps = 200;
  p.CKXbAccelerating = false;
  double dt = p.CKXdt > 0 ? p.CKXdt : 1;
  p.CKXSRTestSedimentAllSpecies(dt);  // factorise once
  double t0 = ThreadSeconds();
  for (int r = 0; r < reps; r++) p.CKXSRTestSedimentAllSpecies(dt);
  double s = ThreadSeconds() - t0;
  return s / ((double)reps * p.CKXNSEDREACTSPECIES * p.CKXnGridSize);
}

void BM_Kinetix(benchmark::State& state) {
  Problem pr = (Problem)state.range(0);
  ModelFlag m(FlagOf(pr));
  SpeciesTable t;
  Table(pr, &t);
  double seconds = 0;
  long runs = 0;
  double transport = 0, evals = 0, calls = 0, steps = 0;
  for (auto _ : state) {
    KinetixRun k(50000, BenchTimes(), 300);
    Setup(k);
    CSedKinetix& p = k.Load(t, 2);
    double t0 = ThreadSeconds();
    int code = k.Run();
    seconds += ThreadSeconds() - t0;
    if (code != 0) state.SkipWithError("solver failed");
    steps = (double)p.CKXNumberOfIterations;
    evals = (double)p.CKXImbalanceEvaluations;
    calls = (double)p.CKXSolverCalls;
    transport = TransportPerSpeciesNode(p);
    runs++;
  }
  state.counters["run_s"] = seconds / runs;
  state.counters["steps"] = steps;
  state.counters["transport_ns_per_species_node"] = 1e9 * transport;
  state.counters["transport_ratio_to_calibration"] = transport / CalibrationPerNode();
  if (calls > 0) state.counters["evaluations_per_solve"] = evals / calls;
}
BENCHMARK(BM_Kinetix)->Arg(kHetSlow)->Arg(kHetFast)->Arg(kTriple)->Arg(kMonoDimer)->Arg(kMonoTrimerFast)
    ->Arg(kMonoDimerTetramerFast)
    ->Unit(benchmark::kMillisecond)->Iterations(2);

// The slow A + B run against its three species solved independently by the Lamm solver on the
// same scans and rotor profile.
void BM_KinetixSlowAgainstLamm(benchmark::State& state) {
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  Table(kHetSlow, &t);
  double kx = 0, lamm = 0;
  long runs = 0;
  for (auto _ : state) {
    KinetixRun k(50000, BenchTimes(), 300);
    Setup(k);
    k.Load(t, 2);
    double t0 = ThreadSeconds();
    k.Run();
    kx += ThreadSeconds() - t0;
    for (int s = 1; s <= 3; s++) {
      LammSetup L(t.s[s], t.D[s], 50000, BenchTimes(), 300);
      L.ramp = true, L.acceleration = 200, L.acceltime = 250;
      L.Load(1e-6);
      double t1 = ThreadSeconds();
      L.p->CLRunSedimentation();
      lamm += ThreadSeconds() - t1;
    }
    runs++;
  }
  state.counters["kinetix_s"] = kx / runs;
  state.counters["three_lamm_s"] = lamm / runs;
  state.counters["ratio"] = kx / lamm;
}
BENCHMARK(BM_KinetixSlowAgainstLamm)->Unit(benchmark::kMillisecond)->Iterations(2);

// N experiments on N threads, one object each: wall time against N times one run.
void BM_KinetixThreads(benchmark::State& state) {
  const int N = (int)state.range(0);
  ModelFlag m(&bHetABC);
  SpeciesTable t;
  Table(kHetFast, &t);
  // Thread CPU seconds of one run.
  auto one = [&](double* cpu) {
    KinetixRun k(50000, BenchTimes(), 300);
    Setup(k);
    k.Load(t, 2);
    double t0 = ThreadSeconds();
    k.Run();
    *cpu = ThreadSeconds() - t0;
  };
  using Clock = std::chrono::steady_clock;
  double single = 0, singlecpu = 0, wall = 0, threadcpu = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    double c1;
    one(&c1);
    singlecpu += c1;
    single += std::chrono::duration<double>(Clock::now() - a).count();
    auto b = Clock::now();
    std::vector<double> cpu(N);
    std::vector<std::thread> th;
    for (int i = 0; i < N; i++) th.emplace_back(one, &cpu[i]);
    for (auto& x : th) x.join();
    wall += std::chrono::duration<double>(Clock::now() - b).count();
    for (double c : cpu) threadcpu += c / N;
  }
  state.counters["single_s"] = single / state.iterations();
  state.counters["wall_s"] = wall / state.iterations();
  state.counters["efficiency"] = single / wall;  // speedup / N; needs N free cores
  state.counters["speedup"] = single * N / wall;
  // CPU time of a run on a thread next to N − 1 others against alone: 1 when the objects
  // share nothing, whatever the load of the machine.
  state.counters["cpu_per_run_ratio"] = threadcpu / singlecpu;
}
BENCHMARK(BM_KinetixThreads)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
