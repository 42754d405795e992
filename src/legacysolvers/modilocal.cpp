// Local sedimentation and diffusion coefficients of the rapidly self-associating models as
// functions of the total concentration, their model constants, and the look-up table of the
// models whose mass-action law has no closed-form inverse.
#include <cmath>
#include <vector>

#include "kit/nrutil.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simsettings.h"
#include "models/isodesmic.h"
#include "parameters/lammsettings.h"
#include "parameters/globalparams.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

double K2tmp = 0, K3tmp = 0, tmpHomoAssocKa = 0;
double SignalToMolarConcFact = 1, SimIsodeKStep1 = 0, SimIsodeKStep2 = 0;

double** psdofctotmatrix = nullptr;
int nprecision = 1000;
double cmin = 1e-5, cmax = 100, cinc = 1;
bool bLookUpTable = false;
int previousuplimind = 1;
double slookup = 0, dlookup = 0;
long nLookUps = 0, nLookUpRowsScanned = 0;

namespace {

bool TableModel() {
  return bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer || bHomoNAssoc ||
         b2StepIsodesmic;
}

// Exponents (p, q) of the two oligomers of the three-species models.
void OligomerSizes(double& p, double& q) {
  if (bMonoDimerTetramer) p = 2, q = 4;
  else if (bMonoMmerNmer) p = MoMNassocM, q = MoMNassocN;
  else p = 4, q = 8;
}

// 10^logK × n/ε^(n−1): a molar constant of n-mer formation in signal units.
float SignalConstant(double logK, double n) {
  const double eps = SimExtinctionCoeffMono;
  return static_cast<float>(std::pow(10.0, logK) * n / std::pow(eps, n - 1));
}

}  // namespace

bool MDSetModelConstants() {
  bLookUpTable = false;
  if (bNonIdealSedimentation) {
    kcs = static_cast<float>(std::pow(10.0, kcdeps));
    kcd = static_cast<float>(std::pow(10.0, kcdepd));
    if (!bRepulsiveCdep) kcs = -kcs, kcd = -kcd;
    if (kcs * Free[1] > 1) {
      NonidealRangeError = 1;
      return false;
    }
    NonidealRangeError = 0;
  } else if (bMonoDimer) {
    KaMoDi = SignalConstant(logKaMoDi, 2);
  } else if (bMonoTrimer) {
    KaMoDi = SignalConstant(logKaMoDi, 3);
    K2tmp = static_cast<double>(KaMoDi) * KaMoDi;
    K3tmp = K2tmp * KaMoDi;
  } else if (bHomoNAssoc) {
    const float n = static_cast<float>(ihomoassocn);
    tmpHomoAssocKa = SignalConstant(HomoAssocKa, n);
  } else if (bMonoDimerTetramer || bMonoMmerNmer || bMonoTetraOctamer) {
    double p, q;
    OligomerSizes(p, q);
    double L = logKaMoOct148;
    if (Vary148SecondStepDiff) L += (bMonoMmerNmer ? q / p : 2.0) * logKaMoTe148;
    KaMoTe148 = SignalConstant(logKaMoTe148, p);
    KaMoOct148 = SignalConstant(L, q);
  } else if (b2StepIsodesmic) {
    if (SimMolarConcentration == 0) return false;
    double cmaxload = 0;
    for (int i = 1; i <= nGridSize; ++i) cmaxload = std::fmax(cmaxload, Free[i]);
    if (!(cmaxload > 0)) return false;
    SignalToMolarConcFact = SimMolarConcentration / cmaxload;
    SimIsodeKStep1 = std::pow(10.0, logIsodeKStep1);
    SimIsodeKStep2 = logIsodeKStep2;
  }
  if (TableModel()) {
    bLookUpTable = true;
    SetupLookUpTable();
  }
  return true;
}

// ---- the look-up table ----------------------------------------------------------------------

double ctotofcmo(double c1) {
  if (b2StepIsodesmic)
    return IsodesCtotFromC1(c1 * SignalToMolarConcFact, SimIsodeFirstStepN, SimIsodeAddN,
                            SimIsodeSedcoeff1, SimIsodeSedcoeff2, SimIsodeSedcoeffExponent,
                            SimIsodeM1buoy, static_cast<float>(SimIsodeKStep1),
                            static_cast<float>(SimIsodeKStep2)) /
           SignalToMolarConcFact;
  if (bHomoNAssoc) return c1 + tmpHomoAssocKa * std::pow(c1, ihomoassocn);
  double p, q;
  OligomerSizes(p, q);
  return c1 + KaMoTe148 * std::pow(c1, p) + KaMoOct148 * std::pow(c1, q);
}

double sofcmo(double c1) {
  if (b2StepIsodesmic)
    return IsodesSWFromC1(c1 * SignalToMolarConcFact, SimIsodeFirstStepN, SimIsodeAddN,
                          SimIsodeSedcoeff1, SimIsodeSedcoeff2, SimIsodeSedcoeffExponent,
                          SimIsodeM1buoy, static_cast<float>(SimIsodeKStep1),
                          static_cast<float>(SimIsodeKStep2));
  if (bHomoNAssoc) {
    double r = tmpHomoAssocKa * std::pow(c1, ihomoassocn - 1);
    return (SimSedCoeffMo + r * SimSedCoeffDi) / (1 + r);
  }
  double p, q;
  OligomerSizes(p, q);
  double rA = KaMoTe148 * std::pow(c1, p - 1), rB = KaMoOct148 * std::pow(c1, q - 1);
  return (SimSedCoeffMo148 + rA * SimSedCoeffTe148 + rB * SimSedCoeffOct148) / (1 + rA + rB);
}

double Dofcmo(double c1) {
  if (b2StepIsodesmic)  // the series gives D in 1e-7 cm²/s
    return 1e-7 * IsodesDgradFromC1(c1 * SignalToMolarConcFact, SimIsodeFirstStepN,
                                    SimIsodeAddN, SimIsodeSedcoeff1, SimIsodeSedcoeff2,
                                    SimIsodeSedcoeffExponent, SimIsodeM1buoy,
                                    static_cast<float>(SimIsodeKStep1),
                                    static_cast<float>(SimIsodeKStep2));
  if (bHomoNAssoc) {
    const double n = ihomoassocn;
    double r = tmpHomoAssocKa * std::pow(c1, n - 1);
    return (SimDiffcoeffMo + n * r * SimDiffcoeffDi) / (1 + n * r);
  }
  double p, q;
  OligomerSizes(p, q);
  double rA = KaMoTe148 * std::pow(c1, p - 1), rB = KaMoOct148 * std::pow(c1, q - 1);
  return (SimDiffcoeffMo148 + p * rA * SimDiffcoeffTe148 + q * rB * SimDiffcoeffOct148) /
         (1 + p * rA + q * rB);
}

void SetupLookUpTable() {
  if (!bLookUpTable) return;
  if (psdofctotmatrix) free_dmatrix(psdofctotmatrix, 1, nprecision, 1, 4);
  psdofctotmatrix = dmatrix(1, nprecision, 1, 4);
  cinc = std::pow(cmax / cmin, 1.0 / (nprecision - 1));
  double c1 = cmin;
  for (int i = 1; i <= nprecision; ++i) {
    if (i > 1) c1 *= cinc;
    double* row = psdofctotmatrix[i];
    row[1] = c1;
    row[2] = ctotofcmo(c1);
    row[3] = sofcmo(c1);
    row[4] = Dofcmo(c1);
  }
  previousuplimind = 1;
}

void FreeLookUpTable() {
  if (psdofctotmatrix) free_dmatrix(psdofctotmatrix, 1, nprecision, 1, 4);
  psdofctotmatrix = nullptr;
  bLookUpTable = false;
}

void GetTablesandD(double conc) {
  double** t = psdofctotmatrix;
  ++nLookUps;
  if (conc <= t[1][2]) {
    slookup = t[1][3];
    dlookup = t[1][4];
    ++nLookUpRowsScanned;
    return;
  }
  // Successive nodes have similar concentrations: the search walks a few rows from the row of
  // the last look-up and bisects when the row lies further away (the first row with
  // conc ≤ ctot is the same however it is found, ctot rising with the row).
  int i = previousuplimind < 2 ? 2 : (previousuplimind > nprecision ? nprecision : previousuplimind);
  int steps = 0;
  while (steps < 3 && i > 2 && conc <= t[i - 1][2]) --i, ++steps;
  while (steps < 3 && i <= nprecision && conc > t[i][2]) ++i, ++steps;
  nLookUpRowsScanned += steps + 1;
  const bool settled = (i > nprecision || conc <= t[i][2]) && (i == 2 || conc > t[i - 1][2]);
  if (!settled) {
    int lo = 1, hi = nprecision + 1;  // conc > ctot(lo); conc ≤ ctot(hi), hi beyond: none
    if (conc > t[i][2]) lo = i; else hi = i;
    while (hi - lo > 1) {
      int mid = (lo + hi) / 2;
      ++nLookUpRowsScanned;
      (conc <= t[mid][2] ? hi : lo) = mid;
    }
    i = hi;
  }
  const int found = i <= nprecision ? i : 0;
  if (found == 0 || found == nprecision) {
    slookup = t[nprecision][3];
    dlookup = t[nprecision][4];
    if (found) previousuplimind = found;
    return;
  }
  previousuplimind = found;
  const double* hi = t[found];
  if (conc == hi[2]) {
    slookup = hi[3];
    dlookup = hi[4];
    return;
  }
  const double* lo = t[found - 1];
  double f = (conc - lo[2]) / (hi[2] - lo[2]);
  slookup = lo[3] + f * (hi[3] - lo[3]);
  dlookup = lo[4] + f * (hi[4] - lo[4]);
}

// ---- local s and D --------------------------------------------------------------------------

double CMONOMOTRI(double ctot) {
  // Cardano's formula for the one real root of K c1³ + c1 − ctot (K > 0), then one Newton step,
  // which restores the digits the difference of the two cube roots loses at weak association.
  const double K = KaMoDi;
  if (!(K > 0)) return ctot;
  double e = ctot / (2 * K);
  double d = std::sqrt(ctot * ctot / (4 * K2tmp) + 1 / (27 * K3tmp));
  double c1 = std::cbrt(e + d) - std::cbrt(d - e);
  c1 -= (K * c1 * c1 * c1 + c1 - ctot) / (3 * K * c1 * c1 + 1);
  return c1;
}

namespace {

// s (S) and D (cm²/s) of the monomer-dimer at total concentration c.
inline void MonoDimerSD(double c, double& s, double& D) {
  // x = c2/c1 = (√(1 + 4Kc) − 1)/2, written without the cancellation at small Kc; a slightly
  // negative c (a numerical undershoot) counts as no association.
  double kc = c > 0 ? KaMoDi * c : 0;
  double x = 2 * kc / (1 + std::sqrt(1 + 4 * kc));
  s = (SimSedCoeffMo + x * SimSedCoeffDi) / (1 + x);
  D = (SimDiffcoeffMo + 2 * x * SimDiffcoeffDi) / (1 + 2 * x);
}

// s (S) and D (cm²/s) of the model at total concentration c, without the nonideality factor.
void LocalSD(double c, double& s, double& D) {
  if (bNonIdealSedimentation) {
    s = SimSedCoeffMo / (1 + kcs * c);
    D = SimDiffcoeffMo * (1 + kcd * c);
  } else if (bMonoDimer) {
    MonoDimerSD(c, s, D);
  } else if (bMonoTrimer) {
    double c1 = c > 0 ? CMONOMOTRI(c) : 0;
    double r = KaMoDi * c1 * c1;
    s = (SimSedCoeffMo + r * SimSedCoeffDi) / (1 + r);
    D = (SimDiffcoeffMo + 3 * r * SimDiffcoeffDi) / (1 + 3 * r);
  } else {
    GetTablesandD(c);
    s = slookup;
    D = dlookup;
  }
}

// LocalSD of c[1..n] into s[1..n], D[1..n], the model chosen once for the whole profile.
void LocalSDOfProfile(const double* c, double* s, double* D, int n) {
  if (bMonoDimer && !bNonIdealSedimentation) {
    for (int k = 1; k <= n; ++k) MonoDimerSD(c[k], s[k], D[k]);
  } else {
    for (int k = 1; k <= n; ++k) LocalSD(c[k], s[k], D[k]);
  }
}

bool WithNonidealFactor() { return bNonidealSelfAssoc && !bNonIdealSedimentation; }

// The values at OldFree of the last test rule (before the nonideality factor), which the
// corrector of the same step needs again.
std::vector<double> startc, starts, startD, ends, endD;

void TestRule() {
  const int n = nGridSize;
  startc.resize(n + 1);
  starts.resize(n + 1);
  startD.resize(n + 1);
  LocalSDOfProfile(OldFree, srad, drad, n);
  for (int k = 1; k <= n; ++k) startc[k] = OldFree[k], starts[k] = srad[k], startD[k] = drad[k];
  if (WithNonidealFactor())
    for (int k = 1; k <= n; ++k) {
      srad[k] *= 1 - kcdepsSelfAssoc * OldFree[k];
      drad[k] *= 1 + kcdepdSelfAssoc * OldFree[k];
    }
}

// Mean of the coefficients at OldFree and at `end`, the nonideality factor taken once at the
// mean concentration.
void MeanRule(const double* end) {
  const int n = nGridSize;
  ends.resize(n + 1);
  endD.resize(n + 1);
  LocalSDOfProfile(end, ends.data(), endD.data(), n);
  const bool cached = static_cast<int>(startc.size()) > n;
  for (int k = 1; k <= n; ++k) {
    double s0, D0;
    if (cached && startc[k] == OldFree[k]) s0 = starts[k], D0 = startD[k];
    else LocalSD(OldFree[k], s0, D0);
    srad[k] = 0.5 * (s0 + ends[k]);
    drad[k] = 0.5 * (D0 + endD[k]);
    if (WithNonidealFactor()) {
      double cm = 0.5 * (OldFree[k] + end[k]);
      srad[k] *= 1 - kcdepsSelfAssoc * cm;
      drad[k] *= 1 + kcdepdSelfAssoc * cm;
    }
  }
}

}  // namespace

void MDLocalSD(double c, double& s, double& D) { LocalSD(c, s, D); }

// The rule families of the models share one evaluation; each name serves its model.
void MDMakeTestSMoSandDRad() { TestRule(); }
void MDCorrectSMoSandDRad() { MeanRule(TestFree); }
void MD2ndCorrectSMoSandDRad() { MeanRule(Free); }
void MoTriMakeTestSMoSandDRad() { TestRule(); }
void MoTriCorrectSMoSandDRad() { MeanRule(TestFree); }
void MoTri2ndCorrectSMoSandDRad() { MeanRule(Free); }
void CDEPMakeTestSMoSandDRad() { TestRule(); }
void CDEPCorrectSMoSandDRad() { MeanRule(TestFree); }
void CDEP2ndCorrectSMoSandDRad() { MeanRule(Free); }
void LookUpMakeTestSMoSandDRad() { TestRule(); }
void LookUpCorrectSMoSandDRad() { MeanRule(TestFree); }
void LookUp2ndCorrectSMoSandDRad() { MeanRule(Free); }
void MHMDMakeTestSMoSandDRad() { TestRule(); }
void MHMDCorrectSMoSandDRad() { MeanRule(TestFree); }
void MHMD2ndCorrectSMoSandDRad() { MeanRule(Free); }
void MHMoTriMakeTestSMoSandDRad() { TestRule(); }
void MHMoTriCorrectSMoSandDRad() { MeanRule(TestFree); }
void MHMoTri2ndCorrectSMoSandDRad() { MeanRule(Free); }
