// The integration ranges of the Monte-Carlo analysis: the questions (a range kept only when
// both limits are confirmed, at most ten) and the recorded entries with their labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "distributions/distribstate.h"
#include "fitting/montecarlo.h"
#include "xpfiles/xp_fixture.h"

namespace {

class ErrorAnalysisMCIntegration : public XpTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    bMonteCarloMixContiDiscMCIntegration = false;
    MonteCarloMCDIntegrationnranges = 0;
    XpTest::TearDown();
  }
};

}  // namespace

TEST_F(ErrorAnalysisMCIntegration, RangesNeedBothLimitsAndStopAtTen) {
  PutVelocity(1);
  PutVelocity(3);
  ppAllExperiments[1]->bIsActive = ppAllExperiments[3]->bIsActive = true;
  // Range 1 as suggested, range 2 dropped (its s-max cancelled), range 3 typed.
  hb().expectInput("s-min for integration", "0.5");
  hb().expectInput("s-max for integration", "12");
  hb().expectMessageBox("another integration range?", plat::IDYES);
  hb().expectInput("s-min for integration", "2");
  hb().expectInputCancel("s-max for integration");
  hb().expectMessageBox("another integration range?", plat::IDYES);
  hb().expectInput("s-min for integration", "2");
  hb().expectInput("s-max for integration", "4.5");
  hb().expectMessageBox("another integration range?", plat::IDNO);
  EXPECT_EQ(AskMonteCarloIntegrationRanges(0.5f, 12.0f), 2);
  EXPECT_TRUE(bMonteCarloMixContiDiscMCIntegration);
  EXPECT_FLOAT_EQ(pMonteCarloMixContiDiscMCIntegrationSLowLim[2], 2.0f);
  EXPECT_FLOAT_EQ(pMonteCarloMixContiDiscMCIntegrationSUpLim[2], 4.5f);

  // Two entries per range and active experiment, in range order.
  std::vector<std::string> labels;
  std::vector<float> values(9, -7.0f);
  ASSERT_EQ(MonteCarloIntegrationEntries(values.data(), &labels), 8);
  ASSERT_EQ(labels.size(), 8u);
  // Each entry is named by the experiment's file name (shortened in the label).
  auto starts = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
  EXPECT_TRUE(starts(labels[0], "signal1 (0.500 to 12.000) (/")) << labels[0];
  EXPECT_TRUE(starts(labels[1], "sw1 (0.500 to 12.000) (/")) << labels[1];
  EXPECT_TRUE(starts(labels[2], "signal1 (0.500 to 12.000) (/")) << labels[2];
  EXPECT_TRUE(starts(labels[7], "sw2 (2.000 to 4.500) (/")) << labels[7];
  EXPECT_EQ(values[0], -7.0f);  // entries start at 1
  EXPECT_EQ(values[8], 0.0f);

  // A first range not confirmed switches the statistics off; an eleventh range is refused.
  hb().expectInputCancel("s-min for integration");
  EXPECT_EQ(AskMonteCarloIntegrationRanges(1, 5), 0);
  EXPECT_FALSE(bMonteCarloMixContiDiscMCIntegration);
  EXPECT_EQ(MonteCarloIntegrationEntries(values.data(), &labels), 0);
  for (int r = 1; r <= 10; ++r) {
    hb().expectInput("s-min for integration", std::to_string(r));
    hb().expectInput("s-max for integration", std::to_string(r + 1));
    hb().expectMessageBox("another integration range?", plat::IDYES);
  }
  hb().expectMessageBox("at most 10 integration ranges", plat::IDOK);
  EXPECT_EQ(AskMonteCarloIntegrationRanges(1, 5), 10);
  EXPECT_FLOAT_EQ(pMonteCarloMixContiDiscMCIntegrationSUpLim[10], 11.0f);
}

// The recorded entries are the integrals of each experiment's distribution over each range:
// amounts at the grid points inside it and their s-weighted average, at slots 1 and 3.
TEST_F(ErrorAnalysisMCIntegration, EntriesHoldTheIntegralsOfEachExperiment) {
  PutVelocity(1);
  PutVelocity(3);
  std::vector<float> s{0, 2, 4, 6}, m{0, 1e4f, 2e4f, 3e4f}, c1{0, 1, 2, 3}, c3{0, 2, 4, 6};
  nMCDspecies1 = 3;
  MCDcont1S = s.data();
  MCDcont1M = m.data();
  MCDbNormalize = false;
  CExperiment* x[2] = {ppAllExperiments[1], ppAllExperiments[3]};
  x[0]->MCDlocCont1Concs = c1.data();
  x[1]->MCDlocCont1Concs = c3.data();
  for (CExperiment* e : x) e->bIsActive = true, e->alloccont1 = 3;
  hb().expectInput("s-min for integration", "0.5");
  hb().expectInput("s-max for integration", "12");
  hb().expectMessageBox("another integration range?", plat::IDYES);
  hb().expectInput("s-min for integration", "2");
  hb().expectInput("s-max for integration", "4.5");
  hb().expectMessageBox("another integration range?", plat::IDNO);
  ASSERT_EQ(AskMonteCarloIntegrationRanges(0.5f, 12.0f), 2);
  std::vector<float> values(9, 0.0f);
  ASSERT_EQ(MonteCarloIntegrationEntries(values.data(), nullptr), 8);
  const float expected[9] = {0, 6, 28 / 6.0f, 12, 28 / 6.0f, 3, 10 / 3.0f, 6, 10 / 3.0f};
  for (int k = 1; k <= 8; ++k) EXPECT_FLOAT_EQ(values[k], expected[k]) << k;
  for (CExperiment* e : x) e->MCDlocCont1Concs = nullptr, e->alloccont1 = 0;
  nMCDspecies1 = 0;
  MCDcont1S = MCDcont1M = nullptr;
}
