// The incompetent species added to equilibrium fits: its cell average is the asked fraction of
// component A's loading signal (mass conservation), at every scan's own speed.
#include <cmath>

#include "fields/numbersweep.h"
#include "parameters/globalparams.h"
#include "xp_fixture.h"

namespace {

class IncompetentSpecies : public XpTest {
 protected:
  void TearDown() override {
    bSedEqMassConservation = false;
    bXpContainEquilibrium = false;
    XpTest::TearDown();
  }
  // A multi-speed equilibrium shell of two scans with points from meniscus to bottom.
  CExperiment* Put(int slot, bool active) {
    auto* x = new CExperiment;
    x->ExperimentType = MULTISEDEQ;
    x->DataType = ABSORBANCE;
    x->Meniscus = 6.2f;
    x->Bottom = 7.2f;
    EXPECT_TRUE(x->CreateDummyDataStructures(2, kPoints, nullptr, nullptr, nullptr));
    for (int f = 1; f <= 2; ++f)
      for (int i = 1; i <= kPoints; ++i) {
        x->ppRData[f][i] = 6.2f + (i - 1) * (1.0f / (kPoints - 1));
        x->ppAFit[f][i] = 0.3f;
      }
    x->pAllParams[1].Omega = 12000.0f;
    x->pAllParams[2].Omega = 10000.0f;
    x->pAllParams[2].Temperature = 4.0f;
    x->Centerpiece = DOUBLESECTOR;
    x->VBAR = 0.73f;
    x->fBufferDensity = 1.0f;
    x->xExtinctionCoeffA = 50000.0f;
    x->Pathlength = 1.2f;
    x->xConcentrationFactor = 2.0f;
    x->bIsActive = active;
    x->bIsLoaded = true;
    x->iExperimentNumber = slot;
    ppAllExperiments[slot] = x;
    return x;
  }
  // Sector-weighted cell average of what was added to scan f's fit (trapezoid rule).
  static double AddedAverage(const CExperiment& x, int f) {
    double num = 0, den = 0;
    for (int i = 1; i < kPoints; ++i) {
      const double r0 = x.ppRData[f][i], r1 = x.ppRData[f][i + 1];
      const double y0 = (x.ppAFit[f][i] - 0.3) * r0, y1 = (x.ppAFit[f][i + 1] - 0.3) * r1;
      num += 0.5 * (y0 + y1) * (r1 - r0);
      den += 0.5 * (r0 + r1) * (r1 - r0);
    }
    return num / den;
  }
  static constexpr int kPoints = 2001;
};

TEST_F(IncompetentSpecies, CellAverageIsTheFractionOfTheLoadingSignal) {
  W();
  CExperiment* x = Put(1, true);
  CExperiment* partner = Put(2, false);  // inactive: gets nothing, lends its concentration
  partner->pLocalConcentrations[1] = 1e-5f;
  x->pLocalConcentrations[1] = 7e-5f;  // not used: A is linked to experiment 2
  iLINKCONCSA[1] = 2;
  bXpContainEquilibrium = bSedEqMassConservation = true;
  hb().expectInput("Mw (kDa)", "50");
  hb().expectInput("fraction component 1 (percent)", "10");
  hb().expectInput("Mw (kDa)", "50");
  hb().expectInput("fraction component 1 (percent)", "0");  // ends
  W().CmSimulateIncompFracSE();
  EXPECT_EQ(hb().pendingAnswers(), 0u);

  const double expect = 1e-5 * 50000.0 * 1.2 * 2.0 * 0.10;  // 0.12
  for (int f = 1; f <= 2; ++f) {
    EXPECT_NEAR(AddedAverage(*x, f), expect, 1e-5 * expect) << "scan " << f;
    EXPECT_EQ(partner->ppAFit[f][1], 0.3f);
  }
  // An exponential in r²: heavier towards the bottom, more so at the higher speed.
  const double ratio1 = (x->ppAFit[1][kPoints] - 0.3) / (x->ppAFit[1][1] - 0.3);
  const double ratio2 = (x->ppAFit[2][kPoints] - 0.3) / (x->ppAFit[2][1] - 0.3);
  EXPECT_GT(ratio1, ratio2);
  EXPECT_GT(ratio2, 1.0);
  const double w = 12000.0 * 2.0 * 3.1415926535 / 60.0;
  const double a = 0.27 * 50000.0 * w * w / (2.0 * 8.314472e7 * 293.15);
  EXPECT_NEAR(std::log(ratio1), a * (7.2 * 7.2 - 6.2 * 6.2), 1e-3 * std::log(ratio1));
}

TEST_F(IncompetentSpecies, AskedOnlyForEquilibriumDataWithMassConservation) {
  W();
  CExperiment* x = Put(1, true);
  x->pLocalConcentrations[1] = 1e-5f;
  hb().clear();
  for (bool equilibrium : {false, true}) {
    bXpContainEquilibrium = equilibrium;
    bSedEqMassConservation = !equilibrium;
    W().CmSimulateIncompFracSE();
    EXPECT_TRUE(hb().transcript().empty());
  }
  // A cancelled prompt ends without a change.
  bXpContainEquilibrium = bSedEqMassConservation = true;
  hb().expectInputCancel("Mw (kDa)");
  W().CmSimulateIncompFracSE();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(x->ppAFit[1][kPoints], 0.3f);
}

// No command calls it, so the prompt sweep cannot type into its prompts: here each typed value
// is asked again naming the quantity, or taken and added as a finite species.
TEST_F(IncompetentSpecies, EveryTypedMolarMassOrFractionIsAskedAgainNamingItOrAddsAFiniteSpecies) {
  W();
  CExperiment* x = Put(1, true);
  x->pLocalConcentrations[1] = 1e-5f;
  bXpContainEquilibrium = bSedEqMassConservation = true;
  const auto finite = [x](double) {
    for (int f = 1; f <= 2; ++f)
      for (int i = 1; i <= kPoints; ++i) ASSERT_TRUE(std::isfinite(x->ppAFit[f][i])) << "scan " << f << " point " << i;
  };
  const std::map<std::string, std::string> answers = {{"MolarMassKDa", "50"}, {"Percent", "10"}};
  for (NumberPrompt id : {NumberPrompt::MolarMassKDa, NumberPrompt::Percent})
    numbersweep::SweepPrompt(id, answers, [this] { W().CmSimulateIncompFracSE(); }, finite);
}

}  // namespace
