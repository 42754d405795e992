// Monte Carlos of a sound fit, judged as the program's summary judges them (MonteCarloMeanOffsets):
// how often the test of the iterations' mean against the fit alarms where nothing is wrong, and
// how often it sees an offset of a given size. The model is a straight line a + b x fitted by
// least squares to 30 points of white noise; each Monte Carlo refits the line to the fit's curve
// plus fresh noise of the same level, m times, so that the iterations centre on the fit exactly.
// With `offsetSD` the fit they are compared with is held that many of the iterations' standard
// deviations away in a (as a fit left off the optimum of the data the iterations refit, or a
// method's bias of that size, would stand). Used by the test of the rate
// (ErrorAnalysisMonteCarlo) and by bench_montecarlomean, which measures it.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "fitting/montecarlo.h"

namespace mcmean {

struct Alarms {
  long reports = 0;
  long alarmed = 0;  // reports in which some entry's mean stood off the fit
  // Reports the former rule would have refused: a mean beyond three of the iterations' standard
  // deviations from the fit, judged from five iterations on.
  long threeSD = 0;
};

// `reports` Monte Carlos of m iterations each from the generator seeded with `seed`.
inline Alarms CountAlarms(long reports, int m, unsigned seed, double offsetSD = 0.0) {
  constexpr int kPoints = 30;
  constexpr double kNoise = 0.1;
  std::mt19937 gen(seed);
  std::normal_distribution<double> unit(0.0, 1.0);
  std::vector<double> x(kPoints);
  double sx = 0, sxx = 0;
  for (int i = 0; i < kPoints; ++i) x[i] = i / (kPoints - 1.0), sx += x[i], sxx += x[i] * x[i];
  const double det = kPoints * sxx - sx * sx;
  // The standard deviation of the fitted a over repeated noise: σ √(Σx² / det).
  const double sdA = kNoise * std::sqrt(sxx / det);
  const auto fitLine = [&](const std::vector<double>& y, double* a, double* b) {
    double sy = 0, sxy = 0;
    for (int i = 0; i < kPoints; ++i) sy += y[i], sxy += x[i] * y[i];
    *b = (kPoints * sxy - sx * sy) / det;
    *a = (sy - *b * sx) / kPoints;
  };
  std::vector<double> y(kPoints);
  std::vector<std::vector<float>> rows(m + 1, std::vector<float>(3));
  std::vector<float*> store(m + 1);
  for (int k = 1; k <= m; ++k) store[k] = rows[k].data();
  Alarms out;
  for (long r = 0; r < reports; ++r) {
    // The measured data and their fit.
    for (int i = 0; i < kPoints; ++i) y[i] = 1.0 + 0.5 * x[i] + kNoise * unit(gen);
    double a0, b0;
    fitLine(y, &a0, &b0);
    for (int k = 1; k <= m; ++k) {
      for (int i = 0; i < kPoints; ++i) y[i] = a0 + b0 * x[i] + kNoise * unit(gen);
      double a, b;
      fitLine(y, &a, &b);
      rows[k][1] = static_cast<float>(a);
      rows[k][2] = static_cast<float>(b);
    }
    const std::vector<float> best = {0.0f, static_cast<float>(a0 + offsetSD * sdA), static_cast<float>(b0)};
    bool alarmed = false, threeSD = false;
    for (const MonteCarloMeanOffset& o : MonteCarloMeanOffsets(store.data(), m, 2, best)) {
      alarmed = alarmed || o.off;
      threeSD = threeSD || (m >= 5 && std::fabs(o.t) > 3.0 * std::sqrt(static_cast<double>(m)));
    }
    ++out.reports;
    out.alarmed += alarmed;
    out.threeSD += threeSD;
  }
  return out;
}

}  // namespace mcmean
