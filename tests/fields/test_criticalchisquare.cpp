// The critical reduced chi-square of the loaded example through the whole program: before any
// run there is no chi-square to scale and the command says so; after a Global Run the critical
// value is the run's reduced chi-square times the F-statistics factor.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "experiments/xpcollection.h"
#include "fields/examplesweep.h"
#include "kit/stats.h"

using CriticalChiSquareProgram = ExampleSweepTest;

TEST_F(CriticalChiSquareProgram, NeedsARunOfTheLoadedDataAndScalesItsChiSquare) {
  ASSERT_TRUE(sourcetree::ExampleIsThere());
  FreshWithExample();
  const std::string ask = "input 0.683\ninput 100\ninput 10\n";
  auto run = [&](const std::string& script) {
    std::ostringstream out, err;
    const int rc = plat::script::RunScript(script, "test", {dir_ + "example/twospecies.talvorn"}, out, err);
    EXPECT_EQ(rc, 0) << err.str() << out.str();
    return out.str();
  };
  // Loaded, no run: refused before any prompt, no critical value.
  const std::string before = run("autoack on\ndialog 306\ncommand 882\n");
  EXPECT_NE(before.find("no fit yet: run the model or a fit first"), std::string::npos) << before;
  EXPECT_EQ(before.find("critical red. chi-square at"), std::string::npos) << before;
  const double dataAgainstNoFit = CalculateReducedChiSquare();

  // After a Global Run: the run's chi-square scaled.
  FreshWithExample();
  bAlternateFStatistics = false;
  const std::string after = run("autoack on\ndialog 306\ncommand 213\n" + ask + "command 882\n");
  const size_t at = after.find("confidence level is ");
  ASSERT_NE(at, std::string::npos) << after;
  const double shown = std::stod(after.substr(at + 20));
  const double chi = CalculateReducedChiSquare();
  EXPECT_GT(chi, 0.1);
  EXPECT_LT(chi, dataAgainstNoFit / 10);  // the run's, not the data's against a zero fit
  EXPECT_NEAR(shown, chi * AcceptableVarianceAltFlexPointsParams(0.683, 100, 10), 1e-5 * shown + 1e-6);
}
