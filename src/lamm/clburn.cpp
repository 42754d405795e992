// Photobleaching by a laser burn of one or two zones of the cell: bleached (dark) molecules
// sediment and diffuse with the bright ones but give no signal until an optional reset.
#include <cmath>

#include "kit/nrutil.h"
#include "lamm/clammid.h"
#include "kit/wincurve.h"

// Turns burn settings into a decay rate for each grid node and moves material between the bright
// profile CLFree and the dark CLFreeDark, leaving their sum at a node unchanged. Settings must be
// loaded before InitializeBurn builds the rate profile for the current grid; Burn then applies it
// over a given time increment, and does nothing without a profile or dark array. A separate path
// stores a table of fractions and darkens CLFree by it in one go.
bool CLammIdeal::LoadBurnParameters(double start, double end, double reset, double beamwidth,
                                    double rate, double centerradius, double zone, double depth,
                                    double asym, double centerradius2, double zone2,
                                    double rate2fract) {
  BurnStartTime = start;
  BurnEndTime = end;
  BurnResetTime = reset > end ? reset : -1.0;
  BurnBeamWidth = beamwidth;
  BurnRate = rate;
  BurnCenterRadius = centerradius;
  BurnZone = zone;
  BurnDepth = depth;
  BurnAsym = asym;
  BurnCenterRadius2 = centerradius2;
  BurnZone2 = zone2;
  BurnRate2Fract = rate2fract < 0 ? 0 : (rate2fract > 1 ? 1 : rate2fract);
  BurningMaxDt = 10;
  bool ok = start >= 0 && end >= 0 && beamwidth > 0 && end >= start &&
            !(BurnResetTime > 0 && end > BurnResetTime);
  // Rejected settings stay stored; only this flag and the return value tell.
  bSecondSignalState = ok;
  return ok;
}

// Illuminated cross-section of one zone at distance d from its centre, integrated over the
// depth of the cone (trapezoid rule over 101 levels).
static double ZoneValue(double r, double Rc, double Z, double alpha, double H) {
  double d = std::fabs(r - Rc), dz, Zz;
  bool outer = alpha >= 1 ? r >= Rc : r > Rc;
  if (alpha >= 1) {
    dz = outer ? d / alpha : d;
    Zz = outer ? Z * alpha : Z;
  } else {
    dz = outer ? d : d * alpha;
    Zz = outer ? Z : Z / alpha;
  }
  // A zone of zero width or depth contributes nothing, and the divisions below never see a zero.
  if (dz > Zz / 2 || !(Zz > 0) || !(H > 0)) return 0;
  double h = (H - dz * H / (Zz / 2)) / 100;
  double sum = 0, prev = 0;
  for (int z = 0; z <= 100; z++) {
    double v = 0;
    if (z < 100) {
      double q = (H - z * h) * (Z / 2) / H;
      double ratio = q > 0 ? dz / q : 2;
      // Chord of a circle of radius q at distance dz: q = 0.1 and dz = 0.06 give ratio 0.6, sine
      // 0.8, length 0.16.
      v = ratio <= 1 ? 2 * q * std::sin(std::acos(ratio)) : 0;
    }
    if (z > 0) sum += 0.5 * (prev + v) * h;
    prev = v;
  }
  return sum;
}

bool CLammIdeal::InitializeBurn() {
  int n = CLnGridSize;
  if (!CLGrid || n < 1) return false;
  // The old size is needed to free the buffer, so it is compared and used before being replaced.
  if (pTmpBurnIntensityProfile && npTmpBurnIntensityProfile != n) {
    free_dvector(pTmpBurnIntensityProfile, 1, npTmpBurnIntensityProfile);
    pTmpBurnIntensityProfile = nullptr;
  }
  if (!pTmpBurnIntensityProfile) {
    pTmpBurnIntensityProfile = dvector(1, n);
    npTmpBurnIntensityProfile = n;
  }
  double K = 1.7 / BurnBeamWidth * BurnRate / 3600;
  double alpha = BurnAsym < 0.1 ? 0.1 : (BurnAsym > 10 ? 10 : BurnAsym);
  double* z1 = dvector(1, n);
  double* z2 = dvector(1, n);
  double s1 = 0, s2 = 0;
  for (int i = 1; i <= n; i++) {
    z1[i] = ZoneValue(CLGrid[i], BurnCenterRadius, BurnZone, alpha, BurnDepth);
    z2[i] = ZoneValue(CLGrid[i], BurnCenterRadius2, BurnZone2, alpha, BurnDepth);
    s1 += z1[i];
    s2 += z2[i];
  }
  for (int i = 1; i <= n; i++) {
    // Shares sum to 1 over the nodes (1 and 3 become 0.25 and 0.75), so the profile fits only the
    // grid it was built on. A zone missing the grid stays all zero.
    double a = s1 != 0 ? z1[i] / s1 : z1[i];
    double b = s2 != 0 ? z2[i] / s2 : z2[i];
    pTmpBurnIntensityProfile[i] = -K * ((1 - BurnRate2Fract) * a + BurnRate2Fract * b);
  }
  free_dvector(z1, 1, n);
  free_dvector(z2, 1, n);
  return true;
}

void CLammIdeal::Burn(double timeinc) {
  if (!pTmpBurnIntensityProfile || !CLFreeDark) return;
  for (int i = 1; i <= CLnGridSize && i <= npTmpBurnIntensityProfile; i++) {
    // The profile is negative for a positive rate: −0.01 over 10 time units darkens 1 − e^(−0.1),
    // about 9.5 %.
    double b = CLFree[i] * (1 - std::exp(pTmpBurnIntensityProfile[i] * timeinc));
    CLFree[i] -= b;
    CLFreeDark[i] += b;
  }
}

void CLammIdeal::UnBurnAll() {
  if (!CLFreeDark) return;
  for (int i = 1; i <= CLnGridSize; i++) {
    CLFree[i] += CLFreeDark[i];
    // The solver starts its next step from CLOldFree, so that profile must regain its dark part
    // too.
    CLOldFree[i] += CLOldFreeDark[i];
    CLFreeDark[i] = CLOldFreeDark[i] = 0;
  }
}

void CLammIdeal::LoadInitialBurnParameters(int ngrid, double* factrads, double* factvec) {
  // Free with the old count before InitialBurnnGrid changes.
  if (pInitialBurnVec) free_dvector(pInitialBurnVec, 1, InitialBurnnGrid);
  if (pInitialBurnVecRad) free_dvector(pInitialBurnVecRad, 1, InitialBurnnGrid);
  pInitialBurnVec = pInitialBurnVecRad = nullptr;
  InitialBurnnGrid = 0;
  if (ngrid <= 0 || !factrads || !factvec) {
    bInitialBurned = false;
    return;
  }
  InitialBurnnGrid = ngrid;
  pInitialBurnVec = dvector(1, ngrid);
  pInitialBurnVecRad = dvector(1, ngrid);
  for (int i = 1; i <= ngrid; i++) {
    pInitialBurnVec[i] = factvec[i];
    pInitialBurnVecRad[i] = factrads[i];
  }
  bInitialBurned = true;
}

void CLammIdeal::InitialBurn() {
  if (!bInitialBurned || !pInitialBurnVec || !CLFreeDark) return;
  int n = CLnGridSize;
  double* f = dvector(1, n);
  O1LinearMapToNewGrid(n, CLGrid, f, InitialBurnnGrid, pInitialBurnVecRad, pInitialBurnVec);
  for (int i = 1; i <= n; i++) {
    // f is the fraction darkened, and bInitialBurned stays set: a second call with 0.5 would leave
    // 0.25 bright.
    double b = CLFree[i] * f[i];
    CLFree[i] -= b;
    CLFreeDark[i] += b;
  }
  free_dvector(f, 1, n);
}
