// How long a large distribution run goes between two reads of the keyboard: an s × f/f0
// distribution of 3 000 nodes (s 0.5-15.45 S by 0.05, f/f0 1.0-1.9 by 0.1) and a c(s) of 2 000
// nodes on the c(s) data of the distribution benchmarks (40 scans × 400 points), whole runs as
// Global Run makes them (species signals, normal equations, solve), plain (0) and with Tikhonov at
// P 0.7 (1). The back end's key is asked at every read; the processor time of the reading thread
// between two reads is measured, and the longest stretches are printed with the reads that open
// and close them (addresses: `addr2line -f -i -C -e build/bench_keypolls ADDR`).
//
// Counters: polls (reads of the keyboard), longest (s of processor time between two reads) and
// over1s (stretches of more than a second). Figures (RelWithDebInfo, one run each on the shared
// machine at load 20-40; processor time of the reading thread). Before: the sums of the
// refinement, the clearing of the build's arrays, the fold of its sums and the weighting and copy
// before the first solve read no key.
//                     longest   over1s   the longest stretches before (s)
//   BM_KeyPolls2d/0   2.46 s    4        2.46 last product -> first non-negative solve step,
//                                        2.30 last species signal -> first centring,
//                                        1.47 last centring -> first product chunk,
//                                        1.15 the refinement's sums -> its first walk
//     after           0.88 s    0
//   BM_KeyPollsCs/0   0.30 s    0        (after)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "threespeciescs.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/globaldist.h"
#include "parameters/ormodels.h"
#include "platform/headless/headless.h"
#include "shell/windowcommands.h"

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// The calling frames of a read, as offsets into their objects.
std::string Site() {
  void* frames[10];
  const int n = backtrace(frames, 10);
  std::string s;
  for (int i = 3; i < n; ++i) {  // past Site, the recorder and the back end's poll
    Dl_info info{};
    char buf[64];
    if (dladdr(frames[i], &info) && info.dli_fbase)
      std::snprintf(buf, sizeof buf, " %#lx",
                    static_cast<unsigned long>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase)) - 1);
    else
      std::snprintf(buf, sizeof buf, " %p", frames[i]);
    s += buf;
  }
  return s;
}

struct Stretch {
  double seconds;
  std::string from, to;
};

// Records the stretches between reads while `run` goes; no key is ever reported.
template <typename Run>
void MeasureStretches(benchmark::State& st, Run run) {
  auto& hb = plat::headless::defaultBackend();
  std::vector<Stretch> longest;
  long polls = 0;
  int over1s = 0;
  double last = 0;
  std::string lastSite;
  hb.injectKeyWhen([&] {
    const double now = ThreadSeconds();
    std::string site = Site();
    const double d = now - last;
    if (polls > 0) {
      if (d > 1.0) ++over1s;
      if (longest.size() < 6 || d > longest.back().seconds) {
        longest.push_back({d, lastSite, site});
        std::sort(longest.begin(), longest.end(), [](const Stretch& a, const Stretch& b) { return a.seconds > b.seconds; });
        if (longest.size() > 6) longest.pop_back();
      }
    }
    ++polls;
    lastSite = std::move(site);
    last = ThreadSeconds();  // the recording itself is not counted
    return false;
  });
  const double start = ThreadSeconds();
  last = start;
  for (auto _ : st) run();
  const double end = ThreadSeconds();
  hb.injectKeyWhen(nullptr);
  if (end - last > (longest.empty() ? 0 : longest.back().seconds)) longest.push_back({end - last, lastSite, " (end)"});
  std::sort(longest.begin(), longest.end(), [](const Stretch& a, const Stretch& b) { return a.seconds > b.seconds; });
  st.counters["polls"] = static_cast<double>(polls);
  st.counters["longest"] = longest.empty() ? 0 : longest.front().seconds;
  st.counters["over1s"] = over1s;
  st.counters["cpu"] = end - start;
  st.counters["n"] = nDistribSpecies;
  for (const Stretch& s : longest)
    std::printf("%7.3f s  from%s\n           to%s\n", s.seconds, s.from.c_str(), s.to.c_str());
}

CExperiment& Data() {
  static std::unique_ptr<CExperiment> x = [] {
    auto e = LoadThreeSpeciesCs("keypolls", 0.005);
    bWITHMULTITHREAD = false;
    bExportNormalEquations = false;
    bInContiOpt = false;
    AcceptedVarianceRatio = 0.7f;
    return e;
  }();
  return *x;
}

// Processor time (of the reading thread) and wall time from the read that sees a key to the end
// of the run: the key is pressed at the read that lies st.range(0) per cent into the run's reads
// (counted on an unkeyed run first). Counters: keyAt (the read), keyToEnd (s of processor time),
// keyToEndWall (s), and the reads after the key (readsAfter).
void MeasureKeyToEnd(benchmark::State& st, const std::function<void()>& run) {
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.setAutoAcknowledge(true);
  long polls = 0;
  hb.injectKeyWhen([&] {
    ++polls;
    return false;
  });
  run();
  hb.injectKeyWhen(nullptr);
  const long keyAt = std::max(1L, polls * st.range(0) / 100);
  long seen = 0, after = 0;
  double cpuAtKey = 0, end = 0;
  std::chrono::steady_clock::time_point wallAtKey;
  std::string site;
  hb.clear();
  hb.setAutoAcknowledge(true);
  hb.injectKeyWhen([&] {
    ++seen;
    if (seen > keyAt) ++after;
    if (seen != keyAt) return false;
    site = Site();
    cpuAtKey = ThreadSeconds();
    wallAtKey = std::chrono::steady_clock::now();
    return true;
  });
  for (auto _ : st) run();
  end = ThreadSeconds();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtKey).count();
  hb.injectKeyWhen(nullptr);
  hb.setAutoAcknowledge(false);
  st.counters["polls"] = static_cast<double>(polls);
  st.counters["keyAt"] = static_cast<double>(keyAt);
  st.counters["readsAfter"] = static_cast<double>(after);
  st.counters["keyToEnd"] = seen >= keyAt ? end - cpuAtKey : -1;
  st.counters["keyToEndWall"] = seen >= keyAt ? wall : -1;
  std::printf("key at read %ld of %ld, from%s\n", keyAt, polls, site.c_str());
}

// The 3 000-node s × f/f0 grid of these benchmarks; its results file goes to the temporary
// folder under `tag` and is removed by the returned guard.
std::shared_ptr<void> Set2d(const char* tag) {
  const std::string results = (std::filesystem::temp_directory_path() /
                               (std::string("talvorn_bench_") + tag + "_" + std::to_string(getpid()) + ".2ddat"))
                                  .string();
  std::snprintf(RESULTSFILE2D, sizeof RESULTSFILE2D, "%s", results.c_str());
  bContinuousSDistribution = false;
  b2dDistSFFAnalysis = true;
  bUse2grids2d = false;
  SminCoarse2d = Smin2dfocus = 0.5f;
  SmaxCoarse2d = Smax2dfocus = 15.45f;
  SincCoarse2d = Sinc2dfocus = 0.05f;
  ff0minCoarse2d = ff0min2dfocus = 1.0f;
  ff0maxCoarse2d = ff0max2dfocus = 1.9f;
  ff0incCoarse2d = ff0inc2dfocus = 0.1f;
  return std::shared_ptr<void>(nullptr, [results](void*) {
    b2dDistSFFAnalysis = false;
    bTikhonovRegularization = false;
    for (const char* suffix : {"", "_export.txt", "_expamps.mat", "_distconcs.mat", "_normaleq_specs.mat", "_normaleq1.mat"})
      std::filesystem::remove(results + suffix);
  });
}

void BM_KeyPolls2d(benchmark::State& st) {
  Data();
  const auto done = Set2d("keys");
  bTikhonovRegularization = st.range(0) != 0;
  MeasureStretches(st, [] { RunGlobalContinuousSDistribution(nullptr); });
}
BENCHMARK(BM_KeyPolls2d)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A key in a 2-D run of 3 000 nodes without regularisation, at reads spread over the run (the
// signals, the normal equations, the solve): the time from the key to the end of the run. With
// the exchange of the normal equations on (second argument 1) the run pre-calculates internally
// (the reads of its last per cent) and writes the n² numbers of the equations; the outside solver
// is not waited for. Figures (one run each on the shared machine at load 15-25; processor time
// of the reading thread, key at read 132 689 of 134 030, in the pre-calculation's refinement):
//                        keyToEnd   keyToEndWall
//   BM_KeyToEnd2d/99/1   3.31 s     7.6 s    before: the equations were still exported
//     no export          0.98 s     1.8 s
//     fitted scans by species rows
//                        0.44 s     3.4 s    (the wall time follows the machine's load)
//   BM_KeyToEnd2d/5, /25, /50, /75, /95 without the exchange (before as after): 0.008, 0.016,
//   0.033, 0.029, 0.14 s
void BM_KeyToEnd2d(benchmark::State& st) {
  Data();
  const auto done = Set2d("keyend");
  bExportNormalEquations = st.range(1) != 0;
  auto& hb = plat::headless::defaultBackend();
  hb.setResponder([](plat::headless::Answer::Kind kind, const plat::headless::Event& asked)
                      -> std::optional<plat::headless::Answer> {
    if (kind != plat::headless::Answer::Kind::MessageBox) return std::nullopt;
    plat::headless::Answer a;
    a.button = asked.text.find("pre-calculate") != std::string::npos ? plat::IDYES : plat::IDNO;
    return a;
  });
  MeasureKeyToEnd(st, [] { RunGlobalContinuousSDistribution(nullptr); });
  hb.setResponder(nullptr);
  bExportNormalEquations = false;
}
BENCHMARK(BM_KeyToEnd2d)
    ->Args({5, 0})->Args({50, 0})->Args({95, 0})->Args({99, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_KeyPollsCs(benchmark::State& st) {
  Data();
  bContinuousSDistribution = true;
  b2dDistSFFAnalysis = false;
  nDistribSpecies = 2000;
  Smin = 0.5f;
  Smax = 15.35f;
  PriorFrictionalRatio = 1.3f;
  bTikhonovRegularization = st.range(0) != 0;
  MeasureStretches(st, [] { RunGlobalContinuousSDistribution(nullptr); });
  bTikhonovRegularization = false;
}
BENCHMARK(BM_KeyPollsCs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
