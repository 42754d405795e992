// The global reacting-species table and the molar distributions of the reacting species.
#include <cstdlib>
#include <initializer_list>

#include "kit/nrutil.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simalloc.h"
#include "parameters/lammsettings.h"

// Keeps two sets of storage for reacting species: a species table made once, and distributions of
// n + 1 doubles per species that are remade when nGridSize differs from the size they were made
// for. The distributions share one zero-filled block, and 24 small pointer arrays give access to
// it by species number, starting at 1. CheckSedReactMolarDistAllocation ties them to the iteration
// vectors and to Grid; when it fails, the distributions are released, so they are either complete
// or absent.
bool bSedReactSimulation = false;
bool bSedReactInstantEq = false;
int MAXSEDREACT = 15;
int MAXSEDREACTCOMPONENTS = 4;
int NSEDREACTSPECIES = 3, NSEDREACTCOMPONENTS = 2;
double *SvecSpecies = nullptr, *DvecSpecies = nullptr, *MvecSpecies = nullptr,
       *ExtivecSpecies = nullptr, *Stoich1vecSpecies = nullptr, *Stoich2vecSpecies = nullptr,
       *konvecSpecies = nullptr, *koffvecSpecies = nullptr, *KDvecspecies = nullptr,
       *KAvecspecies = nullptr, *SedReactIniMolarconcs = nullptr;
double *SedReactIniConcsTot = nullptr, *TotalMassComponents = nullptr;
double** SpeciesContentOfComponents = nullptr;
double** koffIntoSpeciesMat = nullptr;
bool bSedReactSpecVecsAllocated = false;

bool bSedReactMolarVecsAllocated = false;
int SedReactNGrid = 0;
double **FreeReactMolar = nullptr, **OldFreeReactMolar = nullptr, **TestFreeReactMolar = nullptr,
       **bsubReact = nullptr, **bdiagReact = nullptr, **bupReact = nullptr,
       **phisubReact = nullptr, **phidiagReact = nullptr, **phiupReact = nullptr,
       **EsubReact = nullptr, **EdiagReact = nullptr, **EupReact = nullptr,
       **Ediagminus1React = nullptr, **volReact = nullptr, **Ediagadd1React = nullptr,
       **betspeedReact = nullptr, **gamReact = nullptr, **EQMolar = nullptr,
       **EQMolarDiff = nullptr, **EQMolarTest = nullptr, **TestReactFlux = nullptr,
       **ReactFlux = nullptr, **SedCorrectForFlux = nullptr, **KinReactRefConcs = nullptr;
double *betspeedReactB = nullptr, *gamReactB = nullptr;
double* dSedReactMemvec = nullptr;

void AllocateSedReactSpecTable() {
  // The vectors keep the length they get on the first successful call, so MAXSEDREACT and
  // MAXSEDREACTCOMPONENTS must have their final values before it.
  if (bSedReactSpecVecsAllocated) return;
  for (double** v : {&SvecSpecies, &DvecSpecies, &MvecSpecies, &ExtivecSpecies,
                     &Stoich1vecSpecies, &Stoich2vecSpecies, &konvecSpecies, &koffvecSpecies,
                     &KDvecspecies, &KAvecspecies, &SedReactIniMolarconcs})
    *v = dvector(1, MAXSEDREACT);
  SedReactIniConcsTot = dvector(1, MAXSEDREACTCOMPONENTS);
  TotalMassComponents = dvector(1, MAXSEDREACTCOMPONENTS);
  SpeciesContentOfComponents = dmatrix(1, MAXSEDREACT, 1, MAXSEDREACTCOMPONENTS);
  koffIntoSpeciesMat = dmatrix(1, MAXSEDREACT, 1, MAXSEDREACT);
  bSedReactSpecVecsAllocated =
      SvecSpecies && DvecSpecies && MvecSpecies && ExtivecSpecies && Stoich1vecSpecies &&
      Stoich2vecSpecies && konvecSpecies && koffvecSpecies && KDvecspecies && KAvecspecies &&
      SedReactIniMolarconcs && SedReactIniConcsTot && TotalMassComponents &&
      SpeciesContentOfComponents && koffIntoSpeciesMat;
}

namespace {

// The 24 per-species pointer arrays, in the order of their vectors within a species' stretch
// of the block.
const std::initializer_list<double***> kPerSpecies = {
    &FreeReactMolar, &OldFreeReactMolar, &TestFreeReactMolar, &bsubReact,       &bdiagReact,
    &bupReact,       &phisubReact,       &phidiagReact,       &phiupReact,      &EsubReact,
    &EdiagReact,     &EupReact,          &Ediagminus1React,   &volReact,        &Ediagadd1React,
    &betspeedReact,  &gamReact,          &EQMolar,            &EQMolarDiff,     &EQMolarTest,
    &TestReactFlux,  &ReactFlux,         &SedCorrectForFlux,  &KinReactRefConcs};

// Frees only the arrays of pointers; the doubles they point to belong to dSedReactMemvec. Freeing
// null does nothing, so this also cleans up after a partly failed allocation.
void FreePointerArrays() {
  for (double*** a : kPerSpecies) {
    std::free(*a);
    *a = nullptr;
  }
}

}  // namespace

bool AllocateSedReactMolarDist() {
  // The size test matters as much as the flag: SedReactNGrid keeps its old value after a removal,
  // and is already set when an allocation fails.
  if (bSedReactMolarVecsAllocated && SedReactNGrid == nGridSize) return true;
  RemoveSedReactMolarDist();
  SedReactNGrid = nGridSize;
  const int n1 = nGridSize + 1;
  for (double*** a : kPerSpecies)
    *a = static_cast<double**>(std::calloc(MAXSEDREACT + 1, sizeof(double*)));
  for (double*** a : kPerSpecies)
    if (!*a) {
      FreePointerArrays();
      return false;
    }
  // The block is larger than the 3 + 24 MAXSEDREACT vectors in use.
  const std::size_t nvec = 25 * static_cast<std::size_t>(MAXSEDREACT + 1) + 3;
  // With MAXSEDREACT = 15 this makes 25 × 16 + 3 = 403 vectors, of which indices 1 to 362 are
  // handed out below.
  dSedReactMemvec = static_cast<double*>(std::calloc(nvec * n1, sizeof(double)));
  if (!dSedReactMemvec) {
    FreePointerArrays();
    return false;
  }
  betspeedReactB = dSedReactMemvec + 1 * n1;
  gamReactB = dSedReactMemvec + 2 * n1;
  for (int s = 1; s <= MAXSEDREACT; ++s) {
    // Species 1 takes vectors 3 to 26, species 2 takes 27 to 50, and so on. For nGridSize = 100,
    // FreeReactMolar[2] therefore starts at double 27 × 101 = 2727.
    int v = 3 + 24 * (s - 1);
    for (double*** a : kPerSpecies) (*a)[s] = dSedReactMemvec + static_cast<std::size_t>(v++) * n1;
  }
  bSedReactMolarVecsAllocated = true;
  return true;
}

void RemoveSedReactMolarDist() {
  FreePointerArrays();
  std::free(dSedReactMemvec);
  // betspeedReactB and gamReactB point inside the block just freed, so they are nulled and must
  // not be freed themselves.
  dSedReactMemvec = betspeedReactB = gamReactB = nullptr;
  bSedReactMolarVecsAllocated = false;
}

bool CheckSedReactMolarDistAllocation() {
  if (!bSedReactMolarVecsAllocated || SedReactNGrid != nGridSize) {
    RemoveSedReactMolarDist();
    if (!AllocateSedReactMolarDist()) return false;
  }
  if (!itervecalloc) {
    InitializeIterationVectors();
    if (!itervecalloc) {
      RemoveSedReactMolarDist();
      return false;
    }
  }
  // Needed when the iteration vectors already existed, since the meniscus, bottom or method may
  // have changed after their grid was built.
  ChangeBottomPos();
  return true;
}
