// Speciation speed: solves per second over a grid of 1000 total-concentration pairs
// (A and B totals each on 1e-8 … 1e-4 M, log-spaced, 40 × 25), K = 1e6 M⁻¹.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "concgrid.h"
#include "models/generalmal.h"
#include "models/massaction.h"

namespace {

const std::vector<std::pair<double, double>> kGrid = TotalConcentrationGrid();
constexpr double kK = 1e6;

void BM_ABC_ClosedForm(benchmark::State& state) {
  double a, b, ab, na, nb, nc;
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      // The seven results come back through the pointers, so a, b and ab are overwritten at each
      // grid point and no solve depends on the one before.
      MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &na, &nb, &nc, A, B, kK, 0, 0, 0, 0, 0, 0);
      // Without this the compiler could drop the solve, since nothing else reads its result.
      benchmark::DoNotOptimize(ab);
    }
  // One item is one solve: 1000 per pass over the grid, so items per second reads as solves per
  // second.
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_ABC_ClosedForm);

void BM_ABB_Search(benchmark::State& state) {
  double c[4], n[4];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationABB(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &n[0], &n[1], &n[2], &n[3], A, B,
                          kK, 0.25 * kK, 0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(c[3]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_ABB_Search);

void BM_ABTrimer_Search(benchmark::State& state) {
  double c[5], n[5];
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      MassConservationABTrimer(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &n[0], &n[1], &n[2],
                               &n[3], &n[4], A, B, kK, 0.25 * kK, 0.1 * kK, 0, 0, 0, 0, 0, 0);
      benchmark::DoNotOptimize(c[4]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
BENCHMARK(BM_ABTrimer_Search);

// A + B ⇌ AB through the general simplex solver, without a guess (continuation from dilute
// solution) and with the previous grid point's solution as guess.
void GeneralAB(benchmark::State& state, bool withGuess) {
  // The solver's arrays count from 1 and element 0 is filler. Species 1 is free A, 2 free B and 3
  // the complex. Each row says how much of a component a species holds: rowA has ones at 1 and 3,
  // so total A = A + AB.
  double kas[4] = {0, 1, 1, kK};
  double rowA[4] = {0, 1, 0, 1}, rowB[4] = {0, 0, 1, 1};
  double* mat[3] = {nullptr, rowA, rowB};
  double species[4], totals[3], targets[3], guess[4] = {0, 0, 0, 0};
  for (auto _ : state)
    for (auto [A, B] : kGrid) {
      targets[1] = A;
      targets[2] = B;
      GeneralMassActionLaw(2, 3, kas, mat, species, totals, targets, withGuess ? guess : nullptr, true);
      if (withGuess) {
        // Only the free concentrations are carried over; guess[3] stays 0. The very first solve
        // gets zeros as its guess, and each later pass over the grid starts from the solution at
        // the last pair of the pass before.
        guess[1] = species[1];
        guess[2] = species[2];
      }
      benchmark::DoNotOptimize(species[3]);
    }
  state.SetItemsProcessed(state.iterations() * kGrid.size());
}
void BM_General_AB_NoGuess(benchmark::State& state) { GeneralAB(state, false); }
void BM_General_AB_WarmGuess(benchmark::State& state) { GeneralAB(state, true); }
BENCHMARK(BM_General_AB_NoGuess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_General_AB_WarmGuess)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
