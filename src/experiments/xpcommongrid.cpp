// The common radial grid of a sedimentation experiment: all scans mapped onto one grid, their
// averages, the noise arrays and the per-component model arrays that live on it.
#include <algorithm>
#include <cmath>

#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"

namespace {
// Spacing of the grids built here; a grid borrowed from the scans keeps their own spacing.
constexpr float kGridStep = 0.001f;  // cm
// The grid's arrays per scan (data, noise baselines, per-component model values) are bounded
// together: a grid whose arrays would take more than this is refused.
constexpr double kMaxCommonGridBytes = 1024.0 * 1024.0 * 1024.0;
constexpr int kGridArraysPerScan = 8;
// The scans' data interpolated onto the grid's own arrays (intensity scans as absorbance
// against their reference). A grid that is the scans' own radii holds the data arrays themselves.
void MapScansOntoGrid(CExperiment& x) {
  // Without a grid of its own, each row of ppACommonGridAbs is the scan's ppAData array itself,
  // and the zeroing below would wipe the measured data.
  if (!x.bNewCommonData) return;
  for (int f = 1; f <= x.NFILES; ++f) {
    float* out = x.ppACommonGridAbs[f];
    for (int j = 1; j <= x.nCommonGrid; ++j) out[j] = 0.0f;
    if (x.DataType == INTENSITY && x.ppADataRef && x.ppADataRef[f]) {
      float* ref = vector(1, x.nCommonGrid);
      O1LinearMapToNewGrid(x.nCommonGrid, x.pCommonDataGrid, out, x.NDAT[f], x.ppRData[f], x.ppAData[f]);
      O1LinearMapToNewGrid(x.nCommonGrid, x.pCommonDataGrid, ref, x.NDAT[f], x.ppRData[f], x.ppADataRef[f]);
      // A logarithm needs a positive ratio, so a point where either signal is zero or negative
      // becomes 0. Values of 100 and 10 give 1.
      for (int j = 1; j <= x.nCommonGrid; ++j)
        out[j] = (out[j] > 0.0f && ref[j] > 0.0f) ? std::log10(out[j] / ref[j]) : 0.0f;
      free_vector(ref, 1, x.nCommonGrid);
    } else {
      O1LinearMapToNewGrid(x.nCommonGrid, x.pCommonDataGrid, out, x.NDAT[f], x.ppRData[f], x.ppAData[f]);
    }
  }
}
}  // namespace

// Each grid point costs 32 bytes per scan (8 floats), so 100 scans take 3200 bytes a point and
// 335544 points fit. A count below 1 is treated as 1 to avoid dividing by zero.
int CommonGridPointLimit(int nscans) {
  const double perPoint = static_cast<double>(nscans < 1 ? 1 : nscans) * kGridArraysPerScan * sizeof(float);
  return static_cast<int>(std::min(kMaxCommonGridBytes / perPoint, 2.0e9));
}

// Inverse of CommonGridPointLimit, lowered until that function accepts npoints for the returned
// count. The result is 0 when even a single scan of npoints would exceed the memory bound.
int CommonGridScanLimit(int npoints) {
  const double perScan = static_cast<double>(npoints < 1 ? 1 : npoints) * kGridArraysPerScan * sizeof(float);
  int n = static_cast<int>(std::min(kMaxCommonGridBytes / perScan, 2.0e9));
  while (n > 0 && CommonGridPointLimit(n) < npoints) --n;  // the limit rounds down
  return n;
}

int CommonGridPoints(float r1, float r2, int limit) {
  int n = 1;
  for (float g = r1; g <= r2; ++n) {
    const float next = g + kGridStep;
    // At large radii the step is lost in float rounding (near 32768 neighbouring floats are about
    // 0.004 apart), and the loop would never end. Testing n before the increment keeps a completed
    // count within limit.
    if (next == g || n >= limit) return 0;
    g = next;
  }
  return n;
}

// Returns true also when there is nothing to grid; false means only that no grid fits the limits.
// During Monte Carlo passes an existing grid, its fit windows and the model arrays are kept, and
// the data and averages are recomputed on them.
bool CExperiment::MakeCommonData() {
  if (ExcludedFromCommonData(DataType, ExperimentType)) return true;
  if (NFILES < 1 || !ppRData || !ppAData || !NDAT) return true;
  const bool mc = bInMonteCarloProc;
  const bool hadGrid = pCommonDataGrid != nullptr;
  if (hadGrid && !mc) FreeCommonData();
  const bool reuse = hadGrid && mc;

  if (!reuse) {
    // Absorbance and intensity scans get a grid of their own. Other types do so only if a scan
    // differs from scan 1 in point count or first radius; the remaining radii are not compared.
    bNewCommonData = DataType == ABSORBANCE || DataType == INTENSITY;
    for (int f = 2; f <= NFILES && !bNewCommonData; ++f)
      if (NDAT[f] != NDAT[1] || ppRData[f][1] != ppRData[1][1]) bNewCommonData = true;
  }

  // Here the grid and its rows are borrowed from ppRData and ppAData, and only the array of row
  // pointers is owned. Writing through a row changes the measured data, and the rows must not be
  // freed as grid memory.
  if (!bNewCommonData) {
    const int first = CTIMEORDER ? CTIMEORDER[1] : 1;
    pCommonDataGrid = ppRData[first];
    nCommonGrid = NDAT[first];
    delete[] ppACommonGridAbs;
    ppACommonGridAbs = new float*[NFILES + 1];
    ppACommonGridAbs[0] = nullptr;
    for (int f = 1; f <= NFILES; ++f) ppACommonGridAbs[f] = ppAData[f];
  } else {
    if (!reuse) {
      // The range runs from the mean first radius to the mean last radius of the scans: starts at
      // 6.00 and 6.02 give r1 = 6.01.
      float r1 = 0.0f, r2 = 0.0f;
      for (int f = 1; f <= NFILES; ++f) {
        r1 += ppRData[f][1];
        r2 += ppRData[f][NDAT[f]];
      }
      r1 /= NFILES;
      r2 /= NFILES;
      const int n = CommonGridPoints(r1, r2, CommonGridPointLimit(NFILES));
      if (n == 0) {
        // Radii too far apart for a grid of this step within the memory it may take.
        nCommonGrid = 0;
        return false;
      }
      nCommonGrid = n;
      pCommonDataGrid = vector(1, n);
      // Each radius is computed from r1 instead of from its neighbour, so rounding errors do not
      // accumulate. The first point lies one step above r1.
      for (int j = 1; j <= n; ++j) pCommonDataGrid[j] = r1 + static_cast<float>(j) * kGridStep;
      ppACommonGridAbs = new float*[NFILES + 1];
      ppACommonGridAbs[0] = nullptr;
      for (int f = 1; f <= NFILES; ++f) ppACommonGridAbs[f] = vector(1, nCommonGrid);
    }
    MapScansOntoGrid(*this);
  }

  if (!reuse || !pCommonAvgData) {
    if (!pCommonAvgData) pCommonAvgData = vector(1, nCommonGrid);
    if (!pCommonScanAvgData) pCommonScanAvgData = vector(1, NFILES);
  }
  // Averages over scans at each radius, then below over radii for each scan. The sums are kept in
  // double to limit rounding loss.
  for (int j = 1; j <= nCommonGrid; ++j) {
    double s = 0.0;
    for (int f = 1; f <= NFILES; ++f) s += ppACommonGridAbs[f][j];
    pCommonAvgData[j] = static_cast<float>(s / NFILES);
  }
  for (int f = 1; f <= NFILES; ++f) {
    double s = 0.0;
    for (int j = 1; j <= nCommonGrid; ++j) s += ppACommonGridAbs[f][j];
    pCommonScanAvgData[f] = nCommonGrid > 0 ? static_cast<float>(s / nCommonGrid) : 0.0f;
  }

  if (!mc || !pCommonTIBaseline) {
    if (!pCommonTIBaseline) pCommonTIBaseline = vector(1, nCommonGrid);
    if (!pCumCommonTIBaseline) pCumCommonTIBaseline = vector(1, nCommonGrid);
    if (!pCommonRIBaseline) pCommonRIBaseline = vector(1, NFILES);
    if (!pCumCommonRIBaseline) pCumCommonRIBaseline = vector(1, NFILES);
  }
  // These per-scan baselines are zeroed on every call, Monte Carlo passes included, whereas the
  // arrays above are only allocated.
  if (ExperimentType == MULTISEDEQ) {
    if (!ppTIBaselines) ppTIBaselines = matrix(1, NFILES, 1, nCommonGrid);
    if (!ppCumTIBaselines) ppCumTIBaselines = matrix(1, NFILES, 1, nCommonGrid);
    for (int f = 1; f <= NFILES; ++f)
      for (int j = 1; j <= nCommonGrid; ++j) ppTIBaselines[f][j] = ppCumTIBaselines[f][j] = 0.0f;
  }

  // Multiplying the summed scan averages by NFILES restores the sum over all points: 3 scans whose
  // averages add up to 20 give 60. Both totals cover the whole grid.
  double total = 0.0;
  for (int j = 1; j <= nCommonGrid; ++j) total += pCommonAvgData[j];
  fFitAbsTotal = static_cast<float>(NFILES * total);
  nFitTotal = static_cast<float>(NFILES) * nCommonGrid;

  // Opens the windows to the full grid: the left and right limits are grid indices per scan, the
  // minimum and maximum are scan indices per radius. Monte Carlo passes skip this so that the
  // windows already set survive.
  if (!mc || !iCommonGridLeftLimIndVEC) {
    iCommonGridLeftLimInd = 1;
    iCommonGridRightLimInd = nCommonGrid;
    if (!iCommonGridLeftLimIndVEC) iCommonGridLeftLimIndVEC = ivector(1, NFILES);
    if (!iCommonGridRightLimIndVEC) iCommonGridRightLimIndVEC = ivector(1, NFILES);
    if (!iCommonGridScanMinIndVEC) iCommonGridScanMinIndVEC = ivector(1, nCommonGrid);
    if (!iCommonGridScanMaxIndVEC) iCommonGridScanMaxIndVEC = ivector(1, nCommonGrid);
    for (int f = 1; f <= NFILES; ++f) {
      iCommonGridLeftLimIndVEC[f] = 1;
      iCommonGridRightLimIndVEC[f] = nCommonGrid;
    }
    for (int j = 1; j <= nCommonGrid; ++j) {
      iCommonGridScanMinIndVEC[j] = 1;
      iCommonGridScanMaxIndVEC[j] = NFILES;
    }
    // Must follow the grid setup, because the model arrays are sized by nCommonGrid.
    AllocateLammSimData();
  }
  return true;
}

// Updates the data on the existing grid and leaves the fit windows alone; the full build runs only
// when a needed array is missing. The mapping comes first because the averages are taken from the
// mapped rows.
void CExperiment::RefreshCommonData() {
  if (ExcludedFromCommonData(DataType, ExperimentType) || NFILES < 1 || !ppAData) return;
  if (!pCommonDataGrid || !ppACommonGridAbs || !pCommonAvgData || !iCommonGridLeftLimIndVEC ||
      !iCommonGridScanMinIndVEC) {
    MakeCommonData();
    return;
  }
  // A new grid here would reset the fit windows to the whole grid: the fits after it would
  // read every radius, meniscus and bottom included, and solve their loadings and baselines
  // from totals over points outside the windows.
  MapScansOntoGrid(*this);
  MakeCommonDataAvgs();
  SetGridWindowTotals();
}

// Allocates the model arrays for four components at the current NFILES and nCommonGrid, without
// filling in values. If any component still holds an array, all four are released first so that
// nothing leaks.
bool CExperiment::AllocateLammSimData() {
  if (ExcludedFromCommonData(DataType, ExperimentType)) return true;
  for (int c = 1; c <= 4; ++c)
    if (pppACommonLammFitData[c] || ppACommonLammFitAvg[c] || ppACommonLammFitScanAvg[c]) {
      RemoveLammSimData();
      break;
    }
  for (int c = 1; c <= 4; ++c) {
    pppACommonLammFitData[c] = new float*[NFILES + 1];
    pppACommonLammFitData[c][0] = nullptr;
    for (int f = 1; f <= NFILES; ++f) pppACommonLammFitData[c][f] = vector(1, nCommonGrid);
    ppACommonLammFitAvg[c] = vector(1, nCommonGrid);
    ppACommonLammFitScanAvg[c] = vector(1, NFILES);
  }
  return true;
}

// NFILES and nCommonGrid must still have the values used at allocation, since they give the number
// of rows to free and the bounds passed to free_vector. Pointers are nulled afterwards, so a
// repeated call does nothing.
void CExperiment::RemoveLammSimData() {
  for (int c = 1; c <= 4; ++c) {
    if (pppACommonLammFitData[c]) {
      for (int f = 1; f <= NFILES; ++f)
        if (pppACommonLammFitData[c][f]) free_vector(pppACommonLammFitData[c][f], 1, nCommonGrid);
      delete[] pppACommonLammFitData[c];
      pppACommonLammFitData[c] = nullptr;
    }
    if (ppACommonLammFitAvg[c]) free_vector(ppACommonLammFitAvg[c], 1, nCommonGrid);
    if (ppACommonLammFitScanAvg[c]) free_vector(ppACommonLammFitScanAvg[c], 1, NFILES);
    ppACommonLammFitAvg[c] = nullptr;
    ppACommonLammFitScanAvg[c] = nullptr;
  }
}
