// Two-site competition solvers.
#include <gtest/gtest.h>

#include <cmath>

#include "models/massaction.h"
#include "models/ternary.h"
#include "massB_fixture.h"

namespace {

constexpr CENTERPIECETYPE kNo = NOCENTERPIECE;

// Relative mass error, or the absolute mass when the total is zero and a division would fail.
double Dev(double mass, double total) {
  return total == 0 ? std::fabs(mass) : std::fabs(mass - total) / total;
}

// o = a, b, c, ab, ba, bab, cb, bc, bcb
bool Comp(double A, double B, double C, const double (&K)[6], double (&o)[9]) {
  // Receives the cell factors, which are dropped because these cases have no centerpiece.
  double n[9];
  return MassConservationTernABC2Sitecomp(kNo, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6],
                                          &o[7], &o[8], &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                          &n[6], &n[7], &n[8], A, B, C, K[0], K[1], K[2], K[3],
                                          K[4], K[5], 0, 0, 0, 0, 0, 0, 0);
}

// o = a, b, c, ab, ba, bab, ac, ca, cac, bac, cab
bool Comp2(double A, double B, double C, const double (&K)[8], double (&o)[11]) {
  double n[11];
  return MassConservationTernABC2Sitecomp2(
      kNo, &o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8], &o[9], &o[10], &n[0],
      &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], A, B, C, K[0], K[1],
      K[2], K[3], K[4], K[5], K[6], K[7], 0, 0, 0, 0, 0, 0, 0);
}

using CompetitionTest = QuietSolverTest;

// Together with the totals below, the product of constant and concentration runs from 1e-15,
// practically unbound, to 1e10, practically saturated.
const double kKs[] = {1e-3, 1e3, 1e6, 1e9, 1e12};
const double kTots[] = {1e-12, 1e-9, 1e-6, 1e-2};

}  // namespace

TEST_F(CompetitionTest, TwoSiteCompetitionConservesMassAtExtremes) {
  for (double K : kKs)
    for (double A : kTots)
      for (double B : kTots)
        for (double C : {1e-12, 1e-6, 1e-2}) {
          double o[9];
          // The third and sixth constants belong to complexes with two B and are overall
          // constants, so they scale with K squared. For K = 1e6 the first three are 1e6, 3.3e5
          // and 5e11.
          const bool ok = Comp(A, B, C, {K, K / 3, K * K / 2, K / 5, K / 7, K * K / 30}, o);
          SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B << " C " << C);
          ASSERT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]));
          EXPECT_LT(Dev(o[0] + o[3] + o[4] + o[5], A), 1e-6);
          // bab and bcb hold two B each and count double.
          EXPECT_LT(Dev(o[1] + o[3] + o[4] + 2 * o[5] + o[6] + o[7] + 2 * o[8], B), 1e-6);
          EXPECT_LT(Dev(o[2] + o[6] + o[7] + o[8], C), 1e-6);
          // Checked after the balances, so that a failing case also shows how far the masses are
          // off.
          EXPECT_TRUE(ok);
        }
}

TEST_F(CompetitionTest, CompetitionOfBAndCForAConservesMassAtExtremes) {
  for (double K : {1e-3, 1e3, 1e6, 1e9})
    for (double A : kTots)
      for (double B : {1e-12, 1e-6, 1e-2})
        for (double C : {1e-12, 1e-6, 1e-2})
          for (double Kmixed : {0.0, 1.0}) {
            double o[11];
            // The last two constants belong to the mixed complexes bac and cab; a Kmixed of 0
            // switches both off while the other six stay in place.
            const bool ok = Comp2(A, B, C,
                                  {K, K / 2, K * K / 4, K / 3, K / 4, K * K / 12, Kmixed * K * K / 6,
                                   Kmixed * K * K / 8},
                                  o);
            SCOPED_TRACE(testing::Message()
                         << "K " << K << " A " << A << " B " << B << " C " << C << " " << Kmixed);
            ASSERT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]));
            const double a = o[0], b = o[1], c = o[2], ab = o[3], ba = o[4], bab = o[5],
                         ac = o[6], ca = o[7], cac = o[8], bac = o[9], cab = o[10];
            // The mixed complexes hold one A, one B and one C, so they count once in each of the
            // three balances; bab and cac count double for B and C.
            EXPECT_LT(Dev(a + ab + ba + bab + ac + ca + cac + bac + cab, A), 1e-6);
            EXPECT_LT(Dev(b + ab + ba + 2 * bab + bac + cab, B), 1e-6);
            EXPECT_LT(Dev(c + ac + ca + 2 * cac + bac + cab, C), 1e-6);
            if (Kmixed == 0) {
              EXPECT_EQ(bac + cab, 0);
            }
            EXPECT_TRUE(ok);
          }
}

// Without C the two-site competition is the independent two-site model of A and B.
TEST_F(CompetitionTest, AbsentComponentsReduceToSmallerModels) {
  double o[9];
  // The last three constants describe binding of C and must not matter while its total is zero.
  ASSERT_TRUE(Comp(2e-6, 3e-6, 0, {1e6, 2e5, 1e11, 1e6, 1e6, 1e12}, o));
  double a, b, ab, ba, bab, na, nb, nab, nba, nbab;
  ASSERT_TRUE(MassConservationABBIndep(kNo, &a, &b, &ab, &ba, &bab, &na, &nb, &nab, &nba, &nbab,
                                       2e-6, 3e-6, 1e6, 2e5, 1e11, 0, 0, 0, 0, 0, 0));
  // Exact equality is intended: the reduced case has to give the very numbers of the two-site
  // solver, not just close ones.
  EXPECT_EQ(o[0], a);
  EXPECT_EQ(o[1], b);
  EXPECT_EQ(o[5], bab);
  EXPECT_EQ(o[2], 0);
  EXPECT_EQ(o[6] + o[7] + o[8], 0);
  // Without A: C with two B sites, A free at its total.
  ASSERT_TRUE(Comp(0, 3e-6, 2e-6, {1e6, 2e5, 1e11, 1e6, 1e6, 1e12}, o));
  EXPECT_EQ(o[0], 0);
  EXPECT_LT(Dev(o[2] + o[6] + o[7] + o[8], 2e-6), 1e-9);
  EXPECT_LT(Dev(o[1] + o[6] + o[7] + 2 * o[8], 3e-6), 1e-9);
}

// The macroscopic variant with single sites (KAB2 = KCB2 = 0) is A and C competing for B:
// the triple-complex solver with B as its hub and no triple complex gives the same speciation.
TEST_F(CompetitionTest, MacroscopicSingleSitesMatchTheTripleComplexSolver) {
  double a, b, c, ab, bab, cb, bcb, n[7];
  ASSERT_TRUE(MassConservationTernABC2SitecompMACRO(
      kNo, &a, &b, &c, &ab, &bab, &cb, &bcb, &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6],
      4e-6, 3e-6, 5e-6, 2e6, 0, 7e5, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(bab + bcb, 0);
  double ta, tb, tc, tab, tac, tabc, m[6];
  // The hub comes first in this solver, so B takes the leading place in both outputs and totals.
  // tab is then the complex of B with A at 2e6, and tac that of B with C at 7e5, to be compared
  // with cb.
  ASSERT_TRUE(MassConservationTernABC(kNo, &tb, &ta, &tc, &tab, &tac, &tabc, &m[0], &m[1], &m[2],
                                      &m[3], &m[4], &m[5], 3e-6, 4e-6, 5e-6, 2e6, 7e5, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0));
  // The tolerance of this macro is absolute, so it is scaled by the expected value to make it
  // relative.
  EXPECT_NEAR(a, ta, 1e-9 * ta);
  EXPECT_NEAR(b, tb, 1e-9 * tb);
  EXPECT_NEAR(cb, tac, 1e-9 * tac);
  EXPECT_NEAR(ab, tab, 1e-9 * tab);
}
