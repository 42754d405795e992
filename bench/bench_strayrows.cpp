// The false-alarm rate of the stray-row check a run makes of radial scans: scans of white noise
// alone (flat, at three noise levels) and noisy sound boundaries (an erf boundary of 1 fringe
// moving out from scan to scan, with its plateau and a pile-up at the bottom) are checked, and
// the rows found stray are counted, with its 95 % interval (normal approximation of the
// Poisson count), beside Gaussian noise, noise with the tails of Student's t (3 degrees), and
// scans with one row planted 3 fringes up, which every scan must name. The noise offsets are not
// fitted, so that the stray rule alone speaks.
//
//   bench_strayrows [--scans N] [--seed S]    (default 1 000 scans of each kind, seed 1)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "benchonce.h"
#include "evaluation/families.h"
#include "velocityset.h"

namespace {

long gScans = 1000;
unsigned gSeed = 1;
constexpr int kScansPerSet = 10, kRows = 150;

struct Kind {
  const char* what;
  float noise;
  bool boundary;
  bool heavy = false;    // Student's t of 3 degrees of freedom, scaled to the noise's sd
  bool planted = false;  // one row 3 fringes up in the middle of each scan: every scan is named
};

// The rows the check finds stray in `s`: those it names ("its row at radius") and those it
// counts beyond them ("and N more such rows"); one scan of these sets has at most one.
long RowsNamed(const std::string& s) {
  long n = 0;
  for (std::size_t at = s.find("its row at radius"); at != std::string::npos; at = s.find("its row at radius", at + 1))
    ++n;
  if (const std::size_t more = s.find("; and "); more != std::string::npos && s.find(" more such rows", more) != std::string::npos)
    n += std::atol(s.c_str() + more + 6);
  return n;
}

void BM_StrayRowFalseAlarms(benchmark::State& state) {
  auto app = benchvel::StartProgram();
  benchvel::ScanShape shape;
  shape.nscans = kScansPerSet;
  shape.npts = kRows;
  shape.dr = 0.006f;
  auto x = benchvel::WriteAndLoad("stray", 50000, [](int, int) { return 0.0f; }, shape);
  x->FitLeftLim = x->ppRData[1][1];
  x->FitRightLim = x->ppRData[1][kRows];
  x->blocalFitTimeIndepNoise = x->blocalFitRINoise = x->blocalAutoVaryBaseline = false;
  const Kind kinds[] = {{"noise 0.001", 0.001f, false},
                        {"noise 0.005", 0.005f, false},
                        {"noise 0.05", 0.05f, false},
                        {"noise 0.005, t3 tails", 0.005f, false, true},
                        {"boundary, noise 0.005", 0.005f, true},
                        {"boundary, noise 0.02", 0.02f, true},
                        {"boundary, noise 0.05", 0.05f, true},
                        {"boundary, noise 0.02, t3", 0.02f, true, true},
                        {"planted row, noise 0.005", 0.005f, true, false, true}};
  for (auto _ : state) {
    for (const Kind& kind : kinds) {
      std::mt19937 gen(gSeed);
      std::normal_distribution<float> g(0.0f, kind.noise);
      std::student_t_distribution<float> t3(3.0f);
      // t of 3 degrees has variance 3: scaled to the noise's standard deviation.
      auto noise = [&] { return kind.heavy ? kind.noise * t3(gen) / std::sqrt(3.0f) : g(gen); };
      long scans = 0, alarmed = 0;
      while (scans < gScans) {
        for (int k = 1; k <= kScansPerSet; ++k)
          for (int i = 1; i <= kRows; ++i) {
            const double r = x->ppRData[k][i], rb = 6.1 + 0.07 * k;
            // A boundary of 1 fringe, its plateau diluting, and the pile-up over the last 0.03 cm.
            const double b = kind.boundary ? 0.5 * (1 + std::erf((r - rb) / 0.02)) * (1 - 0.01 * k) +
                                                 0.5 * std::exp((r - x->ppRData[k][kRows]) / 0.01)
                                           : 0.0;
            x->ppAData[k][i] = static_cast<float>(b) + noise() + (kind.planted && i == kRows / 2 ? 3.0f : 0.0f);
          }
        alarmed += RowsNamed(StoredSedimentationFault(*x));
        scans += kScansPerSet;
      }
      // None seen: the upper end of the 95 % interval is 3 / scans (the rule of three).
      const double rate = static_cast<double>(alarmed) / scans, half = 1.96 * std::sqrt(alarmed + 0.0) / scans;
      std::printf("%-28s %5ld rows found stray in %ld scans: %.2e a scan (95 %%: %.2e to %.2e)\n", kind.what,
                  alarmed, scans, rate, std::max(rate - half, 0.0), alarmed ? rate + half : 3.0 / scans);
      state.counters[kind.what] = rate;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--scans" && i + 1 < argc)
      gScans = std::atol(argv[++i]);
    else if (arg == "--seed" && i + 1 < argc)
      gSeed = static_cast<unsigned>(std::atol(argv[++i]));
    else
      rest.push_back(argv[i]);
  }
  if (gScans < 1) {
    std::fprintf(stderr, "--scans N with N >= 1\n");
    return 2;
  }
  benchonce::Run("BM_StrayRowFalseAlarms", BM_StrayRowFalseAlarms, rest);
  return 0;
}
