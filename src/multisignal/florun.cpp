// The fluorescence-detected multi-component run: one set per active velocity experiment, whose
// signals are the active fluorophores; the experiment's own normal equations are the set's
// global problem, solved non-negatively with the constraint and regularisation of the
// multi-signal sets, or, in simulation mode, the bases make synthetic scans.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datafiles/xladat.h"
#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/gausdev.h"
#include "kit/numberprompt.h"
#include "kit/winutil.h"
#include "multisignal/flostate.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "platform/sys/filefailure.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// Fits or simulates fluorescence-detected scans with one set per active velocity experiment.
// MakeFloSets checks the model and rebuilds the sets, and RunFloMultiContiDisc then runs each in
// turn. Within a run, the experiment first prepares its bases and normal equations, the set copies
// these into its global matrix, and SolveGlobalProblem turns them into a solution that
// FloWriteResults spreads over the result tables and hands back to the experiment. Each step reads
// what the one before left in the set or the experiment, so the order is fixed. BKBINTERRUPT is
// the shared stop flag, looked at between the steps.
struct ProgressContext {
  // Restored by the destructor, so the early returns of a run don't leave hdcnormEQ pointing at
  // that run's window.
  ZEZIWindow* previous;
  explicit ProgressContext(ZEZIWindow* w) : previous(hdcnormEQ) { hdcnormEQ = w; }
  ~ProgressContext() { hdcnormEQ = previous; }
};

float lastSimConc[MAXMIXCONTIDISC + 1] = {};  // the previous answers of the simulation prompts

}  // namespace

// Takes over the experiment's normal equations as the whole global problem. Everything is zeroed
// first, so an experiment without a matrix, or with one smaller than n, gives a zero problem
// instead of the numbers of an earlier run.
void CmwlXSet::MakeGlobalMultiWLMatrixFlo() {
  const int n = nMultiWLlistalloc;
  CExperiment* e = ppmwlX[1];
  MultiWLGlobSumSquareData = 0;
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobInhomo[u] = 0;
    for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrix[u][v] = 0;
  }
  if (e && e->MCDppNormalEquationsMatrix && e->MCDNormalEquationnmws >= n) {
    for (int u = 1; u <= n; ++u) {
      pMultiWLGlobInhomo[u] = e->MCDpNormalEquationsInhomo[u];
      for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrix[u][v] = e->MCDppNormalEquationsMatrix[u][v];
    }
    MultiWLGlobSumSquareData = e->MCDNormalEquationSumSquareData;
  }
  // The SOSQ copies are taken here, before SolveGlobalProblem runs its constraint and
  // regularisation steps, so they hold the plain data terms.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobInhomoSOSQ[u] = pMultiWLGlobInhomo[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobMatrixSOSQ[u][v] = ppMultiWLGlobMatrix[u][v];
  }
}

// Fills the targets, their scaling and the weights of the total concentration constraint. The
// weights are the experiment's count matrix transposed, so that matrix has to be made first;
// without it, or with the constraint off, the method returns false and changes nothing.
bool CmwlXSet::MakeTotalConcContributionsWeightsFlo() {
  CExperiment* e = ppmwlX[1];
  if (!bWithMultWLTotalConcReg || ppdMultiWLTotalConcsCountWeights.size() < NMAXWL || !e ||
      !e->ppMultiWLLocExtinctionMat)
    return false;
  const double target[] = {0, dMultiWLTotalConc1, dMultiWLTotalConc2, dMultiWLTotalConc3};
  // Targets are brought to the units of the unknowns; FloWriteResults goes the other way and
  // divides the solution by ExtScale.
  for (int c = 1; c <= 3; ++c) pMultiWLTotalConcVec[c] = ExtScale * target[c];
  // Relative weighting divides by the target, so a zero target for a fluorophore in use switches
  // it off for the whole constraint.
  if (pMultiWLTotalConcVec[1] == 0 || (NMULTIWLVEL >= 2 && pMultiWLTotalConcVec[2] == 0) ||
      (NMULTIWLVEL >= 3 && pMultiWLTotalConcVec[3] == 0))
    bTotalConcConstraintRelative = false;
  // With relative weighting a target of 4 gets the factor 0.25. Entries above NMULTIWLVEL keep 1,
  // which also avoids dividing by their possibly zero targets.
  for (int c = 1; c <= 3; ++c)
    pMultiWLTotalConcVecGamma[c] =
        bTotalConcConstraintRelative && c <= NMULTIWLVEL ? 1.0 / pMultiWLTotalConcVec[c] : 1.0;
  const int n = nMultiWLlistalloc;
  // The rows beyond the fluorophores in use, and unknowns beyond the experiment's matrix, are set
  // to 0 so that no weight of an earlier model survives.
  for (int c = 1; c <= NMAXWL; ++c)
    for (int u = 1; u <= n; ++u)
      ppdMultiWLTotalConcsCountWeights[c][u] =
          c <= NMULTIWLVEL && c <= e->nmultiwl && u <= e->nMultiWLAlloc ? e->ppMultiWLLocExtinctionMat[u][c] : 0.0;
  return true;
}

// The non-negative solution of the set's global problem with the constraint and the
// regularisation (multi-signal and fluorescence sets); false (solution 0) when a solve fails.
bool CmwlXSet::SolveGlobalProblem() {
  const int n = nMultiWLlistalloc;
  // The solver works on this copy, and the global matrix keeps the data terms for the later steps.
  for (int u = 1; u <= n; ++u) {
    pMultiWLGlobAlphaRegInhomo[u] = pMultiWLGlobInhomo[u];
    for (int v = 1; v <= n; ++v) ppMultiWLGlobAlphaRegMatrix[u][v] = ppMultiWLGlobMatrix[u][v];
  }
  // A first solution without constraint or prior; its sum of squares is recorded in
  // MultiWLCurrentSOSQ before the later steps begin.
  if (!SolveRegularized()) return false;
  MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
  if (bWithMultWLTotalConcReg) {
    AddTotalConcConstraintsToGlobalMultiWLMatrix(dMultiWLTotalConcRegAlpha);
    // The search for the constraint's strength is left out while an outer optimisation runs
    // (bInMCDOpt); the strength then stays as given.
    if ((bAutoAdjustWLTotalConcRegAlpha || bAutoAdjustWLTotalConcTolerance) && !bInMCDOpt) {
      dMultiWLTotalConcRegAlpha = -1;
      AutoAdjustWLTotalConcRegularization();
    }
  } else {
    AddTotalConcConstraintsToGlobalMultiWLMatrix(-1);
  }
  // After an interrupt the prior and regularisation are skipped, yet the result is still true. A
  // caller that must tell a full solution from a broken-off one has to look at BKBINTERRUPT, as
  // RunFloMCMCXSet does.
  if (!BKBINTERRUPT) {
    MWLMakePriorProb();
    MWLMapPrior(Cont1Indx, Cont2Indx, Cont3Indx);
    // Tikhonov regularisation is used only where there is at least one segment with grid points
    // and no outer optimisation is running. Otherwise the problem is solved once more with a
    // regularisation argument of 0.
    const bool segments = nMCDspecies1 > 0 || nMCDspecies2 > 0 || nMCDspecies3 > 0;
    if (MCDWithTikhReg && !bInMCDOpt && segments) {
      MultiWLContiRegularization();
    } else {
      MultiWLMakeRegularizedNormalMatrix_MC(0);
      if (!SolveRegularized()) return false;
      MultiWLCurrentSOSQ = MultiWLCalculateSOSQ();
    }
  }
  return true;
}

// Builds synthetic scans as the sum of concentration times basis over the active discrete species,
// adds Gaussian noise and saves one file per scan. The experiment's own data array is overwritten,
// even when saving is cancelled or refused.
void CmwlXSet::SimulateFloData(ZEZIWindow* pWind) {
  CExperiment* e = ppmwlX[1];
  const int n = nMultiWLlistalloc;
  for (int u = 1; u <= n; ++u) MultiWLpNormalEquationsSolution[u] = 0;
  for (int f = 1; f <= e->NFILES; ++f)
    for (int i = 1; i <= e->nCommonGrid; ++i) e->ppACommonGridAbs[f][i] = 0;
  // FloUnknownOrder puts the active discrete species first, so r is both the species' number in
  // the prompt and its index among the unknowns. Unknowns of segments keep concentration 0.
  for (int r = 1; r <= MCDnactivedisc && r <= n; ++r) {
    char prompt[40];
    std::snprintf(prompt, sizeof prompt, "conc #%d:", r);
    float c = lastSimConc[r];
    if (AskNumber(NumberPrompt::Concentration, &c, lastSimConc[r], true, prompt, "SIMULATE"))
      lastSimConc[r] = c;
    // Read back from the remembered value, so a cancelled prompt means the previous answer and not
    // zero.
    c = lastSimConc[r];
    MultiWLpNormalEquationsSolution[r] = c;
    for (int f = 1; f <= e->NFILES; ++f)
      for (int i = 1; i <= e->nCommonGrid; ++i)
        e->ppACommonGridAbs[f][i] += c * e->pppAMCDLammFitData[r][f][i];
  }
  // Cancelling gives the default noise of 2; an entered 0 leaves the scans free of noise.
  float noise = 2;
  if (!AskNumber(NumberPrompt::NoiseLevel, &noise, 2, true, "noise", "SIMULATE")) noise = 2;
  if (noise > 0)
    for (int f = 1; f <= e->NFILES; ++f)
      for (int i = 1; i <= e->nCommonGrid; ++i) e->ppACommonGridAbs[f][i] += gausdev(noise);
  // Scans the reader would refuse are not written: counts beyond what a fluorescence scan holds.
  double largest = 0;
  for (int f = 1; f <= e->NFILES; ++f) largest = std::max(largest, LargestScanSignal(e->ppACommonGridAbs[f], e->nCommonGrid));
  if (const std::string why = UnwritableScanSignal(largest, 'F', "the concentrations or the noise"); !why.empty()) {
    ErrorMessage(why.c_str(), 0);
    return;
  }
  char path[1024] = "";
  if (!pWind || !pWind->GetASavePath(path, sizeof path, "save generated data in", nullptr)) return;
  // Only the folder of the chosen path is used: "/data/sim/x" gives "/data/sim/", and the scans
  // become 00001.F00, 00002.F00 and so on. A path without a separator gives an empty folder, hence
  // relative names.
  std::string folder(path);
  const size_t cut = folder.find_last_of("/\\");
  folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
  for (int a = 1; a <= e->NFILES; ++a) {
    char name[1200];
    std::snprintf(name, sizeof name, "%s%05d.F00", folder.c_str(), a);
    // A copy of the header belonging to the real scan, so changing the scan type leaves the
    // experiment's own header alone.
    XLAPARAMETER header = e->pAllParams ? e->pAllParams[a] : XLAPARAMETER{};
    header.ScanType = 'F';
    // The first scan that can't be written ends the loop; those written before it stay on disk.
    if (!SaveCurveInVUZFormat(name, e->nCommonGrid, e->pCommonDataGrid, e->ppACommonGridAbs[a], nullptr,
                              nullptr, false, &header)) {
      char text[1300];
      std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", name);
      ErrorMessage(plat::FileFailureText(text, name, plat::FileAccess::Write).c_str(), 0);
      return;
    }
  }
}

// Runs one set from allocation to results. A failed allocation, Lamm solution or solve returns
// before FloWriteResults, so the result tables are not rewritten.
void CmwlXSet::RunFloMCMCXSet(ZEZIWindow* pWind) {
  bFlo = true;
  AllocateMultiWLGlobalData();
  ProgressContext progress(pWind);
  BKBINTERRUPT = false;
  CExperiment* e = ppmwlX[1];
  if (!e) return;
  if (!e->AllocateLocalFloLammAndNormalEqs()) {
    ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans", 0);
    return;
  }
  e->PrepareMultiWLContiDiscLocalFlo(pWind);
  if (bSimForDistributionError) return;
  TotalConcConstraintChecks(true);
  MakeGlobalMultiWLMatrixFlo();
  // Simulation needs the bases but no solution, so it branches off before the solve.
  if (bMonoChromSimulationMode && !BKBINTERRUPT) {
    SimulateFloData(pWind);
    return;
  }
  if (!BKBINTERRUPT && !SolveGlobalProblem()) return;
  // The progress window is given back before the message box and the result step; the destructor
  // then merely repeats the assignment.
  hdcnormEQ = progress.previous;
  if (BKBINTERRUPT) {
    plat::MessageBox("user interrupt", "ERROR", plat::MB_OK, false);
    return;
  }
  FloWriteResults();
}

// Spreads the solution vector over the set's tables and then the experiment's. Monte Carlo
// iterations pass through here too, so it must depend on nothing but the current solution, lists
// and settings.
void CmwlXSet::FloWriteResults() {
  CExperiment* e = ppmwlX[1];
  const int n = nMultiWLlistalloc;
  const double a = ExtScale != 0 ? 1.0 / ExtScale : 0.0;
  const double* x = MultiWLpNormalEquationsSolution.data();
  for (int r = 1; r <= MultiWLndiscalloc && r <= n; ++r) MultiWLDiscConcs[r] = static_cast<float>(a * x[r]);
  float** rows[] = {nullptr, MultiWLCont1Concs, MultiWLCont2Concs, MultiWLCont3Concs};
  const int npts[] = {0, MultiWLncont1alloc, MultiWLncont2alloc, MultiWLncont3alloc};
  // All NMAXWL rows are cleared, as ranks without a component in this model would otherwise keep
  // old values.
  for (int k = 1; k <= 3; ++k)
    for (int y = 1; y <= NMAXWL; ++y)
      for (int i = 1; i <= npts[k]; ++i) rows[k][y][i] = 0;
  std::vector<FloUnknown> order(n + 1);
  FloUnknownOrder(order.data(), n);
  // Discrete species have segment 0 and were written above. The others land at
  // [segment][rank][point].
  for (int u = 1; u <= n; ++u)
    if (order[u].seg > 0 && order[u].point <= npts[order[u].seg])
      rows[order[u].seg][order[u].rank][order[u].point] = static_cast<float>(a * x[u]);
  if (bWithMultWLTotalConcReg) ReportChromophoreTotalConc();
  if (MCDbNormalize) MultiWLContiNormalization();
  if (!e) return;
  for (int r = 1; r <= MultiWLndiscalloc && r <= e->allocflodisc; ++r)
    e->FloLocMultiWLDiscConcs[r] = MultiWLDiscConcs[r];
  float** conc[] = {nullptr, e->FloLocMultiWLCont1Concs, e->FloLocMultiWLCont2Concs, e->FloLocMultiWLCont3Concs};
  float** prior[] = {nullptr, e->FloLocMultiWLPrior1, e->FloLocMultiWLPrior2, e->FloLocMultiWLPrior3};
  bool* with[] = {nullptr, e->FlobWithLocMultiWLPrior1, e->FlobWithLocMultiWLPrior2, e->FlobWithLocMultiWLPrior3};
  const int alloc[] = {0, e->allocflo1, e->allocflo2, e->allocflo3};
  const int ncomp[] = {0, NMWLCONT1, NMWLCONT2, NMWLCONT3};
  const int* indx[] = {nullptr, Cont1Indx, Cont2Indx, Cont3Indx};
  // Concentration rows go by rank, prior rows by component number. With components 1 and 3 on,
  // rank 2 fills concentration row 2 but prior row 3. A segment for which the experiment has no
  // table is skipped, and a missing mapped prior is written as 1.
  for (int k = 1; k <= 3; ++k) {
    if (!conc[k]) continue;
    const int m = alloc[k] < npts[k] ? alloc[k] : npts[k];
    for (int y = 1; y <= ncomp[k] && y <= NMULTIWLVEL; ++y) {
      for (int i = 1; i <= m; ++i) conc[k][y][i] = rows[k][y][i];
      const int c = indx[k][y];
      if (c < 1 || c > NMAXWL) continue;
      const double* mapped = MWLMappedPrior(k, y);
      for (int i = 1; i <= m; ++i) prior[k][c][i] = mapped ? static_cast<float>(mapped[i]) : 1.0f;
      with[k][c] = MWLMappedPriorOn(k, y);
    }
  }
  // The fit is calculated from the unscaled solution, because the bases belong to the unknowns
  // before the division by ExtScale.
  if (e->MCDpNormalEquationsSolution && e->MCDNormalEquationnmws >= n) {
    for (int u = 1; u <= n; ++u) e->MCDpNormalEquationsSolution[u] = x[u];
    e->MCDCalculateppAFit();
  }
}

// Checks the model, then replaces the sets. The refusals come before the deletion, so a refused
// run leaves the earlier sets in place.
bool MakeFloSets(ZEZIWindow* pWind, bool monteCarlo) {
  bExtInChromophoreMultiples = true;
  MakeFloMCDLists();
  int n = GetNWLsFlo();
  if (n < 0) {
    RefuseMultiSignalRun("this flo monochrome multi-component model is implemented only for velocity experiments");
    return false;
  }
  // The fluorophore count differs from the one the parameters were entered for, so they are asked
  // for again. The dialog can alter species and components, which is why the lists and counts are
  // made a second time.
  if (n != nMultiWLParametersEntered) {
    plat::MessageBox("flo monochrome multi-wavelength mode has changed", "ATTENTION", plat::MB_OK);
    if (pWind) pWind->GetMonoChromFloMultiContiDiscParameters();
    MakeFloMCDLists();
    n = GetNWLsFlo();
    if (n < 0) {
      bEvaluationRefused = true;
      return false;
    }
    if (RefuseModeNotEntered(n)) return false;
  }
  if (gNSETS > 1 && bWithMultWLTotalConcReg) {
    RefuseMultiSignalRun("total concentration constraint only possible for single flo monochrome data set");
    return false;
  }
  // Each active velocity experiment needs a set of its own: the others would keep stale fits.
  if (RefuseTooManySets()) return false;
  if (monteCarlo && gNSETS > 1) {
    RefuseMultiSignalRun("Monte Carlo analysis only possible for single flo monochrome data set");
    return false;
  }
  if (!pMCDPlot || !ppmwlXSets) return false;
  const bool segments = nMCDspecies1 > 0 || nMCDspecies2 > 0 || nMCDspecies3 > 0;
  // One legend line per experiment and fluorophore: 2 experiments with 3 fluorophores give 6. A
  // model of discrete species alone has none.
  pMCDPlot->nLineLegend = segments ? gNSETS * n : 0;
  // Sets of an earlier run may refer to experiments that are gone: every slot is emptied, and
  // only active velocity experiments get a set.
  for (int s = 1; s <= iMaxmwlXSets; ++s) {
    delete ppmwlXSets[s];
    ppmwlXSets[s] = nullptr;
  }
  CmwlXSet::SetMWLMode(gNMULTIWLVEL, gNMULTIWLCONT1, gNMULTIWLCONT2, gNMULTIWLCONT3);
  CmwlXSet::SetNSpec();
  // Kept across the sets, so each search goes on behind the experiment found last: with active
  // velocity experiments 2 and 5, set 1 gets 2 and set 2 gets 5.
  int x = 0;
  for (int s = 1; s <= gNSETS && s <= iMaxmwlXSets; ++s) {
    CExperiment* e = nullptr;
    while (!e && ppAllExperiments && ++x <= iMaxExp) {
      CExperiment* c = ppAllExperiments[x];
      if (c && c->bIsActive && c->ExperimentType == SEDVELOCITY) e = c;
    }
    if (!e) break;
    ppmwlXSets[s] = new CmwlXSet;
    ppmwlXSets[s]->setnb = s;
    ppmwlXSets[s]->ExtScale = 1.0;
    ppmwlXSets[s]->bFlo = true;
    ppmwlXSets[s]->AssignExperiment(1, e);
  }
  return true;
}

// Runs the sets one after the other; an interrupt leaves the later ones without results.
void RunFloMultiContiDisc(ZEZIWindow* pWind) {
  if (!MakeFloSets(pWind, false)) return;
  for (int s = 1; s <= iMaxmwlXSets; ++s) {
    if (!ppmwlXSets[s]) continue;
    ppmwlXSets[s]->RunFloMCMCXSet(pWind);
    if (BKBINTERRUPT) break;
  }
  // Set 1 is enough, since MakeFloSets refuses the constraint when there is more than one
  // experiment.
  if (bWithMultWLTotalConcReg && ppmwlXSets[1]) {
    fFoundWLTotoalConc1 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc1);
    fFoundWLTotoalConc2 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc2);
    fFoundWLTotoalConc3 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc3);
  }
  for (int k = 1; ppAllExperiments && k <= iMaxExp; ++k)
    if (ppAllExperiments[k] && ppAllExperiments[k]->bIsActive) ppAllExperiments[k]->bPaintFit = true;
}
