#include "multisignal/fluorophore.h"

#include <cmath>

#include "kit/nrutil.h"

CFluorophore::CFluorophore() = default;

CFluorophore::~CFluorophore() {
  Release();
  SetInitialBurnSize(0);
}

void CFluorophore::Release() {
  if (pRateConstantsOn) free_vector(pRateConstantsOn, 1, nWavelengths > 0 ? nWavelengths : 1);
  if (pInfTimeSteadyStateOn)
    free_vector(pInfTimeSteadyStateOn, 1, nWavelengths > 0 ? nWavelengths : 1);
  if (pResetTimes) free_vector(pResetTimes, 1, nResetTimes > 0 ? nResetTimes : 1);
  if (ppRecoveryLevels)
    free_matrix(ppRecoveryLevels, 1, nWavelengths > 0 ? nWavelengths : 1, 1,
                nResetTimes > 0 ? nResetTimes : 1);
  pRateConstantsOn = pInfTimeSteadyStateOn = pResetTimes = nullptr;
  ppRecoveryLevels = nullptr;
}

void CFluorophore::SetSize(int nwavelengths, int nresettimes) {
  Release();
  nWavelengths = nwavelengths > 0 ? nwavelengths : 0;
  nResetTimes = nresettimes > 0 ? nresettimes : 0;
  int nw = nWavelengths > 0 ? nWavelengths : 1;
  int nr = nResetTimes > 0 ? nResetTimes : 1;
  pRateConstantsOn = vector(1, nw);
  pInfTimeSteadyStateOn = vector(1, nw);
  pResetTimes = vector(1, nr);
  ppRecoveryLevels = matrix(1, nw, 1, nr);
}

void CFluorophore::SetInitialBurnSize(int n) {
  if (pInitialBurnFact) free_dvector(pInitialBurnFact, 1, nInitialBurn > 0 ? nInitialBurn : 1);
  if (pInitialBurnRad) free_dvector(pInitialBurnRad, 1, nInitialBurn > 0 ? nInitialBurn : 1);
  pInitialBurnFact = pInitialBurnRad = nullptr;
  nInitialBurn = n > 0 ? n : 0;
  if (nInitialBurn > 0) {
    pInitialBurnFact = dvector(1, nInitialBurn);
    pInitialBurnRad = dvector(1, nInitialBurn);
  }
}

void CFluorophore::CopyFloTo(CFluorophore* t) const {
  if (!t || t == this) return;
  t->SetSize(nWavelengths, nResetTimes);
  for (int w = 1; w <= nWavelengths; w++) {
    t->pRateConstantsOn[w] = pRateConstantsOn[w];
    t->pInfTimeSteadyStateOn[w] = pInfTimeSteadyStateOn[w];
    for (int k = 1; k <= nResetTimes; k++) t->ppRecoveryLevels[w][k] = ppRecoveryLevels[w][k];
  }
  for (int k = 1; k <= nResetTimes; k++) t->pResetTimes[k] = pResetTimes[k];
  t->bSwitching = bSwitching;
  t->bBurning = bBurning;
  t->bWithBurnReset = bWithBurnReset;
  t->BurnStartTime = BurnStartTime;
  t->BurnEndTime = BurnEndTime;
  t->BurnResetTime = BurnResetTime;
  t->BurnBeamWidth = BurnBeamWidth;
  t->BurnRate = BurnRate;
  t->BurnCenterRadius = BurnCenterRadius;
  t->BurnZone = BurnZone;
  t->BurnAsym = BurnAsym;
  t->BurnDepth = BurnDepth;
  t->BurnCenterRadius2 = BurnCenterRadius2;
  t->BurnZone2 = BurnZone2;
  t->BurnRate2Fract = BurnRate2Fract;
  t->bWithInitialBurn = bWithInitialBurn;
  t->SetInitialBurnSize(nInitialBurn);
  for (int i = 1; i <= nInitialBurn; i++) {
    t->pInitialBurnFact[i] = pInitialBurnFact[i];
    t->pInitialBurnRad[i] = pInitialBurnRad[i];
  }
}

// Photophysics: after switching on (or after the last reset) the signal relaxes from its start
// level S towards the steady level I with the rate k_on (per hour).
void CFluorophore::ResetState(int w, double t, double* tau, double* start) const {
  *tau = t;
  *start = 1.0;
  if (!bSwitching) return;
  for (int k = 1; k <= nResetTimes && t > pResetTimes[k]; k++) {
    *tau = t - pResetTimes[k];
    *start = ppRecoveryLevels[w][k];
  }
}

double CFluorophore::GetRelativeTemporalSignalLevel(int w, double t) const {
  if (w < 1 || w > nWavelengths) return 1.0;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double I = pInfTimeSteadyStateOn[w];
  double level = S * (I + (1.0 - I) * std::exp(-std::fabs(pRateConstantsOn[w]) * tau / 3600.0));
  return level < 0 ? 0 : level;
}

// The molecules sediment through an excitation that decreases with radius (∝ 5.8/r); the
// factor T averages exp(ω²s τ) over the decay time.
static double RefinedLevel(double S, double I, double kon, double tau, double T, double r) {
  double ex = r > 0 ? -std::fabs(kon) * tau * T * (5.8 / r) / 3600.0
                    : -std::fabs(kon) * tau * T / 3600.0;
  double level = S * (I + (1.0 - I) * std::exp(ex));
  return level < 0 ? 0 : level;
}

bool CFluorophore::GetRelativeTemporalSignalLevelRefined(int w, double t, int nrads,
                                                         float* radiusvec, double* out,
                                                         double omomS) const {
  if (nrads < 1 || !out || !radiusvec) return false;
  if (w < 1 || w > nWavelengths) return false;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double x = omomS * tau;
  double T = x > 0 ? (std::exp(x) - 1.0) / x : 1.0;
  for (int i = 1; i <= nrads; i++)
    out[i] = RefinedLevel(S, pInfTimeSteadyStateOn[w], pRateConstantsOn[w], tau, T, radiusvec[i]);
  return true;
}

double CFluorophore::GetRelativeTemporalSignalLevelRefined(int w, double t, double radius,
                                                           double omomS) const {
  if (w < 1 || w > nWavelengths) return 1.0;
  double tau, S;
  ResetState(w, t, &tau, &S);
  double x = omomS * tau;
  double T = x > 0 ? (std::exp(x) - 1.0) / x : 1.0;
  return RefinedLevel(S, pInfTimeSteadyStateOn[w], pRateConstantsOn[w], tau, T, radius);
}

CAllFluorophores::~CAllFluorophores() { delete[] block_; }

void CAllFluorophores::SetNumber(int n) {
  delete[] block_;
  block_ = nullptr;
  pFLO = nullptr;
  nFlo = n > 0 ? n : 0;
  if (nFlo > 0) {
    block_ = new CFluorophore[nFlo + 1];
    pFLO = block_;
  }
}
