/*
 * Judges whether fit residuals follow a smooth trend or scatter like noise, and supplies the alarm
 * levels for that judgment. The number of pairs in each test sets the family's alarm, which the
 * caller passes to the test itself. Pair counting and the test share one filter for usable points,
 * so both see the same pairs. Nothing is kept between calls.
 */
#include "kit/serialresiduals.h"

#include <algorithm>
#include <cmath>
#include <utility>

double SerialAlarmZ(int tests) {
  const double p = kSerialFalseAlarm / std::max(1, tests);
  // The upper tail 0.5·erfc(z/√2) falls monotonically: bisection to the last bit of a double.
  double lo = 0.0, hi = 40.0;
  // Sixty halvings shrink the range of 40 to about 3.5e-17, below the spacing of doubles near the
  // result.
  for (int it = 0; it < 60; ++it) {
    const double z = 0.5 * (lo + hi);
    (0.5 * std::erfc(z / std::sqrt(2.0)) > p ? lo : hi) = z;
  }
  return 0.5 * (lo + hi);
}

double SerialFamilyAlarmZ(const std::vector<int>& pairs) {
  auto able = [&](int m) {
    const double z = SerialAlarmZ(m);
    return static_cast<int>(std::count_if(pairs.begin(), pairs.end(), [z](int p) { return std::sqrt(static_cast<double>(p)) >= z; }));
  };
  // able(m) falls as m grows (the alarm rises), so able(m) - m falls strictly: the least m with
  // able(m) <= m by bisection; m = pairs.size() always qualifies.
  int lo = 1, hi = std::max<int>(1, static_cast<int>(pairs.size()));
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (able(mid) <= mid)
      hi = mid;
    else
      lo = mid + 1;
  }
  return SerialAlarmZ(lo);
}

double ChiSquareExcessZ(double redchisq, int n) {
  // The negated comparison also catches NaN, which would pass a plain test for < 0.
  if (n < 1 || !(redchisq >= 0.0)) return 0.0;
  const double v = 2.0 / (9.0 * n);
  return (std::cbrt(redchisq) - (1.0 - v)) / std::sqrt(v);
}

namespace {

bool Counts(const ResidualPoint& p) { return std::isfinite(p.x) && std::isfinite(p.r) && std::isfinite(p.w) && p.w > 0.0; }

}  // namespace

int SerialPairs(const std::vector<std::vector<ResidualPoint>>& curves) {
  int pairs = 0;
  for (const std::vector<ResidualPoint>& c : curves)
    pairs += std::max<int>(0, static_cast<int>(std::count_if(c.begin(), c.end(), Counts)) - 1);
  return pairs;
}

SerialResidualTest TestSerialResiduals(const std::vector<std::vector<ResidualPoint>>& curves, double alarm) {
  SerialResidualTest t;
  double cross = 0.0, squares = 0.0;
  std::vector<std::pair<double, double>> curve;  // (x, weighted residual)
  for (const std::vector<ResidualPoint>& c : curves) {
    curve.clear();
    for (const ResidualPoint& p : c)
      if (Counts(p)) curve.emplace_back(p.x, p.r * std::sqrt(p.w));
    // Points with equal x keep their input order, so the pairs are reproducible.
    std::stable_sort(curve.begin(), curve.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.points += static_cast<int>(curve.size());
    for (size_t i = 1; i < curve.size(); ++i) {
      const double a = curve[i - 1].second, b = curve[i].second;
      cross += a * b;
      // Since |ab| never exceeds (a² + b²)/2, lag1 stays within [-1, 1]: residuals 1, 1 give 1,
      // and 1, -1 give -1.
      squares += 0.5 * (a * a + b * b);
      ++t.pairs;
    }
  }
  t.decidable = std::sqrt(static_cast<double>(t.pairs)) >= alarm;
  // Residuals that are all zero would divide by zero; they return as not systematic, with
  // decidable already set.
  if (t.pairs == 0 || !(squares > 0.0)) return t;
  t.lag1 = cross / squares;
  t.z = t.lag1 * std::sqrt(static_cast<double>(t.pairs));
  t.systematic = t.decidable && t.z >= alarm;
  return t;
}
