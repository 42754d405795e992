// Moving-hat scheme: the run, the step schedule (whole swap intervals with the factorisation
// kept for the run, or a fixed fraction of the interval), the swap that renumbers the nodes at
// the end of each interval (only the four end values are made anew; the interior moves by one
// index, never interpolated), the bookkeeping and the real radii of the nodes.
#include <algorithm>
#include <cmath>

#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/clgridsed.h"
#include "lamm/clstepbudget.h"
#include "lamm/clstepshrink.h"

double CLammIdeal::CLMHalpha(double t) { return std::exp(CLomomSG * t); }

// The grid coefficient a run takes with automatic s_grid off: the one set, held within a factor
// of kMHGridSedHold of the species' s and of its sign. Off the species the boundary crosses the
// nodes at up to a cell per whole-interval step, and the answer drifts with the distance: the
// example (3.5 S and 7 S) moved by −1.3 % at 50 S and +3.3 % at 1000 S, and by less than 0.1 %
// at 10 S. A grid that stands still (0), and a species that does not sediment, keep the setting.
double CLMHHeldGridSedCoeff(double set, double s) {
  if (set == 0 || s == 0 || !std::isfinite(set) || !std::isfinite(s)) return set;
  const double lo = std::fabs(s) / kMHGridSedHold, hi = std::fabs(s) * kMHGridSedHold;
  const double held = std::clamp(std::fabs(set), lo, hi);
  return s < 0 ? -held : held;
}

void CLammIdeal::CLMHCompleteEvolution() {
  CLbFixedDt = true;
  if (!CLitervecalloc || !CLmhr) return;
  if (CLbAutoGridSed)
    CLGridSedCoeff = CLbInhomogeneousSolvent ? CLGetAverageSinSolvent(CLSedcoeff) : CLSedcoeff;
  else
    CLGridSedCoeff = CLMHHeldGridSedCoeff(
        CLGridSedCoeff, CLbInhomogeneousSolvent ? CLGetAverageSinSolvent(CLSedcoeff) : CLSedcoeff);
  if (std::fabs(CLGridSedCoeff) < 1 && CLMaxRelativeIncrease >= 1) CLMaxRelativeIncrease = 0.1;
  CLEquilibTest = 1;
  CLoldtimeinc = 0;
  CLMHEndRate = 0;
  CLTriDiagError = CLDiscretizationError = CLiCountDecreaseStepSize = 0;
  CLbEquilibriumStopped = false;
  CLbstarttimerstep = CLbendtimerstep = CLboptistep = false;
  if (CLbInhomogeneousSolvent) {
    // f and b at the reference radii, which the matrices below integrate over
    CLInitializeGrid();
    CLInitializeSolvent(CLmhr);
  }
  CLMHInitializeGridAndMatrices();
  CLInitializeSoundBounds();
  CLdt = 1;
  if (CLSedimentSecondComponent) CLInitializeSecondComponent();
  CLoptifixdt = CLGridSedCoeff != 0 ? CLMaxRelativeIncrease * CLSwapdt : CLMaxRelativeIncrease;
  if (CLoptifixdt >= CLSwapdt) {
    CLoptifixdt = CLSwapdt;
    CLMHInitializeMaxSpeedMatrices();
    CLbMaxSpeed = true;
    CLbstartstep = true;
  } else {
    CLbMaxSpeed = false;
    CLboptistep = false;
  }
  CLbextrastart = true;
  double u = CLSedcoeff == 0 ? 1000.0 : 0.5 * CLOmega * CLOmega * CLDiffcoeff / CLSedcoeff;
  if (u > 1000) u = 1000;
  if (!(u >= 10)) u = 10;
  CLupperlimitdt = u;
  CLInitializeDepletionTest();
  int nnearEq = 0;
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
    double h = CLdt;
    if (CLSedimentSecondComponent) CLSecondComponentMarkStepStart();
    CLEquilibTest = (float)CLMHPropagateInTime();
    if (CLSedimentSecondComponent) {
      CLSecondComponentPropagateInTime();
      if (CLbDynamicGradient) {
        CLUpdateSolvent(CLmhr);
        CLMHUpdateOmegaMatrices();
      }
    }
    CLEachIterationOutput(CLEquilibTest);
    CLEquilibTest = (float)(CLEquilibTest / h);
    if (CLDepletionInVisibleWindow()) CLrunning = 0;
    if (h >= 30 && CLEquilibTest < CLEquilibriumCond)
      nnearEq++;
    else
      nnearEq = 0;
    if (nnearEq > 10) CLrunning = 0;
  }
}

// A clamp that shortens a rest-of-interval or whole-interval step turns it into a general step
// and sends the schedule back to the rest of the interval.
static void ShortenedStep(CLammIdeal* p) {
  p->CLbendtimerstep = false;
  p->CLbstarttimerstep = true;
  p->CLboptistep = false;
}

double CLammIdeal::CLMHMaxSpeedSchedule(bool* pbRampLimitSet) {
  double intervalEnd = CLLastSwapTime + CLSwapdt;
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert && CLtimert <= intervalEnd) {
    CLdt = CLNumberOfIterations <= 1 ? 1.0 : CLtimert - CLElapsedTime;
    CLdt = SimLimitdt(true, pbRampLimitSet);
    if (CLtimeron && CLElapsedTime + CLdt > CLtimert) {
      CLtimeron = 0;
      CLdt = CLtimert - CLElapsedTime;
    }
    if (CLtimert - CLElapsedTime == CLdt) CLtimeron = 0;
    CLbstarttimerstep = true;
    CLbextrastart = CLbstartstep = CLboptistep = false;
    return CLdt;
  }
  if (CLbstartstep) {
    if (CLbextrastart) {
      CLdt = CLSwapdt < 1 ? CLSwapdt : 1.0;
      CLbextrastart = false;
      CLbstarttimerstep = false;
    } else {
      CLdt = 0.1 * CLSwapdt;
      // When 1 s + 0.1 Δt_s would pass the end of the first interval (Δt_s just above 1 s),
      // the second start-up step ends at the interval's end so that no step is negative.
      if (CLElapsedTime + CLdt > intervalEnd) CLdt = intervalEnd - CLElapsedTime;
      CLbstartstep = false;
      CLbstarttimerstep = true;
    }
    CLdt = SimLimitdt(true, pbRampLimitSet);
    CLboptistep = false;
    return CLdt;
  }
  if (CLbstarttimerstep) {
    CLdt = intervalEnd - CLElapsedTime;
    CLbstarttimerstep = false;
    CLbendtimerstep = true;
    CLboptistep = false;
  } else if (CLbendtimerstep) {
    CLdt = CLSwapdt;
    CLbstarttimerstep = false;
    CLbendtimerstep = false;
    CLboptistep = true;
  } else {
    return CLdt;
  }
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) {
    CLdt = CLtimert - CLElapsedTime;
    ShortenedStep(this);
  }
  if (CLbRampOmega && CLbAccelerating && !CLVariableRotorSpeed) {
    if (CLdt > CLRampdt) {
      CLdt = CLRampdt;
      ShortenedStep(this);
    }
    if (!*pbRampLimitSet && CLElapsedTime + CLdt > CLRampTime) {
      CLdt = CLRampTime - CLElapsedTime;
      *pbRampLimitSet = true;
      ShortenedStep(this);
    }
  }
  return CLdt;
}

// Negative value at the end that the material leaves: the step is taken again shorter; at
// 0.1 s or less the end node's amount moves to its neighbour. The step is always taken again
// with the shorter length before it is booked: moving the amount on the profile of the longer
// attempt would book a profile that has sedimented for longer than the clock advances, and
// the boundary would run ahead of time at every repair. The end value falls about in
// proportion to the step's length, so the retake has the length at which it would reach half
// the limit (at most half the step, at least 0.1 s or half the step) instead of halving until
// it holds: at max dc/c 1 on coarse grids halving took seven or eight attempts per booked step.
void CLammIdeal::CLMHRepairEndValue() {
  int n = CLnGridSize;
  bool sed = CLSedcoeff >= 0;
  int e = sed ? 1 : n, nb = sed ? 2 : n - 1;
  const double start = CLOldFree[e];
  bool limited = CLMHEndRate != 0;  // a step cut by the foresight below
  while (CLFree[e] < -0.001 && !CLTriDiagError) {
    limited = true;
    double drop = start - CLFree[e], f = (start + 0.0005) / drop;
    if (!(f <= 0.5)) f = 0.5;  // also a rising or unchanged value (NaN, infinite)
    CLdt = std::max(f * CLdt, std::min(0.1, 0.5 * CLdt));
    CLboptistep = false;
    CLbstarttimerstep = true;
    CLbendtimerstep = false;
    CLMHRetryFromSameOld = true;  // the products of the old profile still hold
    CLMHOneStep(CLdt);
    CLMHRetryFromSameOld = false;
    if (CLdt <= 0.1) {
      if (CLFree[e] < -0.001 && !CLTriDiagError) {
        CLMHEndRate = std::min(0.0, (CLFree[e] - start) / CLdt);
        // the lumped masses of the moment the step ends
        CLTempUpdateMHGrid(CLElapsedTime + CLdt - CLLastSwapTime);
        CLFree[nb] += CLMHMass(e) * CLFree[e] / CLMHMass(nb);
        CLOldFree[nb] = CLFree[nb];
        CLFree[e] = CLOldFree[e] = 0;
        return;
      }
      break;
    }
  }
  double rate = (CLFree[e] - start) / CLdt;
  CLMHEndRate = limited && rate < 0 ? rate : 0;
}

// While steps are limited by the end value (the last one was repaired or foreseen), the next
// is cut to the length at which the end value, falling at the last step's rate, would reach
// half the limit, at least 0.1 s: the long step would go negative and be taken again.
void CLammIdeal::CLMHForeseeEndValue() {
  if (!(CLMHEndRate < 0)) return;
  int e = CLSedcoeff >= 0 ? 1 : CLnGridSize;
  double len = std::max((CLFree[e] + 0.0005) / -CLMHEndRate, 0.1);
  if (len >= CLdt) {
    CLMHEndRate = 0;  // the step holds without a cut: back to the schedule's steps
    return;
  }
  CLdt = len;
  CLboptistep = false;
  CLbstarttimerstep = true;
  CLbendtimerstep = false;
}

// Steps of a fixed fraction of the swap interval (CLbFixedDt, set by every run of this scheme);
// with the flag clear the steps vary (CLMHVariableStep).
double CLammIdeal::CLMHFixedFractionStep(bool* pbRampLimitSet) {
  int n = CLnGridSize;
  if (CLbFixedDt) CLdt = CLoptifixdt;
  if (std::fabs(CLElapsedTime - CLLastSwapTime - CLSwapdt) < 1e-10) CLMHSwapIndicees();
  double intervalEnd = CLLastSwapTime + CLSwapdt;
  if (CLElapsedTime + CLdt > intervalEnd) CLdt = intervalEnd - CLElapsedTime;
  CLdt = SimLimitdt(true, pbRampLimitSet);
  for (int i = 1; i <= n; i++) CLOldFree[i] = CLFree[i];
  bool timerPending = CLtimeron != 0;
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) {
    CLtimeron = 0;
    CLdt = CLtimert - CLElapsedTime;
  }
  if (CLdt == 0) {
    CLdt = 1;
    return 1;
  }
  bool first = CLNumberOfIterations == 0;
  CLMHOneStep(CLdt);
  if (!CLbFixedDt && !first && CLElapsedTime + CLdt != CLtimert)
    return CLMHVariableStep(pbRampLimitSet, timerPending);
  CLMHBookKeeping();
  return first ? CLdt : 1;
}

// The step just taken with CLbFixedDt clear (no run of this scheme clears it): taken again
// shorter while its largest relative change exceeds CLMaxRelativeIncrease, never past the end of
// the swap interval, then booked; the next step grows when the change was small and ends at the
// coming scan time and at the end of the interval. Returns the change of the booked step.
double CLammIdeal::CLMHVariableStep(bool* pbRampLimitSet, bool timerPending) {
  const double keep = CLincrease;  // the helper below keeps the change there; it is not stored
  CLincrease = CLMHMaxRelativeDifference();
  bool attimer = false;
  CLShortenStep(*this, CLupperlimitdt, false, false, attimer, *pbRampLimitSet, [&] {
    double intervalEnd = CLLastSwapTime + CLSwapdt;
    if (CLElapsedTime + CLdt > intervalEnd) CLdt = intervalEnd - CLElapsedTime;
    CLMHOneStep(CLdt);
    CLincrease = CLMHMaxRelativeDifference();
    return true;
  });
  double inc = CLincrease;
  CLincrease = keep;
  CLMHBookKeeping();
  // A step cut to the scan time and then shortened has not reached it: the scan stays due.
  if (timerPending && CLElapsedTime < CLtimert) CLtimeron = 1;
  CLCCNGrowStep(inc);
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) CLdt = CLtimert - CLElapsedTime;
  // An interval that has just ended is swapped at the start of the next step (by the same test),
  // which then ends at the new interval's end; cutting here would leave a step of about 0.
  double intervalEnd = CLLastSwapTime + CLSwapdt;
  if (std::fabs(CLElapsedTime - CLLastSwapTime - CLSwapdt) >= 1e-10 &&
      CLElapsedTime + CLdt > intervalEnd)
    CLdt = intervalEnd - CLElapsedTime;
  CLdt = SimLimitdt(true, pbRampLimitSet);
  return inc;
}

double CLammIdeal::CLMHPropagateInTime() {
  bool rampLimit = false;
  CLlasttrydt = 1;
  if (!CLbMaxSpeed) return CLMHFixedFractionStep(&rampLimit);
  bool timerPending = CLtimeron != 0;
  CLMHMaxSpeedSchedule(&rampLimit);
  int n = CLnGridSize;
  for (int i = 1; i <= n; i++) CLOldFree[i] = CLFree[i];
  if (CLdt == 0) {
    CLdt = 1;
    return 1;
  }
  CLMHForeseeEndValue();
  CLMHOneStep(CLdt);
  CLMHRepairEndValue();
  CLMHBookKeeping();
  // A step to the scan time that the repair of a negative end value shortened has not reached
  // it: the schedule must still end a step exactly there.
  if (timerPending && CLElapsedTime < CLtimert) CLtimeron = 1;
  double tau = CLElapsedTime - CLLastSwapTime;
  if (CLboptistep || std::fabs(tau - CLSwapdt) < 1e-10) CLMHSwapIndicees();
  return 1;
}

void CLammIdeal::CLMHSwapIndicees() {
  int n = CLnGridSize;
  double m = CLMeniscus, b = CLBottom;
  double tau = CLElapsedTime - CLLastSwapTime;
  double a = std::exp(CLomomSG * tau), a2 = a * a;
  CLMHpropag = a;
  CLzeitfact = a2;
  CLTempUpdateMHGrid(tau);
  double* c = CLFree;
  const double* rho = CLmhr;
  if (CLSedcoeff >= 0) {
    CLmold = a2 * (CLMHMass(n) * c[n] + CLMHMass(n - 1) * c[n - 1] + CLvnm2high * c[n - 2]);
    CLcnnm1 = c[n - 2];
    CLcnn = (CLmold - c[n - 2] * CLvnnm1high) / CLvnn;
    if (CLSedcoeff > 0 && CLcnn < CLcnnm1)
      CLcnn = CLcnnm1 = (CLvnn * CLcnn + CLvnnm1 * CLcnnm1) / (CLvnn + CLvnnm1);
    if (CLDiffcoeff == 0 && CLSedcoeff > 1e-10) {
      double w = (rho[2] - rho[1]) * (2 * rho[2] + rho[1]) / 6;
      CLcn1 = 0;
      CLcn2 = (a2 * CLMHMass(1) * c[1] + (a2 * w - CLv3low) * c[2]) / CLvn2;
    } else {
      CLcn1 = c[1];
      CLcn2 = c[1] + (c[2] - c[1]) * (rho[2] - m) / (a * (rho[2] - rho[1]));
    }
    for (double* v : {CLFree, CLOldFree}) {
      v[n] = CLcnn;
      v[n - 1] = CLcnnm1;
      for (int k = n - 2; k >= 3; k--) v[k] = v[k - 1];
      v[2] = CLcn2;
      v[1] = CLcn1;
    }
  } else {
    if (CLDiffcoeff == 0 && std::fabs(CLSedcoeff) > 1e-10) {
      CLcnn = 0;
      CLvonm1high = (rho[n] - rho[n - 1]) * (rho[n] + 2 * rho[n - 1]) / 6;
      CLmold = a2 * (CLMHMass(n) * c[n] + CLvonm1high * c[n - 1]);
      CLcnnm1 = (CLmold - CLvnm2high * c[n - 1]) / CLvnnm1;
    } else {
      CLcnn = c[n];
      CLcnnm1 = c[n] + (c[n - 1] - c[n]) * (rho[n - 1] - b) / (a * (rho[n - 1] - rho[n]));
    }
    CLmold = a2 * (CLMHMass(1) * c[1] + CLMHMass(2) * c[2] + CLv3low * c[3]);
    CLcn2 = c[3];
    CLcn1 = (CLmold - CLvn2low * c[3]) / CLvn1;
    if (CLcn1 < CLcn2) CLcn1 = CLcn2 = (CLvn1 * CLcn1 + CLvn2 * CLcn2) / (CLvn1 + CLvn2);
    for (double* v : {CLFree, CLOldFree}) {
      v[1] = CLcn1;
      v[2] = CLcn2;
      for (int k = 3; k <= n - 2; k++) v[k] = v[k + 1];
      v[n - 1] = CLcnnm1;
      v[n] = CLcnn;
    }
  }
  CLmhr[1] = m;
  CLmhr[n] = b;
  CLdistfac = 1;
  CLLastSwapTime = CLElapsedTime;
  CLnswaps++;
}

void CLammIdeal::CLMHBookKeeping() {
  CLNumberOfIterations++;
  CLElapsedTime += CLdt;
  if (CLElapsedTime >= CLRampTime && CLbAccelerating) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
    CLMHUpdateOmegaMatrices();
    CLbAccelerating = false;
  }
  if (CLVariableRotorSpeed && !CLFinalSpeedReached) {
    if (CLbAccelerating) {
      CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
      CLMHUpdateOmegaMatrices();
    }
    CLRotorSpeedBookKeeping(CLElapsedTime);
  }
  if (CLTESTRUN != 0) {
    CLTempUpdateMHGrid(CLElapsedTime - CLLastSwapTime);
    CLMass = CLMHCalculateMass();
  }
  // a whole-interval solve gathered the range of its values; a repair changes only end nodes,
  // which the check leaves out
  if (!CLCCNRangeValid || CLCCNSolvedMin < CLSoundLowerBound || CLCCNSolvedMax > CLSoundUpperBound)
    CLProfileIsSound(1, CLnGridSize);
}

void CLammIdeal::CLMapCurrentGrid() {
  int n = CLnGridSize;
  double a = std::exp(CLomomSG * (CLElapsedTime - CLLastSwapTime));
  CLGrid[1] = CLMeniscus;
  for (int i = 2; i <= n - 1; i++) CLGrid[i] = a * CLmhr[i];
  CLGrid[n] = CLBottom;
}

// Largest relative change of a step on the moving grid (used only by variable steps, which no
// run of this scheme takes). A negative value makes the step control halve its settings.
double CLammIdeal::CLMHMaxRelativeDifference() {
  int n = CLnGridSize;
  const double* c = CLFree;
  const double* o = CLOldFree;
  double m = 0;
  if (CLGridSedCoeff != CLSedcoeff) {
    double mx = c[n];
    for (int i = 1; i <= n; i++) mx = std::max(mx, c[i]);
    if (CLbInhomogeneousSolvent && mx < CLdepletion) return 0;
    double theta = 1e-4 * mx;
    if (c[n] > theta && o[n] >= theta) m = std::fabs((c[n] - o[n]) / o[n]);
    for (int i = n - 1; i >= 1; i--) {
      if (c[i] < -1e-8) {
        CLMaxRelativeIncrease *= 0.5;
        CLMinRelativeIncrease *= 0.5;
        CLDesiredRelativeIncrease *= 0.5;
        CLiCountDecreaseStepSize++;
        return 2 * CLMaxRelativeIncrease;
      }
      double delta = c[i] - o[i];
      if (o[i] > theta)
        m = std::max(m, std::fabs(delta / o[i]));
      else if (delta > theta) {
        if (i < n && o[i + 1] > theta)
          m = std::max(m, std::fabs(delta / o[i + 1]));
        else if (i >= 2 && o[i - 1] > theta)
          m = std::max(m, std::fabs(delta / o[i - 1]));
      }
    }
    return m;
  }
  double theta = 1e-4 * c[n];
  if (c[n] > theta && o[n] >= theta) m = std::fabs((c[n] - o[n]) / o[n]);
  double delta = c[1] - o[1];
  if (o[1] >= theta)
    m = std::max(m, std::fabs(delta / o[1]));
  else if (delta > theta)
    m = std::max(m, std::fabs(delta / o[2]));
  return m;
}

// Concentration slope at the bottom, extrapolated from the last two elements.
double CLammIdeal::BotArchiSlope() {
  int n = CLnGridSize;
  double a = CLMHalpha(CLElapsedTime - CLLastSwapTime);
  double r1 = a * CLmhr[n - 1], r2 = a * CLmhr[n - 2], b = CLBottom;
  const double* c = CLFree;
  double s1 = (c[n] - c[n - 1]) / (b - r1), s2 = (c[n - 1] - c[n - 2]) / (r1 - r2);
  return s1 + (s1 - s2) * (b - r1) / (b - r2);
}

// Its mirror at the meniscus.
double CLammIdeal::MenArchiSlope() {
  double a = CLMHalpha(CLElapsedTime - CLLastSwapTime);
  double r2 = a * CLmhr[2], r3 = a * CLmhr[3], m = CLMeniscus;
  const double* c = CLFree;
  double g = (c[2] - c[1]) / (r2 - m);
  return g - ((c[3] - c[2]) / (r3 - r2) - g) * (r2 - m) / (r3 - m);
}
