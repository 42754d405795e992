// Triple complex A + B + C <-> AB, AC, ABC and its competition form (no ABC).
// Free A is searched; b and c follow from the B and C balances in closed form.
#include <cmath>

#include "models/massaction.h"
#include "models/ternary.h"
#include "models/ternary_common.h"

using terncommon::Cell;

namespace {

// Solve context of the current search (per thread).
struct TernABCContext {
  double mbatot, mbbtot, mbctot;
  double Na, Nb, Nc;
  double KabNab, KacNac, KabcNabc;
  double ternabctest;  // (Btot + Ctot)·Kabc·N_ABC
  double ternfreeb, ternfreec;
};
thread_local TernABCContext ctx;

// b and c at free A = a: from the B balance b = Btot/(β + γc) and the C balance, which then
// reads αγc² − uc − Ctot·β = 0 with α = N_C + Kac·N_AC·a, β = N_B + Kab·N_AB·a, γ = Kabc·N_ABC·a,
// u = −(αβ + γ(Btot − Ctot)). The positive root is taken in the form that does not cancel.
void FreeBC(double a, double* b, double* c) {
  const double alpha = ctx.Nc + ctx.KacNac * a, beta = ctx.Nb + ctx.KabNab * a;
  const double gamma = ctx.KabcNabc * a;
  if (a * ctx.ternabctest == 0) {
    *b = ctx.mbbtot / beta;
    *c = ctx.mbctot / alpha;
    return;
  }
  const double u = -(alpha * beta + gamma * (ctx.mbbtot - ctx.mbctot));
  const double root = std::sqrt(u * u + 4 * alpha * beta * gamma * ctx.mbctot);
  *c = u > 0 ? (u + root) / (2 * alpha * gamma) : 2 * ctx.mbctot * beta / (root - u);
  if (!std::isfinite(*c)) *c = 0;
  *b = ctx.mbbtot / (beta + gamma * *c);
}

// Component X (partner of A through Kpair, and of A and O through Kabc) takes no part when at
// most a millionth of X, of A and of O can be bound through X, whichever of them is in excess.
bool NoPart(double Kpair, double Kabc, double atot, double xtot, double otot) {
  const double share_x = Kpair * atot + Kabc * atot * otot;
  const double share_a = Kpair * xtot + Kabc * xtot * otot;
  const double share_o = Kabc * atot * xtot;
  return share_x < 1e-6 && share_a < 1e-6 && share_o < 1e-6;
}

}  // namespace

double MassImbalanceTernABC(double a) {
  if (a <= 0) return -ctx.mbatot;
  double b, c;
  FreeBC(a, &b, &c);
  ctx.ternfreeb = b;
  ctx.ternfreec = c;
  return a * ctx.Na + ctx.KabNab * a * b + ctx.KacNac * a * c + ctx.KabcNabc * a * b * c -
         ctx.mbatot;
}

bool MassConservationTernABC(CENTERPIECETYPE cp, double* ca, double* cb, double* cc, double* cab,
                             double* cac, double* cabc, double* na, double* nb, double* nc,
                             double* nab, double* nac, double* nabc, double ctota, double ctotb,
                             double ctotc, double Kab, double Kac, double Kabc, double eqsigma,
                             double buoyMa, double buoyMb, double buoyMc, double buoyMab,
                             double buoyMac, double buoyMabc, double refradius, double meniscus,
                             double bottom) {
  // Large constants: solve in units concrenormfact times smaller (M -> mM), where the constants
  // are smaller by that factor (squared for the triple).
  if (Kab > concrenormthreshold || Kac > concrenormthreshold ||
      Kabc > concrenormthreshold * concrenormthreshold) {
    const double f = concrenormfact;
    double la, lb, lc, lab, lac, labc;
    const bool ok = MassConservationTernABC(
        cp, &la, &lb, &lc, &lab, &lac, &labc, na, nb, nc, nab, nac, nabc, ctota * f, ctotb * f,
        ctotc * f, Kab / f, Kac / f, Kabc / (f * f), eqsigma, buoyMa, buoyMb, buoyMc, buoyMab,
        buoyMac, buoyMabc, refradius, meniscus, bottom);
    *ca = la / f;
    *cb = lb / f;
    *cc = lc / f;
    *cab = lab / f;
    *cac = lac / f;
    *cabc = labc / f;
    return ok;
  }
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = cell.N(buoyMab), Nac = *nac = cell.N(buoyMac);
  const double Nabc = *nabc = cell.N(buoyMabc);

  if (ctota == 0) {
    *ca = 0;
    *cb = ctotb / Nb;
    *cc = ctotc / Nc;
    *cab = *cac = *cabc = 0;
    return true;
  }
  if (ctotb == 0 && ctotc == 0) {
    *ca = ctota / Na;
    *cb = *cc = *cab = *cac = *cabc = 0;
    return true;
  }
  if (ctotb == 0 || (Kab == 0 && Kabc == 0) || NoPart(Kab, Kabc, ctota, ctotb, ctotc)) {
    *cb = ctotb / Nb;
    *cab = *cabc = 0;
    return MassConservationABC(cp, ca, cc, cac, na, nc, nac, ctota, ctotc, Kac, eqsigma, buoyMa,
                               buoyMc, refradius, meniscus, bottom);
  }
  if (ctotc == 0 || (Kac == 0 && Kabc == 0) || NoPart(Kac, Kabc, ctota, ctotc, ctotb)) {
    *cc = ctotc / Nc;
    *cac = *cabc = 0;
    return MassConservationABC(cp, ca, cb, cab, na, nb, nab, ctota, ctotb, Kab, eqsigma, buoyMa,
                               buoyMb, refradius, meniscus, bottom);
  }

  ctx = TernABCContext{ctota, ctotb, ctotc, Na, Nb, Nc, Kab * Nab, Kac * Nac, Kabc * Nabc,
                       (ctotb + ctotc) * Kabc * Nabc, 0, 0};
  const double a =
      terncommon::OuterSearch(MassImbalanceTernABC, ctota / Na, 1e-15 * ctota, MCTernABCInitial);
  const double imbalance = MassImbalanceTernABC(a);
  const double b = ctx.ternfreeb, c = ctx.ternfreec;
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = Kab * a * b;
  *cac = Kac * a * c;
  *cabc = Kabc * a * b * c;
  const double massb = Nb * b + Nab * *cab + Nabc * *cabc;
  const double massc = Nc * c + Nac * *cac + Nabc * *cabc;
  return terncommon::MassOK(imbalance + ctota, ctota) && terncommon::MassOK(massb, ctotb) &&
         terncommon::MassOK(massc, ctotc);
}

bool MassConservationTernABCcomp(CENTERPIECETYPE cp, double* ca, double* cb, double* cc,
                                 double* cab, double* cac, double* na, double* nb, double* nc,
                                 double* nab, double* nac, double ctota, double ctotb,
                                 double ctotc, double KAB, double KAC, double eqsigma,
                                 double buoyMa, double buoyMb, double buoyMc, double buoyMab,
                                 double buoyMac, double refradius, double meniscus,
                                 double bottom) {
  double cabc, nabc;
  return MassConservationTernABC(cp, ca, cb, cc, cab, cac, &cabc, na, nb, nc, nab, nac, &nabc,
                                 ctota, ctotb, ctotc, KAB, KAC, 0, eqsigma, buoyMa, buoyMb,
                                 buoyMc, buoyMab, buoyMac, 0, refradius, meniscus, bottom);
}
