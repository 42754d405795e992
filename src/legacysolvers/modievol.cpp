// Static-grid Crank-Nicolson solver of the Lamm equation with concentration-dependent s and D
// (finite elements on the equidistant grid after Claverie): a test step with s and D at the
// start of the step, one corrector with s and D averaged over the step, and a time step that
// adapts to the largest relative concentration change.
#include <cmath>

#include "kit/tridiag.h"
#include "lamm/cllocalbands.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"

double PredictorDt = 0, lasttrydt = 0, oldtimeinc = 0;
int iDecreaseStepSize = 0;
float EquilibTest = 1;
int corrlevel = 2;
double MDMaxRelativeIncrease = 1, MDMinRelativeIncrease = 0.1, MDDesiredRelativeIncrease = 0.5;

namespace {

constexpr double kOmegaUnits = 1e-13;  // s in svedberg

double OmegaSquare() {
  double w = 2 * M_PI * SimOmega / 60;
  return w * w * kOmegaUnits;
}

// The seven diffusion and sedimentation bands in the order of cllocal::kJ, kI.
struct Bands {
  double* a1[7];
  double* a2[7];
};
Bands StaticBands() {
  return {{aonesubim, aonediagim, aonesub, aonediag, aoneup, aonediagip, aoneupip},
          {atwosubim, atwodiagim, atwosub, atwodiag, atwoup, atwodiagip, atwoupip}};
}

void Copy(const double* from, double* to) {
  for (int k = 1; k <= nGridSize; ++k) to[k] = from[k];
}
// Level 1 and 3 variants with the mass matrix alone on the left-hand side (unselected).
[[maybe_unused]] void MassOnlySolve(double* out) {
  const int n = nGridSize;
  MDTriMatMultVector(Esub, Ediag, Eup, OldFree, tmpvec1, n);
  MDtridag(bsub, bdiag, bup, tmpvec1, out, n);
  if (TriDiagError) Copy(OldFree, out);
}

void SecondCorrectRuleOfModel() {
  if (bNonIdealSedimentation) CDEP2ndCorrectSMoSandDRad();
  else if (bMonoDimer) MD2ndCorrectSMoSandDRad();
  else if (bMonoTrimer) MoTri2ndCorrectSMoSandDRad();
  else LookUp2ndCorrectSMoSandDRad();
}

bool RotorAccelerating() { return bRampOmega && bAccelerating; }

// std::fmax (a NaN argument gives the other), written so that the hot loops inline it.
inline double MaxOf(double a, double b) { return (b > a || a != a) ? b : a; }

}  // namespace

void MDStepBounds(double lasttry) {
  dt = std::fmin(dt, 10 * lasttry);
  dt = std::fmin(dt, upperlimitdt);
  dt = std::fmax(dt, 1e-15);
  dt = std::fmax(dt, 0.1 * lasttry);
}

void MDCrankNicolsonSolve(double* out) {
  const int n = nGridSize;
  MDTriMatMultVector(Esub, Ediag, Eup, OldFree, tmpvec1, n);
  MDtridag(Ediagminus1, vol, Ediagadd1, tmpvec1, out, n);
  if (TriDiagError) Copy(OldFree, out);
}

void MDTestRuleOfModel() {
  if (bNonIdealSedimentation) CDEPMakeTestSMoSandDRad();
  else if (bMonoDimer) MDMakeTestSMoSandDRad();
  else if (bMonoTrimer) MoTriMakeTestSMoSandDRad();
  else LookUpMakeTestSMoSandDRad();
}

void MDCorrectRuleOfModel() {
  if (bNonIdealSedimentation) CDEPCorrectSMoSandDRad();
  else if (bMonoDimer) MDCorrectSMoSandDRad();
  else if (bMonoTrimer) MoTriCorrectSMoSandDRad();
  else LookUpCorrectSMoSandDRad();
}

void MDAccelerationLimit(bool& cut) {
  if (!RotorAccelerating()) return;
  if (dt > SimRampdt) dt = SimRampdt;
  if (!cut && ElapsedTime + dt > SimRampTime) {
    dt = SimRampTime - ElapsedTime;
    cut = true;
  }
}

bool MDLimitStepStart(bool& rampcut) {
  MDAccelerationLimit(rampcut);
  if (timeron && ElapsedTime + dt > timert) {
    timeron = 0;
    dt = timert - ElapsedTime;
  }
  if (dt == 0) {  // at a scan time already: nothing to step this time
    dt = 1;
    return false;
  }
  return true;
}

void MDTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim) {
  TriMatMultVector(sub, diag, up, vec, result, dim);
}

void MDtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  if (!TridagSolve(a, b, c, r, u, gam, n)) TriDiagError = 1;
}

void MDCalculateBandA1A2() {
  Bands b = StaticBands();
  cllocal::BuildBands(nGridSize, OmegaSquare(), Bkj, A1kji, A2kji, bsub, bdiag, bup, b.a1, b.a2);
}

void MDCalculatePhi() {
  Bands b = StaticBands();
  cllocal::PhiFromLocal(nGridSize, srad, drad, b.a1, b.a2, phisub, phidiag, phiup);
}

void MDCalculateE(double timeinc) {
  cllocal::CrankNicolsonBands(nGridSize, timeinc, bsub, bdiag, bup, phisub, phidiag, phiup,
                              Ediagminus1, vol, Ediagadd1, Esub, Ediag, Eup);
  oldtimeinc = timeinc;
}

void MDStaticCrankNicolson(double timeinc, double* out) {
  const int n = nGridSize;
  const Bands bd = StaticBands();
  double* const* a1 = bd.a1;
  double* const* a2 = bd.a2;
  const double* s = srad;
  const double* D = drad;
  const double* o = OldFree;
  const double h = 0.5 * timeinc;
  TridagSweep sweep;
  bool ok = true;
  for (int k = 1; k <= n; k++) {
    // Φ of row k, as cllocal::PhiFromLocal makes it.
    const double sm = k > 1 ? s[k - 1] : 0, Dm = k > 1 ? D[k - 1] : 0;
    const double sp = k < n ? s[k + 1] : 0, Dp = k < n ? D[k + 1] : 0;
    const double ps =
        k > 1 ? -(Dm * a1[0][k] + D[k] * a1[2][k]) + (sm * a2[0][k] + s[k] * a2[2][k]) : 0;
    const double pd = -(Dm * a1[1][k] + D[k] * a1[3][k] + Dp * a1[5][k]) +
                      (sm * a2[1][k] + s[k] * a2[3][k] + sp * a2[5][k]);
    const double pu =
        k < n ? -(D[k] * a1[4][k] + Dp * a1[6][k]) + (s[k] * a2[4][k] + sp * a2[6][k]) : 0;
    phisub[k] = ps, phidiag[k] = pd, phiup[k] = pu;
    // Left B − dt/2·Φ and right B + dt/2·Φ; the right-hand side row.
    const double lsub = bsub[k] - h * ps, ldiag = bdiag[k] - h * pd, lup = bup[k] - h * pu;
    const double rsub = bsub[k] + h * ps, rdiag = bdiag[k] + h * pd, rup = bup[k] + h * pu;
    if (!(ok = sweep.Row(k, n, lsub, ldiag, lup, rsub, rdiag, rup, o, out, gam))) break;
  }
  if (ok) TridagSweep::Back(n, out, gam);
  oldtimeinc = timeinc;
  if (!ok) {
    TriDiagError = 1;
    Copy(OldFree, out);
  }
}

void MDOneStepTest(double timeinc) {
  PredictorDt = timeinc;
  MDTestRuleOfModel();
  if (RotorAccelerating()) {
    SimOmega = AvgAccelOmega(ElapsedTime, timeinc);
    MDCalculateBandA1A2();
  }
  MDStaticCrankNicolson(timeinc, TestFree);
}

void MDOneStepCorrect() {
  if (corrlevel == 1) {
    Copy(TestFree, Free);
    return;
  }
  MDCorrectRuleOfModel();
  MDStaticCrankNicolson(PredictorDt, Free);
  if (corrlevel == 3) MDOneStep2ndCorrect();
}

void MDOneStep2ndCorrect() {
  SecondCorrectRuleOfModel();
  MDStaticCrankNicolson(PredictorDt, Free);
}

double MDCalculateMass() {
  const int n = nGridSize;
  const double d = (static_cast<double>(SimBottom) - SimMeniscus) / (n - 1);
  double sum = d / 6 * (3 * Grid[1] + d) * Free[1] + d / 6 * (3 * Grid[n] - d) * Free[n];
  for (int k = 2; k <= n - 1; ++k) sum += Free[k] * Grid[k] * d;
  return sum * M_PI / 90 * 1.2;  // 2° sector, 1.2 cm optical path
}

void MDAdvanceTime(void (*rebuildforomega)()) {
  ++NumberOfIterations;
  MDNodeSteps += nGridSize;
  ElapsedTime += dt;
  if (ElapsedTime >= SimRampTime) {
    if (bAccelerating) {
      SimOmega = AvgAccelOmega(ElapsedTime, dt);
      rebuildforomega();
    }
    bAccelerating = false;
  }
}

void MDBookKeeping() {
  MDAdvanceTime(MDCalculateBandA1A2);
  if (TESTRUN) Mass = MDCalculateMass();
}

double RelativeChangeOfStep(const double* T, const double* O, int n, double theta,
                            bool* negative) {
  *negative = false;
  if (!(theta > 0)) {
    double tmax = T[1];
    for (int k = 2; k <= n; ++k) tmax = MaxOf(tmax, T[k]);
    theta = 1e-4 * tmax;
  }
  double x = (T[n] > theta && O[n] >= theta) ? std::fabs((T[n] - O[n]) / O[n]) : 0;
  for (int k = n - 1; k >= 1; --k) {
    if (T[k] < -1e-8) {
      *negative = true;
      return 0;
    }
    double d = T[k] - O[k];
    double v = 0;
    if (O[k] > theta) v = std::fabs(d / O[k]);
    else if (d > theta) {
      if (O[k + 1] > theta) v = std::fabs(d / O[k + 1]);
      else if (k >= 2 && O[k - 1] > theta) v = std::fabs(d / O[k - 1]);
    }
    x = MaxOf(x, v);
  }
  return x;
}

double MDTestMaxRelativeDifference() {
  bool negative = false;
  double x = RelativeChangeOfStep(TestFree, OldFree, nGridSize, 0, &negative);
  if (!negative) return x;
  // A negative concentration: the limits are halved for the rest of the run.
  MDMaxRelativeIncrease *= 0.5;
  MDMinRelativeIncrease *= 0.5;
  MDDesiredRelativeIncrease *= 0.5;
  ++iDecreaseStepSize;
  return 2 * MDMaxRelativeIncrease;
}

double MDPropagateWith(const MDStepOps& ops) {
  bool rampcut = false;
  auto limit = [&] {
    if (ops.limit) ops.limit();
  };
  Copy(Free, OldFree);
  if (bFixedDt) dt = MDMaxRelativeIncrease;
  const double planned = !bFixedDt && ops.plan && NumberOfIterations > 0 ? ops.plan() : 0;
  if (planned > 0) dt = planned;
  if (!MDLimitStepStart(rampcut)) return 1.0;
  ops.test(dt);
  const bool first = NumberOfIterations == 0;
  if (ElapsedTime + dt == timert && !first) {  // a step onto a scan time is taken as it is
    ops.correct();
    ops.book();
    return 1.0;
  }
  if (first) {
    ops.correct();
    ops.book();
    return dt;
  }
  double x = MDTestMaxRelativeDifference();
  if (bFixedDt) {
    ops.correct();
    ops.book();
    return x;
  }
  // A falling bottom concentration of a sedimenting system means too long a step.
  const bool sedimenting = SimSedCoeffMo > 0 && SimSedCoeffDi > 0;
  const bool floating = SimSedCoeffMo < 0 && SimSedCoeffDi < 0;
  const int n = nGridSize;
  if ((sedimenting && TestFree[n] < OldFree[n]) || (floating && TestFree[n] > OldFree[n])) {
    if (dt > 1) dt *= 0.5;
    limit();
    ops.test(dt);
    x = MDTestMaxRelativeDifference();
  }
  while (x > MDMaxRelativeIncrease) {
    if (iDecreaseStepSize > 10) {
      DiscretizationError = 1;
      break;
    }
    if (TriDiagError) break;
    double t = x == 0 ? 0 : MDDesiredRelativeIncrease / x * dt;
    lasttrydt = dt;
    dt = AdjustMixLinFactor * t + (1 - AdjustMixLinFactor) * dt / TimestepAdjustFactor;
    if (dt >= 0.8 * lasttrydt && dt <= 1.2 * lasttrydt) dt *= 0.5;
    MDStepBounds(lasttrydt);
    MDAccelerationLimit(rampcut);
    limit();
    ops.test(dt);
    x = MDTestMaxRelativeDifference();
  }
  ops.correct();
  ops.book();
  if (x == 0) dt *= 10;
  if (x < MDMinRelativeIncrease) {
    double t = x == 0 ? 0 : MDDesiredRelativeIncrease / x * dt;
    lasttrydt = dt;
    dt = AdjustMixLinFactor * t + (1 - AdjustMixLinFactor) * dt * TimestepAdjustFactor;
    if (dt >= 0.9 * lasttrydt && dt <= 1.1 * lasttrydt) dt *= 2;
    MDStepBounds(lasttrydt);
  }
  if (timeron && ElapsedTime + dt > timert) dt = timert - ElapsedTime;
  MDAccelerationLimit(rampcut);
  limit();
  if (dt == 0) dt = 1;
  dt = std::fmin(dt, upperlimitdt);
  return x;
}

namespace {
// The boundary the planned steps follow: s and D of the model at the loading concentration.
double planS = 0, planD = 0;

void SetPlannedBoundary() {
  planS = planD = 0;
  double c = 0;
  for (int k = 1; k <= nGridSize; ++k) c = std::fmax(c, Free[k]);
  if (c > 0) MDLocalSD(c, planS, planD);
}

// ω²t (rad²/s) at time t, with the linear ramp of an accelerating rotor.
double OmegaSquareTime(double t) {
  const double k = (2 * M_PI / 60) * (2 * M_PI / 60);
  if (!bRampOmega || SimRampTime < 10) return k * SimOmega * SimOmega * t;
  const double a = SimRotorAcceleration, T = SimRampTime;
  if (t <= T) return k * a * a * t * t * t / 3;
  return k * (static_cast<double>(SimConstOmega) * SimConstOmega * (t - T) + a * a * T * T * T / 3);
}
}  // namespace

bool bMDPlannedSteps = true;

double MDPlannedStep() {
  if (!bMDPlannedSteps || !(planS > 0) || !(planD > 0)) return 0;
  // The boundary moves 4 % of its width per step at max dc/c 1 (proportionally less for smaller
  // settings), at most a tenth of the elapsed time while diffusion dominates its spreading.
  constexpr double kFraction = 0.04;
  const double t = std::fmax(ElapsedTime, 0);
  const double m = SimMeniscus, b = SimBottom;
  const double rb = m * std::exp(planS * kOmegaUnits * OmegaSquareTime(t));
  if (!(rb < b)) return 0;
  const double h = (b - m) / (nGridSize - 1);
  double width = std::fmin(std::sqrt(h * h + 2 * planD * t), b - m);
  const double f = kFraction * MDMaxRelativeIncrease;
  const double v = OmegaSquare() * planS * rb;  // cm/s
  double step = v > 0 ? f * width / v : upperlimitdt;
  step = std::fmin(step, 2.5 * f * (t + h * h / planD));
  return std::fmin(step, upperlimitdt);
}

double MDPropagateInTime() {
  static const MDStepOps ops{MDOneStepTest, MDOneStepCorrect, MDBookKeeping, nullptr, MDPlannedStep};
  return MDPropagateWith(ops);
}

void MoDiEvolution() {
  MDTimeStalled = false;
  if (!itervecalloc) return;
  bMHGridInUse = false;
  EquilibTest = 1;
  oldtimeinc = 0;
  MDMaxRelativeIncrease = MaxRelativeIncrease;
  MDMinRelativeIncrease = MinRelativeIncrease;
  MDDesiredRelativeIncrease = DesiredRelativeIncrease;
  if (!MDSetModelConstants()) return;
  TriDiagError = DiscretizationError = 0;
  iDecreaseStepSize = 0;
  Copy(Free, OldFree);
  SetPlannedBoundary();
  MDCalculateBandA1A2();
  MDCalculatePhi();
  if (bFixedDt) dt = MDMaxRelativeIncrease;
  upperlimitdt = 1000;
  MDTimeLoop(MDPropagateInTime);
  if (bLookUpTable) FreeLookUpTable();
}

long MDStepLimit = 0;
double MDStepLimitEndTime = 0;
long long MDNodeSteps = 0;
bool MDTimeStalled = false;

namespace {
// The step limit is reached, or the pace of the run so far would reach it before its end time.
bool MDOverStepLimit() {
  if (MDStepLimit <= 0) return false;
  const long n = NumberOfIterations;
  if (n >= MDStepLimit) return true;
  if (!(MDStepLimitEndTime > 0) || 20 * n < MDStepLimit) return false;
  return ElapsedTime <= 0 || static_cast<double>(n) * MDStepLimitEndTime > static_cast<double>(MDStepLimit) * ElapsedTime;
}
}  // namespace

void MDTimeLoop(double (*propagate)(), bool (*depleted)()) {
  int quietsteps = 0;
  // Steps in a row that did not advance the time: a step that has shrunk to nothing (or to NaN)
  // never reaches the next scan, so the run ends in the discretisation error.
  int stalledsteps = 0;
  MDTimeStalled = false;
  while (running) {
    if (TriDiagError || DiscretizationError) break;
    if (MDOverStepLimit()) {
      MDTimeStalled = true;
      DiscretizationError = 1;
      break;
    }
    double h = dt != 0 ? dt : 1;
    const double before = ElapsedTime;
    EquilibTest = static_cast<float>(propagate());
    stalledsteps = ElapsedTime > before ? 0 : stalledsteps + 1;
    if (stalledsteps >= kMDStalledSteps) {
      MDTimeStalled = true;
      DiscretizationError = 1;
      break;
    }
    EachIterationOutput(EquilibTest);
    EquilibTest = static_cast<float>(EquilibTest / h);
    if (depleted && depleted()) running = 0;
    // Equilibrium: eleven steps in a row of at least 30 s with hardly any change.
    quietsteps = (h >= 30 && EquilibTest < EquilibriumCond) ? quietsteps + 1 : 0;
    if (quietsteps > 10) {
      running = 0;
      MDWriteRemainingScans();
    }
  }
}

void MDWriteRemainingScans() {
  // The profile no longer changes: it stands for every scan still due.
  running = 1;
  while (running) {
    nextcurvetime = timert = ElapsedTime;
    EachIterationOutput(0);
  }
}
