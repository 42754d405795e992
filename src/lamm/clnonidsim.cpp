// The time loop of the non-ideal solution object: one Crank-Nicolson step with s and D taken
// at the middle of the step from the total concentration at that time, the step-size control of
// the concentration-dependent evolution, and the linear range of the hindered reductions.
#include <cmath>
#include <cstring>

#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammnonid.h"
#include "lamm/clstepplan.h"
#include "lamm/clstepshrink.h"
#include "lamm/hinderedsed.h"

// Advances a sedimentation profile whose s and D depend on the local total concentration.
// CLSelectLammAlgorithm and CLSetGridSize set the options and the grid; CLSimulateLamm runs
// NonIdEvolution, which repeats CLNonIdPropagateInTime until a stop condition or an error flag
// ends the loop. Each try of a step goes through NonIdOneStep, which refreshes s and D per grid
// point and solves from CLOldFree into CLFree, so a rejected step can be repeated with a shorter
// CLdt. Time moves on in NonIdBookKeeping, once a step is accepted.
void CLammNonIdeal::CLSelectLammAlgorithm() {
  CLbClaverieCN = true;
  CLbFixedDt = false;
  CLbLocalSandD = true;
  CLbMovingGrid = CLbOptimizeClaverieGrid = CLbAutoDynamicGridSize = false;
  if (CLDiffcoeff == 0 || CLSedcoeff <= 0)
    ErrorMessage(
        "D = 0 or s <= 0 models are not implemented yet for concentration dependent "
        "sedimentation models",
        0);
}

void CLammNonIdeal::CLSetGridSize() {
  CLnGridSize = CLnDefaultGridSize;
  CLInitializeIterationVectors();
  if (CLTestNoBackDiffusion(CLSedCoeffMo, CLDiffcoeffMo)) CLbShutOffBackDiffusion = true;
  CLbNoUplimCutoff = true;
  CLbCantUseGridCutoffs = false;
}

// NonIdEvolution can return before its first step when the iteration vectors or the coefficients
// are not ready; CLEndPass still follows CLStartPass in that case.
void CLammNonIdeal::CLSimulateLamm() {
  CLStartPass();
  NonIdEvolution();
  CLEndPass();
}

// Evaluates the hindered model at concentration cm from the infinite-dilution s and D and writes
// the results through the pointers. CLNonIdLastPhi keeps the value of the latest exact evaluation;
// the linear and interpolated points in CLNonIdMakeSDRadVectors do not update it.
void CLammNonIdeal::Hindered(double cm, double* s, double* D) {
  CLNonIdLastPhi = (float)Hind_SedimentationDiffusion_noglobalsSD_retphi(
      (float)cm, CLkcs, CLkcd, (float)CLSedcoeff, (float)CLDiffcoeff, CLVBAR, CLBUFFERDENSITY,
      CLTEMPERATURE, CLRELVISCOSITY, s, D);
}

// Raises the concentration until the slope (s − s(c))/c differs from its value at c = 0.01 by more
// than 0.1 %, and keeps the last slopes that passed. The slope of D is carried along but does not
// decide the limit.
void CLammNonIdeal::CLNonIdInitializeLinearLimit() {
  CLNonIdHinderedPrecision = 0.01f;
  double s = CLSedcoeff, D = CLDiffcoeff, sc = s, Dc = D;
  double c = 0.01;
  Hindered(c, &sc, &Dc);
  double ks0 = (s - sc) / c, kD0 = (Dc - D) / c;
  CLNonIdLinearLimit_ks = ks0;
  CLNonIdLinearLimit_kD = kD0;
  CLNonIdLinearLimitConc = c;
  while (c <= 50) {
    c += 0.01;
    Hindered(c, &sc, &Dc);
    double ks = (s - sc) / c, kD = (Dc - D) / c;
    if (std::fabs(ks - ks0) > 0.001 * std::fabs(ks0)) break;
    CLNonIdLinearLimit_ks = ks;
    CLNonIdLinearLimit_kD = kD;
    CLNonIdLinearLimitConc = c;
    c += 0.01;
  }
}

void CLammNonIdeal::CLNonIdMakeSDRadVectors(double time) {
  CLNIUpdateCtotVectorFromScanFract(time);
  int n = CLnGridSize;
  double s = CLSedcoeff, D = CLDiffcoeff;
  const double* ct = SimNonidCtotVec;
  auto put = [&](int i, double si, double Di) {
    // The negated comparisons also catch NaN, which a plain si < 0 would let through. With CLkcs =
    // 0.1 and a total of 12, for instance, s is multiplied by 1 − 1.2 = −0.2, so the point is
    // zeroed and the flag ends the run.
    if (!(si >= 0) || !(Di >= 0)) {  // beyond the model's range
      CLNonidealRangeError = 1;
      si = Di = 0;
    }
    CLsrad[i] = si;
    CLdrad[i] = Di;
  };
  if (!bCLNonidHindered) {
    for (int i = CLiActiveLOWLIM; i <= n; i++) put(i, (1 - CLkcs * ct[i]) * s, (1 + CLkcd * ct[i]) * D);
    return;
  }
  // Exact evaluations where the concentration moved by more than the precision since the last
  // one; linear interpolation through the last two exact points in between.
  int nexact = 0;
  double c0 = 0, s0 = s, D0 = D, c1 = 0, s1 = s, D1 = D;
  for (int i = CLiActiveLOWLIM; i <= n; i++) {
    double cm = (float)(ct[i] / CLSignalPerMgMl);
    if (cm <= 0) {
      put(i, s, D);
    } else if (cm <= CLNonIdLinearLimitConc) {
      put(i, s - cm * CLNonIdLinearLimit_ks, D + cm * CLNonIdLinearLimit_kD);
    } else if (nexact == 0 || std::fabs(cm - c1) > CLNonIdHinderedPrecision * c1) {
      double sc = s, Dc = D;
      Hindered(cm, &sc, &Dc);
      c0 = c1, s0 = s1, D0 = D1;
      if (nexact == 0) c0 = 0, s0 = s, D0 = D;
      c1 = cm, s1 = sc, D1 = Dc;
      nexact++;
      put(i, sc, Dc);
    } else {
      // The line runs through the last two exact points and may reach slightly past the newer one.
      // With c0 = 1.00, c1 = 1.02 and cm = 1.025 the distance 0.005 is within 1 % of c1, and t =
      // 1.25.
      double t = c1 != c0 ? (cm - c0) / (c1 - c0) : 1;
      put(i, s0 + (s1 - s0) * t, D0 + (D1 - D0) * t);
    }
  }
}

void CLammNonIdeal::NonIdOneStep(double dt) {
  if (CLbAccelerating && (CLbRampOmega || CLVariableRotorSpeed)) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, dt);
    CLMDCalculateBandA1A2();
  }
  // The order matters: the local s and D feed the matrices built next, and the solve uses those.
  // Because s and D belong to the middle of this step, a retry with another dt has to repeat the
  // whole sequence.
  CLNonIdMakeSDRadVectors(CLElapsedTime + dt / 2);
  CLMDCalculatePhi();
  MDCalculateE(dt);
  CLMDStepOne(CLOldFree, CLFree, 1);
  int k = CLiActiveLOWLIM;
  if (k > 3 && k + 3 <= CLnGridSize) {
    double* c = CLFree;
    double m = (c[k - 1] + c[k] + c[k + 1] + c[k + 2] + c[k + 3]) / 5;
    if (10 * CLclowlimcutoff > m && (c[k - 1] - m) * (c[k] - m) < 0 &&
        (c[k] - m) * (c[k + 1] - m) < 0) {
      // Replaces a small zigzag at the lower edge of the active range by a smooth rise. The
      // weights add up to 135, and 135/27 = 5, so the five values keep their sum 5m.
      const double w[5] = {5, 10, 20, 40, 60};
      for (int q = 0; q < 5; q++) c[k - 1 + q] = m * w[q] / 27;
    }
  }
}

void CLammNonIdeal::NonIdBookKeeping() {
  CLNumberOfIterations++;
  CLElapsedTime += CLdt;
  if (bSecondSignalState) {
    if (BurnStartTime <= CLElapsedTime && CLElapsedTime <= BurnEndTime) {
      bWhileBurning = true;
      bAllBurnOver = false;
    } else {
      bWhileBurning = false;
    }
    if (BurnResetTime > 0 && CLElapsedTime >= BurnResetTime && !bAllBurnOver) bAllBurnOver = true;
  }
  // The first step that ends at or after CLRampTime updates the speed and the band matrices once
  // more; clearing CLbAccelerating then stops NonIdOneStep from recomputing them.
  if (!CLVariableRotorSpeed && CLElapsedTime >= CLRampTime && CLbAccelerating) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
    CLMDCalculateBandA1A2();
    CLbAccelerating = false;
  }
  if (CLVariableRotorSpeed && !CLFinalSpeedReached) {
    if (CLbAccelerating) {
      CLOmega = CLAvgAccelOmega(CLElapsedTime, CLdt);
      CLMDCalculateBandA1A2();
    }
    CLRotorSpeedBookKeeping(CLElapsedTime);
  }
  if (-CLclowlimcutoff < CLFree[1] && CLFree[1] < 0) CLMDRedistributeF1();
  if (CLTESTRUN) CLMass = CLMDCalculateMass();
}

// Takes one accepted step and chooses the next CLdt. The return value is normally the largest
// relative change; it is 1.0 for a step that ends on the timer, dt for an accepted first step and
// 0 when the solve fails.
double CLammNonIdeal::CLNonIdPropagateInTime() {
  int n = CLnGridSize;
  CLlasttrydt = 1.0;
  int from = CLiActiveLOWLIM < 4 ? 1 : CLiActiveLOWLIM - 2;
  for (int i = from; i <= CLiActiveUPLIM; i++) CLOldFree[i] = CLFree[i];
  // Steps planned from the motion of a boundary of s and D at infinite dilution, as for the
  // ideal species (the local coefficients change the boundary's speed by the factors the
  // relative-change control answers for).
  const bool planned = CLPlannedStepsApply(*this, CLSedcoeff, CLDiffcoeff);
  if (planned && CLNumberOfIterations > 0)
    CLdt = CLPlannedStep(*this, CLSedcoeff, CLDiffcoeff, CLupperlimitdt);
  bool rampset = false, attimer = false;
  if (!CLBeginLocalStep(*this, attimer, rampset)) return 1.0;
  auto step = [&]() -> bool {
    NonIdOneStep(CLdt);
    // Written as a negated range test so that NaN fails too. The error flag makes NonIdEvolution
    // leave its loop before this profile reaches the output.
    for (int i = 1; i <= n; i++)
      if (!(CLFree[i] <= 1e100 && CLFree[i] >= -1e100)) {
        CLboscillating = true;
        CLDiscretizationError = 1;
        return false;
      }
    // Early in a run that starts from a band or profile, tiny values go to their neighbours.
    if ((CLbBandAnalysis || CLbSpatialNonuniformInitial) && CLElapsedTime < 10) {
      double* c = CLFree;
      for (int i = 2; i < n; i++)
        if (c[i] < 1e-10 && c[i] != 0) {
          // Half goes to each side, scaled by the ratio of the radii, so the sum of concentration
          // times radius is unchanged: h·r[i]/r[i−1] at r[i−1] counts as much as h at r[i].
          double h = c[i] / 2;
          c[i - 1] += h * CLGrid[i] / CLGrid[i - 1];
          c[i + 1] += h * CLGrid[i] / CLGrid[i + 1];
          c[i] = 0;
        }
    }
    if (CLVariableRotorSpeed) {
      double* c = CLFree;
      if (c[1] < 0) {
        c[2] += c[1] * CLGrid[1] / CLGrid[2];
        c[1] = 0;
      }
      for (int i = 2; i < n; i++)
        if (c[i] < 0 && c[i - 1] > 0 && c[i + 1] > 0) {
          double h = c[i] / 2;
          c[i - 1] += h * CLGrid[i] / CLGrid[i - 1];
          c[i + 1] += h * CLGrid[i] / CLGrid[i + 1];
          c[i] = 0;
        }
    }
    return true;
  };
  if (!step()) return 0;
  if (attimer && CLNumberOfIterations > 0) {
    NonIdBookKeeping();
    return 1.0;
  }
  if (CLNumberOfIterations == 0 && CLFree[1] > 0) {
    double dt = CLdt;
    NonIdBookKeeping();
    return dt;
  }
  if (CLbFixedDt) {
    NonIdBookKeeping();
    return CLincrease;
  }
  // Cleared after each solve and before the relative difference is taken, here and in both retries
  // below; a further retry needs the same pair of lines.
  CLCCNFusedValid = false;
  CLincrease = CLCCNMaxRelativeDifference();
  // With back-diffusion, sedimenting material collects at the bottom, so a falling last point
  // hints at too long a step. It is halved once here, before the general shortening below.
  if (!CLbShutOffBackDiffusion && CLSedcoeff > 0 && CLFree[n] < CLOldFree[n] && CLdt > 1) {
    CLdt /= 2;
    if (!step()) return 0;
    CLCCNFusedValid = false;
    CLincrease = CLCCNMaxRelativeDifference();
  }
  CLShortenOutcome o = CLShortenStep(*this, CLupperlimitdt, true, true, attimer, rampset, [&] {
    if (!step()) return false;
    CLCCNFusedValid = false;
    CLincrease = CLCCNMaxRelativeDifference();
    return true;
  });
  if (o == CLShortenOutcome::ZeroStep) return 1.0;
  if (o == CLShortenOutcome::Failed) return 0;
  if (CLDiscretizationError || CLTriDiagError) return CLincrease;
  NonIdBookKeeping();
  if (planned) {
    CLdt = CLPlannedStep(*this, CLSedcoeff, CLDiffcoeff, CLupperlimitdt);
  } else {
    // CLMDGrowStep works with CLMDupperlimitdt, so this object's own limit is lent to it for the
    // call and the old value is put back afterwards.
    double upper = CLMDupperlimitdt;
    CLMDupperlimitdt = CLupperlimitdt;
    CLMDGrowStep(CLdt);
    CLMDupperlimitdt = upper;
  }
  // Clips the next step to end on the timer: at 995 s with CLdt = 20 and CLtimert = 1000 it
  // becomes 5 s.
  if (CLtimeron && CLElapsedTime + CLdt > CLtimert) CLdt = CLtimert - CLElapsedTime;
  SimLimitdt(false, &rampset);
  return CLincrease;
}

void CLammNonIdeal::NonIdEvolution() {
  if (!CLitervecalloc) return;
  int n = CLnGridSize;
  CLEquilibTest = 1;
  CLoldtimeinc = 0;
  CLNonidealRangeError = 0;
  CLbEquilibriumStopped = false;
  if (!CLPrepareNonidCoefficients()) return;
  CLTriDiagError = CLDiscretizationError = CLiCountDecreaseStepSize = 0;
  std::memcpy(CLOldFree + 1, CLFree + 1, n * sizeof(double));
  CLINIPLATEAU = CLFree[1];
  CLiActiveLOWLIM = 1;
  CLiActiveUPLIM = n;
  CLiMaxActiveLOWLIM = (int)std::floor(0.95 * n);
  // A sedimenting species may leave the depleted region near the meniscus out of the active
  // range (the lower cut-off follows it); the upper cut-off is never used here.
  CLbWithSimLimCutOff = CLbWithLowLimCutOffIfPossible && CLSedcoeff > 0;
  CLbNoLowlimCutoff = !CLbWithSimLimCutOff;
  CLbNoUplimCutoff = true;
  // A run that starts with nothing at the first grid point uses 1.0 as reference, otherwise the
  // cut-off would be zero.
  CLclowlimcutoff = CLRELCUTOFFLIM * (CLFree[1] > 0 ? CLFree[1] : 1.0);
  CLiActiveLIMmin = CLiActiveLIMmax = CLiActiveUPLIM - CLiActiveLOWLIM;
  CLSoundLowerBound = -1e100;
  CLSoundUpperBound = 1e100;
  if (bCLNonidHindered) CLNonIdInitializeLinearLimit();
  CLNonIdMakeHinderedLookupTables();
  CLNonIdMakeSDRadVectors(0);
  CalculateBandOmega = 0;
  CLMDCalculateBandA1A2();
  CLMDCalculatePhi();
  if (CLbExternControlUpperlimitdt) {
    CLupperlimitdt = ExternalUpperlimitdt;
  } else {
    // The computed limit is kept between 10 and 1000 s, while an external limit is taken as given.
    // The test for zero avoids dividing by s.
    CLupperlimitdt = CLSedcoeff != 0 ? 0.5 * CLOmega * CLOmega * CLDiffcoeff / CLSedcoeff : 1000;
    if (CLupperlimitdt > 1000) CLupperlimitdt = 1000;
    if (CLupperlimitdt < 10) CLupperlimitdt = 10;
  }
  CLInitializeDepletionTest();
  if (CLbFixedDt) CLdt = CLMaxRelativeIncrease;
  CLholddt = 0;
  CLbDepletionStopped = false;
  int nequil = 0, ntiny = 0;
  InterruptPoll poll(CLINOWNTHREAD);  // a key stops the run within a few steps
  while (CLrunning && !CLTriDiagError && !CLDiscretizationError && !CLNonidealRangeError) {
    if (poll.Stop()) {
      CLINTERRUPT = true;
      break;
    }
    CLholddt = CLdt;
    double r = CLNonIdPropagateInTime();
    if (CLTriDiagError || CLDiscretizationError || CLNonidealRangeError) break;
    CLEquilibTest = (float)r;
    if (CLbWithSimLimCutOff) CLSetilowlimCutoff();
    // More than 100 such steps in a row count as a failure, since the run would hardly advance;
    // one longer step resets the count.
    if (CLdt < 1e-12) {
      if (++ntiny > 100) {
        CLDiscretizationError = 1;
        break;
      }
    } else {
      ntiny = 0;
    }
    CLEachIterationOutput(r);
    CLEquilibTest = (float)(CLEquilibTest / CLholddt);
    if (CLDepletionInVisibleWindow()) CLrunning = 0;
    // Equilibrium needs 11 consecutive steps of at least 30 s whose change per second stays below
    // the limit. A change of 0.003 over 30 s, for example, counts as 0.0001.
    if (CLholddt >= 30 && CLEquilibTest < CLEquilibriumCond) {
      if (++nequil > 10) {
        CLbDepletionStopped = CLbEquilibriumStopped = true;
        CLrunning = 0;
      }
    } else {
      nequil = 0;
    }
  }
  // The loop is left by break rather than return, so the tables made before it are removed after
  // errors and key stops as well.
  CLNonIdRemoveHinderedLookupTables();
}
