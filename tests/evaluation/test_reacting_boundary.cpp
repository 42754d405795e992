// The empirical linear boundary (closed form of its midpoint, its clipping to the plateaus, the
// step when it is not inside the fit window) and the single nonideal species (its loading on
// the grid and the message when its concentration dependence leaves its range).
#include <cmath>

#include "evaluation/reactfixture.h"
#include "legacysolvers/modievol.h"

namespace {

class EvalReactingBoundary : public ReactTest {
 protected:
  // Data of two plateaus, 0.1 below 6.4 cm and 0.9 above, so that the plateaus are known.
  std::unique_ptr<CExperiment> Boundary() {
    auto x = Velocity({1, 0, 0, 0}, 4);
    for (int k = 1; k <= x->NFILES; ++k) x->pAllParams[k].ElapsedSeconds = 5000 + 2000 * (k - 1);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = x->ppRData[k][i] < 6.4f ? 0.1f : 0.9f;
    Slot(*x, 1);
    return x;
  }
  static double Midpoint(const CExperiment& x, int k) {
    const double w = 50000 * 2 * M_PI / 60;
    return x.Meniscus * std::exp(w * w * SimSedcoeff * 1e-13 * x.pAllParams[k].ElapsedSeconds);
  }
};

TEST_F(EvalReactingBoundary, StepWithoutDiffusionAndHalfwayAtTheMidpoint) {
  Model(&bVelBoundSlope);
  pfSed[1] = 3;
  pfDiffCoeff[1] = 0;
  auto x = Boundary();
  x->RunSedimentation(nullptr);
  for (int k = 1; k <= x->NFILES; ++k) {
    const double rb = Midpoint(*x, k);
    EXPECT_EQ(x->iVelBoundVisible[k], 0);
    for (int i = 1; i <= x->NDAT[k]; ++i)
      EXPECT_EQ(x->ppAFit[k][i], x->ppRData[k][i] > rb ? 0.9f : 0.1f) << k << " " << i;
  }
  // With diffusion: clipped to the plateaus, halfway at the midpoint (between the two radii
  // around it), and steps for the scans whose boundary is not inside the window.
  pfDiffCoeff[1] = 5;
  x->RunSedimentation(nullptr);
  int visible = 0;
  for (int k = 1; k <= x->NFILES; ++k) {
    const double rb = Midpoint(*x, k);
    const double w = std::sqrt(SimDiffcoeff * x->pAllParams[k].ElapsedSeconds);
    const bool inside = rb - 4 * w > x->ppRData[k][x->pFitLeftLimInd[k]] &&
                        rb + 4 * w < x->ppRData[k][x->pFitRightLimInd[k]];
    EXPECT_EQ(x->iVelBoundVisible[k], inside ? 1 : 0);
    visible += inside;
    for (int i = 1; i <= x->NDAT[k]; ++i) {
      EXPECT_GE(x->ppAFit[k][i], 0.1f);
      EXPECT_LE(x->ppAFit[k][i], 0.9f);
    }
    if (!inside) continue;
    for (int i = 1; i < x->NDAT[k]; ++i)
      if (x->ppRData[k][i] <= rb && x->ppRData[k][i + 1] > rb) {
        const double u = (rb - x->ppRData[k][i]) / (x->ppRData[k][i + 1] - x->ppRData[k][i]);
        EXPECT_NEAR(x->ppAFit[k][i] * (1 - u) + x->ppAFit[k][i + 1] * u, 0.5, 1e-4);
      }
    EXPECT_EQ(x->ppAFit[k][1], 0.1f);
    EXPECT_EQ(x->ppAFit[k][x->NDAT[k]], 0.9f);
  }
  EXPECT_GT(visible, 0);
  // A boundary 3w inside the left limit is a step.
  x->FitLeftLim = static_cast<float>(Midpoint(*x, 2) - 3 * std::sqrt(SimDiffcoeff * x->pAllParams[2].ElapsedSeconds));
  x->SetFitLeftLimIndices();
  x->RunSedimentation(nullptr);
  EXPECT_EQ(x->iVelBoundVisible[2], 0);
}

TEST_F(EvalReactingBoundary, EquilibriumDataRefusedBeforeTheRun) {
  Model(&bVelBoundSlope);
  auto x = Load(SEDEQUILIBRIUM, Times(2, 3600, 3600), 50, 6.8f, 0.005f, 10000);
  Slot(*x, 1);
  EXPECT_NE(WhyNotEvaluable(*x).find("empirical linear boundary model only for sedimentation velocity data"),
            std::string::npos);
}

TEST_F(EvalReactingBoundary, NonidealSpeciesLoadingAndRangeMessage) {
  Model(&bNonIdealSedimentation);
  kcdepSedcoeff = 3, kcdepDiffcoeff = 6;
  const float kcs = kcdeps;
  kcdeps = -4;
  auto x = Velocity({0.5f, 0, 0, 0}, 2);
  x->xConcentrationFactor = 2;
  Slot(*x, 1);
  x->RunSedimentation(nullptr);
  // Far from the boundary the first scan is the loading 1.0 diluted radially.
  const double w = 50000 * 2 * M_PI / 60;
  const double t = x->pAllParams[1].ElapsedSeconds;
  EXPECT_NEAR(x->ppAFit[1][x->NDAT[1] - 30], std::exp(-2 * w * w * 3e-13 * t), 2e-3);
  kcdeps = 1;  // kcs·c = 10: out of range
  x->RunSedimentation(nullptr);
  x->RunSedimentation(nullptr);
  EXPECT_EQ(Boxes("nonideal sedimentation: concentration dependence (log10 (ks), log10 (kd)) out of range in xp #1"), 1);
  EXPECT_TRUE(bSimForDistributionError);
  kcdeps = kcs;
}

// s at the end of its range crosses the cell in a second: the moving grid's fixed step would
// need millions of steps to the last scan. The run is refused before its first step, naming s
// and D, while s of 3 S beside it runs as before (its first scan the loading diluted radially).
TEST_F(EvalReactingBoundary, NonidealSpeciesCrossingTheCellInASecondIsRefusedBeforeItSteps) {
  Model(&bNonIdealSedimentation);
  kcdepDiffcoeff = 10;
  auto x = Velocity({0.5f, 0, 0, 0}, 4);
  x->xConcentrationFactor = 2;
  Slot(*x, 1);
  const double w = 50000 * 2 * M_PI / 60, t = x->pAllParams[1].ElapsedSeconds;
  for (const float s : {3.0f, 1e5f}) {
    SCOPED_TRACE(s);
    kcdepSedcoeff = s;
    bSimForDistributionError = false;
    MDNodeSteps = 0;
    x->RunSedimentation(nullptr);
    const int refused = Boxes("nonideal sedimentation: s = 100000 S with D = 10 (1e-7 cm^2/s) moves the boundary faster "
                              "than any time step resolves: the run cannot reach the scans of xp #1");
    if (s == 3.0f) {
      EXPECT_EQ(refused, 0);
      EXPECT_FALSE(bSimForDistributionError);
      EXPECT_NEAR(x->ppAFit[1][x->NDAT[1] - 30], std::exp(-2 * w * w * 3e-13 * t), 2e-3);
    } else {
      EXPECT_EQ(refused, 1);
      EXPECT_TRUE(bSimForDistributionError);
      EXPECT_EQ(MDNodeSteps, 0) << "grid nodes x steps before the refusal";
    }
  }
}

}  // namespace
