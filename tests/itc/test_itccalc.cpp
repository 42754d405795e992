#include <gtest/gtest.h>

#include <vector>

#include "itc/itccalc.h"

namespace {

struct States {
  std::vector<double> cell, inj;  // index k = state k (1 before the first injection)
};

States Titrate(bool unmixedNeck, float V, float c0, float S, std::vector<float> vols) {
  const int n = static_cast<int>(vols.size());
  vols.insert(vols.begin(), 0.0f);  // 1-based
  States s{std::vector<double>(n + 2), std::vector<double>(n + 2)};
  ITCCalculateConcentrations(unmixedNeck, V, c0, S, vols.data(), n, s.cell.data(), s.inj.data());
  return s;
}

}  // namespace

// Growing volume with equal injections v: the titrant is conserved, t = S·iv/(V + iv), and the
// product of the cell dilutions (1 − v/W) telescopes to c0 (V − v)/(V + (i − 1)v).
TEST(ITCConcentrations, GrowingVolumeMatchesClosedFormOverManyInjections) {
  const double V = 1400.0, v = 10.0, c0 = 20.0, S = 250.0;
  const States s = Titrate(false, V, c0, S, std::vector<float>(25, 10.0f));
  EXPECT_EQ(s.cell[1], c0);
  EXPECT_EQ(s.inj[1], 0.0);
  for (int i = 1; i <= 25; ++i) {
    EXPECT_NEAR(s.inj[i + 1], S * i * v / (V + i * v), 1e-12 * S) << i;
    EXPECT_NEAR(s.cell[i + 1], c0 * (V - v) / (V + (i - 1) * v), 1e-12 * c0) << i;
  }
}

// Unmixed neck with unequal injections: every state follows from the cumulative volume U alone,
// c = c0 (1 − a)/(1 + a) and t = S (U/V)/(1 + a) with a = U/(2V).
TEST(ITCConcentrations, UnmixedNeckFollowsTheCumulativeVolume) {
  const double V = 200.0, c0 = 15.0, S = 180.0;
  const std::vector<float> vols = {0.4f, 2.0f, 2.0f, 3.5f, 1.0f, 6.0f, 2.0f};
  const States s = Titrate(true, V, c0, S, vols);
  double U = 0.0;
  for (std::size_t i = 1; i <= vols.size(); ++i) {
    U += vols[i - 1];
    const double a = U / (2.0 * V);
    EXPECT_NEAR(s.cell[i + 1], c0 * (1.0 - a) / (1.0 + a), 1e-12 * c0) << i;
    EXPECT_NEAR(s.inj[i + 1], S * (U / V) / (1.0 + a), 1e-12 * S) << i;
  }
  // The order of the injections does not matter, only their sum.
  const States r = Titrate(true, V, c0, S, {6.0f, 2.0f, 1.0f, 3.5f, 2.0f, 2.0f, 0.4f});
  EXPECT_NEAR(r.cell.back(), s.cell.back(), 1e-12 * c0);
  EXPECT_NEAR(r.inj.back(), s.inj.back(), 1e-12 * S);
}

TEST(ITCConcentrations, NoCellVolumeDilutesNothing) {
  const States s = Titrate(true, 0.0f, 10.0f, 100.0f, {5.0f, 5.0f});
  EXPECT_EQ(s.cell[3], 10.0);
  EXPECT_EQ(s.inj[3], 0.0);
}
