// The data generator's velocity scans of the example (examples/two-species), 6.2 to 7.2 cm at
// 0.003 cm (334 points a scan), written and plotted by `talvorn --script` in a child process:
// the processor time and peak resident memory at 500, 2000 and 5000 scans. The plot reads
// each scan's points about once, so both grow in proportion to the scans (the plot used to read
// every earlier scan again for each one added: 5000 scans took ten times 2000's time). Beside the
// peak, `stated_MB` is the memory the save dialog states for the set: within 20 % of the peak.
// The second argument 1 takes 0.001 cm (1001 points a scan).
//
// The program and the example are found as scriptrun.h says.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "scriptrun.h"

namespace {

namespace fs = std::filesystem;

struct Generated {
  scriptrun::Outcome o;
  double statedMB = 0;
};

// The amount in the save dialog's title: "; about 1.23 GB in memory".
double StatedMB(const fs::path& transcript) {
  std::ifstream in(transcript);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("; about ");
    if (line.rfind("save", 0) != 0 || at == std::string::npos) continue;
    const double v = std::atof(line.c_str() + at + 8);
    return line.find(" GB in memory", at) != std::string::npos ? v * 1000 : v;
  }
  return 0;
}

Generated Generate(long scans, bool fine) {
  const fs::path work = fs::temp_directory_path() / ("talvorn_bench_gen_" + std::to_string(getpid()));
  scriptrun::Prepare(work);
  fs::create_directories(work / "gen");
  const std::string script =
      "dialog 302 press 1\nautoack on\ndialog 306\n"
      "messagebox Yes match \"switch model\"\ndialog 307\n"
      "messagebox Yes match \"generate AUC velocity data\"\n"
      "input 1 match \"total concentration\"\ninput 0.01002 match viscosity\ninput 0.99823 match density\n"
      "input 20 match temperature\ninput 50000 match \"rotor speed\"\ninput 6.2 match meniscus\n"
      "input 7.2 match bottom\ninput 0.01 match noise\ninput " + std::string(fine ? "0.001" : "0.003") +
      " match \"density of points\"\n"
      "input 500 match \"time interval\"\ninput " +
      std::to_string(scans) +
      " match \"number of simulated scans\"\n"
      "messagebox No match \"acceleration phase\"\nsave " +
      (work / "gen" / "velo").string() + "\ncommand 214\nquit\n";
  Generated g;
  g.o = scriptrun::Run(work, script);
  g.statedMB = StatedMB(work / "transcript.txt");
  fs::remove_all(work);
  return g;
}

void BM_GeneratorScansPlotted(benchmark::State& state) {
  Generated g;
  for (auto _ : state) g = Generate(state.range(0), state.range(1) == 1);
  if (!g.o.ok) state.SkipWithError("the scripted generation failed");
  state.counters["cpu_s"] = g.o.seconds;
  state.counters["peak_rss_MB"] = g.o.peakMB;
  state.counters["stated_MB"] = g.statedMB;
}

}  // namespace

BENCHMARK(BM_GeneratorScansPlotted)
    ->Args({500, 0})
    ->Args({2000, 0})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
