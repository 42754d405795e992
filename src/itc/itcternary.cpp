// Heat models of three- and four-component systems: the triple complex ABC, the quaternary
// ring ABCD, the competition of B and C for A (one site and two sites), and A with two B sites
// joined by C (ABBC, ABBCC). Each is a description for the injection-heat frame.
#include <cmath>

#include "experiments/xperimnt.h"
#include "itc/itccalc.h"
#include "itc/itcframe.h"
#include "kit/winutil.h"
#include "models/massaction.h"
#include "models/ring.h"
#include "models/ternary.h"
#include "parameters/globalparams.h"
#include "parameters/ormodels.h"

namespace {

// The fit parameters are base-10 logarithms, so a sum of them passed here is a product of
// constants: Pow10(6 + 5) is 1e6 times 1e5, or 1e11.
double Pow10(double x) { return std::pow(10.0, x); }

using R = ITCRow;
// Test orders of the titration flags (the first set flag wins).
const std::vector<ITCRow> kTripleOrder = {R::BintoA,  R::AintoB,   R::CintoA,  R::AintoC,
                                          R::BintoC,  R::CintoB,   R::BintoAC, R::BCintoAC,
                                          R::ACintoB, R::BCintoA,  R::AintoBC, R::AintoBCD,
                                          R::CintoAB, R::ABintoC};
// This order differs from the triple order in one swap: with both ACintoB and BCintoAC set,
// ACintoB wins here and BCintoAC wins there. As the syringe heat depends on the winning row,
// moving an entry can change the computed heats.
const std::vector<ITCRow> kTwoSiteCompOrder = {R::BintoA,   R::AintoB,  R::CintoA,  R::AintoC,
                                               R::BintoC,   R::CintoB,  R::BintoAC, R::ACintoB,
                                               R::BCintoAC, R::BCintoA, R::AintoBC, R::AintoBCD,
                                               R::CintoAB,  R::ABintoC};
// Here BCintoA is tested before BCintoAC, the reverse of the two-site order.
const std::vector<ITCRow> kABBCOrder = {R::BintoA,  R::AintoB,   R::CintoA,  R::AintoC,
                                        R::BintoC,  R::CintoB,   R::BintoAC, R::ACintoB,
                                        R::BCintoA, R::BCintoAC, R::AintoBC, R::AintoBCD,
                                        R::CintoAB, R::ABintoC};
// This is a reference, not a copy, so a change to the two-site order also changes the order used
// by ABBCC.
const std::vector<ITCRow>& kABBCCOrder = kTwoSiteCompOrder;

// [XY] of a 1:1 pair in the syringe stock (M).
double StockPair(double x, double y, double K) {
  // The negated test also catches NaN, so an absent or undefined component gives no complex and
  // the solver is not called.
  if (!(x > 0.0) || !(y > 0.0)) return 0.0;
  double cx, cy, cxy = 0, n1, n2, n3;
  // The solver returns the free concentrations and further outputs too; they need somewhere to go,
  // but only the pair concentration is used.
  MassConservationABC(NOCENTERPIECE, &cx, &cy, &cxy, &n1, &n2, &n3, x, y, K, 0, 0, 0, 0, 0, 0);
  return cxy;
}

// Heat content of a two-site partner X with B (species XB, BX, BXB) in the syringe stock.
double StockTwoSiteIndep(double x, double b, double K1, double K2, double K12, double h1,
                         double h2, double h12) {
  if (!(x > 0.0) || !(b > 0.0)) return 0.0;
  double cx, cb, c1 = 0, c2 = 0, c12 = 0, n[5];
  MassConservationABBIndep(NOCENTERPIECE, &cx, &cb, &c1, &c2, &c12, &n[0], &n[1], &n[2], &n[3],
                           &n[4], x, b, K1, K2, K12, 0, 0, 0, 0, 0, 0);
  // Each concentration is weighted by the enthalpy of its own complex. With c1 = 2e-6, c2 = 1e-6,
  // c12 = 0, h1 = -10 and h2 = -5 the content is -2.5e-5.
  return c1 * h1 + c2 * h2 + c12 * h12;
}

// Premixed A with C (or A with B) in the syringe stock forms AC (or AB); B with C forms nothing.
std::function<double(ITCRow, const double*)> PairStockHeat(double KAB, double KAC, double dAB,
                                                           double dAC) {
  // The constants and enthalpies are captured by value because the returned function outlives this
  // call. The stock s is ordered A, B, C, so A with C reads s[0] and s[2]. The rows not named here
  // return zero.
  return [=](ITCRow row, const double s[4]) {
    if (row == R::ACintoB) return StockPair(s[0], s[2], KAC) * dAC;
    if (row == R::ABintoC) return StockPair(s[0], s[1], KAB) * dAB;
    return 0.0;
  };
}

// Sets up the part shared by the three-component models. The caller then adds the enthalpies, the
// solver and the optional hooks, and hands the model to RunITCHeatFrame. nspec must match the
// number of concentrations the solver writes to c, and these must stand in the same order as dH.
ITCHeatModel ThreeComponentModel(const std::vector<ITCRow>& order, int nspec) {
  ITCHeatModel m;
  m.ncomp = 3;
  m.accepted = order;
  m.nspec = nspec;
  return m;
}

}  // namespace

// Describes the system in which A binds B and C at the same time. The constants and enthalpies are
// read from the global parameters once, at the start, and the lambdas keep copies, so a later
// change to a parameter takes effect only at the next call.
void ITCCalcHetABCTriple(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kTripleOrder, 3);  // AB, AC, ABC
  // KABC is the overall constant from free A, B and C, not a stepwise one. With logs 6 and 5 and a
  // cooperativity of 1 it is 1e12; a cooperativity of 0 leaves 1e11, the value for independent
  // binding.
  const double KAB = Pow10(logHetKa), KAC = Pow10(logHetKAC),
               KABC = Pow10(static_cast<double>(logHetKa) + logHetKAC + logHetABCcoop);
  const double dAB = HetEnthalpyAB, dAC = HetEnthalpyAC;
  // The triple complex carries both pair enthalpies plus a coupling term: -10, -5 and a coupling
  // of 2 give -13.
  m.dH = {dAB, dAC, dAB + dAC + HetEnthalpyddABC};
  m.guard = ITCTernaryGuard;
  // Totals arrive as A, B, C in t, and the complexes go to c in the order AB, AC, ABC, which dH
  // and the indices in visualise rely on.
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[6];
    MassConservationTernABC(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &n[0], &n[1],
                            &n[2], &n[3], &n[4], &n[5], t[0], t[1], t[2], KAB, KAC, KABC, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0);
  };
  m.syringeHeat = PairStockHeat(KAB, KAC, dAB, dAC);
  // The number beside each flag is the index of the species in c. The syringe entry has no species
  // of its own, hence -1.
  m.visualise = {{&CExperiment::VisualizeAB, 0},
                 {&CExperiment::VisualizeAC, 1},
                 {&CExperiment::VisualizeABC, 2},
                 {&CExperiment::VisualizeSyringe, -1}};
  RunITCHeatFrame(pxp, m);
}

// The ring solver starts each solve from the free concentrations of the previous state of the
// titration; a failure is counted inside a fit and shown outside it.
void ITCCalcQuadABCD(CExperiment* pxp) {
  ITCHeatModel m;
  m.ncomp = 4;
  // Only one layout is accepted, and no syringe heat is set for it.
  m.accepted = {R::AintoBCD};
  m.nspec = 9;  // AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD
  const double lAB = logHetKa, lBC = logHetKBC, lCD = logHetKCD, lDA = logHetKDA;
  // The constants are overall ones in the species order above. Each triple takes the two ring
  // contacts it contains, so ABC uses AB and BC. For ABCD the flag chooses the meaning of
  // logHetABCDcoop: the whole logarithm, or an addition to all pair and triple terms. With four
  // pair logs of 5 and no triple cooperativity, 1 as an addition and 21 as a total both give 1e21.
  const double K[9] = {
      Pow10(lAB),
      Pow10(lBC),
      Pow10(lCD),
      Pow10(lDA),
      Pow10(lAB + lBC + logHetABCcoop),
      Pow10(lBC + lCD + logHetBCDcoop),
      Pow10(lCD + lDA + logHetCDAcoop),
      Pow10(lDA + lAB + logHetDABcoop),
      bABCDEnergyTot ? Pow10(logHetABCDcoop)
                     : Pow10(lAB + lBC + lCD + lDA + logHetABCcoop + logHetBCDcoop +
                             logHetCDAcoop + logHetDABcoop + logHetABCDcoop)};
  const double hAB = HetEnthalpyAB, hBC = HetEnthalpyBC, hCD = HetEnthalpyCD,
               hDA = HetEnthalpyDA;
  // These follow the species order of K, and the same flag decides whether HetEnthalpyddABCD is
  // the full enthalpy of the ring or only the last addition to the pair and triple terms. Both
  // ABCD entries must switch together.
  m.dH = {hAB,
          hBC,
          hCD,
          hDA,
          hAB + hBC + HetEnthalpyddABC,
          hBC + hCD + HetEnthalpyddBCD,
          hCD + hDA + HetEnthalpyddCDA,
          hDA + hAB + HetEnthalpyddDAB,
          bABCDEnergyTot ? static_cast<double>(HetEnthalpyddABCD)
                         : hAB + hBC + hCD + hDA + HetEnthalpyddABC + HetEnthalpyddBCD +
                               HetEnthalpyddCDA + HetEnthalpyddDAB + HetEnthalpyddABCD};
  // The lambda cannot change a member captured by value, and copies of it must see the same state,
  // so the guess sits behind a shared pointer. It is created anew on each call, so nothing carries
  // over from another experiment or fit step.
  auto guess = std::make_shared<std::array<double, 4>>();
  m.solve = [K, guess](const double t[4], double* c, const ITCSolveAt& at) {
    double f[4] = {0, 0, 0, 0};
    bool ok;
    // Injection 1 is solved without a guess and seeds the later states. States must therefore be
    // solved in ascending order from 1; until then the stored guess is four zeros.
    if (at.injection == 1) {
      ok = MassConservationQuadABCD(&f[0], &f[1], &f[2], &f[3], &c[0], &c[1], &c[2], &c[3], &c[4],
                                    &c[5], &c[6], &c[7], &c[8], t[0], t[1], t[2], t[3], K[0],
                                    K[1], K[2], K[3], K[4], K[5], K[6], K[7], K[8]);
    } else {
      const std::array<double, 4> g = *guess;
      ok = MassConservationQuadABCDwguess(&f[0], &f[1], &f[2], &f[3], &c[0], &c[1], &c[2], &c[3],
                                          &c[4], &c[5], &c[6], &c[7], &c[8], t[0], t[1], t[2],
                                          t[3], K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7],
                                          K[8], g[0], g[1], g[2], g[3]);
    }
    *guess = {f[0], f[1], f[2], f[3]};
    // A failure only raises a message. The titration goes on, and the values left in f have
    // already been stored as the next starting point.
    if (!ok)
      CountedErrorMessage(&MALErrorCount, MALMaxErrorCount,
                          bInOptimization ? "errors in Mass Conservation Quad ABCD"
                                          : "error in Mass Conservation Quad ABCD");
  };
  RunITCHeatFrame(pxp, m);
}

// Uses the layouts and syringe heat of the triple model but has no ABC complex: B and C exclude
// each other on A. The two constants are therefore independent, and no cooperativity or coupling
// enthalpy is read.
void ITCCalcABC_comp(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kTripleOrder, 2);  // AB, AC
  const double KAB = Pow10(logHetKa), KAC = Pow10(logHetKAC);
  const double dAB = HetEnthalpyAB, dAC = HetEnthalpyAC;
  m.dH = {dAB, dAC};
  m.guard = ITCTernaryGuard;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[5];
    MassConservationTernABCcomp(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &n[0], &n[1], &n[2],
                                &n[3], &n[4], t[0], t[1], t[2], KAB, KAC, 0, 0, 0, 0, 0, 0, 0, 0,
                                0);
  };
  m.syringeHeat = PairStockHeat(KAB, KAC, dAB, dAC);
  m.visualise = {{&CExperiment::VisualizeAB, 0},
                 {&CExperiment::VisualizeAC, 1},
                 {&CExperiment::VisualizeSyringe, -1}};
  RunITCHeatFrame(pxp, m);
}

// Here A and C each offer two sites to B and compete for it; no complex holds both A and C. Both
// halves are built alike, and the parameters named for BC and ABC describe the sites on C.
void ITCCalcABC2Site_comp(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kTwoSiteCompOrder, 6);  // AB, BA, BAB, CB, BC, BCB
  // KAB and KBA are the constants of the single sites, and KBAB is the overall constant of the
  // doubly bound complex. With logHetKa = 6, logHetKab2Kab = -1 and logCoopAB12 = 0.5 the logs are
  // 6, 5 and 11.5. For C, logHetAB1Ccoop plays the part of the site ratio and logHetAB2Ccoop that
  // of the interaction.
  const double KAB = Pow10(logHetKa), KBA = Pow10(logHetKa + logHetKab2Kab),
               KBAB = Pow10(2.0 * logHetKa + logHetKab2Kab + logCoopAB12),
               KCB = Pow10(logHetKBC), KBC = Pow10(logHetKBC + logHetAB1Ccoop),
               KBCB = Pow10(2.0 * logHetKBC + logHetAB1Ccoop + logHetAB2Ccoop);
  const double dAB = HetEnthalpyAB, dCB = HetEnthalpyBC;
  // HetEnthalpyAB2AB and HetEnthalpyddABC are ratios of second to first site enthalpy in this
  // model, while the last term of each doubly bound complex is added as an enthalpy. With dAB =
  // -10, a ratio of 0.5 and HetEnthalpyABB = 1 the three A entries are -10, -5 and -14.
  m.dH = {dAB,
          HetEnthalpyAB2AB * dAB,
          (1.0 + HetEnthalpyAB2AB) * dAB + HetEnthalpyABB,
          dCB,
          HetEnthalpyddABC * dCB,
          (1.0 + HetEnthalpyddABC) * dCB + HetEnthalphyAB2Cratio};
  // This copy lets the syringe lambda capture just the enthalpies instead of the whole model.
  const auto dH = m.dH;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[9];
    MassConservationTernABC2Sitecomp(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &c[3],
                                     &c[4], &c[5], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                     &n[6], &n[7], &n[8], t[0], t[1], t[2], KAB, KBA, KBAB, KCB,
                                     KBC, KBCB, 0, 0, 0, 0, 0, 0, 0);
  };
  // B is the shared ligand, so a stock with A and B or with C and B holds complexes before it is
  // injected. A with C forms nothing and falls through to zero.
  m.syringeHeat = [=](ITCRow row, const double s[4]) {
    if (row == R::ABintoC) return StockTwoSiteIndep(s[0], s[1], KAB, KBA, KBAB, dH[0], dH[1], dH[2]);
    if (row == R::BCintoAC || row == R::BCintoA)
      return StockTwoSiteIndep(s[2], s[1], KCB, KBC, KBCB, dH[3], dH[4], dH[5]);
    return 0.0;
  };
  m.visualise = {{&CExperiment::VisualizeAB, 0},  {&CExperiment::VisualizeBA, 1},
                 {&CExperiment::VisualizeBAB, 2}, {&CExperiment::VisualizeCB, 3},
                 {&CExperiment::VisualizeBC, 4},  {&CExperiment::VisualizeBCB, 5},
                 {&CExperiment::VisualizeSyringe, -1}};
  RunITCHeatFrame(pxp, m);
}

// Treats the same competition without telling the two sites apart: AB and CB each stand for all
// singly bound forms, which leaves four species.
void ITCCalcABC2Site_compMACRO(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kTwoSiteCompOrder, 4);  // AB, BAB, CB, BCB
  // These are stepwise constants, unlike the overall ones of the site-resolved model. With
  // logHetKa = 6 and logCoopAB12 = -1 the first step is 1e6 and the second 1e5.
  const double KAB1 = Pow10(logHetKa), KAB2 = KAB1 * Pow10(logCoopAB12),
               KCB1 = Pow10(logHetKBC), KCB2 = KCB1 * Pow10(logHetAB2Ccoop);
  const double dAB = HetEnthalpyAB, dCB = HetEnthalpyBC;
  // The doubly bound entries count from the free components: twice the first enthalpy plus the
  // interaction, so -10 and 2 give -18.
  m.dH = {dAB, 2.0 * dAB + HetEnthalpyABB, dCB, 2.0 * dCB + HetEnthalphyAB2Cratio};
  const auto dH = m.dH;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[7];
    MassConservationTernABC2SitecompMACRO(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2],
                                          &c[3], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
                                          t[0], t[1], t[2], KAB1, KAB2, KCB1, KCB2, 0, 0, 0, 0, 0,
                                          0, 0);
  };
  // Stepwise macroscopic stock of X with one or two B.
  auto stock = [](double x, double b, double K1, double K2, double h1, double h2) {
    // Without both partners the stock holds no complex, so the solver is skipped.
    if (!(x > 0.0) || !(b > 0.0)) return 0.0;
    double cx, cb, c1 = 0, c2 = 0, n[4];
    MassConservationABB(NOCENTERPIECE, &cx, &cb, &c1, &c2, &n[0], &n[1], &n[2], &n[3], x, b, K1,
                        K2, 0, 0, 0, 0, 0, 0);
    return c1 * h1 + c2 * h2;
  };
  // The species order puts the A complexes at 0 and 1 and the C complexes at 2 and 3; each stock
  // must take the matching pair of constants and enthalpies.
  m.syringeHeat = [=](ITCRow row, const double s[4]) {
    if (row == R::ABintoC) return stock(s[0], s[1], KAB1, KAB2, dH[0], dH[1]);
    if (row == R::BCintoAC || row == R::BCintoA) return stock(s[2], s[1], KCB1, KCB2, dH[2], dH[3]);
    return 0.0;
  };
  RunITCHeatFrame(pxp, m);
}

// CAC holds two C on A and no B: in the cell as in the syringe stock it carries the enthalpies
// of its two C sites and their interaction. CAB holds B on the first site and C on the second:
// it carries the enthalpies of those two sites and its share of the mixed-complex enthalpy.
void ITCCalcABC2Site_comp2(CExperiment* pxp) {
  // In this model A carries two sites, and both B and C can occupy either one. There is no BC
  // complex: logHetKBC and HetEnthalpyBC serve as the constant and enthalpy of C on A.
  ITCHeatModel m = ThreeComponentModel(kTwoSiteCompOrder, 8);  // AB BA BAB AC CA CAC BAC CAB
  const double lAB = logHetKa, lAC = logHetKBC;
  // The constants of mixed complexes sum the two occupied sites and the coupling. BAC has B on the
  // second site and C on the first: logs 6, -1 and 5 with HetBABCCoop = 0.5 give 10.5. CAB takes
  // the site ratio of C instead and adds HetCBABCoop on top of the same coupling.
  const double KAB = Pow10(lAB), KBA = Pow10(lAB + logHetKab2Kab),
               KBAB = Pow10(2.0 * lAB + logHetKab2Kab + logCoopAB12), KAC = Pow10(lAC),
               KCA = Pow10(lAC + logHetAB1Ccoop),
               KCAC = Pow10(2.0 * lAC + logHetAB1Ccoop + logHetAB2Ccoop),
               KBAC = Pow10(lAB + logHetKab2Kab + lAC + HetBABCCoop),
               KCAB = Pow10(lAB + lAC + logHetAB1Ccoop + HetCBABCoop + HetBABCCoop);
  const double dAB = HetEnthalpyAB, dAC = HetEnthalpyBC;
  const double dBA = HetEnthalpyAB2AB * dAB, dCA = HetEnthalpyddABC * dAC;
  // The two mixed complexes share one coupling enthalpy, taken whole by BAC and scaled by
  // HetEnthalpyCBABratio for CAB: a coupling of -2 and a ratio of 0.5 add -2 and -1.
  m.dH = {dAB,
          dBA,
          (1.0 + HetEnthalpyAB2AB) * dAB + HetEnthalpyABB,
          dAC,
          dCA,
          (1.0 + HetEnthalpyddABC) * dAC + HetEnthalphyAB2Cratio,
          dBA + HetEnthalpyBABC + dAC,
          dAB + dCA + HetEnthalpyCBABratio * HetEnthalpyBABC};
  const auto dH = m.dH;
  m.solve = [=](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[11];
    MassConservationTernABC2Sitecomp2(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &c[3],
                                      &c[4], &c[5], &c[6], &c[7], &n[0], &n[1], &n[2], &n[3],
                                      &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], t[0],
                                      t[1], t[2], KAB, KBA, KBAB, KAC, KCA, KCAC, KBAC, KCAB, 0,
                                      0, 0, 0, 0, 0, 0);
  };
  // Both ligands bind A, so the stocks with a preformed complex are A with B and A with C; B with
  // C gives zero. Entries 0 to 2 of dH belong to B on A and 3 to 5 to C on A.
  m.syringeHeat = [=](ITCRow row, const double s[4]) {
    if (row == R::ABintoC) return StockTwoSiteIndep(s[0], s[1], KAB, KBA, KBAB, dH[0], dH[1], dH[2]);
    if (row == R::ACintoB)
      return StockTwoSiteIndep(s[0], s[2], KAC, KCA, KCAC, dH[3], dH[4], dH[5]);
    return 0.0;
  };
  m.visualise = {{&CExperiment::VisualizeAB, 0},  {&CExperiment::VisualizeBA, 1},
                 {&CExperiment::VisualizeBAB, 2}, {&CExperiment::VisualizeAC, 3},
                 {&CExperiment::VisualizeCA, 4},  {&CExperiment::VisualizeCAC, 5},
                 {&CExperiment::VisualizeBAC, 6}, {&CExperiment::VisualizeCAB, 7},
                 {&CExperiment::VisualizeSyringe, -1}};
  RunITCHeatFrame(pxp, m);
}

namespace {

// Heat content of A with two B sites in a syringe stock of A and B (C = 0), solved by the ABBC
// solver with the member's first seven constants.
double StockABB(double a, double b, const double K[7], double hAB, double hBA, double hBAB) {
  if (!(a > 0.0) || !(b > 0.0)) return 0.0;
  // All seven concentrations are needed by the solver, but with no C in the stock only the first
  // three can be populated, and only these enter the heat.
  double ca, cb, cc, c[7] = {0, 0, 0, 0, 0, 0, 0}, n[10];
  MassConservationTernABBC(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                           &c[6], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                           &n[9], a, b, 0.0, K[0], K[1], K[2], K[3], K[4], K[5], K[6], 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  return c[0] * hAB + c[1] * hBA + c[2] * hBAB;
}

}  // namespace

// A binds two B, and C binds A itself, so the AC pair exists without B and every complex holds A.
void ITCCalcHetABBCTriple(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kABBCOrder, 7);  // AB BA BAB AC ABC BAC BABC
  const double lAB = logHetKa, lAC = logHetKAC;
  // logHetAB2Ccoop acts on top of logHetAB1Ccoop, while HetBABCCoop stands alone and covers the
  // whole effect of two bound B on C. With lAB = 6, logHetKab2Kab = -1, lAC = 5 and
  // cooperativities of 0.3 and 0.2, ABC has log 11.3 and BAC 10.5.
  const double K[7] = {Pow10(lAB),
                       Pow10(lAB + logHetKab2Kab),
                       Pow10(2.0 * lAB + logHetKab2Kab + logCoopAB12),
                       Pow10(lAC),
                       Pow10(lAB + lAC + logHetAB1Ccoop),
                       Pow10(lAB + logHetKab2Kab + lAC + logHetAB1Ccoop + logHetAB2Ccoop),
                       Pow10(2.0 * lAB + logHetKab2Kab + logCoopAB12 + lAC + HetBABCCoop)};
  const double dAB = HetEnthalpyAB, dAC = HetEnthalpyAC;
  const double dBA = HetEnthalpyAB2AB * dAB;
  const double dBAB = (1.0 + HetEnthalpyAB2AB) * dAB + HetEnthalpyABB;
  // BABC starts from the full BAB enthalpy, so the interaction of the two B sites is part of it:
  // -14 for BAB, -5 for AC and a coupling of -1 give -20.
  m.dH = {dAB,
          dBA,
          dBAB,
          dAC,
          dAB + dAC + HetEnthalpyddABC,
          dAB + dAC + static_cast<double>(HetEnthalphyAB2Cratio) * HetEnthalpyddABC,
          dBAB + dAC + HetEnthalpyBABC};
  m.guard = ITCTernaryGuard;
  // The constants move into a std::array so that each lambda owns a copy, and Ks.data() in the
  // syringe heat points into storage that lives as long as the lambda.
  std::array<double, 7> Ks;
  std::copy(K, K + 7, Ks.begin());
  m.solve = [Ks](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[10];
    MassConservationTernABBC(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &c[3], &c[4],
                             &c[5], &c[6], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7],
                             &n[8], &n[9], t[0], t[1], t[2], Ks[0], Ks[1], Ks[2], Ks[3], Ks[4],
                             Ks[5], Ks[6], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  m.syringeHeat = [=](ITCRow row, const double s[4]) {
    // The AC stock needs the fourth constant, which is KAC in this model's order.
    if (row == R::ACintoB) return StockPair(s[0], s[2], Ks[3]) * dAC;
    if (row == R::ABintoC) return StockABB(s[0], s[1], Ks.data(), dAB, dBA, dBAB);
    return 0.0;
  };
  RunITCHeatFrame(pxp, m);
}

// Unlike in ABBC, C binds B here and not A. BC exists as a free pair, and each of the two B on A
// can carry its own C, up to CBABC.
void ITCCalcHetABBCCTriple(CExperiment* pxp) {
  ITCHeatModel m = ThreeComponentModel(kABBCCOrder, 9);  // AB BA BAB BC ABC BAC BABC CBAB CBABC
  const double lAB = logHetKa, lBC = logHetKBC;
  // This sum is shared by BABC and CBAB, which differ only by HetCBABCoop. It includes
  // logHetAB1Ccoop, so HetBABCCoop is an addition to it here, not a replacement as in ABBC.
  const double lBABC =
      2.0 * lAB + logHetKab2Kab + logCoopAB12 + lBC + HetBABCCoop + logHetAB1Ccoop;
  // CBABC counts the BC contact and its cooperativities twice, once for each C. With lAB = 6, lBC
  // = 5, HetBABCCoop = 0.2, logHetAB1Ccoop = 0.3 and the rest 0, BABC has log 17.5 and CBABC 23.
  const std::array<double, 9> K = {
      Pow10(lAB),
      Pow10(lAB + logHetKab2Kab),
      Pow10(2.0 * lAB + logHetKab2Kab + logCoopAB12),
      Pow10(lBC),
      Pow10(lAB + lBC + logHetAB1Ccoop),
      Pow10(lAB + logHetKab2Kab + lBC + logHetAB1Ccoop + logHetAB2Ccoop),
      Pow10(lBABC),
      Pow10(lBABC + HetCBABCoop),
      Pow10(2.0 * lAB + logHetKab2Kab + logCoopAB12 + 2.0 * lBC + 2.0 * HetBABCCoop +
            2.0 * logHetAB1Ccoop + HetCBABCCoop)};
  const double dAB = HetEnthalpyAB, dBC = HetEnthalpyBC, dd = HetEnthalpyddABC;
  const double dBA = HetEnthalpyAB2AB * dAB;
  const double dBAB = (1.0 + HetEnthalpyAB2AB) * dAB + HetEnthalpyABB;
  // HetEnthalpyBABC is a factor on dd in this model, not an enthalpy of its own. With dBAB = -14,
  // dBC = -4, dd = 2, a factor of 0.5 and HetEnthalpyCBABratio = 2, BABC is -17, CBAB is -16 and
  // CBABC is -19 before HetEnthalpydCBABC.
  m.dH = {dAB,
          dBA,
          dBAB,
          dBC,
          dAB + dBC + dd,
          dAB + dBC + HetEnthalphyAB2Cratio * dd,
          dBAB + dBC + HetEnthalpyBABC * dd,
          dBAB + dBC + HetEnthalpyCBABratio * HetEnthalpyBABC * dd,
          dBAB + 2.0 * dBC + (1.0 + HetEnthalpyCBABratio) * HetEnthalpyBABC * dd +
              HetEnthalpydCBABC};
  m.guard = ITCTernaryGuard;
  m.solve = [K](const double t[4], double* c, const ITCSolveAt&) {
    double ca, cb, cc, n[12];
    MassConservationTernABBCC(NOCENTERPIECE, &ca, &cb, &cc, &c[0], &c[1], &c[2], &c[3], &c[4],
                              &c[5], &c[6], &c[7], &c[8], &n[0], &n[1], &n[2], &n[3], &n[4],
                              &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], t[0], t[1], t[2],
                              K[0], K[1], K[2], K[3], K[4], K[5], K[6], K[7], K[8], 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  // Premixed B and C already hold BC, whose heat must be known for the injected volume. A and C do
  // not bind each other, so ACintoB yields zero.
  m.syringeHeat = [=](ITCRow row, const double s[4]) {
    if (row == R::BCintoAC || row == R::BCintoA) return StockPair(s[1], s[2], K[3]) * dBC;
    // StockABB uses the ABBC solver, where the fourth to seventh constants mean other complexes
    // than here. This does no harm because they concern only complexes with C, and the stock has
    // none.
    if (row == R::ABintoC) return StockABB(s[0], s[1], K.data(), dAB, dBA, dBAB);
    return 0.0;
  };
  RunITCHeatFrame(pxp, m);
}
