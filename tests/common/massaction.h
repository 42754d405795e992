// Closed-form mass action shared by the tests that check computed concentrations against it.
#pragma once

#include <cmath>

// [AB] of A + B <-> AB at totals a, b (M) and K (1/M), in the form of the quadratic's root
// that keeps its digits at strong binding. 0 where either total is absent.
inline double ComplexAB(double a, double b, double K) {
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  const double p = a + b + 1.0 / K;
  return 2.0 * a * b / (p + std::sqrt(p * p - 4.0 * a * b));
}
