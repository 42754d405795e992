// The non-ideal solution object: the total concentration at a time from the boundary table and
// from the movie, the linear range of the hindered reductions, runs that must reduce to ideal
// species, the total-concentration files through the scan reader, and threaded lists that
// give the serial results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "datafiles/xladat.h"
#include "lamm/clammnonid.h"
#include "lamm/hinderedsed.h"
#include "lammfixture.h"

namespace {

const std::vector<double> kTimes = {500, 1200, 2000};
constexpr int kGrid = 300;

// The copy's own output settings (its scan order, not the template's).
void OwnOutput(LammSetup& S, CLammIdeal& q) {
  q.CLSetOutputParameters(nullptr, nullptr, S.hdr.data(), S.out, S.grid, S.nout, nullptr, nullptr,
                          false, nullptr, S.nfiles(), 1, true, true, false, 0, false, 0, false);
}

// Loads a CLammNonIdeal on the fixture's scans with a fixed grid of kGrid points, the linear
// model with prepared coefficients kcs = 10^logks / 3.3 and kcd = 10^logkd / 3.3.
CLammNonIdeal& LoadNonIdeal(LammSetup& S, float logks, float logkd, bool hindered = false) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = kGrid;
  S.Load(1.0);
  auto* q = new CLammNonIdeal(S.p.get());
  OwnOutput(S, *q);
  S.p.reset(q);
  q->CLSetGlobalModelNonidealCofsParams(logks, logkd, 3.3, hindered, false);
  q->CLbForceShutOffBackDiffusion = false;  // keep the amount in the cell
  return *q;
}

// An ideal species on the same grid.
void LoadIdeal(LammSetup& S) {
  S.autosim = S.autosize = S.optimize = S.mayshutoff = false;
  S.defngrid = kGrid;
  S.Load(1.0);
}

double MaxDiff(const LammSetup& a, const LammSetup& b) {
  double m = 0;
  for (int f = 1; f <= a.nfiles(); f++)
    for (int i = 1; i <= a.nout; i++) m = std::max(m, (double)std::fabs(a.out[f][i] - b.out[f][i]));
  return m;
}

// A table whose levels all lie at or before the meniscus: every node sees the top level c.
struct UniformTable {
  std::vector<std::vector<double>> rows;
  std::vector<double*> ptr;
  std::vector<double> times{0, 1e6}, levels;
  explicit UniformTable(double c) : rows(2, std::vector<double>{0, 5.0, 5.5}), levels{0, c / 2, c} {
    ptr = {nullptr, rows[1].data()};
  }
};

}  // namespace

TEST(LammDormantNonIdeal, TotalConcentrationFromTheBoundaryTable) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammNonIdeal& p = LoadNonIdeal(S, -1, -1);
  // two times (100 s, 200 s), three levels 1, 2, 3 with a step of 1
  std::vector<std::vector<double>> rows = {{}, {0, 6.2, 6.4, 6.6}, {0, 6.4, 6.6, 6.8}};
  double* tab[3] = {nullptr, rows[1].data(), rows[2].data()};
  double times[3] = {0, 100, 200}, levels[4] = {0, 1, 2, 3};
  ASSERT_TRUE(p.CLLoadNonidealCofsScanTableParams(2, 3, tab, times, levels, 1.0, ""));
  p.CLnGridSize = kGrid;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  auto ctotAt = [&](double r) {  // linear in the node radii
    int i = 1;
    while (i < kGrid && p.CLGrid[i + 1] <= r) i++;
    return p.SimNonidCtotVec[i] +
           (r - p.CLGrid[i]) / (p.CLGrid[i + 1] - p.CLGrid[i]) *
               (p.SimNonidCtotVec[i + 1] - p.SimNonidCtotVec[i]);
  };
  // At 150 s the levels lie at 6.3, 6.5, 6.7: level 1.5 halfway between the first two.
  p.CLNIUpdateCtotVectorFromScanFract(150);
  EXPECT_NEAR(ctotAt(6.4), 1.5, 1e-9);
  EXPECT_NEAR(ctotAt(6.6), 2.5, 1e-9);
  EXPECT_EQ(p.SimNonidCtotVec[kGrid], 3);  // beyond the last level: the top level
  EXPECT_EQ(p.SimNonidCtotVec[1], 0);      // extrapolated below level 1 and cut at 0
  // Before the first time each radius comes from the meniscus: at 50 s levels at 6.1, 6.2, 6.3.
  p.CLNIUpdateCtotVectorFromScanFract(50);
  EXPECT_NEAR(ctotAt(6.15), 1.5, 1e-9);
  // After the last time the radii extrapolate: at 300 s levels at 6.6, 6.8, 7.0.
  p.CLNIUpdateCtotVectorFromScanFract(300);
  EXPECT_NEAR(ctotAt(6.7), 1.5, 1e-9);
  EXPECT_NEAR(ctotAt(6.9), 2.5, 1e-9);
}

TEST(LammDormantNonIdeal, TotalConcentrationFromTheMovie) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammNonIdeal& p = LoadNonIdeal(S, -1, -1);
  std::vector<std::vector<float>> frames(4, std::vector<float>(kGrid + 1));
  for (int f = 1; f <= 3; f++)
    for (int i = 1; i <= kGrid; i++) frames[f][i] = (float)(f * (i <= kGrid / 2 ? 1 : 2));
  float* fr[4] = {nullptr, frames[1].data(), frames[2].data(), frames[3].data()};
  double times[4] = {0, 100, 200, 300};
  p.CLLoadNonidealCofsConsolidatedMovie(3, kGrid + 1, fr, times);  // wrong size: not taken
  EXPECT_FALSE(p.CLNI_GotMovie);
  p.CLLoadNonidealCofsConsolidatedMovie(3, kGrid, fr, times);
  ASSERT_TRUE(p.CLNI_GotMovie);
  p.CLnGridSize = kGrid;
  ASSERT_EQ(p.CLInitializeIterationVectors(), 1);
  struct Row {
    double t, low, high;
  } rows[] = {
      {50, 1, 2},    // before the second frame: the first
      {150, 1.5, 2}, // between frames 1 and 2; the bottom kept at frame 1's value
      {200, 3, 6},   // from the second-to-last frame's time on: the last frame
      {250, 3, 6},
      {1e5, 3, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    p.CLNIUpdateCtotVectorFromScanFract(r.t);  // the movie stands in for the table
    EXPECT_DOUBLE_EQ(p.SimNonidCtotVec[10], r.low);
    EXPECT_DOUBLE_EQ(p.SimNonidCtotVec[kGrid], r.high);
  }
  p.CLNIUpdateCtotVectorFromScanFract(150);
  EXPECT_DOUBLE_EQ(p.SimNonidCtotVec[kGrid - 1], 3);
}

TEST(LammDormantNonIdeal, HinderedReductionsAreLinearUpToTheLimitFound) {
  LammSetup S(4, 6e-7, 50000, kTimes);
  CLammNonIdeal& p = LoadNonIdeal(S, 2, 1, true);
  p.CLkcs = 2;
  p.CLkcd = 1;
  p.CLNonIdInitializeLinearLimit();
  double c = p.CLNonIdLinearLimitConc;
  // the trials are 0.01, 0.02, 0.04, 0.06, …
  long k = std::lround(c / 0.01);
  EXPECT_NEAR(c, 0.01 * k, 1e-9);
  EXPECT_TRUE(k > 1 && k % 2 == 0) << c;
  double s, D;
  Hind_SedimentationDiffusion_noglobalsSD_retphi((float)c, 2, 1, 4, 6e-7f, p.CLVBAR,
                                                 p.CLBUFFERDENSITY, p.CLTEMPERATURE,
                                                 p.CLRELVISCOSITY, &s, &D);
  EXPECT_NEAR(4 - c * p.CLNonIdLinearLimit_ks, s, 1e-9);
  EXPECT_NEAR(6e-7 + c * p.CLNonIdLinearLimit_kD, D, 1e-15);
  // the slope at the limit is within 0.1 % of the slope at 0.01 mg/ml, the next trial's is not
  double ks001 = (4 - (Hind_SedimentationRelativeReduction_noglobalsSD(0.01f, 2, 1, 4, 6e-7f,
                                                                       p.CLVBAR, p.CLBUFFERDENSITY,
                                                                       p.CLTEMPERATURE,
                                                                       p.CLRELVISCOSITY) *
                       4)) / 0.01;
  EXPECT_LE(std::fabs(p.CLNonIdLinearLimit_ks - ks001), 0.001 * ks001 * 1.0001);
  double cn = c + 0.02;
  double ksn = (4 - Hind_SedimentationRelativeReduction_noglobalsSD((float)cn, 2, 1, 4, 6e-7f,
                                                                    p.CLVBAR, p.CLBUFFERDENSITY,
                                                                    p.CLTEMPERATURE,
                                                                    p.CLRELVISCOSITY) *
                       4) / cn;
  EXPECT_GT(std::fabs(ksn - ks001), 0.001 * ks001 * 0.9999);
}

TEST(LammDormantNonIdeal, ZeroOrUniformTotalConcentrationSolvesLikeAnIdealSpecies) {
  const double s = 4, D = 6e-7, c = 2;
  const float logks = (float)std::log10(0.1 * 3.3), logkd = (float)std::log10(0.05 * 3.3);
  LammSetup ideal(s, D, 50000, kTimes), reduced(s * (1 - 0.1 * c), D * (1 + 0.05 * c), 50000, kTimes);
  LoadIdeal(ideal);
  LoadIdeal(reduced);
  ASSERT_EQ(ideal.p->CLRunSedimentation(), 0);
  ASSERT_EQ(reduced.p->CLRunSedimentation(), 0);

  std::vector<std::vector<float>> zeros(3, std::vector<float>(kGrid + 1, 0)),
      uniform(3, std::vector<float>(kGrid + 1, (float)c));
  float* z[3] = {nullptr, zeros[1].data(), zeros[2].data()};
  float* u[3] = {nullptr, uniform[1].data(), uniform[2].data()};
  double ftimes[3] = {0, 0, 1e6};
  UniformTable table(c);

  struct Case {
    const char* name;
    int source;  // 0 movie of zeros, 1 uniform movie, 2 uniform table
    const LammSetup* expect;
  } cases[] = {{"movie of zeros", 0, &ideal}, {"uniform movie", 1, &reduced},
               {"uniform table", 2, &reduced}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LammSetup S(s, D, 50000, kTimes);
    CLammNonIdeal& p = LoadNonIdeal(S, logks, logkd);
    if (k.source == 2)
      ASSERT_TRUE(p.CLLoadNonidealCofsScanTableParams(1, 2, table.ptr.data(), table.times.data(),
                                                      table.levels.data(), c / 2, ""));
    else
      p.CLLoadNonidealCofsConsolidatedMovie(2, kGrid, k.source == 0 ? z : u, ftimes);
    ASSERT_EQ(p.CLRunSedimentation(), 0);
    // both plan their steps from the boundary's motion (the non-ideal object for s and D at
    // infinite dilution): the same steps without non-ideality, 3e-5 apart with the reduction
    EXPECT_LT(MaxDiff(S, *k.expect), 1e-4);
    EXPECT_LT(S.At(3, 6.02), 0.05);  // it sedimented
  }
}

// The depleted region behind a sedimenting boundary leaves the active range: the lower limit
// follows it, and the scans are those of a run that solves every node.
TEST(LammDormantNonIdeal, LowerCutOffFollowsTheDepletedMeniscus) {
  const double s = 12, D = 3e-7, c = 2;
  const float logks = (float)std::log10(0.1 * 3.3), logkd = (float)std::log10(0.05 * 3.3);
  std::vector<std::vector<float>> zeros(3, std::vector<float>(kGrid + 1, 0));
  float* z[3] = {nullptr, zeros[1].data(), zeros[2].data()};
  double ftimes[3] = {0, 0, 1e6};
  UniformTable table(c);
  for (bool movie : {true, false}) {
    SCOPED_TRACE(movie ? "movie of zeros" : "uniform table");
    LammSetup on(s, D, 50000, kTimes), off(s, D, 50000, kTimes);
    off.lowlimcut = false;
    for (LammSetup* S : {&on, &off}) {
      CLammNonIdeal& p = LoadNonIdeal(*S, logks, logkd);
      if (movie)
        p.CLLoadNonidealCofsConsolidatedMovie(2, kGrid, z, ftimes);
      else
        ASSERT_TRUE(p.CLLoadNonidealCofsScanTableParams(1, 2, table.ptr.data(),
                                                        table.times.data(),
                                                        table.levels.data(), c / 2, ""));
      p.CLTESTRUN = 1;
      ASSERT_EQ(p.CLRunSedimentation(), 0);
      EXPECT_NEAR(p.CLMass, 1.2 * 0.03490658503988659 * (7.2 * 7.2 - 6.0 * 6.0) / 2, 1e-4);
    }
    EXPECT_GT(on.p->CLiActiveLOWLIM, 10);
    EXPECT_EQ(off.p->CLiActiveLOWLIM, 1);
    EXPECT_LT(MaxDiff(on, off), 1e-4);
  }
}

TEST(LammDormantNonIdeal, TotalConcentrationFilesReadBackAsScans) {
  plat::headless::defaultBackend().clear();
  std::string dir = (std::filesystem::temp_directory_path() / "talvorn-ctot-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  LammSetup S(4, 6e-7, 50000, {300});
  CLammNonIdeal& p = LoadNonIdeal(S, -1, -1);
  UniformTable table(1.5);
  ASSERT_TRUE(p.CLLoadNonidealCofsScanTableParams(1, 2, table.ptr.data(), table.times.data(),
                                                  table.levels.data(), 0.75,
                                                  (dir + "/run").c_str()));
  p.bWriteCtotToFile = true;
  S.hdr[1].ScanType = 'I';  // the header the files take (an interference scan of cell 1)
  S.hdr[1].cell = 1;
  ASSERT_EQ(p.CLRunSedimentation(), 0);
  ASSERT_GE(p.CLNI_CtotVeccounti, 2);
  XLAPARAMETER h{};
  int n = 0;
  float *r = nullptr, *a = nullptr, *nn = nullptr;
  bool tok = false;
  ASSERT_EQ(LoadVUZFile((dir + "/runit1ctot  2.ip0").c_str(), &h, &n, &r, &a, &nn, &tok, 0), 1);
  EXPECT_EQ(n, kGrid);
  EXPECT_FLOAT_EQ(r[1], 6.0f);
  EXPECT_FLOAT_EQ(a[kGrid / 2], 1.5f);
  EXPECT_NE(std::string(h.commentline).find("ctotvec t"), std::string::npos);  // up to "="
  EXPECT_TRUE(tok);
  free_vector(r, 1, n);
  free_vector(a, 1, n);
  if (nn) free_vector(nn, 1, n);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(LammDormantNonIdeal, ThreadedListsGiveTheSerialResults) {
  BKBINTERRUPT = false;
  ListSetup L({3, 5, 7, 9}, {6e-7, 5e-7, 4e-7, 3.5e-7}, kTimes, 121);
  LammSetup& B = L.base;
  B.autosim = B.autosize = B.optimize = B.mayshutoff = false;
  B.defngrid = kGrid;
  B.Load(1.0);
  auto* t = new CLammNonIdeal(B.p.get());
  OwnOutput(B, *t);
  B.p.reset(t);
  t->CLSetGlobalModelNonidealCofsParams((float)std::log10(0.33), (float)std::log10(0.165), 3.3,
                                        false, false);
  std::vector<std::vector<float>> frames(3, std::vector<float>(kGrid + 1));
  for (int i = 1; i <= kGrid; i++) {
    frames[1][i] = (float)(2.0 * i / kGrid);
    frames[2][i] = (float)(3.0 * i / kGrid);
  }
  float* fr[3] = {nullptr, frames[1].data(), frames[2].data()};
  double ftimes[3] = {0, 0, 2500};
  t->CLLoadNonidealCofsConsolidatedMovie(2, kGrid, fr, ftimes);
  ASSERT_TRUE(t->CLNI_GotMovie);
  L.Clear(-1);
  ASSERT_EQ(L.RunSerial(), 0);
  std::vector<std::vector<float>> serial;
  for (int m = 1; m <= 4; m++)
    for (int f = 1; f <= 3; f++) serial.emplace_back(L.out[m][f] + 1, L.out[m][f] + 122);
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    L.Clear(-1);
    B.p->CLSetNumberOfThreads(threads);
    ASSERT_EQ(L.RunThreaded(), 0);
    int k = 0;
    for (int m = 1; m <= 4; m++)
      for (int f = 1; f <= 3; f++, k++)
        EXPECT_EQ(std::memcmp(serial[k].data(), L.out[m][f] + 1, 121 * sizeof(float)), 0);
  }
  // the total concentration changed the solution: an ideal list differs
  ListSetup I({3, 5, 7, 9}, {6e-7, 5e-7, 4e-7, 3.5e-7}, kTimes, 121);
  I.base.autosim = I.base.autosize = I.base.optimize = I.base.mayshutoff = false;
  I.base.defngrid = kGrid;
  I.Template();
  ASSERT_EQ(I.RunSerial(), 0);
  EXPECT_GT(std::fabs(I.out[4][3][60] - serial[11][59]), 1e-3);
}
