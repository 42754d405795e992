// Tridiagonal systems held as three 1-based bands (sub-diagonal a, diagonal b, super-diagonal
// c; a[1] and c[n] unused): product with a vector, and the elimination without pivoting
// (Thomas algorithm), which is stable for the diagonally dominant matrices of the Lamm schemes.
#pragma once

#include <cmath>

// result[1..n] = M vec.
inline void TriMatMultVector(const double* sub, const double* diag, const double* up,
                             const double* vec, double* result, int n) {
  if (n < 1) return;
  if (n == 1) {
    result[1] = diag[1] * vec[1];
    return;
  }
  result[1] = diag[1] * vec[1] + up[1] * vec[2];
  for (int i = 2; i < n; i++)
    result[i] = sub[i] * vec[i - 1] + diag[i] * vec[i] + up[i] * vec[i + 1];
  result[n] = sub[n] * vec[n - 1] + diag[n] * vec[n];
}

// Solves M u = r with the work vector gam[1..n]. False on a zero or non-finite pivot, u then
// incomplete.
inline bool TridagSolve(const double* a, const double* b, const double* c, const double* r,
                        double* u, double* gam, int n) {
  double bet = b[1];
  if (bet == 0 || !std::isfinite(bet)) return false;
  u[1] = r[1] / bet;
  for (int j = 2; j <= n; j++) {
    gam[j] = c[j - 1] / bet;
    bet = b[j] - a[j] * gam[j];
    if (bet == 0 || !std::isfinite(bet)) return false;
    u[j] = (r[j] - a[j] * u[j - 1]) / bet;
  }
  for (int j = n - 1; j >= 1; j--) u[j] -= gam[j + 1] * u[j + 1];
  return true;
}
