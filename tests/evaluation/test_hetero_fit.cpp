// Global Fit of synthetic A + B <-> AB equilibrium data at three loadings: the association
// constant and the molar masses that made the data come back from a start away from them.
#include <cmath>
#include <random>
#include <string>

#include "evaluation/sedeq.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/velocityfit_fixture.h"
#include "modelscope.h"
#include "parameters/store_snapshot.h"

namespace {

// Each simulated experiment is owned by xps_ and registered in a slot, so the global fit sees all
// three together.
class EvalHeteroFitTest : public VelocityFitTest {
 protected:
  void TearDown() override {
    for (auto& x : xps_) x.reset();
    bSedEqMassConservation = false;
    VelocityFitTest::TearDown();
  }
  // Two equilibrium scans at loadings a, b (M) of the current model, with Gaussian noise.
  void AddExperiment(int slot, float a, float b, std::mt19937& gen) {
    auto x = Load(SEDEQUILIBRIUM, {30000 + 100.0 * slot, 30600 + 100.0 * slot}, 120, 6.85f, 0.0025f, 15000);
    x->Centerpiece = DOUBLESECTOR;
    x->xExtinctionCoeffA = 5e4f, x->xExtinctionCoeffB = 8e4f;
    x->Pathlength = 1.2f, x->xConcentrationFactor = 1.0f;
    x->pLocalConcentrations[1] = a, x->pLocalConcentrations[2] = b;
    x->xBaseline = 0;
    x->XPCurrentComponent = 1;
    SimMeniscus = x->Meniscus, SimBottom = x->Bottom;
    // The model is evaluated onto a zeroed fit, using whatever global constants and masses are set
    // at the time of the call.
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAFit[k][i] = 0;
    SedEqCalculateABC(x.get());
    std::normal_distribution<float> noise(0.0f, 0.005f);
    for (int k = 1; k <= x->NFILES; ++k)
      for (int i = 1; i <= x->NDAT[k]; ++i) x->ppAData[k][i] = x->ppAFit[k][i] + noise(gen);
    // Same value as the generator's standard deviation, so reduced chi-square is about 1 at the
    // true parameters.
    x->ExperimentalNoise = 0.005f;
    x->MakeCommonDataAvgs();
    // Slot gets the object itself; moving the unique_ptr afterwards leaves its address unchanged.
    Slot(*x, slot);
    xps_[slot - 1] = std::move(x);
  }
  std::unique_ptr<CExperiment> xps_[3];
  StoreSnapshot store_;
};

TEST_F(EvalHeteroFitTest, GlobalFitRecoversTheConstantAndTheMasses) {
  W();
  ModelScope model(&bHetABC);
  bNonInteract = false;
  bSedEqMassConservation = true;
  bAutoVaryConc = false;
  int n = 0;
  const ParamRow* rows = ParameterRows(&n);
  // Clears every vary flag, through the pointer type each row declares, so that only the three set
  // below are fitted and reported.
  for (int i = 0; i < n; ++i)
    if (rows[i].vary) {
      if (rows[i].varyIsBool) *static_cast<bool*>(const_cast<void*>(rows[i].vary)) = false;
      else *static_cast<int*>(const_cast<void*>(rows[i].vary)) = 0;
    }
  const float K = 5.5f, MA = 30000, MB = 45000;
  logHetKa = K, AssocMassA = MA, AssocMassB = MB;
  IncompetentFractA = IncompetentFractB = 0;
  // One seeded generator runs through all three experiments: repeatable noise, but different in
  // each.
  std::mt19937 gen(37);
  AddExperiment(1, 4e-6f, 6e-6f, gen);
  AddExperiment(2, 8e-6f, 4e-6f, gen);
  AddExperiment(3, 6e-6f, 1.2e-5f, gen);
  CheckXpTypes();
  // Only after the data exist, since simulation reads these globals. The start is log K 4.4 and
  // 36000 for both masses.
  logHetKa = 0.8f * K, AssocMassA = 1.2f * MA, AssocMassB = 0.8f * MB;
  VarylogHetKa = VaryMassA = VaryMassB = 1;
  FITTOL = 1e-5f;
  W().CmFitStart();
  EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.15);
  std::string report;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
  auto err = ReportedErrors(report);
  ASSERT_EQ(err.size(), 3u) << report;
  double eK = 0, eA = 0, eB = 0;
  for (auto& [label, e] : err) {
    // "log" is tested first because a label such as log10(KAB) also contains an A.
    if (label.find("log") != std::string::npos) eK = e;
    else if (label.find('A') != std::string::npos) eA = e;
    else eB = e;
  }
  ASSERT_GT(eK, 0) << report;
  EXPECT_NEAR(logHetKa, K, 4 * eK) << report;
  EXPECT_NEAR(AssocMassA, MA, 4 * eA) << report;
  EXPECT_NEAR(AssocMassB, MB, 4 * eB) << report;
  // Keeps the check on log K meaningful: four errors stay below 0.8, while the start was 1.1 away.
  EXPECT_LT(eK, 0.2);
}

}  // namespace
