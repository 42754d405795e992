// The covariance report: the inverse of the weighted normal matrix of the straight line, its
// layout, its file name and the cases where nothing may be reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fitfixture.h"
#include "config/ioconfig.h"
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

// A third entry the line does not use changes no fitted point: its row says "(no effect)" (the
// box's rows take the same text), never an error of 0, while the line's own errors stay.
TEST_F(Covariance, AnEntryWithoutEffectHasNoErrorOfZero) {
  struct Unused : LeastSquaresProblem {
    void StoreParameters(float* v) override {
      for (int k = 1; k <= 3; k++) {
        pExternParameterStore[k] = v[k];
        std::snprintf(ppParameterNames[k], PARNAMEMAX, "b%d", k);
      }
    }
  } u;
  line.Install(u, static_cast<float>(line.a), static_cast<float>(line.b));
  u.par.push_back(0.5f);
  std::string text;
  ASSERT_TRUE(MLCovarianceMatrixProblem(u, nullptr, nullptr, nullptr, &text));
  std::string b2, b3;  // the matrix rows
  for (const std::string& row : Lines(text)) {
    if (row.rfind("b2 ", 0) == 0) b2 = row;
    if (row.rfind("b3 ", 0) == 0) b3 = row;
  }
  EXPECT_NE(b3.find("\t(no effect):"), std::string::npos) << text;
  EXPECT_EQ(text.find("(0.000e+00)"), std::string::npos) << text;
  float value, err;
  ASSERT_EQ(std::sscanf(b2.c_str(), "b2%*[ ]: \t%e\t(%e)", &value, &err), 2) << text;
  EXPECT_NEAR(err, std::sqrt(line.cbb), 1e-2 * std::sqrt(line.cbb));
}

// Away from the solution the gradient's step moves a parameter by as many errors as it lies
// off: from half an error on, the report says "not converged" and names the parameter that
// lies furthest off in its errors; nearer it says nothing.
TEST_F(Covariance, AGradientHalfAnErrorOrMoreFromTheSolutionIsReportedNotConverged) {
  const struct {
    double da, db;  // offsets in errors of the intercept and the slope
    const char* named;
  } cases[] = {{0, 0, nullptr}, {0.3, 0.2, nullptr}, {2, 0, "intercept0"}, {0.2, -1.5, "slope012345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.da);
    SCOPED_TRACE(c.db);
    line.Install(p, static_cast<float>(line.a + c.da * std::sqrt(line.caa)),
                 static_cast<float>(line.b + c.db * std::sqrt(line.cbb)));
    std::string text;
    ASSERT_TRUE(MLCovarianceMatrixProblem(p, nullptr, nullptr, nullptr, &text));
    const size_t at = text.find("not converged: gradient");
    if (!c.named) {
      EXPECT_EQ(at, std::string::npos) << text;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << text;
    const std::string said = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    const size_t lies = said.find("lies ");
    ASSERT_NE(lies, std::string::npos) << said;
    EXPECT_NEAR(std::strtod(said.c_str() + lies + 5, nullptr), std::max(std::fabs(c.da), std::fabs(c.db)), 0.05)
        << said;
  }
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

// Where no evaluation of the model succeeds (each one's solver failed: its value belongs to no
// point) the matrix would be built from nothing: the report is refused in one box and not
// written. The same line whose evaluations succeed reports its closed-form errors, no refusal.
TEST_F(Covariance, NoSucceededEvaluationRefusesTheReportOnceSucceededOnesReportErrors) {
  struct Failing : LabelledLine {
    bool fail = false;
    bool LastEvaluationFailed() override { return fail; }
  } f;
  line.Install(f, static_cast<float>(line.a), static_cast<float>(line.b));
  const std::string refusal = "covariance matrix not computed: no evaluation of the model succeeded";
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "every evaluation fails" : "evaluations succeed");
    f.fail = fail;
    plat::headless::defaultBackend().clear();
    plat::headless::defaultBackend().setAutoAcknowledge(true);
    std::string text = "untouched";
    EXPECT_EQ(MLCovarianceMatrixProblem(f, nullptr, nullptr, nullptr, &text), !fail);
    int said = 0;
    for (const auto& e : plat::headless::defaultBackend().transcript())
      said += e.kind == "messagebox" && e.text.find(refusal) != std::string::npos;
    EXPECT_EQ(said, fail ? 1 : 0);
    if (fail) {
      EXPECT_EQ(text, "untouched");
      continue;
    }
    float value, err;
    std::string row;
    for (const std::string& l : Lines(text))
      if (l.rfind("slope012345", 0) == 0 && l.find("\t(") != std::string::npos) row = l;
    ASSERT_EQ(std::sscanf(row.c_str(), "slope012345%*[ ]: \t%e\t(%e)", &value, &err), 2) << text;
    EXPECT_NEAR(err, std::sqrt(line.cbb), 1e-2 * std::sqrt(line.cbb));
  }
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

namespace {

// y = b·x + a + c·x² on x = 0..9: the slope is anticorrelated with both the intercept and the
// curvature, so its row holds two negative correlations side by side; names longer than a column.
class NamedQuadratic : public LeastSquaresProblem {
 public:
  NamedQuadratic() {
    const double noise[] = {0.05, -0.08, 0.03, 0.1, -0.04, -0.07, 0.06, 0.02, -0.09, 0.04};
    for (int i = 0; i < 10; i++) {
      x.push_back(i);
      sigma.push_back(0.1);
      y.push_back(1.0 + 2.0 * i + 0.1 * i * i + noise[i]);
    }
    model = [](double xi, const std::vector<float>& q) { return q[1] * xi + q[2] + q[3] * xi * xi; };
    Reset();
  }
  void Reset() { par = {0, 2.0f, 1.0f, 0.1f}; }
  void StoreParameters(float* v) override {
    const char* names[] = {"", "log10(KAB)", "Enthalpy A-B", "(xp1)ITC Baseline"};
    for (int k = 1; k <= 3; k++) {
      pExternParameterStore[k] = v[k];
      std::snprintf(ppParameterNames[k], PARNAMEMAX, "%s", names[k]);
    }
  }
};

// Start and end column of every blank-separated word of a line.
std::vector<std::pair<size_t, size_t>> CovWords(const std::string& s) {
  std::vector<std::pair<size_t, size_t>> w;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == ' ') { ++i; continue; }
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    w.emplace_back(i, j);
    i = j;
  }
  return w;
}

}  // namespace

// Without an editor the report is shown in a fixed-width box: there the matrix is a table whose
// correlations stand right-aligned under their column's heading, each apart from the one before
// (never "-0.765421-0.919820"), while the file keeps its tab-separated form byte for byte.
TEST(CovarianceBox, TheBoxAlignsTheMatrixAndTheFileKeepsItsForm) {
  namespace fs = std::filesystem;
  EngineState state;
  NamedQuadratic q;
  std::string fileform;
  ASSERT_TRUE(MLCovarianceMatrixProblem(q, nullptr, nullptr, nullptr, &fileform));
  FreeParameterStore();

  const fs::path dir = fs::temp_directory_path() / ("talvorn_covbox_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string savedconfig = CurrentConfigPath;
  CurrentConfigPath = (dir / "itc.cfg").string();
  const char* visual = std::getenv("VISUAL");
  const std::string savedvisual = visual ? visual : "";
  ::setenv("VISUAL", (dir / "no-such-editor").string().c_str(), 1);
  auto& ui = plat::headless::defaultBackend();
  ui.clear();
  ui.setAutoAcknowledge(true);
  q.Reset();
  ResetRandomGenerators();
  const bool ok = MLCovarianceMatrixProblem(q, nullptr, nullptr, nullptr, nullptr);
  if (visual) ::setenv("VISUAL", savedvisual.c_str(), 1); else ::unsetenv("VISUAL");
  ui.setAutoAcknowledge(false);
  CurrentConfigPath = savedconfig;
  FreeParameterStore();
  std::ifstream in(dir / "itc_.cfg_CovarianceMatrix_Results.txt", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  ASSERT_TRUE(ok);

  // The file: the writer's text and a blank, the headings cut to 10 characters between tabs.
  EXPECT_EQ(written, fileform + " ");
  EXPECT_NE(written.find(std::string(54, ' ') + "\t     \t     log10(KAB)  \tEnthalpy A\t(xp1)ITC B\t\n"),
            std::string::npos) << written;

  std::string box;
  for (const auto& e : ui.transcript())
    if (e.kind == "messagebox" && e.text.find("no text editor could be started") != std::string::npos) box = e.text;
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.find('\t'), std::string::npos) << box;
  std::vector<std::string> l = Lines(box);
  size_t title = 0;
  while (title < l.size() && l[title].find("cross correlation matrix") == std::string::npos) ++title;
  ASSERT_LT(title + 4, l.size()) << box;
  // The names are too long for headings: the columns are numbered, the rows carry the numbers.
  const auto heads = CovWords(l[title + 1]);
  ASSERT_EQ(heads.size(), 3u) << l[title + 1];
  for (int c = 0; c < 3; c++)
    EXPECT_EQ(l[title + 1].substr(heads[c].first, heads[c].second - heads[c].first), std::to_string(c + 1));
  const char* rows[] = {"1 log10(KAB) ", "2 Enthalpy A-B ", "3 (xp1)ITC Baseline "};
  int negatives = 0;
  for (int r = 0; r < 3; r++) {
    const std::string& row = l[title + 2 + r];
    EXPECT_EQ(row.rfind(rows[r], 0), 0u) << row;
    const auto words = CovWords(row);
    ASSERT_GE(words.size(), 3u) << row;
    for (int c = 0; c < 3; c++) {
      const auto [start, end] = words[words.size() - 3 + c];
      const std::string value = row.substr(start, end - start);
      // Right-aligned in its heading's column: it ends where the heading ends, and the column is
      // wide enough for the longest negative correlation and a blank before it.
      EXPECT_EQ(end, heads[c].second) << row;
      EXPECT_GE(start, heads[c].second - 10) << row;
      EXPECT_EQ(row[start - 1], ' ') << row;
      const double rho = std::stod(value);
      if (r == c) {
        EXPECT_EQ(value, "1.000000");
      }
      EXPECT_LE(std::fabs(rho), 1.0);
      negatives += rho < 0;
    }
  }
  // The slope's row holds its two negative correlations next to each other.
  EXPECT_EQ(negatives, 4) << box;
}
