// The sw-limits isotherm over a model table: the slow limit against the model drivers, the
// rapid limit against the closed-form boundaries, the window and the failure rules.
#include "iso_fixture.h"
#include "models/eptcache.h"

namespace {

// A model table with species given by composition (A, B, C), s-value and log10 K.
struct Species {
  std::array<int, 3> n;
  double s, logK;
};

class Table {
 public:
  Table(int ncomps, const std::vector<Species>& sp) {
    t.ncomps = ncomps;
    t.nspecs = static_cast<int>(sp.size());
    t.s = dvector(1, t.nspecs);
    t.K = dvector(1, t.nspecs);
    t.q = dvector(1, t.nspecs);
    t.N = dmatrix(1, ncomps, 1, t.nspecs);
    for (int k = 1; k <= t.nspecs; ++k) {
      t.s[k] = sp[k - 1].s;
      t.K[k] = std::pow(10.0, sp[k - 1].logK);
      t.q[k] = 1.0;
      for (int j = 1; j <= ncomps; ++j) t.N[j][k] = sp[k - 1].n[j - 1];
    }
  }
  ~Table() {
    free_dvector(t.s, 1, t.nspecs);
    free_dvector(t.K, 1, t.nspecs);
    free_dvector(t.q, 1, t.nspecs);
    free_dmatrix(t.N, 1, t.ncomps, 1, t.nspecs);
  }
  SwLimitsModelTable t;
};

class IsothermModelSwLimits : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 6.0f;
    SHetA = 3.0f;
    SHetB = 5.0f;
    SHetAB = 7.0f;
    SHetABB = 9.0f;
    SHetABBB = 11.0f;
    SHetC = 4.0f;
    SHetAC = 6.5f;
    SHetABC = 10.0f;
    logHetKAC = 5.0f;
    logHetABCcoop = 0.5f;
    logKa2Ka1ratio = -0.60206f;
    logKa2Ka1ratiotrimer = -0.3f;
    logKa3Ka1ratio = -0.5f;
  }
  std::vector<DataSet> Sets(int ncomp) {
    if (ncomp == 2)
      return {DataSet{{1e-6, 5e-6, 0}, {3e-6, 2e-6, 0}, {8e-6, 1e-7, 0}},
              DataSet{{2e-6, 2e-6, 0}, {5e-7, 9e-6, 0}}};
    return {DataSet{{2e-6, 3e-6, 4e-6}, {6e-6, 1e-6, 2e-6}}};
  }
};

// Two paths to one number: the slow limit with an all-inclusive window (general table and
// solver) equals the Sw adapter (own driver and solver), incompetent material included.
TEST_F(IsothermModelSwLimits, SlowLimitEqualsTheSwIsotherm) {
  IncompetentFractA = 0.1f;
  const double lk = 6.0;
  struct Case {
    int ncomp;
    std::vector<Species> species;
    void (*adapter)(CExperiment*);
  } cases[] = {
      {2, {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, lk}}, SwIsothermCalculateABC},
      {2,
       {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, lk}, {{1, 2, 0}, 9, 2 * lk - 0.60206}},
       SwIsothermCalculateABC2Site},
      {2,
       {{{1, 0, 0}, 3, 0},
        {{0, 1, 0}, 5, 0},
        {{1, 1, 0}, 7, lk},
        {{1, 2, 0}, 9, 2 * lk - 0.3},
        {{1, 3, 0}, 11, 3 * lk - 0.3 - 0.5}},
       SwIsothermCalculateABTrimer},
      {3,
       {{{1, 0, 0}, 3, 0},
        {{0, 1, 0}, 5, 0},
        {{0, 0, 1}, 4, 0},
        {{1, 1, 0}, 7, lk},
        {{1, 0, 1}, 6.5, 5},
        {{1, 1, 1}, 10, lk + 5 + 0.5}},
       SwIsothermCalculateHetABCTriple},
  };
  for (const Case& c : cases) {
    Table table(c.ncomp, c.species);
    CExperiment* a = Make(c.ncomp, Sets(c.ncomp));
    CExperiment* b = Make(c.ncomp, Sets(c.ncomp));
    SwLimitsIsothermCalculateTable(a, table.t);
    c.adapter(b);
    for (int f = 1; f <= a->NFILES; ++f)
      for (int p = 1; p <= a->NDAT[f]; ++p) {
        EXPECT_NEAR(a->ppAFit[f][p], b->ppAFit[f][p], 1e-5 * b->ppAFit[f][p]) << c.ncomp << f << p;
        EXPECT_NEAR(a->ppPrettyFit[f][p], b->ppPrettyFit[f][p], 1e-5 * b->ppPrettyFit[f][p]);
      }
  }
}

// The window is exclusive; the signal mode gives the signal inside it.
TEST_F(IsothermModelSwLimits, ExclusiveWindowAndSignalMode) {
  Table table(2, {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, 6}});
  CExperiment* x = Make1(2, {1e-6, 5e-6, 0}, SWLIMITSISOTHERM);
  const double ab = ComplexAB(1e-6, 5e-6, 1e6);
  struct Case {
    float smin, smax;
    bool signal;
    double expect;
  } cases[] = {{3, 7, false, 5.0},
               {3, 7, true, 5e-6 - ab},
               {5, 7, true, 0.0},
               {2.9f, 7.1f, true, 6e-6},
               {7.5f, 20, false, 0.0}};
  for (const Case& c : cases) {
    x->SWLIMITSISOTHERMsmin = c.smin;
    x->SWLIMITSISOTHERMsmax = c.smax;
    x->SWLIMITSISOTHERMsignaliso = c.signal;
    SwLimitsIsothermCalculateTable(x, table.t);
    EXPECT_NEAR(x->ppAFit[1][1], c.expect, 1e-5 * std::max(c.expect, 1e-6)) << c.smin << " " << c.smax;
  }
  // Incompetent material counts only when its component's s-value lies inside.
  IncompetentFractB = 0.2f;
  x->SWLIMITSISOTHERMsmin = 4.0f;
  x->SWLIMITSISOTHERMsmax = 6.0f;
  x->SWLIMITSISOTHERMsignaliso = true;
  SwLimitsIsothermCalculateTable(x, table.t);
  EXPECT_NEAR(x->ppAFit[1][1], 4e-6 - ComplexAB(1e-6, 4e-6, 1e6) + 1e-6, 1e-11);
}

// Rapid reactions: the boundaries of the general theory, with the closed-form A + B values.
TEST_F(IsothermModelSwLimits, RapidLimitUsesTheReactionBoundaries) {
  Table table(2, {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, 6}});
  CExperiment* x = Make1(2, {1e-6, 5e-6, 0});
  x->SWLIMITSISOTHERMslow = false;
  SwLimitsIsothermCalculateTable(x, table.t);
  EXPECT_NEAR(x->ppAFit[1][1], (5 * 3.686774e-6 + 6.229670 * 2.313226e-6) / 6e-6, 2e-4);
  x->DataType = SWLIMITSISOTHERM;
  x->SWLIMITSISOTHERMsmin = 5.5f;
  x->SWLIMITSISOTHERMsmax = 10.0f;
  x->SWLIMITSISOTHERMsignaliso = true;
  SwLimitsIsothermCalculateTable(x, table.t);
  EXPECT_NEAR(x->ppAFit[1][1], 2.313226e-6, 1e-3 * 2.313226e-6);
}

// Several data sets: each set's values are those of the set evaluated alone; a composition the
// theory cannot take zeroes its own data set only.
TEST_F(IsothermModelSwLimits, RapidLimitOfSeveralDataSets) {
  Table table(2, {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, 6}});
  const std::vector<DataSet> sets = Sets(2);
  CExperiment* all = Make(2, sets);
  all->SWLIMITSISOTHERMslow = false;
  SwLimitsIsothermCalculateTable(all, table.t);
  for (int f = 1; f <= 2; ++f) {
    EPTSTORE = PrettyEPTSTORE = EPTResultStore{};
    CExperiment* one = Make(2, {sets[f - 1]});
    one->SWLIMITSISOTHERMslow = false;
    SwLimitsIsothermCalculateTable(one, table.t);
    for (int p = 1; p <= one->NDAT[1]; ++p) {
      EXPECT_NEAR(all->ppAFit[f][p], one->ppAFit[1][p], 1e-4 * one->ppAFit[1][p]) << f << p;
      EXPECT_NEAR(all->ppPrettyFit[f][p], one->ppPrettyFit[1][p], 1e-4 * one->ppAFit[1][p]);
    }
  }
  DataSet bad = sets[0];
  bad[1][1] = 0.0;  // no B: not a loading mixture of the theory
  CExperiment* x = Make(2, {sets[0], bad, sets[1]});
  x->SWLIMITSISOTHERMslow = false;
  hb().setAutoAcknowledge(true);
  SwLimitsIsothermCalculateTable(x, table.t);
  hb().setAutoAcknowledge(false);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_NEAR(x->ppAFit[1][p], all->ppAFit[1][p], 1e-4 * all->ppAFit[1][p]);
    EXPECT_EQ(x->ppAFit[2][p], 0.0f) << p;
  }
  for (int p = 1; p <= 2; ++p) EXPECT_NEAR(x->ppAFit[3][p], all->ppAFit[2][p], 1e-4 * all->ppAFit[2][p]);
}

// A failed solve at point 3 of data set 2 zeroes set 2, its dense curve and every later set;
// set 1 keeps its values.
TEST_F(IsothermModelSwLimits, FailedSolveZeroesItsPassAndEveryLaterOne) {
  Table table(2, {{{1, 0, 0}, 3, 0}, {{0, 1, 0}, 5, 0}, {{1, 1, 0}, 7, 6}});
  const DataSet good{{1e-6, 5e-6, 0}, {2e-6, 2e-6, 0}, {3e-6, 1e-6, 0}};
  DataSet bad = good;
  bad[2][0] = -1e-6;
  CExperiment* x = Make(2, {good, bad, good});
  hb().setAutoAcknowledge(true);
  SwLimitsIsothermCalculateTable(x, table.t);
  hb().setAutoAcknowledge(false);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_GT(x->ppAFit[1][p], 4.0f) << p;
    EXPECT_GT(x->ppPrettyFit[1][p], 4.0f) << p;
    for (int f : {2, 3}) {
      EXPECT_EQ(x->ppAFit[f][p], 0.0f) << f << p;
      EXPECT_EQ(x->ppPrettyFit[f][p], 0.0f) << f << p;
    }
  }
}

}  // namespace
