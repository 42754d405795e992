// Transport step and time-step control of a reacting-system run: Claverie's finite elements
// on the static grid with Crank-Nicolson steps per species, the test step with halving, the
// reaction-limited step length, the three correction levels and the next step length.
#include <algorithm>
#include <cmath>

#include "kinetics/sedkinetix.h"
#include "kit/tridiag.h"
#include "kit/winutil.h"

// --- Matrices ----------------------------------------------------------------------------

void CSedKinetix::CKXSRCalculatePhi() {
  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES;
  CKXom = 2 * M_PI * CKXOmega / 60;
  CKXomSqr = CKXom * CKXom;
  if (bCKXNonideal) {
    CKXupdatectotmgml();
    for (int s = 1; s <= N; s++) {
      double S = CKXSvecSpecies[s], D = CKXDvecSpecies[s];
      const double *sg = CKXscorrectfact, *dl = CKXdcorrectfact;
      double *sub = CKXphisubReact[s], *diag = CKXphidiagReact[s], *up = CKXphiupReact[s];
      sub[1] = 0;
      diag[1] = S * (sg[1] * CKXatwodiag[1] + sg[2] * CKXatwodiagip[1]) -
                D * (dl[1] * CKXaonediag[1] + dl[2] * CKXaonediagip[1]);
      up[1] = S * (sg[1] * CKXatwoup[1] + sg[2] * CKXatwoupip[1]) -
              D * (dl[1] * CKXaoneup[1] + dl[2] * CKXaoneupip[1]);
      for (int i = 2; i <= n; i++) {
        sub[i] = S * (sg[i - 1] * CKXatwosubim[i] + sg[i] * CKXatwosub[i]) -
                 D * (dl[i - 1] * CKXaonesubim[i] + dl[i] * CKXaonesub[i]);
        if (i < n) {
          diag[i] = S * (sg[i - 1] * CKXatwodiagim[i] + sg[i] * CKXatwodiag[i] +
                         sg[i + 1] * CKXatwodiagip[i]) -
                    D * (dl[i - 1] * CKXaonediagim[i] + dl[i] * CKXaonediag[i] +
                         dl[i + 1] * CKXaonediagip[i]);
          up[i] = S * (sg[i] * CKXatwoup[i] + sg[i + 1] * CKXatwoupip[i]) -
                  D * (dl[i] * CKXaoneup[i] + dl[i + 1] * CKXaoneupip[i]);
        } else {
          diag[n] = S * (sg[n - 1] * CKXatwodiagim[n] + sg[n] * CKXatwodiag[n]) -
                    D * (dl[n - 1] * CKXaonediagim[n] + dl[n] * CKXaonediag[n]);
          up[n] = 0;
        }
      }
    }
    return;
  }
  // The spacing in single precision, as the grid's radii are given.
  const double h = (float)(((double)CKXSimBottom - (double)CKXSimMeniscus) / (n - 1));
  CKXdz = h;
  CKXdzdz = h * h;
  const double* r = CKXGrid;
  double *bs = CKXbsubReact[1], *bd = CKXbdiagReact[1], *bu = CKXbupReact[1];
  bs[1] = 0;
  bd[1] = (r[1] + h / 4) * h / 3;
  bu[1] = (r[1] + h / 2) * h / 6;
  for (int i = 2; i < n; i++) {
    bs[i] = (r[i] - h / 2) * h / 6;
    bd[i] = 2 * r[i] * h / 3;
    bu[i] = (r[i] + h / 2) * h / 6;
  }
  bs[n] = (r[n] - h / 2) * h / 6;
  bd[n] = (r[n] - h / 4) * h / 3;
  bu[n] = 0;
  for (int s = 1; s <= N; s++) {
    const double w = CKXomSqr * CKXSvecSpecies[s] * 1e-13;
    const double D = CKXDvecSpecies[s];
    CKXSROmegaSqrSed = w;
    double *sub = CKXphisubReact[s], *diag = CKXphidiagReact[s], *up = CKXphiupReact[s];
    double r1 = r[1];
    sub[1] = 0;
    diag[1] = -w * (r1 * r1 / 2 + r1 * h / 3 + h * h / 12) - D * (r1 + h / 2) / h;
    up[1] = -w * (r1 * r1 / 2 + 2 * r1 * h / 3 + h * h / 4) + D * (r1 + h / 2) / h;
    for (int i = 2; i < n; i++) {
      double ri = r[i];
      CKXri = ri;
      sub[i] = w * (ri * ri / 2 - 2 * ri * h / 3 + h * h / 4) + D * (ri - h / 2) / h;
      diag[i] = -2 * w * ri * h / 3 - 2 * D * ri / h;
      up[i] = -w * (ri * ri / 2 + 2 * ri * h / 3 + h * h / 4) + D * (ri + h / 2) / h;
    }
    double rn = r[n];
    sub[n] = w * (rn * rn / 2 - 2 * rn * h / 3 + h * h / 4) + D * (rn - h / 2) / h;
    diag[n] = w * (rn * rn / 2 - rn * h / 3 + h * h / 12) - D * (rn - h / 2) / h;
    up[n] = 0;
    if (CKXbShutOffBackDiffusion) {
      // Open bottom: material reaching the bottom leaves the column.
      sub[n] += D * rn / h;
      diag[n] -= w * rn * rn + D * rn / h;
    }
  }
}

void CSedKinetix::CKXupdatectotmgml() {
  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES, C = CKXNSEDREACTCOMPONENTS;
  double om2 = 2 * M_PI * CKXOmega / 60;
  om2 = om2 * om2 * 1e-13;
  for (int i = 1; i <= n; i++) {
    double cw = 0;
    for (int c = 1; c <= C; c++) {
      double molar = 0;
      for (int s = 1; s <= N; s++) molar += CKXFreeReactMolar[s][i] * CKXSpeciesContentOfComponents[s][c];
      cw += molar * CKXSedReactConcScale * CKXMvecSpecies[c];
    }
    CKXctotmgml[i] = cw;
    CKXscorrectfact[i] = (1 - CKXkcdepS * cw) * om2;
    CKXdcorrectfact[i] = 1 + CKXkcdepD * cw;
  }
}

void CSedKinetix::CKXSRCalculateE(double timeinc) {
  const int n = CKXnGridSize;
  const double a = timeinc / 2;
  const double *bs = CKXbsubReact[1], *bd = CKXbdiagReact[1], *bu = CKXbupReact[1];
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    const double *ps = CKXphisubReact[s], *pd = CKXphidiagReact[s], *pu = CKXphiupReact[s];
    for (int i = 1; i <= n; i++) {
      CKXEdiagminus1React[s][i] = bs[i] - a * ps[i];
      CKXvolReact[s][i] = bd[i] - a * pd[i];
      CKXEdiagadd1React[s][i] = bu[i] - a * pu[i];
      CKXEsubReact[s][i] = bs[i] + a * ps[i];
      CKXEdiagReact[s][i] = bd[i] + a * pd[i];
      CKXEupReact[s][i] = bu[i] + a * pu[i];
    }
  }
}

// --- Tridiagonal family ------------------------------------------------------------------

void CSedKinetix::CKXSRtridag(double* a, double* b, double* c, double* r, double* u, int n,
                              int species) {
  int st = TridiagFactorSolve(a, b, c, r, u, n, CKXbetspeedReact[species], CKXgamReact[species]);
  if (st == TRIDIAG_OK) return;
  ShowError(st == TRIDIAG_ZEROPIVOT1 ? "Error 1 in tridag" : "Error 2 in tridag");
  CKXTriDiagError = 1;
}

void CSedKinetix::CKXSRSuperTridag(double* asub, double* r, double* u, int species) {
  TridiagSubstitute(asub, r, u, CKXnGridSize, CKXbetspeedReact[species], CKXgamReact[species]);
}

void CSedKinetix::CKXSRtridagB(double* a, double* b, double* c, double* r, double* u, int n) {
  int st = TridiagFactorSolve(a, b, c, r, u, n, CKXbetspeedReactB, CKXgamReactB);
  if (st == TRIDIAG_OK) return;
  ShowError(st == TRIDIAG_ZEROPIVOT1 ? "Error 1 in tridag" : "Error 2 in tridag");
  CKXTriDiagError = 1;
}

void CSedKinetix::CKXSRSuperTridagB(double* asub, double* r, double* u) {
  TridiagSubstitute(asub, r, u, CKXnGridSize, CKXbetspeedReactB, CKXgamReactB);
}

void CSedKinetix::CKXSRTriMatMultVector(double* sub, double* diag, double* up, double* vec,
                                        double* result, int dim) {
  TriMatMultVector(sub, diag, up, vec, result, dim);
}

// --- Test step -----------------------------------------------------------------------------

void CSedKinetix::CKXSRTestSedimentAllSpecies(double timeinc) {
  const int n = CKXnGridSize;
  const bool accel = CKXbRampOmega && CKXbAccelerating;
  if (accel) {
    CKXOmega = CKXAvgAccelOmega(CKXElapsedTime, timeinc);
    CKXSRCalculatePhi();
  } else if (bCKXNonideal) {
    CKXSRCalculatePhi();
  }
  CKXnTestSteps++;
  const bool refactor = timeinc != CKXoldtimeinc || accel || bCKXNonideal;
  if (refactor) {
    CKXoldtimeinc = timeinc;
    CKXSRCalculateE(timeinc);
  }
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    CKXSRTriMatMultVector(CKXEsubReact[s], CKXEdiagReact[s], CKXEupReact[s], CKXOldFreeReactMolar[s],
                          CKXtmpvec1, n);
    if (refactor) {
      int before = CKXTriDiagError;
      CKXTriDiagError = 0;
      CKXSRtridag(CKXEdiagminus1React[s], CKXvolReact[s], CKXEdiagadd1React[s], CKXtmpvec1,
                  CKXTestFreeReactMolar[s], n, s);
      if (CKXTriDiagError) {
        for (int i = 1; i <= n; i++) CKXTestFreeReactMolar[s][i] = CKXOldFreeReactMolar[s][i];
        // The factors of this species are unusable: refactorise at the next step.
        CKXoldtimeinc = 0;
      }
      CKXTriDiagError |= before;
    } else {
      CKXSRSuperTridag(CKXEdiagminus1React[s], CKXtmpvec1, CKXTestFreeReactMolar[s], s);
    }
  }
}

// The species whose sedimentation the step tests, by model: the first candidate whose test
// profile at the end of the tested range exceeds the smallest tested concentration. Models
// whose last candidate list has `fixed` take the first candidate without that test.
namespace {
struct TestCandidates {
  int k[10];
  int count;
  bool fixed;
};
TestCandidates SedimentationTestCandidates(CKXMODEL m) {
  switch (m) {
    case CKXM_HETABC: return {{3}, 1, false};
    case CKXM_HETABC2SITE: return {{4, 3}, 2, false};
    case CKXM_HETAABC2SITE: return {{6, 5, 4, 3}, 4, false};
    case CKXM_HETABTRIMER: return {{5, 4, 3}, 3, false};
    case CKXM_HETABCTRIPLE: return {{6, 5, 4}, 3, false};
    case CKXM_HETABBCTRIPLE: return {{10, 9, 8, 7, 6, 5, 4}, 7, false};
    case CKXM_HETABBCCTRIPLE: return {{12, 11, 10, 9, 8, 7, 6, 5, 4}, 9, false};
    case CKXM_QUADABCD: return {{13, 12, 11, 10, 9, 8, 7, 6, 5}, 9, false};
    case CKXM_CONFCHANGE:
    case CKXM_HOMONASSOC:
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER: return {{2}, 1, true};
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOMMERNMER:
    case CKXM_MONOTETRAOCTAMER: return {{3}, 1, true};
    default: return {{0}, 0, false};
  }
}
}  // namespace

bool CSedKinetix::CKXSRCheckSedimentationPerStep(double) {
  if (CKXNumberOfIterations == 0) CKXMakeEqMolar(true, false);
  TestCandidates t = SedimentationTestCandidates(CKXmodel);
  if (CKXbNoRingModel && CKXmodel == CKXM_QUADABCD) t.count = 0;
  int sp = 0;
  for (int c = 0; c < t.count && !sp; c++)
    if (t.fixed || CKXTestFreeReactMolar[t.k[c]][CKXiSRMaxLim] > CKXMinTestCon) sp = t.k[c];
  CKXtmpmaxsed = 0;
  CKXitmpmaxsed = 0;
  if (!sp) return true;
  const double* test = CKXTestFreeReactMolar[sp];
  const double* old = CKXOldFreeReactMolar[sp];
  // Where the species is a ten-thousandth of its largest value or less it adds nothing a scan
  // shows: its relative change there (a complex that fast reactions dissociate to 1e-12 of its
  // plateau behind the boundary) bounds no step. Counting those points halved most steps of
  // A + B at log(k-) 2, the more the finer the grid (twenty times the planned steps at 5000
  // points), for no change of the scans.
  double largest = 0;
  for (int i = CKXiSRMinLim; i <= CKXiSRMaxLim; i++) largest = std::fmax(largest, old[i]);
  const double least = std::fmax(CKXMinTestCon, kCKXNegligibleShare * largest);
  for (int i = CKXiSRMinLim; i <= CKXiSRMaxLim; i++) {
    if (!(test[i] > least) || !(old[i] > 0)) continue;
    double r = std::fabs(test[i] - old[i]) / old[i];
    if (r > CKXtmpmaxsed) {
      CKXtmpmaxsed = r;
      CKXitmpmaxsed = i;
    }
    if (r > CKXSRMAXSED) return false;
  }
  return true;
}

void CSedKinetix::CKXSROneStepTest(double timeinc) {
  CKXPredictorDt = CKXReducedDt = timeinc;
  CKXbSRHadToReduceDt = false;
  CKXSRTestSedimentAllSpecies(CKXPredictorDt);
  int halvings = 0;
  while (!CKXSRCheckSedimentationPerStep(CKXPredictorDt) && halvings < 7) {
    CKXPredictorDt /= 2;
    halvings++;
    CKXnSedHalvings++;
    CKXSRTestSedimentAllSpecies(CKXPredictorDt);
    CKXbSRHadToReduceDt = true;
    CKXReducedDt = CKXPredictorDt;
  }
  CKXSRReactAllSpecies(CKXPredictorDt, 1);
}

double CSedKinetix::CKXSRLimitTimeStepForReaction(double dt) {
  if (CKXNumberOfIterations == 0 || CKXbSedReactInstantEq) return dt;
  if (CKXbNoRingModel && CKXmodel == CKXM_QUADABCD) return dt;
  double r = CKXPlannedStepsApply() ? CKXReactionStabilityLimit(dt) : dt;
  auto L = [&](int k) { r = CKXLimitExponentialProgress(r, k, k); };
  switch (CKXmodel) {
    case CKXM_HETABC: L(3); break;
    case CKXM_HETABC2SITE: L(3), L(4); break;
    case CKXM_HETAABC2SITE: L(3), L(4), L(5), L(6); break;
    case CKXM_HETABTRIMER: L(3), L(4), L(5); break;
    case CKXM_HETABCTRIPLE:
      L(4), L(5);
      L(CKXkoffvecSpecies[6] > CKXkoffvecSpecies[7] ? 6 : 7);
      break;
    case CKXM_HETABBCTRIPLE: L(4), L(5), L(7), L(8), L(9), L(10); break;
    case CKXM_HETABBCCTRIPLE: L(4), L(5), L(7), L(8), L(9), L(10), L(11), L(12); break;
    case CKXM_QUADABCD: L(5), L(7), L(8), L(9), L(10), L(11), L(12), L(13); break;
    case CKXM_CONFCHANGE:
    case CKXM_HOMONASSOC:
    case CKXM_MONODIMER:
    case CKXM_MONOTRIMER: L(2); break;
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOMMERNMER:
    case CKXM_MONOTETRAOCTAMER: L(2), L(3); break;
    default: break;
  }
  // The reaction limit never cuts a step below the floor CKXSRMINDT. A step that the limit
  // would cut below it counts as held at the floor (the time loop ends a run that stays there).
  if (r < dt && r < CKXSRMINDT) CKXbFloorStep = true;
  if (r < dt && r < CKXSRMINDT && dt > CKXSRMINDT) r = CKXSRMINDT;
  if (r < dt) CKXnReactionLimited++;
  return r;
}

// The explicit reaction step moves a complex k by koff·dt·(eq − c), eq the mass-action product
// of its parts; an extent ξ changes c by ξ and each part x_r by −ν_r·ξ (ν_r its stoichiometry),
// and eq by −eq·Σ ν_r²/x_r·ξ, so that linearised the reaction relaxes at the rate
// λ = koff·(1 + eq·Σ ν_r²/x_r). Two reactions in sequence (n-mer from m-mer, m A ⇌ A_m and
// q A_m ⇌ A_n) share the m-mer: their rates λ1, λ2 couple through it, and the faster mode of the
// pair relaxes at (λ1 + λ2)/2 + √(((λ1 − λ2)/2)² + koff1·koff2·q²·eq2/x_m), above either alone.
// Where parts pile up (at the bottom of the
// cell) λ·dt exceeds 1 although the complex's own relative progress stays small: the step then
// overshoots the local equilibrium of the minor part, its concentration oscillates from step
// to step and grows. The bound λ·dt ≤ 1 keeps the relaxation monotone; as the largest λ over
// the grid it is a continuous function of the profiles and parameters.
//
// Where every reaction at a point relaxes within a fiftieth of the planned step (λ·dt ≥ 50
// for the slowest of them), following it would take the steps down to milliseconds for a run
// of hours, and the point stays at its local equilibrium within a few per cent of its small
// distance from it: the point is marked, its reaction step takes that equilibrium, and it
// limits no step. Only models whose local equilibrium the instantaneous mode speciates.
double CSedKinetix::CKXReactionStabilityLimit(double dt) {
  struct Part {
    int k;          // the complex (its koff and eq row)
    int r[3];       // its parts
    double nu[3];   // their stoichiometry
  };
  Part parts[4];
  int np = 0;
  const double m = CKXSelfAssStoich1, nn = CKXSelfAssStoich2;
  switch (CKXmodel) {
    case CKXM_HETABC:
      // The closed-form relaxation is monotone for any step length.
      if (!CKXbClosedFormPair) parts[np++] = {3, {1, 2, 0}, {1, 1, 0}};
      break;
    case CKXM_HETABC2SITE:
      parts[np++] = {3, {1, 2, 0}, {1, 1, 0}};
      parts[np++] = {4, {3, 2, 0}, {1, 1, 0}};
      break;
    case CKXM_HETABTRIMER:
      parts[np++] = {3, {1, 2, 0}, {1, 1, 0}};
      parts[np++] = {4, {3, 2, 0}, {1, 1, 0}};
      parts[np++] = {5, {4, 2, 0}, {1, 1, 0}};
      break;
    case CKXM_HETABCTRIPLE:
      parts[np++] = {4, {1, 2, 0}, {1, 1, 0}};
      parts[np++] = {5, {1, 3, 0}, {1, 1, 0}};
      parts[np++] = {6, {1, 2, 3}, {1, 1, 1}};
      break;
    case CKXM_MONODIMER:
      if (!CKXbClosedFormPair) parts[np++] = {2, {1, 0, 0}, {2, 0, 0}};
      break;
    // The closed-form and exact relaxations of one self-association reaction are monotone for
    // any step length.
    case CKXM_MONOTRIMER:
      if (!CKXbClosedFormPair) parts[np++] = {2, {1, 0, 0}, {3, 0, 0}};
      break;
    case CKXM_HOMONASSOC:
      if (!CKXbClosedFormPair) parts[np++] = {2, {1, 0, 0}, {m, 0, 0}};
      break;
    // So is the exact-in-step relaxation of the two reactions in sequence.
    case CKXM_MONODIMERTETRAMER:
    case CKXM_MONOTETRAOCTAMER:
    case CKXM_MONOMMERNMER:
      if (CKXbClosedFormPair) break;
      parts[np++] = {2, {1, 0, 0}, {m, 0, 0}};
      if (m > 0) parts[np++] = {3, {2, 0, 0}, {nn / m, 0, 0}};
      break;
    default: break;
  }
  const int n = CKXnGridSize;
  CKXLocalEqPoint.assign(n + 1, 0);
  // Points whose fastest reaction would cut the step take the linearly implicit step instead.
  CKXImplicitPoint.assign(n + 1, 0);
  const bool implicit = CKXbImplicitReaction && (CKXmodel == CKXM_HETABC2SITE || CKXmodel == CKXM_HETABTRIMER ||
                                                 CKXmodel == CKXM_HETABCTRIPLE);
  const bool local = np > 0 && (CKXmodel == CKXM_HETABC || CKXmodel == CKXM_HETABC2SITE ||
                                CKXmodel == CKXM_HETABTRIMER || CKXmodel == CKXM_HETABCTRIPLE);
  constexpr double kLocalEq = 50;
  const bool sequential = np == 2 && (CKXmodel == CKXM_MONODIMERTETRAMER || CKXmodel == CKXM_MONOTETRAOCTAMER ||
                                      CKXmodel == CKXM_MONOMMERNMER);
  double best = dt;
  for (int i = CKXiSRMinLim; i <= CKXiSRMaxLim; i++) {
    double fastest = 0, slowest = -1;
    double rates[4] = {0, 0, 0, 0};
    for (int q = 0; q < np; q++) {
      const Part& p = parts[q];
      double koff = CKXkoffvecSpecies[p.k];
      if (p.k == 6 && CKXmodel == CKXM_HETABCTRIPLE)
        koff = std::fmax(CKXkoffvecSpecies[6], CKXkoffvecSpecies[7]);
      if (!(koff > 0)) {
        slowest = 0;  // a reaction that does not run: no local equilibrium
        continue;
      }
      double g = 0;
      for (int a = 0; a < 3 && p.r[a]; a++) {
        const double x = CKXTestFreeReactMolar[p.r[a]][i];
        if (x > 0) g += p.nu[a] * p.nu[a] / x;
      }
      const double lambda = koff * (1 + CKXEQMolarTest[p.k][i] * g);
      rates[q] = lambda;
      fastest = std::fmax(fastest, lambda);
      slowest = slowest < 0 ? lambda : std::fmin(slowest, lambda);
    }
    if (sequential) {
      const double x = CKXTestFreeReactMolar[2][i], nu = parts[1].nu[0];
      const double coupling = x > 0 ? CKXkoffvecSpecies[2] * CKXkoffvecSpecies[3] * nu * nu * CKXEQMolarTest[3][i] / x : 0;
      const double mean = (rates[0] + rates[1]) / 2, half = (rates[0] - rates[1]) / 2;
      fastest = std::fmax(fastest, mean + std::sqrt(half * half + coupling));
    }
    if (local && slowest * dt >= kLocalEq) {
      CKXLocalEqPoint[i] = 1;
      // A model with the implicit step follows such a point with it too: it ends within the
      // point's small lag from equilibrium, as the implicit points beside it do, where the
      // equilibrium speciation would drop that lag at a point and not at its neighbour.
      if (implicit) CKXImplicitPoint[i] = 1;
      continue;
    }
    if (implicit && fastest * dt > 1) {
      CKXImplicitPoint[i] = 1;
      continue;
    }
    if (fastest * best > 1) best = 1 / fastest;
  }
  // At most a fiftieth of the planned step: a pile-up that the grid does not resolve would
  // otherwise drive the steps towards zero instead of ending the run with the discretisation
  // error of the negative-value rule.
  return std::fmax(best, dt / 50);
}

double CSedKinetix::CKXLimitExponentialProgress(double dt, int koffreact, int eqspecies) {
  const double koff = CKXkoffvecSpecies[koffreact];
  if (koff == 0) return dt;
  // The exact relaxation of one complex (A + B, the one-reaction self-associations) moves it
  // towards its local equilibrium and never past it: however long the step, the complex changes
  // by no more than its distance from there. The relaxation of two reactions in sequence (the
  // self-associations in two steps), integrated within the step, is stable at any step length
  // and ends at the local equilibrium where the reactions are fast. A complex within
  // SRMAXREACT of its equilibrium limits no step; one farther out limits it as the explicit
  // step does. (For fast reactions that distance is the small quasi-steady lag behind the
  // transport, and a bound from koff·dt on it would shorten the steps as koff grows.)
  const bool exact = CKXbClosedFormPair && (CKXmodel == CKXM_HETABC || CKXmodel == CKXM_MONODIMER ||
                                            CKXmodel == CKXM_MONOTRIMER || CKXmodel == CKXM_HOMONASSOC ||
                                            CKXmodel == CKXM_MONODIMERTETRAMER ||
                                            CKXmodel == CKXM_MONOTETRAOCTAMER || CKXmodel == CKXM_MONOMMERNMER);
  const double f = CKXSRMAXREACT / koff;
  const double p = dt * koff;
  const double* ceq = CKXEQMolarTest[eqspecies];
  const double* c = CKXTestFreeReactMolar[eqspecies];
  double best = dt;
  for (int i = CKXiSRMinLim; i <= CKXiSRMaxLim; i++) {
    if (!(ceq[i] > CKXMinTestCon) || !(p * ceq[i] > CKXMinTestCon) || ceq[i] == c[i] ||
        !(c[i] > 0))
      continue;
    // The pile-up beyond the fitted radii, where a grid coarser than it leaves a fast complex
    // at traces far below its equilibrium next to the end point, limits no step: the bounded
    // reaction step keeps every species there non-negative.
    if (CKXGrid[i] < CKXSimFitLeftLim || CKXGrid[i] > CKXSimFitRightLim) continue;
    if (i < (int)CKXLocalEqPoint.size() && CKXLocalEqPoint[i]) continue;  // at its local equilibrium
    if (i < (int)CKXImplicitPoint.size() && CKXImplicitPoint[i]) continue;  // its own error control
    const double distance = std::fabs(ceq[i] / c[i] - 1);
    if (exact && distance <= CKXSRMAXREACT) continue;
    double bound = f / distance;
    if (bound < best) best = bound;
  }
  return best;
}

// --- Correct step --------------------------------------------------------------------------

void CSedKinetix::CKXSRCorrectSedimentation(double timeinc) {
  const int n = CKXnGridSize;
  // The reaction of the test step happened along the step, so its products were transported
  // for half a step on average: the flux f of the test step changes by its transport over
  // dt/2, taken as one backward-Euler step, ((B − (dt/2)Φ)⁻¹B − I)·f = (B − (dt/2)Φ)⁻¹(dt/2)Φ·f,
  // with the factors of the test step's matrix B − (dt/2)Φ. The forward step (dt/2)·B⁻¹Φ·f
  // agrees to first order but amplifies the flux's grid-scale part where D·dt/h² is large: a
  // fast reaction that the implicit step follows over a planned step turns that part into
  // flux again at the next step, and on fine grids the run grew negative values and ended.
  // The forward step remains where the factors belong to another step length.
  double* x = CKXReactFlux[1];
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    const double* flux = CKXTestReactFlux[s];
    for (int i = 1; i <= n; i++) x[i] = (timeinc / 2) * flux[i];
    CKXSRTriMatMultVector(CKXphisubReact[s], CKXphidiagReact[s], CKXphiupReact[s], x, CKXtmpvec1, n);
    if (timeinc == CKXoldtimeinc) {
      CKXSRSuperTridag(CKXEdiagminus1React[s], CKXtmpvec1, CKXSedCorrectForFlux[s], s);
    } else if (!CKXbBFactorised) {
      int before = CKXTriDiagError;
      CKXTriDiagError = 0;
      CKXSRtridagB(CKXbsubReact[1], CKXbdiagReact[1], CKXbupReact[1], CKXtmpvec1,
                   CKXSedCorrectForFlux[s], n);
      CKXbBFactorised = CKXTriDiagError == 0;
      if (!CKXbBFactorised)
        for (int i = 1; i <= n; i++) CKXSedCorrectForFlux[s][i] = 0;
      CKXTriDiagError |= before;
    } else {
      CKXSRSuperTridagB(CKXbsubReact[1], CKXtmpvec1, CKXSedCorrectForFlux[s]);
    }
  }
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++)
    for (int i = 1; i <= n; i++)
      CKXFreeReactMolar[s][i] = CKXTestFreeReactMolar[s][i] + CKXSedCorrectForFlux[s][i];
}

// Speciating a point at its equilibrium after the transport of a whole step (level 1) lets the
// species separate for that step before they meet again: the scans then carry a time-
// discretisation error of the size of a kinetic lag of about half a planned step. For A + B + B
// that error is many times what the finite-rate step leaves at rates just below the switch to
// instantaneous equilibrium (two cells at 5e-3 noise: chi-square 13 against 5e-4), so the fitted
// scans jumped where the switch (or a point's switch to its local equilibrium) fell. Level 3
// transports the speciation's change for half a step and speciates again, which removes the
// error to first order (chi-square 0.1); its steps cost about one and a half plain ones. A + B
// has the same error at its switch (0.1/s; two cells at 5e-3 noise: chi-square 1.4 against
// 0.02 just below it, where one standard error of log koff makes 1), and the same remedy
// (0.1). Runs whose points all follow their finite rates keep the user's level; A + B + B runs
// at level 3 throughout. Its fast reactions (those the implicit step follows) leave level 1 the
// same lag, and a level chosen step by step, from whether some point is at its local
// equilibrium, changed the scans in jumps as the rates moved (on 150 grid points, chi-square
// up to 26 at 5e-3 noise between off-rates a fiftieth of a decade apart); at slow rates the two
// levels agree, and level 3 costs 1.3 to 1.9 times the steps' time.
int CSedKinetix::CKXStepCorrectionLevel() const {
  if ((CKXmodel != CKXM_HETABC2SITE && CKXmodel != CKXM_HETABC) || CKXSRCORRLEVEL >= 3) return CKXSRCORRLEVEL;
  if (CKXmodel == CKXM_HETABC2SITE) return 3;
  if (CKXbSedReactInstantEq) return 3;
  for (char local : CKXLocalEqPoint)
    if (local) return 3;
  return CKXSRCORRLEVEL;
}

void CSedKinetix::CKXSROneStepCorrect() {
  const int n = CKXnGridSize;
  const int N = CKXNSEDREACTSPECIES;
  const int level = CKXStepCorrectionLevel();
  if (level <= 1) {
    for (int s = 1; s <= N; s++)
      for (int i = 1; i <= n; i++) CKXFreeReactMolar[s][i] = CKXTestFreeReactMolar[s][i];
  } else {
    CKXSRCorrectSedimentation(CKXPredictorDt);
    if (level >= 3) CKXSRReactAllSpecies(CKXPredictorDt, 0);
  }
  for (int i = 1; i <= n; i++) {
    double f = 0;
    for (int s = 1; s <= N; s++) f += CKXExtivecSpecies[s] * CKXSedReactConcScale * CKXFreeReactMolar[s][i];
    CKXFree[i] = f;
  }
  if (CKXSRTESTING) CKXSRCalculateMass();
}

void CSedKinetix::CKXSRBookKeeping() {
  CKXNumberOfIterations++;
  CKXElapsedTime += CKXdt;
  if (CKXbLandingStep) CKXElapsedTime = CKXtimert;  // exactly on the scan or strip time
  if (CKXElapsedTime >= CKXSimRampTime && CKXbAccelerating) {
    CKXOmega = CKXAvgAccelOmega(CKXElapsedTime, CKXdt);
    CKXSRCalculatePhi();
    CKXoldtimeinc = 0;  // the stored factors belong to the ramp's last speed
  }
  CKXbAccelerating = CKXbAccelerating && CKXElapsedTime < CKXSimRampTime;
  if (CKXSRTESTING) CKXMass = CKXSRCalculateMass();
}

// A negative concentration in the test step: the three relative-increase settings are halved
// for the rest of the run and the step counts as too large (the setting before the halving is
// returned).
double CSedKinetix::CKXNegativeTestValue() {
  double was = CKXMaxRelativeIncrease;
  CKXMaxRelativeIncrease /= 2;
  CKXMinRelativeIncrease /= 2;
  CKXDesiredRelativeIncrease /= 2;
  CKXiDecreaseStepSize++;
  // Negative concentrations that keep coming back however short the steps get: the grid
  // does not resolve the boundary. Said as a discretisation error, as after ten halvings
  // within one step, instead of letting the tolerances (and with them the steps) shrink
  // towards zero.
  if (++CKXnToleranceHalvings > 10) CKXDiscretizationError = 1;
  return was;
}

double CSedKinetix::CKXSRTestMaxRelativeDifference() {
  const int n = CKXnGridSize;
  // The reaction step sets negative values to zero before this test sees the profiles; the
  // negative values that the transport of this test step made count all the same.
  if (CKXTestStepNegative < -1e-8) return CKXNegativeTestValue();
  double M = 0;
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    const double* p = CKXTestFreeReactMolar[s];
    const double* q = CKXOldFreeReactMolar[s];
    bool skip = CKXSedReactIniMolarconcs[s] / CKXSedReactConcScale < CKXsrdrellimit;
    double P = 0;
    if (!skip) {
      for (int i = 1; i <= n; i++)
        if (p[i] > P) P = p[i];
      skip = P < CKXMinTestCon;
    }
    if (skip) {
      if (M == 0) M = 0.1 * CKXDesiredRelativeIncrease;
      continue;
    }
    const double L = kCKXNegligibleShare * P;
    // A point at its local equilibrium has no rate to follow: its species change with the
    // transported totals, whose steps the plan sets, and a trace species there changes by a
    // share that no shorter step makes smaller.
    auto local = [&](int i) { return i < (int)CKXLocalEqPoint.size() && CKXLocalEqPoint[i]; };
    double d = (p[n] > L && q[n] >= L && !local(n)) ? std::fabs(p[n] - q[n]) / q[n] : 0;
    for (int i = n - 1; i >= 1; i--) {
      if (p[i] < -1e-8) return CKXNegativeTestValue();
      if (local(i)) continue;
      double delta = p[i] - q[i];
      if (q[i] > L) {
        d = std::fmax(d, std::fabs(delta / q[i]));
      } else if (delta > L) {
        if (q[i + 1] > L)
          d = std::fmax(d, std::fabs(delta / q[i + 1]));
        else if (i >= 2 && q[i - 1] > L)
          d = std::fmax(d, std::fabs(delta / q[i - 1]));
      }
    }
    if (d > M) {
      M = d;
      CKXsrdmaxspecies = s;
    }
  }
  return M;
}

// --- One step and the next step length ----------------------------------------------------

// Planned steps. The grown steps of the relative-change rule hold a step length until the
// change falls below its lower limit and then grow it by a factor: which step grows, and how
// many steps fit before a scan, change in jumps as the parameters move, and with them the
// solution (by the size of its time-discretisation error). Planned steps instead let every
// sedimenting species' boundary move a fixed fraction of its own width sqrt(h² + 2Dt) per step
// (at most a share of the elapsed time while diffusion dominates); the step is the smallest
// over the species, a continuous function of s, D and time that does not depend on the
// constants and rates at all. Steps that land on a scan time shrink continuously to it. The
// reaction limit, the sedimentation check and the relative-change reduction still shorten a
// step where they must; the next step comes from the plan again.
bool CSedKinetix::CKXPlannedStepsApply() const {
  if (!CKXbPlannedSteps || CKXbSRFixedDt || CKXnGridSize < 2) return false;
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++)
    if (CKXSvecSpecies[s] != 0 && CKXDvecSpecies[s] > 0) return true;
  return false;
}

double CSedKinetix::CKXPlannedStep(double t) const { return CKXPlannedStepFor(t, CKXMaxRelativeIncrease); }

double CSedKinetix::CKXPlannedStepFor(double t, double maxdcc) const {
  // With max dc/c 1 a boundary moves 4 % of its width per step.
  constexpr double kFraction = 0.04;
  const double m = CKXSimMeniscus, b = CKXSimBottom;
  const double h = (b - m) / (CKXnGridSize - 1);
  // The final speed (the present one once the rotor runs at constant speed).
  const double w = 2 * M_PI * (CKXbAccelerating ? CKXConstOmega : CKXOmega) / 60;
  const double f = kFraction * maxdcc;
  if (t < 0) t = 0;
  double dt = CKXsrupperlimitdt;
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    const double S = CKXSvecSpecies[s], D = CKXDvecSpecies[s];
    if (S == 0 || !(D > 0)) continue;
    const double ws = w * w * std::fabs(S) * 1e-13;
    // The boundary's radius: from the meniscus outwards, or from the bottom inwards for a
    // floating species.
    double rb = S > 0 ? m * std::exp(ws * t) : b * std::exp(-ws * t);
    rb = std::fmin(std::fmax(rb, m), b);
    const double width = std::fmin(std::sqrt(h * h + 2 * D * t), b - m);
    double d = f * width / (ws * rb);
    const double spread = 2.5 * f * (t + h * h / D);
    if (d > spread) d = spread;
    if (d < dt) dt = d;
  }
  return dt;
}

long CSedKinetix::CKXWalkPlan(double from, double to, double maxdcc, long cap,
                              std::vector<double>* times) const {
  if (times) times->assign(1, from);
  double t = from;
  long k = 0;
  while (t < to && k < cap) {
    t += CKXPlannedStepFor(t, maxdcc);
    if (++k % kCKXPlanStride == 0 && times) times->push_back(t);
  }
  return k;
}

double CSedKinetix::CKXPlannedStepsTo(double t) const {
  if (CKXPlanTimes.empty() || !(t > CKXPlanTimes[0])) return 0;
  const auto at = std::upper_bound(CKXPlanTimes.begin(), CKXPlanTimes.end(), t);
  const long k = (long)(at - CKXPlanTimes.begin()) - 1;
  const double t0 = CKXPlanTimes[k];
  double n = (double)k * kCKXPlanStride;
  if (at != CKXPlanTimes.end())
    n += kCKXPlanStride * (t - t0) / (*at - t0);
  else
    n += (t - t0) / CKXPlannedStep(t0);
  return std::fmin(n, (double)CKXPlanSteps);
}

double CSedKinetix::CKXRampLimit(double dt, bool* cutdone) {
  if (CKXbRampOmega && CKXbAccelerating) {
    if (dt > CKXRampdt) dt = CKXRampdt;
    if (!*cutdone && CKXElapsedTime + dt > CKXSimRampTime) {
      dt = CKXSimRampTime - CKXElapsedTime;
      *cutdone = true;
    }
  }
  return dt;
}

void CSedKinetix::CKXFinishStep() {
  CKXSROneStepCorrect();
  CKXSRBookKeeping();
  // A landing step that had to be shortened still has to land: the next step aims again.
  if (CKXbLandingCleared && !CKXbLandingStep && CKXElapsedTime < CKXtimert) CKXtimeron = 1;
  CKXbLandingStep = false;
  CKXbLandingCleared = false;
}

double CSedKinetix::CKXSedReactPropagateInTime() {
  const int n = CKXnGridSize;
  const double t = CKXElapsedTime;
  const double TAF = CKXTimestepAdjustFactor, MLF = CKXAdjustMixLinFactor;
  bool rampcut = false;
  for (int i = 1; i <= n; i++) CKXOldFree[i] = CKXFree[i];
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++)
    for (int i = 1; i <= n; i++) CKXOldFreeReactMolar[s][i] = CKXFreeReactMolar[s][i];

  double dt = CKXdt;
  CKXbFloorStep = false;
  if (CKXbSRFixedDt) dt = CKXMaxRelativeIncrease;
  const bool planned = CKXPlannedStepsApply();
  if (planned) dt = CKXPlannedStep(t);
  dt = CKXRampLimit(dt, &rampcut);
  CKXbLandingCleared = false;
  CKXbLandingStep = false;
  if (CKXtimeron && t + dt > CKXtimert) {
    CKXtimeron = 0;
    dt = CKXtimert - t;
    CKXbLandingCleared = true;
  }
  if (dt == 0) {
    CKXdt = 1;
    CKXbLandingCleared = false;
    return 1;
  }
  dt = CKXSRLimitTimeStepForReaction(dt);
  CKXSROneStepTest(dt);
  if (CKXbSRHadToReduceDt) dt = CKXReducedDt;
  CKXdt = dt;
  // The step lands when it is the whole remainder: t + (T − t) may differ from T by a rounding,
  // and a step that misses T by a rounding would leave a remainder too small to move the clock.
  CKXbLandingStep = CKXbLandingCleared && dt == CKXtimert - t;
  if (CKXbLandingStep && CKXNumberOfIterations > 0) {
    CKXFinishStep();
    return 1;
  }
  if (CKXNumberOfIterations == 0) {
    CKXFinishStep();
    return dt;
  }
  double M = CKXSRTestMaxRelativeDifference();
  CKXincrease = M;
  if (CKXbSRFixedDt) {
    CKXFinishStep();
    return M;
  }
  while (M > CKXMaxRelativeIncrease) {
    if (CKXiDecreaseStepSize > 10) {
      CKXDiscretizationError = 1;
      break;
    }
    if (CKXTriDiagError) break;
    double dtlin = M == 0 ? 0 : CKXDesiredRelativeIncrease / M * dt;
    if (dtlin < 0.1 * dt) dtlin = 0.1 * dt;
    CKXd0 = dt;
    dt = CKXd0 / TAF + (dtlin - CKXd0 / TAF) * MLF;
    if (dt >= 0.8 * CKXd0 && dt <= 1.2 * CKXd0) dt /= 2;
    dt = std::fmin(dt, 3 * CKXd0);
    dt = std::fmin(dt, CKXsrupperlimitdt);
    dt = std::fmax(dt, CKXSRDTMIN);
    dt = std::fmax(dt, 0.1 * CKXd0);
    dt = CKXRampLimit(dt, &rampcut);
    if (dt == CKXd0 && CKXd0 == CKXSRDTMIN) {
      CKXbFloorStep = true;  // taken although it fails the test
      break;
    }
    CKXnReductions++;
    CKXSROneStepTest(dt);
    if (CKXbSRHadToReduceDt) dt = CKXReducedDt;
    M = CKXSRTestMaxRelativeDifference();
    CKXincrease = M;
  }
  CKXiDecreaseStepSize = 0;
  CKXdt = dt;
  CKXbLandingStep = CKXbLandingCleared && dt == CKXtimert - t;
  CKXFinishStep();

  if (planned) {
    dt = CKXPlannedStep(CKXElapsedTime);
  } else {
    if (M == 0) dt = 10 * dt;
  }
  if (!planned && M < CKXMinRelativeIncrease) {
    double dtlin = M == 0 ? 0 : CKXDesiredRelativeIncrease / M * dt;
    CKXd0 = dt;
    dt = CKXd0 * TAF + (dtlin - CKXd0 * TAF) * MLF;
    if (dt >= 0.9 * CKXd0 && dt <= 1.1 * CKXd0) dt = 2 * dt;
    dt = std::fmin(dt, 10 * CKXd0);
    dt = std::fmin(dt, CKXsrupperlimitdt);
    dt = std::fmax(dt, 1e-15);
    dt = std::fmax(dt, 0.1 * CKXd0);
  }
  const double tnow = CKXElapsedTime;
  if (CKXtimeron && tnow + dt > CKXtimert) dt = CKXtimert - tnow;
  rampcut = false;
  dt = CKXRampLimit(dt, &rampcut);
  if (dt == 0) dt = 1;
  dt = std::fmin(dt, CKXsrupperlimitdt);
  CKXdt = dt;
  return M;
}

// --- Amounts -------------------------------------------------------------------------------

double CSedKinetix::CKXSRCalculateMass() {
  const int n = CKXnGridSize;
  const double h = ((double)CKXSimBottom - (double)CKXSimMeniscus) / (n - 1);
  const double* r = CKXGrid;
  const double F = 1.2 * M_PI / 90;  // sector of 2 degrees and 1.2 cm height
  auto w = [&](int i) {
    if (i == 1) return (3 * r[1] + h) * h / 6;
    if (i == n) return (3 * r[n] - h) * h / 6;
    return h * r[i];
  };
  double V = 0, total = 0;
  for (int i = 1; i <= n; i++) {
    V += w(i);
    total += w(i) * CKXFree[i];
  }
  V *= F;
  for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++) CKXTotalMassComponents[c] = 0;
  for (int s = 1; s <= CKXNSEDREACTSPECIES; s++) {
    double A = 0;
    for (int i = 1; i <= n; i++) A += w(i) * CKXFreeReactMolar[s][i];
    A *= F;
    for (int c = 1; c <= CKXNSEDREACTCOMPONENTS; c++)
      CKXTotalMassComponents[c] += CKXSedReactConcScale * CKXSpeciesContentOfComponents[s][c] * A / V;
  }
  return F * total;
}
