// One run of a benchmark that times a whole table of fits: registered under its name, run once
// and timed in seconds of real time, with the arguments the program left for the library.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace benchonce {

// rest[0] is the program's name; the other entries are the library's own flags.
inline void Run(const char* name, void (*fn)(benchmark::State&), std::vector<char*> rest) {
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

}  // namespace benchonce
