// The end-point test on the derivatives an optimizer already has: a simplex's secants give the
// exact Jacobian of a model linear in its parameters; derivatives at the point itself decide
// without a single evaluation and as the test's own measurement would; columns that predict a
// fall at a point off the optimum (or from another point) are measured again.
#include <cmath>
#include <vector>

#include "fitfixture.h"
#include "fitting/endpoint.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "fitting/simplexmodel.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"

namespace {

// y = b1 + b2·x + b3·x² on 30 points of unit sigma, x in [-1, 1], with a fixed pattern of noise;
// its Jacobian is (1, x, x²) everywhere.
class Quadratic : public fittest::LeastSquaresProblem {
 public:
  Quadratic() {
    for (int i = 0; i < 30; i++) {
      const double xi = -1.0 + 2.0 * i / 29.0;
      x.push_back(xi);
      y.push_back(1.0 + 2.0 * xi - 0.5 * xi * xi + ((i % 3) == 0 ? 0.8 : -0.4));
      sigma.push_back(1.0);
    }
    model = [](double xi, const std::vector<float>& b) { return b[1] + b[2] * xi + b[3] * xi * xi; };
    par = {0.0f, 1.0f, 2.0f, -0.5f};
  }
  std::vector<double> Columns() const {
    std::vector<double> c;
    for (int j = 0; j < 3; j++)
      for (double xi : x) c.push_back(std::pow(xi, j));
    return c;
  }
  // The least-squares optimum, by the normal equations of (1, x, x²).
  std::vector<float> Optimum() const {
    double a[3][4] = {};
    for (size_t k = 0; k < x.size(); k++) {
      const double f[3] = {1.0, x[k], x[k] * x[k]};
      for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) a[i][j] += f[i] * f[j];
        a[i][3] += f[i] * y[k];
      }
    }
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < 3; r++) {
        if (r == c) continue;
        const double f = a[r][c] / a[c][c];
        for (int k = 0; k < 4; k++) a[r][k] -= f * a[c][k];
      }
    return {0.0f, static_cast<float>(a[0][3] / a[0][0]), static_cast<float>(a[1][3] / a[1][1]),
            static_cast<float>(a[2][3] / a[2][2])};
  }
};

class EndPointKnown : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  void TearDown() override { plat::headless::defaultBackend().setAutoAcknowledge(false); }
  // What the optimizer would hand over at point v: the exact columns measured at `at`, and the
  // fits and objective of v.
  static EndPointJacobian Known(Quadratic& q, const std::vector<float>& v, const std::vector<float>& at,
                                bool derivatives) {
    EndPointJacobian k;
    k.at = at;
    k.columns = q.Columns();
    k.derivatives = derivatives;
    k.end = v;
    std::vector<float> w = v;
    k.chi = q.Evaluate(w.data(), nullptr);
    k.fits = q.fits;
    return k;
  }
  fittest::EngineState engine_;
};

// The secants along the edges of any non-degenerate simplex are the Jacobian of a linear model.
TEST_F(EndPointKnown, ASimplexsSecantsAreTheJacobianOfALinearModel) {
  Quadratic q;
  const int n = 3;
  float** p = matrix(1, n + 1, 1, n);
  const float rows[4][3] = {{1.0f, 2.0f, -0.5f}, {1.3f, 2.0f, -0.4f}, {0.9f, 2.6f, -0.5f}, {1.1f, 1.9f, 0.2f}};
  SimplexSecantModel model;
  model.Begin(q, n);
  for (int i = 1; i <= n + 1; i++) {
    for (int j = 1; j <= n; j++) p[i][j] = rows[i - 1][j - 1];
    q.Evaluate(p[i], nullptr);
    model.Take(q, i);
  }
  ASSERT_TRUE(model.Build(q, p));
  std::vector<double> columns;
  ASSERT_TRUE(model.Jacobian(columns));
  const std::vector<double> exact = q.Columns();
  ASSERT_EQ(columns.size(), exact.size());
  for (size_t k = 0; k < exact.size(); k++) EXPECT_NEAR(columns[k], exact[k], 1e-5) << k;
  EXPECT_FLOAT_EQ(static_cast<float>(model.Vertex()[1]), 2.0f);
  free_matrix(p, 1, n + 1, 1, n);
}

// Derivatives at the optimum itself: no evaluation, and the fall and errors the test's own
// central differences give; secants there decide it as well. Secants measured two standard
// errors away from where the fit ended are no columns of the point, whatever fall they predict;
// and the columns handed over at a point five standard errors off the optimum predict a large
// fall: either way the test measures its own columns (2n + 1 evaluations), finding the same fall.
TEST_F(EndPointKnown, KnownColumnsDecideOnlyClearlyAtTheOptimumWhereTheyWereMeasured) {
  Quadratic q;
  const std::vector<float> opt = q.Optimum();
  ScopedFitProblem installed(q);
  q.par = opt;
  const EndPointTest measured = TestEndPoint(q, opt, SimplexSim, nullptr);
  ASSERT_TRUE(measured.ran);
  EXPECT_EQ(measured.evaluations, 7);
  const EndPointJacobian known = Known(q, opt, opt, true);
  const EndPointTest reused = TestEndPoint(q, opt, SimplexSim, nullptr, &known);
  ASSERT_TRUE(reused.ran);
  EXPECT_EQ(reused.evaluations, 0);
  EXPECT_LE(reused.fall, kEndFallUnits);
  for (int j = 1; j <= 3; j++) EXPECT_NEAR(reused.se[j], measured.se[j], 1e-4 * measured.se[j]) << j;
  const EndPointJacobian near = Known(q, opt, opt, false);
  EXPECT_EQ(TestEndPoint(q, opt, SimplexSim, nullptr, &near).evaluations, 0);

  std::vector<float> away = opt;
  away[1] += static_cast<float>(2.0 * measured.se[1]);
  const EndPointJacobian far = Known(q, opt, away, false);
  q.par = opt;
  EXPECT_EQ(TestEndPoint(q, opt, SimplexSim, nullptr, &far).evaluations, measured.evaluations);

  std::vector<float> off = opt;
  off[2] += static_cast<float>(5.0 * measured.se[2]);
  q.par = off;
  const EndPointJacobian secant = Known(q, off, off, false);
  const EndPointTest again = TestEndPoint(q, opt, SimplexSim, nullptr, &secant);
  q.par = off;
  const EndPointTest own = TestEndPoint(q, opt, SimplexSim, nullptr);
  EXPECT_GT(own.fall, 5.0);
  EXPECT_EQ(again.evaluations, own.evaluations);
  EXPECT_NEAR(again.fall, own.fall, 1e-3 * own.fall);
}

}  // namespace
