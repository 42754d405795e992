// A with two sites for B, and C binding B whether free or bound: AB, BA, BAB, BC, ABC, BAC,
// BABC, CBAB, CBABC. Free C is searched; at each trial C an inner search finds free B, and a
// follows from the A balance in closed form.
#include <cmath>

#include "models/massaction.h"
#include "models/ternary.h"
#include "models/ternary_common.h"

using terncommon::Cell;

namespace {

// Solves the three mass balances with one search nested in another. MassConservationTernABBCC
// hands cases with a missing or non-binding component to simpler solvers or answers them directly;
// otherwise it loads ctx and searches on MassImbalanceTernABBCC. That function folds the trial c
// into E, F and G before the inner search calls SecondMassImbalanceTernABBCC, which is meaningful
// only for the c last folded in. The a and b left in ctx belong to the latest outer evaluation,
// and the final check recovers all three totals.
struct TernABBCCContext {
  double mbatot, mbbtot, mbctot;
  double Na, Nb, Nc;
  // Coefficients of the balances: D is free A, E the A species with one B, F those with two, G the
  // species without A. The digit is the power of free C, so F2 belongs to CBABC.
  double D0, E0, E1, F0, F1, F2, G0, G1;
  double E, F, G;  // the sums at the current outer trial of free C
  double ternfreea, ternfreeb;
};
thread_local TernABBCCContext ctx;

}  // namespace

// B balance at fixed c. Each A species holds one A, so a is a plain quotient, while F counts twice
// for its two B. With D0 = E = F = G = 1, Atot = 1 and b = 1, a = 1/3 and the B found is 1/3·3 + 1
// = 2, the root for Btot = 2.
double SecondMassImbalanceTernABBCC(double b) {
  if (b <= 0) return -ctx.mbbtot;
  const double a = ctx.mbatot / (ctx.D0 + ctx.E * b + ctx.F * b * b);
  return a * (ctx.E * b + 2 * ctx.F * b * b) + ctx.G * b - ctx.mbbtot;
}

double MassImbalanceTernABBCC(double c) {
  if (c <= 0) return -ctx.mbctot;
  // These must be set before the inner search, which reads them through ctx and never sees c
  // itself.
  ctx.E = ctx.E0 + ctx.E1 * c;
  ctx.F = ctx.F0 + ctx.F1 * c + ctx.F2 * c * c;
  ctx.G = ctx.G0 + ctx.G1 * c;
  const double b = terncommon::InnerSearch(SecondMassImbalanceTernABBCC, ctx.mbbtot / ctx.Nb,
                                           ZBRENTABBCPrec * ctx.mbbtot);
  const double a = ctx.mbatot / (ctx.D0 + ctx.E * b + ctx.F * b * b);
  ctx.ternfreea = a;
  ctx.ternfreeb = b;
  // CBABC carries two C, hence the factor 2 and the squared c; BABC and CBAB carry one each and
  // share F1.
  return c * ctx.Nc + ctx.G1 * b * c + ctx.E1 * a * b * c + ctx.F1 * a * b * b * c +
         2 * ctx.F2 * a * b * b * c * c - ctx.mbctot;
}

bool MassConservationTernABBCC(
    CENTERPIECETYPE cp, double* ca, double* cb, double* cc, double* cab, double* cba,
    double* cbab, double* cbc, double* cabc, double* cbac, double* cbabc, double* ccbab,
    double* ccbabc, double* na, double* nb, double* nc, double* nab, double* nba, double* nbab,
    double* nbc, double* nabc, double* nbac, double* nbabc, double* ncbab, double* ncbabc,
    double ctota, double ctotb, double ctotc, double KAB, double KBA, double KBAB, double KBC,
    double KABC, double KBAC, double KBABC, double KCBAB, double KCBABC, double eqsigma,
    double buoyMa, double buoyMb, double buoyMc, double buoyMab, double buoyMba,
    double buoyMbab, double buoyMbc, double buoyMabc, double buoyMbac, double buoyMbabc,
    double buoyMcbab, double buoyMcbabc, double refradius, double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = cell.N(buoyMab), Nba = *nba = cell.N(buoyMba);
  const double Nbab = *nbab = cell.N(buoyMbab), Nbc = *nbc = cell.N(buoyMbc);
  const double Nabc = *nabc = cell.N(buoyMabc), Nbac = *nbac = cell.N(buoyMbac);
  const double Nbabc = *nbabc = cell.N(buoyMbabc), Ncbab = *ncbab = cell.N(buoyMcbab);
  const double Ncbabc = *ncbabc = cell.N(buoyMcbabc);
  // BC is not included, as it can form without A; each path that uses this handles BC itself.
  auto zeroCComplexes = [&] { *cabc = *cbac = *cbabc = *ccbab = *ccbabc = 0; };

  // A is written as wholly free, leaving B + C <-> BC to the two-component solver, which also
  // fills cbc.
  if (ctota == 0 || (KAB == 0 && KBA == 0 && KBAB == 0)) {
    *ca = ctota / Na;
    *cab = *cba = *cbab = 0;
    zeroCComplexes();
    return MassConservationABC(cp, cb, cc, cbc, nb, nc, nbc, ctotb, ctotc, KBC, eqsigma, buoyMb,
                               buoyMc, refradius, meniscus, bottom);
  }
  if (ctotb == 0) {
    *ca = ctota / Na;
    *cb = 0;
    *cc = ctotc / Nc;
    *cab = *cba = *cbab = *cbc = 0;
    zeroCComplexes();
    return true;
  }
  if (ctotc == 0 || (KBC == 0 && KABC == 0 && KBAC == 0 && KBABC == 0 && KCBAB == 0 &&
                     KCBABC == 0)) {
    zeroCComplexes();
    // The A + B part is solved with C's total and KAC at zero. The AC slot is lent to BC, so nbc
    // still gets the factor for buoyMbc. Free C comes back as 0 and must be rewritten afterwards,
    // since ctotc may be nonzero when only the constants vanish.
    const bool ok = MassConservationTernABBC(
        cp, ca, cb, cc, cab, cba, cbab, cbc, cabc, cbac, cbabc, na, nb, nc, nab, nba, nbab, nbc,
        nabc, nbac, nbabc, ctota, ctotb, 0, KAB, KBA, KBAB, 0, KABC, KBAC, KBABC, eqsigma, buoyMa,
        buoyMb, buoyMc, buoyMab, buoyMba, buoyMbab, buoyMbc, buoyMabc, buoyMbac, buoyMbabc,
        refradius, meniscus, bottom);
    *cc = ctotc / Nc;
    *cbc = *cabc = *cbac = *cbabc = 0;
    return ok;
  }

  ctx = TernABBCCContext{};
  ctx.mbatot = ctota;
  ctx.mbbtot = ctotb;
  ctx.mbctot = ctotc;
  ctx.Na = Na;
  ctx.Nb = Nb;
  ctx.Nc = Nc;
  ctx.D0 = Na;
  ctx.E0 = KAB * Nab + KBA * Nba;
  ctx.E1 = KABC * Nabc + KBAC * Nbac;
  ctx.F0 = KBAB * Nbab;
  ctx.F1 = KBABC * Nbabc + KCBAB * Ncbab;
  ctx.F2 = KCBABC * Ncbabc;
  ctx.G0 = Nb;
  ctx.G1 = KBC * Nbc;

  const double c = terncommon::OuterSearch(MassImbalanceTernABBCC, ctotc / Nc,
                                           ZBRENTABBCPrec * ctotc, MCTernABBCCInitial);
  // Evaluated again at the accepted c, so that the a and b read next match it.
  const double imbalance = MassImbalanceTernABBCC(c);
  const double a = ctx.ternfreea, b = ctx.ternfreeb;
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = KAB * a * b;
  *cba = KBA * a * b;
  *cbab = KBAB * a * b * b;
  *cbc = KBC * b * c;
  *cabc = KABC * a * b * c;
  *cbac = KBAC * a * b * c;
  *cbabc = KBABC * a * b * b * c;
  *ccbab = KCBAB * a * b * b * c;
  *ccbabc = KCBABC * a * b * b * c * c;
  // The A and B totals are rebuilt from the outputs, with two B in BAB, BABC, CBAB and CBABC; the
  // C total comes from the imbalance.
  const double massa = Na * a + Nab * *cab + Nba * *cba + Nbab * *cbab + Nabc * *cabc +
                       Nbac * *cbac + Nbabc * *cbabc + Ncbab * *ccbab + Ncbabc * *ccbabc;
  const double massb = Nb * b + Nab * *cab + Nba * *cba + 2 * Nbab * *cbab + Nbc * *cbc +
                       Nabc * *cabc + Nbac * *cbac + 2 * Nbabc * *cbabc + 2 * Ncbab * *ccbab +
                       2 * Ncbabc * *ccbabc;
  if (terncommon::MassOK(imbalance + ctotc, ctotc) && terncommon::MassOK(massa, ctota) &&
      terncommon::MassOK(massb, ctotb))
    return true;
  terncommon::WriteDumpFile("ternabbcc.dat", ctota, ctotb, ctotc,
                            {{"Kab", KAB},
                             {"Kba", KBA},
                             {"Kbab", KBAB},
                             {"Kbc", KBC},
                             {"Kabc", KABC},
                             {"Kbac", KBAC},
                             {"Kbabc", KBABC},
                             {"Kcbab", KCBAB},
                             {"Kcbabc", KCBABC}},
                            a, b, c);
  return false;
}
