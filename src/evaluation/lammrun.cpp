// The standard loading of a Lamm solution (and of the reacting-system solver) for one
// experiment, the error bookkeeping around a run and the report after it.
#include "datafiles/xladat.h"
#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/families.h"
#include "evaluation/physconstants.h"
#include "evaluation/reacting.h"
#include "experiments/xperimnt.h"
#include "fitting/fitstate.h"
#include "fitting/solvererrors.h"
#include "kinetics/sedkinetix.h"
#include "kit/sounds.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/paramsbranches.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
#include "platform/ui/ui.h"

bool bAccumulateSVData = false;

// A solver failure names the values of the model it ran with: a value typed (a huge mass, a
// steep self-association, a loading concentration of molar) makes a boundary no grid follows,
// and the grid alone says not which. The loading concentrations are those of the experiment run.
std::string WithModelValues(const CExperiment* x) {
  const std::string values = ModelValuesInWords();
  const std::string loading = x ? LoadingConcentrationsInWords(*x) : std::string();
  return (values.empty() ? std::string() : "\nwith the model's values " + values) +
         (loading.empty() ? std::string() : "\nand " + loading);
}

std::string ReactingFailureInWords(const std::string& failure, const CExperiment* x) {
  return CKXFailureNamesSetting(failure) ? failure : failure + WithModelValues(x);
}

void CExperiment::ResetCLammErrors() {
  BKBINTERRUPT = false;
  DiscretizationError = 0;
  TriDiagError = 0;
  SedReactRunError = SRRUN_OK;
}

bool CExperiment::TranslateCLammErrors(int LammEqError) {
  if (LammEqError <= 0) return false;
  if (LammEqError == 2) DiscretizationError = 1;
  if (LammEqError == 3) TriDiagError = 1;
  return true;
}

void CExperiment::SetCLammSimStandardParameters(double s, double d, double conc, int compo,
                                                CLammIdeal* pCLamm, ZEZIWindow* pTWindow,
                                                bool baccumudat) {
  pCLamm->CLSetSimParams(s, d, Meniscus, Bottom, conc, FitLeftLim, FitRightLim);

  const bool commonGrid = bAutoVaryConc || blocalFitRINoise || blocalFitTimeIndepNoise;
  if (bSimForDistribution) {
    float** out;
    if (bFloMultiContiDisc && !bMixContiDisc && !bGlobMixContiDisc && !bMultiWLContiDisc)
      out = ppppAMCDLammFitDataFlo ? ppppAMCDLammFitDataFlo[CurrentFloNumber][CurrentMNumber]
                                   : nullptr;
    else if (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc)
      out = pppAMCDLammFitData ? pppAMCDLammFitData[CurrentMNumber] : nullptr;
    else
      out = pppAContiLammFitData ? pppAContiLammFitData[CurrentMNumber] : nullptr;
    pCLamm->CLSetOutputParameters(pTWindow, pDataPlot, pAllParams, out, pCommonDataGrid,
                                  nCommonGrid, nullptr, nullptr, false, CTIMEORDER, NFILES, compo,
                                  bInOptimization, false, bCorrectAbsorbanceTimeRes,
                                  fAbsorbanceScanVelocity, bCorrectAbsorbanceRadialRes,
                                  fAbsorbanceScanRadialResolution, bIsAbsorbanceData);
  } else if (commonGrid) {
    pCLamm->CLSetOutputParameters(pTWindow, pDataPlot, pAllParams, pppACommonLammFitData[compo],
                                  pCommonDataGrid, nCommonGrid, nullptr, nullptr,
                                  bSimulationOutput, CTIMEORDER, NFILES, compo, bInOptimization,
                                  false, bCorrectAbsorbanceTimeRes, fAbsorbanceScanVelocity,
                                  bCorrectAbsorbanceRadialRes, fAbsorbanceScanRadialResolution,
                                  bIsAbsorbanceData);
    if (baccumudat) pCLamm->CLSetAddingMode(true);
  } else {
    pCLamm->CLSetOutputParameters(pTWindow, pDataPlot, pAllParams, ppAFit, nullptr, 0, ppRData,
                                  NDAT, bSimulationOutput, CTIMEORDER, NFILES, compo,
                                  bInOptimization, false, bCorrectAbsorbanceTimeRes,
                                  fAbsorbanceScanVelocity, bCorrectAbsorbanceRadialRes,
                                  fAbsorbanceScanRadialResolution, bIsAbsorbanceData);
  }

  // An s_grid set by hand (automatic s_grid off) runs as the automatic one: off the species' s
  // the moving hat's answer moves with the distance (a 5 S species whose scans reach the
  // pile-up at the bottom: -0.85 % at 2.5 S, +0.4 % at 5.1 S, +2.0 % from 10 S on). 0, a grid
  // that stands still, is refused before the run (LammSettingsFault).
  const bool autoGridSed = GridSedFollowsSpecies();
  pCLamm->CLSetLammDiscParams(
      nGridSizeLowerLimit, nGridSizeUpperLimit, fGridSizePPS, bContainsNoBackdiffusion,
      SettingsBackDiffusionLimit, bSettingsMayShutOffBackDiffusion, bOptimizeClaverieGrid,
      bAutoDynamicGridSize, 1.0f, bRampOmega, bFixedDt, TESTRUN, EquilibriumCond, GridSedCoeff,
      autoGridSed, false, bAutoSimMethod, MaxRelativeIncrease, MinRelativeIncrease,
      DesiredRelativeIncrease, UserRelativeIncrease, nDefaultGridSize, oldgridsize, bMovingGrid,
      bClaverieCN, depletionratio, RELCUTOFFLIM, bWithLowLimCutOffIfPossible, AdjustMixLinFactor,
      TimestepAdjustFactor, SCHANGEMETHOD, SCHANGEMETHODOPT);
  pCLamm->CLCalculateFF0(NORMALTEMPERATURECELSIUS, VBAR20, STANDARDDENSITY, STANDARDRELVISCOSITY);
  if (bIsAbsorbanceData && bCorrectAbsorbanceTimeRes && fAbsorbanceScanVelocity > 0 && ppRData)
    pCLamm->CLSetAbsOffsetTime(ppRData[1][1]);
}

void CExperiment::RunCLammSimStandard(double s, double d, double conc, int compo,
                                      CLammIdeal* pCLamm, ZEZIWindow* pTWindow) {
  SetCLammSimStandardParameters(s, d, conc, compo, pCLamm, pTWindow, bAccumulateSVData);
  ResetCLammErrors();
  TranslateCLammErrors(pCLamm->CLRunSedimentation());
  SimulationErrorCheck(pTWindow);
  if (bNegativeSedSignal && (bMixContiDisc || bGlobMixContiDisc || bMultiWLContiDisc) &&
      pppAMCDLammFitData && pppAMCDLammFitData[CurrentMNumber]) {
    float** k = pppAMCDLammFitData[CurrentMNumber];
    for (int f = 1; f <= NFILES; ++f)
      for (int r = 1; r <= nCommonGrid; ++r) k[f][r] = -k[f][r];
  }
}

void CExperiment::RunCKXLammSimStandard(double s, double Mb, int compo, CSedKinetix* pCKXLamm,
                                        ZEZIWindow* pTWindow) {
  bAccumulateSVData = false;
  LoadCKXStandard(this, s, Mb, compo, pCKXLamm, pTWindow);
  ResetCLammErrors();
  TranslateCLammErrors(pCKXLamm->CKXRunSedimentationReact());
  // A failure the solver put in words (its step held at the floor, a setting it refused) is
  // said in those words: inside a fit once, at the fit's end.
  if (DiscretizationError && !pCKXLamm->CKXFailure.empty()) {
    DiscretizationError = 0;
    const std::string failure = ReactingFailureInWords(pCKXLamm->CKXFailure, this);
    if (!RaiseSolverFailure(failure))
      plat::MessageBox(failure, "ERROR in simulation", plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
  ReportSimulationErrors(TriDiagError, DiscretizationError, this);
}

void LoadCKXStandard(CExperiment* x, double s, double Mb, int compo, CSedKinetix* pCKXLamm,
                     ZEZIWindow* pTWindow) {
  CExperiment& e = *x;
  pCKXLamm->CKXSetSimParams(s, Mb, e.Meniscus, e.Bottom, e.FitLeftLim, e.FitRightLim);
  pCKXLamm->CKXbUserSettings = true;
  const int px = static_cast<int>(e.XFrameLeft * 1.2) + 100;
  const int py = e.XDataFrameTop;
  const bool commonGrid = bAutoVaryConc || e.blocalFitRINoise || e.blocalFitTimeIndepNoise;
  if (commonGrid)
    pCKXLamm->CKXSetOutputParameters(pTWindow, e.pDataPlot, e.pAllParams,
                                     e.pppACommonLammFitData[compo], e.pCommonDataGrid,
                                     e.nCommonGrid, nullptr, nullptr, bSimulationOutput,
                                     e.CTIMEORDER, e.NFILES, bInOptimization,
                                     bCorrectAbsorbanceTimeRes, fAbsorbanceScanVelocity,
                                     bCorrectAbsorbanceRadialRes, fAbsorbanceScanRadialResolution,
                                     bIsAbsorbanceData, px, py);
  else
    pCKXLamm->CKXSetOutputParameters(pTWindow, e.pDataPlot, e.pAllParams, e.ppAFit, nullptr, 0,
                                     e.ppRData, e.NDAT, bSimulationOutput, e.CTIMEORDER, e.NFILES,
                                     bInOptimization, bCorrectAbsorbanceTimeRes,
                                     fAbsorbanceScanVelocity, bCorrectAbsorbanceRadialRes,
                                     fAbsorbanceScanRadialResolution, bIsAbsorbanceData, px, py);
  pCKXLamm->CKXLSetLammDiscParams(bRampOmega, bSRFixedDt, TESTRUN, EquilibriumCond,
                                  MaxRelativeIncrease, MinRelativeIncrease,
                                  DesiredRelativeIncrease, nGridSize, depletionratio,
                                  AdjustMixLinFactor, TimestepAdjustFactor,
                                  e.bContainsNoBackdiffusion, SettingsBackDiffusionLimit,
                                  e.bContainsNoBackdiffusion || bSettingsMayShutOffBackDiffusion);
  pCKXLamm->LoadSedReactDiscParams(SRMAXSED, SRMAXREACT, SRLIMITRANGE, SRTESTING, SRCORRLEVEL,
                                   MINTESTCONFACT, SRMINDT, SRDTMIN);
  if (bIsAbsorbanceData && bCorrectAbsorbanceTimeRes && fAbsorbanceScanVelocity > 0 && e.ppRData)
    pCKXLamm->CKXSetAbsOffsetTime(e.ppRData[1][1]);
  LoadSedKinetixNonideality(pCKXLamm);
}

void SimulationErrorCheck(ZEZIWindow*) { ReportSimulationErrors(TriDiagError, DiscretizationError); }

namespace {

// The grid and step settings a discretisation error asks to change, as they stand.
std::string GridSettingsInWords() {
  const std::string grid = bAutoDynamicGridSize
                               ? plat::CFormat("grid size automatic from %d to %d points", nGridSizeLowerLimit,
                                               nGridSizeUpperLimit)
                               : plat::CFormat("grid size %d (automatic dynamic grid size off)", nDefaultGridSize);
  return "with the Lamm settings " + grid + plat::CFormat(", max dc/c %g", UserRelativeIncrease);
}

// A failure said in a box, `what` followed by the model's values; `what` goes with the
// evaluation of a fit under way too.
void SayFailure(const std::string& what, const std::string& values, const char* caption, unsigned flags) {
  NoteEvaluationFailure(std::string(caption) + ": " + what);
  plat::MessageBox(what + values, caption, flags);
}

}  // namespace

void ReportSimulationErrors(int triDiagError, int discretizationError, const CExperiment* x) {
  if (bSimForDistribution && BKBINTERRUPT) bSimForDistributionError = true;
  if (triDiagError) {
    PlaySoundError();
    bSimForDistributionError = true;
    SayFailure("singular tridiagonal matrix!", WithModelValues(x), "ERROR in simulation", plat::MB_OK);
    StopSoundFun();
  }
  if (discretizationError) {
    PlaySoundError();
    bSimForDistributionError = true;
    // Said once in a fit (its end-point test too) and in the covariance matrix's evaluations.
    const bool once = bInOptimization || bInCovarianceEvaluations || FitUnderWay();
    const std::string what = "change grid size and readjust max dc/c\n" + GridSettingsInWords();
    if (!once || !bDiscretErrorWasWarned) {
      SayFailure(what, WithModelValues(x), "DISCRETIZATION ERROR", plat::MB_OK | plat::MB_ICONEXCLAMATION);
      if (once) bDiscretErrorWasWarned = true;
    } else {
      NoteEvaluationFailure("DISCRETIZATION ERROR: " + what);
    }
    StopSoundFun();
  }
  // The earlier reacting-system solver did not simulate: the fit rows hold no new scans.
  if (SedReactRunError != SRRUN_OK) {
    static bool warnedInOptimization = false;
    PlaySoundError();
    bSimForDistributionError = true;
    if (!bInOptimization || !warnedInOptimization) {
      plat::MessageBox(SedReactRunErrorText(SedReactRunError) + WithModelValues(x), "ERROR in simulation",
                       plat::MB_OK | plat::MB_ICONEXCLAMATION);
      warnedInOptimization = bInOptimization;
    }
    StopSoundFun();
  }
}
