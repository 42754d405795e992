// The step of the Lawson-Hanson active-set method shared by the float and double NNLS
// solvers: move x toward the trial solution z as far as feasibility allows, then free the
// passive indices that reached zero. Arrays are 1-based over 1..n.
#pragma once

#include <cmath>

template <typename T>
void NNLSStepTowardTrial(int n, int* passive, T* x, const T* z) {
  bool have = false;
  T alpha = 0;
  for (int i = 1; i <= n; ++i) {
    if (!passive[i] || z[i] > 0) continue;
    T den = x[i] - z[i];
    T ratio = den > 0 ? x[i] / den : T(0);  // x_i = z_i = 0: already at the bound
    if (!have || ratio < alpha) {
      alpha = ratio;
      have = true;
    }
  }
  for (int i = 1; i <= n; ++i) x[i] += alpha * (z[i] - x[i]);
  for (int i = 1; i <= n; ++i)
    if (passive[i] && std::fabs(x[i]) < T(1e-8)) {
      passive[i] = 0;
      x[i] = 0;
    }
  for (int i = 1; i <= n; ++i)
    if (x[i] < 0) {
      x[i] = 0;
      passive[i] = 0;
    }
}
