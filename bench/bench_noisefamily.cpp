// The false-alarm rates of the noise check measured on white noise at the noise it is weighted by
// (whitenoisefits.h): the serial family, the chi-square family and the whole judgment, each with
// its 95 % interval (normal approximation of the Poisson count), on fits of the right model and,
// with --unfitted, on the noise itself. The rates the README states are these.
//
//   bench_noisefamily [--fits N] [--seed S] [--unfitted]    (default 1 000 000 fits, seed 1)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchonce.h"
#include "whitenoisefits.h"

namespace {

long gFits = 1000000;
unsigned gSeed = 1;
bool gFitted = true;

void BM_NoiseFamilyFalseAlarms(benchmark::State& state) {
  whitenoise::Alarms a;
  for (auto _ : state) a = whitenoise::CountAlarms(gFits, gSeed, gFitted);
  const auto rate = [&](const char* what, long count) {
    const double r = static_cast<double>(count) / a.fits, half = 1.96 * std::sqrt(static_cast<double>(count)) / a.fits;
    std::printf("%-22s %7ld of %ld fits: %.2e (95 %%: %.2e to %.2e)\n", what, count, a.fits, r, r - half, r + half);
    state.counters[what] = r;
  };
  rate("serial", a.serial);
  rate("chi-square", a.excess);
  rate("either", a.either);
  rate("any warning", a.warned);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fits" && i + 1 < argc)
      gFits = std::atol(argv[++i]);
    else if (arg == "--seed" && i + 1 < argc)
      gSeed = static_cast<unsigned>(std::atol(argv[++i]));
    else if (arg == "--unfitted")
      gFitted = false;
    else
      rest.push_back(argv[i]);
  }
  if (gFits < 1) {
    std::fprintf(stderr, "--fits N with N >= 1\n");
    return 2;
  }
  benchonce::Run("BM_NoiseFamilyFalseAlarms", BM_NoiseFamilyFalseAlarms, rest);
  return 0;
}
