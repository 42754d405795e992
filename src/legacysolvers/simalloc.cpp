// Work arrays and grid of the global-array solvers.
#include "legacysolvers/simalloc.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"

// Allocates, checks and frees the global work vectors of the solvers and fills Grid with the
// radial nodes. Each vector belongs to a family listed below; the lists drive allocation, checking
// and freeing alike, so a new vector has to be entered in one. InitializeIterationVectors picks
// the families from the current model and method, and itervecalloc records that they exist.
// oldgridsize holds the length they were made with, which ChangeBottomPos uses in place of
// nGridSize.
int itervecalloc = 0;

double *Free = nullptr, *Grid = nullptr, *OldFree = nullptr, *tmpvec1 = nullptr,
       *tmpvec2 = nullptr, *vol = nullptr, *gam = nullptr, *Esub = nullptr, *Ediag = nullptr,
       *Eup = nullptr, *Ediagadd1 = nullptr, *Ediagminus1 = nullptr, *phiup = nullptr,
       *phidiag = nullptr, *phisub = nullptr;
double *bup = nullptr, *bdiag = nullptr, *bsub = nullptr, *betspeed = nullptr;
double *FreeA = nullptr, *FreeB = nullptr, *OldFreeA = nullptr, *OldFreeB = nullptr,
       *DeltaA = nullptr, *DeltaB = nullptr, *SedAMatkkp1 = nullptr, *SedAMatkk = nullptr,
       *SedAMatkkm1 = nullptr, *SedBMatkkp1 = nullptr, *SedBMatkk = nullptr,
       *SedBMatkkm1 = nullptr, *KTtenskkm1km1 = nullptr, *KTtenskkm1k = nullptr,
       *KTtenskkkm1 = nullptr, *KTtenskkk = nullptr, *KTtenskkkp1 = nullptr,
       *KTtenskkp1k = nullptr, *KTtenskkp1kp1 = nullptr, *KZtenskkm1km1 = nullptr,
       *KZtenskkm1k = nullptr, *KZtenskkkm1 = nullptr, *KZtenskkk = nullptr,
       *KZtenskkkp1 = nullptr, *KZtenskkp1k = nullptr, *KZtenskkp1kp1 = nullptr,
       *ABCInhomo = nullptr, *ABComplex = nullptr;
double *mha1sub = nullptr, *mha1diag = nullptr, *mha1up = nullptr, *mha2sub = nullptr,
       *mha2diag = nullptr, *mha2up = nullptr, *mha3or4sub = nullptr, *mha3or4diag = nullptr,
       *mha3or4up = nullptr, *mhr = nullptr, *phimaxspeedsub = nullptr,
       *phimaxspeeddiag = nullptr, *phimaxspeedup = nullptr, *emaxspeedsub = nullptr,
       *emaxspeeddiag = nullptr, *emaxspeedup = nullptr, *gamspeed = nullptr;
double *phiNEXTsub = nullptr, *phiNEXTdiag = nullptr, *phiNEXTup = nullptr;
double *srad = nullptr, *aonediagim = nullptr, *aonesubim = nullptr, *aonediag = nullptr,
       *aonesub = nullptr, *aoneup = nullptr, *aonediagip = nullptr, *aoneupip = nullptr,
       *atwodiagim = nullptr, *atwosubim = nullptr, *atwodiag = nullptr, *atwosub = nullptr,
       *atwoup = nullptr, *atwodiagip = nullptr, *atwoupip = nullptr, *drad = nullptr,
       *TestFree = nullptr;
double *hbup = nullptr, *hHetFree = nullptr, *hmmats = nullptr, *hsrad = nullptr;

namespace {

using Family = std::initializer_list<double**>;

// The core vectors, each its own block.
const Family kCore = {&Free,  &Grid,      &OldFree,   &tmpvec1,   &tmpvec2,
                      &vol,   &gam,       &Esub,      &Ediag,     &Eup,
                      &Ediagadd1, &Ediagminus1, &phiup, &phidiag, &phisub};
const Family kMassMatrix = {&bup, &bdiag, &bsub, &betspeed};
const Family kMultiComponent = {
    &FreeA,         &FreeB,         &OldFreeA,    &OldFreeB,    &DeltaA,        &DeltaB,
    &SedAMatkkp1,   &SedAMatkk,     &SedAMatkkm1, &SedBMatkkp1, &SedBMatkk,     &SedBMatkkm1,
    &KTtenskkm1km1, &KTtenskkm1k,   &KTtenskkkm1, &KTtenskkk,   &KTtenskkkp1,   &KTtenskkp1k,
    &KTtenskkp1kp1, &KZtenskkm1km1, &KZtenskkm1k, &KZtenskkkm1, &KZtenskkk,     &KZtenskkkp1,
    &KZtenskkp1k,   &KZtenskkp1kp1, &ABCInhomo,   &ABComplex};
const Family kMovingHat = {&mha1sub,        &mha1diag,        &mha1up,        &mha2sub,
                           &mha2diag,       &mha2up,          &mha3or4sub,    &mha3or4diag,
                           &mha3or4up,      &mhr,             &phimaxspeedsub, &phimaxspeeddiag,
                           &phimaxspeedup,  &emaxspeedsub,    &emaxspeeddiag, &emaxspeedup,
                           &gamspeed};
const Family kOneComponent = {&srad,       &aonediagim, &aonesubim, &aonediag,  &aonesub,
                              &aoneup,     &aonediagip, &aoneupip,  &atwodiagim, &atwosubim,
                              &atwodiag,   &atwosub,    &atwoup,    &atwodiagip, &atwoupip,
                              &drad,       &TestFree};

// One zero-filled block of family.size() vectors of n + 1 doubles, cut in list order; null
// pointers when it cannot be had.
double* AllocateFamily(const Family& family, int n) {
  // For kMassMatrix and n = 100 this is 4 × 101 = 404 doubles: bup starts at 0, bdiag at 101, bsub
  // at 202 and betspeed at 303.
  double* block = static_cast<double*>(std::calloc(family.size() * (n + 1), sizeof(double)));
  double* v = block;
  for (double** p : family) {
    *p = block ? v : nullptr;
    v += n + 1;
  }
  return block;
}

// The vectors are slices of the block, so only the block is freed. It is passed by reference so
// that the global block pointer is nulled too.
void FreeFamily(const Family& family, double*& block) {
  std::free(block);
  block = nullptr;
  for (double** p : family) *p = nullptr;
}

bool AllPresent(const Family& family) {
  for (double** p : family)
    if (!*p) return false;
  return true;
}

bool NeedsMultiComponent() {
  return IsTwoComponentInteractingSystem() || IsThreeComponentInteractingSystem() ||
         IsQuadComponentInteractingSystem();
}

bool NeedsOneComponent() { return IsOneComponentInteractingSystem() || bNonIdealSedimentation; }

}  // namespace

bool InitializeIterationVectors() {
  // Existing arrays are kept and only checked. If the model has since changed to one whose family
  // was not allocated, the check fails, everything is freed and the result is false; the next call
  // then allocates afresh.
  if (!itervecalloc) {
    if (nGridSize < 2) return false;  // the grid rules divide by n − 1
    const int n = nGridSize;
    for (double** p : kCore) *p = static_cast<double*>(std::calloc(n + 1, sizeof(double)));
    hbup = AllocateFamily(kMassMatrix, n);
    if (NeedsMultiComponent()) hHetFree = AllocateFamily(kMultiComponent, n);
    if (bMovingGrid) {
      hmmats = AllocateFamily(kMovingHat, n);
      // These are second names for core vectors, so writing through them overwrites Ediagminus1,
      // vol and Ediagadd1. They own nothing and are only nulled on removal.
      phiNEXTsub = Ediagminus1;
      phiNEXTdiag = vol;
      phiNEXTup = Ediagadd1;
    }
    if (NeedsOneComponent()) hsrad = AllocateFamily(kOneComponent, n);
    oldgridsize = n;
    // Set before the checks because RemoveIterationVectors returns at once while this is 0; a
    // partly failed allocation could not be cleaned up otherwise.
    itervecalloc = 1;
  }
  bool ok = AllPresent(kCore) && AllPresent(kMassMatrix);
  if (ok && bMovingGrid) ok = hmmats && AllPresent(kMovingHat);
  if (ok && NeedsMultiComponent())
    ok = hHetFree && FreeA && FreeB && OldFreeA && OldFreeB && ABCInhomo;
  if (ok && NeedsOneComponent()) ok = hsrad && AllPresent(kOneComponent);
  if (!ok) {
    RemoveIterationVectors();
    return false;
  }
  ChangeBottomPos();
  return true;
}

void RemoveIterationVectors() {
  if (!itervecalloc) return;
  for (double** p : kCore) {
    std::free(*p);
    *p = nullptr;
  }
  phiNEXTsub = phiNEXTdiag = phiNEXTup = nullptr;
  FreeFamily(kMassMatrix, hbup);
  FreeFamily(kMultiComponent, hHetFree);
  FreeFamily(kMovingHat, hmmats);
  FreeFamily(kOneComponent, hsrad);
  itervecalloc = 0;
}

bool ChangeNGrid(int newgrid) {
  if (!itervecalloc || newgrid < 2) return false;
  // Must come first: InitializeIterationVectors allocates only when itervecalloc is 0. If the new
  // allocation fails, the old vectors are gone and nGridSize already holds newgrid.
  RemoveIterationVectors();
  nGridSize = newgrid;
  return InitializeIterationVectors();
}

void ChangeBottomPos() {
  if (!itervecalloc || !Grid) return;
  const int n = oldgridsize;  // the size the vectors were made for
  if (n < 2) return;
  const double m = SimMeniscus, b = SimBottom;
  // The geometric grid divides by the meniscus position, so a meniscus of 0 falls through to one
  // of the two linear grids.
  if (bMovingGrid && SimMeniscus != 0) {
    const double ratio = b / m;
    // One full step multiplies the radius by q, and n − 1 such steps lead from meniscus to bottom.
    const double q = std::pow(ratio, 1.0 / (n - 1));
    Grid[1] = m;
    if (n > 2) {
      // The interior nodes are shifted by half a step. For s ≥ 0, node 2 lies half a step from the
      // meniscus and node n − 1 lies 1.5 steps from the bottom; for negative s it is the reverse.
      // With m = 6, b = 7.2, n = 5 and s ≥ 0 the nodes are about 6, 6.138, 6.425, 6.724 and 7.2.
      Grid[2] = m * std::pow(ratio, (SimSedcoeff >= 0 ? 0.5 : 1.5) / (n - 1));
      for (int j = 3; j <= n - 1; ++j) Grid[j] = Grid[j - 1] * q;
    }
    Grid[n] = b;
  } else if (bClaverieCN) {
    for (int i = 1; i <= n; ++i) Grid[i] = m + (i - 1) * (b - m) / (n - 1);
    // Assigned directly so that rounding in the formula cannot move the last node off the bottom.
    Grid[n] = b;
  } else {
    // No node lies on either end: for 6 to 7.2 and n = 5 the cells are 0.24 wide and the nodes run
    // from 6.12 to 7.08.
    for (int i = 1; i <= n; ++i) Grid[i] = m + (i - 0.5) * (b - m) / n;
  }
}
