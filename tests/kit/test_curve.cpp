/*
 * Exercises linear regridding of sampled curves, the queries, peak search and sorting of CCurve,
 * and two-column text files. The regridding tests build 1-based arrays with grid and compare the
 * mapped values with lineThrough and interior, which work them out separately from the closed form
 * v = k². Several output arrays start at a marker such as −7, so that an untouched element can be
 * told from a written one. The file tests work in the fixture's temporary folder and read error
 * boxes back through Errors.
 */
#include <cmath>
#include <vector>

#include "kit/nrutil.h"
#include "kit/wincurve.h"
#include "kit_fixture.h"

using CurveTest = KitTest;

namespace {
// 1-based arrays as std::vector with a dummy element 0.
std::vector<double> grid(int n, double start, double step) {
  // n + 1 elements make g[n] valid when data() is passed as a 1-based array; grid(3, 0.5, 1) gives
  // {0, 0.5, 1.5, 2.5}.
  std::vector<double> g(n + 1, 0.0);
  for (int i = 1; i <= n; ++i) g[i] = start + step * (i - 1);
  return g;
}
// Old data v_k = k² on g_k = k: nonlinear, so interpolation, extrapolation and end means differ.
double oldValue(int k) { return double(k) * k; }
// The straight line through old points (k-1, k) of g_k = k, v_k = k², at x.
double lineThrough(int k, double x) { return oldValue(k - 1) + (x - (k - 1)) * (oldValue(k) - oldValue(k - 1)); }
// The piecewise-linear interpolant inside [1, N].
double interior(double x, int n) {
  // k is the upper of the two neighbouring points: x = 1.5 gives k = 2 and the value 1 + 0.5 · 3 =
  // 2.5. At x = n the floor would name point n + 1, so k is held at n.
  int k = static_cast<int>(std::floor(x)) + 1;
  if (k > n) k = n;
  if (k < 2) k = 2;
  return lineThrough(k, x);
}
}  // namespace

TEST_F(CurveTest, RegriddingEndRules) {
  const int N = 20;
  std::vector<double> g = grid(N, 1, 1), v(N + 1);
  for (int k = 1; k <= N; ++k) v[k] = oldValue(k);
  const double mean1to10 = 38.5, mean11to20 = 248.5;  // Σk² over 1..10 and 11..20, divided by 10

  // start, step and m together place h_M: 0.5 + 20 · 1 = 20.5 lies half a step past the end, where
  // the last segment continues to 361 + 1.5 · 39 = 419.5.
  struct Row {
    const char* why;
    double start, step;
    int m;
    double expectFirst;  // at h_1
    double expectLast;   // at h_M
  } rows[] = {
      {"starts on the old start: copied first value", 1.0, 0.5, 39, 1.0, 400.0},
      {"half a step before: extrapolated from points 1, 2", 0.5, 1.0, 21, lineThrough(2, 0.5), lineThrough(N, 20.5)},
      {"two steps before: mean of the first ten", -1.0, 1.0, 22, mean1to10, 400.0},
      {"five steps after the end: mean of the last ten", 1.5, 1.0, 24, interior(1.5, N), mean11to20},
      {"exactly one step after the end: extrapolated", 2.0, 1.0, 20, 4.0, lineThrough(N, 21.0)},
  };
  for (const Row& r : rows) {
    std::vector<double> h = grid(r.m, r.start, r.step), out(r.m + 1, -999.0);
    O1LinearMapToNewGrid(r.m, h.data(), out.data(), N, g.data(), v.data());
    EXPECT_NEAR(out[1], r.expectFirst, 1e-9) << r.why;
    EXPECT_NEAR(out[r.m], r.expectLast, 1e-9) << r.why;
    for (int i = 1; i <= r.m; ++i) {
      if (h[i] < 1 || h[i] > N) continue;
      EXPECT_NEAR(out[i], interior(h[i], N), 1e-9) << r.why << " at " << h[i];
    }
    // h_2 = 0 is only one step before the old start, yet it carries the same mean as h_1 = −1 and
    // not an extrapolated −2; h_3 = 1 is back on the first old point.
    if (r.start == -1.0) {  // every point before the old start gets the start value
      EXPECT_EQ(out[2], mean1to10);
      EXPECT_NEAR(out[3], 1.0, 1e-12);
    }
  }
}

TEST_F(CurveTest, RegriddingRefusalsLeaveDataUntouched) {
  for (int n = 4; n <= 12; ++n) {
    std::vector<double> g = grid(n, 1, 1), v(n + 1), out(n + 1, -7.0);
    for (int k = 1; k <= n; ++k) v[k] = oldValue(k);
    O1LinearMapToNewGrid(n, g.data(), out.data(), n, g.data(), v.data());
    for (int i = 1; i <= n; ++i) {
      // Nine points are the smallest identical pair accepted: for n = 9 the fifth new and the
      // fifth-last old abscissa are both 5, while for n = 8 they are 5 and 4.
      if (n >= 9)
        EXPECT_EQ(out[i], v[i]) << "identical grids of " << n;
      else  // fewer than 5 points, or the fifth new abscissa beyond the fifth-last old one
        EXPECT_EQ(out[i], -7.0) << "identical grids of " << n;
    }
  }
  std::vector<double> g = grid(20, 1, 1), v(21, 1.0);
  std::vector<double> far = grid(10, 30, 1), out(11, -7.0);
  O1LinearMapToNewGrid(10, far.data(), out.data(), 20, g.data(), v.data());
  EXPECT_EQ(out[1], -7.0);  // no overlap
  std::vector<double> four = grid(4, 2, 1), out4(5, -7.0);
  O1LinearMapToNewGrid(4, four.data(), out4.data(), 20, g.data(), v.data());
  EXPECT_EQ(out4[2], -7.0);
}

TEST_F(CurveTest, RegriddingVariantsAgree) {
  const int N = 30, M = 45;
  // The new grid runs from 0.05 to 3.13 and the old one from 0.2 to 3.1, so each overload also has
  // to handle points beyond both ends.
  std::vector<double> gd = grid(N, 0.2, 0.1), vd(N + 1), hd = grid(M, 0.05, 0.07), outd(M + 1, 0.0);
  std::vector<float> gf(N + 1), vf(N + 1), hf(M + 1), outf(M + 1, 0.0f), outAdd(M + 1, 0.0f), outfd(M + 1, 0.0f);
  std::vector<double> outdf(M + 1, 0.0);
  for (int k = 1; k <= N; ++k) {
    vd[k] = std::sin(3 * gd[k]);
    gf[k] = static_cast<float>(gd[k]);
    vf[k] = static_cast<float>(vd[k]);
  }
  for (int i = 1; i <= M; ++i) hf[i] = static_cast<float>(hd[i]);
  O1LinearMapToNewGrid(M, hd.data(), outd.data(), N, gd.data(), vd.data());
  O1LinearMapToNewGrid(M, hf.data(), outf.data(), N, gf.data(), vf.data());
  O1LinearMapToNewGrid(M, hf.data(), outfd.data(), N, gd.data(), vd.data());
  O1LinearMapToNewGrid(M, hd.data(), outdf.data(), N, gf.data(), vf.data());
  // Takes the same argument types as the call that fills outfd, which is why those two are
  // compared exactly while the other precisions need a tolerance.
  O1LinearMapToNewGridAdd(M, hf.data(), outAdd.data(), N, gd.data(), vd.data());
  for (int i = 1; i <= M; ++i) {
    EXPECT_NEAR(outf[i], outd[i], 1e-5) << i;
    EXPECT_NEAR(outfd[i], outd[i], 1e-5) << i;
    EXPECT_NEAR(outdf[i], outd[i], 1e-5) << i;
    EXPECT_EQ(outAdd[i], outfd[i]) << i;  // adding onto zeros is overwriting
  }
  O1LinearMapToNewGridAdd(M, hf.data(), outAdd.data(), N, gd.data(), vd.data());
  for (int i = 1; i <= M; ++i) EXPECT_NEAR(outAdd[i], 2 * outfd[i], 1e-6) << i;
}

TEST_F(CurveTest, ShortMapOnlyInsideTheOldRange) {
  // h runs from 0 to 7.2; the points 0, 0.8, 6.4 and 7.2 fall outside [1, 6] and must keep the
  // initial −1.
  std::vector<double> g = grid(6, 1, 1), v(7), h = grid(10, 0, 0.8), out(11, -1.0);
  for (int k = 1; k <= 6; ++k) v[k] = oldValue(k);
  ShortMapToNewGrid(10, h.data(), out.data(), 6, g.data(), v.data());
  for (int i = 1; i <= 10; ++i) {
    if (h[i] < 1 || h[i] > 6)
      EXPECT_EQ(out[i], -1.0) << h[i];
    else
      EXPECT_NEAR(out[i], interior(h[i], 6), 1e-12) << h[i];
  }
}

TEST_F(CurveTest, QueriesAndPeaks) {
  float xs[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  float ys[9] = {0, 1, 3, 1, 0, 2, 5, 2, 1};
  CVector X, Y;
  X.UseArray(xs, 9);
  Y.UseArray(ys, 9);
  CCurve c(&X, &Y);
  float px[5], py[5];
  int ind[5];
  // Peaks come back highest first, in slots from 1, and ind counts points from 1 too: the peak of
  // 5 at xs[6] is reported as 7. The nearest-point queries below count from 0 instead.
  ASSERT_EQ(c.FindPeaks(px, py, ind, 4, 2), 2);
  EXPECT_EQ(ind[1], 7);
  EXPECT_EQ(py[1], 5.0f);
  EXPECT_EQ(ind[2], 3);
  EXPECT_EQ(px[2], 3.0f);
  EXPECT_EQ(c.FindPeaks(px, py, ind, 1, 2), 1);
  EXPECT_EQ(c.FindPeaks(px, py, ind, 0, 2), 0);
  EXPECT_EQ(c.FindPeaks(nullptr, py, ind, 4, 2), 0);

  EXPECT_EQ(c.GetXOfMax(), 7.0f);
  EXPECT_EQ(c.GetYMaxInXRange(1.5f, 4.0f), 3.0f);
  EXPECT_EQ(c.GetYMinInXRange(5.5f, 9.0f), 1.0f);
  EXPECT_EQ(c.GetYMinInXRange(20.0f, 30.0f), 0.0f);
  EXPECT_EQ(c.GetYMaxInXRangeLimInd(0.0f, 100.0f, 0, 5), 3.0f);   // indices 0..4 only
  EXPECT_EQ(c.GetYMaxInXRangeLimInd(0.0f, 100.0f, -3, 100), 5.0f);
  EXPECT_FLOAT_EQ(c.MeanYValueBetween(2.0f, 4.0f), 5.0f / 3.0f);
  float fx, fy;
  EXPECT_EQ(c.GetNearestXData(6.4f, &fx, &fy), 5);
  EXPECT_EQ(fy, 2.0f);
  EXPECT_EQ(c.GetNearestXData(6.5f, nullptr, nullptr), 5);  // ties: the first point
  EXPECT_EQ(c.GetNearestYData(4.6f, &fx, &fy), 6);
  EXPECT_EQ(c.GetNearestXYData(3.9f, 1.2f, &fx, &fy), 3);
  // Between points the value is interpolated, (2, 1) to (3, 3) giving 2; outside, the nearest end
  // segment is continued, so x = 10 gives 1 − 1 = 0.
  EXPECT_FLOAT_EQ(c.LinearExtrapolate(2.5f), 2.0f);
  EXPECT_FLOAT_EQ(c.LinearExtrapolate(0.0f), -1.0f);   // before the first point
  EXPECT_FLOAT_EQ(c.LinearExtrapolate(10.0f), 0.0f);   // beyond the last
  EXPECT_FLOAT_EQ(c.LinearExtrapolate(7.0f), 5.0f);
}

TEST_F(CurveTest, SortKeepsPairsAndOrderOfEqualX) {
  float xs[6] = {3, 1, 2, 1, 5, 0};
  float ys[6] = {30, 10, 20, 11, 50, 0};
  CCurve c(xs, ys, 6, 0, 0);
  EXPECT_EQ(c.IsVectorOwner, 1);
  c.Sort();
  float ex[6] = {0, 1, 1, 2, 3, 5}, ey[6] = {0, 10, 11, 20, 30, 50};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.Xat(i), ex[i]);
    EXPECT_EQ(c.Yat(i), ey[i]);
  }
}

TEST_F(CurveTest, TwoColumnFiles) {
  float x1[1] = {1}, y1[1] = {2};
  CCurve point(x1, y1, 1, 0, 0);
  std::string out = Path("pt.txt");
  EXPECT_EQ(point.WriteToFile(C(out)), 1);
  EXPECT_EQ(Read("pt.txt"), "1.000000e+00 2.000000e+00\n");

  float xv[3] = {0, 0.5f, 1.5f}, yv[3] = {0, -1, 2};  // 1-based: element 0 unused
  std::string xy = Path("xy.txt");
  EXPECT_EQ(O1VecSaveXY(C(xy), 2, xv, yv), 1);
  EXPECT_EQ(Read("xy.txt"), "0.500000 -1.000000\n1.500000 2.000000\n");

  // Columns 1 and 3 are picked, so the middle number must be skipped under each separator. The
  // last case has no line end and its row still counts, unlike in ReadNRCMatrix.
  for (const char* line : {"1;2;3\n", "1 2 3\n", "1,2,3\r\n", "1\t2\t3"}) {
    std::string path = Write("cols.txt", line);
    CCurve c;
    ASSERT_EQ(c.ReadDataFromFile(C(path), 1, 3), 1) << line;
    ASSERT_EQ(c.X->lnElements, 1u);
    EXPECT_EQ(c.Xat(0), 1.0f);
    EXPECT_EQ(c.Yat(0), 3.0f);
  }

  std::string avg = Write("avg.txt", "1 10\n3 30\n5 50\n7 70\n9 90\n");
  CCurve a;
  ASSERT_EQ(a.ReadAndAverageDataFromFile(C(avg), 1, 2, 2), 1);
  ASSERT_EQ(a.X->lnElements, 3u);
  EXPECT_EQ(a.Xat(0), 2.0f);
  EXPECT_EQ(a.Yat(1), 60.0f);
  EXPECT_EQ(a.Xat(2), 9.0f);  // the short last group averages over its own line
}

TEST_F(CurveTest, FailedReadLeavesTheCurveAsItWas) {
  std::string good = Write("good.txt", "1 2\n3 4\n");
  CCurve c;
  ASSERT_EQ(c.ReadDataFromFile(C(good), 1, 2), 1);
  // Each text starts with a valid row, so a reader that replaced the curve's points while still
  // parsing would be noticed by the size check.
  for (const char* text : {"1 2\n3\n", "1 2\n\n", "1 2\n3 x\n"}) {
    std::string bad = Write("bad.txt", text);
    EXPECT_EQ(c.ReadDataFromFile(C(bad), 1, 2), 0) << text;
    ASSERT_EQ(c.X->lnElements, 2u);
    EXPECT_EQ(c.Yat(1), 4.0f);
  }
  std::string missing = Path("missing.txt");
  EXPECT_EQ(c.ReadDataFromFile(C(missing), 1, 2), 0);
  // The malformed files above returned 0 without an error box, so the single box here comes from
  // the missing file.
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], "\n\aAttention: could not open " + missing + "\nNo such file or directory");
  CCurve fresh;
  std::string bad = Write("bad.txt", "1 2\n3\n");
  EXPECT_EQ(fresh.ReadDataFromFile(C(bad), 1, 2), 0);
  EXPECT_EQ(fresh.X, nullptr);
}

TEST_F(CurveTest, ShortOldGridsUseTheEndValuesThemselves) {
  // With N ≤ 10 old points the start and end values are v_1 and v_N, not ten-point means.
  const int N = 8, M = 18;
  // The squares 1 to 64 average 25.5, so the expected 1 and 64 cannot come from a mean over all
  // eight points.
  std::vector<double> g = grid(N, 1, 1), v(N + 1), h = grid(M, -2, 1), out(M + 1, -7.0);
  for (int k = 1; k <= N; ++k) v[k] = oldValue(k);
  O1LinearMapToNewGrid(M, h.data(), out.data(), N, g.data(), v.data());
  EXPECT_EQ(out[1], 1.0);   // h = −2, more than one step before the start
  EXPECT_EQ(out[3], 1.0);   // h = 0
  EXPECT_EQ(out[4], 1.0);   // h = 1: the old start itself
  EXPECT_EQ(out[11], 64.0); // h = 8: the old end itself
  EXPECT_EQ(out[18], 64.0); // h = 15, far beyond the end
}
