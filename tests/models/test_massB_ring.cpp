// Four-component ring model and its three-component chains.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/nrutil.h"
#include "models/generalmal.h"
#include "models/ring.h"
#include "models/ternary.h"
#include "massB_fixture.h"

namespace {

// Ring constants: AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD (M⁻¹, M⁻², M⁻³).
struct RingK {
  double k[9];
};
const RingK kRing{{1e6, 2e5, 5e5, 3e6, 1e12, 2e11, 3e12, 1e13, 1e19}};

// c = free A, B, C, D, AB, BC, CD, DA, ABC, BCD, CDA, DAB, ABCD
bool Ring(double A, double B, double C, double D, const RingK& K, double (&c)[13]) {
  const double* k = K.k;
  return MassConservationQuadABCD(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                  &c[9], &c[10], &c[11], &c[12], A, B, C, D, k[0], k[1], k[2],
                                  k[3], k[4], k[5], k[6], k[7], k[8]);
}

// Component masses of the 13 ring species.
void RingMasses(const double (&c)[13], double (&m)[4]) {
  m[0] = c[0] + c[4] + c[7] + c[8] + c[10] + c[11] + c[12];
  m[1] = c[1] + c[4] + c[5] + c[8] + c[9] + c[11] + c[12];
  m[2] = c[2] + c[5] + c[6] + c[8] + c[9] + c[10] + c[12];
  m[3] = c[3] + c[6] + c[7] + c[9] + c[10] + c[11] + c[12];
}

class RingTest : public QuietSolverTest {
 protected:
  void SetUp() override {
    QuietSolverTest::SetUp();
    MassActionSetRandomSeed(12345);
  }
};

}  // namespace

TEST_F(RingTest, FullRingConservesEveryComponent) {
  const double tot[4] = {2e-6, 3e-6, 1e-6, 4e-6};
  double c[13], m[4];
  ASSERT_TRUE(Ring(tot[0], tot[1], tot[2], tot[3], kRing, c));
  RingMasses(c, m);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], tot[i], 1e-6 * tot[i]) << i;
  // Every complex obeys mass action with its own constant.
  EXPECT_NEAR(c[4], kRing.k[0] * c[0] * c[1], 1e-9 * c[4]);
  EXPECT_NEAR(c[12], kRing.k[8] * c[0] * c[1] * c[2] * c[3], 1e-9 * c[12]);
}

// With C absent the ring is the chain B–A–D: AB, DA and DAB, which is the triple-complex model
// with A as the hub and D in place of C.
TEST_F(RingTest, RingWithoutCMatchesTheTripleComplexSolver) {
  const double A = 3e-6, B = 2e-6, D = 4e-6;
  double c[13];
  ASSERT_TRUE(Ring(A, B, 0, D, kRing, c));
  double a, b, d, ab, ad, abd, n[6];
  ASSERT_TRUE(MassConservationTernABC(NOCENTERPIECE, &a, &b, &d, &ab, &ad, &abd, &n[0], &n[1],
                                      &n[2], &n[3], &n[4], &n[5], A, B, D, kRing.k[0], kRing.k[3],
                                      kRing.k[7], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  // The general solver meets the balances to 1e-6 relative; the free concentrations follow to
  // about that precision divided by the binding strength, the complexes closely.
  EXPECT_NEAR(c[4], ab, 1e-5 * A);
  EXPECT_NEAR(c[7], ad, 1e-5 * A);
  EXPECT_NEAR(c[11], abd, 1e-5 * A);
  EXPECT_NEAR(c[1], b, 1e-5 * B);
  EXPECT_NEAR(c[3], d, 1e-5 * D);
  // B and D never pair, and nothing that contains C forms.
  EXPECT_EQ(c[2] + c[5] + c[6] + c[8] + c[9] + c[10] + c[12], 0);
}

TEST_F(RingTest, AbsentMembersRemoveTheirSpecies) {
  double c[13], m[4];
  // A and C absent: B and D stay free and unbound.
  ASSERT_TRUE(Ring(0, 2e-6, 0, 3e-6, kRing, c));
  EXPECT_NEAR(c[1], 2e-6, 2e-12);
  EXPECT_NEAR(c[3], 3e-6, 3e-12);
  double complexes = 0;
  for (int i = 4; i < 13; ++i) complexes += c[i];
  EXPECT_EQ(complexes, 0);
  // Only B absent: the full ring table; the species that hold B are zero.
  ASSERT_TRUE(Ring(2e-6, 0, 1e-6, 3e-6, kRing, c));
  EXPECT_EQ(c[1] + c[4] + c[5] + c[8] + c[9] + c[11] + c[12], 0);
  EXPECT_GT(c[6], 0);
  RingMasses(c, m);
  EXPECT_NEAR(m[0], 2e-6, 2e-12);
  EXPECT_NEAR(m[2], 1e-6, 1e-12);
}

TEST_F(RingTest, GuessedEntryPointFallsBackWithoutAUsableGuess) {
  const double* k = kRing.k;
  double g[13], u[13];
  MassActionSetRandomSeed(7);
  ASSERT_TRUE(MassConservationQuadABCDwguess(
      &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10], &g[11],
      &g[12], 2e-6, 3e-6, 1e-6, 4e-6, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], 1e-7,
      0, 1e-7, 1e-7));
  MassActionSetRandomSeed(7);
  ASSERT_TRUE(Ring(2e-6, 3e-6, 1e-6, 4e-6, kRing, u));
  for (int i = 0; i < 13; ++i) EXPECT_EQ(g[i], u[i]) << i;
  // A good guess (the solution itself) converges to the same speciation.
  ASSERT_TRUE(MassConservationQuadABCDwguess(
      &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10], &g[11],
      &g[12], 2e-6, 3e-6, 1e-6, 4e-6, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], u[0],
      u[1], u[2], u[3]));
  for (int i = 4; i < 13; ++i) EXPECT_NEAR(g[i], u[i], 1e-5 * 4e-6) << i;
}

TEST_F(RingTest, TableBuildersRefuseOtherSizes) {
  double* K = dvector(1, 13);
  double** S = dmatrix(1, 4, 1, 13);
  for (int s = 1; s <= 13; ++s) {
    K[s] = -1;
    for (int c = 1; c <= 4; ++c) S[c][s] = -1;
  }
  MakeQuadABCDModel(3, 13, K, S, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  MakeTripleBCDModel(3, 7, K, S, 1, 2, 3);
  EXPECT_EQ(K[5], -1);
  EXPECT_EQ(S[1][1], -1);
  MakeQuadABCDModel(4, 13, K, S, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  EXPECT_EQ(K[13], 9);
  EXPECT_EQ(S[1][8] + S[2][8] + S[3][8] + S[4][8], 2);  // DA
  EXPECT_EQ(S[2][8], 0);
  free_dmatrix(S, 1, 4, 1, 13);
  free_dvector(K, 1, 13);
}

// Weak and strong rings at dilute and concentrated totals: the solver reports success and every
// balance holds to its tolerance.
TEST_F(RingTest, ConservesMassAtExtremes) {
  for (double K : {1e3, 1e9, 1e13})
    for (double A : {1e-10, 1e-3})
      for (double B : {1e-9, 1e-4}) {
        SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B);
        const RingK k{{K, K / 2, K / 3, K / 4, K * K, K * K / 2, K * K / 3, K * K / 4,
                       K * K * K}};
        const double tot[4] = {A, B, 1e-6, 2e-6};
        double c[13], m[4];
        ASSERT_TRUE(Ring(tot[0], tot[1], tot[2], tot[3], k, c));
        RingMasses(c, m);
        for (int i = 0; i < 4; ++i) {
          ASSERT_TRUE(std::isfinite(m[i]));
          EXPECT_NEAR(m[i], tot[i], 1.01e-6 * tot[i]) << i;
        }
      }
}

// A cooperative ring titrated as in a calorimeter: A, C and D in the cell at 50, 37.5 and 75 µM,
// B from the syringe up to ten times A; pairs near 1e6–1e7 M⁻¹, each further contact a million
// times stronger. Near equivalence the free concentrations fall by decades and the defect is a
// narrow curved valley in their logarithms; the speciation still meets every balance far inside
// the acceptance, at each injection.
TEST_F(RingTest, CooperativeRingAtCalorimeterConcentrationsMeetsEveryBalance) {
  const double kab = 1e7, kbc = 4e6, kcd = 1.6e7, kda = 2e6, coop = 1e6, A = 5e-5;
  const RingK k{{kab, kbc, kcd, kda, coop * kab * kbc, coop * kbc * kcd, coop * kcd * kda,
                 coop * kda * kab, coop * coop * kab * kbc * kcd}};
  for (double B : {1e-6, 2.5e-5, 4.99e-5, 5.001e-5, 5.1e-5, 1e-4, 5e-4}) {
    SCOPED_TRACE(testing::Message() << "B " << B);
    const double tot[4] = {A, B, 0.75 * A, 1.5 * A};
    double c[13], m[4];
    ASSERT_TRUE(Ring(tot[0], tot[1], tot[2], tot[3], k, c));
    RingMasses(c, m);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], tot[i], 1e-9 * tot[i]) << i;
    EXPECT_NEAR(c[12], k.k[8] * c[0] * c[1] * c[2] * c[3], 1e-9 * c[12]);
  }
}
