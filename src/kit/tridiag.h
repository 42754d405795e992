// Tridiagonal systems without pivoting (Thomas algorithm) with stored factors, so that a
// matrix factorised once serves later right-hand sides by substitution alone, and the product
// of a tridiagonal matrix with a vector. All arrays are 1-based of length n: sub-diagonal
// a[2..n], diagonal b[1..n], super-diagonal c[1..n-1].
#pragma once

// Outcome of a factorisation: 0 done, 1 zero (or non-finite) first pivot, 2 zero pivot later.
// The callers show "Error 1 in tridag" / "Error 2 in tridag" for 1 / 2.
enum TridiagStatus { TRIDIAG_OK = 0, TRIDIAG_ZEROPIVOT1 = 1, TRIDIAG_ZEROPIVOT2 = 2 };

// Factorises and solves a·u = r. Keeps the pivots β_j in bet[1..n] and the multipliers
// γ_j = c[j-1]/β_(j-1) in gam[2..n]. On a zero pivot u is left untouched.
int TridiagFactorSolve(const double* a, const double* b, const double* c, const double* r,
                       double* u, int n, double* bet, double* gam);

// Solves with the factors of TridiagFactorSolve for a new right-hand side r (same matrix).
void TridiagSubstitute(const double* a, const double* r, double* u, int n, const double* bet,
                       const double* gam);

// result = T·vec for the tridiagonal T (sub, diag, up); rows 1 and n use their two entries.
void TridiagMultiply(const double* sub, const double* diag, const double* up, const double* vec,
                     double* result, int n);
