// Static-grid Crank-Nicolson scheme: the run, one step, the adaptive step control driven by
// the largest relative change, and the bookkeeping of an accepted step.
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/clstepbudget.h"
#include "lamm/clstepplan.h"


static double UpperLimitDt(double omega, double D, double s) {
  double u = s == 0 ? 1000.0 : 0.5 * omega * omega * D / s;
  if (u > 1000) u = 1000;
  if (!(u >= 10)) u = 10;
  return u;
}

void CLammIdeal::CLCCNCompleteEvolution() {
  if (!CLitervecalloc) return;
  int n = CLnGridSize;
  CLEquilibTest = 1;
  CLoldtimeinc = 0;
  CLTriDiagError = CLDiscretizationError = CLiCountDecreaseStepSize = 0;
  CLbEquilibriumStopped = false;
  bool anyPositive = false;
  for (int i = 1; i <= n && !anyPositive; i++)
    if (CLFree[i] > 0 || (bSecondSignalState && CLFreeDark && CLFreeDark[i] > 0)) anyPositive = true;
  if (!anyPositive) {
    CLdt = 10;
    while (CLrunning) {
      CLElapsedTime += CLdt;
      CLEachIterationOutput(CLEquilibTest);
    }
    CLbCantUseGridCutoffs = false;
    return;
  }
  CLINIPLATEAU = CLFree[1];
  CLInitializeSoundBounds();
  if (CLbInhomogeneousSolvent) CLInitializeSolvent(CLGrid);
  if (CLSedimentSecondComponent) CLInitializeSecondComponent();
  CLCCNCalculatePhi(n);
  CLiMaxActiveLOWLIM = (int)std::floor(0.95 * n);
  double w = RpmToRadPerSec(CLOmega);
  if (CLbWithLowLimCutOffIfPossible && CLSedcoeff > 0 && !CLbBandAnalysis &&
      !CLbSpatialNonuniformInitial) {
    CLbWithSimLimCutOff = true;
    CLclowlimcutoff = CLRELCUTOFFLIM * CLFree[1];
    CLiActiveLOWLIM = 1;
    CLCCNomomContiSed = w * w * CLSedcoeff * 1e-13;
    CLINIPLATEAU = CLUPLIMplateauheight = CLFree[1];
    CLUPLIMplateauCalcTime = 0;
    CLiActiveUPLIMInc = (int)std::floor(0.1 * n);
    CLbNoLowlimCutoff = false;
    if (!CLbShutOffBackDiffusion || CLbInhomogeneousSolvent) {
      CLbNoUplimCutoff = true;
      CLiActiveUPLIM = n;
    } else if (!CLVariableRotorSpeed) {
      CLbNoUplimCutoff = false;
      CLiActiveUPLIM = CLiActiveUPLIMInc;
      CLModifyPhiNewUpLim(CLiActiveUPLIMInc);
    }
  } else {
    if (CLFree[1] > 0 ||
        (bSecondSignalState && CLFreeDark && CLFree[1] + CLFreeDark[1] > 0)) {
      CLclowlimcutoff = CLRELCUTOFFLIM * CLFree[1];
    } else {
      float sum = 0;
      for (int i = 1; i <= n; i++)
        sum += (float)(CLFree[i] + (bSecondSignalState && CLFreeDark ? CLFreeDark[i] : 0));
      CLclowlimcutoff = CLRELCUTOFFLIM * sum / n;
    }
    CLbWithSimLimCutOff = false;
    CLbNoLowlimCutoff = CLbNoUplimCutoff = true;
    CLiActiveLOWLIM = 1;
    CLiActiveUPLIM = n;
  }
  CLupperlimitdt = CLbExternControlUpperlimitdt ? ExternalUpperlimitdt
                                                : UpperLimitDt(CLOmega, CLDiffcoeff, CLSedcoeff);
  CLInitializeDepletionTest();
  if (bSecondSignalState) {
    bWhileBurning = bAllBurnOver = false;
    if (!InitializeBurn()) ErrorMessage("Error in InitializeBurn", 0);
  }
  if (CLbBandAnalysis || CLbSpatialNonuniformInitial) CLdt = 0.1;
  CLholddt = 0;
  int nsmall = 0, nnearEq = 0;
  InterruptPoll poll(CLINOWNTHREAD);  // a key stops the run within a few steps
  CLStepBudget budget(*this);
  while (CLrunning && !CLTriDiagError && !CLDiscretizationError) {
    if (poll.Stop()) {
      CLINTERRUPT = true;
      break;
    }
    if (budget.Exceeded(*this)) {
      CLDiscretizationError = 1;
      break;
    }
    CLholddt = CLdt != 0 ? CLdt : 1;
    if (CLSedimentSecondComponent) CLSecondComponentMarkStepStart();
    CLEquilibTest = (float)CLCCNPropagateInTime();
    if (CLbWithSimLimCutOff) {
      CLSetilowlimCutoff();
      CLSetiuplimCutoff(CLElapsedTime);
    }
    if (CLSedimentSecondComponent) {
      CLSecondComponentPropagateInTime();
      if (CLbDynamicGradient) {
        CLUpdateSolvent(CLGrid);
        CLCCNCalculatePhi(CLiActiveUPLIM);
        CLnewdiffmat = 1;
      }
    }
    if (CLdt < 1e-12) {
      if (++nsmall > 100) CLDiscretizationError = 1;
    } else {
      nsmall = 0;
    }
    CLEachIterationOutput(CLEquilibTest);
    CLEquilibTest = (float)(CLEquilibTest / CLholddt);
    if (CLDepletionInVisibleWindow()) CLrunning = 0;
    if (CLholddt >= 30 && CLEquilibTest < CLEquilibriumCond)
      nnearEq++;
    else
      nnearEq = 0;
    if (nnearEq > 10) {
      CLbDepletionStopped = true;
      CLbEquilibriumStopped = true;
      CLrunning = 0;
    }
  }
  CLbCantUseGridCutoffs = false;
}

// Shortens CLdt at the photobleaching times (burn start, end, reset).
static void LimitAtBurnTimes(CLammIdeal* p) {
  if (!p->bSecondSignalState) return;
  if (p->bWhileBurning && p->CLdt > p->BurningMaxDt) p->CLdt = p->BurningMaxDt;
  for (double T : {p->BurnStartTime, p->BurnEndTime, p->BurnResetTime})
    if (p->CLElapsedTime < T && p->CLElapsedTime + p->CLdt > T) p->CLdt = T - p->CLElapsedTime;
}

// The mixed proposal: a blend of the step that would give the desired relative change and the
// fixed factor, within a tenfold change of the last try.
static double Proposal(CLammIdeal* p, double inc, double fixed) {
  double dtlin = inc == 0 ? 0 : p->CLDesiredRelativeIncrease / inc * p->CLdt;
  p->CLlasttrydt = p->CLdt;
  return fixed + p->CLAdjustMixLinFactor * (dtlin - fixed);
}

// Steps planned from the physics instead of grown from the last step's change, for a single
// sedimenting species on the static grid: the boundary moves a fixed fraction of its own width
// sqrt(h² + 2Dt) per step (at most a tenth of the elapsed time while diffusion dominates). The
// sequence is a smooth function of s, D and time, so the solution is too (the last step before
// a scan shrinks continuously to zero as s changes); the ratchet of growing and cutting steps
// made the step count, and with it chi-square, jump with s. Steps still shrink where the
// relative change exceeds its limit. Once the boundary has reached the bottom the profile
// relaxes towards equilibrium, and the steps grow again from their change.
bool bLammPlannedSteps = true;

bool CLPlannedStepsApply(const CLammIdeal& p, double s, double D) {
  return bLammPlannedSteps && !p.CLbFixedDt && s > 0 && D > 0 && !p.CLbBandAnalysis &&
         !p.CLbSynthBoundStepAnalysis && !p.CLbSpatialNonuniformInitial && !p.bSecondSignalState &&
         !p.CLSedimentSecondComponent && !p.CLVariableRotorSpeed && !p.CLbInhomogeneousSolvent &&
         p.CLMeniscus * std::exp(s * 1e-13 * p.CLOmegaSquareTime(p.CLElapsedTime)) < p.CLBottom;
}

// The planned step at the current time: with max dc/c 1 the boundary moves 3 % of its width
// per step, proportionally less for smaller settings. CN's phase lag grows with the square of
// the fraction and is the same at every step of the plan: at 4 % it put s of a 10 S species a
// third of a standard error (noise 0.005, 40 scans) above the exact solution, at 3 % a fifth.
double CLPlannedStep(const CLammIdeal& p, double s, double D, double upper) {
  constexpr double kFraction = 0.03;
  const double t = p.CLElapsedTime > 0 ? p.CLElapsedTime : 0;
  const double w = RpmToRadPerSec(p.CLOmega), h = (p.CLBottom - p.CLMeniscus) / (p.CLnGridSize - 1);
  const double ws = w * w * s * 1e-13;
  const double rb = p.CLMeniscus * std::exp(s * 1e-13 * p.CLOmegaSquareTime(t));
  double width = std::sqrt(h * h + 2 * D * t);
  if (width > p.CLBottom - p.CLMeniscus) width = p.CLBottom - p.CLMeniscus;
  const double f = kFraction * p.CLUserRelativeIncrease;
  double dt = ws > 0 ? f * width / (ws * rb) : upper;
  const double spread = 2.5 * f * (t + h * h / D);  // diffusion-dominated spreading
  if (dt > spread) dt = spread;
  if (dt > upper) dt = upper;
  return dt;
}

static bool PlannedSteps(const CLammIdeal& p) {
  return CLPlannedStepsApply(p, p.CLSedcoeff, p.CLDiffcoeff);
}

// The planned step rounded down to the ladder of lengths 2^(k/16) s: successive steps share a
// length, so that the factorisation kept for it (CLCCNSolveLight) serves them all instead of
// one each. Never longer than planned; a sixteenth of an octave costs 2-4 % more steps.
bool bLammStepLadder = true;

// The largest rung 2^(k/16) not above dt (dt > 0 and finite): the rungs of one octave are
// formed once, so that every length is exactly the same number in every run.
static double LammStepRungBelow(double dt) {
  static const auto rungs = [] {
    std::array<double, 17> r{};
    for (int i = 0; i <= 16; i++) r[i] = std::exp2((i - 16) / 16.0);  // [1/2, 1]
    return r;
  }();
  int e;
  const double m = std::frexp(dt, &e);  // dt = m 2^e, m in [1/2, 1)
  int i = 15;
  while (i > 0 && rungs[i] > m) i--;
  return std::ldexp(rungs[i], e);
}

static double PlannedStep(const CLammIdeal& p) {
  double dt = CLPlannedStep(p, p.CLSedcoeff, p.CLDiffcoeff, p.CLupperlimitdt);
  if (bLammStepLadder && dt > 0 && dt < HUGE_VAL) dt = LammStepRungBelow(dt);
  return dt;
}

double CLammIdeal::CLCCNPropagateInTime() {
  bool rampLimit = false;
  bool timerPending = CLtimeron != 0;
  int n = CLnGridSize;
  CLlasttrydt = 1;
  if (CLbFixedDt) CLdt = CLMaxRelativeIncrease;
  const bool planned = PlannedSteps(*this);
  if (planned && CLNumberOfIterations > 0) CLdt = PlannedStep(*this);
  int from = CLiActiveLOWLIM <= 3 ? 1 : CLiActiveLOWLIM - 2;
  if (from <= CLiActiveUPLIM) {
    std::copy(CLFree + from, CLFree + CLiActiveUPLIM + 1, CLOldFree + from);
    if (bSecondSignalState && CLFreeDark)
      std::copy(CLFreeDark + from, CLFreeDark + CLiActiveUPLIM + 1, CLOldFreeDark + from);
  }
  LimitAtBurnTimes(this);
  CLdt = SimLimitdt(true, &rampLimit);
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) {
    CLtimeron = 0;
    CLdt = CLtimert - CLElapsedTime;
  }
  if (CLdt == 0) {
    CLdt = 1;
    return 1;
  }
  CLCCNBlowUp = false;
  CLCCNOneStep(CLdt);
  bool blownUp = false;
  if (bSecondSignalState && CLFreeDark) {
    for (int i = 1; i <= n; i++)
      if (!(std::fabs(CLFree[i]) <= 1e100) || !(std::fabs(CLFreeDark[i]) <= 1e100)) blownUp = true;
  } else {
    // the solve checked the rows it wrote; the rest hold zeros, the closed-form plateau, or
    // the saved profile after a failed solve
    blownUp = CLCCNBlowUp && !CLTriDiagError;
  }
  if (blownUp) {
    CLboscillating = true;
    CLDiscretizationError = 1;
    return 0;
  }
  if ((CLbBandAnalysis || CLbSpatialNonuniformInitial) && CLElapsedTime < 10) {
    CLCCNFusedValid = CLCCNRangeValid = false;
    for (int i = 2; i <= n - 1; i++) {
      if (CLFree[i] < 1e-10) {
        double q = 0.5 * CLFree[i] * CLGrid[i];
        CLFree[i - 1] += q / CLGrid[i - 1];
        CLFree[i + 1] += q / CLGrid[i + 1];
        CLFree[i] = 0;
      }
    }
  }
  if (CLElapsedTime + CLdt == CLtimert && CLNumberOfIterations != 0) {
    CLCCNBookKeeping();
    return 1;
  }
  if (CLNumberOfIterations == 0 && (CLFree[1] > 0 || CLbBandAnalysis || CLbSpatialNonuniformInitial)) {
    double dt = CLdt;
    CLCCNBookKeeping();
    return dt;
  }
  if (CLbFixedDt) {
    CLCCNBookKeeping();
    return 1;
  }
  double inc = CLCCNMaxRelativeDifference();
  while (inc > CLMaxRelativeIncrease) {
    if (CLiCountDecreaseStepSize > 10) {
      CLDiscretizationError = 1;
      break;
    }
    if (CLTriDiagError) break;
    CLdt = Proposal(this, inc, CLdt / CLTimestepAdjustFactor);
    if (0.8 * CLlasttrydt <= CLdt && CLdt <= 1.2 * CLlasttrydt) CLdt *= 0.5;
    if (CLdt > 10 * CLlasttrydt) CLdt = 10 * CLlasttrydt;
    if (CLdt > CLupperlimitdt) CLdt = CLupperlimitdt;
    if (CLdt < 1e-15) {
      CLdt = 1e-15;
      CLiCountDecreaseStepSize++;
    }
    if (CLdt < 0.1 * CLlasttrydt) CLdt = 0.1 * CLlasttrydt;
    LimitAtBurnTimes(this);
    CLdt = SimLimitdt(true, &rampLimit);
    CLCCNRetryFromSameOld = true;  // the products of the saved profile still hold
    CLCCNOneStep(CLdt);
    CLCCNRetryFromSameOld = false;
    inc = CLCCNMaxRelativeDifference();
  }
  CLiCountDecreaseStepSize = 1;
  CLincrease = inc;
  CLCCNBookKeeping();
  // A step cut to the scan time that did not land on it exactly (rounding) and was shortened
  // by the control has not reached it: the next steps must still end exactly there.
  if (timerPending && CLElapsedTime < CLtimert) CLtimeron = 1;
  if (planned)
    CLdt = PlannedStep(*this);  // also what the near-equilibrium test divides by
  else
    CLCCNGrowStep(inc);
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) CLdt = CLtimert - CLElapsedTime;
  LimitAtBurnTimes(this);
  CLdt = SimLimitdt(false, &rampLimit);
  return inc;
}

// The next step after an accepted one whose relative change was inc: ten times longer after no
// change, longer by the mixed proposal (doubled when close to the last try) after a change below
// CLMinRelativeIncrease, within 0.1 … 10 times the last try, CLupperlimitdt and 1e-15 s.
void CLammIdeal::CLCCNGrowStep(double inc) {
  if (inc == 0) {
    CLdt *= 10;
  } else if (inc < CLMinRelativeIncrease) {
    CLdt = Proposal(this, inc, CLdt * CLTimestepAdjustFactor);
    if (0.9 * CLlasttrydt <= CLdt && CLdt <= 1.1 * CLlasttrydt) CLdt *= 2;
    if (CLdt > 10 * CLlasttrydt) CLdt = 10 * CLlasttrydt;
    if (CLdt > CLupperlimitdt) CLdt = CLupperlimitdt;
    if (CLdt < 1e-15) CLdt = 1e-15;
    if (CLdt < 0.1 * CLlasttrydt) CLdt = 0.1 * CLlasttrydt;
  }
}

void CLammIdeal::CLCCNOneStep(double timeinc) {
  int n = CLnGridSize;
  CLCCNFusedValid = CLCCNRangeValid = false;
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  if ((CLbRampOmega || CLVariableRotorSpeed) && CLbAccelerating) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, timeinc);
    CLCCNCalculatePhi(CLiActiveUPLIM);
  }
  if (CLiActiveUPLIM != CLiCurrentPhiuplim) CLModifyPhiNewUpLim(CLiActiveUPLIM);
  int U = CLiActiveUPLIM;
  if (CLnewdiffmat || CLbAccelerating) CLCCNMatVersion++;
  if (!dark) {
    // the light population alone: products and factorisations kept across attempts
    CLnewdiffmat = 0;
    CLoldtimeinc = timeinc;
    CLCCNSolveLight(timeinc, U);
    CLbNeedNewEMat = CLTriDiagError != 0;
  } else if (timeinc != CLoldtimeinc || CLnewdiffmat || CLbAccelerating || CLbNeedNewEMat) {
    CLnewdiffmat = 0;
    CLoldtimeinc = timeinc;
    CLCCNCalculateE(timeinc, U);
    CLCCNTriMatMultVector(CLEsub, CLEdiag, CLEup, CLOldFree, CLtmpvec1, U);
    CLCCNtridag(CLEdiagminus1, CLvol, CLEdiagadd1, CLtmpvec1, CLFree, U);
    if (dark) {
      CLCCNTriMatMultVector(CLEsub, CLEdiag, CLEup, CLOldFreeDark, CLtmpvec1, U);
      CLCCNSuperTridag(CLEdiagminus1, CLtmpvec1, CLFreeDark, U);
    }
    // A failed factorisation is rebuilt at the next attempt.
    CLbNeedNewEMat = CLTriDiagError != 0;
  } else {
    CLCCNTriMatMultVector(CLEsub, CLEdiag, CLEup, CLOldFree, CLtmpvec1, U);
    CLCCNSuperTridag(CLEdiagminus1, CLtmpvec1, CLFree, U);
    if (dark) {
      CLCCNTriMatMultVector(CLEsub, CLEdiag, CLEup, CLOldFreeDark, CLtmpvec1, U);
      CLCCNSuperTridag(CLEdiagminus1, CLtmpvec1, CLFreeDark, U);
    }
  }
  int L = CLiActiveLOWLIM;
  if (L >= 4 && !CLTriDiagError && L + 3 <= n) {
    if (dark) CLCCNLowerEdgeGuard(CLFreeDark, L);
    if (!CLTriDiagError) CLCCNLowerEdgeGuard(CLFree, L);
  }
  if (CLTriDiagError) {
    CLCCNFusedValid = CLCCNRangeValid = false;
    int from = L >= 4 ? L - 2 : 1;
    for (int i = from; i <= U; i++) CLFree[i] = CLOldFree[i];
    if (dark)
      for (int i = from; i <= U; i++) CLFreeDark[i] = CLOldFreeDark[i];
  } else if (U < n) {
    double plateau = std::exp(-2 * CLCCNomomContiSed * timeinc) * CLUPLIMplateauheight;
    for (int i = U + 1; i <= n; i++) CLFree[i] = plateau;
  }
}

void CLammIdeal::CLCCNLowerEdgeGuard(double* c, int L) {
  const double cut = CLclowlimcutoff;
  double a = (c[L - 1] + c[L] + c[L + 1] + c[L + 2] + c[L + 3]) / 5;
  if (a >= 10 * cut) return;
  // The lower limit moves up behind the boundary, so a sound edge is the depleted meniscus:
  // values that hold or rise towards the plateau. Wiggles below the cutoff (1e-6 of the
  // loading by default) are rounding in the depleted region, not a failing solution.
  bool depleted = true;
  for (int k = L - 1; k <= L + 3 && depleted; k++) {
    if (c[k] < -cut) depleted = false;
    if (k > L - 1 && c[k] < c[k - 1] - cut) depleted = false;
  }
  if (depleted) return;
  if ((c[L - 1] - a) * (c[L] - a) >= 0 || (c[L] - a) * (c[L + 1] - a) == 0) {
    CLTriDiagError = 1;
    return;
  }
  static const double f[5] = {5.0 / 27, 10.0 / 27, 20.0 / 27, 40.0 / 27, 60.0 / 27};
  for (int k = 0; k < 5; k++) c[L - 1 + k] = a * f[k];
  CLCCNFusedValid = CLCCNRangeValid = false;
}

// Largest |Δc/c_old| over the active window. The maximum is kept as a ratio; a node's ratio is
// only divided out when it beats the current maximum (|Δ| > m c_old), which gives the same
// value without a division per node.
double CLammIdeal::CLCCNMaxRelativeDifference() {
  if (CLCCNFusedValid) {
    // gathered during the solve of this profile
    CLCCNFusedValid = false;
    CLCCNrellimit = 1e-4;
    CLCCNmaxlim = CLCCNFusedMax;
    if (CLCCNFusedNegative) {
      CLiCountDecreaseStepSize++;
      return 2 * CLMaxRelativeIncrease;
    }
    return CLCCNFusedInc;
  }
  bool dark = bSecondSignalState && !bAllBurnOver && CLFreeDark;
  int lo = CLiActiveLOWLIM, U = CLiActiveUPLIM;
  const double* c = CLFree;
  const double* o = CLOldFree;
  const double* cd = CLFreeDark;
  const double* od = CLOldFreeDark;
  auto nv = [&](int i) { return dark ? c[i] + cd[i] : c[i]; };
  auto ov = [&](int i) { return dark ? o[i] + od[i] : o[i]; };
  CLCCNrellimit = 1e-4;
  double mx = 0;
  for (int i = lo; i <= U; i++) mx = std::max(mx, nv(i));
  CLCCNmaxlim = mx;
  if (CLbInhomogeneousSolvent && mx < CLdepletion) return 0;
  if (mx < CLINIPLATEAU) mx = CLINIPLATEAU;
  const double theta = 1e-4 * mx;
  double m = 0;
  if (nv(U) > theta && ov(U) >= theta) m = std::fabs(nv(U) - ov(U)) / ov(U);
  const bool early = !CLbBandAnalysis && !CLbSpatialNonuniformInitial && CLElapsedTime < 10;
  const double neg = -CLclowlimcutoff;
  auto consider = [&](double d, double ref) {
    if (d > m * ref) m = d / ref;
  };
  for (int i = U - 1; i >= lo; i--) {
    if (early && (c[i] < neg || (dark && cd[i] < neg))) {
      CLiCountDecreaseStepSize++;
      return 2 * CLMaxRelativeIncrease;
    }
    double oi = ov(i), delta = nv(i) - oi;
    if (oi > theta) {
      consider(std::fabs(delta), oi);
    } else if (delta > theta) {
      double o1 = ov(i + 1);
      if (o1 > theta)
        consider(delta, o1);
      else if (i >= 2 && ov(i - 1) > theta)
        consider(delta, ov(i - 1));
    }
  }
  return m;
}

void CLammIdeal::CLCCNBookKeeping() {
  if (bSecondSignalState && bWhileBurning) Burn(CLdt);
  CLNumberOfIterations++;
  CLElapsedTime += CLdt;
  if (bSecondSignalState) {
    if (BurnStartTime <= CLElapsedTime && CLElapsedTime <= BurnEndTime) {
      bWhileBurning = true;
      bAllBurnOver = false;
    } else {
      bWhileBurning = false;
    }
    if (BurnResetTime > 0 && CLElapsedTime >= BurnResetTime && !bAllBurnOver) {
      UnBurnAll();
      bAllBurnOver = true;
    }
  }
  if (CLElapsedTime >= CLRampTime) {
    if (CLbAccelerating) {
      CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
      CLCCNCalculatePhi(CLbDynamicGradient ? CLiActiveUPLIM : CLnGridSize);
      CLModifyPhiNewUpLim(CLiActiveUPLIM);
    }
    CLbAccelerating = false;
  }
  if (CLVariableRotorSpeed && !CLFinalSpeedReached) {
    if (CLbAccelerating) {
      CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
      CLCCNCalculatePhi(CLbDynamicGradient ? CLiActiveUPLIM : CLnGridSize);
      CLModifyPhiNewUpLim(CLiActiveUPLIM);
    }
    CLRotorSpeedBookKeeping(CLElapsedTime);
  }
  if (-CLclowlimcutoff < CLFree[1] && CLFree[1] < 0) CLCCNRedistributeF1();
  if (bSecondSignalState && CLFreeDark && -CLclowlimcutoff < CLFreeDark[1] && CLFreeDark[1] < 0)
    CLCCNRedistributeF1Dark();
  if (CLTESTRUN != 0) CLMass = CLCCNCalculateMass();
  // nodes below the active window hold 0 and those above it the closed-form plateau; when all
  // values of the solve lie in range (the usual case) the nodes need not be read again
  if (!CLCCNRangeValid || CLCCNSolvedMin < CLSoundLowerBound ||
      CLCCNSolvedMax > CLSoundUpperBound)
    CLProfileIsSound(CLiActiveLOWLIM >= 4 ? CLiActiveLOWLIM - 2 : 1, CLiActiveUPLIM);
}
