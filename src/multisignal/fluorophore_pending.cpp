// Placeholders until the fluorescence analysis is built: the set's adjustable parameters are
// only its three set-wide optics values; the per-fluorophore photophysics float with that
// analysis. The saved value list of the model holds the number of fluorophores and the set-wide
// optics values only.
#include <algorithm>
#include <cstdio>

#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"

// Holds the set's three set-wide optics values as parameters of a fit, and writes or restores them
// as a saved list. The count, the value list and its application test the same three float flags
// in the same order, so a position means the same value in each. Applying a flag list changes how
// many values the next value list has. The lists are 1-based. The saved list does not depend on
// those flags: it carries the number of fluorophores first, then five optics values.
int CAllFluorophores::CountAdjustableParameters() {
  return int(bFitLaserPowerTimeDrift) + int(bFitRadialSigMagDrift) + int(bFitLaserConeDiameter);
}

float* CAllFluorophores::MakeListOfAdjustableParameters(int* npars) {
  int n = 0;
  // Values are packed without gaps: with the first and third flags set, values_[1] is
  // LaserPowerTimeDrift, values_[2] is LaserConeDiameter and *npars is 2. The caller gets the
  // set's own buffer, which the next call overwrites.
  if (bFitLaserPowerTimeDrift) values_[++n] = LaserPowerTimeDrift;
  if (bFitRadialSigMagDrift) values_[++n] = RadialSigMagDrift;
  if (bFitLaserConeDiameter) values_[++n] = LaserConeDiameter;
  *npars = n;
  return values_;
}

bool CAllFluorophores::ApplyListOfAdjustableParameters(const float* values, int n) {
  if (n != CountAdjustableParameters()) {
    ErrorMessage("wrong number of parameters in CAllFluorophores::ApplyListOfAdjustableParameters", 0);
    return false;
  }
  int i = 0;
  if (bFitLaserPowerTimeDrift) LaserPowerTimeDrift = values[++i];
  if (bFitRadialSigMagDrift) RadialSigMagDrift = values[++i];
  if (bFitLaserConeDiameter) LaserConeDiameter = values[++i];
  return true;
}

int* CAllFluorophores::CreateListOfPotentialVariables(int* n) {
  flags_[1] = bFitLaserPowerTimeDrift;
  flags_[2] = bFitRadialSigMagDrift;
  flags_[3] = bFitLaserConeDiameter;
  *n = 3;
  return flags_;
}

bool CAllFluorophores::ApplyListOfVariation(const int* flags, int n) {
  if (n != 3) {
    ErrorMessage("wrong number of parameters in CAllFluorophores::ApplyListOfVariation", 0);
    return false;
  }
  bFitLaserPowerTimeDrift = flags[1] != 0;
  bFitRadialSigMagDrift = flags[2] != 0;
  bFitLaserConeDiameter = flags[3] != 0;
  return true;
}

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
  // A count of zero or less is a size query: the caller gets 6 in *pnpars and calls again to have
  // the list.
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
  // A NaN fails this test too, and the count then stays as it is. A fraction is cut off, so 3.7
  // gives 3 fluorophores.
  if (n >= 1 && n <= kMaxFluorophores) Allocate(static_cast<int>(n));
  float* set[] = {&LaserPowerTimeDrift, &RadialSigMagDrift, &LaserConeDiameter,
                  &ConvolutionRadius, &FloMagConvolLevel};
  for (int i = 2; i <= std::min({6, nlist, nfound}); ++i) *set[i - 2] = list[i];
}
