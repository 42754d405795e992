// Synthetic velocity and equilibrium data: grid, times, ramp, names, and the written scans
// loading back like measured data.
#include <filesystem>

#include "datafiles/dlsdat.h"
#include "distributions/distributionruns.h"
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
  ASSERT_EQ(x->NDAT[1], 334);  // 6.2 + k 0.003 in single precision up to 7.2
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


// DLS template files written by the system's own writer; the generated correlation functions
// reload like measured ones, one file per scan.
TEST_F(GenerateTest, DLSScansReloadUnderNumberedNames) {
  const int n = 40;
  std::vector<float> lag(n + 1), g2(n + 1);
  for (int i = 1; i <= n; ++i) {
    lag[i] = -2.0f + 0.1f * (i - 1);  // log10 of the lags 0.01 .. 80
    g2[i] = 0.5f;
  }
  for (const char* name : {"a.dlsdat", "b.dlsdat", "c.dlsdat"})
    ASSERT_TRUE(SaveCurveInDLSFormat((dir_ + "/" + name).c_str(), n, lag.data(), g2.data(), "dls",
                                     20.0f, name[0] == 'a' ? 100 : 200, 100.0f, 1.33f, 1.0f, 90.0f,
                                     6.328e-5f, false));
  pfDiffCoeff[1] = 6.0f;
  auto generate = [&](const char* names, const std::string& out) {
    auto x = std::make_unique<CExperiment>();
    x->ExperimentType = DLS;
    x->bValidatePathFix = false;
    EXPECT_TRUE(x->LoadDLSData(nullptr, dir_.c_str(), names));
    x->SetLoadDefaults();
    x->fAverageTemperature = 25.0f;
    x->fBufferViscosity = 0.00089f;
    EXPECT_TRUE(x->GenerateDLSData(nullptr, true, 0.0f, (out_ + out).c_str()));
    return x;
  };
  // Not a DLS experiment: refused with a message, nothing written.
  auto v = Shell();
  v->ExperimentType = SEDVELOCITY;
  plat::headless::defaultBackend().expectMessageBox("incompatible DLS data as template", plat::IDOK);
  EXPECT_FALSE(v->GenerateDLSData(nullptr, true, 0.0f, (out_ + "v.dlsdat").c_str()));
  EXPECT_EQ(Boxes("incompatible DLS data as template"), 1);

  auto x = generate("a.dlsdat b.dlsdat", "syn.dlsdat");
  EXPECT_FALSE(std::filesystem::exists(out_ + "syn.dlsdat"));
  EXPECT_EQ(Boxes("should be g(2)-1"), 0);  // the file holds g2 - 1, as its header says
  double top = 0;
  for (int f = 1; f <= 2; ++f)
    for (int i = 1; i <= x->NDAT[f]; ++i) {
      EXPECT_EQ(x->ppAData[f][i], x->ppAFit[f][i]);  // noise 0, back in field form
      top = std::max(top, static_cast<double>(x->ppAFit[f][i]));
    }
  EXPECT_GT(top, 0.1);
  EXPECT_LT(x->ppAFit[1][n - 1], 0.5 * x->ppAFit[1][1]);  // a decay over the lags
  CExperiment y;
  y.ExperimentType = DLS;
  y.bValidatePathFix = false;
  ASSERT_TRUE(y.LoadDLSData(nullptr, out_.c_str(), "syn00001.dlsdat syn00002.dlsdat"));
  for (int f = 1; f <= 2; ++f) {
    ASSERT_EQ(y.NDAT[f], x->NDAT[f]);
    EXPECT_FLOAT_EQ(y.pAllDLSParams[f].Temperature, f == 1 ? 25.0f : 20.0f);  // the first header only
    EXPECT_NEAR(y.pAllDLSParams[f].SolventViscosity, f == 1 ? 0.0089 : 1.0, 1e-6);
    for (int i = 1; i <= y.NDAT[f]; ++i) {
      EXPECT_NEAR(y.ppRData[f][i], x->ppRData[f][i], 1e-5);
      EXPECT_NEAR(y.ppAData[f][i], x->ppAFit[f][i], 1e-4 * std::fabs(x->ppAFit[f][i]) + 1e-6);
    }
  }
  // One scan keeps the plain name.
  generate("c.dlsdat", "one.dlsdat");
  EXPECT_TRUE(std::filesystem::exists(out_ + "one.dlsdat"));
  EXPECT_FALSE(std::filesystem::exists(out_ + "one00001.dlsdat"));
}



// Rotor speed 0 or interval 0: ω²t is 0, the times are kept, every value is finite.
TEST_F(GenerateTest, SpeedOrIntervalZeroGiveDefinedScans) {
  for (const auto& [rpm, interval] : {std::pair{0.0f, 100.0f}, std::pair{50000.0f, 0.0f}}) {
    auto x = Shell();
    ASSERT_TRUE(x->GenerateSedVelData(nullptr, false, 0.02f, rpm, 0.0f, interval, 0, 2, -1,
                                      (out_ + "z.dat").c_str()));
    for (int f = 1; f <= 2; ++f) {
      EXPECT_EQ(x->pAllParams[f].OmegaSquareT, 0.0) << rpm;
      EXPECT_DOUBLE_EQ(x->pAllParams[f].ElapsedSeconds, f * interval) << rpm;
      for (int i = 1; i <= x->NDAT[f]; ++i) ASSERT_TRUE(std::isfinite(x->ppAData[f][i])) << rpm;
    }
  }
}

}  // namespace
