// Brent's method (van Wijngaarden-Dekker-Brent): inverse quadratic interpolation safeguarded
// by bisection, as in Numerical Recipes' zbrent. The root finders of the F statistics and of
// the speciation solvers share this iteration and differ in the relative precision term of
// their tolerance, their iteration limit and their messages.
#pragma once

#include <cmath>

struct BrentOutcome {
  double root = 0.0;       // last estimate; the root when converged
  bool converged = false;  // false: the iteration limit was reached
};

// Iterates func (any callable double → double) on [x1, x2], whose end values f1 = func(x1) and
// f2 = func(x2) the caller already knows (they are not evaluated again), until
// |interval| ≤ relEps·|b| + tol/2 (tol1 = relEps·|b| + 0.5·tol).
// `onUnbracketed` is called once before the iteration when f1 and f2 have the same sign; the
// search goes on regardless, as callers expect.
template <typename Func, typename OnUnbracketed>
BrentOutcome BrentIterateKnownEnds(Func func, double x1, double f1, double x2, double f2,
                                   double tol, double relEps, int maxIter,
                                   OnUnbracketed onUnbracketed) {
  auto sameSign = [](double u, double v) { return (u > 0.0 && v > 0.0) || (u < 0.0 && v < 0.0); };
  double a = x1, b = x2, c = x2, d = 0.0, e = 0.0;
  double fa = f1, fb = f2;
  if (sameSign(fa, fb)) onUnbracketed();
  double fc = fb;
  for (int iter = 1; iter <= maxIter; ++iter) {
    if (sameSign(fb, fc)) {
      c = a;
      fc = fa;
      e = d = b - a;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    double tol1 = relEps * std::fabs(b) + 0.5 * tol;
    double xm = 0.5 * (c - b);
    if (std::fabs(xm) <= tol1 || fb == 0.0) return {b, true};
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      double s = fb / fa, p, q;
      if (a == c) {
        p = 2.0 * xm * s;
        q = 1.0 - s;
      } else {
        q = fa / fc;
        double r = fb / fc;
        p = s * (2.0 * xm * q * (q - r) - (b - a) * (r - 1.0));
        q = (q - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::fabs(p);
      double min1 = 3.0 * xm * q - std::fabs(tol1 * q);
      double min2 = std::fabs(e * q);
      if (2.0 * p < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = p / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    if (std::fabs(d) > tol1)
      b += d;
    else
      b += xm >= 0.0 ? std::fabs(tol1) : -std::fabs(tol1);
    fb = func(b);
  }
  return {b, false};
}

// The same iteration evaluating func at both ends first.
template <typename Func, typename OnUnbracketed>
BrentOutcome BrentIterate(Func func, double x1, double x2, double tol, double relEps,
                          int maxIter, OnUnbracketed onUnbracketed) {
  const double f1 = func(x1);
  const double f2 = func(x2);
  return BrentIterateKnownEnds(func, x1, f1, x2, f2, tol, relEps, maxIter, onUnbracketed);
}
