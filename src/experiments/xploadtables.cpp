// The per-slot tables that every loader allocates beside its data, and the molar-ratio vector.
#include <algorithm>

#include "experiments/xperimnt.h"
#include "kit/nrutil.h"

// Holds at least four entries even for fewer data sets: n = 1 gives 4, n = 6 gives 6. The old
// vector goes first, because freeing it needs the old count.
void CExperiment::ReplaceMolarRatios(int n, float value) {
  FreeMolarRatios();
  nABCMolarRatios = std::max(n, 4);
  ABCMolarRatios = vector(1, nABCMolarRatios);
  for (int i = 1; i <= nABCMolarRatios; ++i) ABCMolarRatios[i] = value;
}

// Clearing pointer and count makes a repeated call do nothing.
void CExperiment::FreeMolarRatios() {
  if (ABCMolarRatios) free_vector(ABCMolarRatios, 1, nABCMolarRatios);
  ABCMolarRatios = nullptr;
  nABCMolarRatios = 0;
}

// Overwrites the table pointers without freeing them, so earlier tables must be released
// beforehand.
void CExperiment::AllocateLocalConcTables(int n) {
  ppMultiLocalConcentrations = matrix(1, n, 1, 8);
  ppMultiLocalExtraConcs = matrix(1, n, 1, NEXTRACONCS);
  for (int f = 1; f <= n; ++f) {
    for (int j = 1; j <= 8; ++j) ppMultiLocalConcentrations[f][j] = defaultconc;
    for (int j = 1; j <= NEXTRACONCS; ++j) ppMultiLocalExtraConcs[f][j] = 0.0f;
  }
  ReplaceMolarRatios(n, 0.0f);
}

// Both limits start at index 1, a window of one point, until the loader sets the real range.
// Earlier arrays are not freed here.
void CExperiment::AllocateFitWindowTables(int n) {
  pFitLeftLimInd = ivector(1, n);
  pFitRightLimInd = ivector(1, n);
  pStretchFitLeftLimInd = ivector(1, n);
  pStretchFitRightLimInd = ivector(1, n);
  iVelBoundMin = ivector(1, n);
  iVelBoundMax = ivector(1, n);
  iVelBoundVisible = ivector(1, n);
  VelBoundSolventPlat = dvector(1, n);
  VelBoundSolutionPlat = dvector(1, n);
  for (int f = 1; f <= n; ++f) {
    pFitLeftLimInd[f] = pStretchFitLeftLimInd[f] = iVelBoundMin[f] = 1;
    pFitRightLimInd[f] = pStretchFitRightLimInd[f] = iVelBoundMax[f] = 1;
    iVelBoundVisible[f] = 0;
    VelBoundSolventPlat[f] = VelBoundSolutionPlat[f] = 0.0;
  }
}

void CExperiment::AllocateLoadTables(int n) {
  AllocateLocalConcTables(n);
  AllocateFitWindowTables(n);
}
