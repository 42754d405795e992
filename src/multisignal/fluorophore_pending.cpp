// Placeholders until the fluorescence analysis is built: the saved value list of the fluorophore
// model holds the number of fluorophores and the set-wide optics values only.
#include <algorithm>
#include <cstdio>

#include "kit/nrutil.h"
#include "multisignal/fluorophore.h"

namespace {
constexpr int kMaxFluorophores = 100;
const char* const kSetNames[] = {"LaserPowerTimeDrift", "RadialSigMagDrift", "LaserConeDiameter",
                                 "ConvolutionRadius", "FloMagConvolLevel"};
}  // namespace

void CAllFluorophores::Allocate(int nflo) {
  if (nflo > 0 && nflo != nFlo) SetNumber(nflo);
}

int CAllFluorophores::GetNFLOs() { return nFlo; }

float* CAllFluorophores::CreateListofTotalNumberOfParametersToBeSaved(int* pnpars, char** ppnames,
                                                                       int nnames, int namelength) {
  const int n = 1 + 5;
  if (*pnpars <= 0) {
    *pnpars = n;
    return nullptr;
  }
  float* v = vector(1, *pnpars);
  std::fill(v + 1, v + 1 + *pnpars, 0.0f);
  const float set[] = {LaserPowerTimeDrift, RadialSigMagDrift, LaserConeDiameter,
                       ConvolutionRadius, FloMagConvolLevel};
  for (int i = 1; i <= std::min(n, *pnpars); ++i) {
    v[i] = i == 1 ? static_cast<float>(nFlo) : set[i - 2];
    if (ppnames && i <= nnames && namelength > 0)
      std::snprintf(ppnames[i], namelength, "%s", i == 1 ? "nFLO" : kSetNames[i - 2]);
  }
  return v;
}

void CAllFluorophores::RestoreListofTotalNumberOfParametersToBeSaved(const float* list, int nlist,
                                                                     int nfound) {
  if (!list || nlist < 1 || nfound < 1) return;
  const float n = list[1];
  if (n >= 1 && n <= kMaxFluorophores) Allocate(static_cast<int>(n));
  float* set[] = {&LaserPowerTimeDrift, &RadialSigMagDrift, &LaserConeDiameter,
                  &ConvolutionRadius, &FloMagConvolLevel};
  for (int i = 2; i <= std::min({6, nlist, nfound}); ++i) *set[i - 2] = list[i];
}
