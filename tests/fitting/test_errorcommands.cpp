// The Statistics commands that hold parameters fixed, run through the main window on a small
// synthetic sedimentation-velocity fit (one species, s and D floated, loading and noise solved
// algebraically) with scripted answers. The limits and the traced profile are checked by plain
// refits with s held at them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <string>

#include "evaluation/hydrodynamics.h"
#include "fitting/confidence.h"
#include "fitting/constrainedfit.h"
#include "fitting/errorsurface.h"
#include "fitting/covariance.h"
#include "fitting/errorsurfaceplot.h"
#include "kit/cwinplot.h"
#include "fitting/fitproblem.h"
#include "fitting/fixedtask.h"
#include "fitting/gmma.h"
#include "fitting/montecarlo.h"
#include "fitting/newoptimize.h"
#include "kit/stats.h"
#include "platform/gdi/raster.h"
#include "platform/sys/process.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "fitfixture.h"
#include "velocityfit_fixture.h"

namespace {

// The main window's velocity fit with every question scripted, and plain refits with s held.
class ScriptedFitTest : public VelocityFitTest {
 protected:
  fittest::EngineState engine;  // repeatable random starts
  float sBest = 0, dBest = 0;
  double chiBest = 0;
  float savedP1 = REPORTP1, savedNpars = REPORTNPARS, savedNpoints = REPORTNPOINTS;

  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    hb().clear();
    CleanUpErrorSurfacePlot(&W(), true);
    CleanupConstrainedParameters();
    REPORTP1 = savedP1;
    REPORTNPARS = savedNpars;
    REPORTNPOINTS = savedNpoints;
    bAUTOCONSTRAINEDFITWITHSIMPLEX = bAUTOCONSTRAINEDFITALTERNATE = false;
    bSearchConfidenceInterval = bTraceErrorProjection = false;
    VelocityFitTest::TearDown();
  }
  // Fits from the fixture's start; the best fit is remembered and every later question scripted.
  void FitAndScript() {
    grid_.reset();  // the loaded experiments are the only ones
    FITTOL = 0.001f;
    W().CmFitStart();
    sBest = pfSed[1];
    dBest = pfDiffCoeff[1];
    chiBest = CalculateReducedChiSquare();
    hb().setAutoAcknowledge(false);
    hb().clear();
  }
  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }
  // The reduced chi-square of a plain Marquardt-Levenberg fit with s held at `s` (D refitted),
  // relative to the best; the fit flags are the user's again afterwards. Held off the optimum,
  // the fit's residuals may be systematic, and its box is acknowledged.
  double ProfileAt(float s) {
    piVarySed[1] = 0;
    pfSed[1] = s;
    pfDiffCoeff[1] = dBest;
    bMarquardLevenbergMin = true;
    hb().setAutoAcknowledge(true);
    W().CmFitStart();
    hb().setAutoAcknowledge(false);
    bMarquardLevenbergMin = false;
    const double chi = CalculateReducedChiSquare();
    piVarySed[1] = 1;
    pfSed[1] = sBest;
    pfDiffCoeff[1] = dBest;
    return chi / chiBest;
  }
  static std::string F(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    return buf;
  }
};

class ErrorAnalysisCommands : public ScriptedFitTest {
 protected:
  std::unique_ptr<CExperiment> x;

  void SetUp() override {
    VelocityFitTest::SetUp();
    // Five scans of 60 points: the boundary crosses the cell; every trial refits in milliseconds.
    // The noise keeps the intervals wide against the solver's discretisation.
    sigma = 0.1f;
    x = MakeExperiment(Times(5, 2400, 2400), 60);
    FitAndScript();
  }

  using Fields = std::vector<std::pair<int, std::string>>;
  // The selection in which the user sets `fields` of the global-parameter dialog (s: 404, D: 403)
  // and `xpfields` of the experiment's dialog. A search or projection lists the "adjustable"
  // parameters, a plain selection the "starting" ones.
  void ExpectSelection(const char* instruction, Fields fields, bool analysis = true, Fields xpfields = {}) {
    hb().expectMessageBox(analysis ? "adjustable parameters are:" : "starting parameters to be fitted are:",
                          plat::IDOK);
    hb().expectMessageBox(instruction, plat::IDOK);
    hb().expectDialog("Species Analysis", std::move(fields));
    hb().expectDialog("399", std::move(xpfields));
  }
  // The questions of a two-dimensional projection of D and s, both held: nothing is refitted.
  void ExpectTwoDimensionalProjection() {
  ExpectSelection("uncheck parameter for which error projection", {{404, "0"}, {403, "0"}});
  hb().expectMessageBox("constrained are", plat::IDOK);
  hb().expectMessageBox("trace until certain factor increase", plat::IDYES);
  hb().expectInput("factor increase", "1.08");
  hb().expectInput("enter max for D/M1", F(1.3 * dBest));
  hb().expectInput("enter min for D/M1", F(0.7 * dBest));
  hb().expectInput("tracing step-size D/M1", F(0.03 * dBest));
  hb().expectInput("enter max for s1", F(1.03 * sBest));
  hb().expectInput("enter min for s1", F(0.97 * sBest));
  hb().expectInput("tracing step-size s1", F(0.0015 * sBest));
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().expectInput("1st report P", "1.02");
  hb().expectInput("2nd report P", "1.05");
  }
  static std::string LastMessage() {
    auto events = hb().transcript();
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (e->kind == "messagebox") return e->text;
    return {};
  }
};

TEST_F(ErrorAnalysisCommands, ConfidenceLimitsAreWhereTheRefitReachesTheFRatio) {
  ASSERT_NEAR(sBest, s, 0.02 * s);
  const float step = 0.005f * sBest;
  ExpectSelection("uncheck parameter for which confidence interval", {{404, "0"}});
  hb().expectMessageBox("constrained is", plat::IDOK);
  hb().expectInput("please enter P", "0.95");
  hb().expectInput("maximum value", F(1.2 * sBest));
  hb().expectInput("minimum value", F(0.8 * sBest));
  hb().expectInput("search step-size", F(step));
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().expectMessageBox("interval from", plat::IDOK);
  W().CmAutoConfidenceInterval();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  const std::string report = LastMessage();
  float low = 0, up = 0;
  const size_t at = report.find("95.0% interval from ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "95.0%% interval from %f to %f", &low, &up), 2) << report;
  EXPECT_EQ(report.find("NEW BEST FIT"), std::string::npos) << report;

  // The degrees of freedom: s, D, the radially invariant noise of each scan and the time
  // invariant noise of the radii; every point of every scan.
  const CExperiment& e = *x;
  EXPECT_EQ(nStartingParameters, 2);
  EXPECT_EQ(REPORTNPARS, 2 + e.NFILES + e.pFitRightLimInd[1] - e.pFitLeftLimInd[1]);
  EXPECT_EQ(REPORTNPOINTS, CExperiment::nglobres);
  const double ratio = AcceptableVarianceAltFlexPointsParams(0.95, REPORTNPOINTS, REPORTNPARS);
  ASSERT_GT(ratio, 1.1);
  ASSERT_LT(ratio, 2.0);

  // The model holds the best fit again and the fit flags are the user's.
  EXPECT_EQ(piVarySed[1], 1);
  EXPECT_EQ(piVaryDiffCoeff[1], 1);
  EXPECT_NEAR(pfSed[1], sBest, 1e-5 * sBest);
  EXPECT_NEAR(CalculateReducedChiSquare() / chiBest, 1.0, 1e-4);

  // A plain refit of D with s held there crosses the critical ratio between each reported limit
  // and a tenth of a step inside it (the fine scan's resolution); the tolerance covers the
  // report's four decimals and the convergence of the refits.
  EXPECT_LT(low, sBest - 2 * step);
  EXPECT_GT(up, sBest + 2 * step);
  const double tol = 0.01;
  EXPECT_GT(ProfileAt(low), ratio - tol) << low;
  EXPECT_LT(ProfileAt(low + step / 10), ratio + tol) << low;
  EXPECT_GT(ProfileAt(up), ratio - tol) << up;
  EXPECT_LT(ProfileAt(up - step / 10), ratio + tol) << up;
}

TEST_F(ErrorAnalysisCommands, OneDimensionalProjectionTracesTheProfileAndShowsIt) {
  ExpectSelection("uncheck parameter for which error projection", {{404, "0"}});
  hb().expectMessageBox("constrained is", plat::IDOK);
  hb().expectMessageBox("trace until certain factor increase", plat::IDYES);
  hb().expectInput("factor increase", "1.5");
  hb().expectInput("max value for search", F(1.25 * sBest));
  hb().expectInput("min value for search", F(0.75 * sBest));
  hb().expectInput("tracing w step-size", F(0.004 * sBest));
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().expectInput("1st report P", "1.2");
  hb().expectInput("2nd report P", "1.5");
  W().CmAutoTraceErrorProjection1Param();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_TRUE(bESShowErrorSurfacePlot);
  ASSERT_GT(nChiSquareMap, 6);

  // Sorted along s, the best point twice (once per direction), the best chi-square its lowest.
  int bestTwice = 0, lowest = 1;
  for (int i = 1; i <= nChiSquareMap; ++i) {
    if (i > 1) {
      EXPECT_GE(pChiSquareMapPara[i], pChiSquareMapPara[i - 1]) << i;
    }
    bestTwice += pChiSquareMapPara[i] == sBest;
    if (pChiSquareMapChi[i] < pChiSquareMapChi[lowest]) lowest = i;
  }
  EXPECT_EQ(bestTwice, 2);
  EXPECT_NEAR(pChiSquareMapChi[lowest] / chiBest, 1.0, 1e-4);
  // Each end is the first point at or above 1.5 times the best, well inside the range.
  EXPECT_GE(pChiSquareMapChi[1] / chiBest, 1.5 * 0.9999);
  EXPECT_GE(pChiSquareMapChi[nChiSquareMap] / chiBest, 1.5 * 0.9999);
  EXPECT_LT(pChiSquareMapChi[2] / chiBest, 1.5);
  EXPECT_LT(pChiSquareMapChi[nChiSquareMap - 1] / chiBest, 1.5);
  EXPECT_GT(pChiSquareMapPara[1], 0.75f * sBest);
  EXPECT_LT(pChiSquareMapPara[nChiSquareMap], 1.25f * sBest);
  // A trace that reached its ends is no partial one.
  EXPECT_FALSE(bErrorSurfacePartial);
  for (const auto& e : hb().transcript()) EXPECT_EQ(e.text.find("partial"), std::string::npos) << e.text;
  // The report levels are drawn at the factors times the best.
  EXPECT_NEAR(p1ConfLimitY[1] / chiBest, 1.2, 1e-4);
  EXPECT_NEAR(p2ConfLimitY[10] / chiBest, 1.5, 1e-4);
  // Every point of the trace agrees with a plain refit with s held there (within the solver's
  // discretisation and the refits' convergence: a Marquardt-Levenberg refit can stop up to about
  // 1 % above the trace's chi-square on the static grid's step-to-step roughness).
  for (int k = 1; k <= nChiSquareMap; ++k)
    EXPECT_NEAR(ProfileAt(pChiSquareMapPara[k]), pChiSquareMapChi[k] / chiBest, 0.015) << pChiSquareMapPara[k];

  // The main window shows the plot.
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  plat::gdi::Image img(1399, 1000);
  plat::gdi::RasterDC dc(img);
  plat::SetMainWindowMapping(dc, 1399, 1000);
  W().Paint(dc, 1399, 1000);
  long inked = 0;
  for (auto c : img.pixels) inked += c != 0xFFFFFF;
  EXPECT_GT(inked, 1000);
}

// A key during the trace stopped it where it was, and the points traced so far were drawn as the
// projection with nothing to tell them from a whole one. The curve drawn now says it is partial,
// on the plot and in a box naming the range traced and the one asked for (the test above, a
// trace to its ends, is its twin).
TEST_F(ErrorAnalysisCommands, AOneDimensionalProjectionAKeyStoppedSaysItIsPartial) {
  ExpectSelection("uncheck parameter for which error projection", {{404, "0"}});
  hb().expectMessageBox("constrained is", plat::IDOK);
  hb().expectMessageBox("trace until certain factor increase", plat::IDYES);
  hb().expectInput("factor increase", "1.5");
  hb().expectInput("max value for search", F(1.25 * sBest));
  hb().expectInput("min value for search", F(0.75 * sBest));
  hb().expectInput("tracing w step-size", F(0.004 * sBest));
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().expectInput("1st report P", "1.2");
  hb().expectInput("2nd report P", "1.5");
  hb().expectMessageBox("the projection was stopped before the ends of its range", plat::IDOK);
  // A key some polls into the trace (its refits poll for keys as they go); the trace's start sets
  // its report levels.
  pCriticalChi1ConfLimit = 0;
  int polls = 0;
  hb().injectKeyWhen([&polls] { return pCriticalChi1ConfLimit > 0 && ++polls >= 40; });
  W().CmAutoTraceErrorProjection1Param();
  hb().injectKeyWhen(nullptr);
  BKBINTERRUPT = false;
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_TRUE(bESShowErrorSurfacePlot);
  EXPECT_TRUE(bErrorSurfacePartial);
  const std::string box = LastMessage();
  char expect[300];
  std::snprintf(expect, sizeof expect, "traced from %g to %g of %g to %g", pChiSquareMapPara[1],
                pChiSquareMapPara[nChiSquareMap], std::atof(F(0.75 * sBest).c_str()),
                std::atof(F(1.25 * sBest).c_str()));
  EXPECT_EQ(box, std::string("the projection was stopped before the ends of its range: the curve is partial, s1 ") +
                     expect)
      << box;
  // The stop came before the trace reached its stop level on both sides.
  EXPECT_FALSE(pChiSquareMapChi[1] / chiBest >= 1.5 * 0.9999 &&
               pChiSquareMapChi[nChiSquareMap] / chiBest >= 1.5 * 0.9999);
  // The plot says it too.
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_STREQ(pESErrorSurfacePlot->caption, "partial: stopped before the ends of its range");
}

// After a fit that a key stopped, the point it ended at is no best fit: the projection's
// question and prompts call it the current value, not a converged fit (after a converged fit
// they say "best-fit", as the test above answers them).
TEST_F(ErrorAnalysisCommands, AfterAKeyStoppedFitTheProjectionCallsItsStartNoBestFit) {
  pfSed[1] = 1.1f * sBest;
  hb().setAutoAcknowledge(true);
  hb().injectKeyAtPoll(3, ' ');
  W().CmFitStart();
  ASSERT_EQ(LastFitEnding().kind, FitEndKind::Key) << LastFitEnding().Text();
  hb().setAutoAcknowledge(false);
  hb().clear();
  ExpectSelection("uncheck parameter for which error projection", {{404, "0"}});
  hb().expectMessageBox("(current value is", plat::IDOK);
  hb().expectMessageBox("trace until certain factor increase from the current chi-square (not a converged fit)?",
                        plat::IDNO);
  hb().expectInputCancel("max value for search: (current s1=");
  W().CmAutoTraceErrorProjection1Param();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  int prompts = 0;
  for (const auto& e : hb().transcript()) {
    EXPECT_EQ(e.text.find("best-fit"), std::string::npos) << e.text;
    if (e.kind == "input" && e.text.find(", not a converged fit)") != std::string::npos) ++prompts;
  }
  EXPECT_EQ(prompts, 1);
}

// With s and D both held nothing is refitted: every point of the map is the model evaluated
// there, and the contours lie where the chi-square reaches their levels.
TEST_F(ErrorAnalysisCommands, TwoDimensionalProjectionMapsTheSurfaceAndItsContours) {
  ExpectTwoDimensionalProjection();
  W().CmAutoTraceErrorProjection2Param();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  ASSERT_TRUE(bESShowErrorSurfacePlot);
  EXPECT_EQ(ErrorSurfaceDim, 2);
  ASSERT_GT(nChiSquareMap, 30);
  // The model holds the best fit again with the user's flags.
  EXPECT_EQ(piVarySed[1], 1);
  EXPECT_EQ(piVaryDiffCoeff[1], 1);
  EXPECT_NEAR(pfSed[1], sBest, 1e-5 * sBest);
  EXPECT_NEAR(pfDiffCoeff[1], dBest, 1e-5 * dBest);

  FitProblem& fp = ProductionFitProblem();
  auto chiAt = [&](float d, float sv) {
    float v[3] = {0, d, sv};
    return fp.Evaluate(v, &W()) / chiBest;
  };
  for (int i = 1; i <= nChiSquareMap; i += 5)
    EXPECT_NEAR(chiAt(pChiSquareMapPara[i], pChiSquareMapPara2[i]), pChiSquareMapChi[i] / chiBest, 1e-4) << i;
  // Both contours: points on their levels within the interpolation between rows.
  const struct {
    int n;
    const float *x, *y;
    double level;
  } contours[] = {{npline68, p1ConfLimitX, p1ConfLimitY, 1.02}, {npline95, p2ConfLimitX, p2ConfLimitY, 1.05}};
  for (const auto& c : contours) {
    ASSERT_GT(c.n, 6) << c.level;
    for (int i = 1; i <= c.n; ++i) EXPECT_NEAR(chiAt(c.x[i], c.y[i]), c.level, 0.004) << c.level << " " << i;
  }
  // A map that reached its ends is no partial one.
  EXPECT_FALSE(bErrorSurfacePartial);
  for (const auto& e : hb().transcript()) EXPECT_EQ(e.text.find("partial"), std::string::npos) << e.text;
}

// A key during the two-dimensional map stopped it where it was, drawn with nothing to tell it
// from a whole one; now the plot and a box say it is partial (the test above is its twin).
TEST_F(ErrorAnalysisCommands, ATwoDimensionalProjectionAKeyStoppedSaysItIsPartial) {
  ExpectTwoDimensionalProjection();
  hb().expectMessageBox("the projection was stopped before the ends of its range", plat::IDOK);
  // A key once a few columns of the map are stored (the map is stored after every column).
  // A key once a few columns of the map are stored (the map is stored after every column).
  hb().injectKeyWhen([] { return ErrorSurfaceDim == 2 && nChiSquareMap > 15; });
  W().CmAutoTraceErrorProjection2Param();
  hb().injectKeyWhen(nullptr);
  BKBINTERRUPT = false;
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(ErrorSurfaceDim, 2);
  EXPECT_TRUE(bErrorSurfacePartial);
  const std::string box = LastMessage();
  EXPECT_NE(box.find("the map is partial, D/M1 mapped from "), std::string::npos) << box;
  ASSERT_NE(pESErrorSurfacePlot, nullptr);
  EXPECT_STREQ(pESErrorSurfacePlot->caption, "partial: stopped before the ends of its range");
  // The model holds the best fit again with the user's flags.
  EXPECT_EQ(piVarySed[1], 1);
  EXPECT_NEAR(pfSed[1], sBest, 1e-5 * sBest);
}

// Monte Carlo on the velocity fit: the spread of s over the iterations is its covariance error
// (two independent estimates of one number); every iteration is kept in the raw file.
TEST_F(ErrorAnalysisCommands, MonteCarloSpreadMatchesTheCovarianceError) {
  std::string covariance;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &covariance));
  const double errS = ReportedErrors(covariance)["s1"];
  ASSERT_GT(errS, 0) << covariance;
  hb().clear();
  const std::string path = dir_ + "/mc.dat";
  const int nsims = 60;
  hb().expectMessageBox("Precision of Monte-Carlo errors", plat::IDOK);
  hb().expectInput("number of iterations", std::to_string(nsims));
  hb().expectInput("confidence level", "0.6827");
  hb().expectSaveFile("save Monte-Carlo results as", path);
  hb().expectMessageBox("add to pre-existing iterations?", plat::IDNO);
  hb().expectMessageBox("randomize starting point", plat::IDNO);
  hb().expectMessageBox("show residuals", plat::IDNO);
  hb().expectMessageBox("Monte-Carlo Error Analysis, 60 iterations", plat::IDOK);
  bMarquardLevenbergMin = true;
  W().CmMonteCarloNonlinearRegression();
  bMarquardLevenbergMin = false;
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  const std::string summary = LastMessage();
  const size_t at = summary.find("\ns1: error +/- ");
  ASSERT_NE(at, std::string::npos) << summary;
  double half = 0, lower = 0, upper = 0, sd = 0;
  ASSERT_EQ(std::sscanf(summary.c_str() + at, "\ns1: error +/- %le, [%le,%le] (std = %le)", &half, &lower, &upper, &sd),
            4)
      << summary;
  // With 60 iterations the standard deviation is known to about 9 %.
  EXPECT_NEAR(sd / errS, 1.0, 0.3) << summary;
  EXPECT_LT(lower, sBest);
  EXPECT_GT(upper, sBest);
  std::ifstream raw(path + "-raw");
  int lines = 0;
  for (std::string line; std::getline(raw, line);) lines += !line.empty();
  EXPECT_EQ(lines, nsims);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Iteration counts a session cannot hold (3e9 stopped the program in the allocation) and
// confidence levels outside (0, 1) are asked again with the reason; so is a level the iterations
// do not resolve (0.9 of 4 iterations: the limits would be the extremes), with the range they
// resolve. The run then goes on with the values beside them.
TEST_F(ErrorAnalysisCommands, MonteCarloAsksAgainForCountsAndLevelsOutsideTheirRange) {
  const std::string path = dir_ + "/mc2.dat";
  hb().expectMessageBox("Precision of Monte-Carlo errors", plat::IDOK);
  hb().expectInput("number of iterations", "3e9");
  hb().expectInput("number of iterations must be a whole number from 1 to 1000000", "1e12");
  hb().expectInput("number of iterations must be a whole number from 1 to 1000000", "2.5");
  hb().expectInput("number of iterations must be a whole number from 1 to 1000000", "4");
  const std::string resolved = "confidence level must be from 0.25 to 0.5 with 4 iterations (a level needs one "
                               "iteration expected beyond each limit and one between them)";
  hb().expectInput("confidence level", "-1");
  hb().expectInput(resolved, "1");
  hb().expectInput(resolved, "nan");
  hb().expectInput(resolved, "0.9");
  hb().expectInput(resolved, "0.5");
  hb().expectSaveFile("save Monte-Carlo results as", path);
  hb().expectMessageBox("add to pre-existing iterations?", plat::IDNO);
  hb().expectMessageBox("randomize starting point", plat::IDNO);
  hb().expectMessageBox("show residuals", plat::IDNO);
  hb().expectMessageBox("Monte-Carlo Error Analysis, 4 iterations, confidence level 0.500000", plat::IDOK);
  bMarquardLevenbergMin = true;
  W().CmMonteCarloNonlinearRegression();
  bMarquardLevenbergMin = false;
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_TRUE(std::filesystem::exists(path + "-raw"));
}

// A Cancel at the count or the level leaves the command before any file is asked; the level
// suggested is one the iterations resolve (0.68 needs 7: with 5 the prompt offers 0.6 and takes
// it), and 0.68 stays the suggestion where the iterations resolve it.
TEST_F(ErrorAnalysisCommands, MonteCarloPromptsCancelAndSuggestALevelTheyTake) {
  for (const char* cancelled : {"number of iterations", "confidence level"}) {
    hb().clear();
    hb().expectMessageBox("Precision of Monte-Carlo errors", plat::IDOK);
    if (std::string(cancelled) == "confidence level") hb().expectInput("number of iterations", "5");
    hb().expectInputCancel(cancelled);
    W().CmMonteCarloNonlinearRegression();
    EXPECT_EQ(hb().pendingAnswers(), 0u) << cancelled;
    for (const auto& e : hb().transcript()) EXPECT_NE(e.kind, "save") << cancelled << ": " << e.caption;
  }
  for (const auto& [count, suggested] : std::vector<std::pair<long, float>>{{5, 0.6f}, {1000, 0.68f}}) {
    float level = 0;
    hb().clear();
    hb().expectInputCancel("confidence level");
    EXPECT_FALSE(AskMonteCarloLevel(NumberPrompt::MonteCarloLevel, count, &level, 0.68f, "confidence level", "MC"));
    const std::string answer = hb().transcript().back().answer;  // "Cancel (suggested 0.600000)"
    const std::string offered = answer.substr(answer.find("suggested ") + 10, answer.size() - answer.find("suggested ") - 11);
    hb().clear();
    hb().expectInput("confidence level", offered);  // the suggestion typed back is taken at once
    ASSERT_TRUE(AskMonteCarloLevel(NumberPrompt::MonteCarloLevel, count, &level, 0.68f, "confidence level", "MC"))
        << count << ": " << offered;
    EXPECT_EQ(hb().pendingAnswers(), 0u) << count;
    EXPECT_FLOAT_EQ(level, suggested) << count << ": " << offered;
  }
}

// A meniscus below its lower limit, answered "fix this?" Yes: only the meniscus range is asked
// (the bottom has no limits set, 0); with the bottom beyond its own limit too, both are asked.
TEST_F(ErrorAnalysisCommands, InconsistentLimitPromptAsksOnlyThePositionOutside) {
  for (const bool bottomOutside : {false, true}) {
    SCOPED_TRACE(bottomOutside ? "bottom outside too" : "meniscus only");
    hb().clear();
    x->bMenBotConstraintWarned = false;
    x->Meniscus = 5.90f;
    x->MINMENISCUS = 5.96f;
    x->MAXMENISCUS = 0;
    x->MINBOTTOM = 0;
    x->MAXBOTTOM = bottomOutside ? x->Bottom - 0.01f : 0;
    hb().expectMessageBox("inconsistent with meniscus/bottom", plat::IDYES);
    hb().expectInput("enter upper limit", "5.99");
    hb().expectInput("enter lower limit", "5.87");
    if (bottomOutside) {
      hb().expectInput("enter upper limit", std::to_string(x->Bottom + 0.03f));
      hb().expectInput("enter lower limit", std::to_string(x->Bottom - 0.03f));
    }
    x->MakeMeniscusBottomRunSedimentationAdjustments(&W());
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    int bottomPrompts = 0;
    for (const auto& e : hb().transcript()) bottomPrompts += e.caption.find("bottom variation") != std::string::npos;
    EXPECT_EQ(bottomPrompts, bottomOutside ? 2 : 0);
    EXPECT_FLOAT_EQ(x->MINMENISCUS, 5.87f);
    EXPECT_FLOAT_EQ(x->MAXMENISCUS, 5.99f);
  }
}

// The plain selection (no search running): the entries that left the vector are fixed, found by
// their labels, in ascending positions, with the starting values and scaled errors; the fit flags
// are the user's again afterwards.
TEST_F(ErrorAnalysisCommands, SelectionFixesTheUncheckedEntriesByLabel) {
  struct Row {
    Fields unchecked;
    std::vector<std::string> fixed;
    std::vector<int> positions;
    std::vector<std::string> remaining;
  };
  const Row rows[] = {
      {{{403, "0"}}, {"D/M1"}, {1}, {"s1"}},
      {{{404, "0"}}, {"s1"}, {2}, {"D/M1"}},
      {{{404, "0"}, {403, "0"}}, {"D/M1", "s1"}, {1, 2}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fixed.size() == 1 ? r.fixed[0] : "both");
    hb().clear();
    ExpectSelection("uncheck parameters that should be constrained", r.unchecked, false);
    hb().expectMessageBox(r.fixed.size() == 1 ? "constrained is:" : "constrained are:", plat::IDOK);
    ASSERT_TRUE(GetConstrainedParameters(&W()));
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_FALSE(bDontRefreshScreen2);
    ASSERT_EQ(nStartingParameters, 2);
    EXPECT_EQ(ppStartingParameterNames[1], "D/M1");
    EXPECT_EQ(ppStartingParameterNames[2], "s1");
    EXPECT_EQ(pStartingParameterStore[1], dBest);
    EXPECT_EQ(pStartingParameterStore[2], sBest);
    EXPECT_GT(pStartingParameterStoreCovarErrors[1], 0.0f);
    EXPECT_GT(pStartingParameterStoreCovarErrors[2], 0.0f);
    ASSERT_EQ(nConstrainedParameters, static_cast<int>(r.fixed.size()));
    ASSERT_EQ(nAfterConstrainParameters, static_cast<int>(r.remaining.size()));
    for (int i = 1; i <= nConstrainedParameters; ++i) {
      const int pos = r.positions[i - 1];
      EXPECT_EQ(ppConstrainedParameterNames[i], r.fixed[i - 1]);
      EXPECT_EQ(piConstrainedParameterPosition[i], pos);
      EXPECT_EQ(pConstrainedParameterStore[i], pStartingParameterStore[pos]);
      EXPECT_EQ(pConstrainedParameterStoreCovarErrors[i], pStartingParameterStoreCovarErrors[pos]);
    }
    for (int i = 1; i <= nAfterConstrainParameters; ++i)
      EXPECT_EQ(ppAfterConstrainParameterNames[i], r.remaining[i - 1]);
    EXPECT_EQ(piVarySed[1], 1);
    EXPECT_EQ(piVaryDiffCoeff[1], 1);
  }
}

// Unchecking s while checking the meniscus leaves as many floated entries as before: nothing
// is fixed, the user is told, and every flag changed in the dialogs is put back.
TEST_F(ErrorAnalysisCommands, SelectionThatFixesNothingRestoresTheFlags) {
  ASSERT_FALSE(x->blocalVaryMeniscus);
  const struct {
    bool* task;
    const char* instruction;
    const char* message;
  } rows[] = {
      {nullptr, "uncheck parameters that should be constrained",
       "Error: need to switch off floating parameters to constrain  - aborted"},
      {&bSearchConfidenceInterval, "uncheck parameter for which confidence interval",
       "Error: need to switch off floating of the parameter of interest - aborted"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.instruction);
    hb().clear();
    ExpectSelection(r.instruction, {{404, "0"}}, r.task != nullptr, {{466, "1"}});
    // The floated meniscus's range is answered: the selection itself fixes nothing.
    hb().expectInput("enter upper limit", "7.5");
    hb().expectInput("enter lower limit", "5.5");
    hb().expectMessageBox(r.message, plat::IDOK);
    if (r.task) *r.task = true;
    const bool ok = GetConstrainedParameters(&W());
    if (r.task) *r.task = false;
    EXPECT_FALSE(ok);
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_EQ(nConstrainedParameters, 0);
    EXPECT_EQ(nStartingParameters, 0);
    EXPECT_FALSE(bDontRefreshScreen2);
    EXPECT_EQ(piVarySed[1], 1);
    EXPECT_EQ(piVaryDiffCoeff[1], 1);
    EXPECT_FALSE(x->blocalVaryMeniscus);
  }
  // A Cancel at the meniscus range's prompts ends the selection quietly, flags put back.
  hb().clear();
  ExpectSelection("uncheck parameters that should be constrained", {{404, "0"}}, false, {{466, "1"}});
  hb().expectInputCancel("enter upper limit");
  EXPECT_FALSE(GetConstrainedParameters(&W()));
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(nConstrainedParameters, 0);
  EXPECT_EQ(piVarySed[1], 1);
  EXPECT_FALSE(x->blocalVaryMeniscus);
}

// The weight commands on two velocity experiments, each its own group. Their reports are
// handed to the text editor, whose starts are recorded instead of made (where none could start,
// a box would show the report).
class ErrorAnalysisWeightCommands : public ScriptedFitTest {
 protected:
  std::unique_ptr<CExperiment> x1, x2;
  static void RecordStart(const std::vector<std::string>&) {}

  void SetUp() override {
    plat::SetProcessHook(&RecordStart);
    VelocityFitTest::SetUp();
    sigma = 0.1f;
    x1 = MakeExperiment(Times(4, 3000, 3000), 50, 1);
    x2 = MakeExperiment(Times(4, 3000, 3000), 50, 2);
    FitAndScript();
    std::filesystem::remove(ReportPath());
  }
  void TearDown() override {
    std::filesystem::remove(ReportPath());
    SearchConfidenceLevel = 0.683f;
    ScriptedFitTest::TearDown();
    plat::SetProcessHook(nullptr);
  }
  static std::string ReportPath() { return std::string(TEMPPATH) + "__WeightRangeDetailedResults.txt"; }
  // The common start: no simplex stage, every experiment its own group, factors 0.5 to 2
  // (`first` typed before the first 0.5, asked again).
  void ExpectRangeStart(const char* first = nullptr) {
    hb().expectMessageBox("add Simplex before", plat::IDNO);
    hb().expectMessageBox("group experiments?", plat::IDNO);
    for (int g = 1; g <= 2; ++g) {
      const std::string min = "min sigma factor for group " + std::to_string(g);
      if (g == 1 && first) {
        hb().expectInput(min, first);
        hb().expectInput(min, "0.5");
      } else {
        hb().expectInput(min, "0.5");
      }
      hb().expectInput("max sigma factor for group " + std::to_string(g), "2");
    }
    hb().expectInput("add # of extra random weights?", "0");
  }
  // The F-statistics search after the design at level P: each parameter from lo to hi times its
  // best value in steps of `step` times it (D/M1 and s1 in turn).
  void ExpectSearch(const char* P, double dlo, double dhi, double dstep, double slo, double shi, double sstep) {
    hb().expectMessageBox("the weight range needs 4 refits", plat::IDYES);
    hb().expectMessageBox("search projections with F-statistics", plat::IDYES);
    hb().expectInput("please enter P", P);
    hb().expectInput("test min for D/M1", F(dlo * dBest));
    hb().expectInput("test max for D/M1", F(dhi * dBest));
    hb().expectInput("test step for D/M1", F(dstep * dBest));
    hb().expectInput("test min for s1", F(slo * sBest));
    hb().expectInput("test max for s1", F(shi * sBest));
    hb().expectInput("test step for s1", F(sstep * sBest));
  }
};

// The weight search with reference group 1: a key stops its refits, and the final box says so
// instead of showing final errors of 0 (no refit computed them); without the key the errors
// are the refits' own. No restores the starting sigmas.
TEST_F(ErrorAnalysisWeightCommands, AWeightSearchAKeyStoppedSaysSoAndShowsNoFinalErrorsOfZero) {
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "a key" : "no key");
    hb().clear();
    hb().expectMessageBox("add Simplex before", plat::IDNO);
    hb().expectMessageBox("group experiments?", plat::IDNO);
    hb().expectMessageBox("needs unchanged weights for reference", plat::IDOK);
    hb().expectInput("which one is reference?", "1");
    hb().expectMessageBox("constant reference for optimization", plat::IDOK);
    hb().expectInput("input maximum sigma adjustment", "5");
    hb().expectMessageBox("keep new weights?", plat::IDNO);
    if (key) hb().injectKeyAtPoll(1);
    W().CmGMMMAdjustWeights();
    BKBINTERRUPT = false;
    ASSERT_EQ(hb().pendingAnswers(), 0u);
    std::string box;
    for (const plat::headless::Event& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.find("keep new weights?") != std::string::npos) box = e.text;
    float initial = 0, final = 0;
    const std::size_t at = box.find("s1:");
    ASSERT_NE(at, std::string::npos) << box;
    const int read = std::sscanf(box.c_str() + at, "s1:\t%f\t\t%f", &initial, &final);
    EXPECT_GT(initial, 0) << box;
    if (key) {
      EXPECT_NE(box.find("the search was stopped by a key after"), std::string::npos) << box;
      EXPECT_EQ(read, 1) << box;
      EXPECT_EQ(box.find("(not computed)", at), box.find('\n', at) - 14) << box;
    } else {
      EXPECT_EQ(box.find("stopped"), std::string::npos) << box;
      ASSERT_EQ(read, 2) << box;
      EXPECT_GT(final, 0) << box;
    }
    EXPECT_EQ(x1->ExperimentalNoise, sigma);
    EXPECT_EQ(x2->ExperimentalNoise, sigma);
  }
}

TEST_F(ErrorAnalysisWeightCommands, RangeExaminationAsksForItsRefitsFirst) {
  ExpectRangeStart();
  hb().expectMessageBox("the weight range needs 4 refits", plat::IDNO);
  W().CmGMMAExamineRange();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_FALSE(std::filesystem::exists(ReportPath()));
  EXPECT_EQ(x1->ExperimentalNoise, sigma);
  EXPECT_EQ(x2->ExperimentalNoise, sigma);
  EXPECT_EQ(pfSed[1], sBest);
  EXPECT_EQ(pfDiffCoeff[1], dBest);
}

// Two groups and no random weights: four rows in full factorial order, then the spread, then
// the limits of every parameter by F statistics from the starting weights, which are restored.
TEST_F(ErrorAnalysisWeightCommands, RangeExaminationReportsTheFactorialDesignAndTheLimits) {
  ExpectRangeStart();
  // A few steps to each limit.
  const float step = 0.002f * sBest;
  ExpectSearch("1.05", 0.5, 1.5, 0.05, 0.9, 1.1, 0.002);
  W().CmGMMAExamineRange();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x1->ExperimentalNoise, sigma);
  EXPECT_EQ(x2->ExperimentalNoise, sigma);
  EXPECT_NEAR(pfSed[1], sBest, 1e-3 * sBest);

  std::ifstream file(ReportPath());
  const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(report.empty());
  std::vector<std::string> rows;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.find(" ---->  ") != std::string::npos) rows.push_back(line);
  ASSERT_EQ(rows.size(), 6u) << report;  // the header, the start and four design points
  const char* patterns[4][2] = {{"0.500", "0.500"}, {"0.500", "2.000"}, {"2.000", "0.500"}, {"2.000", "2.000"}};
  for (int r = 0; r < 4; ++r) {
    int number = 0;
    char f1[16] = {}, f2[16] = {};
    ASSERT_EQ(std::sscanf(rows[r + 2].c_str(), "%d %15s %15s", &number, f1, f2), 3) << rows[r + 2];
    EXPECT_EQ(number, r + 1);
    EXPECT_STREQ(f1, patterns[r][0]) << rows[r + 2];
    EXPECT_STREQ(f2, patterns[r][1]) << rows[r + 2];
  }
  // The limits: a plain refit with s held at each crosses 1.05 times the best between the limit
  // and a tenth of a step inside it.
  float low[3] = {}, up[3] = {};
  const size_t down = report.find("Fdownlim(105%):  "), upper = report.find("Fuplim(105%):   ");
  ASSERT_NE(down, std::string::npos) << report;
  ASSERT_NE(upper, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + down, "Fdownlim(105%%): %f %f", &low[1], &low[2]), 2);
  ASSERT_EQ(std::sscanf(report.c_str() + upper, "Fuplim(105%%): %f %f", &up[1], &up[2]), 2);
  EXPECT_LT(low[1], dBest);
  EXPECT_GT(up[1], dBest);
  EXPECT_LT(low[2], sBest - 2 * step);
  EXPECT_GT(up[2], sBest + 2 * step);
  const double tol = 0.005;
  EXPECT_GT(ProfileAt(low[2]), 1.05 - tol) << low[2];
  EXPECT_LT(ProfileAt(low[2] + step / 10), 1.05 + tol) << low[2];
  EXPECT_GT(ProfileAt(up[2]), 1.05 - tol) << up[2];
  EXPECT_LT(ProfileAt(up[2] - step / 10), 1.05 + tol) << up[2];
}

// A typed nan is asked again at once, before any refit; a key during the F-statistics search
// ends it, and the report says so: the limits it did not find read "not searched" (they read
// as the cut search's range ends and -999). P 1e5 finds no limit: each search would walk its
// whole range.
TEST_F(ErrorAnalysisWeightCommands, RangeExaminationAsksAgainAtOnceAndAKeyEndsTheWholeSearch) {
  ExpectRangeStart("nan");
  ExpectSearch("1e5", 0.5, 1.5, 0.02, 0.5, 1.5, 0.02);
  // The key comes at the first poll of the first parameter's search.
  static void (*shown)(const char*, int, int) = pSearchProgressText;
  shown = pSearchProgressText;
  pSearchProgressText = [](const char* text, int x, int y) {
    if (std::string(text) == "now determining error projections for parameter D/M1") hb().injectKeyAtPoll(1);
    if (shown) shown(text, x, y);
  };
  W().CmGMMAExamineRange();
  pSearchProgressText = shown;
  BKBINTERRUPT = false;
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  const std::vector<plat::headless::Event> t = hb().transcript();
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].kind == "input" && t[i].answer.rfind("nan", 0) == 0) {
      const plat::headless::Event& next = t[i + 1].kind == "beep" ? t[i + 2] : t[i + 1];
      EXPECT_EQ(next.kind, "input") << "something ran on nan";
      EXPECT_EQ(next.text.rfind("\"nan\" is not a number: min sigma factor for group 1", 0), 0u) << next.text;
      break;
    }
  EXPECT_EQ(x1->ExperimentalNoise, sigma);
  EXPECT_EQ(x2->ExperimentalNoise, sigma);
  std::ifstream file(ReportPath());
  const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(report.find("Fdownlim(10000000%):  not searched not searched \nFuplim(10000000%):   not searched "
                        "not searched \nF-statistics search stopped by a key after 0 of 2 parameters"),
            std::string::npos)
      << report;
  // The key stopped that command only: the next one refits every design point.
  hb().clear();
  ExpectRangeStart();
  hb().expectMessageBox("the weight range needs 4 refits", plat::IDYES);
  hb().expectMessageBox("search projections with F-statistics", plat::IDNO);
  W().CmGMMAExamineRange();
  std::ifstream again(ReportPath());
  const std::string next((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  int rows = 0;
  for (std::size_t at = next.find(" ---->  "); at != std::string::npos; at = next.find(" ---->  ", at + 1)) ++rows;
  EXPECT_EQ(rows, 6) << next;  // the header, the start and four design points
}

// The F-statistics search with the ranges and steps it suggests (each prompt cancelled keeps its
// suggestion): a hundred starting errors either side of each value and a third of one as the
// step, in the parameter's own units. The species is fitted by s and M, whose value is some 1e4
// times its error. Each limit is then found inside its range, a few steps out, where a plain
// refit with s held crosses 1.05 times the best.
TEST_F(ErrorAnalysisWeightCommands, RangeExaminationSuggestsRangesThatHoldTheLimits) {
  struct MandS {
    MandS() { bFitMandS = true; }
    ~MandS() { bFitMandS = false; }
  } mands;
  pfDiffCoeff[1] = SvedbergEqS20D20toM(sBest, dBest);
  FitAndScript();
  ASSERT_GT(dBest, 1e4f);
  ExpectRangeStart();
  hb().expectMessageBox("the weight range needs 4 refits", plat::IDYES);
  hb().expectMessageBox("search projections with F-statistics", plat::IDYES);
  hb().expectInput("please enter P", "1.05");
  const char* labels[3] = {nullptr, "D/M1", "s1"};
  const char* asked[3] = {"test min for ", "test max for ", "test step for "};
  // Each test range is answered with its suggestion (a Cancel there ends the command).
  hb().setResponder([](plat::headless::Answer::Kind kind,
                       const plat::headless::Event& q) -> std::optional<plat::headless::Answer> {
    if (kind != plat::headless::Answer::Kind::Input || q.text.rfind("test ", 0) != 0) return std::nullopt;
    plat::headless::Answer a;
    a.kind = kind;
    a.texts = {q.answer};
    return a;
  });
  W().CmGMMAExamineRange();
  hb().setResponder(nullptr);
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  // The suggestions: min, max and step of each parameter.
  double sugg[3][3] = {};
  for (const plat::headless::Event& e : hb().transcript())
    for (int q = 1; q <= 2; ++q)
      for (int k = 0; k < 3; ++k)
        if (e.kind == "input" && e.text == std::string(asked[k]) + labels[q]) {
          ASSERT_EQ(std::sscanf(e.answer.c_str(), "%*s (suggested %lf)", &sugg[q][k]), 1) << e.answer;
        }
  std::ifstream file(ReportPath());
  const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  float low[3] = {}, up[3] = {};
  const size_t down = report.find("Fdownlim(105%):  "), upper = report.find("Fuplim(105%):   ");
  ASSERT_NE(down, std::string::npos) << report;
  ASSERT_NE(upper, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + down, "Fdownlim(105%%): %f %f", &low[1], &low[2]), 2) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + upper, "Fuplim(105%%): %f %f", &up[1], &up[2]), 2) << report;
  const float best[3] = {0, dBest, sBest};
  for (int q = 1; q <= 2; ++q) {
    SCOPED_TRACE(labels[q]);
    const double step = sugg[q][2];
    EXPECT_LT(sugg[q][0] + step, low[q]);
    EXPECT_LT(low[q], best[q] - 2 * step);
    EXPECT_GT(up[q], best[q] + 2 * step);
    EXPECT_LT(up[q], sugg[q][1] - step);
  }
  const double tol = 0.005, step = sugg[2][2];
  EXPECT_GT(ProfileAt(low[2]), 1.05 - tol) << low[2];
  EXPECT_LT(ProfileAt(low[2] + step / 10), 1.05 + tol) << low[2];
  EXPECT_GT(ProfileAt(up[2]), 1.05 - tol) << up[2];
  EXPECT_LT(ProfileAt(up[2] - step / 10), 1.05 + tol) << up[2];
}

// The weight search with the reference asked above the number of groups (the last group), and
// the new weights refused: every experiment has its starting noise again and the model the
// starting fit.
TEST_F(ErrorAnalysisWeightCommands, RefusedWeightsRestoreTheStartingNoiseAndFit) {
  hb().expectMessageBox("add Simplex before", plat::IDNO);
  hb().expectMessageBox("group experiments?", plat::IDNO);
  hb().expectMessageBox("One group (or xp) needs unchanged weights for reference", plat::IDOK);
  hb().expectInput("which one is reference?", "5");
  hb().expectMessageBox("OK, constant reference for optimization of weights is xp 2", plat::IDOK);
  hb().expectInput("input maximum sigma adjustment", "4");
  hb().expectMessageBox("keep new weights?", plat::IDNO);
  W().CmGMMMAdjustWeights();
  ASSERT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x1->ExperimentalNoise, sigma);
  EXPECT_EQ(x2->ExperimentalNoise, sigma);
  // The refit from the starting values ends where the simplex's stop rule lets it, within a
  // tenth of a standard error (s: 0.0115 S, D: about 0.32 here) of the starting fit.
  EXPECT_NEAR(pfSed[1], sBest, 3e-4 * sBest);
  EXPECT_NEAR(pfDiffCoeff[1], dBest, 5e-3 * dBest);
  EXPECT_FALSE(bInOptimization);

  // The final text: the reference keeps its noise; the other's factor lies in 1..4.
  std::string text;
  for (const auto& e : hb().transcript())
    if (e.kind == "messagebox" && e.text.find("keep new weights?") != std::string::npos) text = e.text;
  int slot = 0;
  double initial = 0, estimated = 0;
  const size_t one = text.find("\n1\t"), two = text.find("\n2\t");
  ASSERT_NE(one, std::string::npos) << text;
  ASSERT_NE(two, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + one, "%d %le %le", &slot, &initial, &estimated), 3) << text;
  EXPECT_NEAR(initial, sigma, 1e-6);
  EXPECT_GE(estimated, initial * (1 - 1e-5));
  EXPECT_LE(estimated, 4 * initial * (1 + 1e-5));
  const std::string line1 = text.substr(one + 1, text.find('\n', one + 1) - one - 1);
  EXPECT_EQ(line1.find("(fixed)"), std::string::npos) << line1;
  const std::string line2 = text.substr(two + 1, text.find('\n', two + 1) - two - 1);
  EXPECT_NE(line2.find(" (fixed)"), std::string::npos) << line2;
  ASSERT_EQ(std::sscanf(line2.c_str(), "%d %le %le", &slot, &initial, &estimated), 3) << line2;
  EXPECT_EQ(initial, estimated);
}

// The numbers of the row of `name` in the report section that starts with `header`.
std::vector<double> ReportRow(const std::string& report, const std::string& header, const std::string& name) {
  const size_t section = report.find(header);
  if (section == std::string::npos) return {};
  const size_t at = report.find("\n" + name, section);
  if (at == std::string::npos) return {};
  std::istringstream line(report.substr(at + 1 + name.size(), report.find('\n', at + 1) - at - 1 - name.size()));
  std::vector<double> out;
  for (std::string token; line >> token;) {
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str()) out.push_back(v);
  }
  return out;
}

// Two experiments of one model agree; with the second's meniscus displaced they contradict
// each other. The leave-one-out and the pairwise fits must tell the same chi-squares; the
// experiments stay active and the parameters return to the starting fit. Leaving out one of two
// experiments of equal information widens every error by √2.
TEST_F(ErrorAnalysisWeightCommands, ConsistencyAndInformationOfTwoExperiments) {
  const std::string names[3] = {"", "xp 1 -SV-AUC", "xp 2 -SV-AUC"};
  const std::string consistency = std::string(TEMPPATH) + "__ConsistencyMatrix_Results.txt";
  const std::string information = std::string(TEMPPATH) + "__InformationMatrix_Results.txt";
  for (const float shift : {0.0f, 0.02f}) {
    SCOPED_TRACE(shift);
    if (shift > 0) {
      x2->Meniscus -= shift;
      W().CmFitStart();
    }
    const float s0 = pfSed[1], d0 = pfDiffCoeff[1];
    hb().clear();
    std::filesystem::remove(consistency);
    hb().expectMessageBox("add Simplex before", plat::IDNO);
    hb().expectMessageBox("group experiments?", plat::IDNO);
    W().CmGMMMConsistencyMat();
    ASSERT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_TRUE(x1->bIsActive);
    EXPECT_TRUE(x2->bIsActive);
    EXPECT_EQ(pfSed[1], s0);
    EXPECT_EQ(pfDiffCoeff[1], d0);
    std::ifstream file(consistency);
    const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(report.empty());
    for (int e = 1; e <= 2; ++e) {
      const int f = 3 - e;
      // J*, chisq{e, fit all except e}, chisq{e, fit all}
      const auto jstar = ReportRow(report, "(Un)Predictability", names[e]);
      const auto pairwise = ReportRow(report, "Pairwise (In)Consistency", names[f]);
      const auto local = ReportRow(report, "local chisquare{e,fit f}", names[f]);
      ASSERT_EQ(jstar.size(), 3u) << report;
      ASSERT_EQ(pairwise.size(), 2u) << report;
      ASSERT_EQ(local.size(), 2u) << report;
      EXPECT_NEAR(local[e - 1] / jstar[1], 1.0, 1e-5) << "the other's fit predicts e alike";
      if (shift == 0) {
        EXPECT_LT(jstar[0], 0.03) << names[e];
        EXPECT_LT(pairwise[e - 1], 0.03) << names[e];
      } else {
        EXPECT_GT(jstar[0], 0.2) << names[e];
        EXPECT_GT(pairwise[e - 1], 0.2) << names[e];
      }
    }
    if (shift > 0) continue;
    // Of two equal designs, either alone has errors √2 times those of both.
    hb().clear();
    std::filesystem::remove(information);
    hb().expectMessageBox("group experiments?", plat::IDNO);
    W().CmGMMMInformationMat();
    ASSERT_EQ(hb().pendingAnswers(), 0u);
    EXPECT_TRUE(x1->bIsActive);
    EXPECT_TRUE(x2->bIsActive);
    std::ifstream infofile(information);
    const std::string info((std::istreambuf_iterator<char>(infofile)), std::istreambuf_iterator<char>());
    for (const char* label : {"           D/M1:", "             s1:"}) {
      const auto row = ReportRow(info, "Information matrix:", label);
      ASSERT_EQ(row.size(), 2u) << info;
      EXPECT_NEAR(row[0], std::sqrt(2.0) - 1, 0.05) << label;
      EXPECT_NEAR(row[1], std::sqrt(2.0) - 1, 0.05) << label;
    }
  }
}

}  // namespace
