// The fluorescence condition calculator and the Monte-Carlo command, driven through the main
// window on the scripted back end: the numbers against the test's own closed-form signal courses
// and 2 × 2 eigen-solution, the choice of the scan times, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "distributions/distributionruns.h"
#include "distributions/mcdplot.h"
#include "distributions/mixcontidisc.h"
#include "kit/cwinplot.h"
#include "multisignal/flomcseries.h"
#include "multisignal/flostate.h"
#include "multisignal/multisignalruns.h"
#include "multisignal/mwlstate.h"
#include "multisignal/flocalc.h"
#include "multisignal/fluorophore.h"
#include "multisignal/multisignalstate.h"
#include "parameters/modelstate.h"
#include "multisignalreset.h"
#include "xpfiles/xp_fixture.h"

namespace {

// LastBox compares captions for exact equality, so a caption that differs from this one leaves the
// report empty and the text checks below fail.
constexpr const char* kCaption = "MCMC Condition Calculator";

// Gives every test two active fluorophores with different signal courses. The global pFLUOROPHORES
// starts out null, and a test that needs the set points it at set_ itself; since set_ dies with
// the fixture, TearDown puts the saved pointer back.
class FluorophoreCalculator : public XpTest {
 protected:
  void SetUp() override {
    XpTest::SetUp();
    ShowWindow();
    saved_ = pFLUOROPHORES;
    pFLUOROPHORES = nullptr;
    set_.Allocate(3);
    set_.IsActive[1] = set_.IsActive[2] = true;
    // Fluorophore 1 falls fast towards 0.5, fluorophore 2 slowly towards 0.2. By Level they stand
    // at about 0.870 and 0.974 after 300 s, and it is this difference in shape that makes the pair
    // distinguishable.
    set_.pFLO[1].pRateConstantsOn[1] = 3.6f;
    set_.pFLO[1].pInfTimeSteadyStateOn[1] = 0.5f;
    set_.pFLO[2].pRateConstantsOn[1] = 0.4f;
    set_.pFLO[2].pInfTimeSteadyStateOn[1] = 0.2f;
  }
  void TearDown() override {
    // A scripted answer still pending means the command ended before asking one of its expected
    // questions.
    EXPECT_EQ(hb().pendingAnswers(), 0u);
    pFLUOROPHORES = saved_;
    XpTest::TearDown();
  }
  // Each match overwrites the one before, so the newest box with this caption wins; with no match
  // the text is empty.
  std::string LastBox(const std::string& caption) const {
    std::string text;
    for (const auto& e : hb().transcript())
      if (e.kind == "messagebox" && e.caption == caption) text = e.text;
    return text;
  }
  // Closed-form signal course of a fluorophore without resets.
  static double Level(double rate, double steady, double t) {
    // The course starts at 1 and decays to steady. The rate is per hour and t in seconds, hence
    // the 3600: rate 3.6 with steady 0.5 at t = 1000 s gives 0.5 + 0.5 × exp(-1), about 0.684.
    return steady + (1 - steady) * std::exp(-rate * t / 3600);
  }
  CAllFluorophores set_;
  CAllFluorophores* saved_ = nullptr;
};

TEST_F(FluorophoreCalculator, WithoutTwoFluorophoresThereIsNothingToCompare) {
  hb().expectMessageBox("no fluorophores defined", plat::IDOK);
  W().CmCMCMConditionCalculator();
  pFLUOROPHORES = &set_;
  // The set now exists but has one active member, which takes the other refusal than the null
  // pointer above.
  set_.IsActive[2] = false;
  hb().expectMessageBox("1 fluorophore(s) in use", plat::IDOK);
  W().CmCMCMConditionCalculator();
  EXPECT_FALSE(Seen("simulate?"));
}

TEST_F(FluorophoreCalculator, PlannedSeriesGivesTheConditionOfTheWeightedGramMatrix) {
  pFLUOROPHORES = &set_;
  hb().expectMessageBox("sorry, no SV data available for time-points ... simulate?", plat::IDYES);
  hb().expectInput("# of scans:", "40");
  hb().expectInput("time between scans", "300");
  hb().expectInput("rotor speed", "50000");
  hb().expectInput("meniscus", "6");
  hb().expectInput("data acquisition noise", "5");
  hb().expectInput("s-value", "2.8");
  hb().expectMessageBox("distinguishable", plat::IDOK);
  // After each report the command asks for the next s-value; 0 ends that loop.
  hb().expectInput("s-value", "0");
  W().CmCMCMConditionCalculator();
  EXPECT_EQ(pCAdHocPlot, nullptr) << "the plot is removed at the end";
  // The weighted Gram matrix of the two courses and its eigenvalues, here.
  const double w = 50000 * 2 * M_PI / 60, k = 2.8 * w * w * 1e-13;
  double a = 0, b = 0, c = 0, neff = 0;
  for (int i = 1; i <= 40; ++i) {
    // The boundary starts at the meniscus, 6, and reaches about 6.58 at the last scan, 12000 s.
    // That is short of 7.15, so all 40 scans count here.
    const double t = 300.0 * i, rb = 6 * std::exp(k * t);
    if (rb >= 7.15) continue;
    // The plateau is counted in points 0.002 apart: about 568 at 300 s, where rb is 6.0138. The
    // dilution factor exp(-2kt) enters squared because the matrix sums products of two signals;
    // neff below takes it unsquared.
    const double plateau = (7.15 - rb) / 0.002, wt = std::exp(-4 * k * t) * plateau;
    const double s1 = Level(3.6, 0.5, t), s2 = Level(0.4, 0.2, t);
    a += wt * s1 * s1, b += wt * s1 * s2, c += wt * s2 * s2;
    // Each signal is divided by its own level at the first scan, so the first scan counts almost
    // its full plateau, about 565 points, and later ones less as the signals fade.
    neff += std::exp(-2 * k * t) * 0.5 * (s1 / Level(3.6, 0.5, 300) + s2 / Level(0.4, 0.2, 300)) * plateau;
  }
  // Eigenvalues of a symmetric 2 × 2 matrix are half the trace plus and minus this root; kappa is
  // the larger over the smaller.
  const double mid = (a + c) / 2, half = std::sqrt((a - c) * (a - c) / 4 + b * b);
  const double kappa = (mid + half) / (mid - half);
  // Scan times are indexed from 1, so the vector holds one element more than there are scans.
  std::vector<float> times(41);
  for (int i = 1; i <= 40; ++i) times[i] = 300.0f * i;
  // The same inputs as scripted above, so this result can also supply the numbers expected in the
  // command's report.
  const FloConditionResult r = FloCondition(set_, times, 50000, 6, 2.8);
  EXPECT_NEAR(r.kappa, kappa, 1e-4 * kappa);
  EXPECT_NEAR(r.eigen[1], mid + half, 1e-4 * (mid + half));
  // The smaller eigenvalue is a difference of two larger numbers, so its tolerance is scaled to
  // the larger eigenvalue rather than to itself.
  EXPECT_NEAR(r.eigen[2], mid - half, 1e-4 * (mid + half));
  EXPECT_NEAR(r.neff, neff, 1e-5 * neff);
  EXPECT_NEAR(r.error, 0.01 * kappa / std::sqrt(neff), 1e-4 * r.error);
  const std::string report = LastBox(kCaption);
  char line[200];
  std::snprintf(line, sizeof line, "2 fluorophores distinguishable with condition number = %.3e\n", r.kappa);
  EXPECT_EQ(report.rfind(line, 0), 0u) << report;
  std::snprintf(line, sizeof line, " with %d effective data points,", static_cast<int>(std::floor(neff)));
  EXPECT_NE(report.find(line), std::string::npos) << report;
  std::snprintf(line, sizeof line, "eigenvalues: %.3e | %.3e \n", r.eigen[1], r.eigen[2]);
  EXPECT_NE(report.find(line), std::string::npos) << report;
  // Smallest starting signal of 1 against 2: σ √(N_eff A22 / det A).
  std::snprintf(line, sizeof line,
                "minimal (starting) signal of component 1 to be distinguishable\n\t\tfrom component 2:  %.3e\n",
                5 * std::sqrt(r.neff * r.gram[2][2] / (double(r.gram[2][2]) * r.gram[1][1] - double(r.gram[2][1]) * r.gram[2][1])));
  EXPECT_NE(report.find(line), std::string::npos) << report;
  // The formula above read the off-diagonal element as [2][1]; checking [1][2] against b covers
  // the mirrored half.
  EXPECT_NEAR(r.gram[1][2], b, 1e-5 * b);
}

TEST_F(FluorophoreCalculator, BoundaryPastTheColumnAndEqualCourses) {
  std::vector<float> times(51);
  for (int i = 1; i <= 50; ++i) times[i] = 600.0f * i;
  // Every scan after the boundary has left the column: no weights, no points, no error sentence.
  FloConditionResult r = FloCondition(set_, times, 50000, 6, 5000);
  EXPECT_EQ(r.neff, 0.0);
  // With neff at 0 the error has no value, since it divides by the root of neff; -1 marks that,
  // and the report then drops the sentences that depend on it.
  EXPECT_EQ(r.error, -1.0);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(r.weights[i], 0.0f);
  std::string text = FloConditionReport(r, 5);
  EXPECT_EQ(text.find("effective data points"), std::string::npos) << text;
  EXPECT_EQ(text.find("minimal (starting) signal"), std::string::npos) << text;
  // Two fluorophores with the same course cannot be told apart.
  set_.pFLO[2].pRateConstantsOn[1] = 3.6f;
  set_.pFLO[2].pInfTimeSteadyStateOn[1] = 0.5f;
  r = FloCondition(set_, times, 50000, 6, 2.8);
  // Equal courses make all four matrix elements equal, so the smaller eigenvalue vanishes and the
  // ratio has no finite value. A kappa of 0 stands for this case and selects the other report
  // heading.
  EXPECT_EQ(r.kappa, 0.0f);
  text = FloConditionReport(r, 5);
  EXPECT_EQ(text.rfind("2 fluorophores indistinguishable!!!\n eigenvalues:", 0), 0u) << text;
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

TEST_F(FluorophoreCalculator, ScanTimesOfTheChosenVelocityExperiment) {
  pFLUOROPHORES = &set_;
  ASSERT_NE(PutVelocity(1), nullptr);
  ASSERT_NE(PutVelocity(2), nullptr);
  CExperiment* x = ppAllExperiments[2];
  x->pAllParams[x->CTIMEORDER[1]].RealTime = 100;  // tell its times from slot 1's
  hb().expectInput("calculate for experiment #:", "2");
  hb().expectInput("rotor speed", "50000");
  hb().expectInput("meniscus", "6");
  hb().expectInput("data acquisition noise", "5");
  hb().expectInput("s-value", "1.5");
  hb().expectMessageBox("fluorophores", plat::IDOK);
  hb().expectInput("s-value", "0");
  W().CmCMCMConditionCalculator();
  EXPECT_FALSE(Seen("simulate?"));
  std::vector<float> times(x->NFILES + 1);
  // Times are read through CTIMEORDER, the order in which the 100 s entry was placed above, so
  // that entry becomes times[1].
  for (int i = 1; i <= x->NFILES; ++i) times[i] = static_cast<float>(x->pAllParams[x->CTIMEORDER[i]].RealTime);
  EXPECT_EQ(LastBox(kCaption), FloConditionReport(FloCondition(set_, times, 50000, 6, 1.5), 5));
  times[1] = 600;  // slot 1's first time
  // Had the command taken its times from slot 1, the report would match this altered series; the
  // difference shows that the chosen slot was used.
  EXPECT_NE(LastBox(kCaption), FloConditionReport(FloCondition(set_, times, 50000, 6, 1.5), 5));
  // An empty slot: the question for a planned series, and No ends the command.
  hb().expectInput("calculate for experiment #:", "5");
  hb().expectMessageBox("simulate?", plat::IDNO);
  W().CmCMCMConditionCalculator();
}

TEST_F(FluorophoreCalculator, MonteCarloCommandOnlyInTheFluorescenceModel) {
  bFloMultiContiDisc = false;
  hb().expectMessageBox("this Monte Carlo runs for", plat::IDOK);  // naming the model it needs, and nothing asked
  W().CmMCMCMonteCarlo();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  // One transcript entry in total, so no input prompt came before or after the refusal.
  ASSERT_EQ(hb().transcript().size(), 1u);
  EXPECT_EQ(hb().transcript()[0].kind, "messagebox");
}

// The command's questions in order, a report per range, and the store released at the end;
// before any run it is refused.
TEST_F(FluorophoreCalculator, MonteCarloCommandReportsEachRangeAndReleasesTheStore) {
  pFLUOROPHORES = &set_;
  ASSERT_NE(PutVelocity(1), nullptr);
  ppAllExperiments[1]->bIsActive = true;
  for (int k = 1; k <= MAXMIXCONTIDISC; ++k) MCDSpecExistArray[k] = 0;
  nMCDspecies1 = nMCDspecies2 = nMCDspecies3 = 0;
  for (int k = 1; k <= 2; ++k) {
    MCDSpecExistArray[k] = 1;
    MCDglobS[k] = k == 1 ? 3.0f : 7.0f;
    MCDglobM[k] = k == 1 ? 40000.0f : 150000.0f;
    bExtInChromMultiplesDisc[k] = 1;
    // Species k has extinction 1 in signal k and 0 in the other two, so the two species at 3 and 7
    // S do not share a signal.
    for (int w = 1; w <= 3; ++w) MultiWLExtDisc[k][w] = w == k ? 1.0f : 0.0f;
  }
  bFloMultiContiDisc = true;
  set_.LaserConeDiameter = set_.ConvolutionRadius = 0;
  FloSetgNMULTIContiMwls(set_.GetNFLOs());
  InitializeMCDPlot();
  // Before a run there is no fit to add noise to: refused, nothing asked.
  hb().expectMessageBox("no fit yet: run the model or a fit first", plat::IDOK);
  W().CmMCMCMonteCarlo();
  EXPECT_EQ(hb().pendingAnswers(), 0u);
  EXPECT_EQ(ppMCSolutionStore, nullptr);
  RunFloMultiContiDisc(&W());
  ASSERT_NE(ppmwlXSets[1], nullptr);
  hb().expectInput("number of simulations", "4");
  hb().expectInput("confidence level", "0.5");
  hb().expectInput("left integration limit", "1");
  hb().expectInput("right integration limit", "10");
  hb().expectSaveFile("select directory (dummy file)", dir_ + "blank");
  // The file name is still asked for, but No here means no iteration file may appear, which the
  // check on blank_MC0.dat confirms at the end.
  hb().expectMessageBox("write distribution to file at each iteration?", plat::IDNO);
  hb().expectMessageBox("Integral from 1.000000 to 10.000000", plat::IDOK);
  hb().expectMessageBox("other integration limits?", plat::IDYES);
  // Yes leads back to the limits without asking for the number of simulations again. The first
  // range held both species, while 5 to 8 holds just the one at 7 S.
  hb().expectInput("left integration limit", "5");
  hb().expectInput("right integration limit", "8");
  hb().expectMessageBox("Integral from 5.000000 to 8.000000", plat::IDOK);
  hb().expectMessageBox("other integration limits?", plat::IDNO);
  W().CmMCMCMonteCarlo();
  EXPECT_EQ(ppMCSolutionStore, nullptr);
  EXPECT_FALSE(bMonteCarloForIntegration);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "blank_MC0.dat"));
  // The flag and the multi-signal state are global, so they are put back here for the tests that
  // follow.
  bFloMultiContiDisc = false;
  ResetMultiSignalState();
}

}  // namespace
