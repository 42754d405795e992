// The injection-heat frame and the A + B heat model against the closed-form single-site
// isotherm, conservation of heat, the small-injection (Wiseman) limit and a fit of a synthetic
// titration.
#include <algorithm>
#include <numeric>

#include "itc_fixture.h"

namespace {

struct Expected {
  int injection;
  double heat;  // cal/mol
};

}  // namespace

// c0 10 µM, S 100 µM, V 1400 µl, 30 × 10 µl, log K 6, ΔH −10 kcal/mol. The printed values are
// those of the closed form in double precision; the heat model agrees to float precision.
TEST_F(ITCModelTest, ITCModelSingleSiteMatchesTheClosedFormInBothSchemes) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  const Expected neck[] = {{1, -9027.83}, {2, -8886.88}, {3, -8719.83},
                           {4, -8521.17}, {5, -8284.58}, {30, -424.72}};
  const Expected growing[] = {{1, -8996.01}, {2, -8794.67}, {3, -8572.79},
                              {4, -8326.20}, {5, -8050.32}, {30, -609.43}};
  for (bool unmixed : {true, false}) {
    Titration t;
    t.unmixedNeck = unmixed;
    CExperiment* x = Make(t);
    ASSERT_TRUE(ITCRunHeatModel(x, nullptr));
    const std::vector<double> fit = Fit(x);
    const std::vector<double> ref = SingleSiteHeats(t, 6.0, -10.0);
    for (int i = 0; i < t.n; ++i) EXPECT_NEAR(fit[i], ref[i], 2e-5 * std::fabs(ref[0])) << i + 1;
    for (const Expected& e : unmixed ? neck : growing) {
      EXPECT_NEAR(ref[e.injection - 1], e.heat, 0.006) << e.injection;
      EXPECT_NEAR(fit[e.injection - 1], e.heat, 0.05) << e.injection;
    }
  }
}

// The heats add up to the heat of the complex formed: with the unmixed neck,
// Σ q_i S v 1e-6 / V = 1000 ΔH ([AB]_end + Σ_i (v/2V)([AB]_i + [AB]_{i+1})), the second term
// being the complex that each displacement pushed into the neck at its mean concentration.
TEST_F(ITCModelTest, ITCModelHeatsSumToTheComplexFormed) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  const Titration t;
  CExperiment* x = Make(t);
  ITCCalcABC(x);
  double sum = 0.0;
  for (double q : Fit(x)) sum += q * t.S * t.v * 1e-6 / t.V;
  const double K = 1e6;
  std::vector<double> ab(t.n + 2);
  for (int k = 1; k <= t.n + 1; ++k) {
    double c, s;
    StateConcs(t, k, &c, &s);
    ab[k] = ComplexAB(c * 1e-6, s * 1e-6, K);
  }
  double formed = ab[t.n + 1];
  for (int i = 1; i <= t.n; ++i) formed += t.v / (2.0 * t.V) * (ab[i] + ab[i + 1]);
  EXPECT_NEAR(1000.0 * -10.0 * formed, -0.0866589, 5e-8);
  EXPECT_NEAR(sum, 1000.0 * -10.0 * formed, 2e-6 * std::fabs(sum));
}

// Tight binding: every early injection is bound completely, so its heat is ΔH per mole of
// injectant; very small injections follow the differential single-site isotherm
//   dQ/d[B] = 1000 ΔH [½ + (1 − X − r) / (2 √((1 + X + r)² − 4X))], X = [B]/[A], r = 1/(K[A]),
// to within 0.1 % of 1000 ΔH: the dilution of the cell adds terms of order ([B] + 1/K)/S.
TEST_F(ITCModelTest, ITCModelTightBindingAndTheDifferentialIsotherm) {
  ModelScope model(&bHetABC);
  HetEnthalpyAB = -10.0f;
  logHetKa = 9.0f;
  {
    CExperiment* x = Make(Titration{});
    ITCCalcABC(x);
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(x->ppAFit[1][i], -10000.0, 2.0) << i;
  }
  logHetKa = 6.0f;
  Titration t;
  t.n = 400;
  t.S = 2000.0f;
  t.v = 0.05f;
  CExperiment* x = Make(t);
  ITCCalcABC(x);
  const double K = 1e6;
  for (int i = 1; i <= t.n; i += 13) {
    double c1, s1, c2, s2;
    StateConcs(t, i, &c1, &s1);
    StateConcs(t, i + 1, &c2, &s2);
    const double A = 0.5 * (c1 + c2) * 1e-6, B = 0.5 * (s1 + s2) * 1e-6;
    const double X = B / A, r = 1.0 / (K * A);
    const double w = 1000.0 * -10.0 *
                     (0.5 + (1.0 - X - r) / (2.0 * std::sqrt((1 + X + r) * (1 + X + r) - 4 * X)));
    EXPECT_NEAR(x->ppAFit[1][i], w, 1e-3 * 10000.0) << i;
  }
}

// Stronger binding than the quadratic can take in single precision still gives the full heat:
// the solver keeps its strong-binding speciation above K = 1e20.
TEST_F(ITCModelTest, ITCModelVeryStrongBindingKeepsItsHeat) {
  ModelScope model(&bHetABC);
  HetEnthalpyAB = -10.0f;
  logHetKa = 22.0f;
  CExperiment* x = Make(Titration{});
  ITCCalcABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], -10000.0 * (1.0 + 10.0 / 2800.0) * 1.0, 60.0);
  EXPECT_NEAR(x->ppAFit[1][30], 0.0, 50.0);  // cell saturated after the equivalence point
}

// Baseline, slope, titration type and the frame's shared state.
TEST_F(ITCModelTest, ITCModelBaselineSlopeAndTitrationType) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  CExperiment* x = Make(Titration{});
  ITCCalcABC(x);
  const std::vector<double> plain = Fit(x);
  x->ITCBaseline = 150.0f;
  x->ITCBaselineSlope = 0.002f;
  x->ppRData[1][7] = 1.5f;
  ITCCalcABC(x);
  EXPECT_NEAR(x->ppAFit[1][7], plain[6] + 150.0 + 3.0, 1e-3);
  EXPECT_TRUE(bTitrationTypeOK);
  // C into A is no A + B titration: every fit value is 0, baseline included.
  x->bITCTitrateBintoA = false;
  x->bITCTitrateCintoA = true;
  ITCCalcABC(x);
  for (double q : Fit(x)) EXPECT_EQ(q, 0.0);
  EXPECT_FALSE(bTitrationTypeOK);
  // A into B with the roles exchanged gives the same heats for equal stocks.
  x->bITCTitrateCintoA = false;
  x->bITCTitrateAintoB = true;
  x->ITCBaseline = x->ITCBaselineSlope = 0.0f;
  ITCCalcABC(x);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(x->ppAFit[1][i + 1], plain[i], 1e-4 * 9000) << i;
}

// Active fractions: 1 − |f|, and under the correction switch f is lowered by correction − 1.
TEST_F(ITCModelTest, ITCModelActiveFractions) {
  ModelScope model(&bHetABC);
  logHetKa = 8.0f;
  HetEnthalpyAB = -10.0f;
  CExperiment* x = Make(Titration{});
  ITCCalcABC(x);
  const std::vector<double> full = Fit(x);
  CExperiment* z = Make(Titration{.c0 = 11.0f});
  ITCCalcABC(z);
  const std::vector<double> eleven = Fit(z);
  // A cell of 0.9 active A reaches the equivalence point at 0.9 of the ratio; the
  // same as a cell at 0.9 of the concentration with recalculated concentrations.
  x->bITCLocalIncompA = true;
  x->ITCLocalIncompA = -0.1f;
  ITCCalcABC(x);
  const std::vector<double> local = Fit(x);
  CExperiment* y = Make(Titration{.c0 = 9.0f});
  ITCCalcABC(y);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(local[i], Fit(y)[i], 0.05) << i;
  EXPECT_GT(std::fabs(local[14] - full[14]), 100.0);
  // Correction 1.2 with fraction 0.1: active 1.1 under the switch, 0.9 without.
  x->bITCLocalIncompA = false;
  IncompetentFractA = 0.1f;
  CtotHetACorrection = 1.2;
  ITCCalcABC(x);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(x->ppAFit[1][i + 1], local[i], 0.05) << i;
  bApplyITCConcentrationCorrection = true;
  ITCCalcABC(x);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(x->ppAFit[1][i + 1], eleven[i], 0.05) << i;
}

// In recalculation mode the data follow the corrected syringe concentration; with stored
// concentrations the factor enters only through the normalisation.
TEST_F(ITCModelTest, ITCModelSyringeFactorRenormalisesOnlyRecalculatedData) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  CExperiment* x = Make(Titration{});
  for (int i = 1; i <= 30; ++i) x->ppADataRef[1][i] = 1e-6f * i;
  x->ITCSyringConcCorrFactor = 0.8f;
  ITCCalcABC(x);
  EXPECT_NEAR(x->ppAData[1][3], 3e-6 / (80.0 * 10.0 * 1e-6), 1e-6);
  x->bITCRecalcConcs = false;
  for (int i = 1; i <= 30; ++i) x->ppAData[1][i] = 5.0f;
  x->ITCSyringConcCorrFactor = 1.0f;
  ITCCalcABC(x);
  const std::vector<double> one = Fit(x);
  x->ITCSyringConcCorrFactor = 0.5f;
  ITCCalcABC(x);
  for (int i = 0; i < 30; ++i) EXPECT_NEAR(x->ppAFit[1][i + 1], 2.0 * one[i], 1e-3 * 9000) << i;
  EXPECT_EQ(x->ppAData[1][4], 5.0f);
}

// A set-up no titration can have is refused with its value named, before the data are
// renormalised, and leaves a zero fit rather than inf or NaN.
TEST_F(ITCModelTest, ITCModelRefusesImpossibleSetups) {
  ModelScope model(&bHetABC);
  struct Case {
    const char* what;
    void (*spoil)(CExperiment*);
    const char* said;
  } cases[] = {
      {"syringe 0", [](CExperiment* x) { x->ITCsyringconc = 0.0f; },
       "syringe concentration = 0 for ITC #1 not allowed"},
      {"factor 0", [](CExperiment* x) { x->ITCSyringConcCorrFactor = 0.0f; },
       "effective syringe concentration = 0"},
      {"cell volume", [](CExperiment* x) { x->ITCcellvolume = 0.0f; }, "cell volume = 0"},
      {"injection", [](CExperiment* x) { x->ITCinjvol[4] = -1.0f; },
       "injection volume 4 = -1"},
  };
  for (const Case& c : cases) {
    CExperiment* x = Make(Titration{});
    for (int i = 1; i <= 30; ++i) x->ppAFit[1][i] = x->ppAData[1][i] = 7.0f;
    c.spoil(x);
    hb().clear();
    hb().expectMessageBox(c.said, plat::IDOK);
    EXPECT_FALSE(ITCRunHeatModel(x, nullptr)) << c.what;
    EXPECT_EQ(hb().pendingAnswers(), 0u) << c.what;
    for (int i = 1; i <= 30; ++i) {
      EXPECT_EQ(x->ppAFit[1][i], 0.0f) << c.what;
      EXPECT_EQ(x->ppAData[1][i], 7.0f) << c.what;
    }
    // Called directly the heat model writes zeros too.
    for (int i = 1; i <= 30; ++i) x->ppAFit[1][i] = 7.0f;
    ITCCalcABC(x);
    if (x->ITCsyringconc != 0.0f)
      for (int i = 1; i <= 30; ++i) EXPECT_EQ(x->ppAFit[1][i], 0.0f) << c.what;
  }
}

// The dispatch picks the first set model flag and says what has no heat model.
TEST_F(ITCModelTest, ITCModelDispatch) {
  {
    ModelScope model(&bQuadABCD);
    CExperiment* x = Make(Titration{});
    for (int i = 1; i <= 30; ++i) x->ppAFit[1][i] = 7.0f;
    EXPECT_TRUE(ITCRunHeatModel(x, nullptr));  // B into A under the ring model: zeros, silently
    for (double q : Fit(x)) EXPECT_EQ(q, 0.0);
  }
  {
    ModelScope model(&bMonoDimer);
    CExperiment* x = Make(Titration{});
    hb().expectMessageBox("no single component models implemented for ITC #1", plat::IDOK);
    EXPECT_FALSE(ITCRunHeatModel(x, nullptr));
  }
  {
    ModelScope model(&bSpeciesAnalysis);
    CExperiment* x = Make(Titration{});
    hb().expectMessageBox("no non-interacting species models implemented for ITC #1", plat::IDOK);
    EXPECT_FALSE(ITCRunHeatModel(x, nullptr));
  }
  EXPECT_EQ(hb().pendingAnswers(), 0u);
}

// A key press during the evaluation is recorded, and every injection is still computed.
TEST_F(ITCModelTest, ITCModelKeyPressCompletesTheEvaluation) {
  ModelScope model(&bHetABC);
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  CExperiment* x = Make(Titration{});
  hb().injectKeyAtPoll(3);
  ITCCalcABC(x);
  EXPECT_TRUE(BKBINTERRUPT);
  const std::vector<double> ref = SingleSiteHeats(Titration{}, 6.0, -10.0);
  EXPECT_NEAR(x->ppAFit[1][30], ref[29], 0.05);
}

// A synthetic titration with 0.5 % noise is fitted back by Gauss-Newton over log K, ΔH and the
// active fraction of the cell (the stoichiometry n).
TEST_F(ITCModelTest, ITCModelFitRecoversKDeltaHAndStoichiometry) {
  ModelScope model(&bHetABC);
  Titration t;
  t.c0 = 20.0f;
  t.S = 250.0f;
  t.n = 25;
  CExperiment* x = Make(t);
  const double trueP[3] = {6.3, -8.0, 0.85};
  auto model3 = [&](const double p[3]) {
    logHetKa = static_cast<float>(p[0]);
    HetEnthalpyAB = static_cast<float>(p[1]);
    x->ITCCellConcCorrFactor = static_cast<float>(p[2]);
    ITCCalcABC(x);
    return Fit(x);
  };
  std::vector<double> data = model3(trueP);
  ResetRandomGenerators();
  for (double& d : data) d += 0.005 * 8000.0 * gausdev(1.0f);
  double p[3] = {5.5, -12.0, 1.0};
  GaussNewton(model3, data, p, 3, 40);
  EXPECT_NEAR(p[0], trueP[0], 0.05);
  EXPECT_NEAR(p[1], trueP[1], 0.02 * 8.0);
  EXPECT_NEAR(p[2], trueP[2], 0.02);
}

// A peer's single-site model, written here from its equations: both species diluted by
// W/(W + v) into a volume W growing by each injection, and per injection the heat
// V [M] ΔH Δθ of the cell component's bound fraction θ, without a displacement term.
TEST_F(ITCModelTest, ITCModelAgreesWithAPeerWithoutDisplacement) {
  ModelScope model(&bHetABC);
  Titration t;
  t.unmixedNeck = false;
  const double K = 1e6, dH = -10.0;
  std::vector<double> M(t.n + 1), X(t.n + 1), theta(t.n + 1), peer(t.n);
  M[0] = t.c0;
  X[0] = 0.0;
  double W = t.V;
  for (int i = 1; i <= t.n; ++i) {
    M[i] = M[i - 1] * W / (W + t.v);
    X[i] = (X[i - 1] * W + t.S * t.v) / (W + t.v);
    W += t.v;
    theta[i] = ComplexAB(M[i] * 1e-6, X[i] * 1e-6, K) / (M[i] * 1e-6);
    peer[i - 1] = 1000.0 * dH * t.V * M[i] * (theta[i] - theta[i - 1]) / (t.S * t.v);
  }
  const Expected values[] = {{1, -8964}, {5, -8015}, {10, -6047}, {15, -3451}, {20, -1664}, {30, -482}};
  for (const Expected& e : values) EXPECT_NEAR(peer[e.injection - 1], e.heat, 0.5) << e.injection;
  // The titrant of the growing-volume scheme is the peer's, and the first heats agree within 1 %.
  CExperiment* x = Make(t);
  for (int i = 1; i <= t.n; ++i) EXPECT_NEAR(x->ITCinjconc[i + 1], X[i], 1e-5 * t.S) << i;
  logHetKa = 6.0f;
  HetEnthalpyAB = -10.0f;
  ITCCalcABC(x);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(x->ppAFit[1][i], peer[i - 1], 0.01 * std::fabs(peer[i - 1])) << i;
  // Fitting the peer's noise-free heats with the growing-volume model: a unit or normalisation
  // fault would show as a factor, the model difference shows as a few per cent.
  double p[2] = {5.5, -7.0};
  GaussNewton(
      [&](const double* q) {
        logHetKa = static_cast<float>(q[0]);
        HetEnthalpyAB = static_cast<float>(q[1]);
        ITCCalcABC(x);
        return Fit(x);
      },
      peer, p, 2, 30);
  EXPECT_NEAR(p[1], dH, 0.03 * 10.0);
  EXPECT_NEAR(std::pow(10.0, p[0]), K, 0.15 * K);
}
