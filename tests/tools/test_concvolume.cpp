// The concentration-volume explorer without a window: planes and the slider, the zero plane of a
// calorimetric template, the slicing modes' third quantity, the differential heats against
// differences computed here, the three-component mixing volumes, calorimetric samples and the
// titration-type design and bank.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "experiments/xperimnt.h"
#include "kit/screenbutton.h"
#include "tools/xpconcvol.h"
#include "tools/xpgenerate.h"
#include "tools_fixture.h"

namespace {

// Drives CXConcVolumeIsotherm and DifferentialHeats with null windows and compares planes,
// coordinates, signals and volumes with numbers worked out here. The SimITC globals and the
// standard-parameter flag are shared state: tests assign them directly and the explorer can
// overwrite them, so the fixture saves them before each test and puts them back afterwards. Tests
// that need the grid set the point counts, hand over an experiment, then call MakeISOPPlot3d
// before RecalculateISOPPlot3d. The arrays count from 1, so element 0 is padding.
class ConcVolume : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    savedType_ = SimITCtype;
    // The order here must match the indexes used in TearDown; a value added in one place needs the
    // same slot in the other.
    savedF_ = {SimITCsyringconc, SimITCcellconc, SimITCInjVols, SimITCmixcellratio, SimITCmixsyringeratio};
    savedStd_ = bXPSimStandardParams;
  }
  void TearDown() override {
    SimITCtype = savedType_;
    SimITCsyringconc = savedF_[0];
    SimITCcellconc = savedF_[1];
    SimITCInjVols = savedF_[2];
    SimITCmixcellratio = savedF_[3];
    SimITCmixsyringeratio = savedF_[4];
    bXPSimStandardParams = savedStd_;
    ToolsTest::TearDown();
  }
  // The experiment lives on this function's stack, so v must not depend on its address after the
  // call returns.
  static void Template(CXConcVolumeIsotherm& v, EXPERIMENTTYPE t, DATATYPE d) {
    CExperiment x;
    x.ExperimentType = t;
    x.DataType = d;
    x.ITCcellvolume = 1400;
    v.AddXpTemplate(&x);
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so the triple model
  // is selected throughout the test.
  ModelScope triple_{&bHetABCTriple};
  int savedType_ = 0;
  std::vector<float> savedF_;
  bool savedStd_ = true;
};

TEST_F(ConcVolume, PlanesAndSliderPositions) {
  CXConcVolumeIsotherm v;
  Template(v, SPECTROSCOPY, NODATA);
  v.npp1dIso = 3;
  v.MakeISOPPlot3d(nullptr);
  EXPECT_EQ(v.currentHMetaFilenumber, 17);
  // Fractions map to 1 + 30 times the fraction and are held at the ends: 0.5 gives plane 16, and
  // -0.2 gives 1. The opening plane, 17, is therefore not the slider's midpoint.
  EXPECT_EQ(v.PlaneOfFraction(0), 1);
  EXPECT_EQ(v.PlaneOfFraction(1), 31);
  EXPECT_EQ(v.PlaneOfFraction(-0.2f), 1);
  EXPECT_EQ(v.PlaneOfFraction(0.5f), 16);
  v.SliderAction(nullptr, 1);
  EXPECT_EQ(v.currentHMetaFilenumber, 31);
  // A new range moves the planes' own coordinates with the grid; the slicing mode stays.
  v.SelectionButtonsAction(2, nullptr);
  v.IsoPlotrangeA = 1;
  v.RecalculateISOPPlot3d(nullptr, true);
  // Both the axis and the per-point coordinates are checked, because a map drawn from one with the
  // other left stale would show values at wrong positions.
  EXPECT_FLOAT_EQ(v.pAiIso[1], -7);
  EXPECT_FLOAT_EQ(v.pAisoComp[1], -7);
  EXPECT_TRUE(v.bCRatioAisConstant);
  EXPECT_NE(v.pSlider, nullptr);
  EXPECT_EQ(v.nselectionbuttons, 4);
}

TEST_F(ConcVolume, CalorimetricAIntoBOpensOnTheZeroPlane) {
  SimITCtype = 1;
  CXConcVolumeIsotherm v;
  CExperiment x;
  x.ExperimentType = ITC;
  x.DataType = TITRATION;
  x.ITCcellvolume = 1400;
  v.npp1dIso = 3;
  v.npp1dIsoC = 5;
  v.SetupXConcVolumeIsothermGivenData(nullptr, &x, false);
  EXPECT_STREQ(v.ISOPSpeciesName, "partial dQ/dc tit A into B");
  v.MakeISOPPlot3d(nullptr);
  v.RecalculateISOPPlot3d(nullptr, true);
  EXPECT_TRUE(v.bfirstCvalueZero);
  EXPECT_EQ(v.currentHMetaFilenumber, 1);
  EXPECT_EQ(v.pCiIso[1], 0.0f);
  // Three points per axis make 3 x 3 = 9 points in a plane, so plane 1 fills elements 1 to 9 and
  // plane 2 starts at element 10.
  const long n2 = 9;
  // The axis entry pCiIso[1] is a plain 0, while the per-point logarithms hold 999999, since zero
  // has no logarithm.
  for (long x1 = 1; x1 <= n2; ++x1) EXPECT_EQ(v.pCisoComp[x1], 999999.0f);
  EXPECT_NE(v.pCisoComp[n2 + 1], 999999.0f);
  // "C into A" in the [B]/[A] mode: zero [B] on plane 1, vertical still log10 [C].
  SimITCtype = 3;
  v.SelectionButtonsAction(4, nullptr);
  EXPECT_TRUE(v.bARatioBisConstant);
  EXPECT_TRUE(v.bfirstCvalueZero);
  for (long x1 = 1; x1 <= n2; ++x1) EXPECT_EQ(v.pBisoComp[x1], 999999.0f);
  // In this mode C takes over the vertical axis, so the second point's C coordinate comes from the
  // B axis array.
  EXPECT_FLOAT_EQ(v.pCisoComp[2], v.pBiIso[2]);
}

TEST_F(ConcVolume, ThirdQuantityOfEachSlicingMode) {
  CXConcVolumeIsotherm v;
  v.npp1dIsoC = 3;
  v.pCiIso = new float[4]{0, -1, 0, 1};
  float A, B, C;
  struct Row {
    int mode;
    float a, b, c;
  };
  // x = log10 2e-6, y = log10 3e-6, plane 3: p = 10.
  const Row rows[] = {{1, 2e-6f, 3e-6f, 10}, {2, 2e-6f, 3e-6f, 2e-5f}, {3, 2e-6f, 3e-6f, 3e-5f}, {4, 2e-6f, 2e-5f, 3e-6f}};
  // One flag is set per pass. With p = 10, mode 1 gives C = 10, mode 2 gives C = 10 A = 2e-5 and
  // mode 3 gives C = 10 B = 3e-5. In mode 4 y is C instead, and B = 10 A = 2e-5.
  for (const Row& r : rows) {
    v.bCisConstant = r.mode == 1;
    v.bCRatioAisConstant = r.mode == 2;
    v.bCRatioBisConstant = r.mode == 3;
    v.bARatioBisConstant = r.mode == 4;
    v.CalculateABCmolarFromXandY(std::log10(2e-6f), std::log10(3e-6f), 3, &A, &B, &C);
    EXPECT_NEAR(A, r.a, 1e-6 * r.a) << r.mode;
    EXPECT_NEAR(B, r.b, 1e-5 * r.b) << r.mode;
    EXPECT_NEAR(C, r.c, 1e-5 * r.c) << r.mode;
  }
}

// One-sided differences for the plain types, the root formula for the mixed titrants, the far
// faces copied from their inner neighbours.
TEST_F(ConcVolume, DifferentialHeatsFollowTheGridDifferences) {
  const int n = 4, m = 3;
  const long N = n * n * m;
  std::vector<float> la(N + 1), lb(N + 1), lc(N + 1), R(N + 1);
  // B varies fastest, then A, then C. With n = 4 the strides are 1, 4 and 16, so idx(2, 1, 1) is 5
  // and idx(1, 1, 2) is 17.
  auto idx = [&](int i, int j, int k) { return j + n * (i - 1) + n * n * (k - 1); };
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= m; ++k) {
        const long x = idx(i, j, k);
        la[x] = -7 + 0.5f * (i - 1);
        lb[x] = -7 + 0.5f * (j - 1);
        lc[x] = -7 + 0.5f * (k - 1);
        const double a = std::pow(10.0, la[x]), b = std::pow(10.0, lb[x]), c = std::pow(10.0, lc[x]);
        // The signal saturates in b and is linear in c, with both terms scaled by a, so steps
        // along each of the three axes change it.
        R[x] = static_cast<float>(1e6 * a * b / (1e-6 + b) + 3e5 * c * a);
      }
  const float r = 0.5f;
  for (int type : {1, 2, 3, 8, 13}) {
    std::vector<float> out(N + 1, 0);
    DifferentialHeats(type, n, m, la.data(), lb.data(), lc.data(), R.data(), r, out.data());
    // Stopping one short on each axis keeps the forward neighbours xa, xb and xc inside the grid.
    for (int i = 1; i < n; ++i)
      for (int j = 1; j < n; ++j)
        for (int k = 1; k < m; ++k) {
          const long x = idx(i, j, k), xa = idx(i + 1, j, k), xb = idx(i, j + 1, k), xc = idx(i, j, k + 1);
          // The divisors are differences of molar concentrations, not of their logarithms.
          auto d = [&](const std::vector<float>& l, long y) { return std::pow(10.0, l[y]) - std::pow(10.0, l[x]); };
          const double qa = R[xa] - R[x], qb = R[xb] - R[x], qc = R[xc] - R[x];
          double expect = 0;
          switch (type) {
            case 1: expect = qa / d(la, xa); break;
            case 2: expect = qb / d(lb, xb); break;
            case 3: expect = qc / d(lc, xc); break;
            case 8:
              // A and C are titrated together with C weighted by r. Signal changes and
              // concentration steps are combined as sums of squares, so the result carries no
              // sign.
              expect = std::sqrt((qa * qa + r * r * qc * qc) / (d(la, xa) * d(la, xa) + r * r * d(lc, xc) * d(lc, xc)));
              break;
            case 13:
              expect = std::sqrt((qa * qa + r * r * qb * qb) / (d(la, xa) * d(la, xa) + r * r * d(lb, xb) * d(lb, xb)));
              break;
          }
          // The inputs are floats, and subtracting neighbouring values loses digits, hence a
          // relative tolerance with a small absolute floor.
          EXPECT_NEAR(out[x], expect, 2e-3 * std::fabs(expect) + 1e-6) << type << " " << x;
        }
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= m; ++k)
        if (j < n && k < m) EXPECT_EQ(out[idx(n, j, k)], out[idx(n - 1, j, k)]);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) EXPECT_EQ(out[idx(i, j, m)], out[idx(i, j, m - 1)]);
  }
  // A type outside 1..13 leaves the output alone.
  std::vector<float> out(N + 1, 7);
  DifferentialHeats(0, n, m, la.data(), lb.data(), lc.data(), R.data(), r, out.data());
  EXPECT_EQ(out[5], 7.0f);
  // A zero marker at the first point: its divisor vanishes and it has no predecessor: 0.
  la[1] = 999999;
  // The output still holds 7 from the previous call, so the expected 0 has to be written by this
  // one.
  DifferentialHeats(1, n, m, la.data(), lb.data(), lc.data(), R.data(), r, out.data());
  EXPECT_EQ(out[1], 0.0f);
}

TEST_F(ConcVolume, ThreeComponentMixingBalancesTheMass) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 4);
  for (int t = 0; t < 200; ++t) {
    // The first wanted concentration can fall to -0.5, which must count as none. Wanted values
    // reach 4 and stocks start at 2, so some draws ask for more than the stock holds.
    const float w[3] = {u(rng) - 0.5f, u(rng), u(rng)}, s[3] = {2 + u(rng), 2 + u(rng), 2 + u(rng)};
    const float V = 100 + 50 * u(rng);
    float v[3], buf;
    const bool ok = CXConcVolumeIsotherm::IsoMixABCFromStock3d(w[0], w[1], w[2], s[0], s[1], s[2], V, &v[0], &v[1],
                                                              &v[2], &buf);
    double need = 0;
    bool within = true;
    for (int k = 0; k < 3; ++k) {
      within = within && w[k] <= s[k];
      if (w[k] > 0) need += V * w[k] / s[k];
    }
    // Each component can be below its stock and the mix still fail: shares of 0.5, 0.4 and 0.3
    // need 1.2 volumes. The small margin allows for float rounding at exactly one volume.
    EXPECT_EQ(ok, within && need <= V * (1 + 1e-6)) << t;
    if (!ok) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k] * s[k], V * std::max(w[k], 0.0f), 1e-3f * V);
    EXPECT_NEAR(v[0] + v[1] + v[2] + buf, V, 1e-3f);
  }
}

TEST_F(ConcVolume, CalorimetricSamplesAndTheDesignOfAMixedTitration) {
  CXConcVolumeIsotherm v;
  Template(v, ITC, TITRATION);
  v.bISOPUserMouseTraj = true;
  v.ISOPUserMouseNSamples = 10;
  SimITCtype = 1;
  SimITCInjVols = 10;
  SimITCsyringconc = 1e-4f;
  SimITCcellconc = 1e-5f;
  float a, b, c;
  ASSERT_TRUE(v.GetISOPSampleTrajConc3d(2, true, &a, &b, &c));
  // Sample 2 means two injections of 10, so 20 is added to the cell's 1400 and both components are
  // diluted into 1420. A becomes about 1.41e-6 M and B about 9.86e-6 M.
  EXPECT_NEAR(a, std::log10(20 * 1e-4 / 1420), 1e-5);
  EXPECT_NEAR(b, std::log10(1400 * 1e-5 / 1420), 1e-5);
  EXPECT_EQ(c, 999999.0f);  // no C: the zero marker, not 1 M
  // Type 11 carries C in the cell at C/B.
  SimITCtype = 11;
  SimITCmixcellratio = 0.5f;
  ASSERT_TRUE(v.GetISOPSampleTrajConc3d(2, false, &a, &b, &c));
  // The second argument is false here, so the result is molar rather than logarithmic.
  EXPECT_NEAR(c, 0.5 * 1400 * 1e-5 / 1420, 1e-12);
  // A design of type 1 over a corner with C offers type 11 with the corner's ratio.
  SimITCtype = 1;
  bXPSimStandardParams = true;
  v.npp1dIsoC = 3;
  v.pCiIso = new float[4]{0, -7, -6.5f, -6};
  v.currentHMetaFilenumber = 3;  // [C] = 1 µM
  Backend().expectMessageBox("", plat::IDYES);  // C is non-zero: switch?
  v.ISOPMouseTrajStart(-7, -6, nullptr);
  // The end corner sets the design: B = 10^-5.7 = 1.995e-6 M in the cell, and C/B = 1e-6 /
  // 1.995e-6, about 0.501. The syringe value is the final A divided by the injected fraction.
  v.ISOPMouseTrajEnd(-5.5f, -5.7f, nullptr);
  EXPECT_EQ(SimITCtype, 11);
  EXPECT_NEAR(SimITCmixcellratio, 1e-6 / std::pow(10.0, -5.7), 1e-4);
  EXPECT_NEAR(SimITCcellconc, std::pow(10.0, -5.7), 1e-9);
  EXPECT_NEAR(SimITCsyringconc, std::pow(10.0, -5.5) / SimITCtotinjfraction, 1e-8);
  EXPECT_EQ(Boxes().back().caption, "simulate ITC");
  // rfind with position 0 tests that the text starts with this string.
  EXPECT_EQ(Boxes().back().text.rfind("cell concentration B = 1.995 uM mixed with C = 1.000 uM\nsyringe concentration A = ", 0), 0u)
      << Boxes().back().text;
}

TEST_F(ConcVolume, BankKeepsTheCurrentTypeAndTakesAnother) {
  CXConcVolumeIsotherm v;
  Template(v, ITC, TITRATION);
  v.npp1dIso = 3;
  v.npp1dIsoC = 3;
  SimITCtype = 1;
  v.MakeISOPPlot3d(nullptr);
  v.RecalculateISOPPlot3d(nullptr, true);
  v.bISOPShowSpecies = true;
  v.ISOPButtonActions(2, nullptr);
  ASSERT_NE(v.pITCSelectionButtons, nullptr);
  v.SelectITCSimType(nullptr, 1);  // the current type: nothing, the bank stays
  EXPECT_NE(v.pITCSelectionButtons, nullptr);
  // The answer No does not cancel the choice: type 11 is still set and the bank is removed.
  Backend().expectMessageBox("", plat::IDNO);  // switch to constant C/B ratio?
  v.SelectITCSimType(nullptr, 11);
  EXPECT_EQ(SimITCtype, 11);
  EXPECT_EQ(v.pITCSelectionButtons, nullptr);
  EXPECT_EQ(v.nISOPSpeciesSignalNumber, 1);
}

}  // namespace
