// Monte Carlo copies of an experiment: the measured data, best fit and residuals are kept while
// synthetic data sets (best fit plus Gaussian noise) take the place of the data.
//
// A titration with recalculated concentrations rebuilds its heats per mole of injectant from the
// raw heats at every evaluation (the syringe concentration may be fitted): its synthetic data
// are also written as raw heats, normalised by the syringe concentration of the best fit, so the
// evaluation rebuilds best fit plus noise and each iteration fits them as the fit read the data.
#include "experiments/xperimnt.h"
#include "kit/gausdev.h"
#include "kit/nrutil.h"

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

}  // namespace

bool CExperiment::AllocateMonteCarloData() {
  if (ppADataMonteCarloStore) FreeMonteCarloData(false);
  ppAMonteCarloResStore = CopyPerScan(ppARes, NFILES, NDAT);
  ppAMonteCarloFitStore = CopyPerScan(ppAFit, NFILES, NDAT);
  ppADataMonteCarloStore = CopyPerScan(ppAData, NFILES, NDAT);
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
  if (eraseoldcommon)
    RefreshCommonData();
  else
    MakeCommonDataAvgs();
  return true;
}

bool CExperiment::FreeMonteCarloData(bool eraseoldcommon) {
  if (!ppADataMonteCarloStore) return true;
  CopyBack(ppAMonteCarloResStore, ppARes, NFILES, NDAT);
  CopyBack(ppAMonteCarloFitStore, ppAFit, NFILES, NDAT);
  CopyBack(ppADataMonteCarloStore, ppAData, NFILES, NDAT);
  CopyBack(ppADataRefMonteCarloStore, ppADataRef, NFILES, NDAT);
  if (eraseoldcommon)
    RefreshCommonData();
  else
    MakeCommonDataAvgs();
  CalculateLocalSSR();
  FreeStore(ppADataMonteCarloStore, NFILES, NDAT);
  FreeStore(ppAMonteCarloFitStore, NFILES, NDAT);
  FreeStore(ppAMonteCarloResStore, NFILES, NDAT);
  FreeStore(ppADataRefMonteCarloStore, NFILES, NDAT);
  fMonteCarloNoise = 0.0f;
  return true;
}
