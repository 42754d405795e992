// The annealing settings asked when annealing is chosen as the fit method.
#include <gtest/gtest.h>

#include <string>

#include "common/paramnames.h"
#include "fitting/newoptimize.h"
#include "fitting/services.h"
#include "platform/headless/headless.h"

namespace {

struct AnnealPromptCase {
  const char* steps;
  const char* finalMethod;
  int expectedSteps;
  bool refused;
  bool finalML;
  bool finalSimplex;
};

class AnnealPrompts : public ::testing::TestWithParam<AnnealPromptCase> {};

TEST_P(AnnealPrompts, StepsBelowTwoAreRefusedAndOnlyExactMethodCodesChooseAFinalFit) {
  const AnnealPromptCase& c = GetParam();
  nSANumberOfTemps = 10;
  bSAFinalML = true;
  bSAFinalSimplex = false;
  auto& be = plat::headless::defaultBackend();
  be.expectInput("starting 'temperature'", "2");
  be.expectInput("# of temperature steps", c.steps);
  // Fewer than two steps are asked again with the reason; the second answer keeps 10.
  if (c.refused) be.expectInput("number of temperature steps must be a whole number from 2 to 1000000", "10");
  be.expectInput("# of iterations per temperature", "500");
  be.expectInput("final ML (1), Simplex (2), or none (0)", c.finalMethod);
  // A code that is no whole number from 0 to 2 is asked again; 0 then chooses none.
  if (std::string(c.finalMethod) == "1.5") be.expectInput("must be a whole number from 0 to 2", "0");
  AskAnnealingSettings();
  EXPECT_EQ(nSANumberOfTemps, c.expectedSteps);
  EXPECT_EQ(bSAFinalML, c.finalML);
  EXPECT_EQ(bSAFinalSimplex, c.finalSimplex);
  EXPECT_FLOAT_EQ(SAmaxTemp, 2.0f);
  EXPECT_EQ(be.pendingAnswers(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnnealPrompts,
                         ::testing::Values(AnnealPromptCase{"1", "1", 10, true, true, false},
                                           AnnealPromptCase{"0", "2", 10, true, false, true},
                                           AnnealPromptCase{"2", "0", 2, false, false, false},
                                           AnnealPromptCase{"25", "1.5", 25, false, false, false}),
                         [](const ::testing::TestParamInfo<AnnealPromptCase>& info) {
                           return paramnames::Identifier(std::string("steps ") + info.param.steps + " final " +
                                                         info.param.finalMethod);
                         });

}  // namespace
