// Certified nonlinear least-squares problems (NIST StRD) through the Marquardt-Levenberg
// core: every parameter to at least four correct digits, from the second start and, for the
// problems that stopped early before (ill-conditioned exponentials, a damped step that fell
// below the old relative limit), from the first; and a fit that has converged stops instead
// of running its iterations out without evaluating.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fitfixture.h"
#include "strd.h"

extern bool bSimAnnealMin;
extern bool bMarquardLevenbergMin;

using namespace fittest;

namespace {

std::string DataFolder() {
  std::string f = __FILE__;
  return f.substr(0, f.find_last_of('/')) + "/nist/";
}

struct StrdCase {
  const char* name;
  int p;
  double (*model)(double, const std::vector<float>&);
};

double Misra1a(double x, const std::vector<float>& b) { return b[1] * (1 - std::exp(-b[2] * x)); }
double Chwirut2(double x, const std::vector<float>& b) { return std::exp(-b[1] * x) / (b[2] + b[3] * x); }
double DanWood(double x, const std::vector<float>& b) { return b[1] * std::pow(x, b[2]); }
double Lanczos(double x, const std::vector<float>& b) {
  return b[1] * std::exp(-b[2] * x) + b[3] * std::exp(-b[4] * x) + b[5] * std::exp(-b[6] * x);
}
double MGH17(double x, const std::vector<float>& b) {
  return b[1] + b[2] * std::exp(-x * b[4]) + b[3] * std::exp(-x * b[5]);
}
double BoxBOD(double x, const std::vector<float>& b) { return b[1] * (1 - std::exp(-b[2] * x)); }
double MGH10(double x, const std::vector<float>& b) { return b[1] * std::exp(b[2] / (x + b[3])); }
double Roszman1(double x, const std::vector<float>& b) {
  return b[1] - b[2] * x - std::atan(b[3] / (x - b[4])) / 3.14159265358979323846;
}
double Rat43(double x, const std::vector<float>& b) { return b[1] / std::pow(1 + std::exp(b[2] - b[3] * x), 1 / b[4]); }

struct StrdRun {
  StrdProblem data;
  LeastSquaresProblem prob;
  int iterations = 0;
};

// Fits one problem from the given start with Marquardt-Levenberg.
bool RunStrd(const StrdCase& c, int start, StrdRun* r) {
  if (!ReadStrd(DataFolder() + c.name + ".dat", c.p, &r->data)) return false;
  LoadStrd(r->data, start, c.model, &r->prob);
  bool ok = OptimizeProblem(r->prob, nullptr).fitted;
  r->iterations = nsimpl;
  return ok;
}

// Marquardt-Levenberg chosen for a test's fits, the optimizer chosen before put back after it.
struct WithMarquardtLevenberg {
  WithMarquardtLevenberg() : sa(bSimAnnealMin), ml(bMarquardLevenbergMin) {
    bSimAnnealMin = false;
    bMarquardLevenbergMin = true;
  }
  ~WithMarquardtLevenberg() {
    bSimAnnealMin = sa;
    bMarquardLevenbergMin = ml;
  }
  bool sa, ml;
};

}  // namespace

TEST(Strd, IllConditionedAndHigherDifficultyProblemsToFourDigits) {
  EngineState state;
  const WithMarquardtLevenberg ml;
  struct Case {
    StrdCase c;
    int start;
  } cases[] = {{{"Lanczos2", 6, Lanczos}, 2}, {{"Lanczos2", 6, Lanczos}, 1}, {{"MGH17", 5, MGH17}, 2},
               {{"BoxBOD", 2, BoxBOD}, 2},     {{"MGH10", 3, MGH10}, 2}};
  for (const Case& k : cases) {
    StrdRun r;
    ASSERT_TRUE(RunStrd(k.c, k.start, &r)) << k.c.name << " start " << k.start;
    for (int i = 0; i < k.c.p; i++)
      EXPECT_GE(StrdLre(r.prob.par[i + 1], r.data.certified[i]), 4.0)
          << k.c.name << " start " << k.start << " b" << i + 1 << " = " << r.prob.par[i + 1] << ", certified "
          << r.data.certified[i];
    // Every damped step evaluates its trial: no iteration idles without an evaluation.
    EXPECT_LE(r.iterations, r.prob.evaluations) << k.c.name << " start " << k.start;
  }
}

TEST(Strd, LowerDifficultyProblemsToFourDigitsFromStartTwo) {
  EngineState state;
  const WithMarquardtLevenberg ml;
  const StrdCase cases[] = {{"Misra1a", 2, Misra1a}, {"Chwirut2", 3, Chwirut2}, {"DanWood", 2, DanWood}};
  for (const StrdCase& c : cases) {
    StrdProblem s;
    ASSERT_TRUE(ReadStrd(DataFolder() + c.name + ".dat", c.p, &s)) << c.name;
    LeastSquaresProblem prob;
    LoadStrd(s, 2, c.model, &prob);
    ASSERT_TRUE(OptimizeProblem(prob, nullptr).fitted) << c.name;
    for (int i = 0; i < c.p; i++)
      EXPECT_GE(StrdLre(prob.par[i + 1], s.certified[i]), 4.0)
          << c.name << " b" << i + 1 << " = " << prob.par[i + 1] << ", certified " << s.certified[i];
  }
}

// Problems weighted 1 whose residuals are thousandths (their own scatter, not the weight, sets
// their errors): every certified parameter is determined, so the end test names none undetermined
// and probes none across a range. Errors taken at a weight of 1 named b4 of Roszman1 (-181)
// undetermined and probed the fit to 421-427 evaluations; Marquardt-Levenberg alone takes 47
// and 41 from the two starts, and the fit now costs that within 15 %.
TEST(Strd, ParametersWeightedOneAreJudgedByTheirScatter) {
  EngineState state;
  const WithMarquardtLevenberg ml;
  struct Case {
    StrdCase c;
    int start;
    int evaluations;  // Marquardt-Levenberg's own; 0: not counted
  } cases[] = {{{"Roszman1", 4, Roszman1}, 1, 47},
               {{"Roszman1", 4, Roszman1}, 2, 41},
               {{"Rat43", 4, Rat43}, 1, 0},
               {{"Rat43", 4, Rat43}, 2, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.c.name) + " start " + std::to_string(k.start));
    StrdRun r;
    ASSERT_TRUE(RunStrd(k.c, k.start, &r));
    for (int i = 0; i < k.c.p; i++) EXPECT_GE(StrdLre(r.prob.par[i + 1], r.data.certified[i]), 4.0) << "b" << i + 1;
    const std::string ending = LastFitEnding().Text();
    EXPECT_EQ(ending.find("undetermined"), std::string::npos) << ending;
    if (k.evaluations > 0) EXPECT_LE(r.prob.evaluations, k.evaluations * 115 / 100);
  }
}
