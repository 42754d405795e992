// Global Fit in the hybrid models: the s-value of a discrete species, started
// away from it, comes back beside a fixed one with both loadings (local and global model), and
// the frictional ratio of a c(s) segment comes back (local model).
#include "fitting/velocityfit_fixture.h"
#include "hybridfixture.h"
#include "modelscope.h"

namespace {

class HybridFit : public HybridTestOn<VelocityFitTest> {
 protected:
  void TearDown() override {
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDfitS[i] = MCDfitM[i] = 0;
    MCDfitff01 = false;
    HybridTestOn<VelocityFitTest>::TearDown();
  }
};

TEST_F(HybridFit, DiscreteSpeciesSIsFittedInBothModels) {
  W();
  auto x = Velocity(12, 150);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  x->xConcentrationFactor = 1.0f;
  for (bool* model : {&bMixContiDisc, &bGlobMixContiDisc}) {
    SCOPED_TRACE(model == &bMixContiDisc ? "local" : "global");
    ModelScope scope(model);
    for (int i = 1; i <= MAXMIXCONTIDISC; ++i) MCDfitS[i] = MCDfitM[i] = 0;
    Discrete(1, 2.0);
    Discrete(2, 4.6);
    MCDglobM[2] = MOf(5.0);  // D follows s at the true mass: right at 5.0 S
    MCDfitS[2] = 1;
    MakeGlobalMCDLists();
    W().CmFitStart();
    EXPECT_NEAR(MCDglobS[2], 5.0, 0.01);
    EXPECT_FLOAT_EQ(MCDglobS[1], 2.0f);
    ASSERT_NE(x->MCDlocDiscConcs, nullptr);
    EXPECT_NEAR(x->MCDlocDiscConcs[1], 0.3, 0.003);
    EXPECT_NEAR(x->MCDlocDiscConcs[2], 0.4, 0.004);
    EXPECT_NEAR(x->locrmsd, 0.002, 2e-4);
  }
}

// The c(s) with its frictional ratio fitted: the segment's diffusion follows f/f0, and the fit
// finds the 1.3 that made the data from a start at 1.1, with the loadings at the species' nodes.
TEST_F(HybridFit, FrictionalRatioOfTheSegmentIsFitted) {
  W();
  auto x = Velocity(10, 120);
  MakeData(*x, {{2.0, 0.3}, {5.0, 0.4}}, 0.002);
  ModelScope scope(&bMixContiDisc);
  Segment(0.5f, 8.0f, 16);  // step 0.5: both species on nodes
  MCDff01 = 1.1f;
  MCDfitff01 = true;
  MakeGlobalMCDLists();
  W().CmFitStart();
  EXPECT_NEAR(MCDff01, kFF0, 0.01);
  EXPECT_NEAR(x->MCDlocCont1Concs[4], 0.3, 0.01);
  EXPECT_NEAR(x->MCDlocCont1Concs[10], 0.4, 0.01);
}

}  // namespace
