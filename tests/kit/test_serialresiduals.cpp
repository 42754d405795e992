// Residuals told apart: white noise at any level (a wrong noise) against a smooth misfit plus
// noise (a fit that does not describe the data), on curves of many, few and single points,
// with points to be left out.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kit/serialresiduals.h"

namespace {

using Curves = std::vector<std::vector<ResidualPoint>>;

// `ncurves` curves of `npoints` points on x in [6, 7), residual = misfit(curve, x) + noise.
template <class F>
Curves MakeCurves(int ncurves, int npoints, double sigma, unsigned seed, F misfit) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  Curves c(ncurves);
  for (int k = 0; k < ncurves; ++k)
    for (int i = 0; i < npoints; ++i) {
      const double x = 6.0 + static_cast<double>(i) / npoints;
      c[k].push_back({x, misfit(k, x) + noise(gen), 1.0});
    }
  return c;
}

Curves White(int ncurves, int npoints, double sigma, unsigned seed) {
  return MakeCurves(ncurves, npoints, sigma, seed, [](int, double) { return 0.0; });
}

// The statistic of white noise has mean 0 and standard error 1/sqrt(pairs), the null
// distribution the alarm is set against: at the alarm of one test (z 3.09) white noise is called
// systematic at a rate of 1e-3, and at the alarm of a family of a hundred tests (z 4.26) at
// 1e-5, on long or short curves at any level.
TEST(SerialResiduals, WhiteNoiseAlarmsAtTheStatedRate) {
  EXPECT_NEAR(SerialAlarmZ(1), 3.090, 0.001);
  EXPECT_NEAR(SerialAlarmZ(100), 4.265, 0.001);
  EXPECT_NEAR(SerialAlarmZ(1000), 4.753, 0.001);
  double sum = 0, sumsq = 0;
  int alarms = 0;
  const int sets = 4000;
  for (int s = 0; s < sets; ++s) {
    const SerialResidualTest t = TestSerialResiduals(White(1, 30, 0.01, 100 + s));  // a titration's 30
    ASSERT_EQ(t.pairs, 29);
    ASSERT_TRUE(t.decidable);
    sum += t.z;
    sumsq += t.z * t.z;
    alarms += t.systematic;
  }
  const double mean = sum / sets, sd = std::sqrt(sumsq / sets - mean * mean);
  EXPECT_NEAR(mean, 0.0, 0.1);  // 6 standard errors of the mean of 4000
  EXPECT_NEAR(sd, 1.0, 0.07);
  // 4 expected at 1e-3; more than 14 has a chance below 1e-4 under the stated rate.
  EXPECT_LE(alarms, 14);

  struct Shape { int ncurves, npoints; double sigma; };
  const Shape shapes[] = {
      {12, 150, 0.05}, {12, 150, 5e-5},  // the example's scans, noise 10× off either way
      {1, 20, 1.0},                       // a titration's injections
      {600, 3, 0.01},                     // many short scans
      {1, 20000, 0.01},                   // one long curve
  };
  for (const Shape& sh : shapes)
    for (unsigned seed = 1; seed <= 20; ++seed) {
      const SerialResidualTest t = TestSerialResiduals(White(sh.ncurves, sh.npoints, sh.sigma, seed), SerialAlarmZ(100));
      EXPECT_FALSE(t.systematic) << sh.ncurves << "x" << sh.npoints << " seed " << seed << " z " << t.z;
      EXPECT_LT(std::fabs(t.lag1), 5.0 / std::sqrt(t.pairs));
    }
}

// A smooth misfit plus noise: the statistic is the share of the residuals' variance that the
// misfit takes (A²/2 of a sine against σ²), and the residuals are systematic once that is far
// from chance, however small the misfit's share. The level of the whole does not matter.
TEST(SerialResiduals, SmoothMisfitPlusNoiseIsSystematic) {
  struct Case { int ncurves, npoints; double amplitude, sigma, period; bool systematic; };
  const Case cases[] = {
      {12, 150, 0.1, 0.005, 0.8, true},     // a false minimum: misfit 20× the noise
      {12, 150, 1000.0, 50.0, 0.8, true},   // the same at another scale
      {12, 150, 0.01, 0.005, 0.8, true},    // share 2/3
      {12, 150, 0.005, 0.005, 0.8, true},   // share 1/3: still no noise
      {12, 150, 0.0005, 0.005, 0.8, false}, // share 1/200: within chance
      {300, 4, 0.1, 0.005, 8.0, true},      // short scans: each nearly its own offset
      {1, 8, 0.1, 0.005, 8.0, false},       // a curve of 8 points cannot be told from chance
      {1, 40, 0.1, 0.005, 2.0, true},       // 40 injections can
  };
  for (const Case& c : cases) {
    const double w = 2.0 * M_PI / c.period;  // a wave along the curve (cm), its phase per curve
    const Curves curves = MakeCurves(c.ncurves, c.npoints, c.sigma, 7,
                                     [&](int k, double x) { return c.amplitude * std::sin(w * x + 0.7 * k); });
    const SerialResidualTest t = TestSerialResiduals(curves);
    EXPECT_EQ(t.systematic, c.systematic) << c.ncurves << "x" << c.npoints << " A " << c.amplitude << " lag1 "
                                          << t.lag1 << " z " << t.z;
    EXPECT_EQ(t.decidable, c.ncurves * (c.npoints - 1) >= 10) << c.ncurves << "x" << c.npoints;
    if (c.npoints >= 150) {
      const double share = c.amplitude * c.amplitude / 2 / (c.amplitude * c.amplitude / 2 + c.sigma * c.sigma);
      EXPECT_NEAR(t.lag1, share, 0.06) << c.amplitude;
    }
  }
}

// Noise averaged over `span` neighbouring draws (a detector's or a correlator's smoothing):
// its lag-1 statistic is (span-1)/span, far from white. The residuals cannot tell such noise
// from a smooth misfit: both are systematic (the words then name both), never white noise.
TEST(SerialResiduals, NoiseCorrelatedBetweenNeighboursIsNotWhite) {
  struct Case { int ncurves, npoints, span; double amplitude; };
  const Case cases[] = {
      {12, 150, 3, 0.0},   // the example's scans, 3-point moving average
      {1, 2000, 3, 0.0},   // one long curve
      {12, 150, 3, 0.1},   // a smooth misfit 35 times the smoothed noise
      {300, 4, 3, 0.0},    // short scans
  };
  for (const Case& c : cases)
    for (unsigned seed = 1; seed <= 5; ++seed) {
      std::mt19937 gen(seed);
      std::normal_distribution<double> noise(0.0, 0.005);
      Curves curves(c.ncurves);
      for (int k = 0; k < c.ncurves; ++k) {
        std::vector<double> raw(c.npoints + c.span - 1);
        for (double& r : raw) r = noise(gen);
        for (int i = 0; i < c.npoints; ++i) {
          const double x = 6.0 + static_cast<double>(i) / c.npoints;
          double sum = 0;
          for (int j = 0; j < c.span; ++j) sum += raw[i + j];
          curves[k].push_back({x, c.amplitude * std::sin(2.0 * M_PI * x / 0.8 + 0.7 * k) + sum / c.span, 1.0});
        }
      }
      const SerialResidualTest t = TestSerialResiduals(curves);
      EXPECT_TRUE(t.systematic) << c.ncurves << "x" << c.npoints << " span " << c.span << " seed " << seed
                                << " lag1 " << t.lag1;
      if (c.amplitude == 0.0 && c.ncurves * c.npoints >= 1800) EXPECT_NEAR(t.lag1, (c.span - 1.0) / c.span, 0.05);
    }
}

// Each curve is taken along its abscissae, whatever order its points come in; pairs never
// join two curves; points without weight or with anything not finite are left out.
TEST(SerialResiduals, OrderAlongXAndPointsLeftOut) {
  Curves smooth = MakeCurves(3, 200, 0.005, 3, [](int, double x) { return 0.1 * std::cos(6.0 * x); });
  const SerialResidualTest sorted = TestSerialResiduals(smooth);
  EXPECT_TRUE(sorted.systematic);
  std::mt19937 gen(5);
  for (auto& c : smooth) std::shuffle(c.begin(), c.end(), gen);
  const SerialResidualTest shuffled = TestSerialResiduals(smooth);
  EXPECT_EQ(shuffled.pairs, sorted.pairs);
  EXPECT_DOUBLE_EQ(shuffled.lag1, sorted.lag1);

  // 400 curves of one point each (a constant misfit) give no pair and no verdict.
  const SerialResidualTest singles = TestSerialResiduals(Curves(400, {{6.0, 0.3, 1.0}}));
  EXPECT_EQ(singles.pairs, 0);
  EXPECT_EQ(singles.points, 400);
  EXPECT_FALSE(singles.systematic);

  // White residuals with a smooth run of points that must not count: zero weight, a NaN
  // residual, a NaN abscissa, an infinite weight. Left out, the result is that of the rest.
  Curves white = White(2, 300, 0.01, 9);
  const SerialResidualTest clean = TestSerialResiduals(white);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < 200; ++i) {
    const double x = 6.0 + (i + 0.5) / 300.0;
    white[0].push_back({x, 5.0, 0.0});
    white[1].push_back({x, nan, 1.0});
    white[1].push_back({nan, 5.0, 1.0});
    white[0].push_back({x, 5.0, std::numeric_limits<double>::infinity()});
  }
  const SerialResidualTest dirty = TestSerialResiduals(white);
  EXPECT_EQ(dirty.points, clean.points);
  EXPECT_EQ(dirty.pairs, clean.pairs);
  EXPECT_DOUBLE_EQ(dirty.lag1, clean.lag1);
  EXPECT_FALSE(dirty.systematic);

  // A weight scales its residual by its square root: noise weighted to one level is white.
  Curves weighted = White(2, 300, 1.0, 11);
  for (auto& c : weighted)
    for (size_t i = 0; i < c.size(); ++i) {
      c[i].w = i % 2 ? 100.0 : 1.0;
      c[i].r /= std::sqrt(c[i].w);
    }
  EXPECT_FALSE(TestSerialResiduals(weighted).systematic);
  EXPECT_EQ(TestSerialResiduals({}).pairs, 0);
}

// Only the tests that can alarm count towards the family: a test of p pairs never reaches z beyond
// sqrt(p). 600 scans of 3 points beside their pool leave the pool's alarm at that of one test
// (they once raised it to 4.64); 12 scans of 150 points all count; 100 curves of 17 pairs (z at
// most 4.12) count only while their alarm stays within reach. Whatever the table, the alarm is
// that of the least family that holds every test able to reach it.
TEST(SerialResiduals, TheFamilyCountsOnlyTheTestsThatCanAlarm) {
  std::vector<int> shortScans(600, 2);
  shortScans.push_back(1200);
  EXPECT_DOUBLE_EQ(SerialFamilyAlarmZ(shortScans), SerialAlarmZ(1));
  std::vector<int> example(12, 149);
  example.push_back(12 * 149);
  EXPECT_DOUBLE_EQ(SerialFamilyAlarmZ(example), SerialAlarmZ(13));
  EXPECT_DOUBLE_EQ(SerialFamilyAlarmZ({}), SerialAlarmZ(1));
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> pairs(1, 40), count(1, 300);
  std::vector<std::vector<int>> tables = {std::vector<int>(100, 17)};
  for (int k = 0; k < 200; ++k) {
    std::vector<int> t(count(gen));
    for (int& p : t) p = pairs(gen);
    tables.push_back(t);
  }
  for (const std::vector<int>& t : tables) {
    const double z = SerialFamilyAlarmZ(t);
    auto able = [&t](double alarm) {
      return static_cast<int>(std::count_if(t.begin(), t.end(), [alarm](int p) { return std::sqrt(p) >= alarm; }));
    };
    int m = 1;
    while (SerialAlarmZ(m) < z - 1e-12) ++m;
    EXPECT_LE(able(z), m);                                       // a family that holds them all
    if (m > 1) {
      EXPECT_GT(able(SerialAlarmZ(m - 1)), m - 1);  // and the least such
    }
  }
  EXPECT_GT(SerialFamilyAlarmZ(std::vector<int>(100, 17)), std::sqrt(17.0));
}

}  // namespace

// The chi-square of white noise at its true noise alarms at the stated rate whatever the number
// of points: measured over 400 000 reduced chi-squares at each size (about 400 alarms expected at
// 1e-3; the rate within 20 % of it, some four standard errors), where (chi2 - 1) sqrt(n/2) gave
// eight times the rate at 10 points. The false minimum it must catch (one cell of 348 points at
// 1.34) lies far beyond, and an experiment at 1.19 on 100 points (1.3 standard deviations) does not.
TEST(SerialResiduals, ChiSquareExcessAlarmsAtTheStatedRateOnWhiteNoise) {
  const double z = SerialAlarmZ(1);
  for (const int n : {3, 10, 30, 348, 2000}) {
    std::mt19937 gen(7 + n);
    std::chi_squared_distribution<double> chi2(n);
    const int draws = 400000;
    int alarms = 0;
    for (int i = 0; i < draws; ++i) alarms += ChiSquareExcessZ(chi2(gen) / n, n) > z;
    EXPECT_NEAR(alarms / static_cast<double>(draws), kSerialFalseAlarm, 0.2 * kSerialFalseAlarm) << n << " points";
  }
  EXPECT_GT(ChiSquareExcessZ(1.342, 348), SerialAlarmZ(3));
  EXPECT_LT(ChiSquareExcessZ(1.188, 100), SerialAlarmZ(1));
  EXPECT_NEAR(ChiSquareExcessZ(1.0, 1000), 0.0, 0.02);  // the mean lies a little above the median
}
