// Finite-element matrix elements of the Lamm equation in the sector-shaped cell, as pure
// functions of 1-based node radii r[1..n]: linear hat functions P_k, the sector weight r, exact
// closed-form integrals over each element (no quadrature). Shared by the Lamm solution object,
// the global-array solvers and the reacting-system solver, which keep their grids in different
// places. Indices outside 1..n, or more than one node apart, give 0.
//   Mass  ∫ P_k r          B   ∫ P_k P_j r        A1 ∫ P_k' P_j' r      A2 ∫ P_k' P_j r²
//   A3   −∫ P_k P_j' w r   (nodes 2..n−1 moving with velocity w = r_i per unit ω²s, ends fixed)
//   W    ∫ P_k' P_j' P_i r  U  ∫ P_k' P_j P_i r²  (i: the node of a linearly interpolated
//                                                 coefficient)
#pragma once

#include <cstdlib>

namespace fem {

inline bool Pair(int n, int k, int j) {
  return k >= 1 && k <= n && j >= 1 && j <= n && std::abs(k - j) <= 1;
}
inline bool Triple(int n, int k, int j, int i) {
  return Pair(n, k, j) && Pair(n, k, i) && Pair(n, j, i);
}

inline double Mass(const double* r, int n, int k) {
  if (k < 1 || k > n) return 0;
  if (k == 1) return (r[2] - r[1]) * (2 * r[1] + r[2]) / 6;
  if (k == n) return (r[n] - r[n - 1]) * (2 * r[n] + r[n - 1]) / 6;
  return (r[k + 1] - r[k - 1]) * (r[k - 1] + r[k] + r[k + 1]) / 6;
}

inline double B(const double* r, int n, int k, int j) {
  if (!Pair(n, k, j)) return 0;
  if (j == k - 1) return (r[k] * r[k] - r[k - 1] * r[k - 1]) / 12;
  if (j == k + 1) return (r[k + 1] * r[k + 1] - r[k] * r[k]) / 12;
  if (k == 1) return (r[2] - r[1]) * (3 * r[1] + r[2]) / 12;
  if (k == n) return (r[n] - r[n - 1]) * (3 * r[n] + r[n - 1]) / 12;
  return (r[k + 1] - r[k - 1]) * (r[k - 1] + 2 * r[k] + r[k + 1]) / 12;
}

inline double A1(const double* r, int n, int k, int j) {
  if (!Pair(n, k, j)) return 0;
  if (j == k - 1) return -(r[k - 1] + r[k]) / (2 * (r[k] - r[k - 1]));
  if (j == k + 1) return -(r[k] + r[k + 1]) / (2 * (r[k + 1] - r[k]));
  if (k == 1) return (r[1] + r[2]) / (2 * (r[2] - r[1]));
  if (k == n) return (r[n] + r[n - 1]) / (2 * (r[n] - r[n - 1]));
  double a = r[k - 1], b = r[k], c = r[k + 1];
  return b * (c - a) / ((b - a) * (c - b));
}

inline double A2(const double* r, int n, int k, int j) {
  if (!Pair(n, k, j)) return 0;
  if (j == k - 1) {
    double a = r[k - 1], b = r[k];
    return (b * b + 2 * a * b + 3 * a * a) / 12;
  }
  if (j == k + 1) {
    double b = r[k], c = r[k + 1];
    return -(b * b + 2 * b * c + 3 * c * c) / 12;
  }
  if (k == 1) return -(3 * r[1] * r[1] + 2 * r[1] * r[2] + r[2] * r[2]) / 12;
  if (k == n) return (3 * r[n] * r[n] + 2 * r[n] * r[n - 1] + r[n - 1] * r[n - 1]) / 12;
  double a = r[k - 1], b = r[k], c = r[k + 1];
  return -(c - a) * (a + 2 * b + c) / 12;
}

inline double A3(const double* r, int n, int k, int j) {
  if (!Pair(n, k, j)) return 0;
  // Entries that touch an end element (where w falls to 0 at the fixed end node).
  if (k == 1 && j == 1) return r[2] * (r[1] + r[2]) / 12;
  if (k == 1 && j == 2) return -r[2] * (r[1] + r[2]) / 12;
  if (k == 2 && j == 1) return r[2] * (r[1] + 3 * r[2]) / 12;
  if (k == 2 && j == 2) return (-r[1] * r[2] + 2 * r[2] * r[3] + r[3] * r[3]) / 12;
  if (k == n - 1 && j == n - 1)
    return (r[n] * r[n - 1] - 2 * r[n - 1] * r[n - 2] - r[n - 2] * r[n - 2]) / 12;
  if (k == n - 1 && j == n) return -r[n - 1] * (r[n] + 3 * r[n - 1]) / 12;
  if (k == n && j == n - 1) return r[n - 1] * (r[n] + r[n - 1]) / 12;
  if (k == n && j == n) return -r[n - 1] * (r[n] + r[n - 1]) / 12;
  double b = r[k];
  if (j == k - 1) {
    double a = r[k - 1];
    return (3 * b * b + 2 * a * b + a * a) / 12;
  }
  if (j == k + 1) {
    double c = r[k + 1];
    return -(3 * b * b + 2 * b * c + c * c) / 12;
  }
  return (r[k + 1] - r[k - 1]) * (r[k - 1] + 2 * b + r[k + 1]) / 12;
}

inline double W(const double* r, int n, int k, int j, int i) {
  if (!Triple(n, k, j, i)) return 0;
  if (j == k - 1 || (j == k && i == k - 1)) {
    double L = r[k] - r[k - 1];
    if (j == k - 1 && i == k - 1) return -(r[k] + 2 * r[k - 1]) / (6 * L);
    if (j == k - 1) return -(2 * r[k] + r[k - 1]) / (6 * L);
    return (r[k] + 2 * r[k - 1]) / (6 * L);
  }
  if (j == k + 1 || (j == k && i == k + 1)) {
    double L = r[k + 1] - r[k];
    if (j == k + 1 && i == k + 1) return -(2 * r[k + 1] + r[k]) / (6 * L);
    if (j == k + 1) return -(r[k + 1] + 2 * r[k]) / (6 * L);
    return (2 * r[k + 1] + r[k]) / (6 * L);
  }
  if (k == 1) return (r[2] + 2 * r[1]) / (6 * (r[2] - r[1]));
  if (k == n) return (2 * r[n] + r[n - 1]) / (6 * (r[n] - r[n - 1]));
  return r[k] * (r[k + 1] - r[k - 1]) / (2 * (r[k] - r[k - 1]) * (r[k + 1] - r[k]));
}

inline double U(const double* r, int n, int k, int j, int i) {
  if (!Triple(n, k, j, i)) return 0;
  if (j == k - 1 || i == k - 1) {
    double a = r[k - 1], b = r[k];
    if (j == k - 1 && i == k - 1) return (b * b + 3 * b * a + 6 * a * a) / 30;
    return (3 * b * b + 4 * b * a + 3 * a * a) / 60;
  }
  if (j == k + 1 || i == k + 1) {
    double b = r[k], c = r[k + 1];
    if (j == k + 1 && i == k + 1) return -(b * b + 3 * b * c + 6 * c * c) / 30;
    return -(3 * b * b + 4 * b * c + 3 * c * c) / 60;
  }
  if (k == 1) return -(6 * r[1] * r[1] + 3 * r[1] * r[2] + r[2] * r[2]) / 30;
  if (k == n) return (6 * r[n] * r[n] + 3 * r[n] * r[n - 1] + r[n - 1] * r[n - 1]) / 30;
  return (r[k - 1] - r[k + 1]) * (3 * r[k] + r[k - 1] + r[k + 1]) / 30;
}

// The same integrals on an equidistant grid written with its spacing h (the static grid of the
// Crank-Nicolson scheme after Claverie), r_k = r[k].
inline double EquidistantB(const double* r, int n, double h, int k, int j) {
  if (!Pair(n, k, j)) return 0;
  double x = r[k];
  if (j == k - 1) return h / 6 * (x - h / 2);
  if (j == k + 1) return h / 6 * (x + h / 2);
  if (k == 1) return h / 3 * (x + h / 4);
  if (k == n) return h / 3 * (x - h / 4);
  return 2 * h * x / 3;
}

inline double EquidistantA1(const double* r, int n, double h, int k, int j, int i) {
  if (!Triple(n, k, j, i)) return 0;
  double x = r[k];
  if (j == k - 1) return i == k - 1 ? (2 * h - 3 * x) / (6 * h) : (h - 3 * x) / (6 * h);
  if (j == k + 1) return i == k + 1 ? -(3 * x + 2 * h) / (6 * h) : -(3 * x + h) / (6 * h);
  if (i == k - 1) return (3 * x - 2 * h) / (6 * h);
  if (i == k + 1) return (3 * x + 2 * h) / (6 * h);
  if (k == 1) return (3 * x + h) / (6 * h);
  if (k == n) return (3 * x - h) / (6 * h);
  return x / h;
}

inline double EquidistantA2(const double* r, int n, double h, int k, int j, int i) {
  if (!Triple(n, k, j, i)) return 0;
  double x = r[k];
  if (j == k - 1 && i == k - 1) return (6 * h * h - 15 * h * x + 10 * x * x) / 30;
  if (j == k - 1 || i == k - 1) return (3 * h * h - 10 * h * x + 10 * x * x) / 60;
  if (j == k + 1 && i == k + 1) return -(6 * h * h + 15 * h * x + 10 * x * x) / 30;
  if (j == k + 1 || i == k + 1) return -(3 * h * h + 10 * h * x + 10 * x * x) / 60;
  if (k == 1) return -(h * h + 5 * h * x + 10 * x * x) / 30;
  if (k == n) return (h * h - 5 * h * x + 10 * x * x) / 30;
  return -h * x / 3;
}

}  // namespace fem
