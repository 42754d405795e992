// Reaction half of a reacting-system step: at every grid point the species either
// re-equilibrate from their local component totals (instantaneous reactions) or advance by
// one step of their rate laws, evaluated at reference concentrations midway through the step
// and bounded so that no reactant is used up beyond what is there. The step is explicit, except
// for A + B ⇌ AB and the self-associations (dimer, trimer, n-mer, and the two-step ones), whose
// steps follow the relaxation at the reference totals (in closed form for the pair and the
// dimer, integrated within the step for two reactions in sequence); points whose reactions
// relax far faster than the step take their local equilibrium. Points where the fastest reaction
// would cut the step far below the transport's take a linearly implicit (Rosenbrock) step in
// the reaction extents.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "kinetics/sedkinetix.h"

// --- Closed forms ------------------------------------------------------------------------

double CKXPositiveRoot(double q, double p, double c) {
  double disc = std::sqrt(p * p + 4 * q * c);
  if (p > 0) return 2 * c / (p + disc);
  return (disc - p) / (2 * q);
}

void CKXPairSolve(double xt, double yt, double K, double* x, double* y, double* z) {
  double zz;
  if (xt < 1e-12 || yt < 1e-12) {
    zz = 0;
  } else if (yt / xt < 0.001) {
    double yy = yt / (1 + K * xt);
    *y = yy;
    *z = yt - yy;
    *x = xt - *z;
    return;
  } else if (xt / yt < 0.001) {
    double xx = xt / (1 + K * yt);
    *x = xx;
    *z = xt - xx;
    *y = yt - *z;
    return;
  } else if (K * xt < 1e-6 || K * yt < 1e-6) {
    zz = 0;
  } else if (K * xt > 1e8 && K * yt > 1e8) {
    if (xt >= yt) {
      *z = yt;
      *y = 0;
      *x = xt - yt;
    } else {
      *z = xt;
      *x = 0;
      *y = yt - xt;
    }
    return;
  } else {
    double u = K * xt, v = K * yt;
    double r = std::sqrt(1 + 2 * (u + v) + (u - v) * (u - v));
    zz = 2 * K * xt * yt / (1 + u + v + r);
  }
  *z = zz;
  *x = xt - zz;
  *y = yt - zz;
}

// The general case of the pair solve alone (no limiting regimes).
static void PairSolveGeneral(double xt, double yt, double K, double* x, double* y) {
  double u = K * xt, v = K * yt;
  double r = std::sqrt(1 + 2 * (u + v) + (u - v) * (u - v));
  double z = K > 0 ? 2 * K * xt * yt / (1 + u + v + r) : 0;
  *x = xt - z;
  *y = yt - z;
}

// --- Frame -------------------------------------------------------------------------------

void CSedKinetix::CKXMakeKinReactRefConcs(bool bteststep) {
  const int n = CKXnGridSize;
  double** cur = bteststep ? CKXTestFreeReactMolar : CKXFreeReactMolar;
  for (int k = 1; k <= CKXNSEDREACTSPECIES; k++)
    for (int j = 1; j <= n; j++)
      CKXKinReactRefConcs[k][j] = 0.5 * (cur[k][j] + CKXOldFreeReactMolar[k][j]);
}

void CSedKinetix::CKXSRReactAllSpecies(double timeinc, double bteststep) {
  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES;
  const bool test = bteststep != 0;
  double** C = test ? CKXTestFreeReactMolar : CKXFreeReactMolar;
  double** flux = test ? CKXTestReactFlux : CKXReactFlux;
  double** eq = test ? CKXEQMolarTest : CKXEQMolar;

  if (CKXbSedReactInstantEq) {
    if (test) CKXTestStepNegative = CKXMostNegative(C, true);
    CKXFindFreeForms();
    CKXKeepTotalsNonNegative(C);
    const bool record = (test && CKXStepCorrectionLevel() >= 2) || (!test && CKXSRTESTING);
    CKXResetWarmStarts();
    for (int j = 1; j <= n; j++) ReactInstantPoint(j, C, flux, record);
    return;
  }

  if (test) {
    if (CKXbREACTCENTERED) {
      CKXMakeKinReactRefConcs(true);
      CKXMakeEqMolar(true, true);
    } else {
      CKXMakeEqMolar(true, false);
    }
  } else {
    for (int k = 1; k <= N; k++)
      for (int j = 1; j <= n; j++) CKXFreeReactMolar[k][j] -= CKXTestReactFlux[k][j];
    if (CKXbREACTCENTERED) {
      CKXMakeKinReactRefConcs(false);
      CKXMakeEqMolar(false, true);
    } else {
      CKXMakeEqMolar(false, false);
    }
  }
  double** src = CKXbREACTCENTERED ? CKXKinReactRefConcs : C;
  const bool marked = CKXLocalEqPoint.size() == (size_t)n + 1;
  if (marked) {
    CKXFindFreeForms();
    CKXResetWarmStarts();
  }
  const bool implicit = CKXImplicitPoint.size() == (size_t)n + 1;
  for (int j = 1; j <= n; j++) {
    if (implicit && CKXImplicitPoint[j] && ReactImplicitPoint(j, C, flux, timeinc)) continue;
    if (marked && CKXLocalEqPoint[j] && ReactLocalEqPoint(j, C, flux)) continue;
    ReactKineticPoint(j, src, eq, flux, timeinc, C);
  }
  for (int k = 1; k <= N; k++)
    for (int j = 1; j <= n; j++) C[k][j] += flux[k][j];
  if (test) CKXTestStepNegative = CKXMostNegative(C, true);
  CKXClampKeepingAmounts(C);
}

// The free form of each component: the first species made of one unit of it alone.
void CSedKinetix::CKXFindFreeForms() {
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS && c <= 4; c++) {
    CKXFreeFormOf[c] = 0;
    for (int k = 1; k <= CKXNSEDREACTSPECIES && !CKXFreeFormOf[c]; k++) {
      bool unit = CKXSpeciesContentOfComponents[k][c] == 1;
      for (int o = 1; o <= CKXNSEDREACTCOMPONENTS && unit; o++)
        if (o != c && CKXSpeciesContentOfComponents[k][o] != 0) unit = false;
      if (unit) CKXFreeFormOf[c] = k;
    }
  }
}

// Warm starts run from grid point to grid point within one call; the two-site solve of the
// ternary models keeps its start value from the previous call.
void CSedKinetix::CKXResetWarmStarts() {
  if (CKXmodel == CKXM_HETABC2SITE || CKXmodel == CKXM_HETABTRIMER) CKXMCABBInitial = 0;
  CKXMCTernABCInitial = 0;
  CKXMCTernABBCInitial = 0;
  CKXMCTernABBCCInitial = 0;
  for (int k = 0; k < 5; k++) CKXQuadInitial[k] = 0;
}

// A point of a finite-rate run at its local equilibrium: the change to the speciation of its
// transported totals becomes its reaction flux. False, with nothing changed, where a total is
// negative (the explicit step and the clamp across points deal with it).
bool CSedKinetix::ReactLocalEqPoint(int j, double** C, double** flux) {
  const int N = CKXNSEDREACTSPECIES < 15 ? CKXNSEDREACTSPECIES : 15;
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++) {
    double t = 0;
    for (int k = 1; k <= N; k++) t += CKXSpeciesContentOfComponents[k][c] * C[k][j];
    if (!(t >= 0)) return false;
  }
  double v[16];
  for (int k = 1; k <= N; k++) v[k] = C[k][j];
  ReactInstantPoint(j, C, flux, true);
  // The caller adds the flux to the transported values.
  for (int k = 1; k <= N; k++) C[k][j] = v[k];
  return true;
}

// Negative values set to zero, with the amount this adds taken from the nearest grid points
// of the same species that hold material (in proportion to what they hold). Transport on a
// grid too coarse for a sharp bottom pile-up oscillates between neighbouring points; a plain
// clamp would add the negative half of every oscillation as new material, step after step,
// and the oscillation would grow on it. Amounts use the element weights of the linear hat
// functions, the weights the transport keeps.
namespace {
// Sets the negative values of row c[1..n] to zero and takes the amount this adds from the
// nearest points that hold material, in proportion to what they hold; weights w (the radius,
// with the end corrections of the hat functions). Adds the amount moved and the amount that
// could not be taken from anywhere (a row whose total is negative) to *moved and *created.
void ClipRowKeepingAmount(double* c, const double* r, int n, double* moved, double* created) {
  const double h = r[2] - r[1];
  auto w = [&](int i) {
    if (i == 1) return (3 * r[1] + h) / 6;
    if (i == n) return (3 * r[n] - h) / 6;
    return r[i];
  };
  for (int j = 1; j <= n; j++) {
    if (!(c[j] < 0)) continue;
    double deficit = -c[j] * w(j);
    c[j] = 0;
    *moved += deficit;
    for (int d = 1; deficit > 0 && (j - d >= 1 || j + d <= n); d++) {
      const int lo = j - d, hi = j + d;
      const bool uselo = lo >= 1 && c[lo] > 0, usehi = hi <= n && c[hi] > 0;
      const double a = (uselo ? c[lo] * w(lo) : 0) + (usehi ? c[hi] * w(hi) : 0);
      if (a == 0) continue;
      const double f = a > deficit ? 1 - deficit / a : 0;
      if (uselo) c[lo] *= f;
      if (usehi) c[hi] *= f;
      deficit = a > deficit ? 0 : deficit - a;
    }
    *created += deficit;
  }
}
}  // namespace

// Beyond the fitted radii lies the pile-up at the bottom (or, for floating species, at the
// meniscus). On a grid coarser than the pile-up of the fastest species, the transport
// undershoots next to it and overshoots at the end point; the clamp takes the undershoot back
// from there, and nothing of it reaches the fitted range. Only negative values inside that
// range tell the step control that the grid does not resolve what the data see.
double CSedKinetix::CKXMostNegative(double** C, bool fittedRangeOnly) const {
  double most = 0;
  for (int j = 1; j <= CKXnGridSize; j++) {
    if (fittedRangeOnly && (CKXGrid[j] < CKXSimFitLeftLim || CKXGrid[j] > CKXSimFitRightLim)) continue;
    for (int k = 1; k <= CKXNSEDREACTSPECIES; k++)
      if (C[k][j] < most) most = C[k][j];
  }
  return most;
}

double CSedKinetix::CKXClampKeepingAmounts(double** C) {
  const int n = CKXnGridSize;
  const double most = CKXMostNegative(C);
  if (n < 2 || most == 0) return most;
  const double h = CKXGrid[2] - CKXGrid[1];
  for (int k = 1; k <= CKXNSEDREACTSPECIES; k++) {
    double moved = 0, created = 0;
    ClipRowKeepingAmount(C[k], CKXGrid, n, &moved, &created);
    const double signal = CKXExtivecSpecies[k] * CKXSedReactConcScale * h;
    CKXClampMoved += moved * signal;
    CKXClampCreated += created * signal;
  }
  return most;
}

// The instantaneous equilibrium speciates each point's component totals and keeps them; only
// a total that the transport left negative would be set to zero and create material. Such a
// total is brought to zero with material of that component taken, as its free form, from the
// nearest points that hold it.
void CSedKinetix::CKXKeepTotalsNonNegative(double** C) {
  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES;
  if (n < 2) return;
  double* T = CKXtmpvec1;
  const double h = CKXGrid[2] - CKXGrid[1];
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS && c <= 4; c++) {
    const int f = CKXFreeFormOf[c];
    if (!f) continue;
    auto total = [&](int j) {
      double t = 0;
      for (int s = 1; s <= N; s++) t += CKXSpeciesContentOfComponents[s][c] * C[s][j];
      return t;
    };
    bool negative = false;
    for (int j = 1; j <= n; j++) {
      T[j] = total(j);
      if (T[j] < 0) negative = true;
    }
    if (!negative) continue;
    double moved = 0, created = 0;
    ClipRowKeepingAmount(T, CKXGrid, n, &moved, &created);
    for (int j = 1; j <= n; j++) C[f][j] += T[j] - total(j);
    const double signal = CKXExtivecSpecies[f] * CKXSedReactConcScale * h;
    CKXClampMoved += moved * signal;
    CKXClampCreated += created * signal;
  }
}

// --- Finite rates ------------------------------------------------------------------------

namespace {
// A bound ξ ≤ X.
inline void AtMost(double& xi, double X) {
  if (xi > X) xi = X;
}
// A bound ξ ≥ −X.
inline void AtLeastMinus(double& xi, double X) {
  if (xi + X < 0) xi = -X;
}
// Species X changes by Σ coef·ξ; when that would take it below zero, every contributing
// reaction shrinks in proportion so that X ends at exactly 0.
struct Term {
  double* xi;
  double coef;
};
inline void Rescale(double X, std::initializer_list<Term> terms) {
  double net = 0;
  for (const Term& t : terms) net += t.coef * *t.xi;
  if (X + net < 0 && net != 0) {
    double f = (X > 0 ? X : 0) / std::fabs(net);
    for (const Term& t : terms)
      if (t.coef != 0) *t.xi *= f;
  }
}
// The equilibrium extent of A + B ⇌ AB from free a, b and complex c (scaled units, K the
// dissociation constant in them): the root ξ1 of (a − ξ)(b − ξ)/K = c + ξ that keeps every
// species non-negative, the other root ξ2, and the relaxation rate over koff,
// √(1 + 2(a + b)/K + ((a − b)/K)² + 4c/K).
struct Relaxation {
  double xi1, xi2, rate;
};
Relaxation PairEquilibriumExtent(double a, double b, double c, double K) {
  a = a > 0 ? a : 0, b = b > 0 ? b : 0, c = c > 0 ? c : 0;
  const double P = 1 + (a + b) / K, d = (a - b) / K;
  const double rate = std::sqrt(1 + 2 * (a + b) / K + d * d + 4 * c / K);
  return {2 * (a * b / K - c) / (P + rate), K * (P + rate) / 2, rate};
}

// The same for 2 A ⇌ A2 from free monomer a and dimer c (Ka the association constant in
// scaled units): the roots of Ka·(a − 2ξ)² = c + ξ, and the relaxation rate over koff
// √(1 + 8·Ka·(a + 2c)), which depends on the total alone.
Relaxation DimerEquilibriumExtent(double a, double c, double Ka) {
  a = a > 0 ? a : 0, c = c > 0 ? c : 0;
  const double rate = std::sqrt(1 + 8 * Ka * (a + 2 * c));
  const double P = 1 + 4 * Ka * a + rate;
  return {2 * (Ka * a * a - c) / P, P / (8 * Ka), rate};
}

// The extent ξ by which a reaction with one complex advances over a step of koff·dt = kdt, from
// the relaxations at the reference concentrations (midway between the step's start and the
// transported profile), at the start and at the transported profile.
//
// At fixed totals the rate law dξ/dt = koff·(eq(ξ) − (c + ξ)) is quadratic in ξ, with the
// closed-form solution ξ(t) = ξ1 (1 − E) / (1 − (ξ1/ξ2) E), E = exp(−λt), ξ1 the equilibrium
// extent, ξ2 the other root, λ = koff·rate: it approaches ξ1 monotonically however long the
// step, so that the relaxation rate where the parts pile up at the bottom bounds no step
// length, and a reaction far faster than the step ends it at its local equilibrium. The
// transport of the step also moves the point away from its equilibrium (by the change Δ of ξ1
// from the start to the transported profile); the transport of the next step starts from the
// profile this step leaves. The explicit step koff·dt·(eq − c) at the reference leaves the
// point Δ/2 short of the quasi-steady distance from equilibrium, so that the next transport,
// on the mean of its start and end, sees that distance itself; the term (1 − (1 − E)/(λt))·Δ
// does the same for steps of any length. The sum equals the explicit step to first order in λt.
// The share 1 − (1 − E)/(λt) of that change, z = λt.
double QuasiSteadyShare(double z) { return 1 - (z < 1e-8 ? 1 - z / 2 : -std::expm1(-z) / z); }

double RelaxedExtent(const Relaxation& ref, const Relaxation& start, const Relaxation& moved,
                     double kdt) {
  const double z = ref.rate * kdt;
  const double relax = ref.xi1 * -std::expm1(-z) / (1 - ref.xi1 / ref.xi2 * std::exp(-z));
  return relax + QuasiSteadyShare(z) * (moved.xi1 - start.xi1);
}

// A + B ⇌ AB from the reference concentrations r, the start o and the transported profile t
// (species 1..3; K > 0 the dissociation constant in scaled units).
double HetABCExtent(const double* r, const double* o, const double* t, double K, double kdt) {
  return RelaxedExtent(PairEquilibriumExtent(r[1], r[2], r[3], K), PairEquilibriumExtent(o[1], o[2], o[3], K),
                       PairEquilibriumExtent(t[1], t[2], t[3], K), kdt);
}

// 2 A ⇌ A2 likewise (species 1, 2; Ka > 0 the association constant in scaled units).
double DimerExtent(const double* r, const double* o, const double* t, double Ka, double kdt) {
  return RelaxedExtent(DimerEquilibriumExtent(r[1], r[2], Ka), DimerEquilibriumExtent(o[1], o[2], Ka),
                       DimerEquilibriumExtent(t[1], t[2], Ka), kdt);
}

// n A ⇌ A_n (n ≥ 1, not necessarily whole) at free monomer a and n-mer c, Ka the association
// constant in scaled units: the rate law dξ/dτ = f(ξ) = Ka·(a − nξ)ⁿ − (c + ξ) in τ = koff·t.
// f falls and is convex on the physical range, so it has one root ξ1, the equilibrium extent.
struct SelfAssociationEquilibrium {
  double xi1;   // the equilibrium extent
  double A1;    // the free monomer at equilibrium
  double c1;    // the n-mer at equilibrium, Ka·A1ⁿ
  double rate;  // the linearised relaxation rate over koff there: 1 + n²·c1/A1
};
// xⁿ for x > 0, by products for the small whole n of the models.
inline double PowerOf(double x, double n) {
  switch ((int)n == n ? (int)n : 0) {
    case 2: return x * x;
    case 3: return x * x * x;
    case 4: return (x * x) * (x * x);
    default: return std::exp(n * std::log(x));
  }
}

SelfAssociationEquilibrium SelfAssociationExtent(double a, double c, double Ka, double n) {
  a = a > 0 ? a : 0, c = c > 0 ? c : 0;
  const double T = a + n * c;  // the monomer total
  if (!(T > 0) || !(Ka > 0)) return {0, a, c, 1};
  // φ(A) = A + n·Ka·Aⁿ − T is convex and rises in A: Newton from the right of the root
  // converges without overshooting, and one step from its left lands on its right. Each term
  // alone puts A to the right of the root; the free monomer a (on either side) is close to it
  // where the point is near its equilibrium.
  const double bound = std::fmin(T, std::exp(std::log(T / (n * Ka)) / n));
  double A = a > 0 && a < bound ? a : bound;
  for (int it = 0; it < 100; it++) {
    const double An = Ka * PowerOf(A, n);
    const double step = (A + n * An - T) / (1 + n * n * An / A);
    A = std::fmin(A - step, bound);
    if (!(A > 0)) A = 1e-300 * T;
    if (!(std::fabs(step) > 1e-15 * A)) break;
  }
  const double c1 = Ka * PowerOf(A, n);
  return {(a - A) / n, A, c1, 1 + n * n * c1 / A};
}

// The extent after τ = koff·dt of n A ⇌ A_n from its equilibrium e (at the totals of the step's
// reference concentrations), exact to about 1e-5 of the start's distance from equilibrium for
// any τ. The distance u = ξ1 − ξ obeys du/dτ = −u·h(u), h(u) = 1 + c1·((1 + n·u/A1)ⁿ − 1)/u
// ≥ 1, which tends to the linearised rate λ = h(0) near equilibrium. Where h is within 1e-3 of
// λ the rest of the step follows the Riccati equation du/dτ = −u·(λ + κu) with κ the secant
// slope of h, in closed form (exact where h is linear, as for the dimer). Further out the time
// to cover a factor e in u, ∫ dv/(v·h(v)), is taken by Gauss-Legendre quadrature in ln v, and
// the step's end within such a panel by Newton's method on it.
double SelfAssociationRelaxation(const SelfAssociationEquilibrium& e, double n, double tau) {
  double u = e.xi1;
  if (u == 0 || !(tau > 0)) return 0;
  const double lam = e.rate;
  auto h = [&](double v) {
    if (v == 0) return lam;
    const double z = n * v / e.A1;
    const double g = z <= -1 ? -1.0 : std::expm1(n * std::log1p(z));
    return 1 + e.c1 * g / v;
  };
  static const double x[4] = {0.0694318442029737, 0.3300094782075719, 0.6699905217924281, 0.9305681557970263};
  static const double w[4] = {0.1739274225687269, 0.3260725774312731, 0.3260725774312731, 0.1739274225687269};
  // The time to go from u to u·e^(−y).
  auto panel = [&](double y) {
    double t = 0;
    for (int i = 0; i < 4; i++) t += w[i] / h(u * std::exp(-y * x[i]));
    return y * t;
  };
  for (int p = 0; p < 200; p++) {
    const double hu = h(u);
    if (std::fabs(hu - lam) <= 1e-3 * lam) {
      const double kappa = (hu - lam) / u, E = std::exp(-lam * tau);
      return e.xi1 - lam * u * E / (lam + kappa * u * -std::expm1(-lam * tau));
    }
    const double tp = panel(1);
    if (tp >= tau) {
      double y = std::fmin(tau * hu, 1.0);
      for (int it = 0; it < 6; it++) {
        const double dy = (panel(y) - tau) * h(u * std::exp(-y));
        y = std::fmin(std::fmax(y - dy, 0.0), 1.0);
        if (std::fabs(dy) < 1e-12) break;
      }
      return e.xi1 - u * std::exp(-y);
    }
    tau -= tp;
    u *= std::exp(-1.0);
  }
  return e.xi1 - u;
}

// n A ⇌ A_n from the reference concentrations r, the start o and the transported profile t
// (species 1, 2), as RelaxedExtent does for one complex: the relaxation at the reference and
// the quasi-steady share of the change the transport makes to the equilibrium extent.
double SelfAssociationStep(const double* r, const double* o, const double* t, double Ka, double n,
                           double kdt) {
  const SelfAssociationEquilibrium ref = SelfAssociationExtent(r[1], r[2], Ka, n);
  const double delta = SelfAssociationExtent(t[1], t[2], Ka, n).xi1 - SelfAssociationExtent(o[1], o[2], Ka, n).xi1;
  return SelfAssociationRelaxation(ref, n, kdt) + QuasiSteadyShare(ref.rate * kdt) * delta;
}

// m A ⇌ P and q P ⇌ Q in sequence (the m-mer P and the n-mer Q, n = m·q) at fixed totals: the
// extents x1 of the first reaction and x2 of the second from a start (A0, P0, Q0), with the
// rate laws dx1/dt = k1·(Ka·Aᵐ − P) and dx2/dt = k2·(K2·P^q − Q) (Ka and K2 in scaled units,
// k1 and k2 the off-rates in 1/s). Their Jacobian with respect to the extents,
//   ( −k1·(1 + m²·Ka·A^(m−1))   k1·q                     )
//   (  k2·q·K2·P^(q−1)          −k2·(1 + q²·K2·P^(q−1))  ),
// has off-diagonal entries of one sign, so its eigenvalues are real, and both are negative.
struct TwoStepAssociation {
  double m, q, Ka, K2, k1, k2;
  double A0, P0, Q0;
  double A(const double* x) const { return A0 - m * x[0]; }
  double P(const double* x) const { return P0 + x[0] - q * x[1]; }
  double Q(const double* x) const { return Q0 + x[1]; }
  // The rates f and the Jacobian J (row by row) at the extents x.
  void Rates(const double* x, double* f, double* J) const {
    const double a = std::fmax(A(x), 0), p = std::fmax(P(x), 0), c = std::fmax(Q(x), 0);
    const double am = a > 0 ? Ka * PowerOf(a, m) : 0, pq = p > 0 ? K2 * PowerOf(p, q) : 0;
    f[0] = k1 * (am - p), f[1] = k2 * (pq - c);
    const double g1 = a > 0 ? am / a : (m == 1 ? Ka : 0), g2 = p > 0 ? pq / p : 0;
    J[0] = -k1 * (1 + m * m * g1), J[1] = k1 * q;
    J[2] = k2 * q * g2, J[3] = -k2 * (1 + q * q * g2);
  }
  // Whether every species at x is non-negative, within rounding of the monomer total T.
  bool Physical(const double* x, double T) const {
    const double e = -1e-12 * T;
    return A(x) >= e && P(x) >= e && Q(x) >= e;
  }
  // The extents to the equilibrium at the monomer total T of the start: the free monomer from
  // T = A + m·Ka·Aᵐ + n·Kn·Aⁿ (Kn = K2·Ka^q) by Newton's method from the right of the root (the
  // right side is convex and rises in A, as for one reaction).
  void Equilibrium(double T, double* x) const {
    const double n = m * q, Kn = K2 * PowerOf(Ka, q);  // Q = Kn·Aⁿ at equilibrium
    double bound = std::fmin(T, std::exp(std::log(T / (m * Ka)) / m));
    if (Kn > 0) bound = std::fmin(bound, std::exp(std::log(T / (n * Kn)) / n));
    double a = bound;
    for (int it = 0; it < 100; it++) {
      const double am = Ka * PowerOf(a, m), an = Kn * PowerOf(a, n);
      const double step = (a + m * am + n * an - T) / (1 + (m * m * am + n * n * an) / a);
      a = std::fmin(a - step, bound);
      if (!(a > 0)) a = 1e-300 * T;
      if (!(std::fabs(step) > 1e-15 * a)) break;
    }
    x[0] = (A0 - a) / m, x[1] = Kn * PowerOf(a, n) - Q0;
  }
};

// The slower relaxation rate (1/s) of the Jacobian J: the smaller magnitude of its eigenvalues.
double SlowerRate(const double* J) {
  const double half = (J[0] - J[3]) / 2, mean = (J[0] + J[3]) / 2;
  return -(mean + std::sqrt(std::fmax(half * half + J[1] * J[2], 0.0)));
}

// φ1(z) = (eᶻ − 1)/z and φ2(z) = (eᶻ − 1 − z)/z², with their limits at 0.
double Phi1(double z) { return z == 0 ? 1 : std::expm1(z) / z; }
double Phi2(double z) {
  if (std::fabs(z) < 1e-3) return 0.5 + z * (1.0 / 6 + z * (1.0 / 24 + z / 120));
  return (std::expm1(z) - z) / (z * z);
}

// out = φ(h·J)·v for the 2×2 matrix J with real eigenvalues, by Putzer's formula
// φ(hJ) = φ(z1)·I + φ[z1, z2]·(hJ − z1·I), z1,2 = h·λ1,2 and φ[z1, z2] their divided difference
// (the derivative, by central differences, where the two eigenvalues nearly meet).
template <class Fn>
void MatrixFunctionTimes(Fn phi, const double* J, double h, const double* v, double* out) {
  const double half = (J[0] - J[3]) / 2, mean = (J[0] + J[3]) / 2;
  const double root = std::sqrt(std::fmax(half * half + J[1] * J[2], 0.0));
  const double z1 = h * (mean + root), z2 = h * (mean - root);
  const double f1 = phi(z1);
  const double scale = std::fmax(1.0, std::fmax(std::fabs(z1), std::fabs(z2)));
  double dd;
  if (z1 - z2 > 1e-4 * scale) {
    dd = (f1 - phi(z2)) / (z1 - z2);
  } else {
    const double mid = (z1 + z2) / 2, eta = 1e-4 * scale;
    dd = (phi(mid + eta) - phi(mid - eta)) / (2 * eta);
  }
  const double w0 = h * (J[0] * v[0] + J[1] * v[1]) - z1 * v[0];
  const double w1 = h * (J[2] * v[0] + J[3] * v[1]) - z1 * v[1];
  out[0] = f1 * v[0] + dd * w0;
  out[1] = f1 * v[1] + dd * w1;
}

// One exponential Rosenbrock-Euler step of length h from x: x + h·φ1(h·J(x))·f(x). Second
// order, exact for linear rate laws at any h, and a Newton step towards the equilibrium where
// h is far longer than the relaxation.
void TwoStepEulerStep(const TwoStepAssociation& s, const double* x, double h, double* out) {
  double f[2], J[4], d[2];
  s.Rates(x, f, J);
  MatrixFunctionTimes(Phi1, J, h, f, d);
  out[0] = x[0] + h * d[0], out[1] = x[1] + h * d[1];
}

// The extents after tau seconds of relaxation at fixed totals from the start of s, and the
// Jacobian where they end. Steps of the exponential Rosenbrock-Euler method, each checked
// against two steps of half its length (whose result is kept) to 1e-7 of the monomer total
// T = A0 + m·P0 + n·Q0 (the relaxation damps what earlier steps left, so that the errors do not
// add up); steps over which the fastest rate changes the point by less than a thousandth of
// its distance from equilibrium take one step unchecked.
void TwoStepRelaxation(const TwoStepAssociation& s, double tau, double* x, double* Jend) {
  x[0] = x[1] = 0;
  double f[2];
  s.Rates(x, f, Jend);
  const double n = s.m * s.q, T = s.A0 + s.m * s.P0 + n * s.Q0;
  if (!(T > 0) || !(tau > 0)) return;
  // Both reactions relax within a fiftieth of the step, at the start and at the equilibrium:
  // the step ends at the equilibrium (within e^-50 of the distance from it).
  {
    double xe[2], fe[2], Je[4];
    s.Equilibrium(T, xe);
    s.Rates(xe, fe, Je);
    if (std::fmin(SlowerRate(Jend), SlowerRate(Je)) * tau >= 50 && s.Physical(xe, T)) {
      x[0] = xe[0], x[1] = xe[1];
      for (int i = 0; i < 4; i++) Jend[i] = Je[i];
      return;
    }
  }
  const double tol = 1e-7 * T;
  double t = 0, h = tau;
  for (int attempt = 0; attempt < 1000 && t < tau; attempt++) {
    h = std::fmin(h, tau - t);
    double y1[2], yh[2], y2[2];
    TwoStepEulerStep(s, x, h, y1);
    if (h * (std::fabs(Jend[0]) + std::fabs(Jend[3])) <= 1e-3 && s.Physical(y1, T)) {
      x[0] = y1[0], x[1] = y1[1], t += h;
      s.Rates(x, f, Jend);
      h *= 5;
      continue;
    }
    TwoStepEulerStep(s, x, h / 2, yh);
    TwoStepEulerStep(s, yh, h / 2, y2);
    const double err = s.m * std::fabs(y1[0] - y2[0]) + n * std::fabs(y1[1] - y2[1]);
    const bool ok = err <= tol && s.Physical(y2, T) && std::isfinite(err);
    const double factor = std::isfinite(err) && err > 0 ? 0.9 * std::cbrt(tol / err) : 5;
    if (ok) {
      x[0] = y2[0], x[1] = y2[1], t += h;
      s.Rates(x, f, Jend);
      h *= std::fmin(5.0, factor);
    } else {
      h *= std::fmax(0.1, std::fmin(0.5, factor));
    }
  }
}

// The two reactions from the reference concentrations r, the start o and the transported
// profile t (species 1..3), as RelaxedExtent does for one complex: the relaxation from the
// reference over the step, and the share of the transport's change to the rates f (from the
// start to the transported profile) that a relaxation at the Jacobian J where it ends keeps:
// dt·φ2(dt·J)·Δf, the explicit step's dt/2·Δf for slow reactions and −J⁻¹·Δf, the change of
// the equilibrium extents, for fast ones.
void TwoStepExtents(TwoStepAssociation s, const double* r, const double* o, const double* t,
                    double dt, double* x) {
  s.A0 = std::fmax(r[1], 0), s.P0 = std::fmax(r[2], 0), s.Q0 = std::fmax(r[3], 0);
  double J[4], share[2];
  TwoStepRelaxation(s, dt, x, J);
  auto rates = [&](const double* c, double* f) {
    TwoStepAssociation at = s;
    at.A0 = c[1], at.P0 = c[2], at.Q0 = c[3];
    const double zero[2] = {0, 0};
    double unused[4];
    at.Rates(zero, f, unused);
  };
  double fo[2], ft[2];
  rates(o, fo), rates(t, ft);
  const double df[2] = {ft[0] - fo[0], ft[1] - fo[1]};
  MatrixFunctionTimes(Phi2, J, dt, df, share);
  x[0] += dt * share[0], x[1] += dt * share[1];
}
}  // namespace

void CSedKinetix::ReactKineticPoint(int j, double** c, double** eq, double** flux, double dt,
                                    double** target) {
  const double s = CKXSedReactConcScale;
  const double* k = CKXkoffvecSpecies;
  // The rates are taken at the reference concentrations c; the bounds also respect what the
  // profiles that receive the change hold, so that no species is driven below zero and no
  // clamp has to create material.
  auto X = [&](int sp) {
    double v = c[sp][j] < target[sp][j] ? c[sp][j] : target[sp][j];
    return v > 0 ? v : 0.0;
  };
  auto F = [&](int sp, double v) { flux[sp][j] = v; };
  switch (CKXmodel) {
    case CKXM_HETABC: {
      double A = X(1), B = X(2), AB = X(3);
      double xi = k[3] * dt * (eq[3][j] - c[3][j]);
      if (CKXbClosedFormPair && CKXKDvecspecies[3] > 0) {
        // The start of the step: the reference is the mean of the start and the target (the
        // target itself when the reference is not centred).
        const double r[4] = {0, c[1][j], c[2][j], c[3][j]}, t[4] = {0, target[1][j], target[2][j], target[3][j]};
        const double o[4] = {0, 2 * r[1] - t[1], 2 * r[2] - t[2], 2 * r[3] - t[3]};
        xi = HetABCExtent(r, o, t, CKXKDvecspecies[3] / s, k[3] * dt);
      }
      AtMost(xi, A);
      AtMost(xi, B);
      AtLeastMinus(xi, AB);
      F(1, -xi), F(2, -xi), F(3, xi);
      break;
    }
    case CKXM_HETABC2SITE: {
      double A = X(1), B = X(2), AB = X(3), ABB = X(4);
      double x1 = k[3] * dt * (eq[3][j] - c[3][j]), x2 = k[4] * dt * (eq[4][j] - c[4][j]);
      AtMost(x1, A);
      AtLeastMinus(x2, ABB);
      Rescale(B, {{&x1, -1}, {&x2, -1}});
      Rescale(AB, {{&x1, 1}, {&x2, -1}});
      F(1, -x1), F(2, -(x1 + x2)), F(3, x1 - x2), F(4, x2);
      break;
    }
    case CKXM_HETABTRIMER: {
      double A = X(1), B = X(2), AB = X(3), ABB = X(4), ABBB = X(5);
      if (eq[3][j] + eq[4][j] + eq[5][j] + c[3][j] + c[4][j] + c[5][j] < 1e-6) {
        for (int sp = 1; sp <= 5; sp++) F(sp, 0);
        break;
      }
      double x1 = k[3] * dt * (eq[3][j] - c[3][j]), x2 = k[4] * dt * (eq[4][j] - c[4][j]),
             x3 = k[5] * dt * (eq[5][j] - c[5][j]);
      AtMost(x1, A);
      AtLeastMinus(x2, ABB);
      AtLeastMinus(x3, ABBB);
      Rescale(B, {{&x1, -1}, {&x2, -1}, {&x3, -1}});
      Rescale(AB, {{&x1, 1}, {&x2, -1}});
      Rescale(ABB, {{&x2, 1}, {&x3, -1}});
      F(1, -x1), F(2, -(x1 + x2 + x3)), F(3, x1 - x2), F(4, x2 - x3), F(5, x3);
      break;
    }
    case CKXM_HETABCTRIPLE: {
      double A = X(1), B = X(2), C = X(3), AB = X(4), AC = X(5), ABC = X(6);
      const double* KD = CKXKDvecspecies;
      double K3 = KD[6] / (KD[5] * s), K4 = KD[6] / (KD[4] * s);
      double x1 = k[4] * dt * (eq[4][j] - c[4][j]), x2 = k[5] * dt * (eq[5][j] - c[5][j]);
      double x3 = k[6] * dt * (c[5][j] * c[2][j] / K3 - c[6][j]),
             x4 = k[7] * dt * (c[4][j] * c[3][j] / K4 - c[6][j]);
      Rescale(A, {{&x1, -1}, {&x2, -1}});
      Rescale(B, {{&x1, -1}, {&x3, -1}});
      Rescale(C, {{&x2, -1}, {&x4, -1}});
      Rescale(AB, {{&x1, 1}, {&x4, -1}});
      Rescale(AC, {{&x2, 1}, {&x3, -1}});
      Rescale(ABC, {{&x3, 1}, {&x4, 1}});
      F(1, -(x1 + x2)), F(2, -(x1 + x3)), F(3, -(x2 + x4)), F(4, x1 - x4), F(5, x2 - x3),
          F(6, x3 + x4);
      break;
    }
    case CKXM_CONFCHANGE: {
      double A = X(1), B = X(2);
      double xi = k[2] * dt * (eq[2][j] - c[2][j]);
      AtMost(xi, A);
      AtLeastMinus(xi, B);
      F(1, -xi), F(2, xi);
      break;
    }
    case CKXM_HOMONASSOC:
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER: {
      double A = X(1), P = X(2), nn = CKXSelfAssStoich1;
      double xi = k[2] * dt * (eq[2][j] - c[2][j]);
      if (CKXbClosedFormPair && CKXEffectiveKa > 0) {
        const double r[3] = {0, c[1][j], c[2][j]}, t[3] = {0, target[1][j], target[2][j]};
        const double o[3] = {0, 2 * r[1] - t[1], 2 * r[2] - t[2]};
        xi = CKXmodel == CKXM_MONODIMER ? DimerExtent(r, o, t, CKXEffectiveKa, k[2] * dt)
                                        : SelfAssociationStep(r, o, t, CKXEffectiveKa, nn, k[2] * dt);
      }
      if (nn * xi > A) xi = A / nn;
      AtLeastMinus(xi, P);
      F(1, -nn * xi), F(2, xi);
      break;
    }
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOMMERNMER:
    case CKXM_MONOTETRAOCTAMER: {
      double A = X(1), P = X(2), Q = X(3);
      double nn = CKXSelfAssStoich1, q = CKXSelfASsocSeqStep2;
      double x1 = k[2] * dt * (eq[2][j] - c[2][j]), x2 = k[3] * dt * (eq[3][j] - c[3][j]);
      if (CKXbClosedFormPair && CKXEffectiveKa > 0 && std::isfinite(CKXEffectiveSeqStep2Ka)) {
        const double r[4] = {0, c[1][j], c[2][j], c[3][j]}, t[4] = {0, target[1][j], target[2][j], target[3][j]};
        const double o[4] = {0, 2 * r[1] - t[1], 2 * r[2] - t[2], 2 * r[3] - t[3]};
        double x[2];
        TwoStepExtents({nn, q, CKXEffectiveKa, CKXEffectiveSeqStep2Ka, k[2], k[3], 0, 0, 0}, r, o, t, dt, x);
        x1 = x[0], x2 = x[1];
      }
      if (nn * x1 > A) x1 = A / nn;
      AtLeastMinus(x2, Q);
      Rescale(P, {{&x1, 1}, {&x2, -q}});
      F(1, -nn * x1), F(2, x1 - q * x2), F(3, x2);
      break;
    }
    default:
      // No rate law for this model: the species are transported without interconversion.
      for (int sp = 1; sp <= CKXNSEDREACTSPECIES; sp++) F(sp, 0);
      break;
  }
}

// --- Instantaneous equilibria ------------------------------------------------------------

// A with two different B sites (AB, BA, BAB) when C is absent, for the ternary models.
void CSedKinetix::TwoSiteSolve(double At, double Bt, double KAB, double KBA, double KBAB,
                               double* a, double* b, double* ab, double* ba, double* bab) {
  if (Bt / At < 0.001) {
    double al = (KAB + KBA) * At, be = KBAB * At;
    double B = be > 0 ? CKXPositiveRoot(2 * be, 1 + al, Bt) : Bt / (1 + al);
    *b = B;
    *ab = KAB * At * B;
    *ba = KBA * At * B;
    *bab = be * B * B;
    *a = At - *ab - *ba - *bab;
  } else if (At / Bt < 0.001) {
    double A = At / (1 + (KAB + KBA) * Bt + KBAB * Bt * Bt);
    *a = A;
    *ab = KAB * A * Bt;
    *ba = KBA * A * Bt;
    *bab = KBAB * A * Bt * Bt;
    *b = Bt - *ab - *ba - 2 * *bab;
  } else if (KAB * At < 1e-6 && KBA * At < 1e-6 && KBAB * At * Bt < 1e-6 && KAB * Bt < 1e-6 &&
             KBA * Bt < 1e-6 && KBAB * Bt * Bt < 1e-6) {
    *a = At, *b = Bt, *ab = *ba = *bab = 0;
  } else {
    CKXMCABBPrecision = 1e-8 * At;
    CKXbMCForIsotherm = true;
    CKXbMCABBExtControl = true;
    CKXSolverCalls++;
    SpeciateAB1B2(a, b, ab, ba, bab, At, Bt, KAB, KBA, KBAB);
    CKXbMCABBExtControl = false;
    CKXMCABBInitial = *a;
  }
}

void CSedKinetix::ReactInstantPoint(int j, double** c, double** flux, bool record) {
  const double s = CKXSedReactConcScale;
  const double* KD = CKXKDvecspecies;
  const double* KA = CKXKAvecspecies;
  const int N = CKXNSEDREACTSPECIES;
  if (CKXbNoRingModel && CKXmodel == CKXM_QUADABCD) return;  // the ring does not react
  double v[16] = {0}, w[16] = {0};
  for (int k = 1; k <= N && k <= 15; k++) v[k] = c[k][j];
  auto nz = [](double x) { return x < 0 ? 0.0 : x; };
  int nfree = 2;  // free forms of the components come first
  switch (CKXmodel) {
    case CKXM_HETABC: {
      double At = nz(v[1] + v[3]), Bt = nz(v[2] + v[3]);
      double x, y, z;
      CKXPairSolve(At, Bt, s / KD[3], &x, &y, &z);
      double d = z - v[3];
      w[3] = z, w[1] = v[1] - d, w[2] = v[2] - d;
      break;
    }
    case CKXM_HETABC2SITE: {
      double At = nz(v[1] + v[3] + v[4]), Bt = nz(v[2] + v[3] + 2 * v[4]);
      double K1 = s / KD[3], K2 = s / KD[4];
      if (At < 1e-12 || Bt < 1e-12) {
        w[1] = At, w[2] = Bt;
      } else if (Bt / At < 0.001) {
        double al = K1 * At;
        double B = CKXPositiveRoot(2 * al * K2, 1 + al, Bt);
        double A = At / (1 + K1 * B + K1 * K2 * B * B);
        w[1] = A, w[2] = B, w[3] = K1 * A * B, w[4] = K2 * w[3] * B;
      } else if (At / Bt < 0.001) {
        double A = At / (1 + K1 * Bt + K1 * K2 * Bt * Bt);
        double al = K1 * A;
        double B = CKXPositiveRoot(2 * al * K2, 1 + al, Bt);
        w[1] = A, w[2] = B, w[3] = K1 * A * B, w[4] = K2 * w[3] * B;
      } else if ((K1 * At * K2 * Bt < 1e-6 || K1 * Bt * K2 * Bt < 1e-6) &&
                 (K1 * At < 1e-6 || K1 * Bt < 1e-6)) {
        w[1] = At, w[2] = Bt;
      } else {
        CKXMCABBPrecision = 1e-8 * At;
        CKXbMCForIsotherm = true;
        CKXbMCABBExtControl = true;
        CKXSolverCalls++;
        SpeciateABB(w, At, Bt, K1, K2);
        CKXbMCABBExtControl = false;
        CKXMCABBInitial = w[1];
      }
      break;
    }
    case CKXM_HETAABC2SITE: {
      // Species A, B, AA, AB, AAB, AABB.
      double At = nz(v[1] + 2 * v[3] + v[4] + 2 * v[5] + 2 * v[6]);
      double Bt = nz(v[2] + v[4] + v[5] + 2 * v[6]);
      double KAA = s / KD[3], KAB = s / KD[4], KAAB = s * s / KD[5], KAABB = s * s * s / KD[6];
      double AB = At + Bt;
      double A = At, B = Bt;
      bool closed = true;
      if (At < 1e-12 || Bt < 1e-12 ||
          (KAA * At < 1e-6 && KAB * AB < 1e-6 && KAAB * AB * AB < 1e-6 &&
           KAABB * AB * AB * AB < 1e-6)) {
        w[1] = At, w[2] = Bt;
        closed = false;
      } else if (Bt / At < 0.001) {
        double p = 1 + KAB * At + KAAB * At * At, q = 2 * KAABB * At * At;
        B = q > 0 ? CKXPositiveRoot(q, p, Bt) : Bt / p;
        p = 1 + KAB * B;
        q = 2 * (KAA + KAAB * B + KAABB * B * B);
        A = q > 0 ? CKXPositiveRoot(q, p, At) : At / p;
      } else if (At / Bt < 0.001) {
        double p = 1 + KAB * Bt, q = 2 * (KAA + KAAB * Bt + KAABB * Bt * Bt);
        A = q > 0 ? CKXPositiveRoot(q, p, At) : At / p;
        p = 1 + KAB * A + KAAB * A * A;
        q = 2 * KAABB * A * A;
        B = q > 0 ? CKXPositiveRoot(q, p, Bt) : Bt / p;
      } else {
        CKXbMCForIsotherm = true;
        CKXbMCABBExtControl = true;
        CKXSolverCalls++;
        SpeciateAABC2Site(w, At, Bt, KAA, KAB, KAAB, KAABB);
        CKXbMCABBExtControl = false;
        closed = false;
      }
      if (closed) {
        w[1] = A, w[2] = B, w[3] = KAA * A * A, w[4] = KAB * A * B, w[5] = KAAB * A * A * B,
        w[6] = KAABB * A * A * B * B;
      }
      break;
    }
    case CKXM_HETABTRIMER: {
      double At = nz(v[1] + v[3] + v[4] + v[5]), Bt = nz(v[2] + v[3] + 2 * v[4] + 3 * v[5]);
      double K1 = s / KD[3], K2 = s / KD[4], K3 = s / KD[5];
      if (At < 1e-12 || Bt < 1e-12) {
        w[1] = At, w[2] = Bt;
      } else if (At / Bt < 1e-4) {
        double B = Bt;
        for (int pass = 0; pass < 2; pass++) {
          double A = At / (1 + K1 * B + K1 * K2 * B * B + K1 * K2 * K3 * B * B * B);
          w[1] = A;
          w[3] = K1 * A * B;
          w[4] = K1 * K2 * A * B * B;
          w[5] = K1 * K2 * K3 * A * B * B * B;
          B = Bt - w[3] - 2 * w[4] - 3 * w[5];
        }
        w[2] = B;
      } else {
        CKXMCABBPrecision = 1e-8 * At;
        if (CKXMCABBPrecision < 1e-10) CKXMCABBPrecision = 1e-10;
        CKXbMCForIsotherm = true;
        CKXbMCABBExtControl = true;
        CKXSolverCalls++;
        SpeciateABTrimer(w, At, Bt, K1, K2, K3);
        CKXbMCABBExtControl = false;
        CKXMCABBInitial = w[2];
      }
      break;
    }
    case CKXM_HETABCTRIPLE: {
      nfree = 3;
      // Species A, B, C, AB, AC, ABC.
      double At = nz(v[1] + v[4] + v[5] + v[6]), Bt = nz(v[2] + v[4] + v[6]),
             Ct = nz(v[3] + v[5] + v[6]);
      double KAB = s * KA[4], KAC = s * KA[5], KABC = s * s * KA[6];
      if (At < 1e-12 || (Bt < 1e-12 && Ct < 1e-12)) {
        w[1] = At, w[2] = Bt, w[3] = Ct;
      } else if (Bt < 1e-12) {
        w[2] = Bt;
        CKXPairSolve(At, Ct, KAC, &w[1], &w[3], &w[5]);
      } else if (Ct < 1e-12) {
        w[3] = Ct;
        CKXPairSolve(At, Bt, KAB, &w[1], &w[2], &w[4]);
      } else if (KAB * Bt < 1e-6 && KAC * Ct < 1e-6 && KABC * Bt * Ct < 1e-6) {
        w[1] = At, w[2] = Bt, w[3] = Ct;
      } else if (Bt / At < 0.001 && Ct / At < 0.001) {
        double B, C;
        if (KABC * At * (Bt + Ct) < 1e-4) {
          B = Bt / (1 + KAB * At);
          C = Ct / (1 + KAC * At);
        } else {
          double q = KABC * At * (1 + KAB * At);
          double p = (1 + KAB * At) * (1 + KAC * At) + KABC * At * (Ct - Bt);
          B = CKXPositiveRoot(q, p, Bt * (1 + KAC * At));
          C = Ct / (1 + KAC * At + KABC * At * B);
        }
        w[2] = B, w[3] = C;
        w[4] = KAB * At * B, w[5] = KAC * At * C, w[6] = KABC * At * B * C;
        w[1] = At - w[4] - w[5] - w[6];
      } else if ((Ct / Bt < 0.001 && At / Bt < 0.001) || (KAB * Bt < 1e-6 && KABC * Bt * Ct < 1e-6)) {
        double u = 1 + KAB * Bt;
        double Kp = KABC * At * (Bt + Ct) >= 1e-4 ? (KAC + KABC * Bt) / u : KAC / u;
        double x, y;
        PairSolveGeneral(At, Ct, Kp, &x, &y);
        double A = x / u;
        w[1] = A, w[3] = y;
        w[4] = KAB * Bt * A, w[5] = KAC * A * y, w[6] = KABC * Bt * A * y;
        w[2] = Bt - w[4] - w[6];
      } else if ((Bt / Ct < 0.001 && At / Ct < 0.001) || (KAC * Ct < 1e-6 && KABC * Bt * Ct < 1e-6)) {
        double u = 1 + KAC * Ct;
        double Kp = KABC * At * (Bt + Ct) >= 1e-4 ? (KAB + KABC * Ct) / u : KAB / u;
        double x, y;
        PairSolveGeneral(At, Bt, Kp, &x, &y);
        double A = x / u;
        w[1] = A, w[2] = y;
        w[5] = KAC * Ct * A, w[4] = KAB * A * y, w[6] = KABC * Ct * A * y;
        w[3] = Ct - w[5] - w[6];
      } else {
        CKXMCABBPrecision = 1e-8 * At;
        CKXbMCForIsotherm = true;
        CKXbMCTernABCExtControl = true;
        CKXSolverCalls++;
        SpeciateTernABC(w, At, Bt, Ct, KAB, KAC, KABC);
        CKXbMCTernABCExtControl = false;
        CKXMCTernABCInitial = w[1];
      }
      break;
    }
    case CKXM_HETABBCTRIPLE: {
      nfree = 3;
      // A, B, C, AB, BA, BAB, AC, ABC, BAC, BABC.
      double At = nz(v[1] + v[4] + v[5] + v[6] + v[7] + v[8] + v[9] + v[10]);
      double Bt = nz(v[2] + v[4] + v[5] + 2 * v[6] + v[8] + v[9] + 2 * v[10]);
      double Ct = nz(v[3] + v[7] + v[8] + v[9] + v[10]);
      double KAB = s * KA[4], KBA = s * KA[5], KBAB = s * s * KA[6], KAC = s * KA[7],
             KABC = s * s * KA[8], KBAC = s * s * KA[9], KBABC = s * s * s * KA[10];
      if (At < 1e-12 || (Bt < 1e-12 && Ct < 1e-12)) {
        w[1] = At, w[2] = Bt, w[3] = Ct;
      } else if (Bt < 1e-12) {
        w[2] = Bt;
        CKXPairSolve(At, Ct, KAC, &w[1], &w[3], &w[7]);
      } else if (Ct < 1e-12) {
        w[3] = Ct;
        TwoSiteSolve(At, Bt, KAB, KBA, KBAB, &w[1], &w[2], &w[4], &w[5], &w[6]);
      } else {
        CKXMCABBPrecision = 1e-8 * Bt;
        CKXbMCForIsotherm = true;
        CKXbMCTernABCExtControl = true;
        CKXSolverCalls++;
        const double K[7] = {KAB, KBA, KBAB, KAC, KABC, KBAC, KBABC};
        SpeciateTernABBC(w, At, Bt, Ct, K);
        CKXbMCTernABCExtControl = false;
        CKXMCTernABBCInitial = w[2];
      }
      break;
    }
    case CKXM_HETABBCCTRIPLE: {
      nfree = 3;
      // A, B, C, AB, BA, BAB, BC, ABC, BAC, BABC, CBAB, CBABC.
      double At = nz(v[1] + v[4] + v[5] + v[6] + v[8] + v[9] + v[10] + v[11] + v[12]);
      double Bt = nz(v[2] + v[4] + v[5] + 2 * v[6] + v[7] + v[8] + v[9] + 2 * v[10] + 2 * v[11] +
                     2 * v[12]);
      double Ct = nz(v[3] + v[7] + v[8] + v[9] + v[10] + v[11] + 2 * v[12]);
      double s2 = s * s, s3 = s2 * s;
      double KAB = s * KA[4], KBA = s * KA[5], KBAB = s2 * KA[6], KBC = s * KA[7],
             KABC = s2 * KA[8], KBAC = s2 * KA[9], KBABC = s3 * KA[10], KCBAB = s3 * KA[11],
             KCBABC = s3 * s * KA[12];
      if (Bt < 1e-12) {
        w[1] = At, w[2] = Bt, w[3] = Ct;
      } else if (At < 1e-12) {
        w[1] = At;
        CKXPairSolve(Bt, Ct, KBC, &w[2], &w[3], &w[7]);
      } else if (Ct < 1e-12) {
        w[3] = Ct;
        TwoSiteSolve(At, Bt, KAB, KBA, KBAB, &w[1], &w[2], &w[4], &w[5], &w[6]);
      } else {
        CKXMCABBPrecision = 1e-8 * Bt;
        CKXbMCForIsotherm = true;
        CKXbMCTernABCExtControl = true;
        CKXSolverCalls++;
        const double K[9] = {KAB, KBA, KBAB, KBC, KABC, KBAC, KBABC, KCBAB, KCBABC};
        SpeciateTernABBCC(w, At, Bt, Ct, K);
        CKXbMCTernABCExtControl = false;
        CKXMCTernABBCCInitial = w[3];
      }
      break;
    }
    case CKXM_QUADABCD: {
      nfree = 4;
      // A, B, C, D, AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD.
      double At = nz(v[1] + v[5] + v[8] + v[9] + v[11] + v[12] + v[13]);
      double Bt = nz(v[2] + v[5] + v[6] + v[9] + v[10] + v[12] + v[13]);
      double Ct = nz(v[3] + v[6] + v[7] + v[9] + v[10] + v[11] + v[13]);
      double Dt = nz(v[4] + v[7] + v[8] + v[10] + v[11] + v[12] + v[13]);
      double s2 = s * s, s3 = s2 * s;
      CKXbMCForIsotherm = true;
      CKXbMCABBExtControl = true;
      CKXSolverCalls++;
      CKXMassConservationQuadABCD(&w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7], &w[8], &w[9],
                                  &w[10], &w[11], &w[12], &w[13], At, Bt, Ct, Dt, s * KA[5],
                                  s * KA[6], s * KA[7], s * KA[8], s2 * KA[9], s2 * KA[10],
                                  s2 * KA[11], s2 * KA[12], s3 * KA[13]);
      CKXbMCABBExtControl = false;
      break;
    }
    case CKXM_CONFCHANGE: {
      double At = nz(v[1] + v[2]), K = KA[2];
      w[1] = At / (1 / K + 1);
      w[2] = At - w[1];
      break;
    }
    default:
      return;  // no instantaneous equilibrium for this model
  }
  int nsp = N < 15 ? N : 15;
  // The root searches stop within their tolerances (a warm start is kept when it balances a
  // total to 1e-6): the free form of each component takes what the complexes leave of its
  // total, so that the step keeps every local total, step after step.
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS && c <= 4; c++) {
    const int f = CKXFreeFormOf[c];
    if (!f || f > nsp) continue;
    double total = 0, bound = 0;
    for (int k = 1; k <= nsp; k++) {
      const double q = CKXSpeciesContentOfComponents[k][c];
      total += q * v[k];
      if (k != f) bound += q * w[k];
    }
    const double free = nz(total) - bound;
    if (free >= 0) w[f] = free;
  }
  if (record)
    for (int k = 1; k <= nsp; k++) flux[k][j] = w[k] - v[k];
  for (int k = 1; k <= nsp; k++) c[k][j] = (k <= nfree && w[k] < 0) ? 0 : w[k];
}

// --- Linearly implicit step of binary networks -------------------------------------------
//
// A + B + B, A + B + B + B and the triple complex couple reactions whose relaxation rates
// differ by orders of magnitude at the same point (ABC at hundreds per second beside AB at a fraction of one): the
// explicit step needs steps below the fastest relaxation time, and local equilibrium only holds
// where the slowest one is fast. Their points whose fastest reaction the explicit step cannot
// follow at the planned step take a Rosenbrock step in the reaction extents instead: stable at
// any step length, so the fast reaction stays at its moving equilibrium while the slow ones
// keep their second-order accuracy.

namespace {
constexpr int kImplicitSpecies = 6, kImplicitReactions = 4;
// ROS2: second order and L-stable for γ = 1 + 1/√2.
constexpr double kRosGamma = 1.7071067811865475;
constexpr double kImplicitRelTol = 2e-5;  // of each species, floored at 1e-3 of the point's sum
constexpr int kImplicitMaxDepth = 8;      // halvings of one step at most

struct ImplicitPath {
  const CKXBinaryReaction* r;
  int nr, ns;
  double o[kImplicitSpecies], slope[kImplicitSpecies];  // the transport: o + slope·τ
  double floor;  // absolute error floor
};

// Concentrations at time tau into the step with extents xi.
void PathState(const ImplicitPath& p, double tau, const double* xi, double* c) {
  for (int k = 0; k < p.ns; k++) c[k] = p.o[k] + p.slope[k] * tau;
  for (int q = 0; q < p.nr; q++) {
    c[p.r[q].x] -= xi[q];
    c[p.r[q].y] -= xi[q];
    c[p.r[q].z] += xi[q];
  }
}

// Solves the dense system a·x = b (n ≤ 4) by Gaussian elimination with partial pivoting;
// false where it is singular.
bool SolveSmall(double a[kImplicitReactions][kImplicitReactions], double* b, int n) {
  for (int col = 0; col < n; col++) {
    int piv = col;
    for (int row = col + 1; row < n; row++)
      if (std::fabs(a[row][col]) > std::fabs(a[piv][col])) piv = row;
    if (!(std::fabs(a[piv][col]) > 0)) return false;
    if (piv != col) {
      for (int k = 0; k < n; k++) std::swap(a[col][k], a[piv][k]);
      std::swap(b[col], b[piv]);
    }
    for (int row = col + 1; row < n; row++) {
      const double f = a[row][col] / a[col][col];
      for (int k = col; k < n; k++) a[row][k] -= f * a[col][k];
      b[row] -= f * b[col];
    }
  }
  for (int row = n - 1; row >= 0; row--) {
    for (int k = row + 1; k < n; k++) b[row] -= a[row][k] * b[k];
    b[row] /= a[row][row];
  }
  for (int k = 0; k < n; k++)
    if (!std::isfinite(b[k])) return false;
  return true;
}

// One ROS2 step of length h from (tau, xi) into xnew; false where its matrix is singular.
//   (I − γhA)·k1 = R(c0) + γh·Rt,  (I − γhA)·k2 = R(c1) − γh·Rt − 2·k1,
//   xnew = xi + h·(3k1 + k2)/2,  c1 the state at tau + h with xi + h·k1,
// A = ∂R/∂ξ the Jacobian in the extents and Rt = ∂R/∂τ the rates' drift under transport.
bool Ros2Step(const ImplicitPath& p, double tau, const double* xi, double h, double* xnew) {
  const int nr = p.nr;
  double c[kImplicitSpecies], R[kImplicitReactions], Rt[kImplicitReactions];
  double A[kImplicitReactions][kImplicitReactions];
  PathState(p, tau, xi, c);
  for (int q = 0; q < nr; q++) {
    const CKXBinaryReaction& e = p.r[q];
    const double cx = std::fmax(c[e.x], 0.0), cy = std::fmax(c[e.y], 0.0);
    R[q] = e.koff * (e.Ka * cx * cy - c[e.z]);
    // ∂R_q/∂c for c[x], c[y], c[z]; the extents move c by the stoichiometry.
    const double dx = e.koff * e.Ka * cy, dy = e.koff * e.Ka * cx, dz = -e.koff;
    Rt[q] = dx * p.slope[e.x] + dy * p.slope[e.y] + dz * p.slope[e.z];
    for (int s = 0; s < nr; s++) {
      const CKXBinaryReaction& f = p.r[s];
      auto nu = [&](int k) { return (k == f.z ? 1.0 : 0.0) - (k == f.x ? 1.0 : 0.0) - (k == f.y ? 1.0 : 0.0); };
      A[q][s] = dx * nu(e.x) + dy * nu(e.y) + dz * nu(e.z);
    }
  }
  double M[kImplicitReactions][kImplicitReactions], Mc[kImplicitReactions][kImplicitReactions];
  for (int q = 0; q < nr; q++)
    for (int s = 0; s < nr; s++) M[q][s] = (q == s ? 1.0 : 0.0) - kRosGamma * h * A[q][s];
  double k1[kImplicitReactions] = {}, k2[kImplicitReactions] = {}, x1[kImplicitReactions] = {};
  for (int q = 0; q < nr; q++) k1[q] = R[q] + kRosGamma * h * Rt[q];
  std::copy(&M[0][0], &M[0][0] + kImplicitReactions * kImplicitReactions, &Mc[0][0]);
  if (!SolveSmall(Mc, k1, nr)) return false;
  for (int q = 0; q < nr; q++) x1[q] = xi[q] + h * k1[q];
  PathState(p, tau + h, x1, c);
  for (int q = 0; q < nr; q++) {
    const CKXBinaryReaction& e = p.r[q];
    k2[q] = e.koff * (e.Ka * std::fmax(c[e.x], 0.0) * std::fmax(c[e.y], 0.0) - c[e.z]) -
            kRosGamma * h * Rt[q] - 2 * k1[q];
  }
  if (!SolveSmall(M, k2, nr)) return false;
  for (int q = 0; q < nr; q++) xnew[q] = xi[q] + h * (1.5 * k1[q] + 0.5 * k2[q]);
  return true;
}

// Advances (tau, xi) by h: one whole step against two half steps, the halves kept where they
// agree within the tolerance and leave every concentration non-negative; otherwise each half
// again, down to kImplicitMaxDepth halvings, where the step is shortened along its extents
// until no concentration is negative. Returns the substeps taken.
int ImplicitAdvance(const ImplicitPath& p, double tau, double* xi, double h, int depth) {
  double whole[kImplicitReactions], mid[kImplicitReactions], half[kImplicitReactions];
  bool ok = Ros2Step(p, tau, xi, h, whole) && Ros2Step(p, tau, xi, h / 2, mid) &&
            Ros2Step(p, tau + h / 2, mid, h / 2, half);
  double c[kImplicitSpecies], cw[kImplicitSpecies];
  if (ok) {
    PathState(p, tau + h, half, c);
    PathState(p, tau + h, whole, cw);
    for (int k = 0; k < p.ns && ok; k++) {
      const double tol = kImplicitRelTol * std::fmax(std::fabs(c[k]), p.floor);
      ok = c[k] >= -1e-7 * p.floor && std::fabs(c[k] - cw[k]) <= 3 * tol;
    }
  }
  if (ok) {
    std::copy(half, half + p.nr, xi);
    return 2;
  }
  if (depth < kImplicitMaxDepth) {
    int n = ImplicitAdvance(p, tau, xi, h / 2, depth + 1);
    return n + ImplicitAdvance(p, tau + h / 2, xi, h / 2, depth + 1);
  }
  // The shortest substep still fails: keep what of its change leaves every species
  // non-negative (the state at xi is, and the transport path between clipped ends is).
  double step[kImplicitReactions];
  if (!Ros2Step(p, tau, xi, h, step)) return 1;
  double c0[kImplicitSpecies];
  PathState(p, tau + h, xi, c0);
  PathState(p, tau + h, step, c);
  double f = 1;
  for (int k = 0; k < p.ns; k++)
    if (c[k] < 0 && c0[k] > c[k]) f = std::fmin(f, std::fmax(c0[k], 0.0) / (c0[k] - c[k]));
  for (int q = 0; q < p.nr; q++) xi[q] += f * (step[q] - xi[q]);
  return 1;
}
}  // namespace

int CKXImplicitReactionExtents(const CKXBinaryReaction* r, int nr, int ns, const double* start,
                               const double* target, double dt, double* xi) {
  ImplicitPath p{r, nr, ns, {}, {}, 0};
  double sum = 0;
  for (int k = 0; k < ns; k++) {
    const double o = std::fmax(start[k], 0.0), t = std::fmax(target[k], 0.0);
    p.o[k] = o;
    p.slope[k] = dt > 0 ? (t - o) / dt : 0;
    sum += std::fmax(o, t);
  }
  p.floor = 1e-3 * sum;
  for (int q = 0; q < nr; q++) xi[q] = 0;
  if (!(dt > 0) || !(sum > 0)) return 0;
  return ImplicitAdvance(p, 0, xi, dt, 0);
}

// The binary network of the model in scaled units (species from 0); 0 for models without one.
int CSedKinetix::ImplicitNetwork(CKXBinaryReaction* r) const {
  const double s = CKXSedReactConcScale;
  const double* k = CKXkoffvecSpecies;
  const double* KD = CKXKDvecspecies;
  switch (CKXmodel) {
    case CKXM_HETABC2SITE:
      // A + B ⇌ AB, AB + B ⇌ ABB.
      r[0] = {0, 1, 2, k[3], s / KD[3]};
      r[1] = {2, 1, 3, k[4], s / KD[4]};
      return 2;
    case CKXM_HETABTRIMER:
      // A + B ⇌ AB, AB + B ⇌ ABB, ABB + B ⇌ ABBB.
      r[0] = {0, 1, 2, k[3], s / KD[3]};
      r[1] = {2, 1, 3, k[4], s / KD[4]};
      r[2] = {3, 1, 4, k[5], s / KD[5]};
      return 3;
    case CKXM_HETABCTRIPLE:
      // A + B ⇌ AB, A + C ⇌ AC, AC + B ⇌ ABC, AB + C ⇌ ABC.
      r[0] = {0, 1, 3, k[4], s / KD[4]};
      r[1] = {0, 2, 4, k[5], s / KD[5]};
      r[2] = {4, 1, 5, k[6], KD[5] * s / KD[6]};
      r[3] = {3, 2, 5, k[7], KD[4] * s / KD[6]};
      return 4;
    default: return 0;
  }
}

bool CSedKinetix::ReactImplicitPoint(int j, double** C, double** flux, double dt) {
  CKXBinaryReaction r[kImplicitReactions];
  const int nr = ImplicitNetwork(r);
  if (nr == 0) return false;
  for (int q = 0; q < nr; q++)
    if (!(r[q].Ka > 0) || !std::isfinite(r[q].Ka) || !(r[q].koff >= 0)) return false;
  const int ns = CKXNSEDREACTSPECIES;
  if (ns > kImplicitSpecies) return false;
  double o[kImplicitSpecies] = {}, t[kImplicitSpecies] = {}, xi[kImplicitReactions] = {};
  // The step starts from the profile the last step left and moves with the transport to the
  // profile C, the transport of this step (without the reference, o = t: the reaction alone).
  for (int k = 0; k < ns; k++) {
    t[k] = C[k + 1][j];
    o[k] = CKXbREACTCENTERED ? CKXOldFreeReactMolar[k + 1][j] : t[k];
  }
  CKXnImplicitSubsteps += CKXImplicitReactionExtents(r, nr, ns, o, t, dt, xi);
  for (int k = 1; k <= ns; k++) flux[k][j] = 0;
  for (int q = 0; q < nr; q++) {
    flux[r[q].x + 1][j] -= xi[q];
    flux[r[q].y + 1][j] -= xi[q];
    flux[r[q].z + 1][j] += xi[q];
  }
  return true;
}
