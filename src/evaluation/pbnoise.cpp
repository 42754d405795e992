// Time-invariant (TI) and radial-invariant (RI) noise of sedimentation-velocity data fitted in
// partial-boundary windows: every grid point is covered by only some scans, so TI and RI are
// found by alternating least-squares half-steps until the residual stops changing.
#include <cmath>
#include <utility>

#include "evaluation/centredsystem.h"
#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "parameters/ormodels.h"

namespace {

// Scan k's own window on the common grid.
auto ScanWindow(CExperiment* e) {
  return [e](int k, int* L, int* R) {
    *L = e->iCommonGridLeftLimIndVEC[k];
    *R = e->iCommonGridRightLimIndVEC[k];
  };
}
// Component signals centred on their mean over the scans at each grid point.
auto PointCentred(CExperiment* e) {
  return [e](int j, int k, int r) -> double {
    return e->pppACommonLammFitData[compindx[j]][k][r] - e->ppACommonLammFitAvg[compindx[j]][r];
  };
}
const char* kNotConverging =
    "TI-RI iterations for partial boundary noise calculation not converging (1)";
const char* kDiverging = "diverging TI-RI iterations for partial boundary noise calculation (2)";
const char* kNotConverged =
    "TI-RI iterations for partial boundary noise calculation not converged (3)";

// Sum over the existing components of their signal at (k, r), each times its factor.
double Signal(CExperiment* e, int k, int r, bool withConcs) {
  double s = 0;
  for (int c = 1; c <= 4; ++c)
    if (e->ComponentSignalExists(c))
      s += withConcs ? static_cast<double>(e->pLocalConcentrations[c]) * e->pppACommonLammFitData[c][k][r]
                     : e->pppACommonLammFitData[c][k][r];
  return s;
}

float ResidualMeasure(CExperiment* e, bool withConcs) {
  double s = 0;
  for (int k = 1; k <= e->NFILES; ++k)
    for (int r = e->iCommonGridLeftLimIndVEC[k]; r <= e->iCommonGridRightLimIndVEC[k]; ++r) {
      double d = e->ppACommonGridAbs[k][r] - Signal(e, k, r, withConcs) -
                 e->pCommonTIBaseline[r] - e->pCommonRIBaseline[k];
      s += d * d;
    }
  return e->nFitTotal > 0 ? static_cast<float>(std::sqrt(s / e->nFitTotal)) : 0.0f;
}

void ZeroTIRI(CExperiment* e) {
  for (int r = 1; r <= e->nCommonGrid; ++r) e->pCommonTIBaseline[r] = 0;
  for (int k = 1; k <= e->NFILES; ++k) e->pCommonRIBaseline[k] = 0;
}


// Reports each of the three iteration messages at most once per run of an iteration.
struct OnceMessages {
  bool shown[3] = {};
  void Show(int which, const char* text) {
    if (shown[which]) return;
    shown[which] = true;
    ErrorMessage(text, 0);
  }
};
}  // namespace

float CExperiment::PBIterCalculateSSR() { return ResidualMeasure(this, false); }
float CExperiment::PBIterCalculateSSRConc() { return ResidualMeasure(this, true); }

void CExperiment::PBOptimizeTimeIDNoise() {
  MakeCommonDataAvgs();
  for (int r = 1; r <= nCommonGrid; ++r) {
    int f0 = iCommonGridScanMinIndVEC[r], f1 = iCommonGridScanMaxIndVEC[r];
    double s = 0;
    for (int f = f0; f <= f1; ++f) s += Signal(this, CTIMEORDER[f], r, false);
    pCommonTIBaseline[r] = f1 >= f0 ? static_cast<float>(pCommonAvgData[r] - s / (f1 - f0 + 1))
                                    : pCommonAvgData[r];
  }
  ProjectToMakeNewPpAFit();
  xBaseline = 0;
}

void CExperiment::PBOptimizeTimeIDNoiseAndConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  MakeLammFitAvgs(ncomps, compindx);
  MakeCommonDataAvgs();
  const int n = ncomps;
  BuildCentredSystem(
      *this, ScanWindow(this),
      [this](int k, int r) -> double { return ppACommonGridAbs[k][r] - pCommonAvgData[r]; },
      PointCentred(this), xpamatrix, xpbmatrix);
  SolveConcentrationSystem();
  for (int j = 1; j <= n; ++j) pLocalConcentrations[compindx[j]] = xpbmatrix[j];
  MakeConcsToC1Fractions();
  AverageResLocToTIBaseline(ncomps, compindx, xpbmatrix);
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
}

float CExperiment::PBIterOptimTIforGivenRI() {
  for (int r = 1; r <= nCommonGrid; ++r) {
    int f0 = iCommonGridScanMinIndVEC[r], f1 = iCommonGridScanMaxIndVEC[r];
    double s = 0;
    for (int f = f0; f <= f1; ++f) {
      int k = CTIMEORDER[f];
      s += -Signal(this, k, r, false) - pCommonRIBaseline[k];
    }
    pCommonTIBaseline[r] = f1 >= f0 ? static_cast<float>(pCommonAvgData[r] + s / (f1 - f0 + 1))
                                    : pCommonAvgData[r];
  }
  return PBIterCalculateSSR();
}

float CExperiment::PBIterOptimRIforGivenTI() {
  for (int k = 1; k <= NFILES; ++k) {
    int L = iCommonGridLeftLimIndVEC[k], R = iCommonGridRightLimIndVEC[k];
    double s = 0;
    for (int r = L; r <= R; ++r)
      s += ppACommonGridAbs[k][r] - pCommonTIBaseline[r] - Signal(this, k, r, false);
    pCommonRIBaseline[k] = R >= L ? static_cast<float>(s / (R - L + 1)) : 0.0f;
  }
  return PBIterCalculateSSR();
}

void CExperiment::PBOptimizeTimeIDRIDNoise() {
  MakeCommonDataAvgs();
  MapComps();
  ZeroTIRI(this);
  float s1 = PBIterOptimTIforGivenRI();
  ZeroTIRI(this);
  float s2 = PBIterOptimRIforGivenTI();
  if (s1 < s2) ZeroTIRI(this);
  float prev = s2;
  OnceMessages msg;
  const bool quiet = BKBINTERRUPT || bInOptimization;
  for (int pass = 0; pass <= 100; ++pass) {
    float sT = PBIterOptimTIforGivenRI();
    float sR = PBIterOptimRIforGivenTI();
    if (std::fabs((sR - prev) / prev) < 5e-8f || std::fabs(sR - prev) < 5e-8f) break;
    if (sR - sT > 5e-8f && !quiet) msg.Show(0, kNotConverging);
    if (sR > prev) {
      if (!quiet) msg.Show(1, kDiverging);
      break;
    }
    prev = sR;
    if (pass == 100 && !quiet) msg.Show(2, kNotConverged);
  }
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

float CExperiment::PBIterOptimRIandConcsforGivenTI() {
  const int n = ncomps;
  for (int k = 1; k <= NFILES; ++k) {
    int L = iCommonGridLeftLimIndVEC[k], R = iCommonGridRightLimIndVEC[k];
    double s = 0;
    for (int r = L; r <= R; ++r) s += pCommonTIBaseline[r];
    xpTIScanAvgs[k] = R >= L ? static_cast<float>(s / (R - L + 1)) : 0.0f;
  }
  const bool build = !xpGivenTIFunInitialized;
  BuildCentredSystem(
      *this, ScanWindow(this),
      [this](int k, int r) -> double {
        return ppACommonGridAbs[k][r] - pCommonScanAvgData[k] - pCommonTIBaseline[r] +
               xpTIScanAvgs[k];
      },
      [this](int j, int k, int r) -> double {
        return pppACommonLammFitData[compindx[j]][k][r] - ppACommonLammFitScanAvg[compindx[j]][k];
      },
      build ? xpamatrix : nullptr, xpbmatrix);
  xpGivenTIFunInitialized = true;
  SolveConcentrationSystem();
  for (int j = 1; j <= n; ++j) pLocalConcentrations[compindx[j]] = xpbmatrix[j];
  for (int k = 1; k <= NFILES; ++k) {
    double s = 0;
    for (int c = 1; c <= 4; ++c)
      if (ComponentSignalExists(c))
        s += static_cast<double>(pLocalConcentrations[c]) * ppACommonLammFitScanAvg[c][k];
    pCommonRIBaseline[k] = static_cast<float>(pCommonScanAvgData[k] - xpTIScanAvgs[k] - s);
  }
  xBaseline = 0;
  return PBIterCalculateSSRConc();
}

float CExperiment::PBIterOptimTIandConcsforGivenRI() {
  const int n = ncomps;
  for (int r = 1; r <= nCommonGrid; ++r) {
    int f0 = iCommonGridScanMinIndVEC[r], f1 = iCommonGridScanMaxIndVEC[r];
    double s = 0;
    for (int f = f0; f <= f1; ++f) s += pCommonRIBaseline[CTIMEORDER[f]];
    xpRIavgs[r] = f1 >= f0 ? static_cast<float>(s / (f1 - f0 + 1)) : 0.0f;
  }
  const bool build = !xpGivenRIFunInitialized;
  BuildCentredSystem(
      *this, ScanWindow(this),
      [this](int k, int r) -> double {
        return ppACommonGridAbs[k][r] - pCommonAvgData[r] - (pCommonRIBaseline[k] - xpRIavgs[r]);
      },
      PointCentred(this), build ? xpamatrix2 : nullptr, xpbmatrix);
  xpGivenRIFunInitialized = true;
  // The shared solver works on xpamatrix: hand it the TI half-step's matrix for this solve.
  std::swap(xpamatrix, xpamatrix2);
  SolveConcentrationSystem();
  std::swap(xpamatrix, xpamatrix2);
  for (int j = 1; j <= n; ++j) pLocalConcentrations[compindx[j]] = xpbmatrix[j];
  for (int r = 1; r <= nCommonGrid; ++r) {
    double s = 0;
    for (int c = 1; c <= 4; ++c)
      if (ComponentSignalExists(c))
        s += static_cast<double>(pLocalConcentrations[c]) * ppACommonLammFitAvg[c][r];
    pCommonTIBaseline[r] = static_cast<float>(pCommonAvgData[r] - xpRIavgs[r] - s);
  }
  xBaseline = 0;
  return PBIterCalculateSSRConc();
}

void CExperiment::PBIterOptimizeTimeIDRIDNoiseandConcs() {
  MakeCommonDataAvgs();
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  MakeLammFitAvgs(ncomps, compindx);
  MakeCommonDataAvgs();
  MakeScanAverages(ncomps, compindx);
  xpTIScanAvgs = vector(1, NFILES);
  xpRIavgs = vector(1, nCommonGrid);
  xpGivenTIFunInitialized = xpGivenRIFunInitialized = false;
  ZeroTIRI(this);
  float s1 = PBIterOptimTIandConcsforGivenRI();
  ZeroTIRI(this);
  float s2 = PBIterOptimRIandConcsforGivenTI();
  float prev;
  if (s1 >= s2) {
    prev = s2;
  } else {
    prev = s1;
    ZeroTIRI(this);
  }
  OnceMessages msg;
  for (int pass = 0; pass <= 1000; ++pass) {
    float sT = PBIterOptimTIandConcsforGivenRI();
    float sR = PBIterOptimRIandConcsforGivenTI();
    if (sR - sT > 1e-6f) msg.Show(0, kNotConverging);
    if (std::fabs((sR - prev) / prev) < 1e-6f || std::fabs(sR - prev) < 1e-6f) break;
    if (sR > prev) {
      msg.Show(1, kDiverging);
      break;
    }
    prev = sR;
    if (pass == 1000) msg.Show(2, kNotConverged);
  }
  xBaseline = 0;
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  MakeConcsToC1Fractions();
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  free_vector(xpTIScanAvgs, 1, NFILES);
  free_vector(xpRIavgs, 1, nCommonGrid);
  xpTIScanAvgs = xpRIavgs = nullptr;
}
