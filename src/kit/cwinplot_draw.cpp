// Drawing one curve of a plot: connecting lines, symbols, colour-density colours, error bars,
// bars, dashes, filled polygons, legends and the projections of a colour-density curve.
#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/cwinplot.h"
#include "kit/cwinplot_internal.h"
#include "kit/matrixfiles.h"
#include "kit/nrutil.h"
#include "kit/winutil.h"

using plat::gdi::Brush;
using plat::gdi::Pen;
using plotdetail::CurveSize;
using plotdetail::CurveX;
using plotdetail::CurveY;

// Draws a curve point by point onto a device context. DrawCurve picks the window of points,
// selects pen and brush, converts values with RToX and ODToY, moves or draws a line to each
// visible point, and hands it to DrawSymbol and then DrawPointErrorBars. Projections of a
// colour-density curve follow after the last point. The steps share the current position of the
// device context, symbolPen_, DataMarkSize and the dash flag, so changes made for one point must
// be undone before the next. DrawFunction and DrawErrorBars are separate entry points that use the
// same mapping.
float fcurrcol = 0;
unsigned long currcol = 0;
// True when the next very short dash step should draw a dot. It keeps its value between calls, so
// that dots alternate with gaps along a run of close points.
bool bdashshowdot = true;

namespace {
constexpr double kDashLength = 5.0;
constexpr unsigned long kWhite = 0xFFFFFF;

// The position is left at (x + 1, y + 1), so a caller that goes on drawing from the point must
// move back first.
void Dot(TDC& dc, int x, int y) {
  dc.MoveTo(x, y);
  dc.LineTo(x + 1, y + 1);
}
void Segment(TDC& dc, int x0, int y0, int x1, int y1) {
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1);
}
// Copies of the segment (x0, y0) -> (x, y) shifted by each offset.
void ShiftedSegments(TDC& dc, int x0, int y0, int x, int y, const int (*off)[2], int n) {
  for (int k = 0; k < n; ++k) Segment(dc, x0 + off[k][0], y0 + off[k][1], x + off[k][0], y + off[k][1]);
}
// On a horizontal segment the copies shifted up and down fill the rows beside it, and those
// shifted sideways fill its own row, so the line is three rows thick. The pairs along both axes
// make this work for vertical segments too.
const int kBoldOffsets[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
const int kExtraBoldOffsets[8][2] = {{0, -2}, {0, -1}, {0, 1}, {0, 2}, {-2, 0}, {-1, 0}, {1, 0}, {2, 0}};

// The shift moves both strokes sideways. BOLDCROSS draws the cross with shifts of 0, -1 and 1 to
// thicken it.
void CrossStrokes(TDC& dc, int x, int y, int s, int shift) {
  Segment(dc, x - s + shift, y + s, x + s + 1 + shift, y - s + 1);
  Segment(dc, x - s + shift, y - s, x + s + 1 + shift, y + s + 1);
}
}  // namespace

void CWINPlot::StartDash(TDC& DC, int x, int y) {
  Dot(DC, x, y);
  DC.MoveTo(x, y);
}

// If the flag is false, the previous short step has just drawn its dot, so no further dot is set
// at the end. The flag is then reset for the next run.
void CWINPlot::EndDash(TDC& DC, int x, int y) {
  if (bdashshowdot) StartDash(DC, x, y);
  bdashshowdot = true;
}

// Dashes and gaps of 5 units; very short steps draw a dot every second step.
void CWINPlot::Dash(TDC& DC, int xfrom, int yfrom, int xto, int yto) {
  int dx = xto - xfrom, dy = yto - yfrom;
  if (std::abs(dx) <= 2 && std::abs(dy) <= 2) {
    if (bdashshowdot) {
      Dot(DC, xfrom, yfrom);
      DC.MoveTo(xto, yto);
      bdashshowdot = false;
    } else {
      bdashshowdot = true;
    }
    return;
  }
  bdashshowdot = true;
  if (std::abs(dx) >= 5 || std::abs(dy) >= 5) {
    // Squaring in double avoids integer overflow on long segments. The length cannot be zero here,
    // because one of the differences is at least 5.
    double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    double sx = dx * kDashLength / len, sy = dy * kDashLength / len;
    double px = xfrom, py = yfrom;
    // Each pass uses up 10 units, a dash of 5 and a gap of 5. A horizontal step of 30 draws 0 to
    // 5, 10 to 15 and 20 to 25, then stops. px and py stay in double, so rounding to whole units
    // does not add up along the line.
    while (std::fabs(xto - px) >= 10 || std::fabs(yto - py) >= 10) {
      DC.MoveTo(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
      px += sx;
      py += sy;
      DC.LineTo(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
      px += sx;
      py += sy;
    }
  } else {
    // Steps of 3 or 4 units draw their first half and leave the rest as the gap: a step of 4 to
    // the right draws 2 units.
    Segment(DC, xfrom, yfrom, xfrom + static_cast<int>(std::floor(dx / 2.0)),
            yfrom + static_cast<int>(std::floor(dy / 2.0)));
  }
  // The position ends at the target whatever was drawn, so the next step starts from the right
  // place.
  DC.MoveTo(xto, yto);
}

void CWINPlot::NumberMark(TDC& DC, int x, int y, int curvenb, int pointnb) {
  char text[20] = "";
  CurveY(ppDaten[curvenb])->WriteInString(pointnb, text, 20, YLabelScaleFactor);
  // With TA_UPDATECP, text starts at the current position and moves it on, so the position has to
  // be set before TextOut.
  DC.MoveTo(x, y);
  DC.SetTextAlign(plat::gdi::TA_UPDATECP | plat::gdi::TA_LEFT | plat::gdi::TA_TOP);
  DC.TextOut(x, y, text);
}

// The symbol of a point at (x, y); (x0, y0) is the previous position of the run. `lastIndex`
// tells DASH to close the run.
void CWINPlot::DrawSymbol(TDC& DC, SYMBOL sy, int x, int y, int x0, int y0, int nr, int i,
                          bool lastIndex, bool startRun) {
  const int s = DataMarkSize;
  auto ellipse = [&](int r) { DC.Ellipse(x - r, y - r, x + r, y + r); };
  bool moved = (x0 != x || y0 != y);
  switch (sy) {
    case LINE:
    case NO:
    case FILLEDPOLYGON:
      return;
    case CROSS:
      if (s == 0) return Dot(DC, x, y);
      CrossStrokes(DC, x, y, s, 0);
      break;
    case CIRCLE:
    case FULLCIRCLE:
    case OPENCIRCLE:
      if (s == 0) return Dot(DC, x, y);
      ellipse(s);
      break;
    case TRIANGLE: {
      if (s == 0) return Dot(DC, x, y);
      // h is the distance from the point to the base. With s = 6 it is 3, so the base lies at y +
      // 3 and the tip at y - 9.
      int h = static_cast<int>(0.57735 * s);
      DC.MoveTo(x - s, y + h);
      DC.LineTo(x + s, y + h);
      DC.LineTo(x, y - 2 * s + h);
      DC.LineTo(x - s, y + h);
      break;
    }
    case NUMBER:
      NumberMark(DC, x, y, nr, i);
      return;  // the position stays after the text
    case SQUARE:
      if (s == 0) return Dot(DC, x, y);
      DC.MoveTo(x - s, y - s);
      DC.LineTo(x + s, y - s);
      DC.LineTo(x + s, y + s);
      DC.LineTo(x - s, y + s);
      DC.LineTo(x - s, y - s);
      break;
    case SYMPOINT:
      return Dot(DC, x, y);
    case CIRCLEDROP:
      if (s != 0) ellipse(s);
      // The stem runs from the value 0 to the point and is drawn even if the circle is left out at
      // size 0.
      Segment(DC, x, ODToY(0), x, y);
      break;
    case SOLIDSQUARE:
      if (s == 0) return Dot(DC, x, y);
      DC.Rectangle(x - s, y - s, x + s, y + s);
      break;
    case BOLDCROSS:
      if (s == 0) return Dot(DC, x, y);
      CrossStrokes(DC, x, y, s, 0);
      CrossStrokes(DC, x, y, s, -1);
      CrossStrokes(DC, x, y, s, 1);
      break;
    case SOLIDRECT:
      if (s == 0) return Dot(DC, x, y);
      DC.Rectangle(x - AsymDataMarkSize, y - s, x + AsymDataMarkSize, y + s);
      break;
    case BOLDLINE:
      if (moved) ShiftedSegments(DC, x0, y0, x, y, kBoldOffsets, 4);
      break;
    case ERASEBOLDLINE:
      if (moved) {
        // The white copies clear a border around the segment, so they must come before the line
        // itself, which would otherwise be painted over.
        DC.SelectPen(Pen::Solid(0, kWhite));
        ShiftedSegments(DC, x0, y0, x, y, kBoldOffsets, 4);
      }
      // symbolPen_ is the pen DrawCurve chose for this point, which may be the curve, density or
      // exclusion pen. It brings the right colour back after the white one.
      DC.SelectPen(symbolPen_);
      Segment(DC, x0, y0, x, y);
      break;
    case DASH:
      // The start is tested first, so a run that consists of the last point alone opens with a dot
      // and does not also call EndDash.
      if (startRun)
        StartDash(DC, x, y);
      else if (lastIndex)
        EndDash(DC, x, y);
      else
        Dash(DC, x0, y0, x, y);
      return;
    case DOT:
      DC.MoveTo(x, y);
      DC.LineTo(x + 1, y);
      DC.LineTo(x + 1, y + 1);
      DC.LineTo(x, y + 1);
      DC.LineTo(x, y);
      break;
    case BOLDLINECIRCLES:
      if (moved) ShiftedSegments(DC, x0, y0, x, y, kBoldOffsets, 4);
      if (s == 0) return Dot(DC, x, y);
      ellipse(s);
      break;
    case EXTRABOLDLINECIRCLES:
      if (moved) ShiftedSegments(DC, x0, y0, x, y, kExtraBoldOffsets, 8);
      if (s == 0) return Dot(DC, x, y);
      ellipse(2 * s);
      break;
    case SOLIDRECT2:
      if (DataMarkSize2 == 0) return Dot(DC, x, y);
      DC.Rectangle(x - AsymDataMarkSize2, y - DataMarkSize2, x + AsymDataMarkSize2,
                   y + DataMarkSize2);
      break;
    case BARGRAPH: {
      // Bars need limits loaded through SetBarGraphLims. A curve without them, or a symbol size of
      // 0, draws nothing. The bar spans the left and right limits of the point, from the value 0
      // to y.
      if (s == 0 || ppBarGraphLeftLims.empty() || nr >= static_cast<int>(ppBarGraphLeftLims.size()))
        return;
      CVector* left = ppBarGraphLeftLims[nr].get();
      CVector* right = ppBarGraphRightLims[nr].get();
      if (!left || !right) return;
      DC.Rectangle(RToX(left->GetValue(i)), ODToY(0), RToX(right->GetValue(i)), y);
      break;
    }
  }
  DC.MoveTo(x, y);
}

namespace {
struct CurveWindow {
  int datMin, datMax;
};
}  // namespace

// Returns without drawing for an index outside the curve list. Pen and brush are put back on both
// ways out after they have been selected, so a new early return further down must do the same.
void CWINPlot::DrawCurve(TDC& DC, int nr) {
  if (nr < 0 || nr >= KurvenZahl) return;
  CCurve* curve = ppDaten[nr];
  CVector* X = CurveX(curve);
  CVector* Y = CurveY(curve);
  const int n = CurveSize(curve);
  // datMax is one past the last point, while the stored upper limit is inclusive, hence the + 1
  // below. Limits 2 and 5 on 10 points give datMin = 2 and datMax = 6.
  int datMin = 0, datMax = n;
  if (piUseIndexLimits[nr]) {
    // Unsigned comparisons: a negative lower limit is ignored, an upper limit of -1 empties.
    if (static_cast<unsigned>(piUpperIndexLimit[nr] + 1) < static_cast<unsigned>(n))
      datMax = piUpperIndexLimit[nr] + 1;
    if (static_cast<unsigned>(piLowerIndexLimit[nr]) < static_cast<unsigned>(n))
      datMin = piLowerIndexLimit[nr];
  }
  // An empty window has to leave here, because the first point is read further down without
  // another test.
  if (datMax == 0) return;

  // Numbered colour samples, 15 units apart, so the third one is at YODMax + 35. For a number
  // beyond the curve list GetCurveColor returns 0, which is black.
  for (int i = 0; i < nLineLegend; ++i) {
    unsigned long col = GetCurveColor(i);
    Pen op = DC.SelectPen(Pen::Solid(0, col));
    Brush ob = DC.SelectBrush(Brush::Solid(col));
    Segment(DC, XRMin + 5, YODMax + 15 * i + 5, XRMin + 25, YODMax + 15 * i + 5);
    char num[16];
    std::snprintf(num, sizeof num, "%d", i + 1);
    DC.MoveTo(XRMin + 30, YODMax + 15 * i - 3);
    DC.SetTextAlign(plat::gdi::TA_UPDATECP | plat::gdi::TA_LEFT | plat::gdi::TA_TOP);
    DC.TextOut(XRMin + 30, YODMax + 15 * i - 3, num);
    DC.SelectPen(op);
    DC.SelectBrush(ob);
  }

  SYMBOL symbol = GetCurveSymbol(nr);
  const unsigned long curveCol = GetCurveColor(nr);
  const Pen curvePen = Pen::Solid(0, curveCol);
  // The hollow brush is what leaves OPENCIRCLE unfilled, since DrawSymbol draws all three circle
  // kinds with the same call.
  const Brush curveBrush = symbol == OPENCIRCLE ? Brush::Hollow() : Brush::Solid(curveCol);
  const Pen excludedPen = Pen::Solid(0, cExcludedColor);
  Pen prevPen = DC.SelectPen(curvePen);
  Brush prevBrush = DC.SelectBrush(curveBrush);
  symbolPen_ = curvePen;

  // The whole shape goes out in a single Polygon call, and this branch returns before the legend
  // and the per-point work.
  if (symbol == FILLEDPOLYGON) {
    std::vector<plat::gdi::Point> pts;
    for (int i = 0; i < datMax; ++i) pts.push_back({RToX(X->GetValue(i)), ODToY(Y->GetValue(i))});
    DC.Polygon(pts);
    DC.SelectPen(prevPen);
    DC.SelectBrush(prevBrush);
    return;
  }

  if (withlegend && symbol != NO && !legend[nr].empty()) {
    auto oldText = DC.SetTextColor(curveCol);
    // The row depends on the curve number, 20 units per curve, so the legends of several curves do
    // not overlap: curve 2 is at YODMax + 45.
    DC.MoveTo(XRMin + 5, YODMax + 20 * nr + 5);
    DC.SetTextAlign(plat::gdi::TA_UPDATECP | plat::gdi::TA_LEFT | plat::gdi::TA_TOP);
    DC.TextOut(XRMin + 5, YODMax + 20 * nr + 5, legend[nr]);
    DC.SetTextColor(oldText);
  }

  DC.MoveTo(RToX(X->GetValue(datMin)), ODToY(Y->GetValue(datMin)));
  bool run = false;
  int xx = 0, yy = 0, oldxx = 0, oldyy = 0;

  const bool isDensity = bWithColorDensity && nr == ColorDensityCurveNb;
  const bool fixY = isDensity && bwithColorDensityFixYScale;
  if (isDensity && pColorDensity && ColorDensityLength > 0) {
    // The scale is the largest colour value over the whole colour array, not just the drawn
    // window. DrawProjections divides by it as well, so it is computed even if a fixed colour
    // range is set.
    ColorDensityScale = pColorDensity[0];
    for (int k = 1; k < ColorDensityLength; ++k)
      if (pColorDensity[k] > ColorDensityScale) ColorDensityScale = pColorDensity[k];
  }
  const bool anyMinus1 = ColorDensityMinus1Black || ColorDensityMinus1White || ColorDensityMinus1Skip;

  float r = X->GetValue(datMin);
  // Starting at the full count makes the first point pass. With a value of 3, points 0, 3 and 6 of
  // the window are drawn and the two after each are skipped.
  int thin = iDiluteDisplayEveryNth;
  if (bRandomizePlotOrder) MakeRandomPlotOrderForCurve(datMin, datMax);
  const bool useOrder = bRandomizePlotOrder && iPlotOrderSize != 0 && !pPlotOrder.empty();

  for (int data = datMin; data < datMax; ++data) {
    // Entries of the order count from 1, so the place is data + 1 and the point is the entry minus
    // one.
    int i = useOrder ? pPlotOrder[data + 1] - 1 : data;
    if (thin != iDiluteDisplayEveryNth) {
      ++thin;
      continue;
    }
    thin = 1;

    bool densityObjects = false;
    if (isDensity && i < ColorDensityLength && pColorDensity) {
      float c = pColorDensity[i];
      // A map without a positive amount (all zero: a run stopped before its solve) is drawn
      // empty, every node in the colour of 0, not in the pen of the curve.
      fcurrcol = bColorDensityFixRange
                     ? (c - fColorDensityColorMin) / (fColorDensityColorMax - fColorDensityColorMin)
                     : ColorDensityScale > 0 ? c / ColorDensityScale : 0.0f;
      // Written as a negated test so that a NaN also ends up as 0, which fcurrcol < 0 would let
      // through.
      if (!(fcurrcol >= 0)) fcurrcol = 0;
      if (fcurrcol > 1) fcurrcol = 1;
      // The marker is taken from the raw value and put back after the clamp, which has just turned
      // it into 0. The colour map looks for exactly -1.
      if (anyMinus1 && c == -1.0f) fcurrcol = -1;
      currcol = CalculateRelativeColorFromMap(fcurrcol);
      DC.SelectPen(Pen::Solid(0, currcol));
      DC.SelectBrush(Brush::Solid(currcol));
      symbolPen_ = Pen::Solid(0, currcol);
      densityObjects = true;
    }

    // oldr is the x of the point handled before, whether or not it was inside. bNoXBackTrack uses
    // it to leave out lines that run backwards.
    float oldr = r;
    r = X->GetValue(i);
    float od = Y->GetValue(i);

    // With bDontScaleExcluded set, a point can ask for new scaling only if its mask entry is
    // nonzero, so excluded outliers do not stretch the axes.
    bool countsForScale = !bDontScaleExcluded ||
                          (i < nExcludedPointMaskLength && pExcludedPointMask[i + 1] != 0);
    // A point outside the y range asks for new scaling. If the x range is set from outside, just
    // points within it count. With a fixed y scale nothing is asked for, since values are clamped
    // to the frame.
    if ((ExternXRange == 0 || (RMin <= r && r <= RMax)) && !fixY && (od > ODMax || od < ODMin) &&
        countsForScale)
      RescaleNecessary = 1;

    SYMBOL sy = symbol;
    // DrawSymbol reads the size from the member, so the excluded size is put there for one point
    // and the saved one must be restored below.
    int savedSize = DataMarkSize;
    bool excluded = i < nExcludedPointMaskLength && pExcludedPointMask[i + 1] == 0;
    if (excluded) {
      DC.SelectPen(excludedPen);
      symbolPen_ = excludedPen;
      sy = sExcludedSymbol;
      DataMarkSize = iExcludedSize;
    }

    // A zero on a logarithmic axis counts as inside on that axis: it is drawn at the
    // PlotLogZeroDist place beside the frame.
    bool inside = ((ODMin <= od && od <= ODMax) || (bPlotYLinDataInLogScale && od == 0)) &&
                  ((RMin <= r && r <= RMax) || (bPlotXLinDataInLogScale && r == 0));
    // With a fixed y scale the y value cannot put a point outside, because fixedY moves it onto
    // the frame edge.
    if (fixY && RMin <= r && r <= RMax) inside = true;

    if (inside) {
      // Replaces the mapped y by a linear place within the fixed scale. With a scale of 0 to 10,
      // YODMin = 100 and YODMax = 900, a value of 2.5 gives 300, and values beyond the scale land
      // on the edge.
      auto fixedY = [&](int y) {
        if (!fixY) return y;
        if (od <= ColorDensityFixYScaleMin) return YODMin;
        if (od >= ColorDensityFixYScaleMax) return YODMax;
        return static_cast<int>(YODMin + (od - ColorDensityFixYScaleMin) /
                                             (ColorDensityFixYScaleMax - ColorDensityFixYScaleMin) *
                                             (YODMax - YODMin));
      };
      // Just the mark is left out: the position still moves to the point and its error bars are
      // still drawn.
      bool skipSymbol = ColorDensityMinus1Skip && pColorDensity && i < ColorDensityLength &&
                        pColorDensity[i] == -1.0f;
      // Has to be read before run is set to true below, otherwise DASH would never see the start
      // of a run.
      bool startRun = !run;
      if (run) {
        oldxx = xx;
        oldyy = yy;
        xx = RToX(r);
        yy = fixedY(ODToY(od));
        // LINE always connects its points. Other symbols do so when WITHLINE is set, apart from
        // NO, BARGRAPH, DASH, which draws its own strokes, and density curves.
        bool line = sy == LINE || (WITHLINE && sy != NO && sy != BARGRAPH && sy != DASH && !isDensity);
        if (bNoXBackTrack && r < oldr) line = false;
        if (line)
          DC.LineTo(xx, yy);
        else
          DC.MoveTo(xx, yy);
      } else {
        run = true;
        xx = oldxx = RToX(r);
        yy = oldyy = ODToY(od);
        yy = fixedY(yy);
        DC.MoveTo(xx, yy);
      }
      if (!skipSymbol) DrawSymbol(DC, sy, xx, yy, oldxx, oldyy, nr, i, i == datMax - 1, startRun);

      // Called while the pen of the point is still selected, so the bars of an excluded or density
      // point take its colour.
      DrawPointErrorBars(DC, nr, i, xx, yy);
    } else {
      // A point outside ends the run, so the next one inside starts with a move and no line
      // crosses the gap.
      run = false;
    }

    // Pen, brush and mark size return to those of the curve before the next point, which may be
    // neither excluded nor coloured.
    if (excluded) {
      DataMarkSize = savedSize;
      DC.SelectPen(curvePen);
      symbolPen_ = curvePen;
    }
    if (densityObjects) {
      DC.SelectPen(curvePen);
      DC.SelectBrush(curveBrush);
      symbolPen_ = curvePen;
    }
  }

  // Drawn after the points so that the envelopes lie on top. The scale is a divisor there, hence
  // the test for zero.
  if (isDensity && bWithColorDensityProjections && ColorDensityScale != 0) DrawProjections(DC, datMax);

  DC.SelectPen(prevPen);
  DC.SelectBrush(prevBrush);
}

// The stored values are positions on the y axis, not distances from the point: a bar reaching from
// 10 up to 12 is stored as 12. DrawErrorBars, in contrast, takes distances.
void CWINPlot::DrawPointErrorBars(TDC& DC, int nr, int i, int xx, int yy) {
  auto bar = [&](const std::vector<std::unique_ptr<CVector>>& slots) {
    if (nr >= static_cast<int>(slots.size()) || !slots[nr]) return;
    int ye = ODToY(slots[nr]->GetValue(i));
    Segment(DC, xx - ErrorBarCaption, ye, xx + ErrorBarCaption, ye);
    Segment(DC, xx, ye, xx, yy);
  };
  if (bWithUpErrors) bar(ppUpErrorData);
  if (bWithDownErrors) bar(ppDownErrorData);
}

// The upper envelopes of the colour values along x (blue) and along y (green). The work lists
// hold as many entries as points are projected: the points of the window that have a colour.
void CWINPlot::DrawProjections(TDC& DC, int datMax) {
  CCurve* curve = ppDaten[ColorDensityCurveNb];
  int n2d = std::min(datMax, ColorDensityLength);
  if (n2d < 1 || !pColorDensity) return;
  float* px = vector(1, n2d);
  float* py = vector(1, n2d);
  // The work arrays count from 1, as vector(1, n2d) sets them up, while the curve counts from 0.
  for (int k = 0; k < n2d; ++k) {
    px[k + 1] = CurveX(curve)->GetValue(k);
    py[k + 1] = CurveY(curve)->GetValue(k);
  }
  pxcoordXprojections = vector(1, n2d);
  pycoordXprojections = vector(1, n2d);
  pxcoordYprojections = vector(1, n2d);
  pycoordYprojections = vector(1, n2d);
  // Passing pColorDensity - 1 lets the same 1-based index reach the colour values, so entry 1 is
  // pColorDensity[0].
  MakeProjections(n2d, px, py, pColorDensity - 1, &nxprojections, pxcoordXprojections,
                  pycoordXprojections, &nyprojections, pxcoordYprojections, pycoordYprojections);

  Pen op = DC.SelectPen(Pen::Solid(0, 0xFF0000));
  Brush ob = DC.SelectBrush(Brush::Solid(0xFF0000));
  currcol = 0xFF0000;
  for (int k = 1; k <= nxprojections; ++k) {
    int x = RToX(pxcoordXprojections[k]);
    // The largest colour value reaches ODMax and 0 lies on ODMin. With a y range of 0 to 10 and a
    // scale of 4, a value of 1 is drawn at 2.5. The other envelope uses the x range in the same
    // way.
    int y = ODToY(ODMin + (ODMax - ODMin) * pycoordXprojections[k] / ColorDensityScale);
    if (k == 1)
      DC.MoveTo(x, y);
    else
      DC.LineTo(x, y);
  }
  DC.SelectPen(Pen::Solid(0, 0x00FF00));
  DC.SelectBrush(Brush::Solid(0x00FF00));
  currcol = 0x00FF00;
  for (int k = 1; k <= nyprojections; ++k) {
    int x = RToX(RMin + (RMax - RMin) * pxcoordYprojections[k] / ColorDensityScale);
    int y = ODToY(pycoordYprojections[k]);
    if (k == 1)
      DC.MoveTo(x, y);
    else
      DC.LineTo(x, y);
  }
  DC.SelectPen(op);
  DC.SelectBrush(ob);

  // Each array is released with the bounds it was allocated with, so n2d must not change in
  // between. The members are then cleared, so no pointer to freed memory stays in the plot.
  free_vector(pxcoordXprojections, 1, n2d);
  free_vector(pycoordXprojections, 1, n2d);
  free_vector(pxcoordYprojections, 1, n2d);
  free_vector(pycoordYprojections, 1, n2d);
  pxcoordXprojections = pycoordXprojections = pxcoordYprojections = pycoordYprojections = nullptr;
  nxprojections = nyprojections = 0;
  free_vector(px, 1, n2d);
  free_vector(py, 1, n2d);
}

// Joins samples of func by straight lines. With an x range of 0 to 10 and Resolution 5, func is
// called at 0, 2, 4, 6 and 8. At least one curve must be present, otherwise a message is shown and
// nothing is drawn.
void CWINPlot::DrawFunction(TDC& DC, float (*func)(float), int Resolution, unsigned long col) {
  if (KurvenZahl == 0) {
    ErrorMessage("Plot function without data not yet implemented", 0);
    return;
  }
  Pen op = DC.SelectPen(Pen::Solid(0, col));
  DC.MoveTo(RToX(RMin), ODToY(func(RMin)));
  for (int t = 1; t < Resolution; ++t) {
    float x = RMin + t * (RMax - RMin) / Resolution;
    DC.LineTo(RToX(x), ODToY(func(x)));
  }
  DC.SelectPen(op);
}

void CWINPlot::DrawErrorBars(TDC& DC, int iCurve, float* sigups, float* sigdowns, int lowind,
                             int highind, unsigned long col) {
  if (iCurve < 0 || iCurve >= KurvenZahl) return;
  CCurve* curve = ppDaten[iCurve];
  int n = CurveSize(curve);
  if (lowind < 0) lowind = 0;
  if (highind > n - 1) highind = n - 1;
  Pen op = DC.SelectPen(Pen::Solid(0, col));
  // Uses the same thinning count as DrawCurve, so the first bar is always drawn.
  int thin = iDiluteDisplayEveryNth;
  for (int k = lowind; k <= highind; ++k) {
    if (thin != iDiluteDisplayEveryNth) {
      ++thin;
      continue;
    }
    thin = 1;
    int x = RToX(CurveX(curve)->GetValue(k - lowind));
    int y = ODToY(CurveY(curve)->GetValue(k - lowind));
    // The distances are turned into drawing units by the y factor abb22 alone, without an offset.
    // With a factor of 20, an error of 0.5 gives a bar of 10 units.
    int u = static_cast<int>(sigups[k] * abb22);
    Segment(DC, x - ErrorBarCaption, y - u, x + ErrorBarCaption, y - u);
    Segment(DC, x, y - u, x, y);
    int d = static_cast<int>(sigdowns[k] * abb22);
    Segment(DC, x - ErrorBarCaption, y + d, x + ErrorBarCaption, y + d);
    Segment(DC, x, y + d, x, y);
  }
  DC.SelectPen(op);
}
