// Element integrals of the global-array solvers on `Grid` and `mhr`.
#include "legacysolvers/felements.h"

#include "lamm/femelements.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"

// Supplies the integrals of hat-function products from which the solvers assemble their band
// matrices. One family works on the equidistant `Grid` and refreshes `DZ` at each call, the other
// on the nodes in `mhr`. Most go to closed forms in `fem`, while the triple products and the
// grid-velocity term are integrated numerically by OverElementsOf. Both grids are global and must
// be filled for nGridSize nodes beforehand.
double DZ = 0.0;

namespace {

double StaticSpacing() {
  // CCNCalculatePhi reads `DZ` after its element calls and relies on this update. From 6.0 to 7.2
  // with 121 nodes the spacing is 0.01; at least two nodes are needed.
  DZ = (static_cast<double>(SimBottom) - SimMeniscus) / (nGridSize - 1);
  return DZ;
}

// Hat k on the nodes r[1..n] at x inside element e = [r_e, r_(e+1)], and its derivative there.
double HatOn(const double* r, int k, int e, double x) {
  if (k == e) return (r[e + 1] - x) / (r[e + 1] - r[e]);
  if (k == e + 1) return (x - r[e]) / (r[e + 1] - r[e]);
  return 0;
}
double HatSlopeOn(const double* r, int k, int e) {
  if (k == e) return -1 / (r[e + 1] - r[e]);
  if (k == e + 1) return 1 / (r[e + 1] - r[e]);
  return 0;
}

// Sum over the elements next to node k of the integral of f(x, e); three-point Gauss-Legendre,
// exact for the polynomials of degree ≤ 5 met here.
template <class F>
double OverElementsOf(const double* r, int n, int k, F f) {
  static const double xg[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double wg[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double sum = 0;
  for (int e = k - 1; e <= k; ++e) {
    // An end node has one element only: with n = 5 and k = 5, e = 4 counts and e = 5 is skipped.
    if (e < 1 || e >= n) continue;
    double mid = 0.5 * (r[e] + r[e + 1]), half = 0.5 * (r[e + 1] - r[e]);
    for (int q = 0; q < 3; ++q) sum += wg[q] * half * f(mid + half * xg[q], e);
  }
  return sum;
}

double TripleProduct(const double* r, int n, int k, int j, int i) {
  if (!fem::Triple(n, k, j, i)) return 0;
  // Hat k vanishes outside the two elements next to node k, so integrating over those covers the
  // whole product.
  return OverElementsOf(r, n, k, [&](double x, int e) {
    return x * HatOn(r, k, e, x) * HatOn(r, j, e, x) * HatOn(r, i, e, x);
  });
}

bool BackDiffusionShutOff() {
  return bForceShutOffBackDiffusion || (bShutOffBackDiffusion && bTmpShutOffBackDiffusion);
}

}  // namespace

double Bkj(int k, int j) {
  double h = StaticSpacing();
  return fem::EquidistantB(Grid, nGridSize, h, k, j);
}
double A1kji(int k, int j, int i) {
  double h = StaticSpacing();
  return fem::EquidistantA1(Grid, nGridSize, h, k, j, i);
}
double A2kji(int k, int j, int i) {
  double h = StaticSpacing();
  return fem::EquidistantA2(Grid, nGridSize, h, k, j, i);
}
double A3kji(int k, int j, int i) {
  // Called just to refresh `DZ`; the integral takes its lengths from the nodes.
  StaticSpacing();
  return TripleProduct(Grid, nGridSize, k, j, i);
}

double Ukji(int k, int j, int i) { return fem::U(mhr, nGridSize, k, j, i); }
double Wkji(int k, int j, int i) { return fem::W(mhr, nGridSize, k, j, i); }
double MHB(int k, int j) { return fem::B(mhr, nGridSize, k, j); }
double MHMass(int k) { return fem::Mass(mhr, nGridSize, k); }
double MHA3(int k, int j) { return fem::A3(mhr, nGridSize, k, j); }

double mhrMass(int k) { return MHMass(k); }
double Bmat(int k, int j) { return MHB(k, j); }
// A1 and A2 lack the open-bottom terms, which come in through MHA1 and MHA2.
double A1(int k, int j) { return fem::A1(mhr, nGridSize, k, j); }
double A2(int k, int j) { return fem::A2(mhr, nGridSize, k, j); }
double A3(int k, int j) { return MHA3(k, j); }
double Tkji(int k, int j, int i) { return TripleProduct(mhr, nGridSize, k, j, i); }

double Ykji(int k, int j, int i) {
  const int n = nGridSize;
  if (!fem::Triple(n, k, j, i)) return 0;
  const double* r = mhr;
  // Grid velocity per unit ω²s: r_i at the inner nodes, 0 at meniscus and bottom.
  auto w = [&](double x, int e) {
    double v = 0;
    // With n = 5, element 1 gets only the hat of node 2 and element 4 only that of node 4, which
    // keeps both end nodes still.
    if (e > 1) v += r[e] * HatOn(r, e, e, x);
    if (e + 1 < n) v += r[e + 1] * HatOn(r, e + 1, e, x);
    return v;
  };
  // The minus sign arises because a hat carried along with the grid changes in time by minus
  // velocity times slope.
  return -OverElementsOf(r, n, k, [&](double x, int e) {
    return x * w(x, e) * HatOn(r, k, e, x) * HatOn(r, j, e, x) * HatSlopeOn(r, i, e);
  });
}

double Ybarkji(int k, int j, int i) {
  // Merges both orders of a pair, so a sum over j ≤ i counts each product once; equal indices have
  // only one order.
  return i == j ? Ykji(k, j, j) : Ykji(k, j, i) + Ykji(k, i, j);
}
double Wbarkji(int k, int j, int i) { return i == j ? Wkji(k, j, i) : 0; }

double MHA1(int k, int j) {
  double v = A1(k, j);
  const int n = nGridSize;
  if (v != 0 && k == n && BackDiffusionShutOff()) {
    // The bottom radius times the slope factor of the last element: 7.2 and 7.1 give 72. The two
    // corrections cancel for a uniform column, which has no diffusive outflow.
    double outflow = mhr[n] / (mhr[n] - mhr[n - 1]);
    if (j == n - 1) v += outflow;
    if (j == n) v -= outflow;
  }
  return v;
}

double MHA2(int k, int j) {
  double v = A2(k, j);
  const int n = nGridSize;
  // Sedimentation carries r·r·c through the bottom per unit ω²s, hence the square.
  if (v != 0 && k == n && j == n && BackDiffusionShutOff()) v -= mhr[n] * mhr[n];
  return v;
}

// Inherits the open-bottom term: when that applies, entry (n, n) grows by mhr[n]².
double MHA4(int k, int j) { return MHA3(k, j) - MHA2(k, j); }
