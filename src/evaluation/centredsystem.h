// The normal equations of the concentration unknowns that every algebraic step builds: over the
// points r of each scan k's window, b_j = Σ Δa·ΔF_j and A_jl = Σ ΔF_j·ΔF_l with the data and the
// component signals centred as the step requires. Sums in double, the system stored as float
// (A symmetric, both triangles) for SolveConcentrationSystem.
#pragma once

#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"

// window(k, &L, &R) sets scan k's point range; da(k, r) is the centred datum and
// dF(j, k, r) the centred signal of unknown j (component compindx[j]). With a null `a` only b
// is built (the matrix of a cached system stays). bshift[j], when given, is subtracted from
// b_j before it is stored.
template <class Window, class Data, class Signal>
void BuildCentredSystem(const CExperiment& e, Window window, Data da, Signal dF, float** a,
                        float* b, const double* bshift = nullptr) {
  const int n = ncomps;
  double A[5][5] = {}, B[5] = {};
  for (int k = 1; k <= e.NFILES; ++k) {
    int L, R;
    window(k, &L, &R);
    for (int r = L; r <= R; ++r) {
      double d[5];
      const double y = da(k, r);
      for (int j = 1; j <= n; ++j) d[j] = dF(j, k, r);
      for (int j = 1; j <= n; ++j) {
        B[j] += y * d[j];
        if (a)
          for (int l = 1; l <= j; ++l) A[j][l] += d[j] * d[l];
      }
    }
  }
  for (int j = 1; j <= n; ++j) {
    b[j] = static_cast<float>(bshift ? B[j] - bshift[j] : B[j]);
    if (a)
      for (int l = 1; l <= j; ++l) a[j][l] = a[l][j] = static_cast<float>(A[j][l]);
  }
}
