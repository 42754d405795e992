// The species table of the limit isotherms: sizes, constants, compositions, velocities and
// signal factors, and agreement with the interaction model's own table of the same model.
#include <cmath>
#include <string>

#include "evalfixture.h"
#include "evaluation/velkstoich.h"
#include "kit/nrutil.h"
#include "models/cmodels.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"

namespace {

// Owns the arrays that MakeModelVelKStoich hands out, so a failed ASSERT, which leaves the test
// early, still frees them. v, K and q run from 1 to ns, N[component][species] from 1 to nc and 1
// to ns. A copy would hold the same pointers and free them twice.
struct Table {
  int nc = -1, ns = -1;
  double *v = nullptr, *K = nullptr, *q = nullptr;
  double** N = nullptr;
  explicit Table(CExperiment* x) { MakeModelVelKStoich(x, &nc, &ns, &v, &K, &N, &q); }
  ~Table() {
    // The bounds must be those of the allocation, so nc and ns have to keep the values the call
    // gave them. A pointer that is still null is skipped.
    if (v) free_dvector(v, 1, ns);
    if (K) free_dvector(K, 1, ns);
    if (q) free_dvector(q, 1, ns);
    if (N) free_dmatrix(N, 1, nc, 1, ns);
  }
};

class EvalHeteroTableTest : public EvalTest {
 protected:
  std::unique_ptr<CExperiment> Make() {
    auto x = Load(SEDVELOCITY, {1000, 2000}, 20, 6.0f, 0.01f);
    x->bXpWithQuenchFactors = false;
    return x;
  }
  StoreSnapshot store_;
};

TEST_F(EvalHeteroTableTest, APlusBAndTheCompetitionForA) {
  auto x = Make();
  {
    ModelScope model(&bHetABC);
    logHetKa = 6;
    SHetA = 3, SHetB = 4, SHetAB = 6;
    // With the flag set the table is expected to hold s as typed (3 and 6 below); the next block
    // clears it and expects s times a correction factor.
    x->bBufferCorrectionsMade = true;
    Table t(x.get());
    ASSERT_EQ(t.nc, 2);
    ASSERT_EQ(t.ns, 3);
    EXPECT_EQ(t.K[1], 1.0);
    EXPECT_EQ(t.K[2], 1.0);
    EXPECT_NEAR(t.K[3], 1e6, 1e-3);
    // Each column is one species: free A, free B, then AB with one of each. These arrays count
    // from 0, the table from 1.
    const double rowA[] = {1, 0, 1}, rowB[] = {0, 1, 1};
    for (int s = 1; s <= 3; ++s) {
      EXPECT_EQ(t.N[1][s], rowA[s - 1]);
      EXPECT_EQ(t.N[2][s], rowB[s - 1]);
      EXPECT_EQ(t.q[s], 1.0);
    }
    EXPECT_FLOAT_EQ(float(t.v[1]), 3.0f);
    EXPECT_FLOAT_EQ(float(t.v[3]), 6.0f);
  }
  {
    ModelScope model(&bHetABC_comp);
    logHetKa = 5.5f, logHetKAC = 4.25f, SHetAC = 5.5f;
    x->bBufferCorrectionsMade = false;
    const double corr = x->S20ToSapp(1.0);
    Table t(x.get());
    ASSERT_EQ(t.nc, 3);
    ASSERT_EQ(t.ns, 5);
    // The tolerance is relative: 10^5.5 is about 316228, so K[4] may be off by about 0.3.
    EXPECT_NEAR(t.K[4], std::pow(10.0, 5.5), 1e-6 * std::pow(10.0, 5.5));
    EXPECT_NEAR(t.K[5], std::pow(10.0, 4.25), 1e-6 * std::pow(10.0, 4.25));
    EXPECT_NEAR(t.v[5], corr * 5.5, 1e-6);
    EXPECT_EQ(t.N[3][5], 1.0);
    EXPECT_EQ(t.N[2][5], 0.0);
  }
  {
    ModelScope model(&bNonInteract);  // no table: nothing allocated
    Table t(x.get());
    // Both counts start at -1 in Table, so 0 shows that the call wrote them.
    EXPECT_EQ(t.nc, 0);
    EXPECT_EQ(t.ns, 0);
    EXPECT_EQ(t.v, nullptr);
    EXPECT_EQ(t.N, nullptr);
  }
}

// Each table's species (composition, constant, s) is a species of the interaction model's table
// of the same model, matched by content, not by label.
TEST_F(EvalHeteroTableTest, TablesAgreeWithTheInteractionModel) {
  bool* flags[] = {&bHetABC,          &bHetABC2Site,      &bHetABTrimer,        &bHetAABC2Site,
                   &bHetAABBCC2Site,  &bHetAABBCCHomoHetero, &bHetABC2Site_indep, &bHetABCTriple,
                   &bHetABBCTriple,   &bHetABBCCTriple,   &bHetABC2Site_comp,   &bHetABC2Site_compMACRO,
                   &bHetABC2Site_comp2, &bHetABC_comp};
  logHetKa = 5.3f, logKa2Ka1ratio = -0.4f, logKa2Ka1ratiotrimer = -0.3f, logKa3Ka1ratio = -0.8f;
  logHetKAC = 5.1f, logHetABCcoop = 0.4f, logHetKab2Kab = -0.3f, logCoopAB12 = 0.2f;
  logHetAB1Ccoop = 0.3f, logHetAB2Ccoop = -0.2f, HetBABCCoop = 0.25f, HetCBABCoop = -0.15f;
  HetCBABCCoop = 0.1f, logHetKBC = 5.4f, logHetKaAMoDi = 4.8f, logHetKaBMoDi = 4.6f;
  logHetKaA2 = 0.35f, logHetKaB2 = -0.25f;
  float* s[] = {&SHetA, &SHetB, &SHetC, &SHetAB, &SHetABB, &SHetABBB, &SHetAC, &SHetABC, &SHetBC,
                &SHetAA, &SHetBB, &SHetAAB, &SHetAABB, &SHetBABC, &SHetCBABC};
  // The s run from 2.0 to 11.8 in steps of 0.7, so no two parameters are equal and a mixed-up one
  // shows in the match. 15 is the length of the pointer list.
  for (int i = 0; i < 15; ++i) *s[i] = 2.0f + 0.7f * i;
  SHetAB2AB = 1.1f, SHetAB2Cratio = 1.2f, RSHetCBAB = 0.9f;
  auto x = Make();
  x->bBufferCorrectionsMade = true;
  int n = 0;
  for (bool* flag : flags) {
    SCOPED_TRACE(n++);
    ModelScope model(flag);
    Table t(x.get());
    CInteractionModel m;
    // The counts must agree before the loops, because t.nc and m.nspecs bound the indices into
    // both tables.
    ASSERT_EQ(t.nc, m.ncomps);
    ASSERT_EQ(t.ns, m.nspecs);
    for (int j = 1; j <= t.ns; ++j) {
      bool found = false;
      for (int k = 1; k <= m.nspecs && !found; ++k) {
        bool same = std::fabs(t.K[j] - m.SpecTotBindingConstants[k]) <= 1e-5 * t.K[j] &&
                    std::fabs(t.v[j] - m.SpecVelocities[k]) <= 1e-5 * std::fabs(t.v[j]);
        // Compositions are whole numbers and are compared exactly; constants and velocities get a
        // relative 1e-5.
        for (int c = 1; c <= t.nc; ++c) same = same && t.N[c][j] == m.ppStoichMat[c][k];
        found = same;
      }
      EXPECT_TRUE(found) << "species " << j << " K " << t.K[j] << " s " << t.v[j];
    }
  }
}

}  // namespace
