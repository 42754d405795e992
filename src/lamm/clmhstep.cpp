// Moving-hat discretisation: the reference grid whose interior nodes travel as exp(ω²s_G t),
// the finite-element matrices on it (only the 2 × 2 corner blocks change within a swap
// interval, because only the fixed meniscus and bottom move in the reference frame), one
// Crank-Nicolson step, and the whole-interval step with its factorisation kept for the run.
//
// The system solved is B dc/dt = Φ c with Φ = −(D/α²) A1 − T, T = ω²s_G A3 − ω²s A2, all on
// the reference radii with ρ_1 = m/α and ρ_n = b/α, α = exp(ω²s_G τ).
#include <cmath>

#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"

// Cell height 1.2 cm times a 2° sector (in radians).
static constexpr double kSectorFactor = 1.2 * 0.03490658503988659;

void CLammIdeal::CLInitializeGrid() {
  int n = CLnGridSize;
  double m = CLMeniscus, b = CLBottom;
  CLnswaps = 0;
  CLBotMenRatio = b / m;
  double w = RpmToRadPerSec(CLOmega);
  CLomomS = w * w * CLSedcoeff * 1e-13;
  CLomomSG = w * w * CLGridSedCoeff * 1e-13;
  CLLastSwapTime = CLElapsedTime;
  CLSwapdt = CLomomSG == 0 ? 1e10 : std::log(CLBotMenRatio) / (std::fabs(CLomomSG) * (n - 1));
  CLSwapRFact = std::pow(CLBotMenRatio, 1.0 / (n - 1));
  double* rho = CLmhr;
  rho[1] = m;
  if (CLGridSedCoeff >= 0) {
    for (int i = 2; i <= n - 1; i++) rho[i] = m * std::pow(CLBotMenRatio, (i - 1.5) / (n - 1));
  } else {
    rho[2] = m * std::pow(CLBotMenRatio, 1.5 / (n - 1));
    for (int i = 3; i <= n - 1; i++) rho[i] = CLSwapRFact * rho[i - 1];
  }
  rho[n] = b;
  for (int i = 1; i <= n; i++) CLGrid[i] = rho[i];
  CLdistfac = 1;
}

bool CLammIdeal::CLMHUseA3Form(bool bcorners) const {
  if (!CLbAutoGridSed || CLbInhomogeneousSolvent) return true;
  return bcorners && (CLbAccelerating || CLbDynamicGradient);
}

// The 8 corner entries (1,1) (1,2) (2,1) (2,2) (n−1,n−1) (n−1,n) (n,n−1) (n,n) of B, A1,
// ω²s A2 and T on the present reference grid.
void CLammIdeal::CLMHCornerValues(double* b8, double* a18, double* a28, double* t8) {
  int n = CLnGridSize;
  const int K[8] = {1, 1, 2, 2, n - 1, n - 1, n, n};
  const int J[8] = {1, 2, 1, 2, n - 1, n, n - 1, n};
  bool a3 = CLMHUseA3Form(true);
  for (int q = 0; q < 8; q++) {
    b8[q] = CLMHB(K[q], J[q]);
    a18[q] = CLMHA1(K[q], J[q]);
    a28[q] = CLomomS * CLMHA2(K[q], J[q]);
    t8[q] = a3 ? CLomomSG * CLMHA3(K[q], J[q]) - a28[q] : CLomomS * CLMHA4(K[q], J[q]);
  }
}

// Pointers to the corner entries inside the three bands of a matrix.
static void CornerSlots(double* sub, double* diag, double* up, int n, double* slot[8]) {
  slot[0] = &diag[1];
  slot[1] = &up[1];
  slot[2] = &sub[2];
  slot[3] = &diag[2];
  slot[4] = &diag[n - 1];
  slot[5] = &up[n - 1];
  slot[6] = &sub[n];
  slot[7] = &diag[n];
}

void CLammIdeal::CLMHMakeCorner2x2s() {
  int n = CLnGridSize;
  double b8[8], a18[8], a28[8], t8[8];
  CLMHCornerValues(b8, a18, a28, t8);
  double *sb[8], *s1[8], *s2[8], *st[8];
  CornerSlots(CLbsub, CLbdiag, CLbup, n, sb);
  CornerSlots(CLmha1sub, CLmha1diag, CLmha1up, n, s1);
  CornerSlots(CLmha2sub, CLmha2diag, CLmha2up, n, s2);
  CornerSlots(CLmha3or4sub, CLmha3or4diag, CLmha3or4up, n, st);
  for (int q = 0; q < 8; q++) {
    *sb[q] = b8[q];
    *s1[q] = a18[q];
    *s2[q] = a28[q];
    *st[q] = t8[q];
  }
}

static void StoreNext(const double* v, double& x11, double& x12, double& x21, double& x22,
                      double& xmm, double& xmn, double& xnm, double& xnn) {
  x11 = v[0];
  x12 = v[1];
  x21 = v[2];
  x22 = v[3];
  xmm = v[4];
  xmn = v[5];
  xnm = v[6];
  xnn = v[7];
}

static void LoadNext(double* v, double x11, double x12, double x21, double x22, double xmm,
                     double xmn, double xnm, double xnn) {
  v[0] = x11;
  v[1] = x12;
  v[2] = x21;
  v[3] = x22;
  v[4] = xmm;
  v[5] = xmn;
  v[6] = xnm;
  v[7] = xnn;
}

void CLammIdeal::CLMHMakeNextCorners(double t) {
  int n = CLnGridSize;
  CLMHoldMeniscus = CLmhr[1];
  CLMHoldBottom = CLmhr[n];
  CLdistfac = std::exp(CLomomSG * t);
  CLmhr[1] = CLMeniscus / CLdistfac;
  CLmhr[n] = CLBottom / CLdistfac;
  double b8[8], a18[8], a28[8], t8[8];
  CLMHCornerValues(b8, a18, a28, t8);
  StoreNext(b8, CLb11NEXT, CLb12NEXT, CLb21NEXT, CLb22NEXT, CLbmmNEXT, CLbmnNEXT, CLbnmNEXT,
            CLbnnNEXT);
  StoreNext(a18, CLa111NEXT, CLa112NEXT, CLa121NEXT, CLa122NEXT, CLa1mmNEXT, CLa1mnNEXT,
            CLa1nmNEXT, CLa1nnNEXT);
  StoreNext(a28, CLa211NEXT, CLa212NEXT, CLa221NEXT, CLa222NEXT, CLa2mmNEXT, CLa2mnNEXT,
            CLa2nmNEXT, CLa2nnNEXT);
  StoreNext(t8, CLa3or411NEXT, CLa3or412NEXT, CLa3or421NEXT, CLa3or422NEXT, CLa3or4mmNEXT,
            CLa3or4mnNEXT, CLa3or4nmNEXT, CLa3or4nnNEXT);
  CLmhr[1] = CLMHoldMeniscus;
  CLmhr[n] = CLMHoldBottom;
}

void CLammIdeal::CLTempUpdateMHGrid(double afterlastswap) {
  CLdistfac = std::exp(CLomomSG * afterlastswap);
  CLmhr[1] = CLMeniscus / CLdistfac;
  CLmhr[CLnGridSize] = CLBottom / CLdistfac;
}

void CLammIdeal::CLMHInitializeGridAndMatrices() {
  CLMHMatVersion++;
  CLInitializeGrid();
  int n = CLnGridSize;
  bool a3 = CLMHUseA3Form(false);
  for (int k = 1; k <= n; k++) {
    double* b[3] = {&CLbsub[k], &CLbdiag[k], &CLbup[k]};
    double* a1[3] = {&CLmha1sub[k], &CLmha1diag[k], &CLmha1up[k]};
    double* a2[3] = {&CLmha2sub[k], &CLmha2diag[k], &CLmha2up[k]};
    double* t[3] = {&CLmha3or4sub[k], &CLmha3or4diag[k], &CLmha3or4up[k]};
    for (int q = 0; q < 3; q++) {
      int j = k - 1 + q;
      *b[q] = CLMHB(k, j);
      *a1[q] = CLMHA1(k, j);
      *a2[q] = CLomomS * CLMHA2(k, j);
      *t[q] = a3 ? CLomomSG * CLMHA3(k, j) - *a2[q] : CLomomS * CLMHA4(k, j);
    }
  }
  const double* r = CLmhr;
  double m = CLMeniscus, bt = CLBottom;
  CLvn1 = (r[2] - m) * (r[2] + 2 * m) / 6;
  CLvn2 = (r[3] - m) * (m + r[2] + r[3]) / 6;
  CLvn2low = (r[2] - m) * (2 * r[2] + m) / 6;
  CLv3low = (r[3] - r[2]) * (2 * r[3] + r[2]) / 6;
  CLvnm2high = (r[n - 1] - r[n - 2]) * (r[n - 1] + 2 * r[n - 2]) / 6;
  CLvnnm1high = (bt - r[n - 1]) * (bt + 2 * r[n - 1]) / 6;
  CLvnnm1 = (bt - r[n - 2]) * (bt + r[n - 2] + r[n - 1]) / 6;
  CLvnn = (bt - r[n - 1]) * (2 * bt + r[n - 1]) / 6;
}

void CLammIdeal::CLMHUpdateOmegaMatrices() {
  CLMHMatVersion++;
  int n = CLnGridSize;
  double w = RpmToRadPerSec(CLOmega);
  CLomomS = w * w * CLSedcoeff * 1e-13;
  for (int k = 1; k <= n; k++) {
    double* a2[3] = {&CLmha2sub[k], &CLmha2diag[k], &CLmha2up[k]};
    double* t[3] = {&CLmha3or4sub[k], &CLmha3or4diag[k], &CLmha3or4up[k]};
    for (int q = 0; q < 3; q++) {
      int j = k - 1 + q;
      *a2[q] = CLomomS * CLMHA2(k, j);
      *t[q] = CLomomSG * CLMHA3(k, j) - *a2[q];
    }
  }
  int K[8] = {1, 1, 2, 2, n - 1, n - 1, n, n};
  int J[8] = {1, 2, 1, 2, n - 1, n, n - 1, n};
  double a28[8], t8[8];
  double *s2[8], *st[8];
  CornerSlots(CLmha2sub, CLmha2diag, CLmha2up, n, s2);
  CornerSlots(CLmha3or4sub, CLmha3or4diag, CLmha3or4up, n, st);
  for (int q = 0; q < 8; q++) {
    a28[q] = CLomomS * CLMHA2(K[q], J[q]);
    t8[q] = CLomomSG * CLMHA3(K[q], J[q]) - a28[q];
    *s2[q] = a28[q];
    *st[q] = t8[q];
  }
  StoreNext(a28, CLa211NEXT, CLa212NEXT, CLa221NEXT, CLa222NEXT, CLa2mmNEXT, CLa2mnNEXT,
            CLa2nmNEXT, CLa2nnNEXT);
  StoreNext(t8, CLa3or411NEXT, CLa3or412NEXT, CLa3or421NEXT, CLa3or422NEXT, CLa3or4mmNEXT,
            CLa3or4mnNEXT, CLa3or4nmNEXT, CLa3or4nnNEXT);
}

// d/dτ of the B corners at τ after the swap (the meniscus and bottom move in the reference
// frame as m/α and b/α, α = exp(ω²s_G τ)), by the four-point central difference over a quarter
// of the swap interval: exact for a polynomial of degree four, and the corners are smooth in τ.
static void BCornerRates(CLammIdeal* p, double tau, double* d) {
  int n = p->CLnGridSize;
  const double r1 = p->CLmhr[1], rn = p->CLmhr[n], dl = 0.25 * p->CLSwapdt;
  const int K[8] = {1, 1, 2, 2, n - 1, n - 1, n, n};
  const int J[8] = {1, 2, 1, 2, n - 1, n, n - 1, n};
  double b[4][8];
  const double at[4] = {tau - 2 * dl, tau - dl, tau + dl, tau + 2 * dl};
  for (int k = 0; k < 4; k++) {
    double a = std::exp(p->CLomomSG * at[k]);
    p->CLmhr[1] = p->CLMeniscus / a;
    p->CLmhr[n] = p->CLBottom / a;
    for (int q = 0; q < 8; q++) b[k][q] = p->CLMHB(K[q], J[q]);
  }
  p->CLmhr[1] = r1;
  p->CLmhr[n] = rn;
  for (int q = 0; q < 8; q++) d[q] = (b[0][q] - 8 * b[1][q] + 8 * b[2][q] - b[3][q]) / (12 * dl);
}

// f(A1 entry, T entry) at the corners of the end of the step, from the NEXT members.
template <class F>
static void NextCorners(CLammIdeal* p, double* sub, double* diag, double* up, F f) {
  int n = p->CLnGridSize;
  double *s[8], a1[8], t[8];
  CornerSlots(sub, diag, up, n, s);
  LoadNext(a1, p->CLa111NEXT, p->CLa112NEXT, p->CLa121NEXT, p->CLa122NEXT, p->CLa1mmNEXT,
           p->CLa1mnNEXT, p->CLa1nmNEXT, p->CLa1nnNEXT);
  LoadNext(t, p->CLa3or411NEXT, p->CLa3or412NEXT, p->CLa3or421NEXT, p->CLa3or422NEXT,
           p->CLa3or4mmNEXT, p->CLa3or4mnNEXT, p->CLa3or4nmNEXT, p->CLa3or4nnNEXT);
  for (int q = 0; q < 8; q++) *s[q] = f(q, a1[q], t[q]);
}

// The whole swap interval from τ = 0 (α = 1) to Δt_s (α1): E c1 = P c0 with
// P = B0 + (Δt/2)(Φ0 + 2ω²s_G B0 + Ḃ0) and E = α1² (B1 − (Δt/2)(Φ1 + 2ω²s_G B1 + Ḃ1)),
// the trapezoid rule on d(α²Bc)/dt = α²(Φ + 2ω²s_G B + Ḃ) c. The columns of Φ + 2ω²s_G B + Ḃ
// sum to zero, so the amount α² 1ᵀB c in the cell is kept to rounding; with the corners of B
// averaged over the step instead (the form B̄ dc/dt = Φ c) a 100 S species lost 1.7 % of its
// amount by mid-cell at one step per swap, all of it in the end elements at the bottom.
void CLammIdeal::CLMHInitializeMaxSpeedMatrices() {
  int n = CLnGridSize;
  const double dts = CLSwapdt, h = 0.5 * dts, D = CLDiffcoeff, wg = CLomomSG;
  const double q1 = std::exp(2 * wg * dts), f1 = D / q1;
  CLzeitfact = 1;
  CLMHMakeCorner2x2s();
  CLMHMakeNextCorners(dts);
  double d0[8], d1[8];
  BCornerRates(this, 0, d0);
  BCornerRates(this, dts, d1);
  for (int k = 1; k <= n; k++) {
    const double bs = CLbsub[k], bd = CLbdiag[k], bu = CLbup[k];
    CLphimaxspeedsub[k] = (1 + 2 * wg * h) * bs - h * (D * CLmha1sub[k] + CLmha3or4sub[k]);
    CLphimaxspeeddiag[k] = (1 + 2 * wg * h) * bd - h * (D * CLmha1diag[k] + CLmha3or4diag[k]);
    CLphimaxspeedup[k] = (1 + 2 * wg * h) * bu - h * (D * CLmha1up[k] + CLmha3or4up[k]);
    CLemaxspeedsub[k] = q1 * ((1 - 2 * wg * h) * bs + h * (f1 * CLmha1sub[k] + CLmha3or4sub[k]));
    CLemaxspeeddiag[k] = q1 * ((1 - 2 * wg * h) * bd + h * (f1 * CLmha1diag[k] + CLmha3or4diag[k]));
    CLemaxspeedup[k] = q1 * ((1 - 2 * wg * h) * bu + h * (f1 * CLmha1up[k] + CLmha3or4up[k]));
  }
  double* ps[8];
  CornerSlots(CLphimaxspeedsub, CLphimaxspeeddiag, CLphimaxspeedup, n, ps);
  for (int q = 0; q < 8; q++) *ps[q] += h * d0[q];
  double b1[8];
  LoadNext(b1, CLb11NEXT, CLb12NEXT, CLb21NEXT, CLb22NEXT, CLbmmNEXT, CLbmnNEXT, CLbnmNEXT,
           CLbnnNEXT);
  NextCorners(this, CLemaxspeedsub, CLemaxspeeddiag, CLemaxspeedup,
              [&](int q, double a1n, double tn) {
                return q1 * ((1 - 2 * wg * h) * b1[q] + h * (f1 * a1n + tn) - h * d1[q]);
              });
  // Factorisation kept for the run (CLbetspeed holds the reciprocal pivots); a zero or
  // non-finite pivot stops the pass.
  CLbFactorisationOK = false;
  double beta = CLemaxspeeddiag[1];
  bool ok = beta != 0 && std::isfinite(beta);
  if (ok) CLbetspeed[1] = 1.0 / beta;
  for (int j = 2; j <= n && ok; j++) {
    CLgamspeed[j] = CLemaxspeedup[j - 1] / beta;
    beta = CLemaxspeeddiag[j] - CLemaxspeedsub[j] * CLgamspeed[j];
    ok = beta != 0 && std::isfinite(beta);
    if (ok) CLbetspeed[j] = 1.0 / beta;
  }
  if (!ok) {
    ErrorMessage("Error 2 in tridag", 0);
    CLTriDiagError = 1;
    return;
  }
  CLbFactorisationOK = true;
}

void CLammIdeal::CLMHsupertridag(double* r, double* u) {
  int n = CLnGridSize;
  if (!CLbFactorisationOK) {
    CLTriDiagError = 1;
    return;
  }
  const double* ib = CLbetspeed;
  const double* a = CLemaxspeedsub;
  const double* gam = CLgamspeed;
  double prev = r[1] * ib[1];
  u[1] = prev;
  for (int j = 2; j <= n; j++) {
    prev = (r[j] - a[j] * prev) * ib[j];
    u[j] = prev;
  }
  double next = u[n];
  for (int j = n - 1; j >= 1; j--) {
    next = u[j] - gam[j + 1] * next;
    u[j] = next;
  }
}

// P × CLOldFree and the substitutions with the kept factorisation in one sweep: the right-hand
// side of row j is formed where the forward substitution needs it, so the profile is read
// once and the product costs no extra pass over memory.
void CLammIdeal::CLMHWholeIntervalSolve() {
  int n = CLnGridSize;
  if (!CLbFactorisationOK) {
    CLTriDiagError = 1;
    return;
  }
  const double *ps = CLphimaxspeedsub, *pd = CLphimaxspeeddiag, *pu = CLphimaxspeedup;
  const double *a = CLemaxspeedsub, *ib = CLbetspeed, *gam = CLgamspeed, *o = CLOldFree;
  double* u = CLFree;
  double prev = (pd[1] * o[1] + pu[1] * o[2]) * ib[1];
  u[1] = prev;
  for (int j = 2; j < n; j++) {
    double rhs = ps[j] * o[j - 1] + pd[j] * o[j] + pu[j] * o[j + 1];
    prev = (rhs - a[j] * prev) * ib[j];
    u[j] = prev;
  }
  double rhs = ps[n] * o[n - 1] + pd[n] * o[n];
  prev = (rhs - a[n] * prev) * ib[n];
  u[n] = prev;
  double next = prev, smin = prev, smax = prev;
  for (int j = n - 1; j >= 1; j--) {
    next = u[j] - gam[j + 1] * next;
    u[j] = next;
    smin = next < smin ? next : smin;
    smax = next > smax ? next : smax;
  }
  // NaN passes neither comparison: the range then counts as unknown
  CLCCNRangeValid = std::isfinite(smin) && std::isfinite(smax) && std::isfinite(prev);
  CLCCNSolvedMin = smin;
  CLCCNSolvedMax = smax;
}

void CLammIdeal::CLMHTriMatMultVector(double* sub, double* diag, double* up, double* vec,
                                      double* result, int dim) {
  result[1] = diag[1] * vec[1] + up[1] * vec[2];
  for (int i = 2; i < dim; i++)
    result[i] = sub[i] * vec[i - 1] + diag[i] * vec[i] + up[i] * vec[i + 1];
  result[dim] = sub[dim] * vec[dim - 1] + diag[dim] * vec[dim];
}

void CLammIdeal::CLMHTriMatMultTwoVectors(double* sub1, double* diag1, double* up1, double f1,
                                          double* sub2, double* diag2, double* up2, double f2,
                                          double* vec, double* result, int dim) {
  result[1] = (f1 * diag1[1] + f2 * diag2[1]) * vec[1] + (f1 * up1[1] + f2 * up2[1]) * vec[2];
  for (int i = 2; i < dim; i++)
    result[i] = (f1 * sub1[i] + f2 * sub2[i]) * vec[i - 1] +
                (f1 * diag1[i] + f2 * diag2[i]) * vec[i] + (f1 * up1[i] + f2 * up2[i]) * vec[i + 1];
  result[dim] = (f1 * sub1[dim] + f2 * sub2[dim]) * vec[dim - 1] +
                (f1 * diag1[dim] + f2 * diag2[dim]) * vec[dim];
}

// Thomas algorithm without pivoting. Every pivot is tested: a zero or non-finite pivot sets
// CLTriDiagError and leaves u untouched.
void CLammIdeal::CLMHtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  // The pivots stay local: CLbetspeed holds the whole-interval factorisation for the run.
  double beta = b[1];
  if (beta == 0 || !std::isfinite(beta)) {
    ErrorMessage("Error 1 in tridag", 0);
    CLTriDiagError = 1;
    return;
  }
  double* w = CLtmpvec2;  // forward sweep; u is written only when every pivot is sound
  double ib = 1.0 / beta, prev = r[1] * ib;
  w[1] = prev;
  for (int j = 2; j <= n; j++) {
    double g = c[j - 1] * ib;
    CLgam[j] = g;
    beta = b[j] - a[j] * g;
    if (beta == 0 || !std::isfinite(beta)) {
      ErrorMessage("Error 2 in tridag", 0);
      CLTriDiagError = 1;
      return;
    }
    ib = 1.0 / beta;
    prev = (r[j] - a[j] * prev) * ib;
    w[j] = prev;
  }
  double next = w[n];
  u[n] = next;
  for (int j = n - 1; j >= 1; j--) {
    next = w[j] - CLgam[j + 1] * next;
    u[j] = next;
  }
}

void CLammIdeal::CLMHOneStep(double timeinc) {
  int n = CLnGridSize;
  CLCCNRangeValid = false;
  if ((CLbRampOmega || CLVariableRotorSpeed) && CLbAccelerating) {
    CLOmega = CLAvgAccelOmega(CLElapsedTime, timeinc);
    CLMHUpdateOmegaMatrices();
  }
  double tau = CLElapsedTime - CLLastSwapTime;
  bool steady = !CLbAccelerating && !CLbDynamicGradient;
  bool whole = CLbMaxSpeed && steady && (CLboptistep || (CLdt == CLSwapdt && tau == 0));
  if (whole) {
    CLMHRhsVersion = -1;  // a retake after this attempt makes its products anew
    if (!CLboptistep) CLTempUpdateMHGrid(tau);
    CLMHWholeIntervalSolve();
    if (CLTriDiagError) {
      CLCCNRangeValid = false;
      for (int i = 1; i <= n; i++) CLFree[i] = CLOldFree[i];
    }
    CLMHCheckLimits();
    return;
  }
  double a0 = std::exp(CLomomSG * tau), a1 = std::exp(CLomomSG * (tau + timeinc));
  double D = CLDiffcoeff, f0 = D / (a0 * a0), f1 = D / (a1 * a1), h = 0.5 * timeinc;
  const double q0 = a0 * a0, q1 = a1 * a1, wg = CLomomSG;
  CLzeitfact = a0 * a0;
  CLTempUpdateMHGrid(tau);
  CLMHMakeCorner2x2s();
  CLMHMakeNextCorners(tau + timeinc);
  double d0[8], d1[8], b1[8];
  BCornerRates(this, tau, d0);
  BCornerRates(this, tau + timeinc, d1);
  LoadNext(b1, CLb11NEXT, CLb12NEXT, CLb21NEXT, CLb22NEXT, CLbmmNEXT, CLbmnNEXT, CLbnmNEXT,
           CLbnnNEXT);
  // The trapezoid rule on d(α²Bc)/dt = α²(Φ + 2ω²s_G B + Ḃ) c, Φ = −(D/α²) A1 − T, as in
  // CLMHInitializeMaxSpeedMatrices (the amount is kept): the right-hand side
  // α0² (B0 + (Δt/2)(Φ0 + 2ω²s_G B0 + Ḃ0)) c_old and the left-hand matrix
  // E = α1² (B1 − (Δt/2)(Φ1 + 2ω²s_G B1 + Ḃ1)) are formed without storing Φ0 and Φ1; only the
  // corners of B, A1 and T change within the interval, those of E come from the end-of-step
  // (NEXT) entries. E is factorised once for each step length and time since the swap (to
  // 1e-12 of the swap interval) while the matrices stay the same.
  const double *bs = CLbsub, *bd = CLbdiag, *bu = CLbup;
  const double *a1s = CLmha1sub, *a1d = CLmha1diag, *a1u = CLmha1up;
  const double *ts = CLmha3or4sub, *td = CLmha3or4diag, *tu = CLmha3or4up;
  const double* o = CLOldFree;
  double* r = CLtmpvec1;
  const double g1 = h * f1;
  // r = α0² ((1 + Δt ω²s_G) B c_old + (Δt/2) Ḃ c_old − (Δt/2) Q c_old) with Q = f0 A1 + T, the
  // operator at the start of the step. B c_old and Q c_old of rows 3 … n−2 depend only on the
  // old profile and the time since the swap, so an attempt retaken from the same profile (the
  // repair of a negative end value halves the step) reuses those of the first; rows 1, 2, n−1
  // and n carry the corner rates and are made for each attempt.
  auto products = [&](int k, double& bo, double& qo) {
    double om = k > 1 ? o[k - 1] : 0, op = k < n ? o[k + 1] : 0;
    bo = bs[k] * om + bd[k] * o[k] + bu[k] * op;
    qo = (f0 * a1s[k] + ts[k]) * om + (f0 * a1d[k] + td[k]) * o[k] + (f0 * a1u[k] + tu[k]) * op;
  };
  const bool retry = CLMHRetryFromSameOld && CLMHRhsVersion == CLMHMatVersion &&
                     CLMHRhsTau == tau && (int)CLMHBo.size() > n;
  const double grow = 1 + 2 * wg * h;
  if (retry) {
    const double *Bo = CLMHBo.data(), *Qo = CLMHQo.data();
    for (int k = 3; k <= n - 2; k++) r[k] = q0 * (grow * Bo[k] - h * Qo[k]);
  } else if (CLbMaxSpeed) {
    // only the maximum-speed schedule repairs end values, so only it keeps the products
    if ((int)CLMHBo.size() < n + 1) {
      CLMHBo.assign(n + 1, 0);
      CLMHQo.assign(n + 1, 0);
    }
    double *Bo = CLMHBo.data(), *Qo = CLMHQo.data();
    for (int k = 3; k <= n - 2; k++) {
      products(k, Bo[k], Qo[k]);
      r[k] = q0 * (grow * Bo[k] - h * Qo[k]);
    }
    CLMHRhsVersion = CLMHMatVersion;
    CLMHRhsTau = tau;
  } else {
    for (int k = 3; k <= n - 2; k++) {
      double bo, qo;
      products(k, bo, qo);
      r[k] = q0 * (grow * bo - h * qo);
    }
  }
  const double bdot[4] = {d0[0] * o[1] + d0[1] * o[2], d0[2] * o[1] + d0[3] * o[2],
                          d0[4] * o[n - 1] + d0[5] * o[n], d0[6] * o[n - 1] + d0[7] * o[n]};
  int row = 0;
  for (int k : {1, 2, n - 1, n}) {
    double bo, qo;
    products(k, bo, qo);
    r[k] = q0 * (grow * bo + h * bdot[row++] - h * qo);
  }
  CCNFactorisation* f = nullptr;
  const double tautol = 1e-12 * CLSwapdt;
  for (int q = 0; q < 4; q++)
    if (CLMHFact[q].version == CLMHMatVersion && CLMHFact[q].dt == timeinc &&
        std::fabs(CLMHFactTau[q] - tau) <= tautol && (int)CLMHFact[q].aib.size() > n)
      f = &CLMHFact[q];
  if (!f) {
    double *es = CLEsub, *ed = CLEdiag, *eu = CLEup;
    const double shrink = 1 - 2 * wg * h;
    for (int k = 1; k <= n; k++) {
      es[k] = q1 * (shrink * bs[k] + g1 * a1s[k] + h * ts[k]);
      ed[k] = q1 * (shrink * bd[k] + g1 * a1d[k] + h * td[k]);
      eu[k] = q1 * (shrink * bu[k] + g1 * a1u[k] + h * tu[k]);
    }
    NextCorners(this, CLEsub, CLEdiag, CLEup, [&](int q, double a1n, double tn) {
      return q1 * (shrink * b1[q] + g1 * a1n + h * tn - h * d1[q]);
    });
    int slot = 0;
    for (int q = 1; q < 4; q++)
      if (CLMHFact[q].lastuse < CLMHFact[slot].lastuse) slot = q;
    f = &CLMHFact[slot];
    f->version = -1;
    f->aib.resize(n + 1);
    f->gam.resize(n + 1);
    f->ibeta.resize(n + 1);
    // Thomas factorisation without pivoting with the forward substitution in the same sweep:
    // the pivot recurrence is bound by the latency of its division, and the substitution and
    // the product es[j]·eu[j−1] fill the slots it leaves. Every pivot is tested; after a bad
    // one the profile is restored below.
    double beta = ed[1];
    if (beta == 0 || !std::isfinite(beta)) {
      ErrorMessage("Error 1 in tridag", 0);
      CLTriDiagError = 1;
    } else {
      double* aib = f->aib.data();
      double* gam = f->gam.data();
      double* ib = f->ibeta.data();
      double* u = CLFree;
      double ibeta = 1.0 / beta;
      ib[1] = ibeta;
      double prev = r[1] * ibeta;
      u[1] = prev;
      for (int j = 2; j <= n; j++) {
        gam[j] = eu[j - 1] * ibeta;
        beta = ed[j] - (es[j] * eu[j - 1]) * ibeta;
        if (beta == 0 || !std::isfinite(beta)) {
          ErrorMessage("Error 2 in tridag", 0);
          CLTriDiagError = 1;
          break;
        }
        ibeta = 1.0 / beta;
        ib[j] = ibeta;
        double ai = es[j] * ibeta;
        aib[j] = ai;
        prev = r[j] * ibeta - ai * prev;
        u[j] = prev;
      }
      if (!CLTriDiagError) {
        f->dt = timeinc;
        f->version = CLMHMatVersion;
        CLMHFactTau[slot] = tau;
        f->lastuse = ++CLCCNUseCounter;
        const double* g = f->gam.data();
        double next = prev;
        for (int j = n - 1; j >= 1; j--) {
          next = u[j] - g[j + 1] * next;
          u[j] = next;
        }
      }
    }
  } else {
    f->lastuse = ++CLCCNUseCounter;
    const double *aib = f->aib.data(), *gam = f->gam.data(), *ib = f->ibeta.data();
    double* u = CLFree;
    double prev = r[1] * ib[1];
    u[1] = prev;
    for (int j = 2; j <= n; j++) {
      prev = r[j] * ib[j] - aib[j] * prev;
      u[j] = prev;
    }
    double next = prev;
    for (int j = n - 1; j >= 1; j--) {
      next = u[j] - gam[j + 1] * next;
      u[j] = next;
    }
  }
  if (CLTriDiagError)
    for (int i = 1; i <= n; i++) CLFree[i] = CLOldFree[i];
  CLMHCheckLimits();
}

void CLammIdeal::CLMHCheckLimits() {
  if (CLDiffcoeff > 2e-8) return;
  int n = CLnGridSize;
  if (CLSedcoeff > 0) {
    if (std::fabs(CLFree[n]) >= 1e30)
      for (int i = n; i >= n - 20 && i >= 1; i--)
        if (std::fabs(CLFree[i]) > 1e35) CLFree[i] *= 0.1;
  } else if (CLSedcoeff < 0) {
    if (std::fabs(CLFree[1]) >= 1e15)
      for (int i = 1; i <= 20 && i <= n; i++)
        if (std::fabs(CLFree[i]) > 1e15) CLFree[i] *= 0.1;
  }
}

double CLammIdeal::CLMHCalculateMass() {
  int n = CLnGridSize;
  double a = std::exp(CLomomSG * (CLElapsedTime - CLLastSwapTime));
  double sum = 0;
  for (int i = 1; i <= n; i++) sum += CLMHMass(i) * a * a * CLFree[i];
  return sum * kSectorFactor;
}
