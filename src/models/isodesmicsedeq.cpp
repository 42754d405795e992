/*
 * Finds the free monomer of a growing oligomer series in a centrifuge cell, sums the resulting
 * profile, and averages s or molar mass over the same series for isotherm points. A scan first
 * allocates the species table, whose length fixes where the series is truncated, and
 * MassConservationIsodes then searches against its factors. The solved monomer may show that the
 * table is too short, in which case it is rebuilt and the search repeated. Reference
 * concentrations are only allocated here, so they must be filled before the profile is summed.
 * Isotherm points use temporary vectors instead of the table.
 */
#include "models/isodesmicsedeq.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/nrutil.h"
#include "models/isodesmic.h"
#include "models/massactionimpl.h"
#include "parameters/globalparams.h"

int nAvConcSedEqExponentials = 0;
int* piOligomerSizes = nullptr;
double* pAvConcSedEqExponentials = nullptr;
double* pPartialMolarConcsRefRad = nullptr;
double IsodesIterC1MaxSEQ = 0, IsodesccutoffSEQ = 0, IsodesKc1ntermSEQ = 0, IsodesKc2mtermSEQ = 0;

using namespace massaction_detail;


// The count doubles as the upper index of every array, so it is reset only after the arrays are
// released. Null pointers make a repeated call harmless.
void IsodesFreeSpeciesTable() {
  if (piOligomerSizes) free_ivector(piOligomerSizes, 1, nAvConcSedEqExponentials);
  if (pAvConcSedEqExponentials) free_dvector(pAvConcSedEqExponentials, 1, nAvConcSedEqExponentials);
  if (pPartialMolarConcsRefRad) free_dvector(pPartialMolarConcsRefRad, 1, nAvConcSedEqExponentials);
  piOligomerSizes = nullptr;
  pAvConcSedEqExponentials = pPartialMolarConcsRefRad = nullptr;
  nAvConcSedEqExponentials = 0;
}

namespace {

// Allocates the table for N species: sizes 1, n, n + m, … and cell-average factors.
void BuildSpeciesTable(CENTERPIECETYPE centerpiece, double eqsigma, double MbA, double refradius,
                       double meniscus, double bottom, int N) {
  // The old pointers are overwritten without being released, so callers free the table first.
  nAvConcSedEqExponentials = N;
  piOligomerSizes = ivector(1, N);
  pAvConcSedEqExponentials = dvector(1, N);
  pPartialMolarConcsRefRad = dvector(1, N);
  piOligomerSizes[1] = 1;
  if (N >= 2) piOligomerSizes[2] = IsodeFirstStepN;
  // The step from monomer to n-mer differs from later ones: n = 4 and m = 2 give 1, 4, 6, 8.
  for (int i = 3; i <= N; ++i) piOligomerSizes[i] = piOligomerSizes[i - 1] + IsodeAddN;
  for (int i = 1; i <= N; ++i)
    pAvConcSedEqExponentials[i] = Factor(centerpiece, eqsigma, piOligomerSizes[i] * MbA, refradius,
                                         meniscus, bottom);
}

}  // namespace

void IsodesAllocateSpeciesTable(CENTERPIECETYPE centerpiece, double eqsigma, double MbA,
                                double refradius, double meniscus, double bottom, double ctot) {
  IsodesFreeSpeciesTable();
  double c1 = IsodesCtotToC1(ctot);
  // Treats the loading total as if it stood at the reference radius and carries its monomer to the
  // bottom, which makes the table length an estimate.
  double c1b = c1 * std::exp(MbA * eqsigma * (bottom * bottom - refradius * refradius));
  double cb = IsodesC1ToCtot(c1b);
  IsodesMassDefect(IsodesCtotToC1(cb));  // sets the term count at the bottom estimate
  BuildSpeciesTable(centerpiece, eqsigma, MbA, refradius, meniscus, bottom,
                    IsodesSpeciesCount(IsodesNeedTerms));
}

bool IsodesExtendSpeciesTable(CENTERPIECETYPE centerpiece, double eqsigma, double MbA,
                              double refradius, double meniscus, double bottom, double c1ref) {
  if (!(c1ref > 0.0) || nAvConcSedEqExponentials <= 0) return false;
  // The monomer is most concentrated at the bottom (at the meniscus for a negative buoyant
  // mass); the table must hold the series there.
  double x = MbA * eqsigma;
  double edge = std::max(x * (bottom * bottom - refradius * refradius),
                         x * (meniscus * meniscus - refradius * refradius));
  // The exponent is monotonic in r², so one of the two ends holds the maximum; clamping at zero
  // keeps c1ref itself covered.
  double cmax = IsodesC1ToCtot(c1ref * std::exp(std::max(edge, 0.0)));
  IsodesMassDefect(IsodesCtotToC1(cmax));
  int needed = IsodesSpeciesCount(IsodesNeedTerms);
  // The table never shrinks here, and returning early preserves the reference concentrations
  // already stored.
  if (needed <= nAvConcSedEqExponentials) return false;
  IsodesFreeSpeciesTable();
  BuildSpeciesTable(centerpiece, eqsigma, MbA, refradius, meniscus, bottom, needed);
  return true;
}

double MassImbalanceIsodesmicSEQ(double c) {
  if (c <= 0.0 || nAvConcSedEqExponentials <= 0) return -mbctot;
  if (mbctot == 0.0) return 0.0;
  // From this limit on the infinite series diverges; a large positive value tells the search that
  // the root lies lower.
  if (c >= IsodesIterC1MaxSEQ) return 1e10;
  const int n = IsodeFirstStepN, m = IsodeAddN;
  IsodesKc1ntermSEQ = tmpIsoKA1 * std::exp(n * std::log(c));
  IsodesKc2mtermSEQ = tmpIsoKA2 * std::exp(m * std::log(c));
  const int* size = piOligomerSizes;
  const double* factor = pAvConcSedEqExponentials;
  double sum = factor[1] * c;
  if (nAvConcSedEqExponentials >= 2) sum += size[2] * factor[2] * IsodesKc1ntermSEQ;
  double term = IsodesKc1ntermSEQ;
  // Past a hundredfold excess the sign is settled, so the remaining terms are skipped. With n = 2,
  // m = 1, both constants 1e6 and c = 1e-7, the dimer is 1e-8 and the trimer 1e-9.
  for (int i = 3; i <= nAvConcSedEqExponentials && sum <= 100.0 * mbctot; ++i) {
    term *= IsodesKc2mtermSEQ;
    sum += size[i] * factor[i] * term;
  }
  return sum - mbctot;
}

bool MassConservationIsodes(CENTERPIECETYPE cptype, double* c1, double ctota, double eqsigma,
                            double buoyMa1, double refradius, double meniscus, double bottom) {
  double N1 = Factor(cptype, eqsigma, buoyMa1, refradius, meniscus, bottom);
  IsodeSetBindingConstants();
  if (ctota <= 0.0) {
    *c1 = 0.0;
    return ctota == 0.0;
  }
  // Without association the monomer's average alone must equal the total, so no search is needed.
  if (tmpIsoKA1 == 0.0 && tmpIsoKA2 == 0.0) {
    *c1 = ctota / N1;
    return true;
  }
  // The imbalance function receives only c, so its target and limit must be stored before the
  // search. The upper bracket end is just below ctota / N1, the value at which monomer alone would
  // supply the whole total.
  mbctot = ctota;
  IsodesccutoffSEQ = 1e-8 * ctota;
  // Here the ratio of successive terms, K2·c^m, reaches 1: K2 = 1e6 with m = 1 gives 1e-6 M.
  IsodesIterC1MaxSEQ = std::pow(1.0 / tmpIsoKA2, 1.0 / IsodeAddN);
  *c1 = RelativeRootSearch(Isodeszbrenthiprec, MassImbalanceIsodesmicSEQ, 0.0,
                           (1.0 - 1e-8) * ctota / N1, kSearchTol * ctota);
  // Success is judged by the remaining imbalance relative to the total, not by the search itself.
  return std::fabs(MassImbalanceIsodesmicSEQ(*c1)) < kSuccessTol * ctota;
}

double IsodesProfileValue(double r, double eqsigma, double MbA, double refradius, double P,
                          double cInc, double MbInc, bool stopAtLarge) {
  double x = eqsigma * (r * r - refradius * refradius);
  double value = 0.0;
  for (int i = 1; i <= nAvConcSedEqExponentials; ++i) {
    double t = piOligomerSizes[i] * pPartialMolarConcsRefRad[i] * P * std::exp(piOligomerSizes[i] * MbA * x);
    if (stopAtLarge && t > 1e10) break;
    value += t;
  }
  // Added even when the species sum stopped early.
  if (cInc > 0.0) value += cInc * P * std::exp(MbInc * x);
  return value;
}

namespace {

enum class Average { S, M };

// Σ size_i·conc_i·q_i over the species of the free monomer of the competent total, with
// q_i the converted s or molar mass of species i.
double WeightedSpeciesSum(Average what, double competent, double conv) {
  double c1 = IsodesCtotToC1(competent);
  // Called for the term count it leaves in IsodesNeedTerms; the returned value is not used.
  IsodesMassDefect(c1);
  int N = IsodesSpeciesCount(IsodesNeedTerms);
  std::vector<double> conc(N + 1);
  std::vector<int> size(N + 1);
  IsodesPartialMolarConcsC1(c1, N, conc.data(), size.data());
  double sum = 0.0;
  for (int i = 1; i <= N; ++i) {
    double q = what == Average::S ? conv * IsodesGetOligomerSedcoeff(size[i])
                                  : conv * size[i] * double(AssocMassA);
    // Weighting by monomer units lets the callers obtain a weight average by dividing by the
    // total.
    sum += size[i] * conc[i] * q;
  }
  return sum;
}

}  // namespace

double IsodesSwPoint(double ctot, double f, double conv, double ks, double sInc) {
  if (!(ctot > 0.0)) return 0.0;  // no material: no average (not 0/0)
  double sum = WeightedSpeciesSum(Average::S, (1.0 - f) * ctot, conv);
  // With f = 0.2 and ctot = 10 µM, 8 µM enters the association and 2 µM carries sInc, yet the
  // divisor is the full 10 µM.
  return (sum + f * ctot * sInc) / ctot / (1.0 + ks * ctot);
}

double IsodesMwPoint(double ctot, double f, double conv, double MInc) {
  if (!(ctot > 0.0)) return 0.0;
  double sum = WeightedSpeciesSum(Average::M, (1.0 - f) * ctot, conv);
  return (sum + f * ctot * MInc) / ctot;
}
