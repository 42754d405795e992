// A scripted Monte-Carlo analysis of the example (examples/two-species: two species, 12 scans)
// run through `talvorn --script` in a child process, with the residuals shown at every
// iteration: the peak resident memory of the whole program at 20 and at 200 iterations. A
// batch run must hold its memory: the goal is 200 iterations within a few MB of 20.
//
// The program and the example are found as scriptrun.h says.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "scriptrun.h"

namespace {

namespace fs = std::filesystem;

// Runs `talvorn --script` on a copy of the example; the peak resident memory in MB, or -1
// when the program failed.
double MonteCarloPeakMB(long iterations) {
  const fs::path work =
      fs::temp_directory_path() / ("talvorn_bench_mc_" + std::to_string(getpid()));
  scriptrun::Prepare(work);
  std::ostringstream script;
  script << "dialog 302 press 1\n"
            "autoack on\n"
            "dialog 306\n"
            "seed 4711\n"
            "messagebox OK match \"Precision of Monte-Carlo\"\n"
            "input "
         << iterations
         << " match \"number of iterations\"\n"
            "input 0.68 match \"confidence level\"\n"
            "save "
         << (work / "mc.dat").string()
         << "\n"
            "messagebox No match \"add to pre-existing\"\n"
            "messagebox No match \"randomize starting\"\n"
            "messagebox Yes match \"show residuals\"\n"
            "command 547\n"
            "quit\n";
  const scriptrun::Outcome o = scriptrun::Run(work, script.str());
  fs::remove_all(work);
  return o.ok ? o.peakMB : -1;
}

void BM_ScriptedMonteCarloMemory(benchmark::State& state) {
  double mb = 0;
  for (auto _ : state) mb = MonteCarloPeakMB(state.range(0));
  if (mb < 0) state.SkipWithError("the scripted Monte Carlo failed");
  state.counters["peak_rss_MB"] = mb;
  state.counters["iterations_run"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_ScriptedMonteCarloMemory)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
