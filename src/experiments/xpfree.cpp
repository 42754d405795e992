// Release of an experiment's data and of its common-grid arrays.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "experiments/xperimnt.h"
#include "experiments/xploadutil.h"
#include "kit/nrutil.h"

namespace {

// Releases the memory of an experiment in an order set by the counts that describe it. Vectors of
// single scans go first, then the arrays of pointers to them, then length arrays such as NDAT,
// because the lengths serve as bounds for the release. FreeData drives the sequence and calls
// FreeCommonData while NFILES is still valid; only afterwards does it set NFILES to zero. The
// small helpers null what they release, so a repeated call finds nothing left to free.
template <typename T>
void FreePerScanVectors(T**& pp, int nfiles, const int* n) {
  if (!pp) return;
  for (int f = 1; f <= nfiles; ++f) {
    if (pp[f]) {
      // Chosen at compile time, so each element type goes to the release routine that matches its
      // allocation.
      if constexpr (std::is_same_v<T, float>)
        free_vector(pp[f], 1, n ? n[f] : 1);
      else
        free_ivector(pp[f], 1, n ? n[f] : 1);
      pp[f] = nullptr;
    }
  }
}

// Frees only the outer array. The rows it points to must be released beforehand or belong to
// someone else, since their addresses are lost here.
template <typename T>
void DeletePointerArray(T**& pp) {
  delete[] pp;
  pp = nullptr;
}

// Takes the pointer by reference so that the caller's own copy becomes null; a null vector is
// skipped. The upper bound n should be the one used at allocation.
void FreeVec(float*& v, int n) {
  if (v) free_vector(v, 1, n);
  v = nullptr;
}
void FreeIVec(int*& v, int n) {
  if (v) free_ivector(v, 1, n);
  v = nullptr;
}
void FreeDVec(double*& v, int n) {
  if (v) free_dvector(v, 1, n);
  v = nullptr;
}

}  // namespace

void XPFreeCalibration(CExperiment& x) {
  // At least one slot is visited, so calibration vectors in slot 1 are released even when no scan
  // is loaded.
  const int n = std::max(x.NFILES, 1);
  FreePerScanVectors(x.ppCalibAnalyteConc, n, x.CalibNDAT);
  FreePerScanVectors(x.ppCalibSignal, n, x.CalibNDAT);
  DeletePointerArray(x.ppCalibAnalyteConc);
  DeletePointerArray(x.ppCalibSignal);
  // The lengths go last because both calls above read them.
  FreeIVec(x.CalibNDAT, n);
}

// The range tests depend on the order of the enumerators: a data type inserted inside a range
// becomes excluded without any change here.
bool ExcludedFromCommonData(DATATYPE t, EXPERIMENTTYPE e) {
  return t == SWISOTHERMDATA || (t >= MWISOTHERMDATA && t <= SURFTITRATION) ||
         (t >= SWCOMPLEXISOTHERM && t <= SWLIMITSISOTHERM) || e == SPRSOLCOMP ||
         e == SPECTROSCOPY || e == ANISOTROPY;
}

// Frees whatever the grid holds, whatever the experiment's type is now: an experiment whose
// type changed after its grid was made still owns that grid.
void CExperiment::FreeCommonData() {
  if (ppACommonGridAbs) {
    // The rows belong to the grid only if it was newly made. Otherwise they are left alone and
    // only the array of pointers is deleted.
    if (bNewCommonData) {
      for (int f = 1; f <= NFILES; ++f)
        if (ppACommonGridAbs[f]) free_vector(ppACommonGridAbs[f], 1, nCommonGrid);
    }
    DeletePointerArray(ppACommonGridAbs);
  }
  // A shared grid is the abscissa array of one of the scans and goes with the scans.
  if (bNewCommonData) FreeVec(pCommonDataGrid, nCommonGrid);
  // For a shared grid this merely drops the reference; freeing it as well would release a scan's
  // abscissae twice.
  pCommonDataGrid = nullptr;
  FreeVec(pCommonAvgData, nCommonGrid);
  FreeVec(pCommonTIBaseline, nCommonGrid);
  FreeVec(pCumCommonTIBaseline, nCommonGrid);
  FreeVec(pCommonScanAvgData, NFILES);
  if (ppTIBaselines) free_matrix(ppTIBaselines, 1, NFILES, 1, nCommonGrid);
  if (ppCumTIBaselines) free_matrix(ppCumTIBaselines, 1, NFILES, 1, nCommonGrid);
  ppTIBaselines = ppCumTIBaselines = nullptr;
  FreeVec(pCommonRIBaseline, NFILES);
  FreeVec(pCumCommonRIBaseline, NFILES);
  FreeIVec(iCommonGridLeftLimIndVEC, NFILES);
  FreeIVec(iCommonGridRightLimIndVEC, NFILES);
  // These two are indexed by grid point, not by scan, hence the different length.
  FreeIVec(iCommonGridScanMinIndVEC, nCommonGrid);
  FreeIVec(iCommonGridScanMaxIndVEC, nCommonGrid);
  RemoveLammSimData();
  // Reset only now, because nCommonGrid is the bound in the releases above. bNewCommonData
  // likewise had to keep its value until both ownership tests were done.
  nCommonGrid = 0;
  fFitAbsTotal = 0;
  nFitTotal = 0;
  iCommonGridLeftLimInd = iCommonGridRightLimInd = 0;
  bNewCommonData = false;
}

// Empties the experiment completely. The scan count is copied first and serves as the bound
// throughout, while the member itself must stay intact for the functions called on the way.
void CExperiment::FreeData() {
  const int n = NFILES;
  for (int f = 1; f <= n; ++f) {
    // Every slot owns its name, the species slots of a partial-concentration file too.
    if (ppDataFileNames && ppDataFileNames[f]) {
      delete[] ppDataFileNames[f];
      ppDataFileNames[f] = nullptr;
    }
    DeleteScanViews(f);
  }
  FreePerScanVectors(ppCAData, n, NDAT);
  FreePerScanVectors(ppCBData, n, NDAT);
  FreePerScanVectors(ppCCData, n, NDAT);
  FreePerScanVectors(ppCDData, n, NDAT);
  FreePerScanVectors(ppPrettyCAData, n, PrettyNDAT);
  FreePerScanVectors(ppPrettyCBData, n, PrettyNDAT);
  FreePerScanVectors(ppPrettyCCData, n, PrettyNDAT);
  FreePerScanVectors(ppPrettyCDData, n, PrettyNDAT);
  FreePerScanVectors(ppPrettyFit, n, PrettyNDAT);
  FreePerScanVectors(ppAFit, n, NDAT);
  FreePerScanVectors(ppAFittmp, n, NDAT);
  FreePerScanVectors(ppARes, n, NDAT);
  FreePerScanVectors(ppAData, n, NDAT);
  FreePerScanVectors(ppADataConfidenceLimitUp, n, NDAT);
  FreePerScanVectors(ppADataConfidenceLimitDown, n, NDAT);
  FreePerScanVectors(ppADataRefConfidenceLimitUp, n, NDAT);
  FreePerScanVectors(ppADataRefConfidenceLimitDown, n, NDAT);
  FreePerScanVectors(ppADataRef, n, NDAT);
  // The abscissa arrays are released here, once: a shared common grid is one of them.
  FreePerScanVectors(ppRData, n, NDAT);

  // Taken while NDAT still exists. The concentration vectors hold one entry more than there are
  // injections: 20 injections mean 20 volumes but 21 concentrations.
  int ninj = (NDAT && n >= 1) ? NDAT[1] : 0;
  FreeVec(ITCinjvol, ninj);
  FreeVec(ITCinjconc, ninj + 1);
  FreeVec(ITCcellconc, ninj + 1);

  if (ppppfThermogramData && ppiThermogramInjectionLengths && piThermogramInjections) {
    // Works from the inside out: each injection's two-row matrix needs its length, and the row of
    // lengths needs the scan's number of injections. Deleting an outer level first would lose both
    // the addresses and the sizes.
    for (int f = 1; f <= n; ++f) {
      if (!ppppfThermogramData[f] || !ppiThermogramInjectionLengths[f]) continue;
      for (int j = 1; j <= piThermogramInjections[f]; ++j)
        if (ppppfThermogramData[f][j])
          free_matrix(ppppfThermogramData[f][j], 1, 2, 1, ppiThermogramInjectionLengths[f][j]);
      free_ivector(ppiThermogramInjectionLengths[f], 1, piThermogramInjections[f]);
      delete[] ppppfThermogramData[f];
    }
  }
  DeletePointerArray(ppppfThermogramData);
  DeletePointerArray(ppiThermogramInjectionLengths);
  FreeIVec(piThermogramInjections, n);

  FreeIVec(piStretch, n);
  FreeVec(fStretch, n);

  DeletePointerArray(ppDataFileNames);
  delete[] pDataDirectory;
  pDataDirectory = nullptr;
  delete[] LoadFilenamesString;
  LoadFilenamesString = nullptr;

  DeletePointerArray(ppRData);
  DeletePointerArray(ppCAData);
  DeletePointerArray(ppCBData);
  DeletePointerArray(ppCCData);
  DeletePointerArray(ppCDData);
  DeletePointerArray(ppPrettyCAData);
  DeletePointerArray(ppPrettyCBData);
  DeletePointerArray(ppPrettyCCData);
  DeletePointerArray(ppPrettyCDData);
  DeletePointerArray(ppPrettyFit);
  // Possible only now that the vectors sized by PrettyNDAT are gone.
  FreeIVec(PrettyNDAT, n);
  // Reads NFILES for its own bound, so it has to run before the count is cleared.
  XPFreeCalibration(*this);

  DeletePointerArray(ppAFit);
  DeletePointerArray(ppAFittmp);
  DeletePointerArray(ppARes);
  DeletePointerArray(ppAData);
  DeletePointerArray(ppADataConfidenceLimitUp);
  DeletePointerArray(ppADataConfidenceLimitDown);
  DeletePointerArray(ppADataRefConfidenceLimitUp);
  DeletePointerArray(ppADataRefConfidenceLimitDown);
  DeletePointerArray(ppADataRef);
  DataConfidenceLimitAverage = 0;
  delete[] pAllParams;
  pAllParams = nullptr;
  delete[] pAllDLSParams;
  pAllDLSParams = nullptr;
  DeletePointerArray(ppCX);
  DeletePointerArray(ppCXPretty);
  DeletePointerArray(ppCY);
  DeletePointerArray(ppCYRef);
  DeletePointerArray(ppCYFit);
  DeletePointerArray(ppCYRes);
  DeletePointerArray(ppCurves);
  DeletePointerArray(ppCurvesRef);
  DeletePointerArray(ppFitCurves);
  DeletePointerArray(ppResCurves);

  // Its length is stored in NDAT[1], so it must be freed ahead of NDAT on the next line.
  if (NDAT && n >= 1) FreeIVec(piPointsWithoutFreeSignal, NDAT[1]);
  FreeIVec(NDAT, n);
  FreeIVec(CTIMEORDER, n);
  FreeIVec(pFitLeftLimInd, n);
  FreeIVec(pFitRightLimInd, n);
  FreeIVec(iVelBoundMin, n);
  FreeIVec(iVelBoundMax, n);
  FreeIVec(iVelBoundVisible, n);
  FreeDVec(VelBoundSolventPlat, n);
  FreeDVec(VelBoundSolutionPlat, n);
  FreeIVec(pStretchFitLeftLimInd, n);
  FreeIVec(pStretchFitRightLimInd, n);

  DeletePlots();
  // If the grid was shared, its array has already gone with ppRData. The call then only clears the
  // pointer and does not read through it.
  FreeCommonData();

  if (ppMultiLocalConcentrations) free_matrix(ppMultiLocalConcentrations, 1, n, 1, 8);
  ppMultiLocalConcentrations = nullptr;
  // The number of rows depends on the experiment type: one per scan within this range of
  // enumerators, otherwise a single row. It has to agree with the bounds used at allocation.
  int nextra = (ExperimentType >= SEDEQUILIBRIUM && ExperimentType <= ANISOTROPY) ? n : 1;
  if (ppMultiLocalExtraConcs) free_matrix(ppMultiLocalExtraConcs, 1, nextra, 1, NEXTRACONCS);
  ppMultiLocalExtraConcs = nullptr;
  FreeMolarRatios();
  // Cleared once nothing below needs a scan count; from here on loops over the scans do nothing.
  NFILES = 0;
  FreeVec(pOriginalMolarRatioData, nOriginalMolarRatioData);
  nOriginalMolarRatioData = 0;
}
