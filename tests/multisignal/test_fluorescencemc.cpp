// Monte Carlo of the fluorescence decomposition: the spread of the concentrations over many
// synthetic data sets against the covariance of the normal equations, the per-iteration file,
// the report's ranks, and what a failed or stopped series does to the statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "fitting/fitkeeper.h"
#include "fluorescencefixture.h"
#include "kit/gausdev.h"
#include "multisignal/flomcseries.h"

namespace {

class FluorescenceSVMonteCarlo : public FluorescenceFixture {
 protected:
  void TearDown() override {
    MCMCCleanUpMonteCarloStore();
    ClearRandomSeed();
    FluorescenceFixture::TearDown();
  }
  // Two species, each carrying one of the two fluorophores, fitted without noise.
  CExperiment& FittedPair(int nscans = 8, int npts = 60) {
    CExperiment& x = Signal(1, 0, 0, nscans, npts);
    Species(kS, kCounts);
    MakeScans(x, kS, kCounts, kConc);
    RunFloMultiContiDisc(nullptr);
    return x;
  }
  const std::vector<double> kS{3.0, 7.0};
  const std::vector<std::vector<float>> kCounts{{1, 0}, {0, 1}};
  const std::vector<double> kConc{0.3, 0.4};
};

TEST_F(FluorescenceSVMonteCarlo, RanksFollowTheLevelAndStayWithinTheValues) {
  struct Row {
    int n;
    float P;
    int lo, up;
  } rows[] = {{100, 0.68f, 15, 84},  // (1 − 0.68) × 0.5 × 100 lies just below 16
              {50, 0.99f, 1, 49},    // a lower rank of 0 is taken as 1
              {1, 0.68f, 1, 1},      // one value: both ranks on it
              {10, 1.0f, 1, 10}};
  for (const Row& r : rows) {
    int lo = -1, up = -1;
    MCMCRanks(r.n, r.P, &lo, &up);
    EXPECT_EQ(lo, r.lo) << r.n << " " << r.P;
    EXPECT_EQ(up, r.up) << r.n << " " << r.P;
  }
}

// With σ = 0.01 added to a noise-free fit, the spread of each concentration over 400 iterations
// is that of the least-squares estimate: σ² times the diagonal of the inverse normal matrix.
TEST_F(FluorescenceSVMonteCarlo, SpreadOfTheConcentrationsIsTheLeastSquaresCovariance) {
  CExperiment& x = FittedPair(6, 40);
  for (int r = 1; r <= 2; ++r) ASSERT_NEAR(x.FloLocMultiWLDiscConcs[r], kConc[r - 1], 1e-5);
  const std::vector<float> data0(x.ppAData[3] + 1, x.ppAData[3] + x.NDAT[3] + 1);
  const double fit1 = x.FloLocMultiWLDiscConcs[1], fit2 = x.FloLocMultiWLDiscConcs[2];
  x.locrmsd = 0.01;  // the noise level the series adds (the fit's rms deviation)
  SetRandomSeed(4);
  const int N = 400;
  ASSERT_TRUE(MCMCMonteCarloDistributions(nullptr, N, "", false));
  ASSERT_EQ(nMCcompletedSims, N);
  ASSERT_EQ(nMClength, 2);
  // The covariance of the normal equations, inverted here.
  double** A = x.MCDppNormalEquationsMatrix;
  const double det = A[1][1] * A[2][2] - A[1][2] * A[2][1];
  const double var[3] = {0, 1e-4 * A[2][2] / det, 1e-4 * A[1][1] / det};
  const double fit[3] = {0, fit1, fit2};
  for (int u = 1; u <= 2; ++u) {
    double sum = 0, ss = 0;
    for (int s = 1; s <= N; ++s) {
      EXPECT_FALSE(pMCFailedStore[s]);
      sum += ppMCSolutionStore[s][u];
    }
    const double mean = sum / N;
    for (int s = 1; s <= N; ++s) ss += (ppMCSolutionStore[s][u] - mean) * (ppMCSolutionStore[s][u] - mean);
    const double sd = std::sqrt(ss / N), expected = std::sqrt(var[u]);
    ASSERT_LT(5 * expected, fit[u]) << "amplitudes far from 0";
    EXPECT_NEAR(sd, expected, 0.1 * expected) << u;
    EXPECT_NEAR(mean, fit[u], 3 * sd / std::sqrt(N)) << u;
  }
  // The measured data are back, and a run solves the real problem again.
  EXPECT_EQ(std::vector<float>(x.ppAData[3] + 1, x.ppAData[3] + x.NDAT[3] + 1), data0);
  RunFloMultiContiDisc(nullptr);
  EXPECT_NEAR(x.FloLocMultiWLDiscConcs[1], fit1, 1e-6);
  EXPECT_NEAR(x.FloLocMultiWLDiscConcs[2], fit2, 1e-6);
}

// The report measures the iterations against the decomposition of the measured data the series
// started from. Data raised by 5 % after the run that made the fit curves (a fit no longer at
// its optimum): the iterations, made from those curves, stand some 20 standard errors below,
// which the report says beside each concentration; on the data as fitted it says nothing. Either
// way the result tables hold the fit's concentrations afterwards, not an iteration's.
TEST_F(FluorescenceSVMonteCarlo, ReportSaysWhereTheIterationsStandOffTheFit) {
  for (const double raised : {1.0, 1.05}) {
    SCOPED_TRACE(raised);
    CExperiment& x = FittedPair(4, 30);
    x.locrmsd = 0.01;
    for (int f = 1; f <= x.NFILES; ++f)
      for (int i = 1; i <= x.NDAT[f]; ++i) x.ppAData[f][i] = static_cast<float>(raised * x.ppAData[f][i]);
    x.MakeCommonDataAvgs();
    x.MCDNormalEquationsNeedRecalc = true;
    SetRandomSeed(5);
    ASSERT_TRUE(MCMCMonteCarloDistributions(nullptr, 20, "", false));
    // Species 1 (3 S) alone in 2..4, species 2 (7 S) in 6..8.
    for (const auto& [lo, hi, conc] : {std::tuple{2.0f, 4.0f, kConc[0]}, std::tuple{6.0f, 8.0f, kConc[1]}}) {
      const std::string text = MCMCMonteCarloReport(0.68f, lo, hi);
      const std::size_t said = text.find("the iterations' mean c stands ");
      EXPECT_EQ(said != std::string::npos, raised > 1) << text;
      if (raised > 1) {
        EXPECT_NE(text.find("below the fit's " + std::to_string(raised * conc).substr(0, 6)), std::string::npos) << text;
        EXPECT_NE(text.find("The amounts are solved non-negative"), std::string::npos) << text;
      }
      EXPECT_EQ(text.find("mean sw stands"), std::string::npos) << text;  // one species: sw is its s
      EXPECT_NEAR(x.FloLocMultiWLDiscConcs[1], raised * kConc[0], 1e-4);
      EXPECT_NEAR(x.FloLocMultiWLDiscConcs[2], raised * kConc[1], 1e-4);
    }
    MCMCCleanUpMonteCarloStore();
  }
}

// A segment regularised at P 0.9 (one fluorophore, one species of 4 S between its points, noise
// 0.01): every iteration smooths the smooth fit once more, and the amount near 4 S stands well
// below the fit's; the report names the regularisation beside the non-negative solve. The
// regularisation strength of the fit is kept with it.
TEST_F(FluorescenceSVMonteCarlo, ARegularisedSegmentNamesItsBias) {
  set_.IsActive[2] = false;
  CExperiment& x = Signal(1, 0, 0, 6, 40);
  Segment(1.0f, 8.0f, 12);
  WithCont1Chroms[2] = WithCont1Chroms[3] = 0;
  MultiWLExtCont1[1][1] = 1;
  Species({}, {});
  MakeScans(x, {4.0}, {{1, 0}}, {0.5});
  SetRandomSeed(7);
  for (int f = 1; f <= x.NFILES; ++f)
    for (int i = 1; i <= x.NDAT[f]; ++i) x.ppAData[f][i] += static_cast<float>(gausdev(0.01));
  x.MakeCommonDataAvgs();
  x.MCDNormalEquationsNeedRecalc = true;
  const float level = MCDWPval;
  MCDWithTikhReg = true;
  MCDWPval = 0.9f;
  RunFloMultiContiDisc(nullptr);
  x.locrmsd = 0.01;
  auto alpha = [] { return ppmwlXSets[1]->MultiWLalphaopt * ppmwlXSets[1]->MultiWLalphascale; };
  const double fitted = alpha();
  // The command keeps the fit across the series and its reports, the strength the result text
  // shows among it: each iteration searched its own.
  FitStateKeeper kept;
  const bool ran = MCMCMonteCarloDistributions(nullptr, 20, "", false);
  const std::string text = ran ? MCMCMonteCarloReport(0.68f, 3.5f, 4.5f) : std::string();
  MCDWPval = level;
  ASSERT_TRUE(ran);
  EXPECT_NE(text.find("the iterations' mean c stands "), std::string::npos) << text;
  EXPECT_NE(text.find("The segments are regularised"), std::string::npos) << text;
  EXPECT_GT(fitted, 0.0);
  EXPECT_NE(alpha(), fitted);
  kept.Restore();
  EXPECT_EQ(alpha(), fitted);
}

TEST_F(FluorescenceSVMonteCarlo, OneFileWithALinePerIteration) {
  FittedPair(4, 30);
  ppAllExperiments[1]->locrmsd = 0.01;
  const std::string dir = (std::filesystem::temp_directory_path() /
                           ("talvorn-flomc-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const std::string chosen = dir + "/run.xyz";
  for (int series = 1; series <= 2; ++series)  // a second series appends to the same file
    ASSERT_TRUE(MCMCMonteCarloDistributions(nullptr, 3, chosen.c_str(), true));
  EXPECT_EQ(std::string(mcstorename), dir + "/run_MC0.dat");
  std::ifstream in(dir + "/run_MC0.dat");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    char head[32];
    std::snprintf(head, sizeof head, "sim# %d (SSR = ", k % 3 + 1);
    EXPECT_EQ(lines[k].rfind(head, 0), 0u) << lines[k];
    // SSR, then the two concentrations of the stored row.
    double c1 = 0, c2 = 0;
    const size_t colon = lines[k].find("): ");
    ASSERT_NE(colon, std::string::npos);
    ASSERT_EQ(std::sscanf(lines[k].c_str() + colon + 3, "%lf %lf", &c1, &c2), 2);
    if (k >= 3) {
      EXPECT_NEAR(c1, ppMCSolutionStore[k - 2][1], 1e-6 * c1);
      EXPECT_NEAR(c2, ppMCSolutionStore[k - 2][2], 1e-6 * c2);
    }
  }
  std::filesystem::remove_all(dir);
}

// The report counts only the iterations that ran and solved, and names the level it used.
TEST_F(FluorescenceSVMonteCarlo, ReportLeavesOutFailedAndMissingIterations) {
  FittedPair(4, 30);
  ASSERT_TRUE(MCMCAllocateMonteCarloStore(5, 2));
  nMonteCarloTotalSims = 5;
  nMCcompletedSims = 4;  // stopped after four
  const double rows[5][2] = {{0.30, 0.40}, {0, 0}, {0.32, 0.38}, {0.28, 0.41}, {9, 9}};
  for (int s = 1; s <= 5; ++s)
    for (int u = 1; u <= 2; ++u) ppMCSolutionStore[s][u] = rows[s - 1][u - 1];
  pMCFailedStore[2] = true;  // a failed solve left its zero solution
  // Species 1 (3 S) alone in the range 2..4: c over rows 1, 3 and 4 only. Three values resolve
  // no level (a limit would be an extreme, or two neighbours, whatever the level): no intervals,
  // and the count the level needs.
  const std::string text = MCMCMonteCarloReport(0.9f, 2, 4);
  EXPECT_NE(text.find("Integral from 2.000000 to 4.000000:\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("series stopped after 4 of 5 iterations"), std::string::npos) << text;
  EXPECT_NE(text.find("1 iterations without solution"), std::string::npos) << text;
  EXPECT_NE(text.find("confidence level 0.9 needs at least 20 iterations, 3 were used: no intervals are given"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("confidence interval"), std::string::npos) << text;
  EXPECT_NE(text.find("1:\n\taverage sw = 3.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("average c = 0.3000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("2:\n"), std::string::npos);
  // The result tables hold the last evaluated iteration.
  EXPECT_FLOAT_EQ(ppAllExperiments[1]->FloLocMultiWLDiscConcs[1], 0.28f);
  // Five that solved resolve 0.5: ranks 1 and 3 (floor 1.25, floor 3.75).
  nMCcompletedSims = 5;
  pMCFailedStore[2] = false;
  ppMCSolutionStore[2][1] = 0.29f;
  ppMCSolutionStore[5][1] = 0.31f;
  const std::string five = MCMCMonteCarloReport(0.5f, 2, 4);
  EXPECT_NE(five.find("1:\n\taverage sw = 3.000000\n 0.50% confidence interval from 3.000000 to 3.000000"),
            std::string::npos)
      << five;
  EXPECT_NE(five.find("average c = 0.3000, confidence interval from 0.280000 to 0.300000"), std::string::npos)
      << five;
  // Nothing evaluable: said so, no statistics of nothing.
  for (int s = 1; s <= 5; ++s) pMCFailedStore[s] = true;
  EXPECT_NE(MCMCMonteCarloReport(0.68f, 2, 4).find("no Monte Carlo iteration to evaluate"), std::string::npos);
}

TEST_F(FluorescenceSVMonteCarlo, RefusedForTwoExperiments) {
  hb().setAutoAcknowledge(true);
  FittedPair(4, 30);
  Signal(2, 0, 0, 4, 30);
  EXPECT_FALSE(MCMCMonteCarloDistributions(nullptr, 5, "", false));
  EXPECT_EQ(Boxes("Monte Carlo analysis only possible for single flo monochrome data set"), 1);
  EXPECT_EQ(nMCcompletedSims, 0);
  EXPECT_EQ(ppAllExperiments[1]->ppADataMonteCarloStore, nullptr);
  // Outside the fluorescence model the series does nothing.
  bFloMultiContiDisc = false;
  EXPECT_FALSE(MCMCMonteCarloDistributions(nullptr, 5, "", false));
  hb().setAutoAcknowledge(false);
}

}  // namespace
