// The covariance report: the inverse of the weighted normal matrix of the straight line, its
// layout, its file name and the cases where nothing may be reported.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fitfixture.h"
#include "fitting/covariance.h"
#include "fitting/paramvector.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/headless/headless.h"

using namespace fittest;

namespace {

// The straight line with labels of 10 and 11 characters.
class LabelledLine : public LeastSquaresProblem {
 public:
  void StoreParameters(float* v) override {
    const char* names[] = {"", "intercept0", "slope012345"};
    for (int k = 1; k <= 2; k++) {
      pExternParameterStore[k] = v[k];
      std::snprintf(ppParameterNames[k], PARNAMEMAX, "%s", names[k]);
    }
  }
};

std::vector<std::string> Lines(const std::string& t) {
  std::vector<std::string> out;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Covariance : public ::testing::Test {
 protected:
  EngineState state;
  LineData line;
  LabelledLine p;
  void SetUp() override {
    line.Install(p, static_cast<float>(line.a), static_cast<float>(line.b));
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
  }
  void TearDown() override {
    plat::headless::defaultBackend().setAutoAcknowledge(false);
    FreeParameterStore();
  }
};

}  // namespace

TEST_F(Covariance, ReportHoldsValuesErrorsAndCorrelationsOfTheWeightedLine) {
  std::string text;
  ASSERT_TRUE(MLCovarianceMatrixProblem(p, nullptr, nullptr, nullptr, &text));
  std::vector<std::string> l = Lines(text);
  // chisquare, "params:", two values, blank, heading, two gradients, two blanks, the matrix
  // title, the column heading and two rows; a blank and the random seed of the run.
  ASSERT_EQ(l.size(), 16u) << text;
  EXPECT_EQ(l[15].rfind("random seed ", 0), 0u) << text;
  EXPECT_EQ(l[2].rfind("intercept0 = ", 0), 0u);
  EXPECT_EQ(l[3].rfind("slope012345 = ", 0), 0u);
  EXPECT_EQ(l[5], "gradient/chisquare:");
  // A label of 10 characters is printed whole, one of 11 cut to 10.
  EXPECT_EQ(l[11], std::string(54, ' ') + "\t     \t     intercept0  \tslope01234\t");
  // Rows: label, value, error, then the correlations (1 on the diagonal).
  double rho = line.cab / std::sqrt(line.caa * line.cbb);
  for (int r = 0; r < 2; r++) {
    std::string row = l[12 + r];
    float value, err, c1, c2;
    char label[40];
    ASSERT_EQ(std::sscanf(row.c_str(), "%30[^:]: \t%e\t(%e):\t  %f\t%f", label, &value, &err, &c1, &c2), 5) << row;
    double expectErr = std::sqrt(r == 0 ? line.caa : line.cbb);
    EXPECT_NEAR(err, expectErr, 1e-2 * expectErr);
    EXPECT_FLOAT_EQ(r == 0 ? c1 : c2, 1.0f);
    EXPECT_NEAR(r == 0 ? c2 : c1, rho, 1e-2);
  }
  // The parameter store stays for the caller.
  ASSERT_EQ(ParameterStoreSize(), 2);
  EXPECT_STREQ(ppParameterNames[2], "slope012345");
}

TEST_F(Covariance, ACallerMatrixReceivesTheScaledCovarianceOnlyWhenLargeEnough) {
  double** small = dmatrix(1, 1, 1, 1);
  small[1][1] = 7;
  int dim = 1;
  ASSERT_TRUE(MLCovarianceMatrixProblem(p, nullptr, small, &dim, nullptr));
  EXPECT_EQ(dim, 1);
  EXPECT_EQ(small[1][1], 7);
  free_dmatrix(small, 1, 1, 1, 1);

  double** big = dmatrix(1, 3, 1, 3);
  dim = 3;
  ASSERT_TRUE(MLCovarianceMatrixProblem(p, nullptr, big, &dim, nullptr));
  EXPECT_EQ(dim, 2);
  EXPECT_NEAR(big[1][1], line.caa / (line.a * line.a), 1e-2 * line.caa / (line.a * line.a));
  free_dmatrix(big, 1, 3, 1, 3);
}

TEST_F(Covariance, AKeyPressDuringTheDerivativesDropsTheReport) {
  p.onEvaluate = [](int n) {
    if (n == 2) BKBINTERRUPT = true;
  };
  std::string text = "untouched";
  EXPECT_FALSE(MLCovarianceMatrixProblem(p, nullptr, nullptr, nullptr, &text));
  EXPECT_EQ(text, "untouched");
  bool said = false;
  for (const auto& e : plat::headless::defaultBackend().transcript())
    said = said || e.text.find("interrupted") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(JUMPOUT);
}

TEST(CovariancePath, BesideTheConfigurationOrInTheWorkFolder) {
  EXPECT_EQ(CovarianceReportPath("/data/x/run1.talvorn", "/tmp/w/"),
            "/data/x/run1_.talvorn_CovarianceMatrix_Results.txt");
  EXPECT_EQ(CovarianceReportPath("", "/tmp/w/"), "/tmp/w/__CovarianceMatrix_Results.txt");
}

namespace {

// The straight line y = a + b·x (200 points, σ 0.5) whose computed values carry a jitter of
// 0.5 % of the noise that changes in steps with the parameters, as an adaptive solver's values
// do when its step or grid count changes: float fits, the default derivative step of 1e-4.
class JitteredLine : public LeastSquaresProblem {
 public:
  bool FitsAreDouble() override { return false; }
  JitteredLine() {
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 0.5);
    for (int i = 0; i < 200; i++) {
      x.push_back(0.05 * i);
      sigma.push_back(0.5);
      y.push_back(10.0 + 2.0 * x.back() + noise(gen));
    }
    model = [](double xi, const std::vector<float>& q) {
      const auto ka = static_cast<uint64_t>(std::floor(q[1] / 1e-5)), kb = static_cast<uint64_t>(std::floor(q[2] / 2e-6));
      uint64_t h = (ka * 0x9E3779B97F4A7C15ull) ^ (kb * 0xC2B2AE3D27D4EB4Full) ^ static_cast<uint64_t>(xi * 1e4);
      h ^= h >> 31;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
      const double u = static_cast<double>(h >> 11) / 9007199254740992.0;  // uniform 0..1
      return q[1] + q[2] * xi + 2.6e-3 * std::sqrt(12.0) * (u - 0.5);
    };
  }
};

}  // namespace

// The derivatives of a model with small steps in its values: with the fit's own forward steps
// the errors come out several times too small; over steps of a fraction of each error they
// agree with the closed form of the smooth line.
TEST(CovarianceSteps, ErrorsOfAModelWithSteppedValuesMatchTheClosedForm) {
  EngineState state;
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  JitteredLine p;
  double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
  for (size_t i = 0; i < p.x.size(); i++) {
    const double w = 1 / (p.sigma[i] * p.sigma[i]);
    s += w, sx += w * p.x[i], sxx += w * p.x[i] * p.x[i], sy += w * p.y[i], sxy += w * p.x[i] * p.y[i];
  }
  const double det = s * sxx - sx * sx, a = (sxx * sy - sx * sxy) / det, b = (s * sxy - sx * sy) / det;
  const double err[3] = {0, std::sqrt(sxx / det), std::sqrt(s / det)};
  double found[2][3];
  for (int mode = 0; mode < 2; mode++) {
    bCovarianceStepsFromErrors = mode == 1;
    p.par = {0, static_cast<float>(a), static_cast<float>(b)};
    double** m = dmatrix(1, 2, 1, 2);
    int dim = 2;
    ASSERT_TRUE(MLCovarianceMatrixProblem(p, nullptr, m, &dim, nullptr));
    bCovarianceStepsFromErrors = true;
    // The matrix handed out is relative to the values.
    found[mode][1] = std::sqrt(m[1][1]) * a;
    found[mode][2] = std::sqrt(m[2][2]) * b;
    free_dmatrix(m, 1, 2, 1, 2);
  }
  plat::headless::defaultBackend().setAutoAcknowledge(false);
  FreeParameterStore();
  for (int j = 1; j <= 2; j++) {
    EXPECT_LT(found[0][j], 0.5 * err[j]) << "the fixture's steps no longer spoil forward differences, parameter " << j;
    EXPECT_NEAR(found[1][j], err[j], 0.05 * err[j]) << "parameter " << j;
  }
}
