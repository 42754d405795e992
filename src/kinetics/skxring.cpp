// Speciation of the four-component ring A, B, C, D with its dimers AB, BC, CD, DA, trimers
// ABC, BCD, CDA, DAB and the closed ring ABCD.
//
// With u_i = ln(free concentration of component i), the equilibrium minimises the convex
//   G(u) = Σ_s K_s exp(n_s·u) − Σ_i T_i u_i
// (s over all species, n_s the composition of species s, K = 1 for the free forms): its
// gradient is the mass-balance residual and its Hessian Σ_s n_s n_sᵀ c_s is positive definite.
// Newton steps with a backtracking line search on G therefore converge from any start, and
// quadratically near the solution; a warm start from the neighbouring grid point usually needs
// two or three steps.
#include <cmath>

#include "kinetics/sedkinetix.h"

namespace {
constexpr int kSpecies = 13;
// Composition (A, B, C, D) of the species in the model's order.
constexpr int kComp[kSpecies + 1][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                        {0, 0, 0, 1}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1},
                                        {1, 0, 0, 1}, {1, 1, 1, 0}, {0, 1, 1, 1}, {1, 0, 1, 1},
                                        {1, 1, 0, 1}, {1, 1, 1, 1}};

// Solves the m × m symmetric positive definite system H x = r by Cholesky; false when H is
// not positive definite.
bool Cholesky(double H[4][4], const double* r, double* x, int m) {
  double L[4][4] = {};
  for (int i = 0; i < m; i++) {
    for (int j = 0; j <= i; j++) {
      double sum = H[i][j];
      for (int k = 0; k < j; k++) sum -= L[i][k] * L[j][k];
      if (i == j) {
        if (!(sum > 0)) return false;
        L[i][i] = std::sqrt(sum);
      } else {
        L[i][j] = sum / L[j][j];
      }
    }
  }
  double y[4];
  for (int i = 0; i < m; i++) {
    double sum = r[i];
    for (int k = 0; k < i; k++) sum -= L[i][k] * y[k];
    y[i] = sum / L[i][i];
  }
  for (int i = m - 1; i >= 0; i--) {
    double sum = y[i];
    for (int k = i + 1; k < m; k++) sum -= L[k][i] * x[k];
    x[i] = sum / L[i][i];
  }
  return true;
}
}  // namespace

bool CSedKinetix::CKXMassConservationQuadABCD(
    double* cmolarfreeA, double* cmolarfreeB, double* cmolarfreeC, double* cmolarfreeD,
    double* cmolarAB, double* cmolarBC, double* cmolarCD, double* cmolarDA, double* cmolarABC,
    double* cmolarBCD, double* cmolarCDA, double* cmolarDAB, double* cmolarABCD, double catot,
    double cbtot, double cctot, double cdtot, double totKAB, double totKBC, double totKCD,
    double totKDA, double totKABC, double totKBCD, double totKCDA, double totKDAB,
    double totKABCD) {
  double* out[kSpecies + 1] = {nullptr,   cmolarfreeA, cmolarfreeB, cmolarfreeC, cmolarfreeD,
                               cmolarAB,  cmolarBC,    cmolarCD,    cmolarDA,    cmolarABC,
                               cmolarBCD, cmolarCDA,   cmolarDAB,   cmolarABCD};
  const double K[kSpecies + 1] = {0, 1, 1, 1, 1, totKAB, totKBC, totKCD, totKDA,
                                  totKABC, totKBCD, totKCDA, totKDAB, totKABCD};
  const double T[4] = {catot > 0 ? catot : 0, cbtot > 0 ? cbtot : 0, cctot > 0 ? cctot : 0,
                       cdtot > 0 ? cdtot : 0};

  // Components without material take no part; species that contain one are absent.
  int act[4], m = 0;
  for (int i = 0; i < 4; i++)
    if (T[i] > 0) act[m++] = i;
  bool present[kSpecies + 1];
  for (int s = 1; s <= kSpecies; s++) {
    present[s] = K[s] > 0;
    for (int i = 0; i < 4; i++)
      if (kComp[s][i] && !(T[i] > 0)) present[s] = false;
    *out[s] = 0;
  }
  if (m == 0) return true;

  // Start: the warm start when it is usable, else each component free but for the binding to
  // the others at their totals.
  double u[4] = {0, 0, 0, 0};
  for (int q = 0; q < m; q++) {
    int i = act[q];
    double guess = CKXQuadInitial[i + 1];
    if (!(CKXbMCABBExtControl && guess > 0 && guess <= T[i])) {
      double bound = 0;
      for (int s = 5; s <= kSpecies; s++) {
        if (!present[s] || !kComp[s][i]) continue;
        double p = K[s];
        for (int j = 0; j < 4; j++)
          if (j != i && kComp[s][j]) p *= T[j];
        bound += p;
      }
      guess = T[i] / (1 + bound);
    }
    u[i] = std::log(guess);
  }

  double c[kSpecies + 1];
  auto evaluate = [&](const double* uu, double* cc) {
    double G = 0;
    for (int s = 1; s <= kSpecies; s++) {
      cc[s] = 0;
      if (!present[s]) continue;
      double e = std::log(K[s]);
      for (int i = 0; i < 4; i++)
        if (kComp[s][i]) e += uu[i];
      cc[s] = std::exp(e);
      G += cc[s];
    }
    for (int q = 0; q < m; q++) G -= T[act[q]] * uu[act[q]];
    CKXImbalanceEvaluations++;
    return G;
  };

  // Largest mass-balance residual relative to its total. Near the solution G changes by less
  // than its own rounding, so a step that shrinks the residuals is taken as well.
  auto residual = [&](const double* cc) {
    double r = 0;
    for (int q = 0; q < m; q++) {
      int i = act[q];
      double sum = -T[i];
      for (int s = 1; s <= kSpecies; s++)
        if (present[s] && kComp[s][i]) sum += cc[s];
      r = std::fmax(r, std::fabs(sum) / T[i]);
    }
    return r;
  };

  double G = evaluate(u, c);
  bool converged = false;
  for (int iter = 0; iter < 200 && !converged; iter++) {
    double g[4], H[4][4];
    for (int p = 0; p < m; p++) {
      int i = act[p];
      g[p] = -T[i];
      for (int q = 0; q < m; q++) H[p][q] = 0;
      for (int s = 1; s <= kSpecies; s++) {
        if (!present[s] || !kComp[s][i]) continue;
        g[p] += c[s];
        for (int q = 0; q < m; q++)
          if (kComp[s][act[q]]) H[p][q] += c[s];
      }
    }
    converged = true;
    for (int p = 0; p < m; p++)
      if (std::fabs(g[p]) > 1e-12 * T[act[p]]) converged = false;
    if (converged) break;
    double rhs[4], step[4];
    for (int p = 0; p < m; p++) rhs[p] = -g[p];
    if (!Cholesky(H, rhs, step, m)) break;
    // Steps of more than a factor e² in a free concentration are shortened as a whole.
    double big = 0;
    for (int p = 0; p < m; p++) big = std::fmax(big, std::fabs(step[p]));
    double scale = big > 2 ? 2 / big : 1;
    double slope = 0;
    for (int p = 0; p < m; p++) slope += g[p] * step[p] * scale;
    double lambda = scale, trial[4], ct[kSpecies + 1], Gt = G;
    bool accepted = false;
    for (int k = 0; k < 40 && !accepted; k++) {
      for (int i = 0; i < 4; i++) trial[i] = u[i];
      for (int p = 0; p < m; p++) trial[act[p]] = u[act[p]] + lambda * step[p];
      Gt = evaluate(trial, ct);
      accepted = Gt <= G + 1e-4 * (lambda / scale) * slope || residual(ct) < 0.5 * residual(c);
      if (!accepted) lambda /= 2;
    }
    if (!accepted) {
      // No decrease left at double precision: the residual is as small as it gets.
      converged = true;
      for (int p = 0; p < m; p++)
        if (std::fabs(g[p]) > 1e-9 * T[act[p]]) converged = false;
      break;
    }
    for (int i = 0; i < 4; i++) u[i] = trial[i];
    for (int s = 1; s <= kSpecies; s++) c[s] = ct[s];
    G = Gt;
  }

  for (int s = 1; s <= kSpecies; s++) *out[s] = c[s];
  for (int i = 0; i < 4; i++) CKXQuadInitial[i + 1] = c[i + 1];
  return converged;
}
