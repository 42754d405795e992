// A key stops a Global Fit at the best point it evaluated, with either optimizer, and the
// result text says that the fit stopped there without converging; while a fit runs, its result
// text shows the evaluations made and the least reduced chi-square among them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "experiments/xpresulttext.h"
#include "fitting/fitproblem.h"
#include "platform/headless/headless.h"
#include "velocityfit_fixture.h"

namespace {

class FitStopTest : public VelocityFitTest {
 protected:
  // Starts the next fit from the fixture's start, with a fresh trajectory and window.
  void Restart(bool ml) {
    bMarquardLevenbergMin = ml;
    pfSed[1] = 1.2f * s;
    pfDiffCoeff[1] = 0.8f * D;
    for (const auto& f : std::filesystem::directory_iterator(TEMPPATH))
      if (f.path().filename().string().rfind("FitTrajectory_", 0) == 0)
        std::filesystem::remove(f.path());
    bSaveFitTrajectory = true;
    plat::headless::defaultBackend().window().UpdateNow();
  }

  // The optimizer's line as the window showed it during the fit: evaluations and best
  // chi-square of every drawing of it.
  static std::vector<std::pair<int, double>> ProgressShown() {
    std::vector<std::pair<int, double>> shown;
    for (const auto& item : plat::headless::defaultBackend().window().Transient())
      for (const auto* t : item.drawing.all<plat::gdi::op::TextOut>()) {
        int n = 0;
        double best = 0;
        const size_t at = t->text.find("best red chisq = ");
        if (at != std::string::npos && std::sscanf(t->text.c_str(), "sim #%d", &n) == 1 &&
            std::sscanf(t->text.c_str() + at, "best red chisq = %le", &best) == 1)
          shown.emplace_back(n, best);
      }
    return shown;
  }
};

// A bowl whose evaluation, like solvers stopped part way by a key, returns a value that
// belongs to no point (0, below every real value) when the key comes during it.
class InterruptedBowl : public FitProblem {
 public:
  float x[3] = {0, 3.0f, -2.0f};
  std::vector<float> values;  // of every completed evaluation, in order
  int Count() override { return 2; }
  void Pack(int n, float* v) override {
    for (int i = 1; i <= n; ++i) v[i] = x[i];
  }
  void Unpack(float* v) override { x[1] = v[1], x[2] = v[2]; }
  void Randomize(int npoints, float** pp) override {
    for (int i = 2; i <= npoints; ++i)
      for (int j = 1; j <= 2; ++j) pp[i][j] = pp[1][j] + (i - 1 == j ? 0.5f : 0.0f);
  }
  float Evaluate(float* v, ZEZIWindow*) override {
    Unpack(v);
    if (WinKbHit()) {
      BKBINTERRUPT = true;
      return 0.0f;
    }
    values.push_back(1.0f + (x[1] - 1) * (x[1] - 1) + (x[2] - 0.5f) * (x[2] - 0.5f));
    return values.back();
  }
};

// The value of an evaluation the key cut short must not become the fit's best: the fit ends at
// the best point it evaluated in full, which its last evaluation (the finish) confirms.
TEST(FitStop, TheInterruptedEvaluationIsNotTakenForTheBest) {
  bMarquardLevenbergMin = bSimAnnealMin = false;
  for (const int poll : {2, 5, 9}) {
    SCOPED_TRACE("key at evaluation " + std::to_string(poll));
    InterruptedBowl bowl;
    plat::headless::defaultBackend().injectKeyAtPoll(poll, ' ');
    OptimizeProblem(bowl, nullptr);
    EXPECT_TRUE(LastFitInterrupted());
    ASSERT_GE(bowl.values.size(), 2u);
    const float least = *std::min_element(bowl.values.begin(), bowl.values.end() - 1);
    EXPECT_EQ(bowl.values.back(), least);
  }
}

// A bowl whose solver gives up at evaluation `failAt` (as a worker does: it raises the
// failure with its message and the interrupt that stops the other workers).
class FailingBowl : public InterruptedBowl {
 public:
  int failAt = 0, count = 0;
  float Evaluate(float* v, ZEZIWindow* w) override {
    if (++count == failAt) {
      Unpack(v);
      if (!RaiseSolverFailure("the solver gave up")) ErrorMessage("the solver gave up", 0);
      BKBINTERRUPT = true;
      return 0.0f;
    }
    return InterruptedBowl::Evaluate(v, w);
  }
};

// A solver that gives up is no key: with either optimizer the fit ends at the best point it
// evaluated in full and says, once, at which point the model could not be computed and why.
TEST(FitStop, ASolverFailureEndsTheFitAtItsBestPointSayingWhereAndWhy) {
  auto& hb = plat::headless::defaultBackend();
  for (const bool ml : {false, true})
    for (const int at : {1, 3}) {
      SCOPED_TRACE(std::string(ml ? "Marquardt-Levenberg" : "simplex") + ", failure at evaluation " +
                   std::to_string(at));
      bMarquardLevenbergMin = ml;
      bSimAnnealMin = false;
      hb.clear();
      hb.setAutoAcknowledge(true);
      FailingBowl bowl;
      bowl.failAt = at;
      OptimizeProblem(bowl, nullptr);
      EXPECT_FALSE(LastFitInterrupted());
      const std::string& why = LastFitEnding().Text();
      EXPECT_EQ(why.rfind("stopped: the model could not be computed at p1 = ", 0), 0u) << why;
      EXPECT_NE(why.find(", p2 = "), std::string::npos) << why;
      EXPECT_NE(why.find(" (the solver gave up): not converged"), std::string::npos) << why;
      int boxes = 0;
      for (const auto& e : hb.transcript())
        if (e.kind == "messagebox" && e.text.find("gave up") != std::string::npos) ++boxes;
      EXPECT_EQ(boxes, 1);
      if (at > 1) {
        ASSERT_GE(bowl.values.size(), 2u);
        const float least = *std::min_element(bowl.values.begin(), bowl.values.end() - 1);
        EXPECT_EQ(bowl.values.back(), least) << "the fit ends at the best point it evaluated";
      }
    }
  bMarquardLevenbergMin = false;
  hb.setAutoAcknowledge(false);
}

// The same through the whole program: the key lands inside an evaluation of the Lamm solver.
TEST_F(FitStopTest, AKeyStopsEitherOptimizerAtItsBestPointAndTheResultTextSaysSo) {
  auto x = MakeExperiment();
  for (const bool ml : {false, true}) {
    for (const int poll : {60, 150, 300}) {
      SCOPED_TRACE(std::string(ml ? "Marquardt-Levenberg" : "simplex") + ", key at poll " +
                   std::to_string(poll));
      Restart(ml);
      plat::headless::defaultBackend().injectKeyAtPoll(poll, ' ');
      W().CmFitStart();
      EXPECT_TRUE(LastFitInterrupted());
      x->MakeDisplayStringsGlobal();
      EXPECT_NE(
          XpResult.line[kNitLine].find("STOPPED by a key at the best point so far: not converged"),
          std::string::npos)
          << XpResult.line[kNitLine];
      const std::vector<double> chi = TrajectoryChiSquares();
      ASSERT_GT(chi.size(), 3u);
      std::vector<double> real;
      for (double c : chi)
        if (c < OBJECTIVE_STOPPED) real.push_back(c);
      const double best = *std::min_element(real.begin(), real.end());
      float v[3];
      ASSERT_EQ(ProductionFitProblem().Count(), 2);
      ProductionFitProblem().Pack(2, v);
      EXPECT_NEAR(ProductionFitProblem().Evaluate(v, &W()), best, 1e-4 * best);
    }
  }
  // A Global Run afterwards shows no optimizer line, and a fit to its end no stop.
  W().CmSimulate();
  x->MakeDisplayStringsGlobal();
  EXPECT_EQ(XpResult.line[kNitLine], "");
}

TEST_F(FitStopTest, TheRunningFitShowsItsEvaluationsAndBestChiSquare) {
  auto x = MakeExperiment();
  for (const bool ml : {false, true}) {
    SCOPED_TRACE(ml ? "Marquardt-Levenberg" : "simplex");
    Restart(ml);
    W().CmFitStart();
    const std::vector<double> chi = TrajectoryChiSquares();
    const auto shown = ProgressShown();
    ASSERT_FALSE(shown.empty());
    for (const auto& [n, best] : shown) {
      ASSERT_GE(n, 1);
      ASSERT_LE(static_cast<size_t>(n), chi.size());
      const double least = *std::min_element(chi.begin(), chi.begin() + n);
      EXPECT_NEAR(best, least, 1e-6 * least) << "after " << n << " evaluations";
    }
    // The simplex shows every iteration; Marquardt-Levenberg between its steps as well.
    EXPECT_GE(shown.size(), ml ? 1u : 5u);
    x->MakeDisplayStringsGlobal();  // the fit has ended: its line says no more
    EXPECT_EQ(XpResult.line[kNitLine].find("chisq"), std::string::npos) << XpResult.line[kNitLine];
    EXPECT_EQ(XpResult.line[kNitLine].find("STOPPED"), std::string::npos)
        << XpResult.line[kNitLine];
  }
}

}  // namespace
