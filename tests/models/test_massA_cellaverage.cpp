#include <gtest/gtest.h>

#include <cmath>

#include "models/massaction.h"
#include "platform/headless/headless.h"

namespace {

// Composite Simpson quadrature with many panels: an independent value of the sector average
// ∫ r·exp(Mb·σ·(r² − r0²)) dr / ∫ r dr.
double SectorAverageByQuadrature(double a, double r0, double m, double b) {
  const int n = 20000;
  double h = (b - m) / n, num = 0.0, den = 0.0;
  for (int i = 0; i <= n; ++i) {
    double r = m + i * h;
    double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    num += w * r * std::exp(a * (r * r - r0 * r0));
    den += w * r;
  }
  return num / den;
}

}  // namespace

TEST(CellAverage, DoubleSectorMatchesQuadrature) {
  bMCForIsotherm = false;
  const double sigma = 1.2e-4 * 0 + (2 * M_PI * 20000 / 60.0) * (2 * M_PI * 20000 / 60.0) /
                                        (2 * 8.314472e7 * 293.15);
  for (double mb : {0.0, 5000.0, 25000.0, 100000.0, -3000.0}) {
    for (double r0 : {6.9, 7.05, 7.2}) {
      double f = AvConcSedEqExponential(DOUBLESECTOR, 1.0, sigma, mb, r0, 6.9, 7.2);
      double q = SectorAverageByQuadrature(mb * sigma, r0, 6.9, 7.2);
      EXPECT_NEAR(f / q, 1.0, 1e-9) << "Mb " << mb << " r0 " << r0;
    }
  }
  EXPECT_DOUBLE_EQ(AvConcSedEqExponential(DOUBLESECTOR, 2.5, sigma, 0.0, 7.0, 6.9, 7.2), 2.5);
}

TEST(CellAverage, FactorOneWithoutCellOrForIsotherms) {
  EXPECT_EQ(AvConcSedEqExponential(NOCENTERPIECE, 3.0, 1e-4, 5e4, 7.0, 6.9, 7.2), 3.0);
  bMCForIsotherm = true;
  EXPECT_EQ(AvConcSedEqExponential(DOUBLESECTOR, 3.0, 1e-4, 5e4, 7.0, 6.9, 7.2), 3.0);
  bMCForIsotherm = false;
  // σ = 0 with a non-zero mass (no field): no exponential, no division by zero.
  EXPECT_EQ(AvConcSedEqExponential(DOUBLESECTOR, 3.0, 0.0, 5e4, 7.0, 6.9, 7.2), 3.0);
}

TEST(CellAverage, SixChannelFlatProfileAndLimitOfNoConstriction) {
  // A zero exponent averages to 1 whatever the channel shape.
  EXPECT_NEAR(AvConcSedEqExponential(SIXCHANNEL, 1.0, 1e-4, 0.0, 7.0, 6.9, 7.2), 1.0, 1e-6);
  // Without constriction the channel is parallel: the unweighted average of the exponential,
  // here compared with its closed form through the error function of a Gaussian in r.
  double saved = ExtLoadConstriction;
  ExtLoadConstriction = 0.0;
  double a = 2.0, r0 = 7.2, m = 6.9, b = 7.2;
  double f = AvConcSedEqExponential(SIXCHANNEL, 1.0, 1.0, a, r0, m, b);
  const int n = 20000;
  double h = (b - m) / n, s = 0.0;
  for (int i = 0; i <= n; ++i) {
    double r = m + i * h;
    s += ((i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0)) * std::exp(a * (r * r - r0 * r0));
  }
  EXPECT_NEAR(f, s * h / 3.0 / (b - m), 1e-5);
  ExtLoadConstriction = saved;
}

TEST(CellAverage, UnsupportedCellShowsMessageAndReturnsAmplitude) {
  auto& be = plat::headless::defaultBackend();
  be.clear();
  be.expectMessageBox("ERROR", plat::IDOK);
  EXPECT_EQ(AvConcSedEqExponential(SHORTCOLUMN, 4.0, 1e-4, 5e4, 7.0, 6.9, 7.2), 4.0);
  ASSERT_EQ(be.transcript().size(), 1u);
  EXPECT_EQ(be.transcript()[0].text, "centerpiece type not implemented");
}

TEST(CellAverage, OilOverlayGeometry) {
  double savedOil = ExtLoadOilVolume;
  ExtLoadOilVolume = 0.02f;  // above the cut volume: a layer over the full width
  ExtLoadInitializeGeometry(7.2);
  EXPECT_NEAR(ExtLoadOilHeight, (0.02 - 0.0121) / (0.32 * 1.2), 1e-8);
  EXPECT_NEAR(ExtLoadOilCutR, 7.2 - (0.0373 - ExtLoadOilHeight), 1e-12);
  ExtLoadOilVolume = 0.0f;
  ExtLoadInitializeGeometry(7.2);
  EXPECT_EQ(ExtLoadOilHeight, 0.0);
  EXPECT_TRUE(bGeometryInitialized);
  ExtLoadOilVolume = savedOil;
}
