// The global problem of one multi-signal set: every experiment's hybrid-model normal equations
// expanded to the set's unknowns and weighted by the extinctions,
//   A[u][v] = Σ_i h_i(u) h_i(v) N_i[L(u)][L(v)],  b[u] = Σ_i h_i(u) B_i[L(u)],
// with h_i(u) = l_i e(u, i) / ExtScale; plus the sums of squares, the total-concentration
// weights and found totals, and the densities of the component distributions.
#include <cmath>
#include <cstdio>

#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "multisignal/mwlstate.h"

// ---- per experiment ----

void CExperiment::PrepareMultiWLContiDiscLocal(ZEZIWindow* pTWindow) {
  // During an optimisation a failed preparation also raises the two stop flags, so that the
  // failure is not confined to this experiment; otherwise it only ends this call.
  if (!MCDPrepareRun(false)) {
    if (bInMCDOpt) {
      BKBINTERRUPT = true;
      JUMPOUT = true;
    }
    return;
  }
  // Key presses are polled per list entry by the solver runs inside.
  if (WinKbHit()) BKBINTERRUPT = true;
  if (BKBINTERRUPT) return;
  if (!MCDSimulateBases(pTWindow, false, 0, 0)) return;
  char text[120];
  std::snprintf(text, sizeof text, "calculating normal equations experiment #%d ", iExperimentNumber);
  if (hdcnormEQ) CLDrawProgressText(hdcnormEQ, 10, 470, text);
  MCDBuildNormalEquations();
}

bool CExperiment::AllocateMultiWLLocMatrices(int ntot, int nmwl, int nwlcont1, int nwlcont2,
                                             int nwlcont3) {
  // Only the weights h(u) are kept: the products h(u) h(v) are formed where they are needed.
  if (ntot != nMultiWLAlloc || !pMultiWLLocExtinctionInh) {
    // Must come before the new counts are stored, because the matrices are released with the
    // bounds still held in nMultiWLAlloc and nmultiwl.
    FreeMultiWLLocMatrices();
    // One element more than ntot, since unknowns are numbered from 1; a negative ntot counts as 0.
    pMultiWLLocExtinctionInh = new double[static_cast<size_t>(ntot > 0 ? ntot : 0) + 1]();
    nMultiWLAlloc = ntot;
  }
  nmultiwl = nmwl;
  nmultiwlcont1 = nwlcont1;
  nmultiwlcont2 = nwlcont2;
  nmultiwlcont3 = nwlcont3;
  return true;
}

void CExperiment::FreeMultiWLLocMatrices() {
  delete[] pMultiWLLocExtinctionInh;
  pMultiWLLocExtinctionInh = nullptr;
  // The fluorescence count matrix and its short-to-long map.
  if (ppMultiWLLocExtinctionMat) free_dmatrix(ppMultiWLLocExtinctionMat, 1, nMultiWLAlloc, 1, nmultiwl);
  if (ppMultiWLLocExtinctionMatFloShortToLongIndices)
    free_imatrix(ppMultiWLLocExtinctionMatFloShortToLongIndices, 1, nMultiWLShortAlloc, 1, nmultiwl);
  ppMultiWLLocExtinctionMat = nullptr;
  ppMultiWLLocExtinctionMatFloShortToLongIndices = nullptr;
  nMultiWLShortAlloc = 0;
  nMultiWLAlloc = 0;
}

// Fills h(u) for one experiment from its path length and the extinction of each unknown at signal
// wlnb. With path length 1.2, extinction 50000 and extscale 1000, the weight is 60.
// AllocateMultiWLLocMatrices has to run first, otherwise nothing is written.
void CExperiment::MakeLocalExtinctionMatrix(int wlnb, double extscale) {
  if (!pMultiWLLocExtinctionInh) return;
  // A scale of 0 makes every weight 0, and MakeGlobalMultiWLMatrix then skips each of these
  // unknowns.
  const double f = extscale != 0 ? 1.0 / extscale : 0.0;
  const std::vector<MWLUnknown> order = MWLUnknownOrder();
  // Entry 0 of the order is a placeholder, so the number of unknowns is one less than its size.
  const int n = static_cast<int>(order.size()) - 1;
  int rank = 0;
  for (int u = 1; u <= n && u <= nMultiWLAlloc; ++u) {
    if (order[u].rank != rank) {
      rank = order[u].rank;
      if (WinKbHit()) BKBINTERRUPT = true;
    }
    pMultiWLLocExtinctionInh[u] = f * Pathlength * MWLExtinction(order[u], wlnb);
  }
}

// ---- the set's global normal equations ----

void CmwlXSet::MakeGlobalMultiWLMatrix() {
  const int n = nMultiWLlistalloc;
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobInhomo[u] = 0;
    for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrix[u][v] = 0;
  }
  MultiWLGlobSumSquareData = 0;
  // L[u] is the row of unknown u in an experiment's own normal equations. Several unknowns can
  // share a row, as components of one segment differ in extinction but not in their s grid.
  std::vector<int> L(static_cast<size_t>(n) + 1, 0);
  {
    const std::vector<MWLUnknown> order = MWLUnknownOrder();
    for (int u = 1; u <= n && u < static_cast<int>(order.size()); ++u) L[u] = order[u].L;
  }
  for (int i = 1; i <= NMULTIWLVEL; ++i) {
    // An experiment takes part only when its normal equations are built and its weights cover all
    // n unknowns; this keeps the loops below within its arrays.
    CExperiment* e = ppmwlX[i];
    if (!e || !e->MCDppNormalEquationsMatrix || !e->pMultiWLLocExtinctionInh || e->nMultiWLAlloc < n)
      continue;
    MultiWLGlobSumSquareData += e->MCDNormalEquationSumSquareData;
    const double* h = e->pMultiWLLocExtinctionInh;
    double** N = e->MCDppNormalEquationsMatrix;
    const double* B = e->MCDpNormalEquationsInhomo;
    for (int u = 1; u <= n; ++u) {
      if (h[u] == 0) continue;
      pMultiWLGlobInhomo[u] += h[u] * B[L[u]];
      const double* row = N[L[u]];
      double* a = ppMultiWLGlobMatrix[u];
      for (int v = 1; v <= n; ++v) a[v] += h[u] * h[v] * row[L[v]];
    }
  }
  // Keeps a copy of the pure data terms for MultiWLCalculateSOSQ, so the misfit it reports is free
  // of any penalty.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobInhomoSOSQ[u] = pMultiWLGlobInhomo[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrixSOSQ[u][v] = ppMultiWLGlobMatrix[u][v];
  }
}

// Obtains the sum of squares without revisiting the data, as y·y − 2 x·b + x·Ax. With y·y = 10, b
// = 3, A = 1 and x = 3 this gives 10 − 18 + 9 = 1. Unknowns at 0 add nothing and are skipped.
double CmwlXSet::MultiWLCalculateSOSQ() {
  const int n = nMultiWLlistalloc;
  const double* x = MultiWLpNormalEquationsSolution.data();
  double lin = 0, quad = 0;
  for (int u = 1; u <= n; ++u) {
    if (x[u] == 0) continue;
    lin += x[u] * pMultiWLGlobInhomoSOSQ[u];
    const double* a = ppMultiWLGlobMatrixSOSQ[u];
    double row = 0;
    for (int v = 1; v <= n; ++v) row += a[v] * x[v];
    quad += x[u] * row;
  }
  return MultiWLGlobSumSquareData - 2 * lin + quad;
}

// ---- total concentrations ----

bool CmwlXSet::MakeTotalConcContributionsWeights() {
  const int n = nMultiWLlistalloc;
  if (!bWithMultWLTotalConcReg || ppdMultiWLTotalConcsCountWeights.size() < NMAXWL) return false;
  const double target[] = {0, dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3};
  // The weights h are divided by ExtScale, so the solved concentrations are larger by that factor
  // and the targets must be scaled alike. ReportChromophoreTotalConc divides it out again.
  for (int c = 1; c <= 3; ++c) pMultiWLTotalConcVec[c] = ExtScale * target[c];
  // A single target of 0 among the signals in use turns relative weighting off for all
  // chromophores, since 1/V has no value there.
  for (int c = 1; c <= NMULTIWLVEL; ++c)
    if (target[c] == 0) bTotalConcConstraintRelative = false;
  for (int c = 1; c <= 3; ++c)
    pMultiWLTotalConcVecGamma[c] =
        bTotalConcConstraintRelative && c <= NMULTIWLVEL ? 1.0 / pMultiWLTotalConcVec[c] : 1.0;
  // The r-th active species is slot slotOf[r].
  int slotOf[MAXMIXCONTIDISC + 1];
  MCDActiveDiscreteSlots(slotOf);
  const std::vector<MWLUnknown> order = MWLUnknownOrder();
  // The leading null entry lets q.seg, 1 to 3 for segments, index the table directly; segment 0
  // stands for the discrete species.
  float(*entered[])[4] = {nullptr, MultiWLExtCont1, MultiWLExtCont2, MultiWLExtCont3};
  const int* indx[] = {nullptr, Cont1Indx, Cont2Indx, Cont3Indx};
  for (int c = 1; c <= NMAXWL; ++c)
    for (int u = 1; u <= n; ++u) ppdMultiWLTotalConcsCountWeights[c][u] = 0;
  for (int c = 1; c <= NMULTIWLVEL; ++c)
    for (int u = 1; u <= n && u < static_cast<int>(order.size()); ++u) {
      const MWLUnknown& q = order[u];
      const double s = MCDSlist ? MCDSlist[q.L] : 0.0;
      // Unknowns outside the s range keep the weight 0 set above and so do not count towards any
      // total.
      if (s < fMultiWLTotalConcSMIN || s > fMultiWLTotalConcSMAX) continue;
      double w = 0;
      if (q.seg == 0) {
        const int slot = slotOf[q.point];
        // Only entries given in multiples say how many copies of chromophore c a species carries.
        // With plain extinctions the weight stays 0, and the species is left out of the totals.
        if (bExtInChromMultiplesDisc[slot] && !(slot == 1 && bExtInChromMultiplesDiscExcept1))
          w = MultiWLExtDisc[slot][c];
      } else if (bExtInChromophoreMultiples) {
        w = entered[q.seg][indx[q.seg][q.rank]][c];
      }
      ppdMultiWLTotalConcsCountWeights[c][u] = w;
    }
  return true;
}

void CmwlXSet::ReportChromophoreTotalConc() {
  const int n = nMultiWLlistalloc;
  const double a = ExtScale != 0 ? 1.0 / ExtScale : 0.0;
  double found[4] = {};
  if (ppdMultiWLTotalConcsCountWeights.size() >= NMAXWL)
    for (int c = 1; c <= NMULTIWLVEL; ++c) {
      double t = 0;
      for (int u = 1; u <= n; ++u) t += ppdMultiWLTotalConcsCountWeights[c][u] * MultiWLpNormalEquationsSolution[u];
      found[c] = a * t;
    }
  dFoundTotalConc1 = found[1];
  dFoundTotalConc2 = found[2];
  dFoundTotalConc3 = found[3];
}

// Returns the largest relative miss of a total minus the tolerance, so 0 or below means the
// constraint holds. Target 2, found 2.1 and tolerance 0.03 give 0.05 − 0.03 = 0.02. Targets of 0
// are not judged. The searches for the total-concentration weight use this value as their
// residual.
double CmwlXSet::ReportTotalConcDefectFromTarget() {
  ReportChromophoreTotalConc();
  const double found[] = {0, dFoundTotalConc1, dFoundTotalConc2, dFoundTotalConc3};
  const double target[] = {0, dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3};
  double worst = 0;
  for (int c = 1; c <= NMULTIWLVEL; ++c)
    if (target[c] > 0) worst = std::fmax(worst, std::fabs(found[c] - target[c]) / target[c]);
  return worst - dMultiWLTotalConcTolerance;
}

// Divides each amount by the width of its grid cell, in place, which turns amounts into densities;
// a second call would divide again. On a grid 1, 2, 4 the widths are 0.5, 1.5 and 1, the end
// points having half cells. Grids of fewer than 2 points have no width and are skipped.
void CmwlXSet::MultiWLContiNormalization() {
  float** rows[] = {MultiWLCont1Concs, MultiWLCont2Concs, MultiWLCont3Concs};
  const float* grid[] = {MCDcont1S, MCDcont2S, MCDcont3S};
  const int npts[] = {MultiWLncont1alloc, MultiWLncont2alloc, MultiWLncont3alloc};
  for (int k = 0; k < 3; ++k) {
    const int m = npts[k];
    if (m < 2 || !rows[k] || !grid[k]) continue;
    const float* s = grid[k];
    for (int w = 1; w <= NMULTIWLVEL; ++w) {
      float* c = rows[k][w];
      c[1] = c[1] / (0.5f * std::fabs(s[2] - s[1]));
      for (int j = 2; j < m; ++j) c[j] = c[j] / (0.5f * std::fabs(s[j + 1] - s[j - 1]));
      c[m] = c[m] / (0.5f * std::fabs(s[m] - s[m - 1]));
    }
  }
}
