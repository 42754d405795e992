// The multi-signal decomposition run: makes the sets from the links, prepares every experiment
// of each set, builds and solves the set's global problem (optionally constrained and
// regularised) and writes the result back into the set and its experiments.
#include <cstdio>

#include "distributions/distribstate.h"
#include "distributions/distributionruns.h"
#include "distributions/mixcontidisc.h"
#include "distributions/prior.h"
#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "kit/cwinplot.h"
#include "kit/winutil.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/multisignalstate.h"
#include "multisignal/mwlstate.h"
#include "platform/ui/ui.h"
#include "shell/zeziwindow.h"

namespace {

// Holds the main window as the progress context for the time of one set's run.
struct ProgressContext {
  // The value found at construction is kept here so that runs can nest: the destructor puts it
  // back on every way out of the set's run, including the early return after a failed solve.
  ZEZIWindow* previous;
  explicit ProgressContext(ZEZIWindow* w) : previous(hdcnormEQ) { hdcnormEQ = w; }
  ~ProgressContext() { hdcnormEQ = previous; }
};

// Gives the address of the pointer member, not the pointer, so the caller can test whether that
// experiment's row was allocated. Any seg other than 1 or 2 means the third segment.
float** LocalContRow(CExperiment& e, int seg) {
  return seg == 1 ? &e.LocMultiWLCont1Concs : seg == 2 ? &e.LocMultiWLCont2Concs : &e.LocMultiWLCont3Concs;
}

}  // namespace

// Runs one set from storage to written results. SetMWLMode and SetNSpec must have been called
// before, because the allocation takes its size from the static nMultiWLlist, and the signal slots
// 1 to NMULTIWLVEL must be filled, because they are used here without a null check.
void CmwlXSet::RunMultiWLXSet(ZEZIWindow* pWind) {
  AllocateMultiWLGlobalData();
  const int n = nMultiWLlistalloc;
  ProgressContext progress(pWind);
  for (int w = 1; w <= NMULTIWLVEL; ++w) {
    CExperiment* e = ppmwlX[w];
    e->PrepareMultiWLContiDiscLocal(pWind);
    // An interrupt leaves the loop with the remaining experiments unprepared, so the check after
    // the loop ends the run before a global matrix is built from incomplete local ones.
    if (BKBINTERRUPT) break;
    e->AllocateMultiWLLocMatrices(n, NMULTIWLVEL, NMWLCONT1, NMWLCONT2, NMWLCONT3);
    e->MakeLocalExtinctionMatrix(w, ExtScale);
  }
  if (BKBINTERRUPT) {
    // The context is put back before the message box opens; the destructor later writes the same
    // value again, which changes nothing.
    hdcnormEQ = progress.previous;
    plat::MessageBox("user interrupt", "ERROR", plat::MB_OK, false);
    return;
  }
  TotalConcConstraintChecks(false);
  MakeGlobalMultiWLMatrix();
  // A failed solve skips WriteResults, so no experiment receives values from it.
  if (!SolveGlobalProblem()) return;
  hdcnormEQ = progress.previous;
  if (BKBINTERRUPT) {
    plat::MessageBox("user interrupt", "ERROR", plat::MB_OK, false);
    return;
  }
  WriteResults();
}

// Decides whether the total concentration constraint can stay on for this run. It needs
// extinctions given as chromophore multiples, and the weights must be computable; flo selects
// which of the two weight routines is tried. On failure the global switch itself is cleared, so
// later sets and runs go on without the constraint.
void CmwlXSet::TotalConcConstraintChecks(bool flo) {
  if (!bWithMultWLTotalConcReg) return;
  if (!bExtInChromMultiplesDisc[1] && !bExtInChromophoreMultiples) {
    bWithMultWLTotalConcReg = false;
    plat::MessageBox("switching Total Conc constraints off (needs species chromophores in multiples of ext coeffs)",
                     "ERROR", plat::MB_OK);
  } else if (!(flo ? MakeTotalConcContributionsWeightsFlo() : MakeTotalConcContributionsWeights())) {
    bWithMultWLTotalConcReg = false;
    plat::MessageBox("switching Total Conc constraints off", "ERROR", plat::MB_OK);
  }
  // Reached with the switch still on only if the weights were made. This is a notice: no setting
  // is changed.
  if (bWithMultWLTotalConcReg && MCDWithTikhReg && !bAutoAdjustWLTotalConcTolerance)
    plat::MessageBox("chisquare adjustment of both Tikhonov and MC regularization problematic, using MC then Tikh",
                     "ERROR", plat::MB_OK);
}

// Turns the solution vector into concentrations, hands them to the experiments and then rebuilds
// each signal's basis amplitudes. The unknowns are read in the order of MWLUnknownOrder, which
// must match the order used to build the global matrix.
void CmwlXSet::WriteResults() {
  const int n = nMultiWLlistalloc;
  // Concentrations are the unknowns divided by ExtScale: with a scale of 2, an unknown of 0.6
  // becomes 0.3. A scale of 0 gives concentrations of 0 instead of a division by zero.
  const double a = ExtScale != 0 ? 1.0 / ExtScale : 0.0;
  const double* x = MultiWLpNormalEquationsSolution.data();
  const std::vector<MWLUnknown> order = MWLUnknownOrder();
  for (int r = 1; r <= MultiWLndiscalloc; ++r) MultiWLDiscConcs[r] = static_cast<float>(a * x[r]);
  // Entry 0 is a filler, so that k is the segment number, as in MWLUnknown::seg.
  float** rows[] = {nullptr, MultiWLCont1Concs, MultiWLCont2Concs, MultiWLCont3Concs};
  const int npts[] = {0, MultiWLncont1alloc, MultiWLncont2alloc, MultiWLncont3alloc};
  // All NMAXWL rows are cleared, not just those with unknowns, so a component that is switched off
  // reads as zero.
  for (int k = 1; k <= 3; ++k)
    for (int w = 1; w <= NMAXWL; ++w)
      for (int c = 1; c <= npts[k]; ++c) rows[k][w][c] = 0;
  // The discrete species hold the first MCDnactivedisc places and were copied above, so the
  // segments start right after them.
  for (int u = MCDnactivedisc + 1; u <= n && u < static_cast<int>(order.size()); ++u) {
    const MWLUnknown& q = order[u];
    rows[q.seg][q.rank][q.point] = static_cast<float>(a * x[u]);
  }
  if (bWithMultWLTotalConcReg) ReportChromophoreTotalConc();
  if (MCDbNormalize) MultiWLContiNormalization();

  // Rows are stored by rank, and the index tables give the signal whose experiment shows them.
  // With components 2 and 3 switched on, Cont1Indx is 2, 3, 1: row 1 goes to the experiment of
  // signal 2, row 2 to signal 3, and the zero row 3 to signal 1.
  const int* indx[] = {nullptr, Cont1Indx, Cont2Indx, Cont3Indx};
  for (int w = 1; w <= NMULTIWLVEL; ++w) {
    CExperiment* e = ppmwlX[w];
    for (int r = 1; r <= MultiWLndiscalloc && r <= e->allocdisc; ++r)
      e->LocMultiWLDiscConcs[r] = MultiWLDiscConcs[r];
    for (int k = 1; k <= 3; ++k) {
      const int slot = indx[k][w];
      CExperiment* t = slot >= 1 && slot <= NMULTIWLVEL ? ppmwlX[slot] : nullptr;
      if (!t) continue;
      const int m = k == 1 ? t->alloccont1 : k == 2 ? t->alloccont2 : t->alloccont3;
      float* conc = *LocalContRow(*t, k);
      float* pr = k == 1 ? t->LocMultiWLPrior1 : k == 2 ? t->LocMultiWLPrior2 : t->LocMultiWLPrior3;
      const double* mapped = MWLMappedPrior(k, w);
      // Bounded by both the experiment's allocation and the set's, which are made separately. A
      // component without a mapped prior gets a flat prior of 1.
      for (int c = 1; c <= m && c <= npts[k]; ++c) {
        if (conc) conc[c] = rows[k][w][c];
        if (pr) pr[c] = mapped ? static_cast<float>(mapped[c]) : 1.0f;
      }
      bool& with = k == 1 ? t->bWithLocMultiWLPrior1 : k == 2 ? t->bWithLocMultiWLPrior2 : t->bWithLocMultiWLPrior3;
      with = MWLMappedPriorOn(k, w);
    }
  }
  // Each signal's basis amplitudes: Σ over the unknowns of a basis entry of h_i(u) x_u.
  for (int i = 1; i <= NMULTIWLVEL; ++i) {
    CExperiment* e = ppmwlX[i];
    if (!e->MCDpNormalEquationsSolution || !e->pMultiWLLocExtinctionInh) continue;
    // Several unknowns can share one basis entry L, one for each component of a segment, so the
    // sums start from zero. Two components with h 0.5 and 1 and unknowns 2 and 3 add up to 4. The
    // raw x is used here, without the factor a of the concentrations.
    for (int L = 1; L <= nMCDlist; ++L) e->MCDpNormalEquationsSolution[L] = 0;
    for (int u = 1; u <= n && u < static_cast<int>(order.size()); ++u)
      e->MCDpNormalEquationsSolution[order[u].L] += e->pMultiWLLocExtinctionInh[u] * x[u];
    // Must follow the complete sum, since the fit is calculated from these amplitudes.
    e->MCDCalculateppAFit();
  }
}

bool RefuseTooManySets() {
  // Exactly iMaxmwlXSets sets are still accepted, as the slots run from 1 to that number.
  if (gNSETS <= iMaxmwlXSets) return false;
  char text[160];
  std::snprintf(text, sizeof text, "%d multi-wavelength sets: at most %d sets can be analysed", gNSETS,
                iMaxmwlXSets);
  RefuseMultiSignalRun(text);
  return true;
}

// RunMultiWLContiDisc returns nothing, so besides the message the flag is what tells a refused
// evaluation from a finished one.
void RefuseMultiSignalRun(const char* text) {
  plat::MessageBox(text, "ATTENTION", plat::MB_OK);
  bEvaluationRefused = true;
}

bool RefuseModeNotEntered(int signals) {
  if (signals == nMultiWLParametersEntered) return false;
  RefuseMultiSignalRun("the multi-wavelength parameters were not entered for the changed number of signals (the "
                       "dialog was cancelled): the run is refused");
  return true;
}

// Refusals come first, while the sets of the previous run still stand; then the sets are made
// anew, filled with the active experiments and run one after another. MakeRealWLExt precedes
// MakeMultiWLactivediscE because the latter copies rows of the real extinction table.
void RunMultiWLContiDisc(ZEZIWindow* pWind) {
  MakeRealWLExt();
  MakeMultiWLactivediscE();
  if (GetNWLs() < 0) {
    RefuseMultiSignalRun("multi-wavelength mode implemented only for 1, 2, or 3 velocity experiments");
    return;
  }
  // The sets and signals of the active experiments asked and not given (a Cancel, or answers
  // that leave a set without one of its signals): the run refuses, rather than going on without
  // them and asking again at every evaluation of a fit.
  if (!bNWLLINKSknown) {
    RefuseMultiSignalRun("the multi-wavelength sets and signals of the active experiments are not known (each set "
                         "needs one active experiment per signal): the run is refused");
    return;
  }
  // The dialog gets one chance to supply parameters for the new number of signals. If the numbers
  // still differ the run is refused; otherwise both extinction tables are rebuilt, since the
  // entries may have changed.
  if (gNMULTIWLVEL != nMultiWLParametersEntered) {
    plat::MessageBox("multi-wavelength mode has changed", "ATTENTION", plat::MB_OK);
    if (pWind) pWind->GetMultiWLContiDiscParameters();
    if (RefuseModeNotEntered(gNMULTIWLVEL)) return;
    MakeRealWLExt();
    MakeMultiWLactivediscE();
  }
  if (gNSETS > 1 && bWithMultWLTotalConcReg) {
    RefuseMultiSignalRun("total concentration constraint only possible for single multi-wavelength data set");
    return;
  }
  if (RefuseTooManySets()) return;
  // Without a segment or a discrete species there is nothing to decompose into (the bases
  // would be simulated from an empty list).
  if (nMCDlist < 1) {
    char why[200];
    RefuseMultiSignalRun(MCDSegmentSettingsValid(why, sizeof why)
                             ? "the multi-wavelength model has no species: enter a continuous segment or a discrete species"
                             : why);
    return;
  }
  if (!pMCDPlot || !ppmwlXSets) return;
  const bool segments = nMCDspecies1 > 0 || nMCDspecies2 > 0 || nMCDspecies3 > 0;
  pMCDPlot->nLineLegend = segments ? gNMULTIWLVEL * gNSETS : 0;
  GlobExtScale = 1.0;
  if (bExtInChromophoreMultiples) {
    double sum = 0;
    for (int w = 1; w <= gNMULTIWLVEL; ++w)
      for (int j = 1; j <= gNMULTIWLVEL; ++j) sum += MultiWLChromoExt[w][j];
    // The scale is the mean over the square table of chromophore extinctions: for two signals with
    // 1000, 500, 2000 and 2500 it is 6000 / 4 = 1500.
    GlobExtScale = sum / (gNMULTIWLVEL * gNMULTIWLVEL);
    // A scale of 0 (no chromophores entered) would make every weight infinite.
    if (GlobExtScale == 0) GlobExtScale = 1.0;
  }
  // Sets of an earlier run may refer to experiments that are gone: every slot is emptied.
  for (int s = 1; s <= iMaxmwlXSets; ++s) {
    delete ppmwlXSets[s];
    ppmwlXSets[s] = nullptr;
  }
  for (int s = 1; s <= gNSETS; ++s) {
    ppmwlXSets[s] = new CmwlXSet;
    ppmwlXSets[s]->setnb = s;
    ppmwlXSets[s]->ExtScale = GlobExtScale;
  }
  // The order matters: SetNSpec multiplies by the component counts that SetMWLMode stores, and
  // AssignExperiment checks the signal number against NMULTIWLVEL.
  CmwlXSet::SetMWLMode(gNMULTIWLVEL, gNMULTIWLCONT1, gNMULTIWLCONT2, gNMULTIWLCONT3);
  CmwlXSet::SetNSpec();
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x) {
    CExperiment* e = ppAllExperiments[x];
    if (!e || !e->bIsActive) continue;
    // Without link tables the set number is 0, which the next test rejects; the run then ends
    // before any set is solved.
    const int s = iLINKMWLSET ? iLINKMWLSET[x] : 0;
    if (s < 1 || s > gNSETS || !ppmwlXSets[s]) {
      plat::MessageBox("cannot assign experiment to CmwlXSet", "ERROR", plat::MB_OK);
      return;
    }
    ppmwlXSets[s]->AssignExperiment(iLINKMWLWL ? iLINKMWLWL[x] : 0, e);
  }
  bool complete = true;
  for (int s = 1; s <= gNSETS; ++s)
    if (!ppmwlXSets[s]->IsComplete()) complete = false;
  // This message does not stop the run: sets whose signal slots are all filled are still run
  // below.
  if (!complete) plat::MessageBox("CmwlXSets incomplete", "ERROR", plat::MB_OK);
  for (int s = 1; s <= gNSETS; ++s) {
    CmwlXSet* set = ppmwlXSets[s];
    // A set with an empty signal slot cannot be prepared; an inactive experiment can.
    bool filled = true;
    for (int w = 1; w <= CmwlXSet::NMULTIWLVEL; ++w)
      if (!set->ppmwlX[w]) filled = false;
    if (!filled) continue;
    set->RunMultiWLXSet(pWind);
    if (BKBINTERRUPT) break;
  }
  // Set 1 stands for the whole run, because the constraint was refused above for more than one
  // set. If the constraint was switched off during the run, the found totals keep their earlier
  // values.
  if (bWithMultWLTotalConcReg && ppmwlXSets[1]) {
    fFoundWLTotoalConc1 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc1);
    fFoundWLTotoalConc2 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc2);
    fFoundWLTotoalConc3 = static_cast<float>(ppmwlXSets[1]->dFoundTotalConc3);
  }
  for (int x = 1; ppAllExperiments && x <= iMaxExp; ++x)
    if (ppAllExperiments[x] && ppAllExperiments[x]->bIsActive) ppAllExperiments[x]->bPaintFit = true;
}
