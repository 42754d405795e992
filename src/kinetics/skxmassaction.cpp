// Mass-action solvers of a reacting-system run: the equilibrium speciation of component
// totals for every interaction model, by closed forms where the model allows and otherwise by
// a bracketed root search (Brent) on the balance of one component, the partners following in
// closed form. All solver state lives in the object, so objects on different threads never
// share it; a warm start from the neighbouring grid point brackets the root geometrically.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "kinetics/sedkinetix.h"
#include "kit/brent.h"
#include "models/massaction.h"
#include "platform/sys/files.h"

// --- Root finder -------------------------------------------------------------------------

double CSedKinetix::BrentOn(double (CSedKinetix::*imb)(double), double x1, double x2,
                            double tol) {
  // Every evaluation is counted in a member, so the count covers bracketing, the Brent steps and
  // the polishing rounds below, and also the inner search when an imbalance itself runs one.
  auto f = [&](double x) {
    CKXImbalanceEvaluations++;
    return (this->*imb)(x);
  };
  // Mass action has one root: every imbalance is minus the total at a free concentration of 0
  // (and below) and grows with it. A bracket that misses the root (a warm start, a total far
  // from the last point's) is widened to it: its lower end to 0, its upper end doubled.
  double a = x1, b = x2, fa = f(a), fb = f(b);
  // Only a bracket whose ends have the same sign is touched. The swap makes a the lower end first,
  // because both repairs below assume a < b.
  if (fa * fb > 0) {
    if (a > b) std::swap(a, b), std::swap(fa, fb);
    if (fa > 0 && a > 0) a = 0, fa = f(a);
    // Each pass moves a up to the old b before doubling, so the bracket stays one doubling wide: a
    // failed [0, 1] becomes [1, 2], then [2, 4]. An upper end of 0 cannot double, hence the tiny
    // start value, and the finiteness test ends the loop when b overflows.
    for (int k = 0; fa < 0 && fb < 0 && k < 1100 && std::isfinite(b); k++) {
      a = b, fa = fb;
      b = b > 0 ? 2 * b : 1e-30;
      fb = f(b);
    }
  }
  // What is still unbracketed (values that are not numbers) may happen at every grid point of
  // every step: said once per run.
  BrentOutcome o = BrentIterateKnownEnds(f, a, fa, b, fb, tol, 2e-50, 1000, [&] {
    // The flag is a member, so a failure that recurs at many grid points produces one message
    // while the solver still returns its estimate.
    if (!CKXzbrentbracketwarned) {
      CKXzbrentbracketwarned = true;
      ShowError("the equilibrium of the reacting system cannot be found: a component's mass balance "
                "has no root between no free species and many times its total");
    }
  });
  // Not converging is no error for the caller: the last estimate is returned, and the callers test
  // the mass balance of the result themselves.
  if (!o.converged && !CKXzbrenthiprecwarned) {
    CKXzbrenthiprecwarned = true;
    ShowError("the equilibrium of the reacting system was not found to its precision in 1000 steps; "
              "the closest estimate is used");
  }
  // An absolute tolerance says nothing about a root far below it (strong binding, traces):
  // such a root is searched again inside its final bracket with a tolerance relative to it.
  const double lo0 = std::fmin(a, b), hi0 = std::fmax(a, b);
  // Example for a total of 1 and tol 1e-12: a root at 1e-9 is known to only about a thousandth,
  // and 1e-12 exceeds 1e-7·1e-9 = 1e-16, so a second round runs. It searches 1e-9 ± 1e-12 with a
  // tolerance near 1e-21, which is below 1e-16 and ends the loop. A root at 0.1 needs no extra
  // round.
  double x = o.root, t = tol;
  for (int round = 0; round < 8 && o.converged && t > 1e-7 * std::fabs(x); round++) {
    // The window is clipped to the final bracket, so polishing cannot leave the range already
    // known to hold the root, for example by stepping below 0.
    double lo = std::fmax(lo0, x - t), hi = std::fmin(hi0, x + t);
    double flo = f(lo), fhi = f(hi);
    // If rounding left the root outside the window, or the window has shrunk to nothing, the
    // estimate from the previous round stands. The search below therefore starts from ends that
    // bracket, and its failure callback can be empty.
    if (flo * fhi > 0 || !(hi > lo)) break;
    t = 1e-12 * std::fmax(std::fabs(lo), std::fabs(hi));
    o = BrentIterate(f, lo, hi, t, 2e-50, 1000, [] {});
    x = o.root;
  }
  return x;
}

// These wrappers tie BrentOn to one imbalance each, which gives them the common (x1, x2, tol)
// signature that RunInitialValueSearch takes as its finder. The totals and constants are not
// arguments: the caller must have stored them in the members the imbalance reads.
double CSedKinetix::CKXzbrenthiprecABB(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceABB, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecABBB(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceABBB, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecAB1B2(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceAB1B2, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecAABC2Site(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceAABC2Site, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecAAn(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceAAn, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecAmn(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceAmn, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecA124(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceA124, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecTernABC(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceTernABC, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecTernABBC(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceTernABBC, x1, x2, tol);
}
double CSedKinetix::CKXzbrenthiprecTernABBCC(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXMassImbalanceTernABBCC, x1, x2, tol);
}
// This one runs nested, inside each evaluation of CKXMassImbalanceTernABBCC that has both A and B.
// That works because BrentOn keeps its bracket in locals and shares just the counter and the
// warning flags between the two levels.
double CSedKinetix::CKXzbrenthiprecSecondTernABBCC(double x1, double x2, double tol) {
  return BrentOn(&CSedKinetix::CKXSecondMassImbalanceTernABBCC, x1, x2, tol);
}

// Brackets the root geometrically around the warm start x0 (first trial `firsttrial` when x0
// is 0) and searches the bracket; after more than 100 widenings, the fallback [0, fallback].
double CSedKinetix::RunInitialValueSearch(double (CSedKinetix::*imb)(double),
                                          double (CSedKinetix::*finder)(double, double, double),
                                          double x0, double firsttrial, double tol,
                                          double fallback, bool* errflag) {
  auto f = [&](double x) {
    CKXImbalanceEvaluations++;
    return (this->*imb)(x);
  };
  // A warm start of 0 means there is none. It still serves as one end, since the imbalance there
  // is minus the total, and it cannot be doubled, so firsttrial supplies the other end.
  double x1 = x0, f1 = f(x1);
  double x2 = x1 == 0 ? firsttrial : 2 * x1, f2 = f(x2);
  CKXMCABBcounttrials = 0;
  *errflag = false;
  // If doubling x0 moved the imbalance further from zero, the root lies below and the search
  // halves instead. With x0 = 1 and a root at 0.3 the trials run 2, 1, 0.5, 0.25 and stop with x1
  // = 0.5 and x2 = 0.25, so the bracket may be in descending order and the finder has to accept
  // that.
  double factor = ((f1 > 0 && f2 > f1) || (f1 < 0 && f2 < f1)) ? 0.5 : 2;
  while (f1 * f2 > 0) {
    x1 = x2;
    x2 = factor * x2;
    f2 = f(x2);
    // A hundred factors of 2 span about 1e30, so a start that is merely poor is still bracketed.
    // The trial counter is shared with CKXMassConservationABTrimer and holds the count of the
    // latest search.
    if (++CKXMCABBcounttrials > 100) {
      *errflag = true;
      break;
    }
  }
  if (*errflag) return (this->*finder)(0, fallback, tol);
  return (this->*finder)(x1, x2, tol);
}

// --- A + B ⇌ AB ----------------------------------------------------------------------------

bool CSedKinetix::CKXMassConservationABC(double* ca, double* cb, double* cab, double ctota,
                                         double ctotb, double Ka) {
  if (ctota == 0 && ctotb == 0) {
    *ca = *cb = *cab = 0;
    return true;
  }
  // With nothing to bind, everything stays free and the quadratics are skipped.
  if (Ka == 0 || ctota == 0 || ctotb == 0) {
    *ca = ctota, *cb = ctotb, *cab = 0;
    return true;
  }
  // Each free concentration is the positive root of its own quadratic,
  // Ka·a² + (1 + Ka·(ctotb − ctota))·a − ctota = 0, evaluated without cancellation, so that
  // weak binding, traces and complete binding keep their digits alike.
  double a = CKXPositiveRoot(Ka, 1 + Ka * (ctotb - ctota), ctota);
  // With Ka = 1 and both totals 2, the quadratic is a² + a − 2 = 0, so a = 1, b = 1 and the
  // complex is 1, which adds up to 2 on either side.
  double b = CKXPositiveRoot(Ka, 1 + Ka * (ctota - ctotb), ctotb);
  *ca = a, *cb = b, *cab = Ka * a * b;
  // Since a and b come from separate quadratics, the two balances are a real check that they fit
  // together. The bound is absolute, in the unit of the totals, while the iterative solvers below
  // compare with a fraction of a total.
  return std::fabs(a + Ka * a * b - ctota) <= 1e-10 && std::fabs(b + Ka * a * b - ctotb) <= 1e-10;
}

// --- A with two B sites --------------------------------------------------------------------

double CSedKinetix::CKXMassImbalanceABB(double a) {
  // The free A is the unknown. At a given a, the B balance b + K1·a·b + 2·K12·a·b² = Bt is a
  // quadratic in b, and what is left over is the A balance. The early return does not set
  // CKXmbfreeb, so callers must not read it when a is 0.
  if (a <= 0) return -CKXmbatot;
  double K1 = CKXmbK1mab, K12 = CKXmbK2K1mabb;
  double b = CKXPositiveRoot(2 * a * K12, 1 + K1 * a, CKXmbbtot);
  CKXmbfreeb = b;
  // For K1 = 2, K12 = 1, a = 1 and a B total of 5, the root of 2b² + 3b − 5 is b = 1, and A sums
  // to 1 + 2 + 1 = 4: the imbalance vanishes for an A total of 4.
  return a + K1 * a * b + K12 * a * b * b - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationABB(double* ca, double* cb, double* cab, double* cabb,
                                         double ctota, double ctotb, double Ka, double Ka2) {
  // Ka2 is a stepwise constant, so ABB/AB = Ka2·b cannot exceed Ka2·ctotb. Below 1e-8 the second
  // step is dropped and the closed 1:1 form gives the answer.
  if (Ka2 * ctotb < 1e-8) {
    *cabb = 0;
    return CKXMassConservationABC(ca, cb, cab, ctota, ctotb, Ka);
  }
  if ((ctota == 0 && ctotb == 0) || Ka == 0 || ctota == 0 || ctotb == 0) {
    *cabb = 0;
    return CKXMassConservationABC(ca, cb, cab, ctota, ctotb, Ka);
  }
  // The imbalance works with overall constants, so the second one is the product Ka·Ka2, for A +
  // 2B to ABB. These members must be set before any search, as they are its only input besides a.
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbK1mab = Ka, CKXmbK2K1mabb = Ka * Ka2;
  double a;
  // External control searches around CKXMCABBInitial with the absolute tolerance
  // CKXMCABBPrecision. This method reads the start value but does not store the new root there.
  // Otherwise [0, ctota] is the bracket: at a = ctota the bound A alone makes the imbalance
  // positive.
  if (CKXbMCABBExtControl)
    a = RunInitialValueSearch(&CSedKinetix::CKXMassImbalanceABB, &CSedKinetix::CKXzbrenthiprecABB,
                              CKXMCABBInitial, 0.01 * ctota, CKXMCABBPrecision, ctota,
                              &CKXMCABBExtError);
  else
    a = CKXzbrenthiprecABB(0, ctota, 1e-12 * ctota);
  // The last point the search tried need not be the root it returned. This call therefore does
  // more than measure the error: it sets CKXmbfreeb to the free B that belongs to a.
  double imb = CKXMassImbalanceABB(a);
  double b = a > 0 ? CKXmbfreeb : 0;
  *ca = a, *cb = b, *cab = Ka * a * b, *cabb = Ka * Ka2 * a * b * b;
  // The concentrations are written whether or not this holds, so a caller that needs a valid
  // balance has to look at the return value.
  return std::fabs(imb) < 1e-6 * ctota;
}

// --- A with three stepwise B sites ---------------------------------------------------------

double CSedKinetix::CKXMassImbalanceABBB(double b) {
  if (b <= 0) return -CKXmbbtot;
  // Here the free B is the unknown, because A then follows by one division, whereas solving for B
  // at a given A would mean a cubic. The free A is left in CKXternfreea for the caller.
  double K1 = CKXmbK1mab, K12 = CKXmbK2K1mabb, K123 = CKXmbK3K2K1mabbb;
  double b2 = b * b, b3 = b2 * b;
  double a = CKXmbatot / (1 + K1 * b + K12 * b2 + K123 * b3);
  CKXternfreea = a;
  // The factors 1, 2 and 3 count the B in each complex. For b > 0 this is the total minus what is
  // accounted for, so a positive value means b is too small; the search in
  // CKXMassConservationABTrimer relies on that sign.
  return CKXmbbtot - (b + a * (K1 * b + 2 * K12 * b2 + 3 * K123 * b3));
}

bool CSedKinetix::CKXMassConservationABTrimer(double* ca, double* cb, double* cab, double* cabb,
                                              double* cabbb, double ctota, double ctotb,
                                              double Ka, double Ka2, double Ka3) {
  // The same bound as for the second step: ABBB/ABB is at most Ka3·ctotb, and below 1e-8 the
  // two-site solver takes over, which may in turn fall back to 1:1.
  if (Ka3 * ctotb < 1e-8) {
    *cabbb = 0;
    return CKXMassConservationABB(ca, cb, cab, cabb, ctota, ctotb, Ka, Ka2);
  }
  if (Ka == 0 || ctota == 0 || ctotb == 0) {
    *cabb = *cabbb = 0;
    return CKXMassConservationABC(ca, cb, cab, ctota, ctotb, Ka == 0 ? 0 : Ka);
  }
  // The three stepwise constants are multiplied up to overall ones, since the imbalance writes
  // each complex as a constant times a and a power of b.
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbK1mab = Ka, CKXmbK2K1mabb = Ka * Ka2,
  CKXmbK3K2K1mabbb = Ka * Ka2 * Ka3;
  double b0;
  if (CKXbMCABBExtControl && CKXMCABBInitial != 0) {
    b0 = CKXMCABBInitial;
  } else {
    double x, z;
    // Without a warm start, three sites per A are imitated by a 1:1 equilibrium with three times
    // the A. Just its free B is used, as a positive first guess that can be doubled or halved; x
    // and z are discarded.
    CKXMassConservationABC(&x, &b0, &z, 3 * ctota, ctotb, Ka);
  }
  double b;
  CKXImbalanceEvaluations++;
  double f0 = CKXMassImbalanceABBB(b0);
  CKXMCABBExtError = false;
  CKXMCABBcounttrials = 0;
  // A start that already balances B to a millionth of its total is taken as the answer, which
  // saves the whole search when neighbouring points hardly differ.
  if (std::fabs(f0) < 1e-6 * ctotb) {
    b = b0;
  } else {
    // A positive imbalance asks for more free B, so the search doubles; a negative one halves.
    double factor = f0 > 0 ? 2 : 0.5;
    double x = b0, x2 = factor * x;
    double fx = f0;
    CKXImbalanceEvaluations++;
    double fx2 = CKXMassImbalanceABBB(x2);
    // Both ends move together, so the final bracket spans a single factor of 2. From b0 = 1 with a
    // root at 0.3 the trials are 0.5 and 0.25, and the bracket is those two.
    while (fx * fx2 > 0) {
      x = x2, fx = fx2;
      x2 = factor * x2;
      CKXImbalanceEvaluations++;
      fx2 = CKXMassImbalanceABBB(x2);
      if (++CKXMCABBcounttrials > 100) {
        CKXMCABBExtError = true;
        break;
      }
    }
    b = CKXMCABBExtError ? CKXzbrenthiprecABBB(0, ctotb, CKXMCABBPrecision)
                         : CKXzbrenthiprecABBB(x, x2, CKXMCABBPrecision);
  }
  // Evaluated again at the chosen b, because the trials above may have left CKXternfreea at
  // another point.
  double imb = CKXMassImbalanceABBB(b);
  double a = b > 0 ? CKXternfreea : ctota;
  *ca = a, *cb = b;
  *cab = Ka * a * b, *cabb = Ka * Ka2 * a * b * b, *cabbb = Ka * Ka2 * Ka3 * a * b * b * b;
  return std::fabs(imb) < 1e-6 * ctotb;
}

// --- A with two different B sites ------------------------------------------------------------

double CSedKinetix::CKXMassImbalanceAB1B2(double a) {
  if (a <= 0) return -CKXmbatot;
  // AB and BA have the same composition, so the balances need just the sum of their constants; the
  // solver splits the two again afterwards. Apart from that this is the same elimination of B as
  // in CKXMassImbalanceABB.
  double K1 = CKXmbnKABBA, KBAB = CKXmbnKBAB;
  double b = CKXPositiveRoot(2 * a * KBAB, 1 + K1 * a, CKXmbbtot);
  CKXmbfreeb = b;
  return a + K1 * a * b + KBAB * a * b * b - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationAB1B2(double* ca, double* cb, double* cab, double* cba,
                                           double* cbab, double ctota, double ctotb, double KAB,
                                           double KBA, double KBAB) {
  if (ctota == 0 || ctotb == 0) {
    *ca = ctota, *cb = ctotb, *cab = *cba = *cbab = 0;
    return true;
  }
  if (KBAB == 0) {
    // One B at a time: a 1:1 equilibrium with K = KAB + KBA, split AB:BA as KAB:KBA.
    double K = KAB + KBA, c;
    *cbab = 0;
    // Example of the split: with KAB = 3, KBA = 1 and 0.8 of complex, AB gets 0.6 and BA 0.2. When
    // both constants are 0 there is no complex, and the division is skipped.
    bool ok = CKXMassConservationABC(ca, cb, &c, ctota, ctotb, K);
    *cab = K > 0 ? c * KAB / K : 0;
    *cba = K > 0 ? c * KBA / K : 0;
    return ok;
  }
  // KBAB is already the overall constant for A + 2B and goes in as given, unlike the stepwise Ka2
  // of CKXMassConservationABB.
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbnKABBA = KAB + KBA, CKXmbnKBAB = KBAB;
  double a;
  if (CKXbMCABBExtControl)
    a = RunInitialValueSearch(&CSedKinetix::CKXMassImbalanceAB1B2,
                              &CSedKinetix::CKXzbrenthiprecAB1B2, CKXMCABBInitial, 0.01 * ctota,
                              CKXMCABBPrecision, ctota, &CKXMCABBExtError);
  else
    a = CKXzbrenthiprecAB1B2(0, ctota, 1e-12 * ctota);
  double imb = CKXMassImbalanceAB1B2(a);
  // If the search ends at a = 0 the imbalance returned early without setting CKXmbfreeb, so all B
  // counts as free.
  double b = a > 0 ? CKXmbfreeb : ctotb;
  *ca = a, *cb = b, *cab = KAB * a * b, *cba = KBA * a * b, *cbab = KBAB * a * b * b;
  return std::fabs(imb) < 1e-6 * ctota;
}

// --- Self-associating A binding B ----------------------------------------------------------

double CSedKinetix::CKXMassImbalanceAABC2Site(double a) {
  if (a <= 0) return -CKXmbatot;
  double KAA = CKXmbKAAnaa, KAB = CKXmbKABnab, K21 = CKXmbK21naab, K22 = CKXmbK22naabb;
  double a2 = a * a;
  // u collects the terms of the B balance linear in b (free B, AB, AAB), and q the quadratic one
  // (AABB, which holds two B).
  double u = 1 + KAB * a + K21 * a2, q = 2 * K22 * a2;
  double b = CKXPositiveRoot(q, u, CKXmbbtot);
  CKXmbfreeb = b;
  // The weights count A: two each in AA, AAB and AABB. With all constants 1, a = 1 and a B total
  // of 5, 2b² + 3b − 5 = 0 gives b = 1, and A sums to 1 + 2 + 1 + 2 + 2 = 8.
  return a + 2 * KAA * a2 + KAB * a * b + 2 * K21 * a2 * b + 2 * K22 * a2 * b * b - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationAABC2Site(double* ca, double* cb, double* caa, double* cab,
                                               double* caab, double* caabb, double ctota,
                                               double ctotb, double KAA, double KAB, double K21,
                                               double K22) {
  *cab = *caab = *caabb = 0;
  if (ctota == 0) {
    *ca = 0, *caa = 0, *cb = ctotb;
    return true;
  }
  if (ctotb == 0) {
    *cb = 0;
    // Without B just the dimerisation of A is left, which is the n-mer solver with a stoichiometry
    // of 2. The complexes with B were zeroed at the top.
    return CKXMassConservationAAn(ca, caa, ctota, KAA, 2);
  }
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbKAAnaa = KAA, CKXmbKABnab = KAB, CKXmbK21naab = K21,
  CKXmbK22naabb = K22;
  // This model has no warm start: the search covers the full range from 0 to the total at each
  // call.
  double a = CKXzbrenthiprecAABC2Site(0, ctota, 1e-12 * ctota);
  double imb = CKXMassImbalanceAABC2Site(a);
  double b = a > 0 ? CKXmbfreeb : ctotb;
  double a2 = a * a;
  *ca = a, *cb = b, *caa = KAA * a2, *cab = KAB * a * b, *caab = K21 * a2 * b,
  *caabb = K22 * a2 * b * b;
  return std::fabs(imb) < 1e-6 * ctota;
}

// --- Self-association ------------------------------------------------------------------------

double CSedKinetix::CKXMassImbalanceAAn(double a) {
  // The power is computed through a logarithm, so stoichiometries need not be whole numbers, but a
  // must be positive. Values up to the limit count as no free A, which gives the same −total as at
  // 0 and keeps the lower end of the bracket negative.
  if (a <= SMALLCONCLIMITFORLOG) return -CKXmbatot;
  return a + CKXmbstoi * CKXmbKaNIcomplex * std::exp(CKXmbstoi * std::log(a)) - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationAAn(double* ca, double* ccomplex, double ctota, double Ka,
                                         double stoichiometrie) {
  if (ctota == 0) {
    *ca = *ccomplex = 0;
    return true;
  }
  if (Ka == 0) {
    *ca = ctota, *ccomplex = 0;
    return true;
  }
  CKXmbatot = ctota, CKXmbKaNIcomplex = Ka, CKXmbstoi = stoichiometrie;
  // The whole total as free monomer is a sure upper end, since the n-mer then comes on top of it.
  double a = CKXzbrenthiprecAAn(0, ctota, 1e-12 * ctota);
  *ca = a;
  *ccomplex = a > SMALLCONCLIMITFORLOG ? Ka * std::exp(stoichiometrie * std::log(a)) : 0;
  return std::fabs(CKXMassImbalanceAAn(a)) < 1e-6 * ctota;
}

double CSedKinetix::CKXMassImbalanceAmn(double a) {
  if (a <= SMALLCONCLIMITFORLOG) return -CKXmbatot;
  double la = std::log(a);
  // Both constants are overall ones from the monomer. With m = 2, n = 4, KM = 1, KN = 0.5 and a =
  // 1 the sum is 1 + 2·1 + 4·0.5 = 5, the total that balances.
  return a + CKXmbstoichM * CKXmbKM * std::exp(CKXmbstoichM * la) +
         CKXmbstoichN * CKXmbKN * std::exp(CKXmbstoichN * la) - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationAmn(double* c1, double* cm, double* cn, double ctota,
                                         double KM, double KN, int stoichM, int stoichN) {
  if (ctota <= 0) {
    *c1 = *cm = *cn = 0;
    return true;
  }
  // One constant of 0 needs no special case, because its term simply vanishes from the balance.
  if (KM == 0 && KN == 0) {
    *c1 = ctota, *cm = *cn = 0;
    return true;
  }
  CKXmbatot = ctota, CKXmbKM = KM, CKXmbKN = KN, CKXmbstoichM = stoichM, CKXmbstoichN = stoichN;
  double a = CKXzbrenthiprecAmn(0, ctota, 1e-12 * ctota);
  *c1 = a;
  // The 0 is just a placeholder: the two lines below use la under the same condition.
  double la = a > SMALLCONCLIMITFORLOG ? std::log(a) : 0;
  *cm = a > SMALLCONCLIMITFORLOG ? KM * std::exp(stoichM * la) : 0;
  *cn = a > SMALLCONCLIMITFORLOG ? KN * std::exp(stoichN * la) : 0;
  return std::fabs(CKXMassImbalanceAmn(a)) < 1e-6 * ctota;
}

double CSedKinetix::CKXMassImbalanceA124(double a) {
  if (a <= 0) return -CKXmbatot;
  // Whole powers by multiplication need no logarithm, so there is no lower limit on a here other
  // than 0. The square is kept in a member, which makes it scratch space of this object.
  CKXtmpsquare = a * a;
  return a + 2 * CKXmbKa12 * CKXtmpsquare + 4 * CKXmbKa14 * CKXtmpsquare * CKXtmpsquare - CKXmbatot;
}

bool CSedKinetix::CKXMassConservationA124(double* c1, double* c2, double* c4, double ctota,
                                          double Ka12, double Ka14) {
  if (ctota == 0) {
    *c1 = *c2 = *c4 = 0;
    return true;
  }
  if (Ka12 == 0 && Ka14 == 0) {
    *c1 = ctota, *c2 = *c4 = 0;
    return true;
  }
  CKXmbatot = ctota, CKXmbKa12 = Ka12, CKXmbKa14 = Ka14;
  double a = CKXzbrenthiprecA124(0, ctota, 1e-12 * ctota);
  double imb = CKXMassImbalanceA124(a);
  *c1 = a, *c2 = Ka12 * a * a, *c4 = Ka14 * a * a * a * a;
  return std::fabs(imb) < 1e-6 * ctota;
}

// --- A binding B and C ----------------------------------------------------------------------

double CSedKinetix::CKXMassImbalanceTernABC(double a) {
  if (a <= 0) return -CKXmbatot;
  const double Kab = CKXternKab, Kac = CKXternKac, Kabc = CKXternKabc;
  const double Bt = CKXternBtot, Ct = CKXternCtot;
  double b, c;
  // When ABC can take up less than about 1e-4 of B or C, it is left out of their balances, which
  // then separate into one division each. It still counts in the A balance below.
  if (a * Kabc * (Bt + Ct) < 1e-4) {
    b = Bt / (1 + Kab * a);
    c = Ct / (1 + Kac * a);
  } else {
    // C balance with B eliminated: α c² + β c − Ct (1 + Kab a) = 0; then B's own balance.
    double alpha = Kabc * a * (1 + Kac * a);
    double beta = (1 + Kab * a) * (1 + Kac * a) + Kabc * a * (Bt - Ct);
    // With all constants 1, a = 1 and B and C totals of 3, this solves 2c² + 4c − 6 = 0, so c = 1
    // and b = 3 / (1 + 1 + 1) = 1. A then sums to 4.
    c = CKXPositiveRoot(alpha, beta, Ct * (1 + Kab * a));
    b = Bt / (1 + Kab * a + Kabc * a * c);
  }
  CKXternfreeb = b, CKXternfreec = c;
  CKXimbaltern = a + Kab * a * b + Kac * a * c + Kabc * a * b * c - CKXmbatot;
  return CKXimbaltern;
}

bool CSedKinetix::CKXMassConservationTernABC(double* ca, double* cb, double* cc, double* cab,
                                             double* cac, double* cabc, double ctota,
                                             double ctotb, double ctotc, double Kab, double Kac,
                                             double Kabc) {
  *cab = *cac = *cabc = 0;
  if (ctota == 0) {
    *ca = 0, *cb = ctotb, *cc = ctotc;
    return true;
  }
  if (ctotb == 0 && ctotc == 0) {
    *ca = ctota, *cb = *cc = 0;
    return true;
  }
  // A component that hardly binds stays free at its total.
  if (ctotb == 0 || (Kab == 0 && Kabc == 0) || (ctotb * Kab < 1e-6 && ctotb * ctotc * Kabc < 1e-6)) {
    *cb = ctotb;
    return CKXMassConservationABC(ca, cc, cac, ctota, ctotc, Kac);
  }
  // The products are upper bounds on AC/A and ABC/A. The mirror test above comes first, so if both
  // partners hardly bind, B is the one held at its total and C is still solved.
  if (ctotc == 0 || (Kac == 0 && Kabc == 0) || (ctotc * Kac < 1e-6 && ctotb * ctotc * Kabc < 1e-6)) {
    *cc = ctotc;
    return CKXMassConservationABC(ca, cb, cab, ctota, ctotb, Kab);
  }
  CKXmbatot = ctota, CKXternBtot = ctotb, CKXternCtot = ctotc, CKXternKab = Kab,
  CKXternKac = Kac, CKXternKabc = Kabc;
  double a;
  // The first trial is the whole A total, where the imbalance is not negative, so a start of 0 is
  // bracketed at once.
  if (CKXbMCTernABCExtControl)
    a = RunInitialValueSearch(&CSedKinetix::CKXMassImbalanceTernABC,
                              &CSedKinetix::CKXzbrenthiprecTernABC, CKXMCTernABCInitial, ctota,
                              1e-6 * CKXMCABBPrecision, ctota, &CKXMCTernABCExtError);
  else
    a = CKXzbrenthiprecTernABC(0, ctota, 1e-15 * ctota);
  double imb = CKXMassImbalanceTernABC(a);
  double b = CKXternfreeb, c = CKXternfreec;
  // Written as a negation so that a result that is not a number is caught too. The free B and C
  // are replaced as well, because the imbalance does not set them for a ≤ 0.
  if (!(a > 0)) a = 0, b = ctotb, c = ctotc;
  *ca = a, *cb = b, *cc = c, *cab = Kab * a * b, *cac = Kac * a * c, *cabc = Kabc * a * b * c;
  // B and C are checked along with A because the shortcut for weak ABC only approximates their
  // balances. Its error stays under 1e-4 of each, well inside the 0.001 allowed.
  return std::fabs(imb) < 0.001 * ctota &&
         std::fabs(b + *cab + *cabc - ctotb) < 0.001 * ctotb &&
         std::fabs(c + *cac + *cabc - ctotc) < 0.001 * ctotc;
}

// --- Diagnostic files ------------------------------------------------------------------------

// Several runs may fail at once: each file is written whole, one writer at a time.
static std::mutex gCKXDumpLock;

// labels and values are parallel arrays that must both hold n entries in the same order. The text
// is built before the lock is taken, so the lock covers only the writing of the file.
static void WriteDump(const char* name, const char* const* labels, const double* values, int n) {
  std::string text;
  char line[128];
  for (int i = 0; i < n; i++) {
    std::snprintf(line, sizeof line, "%s = %.12e\n", labels[i], values[i]);
    text += line;
  }
  std::lock_guard<std::mutex> hold(gCKXDumpLock);
  plat::WriteFileAtomic(plat::WorkFolder() + name, text);
}

// --- A with two B sites and one C site ---------------------------------------------------------

double CSedKinetix::CKXMassImbalanceTernABBC(double b) {
  if (b <= 0) return -CKXmbbtot;
  const double KAB = CKXternKAB, KBA = CKXternKBA, KBAB = CKXternKBAB, KAC = CKXternKAC,
               KABC = CKXternKABC, KBAC = CKXternKBAC, KBABC = CKXternKBABC;
  const double At = CKXmbatot, Ct = CKXmbctot;
  // For a given free B, g is all A without C per free A, and e·c all A with C per free A. Grouping
  // the species this way leaves two unknowns, a and c, however many B sites are filled.
  double g = 1 + (KAB + KBA) * b + KBAB * b * b;
  double e = KAC + (KABC + KBAC) * b + KBABC * b * b;
  double a, c;
  // Without C, or with no complex that holds it, the quadratic is not needed and A follows from g
  // alone.
  if (Ct == 0) {
    c = 0, a = At / g;
  } else if (e == 0) {
    c = Ct, a = At / g;
  } else {
    // A and C balances: a (g + e c) = At, c (1 + e a) = Ct.
    c = CKXPositiveRoot(e, g + e * (At - Ct), Ct * g);
    a = At / (g + e * c);
  }
  CKXternfreea = a, CKXternfreec = c;
  return b + (KAB + KBA) * a * b + 2 * KBAB * a * b * b + (KABC + KBAC) * a * b * c +
         2 * KBABC * a * b * b * c - CKXmbbtot;
}

bool CSedKinetix::CKXMassConservationTernABBC(double* ca, double* cb, double* cc, double* cab,
                                              double* cba, double* cbab, double* cac,
                                              double* cabc, double* cbac, double* cbabc,
                                              double ctota, double ctotb, double ctotc,
                                              double KAB, double KBA, double KBAB, double KAC,
                                              double KABC, double KBAC, double KBABC) {
  *cab = *cba = *cbab = *cac = *cabc = *cbac = *cbabc = 0;
  if (ctota == 0) {
    *ca = 0, *cb = ctotb, *cc = ctotc;
    return true;
  }
  if (ctotb == 0 && ctotc == 0) {
    *ca = ctota, *cb = *cc = 0;
    return true;
  }
  // B is dropped only if each of its complexes is negligible against free A, judged with the
  // totals as upper bounds. There is no such shortcut for C, since the imbalance handles a C total
  // of 0 itself.
  if (ctotb == 0 || (KAB == 0 && KABC == 0 && KBAC == 0 && KBABC == 0 && KBA == 0 && KBAB == 0) ||
      (ctotb * KAB < 1e-6 && ctotb * KBA < 1e-6 && ctotb * ctotb * KBAB < 1e-6 &&
       ctotb * ctotc * (KABC + KBAC) < 1e-6 && ctotb * ctotb * ctotc * KBABC < 1e-6)) {
    *cb = ctotb;
    return CKXMassConservationABC(ca, cc, cac, ctota, ctotc, KAC);
  }
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbctot = ctotc;
  CKXternKAB = KAB, CKXternKBA = KBA, CKXternKBAB = KBAB, CKXternKAC = KAC, CKXternKABC = KABC,
  CKXternKBAC = KBAC, CKXternKBABC = KBABC;
  double b;
  // The search runs over the free B, so both the start value and the bracket refer to B. The
  // tolerance and the error flag are shared with the other ternary solvers.
  if (CKXbMCTernABCExtControl)
    b = RunInitialValueSearch(&CSedKinetix::CKXMassImbalanceTernABBC,
                              &CSedKinetix::CKXzbrenthiprecTernABBC, CKXMCTernABBCInitial, ctotb,
                              1e-6 * CKXMCABBPrecision, ctotb, &CKXMCTernABCExtError);
  else
    b = CKXzbrenthiprecTernABBC(0, ctotb, 1e-15 * ctotb);
  double imb = CKXMassImbalanceTernABBC(b);
  double a = CKXternfreea, c = CKXternfreec;
  if (!(b > 0)) b = 0, a = ctota, c = ctotc;
  *ca = a, *cb = b, *cc = c;
  *cab = KAB * a * b, *cba = KBA * a * b, *cbab = KBAB * a * b * b, *cac = KAC * a * c,
  *cabc = KABC * a * b * c, *cbac = KBAC * a * b * c, *cbabc = KBABC * a * b * b * c;
  // imb covers B; the sums for A and C are formed from the finished species, each with its own
  // weight of one per complex.
  bool ok = std::fabs(imb) <= 0.001 * ctotb &&
            std::fabs(a + *cab + *cba + *cbab + *cac + *cabc + *cbac + *cbabc - ctota) <=
                0.001 * ctota &&
            std::fabs(c + *cac + *cabc + *cbac + *cbabc - ctotc) <= 0.001 * ctotc;
  if (!ok) {
    static const char* const labels[] = {"Atot", "Btot", "Ctot", "Kab", "Kba", "Kbab", "Kac",
                                         "Kabc", "Kbac", "Kbabc", "testfreea", "testfreeb",
                                         "testfreec"};
    // The order has to follow labels, and the count passed to WriteDump has to match both. The
    // file records the inputs with the estimate that failed, and the caller still gets false.
    double values[] = {ctota, ctotb, ctotc, KAB, KBA, KBAB, KAC, KABC, KBAC, KBABC, a, b, c};
    WriteDump("ternabbc.dat", labels, values, 13);
  }
  return ok;
}

// --- A with two B sites, B with a C site -------------------------------------------------------

double CSedKinetix::CKXSecondMassImbalanceTernABBCC(double b) {
  if (b <= 0) return -CKXmbbtot;
  // The free C is fixed during this search and enters through three sums: E for complexes with one
  // B on A, F for those with two, and G for B outside A, free or bound to C.
  double E = CKXternABBCC_E, F = CKXternABBCC_F, G = CKXternABBCC_G;
  double den = 1 + E * b + F * b * b;
  return (E * b + 2 * F * b * b) * CKXmbatot / den + G * b - CKXmbbtot;
}

double CSedKinetix::CKXMassImbalanceTernABBCC(double c) {
  if (c <= 0) return -CKXmbctot;
  const double At = CKXmbatot, Bt = CKXmbbtot;
  // E, F and G must be set before the inner search, whose imbalance reads them. In F the last term
  // has c² because that complex carries two C.
  CKXternABBCC_E = (CKXternKAB + CKXternKBA) + (CKXternKABC + CKXternKBAC) * c;
  CKXternABBCC_F = CKXternKBAB + (CKXternKBABC + CKXternKCBAB) * c + CKXternKCBABC * c * c;
  CKXternABBCC_G = 1 + CKXternKBC * c;
  double a, b;
  if (At == 0) {
    a = 0, b = Bt / (1 + CKXternKBC * c);
  } else if (Bt == 0) {
    b = 0, a = At;
  } else {
    // Each trial value of the free C costs a complete search for the free B. The tolerance scales
    // with the B total, so traces of B are resolved like large amounts.
    b = CKXzbrenthiprecSecondTernABBCC(0, Bt, Bt * CKXZBRENTABBCPrec);
    a = At / (1 + CKXternABBCC_E * b + CKXternABBCC_F * b * b);
  }
  CKXternfreea = a, CKXternfreeb = b;
  return c + CKXternKBC * b * c + (CKXternKABC + CKXternKBAC) * a * b * c +
         (CKXternKBABC + CKXternKCBAB) * a * b * b * c + 2 * CKXternKCBABC * a * b * b * c * c -
         CKXmbctot;
}

bool CSedKinetix::CKXMassConservationTernABBCC(
    double* ca, double* cb, double* cc, double* cab, double* cba, double* cbab, double* cbc,
    double* cabc, double* cbac, double* cbabc, double* ccbab, double* ccbabc, double ctota,
    double ctotb, double ctotc, double KAB, double KBA, double KBAB, double KBC, double KABC,
    double KBAC, double KBABC, double KCBAB, double KCBABC) {
  *cab = *cba = *cbab = *cbc = *cabc = *cbac = *cbabc = *ccbab = *ccbabc = 0;
  if (ctota == 0) {
    *ca = 0;
    // Without A just B and C can still pair, a plain 1:1 equilibrium.
    return CKXMassConservationABC(cb, cc, cbc, ctotb, ctotc, KBC);
  }
  if (ctotb == 0) {
    *ca = ctota, *cb = 0, *cc = ctotc;
    return true;
  }
  if (ctotc == 0 ||
      (KBC == 0 && KABC == 0 && KBAC == 0 && KBABC == 0 && KCBAB == 0 && KCBABC == 0)) {
    // C takes no part: it stays free at its total.
    double dac, dabc, dbac, dbabc, dc;
    // The C total and all constants of C are passed as 0, which reduces the solver to A and B; the
    // five locals just receive outputs that are not needed.
    bool ok = CKXMassConservationTernABBC(ca, cb, &dc, cab, cba, cbab, &dac, &dabc, &dbac, &dbabc,
                                          ctota, ctotb, 0, KAB, KBA, KBAB, 0, 0, 0, 0);
    *cc = ctotc;
    return ok;
  }
  CKXmbatot = ctota, CKXmbbtot = ctotb, CKXmbctot = ctotc;
  CKXternKAB = KAB, CKXternKBA = KBA, CKXternKBAB = KBAB, CKXternKBC = KBC, CKXternKABC = KABC,
  CKXternKBAC = KBAC, CKXternKBABC = KBABC, CKXternKCBAB = KCBAB, CKXternKCBABC = KCBABC;
  double c;
  if (CKXbMCTernABCExtControl)
    c = RunInitialValueSearch(&CSedKinetix::CKXMassImbalanceTernABBCC,
                              &CSedKinetix::CKXzbrenthiprecTernABBCC, CKXMCTernABBCCInitial,
                              ctotc, 1e-6 * CKXMCABBPrecision, ctotc, &CKXMCTernABCExtError);
  else
    c = CKXzbrenthiprecTernABBCC(0, ctotc, ctotc * CKXZBRENTABBCPrec);
  // This also repeats the inner search at the final c, so that the free A and B read next belong
  // to it.
  double imb = CKXMassImbalanceTernABBCC(c);
  double a = CKXternfreea, b = CKXternfreeb;
  if (!(c > 0)) c = 0;
  *ca = a, *cb = b, *cc = c;
  double ab2 = a * b * b;
  *cab = KAB * a * b, *cba = KBA * a * b, *cbab = KBAB * ab2, *cbc = KBC * b * c,
  *cabc = KABC * a * b * c, *cbac = KBAC * a * b * c, *cbabc = KBABC * ab2 * c,
  *ccbab = KCBAB * ab2 * c, *ccbabc = KCBABC * ab2 * c * c;
  // C is tested through the imbalance, A and B through their species sums. In the B sum the four
  // complexes with two B on A count twice, and BC is included although it holds no A.
  bool ok = std::fabs(imb) <= 0.001 * ctotc &&
            std::fabs(a + *cab + *cba + *cbab + *cabc + *cbac + *cbabc + *ccbab + *ccbabc -
                      ctota) <= 0.001 * ctota &&
            std::fabs(b + *cbc + *cab + *cba + 2 * *cbab + *cabc + *cbac + 2 * *cbabc +
                      2 * *ccbab + 2 * *ccbabc - ctotb) <= 0.001 * ctotb;
  if (!ok) {
    static const char* const labels[] = {"Atot",  "Btot",  "Ctot",   "Kab",       "Kba",
                                         "Kbab",  "Kbc",   "Kabc",   "Kbac",      "Kbabc",
                                         "Kcbab", "Kcbabc", "testfreea", "testfreeb", "testfreec"};
    double values[] = {ctota, ctotb, ctotc, KAB,    KBA,    KBAB, KBC, KABC,
                       KBAC,  KBABC, KCBAB, KCBABC, a,      b,    c};
    WriteDump("ternabbcc.dat", labels, values, 15);
  }
  return ok;
}
