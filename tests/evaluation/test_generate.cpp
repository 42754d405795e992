// Synthetic velocity and equilibrium data: grid, times, ramp, names, and the written scans
// loading back like measured data.
#include <filesystem>

#include "evalfixture.h"
#include "kit/gausdev.h"
#include "parameters/lammsettings.h"

namespace {

class GenerateTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    keepRamp_ = bRampOmega;
    keepWWT_ = bTimesFromWWT;
    out_ = dir_ + "/gen/";
    std::filesystem::create_directories(out_);
  }
  void TearDown() override {
    bRampOmega = keepRamp_;
    bTimesFromWWT = keepWWT_;
    bSimulationOutput = false;
    EvalTest::TearDown();
  }
  std::unique_ptr<CExperiment> Shell() {
    auto x = std::make_unique<CExperiment>();
    x->Meniscus = 6.2f;
    x->Bottom = 7.2f;
    x->fAverageTemperature = 20.0f;
    x->SetLoadDefaults();
    return x;
  }
  bool keepRamp_ = true, keepWWT_ = false;
  std::string out_;
};

TEST(SyntheticRamp, OmegaSquareTAgainstNumericalIntegration) {
  // 200 rpm/s up to 50000 rpm: a 250 s ramp.
  double speed = 0, tacc = 0;
  for (double t : {100.0, 200.0, 250.0, 400.0, 3000.0}) {
    const double w2t = SyntheticOmegaSquareT(50000, t, 200, &speed, &tacc);
    // Midpoint sum of ω(τ)² with ω rising linearly to full speed at 250 s.
    const int steps = 200000;
    double sum = 0;
    for (int k = 0; k < steps; ++k) {
      const double tau = (k + 0.5) * t / steps;
      const double rpm = std::min(200.0 * tau, 50000.0);
      const double w = 2 * M_PI * rpm / 60.0;
      sum += w * w * t / steps;
    }
    EXPECT_NEAR(w2t, sum, 1e-6 * sum) << t;
    EXPECT_DOUBLE_EQ(tacc, std::min(t, 250.0));
    if (t == 200.0) {
      EXPECT_DOUBLE_EQ(speed, 40000.0);
    }
  }
  // No ramp: ω²t of the full speed; speed or time 0: 0, never inf or NaN.
  EXPECT_NEAR(SyntheticOmegaSquareT(50000, 500, -1, &speed, &tacc),
              std::pow(2 * M_PI * 50000 / 60.0, 2) * 500, 1.0);
  EXPECT_EQ(SyntheticOmegaSquareT(0, 500, 200, &speed, &tacc), 0.0);
  EXPECT_EQ(SyntheticOmegaSquareT(50000, 0, -1, &speed, &tacc), 0.0);
}

TEST_F(GenerateTest, VelocitySetReloadsWithGridTimesAndData) {
  auto x = Shell();
  const std::string name = out_ + "whatever.dat";
  ASSERT_TRUE(x->GenerateSedVelData(nullptr, false, 0.003f, 50000, 0.0f, 500, 0, 4, -1, name.c_str()));
  ASSERT_EQ(x->NFILES, 4);
  ASSERT_EQ(x->NDAT[1], 334);  // the single-precision running sum of 0.003 from 6.2 to 7.2
  EXPECT_NEAR(x->ppRData[1][334], 7.199f, 1e-4);
  EXPECT_DOUBLE_EQ(x->pAllParams[1].RealTime, 500.0);  // the first scan after one interval
  EXPECT_EQ(x->ExperimentType, SEDVELOCITY);
  EXPECT_FALSE(bAutoVaryConc);
  // Noise 0: the data are the model.
  double maxfit = 0;
  for (int f = 1; f <= 4; ++f)
    for (int i = 1; i <= 334; ++i) {
      EXPECT_EQ(x->ppAData[f][i], x->ppAFit[f][i]);
      maxfit = std::max(maxfit, static_cast<double>(x->ppAFit[f][i]));
    }
  EXPECT_GT(maxfit, 0.5);  // a real boundary, loading 1
  EXPECT_FALSE(std::filesystem::exists(name));

  CExperiment y;
  y.ExperimentType = SEDVELOCITY;
  bDontLoadSpikes = false;  // the boundary near the meniscus is steep, not a spike
  ASSERT_TRUE(y.LoadVUZData(nullptr, out_.c_str(), "00001.r00 00002.r00 00003.r00 00004.r00"));
  for (int f = 1; f <= 4; ++f) {
    ASSERT_EQ(y.NDAT[f], 334);
    EXPECT_DOUBLE_EQ(y.pAllParams[f].RealTime, 500.0 * f);
    EXPECT_NEAR(y.pAllParams[f].OmegaSquareT, x->pAllParams[f].OmegaSquareT,
                1e-4 * x->pAllParams[f].OmegaSquareT);
    for (int i : {1, 100, 334}) {
      EXPECT_NEAR(y.ppRData[f][i], x->ppRData[f][i], 1e-5);
      // Written with six significant digits.
      EXPECT_NEAR(y.ppAData[f][i], x->ppAData[f][i], 1e-5 + 5e-6 * std::fabs(x->ppAData[f][i]));
    }
  }
}

TEST_F(GenerateTest, RampNoiseOffsetAndRefusals) {
  auto x = Shell();
  const std::string name = out_ + "r.dat";
  // Spacing 0, a negative spacing or a meniscus beyond the bottom: nothing changes.
  EXPECT_FALSE(x->GenerateSedVelData(nullptr, false, 0.0f, 50000, 0, 100, 0, 3, 200, name.c_str()));
  EXPECT_FALSE(x->GenerateSedVelData(nullptr, false, -0.01f, 50000, 0, 100, 0, 3, 200, name.c_str()));
  x->Meniscus = 7.3f;
  EXPECT_FALSE(x->GenerateSedVelData(nullptr, false, 0.01f, 50000, 0, 100, 0, 3, 200, name.c_str()));
  EXPECT_EQ(x->NFILES, 0);
  x->Meniscus = 6.2f;

  ASSERT_TRUE(x->GenerateSedVelData(nullptr, false, 0.01f, 50000, 0.01f, 100, 50, 3, 200, name.c_str()));
  // Offset 50: scans at 50, 150, 250 s; the first two during the 250 s ramp.
  const double times[] = {50, 150, 250};
  for (int f = 1; f <= 3; ++f) {
    const XLAPARAMETER& h = x->pAllParams[f];
    EXPECT_DOUBLE_EQ(h.RealTime, times[f - 1]);
    EXPECT_DOUBLE_EQ(h.Accelerationdwdt, 200.0);
    EXPECT_FLOAT_EQ(h.Omega, static_cast<float>(std::min(200.0 * times[f - 1], 50000.0)));
    double speed, tacc;
    EXPECT_DOUBLE_EQ(h.OmegaSquareT, SyntheticOmegaSquareT(50000, times[f - 1], 200, &speed, &tacc));
  }
  double ss = 0;
  int n = 0;
  for (int f = 1; f <= 3; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i, ++n) ss += std::pow(x->ppAData[f][i] - x->ppAFit[f][i], 2);
  EXPECT_NEAR(std::sqrt(ss / n), 0.01, 0.002);
  EXPECT_TRUE(bRampOmega == keepRamp_ && bTimesFromWWT == keepWWT_);
}

TEST_F(GenerateTest, EquilibriumScanAndTheMultiSpeedTemplate) {
  auto x = Shell();
  x->ExperimentType = SEDEQUILIBRIUM;
  pfConcentration[1] = 0.5f;
  ASSERT_TRUE(x->GenerateSedEqData(nullptr, false, 0.005f, 12000, 0.0f, (out_ + "eq.ra1").c_str()));
  ASSERT_EQ(x->NFILES, 1);
  EXPECT_STREQ(x->ppDataFileNames[1], "eq.ra1");
  EXPECT_EQ(x->ExperimentType, SEDEQUILIBRIUM);
  EXPECT_DOUBLE_EQ(x->pAllParams[1].RealTime, 100000.0);
  EXPECT_NEAR(x->pAllParams[1].OmegaSquareT, std::pow(2 * M_PI * 12000 / 60, 2) * 1e5, 2e5);
  ASSERT_TRUE(std::filesystem::exists(out_ + "eq.ra1"));

  // Given data (the multi-speed template): the loaded grids, a distinct name per scan.
  auto m = Load(MULTISEDEQ, {20000, 40000}, 40, 6.5f, 0.01f, 12000, 'R', 0.1f, {10000, 15000});
  ASSERT_TRUE(m->GenerateSedEqData(nullptr, true, 0.0f, 0.0f, 0.0f, (out_ + "ms.ra1").c_str()));
  EXPECT_EQ(m->NFILES, 2);
  EXPECT_STREQ(m->ppDataFileNames[1], "ms00001.ra1");
  EXPECT_STREQ(m->ppDataFileNames[2], "ms00002.ra1");
  EXPECT_TRUE(std::filesystem::exists(out_ + "ms00002.ra1"));
  EXPECT_EQ(m->NDAT[2], 40);
}

}  // namespace
