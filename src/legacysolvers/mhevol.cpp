// Single-species moving-hat solver on the global arrays: the inner nodes travel with the grid
// coefficient's sedimentation, meniscus and bottom stay; in the frame of the inner nodes only
// the rows that touch the first and the last element change with time (the corners), and
// diffusion scales with the grid's expansion. Steps of a whole swap interval reuse one stored
// factorisation (the maximum-speed regime); shorter steps assemble their matrices from the
// constant inner bands and the corners at both ends of the step. Grid, swap and end-element
// masses are those of the rapid-association moving hat.
#include <cmath>

#include "kit/tridiag.h"
#include "kit/winutil.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/sedreact.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "legacysolvers/singlespecies.h"
#include "parameters/lammsettings.h"

double omomS = 0;
bool bMaxSpeed = false, bstartstep = false, boptistep = false, bendtimerstep = false,
     bextrastart = false;
int iMHCountDecreaseStepSize = 0;
bool MHDebug = false;

namespace {

constexpr double kSectorAmount = 1.2 * 0.03490658503988659;

// One row's mass, diffusion, sedimentation and grid-motion entries (sub, diag, up).
struct Row {
  double b[3], a1[3], a2[3], a34[3];
};
Row cornerNext[4];  // rows 1, 2, n − 1, n at the end of the step
bool maxSpeedReady = false;  // the stored full-step matrices belong to the present speed

int CornerRow(int c) {
  const int n = nGridSize;
  const int rows[4] = {1, 2, n - 1, n};
  return rows[c];
}
int CornerIndex(int k) {
  const int n = nGridSize;
  if (k == 1) return 0;
  if (k == 2) return 1;
  if (k == n - 1) return 2;
  if (k == n) return 3;
  return -1;
}

// Row k from the elements on the frame as it stands (its ends where TempUpdateMHGrid put them).
Row MakeRow(int k) {
  Row r;
  for (int d = 0; d < 3; ++d) {
    const int j = k - 1 + d;
    r.b[d] = MHB(k, j);
    r.a1[d] = MHA1(k, j);
    r.a2[d] = MHA2(k, j) * omomS;
    r.a34[d] = bAutoGridSed ? MHA4(k, j) * omomS : MHA3(k, j) * omomSG - r.a2[d];
  }
  return r;
}

Row LoadRow(int k) {
  return {{bsub[k], bdiag[k], bup[k]},
          {mha1sub[k], mha1diag[k], mha1up[k]},
          {mha2sub[k], mha2diag[k], mha2up[k]},
          {mha3or4sub[k], mha3or4diag[k], mha3or4up[k]}};
}

void StoreRow(int k, const Row& r) {
  bsub[k] = r.b[0], bdiag[k] = r.b[1], bup[k] = r.b[2];
  mha1sub[k] = r.a1[0], mha1diag[k] = r.a1[1], mha1up[k] = r.a1[2];
  mha2sub[k] = r.a2[0], mha2diag[k] = r.a2[1], mha2up[k] = r.a2[2];
  mha3or4sub[k] = r.a34[0], mha3or4diag[k] = r.a34[1], mha3or4up[k] = r.a34[2];
}

void Omegas() {
  const double w = 2 * M_PI * SimOmega / 60;
  MoDiomom = w * w * 1e-13;
  omomS = MoDiomom * SimSedcoeff;
  omomSG = MoDiomom * GridSedCoeff;
}

// The corners at tau after the last swap into the bands.
void CornersAt(double tau) {
  TempUpdateMHGrid(tau);
  for (int c = 0; c < 4; ++c) StoreRow(CornerRow(c), MakeRow(CornerRow(c)));
}

// Crank-Nicolson bands of a step of length timeinc from tau0 after the last swap, the bands
// holding the corners at tau0 and cornerNext those at the end: right-hand side without its
// diffusion part (which MHTriMatMultTwoVectors adds with factor −timeinc/2·D/z0), left-hand
// side whole. The mass of the corners is the mean of both ends. Returns z0.
double StepBands(double timeinc, double tau0, double* rs, double* rd, double* ru, double* ls,
                 double* ld, double* lu) {
  const int n = nGridSize;
  const double h = 0.5 * timeinc, D = SimDiffcoeff;
  const double z0 = std::exp(2 * omomSG * tau0), z1 = std::exp(2 * omomSG * (tau0 + timeinc));
  double* right[3] = {rs, rd, ru};
  double* left[3] = {ls, ld, lu};
  for (int k = 1; k <= n; ++k) {
    const Row s = LoadRow(k);
    const int c = CornerIndex(k);
    const Row& e = c >= 0 ? cornerNext[c] : s;
    for (int d = 0; d < 3; ++d) {
      const double mass = 0.5 * (s.b[d] + e.b[d]);
      right[d][k] = mass - h * s.a34[d];
      left[d][k] = mass + h * (e.a34[d] + D * e.a1[d] / z1);
    }
  }
  return z0;
}

}  // namespace

double MHalpha(double t) { return std::exp(omomSG * t); }

void TempUpdateMHGrid(double afterlastswap) { MoDiTempUpdateMHGrid(afterlastswap); }

void MHtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  if (TridagSolve(a, b, c, r, u, gam, n)) return;
  ErrorMessage(b[1] == 0 || !std::isfinite(b[1]) ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  TriDiagError = 1;
}

void MHsupertridag(double* r, double* u) {
  TridiagSubstitute(emaxspeedsub, r, u, nGridSize, betspeed, gamspeed);
}

void MHTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                        int dim) {
  TriMatMultVector(sub, diag, up, vec, result, dim);
}

void MHTriMatMultTwoVectors(double* sub1, double* diag1, double* up1, double fact1, double* sub2,
                            double* diag2, double* up2, double fact2, double* vec,
                            double* result, int dim) {
  if (dim < 2) {
    if (dim == 1) result[1] = (fact1 * diag1[1] + fact2 * diag2[1]) * vec[1];
    return;
  }
  auto s = [&](int i) { return fact1 * sub1[i] + fact2 * sub2[i]; };
  auto d = [&](int i) { return fact1 * diag1[i] + fact2 * diag2[i]; };
  auto u = [&](int i) { return fact1 * up1[i] + fact2 * up2[i]; };
  result[1] = d(1) * vec[1] + u(1) * vec[2];
  for (int i = 2; i < dim; ++i) result[i] = s(i) * vec[i - 1] + d(i) * vec[i] + u(i) * vec[i + 1];
  result[dim] = s(dim) * vec[dim - 1] + d(dim) * vec[dim];
}

void MakeCorner2x2s() { CornersAt(ElapsedTime - LastSwapTime); }

void MakeNextCorners(double t) {
  const int n = nGridSize;
  const double men = mhr[1], bot = mhr[n], keepdistfac = distfac;
  TempUpdateMHGrid(t);
  for (int c = 0; c < 4; ++c) cornerNext[c] = MakeRow(CornerRow(c));
  mhr[1] = men, mhr[n] = bot, distfac = keepdistfac;
}

void MHUpdateOmegaMatrices() {
  Omegas();
  TempUpdateMHGrid(ElapsedTime - LastSwapTime);
  for (int k = 1; k <= nGridSize; ++k) StoreRow(k, MakeRow(k));
  maxSpeedReady = false;
}

void InitializeGridAndMatrices() {
  Omegas();
  MHLayGrid();
  for (int k = 1; k <= nGridSize; ++k) StoreRow(k, MakeRow(k));
  maxSpeedReady = false;
}

void MHInitializeMaxSpeedMatrices() {
  const int n = nGridSize;
  CornersAt(0);
  MakeNextCorners(Swapdt);
  const double z0 = StepBands(Swapdt, 0, phimaxspeedsub, phimaxspeeddiag, phimaxspeedup,
                              emaxspeedsub, emaxspeeddiag, emaxspeedup);
  // The full step starts on the swapped grid: its diffusion goes into the stored right side.
  const double f = -0.5 * Swapdt * SimDiffcoeff / z0;
  for (int k = 1; k <= n; ++k) {
    phimaxspeedsub[k] += f * mha1sub[k];
    phimaxspeeddiag[k] += f * mha1diag[k];
    phimaxspeedup[k] += f * mha1up[k];
    tmpvec1[k] = 0;
  }
  const int st = TridiagFactorSolve(emaxspeedsub, emaxspeeddiag, emaxspeedup, tmpvec1, tmpvec2,
                                    n, betspeed, gamspeed);
  if (st != TRIDIAG_OK) {
    ErrorMessage(st == TRIDIAG_ZEROPIVOT1 ? "Error 1 in tridag" : "Error 2 in tridag", 0);
    TriDiagError = 1;
  }
  maxSpeedReady = st == TRIDIAG_OK;
  MakeCorner2x2s();  // the bands' corners back to the present time
}

void MHOneStep(double timeinc) {
  const int n = nGridSize;
  if (bRampOmega && bAccelerating) {
    SimOmega = AvgAccelOmega(ElapsedTime, timeinc);
    MHUpdateOmegaMatrices();
  }
  const double tau0 = ElapsedTime - LastSwapTime;
  boptistep = bMaxSpeed && tau0 == 0 && timeinc == Swapdt && !(bRampOmega && bAccelerating);
  if (boptistep) {
    if (!maxSpeedReady) MHInitializeMaxSpeedMatrices();
    MHTriMatMultVector(phimaxspeedsub, phimaxspeeddiag, phimaxspeedup, OldFree, tmpvec1, n);
    MHsupertridag(tmpvec1, Free);
  } else {
    MakeCorner2x2s();
    MakeNextCorners(tau0 + timeinc);
    const double z0 = StepBands(timeinc, tau0, Esub, Ediag, Eup, Ediagminus1, vol, Ediagadd1);
    MHTriMatMultTwoVectors(Esub, Ediag, Eup, 1, mha1sub, mha1diag, mha1up,
                           -0.5 * timeinc * SimDiffcoeff / z0, OldFree, tmpvec1, n);
    MHtridag(Ediagminus1, vol, Ediagadd1, tmpvec1, Free, n);
  }
  if (TriDiagError)
    for (int i = 1; i <= n; ++i) Free[i] = OldFree[i];
  CheckLimits();
}

void CheckLimits() {
  const int n = nGridSize;
  if (SimDiffcoeff > 2e-8) return;
  if (SimSedcoeff > 0 && std::fabs(Free[n]) >= 1e30)
    for (int i = n - 20 < 1 ? 1 : n - 20; i <= n; ++i)
      if (Free[i] > 1e35) Free[i] *= 0.1;
  if (SimSedcoeff < 0 && std::fabs(Free[1]) >= 1e15)
    for (int i = 1; i <= 20 && i <= n; ++i)
      if (Free[i] > 1e15) Free[i] *= 0.1;
}

namespace {
// Slope at x0 of the parabola through (x0, f0), (x1, f1), (x2, f2).
double ThreePointSlope(double x0, double f0, double x1, double f1, double x2, double f2) {
  return f0 * (2 * x0 - x1 - x2) / ((x0 - x1) * (x0 - x2)) +
         f1 * (x0 - x2) / ((x1 - x0) * (x1 - x2)) + f2 * (x0 - x1) / ((x2 - x0) * (x2 - x1));
}
// Radius of node i on the current moving grid.
double CurrentRadius(int i) {
  const int n = nGridSize;
  if (i == 1) return SimMeniscus;
  if (i == n) return SimBottom;
  return mhr[i] * MHalpha(ElapsedTime - LastSwapTime);
}
}  // namespace

double BotArchiSlope() {
  const int n = nGridSize;
  return ThreePointSlope(CurrentRadius(n), Free[n], CurrentRadius(n - 1), Free[n - 1],
                         CurrentRadius(n - 2), Free[n - 2]);
}

double MenArchiSlope() {
  return ThreePointSlope(CurrentRadius(1), Free[1], CurrentRadius(2), Free[2], CurrentRadius(3),
                         Free[3]);
}

void MHSwapIndicees() {
  MHSwapNodes(SimSedcoeff, SimDiffcoeff);
  maxSpeedReady = maxSpeedReady && !(bRampOmega && bAccelerating);
}

void MHCheckMassBalanceMatrices() {}

double MHCalculateMass() {
  const int n = nGridSize;
  TempUpdateMHGrid(ElapsedTime - LastSwapTime);
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += MHMass(k) * Free[k];
  return kSectorAmount * distfac * distfac * sum;
}

void MHBookKeeping() {
  MDAdvanceTime(MHUpdateOmegaMatrices);
  if (TESTRUN) {
    const double before = Mass;
    Mass = MHCalculateMass();
    MHDebug = before != 0 && std::fabs(Mass - before) > 1e-8 * std::fabs(before);
  }
}

double MHMaxRelativeDifference() {
  const int n = nGridSize;
  const double theta = GridSedCoeff == SimSedcoeff ? 1e-4 * Free[n] : 0;
  bool negative = false;
  const double x = RelativeChangeOfStep(Free, OldFree, n, theta, &negative);
  if (!negative) return x;
  MDMaxRelativeIncrease /= 2;
  MDMinRelativeIncrease /= 2;
  MDDesiredRelativeIncrease /= 2;
  ++iMHCountDecreaseStepSize;
  return 2 * MDMaxRelativeIncrease;
}

namespace {
// A sedimenting species must not go negative at the meniscus node (a floating one at the
// bottom node): shorter steps, and below 0.1 s that node's amount joins its neighbour.
void RepairEndNode() {
  const int n = nGridSize;
  const int e = SimSedcoeff >= 0 ? 1 : n, nb = SimSedcoeff >= 0 ? 2 : n - 1;
  while (Free[e] < -0.001 && !TriDiagError) {
    if (dt <= 0.1) {
      TempUpdateMHGrid(ElapsedTime + dt - LastSwapTime);
      Free[nb] += MHMass(e) * Free[e] / MHMass(nb);
      Free[e] = 0;
      break;
    }
    dt *= 0.5;
    timeron = timeron || ElapsedTime + dt < timert;
    MHOneStep(dt);
  }
}
}  // namespace

double MHPropagateInTime() {
  const int n = nGridSize;
  bool rampcut = false;
  const bool first = NumberOfIterations == 0;
  const double swaptime = LastSwapTime + Swapdt;
  if (bMaxSpeed) {
    // 1 s, then a tenth of the swap interval, then steps completing the interval: whole
    // intervals once the run is on the swap times, shorter ones to land on a scan time.
    if (first) {
      dt = 1.0;
    } else if (bextrastart) {
      dt = 0.1 * Swapdt;
      bextrastart = false;
    } else {
      dt = swaptime - ElapsedTime;
    }
    bstartstep = first;
    if (ElapsedTime + dt > swaptime) dt = swaptime - ElapsedTime;
  } else {
    dt = first ? 1.0 : optifixdt;
    if (std::fabs(ElapsedTime - swaptime) < 1e-10) MHSwapIndicees();
    const double next = LastSwapTime + Swapdt;
    if (ElapsedTime + dt > next) dt = next - ElapsedTime;
  }
  for (int i = 1; i <= n; ++i) OldFree[i] = Free[i];
  const double planned = dt;
  if (!MDLimitStepStart(rampcut)) return 1.0;
  bendtimerstep = dt < planned;
  MHOneStep(dt);
  RepairEndNode();
  MHBookKeeping();
  if (bMaxSpeed && (boptistep || std::fabs(ElapsedTime - (LastSwapTime + Swapdt)) < 1e-10))
    MHSwapIndicees();
  return first ? dt : 1.0;
}

void MHCompleteEvolution() {
  if (!itervecalloc || !mhr || nGridSize < 4) return;
  bFixedDt = true;
  MDMaxRelativeIncrease = MaxRelativeIncrease;
  MDMinRelativeIncrease = MinRelativeIncrease;
  MDDesiredRelativeIncrease = DesiredRelativeIncrease;
  if (bAutoGridSed) GridSedCoeff = SimSedcoeff;
  if (GridSedCoeff < 0 || SimSedcoeff < 0) {
    // The moving frame would run backwards: the static grid, equidistant over the cell.
    const int n = nGridSize;
    for (int i = 1; i <= n; ++i) Grid[i] = SimMeniscus + (i - 1) * (SimBottom - SimMeniscus) / (n - 1.0);
    CCNCompleteEvolution();
    return;
  }
  if (std::fabs(GridSedCoeff) < 1 && MDMaxRelativeIncrease >= 1) MDMaxRelativeIncrease = 0.1;
  EquilibTest = 1;
  oldtimeinc = 0;
  TriDiagError = DiscretizationError = 0;
  iMHCountDecreaseStepSize = 0;
  InitializeGridAndMatrices();
  dt = 1;
  optifixdt = GridSedCoeff == 0 ? MDMaxRelativeIncrease : MDMaxRelativeIncrease * Swapdt;
  bMaxSpeed = bstartstep = false;
  // Without any diffusion a whole swap step drives the bottom row's left-hand diagonal (mass
  // less half a step of the inflow) through zero and the pile-up there grows without bound:
  // such a run keeps steps of a tenth of the interval.
  if (SimDiffcoeff == 0 && optifixdt > 0.1 * Swapdt) optifixdt = 0.1 * Swapdt;
  if (optifixdt >= Swapdt) {
    optifixdt = Swapdt;
    MHInitializeMaxSpeedMatrices();
    bMaxSpeed = bstartstep = true;
  }
  bextrastart = true;
  InitializeDepletionTest();
  MDTimeLoop(MHPropagateInTime, DepletionInVisibleWindow);
}
