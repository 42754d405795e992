#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <unistd.h>

#include "kit/linsolve.h"
#include "kit/nnls_chol.h"
#include "kit/nrutil.h"
#include "kit/winvecmo.h"
#include "kit_fixture.h"
#include "nnls_kernel.h"
#include "nnls_reference.h"

using SolverTest = KitTest;

namespace {
// A 1-based float or double matrix filled from rows.
float** fmat(std::initializer_list<std::initializer_list<float>> rows) {
  int n = static_cast<int>(rows.size()), i = 1;
  float** m = matrix(1, n, 1, n);
  for (auto& r : rows) {
    int j = 1;
    for (float v : r) m[i][j++] = v;
    ++i;
  }
  return m;
}
double** dmat(std::initializer_list<std::initializer_list<double>> rows) {
  int n = static_cast<int>(rows.size()), i = 1;
  double** m = dmatrix(1, n, 1, n);
  for (auto& r : rows) {
    int j = 1;
    for (double v : r) m[i][j++] = v;
    ++i;
  }
  return m;
}
}  // namespace

TEST_F(SolverTest, LUSolvesAndReportsSingularMatrices) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 6;
  double** a = dmatrix(1, n, 1, n);
  double** keep = dmatrix(1, n, 1, n);
  float** af = matrix(1, n, 1, n);
  double* b = dvector(1, n);
  float* bf = vector(1, n);
  std::vector<double> x(n + 1);
  for (int i = 1; i <= n; ++i) {
    x[i] = u(gen);
    for (int j = 1; j <= n; ++j) keep[i][j] = a[i][j] = u(gen) + (i == j ? 3 : 0);
  }
  for (int i = 1; i <= n; ++i) {
    b[i] = 0;
    for (int j = 1; j <= n; ++j) b[i] += a[i][j] * x[j];
    bf[i] = static_cast<float>(b[i]);
    for (int j = 1; j <= n; ++j) af[i][j] = static_cast<float>(a[i][j]);
  }
  SimpleSolveLinearSystem(a, b, n, true);
  SimpleSolveLinearSystem(af, bf, n, true);
  for (int i = 1; i <= n; ++i) {
    EXPECT_NEAR(b[i], x[i], 1e-12);
    EXPECT_NEAR(bf[i], x[i], 1e-5);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(a[i][j], keep[i][j]);  // newmatrix true: untouched
  }
  SimpleSolveLinearSystem(a, b, n, false);
  bool changed = false;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) changed = changed || a[i][j] != keep[i][j];
  EXPECT_TRUE(changed);  // newmatrix false: the factors stay in the matrix

  double** sing = dmat({{1, 2}, {0, 0}});
  int indx[3];
  double d;
  EXPECT_THROW(ludcmp(sing, 2, indx, &d), NumericalFailure);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "Singular matrix in routine ludcmp");
  free_dmatrix(sing, 1, 2, 1, 2);
  free_dmatrix(a, 1, n, 1, n);
  free_dmatrix(keep, 1, n, 1, n);
  free_matrix(af, 1, n, 1, n);
  free_dvector(b, 1, n);
  free_vector(bf, 1, n);
}

TEST_F(SolverTest, CholeskyAndItsLUFallback) {
  // SPD: [[4,2],[2,3]] x = (2, 1) → x = (0.5, 0).
  double** spd = dmat({{4, 2}, {2, 3}});
  double b[3] = {0, 2, 1}, sol[3], diag[3];
  EXPECT_TRUE(CholeskySolveNormalSystem(spd, b, 2, sol, diag, true));
  EXPECT_NEAR(sol[1], 0.5, 1e-14);
  EXPECT_NEAR(sol[2], 0.0, 1e-14);
  EXPECT_NEAR(diag[1], 2.0, 1e-14);
  EXPECT_EQ(b[1], 2.0);

  // A negative diagonal element: LU fallback, false, input intact.
  double** neg = dmat({{-1, 1}, {1, 2}});
  double nb[3] = {0, 1, 4};
  EXPECT_FALSE(CholeskySolveNormalSystem(neg, nb, 2, sol, diag, true));
  EXPECT_NEAR(-sol[1] + sol[2], 1.0, 1e-12);
  EXPECT_NEAR(sol[1] + 2 * sol[2], 4.0, 1e-12);
  EXPECT_EQ(neg[1][1], -1.0);
  EXPECT_EQ(neg[2][1], 1.0);

  float** negf = fmat({{-1, 1}, {1, 2}});
  float fb[3] = {0, 1, 4};
  EXPECT_FALSE(CholeskySolveNormalSystem(negf, fb, 2, true));
  EXPECT_NEAR(fb[1], 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(fb[2], 5.0 / 3.0, 1e-6);
  float** spdf = fmat({{4, 2}, {2, 3}});
  float sb[3] = {0, 2, 1};
  EXPECT_TRUE(CholeskySolveNormalSystem(spdf, sb, 2, true));
  EXPECT_NEAR(sb[1], 0.5f, 1e-6);
  free_dmatrix(spd, 1, 2, 1, 2);
  free_dmatrix(neg, 1, 2, 1, 2);
  free_matrix(negf, 1, 2, 1, 2);
  free_matrix(spdf, 1, 2, 1, 2);
}

TEST_F(SolverTest, SafeCholeskyDropsAllZeroRows) {
  double** a = dmat({{2, 0, 1}, {0, 0, 0}, {1, 0, 2}});
  double b[4] = {0, 3, 5, 3}, sol[4], diag[4];
  EXPECT_TRUE(SafeCholeskySolveNormalSystem(a, b, 3, sol, diag, true));
  EXPECT_NEAR(sol[1], 1.0, 1e-14);
  EXPECT_EQ(sol[2], 0.0);
  EXPECT_NEAR(sol[3], 1.0, 1e-14);
  // Reduced system not positive definite: LU on the reduced copy, still true.
  double** ind = dmat({{1, 0, 3}, {0, 0, 0}, {3, 0, 1}});
  EXPECT_TRUE(SafeCholeskySolveNormalSystem(ind, b, 3, sol, diag, true));
  EXPECT_NEAR(sol[1] + 3 * sol[3], 3.0, 1e-12);
  EXPECT_NEAR(3 * sol[1] + sol[3], 3.0, 1e-12);
  // Without zero rows it is the plain Cholesky solve.
  double** full = dmat({{-1, 1}, {1, 2}});
  EXPECT_FALSE(SafeCholeskySolveNormalSystem(full, b, 2, sol, diag, true));
  free_dmatrix(a, 1, 3, 1, 3);
  free_dmatrix(ind, 1, 3, 1, 3);
  free_dmatrix(full, 1, 2, 1, 2);
}

TEST_F(SolverTest, NNLSWorkedCases) {
  struct Row {
    const char* why;
    std::vector<std::vector<float>> a;
    std::vector<float> b, x;
    NNLSStatus status;
  } rows[] = {
      {"identity clips the negative component", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, -2, 3}, {1, 0, 3}, NNLS_CONVERGED},
      {"unconstrained (1,-1) infeasible", {{2, 1}, {1, 2}}, {1, -1}, {0.5f, 0}, NNLS_CONVERGED},
      {"b <= 0 everywhere", {{2, 1}, {1, 2}}, {-1, 0}, {0, 0}, NNLS_CONVERGED},
      {"interior optimum", {{2, 1}, {1, 2}}, {4, 5}, {1, 2}, NNLS_CONVERGED},
      // A pivot far below the rounding of its terms (1 - 3²/4): no normal matrix; the status names
      // it, and b holds the unconstrained solution.
      {"indefinite: said, unconstrained solution", {{4, 3}, {3, 1}}, {4, 3.5f}, {1.3f, -0.4f}, NNLS_NOT_POSITIVE_DEFINITE},
  };
  for (const Row& r : rows) {
    int n = static_cast<int>(r.b.size());
    float** a = matrix(1, n, 1, n);
    float* b = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      b[i] = r.b[i - 1];
      for (int j = 1; j <= n; ++j) a[i][j] = r.a[i - 1][j - 1];
    }
    NNLSReport rep;
    EXPECT_EQ(NNLSSolveNormalSystem(a, b, n, true, &rep), r.status) << r.why;
    EXPECT_EQ(rep.status, r.status);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(b[i], r.x[i - 1], 1e-6) << r.why;
      for (int j = 1; j <= n; ++j) EXPECT_EQ(a[i][j], r.a[i - 1][j - 1]) << r.why;
    }
    free_matrix(a, 1, n, 1, n);
    free_vector(b, 1, n);
  }
}

TEST_F(SolverTest, NNLSPassLimitReturnsTheFeasibleIterateWithItsStatus) {
  float** a = fmat({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  float b[4] = {0, 1, 2, 3};
  NNLSReport rep;
  rep.maxPasses = 1;  // three passes would be needed: one per positive component
  EXPECT_EQ(NNLSSolveNormalSystem(a, b, 3, true, &rep), NNLS_PASS_LIMIT);
  EXPECT_EQ(rep.passes, 2);
  EXPECT_EQ(b[1], 0.0f);
  EXPECT_EQ(b[2], 0.0f);
  EXPECT_EQ(b[3], 3.0f);
  float c[4] = {0, 1, 2, 3};
  NNLSReport full;
  EXPECT_EQ(NNLSSolveNormalSystem(a, c, 3, true, &full), NNLS_CONVERGED);
  EXPECT_EQ(full.passes, 4);
  EXPECT_LE(full.passes, 3 * 3);
  free_matrix(a, 1, 3, 1, 3);
}

// A badly scaled system whose trial solutions overflowed in single precision, so that the inner
// loop of a pass stepped forever without dropping an index. The solver must end, not loop or
// return NaN, with a finite non-negative iterate no worse than b1/a11 alone.
// Run in a child process with an alarm, so that a solver that cycles fails instead of hanging.
void SolveCyclingSystemAndExit() {
  alarm(10);
  float** a = fmat({{8.88670873e-11f, 5.18630159e-20f, -4.37535781e-22f, 3.74542567e-20f},
                    {5.18630159e-20f, 1.85647429e-28f, 8.6767893e-31f, 1.45134614e-28f},
                    {-4.37535781e-22f, 8.6767893e-31f, 1.80420545e-32f, 1.56785368e-30f},
                    {3.74542567e-20f, 1.45134614e-28f, 1.56785368e-30f, 2.30782067e-28f}});
  float b[5] = {0, 6.18981341e+18f, 6.87546749e+17f, -3.10526658e+18f, -4.37046471e+18f};
  const float x1 = b[1] / a[1][1];
  NNLSReport rep;
  const NNLSStatus st = NNLSSolveNormalSystem(a, b, 4, true, &rep);
  // Objective ½xᵀax − bᵀx in double, against the one-unknown iterate.
  const double rhs[5] = {0, 6.18981341e+18, 6.87546749e+17, -3.10526658e+18, -4.37046471e+18};
  double f = 0;
  bool finite = st != NNLS_NOT_POSITIVE_DEFINITE;
  for (int i = 1; i <= 4; ++i) {
    finite = finite && std::isfinite(b[i]) && b[i] >= 0;
    double ax = 0;
    for (int j = 1; j <= 4; ++j) ax += double(a[i][j]) * b[j];
    f += b[i] * (0.5 * ax - rhs[i]);
  }
  const double f1 = -0.5 * rhs[1] * double(x1);
  const bool ok = finite && f <= f1 * (1 - 1e-6);
  free_matrix(a, 1, 4, 1, 4);
  // _exit: the child's verdict is its exit code alone, untouched by exit-time leak checks
  // of sanitized builds.
  _exit(ok ? 0 : 1);
}

TEST_F(SolverTest, NNLSCyclingInnerLoopEndsWithTheFeasibleIterate) {
  EXPECT_EXIT(SolveCyclingSystemAndExit(), ::testing::ExitedWithCode(0), "");
}

// Random design matrices X and data y: the normal-equation NNLS must satisfy the
// Karush-Kuhn-Tucker conditions and agree with an exhaustive active-set solve on X itself.
TEST_F(SolverTest, NNLSMeetsOptimalityAndMatchesReference) {
  std::mt19937 gen(2024);
  std::uniform_real_distribution<double> u(0, 1), s(-1, 1);
  for (int trial = 0; trial < 40; ++trial) {
    const int m = 25, n = 2 + trial % 6;
    std::vector<double> X(m * n), y(m);
    for (double& v : X) v = u(gen);
    for (double& v : y) v = s(gen) + 0.5;
    float** a = matrix(1, n, 1, n);
    float* b = vector(1, n);
    for (int i = 1; i <= n; ++i) {
      double bi = 0;
      for (int r = 0; r < m; ++r) bi += X[r * n + i - 1] * y[r];
      b[i] = static_cast<float>(bi);
      for (int j = 1; j <= n; ++j) {
        double aij = 0;
        for (int r = 0; r < m; ++r) aij += X[r * n + i - 1] * X[r * n + j - 1];
        a[i][j] = static_cast<float>(aij);
      }
    }
    std::vector<float> rhs(b + 1, b + n + 1);
    ASSERT_EQ(NNLSSolveNormalSystem(a, b, n, true), NNLS_CONVERGED) << trial;
    std::vector<double> ref = BruteForceNNLS(X, m, n, y);
    double scale = 0;
    for (float v : rhs) scale = std::max(scale, std::fabs(double(v)));
    for (int i = 1; i <= n; ++i) {
      EXPECT_GE(b[i], 0.0f);
      double w = rhs[i - 1];
      for (int j = 1; j <= n; ++j) w -= double(a[i][j]) * b[j];
      if (b[i] > 0)
        EXPECT_NEAR(w, 0.0, 1e-4 * scale) << trial << " gradient at a positive component";
      else
        EXPECT_LE(w, 1e-4 * scale) << trial << " gradient at a bound";
      EXPECT_NEAR(b[i], ref[i - 1], 2e-3 * (1 + std::fabs(ref[i - 1]))) << trial << " component " << i;
    }
    free_matrix(a, 1, n, 1, n);
    free_vector(b, 1, n);
  }
}

TEST_F(SolverTest, SavitzkyGolayCoefficientsAndSmoothing) {
  float c[6];
  savgol(c, 5, 2, 2, 0, 2);  // quadratic over 5 points: (-3, 12, 17, 12, -3) / 35
  const float expect[6] = {0, 17.f / 35, 12.f / 35, -3.f / 35, -3.f / 35, 12.f / 35};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(c[k], expect[k], 1e-6) << k;
  EXPECT_THROW(savgol(c, 5, 2, 2, 3, 2), NumericalFailure);  // ld > m
  EXPECT_EQ(Errors().back(), "bad args in savgol");

  float d[5] = {1, 2, 6, 4, 5};
  CVector v(5, d, 1);
  ASSERT_EQ(v.SavitzkyGolaySmooth(2, 2, 1), 1);
  EXPECT_FLOAT_EQ(v.GetValue(0), 3.0f);   // mean of the first three
  EXPECT_FLOAT_EQ(v.GetValue(1), 13.0f / 4);
  EXPECT_FLOAT_EQ(v.GetValue(2), 18.0f / 5);

  // Quadratic windows reproduce a parabola everywhere, edges included.
  float q[12];
  for (int i = 0; i < 12; ++i) q[i] = 0.5f * i * i - 3.0f * i + 1.0f;
  CVector p(12, q, 1);
  ASSERT_EQ(p.SavitzkyGolaySmooth(2, 2, 2), 1);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(p.GetValue(i), q[i], 2e-4) << i;

  CVector small(3, d, 1);
  EXPECT_EQ(small.SavitzkyGolaySmooth(2, 2, 1), 0);
  EXPECT_EQ(Errors().back(), "window for smoothing too big!\n2+2+1<3");
  EXPECT_EQ(small.SavitzkyGolaySmooth(0, 0, 1), 0);
}

TEST_F(SolverTest, EquidistantSmoothingOfALineIsTheLine) {
  const int n = 15;
  float xs[n], ys[n];
  for (int i = 0; i < n; ++i) {
    xs[i] = 1.0f + 0.1f * i * i;  // uneven abscissae
    ys[i] = 2.0f * xs[i] - 1.0f;
  }
  CVector X(n, xs, 1), Y(n, ys, 1);
  ASSERT_EQ(Y.SavitzkyGolaySmoothEquidist(60, &X, 3, 3, 2), 1);  // quadratic windows keep a line, edges included
  for (int i = 0; i < n; ++i) EXPECT_NEAR(Y.GetValue(i), ys[i], 1e-3) << i;
  CVector shortX(3, xs, 1);
  EXPECT_EQ(Y.SavitzkyGolaySmoothEquidist(60, &shortX, 3, 3, 1), 0);
}

namespace {
// Work arrays of CholNNLS for n unknowns, released together.
struct CholNNLSWork {
  explicit CholNNLSWork(int n)
      : n(n), pset(ivector(1, n)), x(dvector(1, n)), w(dvector(1, n)), b(dvector(1, n)),
        A(dmatrix(1, n, 1, n)), tb(dvector(1, n)), tm(dmatrix(1, n, 1, n)), ts(dvector(1, n)),
        cs(dvector(1, n)), cd(dvector(1, n)) {}
  ~CholNNLSWork() {
    free_ivector(pset, 1, n);
    for (double* v : {x, w, b, tb, ts, cs, cd}) free_dvector(v, 1, n);
    free_dmatrix(A, 1, n, 1, n);
    free_dmatrix(tm, 1, n, 1, n);
  }
  bool Solve(double* itmax = nullptr, double* count = nullptr) {
    return CholNNLS(n, pset, x, w, b, A, tb, tm, ts, cs, cd, itmax, count);
  }
  int n;
  int* pset;
  double *x, *w, *b;
  double** A;
  double* tb;
  double** tm;
  double *ts, *cs, *cd;
};
}  // namespace

TEST_F(SolverTest, CholNNLSWorkedCases) {
  {
    CholNNLSWork k(2);
    k.A[1][1] = k.A[2][2] = 1;
    k.A[1][2] = k.A[2][1] = 0;
    k.b[1] = 1;
    k.b[2] = -1;
    double itmax = 0, count = 0;
    EXPECT_TRUE(k.Solve(&itmax, &count));
    EXPECT_EQ(k.x[1], 1.0);
    EXPECT_EQ(k.x[2], 0.0);
    EXPECT_EQ(k.pset[1], 1);
    EXPECT_EQ(k.pset[2], 0);
    EXPECT_EQ(itmax, 4.0);
    EXPECT_EQ(count, 2.0);
    EXPECT_EQ(k.w[2], -1.0);
  }
  {
    CholNNLSWork k(0);
    double itmax = -1, count = 0;
    EXPECT_TRUE(k.Solve(&itmax, &count));
    EXPECT_EQ(count, 1.0);
  }
  {
    CholNNLSWork k(2);  // gradients at most 1e-10: x = 0 after one pass
    k.A[1][1] = k.A[2][2] = 2;
    k.A[1][2] = k.A[2][1] = 1;
    k.b[1] = 1e-11;
    k.b[2] = -3;
    double count = 0;
    EXPECT_TRUE(k.Solve(nullptr, &count));
    EXPECT_EQ(count, 1.0);
    EXPECT_EQ(k.x[1], 0.0);
    EXPECT_EQ(k.x[2], 0.0);
  }
  EXPECT_TRUE(Errors().empty());
}

// A normal matrix is positive semi-definite; where it is singular or nearly so, rounding gives
// an entering column a pivot below 0. That column adds nothing the passive ones cannot
// represent: it stays out and the solve ends converged with a non-negative least-squares
// solution, without a box (it showed "matrix not positive definite in NNLS" and returned the
// unconstrained solution, whose LU fallback failed on the singular matrix).
TEST_F(SolverTest, CholNNLSLeavesOutAColumnWhosePivotRoundingMakesNegative) {
  {
    // Columns 3.1x and x of data 3.1x, formed in double (the second one's pivot after the first
    // is -2.2e-16): the solve ends at 1 and 0 without a box; the twin beside it, x plus a little
    // of its own in data that hold it, enters.
    for (const double own : {0.0, 0.1}) {
      const double x[3] = {0.4, 0.7, 0.34};
      CholNNLSWork k(2);
      k.A[1][1] = k.A[1][2] = k.A[2][2] = k.b[1] = k.b[2] = 0;
      for (int r = 0; r < 3; ++r) {
        const double y = 3.1 * x[r], z = x[r] + (r == 1 ? own : 0.0), data = y + (r == 1 ? own : 0.0);
        k.A[1][1] += y * y, k.A[1][2] += y * z, k.A[2][2] += z * z;
        k.b[1] += y * data, k.b[2] += z * data;
      }
      k.A[2][1] = k.A[1][2];
      EXPECT_TRUE(k.Solve()) << own;
      if (own == 0) {
        EXPECT_NEAR(k.x[1], 1.0, 1e-12);
        EXPECT_EQ(k.x[2], 0.0);
      } else {
        EXPECT_GT(k.x[2], 0.0);
      }
    }
  }
  {
    // Two columns of data M (4 points) and the second-difference penalty of three nodes 1e40
    // times stronger: A = MᵀM + αDᵀD, b = Mᵀy. At that weight the data are rounding beside the
    // penalty; the solution must still be a finite non-negative point no worse than 0.
    const double M[4][3] = {{1, 0.5, 0.2}, {0.8, 0.9, 0.4}, {0.3, 1, 0.7}, {0.1, 0.6, 1}};
    const double y[4] = {0.9, 1.3, 1.4, 1.2};
    const double DtD[3][3] = {{1, -2, 1}, {-2, 4, -2}, {1, -2, 1}};
    for (const double alpha : {1e40, 1e-3}) {
      CholNNLSWork k(3);
      for (int i = 1; i <= 3; ++i) {
        k.b[i] = 0;
        for (int r = 0; r < 4; ++r) k.b[i] += M[r][i - 1] * y[r];
        for (int j = 1; j <= 3; ++j) {
          k.A[i][j] = alpha * DtD[i - 1][j - 1];
          for (int r = 0; r < 4; ++r) k.A[i][j] += M[r][i - 1] * M[r][j - 1];
        }
      }
      EXPECT_TRUE(k.Solve()) << alpha;
      double f = 0;
      for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(std::isfinite(k.x[i]) && k.x[i] >= 0) << alpha << " " << k.x[i];
        double ax = 0;
        for (int j = 1; j <= 3; ++j) ax += k.A[i][j] * k.x[j];
        f += k.x[i] * (0.5 * ax - k.b[i]);
      }
      EXPECT_LE(f, 0.0) << alpha;
    }
  }
  EXPECT_TRUE(Errors().empty());
}

// A matrix whose pivot lies below 0 beyond the rounding of the terms it was formed from is no
// normal matrix: the solve says so ("matrix not positive definite in NNLS") and ends false,
// where a pivot within that rounding is a dependent column that stays out silently. The
// decision itself in both element types: {{4,3},{3,1}} (1 - 3²/4 = -1.25) is indefinite, the
// Gram matrices of x and 3.1x whose pivot rounding makes negative (double -8.9e-16, float
// -1.5e-7) are dependent, and {{4,3},{3,3}} adds.
TEST_F(SolverTest, NNLSNamesAnIndefiniteMatrixAndLeavesOutARoundingPivot) {
  {
    CholNNLSWork k(2);
    k.A[1][1] = 4, k.A[1][2] = k.A[2][1] = 3, k.A[2][2] = 1;
    k.b[1] = 4, k.b[2] = 3.5;
    EXPECT_FALSE(k.Solve());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "matrix not positive definite in NNLS");
  }
  struct Case {
    const char* why;
    double a11, a12, a22;
    PassiveCholesky::AddResult second;
  };
  const double eps = 2.220446049250313e-16;
  for (const Case& c : {Case{"indefinite", 4, 3, 1, PassiveCholesky::INDEFINITE},
                        Case{"rounding pivot (double)", 0.63239999999999996, 1.9604400000000002, 6.0773640000000002,
                             PassiveCholesky::DEPENDENT},
                        Case{"positive definite", 4, 3, 3, PassiveCholesky::ADDED}}) {
    double** a = dmat({{c.a11, c.a12}, {c.a12, c.a22}});
    PassiveCholesky ch(2);
    EXPECT_EQ(ch.Add(a, 1, 1e3 * eps), PassiveCholesky::ADDED) << c.why;
    EXPECT_EQ(ch.Add(a, 2, 1e3 * eps), c.second) << c.why;
    free_dmatrix(a, 1, 2, 1, 2);
  }
  for (const Case& c : {Case{"indefinite", 4, 3, 1, PassiveCholesky::INDEFINITE},
                        Case{"rounding pivot (float)", 0.765599966, 2.37335992, 7.35741568, PassiveCholesky::DEPENDENT},
                        Case{"positive definite", 4, 3, 3, PassiveCholesky::ADDED}}) {
    float** a = fmat({{static_cast<float>(c.a11), static_cast<float>(c.a12)},
                      {static_cast<float>(c.a12), static_cast<float>(c.a22)}});
    PassiveCholesky ch(2);
    EXPECT_EQ(ch.Add(a, 1, 100 * 1.1920929e-7), PassiveCholesky::ADDED) << c.why;
    EXPECT_EQ(ch.Add(a, 2, 100 * 1.1920929e-7), c.second) << c.why;
    free_matrix(a, 1, 2, 1, 2);
  }
}

TEST_F(SolverTest, CholNNLSMatchesReference) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> u(0, 1), s(-1, 1);
  for (int trial = 0; trial < 40; ++trial) {
    const int m = 20, n = 2 + trial % 7;
    std::vector<double> X(m * n), y(m);
    for (double& v : X) v = u(gen);
    for (double& v : y) v = s(gen) + 0.3;
    CholNNLSWork k(n);
    for (int i = 1; i <= n; ++i) {
      k.b[i] = 0;
      for (int r = 0; r < m; ++r) k.b[i] += X[r * n + i - 1] * y[r];
      for (int j = 1; j <= n; ++j) {
        k.A[i][j] = 0;
        for (int r = 0; r < m; ++r) k.A[i][j] += X[r * n + i - 1] * X[r * n + j - 1];
      }
    }
    double count = 0;
    ASSERT_TRUE(k.Solve(nullptr, &count)) << trial;
    EXPECT_LE(count, double(n) * n);
    std::vector<double> ref = BruteForceNNLS(X, m, n, y);
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(k.x[i], ref[i - 1], 1e-8 * (1 + std::fabs(ref[i - 1]))) << trial << " " << i;
      EXPECT_EQ(k.pset[i] != 0, k.x[i] > 0) << trial << " " << i;
      if (k.x[i] == 0) {
        EXPECT_LE(k.w[i], 1e-10) << trial;
      }
    }
  }
}

// A size-distribution kernel without regularisation, where the passive block becomes
// numerically singular: both solvers must end converged with a non-negative solution that
// meets the optimality conditions, and the float one must reach the double one's objective.
// (Refactorising each pass, the float solver fell back to the unconstrained solution with
// negative entries on such kernels.)
TEST_F(SolverTest, NNLSOnAnUnregularisedDistributionKernelMeetsOptimality) {
  const KernelNNLS p = MakeKernelNNLS(120, 16, 80, 0.0, 7);
  const int n = p.n;
  CholNNLSWork k(n);
  float** a = matrix(1, n, 1, n);
  float* b = vector(1, n);
  for (int i = 1; i <= n; ++i) {
    k.b[i] = p.b[i - 1];
    b[i] = static_cast<float>(p.b[i - 1]);
    for (int j = 1; j <= n; ++j) {
      k.A[i][j] = p.A[(i - 1) * n + j - 1];
      a[i][j] = static_cast<float>(k.A[i][j]);
    }
  }
  double count = 0;
  ASSERT_TRUE(k.Solve(nullptr, &count));
  EXPECT_TRUE(Errors().empty());
  std::vector<double> xd(k.x + 1, k.x + n + 1);
  EXPECT_LT(KKTViolation(p, xd), 1e-9);
  NNLSReport rep;
  EXPECT_EQ(NNLSSolveNormalSystem(a, b, n, true, &rep), NNLS_CONVERGED);
  std::vector<double> xf(b + 1, b + n + 1);
  for (int i = 0; i < n; ++i) EXPECT_GE(xf[i], 0.0) << i;
  EXPECT_LT(KKTViolation(p, xf), 1e-4);
  const double fd = NNLSObjective(p, xd), ff = NNLSObjective(p, xf);
  EXPECT_LE(ff - fd, 1e-5 * std::fabs(fd));
  free_matrix(a, 1, n, 1, n);
  free_vector(b, 1, n);
}
