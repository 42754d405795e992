// The effective-particle calculator's numbers against mass action and the closed-form theory.
#include <cmath>
#include <vector>

#include "models/ept.h"
#include "tools/pppredict.h"
#include "tools_fixture.h"

namespace {

using EffParticle = ToolsTest;

// The free concentrations of A + B <-> AB by the quadratic (µM, K per µM).
void MassAction(double A, double B, double K, double* a, double* b, double* ab) {
  // Putting the complex x into K (A - x)(B - x) = x gives K x^2 - p x + K A B = 0. K must be above
  // zero because the root divides by 2 K.
  const double p = K * A + K * B + 1;
  // The smaller root is the one that keeps x within both totals. For A = 1, B = 5, K = 1, p is 7
  // and x = (7 - sqrt 29) / 2, about 0.807.
  const double shift = (p - std::sqrt(p * p - 4 * K * K * A * B)) / (2 * K);
  *a = A - shift;
  *b = B - shift;
  *ab = shift;
}

TEST_F(EffParticle, TransitionLineMatchesClosedFormCriticalTotal) {
  // Critical B at A = 1 µM, K = 1 per µM, s 3, 5, 7: 1 + (1 + sqrt 3) / 2.
  std::vector<float> la = {0, 0, -1, 1}, lb = {0, 0.5f, 0.5f, 0.5f};
  std::vector<float> ga = {0, 0}, gb = {0, 0}, gx = {0, 0};
  // The first three arrays are a one-point grid that just fills the arguments. The last two are
  // the line: log A is read and log B is overwritten with the critical total.
  ASSERT_TRUE(CalculatePPVec(1, 1, ga.data(), gb.data(), gx.data(), 3, la.data(), lb.data()));
  EXPECT_NEAR(std::pow(10.0, lb[1]), 2.3660254, 2e-5);
  EXPECT_EQ(la[1], 0.0f);  // the small-component axis is left as given
  // At A = 0.1 and 10 µM the same closed form.
  for (int i : {2, 3}) {
    const double A = std::pow(10.0, la[i]);
    // 2/7 is (5 - 3) / 7 and 4/7 is (7 - 3) / 7, so the formula reduces to A + (1 + sqrt(1 + 2 A))
    // / 2: about 1.148 at A = 0.1 and 12.79 at A = 10.
    const double crit = A + (1 + std::sqrt(1 + 4 * A * 1 * (2.0 / 7) / (4.0 / 7))) * (2.0 / 7) /
                                (2 * (2.0 / 7));
    EXPECT_NEAR(std::pow(10.0, lb[i]) / crit, 1.0, 2e-5) << A;
  }
  EXPECT_FALSE(bSwitchAB);
  EXPECT_EQ(PPSsmall, 3.0f);
  EXPECT_EQ(PPScomplex, 7.0f);
  // The complex mass is the sum of the component masses, 30000 + 45000.
  EXPECT_EQ(PPMcomplex, 75000.0f);
}

TEST_F(EffParticle, SinglePointGivesSolverValuesAndMassAction) {
  double a, b, ab;
  EXPECT_NEAR(PPPredictHetABC(1, 1, 5, 1, 3, 5, 7, &a, &b, &ab), 6.229670, 2e-6);
  double ea, eb, eab;
  MassAction(1, 5, 1, &ea, &eb, &eab);
  EXPECT_NEAR(a, ea, 1e-9);
  EXPECT_NEAR(b, eb, 1e-9);
  EXPECT_NEAR(ab, eab, 1e-9);
  // Mass action and conservation are checked on the returned values themselves, independently of
  // the quadratic above.
  EXPECT_NEAR(ab, 1 * a * b, 1e-9);
  EXPECT_NEAR(a + ab, 1.0, 1e-9);
  EXPECT_NEAR(ab, (7 - std::sqrt(29.0)) / 2, 1e-9);
  // The free-concentration outputs are optional and may be null.
  EXPECT_NEAR(PPPredictHetABC(1, 1, 1, 1, 3, 5, 7, nullptr, nullptr, nullptr), 5.763932, 2e-6);
  // Other models selected: nothing.
  ModelScope other(&bHetABC2Site);
  // The scope selects another model until the end of the test, and the two-component prediction
  // then returns 0.
  EXPECT_EQ(PPPredictHetABC(1, 1, 5, 1, 3, 5, 7, &a, nullptr, nullptr), 0.0);
}

// Every grid value of the seven types equals the scalar solver called in M with K per M.
TEST_F(EffParticle, GridEqualsSolverInMolarUnitsForAllTypes) {
  const int n = 6;
  std::vector<float> la(n + 1), lb(n + 1), x(n + 1), ta = {0, 0, 1}, tb = {0, 0, 1};
  // The points lie on both sides of the transition: at A = 1, B = 5.01 is above the critical 2.37,
  // while A = B = 0.1 is below 1.15.
  const float pts[n][2] = {{-1, -1}, {0, 0.7f}, {0.5f, -0.3f}, {1.5f, 1.2f}, {-1.7f, 1.9f}, {1, 0}};
  for (int i = 1; i <= n; ++i) {
    la[i] = pts[i - 1][0];
    lb[i] = pts[i - 1][1];
  }
  for (int type = 1; type <= 7; ++type) {
    ASSERT_TRUE(CalculatePPVec(type, n, la.data(), lb.data(), x.data(), 2, ta.data(), tb.data()));
    for (int i = 1; i <= n; ++i) {
      const double A = std::pow(10.0, double(la[i])), B = std::pow(10.0, double(lb[i]));
      double af, bf, abc, crit, vs, vf, as, afa, bs, bfa;
      bool pA, pB;
      // The grid works in µM and the solver in M, so totals are multiplied by 1e-6 and K = 1 per
      // µM becomes 1e6 per M.
      ASSERT_TRUE(EPT_ABC(3, 5, 7, 1e6, A * 1e-6, B * 1e-6, &af, &bf, &abc, &crit, &pA, &pB, &vs,
                          &vf, &as, &afa, &bs, &bfa));
      const double eA = PPExtA, eB = PPExtB;
      double expect = 0;
      // The solver's concentrations are molar, so the 1e6 factors bring them to µM before division
      // by the µM totals. Type 2 needs none because it is a ratio of two molar values.
      switch (type) {
        case 1: expect = vf; break;
        case 2: expect = afa / bfa; break;
        // Which component's share is shown depends on the side of the transition, as given by pB.
        case 3: expect = pB ? as * 1e6 / A : bs * 1e6 / B; break;
        case 4: expect = (as * eA + bs * eB) * 1e6 / (A * eA + B * eB); break;
        case 5:
          // A mean of vs and vf, each weighted by the absorbance of the A and B amounts that go
          // with it.
          expect = ((as * eA + bs * eB) * vs + (afa * eA + bfa * eB) * vf) * 1e6 / (A * eA + B * eB);
          break;
        case 6: expect = vs; break;
        case 7: expect = MassReact_ABC(3, 30000, 5, 45000, 7, A * 1e-6, B * 1e-6, 1e6); break;
      }
      // The tolerance is relative for values above 1 and absolute below, so small fractions are
      // not held to more digits than floats carry.
      EXPECT_NEAR(x[i], expect, 2e-5 * std::max(1.0, std::fabs(expect))) << type << " " << i;
    }
  }
}

TEST_F(EffParticle, SwitchedOrderMirrorsTheGrid) {
  const int n = 4;
  std::vector<float> la = {0, -1, 0, 0.5f, 1}, lb = {0, 0.3f, 0.3f, -1, 1.2f};
  std::vector<float> ta(4, 0.0f), tb(4, 0.0f);
  std::vector<float> plain(n + 1), swapped(n + 1);
  for (int type : {1, 2, 3, 4, 6}) {
    // Set afresh in each pass because the swap below is not undone for the s values; the
    // extinctions are swapped back.
    SHetA = 3;
    SHetB = 5;
    ASSERT_TRUE(CalculatePPVec(type, n, la.data(), lb.data(), plain.data(), 3, ta.data(), tb.data()));
    std::swap(SHetA, SHetB);
    std::swap(PPExtA, PPExtB);
    // The axes are passed in exchanged order along with the exchanged parameters, so each point
    // describes the same mixture and must give the same value.
    ASSERT_TRUE(CalculatePPVec(type, n, lb.data(), la.data(), swapped.data(), 3, ta.data(), tb.data()));
    std::swap(PPExtA, PPExtB);
    EXPECT_TRUE(bSwitchAB);
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(swapped[i], plain[i], 1e-5 * std::max(1.0f, plain[i])) << type;
  }
  // The line runs over the B axis: B read, A written.
  std::vector<float> lineA = {0, 5, 5}, lineB = {0, 0, 0};
  std::vector<float> g(2, 0.0f);
  // Relies on the last pass leaving SHetA = 5 and SHetB = 3. The 5 in lineA is a filler that must
  // be replaced by the critical log A at B = 1 µM.
  ASSERT_TRUE(CalculatePPVec(1, 1, g.data(), g.data(), g.data(), 2, lineA.data(), lineB.data()));
  EXPECT_NEAR(std::pow(10.0, lineA[1]), 2.3660254, 2e-5);
  EXPECT_STREQ(PPTypeCaption(2), "[B-react]/[A-react] (small/large)");
  EXPECT_EQ(PPSsmall, 3.0f);
  EXPECT_EQ(PPMsmall, 45000.0f);
}

TEST_F(EffParticle, TwoSiteAndTrimerTypeSevenIsZeroAndRanges) {
  SHetABB = 9;
  SHetABBB = 11;
  std::vector<float> la = {0, 0, 1}, lb = {0, 0, 0.5f}, x(3), ta(3, 0.0f), tb(3, 0.0f);
  for (bool* flag : {&bHetABC2Site, &bHetABTrimer}) {
    // Declared inside the loop so that each model is deselected before the next one is chosen.
    ModelScope m(flag);
    ASSERT_TRUE(CalculatePPVec(7, 2, la.data(), lb.data(), x.data(), 2, ta.data(), tb.data()));
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(x[2], 0.0f);
    EXPECT_EQ(PPPredictHetABBC(7, 1, 1, 1, 1, 3, 5, 7, 9, nullptr, nullptr, nullptr, nullptr), 0.0);
    ASSERT_TRUE(CalculatePPVec(1, 2, la.data(), lb.data(), x.data(), 2, ta.data(), tb.data()));
    EXPECT_GT(x[1], 3.0f);
  }
  float lo, hi;
  {
    ModelScope m(&bHetABC2Site);
    // With B as the small component the type 2 ratio is B over A. Its upper limit is 2 for this
    // model and 3 for the trimer below, which runs with the same s values.
    SHetA = 6;  // B the small component
    SHetB = 3;
    ASSERT_TRUE(CalculatePPVec(2, 2, la.data(), lb.data(), x.data(), 2, ta.data(), tb.data()));
    ASSERT_TRUE(PPTypeRange(2, &lo, &hi));
    EXPECT_EQ(hi, 2.0f);
  }
  {
    ModelScope m(&bHetABTrimer);
    ASSERT_TRUE(CalculatePPVec(2, 2, la.data(), lb.data(), x.data(), 2, ta.data(), tb.data()));
    ASSERT_TRUE(PPTypeRange(2, &lo, &hi));
    EXPECT_EQ(hi, 3.0f);
  }
  EXPECT_FALSE(PPTypeRange(8, &lo, &hi));
  EXPECT_EQ(PPTypeCaption(0), nullptr);
}

TEST_F(EffParticle, RefusedParametersBlankTheMapWithOneMessage) {
  SHetAB = 2;  // complex slower than both components
  // The output starts at 5, so the -1 checked below must be written by the refused call.
  std::vector<float> la(101, 0.0f), lb(101, 0.0f), x(101, 5.0f), ta = {0, 0.5f}, tb = {0, 0.25f};
  EXPECT_FALSE(CalculatePPVec(1, 100, la.data(), lb.data(), x.data(), 1, ta.data(), tb.data()));
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(x[i], -1.0f);
  EXPECT_EQ(tb[1], 0.25f);  // the line keeps its axis values
  // One message stands for all 100 points and the line, not one for each refused point.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(EffParticle, TypedTrajectoryBounds) {
  struct Row {
    // Typed ends are in µM, bounds in log10 units. Ends 12 and 25 have logs 1.08 and 1.40 and get
    // upper bounds 2 and 3. Equal ends still give an axis from -1 to 1.
    float start, end, lower, upper;
  } rows[] = {{0.1f, 10, -2, 2}, {0.1f, 25, -2, 3}, {0.1f, 12, -2, 2}, {1, 1, -1, 1},
              {10, 0.1f, -2, 2} /* start above end: ordered first */};
  for (const Row& r : rows) {
    float lo, hi;
    PPTrajectoryBounds(std::log10(r.start), std::log10(r.end), &lo, &hi);
    EXPECT_EQ(lo, r.lower) << r.start << " " << r.end;
    EXPECT_EQ(hi, r.upper) << r.start << " " << r.end;
  }
}

TEST_F(EffParticle, GridBuildBoundsAndTrajectory) {
  bPPShowTrajectory = false;
  bPPUserMouseTraj = false;
  PPType = 1;
  PPBuildGrid();
  EXPECT_EQ(PPAmin, -2.0f);
  EXPECT_EQ(PPBmax, 2.0f);
  // 100 points per axis make 10000. B varies fastest, so element 100 is the end of the first B
  // run, and A reaches its maximum only in the last run.
  EXPECT_EQ(npptheo, 10000);
  EXPECT_EQ(pAi[1], -2.0f);
  EXPECT_FLOAT_EQ(pBi[100], 2.0f);
  EXPECT_FLOAT_EQ(pAi[10000], 2.0f);
  EXPECT_EQ(pATraj, nullptr);

  bPPShowTrajectory = true;
  PPPtrStartA = 0.1f;
  PPPtrEndA = 10;
  PPPtrStartB = -1;  // non-positive: 0.01
  PPPtrEndB = 0;     // non-positive: 100
  PPBuildGrid();
  // The replacements for non-positive entries are written back to the globals, not just used for
  // this grid.
  EXPECT_EQ(PPPtrStartB, 0.01f);
  EXPECT_EQ(PPPtrEndB, 100.0f);
  EXPECT_EQ(PPAmin, -2.0f);
  EXPECT_EQ(PPAmax, 2.0f);
  // The repaired ends 0.01 and 100 have logs -2 and 2, and the axis extends one decade beyond
  // each.
  EXPECT_EQ(PPBmin, -3.0f);
  EXPECT_EQ(PPBmax, 3.0f);
  ASSERT_EQ(ntrPoints, 100);
  EXPECT_FLOAT_EQ(pATraj[1], -1.0f);
  EXPECT_FLOAT_EQ(pATraj[100], 1.0f);
  EXPECT_FLOAT_EQ(pBTraj[100], 2.0f);
  bPPShowTrajectory = false;
  // These globals outlive the test, so plain trajectory values are put back before the grid is
  // released.
  PPPtrStartA = 0.1f;
  PPPtrEndA = 10;
  PPPtrStartB = PPPtrEndB = 1;
  PPReleaseGrid();
}

TEST_F(EffParticle, MouseSamplesAndJobSeries) {
  bPPUserMouseTraj = true;
  bPPWantJob = true;
  bSwitchAB = false;
  PPUserMouseNSamples = 5;
  // The ends are log10 values: A runs from 1 to 10 µM while B runs from 10 to 1.
  bPPUserMouseXStart = 0;
  bPPUserMouseYStart = 1;
  bPPUserMouseXEnd = 1;
  bPPUserMouseYEnd = 0;
  float a, b;
  for (int n = 1; n <= 5; ++n) {
    ASSERT_TRUE(GetPPSampleTrajConc(n, false, &a, &b));
    // A Job series keeps the total constant, here 1 + 10 = 11 µM, in linear units for all five
    // samples.
    EXPECT_NEAR(a + b, 11.0, 1e-5);
  }
  ASSERT_TRUE(GetPPSampleTrajConc(1, false, &a, &b));
  EXPECT_NEAR(b / a, 10.0, 1e-5);
  ASSERT_TRUE(GetPPSampleTrajConc(5, true, &a, &b));
  // The last sample is the end point, where A = 10 and B = 1, so the log difference is -1.
  EXPECT_NEAR(b - a, -1.0, 1e-6);
  // A straight line in the log plane, and the exchanged roles.
  bPPWantJob = false;
  ASSERT_TRUE(GetPPSampleTrajConc(3, true, &a, &b));
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 0.5f);
  bSwitchAB = true;
  ASSERT_TRUE(GetPPSampleTrajConc(2, true, &a, &b));
  // Sample 2 of 5 lies a quarter of the way along, at 0.25 and 0.75; the exchanged roles return
  // these the other way round.
  EXPECT_FLOAT_EQ(a, 0.75f);
  EXPECT_FLOAT_EQ(b, 0.25f);
  bSwitchAB = false;
  // The marker 42 shows that a refused sample number leaves the caller's values alone.
  a = b = 42;
  EXPECT_FALSE(GetPPSampleTrajConc(6, true, &a, &b));
  EXPECT_FALSE(GetPPSampleTrajConc(-1, true, &a, &b));
  EXPECT_EQ(a, 42.0f);
  bPPUserMouseTraj = false;
  EXPECT_FALSE(GetPPSampleTrajConc(1, true, &a, &b));
  PPUserMouseNSamples = 7;
}

TEST_F(EffParticle, MixingVolumesConserveEveryComponent) {
  // A mix fails if the shares wanted/stock add up to more than 1, or if a wanted component has no
  // stock. 10 of 10 leaves no room for B, while 5/10 + 4/8 fills the volume exactly and is
  // accepted.
  struct Row {
    float wantA, wantB, stockA, stockB, vol;
    bool ok;
  } rows[] = {{1, 0, 10, 10, 440, true},  {0, 2, 10, 10, 440, true},   {0, 0, 10, 10, 440, true},
              {1, 2, 10, 8, 440, true},   {10, 1, 10, 10, 440, false}, {11, 0, 10, 10, 440, false},
              {1, 1, 0, 10, 440, false},  {5, 4, 10, 8, 440, true}};
  for (const Row& r : rows) {
    // Starting from -1 shows that a refusal writes zeros to all three volumes.
    float va = -1, vb = -1, vbuf = -1;
    EXPECT_EQ(MixABFromStock(r.wantA, r.wantB, r.stockA, r.stockB, r.vol, &va, &vb, &vbuf), r.ok);
    if (r.ok) {
      EXPECT_NEAR(va * r.stockA, r.vol * r.wantA, 1e-3);
      EXPECT_NEAR(vb * r.stockB, r.vol * r.wantB, 1e-3);
      EXPECT_NEAR(va + vb + vbuf, r.vol, 1e-3);
      // Rounding may push the buffer slightly below zero when the stocks fill the whole volume.
      EXPECT_GE(vbuf, -1e-4);
    } else {
      EXPECT_EQ(va, 0.0f);
      EXPECT_EQ(vb, 0.0f);
      EXPECT_EQ(vbuf, 0.0f);
    }
  }
  float va, vb, vbuf;
  ASSERT_TRUE(MixABFromStock(1, 0, 10, 10, 440, &va, &vb, &vbuf));
  EXPECT_FLOAT_EQ(va, 44.0f);
  EXPECT_FLOAT_EQ(vbuf, 396.0f);
}

TEST_F(EffParticle, CropKeepsPointsOnTheLimits) {
  // 10 µM of A at 30000 g/mol is 0.3 mg/ml; 1 µM of B at 45000 is 0.045 mg/ml.
  PPCropAMinMgml = 0.3f;
  PPCropAMaxMgml = 100;
  PPCropBMinMgml = 0.045f;
  PPCropBMaxMgml = 100;
  PPCropMinSig = 0.01f;
  PPCropMaxSig = 2;
  PPExtA = 50000;
  PPExtB = 100000;
  PPPathlength = 1.2f;
  // The signal is (10 x 50000 + 1 x 100000) x 1e-6 x 1.2 = 0.72. Values equal to a float limit
  // must still pass, although 0.3 and 0.045 have no exact binary form.
  EXPECT_TRUE(PPPointPassesCrop(10, 1));  // on both lowest limits; signal 0.72
  // 9.9 µM of A is 0.297 mg/ml, just under the limit; in the next check 0.99 µM of B is 0.04455.
  EXPECT_FALSE(PPPointPassesCrop(9.9, 1));
  EXPECT_FALSE(PPPointPassesCrop(10, 0.99));
  PPCropMaxSig = 0.7f;
  EXPECT_FALSE(PPPointPassesCrop(10, 1));  // signal above the window
  PPCropMaxSig = 2;
  PPCropAMaxMgml = 0.3f;  // A on its stock: all of the volume, no room for B
  EXPECT_FALSE(PPPointPassesCrop(10, 1));
  // The crop limits are globals, so wide ones are left behind for whatever runs next.
  PPCropAMinMgml = PPCropBMinMgml = 0.01f;
  PPCropAMaxMgml = PPCropBMaxMgml = 100;
}

}  // namespace
