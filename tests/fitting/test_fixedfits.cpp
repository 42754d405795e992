// Fits with parameters held fixed: split and merge, the task set-up, the linear-parameter
// count, and constrained fits against closed-form least squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "experiments/xpcollection.h"
#include "experiments/xperimnt.h"
#include "fitting/constrainedfit.h"
#include "fitting/fixedtask.h"
#include "kit/nrutil.h"
#include "linear_fixture.h"

using namespace linfit;

using ErrorAnalysisFixedTask = ErrorAnalysisFixture;

TEST_F(ErrorAnalysisFixedTask, SplitThenMergeGivesTheVectorBack) {
  struct Row {
    std::vector<int> fixed;
  };
  for (const Row& row : {Row{{1}}, Row{{6}}, Row{{3, 4}}, Row{{1, 6}}, Row{{2, 3, 4}}}) {
    int n = 6, k = static_cast<int>(row.fixed.size()), m = n - k;
    float full[7] = {0, 1, 2, 3, 4, 5, 6};
    int pos[4] = {0, 0, 0, 0};
    for (int c = 0; c < k; ++c) pos[c + 1] = row.fixed[c];
    float flo[7] = {}, con[4] = {};
    ConstrainOptiParsSplitUp(n, full, m, flo, k, con, pos);
    for (int c = 1; c <= k; ++c) EXPECT_EQ(con[c], pos[c]);
    // Floated entries in order, skipping the fixed positions.
    for (int f = 1, i = 1; i <= n; ++i)
      if (std::find(row.fixed.begin(), row.fixed.end(), i) == row.fixed.end()) {
        EXPECT_EQ(flo[f++], i);
      }
    float back[7] = {0, -1, -1, -1, -1, -1, -1};
    ConstrainOptiPars(n, back, m, flo, k, con, pos);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(back[i], full[i]) << "fixed at " << row.fixed[0];
  }
}

TEST_F(ErrorAnalysisFixedTask, TaskFixesTheEntriesWhoseLabelsAreGone) {
  float values[5] = {0, 1.5f, 2.5f, 3.5f, 4.5f};
  std::vector<std::string> labels = {"", "a", "log10(KAB)", "s (xp1)", "meniscus (xp1)"};
  // Nothing unchecked: no fixed entry.
  EXPECT_EQ(SetupConstrainedTask(4, values, labels, nullptr, labels, 0), 0);
  // Two unchecked: k = 2, ascending positions, remaining in order.
  std::vector<std::string> remaining = {"", "meniscus (xp1)", "a"};
  ASSERT_EQ(SetupConstrainedTask(4, values, labels, nullptr, remaining, 7), 2);
  EXPECT_EQ(nConstrainedParameters, 2);
  EXPECT_EQ(nAfterConstrainParameters, 2);
  EXPECT_EQ(nStartingParameters_pluslinear, 11);
  EXPECT_EQ(piConstrainedParameterPosition[1], 2);
  EXPECT_EQ(piConstrainedParameterPosition[2], 3);
  EXPECT_EQ(ppConstrainedParameterNames[1], "log10(KAB)");
  EXPECT_EQ(pConstrainedParameterStore[2], 3.5f);
  EXPECT_EQ(ppAfterConstrainParameterNames[1], "a");
  EXPECT_EQ(pAfterConstrainParameterStore[2], 4.5f);
  CleanupConstrainedParameters();
  CleanupConstrainedParameters();  // a second clean-up finds nothing
  EXPECT_EQ(nConstrainedParameters + nStartingParameters + nAfterConstrainParameters, 0);
  EXPECT_EQ(pStartingParameterStore, nullptr);
}

TEST_F(ErrorAnalysisFixedTask, FixingByNumber) {
  LinearModel lm = Polynomial(3);
  AnalysisProblem p = lm.problem();
  EXPECT_EQ(GetConstrainedParametersAuto(p, 0, 0), 0);
  EXPECT_EQ(GetConstrainedParametersAuto(p, 4, 0), 0);
  ASSERT_EQ(GetConstrainedParametersAuto(p, 3, 0), 1);
  EXPECT_EQ(piConstrainedParameterPosition[1], 3);
  EXPECT_EQ(pConstrainedParameterStore[1], lm.theta[3]);
  EXPECT_EQ(pConstrainedParameterStoreCovarErrors[1], 0.0f);
}

TEST_F(ErrorAnalysisFixedTask, LinearParameterCount) {
  AllocateExperimentArray();
  RemoveAllData();
  auto make = [](EXPERIMENTTYPE type, int nfiles, bool ri, bool ti, bool baseline) {
    CExperiment* x = new CExperiment;
    x->ExperimentType = type;
    x->bIsActive = true;
    x->NFILES = nfiles;
    x->blocalFitRINoise = ri;
    x->blocalFitTimeIndepNoise = ti;
    x->blocalAutoVaryBaseline = baseline;
    x->pFitLeftLimInd = ivector(1, nfiles);
    x->pFitRightLimInd = ivector(1, nfiles);
    for (int f = 1; f <= nfiles; ++f) {
      x->pFitLeftLimInd[f] = 11;
      x->pFitRightLimInd[f] = 310;
    }
    return x;
  };
  ppAllExperiments[1] = make(SEDVELOCITY, 5, true, true, false);
  EXPECT_EQ(GetNumberOfFloatingLinearBaselineParameters(), 304);
  ppAllExperiments[2] = make(ITC, 1, false, false, true);
  ppAllExperiments[3] = make(DLS, 2, false, false, false);
  ppAllExperiments[4] = make(SEDEQUILIBRIUM, 3, true, false, true);
  ppAllExperiments[5] = make(ISOTHERM, 1, true, true, true);
  EXPECT_EQ(GetNumberOfFloatingLinearBaselineParameters(), 304 + 1 + 1 + 3);
  ppAllExperiments[1]->bIsActive = false;
  EXPECT_EQ(GetNumberOfFloatingLinearBaselineParameters(), 5);
  RemoveAllData();
}

// The TI noise of velocity data is solved on the common grid and read at every scan's points of
// its window: its count is that of the grid points nearest to those points, all scans together,
// less one. With partial boundary fitting each scan has a window of its own: the first scan's
// few points are not the count (they were). The twin: scans sharing one window and their radii
// with the grid count its points less one, as before.
TEST_F(ErrorAnalysisFixedTask, TINoiseCountCoversEveryScansWindow) {
  AllocateExperimentArray();
  RemoveAllData();
  const int nfiles = 3, ndat = 100, ngrid = 300;
  std::vector<float> grid(ngrid + 1);
  for (int j = 1; j <= ngrid; ++j) grid[j] = 6.0f + 0.001f * (j - 1);  // 6.000 .. 6.299
  std::vector<std::vector<float>> radii(nfiles + 1, std::vector<float>(ndat + 1));
  std::vector<float*> rows(nfiles + 1, nullptr);
  std::vector<int> ndats(nfiles + 1, ndat);
  for (int f = 1; f <= nfiles; ++f) {
    for (int i = 1; i <= ndat; ++i) radii[f][i] = 6.0f + 0.003f * (i - 1);  // on every third grid point
    rows[f] = radii[f].data();
  }
  CExperiment* x = new CExperiment;
  x->ExperimentType = SEDVELOCITY;
  x->bIsActive = true;
  x->NFILES = nfiles;
  x->blocalFitTimeIndepNoise = true;
  x->blocalFitRINoise = false;
  x->blocalAutoVaryBaseline = false;
  x->pFitLeftLimInd = ivector(1, nfiles);
  x->pFitRightLimInd = ivector(1, nfiles);
  x->ppRData = rows.data();
  x->NDAT = ndats.data();
  x->pCommonDataGrid = grid.data();
  x->nCommonGrid = ngrid;
  ppAllExperiments[1] = x;
  struct Case {
    int left[nfiles + 1], right[nfiles + 1];
    int expected;
  };
  const Case cases[] = {
      {{0, 11, 11, 11}, {0, 90, 90, 90}, 79},  // one window shared: its 80 points less one
      {{0, 5, 20, 40}, {0, 12, 35, 70}, 54},   // windows 5..12, 20..35, 40..70: 8 + 16 + 31 less one
      {{0, 5, 10, 1}, {0, 20, 30, 0}, 25},     // overlapping 5..20 and 10..30, an empty third: 26 less one
  };
  for (const Case& c : cases) {
    for (int f = 1; f <= nfiles; ++f) {
      x->pFitLeftLimInd[f] = c.left[f];
      x->pFitRightLimInd[f] = c.right[f];
    }
    EXPECT_EQ(GetNumberOfFloatingLinearBaselineParameters(), c.expected) << c.left[1] << ".." << c.right[1];
  }
  // Scans between grid points (interference scans at radii of their own are their own grid).
  for (int f = 1; f <= nfiles; ++f) {
    for (int i = 1; i <= ndat; ++i) radii[f][i] = 6.0004f + 0.001f * (i - 1) + 0.0002f * f;
    x->pFitLeftLimInd[f] = 1;
    x->pFitRightLimInd[f] = 50;
  }
  EXPECT_EQ(GetNumberOfFloatingLinearBaselineParameters(), 49);
  x->ppRData = nullptr;
  x->NDAT = nullptr;
  x->pCommonDataGrid = nullptr;
  x->nCommonGrid = 0;
  RemoveAllData();
}

using ErrorAnalysisConstrainedFit = ErrorAnalysisFixture;

// Runs the driver on the model with the given entries fixed at the given values.
static std::vector<float> FitWithHeld(LinearModel& lm, const std::vector<int>& held,
                                      const std::vector<float>& at) {
  AnalysisProblem p = lm.problem();
  int n = lm.n, k = static_cast<int>(held.size()), m = n - k;
  std::vector<float> full(n + 1), flo(n + 1), con(k + 1);
  std::vector<int> pos(k + 1);
  p.pack(full.data());
  for (int c = 0; c < k; ++c) {
    pos[c + 1] = held[c];
    full[held[c]] = at[c];
  }
  ConstrainOptiParsSplitUp(n, full.data(), m, flo.data(), k, con.data(), pos.data());
  EXPECT_TRUE(SimplMLOptimizeConstrained(p, n, full.data(), m, flo.data(), k, con.data(), pos.data()));
  return full;
}

TEST_F(ErrorAnalysisConstrainedFit, EqualsClosedFormLeastSquaresOfTheOthers) {
  LinearModel lm = Polynomial(3);
  struct Row {
    std::vector<int> held;
    std::vector<float> at;
    bool simplex, alternate;
  };
  for (const Row& row : {Row{{1}, {3.2f}, true, true}, Row{{2}, {1.7f}, false, false},
                         Row{{1, 3}, {2.9f, -1.0f}, true, false}, Row{{}, {}, true, true}}) {
    bAUTOCONSTRAINEDFITWITHSIMPLEX = row.simplex;
    bAUTOCONSTRAINEDFITALTERNATE = row.alternate;
    lm.setToLeastSquares();
    std::vector<double> at(row.at.begin(), row.at.end());
    std::vector<double> expect = lm.leastSquares(row.held, at);
    std::vector<float> got = FitWithHeld(lm, row.held, row.at);
    for (int i = 1; i <= lm.n; ++i) {
      EXPECT_NEAR(got[i], expect[i], 2e-4 * (1 + std::fabs(expect[i]))) << "entry " << i;
      EXPECT_EQ(lm.theta[i], got[i]) << "the model holds the result";
    }
    for (size_t c = 0; c < row.held.size(); ++c) EXPECT_EQ(got[row.held[c]], row.at[c]);
  }
  bAUTOCONSTRAINEDFITWITHSIMPLEX = bAUTOCONSTRAINEDFITALTERNATE = true;
}

TEST_F(ErrorAnalysisConstrainedFit, SimplexStageAloneReachesTheMinimum) {
  LinearModel lm = Polynomial(2);
  lm.theta[1] = 2.0f;  // start away from the optimum
  lm.theta[2] = 1.0f;
  AnalysisProblem p = lm.problem();
  p.fittol = 1e-5f;
  float full[3], flo[3], con[2] = {0, 0};
  int pos[2] = {0, 0};
  p.pack(full);
  flo[1] = full[1];
  flo[2] = full[2];
  ASSERT_TRUE(SimplOptimizeConstrained(p, 2, full, 2, flo, 0, con, pos));
  auto expect = lm.leastSquares();
  EXPECT_NEAR(flo[1], expect[1], 2e-3);
  EXPECT_NEAR(flo[2], expect[2], 2e-3);
  EXPECT_EQ(full[1], 2.0f) << "the full vector keeps what it came in with";
}

TEST_F(ErrorAnalysisConstrainedFit, OneFloatedParameterFixedReturnsAtOnce) {
  LinearModel lm = Polynomial(1);
  AnalysisProblem p = lm.problem();
  float full[2] = {0, 5.0f}, flo[2] = {0, 0}, con[2] = {0, 5.0f};
  int pos[2] = {0, 1};
  EXPECT_TRUE(SimplOptimizeConstrained(p, 1, full, 0, flo, 1, con, pos));
  EXPECT_EQ(lm.evaluations, 0);
}

TEST_F(ErrorAnalysisConstrainedFit, InterruptedVertexNeverRanksBest) {
  LinearModel lm = Polynomial(2);
  AnalysisProblem p = lm.problem();
  lm.stop = true;
  float flo[2] = {0, 1.0f}, con[2] = {0, lm.theta[1]};
  int pos[2] = {0, 1};
  EXPECT_EQ(SimplexSimConstr(p, flo, 1, con, 1, pos), 1e10f);
  // A stop during the simplex stage ends it and raises the search's stop flag.
  lm.stop = false;
  lm.stopAfter = 5;
  lm.theta[2] = 0.0f;
  float full[3];
  p.pack(full);
  flo[1] = full[2];
  con[1] = full[1];
  SimplOptimizeConstrained(p, 2, full, 1, flo, 1, con, pos);
  EXPECT_TRUE(bSTOPSUBDIMSEARCH);
  EXPECT_FALSE(lm.stop) << "the stage clears the stop request";
  EXPECT_LT(lm.reduced(lm.theta.data()), 1e9);
}

TEST_F(ErrorAnalysisConstrainedFit, RestartTestUsesMagnitudesAndAbsoluteChangeAtZero) {
  float oldp[3] = {0, -2.0f, 0.0f}, newp[3] = {0, -2.01f, 0.005f};
  EXPECT_TRUE(ConstrainedRestartConverged(1.0f, 1.005f, oldp, newp, 2, 0.01f));
  newp[1] = -2.1f;
  EXPECT_FALSE(ConstrainedRestartConverged(1.0f, 1.005f, oldp, newp, 2, 0.01f));
  newp[1] = -2.0f;
  // A previous best of exactly 0 uses the absolute change instead of dividing by it.
  EXPECT_TRUE(ConstrainedRestartConverged(0.0f, 0.001f, oldp, newp, 2, 0.01f));
  EXPECT_FALSE(ConstrainedRestartConverged(0.0f, 0.5f, oldp, newp, 2, 0.01f));
}

// A baseline floated from exactly 0 beside a large signal computed in single precision (as the
// heats of a titration are): the derivative step of the zero entry must still change the
// model, or the Marquardt-Levenberg stage fails and a confidence search ends interrupted.
TEST_F(ErrorAnalysisConstrainedFit, AnEntryStartingAtZeroBesideALargeFloatSignalIsFitted) {
  LinearModel lm = Polynomial(3, 40, 0.05, 7, 0.04);
  const float signal = 300.0f;
  AnalysisProblem p = lm.problem();
  p.residuals = [&](const float* v, std::vector<double>& r) {
    r.assign(lm.npts, 0.0);
    for (int k = 0; k < lm.npts; ++k) {
      float f = signal;
      for (int j = 0; j < lm.n; ++j) f += static_cast<float>(lm.X[k][j]) * v[j + 1];
      r[k] = (lm.y[k] + signal - f) / lm.sigma[k];
    }
    return true;
  };
  bAUTOCONSTRAINEDFITWITHSIMPLEX = false;
  lm.theta[1] = 0.0f;
  const std::vector<double> expect = lm.leastSquares();
  float full[4], flo[4], con[1] = {0};
  int pos[1] = {0};
  p.pack(full);
  for (int i = 1; i <= 3; ++i) flo[i] = full[i];
  EXPECT_TRUE(MLOptimizeConstrained(p, 3, full, 3, flo, 0, con, pos));
  bAUTOCONSTRAINEDFITWITHSIMPLEX = true;
  // Within a tenth of the entries' standard errors (0.02 .. 0.1).
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(full[i], expect[i], 2e-3) << "entry " << i;
  EXPECT_FALSE(bSTOPSUBDIMSEARCH);
}
