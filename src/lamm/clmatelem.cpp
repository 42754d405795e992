// Finite-element matrix elements of the Lamm equation with piecewise-linear hat functions and
// the sector weight r: exact integrals of polynomials over each element, in closed form from the
// node radii (no quadrature). With a = r_{k-1}, b = r_k, c = r_{k+1}:
//   mass  ∫ r φ_k, B = ∫ r φ_k φ_j, A1 = ∫ r φ_k' φ_j', A2 = ∫ r² φ_k' φ_j,
//   A3 = −∫ r ṽ φ_k φ_j' (nodes moving with velocity ∝ ṽ; end nodes fixed).
#include <cmath>

#include "lamm/clammid.h"
#include "lamm/femelements.h"

namespace {
inline bool Pair(int k, int j, int N) { return fem::Pair(N, k, j); }
inline double Mass(const double* r, int k, int N) { return fem::Mass(r, N, k); }
inline double Bmat(const double* r, int k, int j, int N) { return fem::B(r, N, k, j); }
inline double A1mat(const double* r, int k, int j, int N) { return fem::A1(r, N, k, j); }
inline double A2mat(const double* r, int k, int j, int N) { return fem::A2(r, N, k, j); }
inline double A3mat(const double* r, int k, int j, int N) { return fem::A3(r, N, k, j); }
}  // namespace

// ---- static grid, truncated at node m = min(nmax, n) ----
double CLammIdeal::CLNonEquidistCLmhrMass(int k, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  return Mass(CLGrid, k, m);
}

double CLammIdeal::CLNonEquidistCLBmat(int k, int j, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  return Bmat(CLGrid, k, j, m);
}

double CLammIdeal::CLNonEquidistCLA1(int k, int j, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  return A1mat(CLGrid, k, j, m);
}

double CLammIdeal::CLNonEquidistCLA2(int k, int j, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  return A2mat(CLGrid, k, j, m);
}

// ---- moving-hat grid CLmhr ----
double CLammIdeal::CLMHMass(int k) { return Mass(CLmhr, k, CLnGridSize); }

double CLammIdeal::CLMHB(int k, int j) { return Bmat(CLmhr, k, j, CLnGridSize); }

// With back diffusion shut off the end row carries the outflow through the bottom (s > 0) or
// the meniscus (s < 0). In an inhomogeneous solvent the integrals carry the node-wise fluidity
// f and buoyancy b, and so do the outflow terms (f r/h and f b r² of the end node).
double CLammIdeal::CLMHA1(int k, int j) {
  int N = CLnGridSize;
  if (!Pair(k, j, N)) return 0;
  double v, fN = 1, f1 = 1;
  if (CLbInhomogeneousSolvent && CLnGridSolvent == N) {
    v = CLMHA1InhomogeneousSolvent(k, j, CLmhr, N);
    fN = CLrelvisc[N];
    f1 = CLrelvisc[1];
  } else {
    v = A1mat(CLmhr, k, j, N);
  }
  if (CLbShutOffBackDiffusion) {
    if (CLSedcoeff > 0 && k == N) {
      double hN = CLmhr[N] - CLmhr[N - 1];
      if (j == N - 1) v += fN * CLmhr[N] / hN;
      if (j == N) v -= fN * CLmhr[N] / hN;
    } else if (CLSedcoeff < 0 && k == 1) {
      double h1 = CLmhr[2] - CLmhr[1];
      if (j == 1) v -= f1 * CLmhr[1] / h1;
      if (j == 2) v += f1 * CLmhr[1] / h1;
    }
  }
  return v;
}

double CLammIdeal::CLMHA2(int k, int j) {
  int N = CLnGridSize;
  if (!Pair(k, j, N)) return 0;
  double v, gN = 1, g1 = 1;
  if (CLbInhomogeneousSolvent && CLnGridSolvent == N) {
    v = CLMHA2InhomogeneousSolvent(k, j, CLmhr, N);
    gN = CLrelvisc[N] * CLrelbuoy[N];
    g1 = CLrelvisc[1] * CLrelbuoy[1];
  } else {
    v = A2mat(CLmhr, k, j, N);
  }
  if (CLbShutOffBackDiffusion) {
    if (CLSedcoeff > 0 && k == N && j == N) v -= gN * CLmhr[N] * CLmhr[N];
    if (CLSedcoeff < 0 && k == 1 && j == 1) v += g1 * CLmhr[1] * CLmhr[1];
  }
  return v;
}

double CLammIdeal::CLMHA3(int k, int j) { return A3mat(CLmhr, k, j, CLnGridSize); }

double CLammIdeal::CLMHA4(int k, int j) { return CLMHA3(k, j) - CLMHA2(k, j); }

// ---- equidistant grid (concentration-dependent evolutions) ----
namespace {
double EquidistantB(const double* rg, int n, double h, int k, int j) {
  return fem::EquidistantB(rg, n, h, k, j);
}
}  // namespace

double CLammIdeal::CLBkj(int k, int j) {
  CLDZ = (CLBottom - CLMeniscus) / (CLnGridSize - 1);
  return EquidistantB(CLGrid, CLnGridSize, CLDZ, k, j);
}

// Three-index elements on an equidistant grid: on each element the hats are linear, so every
// integrand is a polynomial of degree ≤ 4 in r, which three-point Gauss-Legendre integrates
// exactly (it is exact up to degree 5).
namespace {
struct Hat {
  const double* r;
  int n;
  double val(int k, double x) const {
    if (k > 1 && x >= r[k - 1] && x <= r[k]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
    if (k < n && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
    return 0;
  }
  double der(int k, int e) const {  // derivative on element [r_e, r_{e+1}]
    if (e == k - 1) return 1.0 / (r[k] - r[k - 1]);
    if (e == k) return -1.0 / (r[k + 1] - r[k]);
    return 0;
  }
};

template <class F>
double ElementSum(const Hat& h, int k, F integrand) {
  static const double xg[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double wg[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  double sum = 0;
  for (int e = k - 1; e <= k; e++) {
    if (e < 1 || e >= h.n) continue;
    double a = h.r[e], b = h.r[e + 1], mid = 0.5 * (a + b), half = 0.5 * (b - a);
    for (int q = 0; q < 3; q++) sum += wg[q] * half * integrand(mid + half * xg[q], e);
  }
  return sum;
}
}  // namespace

namespace {
// ∫ φ_i φ_k′ φ_j′ r and ∫ φ_i φ_j φ_k′ r² on the grid r[1..n]; 0 for indices outside it.
double A1On(const double* r, int n, int k, int j, int i) {
  if (k < 1 || k > n || j < 1 || j > n || i < 1 || i > n) return 0;
  Hat h{r, n};
  return ElementSum(h, k, [&](double x, int e) { return x * h.der(k, e) * h.der(j, e) * h.val(i, x); });
}
double A2On(const double* r, int n, int k, int j, int i) {
  if (k < 1 || k > n || j < 1 || j > n || i < 1 || i > n) return 0;
  Hat h{r, n};
  return ElementSum(h, k,
                    [&](double x, int e) { return x * x * h.der(k, e) * h.val(j, x) * h.val(i, x); });
}
}  // namespace

double CLammIdeal::CLA1kji(int k, int j, int i) {
  CLDZ = (CLBottom - CLMeniscus) / (CLnGridSize - 1);
  return A1On(CLGrid, CLnGridSize, k, j, i);
}

double CLammIdeal::CLA2kji(int k, int j, int i) {
  CLDZ = (CLBottom - CLMeniscus) / (CLnGridSize - 1);
  return A2On(CLGrid, CLnGridSize, k, j, i);
}

// ---- the second component's equidistant grid ----
double CLammIdeal::CLC2Bkj(int k, int j) {
  int n = CLC2nGridSize;
  CLC2DZ = (CLBottom - CLMeniscus) / (n - 1);
  if (k < 1 || k > n || j < 1 || j > n) return 0;
  return EquidistantB(CLC2Grid, n, CLC2DZ, k, j);
}

double CLammIdeal::CLC2A1kji(int k, int j, int i) {
  CLC2DZ = (CLBottom - CLMeniscus) / (CLC2nGridSize - 1);
  return A1On(CLC2Grid, CLC2nGridSize, k, j, i);
}

double CLammIdeal::CLC2A2kji(int k, int j, int i) {
  CLC2DZ = (CLBottom - CLMeniscus) / (CLC2nGridSize - 1);
  return A2On(CLC2Grid, CLC2nGridSize, k, j, i);
}

// ---- elements no scheme uses yet ----
double CLammIdeal::CLA3kji(int k, int j, int i) {
  int n = CLnGridSize;
  if (k < 1 || k > n || j < 1 || j > n || i < 1 || i > n) return 0;
  CLDZ = (CLBottom - CLMeniscus) / (n - 1);
  Hat h{CLGrid, n};
  return ElementSum(h, k, [&](double x, int) { return x * h.val(k, x) * h.val(j, x) * h.val(i, x); });
}

double CLammIdeal::CLmhrMass(int k) { return Mass(CLmhr, k, CLnGridSize); }
double CLammIdeal::CLBmat(int k, int j) { return Bmat(CLmhr, k, j, CLnGridSize); }
double CLammIdeal::CLA1(int k, int j) { return A1mat(CLmhr, k, j, CLnGridSize); }
double CLammIdeal::CLA2(int k, int j) { return A2mat(CLmhr, k, j, CLnGridSize); }
double CLammIdeal::CLA3(int k, int j) { return A3mat(CLmhr, k, j, CLnGridSize); }

namespace {
bool InRange(int n, int k, int j, int i) {
  return k >= 1 && k <= n && j >= 1 && j <= n && i >= 1 && i <= n;
}
}  // namespace

double CLammIdeal::CLTkji(int k, int j, int i) {
  int n = CLnGridSize;
  if (!InRange(n, k, j, i)) return 0;
  Hat h{CLmhr, n};
  return ElementSum(h, k, [&](double x, int) { return x * h.val(k, x) * h.val(j, x) * h.val(i, x); });
}

double CLammIdeal::CLUkji(int k, int j, int i) {
  int n = CLnGridSize;
  if (!InRange(n, k, j, i)) return 0;
  Hat h{CLmhr, n};
  return ElementSum(h, k, [&](double x, int e) { return x * x * h.der(k, e) * h.val(j, x) * h.val(i, x); });
}

double CLammIdeal::CLWkji(int k, int j, int i) {
  int n = CLnGridSize;
  if (!InRange(n, k, j, i)) return 0;
  Hat h{CLmhr, n};
  return ElementSum(h, k, [&](double x, int e) { return x * h.der(k, e) * h.der(j, e) * h.val(i, x); });
}

double CLammIdeal::CLWbarkji(int k, int j, int i) { return CLWkji(k, j, i) + CLWkji(k, i, j); }

// ṽ is the velocity field of the moving interior nodes, r_k at node k, interpolated by the hats
// and 0 at both end nodes (which stay): ṽ = r away from the end elements.
double CLammIdeal::CLYkji(int k, int i, int j) {
  int n = CLnGridSize;
  if (!InRange(n, k, j, i)) return 0;
  Hat h{CLmhr, n};
  auto vt = [&](double x, int e) {
    double v = 0;
    if (e > 1) v += CLmhr[e] * h.val(e, x);
    if (e + 1 < n) v += CLmhr[e + 1] * h.val(e + 1, x);
    return v;
  };
  return -ElementSum(h, k, [&](double x, int e) {
    return x * vt(x, e) * h.val(k, x) * h.val(j, x) * h.der(i, e);
  });
}

double CLammIdeal::CLYbarkji(int k, int j, int i) { return CLYkji(k, i, j) + CLYkji(k, j, i); }
