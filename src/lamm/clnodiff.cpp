// Species without diffusion: the boundary is a step at meniscus × exp(ω²s t) with the plateau
// c0 exp(−2ω²s t) behind it (radial dilution), computed directly on each scan's radii.
#include <cmath>
#include <vector>

#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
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
  if (CLbCompressibleSolvent) {
    double w = CLbRampOmega || CLVariableRotorSpeed ? RpmToRadPerSec(rotorspeed)
                                                    : RpmToRadPerSec(CLConstOmega);
    double tau = scancorr ? ((ws > 0 ? m : b) * std::exp(ws * t) - m) / v : 0;
    CLCompressibleNoDiffProfile(c0, w, t + tau, radiusvec, fitvalues, n);
    if (CLbCorrectAbsorbanceRadialRes)
      CLLogConvoluteScan(n, CLfAbsorbanceScanRadialResolution, radiusvec, fitvalues);
    return;
  }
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

// In a compressible solvent the density rises with the pressure, ρ ≈ ρ_m (1 + κρ_m ω²(r² − m²)/2),
// so the particles slow down towards the bottom: dr/dt = A r (K − B r²) with
// A = ω²s₀/(1 − v̄ρ), B = v̄ρ²ω²κ/2, C = 1 − v̄ρ and K = m²B + C (SI units). Along the
// characteristic that starts at x, r(t)² = K x² E / (B x² E + K − B x²) with E = e^(2AKt), and
// the concentration there is c₀ e^(−2AKt) (E x² B + K − x² B)² / K². The cell holds material
// between the characteristics from the meniscus and from the bottom; elsewhere 0.
void CLammIdeal::CLCompressibleNoDiffProfile(float c0, double w, double t, float* radiusvec,
                                              float* fitvalues, int n) {
  const double kappa = 1e-6 * CLCOMPRESSIBILITY;
  const double s0 = CLSedcoeff * 1e-13 / CLbufferrelviscosity * (1 - CLVBAR * CLbufferdensity) /
                    (1 - CLVBAR * STANDARDDENSITY);
  const double rho = 1000 * CLbufferdensity, vb = 0.001 * CLVBAR, m = CLMeniscus / 100;
  const double C = 1 - vb * rho, A = w * w * s0 / C, B = 0.5 * vb * rho * rho * w * w * kappa;
  const double K = m * m * B + C, q = std::exp(-2 * A * t * K), E = 1 / q;
  auto position = [&](double x) {  // cm
    return 100 * x * std::sqrt(K) / std::sqrt(q * (E * x * x * B + K - x * x * B));
  };
  auto conc = [&](double x) {
    double u = E * x * x * B + K - x * x * B;
    return q * c0 / (K * K) * u * u;
  };
  // characteristics from the meniscus, from each radius inside the cell, and from the bottom
  std::vector<double> p, c;
  p.reserve(n + 2);
  c.reserve(n + 2);
  auto add = [&](double rcm) {
    double x = rcm / 100, pos = position(x);
    if (!std::isfinite(pos)) return;
    p.push_back(pos);
    c.push_back(conc(x));
  };
  add(CLMeniscus);
  for (int i = 1; i <= n; i++)
    if (radiusvec[i] > CLMeniscus && radiusvec[i] < CLBottom) add(radiusvec[i]);
  add(CLBottom);
  size_t j = 1;
  for (int i = 1; i <= n; i++) {
    double r = radiusvec[i];
    float val = 0;
    if (p.size() >= 2 && r >= p.front() && r <= p.back()) {
      if (r < p[j - 1]) j = 1;
      while (j + 1 < p.size() && p[j] < r) j++;
      double h = p[j] - p[j - 1];
      val = (float)(h > 0 ? c[j - 1] + (c[j] - c[j - 1]) * (r - p[j - 1]) / h : c[j]);
    }
    fitvalues[i] = val;
  }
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
