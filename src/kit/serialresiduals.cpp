#include "kit/serialresiduals.h"

#include <algorithm>
#include <cmath>
#include <utility>

SerialResidualTest TestSerialResiduals(const std::vector<std::vector<ResidualPoint>>& curves) {
  SerialResidualTest t;
  double cross = 0.0, squares = 0.0, longcross = 0.0, longsquares = 0.0;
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
    // The long lag, shortened on curves too short for it (a scan of 4 points: lag 3).
    const size_t lag = std::min<size_t>(kSerialLongLag, curve.empty() ? 0 : curve.size() - 1);
    for (size_t i = lag; lag > 0 && i < curve.size(); ++i) {
      const double a = curve[i - lag].second, b = curve[i].second;
      longcross += a * b;
      longsquares += 0.5 * (a * a + b * b);
    }
  }
  t.decidable = std::sqrt(static_cast<double>(t.pairs)) >= kSerialMinZ;
  if (t.pairs == 0 || !(squares > 0.0)) return t;
  t.lag1 = cross / squares;
  t.z = t.lag1 * std::sqrt(static_cast<double>(t.pairs));
  if (longsquares > 0.0) t.longshare = longcross / longsquares;
  const bool serial = t.z >= kSerialMinZ && t.lag1 >= kSerialMinShare;
  t.systematic = serial && t.longshare >= kSerialMinShare;
  t.correlated = serial && !t.systematic;
  return t;
}
