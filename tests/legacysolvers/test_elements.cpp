// Element integrals of the global-array solvers against an independent fine quadrature of the
// hat-function products, the Romberg integrator against its documented behaviour, and the
// special geometries against their closed forms.
#include <cmath>
#include <vector>

#include "lamm/geometryswitches.h"
#include "lamm/lammquadrature.h"
#include "legacysolvers/felements.h"
#include "legacysolvers/gafixture.h"
#include "legacysolvers/qromb.h"
#include "models/massaction.h"

using GlobalArrayElements = GlobalArrayState;
using lammquad::HatD;
using lammquad::HatV;
using lammquad::Integral;

namespace {

std::vector<double> Nodes(const double* r, int n) { return std::vector<double>(r, r + n + 1); }

// Grid velocity per unit ω²s of the moving hats: r_i at inner nodes, 0 at the ends.
double GridVelocity(const std::vector<double>& r, int n, double x) {
  double w = 0;
  for (int i = 2; i <= n - 1; ++i) w += r[i] * HatV(r, n, i, x);
  return w;
}

}  // namespace

TEST_F(GlobalArrayElements, StaticGridElementsEqualTheirIntegrals) {
  const int n = 8;
  StaticGrid(n, 6.0f, 6.875f);  // h = 0.125
  auto r = Nodes(Grid, n);
  auto in = [&](int x) { return x >= 1 && x <= n; };
  for (int k = 1; k <= n; ++k) {
    for (int j = k - 1; j <= k + 1; ++j) {
      double b = in(j) ? Integral(r, n, [&](double x) { return HatV(r, n, k, x) * HatV(r, n, j, x) * x; }) : 0;
      EXPECT_NEAR(Bkj(k, j), b, 1e-12) << k << " " << j;
      for (int i = 0; i <= n + 1; ++i) {
        double a1 = 0, a2 = 0;
        if (in(j) && in(i)) {
          a1 = Integral(r, n, [&](double x) { return HatD(r, n, k, x) * HatD(r, n, j, x) * HatV(r, n, i, x) * x; });
          a2 = Integral(r, n, [&](double x) { return HatD(r, n, k, x) * HatV(r, n, j, x) * HatV(r, n, i, x) * x * x; });
        }
        EXPECT_NEAR(A1kji(k, j, i), a1, 1e-9) << k << " " << j << " " << i;
        EXPECT_NEAR(A2kji(k, j, i), a2, 1e-9) << k << " " << j << " " << i;
        double a3 = in(j) && in(i) ? Integral(r, n, [&](double x) {
          return HatV(r, n, k, x) * HatV(r, n, j, x) * HatV(r, n, i, x) * x;
        }) : 0;
        EXPECT_NEAR(A3kji(k, j, i), a3, 1e-10);
      }
    }
  }
  EXPECT_DOUBLE_EQ(DZ, 0.125);
  EXPECT_NEAR(A3kji(1, 1, 1), 0.125 * (0.125 + 5 * 6.0) / 20, 1e-14);
}

TEST_F(GlobalArrayElements, MovingGridElementsEqualTheirIntegrals) {
  const int n = 8;
  bMovingGrid = true;
  nGridSize = n;
  SimMeniscus = 6.0f, SimBottom = 6.9f;
  ASSERT_TRUE(InitializeIterationVectors());
  const double nodes[] = {0, 6.0, 6.1, 6.25, 6.3, 6.5, 6.55, 6.75, 6.9};
  for (int k = 1; k <= n; ++k) mhr[k] = nodes[k];
  auto r = Nodes(mhr, n);
  for (int k = 1; k <= n; ++k) {
    EXPECT_NEAR(MHMass(k), Integral(r, n, [&](double x) { return HatV(r, n, k, x) * x; }), 1e-12);
    double rowA3 = 0, rowB = 0;
    for (int j = 0; j <= n + 1; ++j) {
      bool jin = j >= 1 && j <= n;
      auto I = [&](auto f) { return jin ? Integral(r, n, f) : 0.0; };
      EXPECT_NEAR(MHB(k, j), I([&](double x) { return HatV(r, n, k, x) * HatV(r, n, j, x) * x; }), 1e-12);
      EXPECT_NEAR(MHA3(k, j), I([&](double x) {
        return -HatV(r, n, k, x) * HatD(r, n, j, x) * GridVelocity(r, n, x) * x;
      }), 1e-9) << k << " " << j;
      EXPECT_NEAR(A1(k, j), I([&](double x) { return HatD(r, n, k, x) * HatD(r, n, j, x) * x; }), 1e-8);
      EXPECT_NEAR(A2(k, j), I([&](double x) { return HatD(r, n, k, x) * HatV(r, n, j, x) * x * x; }), 1e-9);
      rowA3 += MHA3(k, j);
      rowB += MHB(k, j);
      double sumW = 0;
      for (int i = 0; i <= n + 1; ++i) {
        bool iin = i >= 1 && i <= n;
        auto J = [&](auto f) { return jin && iin ? Integral(r, n, f) : 0.0; };
        EXPECT_NEAR(Wkji(k, j, i), J([&](double x) {
          return HatD(r, n, k, x) * HatD(r, n, j, x) * HatV(r, n, i, x) * x;
        }), 1e-8) << k << " " << j << " " << i;
        EXPECT_NEAR(Ukji(k, j, i), J([&](double x) {
          return HatD(r, n, k, x) * HatV(r, n, j, x) * HatV(r, n, i, x) * x * x;
        }), 1e-9);
        EXPECT_NEAR(Tkji(k, j, i), J([&](double x) {
          return HatV(r, n, k, x) * HatV(r, n, j, x) * HatV(r, n, i, x) * x;
        }), 1e-10);
        EXPECT_NEAR(Ykji(k, j, i), J([&](double x) {
          return -HatV(r, n, k, x) * HatV(r, n, j, x) * HatD(r, n, i, x) * GridVelocity(r, n, x) * x;
        }), 1e-9);
        sumW += Wkji(k, j, i);
      }
      EXPECT_NEAR(sumW, A1(k, j), 1e-12);  // the coefficient interpolation sums to 1
    }
    EXPECT_NEAR(rowA3, 0, 1e-12);  // a uniform profile is not moved by the grid
    EXPECT_NEAR(rowB, MHMass(k), 1e-12);
  }
  // With back-diffusion shut off the bottom row carries the outflow.
  const bool keep = bForceShutOffBackDiffusion;
  bForceShutOffBackDiffusion = true;
  EXPECT_NEAR(MHA1(n, n - 1) - A1(n, n - 1), 6.9 / 0.15, 1e-9);
  EXPECT_NEAR(MHA2(n, n) - A2(n, n), -6.9 * 6.9, 1e-12);
  EXPECT_NEAR(MHA4(n, n), MHA3(n, n) - MHA2(n, n), 1e-12);
  EXPECT_EQ(MHA2(1, 1), A2(1, 1));
  bForceShutOffBackDiffusion = keep;
}

namespace {
int evaluations = 0;
double Constant(double) { ++evaluations; return 2.5; }
double Square(double r) { ++evaluations; return r * r; }
double Kink(double r) { ++evaluations; return std::fabs(r - 0.3); }
std::vector<double> seen;
double Recorder(double r) { seen.push_back(r); return 1; }
}  // namespace

TEST(GlobalArrayRomberg, DocumentedCases) {
  struct Case { double (*f)(double); double a, b, value, tol; int evals; };
  const Case cases[] = {
      {Constant, 1.0, 3.0, 5.0, 1e-14, 17},
      {Square, 6.0, 7.0, 127.0 / 3, 1e-12, 17},
      {Square, 7.0, 6.0, -127.0 / 3, 1e-12, 17},
      {Square, 6.5, 6.5, 0.0, 0, 524289},
      {Kink, 0.0, 1.0, 0.28996, 1e-5, 65},
  };
  for (const Case& c : cases) {
    evaluations = 0;
    EXPECT_NEAR(qromb(c.f, c.a, c.b), c.value, c.tol) << c.a << " " << c.b;
    EXPECT_EQ(evaluations, c.evals);
  }
  evaluations = 0;
  EXPECT_GT(std::fabs(qromb(Kink, 0.0, 1.0) - 0.29), 1e-5);  // trusts its own error estimate
  seen.clear();
  trapzd(Recorder, 2.0, 4.0, 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], 2.0);
  EXPECT_EQ(seen[1], 4.0);
}

TEST_F(GlobalArrayElements, SpecialGeometries) {
  const int n = 9;
  StaticGrid(n, 6.0f, 7.0f);  // h = 0.125
  // The numerical elements equal the integrals to the integration tolerance, the derivative
  // elements too (their hat slopes hold up to the ends of each piece integrated).
  pChannelWidthFun = nullptr;
  EXPECT_NEAR(SpecGeomA1ik(1, 1), 8.0, 1e-5);
  EXPECT_NEAR(SpecGeomA1ik(4, 5), -8.0, 1e-5);
  EXPECT_NEAR(SpecGeomMassi(4), 0.125, 1e-6);
  EXPECT_NEAR(SpecGeomBik(4, 5), 0.125 / 6, 1e-7);
  EXPECT_EQ(SpecGeomBik(2, 5), 0.0);
  EXPECT_EQ(SpecGeomA2ik(0, 1), 0.0);
  EXPECT_NEAR(SpecGeomA2ik(4, 4), LinA2kj(4, 4), 1e-3 * std::fabs(LinA2kj(4, 4)));
  // Rectangular channel and constant force: the closed forms.
  const bool keepLin = bLammLinear, keepForce = bConstantForceLamm, keepExt = bExternalLoad;
  bLammLinear = true;
  InitializeSpecGeomFun();
  EXPECT_EQ(pChannelWidthFun(6.3), 1.0);
  EXPECT_NEAR(SpecGeomA1ik(3, 3), 2 / 0.125, 1e-9);
  EXPECT_NEAR(SpecGeomMassi(1), 0.5 * 0.125, 1e-12);  // ∫P_1 dr in cm
  bLammLinear = false;
  bConstantForceLamm = true;
  EXPECT_EQ(SpecGeomA2ik(2, 3), 0.5);
  EXPECT_EQ(SpecGeomA2ik(3, 2), -0.5);
  EXPECT_EQ(SpecGeomA2ik(3, 3), 0.0);
  bConstantForceLamm = false;
  // External-loading cell: the oil height solves W·H·((1 − c)x + c x²/(2D)) = V.
  const float keepOil = ExtLoadOilVolume;
  ExtLoadOilVolume = 0.005f;
  bExternalLoad = true;
  InitializeSpecGeomFun();
  const double x = ExtLoadOilHeight, c = ExtLoadConstriction, D = ExtLoadCutDR;
  EXPECT_NEAR(ExtLoadCellWidth * ExtLoadCellHeight * ((1 - c) * x + c * x * x / (2 * D)), 0.005, 1e-9);
  EXPECT_NEAR(ExtLoadOilCutR, 7.0 - (D - x), 1e-12);
  EXPECT_EQ(ExternalLoadFun(6.5), 1.0);
  EXPECT_NEAR(ExternalLoadFun(7.0), 1 - c / D * (D - x), 1e-12);
  EXPECT_EQ(SpecGeomBik(2, 2), LinBkj(2, 2));  // above the constriction: closed form
  // The bottom element lies in the constriction: its width lowers the mass element.
  EXPECT_LT(SpecGeomMassi(n), LinMass(n));
  ExtLoadOilVolume = keepOil;
  bLammLinear = keepLin, bConstantForceLamm = keepForce, bExternalLoad = keepExt;
  pChannelWidthFun = nullptr;
}
