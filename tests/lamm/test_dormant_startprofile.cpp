// A non-uniform start profile: a profile of few points solves like a dense one of the same
// shape, conserves the amount it starts with, and profiles that cannot be interpolated are
// refused by the setter instead of running from an empty cell.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lammfixture.h"

namespace {

// c(r) = 1 + 0.5 (r − 6) sampled at n points from 5.95 to 7.25 (1-based), beyond the cell.
void Linear(int n, std::vector<float>* r, std::vector<float>* c) {
  r->assign(n + 1, 0);
  c->assign(n + 1, 0);
  for (int i = 1; i <= n; i++) {
    (*r)[i] = (float)(5.95 + 1.3 * (i - 1) / (n - 1));
    (*c)[i] = (float)(1 + 0.5 * ((*r)[i] - 6.0));
  }
}

// ∫ c r dr over the output grid of scan f (trapezoid rule).
double Amount(const LammSetup& S, int f) {
  double a = 0;
  for (int i = 1; i < S.nout; i++)
    a += 0.5 * (S.out[f][i] * S.grid[i] + S.out[f][i + 1] * S.grid[i + 1]) *
         (S.grid[i + 1] - S.grid[i]);
  return a;
}

}  // namespace

TEST(LammDormantStartProfile, FewPointsSolveLikeADenseProfileAndKeepTheAmount) {
  std::vector<double> times = {600, 1500};
  std::vector<float> r3, c3, r241, c241;
  Linear(3, &r3, &c3);
  Linear(241, &r241, &c241);
  for (bool movinghat : {false, true}) {
    SCOPED_TRACE(movinghat ? "moving hat" : "static grid");
    LammSetup few(3, 6e-7, 40000, times), dense(3, 6e-7, 40000, times);
    few.autosim = dense.autosim = false;
    few.movinghat = dense.movinghat = movinghat;
    ASSERT_TRUE(few.Load(1.0).CLSetSpatialNonuniformInitialParams(3, r3.data(), c3.data()));
    ASSERT_TRUE(dense.Load(1.0).CLSetSpatialNonuniformInitialParams(241, r241.data(),
                                                                    c241.data()));
    ASSERT_EQ(few.p->CLRunSedimentation(), 0);
    ASSERT_EQ(dense.p->CLRunSedimentation(), 0);
    // ∫(1 + 0.5(r − 6)) r dr from 6 to 7.2
    double start = 0.5 * (7.2 * 7.2 - 36) + 0.5 * ((7.2 * 7.2 * 7.2 - 216) / 3 - 3 * (7.2 * 7.2 - 36));
    for (int f = 1; f <= 2; f++) {
      EXPECT_NEAR(Amount(few, f), start, 0.002 * start);
      for (int i = 1; i <= few.nout; i += 10) EXPECT_NEAR(few.out[f][i], dense.out[f][i], 1e-5);
    }
  }
}

TEST(LammDormantStartProfile, ProfilesThatCannotBeInterpolatedAreRefused) {
  LammSetup S(3, 6e-7, 40000, {600});
  CLammIdeal& p = S.Load(1.0);
  struct Case {
    std::vector<float> r, c;
  } cases[] = {
      {{0, 5.9f}, {0, 1}},                            // one point
      {{0, 5.9f, 6.5f, 6.5f, 7.3f}, {0, 1, 1, 1, 1}},  // radii not rising
      {{0, 5.9f, 6.5f, 7.3f}, {0, 1, NAN, 1}},        // not a number
      {{0, 6.1f, 6.5f, 7.3f}, {0, 1, 1, 1}},          // starts inside the cell
      {{0, 5.9f, 6.5f, 7.1f}, {0, 1, 1, 1}},          // ends inside the cell
  };
  for (auto& c : cases) {
    EXPECT_FALSE(p.CLSetSpatialNonuniformInitialParams((int)c.r.size() - 1, c.r.data(),
                                                       c.c.data()));
    EXPECT_FALSE(p.CLbSpatialNonuniformInitial);
  }
  std::vector<float> r = {0, 5.9f, 7.3f}, c = {0, 2, 2};
  EXPECT_TRUE(p.CLSetSpatialNonuniformInitialParams(2, r.data(), c.data()));
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  EXPECT_NEAR(S.At(1, 7.0), 2 * std::exp(-2 * std::pow(2 * M_PI * 40000 / 60, 2) * 3e-13 * 600),
              0.01);
}
