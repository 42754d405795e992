// The evaluation frame and the A + B isotherm: closed-form values through the kind adapters,
// totals, incompetent material, the dense curve, the averaging rules and their guards.
#include "iso_fixture.h"

namespace {

class IsothermModelFrame : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 6.0f;
    SHetA = 2.0f;
    SHetB = 3.0f;
    SHetAB = 4.5f;
    AssocMassA = 50000.0f;
    AssocMassB = 30000.0f;
  }
  ModelScope model_{&bHetABC};
};

// A = B = 10 µM, K = 1e6: [AB] = 7.29844 µM; every kind follows from the three species.
TEST_F(IsothermModelFrame, ClosedFormValuesOfEveryKind) {
  const Totals t{10e-6, 10e-6, 0};
  ASSERT_NEAR(ComplexAB(10e-6, 10e-6, 1e6), 7.29844e-6, 1e-11);
  struct Case {
    void (*adapter)(CExperiment*);
    double expect;
  } cases[] = {{SwIsothermCalculateABC, 3.959688},
               {SwSigFractComplxIsothermCalculateABC, 0.729844},
               {MwIsothermCalculateABC, 69193.75},
               // Complex only: the s-value of the complex itself.
               {SwComplexIsothermCalculateABC, 4.5}};
  for (const Case& c : cases) {
    CExperiment* x = Make1(2, t);
    c.adapter(x);
    EXPECT_NEAR(x->ppAFit[1][1], c.expect, 2e-6 * c.expect);
    EXPECT_EQ(x->ppPrettyFit[1][1], x->ppAFit[1][1]) << "the dense curve follows the same steps";
  }
  // Populations: data set f holds species f as a signal (εA = εB = 1).
  CExperiment* p = Make(2, {DataSet{t}, DataSet{t}, DataSet{t}, DataSet{t}}, PPOPISOTHERM);
  PopIsothermCalculateABC(p);
  const double ab = ComplexAB(10e-6, 10e-6, 1e6);
  EXPECT_NEAR(p->ppAFit[1][1], 10e-6 - ab, 1e-11);
  EXPECT_NEAR(p->ppAFit[2][1], 10e-6 - ab, 1e-11);
  EXPECT_NEAR(p->ppAFit[3][1], 2 * ab, 1e-11);
  EXPECT_EQ(p->ppAFit[4][1], 0.0f) << "no fourth species";
}

// The buffer factors: with the experiment's own buffer the s-values and buoyant masses are
// converted; the Mw factor is kept in double.
TEST_F(IsothermModelFrame, BufferAndBuoyancyFactorsConvertTheStoredValues) {
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  x->fBufferViscosity = 1.2f * STANDARDVISCOSITY;
  x->fBufferDensity = 1.05f;
  SwIsothermCalculateABC(x);
  const double f = x->S20ToSapp(1.0);
  EXPECT_NEAR(x->ppAFit[1][1], 3.959688 * f, 3e-6 * f);
  MwIsothermCalculateABC(x);
  const double g = (1.0 - double(VBAR20) * 1.05f) / (1.0 - double(VBAR20) * STANDARDDENSITY);
  EXPECT_NEAR(x->ppAFit[1][1], 69193.75 * g, 2e-6 * 69193.75 * g);
  x->bBufferCorrectionsMade = true;  // values taken as they are
  SwIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 3.959688, 1e-5);
}

// Hydrodynamic non-ideality: kA = 10^-2 · 50000 = 500 L/mol; 10 µM A adds 0.005 to the divisor.
TEST_F(IsothermModelFrame, ConcentrationDependenceOnlyForSwWhileSwitchedOn) {
  logkcdepsmgml = -2.0f;
  AssocMassB = 0.0f;  // kB = 0: only A's term
  const Totals t{10e-6, 10e-6, 0};
  CExperiment* x = Make1(2, t);
  SwIsothermCalculateABC(x);
  const float ideal = x->ppAFit[1][1];
  bNonidealHeteroAssoc = true;
  SwIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], ideal / 1.005, 1e-6);
  SwSigFractComplxIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 0.729844, 1e-6) << "signal fractions take no factor";
}

// Totals: correction factors only where the experiment allows them; incompetent material by
// absolute value, entering with its component's weight.
TEST_F(IsothermModelFrame, CorrectionFactorsAndIncompetentFractions) {
  CtotHetACorrection = 2.0;
  CExperiment* x = Make1(2, {5e-6, 10e-6, 0}, PPOPISOTHERM);
  x->NFILES = 1;
  PopIsothermCalculateABC(x);  // set 1: free A at the nominal 5 µM
  EXPECT_NEAR(x->ppAFit[1][1], 5e-6 - ComplexAB(5e-6, 10e-6, 1e6), 1e-12);
  x->bConcCorrectionLocalAllowed = true;
  PopIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 10e-6 - ComplexAB(10e-6, 10e-6, 1e6), 1e-12);

  // 0.2 (or -0.2) of 10 µM A: mass action sees 8 µM; 2 µM enter with A's weight.
  CtotHetACorrection = 1.0;
  for (float fract : {0.2f, -0.2f}) {
    IncompetentFractA = fract;
    CExperiment* s = Make1(2, {10e-6, 10e-6, 0});
    SwIsothermCalculateABC(s);
    const double ab = ComplexAB(8e-6, 10e-6, 1e6);
    const double expect = (2 * (8e-6 - ab) + 3 * (10e-6 - ab) + 9 * ab + 2 * 2e-6) / 20e-6;
    EXPECT_NEAR(s->ppAFit[1][1], expect, 2e-6 * expect) << fract;
  }
  // A zero fraction of one component with a non-zero other takes the incompetent path.
  IncompetentFractA = 0.0f;
  IncompetentFractB = 0.5f;
  CExperiment* s = Make1(2, {10e-6, 10e-6, 0});
  SwIsothermCalculateABC(s);
  const double ab = ComplexAB(10e-6, 5e-6, 1e6);
  const double expect = (2 * (10e-6 - ab) + 3 * (5e-6 - ab) + 9 * ab + 3 * 5e-6) / 20e-6;
  EXPECT_NEAR(s->ppAFit[1][1], expect, 2e-6 * expect);
}

// A point with one component absent is solved like the others: pure B gives sB, pure A sA;
// only a point without material stores 0. No rule divides zero by zero.
TEST_F(IsothermModelFrame, AbsentComponentsAndEmptyPointsGiveFiniteValues) {
  CExperiment* x = Make(2, {DataSet{{0, 2e-6, 0}, {2e-6, 0, 0}, {0, 0, 0}, {-1e-6, 2e-6, 0}}});
  SwIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 3.0, 1e-6);
  EXPECT_NEAR(x->ppAFit[1][2], 2.0, 1e-6);
  EXPECT_EQ(x->ppAFit[1][3], 0.0f);
  EXPECT_NEAR(x->ppAFit[1][4], 3.0, 1e-6) << "a negative total counts as absent";
  // A invisible and no B: nothing to average. Complex-only without complex. T = 0.
  {
    IsoFlagGuard inv(SimSwAInvisible, true);
    SwIsothermCalculateABC(x);
  }
  EXPECT_NEAR(x->ppAFit[1][1], 3.0, 1e-6);
  EXPECT_EQ(x->ppAFit[1][2], 0.0f);
  SwComplexIsothermCalculateABC(x);
  EXPECT_EQ(x->ppAFit[1][1], 0.0f);
  x->xExtinctionCoeffA = x->xExtinctionCoeffB = 0.0f;
  SwIsothermCalculateABC(x);
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(x->ppAFit[1][c], 0.0f) << c;
}

// A invisible: the molar average over the B-containing species, without incompetent parts.
TEST_F(IsothermModelFrame, AInvisibleAveragesTheBSpeciesByMolarConcentration) {
  IncompetentFractB = 0.1f;
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  {
    IsoFlagGuard inv(SimSwAInvisible, true);
    SwIsothermCalculateABC(x);
  }
  const double ab = ComplexAB(10e-6, 9e-6, 1e6), b = 9e-6 - ab;
  EXPECT_NEAR(x->ppAFit[1][1], (3 * b + 4.5 * ab) / (b + ab), 1e-5);
}

// The dense curve is skipped during a fit; a key press still completes every point.
TEST_F(IsothermModelFrame, DenseCurveSkippedDuringFitsAndKeyPressesCompleteTheRun) {
  CExperiment* x = Make(2, {DataSet{{10e-6, 10e-6, 0}, {1e-6, 3e-6, 0}}});
  bInOptimization = true;
  SwIsothermCalculateABC(x);
  EXPECT_EQ(x->ppPrettyFit[1][1], -777.0f);
  EXPECT_NEAR(x->ppAFit[1][1], 3.959688, 1e-5);
  bInOptimization = false;
  BKBINTERRUPT = false;
  hb().injectKeyAtPoll(1);
  SwIsothermCalculateABC(x);
  EXPECT_TRUE(BKBINTERRUPT.load());
  BKBINTERRUPT = false;
  EXPECT_NE(x->ppAFit[1][2], -777.0f);
  EXPECT_NE(x->ppPrettyFit[1][2], -777.0f);
}

// Surface competition and plain-sum spectroscopy: the weighted sum; anisotropy: the
// brightness-weighted average with the complex's changed coefficient.
TEST_F(IsothermModelFrame, PlainSumAndAnisotropyRules) {
  const double ab = ComplexAB(10e-6, 10e-6, 1e6), free = 10e-6 - ab;
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  x->SurfCompBindFreeA = true;
  IsothermCalculateABC(x, 1, 0, 0, 1, 0, 0, 0);
  EXPECT_NEAR(x->ppAFit[1][1], free, 1e-12);
  x->SurfCompBindFreeA = false;
  x->bAnisotropyIsothermAveraging = true;
  x->pSpectralChanges[1] = 0.5f;
  IsothermCalculateABC(x, 0.1, 0.2, 0.3, 0.1, 0.2, 0, 0);
  const double expect = (0.3 * ab * 2.5 + 0.1 * free + 0.2 * free) / (ab * 0.5 + 20e-6);
  EXPECT_NEAR(x->ppAFit[1][1], expect, 1e-6);
  EXPECT_EQ(x->ppPrettyFit[1][1], x->ppAFit[1][1]);
}

// Strong binding keeps its complexes (the solver is exact far beyond logK 20).
TEST_F(IsothermModelFrame, StrongBindingKeepsTheComplex) {
  logHetKa = 22.0f;
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  SwSigFractComplxIsothermCalculateABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 1.0, 1e-6);
}

}  // namespace
