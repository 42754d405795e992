// Reductions, limits and warm starts of the two-component solvers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/generalmal.h"
#include "models/massaction.h"

namespace {

constexpr double kSigma = 3.5e-7;  // ω²/(2RT) per g/mol at about 20000 rpm, 20 °C (cm⁻²)

// Deviation relative to the second argument, which must therefore be the nonzero reference value.
double Rel(double x, double y) { return std::fabs(x - y) / std::fabs(y); }

}  // namespace

TEST(TwoComponent, TrimerWithWeakThirdSiteApproachesTwoSites) {
  // Ka3·Btot = 1e-7: above the shortcut, so the trimer search runs; ABBB is ~1e-7 of ABB.
  double A = 2e-6, B = 5e-6, K = 1e6, K2 = 0.5, K3 = 0.02;
  double a, b, ab, abb, abbb, n[5];
  // Without a centerpiece there is no field to average over, so sigma, both masses and the three
  // radii are passed as zero.
  EXPECT_TRUE(MassConservationABTrimer(NOCENTERPIECE, &a, &b, &ab, &abb, &abbb, &n[0], &n[1], &n[2],
                                       &n[3], &n[4], A, B, K, K2, K3, 0, 0, 0, 0, 0, 0));
  double a2, b2, ab2, abb2, m[4];
  EXPECT_TRUE(MassConservationABB(NOCENTERPIECE, &a2, &b2, &ab2, &abb2, &m[0], &m[1], &m[2], &m[3],
                                  A, B, K, K2, 0, 0, 0, 0, 0, 0));
  EXPECT_LT(Rel(a, a2), 1e-6);
  EXPECT_LT(Rel(b, b2), 1e-6);
  EXPECT_LT(Rel(abb, abb2), 1e-6);
  EXPECT_GT(abbb, 0.0);
}

TEST(TwoComponent, TrimerStrongBindingBalancesRelative) {
  // Free B far below 1e-12 M: an absolute tolerance of 1e-12 M would leave it undetermined.
  double A = 1e-5, B = 1e-6, K = 1e15;
  double a, b, ab, abb, abbb, n[5];
  EXPECT_TRUE(MassConservationABTrimer(NOCENTERPIECE, &a, &b, &ab, &abb, &abbb, &n[0], &n[1], &n[2],
                                       &n[3], &n[4], A, B, K, K, K, 0, 0, 0, 0, 0, 0));
  EXPECT_LT(b, 1e-15);
  // Each complex counts as often as it holds the component: B once, twice and three times, A once
  // in each. With no field the cell factors can be left out of the sums.
  EXPECT_LT(Rel(b + ab + 2 * abb + 3 * abbb, B), 1e-9);
  EXPECT_LT(Rel(a + ab + abb + abbb, A), 1e-9);
  EXPECT_NEAR(ab / (K * a * b), 1.0, 1e-12);
}

TEST(TwoComponent, DistinctSitesWithoutDoubleComplexIsOneComplexOfSummedAffinity) {
  double a, b, ab, ba, bab, n[5];
  EXPECT_TRUE(MassConservationAB1B2(NOCENTERPIECE, &a, &b, &ab, &ba, &bab, &n[0], &n[1], &n[2], &n[3],
                                    &n[4], 3e-6, 2e-6, 4e5, 6e5, 0.0, 0, 0, 0, 0, 0, 0));
  // The reference has a single complex with the summed constant 4e5 + 6e5 = 1e6.
  double a1, b1, c1, m[3];
  MassConservationABC(NOCENTERPIECE, &a1, &b1, &c1, &m[0], &m[1], &m[2], 3e-6, 2e-6, 1e6, 0, 0, 0, 0,
                      0, 0);
  EXPECT_LT(Rel(a, a1), 1e-9);
  EXPECT_LT(Rel(ab + ba, c1), 1e-9);
  // Both complexes form from the same free a and b, so their ratio is that of the constants, 4e5 /
  // 6e5, whatever the concentrations are.
  EXPECT_NEAR(ab / ba, 4.0 / 6.0, 1e-12);
  EXPECT_EQ(bab, 0.0);
  // One site only: the closed form, the complex factor reported for both complexes.
  EXPECT_TRUE(MassConservationAB1B2(DOUBLESECTOR, &a, &b, &ab, &ba, &bab, &n[0], &n[1], &n[2], &n[3],
                                    &n[4], 3e-6, 2e-6, 0.0, 6e5, 0.0, kSigma, 2e4, 3e4, 7.1, 6.9, 7.2));
  EXPECT_EQ(ab, 0.0);
  EXPECT_GT(ba, 0.0);
  EXPECT_EQ(n[2], n[3]);
}

TEST(TwoComponent, DimerModelWithoutBDimerUsesLinearLimit) {
  // KBB = K12 = K22 = 0: species A, AA, B, AB, AAB only; checked against the general solver.
  double A = 4e-6, B = 3e-6, KAA = 2e5, KAB = 1e6, K21 = 5e11;
  double a, aa, b, bb, ab, aab, bba, aabb, n[8];
  EXPECT_TRUE(MassConservationAABBCC2Site(NOCENTERPIECE, &a, &aa, &b, &bb, &ab, &aab, &bba, &aabb,
                                          &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], A, B,
                                          KAA, 0, KAB, K21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The general solver counts from 1, so entry 0 is padding. The free components A and B come
  // first with constant 1, followed by AA, AB and AAB.
  std::vector<double> kas = {0, 1, 1, KAA, KAB, K21};
  // Copies of A and of B in each species, in the order of the constants. The last column, 2 and 1,
  // is AAB, so K21 is the overall constant in K21·a²·b, not a stepwise one.
  std::vector<double> rowA = {0, 1, 0, 2, 1, 2}, rowB = {0, 0, 1, 0, 1, 1};
  std::vector<double*> mat = {nullptr, rowA.data(), rowB.data()};
  std::vector<double> sp(6), tot(3), tgt = {0, A, B};
  // Two components and five species. The comparisons below mean nothing if this reference solution
  // fails, hence the assertion that ends the test.
  ASSERT_TRUE(GeneralMassActionLaw(2, 5, kas.data(), mat.data(), sp.data(), tot.data(), tgt.data(),
                                   nullptr, true));
  EXPECT_LT(Rel(a, sp[1]), 1e-5);
  EXPECT_LT(Rel(b, sp[2]), 1e-5);
  EXPECT_LT(Rel(aab, sp[5]), 1e-5);
  EXPECT_EQ(bb + bba + aabb, 0.0);
}

TEST(TwoComponent, DimerModelsWithOneTotalZeroSelfAssociate) {
  double a, aa, b, bb, ab, aabb, n[6];
  EXPECT_TRUE(MassConservationAABBCCHomoHetero(NOCENTERPIECE, &a, &aa, &b, &bb, &ab, &aabb, &n[0],
                                               &n[1], &n[2], &n[3], &n[4], &n[5], 0.0, 2e-6, 1e6, 3e5,
                                               1e6, 1e12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  double c1, c2, m1, m2;
  // With A absent, B remains as a plain monomer-dimer with its own constant 3e5; the other three
  // constants must have no effect.
  MassConservationAAn(NOCENTERPIECE, &c1, &c2, &m1, &m2, nullptr, 2e-6, 3e5, 0, 0, 2, 1, 0, 0, 0);
  EXPECT_DOUBLE_EQ(b, c1);
  EXPECT_DOUBLE_EQ(bb, c2);
  EXPECT_EQ(a + aa + ab + aabb, 0.0);
}

TEST(TwoComponent, CellFactorsWeightEveryBalance) {
  double a, b, ab, abb, n[4];
  double A = 3e-6, B = 6e-6;
  EXPECT_TRUE(MassConservationABB(DOUBLESECTOR, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], A, B,
                                  2e6, 0.5, kSigma, 3e4, 1e4, 7.0, 6.9, 7.2));
  // The concentrations hold at the reference radius of 7.0 cm. Multiplying each by its factor
  // gives the cell average, and it is these averages that add up to the loading concentration.
  EXPECT_LT(Rel(n[0] * a + n[2] * ab + n[3] * abb, A), 1e-9);
  EXPECT_LT(Rel(n[1] * b + n[2] * ab + 2 * n[3] * abb, B), 1e-9);
  EXPECT_GT(n[3], n[2]);  // heavier species, larger average at a mid-cell reference radius
}

TEST(TwoComponent, WarmStartReachesTheSameSpeciation) {
  double ref[4], n[4];
  MassConservationABB(NOCENTERPIECE, &ref[0], &ref[1], &ref[2], &ref[3], &n[0], &n[1], &n[2], &n[3],
                      2e-6, 5e-6, 1e6, 0.3, 0, 0, 0, 0, 0, 0);
  // The starts are zero, far below the free A of the cold solution, and thirty times above it,
  // which here exceeds even the total A of 2e-6 M.
  for (double guess : {0.0, ref[0] * 1e-3, ref[0] * 30.0}) {
    bMCABBExtControl = true;
    MCABBInitial = guess;
    // Free A is a few 1e-7 M, so agreement to 1e-9 relative needs errors below about 1e-16 M. The
    // usual 1e-12 would be too coarse for that.
    MCABBPrecision = 1e-18;
    double c[4];
    EXPECT_TRUE(MassConservationABB(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &n[0], &n[1], &n[2],
                                    &n[3], 2e-6, 5e-6, 1e6, 0.3, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(MCABBExtError);
    EXPECT_LT(Rel(c[0], ref[0]), 1e-9) << guess;
  }
  // Warm start and precision are globals; left as they are, they would carry over into later
  // solver calls.
  bMCABBExtControl = false;
  MCABBPrecision = 1e-12;
}

TEST(TwoComponent, ZeroConstantsAndTotals) {
  double a, b, ab, abb, n[4];
  EXPECT_TRUE(MassConservationABB(NOCENTERPIECE, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], 0.0,
                                  0.0, 1e6, 1.0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(a + b + ab + abb, 0.0);
  // ABB is built on AB, so a second constant of 1e8 forms nothing when the first is zero, and both
  // components stay free at exactly their totals.
  EXPECT_TRUE(MassConservationABB(NOCENTERPIECE, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], 1e-6,
                                  2e-6, 0.0, 1e8, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(a, 1e-6);
  EXPECT_EQ(b, 2e-6);
  EXPECT_EQ(ab + abb, 0.0);
  // Negative totals are invalid: defined outputs and failure.
  EXPECT_FALSE(MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &n[0], &n[1], &n[2], -1e-6, 2e-6, 1e6,
                                   0, 0, 0, 0, 0, 0));
  EXPECT_TRUE(std::isfinite(a + b + ab));
}

TEST(TwoComponent, OneComplexAtConstantsBeyondAnyOverflowGuard) {
  // A closed form without cancellation needs no cut-off for huge constants.
  double a, b, ab, n[3];
  EXPECT_TRUE(MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &n[0], &n[1], &n[2], 2e-6, 1e-6, 1e25,
                                  0, 0, 0, 0, 0, 0));
  EXPECT_NEAR(ab / 1e-6, 1.0, 1e-12);
  EXPECT_NEAR(a / 1e-6, 1.0, 1e-12);
  // Here b is 1e-25 M, while doubles near 1e-6 are about 2e-22 apart. Subtracting the complex from
  // the total could not resolve it.
  EXPECT_NEAR(b / (1e-6 / (1e25 * 1e-6)), 1.0, 1e-9);  // b = ab/(K·a)
}

TEST(TwoComponent, TrimerAcceptsAWarmStartThatAlreadyBalances) {
  double c[5], n[5];
  MassConservationABTrimer(NOCENTERPIECE, &c[0], &c[1], &c[2], &c[3], &c[4], &n[0], &n[1], &n[2],
                           &n[3], &n[4], 2e-6, 5e-6, 1e6, 5e5, 2e5, 0, 0, 0, 0, 0, 0);
  bMCABBExtControl = true;
  // For this solver the start value is free B, the second output. The shift of one part in 1e9
  // makes it recognisable: getting exactly this number back shows that the start was accepted
  // without further refinement.
  MCABBInitial = c[1] * (1 + 1e-9);
  double d[5];
  EXPECT_TRUE(MassConservationABTrimer(NOCENTERPIECE, &d[0], &d[1], &d[2], &d[3], &d[4], &n[0], &n[1],
                                       &n[2], &n[3], &n[4], 2e-6, 5e-6, 1e6, 5e5, 2e5, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(d[1], MCABBInitial);
  bMCABBExtControl = false;
}
