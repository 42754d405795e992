// Two velocity models of their own: the single species whose s and D depend on the local
// concentration (run by the global-array solvers), and the empirical boundary, a straight
// line between the two plateaus of each scan whose midpoint moves with s and whose steepness
// follows from D, with no Lamm equation.
#include <cmath>
#include <cstdio>
#include <string>

#include "distributions/kernelstate.h"
#include "evaluation/evaluation.h"
#include "evaluation/hydrodynamics.h"
#include "evaluation/reacting.h"
#include "evaluation/simsupport.h"
#include "evaluation/evalwords.h"
#include "experiments/xpshell.h"
#include "experiments/xperimnt.h"
#include "kit/winutil.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/ui/ui.h"

namespace {

bool Refuse(ZEZIWindow* w, const std::string& text) {
  XPMessageBox(w, text.c_str(), "", plat::MB_OK);
  return false;
}

// The most steps a run may take to its last scan.
constexpr long kNonidealSteps = 1000000;

// The command under which the out-of-range message was shown (once per command).
int gRangeReportedUnder = -1;
int gStalledReportedUnder = -1;

}  // namespace

bool CExperiment::RunNonIdealSpecies(ZEZIWindow* pTWindow) {
  if (ExperimentType != SEDVELOCITY)
    return Refuse(pTWindow, "nonideal sedimentation only implemented for sedimentation velocity analysis");
  if (!IsAUCData(DataType)) {
    bSimForDistributionError = true;
    return Refuse(pTWindow, Numbered("no AUC data in sedimentation velocity experiment #%d", iExperimentNumber));
  }
  const float c = xConcentrationFactor * pLocalConcentrations[1];
  fSimCompoConcentrations[1] = 1.0f;
  XPCurrentComponent = 1;
  SedCoeffMo = SimSedCoeffMo = kcdepSedcoeff;
  DiffcoeffMo = 1e-7f * kcdepDiffcoeff;
  SimDiffcoeffMo = 1e-7 * kcdepDiffcoeff;
  SimSedcoeff = SimSedCoeffMo;
  AdjustSedMethod(pAllParams[CTIMEORDER[NFILES]].Omega);
  if (!GlobalArrayVectorsReady()) {
    bSimForDistributionError = true;
    return false;
  }
  for (int i = 1; i <= nGridSize; ++i) Free[i] = c;
  // The steps follow max dc/c, which this model's dialog shows (1 gives the bounds 1, 0.1, 0.5).
  MaxRelativeIncrease = UserRelativeIncrease;
  MinRelativeIncrease = 0.1 * UserRelativeIncrease;
  DesiredRelativeIncrease = 0.5 * UserRelativeIncrease;
  StartGlobalArrayRun(this, pTWindow);
  ResetCLammErrors();
  NonidealRangeError = 0;
  // Steps that cannot reach the last scan within kNonidealSteps (a minute or so of computing
  // on the usual grid; an ordinary run takes hundreds) end the run in the refusal below: at
  // once on the moving grid, whose fixed step is known before the first (s near the ends of
  // its range crosses the cell in a second and would need millions), and on the static grid
  // once its pace shows it.
  const XLAPARAMETER& last = pAllParams[CTIMEORDER[NFILES]];
  MDStepLimit = kNonidealSteps;
  MDStepLimitEndTime = bTimesFromWWT ? last.ElapsedSeconds : last.RealTime;
  if (bMovingGrid) MHMoDiEvolution();
  else if (bClaverieCN) MoDiEvolution();
  MDStepLimit = 0;
  MDStepLimitEndTime = 0;
  if (bMovingGrid) MapCurrentGrid();
  EndGlobalArrayRun();
  // A step that shrank to nothing or steps too many to reach the last scan (a boundary that
  // crosses the cell within a sliver of the run, as at the ends of the range of s) end the run:
  // say which value did it, in place of the grid's discretisation error.
  if (MDTimeStalled) {
    DiscretizationError = 0;
    bSimForDistributionError = true;
    char text[256];
    std::snprintf(text, sizeof text,
                  "nonideal sedimentation: s = %g S with D = %g (1e-7 cm^2/s) moves the boundary faster than "
                  "any time step resolves: the run cannot reach the scans of xp #%d",
                  static_cast<double>(kcdepSedcoeff), static_cast<double>(kcdepDiffcoeff), iExperimentNumber);
    if (gStalledReportedUnder != CommandSerial()) {
      Refuse(pTWindow, text);
      gStalledReportedUnder = CommandSerial();
    }
  }
  SimulationErrorCheck(pTWindow);
  // A concentration dependence beyond its range stops the solver with a zero fit: say so.
  if (NonidealRangeError) {
    bSimForDistributionError = true;
    if (gRangeReportedUnder != CommandSerial()) {
      Refuse(pTWindow, Numbered("nonideal sedimentation: concentration dependence (log10 (ks), log10 (kd)) out of range in xp #%d",
                                iExperimentNumber));
      gRangeReportedUnder = CommandSerial();
    }
  }
  return true;
}

bool CExperiment::RunVelBoundSlope(ZEZIWindow* pTWindow) {
  firstexistcompo = 1;
  XPCurrentComponent = 1;
  fSimCompoConcentrations[1] = 1.0f;
  Diffcoeff = (bFitMandS ? SvedbergEqS20MtoD20(pfSed[1], pfDiffCoeff[1]) : pfDiffCoeff[1]) * 1e-7;
  Sedcoeff = pfSed[1];
  SimDiffcoeff = D20ToDapp(Diffcoeff);
  SimSedcoeff = S20ToSapp(Sedcoeff);
  if (ExperimentType != SEDVELOCITY)
    return Refuse(pTWindow, Numbered("empirical linear boundary model only for sedimentation velocity data (error xp#%d)",
                                     iExperimentNumber));
  if (blocalFitTimeIndepNoise)
    return Refuse(pTWindow, Numbered("empirical linear boundary model incompatible with TI noise setting in xp #%d",
                                     iExperimentNumber));
  if (!VelBoundSolventPlat || !VelBoundSolutionPlat || !iVelBoundVisible) return false;

  const long double omega = SimOmega * 2.0L * 3.14159265358979323846L / 60.0L;
  const double k = static_cast<double>(omega * omega) * SimSedcoeff * 1e-13;
  const double D = SimDiffcoeff;
  for (int i = 1; i <= NFILES; ++i) {
    if (WinKbHit()) {
      running = 0;
      BKBINTERRUPT = true;
    }
    const double t = pAllParams[i].ElapsedSeconds;
    const double rb = SimMeniscus * std::exp(k * t);
    const double lo = VelBoundSolventPlat[i], hi = VelBoundSolutionPlat[i];
    const float* r = ppRData[i];
    float* fit = ppAFit[i];
    bool visible = false;
    if (D > 0) {
      const double delta = hi - lo, w = std::sqrt(D * t);
      const double slope = delta * (SimMeniscus / rb) * 0.5 / std::sqrt(3.14159265358979323846 * D * t);
      visible = pFitRightLimInd[i] > pFitLeftLimInd[i] && rb - 4 * w > r[pFitLeftLimInd[i]] &&
                rb + 4 * w < r[pFitRightLimInd[i]];
      if (visible)
        for (int j = 1; j <= NDAT[i]; ++j) {
          float v = static_cast<float>((r[j] - rb) * slope + delta * 0.5 + lo);
          if (v < lo) v = static_cast<float>(lo);
          if (v > hi) v = static_cast<float>(hi);
          fit[j] = v;
        }
    }
    iVelBoundVisible[i] = visible ? 1 : 0;
    if (!visible)
      for (int j = 1; j <= NDAT[i]; ++j) fit[j] = static_cast<float>(r[j] > rb ? hi : lo);
  }
  return true;
}
