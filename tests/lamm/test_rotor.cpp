// Rotor acceleration: the effective speed of a step, steps that end at the end of the ramp,
// and the solutions during the ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "lammfixture.h"

namespace {

CLammIdeal& RampLoaded(LammSetup& S) {
  S.ramp = true;
  S.acceleration = 300;
  S.acceltime = 150;
  S.autosize = false;
  S.defngrid = 200;
  CLammIdeal& p = S.Load();
  p.CLCalculateRotorSpeedProfile();
  return p;
}

// The speed of a step during the ramp is the root mean square over the step, so that its ω²
// times the step is the ∫ω² dt of a linear ramp, a²(t1³ − t0³)/3 (the mean of the end values'
// squares overstates it by a²Δt²/6, which over a ramp in planned steps lagged the boundary).
TEST(Rotor, RampProfileAndRmsSpeedOfAStep) {
  LammSetup S(4, 6e-7, 50000, {600});
  CLammIdeal& p = RampLoaded(S);
  EXPECT_DOUBLE_EQ(p.CLRampTime, 150);
  EXPECT_TRUE(p.CLbAccelerating);
  const double a = 300, k = 2 * M_PI / 60;
  for (double t0 : {0.0, 1.0, 100.0}) {
    const double dt = t0 == 0 ? 10 : 40, t1 = t0 + dt;
    double w = p.CLAvgAccelOmega(t0, dt) * k;
    EXPECT_NEAR(w * w * dt, (a * k) * (a * k) * (t1 * t1 * t1 - t0 * t0 * t0) / 3,
                1e-12 * w * w * dt)
        << t0;
    // and it is what the run's ω²t counts over the step
    EXPECT_NEAR(w * w * dt, p.CLOmegaSquareTime(t1) - p.CLOmegaSquareTime(t0), 1e-9 * w * w * dt)
        << t0;
  }
  EXPECT_DOUBLE_EQ(p.CLAvgAccelOmega(160, 10), 50000);  // after the ramp: the run speed
  EXPECT_FALSE(p.CLbAccelerating);

  // an acceleration phase shorter than 10 s is not simulated
  LammSetup Q(4, 6e-7, 50000, {600});
  Q.ramp = true;
  Q.acceleration = 6250;
  Q.acceltime = 8;
  CLammIdeal& q = Q.Load();
  q.CLCalculateRotorSpeedProfile();
  EXPECT_EQ(q.CLRampTime, 0);
  EXPECT_FALSE(q.CLbAccelerating);
}

TEST(Rotor, StepsEndAtTheEndOfTheRamp) {
  LammSetup S(4, 6e-7, 50000, {600});
  CLammIdeal& p = RampLoaded(S);
  struct Row {
    double t, dt, expect;
    bool flagBefore, flagAfter;
  };
  for (Row r : {Row{140, 20, 10, false, false}, Row{145, 20, 5, false, true},
                Row{145, 20, 10, true, true}, Row{100, 5, 5, false, false}}) {
    p.CLbAccelerating = true;
    p.CLElapsedTime = r.t;
    p.CLdt = r.dt;
    bool flag = r.flagBefore;
    EXPECT_DOUBLE_EQ(p.SimLimitdt(true, &flag), r.expect) << r.t << " " << r.flagBefore;
    EXPECT_EQ(flag, r.flagAfter);
  }
}

// Without diffusion under a ramp the boundary follows the recorded ω²t integral.
TEST(Rotor, NoDiffusionBoundaryFromRecordedOmegaSquaredT) {
  LammSetup S(40, 0, 50000, {900});
  S.ramp = true;
  S.acceleration = 300;
  S.acceltime = 50000 / 300.0;
  CLammIdeal& p = S.Load();
  double w = 2 * M_PI * 50000 / 60;
  double w2t = w * w * (900 - S.acceltime * 2 / 3);  // linear ramp: ∫ω² dt = ω² T_ramp / 3
  S.hdr[1].OmegaSquareT = w2t;
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  double R = 6.0 * std::exp(40e-13 * w2t), P = std::exp(-2 * 40e-13 * w2t);
  EXPECT_EQ(S.At(1, R - 0.01), 0.0);
  EXPECT_NEAR(S.At(1, R + 0.02), P, 1e-6);
}

// Finite elements under the ramp: the plateau follows the same ω²t integral.
TEST(Rotor, SchemesFollowTheRamp) {
  for (bool movinghat : {false, true}) {
    LammSetup S(movinghat ? 40 : 10, 2e-7, 50000, {900});
    S.ramp = true;
    S.autosim = false;
    S.movinghat = movinghat;
    S.acceleration = 300;
    S.acceltime = 50000 / 300.0;
    CLammIdeal& p = S.Load();
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    double w = 2 * M_PI * 50000 / 60, s = S.s * 1e-13;
    double w2t = w * w * (900 - S.acceltime * 2 / 3);
    EXPECT_NEAR(S.At(1, 7.1), std::exp(-2 * s * w2t), 2e-3) << movinghat;
  }
}

}  // namespace

namespace {

// A schedule of two speed steps: up to 20000 rpm at 200 rpm/s from 0 s, then to 40000 rpm at
// 400 rpm/s from 600 s.
TEST(RotorSchedule, SpeedsOfTheSchedule) {
  LammSetup S(4, 6e-7, 40000, {300, 1200}, 41);
  CLammIdeal& p = S.Load();
  float times[3] = {0, 0, 600}, speeds[3] = {0, 20000, 40000}, acc[3] = {0, 200, 400};
  p.CLLoadVariableRotorSpeedParams(2, times, speeds, acc, 0, 0);
  ASSERT_TRUE(p.CLVariableRotorSpeed);
  EXPECT_FALSE(p.CLbCheckRotorAcceleration);
  EXPECT_DOUBLE_EQ(p.CLendspeedchangetimes[1], 100);
  EXPECT_DOUBLE_EQ(p.CLendspeedchangetimes[2], 650);
  EXPECT_DOUBLE_EQ(p.GetRotorSpeed(50), 10000);
  EXPECT_DOUBLE_EQ(p.GetRotorSpeed(300), 20000);
  EXPECT_DOUBLE_EQ(p.GetRotorSpeed(625), 30000);
  EXPECT_DOUBLE_EQ(p.GetRotorSpeed(1000), 40000);
  EXPECT_TRUE(p.CLCheckSpeedsEqAreRampingUp(300));
  p.CLRotorSpeedBookKeeping(620);
  EXPECT_EQ(p.CLCurrentSpeedStep, 2);
  EXPECT_TRUE(p.CLbAccelerating);
  p.CLRotorSpeedBookKeeping(700);
  EXPECT_TRUE(p.CLFinalSpeedReached);
  // a copy owns its own schedule
  CLammIdeal q;
  q.CopyCLammParams(p);
  ASSERT_TRUE(q.CLVariableRotorSpeed);
  EXPECT_NE(q.CLnewspeeds, p.CLnewspeeds);
  EXPECT_DOUBLE_EQ(q.GetRotorSpeed(625), 30000);
}

}  // namespace
