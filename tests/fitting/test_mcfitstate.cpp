// A Monte Carlo analysis run through the main window on fits whose linear parameters are solved
// algebraically inside fit limits narrower than the scans: a velocity fit with its loading and
// both kinds of systematic noise solved, and an equilibrium cell with its loading and baseline
// solved. The iterations fit the best fit plus noise and stand around it; afterwards the fit is
// what it was: a Global Run repeats its chi-square and a refit ends where it was. Absorbance
// scans read interpolated onto the common grid, where the signal bends sharply between two
// radii, carry a bias the report names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fitting/covariance.h"
#include "fitting/fitproblem.h"
#include "fitting/newoptimize.h"
#include "fitting/paramvector.h"
#include "parameters/globalparams.h"
#include "platform/ui/ui.h"
#include "fitfixture.h"
#include "velocityfit_fixture.h"

namespace {

class MonteCarloFitState : public VelocityFitTest {
 protected:
  fittest::EngineState engine;  // repeatable random starts and noise
  bool savedFitMandS = bFitMandS;

  void TearDown() override {
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    hb().clear();
    bMarquardLevenbergMin = false;
    bFitMandS = savedFitMandS;
    piVaryDiffCoeff[1] = piVarySed[1] = 0;
    VelocityFitTest::TearDown();
  }
  static plat::headless::HeadlessBackend& hb() { return plat::headless::defaultBackend(); }

  // Fit limits inside the scans (the meniscus and bottom regions a scientist leaves out).
  static void Limit(CExperiment& x, float left, float right) {
    x.FitLeftLim = left;
    x.FitRightLim = right;
    x.SetFitLeftLimIndices();
    x.SetFitRightLimIndices();
  }
  // A Marquardt-Levenberg fit from where the parameters stand; its reduced chi-square.
  double Fit() {
    FITTOL = 0.001f;
    bMarquardLevenbergMin = true;
    W().CmFitStart();
    return CalculateReducedChiSquare();
  }
  // Monte Carlo of `nsims` iterations at level 0.68 with every question answered; its summary.
  std::string MonteCarlo(int nsims) {
    hb().setAutoAcknowledge(false);
    hb().clear();
    hb().expectMessageBox("Precision of Monte-Carlo errors", plat::IDOK);
    hb().expectInput("number of iterations", std::to_string(nsims));
    hb().expectInput("confidence level", "0.68");
    hb().expectSaveFile("save Monte-Carlo results as", dir_ + "/mc.dat");
    hb().expectMessageBox("add to pre-existing iterations?", plat::IDNO);
    hb().expectMessageBox("randomize starting point", plat::IDNO);
    hb().expectMessageBox("show residuals", plat::IDNO);
    hb().expectMessageBox("Monte-Carlo Error Analysis, " + std::to_string(nsims) + " iterations", plat::IDOK);
    W().CmMonteCarloNonlinearRegression();
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    std::string summary;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.text.rfind("Monte-Carlo Error Analysis, ", 0) == 0) summary = e.text;
    hb().setAutoAcknowledge(true);
    return summary;
  }
  // The standard deviation and limits the summary gives for `label`; false when it gives none.
  static bool Interval(const std::string& summary, const std::string& label, double* lower, double* upper,
                       double* sd) {
    const size_t at = summary.find("\n" + label + ": error +/- ");
    double half = 0;
    return at != std::string::npos &&
           std::sscanf(summary.c_str() + at + label.size() + 1, ": error +/- %le, [%le,%le] (std = %le)", &half, lower,
                       upper, sd) == 4;
  }
  // The fit state a Monte Carlo must leave as it found it: the floated values, the loading, the
  // baseline and the noise the linear step solved.
  struct State {
    std::vector<float> vec;
    float loading, baseline, ti, ri;
  };
  static State Now(const CExperiment& x) {
    State s;
    s.vec.assign(SimValuesToOptiPars(0, nullptr) + 1, 0.0f);
    SimValuesToOptiPars(static_cast<int>(s.vec.size()) - 1, s.vec.data());
    s.loading = x.pLocalConcentrations[1];
    s.baseline = x.xBaseline;
    s.ti = x.pCommonTIBaseline ? x.pCommonTIBaseline[x.nCommonGrid / 2] : 0.0f;
    s.ri = x.pCommonRIBaseline ? x.pCommonRIBaseline[1] : 0.0f;
    return s;
  }
  static void ExpectSame(const State& a, const State& b, const char* when) {
    EXPECT_EQ(a.vec, b.vec) << when;
    EXPECT_EQ(a.loading, b.loading) << when;
    EXPECT_EQ(a.baseline, b.baseline) << when;
    EXPECT_EQ(a.ti, b.ti) << when;
    EXPECT_EQ(a.ri, b.ri) << when;
  }
  // After the analysis: the fit as it was, a Global Run at its chi-square, a refit ending there.
  void ExpectFitKept(CExperiment& x, const State& before, double chiBest) {
    ExpectSame(Now(x), before, "after the Monte Carlo");
    W().CmSimulate();
    EXPECT_NEAR(CalculateReducedChiSquare(), chiBest, 1e-6 * chiBest) << "Global Run";
    ExpectSame(Now(x), before, "after a Global Run");
    EXPECT_NEAR(Fit(), chiBest, 1e-3 * chiBest) << "refit";
    EXPECT_NEAR(x.pLocalConcentrations[1], before.loading, 1e-3 * before.loading) << "refit";
  }
};

// Velocity: one species, s and D floated, loading and TI and RI noise solved, fit limits 0.1 cm
// inside the scans.
TEST_F(MonteCarloFitState, VelocityWithNoiseSolvedKeepsItsFitAndIterationsStandAroundIt) {
  sigma = 0.02f;
  auto x = MakeExperiment(Times(5, 2400, 2400), 60);
  Limit(*x, 6.1f, 6.9f);
  const double chiBest = Fit();
  ASSERT_GT(chiBest, 0.5);
  ASSERT_LT(chiBest, 2.0);
  const float sBest = pfSed[1];
  const State before = Now(*x);
  const std::string summary = MonteCarlo(8);
  double lower = 0, upper = 0, sd = 0;
  ASSERT_TRUE(Interval(summary, "s1", &lower, &upper, &sd)) << summary;
  EXPECT_LT(lower, sBest + 1e-4f) << summary;
  EXPECT_GT(upper, sBest - 1e-4f) << summary;
  ExpectFitKept(*x, before, chiBest);
}

// A Monte Carlo started where no fit ended (s held two standard errors off the fit, a Global
// Run there) gives intervals about the held value: its report says the start is no fit, in the
// words the covariance report gives at the same values. The twin at the fit says nothing of it.
TEST_F(MonteCarloFitState, AStartAwayFromTheFitIsSaidAsTheCovarianceReportSaysIt) {
  sigma = 0.02f;
  auto x = MakeExperiment(Times(5, 2400, 2400), 60);
  Limit(*x, 6.1f, 6.9f);
  Fit();
  const float sBest = pfSed[1];
  const std::string atFit = MonteCarlo(8);
  ASSERT_NE(atFit.find("\ns1: error +/- "), std::string::npos) << atFit;
  EXPECT_EQ(atFit.find("start point"), std::string::npos) << atFit;

  std::string report;
  ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
  const double errS = ReportedErrors(report)["s1"];
  ASSERT_GT(errS, 0) << report;
  // A quarter of an error off lies within the half an error the report takes as converged.
  for (double off : {2.0, -2.0, 0.25}) {
    SCOPED_TRACE(off);
    pfSed[1] = static_cast<float>(sBest + off * errS);
    W().CmSimulate();
    report.clear();
    ASSERT_TRUE(MLCovarianceMatrixProblem(ProductionFitProblem(), &W(), nullptr, nullptr, &report));
    const size_t said = report.find("not converged: gradient significant, the optimum lies ");
    if (off == 0.25) {
      EXPECT_EQ(said, std::string::npos) << report;
      const std::string near = MonteCarlo(8);
      EXPECT_EQ(near.find("start point"), std::string::npos) << near;
      continue;
    }
    ASSERT_NE(said, std::string::npos) << report;
    const std::string words = report.substr(said + 15, report.find('\n', said) - said - 15);
    EXPECT_NE(words.find(" standard errors away in s1"), std::string::npos) << words;
    const std::string away = MonteCarlo(8);
    EXPECT_NE(away.find("the start point is not a converged fit (" + words + ")"), std::string::npos)
        << away << "\n" << report;
    EXPECT_EQ(pfSed[1], static_cast<float>(sBest + off * errS)) << "the held value stays";
  }
  // A weighting noise a hundred times the data's scatter (a noise never set) measures the step in
  // errors the residuals do not have: the start two of the residuals' errors off is still said.
  const double noise = x->ExperimentalNoise;
  x->ExperimentalNoise = 100 * noise;
  pfSed[1] = static_cast<float>(sBest + 2 * errS);
  W().CmSimulate();
  const std::string overweighted = MonteCarlo(8);
  EXPECT_NE(overweighted.find("the start point is not a converged fit (gradient significant"), std::string::npos)
      << overweighted;
  x->ExperimentalNoise = noise;
  pfSed[1] = sBest;
}

// Absorbance scans 0.003 cm apart, read interpolated onto the 0.001 cm common grid: where the
// signal bends sharply between two radii (the pile-up at the bottom), the loading and TI noise
// solved on the grid carry a bias, in the fit and again in every iteration (the fit plus noise at
// the scans' radii, read the same way). At low noise that bias is many standard errors: the report
// says the mean stands off and names the reading, with its departure near the bottom. With the
// fit window ending before the pile-up the same data say neither.
TEST_F(MonteCarloFitState, AbsorbanceScansReadOnTheGridNameTheirBiasWhereTheSignalBends) {
  const float r0 = 6.2f, dr = 0.003f, bottom = 7.2f;
  const int npts = 333, nscans = 12;
  const std::vector<double> times = Times(nscans, 300, 300);
  W();
  grid_ = Load(SEDVELOCITY, times, npts, r0, dr);
  grid_->Meniscus = r0 - 0.01f;
  grid_->Bottom = bottom;
  SimulateOnGrid();
  ASSERT_GT(grid_->ppAFit[nscans][npts], 5.0f * grid_->ppAFit[nscans][npts / 2]);  // the pile-up
  const float noise = 0.0005f;
  std::mt19937 gen(3);
  std::normal_distribution<float> draw(0.0f, noise);
  std::string names;
  for (int k = 1; k <= nscans; ++k) {
    const std::string name = "abs" + std::to_string(100 + k) + ".ra1";
    Write(name, 'R', 50000, times[k - 1], npts, r0, dr, [&](float r) {
      return 0.8f * grid_->ppAFit[k][static_cast<int>(std::lround((r - r0) / dr)) + 1] + draw(gen);
    });
    names += (k > 1 ? " " : "") + name;
  }
  CExperiment x;
  x.ExperimentType = SEDVELOCITY;
  ASSERT_TRUE(x.LoadVUZData(nullptr, dir_.c_str(), names.c_str()));
  x.SetLoadDefaults();
  x.Meniscus = grid_->Meniscus;
  x.Bottom = bottom;
  x.blocalFitTimeIndepNoise = true;
  x.blocalFitRINoise = x.blocalAutoVaryBaseline = false;
  x.ExperimentalNoise = noise;
  // The iterations' noise that of the data (the residuals' rmsd holds the reading's misfit).
  x.bUseMonteCarloResiduals = false;
  x.bUseMonteCarloNoise = true;
  x.MonteCarloNoise = noise;
  Slot(x, 1);
  CheckXpTypes();
  bAutoVaryConc = true;
  piVarySed[1] = 1;
  const char* const reading = "xp #1 reads its scans interpolated onto a common grid of 0.001 cm";
  struct Window {
    float right;     // the fit window's right end
    bool biased;     // the report names the reading's bias
  };
  for (const Window w : {Window{bottom - 0.005f, true}, Window{7.1f, false}}) {
    SCOPED_TRACE("window to " + std::to_string(w.right));
    Limit(x, r0 + 0.005f, w.right);
    pfSed[1] = 0.95f * s;
    const double chi = Fit();
    EXPECT_EQ(chi > 3.0, w.biased) << "the reading's misfit, or none";
    const float fit = pfSed[1];
    const std::string summary = MonteCarlo(7);
    const size_t at = summary.find(reading);
    EXPECT_EQ(summary.find("standard errors of the mean") != std::string::npos, w.biased) << summary;
    EXPECT_EQ(at != std::string::npos, w.biased) << summary;
    if (!w.biased || at == std::string::npos) continue;
    float departure = 0, radius = 0;
    ASSERT_EQ(std::sscanf(summary.c_str() + summary.find("departs from itself by up to", at),
                          "departs from itself by up to %f (%*f times the rmsd %*f) at %f", &departure, &radius),
              2)
        << summary;
    EXPECT_GT(departure, 10 * noise) << summary;
    EXPECT_GT(radius, bottom - 0.05f) << summary;
    // The fit carries the bias the iterations add again: the value that made the data lies about
    // as far on the fit's other side as their mean.
    double mean = 0;
    ASSERT_EQ(std::sscanf(summary.c_str() + summary.find("the iterations' mean "), "the iterations' mean %le", &mean),
              1);
    double lower = 0, upper = 0, sd = 0;
    ASSERT_TRUE(Interval(summary, "s1", &lower, &upper, &sd)) << summary;
    EXPECT_GT(std::fabs(fit - s), 3 * sd) << "a bias beyond the noise's spread";
    EXPECT_LT(std::fabs(2.0 * fit - mean - s), 0.5 * std::fabs(fit - s)) << summary;
  }
}

// Equilibrium: one species of M 50 000 at 12 000 rpm, M floated, loading and baseline solved,
// fit limits 0.03 cm inside the scan; fitted from 20 % above.
class EquilibriumMonteCarlo : public MonteCarloFitState {
 protected:
  const float M = 50000.0f;
  std::unique_ptr<CExperiment> x;
  double chiBest = 0;

  void SetUp() override {
    MonteCarloFitState::SetUp();
    W();
    bFitMandS = true;  // the second entry of a species is its molar mass
    const float rpm = 12000.0f, r0 = 6.90f, dr = 0.003f;
    const int npts = 100;
    grid_ = Load(SEDEQUILIBRIUM, {40000}, npts, r0, dr, rpm);
    pfSed[1] = 3.5f;
    pfDiffCoeff[1] = M;
    NoAlgebOpt = true;
    bAutoVaryConc = false;
    grid_->RunSedimentation(nullptr);
    NoAlgebOpt = false;
    const float lo = grid_->ppAFit[1][1], hi = grid_->ppAFit[1][npts];
    ASSERT_GT(hi, 2.0f * lo);  // an exponential, not flat
    std::mt19937 gen(5);
    std::normal_distribution<float> noise(0.0f, sigma);
    Write("eq101.ip1", 'P', rpm, 40000, npts, r0, dr, [&](float r) {
      const int i = static_cast<int>(std::lround((r - r0) / dr)) + 1;
      return 0.6f * grid_->ppAFit[1][i] / hi + 0.05f + noise(gen);
    });
    x = std::make_unique<CExperiment>();
    x->ExperimentType = SEDEQUILIBRIUM;
    ASSERT_TRUE(x->LoadVUZData(nullptr, dir_.c_str(), "eq101.ip1"));
    x->SetLoadDefaults();
    x->Meniscus = grid_->Meniscus;
    x->Bottom = grid_->Bottom;
    x->blocalFitTimeIndepNoise = x->blocalFitRINoise = false;
    x->blocalAutoVaryBaseline = true;
    x->ExperimentalNoise = sigma;
    Slot(*x, 1);
    CheckXpTypes();
    Limit(*x, r0 + 0.03f, r0 + (npts - 1) * dr - 0.03f);
    bAutoVaryConc = true;
    piVarySed[1] = 0;
    piVaryDiffCoeff[1] = 1;
    pfDiffCoeff[1] = 1.2f * M;
    chiBest = Fit();
    ASSERT_LT(chiBest, 2.0);
    ASSERT_NEAR(pfDiffCoeff[1], M, 0.1 * M);
  }
};

// The iterations' spread and their chi-square are those of the noise.
TEST_F(EquilibriumMonteCarlo, IteratesAroundItsFitAndKeepsIt) {
  const float mBest = pfDiffCoeff[1];
  ASSERT_NEAR(mBest, M, 0.1 * M);
  const State before = Now(*x);
  const std::string summary = MonteCarlo(8);
  double lower = 0, upper = 0, sd = 0;
  ASSERT_TRUE(Interval(summary, "D/M1", &lower, &upper, &sd)) << summary;
  EXPECT_LT(lower, mBest) << summary;
  EXPECT_GT(upper, mBest) << summary;
  EXPECT_LT(sd, 0.1 * M) << summary;
  std::ifstream raw(dir_ + "/mc.dat-raw");
  int rows = 0;
  for (std::string line; std::getline(raw, line); ++rows) {
    float m = 0, chi = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%e %e", &m, &chi), 2) << line;
    EXPECT_LT(chi, 3.0f) << "iteration " << rows + 1 << " at M " << m;
  }
  EXPECT_EQ(rows, 8);
  ExpectFitKept(*x, before, chiBest);
}

}  // namespace
