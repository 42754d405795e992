#include <gtest/gtest.h>

#include <cmath>

#include "legacysolvers/simsettings.h"
#include "models/isodesmic.h"
#include "models/isodesmicsedeq.h"
#include "models/massaction.h"
#include "parameters/globalparams.h"

namespace {

constexpr double kSigma = 3.5e-7;  // cm⁻² per g/mol, about 20000 rpm at 20 °C
constexpr double kMbA = 7500.0;    // buoyant molar mass of the monomer (g/mol)

struct IsodesmicSedEq : ::testing::Test {
  void SetUp() override {
    IsodeFirstStepN = 2;
    IsodeAddN = 1;
    logIsodeKStep1 = 5.5f;
    logIsodeKStep2 = -0.3f;
    bMCForIsotherm = false;
  }
  void TearDown() override {
    IsodesFreeSpeciesTable();
    logIsodeKStep1 = 5.0f;
    logIsodeKStep2 = 0.0f;
  }
};

// Σ size·c over the series at free monomer c, summed until the terms vanish.
double SeriesTotal(double c, double K1, double K2) {
  double sum = c, term = K1 * c * c;
  for (int size = 2; size < 100000 && size * term > 1e-20 * sum; ++size, term *= K2 * c) sum += size * term;
  return sum;
}

}  // namespace

TEST_F(IsodesmicSedEq, CellAverageOfTheProfileEqualsTheLoadingConcentration) {
  const double ctot = 8e-6, men = 6.9, bot = 7.2, rref = bot;
  IsodesAllocateSpeciesTable(DOUBLESECTOR, kSigma, kMbA, rref, men, bot, ctot);
  ASSERT_GE(nAvConcSedEqExponentials, 2);
  double c1 = -1;
  EXPECT_TRUE(MassConservationIsodes(DOUBLESECTOR, &c1, ctot, kSigma, kMbA, rref, men, bot));
  IsodesPartialMolarConcsC1(c1, nAvConcSedEqExponentials, pPartialMolarConcsRefRad, nullptr);
  // Sector average of the profile by Simpson's rule, independent of the factors.
  const int n = 4000;
  double h = (bot - men) / n, num = 0, den = 0;
  for (int i = 0; i <= n; ++i) {
    double r = men + i * h, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    num += w * r * IsodesProfileValue(r, kSigma, kMbA, rref, 1.0, 0.0, 0.0, false);
    den += w * r;
  }
  EXPECT_NEAR(num / den / ctot, 1.0, 1e-6);
}

TEST_F(IsodesmicSedEq, WithoutFieldTheSolverInvertsTheSeries) {
  IsodesAllocateSpeciesTable(NOCENTERPIECE, 0, kMbA, 7.2, 6.9, 7.2, 5e-6);
  double c1;
  EXPECT_TRUE(MassConservationIsodes(NOCENTERPIECE, &c1, 5e-6, 0, kMbA, 7.2, 6.9, 7.2));
  EXPECT_NEAR(c1 / IsodesCtotToC1(5e-6), 1.0, 1e-6);
  EXPECT_TRUE(MassConservationIsodes(NOCENTERPIECE, &c1, 0.0, 0, kMbA, 7.2, 6.9, 7.2));
  EXPECT_EQ(c1, 0.0);
}

TEST_F(IsodesmicSedEq, WeightAverageIsothermPoints) {
  SimIsodeSedcoeff1 = 1.0f;
  SimIsodeSedcoeff2 = 2.0f;
  IsodeSetBindingConstants();
  const double K1 = tmpIsoKA1, K2 = tmpIsoKA2, ctot = 6e-6;
  double c = IsodesCtotToC1(ctot);
  // Independent weight average over the series with s_i = 2·(i/2)^0.66666 for i ≥ 2.
  double sws = c * 1.0, term = K1 * c * c;
  for (int i = 2; i < 100000 && term > 1e-30; ++i, term *= K2 * c) {
    double s = i == 2 ? 2.0 : 2.0 * std::pow(i / 2.0, double(IsodeSedcoeffExponent));
    sws += i * term * s;
  }
  EXPECT_NEAR(IsodesSwPoint(ctot, 0.0, 1.0, 0.0, 5.0) / (sws / SeriesTotal(c, K1, K2)), 1.0, 1e-6);
  // Hydrodynamic non-ideality divides by 1 + ks·c; an incompetent fraction adds its own s.
  double sw0 = IsodesSwPoint(ctot, 0.0, 1.0, 0.0, 5.0);
  EXPECT_NEAR(IsodesSwPoint(ctot, 0.0, 1.0, 1e4, 5.0), sw0 / (1 + 1e4 * ctot), 1e-12);
  EXPECT_NEAR(IsodesSwPoint(ctot, 1.0, 1.0, 0.0, 5.0), 5.0, 1e-12);
  // No material: zero, never NaN.
  EXPECT_EQ(IsodesSwPoint(0.0, 0.0, 1.0, 0.0, 5.0), 0.0);
  EXPECT_EQ(IsodesMwPoint(-1e-6, 0.0, 1.0, 3e4), 0.0);
  // Mw: monomer-only limit is the monomer mass.
  logIsodeKStep1 = -8.0f;
  EXPECT_NEAR(IsodesMwPoint(1e-6, 0.0, 1.0, 0.0) / AssocMassA, 1.0, 1e-6);
}
