// Fluorescence optics: gradient, drift and photophysics, cone shadow, photobleaching loads.
#include <gtest/gtest.h>

#include <cmath>

#include "lammfixture.h"
#include "multisignal/fluorophore.h"
#include "platform/headless/headless.h"

using plat::headless::defaultBackend;

namespace {

void OneWavelength(CFluorophore& F, float kon, float inf) {
  F.SetSize(1, 0);
  F.pRateConstantsOn[1] = kon;
  F.pInfTimeSteadyStateOn[1] = inf;
}

TEST(Photophysics, LevelsWithAndWithoutResets) {
  CFluorophore F;
  OneWavelength(F, 3.6f, 0.5f);
  EXPECT_NEAR(F.GetRelativeTemporalSignalLevel(1, 1000), 0.5 + 0.5 * std::exp(-1.0), 1e-6);
  F.SetSize(1, 2);
  F.pRateConstantsOn[1] = 3.6f;
  F.pInfTimeSteadyStateOn[1] = 0.5f;
  F.bSwitching = true;
  F.pResetTimes[1] = 500;
  F.pResetTimes[2] = 1500;
  F.ppRecoveryLevels[1][1] = 0.8f;
  F.ppRecoveryLevels[1][2] = 0.9f;
  EXPECT_NEAR(F.GetRelativeTemporalSignalLevel(1, 1000), 0.8 * (0.5 + 0.5 * std::exp(-0.5)), 1e-6);
}

TEST(FluorescenceOptics, GradientDriftAndShadowOnAScan) {
  CAllFluorophores all;
  all.Allocate(1);
  OneWavelength(all.pFLO[1], 0, 1);  // no photophysics: level 1
  all.LaserPowerTimeDrift = 0.36f;   // per hour
  all.RadialSigMagDrift = 1.1f;
  all.LaserConeDiameter = 0;  // no cone shadow, no blur
  all.ConvolutionRadius = 0;
  // s = 0, D = 0: the loading profile at every scan, so the corrections are seen alone
  LammSetup S(0, 0, 50000, {1000}, 121);
  CLammIdeal& p = S.Load(1.0);
  p.CLExtractAllFluorophoreParameters(&all, 1);
  ASSERT_TRUE(p.bCLwithFloMagGradient);
  ASSERT_TRUE(p.bCLwithFloMagDrift);
  EXPECT_NEAR(p.CLCalculateMagDriftFactor(1000), 1.1, 1e-6);
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  for (int i = 1; i <= S.nout; i += 20)
    EXPECT_NEAR(S.out[1][i], 1.1 * (1 + 0.1 * (S.grid[i] - 6.0)), 2e-6) << S.grid[i];

  all.RadialSigMagDrift = 1.000005f;  // within 1e-5 of 1: no gradient
  CLammIdeal q;
  q.CLExtractAllFluorophoreParameters(&all, 1);
  EXPECT_FALSE(q.bCLwithFloMagGradient);

  // cone shadow of width 0.05 cm: half the signal at the bottom, none lost 0.05 cm inside
  float y[4] = {0, 1, 1, 1}, r[4] = {0, 7.1f, 7.14f, 7.2f};
  q.FloMagShadow(y, r, 3, 7.2f, 0.05f);
  EXPECT_FLOAT_EQ(y[1], 1);
  EXPECT_FLOAT_EQ(y[2], 1);
  EXPECT_NEAR(y[3], 0.5, 1e-6);
}

TEST(FluorescenceOptics, WavelengthOutsideTheFluorophoreIsRefused) {
  defaultBackend().clear();
  defaultBackend().setAutoAcknowledge(true);
  CFluorophore F;
  OneWavelength(F, 1, 0.5f);
  CLammIdeal p;
  p.CLSetFloMagDrift(&F, 0, true, 0.1f);
  p.CLSetFloMagDrift(&F, 2, true, 0.1f);
  EXPECT_FALSE(p.bCLwithFloMagDrift);
  EXPECT_EQ(p.pFlo, nullptr);
  std::vector<std::string> msgs;
  for (const auto& e : defaultBackend().transcript())
    if (e.kind == "messagebox") msgs.push_back(e.text);
  EXPECT_EQ(msgs, (std::vector<std::string>{
                      "the fluorescence optics cannot be set: wavelength number below 1 (a fault of the program)",
                      "the fluorescence optics cannot be set: wavelength number beyond those of the fluorophore (a "
                      "fault of the program)"}));
  defaultBackend().setAutoAcknowledge(false);
}

TEST(Photobleaching, BurnLoadAndConservation) {
  CLammIdeal p;
  EXPECT_TRUE(p.LoadBurnParameters(100, 200, 150, 0.05, 1, 6.5, 0.1, 0.3, 20, 6.8, 0.1, 1.5));
  EXPECT_DOUBLE_EQ(p.BurnRate2Fract, 1.0);
  EXPECT_DOUBLE_EQ(p.BurnResetTime, -1.0);  // a reset before the burn end does not count
  EXPECT_FALSE(p.LoadBurnParameters(300, 200, -1, 0.05, 1, 6.5, 0.1, 0.3, 1, 6.8, 0.1, 0));
  EXPECT_FALSE(p.bSecondSignalState);

  // A burn moves material from the bright to the dark state without loss.
  LammSetup S(4, 6e-7, 50000, {600}, 41);
  S.autosize = false;
  S.defngrid = 200;
  CLammIdeal& q = S.Load(1.0);
  ASSERT_TRUE(q.LoadBurnParameters(0, 100, -1, 0.05, 50, 6.6, 0.2, 0.3, 1, 6.9, 0.1, 0.3));
  q.CLCalculateRotorSpeedProfile();
  q.CLSetGridSize();
  q.CLInitializeConcentrations();
  ASSERT_TRUE(q.InitializeBurn());
  double before = q.CLCCNCalculateMass();
  q.Burn(60);
  double dark = 0;
  for (int i = 1; i <= q.CLnGridSize; i++) dark += q.CLFreeDark[i];
  EXPECT_GT(dark, 0);
  EXPECT_NEAR(q.CLCCNCalculateMass() / before, 1.0, 1e-12);
  EXPECT_NEAR(q.CLFree[1], 1.0, 1e-12);  // far from both zones
}

}  // namespace
