// Speed of the three-component and ring speciation solvers: solves per second over a grid of
// 1000 total-concentration pairs (A and B totals each on 1e-8 … 1e-4 M, log-spaced, 40 × 25),
// with the third (and fourth) total fixed at 1e-6 M.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "concgrid.h"
#include "models/massaction.h"
#include "models/ring.h"
#include "models/ternary.h"

namespace {

// Built once at program start, before any timing, and only read afterwards. One benchmark
// iteration is a full pass over its pairs, so reported times are per pass, not per solve.
const std::vector<std::pair<double, double>> kGrid = TotalConcentrationGrid();
// Sits in the logarithmic middle of the grid's range, so A and B run from a hundredfold below this
// total to a hundredfold above it. The ring uses it for both of its fixed totals.
constexpr double kC = 1e-6;

void BM_TernABC(benchmark::State& state) {
  // K times the fixed total is 1 for the argument 1e6 and 1000 for 1e9, so the two runs cover
  // moderate and tight binding. The triple complex's overall constant, 10·K², is 20 times the
  // product of K and 0.5·K: 1e13 against 5e11 at K = 1e6.
  const double K = double(state.range(0));
  double c[6], n[6];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationTernABC(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &n[0],
                              &n[1], &n[2], &n[3], &n[4], &n[5], A, B, kC, K, 0.5 * K,
                              10 * K * K, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(c[5]);
    }
  // Counts solves rather than passes: 50 iterations over 1000 pairs give 50000 items.
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_TernABC)->Arg(1000000)->Arg(1000000000);

void BM_TernABBC(benchmark::State& state) {
  const double K = 1e6;
  // Three free components plus one complex for each of the seven nonzero constants make ten
  // entries. The constants are overall ones, so K's power is the number of molecules in the
  // complex less one.
  double c[10], n[10];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationTernABBC(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6],
                               &c[7], &c[8], &c[9], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                               &n[6], &n[7], &n[8], &n[9], A, B, kC, K, 0.5 * K, 0.1 * K * K,
                               0.3 * K, 2 * K * K, K * K, 0.2 * K * K * K, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(c[9]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_TernABBC);

void BM_TernABBCC_Nested(benchmark::State& state) {
  const double K = 1e6;
  // Three free components and nine complexes, the largest with K⁴ for its five molecules.
  double c[12], n[12];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationTernABBCC(
          NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
          &c[10], &c[11], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9],
          &n[10], &n[11], A, B, kC, K, 0.5 * K, 0.2 * K * K, 0.3 * K, 0.3 * K * K, 0.1 * K * K,
          0.05 * K * K * K, 0.02 * K * K * K, 0.01 * K * K * K * K, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(c[11]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_TernABBCC_Nested);

void BM_TwoSiteCompetition(benchmark::State& state) {
  const double K = 1e6;
  double c[9], n[9];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationTernABC2Sitecomp(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                       &c[6], &c[7], &c[8], &n[0], &n[1], &n[2], &n[3], &n[4],
                                       &n[5], &n[6], &n[7], &n[8], A, B, kC, K, 0.5 * K,
                                       0.2 * K * K, 0.3 * K, 0.3 * K, 0.05 * K * K, 0, 0, 0, 0, 0,
                                       0, 0);
      benchmark::DoNotOptimize(c[8]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_TwoSiteCompetition);

// The ring through the general solver: without a guess (continuation from dilute solution)
// and with the previous grid point's free concentrations as the guess.
void BM_QuadABCD(benchmark::State& state) {
  const bool guessed = state.range(0) != 0;
  const double K = 1e6;
  double c[13];
  for (auto _ : state) {
    // Each pass starts again from a zero guess. Otherwise its first pair would inherit the
    // solution of the previous pass's last pair, and passes would differ in work.
    c[0] = c[1] = c[2] = c[3] = 0;
    for (auto [A, B] : kGrid) {
      if (guessed)
        MassConservationQuadABCDwguess(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                       &c[8], &c[9], &c[10], &c[11], &c[12], A, B, kC, kC, K, K,
                                       K, K, K * K, K * K, K * K, K * K, K * K * K, c[0], c[1],
                                       c[2], c[3]);
      else
        MassConservationQuadABCD(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                 &c[9], &c[10], &c[11], &c[12], A, B, kC, kC, K, K, K, K, K * K,
                                 K * K, K * K, K * K, K * K * K);
      benchmark::DoNotOptimize(c[12]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
// With 1000 solves per pass, milliseconds per iteration read directly as microseconds per solve.
BENCHMARK(BM_QuadABCD)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
