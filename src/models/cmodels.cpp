/*
 * Manages the memory of the interaction model table and feeds that table to two calculations.
 * SetSize replaces any earlier table, and its counts then serve as the array bounds for every
 * later release. CalculateEPT treats one composition as a one-point isotherm and keeps the
 * resulting patterns in the object, while CalculateSpeciesFromTotalConcs writes only to the
 * caller's array. Species, component and point indices start at 1.
 */
#include "models/cmodels.h"

#include <cstdio>

#include "kit/nrutil.h"
#include "models/generalept.h"
#include "models/generalmal.h"

CInteractionModel* pGLOBALpersistentModel = nullptr;

CInteractionModel::~CInteractionModel() {
  // Must precede FreeTable, which zeroes the ncomps and nspecs that serve as bounds when the
  // result arrays are released.
  FreeEPTResults();
  FreeTable();
}

void CInteractionModel::FreeTable() {
  if (ncomps > 0 && nspecs > 0) {
    free_dvector(SpecVelocities, 1, nspecs);
    free_dvector(SpecTotBindingConstants, 1, nspecs);
    free_dvector(SpecEnthalpies, 1, nspecs);
    free_dmatrix(ppStoichMat, 1, ncomps, 1, nspecs);
  }
  if (SpecNames) {
    // Relies on nspecs still holding the allocated count, so the counts are reset only further
    // down.
    for (int s = 1; s <= nspecs; ++s) delete[] SpecNames[s];
    delete[] SpecNames;
  }
  SpecVelocities = SpecTotBindingConstants = SpecEnthalpies = nullptr;
  ppStoichMat = nullptr;
  SpecNames = nullptr;
  ncomps = nspecs = 0;
  ModelType = NOMODEL;
}

void CInteractionModel::FreeEPTResults() {
  if (bEPTallocated) {
    free_dmatrix(ppEPTBoundaryVelocitiesIsotherm, 1, npoints, 1, ncomps);
    free_imatrix(pEPTBoundaryDominantsIsotherm, 1, npoints, 1, ncomps);
    free_f3tensor(pppEPTComponentPatternIsotherm, 1, npoints, 1, ncomps, 1, ncomps);
    free_f3tensor(pppEPTSpeciesPatternIsotherm, 1, npoints, 1, ncomps, 1, nspecs);
    free_f3tensor(pppEPTCoMigratingSpeciesPatternIsotherm, 1, npoints, 1, ncomps, 1, nspecs);
  }
  ppEPTBoundaryVelocitiesIsotherm = nullptr;
  pEPTBoundaryDominantsIsotherm = nullptr;
  pppEPTComponentPatternIsotherm = pppEPTSpeciesPatternIsotherm = nullptr;
  pppEPTCoMigratingSpeciesPatternIsotherm = nullptr;
  bEPTallocated = false;
  EPTIsothermOK = false;
  npoints = 0;
}

void CInteractionModel::SetSize(MODELTYPE type, int nc, int ns) {
  FreeEPTResults();
  FreeTable();
  // A refused size leaves an empty table, since the old one is already gone; ns equal to nc is
  // accepted and gives free components without complexes.
  if (nc <= 0 || ns < nc) return;
  ModelType = type;
  ncomps = nc;
  nspecs = ns;
  SpecVelocities = dvector(1, ns);
  SpecTotBindingConstants = dvector(1, ns);
  SpecEnthalpies = dvector(1, ns);
  ppStoichMat = dmatrix(1, nc, 1, ns);
  SpecNames = new char*[ns + 1]();
  static const char* kNames[] = {"A", "B", "C", "D"};
  for (int s = 1; s <= ns; ++s) {
    SpecNames[s] = new char[maxspecname]();
    // With nc = 2 and ns = 3, columns 1 and 2 become (1,0) and (0,1), and column 3 stays (0,0) for
    // the caller to fill.
    for (int c = 1; c <= nc; ++c) ppStoichMat[c][s] = (c == s) ? 1 : 0;
    if (s <= nc) {
      SpecTotBindingConstants[s] = 1;
      // Only four names exist, so a fifth free component would keep an empty one.
      if (s <= 4) std::snprintf(SpecNames[s], maxspecname, "%s", kNames[s - 1]);
    }
  }
}

bool CInteractionModel::CalculateEPT(int nctotin, double* pTotConcs) {
  if (ncomps <= 0 || nspecs <= 0 || nctotin != ncomps || pTotConcs == nullptr) return false;
  FreeEPTResults();
  npoints = 1;
  double** totals = dmatrix(1, 1, 1, ncomps);
  for (int c = 1; c <= ncomps; ++c) totals[1][c] = pTotConcs[c];
  ppEPTBoundaryVelocitiesIsotherm = dmatrix(1, 1, 1, ncomps);
  pEPTBoundaryDominantsIsotherm = imatrix(1, 1, 1, ncomps);
  pppEPTComponentPatternIsotherm = f3tensor(1, 1, 1, ncomps, 1, ncomps);
  pppEPTSpeciesPatternIsotherm = f3tensor(1, 1, 1, ncomps, 1, nspecs);
  pppEPTCoMigratingSpeciesPatternIsotherm = f3tensor(1, 1, 1, ncomps, 1, nspecs);
  // Set before the calculation, so that arrays left by a failed run are still released by the next
  // call.
  bEPTallocated = true;
  EPTIsothermOK = CalculateEPTPatternIsotherm(
      ncomps, nspecs, 1, totals, SpecTotBindingConstants, SpecVelocities, ppStoichMat,
      ppEPTBoundaryVelocitiesIsotherm, pEPTBoundaryDominantsIsotherm,
      pppEPTComponentPatternIsotherm, pppEPTSpeciesPatternIsotherm,
      pppEPTCoMigratingSpeciesPatternIsotherm);
  free_dmatrix(totals, 1, 1, 1, ncomps);
  return EPTIsothermOK;
}

bool CInteractionModel::CalculateSpeciesFromTotalConcs(int nctotin, double* pctot, int nspecout,
                                                       double* pcspecout) {
  if (ncomps <= 0 || nspecs <= 0 || nctotin != ncomps || nspecout != nspecs || !pctot ||
      !pcspecout)
    return false;
  double* reached = dvector(1, nspecs);
  // The solver writes straight into pcspecout; reached is scratch space dropped whatever the
  // outcome.
  const bool ok = GeneralMassActionLaw(ncomps, nspecs, SpecTotBindingConstants, ppStoichMat,
                                       pcspecout, reached, pctot, nullptr, true);
  free_dvector(reached, 1, nspecs);
  return ok;
}
