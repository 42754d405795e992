// The reacting-system run: defaults, set-up, the run with its checks and return codes, the
// rotor profile, the back-diffusion test, the time loop and its stop rules.
#include "kinetics/sedkinetix.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "datafiles/xladat.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "lamm/clsettings.h"
#include "parameters/ormodels.h"
#include "platform/sys/files.h"

CKXMODEL CKXModelFromFlags() {
  if (bHetABC) return CKXM_HETABC;
  if (bHetABC2Site) return CKXM_HETABC2SITE;
  if (bHetAABC2Site) return CKXM_HETAABC2SITE;
  if (bHetABTrimer) return CKXM_HETABTRIMER;
  if (bHetABCTriple) return CKXM_HETABCTRIPLE;
  if (bHetABBCTriple) return CKXM_HETABBCTRIPLE;
  if (bHetABBCCTriple) return CKXM_HETABBCCTRIPLE;
  if (bQuadABCD) return CKXM_QUADABCD;
  if (bConfChangeKin) return CKXM_CONFCHANGE;
  if (bMonoDimer) return CKXM_MONODIMER;
  if (bMonoTrimer) return CKXM_MONOTRIMER;
  if (bHomoNAssoc) return CKXM_HOMONASSOC;
  if (bMonoDimerTetramer) return CKXM_MONODIMERTETRAMER;
  if (bMonoTetraOctamer) return CKXM_MONOTETRAOCTAMER;
  if (bMonoMmerNmer) return CKXM_MONOMMERNMER;
  return CKXM_NONE;
}

bool bKinetixPlannedSteps = true;
bool bKinetixClosedFormPair = true;
bool bKinetixImplicitReaction = true;
std::atomic<long long> KinetixSteps{0};

CSedKinetix::CSedKinetix() {
  CKXbPlannedSteps = bKinetixPlannedSteps;
  CKXbClosedFormPair = bKinetixClosedFormPair;
  CKXbImplicitReaction = bKinetixImplicitReaction;
  CKXmodel = CKXModelFromFlags();
  CKXAllocateSedReactSpecTable();
}

CSedKinetix::~CSedKinetix() {
  FreeStaging();
  if (bCKXownctimeorder && CKXpCTIMEORDER) free_ivector(CKXpCTIMEORDER, 1, CKXNFILES);
  CKXpCTIMEORDER = nullptr;
  CKXRemoveIterationVectors();
  CKXRemoveSedReactMolarDist();
  CKXDeAllocateSedReactSpecTable();
}

// A refusal of the run: inside a fit the fit says it once at its end, otherwise a box.
void CSedKinetix::ShowError(const char* text) {
  CKXFailure = text;
  if (!RaiseSolverFailure(text)) ErrorMessage(text, 0);
}

// --- Set-up ------------------------------------------------------------------------------

void CSedKinetix::CKXSetReactSystemParams(int nsedreact, int nreactcomps, int globmaxsedreact,
                                          int globmaxsedreactcomponents, double* svec,
                                          double* dvec, double* Mvec, double* extvec,
                                          double* koffvec, double* KDvec, double* KAvec,
                                          double* iniconcs, double** speccontents,
                                          double** koffintospecmat) {
  bCKXSedSystemParamsLoadOK = false;
  if (globmaxsedreact != CKXMAXSEDREACT || globmaxsedreactcomponents != CKXMAXSEDREACTCOMPONENTS ||
      !CKXbSedReactSpecVecsAllocated)
    return;
  if (nsedreact < 1 || nsedreact > CKXMAXSEDREACT || nreactcomps < 1 ||
      nreactcomps > CKXMAXSEDREACTCOMPONENTS)
    return;
  if (!svec || !dvec || !Mvec || !extvec || !koffvec || !KDvec || !KAvec || !iniconcs ||
      !speccontents)
    return;
  CKXNSEDREACTSPECIES = nsedreact;
  CKXNSEDREACTCOMPONENTS = nreactcomps;
  for (int k = 1; k <= CKXMAXSEDREACT; k++) {
    CKXSvecSpecies[k] = svec[k];
    CKXDvecSpecies[k] = dvec[k];
    CKXMvecSpecies[k] = Mvec[k];
    CKXExtivecSpecies[k] = extvec[k];
    CKXkoffvecSpecies[k] = koffvec[k];
    CKXKDvecspecies[k] = KDvec[k];
    CKXKAvecspecies[k] = KAvec[k];
    for (int c = 1; c <= CKXMAXSEDREACTCOMPONENTS; c++)
      CKXSpeciesContentOfComponents[k][c] = speccontents[k][c];
    for (int m = 1; m <= CKXMAXSEDREACT; m++)
      CKXkoffIntoSpeciesMat[k][m] = koffintospecmat ? koffintospecmat[k][m] : 0.0;
  }
  for (int c = 1; c <= CKXMAXSEDREACTCOMPONENTS; c++) CKXSedReactIniConcsTot[c] = iniconcs[c];
  bCKXSedSystemParamsLoadOK = true;
}

void CSedKinetix::CKXSetSimParams(double ssmall, double Mbsmall, double meniscus, double bottom,
                                  float fitleftlim, float fitrightlim) {
  CKXSimSedcoeff = ssmall;
  CKXSimBuoyantMass = Mbsmall;
  CKXSimMeniscus = (float)meniscus;
  CKXSimBottom = (float)bottom;
  if (fitrightlim < fitleftlim) {
    float t = fitleftlim;
    fitleftlim = fitrightlim;
    fitrightlim = t;
  }
  CKXSimFitLeftLim = fitleftlim;
  CKXSimFitRightLim = fitrightlim;
  // A cell needs a column of positive height: with meniscus = bottom the grid has no spacing.
  bCKXSimParamsLoadOK = CKXSimMeniscus > 0 && CKXSimMeniscus < CKXSimBottom &&
                        std::isfinite(ssmall) && fitleftlim >= CKXSimMeniscus &&
                        fitleftlim <= CKXSimBottom && fitrightlim >= CKXSimMeniscus &&
                        fitrightlim <= CKXSimBottom;
}

void CSedKinetix::CKXLSetLammDiscParams(bool brampomega, bool bfixdt, int testrun,
                                        double equilibcond, double maxrinc, double minrinc,
                                        double desrinc, int ngrid, float deplratio,
                                        double adjustfac, double timstpfac,
                                        bool bforcenobackdiff, double settingsbackdifflim,
                                        bool bsettingsmayshutoffbackdiff) {
  CKXbRampOmega = brampomega;
  CKXbSRFixedDt = bfixdt;
  CKXTESTRUN = testrun;
  CKXEquilibriumCond = equilibcond;
  CKXMaxRelativeIncrease = maxrinc;
  CKXMinRelativeIncrease = minrinc;
  CKXDesiredRelativeIncrease = desrinc;
  CKXnGridSize = ngrid;
  CKXdepletionratio = deplratio;
  CKXAdjustMixLinFactor = adjustfac;
  CKXTimestepAdjustFactor = timstpfac;
  CKXbSettingsMayShutOffBackDiffusion = bsettingsmayshutoffbackdiff;
  CKXbForceShutOffBackDiffusion = bforcenobackdiff;
  if (settingsbackdifflim > 0) CKXSettingsBackDiffusionLimit = settingsbackdifflim;
  bCKXLammDiscLoadOK = true;
}

void CSedKinetix::LoadSedReactDiscParams(double srmaxsed, double srmaxreact, bool blimitrange,
                                         bool bsrtesting, int corrlevel, double testconfact,
                                         double mindt, double dtmin) {
  CKXSRMAXSED = srmaxsed;
  CKXSRMAXREACT = srmaxreact;
  CKXSRLIMITRANGE = blimitrange;
  CKXSRTESTING = bsrtesting;
  CKXSRCORRLEVEL = CLCorrectionLevelRun(corrlevel);
  CKXMINTESTCONFACT = testconfact;
  CKXSRMINDT = mindt;
  CKXSRDTMIN = dtmin;
  bCKXSedReactDiscParamsLoadOK = true;
}

void CSedKinetix::LoadNonidealParameters(double kcdepsweight, double cdepdweight) {
  bCKXNonideal = true;
  CKXkcdepS = kcdepsweight;
  CKXkcdepD = cdepdweight;
}

// --- Run ---------------------------------------------------------------------------------

int CSedKinetix::CKXRunSedimentationReact() {
  CKXmodel = CKXModelFromFlags();
  if (!bCKXSimParamsLoadOK || CKXnGridSize < 2) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "the reacting system cannot be solved with meniscus %g cm, bottom %g cm, fitting limits %g to %g "
                  "cm, s %g S and %d grid points (the fitting limits within a cell of positive height)",
                  CKXSimMeniscus, CKXSimBottom, CKXSimFitLeftLim, CKXSimFitRightLim, CKXSimSedcoeff, CKXnGridSize);
    ShowError(text);
    return 4;
  }
  if (!bCKXSedSystemParamsLoadOK) {
    ShowError("the reacting system cannot be solved: its species and reactions were not loaded (a fault of the "
              "program)");
    return 4;
  }
  if (!bCKXOutputParamsLoadOK) {
    ShowError("the reacting system cannot be solved: no scans were given for its solution (a fault of the program)");
    return 4;
  }
  if (!bCKXSedReactDiscParamsLoadOK) {
    ShowError("the reacting system cannot be solved: its step settings were not loaded (a fault of the program)");
    return 4;
  }
  if (CKXbRampOmega) {
    double acc = pVUZDataToSimulate[CKXpCTIMEORDER[1]].Accelerationdwdt;
    if (acc > 0.0001 && acc < 100) {
      ShowError("too slow rotor acceleration");
      return 5;
    }
  }
  CKXbShutOffBackDiffusion = CKXTestNoBackDiffusion();
  CKXCalculateRotorSpeedProfile();
  if (CKXRefuseSettings()) return 2;
  // A boundary that crosses the cell thousands of times its width before the last scan (a
  // complex of 1e5 S) asks for more planned steps at the default max dc/c than any run of the
  // example takes by far (some 400): the grid cannot follow such a model.
  if (CKXPlannedStepsApply()) {
    const double last = CKXLastScanTime();
    if (CKXPlanStepsTo(last, 1.0, kCKXPlanLimit) >= kCKXPlanLimit) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "the reacting solver's time steps would have to be too short to reach the last scan (more "
                    "than %ld planned steps at max dc/c 1 to %.0f s): the reactions cannot be followed with these "
                    "parameters",
                    kCKXPlanLimit, last);
      CKXFailure = text;
      return 2;
    }
  }
  if (!CKXAllocateSedReactMolarDist() || !CKXInitializeIterationVectors()) {
    ShowError("the reacting system cannot be solved: not enough memory for its grid");
    return 1;
  }
  if (!CKXCheckSedReactMolarDistAllocation()) {
    ShowError("the reacting system cannot be solved: not enough memory for its grid");
    return 1;
  }

  // Without material there is nothing to sediment: every scan is a zero profile.
  double totsum = 0;
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++)
    totsum += std::fabs(CKXSedReactIniConcsTot[c]);
  if (!(totsum > 0)) {
    CKXnextcurve = 1;
    CKXbDepletionStopped = true;
    CKXZeroRemainingScans();
    CKXbDepletionStopped = false;
  } else {
    if (!CKXInitializeSedReactToEq()) return 4;
    CKXInitializeDepletionTest();
    CKXSetTestedRange();
    CKXSRCalculatePhi();
    CKXTriDiagError = 0;
    CKXDiscretizationError = 0;
    CKXSedReactEvolution();
    KinetixSteps += CKXNumberOfIterations;
  }

  if (bCKXWithVariableOutputGrid) {
    for (int i = 1; i <= CKXNFILES; i++)
      if (CKXppOutputArray[i] && CKXpptmpOutputArray)
        for (int j = 1; j <= CKXpVarnout[i]; j++) CKXppOutputArray[i][j] += CKXpptmpOutputArray[i][j];
  } else if (bCKXAddToSameOutputGrid && CKXpptmpOutputArray) {
    for (int i = 1; i <= CKXNFILES; i++)
      if (CKXppOutputArray[i])
        for (int j = 1; j <= CKXpnout; j++) CKXppOutputArray[i][j] += CKXpptmpOutputArray[i][j];
  }
  if (CKXINTERRUPT) BKBINTERRUPT = true;
  if (CKXDiscretizationError) return 2;
  if (CKXTriDiagError) return 3;
  return 0;
}

namespace {

// x rounded up to two significant digits: a least value that the run takes as it is said.
double RoundUp2(double x) {
  if (!(x > 0) || !std::isfinite(x)) return x;
  const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
  return std::ceil(x / unit * (1 - 1e-12)) * unit;
}

}  // namespace

bool CKXFailureNamesSetting(const std::string& failure) {
  return failure.compare(0, std::strlen(kCKXSettingFailure), kCKXSettingFailure) == 0;
}

double CSedKinetix::CKXLastScanTime() const {
  double last = 0;
  for (int f = 1; f <= CKXNFILES; f++) last = std::fmax(last, ScanTime(f));
  return last;
}

// Before the run: the settings it cannot use, said naming the setting and the value the solver
// takes (CKXFailure). A step costs in proportion to the species times the grid points, and
// kCKXWorkBudget of those is what a run may cost.
bool CSedKinetix::CKXRefuseSettings() {
  char text[480];
  const double perStep = (double)CKXNSEDREACTSPECIES * CKXnGridSize;
  const double last = CKXLastScanTime();
  const long steps = (long)std::fmin(kCKXWorkBudget / perStep, 1e12);  // the steps a run may take
  double least = 0;
  const int prefix = std::snprintf(text, sizeof text, "%s", kCKXSettingFailure);
  char* t = text + prefix;
  const std::size_t room = sizeof text - prefix;
  if (CKXbUserSettings && CKXnGridSize < kCKXLeastGridSize) {
    std::snprintf(t, room,
                  "default FE grid size = %d is below the least the reacting solver takes: its boundaries need at "
                  "least %d grid points (enter at least %d)",
                  CKXnGridSize, kCKXLeastGridSize, kCKXLeastGridSize);
  } else if (CKXbUserSettings && !(CKXSRMAXSED >= kCKXLeastStepBound)) {
    std::snprintf(t, room,
                  "max relative sedimentation per step = %g is below the least the reacting solver takes (enter at "
                  "least %g)",
                  CKXSRMAXSED, kCKXLeastStepBound);
  } else if (CKXbUserSettings && !(CKXSRMAXREACT >= kCKXLeastStepBound)) {
    std::snprintf(t, room,
                  "max relative chemical reaction per step = %g is below the least the reacting solver takes (enter "
                  "at least %g)",
                  CKXSRMAXREACT, kCKXLeastStepBound);
  } else if (CKXbSRFixedDt && !(last / CKXMaxRelativeIncrease <= steps)) {
    // With fix dt (sr) max dc/c is the step in seconds.
    std::snprintf(t, room,
                  "%s = %g with fix dt (sr) is a time step of %g s: %.3g steps to the last scan at %.0f s on %d grid "
                  "points, more than a run of the reacting solver takes (enter at least %.2g)",
                  kCLMaxRelativeIncreaseName, CKXMaxRelativeIncrease, CKXMaxRelativeIncrease,
                  last / CKXMaxRelativeIncrease, last, CKXnGridSize, RoundUp2(last / steps));
  } else if (CKXPlannedStepsApply() && CKXPlanStepsTo(last, CKXMaxRelativeIncrease, steps) >= steps &&
             (least = CKXLeastMaxDcc(last, steps)) <= 1) {
    std::snprintf(t, room,
                  "%s = %g needs more than %ld planned time steps of the reacting solver to reach the last scan at "
                  "%.0f s on %d grid points, more than a run of it takes (enter at least %.2g)",
                  kCLMaxRelativeIncreaseName, CKXMaxRelativeIncrease, steps, last, CKXnGridSize,
                  least);
  } else {
    return false;
  }
  CKXFailure = text;
  return true;
}

// The planned steps go as 1/max dc/c: the least that takes at most `steps` follows from the
// count at 1 (the default). Where even that count is beyond them, it is the model's values (a
// complex of 1e5 S), not the setting, that make the steps so many: HUGE_VAL, and the run ends
// with its own words.
double CSedKinetix::CKXLeastMaxDcc(double last, long steps) {
  const long n = CKXPlanStepsTo(last, 1.0, steps);
  return n >= steps ? HUGE_VAL : RoundUp2((double)n / steps);
}

long CSedKinetix::CKXPlanStepsTo(double last, double maxdcc, long cap) {
  CKXsrupperlimitdt = kCKXUpperLimitDt;
  return CKXWalkPlan(0, last, maxdcc, cap, nullptr);
}

void CSedKinetix::CKXSetTestedRange() {
  const int n = CKXnGridSize;
  CKXiSRMinLim = 1;
  CKXiSRMaxLim = n;
  if (!CKXSRLIMITRANGE) return;
  while (CKXiSRMinLim < n && !(CKXGrid[CKXiSRMinLim] > CKXSimFitLeftLim)) CKXiSRMinLim++;
  for (int i = 1; i <= n; i++)
    if (CKXGrid[i] > CKXSimFitRightLim) {
      CKXiSRMaxLim = i > 1 ? i - 1 : 1;
      break;
    }
}

// --- Rotor -------------------------------------------------------------------------------

void CSedKinetix::CKXCalculateRotorSpeedProfile() {
  if (CKXbRampOmega) CKXbAccelerating = true;
  const XLAPARAMETER& last = pVUZDataToSimulate[CKXpCTIMEORDER[CKXNFILES]];
  CKXSimRampTime = last.AccelerationTime;
  CKXRotorAcceleration = last.Accelerationdwdt;
  CKXConstOmega = last.Omega;
  CKXOmega = CKXConstOmega;
  CKXRampdt = 10;
  if (CKXSimRampTime < 10) {
    CKXSimRampTime = 0;
    CKXbAccelerating = false;
  }
}

double CSedKinetix::CKXAvgAccelOmega(double time, double timeinterv) {
  if (CKXSimRampTime < 10) {
    CKXbAccelerating = false;
    return CKXConstOmega;
  }
  double speed;
  if (CKXSimRampTime <= time) {
    CKXbAccelerating = false;
    speed = CKXConstOmega;
  } else {
    double a = CKXRotorAcceleration;
    double w1 = a * time, w2 = a * (time + timeinterv);
    speed = std::sqrt((w1 * w1 + w2 * w2) / 2);
  }
  return speed < CKXConstOmega ? speed : CKXConstOmega;
}

void CSedKinetix::CKXAdjustRampdt() {
  if (!CKXbRampOmega || !pVUZDataToSimulate || !CKXpCTIMEORDER || CKXNFILES < 1) return;
  double rpm = pVUZDataToSimulate[CKXpCTIMEORDER[CKXNFILES]].Omega;
  if (rpm <= 0) return;
  double q = rpm / 30000;
  if (std::fabs(CKXSimSedcoeff) > 5 / (q * q)) CKXRampdt = 1;
}

bool CSedKinetix::CKXTestNoBackDiffusion() {
  if (CKXbForceShutOffBackDiffusion) return true;
  if (!CKXbSettingsMayShutOffBackDiffusion || CKXSimBuoyantMass <= 0) return false;
  const XLAPARAMETER& last = pVUZDataToSimulate[CKXpCTIMEORDER[CKXNFILES]];
  double om = last.Omega * 2 * M_PI / 60;
  double T = last.Temperature;
  double sigma = CKXSimBuoyantMass * om * om / ((T + 273.15) * 166289440.0);
  double m = CKXSimMeniscus, b = CKXSimBottom, rR = CKXSimFitRightLim;
  if (sigma > 100 || sigma * (b * b - rR * rR) > 100) return true;
  double q = sigma * (b * b - m * m) /
             (std::exp(sigma * (b * b - rR * rR)) - std::exp(sigma * (m * m - rR * rR)));
  return q < CKXSettingsBackDiffusionLimit;
}

// --- Time loop ---------------------------------------------------------------------------

double CSedKinetix::ScanTime(int file) const {
  const XLAPARAMETER& h = pVUZDataToSimulate[file];
  return CKXAbsOffsetTime + (CKXbRampOmega ? h.RealTime : h.ElapsedSeconds);
}

void CSedKinetix::CKXSedReactEvolution() {
  CKXEquilibTest = 1;
  CKXoldtimeinc = 0;
  CKXiDecreaseStepSize = 0;
  if (CKXbSRFixedDt) CKXdt = CKXMaxRelativeIncrease;
  CKXMinRelativeIncrease = 0.1 * CKXSRMAXSED;
  CKXDesiredRelativeIncrease = CKXSRMAXSED / 3;
  CKXsrupperlimitdt = kCKXUpperLimitDt;
  CKXholddt = 0;
  CKXnextcurve = 1;
  CKXnextcurvetime = ScanTime(CKXpCTIMEORDER[1]);
  CKXINTERRUPT = false;
  CKXrunning = 1;
  CKXNumberOfIterations = 0;
  CKXElapsedTime = 0;
  CKXtimeron = 1;
  CKXtimert = CKXnextcurvetime;
  CKXTimeLoop();
  if (CKXbDepletionStopped) CKXZeroRemainingScans();
  // At equilibrium nothing changes any more: the scans still due show the final profile
  // rather than whatever the caller's rows held.
  if (CKXbEquilibriumStopped && !CKXTriDiagError && !CKXDiscretizationError) {
    CKXbCorrectAbsorbanceTimeRes = false;
    while (CKXnextcurve <= CKXNFILES) {
      CKXnextcurvetime = CKXElapsedTime;
      CKXrunning = 1;
      int before = CKXnextcurve;
      CKXEachIterationOutput(0);
      if (CKXnextcurve == before) break;  // the last scan has been written
    }
    CKXrunning = 0;
  }
}

void CSedKinetix::CKXComponentAmounts(double* a) const {
  const int n = CKXnGridSize;
  const double* r = CKXGrid;
  const double h = n >= 2 ? r[2] - r[1] : 0;
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++) a[c] = 0;
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    const double* v = CKXFreeReactMolar[s];
    double A = (3 * r[1] + h) * h / 6 * v[1] + (3 * r[n] - h) * h / 6 * v[n];
    for (int i = 2; i < n; i++) A += h * r[i] * v[i];
    for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++)
      a[c] += CKXSpeciesContentOfComponents[s][c] * A;
  }
}

bool CSedKinetix::CKXAmountsAsLoaded() const {
  double a[5];
  CKXComponentAmounts(a);
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++) {
    const double loaded = CKXLoadedAmounts[c];
    const double tol = CKXAmountTolerance * loaded;
    // Material leaves through an open bottom; a closed cell keeps it.
    const bool ok = CKXbShutOffBackDiffusion ? a[c] <= loaded + tol
                                             : std::fabs(a[c] - loaded) <= tol;
    if (!ok) return false;  // NaN included
  }
  return true;
}

void CSedKinetix::CKXTimeLoop() {
  CKXnearEquilibriumPasses = 0;
  CKXbEquilibriumStopped = false;
  CKXComponentAmounts(CKXLoadedAmounts);
  CKXLocalEqPoint.assign(CKXnGridSize + 1, 0);
  CKXImplicitPoint.assign(CKXnGridSize + 1, 0);
  int stalled = 0;
  CKXnFloorSteps = 0;
  const bool planned = CKXPlannedStepsApply();
  // The planned steps to the last scan: the run's steps are measured against them.
  const double lastScan = CKXLastScanTime();
  // (Beyond kCKXStepBudget steps the plan alone fails the budget: no need to walk further.)
  if (planned)
    CKXPlanSteps = CKXWalkPlan(CKXElapsedTime, lastScan, CKXMaxRelativeIncrease, (long)kCKXStepBudget + 1,
                               &CKXPlanTimes);
  CKXOmegaSqrT = 0;
  long windowSteps = 0;
  double windowStart = CKXElapsedTime;
  // A key (or, on a worker, the interrupt another worker or the waiting thread raised) stops
  // the run within a few steps, not only at the next scan.
  InterruptPoll poll(CKXINOWNTHREAD);
  while (CKXrunning) {
    if (CKXTriDiagError || CKXDiscretizationError) return;
    if (poll.Stop()) {
      CKXrunning = 0;
      CKXINTERRUPT = true;
      return;
    }
    CKXholddt = CKXdt != 0 ? CKXdt : 1;
    const double before = CKXElapsedTime;
    double r = CKXSedReactPropagateInTime();
    CKXnFloorSteps = CKXbFloorStep ? CKXnFloorSteps + 1 : 0;
    // Steps too short to move the clock (a reaction limit driven to nothing by values the grid
    // does not resolve): a hundred in a row end the run with the discretisation error instead
    // of a run that never ends.
    if (!(CKXElapsedTime - before > 1e-12 * std::fmax(1.0, before))) {
      if (++stalled > 100) {
        CKXDiscretizationError = 1;
        return;
      }
    } else {
      stalled = 0;
    }
    {
      const double w = 2 * M_PI * CKXOmega / 60;
      CKXOmegaSqrT += w * w * (CKXElapsedTime - before);
    }
    // A run whose steps, however short, reach its last scan runs to its end: where the
    // reactions relax far faster than the transport, the steps follow the local equilibrium.
    // Only a run that cannot get there ends: at the pace its last kCKXFloorStepsLimit steps
    // kept against the plan, the plan's steps still ahead would number more than
    // kCKXStepBudget, or the run would cost more than kCKXWorkBudget (minutes, and inside a fit
    // at every evaluation). The plan's steps grow with time (from milliseconds at the start), so
    // a pace in seconds per step says nothing of what is left.
    if (planned && ++windowSteps == kCKXFloorStepsLimit) {
      const double pace = (CKXElapsedTime - windowStart) / windowSteps;
      const double left = lastScan - CKXElapsedTime;
      const double now = CKXPlannedStepsTo(CKXElapsedTime);
      const double ratio = windowSteps / std::fmax(now - CKXPlannedStepsTo(windowStart), 1e-9);
      const double work = (double)CKXNSEDREACTSPECIES * CKXnGridSize;
      if (ratio * (CKXPlanSteps - now) > kCKXStepBudget ||
          (CKXNumberOfIterations + ratio * (CKXPlanSteps - now)) * work > kCKXWorkBudget) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "the reacting solver's time steps became too short to reach the last scan (%ld steps "
                      "of %.2g s on average at t = %.0f s, %.0f s to go, %.3g times as many as planned): the "
                      "reactions cannot be followed with these parameters",
                      windowSteps, pace, CKXElapsedTime, left, ratio);
        CKXFailure = text;
        CKXDiscretizationError = 1;
        return;
      }
      windowSteps = 0, windowStart = CKXElapsedTime;
    }
    if (CKXnFloorSteps > kCKXFloorStepsLimit) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "the reacting solver's time step stayed at its floor (%g s) for %ld steps at t = %.0f s: "
                    "the reactions cannot be followed with these parameters",
                    CKXSRMINDT, CKXnFloorSteps, CKXElapsedTime);
      CKXFailure = text;
      CKXDiscretizationError = 1;
      return;
    }
    // Scans (and strips of a scan) are written when their time has come, never from a profile
    // that gained or lost material or overflowed.
    if (CKXElapsedTime >= CKXnextcurvetime && !CKXAmountsAsLoaded()) {
      CKXDiscretizationError = 1;
      return;
    }
    CKXEquilibTest = (float)r;
    if (CKXpStepOutput)
      CKXpStepOutput(CKXEquilibTest);
    else
      CKXEachIterationOutput(CKXEquilibTest);
    CKXEquilibTest = (float)(CKXEquilibTest / CKXholddt);
    if (CKXDepletionInVisibleWindow()) CKXrunning = 0;
    if (CKXholddt >= 30 && CKXEquilibTest < CKXEquilibriumCond)
      CKXnearEquilibriumPasses++;
    else
      CKXnearEquilibriumPasses = 0;
    if (CKXnearEquilibriumPasses > 10 && CKXrunning) {
      CKXrunning = 0;
      CKXbEquilibriumStopped = true;
    }
  }
}

void CSedKinetix::CKXZeroRemainingScans() {
  for (int pos = CKXnextcurve; pos <= CKXNFILES; pos++) {
    int f = CKXpCTIMEORDER[pos];
    if (bCKXWithVariableOutputGrid) {
      if (CKXpptmpOutputArray)
        for (int j = 1; j <= CKXpVarnout[f]; j++) CKXpptmpOutputArray[f][j] = 0;
    } else if (bCKXAddToSameOutputGrid) {
      if (CKXpptmpOutputArray)
        for (int j = 1; j <= CKXpnout; j++) CKXpptmpOutputArray[f][j] = 0;
    } else if (CKXppOutputArray[f]) {
      for (int j = 1; j <= CKXpnout; j++) CKXppOutputArray[f][j] = 0;
    }
  }
}

int DepletionTestNode(const double* grid, int n, double s, float fitleft, float fitright,
                      int previous) {
  int k = previous;
  if (s > 0) {
    k = n;
    for (int i = 1; i <= n; i++)
      if (grid[i] > fitright) {
        k = i;
        break;
      }
  } else if (s < 0) {
    k = 1;
    for (int i = 1; i <= n; i++)
      if (!(grid[i] > fitleft)) k = i;
  }
  return k >= 1 && k <= n ? k : 1;
}

void CSedKinetix::CKXInitializeDepletionTest() {
  CKXdepletiontestindx = DepletionTestNode(CKXGrid, CKXnGridSize, CKXSimSedcoeff,
                                           CKXSimFitLeftLim, CKXSimFitRightLim,
                                           CKXdepletiontestindx);
  CKXdepletion = (float)(CKXdepletionratio * CKXFree[CKXdepletiontestindx]);
  CKXLoadedSignal = 0;
  for (int i = 1; i <= CKXnGridSize; i++) CKXLoadedSignal = std::fmax(CKXLoadedSignal, std::fabs(CKXFree[i]));
  // With a species that does not sediment (s = 0) no node tells that the window emptied: the
  // meniscus empties as a complex of it sediments away while the scans still hold the
  // boundary. Such a run has no depletion stop.
  if (CKXSimSedcoeff == 0) CKXdepletion = -HUGE_VALF;
  CKXbDepletionStopped = false;
}

// The window has emptied when the test node beyond it has lost its plateau. That can only
// happen once the slowest species' boundary has moved past the fit window (reactions take its
// material along faster, never slower): before, a low value there is an oscillation of a grid
// that does not resolve the run, and stopping on it wrote the remaining scans as 0 (a zero
// model without a word). The earlier solver's binding sets its own depletion test, without the
// loaded signal, and keeps its rule.
bool CSedKinetix::CKXDepletionInVisibleWindow() {
  if (!(CKXFree[CKXdepletiontestindx] < CKXdepletion)) return false;
  const double x = CKXSimSedcoeff * 1e-13 * CKXOmegaSqrT;
  const bool gone = CKXSimSedcoeff > 0 ? CKXSimMeniscus * std::exp(x) > CKXSimFitRightLim
                                       : CKXSimBottom * std::exp(x) < CKXSimFitLeftLim;
  if (!gone && CKXLoadedSignal > 0) return false;
  CKXbDepletionStopped = true;
  return true;
}

void CSedKinetix::OutputSedReactSpecies(int nb) {
  if (!CKXbSedReactMolarVecsAllocated || !CKXitervecalloc) return;
  WriteSedReactSpeciesFiles(nb, CKXnGridSize, CKXGrid, CKXFreeReactMolar, CKXNSEDREACTSPECIES,
                            CKXSedReactConcScale, CKXFree, CKXOmega, CKXElapsedTime);
}

bool WriteSedReactSpeciesFiles(int nb, int n, const double* grid, double* const* molar,
                               int nspecies, double scale, const double* total, double rpm,
                               double time) {
  if (n < 1 || !grid || !molar || !total) return false;
  float* r = vector(1, n);
  float* v = vector(1, n);
  for (int i = 1; i <= n; i++) r[i] = (float)grid[i];
  double om = 2 * M_PI * rpm / 60;
  std::string folder = plat::WorkFolder();
  char name[600];
  bool ok = true;
  auto write = [&](const char* fn) {
    ok = SaveCurveInVUZFormat(fn, n, r, v, nullptr, "", false, plat::FILETIME{},
                              plat::FILETIME{}, plat::FILETIME{}, false, 'R', 0, 0,
                              (long)std::floor(rpm), (long)std::floor(time),
                              (float)(om * om * time), 0, 0) && ok;
  };
  for (int s = 1; s <= nspecies; s++) {
    for (int i = 1; i <= n; i++) v[i] = (float)(scale * molar[s][i]);
    std::snprintf(name, sizeof name, "%s%d.R%d", folder.c_str(), nb, s);
    write(name);
  }
  for (int i = 1; i <= n; i++) v[i] = (float)total[i];
  std::snprintf(name, sizeof name, "%stotal%d.R00", folder.c_str(), nb);
  write(name);
  free_vector(r, 1, n);
  free_vector(v, 1, n);
  return ok;
}
