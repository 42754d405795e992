// The error analyses of the Statistics menu run as a user runs them: scripts on the example
// analysis (two species in twelve interference scans), fitted first. A Monte Carlo analysis
// whose fits stop short leaves them out of its statistics and says so; a confidence search
// suggests a range that holds its interval and refuses an empty one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/sourcetree.h"
#include "fitting/newoptimize.h"
#include "parameters/globalparams.h"
#include "parameters/store_snapshot.h"
#include "resources/globaltemplates.h"
#include "shell/program_fixture.h"
#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;

class ErrorAnalysisProgram : public WholeProgramTest {
 protected:
  void SetUp() override {
    WholeProgramTest::SetUp();
    ASSERT_TRUE(sourcetree::ExampleIsThere());
    fs::copy(sourcetree::Example(), dir_ + "example", fs::copy_options::recursive);
  }
  // The suites after a c(s) test in the binary start from the program's model, not c(s).
  struct StartModelsAfter {
    ~StartModelsAfter() { StartModels(); }
  };
  // The two questions of a c(s) fit with its normal equations exported (the default).
  static constexpr const char* kContinuousQuestions =
      "messagebox Yes match \"pre-calculate internally?\"\nmessagebox No match \"external optimization complete?\"\n";
  // The c(s) model of the example: `nodes` from 0.5 to 15 S, f/f0 floated from 1.2, P 0.68.
  static std::string ContinuousModel(int nodes) {
    auto id = [](const char* name) { return std::to_string(GlobalParamsControlId(name)); };
    return "command 520\ndialog 320 " + id("c1Edit") + "=" + std::to_string(nodes) + " " + id("d1Edit") +
           "=0.5 " + id("s1Edit") + "=15 " + id("c3Edit") + "=1.2 " + id("c3Ch") + "=1 " + id("d2Edit") +
           "=0.68 press 1\n";
  }
  void TearDown() override {
    // The fit method and the annealing schedule a script chose, back to the program's start.
    bSimAnnealMin = bMarquardLevenbergMin = false;
    SAmaxTemp = SATemperature = 2.0f;
    nSANumberOfTemps = 10;
    nSAItMax = 500;
    bSAFinalML = true;
    bSAFinalSimplex = false;
    WholeProgramTest::TearDown();
  }
  // Runs `script` after the example is opened and fitted with the default method at seed 1.
  int RunFitted(const std::string& script) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript("autoack on\ndialog 306\nseed 1\ncommand 215\n" + script, "test",
                                           {dir_ + "example/twospecies.talvorn"}, out, err);
    out_ = out.str();
    err_ = err.str() + "\n" + out_;
    return rc;
  }
  // The text of the last box with this caption ("" when none was shown).
  std::string LastBox(const std::string& caption) const {
    const std::string head = "messagebox\t" + caption + "\t";
    const std::size_t at = out_.rfind(head);
    if (at == std::string::npos) return {};
    const std::size_t from = at + head.size();
    return out_.substr(from, out_.find('\t', from) - from);
  }
  // The suggestion shown with the first prompt holding `prompt`.
  double Suggested(const std::string& prompt) const {
    const std::size_t at = out_.find(prompt + "\t");
    const std::size_t s = at == std::string::npos ? at : out_.find("(suggested ", at);
    return s == std::string::npos ? 0.0 : std::atof(out_.c_str() + s + 11);
  }
  static int Lines(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
  }
  // The Monte Carlo command's questions: 8 iterations at level 0.5, its files at `path`.
  static std::string MonteCarlo(const std::string& path) {
    return "input 8 match \"number of iterations\"\ninput 0.5 match \"confidence level\"\nsave \"" + path +
           "\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
           "messagebox No match \"show residuals\"\ncommand 547\n";
  }
};

// Simulated Annealing from the menu of a program that fits by Marquardt-Levenberg: a Cancel at its
// first prompt leaves the fit method and the schedule as they were and asks nothing more; its
// prompts answered choose annealing with what was typed.
TEST_F(ErrorAnalysisProgram, AnnealingCancelLeavesTheFitMethodAsItWasAndAnswersChooseIt) {
  ASSERT_EQ(Run("autoack on\ncommand 818\ninput cancel match starting\ncommand 958\n"), 0) << err_;
  EXPECT_TRUE(bMarquardLevenbergMin);
  EXPECT_FALSE(bSimAnnealMin);
  EXPECT_FLOAT_EQ(SAmaxTemp, 2.0f);
  EXPECT_EQ(out_.find("# of temperature steps"), std::string::npos) << out_;

  ASSERT_EQ(Run("autoack on\ninput 0.5 match starting\ninput 4 match \"# of temperature steps\"\n"
                "input 20 match \"# of iterations per temperature\"\ninput 2 match \"final ML\"\ncommand 958\n"),
            0)
      << err_;
  EXPECT_FALSE(bMarquardLevenbergMin);
  EXPECT_TRUE(bSimAnnealMin);
  EXPECT_FLOAT_EQ(SAmaxTemp, 0.5f);
  EXPECT_EQ(nSANumberOfTemps, 4);
  EXPECT_EQ(nSAItMax, 20);
  EXPECT_TRUE(bSAFinalSimplex);
}

// Simulated annealing of two temperatures of one evaluation each, without a final stage, stops
// every iteration's fit at its cap near the start: those fits had been counted, and the limits
// were those of the start (errors of 0). Now none is recorded and the summary says why; the
// default simplex converges in every iteration and its summary gives the spread alone.
TEST_F(ErrorAnalysisProgram, MonteCarloLeavesOutIterationsThatDidNotConvergeAndSaysHowMany) {
  const std::string path = dir_ + "capped.dat";
  ASSERT_EQ(RunFitted("input 0.01 match starting\ninput 2 match \"# of temperature steps\"\n"
                      "input 1 match \"# of iterations per temperature\"\ninput 0 match \"final ML\"\ncommand 958\n" +
                      MonteCarlo(path)),
            0)
      << err_;
  const std::string summary = LastBox("Monte-Carlo Error Analysis");
  EXPECT_EQ(summary.rfind("Monte-Carlo Error Analysis, 0 iterations: no statistics can be computed", 0), 0u) << summary;
  EXPECT_NE(summary.find("\\n8 of 8 iterations did not converge and are left out of the statistics (the last: "
                         "stopped after "),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("at its limit of 1 at the last temperature: not converged)"), std::string::npos) << summary;
  EXPECT_EQ(Lines(path + "-raw"), 0);
}

// The iterations stand around the fit and give their statistics; the fit is left as it was (its
// global parameters saved before and after the analysis are the same file).
TEST_F(ErrorAnalysisProgram, MonteCarloWhoseIterationsAllConvergeSaysNothingOfConvergence) {
  const std::string path = dir_ + "converged.dat";
  ASSERT_EQ(RunFitted("save \"" + dir_ + "before.global_species\"\ncommand 717\n" + MonteCarlo(path) + "save \"" +
                      dir_ + "after.global_species\"\ncommand 717\n"),
            0)
      << err_;
  const auto read = [](const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = read(dir_ + "before.global_species");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(read(dir_ + "after.global_species"), before);
  const std::string summary = LastBox("Monte-Carlo Error Analysis");
  EXPECT_EQ(summary.rfind("Monte-Carlo Error Analysis, 8 iterations, confidence level 0.500000", 0), 0u) << summary;
  EXPECT_EQ(summary.find("converge"), std::string::npos) << summary;
  double half = 0, lower = 0, upper = 0, sd = 0;
  const std::size_t at = summary.find("\\ns1: error +/- ");
  ASSERT_NE(at, std::string::npos) << summary;
  ASSERT_EQ(std::sscanf(summary.c_str() + at, "\\ns1: error +/- %le, [%le,%le] (std = %le)", &half, &lower, &upper, &sd),
            4)
      << summary;
  EXPECT_GT(sd, 0.0);
  EXPECT_LT(lower, upper);
  EXPECT_EQ(Lines(path + "-raw"), 8);
}

// The search for s1 at 68.3 %: its range was suggested from the best fit to the best fit (3.4937
// to 3.4937), and accepted it tested nothing ("limit not found" both ways). The suggestion now
// comes from the covariance error and holds the interval, not more than a few times wider than
// it; an empty range typed is refused naming both fields and asked again, and the range typed
// then is searched.
TEST_F(ErrorAnalysisProgram, ConfidenceSearchSuggestsARangeThatHoldsTheIntervalAndRefusesAnEmptyOne) {
  ASSERT_EQ(RunFitted("messagebox OK match \"adjustable parameters\"\nmessagebox OK match \"uncheck parameter\"\n"
                      "dialog 306 404=0\ndialog 399\nmessagebox OK match \"constrained is\"\n"
                      "input 0.683 match \"please enter P\"\n"
                      "input 3.5 match \"maximum value\"\ninput 3.5 match \"minimum value\"\n"
                      "input 3.7 match \"maximum value\"\ninput 3.3 match \"minimum value\"\n"
                      "input 0.004 match step-size\nmessagebox No match \"add Simplex\"\ncommand 574\n"),
            0)
      << err_;
  EXPECT_NE(out_.find("messagebox\tConfidence Search\tmaximum value for search 3.5 must differ from minimum value for "
                      "search 3.5"),
            std::string::npos)
      << out_;
  const float best = pfSed[1];
  const std::string report = LastBox("Confidence Search");
  float low = 0, up = 0;
  const std::size_t at = report.find("68.3% interval from ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "68.3%% interval from %f to %f", &low, &up), 2) << report;
  ASSERT_LT(low, best);
  ASSERT_GT(up, best);
  const double hi = Suggested("please enter maximum value for search"),
               lo = Suggested("please enter minimum value for search");
  EXPECT_GT(hi, up) << out_;
  EXPECT_LT(lo, low) << out_;
  EXPECT_LT(hi - best, 5.0 * (up - best));
  EXPECT_LT(best - lo, 5.0 * (best - low));
}

// c(s) of the example with the frictional ratio floated, its normal equations exported (the
// default): a fit asks whether to pre-calculate internally and whether the outside solver is
// done once. Each Monte Carlo iteration is a fit, and every iteration asked both again (2000
// questions in an analysis of 1000); the iterations now ask once for the analysis. Twin: the
// next analysis, another command, asks again.
TEST_F(ErrorAnalysisProgram, ContinuousDistributionMonteCarloAsksItsQuestionsOnce) {
  StartModelsAfter startModelsAfter;
  const std::string questions = kContinuousQuestions;
  auto monteCarlo = [&](const std::string& path) {
    return "input 3 match \"number of iterations\"\ninput 0.5 match \"confidence level\"\nsave \"" + path +
           "\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
           "messagebox No match \"show residuals\"\n" + questions + "command 547\n";
  };
  ASSERT_EQ(RunFitted(ContinuousModel(40) + "command 212\n" + questions + "command 215\n" + monteCarlo(dir_ + "first.dat") +
                      monteCarlo(dir_ + "second.dat")),
            0)
      << err_;
  std::size_t asked = 0;
  for (std::size_t at = 0; (at = out_.find("pre-calculate internally?\t", at)) != std::string::npos; ++at) ++asked;
  EXPECT_EQ(asked, 3u) << out_;
  EXPECT_EQ(Lines(dir_ + "first.dat-raw"), 3);
  EXPECT_EQ(Lines(dir_ + "second.dat-raw"), 3);
}

// c(s) of the example with the frictional ratio floated, fitted, then a Monte Carlo of three
// iterations: the distribution table copied after it was the last iteration's (at 40 nodes f/f0
// 1.48102, and D and M with it, where the fit's is 1.4464), and the result text stayed empty until the
// next run. Now the table copied after the analysis is the one before it (that of a Global Run at
// the fit, which gives the fit's table), and the result text after it shows the fit's chi-square.
TEST_F(ErrorAnalysisProgram, MonteCarloLeavesTheFitsDistributionAndItsResultText) {
  StartModelsAfter startModelsAfter;
  const std::string questions = kContinuousQuestions;
  const std::string before = dir_ + "before.svg", after = dir_ + "after.svg";
  ASSERT_EQ(RunFitted(ContinuousModel(20) + "command 212\n" + questions + "command 215\ncommand 274\n" + questions +
                      "command 213\ncommand 274\npicture \"" + before +
                      "\"\ninput 3 match \"number of iterations\"\ninput 0.5 match \"confidence level\"\nsave \"" +
                      dir_ + "mc.dat\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
                      "messagebox No match \"show residuals\"\n" + questions + "command 547\ncommand 274\npicture \"" +
                      after + "\"\n"),
            0)
      << err_;
  std::vector<std::string> tables;
  for (std::size_t at = 0; (at = out_.find("\nclipboard\t\t", at)) != std::string::npos; ++at) {
    const std::size_t from = at + 12;
    tables.push_back(out_.substr(from, out_.find('\t', from) - from));
  }
  ASSERT_EQ(tables.size(), 3u) << out_;
  double s = 0, d = 0, m = 0, ff0 = 0;
  ASSERT_EQ(std::sscanf(tables[0].c_str(), "%lf %lf %lf %lf", &s, &d, &m, &ff0), 4) << tables[0];
  EXPECT_GT(ff0, 1.3) << "the frictional ratio was fitted from 1.2";
  EXPECT_EQ(tables[2], tables[1]) << "after the Monte Carlo";
  // The Global Run at the fit gives the fit's table: its s, D, M, f/f0 and Rh as copied, its
  // amounts within a millionth of the peak (the solve's zeros are round-off of 1e-9).
  const auto rows = [](const std::string& t) {
    std::vector<std::vector<double>> r;
    std::istringstream in(t);
    for (std::string row; std::getline(in, row, '\\');) {
      std::istringstream cells(row[0] == 'n' ? row.substr(1) : row);
      std::vector<double> v;
      for (double x; cells >> x;) v.push_back(x);
      if (v.size() == 6) r.push_back(v);
    }
    return r;
  };
  const auto fit = rows(tables[0]), run = rows(tables[1]);
  ASSERT_EQ(fit.size(), 20u) << tables[0];
  ASSERT_EQ(run.size(), fit.size()) << tables[1];
  for (std::size_t k = 0; k < fit.size(); ++k)
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(run[k][c], fit[k][c], c == 5 ? 1e-6 : 0.0) << "row " << k + 1 << " column " << c + 1;
  EXPECT_EQ(Lines(dir_ + "mc.dat-raw"), 3);
  // The result text: the fit's chi-square and counters before the analysis and after it.
  const auto line = [](const std::string& svg, const std::string& head) {
    std::ifstream in(svg);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::size_t at = text.find(head);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('<', at) - at);
  };
  ASSERT_NE(line(before, "red chisq = "), "") << "the fit's result text";
  for (const char* head : {"red chisq = ", "sim #"}) EXPECT_EQ(line(after, head), line(before, head)) << head;
}

// A + B on the example at a grid the reacting solver refuses (99 points, the automatic grid
// off): the fit says the model could not be computed, naming the setting; a covariance matrix
// after it said it was "interrupted by a key press". Now it names the failure as the fit did.
// Twin: a key pressed during the covariance matrix of the fitted example is said as a key.
TEST_F(ErrorAnalysisProgram, CovarianceNamesAModelThatCouldNotBeComputedAndAKeyAsAKey) {
  StoreSnapshot store;  // the Lamm settings and the model's parameters go back
  struct StartModelsAfter {
    ~StartModelsAfter() { StartModels(); }
  } startModelsAfter;
  // The twin first: the A + B model stays selected after its script.
  ASSERT_EQ(RunFitted("key 1\ncommand 541\n"), 0) << err_;
  EXPECT_EQ(LastBox("ERROR ANALYSIS"), "covariance matrix not computed: interrupted by a key press") << out_;

  const std::string grid = "default FE grid size = 99 is below the least the reacting solver takes";
  ASSERT_EQ(RunFitted("dialog 880 136=0 137=99 press 1\nmessagebox No match \"save new parameters as startup "
                      "default\"\ncommand 711\ncommand 267\ndialog \"A + B\" " +
                      std::to_string(GlobalParamsControlId("s1Ch")) + "=1 " +
                      std::to_string(GlobalParamsControlId("s4Ch")) + "=1 press 1\ncommand 212\ncommand 215\n"
                      "command 541\n"),
            0)
      << err_;
  ASSERT_NE(LastBox("Global Fit: NOT CONVERGED").find("the model could not be computed at"), std::string::npos)
      << out_;
  const std::string report = LastBox("ERROR ANALYSIS");
  EXPECT_EQ(report.rfind("covariance matrix not computed: the model could not be computed at ", 0), 0u) << report;
  EXPECT_NE(report.find(grid), std::string::npos) << report;
  EXPECT_EQ(report.find("key"), std::string::npos) << report;
}

}  // namespace
