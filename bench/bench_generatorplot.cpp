// The data generator's velocity scans of the example (examples/two-species), 6.2 to 7.2 cm at
// 0.003 cm (334 points a scan), written and plotted by `talvorn --script` in a child process:
// the processor time and peak resident memory at 500, 2000 and 5000 scans. The plot reads
// each scan's points about once, so both grow in proportion to the scans (the plot used to read
// every earlier scan again for each one added: 5000 scans took ten times 2000's time).
//
// The program and the example are found as scriptrun.h says.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "scriptrun.h"

namespace {

namespace fs = std::filesystem;

scriptrun::Outcome Generate(long scans) {
  const fs::path work = fs::temp_directory_path() / ("talvorn_bench_gen_" + std::to_string(getpid()));
  scriptrun::Prepare(work);
  fs::create_directories(work / "gen");
  const std::string script =
      "dialog 302 press 1\nautoack on\ndialog 306\n"
      "messagebox Yes match \"switch model\"\ndialog 307\n"
      "messagebox Yes match \"generate AUC velocity data\"\n"
      "input 1 match \"total concentration\"\ninput 0.01002 match viscosity\ninput 0.99823 match density\n"
      "input 20 match temperature\ninput 50000 match \"rotor speed\"\ninput 6.2 match meniscus\n"
      "input 7.2 match bottom\ninput 0.01 match noise\ninput 0.003 match \"density of points\"\n"
      "input 500 match \"time interval\"\ninput " +
      std::to_string(scans) +
      " match \"number of simulated scans\"\n"
      "messagebox No match \"acceleration phase\"\nsave " +
      (work / "gen" / "velo").string() + "\ncommand 214\nquit\n";
  const scriptrun::Outcome o = scriptrun::Run(work, script);
  fs::remove_all(work);
  return o;
}

void BM_GeneratorScansPlotted(benchmark::State& state) {
  scriptrun::Outcome o;
  for (auto _ : state) o = Generate(state.range(0));
  if (!o.ok) state.SkipWithError("the scripted generation failed");
  state.counters["cpu_s"] = o.seconds;
  state.counters["peak_rss_MB"] = o.peakMB;
}

}  // namespace

BENCHMARK(BM_GeneratorScansPlotted)->Arg(500)->Arg(2000)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
