/*
 * Factors a tridiagonal matrix and solves with it. The pivots are all computed and checked before
 * the substitution first writes u, and the same substitution serves later right-hand sides.
 */
#include "kit/tridiag.h"

#include <cmath>

static inline bool ZeroPivot(double beta) { return beta == 0.0 || !std::isfinite(beta); }

int TridiagFactorSolve(const double* a, const double* b, const double* c, const double* r,
                       double* u, int n, double* bet, double* gam) {
  double beta = b[1];
  if (ZeroPivot(beta)) return TRIDIAG_ZEROPIVOT1;
  bet[1] = beta;
  for (int j = 2; j <= n; j++) {
    double g = c[j - 1] / beta;
    beta = b[j] - a[j] * g;
    if (ZeroPivot(beta)) return TRIDIAG_ZEROPIVOT2;
    gam[j] = g;
    bet[j] = beta;
  }
  TridiagSubstitute(a, r, u, n, bet, gam);
  return TRIDIAG_OK;
}

void TridiagSubstitute(const double* a, const double* r, double* u, int n, const double* bet,
                       const double* gam) {
  // r[j] is read before u[j] is written, so u and r may be the same array.
  u[1] = r[1] / bet[1];
  for (int j = 2; j <= n; j++) u[j] = (r[j] - a[j] * u[j - 1]) / bet[j];
  for (int j = n - 1; j >= 1; j--) u[j] -= gam[j + 1] * u[j + 1];
}
