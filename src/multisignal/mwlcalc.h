// The condition calculator of the multi-signal mode: how well n chromophores (rows of the
// chromophore table over n signals) can be told apart in a planned velocity run.
#pragma once

#include <string>

struct MWLConditionResult {
  double eigen[4] = {};  // eigenvalues of the spectral Gram matrix [1..n], descending
  double kappa = 0;      // λ1/λn, 0 when λn ≤ 0
  double neff = 0;       // effective number of data points
  double error = -1;     // relative concentration error for a 1 % data error, −1 without points
};

constexpr double kMWLRmax = 7.15;   // outer radius of the solution column (cm)
constexpr double kMWLDeltaR = 0.002;  // radial data spacing (cm)

MWLConditionResult MWLCondition(int n, int nscans, double dt, double rpm, double meniscus, double s);

// The calculators' sentences on n components ("chromophores", "fluorophores"): distinguishable
// with the condition number (and the propagated error when error > 0) or not, then the
// eigenvalues eigen[1..n].
std::string ConditionSentences(const char* things, int n, double kappa, double neff, double error,
                               const double* eigen);
