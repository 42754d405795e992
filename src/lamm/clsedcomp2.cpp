// Second sedimenting component: a cosolute (typically caesium chloride) simulated on its own
// equidistant grid between the meniscus and bottom of the main species, advanced by Crank-
// Nicolson steps over the same time intervals as the main species. Its s and D are constant, or
// follow its own concentration (caesium chloride correlations, or polynomials read from
// coefficient files) through a predictor-corrector step. Its profile can form the dynamic
// solvent gradient of the main species and is written as a scan file at every scan.
#include "lamm/clsedcomp2.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "datafiles/xladat.h"
#include "evaluation/physconstants.h"
#include "kit/units.h"
#include "kit/wincurve.h"
#include "kit/winutil.h"
#include "kit/winvecmo.h"
#include "lamm/cldisplay.h"
#include "lamm/clammid.h"
#include "lamm/cllocalbands.h"
#include "platform/sys/filefailure.h"

namespace {

// The cosolute's vectors of every kind of step (one block), and those of the concentration-
// dependent step (a second block).
double* CLammIdeal::*const kC2Vectors[] = {
    &CLammIdeal::CLC2Grid,        &CLammIdeal::CLC2Free,     &CLammIdeal::CLC2TestFree,
    &CLammIdeal::CLC2OldFree,     &CLammIdeal::CLC2tmpvec1,  &CLammIdeal::CLC2tmpvec2,
    &CLammIdeal::CLC2vol,         &CLammIdeal::CLC2gam,      &CLammIdeal::CLC2Esub,
    &CLammIdeal::CLC2Ediag,       &CLammIdeal::CLC2Eup,      &CLammIdeal::CLC2Ediagminus1,
    &CLammIdeal::CLC2Ediagadd1,   &CLammIdeal::CLC2phisub,   &CLammIdeal::CLC2phidiag,
    &CLammIdeal::CLC2phiup,       &CLammIdeal::CLC2betspeed, &CLammIdeal::CLC2bsub,
    &CLammIdeal::CLC2bdiag,       &CLammIdeal::CLC2bup,      &CLammIdeal::CLC2sloc,
    &CLammIdeal::CLC2Dloc,
};
// The order is fixed by position: C2Bands takes entries 0 to 6 as A1 and 7 to 13 as A2, so a
// vector moved or inserted here lands in the wrong band without any error.
double* CLammIdeal::*const kC2LocalVectors[] = {
    &CLammIdeal::CLC2aonesubim, &CLammIdeal::CLC2aonediagim, &CLammIdeal::CLC2aonesub,
    &CLammIdeal::CLC2aonediag,  &CLammIdeal::CLC2aoneup,     &CLammIdeal::CLC2aonediagip,
    &CLammIdeal::CLC2aoneupip,  &CLammIdeal::CLC2atwosubim,  &CLammIdeal::CLC2atwodiagim,
    &CLammIdeal::CLC2atwosub,   &CLammIdeal::CLC2atwodiag,   &CLammIdeal::CLC2atwoup,
    &CLammIdeal::CLC2atwodiagip, &CLammIdeal::CLC2atwoupip,
};
// The seven A1 and the seven A2 bands of the concentration-dependent step, in the order of
// cllocal::kJ, kI.
struct C2Bands {
  double* a1[7];
  double* a2[7];
  explicit C2Bands(CLammIdeal* p) {
    for (int e = 0; e < 7; e++) {
      a1[e] = p->*kC2LocalVectors[e];
      a2[e] = p->*kC2LocalVectors[7 + e];
    }
  }
};
constexpr int kNC2 = sizeof(kC2Vectors) / sizeof(kC2Vectors[0]);
constexpr int kNC2Local = sizeof(kC2LocalVectors) / sizeof(kC2LocalVectors[0]);

// 1-based copy (index 0 unused) of coefficients given p_1 first; empty for none.
std::vector<double> OneBased(const std::vector<double>& p) {
  // Shifts by one so that {a, b} becomes {0, a, b}, the layout CLExpandPolynomial reads from index
  // 1.
  if (p.empty()) return {};
  std::vector<double> v(p.size() + 1, 0.0);
  std::copy(p.begin(), p.end(), v.begin() + 1);
  return v;
}

// An empty vector passes, so absent coefficients have to be caught by their counts instead.
bool AllFinite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Rotor speed (rpm) over the main step just taken, [t0, t0 + dt]: the mean of an accelerating
// rotor, taken in the speed step the main step started in; the run speed otherwise. The main
// species' rotor state is left as it was.
double StepOmega(CLammIdeal* p, int speedStepAtStart, double dt) {
  if (!p->CLC2StepAccelerating) return p->CLOmega;
  const bool accel = p->CLbAccelerating;
  const int step = p->CLCurrentSpeedStep;
  p->CLCurrentSpeedStep = speedStepAtStart;
  double w = p->CLAvgAccelOmega(p->CLPreviousElapsedTime, dt);
  p->CLCurrentSpeedStep = step;
  p->CLbAccelerating = accel;
  return w;
}

}  // namespace

// ---------------------------------------------------------------- loading

void CLammIdeal::CLSetSecondComponentParams(const CLSecondComponentSettings& c) {
  // Takes the settings in a fixed order: copy, choose the kind of solvent, read coefficient files,
  // fall back to constant s and D if need be, then check. The outcome is left in
  // bCLSecondCompLoadOK; a cosolute that does not sediment passes unchecked.
  CLSedimentSecondComponent = c.bSediment;
  CLC2nGridSize = c.nGrid;
  CLC2Sedcoeff = c.s;
  CLC2Diffcoeff = c.D;
  CLC2IniConc = c.iniConc;
  CLbC2NonIdealSedimentation = c.bConcDependent;
  // Caesium chloride counts only together with concentration dependence, so the flag cannot select
  // the correlations while s and D are constant.
  CLbC2isCsCl = c.bConcDependent && c.bIsCsCl;
  CLNonIdCoeffS = OneBased(c.sCoeffs);
  CLNonIdCoeffD = OneBased(c.dCoeffs);
  // Counts come from the unshifted lists: three coefficients give a count of 3 but a vector of 4
  // elements.
  CLnNonIdS = (int)c.sCoeffs.size();
  CLnNonIdD = (int)c.dCoeffs.size();
  CLNONIDSFILE = c.sCoeffFile;
  CLNONIDDFILE = c.dCoeffFile;
  CLSaveSecondComponentInFile = c.bSaveInFile;
  CLPlotSecondComponent = c.bPlot;
  pcCLSaveComp2Path = c.savePath;
  CLpViscosityCoefficients = OneBased(c.viscCoeffs);
  CLpDensityCoefficients = OneBased(c.densCoeffs);
  // The gradient the cosolute forms is the solvent's third kind; it replaces the other two.
  if (c.bSediment && c.bDynamicGradient) {
    CLbDynamicGradient = true;
    CLbDynamicGradientWithCompressibility = c.bWithCompressibility;
    CLbInhomogeneousSolvent = true;
    CLbUniformSolvent = CLbCompressibleSolvent = CLbLinearSolventGradient = false;
  } else if (CLbDynamicGradient) {
    // Switching the gradient on cleared the flags of the other two kinds, so the solvent becomes
    // uniform here unless one of them was set again in between.
    CLbDynamicGradient = CLbDynamicGradientWithCompressibility = false;
    CLbInhomogeneousSolvent = CLbCompressibleSolvent || CLbLinearSolventGradient;
    CLbUniformSolvent = !CLbInhomogeneousSolvent;
  }
  bCLSecondCompLoadOK = true;
  if (!c.bSediment) return;
  // The files must be read before the test below, as they can still supply the coefficients whose
  // counts it checks.
  if (CLbC2NonIdealSedimentation) CLSecondComponentLoadNonidCoeffs();
  if (CLbC2NonIdealSedimentation && !CLbC2isCsCl && (CLnNonIdS < 1 || CLnNonIdD < 1)) {
    ErrorMessage(
        "second component: s and D depend on the concentration, but it is not caesium chloride "
        "and the coefficients of s and of D were not both read: constant s and D are used",
        0);
    // Cleared before the final check, so that the constant s and D now in use are themselves
    // checked.
    CLbC2NonIdealSedimentation = false;
  }
  // The coefficient vectors are checked even when constant values are used. A constant s may be
  // zero or negative, but a constant D has to be above 0.
  bool ok = CLC2nGridSize >= 5 && std::isfinite(CLC2IniConc) && CLC2IniConc >= 0 &&
            AllFinite(CLNonIdCoeffS) && AllFinite(CLNonIdCoeffD) &&
            AllFinite(CLpViscosityCoefficients) && AllFinite(CLpDensityCoefficients);
  if (!CLbC2NonIdealSedimentation)
    ok = ok && std::isfinite(CLC2Sedcoeff) && std::isfinite(CLC2Diffcoeff) && CLC2Diffcoeff > 0;
  bCLSecondCompLoadOK = ok;
}

void CLammIdeal::CLSecondComponentLoadNonidCoeffs() {
  // The caesium chloride correlations are built in and need no coefficient files.
  if (CLbC2isCsCl) return;
  auto load = [](const std::string& file, std::vector<double>& coeffs, int& n) {
    // Coefficients that came with the settings win over the file. A file that is unreadable or
    // empty leaves the count at 0, which makes the caller fall back to constant values.
    if (n > 0 || file.empty()) return;
    CVector v;
    if (!v.ReadFromFile(file.c_str()) || v.GetSize() == 0) return;
    n = (int)v.GetSize();
    coeffs.assign(n + 1, 0.0);
    for (int i = 1; i <= n; i++) coeffs[i] = v[i - 1];
  };
  load(CLNONIDDFILE, CLNonIdCoeffD, CLnNonIdD);
  load(CLNONIDSFILE, CLNonIdCoeffS, CLnNonIdS);
}

// Lays the vectors out in shared blocks and points the members into them. Each vector has n + 1
// elements because index 0 is unused; fewer than two nodes are refused, as the spacing divides by
// n - 1.
bool CLammIdeal::CLSecondComponentInitializeIterationVectors() {
  const int n = CLC2nGridSize;
  if (n < 2) return false;
  const std::size_t len = (std::size_t)n + 1;
  // A new grid size invalidates the offsets of both blocks, so both go. With the size unchanged
  // they are reused and keep their old contents.
  if (CLAllocatedC2nGridSize != n) CLSecondComponentRemoveIterationVectors();
  if (CLC2block_.empty()) {
    CLC2block_.assign(kNC2 * len, 0.0);
    // With 100 nodes each vector takes 101 elements, so vector 2 starts at element 202 of the
    // block. The block must not be resized while these pointers are in use.
    for (int k = 0; k < kNC2; k++) this->*kC2Vectors[k] = CLC2block_.data() + k * len;
  }
  if (CLbC2NonIdealSedimentation && CLC2blockLocal_.empty()) {
    CLC2blockLocal_.assign(kNC2Local * len, 0.0);
    for (int k = 0; k < kNC2Local; k++) this->*kC2LocalVectors[k] = CLC2blockLocal_.data() + k * len;
  }
  const double h = (CLBottom - CLMeniscus) / (n - 1);
  for (int i = 1; i <= n; i++) CLC2Grid[i] = CLMeniscus + (i - 1) * h;
  // Set outright so that rounding in the multiplication cannot leave the last node beside the
  // bottom.
  CLC2Grid[n] = CLBottom;
  CLAllocatedC2nGridSize = n;
  return true;
}

void CLammIdeal::CLSecondComponentRemoveIterationVectors() {
  // Swapping with an empty vector gives the memory back, which clear() would not have to do. The
  // pointers are nulled next, and the other methods take a null CLC2Free as a cosolute not set up.
  std::vector<double>().swap(CLC2block_);
  std::vector<double>().swap(CLC2blockLocal_);
  for (auto pm : kC2Vectors) this->*pm = nullptr;
  for (auto pm : kC2LocalVectors) this->*pm = nullptr;
  CLAllocatedC2nGridSize = 0;
}

// Sets the starting profile and forgets all step history, then builds the matrices for the run
// speed so that the first step finds them ready.
bool CLammIdeal::CLInitializeSecondComponent() {
  if (!CLSecondComponentInitializeIterationVectors()) return false;
  const int n = CLC2nGridSize;
  for (int i = 1; i <= n; i++) {
    CLC2Free[i] = CLC2IniConc;
    // In band analysis the layer at the meniscus starts without cosolute. With nodes 0.01 apart
    // and a thickness of 0.025, nodes 1 to 3 start at 0.
    if (CLbBandAnalysis && CLC2Grid[i] - CLC2Grid[1] < CLbandthickness) CLC2Free[i] = 0;
    CLC2OldFree[i] = CLC2TestFree[i] = CLC2Free[i];
  }
  CLC2BandAnalysis = CLbBandAnalysis;
  CLC2tinc = CLC2oldtimeinc = 0;
  CLC2PredictorDt = 0;
  CLC2newdiffmat = 1;
  CLC2TriDiagFailed = false;
  CLC2StepAccelerating = false;
  CLC2Omega = CLOmega;
  // No rotor speed equals -1, so matrices left from an earlier run cannot pass for current ones.
  CLC2PhiOmega = CLC2BandOmega = -1;
  if (CLbC2NonIdealSedimentation) {
    // Phi combines the local s and D with the A1 and A2 bands, so both have to be filled first.
    CLC2UpdateCondDependSandD();
    CLC2MDCalculateBandA1A2();
    CLC2MDCalculatePhi();
  } else {
    CLSecondComponentCalculatePhi();
  }
  CLPreviousElapsedTime = CLPreviousTimeInc = 0;
  return true;
}

// ---------------------------------------------------------------- time stepping

void CLammIdeal::CLSecondComponentMarkStepStart() {
  // Must run before the main species steps: it records the time, rotor state and speed step that
  // the main step may change. CLSecondComponentPropagateInTime then measures its interval from
  // this mark and does not move the mark itself.
  CLPreviousElapsedTime = CLElapsedTime;
  CLC2StepAccelerating =
      CLbAccelerating && (CLbRampOmega || (CLVariableRotorSpeed && !CLFinalSpeedReached));
  CLC2SpeedStepAtStart = CLCurrentSpeedStep;
}

// Catches up with the main species over the time since the mark. Constant s and D take one step;
// concentration-dependent ones take a predictor and then a corrector, both starting from
// CLC2OldFree.
void CLammIdeal::CLSecondComponentPropagateInTime() {
  // A grid size changed since the allocation would run past the vectors, so nothing is done until
  // they are set up again.
  if (!CLC2Free || CLAllocatedC2nGridSize != CLC2nGridSize) return;
  const int n = CLC2nGridSize;
  CLPreviousTimeInc = CLC2tinc;
  CLC2tinc = CLElapsedTime - CLPreviousElapsedTime;
  std::memcpy(CLC2OldFree + 1, CLC2Free + 1, n * sizeof(double));
  // Written as a negation so that a NaN interval also stops here; a zero interval leaves the
  // profile unchanged.
  if (!(CLC2tinc > 0)) return;
  if (CLbC2NonIdealSedimentation) {
    CLC2MDOneStepTest(CLC2tinc);
    CLC2MDOneStepCorrect();
    return;
  }
  CLSecondComponentOneStep(CLC2tinc);
  // Early in a band run the sharp edge of the layer can make the solution undershoot. Interior
  // values below 1e-10 are set to 0 and their content is shared between the two neighbours.
  if (CLC2BandAnalysis && CLPreviousElapsedTime < 10) {
    double* c = CLC2Free;
    const double* r = CLC2Grid;
    for (int i = 2; i <= n - 1; i++)
      if (c[i] < 1e-10) {
        // Half of c*r goes to each neighbour, which keeps the sum of c*r: c = -0.0002 at r = 6.1
        // gives q = -0.00061, so the neighbours at 6.0 and 6.2 change by about -0.000102 and
        // -0.000098. Between interior nodes, whose lumped mass is spacing times r, this keeps the
        // amount.
        double q = 0.5 * c[i] * r[i];
        c[i - 1] += q / r[i - 1];
        c[i + 1] += q / r[i + 1];
        c[i] = 0;
      }
  }
}

// One Crank-Nicolson step of `oldc` into `newc` with the matrices built: a fresh elimination,
// or the re-solve with the kept pivots. A failed elimination leaves `newc` equal to `oldc`.
static void C2Step(CLammIdeal* p, const double* oldc, double* newc, bool fresh) {
  const int n = p->CLC2nGridSize;
  p->CLC2TriMatMultVector(p->CLC2Esub, p->CLC2Ediag, p->CLC2Eup, const_cast<double*>(oldc),
                          p->CLC2tmpvec1, n);
  // CLC2tridag only ever raises this flag, so it is lowered before each solve; CLTriDiagError
  // stays raised for the run.
  p->CLC2TriDiagFailed = false;
  if (fresh)
    p->CLC2tridag(p->CLC2Ediagminus1, p->CLC2vol, p->CLC2Ediagadd1, p->CLC2tmpvec1, newc, n);
  else
    p->CLC2SuperTridag(p->CLC2Ediagminus1, p->CLC2tmpvec1, newc);
  if (p->CLC2TriDiagFailed) std::memcpy(newc + 1, oldc + 1, n * sizeof(double));
}

// Reuses as much as it can for constant s and D. Phi depends on the rotor speed and is rebuilt
// when that changes; the elimination also depends on the time step. Steps of 10, 10 and 20 at
// constant speed eliminate afresh, re-solve, and eliminate afresh.
void CLammIdeal::CLSecondComponentOneStep(double dt) {
  CLC2Omega = StepOmega(this, CLC2SpeedStepAtStart, dt);
  // Rebuilding phi raises CLC2newdiffmat, which forces the fresh elimination decided next.
  if (CLC2Omega != CLC2PhiOmega) CLSecondComponentCalculatePhi();
  bool fresh = dt != CLC2oldtimeinc || CLC2newdiffmat || CLC2StepAccelerating;
  if (fresh) CLSecondComponentCalculateE(dt);
  C2Step(this, CLC2OldFree, CLC2Free, fresh);
}

// Fills the mass matrix B and the transport matrix phi, row by row, for linear elements on the
// equidistant grid. The factor 1e-13 turns s from Svedberg units into seconds.
void CLammIdeal::CLSecondComponentCalculatePhi() {
  const int n = CLC2nGridSize;
  const double d = (CLBottom - CLMeniscus) / (n - 1);
  const double w = RpmToRadPerSec(CLC2Omega);
  const double A = w * w * CLC2Sedcoeff * 1e-13, D = CLC2Diffcoeff;
  for (int k = 1; k <= n; k++) {
    const double r = CLC2Grid[k];
    if (k == 1) {
      CLC2bsub[k] = 0;
      CLC2bdiag[k] = d / 3 * (r + d / 4);
      CLC2bup[k] = d / 6 * (r + d / 2);
      CLC2phisub[k] = 0;
      // The end rows differ because nothing crosses the meniscus or bottom. Each column of phi
      // sums to zero, so transport only moves cosolute between nodes: with r = 6 and d = 0.1 the
      // factor of A is -18.2008 here and +18.2008 in phisub of node 2, and the D terms cancel
      // likewise. Any change to one formula has to keep this balance.
      CLC2phidiag[k] = -A * (r * r / 2 + d * r / 3 + d * d / 12) - D * (r + d / 2) / d;
    } else {
      CLC2bsub[k] = d / 6 * (r - d / 2);
      CLC2phisub[k] = A * (r * r / 2 - 2 * d * r / 3 + d * d / 4) + D * (r - d / 2) / d;
      if (k < n) {
        CLC2bdiag[k] = 2 * d * r / 3;
        CLC2phidiag[k] = -2.0 / 3 * A * d * r - 2 * D * r / d;
      } else {
        CLC2bdiag[k] = d / 3 * (r - d / 4);
        CLC2phidiag[k] = A * (r * r / 2 - d * r / 3 + d * d / 12) - D * (r - d / 2) / d;
      }
    }
    if (k < n) {
      CLC2bup[k] = d / 6 * (r + d / 2);
      CLC2phiup[k] = -A * (r * r / 2 + 2 * d * r / 3 + d * d / 4) + D * (r + d / 2) / d;
    } else {
      CLC2bup[k] = CLC2phiup[k] = 0;
    }
  }
  CLC2DZ = d;
  CLC2PhiOmega = CLC2Omega;
  CLC2newdiffmat = 1;
}

// Records the step length and lowers the rebuild flag, the two things CLSecondComponentOneStep
// checks before it re-solves. Needs the B and phi bands to be current.
void CLammIdeal::CLSecondComponentCalculateE(double dt) {
  CLC2newdiffmat = 0;
  CLC2oldtimeinc = dt;
  // The first three output bands are the matrix to be solved, with CLC2vol as its diagonal;
  // CLC2Esub, CLC2Ediag and CLC2Eup multiply the old profile.
  cllocal::CrankNicolsonBands(CLC2nGridSize, dt, CLC2bsub, CLC2bdiag, CLC2bup, CLC2phisub,
                              CLC2phidiag, CLC2phiup, CLC2Ediagminus1, CLC2vol, CLC2Ediagadd1,
                              CLC2Esub, CLC2Ediag, CLC2Eup);
}

// Solves a tridiagonal system by forward elimination and back substitution, without row exchanges.
// It keeps the pivots in CLC2betspeed and the multipliers in CLC2gam for CLC2SuperTridag. A zero
// pivot leaves u incomplete, which C2Step replaces by the old profile.
void CLammIdeal::CLC2tridag(double* a, double* b, double* c, double* r, double* u, int n) {
  double bet = b[1];
  if (bet == 0) {
    ErrorMessage("Error 1 in tridag", 0);
    CLTriDiagError = 1;
    CLC2TriDiagFailed = true;
    return;
  }
  CLC2betspeed[1] = bet;
  u[1] = r[1] / bet;
  for (int j = 2; j <= n; j++) {
    CLC2gam[j] = c[j - 1] / bet;
    bet = b[j] - a[j] * CLC2gam[j];
    if (bet == 0) {
      ErrorMessage("Error 2 in tridag", 0);
      CLTriDiagError = 1;
      CLC2TriDiagFailed = true;
      return;
    }
    CLC2betspeed[j] = bet;
    u[j] = (r[j] - a[j] * u[j - 1]) / bet;
  }
  // For diagonal 2, 2, off-diagonals 1 and right side 3, 3, the forward pass gives u = 1.5, 1 and
  // gam[2] = 0.5; this pass turns u[1] into 1.5 - 0.5 * 1 = 1.
  for (int j = n - 1; j >= 1; j--) u[j] -= CLC2gam[j + 1] * u[j + 1];
}

// Needs a completed CLC2tridag for the same matrix. The diagonal and upper band are not passed
// because the kept pivots and multipliers already contain them; only the right side is new.
void CLammIdeal::CLC2SuperTridag(double* a, double* r, double* u) {
  const int n = CLC2nGridSize;
  u[1] = r[1] / CLC2betspeed[1];
  for (int j = 2; j <= n; j++) u[j] = (r[j] - a[j] * u[j - 1]) / CLC2betspeed[j];
  for (int j = n - 1; j >= 1; j--) u[j] -= CLC2gam[j + 1] * u[j + 1];
}

void CLammIdeal::CLC2TriMatMultVector(double* sub, double* diag, double* up, double* vec,
                                      double* result, int n) {
  CLMDTriMatMultVector(sub, diag, up, vec, result, n);
}

// ---------------------------------------------------------------- concentration dependence

double CLammIdeal::CLCsCltoS(double molar) {
  const double x = 168.4 * molar;  // g/l
  return 0.596 - 0.000322 * x - 0.0633 * std::exp(-0.00399 * x);
}

// Gives 2.03e-5 at zero concentration and about 1.90e-5 at 1 molar. The root is guarded because a
// slightly negative concentration from the solver would otherwise yield NaN and spread through the
// whole solution.
double CLammIdeal::CLCsCltoD(double molar) {
  const double c = molar;
  return 1e-5 * (2.04 + (2.03 - 2.04) * std::exp(-18.1 * c) + 0.507 * c - 0.0341 * c * c -
                 0.614 * std::sqrt(c > 0 ? c : 0));
}

// Horner's scheme from the highest power down, with coeffs[1] as the constant term. Coefficients
// 2, 3, 4 at c = 2 run through 4, 11 and 24, which is 2 + 3*2 + 4*4.
double CLammIdeal::CLExpandPolynomial(const double* coeffs, int n, double c) {
  if (!coeffs || n < 1) return 0;
  double v = 0;
  for (int i = n; i >= 1; i--) v = v * c + coeffs[i];
  return v;
}

// Takes s and D at the profile the step starts from, before CLC2Free is overwritten by the
// corrector.
void CLammIdeal::CLC2UpdateCondDependSandD() {
  const int n = CLC2nGridSize;
  const bool poly = CLnNonIdS > 0 && CLnNonIdD > 0;
  if (!CLbC2isCsCl && !poly) return;
  for (int i = 1; i <= n; i++) {
    const double c = CLC2Free[i];
    CLC2sloc[i] = CLbC2isCsCl ? CLCsCltoS(c) : CLExpandPolynomial(CLNonIdCoeffS.data(), CLnNonIdS, c);
    CLC2Dloc[i] = CLbC2isCsCl ? CLCsCltoD(c) : CLExpandPolynomial(CLNonIdCoeffD.data(), CLnNonIdD, c);
  }
}

void CLammIdeal::CLC2CorrectCondDependSandD() {
  const int n = CLC2nGridSize;
  const bool poly = CLnNonIdS > 0 && CLnNonIdD > 0;
  if (!CLbC2isCsCl && !poly) return;
  for (int i = 1; i <= n; i++) {
    const double c = CLC2TestFree[i];
    double s = CLbC2isCsCl ? CLCsCltoS(c) : CLExpandPolynomial(CLNonIdCoeffS.data(), CLnNonIdS, c);
    double D = CLbC2isCsCl ? CLCsCltoD(c) : CLExpandPolynomial(CLNonIdCoeffD.data(), CLnNonIdD, c);
    CLC2sloc[i] = (CLC2sloc[i] + s) / 2;
    CLC2Dloc[i] = (CLC2Dloc[i] + D) / 2;
  }
}

// The squared rotor speed and the factor 1e-13 go into the bands here, so the local s stays in
// Svedberg units. The bands are independent of the current s and D and are rebuilt only when the
// speed changes.
void CLammIdeal::CLC2MDCalculateBandA1A2() {
  const double w = RpmToRadPerSec(CLC2Omega);
  C2Bands a(this);
  cllocal::BuildBands(
      CLC2nGridSize, w * w * 1e-13, [&](int k, int j) { return CLC2Bkj(k, j); },
      [&](int k, int j, int i) { return CLC2A1kji(k, j, i); },
      [&](int k, int j, int i) { return CLC2A2kji(k, j, i); }, CLC2bsub, CLC2bdiag, CLC2bup, a.a1,
      a.a2);
  CLC2BandOmega = CLC2Omega;
}

void CLammIdeal::CLC2MDCalculatePhi() {
  C2Bands a(this);
  cllocal::PhiFromLocal(CLC2nGridSize, CLC2sloc, CLC2Dloc, a.a1, a.a2, CLC2phisub, CLC2phidiag,
                        CLC2phiup);
}

void CLammIdeal::CLC2MDCalculateE(double dt) { CLSecondComponentCalculateE(dt); }

// Predictor: a full step with s and D of the starting profile, written to CLC2TestFree so that
// CLC2Free still holds the start. The elimination is fresh each time because phi follows the
// profile.
void CLammIdeal::CLC2MDOneStepTest(double dt) {
  CLC2PredictorDt = dt;
  CLC2UpdateCondDependSandD();
  CLC2Omega = StepOmega(this, CLC2SpeedStepAtStart, dt);
  if (CLC2Omega != CLC2BandOmega) CLC2MDCalculateBandA1A2();
  CLC2MDCalculatePhi();
  CLC2MDCalculateE(dt);
  C2Step(this, CLC2OldFree, CLC2TestFree, true);
}

// Corrector: repeats the step from CLC2OldFree, not from the prediction, which only serves to
// average s and D. It relies on the speed, bands and step length the predictor left behind. If the
// predictor's elimination failed, the prediction equals the old profile and the average changes
// nothing.
void CLammIdeal::CLC2MDOneStepCorrect() {
  CLC2CorrectCondDependSandD();
  CLC2MDCalculatePhi();
  CLC2MDCalculateE(CLC2PredictorDt);
  C2Step(this, CLC2OldFree, CLC2Free, true);
}

// Integrates the profile by weighting each node with its lumped mass; gives 0 before the cosolute
// is set up.
double CLammIdeal::CLC2CalculateAmount() {
  const int n = CLC2nGridSize;
  if (!CLC2Free || n < 2) return 0;
  double sum = 0;
  for (int j = 1; j <= n; j++) {
    // column sum of B: the lumped mass of node j
    double m = CLC2Bkj(j, j) + (j > 1 ? CLC2Bkj(j - 1, j) : 0) + (j < n ? CLC2Bkj(j + 1, j) : 0);
    sum += m * CLC2Free[j];
  }
  return sum * 1.2 * 0.03490658503988659;
}

// ---------------------------------------------------------------- the solvent it forms

void CLammIdeal::CLUpdateSolvent(double* rgrid) {
  const int n = CLnGridSolvent;
  if (!CLbDynamicGradient || !CLSedimentSecondComponent || !CLC2Free || !CLC2Grid || !rgrid ||
      n < 1 || (int)CLrelvisc.size() < n + 1 || (int)CLrelbuoy.size() < n + 1)
    return;
  O1LinearMapToNewGrid(n, rgrid, CLC2inMacroGrid.data(), CLC2nGridSize, CLC2Grid, CLC2Free);
  const double rho0 = STANDARDDENSITY, eta0 = STANDARDVISCOSITY;
  // Both factors are relative to standard conditions. For illustration, with both partial volumes
  // 0.73, a reference density of 1.0 and a local one of 1.1, the buoyancy factor is 0.197 / 0.27,
  // about 0.73.
  const double b0 = 1 - CLVBAR * rho0;
  for (int i = 1; i <= n; i++) {
    const double c = CLC2inMacroGrid[i];
    const double rho = CLConcToDens(c);
    CLrelvisc[i] = eta0 / CLConcToVisc(c);
    // With compressibility the density excess due to pressure is added to the cosolute's density;
    // where that excess is 0 both forms agree.
    CLrelbuoy[i] = CLbDynamicGradientWithCompressibility
                       ? (1 - CLVBARPHI * (rho + CLlocalpressuredensity[i] - rho0)) / b0
                       : (1 - CLVBARPHI * rho) / b0;
  }
}

// ---------------------------------------------------------------- output at a scan

void CLammIdeal::CLSecondComponentOutput(int f) {
  // Fits solve the equation many times, so curves and files are produced only outside them and for
  // simulation number 1.
  if (!CLC2Free || CLbInOptimization || CLbInContiOpt || CLSimNumber != 1) return;
  const int n = CLC2nGridSize;
  std::vector<float> r(n + 1), c(n + 1);
  for (int i = 1; i <= n; i++) {
    r[i] = (float)CLC2Grid[i];
    c[i] = (float)CLC2Free[i];
  }
  if (CLPlotSecondComponent && CLpExWind && CLpDataPlot)
    CLDrawProgressCurve(CLpExWind, CLpDataPlot, r.data(), c.data(), n, 0x00FF0000u);  // blue
  if (!CLSaveSecondComponentInFile || pcCLSaveComp2Path.empty() || !pVUZDataToSimulate) return;
  // in the folder of the save path (the path up to its last separator)
  std::size_t sep = pcCLSaveComp2Path.find_last_of("/\\");
  // A save path "out/c2.dat" and curve 3 give "out/comp2_3.r00": only the folder of the path is
  // used. Without a separator the file goes to the working directory.
  std::string name = sep == std::string::npos ? std::string() : pcCLSaveComp2Path.substr(0, sep + 1);
  name += "comp2_" + std::to_string(CLnextcurve) + ".r00";
  const XLAPARAMETER& hdr = pVUZDataToSimulate[f];
  // The header of scan f is passed along with the profile. A failed write is reported and the run
  // continues.
  if (!SaveCurveInVUZFormat(name.c_str(), n, r.data(), c.data(), nullptr, "component 2",
                            hdr.bTimeCorrectionOK, &hdr)) {
    const std::string msg = plat::FileFailureText("\n\aAttention: could not open " + name, name, plat::FileAccess::Write);
    ErrorMessage(msg.c_str(), 0);
  }
}

// ---------------------------------------------------------------- placeholders

double ConcToVisc(double) { return 0; }
double ConcToDens(double) { return 0; }
double CsCltoS(double) { return 0; }
double CsCltoD(double) { return 0; }
double ExpandPolynomial(double*, int, double) { return 0; }
void SecondComponentLoadNonidCoeffs() {}
