// Hindered settling formulas: worked values, the low-concentration limits of the hard-sphere
// laws, a sphere built from its own friction, and the guards at the ends of the range.
#include <gtest/gtest.h>

#include <cmath>

#include "lamm/hinderedsed.h"

namespace {

// s (S) and D (cm²/s) of a sphere of molar mass M (g/mol) with frictional ratio ff0 in water
// at 20 °C, from Stokes' law and the Svedberg relation.
void SphereSD(double M, double ff0, double vbar, double* s, double* D) {
  const double NA = 6.02214e23, R = 8.31451e7, T = 293.15, eta = 0.001002;
  double V = M / NA * vbar * 1e-6;                     // m³
  double r = std::cbrt(3 * V / (4 * M_PI));            // m
  double f = ff0 * 6 * M_PI * eta * r * 1000;          // g/s
  *s = M * (1 - vbar) / NA / f / 1e-13;                // S (ρ = 1)
  *D = R * T / NA / f;                                 // cm²/s
}

}  // namespace

TEST(LammDormantHindered, VolumeFractionOfTheWorkedExampleAndOfASphereBuiltFromItsFriction) {
  EXPECT_NEAR(Hind_ConcmgmlToPhi_noglobalsFR(0.5f, 1, 1.2f, 0.73f), 6.3072e-4, 1e-9);
  // A 150 kDa sphere with f/f0 1.4: s and D give back the frictional ratio and so φ.
  double s, D;
  SphereSD(150000, 1.4, 0.73, &s, &D);
  float M = (float)Hind_sDImpliedM((float)s, (float)D, 0.73f, 20);
  EXPECT_NEAR(M, 150000, 150000 * 1e-5);
  EXPECT_NEAR(Hind_CalculateFrictionalRatio(M, (float)s, 0.73f, 1, 1), 1.4, 1e-5);
  EXPECT_NEAR(Hind_ConcmgmlToPhi_noglobalsSD(10, 1, (float)s, (float)D, 0.73f, 1, 20, 1),
              0.01 * 1.4 * 1.4 * 1.4 * 0.73, 1e-6);
  // D in units of 1e-7 and in cm²/s, °C and kelvin: the same molar mass; 0.1 itself is cm²/s.
  EXPECT_FLOAT_EQ((float)Hind_sDImpliedM(4.3f, 6e-7f, 0.73f, 20),
                  (float)Hind_sDImpliedM(4.3f, 6.0f, 0.73f, 20));
  EXPECT_FLOAT_EQ((float)Hind_sDImpliedM(4.3f, 6.0f, 0.73f, 293.15f),
                  (float)Hind_sDImpliedM(4.3f, 6.0f, 0.73f, 20));
  EXPECT_GT(Hind_sDImpliedM(4.3f, 0.1f, 0.73f, 20), 0);
  EXPECT_LT(Hind_sDImpliedM(4.3f, 0.1f, 0.73f, 20), 1);  // 0.1 cm²/s: a tiny molar mass
  // M = 0 gives f/f0 = 0 and so φ = 0; D = 0 and D < 0 give M = 0.
  EXPECT_EQ(Hind_CalculateFrictionalRatio(0, 4, 0.73f, 1, 1), 0);
  EXPECT_EQ(Hind_ConcmgmlToPhi_noglobalsSD(5, 1, 4, 0, 0.73f, 1, 20, 1), 0);
  EXPECT_EQ(Hind_SvedbergSandDtoM(4, -1e-7f, 20, 0.73f), 0);
  // A negative molar mass has no sphere: no division by its zero friction.
  EXPECT_EQ(Hind_CalculateFrictionalRatio(-1000, 4, 0.73f, 1, 1), 0);
}

TEST(LammDormantHindered, HardSphereLawsReachTheirFirstOrderCoefficientsAtLowVolumeFraction) {
  for (double phi : {1e-4, 1e-5, 1e-6}) {
    EXPECT_NEAR((1 - Hind_SedimentationReductionHS(phi)) / phi, HINDERED_HS, 40 * phi);
    EXPECT_NEAR((1 - Hind_StructurefactorHS(phi)) / phi, 8.0, 40 * phi);
  }
  // So the equivalent k_s at low c is the first-order law (ml/g → ml/mg).
  float ks = Hind_GetNI_ks_equivalent_noglobalsFR(0, 1, 1, 1.2f, 0.73f);
  double ks1 = Hind_RedKsToKs_mlg_FR(1, 1.2f, 0.73f) * 0.001;
  EXPECT_NEAR(ks, ks1, 0.01 * ks1);
  // k_D has the sign of 8 − 6.55 > 0: diffusion speeds up.
  float kd = Hind_GetNI_kd_equivalent_noglobalsFR(0, 1, 1, 1.2f, 0.73f);
  EXPECT_NEAR(kd, (8 - HINDERED_HS) * 0.001 * 1.728 * 0.73, 0.02 * kd);
}

TEST(LammDormantHindered, FactorsAtTheEndsOfTheRange) {
  struct Row {
    double phi, tau, KHS, SHS, DHS, KSP, DSP;
  } rows[] = {
      // φ ≤ 0: the unreduced state
      {0, 1, 1, 1, 1, 1, 1},
      {-0.1, 1, 1, 1, 1, 1, 1},
      // φ = 1: nothing settles, diffusion stops (the limit of K/S)
      {1, 1, 0, 0, 0, 0, 0},
      // just above 1: K_HS and S_HS fall back to 1, the D reductions and K_SP signal −1
      {1 + 1e-12, 1, 1, 1, -1, -1, -1},
      // τ ≤ 0: the sticky variants signal −1
      {0.1, 0, Hind_SedimentationReductionHS(0.1), Hind_StructurefactorHS(0.1),
       Hind_SedimentationReductionHS(0.1) / Hind_StructurefactorHS(0.1), -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.phi);
    EXPECT_DOUBLE_EQ(Hind_SedimentationReductionHS(r.phi), r.KHS);
    EXPECT_DOUBLE_EQ(Hind_StructurefactorHS(r.phi), r.SHS);
    EXPECT_DOUBLE_EQ(Hind_DiffusionReductionHS(r.phi), r.DHS);
    EXPECT_DOUBLE_EQ(Hind_SedimentationReductionSP(r.phi, r.tau), r.KSP);
    EXPECT_DOUBLE_EQ(Hind_DiffusionReductionSP(r.phi, r.tau), r.DSP);
  }
  // A worked inner value: φ = 0.2.
  EXPECT_NEAR(Hind_SedimentationReductionHS(0.2), std::pow(0.8, 4.27) / 1.456, 1e-15);
  EXPECT_NEAR(Hind_StructurefactorHS(0.2), std::pow(0.64 / 1.4, 2), 1e-15);
}

TEST(LammDormantHindered, StickyFunctionsVanishWithTheSwitchOffAndFollowBaxterWithItOn) {
  ASSERT_FALSE(bConcDependHinderedSticky);
  EXPECT_EQ(Hind_functionF(0.1, 0.2), 0);
  EXPECT_EQ(Hind_functionLambda(0.1, 0.2), 0);
  EXPECT_EQ(Hind_StructurefactorSP(0.1, 0.2), Hind_StructurefactorHS(0.1));
  EXPECT_EQ(Hind_BaxterTtoB2red(0.2), 1);

  bConcDependHinderedSticky = true;
  double phi = 0.1, tau = 0.5;
  double lam = Hind_functionLambda(phi, tau);
  // λ is a root of (φ/12)λ² − (τ + φ/(1 − φ))λ + (1 + φ/2)/(1 − φ)² = 0 ...
  EXPECT_NEAR(phi / 12 * lam * lam - (tau + phi / (1 - phi)) * lam +
                  (1 + phi / 2) / ((1 - phi) * (1 - phi)),
              0, 1e-12);
  // ... the smaller one, which vanishes for weak adhesion (τ large).
  EXPECT_LT(lam, 6 * (1 / (1 - phi) + tau / phi));
  EXPECT_LT(Hind_functionLambda(phi, 1e6), 1e-5);
  // Stickiness raises the structure factor and the sedimentation coefficient.
  EXPECT_GT(Hind_StructurefactorSP(phi, tau), Hind_StructurefactorHS(phi));
  EXPECT_GT(Hind_SedimentationReductionSP(phi, tau), Hind_SedimentationReductionHS(phi));
  double x = phi / tau;
  EXPECT_NEAR(Hind_functionF(phi, tau), x / std::pow(1 + 0.43 * std::pow(x, 1.85), 1 / 1.85),
              1e-15);
  EXPECT_DOUBLE_EQ(Hind_BaxterTtoB2red(0.5), 0.5);
  // Deep inside the spinodal no root exists: not a number, never a silent value.
  EXPECT_TRUE(std::isnan(Hind_functionLambda(0.3, 0.01)));
  bConcDependHinderedSticky = false;
}

TEST(LammDormantHindered, CombinedEntryPointsScaleSAndDAndLeaveOutputsAloneBelowZero) {
  double s, D;
  SphereSD(66000, 1.3, 0.73, &s, &D);
  double sc = -7, Dc = -7, fs = -7, fd = -7;
  EXPECT_EQ(Hind_SedimentationDiffusion_noglobalsSD_retphi(-1, 1, 1, (float)s, (float)D, 0.73f,
                                                           1, 20, 1, &sc, &Dc),
            1);
  EXPECT_EQ(Hind_SedimentationDiffusionRelativeReduction_noglobalsS(
                NAN, 1, 1, (float)s, (float)D, 0.73f, 1, 20, 1, &fs, &fd),
            1);
  EXPECT_EQ(sc, -7);
  EXPECT_EQ(Dc, -7);
  EXPECT_EQ(fs, -7);
  EXPECT_EQ(Hind_SedimentationRelativeReduction_noglobalsSD(-1, 1, 1, 4, 6, 0.73f, 1, 20, 1), 1);
  EXPECT_EQ(Hind_DiffusionRelChange_noglobalsFR(-1, 1, 1, 1.2f, 0.73f), 1);

  double phi = Hind_SedimentationDiffusion_noglobalsSD_retphi(
      50, 1, 1, (float)s, (float)D, 0.73f, 1, 20, 1, &sc, &Dc);
  EXPECT_NEAR(phi, 0.05 * 1.3 * 1.3 * 1.3 * 0.73, 1e-5);
  EXPECT_NEAR(sc, (float)s * Hind_SedimentationReductionHS(phi), 1e-12);
  EXPECT_NEAR(Dc, (float)D * Hind_DiffusionReductionHS(phi), 1e-15);
  Hind_SedimentationDiffusionRelativeReduction_noglobalsS(50, 1, 1, (float)s, (float)D, 0.73f, 1,
                                                          20, 1, &fs, &fd);
  EXPECT_DOUBLE_EQ(fs * (float)s, sc);
  EXPECT_DOUBLE_EQ(fd * (float)D, Dc);
  EXPECT_DOUBLE_EQ(
      Hind_DiffusionRelChange_noglobalsSD(50, 1, 1, (float)s, (float)D, 0.73f, 1, 20, 1), fd);
  // A volume factor of 0: no hindrance at any concentration.
  EXPECT_EQ(Hind_SedimentationRelativeReduction_noglobalsSD(50, 0, 1, (float)s, (float)D, 0.73f,
                                                            1, 20, 1),
            1);
}
