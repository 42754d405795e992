// Time-invariant (TI) and radial-invariant (RI) noise of sedimentation-velocity data fitted in
// partial-boundary windows: every grid point is covered by only some scans, so TI and RI are
// found by alternating least-squares half-steps until the residual stops changing.
#include <cmath>
#include <utility>
#include <vector>

#include "evaluation/centredsystem.h"
#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/tirielim.h"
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
      s += withConcs
               ? static_cast<double>(e->pLocalConcentrations[c]) * e->pppACommonLammFitData[c][k][r]
               : e->pppACommonLammFitData[c][k][r];
  return s;
}

float ResidualMeasure(CExperiment* e, bool withConcs) {
  double s = 0;
  for (int k = 1; k <= e->NFILES; ++k)
    for (int r = e->iCommonGridLeftLimIndVEC[k]; r <= e->iCommonGridRightLimIndVEC[k]; ++r) {
      double d = e->ppACommonGridAbs[k][r] - Signal(e, k, r, withConcs) - e->pCommonTIBaseline[r] -
                 e->pCommonRIBaseline[k];
      s += d * d;
    }
  return e->nFitTotal > 0 ? static_cast<float>(std::sqrt(s / e->nFitTotal)) : 0.0f;
}

void ZeroTIRI(CExperiment* e) {
  for (int r = 1; r <= e->nCommonGrid; ++r) e->pCommonTIBaseline[r] = 0;
  for (int k = 1; k <= e->NFILES; ++k) e->pCommonRIBaseline[k] = 0;
}

// The scans' own windows on the common grid, within the grid. False unless the scans whose
// windows hold each grid point are exactly the run of scans (in time order) that the half steps
// average over there, as they are when the windows move outward with time; otherwise the half
// steps solve a problem of their own and the direct optimum would not be their end point.
bool GridWindows(CExperiment* e, std::vector<int>& lo, std::vector<int>& hi) {
  const int nf = e->NFILES, ng = e->nCommonGrid;
  lo.assign(nf + 1, 1);
  hi.assign(nf + 1, 0);
  for (int f = 1; f <= nf; ++f) {
    lo[f] = e->iCommonGridLeftLimIndVEC[f] < 1 ? 1 : e->iCommonGridLeftLimIndVEC[f];
    hi[f] = e->iCommonGridRightLimIndVEC[f] > ng ? ng : e->iCommonGridRightLimIndVEC[f];
  }
  for (int r = 1; r <= ng; ++r) {
    const int f0 = e->iCommonGridScanMinIndVEC[r], f1 = e->iCommonGridScanMaxIndVEC[r];
    int holding = 0;
    for (int f = 1; f <= nf; ++f)
      if (lo[f] <= r && r <= hi[f]) ++holding;
    if (holding != (f1 >= f0 ? f1 - f0 + 1 : 0)) return false;
    for (int f = f0; f <= f1; ++f) {
      const int k = e->CTIMEORDER[f];
      if (k < 1 || k > nf || r < lo[k] || r > hi[k]) return false;
    }
  }
  return true;
}

// Sets the RI offsets to the least-squares optimum of TI and RI over the scans' own windows with
// the signals held, so that the alternating half steps start where they would end.
void StartAtOffsetOptimum(CExperiment* e) {
  const int nf = e->NFILES, ng = e->nCommonGrid;
  if (nf < 1 || ng < 1) return;
  std::vector<int> lo, hi;
  if (!GridWindows(e, lo, hi)) return;
  // The residual's mean over the scans covering each grid point.
  std::vector<double> mean(ng + 1, 0.0);
  for (int r = 1; r <= ng; ++r) {
    const int f0 = e->iCommonGridScanMinIndVEC[r], f1 = e->iCommonGridScanMaxIndVEC[r];
    double s = 0;
    for (int f = f0; f <= f1; ++f) {
      const int k = e->CTIMEORDER[f];
      s += e->ppACommonGridAbs[k][r] - Signal(e, k, r, false);
    }
    mean[r] = f1 >= f0 ? s / (f1 - f0 + 1) : 0.0;
  }
  TIRIOffsetElimination elim;
  if (!elim.Build(nf, ng, lo.data(), hi.data(), 0,
                  [e, &mean](int, int f, int l, int h, double* out) {
                    for (int i = l; i <= h; ++i)
                      out[i - l] = e->ppACommonGridAbs[f][i] - Signal(e, f, i, false) - mean[i];
                  }))
    return;
  elim.RI(nullptr, e->pCommonRIBaseline);
}

// Sets the loadings and the RI offsets to the joint least-squares optimum of loadings, TI and RI
// over the scans' own windows, given the TI-centred matrix of the loadings (xpamatrix2, built by
// the first TI half step). The alternating half steps alone creep towards that optimum and stop
// when a pass changes the rms by less than 1e-6, often well short of it; started there they
// reproduce it. Leaves everything as it was when the offsets cannot be separated.
void StartAtJointOptimum(CExperiment* e) {
  const int n = ncomps, nf = e->NFILES, ng = e->nCommonGrid;
  if (n < 1 || nf < 1 || ng < 1 || !e->xpamatrix2) return;
  std::vector<int> lo, hi;
  if (!GridWindows(e, lo, hi)) return;
  TIRIOffsetElimination elim;
  const bool built =
      elim.Build(nf, ng, lo.data(), hi.data(), n, [e](int p, int f, int l, int h, double* out) {
        const float* a = p ? e->pppACommonLammFitData[compindx[p]][f] : e->ppACommonGridAbs[f];
        const float* abar = p ? e->ppACommonLammFitAvg[compindx[p]] : e->pCommonAvgData;
        for (int i = l; i <= h; ++i) out[i - l] = static_cast<double>(a[i]) - abar[i];
      });
  if (!built) return;
  std::vector<std::vector<double>> A;
  std::vector<double> b;
  elim.Reduce([e](int p, int q) { return static_cast<double>(e->xpamatrix2[p][q]); }, A, b);
  float** a = matrix(1, n, 1, n);
  float* c = vector(1, n);
  for (int p = 1; p <= n; ++p) {
    c[p] = static_cast<float>(b[p]);
    for (int q = 1; q <= n; ++q) a[p][q] = static_cast<float>(A[p][q]);
  }
  SolveNonNegativeSystem(a, c, n);
  std::vector<double> cd(n + 1);
  for (int p = 1; p <= n; ++p) {
    cd[p] = c[p];
    e->pLocalConcentrations[compindx[p]] = c[p];
  }
  elim.RI(cd.data(), e->pCommonRIBaseline);
  free_matrix(a, 1, n, 1, n);
  free_vector(c, 1, n);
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
    pCommonTIBaseline[r] =
        f1 >= f0 ? static_cast<float>(pCommonAvgData[r] - s / (f1 - f0 + 1)) : pCommonAvgData[r];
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
    pCommonTIBaseline[r] =
        f1 >= f0 ? static_cast<float>(pCommonAvgData[r] + s / (f1 - f0 + 1)) : pCommonAvgData[r];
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
  StartAtOffsetOptimum(this);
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
  StartAtJointOptimum(this);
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
