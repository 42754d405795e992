// Effective extinction coefficients of the multi-signal model and the D-norm of the
// chromophore spectra.
#include <cmath>
#include <cstdio>
#include <string>

#include "distributions/distribstate.h"
#include "kit/polint.h"
#include "multisignal/mwlcalc.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"

// Turns the entered extinctions into one value per signal and judges how well the chromophore
// spectra can be told apart. Entries given as chromophore multiples are expanded through
// MultiWLChromoExt: 2 and 1 copies of chromophores with 5000 and 1000 at a signal make 11000.
// MakeRealWLExt has to run again after the entries or that table change, since it stores its
// results. MultiWLDNormOf and MWLCondition read the table directly, and ConditionSentences words
// figures of the kind MWLCondition returns.
void MakeRealWLExt() {
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) {
    if (MCDSpecExistArray[k] != 1) continue;
    // Species 1 can be excepted from the multiples setting; its entries are then taken as plain
    // extinctions per signal.
    const bool multiples = bExtInChromMultiplesDisc[k] && !(k == 1 && bExtInChromMultiplesDiscExcept1);
    for (int w = 1; w <= 3; ++w) {
      if (!multiples) {
        RealMultiWLExtDisc[k][w] = MultiWLExtDisc[k][w];
        continue;
      }
      double e = 0;
      for (int c = 1; c <= 3; ++c) e += MultiWLExtDisc[k][c] * MultiWLChromoExt[c][w];
      RealMultiWLExtDisc[k][w] = static_cast<float>(e);
    }
  }
  float(*entered[])[4] = {MultiWLExtCont1, MultiWLExtCont2, MultiWLExtCont3};
  float(*real[])[4] = {RealMultiWLExtCont1, RealMultiWLExtCont2, RealMultiWLExtCont3};
  for (int s = 0; s < 3; ++s)
    for (int i = 1; i <= 3; ++i)
      for (int w = 1; w <= 3; ++w) {
        if (!bExtInChromophoreMultiples) {
          real[s][i][w] = entered[s][i][w];
          continue;
        }
        double e = 0;
        for (int c = 1; c <= 3; ++c) e += entered[s][i][c] * MultiWLChromoExt[c][w];
        real[s][i][w] = static_cast<float>(e);
      }
}

// Divides the determinant of the n spectra by the product of their lengths, giving 1 for
// orthogonal spectra and 0 for dependent ones. Spectra (1, 0) and (1, 1) have determinant 1 and
// lengths 1 and 1.414, hence 0.71. A spectrum of zeros returns 0 before the division.
double MultiWLDNormOf(int n) {
  if (n == 1) return 1.0;
  if (n != 2 && n != 3) return 0.0;
  const auto& E = MultiWLChromoExt;
  double norms = 1;
  for (int c = 1; c <= n; ++c) {
    double s = 0;
    for (int w = 1; w <= n; ++w) s += double(E[c][w]) * E[c][w];
    if (s == 0) return 0.0;
    norms *= std::sqrt(s);
  }
  double det;
  if (n == 2) {
    det = double(E[1][1]) * E[2][2] - double(E[1][2]) * E[2][1];
  } else {
    det = E[1][1] * (double(E[2][2]) * E[3][3] - double(E[2][3]) * E[3][2]) -
          E[1][2] * (double(E[2][1]) * E[3][3] - double(E[2][3]) * E[3][1]) +
          E[1][3] * (double(E[2][1]) * E[3][2] - double(E[2][2]) * E[3][1]);
  }
  return std::fabs(det) / norms;
}

MWLConditionResult MWLCondition(int n, int nscans, double dt, double rpm, double meniscus, double s) {
  MWLConditionResult r;
  if (n < 2 || n > 3) return r;
  const double omega = rpm * 2 * M_PI / 60;
  const double k = s * omega * omega * 1e-13;
  double a[4][4] = {}, v[4][4] = {};
  double* arow[4] = {nullptr, a[1], a[2], a[3]};
  double* vrow[4] = {nullptr, v[1], v[2], v[3]};
  // Builds the products of every pair of spectra; the eigenvalues of this symmetric matrix show
  // how independent the spectra are.
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q)
      for (int w = 1; w <= n; ++w) a[p][q] += double(MultiWLChromoExt[p][w]) * MultiWLChromoExt[q][w];
  int nrot = 0;
  djacobi(arow, n, r.eigen, vrow, &nrot);
  deigsrt(r.eigen, vrow, n);
  // Relies on the descending sort: the largest eigenvalue over the smallest. A smallest one of 0
  // or below leaves kappa at 0, which ConditionSentences words as indistinguishable.
  r.kappa = r.eigen[n] > 0 ? r.eigen[1] / r.eigen[n] : 0.0;
  // Each scan counts the points between the boundary, moved out to rb by time t, and kMWLRmax,
  // scaled down by the dilution exp(-2kt). A scan whose boundary has passed kMWLRmax adds nothing.
  for (int i = 1; i <= nscans; ++i) {
    const double t = i * dt;
    const double rb = meniscus * std::exp(k * t);
    if (rb < kMWLRmax) r.neff += std::exp(-2 * k * t) * (kMWLRmax - rb) / kMWLDeltaR;
  }
  // The value -1 marks that no scan contributed; ConditionSentences prints the error line for
  // positive values only.
  r.error = r.neff > 0 ? 0.01 * r.kappa / std::sqrt(r.neff) : -1.0;
  return r;
}

std::string ConditionSentences(const char* things, int n, double kappa, double neff, double error,
                               const double* eigen) {
  std::string text;
  char buf[300];
  if (kappa > 0) {
    std::snprintf(buf, sizeof buf, "%d %s distinguishable with condition number = %.3e\n", n, things, kappa);
    text += buf;
    if (error > 0) {
      std::snprintf(buf, sizeof buf,
                    " with %d effective data points, a 1%% relative error of data acquisition will propagate "
                    "to a relative error in component concentrations of:  %.2f %%\n",
                    static_cast<int>(std::floor(neff)), 100 * error);
      text += buf;
    }
    text += "eigenvalues:";
  } else {
    std::snprintf(buf, sizeof buf, "%d %s indistinguishable!!!\n eigenvalues:", n, things);
    text += buf;
  }
  for (int i = 1; i <= n; ++i) {
    std::snprintf(buf, sizeof buf, i < n ? " %.3e |" : " %.3e \n", eigen[i]);
    text += buf;
  }
  return text;
}
