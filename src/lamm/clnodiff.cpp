// Species without diffusion: the boundary is a step at meniscus × exp(ω²s t) with the plateau
// c0 exp(−2ω²s t) behind it (radial dilution), computed directly on each scan's radii.
#include <cmath>

#include "datafiles/xladat.h"
#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "kit/wincurve.h"


void CLammIdeal::CLLammNoDiffvec(float c0, double elapsedtime, double rotorspeed, double omomt,
                                 float* radiusvec, float* fitvalues, int n) {
  double t, ws;
  if (CLbRampOmega || CLVariableRotorSpeed) {
    double w = RpmToRadPerSec(rotorspeed);
    t = omomt / (w * w);
    ws = w * w * CLSedcoeff * 1e-13;
  } else {
    t = elapsedtime;
    ws = CLOmOmS;
  }
  if (bSecondSignalState) {
    ErrorMessage("\nCLLammNoDiffvec not implemented for bSecondSignalState", 0);
    return;
  }
  double m = CLMeniscus, b = CLBottom, d = CLbandthickness;
  bool scancorr = CLfAbsorbanceScanVelocity > 0 && CLbCorrectAbsorbanceTimeRes;
  double v = CLfAbsorbanceScanVelocity / 60.0;
  float R, P, Q;
  auto boundary = [&](double tt, float* pR, float* pP) {
    if (ws > 0) {
      if (ws * tt > 2) {
        *pR = 10.0f;
        *pP = 0;
      } else {
        *pR = (float)(m * std::exp(ws * tt));
        *pP = (float)(c0 * std::exp(-2 * ws * tt));
      }
    } else {
      if (ws * tt < -2) {
        *pR = 3.0f;
        *pP = 0;
      } else {
        *pR = (float)(b * std::exp(ws * tt));
        *pP = (float)(c0 * std::exp(-2 * ws * tt));
      }
    }
  };
  if (!scancorr) {
    boundary(t, &R, &P);
    Q = (float)(std::exp(ws * t) * (m + d));
  } else {
    double R0 = (ws > 0 ? m : b) * std::exp(ws * t);
    double tau = (R0 - m) / v;
    boundary(t + tau, &R, &P);
    double Q0 = std::exp(ws * t) * (m + d);
    double tauQ = (Q0 - m) / v;
    Q = (float)(std::exp(ws * (t + tauQ)) * (m + d));
  }
  for (int i = 1; i <= n; i++) {
    float r = radiusvec[i];
    float g = scancorr ? (float)std::exp(-2 * ws * (r - m) / v) : 1.0f;
    float val;
    if (CLbBandAnalysis) {
      if (CLbInvertBand)
        val = (r >= R && r >= Q) ? P * g : 0;
      else
        val = (r >= R && r < Q) ? P * g : 0;
    } else if (CLbSynthBoundStepAnalysis) {
      val = r < R ? 0 : (r >= Q ? P * g : (float)(CLpresteppercent * P * g));
    } else if (ws > 0) {
      val = r >= R ? P * g : 0;
    } else {
      val = r > R ? 0 : P * g;
    }
    fitvalues[i] = val;
  }
  if (CLbCorrectAbsorbanceRadialRes)
    CLLogConvoluteScan(n, CLfAbsorbanceScanRadialResolution, radiusvec, fitvalues);
}

static void AddRowOnto(float* out, const float* tmp, int n) {
  for (int j = 1; j <= n; j++) out[j] += tmp[j];
}

void CLammIdeal::CLSimulateNoDiff() {
  for (int f = 1; f <= CLNFILES; f++) {
    float* row = CLTargetRow(f);
    float* radii = CLScanRadii(f);
    int np = CLScanNPoints(f);
    if (!row || !radii || np < 1) continue;
    const XLAPARAMETER& h = pVUZDataToSimulate[f];
    CLLammNoDiffvec((float)CLIniUniConc, CLAbsOffsetTime + h.ElapsedSeconds, h.Omega,
                    h.OmegaSquareT, radii, row, np);
    CLApplyFloCorrections(f, row, CLAbsOffsetTime + h.RealTime);
    if (bCLWithVariableOutputGrid || bCLAddToSameOutputGrid) AddRowOnto(CLppOutputArray[f], row, np);
  }
}

void CLammIdeal::CLSimulateNoSedNoDiff() {
  for (int f = 1; f <= CLNFILES; f++) {
    float* row = CLTargetRow(f);
    float* radii = CLScanRadii(f);
    int np = CLScanNPoints(f);
    if (!row || !radii || np < 1) continue;
    O1LinearMapToNewGrid(np, radii, row, CLnGridSize, CLGrid, CLFree);
    CLApplyFloCorrections(f, row, CLAbsOffsetTime + pVUZDataToSimulate[f].RealTime);
    if (bCLWithVariableOutputGrid || bCLAddToSameOutputGrid) AddRowOnto(CLppOutputArray[f], row, np);
  }
}
