// The time base of the solver benchmarks: the CPU time of the running thread, and the cost per
// node of one bare Crank-Nicolson step (a tridiagonal product and a Thomas solve with
// divisions on 200 nodes), against which the solvers' time per node-step is reported.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

// CPU seconds of the calling thread.
inline double ThreadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

// CPU seconds of the whole process (all its threads).
inline double ProcessSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

// Wall and whole-process CPU time of the timed calls of a threaded benchmark: cpu_ms, the CPU
// time of one call over all its threads (the same on any thread count when the workers share
// nothing), and cores_used, that CPU time over the wall time (below the thread count when the
// machine's other processes hold the cores, or when the calling thread works alone).
struct CoresUsed {
  double cpu = 0, wall = 0;
  long calls = 0;
  template <class F>
  void Time(F&& f) {
    const double c0 = ProcessSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    f();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpu += ProcessSeconds() - c0;
    ++calls;
  }
  void Report(benchmark::State& st) const {
    if (calls == 0 || wall <= 0) return;
    st.counters["cpu_ms"] = 1e3 * cpu / calls;
    st.counters["cores_used"] = cpu / wall;
  }
};

// Seconds per node of a tridiagonal product followed by a Thomas solve with divisions, 200
// nodes, the best of several rounds.
inline double CalibrationPerNode() {
  static double best = 0;
  if (best > 0) return best;
  const int n = 200, reps = 20000;
  std::vector<double> a(n + 1), b(n + 1), c(n + 1), e(n + 1), f(n + 1), g(n + 1), x(n + 1),
      r(n + 1), gam(n + 1);
  for (int i = 1; i <= n; i++) {
    a[i] = -0.3 - 1e-4 * i;
    c[i] = -0.2 + 1e-4 * i;
    b[i] = 1.7;
    e[i] = 0.3;
    f[i] = 0.4;
    g[i] = 0.25;
    x[i] = 1.0 + 0.001 * i;
  }
  best = 1e30;
  for (int round = 0; round < 7; round++) {
    double t0 = ThreadSeconds();
    for (int k = 0; k < reps; k++) {
      r[1] = f[1] * x[1] + g[1] * x[2];
      for (int i = 2; i < n; i++) r[i] = e[i] * x[i - 1] + f[i] * x[i] + g[i] * x[i + 1];
      r[n] = e[n] * x[n - 1] + f[n] * x[n];
      double beta = b[1];
      x[1] = r[1] / beta;
      for (int j = 2; j <= n; j++) {
        gam[j] = c[j - 1] / beta;
        beta = b[j] - a[j] * gam[j];
        x[j] = (r[j] - a[j] * x[j - 1]) / beta;
      }
      for (int j = n - 1; j >= 1; j--) x[j] -= gam[j + 1] * x[j + 1];
      benchmark::DoNotOptimize(x.data());
    }
    best = std::min(best, (ThreadSeconds() - t0) / ((double)reps * n));
  }
  return best;
}

