// Closed-form effective particle theory of the two-component models.
#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/hydrodynamics.h"
#include "models/ept.h"
#include "massB_fixture.h"

namespace {

struct Out {
  double a = -1, b = -1, ab = -1, crit = -1;
  bool pA = true, pB = true;
  double vslow = -1, vfast = -1, aslow = -1, afast = -1, bslow = -1, bfast = -1;
};

bool RunABC(double vA, double vB, double vAB, double K, double Atot, double Btot, Out* o) {
  return EPT_ABC(vA, vB, vAB, K, Atot, Btot, &o->a, &o->b, &o->ab, &o->crit, &o->pA, &o->pB,
                 &o->vslow, &o->vfast, &o->aslow, &o->afast, &o->bslow, &o->bfast);
}

// Constituent velocities of A and B of a solved A + B <-> AB mixture.
double VbarA(double vA, double vAB, const Out& o) { return (vA * o.a + vAB * o.ab) / (o.a + o.ab); }
double VbarB(double vB, double vAB, const Out& o) { return (vB * o.b + vAB * o.ab) / (o.b + o.ab); }

using EptTest = QuietSolverTest;

}  // namespace

// vA 3, vB 5, vAB 7 S, K 1e6 M⁻¹, Atot 1e-6 M. Hand solution in µM: at Btot 5 the complex is
// the root of x² − 7x + 5 = 0, at Btot 1 of x² − 3x + 1 = 0; critical total
// 1e-6·(1 + (1 + √3)/2).
TEST_F(EptTest, WorkedExampleOfTheOneSiteModel) {
  Out o;
  ASSERT_TRUE(RunABC(3, 5, 7, 1e6, 1e-6, 5e-6, &o));
  EXPECT_NEAR(o.crit, 1e-6 * (1 + (1 + std::sqrt(3.0)) / 2), 1e-15);
  EXPECT_NEAR(o.crit, 2.3660254e-6, 1e-13);
  EXPECT_TRUE(o.pA);
  EXPECT_FALSE(o.pB);
  EXPECT_DOUBLE_EQ(o.vslow, 5);
  EXPECT_NEAR(o.vfast, 6.229670, 2e-6);
  EXPECT_NEAR(o.bfast, 1.313226e-6, 2e-12);
  EXPECT_NEAR(o.bslow, 3.686774e-6, 2e-12);
  EXPECT_DOUBLE_EQ(o.afast, 1e-6);
  EXPECT_EQ(o.aslow, 0);

  ASSERT_TRUE(RunABC(3, 5, 7, 1e6, 1e-6, 1e-6, &o));
  EXPECT_TRUE(o.pB);
  EXPECT_FALSE(o.pA);
  EXPECT_DOUBLE_EQ(o.vslow, 3);
  EXPECT_NEAR(o.vfast, 5.763932, 2e-6);
  EXPECT_NEAR(o.afast, 5.527864e-7, 2e-12);
  EXPECT_NEAR(o.aslow, 4.472136e-7, 2e-12);
  EXPECT_DOUBLE_EQ(o.bfast, 1e-6);
  EXPECT_TRUE(Messages().empty());
}

// At the critical total the constituent velocities of A and B agree and the undisturbed
// boundary holds nothing, approached from either phase.
TEST_F(EptTest, UndisturbedBoundaryVanishesAtTheCriticalTotal) {
  const double Atot = 3e-6;
  Out o;
  ASSERT_TRUE(RunABC(2, 4, 9, 3e5, Atot, 1e-6, &o));
  const double crit = o.crit;
  ASSERT_TRUE(RunABC(2, 4, 9, 3e5, Atot, crit * (1 + 1e-9), &o));
  EXPECT_TRUE(o.pA);
  EXPECT_NEAR(VbarA(2, 9, o), VbarB(4, 9, o), 1e-6);
  EXPECT_NEAR(o.bslow, 0, 1e-8 * crit);
  ASSERT_TRUE(RunABC(2, 4, 9, 3e5, Atot, crit * (1 - 1e-9), &o));
  EXPECT_TRUE(o.pB);
  EXPECT_NEAR(o.aslow, 0, 1e-8 * Atot);
}

TEST_F(EptTest, SpecialVelocities) {
  Out o;
  // vB = vAB: no free A co-migrates; B-primary whatever the totals.
  ASSERT_TRUE(RunABC(3, 7, 7, 1e6, 1e-6, 5e-6, &o));
  EXPECT_EQ(o.crit, 1e10);
  EXPECT_TRUE(o.pB);
  EXPECT_NEAR(o.afast, o.ab, 1e-18);
  EXPECT_EQ(o.bfast, 5e-6);
  EXPECT_NEAR(o.aslow, 1e-6 - o.ab, 1e-18);
  // vA = vB with equal totals: A-primary, and the co-migrating free B equals free A.
  ASSERT_TRUE(RunABC(4, 4, 7, 1e6, 2e-6, 2e-6, &o));
  EXPECT_EQ(o.crit, 2e-6);
  EXPECT_TRUE(o.pA);
  EXPECT_NEAR(o.bfast - o.ab, o.a, 1e-15);
}

// A zero total leaves one component: one boundary of it, and defined values for the phase,
// the critical total and the free concentrations.
TEST_F(EptTest, ZeroTotalsGiveDefinedOutputs) {
  Out o;
  ASSERT_TRUE(RunABC(3, 5, 7, 1e6, 0, 1e-6, &o));
  EXPECT_EQ(o.vslow, 5);
  EXPECT_EQ(o.vfast, 5);
  EXPECT_EQ(o.bslow, 1e-6);
  EXPECT_EQ(o.aslow + o.afast + o.bfast, 0);
  EXPECT_FALSE(o.pA || o.pB);
  EXPECT_EQ(o.crit, 0);
  EXPECT_EQ(o.a, 0);
  EXPECT_EQ(o.b, 1e-6);

  double a = -1, b = -1, ab = -1, abb = -1, crit = -1, vs, vf, as, af, bs, bf;
  bool pA = true, pB = true;
  ASSERT_TRUE(EPT_ABBC(3, 5, 7, 9, 1e6, 1e5, 2e-6, 0, &a, &b, &ab, &abb, &crit, &pA, &pB, &vs,
                       &vf, &as, &af, &bs, &bf));
  EXPECT_EQ(vs, 3);
  EXPECT_EQ(vf, 3);
  EXPECT_EQ(as, 2e-6);
  EXPECT_EQ(af + bs + bf, 0);
  EXPECT_EQ(a, 2e-6);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(ab + abb + crit, 0);
  EXPECT_FALSE(pA || pB);
}

// With the second and third steps switched off, the multi-site forms reduce to A + B <-> AB,
// so their critical-total search and their critical free concentration must reproduce the
// closed form of the one-site model.
TEST_F(EptTest, MultiSiteFormsReduceToTheOneSiteModel) {
  const double vA = 3, vB = 5, vAB = 7, K = 1e6, Atot = 1e-6;
  for (double Btot : {0.5e-6, 1e-6, 2e-6, 5e-6, 2e-5}) {
    Out r;
    ASSERT_TRUE(RunABC(vA, vB, vAB, K, Atot, Btot, &r));
    double a, b, c1, c2, c3, crit, vs, vf, as, af, bs, bf;
    bool pA, pB;
    ASSERT_TRUE(EPT_ABBC(vA, vB, vAB, 8, K, 0, Atot, Btot, &a, &b, &c1, &c2, &crit, &pA, &pB,
                         &vs, &vf, &as, &af, &bs, &bf));
    EXPECT_NEAR(crit, r.crit, 1e-11) << Btot;
    EXPECT_EQ(pA, r.pA) << Btot;
    EXPECT_NEAR(vf, r.vfast, 1e-7) << Btot;
    EXPECT_NEAR(bf, r.bfast, 1e-12) << Btot;
    EXPECT_NEAR(af, r.afast, 1e-12) << Btot;
    // The same with the roles of the one-copy and multi-copy components exchanged.
    ASSERT_TRUE(EPT_AABC(vA, vB, vAB, 8, K, 0, Atot, Btot, &a, &b, &c1, &c2, &crit, &pA, &pB,
                         &vs, &vf, &as, &af, &bs, &bf));
    EXPECT_NEAR(crit, r.crit, 1e-11) << Btot;
    EXPECT_EQ(pA, r.pA) << Btot;
    EXPECT_NEAR(vf, r.vfast, 1e-7) << Btot;
    ASSERT_TRUE(EPT_ABBBC(vA, vB, vAB, 8, 9, K, 0, 0, Atot, Btot, &a, &b, &c1, &c2, &c3, &crit,
                          &pA, &pB, &vs, &vf, &as, &af, &bs, &bf));
    EXPECT_NEAR(crit, r.crit, 1e-11) << Btot;
    EXPECT_NEAR(vf, r.vfast, 1e-7) << Btot;
  }
}

// In every model the boundaries hold all material, and at the searched critical total of a
// multi-site model the phase changes.
TEST_F(EptTest, MultiSiteConservationAndPhaseChange) {
  const double Atot = 2e-6;
  double a, b, c1, c2, c3, crit, vs, vf, as, af, bs, bf;
  bool pA, pB;
  ASSERT_TRUE(EPT_ABBBC(3, 4, 6, 8, 10, 1e6, 0.5, 0.2, Atot, 1e-6, &a, &b, &c1, &c2, &c3, &crit,
                        &pA, &pB, &vs, &vf, &as, &af, &bs, &bf));
  EXPECT_NEAR(as + af, Atot, 1e-15);
  EXPECT_NEAR(bs + bf, 1e-6, 1e-15);
  EXPECT_NEAR(a + c1 + c2 + c3, Atot, 1e-12);
  EXPECT_NEAR(b + c1 + 2 * c2 + 3 * c3, 1e-6, 1e-12);
  ASSERT_LT(crit, 1e10);
  bool below, above;
  ASSERT_TRUE(EPT_ABBBC(3, 4, 6, 8, 10, 1e6, 0.5, 0.2, Atot, crit * 0.999, &a, &b, &c1, &c2, &c3,
                        nullptr, &below, &pB, &vs, &vf, &as, &af, &bs, &bf));
  ASSERT_TRUE(EPT_ABBBC(3, 4, 6, 8, 10, 1e6, 0.5, 0.2, Atot, crit * 1.001, &a, &b, &c1, &c2, &c3,
                        nullptr, &above, &pB, &vs, &vf, &as, &af, &bs, &bf));
  EXPECT_FALSE(below);
  EXPECT_TRUE(above);
}

TEST_F(EptTest, SwitchedWrappersExchangeTheRoles) {
  // Caller's B (2 S) is slower than its A (6 S): the AABC form runs with the roles exchanged.
  bool sw = false;
  double a, b, ab, abb, crit, vs, vf, as, af, bs, bf;
  bool pA, pB;
  ASSERT_TRUE(EPT_ABC2Site(&sw, 6, 2, 8, 10, 1e6, 1e5, 1e-6, 3e-6, &a, &b, &ab, &abb, &crit, &pA,
                           &pB, &vs, &vf, &as, &af, &bs, &bf));
  EXPECT_TRUE(sw);
  double a2, b2, ab2, aab2, crit2, vs2, vf2, as2, af2, bs2, bf2;
  bool pA2, pB2;
  ASSERT_TRUE(EPT_AABC(2, 6, 8, 10, 1e6, 1e5, 3e-6, 1e-6, &a2, &b2, &ab2, &aab2, &crit2, &pA2,
                       &pB2, &vs2, &vf2, &as2, &af2, &bs2, &bf2));
  EXPECT_EQ(a, b2);
  EXPECT_EQ(b, a2);
  EXPECT_EQ(abb, aab2);
  EXPECT_EQ(pA, pB2);
  EXPECT_EQ(as, bs2);
  EXPECT_EQ(bf, af2);
  EXPECT_EQ(crit, crit2);
  EXPECT_EQ(vf, vf2);
  // Amounts balance under the caller's own names.
  EXPECT_NEAR(as + af, 1e-6, 1e-15);
  EXPECT_NEAR(bs + bf, 3e-6, 1e-15);

  // Transition line, switched: the second array is the abscissa, the first receives.
  float atot[3] = {0, -6.5f, -6.0f}, btot[3] = {0, -6.0f, -5.5f};
  ASSERT_TRUE(EPT_ABC_transline(&sw, 2, 6, 2, 8, 1e6, atot, btot, true));
  EXPECT_TRUE(sw);
  EXPECT_EQ(btot[1], -6.0f);
  Out o;
  ASSERT_TRUE(RunABC(2, 6, 8, 1e6, 1e-6, 1e-6, &o));
  EXPECT_NEAR(atot[1], std::log10(o.crit), 1e-5);
}

TEST_F(EptTest, VectorFormsWithLogarithmicTotals) {
  float atot[3] = {0, -6, -6}, btot[3] = {0, std::log10(5e-6f), -6};
  float crit[3], vs[3], vf[3], as[3], af[3], bs[3], bf[3];
  bool pA[3], pB[3];
  ASSERT_TRUE(EPT_ABC_vec(2, true, 3, 5, 7, 1e6, atot, btot, nullptr, nullptr, nullptr, crit, pA,
                          pB, vs, vf, as, af, bs, bf));
  EXPECT_NEAR(crit[1], std::log10(2.3660254e-6), 1e-6);
  EXPECT_NEAR(vf[1], 6.229670f, 1e-5);
  EXPECT_TRUE(pA[1]);
  EXPECT_NEAR(vf[2], 5.763932f, 1e-5);
  EXPECT_TRUE(pB[2]);
  float tl[3];
  ASSERT_TRUE(EPT_ABBC_transline(2, 3, 5, 7, 8, 1e6, 1e4, atot, tl, true));
  double a, b, c1, c2, critd, d1, d2, d3, d4, d5, d6;
  bool f1, f2;
  ASSERT_TRUE(EPT_ABBC(3, 5, 7, 8, 1e6, 1e4, 1e-6, 1e-6, &a, &b, &c1, &c2, &critd, &f1, &f2, &d1,
                       &d2, &d3, &d4, &d5, &d6));
  EXPECT_NEAR(tl[1], std::log10(critd), 1e-5);
}

TEST_F(EptTest, InvalidInputIsReportedAndRefused) {
  Out o;
  EXPECT_FALSE(RunABC(5, 3, 7, 1e6, 1e-6, 1e-6, &o));
  EXPECT_FALSE(RunABC(3, 5, 7, 1e6, -1e-6, 1e-6, &o));
  double a, b, c1, c2, crit, vs, vf, as, af, bs, bf;
  bool pA, pB;
  EXPECT_FALSE(EPT_ABBC(4, 4, 7, 9, 0, 0, 1e-6, 1e-6, &a, &b, &c1, &c2, &crit, &pA, &pB, &vs, &vf,
                        &as, &af, &bs, &bf));
  EXPECT_FALSE(EPT_ABBC(3, 5, 7, 9, 1e6, 1e5, 1e-6, 1e-6, &a, &b, &c1, &c2, &crit, &pA, &pB,
                        nullptr, &vf, &as, &af, &bs, &bf));
  const std::vector<std::string> expected = {"wrong order of velocities in EPT_ABC",
                                             "negative concentrations in EPT_ABC",
                                             "invalid input in EPT_ABBC"};
  EXPECT_EQ(Messages(), expected);
}

// Constants of 1e-3 to 1e15 M⁻¹ and totals of 1e-12 to 1e-2 M: every output finite, each
// component's slow and fast amounts add up to its total.
TEST_F(EptTest, FiniteAndConservingAtExtremes) {
  const double kTots[] = {1e-12, 1e-9, 1e-6, 1e-2};
  for (double K : {1e-3, 1e3, 1e6, 1e9, 1e12, 1e15})
    for (double A : kTots)
      for (double B : kTots) {
        SCOPED_TRACE(testing::Message() << "K " << K << " A " << A << " B " << B);
        Out o;
        ASSERT_TRUE(RunABC(3, 5, 7, K, A, B, &o));
        for (double x : {o.a, o.b, o.ab, o.crit, o.vslow, o.vfast, o.aslow, o.afast, o.bslow,
                         o.bfast})
          ASSERT_TRUE(std::isfinite(x));
        EXPECT_NEAR(o.aslow + o.afast, A, 1e-9 * A);
        EXPECT_NEAR(o.bslow + o.bfast, B, 1e-9 * B);
        double a, b, c1, c2, c3, crit, vs, vf, as, af, bs, bf;
        bool pA, pB;
        ASSERT_TRUE(EPT_ABBBC(3, 5, 7, 8, 9, K, 0.5, 0.25, A, B, &a, &b, &c1, &c2, &c3, &crit,
                              &pA, &pB, &vs, &vf, &as, &af, &bs, &bf));
        for (double x : {a, b, c1, c2, c3, crit, vs, vf, as, af, bs, bf})
          ASSERT_TRUE(std::isfinite(x));
        EXPECT_NEAR(as + af, A, 1e-9 * A);
        EXPECT_NEAR(bs + bf, B, 1e-9 * B);
        EXPECT_GE(vf, vs);
      }
  for (const auto& m : Messages()) ADD_FAILURE() << m;
}

// Apparent molar mass of the reaction boundary: the complex's mass when A is fully bound in a
// large excess of B, the faster component's own mass when binding is negligible, and the
// special values for absent components and K = 0.
TEST_F(EptTest, ReactionBoundaryMassLimits) {
  const double MA = 50000, MB = 80000;
  EXPECT_NEAR(MassReact_ABC(4, MA, 6, MB, 8, 1e-6, 1e-3, 1e12), MA + MB, 0.01 * (MA + MB));
  EXPECT_NEAR(MassReact_ABC(4, MA, 6, MB, 8, 1e-6, 1e-6, 1e-3), MB, 0.001 * MB);
  // Arguments in either order: the slower component is found by s.
  EXPECT_NEAR(MassReact_ABC(6, MB, 4, MA, 8, 1e-3, 1e-6, 1e12), MA + MB, 0.01 * (MA + MB));
  EXPECT_EQ(MassReact_ABC(4, MA, 6, MB, 8, 1e-6, 0, 1e6), MA);
  EXPECT_EQ(MassReact_ABC(4, MA, 6, MB, 8, 0, 1e-6, 1e6), MB);
  EXPECT_EQ(MassReact_ABC(4, MA, 6, MB, 8, 1e-6, 1e-6, 0), 0);
  float at[2] = {0, -6}, bt[2] = {0, -3}, m[2] = {0, 0};
  ASSERT_TRUE(MassReact_ABC_vec(1, true, m, 4, MA, 6, MB, 8, at, bt, 1e12));
  EXPECT_NEAR(m[1], MA + MB, 0.01 * (MA + MB));
}

// Svedberg equation at 20 °C in water with v-bar 0.73 ml/g: s 4.3 S and 66 kg/mol give
// D = 4.3e-13·8.314472e7·293.15/(66000·(1 − 0.73·0.99823)) = 5.8535e-7 cm²/s; and back.
TEST_F(EptTest, SvedbergConversionsAtStandardConditions) {
  const float D = SvedbergEqS20MtoD20(4.3f, 66000.0f);
  EXPECT_NEAR(D, 5.8535f, 2e-4f);
  EXPECT_NEAR(SvedbergEqS20D20toM(4.3f, D), 66000.0f, 0.5f);
  EXPECT_EQ(SvedbergEqS20MtoD20(4.3f, 0), 0);
  EXPECT_EQ(SvedbergEqS20D20toM(4.3f, 0), 0);
}

namespace {

// A + nB-site component with up to three copies of A per B (AB, AAB, AAAB, sequential
// constants): speciation by bisection on the free A, independent of the library's solvers, and
// the constituent velocities v̄A − v̄B of that composition.
double IndependentGapMultiA(const double v[5], const double K[3], int ncx, double Atot,
                            double Btot) {
  const double beta[3] = {K[0], K[0] * K[1], K[0] * K[1] * K[2]};
  auto bfreeOf = [&](double a) {
    double d = 1;
    for (int j = 0; j < ncx; ++j) d += beta[j] * std::pow(a, j + 1);
    return Btot / d;
  };
  auto excessA = [&](double a) {
    double bound = 0;
    const double b = bfreeOf(a);
    for (int j = 0; j < ncx; ++j) bound += (j + 1) * beta[j] * std::pow(a, j + 1) * b;
    return a + bound - Atot;
  };
  double lo = 0, hi = Atot;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    (excessA(mid) > 0 ? hi : lo) = mid;
  }
  const double a = 0.5 * (lo + hi), b = bfreeOf(a);
  double vsA = v[0] * a, vsB = v[1] * b;
  for (int j = 0; j < ncx; ++j) {
    const double c = beta[j] * std::pow(a, j + 1) * b;
    vsA += (j + 1) * c * v[2 + j];
    vsB += c * v[2 + j];
  }
  return vsA / Atot - vsB / Btot;
}

}  // namespace

// The phase changes where the constituent velocities of A and B are equal. For these models the
// gap v̄A − v̄B has the same sign at both ends of the first search bracket although it changes
// sign inside it; the critical total must still be found there.
TEST_F(EptTest, CriticalTotalOfMultiCopyModelsWhereTheBracketHidesIt) {
  struct Row {
    int ncx;
    double v[5], K[3], Atot, expected;  // expected 0: only the velocity test
  } rows[] = {
      {2, {3.91215, 7.51039, 5.95557, 9.64586, 0}, {5.12167e6, 6.67873e6, 0}, 1.3618e-6,
       1.00967e-6},
      {3, {3.91215, 7.51039, 5.95557, 9.64586, 12.0}, {5.12167e6, 6.67873e6, 2e6}, 1.3618e-6, 0},
  };
  for (const Row& r : rows) {
    double a, b, c1, c2, c3, crit = 0, vs, vf, as, af, bs, bf;
    bool pA, pB;
    const double Btot = 2e-6;
    if (r.ncx == 2)
      ASSERT_TRUE(EPT_AABC(r.v[0], r.v[1], r.v[2], r.v[3], r.K[0], r.K[1], r.Atot, Btot, &a, &b,
                           &c1, &c2, &crit, &pA, &pB, &vs, &vf, &as, &af, &bs, &bf));
    else
      ASSERT_TRUE(EPT_AAABC(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.K[0], r.K[1], r.K[2],
                            r.Atot, Btot, &a, &b, &c1, &c2, &c3, &crit, &pA, &pB, &vs, &vf, &as,
                            &af, &bs, &bf));
    ASSERT_LT(crit, 1e9) << "no phase transition found, ncx " << r.ncx;
    if (r.expected > 0) EXPECT_NEAR(crit, r.expected, 1e-5 * r.expected);
    const double below = IndependentGapMultiA(r.v, r.K, r.ncx, r.Atot, crit * (1 - 1e-4));
    const double above = IndependentGapMultiA(r.v, r.K, r.ncx, r.Atot, crit * (1 + 1e-4));
    EXPECT_LT(below * above, 0) << "v̄A − v̄B changes sign at the critical total, ncx " << r.ncx;
    EXPECT_NEAR(IndependentGapMultiA(r.v, r.K, r.ncx, r.Atot, crit), 0, 1e-4) << r.ncx;
  }
}
