// Matrices of a Lamm step with s and D given per node (equidistant grid): the mass matrix B
// and the element integrals A1, A2 for the seven node combinations of a row, and Φ assembled
// from them and the local s and D. Shared by the concentration-dependent evolution of the main
// species and the second sedimenting component.
#pragma once

namespace cllocal {

// Node pairs (j, i) of the seven A1 and A2 entries of row k, as offsets from k:
// (k−1, k−1), (k, k−1), (k−1, k), (k, k), (k+1, k), (k, k+1), (k+1, k+1).
constexpr int kJ[7] = {-1, 0, -1, 0, 1, 0, 1};
constexpr int kI[7] = {-1, -1, 0, 0, 0, 1, 1};

// Rows 1..n of B (bkj(k, j)), A1 (a1kji(k, j, i)) and A2 (a2kji(k, j, i) × a2factor).
template <class FB, class FA1, class FA2>
void BuildBands(int n, double a2factor, FB bkj, FA1 a1kji, FA2 a2kji, double* bsub,
                double* bdiag, double* bup, double* const a1[7], double* const a2[7]) {
  for (int k = 1; k <= n; k++) {
    bsub[k] = k > 1 ? bkj(k, k - 1) : 0;
    bdiag[k] = bkj(k, k);
    bup[k] = k < n ? bkj(k, k + 1) : 0;
    for (int e = 0; e < 7; e++) {
      a1[e][k] = a1kji(k, k + kJ[e], k + kI[e]);
      a2[e][k] = a2kji(k, k + kJ[e], k + kI[e]) * a2factor;
    }
  }
}

// Φ_kj = Σ_i (−D_i A1(k, j, i) + s_i A2(k, j, i)); no entry left of row 1 or right of row n.
inline void PhiFromLocal(int n, const double* s, const double* D, double* const a1[7],
                         double* const a2[7], double* phisub, double* phidiag, double* phiup) {
  for (int k = 1; k <= n; k++) {
    double sm = k > 1 ? s[k - 1] : 0, Dm = k > 1 ? D[k - 1] : 0;
    double sp = k < n ? s[k + 1] : 0, Dp = k < n ? D[k + 1] : 0;
    phisub[k] = k > 1 ? -(Dm * a1[0][k] + D[k] * a1[2][k]) + (sm * a2[0][k] + s[k] * a2[2][k]) : 0;
    phidiag[k] = -(Dm * a1[1][k] + D[k] * a1[3][k] + Dp * a1[5][k]) +
                 (sm * a2[1][k] + s[k] * a2[3][k] + sp * a2[5][k]);
    phiup[k] = k < n ? -(D[k] * a1[4][k] + Dp * a1[6][k]) + (s[k] * a2[4][k] + sp * a2[6][k]) : 0;
  }
}

// Left B − dt/2·Φ and right B + dt/2·Φ of a Crank-Nicolson step, rows 1..n.
inline void CrankNicolsonBands(int n, double dt, const double* bsub, const double* bdiag,
                               const double* bup, const double* phisub, const double* phidiag,
                               const double* phiup, double* lsub, double* ldiag, double* lup,
                               double* rsub, double* rdiag, double* rup) {
  double h = 0.5 * dt;
  for (int k = 1; k <= n; k++) {
    lsub[k] = bsub[k] - h * phisub[k];
    ldiag[k] = bdiag[k] - h * phidiag[k];
    lup[k] = bup[k] - h * phiup[k];
    rsub[k] = bsub[k] + h * phisub[k];
    rdiag[k] = bdiag[k] + h * phidiag[k];
    rup[k] = bup[k] + h * phiup[k];
  }
}

}  // namespace cllocal
