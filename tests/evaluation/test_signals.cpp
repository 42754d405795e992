// Sedimentation-equilibrium exponentials and DLS decays against their closed forms.
#include <cmath>

#include "evalfixture.h"
#include "evaluation/dls.h"
#include "evaluation/sedeq.h"
#include "kit/nrutil.h"

namespace {

// Compares sedimentation-equilibrium profiles and light-scattering decays with closed forms worked
// out in double precision. Each fixture loads an experiment and clears its fit arrays, a
// calculator fills them from the experiment and from globals such as SimMeniscus, SimBottom and
// SimDiffcoeff, and the test reads the fit back. Those globals outlive a test, so they have to be
// set before the calculator runs.
class EvalSignalTest : public EvalTest {
 protected:
  std::unique_ptr<CExperiment> Equilibrium(CENTERPIECETYPE cp) {
    auto x = Load(SEDEQUILIBRIUM, {30000, 36000}, 200, 6.85f, 0.0015f, 20000);
    x->Centerpiece = cp;
    SimMeniscus = x->Meniscus;
    SimBottom = x->Bottom;
    XPCurrentComponentReset(*x);
    return x;
  }
  // Zeroes the fit so that what a test reads afterwards is the calculator's own contribution.
  // Scans and points both count from 1.
  static void XPCurrentComponentReset(CExperiment& x) {
    x.XPCurrentComponent = 1;
    for (int k = 1; k <= x.NFILES; ++k)
      for (int i = 1; i <= x.NDAT[k]; ++i) x.ppAFit[k][i] = 0;
  }
};

TEST_F(EvalSignalTest, EquilibriumExponentialAndItsSectorAverage) {
  auto x = Equilibrium(DOUBLESECTOR);
  const double Mb = 15000, conc = 0.8;
  SedEqCalculate(x.get(), Mb, conc);
  const double w = 2 * M_PI * 20000 / 60, T = 20 + 273.15;
  // sigma = w²/(2RT) with R in erg/(mol K), because radii are in cm. At 20000 rpm and 293.15 K it
  // is about 9.0e-5, so Mb = 15000 gives an exponent of about 1.35 per cm².
  const double sigma = w * w / (2 * 8.314472e7 * T);
  EXPECT_NEAR(SedEqSigma(x.get(), 1), sigma, sigma * 1e-6);
  const float* r = x->ppRData[1];
  const float* c = x->ppAFit[1];
  // Dividing two points of one scan cancels the amplitude, so this tests the exponent
  // independently of the loading.
  const double ratio = std::exp(Mb * sigma * (r[150] * r[150] - r[20] * r[20]));
  EXPECT_NEAR(c[150] / c[20], ratio, ratio * 2e-6);
  // Radially weighted average over the sector by Simpson's rule equals the loading.
  const double men = x->Meniscus, bot = x->Bottom, rb = bot;
  // Dividing out the exponential at point 100 leaves the amplitude at the bottom, the reference
  // radius of the integral below.
  const double amp = c[100] / std::exp(Mb * sigma * (r[100] * r[100] - rb * rb));
  const int n = 2000;
  double num = 0, den = 0, h = (bot - men) / n;
  for (int i = 0; i <= n; ++i) {
    // Simpson weights 1, 4, 2, ..., 4, 1 need an even n. The common factor h/3 is left out because
    // it cancels in num / den.
    double rr = men + i * h, wgt = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    num += wgt * rr * amp * std::exp(Mb * sigma * (rr * rr - rb * rb));
    den += wgt * rr;
  }
  EXPECT_NEAR(num / den, conc, conc * 1e-5);
}

TEST_F(EvalSignalTest, FlatProfilesAndNoCell) {
  auto x = Equilibrium(DOUBLESECTOR);
  SedEqCalculate(x.get(), 0.0, 0.6);
  EXPECT_FLOAT_EQ(x->ppAFit[2][1], 0.6f);
  EXPECT_FLOAT_EQ(x->ppAFit[2][200], 0.6f);
  auto y = Equilibrium(NOCENTERPIECE);
  SedEqCalculate(y.get(), 20000.0, 0.6);
  // Without a centerpiece the loading is expected as the value at the bottom: dividing the last
  // point by its exponential relative to the bottom must return 0.6.
  EXPECT_NEAR(y->ppAFit[1][y->NDAT[1]] * std::exp(-20000.0 * SedEqSigma(y.get(), 1) *
                                                  (std::pow(y->ppRData[1][y->NDAT[1]], 2) -
                                                   std::pow(y->Bottom, 2))),
              0.6, 1e-5);
}

TEST_F(EvalSignalTest, UnsupportedCellIsReportedOnceAndLeavesAZeroFit) {
  auto x = Equilibrium(SHORTCOLUMN);
  // The flag is global and suppresses repeated boxes. It is cleared here so that the first run
  // reports, and again at the end so that later tests start fresh.
  bUnsupportedCenterpieceWarned = false;
  plat::headless::defaultBackend().expectMessageBox("centerpiece type not implemented", plat::IDOK);
  // A nonzero marker, so that the zero read after the runs proves the fit was cleared.
  x->ppAFit[1][4] = 1.0f;
  x->RunSedimentation(nullptr);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(Boxes("centerpiece type not implemented"), 1);
  EXPECT_EQ(x->ppAFit[1][4], 0.0f);
  EXPECT_TRUE(bSimForDistributionError);
  EXPECT_FALSE(x->bPaintFit);
  bUnsupportedCenterpieceWarned = false;
}

class EvalDLSTest : public EvalTest {
 protected:
  // The abscissa is log10 of the lag time, from -0.95 to 2 over 60 points, hence lags from about
  // 0.11 to 100. The parameter array has an unused element 0, and each test deletes it.
  std::unique_ptr<CExperiment> Make() {
    auto x = Load(SEDVELOCITY, {1, 2}, 60, 6.0f, 0.02f);
    x->ExperimentType = DLS;
    x->DataType = AUTOCORRELATIONFCT;
    x->bIsFieldACF = true;
    x->pAllDLSParams = new DLSPARAMETER[x->NFILES + 1]();
    for (int k = 1; k <= x->NFILES; ++k) {
      x->pAllDLSParams[k].ScatteringAngle = 90;
      x->pAllDLSParams[k].SolventRefractiveIndex = 1.33f;
      x->pAllDLSParams[k].Wavelength = 633;
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppRData[k][i] = -1.0f + 0.05f * i, x->ppAFit[k][i] = 0;
    }
    return x;
  }
  void TearDown() override { EvalTest::TearDown(); }
};

TEST_F(EvalDLSTest, ScatteringVectorSquared) {
  auto x = Make();
  DLSScatteringVector(x.get(), 1);
  double q = 4 * M_PI * 1.33 * std::sin(M_PI / 4) / 633;
  EXPECT_NEAR(DLSscatvect, q * q, q * q * 1e-5);
  // A literal value guards against the same slip in the formula above and in the calculator.
  EXPECT_NEAR(DLSscatvect, 3.4857e-4, 1e-7);
  delete[] x->pAllDLSParams;
  x->pAllDLSParams = nullptr;
}

TEST_F(EvalDLSTest, OneSpeciesDecaysLinearlyInLogarithm) {
  auto x = Make();
  SimDiffcoeff = 2.0e5;
  DLSCalculate(x.get(), 2.0f);
  // The slope is about -1e-4 · 2e5 · 3.486e-4 = -0.00697, so at lag 100 the amplitude 2 has fallen
  // to about 1.0.
  const double slope = -1e-4 * SimDiffcoeff * DLSscatvect;
  for (int i = 20; i <= x->NDAT[1]; i += 7) {
    double t0 = std::pow(10.0, x->ppRData[1][1]), t = std::pow(10.0, x->ppRData[1][i]);
    EXPECT_NEAR(std::log(x->ppAFit[1][i] / x->ppAFit[1][1]) / (t - t0), slope,
                std::fabs(slope) * 1e-3) << i;
  }
  EXPECT_NEAR(x->ppAFit[1][1], 2.0 * std::exp(slope * std::pow(10.0, x->ppRData[1][1])), 1e-5);
  // A diffusion coefficient that is not positive puts the whole amplitude at the first lag.
  for (int i = 1; i <= x->NDAT[2]; ++i) x->ppAFit[2][i] = 0;
  SimDiffcoeff = 0;
  DLSCalculate(x.get(), 2.0f);
  EXPECT_EQ(x->ppAFit[2][1], 2.0f);
  EXPECT_EQ(x->ppAFit[2][2], 0.0f);
  delete[] x->pAllDLSParams;
  x->pAllDLSParams = nullptr;
}

}  // namespace
