// Reading speed of the file readers: a number file of 200000 lines (read in one pass, not
// grown one element at a time) and scan files of 1500 and 15000 rows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "kit/nrutil.h"
#include "kit/winvecmo.h"

namespace {

void BM_NumberFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The process id in the name keeps concurrent runs from overwriting each other's file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("talvorn-bench-numbers-" + std::to_string(::getpid()))).string();
  {
    // The inner block closes the stream, so the whole file is written before the first read.
    std::ofstream out(path);
    for (int i = 0; i < n; ++i) out << 0.001 * i << " (value)\n";
  }
  for (auto _ : state) {
    // A new vector each time, so every read includes its own allocation.
    CVector v;
    v.ReadFromFile(path.c_str());
    benchmark::DoNotOptimize(v.pData);
  }
  state.SetItemsProcessed(state.iterations() * n);
  std::filesystem::remove(path);
}
BENCHMARK(BM_NumberFile)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ScanText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // One element more than n because the rows count from 1.
  std::vector<float> r(n + 1), a(n + 1);
  for (int i = 1; i <= n; ++i) {
    // Radii run up to 5.9 + 1.3 = 7.2, with a sigmoid step at 6.4 that rises from about 0.05 to
    // 0.85.
    r[i] = 5.9f + 1.3f * i / n;
    a[i] = 0.05f + 0.8f / (1.0f + std::exp(-(r[i] - 6.4f) * 60.0f));
  }
  // Formatted once and kept in memory, so the loop times parsing without disk access.
  const std::string text = FormatVUZFile("[T OK] bench", n, r.data(), a.data(), nullptr, 'P', 1,
                                         20.0f, 50000, 3000, 8.2e10f, 660, false, 1);
  for (auto _ : state) {
    XLAPARAMETER p{};
    int np = 0;
    float *rr = nullptr, *aa = nullptr;
    LoadVUZText(text, &p, &np, &rr, &aa, nullptr, nullptr, 0.0f);
    // The loader allocates both arrays anew at each call, and np gives the upper bound needed to
    // free them.
    free_vector(rr, 1, np);
    free_vector(aa, 1, np);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ScanText)->Arg(1500)->Arg(15000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
