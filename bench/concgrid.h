// The grid of total concentrations the speciation benchmarks solve over: 1000 (A, B) pairs,
// each total log-spaced on 1e-8 … 1e-4 M (40 × 25).
#pragma once

#include <cmath>
#include <utility>
#include <vector>

inline std::vector<std::pair<double, double>> TotalConcentrationGrid() {
  std::vector<std::pair<double, double>> g;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 25; ++j)
      g.emplace_back(1e-8 * std::pow(1e4, i / 39.0), 1e-8 * std::pow(1e4, j / 24.0));
  return g;
}
