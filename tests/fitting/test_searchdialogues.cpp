// The questions and reports of the confidence search and the one-dimensional projection, with
// scripted answers on a linear model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "fitting/confidence.h"
#include "fitting/errorsurface.h"
#include "fitting/fixedtask.h"
#include "fitting/paramvector.h"
#include "fitting/searchdialogues.h"
#include "linear_fixture.h"
#include "platform/headless/headless.h"

using namespace linfit;

namespace {

class ErrorAnalysisDialogues : public ErrorAnalysisFixture {
 protected:
  plat::headless::HeadlessBackend& ui = plat::headless::defaultBackend();
  void SetUp() override {
    ErrorAnalysisFixture::SetUp();
    ui.clear();
  }
  void TearDown() override {
    EXPECT_EQ(ui.pendingAnswers(), 0u);
    ui.clear();
    FreeErrorSurfaceStores();
    ErrorAnalysisFixture::TearDown();
  }
  std::string lastMessage() {
    auto events = ui.transcript();
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (e->kind == "messagebox") return e->text;
    return {};
  }
};

std::string F(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

}  // namespace

TEST_F(ErrorAnalysisDialogues, ConfidenceSearchReportsTheExactLimits) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  auto t = lm.leastSquares();
  auto C = lm.covariance();
  double half = std::sqrt(lm.ssr(lm.theta.data()) * C[2][2]);
  double step = half / 10;
  ui.expectInput("please enter P", "2");
  ui.expectInput("maximum value", F(t[2] + 3 * half));
  ui.expectInput("minimum value", F(t[2] - 3 * half));
  ui.expectInput("search step-size: (best-fit b=", F(step));
  ui.expectMessageBox("add Simplex before", plat::IDNO);
  ui.expectMessageBox("best-fit value of b is", plat::IDOK);
  std::string report = ConfidenceSearchDialogue(p, 0);
  EXPECT_EQ(report, lastMessage());
  float low = 0, up = 0;
  ASSERT_EQ(std::sscanf(report.substr(report.find("interval from")).c_str(), "interval from %f to %f", &low, &up), 2)
      << report;
  EXPECT_NEAR(up, t[2] + half, step / 10 + 1e-4);
  EXPECT_NEAR(low, t[2] - half, step / 10 + 1e-4);
  EXPECT_NE(report.find(" - 200.0% interval from "), std::string::npos);
  EXPECT_EQ(report.find("NEW BEST FIT"), std::string::npos);
}

TEST_F(ErrorAnalysisDialogues, ConfidenceSearchStepRulesAndCancel) {
  LinearModel lm = Polynomial(2);
  AnalysisProblem p = lm.problem();
  // A step of 0 is asked once more; 0 again cancels and frees the task.
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  ui.expectInput("please enter P", "2");
  ui.expectInput("maximum value", "3");
  ui.expectInput("minimum value", "1");
  ui.expectInput("search step-size", "0");
  ui.expectInput("search step-size", "0");
  EXPECT_EQ(ConfidenceSearchDialogue(p, 0), "");
  EXPECT_EQ(nConstrainedParameters, 0);
  // A range of 1 to 2 with step 0.00001 is reduced to 0.0001 with a message.
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  ui.expectInput("please enter P", "2");
  ui.expectInput("maximum value", "2");
  ui.expectInput("minimum value", "1");
  ui.expectInput("search step-size", "0.00001");
  ui.expectMessageBox("# of steps between min and max could exceed 10000 - reducing stepsize to 0.000100", plat::IDOK);
  ui.expectMessageBox("add Simplex before", plat::IDNO);
  ui.expectMessageBox("best-fit value of b is", plat::IDOK);
  EXPECT_NE(ConfidenceSearchDialogue(p, 0), "");
  // Two fixed parameters: only one-dimensional intervals.
  std::vector<std::string> remaining = {"", "a"};
  std::vector<float> v(lm.theta.begin(), lm.theta.end());
  SetupConstrainedTask(2, v.data(), lm.labels, nullptr, std::vector<std::string>{""}, 0);
  ui.expectMessageBox("sorry, only 1-dimensional confidence intervals are implemented", plat::IDOK);
  EXPECT_EQ(ConfidenceSearchDialogue(p, 0), "");
  EXPECT_EQ(nStartingParameters, 0);
}

TEST_F(ErrorAnalysisDialogues, ProjectionTraceFillsTheStores) {
  LinearModel lm = Polynomial(2);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  auto t = lm.leastSquares();
  ui.expectMessageBox("trace until certain factor increase", plat::IDNO);
  ui.expectInput("max value for search: (best-fit a=", F(t[1] + 0.05));
  ui.expectInput("min value for search", F(t[1] - 0.05));
  ui.expectInput("tracing w step-size", "0.01");
  ui.expectMessageBox("add Simplex before", plat::IDYES);
  ui.expectMessageBox("alternate Simplex", plat::IDNO);
  ui.expectInput("1st report P", "2");
  ui.expectInput("2nd report P", "0.95");
  ASSERT_TRUE(TraceProjection1dDialogue(p, 0));
  // 5 steps each way (6 where rounding leaves the last value short of the end) plus the best
  // point twice.
  EXPECT_GE(nChiSquareMap, 12);
  EXPECT_LE(nChiSquareMap, 14);
  EXPECT_FLOAT_EQ(REPORTP2, 0.95f);
  EXPECT_EQ(REPORTNPOINTS, 40.0f);
  EXPECT_NEAR(p1ConfLimitY[1], 2 * lm.reduced(lm.theta.data()), 1e-5);
  // A stop factor not above 1 is asked again with the reason; a cancel then frees the task.
  ASSERT_EQ(GetConstrainedParametersAuto(p, 1, 0), 1);
  ui.expectMessageBox("trace until certain factor increase", plat::IDYES);
  ui.expectInput("factor increase:", "0.5");
  ui.expectInputCancel("factor increase must be above 1");
  EXPECT_FALSE(TraceProjection1dDialogue(p, 0));
  EXPECT_EQ(nConstrainedParameters, 0);
}

TEST_F(ErrorAnalysisDialogues, TwoDimensionalProjectionQuestionsAndStores) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  std::vector<float> v(lm.theta.begin(), lm.theta.end());
  ASSERT_EQ(SetupConstrainedTask(3, v.data(), lm.labels, nullptr, {"", "c"}, 0), 2);
  auto t = lm.leastSquares();
  auto C = lm.covariance();
  double smin = lm.ssr(lm.theta.data());
  double h1 = std::sqrt(smin * C[1][1]), h2 = std::sqrt(smin * C[2][2]);
  ui.expectMessageBox("trace until certain factor increase", plat::IDYES);
  ui.expectInput("factor increase:", "3");
  ui.expectInput("enter max for a:", F(t[1] + 3 * h1));
  ui.expectInput("enter min for a:", F(t[1] - 3 * h1));
  ui.expectInput("tracing step-size a:", F(h1 / 4));
  ui.expectInput("enter max for b:", F(t[2] + 3 * h2));
  ui.expectInput("enter min for b:", F(t[2] - 3 * h2));
  ui.expectInput("tracing step-size b:", F(h2 / 4));
  ui.expectMessageBox("add Simplex before", plat::IDNO);
  ui.expectInput("1st report P", "1.5");
  ui.expectInput("2nd report P", "2");
  Projection2dSettings s;
  ASSERT_TRUE(TraceProjection2dDialogue(p, &s));
  EXPECT_EQ(nChiSquareMap, 5) << "the rectangle of the range first";
  EXPECT_FLOAT_EQ(pChiSquareMapPara[2], s.min1);
  EXPECT_FLOAT_EQ(pChiSquareMapPara2[2], s.max2);
  int columns = 0;
  FinishProjection2d(p, s, [&](const AreaMap& m) { columns = static_cast<int>(m.size()); });
  EXPECT_GT(nChiSquareMap, 5 * columns / 2);
  EXPECT_GT(npline68, 8);
  EXPECT_GT(npline95, npline68 / 2);
  EXPECT_EQ(nplineMIN, columns);
}

// The maximum and minimum of a confidence search stay within the reach of a scan at the
// suggested step (10 000 steps of 1 % of the best value) and within the parameter's range; the
// suggested bounds are always taken, and a best value of 0 (no step to scale by) sets no reach.
TEST(SearchBounds, TheSearchRangeStaysWithinTheScanAndTheParameterButTakesTheSuggestions) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    float best;
    ParameterRange range;
    std::vector<double> taken, refused;
  } cases[] = {
      {"s of a species (signed)", 2.8f, {-inf, inf}, {2.8, -1, 0, 282.8, -277.2}, {283, -278, 1e30, -1e30}},
      {"a molar mass (above 0)", 5e4f, {0, inf}, {1, 5e4, 5.05e6}, {0, -1, 5.1e6, 1e30}},
      {"a loading at 0 (0 is an answer)", 0.0f, {0, inf, true}, {0, 1, 1e30}, {-1, -1e30}},
      {"log K near its clamp", 11.0f, {-20, 12, false, false, true}, {-20, 9, 12, 13}, {-20.5, 13.5, 1e30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SearchRange suggested = SuggestConfidenceRange(c.range.decades ? "log10(K)" : "x", c.best);
    const TypedRange r = SearchBoundRange(c.best, suggested, c.range);
    for (double v : c.taken) EXPECT_TRUE(InTypedRange(r, v)) << v << " " << TypedRangeText(r);
    for (double v : c.refused) EXPECT_FALSE(InTypedRange(r, v)) << v << " " << TypedRangeText(r);
  }
}

// Typed through the dialogue: a maximum of 1e30 (the step would be made 1e26 and every trial an
// unphysical model) is asked again naming the prompt and the range; the value beside it runs.
TEST_F(ErrorAnalysisDialogues, ConfidenceSearchAsksAgainForABoundOutOfReach) {
  LinearModel lm = Polynomial(2);
  AnalysisProblem p = lm.problem();
  ASSERT_EQ(GetConstrainedParametersAuto(p, 2, 0), 1);
  const float b = pConstrainedParameterStore[1];
  ui.expectInput("please enter P", "2");
  ui.expectInput("maximum value", "1e30");
  ui.expectInput("refused: please enter maximum value for search must be from", F(b + 1));
  ui.expectInput("minimum value", F(b - 1));
  ui.expectInput("search step-size", "0.1");
  ui.expectMessageBox("add Simplex before", plat::IDNO);
  ui.expectMessageBox("best-fit value of b is", plat::IDOK);
  EXPECT_FALSE(ConfidenceSearchDialogue(p, 0).empty());
}
