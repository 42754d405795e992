// The optimizer cores on injected objectives: Nelder-Mead with restarts, simulated annealing
// and Marquardt-Levenberg against analytic minima and the closed-form weighted straight line.
#include <gtest/gtest.h>

#include "fitfixture.h"
#include "fitting/fitstate.h"
#include "kit/linsolve.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"
#include "platform/headless/headless.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

using namespace fittest;

namespace {

void ChooseMethod(bool sa, bool ml) {
  bSimAnnealMin = sa;
  bMarquardLevenbergMin = ml;
}

class Optimizers : public ::testing::Test {
 protected:
  EngineState state;
  bool sa = bSimAnnealMin, ml = bMarquardLevenbergMin;
  void TearDown() override { ChooseMethod(sa, ml); }
};

}  // namespace

TEST(SimplexTolerance, FitTolMapsToFtolThroughTheFloatComparison) {
  struct Case {
    float fittol, ftol;
  } cases[] = {{0.01f, 0.00005f}, {0.02f, 0.0005f}, {0.001f, 0.00005f}, {0.0101f, 0.0005f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SimplexFtol(c.fittol), c.ftol) << c.fittol;
}

TEST(SimplexPass, RestartTestCountsOnlyChangesAboveTheTolerance) {
  float oldp[] = {0, 2.0f, 0.0f, -4.0f};
  float same[] = {0, 2.0f, 0.0f, -4.0f};
  float atzero[] = {0, 2.0f, 0.25f, -4.0f};
  float neg[] = {0, 2.0f, 0.0f, -5.0f};
  // A chi-square change of exactly the tolerance converges (0.5 is exact in float).
  EXPECT_TRUE(SimplexPassConverged(1.0f, 1.5f, oldp, same, 3, 0.5f));
  EXPECT_FALSE(SimplexPassConverged(1.0f, 1.51f, oldp, same, 3, 0.5f));
  // A parameter whose old value is 0 is compared absolutely; a negative one by magnitude.
  EXPECT_TRUE(SimplexPassConverged(1.0f, 1.0f, oldp, atzero, 3, 0.25f));
  EXPECT_FALSE(SimplexPassConverged(1.0f, 1.0f, oldp, atzero, 3, 0.2f));
  EXPECT_TRUE(SimplexPassConverged(1.0f, 1.0f, oldp, neg, 3, 0.25f));
  EXPECT_FALSE(SimplexPassConverged(1.0f, 1.0f, oldp, neg, 3, 0.2f));
  // A previous best of exactly 0: the absolute change decides, no division by zero.
  EXPECT_TRUE(SimplexPassConverged(0.0f, 0.001f, oldp, same, 3, 0.01f));
  EXPECT_FALSE(SimplexPassConverged(0.0f, 0.1f, oldp, same, 3, 0.01f));
}

TEST_F(Optimizers, VertexTiesGoToTheLaterRowInARunAndToTheEarlierInTheBestRowScan) {
  FunctionProblem fp;
  fp.par = {0, 0.0f};
  fp.f = [](const std::vector<float>&) { return 5.0f; };
  ScopedFitProblem installed(fp);
  float** p = matrix(1, 3, 1, 2);
  float y[] = {0, 5.0f, 5.0f, 5.0f};
  for (int i = 1; i <= 3; i++) p[i][1] = p[i][2] = static_cast<float>(i);
  int nfunk = 0;
  SimplexMin(nullptr, p, y, 2, 0.00005f, SimplexSim, &nfunk);
  // Equal values converge at once; the later of the tied rows was ranked lowest and moved up.
  EXPECT_EQ(p[1][1], 3.0f);
  EXPECT_EQ(nfunk, 0);
  EXPECT_EQ(SimplexBestRow(y, 3), 1);
  float y2[] = {0, 7.0f, 2.0f, 2.0f};
  EXPECT_EQ(SimplexBestRow(y2, 3), 2);
  free_matrix(p, 1, 3, 1, 2);
}

TEST_F(Optimizers, RestartedSimplexFindsTheMinimaOfBowlAndRosenbrock) {
  ChooseMethod(false, false);
  FITTOL = 1e-4f;
  FunctionProblem bowl;
  bowl.par = {0, 2.0f, -1.0f, 3.0f, 0.0f};
  bowl.f = Bowl;
  ASSERT_TRUE(OptimizeProblem(bowl, nullptr).fitted);
  for (int i = 1; i <= 4; i++) EXPECT_NEAR(bowl.par[i], 0.5 * i, 2e-2) << i;

  FunctionProblem rosen;
  rosen.par = {0, -1.2f, 1.0f};
  rosen.f = Rosenbrock;
  ASSERT_TRUE(OptimizeProblem(rosen, nullptr).fitted);
  EXPECT_NEAR(rosen.par[1], 1.0, 2e-2);
  EXPECT_NEAR(rosen.par[2], 1.0, 4e-2);
  EXPECT_LT(Rosenbrock(rosen.par), 1.001f);
}

TEST_F(Optimizers, NothingFloatedFitsNothing) {
  FunctionProblem none;
  none.par = {0};
  none.f = [](const std::vector<float>&) { return 1.0f; };
  for (bool sa : {false, true})
    for (bool ml : {false, true}) {
      ChooseMethod(sa, ml);
      EXPECT_TRUE(OptimizeProblem(none, nullptr).fitted);
    }
  EXPECT_EQ(none.evaluations, 0);
  EXPECT_FALSE(bInOptimization);
}

TEST_F(Optimizers, EveryMethodRecoversTheWeightedStraightLine) {
  LineData line;
  struct Case {
    const char* name;
    bool sa, ml;
    double tol;  // relative to the standard errors
  } cases[] = {{"simplex", false, false, 0.05}, {"annealing", true, false, 0.05},
               {"Marquardt-Levenberg", false, true, 0.01}};
  for (const Case& c : cases) {
    ChooseMethod(c.sa, c.ml);
    FITTOL = 1e-4f;
    LeastSquaresProblem p;
    line.Install(p, 1.5f, 1.5f);
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted) << c.name;
    EXPECT_NEAR(p.par[1], line.a, c.tol * std::sqrt(line.caa)) << c.name;
    EXPECT_NEAR(p.par[2], line.b, c.tol * std::sqrt(line.cbb)) << c.name;
    EXPECT_FALSE(bInOptimization) << c.name;
  }
}

namespace {
// A key pressed while an evaluation runs, as its solver polls it.
void PressKeyDuringEvaluation() {
  plat::headless::defaultBackend().injectKeyAtPoll(1);
  if (WinKbHit()) BKBINTERRUPT = true;
}
}  // namespace

TEST_F(Optimizers, AKeyPressEndsTheFitAtItsBestPointEvaluatedOnceMore) {
  ChooseMethod(false, false);
  FITTOL = 1e-6f;
  FunctionProblem rosen;
  rosen.par = {0, -1.2f, 1.0f};
  rosen.f = Rosenbrock;
  const int keyAt = 40;
  rosen.onEvaluate = [&](int n) {
    if (n == keyAt) PressKeyDuringEvaluation();
  };
  ASSERT_TRUE(OptimizeProblem(rosen, nullptr).fitted);
  EXPECT_FALSE(JUMPOUT);
  EXPECT_FALSE(BKBINTERRUPT);
  // The evaluation under way finished, but its value is not taken (the key cuts a solver
  // short); the runs stopped, and one more real evaluation at the best point of the others left
  // the model there.
  ASSERT_EQ(rosen.evaluations, keyAt + 1);
  std::vector<float> whole(rosen.evaluated.begin(), rosen.evaluated.end() - 1);
  whole.erase(whole.begin() + (keyAt - 1));
  float best = *std::min_element(whole.begin(), whole.end());
  EXPECT_FLOAT_EQ(rosen.evaluated.back(), best);
}

// A single Nelder-Mead run that reaches its own evaluation limit says so and ends. The objective
// falls without end, so the run can never meet its tolerance.
TEST_F(Optimizers, ASimplexRunAtTheEvaluationLimitSaysSo) {
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.expectMessageBox("Nelder-Mead not converged", plat::IDOK);
  FunctionProblem endless;
  endless.par = {0, 1.0f, 2.0f};
  endless.f = [&](const std::vector<float>&) { return static_cast<float>(-std::exp(endless.evaluations / 2000.0)); };
  ScopedFitProblem installed(endless);
  float** p = matrix(1, 3, 1, 2);
  float y[4];
  for (int i = 1; i <= 3; i++) {
    p[i][1] = 1.0f + 0.1f * (i == 2);
    p[i][2] = 2.0f + 0.1f * (i == 3);
    y[i] = SimplexSim(p[i], nullptr);
  }
  int nfunk = 0;
  SimplexMin(nullptr, p, y, 2, 0.00005f, SimplexSim, &nfunk);
  EXPECT_EQ(hb.pendingAnswers(), 0u);  // the box was shown, once
  EXPECT_GE(nfunk, 100000);
  EXPECT_LE(nfunk, 100003);
  free_matrix(p, 1, 3, 1, 2);
}

TEST(Annealing, QuadraticScheduleFromTheStartingTemperature) {
  const float expected[] = {2.0f, 1.580247f, 1.209877f, 0.888889f, 0.617284f,
                            0.395062f, 0.222222f, 0.098765f, 0.024691f, 0.0f};
  for (int t = 0; t < 10; t++) EXPECT_NEAR(SATemperatureAt(2.0f, t, 10), expected[t], 1e-5) << t;
}

TEST_F(Optimizers, AnnealingIsRepeatableAndFindsTheBowlMinimum) {
  ChooseMethod(true, false);
  bSAFinalML = false;
  bSAFinalSimplex = false;
  std::vector<float> runs[2];
  for (auto& r : runs) {
    ResetRandomGenerators();  // same start simplex; the fluctuations restart at seed -3 anyway
    FunctionProblem bowl;
    bowl.par = {0, 2.0f, -1.0f, 3.0f};
    bowl.f = Bowl;
    ASSERT_TRUE(OptimizeProblem(bowl, nullptr).fitted);
    r = bowl.evaluated;
    for (int i = 1; i <= 3; i++) EXPECT_NEAR(bowl.par[i], 0.5 * i, 0.1) << i;
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_FLOAT_EQ(SATemperature, SAmaxTemp);
}

// A key or a model that could not be computed during the annealing stages ends them at their
// best point. A final stage still runs from there, afresh, and its ending is the fit's: the fit
// converges and says nothing of the spent stop. Without a final stage the fit ends at that best
// point, evaluated once more, saying what stopped it.
TEST_F(Optimizers, AnnealingStoppedInItsStagesEndsAsItsFinalStageEnds) {
  ChooseMethod(true, false);
  auto& hb = plat::headless::defaultBackend();
  const int stopAt = 30;  // within the first temperature's run
  struct Case {
    const char* what;
    void (*stop)();
    bool finalStage;
    const char* ending;  // "": converged
  } cases[] = {
      {"run to its end", nullptr, true, ""},
      {"a key, final stage", PressKeyDuringEvaluation, true, ""},
      {"a model failure, final stage",
       [] {
         RaiseSolverFailure("the solver gave up");
         BKBINTERRUPT = true;
       },
       true, ""},
      {"a key, no final stage", PressKeyDuringEvaluation, false,
       "STOPPED by a key at the best point so far: not converged"},
      {"a model failure, no final stage",
       [] {
         RaiseSolverFailure("the solver gave up");
         BKBINTERRUPT = true;
       },
       false, "stopped: the model could not be computed at p1 = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bSAFinalML = false;
    bSAFinalSimplex = c.finalStage;
    hb.clear();
    hb.setAutoAcknowledge(true);
    FunctionProblem bowl;
    bowl.par = {0, 2.0f, -1.0f, 3.0f};
    bowl.f = Bowl;
    bowl.onEvaluate = [&](int n) {
      if (n == stopAt && c.stop) c.stop();
    };
    ASSERT_TRUE(OptimizeProblem(bowl, nullptr).fitted);
    const std::string text = LastFitEnding().Text();
    if (c.finalStage) {
      EXPECT_EQ(text, "");
      for (int i = 1; i <= 3; i++) EXPECT_NEAR(bowl.par[i], 0.5 * i, 0.05) << i;
      if (c.stop) EXPECT_GT(bowl.evaluations, stopAt + 1) << "the final stage ran";
      continue;
    }
    EXPECT_EQ(bowl.evaluations, stopAt + 1) << "no evaluation after the stop but the best point's";
    EXPECT_EQ(text.rfind(c.ending, 0), 0u) << text;
    EXPECT_EQ(text.size() - text.rfind(": not converged"), std::string(": not converged").size()) << text;
    EXPECT_FLOAT_EQ(bowl.evaluated.back(), *std::min_element(bowl.evaluated.begin(), bowl.evaluated.begin() + stopAt - 1));
  }
  hb.setAutoAcknowledge(false);
}

// Without a final stage, annealing whose run at the last temperature spent its evaluations
// before meeting its tolerance has not converged where the test of its best point fails, and
// its box says so; with evaluations enough, the same fit converges.
TEST_F(Optimizers, AnnealingWithoutAFinalStageSaysWhenItsLastRunEndedAtItsLimit) {
  ChooseMethod(true, false);
  bSAFinalML = bSAFinalSimplex = false;
  nSANumberOfTemps = 2;
  auto& hb = plat::headless::defaultBackend();
  for (const int budget : {10, 500}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    nSAItMax = budget;
    hb.clear();
    hb.setAutoAcknowledge(true);
    FunctionProblem bowl;
    bowl.par = {0, 2.0f, -1.0f, 3.0f};
    bowl.f = Bowl;
    ASSERT_TRUE(OptimizeProblem(bowl, nullptr).fitted);
    int boxes = 0;
    for (const auto& e : hb.transcript()) boxes += e.kind == "messagebox";
    if (budget == 500) {
      EXPECT_EQ(LastFitEnding().Text(), "");
      EXPECT_EQ(boxes, 0);
      for (int i = 1; i <= 3; i++) EXPECT_NEAR(bowl.par[i], 0.5 * i, 0.05) << i;
      continue;
    }
    // The best point is tested as at any cap (a bowl gives Marquardt-Levenberg nothing to fit):
    // the cap stands, counting the evaluations annealing made.
    const std::string said = LastFitEnding().Text();
    int made = 0;
    EXPECT_EQ(std::sscanf(said.c_str(), "stopped after %d evaluations", &made), 1) << said;
    EXPECT_GE(made, 2 * budget);  // both temperatures spent theirs
    EXPECT_LE(made, bowl.evaluations);
    EXPECT_EQ(said.substr(said.find(" evaluations")),
              " evaluations, at its limit of 10 at the last temperature: not converged");
    ASSERT_EQ(boxes, 1);
    EXPECT_EQ(hb.transcript().back().text, "Simulated annealing " + said);
  }
  hb.setAutoAcknowledge(false);
}

TEST_F(Optimizers, MarquardtLevenbergCovarianceIsTheInverseOfTheWeightedNormalMatrix) {
  LineData line;
  LeastSquaresProblem p;
  line.Install(p, static_cast<float>(line.a), static_cast<float>(line.b));
  ScopedFitProblem installed(p);
  ASSERT_TRUE(AllocateMLSpace(2));
  double a[] = {0, 1, 1};
  int pia[] = {0, 1, 1};
  pMLUnits[1] = p.par[1];
  pMLUnits[2] = p.par[2];
  mllambda = -1;
  mlmin(nullptr, a, pia, 2, &mlsosq, &mllambda);
  mllambda = 0;
  mlmin(nullptr, a, pia, 2, &mlsosq, &mllambda);
  // Forward differences of single-precision fits over a relative step of 1e-4 carry about
  // three digits, so the matrix agrees to better than 1 %.
  EXPECT_NEAR(ppcovar[1][1], line.caa, 1e-2 * line.caa);
  EXPECT_NEAR(ppcovar[2][2], line.cbb, 1e-2 * line.cbb);
  EXPECT_NEAR(ppcovar[1][2], line.cab, 1e-2 * std::fabs(line.cab));
  // The scaled covariance is the same matrix in units of the parameters.
  double scaled = line.cab / (static_cast<float>(line.a) * static_cast<float>(line.b));
  EXPECT_NEAR(ppcovarnormmat[1][2], scaled, 1e-2 * std::fabs(scaled));
  CleanupMLSpace(2);
}

TEST(MarquardtLevenberg, DerivativeStepsAreRelativeOrFromZero) {
  struct Case {
    double x, factor, shifted;
  } cases[] = {{0, 10, 0.001}, {0, 50, 0.005}, {0, 100, 0.01}, {0, 5, 0.0005},
               {4.0, 10, 4.0004}, {-8, 50, -8.004}, {50, 100, 50.05}};
  for (const Case& c : cases)
    EXPECT_NEAR(MLPerturbedValue(c.x, c.factor), c.shifted, 1e-12) << c.x << " F=" << c.factor;
}

TEST_F(Optimizers, MarquardtLevenbergClipsTrialStepsToTenfold) {
  // One parameter, y = q·x through points that want q = -30 (and then 25) from q = 1: the
  // first trial must be clipped to ten times the current magnitude with its sign.
  for (double target : {-30.0, 25.0}) {
    LeastSquaresProblem p;
    p.x = {1, 2, 3};
    p.y = {target, 2 * target, 3 * target};
    p.sigma = {1, 1, 1};
    p.par = {0, 1.0f};
    std::vector<float> tried;
    p.model = [&](double xi, const std::vector<float>& q) {
      if (xi == 1) tried.push_back(q[1]);
      return q[1] * xi;
    };
    ScopedFitProblem installed(p);
    ASSERT_TRUE(AllocateMLSpace(1));
    double a[] = {0, 1};
    int pia[] = {0, 1};
    pMLUnits[1] = 1.0f;
    mllambda = -1;  // the first call builds the normal equations and tries a first step
    mlmin(nullptr, a, pia, 1, &mlsosq, &mllambda);
    // Evaluations: the start 1, its derivative point 1.0001, then the trial.
    ASSERT_GE(tried.size(), 3u);
    EXPECT_FLOAT_EQ(tried[2], target < 0 ? -10.0f : 10.0f);
    CleanupMLSpace(1);
  }
}

// Marquardt-Levenberg on a parameter that must stay positive (q > 0, as a molar mass). y = x/q
// from q = 1, started at 3: the Gauss-Newton step goes to q = -3, and is shortened instead; no
// evaluation leaves the domain and the fit reaches q = 1. y = q·x of data from q = -2 has its
// minimum outside: the fit ends at the limit and says so, in a box and in the note of the
// last fit, with no value below 0; the box comes after the result was shown.
TEST_F(Optimizers, MarquardtLevenbergStepsStayInsideTheDomainAndAnEndAtTheLimitIsNamed) {
  ChooseMethod(false, true);
  struct Positive : LeastSquaresProblem {
    std::vector<EntryDomain> Domains() override { return {{0, 0, ""}, {0, HUGE_VAL, "q"}}; }
    // The boxes shown when the result was: -1 while it was not shown.
    void ShowResult(ZEZIWindow*) override {
      boxesWhenShown = 0;
      for (const auto& e : plat::headless::defaultBackend().transcript()) boxesWhenShown += e.kind == "messagebox";
    }
    int boxesWhenShown = -1;
  };
  struct Case {
    std::function<double(double, float)> model;
    float start;
    double truth;  // NaN: the minimum lies outside the domain
  };
  const Case cases[] = {{[](double x, float q) { return x / q; }, 3.0f, 1.0},
                        {[](double x, float q) { return q * x; }, 1.0f, -2.0}};
  auto& hb = plat::headless::defaultBackend();
  for (const Case& c : cases) {
    Positive p;
    p.x = {1, 2, 3, 4};
    p.sigma = {0.01, 0.01, 0.01, 0.01};
    const bool inside = c.truth > 0;
    for (double x : p.x) p.y.push_back(inside ? c.model(x, static_cast<float>(c.truth)) : c.truth * x);
    p.par = {0, c.start};
    float lowest = c.start;
    p.model = [&](double xi, const std::vector<float>& q) {
      lowest = std::min(lowest, q[1]);
      return c.model(xi, q[1]);
    };
    hb.clear();
    if (!inside) hb.expectMessageBox("stopped at the limit 0 of q", plat::IDOK);
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    EXPECT_EQ(hb.pendingAnswers(), 0u) << c.start;
    EXPECT_GT(lowest, 0.0f) << c.start;
    if (inside) {
      EXPECT_NEAR(p.par[1], c.truth, 1e-5) << c.start;
      EXPECT_EQ(LastFitEnding().Text(), "");
    } else {
      EXPECT_EQ(p.boxesWhenShown, 0);
      EXPECT_LT(p.par[1], 1e-3f);
      EXPECT_NE(LastFitEnding().Text().find("stopped at the limit 0 of q, the data favouring a value beyond it by "), std::string::npos) << LastFitEnding().Text();
      EXPECT_NE(LastFitEnding().Text().find("not converged"), std::string::npos);
    }
  }
}

// An objective that grows under the fit (here with every evaluation, as a model whose
// evaluation changes would) while the fitted points improve: the fit ends above the reduced
// chi-square of its start, and says so instead of presenting the end as a fit.
TEST_F(Optimizers, MarquardtLevenbergEndingAboveItsStartChiSquareSaysSo) {
  ChooseMethod(false, true);
  LineData line;
  LeastSquaresProblem p;
  line.Install(p, static_cast<float>(line.a) + 0.1f, static_cast<float>(line.b));
  const auto honest = p.f;
  p.f = [&](const std::vector<float>& b) { return honest(b) * (1.0f + 0.2f * p.evaluations); };
  auto& hb = plat::headless::defaultBackend();
  hb.clear();
  hb.expectMessageBox("above the", plat::IDOK);
  ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_NEAR(p.par[1], line.a, 1e-3);  // the fitted points did improve
  EXPECT_NE(LastFitEnding().Text().find("ended with reduced chi-square"), std::string::npos) << LastFitEnding().Text();
}

// Two decays of close rates measured on many points: a long, narrow valley whose standard
// errors are far below the 1 % of the relative fit tolerance. From starts 20 % off, the
// restarted simplex at the default FITTOL ends within half a standard error of the
// least-squares optimum (found by Marquardt-Levenberg in double), in every repeat.
TEST_F(Optimizers, RestartedSimplexEndsWithinHalfAStandardErrorOfTheOptimum) {
  LeastSquaresProblem p;
  const int n = 20000;
  std::mt19937 gen(3);
  std::normal_distribution<double> noise(0.0, 0.002);
  p.model = [](double x, const std::vector<float>& b) {
    return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-(b[2] + b[4]) * x);  // no swap of the two
  };
  const std::vector<float> truth{0, 0.5f, 0.6f, 1.0f, 0.4f};
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i / n;
    p.x.push_back(x);
    p.y.push_back(p.model(x, truth) + noise(gen));
    p.sigma.push_back(0.002);
  }
  ChooseMethod(false, true);
  p.par = truth;
  ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
  const std::vector<float> opt = p.par;
  // Standard errors from the curvature at the optimum: (JᵀWJ)⁻¹ by central differences.
  const int m = 4;
  double** a = dmatrix(1, m, 1, m);
  std::vector<std::vector<double>> jac(m + 1, std::vector<double>(n));
  for (int j = 1; j <= m; ++j) {
    std::vector<float> up = opt, down = opt;
    const double h = 1e-3 * opt[j];
    up[j] += static_cast<float>(h);
    down[j] -= static_cast<float>(h);
    const double step = static_cast<double>(up[j]) - down[j];
    for (int i = 0; i < n; ++i) jac[j][i] = (p.model(p.x[i], up) - p.model(p.x[i], down)) / step / 0.002;
  }
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) {
      double s = 0;
      for (int i = 0; i < n; ++i) s += jac[j][i] * jac[k][i];
      a[j][k] = s;
    }
  std::vector<int> indx(m + 1);
  double d = 0;
  ludcmp(a, m, indx.data(), &d);
  std::vector<double> se(m + 1);
  for (int j = 1; j <= m; ++j) {
    std::vector<double> col(m + 1, 0.0);
    col[j] = 1;
    lubksb(a, m, indx.data(), col.data());
    se[j] = std::sqrt(col[j]);
  }
  free_dmatrix(a, 1, m, 1, m);
  for (int j = 1; j <= m; ++j) ASSERT_LT(se[j], 0.02 * opt[j]) << j;  // errors of the order of FITTOL

  ChooseMethod(false, false);
  FITTOL = 0.01f;
  std::mt19937 starts(7);
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    for (int j = 1; j <= m; ++j) p.par[j] = truth[j] * (starts() % 2 ? 1.2f : 0.8f);
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    for (int j = 1; j <= m; ++j) EXPECT_LT(std::fabs(p.par[j] - opt[j]), 0.5 * se[j]) << j;
  }
}

// A polynomial of the fourth degree on [1, 2]: its coefficients correlate up to 0.9999, a
// valley so long and narrow that a simplex of random orientation creeps along it and settles
// far from its lowest point. From starts 20 % off, the restarted simplex ends within half a
// standard error of the closed-form least-squares solution, in a few hundred evaluations.
TEST_F(Optimizers, RestartedSimplexCrossesACorrelatedValleyToTheOptimum) {
  LeastSquaresProblem p;
  const int n = 2000, m = 5;
  const double sigma = 0.01;
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, sigma);
  p.model = [](double x, const std::vector<float>& b) {
    return b[1] + x * (b[2] + x * (b[3] + x * (b[4] + x * b[5])));
  };
  const std::vector<float> truth{0, 1.0f, -0.5f, 0.3f, 0.2f, -0.1f};
  for (int i = 0; i < n; ++i) {
    const double x = 1.0 + static_cast<double>(i) / (n - 1);
    p.x.push_back(x);
    p.y.push_back(p.model(x, truth) + noise(gen));
    p.sigma.push_back(sigma);
  }
  // The solution and its errors from the normal equations, in double.
  double** a = dmatrix(1, m, 1, m);
  std::vector<double> rhs(m + 1, 0.0), opt(m + 1), se(m + 1);
  for (int j = 1; j <= m; ++j)
    for (int k = 1; k <= m; ++k) a[j][k] = 0;
  for (int i = 0; i < n; ++i) {
    double pj = 1;
    for (int j = 1; j <= m; ++j, pj *= p.x[i]) {
      double pk = 1;
      for (int k = 1; k <= m; ++k, pk *= p.x[i]) a[j][k] += pj * pk;
      rhs[j] += pj * p.y[i];
    }
  }
  std::vector<int> indx(m + 1);
  double d = 0;
  ludcmp(a, m, indx.data(), &d);
  opt = rhs;
  lubksb(a, m, indx.data(), opt.data());
  for (int j = 1; j <= m; ++j) {
    std::vector<double> col(m + 1, 0.0);
    col[j] = 1;
    lubksb(a, m, indx.data(), col.data());
    se[j] = sigma * std::sqrt(col[j]);
  }
  free_dmatrix(a, 1, m, 1, m);

  ChooseMethod(false, false);
  FITTOL = 0.001f;
  std::mt19937 starts(11);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    p.par = truth;
    for (int j = 1; j <= m; ++j) p.par[j] *= starts() % 2 ? 1.2f : 0.8f;
    p.evaluations = 0;
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    for (int j = 1; j <= m; ++j) EXPECT_LT(std::fabs(p.par[j] - opt[j]), 0.5 * se[j]) << j;
    EXPECT_LT(p.evaluations, 500);
  }
}

namespace {

unsigned gFreeSeed = 1;
unsigned FreeSeed() { return gFreeSeed; }

}  // namespace

// Directions the data do not determine: an entry the model does not use, and a rate in its
// instantaneous range (y = a·(1 − exp(−10^L·x)) on data that rose before the first point).
// The fit ends within a few hundred evaluations in every seed, the undetermined entry does not
// walk off, the determined ones reach the closed-form optimum, and the ending names the
// undetermined entry. (A start on that plateau for data that rise with a rate of 1, where a
// constant misses them, goes on to the optimum: test_plateauprobe.cpp.)
TEST_F(Optimizers, RestartedSimplexEndsOnUndeterminedDirectionsAndNamesThem) {
  ChooseMethod(false, false);
  FITTOL = 0.001f;
  struct Case {
    const char* name;
    std::function<double(double, const std::vector<float>&)> model;
    std::function<double(double)> truth;
    std::vector<float> start;
    int free;         // the undetermined entry
    double freeMax;   // where it must stay below
    bool converged;   // whether the end is a fit of the data
  };
  const Case cases[] = {
      {"unused entry", [](double x, const std::vector<float>& b) { return b[1] + b[2] * x; },
       [](double x) { return 1.0 + 0.5 * x; }, {0, 0.8f, 0.6f, 3.0f}, 3, 30.0, true},
      {"instantaneous rate", [](double x, const std::vector<float>& b) { return b[1] * (1 - std::exp(-std::pow(10.0, b[2]) * x)); },
       [](double) { return 1.0; }, {0, 0.9f, 0.5f}, 2, 5.0, true},
  };
  for (const Case& c : cases) {
    LeastSquaresProblem p;
    std::mt19937 gen(17);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int i = 0; i < 200; ++i) {
      const double x = 1.0 + 9.0 * i / 199;
      p.x.push_back(x);
      p.y.push_back(c.truth(x) + noise(gen));
      p.sigma.push_back(0.01);
    }
    p.model = c.model;
    // The determined entries' optimum, from the straight line's normal equations (the rate's
    // plateau fits a constant: the mean).
    double mean = 0, slope = 0, icpt = 0;
    {
      double s = 0, sx = 0, sxx = 0, sy = 0, sxy = 0;
      for (size_t i = 0; i < p.x.size(); ++i)
        s += 1, sx += p.x[i], sxx += p.x[i] * p.x[i], sy += p.y[i], sxy += p.x[i] * p.y[i];
      mean = sy / s;
      slope = (s * sxy - sx * sy) / (s * sxx - sx * sx);
      icpt = (sy - slope * sx) / s;
    }
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      gFreeSeed = seed;
      SetSeedSource(FreeSeed);
      ResetRandomGenerators();
      p.par = c.start;
      p.evaluations = 0;
      // The systematic plateau is said in a box; a note alone opens none.
      auto& hb = plat::headless::defaultBackend();
      hb.clear();
      if (!c.converged) hb.expectMessageBox("Simplex left undetermined by the data: p2", plat::IDOK);
      ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
      EXPECT_EQ(hb.pendingAnswers(), 0u);
      EXPECT_LT(p.evaluations, 1500);
      EXPECT_LT(std::fabs(p.par[c.free]), c.freeMax);
      if (c.free == 3) {
        EXPECT_NEAR(p.par[1], icpt, 0.002);  // its standard error is 0.0016
        EXPECT_NEAR(p.par[2], slope, 0.0003);
      } else if (c.converged) {
        EXPECT_NEAR(p.par[1], mean, 0.0004);  // 0.01/√200 = 0.0007
      }
      const std::string ending = LastFitEnding().Text();
      EXPECT_NE(ending.find("left undetermined by the data: p" + std::to_string(c.free)), std::string::npos) << ending;
      EXPECT_EQ(ending.find("not converged") != std::string::npos, !c.converged) << ending;
    }
  }
}

// The restarted simplex on y = a + q·x with q kept at 0 or above (a D: a value below 0 is
// written back as 0). Data from q = -2 push q far beyond the bound: the fit ends "stopped at
// the limit 0 of q: not converged". Data from a q below 0 by a fraction of its standard error
// push it beyond by less than their noise explains: the fit converged on the bound, with the
// bound's note.
TEST_F(Optimizers, RestartedSimplexOnABoundNoAnswerSitsOnConvergesOnlyWhereTheDataBarelyPushBeyond) {
  ChooseMethod(false, false);
  FITTOL = 0.001f;
  struct Floored : LeastSquaresProblem {
    std::vector<EntryDomain> Domains() override { return {{0, 0, ""}, {-HUGE_VAL, HUGE_VAL, "a"}, {0, HUGE_VAL, "q"}}; }
    float Evaluate(float* v, ZEZIWindow* w) override {
      v[2] = std::max(v[2], 0.0f);
      return LeastSquaresProblem::Evaluate(v, w);
    }
  };
  auto& hb = plat::headless::defaultBackend();
  for (double truth : {-2.0, -0.011}) {
    SCOPED_TRACE(truth);
    Floored p;
    for (int i = 0; i < 40; ++i) {
      p.x.push_back(i / 40.0);
      p.y.push_back(1.0 + truth * p.x.back() + (i % 2 ? 0.01 : -0.01));
    }
    p.sigma.assign(p.x.size(), 0.01);
    p.model = [](double xi, const std::vector<float>& b) { return b[1] + b[2] * xi; };
    p.par = {0, 1.2f, 0.5f};
    hb.clear();
    hb.setAutoAcknowledge(true);
    ASSERT_TRUE(OptimizeProblem(p, nullptr).fitted);
    const FitEnding& ending = LastFitEnding();
    EXPECT_EQ(p.par[2], 0.0f);
    if (truth < -1.0) {
      EXPECT_EQ(ending.kind, FitEndKind::Limit) << ending.Text();
      EXPECT_EQ(ending.Text().rfind("stopped at the limit 0 of q", 0), 0u) << ending.Text();
    } else {
      EXPECT_EQ(ending.kind, FitEndKind::ConvergedOnBound) << ending.Text();
      EXPECT_EQ(ending.Text(), "q at its limit 0 (the data favour a value beyond it)");
    }
  }
}

// The restarts' caps end a fit short of its optimum within 100 evaluations per vertex and say
// so, in a box, where a well-posed fit of the same size converges without a word. Passes that
// settle while the model of the fits puts the optimum far away (an objective whose minimum is not
// the least-squares one of the fitted points it reports) end when the fit stops improving; an
// objective that falls without end runs into the evaluation cap.
TEST_F(Optimizers, RestartedSimplexCapEndingsSayNotConverged) {
  ChooseMethod(false, false);
  FITTOL = 0.001f;
  struct Shifted : LeastSquaresProblem {
    double shift = 0.01;
    void PointWeights(MLPointWeight* w) override {
      LeastSquaresProblem::PointWeights(w);
      for (size_t i = 0; i < x.size(); i++) w[i].data -= shift;
    }
  } shifted;
  for (int i = 0; i < 500; ++i) {
    shifted.x.push_back(i / 50.0);
    shifted.y.push_back(1.0 + 0.5 * shifted.x.back() + (i % 2 ? 0.001 : -0.001));
  }
  shifted.model = [](double x, const std::vector<float>& b) { return b[1] + b[2] * x; };
  auto& hb = plat::headless::defaultBackend();
  // Reporting the points it fits, the same line converges without a word.
  shifted.shift = 0.0;
  shifted.sigma.assign(shifted.x.size(), 0.001);
  shifted.par = {0, 1.1f, 0.45f};
  hb.clear();
  ASSERT_TRUE(OptimizeProblem(shifted, nullptr).fitted);
  EXPECT_EQ(LastFitEnding().Text(), "");
  EXPECT_NEAR(shifted.par[1], 1.0, 1e-3);
  EXPECT_LT(shifted.evaluations, 100);
  // Weighted by the scatter of the points, the distance in standard errors is said; weighted by
  // a noise 3 times too small (reduced chi-square about 9), standard errors mean nothing and it
  // is left out.
  shifted.shift = 0.01;
  for (double sigma : {0.001, 0.001 / 3}) {
    shifted.sigma.assign(shifted.x.size(), sigma);
    shifted.par = {0, 1.1f, 0.45f};
    shifted.evaluations = 0;
    hb.clear();
    hb.expectMessageBox("Simplex stopped after ", plat::IDOK);
    ASSERT_TRUE(OptimizeProblem(shifted, nullptr).fitted);
    EXPECT_EQ(hb.pendingAnswers(), 0u);
    EXPECT_NEAR(shifted.par[1], 1.0, 1e-3);  // the objective's own minimum
    // The cap, and the Marquardt-Levenberg polish that tests the best point there (20 evaluations
    // per parameter and one, and the two of the points compared).
    EXPECT_LE(shifted.evaluations, 300 + 10 + 60 + 2);
    const std::string t = LastFitEnding().Text();
    EXPECT_EQ(t.rfind("stopped after ", 0), 0u) << t;
    EXPECT_NE(t.find(" evaluations, the last "), std::string::npos) << t;
    EXPECT_NE(t.find(" without improving the fit"), std::string::npos) << t;
    EXPECT_EQ(t.find("standard errors away") != std::string::npos, sigma == 0.001) << t;
    EXPECT_EQ(t.substr(t.size() - 15), ": not converged") << t;
  }

  hb.clear();
  hb.expectMessageBox("Simplex stopped after ", plat::IDOK);
  FunctionProblem endless;
  endless.par = {0, 1.0f, 2.0f};
  // Falls by a tenth every few evaluations, so it never stops improving.
  endless.f = [&](const std::vector<float>&) { return static_cast<float>(-std::exp(endless.evaluations / 50.0)); };
  ASSERT_TRUE(OptimizeProblem(endless, nullptr).fitted);
  EXPECT_EQ(hb.pendingAnswers(), 0u);
  EXPECT_LE(endless.evaluations, 300 + 10 + 60 + 2);
  const std::string t = LastFitEnding().Text();
  EXPECT_EQ(t.rfind("stopped after ", 0), 0u) << t;
  EXPECT_NE(t.find(" evaluations, at its limit of 300"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 15), ": not converged") << t;
}
