// Linked global analyses of one A + B <-> AB interaction: each experiment's apparent log10 K
// and ΔH follow from global parameters and its conditions (temperature, co-solute, pH and
// buffer), then the A + B heat model runs with them. Also the thermodynamic relations they
// and the report use.
#include <cmath>
#include <cstdio>

#include "evaluation/physconstants.h"
#include "evaluation/standardconditions.h"
#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "kit/winutil.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

// Integrated van 't Hoff relation with constant ΔCp:
//   ln K(T) = ln K_r + (ΔCp/R)(ln(T/T_r) + T_r/T − 1) − (ΔH_r/R)(1/T − 1/T_r),
//   ΔH(T) = ΔH_r + ΔCp (T − T_r).
// Taken in log10 directly, so no exponential can underflow.
float GibbsHelmholtz(float targetT, float refT, float log10Ka_refT, float deltaH_refT,
                     float deltacp_refT, float* plog10KaT, float* pdeltaHT) {
  const double T = targetT, Tr = refT, R = _GASCONSTANT_KCALMOL_;
  const double x = (std::log(T / Tr) + Tr / T - 1.0) * deltacp_refT / R -
                   (deltaH_refT / R) * (1.0 / T - 1.0 / Tr);
  const double logK = log10Ka_refT + x / std::log(10.0);
  if (plog10KaT) *plog10KaT = static_cast<float>(logK);
  if (pdeltaHT) *pdeltaHT = static_cast<float>(deltaH_refT + deltacp_refT * (T - Tr));
  return static_cast<float>(logK);
}

void ITCCalcABCGlobalTemperature(CExperiment* xp) {
  if (!bHetABCGlobalITCTemp) return;
  const float T = xp->fAverageTemperature + _ABSOLUTETEMPERATURE_;
  const float Tr = ITC_REFTEMPERATURE + _ABSOLUTETEMPERATURE_;
  float logK = logKa25, dH = deltaH25;
  GibbsHelmholtz(T, Tr, logKa25, deltaH25, HeatCapacity25, &logK, &dH);
  ITCCalcABC_forglobal(xp, logK, dH);
  xp->deltaHapplocal = dH;
  xp->logKapplocal = logK;
}

// log10 K = logKa25 − n ln(c / c_ref), c_ref from mM to M; a concentration not above 0 has no
// logarithm and is refused.
void ITCCalcABCGlobalSalt(CExperiment* xp) {
  if (!bHetABCGlobalITCSalt) return;
  const double c = xp->fCosolventConc, cref = ReferenceSaltConc * 0.001;
  if (!(c > 0.0) || !(cref > 0.0)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "co-solute concentration %g M and reference concentration %g mM of ITC #%d "
                  "must both be above 0",
                  c, static_cast<double>(ReferenceSaltConc), xp->iExperimentNumber);
    ErrorMessage(text, 0);
    if (xp->ppAFit && xp->NDAT)
      for (int r = 1; r <= xp->NFILES; ++r)
        if (xp->ppAFit[r])
          for (int i = 1; i <= xp->NDAT[r]; ++i) xp->ppAFit[r][i] = 0.0f;
    return;
  }
  const float logK =
      static_cast<float>(logKa25 + nlinkedion * std::log(cref) - nlinkedion * std::log(c));
  ITCCalcABC_forglobal(xp, logK, xp->deltaHapplocal);
  xp->logKapplocal = logK;
}

void ITCCalcABCGlobalProtonation(CExperiment* xp) {
  if (!bHetABCGlobalITCTempPHBuffer) return;
  const float H = std::pow(10.0f, -xp->fpH);
  const float T = xp->fAverageTemperature + _ABSOLUTETEMPERATURE_;
  const float Tr = ITC_REFTEMPERATURE + _ABSOLUTETEMPERATURE_;
  float logKint = logKa25, dHint = deltaH25;
  GibbsHelmholtz(T, Tr, logKa25, deltaH25, HeatCapacity25, &logKint, &dHint);
  float pKaf = pKafree, dHf = deltaHprotonationfree;
  GibbsHelmholtz(T, Tr, pKafree, deltaHprotonationfree, deltaCpprotonationfree, &pKaf, &dHf);
  float pKac = pKafree + deltapKacomplex_free;
  float dHc = deltaHprotonationfree + deltadeltaHHprotonationcomplex_free;
  GibbsHelmholtz(T, Tr, pKac, dHc, deltaCpprotonationfree + deltadeltaCpprotonationcomplex_free,
                 &pKac, &dHc);
  const double Kf = std::pow(10.0, pKaf), Kc = std::pow(10.0, pKac);
  // log10 K_app = log10 K_int + log10((1 + K_c[H]) / (1 + K_f[H])), kept in logarithms.
  const float logKapp =
      static_cast<float>(logKint + std::log10(1.0 + Kc * H) - std::log10(1.0 + Kf * H));
  const float thetaF = static_cast<float>(Kf * H / (1.0 + Kf * H));
  const float thetaC = static_cast<float>(Kc * H / (1.0 + Kc * H));
  const float nH = thetaC - thetaF;
  const float dHbuf =
      xp->fBufferIonizationEnthalpy + (T - Tr) * xp->fBufferIonizationHeatCapacity;
  const float dHapp = dHint + thetaC * dHc - thetaF * dHf + nH * dHbuf;
  ITCCalcABC_forglobal(xp, logKapp, dHapp);
  xp->deltaHapplocal = dHapp;
  xp->logKapplocal = logKapp;
  xp->nProtonslocal = nH;
}

void ITCCalcABCGlobalBuffer(CExperiment* xp) {
  if (!bHetABCGlobalITCBuffer) return;
  const float dHapp = deltaH25 + pKafree * xp->fBufferIonizationEnthalpy;
  ITCCalcABC_forglobal(xp, logKa25, dHapp);
  xp->deltaHapplocal = dHapp;
  xp->logKapplocal = logKa25;
}

void ASAnpASAp(float deltaCp25, float deltaH25v, float deltaG25, float* pdASAnp1, float* pdASAp1,
               float* pdASAnp2, float* pdASAp2, float* pdeltaSsolv, float* pdeltaSconf,
               float* pNfold, float* pNsinac) {
  const float c = 1000.0f * deltaCp25;                       // cal/(mol·K)
  const float a = 1000.0f * (deltaH25v + 35.0f * deltaCp25);  // cal/mol, 35 K above the reference
  // ΔCp = 0.45 ΔASA_np − 0.26 ΔASA_p, ΔH(60 °C) = −8.44 ΔASA_np + 31.4 ΔASA_p.
  const float f1 = 0.08378296859814338f;
  if (pdASAnp1) *pdASAnp1 = (31.4f * c + 0.26f * a) * f1;
  if (pdASAp1) *pdASAp1 = (0.45f * a + 8.44f * c) * f1;
  // ΔCp = 0.16 ΔASA_np + 0.12 ΔASA_p, ΔH(60 °C) = −1.91 ΔASA_np + 20.54 ΔASA_p.
  const float f2 = 0.2844464671748777f;
  if (pdASAnp2) *pdASAnp2 = (20.54f * c - 0.12f * a) * f2;
  if (pdASAp2) *pdASAp2 = (0.16f * a + 1.91f * c) * f2;
  const float dSassoc = 1000.0f * (deltaH25v - deltaG25) / (ITC_REFTEMPERATURE + 273.15f);
  const float dSsolv = c * std::log(298.15f / 385.15f);
  const float dSconf = dSassoc - dSsolv - 8.0f;
  if (pdeltaSsolv) *pdeltaSsolv = dSsolv;
  if (pdeltaSconf) *pdeltaSconf = dSconf;
  if (pNfold) *pNfold = dSconf / -5.6f;
  if (pNsinac) *pNsinac = c / 13.9f;
}
