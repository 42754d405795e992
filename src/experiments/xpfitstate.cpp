// The memory a fit leaves in an experiment beside the parameter vector, listed region by region
// so that an error analysis can keep it and put it back byte for byte.
#include "experiments/xperimnt.h"

#include "multisignal/mwlstate.h"  // NMAXWL: rows of the fluorescence result tables

namespace {

using Regions = std::vector<CExperiment::FitStateRegion>;

template <class T>
void Value(Regions& r, T& v) {
  r.push_back({&v, sizeof(T)});
}

// Entries 1..n of a 1-based array (nothing for a null array or n < 1).
template <class T>
void Entries(Regions& r, T* a, int n) {
  if (a && n > 0) r.push_back({a + 1, static_cast<std::size_t>(n) * sizeof(T)});
}

// A work-space solution, entries 1..n, listed in its place whether held or not.
template <class T>
void Work(Regions& r, T* a, int n) {
  const bool held = a && n > 0;
  r.push_back({held ? a + 1 : nullptr, held ? static_cast<std::size_t>(n) * sizeof(T) : 0, true});
}

// Rows 1..nrows of a 1-based array of 1-based rows, row f holding len(f) entries.
template <class T, class Len>
void Rows(Regions& r, T** a, int nrows, Len len) {
  if (!a) return;
  for (int f = 1; f <= nrows; ++f) Entries(r, a[f], len(f));
}

bool IsScanType(EXPERIMENTTYPE t) { return t == SEDVELOCITY || t == SEDEQUILIBRIUM || t == MULTISEDEQ; }

}  // namespace

std::vector<CExperiment::FitStateRegion> CExperiment::FitStateRegions() {
  Regions r;
  const auto scan = [this](int f) { return NDAT ? NDAT[f] : 0; };
  const auto grid = [this](int) { return nCommonGrid; };
  Rows(r, ppAData, NFILES, scan);
  Rows(r, ppAFit, NFILES, scan);
  Rows(r, ppARes, NFILES, scan);
  if (PrettyNDAT) Rows(r, ppPrettyFit, NFILES, [this](int f) { return PrettyNDAT[f]; });
  // Linear parameters, whether fitted or solved algebraically.
  Entries(r, pLocalConcentrations, 4);
  Value(r, bLoadingsInSignalUnits);
  Value(r, bLoadingsUnitsUnknown);
  if (IsScanType(ExperimentType)) Rows(r, ppMultiLocalConcentrations, NFILES, [](int) { return 8; });
  Entries(r, pLocalExtraConcs, NEXTRACONCS);
  Entries(r, pSpectralChanges, NMAXSpectralChanges);
  Entries(r, LocalAnisotropySpecies, NMAXSpectralChanges);
  for (float* v : {&xBaseline, &xConcentrationFactor, &localXPSimConcentration, &Meniscus, &Bottom,
                   &xExtinctionCoeffA, &xExtinctionCoeffB, &xExtinctionCoeffC, &xExtinctionCoeffD,
                   &ITCBaseline, &ITCBaselineSlope, &ITCSyringConcCorrFactor, &ITCCellConcCorrFactor,
                   &ITCLocalIncompA, &ITCLocalIncompB, &ITCLocalIncompC, &ITCLocalIncompD})
    Value(r, *v);
  // The distributions solved for this experiment: the hybrid model's discrete and continuous
  // amplitudes, the local multi-signal decomposition (absorbance and fluorescence), and the
  // solutions of the normal equations they came from.
  Entries(r, MCDlocDiscConcs, allocdisc);
  Entries(r, LocMultiWLDiscConcs, allocdisc);
  for (float* c : {MCDlocCont1Concs, LocMultiWLCont1Concs}) Entries(r, c, alloccont1);
  for (float* c : {MCDlocCont2Concs, LocMultiWLCont2Concs}) Entries(r, c, alloccont2);
  for (float* c : {MCDlocCont3Concs, LocMultiWLCont3Concs}) Entries(r, c, alloccont3);
  Entries(r, FloLocMultiWLDiscConcs, allocflodisc);
  Rows(r, FloLocMultiWLCont1Concs, NMAXWL, [this](int) { return allocflo1; });
  Rows(r, FloLocMultiWLCont2Concs, NMAXWL, [this](int) { return allocflo2; });
  Rows(r, FloLocMultiWLCont3Concs, NMAXWL, [this](int) { return allocflo3; });
  Work(r, pNormalEquationsSolution, NormalEquationnmws);
  Work(r, MCDpNormalEquationsSolution, MCDNormalEquationnmws);
  Work(r, MCDpGlobNormalEquationsSolution, MCDGlobNormalEquationnmws);
  // Noise arrays and the common-grid data and averages the linear systems read.
  Entries(r, pCommonTIBaseline, nCommonGrid);
  Entries(r, pCumCommonTIBaseline, nCommonGrid);
  Entries(r, pCommonRIBaseline, NFILES);
  Entries(r, pCumCommonRIBaseline, NFILES);
  Rows(r, ppTIBaselines, NFILES, grid);
  Rows(r, ppCumTIBaselines, NFILES, grid);
  if (bNewCommonData) Rows(r, ppACommonGridAbs, NFILES, grid);
  Entries(r, pCommonAvgData, nCommonGrid);
  Entries(r, pCommonScanAvgData, NFILES);
  Value(r, fFitAbsTotal);
  Value(r, nFitTotal);
  // Fit statistics.
  Value(r, nlocres);
  Value(r, locrmsd);
  Value(r, locssr);
  return r;
}
