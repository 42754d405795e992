// Physical constants and hydrodynamic conversions against closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/hydrodynamics.h"
#include "evaluation/physconstants.h"
#include "experiments/xperimnt.h"
#include "parameters/ormodels.h"

namespace {

// Checks the unit and buffer conversions by three means: known values, round trips through a
// function and its inverse, and exact zeros for input without a physical meaning. The tests are
// independent of each other, and those that need buffer conditions set them on a local
// CExperiment.
TEST(EvalConstants, StandardConditionsDerivedAtStartUp) {
  EXPECT_FLOAT_EQ(STANDARDTEMPERATURE, 293.15f);
  // RT in cgs units: 8.314472e7 erg/(mol K) * 293.15 K.
  EXPECT_FLOAT_EQ(STANDARDRT, 2.4373875e10f);
  EXPECT_FLOAT_EQ(NORMALTEMPERATURECELSIUS, 20.0f);
  EXPECT_FLOAT_EQ(STANDARDRELVISCOSITY, 1.0f);
}

TEST(EvalConversions, WaterAtTwentyDegreesIsTheIdentity) {
  CExperiment x;
  x.fBufferViscosity = 0.001002f;
  x.fBufferDensity = 0.99823f;
  x.fAverageTemperature = 20.0f;
  // With the buffer equal to the standard state, each correction factor is 1 and the values must
  // come back unchanged.
  x.VBAR = VBAR20;
  EXPECT_NEAR(x.S20ToSapp(4.0), 4.0, 4.0 * 1e-6);
  EXPECT_NEAR(x.D20ToDapp(6e-7), 6e-7, 6e-7 * 1e-6);
  float mb20 = M20ToMbuoy20(50000.0f);
  EXPECT_NEAR(x.Mbuoy20ToMbuoyapp(mb20, 4.0f), mb20, mb20 * 1e-6);
  // Both directions need the same viscosity, density and v̄, or the factors do not cancel.
  EXPECT_NEAR(x.SappToS20(x.S20ToSapp(4.0, 0.00089f, 0.99705f, 0.73f), 0.00089f, 0.99705f, 0.73f),
              4.0, 1e-6);
  EXPECT_NEAR(x.DappToD20(x.D20ToDapp(6e-7, 0.00089f, 25.0f), 0.00089f, 25.0f), 6e-7, 1e-13);
  EXPECT_NEAR(x.MbuoyappToMbuoy20(x.Mbuoy20ToMbuoyapp(mb20, 0.72f, 1.01f, 0.73f), 0.72f, 1.01f,
                                  0.73f),
              mb20, mb20 * 1e-6);
}

TEST(EvalConversions, SvedbergRelationBothWaysAndInABuffer) {
  // 4 S, 50000 g/mol, v̄ 0.73 in water at 20 °C.
  const float D = SvedbergEqS20MtoD20(4.0f, 50000.0f);
  // s·R·T/(M(1 − v̄ρ)) = 4e-13 * 2.4373875e10 / (50000 * 0.271292) = 7.1875e-7 cm²/s, returned in
  // units of 1e-7.
  EXPECT_NEAR(D, 7.1875f, 1e-3f);
  EXPECT_NEAR(SvedbergEqS20D20toM(4.0f, D), 50000.0f, 1.0f);
  // The sign of s is dropped when D is derived.
  EXPECT_EQ(SvedbergEqS20MtoD20(-4.0f, 50000.0f), D);
  // In a buffer at 25 °C the apparent s and D still give M through s·R·T/(D(1 − v̄ρ)).
  CExperiment x;
  x.fBufferViscosity = 0.00089f;
  x.fBufferDensity = 0.99705f;
  x.fAverageTemperature = 25.0f;
  x.VBAR = 0.73f;
  double s = x.S20ToSapp(4.0) * 1e-13, d = x.D20ToDapp(D * 1e-7);
  // Viscosity slows s and D alike and cancels in their ratio, so only temperature and buoyancy are
  // left to check; the tolerance amounts to 1 g/mol.
  double M = s * _GASCONSTANT_ * (25.0 + 273.15) / (d * (1 - 0.73 * 0.99705));
  EXPECT_NEAR(M, 50000.0, 50000.0 * 2e-5);
}

TEST(EvalConversions, EdgeValuesGiveZeroNotNaN) {
  EXPECT_EQ(SvedbergEqS20D20toM(4.0f, 0.0f), 0.0f);
  EXPECT_EQ(SvedbergEqS20D20toM(4.0f, -1.0f), 0.0f);
  // A negative s carries its sign into M, while D must be positive here; the NegOK form also takes
  // a negative D, so two negatives give a positive M.
  EXPECT_LT(SvedbergEqS20D20toM(-4.0f, 7.0f), 0.0f);
  EXPECT_EQ(SvedbergEqS20D20toMNegOK(0.0f, 7.0f), 0.0f);
  EXPECT_EQ(SvedbergEqS20D20toMNegOK(4.0f, 0.0f), 0.0f);
  EXPECT_GT(SvedbergEqS20D20toMNegOK(-4.0f, -7.0f), 0.0f);
  EXPECT_EQ(SvedbergEqS20MtoD20(4.0f, 0.0f), 0.0f);
  // Sphere quantities of non-positive mass, s, ratio or radius.
  for (float bad : {0.0f, -1000.0f}) {
    EXPECT_EQ(CalculateAnHydrousRadius(bad, 0.73f), 0.0f);
    EXPECT_EQ(CalculateHydratedRadius(bad, 0.73f, 0.3f), 0.0f);
    EXPECT_EQ(CalculateFrictionalCoefficient20(50000.0f, bad, 0.73f), 0.0f);
    EXPECT_EQ(CalculateS20andff0ToM(bad, 1.2f), 0.0);
    EXPECT_EQ(CalculateS20andff0ToM(4.0f, bad), 0.0);
    EXPECT_EQ(CalculateM20andff0ToS20(bad, 1.2f), 0.0f);
    EXPECT_EQ(CalculateRh20toD20(bad), 0.0f);
    EXPECT_EQ(CalculateD20toRh20(bad), 0.0f);
    // Only the sign is checked, but a NaN would fail too, as NaN >= 0 is false.
    EXPECT_EQ(CalculateAnHydrousFrictionalRatio20(50000.0f, bad) >= 0, true);
  }
}

TEST(EvalConversions, SphereRelationsInvertEachOther) {
  for (float M : {15000.0f, 150000.0f}) {
    // A ratio of 1 is the compact sphere, so the anhydrous ratio computed back from its s must be
    // 1.
    float s1 = CalculateM20andff0ToS20(M, 1.0f);
    EXPECT_NEAR(CalculateAnHydrousFrictionalRatio20(M, s1), 1.0f, 1e-5f);
    float s = CalculateM20andff0ToS20(M, 1.3f);
    EXPECT_NEAR(CalculateS20andff0ToM(s, 1.3f), M, M * 1e-5);
  }
  float R = CalculateD20toRh20(6e-7f);
  EXPECT_NEAR(CalculateRh20toD20(R), 6e-7f, 6e-13f);
}

}  // namespace
