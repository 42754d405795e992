// Optical titrations: the four forms of the fluorescence data against the A + B quadratic, the
// data rebuilt from the recorded signal, the zero test, and the anisotropy of a mixture as the
// brightness-weighted mean of its species.
#include "isotherms/isothermcalc.h"
#include "kit/fitrunstate.h"
#include "iso_fixture.h"

namespace {

class IsothermOptical : public IsoTest {
 protected:
  void SetUp() override {
    IsoTest::SetUp();
    ResetIsothermRunState();
    bInMonteCarloProc = false;
    hb().setAutoAcknowledge(true);
  }
  void TearDown() override {
    bInMonteCarloProc = false;
    hb().setAutoAcknowledge(false);
    IsoTest::TearDown();
  }
  // A spectroscopy experiment whose recorded signal is `signal` at the data points.
  CExperiment* Spectro(const std::vector<DataSet>& sets) {
    CExperiment* x = Make(2, sets);
    x->ExperimentType = SPECTROSCOPY;
    x->DataType = FLUORQUENCHISOTHERM;
    x->bDataIsOriginal = true;
    x->bNormalizeSpectroscopyData = false;
    x->ppADataRef = new float*[x->NFILES + 1]();
    for (int f = 1; f <= x->NFILES; ++f) {
      x->ppADataRef[f] = vector(1, x->NDAT[f]);
      for (int c = 1; c <= x->NDAT[f]; ++c) x->ppADataRef[f][c] = x->ppAData[f][c] = 0.0f;
    }
    return x;
  }
};

// A + B with an incompetent part of A: every species' concentration from the quadratic.
struct ABSpecies {
  double a, b, ab, ia, ib;
};
ABSpecies SolveAB(double A, double B, double K, double dA, double dB) {
  const double a0 = (1 - dA) * A, b0 = (1 - dB) * B;
  const double ab = ComplexAB(a0, b0, K);
  return {a0 - ab, b0 - ab, ab, dA * A, dB * B};
}

TEST_F(IsothermOptical, FluorescenceFormsFollowTheQuadraticAndFitTheirOwnData) {
  logHetKa = 5.5f;
  IncompetentFractA = 0.1f;
  const double K = std::pow(10.0, 5.5), eA = 1.3, eB = 0.4, d1 = -0.5, S = 2.0;
  const DataSet pts = {{1e-5, 1e-6, 0}, {1e-5, 5e-6, 0}, {1e-5, 2e-5, 0}, {1e-5, 1e-4, 0}};
  CExperiment* x = Spectro({pts});
  x->xExtinctionCoeffA = static_cast<float>(eA);
  x->xExtinctionCoeffB = static_cast<float>(eB);
  x->pSpectralChanges[1] = static_cast<float>(d1);
  x->Pathlength = static_cast<float>(S);
  std::vector<double> F(5), F0(5), dF(5);
  for (int i = 1; i <= 4; ++i) {
    const double A = pts[i - 1][0], B = pts[i - 1][1];
    const ABSpecies s = SolveAB(A, B, K, 0.1, 0.0);
    F[i] = S * (eA * (s.a + s.ia) + eB * (s.b + s.ib) + (eA + eB + d1) * s.ab);
    F0[i] = S * (eA * A + eB * B);
    dF[i] = S * d1 * s.ab;
    x->ppADataRef[1][i] = static_cast<float>(F[i]);
  }
  struct Form {
    bool original, normalize;
  } forms[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Form& form : forms) {
    SCOPED_TRACE(testing::Message() << form.original << form.normalize);
    x->bDataIsOriginal = form.original;
    x->bNormalizeSpectroscopyData = form.normalize;
    FluoroSSBindCalcABC(x);
    EXPECT_EQ(x->bNoIsothermAveragingForSpectroscopy, !form.normalize);
    for (int i = 1; i <= 4; ++i) {
      double want = form.original ? F[i] : dF[i];
      if (form.normalize) want /= F0[i];
      EXPECT_NEAR(x->ppAFit[1][i], want, 1e-5 * std::fabs(want)) << i;
      // The data are rebuilt in the same form from the recorded signal.
      double data = form.original ? F[i] : F[i] - F0[i];
      if (form.normalize) data /= F0[i];
      EXPECT_NEAR(x->ppAData[1][i], data, 1e-5 * std::fabs(data) + 1e-12) << i;
    }
  }
  // The recorded signal is never touched, and the data come back bit for bit.
  x->bDataIsOriginal = true;
  x->bNormalizeSpectroscopyData = false;
  FluoroSSBindCalcABC(x);
  const std::vector<float> first(x->ppAData[1] + 1, x->ppAData[1] + 5);
  for (const Form& form : forms) {
    x->bDataIsOriginal = form.original;
    x->bNormalizeSpectroscopyData = form.normalize;
    FluoroSSBindCalcABC(x);
  }
  x->bDataIsOriginal = true;
  x->bNormalizeSpectroscopyData = false;
  FluoroSSBindCalcABC(x);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(x->ppAData[1][i], first[i - 1]);
    EXPECT_EQ(x->ppADataRef[1][i], static_cast<float>(F[i]));
  }
}

TEST_F(IsothermOptical, SignalChangeOfADarkLigand) {
  // εA 1, εB 0, Δ1 −0.5: the complex is half as bright as free A.
  logHetKa = 6.0f;
  const DataSet pts = {{2e-6, 1e-6, 0}, {2e-6, 4e-6, 0}};
  CExperiment* x = Spectro({pts, pts});
  x->xExtinctionCoeffB = 0.0f;
  x->pSpectralChanges[1] = -0.5f;
  for (int i = 1; i <= 2; ++i) x->ppADataRef[1][i] = 7.0f;
  x->ppAData[2][1] = 42.0f;  // only data set 1 is rebuilt
  x->bDataIsOriginal = false;
  FluoroSSBindCalcABC(x);
  for (int i = 1; i <= 2; ++i) {
    const double ab = ComplexAB(pts[i - 1][0], pts[i - 1][1], 1e6);
    EXPECT_FLOAT_EQ(x->ppAData[1][i], static_cast<float>(7.0 - pts[i - 1][0]));
    EXPECT_NEAR(x->ppAFit[1][i], -0.5 * ab, 1e-12) << i;
    EXPECT_NEAR(x->ppAFit[2][i], -0.5 * ab, 1e-12) << i;  // evaluated all the same
  }
  EXPECT_EQ(x->ppAData[2][1], 42.0f);
}

TEST_F(IsothermOptical, MonteCarloLeavesTheDataAndWeighsThemInTheirForm) {
  logHetKa = 6.0f;
  const DataSet pts = {{2e-6, 3e-6, 0}};
  CExperiment* x = Spectro({pts});
  x->pSpectralChanges[1] = 0.8f;
  x->ppAData[1][1] = 123.0f;
  bInMonteCarloProc = true;
  x->bDataIsOriginal = false;
  FluoroSSBindCalcABC(x);
  EXPECT_EQ(x->ppAData[1][1], 123.0f);
  // The synthetic data hold a signal change, and so does the model.
  EXPECT_NEAR(x->ppAFit[1][1], 0.8 * ComplexAB(2e-6, 3e-6, 1e6), 1e-12);
}

TEST_F(IsothermOptical, ZeroBrightnessOfAComplexIsSaidOncePerCommandAndZeroesTheFit) {
  logHetKa = 6.0f;
  CExperiment* x = Spectro({{{2e-6, 3e-6, 0}}});
  x->xExtinctionCoeffA = 1.0f;
  x->xExtinctionCoeffB = -1.0f;
  x->ppADataRef[1][1] = 5.0f;
  x->ppAData[1][1] = 9.0f;
  FluoroSSBindCalcABC(x);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("sum of component extinction coeffs must not be zero"),
            std::string::npos);
  EXPECT_EQ(x->ppAFit[1][1], 0.0f);
  EXPECT_EQ(x->ppAData[1][1], 9.0f);  // data untouched
  FluoroSSBindCalcABC(x);
  EXPECT_EQ(Messages().size(), 1u);
  ResetIsothermRunState();  // the next command
  FluoroSSBindCalcABC(x);
  EXPECT_EQ(Messages().size(), 2u);

  // A competitor that gives no signal passes as long as every complex is bright.
  hb().clear();
  hb().setAutoAcknowledge(true);
  logHetKAC = 5.0f;
  CExperiment* y = Make(3, {{{2e-6, 3e-6, 1e-6}}});
  y->ExperimentType = SPECTROSCOPY;
  y->bDataIsOriginal = true;
  y->xExtinctionCoeffC = 0.0f;
  FluoroSSBindCalcABC_comp(y);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GT(y->ppAFit[1][1], 0.0f);
}

TEST_F(IsothermOptical, AnisotropyIsTheBrightnessWeightedMeanOfTheSpecies) {
  logHetKa = 6.0f;
  AnisoA = 0.1f;
  AnisoB = 0.05f;
  AnisoAB = 0.3f;
  const DataSet pts = {{1e-5, 1e-5, 0}};
  CExperiment* x = Make(2, {pts});
  x->ExperimentType = ANISOTROPY;
  x->bAnisotropyIsothermAveraging = true;
  x->pSpectralChanges[1] = 0.5f;
  AnisotropyBindCalcABC(x);
  EXPECT_NEAR(x->ppAFit[1][1], 0.248594, 2e-6);

  // Without a change of brightness: the plain intensity-weighted mean, incompetent parts
  // counted with their free components.
  x->pSpectralChanges[1] = 0.0f;
  x->xExtinctionCoeffB = 2.0f;
  IncompetentFractB = 0.2f;
  AnisotropyBindCalcABC(x);
  const ABSpecies s = SolveAB(1e-5, 1e-5, 1e6, 0.0, 0.2);
  const double FA = 1.0 * s.a, FB = 2.0 * (s.b + s.ib), FAB = 3.0 * s.ab;
  EXPECT_NEAR(x->ppAFit[1][1], (0.1 * FA + 0.05 * FB + 0.3 * FAB) / (FA + FB + FAB), 1e-6);
}

TEST_F(IsothermOptical, MonomerDimerAnisotropyOfTheIncompetentMaterial) {
  HomoAssocKa = -20.0f;  // no dimer: all monomer, competent or not
  ihomoassocn = 2;
  AnisoA = 0.1f;
  AnisoAA = 0.25f;
  IncompetentFractA = 0.4f;
  for (int incompn : {2, 1}) {
    SCOPED_TRACE(incompn);
    ihomoassocincompn = incompn;
    CExperiment* x = Make(1, {{{1e-5, 0, 0}}});
    x->ExperimentType = ANISOTROPY;
    x->bAnisotropyIsothermAveraging = true;
    x->xConcentrationFactor = 3.0f;
    AnisotropyBindCalcMoDi(x);
    EXPECT_EQ(x->xConcentrationFactor, 1.0f);
    const double rInc = incompn == 2 ? 0.25 : 0.1;
    EXPECT_NEAR(x->ppAFit[1][1], 0.6 * 0.1 + 0.4 * rInc, 1e-6);
    // Local anisotropies replace the global monomer and dimer values.
    x->bLocalAnisotropySpecies = true;
    x->LocalAnisotropySpecies[1] = 0.2f;
    x->LocalAnisotropySpecies[2] = 0.3f;
    AnisotropyBindCalcMoDi(x);
    EXPECT_NEAR(x->ppAFit[1][1], 0.6 * 0.2 + 0.4 * rInc, 1e-6);
  }
  ihomoassocincompn = 1;
}

}  // namespace
