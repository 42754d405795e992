// NNLS on normal equations at the sizes of size-distribution fits (50, 200 and 400 unknowns):
// the single-precision NNLSSolveNormalSystem and the double-precision CholNNLS on the same
// problem. The problem is a smooth kernel design M (Gaussian bumps over the unknowns' grid,
// 2n + 50 rows) with data from a sparse non-negative distribution plus noise, so that the
// active set ends partly filled as in a real fit; a Tikhonov term (1e-3 of the mean diagonal)
// keeps the normal matrix well enough conditioned for single precision, as regularised
// distribution fits do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "../tests/kit/nnls_kernel.h"

namespace {

struct Problem {
  int n;
  std::vector<double> A, b;  // row-major n × n normal matrix, right-hand side
};

Problem makeProblem(int n) {
  int m = 2 * n + 50;
  std::mt19937 gen(1234 + n);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> M(static_cast<std::size_t>(m) * n), truth(n, 0.0), y(m, 0.0);
  for (int j = 0; j < n; ++j)
    if (j % 7 == 3) truth[j] = 1.0 + 0.5 * std::sin(j);
  for (int r = 0; r < m; ++r) {
    double xr = double(r) / (m - 1);
    for (int j = 0; j < n; ++j) {
      double sj = double(j) / (n - 1);
      M[r * n + j] = std::exp(-(xr - sj) * (xr - sj) / 0.002) + 0.05 * xr * sj;
      y[r] += M[r * n + j] * truth[j];
    }
    y[r] += noise(gen);
  }
  Problem p{n, std::vector<double>(static_cast<std::size_t>(n) * n, 0.0), std::vector<double>(n, 0.0)};
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < m; ++r) p.b[i] += M[r * n + i] * y[r];
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int r = 0; r < m; ++r) s += M[r * n + i] * M[r * n + j];
      p.A[i * n + j] = s;
    }
  }
  double meanDiag = 0;
  for (int i = 0; i < n; ++i) meanDiag += p.A[i * n + i] / n;
  for (int i = 0; i < n; ++i) p.A[i * n + i] += 1e-3 * meanDiag;
  return p;
}

const Problem& problem(int n) {
  static Problem p50 = makeProblem(50), p200 = makeProblem(200), p400 = makeProblem(400);
  return n == 50 ? p50 : n == 200 ? p200 : p400;
}

void BM_NNLSFloat(benchmark::State& state) {
  const Problem& p = problem(static_cast<int>(state.range(0)));
  int n = p.n;
  float** a = matrix(1, n, 1, n);
  float* b = vector(1, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[i][j] = static_cast<float>(p.A[(i - 1) * n + j - 1]);
  NNLSReport rep;
  for (auto _ : state) {
    for (int i = 1; i <= n; ++i) b[i] = static_cast<float>(p.b[i - 1]);
    NNLSSolveNormalSystem(a, b, n, true, &rep);
    benchmark::DoNotOptimize(b[1]);
  }
  state.counters["passes"] = rep.passes;
  state.counters["status"] = rep.status;
  free_matrix(a, 1, n, 1, n);
  free_vector(b, 1, n);
}

void BM_CholNNLSDouble(benchmark::State& state) {
  const Problem& p = problem(static_cast<int>(state.range(0)));
  int n = p.n;
  double** A = dmatrix(1, n, 1, n);
  double** tm = dmatrix(1, n, 1, n);
  int* pset = ivector(1, n);
  double *x = dvector(1, n), *w = dvector(1, n), *b = dvector(1, n), *tb = dvector(1, n),
         *ts = dvector(1, n), *cs = dvector(1, n), *cd = dvector(1, n);
  for (int i = 1; i <= n; ++i) {
    b[i] = p.b[i - 1];
    for (int j = 1; j <= n; ++j) A[i][j] = p.A[(i - 1) * n + j - 1];
  }
  double itmax = 0, count = 0;
  for (auto _ : state) {
    CholNNLS(n, pset, x, w, b, A, tb, tm, ts, cs, cd, &itmax, &count);
    benchmark::DoNotOptimize(x[1]);
  }
  state.counters["passes"] = count;
  free_dmatrix(A, 1, n, 1, n);
  free_dmatrix(tm, 1, n, 1, n);
  free_ivector(pset, 1, n);
  for (double* v : {x, w, b, tb, ts, cs, cd}) free_dvector(v, 1, n);
}

// The c(s)-like kernel of tests/kit/nnls_kernel.h with 40 scans × 100 radii: 400 unknowns
// without regularisation and 1000 with a Tikhonov term of 1e-4 of the mean diagonal (range 0
// the size, range 1 the solver: 0 float, 1 double). Counters: the status (float) or the
// result (double), the passes, the largest violation of the optimality conditions relative to
// max |b|, and the negative entries.
const KernelNNLS& kernel(int n) {
  static KernelNNLS k400 = MakeKernelNNLS(400, 40, 100, 0.0, 3), k1000 = MakeKernelNNLS(1000, 40, 100, 1e-4, 3);
  return n == 400 ? k400 : k1000;
}

void BM_NNLSKernel(benchmark::State& state) {
  const KernelNNLS& p = kernel(static_cast<int>(state.range(0)));
  const bool dbl = state.range(1) == 1;
  const int n = p.n;
  std::vector<double> x(n, 0.0);
  double passes = 0, status = 0;
  if (dbl) {
    double** A = dmatrix(1, n, 1, n);
    double** tm = dmatrix(1, n, 1, n);
    int* pset = ivector(1, n);
    double *xv = dvector(1, n), *w = dvector(1, n), *b = dvector(1, n), *tb = dvector(1, n),
           *ts = dvector(1, n), *cs = dvector(1, n), *cd = dvector(1, n);
    for (int i = 1; i <= n; ++i) {
      b[i] = p.b[i - 1];
      for (int j = 1; j <= n; ++j) A[i][j] = p.A[(i - 1) * n + j - 1];
    }
    double itmax = 0;
    for (auto _ : state) status = CholNNLS(n, pset, xv, w, b, A, tb, tm, ts, cs, cd, &itmax, &passes) ? 1 : 0;
    for (int i = 0; i < n; ++i) x[i] = xv[i + 1];
    free_dmatrix(A, 1, n, 1, n);
    free_dmatrix(tm, 1, n, 1, n);
    free_ivector(pset, 1, n);
    for (double* v : {xv, w, b, tb, ts, cs, cd}) free_dvector(v, 1, n);
  } else {
    float** a = matrix(1, n, 1, n);
    float* b = vector(1, n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a[i][j] = static_cast<float>(p.A[(i - 1) * n + j - 1]);
    NNLSReport rep;
    for (auto _ : state) {
      for (int i = 1; i <= n; ++i) b[i] = static_cast<float>(p.b[i - 1]);
      NNLSSolveNormalSystem(a, b, n, true, &rep);
    }
    for (int i = 0; i < n; ++i) x[i] = b[i + 1];
    passes = rep.passes;
    status = rep.status;
    free_matrix(a, 1, n, 1, n);
    free_vector(b, 1, n);
  }
  int negative = 0;
  for (double v : x) negative += v < 0;
  state.counters["status"] = status;
  state.counters["passes"] = passes;
  state.counters["kkt"] = KKTViolation(p, x);
  state.counters["negative"] = negative;
}

}  // namespace

BENCHMARK(BM_NNLSFloat)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CholNNLSDouble)->Arg(50)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NNLSKernel)->Args({400, 0})->Args({400, 1})->Args({1000, 0})->Args({1000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
