// Monte Carlo copies of an experiment: the measured data, best fit and residuals are kept while
// synthetic data sets (best fit plus Gaussian noise) take the place of the data.
//
// A titration with recalculated concentrations rebuilds its heats per mole of injectant from the
// raw heats at every evaluation (the syringe concentration may be fitted): its synthetic data
// are also written as raw heats, normalised by the syringe concentration of the best fit, so the
// evaluation rebuilds best fit plus noise and each iteration fits them as the fit read the data.
//
// The hybrid and multi-signal models keep normal equations whose right-hand sides and sums of
// squares are products with the data, and a run updates only the rows of species whose s or D
// changed: new data (and the measured data put back) mark them for a whole rebuild, or the
// fit would solve the last data set's products against the new scans.
//
// Where those models read the scans resampled onto the common grid, best fit plus noise at the
// scans' radii, resampled, is not their best fit plus noise: near the bottom the curve is
// steep, and its chord between two radii is far from the curve (tenths of a signal unit at
// 0.003 cm spacing), and the points outside the fitting limits are the model's extrapolation.
// Their grid data are the best fit on the grid plus the resampled noise.
#include <algorithm>
#include <cmath>
#include <vector>

#include "experiments/xperimnt.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"

namespace {

float** CopyPerScan(float** src, int nfiles, const int* ndat) {
  float** out = new float*[nfiles + 1]();
  for (int f = 1; f <= nfiles; ++f) {
    out[f] = vector(1, ndat[f]);
    if (src && src[f])
      for (int i = 1; i <= ndat[f]; ++i) out[f][i] = src[f][i];
  }
  return out;
}

void CopyBack(float** store, float** dst, int nfiles, const int* ndat) {
  if (!store || !dst) return;
  for (int f = 1; f <= nfiles; ++f)
    if (dst[f])
      for (int i = 1; i <= ndat[f]; ++i) dst[f][i] = store[f][i];
}

void FreeStore(float**& store, int nfiles, const int* ndat) {
  if (!store) return;
  for (int f = 1; f <= nfiles; ++f)
    if (store[f]) free_vector(store[f], 1, ndat[f]);
  delete[] store;
  store = nullptr;
}

// The scans' values resampled onto the common grid as the fit reads them.
std::vector<float> OnGrid(CExperiment& x, int f, float* values) {
  std::vector<float> out(static_cast<size_t>(x.nCommonGrid) + 1, 0.0f);
  O1LinearMapToNewGrid(x.nCommonGrid, x.pCommonDataGrid, out.data(), x.NDAT[f], x.ppRData[f], values);
  return out;
}

// The common-grid fit of each resampled scan where it is the fit at the scans' radii (an
// earlier model's grid fit is not); empty rows elsewhere.
std::vector<std::vector<float>> GridFitOfTheFit(CExperiment& x) {
  std::vector<std::vector<float>> kept;
  if (!x.bNewCommonData || !x.ppACommonGridAbs || !x.pCommonDataGrid || !x.ppAFit ||
      x.commonGridFit.size() != static_cast<size_t>(x.NFILES) + 1 ||
      (x.DataType == INTENSITY && x.ppADataRef))
    return kept;
  kept.resize(static_cast<size_t>(x.NFILES) + 1);
  for (int f = 1; f <= x.NFILES; ++f) {
    std::vector<float>& g = x.commonGridFit[f];
    if (g.size() != static_cast<size_t>(x.nCommonGrid) + 1 || x.ScanOnCommonGrid(f)) continue;
    std::vector<float> at(static_cast<size_t>(x.NDAT[f]) + 1, 0.0f);
    O1LinearMapToNewGrid(x.NDAT[f], x.ppRData[f], at.data(), x.nCommonGrid, x.pCommonDataGrid, g.data());
    bool same = true;
    for (int i = 1; i <= x.NDAT[f] && same; ++i)
      same = std::fabs(at[i] - x.ppAFit[f][i]) <= 1e-5f * (1.0f + std::fabs(x.ppAFit[f][i]));
    if (same) kept[f] = g;
  }
  return kept;
}

}  // namespace

bool CExperiment::AllocateMonteCarloData() {
  if (ppADataMonteCarloStore) FreeMonteCarloData(false);
  ppAMonteCarloResStore = CopyPerScan(ppARes, NFILES, NDAT);
  ppAMonteCarloFitStore = CopyPerScan(ppAFit, NFILES, NDAT);
  ppADataMonteCarloStore = CopyPerScan(ppAData, NFILES, NDAT);
  commonGridFitMonteCarloStore = GridFitOfTheFit(*this);
  if (ExperimentType == ITC && ppADataRef && ITCinjvol)
    ppADataRefMonteCarloStore = CopyPerScan(ppADataRef, NFILES, NDAT);
  if (bUseMonteCarloResiduals)
    fMonteCarloNoise = static_cast<float>(locrmsd);
  else if (bUseMonteCarloNoise)
    fMonteCarloNoise = static_cast<float>(MonteCarloNoise);
  else
    fMonteCarloNoise = static_cast<float>(ExperimentalNoise);
  return true;
}

bool CExperiment::MakeMonteCarloData(bool eraseoldcommon) {
  if (!ppAMonteCarloFitStore) return true;
  for (int f = 1; f <= NFILES; ++f)
    for (int i = 1; i <= NDAT[f]; ++i)
      ppAData[f][i] = gausdev(fMonteCarloNoise) + ppAMonteCarloFitStore[f][i];
  if (ppADataRefMonteCarloStore) {
    const float seff = ITCSyringConcCorrFactor * ITCsyringconc;
    for (int f = 1; f <= NFILES; ++f)
      if (ppADataRef[f])
        for (int i = 1; i <= NDAT[f]; ++i) ppADataRef[f][i] = ppAData[f][i] * seff * ITCinjvol[i] * 1e-6f;
  }
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
  if (!eraseoldcommon) {
    MakeCommonDataAvgs();
    return true;
  }
  RefreshCommonData();
  bool regridded = false;
  for (int f = 1; f <= NFILES && f < static_cast<int>(commonGridFitMonteCarloStore.size()); ++f) {
    const std::vector<float>& g = commonGridFitMonteCarloStore[f];
    if (g.empty() || !ppACommonGridAbs || !ppACommonGridAbs[f]) continue;
    const std::vector<float> fit = OnGrid(*this, f, ppAMonteCarloFitStore[f]);
    for (int j = 1; j <= nCommonGrid; ++j) ppACommonGridAbs[f][j] += g[j] - fit[j];
    regridded = true;
  }
  if (regridded) {
    MakeCommonDataAvgs();
    SetGridWindowTotals();
  }
  return true;
}

bool CExperiment::FreeMonteCarloData(bool eraseoldcommon) {
  if (!ppADataMonteCarloStore) return true;
  CopyBack(ppAMonteCarloResStore, ppARes, NFILES, NDAT);
  CopyBack(ppAMonteCarloFitStore, ppAFit, NFILES, NDAT);
  CopyBack(ppADataMonteCarloStore, ppAData, NFILES, NDAT);
  CopyBack(ppADataRefMonteCarloStore, ppADataRef, NFILES, NDAT);
  if (MCDNormalEquationnmws > 0) MCDNormalEquationsNeedRecalc = true;
  if (eraseoldcommon)
    RefreshCommonData();
  else
    MakeCommonDataAvgs();
  CalculateLocalSSR();
  FreeStore(ppADataMonteCarloStore, NFILES, NDAT);
  FreeStore(ppAMonteCarloFitStore, NFILES, NDAT);
  FreeStore(ppAMonteCarloResStore, NFILES, NDAT);
  FreeStore(ppADataRefMonteCarloStore, NFILES, NDAT);
  commonGridFitMonteCarloStore.clear();
  fMonteCarloNoise = 0.0f;
  return true;
}

CExperiment::GridReading CExperiment::GridReadingOfTheFit() {
  GridReading out;
  if (!bNewCommonData || !pCommonDataGrid || nCommonGrid < 2 || !iCommonGridLeftLimIndVEC ||
      !iCommonGridRightLimIndVEC || !ppRData)
    return out;
  std::vector<float> signal(static_cast<size_t>(nCommonGrid) + 1), back(signal.size());
  for (int k = 1; k <= NFILES; ++k) {
    if (NDAT[k] < 2 || ScanOnCommonGrid(k)) continue;
    std::fill(signal.begin(), signal.end(), 0.0f);
    bool any = false;
    for (int c = 1; c <= 4; ++c) {
      if (!ComponentSignalExists(c) || !pppACommonLammFitData[c][k]) continue;
      for (int j = 1; j <= nCommonGrid; ++j) signal[j] += pppACommonLammFitData[c][k][j];
      any = true;
    }
    if (!any) continue;
    std::vector<float> at(static_cast<size_t>(NDAT[k]) + 1);
    O1LinearMapToNewGrid(NDAT[k], ppRData[k], at.data(), nCommonGrid, pCommonDataGrid, signal.data());
    O1LinearMapToNewGrid(nCommonGrid, pCommonDataGrid, back.data(), NDAT[k], ppRData[k], at.data());
    const float first = ppRData[k][1], last = ppRData[k][NDAT[k]];
    for (int j = std::max(iCommonGridLeftLimIndVEC[k], 1); j <= std::min(iCommonGridRightLimIndVEC[k], nCommonGrid);
         ++j) {
      if (pCommonDataGrid[j] < first || pCommonDataGrid[j] > last) continue;
      const float d = std::fabs(back[j] - signal[j]);
      if (d > out.departure) out = {d, pCommonDataGrid[j], k};
    }
  }
  return out;
}
