// Quaternary ring isotherms: the ring reduced to A + B against the A + B isotherm, the ring
// driver against the general solver of the window isotherm, the two windows' bounds, the
// counted solver failures and the dispatch of the ring rows.
#include "isotherms/isothermcalc.h"
#include "isotherms/isothermring.h"
#include "iso_fixture.h"

namespace {

using Totals4 = std::array<double, 4>;

// Fixture for a ring of four components, A to D. The model constants and flags are globals, so
// SetUp gives each test the same starting model and a test changes only what it examines; Ring()
// then builds the experiment that the drivers read and write.
class IsothermRing : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    ResetIsothermRunState();
    // The count of solver failures carries over from call to call, and the failure test relies on
    // it starting at 0.
    MALQuadErrorCount = 0;
    bABCDEnergyTot = false;
    // Thirteen different s-values, 2 S for A up to 14 S for ABCD, so that two species confused
    // with each other shift the weighted mean, and a window can split the species by their
    // s-value.
    const float s[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    float* g[] = {&SHetA,  &SHetB,   &SHetC,   &SHetD,   &SHetAB,  &SHetBC,  &SHetCD,
                  &SHetDA, &SHetABC, &SHetBCD, &SHetCDA, &SHetDAB, &SHetABCD};
    for (int k = 0; k < 13; ++k) *g[k] = s[k];
    logHetKa = 5.5f;
    logHetKBC = 5.0f;
    logHetKCD = 5.2f;
    logHetKDA = 4.8f;
    logHetABCcoop = 0.3f;
    logHetBCDcoop = -0.2f;
    logHetCDAcoop = 0.1f;
    logHetDABcoop = 0.0f;
    logHetABCDcoop = 0.5f;
  }
  // The flag and the failure count are globals and would leak into the next test, also when an
  // ASSERT ends a test halfway, as one can in the failure test with the count at 11.
  void TearDown() override {
    bABCDEnergyTot = false;
    MALQuadErrorCount = 0;
    IsoTest::TearDown();
  }
  // A four-column isotherm experiment; the dense curve repeats the data points.
  CExperiment* Ring(const std::vector<std::vector<Totals4>>& sets, DATATYPE type = SWISOTHERMDATA) {
    // Make takes three columns, so A, B and C go through it and the fourth total, D, is stored
    // separately below.
    std::vector<DataSet> abc;
    for (const auto& set : sets) {
      DataSet d;
      for (const Totals4& t : set) d.push_back({t[0], t[1], t[2]});
      abc.push_back(d);
    }
    CExperiment* x = Make(3, abc, type);
    x->PCIsoNComp = 4;
    const int n = x->NFILES;
    // Sets and points are counted from 1: n + 1 pointers leave slot 0 null, while sets and t count
    // from 0, hence the f - 1 and c - 1.
    x->ppCDData = new float*[n + 1]();
    x->ppPrettyCDData = new float*[n + 1]();
    for (int f = 1; f <= n; ++f) {
      const int m = x->NDAT[f];
      x->ppCDData[f] = vector(1, m);
      x->ppPrettyCDData[f] = vector(1, m);
      for (int c = 1; c <= m; ++c)
        x->ppCDData[f][c] = x->ppPrettyCDData[f][c] = static_cast<float>(sets[f - 1][c - 1][3]);
    }
    x->xExtinctionCoeffD = 1.0f;
    return x;
  }
};

// The third mixture has no A, which leaves B, C and D to form an open chain and tests a zero total
// within the full ring model.
const std::vector<Totals4> kMixtures = {
    {1e-5, 1e-5, 1e-5, 1e-5}, {5e-6, 2e-5, 1e-5, 3e-6}, {0, 1e-5, 1e-5, 1e-5}, {2e-5, 5e-6, 1e-5, 2e-5}};

TEST_F(IsothermRing, WithoutCAndDTheRingIsTheABIsotherm) {
  const std::vector<Totals4> pts = {{1e-5, 1e-6, 0, 0}, {1e-5, 1e-5, 0, 0}, {1e-5, 1e-4, 0, 0}};
  CExperiment* ring = Ring({pts});
  SwIsothermCalculateQuadABCD(ring);
  CExperiment* ab = Make(2, {{{1e-5, 1e-6, 0}, {1e-5, 1e-5, 0}, {1e-5, 1e-4, 0}}});
  SwIsothermCalculateABC(ab);
  for (int p = 1; p <= 3; ++p) {
    // With C and D at zero only A, B and AB can exist, and both experiments read the same constant
    // and s-values for them, so the tolerance of 2e-5 is relative to the A + B result.
    EXPECT_NEAR(ring->ppAFit[1][p], ab->ppAFit[1][p], 2e-5 * ab->ppAFit[1][p]) << p;
    EXPECT_NEAR(ring->ppPrettyFit[1][p], ab->ppPrettyFit[1][p], 2e-5 * ab->ppPrettyFit[1][p]);
  }
}

TEST_F(IsothermRing, RingDriverAgreesWithTheGeneralSolverOverAnOpenWindow) {
  IncompetentFractB = 0.1f;
  for (bool energyTot : {false, true}) {
    SCOPED_TRACE(energyTot);
    bABCDEnergyTot = energyTot;
    // The same ring constant, given as a whole or through its pairs and chains.
    if (energyTot) logHetABCDcoop = 5.5f + 5.0f + 5.2f + 4.8f + 0.3f - 0.2f + 0.1f + 0.0f + 0.5f;
    // With the flag off the final constant is a cooperativity of 0.5 on top of the pairs and
    // chains; with it on it is the whole sum, 21.2. Both describe the same ring.
    CExperiment* a = Ring({kMixtures});
    SwIsothermCalculateQuadABCD(a);
    CExperiment* b = Ring({kMixtures});
    SignalSlowIsothermCalculateQuadABCD(b);  // sw mode; not an sw-limits isotherm: no window
    for (int p = 1; p <= 4; ++p) {
      // Free A has the lowest s-value, 2 S, and every mixture holds B, C and D as well, so a
      // correct mean lies above 2.
      EXPECT_GT(a->ppAFit[1][p], 2.0f) << p;
      EXPECT_NEAR(a->ppAFit[1][p], b->ppAFit[1][p], 1e-5 * b->ppAFit[1][p]) << p;
    }
    // Keeps the results of the first pass for comparison in the second, so the loop must run false
    // before true.
    static float first[5];
    for (int p = 1; p <= 4; ++p) {
      if (!energyTot) {
        first[p] = a->ppAFit[1][p];
      } else {
        EXPECT_NEAR(a->ppAFit[1][p], first[p], 1e-5 * first[p]) << p;
      }
    }
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(IsothermRing, WindowBoundsAreInclusiveForTheSwAdapterAndExclusiveForTheWindowIsotherms) {
  // No binding: the free components sediment at 2, 4, 5 and 8 S.
  logHetKa = logHetKBC = logHetKCD = logHetKDA = -30.0f;
  // The cooperativities are cleared too, so that nothing offsets the vanishing pair constants and
  // only free components remain.
  logHetABCDcoop = logHetABCcoop = logHetBCDcoop = logHetCDAcoop = logHetDABcoop = 0.0f;
  SHetB = 4.0f;
  SHetC = 5.0f;
  SHetD = 8.0f;
  const std::vector<Totals4> pts = {{1e-5, 2e-5, 3e-5, 4e-5}};
  CExperiment* sw = Ring({pts}, SWLIMITSISOTHERM);
  sw->SWLIMITSISOTHERMsmin = 4.0f;
  sw->SWLIMITSISOTHERMsmax = 6.0f;
  SwIsothermCalculateQuadABCD(sw);
  // B at 4 S sits exactly on the lower bound and counts here: (8e-5 + 15e-5) / 5e-5 = 4.6 S. Were
  // it left out, the result would be C's 5 S.
  EXPECT_NEAR(sw->ppAFit[1][1], (4.0 * 2e-5 + 5.0 * 3e-5) / (2e-5 + 3e-5), 1e-5);

  CExperiment* slow = Ring({pts}, SWLIMITSISOTHERM);
  slow->SWLIMITSISOTHERMsmin = 4.0f;
  slow->SWLIMITSISOTHERMsmax = 6.0f;
  slow->SWLIMITSISOTHERMsignaliso = true;
  SignalSlowIsothermCalculateQuadABCD(slow);
  // With the signal flag set the result is the summed signal in the window, not a mean s-value, so
  // C's total of 3e-5 is expected.
  EXPECT_NEAR(slow->ppAFit[1][1], 3e-5, 1e-10);  // C alone: B sits on the bound

  // A window that holds nothing: 0 in all three.
  for (auto calc : {SwIsothermCalculateQuadABCD, SignalSlowIsothermCalculateQuadABCD}) {
    CExperiment* none = Ring({pts}, SWLIMITSISOTHERM);
    none->SWLIMITSISOTHERMsmin = 14.5f;  // above the ring's 14 S
    none->SWLIMITSISOTHERMsmax = 20.0f;
    calc(none);
    // An empty window leaves nothing to divide by; the result must be exactly 0 and not NaN.
    EXPECT_EQ(none->ppAFit[1][1], 0.0f);
  }
}

TEST_F(IsothermRing, TheRapidLimitDriversAgree) {
  const std::vector<Totals4> pts = {{1e-5, 1e-5, 1e-5, 1e-5}, {2e-5, 1e-5, 5e-6, 1e-5}};
  CExperiment* a = Ring({pts}, SWLIMITSISOTHERM);
  CExperiment* b = Ring({pts}, SWLIMITSISOTHERM);
  a->SWLIMITSISOTHERMsmin = b->SWLIMITSISOTHERMsmin = 0.5f;
  a->SWLIMITSISOTHERMsmax = b->SWLIMITSISOTHERMsmax = 30.0f;
  a->SWLIMITSISOTHERMsignaliso = b->SWLIMITSISOTHERMsignaliso = true;
  SwFastIsothermCalculateQuadABCD(a);
  SignalFastIsothermCalculateQuadABCD(b);
  for (int p = 1; p <= 2; ++p) {
    // Both drivers must give the identical float here, not merely a close one, because the signal
    // flag is set on both experiments.
    EXPECT_EQ(a->ppAFit[1][p], b->ppAFit[1][p]) << p;
    // Every boundary inside the window: the whole signal.
    const double total = pts[p - 1][0] + pts[p - 1][1] + pts[p - 1][2] + pts[p - 1][3];
    EXPECT_NEAR(a->ppAFit[1][p], total, 1e-3 * total) << p;
  }
}

TEST_F(IsothermRing, AFailedSlowSolveZeroesItsDataSetAndEveryLaterOne) {
  std::vector<Totals4> bad = kMixtures;
  // This is the second point of the second set. The first point of that set and the whole third
  // set are solvable, yet they are expected to be 0 as well, while set 1, solved earlier, keeps
  // its values.
  bad[1][1] = -1e-6;  // a negative total cannot be solved
  CExperiment* x = Ring({kMixtures, bad, kMixtures});
  SignalSlowIsothermCalculateQuadABCD(x);
  for (int p = 1; p <= 4; ++p) {
    EXPECT_GT(x->ppAFit[1][p], 0.0f) << p;
    EXPECT_GT(x->ppPrettyFit[1][p], 0.0f) << p;
    for (int f = 2; f <= 3; ++f) {
      EXPECT_EQ(x->ppAFit[f][p], 0.0f) << f << " " << p;
      EXPECT_EQ(x->ppPrettyFit[f][p], 0.0f) << f << " " << p;
    }
  }
}

TEST_F(IsothermRing, RingSolverFailuresAreCountedInFitsAndSaidOutside) {
  hb().setAutoAcknowledge(true);
  // Twelve points, each with a negative total of A, give twelve failing solves in a fit, where the
  // dense curve is not evaluated: just enough to reach the one that is reported.
  std::vector<Totals4> bad(12, Totals4{-1e-6, 1e-5, 1e-5, 1e-5});
  CExperiment* x = Ring({bad});
  bInOptimization = true;
  SwIsothermCalculateQuadABCD(x);  // eleven silent, the twelfth said
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "errors in Mass Conservation Quad ABCD");
  // The reported twelfth failure does not raise the count, which stays at 11 until a failure
  // outside a fit sets it back to 0.
  EXPECT_EQ(MALQuadErrorCount, 11);
  bInOptimization = false;
  CExperiment* y = Ring({{bad[0]}});
  SwIsothermCalculateQuadABCD(y);  // two solves: data point and dense curve
  // One message from the fit plus one for each of the two solves makes three; index 2 is the last,
  // with the singular wording.
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[2], "error in Mass Conservation Quad ABCD");
  EXPECT_EQ(MALQuadErrorCount, 0);
  hb().setAutoAcknowledge(false);
}

TEST_F(IsothermRing, AInvisibleAndSignalFreeDataGiveZero) {
  hb().setAutoAcknowledge(true);
  CExperiment* x = Ring({kMixtures});
  x->bSwIsothermAInvisible = true;
  {
    ModelScope model(&bQuadABCD);
    // Run twice on purpose: both runs belong to one command, so the second must not repeat the
    // message.
    x->RunISOTHERM(nullptr);
    x->RunISOTHERM(nullptr);
  }
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(x->ppAFit[1][p], 0.0f);
  EXPECT_EQ(Messages().size(), 1u) << "said once per command";

  // No signal coefficient: nothing to average.
  CExperiment* dark = Ring({kMixtures});
  dark->xExtinctionCoeffA = dark->xExtinctionCoeffB = dark->xExtinctionCoeffC =
      dark->xExtinctionCoeffD = 0.0f;
  SwIsothermCalculateQuadABCD(dark);
  // All weights are zero, so the weighted mean would be 0 / 0; the driver has to return 0 instead.
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(dark->ppAFit[1][p], 0.0f);
  hb().setAutoAcknowledge(false);
}

// Each row runs one experiment through RunISOTHERM and its twin through the expected driver
// directly, then compares the two. The type and the two window flags together choose the driver.
TEST_F(IsothermRing, RunIsothermSendsTheRingRowsToTheirDrivers) {
  ModelScope model(&bQuadABCD);
  struct Case {
    DATATYPE type;
    bool signaliso, slow;
    void (*calc)(CExperiment*);
  } cases[] = {
      {SWISOTHERMDATA, false, false, SwIsothermCalculateQuadABCD},
      {SWLIMITSISOTHERM, false, true, SwIsothermCalculateQuadABCD},
      {SWLIMITSISOTHERM, true, true, SignalSlowIsothermCalculateQuadABCD},
      {SWLIMITSISOTHERM, false, false, SwFastIsothermCalculateQuadABCD},
  };
  const std::vector<Totals4> pts = {kMixtures[0]};
  for (const Case& c : cases) {
    // The last digit of the trace tells the flags: 2 for the signal isotherm plus 1 for slow, so
    // the third row ends in 3.
    SCOPED_TRACE(c.type * 10 + c.signaliso * 2 + c.slow);
    CExperiment* a = Ring({pts}, c.type);
    CExperiment* b = Ring({pts}, c.type);
    for (CExperiment* x : {a, b}) {
      // The window cuts into the species at both ends: A at 2 S lies below it, DAB at 13 S and
      // ABCD at 14 S above it. A driver that ignores the window therefore gives a different
      // result.
      x->SWLIMITSISOTHERMsmin = 2.5f;
      x->SWLIMITSISOTHERMsmax = 12.0f;
      x->SWLIMITSISOTHERMsignaliso = c.signaliso;
      x->SWLIMITSISOTHERMslow = c.slow;
    }
    a->RunISOTHERM(nullptr);
    c.calc(b);
    // The fit buffers start at -777. Without this check two untouched buffers would agree with
    // each other and pass the comparison.
    EXPECT_NE(a->ppAFit[1][1], -777.0f);
    // The mass-action solver's simplex starts from a random spread: equal to its tolerance.
    EXPECT_NEAR(a->ppAFit[1][1], b->ppAFit[1][1], 1e-5 * std::fabs(b->ppAFit[1][1]));
  }
  // No row may raise a message, such as a refusal of the model.
  EXPECT_TRUE(hb().transcript().empty());
}

}  // namespace
