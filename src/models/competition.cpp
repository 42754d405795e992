// Two-site competition models. In the first two, A and C each carry two sites for B and compete
// for it (microscopic constants per site, or stepwise macroscopic constants); free B is searched
// and a, c follow in closed form. In the third, B and C compete for the two sites of A; free B
// is searched and, at each trial B, an inner search finds free C.
#include <cmath>

#include "models/massaction.h"
#include "models/ternary.h"
#include "models/ternary_common.h"

using terncommon::Cell;

namespace {

// Carries the problem to the imbalance function, which the search calls with nothing but a trial
// free B. The K...terms fields are binding constants already multiplied by the N factors of their
// species, so a term times free concentrations is directly an amount in the balance. ternfreea and
// ternfreec go the other way and return the free A and C of the last positive trial.
struct TwoSiteCompContext {
  double mbatot, mbbtot, mbctot;
  double Na, Nb, Nc;
  double Kabterms, Kabbterms, Kcbterms, Kcbbterms;
  double ternfreea, ternfreec;
};
// One copy per thread keeps searches on different threads apart. It must be filled before a search
// starts.
thread_local TwoSiteCompContext ctx;

// Same arrangement for the third model, except that ternfreeb is an input of the inner search: the
// outer function stores its trial there.
struct TwoSiteComp2Context {
  double mbatot, mbbtot, mbctot;
  double Na, Nb, Nc;
  double Kabterms, Kabbterms, Kacterms, Kaccterms, Kabcterms;
  double ternfreea, ternfreeb, ternfreec;
};
thread_local TwoSiteComp2Context ctx2;

// Binding polynomial of A in the competition of B and C for its two sites.
double PolyA(double b, double c) {
  // Total A is free A times this sum. With Na = 1, Kabterms 2, Kacterms 3, Kabcterms 4 and the
  // squared terms 0, b = c = 1 gives 10, so a = mbatot / 10.
  return ctx2.Na + ctx2.Kabterms * b + ctx2.Kabbterms * b * b + ctx2.Kacterms * c +
         ctx2.Kaccterms * c * c + ctx2.Kabcterms * b * c;
}

// Common search and result of the two models of A and C competing for B. Returns the B
// imbalance at the root; a, b, c in the outputs.
double SolveTwoSiteComp(double (*f)(double), double* a, double* b, double* c) {
  *b = terncommon::OuterSearch(f, ctx.mbbtot / ctx.Nb, ZBRENTABBCPrec * ctx.mbbtot,
                               MCTernABC2SiteInitial);
  // The last trial of the search need not be the value it returns, so one more call at the root
  // makes ternfreea and ternfreec belong to *b.
  const double imbalance = f(*b);
  *a = ctx.ternfreea;
  *c = ctx.ternfreec;
  return imbalance;
}

}  // namespace

// Free plus bound B minus the total: negative means the trial is too low, positive too high. With
// N factors of 1, Kabterms 2, Kabbterms 1, mbatot 4 and no C, b = 1 gives a = 4 / (1 + 2 + 1) = 1
// and B = 1 + (2 + 2) = 5, which balances a total of 5.
double MassImbalanceTernABC2Sitecomp(double b) {
  // Without free B nothing is bound, so the whole total is lacking. ternfreea and ternfreec keep
  // their earlier values here.
  if (b <= 0) return -ctx.mbbtot;
  // At fixed b the conservation of A is linear in a, so one division solves it; C follows
  // likewise, independently of A.
  const double a = ctx.mbatot / (ctx.Na + ctx.Kabterms * b + ctx.Kabbterms * b * b);
  const double c = ctx.mbctot / (ctx.Nc + ctx.Kcbterms * b + ctx.Kcbbterms * b * b);
  ctx.ternfreea = a;
  ctx.ternfreec = c;
  return b * ctx.Nb + a * (ctx.Kabterms * b + 2 * ctx.Kabbterms * b * b) +
         c * (ctx.Kcbterms * b + 2 * ctx.Kcbbterms * b * b) - ctx.mbbtot;
}

// Stepwise constants change only how the coefficients in ctx are built, so the balance is shared.
double MassImbalanceTernABC2SitecompMACRO(double b) { return MassImbalanceTernABC2Sitecomp(b); }

bool MassConservationTernABC2Sitecomp(CENTERPIECETYPE cp, double* ca, double* cb, double* cc,
                                      double* cab, double* cba, double* cbab, double* ccb,
                                      double* cbc, double* cbcb, double* na, double* nb,
                                      double* nc, double* nab, double* nba, double* nbab,
                                      double* ncb, double* nbc, double* nbcb, double ctota,
                                      double ctotb, double ctotc, double KAB, double KBA,
                                      double KBAB, double KCB, double KBC, double KBCB,
                                      double eqsigma, double buoyMa, double buoyMb, double buoyMc,
                                      double refradius, double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  // The N factors are outputs as well and are written before the special cases can return.
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = *nba = cell.N(buoyMa + buoyMb);
  const double Nbab = *nbab = cell.N(buoyMa + 2 * buoyMb);
  const double Ncb = *ncb = *nbc = cell.N(buoyMc + buoyMb);
  const double Nbcb = *nbcb = cell.N(buoyMc + 2 * buoyMb);

  // If A is absent or cannot bind, B and C form an ordinary two-site problem.
  if (ctota == 0 || (KAB == 0 && KBA == 0 && KBAB == 0)) {
    *ca = ctota / Na;
    *cab = *cba = *cbab = 0;
    // C goes into the position of the molecule with two sites, so its constants, N factors and
    // buoyant mass must move there together.
    return MassConservationABBIndep(cp, cc, cb, ccb, cbc, cbcb, nc, nb, ncb, nbc, nbcb, ctotc,
                                    ctotb, KCB, KBC, KBCB, eqsigma, buoyMc, buoyMb, refradius,
                                    meniscus, bottom);
  }
  // Start value and tolerance of the search are both proportional to ctotb and would be 0 here.
  if (ctotb == 0) {
    *ca = ctota / Na;
    *cb = 0;
    *cc = ctotc / Nc;
    *cab = *cba = *cbab = *ccb = *cbc = *cbcb = 0;
    return true;
  }
  if (ctotc == 0 || (KCB == 0 && KBC == 0 && KBCB == 0)) {
    *cc = ctotc / Nc;
    *ccb = *cbc = *cbcb = 0;
    return MassConservationABBIndep(cp, ca, cb, cab, cba, cbab, na, nb, nab, nba, nbab, ctota,
                                    ctotb, KAB, KBA, KBAB, eqsigma, buoyMa, buoyMb, refradius,
                                    meniscus, bottom);
  }

  // The balance needs only the sum of the two singly bound forms: KAB = 2, KBA = 3 and Nab = 1
  // give 5. They are separated after the search through their own constants.
  ctx = TwoSiteCompContext{ctota,      ctotb,     ctotc, Na, Nb, Nc, KAB * Nab + KBA * Nab,
                           KBAB * Nbab, KCB * Ncb + KBC * Ncb, KBCB * Nbcb, 0, 0};
  double a, b, c;
  const double imbalance = SolveTwoSiteComp(MassImbalanceTernABC2Sitecomp, &a, &b, &c);
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = KAB * a * b;
  *cba = KBA * a * b;
  *cbab = KBAB * a * b * b;
  *ccb = KCB * b * c;
  *cbc = KBC * b * c;
  *cbcb = KBCB * b * b * c;
  // A occurs once in each of its species, so there is no factor 2, even for the one with two B.
  const double massa = Na * a + Nab * (*cab + *cba) + Nbab * *cbab;
  const double massc = Nc * c + Ncb * (*ccb + *cbc) + Nbcb * *cbcb;
  // The imbalance has the total subtracted, so adding ctotb restores the calculated B: 0.01 at a
  // total of 10 is tested as 10.01 against 10.
  if (terncommon::MassOK(imbalance + ctotb, ctotb) && terncommon::MassOK(massa, ctota) &&
      terncommon::MassOK(massc, ctotc))
    return true;
  terncommon::WriteDumpFile("ternabb2sitecomp.dat", ctota, ctotb, ctotc,
                            {{"Kab", KAB},
                             {"Kba", KBA},
                             {"Kbab", KBAB},
                             {"Kcb", KCB},
                             {"Kbc", KBC},
                             {"Kbcb", KBCB}},
                            a, b, c);
  // The outputs keep the rejected solution, so callers must look at the return value.
  return false;
}

bool MassConservationTernABC2SitecompMACRO(CENTERPIECETYPE cp, double* ca, double* cb,
                                           double* cc, double* cab, double* cbab, double* ccb,
                                           double* cbcb, double* na, double* nb, double* nc,
                                           double* nab, double* nbab, double* ncb, double* nbcb,
                                           double ctota, double ctotb, double ctotc, double KAB1,
                                           double KAB2, double KCB1, double KCB2, double eqsigma,
                                           double buoyMa, double buoyMb, double buoyMc,
                                           double refradius, double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = cell.N(buoyMa + buoyMb);
  const double Nbab = *nbab = cell.N(buoyMa + 2 * buoyMb);
  const double Ncb = *ncb = cell.N(buoyMc + buoyMb);
  const double Nbcb = *nbcb = cell.N(buoyMc + 2 * buoyMb);

  if (ctota == 0 || (KAB1 == 0 && KAB2 == 0)) {
    *ca = ctota / Na;
    *cab = *cbab = 0;
    return MassConservationABB(cp, cc, cb, ccb, cbcb, nc, nb, ncb, nbcb, ctotc, ctotb, KCB1,
                               KCB2, eqsigma, buoyMc, buoyMb, refradius, meniscus, bottom);
  }
  if (ctotb == 0) {
    *ca = ctota / Na;
    *cb = 0;
    *cc = ctotc / Nc;
    *cab = *cbab = *ccb = *cbcb = 0;
    return true;
  }
  if (ctotc == 0 || (KCB1 == 0 && KCB2 == 0)) {
    *cc = ctotc / Nc;
    *ccb = *cbcb = 0;
    return MassConservationABB(cp, ca, cb, cab, cbab, na, nb, nab, nbab, ctota, ctotb, KAB1, KAB2,
                               eqsigma, buoyMa, buoyMb, refradius, meniscus, bottom);
  }

  // The second step acts on the singly bound species, so its coefficient takes the product: KAB1 =
  // 4 and KAB2 = 0.5 give 2 before the N factor. Results agree with the microscopic form when KAB1
  // = KAB + KBA and KAB1 * KAB2 = KBAB, and likewise for C.
  ctx = TwoSiteCompContext{ctota, ctotb, ctotc, Na, Nb, Nc, KAB1 * Nab, KAB1 * KAB2 * Nbab,
                           KCB1 * Ncb, KCB1 * KCB2 * Nbcb, 0, 0};
  double a, b, c;
  const double imbalance = SolveTwoSiteComp(MassImbalanceTernABC2SitecompMACRO, &a, &b, &c);
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = KAB1 * a * b;
  *cbab = KAB1 * KAB2 * a * b * b;
  *ccb = KCB1 * b * c;
  *cbcb = KCB1 * KCB2 * b * b * c;
  const double massa = Na * a + Nab * *cab + Nbab * *cbab;
  const double massc = Nc * c + Ncb * *ccb + Nbcb * *cbcb;
  if (terncommon::MassOK(imbalance + ctotb, ctotb) && terncommon::MassOK(massa, ctota) &&
      terncommon::MassOK(massc, ctotc))
    return true;
  terncommon::WriteDumpFile("ternabb2sitecompMACRO.dat", ctota, ctotb, ctotc,
                            {{"Kab1", KAB1}, {"Kab2", KAB2}, {"Kcb1", KCB1}, {"Kcb2", KCB2}}, a,
                            b, c);
  return false;
}

// Inner balance: the C imbalance for a trial free C at the free B held in ctx2.ternfreeb, which
// must be set beforehand. Free A is eliminated through the polynomial, so c is the only unknown.
double SecondMassImbalanceTernABC2Sitecomp2(double c) {
  if (c <= 0) return -ctx2.mbctot;
  const double b = ctx2.ternfreeb;
  const double a = ctx2.mbatot / PolyA(b, c);
  ctx2.ternfreea = a;
  // The species with two C counts twice, the mixed ones once.
  return c * ctx2.Nc + ctx2.Kacterms * a * c + 2 * ctx2.Kaccterms * a * c * c +
         ctx2.Kabcterms * a * b * c - ctx2.mbctot;
}

// Outer balance: fixes b, lets the inner search settle free C, and returns the B imbalance for
// that pair. Each positive trial therefore costs a complete inner search.
double MassImbalanceTernABC2Sitecomp2(double b) {
  if (b <= 0) return -ctx2.mbbtot;
  // Must precede the inner search, whose function reads the trial B from here.
  ctx2.ternfreeb = b;
  // mbctot / Nc is the free C that would exist if none were bound.
  const double c = terncommon::InnerSearch(SecondMassImbalanceTernABC2Sitecomp2,
                                           ctx2.mbctot / ctx2.Nc, ZBRENTABBCPrec * ctx2.mbctot);
  ctx2.ternfreeb = b;
  ctx2.ternfreec = c;
  // The inner function left the a of its own last trial, so a is calculated again for the c that
  // was returned.
  const double a = ctx2.mbatot / PolyA(b, c);
  ctx2.ternfreea = a;
  return b * ctx2.Nb + ctx2.Kabterms * a * b + 2 * ctx2.Kabbterms * a * b * b +
         ctx2.Kabcterms * a * b * c - ctx2.mbbtot;
}

bool MassConservationTernABC2Sitecomp2(
    CENTERPIECETYPE cp, double* ca, double* cb, double* cc, double* cab, double* cba,
    double* cbab, double* cac, double* cca, double* ccac, double* cbac, double* ccab,
    double* na, double* nb, double* nc, double* nab, double* nba, double* nbab, double* nac,
    double* nca, double* ncac, double* nbac, double* ncab, double ctota, double ctotb,
    double ctotc, double KAB, double KBA, double KBAB, double KAC, double KCA, double KCAC,
    double KBAC, double KCAB, double eqsigma, double buoyMa, double buoyMb, double buoyMc,
    double refradius, double meniscus, double bottom) {
  const Cell cell{cp, eqsigma, refradius, meniscus, bottom};
  const double Na = *na = cell.N(buoyMa), Nb = *nb = cell.N(buoyMb), Nc = *nc = cell.N(buoyMc);
  const double Nab = *nab = *nba = cell.N(buoyMa + buoyMb);
  const double Nbab = *nbab = cell.N(buoyMa + 2 * buoyMb);
  const double Nac = *nac = *nca = cell.N(buoyMa + buoyMc);
  const double Ncac = *ncac = cell.N(buoyMa + 2 * buoyMc);
  const double Nbac = *nbac = *ncab = cell.N(buoyMa + buoyMb + buoyMc);
  // Both helpers clear the mixed species, since these need B and C together.
  auto zeroB = [&] { *cab = *cba = *cbab = *cbac = *ccab = 0; };
  auto zeroC = [&] { *cac = *cca = *ccac = *cbac = *ccab = 0; };

  // A mixed constant counts as binding of both ligands, so a nonzero KBAC or KCAB alone keeps the
  // full search in use.
  const bool noB = KAB == 0 && KBA == 0 && KBAB == 0 && KBAC == 0 && KCAB == 0;
  const bool noC = KAC == 0 && KCA == 0 && KCAC == 0 && KBAC == 0 && KCAB == 0;
  if (ctota == 0 || (noB && noC)) {
    *ca = ctota / Na;
    *cb = ctotb / Nb;
    *cc = ctotc / Nc;
    zeroB();
    zeroC();
    return true;
  }
  // B is then entirely free or absent, and only C is left to bind to A. The call below fills the
  // remaining A and C species.
  if (ctotb == 0 || noB) {
    *cb = ctotb / Nb;
    zeroB();
    return MassConservationABBIndep(cp, ca, cc, cac, cca, ccac, na, nc, nac, nca, ncac, ctota,
                                    ctotc, KAC, KCA, KCAC, eqsigma, buoyMa, buoyMc, refradius,
                                    meniscus, bottom);
  }
  if (ctotc == 0 || noC) {
    *cc = ctotc / Nc;
    zeroC();
    return MassConservationABBIndep(cp, ca, cb, cab, cba, cbab, na, nb, nab, nba, nbab, ctota,
                                    ctotb, KAB, KBA, KBAB, eqsigma, buoyMa, buoyMb, refradius,
                                    meniscus, bottom);
  }

  ctx2 = TwoSiteComp2Context{ctota,
                             ctotb,
                             ctotc,
                             Na,
                             Nb,
                             Nc,
                             KAB * Nab + KBA * Nab,
                             KBAB * Nbab,
                             KAC * Nac + KCA * Nac,
                             KCAC * Ncac,
                             KBAC * Nbac + KCAB * Nbac,
                             0,
                             0,
                             0};
  // Searches free B between trials that each solve for free C.
  const double b = terncommon::OuterSearch(MassImbalanceTernABC2Sitecomp2, ctotb / Nb,
                                           ZBRENTABBCPrec * ctotb, MCTernABC2SiteInitial);
  // Repeats the nested solution at the root so that ternfreea and ternfreec read below belong to
  // this b.
  const double imbalance = MassImbalanceTernABC2Sitecomp2(b);
  const double a = ctx2.ternfreea, c = ctx2.ternfreec;
  *ca = a;
  *cb = b;
  *cc = c;
  *cab = KAB * a * b;
  *cba = KBA * a * b;
  *cbab = KBAB * a * b * b;
  *cac = KAC * a * c;
  *cca = KCA * a * c;
  *ccac = KCAC * a * c * c;
  *cbac = KBAC * a * b * c;
  *ccab = KCAB * a * b * c;
  const double massa = Na * a + Nab * (*cab + *cba) + Nbab * *cbab + Nac * (*cac + *cca) +
                       Ncac * *ccac + Nbac * (*cbac + *ccab);
  // Here C is the ligand, so the species with two C enters twice, whereas massa counts it once.
  const double massc = Nc * c + Nac * (*cac + *cca) + 2 * Ncac * *ccac + Nbac * (*cbac + *ccab);
  if (terncommon::MassOK(imbalance + ctotb, ctotb) && terncommon::MassOK(massa, ctota) &&
      terncommon::MassOK(massc, ctotc))
    return true;
  terncommon::WriteDumpFile("ternabb2sitecomp2.dat", ctota, ctotb, ctotc,
                            {{"Kab", KAB},
                             {"Kba", KBA},
                             {"Kbab", KBAB},
                             {"Kac", KAC},
                             {"Kca", KCA},
                             {"Kcac", KCAC},
                             {"Kbac", KBAC},
                             {"Kcab", KCAB}},
                            a, b, c);
  return false;
}
