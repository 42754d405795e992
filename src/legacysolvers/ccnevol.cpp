// Single-species static-grid Crank-Nicolson solver of the Lamm equation on the global arrays:
// the sector cell with the finite elements of the equidistant grid, or a special geometry with
// its channel width, and the step-size control shared with the rapid-association solver.
#include <cmath>

#include "kit/tridiag.h"
#include "kit/winutil.h"
#include "lamm/cllocalbands.h"
#include "lamm/geometryswitches.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "legacysolvers/singlespecies.h"
#include "parameters/lammsettings.h"

// Builds the tridiagonal mass and transport matrices and marches the concentrations in `Free`
// through time. CCNCompleteEvolution resets the run state, fills the bands and hands
// CCNPropagateInTime to the shared time loop. Each call there copies `Free` to `OldFree`, solves a
// step, measures the change, and either repeats with another step length or books the result and
// proposes the next `dt`. State passes through globals; `newdiffmat` and `oldtimeinc` tell
// CCNOneStep whether the factors left in `betspeed` and `gam` still fit.
double CheckVal = 0;
int iCountDecreaseStepSize = 0;
int newdiffmat = 0;
double holddt = 0;

namespace {

constexpr double kSectorAmount = 1.2 * 0.03490658503988659;  // 1.2 cm × 2 degrees
double ccnlasttrydt = 1;

bool SpecialGeometry() {
  return bLammLinear || bConstantForceLamm || bExternalLoad || bTestGeometry;
}
bool Accelerating() { return bRampOmega && bAccelerating; }
// Converts rpm to (rad/s)²: 60000 rpm is 6283.2 rad/s, which gives about 3.95e7.
double OmegaSquare() {
  double w = 2 * M_PI * SimOmega / 60;
  return w * w;
}
// The two-index element on the static grid: the three-index one summed over the third hat.
double Pair(double (*e)(int, int, int), int k, int j) {
  // The hats sum to 1 at each point, so summing over the third one drops it from the integral. For
  // k = 5, j = 6 the sum runs over i = 4 to 7. At the grid ends i leaves 1..n, so the element
  // functions must accept such indices.
  double v = 0;
  for (int i = std::min(k, j) - 1; i <= std::max(k, j) + 1; ++i) v += e(k, j, i);
  return v;
}
void TransportBands() {
  if (SpecialGeometry()) CCNCalculateSpecialGeomPhi();
  else CCNCalculatePhi();
}

}  // namespace

void CCNCalculatePhi() {
  const int n = nGridSize;
  const double w = OmegaSquare() * SimSedcoeff * 1e-13, D = SimDiffcoeff;
  for (int k = 1; k <= n; ++k) {
    bsub[k] = Bkj(k, k - 1), bdiag[k] = Bkj(k, k), bup[k] = Bkj(k, k + 1);
    phisub[k] = w * Pair(A2kji, k, k - 1) - D * Pair(A1kji, k, k - 1);
    phidiag[k] = w * Pair(A2kji, k, k) - D * Pair(A1kji, k, k);
    phiup[k] = w * Pair(A2kji, k, k + 1) - D * Pair(A1kji, k, k + 1);
  }
  // These two entries lie outside the matrix: row 1 has no left neighbour, row n no right one.
  phisub[1] = phiup[n] = 0;
  if (bForceShutOffBackDiffusion || (bShutOffBackDiffusion && bTmpShutOffBackDiffusion)) {
    // Open bottom: what reaches it leaves the column.
    const double rn = Grid[n], h = DZ;
    phisub[n] += D * rn / h;
    phidiag[n] -= D * rn / h + rn * rn * w;
  }
  // The stored factors belong to the old bands, so the next step must factorise even if its length
  // is unchanged.
  newdiffmat = 1;
}

void CCNCalculateSpecialGeomPhi() {
  const int n = nGridSize;
  InitializeSpecGeomFun();
  const double v = bConstantForceLamm ? SimSedcoeff * 1e-4 : OmegaSquare() * SimSedcoeff * 1e-13;
  const double D = SimDiffcoeff;
  for (int k = 1; k <= n; ++k) {
    // Row k, column j: SpecGeom…ik(j, k).
    bsub[k] = SpecGeomBik(k - 1, k), bdiag[k] = SpecGeomBik(k, k), bup[k] = SpecGeomBik(k + 1, k);
    phisub[k] = v * SpecGeomA2ik(k - 1, k) - D * SpecGeomA1ik(k - 1, k);
    phidiag[k] = v * SpecGeomA2ik(k, k) - D * SpecGeomA1ik(k, k);
    phiup[k] = v * SpecGeomA2ik(k + 1, k) - D * SpecGeomA1ik(k + 1, k);
  }
  phisub[1] = phiup[n] = 0;
  newdiffmat = 1;
}

void CCNCalculateE(double timeinc) {
  cllocal::CrankNicolsonBands(nGridSize, timeinc, bsub, bdiag, bup, phisub, phidiag, phiup,
                              Ediagminus1, vol, Ediagadd1, Esub, Ediag, Eup);
}

void CCNTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                         int dim) {
  TriMatMultVector(sub, diag, up, vec, result, dim);
}

// Leaves the factors in `betspeed` and `gam` for CCNSuperTridag. A failed factorisation sets
// TriDiagError, on which CCNOneStep puts the old concentrations back.
void CCNtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  int st = TridiagFactorSolve(a, b, c, r, u, n, betspeed, gam);
  if (st == TRIDIAG_OK) return;
  ErrorMessage(st == TRIDIAG_ZEROPIVOT1 ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  TriDiagError = 1;
}

// Valid only while the stored factors come from the same left-hand bands; `asub` must be the
// sub-diagonal that was factorised.
void CCNSuperTridag(double* asub, double* r, double* u) {
  TridiagSubstitute(asub, r, u, nGridSize, betspeed, gam);
}

// Starts from `OldFree` and writes `Free`, so a rejected step can be repeated with another length
// without undoing anything.
void CCNOneStep(double timeinc) {
  const int n = nGridSize;
  const bool accel = Accelerating();
  if (accel) {
    // The speed depends on the step length and must be set before TransportBands, which reads
    // SimOmega.
    SimOmega = AvgAccelOmega(ElapsedTime, timeinc);
    TransportBands();
  }
  const bool rebuild = timeinc != oldtimeinc || newdiffmat || accel;
  if (rebuild) CCNCalculateE(timeinc);
  CCNTriMatMultVector(Esub, Ediag, Eup, OldFree, tmpvec1, n);
  if (rebuild) {
    CCNtridag(Ediagminus1, vol, Ediagadd1, tmpvec1, Free, n);
    oldtimeinc = timeinc;
    newdiffmat = 0;
  } else {
    CCNSuperTridag(Ediagminus1, tmpvec1, Free);
  }
  if (TriDiagError) {
    for (int i = 1; i <= n; ++i) Free[i] = OldFree[i];
    // No step of nonzero length matches 0, so the next one factorises afresh.
    oldtimeinc = 0;
  }
}

void CCNBookKeeping() {
  MDAdvanceTime(TransportBands);
  if (TESTRUN) Mass = SpecialGeometry() ? CCNCalculateSpecialGeomMass() : CCNCalculateMass();
}

double CCNMaxRelativeDifference() {
  bool negative = false;
  double x = RelativeChangeOfStep(Free, OldFree, nGridSize, 0, &negative);
  if (!negative) return x;
  ++iCountDecreaseStepSize;
  // Twice the allowed change makes the caller reject the step whatever x was; the counter ends the
  // retries after more than 10 such results.
  return 2 * MDMaxRelativeIncrease;
}

double CCNPropagateInTime() {
  const int n = nGridSize;
  bool rampcut = false;
  for (int i = 1; i <= n; ++i) OldFree[i] = Free[i];
  // With a fixed step, the tolerance variable carries the step length itself.
  if (bFixedDt) dt = MDMaxRelativeIncrease;
  if (!MDLimitStepStart(rampcut)) return 1.0;
  CCNOneStep(dt);
  const bool first = NumberOfIterations == 0;
  if (ElapsedTime + dt == timert && !first) {
    CCNBookKeeping();
    return 1.0;
  }
  if (first) {
    CCNBookKeeping();
    return dt;
  }
  if (bFixedDt) {
    CCNBookKeeping();
    return 1.0;
  }
  double x = CCNMaxRelativeDifference();
  while (x > MDMaxRelativeIncrease) {
    if (iCountDecreaseStepSize > 10) {
      DiscretizationError = 1;
      break;
    }
    if (TriDiagError) break;
    // Mixes a fixed cut with a proportional one. With dt = 12, x four times the desired change,
    // adjust factor 2 and mix 0.5: t = 3, dtfix = 6, new dt = 4.5.
    double t = x == 0 ? 0 : MDDesiredRelativeIncrease / x * dt;
    ccnlasttrydt = dt;
    double dtfix = dt / TimestepAdjustFactor;
    dt = dtfix + (t - dtfix) * AdjustMixLinFactor;
    // A retry close to the failed length would gain little: after 10, a proposed 9 becomes 4.5.
    if (dt >= 0.8 * ccnlasttrydt && dt <= 1.2 * ccnlasttrydt) dt *= 0.5;
    MDStepBounds(ccnlasttrydt);
    MDAccelerationLimit(rampcut);
    CCNOneStep(dt);
    x = CCNMaxRelativeDifference();
  }
  iCountDecreaseStepSize = 0;
  // Must come before `dt` is altered below, since the booking belongs to the step just taken.
  CCNBookKeeping();
  if (x == 0) dt *= 10;
  if (x < MDMinRelativeIncrease) {
    double t = x == 0 ? 0 : MDDesiredRelativeIncrease / x * dt;
    ccnlasttrydt = dt;
    double dtfix = dt * TimestepAdjustFactor;
    dt = dtfix + (t - dtfix) * AdjustMixLinFactor;
    // Growth works like the cut above, but a proposal within 10% of the last step is doubled:
    // after 10, 10.5 becomes 21.
    if (dt >= 0.9 * ccnlasttrydt && dt <= 1.1 * ccnlasttrydt) dt *= 2;
    MDStepBounds(ccnlasttrydt);
  }
  // Shortens the next step so that it ends at `timert` instead of passing it.
  if (timeron && ElapsedTime + dt > timert) dt = timert - ElapsedTime;
  MDAccelerationLimit(rampcut);
  // The cut to `timert` gives 0 when that time is already reached; a zero step would not advance.
  if (dt == 0) dt = 1;
  return x;
}

void CCNCompleteEvolution() {
  if (!itervecalloc) return;
  bMHGridInUse = false;
  EquilibTest = 1;
  // Forces a factorisation at the first step, whatever an earlier run left behind.
  oldtimeinc = 0;
  TriDiagError = DiscretizationError = iCountDecreaseStepSize = 0;
  // The run's own copies of the step tolerances.
  MDMaxRelativeIncrease = MaxRelativeIncrease;
  MDMinRelativeIncrease = MinRelativeIncrease;
  MDDesiredRelativeIncrease = DesiredRelativeIncrease;
  TransportBands();
  holddt = 0;
  InitializeDepletionTest();
  MDTimeLoop(CCNPropagateInTime, DepletionInVisibleWindow);
}

double CCNCalculateMass() {
  double sum = 0;
  // Row i of the mass matrix sums to the integral of r times hat i, so the total is the integral
  // of r·c, scaled by cell height and sector angle.
  for (int i = 1; i <= nGridSize; ++i) sum += (Bkj(i, i - 1) + Bkj(i, i) + Bkj(i, i + 1)) * Free[i];
  CheckVal = 2147483647;
  return kSectorAmount * sum;
}

double CCNCalculateSpecialGeomMass() {
  double sum = 0;
  for (int i = 1; i <= nGridSize; ++i) sum += SpecGeomMassi(i) * Free[i];
  CheckVal = 2147483647;
  return 1.2 * sum;
}

// Transport inside a closed cell moves material without creating it, so both step matrices must
// have the column sums of the mass matrix. Deviations are added to CheckVal, which is not cleared
// here; `tmpvec1` and `tmpvec2` are overwritten. The bands must already be filled by
// CCNCalculateE.
void CheckMassBalanceMatrices() {
  const int n = nGridSize;
  // Column j of a band matrix holds up[j-1], diag[j], sub[j+1].
  auto columnsum = [&](const double* sub, const double* diag, const double* up, int j) {
    return (j > 1 ? up[j - 1] : 0) + diag[j] + (j < n ? sub[j + 1] : 0);
  };
  for (int j = 1; j <= n; ++j) {
    double mass = columnsum(bsub, bdiag, bup, j);
    CheckVal += std::fabs(columnsum(Ediagminus1, vol, Ediagadd1, j) - mass) +
                std::fabs(columnsum(Esub, Ediag, Eup, j) - mass);
  }
  // Unit vectors through the left-hand factorisation and back.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) tmpvec1[i] = i == j ? 1 : 0;
    CCNtridag(Ediagminus1, vol, Ediagadd1, tmpvec1, tmpvec2, n);
    CCNTriMatMultVector(Ediagminus1, vol, Ediagadd1, tmpvec2, tmpvec1, n);
    // Solving and multiplying back should return the unit vector; what differs is rounding or a
    // bad factorisation.
    for (int i = 1; i <= n; ++i) CheckVal += std::fabs(tmpvec1[i] - (i == j ? 1 : 0));
  }
  newdiffmat = 1;  // the stored factorisation is the one of the last check
}
