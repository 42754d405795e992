// Averages over scans and over the fit window that the noise solvers need, and the removal of
// fitted systematic noise from the raw data and its restoration.
#include <cmath>
#include <string>

#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "platform/ui/ui.h"

namespace {

// Moves fitted noise between the loaded scans and two sets of baselines, the current and the
// cumulative ones, and keeps the common-grid averages in step. Subtraction takes the current RI
// offsets and TI profiles out of data and fit and adds them to the cumulative baselines;
// restoration runs the same steps back from the cumulative ones. Both treat RI before TI,
// recompute the averages after each, and mark existing normal equations for a rebuild. Neither
// does anything unless the experiment holds scans and its baseline arrays exist.
bool IsScanExperiment(const CExperiment& x) {
  return (x.ExperimentType == SEDVELOCITY || x.ExperimentType == SEDEQUILIBRIUM ||
          x.ExperimentType == MULTISEDEQ) &&
         x.DataType != AUTOCORRELATIONFCT && x.NFILES > 0 && x.ppAData != nullptr;
}

}  // namespace

void CExperiment::MakeCommonDataAvgs() {
  if (!pCommonAvgData || !ppACommonGridAbs || !iCommonGridScanMinIndVEC) return;
  // Grid point i averages the scans whose positions in time order run from k0 to k1; CTIMEORDER
  // turns a position into the scan's row. A point with an empty range (k0 > k1) gets 0 instead of
  // a division by zero.
  for (int i = 1; i <= nCommonGrid; ++i) {
    int k0 = iCommonGridScanMinIndVEC[i], k1 = iCommonGridScanMaxIndVEC[i];
    double s = 0.0;
    int c = 0;
    for (int k = k0; k <= k1; ++k) {
      s += ppACommonGridAbs[CTIMEORDER[k]][i];
      ++c;
    }
    pCommonAvgData[i] = c > 0 ? static_cast<float>(s / c) : 0.0f;
  }
  // The totals run over each scan's own fit limits, clipped to the grid, so a point inside the
  // limits of three scans counts three times.
  double total = 0.0;
  long count = 0;
  for (int f = 1; f <= NFILES; ++f)
    for (int j = iCommonGridLeftLimIndVEC[f]; j <= iCommonGridRightLimIndVEC[f]; ++j) {
      if (j < 1 || j > nCommonGrid) continue;
      total += ppACommonGridAbs[f][j];
      ++count;
    }
  fFitAbsTotal = static_cast<float>(total);
  nFitTotal = static_cast<float>(count);
}

void CExperiment::StretchMakeCommonDataAvgs() {
  if (!pCommonAvgData || !ppACommonGridAbs || !piStretch) return;
  // Up to nshift a point can be read piStretch[j] places further on without running off the grid,
  // provided no shift exceeds imaxStretch; beyond it the unshifted point is used. With 500 points
  // and imaxStretch 3, point 497 reads at most 500 and point 498 reads itself.
  const int nshift = nCommonGrid - imaxStretch;
  for (int i = 1; i <= nCommonGrid; ++i) {
    double s = 0.0;
    for (int j = 1; j <= NFILES; ++j) {
      int at = i <= nshift ? i + piStretch[j] : i;
      s += ppACommonGridAbs[j][at];
    }
    pCommonAvgData[i] = static_cast<float>(s / NFILES);
  }
  double total = 0.0;
  long count = 0;
  for (int f = 1; f <= NFILES; ++f)
    for (int i = iCommonGridLeftLimIndVEC[f]; i <= iCommonGridRightLimIndVEC[f]; ++i) {
      if (i < 1 || i > nCommonGrid) continue;
      // Sums the stretched averages just made, where MakeCommonDataAvgs sums the scans' own
      // values.
      total += pCommonAvgData[i];
      ++count;
    }
  fFitAbsTotal = static_cast<float>(total);
  nFitTotal = static_cast<float>(count);
}

namespace {

// Averages over all scans and all grid points after the raw data changed.
void RecomputeAllAverages(CExperiment& x) {
  double total = 0.0;
  for (int i = 1; i <= x.nCommonGrid; ++i) {
    double s = 0.0;
    for (int f = 1; f <= x.NFILES; ++f) s += x.ppACommonGridAbs[f][i];
    x.pCommonAvgData[i] = static_cast<float>(s / x.NFILES);
    total += x.pCommonAvgData[i];
  }
  for (int f = 1; f <= x.NFILES; ++f) {
    double s = 0.0;
    for (int i = 1; i <= x.nCommonGrid; ++i) s += x.ppACommonGridAbs[f][i];
    x.pCommonScanAvgData[f] = x.nCommonGrid > 0 ? static_cast<float>(s / x.nCommonGrid) : 0.0f;
  }
  x.fFitAbsTotal = static_cast<float>(x.NFILES * total);
  x.nFitTotal = static_cast<float>(x.NFILES) * x.nCommonGrid;
  // Where its index arrays exist, this replaces the grid averages and both totals by those of the
  // scans and points in the fit window; pCommonScanAvgData keeps its whole-grid values.
  x.MakeCommonDataAvgs();
}

// The TI profile of scan f: its own row for multi-speed data with stretch correction.
float* TIProfile(CExperiment& x, int f, bool cumulative) {
  if (x.ExperimentType == MULTISEDEQ && x.bCorrectRotorStretchTI)
    return cumulative ? x.ppCumTIBaselines[f] : x.ppTIBaselines[f];
  // Here the same array is returned for every f, so a caller may apply it to each scan but must
  // not clear it until the last scan is done.
  return cumulative ? x.pCumCommonTIBaseline : x.pCommonTIBaseline;
}

// Adds sign × profile (on the grid) to scan f's data and fit at its radii, and on the grid
// unless the grid values are the scan's own (interference data share them).
void ApplyProfile(CExperiment& x, int f, const float* profile, float sign) {
  const int n = x.NDAT[f];
  float* mapped = vector(1, n);
  O1LinearMapToNewGrid(n, x.ppRData[f], mapped, x.nCommonGrid, x.pCommonDataGrid,
                       const_cast<float*>(profile));
  for (int i = 1; i <= n; ++i) {
    x.ppAData[f][i] += sign * mapped[i];
    // The fit moves with the data, so the residuals stay the same apart from rounding.
    x.ppAFit[f][i] += sign * mapped[i];
  }
  free_vector(mapped, 1, n);
  if (x.DataType != INTERFERENCE && x.bNewCommonData)
    for (int j = 1; j <= x.nCommonGrid; ++j) x.ppACommonGridAbs[f][j] += sign * profile[j];
}

void ApplyRI(CExperiment& x, int f, float value) {
  for (int i = 1; i <= x.NDAT[f]; ++i) {
    x.ppAData[f][i] += value;
    x.ppAFit[f][i] += value;
  }
  if (x.DataType != INTERFERENCE && x.bNewCommonData)
    for (int j = 1; j <= x.nCommonGrid; ++j) x.ppACommonGridAbs[f][j] += value;
}

// Values left in the baseline of a term that is not fitted would otherwise be taken for noise and
// moved into the data.
void ClearUnfittedNoise(CExperiment& x) {
  if (!x.blocalFitRINoise && x.pCommonRIBaseline)
    for (int f = 1; f <= x.NFILES; ++f) x.pCommonRIBaseline[f] = 0.0f;
  if (!x.blocalFitTimeIndepNoise) {
    if (x.pCommonTIBaseline)
      for (int j = 1; j <= x.nCommonGrid; ++j) x.pCommonTIBaseline[j] = 0.0f;
    if (x.ExperimentType == MULTISEDEQ && !x.bCorrectRotorStretchTI && x.ppTIBaselines)
      for (int f = 1; f <= x.NFILES; ++f)
        for (int j = 1; j <= x.nCommonGrid; ++j) x.ppTIBaselines[f][j] = 0.0f;
  }
}

bool HasNoiseArrays(const CExperiment& x) {
  bool perScan = x.ExperimentType == MULTISEDEQ && x.bCorrectRotorStretchTI;
  return x.pCommonRIBaseline && x.pCumCommonRIBaseline && x.pCommonTIBaseline &&
         x.pCumCommonTIBaseline && (!perScan || (x.ppTIBaselines && x.ppCumTIBaselines));
}

}  // namespace

void CExperiment::SubtractTIRIfromRawData() {
  if (!IsScanExperiment(*this) || !HasNoiseArrays(*this) || !ppACommonGridAbs) return;
  ClearUnfittedNoise(*this);
  for (int c = 1; c <= NFILES; ++c) {
    int f = CTIMEORDER[c];
    ApplyRI(*this, f, -pCommonRIBaseline[f]);
    pCumCommonRIBaseline[f] += pCommonRIBaseline[f];
    pCommonRIBaseline[f] = 0.0f;
  }
  RecomputeAllAverages(*this);
  // All scans are corrected before the profile is moved to the cumulative one: a shared profile
  // zeroed after the first scan would leave the others uncorrected. The move below then needs one
  // pass for the shared profile, or one per scan for separate rows.
  for (int f = 1; f <= NFILES; ++f) ApplyProfile(*this, f, TIProfile(*this, f, false), -1.0f);
  const bool perScan = ExperimentType == MULTISEDEQ && bCorrectRotorStretchTI;
  for (int f = 1; f <= (perScan ? NFILES : 1); ++f) {
    float* cur = TIProfile(*this, f, false);
    float* cum = TIProfile(*this, f, true);
    for (int j = 1; j <= nCommonGrid; ++j) {
      cum[j] += cur[j];
      cur[j] = 0.0f;
    }
  }
  RecomputeAllAverages(*this);
  // The right-hand sides of the normal equations are products with the data, which have just
  // changed.
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
  bDataIsOriginal = false;
}

void CExperiment::RestoreTIRIToRawData() {
  if (!IsScanExperiment(*this) || !HasNoiseArrays(*this) || !ppACommonGridAbs) return;
  ClearUnfittedNoise(*this);
  for (int c = 1; c <= NFILES; ++c) {
    int f = CTIMEORDER[c];
    // The removed offset returns to the data and joins the current baseline, which must now
    // explain it again. With 0.020 removed earlier and 0.001 fitted since, the data rise by 0.020
    // and the current offset becomes 0.021.
    ApplyRI(*this, f, pCumCommonRIBaseline[f]);
    pCommonRIBaseline[f] += pCumCommonRIBaseline[f];
    pCumCommonRIBaseline[f] = 0.0f;
  }
  RecomputeAllAverages(*this);
  for (int f = 1; f <= NFILES; ++f) ApplyProfile(*this, f, TIProfile(*this, f, true), +1.0f);
  const bool perScan = ExperimentType == MULTISEDEQ && bCorrectRotorStretchTI;
  for (int f = 1; f <= (perScan ? NFILES : 1); ++f) {
    float* cur = TIProfile(*this, f, false);
    float* cum = TIProfile(*this, f, true);
    for (int j = 1; j <= nCommonGrid; ++j) {
      cur[j] += cum[j];
      // With the cumulative profile emptied, a second restore adds nothing.
      cum[j] = 0.0f;
    }
  }
  RecomputeAllAverages(*this);
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
  bDataIsOriginal = true;
}
