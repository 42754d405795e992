// The self-association, two-component multi-site and ternary drivers: closed forms, mass
// conservation of the population sets, constants tables and the per-model rules.
#include "iso_fixture.h"

namespace {

class IsothermModelSelf : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    SimSedCoeffMo = 3.0f;
    SimSedCoeffDi = 5.0f;
    ihomoassocn = 2;
    ihomoassocincompn = 1;
    HomoAssocKa = 5.0f;
  }
};

// Monomer-dimer, 10 µM, K 1e5: 5 µM free monomer, sw of 3 and 5 S gives 4.0.
TEST_F(IsothermModelSelf, MonomerDimerClosedForm) {
  CExperiment* x = Make1(1, {10e-6, 0, 0});
  x->bBufferCorrectionsMade = true;
  SwIsothermCalculateHomoAssoc(x);
  EXPECT_NEAR(x->ppAFit[1][1], 4.0, 1e-5);
  SwSigFractComplxIsothermCalculateHomoAssoc(x);
  EXPECT_NEAR(x->ppAFit[1][1], 0.5, 1e-6);
}

// At ctot = (n + 1)·K^(-1/(n-1)) monomer and n-mer are equimolar: the n-mer set carries n
// times the monomer set's signal.
TEST_F(IsothermModelSelf, MonomerNmerEquimolarPoint) {
  for (int n : {2, 3, 6}) {
    ihomoassocn = n;
    const double c1 = std::pow(1e5, -1.0 / (n - 1));
    CExperiment* x = Make(1, {DataSet{{(n + 1) * c1, 0, 0}}, DataSet{{(n + 1) * c1, 0, 0}}},
                          PPOPISOTHERM);
    PopIsothermCalculateHomoAssoc(x);
    EXPECT_NEAR(x->ppAFit[1][1], c1, 1e-6 * c1) << n;
    EXPECT_NEAR(x->ppAFit[2][1], n * c1, 1e-6 * n * c1) << n;
  }
}

// The incompetent fraction keeps its sign; the population routing follows its size.
TEST_F(IsothermModelSelf, SignedIncompetentFractionAndItsPopulationSet) {
  IncompetentFractA = -0.1f;
  const DataSet p{{10e-6, 0, 0}};
  CExperiment* x = Make(1, {p, p, p}, PPOPISOTHERM);
  PopIsothermCalculateHomoAssoc(x);  // solves 11 µM, incompetent -1 µM joins the monomer
  const double c1 = (-1 + std::sqrt(1 + 8e5 * 11e-6)) / 4e5;
  EXPECT_NEAR(x->ppAFit[1][1], c1 - 1e-6, 1e-12);
  EXPECT_NEAR(x->ppAFit[2][1], 11e-6 - c1, 1e-12);
  EXPECT_EQ(x->ppAFit[3][1], 0.0f);
  ihomoassocincompn = 2;
  PopIsothermCalculateHomoAssoc(x);
  EXPECT_NEAR(x->ppAFit[1][1], c1, 1e-12);
  EXPECT_NEAR(x->ppAFit[2][1], 11e-6 - c1 - 1e-6, 1e-12);
  ihomoassocincompn = 3;  // matches no species: counted nowhere
  PopIsothermCalculateHomoAssoc(x);
  EXPECT_NEAR(x->ppAFit[1][1] + x->ppAFit[2][1], 11e-6, 1e-12);
}

// MoDiTe with the second step: both logs 5 give K2 1e5 and K4 1e15; HomoMN with m = 2.5
// solves with m = 2 but counts 2.5 monomers in the m-mer.
TEST_F(IsothermModelSelf, StepConstantsAndTruncatedStoichiometry) {
  logKaMoTe148 = 5.0f;
  logKaMoOct148 = 5.0f;
  Vary148SecondStepDiff = true;
  const DataSet p{{10e-6, 0, 0}};
  CExperiment* x = Make(1, {p, p, p}, PPOPISOTHERM);
  PopIsothermCalculateHomoAssocMoDiTe(x);
  const double c1 = x->ppAFit[1][1], c2 = x->ppAFit[2][1] / 2, c4 = x->ppAFit[3][1] / 4;
  EXPECT_NEAR(c2 / (c1 * c1), 1e5, 1e5 * 1e-4);
  EXPECT_NEAR(c4 / std::pow(c1, 4), 1e15, 1e15 * 1e-4);
  EXPECT_NEAR(c1 + 2 * c2 + 4 * c4, 10e-6, 1e-12);

  MoMNassocM = 2.5f;
  MoMNassocN = 4.0f;
  Vary148SecondStepDiff = false;
  logKaMoOct148 = 14.0f;
  ihomoassocincompn = 2;
  IncompetentFractA = 0.1f;
  PopIsothermCalculateHomoMN(x);
  const double m1 = x->ppAFit[1][1], mm = (x->ppAFit[2][1] - 1e-6) / 2.5, mn = x->ppAFit[3][1] / 4;
  EXPECT_NEAR(mm / (m1 * m1), 1e5, 1e5 * 1e-4) << "the solver's m is 2";
  EXPECT_NEAR(mn / std::pow(m1, 4), 1e14, 1e14 * 1e-4);
  EXPECT_NEAR(m1 + 2 * mm + 4 * mn, 9e-6, 1e-12) << "mass balance with the solver's m";
  MoMNassocM = 3.0f;
  MoMNassocN = 6.0f;
  Vary148SecondStepDiff = false;
}

// The complex-only and Mw adapters of the self-association models.
TEST_F(IsothermModelSelf, ComplexOnlyAndMwWeights) {
  IncompetentFractA = 0.2f;
  SimSedcoeff = 7.0;
  logKaMoTe148 = 5.0f;
  logKaMoOct148 = 15.0f;
  SimSedCoeffMo148 = 3;
  SimSedCoeffTe148 = 5;
  SimSedCoeffOct148 = 8;
  CExperiment* x = Make1(1, {10e-6, 0, 0});
  x->bBufferCorrectionsMade = true;
  const DataSet p{{10e-6, 0, 0}};
  CExperiment* pop = Make(1, {p, p, p}, PPOPISOTHERM);
  ihomoassocincompn = 0;
  PopIsothermCalculateHomoAssocMoDiTe(pop);
  const double a1 = pop->ppAFit[1][1], a2 = pop->ppAFit[2][1], a4 = pop->ppAFit[3][1];
  SwComplexIsothermCalculateHomoAssocMoDiTe(x);  // incompetent material at f × SimSedcoeff
  EXPECT_NEAR(x->ppAFit[1][1], (5 * a2 + 8 * a4 + 7 * 2e-6) / 10e-6, 1e-5);
  SwComplexIsothermCalculateHomoAssoc(x);  // here the incompetent material weighs 0
  const double c1 = (-1 + std::sqrt(1 + 8e5 * 8e-6)) / 4e5;
  EXPECT_NEAR(x->ppAFit[1][1], 5 * (8e-6 - c1) / 10e-6, 1e-5);
  AssocMassA = 20000.0f;
  ihomoassocincompn = 2;
  MwIsothermCalculateHomoAssocMoDiTe(x);
  EXPECT_NEAR(x->ppAFit[1][1], 20000 * (a1 + 2 * a2 + 4 * a4 + 2 * 2e-6) / 10e-6, 0.1);
}

class IsothermModelTwoComponent : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 5.0f;
  }
  // Species concentrations from the population sets (εA = εB = 1): sets hold signals, so a
  // species' set is divided by its number of molecules.
  std::vector<double> Populations(void (*adapter)(CExperiment*), int nsets, const Totals& t,
                                  const std::vector<int>& molecules) {
    std::vector<DataSet> sets(nsets, DataSet{t});
    CExperiment* x = Make(2, sets, PPOPISOTHERM);
    adapter(x);
    std::vector<double> c(nsets);
    for (int f = 1; f <= nsets; ++f) c[f - 1] = x->ppAFit[f][1] / molecules[f - 1];
    return c;
  }
};

// Independent sites: two sites (K1 = 2k, K2 = K1/4) and three (3k, 1/3, 1/9) bind n·kb/(1+kb)
// B per A at their free B.
TEST_F(IsothermModelTwoComponent, IndependentSitesBindingPolynomials) {
  const double k = 1e5;
  logHetKa = static_cast<float>(std::log10(2 * k));
  logKa2Ka1ratio = -0.60206f;
  for (const Totals& t : {Totals{10e-6, 10e-6, 0}, Totals{3e-6, 40e-6, 0}}) {
    auto c = Populations(PopIsothermCalculateABC2Site, 4, t, {1, 1, 2, 3});
    const double b = c[1], nu = (c[2] + 2 * c[3]) / (c[0] + c[2] + c[3]);
    EXPECT_NEAR(nu, 2 * k * b / (1 + k * b), 2e-5);
    EXPECT_NEAR(c[0] + c[2] + c[3], t[0], 1e-12) << "A conserved";
    EXPECT_NEAR(c[1] + c[2] + 2 * c[3], t[1], 1e-12) << "B conserved";
  }
  logHetKa = static_cast<float>(std::log10(3 * k));
  logKa2Ka1ratiotrimer = static_cast<float>(std::log10(1.0 / 3));
  logKa3Ka1ratio = static_cast<float>(std::log10(1.0 / 9));
  auto c = Populations(PopIsothermCalculateABTrimer, 5, {10e-6, 20e-6, 0}, {1, 1, 2, 3, 4});
  const double b = c[1], nu = (c[2] + 2 * c[3] + 3 * c[4]) / (c[0] + c[2] + c[3] + c[4]);
  EXPECT_NEAR(nu, 3 * k * b / (1 + k * b), 2e-5);
  logKa2Ka1ratio = -0.60206f;
}

// Conservation with εA = 1, εB = 0: sets 1 + 3 + 4 give total A, incompetent A included.
TEST_F(IsothermModelTwoComponent, PopulationsConserveA) {
  IncompetentFractA = 0.3f;
  const DataSet p{{7e-6, 12e-6, 0}};
  CExperiment* x = Make(2, {p, p, p, p}, PPOPISOTHERM);
  x->xExtinctionCoeffB = 0.0f;
  PopIsothermCalculateABC2Site(x);
  EXPECT_NEAR(x->ppAFit[1][1] + x->ppAFit[3][1] + x->ppAFit[4][1], 7e-6, 1e-12);
  EXPECT_EQ(x->ppAFit[2][1], 0.0f);
}

// logKa2Ka1ratio -0.60206 makes K2 = K1/4; the closed-ring option of AABBCC2Site uses both
// dimerisations and no logHetKaA2.
TEST_F(IsothermModelTwoComponent, ConstantsOfTheMultiSiteModels) {
  logKa2Ka1ratio = -0.60206f;
  auto c = Populations(PopIsothermCalculateABC2Site, 4, {10e-6, 10e-6, 0}, {1, 1, 2, 3});
  const double K1 = c[2] / (c[0] * c[1]), K1K2 = c[3] / (c[0] * c[1] * c[1]);
  EXPECT_NEAR(K1K2 / K1 / K1, 0.25, 1e-5);

  // AABBCC2Site: AABB = K22·A²B² seen through the complex-only signal of one species.
  logHetKaAMoDi = 4.0f;
  logHetKaBMoDi = 3.0f;
  logHetKaA2 = 7.0f;  // would dominate if it entered
  logHetKaB2 = 0.0f;
  bHetAABBCC2SiteClosure = true;
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  x->SurfCompBindFreeA = true;  // plain sum: pick single species by their weights
  const double wAABB[] = {0, 0, 0, 0, 0, 0, 0, 1};
  const double wA[] = {1, 0, 0, 0, 0, 0, 0, 0}, wB[] = {0, 0, 1, 0, 0, 0, 0, 0};
  auto run = [&](const double* w) {
    IsothermCalculateAABBCC2Site(x, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], 0, 0, 0, 0);
    return double(x->ppAFit[1][1]);
  };
  const double aabb = run(wAABB) / 4, a = run(wA), b = run(wB);
  EXPECT_NEAR(std::log10(aabb / (a * a * b * b)), 2 * 5 - 0.60206 + 4 + 3, 1e-4);
  bHetAABBCC2SiteClosure = false;
}

// A invisible: every species that holds B enters the molar average (direct sum).
TEST_F(IsothermModelTwoComponent, AInvisibleAveragesEverySpeciesWithB) {
  logKa2Ka1ratiotrimer = 0.0f;
  logKa3Ka1ratio = 0.0f;
  SHetB = 3;
  SHetAB = 5;
  SHetABB = 6;
  SHetABBB = 7;
  const Totals t{10e-6, 30e-6, 0};
  auto c = Populations(PopIsothermCalculateABTrimer, 5, t, {1, 1, 2, 3, 4});
  CExperiment* x = Make1(2, t);
  {
    IsoFlagGuard inv(SimSwAInvisible, true);
    SwIsothermCalculateABTrimer(x);
  }
  const double expect = (3 * c[1] + 5 * c[2] + 6 * c[3] + 7 * c[4]) / (c[1] + c[2] + c[3] + c[4]);
  EXPECT_NEAR(x->ppAFit[1][1], expect, 1e-5);

  // The dimerising models: AAB, AABB and BB count as well.
  logHetKaAMoDi = 5.0f;
  logHetKaA2 = 1.0f;
  SHetAA = 4;
  SHetAAB = 8;
  SHetAABB = 9;
  CExperiment* d = Make1(2, t);
  d->SurfCompBindFreeA = true;
  auto one = [&](int k) {
    double w[6] = {0, 0, 0, 0, 0, 0};
    w[k] = 1;
    IsothermCalculateAABC2Site(d, w[0], w[1], w[2], w[3], w[4], w[5], 0, 0, 0, 0);
    const double molecules[] = {1, 2, 1, 2, 3, 4};
    return d->ppAFit[1][1] / molecules[k];
  };
  const double B = one(2), AB = one(3), AAB = one(4), AABB = one(5);
  d->SurfCompBindFreeA = false;
  {
    IsoFlagGuard inv(SimSwAInvisible, true);
    SwIsothermCalculateAABC2Site(d);
  }
  EXPECT_NEAR(d->ppAFit[1][1], (3 * B + 5 * AB + 8 * AAB + 9 * AABB) / (B + AB + AAB + AABB), 1e-4);
}

// Anisotropy of the trimer: with Δ1 = 0 no complex changes its brightness.
TEST_F(IsothermModelTwoComponent, TrimerAnisotropyScalesWithTheFirstChange) {
  CExperiment* x = Make1(2, {10e-6, 30e-6, 0});
  x->bAnisotropyIsothermAveraging = true;
  const double w[] = {0.1, 0.2, 0.3, 0.35, 0.4};
  auto run = [&] {
    IsothermCalculateABTrimer(x, w[0], w[1], w[2], w[3], w[4], 0.1, 0.2, 0, 0);
    return x->ppAFit[1][1];
  };
  x->pSpectralChanges[2] = 0.7f;
  x->pSpectralChanges[3] = -0.4f;
  const float withChanges = run();
  x->pSpectralChanges[2] = x->pSpectralChanges[3] = 0.0f;
  EXPECT_FLOAT_EQ(run(), withChanges);
  x->pSpectralChanges[1] = 0.5f;
  EXPECT_NE(run(), withChanges);
}

// Dimerising models have no population, spectroscopy or anisotropy rule.
TEST_F(IsothermModelTwoComponent, DimerisingModelsKeepTheSignalWeightedAverage) {
  CExperiment* x = Make1(2, {10e-6, 10e-6, 0});
  SwIsothermCalculateAABBCCHomoHetero(x);
  const float sw = x->ppAFit[1][1];
  x->bNoIsothermAveragingForSpectroscopy = true;
  x->bAnisotropyIsothermAveraging = true;
  {
    IsoFlagGuard pop(bPartialPop, true);
    SwIsothermCalculateAABBCCHomoHetero(x);
  }
  EXPECT_EQ(x->ppAFit[1][1], sw);
}

class IsothermModelTernary : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    logHetKa = 5.5f;
    logHetKAC = 5.0f;
    logHetABCcoop = 0.0f;
  }
};

// Population sets A, B, C, AB, AC, ABC (a seventh 0); cooperativity 0: KABC = KAB·KAC; B = 0
// with A and C present is solved.
TEST_F(IsothermModelTernary, TripleComplexPopulationsAndConstants) {
  const Totals t{10e-6, 8e-6, 6e-6};
  std::vector<DataSet> sets(7, DataSet{t});
  CExperiment* x = Make(3, sets, PPOPISOTHERM);
  PopIsothermCalculateHetABCTriple(x);
  const double a = x->ppAFit[1][1], b = x->ppAFit[2][1], c = x->ppAFit[3][1];
  const double ab = x->ppAFit[4][1] / 2, ac = x->ppAFit[5][1] / 2, abc = x->ppAFit[6][1] / 3;
  EXPECT_EQ(x->ppAFit[7][1], 0.0f);
  EXPECT_NEAR(ab / (a * b), std::pow(10, 5.5), std::pow(10, 5.5) * 1e-4);
  EXPECT_NEAR(abc / (a * b * c), std::pow(10, 10.5), std::pow(10, 10.5) * 1e-4);
  EXPECT_NEAR(a + ab + ac + abc, 10e-6, 1e-11);
  EXPECT_NEAR(c + ac + abc, 6e-6, 1e-11);

  CExperiment* y = Make1(3, {10e-6, 0, 6e-6});
  SwSigFractComplxIsothermCalculateHetABCTriple(y);
  const double acOnly = ComplexAB(10e-6, 6e-6, 1e5);
  EXPECT_NEAR(y->ppAFit[1][1], 2 * acOnly / 16e-6, 1e-6);
}

// Competition: free C from the population sets, and AB follows the A + B quadratic with the
// apparent constant KAB/(1 + KAC·[C]).
TEST_F(IsothermModelTernary, CompetitionFollowsTheApparentConstant) {
  const Totals t{10e-6, 8e-6, 20e-6};
  std::vector<DataSet> sets(6, DataSet{t});
  CExperiment* x = Make(3, sets, PPOPISOTHERM);
  PopIsothermCalculateABC_comp(x);
  const double c = x->ppAFit[3][1], ab = x->ppAFit[4][1] / 2;
  EXPECT_EQ(x->ppAFit[6][1], 0.0f);
  const double ac = x->ppAFit[5][1] / 2;
  const double Kapp = std::pow(10, 5.5) / (1 + 1e5 * c);
  EXPECT_NEAR(ab, ComplexAB(10e-6 - ac, 8e-6, std::pow(10, 5.5)), 1e-11);
  EXPECT_NEAR(ab, ComplexAB(10e-6, 8e-6, Kapp), 1e-11);
  EXPECT_NEAR(c + ac, 20e-6, 1e-11);
}

// One factor on the sum of totals; A absent: B and C alone (no complex).
TEST_F(IsothermModelTernary, ConcentrationDependenceOnTheSumAndAbsentA) {
  SHetB = 3;
  SHetC = 4;
  CExperiment* x = Make1(3, {0, 2e-6, 6e-6});
  IsothermCalculateHetABCTriple(x, 1, SHetB, SHetC, 5, 5, 5, 0, 0, 0, 1e4);
  EXPECT_NEAR(x->ppAFit[1][1], (3 * 2e-6 + 4 * 6e-6) / 8e-6 / (1 + 1e4 * 8e-6), 1e-5);
  {
    IsoFlagGuard inv(SimSwAInvisible, true);
    IsothermCalculateHetABCTriple(x, 1, SHetB, SHetC, 5, 5, 5, 0, 0, 0, 1e4);
  }
  EXPECT_NEAR(x->ppAFit[1][1], (3 * 2e-6 + 4 * 6e-6) / 8e-6, 1e-5);
}

// The exponent tables: logHetAB1Ccoop enters KBABC of ABBCC, not of ABBC.
TEST_F(IsothermModelTernary, CooperativityEntersOnlyItsComplexes) {
  const Totals t{10e-6, 10e-6, 10e-6};
  // Weights pick BABC (and free A, B, C) through the plain sum.
  auto runABBC = [&](float coop) {
    logHetAB1Ccoop = coop;
    CExperiment* x = Make1(3, t);
    x->SurfCompBindFreeA = true;
    double out[4];
    const double pick[4][10] = {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
                                {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
      const double* w = pick[i];
      IsothermCalculateHetABBCTriple(x, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9],
                                     0, 0, 0, 0);
      out[i] = x->ppAFit[1][1];
    }
    return std::log10(out[3] / 4 / (out[0] * out[1] * out[1] * out[2]));
  };
  EXPECT_NEAR(runABBC(1.0f), runABBC(0.0f), 1e-4);
  auto runABBCC = [&](float coop) {
    logHetAB1Ccoop = coop;
    CExperiment* x = Make1(3, t);
    x->SurfCompBindFreeA = true;
    double out[4];
    for (int i = 0; i < 4; ++i) {
      double w[12] = {};
      w[i < 3 ? i : 9] = 1;
      IsothermCalculateHetABBCCTriple(x, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8],
                                      w[9], w[10], w[11], 0, 0, 0, 0);
      out[i] = x->ppAFit[1][1];
    }
    return std::log10(out[3] / 4 / (out[0] * out[1] * out[1] * out[2]));
  };
  EXPECT_NEAR(runABBCC(1.0f) - runABBCC(0.0f), 1.0, 1e-3);
  logHetAB1Ccoop = 0.0f;
}

// Spectral changes 2 and 5 do not enter the macroscopic competition model's anisotropy.
TEST_F(IsothermModelTernary, MacroscopicAnisotropyIgnoresTheMicroscopicIndices) {
  CExperiment* x = Make1(3, {10e-6, 10e-6, 10e-6});
  x->bAnisotropyIsothermAveraging = true;
  auto run = [&] {
    IsothermCalculateHetABC2Site_compMACRO(x, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0, 0, 0, 0);
    return x->ppAFit[1][1];
  };
  const float base = run();
  x->pSpectralChanges[2] = x->pSpectralChanges[5] = 0.9f;
  EXPECT_EQ(run(), base);
  x->pSpectralChanges[3] = 0.9f;
  EXPECT_NE(run(), base);
}

// Surface competition counts the incompetent part in ABC_comp but not in the two-site
// competition models; the dense curve equals the data at equal totals under every rule.
TEST_F(IsothermModelTernary, SurfaceCompetitionIncompetentParts) {
  IncompetentFractA = 0.2f;
  CExperiment* x = Make1(3, {10e-6, 10e-6, 10e-6});
  x->SurfCompBindFreeA = true;
  IsothermCalculateHetABCTriple_comp(x, 1, 0, 0, 0, 0, 1, 0, 0, 0);
  const float withInc = x->ppAFit[1][1];
  IsothermCalculateHetABCTriple_comp(x, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(withInc - x->ppAFit[1][1], 2e-6, 1e-11);
  IsothermCalculateHetABC2Site_comp(x, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  const float a = x->ppAFit[1][1];
  IsothermCalculateHetABC2Site_comp(x, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(a, x->ppAFit[1][1]);
  EXPECT_EQ(x->ppPrettyFit[1][1], x->ppAFit[1][1]);
}

}  // namespace
