// Running one solution: refusals with their messages, the acceleration check, the choice
// between the static grid and the moving hat, the pass of the scheme, the fallbacks after a
// failed pass, the corrections after a pass and the adding onto the caller's rows.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "datafiles/xladat.h"
#include "kit/physdomain.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/clsettings.h"
#include "lamm/clstepbudget.h"
#include "lamm/geometryswitches.h"
#include "platform/sys/clocale.h"

namespace {
thread_local bool tStepBudgetEnded = false;
}  // namespace

bool CLStepBudgetEndedRun() { return tStepBudgetEnded; }
void CLClearStepBudgetEnd() { tStepBudgetEnded = false; }

CLStepBudget::CLStepBudget(const CLammIdeal& p)
    : end_(p.CLNFILES >= 1 && p.CLpCTIMEORDER ? p.CLScanTime(p.CLpCTIMEORDER[p.CLNFILES]) : 0.0),
      windowStart_(p.CLElapsedTime) {}

bool CLStepBudget::Exceeded(const CLammIdeal& p) {
  if (++steps_ % kWindow != 0) return false;
  const double t = p.CLElapsedTime, mean = (t - windowStart_) / kWindow;
  windowStart_ = t;
  const double needed = mean > 0 ? (end_ - t) / mean : HUGE_VAL;
  if (!(t < end_) || needed <= kMaxSteps) return false;
  char text[300];
  std::snprintf(text, sizeof text,
                "the Lamm solution of s = %g S, D = %g cm^2/s cannot be computed: its time steps "
                "(%.2g s) would need some %.1e steps to reach the last scan at %.0f s",
                p.CLSedcoeff, p.CLDiffcoeff, mean, needed, end_);
  if (!RaiseSolverFailure(text)) ErrorMessage(text, 0);
  tStepBudgetEnded = true;
  return true;
}

int CLRefuseSettings(const CLammIdeal& p) {
  char text[200];
  if (!(p.CLUserRelativeIncrease > 0) || !std::isfinite(p.CLUserRelativeIncrease)) {
    std::snprintf(text, sizeof text,
                  "Lamm equation setting max dc/c = %g cannot be used: the time steps would not "
                  "advance (enter a value above 0)",
                  p.CLUserRelativeIncrease);
  } else if (!(p.CLfGridSizePPS > 0 && p.CLfGridSizePPS <= kCLMaxGridSizePPS)) {
    std::snprintf(text, sizeof text,
                  "Lamm equation setting points per sigma = %g cannot be used (enter a value "
                  "above 0 and at most %g)",
                  static_cast<double>(p.CLfGridSizePPS), static_cast<double>(kCLMaxGridSizePPS));
  } else {
    return 0;
  }
  if (!RaiseSolverFailure(text)) ErrorMessage(text, 0);
  return kCLRefused;
}

namespace {

// A refusal said in the user's words: raised to the fit or run that collects failures (said
// once, at its end), otherwise shown.
int Refuse(const std::string& text, int code) {
  if (!RaiseSolverFailure(text)) ErrorMessage(text.c_str(), 0);
  return code;
}

// Why the loaded cell and species cannot be solved, naming the values.
std::string LoadFault(const CLammIdeal& p) {
  const double m = p.CLMeniscus, b = p.CLBottom, left = p.CLFitLeftLim, right = p.CLFitRightLim;
  if (!(m > 0) || !(b > 0))
    return plat::CFormat("meniscus %g cm and bottom %g cm must lie above 0", m, b);
  if (m > b) return plat::CFormat("the meniscus %g cm lies beyond the bottom %g cm", m, b);
  if (!(m <= left && left <= b && m <= right && right <= b))
    return plat::CFormat("the fitting limits %g to %g cm reach outside the cell from meniscus %g cm to bottom %g cm",
                         left, right, m, b);
  if (p.CLIniUniConc < 0) return plat::CFormat("the loading concentration %g lies below 0", p.CLIniUniConc);
  if (p.CLDiffcoeff < 0) return plat::CFormat("the diffusion coefficient %g cm^2/s lies below 0", p.CLDiffcoeff);
  return "its cell or species are not set";
}

// A part of the solver that was not loaded before the run: a fault of the program, not of the
// values the user gave.
int NotLoaded(const char* what, int code) {
  return Refuse(std::string("the Lamm equation cannot be solved: ") + what + " (a fault of the program)", code);
}

}  // namespace

// Checks of the loaded parameters; the message and the code, or 0 when the run may start.
static int RefusalCode(CLammIdeal* p) {
  if (int code = CLRefuseSettings(*p)) return code;
  if (bTestGeometry || bLammLinear || bExternalLoad || bConstantForceLamm)
    return Refuse("the Lamm equation cannot be solved for a special cell geometry or force (switched on for tests)",
                  kCLRefused);
  if (!p->bCLSimParamsLoadOK) return Refuse("the Lamm equation cannot be solved: " + LoadFault(*p), kCLRefused);
  if (!p->bCLOutputParamsLoadOK) return NotLoaded("no scans were given for its solution", kCLRefused);
  if (!p->bCLGlobalModelLoadOK) return NotLoaded("no model was set", kCLRefused);
  if (!p->bCLLammDiscLoadOK) return NotLoaded("its grid and time-step settings were not loaded", kCLRefused);
  if (!p->bCLSelfAssocLoadOK) return NotLoaded("the self-association parameters were not loaded", kCLRefused);
  if (!p->bCLNonidLoadOK) return NotLoaded("the non-ideality parameters were not loaded", kCLNonidLoad);
  if (!p->bCLSecondCompLoadOK) return NotLoaded("the second component's parameters were not loaded", kCLRefused);
  if (p->CLbRampOmega && p->CLbCheckRotorAcceleration) {
    double acc = p->pVUZDataToSimulate[p->CLpCTIMEORDER[1]].Accelerationdwdt;
    if (acc > 0.0001 && acc < kMinRotorAcceleration) {
      ErrorMessage("too slow rotor acceleration", 0);
      BKBINTERRUPT = true;
      return kCLSlowRotor;
    }
  }
  return 0;
}

int CLammIdeal::CLRunSedimentation() {
  int refused = RefusalCode(this);
  if (refused) return refused;
  CLCalculateRotorSpeedProfile();
  if (CLSolveSettledBeforeFirstScan()) return kCLSolved;
  CLSelectLammAlgorithm();
  CLAdjustRampdt();
  CLSetGridSize();
  CLCheckShuttingOffDiff();
  if (!CLitervecalloc) return kCLNoMemory;
  CLInitializeConcentrations();
  CLPassesRun = 0;
  CLNodeStepsAllPasses = 0;
  CLClearStepBudgetEnd();
  if (CLDiffcoeff != 0) {
    CLbNoSed = false;
    CLSimulateLamm();
    CLSimulateLammPostFix();
    // Steps that cannot reach the last scan: no other pass would either.
    if (CLStepBudgetEndedRun()) return kCLRefused;
    if (CLDiscretizationError || CLTriDiagError) {
      int code = CLFallbacks();
      if (code) return code;
    }
    if (bCLWithVariableOutputGrid || bCLAddToSameOutputGrid) {
      for (int i = 1; i <= CLNFILES; i++) {
        int np = bCLWithVariableOutputGrid ? CLpVarnout[i] : CLpnout;
        float* out = CLppOutputArray[i];
        const float* tmp = CLpptmpOutputArray[i];
        for (int j = 1; j <= np; j++) out[j] += tmp[j];
      }
    }
  } else if (CLbSelfAssociation || CLbNonIdealInteract) {
    ErrorMessage(
        "D = 0 or s = 0 models are not implemented yet for concentration dependent sedimentation "
        "models",
        0);
  } else if (CLSedcoeff != 0) {
    CLbNoSed = false;
    if (CLbInhomogeneousSolvent && !CLbCompressibleSolvent)
      ErrorMessage("D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", 0);
    else
      CLSimulateNoDiff();
  } else {
    CLbNoSed = true;
    CLSimulateNoSedNoDiff();
  }
  FinishupRemainingMovieFrames();
  if (CLDiscretizationError) return kCLDiscretization;
  if (CLTriDiagError) return kCLTriDiag;
  if (CLNonidealRangeError) return kCLNonidRange;
  return kCLSolved;
}

// The equilibrium of a species in a sector cell, c(r) = A exp(σ r²) with σ = s ω² / (2 D)
// holding the loading's mass, ∫ c r dr = c0 (b² − m²) / 2, written with expm1 so that a σ of
// either sign and any size stays finite: a pellet at the bottom, a floating layer at the
// meniscus, or a gentle gradient. It is used only where the departure from it at the first
// scan lies far below the float resolution of the loading by either of two bounds:
//  - the boundary has gone: the boundary without diffusion would have crossed the cell three
//    times over in ln r, and lie beyond its far end by 6 widths 2√(D t) of its spread (erfc 6
//    ≈ 2e-17), so what trails it has reached the far end, whose layer is the equilibrium's;
//  - diffusion has evened it out: the slowest relaxation of the Lamm equation in a cell of
//    length L, D (π²/L² + (v/2D)²) with the least speed v = s ω² m, integrated over the time
//    (∫ω⁴ dt ≥ (∫ω² dt)² / t), exceeds 100 plus Pe/2 (Pe = s ω² b L / D), the bound on how
//    far the first profile departs in the modes' own weights.
// An ordinary run is far from both (s 3 S, D 5e-7 cm²/s after 10 minutes at 50000 rpm: the
// boundary has moved 0.03 cm, and the relaxation is 0.7 against some 160). Models whose
// profile is not that of one ideal species in a uniform solvent, a loading that is not uniform,
// a speed schedule and a recorded movie always step.
bool CLammIdeal::CLSolveSettledBeforeFirstScan() {
  if (CLAnyLocalModel() || CLbSelfAssociation || CLbNonIdealInteract || CLbInhomogeneousSolvent ||
      CLbCompressibleSolvent || bSecondSignalState || CLbBandAnalysis || CLbSynthBoundStepAnalysis ||
      CLbSpatialNonuniformInitial || CLVariableRotorSpeed || bRecordMovieFrames || CLAnyFloCorrection())
    return false;
  const double m = CLMeniscus, b = CLBottom, D = CLDiffcoeff, s = CLSedcoeff * 1e-13;
  // An s beyond the range of s (1e30 from a damaged file) keeps the step budget's refusal.
  if (!(D > 0) || s == 0 || !(std::fabs(CLSedcoeff) <= kMaxSedimentationS) || !(m > 0) || !(b > m) ||
      CLNFILES < 1)
    return false;
  const double t = CLScanTime(CLpCTIMEORDER[1]) - CLStartSimTime;
  if (!(t > 0)) return false;
  const double W = CLOmegaSquareTime(CLStartSimTime + t) - CLOmegaSquareTime(CLStartSimTime);
  if (!(W > 0)) return false;
  const double L = b - m, x = std::fabs(s) * W;  // x: the distance moved in ln r
  const double spread = 12 * std::sqrt(D * t);     // 6 widths 2√(D t)
  const bool gone = x > 3 * std::log(b / m) &&
                    (s > 0 ? m * std::exp(x) - b > spread : m - b * std::exp(-x) > spread);
  const double v2t = s * s * m * m * W * W / t, pe = std::fabs(s) * (W / t) * b * L / D;
  const bool evened = D * t * M_PI * M_PI / (L * L) + v2t / (4 * D) > 100 + pe / 2;
  if (!gone && !evened) return false;
  // σ in 1/cm² at the speed of the scans; u = σ (b² − m²).
  const double w = CLConstOmega * 2 * M_PI / 60, sigma = s * w * w / (2 * D), u = sigma * (b * b - m * m);
  const double c0 = CLIniUniConc;
  auto at = [&](double r) {
    r = r < m ? m : r > b ? b : r;
    if (u == 0) return c0;
    return sigma > 0 ? c0 * u * std::exp(sigma * (r * r - b * b)) / -std::expm1(-u)
                     : c0 * u * std::exp(sigma * (r * r - m * m)) / std::expm1(u);
  };
  for (int f = 1; f <= CLNFILES; f++) {
    float* row = CLTargetRow(f);
    float* radii = CLScanRadii(f);
    const int np = CLScanNPoints(f);
    if (!row || !radii) continue;
    for (int i = 1; i <= np; i++) row[i] = (float)at(radii[i]);
    if (CLbCorrectAbsorbanceRadialRes) CLLogConvoluteScan(np, CLfAbsorbanceScanRadialResolution, radii, row);
  }
  if (bCLWithVariableOutputGrid || bCLAddToSameOutputGrid) {
    for (int f = 1; f <= CLNFILES; f++) {
      const int np = bCLWithVariableOutputGrid ? CLpVarnout[f] : CLpnout;
      float* out = CLppOutputArray[f];
      const float* tmp = CLpptmpOutputArray[f];
      for (int j = 1; j <= np; j++) out[j] += tmp[j];
    }
  }
  CLnScansWritten = CLNFILES;
  CLPassesRun = 0;
  CLNodeStepsAllPasses = 0;
  return true;
}

void CLammIdeal::CLRepeatPass() {
  CLInitializeConcentrations();
  CLSimulateLamm();
  CLSimulateLammPostFix();
}

// n(x): floor(x) clamped to the upper, then the lower grid limit.
static int GridN(double x, int lo, int hi) {
  double v = std::floor(x);
  if (!(v <= hi)) v = hi;
  if (v < lo) v = lo;
  return (int)v;
}

// The passes after a failed one: without lower cutoff, then on the moving hat, then on the
// static grid with the meniscus fix. A fallback never runs on fewer points than a pass before
// it (the remembered automatic sizes are 0 when the automatic size was off, and a coarser grid
// only oscillates more). Returns 1 when a re-allocation failed (no pass then runs on missing
// vectors), else 0; the error flags of the last pass decide the result.
int CLammIdeal::CLFallbacks() {
  int lo = CLnGridSizeLowerLimit, hi = CLnGridSizeUpperLimit;
  int nfloor = CLnGridSize;  // points of the failed pass
  CLGridWantedSize = 0;      // the fallbacks size their grids themselves
  auto atLeastFloor = [&](int n) { return n < nfloor ? nfloor : n; };
  if (CLbSelfAssociation || CLbNonIdealInteract) {
    CLbCNNfixF1Instability = true;
    CLCalculateRotorSpeedProfile();
    CLAdjustRampdt();
    CLnGridSize = atLeastFloor(GridN(CLfMinClaverieGridSize, lo, hi));
    if (!CLChangeNGrid(CLnGridSize)) return kCLNoMemory;
    CLRepeatPass();
    CLbCNNfixF1Instability = false;
    return 0;
  }
  bool savedCut = CLbWithLowLimCutOffIfPossible;
  CLbWithLowLimCutOffIfPossible = false;
  CLCalculateRotorSpeedProfile();
  CLAdjustRampdt();
  CLRepeatPass();
  int code = 0;
  if ((CLDiscretizationError || CLTriDiagError) && CLbClaverieCN) {
    CLbClaverieCN = false;
    CLbMovingGrid = true;
    CLCalculateRotorSpeedProfile();
    CLAdjustRampdt();
    // The moving hat needs at least 21 nodes.
    CLnGridSize = atLeastFloor(GridN(CLfMinMovingHatGridSize, lo > 21 ? lo : 21, hi > 21 ? hi : 21));
    if (!CLChangeNGrid(CLnGridSize)) code = kCLNoMemory;
    if (!code) {
      CLRepeatPass();
      if (CLnGridSize > nfloor) nfloor = CLnGridSize;
    }
    CLbClaverieCN = true;
    CLbMovingGrid = false;
    CLbFixedDt = false;
  }
  if (!code && (CLDiscretizationError || CLTriDiagError)) {
    CLbCNNfixF1Instability = true;
    CLbClaverieCN = true;
    CLbMovingGrid = false;
    CLbFixedDt = false;
    CLCalculateRotorSpeedProfile();
    CLAdjustRampdt();
    // Clamped before the dynamic grid: when the automatic size was not computed the remembered
    // size is 0, which would leave no vectors allocated.
    int base = atLeastFloor(GridN(CLfMinClaverieGridSize, lo, hi));
    CLnGridSize = base;
    if (CLbOptimizeClaverieGrid && CLTestNoBackDiffusion(CLSedcoeff, CLDiffcoeff) &&
        !CLbBandAnalysis && !CLbSynthBoundStepAnalysis) {
      // The widening grid drops points towards the bottom: start it from a larger equidistant
      // size until it keeps at least the points of the passes before. The sizes it can take
      // lie on a ladder, so some floors are never met: after the last try the grid stays as
      // built, its vectors allocated for its own size.
      for (int tries = 1;; tries++) {
        CLMakeClaverieGridDynamic(CLfMinClaverieMinr);
        if (!CLitervecalloc || CLnGridSize >= nfloor || tries == 8) break;
        base = (int)std::ceil((double)base * nfloor / CLnGridSize) + 1;
        CLnGridSize = base;
      }
    } else {
      CLChangeNGrid(CLnGridSize);
    }
    if (!CLitervecalloc) code = kCLNoMemory;
    if (!code) CLRepeatPass();
    CLbCNNfixF1Instability = false;
  }
  CLbWithLowLimCutOffIfPossible = savedCut;
  return code;
}

void CLammIdeal::CLStartPass() {
  CLrunning = 1;
  CLNumberOfIterations = 0;
  CLElapsedTime = CLStartSimTime;
  CLnextcurve = 1;
  CLnextcurvetime = CLScanTime(CLpCTIMEORDER[1]);
  CLINTERRUPT = false;
  CLtimeron = 1;
  CLtimert = CLnextcurvetime;
  CLiScanTimeGridIndexAccumulated = 0;
  CLScanTimeAccumulated = 0;
  CLiScanTimeUpdatesMade = 0;
  CLnScansWritten = 0;
  CLdt = CLuserdefdt;
  CLMaxRelativeIncrease = CLUserRelativeIncrease;
  CLMinRelativeIncrease = 0.05 * CLUserRelativeIncrease;
  CLDesiredRelativeIncrease = 0.2 * CLUserRelativeIncrease;
  if (bRecordMovieFrames) {
    CLStartMovie();
    CLRecordMovieFrame(CLElapsedTime, CLGrid);
  }
}

void CLammIdeal::CLEndPass() {
  if (CLINTERRUPT) BKBINTERRUPT = true;
  CLPassesRun++;
  CLNodeStepsAllPasses += (double)CLnGridSize * (double)CLNumberOfIterations;
}

void CLammIdeal::CLSimulateLamm() {
  CLStartPass();
  if (CLbLocalSandD) {
    MoDiEvolution();
  } else if (CLbClaverieCN) {
    CLCCNCompleteEvolution();
  } else if (CLbMovingGrid) {
    if (CLnGridSize < 21) {
      CLDiscretizationError = 1;
    } else {
      CLMHCompleteEvolution();
      if (CLmhr) CLMapCurrentGrid();
    }
  } else {
    // No scheme: nothing was solved and the outputs still hold an earlier run's values.
    CLDiscretizationError = 1;
  }
  CLEndPass();
}

void CLammIdeal::CLSelectLammAlgorithm() {
  if (CLbSelfAssociation || CLbNonIdealInteract) {
    CLbClaverieCN = true;
    CLbFixedDt = false;
    CLbMovingGrid = false;
    CLbOptimizeClaverieGrid = false;
    CLbAutoDynamicGridSize = false;
    return;
  }
  // Photobleaching with a dark state is solved on the static grid.
  if (bSecondSignalState) {
    CLbClaverieCN = true;
    CLbFixedDt = false;
    CLbMovingGrid = false;
    return;
  }
  if (!CLbAutoSimMethod) {
    if (CLbClaverieCN || CLbMovingGrid) return;
    // Neither scheme chosen (the preferences file and the Global Parameters dialog can clear
    // both): choose as the automatic setting does rather than solve nothing. Said once.
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
      ErrorMessage(
          "no Lamm equation algorithm selected: the algorithm is chosen automatically", 0);
  }
  float t = (float)CLSCHANGEMETHOD;
  bool sized = CLbOptimizeClaverieGrid && CLbAutoDynamicGridSize && !CLbBandAnalysis &&
               !CLbSynthBoundStepAnalysis;
  if (sized) t = (float)CLSCHANGEMETHODOPT;
  if (CLSedcoeff < 0 && CLDiffcoeff < 1e-8) t = 0.1f * t;
  float w = pVUZDataToSimulate[CLpCTIMEORDER[CLNFILES]].Omega / 30000.0f;
  float limit = t / (w * w);
  // From a third of the threshold a sedimenting species already takes the moving hat when the
  // automatic static grid cannot give it its points within the upper grid limit: there the
  // static grid costs more and is less accurate than the moving hat (a 20 S species at
  // 50 000 rpm: 46 ms and window rms 9e-4 on 2000 static points, 9.5 ms and 4.4e-4 on the
  // moving hat's 1060). Below a third of the threshold the moving hat's own error is the larger one.
  bool hat = std::fabs(CLSedcoeff) >= limit ||
             (sized && CLSedcoeff >= limit / 3 && !CLStaticGridWithinLimit());
  // Where diffusion evens out the sedimentation across the cell (the equilibrium gradient
  // exp(ω²|s|(b² − m²)/(2D)) below e: an s of thousands of S with a D of cm²/s, as a molar mass
  // typed for s gives), there is no boundary for the moving hat to follow, and following the s
  // one grid cell per swap would take millions of steps; the static grid reaches the
  // equilibrium in a few.
  if (hat && CLDiffcoeff > 0) {
    const double omega = w * 30000.0 * (2 * M_PI / 60);
    const double x = omega * omega * std::fabs(CLSedcoeff) * 1e-13 *
                     (CLBottom * CLBottom - CLMeniscus * CLMeniscus) / (2 * CLDiffcoeff);
    if (x < 1) hat = false;
  }
  if (!CLVariableRotorSpeed && hat) {
    CLbClaverieCN = false;
    CLbMovingGrid = true;
    CLbAutoGridSed = true;
  } else {
    CLbClaverieCN = true;
    CLbFixedDt = false;
    CLbMovingGrid = false;
  }
}

// Scans not reached get zeros after a depletion stop, and the final profile after an
// equilibrium stop (the profile no longer changes).
void CLammIdeal::CLFillRemainingScans(bool bzeros) {
  for (int k = CLnScansWritten + 1; k <= CLNFILES; k++) {
    int f = CLpCTIMEORDER[k];
    if (bzeros) {
      float* row = CLTargetRow(f);
      int np = CLScanNPoints(f);
      if (row)
        for (int j = 1; j <= np; j++) row[j] = 0;
    } else {
      for (int i = 1; i <= CLnGridSize; i++) CLCopyFree[i] = CLFree[i];
      CLOutputScanRow(f);
    }
  }
}

void CLammIdeal::CLSimulateLammPostFix() {
  if (CLbDepletionStopped) CLFillRemainingScans(!CLbEquilibriumStopped);
  if (CLAnyFloCorrection())
    for (int f = 1; f <= CLNFILES; f++)
      CLApplyFloCorrections(f, CLTargetRow(f), CLAbsOffsetTime + pVUZDataToSimulate[f].RealTime);
}

// Under a speed schedule a species whose diffusion stays within ten grid spacings until its
// boundary reaches the right fit limit is solved without diffusion.
bool CLammIdeal::CLCheckShuttingOffDiff() {
  if (CLSedcoeff <= 0) return false;
  if (CLDiffcoeff == 0) return true;
  if (!CLVariableRotorSpeed) return false;
  int before = 0;
  for (int k = 1; k <= CLNFILES; k++) {
    const XLAPARAMETER& h = pVUZDataToSimulate[CLpCTIMEORDER[k]];
    float pos = (float)(CLMeniscus * std::exp(CLSedcoeff * 1e-13 * h.OmegaSquareT));
    if (pos >= CLFitRightLim) break;
    before = k;
  }
  if (before == 0) {
    CLDiffcoeff = 0;
    return true;
  }
  double t = pVUZDataToSimulate[CLpCTIMEORDER[before]].ElapsedSeconds;
  if (10 * (CLBottom - CLMeniscus) / (CLnGridSize - 1) >= std::sqrt(CLDiffcoeff * t)) {
    CLDiffcoeff = 0;
    return true;
  }
  return false;
}
