// The hybrid distribution plot's numbers: the integration of each experiment's distribution over
// an s-range (checked against a numerical integral of the interpolated densities), and the
// diffusion-broadened shapes (checked against the spread of a diffusing boundary).
#include <cmath>
#include <vector>

#include "distributions/mcdplot.h"
#include "hybridfixture.h"
#include "kit/cwinplot.h"

namespace {

using HybridPlot = HybridTest;

// Segment densities at the grid s = 1..5 S, and two discrete species at 0.5 and 8 S.
const float kGrid[] = {1, 2, 3, 4, 5};
const float kDens[] = {1, 2, 4, 3, 1};
const float kDisc[] = {0.7f, 0.2f};
const float kDiscS[] = {0.5f, 8.0f};

// ∫ c(s) ds and ∫ s c(s) ds of the linear interpolation over [a, b] (midpoint rule, fine steps).
void Reference(double a, double b, double scale, double& area, double& moment) {
  area = moment = 0;
  const double lo = std::max(a, 1.0), hi = std::min(b, 5.0);
  if (hi <= lo) return;
  const int n = 200000;
  const double h = (hi - lo) / n;
  for (int i = 0; i < n; ++i) {
    const double s = lo + (i + 0.5) * h;
    const int k = std::min(static_cast<int>(s) - 1, 3);
    const double c = scale * (kDens[k] + (kDens[k + 1] - kDens[k]) * (s - kGrid[k]));
    area += c * h;
    moment += s * c * h;
  }
}

// Experiments in slots 1 and 3 (slot 2 empty), the second holding twice the first's amounts.
TEST_F(HybridPlot, IntegrationCountsTheRangeOfEachExperiment) {
  auto x = Velocity(4, 60);
  auto y = Load(SEDVELOCITY, Times(4, 600, 300), 60, 6.0f, 0.004f);
  Slot(*y, 3);
  y->bIsActive = true;
  Segment(1.0f, 5.0f, 5);
  Discrete(1, kDiscS[0]);
  Discrete(2, kDiscS[1]);
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  CExperiment* xs[] = {x.get(), y.get()};
  for (int e = 0; e < 2; ++e) {
    CExperiment& xp = *xs[e];
    xp.AllocateMCDLammFitData(nMCDlist, MCDnactivedisc, 5, 0, 0);
    for (int i = 1; i <= 5; ++i) xp.MCDlocCont1Concs[i] = (e + 1) * kDens[i - 1];
    for (int i = 1; i <= 2; ++i) xp.MCDlocDiscConcs[i] = (e + 1) * kDisc[i - 1];
  }
  struct Row {
    float smin, smax;
    const char* why;
  };
  const Row rows[] = {
      {0.0f, 20.0f, "whole range: every interval and both discrete species"},
      {0.5f, 3.5f, "a species exactly at smin counts; the interval 3-4 counts up to 3.5"},
      {2.0f, 4.0f, "limits on grid points: the intervals between them only"},
      {4.5f, 8.0f, "a part of the last interval and a species exactly at smax"},
      {10.0f, 12.0f, "nothing inside"},
  };
  MCDbNormalize = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    float integral[5] = {-1, -1, -1, -1, -1}, average[5] = {-1, -1, -1, -1, -1};
    char* names[5] = {};
    MCDContiIntegration(r.smin, r.smax, integral, average, names);
    EXPECT_EQ(names[2], nullptr);  // the empty slot has no entry
    EXPECT_EQ(integral[2], -1.0f);
    for (int slot : {1, 3}) {
      const double scale = slot == 1 ? 1.0 : 2.0;
      double area = 0, moment = 0;
      Reference(r.smin, r.smax, scale, area, moment);
      for (int k = 0; k < 2; ++k)
        if (kDiscS[k] >= r.smin && kDiscS[k] <= r.smax) {
          area += scale * kDisc[k];
          moment += scale * kDisc[k] * kDiscS[k];
        }
      EXPECT_NEAR(integral[slot], area, 1e-5 * (1 + area)) << slot;
      EXPECT_NEAR(average[slot], area > 0 ? moment / area : 0.0, 1e-5 * (1 + moment)) << slot;
      ASSERT_NE(names[slot], nullptr);
      const char* file = xs[slot == 1 ? 0 : 1]->ExperimentFileName;
      EXPECT_STREQ(names[slot], file ? file : "");
      delete[] names[slot];
    }
  }
  // Not normalised: the amounts at the grid points inside the range (limits included).
  MCDbNormalize = false;
  float integral[5] = {}, average[5] = {};
  char* names[5] = {};
  MCDContiIntegration(2.0f, 4.0f, integral, average, names);
  EXPECT_FLOAT_EQ(integral[1], 2 + 4 + 3);
  EXPECT_FLOAT_EQ(average[1], (2 * 2 + 3 * 4 + 4 * 3) / 9.0f);
  EXPECT_FLOAT_EQ(integral[3], 2 * 9.0f);
  for (char* n : names) delete[] n;
  // The plotted range: the concentration axis reaches the largest value inside it, over both
  // experiments, discrete species included; the full range covers every species.
  InitializeMCDPlot();
  SetMCDDistRange(2.0f, 4.0f);
  EXPECT_FLOAT_EQ(pMCDPlot->GetODMax(), 2 * 4.0f);
  SetMCDDistRange(0.0f, 0.9f);
  EXPECT_FLOAT_EQ(pMCDPlot->GetODMax(), 2 * 0.7f);
  SetMCDFullRange();
  EXPECT_FLOAT_EQ(MCDPlotSmin, 0.0f);
  EXPECT_FLOAT_EQ(MCDPlotSmax, 8.0f);
  CleanUpMCDPlot();
  for (CExperiment* e : xs) e->FreeMCDLammFitData();
}

// A plot made afresh (a model switch) takes the full s-range of the first list a run makes,
// as the dialog gives it; a range set since (the dialog's, the user's rescale) stays through
// further runs. Drawing the plot sets no range of its own.
TEST_F(HybridPlot, FreshPlotTakesTheRangeOfTheFirstList) {
  InitializeMCDPlot();
  Segment(1.0f, 12.0f, 12);
  GetMCDMetaFile();
  MakeGlobalMCDLists();
  EXPECT_FLOAT_EQ(MCDPlotSmin, 0.0f);
  EXPECT_FLOAT_EQ(MCDPlotSmax, 12.0f);
  SetMCDDistRange(2.0f, 5.0f);
  Segment(1.0f, 15.0f, 15);
  MakeGlobalMCDLists();
  EXPECT_FLOAT_EQ(MCDPlotSmin, 2.0f);
  EXPECT_FLOAT_EQ(MCDPlotSmax, 5.0f);
  InitializeMCDPlot();
  EXPECT_FLOAT_EQ(MCDPlotSmax, 1.0f);
  MakeGlobalMCDLists();
  EXPECT_FLOAT_EQ(MCDPlotSmax, 15.0f);
  CleanUpMCDPlot();
  ExpandExperimentPlots();
}

// The spread in s of a boundary of s and M: a boundary spreads by √(2Dt) in r, which is
// √(2Dt)/(m ω² t) in s (m the meniscus), at the time it reaches the right fit limit or at the
// last scan when that comes first.
double Spread(const CExperiment& x, double s, double M) {
  const double omega = 50000 * 2 * M_PI / 60;
  const double D = SvedbergEqS20MtoD20(static_cast<float>(s), static_cast<float>(M)) * 1e-7;
  const double lastScan = 600 + 9 * 300;
  double t = std::log(x.FitRightLim / x.Meniscus) / (omega * omega * s * 1e-13);
  if (!(t > 0) || t > lastScan) t = lastScan;
  return std::sqrt(2 * D * t) / (x.Meniscus * omega * omega * t) / 1e-13;
}

TEST_F(HybridPlot, BroadenedShapesFollowTheBoundarySpread) {
  auto x = Velocity(10, 120);  // scans at 600 ... 3300 s, 50000 rpm
  // A one-point segment at 4 S and a discrete species of the same s and M.
  nMCDspecies1 = 1;
  MCDsmin1 = MCDsmax1 = 4.0f;
  MCDff01 = kFF0;
  MakeGlobalMCDLists();
  MCDSpecExistArray[1] = 1;
  MCDglobS[1] = 4.0f;
  MCDglobM[1] = MCDcont1M[1];
  MakeGlobalMCDLists();
  bMixContiDisc = true;
  InitializeMCDPlot();
  EXPECT_EQ(pMCDPlot->nLineLegend, 1);  // one legend line per experiment
  x->AllocateMCDLammFitData(nMCDlist, MCDnactivedisc, 1, 0, 0);
  x->MCDlocCont1Concs[1] = 0.6f;
  x->MCDlocDiscConcs[1] = 0.6f;
  float sx[51], sy[51], dx[51], dy[51];
  bShowSappDiffBroadeing = false;
  EXPECT_EQ(MCDBroadenedSegment(*x, 1, sx, sy), 0);
  EXPECT_EQ(MCDBroadenedDisc(*x, 1, dx, dy), 0);
  bShowSappDiffBroadeing = true;
  ASSERT_EQ(MCDBroadenedSegment(*x, 1, sx, sy), 50);
  ASSERT_EQ(MCDBroadenedDisc(*x, 1, dx, dy), 50);
  // 4 S reaches the fit limit only after the last scan: the last scan's time sets the width.
  const double sigma = Spread(*x, 4.0, MCDcont1M[1]);
  EXPECT_GT(std::log(x->FitRightLim / x->Meniscus) / (std::pow(50000 * M_PI / 30, 2) * 4e-13), 3300.0);
  EXPECT_NEAR(sx[1], 4.0 - 3 * sigma, 1e-5);
  EXPECT_NEAR(sx[50], 4.0 + 3 * sigma, 1e-5);
  for (int j = 1; j <= 50; ++j) {
    // Both ends of the one-point segment coincide: one Gaussian of twice the point's value.
    const double g = std::exp(-(sx[j] - 4.0) * (sx[j] - 4.0) / (2 * sigma * sigma));
    EXPECT_NEAR(sy[j], 1.2 * g, 1e-5) << j;
    EXPECT_NEAR(dx[j], sx[j], 1e-6);
    EXPECT_NEAR(dy[j], 0.5 * sy[j], 1e-6) << j;
  }
  // A fast boundary reaches the fit limit before the last scan; a floating one (s < 0) never
  // does and takes the last scan's time; s = 0 or M = 0 have no width and draw nothing.
  const double M = MCDcont1M[1];
  EXPECT_NEAR(MCDBroadeningSigma(*x, 40.0f, static_cast<float>(M)), Spread(*x, 40.0, M), 1e-5 * Spread(*x, 40.0, M));
  EXPECT_NEAR(MCDBroadeningSigma(*x, -2.0f, static_cast<float>(M)), Spread(*x, -2.0, M), 1e-5 * Spread(*x, -2.0, M));
  EXPECT_GT(Spread(*x, -2.0, M), 0.0);
  EXPECT_EQ(MCDBroadeningSigma(*x, 0.0f, static_cast<float>(M)), 0.0);
  EXPECT_EQ(MCDBroadeningSigma(*x, 4.0f, 0.0f), 0.0);
  MCDactivesdiscM[1] = 0.0f;
  EXPECT_EQ(MCDBroadenedDisc(*x, 1, dx, dy), 0);
  EXPECT_FALSE(x->GetLocalMCDMetaFileDiscGauss(1));
  EXPECT_TRUE(x->GetLocalMCDMetaFileConti1Gauss());
  bShowSappDiffBroadeing = false;
  x->FreeMCDLammFitData();
  CleanUpMCDPlot();
}

}  // namespace
