// An experiment the current model cannot evaluate (here an ITC table beside velocity data
// under the non-interacting species model) is found once before a run or fit starts: one
// message names it and nothing runs; its points never enter a chi-square; an evaluation that
// meets it anyway says so once per command, not once per evaluation.
#include "evaluation/evaluation.h"
#include "evaluation/families.h"
#include "parameters/modelstate.h"
#include "velocityfit_fixture.h"

namespace {

class UnevaluableTest : public VelocityFitTest {
 protected:
  // A small table in slot 2 that the current model has no calculator for.
  std::unique_ptr<CExperiment> Titration() {
    auto t = Load(SEDVELOCITY, Times(2, 600, 300), 10, 6.5f, 0.01f, 50000, 'P', 1.0f);
    t->ExperimentType = ITC;
    t->ExperimentalNoise = 100;
    Slot(*t, 2);
    CheckXpTypes();
    return t;
  }
};

TEST_F(UnevaluableTest, GlobalFitAndRunAreRefusedOnceNamingTheExperiment) {
  auto x = MakeExperiment();
  auto t = Titration();
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  const float start = pfSed[1];
  bWithSSROutput = false;
  W().CmFitStart();
  EXPECT_EQ(Boxes("cannot evaluate"), 1);
  EXPECT_EQ(Boxes("no non-interacting species models implemented for ITC #2"), 1);
  EXPECT_EQ(pfSed[1], start) << "nothing was fitted";
  for (int i = 1; i <= x->NDAT[1]; ++i) ASSERT_EQ(x->ppAFit[1][i], 0.0f);
  // A run leaves the table out, says so once, and counts only what it evaluated.
  W().CmSimulate();
  EXPECT_EQ(Boxes("cannot evaluate"), 2) << "each command says it once";
  EXPECT_EQ(Boxes("left out of the run"), 1);
  EXPECT_TRUE(t->bNoModelFit);
  EXPECT_GT(x->ppAFit[x->NFILES][x->NDAT[x->NFILES] - 5], 0.5f);
  CalculateReducedChiSquare();
  EXPECT_EQ(CExperiment::nglobres, x->nlocres);

  // Without the table the same fit runs.
  t->bIsActive = false;
  FITTOL = 0.01f;
  W().CmFitStart();
  EXPECT_EQ(Boxes("cannot evaluate"), 2);
  EXPECT_NE(pfSed[1], start);
  EXPECT_LT(CalculateReducedChiSquare(), 2.0);
}

TEST_F(UnevaluableTest, AnEvaluationWithoutModelSaysSoOnceAndItsPointsDoNotCount) {
  auto x = MakeExperiment();
  auto t = Titration();
  plat::headless::defaultBackend().clear();
  plat::headless::defaultBackend().setAutoAcknowledge(true);
  ResetEvaluationRunState();
  for (int k = 0; k < 3; ++k) {
    x->RunSedimentation(&W());
    t->RunSedimentation(&W());
  }
  EXPECT_EQ(Boxes("implemented for ITC #2"), 1);
  EXPECT_TRUE(t->bNoModelFit);
  EXPECT_FALSE(x->bNoModelFit);
  CalculateReducedChiSquare();
  EXPECT_EQ(CExperiment::nglobres, x->nlocres) << "the table's points without a model are not counted";
  EXPECT_EQ(t->nlocres, 0);
  // The next command may say it again.
  ResetEvaluationRunState();
  t->RunSedimentation(&W());
  EXPECT_EQ(Boxes("implemented for ITC #2"), 2);
}

TEST_F(UnevaluableTest, WrongDataOfAnEvaluatedTypeIsNamed) {
  W();
  auto d = Load(SEDVELOCITY, Times(2, 600, 300), 10, 6.5f, 0.01f);
  d->ExperimentType = DLS;  // interference scans are no autocorrelation data
  Slot(*d, 1);
  EXPECT_EQ(WhyNotEvaluable(*d), "no autocorrelation data in DLS experiment #1");
  d->ExperimentType = SEDVELOCITY;
  EXPECT_EQ(WhyNotEvaluable(*d), "");
  EXPECT_EQ(CurrentModelFamily(), ModelFamily::NonInteracting);
  EXPECT_TRUE(UnevaluableExperiments().empty());
}

}  // namespace
