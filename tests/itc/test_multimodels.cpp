// The multi-site, ternary, competitive and ring heat models: limits in which they reduce to a
// simpler model, and heats checked against speciation formed by the test from its own copy of
// the titration table.
#include <functional>

#include "itc_fixture.h"
#include "models/ternary.h"

namespace {

// Runs `model` and returns the heats of scan 1.
std::vector<double> Heats(CExperiment* x, void (*model)(CExperiment*)) {
  model(x);
  return std::vector<double>(x->ppAFit[1] + 1, x->ppAFit[1] + 1 + x->NDAT[1]);
}

void ExpectSame(const std::vector<double>& a, const std::vector<double>& b, double tol,
                const char* what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << what << " " << i + 1;
}

// Heats from the complexes' heat contents of every state (the frame's formula, written here
// from the titration's closed-form concentrations).
std::vector<double> HeatsFromContents(const Titration& t, const std::function<double(int)>& H) {
  std::vector<double> q(t.n);
  const double w = t.v / (2.0 * t.V);
  for (int i = 1; i <= t.n; ++i)
    q[i - 1] = (H(i + 1) * (1 + w) - H(i) * (1 - w)) * t.V / (t.S * t.v * 1e-6);
  return q;
}

}  // namespace

// Two equal independent sites of constant k: the macroscopic model with K1 = 2k, K2/K1 = 1/4
// gives the heats of the microscopic model; the macroscopic model writes ΔH_ABB back whatever
// the titration.
TEST_F(ITCModelTest, ITCModelTwoEqualSitesAgreeInBothForms) {
  ModelScope model(nullptr);
  CExperiment* x = Make(Titration{.c0 = 10.0f, .S = 200.0f});
  const double lk = 5.7;
  logHetKa = static_cast<float>(std::log10(2.0) + lk);
  logKa2Ka1ratio = static_cast<float>(std::log10(0.25));
  HetEnthalpyAB = -8.0f;
  diffHetEnthalpyABB = 0.0f;
  const std::vector<double> macro = Heats(x, ITCCalcABC2Site);
  EXPECT_EQ(HetEnthalpyABB, -8.0f);
  logHetKa = static_cast<float>(lk);
  logHetKab2Kab = logCoopAB12 = 0.0f;
  HetEnthalpyAB2AB = 1.0f;
  HetEnthalpyABB = 0.0f;
  ExpectSame(macro, Heats(x, ITCCalcABC2Site_indep), 2e-3 * 8000, "indep");
  // After any call ΔH_ABB = ΔH_AB + difference, even for a titration the model cannot take.
  x->bITCTitrateBintoA = false;
  x->bITCTitrateCintoA = true;
  diffHetEnthalpyABB = 3.0f;
  for (double q : Heats(x, ITCCalcABC2Site)) EXPECT_EQ(q, 0.0);
  EXPECT_EQ(HetEnthalpyABB, -5.0f);
}

// Each three- and four-component model reduces to A + B where its other components are absent:
// B into A C with no C, competition without C, the ABBC models without C and with one site,
// A into B C D with the ring cut to AB and nothing else.
TEST_F(ITCModelTest, ITCModelTernaryModelsReduceToSingleSite) {
  ModelScope model(nullptr);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  CExperiment* x = Make(Titration{});
  const std::vector<double> single = Heats(x, ITCCalcABC);
  x->bITCTitrateBintoA = false;
  x->bITCTitrateBintoAC = true;
  x->ITCTripleIniCtoARatio = 0.0f;
  logHetKAC = 5.0f;
  HetEnthalpyAC = -4.0f;
  ExpectSame(single, Heats(x, ITCCalcHetABCTriple), 1.0, "triple");
  ExpectSame(single, Heats(x, ITCCalcABC_comp), 1.0, "comp");
  logHetKab2Kab = -30.0f;  // no second site
  logCoopAB12 = 0.0f;
  ExpectSame(single, Heats(x, ITCCalcHetABBCTriple), 1.0, "ABBC");
  logHetKBC = 5.0f;
  ExpectSame(single, Heats(x, ITCCalcABC2Site_comp2), 1.0, "comp2");
  ExpectSame(single, Heats(x, ITCCalcHetABBCCTriple), 1.0, "ABBCC");
}

// A into B C D of the ring equals A into B C of the chain when D and the ring's D bonds are
// absent; any other titration gives zeros without a message.
TEST_F(ITCModelTest, ITCModelRingFollowsTheTriple) {
  ModelScope model(&bQuadABCD);
  CExperiment* x = Make(Titration{.c0 = 10.0f, .S = 150.0f});
  x->bITCTitrateBintoA = false;
  x->bITCTitrateAintoBCD = true;
  x->ITCTripleIniCtoBRatio = 0.0f;
  x->ITCTripleIniDtoBRatio = 0.0f;
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  logHetKBC = logHetKCD = logHetKDA = 4.0f;
  logHetABCcoop = logHetBCDcoop = logHetCDAcoop = logHetDABcoop = logHetABCDcoop = 0.0f;
  bABCDEnergyTot = false;
  const std::vector<double> ring = Heats(x, ITCCalcQuadABCD);
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  x->bITCTitrateAintoBCD = false;
  x->bITCTitrateAintoB = true;
  ExpectSame(ring, Heats(x, ITCCalcABC), 5e-3 * 9000, "ring");
  for (double q : Heats(x, ITCCalcQuadABCD)) EXPECT_EQ(q, 0.0);
}

// Syringe stock heat: A and C premixed with a strong AC bond dissociate on injection into B,
// so the first heats carry −P per injected A (P ≈ min(A, C) ΔH_AC per litre of stock).
TEST_F(ITCModelTest, ITCModelPremixedSyringeComplexDissociates) {
  ModelScope model(nullptr);
  Titration t{.c0 = 10.0f, .S = 100.0f};
  CExperiment* x = Make(t);
  x->bITCTitrateBintoA = false;
  x->bITCTitrateACintoB = true;
  x->ITCTripleIniCtoARatio = 1.0f;
  logHetKa = 2.0f;  // B hardly binds
  HetEnthalpyAB = 0.0f;
  logHetKAC = 12.0f;
  HetEnthalpyAC = -6.0f;
  logHetABCcoop = 0.0f;
  HetEnthalpyddABC = 0.0f;
  // In the cell A and C at 10 µM × dilution with K_AC 1e12 stay bound: almost no heat at all.
  const std::vector<double> bound = Heats(x, ITCCalcHetABCTriple);
  EXPECT_NEAR(bound[0], 0.0, 50.0);
  // A weak cell bond: the stock complex dissociates, −ΔH_AC per mole injected.
  logHetKAC = 9.0f;
  const std::vector<double> comp = Heats(x, ITCCalcABC_comp);
  const std::vector<double> triple = Heats(x, ITCCalcHetABCTriple);
  ExpectSame(comp, triple, 1.0, "comp vs triple");
  // B and C together in the syringe form nothing in these models: P = 0.
  x->bITCTitrateACintoB = false;
  x->bITCTitrateBCintoA = true;
  x->ITCTripleIniCtoBRatio = 1.0f;
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  logHetKAC = -5.0f;
  const std::vector<double> single = [&] {
    x->bITCTitrateBCintoA = false;
    x->bITCTitrateBintoA = true;
    return Heats(x, ITCCalcABC);
  }();
  x->bITCTitrateBintoA = false;
  x->bITCTitrateBCintoA = true;
  ExpectSame(single, Heats(x, ITCCalcHetABCTriple), 1.0, "BC into A");
}

// Self-associating A binding B: B into A solves the cell before the first injection (dimer
// already there), A into B carries the dimer of the syringe stock, which dissociates. The
// heats are checked against contents the test forms with the solvers from its own totals.
TEST_F(ITCModelTest, ITCModelSelfAssociatingAHeatsFollowTheirContents) {
  ModelScope model(nullptr);
  Titration t{.n = 12, .c0 = 15.0f, .S = 150.0f};
  CExperiment* x = Make(t);
  logHetKaAMoDi = 5.0f;
  logHetKa = 6.0f;
  logHetKaA2 = 0.3f;
  logKa2Ka1ratio = -0.6f;
  HetEnthalpyAA = -5.0f;
  HetEnthalpyAB = -9.0f;
  diffHetEnthalpyAAB = -1.0f;
  diffHetEnthalpyAABB = -2.0f;
  const double KAA = 1e5, KAB = 1e6, K21 = std::pow(10.0, 0.3 + 6 + 5),
               K22 = std::pow(10.0, 0.6 - 0.6 + 12 + 5);
  for (bool aIntoB : {false, true}) {
    x->bITCTitrateBintoA = !aIntoB;
    x->bITCTitrateAintoB = aIntoB;
    const std::vector<double> q = Heats(x, ITCCalcAABC2Site);
    EXPECT_FLOAT_EQ(HetEnthalpyAABB, -9.0f - 1.0f - 2.0f);
    const double hAA = -5, hAB = -9, hAAB = -5 + (-10.0), hAABB = -5 + (-10.0) + (-12.0);
    auto content = [&](int k) {
      double c, s;
      StateConcs(t, k, &c, &s);
      const double a = (aIntoB ? s : c) * 1e-6, b = (aIntoB ? c : s) * 1e-6;
      if (!(a > 0)) return 0.0;
      double ca, caa, cb, cab, caab, caabb, n[6];
      MassConservationAABC2Site(NOCENTERPIECE, &ca, &caa, &cb, &cab, &caab, &caabb, &n[0], &n[1],
                                &n[2], &n[3], &n[4], &n[5], a, b, KAA, KAB, K21, K22, 0, 0, 0, 0,
                                0, 0, 0, 0, 0, 0);
      return 1000.0 * (hAA * caa + hAB * cab + hAAB * caab + hAABB * caabb);
    };
    double P = 0.0;
    if (aIntoB) {
      double c1, c2, c4, n1, n2, n4, ni;
      MassConservationA124(NOCENTERPIECE, &c1, &c2, &c4, &n1, &n2, &n4, &ni, t.S * 1e-6, KAA, 0,
                           0, 0, 0, 0, 1, 0, 0, 0);
      P = 1000.0 * c2 * hAA;
      EXPECT_LT(c2, 0.5 * t.S * 1e-6);
      EXPECT_GT(c2, 0.1 * t.S * 1e-6);
    }
    const std::vector<double> ref = HeatsFromContents(
        t, [&](int k) { return content(k); });
    for (int i = 0; i < t.n; ++i)
      EXPECT_NEAR(q[i], ref[i] - P * t.V / (t.S * t.v * 1e-6) * (t.v / t.V) * (1 - t.v / (2 * t.V)),
                  2e-3 * std::fabs(ref[0]) + 1.0)
          << aIntoB << " " << i + 1;
  }
}

// A cell of A alone is solved before the first injection under the model in which both
// components dimerise, so its AA enters the first heat only through its change.
TEST_F(ITCModelTest, ITCModelDimerInTheCellIsNoFirstInjectionHeat) {
  ModelScope model(nullptr);
  CExperiment* x = Make(Titration{.n = 6, .c0 = 20.0f, .S = 200.0f});
  logHetKaAMoDi = 6.0f;
  logHetKaBMoDi = -10.0f;
  logHetKa = -10.0f;  // no binding at all: only dilution of the AA dimer
  logHetKaA2 = logHetKaB2 = 0.0f;
  HetEnthalpyAA = -10.0f;
  HetEnthalpyBB = HetEnthalpyAB = 0.0f;
  const std::vector<double> both = Heats(x, ITCCalcAABBCC2Site);
  const std::vector<double> homo = Heats(x, ITCCalcAABBCCHomoHetero);
  const std::vector<double> aab = Heats(x, ITCCalcAABC2Site);
  ExpectSame(both, homo, 0.5, "AABBCC2Site vs HomoHetero");
  ExpectSame(both, aab, 0.5, "AABBCC2Site vs AABC2Site");
  EXPECT_LT(std::fabs(both[0]), 200.0);  // a dilution heat, not the cell's whole dimer heat
}
