// The co-sedimentation movie against the calculator's theory, its particle bookkeeping and its
// frame loop on a virtual clock.
#include <cmath>
#include <vector>

#include "tools/ppmovie.h"
#include "tools/pppredict.h"
#include "tools_fixture.h"

namespace {

using PPMovie = ToolsTest;

void Inputs(float A, float B) {
  movieAtot = A;
  movieBtot = B;
  movieK = 1;
  movieva = 3.0f / 7;
  movievb = 5.0f / 7;
  movievab = 1;
}

TEST_F(PPMovie, EquilibriumAndBoundaryMatchTheCalculator) {
  Inputs(1, 5);
  ASSERT_TRUE(SetPPMovieParams());
  EXPECT_NEAR(movieAB0, (7 - std::sqrt(29.0)) / 2, 1e-6);
  EXPECT_NEAR(movieBtotcrit, 2.3660254, 1e-6);
  // Both constituents of the reaction boundary move together, at the calculator's s_react.
  EXPECT_NEAR(movievavgB, 0.889953, 1e-6);
  EXPECT_NEAR(vavgPP, 0.889953, 1e-6);
  const double sreact = PPPredictHetABC(1, 1, 5, 1, 3, 5, 7, nullptr, nullptr, nullptr);
  EXPECT_NEAR(7 * vavgPP, sreact, 1e-5);
  // The critical total equals the calculator's transition line at A = 1 µM.
  std::vector<float> la = {0, 0}, lb = {0, 0}, g = {0, 0};
  ASSERT_TRUE(CalculatePPVec(1, 1, g.data(), g.data(), g.data(), 1, la.data(), lb.data()));
  EXPECT_NEAR(std::pow(10.0, lb[1]), movieBtotcrit, 2e-5);
  EXPECT_NEAR(totaltimeacross, 50 / 0.889953 / 3, 1e-3);
  // The template's first particle, and B above its critical total: an undisturbed B field.
  EXPECT_EQ(pBx[1], 0.0f);
  EXPECT_EQ(pBy[1], 94.0f);
  EXPECT_EQ(piBstate[1], 1);
  EXPECT_EQ(undistB, 1);
  EXPECT_EQ(undistA, 0);
  EXPECT_GT(nund, 0);
  EXPECT_GT(nAAll, 0);
  PPReleaseMovieParticles();
}

TEST_F(PPMovie, CriticalTotalLeavesNoUndisturbedField) {
  Inputs(1, 1);
  ASSERT_TRUE(SetPPMovieParams());
  const float crit = movieBtotcrit;
  Inputs(1, crit);
  ASSERT_TRUE(SetPPMovieParams());
  EXPECT_EQ(undistA + undistB, 0);
  EXPECT_EQ(nund, 0);
  PPReleaseMovieParticles();
}

TEST_F(PPMovie, RefusesAComplexNoFasterThanItsComponents) {
  Inputs(1, 5);
  movievb = 1;  // vab = vb
  EXPECT_FALSE(SetPPMovieParams());
  Inputs(1, 5);
  movieva = 1.2f;
  EXPECT_FALSE(SetPPMovieParams());
  EXPECT_EQ(pBx, nullptr);
}

TEST_F(PPMovie, ParticlesAdvanceByTheirTimesInEachState) {
  Inputs(1, 5);
  ASSERT_TRUE(SetPPMovieParams());
  std::vector<float> x0(nBAll + 1), y0(nBAll + 1), left0(nBAll + 1);
  std::vector<int> s0(nBAll + 1);
  for (int i = 1; i <= nBAll; ++i) {
    x0[i] = pBx[i];
    y0[i] = pBy[i];
    left0[i] = pBltimeleft[i];
    s0[i] = piBstate[i];
  }
  const double dt = 0.05;
  const float s = float(SPEEDFACT * dt);
  Propagate3(dt);
  for (int i = 1; i <= nBAll; ++i) {
    // The time in the first state is min(left, s); the rest is spent in the other state.
    const float t1 = std::min(std::max(left0[i], 0.0f), s), t2 = s - t1;
    const bool changed = left0[i] <= s;
    const float v1 = s0[i] == 1 ? vab : vb, v2 = s0[i] == 1 ? vb : vab;
    EXPECT_NEAR(pBx[i] - x0[i], v1 * t1 + (changed ? v2 * t2 : 0), 1e-4) << i;
    EXPECT_EQ(piBstate[i], changed ? 1 - s0[i] : s0[i]) << i;  // at most one change per step
    const float tfree = s0[i] == 0 ? t1 : (changed ? t2 : 0);
    EXPECT_NEAR(pBy[i] - y0[i], vertivel * tfree, 1e-4) << i;
  }
  int inComplex = 0;
  for (int i = 1; i <= nBAll; ++i) inComplex += piBstate[i];
  EXPECT_EQ(nABused, inComplex);
  // Undisturbed particles wrap at the right edge.
  ASSERT_GT(nund, 0);
  BundX[1] = PLOTXMAX - 0.01f;
  Propagate3(dt);
  EXPECT_NEAR(BundX[1], PLOTXMAX - 0.01f + vb * s - PLOTXMAX, 1e-4);
  PPReleaseMovieParticles();
}

// A clock that advances a fixed step at every reading and can report a key.
class VirtualClock : public PPMovieClock {
 public:
  double Milliseconds() override { return now += step; }
  bool KeyPressed() override { return ++polls == keyAtPoll; }
  void Pause() override { ++pauses; }
  double now = 0, step = 200;
  int polls = 0, keyAtPoll = -1, pauses = 0;
};

TEST_F(PPMovie, FrameLoopEndsAtTheMovieLengthOrAKey) {
  VirtualClock clock;
  SetPPMovieClock(&clock);
  bool saved = bHetABC;
  SetupPPMovie(nullptr, 1, 5, 1, 3, 5, 7);
  // Frames of 200 ms: the loop stops at the first elapsed time at or past the length, and every
  // frame but the last was propagated (the reference line of B tells the movie time).
  const double length = 50 / 0.889953 / 3;
  const double propagated = (Breflinex - startlinex) / (vb * SPEEDFACT);
  EXPECT_LT(propagated, length + 1e-3);
  EXPECT_GE(propagated, length - 0.2 - 1e-3);
  EXPECT_FALSE(bShowPPMovie);
  EXPECT_EQ(pPPMoviePlot, nullptr);
  EXPECT_TRUE(bShowPPPlot);  // the calculator came back
  clock = VirtualClock();
  clock.keyAtPoll = 10;
  SetupPPMovie(nullptr, 1, 5, 1, 3, 5, 7);
  EXPECT_LT(clock.now, 10 * 2 * 200 + 1000);
  EXPECT_EQ(clock.pauses, 0);  // every frame was due at its first poll
  // Readings 5 ms apart: the loop pauses between the polls of a frame not yet due (no spin)
  // and not once after the key.
  clock = VirtualClock();
  clock.step = 5;
  clock.keyAtPoll = 12;
  SetupPPMovie(nullptr, 1, 5, 1, 3, 5, 7);
  EXPECT_EQ(clock.polls, 12);
  EXPECT_GE(clock.pauses, 8);
  EXPECT_LT(clock.pauses, 12);
  SetPPMovieClock(nullptr);
  DeletePPPlot(nullptr, true);
  bHetABC = saved;
}

}  // namespace
