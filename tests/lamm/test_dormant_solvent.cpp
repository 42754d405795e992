// Inhomogeneous solvent: the fluidity and buoyancy profiles, the cosolute polynomials, the
// element integrals with node-wise factors against their closed forms, and runs in a solvent
// that is the same everywhere against a uniform buffer with the scaled s and D.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lammfixture.h"
#include "lammquadrature.h"

namespace {

const std::vector<double> kTimes = {600, 1500};

void Fixed(LammSetup& S) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = 400;
}

// Fixed steps of 2 s: a species in a uniform solvent may plan its steps from the boundary's
// motion, the inhomogeneous solvent grows them from the change; a common step sequence
// compares the solutions themselves, whichever step control is on.
void FixedSteps(LammSetup& S) {
  Fixed(S);
  S.fixdt = true;
  S.userrinc = 2.0;
}

// Largest difference of two runs' scans over the output radii from 1 to `last` (0: all).
double MaxDiff(const LammSetup& a, const LammSetup& b, int last = 0) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= (last > 0 ? last : a.nout); i++) m = std::max(m, (double)std::fabs(a.out[f][i] - b.out[f][i]));
  return m;
}

// The same relative to values above 1 (the bottom node of a sedimenting species piles up).
double MaxRelDiff(const LammSetup& a, const LammSetup& b) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= a.nout; i++)
      m = std::max(m, std::fabs(a.out[f][i] - b.out[f][i]) / std::max(1.0, (double)std::fabs(b.out[f][i])));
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
  FixedSteps(U);
  ASSERT_EQ(U.Load(1.0).CLRunSedimentation(), 0);
  struct Case {
    const char* name;
    bool compress, linear;
  } cases[] = {{"static gradient with equal ends", false, true},
               {"compressible with κ = 0", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LammSetup S(s, D, 50000, kTimes);
    FixedSteps(S);
    CLammIdeal& p = S.Load(1.0);
    Solvent(p, c.compress, c.linear, 0, (float)dens, (float)rv, dens, dens, 0.001002 * rv,
            0.001002 * rv);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    EXPECT_LT(MaxDiff(S, U), 1e-4);
    EXPECT_LT(S.At(2, 6.9), 0.99);  // the plateau fell: it sedimented
  }
}

// The element integrals with node-wise f and b on a graded grid, truncated or not, against a
// quadrature of the hat-function products with f and b interpolated between the nodes.
TEST(LammDormantSolvent, NodeWiseElementIntegralsMatchQuadrature) {
  using namespace lammquad;
  const int n = 12;
  std::vector<double> r(n + 1), f(n + 1), b(n + 1);
  for (int i = 1; i <= n; i++) {
    r[i] = 6.0 + 1.2 * std::pow((i - 1) / (n - 1.0), 1.3);
    f[i] = 1 + 0.3 * std::sin(i);
    b[i] = 0.8 + 0.05 * i;
  }
  CLammIdeal p;
  p.CLnGridSize = n;
  p.CLnGridSolvent = n;
  p.CLrelvisc = f;
  p.CLrelbuoy = b;
  for (int m : {n, 9}) {
    SCOPED_TRACE(m);
    for (int k = 0; k <= m + 1; k++)
      for (int j = k - 2; j <= k + 2; j++) {
        bool in = k >= 1 && k <= m && j >= 1 && j <= m && std::abs(k - j) <= 1;
        double a1 = !in ? 0 : Integral(r, m, [&](double x) {
          return Interp(r, f, m, x) * x * HatD(r, m, k, x) * HatD(r, m, j, x);
        });
        double a2 = !in ? 0 : Integral(r, m, [&](double x) {
          return Interp(r, f, m, x) * Interp(r, b, m, x) * x * x * HatV(r, m, j, x) *
                 HatD(r, m, k, x);
        });
        EXPECT_NEAR(p.CLMHA1InhomogeneousSolvent(k, j, r.data(), m), a1, 1e-9 * (1 + std::fabs(a1)))
            << k << "," << j;
        EXPECT_NEAR(p.CLMHA2InhomogeneousSolvent(k, j, r.data(), m), a2, 1e-9 * (1 + std::fabs(a2)))
            << k << "," << j;
      }
  }
}

// On the moving hat a solvent that is the same everywhere gives the uniform buffer's solution
// with s·b·f and D·f, with back diffusion kept or shut off at the bottom.
TEST(LammDormantSolvent, MovingHatInUniformSolventSolvesLikeAScaledSpecies) {
  const double s = 40, D = 5e-7, dens = 1.05, rv = 1.5;
  const double f = 1 / rv, b = (1 - 0.73 * dens) / (1 - 0.73 * 0.99823);
  for (bool shutoff : {false, true}) {
    SCOPED_TRACE(shutoff ? "back diffusion shut off" : "back diffusion kept");
    auto MovingHat = [&](LammSetup& S) {
      Fixed(S);
      S.defngrid = 1000;
      S.movinghat = true;
      S.Load(1.0).CLbShutOffBackDiffusion = shutoff;  // kept by a fixed grid size
    };
    LammSetup U(s * b * f, D * f, 50000, kTimes);
    MovingHat(U);
    ASSERT_EQ(U.p->CLRunSedimentation(), 0);
    EXPECT_EQ(U.p->CLbShutOffBackDiffusion, shutoff);
    for (bool compress : {false, true}) {
      SCOPED_TRACE(compress ? "compressible with κ = 0" : "static gradient with equal ends");
      LammSetup S(s, D, 50000, kTimes);
      MovingHat(S);
      CLammIdeal& p = *S.p;
      Solvent(p, compress, !compress, 0, (float)dens, (float)rv, dens, dens, 0.001002 * rv,
              0.001002 * rv);
      ASSERT_EQ(p.CLRunSedimentation(), 0);
      EXPECT_TRUE(p.CLbMovingGrid);
      EXPECT_NEAR(p.CLGridSedCoeff, s * b * f, 1e-5);
      EXPECT_LT(MaxRelDiff(S, U), 1e-4);
    }
  }
}

// A compressible solvent with κ > 0: the moving hat (node-wise b on its own grid) and the
// static grid solve the same problem, and the slowing towards the bottom shows (the plateau
// rises towards the bottom). The pile-up in the last 0.05 cm depends on the grid: left out.
TEST(LammDormantSolvent, CompressibleSolventSameOnBothSchemes) {
  const double s = 30, D = 5e-7, kappa = 0.00459;  // ten times water
  LammSetup H(s, D, 60000, kTimes), G(s, D, 60000, kTimes), W(s, D, 60000, kTimes);
  for (LammSetup* S : {&H, &G, &W}) {
    Fixed(*S);
    S->defngrid = 1000;
    S->movinghat = S == &H;
    CLammIdeal& p = S->Load(1.0);
    Solvent(p, true, false, S == &W ? 0 : kappa, 0.99823f, 1.0f, 0, 0, 0, 0);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
  }
  EXPECT_TRUE(H.p->CLbMovingGrid);
  EXPECT_FALSE(G.p->CLbMovingGrid);
  const int inside = 231;  // 7.15 cm
  EXPECT_LT(MaxDiff(H, G, inside), 0.01);
  EXPECT_GT(MaxDiff(G, W, inside), 0.5);
  EXPECT_GT(G.At(1, 7.1), G.At(1, 6.6) + 0.05);  // compressibility matters here
}

namespace {
// First output radius of scan f where the profile reaches half of `level`.
double HalfRadius(const LammSetup& S, int f, double level) {
  for (int i = 1; i <= S.nout; i++)
    if (S.out[f][i] >= 0.5 * level) return S.grid[i];
  return 1e9;
}
}  // namespace

// Without diffusion in a compressible solvent: with κ = 0 the step boundary of s·b·f, sinking
// or floating; with water's κ the finite-element solution at D = 1e-9 (the particles slow down
// towards the bottom, so the plateau rises there).
TEST(LammDormantSolvent, CompressibleSolventWithoutDiffusion) {
  const double dens = 1.05, rv = 1.5;
  const double f = 1 / rv, b = (1 - 0.73 * dens) / (1 - 0.73 * 0.99823);
  for (double s : {30.0, -5.0}) {
    SCOPED_TRACE(s);
    LammSetup U(s * b * f, 0, 60000, kTimes), S(s, 0, 60000, kTimes);
    ASSERT_EQ(U.Load(1.0).CLRunSedimentation(), 0);
    Solvent(S.Load(1.0), true, false, 0, (float)dens, (float)rv, 0, 0, 0, 0);
    ASSERT_EQ(S.p->CLRunSedimentation(), 0);
    EXPECT_LT(MaxDiff(S, U), 1e-5);
    EXPECT_GT(S.At(1, s > 0 ? 7.1 : 6.1), 0.5);     // material behind the boundary
    EXPECT_EQ(S.At(1, s > 0 ? 6.05 : 7.19), 0.0f);  // and none where it has left
  }
  const double s = 30, kappa = 0.000459;
  const std::vector<double> times = {600, 900};  // boundary at 6.6 and 6.7 cm
  LammSetup A(s, 0, 60000, times), F(s, 1e-9, 60000, times), A0(s, 0, 60000, times);
  for (LammSetup* S : {&A, &F, &A0}) {
    S->StartValues();
    Solvent(S->Load(1.0), true, false, S == &A0 ? 0 : kappa, 0.99823f, 1.0f, 0, 0, 0, 0);
    ASSERT_EQ(S->p->CLRunSedimentation(), 0);
  }
  for (int fi = 1; fi <= 2; fi++) {
    double plateau = A.At(fi, 7.15), R = HalfRadius(A, fi, plateau);
    ASSERT_LT(R, 6.8);
    EXPECT_NEAR(HalfRadius(F, fi, plateau), R, 0.01);
    for (double r = R + 0.03; r <= 7.15; r += 0.01) EXPECT_NEAR(A.At(fi, r), F.At(fi, r), 1e-3) << r;
  }
  EXPECT_GT(A.At(1, 7.15) - A0.At(1, 7.15), 4e-3);
  EXPECT_GT(A.At(1, 7.15), A.At(1, 6.6));
}
