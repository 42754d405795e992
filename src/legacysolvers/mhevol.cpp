// Single-species moving-hat solver on the global arrays: the inner nodes travel with the grid
// coefficient's sedimentation, meniscus and bottom stay; in the frame of the inner nodes only
// the elements at the ends change with time, and diffusion scales with the grid's expansion.
// Grid, swap and end-element masses are those of the rapid-association moving hat.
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

namespace {

constexpr double kSectorAmount = 1.2 * 0.03490658503988659;
double omomS = 0;  // ω² s × 1e-13 of the species (1/s)

void Omegas() {
  double w = 2 * M_PI * SimOmega / 60;
  MoDiomom = w * w * 1e-13;
  omomS = MoDiomom * SimSedcoeff;
  omomSG = MoDiomom * GridSedCoeff;
}

// Mass and transport bands at `tau` after the last swap, the cell's ends placed on the
// reference grid there.
void Bands(double tau, double* bs, double* bd, double* bu, double* ps, double* pd, double* pu) {
  const int n = nGridSize;
  MoDiTempUpdateMHGrid(tau);
  const double fac = std::exp(2 * omomSG * tau), D = SimDiffcoeff;
  auto phi = [&](int k, int j) {
    if (j < 1 || j > n) return 0.0;
    return omomS * MHA2(k, j) - omomSG * MHA3(k, j) - D * MHA1(k, j) / fac;
  };
  for (int k = 1; k <= n; ++k) {
    bs[k] = MHB(k, k - 1), bd[k] = MHB(k, k), bu[k] = MHB(k, k + 1);
    ps[k] = phi(k, k - 1), pd[k] = phi(k, k), pu[k] = phi(k, k + 1);
  }
}

}  // namespace

void MHtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  int st = TridiagFactorSolve(a, b, c, r, u, n, betspeed, gam);
  if (st == TRIDIAG_OK) return;
  ErrorMessage(st == TRIDIAG_ZEROPIVOT1 ? "Error 1 in tridag" : "Error 2 in tridag", 0);
  TriDiagError = 1;
}

void InitializeGridAndMatrices() {
  Omegas();
  MHLayGrid();
}

void MHOneStep(double timeinc) {
  const int n = nGridSize;
  if (bRampOmega && bAccelerating) {
    SimOmega = AvgAccelOmega(ElapsedTime, timeinc);
    Omegas();
  }
  const double tau = ElapsedTime - LastSwapTime;
  // End of the step into the moving-hat scratch bands, start into the static bands.
  Bands(tau + timeinc, mha1sub, mha1diag, mha1up, mha2sub, mha2diag, mha2up);
  Bands(tau, bsub, bdiag, bup, phisub, phidiag, phiup);
  const double h = 0.5 * timeinc;
  for (int k = 1; k <= n; ++k) {
    double ms = 0.5 * (bsub[k] + mha1sub[k]), md = 0.5 * (bdiag[k] + mha1diag[k]),
           mu = 0.5 * (bup[k] + mha1up[k]);
    Esub[k] = ms + h * phisub[k], Ediag[k] = md + h * phidiag[k], Eup[k] = mu + h * phiup[k];
    Ediagminus1[k] = ms - h * mha2sub[k], vol[k] = md - h * mha2diag[k];
    Ediagadd1[k] = mu - h * mha2up[k];
  }
  TriMatMultVector(Esub, Ediag, Eup, OldFree, tmpvec1, n);
  MHtridag(Ediagminus1, vol, Ediagadd1, tmpvec1, Free, n);
  if (TriDiagError)
    for (int i = 1; i <= n; ++i) Free[i] = OldFree[i];
}

void MHSwapIndicees() { MHSwapNodes(SimSedcoeff, SimDiffcoeff); }

double MHCalculateMass() {
  const int n = nGridSize;
  MoDiTempUpdateMHGrid(ElapsedTime - LastSwapTime);
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += MHMass(k) * Free[k];
  return kSectorAmount * distfac * distfac * sum;
}

double MHPropagateInTime() {
  const int n = nGridSize;
  bool rampcut = false;
  const bool first = NumberOfIterations == 0;
  dt = first ? 1.0 : optifixdt;
  if (std::fabs(ElapsedTime - LastSwapTime - Swapdt) < 1e-10) MHSwapIndicees();
  if (ElapsedTime + dt > LastSwapTime + Swapdt) dt = LastSwapTime + Swapdt - ElapsedTime;
  for (int i = 1; i <= n; ++i) OldFree[i] = Free[i];
  if (!MDLimitStepStart(rampcut)) return 1.0;
  MHOneStep(dt);
  // The meniscus node of a sedimenting species must not go negative: shorter steps, and below
  // 0.1 s its amount joins the second node.
  while (SimSedcoeff >= 0 && Free[1] < -0.001 && !TriDiagError) {
    if (dt <= 0.1) {
      MoDiTempUpdateMHGrid(ElapsedTime + dt - LastSwapTime);
      Free[2] += MHMass(1) * Free[1] / MHMass(2);
      Free[1] = 0;
      break;
    }
    dt *= 0.5;
    timeron = timeron || ElapsedTime + dt < timert;
    MHOneStep(dt);
  }
  MDAdvanceTime(Omegas);
  if (TESTRUN) Mass = MHCalculateMass();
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
  InitializeGridAndMatrices();
  optifixdt = GridSedCoeff == 0 ? MDMaxRelativeIncrease : MDMaxRelativeIncrease * Swapdt;
  optifixdt = std::fmin(optifixdt, Swapdt);
  InitializeDepletionTest();
  MDTimeLoop(MHPropagateInTime, DepletionInVisibleWindow);
}
