// Monte Carlo of the fluorescence decomposition, per experiment: set-up from the real data, the
// right-hand side of the normal equations for each new synthetic data set (the bases and the
// matrix stay; the products are dealt over worker threads by unknown), and the clean-up.
#include "distributions/distributionruns.h"
#include "distributions/kernelstate.h"
#include "distributions/mixcontidisc.h"
#include "distributions/normaleqcore.h"
#include "experiments/xperimnt.h"
#include "fitting/newoptimize.h"
#include "kit/winutil.h"
#include "multisignal/mwlstate.h"
#include "shell/settings.h"

bool CExperiment::MonteCarloSetupMultiWLContiDiscLocalFlo(ZEZIWindow* pTWindow) {
  bUseMonteCarloResiduals = true;
  if (!AllocateMonteCarloData()) return false;
  JUMPOUT = false;
  PrepareMultiWLContiDiscLocalFlo(pTWindow);
  if (bSimForDistributionError) {
    if (bInMCDOpt) BKBINTERRUPT = JUMPOUT = true;
    return false;
  }
  if (!bInMCDOpt) BKBINTERRUPT = false;
  return true;
}

bool CExperiment::MonteCarloIterationMultiWLContiDiscLocalFlo() {
  iMCreso = nMCDlist;
  double sum = 0;
  for (int f = 1; f <= NFILES; ++f)
    for (int i = iCommonGridLeftLimIndVEC[f]; i <= iCommonGridRightLimIndVEC[f]; ++i) sum += ppACommonGridAbs[f][i];
  MCDNormalEquationSumData = sum;
  const int N = bWITHMULTITHREAD ? (iNUMBEROFTHREADS < 1 ? 1 : iNUMBEROFTHREADS) : 1;
  NEKind kind = NEKind::Plain;
  switch (MCDVariantOf(*this)) {
    case MCDNoiseVariant::TIRI: kind = NEKind::TIRI; break;
    case MCDNoiseVariant::TI: kind = bPartialBoundaryFit ? NEKind::PBTI : NEKind::TI; break;
    case MCDNoiseVariant::RI: kind = NEKind::RI; break;
    case MCDNoiseVariant::Baseline: kind = NEKind::Baseline; break;
    case MCDNoiseVariant::Plain: kind = NEKind::Plain; break;
  }
  NormalEqFamily fam = HybridNormalEqFamily(*this);
  if (kind == NEKind::PBTI) fam.weight = 1.0;
  RightHandSideForNewData(*this, fam, kind, N);
  return true;
}

void CExperiment::MonteCarloCleanupMultiWLContiDiscLocalFlo() {
  FreeMonteCarloData(true);
  // The right-hand side still belongs to the last synthetic data: make it from the measured
  // data again, so that the next run solves the real problem.
  if (MCDpNormalEquationsInhomo && pppAMCDLammFitData && nMCDlist > 0) MonteCarloIterationMultiWLContiDiscLocalFlo();
}

bool CmwlXSet::MonteCarloPrepareFloMCMCXSet(ZEZIWindow* pWind) {
  bFlo = true;
  AllocateMultiWLGlobalData();
  BKBINTERRUPT = false;
  CExperiment* e = ppmwlX[1];
  if (!e) return false;
  if (!e->AllocateLocalFloLammAndNormalEqs()) {
    ErrorMessage("could not allocate normal equation arrays, increase memory or take fewer scans", 0);
    return false;
  }
  // Without its bases (a failed Lamm solution) the iterations would solve nothing real.
  if (!e->MonteCarloSetupMultiWLContiDiscLocalFlo(pWind)) {
    e->FreeMonteCarloData(true);
    return false;
  }
  TotalConcConstraintChecks(true);
  return true;
}

bool CmwlXSet::MonteCarloSolveMeasuredFloMCMCXSet() {
  MakeGlobalMultiWLMatrixFlo();
  return SolveGlobalProblem();
}

bool CmwlXSet::MonteCarloRunIterationFloMCMCXSet() {
  CExperiment* e = ppmwlX[1];
  if (!e) return false;
  e->MakeMonteCarloData(true);
  e->MonteCarloIterationMultiWLContiDiscLocalFlo();
  MakeGlobalMultiWLMatrixFlo();
  if (!SolveGlobalProblem()) return false;
  return MonteCarloCopyResultsOverFloMCMCXSet(nMultiWLlist, MultiWLpNormalEquationsSolution.data());
}

bool CmwlXSet::MonteCarloCopyResultsOverFloMCMCXSet(int n, const double* solution) {
  if (n != nMultiWLlist || n > nMultiWLlistalloc || !solution) return false;
  if (solution != MultiWLpNormalEquationsSolution.data())
    for (int u = 1; u <= n; ++u) MultiWLpNormalEquationsSolution[u] = solution[u];
  FloWriteResults();
  return true;
}

void CmwlXSet::MonteCarloCleanupFloMCMCXSet() {
  if (ppmwlX[1]) ppmwlX[1]->MonteCarloCleanupMultiWLContiDiscLocalFlo();
}
