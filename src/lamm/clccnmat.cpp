// Static-grid scheme: assembly of the mass matrix B and the operator Φ = ω²s A2 − D A1 (rows
// 1 … m, row m in bottom form), their re-cut when the upper limit of the active window moves,
// the Crank-Nicolson matrices, the tridiagonal products and solvers.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "kit/units.h"
#include "kit/winutil.h"
#include "lamm/clammid.h"
#include "lamm/cllocalbands.h"


// Row k of B and Φ with node m as the last node (exact element integrals).
void CLammIdeal::CLCCNAssembleRow(int k, int m, double omoms) {
  const double D = CLDiffcoeff;
  if (!CLbClaverieGridNonEquiDistant) {
    const int n = CLnGridSize;
    const double h = (CLBottom - CLMeniscus) / (n - 1);
    const double r = CLGrid[k];
    double bs, bd, bu, a1s, a1d, a1u, a2s, a2d, a2u;
    if (k == 1) {
      bs = 0;
      bd = h / 3 * (r + h / 4);
      bu = h / 6 * (r + h / 2);
      a1s = 0;
      a1d = (r + h / 2) / h;
      a1u = -(r + h / 2) / h;
      a2s = 0;
      a2d = -(r * r / 2 + h * r / 3 + h * h / 12);
      a2u = -(r * r / 2 + 2 * h * r / 3 + h * h / 4);
    } else if (k < m) {
      bs = h / 6 * (r - h / 2);
      bd = 2 * h * r / 3;
      bu = h / 6 * (r + h / 2);
      a1s = -(r - h / 2) / h;
      a1d = 2 * r / h;
      a1u = -(r + h / 2) / h;
      a2s = r * r / 2 - 2 * h * r / 3 + h * h / 4;
      a2d = -2 * h * r / 3;
      a2u = -(r * r / 2 + 2 * h * r / 3 + h * h / 4);
    } else {
      bs = h / 6 * (r - h / 2);
      bd = h / 3 * (r - h / 4);
      bu = 0;
      a1s = -(r - h / 2) / h;
      a1d = (r - h / 2) / h;
      a1u = 0;
      a2s = r * r / 2 - 2 * h * r / 3 + h * h / 4;
      a2d = r * r / 2 - h * r / 3 + h * h / 12;
      a2u = 0;
    }
    CLbsub[k] = bs;
    CLbdiag[k] = bd;
    CLbup[k] = bu;
    CLphisub[k] = omoms * a2s - D * a1s;
    CLphidiag[k] = omoms * a2d - D * a1d;
    CLphiup[k] = omoms * a2u - D * a1u;
  } else {
    CLbsub[k] = CLNonEquidistCLBmat(k, k - 1, m);
    CLbdiag[k] = CLNonEquidistCLBmat(k, k, m);
    CLbup[k] = CLNonEquidistCLBmat(k, k + 1, m);
    CLphisub[k] = omoms * CLNonEquidistCLA2(k, k - 1, m) - D * CLNonEquidistCLA1(k, k - 1, m);
    CLphidiag[k] = omoms * CLNonEquidistCLA2(k, k, m) - D * CLNonEquidistCLA1(k, k, m);
    CLphiup[k] = omoms * CLNonEquidistCLA2(k, k + 1, m) - D * CLNonEquidistCLA1(k, k + 1, m);
  }
  if (CLbInhomogeneousSolvent && CLnGridSolvent == CLnGridSize) {  // f and b vary along the cell
    double* g = CLGrid;
    CLphisub[k] = omoms * CLMHA2InhomogeneousSolvent(k, k - 1, g, m) -
                  D * CLMHA1InhomogeneousSolvent(k, k - 1, g, m);
    CLphidiag[k] =
        omoms * CLMHA2InhomogeneousSolvent(k, k, g, m) - D * CLMHA1InhomogeneousSolvent(k, k, g, m);
    CLphiup[k] = omoms * CLMHA2InhomogeneousSolvent(k, k + 1, g, m) -
                 D * CLMHA1InhomogeneousSolvent(k, k + 1, g, m);
  }
}

// Outflow through the last active row (back diffusion shut off, s > 0).
void CLammIdeal::CLCCNApplyShutOffRowM(int m, double omoms) {
  double hb = CLbClaverieGridNonEquiDistant ? CLGrid[m] - CLGrid[m - 1]
                                            : (CLBottom - CLMeniscus) / (CLnGridSize - 1);
  double rm = CLGrid[m];
  if (CLbInhomogeneousSolvent && CLnGridSolvent == CLnGridSize) {
    double a1 = CLMHA1InhomogeneousSolventCorrBackDiff(CLGrid, m);
    CLphisub[m] += CLDiffcoeff * a1;
    CLphidiag[m] -= CLDiffcoeff * a1 + omoms * CLMHA2InhomogeneousSolventCorrBackDiff(CLGrid, m);
    return;
  }
  CLphisub[m] += CLDiffcoeff * rm / hb;
  CLphidiag[m] -= CLDiffcoeff * rm / hb + omoms * rm * rm;
}

void CLammIdeal::CLCCNCalculatePhi(int nmax) {
  int n = CLnGridSize;
  int m = nmax < n ? nmax : n;
  double w = RpmToRadPerSec(CLOmega);
  double omoms = w * w * CLSedcoeff * 1e-13;
  if (CLbRampOmega || CLVariableRotorSpeed) {
    CLCCNomomContiSed = omoms;
    if (CLbSettingsMayShutOffBackDiffusion &&
        CLDynamicTestNoBackDiffusionRamping(CLElapsedTime, CLOmega, CLSedcoeff, CLDiffcoeff))
      CLbShutOffBackDiffusion = true;
  }
  for (int k = 1; k <= m; k++) CLCCNAssembleRow(k, m, omoms);
  if (CLbShutOffBackDiffusion) {
    if (CLSedcoeff > 0) {
      CLCCNApplyShutOffRowM(m, omoms);
    } else if (CLSedcoeff < 0) {
      double ht = CLbClaverieGridNonEquiDistant ? CLGrid[2] - CLGrid[1] : (CLBottom - CLMeniscus) / (n - 1);
      double r1 = CLGrid[1];
      double f1 = 1, b1 = 1;
      if (CLbInhomogeneousSolvent && CLnGridSolvent == n) f1 = CLrelvisc[1], b1 = CLrelbuoy[1];
      CLphiup[1] += CLDiffcoeff * f1 * r1 / ht;
      CLphidiag[1] += omoms * f1 * b1 * r1 * r1 - CLDiffcoeff * f1 * r1 / ht;
    }
  }
  CLiCurrentPhiuplim = CLiPhiCalculated = m;
  CLbNeedNewEMat = true;
  CLCCNMatVersion++;
}

void CLammIdeal::CLModifyPhiNewUpLim(int newuplim) {
  if (newuplim == CLiCurrentPhiuplim) return;
  CLbNeedNewEMat = true;
  CLCCNMatVersion++;
  if (newuplim > CLiPhiCalculated) {
    CLCCNCalculatePhi(newuplim);
    return;
  }
  int n = CLnGridSize;
  int a = CLiCurrentPhiuplim;
  int m = newuplim < n ? newuplim : n;
  double w = RpmToRadPerSec(CLOmega);
  double omoms = w * w * CLSedcoeff * 1e-13;
  // rows a − 1 and a back to their interior form (a below the assembled range keeps row a in
  // bottom form only when a is the assembled end n)
  for (int k = a - 1; k <= a; k++)
    if (k >= 1 && k <= CLiPhiCalculated) CLCCNAssembleRow(k, CLiPhiCalculated, omoms);
  if (a == CLiPhiCalculated && CLbShutOffBackDiffusion && CLSedcoeff > 0)
    CLCCNApplyShutOffRowM(a, omoms);
  if (m - 1 >= 1) CLCCNAssembleRow(m - 1, m, omoms);
  CLCCNAssembleRow(m, m, omoms);
  CLbup[m] = 0;
  CLphiup[m] = 0;
  if (CLbShutOffBackDiffusion && CLSedcoeff > 0) CLCCNApplyShutOffRowM(m, omoms);
  CLiCurrentPhiuplim = m;
}

void CLammIdeal::CLCCNCalculateE(double timeinc, int nmax) {
  int m = nmax < CLnGridSize ? nmax : CLnGridSize;
  cllocal::CrankNicolsonBands(m, timeinc, CLbsub, CLbdiag, CLbup, CLphisub, CLphidiag, CLphiup,
                              CLEdiagminus1, CLvol, CLEdiagadd1, CLEsub, CLEdiag, CLEup);
}

void CLammIdeal::CLCCNTriMatMultVector(double* sub, double* diag, double* up, double* vec,
                                       double* result, int dim) {
  int L = CLiActiveLOWLIM;
  int first = 1;
  if (L >= 4) {
    for (int i = 1; i <= L - 2; i++) result[i] = 0;
    first = L - 1;
  }
  if (dim < first) return;
  if (first == 1) {
    result[1] = diag[1] * vec[1] + (dim > 1 ? up[1] * vec[2] : 0);
    first = 2;
  }
  for (int i = first; i < dim; i++)
    result[i] = sub[i] * vec[i - 1] + diag[i] * vec[i] + up[i] * vec[i + 1];
  if (dim >= first) result[dim] = sub[dim] * vec[dim - 1] + diag[dim] * vec[dim];
}

static inline bool BadPivot(double beta) { return beta == 0 || !std::isfinite(beta); }

// Thomas algorithm without pivoting; keeps the multipliers (CLgam) and the reciprocal pivots
// (CLbetspeed holds 1/β, so that the substitutions multiply instead of divide) for later steps
// with the same matrix. Every pivot is tested: a zero or non-finite pivot sets CLTriDiagError
// and leaves u untouched.
void CLammIdeal::CLCCNtridag(double* a, double* b, double* c, double* r, double* u, int n) {
  CLbFactorisationOK = false;
  double beta = b[1];
  if (BadPivot(beta)) {
    ErrorMessage("Error 1 in tridag", 0);
    CLTriDiagError = 1;
    return;
  }
  double ib = 1.0 / beta;
  CLbetspeed[1] = ib;
  for (int j = 2; j <= n; j++) {
    double g = c[j - 1] * ib;
    CLgam[j] = g;
    beta = b[j] - a[j] * g;
    if (BadPivot(beta)) {
      ErrorMessage("Error 2 in tridag", 0);
      CLTriDiagError = 1;
      return;
    }
    ib = 1.0 / beta;
    CLbetspeed[j] = ib;
  }
  CLbFactorisationOK = true;
  CLCCNSuperTridag(a, r, u, n);
}

void CLammIdeal::CLCCNSuperTridag(double* asub, double* r, double* u, int ngrid) {
  if (!CLbFactorisationOK) {
    CLTriDiagError = 1;
    return;
  }
  int L = CLiActiveLOWLIM;
  int j0;
  const double* ib = CLbetspeed;
  const double* gam = CLgam;
  double prev;
  if (L >= 4) {
    for (int j = 1; j <= L - 2; j++) u[j] = 0;
    j0 = L - 1;
    prev = r[j0] * ib[j0];
  } else {
    j0 = 1;
    prev = r[1] * ib[1];
  }
  u[j0] = prev;
  // the running value stays in a register (u may share memory with nothing, but the compiler
  // cannot know)
  for (int j = j0 + 1; j <= ngrid; j++) {
    prev = (r[j] - asub[j] * prev) * ib[j];
    u[j] = prev;
  }
  double next = u[ngrid];
  for (int j = ngrid - 1; j >= j0; j--) {
    next = u[j] - gam[j + 1] * next;
    u[j] = next;
  }
}

// Factorisation of the left Crank-Nicolson matrix B − hΦ over rows 1 … U (Thomas's
// elimination without pivoting), with the forward substitution of the right-hand side
// Bo + hPo from row `first` on (rows below it hold zeros) in the same sweep: the sub-diagonal
// over the pivot (aib), the multipliers (gam), the reciprocal pivots (ib) and the forward
// values in u. The pivots come from the leading principal minors, θ_j = d_j θ_(j−1) −
// a_j c_(j−1) θ_(j−2) and β_j = θ_j / θ_(j−1): that recurrence holds no division, so each
// row's division runs beside the chain of rows instead of inside it, and the forward
// substitution's chain beside that; a new factorisation costs little more than a kept one.
// Exact scalings by powers of two every few rows keep the minors in range. Returns 1 when the
// first pivot is zero or not finite, 2 when one of rows `first` … U is zero or a minor is not
// finite (checked once, at the end: such a minor leaves all later ones so), else 0.
static int LammCNFactoriseByMinors(int U, int first, double h, const double* bs,
                                   const double* bd, const double* bu, const double* ps,
                                   const double* pd, const double* pu, const double* Bo,
                                   const double* Po, double* aib, double* gam, double* ib,
                                   double* u) {
  const double beta1 = bd[1] - h * pd[1];
  if (beta1 == 0 || !std::isfinite(beta1)) return 1;
  double ibprev = 1.0 / beta1;
  ib[1] = ibprev;
  constexpr double kHuge = 0x1p600, kTiny = 0x1p-600;
  constexpr int kRowsPerScaling = 8;  // a pivot would have to exceed 2^50 to leave the range
  double t2 = 1, t1 = beta1;          // θ_(j−2), θ_(j−1)
  double cprev = bu[1] - h * pu[1];
  double prev = 0;
  bool zero = false;  // a zero pivot in rows first … U
  if (first == 1) {
    prev = (Bo[1] + h * Po[1]) * ibprev;
    u[1] = prev;
  }
  auto rows = [&](int j0, int j1, auto forward) {
    for (int j = j0; j <= j1; j++) {
      const double aj = bs[j] - h * ps[j];
      const double t = (bd[j] - h * pd[j]) * t1 - (aj * cprev) * t2;
      const double ibeta = t1 / t;
      const double ai = aj * ibeta;
      ib[j] = ibeta;
      aib[j] = ai;
      gam[j] = cprev * ibprev;
      if constexpr (decltype(forward)::value) {
        prev = (Bo[j] + h * Po[j]) * ibeta - ai * prev;
        u[j] = prev;
        zero |= t == 0;
      }
      ibprev = ibeta;
      cprev = bu[j] - h * pu[j];
      t2 = t1;
      t1 = t;
    }
    const double at = std::fabs(t1);
    if (at > kHuge) {
      t1 *= kTiny;
      t2 *= kTiny;
    } else if (at < kTiny) {
      t1 *= kHuge;
      t2 *= kHuge;
    }
  };
  int j0 = 2;
  for (; j0 < first; j0 += kRowsPerScaling)
    rows(j0, std::min(first - 1, j0 + kRowsPerScaling - 1), std::false_type{});
  for (j0 = std::max(2, first); j0 <= U; j0 += kRowsPerScaling)
    rows(j0, std::min(U, j0 + kRowsPerScaling - 1), std::true_type{});
  return zero || !(std::fabs(t1) <= DBL_MAX) || !(std::fabs(t2) <= DBL_MAX) ? 2 : 0;
}

// One Crank-Nicolson solve of the light population over rows 1 … U, with the work shared
// between the attempts of a step: the right-hand side E_R c_old = B c_old + (Δt/2) Φ c_old
// comes from the two products kept for the profile the step starts from, and the
// factorisation of E_L from the kept one of the same step length when there is one. Rows below
// the active window (L ≥ 4) are 0 as in the plain solve; pivots are tested from row L − 1 on,
// and a failed factorisation is never kept.
//
// The substitutions are bound by the latency of their recurrences, so the largest relative
// change of the step (as CLCCNMaxRelativeDifference defines it) is gathered in the free slots
// of the back substitution, assuming the threshold of the loading plateau; when a new value
// exceeds the plateau the threshold is another and the separate pass decides.
void CLammIdeal::CLCCNSolveLight(double timeinc, int U) {
  const int n = CLnGridSize, L = CLiActiveLOWLIM;
  const int first = L >= 4 ? L - 1 : 1;
  const double h = 0.5 * timeinc;
  CLCCNFusedValid = CLCCNRangeValid = false;
  if ((int)CLCCNBo.size() < n + 1) {
    CLCCNBo.assign(n + 1, 0);
    CLCCNPo.assign(n + 1, 0);
    CLCCNRhsVersion = -1;
  }
  double* Bo = CLCCNBo.data();
  double* Po = CLCCNPo.data();
  const double* o = CLOldFree;
  const double *bs = CLbsub, *bd = CLbdiag, *bu = CLbup;
  const double *ps = CLphisub, *pd = CLphidiag, *pu = CLphiup;
  // Row i of the two products B c_old and Φ c_old; `inner` rows have both neighbours.
  auto rhsRow = [&](int i, auto inner) {
    double om, op;
    if constexpr (decltype(inner)::value) {
      om = o[i - 1];
      op = o[i + 1];
    } else {
      om = i > 1 ? o[i - 1] : 0;
      op = i < U ? o[i + 1] : 0;
    }
    Bo[i] = bs[i] * om + bd[i] * o[i] + bu[i] * op;
    Po[i] = ps[i] * om + pd[i] * o[i] + pu[i] * op;
  };
  const bool newRhs = !CLCCNRetryFromSameOld || CLCCNRhsVersion != CLCCNMatVersion ||
                      CLCCNRhsLow != first || CLCCNRhsUp != U;
  if (newRhs) {
    CLCCNRhsVersion = CLCCNMatVersion;
    CLCCNRhsLow = first;
    CLCCNRhsUp = U;
  }
  CCNFactorisation* f = nullptr;
  for (auto& slot : CLCCNFact)
    if (slot.version == CLCCNMatVersion && slot.dt == timeinc && (int)slot.aib.size() > U)
      f = &slot;
  if (newRhs && !f) {
    rhsRow(first, std::false_type{});
    for (int i = first + 1; i < U; i++) rhsRow(i, std::true_type{});
    if (U > first) rhsRow(U, std::false_type{});
  }
  double* u = CLFree;
  for (int j = 1; j < first; j++) u[j] = 0;
  double prev;
  if (f) {
    // with a kept factorisation the forward substitution is bound by its chain, and the
    // products of a new profile fill its free slots
    const double *aib = f->aib.data(), *ib = f->ibeta.data();
    if (newRhs) rhsRow(first, std::false_type{});
    prev = (Bo[first] + h * Po[first]) * ib[first];
    u[first] = prev;
    if (newRhs) {
      for (int j = first + 1; j < U; j++) {
        rhsRow(j, std::true_type{});
        prev = (Bo[j] + h * Po[j]) * ib[j] - aib[j] * prev;
        u[j] = prev;
      }
      if (U > first) {
        rhsRow(U, std::false_type{});
        prev = (Bo[U] + h * Po[U]) * ib[U] - aib[U] * prev;
        u[U] = prev;
      }
    } else {
      for (int j = first + 1; j <= U; j++) {
        prev = (Bo[j] + h * Po[j]) * ib[j] - aib[j] * prev;
        u[j] = prev;
      }
    }
  } else {
    f = &CLCCNFact[0];
    for (auto& slot : CLCCNFact)
      if (slot.lastuse < f->lastuse) f = &slot;
    f->version = -1;
    f->aib.resize(n + 1);
    f->gam.resize(n + 1);
    f->ibeta.resize(n + 1);
    int bad = LammCNFactoriseByMinors(U, first, h, CLbsub, CLbdiag, CLbup, CLphisub, CLphidiag,
                                      CLphiup, Bo, Po, f->aib.data(), f->gam.data(),
                                      f->ibeta.data(), u);
    if (bad) {
      ErrorMessage(bad == 1 ? "Error 1 in tridag" : "Error 2 in tridag", 0);
      CLTriDiagError = 1;
      return;
    }
    prev = u[U];
    f->dt = timeinc;
    f->version = CLCCNMatVersion;
  }
  f->lastuse = ++CLCCNUseCounter;
  const double* gam = f->gam.data();
  // Back substitution with the blow-up test and the relative change. The threshold depends on
  // the largest new value, known only at the end: the loop uses the one of the last solve and
  // records how near to it the values it compared came; the result stands when none came
  // nearer than the true threshold lies, so every comparison came out as it would have. A
  // value that is not finite makes the running sum so, and values stay within ±1e100 else.
  const int lo = L;
  double guessmax = CLCCNLastMax > CLINIPLATEAU ? CLCCNLastMax : CLINIPLATEAU;
  const double theta = 1e-4 * guessmax;
  const bool early = !CLbBandAnalysis && !CLbSpatialNonuniformInitial && CLElapsedTime < 10;
  const double neg = early ? -CLclowlimcutoff : -HUGE_VAL;
  double next = prev, m = 0, sum = next;
  double near = std::fabs(next - theta);  // nearest distance of a compared value to θ
  auto compared = [&](double x) {
    double e = std::fabs(x - theta);
    near = e < near ? e : near;
  };
  compared(o[U]);
  if (next > theta && o[U] >= theta) m = std::fabs(next - o[U]) / o[U];
  double lmin = HUGE_VAL, lmax = -HUGE_VAL;  // over rows lo … U − 1
  int j = U - 1;
  for (; j >= lo && j >= first; j--) {
    next = u[j] - gam[j + 1] * next;
    u[j] = next;
    sum += next;
    lmin = next < lmin ? next : lmin;
    lmax = next > lmax ? next : lmax;
    double oj = o[j], d = next - oj;
    compared(oj);
    if (oj > theta) {
      double ad = std::fabs(d);
      if (ad > m * oj) m = ad / oj;
    } else {
      compared(d);
      if (d > theta) {
        double ref = o[j + 1] > theta ? o[j + 1] : (j >= 2 && o[j - 1] > theta ? o[j - 1] : 0);
        if (ref > 0 && d > m * ref) m = d / ref;
      }
    }
  }
  const bool negative = lmin < neg;
  double mx = lo <= U ? (lmax > u[U] ? lmax : u[U]) : 0;
  double smin = lmin < u[U] ? lmin : u[U], smax = lmax > u[U] ? lmax : u[U];
  for (; j >= first; j--) {  // the row below the active window
    next = u[j] - gam[j + 1] * next;
    u[j] = next;
    sum += next;
    smin = next < smin ? next : smin;
    smax = next > smax ? next : smax;
  }
  if (lo >= 2 && lo - 1 >= first) compared(o[lo - 1]);
  const bool bad = !(smin >= -1e100 && smax <= 1e100 && std::fabs(sum) <= DBL_MAX);
  CLCCNBlowUp = bad;
  if (mx < 0) mx = 0;
  CLCCNLastMax = mx;
  double truetheta = 1e-4 * (mx > CLINIPLATEAU ? mx : CLINIPLATEAU);
  bool same = truetheta == theta || near > std::fabs(truetheta - theta);
  CLCCNFusedMax = mx;
  CLCCNFusedInc = m;
  CLCCNFusedNegative = negative;
  CLCCNFusedValid = !CLbInhomogeneousSolvent && same;
  CLCCNSolvedMin = smin;
  CLCCNSolvedMax = smax;
  CLCCNRangeValid = !bad;
}
