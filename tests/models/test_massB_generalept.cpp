// General effective particle theory and its result cache.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/nrutil.h"
#include "massB_fixture.h"
#include "models/cmodels.h"
#include "models/ept.h"
#include "models/eptcache.h"
#include "models/generalept.h"

namespace {

// A 1-based request with its result arrays, released by the destructor.
struct Request {
  int nc, ns, np;
  double** tot;
  double* K;
  double* v;
  double** st;
  double** bvel;
  int** bdom;
  float*** comp;
  float*** specpat;
  float*** comig;
  Request(int ncomps, int nspecs, int npoints) : nc(ncomps), ns(nspecs), np(npoints) {
    tot = dmatrix(1, np, 1, nc);
    K = dvector(1, ns);
    v = dvector(1, ns);
    st = dmatrix(1, nc, 1, ns);
    bvel = dmatrix(1, np, 1, nc);
    bdom = imatrix(1, np, 1, nc);
    comp = f3tensor(1, np, 1, nc, 1, nc);
    specpat = f3tensor(1, np, 1, nc, 1, ns);
    comig = f3tensor(1, np, 1, nc, 1, ns);
    for (int c = 1; c <= nc; ++c)
      for (int s = 1; s <= ns; ++s) st[c][s] = (c == s) ? 1 : 0;
    for (int s = 1; s <= ns; ++s) K[s] = 1;
  }
  ~Request() {
    free_f3tensor(comig, 1, np, 1, nc, 1, ns);
    free_f3tensor(specpat, 1, np, 1, nc, 1, ns);
    free_f3tensor(comp, 1, np, 1, nc, 1, nc);
    free_imatrix(bdom, 1, np, 1, nc);
    free_dmatrix(bvel, 1, np, 1, nc);
    free_dmatrix(st, 1, nc, 1, ns);
    free_dvector(v, 1, ns);
    free_dvector(K, 1, ns);
    free_dmatrix(tot, 1, np, 1, nc);
  }
  bool Run() {
    return CalculateEPTPatternIsotherm(nc, ns, np, tot, K, v, st, bvel, bdom, comp, specpat, comig);
  }
};

// A + B <-> AB with velocities vA, vB, vAB and constant K.
void MakeAB(Request& r, double vA, double vB, double vAB, double K) {
  r.v[1] = vA;
  r.v[2] = vB;
  r.v[3] = vAB;
  r.K[3] = K;
  r.st[1][3] = r.st[2][3] = 1;
}

class GeneralEptTest : public QuietSolverTest {
 protected:
  void SetUp() override {
    QuietSolverTest::SetUp();
    bEPTCheckPretty = false;
    EPTReleaseStore();
    PrettyEPTReleaseStore();
  }
};

}  // namespace

// Boundary by boundary against the closed form of A + B <-> AB, in both phases: the fast
// boundary moves with vfast, the slow one with the free excess component, and the plateau
// ahead of the slow boundary holds the closed form's undisturbed amount.
TEST_F(GeneralEptTest, MatchesTheClosedFormOfAPlusB) {
  const double Btots[] = {5e-6, 1e-6, 3e-6, 0.5e-6};
  Request r(2, 3, 4);
  MakeAB(r, 3, 5, 7, 1e6);
  for (int p = 1; p <= 4; ++p) {
    r.tot[p][1] = 1e-6;
    r.tot[p][2] = Btots[p - 1];
  }
  ASSERT_TRUE(r.Run());
  for (int p = 1; p <= 4; ++p) {
    double a, b, ab, crit, vs, vf, as, af, bs, bf;
    bool pA, pB;
    ASSERT_TRUE(EPT_ABC(3, 5, 7, 1e6, 1e-6, Btots[p - 1], &a, &b, &ab, &crit, &pA, &pB, &vs, &vf,
                        &as, &af, &bs, &bf));
    SCOPED_TRACE(Btots[p - 1]);
    EXPECT_NEAR(r.bvel[p][2], vf, 1e-4);
    EXPECT_NEAR(r.bvel[p][1], vs, 1e-6);
    EXPECT_EQ(r.bdom[p][2], pA ? 1 : 2);  // the limiting component forms the reaction boundary
    EXPECT_EQ(r.bdom[p][1], pA ? 2 : 1);
    const double slowamount = pA ? bs : as;
    EXPECT_NEAR(r.comp[p][1][pA ? 2 : 1], slowamount, 1e-4 * 1e-6);
    // The plateau ahead of the fast boundary is the loading mixture.
    EXPECT_FLOAT_EQ(r.comp[p][2][1], 1e-6f);
    EXPECT_NEAR(r.specpat[p][2][3], ab, 1e-4 * ab);
  }
  // The worked example: 6.2297 S with A dominant, then free B at 5 S.
  EXPECT_NEAR(r.bvel[1][2], 6.2297, 1e-4);
  EXPECT_EQ(r.bdom[1][2], 1);
  EXPECT_NEAR(r.bvel[1][1], 5, 1e-9);
}

// A self-associating component left in the slowest plateau moves with the weight-average
// velocity of its species.
TEST_F(GeneralEptTest, SelfAssociatingSlowComponentMovesWithItsAverage) {
  // Species A, B, AB, AA; A dimerises (1e6 M⁻¹), A and B bind weakly; A is in excess.
  Request r(2, 4, 1);
  MakeAB(r, 3, 5, 7, 1e5);
  r.v[4] = 4.5;
  r.K[4] = 1e6;
  r.st[1][4] = 2;
  r.tot[1][1] = 1e-5;
  r.tot[1][2] = 1e-6;
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.bdom[1][1], 1);
  const double a = r.specpat[1][1][1], aa = r.specpat[1][1][4];
  ASSERT_GT(aa, 0);
  EXPECT_NEAR(r.bvel[1][1], (3 * a + 2 * 4.5 * aa) / (a + 2 * aa), 1e-5);
  EXPECT_GT(r.bvel[1][1], 3.0);
}

TEST_F(GeneralEptTest, UndefinedPatternsAreFailedPoints) {
  {
    Request one(1, 2, 1);  // a single component has no boundary pattern here
    one.v[1] = 3;
    one.v[2] = 5;
    one.st[1][2] = 2;
    one.tot[1][1] = 1e-6;
    EXPECT_FALSE(one.Run());
  }
  Request r(2, 3, 2);
  MakeAB(r, 3, 5, 7, 1e6);
  r.tot[1][1] = 1e-6;
  r.tot[1][2] = 2e-6;
  r.tot[2][1] = 1e-6;
  r.tot[2][2] = 0;  // a zero total
  EXPECT_FALSE(r.Run());
  EXPECT_EQ(EPTSTORE.npoints, 0);  // nothing of a failed request is stored
  EXPECT_FALSE(r.Run());           // and asking again does not turn it into a success

  Request still(2, 3, 1);  // no velocity is positive: no boundary can form
  MakeAB(still, 0, 0, 0, 1e6);
  still.tot[1][1] = still.tot[1][2] = 1e-6;
  EXPECT_FALSE(still.Run());
}

// A repeated request is answered from the cache: the stored rows come back unchanged, even when
// they were altered in the store, so no recomputation took place.
TEST_F(GeneralEptTest, RepeatedRequestsComeFromTheSelectedStore) {
  Request r(2, 3, 2);
  MakeAB(r, 3, 5, 7, 1e6);
  r.tot[1][1] = r.tot[2][1] = 1e-6;
  r.tot[1][2] = 5e-6;
  r.tot[2][2] = 1e-6;
  ASSERT_TRUE(r.Run());
  ASSERT_EQ(EPTSTORE.npoints, 2);
  EXPECT_EQ(PrettyEPTSTORE.npoints, 0);
  EPTSTORE.ppEPTBoundaryVelocitiesIso[0] = 42;  // point 1, boundary 1
  r.bvel[1][1] = 0;
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.bvel[1][1], 42);

  // The same system with one new point: the stored point is copied, the new one computed, and
  // the store keeps its longer list.
  Request fewer(2, 3, 1);
  MakeAB(fewer, 3, 5, 7, 1e6);
  fewer.tot[1][1] = 1e-6;
  fewer.tot[1][2] = 5e-6;
  ASSERT_TRUE(fewer.Run());
  EXPECT_EQ(fewer.bvel[1][1], 42);
  EXPECT_EQ(EPTSTORE.npoints, 2);

  // The display-curve store is independent; a changed constant misses.
  bEPTCheckPretty = true;
  ASSERT_TRUE(r.Run());
  EXPECT_NEAR(r.bvel[1][1], 5, 1e-9);
  EXPECT_EQ(PrettyEPTSTORE.npoints, 2);
  bEPTCheckPretty = false;
  r.K[3] = 1e6 * (1 + 1e-15);
  EXPECT_FALSE(EPTSameSystemAlreadyCalculated(2, 3, r.K, r.v, r.st));
}

TEST_F(GeneralEptTest, SinglePointLookupTakesTheFirstMatch) {
  Request r(2, 3, 2);
  MakeAB(r, 3, 5, 7, 1e6);
  for (int p = 1; p <= 2; ++p) {
    r.tot[p][1] = 1e-6;
    r.tot[p][2] = 2e-6;
    r.bvel[p][1] = p;  // distinguishable rows
  }
  EPTSaveLastSim(2, 3, 2, r.tot, r.K, r.v, r.st, r.bvel, r.bdom, r.comp, r.specpat, r.comig);
  double find[3] = {0, 1e-6, 2e-6};
  ASSERT_TRUE(EPTRetrieveLastSimPointInto(find, 2, r.bvel, r.bdom, r.comp, r.specpat, r.comig));
  EXPECT_TRUE(bEPTRetrievePoint);
  EXPECT_EQ(r.bvel[2][1], 1);
  find[2] = 3e-6;
  EXPECT_FALSE(EPTRetrieveLastSimPointInto(find, 2, r.bvel, r.bdom, r.comp, r.specpat, r.comig));
  EXPECT_FALSE(bEPTRetrievePoint);
}

// A three-component triple complex: every point gives three boundaries, ordered fastest first,
// each component dominating one of them, and the weight-average velocity of the loading
// mixture is carried by the pattern (the solver's own consistency test passed).
TEST_F(GeneralEptTest, TripleComplexGivesOneBoundaryPerComponent) {
  // Species A, B, C, AB, AC, ABC.
  Request r(3, 6, 2);
  const double v[7] = {0, 4, 3, 2, 6, 5, 8};
  const double K[7] = {0, 1, 1, 1, 1e6, 5e5, 1e12};
  const int st[4][7] = {{}, {0, 1, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 1, 0, 1, 1}};
  for (int s = 1; s <= 6; ++s) {
    r.v[s] = v[s];
    r.K[s] = K[s];
    for (int c = 1; c <= 3; ++c) r.st[c][s] = st[c][s];
  }
  const double tots[2][3] = {{1e-6, 2e-6, 3e-6}, {3e-6, 1e-6, 1e-6}};
  for (int p = 1; p <= 2; ++p)
    for (int c = 1; c <= 3; ++c) r.tot[p][c] = tots[p - 1][c - 1];
  ASSERT_TRUE(r.Run());
  for (int p = 1; p <= 2; ++p) {
    EXPECT_GT(r.bvel[p][3], r.bvel[p][2]);
    EXPECT_GT(r.bvel[p][2], r.bvel[p][1]);
    EXPECT_EQ(r.bdom[p][1] + r.bdom[p][2] + r.bdom[p][3], 6);
    EXPECT_NE(r.bdom[p][1], r.bdom[p][2]);
    // The slowest boundary is a free component moving with its own velocity.
    EXPECT_DOUBLE_EQ(r.bvel[p][1], v[r.bdom[p][1]]);
  }
}

// The model table's single-composition request: an A + B <-> AB table (s 3.5, 5, 6.5 S,
// K 1e6 M⁻¹) gives the closed form's fast boundary; a wrong component count or an empty table
// computes nothing.
TEST_F(GeneralEptTest, ModelTableComputesTheOneCompositionPattern) {
  CInteractionModel empty;
  double tot[3] = {0, 1e-6, 5e-6};
  EXPECT_FALSE(empty.CalculateEPT(2, tot));

  CInteractionModel m;
  m.SetSize(BINABC, 2, 3);
  m.ppStoichMat[1][3] = m.ppStoichMat[2][3] = 1;
  m.SpecTotBindingConstants[3] = 1e6;
  m.SpecVelocities[1] = 3.5;
  m.SpecVelocities[2] = 5;
  m.SpecVelocities[3] = 6.5;
  EXPECT_STREQ(m.SpecNames[2], "B");
  EXPECT_FALSE(m.CalculateEPT(3, tot));
  ASSERT_TRUE(m.CalculateEPT(2, tot));
  ASSERT_TRUE(m.CalculateEPT(2, tot));  // a second call replaces the one-point results
  EXPECT_EQ(m.npoints, 1);
  double a, b, ab, crit, vs, vf, as, af, bs, bf;
  bool pA, pB;
  ASSERT_TRUE(EPT_ABC(3.5, 5, 6.5, 1e6, 1e-6, 5e-6, &a, &b, &ab, &crit, &pA, &pB, &vs, &vf, &as,
                      &af, &bs, &bf));
  EXPECT_NEAR(m.ppEPTBoundaryVelocitiesIsotherm[1][2], vf, 1e-4);
  double species[4];
  ASSERT_TRUE(m.CalculateSpeciesFromTotalConcs(2, tot, 3, species));
  EXPECT_NEAR(species[3], ab, 1e-5 * ab);
}

// Two-site models: the general theory and the closed forms of A + B + B (ABB) and A + A + B
// (AAB) agree on both boundaries and on the dominant component, in both phases.
TEST_F(GeneralEptTest, MatchesTheClosedFormsOfTheTwoSiteModels) {
  const double K = 1e6, K2 = 3e5;
  const double Btots[] = {0.4e-6, 1e-6, 3e-6, 8e-6};
  for (bool multiA : {false, true}) {
    bool seen[2] = {false, false};
    Request r(2, 4, 4);
    MakeAB(r, 3, 5, 7, K);
    r.v[4] = 8.5;
    r.K[4] = K * K2;
    r.st[1][4] = multiA ? 2 : 1;
    r.st[2][4] = multiA ? 1 : 2;
    for (int p = 1; p <= 4; ++p) {
      r.tot[p][1] = 2e-6;
      r.tot[p][2] = Btots[p - 1];
    }
    ASSERT_TRUE(r.Run()) << multiA;
    for (int p = 1; p <= 4; ++p) {
      double a, b, c1, c2, crit, vs, vf, as, af, bs, bf;
      bool pA, pB;
      const bool ok =
          multiA ? EPT_AABC(3, 5, 7, 8.5, K, K2, 2e-6, Btots[p - 1], &a, &b, &c1, &c2, &crit, &pA,
                            &pB, &vs, &vf, &as, &af, &bs, &bf)
                 : EPT_ABBC(3, 5, 7, 8.5, K, K2, 2e-6, Btots[p - 1], &a, &b, &c1, &c2, &crit, &pA,
                            &pB, &vs, &vf, &as, &af, &bs, &bf);
      ASSERT_TRUE(ok);
      SCOPED_TRACE(testing::Message() << multiA << " " << Btots[p - 1]);
      EXPECT_NEAR(r.bvel[p][2], vf, 1e-4);
      EXPECT_NEAR(r.bvel[p][1], vs, 1e-6);
      EXPECT_EQ(r.bdom[p][2], pA ? 1 : 2);
      EXPECT_NEAR(r.comp[p][1][pA ? 2 : 1], pA ? bs : as, 1e-4 * 2e-6);
      seen[pA] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both phases covered";
  }
}
