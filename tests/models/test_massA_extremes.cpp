// Every one- and two-component solver over constants 1e-3..1e15 M⁻¹ and totals 1e-12..1e-2 M:
// mass balances from the returned species, no NaN, and a success flag that tells the truth.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "models/generalmal.h"
#include "models/massaction.h"

namespace {

// K times total runs from 1e-15 (1e-3 · 1e-12) to 1e13 (1e15 · 1e-2), so the solvers meet both
// almost no binding and almost complete binding.
const double kConstants[] = {1e-3, 1e3, 1e9, 1e15};
const double kTotals[] = {1e-12, 1e-7, 1e-2};

// Relative misses of the A and B balances computed from the species a solver returned.
struct Balance {
  double missA, missB;
  bool finite;
};

// A NaN miss fails too, because comparisons with NaN are false.
bool Holds(const Balance& b) { return b.finite && b.missA <= 1e-6 && b.missB <= 1e-6; }

// Dividing by the total holds every concentration to the same standard: at 1e-12 M a miss of 1e-6
// is only 1e-18 M. The total must not be zero.
double Miss(double computed, double total) { return std::fabs(computed - total) / total; }

// Runs solve on 4 · 3 · 3 = 36 problems. The callback hands back the solver's own verdict through
// ok and, separately, the balances it recomputes from the species, so that one can be tested
// against the other.
void CheckGrid(const std::string& name,
               const std::function<Balance(double K, double A, double B, bool* ok)>& solve) {
  for (double K : kConstants)
    for (double A : kTotals)
      for (double B : kTotals) {
        bool ok = false;
        Balance bal = solve(K, A, B, &ok);
        std::string where = name + " K " + std::to_string(K) + " A " + std::to_string(A) +
                            " B " + std::to_string(B);
        EXPECT_TRUE(bal.finite) << where;
        EXPECT_TRUE(Holds(bal)) << where << " miss " << bal.missA << " " << bal.missB;
        // Compares in both directions: a solver that reports success on a missed balance fails
        // here, and so does one that reports failure on a good solution.
        EXPECT_EQ(ok, Holds(bal)) << where;
      }
}

}  // namespace

TEST(Extremes, OneComponentSolvers) {
  for (double K : kConstants)
    for (double A : kTotals) {
      double c1, c2, c4, n1, n2, n4;
      EXPECT_TRUE(MassConservationAAn(NOCENTERPIECE, &c1, &c2, &n1, &n2, nullptr, A, K, 0, 0, 3.0,
                                      1.0, 0, 0, 0));
      EXPECT_LE(Miss(c1 + 3 * c2, A), 1e-6) << K << " " << A;
      // A + A2 + A4 with the overall tetramer constant K² (M⁻³).
      EXPECT_TRUE(MassConservationA124(NOCENTERPIECE, &c1, &c2, &c4, &n1, &n2, &n4, nullptr, A, K,
                                       K * K, 0, 0, 0, 0, 1.0, 0, 0, 0));
      EXPECT_LE(Miss(c1 + 2 * c2 + 4 * c4, A), 1e-6) << K << " " << A;
      // Same species sizes as above, now given as the arguments 2 and 4, so the balance weights
      // below must follow them. K³ reaches 1e45 at the largest K, still far inside the range of
      // double.
      EXPECT_TRUE(MassConservationAmn(NOCENTERPIECE, &c1, &c2, &c4, &n1, &n2, &n4, nullptr, A, K,
                                      K * K * K, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0));
      EXPECT_LE(Miss(c1 + 2 * c2 + 4 * c4, A), 1e-6) << K << " " << A;
    }
}

TEST(Extremes, OneComplex) {
  CheckGrid("ABC", [](double K, double A, double B, bool* ok) {
    // n only receives the cell factors. Without a centerpiece they are 1, so the balances leave
    // them out.
    double a, b, ab, n[3];
    *ok = MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &n[0], &n[1], &n[2], A, B, K, 0, 0, 0, 0, 0, 0);
    // One NaN or infinite species makes the whole sum non-finite, so a single test covers them
    // all.
    return Balance{Miss(a + ab, A), Miss(b + ab, B), std::isfinite(a + b + ab)};
  });
}

TEST(Extremes, TwoAndThreeSites) {
  CheckGrid("ABB", [](double K, double A, double B, bool* ok) {
    // The second constant is stepwise: abb = K · 0.5K · a · b².
    double a, b, ab, abb, n[4];
    *ok = MassConservationABB(NOCENTERPIECE, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], A, B, K,
                              0.5 * K, 0, 0, 0, 0, 0, 0);
    return Balance{Miss(a + ab + abb, A), Miss(b + ab + 2 * abb, B), std::isfinite(a + b + ab + abb)};
  });
  CheckGrid("ABTrimer", [](double K, double A, double B, bool* ok) {
    double a, b, ab, abb, abbb, n[5];
    *ok = MassConservationABTrimer(NOCENTERPIECE, &a, &b, &ab, &abb, &abbb, &n[0], &n[1], &n[2],
                                   &n[3], &n[4], A, B, K, 0.5 * K, 0.2 * K, 0, 0, 0, 0, 0, 0);
    return Balance{Miss(a + ab + abb + abbb, A), Miss(b + ab + 2 * abb + 3 * abbb, B),
                   std::isfinite(a + b + ab + abb + abbb)};
  });
  CheckGrid("AB1B2", [](double K, double A, double B, bool* ok) {
    // ab and ba are two different 1:1 complexes, so both count once in each balance. The last
    // constant is overall, not stepwise: 0.3K² is the product of the site constants K and 0.3K,
    // which makes the sites independent.
    double a, b, ab, ba, bab, n[5];
    *ok = MassConservationAB1B2(NOCENTERPIECE, &a, &b, &ab, &ba, &bab, &n[0], &n[1], &n[2], &n[3],
                                &n[4], A, B, K, 0.3 * K, 0.3 * K * K, 0, 0, 0, 0, 0, 0);
    return Balance{Miss(a + ab + ba + bab, A), Miss(b + ab + ba + 2 * bab, B),
                   std::isfinite(a + b + ab + ba + bab)};
  });
}

TEST(Extremes, DimerisingModels) {
  CheckGrid("AABC2Site", [](double K, double A, double B, bool* ok) {
    // All four constants are overall ones, so aabb = K³ · a² · b².
    double a, aa, b, ab, aab, aabb, n[6];
    *ok = MassConservationAABC2Site(NOCENTERPIECE, &a, &aa, &b, &ab, &aab, &aabb, &n[0], &n[1], &n[2],
                                    &n[3], &n[4], &n[5], A, B, 0.1 * K, K, K * K, K * K * K, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0);
    return Balance{Miss(a + 2 * aa + ab + 2 * aab + 2 * aabb, A), Miss(b + ab + aab + 2 * aabb, B),
                   std::isfinite(a + aa + b + ab + aab + aabb)};
  });
  CheckGrid("AABBCC2Site", [](double K, double A, double B, bool* ok) {
    double a, aa, b, bb, ab, aab, bba, aabb, n[8];
    *ok = MassConservationAABBCC2Site(NOCENTERPIECE, &a, &aa, &b, &bb, &ab, &aab, &bba, &aabb, &n[0],
                                      &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], A, B, 0.1 * K,
                                      0.2 * K, K, K * K, K * K, K * K * K, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0);
    // aab and bba mirror each other: aab weighs 2 in A and 1 in B, bba 1 in A and 2 in B.
    return Balance{Miss(a + 2 * aa + ab + 2 * aab + bba + 2 * aabb, A),
                   Miss(b + 2 * bb + ab + aab + 2 * bba + 2 * aabb, B),
                   std::isfinite(a + aa + b + bb + ab + aab + bba + aabb)};
  });
}

TEST(Extremes, GeneralSolverOnTheTwoSiteModel) {
  CheckGrid("general ABB", [](double K, double A, double B, bool* ok) {
    // Storage is 1-based, so entry 0 is a filler. The free species have constant 1 and the
    // complexes need overall constants: the stepwise K and 0.5K of the ABB case above become K and
    // 0.5K².
    double kas[5] = {0, 1, 1, K, K * 0.5 * K};
    double rowA[5] = {0, 1, 0, 1, 1}, rowB[5] = {0, 0, 1, 1, 2};
    double* mat[3] = {nullptr, rowA, rowB};
    double sp[5], tot[3], tgt[3] = {0, A, B};
    *ok = GeneralMassActionLaw(2, 4, kas, mat, sp, tot, tgt, nullptr, true);
    // Uses the species rather than the totals in tot, so the check does not rest on the solver's
    // own sums.
    return Balance{Miss(sp[1] + sp[3] + sp[4], A), Miss(sp[2] + sp[3] + 2 * sp[4], B),
                   std::isfinite(sp[1] + sp[2] + sp[3] + sp[4])};
  });
}
