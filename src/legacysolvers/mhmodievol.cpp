// Moving-hat solver of the Lamm equation with concentration-dependent s and D: the inner nodes
// travel outward at the sedimentation velocity of a fixed grid coefficient while the first and
// last node stay on meniscus and bottom. In the frame of the inner nodes the inner elements are
// constant; only those touching the ends change. After each ratio step of the grid the node
// indices shift by one (the swap), with the concentrations redistributed so that mass is kept.
#include <cmath>
#include <set>

#include "kit/tridiag.h"
#include "kit/winutil.h"
#include "lamm/cllocalbands.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/modievol.h"
#include "legacysolvers/simcallbacks.h"
#include "legacysolvers/simsettings.h"
#include "parameters/lammsettings.h"
#include "parameters/modelstate.h"
#include "parameters/ormodels.h"

double MoDiomom = 0, omomSG = 0;
double BotMenRatio = 1, SwapRFact = 1, Swapdt = 1e10, LastSwapTime = 0, optifixdt = 1;
int nswaps = 0;
double zeitfact = 1, propag = 1, distfac = 1;
double vn1 = 0, vn2 = 0, vn3 = 0, vnn = 0, vnnm1 = 0, mold = 0, cnnm1 = 0, cnn = 0, cn1 = 0,
       cn2 = 0;
double oldMeniscus = 0, oldBottom = 0;
bool bMHGridInUse = false;

namespace {

// One row's entries of the four element kinds, in band order: B (sub, diag, up), the seven
// diffusion and sedimentation entries (order of cllocal::kJ, kI), the grid motion (sub, diag,
// up).
struct Row {
  double b[3], a1[7], a2[7], a3[3];
};
Row next[4];  // end-of-step values of the corner rows
int cornerrows[4];
int ncorners = 0;

double* const* DiffusionBands() {
  static double* a1[7];
  double* v[7] = {aonesubim, aonediagim, aonesub, aonediag, aoneup, aonediagip, aoneupip};
  for (int e = 0; e < 7; ++e) a1[e] = v[e];
  return a1;
}
double* const* SedimentationBands() {
  static double* a2[7];
  double* v[7] = {atwosubim, atwodiagim, atwosub, atwodiag, atwoup, atwodiagip, atwoupip};
  for (int e = 0; e < 7; ++e) a2[e] = v[e];
  return a2;
}

double Meniscus() { return SimMeniscus; }
double Bottom() { return SimBottom; }
double Expansion(double tau) { return std::exp(omomSG * tau); }

Row MakeRow(int k) {
  Row r;
  for (int d = 0; d < 3; ++d) {
    r.b[d] = MHB(k, k - 1 + d);
    r.a3[d] = MHA3(k, k - 1 + d) * omomSG;
  }
  for (int e = 0; e < 7; ++e) {
    r.a1[e] = Wkji(k, k + cllocal::kJ[e], k + cllocal::kI[e]);
    r.a2[e] = Ukji(k, k + cllocal::kJ[e], k + cllocal::kI[e]) * MoDiomom;
  }
  return r;
}

Row LoadRow(int k) {
  double* const* a1 = DiffusionBands();
  double* const* a2 = SedimentationBands();
  Row r{{bsub[k], bdiag[k], bup[k]}, {}, {}, {mha3or4sub[k], mha3or4diag[k], mha3or4up[k]}};
  for (int e = 0; e < 7; ++e) r.a1[e] = a1[e][k], r.a2[e] = a2[e][k];
  return r;
}

void StoreRow(int k, const Row& r) {
  double* const* a1 = DiffusionBands();
  double* const* a2 = SedimentationBands();
  bsub[k] = r.b[0], bdiag[k] = r.b[1], bup[k] = r.b[2];
  mha3or4sub[k] = r.a3[0], mha3or4diag[k] = r.a3[1], mha3or4up[k] = r.a3[2];
  for (int e = 0; e < 7; ++e) a1[e][k] = r.a1[e], a2[e][k] = r.a2[e];
}

// The rows that involve the first or the last element: 1, 2, n − 1, n.
void FindCornerRows() {
  const int n = nGridSize;
  std::set<int> rows{1, std::min(2, n), std::max(1, n - 1), n};
  ncorners = 0;
  for (int k : rows) cornerrows[ncorners++] = k;
}

// Row k of Φ split into its sedimentation and grid-motion part and its diffusion part, from the
// bands as they stand: Φ(k, j) = sed[j] + diff[j]/fac, j = sub, diag, up.
void PhiRow(int k, double sed[3], double diff[3]) {
  const int n = nGridSize;
  double* const* a1 = DiffusionBands();
  double* const* a2 = SedimentationBands();
  const double sm = k > 1 ? srad[k - 1] : 0, Dm = k > 1 ? drad[k - 1] : 0;
  const double sp = k < n ? srad[k + 1] : 0, Dp = k < n ? drad[k + 1] : 0;
  const double s = srad[k], D = drad[k];
  sed[0] = k > 1 ? sm * a2[0][k] + s * a2[2][k] - mha3or4sub[k] : 0;
  sed[1] = sm * a2[1][k] + s * a2[3][k] + sp * a2[5][k] - mha3or4diag[k];
  sed[2] = k < n ? s * a2[4][k] + sp * a2[6][k] - mha3or4up[k] : 0;
  diff[0] = k > 1 ? -(Dm * a1[0][k] + D * a1[2][k]) : 0;
  diff[1] = -(Dm * a1[1][k] + D * a1[3][k] + Dp * a1[5][k]);
  diff[2] = k < n ? -(D * a1[4][k] + Dp * a1[6][k]) : 0;
}

// Φ at the start (diffusion divided by fac) and ΦN at the end of the step (by facnext) of every
// row, in one pass; the corner rows of ΦN are made again from the end-of-step corners.
void AssemblePhis(double fac, double facnext) {
  const int n = nGridSize;
  double sed[3], diff[3];
  for (int k = 1; k <= n; ++k) {
    PhiRow(k, sed, diff);
    phisub[k] = sed[0] + diff[0] / fac;
    phidiag[k] = sed[1] + diff[1] / fac;
    phiup[k] = sed[2] + diff[2] / fac;
    phiNEXTsub[k] = sed[0] + diff[0] / facnext;
    phiNEXTdiag[k] = sed[1] + diff[1] / facnext;
    phiNEXTup[k] = sed[2] + diff[2] / facnext;
  }
}

void Copy(const double* from, double* to) {
  for (int k = 1; k <= nGridSize; ++k) to[k] = from[k];
}

bool RotorAccelerating() { return bRampOmega && bAccelerating; }

void LowerLimitForSlowGrid() {
  if (GridSedCoeff < 1 && MDMaxRelativeIncrease >= 1) MDMaxRelativeIncrease = 0.1;
}

// The static grid for what the moving frame cannot carry (a grid coefficient below 0, which
// would run time backwards, or a model without a closed-form s(c)).
void RunOnStaticGrid() {
  const int n = nGridSize;
  const double m = Meniscus(), b = Bottom();
  for (int i = 1; i <= n; ++i) Grid[i] = m + (i - 1) * (b - m) / (n - 1);
  Grid[n] = b;
  MoDiEvolution();
}

}  // namespace

void MHMDTriMatMultVector(double* sub, double* diag, double* up, double* vec, double* result,
                          int dim) {
  TriMatMultVector(sub, diag, up, vec, result, dim);
}

void MHMDtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  if (!TridagSolve(a, b, c, r, u, gam, n)) TriDiagError = 1;
}

double MHMDTestMaxRelativeDifference() { return MDTestMaxRelativeDifference(); }

void MHMoDiInitializeGridAndMatrices() {
  MHLayGrid();
  for (int k = 1; k <= nGridSize; ++k) StoreRow(k, MakeRow(k));
  FindCornerRows();
}

void MHLayGrid() {
  const int n = nGridSize;
  const double m = Meniscus(), b = Bottom();
  nswaps = 0;
  BotMenRatio = b / m;
  double w = 2 * M_PI * SimOmega / 60;
  MoDiomom = w * w * 1e-13;
  omomSG = MoDiomom * GridSedCoeff;
  LastSwapTime = ElapsedTime;
  Swapdt = GridSedCoeff == 0 ? 1e10 : std::log(BotMenRatio) / ((n - 1) * omomSG);
  SwapRFact = std::pow(BotMenRatio, 1.0 / (n - 1));
  mhr[1] = Grid[1] = m;
  for (int i = 2; i <= n - 1; ++i)
    mhr[i] = Grid[i] = m * std::pow(BotMenRatio, (i - 1.5) / (n - 1));
  mhr[n] = Grid[n] = b;
  const double* x = mhr;
  vnn = b * b / 3 - b * x[n - 1] / 6 - x[n - 1] * x[n - 1] / 6;
  vn1 = (x[2] * x[2] + m * x[2] - 2 * m * m) / 6;
  vn2 = (x[2] + m + x[3]) * (x[3] - m) / 6;
  vn3 = x[3] * x[3] / 3 - x[3] * x[2] / 6 - x[2] * x[2] / 6;
  bMHGridInUse = true;
}

void MoDiTempUpdateMHGrid(double afterlastswap) {
  const int n = nGridSize;
  distfac = Expansion(afterlastswap);
  mhr[1] = Meniscus() / distfac;
  mhr[n] = Bottom() / distfac;
}

void MoDiMakeCorner2x2s() {
  for (int c = 0; c < ncorners; ++c) StoreRow(cornerrows[c], MakeRow(cornerrows[c]));
}

void MoDiMakeNextCorners(double t) {
  const int n = nGridSize;
  oldMeniscus = mhr[1];
  oldBottom = mhr[n];
  MoDiTempUpdateMHGrid(t);
  for (int c = 0; c < ncorners; ++c) next[c] = MakeRow(cornerrows[c]);
  mhr[1] = oldMeniscus;
  mhr[n] = oldBottom;
}

void MHMDUpdateOmegaMatrices() {
  double w = 2 * M_PI * SimOmega / 60;
  MoDiomom = w * w * 1e-13;
  double* const* a2 = SedimentationBands();
  const int n = nGridSize;
  for (int k = 1; k <= n; ++k)
    for (int e = 0; e < 7; ++e)
      a2[e][k] = Ukji(k, k + cllocal::kJ[e], k + cllocal::kI[e]) * MoDiomom;
}

namespace {
// Φ at the start and ΦN at the end of the step, with the corner rows and B's averaged corners.
void MHMDCalculatePhis(double timeinc) {
  const double tau = ElapsedTime - LastSwapTime;
  zeitfact = Expansion(2 * tau);
  const double e = Expansion(2 * (tau + timeinc));
  MoDiTempUpdateMHGrid(tau);
  MoDiMakeCorner2x2s();
  MoDiMakeNextCorners(tau + timeinc);
  AssemblePhis(zeitfact, e);
  // The corner rows of ΦN from the corners at τ + timeinc; B's corners the mean of both ends.
  for (int c = 0; c < ncorners; ++c) {
    const int k = cornerrows[c];
    const Row now = LoadRow(k);
    StoreRow(k, next[c]);
    double sed[3], diff[3];
    PhiRow(k, sed, diff);
    phiNEXTsub[k] = sed[0] + diff[0] / e;
    phiNEXTdiag[k] = sed[1] + diff[1] / e;
    phiNEXTup[k] = sed[2] + diff[2] / e;
    Row avg = now;
    for (int d = 0; d < 3; ++d) avg.b[d] = 0.5 * (now.b[d] + next[c].b[d]);
    StoreRow(k, avg);
  }
}
}  // namespace

void MHMDCalculatePhiandE(double timeinc) {
  const int n = nGridSize;
  MHMDCalculatePhis(timeinc);
  const double h = 0.5 * timeinc;
  for (int k = 1; k <= n; ++k) {
    Esub[k] = bsub[k] + h * phisub[k];
    Ediag[k] = bdiag[k] + h * phidiag[k];
    Eup[k] = bup[k] + h * phiup[k];
    Ediagminus1[k] = bsub[k] - h * phiNEXTsub[k];
    vol[k] = bdiag[k] - h * phiNEXTdiag[k];
    Ediagadd1[k] = bup[k] - h * phiNEXTup[k];
  }
  oldtimeinc = timeinc;
}

namespace {
// MHMDCalculatePhiandE and MDCrankNicolsonSolve in one: the bands B ± dt/2·Φ (ΦN on the left),
// the right-hand side and the forward elimination row by row, then the back substitution; the
// same arithmetic, every pivot tested. The left bands are stored over ΦN as before.
void MHMDCrankNicolson(double timeinc, double* out) {
  const int n = nGridSize;
  MHMDCalculatePhis(timeinc);
  const double h = 0.5 * timeinc;
  const double* o = OldFree;
  TridagSweep sweep;
  bool ok = true;
  for (int k = 1; k <= n; ++k) {
    const double rsub = bsub[k] + h * phisub[k], rdiag = bdiag[k] + h * phidiag[k],
                 rup = bup[k] + h * phiup[k];
    Esub[k] = rsub, Ediag[k] = rdiag, Eup[k] = rup;
    const double lsub = bsub[k] - h * phiNEXTsub[k], ldiag = bdiag[k] - h * phiNEXTdiag[k],
                 lup = bup[k] - h * phiNEXTup[k];
    Ediagminus1[k] = lsub, vol[k] = ldiag, Ediagadd1[k] = lup;
    if (!(ok = sweep.Row(k, n, lsub, ldiag, lup, rsub, rdiag, rup, o, out, gam))) break;
  }
  if (ok) TridagSweep::Back(n, out, gam);
  oldtimeinc = timeinc;
  if (!ok) {
    TriDiagError = 1;
    Copy(OldFree, out);
  }
}
}  // namespace

void MHMDOneStepTest(double timeinc) {
  PredictorDt = timeinc;
  MDTestRuleOfModel();
  if (RotorAccelerating()) {
    SimOmega = AvgAccelOmega(ElapsedTime, timeinc);
    MHMDUpdateOmegaMatrices();
  }
  MHMDCrankNicolson(timeinc, TestFree);
}

void MHMDOneStepCorrect() {
  MDCorrectRuleOfModel();
  MHMDCrankNicolson(PredictorDt, Free);
}

double MHMoDiCalculateMass() {
  const int n = nGridSize;
  MoDiTempUpdateMHGrid(ElapsedTime - LastSwapTime);
  const double e2 = distfac * distfac;
  double sum = 0;
  for (int k = 1; k <= n; ++k) sum += MHMass(k) * e2 * Free[k];
  return sum * M_PI / 90 * 1.2;  // 2° sector, 1.2 cm optical path
}

void MHMDBookKeeping() {
  MDAdvanceTime(MHMDUpdateOmegaMatrices);
  if (TESTRUN) Mass = MHMoDiCalculateMass();
}

void MHMoDiSwapIndicees() { MHSwapNodes(SimSedCoeffMo, SimDiffcoeffMo); }

void MHSwapNodes(double sedcoeff, double diffcoeff) {
  const int n = nGridSize;
  const double m = Meniscus(), b = Bottom();
  const double tau = ElapsedTime - LastSwapTime;
  propag = Expansion(tau);
  zeitfact = propag * propag;
  MoDiTempUpdateMHGrid(tau);
  const double* x = mhr;
  double* c = Free;
  // Bottom: the mass between node n − 2 and the bottom goes into the new last element.
  vnnm1 = (b * b + x[n - 1] * b - 2 * x[n - 1] * x[n - 1]) / 6;
  mold = zeitfact * (MHMass(n) * c[n] + MHMass(n - 1) * c[n - 1] +
                     c[n - 2] * (x[n - 1] * x[n - 1] + x[n - 2] * x[n - 1] -
                                 2 * x[n - 2] * x[n - 2]) / 6);
  cnnm1 = c[n - 2];
  cnn = (mold - cnnm1 * vnnm1) / vnn;
  if (sedcoeff > 0 && cnn < cnnm1) {
    // No dip at the bottom of a sedimenting solute: both bottom nodes take one value. Node
    // n − 1 also weighs in the element left of it (w), so the value keeps the mass there too.
    const double w = (x[n - 1] - x[n - 2]) * (2 * x[n - 1] + x[n - 2]) / 6;
    cnn = cnnm1 = (mold + cnnm1 * w) / (vnn + vnnm1 + w);
  }
  // Meniscus: a new node enters next to it.
  if (diffcoeff == 0 && sedcoeff > 1e-10) {
    cn1 = 0;
    cn2 = (MHMass(1) * zeitfact * c[1] +
           (zeitfact * (x[2] * x[2] / 3 - x[2] * x[1] / 6 - x[1] * x[1] / 6) - vn3) * c[2]) /
          vn2;
  } else {
    cn1 = c[1];
    cn2 = c[1] + (c[2] - c[1]) * (x[2] - m) / ((x[2] - x[1]) * propag);
  }
  for (double* v : {Free, OldFree}) {
    for (int i = n - 2; i >= 3; --i) v[i] = v[i - 1];
  }
  Free[n] = OldFree[n] = cnn;
  Free[n - 1] = OldFree[n - 1] = cnnm1;
  Free[2] = OldFree[2] = cn2;
  Free[1] = OldFree[1] = cn1;
  mhr[1] = m;
  mhr[n] = b;
  LastSwapTime = ElapsedTime;
  ++nswaps;
}

namespace {
// Steps end on swap times: dt at most what is left of the swap interval (of the next one when
// the step stands on a swap time).
void LimitToSwapTime() {
  double left = LastSwapTime + Swapdt - ElapsedTime;
  if (left < 1e-10) left += Swapdt;
  if (dt > left) dt = left;
}
}  // namespace

double MHMDPropagateInTime() {
  if (!bFixedDt) {
    // The adaptive control of the static-grid solver on the moving-hat steps, each change of
    // the step limited to the next swap time.
    if (std::fabs(ElapsedTime - LastSwapTime - Swapdt) < 1e-10) MHMoDiSwapIndicees();
    LimitToSwapTime();
    static const MDStepOps ops{MHMDOneStepTest, MHMDOneStepCorrect, MHMDBookKeeping,
                               LimitToSwapTime, nullptr};
    return MDPropagateWith(ops);
  }
  bool rampcut = false;
  const bool first = NumberOfIterations == 0;
  dt = first ? 1.0 : optifixdt;
  if (std::fabs(ElapsedTime - LastSwapTime - Swapdt) < 1e-10) MHMoDiSwapIndicees();
  if (ElapsedTime + dt > LastSwapTime + Swapdt) dt = LastSwapTime + Swapdt - ElapsedTime;
  Copy(Free, OldFree);
  if (!MDLimitStepStart(rampcut)) return 1.0;
  MHMDOneStepTest(dt);
  MHMDOneStepCorrect();
  MHMDBookKeeping();
  return first ? dt : 1.0;
}

double GridSedCoeffRung(double s) {
  if (!(s > 0)) return s;
  return std::exp2(std::round(8 * std::log2(s)) / 8);
}

void MapCurrentGrid() {
  if (!itervecalloc || !bMHGridInUse || !mhr) return;
  const double f = Expansion(ElapsedTime - LastSwapTime);
  for (int i = 2; i <= nGridSize - 1; ++i) Grid[i] = mhr[i] * f;
}

void MHMoDiEvolution() {
  MDTimeStalled = false;
  if (!itervecalloc) return;
  MDMaxRelativeIncrease = MaxRelativeIncrease;
  MDMinRelativeIncrease = MinRelativeIncrease;
  MDDesiredRelativeIncrease = DesiredRelativeIncrease;
  // With automatic s_grid off, an s of the grid set by hand runs the non-ideal species and the
  // rapid self-association at the automatic grid coefficient, as the moving hat of one species
  // does (lamm/clgridsed.h): 50 S on the example's species of 3 S moved the reduced chi-square
  // by 0.5 %, 1e5 S could not reach the scans. 0, a grid that stands still, is taken as set
  // (the runs of the program refuse it before they start); the setting itself stays.
  const bool follows = GridSedFollowsSpecies();
  struct KeepSetGridSed {
    const double set = GridSedCoeff;
    ~KeepSetGridSed() {
      if (!bAutoGridSed) GridSedCoeff = set;
    }
  } keep;
  if (follows) GridSedCoeff = GridSedCoeffRung((SimSedCoeffMo + SimSedCoeffDi) / 2);
  LowerLimitForSlowGrid();
  if (bNonIdealSedimentation) {
    if (!MDSetModelConstants()) return;
    const double s = SimSedCoeffMo / (1 + kcs * Free[1]);
    GridSedCoeff = follows ? GridSedCoeffRung(s) : 0.0;
    LowerLimitForSlowGrid();
  } else if (bMonoDimer || bMonoTrimer) {
    MDSetModelConstants();
  }
  if (GridSedCoeff < 0 || !(bNonIdealSedimentation || bMonoDimer || bMonoTrimer) ||
      !hmmats || nGridSize < 4) {
    RunOnStaticGrid();
    return;
  }
  if (bNonidealSelfAssoc) ErrorMessage("nonideal self-assoc moving grid needs to be debugged", 0);
  EquilibTest = 1;
  oldtimeinc = 0;
  TriDiagError = DiscretizationError = 0;
  iDecreaseStepSize = 0;
  MHMoDiInitializeGridAndMatrices();
  bFixedDt = true;
  optifixdt = GridSedCoeff == 0 ? MDMaxRelativeIncrease : MDMaxRelativeIncrease * Swapdt;
  optifixdt = std::fmin(optifixdt, Swapdt);
  // The fixed step sets the pace from the start: a step that would need more than the step
  // limit to reach the end time (a species crossing the cell within a sliver of the run, s
  // near the end of its range) ends the run before its first step, where the time loop's pace
  // check would end it only after a twentieth of the limit.
  if (MDStepLimit > 0 && MDStepLimitEndTime > ElapsedTime &&
      (MDStepLimitEndTime - ElapsedTime) / optifixdt > static_cast<double>(MDStepLimit)) {
    MDTimeStalled = true;
    DiscretizationError = 1;
    return;
  }
  Copy(Free, OldFree);
  upperlimitdt = 1000;
  MDTimeLoop(MHMDPropagateInTime);
}
