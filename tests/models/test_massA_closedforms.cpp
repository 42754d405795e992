// Speciation against closed forms and conservation laws.
#include <gtest/gtest.h>

#include <cmath>

#include "models/massaction.h"

namespace {

// Free A of A + B ⇌ AB, all factors 1: a = [(A−B)K − 1 + √((1 + K(B−A))² + 4KA)]/(2K),
// evaluated in long double so that its cancellation does not matter at the values used.
double FreeAQuadratic(double A, double B, double K) {
  long double Al = A, Bl = B, Kl = K;
  long double s = std::sqrt((1 + Kl * (Bl - Al)) * (1 + Kl * (Bl - Al)) + 4 * Kl * Al);
  return double(((Al - Bl) * Kl - 1 + s) / (2 * Kl));
}

}  // namespace

TEST(ClosedForms, OneComplexEqualsTheQuadratic) {
  struct Case { double A, B, K; };
  for (Case c : {Case{1e-6, 2e-6, 1e6}, Case{5e-6, 1e-6, 1e5}, Case{1e-5, 1e-5, 1e8},
                 Case{3e-7, 1e-4, 1e4}, Case{1e-4, 3e-7, 1e7}}) {
    double a, b, ab, na, nb, nc;
    EXPECT_TRUE(MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &na, &nb, &nc, c.A, c.B, c.K, 0, 0,
                                    0, 0, 0, 0));
    double expect = FreeAQuadratic(c.A, c.B, c.K);
    EXPECT_NEAR(a / expect, 1.0, 1e-10) << c.A << " " << c.B << " " << c.K;
    EXPECT_NEAR((a + ab) / c.A, 1.0, 1e-12);
    EXPECT_NEAR((b + ab) / c.B, 1.0, 1e-12);
    EXPECT_EQ(na, 1.0);
  }
}

TEST(ClosedForms, OneComplexBalancesHoldWithCellFactors) {
  double a, b, ab, na, nb, nc;
  double sigma = 3.5e-7;  // roughly 20000 rpm at 20 °C, per g/mol
  EXPECT_TRUE(MassConservationABC(DOUBLESECTOR, &a, &b, &ab, &na, &nb, &nc, 4e-6, 7e-6, 3e6, sigma,
                                  15000, 25000, 7.0, 6.9, 7.2));
  EXPECT_NE(na, 1.0);
  EXPECT_NEAR((na * a + nc * ab) / 4e-6, 1.0, 1e-10);
  EXPECT_NEAR((nb * b + nc * ab) / 7e-6, 1.0, 1e-10);
  EXPECT_DOUBLE_EQ(ab, 3e6 * a * b);
}

TEST(ClosedForms, MonomerDimer) {
  for (double K : {1e3, 1e6, 1e9, 1e12, 1e15}) {
    for (double ctot : {1e-12, 1e-9, 1e-6, 1e-2}) {
      double c1, c2, n1, n2;
      EXPECT_TRUE(MassConservationAAn(NOCENTERPIECE, &c1, &c2, &n1, &n2, nullptr, ctot, K, 0, 0, 2.0,
                                      1.0, 0, 0, 0));
      long double x = 8.0L * K * ctot;
      // (√(1 + 8Kc) − 1)/(4K) written without cancellation.
      double expect = double(2.0L * ctot / (std::sqrt(1.0L + x) + 1.0L));
      EXPECT_NEAR(c1 / expect, 1.0, 1e-9) << K << " " << ctot;
      EXPECT_NEAR((c1 + 2 * c2) / ctot, 1.0, 1e-9);
    }
  }
}
