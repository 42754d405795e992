// The general simplex solver against the specialised solvers, and its handling of absent
// components, bad input and guesses.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "kit/gausdev.h"
#include "models/generalmal.h"
#include "models/massaction.h"

namespace {

// A small model in 1-based storage.
struct TableModel {
  int nc, ns;
  std::vector<double> kas;
  std::vector<std::vector<double>> rows;
  std::vector<double*> mat;
  TableModel(int ncomps, std::vector<std::vector<double>> stoich, std::vector<double> constants)
      : nc(ncomps), ns(int(constants.size())), kas(ns + 1), rows(ncomps + 1), mat(ncomps + 1) {
    for (int s = 1; s <= ns; ++s) kas[s] = constants[s - 1];
    for (int c = 1; c <= nc; ++c) {
      rows[c].assign(ns + 1, 0.0);
      for (int s = 1; s <= ns; ++s) rows[c][s] = stoich[c - 1][s - 1];
      mat[c] = rows[c].data();
    }
  }
  bool Solve(std::vector<double> targets, std::vector<double>& species, std::vector<double>& totals,
             double* guess = nullptr) {
    targets.insert(targets.begin(), 0.0);
    species.assign(ns + 1, -1.0);
    totals.assign(nc + 1, -1.0);
    return GeneralMassActionLaw(nc, ns, kas.data(), mat.data(), species.data(), totals.data(),
                                targets.data(), guess, true);
  }
};

TableModel ABB(double K1, double K2) {
  // species A, B, AB, ABB
  return TableModel(2, {{1, 0, 1, 1}, {0, 1, 1, 2}}, {1, 1, K1, K1 * K2});
}

}  // namespace

TEST(GeneralSolver, AgreesWithOneComplexClosedForm) {
  TableModel m(2, {{1, 0, 1}, {0, 1, 1}}, {1, 1, 1e8});
  struct Case { double A, B; };
  for (Case c : {Case{1e-6, 2e-6}, Case{1e-5, 1e-7}, Case{3e-9, 1e-6}}) {
    std::vector<double> sp, tot;
    ASSERT_TRUE(m.Solve({c.A, c.B}, sp, tot));
    double a, b, ab, n1, n2, n3;
    MassConservationABC(NOCENTERPIECE, &a, &b, &ab, &n1, &n2, &n3, c.A, c.B, 1e8, 0, 0, 0, 0, 0, 0);
    EXPECT_NEAR(sp[3] / ab, 1.0, 1e-5);
    EXPECT_NEAR(tot[1] / c.A, 1.0, 1e-6);
    EXPECT_NEAR(tot[2] / c.B, 1.0, 1e-6);
  }
}

// Free A of A + B ⇌ AB: the positive root of K·a² + (1 + K·(B − A))·a − A = 0, in the form free of
// cancellation on either side of equivalence.
double FreeAOfOneComplex(double A, double B, double K) {
  const double q = 1.0 + K * (B - A), root = std::sqrt(q * q + 4.0 * K * A);
  return q >= 0.0 ? 2.0 * A / (q + root) : (root - q) / (2.0 * K);
}

// At calorimeter concentrations with tight binding the free concentrations fall by decades near
// equivalence; the solver still meets the balances and the closed-form free concentrations to
// 1e-9 relative.
TEST(GeneralSolver, TightOneComplexMatchesTheClosedFormAcrossEquivalence) {
  const double K = 1e7, A = 2e-5;
  TableModel m(2, {{1, 0, 1}, {0, 1, 1}}, {1, 1, K});
  for (double B : {1e-7, 1e-5, 1.99e-5, 2e-5, 2.01e-5, 4e-5, 2e-4}) {
    SCOPED_TRACE(testing::Message() << "B " << B);
    std::vector<double> sp, tot;
    ASSERT_TRUE(m.Solve({A, B}, sp, tot));
    EXPECT_NEAR(sp[1], FreeAOfOneComplex(A, B, K), 1e-9 * sp[1]);
    EXPECT_NEAR(sp[2], FreeAOfOneComplex(B, A, K), 1e-9 * sp[2]);
    EXPECT_NEAR(sp[1] + sp[3], A, 1e-9 * A);
    EXPECT_NEAR(sp[2] + sp[3], B, 1e-9 * B);
  }
}

TEST(GeneralSolver, AgreesWithTwoSiteAndDimerSolvers) {
  TableModel m = ABB(1e6, 0.25);
  std::vector<double> sp, tot;
  ASSERT_TRUE(m.Solve({2e-6, 5e-6}, sp, tot));
  double a, b, ab, abb, n[4];
  EXPECT_TRUE(MassConservationABB(NOCENTERPIECE, &a, &b, &ab, &abb, &n[0], &n[1], &n[2], &n[3], 2e-6,
                                  5e-6, 1e6, 0.25, 0, 0, 0, 0, 0, 0));
  EXPECT_NEAR(sp[1] / a, 1.0, 1e-5);
  EXPECT_NEAR(sp[4] / abb, 1.0, 1e-5);

  TableModel dimer(1, {{1, 2}}, {1, 1e7});
  ASSERT_TRUE(dimer.Solve({4e-6}, sp, tot));
  double c1, c2, n1, n2;
  MassConservationAAn(NOCENTERPIECE, &c1, &c2, &n1, &n2, nullptr, 4e-6, 1e7, 0, 0, 2.0, 1.0, 0, 0, 0);
  EXPECT_NEAR(sp[1] / c1, 1.0, 1e-6);
}

TEST(GeneralSolver, AbsentComponentsComeBackAsExactZeros) {
  // A, B, C with AB, BC, ABC
  TableModel m(3, {{1, 0, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 1}},
               {1, 1, 1, 1e6, 1e5, 1e12});
  std::vector<double> sp, tot;
  ASSERT_TRUE(m.Solve({1e-6, 0.0, 2e-6}, sp, tot));
  EXPECT_EQ(tot[2], 0.0);
  for (int s : {2, 4, 5, 6}) EXPECT_EQ(sp[s], 0.0) << s;
  EXPECT_NEAR(sp[1] / 1e-6, 1.0, 1e-6);  // A and C alone do not bind
  EXPECT_NEAR(sp[3] / 2e-6, 1.0, 1e-6);

  ASSERT_TRUE(m.Solve({0.0, 0.0, 2e-6}, sp, tot));  // two removed in turn
  EXPECT_NEAR(sp[3] / 2e-6, 1.0, 1e-6);
  EXPECT_EQ(sp[1] + sp[2] + sp[4] + sp[5] + sp[6], 0.0);

  EXPECT_TRUE(m.Solve({0.0, 0.0, 0.0}, sp, tot));  // nothing at all: zeros and success
  for (int s = 1; s <= 6; ++s) EXPECT_EQ(sp[s], 0.0);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(tot[c], 0.0);
}

TEST(GeneralSolver, NegativeTargetGivesDefinedZerosAndFailure) {
  TableModel m = ABB(1e6, 1.0);
  std::vector<double> sp, tot;
  EXPECT_FALSE(m.Solve({1e-6, -1e-6}, sp, tot));
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(sp[s], 0.0);
  for (int c = 1; c <= 2; ++c) EXPECT_EQ(tot[c], 0.0);
}

TEST(GeneralSolver, GuessesOnEitherSideOfTheGoodGuessThresholdReachTheAnswer) {
  // Without complexes (K = 0) the totals of a guess are the guess itself, so the guess
  // decides alone; a good guess is refined directly, a bad one by continuation, and both end
  // at the answer.
  TableModel m(2, {{1, 0, 1}, {0, 1, 1}}, {1, 1, 0.0});
  std::vector<double> sp, tot;
  std::vector<double> guess = {0, 1.5e-6, 1e-6, 0};
  ASSERT_TRUE(m.Solve({1e-6, 1e-6}, sp, tot, guess.data()));
  EXPECT_NEAR(sp[1], 1e-6, 1e-12);
  guess[1] = 1.501e-6;
  ASSERT_TRUE(m.Solve({1e-6, 1e-6}, sp, tot, guess.data()));
  EXPECT_NEAR(sp[1], 1e-6, 1e-12);
}

TEST(GeneralSolver, StrongBindingAcrossDecades) {
  for (double K : {1e3, 1e9, 1e15}) {
    for (double A : {1e-12, 1e-6, 1e-2}) {
      TableModel m = ABB(K, 1.0);
      std::vector<double> sp, tot;
      bool ok = m.Solve({A, 2.0 * A}, sp, tot);
      for (double v : sp) EXPECT_TRUE(std::isfinite(v));
      EXPECT_EQ(ok, std::fabs(tot[1] / A - 1) <= 1e-6 && std::fabs(tot[2] / (2 * A) - 1) <= 1e-6);
      EXPECT_TRUE(ok) << K << " " << A;
    }
  }
}

TEST(GeneralSolver, SameSeedReplaysTheSameSolution) {
  TableModel m = ABB(3e6, 2e5);
  std::vector<double> sp1, sp2, tot;
  MassActionSetRandomSeed(7);
  ASSERT_TRUE(m.Solve({2e-6, 5e-6}, sp1, tot));
  MassActionSetRandomSeed(7);
  ASSERT_TRUE(m.Solve({2e-6, 5e-6}, sp2, tot));
  EXPECT_EQ(sp1, sp2);
}

// Where Newton cannot go (a negative stoichiometry: a deprotonated species M·H⁻¹), the simplex
// solves from a random spread. Its result depends only on the problem: not on the solves the
// thread did before, nor on which thread solves it.
TEST(GeneralSolver, SimplexSolutionDependsOnlyOnItsProblemNotOnItsThread) {
  ResetRandomGenerators();  // drops a seed an earlier test gave this thread's solves
  TableModel m(2, {{1, 0, 1}, {0, 1, -1}}, {1, 1, 1e-6});
  std::vector<double> first, tot, other, again, onThread;
  ASSERT_TRUE(m.Solve({1e-6, 1e-5}, first, tot));
  m.Solve({2e-6, 3e-5}, other, tot);
  ASSERT_TRUE(m.Solve({1e-6, 1e-5}, again, tot));
  EXPECT_EQ(first, again);
  std::thread([&] {
    std::vector<double> t;
    m.Solve({1e-6, 1e-5}, onThread, t);
  }).join();
  EXPECT_EQ(first, onThread);
}
