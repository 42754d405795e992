// The test of a Monte Carlo's mean against its fit measured on Monte Carlos of a sound fit
// (montecarlomeanfits.h): the share of reports in which it alarms where nothing is wrong, at 5, 10
// and 20 iterations (and 3 and 100), beside the share the former rule (a mean beyond three of the
// iterations' standard deviations, from five iterations) alarmed at; and the share in which it
// sees a fit held 1, 1.5 and 2 standard deviations off at 20 iterations. Each share with its 95 %
// interval (normal approximation of the count). The figures in docs/DEVELOPERS.md are these.
//
//   bench_montecarlomean [--reports N] [--seed S]    (default 200 000 reports, seed 1)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchonce.h"
#include "montecarlomeanfits.h"

namespace {

long gReports = 200000;
unsigned gSeed = 1;

void Line(const char* what, long count, long of) {
  const double r = static_cast<double>(count) / of, half = 1.96 * std::sqrt(static_cast<double>(count)) / of;
  std::printf("%-44s %7ld of %ld: %.2e (95 %%: %.2e to %.2e)\n", what, count, of, r, std::max(0.0, r - half), r + half);
}

void BM_MonteCarloMeanAlarms(benchmark::State& state) {
  for (auto _ : state) {
    std::printf("a sound fit (two entries tested per report), alarm rate per report:\n");
    for (int m : {3, 5, 10, 20, 100}) {
      const mcmean::Alarms a = mcmean::CountAlarms(gReports, m, gSeed + m);
      char what[80];
      std::snprintf(what, sizeof what, "  %3d iterations, t test", m);
      Line(what, a.alarmed, a.reports);
      std::snprintf(what, sizeof what, "  %3d iterations, former rule (3 SD)", m);
      Line(what, a.threeSD, a.reports);
      state.counters["rate" + std::to_string(m)] = static_cast<double>(a.alarmed) / a.reports;
    }
    std::printf("a fit held off by d standard deviations, 20 iterations, share of reports that say so:\n");
    const long held = std::max(1L, gReports / 10);
    for (double d : {0.5, 1.0, 1.5, 2.0}) {
      const mcmean::Alarms a = mcmean::CountAlarms(held, 20, gSeed + 1000, d);
      char what[80];
      std::snprintf(what, sizeof what, "  d = %.1f, t test", d);
      Line(what, a.alarmed, a.reports);
      std::snprintf(what, sizeof what, "  d = %.1f, former rule (3 SD)", d);
      Line(what, a.threeSD, a.reports);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reports" && i + 1 < argc)
      gReports = std::atol(argv[++i]);
    else if (arg == "--seed" && i + 1 < argc)
      gSeed = static_cast<unsigned>(std::atol(argv[++i]));
    else
      rest.push_back(argv[i]);
  }
  if (gReports < 1) {
    std::fprintf(stderr, "--reports N with N >= 1\n");
    return 2;
  }
  benchonce::Run("BM_MonteCarloMeanAlarms", BM_MonteCarloMeanAlarms, rest);
  return 0;
}
