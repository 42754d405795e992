// Quench factors and signal coefficients of the species of the model table.
#include <cmath>

#include "experiments/xpcollection.h"
#include "models/cmodels.h"

std::string QuenchFactorFault(double v, int complex, int complexes) {
  const double x = -v;
  if (v >= 0 || (x == std::floor(x) && x >= 1 && x <= complexes && x != complex)) return {};
  return complexes > 1 ? "must be a factor of 0 or above, or -x redirecting to another complex (x a whole number "
                         "from 1 to " + std::to_string(complexes) + ", not this complex's own)"
                       : "must be a factor of 0 or above (there is no other complex to redirect to)";
}

int QuenchRedirection(double q, int complexes) {
  if (!(q < 0)) return 0;
  const double x = -std::floor(q);
  return x <= complexes ? static_cast<int>(x) : 0;
}

double QuenchFactorAsRun(double v, int complex, int complexes) {
  if (QuenchFactorFault(v, complex, complexes).empty()) return v;
  // As GetSpeciesQuenchFactor looks it up: complex -floor(v) (-2.5 names complex 3, -0.5
  // complex 1); beyond the complexes, or its own, the complex counts fully.
  const int x = QuenchRedirection(v, complexes);
  return x >= 1 && x != complex ? -static_cast<double>(x) : 1.0;
}

double CInteractionModel::GetSpeciesQuenchFactor(CExperiment* pXp, int specnb) {
  if (ncomps <= 0 || nspecs <= 0) return 0.0;
  if (specnb <= ncomps || specnb > ncomps + NMAXSpectralChanges || !pXp) return 1.0;
  CExperiment* linked = pXp;
  const int n = pXp->iExperimentNumber;
  if (ppiLINKSPECCHANGES && IsValidExperimentLink(n) && IsValidExperimentLink(ppiLINKSPECCHANGES[n][1]))
    linked = ppAllExperiments[ppiLINKSPECCHANGES[n][1]];
  if (!linked->pSpectralChanges) return 1.0;
  const float q = linked->pSpectralChanges[specnb - ncomps];
  if (q >= 0.0f) return q;
  // One redirection to another complex of the same experiment, complex -floor(q); an index
  // outside the array or an entry that is itself a redirection has no factor to give, so the
  // species counts fully.
  const int x = QuenchRedirection(q, NMAXSpectralChanges);
  if (x < 1) return 1.0;
  const float r = linked->pSpectralChanges[x];
  return r >= 0.0f ? r : 1.0;
}

double CInteractionModel::GetSpeciesSignalCoefficient(CExperiment* pXp, int specnb) {
  if (ncomps <= 0 || nspecs <= 0 || !pXp || specnb < 1 || specnb > nspecs) return 0.0;
  const int n = pXp->iExperimentNumber;
  auto via = [&](int* table) -> CExperiment* {
    if (table && IsValidExperimentLink(n) && IsValidExperimentLink(table[n])) return ppAllExperiments[table[n]];
    return pXp;
  };
  const float ext[] = {via(iLINKEXTCOEFFA)->xExtinctionCoeffA, via(iLINKEXTCOEFFB)->xExtinctionCoeffB,
                       via(iLINKEXTCOEFFC)->xExtinctionCoeffC, pXp->xExtinctionCoeffD};
  double e = 0.0;
  for (int c = 1; c <= ncomps && c <= 4; c++) e += ppStoichMat[c][specnb] * pXp->Pathlength * ext[c - 1];
  return GetSpeciesQuenchFactor(pXp, specnb) * e;
}
