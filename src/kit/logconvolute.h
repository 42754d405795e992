// Radial-resolution blur of an absorbance scan: a Gaussian average of the transmitted light
// 10^(−A) within ±2σ of each point (σ = full width at half maximum / 2.355), turned back into
// absorbance. Points with A ≥ 100 keep their value. Arrays are 1-based; `work` holds n + 1.
#pragma once

#include <cmath>

template <class T>
void LogConvoluteProfile(int n, double width, const T* r, T* A, T* work) {
  double sigma = width * 0.42462845010615713;
  for (int i = 1; i <= n; i++) work[i] = A[i];
  for (int i = 1; i <= n; i++) {
    if (!(work[i] < 100)) continue;
    double wsum = 0, tsum = 0;
    for (int j = i; j >= 1 && !(r[j] < r[i] - 2 * sigma); j--) {
      double w = std::exp(-(r[j] - r[i]) * (r[j] - r[i]) / (sigma * sigma));
      wsum += w;
      tsum += w * std::pow(10.0, -(double)work[j]);
    }
    for (int j = i + 1; j <= n && !(r[j] > r[i] + 2 * sigma); j++) {
      double w = std::exp(-(r[j] - r[i]) * (r[j] - r[i]) / (sigma * sigma));
      wsum += w;
      tsum += w * std::pow(10.0, -(double)work[j]);
    }
    A[i] = (wsum > 0 && tsum > 0) ? (T)(-std::log10(tsum / wsum)) : work[i];
  }
}
