// The test every fit ends with: the bound-constrained Gauss-Newton step against the closed-form
// solution of a weighted line, and the verdicts the driver writes from it, the same for the
// simplex and Marquardt-Levenberg: an entry the data push slightly beyond its bound is a note,
// pushed far it is a misfit; a limit of the program is never an answer; an entry without effect
// is undetermined and a determined one near 0 is not.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fitfixture.h"
#include "fitting/endjudge.h"
#include "fitting/endpoint.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "platform/headless/headless.h"

extern bool bMarquardLevenbergMin;
extern bool bSimAnnealMin;

namespace {

plat::headless::HeadlessBackend& Hb() { return plat::headless::defaultBackend(); }

// y = a + q·x on 40 points of unit sigma (noise of half that) with x in [-1, 1] (so that a and q are uncorrelated),
// q within [qlo, qhi]; the model holds q at its bounds as the production fit's clamps do. The
// data lie on a + qtrue·x plus a fixed pattern of noise.
class BoundedLine : public fittest::LeastSquaresProblem {
 public:
  EntryDomain qdomain{0.0, HUGE_VAL, "q", true};
  int extra = 0;  // entries the model does not read (no effect on the fit)

  BoundedLine(double qtrue, double a0, double q0) {
    for (int i = 0; i < 40; i++) {
      const double xi = -1.0 + 2.0 * i / 39.0;
      x.push_back(xi);
      // Noise of exactly zero mean and no slope: it moves neither a nor q off their true values.
      const double e = ((i % 4) == 0 || (i % 4) == 3) ? 0.5 : -0.5;
      y.push_back(2.0 + qtrue * xi + e);
      sigma.push_back(1.0);
    }
    par = {0.0f, static_cast<float>(a0), static_cast<float>(q0)};
    model = [](double xi, const std::vector<float>& b) { return b[1] + b[2] * xi; };
  }
  void AddUnseen() {
    ++extra;
    par.push_back(1.0f);
  }
  void Unpack(float* v) override {
    for (size_t i = 1; i < par.size(); i++) par[i] = v[i];
    par[2] = static_cast<float>(std::clamp(static_cast<double>(par[2]), qdomain.lo, qdomain.hi));
  }
  std::vector<EntryDomain> Domains() override {
    const double inf = HUGE_VAL;
    std::vector<EntryDomain> d{{-inf, inf, ""}, {-inf, inf, "a"}, qdomain};
    for (int k = 0; k < extra; k++) d.push_back({-inf, inf, "p" + std::to_string(3 + k)});
    return d;
  }
  // The standard error of q: 1/sqrt(sum x²).
  double SEq() const {
    double s = 0;
    for (double xi : x) s += xi * xi;
    return 1.0 / std::sqrt(s);
  }
};

class EndPoint : public ::testing::Test {
 protected:
  void SetUp() override {
    Hb().clear();
    Hb().setAutoAcknowledge(true);
    bOptiTmpSave = false;
  }
  void TearDown() override {
    bMarquardLevenbergMin = bSimAnnealMin = false;
    Hb().setAutoAcknowledge(false);
    Hb().clear();
  }
  fittest::EngineState engine_;
};

// The step of the line against its closed form: unbounded, the weighted least-squares solution
// with the fall its chi-square gives; with q >= 0 and the data below 0, q held at 0, a at its
// mean, and the fall of releasing q the square of q's distance in standard errors.
TEST(BoundedStep, MatchesTheClosedFormOfALineWithAndWithoutItsBound) {
  BoundedLine line(-3.0 * 0.27, 0.0, 0.0);
  const int m = 40;
  std::vector<double> J(2 * m), r(m);
  double sxx = 0, sy = 0, sxy = 0;
  for (int k = 0; k < m; k++) {
    J[k] = -1.0;             // d r / d a
    J[m + k] = -line.x[k];   // d r / d q
    r[k] = line.y[k];        // at a = q = 0
    sxx += line.x[k] * line.x[k];
    sy += line.y[k];
    sxy += line.x[k] * line.y[k];
  }
  const double inf = HUGE_VAL;
  const double a = sy / m, q = sxy / sxx;  // sum x = 0
  const BoundedStep free = SolveBoundedStep(J, r, m, 2, {0, -inf, -inf}, {0, inf, inf}, 1e-12);
  EXPECT_NEAR(free.d[1], a, 1e-9);
  EXPECT_NEAR(free.d[2], q, 1e-9);
  EXPECT_NEAR(free.fall, m * a * a + sxx * q * q, 1e-6);
  const BoundedStep held = SolveBoundedStep(J, r, m, 2, {0, -inf, 0}, {0, inf, inf}, 1e-12);
  EXPECT_NEAR(held.d[1], a, 1e-9);
  EXPECT_EQ(held.d[2], 0.0);
  EXPECT_EQ(held.held[2], -1);
  EXPECT_NEAR(free.fall - held.fall, sxx * q * q, 1e-6);
  // A column without effect takes no step and no error.
  std::vector<double> J3 = J;
  J3.resize(3 * m, 0.0);
  const BoundedStep none = SolveBoundedStep(J3, r, m, 3, {0, -inf, -inf, -inf}, {0, inf, inf, inf}, 1e-12);
  EXPECT_EQ(none.d[3], 0.0);
  EXPECT_NEAR(none.d[2], q, 1e-9);
  const std::vector<double> se = StandardErrors(J3, m, 3, {true, true, true, true}, 1.0, 1e-12);
  EXPECT_NEAR(se[1], 1.0 / std::sqrt(m), 1e-9);
  EXPECT_NEAR(se[2], 1.0 / std::sqrt(sxx), 1e-9);
  EXPECT_TRUE(std::isinf(se[3]));
}

struct Method {
  const char* name;
  bool ml;
};
const Method kMethods[] = {{"simplex", false}, {"Marquardt-Levenberg", true}};

// q >= 0 with the data putting q below 0: by 1 and 2.5 standard errors (a fall of 1 and 6.25
// units releasing it) the fit converged at 0 with the note, by 4 (16 units) it did not fit the
// data under the bound; either optimizer, from starts on either side.
TEST_F(EndPoint, ABoundPushedSlightlyIsANoteAndPushedFarIsSaidTheSameByEveryOptimizer) {
  for (const Method& m : kMethods) {
    for (double sigmas : {1.0, 2.5, 4.0}) {
      for (double q0 : {0.0, 1.0}) {
        BoundedLine line(0.0, 1.0, q0);
        const double q = -sigmas * line.SEq();
        for (size_t i = 0; i < line.x.size(); i++) line.y[i] += q * line.x[i];
        bMarquardLevenbergMin = m.ml;
        const FitEnding e = OptimizeProblem(line, nullptr);
        const std::string what = std::string(m.name) + " at " + std::to_string(sigmas) + " SE from q0 " +
                                 std::to_string(q0) + ": " + e.Text();
        EXPECT_EQ(line.par[2], 0.0f) << what;
        EXPECT_NEAR(line.par[1], 2.0, 0.01) << what;
        if (sigmas < 3.0) {
          EXPECT_EQ(e.kind, FitEndKind::ConvergedOnBound) << what;
          EXPECT_EQ(e.Text(), "q at its limit 0 (the data favour a value beyond it)") << what;
        } else {
          EXPECT_FALSE(e.Converged()) << what;
          EXPECT_NE(e.Text().find("stopped at the limit 0 of q, the data favouring a value beyond it by 16"),
                    std::string::npos)
              << what;
        }
      }
    }
  }
}

// A determined q near 0 (half a standard error above its bound) is a value: converged without a
// note. A third entry the model never reads is left undetermined, and the others are not.
TEST_F(EndPoint, ADeterminedEntryNearItsBoundIsAValueAndOneWithoutEffectIsUndetermined) {
  for (const Method& m : kMethods) {
    BoundedLine line(0.0, 1.0, 1.0);
    const double q = 0.5 * line.SEq();
    for (size_t i = 0; i < line.x.size(); i++) line.y[i] += q * line.x[i];
    bMarquardLevenbergMin = m.ml;
    FitEnding e = OptimizeProblem(line, nullptr);
    EXPECT_EQ(e.kind, FitEndKind::Converged) << m.name << ": " << e.Text();
    EXPECT_EQ(e.Text(), "") << m.name;
    EXPECT_NEAR(line.par[2], q, 0.05 * line.SEq()) << m.name;

    BoundedLine unseen(0.0, 1.0, 1.0);
    for (size_t i = 0; i < unseen.x.size(); i++) unseen.y[i] += q * unseen.x[i];
    unseen.AddUnseen();
    e = OptimizeProblem(unseen, nullptr);
    EXPECT_TRUE(e.Converged()) << m.name << ": " << e.Text();
    EXPECT_EQ(e.Text(), "left undetermined by the data: p3 (no effect on the fit)") << m.name;
  }
}

// A limit of the program (q capped at 1 where the data put it at 2) is no answer: "stopped at
// the limit", not converged, with either optimizer, a also refitted under it.
TEST_F(EndPoint, ALimitOfTheProgramIsNeverAnAnswer) {
  for (const Method& m : kMethods) {
    BoundedLine line(2.0, 1.0, 0.5);
    line.qdomain = EntryDomain{-HUGE_VAL, 1.0, "q"};
    line.qdomain.answerAtHi = true;
    line.qdomain.hiCap = true;
    bMarquardLevenbergMin = m.ml;
    const FitEnding e = OptimizeProblem(line, nullptr);
    EXPECT_EQ(e.kind, FitEndKind::Limit) << m.name << ": " << e.Text();
    EXPECT_EQ(e.Text(), "stopped at the limit 1 of q (ended at 1): not converged") << m.name;
    EXPECT_NEAR(line.par[1], 2.0, 0.01) << m.name;
  }
}

}  // namespace

// A constant a fitted to 40 points about 10 (noise of ±1), whose derivatives report a fit short
// of the optimum by a fixed share: each step of the test predicts a fall of 0.07 units, which the
// confirming evaluation finds larger (by more than 0.1 unit) until a lies within a few hundredths
// of 10. From a = 6 the test's budget ends on such a step: the lower point it reached is kept
// and the fit says it did not converge, naming the fall realised; the point tested before it
// was once put back and called converged. Twin: from a = 10 the step predicts the same fall,
// but confirms none, and the fit converged there.
class UnderstatedStep : public fittest::LeastSquaresProblem {
 public:
  explicit UnderstatedStep(float a0) {
    for (int i = 0; i < 40; i++) {
      x.push_back(i);
      y.push_back(10.0 + ((i % 2) ? 1.0 : -1.0));
      sigma.push_back(1.0);
    }
    par = {0.0f, a0};
    model = [](double, const std::vector<float>& b) { return b[1]; };
  }
  // The data as the test sees them: the noise pattern about the fit, shifted towards 10 by
  // delta, a step whose predicted fall is 0.07 units (delta² · 39 / 1 against the noise).
  void PointWeights(MLPointWeight* w) override {
    const double delta = std::sqrt(0.07 / 39.0) * (par[1] < 10.0f ? 1.0 : -1.0);
    for (size_t i = 0; i < x.size(); i++) {
      w[i] = MLPointWeight{};
      w[i].data = fits[i] + delta + ((i % 2) ? 1.0 : -1.0);
      w[i].weight = 1.0;
    }
  }
};

TEST_F(EndPoint, ALowerPointTheTestFindsAsItsBudgetEndsIsKeptAndSaid) {
  for (const float a0 : {6.0f, 10.0f}) {
    SCOPED_TRACE("from a = " + std::to_string(a0));
    UnderstatedStep p(a0);
    ScopedFitProblem installed(p);
    std::vector<float> start = p.par;
    start[0] = 0.0f;
    std::vector<float> v = start;
    const float before = SimplexSim(v.data(), nullptr);
    const std::optional<FitEnding> e = JudgeEndPoint(p, nullptr, start, true, FitEnding{});
    ASSERT_TRUE(e.has_value());
    v = p.par;
    const float after = SimplexSim(v.data(), nullptr);
    if (a0 == 10.0f) {
      EXPECT_TRUE(e->Converged()) << e->Text();
      EXPECT_EQ(p.par[1], 10.0f);
      continue;
    }
    EXPECT_EQ(e->kind, FitEndKind::OptimizerCap) << e->Text();
    EXPECT_LT(after, before);
    EXPECT_GT(p.par[1], a0);
    EXPECT_LT(p.par[1], 9.0f);  // the budget ends far short of 10
    const std::string text = e->Text();
    // What the fit did last: it kept the lower point that step reached, the fall realised.
    EXPECT_EQ(text.rfind("stopped after ", 0), 0u) << text;
    EXPECT_NE(text.find(" evaluations at the lower point a step of p1 reached, "), std::string::npos) << text;
    EXPECT_NE(text.find(" units of chi-square below the last point tested"), std::string::npos) << text;
    EXPECT_EQ(text.find("still lowering"), std::string::npos) << text;
    ASSERT_GE(text.size(), 15u) << text;
    EXPECT_EQ(text.substr(text.size() - 15), ": not converged") << text;
  }
}

// A misfit whose residuals bend its valley: fits a + q·a²·w (w alternately ±1) to data -10·w,
// the optimum a = 0 at a reduced chi-square of about 100. The residuals' curvature makes the
// chi-square's own curvature 1.97 times that of the fits, so that each full Gauss-Newton step
// lands 0.97 of the way past the optimum: it is lower, and the fit went on from it, the
// predicted fall shrinking by 6 % a step, until the test's budget ended it 0.07 units above the
// optimum, "stopped after 83 evaluations, a step of p1 still lowering the chi-square by 0.144
// units: not converged". Where a step turns back on the one before, the least chi-square along
// it, from the fall the step realised, reaches the optimum within a few steps. Twin: fits
// a + q·a² (no bend), whose full steps reach it at once.
class BentValley : public fittest::LeastSquaresProblem {
 public:
  BentValley(float a0, double bend) {
    const double q = bend / (2.0 * 10.0);
    for (int i = 0; i < 40; i++) {
      x.push_back((i % 2) ? 1.0 : -1.0);
      y.push_back(-10.0 * x.back());
      sigma.push_back(1.0);
    }
    par = {0.0f, a0};
    model = [q](double w, const std::vector<float>& b) { return b[1] + q * b[1] * b[1] * w; };
  }
};

TEST_F(EndPoint, AContinuationInAValleyItsResidualsBendReachesTheOptimum) {
  for (const double bend : {0.97, 0.0}) {
    SCOPED_TRACE("bend " + std::to_string(bend));
    BentValley p(0.6f, bend);
    ScopedFitProblem installed(p);
    std::vector<float> start = p.par;
    const std::optional<FitEnding> e = JudgeEndPoint(p, nullptr, start, true, FitEnding{});
    ASSERT_TRUE(e.has_value());
    EXPECT_TRUE(e->Converged()) << e->Text();
    std::vector<float> v = p.par;
    const float a = p.par[1];
    const double chi = SimplexSim(v.data(), nullptr);
    v[1] = 0.0f;
    const double opt = SimplexSim(v.data(), nullptr);
    EXPECT_LE(FallUnits(chi, opt, 39), 0.1) << "a = " << a;
    EXPECT_LE(p.evaluations, 40);
  }
}
