// Work arrays of a reacting-system run: the species table, one zero-filled block cut into the
// per-species rows, the iteration vectors, the equidistant grid and, for concentration-
// dependent sedimentation, the finite-element bands.
#include <cstdlib>

#include "kinetics/sedkinetix.h"
#include "kit/nrutil.h"
#include "lamm/femelements.h"

// Builds, resizes and frees the solver's arrays, which are indexed from 1.
// CKXCheckSedReactMolarDistAllocation brings them in line with CKXnGridSize: first the per-species
// block, then the iteration vectors, then the grid positions, from which the element coefficients
// are computed. The allocation flags tell what exists, and the stored lengths tell what size it
// was built for. Arrays may instead be borrowed from a caller, in which case removal drops the
// pointers without freeing them. The species table has a fixed size and its own flag, independent
// of the grid.
void CSedKinetix::CKXAllocateSedReactSpecTable() {
  if (CKXbSedReactSpecVecsAllocated) return;
  const int S = CKXMAXSEDREACT, C = CKXMAXSEDREACTCOMPONENTS;
  CKXSvecSpecies = dvector(1, S);
  CKXDvecSpecies = dvector(1, S);
  CKXMvecSpecies = dvector(1, S);
  CKXExtivecSpecies = dvector(1, S);
  CKXkoffvecSpecies = dvector(1, S);
  CKXKDvecspecies = dvector(1, S);
  CKXKAvecspecies = dvector(1, S);
  CKXSedReactIniMolarconcs = dvector(1, S);
  CKXStoich1vecSpecies = dvector(1, S);
  CKXStoich2vecSpecies = dvector(1, S);
  CKXkonvecSpecies = dvector(1, S);
  CKXSedReactIniConcsTot = dvector(1, C);
  CKXTotalMassComponents = dvector(1, C);
  CKXkoffIntoSpeciesMat = dmatrix(1, S, 1, S);
  CKXSpeciesContentOfComponents = dmatrix(1, S, 1, C);
  for (int k = 1; k <= S; k++) {
    for (int m = 1; m <= S; m++) CKXkoffIntoSpeciesMat[k][m] = 0;
    for (int c = 1; c <= C; c++) CKXSpeciesContentOfComponents[k][c] = 0;
  }
  CKXbSedReactSpecVecsAllocated = true;
}

void CSedKinetix::CKXDeAllocateSedReactSpecTable() {
  const int S = CKXMAXSEDREACT, C = CKXMAXSEDREACTCOMPONENTS;
  // Addresses of the members are listed so that the loop can also null them, which makes a second
  // call harmless.
  double** vecs[] = {&CKXSvecSpecies,    &CKXDvecSpecies,       &CKXMvecSpecies,
                     &CKXExtivecSpecies, &CKXkoffvecSpecies,    &CKXKDvecspecies,
                     &CKXKAvecspecies,   &CKXSedReactIniMolarconcs, &CKXStoich1vecSpecies,
                     &CKXStoich2vecSpecies, &CKXkonvecSpecies};
  for (double** v : vecs)
    if (*v) {
      free_dvector(*v, 1, S);
      *v = nullptr;
    }
  if (CKXSedReactIniConcsTot) free_dvector(CKXSedReactIniConcsTot, 1, C);
  if (CKXTotalMassComponents) free_dvector(CKXTotalMassComponents, 1, C);
  CKXSedReactIniConcsTot = CKXTotalMassComponents = nullptr;
  if (CKXkoffIntoSpeciesMat) free_dmatrix(CKXkoffIntoSpeciesMat, 1, S, 1, S);
  if (CKXSpeciesContentOfComponents) free_dmatrix(CKXSpeciesContentOfComponents, 1, S, 1, C);
  CKXkoffIntoSpeciesMat = CKXSpeciesContentOfComponents = nullptr;
  CKXbSedReactSpecVecsAllocated = false;
}

// The 24 per-species row tables, in their order within a species' group of the block.
void CSedKinetix::SpeciesRowMembers(double*** rows[24]) {
  // The position in this list decides which row of the block a table gets, and CKXBorrowArrays
  // expects its rows in the same order. CKXbsubReact has index 3, so for species 1 it gets row 24
  // * 0 + 3 + 3 = 6.
  double*** r[] = {&CKXFreeReactMolar,   &CKXOldFreeReactMolar, &CKXTestFreeReactMolar,
                   &CKXbsubReact,        &CKXbdiagReact,        &CKXbupReact,
                   &CKXphisubReact,      &CKXphidiagReact,      &CKXphiupReact,
                   &CKXEsubReact,        &CKXEdiagReact,        &CKXEupReact,
                   &CKXEdiagminus1React, &CKXvolReact,          &CKXEdiagadd1React,
                   &CKXbetspeedReact,    &CKXgamReact,          &CKXEQMolar,
                   &CKXEQMolarDiff,      &CKXEQMolarTest,       &CKXTestReactFlux,
                   &CKXReactFlux,        &CKXSedCorrectForFlux, &CKXKinReactRefConcs};
  for (int i = 0; i < 24; i++) rows[i] = r[i];
}

// The 16 vectors of concentration-dependent sedimentation.
void CSedKinetix::ElementBandMembers(double** bands[16]) {
  // Allocation and release both walk this list, so a band added here is covered by both.
  double** b[] = {&CKXscorrectfact, &CKXdcorrectfact, &CKXaonesubim, &CKXaonediagim,
                  &CKXaonesub,      &CKXaonediag,     &CKXaoneup,    &CKXaonediagip,
                  &CKXaoneupip,     &CKXatwosubim,    &CKXatwodiagim, &CKXatwosub,
                  &CKXatwodiag,     &CKXatwoup,       &CKXatwodiagip, &CKXatwoupip};
  for (int i = 0; i < 16; i++) bands[i] = b[i];
}

bool CSedKinetix::CKXAllocateSedReactMolarDist() {
  if (CKXbSedReactMolarVecsAllocated && CKXSedReactNGrid == CKXnGridSize) return true;
  if (CKXbSedReactMolarVecsAllocated) CKXRemoveSedReactMolarDist();
  const int n = CKXnGridSize;
  // Grid spacing divides by n - 1, so at least two points are needed. Arrays of a former size are
  // already gone at this point.
  if (n < 2) return false;
  CKXSedReactNGrid = n;
  const long S = CKXMAXSEDREACT;
  // The highest row used is 24 * (S - 1) + 3 + 23 = 24 * S + 2, so this count leaves S + 25 rows
  // spare.
  CKXSedReactMemRows = 25 * S + 28;
  CKXdSedReactMemvec =
      static_cast<double*>(std::calloc((size_t)CKXSedReactMemRows * (size_t)(n + 1), sizeof(double)));
  double*** rows[24];
  SpeciesRowMembers(rows);
  bool ok = CKXdSedReactMemvec != nullptr;
  // The loop goes on after a failure so that each table pointer ends up either allocated or null,
  // as the removal needs.
  for (double*** r : rows) {
    *r = static_cast<double**>(std::calloc((size_t)S + 1, sizeof(double*)));
    if (!*r) ok = false;
  }
  if (!ok) {
    CKXbSedReactMolarVecsAllocated = true;  // lets the removal free what exists
    CKXRemoveSedReactMolarDist();
    return false;
  }
  // Rows are n + 1 doubles apart so that indices 1 to n fit. Rows 0 to 2 are shared, and species 2
  // starts at row 24 + 3 = 27.
  auto row = [&](long i) { return CKXdSedReactMemvec + i * (n + 1); };
  CKXTestFree = row(0);
  CKXbetspeedReactB = row(1);
  CKXgamReactB = row(2);
  for (long s = 1; s <= S; s++)
    for (int g = 0; g < 24; g++) (*rows[g])[s] = row(24 * (s - 1) + 3 + g);
  if (bCKXNonideal) {
    CKXctotmgml = dvector(1, n);
    // The length is remembered because CKXnGridSize may have changed by the time the vector is
    // freed.
    CKXctotmgmlN = n;
  }
  CKXbSedReactMolarVecsAllocated = true;
  return true;
}

// The rows point into the one block, so freeing the pointer tables and the block releases them
// all.
void CSedKinetix::CKXRemoveSedReactMolarDist() {
  if (!CKXbSedReactMolarVecsAllocated) return;
  double*** rows[24];
  SpeciesRowMembers(rows);
  for (double*** r : rows) {
    if (!CKXbBorrowedArrays) std::free(*r);
    *r = nullptr;
  }
  if (!CKXbBorrowedArrays) std::free(CKXdSedReactMemvec);
  CKXdSedReactMemvec = nullptr;
  CKXTestFree = CKXbetspeedReactB = CKXgamReactB = nullptr;
  if (CKXctotmgml) free_dvector(CKXctotmgml, 1, CKXctotmgmlN);
  CKXctotmgml = nullptr;
  CKXbSedReactMolarVecsAllocated = false;
}

bool CSedKinetix::CKXInitializeIterationVectors() {
  double** bands[16];
  ElementBandMembers(bands);
  // Old bands are freed with the length they were allocated with, before CKXelemN takes the new
  // one.
  if (bCKXNonideal)
    for (double** b : bands)
      if (*b) {
        free_dvector(*b, 1, CKXelemN);
        *b = nullptr;
      }
  const int n = CKXnGridSize;
  double** vecs[] = {&CKXconvabs, &CKXCopyFree, &CKXFree, &CKXGrid, &CKXOldFree, &CKXtmpvec1};
  if (CKXitervecalloc == 0) {
    bool ok = true;
    for (double** v : vecs) {
      *v = static_cast<double*>(std::calloc((size_t)n + 1, sizeof(double)));
      if (!*v) ok = false;
    }
    CKXitervecN = n;
    // Must be set before CKXChangeBottomPos, which returns without filling the grid while this is
    // 0.
    CKXitervecalloc = 1;
    if (!ok) {
      CKXRemoveIterationVectors();
      return false;
    }
  }
  // The coefficients below read CKXGrid, so the positions have to be in place first.
  CKXChangeBottomPos();
  if (bCKXNonideal) {
    CKXelemN = n;
    for (double** b : bands) *b = dvector(1, n);
    // In the names, sub, diag and up stand for j = k - 1, k and k + 1, while a final im or ip
    // means i = k - 1 or k + 1 instead of k. At the ends the calls pass the indices 0 and n + 1,
    // which lie outside the grid.
    for (int k = 1; k <= n; k++) {
      CKXaonesubim[k] = CKXA1kji(k, k - 1, k - 1);
      CKXaonediagim[k] = CKXA1kji(k, k, k - 1);
      CKXaonesub[k] = CKXA1kji(k, k - 1, k);
      CKXaonediag[k] = CKXA1kji(k, k, k);
      CKXaoneup[k] = CKXA1kji(k, k + 1, k);
      CKXaonediagip[k] = CKXA1kji(k, k, k + 1);
      CKXaoneupip[k] = CKXA1kji(k, k + 1, k + 1);
      CKXatwosubim[k] = CKXA2kji(k, k - 1, k - 1);
      CKXatwodiagim[k] = CKXA2kji(k, k, k - 1);
      CKXatwosub[k] = CKXA2kji(k, k - 1, k);
      CKXatwodiag[k] = CKXA2kji(k, k, k);
      CKXatwoup[k] = CKXA2kji(k, k + 1, k);
      CKXatwodiagip[k] = CKXA2kji(k, k, k + 1);
      CKXatwoupip[k] = CKXA2kji(k, k + 1, k + 1);
      // The B coefficients depend on the grid and not on the species, so only row 1 is filled. The
      // molar block has to be allocated beforehand for this to happen.
      if (CKXbSedReactMolarVecsAllocated) {
        CKXbsubReact[1][k] = CKXBkj(k, k - 1);
        CKXbdiagReact[1][k] = CKXBkj(k, k);
        CKXbupReact[1][k] = CKXBkj(k, k + 1);
      }
    }
  }
  return true;
}

// Works on a partly allocated set too, since freeing null does nothing. The bands are freed even
// when the other arrays are borrowed, because they are allocated here in either case.
void CSedKinetix::CKXRemoveIterationVectors() {
  double** vecs[] = {&CKXconvabs, &CKXCopyFree, &CKXFree, &CKXGrid, &CKXOldFree, &CKXtmpvec1};
  for (double** v : vecs) {
    if (!CKXbBorrowedArrays) std::free(*v);
    *v = nullptr;
  }
  CKXitervecalloc = 0;
  if (bCKXNonideal) {
    double** bands[16];
    ElementBandMembers(bands);
    for (double** b : bands)
      if (*b) {
        free_dvector(*b, 1, CKXelemN);
        *b = nullptr;
      }
  }
}

void CSedKinetix::CKXBorrowArrays(double** const rows[24], double* betspeedB, double* gamB,
                                  double* free, double* grid, double* oldfree, double* tmpvec1,
                                  int n) {
  // Owned arrays must be released before the borrowed flag is set, as the removals would otherwise
  // only drop the pointers.
  CKXRemoveSedReactMolarDist();
  CKXRemoveIterationVectors();
  CKXbBorrowedArrays = true;
  double*** mine[24];
  SpeciesRowMembers(mine);
  for (int g = 0; g < 24; g++) *mine[g] = rows[g];
  CKXbetspeedReactB = betspeedB;
  CKXgamReactB = gamB;
  CKXFree = free;
  CKXGrid = grid;
  CKXOldFree = oldfree;
  CKXtmpvec1 = tmpvec1;
  // Setting the three sizes alike makes a following allocation check keep the borrowed arrays.
  // That check still rewrites the positions in the caller's grid.
  CKXnGridSize = CKXSedReactNGrid = CKXitervecN = n;
  CKXbSedReactMolarVecsAllocated = true;
  CKXitervecalloc = 1;
}

// Returns false when the grid has fewer than two points or memory runs out. The molar block comes
// first because the iteration setup may write into its rows.
bool CSedKinetix::CKXCheckSedReactMolarDistAllocation() {
  if (!CKXbSedReactMolarVecsAllocated || CKXSedReactNGrid != CKXnGridSize) {
    CKXRemoveSedReactMolarDist();
    if (!CKXAllocateSedReactMolarDist()) return false;
  }
  if (CKXitervecalloc && CKXitervecN != CKXnGridSize) CKXRemoveIterationVectors();
  if (!CKXitervecalloc) return CKXInitializeIterationVectors();
  // Even with nothing to rebuild, the meniscus or bottom may have moved, so the positions are
  // refreshed.
  CKXChangeBottomPos();
  return true;
}

void CSedKinetix::CKXChangeBottomPos() {
  if (!CKXitervecalloc) return;
  const int n = CKXnGridSize;
  double m = CKXSimMeniscus, b = CKXSimBottom;
  // Point 1 lies on the meniscus and point n on the bottom: m = 6.0, b = 7.2 and n = 4 give 6.0,
  // 6.4, 6.8 and 7.2.
  for (int i = 1; i <= n; i++) CKXGrid[i] = m + (i - 1) * (b - m) / (n - 1);
}

// Has to agree with the spacing used in CKXChangeBottomPos, since the element functions receive
// both the grid and this step.
static double LocalStep(const CSedKinetix* p) {
  return ((double)p->CKXSimBottom - (double)p->CKXSimMeniscus) / (p->CKXnGridSize - 1);
}

// This and the two functions below need a filled CKXGrid and at least two points.
double CSedKinetix::CKXBkj(int k, int j) {
  return fem::EquidistantB(CKXGrid, CKXnGridSize, LocalStep(this), k, j);
}
double CSedKinetix::CKXA1kji(int k, int j, int i) {
  return fem::EquidistantA1(CKXGrid, CKXnGridSize, LocalStep(this), k, j, i);
}
double CSedKinetix::CKXA2kji(int k, int j, int i) {
  return fem::EquidistantA2(CKXGrid, CKXnGridSize, LocalStep(this), k, j, i);
}
