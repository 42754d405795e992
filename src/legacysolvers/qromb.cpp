#include "legacysolvers/qromb.h"

#include <cmath>

namespace {

constexpr double kEps = 3.0e-6;
constexpr int kJMax = 20;
constexpr int kOrder = 5;

// Refinement level n of the trapezoid rule; `s` carries the running value between levels of
// one integration (kept by the caller, so integrations never share state).
double TrapezoidLevel(double (*func)(double), double a, double b, int n, double& s) {
  if (n == 1) {
    double fa = func(a);
    s = 0.5 * (b - a) * (fa + func(b));
    return s;
  }
  long m = 1L << (n - 2);
  double d = (b - a) / m;
  double x = a + 0.5 * d;
  double sum = 0.0;
  for (long j = 1; j <= m; ++j, x += d) sum += func(x);
  s = 0.5 * (s + (b - a) * sum / m);
  return s;
}

// Neville interpolation through xa[0..n-1], ya[0..n-1], evaluated at x; dy is the last
// correction added (error estimate). The abscissae of qromb are always distinct.
void Neville(const double* xa, const double* ya, int n, double x, double& y, double& dy) {
  double c[kOrder], d[kOrder];
  int ns = 0;
  double dif = std::fabs(x - xa[0]);
  for (int i = 0; i < n; ++i) {
    double dift = std::fabs(x - xa[i]);
    if (dift < dif) {
      ns = i;
      dif = dift;
    }
    c[i] = ya[i];
    d[i] = ya[i];
  }
  y = ya[ns--];
  for (int m = 1; m < n; ++m) {
    for (int i = 0; i < n - m; ++i) {
      double ho = xa[i] - x;
      double hp = xa[i + m] - x;
      double w = c[i + 1] - d[i];
      double den = w / (ho - hp);
      d[i] = hp * den;
      c[i] = ho * den;
    }
    dy = (2 * (ns + 1) < (n - m)) ? c[ns + 1] : d[ns--];
    y += dy;
  }
}

}  // namespace

double trapzd(double (*func)(double), double a, double b, int n) {
  static double running = 0.0;
  return TrapezoidLevel(func, a, b, n, running);
}

double qromb(double (*func)(double), double a, double b) {
  double s[kJMax + 2], h[kJMax + 2];
  double running = 0.0, ss = 0.0, dss = 0.0;
  h[1] = 1.0;
  for (int j = 1; j <= kJMax; ++j) {
    s[j] = TrapezoidLevel(func, a, b, j, running);
    if (j >= kOrder) {
      Neville(&h[j - kOrder + 1], &s[j - kOrder + 1], kOrder, 0.0, ss, dss);
      if (std::fabs(dss) < kEps * std::fabs(ss)) return ss;
    }
    h[j + 1] = 0.25 * h[j];
  }
  return ss;
}
