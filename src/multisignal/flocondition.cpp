// The fluorescence condition calculator's numbers: time weights of the scans (the square of the
// radial dilution times the number of plateau points), the condition number of the weighted Gram
// matrix of the fluorophores' signal courses, the effective number of data points and the
// smallest starting signal that keeps each pair apart.
#include <cmath>
#include <cstdio>

#include "multisignal/flocalc.h"
#include "multisignal/fluorophore.h"
#include "multisignal/mwlcalc.h"

FloConditionResult FloCondition(CAllFluorophores& set, const std::vector<float>& times, double rpm,
                                double meniscus, double s) {
  FloConditionResult r;
  r.nflo = set.GetNFLOs();
  const int N = static_cast<int>(times.size()) - 1;
  const int F = r.nflo;
  if (F < 2 || N < 1) return r;
  const double omega = rpm * 2 * M_PI / 60;
  const double k = s * omega * omega * 1e-13;
  r.weights.assign(N + 1, 0.0f);
  std::vector<double> plateau(N + 1, 0.0);  // (rmax − r_b)/Δr, 0 past the column
  for (int i = 1; i <= N; ++i) {
    const double rb = meniscus * std::exp(k * times[i]);
    if (rb < kFloRmax) {
      plateau[i] = (kFloRmax - rb) / kFloDeltaR;
      r.weights[i] = static_cast<float>(std::exp(-4 * k * times[i]) * plateau[i]);
    }
  }
  r.eigen.assign(F + 1, 0.0f);
  r.signals.assign(F + 1, std::vector<float>(N + 1, 0.0f));
  r.gram.assign(F + 1, std::vector<float>(F + 1, 0.0f));
  std::vector<float*> srows(F + 1, nullptr), grows(F + 1, nullptr);
  for (int f = 1; f <= F; ++f) {
    srows[f] = r.signals[f].data();
    grows[f] = r.gram[f].data();
  }
  r.kappa = set.CalculateConditionNumber(N, times.data(), r.weights.data(), r.eigen.data(), srows.data(),
                                         grows.data());
  for (int i = 1; i <= N; ++i) {
    if (plateau[i] <= 0) continue;
    // Mean signal relative to the first scan; a fluorophore without signal at the first scan
    // adds nothing (its ratio does not exist).
    double a = 0;
    for (int f = 1; f <= F; ++f)
      if (r.signals[f][1] > 0) a += static_cast<double>(r.signals[f][i]) / r.signals[f][1];
    a /= F;
    r.neff += std::exp(-2 * k * times[i]) * a * plateau[i];
  }
  r.error = r.neff > 0 ? 0.01 * r.kappa / std::sqrt(r.neff) : -1.0;
  return r;
}

std::string FloConditionReport(const FloConditionResult& r, double noise) {
  const int F = r.nflo;
  std::string text;
  char buf[300];
  std::vector<double> eigen(F + 1, 0.0);
  for (int f = 1; f <= F && f < static_cast<int>(r.eigen.size()); ++f) eigen[f] = r.eigen[f];
  text += ConditionSentences("fluorophores", F, r.kappa, r.neff, r.error, eigen.data());
  if (r.neff > 0) {
    const auto& A = r.gram;
    for (int a = 1; a <= F; ++a) {
      std::snprintf(buf, sizeof buf, "minimal (starting) signal of component %d to be distinguishable\n", a);
      text += buf;
      for (int b = 1; b <= F; ++b) {
        if (b == a) continue;
        const double det = static_cast<double>(A[b][b]) * A[a][a] - static_cast<double>(A[b][a]) * A[b][a];
        if (det > 0)
          std::snprintf(buf, sizeof buf, "\t\tfrom component %d:  %.3e\n", b,
                        noise * std::sqrt(r.neff * A[b][b] / det));
        else  // equal courses: no signal is large enough
          std::snprintf(buf, sizeof buf, "\t\tfrom component %d:  indistinguishable\n", b);
        text += buf;
      }
    }
  }
  return text;
}
