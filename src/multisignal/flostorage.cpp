// One experiment of the fluorescence-detected decomposition: its per-fluorophore Lamm solutions
// of the short species, the fluorophore count matrix of the unknowns, the basis functions
//   basis[u] = Σ_w count[u][w] · coefficient_w · Lamm_w(short species of u),
// and the normal equations, each remade only as far as something changed.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "distributions/distributionruns.h"
#include "distributions/kernelstate.h"
#include "distributions/mixcontidisc.h"
#include "evaluation/evaluation.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "shell/settings.h"

namespace {

// Makes one experiment's bases and normal equations for the fluorescence model.
// AllocateLocalFloLammAndNormalEqs brings the storage to the size of the current model and fills
// the count matrix; PrepareMultiWLContiDiscLocalFlo then solves the Lamm equation per fluorophore
// for those short species that changed, sums the solutions into bases and builds the equations.
// The species lists must be made before either call. MCDNormalEquationsNeedRecalc carries the need
// for a whole recalculation from the storage steps to the preparation, and MCDupdateFlo says which
// single solutions are due.
int Positive(int n) { return n > 0 ? n : 0; }

// Has NMAXWL rows whatever the number of components, so a row can be addressed by rank or by
// component number.
float** NewTable(int npts) {
  float** t = matrix(1, NMAXWL, 1, npts);
  for (int r = 1; r <= NMAXWL; ++r)
    for (int i = 1; i <= npts; ++i) t[r][i] = 0;
  return t;
}
// npts must be the length the table was made with. The pointer is passed by reference and set to
// null, which lets a repeated call do nothing.
void FreeTable(float**& t, int npts) {
  if (t) free_matrix(t, 1, NMAXWL, 1, npts);
  t = nullptr;
}

}  // namespace

// ---- storage ----

bool CExperiment::AllocatePrimaryLammFitDataFlo(int nflo, int nshort) {
  // Freed first, so after a false return the experiment holds no table of the old size.
  FreePrimaryLammFitDataFlo();
  if (nflo < 1 || nshort < 1 || NFILES < 1 || nCommonGrid < 1) return false;
  // Grid points count from 1, so a row has one unused element in front. Two fluorophores, 3
  // species and 10 scans need 60 such rows.
  const size_t row = static_cast<size_t>(nCommonGrid) + 1;
  const size_t nrows = static_cast<size_t>(nflo) * nshort * NFILES;
  float* block = static_cast<float*>(std::calloc(nrows * row, sizeof(float)));
  float**** w = new (std::nothrow) float***[nflo + 1];
  float*** m = new (std::nothrow) float**[static_cast<size_t>(nflo) * nshort + 1];
  float** f = new (std::nothrow) float*[nrows + 1];
  // One failed allocation releases them all; freeing a null pointer does nothing.
  if (!block || !w || !m || !f) {
    std::free(block);
    delete[] w;
    delete[] m;
    delete[] f;
    return false;
  }
  w[0] = nullptr;
  m[0] = nullptr;
  f[0] = nullptr;
  // r is the number of rows handed out so far. With 3 species and 10 scans, fluorophore 2 and
  // species 1 start at r = 30 and own f[31] to f[40]. The first fluorophore's first species starts
  // at f itself, which is how the clean-up finds the block of row pointers again.
  size_t r = 0;
  for (int a = 1; a <= nflo; ++a) {
    w[a] = m + static_cast<size_t>(a - 1) * nshort;
    for (int s = 1; s <= nshort; ++s) {
      w[a][s] = f + r;
      for (int sc = 1; sc <= NFILES; ++sc) f[r + sc] = block + (r + sc - 1) * row;
      r += NFILES;
    }
  }
  hMCDArraysFlo = block;
  ppppAMCDLammFitDataFlo = w;
  MCDLammNFlo = nflo;
  MCDupdateFlo = imatrix(1, nflo, 1, nshort);
  for (int a = 1; a <= nflo; ++a)
    for (int s = 1; s <= nshort; ++s) MCDupdateFlo[a][s] = 1;
  MCDupdateFloSizeNWLS = nflo;
  MCDupdateFloSizeNMWS = nshort;
  return true;
}

void CExperiment::FreePrimaryLammFitDataFlo() {
  // The inner pointer arrays are reached through the outer ones, so they are deleted from the
  // inside out.
  if (ppppAMCDLammFitDataFlo) {
    delete[] ppppAMCDLammFitDataFlo[1][1];  // the scan rows (from index 0)
    delete[] ppppAMCDLammFitDataFlo[1];     // the species tables
    delete[] ppppAMCDLammFitDataFlo;
  }
  std::free(hMCDArraysFlo);
  hMCDArraysFlo = nullptr;
  ppppAMCDLammFitDataFlo = nullptr;
  if (MCDupdateFlo) free_imatrix(MCDupdateFlo, 1, MCDupdateFloSizeNWLS, 1, MCDupdateFloSizeNMWS);
  MCDupdateFlo = nullptr;
  MCDupdateFloSizeNWLS = MCDupdateFloSizeNMWS = 0;
  MCDLammNFlo = 0;
}

void CExperiment::FreeFloResultTables() {
  delete[] FloLocMultiWLDiscConcs;
  FloLocMultiWLDiscConcs = nullptr;
  float*** conc[] = {&FloLocMultiWLCont1Concs, &FloLocMultiWLCont2Concs, &FloLocMultiWLCont3Concs};
  float*** prior[] = {&FloLocMultiWLPrior1, &FloLocMultiWLPrior2, &FloLocMultiWLPrior3};
  bool** with[] = {&FlobWithLocMultiWLPrior1, &FlobWithLocMultiWLPrior2, &FlobWithLocMultiWLPrior3};
  int* npts[] = {&allocflo1, &allocflo2, &allocflo3};
  // The tables are freed with their recorded lengths, and only then are the lengths set to 0.
  for (int k = 0; k < 3; ++k) {
    FreeTable(*conc[k], *npts[k]);
    FreeTable(*prior[k], *npts[k]);
    delete[] *with[k];
    *with[k] = nullptr;
    *npts[k] = 0;
  }
  allocflodisc = 0;
}

void CExperiment::FreeMCDLammFitDataFlo() { FreeMCDLammFitData(); }

// Needs CalculateMCDnSimSpecsFlo to have run for the same model, as a count other than
// MCDnSimSpecsFlo is refused.
bool CExperiment::AllocateMCDLammFitDataAllFlo(int nmws, int ndisc, int ncont1, int ncont2,
                                               int ncont3) {
  FreeMCDLammFitDataFlo();
  if (nmws != MCDnSimSpecsFlo) return false;
  if (!AllocateMCDLammFitData(nmws, ndisc, ncont1, ncont2, ncont3)) return false;
  allocflodisc = Positive(ndisc);
  if (allocflodisc > 0) FloLocMultiWLDiscConcs = new float[allocflodisc + 1]();
  const int n[] = {Positive(ncont1), Positive(ncont2), Positive(ncont3)};
  const int ncomp[] = {gNMULTIWLCONT1, gNMULTIWLCONT2, gNMULTIWLCONT3};
  float*** conc[] = {&FloLocMultiWLCont1Concs, &FloLocMultiWLCont2Concs, &FloLocMultiWLCont3Concs};
  float*** prior[] = {&FloLocMultiWLPrior1, &FloLocMultiWLPrior2, &FloLocMultiWLPrior3};
  bool** with[] = {&FlobWithLocMultiWLPrior1, &FlobWithLocMultiWLPrior2, &FlobWithLocMultiWLPrior3};
  int* npts[] = {&allocflo1, &allocflo2, &allocflo3};
  for (int k = 0; k < 3; ++k) {
    // A segment without points or components gets no tables; FloWriteResults passes over the null
    // pointers.
    if (n[k] < 1 || ncomp[k] < 1) continue;
    // Rows by component number (the prior rows are addressed by the segment's component list).
    *conc[k] = NewTable(n[k]);
    *prior[k] = NewTable(n[k]);
    // The prior starts at 1 everywhere, the same value FloWriteResults writes when no prior is
    // mapped.
    for (int r = 1; r <= NMAXWL; ++r)
      for (int i = 1; i <= n[k]; ++i) (*prior[k])[r][i] = 1.0f;
    *with[k] = new bool[NMAXWL + 1]();
    *npts[k] = n[k];
  }
  return true;
}

bool CExperiment::AllocateMultiWLLocMatricesFlo(int ntot, int nflo, int ndisc, int ncont1,
                                                int ncont2, int ncont3) {
  (void)ndisc;
  FreeMultiWLLocMatrices();
  const int nshort = Positive(MCDGetDiscSpecs()) + Positive(ncont1) + Positive(ncont2) + Positive(ncont3);
  if (ntot < 1 || nflo < 1) return false;
  pMultiWLLocExtinctionInh = new double[ntot + 1]();
  ppMultiWLLocExtinctionMat = dmatrix(1, ntot, 1, nflo);
  // Leads from a short species and rank back to its unknown, with 0 for none. It has at least one
  // row even when there are no species.
  ppMultiWLLocExtinctionMatFloShortToLongIndices = imatrix(1, nshort > 0 ? nshort : 1, 1, nflo);
  // Written before the first read: the extinction matrix's update compares the new values with
  // these to tell whether the normal equations must be made again.
  for (int u = 1; u <= ntot; ++u)
    for (int w = 1; w <= nflo; ++w) ppMultiWLLocExtinctionMat[u][w] = 0;
  // These sizes are what AllocateLocalFloLammAndNormalEqs compares to decide whether the matrices
  // still fit.
  nMultiWLAlloc = ntot;
  nmultiwl = nflo;
  nMultiWLShortAlloc = nshort > 0 ? nshort : 1;
  nmultiwlcont1 = gNMULTIWLCONT1;
  nmultiwlcont2 = gNMULTIWLCONT2;
  nmultiwlcont3 = gNMULTIWLCONT3;
  return true;
}

// Refills the count matrix from the model's tables and compares it with its former contents. It
// only ever sets the recalculation flag and leaves one set earlier alone.
void CExperiment::MakeLocalExtinctionMatrixFlo() {
  if (!ppMultiWLLocExtinctionMat || !pFLUOROPHORES) return;
  const int n = nMultiWLAlloc, nflo = nmultiwl;
  // Counts that change make every basis new (and may need solutions not made before).
  std::vector<double> before(static_cast<size_t>(n) * nflo);
  for (int u = 1; u <= n; ++u)
    for (int w = 1; w <= nflo; ++w) before[(u - 1) * nflo + (w - 1)] = ppMultiWLLocExtinctionMat[u][w];
  for (int u = 1; u <= n; ++u) {
    pMultiWLLocExtinctionInh[u] = 0;
    for (int w = 1; w <= nflo; ++w) ppMultiWLLocExtinctionMat[u][w] = 0;
  }
  for (int m = 1; m <= nMultiWLShortAlloc; ++m)
    for (int w = 1; w <= nflo; ++w) ppMultiWLLocExtinctionMatFloShortToLongIndices[m][w] = 0;
  std::vector<FloUnknown> order(n + 1);
  FloUnknownOrder(order.data(), n);
  int slotOf[MAXMIXCONTIDISC + 1];
  MCDActiveDiscreteSlots(slotOf);
  float(*tables[])[4] = {nullptr, MultiWLExtCont1, MultiWLExtCont2, MultiWLExtCont3};
  const int* indx[] = {nullptr, Cont1Indx, Cont2Indx, Cont3Indx};
  int rank = 0;
  for (int u = 1; u <= n; ++u) {
    const FloUnknown& q = order[u];
    // Ranks change just a few times over the list, which keeps the keyboard check out of the inner
    // work.
    if (q.rank != rank) {
      rank = q.rank;
      if (WinKbHit()) BKBINTERRUPT = true;
    }
    for (int w = 1; w <= nflo; ++w) {
      // Column w counts the active fluorophores, while the tables go by absolute number. With
      // fluorophores 1 and 3 active, w = 2 reads table column 3. An index outside 1 to 3 leaves
      // the count at 0.
      const int f = pFLUOROPHORES->AbsoluteIndexOfActive(w);
      if (f < 1 || f > 3) continue;
      // A discrete species is found through its slot, since inactive ones leave gaps in the table;
      // a segment's rank is turned into the component number.
      ppMultiWLLocExtinctionMat[u][w] =
          q.seg == 0 ? MultiWLExtDisc[slotOf[q.m]][f] : tables[q.seg][indx[q.seg][q.rank]][f];
    }
    // A discrete species has a single unknown, entered under every rank. A grid point has one
    // unknown per component: with 1 discrete species and one segment of 3 points and 2 components,
    // short species 2 leads to unknowns 2 and 5.
    if (q.m <= nMultiWLShortAlloc) {
      if (q.seg == 0)
        for (int w = 1; w <= nflo; ++w) ppMultiWLLocExtinctionMatFloShortToLongIndices[q.m][w] = u;
      else if (q.rank <= nflo)
        ppMultiWLLocExtinctionMatFloShortToLongIndices[q.m][q.rank] = u;
    }
  }
  for (int u = 1; u <= n; ++u)
    for (int w = 1; w <= nflo; ++w)
      if (before[(u - 1) * nflo + (w - 1)] != ppMultiWLLocExtinctionMat[u][w]) MCDNormalEquationsNeedRecalc = true;
}

// Reallocates just the parts whose size no longer fits, so solutions survive when the model keeps
// its shape. New bases, Lamm tables or count matrices start without valid contents, hence the
// recalculation flag.
bool CExperiment::AllocateLocalFloLammAndNormalEqs() {
  const int n = CalculateMCDnSimSpecsFlo();
  const int nflo = gNMULTIWLVEL;
  const int ndisc = MCDGetDiscSpecs();
  const int nshort = ndisc + Positive(nMCDspecies1) + Positive(nMCDspecies2) + Positive(nMCDspecies3);
  if (n < 1) return false;
  if (MCDNormalEquationnmws != n && !MCDAllocateNormalEquationData(n)) return false;
  // A segment without components has recorded length 0, so its grid size is multiplied by 0 for
  // the comparison: 50 points and no component compare as 0. Comparing the plain 50 would
  // reallocate on each call.
  if (MCDLammFitnmws != n || allocflodisc != ndisc || allocflo1 != Positive(nMCDspecies1) * (gNMULTIWLCONT1 > 0) ||
      allocflo2 != Positive(nMCDspecies2) * (gNMULTIWLCONT2 > 0) ||
      allocflo3 != Positive(nMCDspecies3) * (gNMULTIWLCONT3 > 0)) {
    if (!AllocateMCDLammFitDataAllFlo(n, ndisc, nMCDspecies1, nMCDspecies2, nMCDspecies3)) return false;
    MCDNormalEquationsNeedRecalc = true;
  }
  if (MCDLammNFlo != nflo || MCDupdateFloSizeNMWS != nshort) {
    if (!AllocatePrimaryLammFitDataFlo(nflo, nshort)) return false;
    MCDNormalEquationsNeedRecalc = true;
  }
  if (n != nMultiWLAlloc || nmultiwl != nflo || nMultiWLShortAlloc != (nshort > 0 ? nshort : 1) ||
      !ppMultiWLLocExtinctionMat) {
    if (!AllocateMultiWLLocMatricesFlo(n, nflo, ndisc, nMCDspecies1, nMCDspecies2, nMCDspecies3))
      return false;
    MCDNormalEquationsNeedRecalc = true;
  }
  // Called even when nothing was reallocated, because the counts can change while the sizes stay
  // the same.
  MakeLocalExtinctionMatrixFlo();
  return true;
}

// ---- bases and normal equations ----

void CExperiment::PrepareMultiWLContiDiscLocalFlo(ZEZIWindow* pTWindow) {
  const int nflo = gNMULTIWLVEL;
  const int nshort = nMCDShortList;
  MCDCalculateNew = MCDNormalEquationsNeedRecalc;
  // Until the equations are built below, the next run is a whole one: the new s and D (and
  // fluorophore parameters) are recorded before their solutions exist.
  MCDNormalEquationsNeedRecalc = true;
  // The lists may have changed length since the storage was made, as when grid points were added.
  if (MCDNormalEquationnmws != nMCDlist || MCDLammFitnmws != nMCDlist || MCDLammNFlo != nflo ||
      MCDupdateFloSizeNMWS != nshort || nMultiWLAlloc != nMCDlist) {
    if (!AllocateLocalFloLammAndNormalEqs()) {
      ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans", 0);
      if (bInMCDOpt) BKBINTERRUPT = JUMPOUT = true;
      return;
    }
    MCDCalculateNew = true;
  }
  // The solutions depend on the cell's ends and the fit limits, so a change in one of these makes
  // all of them stale. The new values are recorded for the next comparison.
  if (MCDMeniscus != Meniscus || MCDBottom != Bottom || MCDFitLeftLim != FitLeftLim ||
      MCDFitRightLim != FitRightLim) {
    MCDCalculateNew = true;
    MCDMeniscus = Meniscus;
    MCDBottom = Bottom;
    MCDFitLeftLim = FitLeftLim;
    MCDFitRightLim = FitRightLim;
  }
  if (!pFLUOROPHORES || nshort < 1 || nflo < 1) return;
  bSimForDistributionError = false;
  bSimForDistribution = true;

  // Which short species need new solutions: changed s or D (the record is in MCDloc*list).
  for (int m = 1; m <= nshort; ++m) {
    // Exact comparison is meant: the record is a copy of the list, so an untouched value matches
    // to the last bit.
    const bool changed = MCDCalculateNew || MCDlocSlist[m] != MCDShortSlist[m] ||
                         MCDlocDlist[m] != MCDShortDlist[m];
    for (int w = 1; w <= nflo; ++w) MCDupdateFlo[w][m] = changed ? 1 : 0;
    MCDlocSlist[m] = MCDShortSlist[m];
    MCDlocDlist[m] = MCDShortDlist[m];
    if (WinKbHit()) BKBINTERRUPT = true;
    if (BKBINTERRUPT) break;
  }
  if (bUseNormalEqProgressBar && hdcnormEQ) CLDrawProgressText(hdcnormEQ, 10, 50, "calculating Lamm solutions  ");

  // The solver gets converted copies. The recorded lists keep the values of the short list, as the
  // comparison above relies on.
  for (int m = 1; m <= nshort; ++m) {
    ExpCondMCDlocSlist[m] = S20ToSapp(MCDlocSlist[m], fBufferViscosity, fBufferDensity, VBAR);
    ExpCondMCDlocDlist[m] = D20ToDapp(MCDlocDlist[m], fBufferViscosity, fAverageTemperature);
  }
  for (int w = 1; w <= nflo && !BKBINTERRUPT; ++w) {
    const int fluo = pFLUOROPHORES->ActiveToAbsoluteIndex[w];
    // True when every species is due anyway, or when this fluorophore's parameters differ from
    // those remembered at its last simulation. The second case concerns only fluorophore w, so the
    // others keep their solutions.
    bool all = MCDCalculateNew;
    if (!all) {
      all = true;
      for (int m = 1; m <= nshort; ++m)
        if (!MCDupdateFlo[w][m]) all = false;
    }
    if (pFLUOROPHORES->DidFluorophoreParameterChange(fluo)) all = true;
    if (all)
      for (int m = 1; m <= nshort; ++m) MCDupdateFlo[w][m] = 1;
    // A species none of whose unknowns carries fluorophore w needs no solution for it.
    std::vector<int> list(1, 0);
    // All unknowns of the species are looked at. If none has a count above 0 for w, the solution
    // is zeroed and not computed. Should a count rise from 0 later, MakeLocalExtinctionMatrixFlo
    // flags a whole recalculation, so the missing solution is then made.
    for (int m = 1; m <= nshort; ++m) {
      bool needed = false;
      for (int y = 1; y <= nflo && !needed; ++y) {
        const int u = ppMultiWLLocExtinctionMatFloShortToLongIndices[m][y];
        if (u > 0 && ppMultiWLLocExtinctionMat[u][w] > 0) needed = true;
      }
      if (!needed) {
        if (MCDupdateFlo[w][m])
          for (int f = 1; f <= NFILES; ++f)
            for (int i = 1; i <= nCommonGrid; ++i) ppppAMCDLammFitDataFlo[w][m][f][i] = 0;
        MCDupdateFlo[w][m] = 0;
      }
      if (MCDupdateFlo[w][m]) list.push_back(m);
    }
    const int nlist = static_cast<int>(list.size()) - 1;
    if (nlist > 0) {
      std::vector<double> S(nlist + 1), D(nlist + 1);
      std::vector<float**> out(nlist + 1, nullptr);
      // Lists count from 1 like the tables. The out pointers lead straight into the experiment's
      // storage, so the solver's results need no copying.
      for (int k = 1; k <= nlist; ++k) {
        S[k] = ExpCondMCDlocSlist[list[k]];
        D[k] = ExpCondMCDlocDlist[list[k]];
        out[k] = ppppAMCDLammFitDataFlo[w][list[k]];
      }
      CLammIdeal templ;
      templ.CLSetGlobalModelNonIAIdeal();
      templ.CLSetNumberOfThreads(iNUMBEROFLAMMTHREADS);
      CurrentMNumber = list[1];
      CurrentFloNumber = w;
      // The template is set up with the first listed species; the list run below receives the s
      // and D of all of them.
      SetCLammSimStandardParameters(S[1], D[1], 1.0, 1, &templ, pTWindow, bAccumulateSVData);
      templ.CLExtractAllFluorophoreParameters(pFLUOROPHORES, fluo);
      ResetCLammErrors();
      bSimForDistribution = true;
      const int code = bWITHMULTITHREAD
                           ? templ.CLRunMTList(nlist, S.data(), D.data(), VBAR, out.data(),
                                               pCommonDataGrid, nCommonGrid, nullptr, nullptr)
                           : templ.CLRunList(nlist, S.data(), D.data(), VBAR, out.data(),
                                             pCommonDataGrid, nCommonGrid, nullptr, nullptr);
      // Multiplied into the stored solutions, so a basis later needs only the counts. The loop
      // covers the newly computed tables alone; going over kept ones would apply the coefficient
      // twice.
      const float coeff = pFLUOROPHORES->pFLO[fluo].pSpecificSignalCoeffs[1];
      for (int k = 1; k <= nlist; ++k)
        for (int f = 1; f <= NFILES; ++f)
          for (int i = 1; i <= nCommonGrid; ++i) out[k][f][i] *= coeff;
      TranslateCLammErrors(code);
      SimulationErrorCheck(pTWindow);
      if (code > 0) bSimForDistributionError = true;
    }
    // Remembered even when the simulation failed. The recalculation flag set at the start still
    // makes the next run solve everything again.
    pFLUOROPHORES->RememberSimulatedFlurophoreParameters(fluo);
    if (bSimForDistributionError) break;
  }
  bSimForDistribution = false;
  // Returns before the bases are touched. Inside an outer optimisation the stop flags are raised
  // as well, so that it ends too.
  if (bSimForDistributionError) {
    if (bInMCDOpt) BKBINTERRUPT = JUMPOUT = true;
    return;
  }
  if (!bInMCDOpt) BKBINTERRUPT = false;

  // Basis functions of the unknowns whose short species got new solutions.
  const int n = nMCDlist;
  std::vector<FloUnknown> order(n + 1);
  FloUnknownOrder(order.data(), n);
  // A basis is remade if one of its species' solutions is new. Several unknowns can share a short
  // species, so one changed s can renew as many bases as there are components.
  for (int u = 1; u <= n; ++u) {
    const int m = order[u].m;
    bool any = MCDCalculateNew;
    for (int w = 1; w <= nflo && !any; ++w)
      if (MCDupdateFlo[w][m]) any = true;
    MCDupdate[u] = any ? 1 : 0;
    if (!any) continue;
    for (int f = 1; f <= NFILES; ++f) {
      float* b = pppAMCDLammFitData[u][f];
      for (int i = 1; i <= nCommonGrid; ++i) {
        // Counts 2 and 1 with solutions 0.3 and 0.5 at a point give 2 · 0.3 + 1 · 0.5 = 1.1. The
        // sum runs in double and is rounded once on storing.
        double v = 0;
        for (int w = 1; w <= nflo; ++w)
          v += ppMultiWLLocExtinctionMat[u][w] * ppppAMCDLammFitDataFlo[w][m][f][i];
        b[i] = static_cast<float>(v);
      }
    }
  }
  if (bUseNormalEqProgressBar && hdcnormEQ) CLDrawProgressText(hdcnormEQ, 10, 50, "calculating normal equations");
  // Comes last because the equations are products of the finished bases; the early returns above
  // leave the old ones in place.
  MCDBuildNormalEquations();
}
