// A Monte Carlo analysis of a multi-signal fit, run as a user runs it: the two generated signals
// (absorbance scans at 0.003 cm, read by the fit resampled onto the 0.001 cm common grid) fitted
// with both s-values floated, then a few iterations. Each iteration fits best fit plus noise. The
// synthetic scans were the best fit at the scans' radii plus noise, which the fit read resampled:
// near the bottom the chord between radii is far from the curve, and the iterations landed off
// the fit at about twice its chi-square with no errors given. The twin, an ordinary velocity
// fit's Monte Carlo, is ErrorAnalysisProgram.MonteCarloWhoseIterationsAllConvergeSaysNothingOfConvergence.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "multisignalprogramfixture.h"

namespace {

class MultiSignalMonteCarloProgram : public MultiSignalProgramTest {};

TEST_F(MultiSignalMonteCarloProgram, IterationsFitBestFitPlusNoiseAndStandAroundTheFit) {
  ASSERT_EQ(Run(GenerateOnOneTemplate()), 0) << err_;
  RemoveAllData();
  ASSERT_FALSE(Files(0).empty()) << err_;
  ASSERT_FALSE(Files(1).empty()) << err_;
  const std::string path = dir_ + "mc.dat";
  const int n = 6;
  ASSERT_EQ(Run(LoadAndLink(MultiSignalDialog(0.9, true)) + "command 212\nseed 1\ncommand 215\ninput " +
                std::to_string(n) + " match \"number of iterations\"\ninput 0.5 match \"confidence level\"\nsave \"" +
                path + "\"\nmessagebox No match \"add to pre-existing\"\nmessagebox No match randomize\n"
                "messagebox No match \"show residuals\"\ncommand 547\n"),
            0)
      << err_;
  ASSERT_EQ(GetNExpAllocated(), 2) << err_;
  // The fit as the analysis left it (a Global Run and a refit after it repeat it).
  const double fit = CalculateReducedChiSquare();
  ASSERT_GT(fit, 0.5) << err_;
  ASSERT_LT(fit, 2.0) << err_;
  // The summary gives the iterations' statistics (not "landed away from the fit").
  const std::string head = "Monte-Carlo Error Analysis, " + std::to_string(n) + " iterations, confidence level";
  EXPECT_NE(out_.find(head), std::string::npos) << err_;
  EXPECT_EQ(out_.find("landed away"), std::string::npos) << err_;
  // Every iteration fits its synthetic data about as well as the fit fitted the measured data
  // (the noise is the fit's residuals); the faulty iterations came to about twice.
  std::ifstream raw(path + "-raw");
  int rows = 0;
  for (std::string line; std::getline(raw, line);) {
    if (line.empty()) continue;
    ++rows;
    std::istringstream fields(line);
    std::vector<double> v;
    for (double x; fields >> x;) v.push_back(x);
    ASSERT_GE(v.size(), 3u) << line;
    EXPECT_LT(v.back(), 1.3 * fit) << line;
    EXPECT_GT(v.back(), 0.7 * fit) << line;
  }
  EXPECT_EQ(rows, n);
}

}  // namespace
