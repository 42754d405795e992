/*
 * Evaluates products of hat functions over one or two neighbouring elements as polynomials in the
 * row node's radius and h. Each function first drops indices without overlap, then treats the end
 * rows apart from the interior ones.
 */
#include "kinetics/femelements.h"

#include <cstdlib>

// Must run before grid[k] is read, since it also keeps k within the 1-based grid.
static bool Outside(int n, int k, int j) { return k < 1 || k > n || j < 1 || j > n || std::abs(k - j) > 1; }

double StaticGridBkj(const double* grid, int n, double h, int k, int j) {
  if (Outside(n, k, j)) return 0;
  double r = grid[k];
  if (k == 1) return j == 1 ? (h / 3) * (r + h / 4) : (h / 6) * (r + h / 2);
  if (k == n) return j == n ? (h / 3) * (r - h / 4) : (h / 6) * (r - h / 2);
  if (j == k - 1) return (h / 6) * (r - h / 2);
  // Sum of both end-row halves, (h/3)(r + h/4) + (h/3)(r - h/4).
  if (j == k) return (2.0 / 3.0) * h * r;
  return (h / 6) * (r + h / 2);
}

double StaticGridA1kji(const double* grid, int n, double h, int k, int j, int i) {
  // The j,i pair needs its own test: k-1 and k+1 both neighbour k but share no element.
  if (Outside(n, k, j) || Outside(n, k, i) || Outside(n, j, i)) return 0;
  double r = grid[k];
  if (k == j && j == i) {
    if (k == 1) return (3 * r + h) / (6 * h);
    if (k == n) return (3 * r - h) / (6 * h);
    return r / h;
  }
  if (j == k - 1 && i == k - 1) return (2 * h - 3 * r) / (6 * h);
  if (j == k - 1 && i == k) return (h - 3 * r) / (6 * h);
  if (j == k && i == k - 1) return (3 * r - 2 * h) / (6 * h);
  if (j == k && i == k + 1) return (3 * r + 2 * h) / (6 * h);
  // For fixed k and i the entries over j cancel, so a flat profile gives no diffusion: with r = 6,
  // h = 0.1, i = k, 60 - 29.83 - 30.17 = 0.
  if (j == k + 1 && i == k) return -(3 * r + h) / (6 * h);
  if (j == k + 1 && i == k + 1) return -(3 * r + 2 * h) / (6 * h);
  return 0;
}

double StaticGridA2kji(const double* grid, int n, double h, int k, int j, int i) {
  if (Outside(n, k, j) || Outside(n, k, i) || Outside(n, j, i)) return 0;
  double r = grid[k];
  if (k == j && j == i) {
    if (k == 1) return -(h * h + 5 * h * r + 10 * r * r) / 30;
    if (k == n) return (h * h - 5 * h * r + 10 * r * r) / 30;
    // The slope changes sign at the node, so the h² and r² terms of the two sides cancel.
    return -h * r / 3;
  }
  if (j == k - 1 && i == k - 1) return (6 * h * h - 15 * h * r + 10 * r * r) / 30;
  // Swapping j and i leaves the integrand unchanged, so both orders share one value.
  if ((j == k - 1 && i == k) || (j == k && i == k - 1)) return (3 * h * h - 10 * h * r + 10 * r * r) / 60;
  if ((j == k && i == k + 1) || (j == k + 1 && i == k)) return -(3 * h * h + 10 * h * r + 10 * r * r) / 60;
  if (j == k + 1 && i == k + 1) return -(6 * h * h + 15 * h * r + 10 * r * r) / 30;
  return 0;
}
