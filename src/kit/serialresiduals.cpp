#include "kit/serialresiduals.h"

#include <algorithm>
#include <cmath>
#include <utility>

double SerialAlarmZ(int tests) {
  const double p = kSerialFalseAlarm / std::max(1, tests);
  // The upper tail 0.5·erfc(z/√2) falls monotonically: bisection to well below a thousandth.
  double lo = 0.0, hi = 40.0;
  for (int it = 0; it < 100; ++it) {
    const double z = 0.5 * (lo + hi);
    (0.5 * std::erfc(z / std::sqrt(2.0)) > p ? lo : hi) = z;
  }
  return 0.5 * (lo + hi);
}

double ChiSquareExcessZ(double redchisq, int n) {
  if (n < 1 || !(redchisq >= 0.0)) return 0.0;
  const double v = 2.0 / (9.0 * n);
  return (std::cbrt(redchisq) - (1.0 - v)) / std::sqrt(v);
}

SerialResidualTest TestSerialResiduals(const std::vector<std::vector<ResidualPoint>>& curves, double alarm) {
  SerialResidualTest t;
  double cross = 0.0, squares = 0.0;
  std::vector<std::pair<double, double>> curve;  // (x, weighted residual)
  for (const std::vector<ResidualPoint>& c : curves) {
    curve.clear();
    for (const ResidualPoint& p : c)
      if (std::isfinite(p.x) && std::isfinite(p.r) && std::isfinite(p.w) && p.w > 0.0)
        curve.emplace_back(p.x, p.r * std::sqrt(p.w));
    std::stable_sort(curve.begin(), curve.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.points += static_cast<int>(curve.size());
    for (size_t i = 1; i < curve.size(); ++i) {
      const double a = curve[i - 1].second, b = curve[i].second;
      cross += a * b;
      squares += 0.5 * (a * a + b * b);
      ++t.pairs;
    }
  }
  t.decidable = std::sqrt(static_cast<double>(t.pairs)) >= alarm;
  if (t.pairs == 0 || !(squares > 0.0)) return t;
  t.lag1 = cross / squares;
  t.z = t.lag1 * std::sqrt(static_cast<double>(t.pairs));
  t.systematic = t.decidable && t.z >= alarm;
  return t;
}
