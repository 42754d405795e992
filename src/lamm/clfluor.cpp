// Fluorescence optics: signal gradient with radius, drift with time (laser power, photophysics
// of the fluorophore), the shadow of the excitation cone near the bottom and the radial blur,
// applied to each scan's profile after a pass.
#include <cmath>

#include "datafiles/xladat.h"
#include "kit/units.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "multisignal/fluorophore.h"

// Hands the settings of one fluorophore (whichone is 1-based) to the setters below; a null pointer
// or a number out of range leaves all settings as they were. Gradient, shadow and blur are passed
// on just when they differ measurably from their neutral values.
void CLammIdeal::CLExtractAllFluorophoreParameters(CAllFluorophores* pAllFlos, int whichone) {
  if (!pAllFlos || !pAllFlos->pFLO || whichone < 1 || whichone > pAllFlos->nFLO) return;
  CFluorophore* F = &pAllFlos->pFLO[whichone];
  // The drift is set even when the linear part is off, because the copied fluorophore supplies its
  // own time course.
  CLSetFloMagDrift(F, 1, std::fabs(pAllFlos->LaserPowerTimeDrift) > 1e-8,
                   pAllFlos->LaserPowerTimeDrift);
  if (std::fabs(pAllFlos->RadialSigMagDrift - 1) > 1e-5)
    CLSetFloMagGradient(true, pAllFlos->RadialSigMagDrift);
  // The shadow matters only if it reaches the fitted range, and the blur carries it further
  // inwards, hence the sum. With the bottom at 7.2, a cone of 0.1 and a blur of 0.05 the reach
  // starts at 7.05: a right fit limit of 7.1 needs the shadow, one of 7.0 does not.
  if (std::fabs(pAllFlos->LaserConeDiameter) > 0.001 &&
      CLBottom - (pAllFlos->LaserConeDiameter + pAllFlos->ConvolutionRadius) < CLFitRightLim)
    CLSetFloMagShadow(true, std::fabs(pAllFlos->LaserConeDiameter));
  if (std::fabs(pAllFlos->ConvolutionRadius) > 0.001)
    CLSetFloConvolution(true, std::fabs(pAllFlos->ConvolutionRadius), pAllFlos->FloMagConvolLevel);
  if (F->bBurning) {
    // Makes the solver carry the dark population CLFreeDark beside CLFree, which also rules out
    // the planned steps.
    bSecondSignalState = true;
    // A reset time of -1 means no reset: CLCCNBookKeeping restores the signal only for a
    // BurnResetTime above 0.
    LoadBurnParameters(F->BurnStartTime, F->BurnEndTime, F->bWithBurnReset ? F->BurnResetTime : -1,
                       F->BurnBeamWidth, F->BurnRate, F->BurnCenterRadius, F->BurnZone,
                       F->BurnDepth, F->BurnAsym, F->BurnCenterRadius2, F->BurnZone2,
                       F->BurnRate2Fract);
  } else {
    bSecondSignalState = false;
  }
  if (F->bWithInitialBurn)
    LoadInitialBurnParameters(F->nInitialBurn, F->pInitialBurnRad, F->pInitialBurnFact);
  else
    bInitialBurned = false;
}

// Drift taken from a fluorophore. The arguments are checked before the old copy is deleted, so a
// rejected call changes nothing. The object owns its copy pFlo; pFlotmpl must therefore not be
// pFlo itself, which is deleted before the copying.
void CLammIdeal::CLSetFloMagDrift(CFluorophore* pFlotmpl, int wl, bool bdrift,
                                  float driftperhour) {
  if (!pFlotmpl) {
    ErrorMessage("the fluorescence optics cannot be set: no fluorophore was given (a fault of the program)", 0);
    return;
  }
  if (wl < 1) {
    ErrorMessage("the fluorescence optics cannot be set: wavelength number below 1 (a fault of the program)", 0);
    return;
  }
  if (wl > pFlotmpl->nWavelengths) {
    ErrorMessage("the fluorescence optics cannot be set: wavelength number beyond those of the fluorophore (a fault of the program)", 0);
    return;
  }
  delete pFlo;
  pFlo = new CFluorophore;
  pFlotmpl->CopyFloTo(pFlo);
  iFloWl = wl;
  bFloMagDriftLinear = bdrift;
  // From per hour to per second: 0.036 per hour becomes 1e-5 per second, a factor of 1.01 after
  // 1000 s.
  CLFloMagDriftLinearPerSec = driftperhour / 3600.0;
  bCLwithFloMagDrift = true;
}

// Drift given by plain linear and exponential laws. Switching off clears just the main flag, and
// the stored rates stay.
void CLammIdeal::CLSetFloMagDrift(bool switchon, bool bdrift, float driftperhour,
                                  bool bexponential, float exponentperhour, float maxamp) {
  if (!switchon) {
    bCLwithFloMagDrift = false;
    return;
  }
  bCLwithFloMagDrift = true;
  bFloMagDriftLinear = bdrift;
  CLFloMagDriftLinearPerSec = driftperhour / 3600.0;
  bFloMagDriftExponential = bexponential;
  CLFloMagDriftExpFactorPerSec = exponentperhour / 3600.0;
  // An amplitude of 1 makes the exponential law equal to 1 at all times.
  CLFloMagDriftExpMaxAmp = bexponential ? maxamp : 1.0;
}

void CLammIdeal::CLSetFloMagGradient(bool switchon, float gradient) {
  bCLwithFloMagGradient = switchon;
  // Stored as the excess over 1 per unit of radius: 1.05 becomes 0.05, so a point 0.5 beyond the
  // meniscus is scaled by 1.025.
  CLFloMagGradientDelta = switchon ? gradient - 1.0 : 0;
}

void CLammIdeal::CLSetFloConvolution(bool switchon, float radrange, float distfactor) {
  if (switchon && radrange > 0.001) {
    bCLwithFloConvolution = true;
    CLFloMagConvolution = radrange;
    CLFloMagConvolutionDistFactor = distfactor;
    // 0 means not yet checked, 1 equidistant, 2 not equidistant or no usable grid.
    iCheckedDataEquidistant = 0;
    if (bCLOutputParamsLoadOK) {
      // The check must come first, since SetUpConvolVector builds a table only in state 1; range
      // and distance factor must also be stored by now.
      CheckAreDataEquidistant();
      SetUpConvolVector();
    }
  } else {
    bCLwithFloConvolution = false;
    CLFloMagConvolution = 0;
  }
}

void CLammIdeal::CLSetFloMagShadow(bool switchon, float radrange) {
  bCLWithFloMagShadow = switchon;
  CLFloMagShadow = switchon ? radrange : 0;
}

double CLammIdeal::CLCalculateMagDriftFactor(double t) {
  if (!bCLwithFloMagDrift) return 1;
  double L = bFloMagDriftLinear ? 1 + t * CLFloMagDriftLinearPerSec : 1;
  // A fluorophore takes precedence over the exponential law; the linear part multiplies either.
  if (pFlo) return L * pFlo->GetRelativeTemporalSignalLevel(iFloWl, t);
  if (bFloMagDriftExponential) {
    double A = CLFloMagDriftExpMaxAmp;
    // Runs from 1 at time 0 towards A: with A = 0.5 it is 0.75 once the exponential has fallen to
    // one half. A negative result is cut to 0.
    double f = A + std::exp(-std::fabs(CLFloMagDriftExpFactorPerSec) * t) * (1 - A);
    return L * (f > 0 ? f : 0);
  }
  return L;
}

// The drift factor for each of the n radii, left in tmpMagDriftFactorVec until the next call.
// False means that no factors are to be applied; for valid n and r the vector then holds ones.
bool CLammIdeal::CLCalculateMagDriftFactorVecRefined(double t, int n, float* r, double rpm,
                                                     double s) {
  if (n <= 0 || !r) return false;
  if (tmpMagDriftFactorVec && ntmpMagDriftFactorVec != n) {
    free_dvector(tmpMagDriftFactorVec, 1, ntmpMagDriftFactorVec);
    tmpMagDriftFactorVec = nullptr;
  }
  if (!tmpMagDriftFactorVec) {
    tmpMagDriftFactorVec = dvector(1, n);
    ntmpMagDriftFactorVec = n;
  }
  double* D = tmpMagDriftFactorVec;
  for (int i = 1; i <= n; i++) D[i] = 1;
  tmpMagDriftFactorVecOK = false;
  if (!bCLwithFloMagDrift) return false;
  double L = bFloMagDriftLinear ? 1 + t * CLFloMagDriftLinearPerSec : 1;
  if (pFlo) {
    double w = RpmToRadPerSec(rpm);
    // The last argument is the sedimentation rate w²s, with 1e-13 converting s from Svedberg units
    // to seconds. A failed call may have left partial values, so the ones are written again.
    if (!pFlo->GetRelativeTemporalSignalLevelRefined(iFloWl, t, n, r, D, w * w * s * 1e-13)) {
      for (int i = 1; i <= n; i++) D[i] = 1;
      return false;
    }
  } else if (bFloMagDriftExponential) {
    double A = CLFloMagDriftExpMaxAmp;
    double f = A + std::exp(-std::fabs(CLFloMagDriftExpFactorPerSec) * t) * (1 - A);
    for (int i = 1; i <= n; i++) D[i] = f > 0 ? f : 0;
  }
  for (int i = 1; i <= n; i++) D[i] *= L;
  tmpMagDriftFactorVecOK = true;
  return true;
}

void CLammIdeal::CheckAreDataEquidistant() {
  if (!bCLWithVariableOutputGrid) {
    if (!CLpOutputGrid || CLpnout < 2) {
      iCheckedDataEquidistant = 2;
      return;
    }
    double d = CLpOutputGrid[2] - CLpOutputGrid[1];
    iCheckedDataEquidistant = 1;
    for (int i = 3; i <= CLpnout; i++)
      if (std::fabs((CLpOutputGrid[i] - CLpOutputGrid[i - 1]) - d) > 1e-5) iCheckedDataEquidistant = 2;
    return;
  }
  if (!CLppVarOutputGrid || !CLpVarnout || CLNFILES < 1 || CLpVarnout[1] < 2) {
    iCheckedDataEquidistant = 2;
    return;
  }
  double d = CLppVarOutputGrid[1][2] - CLppVarOutputGrid[1][1];
  iCheckedDataEquidistant = 1;
  // Each scan is held to the spacing of the first, because one table made from grid 1 serves them
  // all.
  for (int f = 1; f <= CLNFILES; f++)
    for (int i = 2; i <= CLpVarnout[f]; i++)
      if (std::fabs((CLppVarOutputGrid[f][i] - CLppVarOutputGrid[f][i - 1]) - d) > 1e-8)
        iCheckedDataEquidistant = 2;
}

void CLammIdeal::SetUpConvolVector() {
  // The old length is needed for freeing, so it is reset only afterwards.
  if (pFloMagConvolutionVector) free_vector(pFloMagConvolutionVector, 0, iFloMagConvolutionVector);
  pFloMagConvolutionVector = nullptr;
  iFloMagConvolutionVector = 0;
  if (iCheckedDataEquidistant != 1) return;
  const float* r = bCLWithVariableOutputGrid ? CLppVarOutputGrid[1] : CLpOutputGrid;
  double d = r[2] - r[1];
  // Without a positive spacing the search for the reach below would not end.
  if (!(d > 0)) return;
  double reach = CLFloMagConvolution * CLFloMagConvolutionDistFactor;
  int i = 0;
  while (i * d < reach) i++;
  // One entry beyond the reach: a spacing of 0.01 and a reach of 0.035 give i = 4 and entries 0 to
  // 5.
  iFloMagConvolutionVector = i + 1;
  pFloMagConvolutionVector = vector(0, iFloMagConvolutionVector);
  for (int k = 0; k <= iFloMagConvolutionVector; k++)
    pFloMagConvolutionVector[k] =
        (float)std::exp(-(k * d) * (k * d) / (CLFloMagConvolution * CLFloMagConvolution));
  if (!bCLWithVariableOutputGrid) {
    // First and last grid points between meniscus and bottom; 0 means none, and FloConvolution
    // then works without the table.
    iConvolutionMen = iConvolutionBot = 0;
    for (int k = 1; k <= CLpnout; k++)
      if (CLpOutputGrid[k] >= CLMeniscus) {
        iConvolutionMen = k;
        break;
      }
    for (int k = CLpnout; k >= 1; k--)
      if (CLpOutputGrid[k] <= CLBottom) {
        iConvolutionBot = k;
        break;
      }
  }
}

// Replaces each value by a Gaussian-weighted mean of its neighbours within w * k. Places outside
// the solution column count in the weights but add no signal, so the profile falls off towards
// both ends. The radii must ascend.
void CLammIdeal::FloConvolution(float* y, float* r, int n, float w, float k, float meniscus,
                                float bottom) {
  if (n < 2 || !(w > 0)) return;
  float* res = vector(1, n);
  double a = (r[n] - r[1]) / (n - 1);
  bool pre = pFloMagConvolutionVector && iCheckedDataEquidistant == 1 && iConvolutionMen > 0 &&
             iConvolutionBot > 0;
  for (int j = 1; j <= n; j++) {
    double wsum = 1, ssum = y[j];
    if (pre) {
      int m = (int)std::floor(w * k / a);
      if (m > iFloMagConvolutionVector) m = iFloMagConvolutionVector;
      for (int i = 1; i <= m; i++) {
        double g = pFloMagConvolutionVector[i];
        wsum += 2 * g;
        if (j + i >= iConvolutionMen && j + i <= iConvolutionBot && j + i <= n) ssum += g * y[j + i];
        if (j - i >= iConvolutionMen && j - i <= iConvolutionBot && j - i >= 1) ssum += g * y[j - i];
      }
    } else {
      double r0 = r[j], reach = w * k;
      for (int dir = -1; dir <= 1; dir += 2) {
        for (int step = 1;; step++) {
          int idx = j + dir * step;
          bool real = idx >= 1 && idx <= n;
          // Beyond the ends of the data, points are imagined at the mean spacing: index 0 lies at
          // r[1] - a.
          double rr = real ? r[idx] : (idx < 1 ? r[1] - (1 - idx) * a : r[n] + (idx - n) * a);
          double g = std::exp(-(rr - r0) * (rr - r0) / (w * w));
          wsum += g;
          if (real && rr >= meniscus && rr <= bottom) ssum += g * y[idx];
          // Tested after adding, so the first point at or past the reach still counts.
          if (dir > 0 ? rr >= r0 + reach : rr <= r0 - reach) break;
        }
      }
    }
    res[j] = (float)(ssum / wsum);
  }
  // Copied back only now, since every mean needs the unblurred neighbours.
  for (int j = 1; j <= n; j++) y[j] = res[j];
  free_vector(res, 1, n);
}

// Dims the points less than c from the bottom: full signal at distance c, half at the bottom
// itself, none from c beyond it.
void CLammIdeal::FloMagShadow(float* y, float* r, int n, float bottom, float c) {
  if (c <= 0) return;
  for (int i = 1; i <= n; i++) {
    double d = bottom - r[i];
    if (d > c) continue;
    // Together with the test above this keeps d / c within the domain of acos.
    if (d <= -c) {
      y[i] = 0;
      continue;
    }
    double a = std::acos(d / c);
    y[i] = (float)(y[i] * (1 - (2 * c * c * a - d * c * std::sin(a)) / (2 * M_PI * c * c)));
  }
}

bool CLammIdeal::CLAnyFloCorrection() const {
  return bCLwithFloMagGradient || bCLwithFloMagDrift || bCLWithFloMagShadow || bCLwithFloConvolution;
}

// Applies the enabled corrections to scan f in place. The first three scale each point by itself;
// the blur mixes neighbours and must come last, so that it spreads the already scaled and shaded
// signal.
void CLammIdeal::CLApplyFloCorrections(int f, float* y, double scantime) {
  if (!y || !CLAnyFloCorrection()) return;
  float* r = CLScanRadii(f);
  int n = CLScanNPoints(f);
  if (!r || n < 1) return;
  if (bCLwithFloMagGradient)
    for (int j = 1; j <= n; j++) y[j] *= (float)(1 + (r[j] - CLMeniscus) * CLFloMagGradientDelta);
  if (bCLwithFloMagDrift &&
      CLCalculateMagDriftFactorVecRefined(scantime, n, r, pVUZDataToSimulate[f].Omega, CLSedcoeff))
    for (int j = 1; j <= n; j++) y[j] *= (float)tmpMagDriftFactorVec[j];
  if (bCLWithFloMagShadow) FloMagShadow(y, r, n, (float)CLBottom, (float)CLFloMagShadow);
  if (bCLwithFloConvolution)
    FloConvolution(y, r, n, (float)CLFloMagConvolution, (float)CLFloMagConvolutionDistFactor,
                   (float)CLMeniscus, (float)CLBottom);
}
