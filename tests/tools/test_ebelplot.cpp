// The B-v figure's numbers against the physics solved independently, its crossings, polygon,
// slider rule, click report and files.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/ebelplot.h"
#include "tools_fixture.h"

namespace {

using EbelPlot = ToolsTest;

// The predicted s in double precision (N_A and π as the single-precision constants).
double SOf(const CXEbelPlotFigure& f, double eta, double rho, double mdp, double mdd, double ff0,
           double v, double B) {
  const double NA = 6.02214e23, pi = 3.14159265358979;
  // B is bound mass per mass of protein, so BV_MPROT * B is the bound mass. Each part contributes
  // its mass, scaled by mdp or mdd for the solvent, minus the mass of solvent it displaces.
  const double Mb = (mdp - rho * f.BV_VBARP) * f.BV_MPROT + (mdd - rho * v) * f.BV_MPROT * B;
  // The radius is that of a sphere with the volume of protein and bound material together, so
  // binding raises friction as well as mass.
  const double R = std::cbrt(3 / (4 * pi * NA) * (f.BV_MPROT * f.BV_VBARP + f.BV_MPROT * B * v));
  return 1e15 * Mb / (6 * pi * NA * eta * ff0 * R);
}

// The bound amount giving s = target, by bisection on [lo, hi] (s falls with B here).
double SolveB(const CXEbelPlotFigure& f, double eta, double rho, double mdp, double mdd, double ff0,
              double v, double target, double lo, double hi) {
  // The interval must contain a sign change; without one the loop simply closes in on an end.
  double flo = SOf(f, eta, rho, mdp, mdd, ff0, v, lo) - target;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double fm = SOf(f, eta, rho, mdp, mdd, ff0, v, mid) - target;
    // An equal sign at mid and lo puts the root in the upper half, so lo moves up. Comparing signs
    // rather than assuming a slope makes this work for rising curves too.
    if ((fm > 0) == (flo > 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

TEST_F(EbelPlot, CurvesAgreeWithIndependentSolution) {
  CXEbelPlotFigure f;
  // Every test allocates first, because the curve and axis vectors are read straight afterwards.
  ASSERT_TRUE(f.AllocateArrays());
  EXPECT_FLOAT_EQ(f.BV_vvec[1], 0.7f);
  EXPECT_FLOAT_EQ(f.BV_vvec[100], 0.9f);
  EXPECT_FLOAT_EQ(f.ff0vec[11], 1.5f);
  f.CalculateBVCurves(1.5f);
  int checked = 0;
  for (int i = 1; i <= f.BV_npoints; i += 3) {
    const double v = f.BV_vvec[i];
    const struct {
      float* out;
      double eta, rho, mdp, mdd, s;
    } rows[] = {{f.BV_BsminHvec, f.BV_ETAH, f.BV_RHOH, 1, 1, f.BV_SMINH},
                {f.BV_BsmaxHvec, f.BV_ETAH, f.BV_RHOH, 1, 1, f.BV_SMAXH},
                {f.BV_BsminDvec, f.BV_ETAD, f.BV_RHOD, f.BV_MDMHPD, f.BV_MDMHDD, f.BV_SMIND},
                {f.BV_BsmaxDvec, f.BV_ETAD, f.BV_RHOD, f.BV_MDMHPD, f.BV_MDMHDD, f.BV_SMAXD}};
    for (const auto& r : rows) {
      const double sAtMin = SOf(f, r.eta, r.rho, r.mdp, r.mdd, 1.5, v, f.BV_BPLOTMIN);
      const double sAtMax = SOf(f, r.eta, r.rho, r.mdp, r.mdd, 1.5, v, f.BV_BPLOTMAX);
      // Without a sign change bisection would return an end of the range, which is no solution to
      // compare with.
      if ((sAtMin - r.s) * (sAtMax - r.s) >= 0) continue;  // no root in the plotted range
      const double B = SolveB(f, r.eta, r.rho, r.mdp, r.mdd, 1.5, v, r.s, f.BV_BPLOTMIN, f.BV_BPLOTMAX);
      EXPECT_NEAR(r.out[i], B, 1e-4) << "v " << v << " s " << r.s;
      ++checked;
    }
  }
  // Guards against a pass in which nearly every row was skipped as having no root.
  EXPECT_GT(checked, 40);
}

TEST_F(EbelPlot, TargetMadeAtAPointComesBack) {
  CXEbelPlotFigure f;
  ASSERT_TRUE(f.AllocateArrays());
  f.BV_ETA = f.BV_ETAH;
  f.BV_RHO = f.BV_RHOH;
  f.BV_FF0HYP = 1.5f;
  f.BV_X = 0.9f;
  f.BV_S = 0;
  // With BV_S at 0 the residual is minus the s predicted at 1.2, so storing its negative makes 1.2
  // the root. BV_S must be cleared first or the old target would be included.
  f.BV_S = float(-f.BV_VbarResidual(1.2));
  bool ok = false;
  EXPECT_NEAR(f.ImplicitBVbarFun(0.9f, &ok, 0.5f, 4, 0.6f), 1.2f, 1e-4);
  EXPECT_TRUE(ok);
  // An exact zero at the guess returns the guess untouched.
  f.BV_S = 0;
  // The float 1.2f is used this time because the guess is a float; the double 1.2 differs slightly
  // and would not give an exact zero.
  f.BV_S = float(-f.BV_VbarResidual(1.2f));
  EXPECT_EQ(f.BV_VbarResidual(1.2f), 0.0);
  EXPECT_EQ(f.ImplicitBVbarFun(0.9f, &ok, 0.5f, 4, 1.2f), 1.2f);
  EXPECT_TRUE(ok);
  // No root in range: 0 from the scan, or 1 % beyond the violated limit.
  f.BV_S = 1000;
  // Set to true beforehand so that the false checked below must come from the call.
  ok = true;
  EXPECT_EQ(f.ImplicitBVbarFun(0.8f, &ok, 0.5f, 4, 0), 0.0f);
  EXPECT_FALSE(ok);
  f.BV_S = float(SOf(f, f.BV_ETAH, f.BV_RHOH, 1, 1, 1.5, 0.8, 0.3));  // root at B = 0.3 < 0.5
  ok = true;
  // One per cent of the range 0.5 to 4 is 0.035, so a root below the lower limit is reported as
  // 0.465.
  EXPECT_FLOAT_EQ(f.ImplicitBVbarFun(0.8f, &ok, 0.5f, 4, 0), 0.5f - 0.035f);
  EXPECT_FALSE(ok);
}

TEST_F(EbelPlot, FirstCrossings) {
  float x[6] = {0, 1, 2, 3, 4, 5};
  float a[6] = {0, 1, 2, 3, 4, 5};
  float b[6] = {0, 4, 3.5f, 3, 2.5f, 2};
  float xc, yc;
  // The curves are y = x and y = 4.5 - 0.5 x, which meet exactly on the grid point x = 3.
  ASSERT_TRUE(FirstIntersectionInRangeTwoVectorsCommonX(5, x, a, b, &xc, &yc, 0.5f, 10));
  EXPECT_FLOAT_EQ(xc, 3.0f);
  EXPECT_FLOAT_EQ(yc, 3.0f);
  // Equal at the first in-range point: that point.
  float c[6] = {0, 9, 2, 0, 0, 0};
  float d[6] = {0, 0, 2, 5, 5, 5};
  ASSERT_TRUE(FirstIntersectionInRangeTwoVectorsCommonX(5, x, c, d, &xc, &yc, 0.5f, 10));
  EXPECT_EQ(xc, 2.0f);
  EXPECT_EQ(yc, 2.0f);
  // Parallel curves never cross; none inside the range: false.
  float e[6] = {0, 2, 3, 4, 5, 6};
  EXPECT_FALSE(FirstIntersectionInRangeTwoVectorsCommonX(5, x, a, e, &xc, &yc, 0.5f, 10));
  EXPECT_FALSE(FirstIntersectionInRangeTwoVectorsCommonX(5, x, a, b, &xc, &yc, 20, 30));
}

TEST_F(EbelPlot, PolygonVerticesLieOnTheirCurves) {
  CXEbelPlotFigure f;
  ASSERT_TRUE(f.AllocateArrays());
  f.CalculateBVCurves(1.5f);
  if (!f.CalculatePolygon(1.5f)) GTEST_SKIP() << "no region for the defaults at f/f0 1.5";
  // Interpolates linearly between neighbouring grid points. The -1 for a v outside the grid makes
  // the comparison fail instead of passing unnoticed.
  auto interp = [&](float* curve, float v) {
    for (int i = 1; i < f.BV_npoints; ++i)
      if (v >= f.BV_vvec[i] && v <= f.BV_vvec[i + 1]) {
        const float t = (v - f.BV_vvec[i]) / (f.BV_vvec[i + 1] - f.BV_vvec[i]);
        return curve[i] + t * (curve[i + 1] - curve[i]);
      }
    return -1.0f;
  };
  // The order follows the vertex numbering: 1 to 20 on sminH, 21 to 40 on sminD, 41 to 60 on smaxH
  // and 61 to 80 on smaxD.
  float* sideCurves[4] = {f.BV_BsminHvec, f.BV_BsminDvec, f.BV_BsmaxHvec, f.BV_BsmaxDvec};
  for (int s = 0; s < 4; ++s)
    for (int j = 1; j <= 20; ++j) {
      const int k = s * 20 + j;
      EXPECT_NEAR(f.polyB[k], interp(sideCurves[s], f.polyv[k]), 1e-3) << k;
    }
  // Vertex 81 repeats vertex 1 to close the outline.
  EXPECT_EQ(f.polyv[81], f.polyv[1]);
  EXPECT_EQ(f.polyB[81], f.polyB[1]);
}

TEST_F(EbelPlot, SliderIndexAndClickReport) {
  CXEbelPlotFigure f;
  ASSERT_TRUE(f.AllocateArrays());
  // Positions are clamped, then rounded to 21 steps: 0.024 x 20 = 0.48 stays on 1, while 0.026 x
  // 20 = 0.52 moves to 2.
  EXPECT_EQ(f.SliderIndex(-0.3f), 1);
  EXPECT_EQ(f.SliderIndex(1.7f), 21);
  EXPECT_EQ(f.SliderIndex(0.5f), 11);
  EXPECT_EQ(f.SliderIndex(0.024f), 1);
  EXPECT_EQ(f.SliderIndex(0.026f), 2);
  // Index 11 is f/f0 = 1.5, the same ratio as the curves computed next; the click must be
  // evaluated at the ratio on which its B was found.
  f.currentHMetaFilenumber = 11;
  f.CalculateBVCurves(1.5f);
  const int i = 50;
  const float B = f.BV_BsminHvec[i];
  ASSERT_GT(B, f.BV_BPLOTMIN);
  char text[400];
  f.ClickReport(f.BV_vvec[i], B, text, sizeof text);
  const char* p = std::strstr(text, "s[H2O] = ");
  ASSERT_NE(p, nullptr);
  // The label is nine characters long, so p + 9 is where the number starts. A point on the sminH
  // curve must report BV_SMINH.
  EXPECT_NEAR(std::atof(p + 9), f.BV_SMINH, 1e-3) << text;
  EXPECT_EQ(std::string(text).rfind("vbar = ", 0), 0u);
}

TEST_F(EbelPlot, SavedFilesHoldTheShownCurves) {
  CXEbelPlotFigure f;
  ASSERT_TRUE(f.AllocateArrays());
  f.CalculateIsoPVec3d();  // the vectors now hold f/f0 = 2
  // Row 11 of the matrix belongs to f/f0 = 1.5, so a save that read the vectors instead would
  // write the wrong curve.
  f.currentHMetaFilenumber = 11;
  ASSERT_TRUE(f.ISOPSaveDataToFile(nullptr));
  const std::string text = Read("EbelPlot_sminH.txt");
  ASSERT_FALSE(text.empty());
  int lines = 0;
  std::size_t pos = 0;
  for (int i = 1; i <= f.BV_npoints; ++i) {
    const float B = f.sminHmat[11][i];
    // Points outside the plotted B range are not looked for in the file.
    if (B < f.BV_BPLOTMIN || B > f.BV_BPLOTMAX) continue;
    char expect[100];
    std::snprintf(expect, sizeof expect, "%f \t %f\n ", f.BV_vvec[i], B);
    const std::size_t at = text.find(expect, pos);
    ASSERT_NE(at, std::string::npos) << expect;
    // Searching on from the last match also checks that the lines appear in order of v.
    pos = at + 1;
    ++lines;
  }
  EXPECT_GT(lines, 0);
  // Each record ends with a newline and a space, so the space is the file's last character.
  EXPECT_EQ(text.back(), ' ');
  bool told = false;
  for (const auto& e : Boxes()) told = told || e.text.find("please find files") == 0;
  EXPECT_TRUE(told);
}

}  // namespace
