// Regridding of 100 scans of 1000 points onto a shifted, finer radial grid of 1200 points
// (float data on a float grid, the form used for scans), and the double-precision form.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kit/wincurve.h"

namespace {

constexpr int kScans = 100, kOld = 1000, kNew = 1200;

template <typename T>
void regrid(benchmark::State& state) {
  std::vector<T> oldGrid(kOld + 1), newGrid(kNew + 1);
  std::vector<std::vector<T>> data(kScans, std::vector<T>(kOld + 1)), out(kScans, std::vector<T>(kNew + 1));
  for (int k = 1; k <= kOld; ++k) oldGrid[k] = static_cast<T>(6.0 + 1.2 * (k - 1) / (kOld - 1));  // cm
  for (int i = 1; i <= kNew; ++i) newGrid[i] = static_cast<T>(5.98 + 1.25 * (i - 1) / (kNew - 1));
  for (int s = 0; s < kScans; ++s)
    for (int k = 1; k <= kOld; ++k)
      data[s][k] = static_cast<T>(1.0 / (1.0 + std::exp(-(oldGrid[k] - 6.2 - 0.008 * s) / 0.01)));
  for (auto _ : state) {
    for (int s = 0; s < kScans; ++s)
      O1LinearMapToNewGrid(kNew, newGrid.data(), out[s].data(), kOld, oldGrid.data(), data[s].data());
    benchmark::DoNotOptimize(out[kScans - 1][kNew / 2]);
  }
  state.SetItemsProcessed(state.iterations() * kScans * kNew);
}

void BM_RegridFloat(benchmark::State& state) { regrid<float>(state); }
void BM_RegridDouble(benchmark::State& state) { regrid<double>(state); }

}  // namespace

BENCHMARK(BM_RegridFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegridDouble)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
