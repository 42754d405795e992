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

// A Crank-Nicolson step solved row by row as it is assembled: Row(k) forms row k of the right
// side R·o from the right bands and runs the forward elimination (Thomas) with the left bands;
// call it for k = 1..n in order, then Back. Row is false on a zero or non-finite pivot (`out`
// then incomplete). The same arithmetic as TriMatMultVector followed by TridagSolve.
struct TridagSweep {
  double bet = 0, lupprev = 0;
  bool Row(int k, int n, double lsub, double ldiag, double lup, double rsub, double rdiag,
           double rup, const double* o, double* out, double* gam) {
    double r;
    if (n == 1) r = rdiag * o[1];
    else if (k == 1) r = rdiag * o[1] + rup * o[2];
    else if (k == n) r = rsub * o[n - 1] + rdiag * o[n];
    else r = rsub * o[k - 1] + rdiag * o[k] + rup * o[k + 1];
    if (k == 1) {
      bet = ldiag;
      if (bet == 0 || !std::isfinite(bet)) return false;
      out[1] = r / bet;
    } else {
      gam[k] = lupprev / bet;
      bet = ldiag - lsub * gam[k];
      if (bet == 0 || !std::isfinite(bet)) return false;
      out[k] = (r - lsub * out[k - 1]) / bet;
    }
    lupprev = lup;
    return true;
  }
  static void Back(int n, double* out, const double* gam) {
    for (int j = n - 1; j >= 1; j--) out[j] -= gam[j + 1] * out[j + 1];
  }
};

// Outcome of a factorisation with stored factors: 0 done, 1 zero (or non-finite) first pivot,
// 2 zero pivot later. Callers show "Error 1 in tridag" / "Error 2 in tridag" for 1 / 2.
enum TridiagStatus { TRIDIAG_OK = 0, TRIDIAG_ZEROPIVOT1 = 1, TRIDIAG_ZEROPIVOT2 = 2 };

// Factorises and solves a·u = r, keeping the pivots β_j in bet[1..n] and the multipliers
// γ_j = c[j-1]/β_(j-1) in gam[2..n], so that later right-hand sides with the same matrix need
// only TridiagSubstitute. On a zero pivot u is left untouched.
int TridiagFactorSolve(const double* a, const double* b, const double* c, const double* r,
                       double* u, int n, double* bet, double* gam);

// Solves with the factors of TridiagFactorSolve for a new right-hand side r (same matrix).
void TridiagSubstitute(const double* a, const double* r, double* u, int n, const double* bet,
                       const double* gam);
