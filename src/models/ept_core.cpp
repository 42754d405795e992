// Closed-form effective particle theory: phase, critical total and boundary amounts of one
// composition of a two-component model (Schuck, Biophys J 2010, effective particle model of
// reaction boundaries).
#include <algorithm>
#include <cmath>
#include <string>

#include "kit/winutil.h"
#include "models/ept_core.h"
#include "models/massaction.h"

namespace eptcore {
namespace {

constexpr double kCritMax = 1e10;  // M: the critical total when no phase change is found

struct Complex {
  int nA, nB;
  double v, c;
};

int Complexes(const Model& m, const Point& p, Complex out[3]) {
  const bool multiA = m.kind == Kind::AABC || m.kind == Kind::AAABC;
  for (int j = 0; j < m.ncx; ++j) {
    out[j].nA = multiA ? j + 1 : 1;
    out[j].nB = multiA ? 1 : j + 1;
    out[j].v = m.v[j];
    out[j].c = p.cx[j];
  }
  return m.ncx;
}

void Fail(const char* text, const char* fname) { ErrorMessage((std::string(text) + fname).c_str(), 0); }

// Mass action of the model for plain solution totals. False when a multi-site solver returns
// nothing at all for a positive composition.
bool SolveMassAction(const Model& m, double Atot, double Btot, Point* p) {
  double na, nb, n2, n3, n4;
  double* c = p->cx;
  c[0] = c[1] = c[2] = 0;
  switch (m.kind) {
    case Kind::ABC:
      MassConservationABC(NOCENTERPIECE, &p->afree, &p->bfree, &c[0], &na, &nb, &n2, Atot, Btot,
                          m.K[0], 0, 0, 0, 0, 0, 0);
      return true;
    case Kind::ABBC:
      MassConservationABB(NOCENTERPIECE, &p->afree, &p->bfree, &c[0], &c[1], &na, &nb, &n2, &n3,
                          Atot, Btot, m.K[0], m.K[1], 0, 0, 0, 0, 0, 0);
      break;
    case Kind::AABC:  // the ABB solver with the roles exchanged: B carries the A copies
      MassConservationABB(NOCENTERPIECE, &p->bfree, &p->afree, &c[0], &c[1], &nb, &na, &n2, &n3,
                          Btot, Atot, m.K[0], m.K[1], 0, 0, 0, 0, 0, 0);
      break;
    case Kind::ABBBC:
      MassConservationABTrimer(NOCENTERPIECE, &p->afree, &p->bfree, &c[0], &c[1], &c[2], &na,
                               &nb, &n2, &n3, &n4, Atot, Btot, m.K[0], m.K[1], m.K[2], 0, 0, 0,
                               0, 0, 0);
      break;
    case Kind::AAABC:
      MassConservationABTrimer(NOCENTERPIECE, &p->bfree, &p->afree, &c[0], &c[1], &c[2], &nb,
                               &na, &n2, &n3, &n4, Btot, Atot, m.K[0], m.K[1], m.K[2], 0, 0, 0,
                               0, 0, 0);
      break;
  }
  return !(p->afree == 0 && p->bfree == 0 && c[0] == 0 && c[1] == 0 && c[2] == 0);
}

// Free concentration of the single-copy component X at which the constituent velocities of X
// and Y are equal, for the solved free concentration cY of the multi-copy component Y; the
// complexes are X.Y_j with overall constants beta_j and velocities v_j, j = 1..m. Returns
// +infinity when no finite value exists.
double CriticalFreeSingle(double vX, double vY, const double* beta, const double* v, int m,
                          double cY) {
  double num = vX - vY, den = 0;
  for (int j = 1; j <= m; ++j) {
    num += beta[j - 1] * std::pow(cY, j) * (v[j - 1] - vY);
    den += j * beta[j - 1] * std::pow(cY, j - 1) * (v[j - 1] - vX);
    for (int k = j + 1; k <= m; ++k)
      den += (k - j) * beta[j - 1] * beta[k - 1] * std::pow(cY, j + k - 1) * (v[k - 1] - v[j - 1]);
  }
  if (!(den > 0)) return HUGE_VAL;
  return num / den;
}

// Mismatch of the solved free concentration of the single-copy component against its critical
// value: its sign tells the phase (ABBC, ABBBC: free A; AABC, AAABC: free B).
double PhaseMismatch(const Model& m, const Point& p) {
  double beta[3] = {m.K[0], m.K[0] * m.K[1], m.K[0] * m.K[1] * m.K[2]};
  if (m.kind == Kind::ABBC || m.kind == Kind::ABBBC)
    return p.afree - CriticalFreeSingle(m.vA, m.vB, beta, m.v, m.ncx, p.bfree);
  return p.bfree - CriticalFreeSingle(m.vB, m.vA, beta, m.v, m.ncx, p.afree);
}

// Constituent velocities of A and B at the solved composition (velocity of each component's
// material, free and in complexes, weighted by its copies): v̄A − v̄B. Its sign tells the phase
// and, unlike the mismatch of the free concentration, it has no poles.
double ConstituentVelocityGap(const Model& m, double Atot, double Btot, const Point& p) {
  Complex cx[3];
  const int n = Complexes(m, p, cx);
  double vsA = m.vA * p.afree, vsB = m.vB * p.bfree;
  for (int j = 0; j < n; ++j) {
    vsA += cx[j].nA * cx[j].c * cx[j].v;
    vsB += cx[j].nB * cx[j].c * cx[j].v;
  }
  return vsA / Atot - vsB / Btot;
}

// ---- critical-total search: the gap function takes only the trial total ----
struct CritProblem {
  const Model* m;
  double Atot;
};
thread_local CritProblem zbproblem;

double zbCritGap(double btot) {
  Point p;
  SolveMassAction(*zbproblem.m, zbproblem.Atot, btot, &p);
  return ConstituentVelocityGap(*zbproblem.m, zbproblem.Atot, btot, p);
}

void FillBoundaries(const Model& m, double Atot, double Btot, Point* p) {
  Complex cx[3];
  const int n = Complexes(m, *p, cx);
  double sumA = 0, sumB = 0, vsA = 0, vsB = 0;
  for (int j = 0; j < n; ++j) {
    sumA += cx[j].nA * cx[j].c;
    sumB += cx[j].nB * cx[j].c;
    vsA += cx[j].nA * cx[j].c * cx[j].v;
    vsB += cx[j].nB * cx[j].c * cx[j].v;
  }
  if (p->phaseA) {  // all of A in the reaction boundary, B in excess
    const double totA = p->afree + sumA;
    p->vfast = totA > 0 ? (m.vA * p->afree + vsA) / totA : m.vA;
    double e = 0, den = p->vfast - m.vB;
    if (den != 0) {
      for (int j = 0; j < n; ++j) e += cx[j].nB * cx[j].c * (cx[j].v - p->vfast);
      e /= den;
    }
    p->vslow = m.vB;
    p->aslow = 0;
    p->afast = Atot;
    p->bfast = e + sumB;
    p->bslow = Btot - p->bfast;
  } else {  // all of B in the reaction boundary, A in excess
    const double totB = p->bfree + sumB;
    p->vfast = totB > 0 ? (m.vB * p->bfree + vsB) / totB : m.vB;
    double f = 0, den = p->vfast - m.vA;
    if (den != 0) {
      for (int j = 0; j < n; ++j) f += cx[j].nA * cx[j].c * (cx[j].v - p->vfast);
      f /= den;
    }
    p->vslow = m.vA;
    p->bslow = 0;
    p->bfast = Btot;
    p->afast = f + sumA;
    p->aslow = Atot - p->afast;
  }
}

double CriticalBtotABC(const Model& m, double Atot) {
  const double vA = m.vA, vB = m.vB, vAB = m.v[0], K = m.K[0];
  if (vA == vB) return Atot;
  if (vB == vAB || !(K > 0)) return kCritMax;
  return Atot + (vB - vA) * (1 + std::sqrt(1 + 4 * K * Atot * (vAB - vB) / (vAB - vA))) /
                    (2 * K * (vAB - vB));
}

}  // namespace

bool CheckModel(const Model& m, const char* fname) {
  const double vA = m.vA, vB = m.vB, *v = m.v;
  bool wrong = vA > vB;
  switch (m.kind) {
    case Kind::ABC: wrong = wrong || vA > v[0] || vB > v[0]; break;
    case Kind::ABBC: wrong = wrong || vA >= v[0] || vB >= v[0] || vB >= v[1]; break;
    case Kind::AABC: wrong = wrong || vA >= v[0] || vA >= v[1]; break;
    case Kind::ABBBC: wrong = wrong || vA >= v[0] || vB >= v[0] || vB >= v[1] || vB >= v[2]; break;
    case Kind::AAABC: wrong = wrong || vA >= v[0] || vA >= v[1] || vA >= v[2]; break;
  }
  if (wrong) {
    Fail("wrong order of velocities in ", fname);
    return false;
  }
  if (m.kind != Kind::ABC && vA == vB) {
    bool allzero = true;
    for (int j = 0; j < m.ncx; ++j) allzero = allzero && m.K[j] == 0;
    if (allzero) {
      Fail("invalid input in ", fname);
      return false;
    }
  }
  return true;
}

double CriticalBtot(const Model& m, double Atot, bool transline) {
  if (m.kind == Kind::ABC) return CriticalBtotABC(m, Atot);
  if (!(Atot > 0)) return 0;
  double lo = Atot, hi = 10 * Atot, grow = 10;
  switch (m.kind) {
    case Kind::AABC: lo = Atot / 2; hi = 5 * Atot; break;
    case Kind::ABBBC:
      if (transline) { lo = Atot / 3; hi = Atot / 2; grow = 1.5; }
      break;
    case Kind::AAABC:
      lo = Atot / 3;
      hi = transline ? Atot : 10 * Atot / 3;
      grow = transline ? 3 : 10;
      break;
    default: break;
  }
  const CritProblem saved = zbproblem;
  zbproblem = {&m, Atot};
  // The phase may change twice inside one bracket, leaving the same sign at both of its ends:
  // sample each bracket on a geometric grid and take the first sign change of v̄A − v̄B.
  constexpr int kSamples = 16;
  double crit = kCritMax;
  double a = lo, fa = zbCritGap(a);
  for (bool found = false; !found && hi <= kCritMax; lo = hi, hi *= grow) {
    const double step = std::pow(hi / lo, 1.0 / kSamples);
    for (int k = 1; k <= kSamples && !found; ++k) {
      const double b = k == kSamples ? hi : lo * std::pow(step, k);
      const double fb = zbCritGap(b);
      if (fa == 0) {
        crit = a;
        found = true;
      } else if (fa * fb < 0) {
        // Absolute tolerance 1e-6·Atot, but never below a few rounding steps of the bracket:
        // a critical total many decades above Atot (weak binding) would otherwise never end.
        crit = zbrenthiprec(zbCritGap, a, b, std::max(1e-6 * Atot, 1e-12 * b));
        found = true;
      }
      a = b;
      fa = fb;
    }
  }
  zbproblem = saved;
  return crit;
}

bool ComputePoint(const Model& m, const char* fname, double Atot, double Btot, bool wantcrit,
                  bool checkneg, Point* p) {
  *p = Point();
  if (checkneg && (Atot < 0 || Btot < 0)) {
    Fail("negative concentrations in ", fname);
    return false;
  }
  if (!(Atot > 0) || !(Btot > 0)) {
    // Only one component exists: one boundary of it. Phase and critical total are undefined;
    // give them fixed values.
    p->afree = Atot > 0 ? Atot : 0;
    p->bfree = Btot > 0 ? Btot : 0;
    if (!(Atot > 0)) {
      p->vslow = p->vfast = m.vB;
      p->bslow = p->bfree;
    } else {
      p->vslow = p->vfast = m.vA;
      p->aslow = p->afree;
    }
    return true;
  }
  if (!SolveMassAction(m, Atot, Btot, p)) {
    p->vslow = p->vfast = m.vB;  // as B alone
    p->bslow = Btot;
    return false;
  }
  if (m.kind == Kind::ABC) {
    p->crit = CriticalBtotABC(m, Atot);
    p->phaseA = Btot >= p->crit;
  } else {
    // B-primary (A in excess) when the single-copy A exceeds its critical free value; in the
    // multi-A models the single-copy component is B and the test reads the other way.
    const double mis = PhaseMismatch(m, *p);
    if (m.kind == Kind::ABBC || m.kind == Kind::ABBBC)
      p->phaseA = !(mis > 0);
    else
      p->phaseA = mis > 0;
    if (wantcrit) p->crit = CriticalBtot(m, Atot, false);
  }
  p->phaseB = !p->phaseA;
  FillBoundaries(m, Atot, Btot, p);
  return true;
}

}  // namespace eptcore
