// Panel layout of the experiments in the 1400 × 1000 logical drawing space, and the colours of
// their curves.
#include <cmath>
#include <cstdio>

#include "experiments/xpcollection.h"
#include "experiments/xpshell.h"
#include "tools/xpconcplane.h"

// Divides the shared drawing area among the experiments and picks the colours of their curves.
// CalculateXFrame gives an experiment a column in one row or in two stacked rows, and splits its
// height into a data panel and a residual panel. The area's edges are static members, so shrinking
// or expanding them for a distribution plot has to be followed by a new layout of all experiments.
// The CONTIN variables keep the full extent while the panels are shrunk.
int CONTINFRAMEBOTTOM = 950, CONTINFRAMELEFT = 950, CONTINFRAMERIGHT = 950;
int CONTINRESFRAMEBOTTOM = 575;

namespace {

// Packs red into the lowest byte, as a Windows COLORREF does: (255, 69, 0) gives 255 + 69 · 256 =
// 17919. Only the low eight bits of each channel survive, so channels should lie within 0 to 255.
unsigned long RGBColor(int r, int g, int b) {
  return static_cast<unsigned long>(r & 0xFF) | (static_cast<unsigned long>(g & 0xFF) << 8) |
         (static_cast<unsigned long>(b & 0xFF) << 16);
}

// Left and right edge of panel j of a row of `count` panels; w in single precision.
void RowEdges(int j, int count, int L, int R, int halfH, bool notLast, bool notFirst, int* left,
              int* right) {
  // Neighbours compute their common edge from the same product, so rounding opens no gap. A width
  // of 1000 for 3 panels puts panel 2 at 333 to 666; each side facing a neighbour then gives up
  // half the spacing.
  float w = static_cast<float>(R - L) / static_cast<float>(count);
  *right = static_cast<int>(std::floor(static_cast<double>(j) * w)) + L;
  *left = static_cast<int>(std::floor(static_cast<double>(j - 1) * w)) + L;
  if (notLast) *right -= halfH;
  if (notFirst) *left += halfH;
}

}  // namespace

void CExperiment::CalculateXFrame() {
  const int n = nExperiments;
  if (n <= 0) return;
  const int k = iExperimentNumber;
  const int L = AllXFrameLeft, R = AllXFrameRight, T = AllXFrameTop, B = AllXFrameBottom;
  const int halfH = AllXFrameHorSpacing / 2;
  const int VD = bResidualsLinkScaletoDataPlot ? AllXVerticalDistAlt : AllXVerticalDist;
  // The data panel's share of the height: a ratio of 3 gives 0.75 to data and the rest to
  // residuals.
  const float q = DataToResRatio / (DataToResRatio + 1.0f);
  if (!bShowStacked || n <= 3) {
    RowEdges(k, n, L, R, halfH, k < n, k > 1, &XFrameLeft, &XFrameRight);
    XDataFrameTop = T;
    XResFrameBottom = B;
    XDataFrameBottom = static_cast<int>(std::floor(q * static_cast<float>(B - T - VD)));
    XResFrameTop = XDataFrameBottom + VD;
  } else {
    // With an odd number the upper row takes the extra panel: 5 experiments are split 3 and 2.
    const int m = (n + 1) / 2;
    const int PD = AllXVerticalPlotDist;
    // U ends the upper row and D starts the lower one, PD apart: for T = 0, B = 1000 and PD = 40
    // they are 480 and 520.
    const int U = (B - T - PD) / 2 + T;
    const int D = (B - T + PD) / 2 + T;
    if (k <= m) {
      RowEdges(k, m, L, R, halfH, k < m, k > 1, &XFrameLeft, &XFrameRight);
      XDataFrameTop = T;
      XResFrameBottom = U;
      XDataFrameBottom = static_cast<int>(std::floor(q * static_cast<float>(U - T - VD)));
      XResFrameTop = XDataFrameBottom + VD;
    } else {
      const int j = k - m;
      RowEdges(j, n - m, L, R, halfH, k < n, k > m + 1, &XFrameLeft, &XFrameRight);
      XDataFrameTop = D;
      XResFrameBottom = B;
      XDataFrameBottom = static_cast<int>(std::floor(q * static_cast<float>(B - D - VD))) + D;
      XResFrameTop = XDataFrameBottom + VD;
    }
  }
  if (ppAllConcPlanes && k >= 1 && k <= iMaxExp && ppAllConcPlanes[k] &&
      ppAllConcPlanes[k]->AssociatedXPNumber == k)
    ppAllConcPlanes[k]->SetAssociatedXPFrame(XDataFrameTop, XFrameLeft, XResFrameBottom, XFrameRight);
}

unsigned long CExperiment::GetCurveColor(int n, int nfiles) {
  if (bScaleColorTime && nfiles > 0) {
    float t = static_cast<float>(n) / static_cast<float>(nfiles);
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    float r, g, b;
    // Piecewise ramp from black through blue, cyan and yellow to red. Each branch starts at the
    // colour where the previous one ends, so the curves show no jump in time.
    if (t <= 0.2f) {
      r = 0; g = 0; b = t / 0.2f;
    } else if (t <= 0.4f) {
      r = 0; g = (t - 0.2f) / 0.2f; b = 1;
    } else if (t <= 0.65f) {
      r = (t - 0.4f) / 0.25f; g = 1; b = 1 - (t - 0.4f) / 0.25f;
    } else if (t <= 0.9f) {
      r = 1; g = 1 - (t - 0.65f) / 0.25f; b = 0;
    } else {
      // The factor 4 lets red fall only to 0.75, so the last scan is dark red and not black.
      r = 1 - (t - 0.9f) / (0.1f * 4); g = 0; b = 0;
    }
    auto ch = [](float v) { return static_cast<int>(std::floor(255.0f * v)); };
    return RGBColor(ch(r), ch(g), ch(b));
  }
  int m = n;
  bool dark = false;
  // Curves from 15 on reuse the colours from 1 on, darkened: curve 15 is curve 1 with red 185
  // instead of 255.
  if (n > 14) {
    m = n - 14;
    dark = true;
  }
  if (m < 1) return RGBColor(0, 0, 0);
  if (m <= 7) {
    static const int table[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                    {200, 200, 0}, {255, 0, 255}, {0, 255, 255}, {125, 125, 125}};
    int c[3];
    // Channels at zero stay there, which keeps the hue; the smallest other entry, 125, still
    // leaves 55.
    for (int i = 0; i < 3; ++i) c[i] = table[m][i] > 0 && dark ? table[m][i] - 70 : table[m][i];
    return RGBColor(c[0], c[1], c[2]);
  }
  // One ramp rises with m while the other falls, and the remainders choose which channel follows
  // which. For m = 8, a = 40 and b = 255 give (255, 40, 40).
  int a = 40 * m - 280, b = 495 - 30 * m;
  int green = ((m - 7) % 2 != 0) ? a : b;
  int red = ((m - 8) % 2 != 0) ? a : b;
  int blue = ((m - 7) % 3 != 0) ? a : b;
  if (dark) {
    red -= 50;
    green -= 50;
    blue -= 50;
  }
  return RGBColor(red, green, blue);
}

// Gives data types with a colour of their own that colour whatever the curve number. The two
// population isotherms distinguish their first curves only; further ones break out of the switch
// and take the general palette, like the remaining types.
unsigned long CExperiment::XPGetCurveColor(int n, int nfiles) {
  switch (DataType) {
    case TITRATION: return RGBColor(255, 69, 0);
    case SWISOTHERMDATA: return RGBColor(0, 0, 255);
    case SURFTITRATION: return RGBColor(218, 165, 32);
    case SURFCOMPISOTHERM: return RGBColor(184, 134, 11);
    case FLUORQUENCHISOTHERM: return RGBColor(32, 178, 170);
    case ANISOTROPISOTHERM: return RGBColor(34, 139, 34);
    case GILBERTSWFASTISO: return RGBColor(148, 0, 211);
    case SWCOMPLEXISOTHERM:
    case SWLIMITSISOTHERM:
      return SWLIMITSISOTHERMsignaliso ? RGBColor(150, 10, 150) : RGBColor(75, 0, 130);
    case SIGFRACTCOMPLEXISOTHERM: return RGBColor(217, 73, 114);
    case MWISOTHERMDATA: return RGBColor(255, 99, 71);
    case PPOPISOTHERM:
      if (n == 1) return RGBColor(119, 49, 10);
      if (n == 2) return RGBColor(205, 72, 72);
      if (n == 3) return RGBColor(205, 133, 63);
      break;
    case GILBERTPOPISO:
      if (n == 1) return RGBColor(235, 0, 127);
      if (n == 2) return RGBColor(255, 105, 180);
      break;
    default: break;
  }
  return GetCurveColor(n, nfiles);
}

namespace {

// Set while the panels leave the lower part of the drawing space to a distribution plot. The
// full panel extent is taken only when the panels are not shrunk already: a second shrink (a
// model switch from one distribution plot to another) would otherwise take the shrunk bottom
// as the plot's, and the plot would lie between its top and a bottom above it.
bool xpframesPlotsShrunk = false;

void XpFramesRelayout() {
  for (int i = 1; i <= iMaxExp; ++i)
    if (ppAllExperiments && ppAllExperiments[i]) ppAllExperiments[i]->SetBothFrames();
}

}  // namespace

void ShrinkExperimentPlotsForDistribution() {
  if (!xpframesPlotsShrunk) {
    CONTINFRAMEBOTTOM = CExperiment::AllXFrameBottom;
    CONTINFRAMELEFT = CExperiment::AllXFrameLeft;
    CONTINFRAMERIGHT = CExperiment::AllXFrameRight;
    xpframesPlotsShrunk = true;
  }
  CExperiment::AllXFrameBottom = CONTINRESFRAMEBOTTOM;
  XpFramesRelayout();
}

void ExpandExperimentPlots() {
  // Restores only after a shrink: before the first one CONTINFRAMEBOTTOM holds its starting value,
  // not the panels' own bottom.
  if (xpframesPlotsShrunk) CExperiment::AllXFrameBottom = CONTINFRAMEBOTTOM;
  xpframesPlotsShrunk = false;
  XpFramesRelayout();
}
