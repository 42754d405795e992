// Certified nonlinear least-squares problems (NIST StRD) through the Marquardt-Levenberg
// core: from the second start every parameter to at least four correct digits.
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

// Log relative error: the number of correct significant digits.
double Lre(double value, double certified) {
  double rel = std::fabs(value - certified) / std::fabs(certified);
  return rel == 0 ? 11 : -std::log10(rel);
}

}  // namespace

TEST(Strd, LowerDifficultyProblemsToFourDigitsFromStartTwo) {
  EngineState state;
  bool sa = bSimAnnealMin, ml = bMarquardLevenbergMin;
  bSimAnnealMin = false;
  bMarquardLevenbergMin = true;
  const StrdCase cases[] = {{"Misra1a", 2, Misra1a}, {"Chwirut2", 3, Chwirut2}, {"DanWood", 2, DanWood}};
  for (const StrdCase& c : cases) {
    StrdProblem s;
    ASSERT_TRUE(ReadStrd(DataFolder() + c.name + ".dat", c.p, &s)) << c.name;
    LeastSquaresProblem prob;
    prob.x = s.x;
    prob.y = s.y;
    prob.sigma.assign(s.x.size(), 1.0);
    prob.model = c.model;
    prob.par.assign(1, 0.0f);
    for (double v : s.start2) prob.par.push_back(static_cast<float>(v));
    ASSERT_TRUE(OptimizeProblem(prob, nullptr)) << c.name;
    for (int i = 0; i < c.p; i++)
      EXPECT_GE(Lre(prob.par[i + 1], s.certified[i]), 4.0)
          << c.name << " b" << i + 1 << " = " << prob.par[i + 1] << ", certified " << s.certified[i];
  }
  bSimAnnealMin = sa;
  bMarquardLevenbergMin = ml;
}
