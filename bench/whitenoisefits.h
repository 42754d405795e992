// Fits of the right model to data of white noise at the noise they are weighted by, judged as a
// production fit's residuals are (JudgeExperimentNoise): how often each family of the noise
// check alarms where nothing is wrong. Two experiments, 12 scans of 60 points beside 20 scans of
// 3 points; each holds a straight line along the radius (its scans share it) plus Gaussian
// noise, and the line is fitted back by least squares before the residuals are judged, so the
// residuals lie nearer the model than the noise itself, as a fit leaves them. The 3-point scans
// can never reach the serial alarm (z at most sqrt(2)) and do not count towards that family.
// Used by the test of the rate (NoiseFamily) and by bench_noisefamily, which measures it.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "experiments/xpnoisecheck.h"

namespace whitenoise {

struct Shape {
  int scans, points;
  double sigma;
};
inline constexpr Shape kShapes[] = {{12, 60, 0.01}, {20, 3, 5e-4}};

struct Alarms {
  long fits = 0;
  long serial = 0;  // fits in which an experiment's residuals were called systematic
  long excess = 0;  // fits in which an experiment's chi-square lay beyond what its noise explains
  long either = 0;  // fits in which either family alarmed
  long warned = 0;  // fits that got any warning at all
};

// The neighbour pairs of every test of the serial family, as JudgeExperimentNoise counts them.
inline std::vector<int> SerialTestPairs() {
  std::vector<int> pairs;
  for (const Shape& sh : kShapes) {
    pairs.push_back(sh.scans * (sh.points - 1));
    for (int s = 0; s < sh.scans; ++s) pairs.push_back(sh.points - 1);
  }
  return pairs;
}

// The Mersenne twister of std::mt19937 on 32-bit words: the same numbers, but a type of its own,
// so that the draws are compiled as the source including this header is (the test compiles it
// with optimisation; an instantiation shared with sources compiled without would be taken
// from any of them).
using Engine = std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                            0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;

// `fits` fits from the generator seeded with `seed`, counted. Without `fitted` the residuals
// judged are the noise itself (the true model, nothing fitted): each family at its full rate.
inline Alarms CountAlarms(long fits, unsigned seed, bool fitted = true) {
  Engine gen(seed);
  std::normal_distribution<double> unit(0.0, 1.0);
  Alarms a;
  std::vector<double> x, y;
  for (long f = 0; f < fits; ++f) {
    std::vector<NoiseCheck> checks;
    std::vector<ExperimentResiduals> curves;
    for (const Shape& sh : kShapes) {
      const int n = sh.scans * sh.points;
      x.resize(n);
      y.resize(n);
      // The data: 0.8 - 0.05 (r - 6) plus the noise, at r = 6.00, 6.01, ... along each scan.
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (int i = 0; i < n; ++i) {
        x[i] = 6.0 + 0.01 * (i % sh.points);
        y[i] = 0.8 - 0.05 * (x[i] - 6.0) + sh.sigma * unit(gen);
        sx += x[i], sy += y[i], sxx += x[i] * x[i], sxy += x[i] * y[i];
      }
      // The least-squares line through all of them.
      double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - slope * sx) / n;
      if (!fitted) slope = -0.05, offset = 0.8 + 0.05 * 6.0;
      ExperimentResiduals e(sh.scans);
      double ss = 0;
      for (int i = 0; i < n; ++i) {
        const double r = y[i] - (offset + slope * x[i]);
        e[i / sh.points].push_back({x[i], r, 1.0});
        ss += r * r;
      }
      NoiseCheck c;
      c.number = static_cast<int>(checks.size()) + 1;
      c.type = "SEDVELOCITY";
      c.noise = sh.sigma;
      c.npoints = n;
      c.rmsd = std::sqrt(ss / n);
      checks.push_back(c);
      curves.push_back(e);
    }
    JudgeExperimentNoise(checks, curves);
    bool s = false, xs = false, w = false;
    for (const NoiseCheck& c : checks) s = s || c.systematic, xs = xs || c.excess, w = w || !c.warning.empty();
    ++a.fits;
    a.serial += s, a.excess += xs, a.either += s || xs, a.warned += w;
  }
  return a;
}

}  // namespace whitenoise
