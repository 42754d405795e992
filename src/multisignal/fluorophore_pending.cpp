// Placeholders until the fluorescence analysis is built: the set's adjustable parameters are
// only its three set-wide optics values; the per-fluorophore photophysics float with that analysis.
#include "kit/winutil.h"
#include "multisignal/fluorophore.h"

int CAllFluorophores::CountAdjustableParameters() {
  return int(bFitLaserPowerTimeDrift) + int(bFitRadialSigMagDrift) + int(bFitLaserConeDiameter);
}

float* CAllFluorophores::MakeListOfAdjustableParameters(int* npars) {
  int n = 0;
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
