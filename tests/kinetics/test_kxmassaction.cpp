// The mass-action solvers of the reacting-system solver: every solution satisfies its mass
// balances (the speciation of given totals is unique, so this pins it), agrees with the
// speciation solvers of the interaction models, and degenerate inputs take their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kinetics/kinetixfixture.h"
#include "models/massaction.h"
#include "models/ring.h"
#include "models/ternary.h"
#include "platform/sys/files.h"

namespace {

// |x − y| ≤ rel·max(|x|,|y|) + abs
::testing::AssertionResult Near(double x, double y, double rel, double abs) {
  if (std::fabs(x - y) <= rel * std::fmax(std::fabs(x), std::fabs(y)) + abs)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << x << " vs " << y;
}

const double kTotals[] = {1e-12, 1e-9, 1e-6, 1e-4, 1e-2};
const double kConstants[] = {1e-3, 1, 1e3, 1e6, 1e9, 1e12, 1e15};

}  // namespace

class KinetixMassAction : public KinetixTest {};

TEST_F(KinetixMassAction, OneToOneWorkedExampleAndClosedFormAgainstModels) {
  CSedKinetix p;
  double a, b, ab;
  EXPECT_TRUE(p.CKXMassConservationABC(&a, &b, &ab, 1, 1, 1));
  EXPECT_NEAR(a, 0.6180339887, 1e-10);  // (√5 − 1)/2
  EXPECT_NEAR(b, 0.6180339887, 1e-10);
  EXPECT_NEAR(ab, a * b, 1e-15);
  bMCForIsotherm = true;
  for (double ta : kTotals)
    for (double tb : kTotals)
      for (double K : kConstants) {
        p.CKXMassConservationABC(&a, &b, &ab, ta, tb, K);
        // Balances to double precision, each free form without cancellation.
        EXPECT_TRUE(Near(a + ab, ta, 1e-12, 0)) << ta << " " << tb << " " << K;
        EXPECT_TRUE(Near(b + ab, tb, 1e-12, 0));
        double oa, ob, oab, na, nb, nc;
        MassConservationABC(NOCENTERPIECE, &oa, &ob, &oab, &na, &nb, &nc, ta, tb, K, 0, 0, 0, 0,
                            0, 0);
        EXPECT_TRUE(Near(ab, oab, 1e-8, 1e-9 * std::fmin(ta, tb)));
      }
}

// Every model's solver: balances of the delivered speciation, over totals 1e-12…1e-2 M and
// constants 1e-3…1e15 per M (overall constants of larger complexes scaled alike).
TEST_F(KinetixMassAction, EverySolverConservesItsComponents) {
  CSedKinetix p;
  double c[14];
  for (double ta : kTotals)
    for (double tb : kTotals)
      for (double K : kConstants) {
        SCOPED_TRACE(::testing::Message() << "totals " << ta << " " << tb << " K " << K);
        // Balance tolerance: the solvers' absolute root tolerances (1e-12 of a total) carried
        // through the partner's closed form.
        auto bal = [&](double got, double want) { return Near(got, want, 2e-6, 1e-9 * want); };
        p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], ta, tb, K, K);
        EXPECT_TRUE(bal(c[1] + c[3] + c[4], ta));
        EXPECT_TRUE(bal(c[2] + c[3] + 2 * c[4], tb));
        p.CKXMassConservationABTrimer(&c[1], &c[2], &c[3], &c[4], &c[5], ta, tb, K, K, K);
        EXPECT_TRUE(Near(c[1] + c[3] + c[4] + c[5], ta, 1e-6, 1e-6 * tb + 1e-9 * ta));
        EXPECT_TRUE(Near(c[2] + c[3] + 2 * c[4] + 3 * c[5], tb, 1e-6, 1e-6 * tb));
        p.CKXMassConservationAB1B2(&c[1], &c[2], &c[3], &c[4], &c[5], ta, tb, K, 2 * K, K * K);
        EXPECT_TRUE(bal(c[1] + c[3] + c[4] + c[5], ta));
        EXPECT_TRUE(Near(c[2] + c[3] + c[4] + 2 * c[5], tb, 1e-6, 1e-6 * ta + 1e-9 * tb));
        p.CKXMassConservationAABC2Site(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], ta, tb, K, K,
                                       K * K, K * K * K);
        EXPECT_TRUE(bal(c[1] + 2 * c[3] + c[4] + 2 * c[5] + 2 * c[6], ta));
        EXPECT_TRUE(Near(c[2] + c[4] + c[5] + 2 * c[6], tb, 1e-6, 1e-6 * ta + 1e-9 * tb));
        for (double tc : {1e-9, 1e-5}) {
          p.CKXMassConservationTernABC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], ta, tb, tc, K,
                                       K / 2, K * K);
          EXPECT_TRUE(Near(c[1] + c[4] + c[5] + c[6], ta, 1e-3, 1e-12 * ta));
          EXPECT_TRUE(Near(c[2] + c[4] + c[6], tb, 1e-3, 1e-12 * tb));
          EXPECT_TRUE(Near(c[3] + c[5] + c[6], tc, 1e-3, 1e-12 * tc));
        }
      }
}

TEST_F(KinetixMassAction, TernarySolversAgreeWithTheModelSolvers) {
  CSedKinetix p;
  bMCForIsotherm = true;
  double n[13];
  for (double ta : {1e-6, 3e-6})
    for (double tb : {1e-6, 5e-6})
      for (double tc : {2e-6, 1e-7})
        for (double K : {1e4, 1e6, 1e8}) {
          SCOPED_TRACE(::testing::Message() << ta << " " << tb << " " << tc << " K " << K);
          double c[13], o[13];
          p.CKXMassConservationTernABC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], ta, tb, tc, K,
                                       2 * K, K * K);
          MassConservationTernABC(NOCENTERPIECE, &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &n[1],
                                  &n[2], &n[3], &n[4], &n[5], &n[6], ta, tb, tc, K, 2 * K, K * K,
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
          for (int k = 1; k <= 6; k++) EXPECT_TRUE(Near(c[k], o[k], 1e-4, 1e-12)) << k;

          p.CKXMassConservationTernABBC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                        &c[9], &c[10], ta, tb, tc, K, K / 3, K * K, 2 * K, K * K,
                                        K * K / 2, K * K * K);
          double nn[11];
          MassConservationTernABBC(NOCENTERPIECE, &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7],
                                   &o[8], &o[9], &o[10], &nn[1], &nn[2], &nn[3], &nn[4], &nn[5],
                                   &nn[6], &nn[7], &nn[8], &nn[9], &nn[10], ta, tb, tc, K, K / 3,
                                   K * K, 2 * K, K * K, K * K / 2, K * K * K, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0);
          for (int k = 1; k <= 10; k++) EXPECT_TRUE(Near(c[k], o[k], 1e-4, 1e-12)) << k;

          p.CKXMassConservationTernABBCC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8],
                                         &c[9], &c[10], &c[11], &c[12], ta, tb, tc, K, K / 3,
                                         K * K, K, K * K, K * K / 2, K * K * K, K * K * K / 4,
                                         K * K * K * K / 10);
          double m[13];
          MassConservationTernABBCC(NOCENTERPIECE, &o[1], &o[2], &o[3], &o[4], &o[5], &o[6],
                                    &o[7], &o[8], &o[9], &o[10], &o[11], &o[12], &m[1], &m[2],
                                    &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10],
                                    &m[11], &m[12], ta, tb, tc, K, K / 3, K * K, K, K * K,
                                    K * K / 2, K * K * K, K * K * K / 4, K * K * K * K / 10, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
          for (int k = 1; k <= 12; k++) EXPECT_TRUE(Near(c[k], o[k], 1e-3, 1e-12)) << k;
        }
}

TEST_F(KinetixMassAction, RingSpeciationAgreesWithTheModelSolverAndWarmStartsQuickly) {
  CSedKinetix p;
  const double K2 = 1e6, K3 = 1e12, K4 = 1e18;
  double c[14], o[14];
  for (double t : {1e-7, 1e-6, 1e-5}) {
    double ta = t, tb = 2 * t, tc = 0.5 * t, td = t;
    EXPECT_TRUE(p.CKXMassConservationQuadABCD(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                              &c[8], &c[9], &c[10], &c[11], &c[12], &c[13], ta,
                                              tb, tc, td, K2, 2 * K2, K2, K2 / 2, K3, K3, 2 * K3,
                                              K3, K4));
    ASSERT_TRUE(MassConservationQuadABCD(&o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7], &o[8],
                                         &o[9], &o[10], &o[11], &o[12], &o[13], ta, tb, tc, td,
                                         K2, 2 * K2, K2, K2 / 2, K3, K3, 2 * K3, K3, K4));
    for (int k = 1; k <= 13; k++) EXPECT_TRUE(Near(c[k], o[k], 1e-6, 1e-15 * t)) << k << " " << t;
    // Balances: A is in A, AB, DA, ABC, CDA, DAB, ABCD.
    EXPECT_TRUE(Near(c[1] + c[5] + c[8] + c[9] + c[11] + c[12] + c[13], ta, 1e-12, 0));
  }
  // Warm start from a neighbouring solution: a few evaluations.
  p.CKXbMCABBExtControl = true;
  p.CKXImbalanceEvaluations = 0;
  p.CKXMassConservationQuadABCD(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                &c[10], &c[11], &c[12], &c[13], 1.01e-5, 2e-5, 0.5e-5, 1e-5, K2,
                                2 * K2, K2, K2 / 2, K3, K3, 2 * K3, K3, K4);
  EXPECT_LE(p.CKXImbalanceEvaluations, 10);
  // A component without material: its species are absent, the rest speciate.
  p.CKXbMCABBExtControl = false;
  EXPECT_TRUE(p.CKXMassConservationQuadABCD(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                            &c[8], &c[9], &c[10], &c[11], &c[12], &c[13], 1e-6,
                                            1e-6, 0, 0, K2, K2, K2, K2, K3, K3, K3, K3, K4));
  double a, b, ab;
  p.CKXMassConservationABC(&a, &b, &ab, 1e-6, 1e-6, K2);
  EXPECT_NEAR(c[5], ab, 1e-15);
  EXPECT_EQ(c[3], 0);
  EXPECT_EQ(c[9], 0);
}

TEST_F(KinetixMassAction, DegenerateAndLimitingCases) {
  CSedKinetix p;
  double c[13];
  // One component without material: the other free, no complex, no root search.
  p.CKXImbalanceEvaluations = 0;
  EXPECT_TRUE(p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 0, 2e-6, 1e6, 1e6));
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 2e-6);
  EXPECT_EQ(c[3] + c[4], 0);
  EXPECT_TRUE(p.CKXMassConservationAB1B2(&c[1], &c[2], &c[3], &c[4], &c[5], 1e-6, 0, 1e6, 1e6, 1e12));
  EXPECT_EQ(c[1], 1e-6);
  EXPECT_EQ(p.CKXImbalanceEvaluations, 0);
  // Without B the A/AA/AB model is a monomer-dimer of A.
  EXPECT_TRUE(p.CKXMassConservationAABC2Site(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], 1e-5, 0,
                                             1e5, 1e6, 1e12, 1e18));
  EXPECT_NEAR(c[1] + 2 * c[3], 1e-5, 1e-16);
  EXPECT_NEAR(c[3], 1e5 * c[1] * c[1], 1e-18);
  // Second site negligible (Ka2·ctotb < 1e-8): the 1:1 answer.
  double a, b, ab;
  p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 1e-6, 1e-6, 1e6, 1e-3);
  p.CKXMassConservationABC(&a, &b, &ab, 1e-6, 1e-6, 1e6);
  EXPECT_EQ(c[4], 0);
  EXPECT_DOUBLE_EQ(c[3], ab);
  // Third site negligible: the two-site answer.
  double d[6];
  p.CKXMassConservationABTrimer(&c[1], &c[2], &c[3], &c[4], &c[5], 1e-6, 2e-6, 1e6, 1e6, 1e-3);
  p.CKXMassConservationABB(&d[1], &d[2], &d[3], &d[4], 1e-6, 2e-6, 1e6, 1e6);
  EXPECT_EQ(c[5], 0);
  EXPECT_DOUBLE_EQ(c[4], d[4]);
  // Two different B sites without the doubly bound form: 1:1 with K = KAB + KBA, split
  // AB:BA as KAB:KBA (no division by the missing constant).
  EXPECT_TRUE(p.CKXMassConservationAB1B2(&c[1], &c[2], &c[3], &c[4], &c[5], 1e-6, 1e-6, 1e6, 3e6, 0));
  p.CKXMassConservationABC(&a, &b, &ab, 1e-6, 1e-6, 4e6);
  EXPECT_NEAR(c[3] + c[4], ab, 1e-18);
  EXPECT_NEAR(c[4], 3 * c[3], 1e-18);
  EXPECT_EQ(c[5], 0);
  // A ternary model whose A binds no B site: A and C still speciate, B stays free.
  EXPECT_TRUE(p.CKXMassConservationTernABBCC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                             &c[8], &c[9], &c[10], &c[11], &c[12], 1e-6, 2e-6,
                                             1e-6, 0, 0, 0, 1e6, 0, 0, 0, 0, 0));
  EXPECT_NEAR(c[1], 1e-6, 1e-18);  // A kept: it binds nothing
  p.CKXMassConservationABC(&a, &b, &ab, 2e-6, 1e-6, 1e6);
  EXPECT_NEAR(c[7], ab, 1e-14);
  // B hardly binding in A·B·C: B free at its total (not lost).
  p.CKXMassConservationTernABC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], 1e-6, 1e-6, 1e-6, 1e-3,
                               1e6, 0);
  EXPECT_EQ(c[2], 1e-6);
  // Self-association: monomer-n-mer and monomer-m-mer-n-mer.
  p.CKXMassConservationAAn(&c[1], &c[2], 1e-5, 1e10, 2);
  EXPECT_NEAR(c[1] + 2 * c[2], 1e-5, 1e-17);
  EXPECT_NEAR(c[2], 1e10 * c[1] * c[1], 1e-17);
  p.CKXMassConservationAmn(&c[1], &c[2], &c[3], 1e-5, 1e10, 1e25, 2, 4);
  EXPECT_NEAR(c[1] + 2 * c[2] + 4 * c[3], 1e-5, 1e-15);
  p.CKXMassConservationA124(&c[1], &c[2], &c[3], 1e-5, 1e10, 1e25);
  EXPECT_NEAR(c[1] + 2 * c[2] + 4 * c[3], 1e-5, 1e-15);
}

TEST_F(KinetixMassAction, WarmStartBracketsAtOnceAndStaysCheap) {
  CSedKinetix p;
  double c[7];
  p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 1e-6, 2e-6, 1e6, 1e6);
  const double root = c[1];
  p.CKXbMCABBExtControl = true;
  p.CKXMCABBPrecision = 1e-14;
  p.CKXMCABBInitial = root;
  p.CKXImbalanceEvaluations = 0;
  p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 1e-6, 2e-6, 1e6, 1e6);
  // The root itself (to rounding) is bracketed by the first trials.
  EXPECT_LE(p.CKXMCABBcounttrials, 2);
  EXPECT_NEAR(c[1], root, 1e-13);
  // From the root of a neighbouring point (totals 1 % apart).
  p.CKXImbalanceEvaluations = 0;
  p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 1.01e-6, 2e-6, 1e6, 1e6);
  EXPECT_LE(p.CKXImbalanceEvaluations, 10);
  // A cold start at 0 brackets from 0.01·ctota upwards.
  p.CKXMCABBInitial = 0;
  p.CKXMassConservationABB(&c[1], &c[2], &c[3], &c[4], 1e-6, 2e-6, 1e6, 1e6);
  EXPECT_NEAR(c[1], root, 1e-13);
  EXPECT_FALSE(p.CKXMCABBExtError);
}

// A bracket that misses the root, above it or below it (a warm start from a point whose totals
// differ), is widened to it: the root balances A and B without a word. Only a balance that has
// no root (a negative total) is said, once however often it happens, in words that name no
// routine.
TEST_F(KinetixMassAction, RootFinderWidensABracketThatMissesTheRootAndSaysOnceWhenThereIsNone) {
  CSedKinetix p;
  p.CKXmbatot = 1;
  p.CKXmbbtot = 1;
  p.CKXmbK1mab = 1;
  p.CKXmbK2K1mabb = 1;
  for (const auto& [lo, hi] : {std::pair{2.0, 3.0}, std::pair{1e-9, 2e-9}, std::pair{3.0, 2.0}}) {
    SCOPED_TRACE(::testing::Message() << lo << " " << hi);
    const double a = p.CKXzbrenthiprecABB(lo, hi, 1e-12);
    const double b = p.CKXmbfreeb;
    EXPECT_NEAR(a + a * b + a * b * b, 1, 1e-10);
    EXPECT_NEAR(b + a * b + 2 * a * b * b, 1, 1e-10);
  }
  EXPECT_TRUE(Messages().empty());
  p.CKXmbatot = -1;
  double r1 = p.CKXzbrenthiprecABB(2, 3, 1e-12);
  double r2 = p.CKXzbrenthiprecABB(2, 3, 1e-12);
  EXPECT_TRUE(std::isfinite(r1) && std::isfinite(r2));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("the equilibrium of the reacting system cannot be found"), std::string::npos);
  EXPECT_EQ(Messages()[0].find("CKX"), std::string::npos);
}

TEST_F(KinetixMassAction, FailedTernaryCheckWritesItsDiagnosticFile) {
  CSedKinetix p;
  std::string path = plat::WorkFolder() + "ternabbcc.dat";
  std::remove(path.c_str());
  double c[13];
  // Totals that no speciation can meet (a negative A total) fail the check.
  bool ok = p.CKXMassConservationTernABBCC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7],
                                           &c[8], &c[9], &c[10], &c[11], &c[12], -1e-6, 2e-6, 1e-6,
                                           1e6, 1e6, 1e12, 1e6, 1e12, 1e12, 1e18, 1e18, 1e24);
  ASSERT_FALSE(ok);
  std::string text;
  ASSERT_TRUE(plat::ReadFile(path, text));
  std::vector<std::string> lines;
  plat::SplitLines(text, lines);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Atot = -1.000000000000e-06");
  EXPECT_EQ(lines[11].rfind("Kcbabc = ", 0), 0u);
  EXPECT_EQ(lines[14].rfind("testfreec = ", 0), 0u);
}

// Objects on threads share nothing: the same problems give the same bytes.
TEST_F(KinetixMassAction, ObjectsOnThreadsGiveTheSameNumbers) {
  auto work = [](std::vector<double>* out) {
    CSedKinetix p;
    double c[13];
    for (int i = 1; i <= 200; i++) {
      double t = 1e-6 * (1 + 0.01 * i);
      p.CKXbMCTernABCExtControl = true;
      p.CKXMCABBPrecision = 1e-8 * t;
      p.CKXMassConservationTernABBC(&c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], &c[8], &c[9],
                                    &c[10], t, 2e-6, 1e-6, 1e6, 1e5, 1e12, 1e6, 1e12, 1e11, 1e18);
      p.CKXMCTernABBCInitial = c[2];
      out->insert(out->end(), c + 1, c + 11);
    }
  };
  std::vector<double> serial;
  work(&serial);
  std::vector<std::vector<double>> par(4);
  std::vector<std::thread> th;
  for (auto& v : par) th.emplace_back(work, &v);
  for (auto& t : th) t.join();
  for (auto& v : par) EXPECT_EQ(v, serial);
}
