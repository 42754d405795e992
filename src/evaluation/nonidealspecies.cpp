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
#include "fitting/solvererrors.h"
#include "kit/physdomain.h"
#include "kit/winutil.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simalloc.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/globalparams.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/clocale.h"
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
int gGridReportedUnder = -1;

// Says `text` under `caption` once per command (a fit's evaluations say it once).
void SayOnce(ZEZIWindow* w, int& under, const std::string& text, const char* caption) {
  NoteEvaluationFailure(*caption ? std::string(caption) + ": " + text : text);
  if (!FirstUnderThisCommand(under)) return;
  XPMessageBox(w, text.c_str(), caption, plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// The least grid on which the boundary of the non-ideal species has `points per sigma` points
// across its spread sqrt(D t) as it leaves the fit window's end it starts from: the measure the
// other solvers' automatic grid takes (CLammIdeal::CLStaticWantedSize), with s and D of the
// species at the loading c0 or at none, whichever boundary is the sharper, the spread held to at
// least 10 µm as there. The acceleration is left out: the boundary leaves later, wider. None
// (0) where the boundary has crossed the fit window before the first scan at `first` seconds:
// no scan shows it.
int NonidealLeastGridSize(double c0, double first) {
  const double ks = (bRepulsiveCdep ? 1 : -1) * std::pow(10.0, static_cast<double>(kcdeps));
  const double kd = (bRepulsiveCdep ? 1 : -1) * std::pow(10.0, static_cast<double>(kcdepd));
  const double s0 = kcdepSedcoeff, D0 = 1e-7 * kcdepDiffcoeff;
  if (s0 == 0 || !(SimBottom > SimMeniscus)) return 0;
  // D/s at no concentration and at the loading (where both stay positive).
  double ratio = D0 / std::fabs(s0);
  const double at = (1 + kd * c0) * (1 + ks * c0);
  if (at > 0) ratio = std::fmin(ratio, ratio * at);
  const double w = 2 * M_PI * SimOmega / 60;
  const double m = SimMeniscus, b = SimBottom;
  const double start = s0 > 0 ? std::fmax(SimFitLeftLim, m + 0.001) : std::fmin(SimFitRightLim, b - 0.001);
  const double end = s0 > 0 ? SimFitRightLim : SimFitLeftLim;
  const double rate = w * w * 1e-13 * std::fabs(s0);
  if (std::fabs(std::log(end / (s0 > 0 ? m : b))) / rate < first) return 0;
  const double t = std::fabs(std::log(start / (s0 > 0 ? m : b))) / rate;
  double L = std::sqrt(ratio * std::fabs(s0) * t);
  if (!(L >= 0.001)) L = 0.001;
  const double n = std::ceil((b - m) * fGridSizePPS / L) + 1;
  return n > kFieldGridSizeMax ? kFieldGridSizeMax + 1 : static_cast<int>(n);
}

// The grid the run takes: the set size, or with the automatic dynamic grid size the least the
// boundary needs where the set size is below it. 0, with the refusal in `why`, where neither
// serves: a fixed size below the least, or a least beyond the upper limit.
int NonidealGridSize(double c0, double first, int xp, std::string& why) {
  const int least = NonidealLeastGridSize(c0, first);
  if (nGridSize >= least) return nGridSize;
  const std::string need = plat::CFormat(
      "the boundary of the single non-ideal species in xp #%d (s = %g S, D = %g (1e-7 cm^2/s)) needs a grid of at "
      "least %d points (%g per sigma of its spread as it enters the fit window)",
      xp, static_cast<double>(kcdepSedcoeff), static_cast<double>(kcdepDiffcoeff), least,
      static_cast<double>(fGridSizePPS));
  // Beyond the largest grid no size serves: the points per sigma asked are what to change.
  const std::string fewer = ", " + NoGridSizeServes();
  if (!bAutoDynamicGridSize) {
    why = plat::CFormat("default FE grid size %d (automatic dynamic grid size off): ", nGridSize) + need +
          (least > kFieldGridSizeMax
               ? fewer
               : ": set a grid size of at least " + std::to_string(least) + " or the automatic dynamic grid size");
    return 0;
  }
  if (least > nGridSizeUpperLimit) {
    why = plat::CFormat("upper limit %d of the grid size: ", nGridSizeUpperLimit) + need +
          (least > kFieldGridSizeMax ? fewer : ": set an upper limit of at least " + std::to_string(least));
    return 0;
  }
  return least;
}

// The fixed step of the moving grid that would take more than the step limit to reach the last
// scan, in the words of the setting that made it so: a max dc/c below 1 where 1 would reach it;
// else the species' own s and D. (An s of the grid set by hand is held near the species' s.)
std::string StalledStepWords(int xp) {
  if (UserRelativeIncrease < 1)
    return plat::CFormat("nonideal sedimentation: max dc/c %g makes time steps too short to reach the scans of xp #%d "
                         "within a million (s = %g S, D = %g (1e-7 cm^2/s)): set a larger max dc/c",
                         UserRelativeIncrease, xp, static_cast<double>(kcdepSedcoeff),
                         static_cast<double>(kcdepDiffcoeff));
  return plat::CFormat("nonideal sedimentation: s = %g S with D = %g (1e-7 cm^2/s) moves the boundary faster than "
                       "any time step resolves: the run cannot reach the scans of xp #%d",
                       static_cast<double>(kcdepSedcoeff), static_cast<double>(kcdepDiffcoeff), xp);
}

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
  // A grid too coarse for the boundary runs nothing: said, naming the grid setting.
  std::string coarse;
  const XLAPARAMETER& first = pAllParams[CTIMEORDER[1]];
  const int grid = NonidealGridSize(c, bTimesFromWWT ? first.ElapsedSeconds : first.RealTime, iExperimentNumber, coarse);
  if (!grid) {
    bSimForDistributionError = true;
    bRunFailed = true;
    SayOnce(pTWindow, gGridReportedUnder, coarse, "DISCRETIZATION ERROR");
    return false;
  }
  const int setGrid = nGridSize;
  if ((grid != setGrid && !ChangeNGrid(grid)) || !GlobalArrayVectorsReady()) {
    if (nGridSize != setGrid) ChangeNGrid(setGrid);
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
  if (nGridSize != setGrid) ChangeNGrid(setGrid);
  // A step that shrank to nothing or steps too many to reach the last scan (a boundary that
  // crosses the cell within a sliver of the run, as at the ends of the range of s) end the run:
  // say which value did it, in place of the grid's discretisation error.
  const bool failed = MDTimeStalled || DiscretizationError || TriDiagError || NonidealRangeError;
  if (MDTimeStalled) {
    DiscretizationError = 0;
    bSimForDistributionError = true;
    SayOnce(pTWindow, gStalledReportedUnder, StalledStepWords(iExperimentNumber), "");
  }
  SimulationErrorCheck(pTWindow);
  // A concentration dependence beyond its range stops the solver with a zero fit: say so.
  if (NonidealRangeError) {
    bSimForDistributionError = true;
    if (FirstUnderThisCommand(gRangeReportedUnder))
      Refuse(pTWindow, Numbered("nonideal sedimentation: concentration dependence (log10 (ks), log10 (kd)) out of range in xp #%d",
                                iExperimentNumber));
  }
  // A run that did not reach its scans has no curves to show a chi-square of.
  if (failed && !BKBINTERRUPT) {
    bRunFailed = true;
    return false;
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
