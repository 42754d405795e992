// Rapid monomer-dimer velocity data fitted back through the main window's Global Fit: the scans
// of the global-array solvers change smoothly with the constant and both s at the fit's
// derivative step, and Marquardt-Levenberg started 20 % off recovers all three within their
// reported errors, on the static grid and on the moving hat.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "evaluation/families.h"
#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/velocityfit_fixture.h"
#include "legacysolvers/sedreact.h"
#include "parameters/lammsettings.h"
#include "parameters/store_snapshot.h"

namespace {

class EvalReactingRapidFit : public VelocityFitTest {
 protected:
  void SetUp() override {
    VelocityFitTest::SetUp();
    W();
    if (!bSedReactSpecVecsAllocated) AllocateSedReactSpecTable();
    keepFlags_ = {bNonInteract, bSpeciesAnalysis, bMonoDimer, bClaverieCN, bMovingGrid, bFixedDt,
                  bAutoGridSed, bSedEqMassConservation, bRampOmega, bMarquardLevenbergMin};
    keepSch_ = SCHANGEMETHOD, keepGridS_ = GridSedCoeff;
    bNonInteract = bSpeciesAnalysis = false;
    bMonoDimer = true;
    bAutoVaryConc = bRampOmega = false;
    bSedEqMassConservation = true;
    bAutoGridSed = true;
    logHetkoff = 0;  // 1/s: rapid equilibrium
    logKaMoDi = kTrueK, SedCoeffMo = kTrueS1, SedCoeffDi = kTrueS2;
    nGridSize = 200;
  }
  void TearDown() override {
    bool* f[] = {&bNonInteract, &bSpeciesAnalysis, &bMonoDimer, &bClaverieCN, &bMovingGrid, &bFixedDt,
                 &bAutoGridSed, &bSedEqMassConservation, &bRampOmega, &bMarquardLevenbergMin};
    for (size_t i = 0; i < keepFlags_.size(); ++i) *f[i] = keepFlags_[i];
    SCHANGEMETHOD = keepSch_, GridSedCoeff = keepGridS_;
    VelocityFitTest::TearDown();
  }
  // The grid: the static one when every s counts as slow, else the moving hat (s1 6 S is fast
  // at 50000 rpm).
  static void StaticGrid(bool on) { SCHANGEMETHOD = on ? 1000.0f : 5.0f; }

  // A cell of 6.2 … 7.2 cm at 50000 rpm, 6 scans 900 s apart of 50 points up to 7.19 cm, with
  // the monomer loading c (M) at extinction 1e5 /M/cm and 1.2 cm path.
  std::unique_ptr<CExperiment> Cell(float c) {
    auto x = Load(SEDVELOCITY, Times(6, 900, 900), 50, 6.2f, 0.99f / 49);
    x->Meniscus = 6.2f, x->Bottom = 7.2f;
    Optics(*x, c);
    return x;
  }
  static void Optics(CExperiment& x, float c) {
    x.Pathlength = 1.2f, x.xConcentrationFactor = 1, x.xExtinctionCoeffA = 1e5f;
    x.pLocalConcentrations[1] = c;
    x.blocalFitTimeIndepNoise = x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
  }
  static std::vector<float> Fits(const CExperiment& x) {
    std::vector<float> f;
    for (int k = 1; k <= x.NFILES; ++k) f.insert(f.end(), x.ppAFit[k] + 1, x.ppAFit[k] + x.NDAT[k] + 1);
    return f;
  }

  static constexpr float kTrueK = 5, kTrueS1 = 6, kTrueS2 = 10;
  std::vector<bool> keepFlags_;
  float keepSch_ = 5;
  double keepGridS_ = 0;
  StoreSnapshot store_;
};

// Second differences of the scans over five steps of 1e-4 (relative) in each parameter, against
// the noise 0.005: the fit's forward differences see the model's slope, not the solver's jitter.
TEST_F(EvalReactingRapidFit, ScansChangeSmoothlyWithTheConstantAndBothS) {
  auto x = Cell(6e-6f);
  Slot(*x, 1);
  CheckXpTypes();
  for (bool fixed : {true, false}) {
    StaticGrid(fixed);
    for (float* p : {&logKaMoDi, &SedCoeffMo, &SedCoeffDi}) {
      const float p0 = *p;
      std::vector<std::vector<float>> f;
      for (int i = -2; i <= 2; ++i) {
        *p = p0 * (1 + 1e-4f * i);
        x->RunSedimentation(nullptr);
        f.push_back(Fits(*x));
      }
      *p = p0;
      EXPECT_EQ(bMovingGrid, !fixed);
      double slope = 0, jitter = 0;
      for (size_t j = 0; j < f[0].size(); ++j) slope += std::pow((f[3][j] - f[1][j]) / 2 / 0.005, 2);
      for (int i = 1; i <= 3; ++i) {
        double d2 = 0;
        for (size_t j = 0; j < f[0].size(); ++j) d2 += std::pow((f[i + 1][j] - 2 * f[i][j] + f[i - 1][j]) / 0.005, 2);
        jitter = std::max(jitter, std::sqrt(d2));
      }
      SCOPED_TRACE(std::string(fixed ? "static grid, " : "moving hat, ") +
                   (p == &logKaMoDi ? "log K" : p == &SedCoeffMo ? "s1" : "s2"));
      EXPECT_LT(jitter, 0.01);
      EXPECT_LT(jitter, 0.05 * std::sqrt(slope));
    }
  }
}

// With automatic s_grid off the rapid self-association held its grid at the s_grid typed (1000 S
// ran as typed), where every other solver runs each species at its own s: it now gives the
// scans of the automatic s_grid for any s_grid but 0, and the setting stays as typed. 0 holds the
// grid still, which the program's runs refuse before they start; automatic s_grid beside it is
// run.
TEST_F(EvalReactingRapidFit, AnSGridSetByHandRunsAsTheAutomaticOne) {
  auto x = Cell(6e-6f);
  Slot(*x, 1);
  CheckXpTypes();
  StaticGrid(false);
  x->RunSedimentation(nullptr);
  ASSERT_TRUE(bMovingGrid);
  const std::vector<float> automatic = Fits(*x);
  EXPECT_FALSE(MovingHatHeldStill());
  bAutoGridSed = false;
  for (double sgrid : {1000.0, 7.0, 2.5}) {
    SCOPED_TRACE(sgrid);
    GridSedCoeff = sgrid;
    x->RunSedimentation(nullptr);
    EXPECT_EQ(Fits(*x), automatic);
    EXPECT_EQ(GridSedCoeff, sgrid) << "the setting stays as typed";
    EXPECT_FALSE(MovingHatHeldStill());
  }
  GridSedCoeff = 0;
  EXPECT_TRUE(MovingHatHeldStill());
  x->RunSedimentation(nullptr);
  const std::vector<float> still = Fits(*x);
  double d2 = 0;
  for (size_t j = 0; j < still.size(); ++j) d2 += std::pow(still[j] - automatic[j], 2);
  // The still grid stands far off (0.078 rms, the noise of the fits below 0.005): the reason the
  // runs refuse it.
  EXPECT_GT(std::sqrt(d2 / still.size()), 10 * 0.005);
}

// Three loadings (2, 6, 15 µM; K c from 0.2 to 1.5) with noise 0.005: started 20 % off in the
// constant and both s, Marquardt-Levenberg ends within three reported errors of the truth at a
// reduced chi-square near 1.
TEST_F(EvalReactingRapidFit, MarquardtLevenbergFromTwentyPercentOffRecoversTheConstantAndBothS) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "static grid" : "moving hat");
    StaticGrid(fixed);
    logKaMoDi = kTrueK, SedCoeffMo = kTrueS1, SedCoeffDi = kTrueS2;
    const float load[] = {2e-6f, 6e-6f, 15e-6f};
    std::vector<std::unique_ptr<CExperiment>> cells, xs;
    for (int i = 0; i < 3; ++i) {
      cells.push_back(Cell(load[i]));
      Slot(*cells.back(), i + 1);
    }
    CheckXpTypes();
    for (auto& c : cells) c->RunSedimentation(nullptr);
    EXPECT_EQ(bMovingGrid, !fixed);
    std::mt19937 gen(41);
    std::normal_distribution<float> noise(0.0f, 0.005f);
    for (int i = 0; i < 3; ++i) {
      const CExperiment& c = *cells[i];
      xs.push_back(WriteAndLoad(c, Times(6, 900, 900), "md" + std::to_string(fixed) + std::to_string(i) + "_",
                                [&](int k, int j) { return c.ppAFit[k][j] + noise(gen); }));
      Optics(*xs.back(), load[i]);
      xs.back()->ExperimentalNoise = 0.005f;
    }
    for (int i = 0; i < 3; ++i) Slot(*xs[i], i + 1);
    CheckXpTypes();
    VarylogKaMoDi = VarySedMo = VarySedDi = 1;
    piVarySed[1] = piVaryDiffCoeff[1] = 0;
    bMarquardLevenbergMin = true;
    logKaMoDi = 1.2f * kTrueK, SedCoeffMo = 1.2f * kTrueS1, SedCoeffDi = 1.2f * kTrueS2;
    W().CmFitStart();
    EXPECT_NEAR(CalculateReducedChiSquare(), 1.0, 0.15);
    std::string report;
    ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
    const auto err = ReportedErrors(report);
    const std::pair<const char*, std::pair<float, float>> rows[] = {
        {"log10(Ka12)", {logKaMoDi, kTrueK}}, {"s1", {SedCoeffMo, kTrueS1}}, {"s2", {SedCoeffDi, kTrueS2}}};
    for (const auto& [label, v] : rows) {
      const auto e = err.find(label);
      ASSERT_NE(e, err.end()) << label << " not reported\n" << report;
      ASSERT_GT(e->second, 0) << report;
      EXPECT_NEAR(v.first, v.second, 3 * e->second) << label << "\n" << report;
    }
  }
}

}  // namespace
