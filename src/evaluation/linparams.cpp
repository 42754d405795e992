// Algebraic elimination of the linear parameters of one experiment after its simulation:
// loading concentrations of up to four components (kept non-negative), one baseline,
// time-invariant noise (TI, per common-grid point) and radial-invariant noise (RI, per scan).
// The component signals stand on the common grid; the normal systems are at most 4 × 4 and
// live in the experiment's own storage, so a call allocates nothing. Storage is float, sums
// are accumulated in double.
#include <cmath>
#include <vector>

#include "evaluation/centredsystem.h"
#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "legacysolvers/simsettings.h"
#include "parameters/ormodels.h"

namespace {
// Slot 0 is a filler: components count from 1 to 4 here and in all arrays indexed by component.
int compindxStore[5] = {0, 1, 2, 3, 4};
float simConcStore[5] = {0, 1, 1, 1, 1};
}  // namespace

// Only compindx[1..ncomps] is meaningful. Unknown j of a normal system belongs to component
// compindx[j], so the mapping must not change between building a system and storing its solution.
int ncomps = 1;
int* compindx = compindxStore;
float* fSimCompoConcentrations = simConcStore;
int firstexistcompo = 1;
bool bNoGlobalBaselineActions = false;

// With components 1 and 3 present, ncomps becomes 2 and compindx starts 1, 3. When neither branch
// applies, or the flag is set, the earlier mapping stays in force.
void MapComps() {
  if (bNoGlobalBaselineActions) return;
  if (bNonInteract) {
    ncomps = 0;
    for (int c = 1; c <= 4; ++c)
      if (piComponentExist[c]) compindx[++ncomps] = c;
  } else if (IsInteractingSystem() || bContinuous || bNonIdealSedimentation) {
    ncomps = 1;
    compindx[1] = 1;
  }
}

bool CExperiment::ComponentSignalExists(int c) {
  // The null test comes first, so callers may index the signal of a component as soon as this
  // returns true.
  if (!pppACommonLammFitData[c]) return false;
  if (bNonInteract) return piComponentExist[c] != 0;
  // Other models put their whole signal into the mapped slots (slot 1).
  for (int j = 1; j <= ncomps; ++j)
    if (compindx[j] == c) return true;
  return false;
}

// ---- unit-concentration basis, total and fractions ----

void CExperiment::NormalizeLammFits(int nc, int* cindx) {
  // Dividing by the simulated concentration makes the solved factors concentrations themselves: a
  // signal of 0.8 simulated at 2 becomes 0.4 per unit. Other models keep their simulated scale.
  if (!bNonInteract) return;
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    float conc = fSimCompoConcentrations[c];
    for (int k = 1; k <= NFILES; ++k) {
      float* F = pppACommonLammFitData[c][k];
      // A component simulated at 0 has no recoverable shape; its signal is set to zero instead of
      // being divided by 0.
      if (conc == 0)
        for (int r = 1; r <= nCommonGrid; ++r) F[r] = 0;
      else
        for (int r = 1; r <= nCommonGrid; ++r) F[r] /= conc;
    }
  }
}

// Undoes NormalizeLammFits with the new concentrations. newconcs is indexed by the position in
// cindx, not by component.
void CExperiment::RescaleLammFits(int nc, int* cindx, float* newconcs) {
  if (!bNonInteract) return;
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    for (int k = 1; k <= NFILES; ++k) {
      float* F = pppACommonLammFitData[c][k];
      for (int r = 1; r <= nCommonGrid; ++r) F[r] *= newconcs[j];
    }
    // Recording the new scale lets the next NormalizeLammFits divide by the right number without
    // another simulation. A component scaled to 0 stays zero until it is simulated again.
    fSimCompoConcentrations[c] = newconcs[j];
  }
}

// Turns absolute loadings into a total, held by the first existing component, and fractions for
// the later ones: 2, 1, 1 becomes 4, 0.25, 0.25. It must run once per set of absolute loadings,
// since a second call would add the fractions to the total.
void CExperiment::MakeConcsToC1Fractions() {
  if (!bNonInteract) return;
  for (int c = 1; c <= 4; ++c)
    if (piComponentExist[c]) {
      firstexistcompo = c;
      break;
    }
  // The sum has to be complete before any loading is overwritten below.
  double S = 0;
  for (int c = 1; c <= 4; ++c)
    if (piComponentExist[c]) S += pLocalConcentrations[c];
  // A species that takes no part holds 0, before the first as after it: the loadings then say by
  // themselves which species they are of, wherever they are read again (a file added to another
  // session, where its species list is not this one).
  for (int c = 1; c < firstexistcompo; ++c) pLocalConcentrations[c] = 0.0f;
  pLocalConcentrations[firstexistcompo] = static_cast<float>(S);
  for (int c = firstexistcompo + 1; c <= 4; ++c)
    pLocalConcentrations[c] =
        (S == 0 || !piComponentExist[c]) ? 0.0f : static_cast<float>(pLocalConcentrations[c] / S);
  bLoadingsInSignalUnits = true;
  bLoadingsUnitsUnknown = false;
}

// ---- averages and centring ----

void CExperiment::MakeScanAverages(int nc, int* cindx) {
  // Each scan is averaged over its own fitting window; an empty window gives 0.
  for (int k = 1; k <= NFILES; ++k) {
    int L = iCommonGridLeftLimIndVEC[k], R = iCommonGridRightLimIndVEC[k];
    int n = R - L + 1;
    for (int j = 1; j <= nc; ++j) {
      int c = cindx[j];
      double s = 0;
      for (int r = L; r <= R; ++r) s += pppACommonLammFitData[c][k][r];
      ppACommonLammFitScanAvg[c][k] = n > 0 ? static_cast<float>(s / n) : 0.0f;
    }
    double s = 0;
    for (int r = L; r <= R; ++r) s += ppACommonGridAbs[k][r];
    pCommonScanAvgData[k] = n > 0 ? static_cast<float>(s / n) : 0.0f;
  }
}

// Centres signals and data in place, which removes any constant offset of a scan from the problem.
// The averages come from the window, but the whole row is shifted. Every call needs a matching
// AddScanAverages with the same components.
void CExperiment::SubtractScanAverages(int nc, int* cindx) {
  MakeScanAverages(nc, cindx);
  for (int k = 1; k <= NFILES; ++k) {
    for (int j = 1; j <= nc; ++j) {
      int c = cindx[j];
      float m = ppACommonLammFitScanAvg[c][k];
      for (int r = 1; r <= nCommonGrid; ++r) pppACommonLammFitData[c][k][r] -= m;
    }
    float m = pCommonScanAvgData[k];
    for (int r = 1; r <= nCommonGrid; ++r) ppACommonGridAbs[k][r] -= m;
  }
  // The scan-averaged data were made from the rows just changed, so they are renewed here and
  // again when the averages are added back.
  MakeCommonDataAvgs();
}

// Must run before RescaleLammFits: the stored signal averages belong to the unrescaled signals.
void CExperiment::AddScanAverages(int nc, int* cindx) {
  for (int k = 1; k <= NFILES; ++k) {
    for (int j = 1; j <= nc; ++j) {
      int c = cindx[j];
      float m = ppACommonLammFitScanAvg[c][k];
      for (int r = 1; r <= nCommonGrid; ++r) pppACommonLammFitData[c][k][r] += m;
    }
    float m = pCommonScanAvgData[k];
    for (int r = 1; r <= nCommonGrid; ++r) ppACommonGridAbs[k][r] += m;
  }
  MakeCommonDataAvgs();
}

// Averages over the scans that cover each grid point. The limits f0 and f1 are positions in time
// order, so CTIMEORDER turns them into scan numbers; a point that no scan covers gets 0.
void CExperiment::MakeLammFitAvgs(int nc, int* cindx) {
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    for (int r = 1; r <= nCommonGrid; ++r) {
      int f0 = iCommonGridScanMinIndVEC[r], f1 = iCommonGridScanMaxIndVEC[r];
      double s = 0;
      for (int f = f0; f <= f1; ++f) s += pppACommonLammFitData[c][CTIMEORDER[f]][r];
      ppACommonLammFitAvg[c][r] = f1 >= f0 ? static_cast<float>(s / (f1 - f0 + 1)) : 0.0f;
    }
  }
}

void CExperiment::MakeTotalLammAvgs(int nc, int* cindx) {
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    double s = 0;
    for (int k = 1; k <= NFILES; ++k)
      for (int r = iCommonGridLeftLimIndVEC[k]; r <= iCommonGridRightLimIndVEC[k]; ++r)
        s += pppACommonLammFitData[c][k][r];
    // This is a true mean only if nFitTotal equals the number of points summed. BuildSystem
    // multiplies by nFitTotal again to get the sum back.
    xpLammAvgs[c] = nFitTotal > 0 ? static_cast<float>(s / nFitTotal) : 0.0f;
  }
}

// ---- reconstructions and the fit ----

void CExperiment::AverageResLocToTIBaseline(int nc, int* cindx, float* x) {
  // The baseline at a radius is the mean of the data minus the mean of the scaled signals: 0.5 - 2
  // · 0.2 = 0.1. Because x is applied here, the signals must not have been rescaled yet, and
  // pCommonAvgData must be up to date.
  for (int r = 1; r <= nCommonGrid; ++r) {
    int f0 = iCommonGridScanMinIndVEC[r], f1 = iCommonGridScanMaxIndVEC[r];
    if (f1 < f0) {
      pCommonTIBaseline[r] = 0;
      continue;
    }
    double s = 0;
    for (int f = f0; f <= f1; ++f) {
      int k = CTIMEORDER[f];
      for (int j = 1; j <= nc; ++j) s += static_cast<double>(x[j]) * pppACommonLammFitData[cindx[j]][k][r];
    }
    pCommonTIBaseline[r] = static_cast<float>(pCommonAvgData[r] - s / (f1 - f0 + 1));
  }
}

// Unlike the time-invariant counterpart this takes the signals at their final scale, so it runs
// after RescaleLammFits and after the scan averages are back. The time-invariant baseline is not
// subtracted.
void CExperiment::AverageResLocToRIBaseline() {
  for (int k = 1; k <= NFILES; ++k) {
    int L = iCommonGridLeftLimIndVEC[k], R = iCommonGridRightLimIndVEC[k];
    double s = 0;
    for (int r = L; r <= R; ++r) {
      double v = ppACommonGridAbs[k][r];
      for (int c = 1; c <= 4; ++c)
        if (ComponentSignalExists(c)) v -= pppACommonLammFitData[c][k][r];
      s += v;
    }
    pCommonRIBaseline[k] = R >= L ? static_cast<float>(s / (R - L + 1)) : 0.0f;
  }
}

bool CExperiment::ScanOnCommonGrid(int k) {
  if (NDAT[k] != nCommonGrid) return false;
  if (ppRData[k] == pCommonDataGrid) return true;
  // Exact comparison is intended: a radius that differs at all sends the scan to the
  // interpolation.
  for (int i = 1; i <= nCommonGrid; ++i)
    if (ppRData[k][i] != pCommonDataGrid[i]) return false;
  return true;
}

// Rebuilds ppAFit from scratch as the time-invariant baseline plus all existing signals. That
// baseline must be set or zeroed beforehand, while xBaseline and the radial-invariant noise are
// added by the callers afterwards.
void CExperiment::ProjectToMakeNewPpAFit() {
  for (int k = 1; k <= NFILES; ++k) {
    if (ScanOnCommonGrid(k)) {  // the scan's radii are the grid: no interpolation needed
      float* fit = ppAFit[k];
      for (int i = 1; i <= nCommonGrid; ++i) fit[i] = pCommonTIBaseline[i];
      for (int c = 1; c <= 4; ++c) {
        if (!ComponentSignalExists(c)) continue;
        const float* F = pppACommonLammFitData[c][k];
        for (int i = 1; i <= nCommonGrid; ++i) fit[i] += F[i];
      }
      continue;
    }
    O1LinearMapToNewGrid(NDAT[k], ppRData[k], ppAFit[k], nCommonGrid, pCommonDataGrid,
                         pCommonTIBaseline);
    for (int c = 1; c <= 4; ++c) {
      if (!ComponentSignalExists(c)) continue;
      O1LinearMapToNewGrid(NDAT[k], ppRData[k], ppAFittmp[k], nCommonGrid, pCommonDataGrid,
                           pppACommonLammFitData[c][k]);
      for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] += ppAFittmp[k][i];
    }
  }
}

// Weighted mean of data minus fit over the counted points in the fit limits, which is the constant
// offset that best fits them.
float CExperiment::AveragePpARes() {
  const bool confidence = bWeightWithDataConfidenceLimit && DataConfidenceLimitAverage != 0 &&
                          ppADataConfidenceLimitUp && ppADataConfidenceLimitDown;
  double sw = 0, swd = 0;
  for (int k = 1; k <= NFILES; ++k) {
    const bool rows = confidence && ppADataConfidenceLimitUp[k] && ppADataConfidenceLimitDown[k];
    for (int i = pFitLeftLimInd[k]; i <= pFitRightLimInd[k]; ++i) {
      if (!PointCounts(k, i)) continue;
      double d = ppAData[k][i] - ppAFit[k][i];
      double w = 1;
      if (rows) {
        // The limit on the side where the fit lies sets the weight: a fit above the data uses the
        // upper one. With an average limit of 0.01 and a distance of 0.02, w is 0.5 and the point
        // counts 0.25. A distance of 0 leaves the weight at 1.
        double delta = d < 0 ? ppADataConfidenceLimitUp[k][i] - ppAData[k][i]
                             : ppAData[k][i] - ppADataConfidenceLimitDown[k][i];
        if (delta != 0) w = DataConfidenceLimitAverage / delta;
      }
      sw += w * w;
      swd += w * w * d;
    }
  }
  return sw == 0 ? 0.0f : static_cast<float>(swd / sw);
}

// Adds to the fit in place, so it may run only once after each projection.
void CExperiment::AddRINoiseToFit() {
  for (int k = 1; k <= NFILES; ++k)
    for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] += pCommonRIBaseline[k];
}

void CExperiment::ZeroTINoise() {
  for (int r = 1; r <= nCommonGrid; ++r) pCommonTIBaseline[r] = 0;
}

void CExperiment::AddBaseline() {
  for (int k = 1; k <= NFILES; ++k)
    for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] += xBaseline;
}

// ---- the normal systems ----

namespace {
// The cases differ in how the offsets leave the system: C subtracts the fixed xBaseline, BC
// centres on overall means, RC expects rows already centred per scan, and TC centres on the mean
// over scans at each radius.
enum class Sys { C, BC, RC, TC };

// Fills xpamatrix and xpbmatrix with the system over the mapped components.
void BuildSystem(CExperiment* e, Sys sys) {
  const int n = ncomps;
  float*** F = e->pppACommonLammFitData;
  auto scanWindow = [e](int k, int* L, int* R) {
    *L = e->iCommonGridLeftLimIndVEC[k];
    *R = e->iCommonGridRightLimIndVEC[k];
  };
  // One window serves all scans here, so the scan argument is ignored. The averages over scans of
  // both data and signals must have been made from the rows as they stand now.
  if (sys == Sys::TC) {
    BuildCentredSystem(
        *e,
        [e](int, int* L, int* R) {
          *L = e->iCommonGridLeftLimInd;
          *R = e->iCommonGridRightLimInd;
        },
        [e](int k, int r) -> double { return e->ppACommonGridAbs[k][r] - e->pCommonAvgData[r]; },
        [e, F](int j, int k, int r) -> double {
          return F[compindx[j]][k][r] - e->ppACommonLammFitAvg[compindx[j]][r];
        },
        e->xpamatrix, e->xpbmatrix);
    return;
  }
  // For C and RC the means stay 0 and the rows enter unchanged.
  double abar = 0, Fbar[5] = {}, shift[5] = {};
  if (sys == Sys::BC) {
    for (int k = 1; k <= e->NFILES; ++k) abar += e->pCommonScanAvgData[k];
    abar /= e->NFILES;
    for (int j = 1; j <= n; ++j) Fbar[j] = e->xpLammAvgs[compindx[j]];
  }
  if (sys == Sys::C)
    for (int j = 1; j <= n; ++j)
      shift[j] = static_cast<double>(e->xBaseline) * e->nFitTotal * e->xpLammAvgs[compindx[j]];
  BuildCentredSystem(
      *e, scanWindow, [e, abar](int k, int r) { return e->ppACommonGridAbs[k][r] - abar; },
      [F, &Fbar](int j, int k, int r) { return F[compindx[j]][k][r] - Fbar[j]; }, e->xpamatrix,
      e->xpbmatrix, shift);
}

// x_j of the solution in xpbmatrix, written as the experiment's loading concentrations.
void StoreConcs(CExperiment* e) {
  // Writes absolute concentrations, so it has to come before MakeConcsToC1Fractions.
  for (int j = 1; j <= ncomps; ++j) e->pLocalConcentrations[compindx[j]] = e->xpbmatrix[j];
}
}  // namespace

// The non-negative solver returns the unconstrained solution when a passive subsystem is not
// positive definite (two components with the same signal, say), which can be negative. Such
// unknowns are held at 0 and the rest is solved again, so the solution always comes out
// non-negative and finite. The fallback is rare; only it allocates.
void SolveNonNegativeSystem(float** a, float* b, int n) {
  if (n < 1) return;
  // The solver overwrites b, and the reduced systems need the original right-hand side. The arrays
  // count from 1, so n + 1 values are copied. The matrix a is read again below too and must
  // survive the call.
  std::vector<float> b0(b, b + n + 1);
  NNLSSolveNormalSystem(a, b, n, true);
  // The comparison is false for NaN, and isfinite rejects infinity.
  auto ok = [](float v) { return v >= 0 && std::isfinite(v); };
  std::vector<char> held(n + 1, 0);
  // Each pass that goes on holds at least one more unknown, so n passes are enough to end.
  for (int pass = 0; pass < n; ++pass) {
    bool bad = false;
    for (int j = 1; j <= n; ++j)
      if (!held[j] && !ok(b[j])) bad = true;
    if (!bad) return;  // also an unconstrained fallback that happens to be feasible
    std::vector<int> idx(1, 0);
    for (int j = 1; j <= n; ++j) {
      // Once a pass has failed, unknowns at exactly 0 are held too: (2, -1, 0) keeps only the
      // first and solves for it alone.
      if (!held[j] && !(b[j] > 0 && std::isfinite(b[j]))) held[j] = 1;
      if (!held[j]) idx.push_back(j);
    }
    for (int j = 1; j <= n; ++j) b[j] = 0;
    const int m = static_cast<int>(idx.size()) - 1;
    // With every unknown held, the zeros just written are the answer.
    if (m == 0) return;
    float** ar = matrix(1, m, 1, m);
    float* br = vector(1, m);
    for (int u = 1; u <= m; ++u) {
      br[u] = b0[idx[u]];
      for (int v = 1; v <= m; ++v) ar[u][v] = a[idx[u]][idx[v]];
    }
    NNLSSolveNormalSystem(ar, br, m, true);
    for (int u = 1; u <= m; ++u) b[idx[u]] = br[u];
    free_matrix(ar, 1, m, 1, m);
    free_vector(br, 1, m);
  }
  // Catches an unusable value left by the last pass.
  for (int j = 1; j <= n; ++j)
    if (!ok(b[j])) b[j] = 0;
}

void CExperiment::SolveConcentrationSystem() { SolveNonNegativeSystem(xpamatrix, xpbmatrix, ncomps); }

// ---- entry points ----

void CExperiment::OptimizeBaseline() {
  // No projection happens here: ppAFit must arrive without a baseline, and the residual is
  // averaged before the new one is added.
  ZeroTINoise();
  xBaseline = AveragePpARes();
  AddBaseline();
}

void CExperiment::OptimizeConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  MakeTotalLammAvgs(ncomps, compindx);
  // The baseline is an input here, so the concentrations are solved for the current xBaseline and
  // the same value is added to the fit at the end.
  BuildSystem(this, Sys::C);
  SolveConcentrationSystem();
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  StoreConcs(this);
  MakeConcsToC1Fractions();
  ZeroTINoise();
  ProjectToMakeNewPpAFit();
  AddBaseline();
}

void CExperiment::OptimizeBaselineAndConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  MakeTotalLammAvgs(ncomps, compindx);
  BuildSystem(this, Sys::BC);
  SolveConcentrationSystem();
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  StoreConcs(this);
  MakeConcsToC1Fractions();
  ZeroTINoise();
  ProjectToMakeNewPpAFit();
  // The system was solved with the offset eliminated, so the baseline is found last, as the mean
  // residual of the projected fit.
  xBaseline = AveragePpARes();
  AddBaseline();
}

void CExperiment::OptimizeRINoise() {
  // The offset of each scan absorbs a common baseline, which would otherwise be counted twice.
  xBaseline = 0;
  ZeroTINoise();
  AverageResLocToRIBaseline();
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

void CExperiment::OptimizeRIDNoiseAndConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  SubtractScanAverages(ncomps, compindx);
  if (bNoSed) {
    for (int j = 1; j <= ncomps; ++j) xpbmatrix[j] = 0;
  } else {
    BuildSystem(this, Sys::RC);
    SolveConcentrationSystem();
  }
  StoreConcs(this);
  ZeroTINoise();
  // The order is fixed: averages back at unit scale, then rescaling, then the residual of each
  // scan at the final scale.
  AddScanAverages(ncomps, compindx);
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  AverageResLocToRIBaseline();
  MakeConcsToC1Fractions();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

void CExperiment::OptimizeTimeIDNoise() {
  MakeCommonDataAvgs();
  for (int r = 1; r <= nCommonGrid; ++r) {
    double s = 0;
    for (int k = 1; k <= NFILES; ++k)
      for (int c = 1; c <= 4; ++c)
        if (ComponentSignalExists(c)) s += pppACommonLammFitData[c][k][r];
    // Divides by all scans, whereas AverageResLocToTIBaseline counts only those that cover the
    // radius.
    pCommonTIBaseline[r] = static_cast<float>(pCommonAvgData[r] - s / NFILES);
  }
  ProjectToMakeNewPpAFit();
  xBaseline = 0;
}

void CExperiment::OptimizeTimeIDNoiseAndConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  MakeLammFitAvgs(ncomps, compindx);
  MakeCommonDataAvgs();
  if (bNoSed) {
    for (int j = 1; j <= ncomps; ++j) xpbmatrix[j] = 0;
  } else {
    BuildSystem(this, Sys::TC);
    SolveConcentrationSystem();
  }
  StoreConcs(this);
  MakeConcsToC1Fractions();
  // xpbmatrix still holds absolute concentrations, because MakeConcsToC1Fractions changed only the
  // loadings. The baseline applies them to unit signals, so the rescaling has to wait.
  AverageResLocToTIBaseline(ncomps, compindx, xpbmatrix);
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
}

void CExperiment::OptimizeTimeIDRIDNoise() {
  // No system is solved: the simulated concentrations serve as factors, so rescaling returns the
  // signals to the scale they came with.
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  SubtractScanAverages(ncomps, compindx);
  // Signals of other models stand at their simulated scale: their factor is 1.
  for (int j = 1; j <= ncomps; ++j)
    xpbmatrix[j] = bNonInteract ? fSimCompoConcentrations[compindx[j]] : 1.0f;
  AverageResLocToTIBaseline(ncomps, compindx, xpbmatrix);
  AddScanAverages(ncomps, compindx);
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  // When all scans share one window, the centring leaves the time-invariant baseline with a zero
  // mean over it, so it need not enter the scan offsets.
  AverageResLocToRIBaseline();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

void CExperiment::OptimizeTimeIDRIDNoiseAndConcs() {
  MapComps();
  NormalizeLammFits(ncomps, compindx);
  SubtractScanAverages(ncomps, compindx);
  // Runs on the centred signals, so the system below is freed of both noises: first the mean of
  // each scan, then the mean over scans at each radius.
  MakeLammFitAvgs(ncomps, compindx);
  if (bNoSed) {
    for (int j = 1; j <= ncomps; ++j) xpbmatrix[j] = 1;
  } else {
    BuildSystem(this, Sys::TC);
    SolveConcentrationSystem();
  }
  StoreConcs(this);
  // Still uses centred, unscaled rows; the two calls after it restore the averages and the scale
  // that the scan offsets need.
  AverageResLocToTIBaseline(ncomps, compindx, xpbmatrix);
  AddScanAverages(ncomps, compindx);
  RescaleLammFits(ncomps, compindx, xpbmatrix);
  AverageResLocToRIBaseline();
  MakeConcsToC1Fractions();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

// Returns the mean of the time-invariant baseline over the common window, not its sum, and 0 for
// an empty window.
float CExperiment::SumTINoise() {
  double s = 0;
  int n = 0;
  for (int r = iCommonGridLeftLimInd; r <= iCommonGridRightLimInd; ++r, ++n)
    s += pCommonTIBaseline[r];
  return n > 0 ? static_cast<float>(s / n) : 0.0f;
}
