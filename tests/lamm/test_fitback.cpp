// Noise-free data made by the independent reference solution fit back to the parameters that
// made them: the solver's model error, at the settings a fit uses, must stay within a few
// standard errors of noise 0.005 (40 scans of ~400 points, fit window to 0.05 cm from the
// bottom). The back-diffusion pile-up unresolved on the automatic grid put M of a 2 S,
// 22 kg/mol species 100 standard errors off; what remains on the grown steps is mostly
// Crank-Nicolson's phase lag at the steps grown from max dc/c 1 (s 0.5-1.3 standard errors
// high). The planned steps, the grid refined at the bottom and the widening grid at the
// settings a fit uses keep every parameter within 0.3 standard errors.
// The fit is the linearised least-squares step from the true parameters (s, D and the loading
// concentration of each species), δp = (JᵀJ)⁻¹ Jᵀ (reference − model), with J from central
// differences of the solver, and each δp is measured in the standard errors σ √((JᵀJ)⁻¹_kk)
// that noise σ gives. M follows s/D, so its error is that of ln s − ln D.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/paramnames.h"
#include "lammfixture.h"
#include "lammreference.h"
#include "lamm/clstepplan.h"

namespace {

constexpr double kNoise = 0.005, kFitLeft = 6.05, kFitRight = 7.15, kBound = 2.5;
constexpr int kScans = 40, kPoints = 481;  // ~400 points in the fit window

// D (cm²/s) of a species of s (S) and M (kg/mol) in water at 20 °C, v̄ 0.73.
double DiffusionOf(double s, double M) {
  const double RT = 8.314462618e7 * 293.15, buoy = 1 - 0.73 * 0.99823;
  return s * 1e-13 * RT / (M * 1e3 * buoy);
}

struct Species {
  double s, M, c;
};

struct Case {
  const char* what;
  std::vector<Species> species;
  double accel;   // rpm/s; 0: at speed from the start
  double last;    // last scan time, s
};

struct Cell {
  std::vector<double> times;
  double accel;
};

// Signal of one species of unit concentration in the fit window of every scan, by the solver
// at the settings a fit uses.
std::vector<double> Solver(const Cell& cell, double s, double D) {
  LammSetup S(s, D, 50000, cell.times, kPoints);
  S.StartValues();
  S.fitleft = kFitLeft;
  S.fitright = kFitRight;
  if (cell.accel > 0) {
    S.ramp = true;
    S.acceleration = cell.accel;
    S.acceltime = 50000 / cell.accel;
  }
  CLammIdeal& p = S.Load(1.0);
  EXPECT_EQ(p.CLRunSedimentation(), 0);
  std::vector<double> v;
  for (int f = 1; f <= S.nfiles(); f++)
    for (int i = 1; i <= kPoints; i++)
      if (S.grid[i] >= kFitLeft && S.grid[i] <= kFitRight) v.push_back(S.out[f][i]);
  return v;
}

std::vector<double> Reference(const Cell& cell, double s, double D) {
  std::vector<double> radii;
  for (int i = 1; i <= kPoints; i++) {
    float r = (float)(6.0 + 1.2 * (i - 1) / (kPoints - 1));  // as the fixture's grid
    if (r >= kFitLeft && r <= kFitRight) radii.push_back(r);
  }
  LammReference ref{s, D, 50000, 6.0, 7.2, 1.0};
  ref.accel = cell.accel;
  auto rows = ref.Solve(cell.times, radii, 800, 2.0);  // as 3200 cells, 0.5 s to 1e-3 SE
  std::vector<double> v;
  for (auto& row : rows) v.insert(v.end(), row.begin(), row.end());
  return v;
}

// Solves the symmetric positive definite system A x = b (Cholesky), A of order n; returns the
// inverse in A.
void InvertSpd(std::vector<double>& A, int n) {
  std::vector<double> L(n * n, 0), inv(n * n, 0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= i; j++) {
      double v = A[i * n + j];
      for (int k = 0; k < j; k++) v -= L[i * n + k] * L[j * n + k];
      L[i * n + j] = i == j ? std::sqrt(v) : v / L[j * n + j];
    }
  for (int col = 0; col < n; col++) {
    std::vector<double> y(n, 0);
    for (int i = 0; i < n; i++) {
      double v = i == col ? 1 : 0;
      for (int k = 0; k < i; k++) v -= L[i * n + k] * y[k];
      y[i] = v / L[i * n + i];
    }
    for (int i = n - 1; i >= 0; i--) {
      double v = y[i];
      for (int k = i + 1; k < n; k++) v -= L[k * n + i] * inv[k * n + col];
      inv[i * n + col] = v / L[i * n + i];
    }
  }
  A = inv;
}

// The fit-back of one case; |δp| of s and c must stay below `bound` standard errors, that of M
// below `boundM` (default: `bound`).
void FitBackWithin(const Case& run, double bound, double boundM = 0);

// The steps grown from the last step's change (the control before the planned steps).
class FitBack : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { bLammPlannedSteps = false; }
  void TearDown() override { bLammPlannedSteps = true; }
};

TEST_P(FitBack, WithinAFewStandardErrors) { FitBackWithin(GetParam(), kBound); }

// With the static grid's steps planned from the boundary's motion, CN's phase lag no longer
// puts s 0.5-1.3 standard errors high; with the pile-up at the bottom and the widening grid
// resolved finely enough, M keeps no grid error beyond a fifth of a standard error.
class FitBackPlanned : public ::testing::TestWithParam<Case> {};

TEST_P(FitBackPlanned, WithinAFewTenthsOfAStandardError) { FitBackWithin(GetParam(), 0.3); }

void FitBackWithin(const Case& run, double bound, double boundM) {
  if (boundM <= 0) boundM = bound;
  Cell cell{{}, run.accel};
  for (int k = 1; k <= kScans; k++) cell.times.push_back(run.last * k / kScans);
  const int ns = (int)run.species.size(), np = 3 * ns;
  std::vector<std::vector<double>> J(np);
  std::vector<double> data, model;
  for (int m = 0; m < ns; m++) {
    const Species& sp = run.species[m];
    double D = DiffusionOf(sp.s, sp.M);
    auto ref = Reference(cell, sp.s, D);
    auto base = Solver(cell, sp.s, D);
    ASSERT_EQ(ref.size(), base.size());
    if (data.empty()) data.assign(ref.size(), 0), model.assign(ref.size(), 0);
    const double hs = 1e-3 * sp.s, hd = 1e-3 * D;
    auto sp1 = Solver(cell, sp.s + hs, D), sm1 = Solver(cell, sp.s - hs, D);
    auto dp1 = Solver(cell, sp.s, D + hd), dm1 = Solver(cell, sp.s, D - hd);
    J[3 * m].resize(ref.size());
    J[3 * m + 1].resize(ref.size());
    J[3 * m + 2].resize(ref.size());
    for (size_t i = 0; i < ref.size(); i++) {
      data[i] += sp.c * ref[i];
      model[i] += sp.c * base[i];
      J[3 * m][i] = sp.c * (sp1[i] - sm1[i]) / (2 * hs);
      J[3 * m + 1][i] = sp.c * (dp1[i] - dm1[i]) / (2 * hd);
      J[3 * m + 2][i] = base[i];
    }
  }
  std::vector<double> A(np * np, 0), g(np, 0);
  for (int a = 0; a < np; a++) {
    for (size_t i = 0; i < data.size(); i++) g[a] += J[a][i] * (data[i] - model[i]);
    for (int b = 0; b < np; b++)
      for (size_t i = 0; i < data.size(); i++) A[a * np + b] += J[a][i] * J[b][i];
  }
  InvertSpd(A, np);
  std::vector<double> dp(np, 0);
  for (int a = 0; a < np; a++)
    for (int b = 0; b < np; b++) dp[a] += A[a * np + b] * g[b];
  double rms = 0;
  for (size_t i = 0; i < data.size(); i++) rms += (data[i] - model[i]) * (data[i] - model[i]);
  rms = std::sqrt(rms / data.size());
  SCOPED_TRACE(run.what);
  for (int m = 0; m < ns; m++) {
    const Species& sp = run.species[m];
    double D = DiffusionOf(sp.s, sp.M);
    int is = 3 * m, id = 3 * m + 1, ic = 3 * m + 2;
    double zs = dp[is] / (kNoise * std::sqrt(A[is * np + is]));
    double zc = dp[ic] / (kNoise * std::sqrt(A[ic * np + ic]));
    double dlnM = dp[is] / sp.s - dp[id] / D;
    double vlnM = A[is * np + is] / (sp.s * sp.s) + A[id * np + id] / (D * D) -
                  2 * A[is * np + id] / (sp.s * D);
    double zM = dlnM / (kNoise * std::sqrt(vlnM));
    std::printf("%-28s %5.1f S %5.0f kg/mol: s %+.2f SE, M %+.2f SE, c %+.2f SE (rms %.1e)\n",
                run.what, sp.s, sp.M, zs, zM, zc, rms);
    EXPECT_LT(std::fabs(zs), bound) << "s of species " << m + 1;
    EXPECT_LT(std::fabs(zM), boundM) << "M of species " << m + 1;
    EXPECT_LT(std::fabs(zc), bound) << "c of species " << m + 1;
  }
}

const auto kCases = ::testing::Values(
    Case{"2 S 22 kg/mol", {{2, 22, 1}}, 0, 36000},
    Case{"2 S + 10 S", {{2, 20, 0.5}, {10, 300, 0.5}}, 0, 15000},
    Case{"4 S + 6 S after a ramp", {{4, 60, 0.6}, {6, 150, 0.4}}, 200, 10000});
INSTANTIATE_TEST_SUITE_P(Species, FitBack, kCases, paramnames::ByWhat());
INSTANTIATE_TEST_SUITE_P(Species, FitBackPlanned, kCases, paramnames::ByWhat());

}  // namespace
