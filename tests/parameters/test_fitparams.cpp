// The "Global Parameters" command: shared fields, template choice, read-back and the steps
// after OK, driven through scripted dialog answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fitting/fitstate.h"
#include "param_fixture.h"
#include "store_snapshot.h"
#include "parameters/lammsettings.h"
#include "parameters/ormodels.h"
#include "resources/commandids.h"

namespace {

// Runs the global-parameters command against a known species block and checks what it stores, what
// it shows in ParamTransferStruct, and what it leaves alone. SetUp() fills the four species and
// the solver settings after saving the store; a test then queues dialogs with control numbers and
// texts and calls CmFitParams(). TearDown() first requires that the queued answers were used and
// then puts the saved store back, so values do not leak into the next test.
class GlobalParamsCommand : public ModelWindowTest {
 protected:
  void SetUp() override {
    ModelWindowTest::SetUp();
    // Taken after the base SetUp() and before the assignments below, so it records the values the
    // test is about to overwrite.
    snapshot_ = std::make_unique<StoreSnapshot>();
    for (int n = 1; n <= 4; n++) {
      piComponentExist[n] = 1;
      pfConcentration[n] = 0.1f * n;
      pfDiffCoeff[n] = 10000.0f * n;
      pfSed[n] = 1.5f * n;
      piVaryConc[n] = piVaryDiffCoeff[n] = piVarySed[n] = 0;
    }
    FITTOL = 0.01f;
    MaxRelativeIncrease = 1.0;
    MinRelativeIncrease = 0.1;
    DesiredRelativeIncrease = 0.5;
  }
  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    ModelWindowTest::TearDown();
    // Destroying the snapshot restores the store. It comes after the base TearDown(), so saved
    // settings changed there are put back as well.
    snapshot_.reset();
  }
  std::unique_ptr<StoreSnapshot> snapshot_;
  int Count(const char* kind, const std::string& text) {
    int n = 0;
    for (const auto& e : hb().transcript())
      if (e.kind == kind && e.text.find(text) != std::string::npos) n++;
    return n;
  }
};

}  // namespace

TEST_F(GlobalParamsCommand, SpeciesDialogStoresTypedValuesAndKeepsUntouchedOnesExactly) {
  // Each preset holds something its display text cannot carry or might garble. Reading 4.12346
  // back would change pfSed[2], and reading 0.000 back would make FITTOL zero, so a field left as
  // shown must not be written to the store.
  pfSed[2] = 4.123456789f;  // shown as 4.12346
  pfDiffCoeff[3] = 33333.33f;  // shown with the digits it holds, not as a whole mass
  pfDiffCoeff[2] = 1e12f;      // the largest M: shown as it is, not as "999999995904"
  FITTOL = 3e-6f;           // shown as 0.000 per cent
  hb().expectDialog("306", {{406, "25000"}, {404, "1"}, {422, "0"}, {407, "2.5"}});
  W().CmFitParams();
  EXPECT_EQ(pfDiffCoeff[1], 25000.0f);
  EXPECT_EQ(pfSed[1], 2.5f);
  EXPECT_EQ(piVarySed[1], 1);
  EXPECT_EQ(piComponentExist[4], 0);
  EXPECT_EQ(pfSed[2], 4.123456789f);
  EXPECT_EQ(pfDiffCoeff[3], 33333.33f);
  EXPECT_EQ(FITTOL, 3e-6f) << "a tolerance below the display precision survives OK";
  EXPECT_STREQ(W().ParamTransferStruct.d3Edit, "33333.33");
  EXPECT_STREQ(W().ParamTransferStruct.d2Edit, "1e+12");
  EXPECT_EQ(pfDiffCoeff[2], 1e12f);
  EXPECT_STREQ(W().ParamTransferStruct.c1Edit, "1.000e-01");
  EXPECT_STREQ(W().ParamTransferStruct.c3Edit, "0.30000");
  // Species analysis floats the concentration of every species that exists.
  EXPECT_EQ(piVaryConc[1], 1);
  // Species 4 was unticked in the dialog, so its concentration is not floated although it existed
  // before.
  EXPECT_EQ(piVaryConc[4], 0);
  EXPECT_TRUE(bAutoVaryConc);
  EXPECT_FALSE(bDontRefreshScreen);
  EXPECT_TRUE(bConstraintInfoReleased);
}

TEST_F(GlobalParamsCommand, CancelTakesNothingBack) {
  // With this off, the dialog is number 400 and pfDiffCoeff holds diffusion coefficients instead
  // of masses, which is why 10000 appears with five decimals.
  bFitMandS = false;
  hb().expectDialog("400", {{406, "7"}, {401, "0"}}, {plat::IDCANCEL});
  W().CmFitParams();
  EXPECT_EQ(pfDiffCoeff[1], 10000.0f);
  EXPECT_EQ(piComponentExist[1], 1);
  EXPECT_FALSE(bDontRefreshScreen);
  EXPECT_STREQ(W().ParamTransferStruct.d1Edit, "10000.00000") << "D shown with five decimals";
}

TEST_F(GlobalParamsCommand, BoundaryFractionAndDiscreteDistributionTakeTheirOwnFields) {
  bSpeciesAnalysis = false;
  bVelBoundSlope = true;
  VelBoundFraction = 0.8;
  // Both are set to show what the command does with them: the fit flag must be cleared for this
  // model, while species 2's s-value must survive although control 414 was typed into.
  piVaryConc[2] = 1;
  pfSed[2] = 4.5f;
  hb().expectDialog("933", {{414, "0.65"}});
  W().CmFitParams();
  EXPECT_DOUBLE_EQ(VelBoundFraction, 0.65);
  EXPECT_EQ(pfSed[2], 4.5f) << "the boundary fraction is not species 2's s-value";
  for (int n = 1; n <= 4; n++) EXPECT_EQ(piVaryConc[n], 0) << n;

  // The earlier model flag is lowered before the next is raised, so that the second half chooses
  // dialog 307.
  bVelBoundSlope = false;
  bDiscreteDistribution = true;
  bGlobalFitTotalConcs = false;
  hb().expectDialog("307", {{402, "1"}});
  W().CmFitParams();
  EXPECT_TRUE(bGlobalFitTotalConcs);
  hb().expectDialog("307", {{402, "0"}});
  W().CmFitParams();
  EXPECT_FALSE(bGlobalFitTotalConcs);
  EXPECT_EQ(piVaryConc[1], 0);
  // The box shows the fit flag the file keeps, whatever the model command preset.
  bGlobalFitTotalConcs = true;
  // Accepted untouched: the box was unticked, since piVaryConc[1] was 0, so OK turns the preset
  // true back to false.
  hb().expectDialog("307", {});
  W().CmFitParams();
  EXPECT_FALSE(bGlobalFitTotalConcs);
  EXPECT_EQ(piVaryConc[1], 0);
}

TEST_F(GlobalParamsCommand, TheCommandRunsFromTheMenu) {
  hb().expectDialog("Species Analysis", {{407, "3.25"}});
  // Goes through the window's command dispatch instead of calling CmFitParams() directly, and
  // names the dialog by its title rather than its number.
  EXPECT_TRUE(W().Command(CM_FITPARAMS));
  EXPECT_EQ(pfSed[1], 3.25f);
}
