// Chemical equilibrium of a reacting-system run: the start from the equilibrium composition
// at the loading concentrations, and the local equilibrium of every complex with the current
// concentrations of its parts that the rate laws relax towards.
#include <cmath>

#include "kinetics/sedkinetix.h"
#include "models/massaction.h"

namespace {
// The slower relaxation rate (1/s) of A + B ⇌ AB and AB + B ⇌ ABB at the speciation w (A, B,
// AB, ABB from index 1), each linearised as koff·(1 + c·Σ 1/x over its parts).
double ABBRelaxationAtLoading(const double* w, const double* koff) {
  auto rate = [](double k, double c, double x, double y) {
    double g = 1;
    if (x > 0) g += c / x;
    if (y > 0) g += c / y;
    return k * g;
  };
  return std::fmin(rate(koff[3], w[3], w[1], w[2]), rate(koff[4], w[4], w[3], w[2]));
}
// Above this relaxation rate (1/s) at the loading a run of A + B + B takes the instantaneous
// equilibrium.
constexpr double kABBInstantRate = 3;
// The fastest off-rate (1/s) a finite-rate run of the multi-step hetero models follows. A
// reaction at 1e5/s relaxes within 10 µs, a hundred-thousandth of the shortest step a run
// resolves (the profiles move by a grid cell in seconds), and runs as at any faster rate: the
// scans at 1e5/s and at 1e299/s (a ratio of off-rates of 1e300 to a slow first step) agree to
// rounding of the signal. The implicit step's substeps grow with the rate beyond it (and at
// 1e299/s it halves every step to its limit, a run of minutes that ends in the
// discretisation error), so a faster one runs at this one.
constexpr double kFastestFollowedOffRate = 1e5;
}  // namespace

bool CSedKinetix::CKXInitializeSedReactToEq() {
  const double* tot = CKXSedReactIniConcsTot;
  const double* kf = CKXkoffvecSpecies;
  double* KA = CKXKAvecspecies;
  const double* KD = CKXKDvecspecies;
  double* out = CKXSedReactIniMolarconcs;

  switch (CKXmodel) {
    case CKXM_HOMONASSOC:
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER:
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOMMERNMER:
    case CKXM_MONOTETRAOCTAMER: CKXbSedReactInstantEq = false; break;
    case CKXM_CONFCHANGE: CKXbSedReactInstantEq = kf[2] > 0.1; break;
    default: break;
  }

  double sum = 0;
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++) sum += tot[c];
  CKXSedReactConcScale = sum / CKXNSEDREACTCOMPONENTS;
  const double s = CKXSedReactConcScale;
  if (!(s > 0)) return false;
  double t12 = tot[1] > tot[2] ? tot[1] : tot[2];
  if (CKXNSEDREACTCOMPONENTS < 2) t12 = tot[1];
  CKXMinTestCon = CKXMINTESTCONFACT * t12 / s;

  auto inv = [&](int from, int to) {
    for (int k = from; k <= to; k++) KA[k] = 1 / KD[k];
  };
  CKXbMCForIsotherm = true;
  CKXbMCABBExtControl = false;
  CKXbMCTernABCExtControl = false;
  switch (CKXmodel) {
    case CKXM_HETABC:
      inv(3, 3);
      SpeciateABC(&out[1], &out[2], &out[3], tot[1], tot[2], KA[3]);
      CKXbSedReactInstantEq = kf[3] > 0.1;
      break;
    case CKXM_HETABC2SITE:
      inv(3, 4);
      SpeciateABB(out, tot[1], tot[2], KA[3], KA[4]);
      // Instantaneous only where the finite-rate run gives the same scans: beyond 0.1/s, and
      // where both reactions relax at the loading faster than kABBInstantRate. At log K 6 and
      // µM loadings (relaxation about 4.5·koff) the reactions at 0.1/s still lag by chi-square
      // 1 at 5e-3 noise, where the switch made a step in a fit's chi-square; at 0.7/s by 0.01.
      // Tight binding relaxes far faster and keeps its switch at 0.1/s.
      CKXbSedReactInstantEq = kf[3] > 0.1 && kf[4] > 0.1 && ABBRelaxationAtLoading(out, kf) > kABBInstantRate;
      break;
    case CKXM_HETAABC2SITE:
      inv(3, 6);
      SpeciateAABC2Site(out, tot[1], tot[2], KA[3], KA[4], KA[5], KA[6]);
      CKXbSedReactInstantEq = true;
      break;
    case CKXM_HETABTRIMER:
      inv(3, 5);
      SpeciateABTrimer(out, tot[1], tot[2], KA[3], KA[4], KA[5]);
      CKXbSedReactInstantEq = kf[3] > 0.1 && kf[4] > 0.1 && kf[5] > 0.1;
      break;
    case CKXM_HETABCTRIPLE:
      inv(4, 6);
      SpeciateTernABC(out, tot[1], tot[2], tot[3], KA[4], KA[5], KA[6]);
      CKXbSedReactInstantEq = kf[4] > 0.1 && kf[5] > 0.1 && kf[6] > 0.1;
      break;
    case CKXM_HETABBCTRIPLE:
      inv(4, 10);
      SpeciateTernABBC(out, tot[1], tot[2], tot[3], &KA[4]);
      CKXbSedReactInstantEq = true;
      break;
    case CKXM_HETABBCCTRIPLE:
      inv(4, 12);
      SpeciateTernABBCC(out, tot[1], tot[2], tot[3], &KA[4]);
      CKXbSedReactInstantEq = true;
      break;
    case CKXM_QUADABCD:
      // The ring equilibrates instantaneously, like the other multi-site models.
      inv(5, 13);
      for (int k = 0; k < 5; k++) CKXQuadInitial[k] = 0;
      CKXMassConservationQuadABCD(&out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7],
                                  &out[8], &out[9], &out[10], &out[11], &out[12], &out[13], tot[1],
                                  tot[2], tot[3], tot[4], KA[5], KA[6], KA[7], KA[8], KA[9],
                                  KA[10], KA[11], KA[12], KA[13]);
      CKXbSedReactInstantEq = true;
      break;
    case CKXM_CONFCHANGE: {
      double K = KA[2];
      out[1] = tot[1] * (1 / (1 / K + 1));
      out[2] = tot[1] - out[1];
      break;
    }
    case CKXM_HOMONASSOC:
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER:
      CKXSelfAssStoich1 = CKXSpeciesContentOfComponents[2][1];
      SpeciateAAn(&out[1], &out[2], tot[1], KA[2], CKXSelfAssStoich1);
      break;
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOMMERNMER:
    case CKXM_MONOTETRAOCTAMER:
      CKXSelfAssStoich1 = CKXSpeciesContentOfComponents[2][1];
      CKXSelfAssStoich2 = CKXSpeciesContentOfComponents[3][1];
      CKXSelfASsocSeqStep2 = CKXSelfAssStoich2 / CKXSelfAssStoich1;
      SpeciateAmn(&out[1], &out[2], &out[3], tot[1], KA[2], KA[3], (int)CKXSelfAssStoich1,
                  (int)CKXSelfAssStoich2);
      break;
    default: break;
  }

  if (!CKXbSedReactInstantEq &&
      (CKXmodel == CKXM_HETABC2SITE || CKXmodel == CKXM_HETABTRIMER || CKXmodel == CKXM_HETABCTRIPLE))
    for (int k = 1; k <= CKXMAXSEDREACT; k++)
      CKXkoffvecSpecies[k] = std::fmin(CKXkoffvecSpecies[k], kFastestFollowedOffRate);

  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES;
  for (int k = 1; k <= N; k++)
    for (int j = 1; j <= n; j++) CKXFreeReactMolar[k][j] = out[k] / s;
  for (int j = 1; j <= n; j++) {
    double f = 0;
    for (int k = 1; k <= N; k++) f += CKXExtivecSpecies[k] * s * CKXFreeReactMolar[k][j];
    CKXFree[j] = f;
  }
  return true;
}

void CSedKinetix::CKXMakeEqMolar(bool bteststep, bool buserefconcs) {
  CKXEqMolarTime = CKXElapsedTime;
  double** src = buserefconcs ? CKXKinReactRefConcs
                              : (bteststep ? CKXTestFreeReactMolar : CKXFreeReactMolar);
  double** eq = bteststep ? CKXEQMolarTest : CKXEQMolar;
  const int n = CKXnGridSize;
  const double s = CKXSedReactConcScale, s2 = s * s, s3 = s2 * s;
  const double* KD = CKXKDvecspecies;
  const double* KA = CKXKAvecspecies;
  double* a = src[1];
  double* b = CKXNSEDREACTSPECIES >= 2 ? src[2] : src[1];
  double* c = CKXNSEDREACTSPECIES >= 3 ? src[3] : src[1];
  double* d = CKXNSEDREACTSPECIES >= 4 ? src[4] : src[1];

  switch (CKXmodel) {
    case CKXM_HETABC: {
      double K = KD[3] / s;
      CKXEffectiveKd = K;
      for (int j = 1; j <= n; j++) eq[3][j] = a[j] * b[j] / K;
      break;
    }
    case CKXM_HETABC2SITE: {
      double K3 = KD[3] / s, K4 = KD[4] / s;
      CKXEffectiveKd = K3, CKXEffectiveKd2 = K4;
      for (int j = 1; j <= n; j++) {
        eq[3][j] = a[j] * b[j] / K3;
        eq[4][j] = src[3][j] * b[j] / K4;
      }
      break;
    }
    case CKXM_HETAABC2SITE: {
      double K3 = KD[3] / s, K4 = KD[4] / s, K5 = KD[5] / s2, K6 = KD[6] / s3;
      CKXEffectiveKd = K3, CKXEffectiveKd2 = K4, CKXEffectiveKd3 = K5, CKXEffectiveKd4 = K6;
      for (int j = 1; j <= n; j++) {
        eq[3][j] = a[j] * a[j] / K3;
        eq[4][j] = a[j] * b[j] / K4;
        eq[5][j] = a[j] * a[j] * b[j] / K5;
        eq[6][j] = a[j] * a[j] * b[j] * b[j] / K6;
      }
      break;
    }
    case CKXM_HETABTRIMER: {
      double K3 = KD[3] / s, K4 = KD[4] / s, K5 = KD[5] / s;
      CKXEffectiveKd = K3, CKXEffectiveKd2 = K4, CKXEffectiveKd3 = K5;
      for (int j = 1; j <= n; j++) {
        eq[3][j] = a[j] * b[j] / K3;
        eq[4][j] = src[3][j] * b[j] / K4;
        eq[5][j] = src[4][j] * b[j] / K5;
      }
      break;
    }
    case CKXM_HETABCTRIPLE: {
      double K4 = KD[4] / s, K5 = KD[5] / s, K6 = KD[6] / s2;
      CKXEffectiveKd = K4, CKXEffectiveKd2 = K5, CKXEffectiveKd3 = K6;
      for (int j = 1; j <= n; j++) {
        eq[4][j] = a[j] * b[j] / K4;
        eq[5][j] = a[j] * c[j] / K5;
        eq[6][j] = a[j] * b[j] * c[j] / K6;
      }
      break;
    }
    case CKXM_HETABBCTRIPLE: {
      double K4 = KD[4] / s, K5 = KD[5] / s, K6 = KD[6] / s2, K7 = KD[7] / s, K8 = KD[8] / s2,
             K9 = KD[9] / s2, K10 = KD[10] / s3;
      CKXEffectiveKd = K4, CKXEffectiveKd2 = K5, CKXEffectiveKd3 = K6, CKXEffectiveKd4 = K7,
      CKXEffectiveKd5 = K8, CKXEffectiveKd6 = K9, CKXEffectiveKd7 = K10;
      for (int j = 1; j <= n; j++) {
        double A = a[j], B = b[j], C = c[j];
        eq[4][j] = A * B / K4;
        eq[5][j] = A * B / K5;
        eq[6][j] = A * B * B / K6;
        eq[7][j] = A * C / K7;
        eq[8][j] = A * B * C / K8;
        eq[9][j] = A * B * C / K9;
        eq[10][j] = A * B * B * C / K10;
      }
      break;
    }
    case CKXM_HETABBCCTRIPLE: {
      double K4 = KD[4] / s, K5 = KD[5] / s, K6 = KD[6] / s2, K7 = KD[7] / s, K8 = KD[8] / s2,
             K9 = KD[9] / s2, K10 = KD[10] / s3, K11 = KD[11] / s3, K12 = KD[12] / (s3 * s);
      CKXEffectiveKd = K4, CKXEffectiveKd2 = K5, CKXEffectiveKd3 = K6, CKXEffectiveKd4 = K7,
      CKXEffectiveKd5 = K8, CKXEffectiveKd6 = K9, CKXEffectiveKd7 = K10, CKXEffectiveKd8 = K11,
      CKXEffectiveKd9 = K12;
      for (int j = 1; j <= n; j++) {
        double A = a[j], B = b[j], C = c[j];
        eq[4][j] = A * B / K4;
        eq[5][j] = A * B / K5;
        eq[6][j] = A * B * B / K6;
        eq[7][j] = B * C / K7;
        eq[8][j] = A * B * C / K8;
        eq[9][j] = A * B * C / K9;
        eq[10][j] = A * B * B * C / K10;
        eq[11][j] = A * B * B * C / K11;
        eq[12][j] = A * B * B * C * C / K12;
      }
      break;
    }
    case CKXM_QUADABCD: {
      if (CKXbNoRingModel) break;
      double K5 = KD[5] / s, K6 = KD[6] / s, K7 = KD[7] / s, K8 = KD[8] / s, K9 = KD[9] / s2,
             K10 = KD[10] / s2, K11 = KD[11] / s2, K12 = KD[12] / s2, K13 = KD[13] / s3;
      for (int j = 1; j <= n; j++) {
        double A = a[j], B = b[j], C = c[j], D = d[j];
        eq[5][j] = A * B / K5;
        eq[6][j] = B * C / K6;
        eq[7][j] = C * D / K7;
        eq[8][j] = D * A / K8;
        eq[9][j] = A * B * C / K9;
        eq[10][j] = B * C * D / K10;
        eq[11][j] = C * D * A / K11;
        eq[12][j] = D * A * B / K12;
        eq[13][j] = A * B * C * D / K13;
      }
      break;
    }
    case CKXM_CONFCHANGE:
      for (int j = 1; j <= n; j++) eq[2][j] = (a[j] + b[j]) * (1 / (1 + KA[2]));
      break;
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER:
    case CKXM_HOMONASSOC: {
      const double nn = CKXSelfAssStoich1;
      const double Ka = std::exp(std::log(s) * (nn - 1)) * KA[2];
      CKXEffectiveKa = Ka;
      for (int j = 1; j <= n; j++) {
        double A = a[j];
        if (CKXmodel == CKXM_MONODIMER)
          eq[2][j] = Ka * A * A;
        else if (CKXmodel == CKXM_MONOTRIMER)
          eq[2][j] = Ka * A * A * A;
        else
          eq[2][j] = A > SMALLCONCLIMITFORLOG ? Ka * std::exp(nn * std::log(A)) : 0;
      }
      break;
    }
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOTETRAOCTAMER:
    case CKXM_MONOMMERNMER: {
      const double m = CKXSelfAssStoich1, nn = CKXSelfAssStoich2;
      const double Ka = std::exp(std::log(s) * (m - 1)) * KA[2];
      const double Ka2 = std::exp(std::log(s) * (nn - 1)) * KA[3];
      const double K2 = std::exp(std::log(Ka2) - std::log(Ka) * nn / m);
      CKXEffectiveKa = Ka, CKXEffectiveKa2 = Ka2, CKXEffectiveSeqStep2Ka = K2;
      for (int j = 1; j <= n; j++) {
        double A = a[j], P = b[j];
        if (CKXmodel == CKXM_MONODIMERTETRAMER) {
          eq[2][j] = Ka * A * A;
          eq[3][j] = K2 * P * P;
        } else if (CKXmodel == CKXM_MONOTETRAOCTAMER) {
          eq[2][j] = Ka * (A * A) * (A * A);
          eq[3][j] = K2 * P * P;
        } else {
          eq[2][j] = A > SMALLCONCLIMITFORLOG ? Ka * std::exp(m * std::log(A)) : 0;
          eq[3][j] = P > SMALLCONCLIMITFORLOG ? K2 * std::exp((nn / m) * std::log(P)) : 0;
        }
      }
      break;
    }
    default: break;
  }
}
