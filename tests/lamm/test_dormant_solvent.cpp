// Inhomogeneous solvent: the fluidity and buoyancy profiles, the cosolute polynomials, the
// element integrals with node-wise factors against their closed forms, and runs in a solvent
// that is the same everywhere against a uniform buffer with the scaled s and D.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lammfixture.h"

namespace {

const std::vector<double> kTimes = {600, 1500};

void Fixed(LammSetup& S) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = 400;
}

double MaxDiff(const LammSetup& a, const LammSetup& b) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= a.nout; i++) m = std::max(m, (double)std::fabs(a.out[f][i] - b.out[f][i]));
  return m;
}

// A solvent description: uniform buffer values, then the switches and gradient ends.
void Solvent(CLammIdeal& p, bool compress, bool linear, double kappa, float dens, float relvisc,
             double d0, double d1, double v0, double v1) {
  p.CLSetStaticBufferGradient(compress || linear, !(compress || linear), compress, linear, kappa,
                              0.73f, 1.0f, 0.99823f, 0.73f, 0.728708f, dens, 0.001002f * relvisc,
                              relvisc, 0.73f * dens, d0, d1, v0, v1);
}

}  // namespace

TEST(LammDormantSolvent, ProfilesPolynomialsAndIntegrals) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  Fixed(S);
  CLammIdeal& p = S.Load(1.0);
  p.CLnGridSize = 60;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  p.CLCalculateRotorSpeedProfile();
  const int n = 60;
  // No profile switch: f = b = 1 and the integrals are the constant-coefficient ones.
  p.CLInitializeSolvent(p.CLGrid);
  for (int i : {1, 30, 60}) {
    EXPECT_EQ(p.CLrelvisc[i], 1);
    EXPECT_EQ(p.CLrelbuoy[i], 1);
  }
  for (int k : {1, 2, 30, 59, 60})
    for (int j = k - 1; j <= k + 1; j++) {
      EXPECT_NEAR(p.CLMHA1InhomogeneousSolvent(k, j, p.CLGrid, n), p.CLNonEquidistCLA1(k, j, n), 1e-8);
      EXPECT_NEAR(p.CLMHA2InhomogeneousSolvent(k, j, p.CLGrid, n), p.CLNonEquidistCLA2(k, j, n), 1e-10);
    }
  // κ = 0: one density everywhere; κ > 0: rising with the radius.
  std::vector<double> rho(n + 1);
  p.CLCalculateLocalDensity(rho.data(), p.CLGrid, 1.02, 0);
  EXPECT_EQ(rho[1], 1.02);
  EXPECT_EQ(rho[n], 1.02);
  p.CLCalculateLocalDensity(rho.data(), p.CLGrid, 1.02, 0.000459);
  EXPECT_DOUBLE_EQ(rho[1], 1.02);
  EXPECT_GT(rho[n], rho[n / 2]);
  EXPECT_GT(rho[n / 2], 1.02);
  // A static linear gradient: f and b at the ends from the given values, linear in between.
  Solvent(p, false, true, 0, 1.0f, 1.0f, 1.0, 1.2, 0.001, 0.002);
  p.CLInitializeSolvent(p.CLGrid);
  const double b0 = 1 - 0.73 * 0.99823;
  EXPECT_NEAR(p.CLrelvisc[1], 0.001002 / 0.001, 1e-6);  // η0 in single precision
  EXPECT_NEAR(p.CLrelvisc[n], 0.001002 / 0.002, 1e-6);
  EXPECT_NEAR(p.CLrelbuoy[n], (1 - 0.73 * 1.2) / b0, 1e-6);
  // The first diagonal entry in closed form; a mean of the end factors for the moving hat.
  double r1 = p.CLGrid[1], r2 = p.CLGrid[2], f1 = p.CLrelvisc[1], f2 = p.CLrelvisc[2];
  EXPECT_NEAR(p.CLMHA1InhomogeneousSolvent(1, 1, p.CLGrid, n),
              (f1 * (2 * r1 + r2) + f2 * (r1 + 2 * r2)) / (6 * (r2 - r1)), 1e-9);
  EXPECT_NEAR(p.CLGetAverageSinSolvent(4),
              4 * (p.CLrelbuoy[1] + p.CLrelbuoy[n]) / 2 * (p.CLrelvisc[1] + p.CLrelvisc[n]) / 2, 1e-12);
  // Rows sum to zero over j for A1 (a constant has no gradient), and entries beyond the
  // truncation are 0.
  for (int k : {2, 30})
    EXPECT_NEAR(p.CLMHA1InhomogeneousSolvent(k, k - 1, p.CLGrid, n) +
                    p.CLMHA1InhomogeneousSolvent(k, k, p.CLGrid, n) +
                    p.CLMHA1InhomogeneousSolvent(k, k + 1, p.CLGrid, n),
                0, 1e-9);
  EXPECT_EQ(p.CLMHA1InhomogeneousSolvent(31, 30, p.CLGrid, 30), 0);
  EXPECT_NEAR(p.CLMHA2InhomogeneousSolventCorrBackDiff(p.CLGrid, n),
              p.CLrelvisc[n] * p.CLrelbuoy[n] * p.CLGrid[n] * p.CLGrid[n], 1e-12);
  // Cosolute polynomials: without coefficients water; density and relative viscosity terms.
  EXPECT_EQ(p.CLConcToVisc(2), 0.001002f);
  p.CLpDensityCoefficients = {0, 0.998, 0, 12.0};  // ρ = 0.998 + 0.12 c
  p.CLpViscosityCoefficients = {0, 1.0, 0, 0, 2.0};  // η/η0 = 1 + 0.002 c²
  EXPECT_DOUBLE_EQ(p.CLConcToDens(1.5), 0.998 + 0.12 * 1.5);
  EXPECT_NEAR(p.CLConcToVisc(2), 0.001002f * (1 + 0.008), 1e-15);
}

TEST(LammDormantSolvent, SolventTheSameEverywhereSolvesLikeAScaledSpecies) {
  const double s = 4, D = 6e-7, dens = 1.05, rv = 1.5;
  const double f = 1 / rv, b = (1 - 0.73 * dens) / (1 - 0.73 * 0.99823);
  LammSetup U(s * b * f, D * f, 50000, kTimes);
  Fixed(U);
  ASSERT_EQ(U.Load(1.0).CLRunSedimentation(), 0);
  struct Case {
    const char* name;
    bool compress, linear;
  } cases[] = {{"static gradient with equal ends", false, true},
               {"compressible with κ = 0", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LammSetup S(s, D, 50000, kTimes);
    Fixed(S);
    CLammIdeal& p = S.Load(1.0);
    Solvent(p, c.compress, c.linear, 0, (float)dens, (float)rv, dens, dens, 0.001002 * rv,
            0.001002 * rv);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_LT(MaxDiff(S, U), 1e-4);
    EXPECT_LT(S.At(2, 6.9), 0.99);  // the plateau fell: it sedimented
  }
}
