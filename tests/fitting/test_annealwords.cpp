// What annealing says of itself: a run at one temperature spends its budget and goes beyond it
// by its last move alone, the box of a fit that did not converge is captioned so and names the stage annealing
// ended in, and the result text's counters show the step and temperature in force, through the
// whole program on the example.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fields/examplesweep.h"
#include "fitfixture.h"
#include "fitting/services.h"
#include "kit/nrutil.h"
#include "platform/headless/headless.h"
#include "platform/script/script.h"

namespace {

plat::headless::HeadlessBackend& Hb() { return plat::headless::defaultBackend(); }

float Bowl(const std::vector<float>& p) {
  float s = 0;
  for (size_t i = 1; i < p.size(); i++) s += (p[i] - 0.5f * i) * (p[i] - 0.5f * i);
  return 1.0f + s;
}

// One run at temperature 0.5 on a bowl of three parameters, with evaluations counted: at every
// budget the run spends it, going beyond it by no more than its last move (two evaluations, and
// three more where a failed contraction shrinks the simplex), and the budget left says how many
// it made; with budget enough it meets its tolerance with budget left.
TEST(AnnealingRun, SpendsItsBudgetAndGoesBeyondItByItsLastMoveAlone) {
  fittest::EngineState engine;
  fittest::FunctionProblem bowl;
  bowl.par = {0, 2.0f, -1.0f, 3.0f};
  bowl.f = Bowl;
  ScopedFitProblem installed(bowl);
  const int ndim = 3, mpts = 4;
  for (int budget = 0; budget <= 60; ++budget) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    float** p = matrix(1, mpts, 1, ndim);
    float y[mpts + 1], pb[ndim + 1];
    for (int i = 1; i <= mpts; i++)
      for (int j = 1; j <= ndim; j++) p[i][j] = bowl.par[j] + (i == j + 1 ? 1.0f : 0.0f);
    for (int i = 1; i <= mpts; i++) {
      std::vector<float> v(p[i], p[i] + ndim + 1);
      y[i] = Bowl(v);
    }
    float yb = y[1];
    RANINI = -3;
    ran1(&RANINI);
    int left = budget;
    const int before = bowl.evaluations;
    const bool met = SASimplexMin(0.5f, nullptr, p, y, ndim, pb, &yb, 1e-6f, SimplexSim, &left);
    const int made = bowl.evaluations - before;
    EXPECT_GE(made, budget);
    EXPECT_LE(made, budget + 2 + ndim);
    EXPECT_EQ(made, budget - left);
    EXPECT_FALSE(met);  // 1e-6 is not met within 60 evaluations at this temperature
    free_matrix(p, 1, mpts, 1, ndim);
  }
  float** p = matrix(1, mpts, 1, ndim);
  float y[mpts + 1], pb[ndim + 1];
  for (int i = 1; i <= mpts; i++)
    for (int j = 1; j <= ndim; j++) p[i][j] = bowl.par[j] + (i == j + 1 ? 1.0f : 0.0f);
  for (int i = 1; i <= mpts; i++) y[i] = Bowl(std::vector<float>(p[i], p[i] + ndim + 1));
  float yb = y[1];
  int left = 5000;
  EXPECT_TRUE(SASimplexMin(0.0f, nullptr, p, y, ndim, pb, &yb, 1e-4f, SimplexSim, &left));
  EXPECT_GT(left, 0);
  free_matrix(p, 1, mpts, 1, ndim);
}

// A fit that learnt nothing (a flat objective) ends not converged in a box captioned so, with a
// warning's icon; where a final stage is set the box names the stage annealing ended in, and a
// numerical failure during the temperature steps names those.
TEST(AnnealingBox, NamesTheStageThatEndedTheFit) {
  fittest::EngineState engine;
  struct Case {
    const char* what;
    bool finalML, finalSimplex;
    int failAt;  // 0: none
    const char* starts;
  } cases[] = {
      {"no final stage", false, false, 0, "Simulated annealing found the same chi-square at every point it evaluated"},
      {"final simplex stage", false, true, 0,
       "Simulated annealing, in its final simplex stage, found the same chi-square at every point it evaluated"},
      {"final Marquardt-Levenberg stage", true, false, 0,
       "Simulated annealing, in its final Marquardt-Levenberg stage, "},
      {"a failure during the temperatures", true, false, 9,
       "Simulated annealing, during its temperature steps, stopped on a numerical failure (Singular matrix"},
  };
  bSimAnnealMin = true;
  SATemperature = SAmaxTemp = 2.0f;
  nSANumberOfTemps = 2;
  nSAItMax = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bSAFinalML = c.finalML;
    bSAFinalSimplex = c.finalSimplex;
    fittest::FunctionProblem flat;
    flat.par = {0, 2.0f, -1.0f};
    flat.f = [](const std::vector<float>&) { return 1.0f; };
    flat.onEvaluate = [&](int n) {
      if (n == c.failAt) nrerror("Singular matrix in routine ludcmp");
    };
    Hb().clear();
    Hb().setAutoAcknowledge(true);
    OptimizeProblem(flat, nullptr);
    Hb().setAutoAcknowledge(false);
    int boxes = 0;
    for (const auto& e : Hb().transcript()) {
      // (nrerror says its routine's text in a box of its own first)
      if (e.kind != "messagebox" || e.text.find("not converged") == std::string::npos) continue;
      ++boxes;
      EXPECT_EQ(e.caption, "Fit: NOT CONVERGED");
      EXPECT_EQ(e.style & plat::MB_ICONMASK, static_cast<unsigned>(plat::MB_ICONEXCLAMATION));
      EXPECT_EQ(e.text.rfind(c.starts, 0), 0u) << e.text;
      EXPECT_EQ(e.text.substr(e.text.size() - 15), ": not converged") << e.text;
    }
    EXPECT_EQ(boxes, 1);
  }
  bSimAnnealMin = false;
  SATemperature = 1.0f;
}

class AnnealingWholeProgram : public ExampleSweepTest {
 protected:
  void TearDown() override {
    ExampleSweepTest::TearDown();
    bSimAnnealMin = false;
  }
  fittest::EngineState engine_;  // the annealing settings the prompts change
  struct Seen {
    std::string counters;  // the counters of the result text's first line
    std::string boxes;     // caption: text, one a line
  };
  // Global Fit of the example by annealing of three temperatures of `budget` evaluations, then
  // the final stage `final` (0 none, 1 Marquardt-Levenberg, 2 the simplex).
  Seen Fit(int budget, int final) {
    FreshWithExample();
    const std::string svg = dir_ + "fit.svg";
    const std::string script = "dialog 306\nautoack on\ninput 2 match \"starting 'temperature'\"\n"
                               "input 3 match \"# of temperature steps\"\ninput " +
                               std::to_string(budget) + " match \"# of iterations per temperature\"\ninput " +
                               std::to_string(final) + " match \"final ML\"\ncommand 958\ncommand 215\npicture \"" +
                               svg + "\"\ncommand 959\n";
    std::ostringstream out, err;
    EXPECT_EQ(plat::script::RunScript(script, "anneal", {dir_ + "example/twospecies.talvorn"}, out, err), 0)
        << err.str();
    Seen s;
    for (const auto& e : Hb().transcript())
      if (e.kind == "messagebox") s.boxes += e.caption + ": " + e.text + "\n";
    std::stringstream text;
    text << std::ifstream(svg).rdbuf();
    std::smatch m;
    const std::string all = text.str();
    if (std::regex_search(all, m, std::regex("sim #[0-9]+, [^<]*?(T=[0-9.]+|, step #[0-9]+)"))) s.counters = m.str();
    return s;
  }
};

// Without a final stage the last temperature (0) spends its 40 evaluations: the line shows that
// step, the evaluations made at it (its budget and its last move, at most two and four more;
// not those of the fit's end) and its temperature (once the starting temperature, "T=2.000"),
// and the box says "Global Fit: NOT CONVERGED" (once "Error"). With a final stage the line shows that stage's counters, and the fit converges
// without a box.
TEST_F(AnnealingWholeProgram, TheLineShowsTheStepInForceAndTheBoxSaysNotConverged) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  const Seen capped = Fit(40, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(capped.counters, m, std::regex("sim #([0-9]+), SA step #3, step#([0-9]+), T=0\\.000")))
      << capped.counters;
  EXPECT_GE(std::stoi(m[2].str()), 40) << capped.counters;
  EXPECT_LE(std::stoi(m[2].str()), 40 + 2 + 4) << capped.counters;
  // Stopped off the optimum, the box may go on to name the systematic residuals there.
  const std::string said = "Global Fit: NOT CONVERGED: Simulated annealing stopped after " + m[1].str() +
                           " evaluations, at its limit of 40 at the last temperature: not converged";
  EXPECT_EQ(capped.boxes.substr(0, said.size() + 1), said + "\n") << capped.boxes;
  EXPECT_EQ(capped.boxes.find("noise is correlated"), std::string::npos) << capped.boxes;
  const Seen ml = Fit(40, 1);
  EXPECT_TRUE(std::regex_match(ml.counters, std::regex("sim #[0-9]+, ML step #[0-9]+, step #0"))) << ml.counters;
  EXPECT_EQ(ml.boxes, "");
  const Seen simplex = Fit(40, 2);
  EXPECT_TRUE(std::regex_match(simplex.counters, std::regex("sim #[0-9]+, simplex #[0-9]+, step #0")))
      << simplex.counters;
  EXPECT_EQ(simplex.boxes, "");
}

}  // namespace
