// A scripted Monte-Carlo analysis of the example (examples/two-species: two species, 12 scans)
// run through `talvorn --script` in a child process, with the residuals shown at every
// iteration: the peak resident memory of the whole program at 20 and at 200 iterations. A
// batch run must hold its memory: the goal is 200 iterations within a few MB of 20.
//
// The program is the `talvorn` beside this benchmark; the example folder is
// ../examples/two-species from the benchmark's folder, or TALVORN_EXAMPLE when that is set.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BesideMe(const char* relative) {
  return fs::read_symlink("/proc/self/exe").parent_path() / relative;
}

fs::path ExampleFolder() {
  const char* env = std::getenv("TALVORN_EXAMPLE");
  return env ? fs::path(env) : BesideMe("../examples/two-species");
}

// Runs `talvorn --script` on a copy of the example; the peak resident memory in MB, or -1
// when the program failed.
double MonteCarloPeakMB(long iterations) {
  const fs::path work =
      fs::temp_directory_path() / ("talvorn_bench_mc_" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "home");
  fs::copy(ExampleFolder(), work / "example", fs::copy_options::recursive);
  const fs::path script = work / "mc.script";
  std::ofstream(script) << "dialog 302 press 1\n"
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
  const std::string program = BesideMe("talvorn").string();
  const std::string config = (work / "example" / "twospecies.talvorn").string();
  const std::string home = (work / "home").string();
  const std::string transcript = (work / "transcript.txt").string();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TALVORN_HOME", home.c_str(), 1);
    if (!freopen(transcript.c_str(), "w", stdout)) _exit(126);
    execl(program.c_str(), program.c_str(), "--script", script.c_str(), config.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  fs::remove_all(work);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;  // kB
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
