// Normal equations of one experiment for the global discrete and continuous distributions:
// the species-signal block, the normal-equation block, the five builders (through the
// accumulation the hybrid model uses, on this family's arrays), the weighting by noise and
// experiment weight, and the fitted scans from the experiment's species amounts.
#include <cstdlib>
#include <new>

#include "distributions/normaleqcore.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"

// Holds one experiment's species signals and normal equations in two separately allocated blocks,
// has the equations built from them, and turns the species amounts back into fitted scans. The
// builders differ in the centring they pass on; all of them map the same members to a
// NormalEqFamily first, whose species count is the smaller of the two allocations. A build comes
// after both allocations, the weighting after the build because it scales the results in place,
// and the fit after the amounts are solved. Indices start at 1, so every dimension is allocated
// one longer.
NormalEqFamily GlobalNormalEqFamily(CExperiment& e) {
  NormalEqFamily m;
  m.n = e.NormalEquationnmws < e.ContiLammFitnmws ? e.NormalEquationnmws : e.ContiLammFitnmws;
  m.basis = e.pppAContiLammFitData;
  m.scanAvg = e.ppAContiLammFitScanAverage;
  m.radAvg = e.ppAContiLammFitRadAverage;
  m.scanRadAvg = e.pLammScanRadAverages;
  m.dataScanAvg = e.pNEScanAvgData;
  m.dataRadAvg = e.pNERadAvgData;
  m.dataScanRadAvg = &e.NEScanRadAvgData;
  m.ntot = &e.NEntot;
  m.matrix = e.ppNormalEquationsMatrix;
  m.rhs = e.pNormalEquationsInhomo;
  m.sumSquare = &e.NormalEquationSumSquareData;
  m.weight = 1.0;  // WeightNormalEquations scales afterwards
  return m;
}

bool CExperiment::AllocateContiLammFitData(int nmws) {
  // The old arrays go before the sizes are checked, so a refusal leaves null pointers and a
  // species count of 0.
  FreeContiLammFitData();
  if (nmws < 1 || NFILES < 1 || nCommonGrid < 1) return false;
  const size_t n1 = static_cast<size_t>(nmws) + 1, f1 = static_cast<size_t>(NFILES) + 1;
  const size_t g1 = static_cast<size_t>(nCommonGrid) + 1;
  // With 2 species, 3 scans and 4 grid points this is 3*4*5 = 60 floats, and the signal of species
  // 1, scan 1 starts at (1*4+1)*5 = 25.
  float* block = static_cast<float*>(std::calloc(n1 * f1 * g1, sizeof(float)));
  float*** species = new (std::nothrow) float**[n1];
  float** rows = new (std::nothrow) float*[n1 * f1];
  if (!block || !species || !rows) {
    std::free(block);
    delete[] species;
    delete[] rows;
    return false;
  }
  species[0] = rows;  // slot 0 is unused: it keeps the row table for the release
  for (size_t k = 1; k < n1; ++k) {
    species[k] = rows + k * f1;
    species[k][0] = nullptr;
    for (size_t f = 1; f < f1; ++f) species[k][f] = block + (k * f1 + f) * g1;
  }
  pppAContiLammFitData = species;
  hContiArrays = block;
  ContiLammFitnmws = nmws;
  return true;
}

void CExperiment::FreeContiLammFitData() {
  // The row table goes first: its address is kept only in the species table.
  if (pppAContiLammFitData) {
    delete[] pppAContiLammFitData[0];  // the row table, kept in the unused slot 0
    delete[] pppAContiLammFitData;
  }
  std::free(hContiArrays);
  hContiArrays = nullptr;
  pppAContiLammFitData = nullptr;
  ContiLammFitnmws = 0;
}

bool CExperiment::AllocateNormalEquationData(int nmws) {
  FreeNormalEquationData();
  if (nmws < 1 || NFILES < 1 || nCommonGrid < 1) return false;
  const size_t n1 = static_cast<size_t>(nmws) + 1, f1 = static_cast<size_t>(NFILES) + 1;
  const size_t g1 = static_cast<size_t>(nCommonGrid) + 1;
  // In order: two square matrices, scan and radial averages per species, three species vectors,
  // one scan vector and one grid vector. The sum counts a row 0 for each table, which mat never
  // hands out, so those rows stay spare.
  const size_t doubles = 2 * n1 * n1 + n1 * f1 + n1 * g1 + 3 * n1 + f1 + g1;
  double* block = static_cast<double*>(std::calloc(doubles, sizeof(double)));
  double** tables = new (std::nothrow) double*[4 * n1];
  if (!block || !tables) {
    std::free(block);
    delete[] tables;
    ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans", 0);
    return false;
  }
  double* next = block;
  // Hands out consecutive pieces without a bounds check, so any piece added below must also be
  // added to the sum in doubles.
  auto vec = [&](size_t len) {
    double* p = next;
    next += len;
    return p;
  };
  auto mat = [&](size_t cols, double** table) {
    table[0] = nullptr;
    for (size_t r = 1; r < n1; ++r) table[r] = vec(cols);
    return table;
  };
  ppNormalEquationsMatrix = mat(n1, tables);
  ppAlphaNormalMatrix = mat(n1, tables + n1);
  ppAContiLammFitScanAverage = mat(f1, tables + 2 * n1);
  ppAContiLammFitRadAverage = mat(g1, tables + 3 * n1);
  pNormalEquationsInhomo = vec(n1);
  pNormalEquationsSolution = vec(n1);
  pLammScanRadAverages = vec(n1);
  pNEScanAvgData = vec(f1);
  pNERadAvgData = vec(g1);
  hNormalEquations = block;
  NormalEquationnmws = nmws;
  NEntot = NEScanRadAvgData = NormalEquationSumSquareData = NormalEquationSumData = 0;
  return true;
}

void CExperiment::FreeNormalEquationData() {
  // The block is set only after both allocations succeeded, so it also tells that the row tables
  // exist.
  if (hNormalEquations) {
    std::free(hNormalEquations);
    delete[] ppNormalEquationsMatrix;  // the start of the one row-table block
  }
  hNormalEquations = nullptr;
  ppNormalEquationsMatrix = ppAlphaNormalMatrix = nullptr;
  ppAContiLammFitScanAverage = ppAContiLammFitRadAverage = nullptr;
  pNormalEquationsInhomo = pNormalEquationsSolution = pLammScanRadAverages = nullptr;
  pNEScanAvgData = pNERadAvgData = nullptr;
  NormalEquationnmws = 0;
}

// ---- builders ----

namespace {

void BuildGlobal(CExperiment& e, NEKind kind) {
  const NormalEqFamily m = GlobalNormalEqFamily(e);
  BuildNormalEqFamily(e, m, kind, nullptr);
}

NEKind KindOf(const CExperiment& e) {
  // Both noises are tested first, or TI alone would catch that case. The baseline counts only
  // without TI and RI noise. The fit uses this choice, so the switches must still be those of the
  // build.
  if (e.blocalFitTimeIndepNoise && e.blocalFitRINoise) return NEKind::TIRI;
  if (e.blocalFitTimeIndepNoise) return e.bPartialBoundaryFit ? NEKind::PBTI : NEKind::TI;
  if (e.blocalFitRINoise) return NEKind::RI;
  if (e.blocalAutoVaryBaseline) return NEKind::Baseline;
  return NEKind::Plain;
}

}  // namespace

void CExperiment::MakeNormalEquations() { BuildGlobal(*this, NEKind::Plain); }
void CExperiment::MakeNormalEquationsWithBaseline() { BuildGlobal(*this, NEKind::Baseline); }
void CExperiment::MakeNormalEquationWithTI() {
  BuildGlobal(*this, bPartialBoundaryFit ? NEKind::PBTI : NEKind::TI);
}
void CExperiment::PBMakeNormalEquationWithTI() { BuildGlobal(*this, NEKind::PBTI); }
void CExperiment::MakeNormalEquationWithRI() { BuildGlobal(*this, NEKind::RI); }
void CExperiment::MakeNormalEquationWithTIRI() {
  // A refusal leaves the matrix and right-hand side as they were.
  if (bPartialBoundaryFit) {
    ErrorMessage("partial boundary with TI and RI noise not allowed for this model", 0);
    return;
  }
  BuildGlobal(*this, NEKind::TIRI);
}

void CExperiment::WeightNormalEquations() {
  const int n = NormalEquationnmws;
  if (!ppNormalEquationsMatrix || n < 1) return;
  double npts = 0;
  for (int f = 1; f <= NFILES; ++f) {
    // Both limits are inclusive, so 10 to 14 gives 5 points; a scan whose limits are crossed adds
    // none.
    const int d = iCommonGridRightLimIndVEC[f] - iCommonGridLeftLimIndVEC[f] + 1;
    if (d > 0) npts += d;
  }
  const double sigma = ExperimentalNoise, W = WeightExperiment;
  double w;
  // With sigma 0.01, W 500 and 1000 points, w = 10000 * (1 + 0.5) = 15000. Without a positive
  // sigma it is 500/1000 = 0.5, or 1 when W is 0.
  if (sigma > 0) {
    w = 1.0 / (sigma * sigma);
    if (W != 0 && npts > 0) w *= 1.0 + W / npts;
  } else {
    w = (W != 0 && npts > 0) ? W / npts : 1.0;
  }
  // Some hundred megabytes at a few thousand nodes: the keyboard is read every 64 rows, and a key
  // leaves the equations unfinished (the run stops, as in their build).
  for (int p = 1; p <= n; ++p) {
    if (p % 64 == 0 && !BKBINTERRUPT && WinKbHit()) BKBINTERRUPT = true;
    if (BKBINTERRUPT) return;
    // Scaled in place, so a second call without a new build would apply w twice.
    pNormalEquationsInhomo[p] *= w;
    for (int q = 1; q <= n; ++q) ppNormalEquationsMatrix[p][q] *= w;
  }
  NormalEquationSumSquareData *= w;
}

void CExperiment::CalculateppAFit() {
  if (!pNormalEquationsSolution || !pppAContiLammFitData) return;
  // The last argument is false, so TI and RI terms are computed anew from the amounts and the
  // averages of the last build.
  FitFromNormalEqFamily(*this, GlobalNormalEqFamily(*this), KindOf(*this),
                        pNormalEquationsSolution, false);
}
