// Linear parameters of multi-speed sedimentation-equilibrium data: per-scan concentrations of
// every mapped component, one baseline, TI and RI noise, and the rotor-stretch variants in
// which scan k's data at grid point r belongs to the reference position r − piStretch[k].
//
// The joint systems (unknown u = (j − 1)·N + k, component-major) are built from their reduced
// forms: with κ(f,k) = δ(f,k) − 1/N, Σ_f κ(f,k)κ(f,k′) = δ(k,k′) − 1/N, so a matrix element
// needs one sum over the window instead of one over scans × window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluation/centredsystem.h"
#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "parameters/ormodels.h"

namespace {

// xptmpconcs [1..N][1..4] for one call.
void AllocConcs(CExperiment* e) {
  if (!e->xptmpconcs) e->xptmpconcs = matrix(1, e->NFILES, 1, 4);
}
// The bounds must match those in AllocConcs, so NFILES may not change between the two calls.
// Nulling the pointer makes the next AllocConcs allocate afresh.
void FreeConcs(CExperiment* e) {
  if (e->xptmpconcs) free_matrix(e->xptmpconcs, 1, e->NFILES, 1, 4);
  e->xptmpconcs = nullptr;
}
void WriteConcs(CExperiment* e) {
  for (int k = 1; k <= e->NFILES; ++k)
    for (int j = 1; j <= ncomps; ++j)
      e->ppMultiLocalConcentrations[k][compindx[j]] = e->xptmpconcs[k][j];
}

int Shift(CExperiment* e, int k, bool stretch) {
  return stretch && e->piStretch ? e->piStretch[k] : 0;
}

// Last window point usable with every shift (the shifted window must stay on the grid).
int WindowEnd(CExperiment* e, bool stretch) {
  int R = e->iCommonGridRightLimInd;
  // With 500 grid points, a largest stretch of 6 and a right limit of 498, the window ends at 494,
  // because 494 + 6 is the last grid point.
  if (stretch) R = std::min(R, e->nCommonGrid - e->imaxStretch);
  return R;
}

// Joint system eliminating the TI noise (stretch: shifted windows), solved into xptmpconcs.
void SolveJointTI(CExperiment* e, bool stretch) {
  const int N = e->NFILES, nc = ncomps, n = N * nc;
  const int L = e->iCommonGridLeftLimInd, R = WindowEnd(e, stretch);
  float** A = matrix(1, n, 1, n);
  float* b = vector(1, n);
  std::vector<double> d(static_cast<size_t>(std::max(R, 0)) + 1, 0.0);
  const float invN = 1.0f / N;
  for (int p = L; p <= R; ++p) {
    double s = 0;
    // Whatever pCommonAvgData holds cancels out: subtracting d[p] as well leaves the data centred
    // on their own mean over the scans at p.
    for (int f = 1; f <= N; ++f) s += e->ppACommonGridAbs[f][p + Shift(e, f, stretch)] - e->pCommonAvgData[p];
    d[p] = s * invN;
  }
  for (int j = 1; j <= nc; ++j)
    for (int k = 1; k <= N; ++k) {
      const int u = (j - 1) * N + k, sk = Shift(e, k, stretch);
      const float* Fj = e->pppACommonLammFitData[compindx[j]][k];
      double bu = 0;
      // The centred data sum to zero over the scans at each p, so the −1/N part of κ drops out and
      // only scan k's own curve is needed.
      for (int p = L; p <= R; ++p)
        bu += Fj[p + sk] * (e->ppACommonGridAbs[k][p + sk] - e->pCommonAvgData[p] - d[p]);
      b[u] = static_cast<float>(bu);
      for (int l = 1; l <= nc; ++l)
        for (int k2 = 1; k2 <= N; ++k2) {
          const int v = (l - 1) * N + k2;
          if (v > u) continue;
          const int sk2 = Shift(e, k2, stretch);
          const float* Fl = e->pppACommonLammFitData[compindx[l]][k2];
          double s = 0;
          for (int p = L; p <= R; ++p) s += static_cast<double>(Fj[p + sk]) * Fl[p + sk2];
          // Eliminating the TI noise couples different scans. With N = 5 the weight is 0.8 within
          // a scan and −0.2 between scans; with one scan it is 0, since a free TI baseline could
          // absorb the whole signal.
          const double w = (k == k2 ? 1.0 : 0.0) - invN;
          A[u][v] = A[v][u] = static_cast<float>(s * w);
        }
    }
  SolveNonNegativeSystem(A, b, n);
  for (int j = 1; j <= nc; ++j)
    for (int k = 1; k <= N; ++k) e->xptmpconcs[k][j] = b[(j - 1) * N + k];
  free_matrix(A, 1, n, 1, n);
  free_vector(b, 1, n);
}

// Per-scan system over the common window (centred or with the baseline held).
void SolvePerScan(CExperiment* e, float baseline) {
  // Without TI noise the scans share no unknown, so each is solved as a small system of order nc
  // instead of one joint system of order N·nc.
  const int L = e->iCommonGridLeftLimInd, R = e->iCommonGridRightLimInd, nc = ncomps;
  for (int k = 1; k <= e->NFILES; ++k) {
    BuildCentredSystem(
        *e,
        [k, L, R](int scan, int* lo, int* hi) {
          *lo = L;
          *hi = scan == k ? R : L - 1;  // only scan k's points
        },
        [e, baseline](int scan, int r) -> double { return e->ppACommonGridAbs[scan][r] - baseline; },
        [e](int j, int scan, int r) -> double { return e->pppACommonLammFitData[compindx[j]][scan][r]; },
        e->xpamatrix, e->xpbmatrix);
    e->SolveConcentrationSystem();
    for (int j = 1; j <= nc; ++j) e->xptmpconcs[k][j] = e->xpbmatrix[j];
  }
}

// Factors of 1 let the TI averaging routines, which multiply each curve by x, take curves that
// already carry their amplitudes.
void UnitConcs(CExperiment* e) {
  for (int k = 1; k <= e->NFILES; ++k)
    for (int j = 1; j <= 4; ++j) e->xptmpconcs[k][j] = 1.0f;
}
}  // namespace

// ---- per-scan basis and results ----

void CExperiment::MultiEqNormalizeLammFits(int nc, int* cindx) {
  // Dividing by the concentration gives unit signals, so the unknowns solved later are
  // concentrations themselves. The divisor must be the absolute concentration the curve was scaled
  // with, not a fraction left by MultiEqMakeConcsToC1Fractions.
  if (!bNonInteract) return;
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    for (int k = 1; k <= NFILES; ++k) {
      float conc = ppMultiLocalConcentrations[k][c];
      float* F = pppACommonLammFitData[c][k];
      // A zero concentration gives a zero curve instead of a division by zero; that component then
      // adds nothing to the normal equations for this scan.
      for (int r = 1; r <= nCommonGrid; ++r) F[r] = conc == 0 ? 0.0f : F[r] / conc;
    }
  }
}

// Applies the solved concentrations to the unit curves and stores them. It has to follow the TI
// averaging, which multiplies by x itself; run earlier, x would count twice.
void CExperiment::MultiEqRescaleLammFits(int nc, int* cindx, float** x) {
  if (!bNonInteract) return;
  for (int j = 1; j <= nc; ++j) {
    int c = cindx[j];
    for (int k = 1; k <= NFILES; ++k) {
      float* F = pppACommonLammFitData[c][k];
      for (int r = 1; r <= nCommonGrid; ++r) F[r] *= x[k][j];
      ppMultiLocalConcentrations[k][c] = x[k][j];
    }
  }
}

// Turns each row of absolute concentrations into a total and fractions: 1.2, 0.6, 0.2 becomes 2.0,
// 0.3, 0.1, with the first component's share implied. Run it once per solved set, since a second
// pass would add the fractions to the total.
void CExperiment::MultiEqMakeConcsToC1Fractions() {
  if (!bNonInteract) return;
  for (int c = 1; c <= 4; ++c)
    if (piComponentExist[c]) {
      firstexistcompo = c;
      break;
    }
  for (int k = 1; k <= NFILES; ++k) {
    float* row = ppMultiLocalConcentrations[k];
    double S = 0;
    for (int c = 1; c <= 4; ++c)
      if (piComponentExist[c]) S += row[c];
    row[firstexistcompo] = static_cast<float>(S);
    for (int c = firstexistcompo + 1; c <= 4; ++c)
      row[c] = (S == 0 || !piComponentExist[c]) ? 0.0f : static_cast<float>(row[c] / S);
  }
}

// For fixed concentrations the least-squares TI baseline is the mean residual over the scans:
// averaged data of 0.50 and models of 0.2, 0.3 and 0.4 in three scans give 0.50 − 0.30 = 0.20.
void CExperiment::MultiEqAverageResLocToTIBaseline(int nc, int* cindx, float** x) {
  for (int r = 1; r <= nCommonGrid; ++r) {
    double s = 0;
    for (int k = 1; k <= NFILES; ++k)
      for (int j = 1; j <= nc; ++j) s += static_cast<double>(x[k][j]) * pppACommonLammFitData[cindx[j]][k][r];
    pCommonTIBaseline[r] = static_cast<float>(pCommonAvgData[r] - s / NFILES);
  }
}

// ---- rotor stretch ----

namespace {
// Grid point of reference position p in scan k.
int At(CExperiment* e, int k, int p) {
  // With 500 grid points, a largest stretch of 6 and a stretch of 4 for this scan, p = 494 maps to
  // 498 but p = 495 stays 495, which keeps the index on the grid.
  return p <= e->nCommonGrid - e->imaxStretch ? p + e->piStretch[k] : p;
}

// Reverses the shift: point i of scan k shows the baseline of reference position i − s. With s =
// 3, point 10 takes entry 7, while point 2 has no such position and takes entry 2. Relies on s not
// being negative.
void PerScanTI(CExperiment* e) {
  for (int k = 1; k <= e->NFILES; ++k) {
    int s = e->piStretch[k];
    for (int i = 1; i <= e->nCommonGrid; ++i)
      e->ppTIBaselines[k][i] = i <= s ? e->pCommonTIBaseline[i] : e->pCommonTIBaseline[i - s];
  }
}
}  // namespace

// pCommonAvgData must already be averaged with the same shifts, so the callers run
// StretchMakeCommonDataAvgs or StretchSubtractScanAverages first.
void CExperiment::StretchMultiEqAverageResLocToTIBaseline(int nc, int* cindx, float** x) {
  for (int p = 1; p <= nCommonGrid; ++p) {
    double s = 0;
    for (int k = 1; k <= NFILES; ++k)
      for (int j = 1; j <= nc; ++j)
        s += static_cast<double>(x[k][j]) * pppACommonLammFitData[cindx[j]][k][At(this, k, p)];
    pCommonTIBaseline[p] = static_cast<float>(pCommonAvgData[p] - s / NFILES);
  }
  PerScanTI(this);
}

void CExperiment::StretchOptimizeTimeIDNoise() {
  for (int p = 1; p <= nCommonGrid; ++p) {
    double s = 0;
    for (int k = 1; k <= NFILES; ++k)
      for (int c = 1; c <= 4; ++c)
        if (ComponentSignalExists(c)) s += pppACommonLammFitData[c][k][At(this, k, p)];
    pCommonTIBaseline[p] = static_cast<float>(pCommonAvgData[p] - s / NFILES);
  }
  PerScanTI(this);
  // The projection reads ppTIBaselines, so PerScanTI has to come before it.
  StretchProjectToMakeNewPpAFit();
  xBaseline = 0;
}

// The TI baseline is not subtracted: the callers derive it from data and curves centred on these
// windows, so it averages to about zero here and the scan's offset falls to the RI noise.
void CExperiment::StretchAverageResLocToRIBaseline() {
  const int L = iCommonGridLeftLimInd, R = iCommonGridRightLimInd;
  for (int k = 1; k <= NFILES; ++k) {
    const int s = piStretch[k];
    double sum = 0;
    int n = 0;
    for (int r = L + s; r <= R + s && r <= nCommonGrid; ++r, ++n) {
      double v = ppACommonGridAbs[k][r];
      for (int c = 1; c <= 4; ++c)
        if (ComponentSignalExists(c)) v -= pppACommonLammFitData[c][k][r];
      sum += v;
    }
    pCommonRIBaseline[k] = n > 0 ? static_cast<float>(sum / n) : 0.0f;
  }
}

// Centring each scan over its own shifted window removes its RI offset from the equations. Data
// and curves are changed in place over the whole grid, so the means are kept for the callers to
// restore through AddScanAverages.
void CExperiment::StretchSubtractScanAverages(int nc, int* cindx) {
  const int L = iCommonGridLeftLimInd, R = iCommonGridRightLimInd;
  for (int k = 1; k <= NFILES; ++k) {
    const int s = piStretch[k];
    const int hi = std::min(R + s, nCommonGrid);
    const int n = hi - (L + s) + 1;
    for (int j = 1; j <= nc; ++j) {
      int c = cindx[j];
      double sum = 0;
      for (int r = L + s; r <= hi; ++r) sum += pppACommonLammFitData[c][k][r];
      float m = n > 0 ? static_cast<float>(sum / n) : 0.0f;
      ppACommonLammFitScanAvg[c][k] = m;
      for (int r = 1; r <= nCommonGrid; ++r) pppACommonLammFitData[c][k][r] -= m;
    }
    double sum = 0;
    for (int r = L + s; r <= hi; ++r) sum += ppACommonGridAbs[k][r];
    float m = n > 0 ? static_cast<float>(sum / n) : 0.0f;
    pCommonScanAvgData[k] = m;
    for (int r = 1; r <= nCommonGrid; ++r) ppACommonGridAbs[k][r] -= m;
  }
  StretchMakeCommonDataAvgs();
}

// The fit starts as the scan's own TI baseline, and each component is mapped into the scratch row
// ppAFittmp and added. Earlier contents of ppAFit are lost, so RI noise has to be added
// afterwards.
void CExperiment::StretchProjectToMakeNewPpAFit() {
  for (int k = 1; k <= NFILES; ++k) {
    O1LinearMapToNewGrid(NDAT[k], ppRData[k], ppAFit[k], nCommonGrid, pCommonDataGrid,
                         ppTIBaselines[k]);
    for (int c = 1; c <= 4; ++c) {
      if (!ComponentSignalExists(c)) continue;
      O1LinearMapToNewGrid(NDAT[k], ppRData[k], ppAFittmp[k], nCommonGrid, pCommonDataGrid,
                           pppACommonLammFitData[c][k]);
      for (int i = 1; i <= NDAT[k]; ++i) ppAFit[k][i] += ppAFittmp[k][i];
    }
  }
}

// ---- entry points ----

void CExperiment::MultiEqAddBaseline() { AddBaseline(); }
void CExperiment::MultiEqOptimizeBaseline() { OptimizeBaseline(); }
void CExperiment::MultiEQOptimizeTimeIDNoise() { OptimizeTimeIDNoise(); }

void CExperiment::MultiEQOptimizeRIDNoise() {
  MapComps();
  MakeCommonDataAvgs();
  AverageResLocToRIBaseline();
  xBaseline = 0;
  ZeroTINoise();
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
}

void CExperiment::MultiEqOptimizeConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  AllocConcs(this);
  // xBaseline is held, not fitted: it is subtracted from the data here and goes back into the fit
  // through AddBaseline.
  SolvePerScan(this, xBaseline);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  WriteConcs(this);
  MultiEqMakeConcsToC1Fractions();
  ZeroTINoise();
  ProjectToMakeNewPpAFit();
  AddBaseline();
  FreeConcs(this);
}

void CExperiment::MultiEqOptimizeRIDNoiseAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  SubtractScanAverages(ncomps, compindx);
  AllocConcs(this);
  SolvePerScan(this, 0.0f);
  WriteConcs(this);
  ZeroTINoise();
  // The stored averages belong to unit curves, so they must return before the rescaling. A centred
  // value of 0.2 with average 0.3 and concentration 2 gives (0.2 + 0.3)·2 = 1.0; the other order
  // would give 0.7.
  AddScanAverages(ncomps, compindx);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  AverageResLocToRIBaseline();
  MultiEqMakeConcsToC1Fractions();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  FreeConcs(this);
}

void CExperiment::MultiEqOptimizeBaselineAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  const int N = NFILES, nc = ncomps, n = N * nc;
  const int L = iCommonGridLeftLimInd, R = iCommonGridRightLimInd, nR = R - L + 1;
  AllocConcs(this);
  double abar = 0;
  for (int f = 1; f <= N; ++f)
    for (int r = L; r <= R; ++r) abar += ppACommonGridAbs[f][r];
  abar /= static_cast<double>(N) * std::max(nR, 1);
  for (int j = 1; j <= nc; ++j)
    for (int k = 1; k <= N; ++k) {
      double s = 0;
      for (int r = L; r <= R; ++r) s += pppACommonLammFitData[compindx[j]][k][r];
      ppACommonLammFitScanAvg[compindx[j]][k] = nR > 0 ? static_cast<float>(s / nR) : 0.0f;
    }
  // φ_u = δ(f,k)F_j(k,r) − S_jk/N has zero grand mean, so b_u = Σ_r F_j(k,r)(a(k,r) − ā) and
  // A_uv = δ(k,k′)Σ_r F_jF_l − nR·S_jk·S_lk′/N.
  float** A = matrix(1, n, 1, n);
  float* b = vector(1, n);
  for (int j = 1; j <= nc; ++j)
    for (int k = 1; k <= N; ++k) {
      const int u = (j - 1) * N + k;
      const float* Fj = pppACommonLammFitData[compindx[j]][k];
      const double Sj = ppACommonLammFitScanAvg[compindx[j]][k];
      double bu = 0;
      for (int r = L; r <= R; ++r) bu += Fj[r] * (ppACommonGridAbs[k][r] - abar);
      b[u] = static_cast<float>(bu);
      for (int l = 1; l <= nc; ++l)
        for (int k2 = 1; k2 <= N; ++k2) {
          const int v = (l - 1) * N + k2;
          if (v > u) continue;
          const double Sl = ppACommonLammFitScanAvg[compindx[l]][k2];
          double s = 0;
          // Different scans are coupled only through the shared baseline. With nR = 100, N = 4 and
          // window means of 0.2 and 0.3, that term is −100·0.06/4 = −1.5.
          if (k == k2) {
            const float* Fl = pppACommonLammFitData[compindx[l]][k2];
            for (int r = L; r <= R; ++r) s += static_cast<double>(Fj[r]) * Fl[r];
          }
          A[u][v] = A[v][u] = static_cast<float>(s - nR * Sj * Sl / N);
        }
    }
  SolveNonNegativeSystem(A, b, n);
  for (int j = 1; j <= nc; ++j)
    for (int k = 1; k <= N; ++k) xptmpconcs[k][j] = b[(j - 1) * N + k];
  free_matrix(A, 1, n, 1, n);
  free_vector(b, 1, n);
  WriteConcs(this);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  MultiEqMakeConcsToC1Fractions();
  ZeroTINoise();
  ProjectToMakeNewPpAFit();
  // The baseline is the mean residual of a fit that does not contain it yet, so this stands
  // between the projection and AddBaseline.
  xBaseline = AveragePpARes();
  AddBaseline();
  FreeConcs(this);
}

void CExperiment::MultiEQOptimizeTimeIDNoiseAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  MakeCommonDataAvgs();
  AllocConcs(this);
  SolveJointTI(this, false);
  WriteConcs(this);
  MultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  MultiEqMakeConcsToC1Fractions();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  FreeConcs(this);
}

void CExperiment::MultiEQOptimizeTimeIDRIDNoiseAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  SubtractScanAverages(ncomps, compindx);
  AllocConcs(this);
  SolveJointTI(this, false);
  WriteConcs(this);
  // Runs while data and curves are still centred, so that per-scan offsets stay out of the TI
  // baseline and are left to the RI noise.
  MultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  AddScanAverages(ncomps, compindx);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  // Needs the curves at full amplitude with their averages restored, hence its place after both
  // AddScanAverages and the rescaling.
  AverageResLocToRIBaseline();
  MultiEqMakeConcsToC1Fractions();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  FreeConcs(this);
}

void CExperiment::MultiEQOptimizeTimeIDRIDNoise() {
  MapComps();
  SubtractScanAverages(ncomps, compindx);
  MakeCommonDataAvgs();
  AllocConcs(this);
  UnitConcs(this);
  MultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  AddScanAverages(ncomps, compindx);
  AverageResLocToRIBaseline();
  xBaseline = 0;
  ProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  FreeConcs(this);
}

void CExperiment::MultiEQStretchOptimizeTimeIDNoise() {
  StretchMakeCommonDataAvgs();
  StretchOptimizeTimeIDNoise();
  // pCommonAvgData is shared with the routines without stretch, so the shifted averages are
  // replaced before returning.
  MakeCommonDataAvgs();
}

void CExperiment::MultiEQStretchOptimizeTimeIDNoiseAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  StretchMakeCommonDataAvgs();
  AllocConcs(this);
  SolveJointTI(this, true);
  WriteConcs(this);
  StretchMultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  MultiEqMakeConcsToC1Fractions();
  xBaseline = 0;
  StretchProjectToMakeNewPpAFit();
  FreeConcs(this);
  MakeCommonDataAvgs();
}

void CExperiment::MultiEQStretchOptimizeTimeIDRIDNoiseAndConcs() {
  MapComps();
  MultiEqNormalizeLammFits(ncomps, compindx);
  // Also renews the shifted data averages, which the TI averaging below needs.
  StretchSubtractScanAverages(ncomps, compindx);
  AllocConcs(this);
  SolveJointTI(this, true);
  WriteConcs(this);
  StretchMultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  AddScanAverages(ncomps, compindx);
  MultiEqRescaleLammFits(ncomps, compindx, xptmpconcs);
  StretchAverageResLocToRIBaseline();
  MultiEqMakeConcsToC1Fractions();
  xBaseline = 0;
  StretchProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  FreeConcs(this);
  MakeCommonDataAvgs();
}

void CExperiment::MultiEQStretchOptimizeTimeIDRIDNoise() {
  MapComps();
  StretchSubtractScanAverages(ncomps, compindx);
  AllocConcs(this);
  UnitConcs(this);
  StretchMultiEqAverageResLocToTIBaseline(ncomps, compindx, xptmpconcs);
  // The curves were not normalized here, so restoring the averages brings them back to their
  // amplitudes without any rescaling.
  AddScanAverages(ncomps, compindx);
  StretchAverageResLocToRIBaseline();
  xBaseline = 0;
  StretchProjectToMakeNewPpAFit();
  AddRINoiseToFit();
  FreeConcs(this);
}
