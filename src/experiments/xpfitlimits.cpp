// The radial fit window: limits kept inside the usable range and translated into point
// indices per scan, per scan with rotor stretch, on the common grid and for the partial-boundary
// fit; the rotor stretch of each scan.
#include <cmath>
#include <cstdio>

#include "evaluation/physconstants.h"
#include "experiments/xpcollection.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

namespace {

// Turns the left and right fit limits into first and last point indices for the scans and for the
// common grid. The two Set functions share one course: move the limit into the range the data and
// the cell allow, search the 1-based radius arrays, derive the stretch-shifted windows, then the
// grid windows with their scan coverage and signal totals. FollowCellWithFitWindow runs the left
// pass before the right one, and that order matters: the left pass writes the left indices that
// the right pass builds on. CalculateStretch supplies the per-scan shifts on first need.
bool IsTableType(EXPERIMENTTYPE t) {
  return t == ISOTHERM || t == SURFBIND || t == SPRSOLCOMP || t == SPECTROSCOPY || t == ANISOTROPY;
}

bool IsIsothermDataType(DATATYPE d) {
  return (d >= SWISOTHERMDATA && d <= ANISOTROPISOTHERM) || d == FLUORQUENCHISOTHERM ||
         d == SWCOMPLEXISOTHERM || d == SIGFRACTCOMPLEXISOTHERM || d == SWLIMITSISOTHERM;
}

// Linear search from the low end, so the radii must ascend for the result to start a window. With
// radii 6.0, 6.1, 6.2, x = 6.05 gives 2 and x = 6.3 gives 0, meaning no such point.
int FirstAtOrAbove(const float* r, int n, float x) {
  for (int i = 1; i <= n; ++i)
    if (r[i] >= x) return i;
  return 0;
}

int LastAtOrBelow(const float* r, int n, float x) {
  for (int i = n; i >= 1; --i)
    if (r[i] <= x) return i;
  return 0;
}

// The first and last index of a fit window, always a point of the array (1 to n): a left limit
// beyond the last point starts the window at the last point, a right limit before the first
// ends it at the first. "No point" (0) taken as an index made every run read element 0 of the
// 1-based arrays, which nothing writes, and a run's result changed from one run to the next.
int WindowStart(const float* r, int n, float x) {
  const int i = FirstAtOrAbove(r, n, x);
  return i > 0 ? i : n;
}

int WindowEnd(const float* r, int n, float x) {
  const int i = LastAtOrBelow(r, n, x);
  return i > 0 ? i : 1;
}

}  // namespace

// Radius of the boundary of a species of s20,w `s` (S) in scan f.
float CExperiment::BoundaryRadius(int f, float s) {
  const XLAPARAMETER& p = pAllParams[f];
  // Revolutions per minute to radians per second: 50000 becomes about 5236.
  double omega = 2.0 * _PI_ * p.Omega / 60.0;
  // A particle's radius grows exponentially with s·ω²·t, and 1e-13 converts Svedberg units to
  // seconds. An apparent s of 5 at 50000 rpm for 3600 s gives an exponent of about 0.049, which
  // carries a boundary from a meniscus of 6.0 to about 6.30.
  return static_cast<float>(Meniscus * std::exp(S20ToSapp(s) * 1e-13 * omega * omega * p.ElapsedSeconds));
}

void CExperiment::UpdateVisualizationAbscissae(bool stretched) {
  if (!VisualizationDataAllocated || !ppRVisualize || ExperimentType == ITC) return;
  const int n = nVisualizePoints;
  for (int f = 1; f <= NFILES; ++f) {
    if (!ppRVisualize[f]) continue;
    float shift = (stretched && fStretch) ? fStretch[f] : 0.0f;
    for (int i = 1; i <= n; ++i) {
      // A single point sits at the left limit.
      float step = n > 1 ? (FitRightLim - FitLeftLim) / (n - 1) : 0.0f;
      // Evenly spaced points that include both limits: 6.0 to 7.0 with 11 points has a step of
      // 0.1. The stretch moves the whole axis of a scan without changing its spacing.
      ppRVisualize[f][i] = FitLeftLim + (i - 1) * step + shift;
      // Values computed for the former abscissae no longer belong to these points, so they are
      // cleared.
      if (ppAVisualize && ppAVisualize[f]) ppAVisualize[f][i] = 0.0f;
    }
  }
}

// Stores for each grid point the first unbroken run of scans, in time order, whose window contains
// it. The stored numbers are positions in CTIMEORDER, not scan numbers. If positions 2, 3 and 5
// cover the point, the run is 2 to 3, and 5 is left out because of the gap.
void CExperiment::SetGridScanCoverage() {
  for (int j = 1; j <= nCommonGrid; ++j) {
    int kmin = 0;
    for (int k = 1; k <= NFILES; ++k) {
      int f = CTIMEORDER[k];
      if (j >= iCommonGridLeftLimIndVEC[f] && j <= iCommonGridRightLimIndVEC[f]) {
        kmin = k;
        break;
      }
    }
    if (kmin == 0) {
      // A minimum above the maximum marks a point that no scan covers; a loop from one to the
      // other runs zero times.
      iCommonGridScanMinIndVEC[j] = 1;
      iCommonGridScanMaxIndVEC[j] = 0;
      continue;
    }
    int kmax = kmin;
    while (kmax < NFILES) {
      int f = CTIMEORDER[kmax + 1];
      if (j >= iCommonGridLeftLimIndVEC[f] && j <= iCommonGridRightLimIndVEC[f])
        ++kmax;
      else
        break;
    }
    iCommonGridScanMinIndVEC[j] = kmin;
    iCommonGridScanMaxIndVEC[j] = kmax;
  }
}

// Sums the grid signal inside each scan's window. The sums are kept in double and narrowed only at
// the end, so that adding many small values to a large total loses less. An empty window adds
// nothing and gets a scan average of 0 rather than a division by zero.
void CExperiment::SetGridWindowTotals() {
  double total = 0.0;
  long count = 0;
  for (int f = 1; f <= NFILES; ++f) {
    double s = 0.0;
    int c = 0;
    for (int j = iCommonGridLeftLimIndVEC[f]; j <= iCommonGridRightLimIndVEC[f]; ++j) {
      if (j < 1 || j > nCommonGrid) continue;
      s += ppACommonGridAbs[f][j];
      ++c;
    }
    total += s;
    count += c;
    if (pCommonScanAvgData) pCommonScanAvgData[f] = c > 0 ? static_cast<float>(s / c) : 0.0f;
  }
  fFitAbsTotal = static_cast<float>(total);
  nFitTotal = static_cast<float>(count);
}

// Lets the window return to where it was once the cell no longer forces it inward. If a meniscus
// of 6.05 pushes the left limit from 6.0 to 6.055, both values are kept; when the meniscus later
// drops to 5.95, the limit starts again from 6.0. The result tells whether such a restore took
// place, not whether the limits were clamped, and `before` receives the window as it stood ahead
// of clamping.
bool CExperiment::FollowCellWithFitWindow(float before[2]) {
  // Exact comparison is intended: the memory counts only while both limits still hold the very
  // values the last clamping left. A limit changed since then wins over it. Zero means nothing is
  // remembered.
  const bool moved = MovedToLeftLim != 0.0f && FitLeftLim == MovedToLeftLim && FitRightLim == MovedToRightLim;
  if (moved) {
    FitLeftLim = MovedFromLeftLim;
    FitRightLim = MovedFromRightLim;
  }
  before[0] = FitLeftLim;
  before[1] = FitRightLim;
  SetFitLeftLimIndices();
  SetFitRightLimIndices();
  if (FitLeftLim != before[0] || FitRightLim != before[1]) {
    MovedFromLeftLim = before[0];
    MovedFromRightLim = before[1];
    MovedToLeftLim = FitLeftLim;
    MovedToRightLim = FitRightLim;
  } else {
    MovedFromLeftLim = MovedFromRightLim = MovedToLeftLim = MovedToRightLim = 0.0f;
  }
  return moved;
}

void CExperiment::SetFitLeftLimIndices() {
  // Equal limits span no window, so the existing indices stay untouched.
  if (FitLeftLim == FitRightLim || NFILES < 1 || !pFitLeftLimInd) return;
  if (IsTableType(ExperimentType)) {
    for (int f = 1; f <= NFILES; ++f) {
      // Table data have no radial window; each row takes part from its first point to its last.
      pFitLeftLimInd[f] = pStretchFitLeftLimInd[f] = 1;
      pFitRightLimInd[f] = pStretchFitRightLimInd[f] = NDAT[f];
    }
    return;
  }
  // Raises the limit to the largest first radius, so that the window starts inside the data of
  // each scan.
  for (int f = 1; f <= NFILES; ++f)
    if (ppRData[f][1] > FitLeftLim) FitLeftLim = ppRData[f][1];
  if (!IsIsothermDataType(DataType) && DataType != AUTOCORRELATIONFCT) {
    // Keeps a margin of 0.005 from the meniscus, and also starts there if the limit lies beyond
    // the bottom: with a meniscus of 6.0, a limit of 5.98 becomes 6.005.
    if (Meniscus + 0.005f > FitLeftLim || FitLeftLim > Bottom) FitLeftLim = Meniscus + 0.005f;
  }
  if (NDATIni != 0) ExtrapolateIniToMeniscus();
  for (int f = 1; f <= NFILES; ++f) pFitLeftLimInd[f] = WindowStart(ppRData[f], NDAT[f], FitLeftLim);
  UpdateVisualizationAbscissae(false);
  if (bPartialBoundaryFit && ExperimentType == SEDVELOCITY) {
    for (int f = 1; f <= NFILES; ++f) {
      // Starts each scan at the boundary of the smallest s if that lies beyond the left limit. The
      // radius differs per scan because it depends on elapsed time and rotor speed.
      float rb = BoundaryRadius(f, PBFsmin);
      int i = FirstAtOrAbove(ppRData[f], NDAT[f], FitLeftLim > rb ? FitLeftLim : rb);
      pFitLeftLimInd[f] = i > 0 ? i : NDAT[f];
    }
  }
  if (ExperimentType == MULTISEDEQ) {
    if (!piStretch || !fStretch) CalculateStretch();
    // The limit moves with the rotor stretch of the scan, so that the window keeps to the same
    // place in the cell.
    for (int f = 1; f <= NFILES; ++f)
      pStretchFitLeftLimInd[f] = WindowStart(ppRData[f], NDAT[f], FitLeftLim + fStretch[f]);
    UpdateVisualizationAbscissae(true);
  } else {
    for (int f = 1; f <= NFILES; ++f) pStretchFitLeftLimInd[f] = pFitLeftLimInd[f];
  }
  LimitResidualCurves();
  if (ExperimentType == ITC || !pCommonDataGrid || !iCommonGridLeftLimIndVEC) return;

  // Both grid ends are set here, since the totals below need a complete window even before the
  // right pass has run.
  int gl = WindowStart(pCommonDataGrid, nCommonGrid, FitLeftLim);
  int gr = WindowEnd(pCommonDataGrid, nCommonGrid, FitRightLim);
  iCommonGridLeftLimInd = gl;
  iCommonGridRightLimInd = gr;
  for (int f = 1; f <= NFILES; ++f) {
    iCommonGridLeftLimIndVEC[f] = gl;
    iCommonGridRightLimIndVEC[f] = gr;
  }
  for (int j = 1; j <= nCommonGrid; ++j) {
    iCommonGridScanMinIndVEC[j] = 1;
    iCommonGridScanMaxIndVEC[j] = NFILES;
  }
  if (bPartialBoundaryFit && ExperimentType == SEDVELOCITY) {
    for (int f = 1; f <= NFILES; ++f) {
      float rmin = BoundaryRadius(f, PBFsmin), rmax = BoundaryRadius(f, PBFsmax);
      int l = FirstAtOrAbove(pCommonDataGrid, nCommonGrid, FitLeftLim > rmin ? FitLeftLim : rmin);
      iCommonGridLeftLimIndVEC[f] = l > 0 ? l : nCommonGrid;
      iCommonGridRightLimIndVEC[f] =
          LastAtOrBelow(pCommonDataGrid, nCommonGrid, FitRightLim < rmax ? FitRightLim : rmax);
    }
    SetGridScanCoverage();
    MakeCommonDataAvgs();
  }
  SetGridWindowTotals();
}

void CExperiment::SetFitRightLimIndices() {
  if (FitLeftLim == FitRightLim || NFILES < 1 || !pFitRightLimInd) return;
  // An isotherm may extend half a step past its last abscissa: points ending in 8 and 10 allow a
  // limit up to 11. This comes before the table exit, which would skip it.
  if (ExperimentType == ISOTHERM && NDAT[1] >= 1) {
    int n = NDAT[1];
    float halfstep = n >= 2 ? 0.5f * (ppRData[1][n] - ppRData[1][n - 1]) : 0.0f;
    float top = ppRData[1][n] + halfstep;
    if (FitRightLim > top) FitRightLim = top;
  }
  if (IsTableType(ExperimentType)) {
    for (int f = 1; f <= NFILES; ++f) {
      pFitLeftLimInd[f] = pStretchFitLeftLimInd[f] = 1;
      pFitRightLimInd[f] = pStretchFitRightLimInd[f] = NDAT[f];
    }
    return;
  }
  if (DataType != AUTOCORRELATIONFCT && !IsIsothermDataType(DataType)) {
    for (int f = 1; f <= NFILES; ++f) {
      float last = ppRData[f][NDAT[f]];
      if (last < FitRightLim) {
        if (!bNoLimitError && !bLOADSILENT) {
          char buf[600];
          std::snprintf(buf, sizeof buf,
                        "possible problem with right limit in file %s\nsetting right limit to %1.3f",
                        ppDataFileNames && ppDataFileNames[f] ? ppDataFileNames[f] : "", last);
          ErrorMessage(buf, 0);
        }
        FitRightLim = last;
      }
    }
    // Written as a negated condition so that a NaN limit, which fails every comparison, is
    // replaced too.
    if (!(FitRightLim >= Meniscus && FitRightLim >= FitLeftLim && FitRightLim <= Bottom - 0.005f))
      FitRightLim = Bottom - 0.005f;
  }
  if (NDATIni != 0) ExtrapolateIniToBottom();
  for (int f = 1; f <= NFILES; ++f) pFitRightLimInd[f] = WindowEnd(ppRData[f], NDAT[f], FitRightLim);
  UpdateVisualizationAbscissae(false);
  if (bPartialBoundaryFit && ExperimentType == SEDVELOCITY) {
    for (int f = 1; f <= NFILES; ++f) {
      float rb = BoundaryRadius(f, PBFsmax);
      int i = LastAtOrBelow(ppRData[f], NDAT[f], FitRightLim < rb ? FitRightLim : rb);
      // A boundary before the scan's first point leaves its window empty, as on the common grid:
      // no residual of that scan may count where nothing is fitted.
      pFitRightLimInd[f] = i > 0 ? i : pFitLeftLimInd[f] - 1;
    }
  }
  if (ExperimentType == MULTISEDEQ) {
    if (!piStretch || !fStretch) CalculateStretch();
    for (int f = 1; f <= NFILES; ++f)
      pStretchFitRightLimInd[f] = WindowEnd(ppRData[f], NDAT[f], FitRightLim + fStretch[f]);
    UpdateVisualizationAbscissae(true);
  } else {
    for (int f = 1; f <= NFILES; ++f) pStretchFitRightLimInd[f] = pFitRightLimInd[f];
  }
  LimitResidualCurves();
  if (ExperimentType == ITC || !pCommonDataGrid || !iCommonGridRightLimIndVEC) return;

  // Only the right ends are renewed; the left ends stay as the left pass set them.
  iCommonGridRightLimInd = WindowEnd(pCommonDataGrid, nCommonGrid, FitRightLim);
  for (int f = 1; f <= NFILES; ++f) iCommonGridRightLimIndVEC[f] = iCommonGridRightLimInd;
  for (int j = 1; j <= nCommonGrid; ++j) {
    iCommonGridScanMinIndVEC[j] = 1;
    iCommonGridScanMaxIndVEC[j] = NFILES;
  }
  if (bPartialBoundaryFit && ExperimentType == SEDVELOCITY) {
    for (int f = 1; f <= NFILES; ++f) {
      float rmax = BoundaryRadius(f, PBFsmax);
      // An index of 0 is kept on purpose: it lies below every left index, so the window is empty.
      iCommonGridRightLimIndVEC[f] =
          LastAtOrBelow(pCommonDataGrid, nCommonGrid, FitRightLim < rmax ? FitRightLim : rmax);
    }
    SetGridScanCoverage();
    MakeCommonDataAvgs();
  }
  SetGridWindowTotals();
}

void CExperiment::CalculateStretch() {
  if (ExperimentType == DLS || ExperimentType == ISOTHERM || ExperimentType == ITC ||
      ExperimentType == SURFBIND || ExperimentType == SPRSOLCOMP || ExperimentType == SPECTROSCOPY ||
      ExperimentType == ANISOTROPY)
    bCorrectRotorStretchTI = false;
  if (NFILES < 1 || !pAllParams) return;
  if (!piStretch) piStretch = ivector(1, NFILES);
  if (!fStretch) fStretch = vector(1, NFILES);
  iStretchRefSet = 1;
  // The slowest scan is the reference; on equal speeds the strict comparison keeps the earliest.
  for (int f = 2; f <= NFILES; ++f)
    if (pAllParams[f].Omega < pAllParams[iStretchRefSet].Omega) iStretchRefSet = f;
  float m = 0.0f;
  // For other rotors m stays 0 and so does every stretch.
  if (Rotor == FOURHOLE) m = FourholeRotorStretchModule;
  if (Rotor == EIGHTHOLE) m = EightholeRotorStretchModule;
  const float wref = 0.001f * pAllParams[iStretchRefSet].Omega;
  imaxStretch = 0;
  fmaxStretch = 0.0f;
  for (int f = 1; f <= NFILES; ++f) {
    float w = 0.001f * pAllParams[f].Omega;
    // Stretch grows with the square of the speed, here in thousands of rpm. For m = 0.00001, a
    // reference of 10 and a scan at 50, it is 0.00001 · (2500 − 100) = 0.024.
    float s = m * w * w - m * wref * wref;
    if (s < 0.0f) s = 0.0f;
    fStretch[f] = s;
    float x = 1000.0f * s;
    float fl = std::floor(x);
    // The same stretch in whole thousandths, halves rounded up: 0.024 gives 24.
    piStretch[f] = static_cast<int>(x - fl < 0.5f ? fl : std::ceil(x));
    if (piStretch[f] > imaxStretch) imaxStretch = piStretch[f];
    if (s > fmaxStretch) fmaxStretch = s;
  }
}
