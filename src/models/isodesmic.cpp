// Two-step isodesmic self-association: constants, the truncated species series, conversions
// between total and free monomer, species vectors and oligomer transport coefficients.
#include "models/isodesmic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluation/standardconditions.h"
#include "legacysolvers/simsettings.h"
#include "models/massactionimpl.h"
#include "parameters/globalparams.h"

constinit thread_local double tmpIsoKA1 = 0, tmpIsoKD1 = 0, tmpIsoKD2 = 0, tmpIsoKA2 = 0;
double IsodesPrecision = 1e-8;
int IsodesIterMax = 1000;
constinit thread_local int IsodesNeedTerms = 0;
constinit thread_local double IsodesIterCtotGoal = 0, Isodesccutoff = 0, IsodesIterC1Max = 0;
constinit thread_local double IsodesKc1nterm = 0, IsodesKc2mterm = 0;
std::atomic<bool> Isodeszbrenthiprecwarned{false};

namespace {

struct IsoConstants {
  int n, m;
  double K1, K2;
};

// Addition constant from the first-step constant K1 and the decimal logarithm logK2 of the
// parameter store: the ratio Kdiso/Kd1n when m = 1 or m = n, otherwise Ki·K1m itself.
// Writes the per-bond dissociation constants when asked.
double AdditionConstant(int n, int m, double K1, double logK2, double* kd1, double* kd2) {
  double KD1 = std::pow(K1, 1.0 / (1 - n));
  double KD2 = std::pow(10.0, logK2) * KD1;
  double K2;
  if (m == 1) {
    K2 = 1.0 / KD2;
  } else if (m == n) {
    K2 = K1 / KD2;
  } else {
    KD2 = 0.0;
    K2 = std::pow(10.0, logK2);
  }
  if (kd1) *kd1 = KD1;
  if (kd2) *kd2 = KD2;
  return K2;
}

IsoConstants Current() { return {IsodeFirstStepN, IsodeAddN, tmpIsoKA1, tmpIsoKA2}; }

double PowPos(double c, int k) { return std::exp(k * std::log(c)); }

// Remainder of the series after the species of size `size` with molar concentration `term`,
// for addition ratio r < 1: Σ_{j≥1} (size + j·m)·term·r^j = term·r·(size/(1 − r) + m/(1 − r)²).
// Adding it makes a truncated sum the total of the infinite series; otherwise the neglected
// tail of large aggregates, each term below the cut-off but weighted by its size, reaches
// tenths of a percent at strong association.
double SeriesTail(double term, int size, int m, double r) {
  if (!(r < 1.0) || term <= 0.0) return 0.0;
  double q = 1.0 / (1.0 - r);
  return term * r * q * (size + m * q);
}

// Series total at monomer c for the rapid-equilibrium functions: addition terms are taken
// while the next molar term exceeds 1e-6 of the running total, at most 1000 of them.
double LocalSum(const IsoConstants& k, double c, int* count) {
  double kcm = k.K2 * PowPos(c, k.m);
  double term = k.K1 * PowPos(c, k.n);
  double sum = c + k.n * term;
  int size = k.n;
  *count = 0;
  for (;;) {
    double next = term * kcm;
    if (!(next > 1e-6 * sum)) break;
    term = next;
    size += k.m;
    sum += size * term;
    if (++*count > IsodesIterMax) break;
  }
  return sum + SeriesTail(term, size, k.m, kcm);
}

// Species of the series in order (sizes 1, n, n + m, …) with their molar concentrations.
void Species(const IsoConstants& k, double c, int nspec, double* conc, int* size) {
  if (nspec < 1) return;
  conc[1] = c;
  size[1] = 1;
  if (nspec < 2) return;
  double kcm = k.K2 * PowPos(c, k.m);
  conc[2] = k.K1 * PowPos(c, k.n);
  size[2] = k.n;
  for (int i = 3; i <= nspec; ++i) {
    conc[i] = conc[i - 1] * kcm;
    size[i] = size[i - 1] + k.m;
  }
}

double OligomerS(int i, int n, double s1, double s2, double exponent) {
  if (n == 0 || i <= 0) return 0.0;
  if (i == 1) return s1;
  if (i == n) return s2;
  return s2 * std::pow(double(i) / n, exponent);
}

bool LocalArgumentsValid(double cmo, int n, int m) { return cmo > 0.0 && n > 1 && m >= 1; }

}  // namespace

void IsodeSetBindingConstants() {
  const int n = IsodeFirstStepN, m = IsodeAddN;
  tmpIsoKA1 = std::pow(10.0, double(logIsodeKStep1));
  if (n > 1) tmpIsoKA2 = AdditionConstant(n, m, tmpIsoKA1, logIsodeKStep2, &tmpIsoKD1, &tmpIsoKD2);
}

int IsodesSpeciesCount(int terms) { return 2 * std::max(terms, 1); }

double Isodeszbrenthiprec(double (*func)(double), double x1, double x2, double tol) {
  return BrentHighPrecision(func, x1, x2, tol, nullptr, &Isodeszbrenthiprecwarned);
}

double IsodesC1ToCtot(double c1) {
  IsodeSetBindingConstants();
  if (c1 <= 0.0) return 0.0;
  const IsoConstants k = Current();
  if (k.m == 1 && k.n == 2 && std::fabs(k.K2 - k.K1) / k.K1 < 1e-8) {
    // Pure isodesmic association: Σ i·K^(i−1)·c^i = c/(1 − Kc)², finite only for Kc < 1.
    double x = 1.0 - k.K2 * c1;
    return x > 0.0 ? c1 / (x * x) : 1e10;
  }
  double kcm = k.K2 * PowPos(c1, k.m);
  double term = k.K1 * PowPos(c1, k.n);
  double sum = c1 + k.n * term;
  int size = k.n, count = 0;
  while (sum * IsodesPrecision < term * kcm) {
    term *= kcm;
    size += k.m;
    sum += size * term;
    if (++count > IsodesIterMax) break;
  }
  IsodesNeedTerms = count;
  return sum + SeriesTail(term, size, k.m, kcm);
}

double IsodesMassDefect(double testc1) {
  if (IsodesIterCtotGoal == 0.0) return 0.0;
  if (testc1 >= IsodesIterC1Max) return 1e10;
  if (testc1 <= 0.0) return IsodesIterCtotGoal;
  const IsoConstants k = Current();
  IsodesKc1nterm = k.K1 * PowPos(testc1, k.n);
  IsodesKc2mterm = k.K2 * PowPos(testc1, k.m);
  double term = IsodesKc1nterm;
  double sum = testc1 + k.n * term;
  int size = k.n, count = 0;
  while (term > Isodesccutoff) {
    term *= IsodesKc2mterm;
    size += k.m;
    sum += size * term;
    if (++count > IsodesIterMax) break;
    if (sum > 10.0 * IsodesIterCtotGoal) {
      IsodesNeedTerms = -1;
      return IsodesIterCtotGoal - sum;
    }
  }
  IsodesNeedTerms = count;
  return IsodesIterCtotGoal - sum - SeriesTail(term, size, k.m, IsodesKc2mterm);
}

double IsodesCtotToC1(double ctot) {
  IsodeSetBindingConstants();
  const IsoConstants k = Current();
  IsodesIterCtotGoal = ctot;
  Isodesccutoff = ctot * IsodesPrecision;
  IsodesIterC1Max = std::pow(1.0 / k.K2, 1.0 / k.m);  // infinite without additions (K2 = 0)
  if (ctot <= 0.0) return 0.0;
  // The free monomer lies below both the series limit and the total itself; the search is
  // refined to a precision relative to the root (an absolute 1e-8·c1max says nothing when
  // c1max is far above the total).
  double upper = std::min((1.0 - IsodesPrecision) * IsodesIterC1Max, ctot);
  return RelativeRootSearch(Isodeszbrenthiprec, IsodesMassDefect, 0.0, upper,
                            massaction_detail::kSearchTol * upper);
}

void IsodesPartialMolarConcsC1(double c1, int nspec, double* pconcvec, int* psizevec) {
  IsodeSetBindingConstants();
  if (nspec <= 0 || !pconcvec) return;
  std::vector<int> sizes(nspec + 1);
  Species(Current(), c1 > 0.0 ? c1 : 1.0, nspec, pconcvec, sizes.data());
  if (!(c1 > 0.0))
    for (int i = 1; i <= nspec; ++i) pconcvec[i] = 0.0;
  if (psizevec)
    for (int i = 1; i <= nspec; ++i) psizevec[i] = sizes[i];
}

void IsodesPartialMolarConcs(float ctot, int nspec, float* pconcvec) {
  if (nspec <= 0 || !pconcvec) return;
  std::vector<double> conc(nspec + 1);
  IsodesPartialMolarConcsC1(IsodesCtotToC1(ctot), nspec, conc.data(), nullptr);
  for (int i = 1; i <= nspec; ++i) pconcvec[i] = float(conc[i]);
}

void IsodesPartialProtomerConcs(float ctot, int nspec, float* pconcvec) {
  if (nspec <= 0 || !pconcvec) return;
  std::vector<double> conc(nspec + 1);
  std::vector<int> size(nspec + 1);
  IsodesPartialMolarConcsC1(IsodesCtotToC1(ctot), nspec, conc.data(), size.data());
  for (int i = 1; i <= nspec; ++i) pconcvec[i] = float(size[i] * conc[i]);
}

double IsodesGetOligomerSedcoeff(int i) {
  return OligomerS(i, IsodeFirstStepN, SimIsodeSedcoeff1, SimIsodeSedcoeff2, IsodeSedcoeffExponent);
}

double IsodesGetOligomerDiffcoeff(int i, double M1buoy) {
  if (i <= 0 || M1buoy == 0.0) return 0.0;
  return std::fabs(IsodesGetOligomerSedcoeff(i)) * 1e-6 * STANDARDRT / (std::fabs(M1buoy) * i);
}

double IsodesCtotFromC1(double cmo, int FirstStepN, int AddN, [[maybe_unused]] float Sedcoeff1,
                        [[maybe_unused]] float Sedcoeff2, [[maybe_unused]] float SedcoeffExponent,
                        [[maybe_unused]] float M1buoy, float KStep1, float KStep2) {
  if (!LocalArgumentsValid(cmo, FirstStepN, AddN)) return 0.0;
  IsoConstants k{FirstStepN, AddN, KStep1,
                 AdditionConstant(FirstStepN, AddN, KStep1, KStep2, nullptr, nullptr)};
  if (k.K2 * PowPos(cmo, AddN) > 1.0) return 1e10;
  int count;
  return LocalSum(k, cmo, &count);
}

namespace {

enum class LocalAverage { WeightS, GradientD };

// The weight-average s (over the series total) or the gradient-average D of the first
// 2 × count species, never fewer than the monomer and the n-mer; 0 for invalid arguments and
// 1e10 where the series diverges.
double LocalQuantity(LocalAverage which, double cmo, int n, int m, float s1, float s2,
                     float exponent, float M1buoy, float KStep1, float KStep2) {
  if (!LocalArgumentsValid(cmo, n, m)) return 0.0;
  IsoConstants k{n, m, KStep1, AdditionConstant(n, m, KStep1, KStep2, nullptr, nullptr)};
  if (k.K2 * PowPos(cmo, m) > 1.0) return 1e10;
  int count;
  double total = LocalSum(k, cmo, &count);
  int nspec = IsodesSpeciesCount(count);
  std::vector<double> conc(nspec + 1);
  std::vector<int> size(nspec + 1);
  Species(k, cmo, nspec, conc.data(), size.data());
  double sws = 0.0, dsum = 0.0, wsum = 0.0;
  for (int i = 1; i <= nspec; ++i) {
    double w = size[i] * conc[i];
    double s = OligomerS(size[i], n, s1, s2, exponent);
    sws += w * s;
    if (M1buoy != 0.0) dsum += w * std::fabs(s) * 1e-6 * STANDARDRT / (std::fabs(M1buoy) * size[i]);
    wsum += w;
  }
  if (which == LocalAverage::WeightS) return sws / total;
  return wsum > 0.0 ? dsum / wsum : 0.0;
}

}  // namespace

double IsodesSWFromC1(double cmo, int FirstStepN, int AddN, float Sedcoeff1, float Sedcoeff2,
                      float SedcoeffExponent, float M1buoy, float KStep1, float KStep2) {
  return LocalQuantity(LocalAverage::WeightS, cmo, FirstStepN, AddN, Sedcoeff1, Sedcoeff2,
                       SedcoeffExponent, M1buoy, KStep1, KStep2);
}

double IsodesDgradFromC1(double cmo, int FirstStepN, int AddN, float Sedcoeff1, float Sedcoeff2,
                         float SedcoeffExponent, float M1buoy, float KStep1, float KStep2) {
  return LocalQuantity(LocalAverage::GradientD, cmo, FirstStepN, AddN, Sedcoeff1, Sedcoeff2,
                       SedcoeffExponent, M1buoy, KStep1, KStep2);
}
