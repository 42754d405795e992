// Movies of the profile: frames taken at their times (steps end on them), onto the movie's
// radii, the frames after the run's end filled with the last one, and one movie per list item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lammfixture.h"

namespace {

struct Movie {
  int nf, np;
  std::vector<std::vector<float>> rows;
  std::vector<float*> ptr;
  std::vector<float> radii;
  std::vector<double> times;
  Movie(std::vector<double> t, int n) : nf((int)t.size()), np(n), rows(nf + 1, std::vector<float>(n + 1, -7)), ptr(nf + 1, nullptr), radii(n + 1), times(1, 0) {
    for (int f = 1; f <= nf; f++) ptr[f] = rows[f].data();
    for (int i = 1; i <= n; i++) radii[i] = (float)(6.0 + 1.2 * (i - 1) / (n - 1));
    times.insert(times.end(), t.begin(), t.end());
  }
};

}  // namespace

TEST(LammDormantMovie, FramesAtTheirTimesAndTheLastOneRepeated) {
  for (bool movinghat : {false, true}) {
    SCOPED_TRACE(movinghat ? "moving hat" : "static grid");
    // the movie's frames at 300 s and 1200 s against runs whose scans are at those times
    LammSetup S(4, 6e-7, 50000, {1200, 2000}), R(4, 6e-7, 50000, {300, 1200});
    for (LammSetup* x : {&S, &R}) {
      x->autosim = false;
      x->movinghat = movinghat;
    }
    CLammIdeal& p = S.Load(1.0);
    Movie m({0, 300, 1200, 1e5}, S.nout);
    p.InitiateMovieRecording(m.nf, m.np, m.ptr.data(), nullptr, m.times.data(), m.radii.data());
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    ASSERT_EQ(R.Load(1.0).CLRunSedimentation(), 0);
    for (int i = 1; i <= S.nout; i += 8) {
      EXPECT_FLOAT_EQ(m.rows[1][i], 1.0f);                       // the start
      // 300 s, not a scan time: the same up to the discretisation of two step sequences
      EXPECT_NEAR(m.rows[2][i], R.out[1][i], 0.005 * std::max(1.0f, R.out[1][i])) << i;
      EXPECT_NEAR(m.rows[3][i], S.out[1][i], 1e-6) << i;         // 1200 s, a scan time
      EXPECT_EQ(m.rows[4][i], m.rows[3][i]);  // after the last scan: the last frame recorded
    }
  }
}

TEST(LammDormantMovie, EveryListItemRecordsItsOwnMovie) {
  BKBINTERRUPT = false;
  ListSetup L({3, 8}, {6e-7, 4e-7}, {600, 1200}, 121);
  CLammIdeal& t = L.Template();
  Movie a({600, 900}, 121), b({600, 900}, 121);
  float** movies[3] = {nullptr, a.ptr.data(), b.ptr.data()};
  t.InitiateMovieRecording(2, 121, nullptr, movies, a.times.data(), a.radii.data());
  t.CLSetNumberOfThreads(2);
  ASSERT_EQ(L.RunThreaded(), 0);
  for (int i = 1; i <= 121; i += 10) {
    EXPECT_NEAR(a.rows[1][i], L.out[1][1][i], 1e-6);
    EXPECT_NEAR(b.rows[1][i], L.out[2][1][i], 1e-6);
  }
  EXPECT_NE(a.rows[2][30], b.rows[2][30]);
}
